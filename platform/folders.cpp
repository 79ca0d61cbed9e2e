/*
 * Resolves the folders the program keeps data in, each from a RUNLINE_ override variable where
 * there is one, then the platform's usual place. ensureFolder is the shared last step: it makes a
 * missing folder with its parents and returns its cleaned absolute path, or an empty string, which
 * callers take as "not available". commonAppDataBase only names the place, without touching the
 * disk.
 */
#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {
namespace {

// Empty when path is empty, when the folder cannot be made, or when what stands at path is no
// folder.
QString ensureFolder(const QString& path) {
    if (path.isEmpty())
        return {};
    QDir dir(path);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return {};
    if (!QFileInfo(path).isDir())
        return {};
    return QDir::cleanPath(dir.absolutePath());
}

QString fromEnv(const char* name) {
    return qEnvironmentVariable(name);
}

} // namespace

QString commonAppDataBase() {
    const QString overridden = fromEnv("RUNLINE_COMMON_APPDATA");
    return overridden.isEmpty() ? QStringLiteral("/var/lib") : overridden;
}

QString commonAppDataFolder() {
    return ensureFolder(commonAppDataBase());
}

bool isWritableFolder(const QString& path) {
    // access() asks the file system itself: modes, ACLs and a read-only mount alike.
    return !path.isEmpty() && QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// Order of choice: RUNLINE_LOCAL_APPDATA, then XDG_DATA_HOME, then the home folder's .local/share;
// with no home folder, empty.
QString localAppDataFolder() {
    QString path = fromEnv("RUNLINE_LOCAL_APPDATA");
    if (path.isEmpty())
        path = fromEnv("XDG_DATA_HOME");
    if (path.isEmpty()) {
        const QString home = QDir::homePath();
        if (home.isEmpty())
            return {};
        path = home + QStringLiteral("/.local/share");
    }
    return ensureFolder(path);
}

QString desktopFolder() {
    const QString overridden = fromEnv("RUNLINE_DESKTOP");
    return ensureFolder(overridden.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                                             : overridden);
}

// Drops the last path segment, so "/opt/a/bin/prog" gives "/opt/a/bin".
QString programFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object (a library caller before start-up): the process image's folder.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString tempFolder() {
    return QDir::tempPath();
}

} // namespace platform
