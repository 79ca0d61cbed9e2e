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
#include <utility>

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

QStringList shownFields(const QString& line);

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
            // The name as the trace shows it: a field left out or a quote typed by hand may have put
            // an address or the scrambled password in its place.
            WriteTrace(QStringLiteral(" Converting data for: ") + quoted(shownFields(line).value(0)));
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
    QStringList lines;     // the line of each record, as the file holds it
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
        read.lines << line;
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

// The record's field the reading takes for the password.
constexpr int kPasswordField = 5;

// Each piece of a text between commas and double quotes that reads as a scrambled value, blanks
// around it left: where a comma or a quote typed by hand divides a record, the password may stand
// in any piece of it.
QList<TextSpan> scrambledPieceSpans(QStringView text) {
    QList<TextSpan> spans;
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype to = from;
        while (to < text.size() && text[to] != QLatin1Char(',') && text[to] != QLatin1Char('"'))
            ++to;
        qsizetype first = from;
        qsizetype last = to;
        while (first < last && (text[first] == QLatin1Char(' ') || text[first] == QLatin1Char('\t')))
            ++first;
        while (last > first && (text[last - 1] == QLatin1Char(' ') || text[last - 1] == QLatin1Char('\t')))
            --last;
        if (looksScrambled(text.sliced(first, last - first).toString()))
            spans << TextSpan{first, last};
        from = to + 1;
    }
    return spans;
}

// What no trace and no copy shows of one field of a Sites record, whatever its place: the password
// an address in it carries, and what reads as a scrambled value.
QList<TextSpan> fieldHiddenSpans(QStringView field) {
    return urlPasswordSpans(field, AddressText::Field) + scrambledPieceSpans(field);
}

// Whether the record's field at i holds a location.
bool isLocationField(qsizetype i) {
    return i == 1 || i == 6;
}

// Where the password of an address in a field begins when the field ends before the password's "@":
// a comma typed into the password divided the address, or the reading dropped the rest of it after
// a quote. A host's port ("http://h:8080/x", "proxy:3128"), a drive ("C:\\Sites") or a host in
// brackets after the user's "@" holds none, and in a field that holds no location only an address
// with "//" counts (a name "Site:London" is no address).
std::optional<qsizetype> openPasswordStart(QStringView field, bool location) {
    if (!location && !field.contains(u"//"))
        return std::nullopt;
    // What follows the field's last "@" is a host, unless a password that holds an "@" was divided.
    const qsizetype hostStart = field.lastIndexOf(u'@') + 1;
    qsizetype hostEnd = field.indexOf(u'/', hostStart);
    if (hostEnd < 0)
        hostEnd = field.size();
    const qsizetype hostColon = field.first(hostEnd).indexOf(u':', hostStart);
    const qsizetype bracket = hostStart > 0 ? field.indexOf(u'[', hostStart) : -1;
    bool hostSeen = false;
    const QString closed = field.toString() + QLatin1Char('@');
    for (const auto& [from, to] : urlPasswordSpans(closed, AddressText::Field)) {
        if (to != field.size() || (from < hostStart && std::exchange(hostSeen, true)))
            continue;
        const qsizetype colon = from >= hostStart ? from : hostColon;
        if (colon < 0 || (bracket >= 0 && bracket < colon))
            continue;
        // A port, or a drive's or a host's path ("C:\\Sites", "file://C:/Sites").
        qsizetype digits = colon + 1;
        while (digits < to && closed[digits].isDigit())
            ++digits;
        const bool port = digits > colon + 1 && (digits == to || closed[digits] == u'/');
        const bool path = colon + 1 < to && (closed[colon + 1] == u'/' || closed[colon + 1] == u'\\');
        if (!port && !path)
            return colon;
    }
    return std::nullopt;
}

// Whether a line of the Sites file holds a record as the console writes it, each field in its place:
// a record's count of fields, none of them with anything between its closing quote and the comma
// after it (the reading drops it), nothing but a scrambled value in the password's place, if
// anything, and none in a place after it. A comma or a quote typed by hand into a password, and a
// field left out elsewhere, may well leave a record's count of fields.
bool holdsRecord(QStringView line, const QList<TextSpan>& fields) {
    if (fields.size() != kSiteFieldCount)
        return false;
    for (const auto& [from, to] : fields)
        if (from > 0 && line[from - 1] == u'"' && to + 1 < line.size() && line[to + 1] != u',')
            return false;
    const auto value = [&](qsizetype i) {
        return line.sliced(fields[i].first, fields[i].second - fields[i].first).trimmed().toString();
    };
    const QString password = value(kPasswordField);
    if (!password.isEmpty() && !looksScrambled(password))
        return false;
    for (qsizetype i = kPasswordField + 1; i < fields.size(); ++i)
        if (looksScrambled(value(i)))
            return false;
    return true;
}

// What no trace and no copy shows of a line of the Sites file: what the reading takes for the
// password, and what any field hides. A comma typed by hand into a field, a quote never closed or a
// field left out shifts the fields after it, the scrambled password into any place and an address
// divided between two: a password that its field ends before its "@" goes up to the field's end,
// and in a line that holds no record as the console writes it, or holds such a password, every
// piece that reads as a scrambled value goes too, and the whole line is read as a free text for the
// passwords of its addresses, as it stands.
QList<TextSpan> sitesLineHiddenSpans(QStringView line) {
    const QList<TextSpan> fields = listFieldSpans(line);
    const auto field = [&](qsizetype i) { return line.sliced(fields[i].first, fields[i].second - fields[i].first); };
    QList<TextSpan> hidden;
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (const auto colon = openPasswordStart(field(i), isLocationField(i)))
            hidden << TextSpan{fields[i].first + *colon, fields[i].second};
    const bool record = hidden.isEmpty() && holdsRecord(line, fields);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto [from, to] = fields[i];
        if (i == kPasswordField) {
            hidden << fields[i];
            continue;
        }
        // Even a line that holds a record may hold a piece of the password in another place (a
        // comma typed into the scrambled value, a field left out before it): a name or user ID of
        // hex digits alone goes with it.
        for (const auto& [first, last] : fieldHiddenSpans(field(i)))
            hidden << TextSpan{from + first, from + last};
    }
    if (!record) {
        hidden += scrambledPieceSpans(line);
        hidden += urlPasswordSpans(line, AddressText::FreeText);
    }
    return hidden;
}

// The start-up's trace of a record: each field after its label, between single quotes, in this
// order. The bundle's copy of the trace finds the fields again by these labels.
const std::array<QLatin1StringView, 7> kReadOfficeLabels = {
    QLatin1StringView(" Read office: '"), QLatin1StringView("', MCF Path: '"),
    QLatin1StringView("', Upload Path: '"), QLatin1StringView("', Status: '"),
    QLatin1StringView("', type: '"),      QLatin1StringView("', UserID: '"),
    QLatin1StringView("', Agent Config: '")};
// The record's fields those labels name, by their place in the record.
constexpr std::array<int, 7> kReadOfficeFields = {0, 1, 6, 2, 3, 4, 7};

QString readOfficeText(const std::array<QString, 7>& values) {
    QString text;
    for (std::size_t k = 0; k < kReadOfficeLabels.size(); ++k)
        text += kReadOfficeLabels[k] + values[k];
    return text + QLatin1Char('\'');
}

// The fields of a line of the Sites file as the trace shows them: each without what the line hides,
// neither the password nor one that an address carries.
QStringList shownFields(const QString& line) {
    const ShownText shown(line, sitesLineHiddenSpans(line));
    QStringList fields;
    for (const TextSpan& span : listFieldSpans(line))
        fields << shown.part(span);
    return fields;
}

// The start-up's trace of one line of the Sites file as the current layout reads it.
QString readOfficeLine(const QString& line) {
    const QStringList fields = shownFields(line);
    std::array<QString, 7> values;
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = fields.value(kReadOfficeFields[k]);
    return readOfficeText(values);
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
    for (const QString& line : read.lines)
        WriteTrace(readOfficeLine(line));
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

QString shownSitesField(const QString& field) {
    return ShownText(field, fieldHiddenSpans(field)).whole();
}

std::optional<QString> readOfficeTextWithoutPasswords(const QString& text) {
    const qsizetype open = text.indexOf(kReadOfficeLabels[0]);
    if (open < 0 || !text.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    const qsizetype valuesStart = open + kReadOfficeLabels[0].size();
    std::array<TextSpan, 7> values;
    qsizetype from = valuesStart;
    for (std::size_t k = 1; k < kReadOfficeLabels.size(); ++k) {
        // Each label once, in its place: a value that holds one could end its field there.
        const qsizetype at = text.indexOf(kReadOfficeLabels[k], valuesStart);
        if (at < from || text.indexOf(kReadOfficeLabels[k], at + 1) >= 0)
            return std::nullopt;
        values[k - 1] = {from, at};
        from = at + kReadOfficeLabels[k].size();
    }
    if (from > text.size() - 1)
        return std::nullopt;
    values.back() = {from, text.size() - 1};
    // The line of the Sites file the fields were read from, as far as they show it (the password's
    // place empty, each field quoted as the console quotes it), is read as the start-up reads it: a
    // password that a comma or a quote typed by hand divided between two fields, which an older
    // release traced as it stood, is found again.
    QString line;
    std::array<TextSpan, 7> places;
    for (int i = 0; i < kSiteFieldCount; ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        const auto k = std::find(kReadOfficeFields.begin(), kReadOfficeFields.end(), i) - kReadOfficeFields.begin();
        if (k == std::ssize(kReadOfficeFields))
            continue;
        const QStringView value = QStringView(text).sliced(values[k].first, values[k].second - values[k].first);
        const bool quote = value.contains(u',') || value.startsWith(u'"');
        if (quote)
            line += QLatin1Char('"');
        places[k] = {line.size(), line.size() + value.size()};
        line += value;
        if (quote)
            line += QLatin1Char('"');
    }
    const ShownText shownLine(line, sitesLineHiddenSpans(line));
    std::array<QString, 7> shown;
    for (std::size_t k = 0; k < places.size(); ++k)
        shown[k] = shownLine.part(places[k]);
    return textWithoutUrlPasswords(text.left(open)) + readOfficeText(shown);
}

QByteArray sitesFileWithoutPasswords(const QByteArray& bytes) {
    return editLines(bytes, [](const QByteArray& line) -> std::optional<QByteArray> {
        const QString text = decodeLine(line);
        const QList<TextSpan> hidden = sitesLineHiddenSpans(text);
        if (hidden.isEmpty())
            return std::nullopt;
        const QString shown = ShownText(text, hidden).whole();
        if (shown == text)
            return std::nullopt;
        return shown.toUtf8();
    });
}

} // namespace rl
