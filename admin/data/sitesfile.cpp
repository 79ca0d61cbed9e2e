#include "admin/data/sitesfile.h"

#include "admin/data/filebox.h"
#include "admin/data/message.h"
#include "common/agentprofile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace rl {
namespace {

const QString kSitesBackupName = QStringLiteral("RunlineSites.backup");
// How many numbered backups may stand beside the first before a conversion gives up rather than
// overwrite one.
constexpr int kMaxNumberedBackups = 9;
// The most of the Sites file that its 42 records can use (about 6 KB a record); a larger file is
// read that far and no further.
constexpr qint64 kMaxSitesFileBytes = 256 * 1024;

QString sitesFilePath() {
    return findFileNoCase(AllUsersDataFolder, kSitesFileName);
}

bool isBlank(const QString& line) {
    return line.trimmed().isEmpty();
}

QString quoted(const QString& value) {
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Where the old file is kept: "RunlineSites.backup", or the first of "RunlineSites.backup.1",
// ".2", ... that does not exist, since an earlier backup may be the only good copy of the Sites.
QString freeBackupPath() {
    for (int n = 0; n <= kMaxNumberedBackups; ++n) {
        const QString name = n == 0 ? kSitesBackupName : kSitesBackupName + QLatin1Char('.') + QString::number(n);
        if (!existingFileNoCase(AllUsersDataFolder, name))
            return QDir(AllUsersDataFolder).filePath(name);
    }
    throw RunlineError(58, QStringLiteral("File already exists"));
}

// Why a file of an older layout is not converted, or nothing when it may be: a conversion rewrites
// every record, so a record of another field count (a damaged file, or one only partly of the old
// layout) would be cut or padded, and a file read only in part would lose the rest.
std::optional<QString> conversionRefusal(const TextFileHead& head, int fieldCount) {
    if (head.cut)
        return QStringLiteral("it is larger than ") + QString::number(kMaxSitesFileBytes / 1024) +
               QStringLiteral(" KB");
    for (qsizetype i = 0; i < head.lines.size(); ++i) {
        const QString& line = head.lines[i];
        if (isBlank(line))
            continue;
        const qsizetype fields = splitListFields(line).size();
        if (fields != fieldCount)
            return QStringLiteral("line ") + QString::number(i + 1) + QStringLiteral(" holds ") +
                   QString::number(fields) + QStringLiteral(" fields rather than ") + QString::number(fieldCount);
    }
    return std::nullopt;
}

// The old records of the file, each made a current one by build; the old file is kept as a new
// backup and the new one replaces it by a rename, so a failure never leaves it half converted.
bool reformatSites(const QString& procedure, int fieldCount, const std::function<Site(const QStringList&)>& build) {
    try {
        const QString path = sitesFilePath();
        const TextFileHead head = readTextHead(path, kMaxSitesFileBytes);
        if (const auto refusal = conversionRefusal(head, fieldCount)) {
            const QString text = QStringLiteral("WARNING: The Sites file ") + quoted(QDir::toNativeSeparators(path)) +
                                 QStringLiteral(" was not converted to the current layout, as ") + *refusal +
                                 QStringLiteral("; it is read as it stands.");
            Message(text, MsgStyle::Exclamation, true);
            return false;
        }
        const QByteArray original = readFileBytes(path);
        QStringList converted;
        for (const QString& line : head.lines) {
            if (isBlank(line))
                continue;
            const Site site = build(splitListFields(line));
            WriteTrace(QStringLiteral(" Converting data for: ") + quoted(site.Name));
            converted << siteFileLine(site);
        }
        const QString backup = freeBackupPath();
        writeFileBytes(backup, original);
        WriteTrace(QStringLiteral(" The old Sites file is kept as ") + quoted(QDir::toNativeSeparators(backup)));
        writeTextLines(path, converted);
        return true;
    } catch (const RunlineError& error) {
        reportUnexpectedError(error, procedure);
        return false;
    }
}

} // namespace

SitesLayout sitesFileLayout(const QString& firstLine) {
    // Fields are counted as the reader takes them, so a quoted comma does not change the layout.
    switch (splitListFields(firstLine).size()) {
    case 3:
        return SitesLayout::Pre150;
    case 7:
        return SitesLayout::V150;
    default:
        return SitesLayout::Current;
    }
}

QString testSiteLocation(const QString& location, const QString& dataFolder) {
    for (const QString& letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        const QString shortValue = QStringLiteral("TestSites\\TestSite") + letter;
        if (location == shortValue)
            return localPath(shortValue, dataFolder);
    }
    return {};
}

bool ReformatPre150Sites() {
    return reformatSites(QStringLiteral("ReformatPre150Sites"), 3, [](const QStringList& fields) {
        const Site old = Site::fromFields(fields.mid(0, 3));
        return Site{old.Name, old.DownloadLocation, old.Status,         QStringLiteral("0"), {},
                    {},       old.DownloadLocation, kDefaultProfileFile};
    });
}

bool Reformat150Sites() {
    return reformatSites(QStringLiteral("Reformat150Sites"), 7, [](const QStringList& fields) {
        Site site = Site::fromFields(fields.mid(0, 7));
        site.AgentProfile = kDefaultProfileFile;
        return site;
    });
}

void ReadSitesFile() {
    ReadSitesFile(Sites, SiteCount, SitesReading::Console);
}

QList<Site> ReadSitesRecords() {
    std::array<Site, kMaxSites> table;
    qint16 lastIndex = -1;
    ReadSitesFile(table, lastIndex, SitesReading::Console);
    return QList<Site>(table.begin(), table.begin() + (lastIndex + 1));
}

void ReadSitesFile(std::span<Site> table, qint16& lastIndex, SitesReading reading) {
    const bool editor = reading == SitesReading::Editor;
    std::fill(table.begin(), table.end(), editor ? Site::vacantRecord() : Site::vacant());
    lastIndex = -1;
    // The reading below is the console's; for another table these two names stand for it.
    std::span<Site>& Sites = table;
    qint16& SiteCount = lastIndex;

    const QString path = sitesFilePath();
    if (!QFileInfo::exists(path)) {
        WriteTrace(QStringLiteral("WARNING: No Sites file ") + quoted(QDir::toNativeSeparators(path)));
        return;
    }
    TextFileHead head = readTextHead(path, kMaxSitesFileBytes);
    if (head.lines.isEmpty() && !head.cut)
        return;
    switch (sitesFileLayout(head.lines.value(0))) {
    case SitesLayout::Pre150:
        WriteTrace(QStringLiteral("We're using an older (pre-v1.5.0) format Sites file, converting..."));
        if (ReformatPre150Sites())
            head = readTextHead(path, kMaxSitesFileBytes);
        break;
    case SitesLayout::V150:
        WriteTrace(QStringLiteral("We're using a v1.5.0 format Sites file, converting..."));
        if (Reformat150Sites())
            head = readTextHead(path, kMaxSitesFileBytes);
        break;
    case SitesLayout::Current:
        WriteTrace(QStringLiteral("We're using a newer format Sites file.."));
        break;
    }

    // Reading stops at the first record past the 42nd Site, or where the file goes on past what
    // 42 records can fill: the rest is never read nor traced, and the cut is traced once.
    bool overflow = false;
    for (const QString& line : std::as_const(head.lines)) {
        if (isBlank(line))
            continue;
        if (SiteCount + 1 >= kMaxSites) {
            overflow = true;
            break;
        }
        Site site = Site::fromFields(splitListFields(line));
        WriteTrace(QStringLiteral(" Read office: ") + quoted(site.Name) + QStringLiteral(", MCF Path: ") +
                   quoted(site.DownloadLocation) + QStringLiteral(", Upload Path: ") +
                   quoted(site.UploadLocation) + QStringLiteral(", Status: ") + quoted(site.Status) +
                   QStringLiteral(", type: ") + quoted(site.DownloadType) + QStringLiteral(", UserID: ") +
                   quoted(site.UserID) + QStringLiteral(", Agent Config: ") + quoted(site.AgentProfile));
        const QString testLocation = editor ? QString() : testSiteLocation(site.DownloadLocation, AllUsersDataFolder);
        if (!testLocation.isEmpty()) {
            site.DownloadLocation = testLocation;
            site.UploadLocation = testLocation;
        }
        if (!editor)
            site.Status = site.Status.toUpper();
        Sites[++SiteCount] = site;
    }
    if (overflow)
        WriteTrace(QStringLiteral("WARNING: More than 42 Sites in the Sites file, the rest are ignored"));
    else if (head.cut)
        WriteTrace(QStringLiteral("WARNING: The Sites file is larger than ") +
                   QString::number(kMaxSitesFileBytes / 1024) +
                   QStringLiteral(" KB, the rest of it is ignored"));
}

QStringList sitesFileLines(std::span<const Site> sites) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(sites.size()));
    for (const Site& site : sites)
        lines << lineSafe(siteFileLine(site));
    return lines;
}

QString sitesFieldRefusal(const Site& site) {
    for (const QString& field : site.fields())
        if (field.contains(QLatin1Char(',')) || field.startsWith(QLatin1Char('"')))
            return QStringLiteral("Please note that a Site's details cannot contain a comma (,) or begin with a "
                                  "double quote (\") - the Sites file separates the details of a Site with commas."
                                  "\n\nPlease remove it from '") +
                   field + QStringLiteral("'");
    return {};
}

QByteArray sitesFileWithoutPasswords(const QByteArray& bytes) {
    constexpr int kPasswordField = 5;
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines) {
        const bool cr = line.endsWith('\r');
        const QStringList fields = splitListFields(decodeText(cr ? line.chopped(1) : line));
        if (fields.size() <= kPasswordField || fields[kPasswordField].isEmpty())
            continue;
        QStringList blanked = fields;
        blanked[kPasswordField].clear();
        line = listFileLine(blanked).toUtf8() + (cr ? "\r" : "");
    }
    return lines.join('\n');
}

} // namespace rl
