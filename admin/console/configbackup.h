#pragma once

#include "common/errors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform::zip {
class Archive;
}

// Backing the console's configuration up into one ZIP archive on the desktop, and restoring such
// an archive into the all-users data folder. The imported files take effect at the next start.

namespace rl {

/// "RunlineAdminConfig-" + AppVersion + "-" + the local time as yyyyMMdd-HHmmss + ".ZIP".
QString configArchiveName(const QDateTime& localTime);

/// The members of a backup in archive order: "RunlineAdmin.ini", "RunlineSites.ini",
/// "RunlineMessages.ini" (each when the folder holds it), then every "*.def" file of the folder
/// in name order.
QStringList configMemberNames(const QString& dataFolder);

/// Writes the backup of dataFolder to archivePath, whole or not at all. Throws RunlineError.
void writeConfigArchive(const QString& dataFolder, const QString& archivePath);

/// Whether an archive member may be restored: its name is one of "RunlineAdmin.ini",
/// "RunlineSites.ini" and "RunlineMessages.ini" or ends in ".def" (any letter case), and it
/// names a file of the data folder itself: no folder part ("/" or "\"), no "..", not absolute.
bool isConfigMemberName(const QString& name);

/// What an archive holds, for the import's checks: a valid backup has at least one member, no
/// more than a backup can hold, and every member restorable, an ordinary file (no symbolic
/// link), of a name no other member has in any letter case and, by the size the archive gives,
/// no larger than the console's reader of that file ever reads (the settings file and a "*.def"
/// file 64 KB, the Sites and messages files 256 KB).
enum class ConfigArchiveCheck { Empty, NotABackup, Valid };
ConfigArchiveCheck checkConfigArchive(const platform::zip::Archive& archive);

/// Thrown by extractConfigArchive when the archive is no valid backup or a member cannot be read
/// whole within its limit.
struct DamagedConfigArchive {
    QString reason;
};

/// Thrown by extractConfigArchive when a file of the data folder cannot be written: its path and
/// why.
struct UnwrittenConfigFile {
    QString path;
    RunlineError error;
};

/// Restores every member of a valid backup into dataFolder, replacing files of the same name
/// (the name compared without regard to case) and leaving the others. Every member is read, no
/// further than its size limit whatever the archive says, before the first file is written, and
/// the files are then replaced together, so an archive that turns out damaged or larger than it
/// said changes nothing: DamagedConfigArchive is thrown then. Returns the files written. Throws
/// UnwrittenConfigFile when a file cannot be written. Needs no window: the import runs it off the
/// window's thread.
QStringList extractConfigArchive(const platform::zip::Archive& archive, const QString& dataFolder);

/// The open-file dialog's title, filters and start folder of the import.
inline const QString kImportDialogTitle =
    QStringLiteral("Please select a previously exported Runline Administrator configuration file");
/// The backups are named "....ZIP"; on file systems that compare names with case both spellings
/// of the extension must be offered.
inline const QString kImportDialogFilter = QStringLiteral(
    "Runline Config (RunlineAdminConfig-*.zip)|RunlineAdminConfig-*.zip RunlineAdminConfig-*.ZIP|"
    "All Files (*.*)|*");

/// The whole export: the archive on the desktop, then the report to the administrator.
void ExportConfig();
/// The import would write the files the open configuration dialog holds, and the dialog's OK would
/// then write its own tables back over them: while the dialog is open the import is refused, with
/// a box that says to close the dialog first. True when it was refused.
bool importRefusedWhileConfigOpen();

/// The whole import: choose an archive (again until a valid one is chosen or the dialog is
/// cancelled), confirm, restore, report. Refused while the configuration dialog is open.
void ImportConfig();

} // namespace rl
