#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace rl {

/// A drawing area in the manner of the original's picture box with persistent drawing: text drawn
/// into it stays until it is cleared, and setting its back colour clears it. Positions are pixels
/// inside the area.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QColor backColor() const { return backColor_; }
    QColor foreColor() const { return foreColor_; }
    /// Sets the back colour and clears the drawing.
    void setBackColor(const QColor& colour);
    void setForeColor(const QColor& colour);

    /// Removes everything drawn.
    void Cls();
    /// Draws text with its top-left corner at (x, y) in the fore colour (or the given colour).
    void drawText(int x, int y, const QString& text);
    void drawText(int x, int y, const QString& text, const QColor& colour);
    /// The width of the inner drawing area.
    int ScaleWidth() const;
    int ScaleHeight() const;

    /// What is drawn now, for readers that check the drawing without pixels.
    struct DrawnText {
        int x;
        int y;
        QString text;
        QColor colour;
    };
    const QList<DrawnText>& drawn() const { return drawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backColor_;
    QColor foreColor_;
    QList<DrawnText> drawn_;
};

} // namespace rl
