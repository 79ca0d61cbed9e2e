#pragma once

// The two cache files of a domain's walk, "<NetBIOS name>.TreeCache" and ".ComputerCache" in the
// all-users data folder: plain text with CR LF line ends, written whole or not at all. Text fields
// are in double quotes with any quote inside doubled, so every name reads back as written; a
// file that cannot be read as a cache raises RunlineError.

#include "admin/deploy/directorymodel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace rl {

inline const QString kTreeCacheHeader = QStringLiteral("Runline Administrator Tree Cache - Do not modify!");
inline const QString kComputerCacheHeader = QStringLiteral("Runline Administrator Computer Cache - Do not modify!");
/// Caches older than this many days are offered for a fresh read.
inline constexpr int kCacheMaxAgeDays = 14;
/// A cache file larger than this is refused unread, as a damaged one is, and the directory walked
/// again. A computer's record takes some hundred bytes, so this holds half a million of them.
inline constexpr qint64 kMaxDirectoryCacheBytes = 64 * 1024 * 1024;

/// The files' paths for a domain; characters a file name cannot hold become "_".
QString treeCachePath(const QString& folder, const QString& netbiosName);
QString computerCachePath(const QString& folder, const QString& netbiosName);

/// The date of a walk as the files hold it (the system's short date format), and back; an
/// unreadable text gives an invalid date.
QString cacheDateText(const QDate& date);
QDate cacheDate(const QString& text);

struct TreeCache {
    QDate date; ///< invalid when its text could not be read
    bool includeSystemOUs = false;
    QList<OURecord> ous; ///< records 1..n, the domain root first
};

struct ComputerCache {
    QDate date;
    QList<ComputerRecord> computers; ///< records 1..n
};

/// The files' lines for records 1..n of the model's lists.
QStringList treeCacheLines(const DirectoryModel& model, bool includeSystemOUs, const QDate& today);
QStringList computerCacheLines(const DirectoryModel& model, const QDate& today);

/// How many records a reader makes room for before it reads them: the count line 2 announces, but
/// never more than the rest of the file (charsLeft characters) can hold at minimumChars a record,
/// since line 2 of a damaged file may announce billions.
qsizetype cacheRecordsToReserve(qint32 announced, qsizetype charsLeft, qsizetype minimumChars);

TreeCache readTreeCache(const QString& path);
ComputerCache readComputerCache(const QString& path);

} // namespace rl
