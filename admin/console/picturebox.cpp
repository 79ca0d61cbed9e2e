/*
 * A widget that keeps a list of texts with positions and colours and repaints them all over the
 * back colour each time. drawText appends an entry and schedules a repaint, Cls empties the list,
 * and setting the back colour clears it as well. Positions are relative to the top-left of the
 * contents rectangle.
 */
#include "admin/console/picturebox.h"

#include <QPainter>

namespace rl {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent), backColor_(palette().color(QPalette::Button)), foreColor_(palette().color(QPalette::ButtonText)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(const QColor& colour) {
    backColor_ = colour;
    Cls();
}

void PictureBox::setForeColor(const QColor& colour) {
    foreColor_ = colour;
}

void PictureBox::Cls() {
    drawn_.clear();
    update();
}

void PictureBox::drawText(int x, int y, const QString& text) {
    drawText(x, y, text, foreColor_);
}

void PictureBox::drawText(int x, int y, const QString& text, const QColor& colour) {
    drawn_.append({x, y, text, colour});
    update();
}

int PictureBox::ScaleWidth() const {
    return contentsRect().width();
}

int PictureBox::ScaleHeight() const {
    return contentsRect().height();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backColor_);
    painter.setFont(font());
    const QRect inner = contentsRect();
    const int ascent = painter.fontMetrics().ascent();
    for (const DrawnText& item : drawn_) {
        painter.setPen(item.colour);
        // QPainter draws at the baseline, so adding the ascent puts the top of the text at y.
        painter.drawText(inner.left() + item.x, inner.top() + item.y + ascent, item.text);
    }
}

} // namespace rl
