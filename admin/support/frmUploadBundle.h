#pragma once

#include "common/errors.h"
#include "platform/zip.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the diagnostics bundle of frmUpload is made of, apart from the window: its item list, the
// names of the files it makes, and the texts it builds. Nothing here shows anything.

namespace rl {

/// One entry of the item list: its text, the file it stands for, and whether that file lies in
/// the per-user data folder (else the all-users one).
struct UploadItem {
    QString text;
    QString fileName;
    bool perUser = false;
};

/// Fixed items of the list, by index.
enum UploadItemIndex {
    kItemTraceLog = 0,
    kItemSiteMessageFiles = 1,
    kItemSettings = 2,
    kItemMessages = 3,
    kItemSites = 4,
    kItemMessageLog = 5,
    kFixedUploadItems = 6,
};

/// The comments file, in the per-user data folder.
inline const QString kUploadCommentsFile = QStringLiteral("RunlineUploadComments.txt");
/// The maker's folder for uploaded bundles.
inline const QString kUploadFolder = QStringLiteral("/httpdocs/incoming");

/// The six fixed items followed by one item for every directory cache file ("*.*Cache") of the
/// all-users data folder, in name order.
QList<UploadItem> uploadItems();

/// "AD-related Tree cache file for 'CORP' domain" for "CORP.TreeCache".
QString cacheItemText(const QString& fileName);

/// "runlinemessage_site" + the Site's record number (from 1) in three digits + ".rnl".
QString siteCopyName(int recordNumber);

/// The copies of Site message files in the per-user data folder (those of earlier sendings too),
/// in name order, as full paths.
QStringList siteCopies();

/// The archive's name for a local time: "yyyymmdd-hhmmss.ZIP".
QString archiveName(const QDateTime& localTime);

/// A number with its thousands grouped by commas ("1,234,567"); 0 gives the empty text.
QString groupedNumber(qint64 value);

/// The mailto link that opens a new mail to address about the archive, its query encoded.
QString uploadMailLink(const QString& address, const QString& archivePath);

/// The text a share or web Site's message file copy holds when a web fetch answered r.
QString fetchedCopyText(const QString& answer);

/// The archive member for a ticked item whose file exists: the file's bytes, for the trace log
/// copy, the settings and the Sites files with the passwords taken out. Nothing when the file does
/// not exist. The file is read without following a symbolic link in its place; throws RunlineError
/// when it cannot be read (a link, a folder, a pipe, no access). folder is the data folder the item
/// lies in (the per-user one or the all-users one), given so that this can run off the window's
/// thread without the console's globals.
std::optional<platform::zip::NewMember> archiveMember(int index, const UploadItem& item, const QString& folder);

/// The comments file's line for something the bundle could not take, e.g.
/// "Not copied: CORP.TreeCache (a symbolic link, not followed)".
QString notCopiedLine(const QString& what, const RunlineError& error);

} // namespace rl
