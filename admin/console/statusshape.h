#pragma once

#include <QColor>
#include <QWidget>

namespace rl {

/// A Site's status indicator: a small filled circle whose fill colour tells the Site's message.
class StatusShape : public QWidget {
    Q_OBJECT
public:
    explicit StatusShape(QWidget* parent = nullptr);

    QColor fillColor() const { return fillColor_; }
    void setFillColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillColor_ = Qt::black;
};

} // namespace rl
