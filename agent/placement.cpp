/*
 * Builds the monitor table from Qt's screens, one rectangle with exclusive right and bottom edges
 * per screen, and caps the choosable count at kMaxMonitors.
 */
#include "agent/placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace rl::agent {

QList<MonitorRect> monitorTableFromScreens() {
    QList<MonitorRect> table;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect g = screen->geometry();
        table.append({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    return table;
}

int usableMonitorCount(qsizetype tableSize) {
    // A table of 10 screens still offers only 8 choices; a table of 3 offers all 3.
    return static_cast<int>(std::min<qsizetype>(tableSize, kMaxMonitors));
}

} // namespace rl::agent
