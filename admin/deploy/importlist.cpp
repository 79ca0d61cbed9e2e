#include "admin/deploy/importlist.h"

#include "admin/data/filebox.h"
#include "common/errors.h"
#include "common/textfile.h"

#include <QFileInfo>
#include <QSet>

namespace rl {
namespace {

constexpr int kClassifiedLines = 50;

/// The lines of raw bytes, split at CR LF, LF or a lone CR.
QList<QByteArray> byteLines(const QByteArray& bytes, int limit) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size() && lines.size() < limit; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size() && lines.size() < limit)
        lines << bytes.mid(start);
    return lines;
}

} // namespace

QString importFileFormat(const QByteArray& bytes) {
    bool tab = false, comma = false, semicolon = false;
    for (const QByteArray& line : byteLines(bytes, kClassifiedLines)) {
        bool quoted = false;
        for (const char ch : line) {
            const auto code = static_cast<unsigned char>(ch);
            if (ch == '"')
                quoted = !quoted;
            else if (!quoted && ch == '\t')
                tab = true;
            else if (!quoted && ch == ',')
                comma = true;
            else if (!quoted && ch == ';')
                semicolon = true;
            // Any byte outside printable ASCII: a letter with an accent counts as well, as it does
            // in the ANSI code page the files come from.
            if ((code < 32 || code > 126) && code != 9 && code != 10 && code != 13)
                return QStringLiteral("binary");
        }
    }
    if (tab)
        return QStringLiteral("tab");
    if (comma)
        return QStringLiteral("comma");
    if (semicolon)
        return QStringLiteral("semicolon");
    return {};
}

QString CheckImportFile(const QString& path) {
    // A folder, a pipe or a device is no file to import; a pipe would hold the window besides.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QStringLiteral("notfound");
    try {
        return importFileFormat(readFileBytes(path));
    } catch (const RunlineError& error) {
        reportUnexpectedError(error, QStringLiteral("CheckImportFile"));
        return QStringLiteral("False");
    }
}

QString cleanComputerName(const QString& field) {
    QString name = field;
    name.remove(QLatin1Char('"'));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() < 32 || kRefusedNameCharacters.contains(c))
            return name.left(i);
    }
    return name;
}

ImportedNames importComputerNames(const QStringList& lines, const QString& format) {
    QChar delimiter;
    if (format == QLatin1String("tab"))
        delimiter = QLatin1Char('\t');
    else if (format == QLatin1String("semicolon"))
        delimiter = QLatin1Char(';');
    else if (format == QLatin1String("comma"))
        delimiter = QLatin1Char(',');

    ImportedNames result;
    // The names kept so far, for the duplicate test: the list itself holds each name once, so a
    // name found here is exactly one earlier copy.
    QSet<QString> kept;
    for (const QString& rawLine : lines) {
        const QString line = trimBlanks(rawLine);
        if (line.isEmpty())
            continue;
        ++result.linesRead;
        const QString field = delimiter.isNull() ? line : line.section(delimiter, 0, 0);
        const QString name = cleanComputerName(field);
        if (name.isEmpty()) {
            ++result.ignored;
            continue;
        }
        if (kept.contains(name)) {
            ++result.duplicates;
            ++result.ignored;
            continue;
        }
        kept.insert(name);
        ++result.valid;
        result.names << name;
    }
    return result;
}

QString ignoredCountText(int ignored, int duplicates) {
    QString text = QString::number(ignored);
    if (duplicates > 0)
        text += QStringLiteral(" (%1 duplicate%2)")
                    .arg(duplicates)
                    .arg(duplicates > 1 ? QStringLiteral("s") : QString());
    return text;
}

} // namespace rl
