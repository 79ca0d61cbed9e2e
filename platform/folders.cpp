#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {
namespace {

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

QString commonAppDataFolder() {
    const QString overridden = fromEnv("RUNLINE_COMMON_APPDATA");
    return ensureFolder(overridden.isEmpty() ? QStringLiteral("/var/lib") : overridden);
}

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
