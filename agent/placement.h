#pragma once

#include "common/bannerplacement.h"

#include <QList>
#include <QRect>

// The monitors a banner can stand on. Where it stands on one is common/bannerplacement.h.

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

} // namespace rl::agent
