/*
 * Answers the agent's suppression questions by handing off to the platform's desktop and network
 * helpers and to a case-blind file lookup in the system drive root. The range check parses every
 * range entry once and logs each bad one. It then tests each parseable local address against all
 * ranges kept, stopping at the first match.
 */
#include "agent/suppression.h"

#include "agent/agentlog.h"
#include "common/textfile.h"
#include "platform/desktop.h"
#include "platform/net.h"

#include <QDir>

namespace rl::agent {

bool IsFullScreenAppRunning() {
    return platform::desktop::isFullScreenWindowInFront();
}

QString systemDriveRoot() {
    const QString drive = qEnvironmentVariable("SystemDrive");
    return drive.isEmpty() ? QDir::rootPath() : localPath(drive);
}

bool SuppressMarkerPresent() {
    return existingFileNoCase(systemDriveRoot(), kSuppressMarkerName).has_value();
}

QString LocalIPAddresses(const QString& separator) {
    return platform::net::localIPv4Addresses().join(separator);
}

bool LocalIPWithinSuppressedRanges(const QString& localList, const QString& ranges) {
    QList<std::pair<quint32, quint32>> parsed;
    for (const QString& entry : ranges.split(QLatin1Char('|'))) {
        const QStringList bounds = entry.split(QLatin1Char('-'));
        const auto first = bounds.size() == 2 ? platform::net::parseIPv4(bounds[0]) : std::nullopt;
        const auto last = bounds.size() == 2 ? platform::net::parseIPv4(bounds[1]) : std::nullopt;
        if (first && last)
            parsed.append({*first, *last});
        else
            WriteAgentLog(QStringLiteral("Warning: IP range '") + entry + QStringLiteral("' is not valid and is ignored"));
    }
    for (const QString& local : localList.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const auto address = platform::net::parseIPv4(local);
        if (!address)
            continue;
        // Bounds are inclusive and compared as the numbers parseIPv4 returns, so a range whose
        // first exceeds its last never matches.
        for (const auto& [first, last] : parsed)
            if (first <= *address && *address <= last)
                return true;
    }
    return false;
}

} // namespace rl::agent
