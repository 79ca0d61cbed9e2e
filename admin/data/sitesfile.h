#pragma once

#include "common/site.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace rl {

/// The most of the Sites file that its 42 records can use (about 6 KB a record); a larger file is
/// read that far and no further.
inline constexpr qint64 kMaxSitesFileBytes = 256 * 1024;
/// Layouts of the Sites file, told apart by the number of fields of its first line.
enum class SitesLayout {
    Pre150,  ///< 3 fields: name, location, status (releases before 1.5.0)
    V150,    ///< 7 fields: the current record without the agent profile (release 1.5.0)
    Current, ///< anything else: the eight-field record
};

SitesLayout sitesFileLayout(const QString& firstLine);

/// The download location a test Site's short value stands for: "TestSites\TestSiteA", "...B" or
/// "...C" (exact case) become that folder under the given data folder (the all-users one). Empty
/// for any other location.
QString testSiteLocation(const QString& location, const QString& dataFolder);

/// The console's start-up: fills `Sites` and `SiteCount` from the Sites file of the all-users data
/// folder, converting a file of an older layout first (the only reader that does) and then taking
/// the file as it stands with the one record reader of the Sites file, and traces every record
/// it reads. Every slot starts vacant; one record per line (missing fields are
/// empty, fields past the eighth ignored, blank lines skipped). Reading stops at the first record
/// past the 42nd Site, and no more of the file is read than 42 records can fill; either cut is
/// traced once. A missing file holds no Site. Throws RunlineError when the file exists but cannot
/// be read (the start-up reports it).
void ReadSitesFile();

/// The Sites of the Sites file as the console's start-up reads them (test Sites expanded, the
/// status upper-cased), without touching the console's Site table: the deployment wizard and the
/// diagnostics bundle read the file this way. This reader only looks (see below).
QList<Site> ReadSitesRecords();

/// Who reads the Sites file: the console's start-up, or the configuration dialog, which keeps
/// every field as the file holds it (status not upper-cased, test Sites not expanded) so that its
/// save writes back what it read, and whose free slots carry the default agent profile.
enum class SitesReading { Console, Editor };
/// The same reading into another table, which holds at least kMaxSites slots; records past the
/// 42nd Site are ignored as ever. lastIndex receives the index of the last Site, -1 for none.
/// A reader that only looks: it never writes a file and traces nothing; a file of an older
/// layout that the start-up would convert is taken record by record as the conversion would
/// write it, in memory only.
void ReadSitesFile(std::span<Site> table, qint16& lastIndex, SitesReading reading);

/// The Sites file's lines for these Sites, one line each (siteFileLine), made line-safe.
QStringList sitesFileLines(std::span<const Site> sites);

/// Empty when every field of the Site can be stored; otherwise the refusal to show. A comma or a
/// leading double quote cannot be: the readers of the Sites file (this console's of an older
/// release, the deployment wizard's) split the record there, and every later field would shift.
QString sitesFieldRefusal(const Site& site);

/// The bytes of a Sites file with every record's password field emptied, and in every field the
/// password an address may carry and what reads as a scrambled value taken out; a password that its
/// field ends before its "@" goes to the field's end. A line that holds no record as the console
/// writes it (a comma typed by hand into a field, a quote never closed or closed before the comma, a
/// field left out) may hold the password anywhere: it also loses every piece between commas and
/// quotes that reads as a scrambled value, and the passwords of the addresses it holds read as a
/// free text. Everything else stays byte for byte. Lines are those the reading sees (a lone CR ends
/// one too). For copies that leave this computer.
QByteArray sitesFileWithoutPasswords(const QByteArray& bytes);

/// A field of a Sites record as the start-up's trace and the copies that leave this computer show
/// it, whatever its place in the record: without the password an address in it carries, and
/// without each of its pieces between commas and quotes that reads as a scrambled value.
QString shownSitesField(const QString& field);

/// A trace line of a Site read at start-up (" Read office: 'name', MCF Path: '...', ...") with its
/// fields, put back in their places in a Sites line whose password's place is empty, shown as
/// sitesFileWithoutPasswords shows that line, and the text before as a free text; nothing when the
/// text is no such line as this console writes it (each field's label once, in its order, the line
/// ended by the last field's quote). A field may hold quotes: it runs to the next label.
std::optional<QString> readOfficeTextWithoutPasswords(const QString& text);

/// Rewrite the Sites file from the 3-field or the 7-field layout into the current one, after
/// saving the old file as "RunlineSites.backup" (or, when that exists, as the first free one of
/// "RunlineSites.backup.1" to ".9": an earlier backup is never overwritten). Only a file whose
/// records all hold the older layout's field count is converted; any other is left as it is, with
/// a warning. The file is replaced whole, never left half written. An error is shown and traced
/// and gives false; the Sites file then stays as it was.
bool ReformatPre150Sites();
bool Reformat150Sites();

} // namespace rl
