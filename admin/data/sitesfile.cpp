#include "admin/data/sitesfile.h"

#include "admin/data/filebox.h"
#include "admin/data/message.h"
#include "common/agentprofile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/scramble.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace rl {
namespace {

const QString kSitesBackupName = QStringLiteral("RunlineSites.backup");
// How many numbered backups may stand beside the first before a conversion gives up rather than
// overwrite one.
constexpr int kMaxNumberedBackups = 9;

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

int fieldCount(SitesLayout layout) {
    switch (layout) {
    case SitesLayout::Pre150:
        return 3;
    case SitesLayout::V150:
        return 7;
    case SitesLayout::Current:
        break;
    }
    return 8;
}

// One record of a file in the given layout as the current layout holds it: what a conversion
// writes, and what a reader that only looks takes in memory.
Site currentRecord(SitesLayout layout, const QStringList& fields) {
    switch (layout) {
    case SitesLayout::Pre150: {
        // The old location serves as both download and upload location of a shared folder.
        const Site old = Site::fromFields(fields.mid(0, 3));
        return Site{old.Name, old.DownloadLocation, old.Status,         QStringLiteral("0"), {},
                    {},       old.DownloadLocation, kDefaultProfileFile};
    }
    case SitesLayout::V150: {
        Site site = Site::fromFields(fields.mid(0, 7));
        site.AgentProfile = kDefaultProfileFile;
        return site;
    }
    case SitesLayout::Current:
        break;
    }
    return Site::fromFields(fields);
}

// The layout a file's records are taken in: an older one only when the start-up would convert the
// file, so that a reader that only looks sees what the console works with.
SitesLayout recordLayout(const TextFileHead& head) {
    const SitesLayout layout = sitesFileLayout(head.lines.value(0));
    if (layout == SitesLayout::Current || conversionRefusal(head, fieldCount(layout)))
        return SitesLayout::Current;
    return layout;
}

// The old records of the file made current ones; the old file is kept as a new backup and the
// new one replaces it by a rename, so a failure never leaves it half converted.
bool reformatSites(const QString& procedure, SitesLayout layout) {
    try {
        const QString path = sitesFilePath();
        // One read for the lines and the backup, so the backup holds what was converted; a file
        // past the limit is refused below and its bytes never kept.
        const QByteArray original = readFileBytes(path, kMaxSitesFileBytes + 1);
        const TextFileHead head = textHead(original, kMaxSitesFileBytes);
        if (const auto refusal = conversionRefusal(head, fieldCount(layout))) {
            const QString text = QStringLiteral("WARNING: The Sites file ") + quoted(QDir::toNativeSeparators(path)) +
                                 QStringLiteral(" was not converted to the current layout, as ") + *refusal +
                                 QStringLiteral("; it is read as it stands.");
            Message(text, MsgStyle::Exclamation, true);
            return false;
        }
        QStringList converted;
        for (const QString& line : head.lines) {
            if (isBlank(line))
                continue;
            const Site site = currentRecord(layout, splitListFields(line));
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

// What one reading of the Sites file found.
struct SitesRecords {
    QList<Site> sites;     // as the file holds them, in the current layout; no more than 42
    bool overflow = false; // a record past the 42nd Site ended the reading
    bool cut = false;      // the file goes on past what 42 records can fill; the rest is unread
};

// The one record reader of the Sites file: the records of its head, blank lines skipped, each line
// taken in the given layout as the current layout holds it, up to the first record past the 42nd
// Site. It only looks: nothing is written, nothing traced.
SitesRecords sitesRecords(const TextFileHead& head, SitesLayout layout) {
    SitesRecords read;
    read.cut = head.cut;
    for (const QString& line : head.lines) {
        if (isBlank(line))
            continue;
        if (read.sites.size() >= kMaxSites) {
            read.overflow = true;
            break;
        }
        read.sites << currentRecord(layout, splitListFields(line));
    }
    return read;
}

// The Sites file's records for a reader that only looks: a file of an older layout that the
// start-up would convert is taken as the conversion would write it, in memory only. A missing or
// empty file holds none.
SitesRecords lookAtSites() {
    const QString path = sitesFilePath();
    if (!QFileInfo::exists(path))
        return {};
    const TextFileHead head = readTextHead(path, kMaxSitesFileBytes);
    return sitesRecords(head, recordLayout(head));
}

// A record as the console works with it: a test Site's short location expanded (in memory only),
// the status upper-cased.
Site consoleSite(Site site) {
    const QString testLocation = testSiteLocation(site.DownloadLocation, AllUsersDataFolder);
    if (!testLocation.isEmpty()) {
        site.DownloadLocation = testLocation;
        site.UploadLocation = testLocation;
    }
    site.Status = site.Status.toUpper();
    return site;
}

// Every slot of table vacant, as the reading's view has it (the editor's free slots carry the
// default profile).
void clearTable(std::span<Site> table, qint16& lastIndex, SitesReading reading) {
    std::fill(table.begin(), table.end(),
              reading == SitesReading::Editor ? Site::vacantRecord() : Site::vacant());
    lastIndex = -1;
}

// The records into table from its first slot, in the reading's view; lastIndex the last one stored.
void fillTable(std::span<Site> table, qint16& lastIndex, const QList<Site>& sites, SitesReading reading) {
    clearTable(table, lastIndex, reading);
    for (const Site& site : sites) {
        if (static_cast<std::size_t>(lastIndex + 1) >= table.size())
            break;
        table[++lastIndex] = reading == SitesReading::Editor ? site : consoleSite(site);
    }
}

// A field after the password's place as it may be traced: a comma typed by hand into a field
// before the password (a name "London, UK") pushes the scrambled password into it.
QString pastPasswordField(const QString& field) {
    return looksScrambled(field) ? QString() : field;
}

// The start-up's trace of one record: neither the password nor one that an address carries.
QString readOfficeLine(const Site& site) {
    return QStringLiteral(" Read office: ") + quoted(site.Name) + QStringLiteral(", MCF Path: ") +
           quoted(withoutUrlPassword(site.DownloadLocation)) + QStringLiteral(", Upload Path: ") +
           quoted(withoutUrlPassword(pastPasswordField(site.UploadLocation))) + QStringLiteral(", Status: ") +
           quoted(site.Status) + QStringLiteral(", type: ") + quoted(site.DownloadType) +
           QStringLiteral(", UserID: ") + quoted(site.UserID) + QStringLiteral(", Agent Config: ") +
           quoted(pastPasswordField(site.AgentProfile));
}

// The start-up converts a file of an older layout, whose head is read again once converted.
void convertOlderLayout(const QString& path, TextFileHead& head) {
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
    return reformatSites(QStringLiteral("ReformatPre150Sites"), SitesLayout::Pre150);
}

bool Reformat150Sites() {
    return reformatSites(QStringLiteral("Reformat150Sites"), SitesLayout::V150);
}

void ReadSitesFile() {
    clearTable(Sites, SiteCount, SitesReading::Console);
    const QString path = sitesFilePath();
    if (!QFileInfo::exists(path)) {
        WriteTrace(QStringLiteral("WARNING: No Sites file ") + quoted(QDir::toNativeSeparators(path)));
        return;
    }
    TextFileHead head = readTextHead(path, kMaxSitesFileBytes);
    if (head.lines.isEmpty() && !head.cut)
        return;
    convertOlderLayout(path, head);
    // The file as it now stands: converted, or left as it was when the conversion failed.
    const SitesRecords read = sitesRecords(head, SitesLayout::Current);
    for (const Site& site : read.sites)
        WriteTrace(readOfficeLine(site));
    fillTable(Sites, SiteCount, read.sites, SitesReading::Console);
    if (read.overflow)
        WriteTrace(QStringLiteral("WARNING: More than 42 Sites in the Sites file, the rest are ignored"));
    else if (read.cut)
        WriteTrace(QStringLiteral("WARNING: The Sites file is larger than ") +
                   QString::number(kMaxSitesFileBytes / 1024) +
                   QStringLiteral(" KB, the rest of it is ignored"));
}

QList<Site> ReadSitesRecords() {
    QList<Site> sites = lookAtSites().sites;
    for (Site& site : sites)
        site = consoleSite(site);
    return sites;
}

void ReadSitesFile(std::span<Site> table, qint16& lastIndex, SitesReading reading) {
    clearTable(table, lastIndex, reading);
    fillTable(table, lastIndex, lookAtSites().sites, reading);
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
    return editLines(bytes, [](const QByteArray& line) -> std::optional<QByteArray> {
        constexpr int kPasswordField = 5;
        constexpr int kLocationFields[] = {1, 6};
        const QStringList fields = splitListFields(decodeLine(line));
        QStringList blanked = fields;
        if (blanked.size() > kPasswordField)
            blanked[kPasswordField].clear();
        for (const int i : kLocationFields)
            if (i < blanked.size())
                blanked[i] = withoutUrlPassword(blanked[i]);
        // A comma typed by hand into a field before the password (a name "London, UK") pushes the
        // scrambled password on by a field, where the reading takes it for the upload location:
        // in a line of more fields than a record holds, a scrambled value in any place it may have
        // been pushed to goes too, and so does the password of an address that a comma divided.
        const qsizetype extra = fields.size() - fieldCount(SitesLayout::Current);
        if (extra > 0) {
            for (qsizetype i = kPasswordField + 1; i <= kPasswordField + extra; ++i)
                blanked[i] = pastPasswordField(blanked[i]);
            const QString text = textWithoutUrlPasswords(listFileLine(blanked));
            if (text == listFileLine(fields))
                return std::nullopt;
            return text.toUtf8();
        }
        if (blanked == fields)
            return std::nullopt;
        return listFileLine(blanked).toUtf8();
    });
}

} // namespace rl
