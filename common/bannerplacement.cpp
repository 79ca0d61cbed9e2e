/*
 * Lays a banner out on its monitor, first in twips, then in pixels. computePlacement takes the
 * window's width and place from absolute pixels or from percentages of the monitor, pulls the
 * window whole onto the monitor, and scales the logo to one line of text. It then places the
 * scroll area and the Send to Tray button relative to the window. toPixels rounds each rectangle
 * to pixels, bannerRect chains the two steps, and scaledToPicture maps a screen rectangle into a
 * picture of that screen.
 */
#include "common/bannerplacement.h"

#include "common/numbers.h"

#include <algorithm>
#include <cmath>

namespace rl {

double twipsPerPixel(double logicalDpi) {
    // A DPI of zero or less falls back to 15, the value at 96 dpi (1440 / 96).
    return logicalDpi > 0 ? 1440.0 / logicalDpi : 15.0;
}

int twipsToPixels(double twips, double tpp) {
    return static_cast<int>(RoundHalfEven(twips / tpp));
}

Placement computePlacement(const PlacementInput& in) {
    Placement p;
    // The monitor in twips: 1920 pixels at 15 twips per pixel gives 28800.
    const double W = RoundHalfEven(in.twipsX * in.monitorWidth);
    const double H = RoundHalfEven(in.twipsY * in.monitorHeight);

    // A width of no pixels would leave nothing to see or click: the percentage width stands in.
    const bool xAbsolute = in.xAbsolute && in.absoluteWidth >= 1;
    double left = 0;
    double width = 0;
    if (xAbsolute) {
        left = RoundHalfEven(in.twipsX * in.absoluteLeft);
        width = RoundHalfEven(in.twipsX * in.absoluteWidth);
    } else {
        // With 85 percent of 28800 the width is 24480, and left is trunc(4320 / 2) = 2160, which
        // centres the banner.
        width = RoundHalfEven(in.widthPercent / 100.0 * W);
        left = std::trunc((W - width) / 2); // the half twip of an odd remainder is dropped
    }
    double top = in.yAbsolute ? RoundHalfEven(in.twipsY * in.absoluteTop)
                              : RoundHalfEven(in.yOffsetPercent / 100.0 * H);
    // The stored height plus one pixel's worth of twips.
    double height = in.bannerHeight + in.twipsY;

    // The strip stays whole on its monitor, whatever the message asks: a banner placed off every
    // screen could neither be read nor be put away.
    if (W > 0 && H > 0) {
        width = std::min(width, W);
        height = std::min(height, H);
        // std::clamp needs its low bound at or below its high bound, which the min above
        // guarantees.
        left = std::clamp(left, 0.0, W - width);
        top = std::clamp(top, 0.0, H - height);
    }

    p.windowTop = in.twipsY * in.originTop + top;
    p.windowWidth = static_cast<int>(width);
    p.windowLeft = in.twipsX * in.originLeft + left;
    p.windowHeight = height;

    // A picture of no height cannot be scaled: it counts as no logo.
    int lw = 0;
    if (in.logo && in.logoPixelWidth > 0 && in.logoPixelHeight > 0) {
        // The logo's height is one line of text plus one pixel. The ratio scales the picture's
        // height in twips to that height, and the width follows the same ratio: text 270 twips and
        // a 19-pixel picture at 15 twips give 285 / 285 = 1.
        const int lh = static_cast<int>(RoundHalfEven(in.twipsY + in.textHeight));
        const float ratio = static_cast<float>(lh / (in.logoPixelHeight * in.twipsY));
        lw = static_cast<int>(RoundHalfEven(in.logoPixelWidth * in.twipsX * ratio));
        p.logoShown = true;
        p.logoHeight = lh;
        p.logoWidth = lw;
    }

    const int reserve = in.removeTray ? 0 : kTrayReserve;
    // A shift of 15 twips up and left puts the area's one-pixel frame just off the window at 96
    // dpi.
    p.scrollTop = -15;
    p.scrollLeft = lw - 15;
    // This can be negative for a narrow window; toPixels clamps it to zero.
    p.scrollWidth = p.windowWidth - reserve - lw;
    p.scrollHeight = p.windowHeight;

    p.trayShown = !in.removeTray;
    p.trayLeft = p.windowWidth - in.trayButtonWidth;
    p.trayTop = p.windowHeight - in.trayButtonHeight;
    return p;
}

PixelPlacement toPixels(const Placement& p, double tx, double ty) {
    PixelPlacement px;
    px.window = QRect(twipsToPixels(p.windowLeft, tx), twipsToPixels(p.windowTop, ty),
                      twipsToPixels(p.windowWidth, tx), twipsToPixels(p.windowHeight, ty));
    if (p.logoShown)
        px.logo = QRect(0, 0, twipsToPixels(p.logoWidth, tx), twipsToPixels(p.logoHeight, ty));
    px.scrollBox = QRect(twipsToPixels(p.scrollLeft, tx), twipsToPixels(p.scrollTop, ty),
                         std::max(0, twipsToPixels(p.scrollWidth, tx)), twipsToPixels(p.scrollHeight, ty));
    if (p.trayShown) {
        const int left = twipsToPixels(p.trayLeft, tx);
        const int top = twipsToPixels(p.trayTop, ty);
        // The size comes from the window's rounded pixels, so the button ends exactly at the
        // window's right and bottom edges.
        px.trayButton = QRect(left, top, px.window.width() - left, px.window.height() - top);
    }
    return px;
}


QRect bannerRect(const PlacementInput& in) {
    return toPixels(computePlacement(in), in.twipsX, in.twipsY).window;
}

QRect scaledToPicture(const QRect& onScreen, const QSize& screenSize, const QRect& picture) {
    if (screenSize.width() < 1 || screenSize.height() < 1 || picture.isEmpty())
        return {};
    const double sx = static_cast<double>(picture.width()) / screenSize.width();
    const double sy = static_cast<double>(picture.height()) / screenSize.height();
    const auto edge = [](double v) { return static_cast<int>(RoundHalfEven(v)); };
    int left = std::clamp(edge(onScreen.left() * sx), 0, picture.width() - 1);
    int top = std::clamp(edge(onScreen.top() * sy), 0, picture.height() - 1);
    // Since left is at most width - 1, the range is valid, and the result is at least one pixel
    // wide.
    int right = std::clamp(edge((onScreen.left() + onScreen.width()) * sx), left + 1, picture.width());
    int bottom = std::clamp(edge((onScreen.top() + onScreen.height()) * sy), top + 1, picture.height());
    return QRect(picture.left() + left, picture.top() + top, right - left, bottom - top);
}

} // namespace rl
