#include "admin/console/migration.h"

#include "admin/data/message.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rl {
namespace {

QString errorPart(const RunlineError& error) {
    return QStringLiteral("\r\n\r\nError:") + Str(error.number()) + QStringLiteral(" (") +
           error.description() + QLatin1Char(')');
}

void removeMarker() {
    const auto marker = existingFileNoCase(AllUsersDataFolder, kMigrateMarkerFile);
    if (marker && !QFile::remove(*marker))
        throw RunlineError(ErrPathFileAccess);
}

} // namespace

bool MigrationDue(const QString& programFolder) {
    return QDir::cleanPath(programFolder) != QDir::cleanPath(AllUsersDataFolder) &&
           existingFileNoCase(AllUsersDataFolder, kMigrateMarkerFile).has_value();
}

bool MigrateFiles(const QString& fileList, const QString& programFolder,
                  const std::function<void(const QString&)>& showStatus) {
    const auto show = [&showStatus](const QString& text) {
        if (showStatus)
            showStatus(text);
    };
    QString name;
    try {
        show(QStringLiteral("Building file list..."));
        QStringList names;
        for (const QString& item : fileList.split(QLatin1Char('|'))) {
            name = item;
            if (!item.contains(QLatin1Char('*')))
                names << item;
            else
                names << QDir(programFolder).entryList({item}, QDir::Files | QDir::Hidden, QDir::Name);
        }
        for (const QString& each : names) {
            name = each;
            show(QStringLiteral("Checking '") + name + QStringLiteral("' ..."));
            const auto source = existingFileNoCase(programFolder, name);
            if (!source || !QFileInfo(*source).isFile())
                continue;
            show(QStringLiteral("Migrating '") + name + QStringLiteral("' ..."));
            writeFileBytes(findFileNoCase(AllUsersDataFolder, name), readFileBytes(*source));
            show(QStringLiteral(" Copied '") + name + QStringLiteral("' successfully..."));
        }
    } catch (const RunlineError& error) {
        Message(QStringLiteral("Warning: An unexpected issue occurred attempting to migrate '") + name +
                    QStringLiteral("' from '") + programFolder + QStringLiteral("' to '") +
                    AllUsersDataFolder + QLatin1Char('\'') + errorPart(error),
                MsgStyle::Exclamation, false);
        return false;
    }
    try {
        show(QStringLiteral("Removing MigrateFiles.dat marker file..."));
        removeMarker();
        WriteTrace(QStringLiteral("Removed MigrateFiles.dat marker file from '") + AllUsersDataFolder +
                   QLatin1Char('\''));
    } catch (const RunlineError& error) {
        Message(
            QStringLiteral("Warning: An unexpected issue occurred attempting to remove 'MigrateFiles.dat' "
                           "from '") +
                AllUsersDataFolder + QLatin1Char('\'') + errorPart(error),
            MsgStyle::Exclamation, false);
        return false;
    }
    return true;
}

} // namespace rl
