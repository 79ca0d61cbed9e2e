/*
 * Converts between twips and pixels of a paint device using its logical DPI for each axis. A
 * device reporting no positive DPI counts as 96 DPI.
 */
#include "common/twips.h"

#include <QPaintDevice>

#include <cmath>

namespace rl {
namespace {

double perPixel(int dpi) {
    // At 96 DPI a pixel is 15 twips; at 120 DPI it is 12.
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

} // namespace

double twipsPerPixelX(const QPaintDevice& device) {
    return perPixel(device.logicalDpiX());
}

double twipsPerPixelY(const QPaintDevice& device) {
    return perPixel(device.logicalDpiY());
}

int pixelsFromTwipsX(double twips, const QPaintDevice& device) {
    // Halves round away from zero: 1440 twips at 96 DPI is 96 pixels.
    return static_cast<int>(std::lround(twips / twipsPerPixelX(device)));
}

int pixelsFromTwipsY(double twips, const QPaintDevice& device) {
    return static_cast<int>(std::lround(twips / twipsPerPixelY(device)));
}

double twipsFromPixelsX(int pixels, const QPaintDevice& device) {
    return pixels * twipsPerPixelX(device);
}

double twipsFromPixelsY(int pixels, const QPaintDevice& device) {
    return pixels * twipsPerPixelY(device);
}

} // namespace rl
