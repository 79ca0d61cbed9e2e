#pragma once

#include <QString>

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

} // namespace rl
