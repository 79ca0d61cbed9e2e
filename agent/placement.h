#pragma once

#include <QList>
#include <QRect>

namespace rl::agent {

/// One monitor in virtual-screen pixels, edges as the desktop reports them (right and bottom
/// exclusive).
struct MonitorRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const MonitorRect&) const = default;
};

/// At most this many monitors can be chosen; the table keeps every rectangle.
constexpr int kMaxMonitors = 8;

/// Every screen Qt knows, in Qt's order (the primary screen first, so it is "Monitor 1").
QList<MonitorRect> monitorTableFromScreens();
/// The number of monitors a user can choose from a table of this size.
int usableMonitorCount(qsizetype tableSize);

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

} // namespace rl::agent
