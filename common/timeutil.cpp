#include "common/timeutil.h"

#include "common/seams.h"

#include <QTimeZone>

namespace rl {

FileTime fileTimeFromDateTime(const QDateTime& dateTime) {
    return kFileTimeUnixEpoch + dateTime.toMSecsSinceEpoch() * 10000LL;
}

QDateTime dateTimeFromFileTime(FileTime ticks) {
    return QDateTime::fromMSecsSinceEpoch((ticks - kFileTimeUnixEpoch) / 10000LL, Qt::UTC);
}

QDateTime GetUTCDateTime() {
    const QDateTime now = seams().utcNow().toUTC();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

QString GetCurrentFileTime() {
    return QString::number(fileTimeFromDateTime(seams().utcNow()));
}

QString formatDateTime(const QDateTime& dateTime) {
    return dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QDateTime localNow() {
    return seams().localNow();
}

} // namespace rl
