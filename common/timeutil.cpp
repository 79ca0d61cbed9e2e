/*
 * Converts between QDateTime and FILETIME tick counts, reads the current time through the seams
 * clock, and builds the fixed and locale texts that traces and variables show.
 */
#include "common/timeutil.h"

#include "common/seams.h"

#include <QTimeZone>

namespace rl {

FileTime fileTimeFromDateTime(const QDateTime& dateTime) {
    // Milliseconds times 10000 give 100-ns ticks: the Unix epoch maps to kFileTimeUnixEpoch, and
    // one millisecond later adds 10000.
    return kFileTimeUnixEpoch + dateTime.toMSecsSinceEpoch() * 10000LL;
}

QDateTime dateTimeFromFileTime(FileTime ticks) {
    // Integer division drops any ticks below a whole millisecond.
    return QDateTime::fromMSecsSinceEpoch((ticks - kFileTimeUnixEpoch) / 10000LL, Qt::UTC);
}

QDateTime GetUTCDateTime() {
    const QDateTime now = seams().utcNow().toUTC();
    // Rebuilding from whole seconds drops the milliseconds.
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

QString GetCurrentFileTime() {
    return QString::number(fileTimeFromDateTime(seams().utcNow()));
}

QString formatDateTime(const QDateTime& dateTime) {
    return dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // An unquoted run of t and the blanks before it are dropped, so "HH:mm:ss t" gives
        // "HH:mm:ss"; quote marks are kept and guard any t between them.
        if (!quoted && c == QLatin1Char('t')) {
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
                ++i;
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

QString defaultDateTimeText(const QDateTime& dateTime, const QLocale& locale) {
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(dateTime.time(), longTimeFormat(locale));
}

QDateTime localNow() {
    return seams().localNow();
}

} // namespace rl
