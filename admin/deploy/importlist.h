#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rl {

/// Characters a computer name never holds: the import cuts a name before the first of them, the
/// manual entry refuses them as they are typed (the double quote too).
inline const QString kRefusedNameCharacters = QStringLiteral(" \\/:*?<>|");

/// How an import file is laid out, from its first 50 lines: "binary", "tab", "comma", "semicolon"
/// or the empty text (whole lines are names). Delimiters between double quotes do not count; a
/// tab outweighs a comma, a comma a semicolon.
QString importFileFormat(const QByteArray& bytes);

/// "notfound" when path names no regular file, otherwise importFileFormat of its bytes. A file that
/// cannot be read is reported and traced as an unexpected error, and the answer is "False".
QString CheckImportFile(const QString& path);

/// A field cut down to a computer name: double quotes dropped, then everything from the first
/// refused character (or control character) on.
QString cleanComputerName(const QString& field);

/// What one import found: the valid names in file order and the counters shown with them.
struct ImportedNames {
    QStringList names;
    int linesRead = 0; ///< non-empty lines after trimming
    int valid = 0;     ///< names added
    int ignored = 0;   ///< lines that gave no name or a duplicate
    int duplicates = 0;
};

/// Takes the first field of every line (by format, as CheckImportFile gives it), cleans it, and
/// drops empty names and exact (case-sensitive) duplicates.
ImportedNames importComputerNames(const QStringList& lines, const QString& format);

/// "ignored" as the import page shows it: "3", or "3 (1 duplicate)", "4 (2 duplicates)".
QString ignoredCountText(int ignored, int duplicates);

} // namespace rl
