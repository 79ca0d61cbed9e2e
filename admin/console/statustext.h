#pragma once

#include <QDateTime>
#include <QString>

// The words in which the console tells a Site's state: the tip texts of the Site check boxes and
// of the current-output rows. A tip that depends on the time is kept as a tag with its data,
// "[TOEXPIRE]|description|expiry" or "[EXPIRED]|kind|expiry", and worded when it is shown.

namespace rl {

/// The time from one moment to another in words: "1 day, 1 hour & 1 minute", "2 days & 3 hours".
/// Whole minutes are counted as minute boundaries crossed; a negative span counts as none.
/// direction "PAST" (any case) adds " ago" ("recently" for none), "FUTURE" puts "in " before and
/// " at " after ("shortly at " for none); any other direction leaves the text as it is.
QString NicePeriod(const QDateTime& from, const QDateTime& to, const QString& direction);

/// Minutes between two moments, counted as minute boundaries crossed (seconds ignored).
qint64 minutesBetween(const QDateTime& from, const QDateTime& to);

/// How the expiry moment (UTC) is written into a tag, and read back from one.
QString tagDateTime(const QDateTime& utc);
QDateTime tagDateTimeValue(const QString& text);

/// "[TOEXPIRE]|" + description + "|" + expiry.
QString toExpireTag(const QString& description, const QDateTime& expiryUtc);
/// "[EXPIRED]|" + kind + "|" + expiry.
QString expiredTag(const QString& kind, const QDateTime& expiryUtc);

/// The words of a tag at the current time (clock seams): the two forms worded with NicePeriod
/// and the local clock time of the expiry; any other tag as it stands.
QString tagStateText(const QString& tag);

} // namespace rl
