#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace rl {

/// Characters a computer name never holds: the import cuts a name before the first of them, the
/// manual entry refuses them as they are typed (the double quote too).
inline const QString kRefusedNameCharacters = QStringLiteral(" \\/:*?<>|");

/// How an import file is laid out, from its first 50 lines: "binary", "tab", "comma", "semicolon"
/// or the empty text (whole lines are names). Delimiters between double quotes do not count; a
/// tab outweighs a comma, a comma a semicolon.
QString importFileFormat(const QByteArray& bytes);

/// The most of a file's start the import classifies from.
inline constexpr qint64 kMaxImportHeadBytes = 1024 * 1024;

/// The start of an import file that its layout is told from: pieces up to its first 50 line ends,
/// never more than kMaxImportHeadBytes (a file of a few endless lines is not read whole). Follows a
/// symbolic link: the administrator picked the file. Throws RunlineError when it cannot be read.
QByteArray importFileHead(const QString& path);

/// "notfound" when path names no regular file (a link is followed), otherwise importFileFormat of
/// importFileHead. Throws RunlineError when the file cannot be read.
QString classifyImportFile(const QString& path);

/// classifyImportFile, with a file that cannot be read reported and traced as an unexpected error;
/// the answer is then "False".
QString CheckImportFile(const QString& path);

/// A field cut down to a computer name: double quotes dropped, then everything from the first
/// refused character (or control character) on.
QString cleanComputerName(QStringView field);

/// Computer names kept compactly, as a list of a million of them needs: their UTF-8 bytes one after
/// another and where each ends. A name keeps its number once added.
class ComputerNames {
public:
    int size() const { return static_cast<int>(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }
    QString at(int index) const { return QString::fromUtf8(bytesOf(index)); }
    /// Adds the name at the end; its number.
    int append(QStringView name);
    /// The names in order, as a list of texts (for a few, or for a test).
    QStringList toStringList() const;
    /// The number of the longest name (in characters), -1 when there is none.
    int longest() const { return longest_; }
    /// Gives back the room kept for names to come.
    void squeeze();
    /// The memory the names take, in bytes.
    qint64 bytesHeld() const;

    QByteArrayView bytesOf(int index) const {
        const qint64 start = index == 0 ? 0 : ends_[static_cast<std::size_t>(index) - 1];
        return QByteArrayView(bytes_).sliced(start, ends_[static_cast<std::size_t>(index)] - start);
    }

private:
    QByteArray bytes_;
    std::vector<qint64> ends_;
    int longest_ = -1;
    qsizetype longestLength_ = -1;
};

/// What one import found: the valid names in file order and the counters shown with them.
struct ImportedNames {
    ComputerNames names;
    int linesRead = 0; ///< non-empty lines after trimming
    int valid = 0;     ///< names added
    int ignored = 0;   ///< lines that gave no name or a duplicate
    int duplicates = 0;
};

/// Takes the first field of every line (by format, as CheckImportFile gives it), cleans it, and
/// drops empty names and exact (case-sensitive) duplicates.
ImportedNames importComputerNames(const QStringList& lines, const QString& format);

/// How much of a line the import keeps: a computer's name (at most 253 characters) with what may
/// come before it ends well within it. A line whose name has not ended there is ignored as too long.
inline constexpr qsizetype kKeptImportLineBytes = 1024;

/// The same for the lines of a file, read a piece at a time so the file is never held whole, and of
/// each line only its first kKeptImportLineBytes (one endless line takes no more memory than a
/// short one); a symbolic link is followed, as classifyImportFile follows it.
/// progress (when given) is told the bytes read so far and the file's size after each piece.
/// Throws RunlineError when the file cannot be read.
ImportedNames readComputerNames(const QString& path, const QString& format,
                                const std::function<void(qint64 done, qint64 size)>& progress = {});

/// "ignored" as the import page shows it: "3", or "3 (1 duplicate)", "4 (2 duplicates)".
QString ignoredCountText(int ignored, int duplicates);

} // namespace rl
