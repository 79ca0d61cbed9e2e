#pragma once

#include "platform/files.h"

#include <QByteArray>
#include <QFile>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {
class SaveFile;
namespace zip {
struct NewMember;
}
} // namespace platform

namespace rl {

class RunlineError;

/// The classic error for a file operation that failed on file (at path).
RunlineError fileError(const QFileDevice& file, const QString& path);

/// One line's bytes (without its line end) as text: UTF-8 when they are valid UTF-8, otherwise
/// Windows-1252, so files made on Windows still load; a leading byte-order mark is dropped (one: a
/// second after it is a character of the value). Every
/// reader of the system's text files decodes its lines with this, one line at a time, so no
/// line's value depends on another line.
QString decodeLine(QByteArrayView line);

/// Where a text's bytes end: with the file (or the answer) itself, or where a read stopped at a
/// size limit while the source went on.
enum class TextEnd { Whole, AtLimit };

/// Bytes as text, each line decoded on its own by decodeLine, the line ends kept as they stand.
/// A last line without a line end that stops inside a UTF-8 character (a lead byte with too few
/// of the bytes it announces) loses that unfinished character only where the line was evidently
/// UTF-8 and cut: the read stopped at a limit inside a line that is UTF-8 so far, or the rest of
/// the line in a whole text is valid UTF-8 that holds a character of more than one byte (no UTF-8
/// writer ends a text inside a character). Anywhere else the bytes read as Windows-1252 letters,
/// so a whole Windows-1252 file that ends in "caf" and the byte E9 keeps its last letter.
QString decodeText(const QByteArray& bytes, TextEnd end = TextEnd::Whole);
/// The same, split into lines as splitLines splits text.
QStringList decodeLines(const QByteArray& bytes, TextEnd end = TextEnd::Whole);

/// How a text's last line ends, told from its bytes: the decoded text cannot always show it, as a
/// last line of a byte-order mark and a character cut short decodes to nothing and leaves the text
/// ending with the line end before it.
enum class LastLineEnd {
    None, ///< inside a line (or no bytes at all)
    Lf,   ///< with an LF, alone or after a CR
    Cr,   ///< with a CR, which may be a CR LF cut between its two bytes
};
LastLineEnd lastLineEnd(QByteArrayView bytes);

/// Splits text into lines at CR LF, LF or a lone CR. A final line end closes the last line
/// rather than starting an empty one.
QStringList splitLines(const QString& text);

/// One line of a text as splitLines cuts it: where it begins and how long it is, its line end
/// left out.
struct LineSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};
/// The lines of a text, or of a file's bytes, cut exactly as splitLines cuts them (the line ends
/// are the same bytes in both encodings the files use).
QList<LineSpan> lineSpans(QStringView text);
QList<LineSpan> lineSpans(QByteArrayView bytes);

/// The bytes of a text file with some lines replaced: edit receives each line as the readers cut
/// it (without its line end) and returns its new bytes, or nothing to keep it. Every line end and
/// every line kept stays byte for byte. For copies of a file with some values taken out.
QByteArray editLines(const QByteArray& bytes,
                     const std::function<std::optional<QByteArray>(const QByteArray& line)>& edit);

/// Reads a whole text file as lines, however large: only for a file whose size is already known to
/// be small; a file from outside is read with readTextHead and its format's limit. Throws
/// RunlineError (53 file not found, 75 access, ...).
QStringList readTextLines(const QString& path);

/// Reads a whole file's bytes, or its first maxBytes when maxBytes is 0 or more. Throws
/// RunlineError on failure (75 for anything but a regular file).
QByteArray readFileBytes(const QString& path, qint64 maxBytes = -1);

/// Reads like readFileBytes, but never through a symbolic link in the file's own place (a folder
/// others can write may hold one pointing anywhere): a link is refused with 75, whose description
/// says so, as is anything but a regular file.
QByteArray readFileBytesNoLink(const QString& path, qint64 maxBytes = -1);

/// The lines at the start of a text file, for a file whose format can use only so much of it.
struct TextFileHead {
    QStringList lines;
    /// The file goes on past maxBytes; the line that the limit divided is left out.
    bool cut = false;
    /// The last line has no line end: the file ends inside it, which may be a value cut short.
    bool lastLineUnended = false;
};

/// Reads no more than maxBytes of a text file and returns its whole lines, so a huge or endless
/// file costs no more than a full one. Throws RunlineError as readFileBytes does.
TextFileHead readTextHead(const QString& path, qint64 maxBytes);
/// The head readTextHead gives, of bytes already read (at most maxBytes + 1 of them, so that a
/// file that goes on shows itself): for a caller that needs the bytes as well as the lines.
TextFileHead textHead(QByteArray bytes, qint64 maxBytes);

/// The bytes of lines as the system writes them: UTF-8, each line followed by CR LF.
QByteArray joinLinesCrlf(const QStringList& lines);

/// Opens a file for reading, refusing a folder, and a pipe or a device in a file's place (it
/// would hold the reader for ever or feed it without end). Throws RunlineError (53, 75, 76, ...).
void openForReading(QFile& file, const QString& path);
/// The same, but never through a symbolic link in the file's own place (refused with 75).
void openForReadingNoLink(QFile& file, const QString& path);

/// Writes the file whole or not at all (through a temporary file and a rename). A symbolic link
/// in the file's place is refused (75), never written through. Throws RunlineError when it
/// cannot; the old file then stays as it was. With IfThere::Keep a file that stands in the name's
/// place when the new one is stored stays as it is, and the write fails.
void writeFileBytes(const QString& path, const QByteArray& bytes,
                    platform::IfThere ifThere = platform::IfThere::Replace);
void writeTextLines(const QString& path, const QStringList& lines,
                    platform::IfThere ifThere = platform::IfThere::Replace);

/// Copies a file a piece at a time (a large one is never held whole), not through a symbolic link
/// in its place, storing the copy whole or not at all. With newestBytes 0 or more only the newest
/// lines that fit in it are copied, from the first line that begins within the file's last
/// newestBytes. Returns where in the file the copy begins (0: it is whole). Throws RunlineError as
/// readFileBytesNoLink and writeFileBytes do; with IfThere::Keep also when anything stands at to
/// (a file, a link), which stays as it is.
qint64 copyFileWhole(const QString& from, const QString& to, qint64 newestBytes = -1,
                     platform::IfThere ifThere = platform::IfThere::Replace);

/// A file to write: its path and its bytes.
struct FileContent {
    QString path;
    QByteArray bytes;
};
/// Writes several files as one change, as far as one folder allows: every new content is written
/// beside its file before any file is replaced, so an error while writing leaves every old file as
/// it was; then each file is replaced by a rename in turn. A rename refused after others were made
/// puts the files already replaced back as they were (the error names any that could not be).
/// Throws RunlineError, with the path of the file that could not be written in *failedPath when given.
void writeFilesTogether(const QList<FileContent>& files, QString* failedPath = nullptr);

/// A text file to write: its path and its lines.
struct TextFileContent {
    QString path;
    QStringList lines;
};
/// The same for text files, written as joinLinesCrlf makes them.
void writeTextFilesTogether(const QList<TextFileContent>& files);

/// Writes a ZIP archive as platform::zip::writeArchive does, whole or not at all. Throws
/// RunlineError when it cannot: a file refused or failed (a link in the archive's or a member's
/// place, a member that is missing) with the number and words that reading or writing that file
/// would give, a failure of the library itself as 75 with the library's words.
void writeZipArchive(const QString& path, const QList<platform::zip::NewMember>& members);

/// Characters [first, second) of a text.
using TextSpan = std::pair<qsizetype, qsizetype>;

/// The fields of one line of a comma-separated record file, by the list-input rules of the
/// original's text files: a comma ends an unquoted field; a field that begins with a double quote
/// runs to the closing quote (commas inside belong to it) and anything between that quote and the
/// next comma is dropped. An empty line holds one empty field.
QStringList splitListFields(const QString& line);
/// Where in the line each of those fields lies, in the same order.
QList<TextSpan> listFieldSpans(QStringView line);

/// Appends lines (each with CR LF) to a growing file such as a log; a symbolic link, a folder or
/// a named pipe in its place is refused (75). Throws RunlineError.
void appendTextLines(const QString& path, const QStringList& lines);

/// A value made safe for a line-per-value or TAB-separated file: CR, LF, TAB and NUL become blanks.
QString lineSafe(const QString& value);

/// The text without the blanks at its ends; tabs and line ends are part of the content.
QString trimBlanks(const QString& s);
QStringView trimBlanks(QStringView s);

/// Looks a file name up in a folder the way a Windows file system would: the exact name first,
/// then an entry whose name differs only in case. Returns the path found, or folder + "/" + name
/// when there is none (so a writer creates it under the asked name).
QString findFileNoCase(const QString& folder, const QString& name);

/// Like findFileNoCase, but nothing when no such entry exists.
std::optional<QString> existingFileNoCase(const QString& folder, const QString& name);

/// A stored path made usable here: backslashes become slashes; a relative path is taken from base.
QString localPath(const QString& stored, const QString& base = {});

// Text files too big to hold whole: read a piece of whole lines at a time, or written a piece at a
// time and still stored whole or not at all.

/// How much the piece readers read at a time.
inline constexpr qint64 kFilePieceBytes = 256 * 1024;

/// Whether a reader goes through a symbolic link in the file's place. A file in a folder others can
/// write is never read through one; a file the administrator picked in a file dialog is read as
/// chosen, link or not.
enum class LinkRule { Refused, Followed };

/// Reads a file's bytes a piece of whole lines at a time (about kFilePieceBytes each): every piece
/// ends at a line end (CR LF, LF or a lone CR) or at the file's end, so no line is divided between
/// two pieces; a line longer than a piece makes its piece longer (and is still looked through only
/// once). Reads through a symbolic link in the file's place only as links says. Throws RunlineError
/// as readFileBytesNoLink (readFileBytes with LinkRule::Followed) does.
///
/// A reader for lines of which only the start counts (keptLineBytes above 0) keeps at most that many
/// bytes of each line (never half a UTF-8 character) and skips the rest of it as it reads, so a file
/// of one endless line never takes more memory than a piece; cutLines() tells which lines of the
/// last piece were cut so.
class LinePieceReader {
public:
    /// Reads from the first line that begins at from or after it (0: the whole file).
    explicit LinePieceReader(const QString& path, qint64 from = 0, LinkRule links = LinkRule::Refused,
                             qsizetype keptLineBytes = 0);
    /// The file's size when it was opened.
    qint64 size() const { return size_; }
    /// Where the first piece begins.
    qint64 start() const { return start_; }
    /// How far into the file the pieces handed out so far reach.
    qint64 position() const { return file_.pos() - buffer_.size() + handedOut_; }
    /// The next piece into piece; false (piece empty) once the file is read.
    bool next(QByteArray& piece);
    /// Where in the last piece each line begins that was cut to keptLineBytes, in order.
    const QList<qsizetype>& cutLines() const { return cutLines_; }
    /// How many bytes the search for line ends has looked at so far: about the file's size, as
    /// every byte is looked at once however long its line is.
    qint64 bytesLookedAt() const { return lookedAt_; }

private:
    /// next() for a reader that keeps only the start of each line.
    bool nextKept(QByteArray& piece);
    /// Reads the next bytes of the file into buffer_; false at its end.
    bool readMore();

    QString path_;
    QFile file_;
    qint64 size_ = 0;
    qint64 start_ = 0;
    QByteArray buffer_;
    /// The first bytes of buffer_ that were looked through and hold no line end.
    qsizetype scanned_ = 0;
    bool atEnd_ = false;
    qint64 lookedAt_ = 0;
    qsizetype keptLineBytes_ = 0;
    QList<qsizetype> cutLines_;
    /// Kept reading: bytes of the current line kept so far, and whether the rest of it is skipped.
    qsizetype lineKept_ = 0;
    bool skipping_ = false;
    /// Kept reading: the last read ended with a CR whose LF may begin the next read.
    bool afterCr_ = false;
    /// Kept reading: the first bytes of buffer_ that went into pieces.
    qsizetype handedOut_ = 0;
};

/// A text file's lines a piece at a time, with the line rules of splitLines. Each line is decoded
/// on its own by decodeLine, so a file that mixes Windows-1252 lines with UTF-8 ones reads
/// every line right, and the file's last line, if it has no line end, as decodeText reads that of
/// a whole text. Throws RunlineError as LinePieceReader does.
class TextLinePieces {
public:
    /// keptLineBytes as LinePieceReader takes it.
    explicit TextLinePieces(const QString& path, qint64 from = 0, LinkRule links = LinkRule::Refused,
                            qsizetype keptLineBytes = 0)
        : reader_(path, from, links, keptLineBytes) {}
    qint64 size() const { return reader_.size(); }
    qint64 start() const { return reader_.start(); }
    qint64 position() const { return reader_.position(); }
    /// The next piece's lines into lines; false (lines empty) once the file is read.
    bool next(QStringList& lines);
    /// Which of the last piece's lines were cut to keptLineBytes (their numbers in lines, in order).
    const QList<qsizetype>& cutLines() const { return cutLines_; }

private:
    LinePieceReader reader_;
    QList<qsizetype> cutLines_;
};

/// A file written a piece at a time and stored only by commit(), whole, as writeFileBytes stores
/// it; destroyed without commit() it leaves the old file as it was. Throws RunlineError.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    void write(const QByteArray& bytes);
    void commit(platform::IfThere ifThere = platform::IfThere::Replace);

private:
    std::unique_ptr<platform::SaveFile> file_;
};

} // namespace rl
