#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The reading of a remote command's output: of standard output only the lines the command marks
// count, of standard error what follows its marked line there. The bytes come in reads that end
// wherever a packet, a pipe or a buffer ends; what is read from them is the same however they are
// split.
namespace platform::remote {

/// What a command brought back of its output.
struct Output {
    /// The marked lines, each without what comes before the mark, the mark, one blank after it and
    /// a CR before its line end. Only whole lines: a line the command did not end is no result.
    QList<QByteArray> marked;
    /// The command's own standard error, as far as it is kept.
    QByteArray errors;
    /// How many bytes were read and dropped: everything not marked on standard output, standard
    /// error before the command's own, a marked line that did not fit into the kept bytes or was
    /// not ended, and whatever came beyond the kept bytes of standard error.
    qint64 dropped = 0;

    /// The rest of the first marked line that starts with key and a blank (or is key alone).
    std::optional<QByteArray> value(const QByteArray& key) const;
    /// The exit status the script marked; nothing when it marked none (it never ran to its end).
    std::optional<int> status() const;
};

/// Reads a command's two streams as their bytes arrive and keeps what counts of them: marked lines
/// of standard output up to keptBytes in all (a marked line is kept whole or not at all), and of
/// standard error up to keptBytes of what follows the line that holds the mark there.
class MarkedOutput {
public:
    MarkedOutput(const QByteArray& mark, qsizetype keptBytes);

    /// Bytes of standard output, then of standard error, as they were read.
    void takeOutput(const char* data, qsizetype size);
    void takeErrors(const char* data, qsizetype size);
    /// The command has ended: a line it left unfinished on either stream is dropped.
    void finish();

    const Output& output() const { return output_; }

private:
    /// What has come of the current line of one stream.
    struct Line {
        /// Before the mark: the end of the line so far, as long as the mark may still begin in it.
        /// After it (standard output): the line's value so far, as far as there is room for it.
        QByteArray held;
        bool marked = false;
        /// The mark has come and the byte after it is still to come (a blank there is dropped).
        bool afterMark = false;
        /// The bytes of the marked line's value that found no room.
        qint64 overflow = 0;
    };
    void take(Line& line, bool isOutput, const char* data, qsizetype size);
    /// Looks at a piece of one line (no line end in it).
    void takePiece(Line& line, bool isOutput, const char* data, qsizetype size);
    /// The value of a marked line of standard output goes on.
    void takeValue(Line& line, const char* data, qsizetype size);
    void endLine(Line& line, bool isOutput);
    /// Keeps what room is left for standard error, counting the rest as dropped.
    void keepErrors(const char* data, qsizetype size);

    QByteArray mark_;
    qsizetype kept_;
    Line out_;
    Line err_;
    /// Standard error's marked line has ended: what follows is the command's own.
    bool ownErrors_ = false;
    qsizetype markedBytes_ = 0;
    Output output_;
};

} // namespace platform::remote
