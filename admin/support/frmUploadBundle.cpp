/*
 * Builds the pieces the upload window puts together: the list of items it offers (six fixed ones,
 * then one per cache file in the all-users folder), the names of Site copies and of the archive,
 * the texts for its status and mail, and each item's bytes as they go into the archive. The
 * functions keep no state; they only read the data folders and globals.
 */
#include "admin/support/frmUploadBundle.h"

#include "admin/data/messagelog.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/predefinedmessage.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace rl {

QList<UploadItem> uploadItems() {
    // Each entry is list text, file name and whether it lives in PerUserDataFolder rather than
    // AllUsersDataFolder; buildArchive reads an item by its list position, so this order fixes the
    // indices.
    QList<UploadItem> items = {
        {QStringLiteral("Runline Log File"), kTraceLogCopyName, true},
        {QStringLiteral("Existing Message Control Files from remote Sites"),
         QStringLiteral("runlinemessage_site*.rnl"), true},
        {QStringLiteral("Runline Settings File"), kAdminSettingsFileName, false},
        {QStringLiteral("Runline Message Configuration File"), kMessagesFileName, false},
        {QStringLiteral("Runline Site Configuration File"), kSitesFileName, false},
        {QStringLiteral("Runline Message Log"), kMessageLogFileName, false},
    };
    // Every cache file has its item: the list is not bounded by a fixed table.
    const QStringList caches =
        QDir(AllUsersDataFolder)
            .entryList({QStringLiteral("*.*Cache")}, QDir::Files | QDir::Hidden, QDir::Name);
    // Cache items follow the fixed six in name order, so they never shift the fixed indices.
    for (const QString& name : caches)
        items.append({cacheItemText(name), name, false});
    return items;
}

QString cacheItemText(const QString& fileName) {
    const QString kind = fileName.toLower().contains(QLatin1String("computercache"))
                             ? QStringLiteral("Computer")
                             : QStringLiteral("Tree");
    // "CORP.ComputerCache" gives "AD-related Computer cache file for 'CORP' domain"; a name
    // without a dot gets no domain part.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString domain =
        dot < 0 ? QString() : QStringLiteral(" for '") + fileName.left(dot) + QStringLiteral("' domain");
    return QStringLiteral("AD-related ") + kind + QStringLiteral(" cache file") + domain;
}

QString siteCopyName(int recordNumber) {
    // Padded to three digits, so record 7 gives "runlinemessage_site007.rnl" and the name sort in
    // siteCopies keeps record order up to 999.
    return QStringLiteral("runlinemessage_site%1.rnl").arg(recordNumber, 3, 10, QLatin1Char('0'));
}

QStringList siteCopies() {
    const QDir folder(PerUserDataFolder);
    QStringList paths;
    // Picks up every matching file in the user's folder, not only those this sending wrote.
    for (const QString& name :
         folder.entryList({QStringLiteral("runlinemessage_site*.rnl")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

QString archiveName(const QDateTime& localTime) {
    return localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".ZIP");
}

QString groupedNumber(qint64 value) {
    // Zero gives an empty text, not "0".
    if (value == 0)
        return {};
    QString digits = QString::number(value < 0 ? -value : value);
    // Commas go in from the right: "1234567" gets one at 4, then at 1, giving "1,234,567"; the
    // sign is added back after.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString uploadMailLink(const QString& address, const QString& archivePath) {
    const auto encoded = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    const QString body =
        QStringLiteral("Before sending, please ensure you attach the compressed data file '") +
        QDir::toNativeSeparators(archivePath) + QLatin1Char('\'');
    // Only the subject and body are percent-encoded; the address goes in as given.
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           encoded(QStringLiteral("Runline configuration data")) + QStringLiteral("&body=") + encoded(body);
}

QString fetchedCopyText(const QString& answer) {
    // A failed fetch is kept with a prefix, so the copy in the archive says why it holds no
    // message file.
    if (answer.startsWith(QLatin1String("ERROR|")))
        return QStringLiteral("Failed to retrieve remote MCF; returned: ") + answer;
    return answer;
}

std::optional<platform::zip::NewMember> archiveMember(int index, const UploadItem& item, const QString& folder) {
    const auto path = existingFileNoCase(folder, item.fileName);
    // A missing file leaves the item out with no "Not copied" line.
    if (!path)
        return std::nullopt;
    // Read here, never through a link in the file's place: the all-users folder is every user's,
    // and a link there would carry any file of the machine out in the bundle.
    const QByteArray bytes = readFileBytesNoLink(*path);
    platform::zip::NewMember member{item.fileName, *path, bytes};
    // Stored passwords are only scrambled, and the bundle leaves the building by plain FTP or mail.
    if (index == kItemTraceLog)
        member.bytes = traceLogWithoutPasswords(bytes);
    else if (index == kItemSettings)
        member.bytes = settingsFileWithoutPasswords(bytes);
    else if (index == kItemSites)
        member.bytes = sitesFileWithoutPasswords(bytes);
    return member;
}

QString notCopiedLine(const QString& what, const RunlineError& error) {
    // Gives, for example, "Not copied: name (description)", one line in the comments file.
    return QStringLiteral("Not copied: ") + what + QStringLiteral(" (") + error.description() +
           QLatin1Char(')');
}

} // namespace rl
