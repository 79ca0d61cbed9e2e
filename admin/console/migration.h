#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace rl {

/// The marker an installation leaves in the all-users data folder while old data files still lie
/// in the program's folder.
inline const QString kMigrateMarkerFile = QStringLiteral("MigrateFiles.dat");
/// The data files the start-up moves, "|"-separated; an item with "*" is a pattern.
inline const QString kMigrateFileList =
    QStringLiteral("MessageLog.txt|RunlineSites.ini|RunlineMessages.ini|Runline "
                   "Administrator.log|RunlineAdmin.ini|ss*.def|*.cache");

/// Whether the start-up migrates: the program's folder is not the all-users data folder and the
/// marker is there.
bool MigrationDue(const QString& programFolder);

/// Copies the listed files that exist in programFolder into the all-users data folder (replacing
/// files of the same name), then deletes the marker. Progress texts go to showStatus. On an error
/// a warning box is shown and the result is false; the marker then stays, so the next start tries
/// again.
bool MigrateFiles(const QString& fileList, const QString& programFolder,
                  const std::function<void(const QString&)>& showStatus = {});

/// The all-users files ("|"-separated, "*" a pattern) that an account keeps in its own folder while
/// the all-users folder cannot be used by it (SetDataFolders).
inline const QString kAllUsersFileList =
    QStringLiteral("RunlineAdmin.ini|RunlineSites.ini|RunlineMessages.ini|MessageLog.txt|Runline "
                   "Administrator.log|LastUpdateCheck.date|AC*.def|SS*.def|*.TreeCache|*.ComputerCache|Runline.htm");
/// The per-user marker of an account that has been asked about those files once.
inline const QString kSharedFolderMarkerFile = QStringLiteral("sharedfolder.rl");

/// The names of fileList ("|"-separated): an item without "*" as it stands, a pattern expanded to
/// the files of folder it matches (without regard to case), in name order.
QStringList ListedFiles(const QString& fileList, const QString& folder);

/// What became of the files offered to the shared folder.
struct SharedFolderCopy {
    QStringList copied;
    /// Left where they are: the shared folder holds a file of that name.
    QStringList alreadyThere;
    /// Could not be copied: the name and why.
    QStringList failed;
};

/// Copies the named files of from into to, never over a file that to holds (its name compared
/// without regard to case). Takes no console globals: it runs off the window's thread.
SharedFolderCopy CopyFilesNotThere(const QStringList& names, const QString& from, const QString& to);

/// At the start that finds the all-users folder usable while this account's own folder still holds
/// all-users files (kept there while that folder could not be used): asks, once, whether to copy
/// them into the all-users folder; Yes copies what the all-users folder does not hold, No leaves
/// them and says where they are. Runs before the trace log opens, so that the log itself can be
/// copied; returns the lines to trace once it is open.
QStringList OfferOwnFilesToSharedFolder();

} // namespace rl
