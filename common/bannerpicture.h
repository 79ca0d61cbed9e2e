#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QStaticText>
#include <QWidget>

#include <functional>

class QPainter;

// One picture of a banner message for the whole system. The agent's banner, the console's
// preview of the proposed message, the configuration dialog's sample bar and its live preview all
// draw a message through this file, so that a message looks and moves the same everywhere:
//
// - BannerMotion: where the text stands, the step and the wrap back to the right edge, the drag
//   and the throw it leaves. Pure arithmetic. A sample bar that neither drags nor throws simply
//   never calls press(), dragTo() or release().
// - BannerArea: the scrolling area, a widget of any size. It holds the text as a picture in its
//   colours and font; moving the text copies the pixels already shown and paints only the columns
//   it uncovers, so a step costs a few columns, not the whole text. The owner sets the colours
//   (an alert flash sets them again: the agent inverts the back colour, the previews both), the
//   font and the text, and moves the text with setTextX() after each BannerMotion step.
// - paintSendToTray: the small Send to Tray picture in the bar's bottom right corner, lit while
//   the agent polls.
//
// Placement, the logo's size beside the text included, is common/bannerplacement.h (the logo is
// a scaled label at the bar's left); fading is the window's own opacity. Neither is drawn here.

namespace rl {

/// The moving text of a banner: where it stands, how fast it goes and the throw a drag left.
struct BannerMotion {
    qint32 textX = 0;        ///< left edge of the text in the area's inner pixels
    int pixelsPerTick = 1;
    float throwSpeed = 0;    ///< positive carries the text further left
    bool throwFinished = true;
    bool dragStart = false;
    qint32 lastMouseX = 0;

    /// The text enters again at the right edge.
    void restart(int innerWidth) { textX = innerWidth; }
    /// One frame: applies and decays the throw, wraps the text back to the right edge once it
    /// has wholly left on the left (such a frame does not step), else steps it (unless
    /// dontAlter). A step never leaves the text beyond the right edge: a throw that would carry
    /// it there ends at the edge, where the text enters anyway.
    void step(bool dontAlter, int textWidth, int innerWidth);

    /// The drag: a press (other than the right button) stops any throw; each move with a button
    /// held drags the text and remembers the move as the throw speed (none while paused); the
    /// release lets the throw act.
    void press();
    void dragTo(double mouseX, bool paused);
    void release() { throwFinished = false; }
};

/// The scrolling area of a banner: the text at its position over the back colour.
class BannerArea : public QWidget {
    Q_OBJECT
public:
    /// frame: pixels of border inside the widget's edges that the text does not cover (the
    /// agent's area has one, which its layout pushes just off the window).
    explicit BannerArea(QWidget* parent = nullptr, int frame = 0);

    QColor foreColor() const { return fore_; }
    QColor backColor() const { return back_; }
    /// Both colours at once: the text's picture is drawn again once, not twice.
    void setColours(const QColor& fore, const QColor& back);

    /// The text, drawn in the widget's font (setFont) as plain text on one line.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    int textWidth() const { return textWidth_; }
    /// Height of one line of text in the font.
    int lineHeight() const;

    /// Moves the text's left edge to x (inner pixels; the top is always 0).
    void setTextX(int x);
    int textX() const { return textX_; }
    /// A hidden text leaves the bare back colour (the pause blink).
    void setTextHidden(bool hidden);
    bool textHidden() const { return hidden_; }

    /// The area inside the frame, and its width (the text enters at this x).
    QRect innerRect() const;
    int innerWidth() const { return innerRect().width(); }

    /// How many times the text's glyphs have been drawn into its picture.
    int textRenders() const { return renders_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void prepare();
    void renderPiece(int start, int width);
    void redrawAll();

    int frame_;
    QColor fore_ = Qt::black;
    QColor back_ = Qt::white;
    QString text_;
    QStaticText staticText_;
    int textWidth_ = 0;
    int textX_ = 0;
    int drawnX_ = 0;
    bool hidden_ = false;
    bool needFullPaint_ = true;
    QPixmap picture_;  ///< the text's picture, or the piece of it from pictureStart_ on
    int pictureStart_ = 0;
    int renders_ = 0;
};

/// The Send to Tray button in rect: a small window with a bar at its foot, "put away"; lit, it
/// is the poll indicator. Without a tray to put the banner into (offered false) only the frame
/// is drawn: the lamp of the poll indicator. The agent's button and the live preview's both draw
/// through here, offering the tray exactly when systemTrayAvailable() says the desktop has one.
void paintSendToTray(QPainter& painter, const QRect& rect, bool lit, bool offered);

/// Whether the desktop offers a system tray to put a banner into (tests replace it).
extern std::function<bool()> systemTrayAvailable;

} // namespace rl
