/*
 * Moves the console's data files into the all-users data folder at start-up. MigrateFiles copies
 * the files that ListedFiles names from the program's folder, then deletes the marker that
 * MigrationDue looks for, so only a run that got through every file ends the migration.
 * OfferOwnFilesToSharedFolder serves an account that kept all-users files in its own folder. It
 * asks once, records the asking in that folder whatever the answer, and on Yes runs
 * CopyFilesNotThere off the window's thread, never replacing a shared file. It hands back trace
 * lines instead of writing them.
 */
#include "admin/console/migration.h"

#include "admin/data/message.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rl {
namespace {

// Builds the tail of a warning: two blank lines, then "Error:" followed by the error's number and
// its description in brackets.
QString errorPart(const RunlineError& error) {
    return QStringLiteral("\r\n\r\nError:") + Str(error.number()) + QStringLiteral(" (") +
           error.description() + QLatin1Char(')');
}

// A missing marker is not an error; only a marker that exists and cannot be deleted throws.
void removeMarker() {
    const auto marker = existingFileNoCase(AllUsersDataFolder, kMigrateMarkerFile);
    if (marker && !QFile::remove(*marker))
        throw RunlineError(ErrPathFileAccess);
}

} // namespace

QStringList ListedFiles(const QString& fileList, const QString& folder) {
    QStringList names;
    for (const QString& item : fileList.split(QLatin1Char('|'))) {
        if (!item.contains(QLatin1Char('*')))
            names << item;
        else
            names << QDir(folder).entryList({item}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    }
    return names;
}

// Paths are compared after cleanPath, so "/data/" and "/data" count as one folder; when the two
// are the same, there is nothing to move.
bool MigrationDue(const QString& programFolder) {
    return QDir::cleanPath(programFolder) != QDir::cleanPath(AllUsersDataFolder) &&
           existingFileNoCase(AllUsersDataFolder, kMigrateMarkerFile).has_value();
}

bool MigrateFiles(const QString& fileList, const QString& programFolder,
                  const std::function<void(const QString&)>& showStatus) {
    // An empty showStatus is allowed, and the progress texts are then dropped.
    const auto show = [&showStatus](const QString& text) {
        if (showStatus)
            showStatus(text);
    };
    // Declared outside the try so that the warning names the file being handled when the error
    // came.
    QString name;
    try {
        show(QStringLiteral("Building file list..."));
        const QStringList names = ListedFiles(fileList, programFolder);
        for (const QString& each : names) {
            name = each;
            show(QStringLiteral("Checking '") + name + QStringLiteral("' ..."));
            const auto source = existingFileNoCase(programFolder, name);
            // Names that are listed but absent, and entries that are not regular files, are
            // skipped without error.
            if (!source || !QFileInfo(*source).isFile())
                continue;
            show(QStringLiteral("Migrating '") + name + QStringLiteral("' ..."));
            // A piece at a time: a log among the files may be of any size.
            copyFileWhole(*source, findFileNoCase(AllUsersDataFolder, name));
            show(QStringLiteral(" Copied '") + name + QStringLiteral("' successfully..."));
        }
    } catch (const RunlineError& error) {
        // Files copied before the failing one stay copied, and the rest of the list is not tried.
        Message(QStringLiteral("Warning: An unexpected issue occurred attempting to migrate '") + name +
                    QStringLiteral("' from '") + programFolder + QStringLiteral("' to '") +
                    AllUsersDataFolder + QLatin1Char('\'') + errorPart(error),
                MsgStyle::Exclamation, false);
        return false;
    }
    // Reached only when every listed file was handled. Removing the marker here is what keeps the
    // next start from migrating again.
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

namespace rl {

// Each name ends up in exactly one of the three lists. A name the destination already holds is not
// copied, and the copy itself keeps any file that appears meanwhile. A failed copy whose
// destination now exists counts as already there, not as failed.
SharedFolderCopy CopyFilesNotThere(const QStringList& names, const QString& from, const QString& to) {
    SharedFolderCopy result;
    for (const QString& name : names) {
        if (existingFileNoCase(to, name)) {
            result.alreadyThere << name;
            continue;
        }
        try {
            // Another administrator may store a file of that name meanwhile: it is not replaced.
            copyFileWhole(QDir(from).filePath(name), QDir(to).filePath(name), -1, platform::IfThere::Keep);
            result.copied << name;
        } catch (const RunlineError& error) {
            if (existingFileNoCase(to, name))
                result.alreadyThere << name;
            else
                result.failed << name + QStringLiteral(" (") + error.description() + QLatin1Char(')');
        }
    }
    return result;
}

QStringList OfferOwnFilesToSharedFolder() {
    const QString own = PerUserDataFolder;
    const QString shared = AllUsersDataFolder;
    // Nothing is offered when both folders are the same, or when this account's marker shows it
    // has been asked before.
    if (QDir::cleanPath(own) == QDir::cleanPath(shared) || existingFileNoCase(own, kSharedFolderMarkerFile))
        return {};
    QStringList names;
    // Only regular files are offered, under the name found on disk, which may differ in case from
    // the list.
    for (const QString& name : ListedFiles(kAllUsersFileList, own))
        if (const auto found = existingFileNoCase(own, name); found && QFileInfo(*found).isFile())
            names << QFileInfo(*found).fileName();
    if (names.isEmpty())
        return {};
    QStringList trace = {QStringLiteral("Warning: The all-users folder '") + shared +
                         QStringLiteral("' is in use, and this account's own folder '") + own +
                         QStringLiteral("' still holds all-users files stored while it was not: ") +
                         names.join(QStringLiteral(", "))};
    const QString list = QStringLiteral("\r\n") + names.join(QStringLiteral("\r\n"));
    const MsgAnswer answer = Message(
        QStringLiteral("Runline now keeps its settings, Sites, messages, agent profiles and logs in the shared "
                       "all-users folder:\r\n'") +
            shared +
            QStringLiteral("'\r\n\r\nYour own folder still holds the files stored there while the shared folder "
                           "could not be used:\r\n'") +
            own + QLatin1Char('\'') + list +
            QStringLiteral("\r\n\r\nDo you wish to copy them into the shared folder now? A file the shared "
                           "folder already holds is not overwritten."),
        MsgStyle::YesNo + MsgStyle::Question, false);
    // Asked once: whatever the answer, the next start goes on without the question.
    try {
        // The marker holds the shared folder's path. If it cannot be written, the failure goes
        // into the trace lines and nothing else changes.
        writeTextLines(findFileNoCase(own, kSharedFolderMarkerFile), {shared});
    } catch (const RunlineError& error) {
        trace << QStringLiteral("Warning: The marker '") + kSharedFolderMarkerFile +
                     QStringLiteral("' could not be written (") + error.description() +
                     QStringLiteral("), the question will be asked again");
    }
    // Any answer other than Yes copies nothing and tells the user where the files stay.
    if (answer != MsgAnswer::Yes) {
        trace << QStringLiteral(" user chose not to copy them");
        Message(QStringLiteral("Nothing has been copied. The files stay in your own folder, where Runline no "
                               "longer reads them:\r\n'") +
                    own + QLatin1Char('\'') + list +
                    QStringLiteral("\r\n\r\nCopy any of them into the shared folder when you wish:\r\n'") +
                    shared + QLatin1Char('\''),
                MsgStyle::Information, false);
        return trace;
    }
    trace << QStringLiteral(" user chose to copy them");
    SharedFolderCopy copy;
    try {
        // A message log or a trace log may be large: the window goes on meanwhile.
        copy = waitOffThreadHeld([names, own, shared] { return CopyFilesNotThere(names, own, shared); });
    } catch (const WaitAbandoned&) {
        return trace;
    }
    // The count covers copied files only. The "stay in your own folder" line is added only when
    // some file was not copied, and the box is a warning only when a copy failed.
    QString text = QString::number(copy.copied.size()) +
                   QStringLiteral(" file(s) have been copied into the shared folder '") + shared + QLatin1Char('\'');
    if (!copy.copied.isEmpty())
        trace << QStringLiteral("Copied into the all-users folder: ") + copy.copied.join(QStringLiteral(", "));
    const QString stayed = QStringLiteral("\r\n\r\nThey stay in your own folder '") + own + QLatin1Char('\'');
    if (!copy.alreadyThere.isEmpty()) {
        text += QStringLiteral("\r\n\r\nNot copied, as the shared folder already holds a file of that name "
                               "(which has been left as it is):\r\n") +
                copy.alreadyThere.join(QStringLiteral("\r\n"));
        trace << QStringLiteral("Warning: Not copied, as the all-users folder holds them already: ") +
                     copy.alreadyThere.join(QStringLiteral(", "));
    }
    if (!copy.failed.isEmpty()) {
        text += QStringLiteral("\r\n\r\nThese could not be copied:\r\n") + copy.failed.join(QStringLiteral("\r\n"));
        trace << QStringLiteral("Warning: Could not be copied into the all-users folder: ") +
                     copy.failed.join(QStringLiteral(", "));
    }
    if (!copy.alreadyThere.isEmpty() || !copy.failed.isEmpty())
        text += stayed;
    Message(text, copy.failed.isEmpty() ? MsgStyle::Information : MsgStyle::Exclamation, false);
    return trace;
}

} // namespace rl
