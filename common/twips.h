#pragma once

class QPaintDevice;

namespace rl {

/// Twips (1/1440 inch) per pixel of a device: 1440 / its logical DPI.
double twipsPerPixelX(const QPaintDevice& device);
double twipsPerPixelY(const QPaintDevice& device);

/// Twips to whole pixels of a device (rounded) and back.
int pixelsFromTwipsX(double twips, const QPaintDevice& device);
int pixelsFromTwipsY(double twips, const QPaintDevice& device);
double twipsFromPixelsX(int pixels, const QPaintDevice& device);
double twipsFromPixelsY(int pixels, const QPaintDevice& device);

} // namespace rl
