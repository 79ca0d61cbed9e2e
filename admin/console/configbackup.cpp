#include "admin/console/configbackup.h"

#include "admin/data/message.h"
#include "admin/data/messagesfile.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/agentprofile.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"
#include "platform/folders.h"
#include "platform/zip.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace rl {
namespace {

const QStringList kIniMembers = {kAdminSettingsFileName, kSitesFileName, kMessagesFileName};

// No more of a member is restored than the console's reader of that file ever reads; a profile
// (and a Site selection, the other "*.def" file) is read as a profile is.
qint64 memberCap(const QString& name) {
    if (name.compare(kAdminSettingsFileName, Qt::CaseInsensitive) == 0)
        return kMaxSettingsFileBytes;
    if (name.compare(kSitesFileName, Qt::CaseInsensitive) == 0)
        return kMaxSitesFileBytes;
    if (name.compare(kMessagesFileName, Qt::CaseInsensitive) == 0)
        return kMaxMessagesFileBytes;
    return kMaxAgentProfileBytes;
}

// What a backup may hold at most: far more profiles and Site selections than the console lists,
// while what an import holds in memory at once stays within tens of megabytes.
constexpr int kMaxConfigMembers = 1000;

QString damagedText(const QString& fileName) {
    return QStringLiteral("Sorry - the file '") + fileName +
           QStringLiteral("' doesn't appear to be a valid archive or it may be damaged - please choose a "
                          "different file.");
}

// The administrator is asked for another file; the trace keeps why this one was refused.
void reportDamaged(const QString& fileName, const QString& reason) {
    WriteTrace(QStringLiteral("WARNING: The archive '") + fileName + QStringLiteral("' cannot be read: ") +
               reason);
    Message(damagedText(fileName), MsgStyle::Exclamation, true);
}

// An archive as opening and checking found it.
struct OpenedArchive {
    std::unique_ptr<platform::zip::Archive> archive;
    QString error;
    ConfigArchiveCheck check = ConfigArchiveCheck::NotABackup;
};

void reportError(const RunlineError& error, const QString& procedure) {
    Message(unexpectedErrorText(error, procedure), MsgStyle::Exclamation, true);
}

} // namespace

QString configArchiveName(const QDateTime& localTime) {
    return QStringLiteral("RunlineAdminConfig-") + AppVersion + QLatin1Char('-') +
           localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".ZIP");
}

QStringList configMemberNames(const QString& dataFolder) {
    QStringList names;
    for (const QString& name : kIniMembers)
        if (const auto found = existingFileNoCase(dataFolder, name))
            names << QFileInfo(*found).fileName();
    const QDir dir(dataFolder);
    names << dir.entryList({QStringLiteral("*.def")}, QDir::Files | QDir::Hidden,
                           QDir::Name | QDir::IgnoreCase);
    return names;
}

void writeConfigArchive(const QString& dataFolder, const QString& archivePath) {
    QList<platform::zip::NewMember> members;
    for (const QString& name : configMemberNames(dataFolder))
        members << platform::zip::NewMember{name, QDir(dataFolder).filePath(name)};
    writeZipArchive(archivePath, members);
}

bool isConfigMemberName(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
        return false;
    for (const QString& allowed : kIniMembers)
        if (name.compare(allowed, Qt::CaseInsensitive) == 0)
            return true;
    return name.size() > 4 && name.endsWith(QLatin1String(".def"), Qt::CaseInsensitive);
}

ConfigArchiveCheck checkConfigArchive(const platform::zip::Archive& archive) {
    const int count = archive.count();
    if (count <= 0)
        return ConfigArchiveCheck::Empty;
    if (count > kMaxConfigMembers)
        return ConfigArchiveCheck::NotABackup;
    bool valid = true;
    // The files are replaced by their names without regard to case: two members of one name
    // would leave it to their order which one stays.
    QSet<QString> names;
    for (int i = 0; i < count; ++i) {
        const QString name = archive.name(i);
        // The size the archive gives is checked here, before anything is read; the reading
        // checks it again, since a forged archive may give less than it holds.
        const qint64 size = archive.size(i);
        // A link's data is the text of its target, no configuration file.
        valid = isConfigMemberName(name) && size >= 0 && size <= memberCap(name) &&
                archive.isRegularFile(i) && !names.contains(name.toCaseFolded()) && valid;
        names.insert(name.toCaseFolded());
    }
    return valid ? ConfigArchiveCheck::Valid : ConfigArchiveCheck::NotABackup;
}

QStringList extractConfigArchive(const platform::zip::Archive& archive, const QString& dataFolder) {
    if (checkConfigArchive(archive) != ConfigArchiveCheck::Valid)
        throw DamagedConfigArchive{QStringLiteral("it is not a configuration backup")};
    QList<FileContent> files;
    for (int i = 0; i < archive.count(); ++i) {
        const QString name = archive.name(i);
        QString error;
        const auto bytes = archive.data(i, &error, memberCap(name));
        if (!bytes)
            throw DamagedConfigArchive{QStringLiteral("member '") + name + QStringLiteral("': ") + error};
        files.append({findFileNoCase(dataFolder, name), *bytes});
    }
    QString failedPath;
    try {
        writeFilesTogether(files, &failedPath);
    } catch (const RunlineError& error) {
        throw UnwrittenConfigFile{failedPath, error};
    }
    QStringList written;
    for (const FileContent& file : std::as_const(files))
        written << file.path;
    return written;
}

void ExportConfig() {
    try {
        const QString archiveName = configArchiveName(localNow());
        const QString desktop = platform::desktopFolder();
        if (desktop.isEmpty())
            throw RunlineError(ErrPathNotFound);
        writeConfigArchive(AllUsersDataFolder, QDir(desktop).filePath(archiveName));
        Message(
            QStringLiteral("The Runline Administrator configuration has been saved into a file called '") +
                archiveName +
                QStringLiteral(
                    "' on your desktop.\r\n\r\nCopy this file into a location accessible by the "
                    "Administrator installation you wish to use the same configuration for and use "
                    "the 'Tools / Import Configuration...' menu choice to import it"),
            MsgStyle::Information, false);
    } catch (const RunlineError& e) {
        reportError(e, QStringLiteral("ExportConfig"));
    }
}

bool importRefusedWhileConfigOpen() {
    if (!ConfigDialogOpen)
        return false;
    WriteTrace(QStringLiteral("Import of a configuration refused: the configuration dialog is open"));
    Message(QStringLiteral("Please close the Runline Configuration dialog before importing a configuration - "
                           "the dialog's OK would otherwise write the settings it holds over the imported "
                           "ones."),
            MsgStyle::Exclamation, false);
    return true;
}

// Work on the archive runs off the window's thread, which keeps repainting, under the console's
// hold: no command (a configuration dialog opened on the files as they were, whose OK would write
// them back over the imported ones) starts in the middle of an import. The import's own boxes come
// between these waits, each modal over the console: the console takes no command from the choice
// of the file to the last box.
void ImportConfig() {
    if (importRefusedWhileConfigOpen())
        return;
    try {
        const FileDialogRequest request{kImportDialogTitle, platform::desktopFolder(), kImportDialogFilter,
                                        1};
        for (;;) {
            const QString fileName = seams().openFileName(request);
            if (fileName.isEmpty())
                return;
            // Opening reads the archive's whole directory, and the check goes through every member.
            OpenedArchive opened = waitOffThreadToTheEndHeld([fileName] {
                OpenedArchive o;
                o.archive = platform::zip::Archive::open(fileName, &o.error);
                if (o.archive)
                    o.check = checkConfigArchive(*o.archive);
                return o;
            });
            const std::unique_ptr<platform::zip::Archive>& archive = opened.archive;
            if (!archive) {
                reportDamaged(fileName, opened.error);
                continue;
            }
            switch (opened.check) {
            case ConfigArchiveCheck::Empty:
                Message(QStringLiteral("Sorry - the archive '") + fileName +
                            QStringLiteral(
                                "' doesn't appear to contain any files or may be damaged - please choose a "
                                "different file."),
                        MsgStyle::Exclamation, false);
                continue;
            case ConfigArchiveCheck::NotABackup:
                Message(QStringLiteral("Sorry - the archive '") + fileName +
                            QStringLiteral(
                                "' doesn't appear to be a valid Runline Configuration backup - please choose "
                                "a different file."),
                        MsgStyle::Exclamation, false);
                continue;
            case ConfigArchiveCheck::Valid:
                break;
            }
            const MsgAnswer answer = Message(
                QStringLiteral(
                    "You are just about to overwrite your current Runline Administrator configuration "
                    "with that stored in '") +
                    fileName + QStringLiteral("'\r\n\r\nAre you sure you wish to continue?"),
                MsgStyle::YesNo + MsgStyle::Question, false);
            if (answer == MsgAnswer::Yes) {
                try {
                    waitOffThreadToTheEndHeld([&archive, folder = AllUsersDataFolder] {
                        return extractConfigArchive(*archive, folder);
                    });
                } catch (const DamagedConfigArchive& damaged) {
                    reportDamaged(fileName, damaged.reason);
                    continue;
                } catch (const UnwrittenConfigFile& unwritten) {
                    Message(QStringLiteral("WARNING: The configuration could not be imported, as the file '") +
                                QDir::toNativeSeparators(unwritten.path) + QStringLiteral("' could not be written (") +
                                unwritten.error.description() +
                                QStringLiteral(").\r\n\r\nPlease ensure that you have permission to Modify files "
                                               "within the Runline directory ('") +
                                QDir::toNativeSeparators(AllUsersDataFolder) + QStringLiteral("')"),
                            MsgStyle::Exclamation, true);
                    return;
                }
                Message(QStringLiteral(
                            "Runline Administrator configuration has been updated.\r\n\r\nPlease note that "
                            "you'll need to restart Runline before the new configuration is active."),
                        MsgStyle::Information, false);
            } else {
                Message(QStringLiteral("Configuration update has been cancelled"), MsgStyle::Information,
                        false);
            }
            return;
        }
    } catch (const RunlineError& e) {
        reportError(e, QStringLiteral("ImportConfig"));
    }
}

} // namespace rl
