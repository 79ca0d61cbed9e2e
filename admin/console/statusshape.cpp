#include "admin/console/statusshape.h"

#include <QPainter>

namespace rl {

StatusShape::StatusShape(QWidget* parent) : QWidget(parent) {}

void StatusShape::setFillColor(const QColor& colour) {
    if (colour == fillColor_)
        return;
    fillColor_ = colour;
    update();
}

void StatusShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(fillColor_);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace rl
