#pragma once

#include <QRect>
#include <QSize>

// Where a banner stands on a screen and how its children share it: one computation for the
// agent's banner, the configuration dialog's position picture and its live preview, so that what
// the administrator sees placed is where every desktop puts it.
//
//   agent           PlacementInput from the message and the monitor -> computePlacement -> toPixels
//   live preview    the same, with the console's primary screen as the monitor
//   position picture  bannerRect of the chosen preview resolution, then scaledToPicture

namespace rl {

/// Twips per pixel of a logical DPI (1440 / dpi); 15 at 96 dpi.
double twipsPerPixel(double logicalDpi);
/// Twips to whole pixels, halves to the even neighbour.
int twipsToPixels(double twips, double twipsPerPixel);

/// Everything the banner's layout depends on. Monitor size, origin and the absolute settings are
/// pixels; banner height and the tray button are twips, as the banner keeps them.
struct PlacementInput {
    int monitorWidth = 0;
    int monitorHeight = 0;
    int originLeft = 0;
    int originTop = 0;
    double twipsX = 15;
    double twipsY = 15;
    int widthPercent = 85;
    bool xAbsolute = false;
    int absoluteLeft = 0;
    int absoluteWidth = 0;
    bool yAbsolute = false;
    int absoluteTop = 0;
    int yOffsetPercent = 0;
    int bannerHeight = 225;
    /// A logo is shown only when the flag is set and the picture has a size.
    bool logo = false;
    int logoPixelWidth = 0;
    int logoPixelHeight = 0;
    /// Height of one line of text in the banner's font, twips.
    int textHeight = 0;
    bool removeTray = false;
    int trayButtonWidth = 195;
    int trayButtonHeight = 195;
};

/// The banner and its children, in twips (window relative to the virtual screen, children
/// relative to the window).
struct Placement {
    double windowLeft = 0;
    double windowTop = 0;
    int windowWidth = 0;
    double windowHeight = 0;
    bool logoShown = false;
    int logoWidth = 0;
    int logoHeight = 0;
    int scrollLeft = 0;
    int scrollTop = 0;
    int scrollWidth = 0;
    double scrollHeight = 0;
    bool trayShown = true;
    double trayLeft = 0;
    double trayTop = 0;
};

/// Room kept at the right for the Send to Tray button, twips.
constexpr int kTrayReserve = 220;
/// The Send to Tray button: 13 pixels square at 96 dpi.
constexpr int kTrayButtonTwips = 195;

/// The layout of the banner: the window always lies whole on its monitor (an absolute place or
/// an offset beyond it is pulled back to its edge, an absolute width of no pixels gives the
/// percentage width, and neither width nor height exceeds the monitor).
Placement computePlacement(const PlacementInput& in);

/// The placement in pixels for the widgets.
struct PixelPlacement {
    QRect window;
    QRect logo;      ///< empty when no logo is shown
    QRect scrollBox;
    QRect trayButton;
};
PixelPlacement toPixels(const Placement& p, double twipsX, double twipsY);

/// The banner window in pixels of the virtual screen: computePlacement and toPixels in one.
QRect bannerRect(const PlacementInput& in);

/// A rectangle on a screen of screenSize pixels drawn into a picture of that screen: each edge
/// scaled to the picture and rounded, at least one pixel wide and high, inside the picture.
QRect scaledToPicture(const QRect& onScreen, const QSize& screenSize, const QRect& picture);

} // namespace rl
