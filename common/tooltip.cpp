/*
 * Shows rich-text tips by putting an event filter on a control that answers Qt's tooltip request
 * itself. CTooltip::Create builds that filter from the properties set beforehand, with a palette
 * taken from the first-read tip palette, and destroyTip removes it. ShowToolTip keeps one
 * program-wide CTooltip in SharedToolTip and remakes it only when the control or text changes.
 * ShowToolTipOnMouseMove calls ShowToolTip from a hook on each mouse move.
 */
#include "common/tooltip.h"

#include "common/colour.h"
#include "common/eventhook.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>

#include <algorithm>
#include <exception>

namespace rl {

std::unique_ptr<CTooltip> SharedToolTip;
QPointer<QWidget> LastToolTipControl;
QString LastToolTipText;

namespace {

// Qt asks a widget for its tip when the pointer has rested on it (and only in the active window);
// this answers for the control with the tip's own text, position and stay-up time.
class ToolTipFilter : public QObject {
public:
    // Parenting the filter to the control deletes it with the control, and that clears CTooltip's
    // QPointer to it.
    ToolTipFilter(QWidget* control, QString html, int autoPopMs, bool centered, QPalette palette)
        : QObject(control), control_(control), html_(std::move(html)), autoPopMs_(autoPopMs),
          centered_(centered), palette_(std::move(palette)) {}

    const QString& html() const { return html_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true for the ToolTip event stops Qt from showing its own tip for the control.
        if (watched != control_ || event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        // Centred: the middle of the control's bottom edge in global coordinates; otherwise the
        // point where the pointer rested.
        const QPoint at = centered_ ? control_->mapToGlobal(QPoint(control_->width() / 2, control_->height()))
                                    : help->globalPos();
        QToolTip::setPalette(palette_);
        // Passing the control's rect keeps the tip up only while the pointer stays inside the
        // control, and for autoPopMs_ at most.
        QToolTip::showText(at, html_, control_, control_->rect(), autoPopMs_);
        return true;
    }

private:
    QWidget* control_;
    QString html_;
    int autoPopMs_;
    bool centered_;
    QPalette palette_;
};

// The palette every tip starts from, taken before any tip changed it.
const QPalette& defaultToolTipPalette() {
    // The static is read once, at the first call, so the palettes set later by the filters never
    // become the base.
    static const QPalette palette = QToolTip::palette();
    return palette;
}

} // namespace

CTooltip::CTooltip() = default;

CTooltip::~CTooltip() {
    destroyTip();
}

void CTooltip::destroyTip() {
    if (!filter_)
        return;
    // The tip is hidden only while it still shows this filter's text, so a tip for another control
    // stays up.
    const QString html = static_cast<ToolTipFilter*>(filter_.data())->html();
    if (QApplication::instance() && QToolTip::isVisible() && QToolTip::text() == html)
        QToolTip::hideText();
    delete filter_.data();
}

bool CTooltip::Create() {
    try {
        // Each Create first removes the previous filter, so a second call replaces the tip instead
        // of adding another.
        destroyTip();
        if (!parentControl_)
            return true;
        QPalette palette = defaultToolTipPalette();
        // The system colours stay the platform's own; anything else is an RGB colour reference.
        if (foreColor_ != SystemToolTipForeColor)
            palette.setColor(QPalette::ToolTipText, colorFromColorRef(foreColor_));
        if (backColor_ != SystemToolTipBackColor)
            palette.setColor(QPalette::ToolTipBase, colorFromColorRef(backColor_));
        auto* filter = new ToolTipFilter(parentControl_, toolTipHtml(title_, text_, multiLine_),
                                         toolTipAutoPopMs(title_, text_), centered_, palette);
        parentControl_->installEventFilter(filter);
        filter_ = filter;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int toolTipAutoPopMs(const QString& title, const QString& text) {
    const qint64 characters = text.size() + title.size();
    // For example, 30 characters give 1500 ms, raised to 4000, and 300 give 15000, cut to 12000;
    // up to 80 characters get the 4 s floor.
    return static_cast<int>(std::clamp<qint64>(characters * 1000 / 20, 4000, 12000));
}

QString toolTipHtml(const QString& title, const QString& text, bool multiLine) {
    QString body = text.toHtmlEscaped();
    // CRLF and a lone CR both become LF first, so each break turns into exactly one <br> or one
    // blank.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), multiLine ? QStringLiteral("<br>") : QStringLiteral(" "));
    // white-space:pre keeps runs of blanks and stops Qt from wrapping the line.
    QString html = QStringLiteral("<qt><p style=\"white-space:pre\">");
    if (!title.isEmpty()) {
        html += QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>");
        if (!body.isEmpty())
            html += QStringLiteral("<br>");
    }
    return html + body + QStringLiteral("</p></qt>");
}

void ShowToolTip(QWidget* form, QWidget* control, const QString& title, const QString& text) {
    try {
        if (!form || form->window() != QApplication::activeWindow())
            return;
        // The QPointer is null once its control is gone, so a destroyed control never matches and
        // a new tip is made.
        if (control == LastToolTipControl.data() && LastToolTipControl && text == LastToolTipText)
            return;
        // The old tip is destroyed before its replacement is made, so its filter leaves the
        // previous control first.
        SharedToolTip.reset();
        SharedToolTip = std::make_unique<CTooltip>();
        LastToolTipControl = control;
        LastToolTipText = text;
        CTooltip& tip = *SharedToolTip;
        tip.setHwndParentControl(control);
        tip.setText(text);
        tip.setStyle(1);
        tip.setCentered(false);
        tip.setBackColor(CTooltip::SystemToolTipBackColor);
        tip.setForeColor(CTooltip::SystemToolTipForeColor);
        if (!title.isEmpty())
            tip.setTitle(title);
        tip.Create();
    } catch (const std::exception&) {
        // A tip is never worth an error message.
    }
}

void resetToolTips() {
    SharedToolTip.reset();
    LastToolTipControl.clear();
    LastToolTipText.clear();
}

void ShowToolTipOnMouseMove(QWidget* form, QWidget* control, const QString& title,
                            std::function<QString()> text, QWidget* watched) {
    QWidget* source = watched ? watched : control;
    // Mouse tracking makes move events arrive even when no button is held.
    source->setMouseTracking(true);
    EventHook::install(
        source, [form = QPointer<QWidget>(form), control, title, text = std::move(text)](QEvent* event) {
            // The form is held through a QPointer, so moves after the form is destroyed show
            // nothing.
            if (event->type() == QEvent::MouseMove && form)
                ShowToolTip(form, control, title, text());
            return false;
        });
}

void ShowToolTipOnMouseMove(QWidget* form, QWidget* control, const QString& title, const QString& text) {
    ShowToolTipOnMouseMove(form, control, title, [text] { return text; });
}

} // namespace rl
