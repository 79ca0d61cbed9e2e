#include "admin/console/statustext.h"

#include "common/timeutil.h"

#include <QStringList>

namespace rl {

qint64 minutesBetween(const QDateTime& from, const QDateTime& to) {
    // Floor division, so that moments before 1970 still count boundaries, not spans.
    const auto minuteOf = [](const QDateTime& t) {
        const qint64 secs = t.toSecsSinceEpoch();
        return secs >= 0 ? secs / 60 : -((-secs + 59) / 60);
    };
    return minuteOf(to) - minuteOf(from);
}

QString NicePeriod(const QDateTime& from, const QDateTime& to, const QString& direction) {
    const qint64 total = minutesBetween(from, to);
    const qint64 days = total / 1440;
    const qint64 rest = total - days * 1440;
    const qint64 hours = rest / 60;
    const qint64 minutes = rest - hours * 60;

    QString dayPart, hourPart, minutePart;
    if (days >= 1)
        dayPart =
            QString::number(days) + QStringLiteral(" day") + (days > 1 ? QStringLiteral("s") : QString());
    if (hours > 0) {
        hourPart =
            QString::number(hours) + QStringLiteral(" hour") + (hours > 1 ? QStringLiteral("s") : QString());
        if (days > 0 && minutes == 0)
            hourPart.prepend(QStringLiteral(" & "));
    }
    if (minutes > 0) {
        minutePart = QString::number(minutes) + QStringLiteral(" minute") +
                     (minutes > 1 ? QStringLiteral("s") : QString());
        if (days > 0 || hours >= 1)
            minutePart.prepend(QStringLiteral(" & "));
    }
    if (!dayPart.isEmpty() && !hourPart.isEmpty() && !minutePart.isEmpty())
        hourPart.prepend(QStringLiteral(", "));
    const QString text = dayPart + hourPart + minutePart;

    const QString way = direction.toUpper();
    if (way == QLatin1String("PAST"))
        return text.isEmpty() ? QStringLiteral("recently") : text + QStringLiteral(" ago");
    if (way == QLatin1String("FUTURE"))
        return text.isEmpty() ? QStringLiteral("shortly at ")
                              : QStringLiteral("in ") + text + QStringLiteral(" at ");
    return text;
}

QString tagDateTime(const QDateTime& utc) {
    return formatDateTime(utc.toUTC());
}

QDateTime tagDateTimeValue(const QString& text) {
    QDateTime value = QDateTime::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    value.setTimeSpec(Qt::UTC);
    return value;
}

QString toExpireTag(const QString& description, const QDateTime& expiryUtc) {
    return QStringLiteral("[TOEXPIRE]|") + description + QLatin1Char('|') + tagDateTime(expiryUtc);
}

QString expiredTag(const QString& kind, const QDateTime& expiryUtc) {
    return QStringLiteral("[EXPIRED]|") + kind + QLatin1Char('|') + tagDateTime(expiryUtc);
}

QString tagStateText(const QString& tag) {
    const QStringList fields = tag.split(QLatin1Char('|'));
    if (tag.left(9) == QLatin1String("[EXPIRED]")) {
        const QDateTime expiry = tagDateTimeValue(fields.value(2));
        return QStringLiteral("The previous ") + fields.value(1) + QStringLiteral(" for this site expired ") +
               NicePeriod(expiry, GetUTCDateTime(), QStringLiteral("past")) +
               QStringLiteral(" and agents will not currently be displaying anything");
    }
    if (tag.left(9) == QLatin1String("[TOEXPIRE")) {
        const QDateTime expiry = tagDateTimeValue(fields.value(2));
        const QDateTime now = GetUTCDateTime();
        const QDateTime localExpiry = localNow().addSecs(minutesBetween(now, expiry) * 60);
        return fields.value(1) + QStringLiteral(" until it expires ") +
               NicePeriod(now, expiry, QStringLiteral("future")) +
               localExpiry.toString(QStringLiteral("HH:mm"));
    }
    return tag;
}

} // namespace rl
