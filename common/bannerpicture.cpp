#include "common/bannerpicture.h"

#include "common/numbers.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rl {

namespace {

// The widest picture of the text kept at once; a longer text is drawn a piece at a time.
constexpr int kMaxTextPictureWidth = 16384;

// A position far beyond any screen still fits the 32-bit field, rounded halves to even.
qint32 toPosition(double value) {
    const double rounded = RoundHalfEven(value);
    if (!(rounded < std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (!(rounded > std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(rounded);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The motion

void BannerMotion::step(bool dontAlter, int textWidth, int innerWidth) {
    float throwNow = 0;
    if (!throwFinished) {
        throwNow = throwSpeed;
        if (throwSpeed > 0) {
            throwSpeed = static_cast<float>(static_cast<double>(throwSpeed) / 1.05);
            if (throwSpeed <= 0.1f)
                throwFinished = true;
        } else {
            // A drift to the right ends while still visibly moving (-1.4), so the scroll step
            // takes over without the text standing still for many ticks.
            throwSpeed = static_cast<float>(static_cast<double>(throwSpeed) / 1.06);
            if (throwSpeed >= -1.4f)
                throwFinished = true;
        }
    }

    if (-textWidth >= textX) {
        textX = innerWidth;
        return;
    }
    if (!dontAlter) {
        textX = toPosition(static_cast<double>(textX) - (static_cast<double>(pixelsPerTick) + throwNow));
        // A hard throw to the right would carry the text thousands of pixels past the right
        // edge, and the bar would stand empty for minutes while it scrolls back.
        if (textX > innerWidth) {
            textX = innerWidth;
            throwFinished = true;
        }
    }
}

void BannerMotion::press() {
    dragStart = true;
    throwFinished = true;
}

void BannerMotion::dragTo(double mouseX, bool paused) {
    if (dragStart) {
        lastMouseX = toPosition(mouseX);
        dragStart = false;
    }
    textX = toPosition(textX + mouseX - lastMouseX);
    throwSpeed = paused ? 0.0f : static_cast<float>(lastMouseX - mouseX);
    lastMouseX = toPosition(mouseX);
}

// ---------------------------------------------------------------------------------------------
// The scrolling area

BannerArea::BannerArea(QWidget* parent, int frame) : QWidget(parent), frame_(frame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    staticText_.setTextFormat(Qt::PlainText);
}

void BannerArea::setColours(const QColor& fore, const QColor& back) {
    if (fore == fore_ && back == back_)
        return;
    fore_ = fore;
    back_ = back;
    prepare();
}

void BannerArea::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // The text is laid out once per text and font; every frame only places it.
    staticText_.setText(text);
    staticText_.prepare(QTransform(), font());
    textWidth_ = fontMetrics().horizontalAdvance(text);
    prepare();
}

void BannerArea::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        staticText_.prepare(QTransform(), font());
        textWidth_ = fontMetrics().horizontalAdvance(text_);
        prepare();
    }
    QWidget::changeEvent(event);
}

int BannerArea::lineHeight() const {
    return fontMetrics().height();
}

QRect BannerArea::innerRect() const {
    return QRect(frame_, frame_, std::max(0, width() - 2 * frame_), std::max(0, height() - 2 * frame_));
}

void BannerArea::prepare() {
    // The text as a picture in its colours: a step then copies only the few columns it uncovers.
    // A text too long for one picture gets a piece of it at a time, drawn when it comes into view.
    picture_ = QPixmap();
    pictureStart_ = 0;
    if (!text_.isEmpty() && textWidth_ > 0 && textWidth_ <= kMaxTextPictureWidth)
        renderPiece(0, textWidth_);
    redrawAll();
}

void BannerArea::renderPiece(int start, int width) {
    picture_ = QPixmap(width, lineHeight());
    picture_.fill(back_);
    pictureStart_ = start;
    ++renders_;
    QPainter p(&picture_);
    p.setPen(fore_);
    // A static text is drawn in the painter's font, whatever font it was prepared with.
    p.setFont(font());
    p.drawStaticText(-start, 0, staticText_);
}

void BannerArea::redrawAll() {
    needFullPaint_ = true;
    update();
}

void BannerArea::setTextX(int x) {
    textX_ = x;
    const int dx = x - drawnX_;
    drawnX_ = x;
    // Only what moved is drawn again: the pixels already on screen shift, and the strip they
    // uncover is painted. A hidden text has nothing on screen to shift.
    const QRect inner = innerRect();
    if (needFullPaint_ || hidden_ || std::abs(dx) >= inner.width())
        update();
    else if (dx != 0)
        scroll(dx, 0, inner);
}

void BannerArea::setTextHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    redrawAll();
}

void BannerArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, back_);
    needFullPaint_ = false;
    drawnX_ = textX_;
    if (hidden_ || text_.isEmpty())
        return;
    const QRect inner = innerRect();
    const QRect visible = inner & area;
    const QPoint at(frame_ + textX_, frame_);
    const QRect shown = visible & QRect(at, QSize(textWidth_, lineHeight()));
    if (shown.isEmpty())
        return;
    // Drawing a long text costs every one of its characters, however little of it shows: its
    // picture is made a few areas wide at a time, ahead of the scroll.
    const int from = shown.left() - at.x();
    const int to = shown.right() + 1 - at.x();
    if (picture_.isNull() || from < pictureStart_ || to > pictureStart_ + picture_.width()) {
        const int start = std::max(0, from - inner.width());
        const int ahead = std::min(kMaxTextPictureWidth, 4 * std::max(inner.width(), 256));
        renderPiece(start, std::min(textWidth_ - start, ahead));
    }
    const QPoint pieceAt = at + QPoint(pictureStart_, 0);
    const QRect target = visible & QRect(pieceAt, picture_.size());
    if (!target.isEmpty())
        painter.drawPixmap(target, picture_, target.translated(-pieceAt));
}

// ---------------------------------------------------------------------------------------------
// The Send to Tray picture

std::function<bool()> systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

void paintSendToTray(QPainter& painter, const QRect& rect, bool lit, bool offered) {
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.fillRect(rect, lit ? QColor(255, 200, 0) : QColor(212, 208, 200));
    const QColor ink = lit ? QColor(128, 64, 0) : QColor(64, 64, 64);
    painter.setPen(ink);
    painter.drawRect(r);
    if (offered)
        painter.fillRect(QRect(r.left() + 3, r.bottom() - 3, r.width() - 5, 2), ink);
}

} // namespace rl
