#include "common/datafolders.h"

#include "common/globals.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>

namespace rl {
namespace {

enum class Levels { Shared, Own };

QString underBase(const QString& base, const QString& programLevel, const QString& fallback, Levels levels) {
    if (base.isEmpty())
        return fallback;
    // The all-users levels are made as the files are, so that in a folder shared through its group
    // the next administrator can make files in them too. An account's own levels are its alone:
    // where the all-users folder cannot be used they keep the Sites' passwords, and a home that
    // other accounts may enter must not hand them out.
    const auto make = [levels](const QString& path) {
        if (levels == Levels::Own)
            QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else
            platform::makeSharedFolder(path);
    };
    QString path = QDir(base).filePath(kMakerFolder);
    make(path);
    path = QDir(path).filePath(programLevel);
    make(path);
    return path;
}

} // namespace

DataFolders resolveDataFolders(const QString& programLevel) {
    const QString fallback = platform::programFolder();
    const QString commonBase = platform::commonAppDataFolder();
    DataFolders folders;
    folders.perUser = underBase(platform::localAppDataFolder(), programLevel, fallback, Levels::Own);
    folders.allUsers = underBase(commonBase, programLevel, fallback, Levels::Shared);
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
