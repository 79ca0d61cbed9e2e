#include "common/datafolders.h"

#include "common/globals.h"
#include "platform/folders.h"

#include <QDir>

namespace rl {
namespace {

QString underBase(const QString& base, const QString& programLevel, const QString& fallback) {
    if (base.isEmpty())
        return fallback;
    QString path = QDir(base).filePath(kMakerFolder);
    QDir().mkdir(path);
    path = QDir(path).filePath(programLevel);
    QDir().mkdir(path);
    return path;
}

} // namespace

DataFolders resolveDataFolders(const QString& programLevel) {
    const QString fallback = platform::programFolder();
    DataFolders folders;
    folders.perUser = underBase(platform::localAppDataFolder(), programLevel, fallback);
    folders.allUsers = underBase(platform::commonAppDataFolder(), programLevel, fallback);
    return folders;
}

void SetDataFolders() {
    const DataFolders folders = resolveDataFolders(kAdminFolder);
    PerUserDataFolder = folders.perUser;
    AllUsersDataFolder = folders.allUsers;
}

} // namespace rl
