#include "common/textfile.h"

#include "common/errors.h"
#include "common/seams.h"
#include "platform/files.h"
#include "platform/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace rl {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; five of those are unassigned and kept as
// the C1 code of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeCp1252(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        text += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

} // namespace

RunlineError fileError(const QFileDevice& file, const QString& path) {
    switch (file.error()) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        if (!QFileInfo(path).absoluteDir().exists())
            return RunlineError(ErrPathNotFound);
        if (file.error() == QFileDevice::OpenError && !QFileInfo::exists(path))
            return RunlineError(ErrFileNotFound);
        return RunlineError(ErrPathFileAccess);
    case QFileDevice::ResourceError: return RunlineError(ErrDiskFull);
    case QFileDevice::ReadError:
    case QFileDevice::WriteError: return RunlineError(ErrDeviceIO);
    // errno is no witness here: calls made since the failure may have changed it.
    default:
        return RunlineError(ErrDeviceIO);
    }
}

namespace {

bool isValidUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding is done when its result becomes a string, not before.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// How many bytes at the end of bytes begin a UTF-8 character that they do not complete (0 to 3):
// a lead byte and fewer of the continuation bytes it announces than it needs, each of them one
// that some character could go on with.
qsizetype unfinishedUtf8Tail(QByteArrayView bytes) {
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: its lead stands further back
        const qsizetype length = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (length <= back)
            return 0;
        // Completed with continuation bytes of either half of their range (E0 and F0 take only
        // the upper, ED and F4 only the lower), the tail is a character when it is the start of one.
        const QByteArray tail = bytes.last(back).toByteArray();
        for (const char filler : {'\x80', '\xA0'})
            if (isValidUtf8(tail + QByteArray(length - back, filler)))
                return back;
        return 0;
    }
    return 0;
}

// The tail of a text's last line (one without a line end) to leave out as a character its cut
// divided (see decodeText). The line's own bytes decide, never those of other lines.
qsizetype cutCharacterTail(QByteArrayView lastLine, TextEnd end) {
    const qsizetype tail = unfinishedUtf8Tail(lastLine);
    if (tail == 0)
        return 0;
    const QByteArrayView before = lastLine.chopped(tail);
    if (!isValidUtf8(before))
        return 0;
    // A read that stopped at a limit divided the line where it stopped. A whole text ends inside a
    // character only when it was cut there, which its line shows when it holds characters of more
    // bytes than one; a line of plain letters whose last one is a byte that could begin a UTF-8
    // character is a Windows-1252 line ending in a letter.
    return end == TextEnd::AtLimit || !isAscii(before) ? tail : 0;
}

// Every reader's lines: each decoded on its own, the last one without a line end by the rule for
// a cut (cutCharacterTail). add(span, text, line end) for each line in order, its span as
// lineSpans gives it.
template <typename Add>
void decodeEachLine(QByteArrayView bytes, TextEnd end, Add add) {
    const QList<LineSpan> spans = lineSpans(bytes);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        QByteArrayView line = bytes.sliced(spans[i].start, spans[i].length);
        const bool unended = spans[i].start + spans[i].length == bytes.size();
        if (unended) {
            line.chop(cutCharacterTail(line, end));
            // A line that was nothing but the divided character is no line, as in splitLines.
            if (line.isEmpty())
                break;
        }
        const qsizetype next = i + 1 < spans.size() ? spans[i + 1].start : bytes.size();
        add(spans[i], decodeLine(line),
            bytes.sliced(spans[i].start + spans[i].length, next - spans[i].start - spans[i].length));
    }
}

} // namespace

QString decodeLine(QByteArrayView line) {
    if (line.startsWith("\xEF\xBB\xBF"))
        line = line.sliced(3);
    if (isAscii(line))
        return QString::fromLatin1(line);
    // The one mark is gone: a second one that follows it is a character of the value, which the
    // decoder would otherwise drop as the start of its input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    return decodeCp1252(line);
}

LastLineEnd lastLineEnd(QByteArrayView bytes) {
    if (bytes.endsWith('\n'))
        return LastLineEnd::Lf;
    if (bytes.endsWith('\r'))
        return LastLineEnd::Cr;
    return LastLineEnd::None;
}

QString decodeText(const QByteArray& bytes, TextEnd end) {
    QString text;
    text.reserve(bytes.size());
    decodeEachLine(bytes, end, [&text](const LineSpan&, const QString& line, QByteArrayView lineEnd) {
        text += line;
        text += QLatin1StringView(lineEnd);
    });
    return text;
}

QStringList decodeLines(const QByteArray& bytes, TextEnd end) {
    QStringList lines;
    decodeEachLine(bytes, end, [&lines](const LineSpan&, const QString& line, QByteArrayView) { lines << line; });
    return lines;
}

namespace {

bool isCr(QChar c) {
    return c == u'\r';
}
bool isCr(char c) {
    return c == '\r';
}
bool isLf(QChar c) {
    return c == u'\n';
}
bool isLf(char c) {
    return c == '\n';
}

template <typename Text>
QList<LineSpan> spansOf(const Text& text) {
    QList<LineSpan> spans;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (!isCr(c) && !isLf(c))
            continue;
        spans.append({start, i - start});
        if (isCr(c) && i + 1 < n && isLf(text[i + 1]))
            ++i;
        start = i + 1;
    }
    if (start < n)
        spans.append({start, n - start});
    return spans;
}

} // namespace

QList<LineSpan> lineSpans(QStringView text) {
    return spansOf(text);
}

QList<LineSpan> lineSpans(QByteArrayView bytes) {
    return spansOf(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    for (const LineSpan& span : lineSpans(QStringView(text)))
        lines << text.mid(span.start, span.length);
    return lines;
}

QByteArray editLines(const QByteArray& bytes,
                     const std::function<std::optional<QByteArray>(const QByteArray& line)>& edit) {
    QByteArray edited;
    edited.reserve(bytes.size());
    qsizetype done = 0;
    for (const LineSpan& span : lineSpans(QByteArrayView(bytes))) {
        const std::optional<QByteArray> line = edit(bytes.mid(span.start, span.length));
        if (!line)
            continue;
        // What stands before the line (earlier lines and line ends) is kept as it was.
        edited += bytes.mid(done, span.start - done);
        edited += *line;
        done = span.start + span.length;
    }
    edited += bytes.mid(done);
    return edited;
}

void openForReading(QFile& file, const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw RunlineError(ErrPathFileAccess);
    if (!info.exists())
        throw RunlineError(info.absoluteDir().exists() ? ErrFileNotFound : ErrPathNotFound);
    // A named pipe or a device in a file's place (on a share anyone may write to) would hold the
    // reader for ever or feed it without end.
    if (!info.isFile())
        throw RunlineError(ErrPathFileAccess);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(file, path);
}

void openForReadingNoLink(QFile& file, const QString& path) {
    file.setFileName(path);
    if (!platform::openRegularFile(file, QIODevice::ReadOnly)) {
        const int err = errno;
        throw errorFromErrno(err, path);
    }
}

namespace {

QByteArray readOpenFile(QFile& file, const QString& path, qint64 maxBytes) {
    QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        throw fileError(file, path);
    return bytes;
}

} // namespace

QByteArray readFileBytes(const QString& path, qint64 maxBytes) {
    QFile file;
    openForReading(file, path);
    return readOpenFile(file, path, maxBytes);
}

QByteArray readFileBytesNoLink(const QString& path, qint64 maxBytes) {
    QFile file;
    openForReadingNoLink(file, path);
    return readOpenFile(file, path, maxBytes);
}

TextFileHead readTextHead(const QString& path, qint64 maxBytes) {
    // One byte past the limit tells whether the file goes on.
    return textHead(readFileBytes(path, maxBytes + 1), maxBytes);
}

TextFileHead textHead(QByteArray bytes, qint64 maxBytes) {
    TextFileHead head;
    if (bytes.size() > maxBytes) {
        head.cut = true;
        bytes.truncate(maxBytes);
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(lastEnd + 1);
    }
    head.lastLineUnended = !bytes.isEmpty() && lastLineEnd(bytes) == LastLineEnd::None;
    // What goes on past the limit never changes a line read: the line the limit divided is left out.
    head.lines = decodeLines(bytes);
    return head;
}

QStringList readTextLines(const QString& path) {
    return decodeLines(readFileBytes(path));
}

QByteArray joinLinesCrlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QList<TextSpan> listFieldSpans(QStringView line) {
    QList<TextSpan> fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (true) {
        if (i < n && line[i] == QLatin1Char('"')) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            fields << TextSpan{i + 1, close < 0 ? n : close};
            const qsizetype comma = close < 0 ? -1 : line.indexOf(QLatin1Char(','), close + 1);
            if (comma < 0)
                break;
            i = comma + 1;
        } else {
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            fields << TextSpan{i, comma < 0 ? n : comma};
            if (comma < 0)
                break;
            i = comma + 1;
        }
    }
    return fields;
}

QStringList splitListFields(const QString& line) {
    QStringList fields;
    for (const auto& [from, to] : listFieldSpans(line))
        fields << line.sliced(from, to - from);
    return fields;
}

namespace {

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Where the first line that begins at from or after it begins in an open file (its size when none
// does). The byte before from tells whether a line begins at from itself.
qint64 lineStartFrom(QFile& file, const QString& path, qint64 from) {
    const qint64 size = file.size();
    if (from <= 0)
        return 0;
    if (from >= size)
        return size;
    if (!file.seek(from - 1))
        throw fileError(file, path);
    qint64 at = from - 1;
    for (;;) {
        const QByteArray piece = file.read(kFilePieceBytes);
        if (file.error() != QFileDevice::NoError)
            throw fileError(file, path);
        if (piece.isEmpty())
            return size;
        const auto end = std::find_if(piece.begin(), piece.end(), isLineEnd);
        if (end == piece.end()) {
            at += piece.size();
            continue;
        }
        at += (end - piece.begin()) + 1;
        // A CR LF ends one line: the next begins after both.
        if (*end == '\r' && at < size) {
            char next = 0;
            if (end + 1 != piece.end())
                next = *(end + 1);
            else if (!file.getChar(&next))
                throw fileError(file, path);
            if (next == '\n')
                ++at;
        }
        return at;
    }
}

} // namespace

void writeFileBytes(const QString& path, const QByteArray& bytes, platform::IfThere ifThere) {
    WholeFileWriter file(path);
    file.write(bytes);
    file.commit(ifThere);
}

qint64 copyFileWhole(const QString& from, const QString& to, qint64 newestBytes, platform::IfThere ifThere) {
    QFile source;
    openForReadingNoLink(source, from);
    const qint64 size = source.size();
    const qint64 start =
        newestBytes >= 0 && newestBytes < size ? lineStartFrom(source, from, size - newestBytes) : 0;
    if (!source.seek(start))
        throw fileError(source, from);
    WholeFileWriter copy(to);
    for (;;) {
        const QByteArray piece = source.read(kFilePieceBytes);
        if (source.error() != QFileDevice::NoError)
            throw fileError(source, from);
        if (piece.isEmpty())
            break;
        copy.write(piece);
    }
    copy.commit(ifThere);
    return start;
}

void writeTextLines(const QString& path, const QStringList& lines, platform::IfThere ifThere) {
    writeFileBytes(path, joinLinesCrlf(lines), ifThere);
}

void writeFilesTogether(const QList<FileContent>& files, QString* failedPath) {
    const auto failed = [failedPath](const QString& path) {
        if (failedPath)
            *failedPath = path;
    };
    // Every new content is written out beside its file first; an error there discards them all
    // (an uncommitted writer removes its new file) and the old files stay as they were.
    std::vector<std::unique_ptr<WholeFileWriter>> staged;
    for (const FileContent& f : files) {
        failed(f.path);
        auto file = std::make_unique<WholeFileWriter>(f.path);
        file->write(f.bytes);
        staged.push_back(std::move(file));
    }
    // What each file held, to put it back should a later file refuse its rename (a sticky folder,
    // a file of another user): the change is then undone rather than left half made.
    struct Before {
        bool there = false;
        std::optional<QByteArray> bytes; ///< nothing when what was there could not be read
    };
    std::vector<Before> before;
    for (const FileContent& f : files) {
        Before was;
        was.there = QFileInfo::exists(f.path) || QFileInfo(f.path).isSymLink();
        if (was.there) {
            try {
                was.bytes = readFileBytesNoLink(f.path);
            } catch (const RunlineError&) {
                was.bytes.reset();
            }
        }
        before.push_back(std::move(was));
    }
    // Then each replaces its file by a rename, which leaves no file short.
    for (qsizetype i = 0; i < files.size(); ++i) {
        failed(files[i].path);
        try {
            staged[static_cast<size_t>(i)]->commit();
        } catch (const RunlineError& error) {
            QStringList notPutBack;
            for (qsizetype j = i - 1; j >= 0; --j) {
                const QString& path = files[j].path;
                const Before& was = before[static_cast<size_t>(j)];
                try {
                    if (was.bytes)
                        writeFileBytes(path, *was.bytes);
                    else if (was.there || !QFile::remove(path))
                        throw RunlineError(ErrPathFileAccess);
                } catch (const RunlineError&) {
                    notPutBack.prepend(QDir::toNativeSeparators(path));
                }
            }
            if (notPutBack.isEmpty())
                throw;
            throw RunlineError(error.number(),
                               error.description() + QStringLiteral("; already replaced and not put back: '") +
                                   notPutBack.join(QStringLiteral("', '")) + QLatin1Char('\''));
        }
    }
    failed({});
}

void writeTextFilesTogether(const QList<TextFileContent>& files) {
    QList<FileContent> contents;
    contents.reserve(files.size());
    for (const TextFileContent& f : files)
        contents.append({f.path, joinLinesCrlf(f.lines)});
    writeFilesTogether(contents);
}

void writeZipArchive(const QString& path, const QList<platform::zip::NewMember>& members) {
    const auto failure = platform::zip::writeArchive(path, members);
    if (!failure)
        return;
    if (failure->systemError != 0)
        throw errorFromErrno(failure->systemError, failure->path);
    throw RunlineError(ErrPathFileAccess, failure->text);
}

void appendTextLines(const QString& path, const QStringList& lines) {
    const int fd = platform::openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) {
        const int err = errno;
        throw errorFromErrno(err, path);
    }
    bool partLeft = false;
    const int err = platform::appendWhole(fd, joinLinesCrlf(lines), &partLeft, platform::kAppendLockWaitMs, seams().sleepMs);
    ::close(fd);
    if (err == 0)
        return;
    const RunlineError error = errorFromErrno(err, path);
    if (!partLeft)
        throw error;
    throw RunlineError(error.number(), error.description() + QStringLiteral(", and the file could not be cut back: a part "
                                                                           "of the row stays at its end"));
}

QString trimBlanks(const QString& s) {
    const QStringView trimmed = trimBlanks(QStringView(s));
    return trimmed.size() == s.size() ? s : trimmed.toString();
}

QStringView trimBlanks(QStringView s) {
    qsizetype first = 0, last = s.size();
    while (first < last && s[first] == QLatin1Char(' '))
        ++first;
    while (last > first && s[last - 1] == QLatin1Char(' '))
        --last;
    return s.sliced(first, last - first);
}

QString lineSafe(const QString& value) {
    QString safe = value;
    for (QChar& c : safe)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar(0))
            c = QLatin1Char(' ');
    return safe;
}

std::optional<QString> existingFileNoCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return std::nullopt;
}

QString findFileNoCase(const QString& folder, const QString& name) {
    return existingFileNoCase(folder, name).value_or(QDir(folder).filePath(name));
}

QString localPath(const QString& stored, const QString& base) {
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.isEmpty() && QDir::isRelativePath(path) && !path.isEmpty())
        path = QDir(base).filePath(path);
    return path;
}

LinePieceReader::LinePieceReader(const QString& path, qint64 from, LinkRule links, qsizetype keptLineBytes)
    : path_(path), keptLineBytes_(keptLineBytes) {
    if (links == LinkRule::Followed)
        openForReading(file_, path);
    else
        openForReadingNoLink(file_, path);
    size_ = file_.size();
    start_ = lineStartFrom(file_, path, from);
    if (!file_.seek(start_))
        throw fileError(file_, path_);
}

bool LinePieceReader::readMore() {
    const QByteArray more = file_.read(kFilePieceBytes);
    if (file_.error() != QFileDevice::NoError)
        throw fileError(file_, path_);
    if (more.isEmpty()) {
        atEnd_ = true;
        return false;
    }
    buffer_ += more;
    return true;
}

bool LinePieceReader::next(QByteArray& piece) {
    if (keptLineBytes_ > 0)
        return nextKept(piece);
    piece.clear();
    for (;;) {
        qsizetype cut = buffer_.size();
        if (!atEnd_) {
            // A CR at the very end may be the first half of a CR LF: it waits for the next byte.
            const bool heldCr = !buffer_.isEmpty() && buffer_.back() == '\r';
            const qsizetype from = buffer_.size() - (heldCr ? 2 : 1);
            qsizetype i = from;
            // Only the bytes that came since the last look: a line longer than a piece is looked
            // through once, not once for every piece it spans.
            while (i >= scanned_ && !isLineEnd(buffer_[i]))
                --i;
            lookedAt_ += from - i + (i >= scanned_ ? 1 : 0);
            cut = i >= scanned_ ? i + 1 : 0;
            if (cut == 0)
                scanned_ = buffer_.size() - (heldCr ? 1 : 0);
        }
        if (cut > 0) {
            piece = buffer_.first(cut);
            buffer_.remove(0, cut);
            scanned_ = 0;
            return true;
        }
        if (atEnd_)
            return false;
        readMore();
    }
}

bool LinePieceReader::nextKept(QByteArray& piece) {
    piece.clear();
    cutLines_.clear();
    qsizetype lineStart = 0;
    for (;;) {
        if (handedOut_ == buffer_.size()) {
            buffer_.clear();
            handedOut_ = 0;
            if (atEnd_ || !readMore())
                return !piece.isEmpty();
        }
        const char* const data = buffer_.constData();
        const qsizetype size = buffer_.size();
        qsizetype at = handedOut_;
        // The LF of a CR LF whose CR ended the last read.
        if (afterCr_) {
            afterCr_ = false;
            if (data[at] == '\n') {
                piece += '\n';
                ++at;
                ++lookedAt_;
                lineStart = piece.size();
            }
        }
        while (at < size) {
            const char* const end = std::find_if(data + at, data + size, isLineEnd);
            const qsizetype length = end - (data + at);
            lookedAt_ += length + (end != data + size ? 1 : 0);
            if (!skipping_) {
                const qsizetype room = keptLineBytes_ - lineKept_;
                if (length <= room) {
                    piece.append(data + at, length);
                    lineKept_ += length;
                } else {
                    // Cut before a character that would not fit whole.
                    const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; };
                    qsizetype keep = room;
                    while (keep > 0 && continues(data[at + keep]))
                        --keep;
                    if (keep == 0 && continues(data[at])) {
                        // The character began in what an earlier read brought of the line: its
                        // first bytes go too, so the line is cut as it would be read in one go.
                        qsizetype lead = 0;
                        while (lead < lineKept_ && continues(piece[piece.size() - 1 - lead]))
                            ++lead;
                        if (lead < lineKept_)
                            ++lead;
                        piece.chop(lead);
                    }
                    piece.append(data + at, keep);
                    cutLines_ << lineStart;
                    skipping_ = true;
                }
            }
            at += length;
            if (at == size)
                break;
            // The line's end: CR LF, LF or a lone CR, kept as it stands.
            piece += data[at];
            if (data[at] == '\r') {
                if (at + 1 < size && data[at + 1] == '\n')
                    piece += data[++at];
                else if (at + 1 == size)
                    afterCr_ = true;
            }
            ++at;
            lineKept_ = 0;
            skipping_ = false;
            lineStart = piece.size();
            // Whole lines of about a piece; a CR that may be half a CR LF waits for its next byte.
            if (!afterCr_ && piece.size() >= kFilePieceBytes) {
                handedOut_ = at;
                return true;
            }
        }
        handedOut_ = at;
    }
}

bool TextLinePieces::next(QStringList& lines) {
    lines.clear();
    cutLines_.clear();
    QByteArray piece;
    if (!reader_.next(piece))
        return false;
    const QList<qsizetype>& cuts = reader_.cutLines();
    qsizetype nextCut = 0;
    // A piece ends at a line end or where the file ends: a last line without one is the file's,
    // read by the rule every reader has for it.
    decodeEachLine(piece, TextEnd::Whole, [&](const LineSpan& span, const QString& line, QByteArrayView) {
        while (nextCut < cuts.size() && cuts[nextCut] < span.start)
            ++nextCut;
        if (nextCut < cuts.size() && cuts[nextCut] == span.start)
            cutLines_ << lines.size();
        lines << line;
    });
    return true;
}

WholeFileWriter::WholeFileWriter(const QString& path) : file_(std::make_unique<platform::SaveFile>(path)) {
    if (QFileInfo(path).isDir())
        throw RunlineError(ErrPathFileAccess);
    if (!QFileInfo(path).absoluteDir().exists())
        throw RunlineError(ErrPathNotFound);
    if (!file_->open())
        throw errorFromErrno(file_->error(), path);
}

WholeFileWriter::~WholeFileWriter() = default;

void WholeFileWriter::write(const QByteArray& bytes) {
    if (!file_->write(bytes))
        throw errorFromErrno(file_->error());
}

void WholeFileWriter::commit(platform::IfThere ifThere) {
    if (!file_->commit(ifThere))
        throw errorFromErrno(file_->error());
}

} // namespace rl
