#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace rl {

/// A tip with a bold title and a text that a control shows while the pointer rests on it. Set the
/// properties, then Create(); properties set later take effect at the next Create(). The tip goes
/// away with the object.
class CTooltip {
public:
    /// The system's tip colours (colour references with the system-colour flag).
    static constexpr qint64 SystemToolTipForeColor = 0x80000017;
    static constexpr qint64 SystemToolTipBackColor = 0x80000018;

    CTooltip();
    ~CTooltip();
    CTooltip(const CTooltip&) = delete;
    CTooltip& operator=(const CTooltip&) = delete;

    /// Attaches the tip to HwndParentControl (none: nothing to show, still true). True, or false
    /// when it could not be made.
    bool Create();

    QWidget* HwndParentControl() const { return parentControl_; }
    void setHwndParentControl(QWidget* control) { parentControl_ = control; }
    /// 0 an ordinary tip, 1 a balloon (drawn as Qt draws every tip).
    int Style() const { return style_; }
    void setStyle(int style) { style_ = style; }
    /// Centred below the control instead of beside the pointer.
    bool Centered() const { return centered_; }
    void setCentered(bool centered) { centered_ = centered; }
    qint64 ForeColor() const { return foreColor_; }
    void setForeColor(qint64 colour) { foreColor_ = colour; }
    qint64 BackColor() const { return backColor_; }
    void setBackColor(qint64 colour) { backColor_ = colour; }
    QString Title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString Text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    /// Lines break only where the text breaks them (otherwise the text is one line).
    bool MultiLine() const { return multiLine_; }
    void setMultiLine(bool multiLine) { multiLine_ = multiLine; }

private:
    void destroyTip();

    QPointer<QWidget> parentControl_;
    int style_ = 0;
    bool centered_ = false;
    qint64 foreColor_ = SystemToolTipForeColor;
    qint64 backColor_ = SystemToolTipBackColor;
    QString title_;
    QString text_;
    bool multiLine_ = true;
    QPointer<QObject> filter_; // watches the control for the moment Qt would show a tip
};

/// How long a tip stays up: 50 ms a character of title and text, at least 4 s and at most 12 s.
int toolTipAutoPopMs(const QString& title, const QString& text);

/// The tip as Qt shows it: the title in bold on a line of its own (none when empty), then the
/// text as plain text, with the text's own line breaks (multiLine) or on one line.
QString toolTipHtml(const QString& title, const QString& text, bool multiLine);

/// Called by a control's mouse-move (or enter) handler: makes the control's tip with this title and
/// text, unless form is not the active window or the live tip is already this control's with this
/// text. One tip lives for the whole program.
void ShowToolTip(QWidget* form, QWidget* control, const QString& title, const QString& text);

/// Shows a control's tip through ShowToolTip whenever the pointer moves over it: the handlers of a
/// design that only show a tip. `watched` is what receives the moves when it is not the control
/// itself (the viewport of a list or text box); the text is asked for at each move.
void ShowToolTipOnMouseMove(QWidget* form, QWidget* control, const QString& title,
                            std::function<QString()> text, QWidget* watched = nullptr);
void ShowToolTipOnMouseMove(QWidget* form, QWidget* control, const QString& title, const QString& text);

/// The live tip and what it was made for.
extern std::unique_ptr<CTooltip> SharedToolTip;
extern QPointer<QWidget> LastToolTipControl;
extern QString LastToolTipText;

/// Drops the live tip and forgets its control and text (for tests).
void resetToolTips();

} // namespace rl
