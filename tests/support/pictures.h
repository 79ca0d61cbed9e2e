#pragma once

// Reading pictures in tests: what the screen shows of a window, and where a colour is in it.

#include <QImage>
#include <QScreen>
#include <QWidget>

namespace rltest {

/// How many pixels of the image have exactly this colour.
inline int countColour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

/// The leftmost column that holds a pixel of the colour; -1 for none.
inline int firstColumn(const QImage& image, const QColor& colour) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

/// The window as the screen shows it (the backing store), not as a fresh paint would draw it.
inline QImage onScreen(QWidget* widget) {
    return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace rltest
