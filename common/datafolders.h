#pragma once

#include <QString>

namespace rl {

/// The product's folder levels under the platform's application-data folders.
inline const QString kMakerFolder = QStringLiteral("Quillmere");
inline const QString kAdminFolder = QStringLiteral("Runline Administrator");
inline const QString kAgentFolder = QStringLiteral("Runline Agent");

struct DataFolders {
    QString allUsers;
    QString perUser;
    /// False when the all-users base folder could not be had (allUsers is then the fallback).
    bool allUsersOnBase = false;
};

/// Both data folders for a program whose last level is programLevel, created when missing.
/// Each falls back to the program's own folder when its base folder cannot be had; a level that
/// cannot be created is still returned as the path.
DataFolders resolveDataFolders(const QString& programLevel);

/// The console's data folders into AllUsersDataFolder and PerUserDataFolder. When the all-users
/// folder is missing and cannot be made, or cannot be written by this account, the per-user folder
/// (when it can be written) keeps the all-users files too; the all-users folder that could not be
/// used is returned then, and an empty string otherwise.
QString SetDataFolders();

} // namespace rl
