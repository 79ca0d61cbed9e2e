#include "common/datafolders.h"

#include "common/globals.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <QDir>

namespace rl {
namespace {

QString underBase(const QString& base, const QString& programLevel, const QString& fallback) {
    if (base.isEmpty())
        return fallback;
    // Made as the files are, so that in a folder shared through its group the next administrator
    // can make files in them too.
    QString path = QDir(base).filePath(kMakerFolder);
    platform::makeSharedFolder(path);
    path = QDir(path).filePath(programLevel);
    platform::makeSharedFolder(path);
    return path;
}

} // namespace

DataFolders resolveDataFolders(const QString& programLevel) {
    const QString fallback = platform::programFolder();
    const QString commonBase = platform::commonAppDataFolder();
    DataFolders folders;
    folders.perUser = underBase(platform::localAppDataFolder(), programLevel, fallback);
    folders.allUsers = underBase(commonBase, programLevel, fallback);
    folders.allUsersOnBase = !commonBase.isEmpty();
    return folders;
}

QString SetDataFolders() {
    const DataFolders folders = resolveDataFolders(kAdminFolder);
    PerUserDataFolder = folders.perUser;
    AllUsersDataFolder = folders.allUsers;
    if (folders.allUsersOnBase && platform::isWritableFolder(AllUsersDataFolder))
        return {};
    // Run by an ordinary account where root made no shared folder for it (or made one for others):
    // the all-users files go where this account can keep them, rather than nowhere.
    if (!platform::isWritableFolder(PerUserDataFolder))
        return {};
    AllUsersDataFolder = PerUserDataFolder;
    return QDir::cleanPath(
        QDir(platform::commonAppDataBase()).filePath(kMakerFolder + QLatin1Char('/') + kAdminFolder));
}

} // namespace rl
