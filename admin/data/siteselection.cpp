/*
 * Writes and reads saved Site selection files of a fixed size: a UTF-8 description padded with
 * blanks, then one flag byte per slot, with zeros filling the file out to 198 bytes.
 * listSavedSelections scans a folder for such files. saveSiteSelection picks an unused random name
 * and writes the bytes, and loadSiteSelection parses them back. The dynamic entries and
 * dynamicSelectionRule let the load dialog pick Sites by their status indicator's colour, compared
 * with the profile's message backgrounds, or by their status letter.
 */
#include "admin/data/siteselection.h"

#include "common/colour.h"
#include "common/errors.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace rl {

QByteArray siteSelectionBytes(const QString& description, const SlotFlags& ticked) {
    // Cut at a character boundary so that a multi-byte character never loses half of itself.
    QByteArray text;
    for (int i = 0; i < description.size();) {
        // A high surrogate and the unit after it are taken together, so that a character outside
        // the basic plane is encoded whole; a high surrogate in the last place is taken alone.
        const int units = description[i].isHighSurrogate() && i + 1 < description.size() ? 2 : 1;
        const QByteArray one = description.mid(i, units).toUtf8();
        // For example, with 98 bytes taken and a three-byte character next, 98 + 3 = 101 is over
        // 99, so the description stops at 98 bytes and is padded with one blank.
        if (text.size() + one.size() > kSelectionRecordBytes)
            break;
        text += one;
        i += units;
    }
    QByteArray bytes(kSelectionFileBytes, '\0');
    // The flags go right after the first record, in bytes 99 to 140; the rest of the second record
    // stays zero.
    bytes.replace(0, kSelectionRecordBytes, text.leftJustified(kSelectionRecordBytes, ' '));
    for (int i = 0; i < kSelectionSlots; ++i)
        bytes[kSelectionRecordBytes + i] = ticked[i] ? '\x01' : '\0';
    return bytes;
}

std::optional<SiteSelection> parseSiteSelection(const QByteArray& bytes) {
    if (bytes.size() != kSelectionFileBytes)
        return std::nullopt;
    SiteSelection selection;
    QByteArray text = bytes.left(kSelectionRecordBytes);
    // Trailing blanks that a description was saved with cannot be told from the padding, so they
    // are lost; leading blanks stay.
    while (!text.isEmpty() && text.endsWith(' '))
        text.chop(1);
    selection.description = decodeText(text);
    for (int i = 0; i < kSelectionSlots; ++i)
        selection.ticked[i] = bytes[kSelectionRecordBytes + i] == '\x01';
    return selection;
}

QList<SavedSelectionEntry> listSavedSelections(const QString& folder) {
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("SS*.def")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QList<SavedSelectionEntry> entries;
    for (const QFileInfo& info : dir.entryInfoList()) {
        // The cap counts the selections listed, not the files seen, so files skipped for their
        // size or a read error take no place. The name order decides which files are kept.
        if (entries.size() >= kMaxSavedSelections)
            break;
        if (info.size() != kSelectionFileBytes)
            continue;
        try {
            // Reading up to one byte past the expected size lets a file that grew after the size
            // check come back longer than 198 bytes, and the parser rejects it.
            if (const auto selection = parseSiteSelection(readFileBytes(info.filePath(), kSelectionFileBytes + 1)))
                entries.append({info.fileName(), selection->description});
        } catch (const RunlineError&) {
            // An unreadable file is not offered; the others still are.
        }
    }
    return entries;
}

QString newSelectionFileName(const QString& folder) {
    for (;;) {
        QString name = QStringLiteral("SS");
        for (int digit = 0; digit < 6; ++digit)
            name += QChar(48 + static_cast<int>(RoundHalfEven(9 * seams().random())));
        name += QStringLiteral(".def");
        // The loop tries fresh names with no limit until one is free; the check ignores case.
        if (!existingFileNoCase(folder, name))
            return name;
    }
}

QString saveSiteSelection(const QString& folder, const QString& description, const SlotFlags& ticked) {
    const QString name = newSelectionFileName(folder);
    writeFileBytes(QDir(folder).filePath(name), siteSelectionBytes(description, ticked));
    return name;
}

SiteSelection loadSiteSelection(const QString& path) {
    const auto selection = parseSiteSelection(readFileBytes(path, kSelectionFileBytes + 1));
    if (!selection)
        throw RunlineError(ErrInputPastEnd);
    return *selection;
}

QStringList dynamicSelectionEntries() {
    return {
        QStringLiteral("[Dynamic generated] All Sites with an active message"),
        QStringLiteral("[Dynamic generated] All Sites without an active message"),
        QStringLiteral("[Dynamic generated] All Sites with expired messages"),
        QStringLiteral("[Dynamic generated] All Sites with active 'Informational' messages"),
        QStringLiteral("[Dynamic generated] All Sites with active 'Warning' messages"),
        QStringLiteral("[Dynamic generated] All Sites with active 'Critical' messages"),
    };
}

bool dynamicSelectionRule(int entry, const QColor& fill, const QString& letter,
                          const AgentSettingsRecord& settings) {
    // QColor::rgb sets alpha to full, so only the red, green and blue of fill are compared.
    const QRgb shown = fill.rgb();
    const bool info = shown == colorFromColorRef(settings.INFORMATIONALBACKGROUND).rgb();
    const bool warning = shown == colorFromColorRef(settings.WARNINGBACKGROUND).rgb();
    const bool critical = shown == colorFromColorRef(settings.CRITICALBACKGROUND).rgb();
    switch (entry) {
    case 0:
        return info || warning || critical;
    case 1:
        return !(info || warning || critical);
    case 2:
        // The expired entry goes by the letter alone, whatever the colour.
        return letter == QLatin1String("E");
    case 3:
        return info;
    case 4:
        return warning;
    case 5:
        return critical;
    // An entry outside 0 to 5 picks no Site.
    default:
        return false;
    }
}

} // namespace rl
