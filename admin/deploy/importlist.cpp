#include "admin/deploy/importlist.h"

#include "admin/data/filebox.h"
#include "common/errors.h"
#include "common/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

namespace rl {
namespace {

constexpr int kClassifiedLines = 50;
constexpr qint64 kHeadPieceBytes = 64 * 1024;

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

QByteArray importFileHead(const QString& path) {
    // Only the first lines count: the rest of a large file is not read for them, nor the rest of a
    // line that goes on beyond the head's room.
    QFile file;
    openForReading(file, path);
    QByteArray head;
    int lineEnds = 0;
    while (lineEnds < kClassifiedLines && head.size() < kMaxImportHeadBytes) {
        const QByteArray more = file.read(std::min(kHeadPieceBytes, kMaxImportHeadBytes - head.size()));
        if (file.error() != QFileDevice::NoError)
            throw fileError(file, path);
        if (more.isEmpty())
            break;
        for (qsizetype i = 0; i < more.size(); ++i) {
            const char c = more.at(i);
            const char before = i > 0 ? more.at(i - 1) : (head.isEmpty() ? '\0' : head.back());
            if (c == '\r' || (c == '\n' && before != '\r'))
                ++lineEnds;
        }
        head += more;
    }
    return head;
}

QString classifyImportFile(const QString& path) {
    // A folder, a pipe or a device is no file to import; a pipe would hold the reader besides.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QStringLiteral("notfound");
    return importFileFormat(importFileHead(path));
}

QString CheckImportFile(const QString& path) {
    try {
        return classifyImportFile(path);
    } catch (const RunlineError& error) {
        reportUnexpectedError(error, QStringLiteral("CheckImportFile"));
        return QStringLiteral("False");
    }
}

namespace {

/// cleanComputerName, and whether a refused character ended the name before the field's end.
QString nameOfField(QStringView field, bool* endedEarly) {
    QString name;
    name.reserve(field.size());
    *endedEarly = false;
    for (const QChar c : field) {
        if (c == QLatin1Char('"'))
            continue;
        if (c.unicode() < 32 || kRefusedNameCharacters.contains(c)) {
            *endedEarly = true;
            break;
        }
        name += c;
    }
    return name;
}

} // namespace

QString cleanComputerName(QStringView field) {
    bool endedEarly = false;
    return nameOfField(field, &endedEarly);
}

int ComputerNames::append(QStringView name) {
    bytes_ += name.toUtf8();
    ends_.push_back(bytes_.size());
    if (name.size() > longestLength_) {
        longestLength_ = name.size();
        longest_ = size() - 1;
    }
    return size() - 1;
}

QStringList ComputerNames::toStringList() const {
    QStringList list;
    list.reserve(size());
    for (int i = 0; i < size(); ++i)
        list << at(i);
    return list;
}

void ComputerNames::squeeze() {
    bytes_.squeeze();
    ends_.shrink_to_fit();
}

qint64 ComputerNames::bytesHeld() const {
    return static_cast<qint64>(sizeof(*this)) + bytes_.capacity() +
           static_cast<qint64>(ends_.capacity() * sizeof(qint64));
}

namespace {

/// The names taken so far, each once. A name is looked up by its bytes in an open table of name
/// numbers: a few bytes a name, where a set of texts would take tens.
class DistinctNames {
public:
    explicit DistinctNames(ComputerNames& names) : names_(names) {}

    /// Adds the name unless it is there already; false for a repeat.
    bool add(QStringView name) {
        if ((static_cast<std::size_t>(names_.size()) + 1) * 4 > slots_.size() * 3)
            grow();
        const QByteArray bytes = name.toUtf8();
        const std::size_t slot = slotFor(bytes);
        if (slots_[slot] != 0)
            return false;
        slots_[slot] = static_cast<quint32>(names_.append(name)) + 1;
        return true;
    }

private:
    /// The slot that holds the name, or the free one where it belongs.
    std::size_t slotFor(QByteArrayView bytes) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = qHash(bytes) & mask;; slot = (slot + 1) & mask) {
            const quint32 entry = slots_[slot];
            if (entry == 0 || names_.bytesOf(static_cast<int>(entry - 1)) == bytes)
                return slot;
        }
    }

    void grow() {
        const std::vector<quint32> old =
            std::exchange(slots_, std::vector<quint32>(std::max<std::size_t>(64, slots_.size() * 2)));
        for (const quint32 entry : old)
            if (entry != 0)
                slots_[slotFor(names_.bytesOf(static_cast<int>(entry - 1)))] = entry;
    }

    ComputerNames& names_;
    /// Name number + 1; 0 for a free slot. Never more than three quarters full.
    std::vector<quint32> slots_;
};

/// Takes the names of an import's lines one line at a time.
class NameTaker {
public:
    explicit NameTaker(const QString& format) {
        if (format == QLatin1String("tab"))
            delimiter_ = QLatin1Char('\t');
        else if (format == QLatin1String("semicolon"))
            delimiter_ = QLatin1Char(';');
        else if (format == QLatin1String("comma"))
            delimiter_ = QLatin1Char(',');
    }

    /// cut: only the line's start was kept (its blanks at the end are not known).
    void take(QStringView rawLine, bool cut = false) {
        QStringView line = rawLine;
        if (cut) {
            while (line.startsWith(QLatin1Char(' ')))
                line = line.sliced(1);
        } else {
            line = trimBlanks(rawLine);
            if (line.isEmpty())
                return;
        }
        ++result_.linesRead;
        const qsizetype delimited = delimiter_.isNull() ? -1 : line.indexOf(delimiter_);
        bool endedEarly = false;
        const QString name = nameOfField(delimited < 0 ? line : line.first(delimited), &endedEarly);
        // A line cut before its name ended gives no name that can be trusted.
        const bool tooLong = cut && delimited < 0 && !endedEarly;
        if (name.isEmpty() || tooLong) {
            ++result_.ignored;
        } else if (!distinct_.add(name)) {
            ++result_.duplicates;
            ++result_.ignored;
        } else {
            ++result_.valid;
        }
    }

    ImportedNames finish() {
        result_.names.squeeze();
        return std::move(result_);
    }

private:
    QChar delimiter_;
    ImportedNames result_;
    DistinctNames distinct_{result_.names};
};

} // namespace

ImportedNames importComputerNames(const QStringList& lines, const QString& format) {
    NameTaker taker(format);
    for (const QString& line : lines)
        taker.take(line);
    return taker.finish();
}

ImportedNames readComputerNames(const QString& path, const QString& format,
                                const std::function<void(qint64 done, qint64 size)>& progress) {
    NameTaker taker(format);
    // The administrator picked the file: a link (to this week's list, say) is read as chosen.
    TextLinePieces pieces(path, 0, LinkRule::Followed, kKeptImportLineBytes);
    QStringList lines;
    while (pieces.next(lines)) {
        const QList<qsizetype>& cut = pieces.cutLines();
        qsizetype nextCut = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool wasCut = nextCut < cut.size() && cut[nextCut] == i;
            nextCut += wasCut ? 1 : 0;
            taker.take(lines.at(i), wasCut);
        }
        if (progress)
            progress(pieces.position(), pieces.size());
    }
    return taker.finish();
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
