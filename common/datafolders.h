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
};

/// Both data folders for a program whose last level is programLevel, created when missing.
/// Each falls back to the program's own folder when its base folder cannot be had; a level that
/// cannot be created is still returned as the path.
DataFolders resolveDataFolders(const QString& programLevel);

/// The console's data folders into AllUsersDataFolder and PerUserDataFolder.
void SetDataFolders();

} // namespace rl
