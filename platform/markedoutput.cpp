#include "platform/markedoutput.h"

#include <algorithm>
#include <cstring>

namespace platform::remote {

std::optional<QByteArray> Output::value(const QByteArray& key) const {
    for (const QByteArray& line : marked) {
        if (line == key)
            return QByteArray();
        if (line.startsWith(key) && line.at(key.size()) == ' ')
            return line.mid(key.size() + 1);
    }
    return std::nullopt;
}

std::optional<int> Output::status() const {
    // The script's own status line is its last.
    for (qsizetype i = marked.size() - 1; i >= 0; --i) {
        const QByteArray& line = marked.at(i);
        if (line.startsWith("status ")) {
            bool ok = false;
            const int number = line.mid(7).toInt(&ok);
            return ok ? std::optional<int>(number) : std::nullopt;
        }
    }
    return std::nullopt;
}

MarkedOutput::MarkedOutput(const QByteArray& mark, qsizetype keptBytes)
    : mark_(mark), kept_(std::max<qsizetype>(0, keptBytes)) {}

void MarkedOutput::takeOutput(const char* data, qsizetype size) {
    take(out_, true, data, size);
}

void MarkedOutput::takeErrors(const char* data, qsizetype size) {
    take(err_, false, data, size);
}

void MarkedOutput::take(Line& line, bool isOutput, const char* data, qsizetype size) {
    while (size > 0) {
        if (!isOutput && ownErrors_) {
            keepErrors(data, size);
            return;
        }
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', size_t(size)));
        const qsizetype piece = newline ? newline - data : size;
        takePiece(line, isOutput, data, piece);
        if (!newline)
            return;
        endLine(line, isOutput);
        data = newline + 1;
        size -= piece + 1;
    }
}

void MarkedOutput::takePiece(Line& line, bool isOutput, const char* data, qsizetype size) {
    if (line.marked) {
        // The rest of standard error's marked line is the script's own, neither kept nor dropped.
        if (isOutput)
            takeValue(line, data, size);
        return;
    }
    // The line so far is held only as far as the mark could still begin in it.
    line.held.append(data, size);
    const qsizetype at = line.held.indexOf(mark_);
    if (at >= 0) {
        output_.dropped += at;
        line.marked = true;
        line.afterMark = true;
        const QByteArray rest = line.held.mid(at + mark_.size());
        line.held.clear();
        if (isOutput)
            takeValue(line, rest.constData(), rest.size());
    } else if (line.held.size() >= mark_.size()) {
        const qsizetype spare = line.held.size() - (mark_.size() - 1);
        output_.dropped += spare;
        line.held.remove(0, spare);
    }
}

void MarkedOutput::takeValue(Line& line, const char* data, qsizetype size) {
    // The blank after the mark is looked for in the value's first byte, in whichever read it came.
    if (size > 0 && line.afterMark) {
        line.afterMark = false;
        if (*data == ' ') {
            ++data;
            --size;
        }
    }
    const qsizetype room = std::max<qsizetype>(0, kept_ - markedBytes_ - line.held.size());
    const qsizetype kept = line.overflow > 0 ? 0 : std::min(room, size);
    line.held.append(data, kept);
    line.overflow += size - kept;
}

void MarkedOutput::endLine(Line& line, bool isOutput) {
    if (!line.marked) {
        output_.dropped += line.held.size() + 1;
    } else if (!isOutput) {
        ownErrors_ = true;
    } else if (line.overflow > 0) {
        // A value cut at the kept bytes would read as another value.
        output_.dropped += line.held.size() + line.overflow;
    } else {
        markedBytes_ += line.held.size();
        if (line.held.endsWith('\r'))
            line.held.chop(1);
        output_.marked.append(line.held);
    }
    line = Line();
}

void MarkedOutput::keepErrors(const char* data, qsizetype size) {
    const qsizetype kept = std::min(std::max<qsizetype>(0, kept_ - output_.errors.size()), size);
    output_.errors.append(data, kept);
    output_.dropped += size - kept;
}

void MarkedOutput::finish() {
    // A line the command did not end is no result: what was held of it is dropped.
    output_.dropped += out_.held.size() + out_.overflow;
    if (!err_.marked)
        output_.dropped += err_.held.size();
    out_ = Line();
    err_ = Line();
}

} // namespace platform::remote
