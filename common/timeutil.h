#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace rl {

/// FILETIME: 100-nanosecond ticks since 1 January 1601 UTC, always a 64-bit integer.
using FileTime = qint64;

/// The FILETIME of 1970-01-01 00:00:00 UTC.
inline constexpr FileTime kFileTimeUnixEpoch = 116444736000000000LL;
/// The FILETIME the message files use for "never expires" (2100-01-01 04:59:59 UTC).
inline constexpr FileTime kFileTimeNever = 157469363990000000LL;

FileTime fileTimeFromDateTime(const QDateTime& dateTime);
QDateTime dateTimeFromFileTime(FileTime ticks);

/// The current UTC date and time, whole seconds.
QDateTime GetUTCDateTime();

/// The current UTC time as a decimal FILETIME count (digits only).
QString GetCurrentFileTime();

/// "dd/mm/yyyy hh:mm:ss" (day, month, four-digit year, 24-hour clock).
QString formatDateTime(const QDateTime& dateTime);

/// The locale's long time format without its time-zone field (wall-clock texts show no zone).
QString longTimeFormat(const QLocale& locale);

/// A date with time in the locale's default text form: the short date, a blank, the long time.
QString defaultDateTimeText(const QDateTime& dateTime, const QLocale& locale = QLocale());

/// The local date and time now, through the clock seam.
QDateTime localNow();

} // namespace rl
