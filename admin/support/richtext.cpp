/*
 * Writes the trace log as RTF and reads RTF into a QTextDocument. traceLogRtf emits a fixed header
 * with a font table and a 16-entry colour table, then one paragraph per log line, highlighting
 * lines that begin with ERROR or WARNI and escaping characters the format reserves. RtfReader
 * parses a subset of RTF. It keeps a stack of GroupState copies pushed at '{' and popped at '}',
 * gathers characters into a pending run, and flushes that run with its format whenever formatting,
 * groups or paragraphs change. The colour table is read into a list that cf, highlight and cb
 * index. readRtf feeds the reader one or many pieces; finish must follow the last piece, since it
 * writes the final run and closes the edit block.
 */
#include "admin/support/richtext.h"

#include "common/textfile.h"

#include <QColor>
#include <QList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace rl {
namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

struct RgbEntry {
    int red, green, blue;
};
// Entries 1 to 16 of the colour table; entry 0 is the automatic colour.
constexpr RgbEntry kTraceColours[] = {
    {0, 0, 0},     {0, 0, 255},     {0, 255, 255},   {0, 255, 0},     {255, 0, 255}, {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128},     {0, 128, 128},   {0, 128, 0},   {128, 0, 128},
    {128, 0, 0},   {128, 128, 0},   {128, 128, 128}, {192, 192, 192},
};

} // namespace

QStringList traceLogRtfHeader() {
    // The table opens with an empty entry before the first ';', which stands for entry 0, the
    // automatic colour; the 16 entries follow.
    QString colours = QStringLiteral("{\\colortbl;");
    for (const RgbEntry& c : kTraceColours)
        colours += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red).arg(c.green).arg(c.blue);
    colours += QLatin1Char('}');
    return {QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720"), QStringLiteral("{\\fonttbl"),
            QStringLiteral("{\\f0\\fnil\\fcharset0 Verdata;}}"), colours,
            QStringLiteral("\\deflang2057\\pard")};
}

QByteArray rtfEscape(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Backslash and braces are escaped with a backslash, e.g. "{x}" becomes "\{x\}".
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            // Code units above 32767 are written as negative numbers, as the format wants them.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

QByteArray traceLogRtfLine(const QString& logLine) {
    // Characters 21 to 25 are the first of the message: the time stamp and its blank come first,
    // and ordinary messages carry a three-blank indent there.
    const QString head = logLine.mid(20, 5).toUpper();
    QByteArray prefix;
    // highlight6 selects entry 6 of the table written by traceLogRtfHeader, {255, 0, 0}, and
    // highlight7 entry 7, {255, 255, 0}. cf1 selects entry 1, {0, 0, 0}, and fs20 is 10 points,
    // since sizes are in half-points.
    if (head == QLatin1String("ERROR"))
        prefix = QByteArrayLiteral("\\plain\\f0\\fs20\\highlight6\\cf1 ");
    else if (head == QLatin1String("WARNI"))
        prefix = QByteArrayLiteral("\\plain\\f0\\fs20\\highlight7\\cf1 ");
    else
        prefix = QByteArrayLiteral("\\plain\\f0\\fs20 ");
    // The whole line, time stamp included, is escaped, and \par ends its paragraph.
    return prefix + rtfEscape(logLine) + QByteArrayLiteral("\\par");
}

QByteArray traceLogRtfHeaderBytes() {
    QByteArray out;
    for (const QString& line : traceLogRtfHeader())
        out += line.toLatin1() + kCrlf;
    return out;
}

QByteArray traceLogRtf(const QStringList& logLines, const std::function<void(qsizetype)>& afterLine) {
    QByteArray out = traceLogRtfHeaderBytes();
    qsizetype read = 0;
    for (const QString& line : logLines) {
        // read is the running total of characters in the lines so far, line ends not counted,
        // passed before the line is converted. E.g. lines of 30 and 45 characters give 30, then
        // 75.
        read += line.size();
        if (afterLine)
            afterLine(read);
        out += traceLogRtfLine(line) + kCrlf;
    }
    // This brace closes the group opened by "{\rtf1" in the header.
    out += '}' + kCrlf;
    return out;
}

namespace {

// Where read characters go: into the document, nowhere (font table and skipped groups), or into
// the colour table parser.
enum class Destination { Text, FontTable, ColourTable, Skipped };

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A document's breaks are its \par and \line. A character of its text that the text engine would
// take as a break of its own (a line or paragraph separator, a line end, a vertical control, the
// engine's frame marks) stands as a blank, so a log line with one still shows as one line.
QChar inLineCharacter(QChar c) {
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
        return QLatin1Char(' ');
    default:
        return c;
    }
}

struct GroupState {
    Destination destination = Destination::Text;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int foreground = 0;
    int background = 0;
    int unicodeSkip = 1;
};

class RtfReader {
public:
    explicit RtfReader(QTextDocument& document) : cursor_(&document) {
        document.clear();
        // The cursor is re-made on the cleared document so that it starts at its only position.
        cursor_ = QTextCursor(&document);
        // One edit: the cursor does not place itself on a laid-out line after every insert, which
        // would lay out (and keep a layout for) every paragraph of a large document as it is read.
        cursor_.beginEditBlock();
        // The base state is never popped, so state() always has a group to return.
        states_.push_back(GroupState{});
    }

    /// Reads the next piece of the document; a piece ends at a line end, which no control word
    /// runs across.
    void read(const QString& piece) {
        // Parsing state other than the group stack and the pending run starts afresh with each
        // piece, which is why a control word must not run across pieces.
        text_ = piece;
        pos_ = 0;
        const qsizetype n = text_.size();
        while (pos_ < n) {
            const QChar c = text_[pos_++];
            if (c == QLatin1Char('{')) {
                // Pending text is written before the state is copied, so it keeps the format it
                // was read under rather than the inner group's.
                flush();
                pendingSkip_ = 0;
                states_.push_back(states_.back());
            } else if (c == QLatin1Char('}')) {
                flush();
                pendingSkip_ = 0;
                // A stray '}' cannot pop the base state.
                if (states_.size() > 1)
                    states_.pop_back();
            } else if (c == QLatin1Char('\\')) {
                controlWord();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // Line ends in the file only break its lines.
            } else {
                character(c);
            }
        }
    }

    void finish() {
        flush();
        cursor_.endEditBlock();
    }

private:
    GroupState& state() { return states_.back(); }

    void character(QChar c) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (state().destination) {
        case Destination::Text:
            pending_ += inLineCharacter(c);
            break;
        case Destination::ColourTable:
            // Each ';' closes one entry. One with no red, green or blue words, like the leading
            // entry, becomes an invalid QColor, so list positions match table numbers and index 0
            // stays automatic.
            if (c == QLatin1Char(';')) {
                colours_ << (colourSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colourSet_ = false;
            }
            break;
        default:
            break;
        }
    }

    void controlWord() {
        if (pos_ >= text_.size())
            return;
        const QChar first = text_[pos_];
        // A backslash followed by anything but a letter is a control symbol of one character.
        if (!isAsciiLetter(first)) {
            ++pos_;
            controlSymbol(first);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < text_.size() && isAsciiLetter(text_[pos_]))
            ++pos_;
        const QString word = text_.mid(start, pos_ - start);
        bool hasParameter = false;
        int parameter = 0;
        const qsizetype numberStart = pos_;
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('-'))
            ++pos_;
        while (pos_ < text_.size() && isAsciiDigit(text_[pos_]))
            ++pos_;
        // A parameter is an optional '-' followed by digits. A lone '-' is no parameter, and pos_
        // is set back so the '-' is read as text. E.g. "\fs20 " gives fs with 20, while "\b-x"
        // gives b without a parameter.
        if (pos_ > numberStart && !(pos_ == numberStart + 1 && text_[numberStart] == QLatin1Char('-'))) {
            hasParameter = true;
            // toInt yields 0 for a number too large for an int.
            parameter = text_.mid(numberStart, pos_ - numberStart).toInt();
        } else {
            pos_ = numberStart;
        }
        // One blank after a control word only delimits it and is not part of the text.
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char(' '))
            ++pos_;
        apply(word, hasParameter, parameter);
    }

    void controlSymbol(QChar symbol) {
        switch (symbol.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            character(symbol);
            break;
        case u'~':
            // \~ is a non-breaking space and \_ a non-breaking hyphen.
            character(QChar(0x00A0));
            break;
        case u'_':
            character(QChar(0x2011));
            break;
        case u'*':
            // The rest of this group is dropped, because the destination change lives in the
            // group's state and goes with it at '}'.
            state().destination = Destination::Skipped;
            break;
        case u'\r':
        case u'\n':
            // A backslash before a line end counts as \par.
            apply(QStringLiteral("par"), false, 0);
            break;
        case u'\'': {
            bool ok = false;
            // The two hex digits are always stepped over; when they do not parse, no character is
            // added.
            const int byte = text_.mid(pos_, 2).toInt(&ok, 16);
            pos_ += 2;
            if (ok)
                character(decodeText(QByteArray(1, static_cast<char>(byte))).at(0));
            break;
        }
        default:
            break;
        }
    }

    void apply(const QString& word, bool hasParameter, int parameter) {
        GroupState& s = state();
        // A bare word or a non-zero parameter switches on: "\b" and "\b1" turn bold on, "\b0"
        // turns it off.
        const bool on = !hasParameter || parameter != 0;
        if (s.destination == Destination::ColourTable) {
            int* component = word == QLatin1String("red")     ? &red_
                             : word == QLatin1String("green") ? &green_
                             : word == QLatin1String("blue")  ? &blue_
                                                              : nullptr;
            if (component) {
                *component = qBound(0, parameter, 255);
                colourSet_ = true;
            }
            return;
        }
        if (word == QLatin1String("colortbl")) {
            s.destination = Destination::ColourTable;
            // Clearing the list lets a later colour table replace an earlier one instead of
            // extending it.
            colours_.clear();
        } else if (word == QLatin1String("fonttbl")) {
            s.destination = Destination::FontTable;
        } else if (word == QLatin1String("stylesheet") || word == QLatin1String("info") ||
                   word == QLatin1String("pict") || word == QLatin1String("header") ||
                   word == QLatin1String("footer")) {
            s.destination = Destination::Skipped;
        } else if (s.destination != Destination::Text) {
            // Inside a font table or a skipped group, every other word is ignored.
            return;
        } else if (word == QLatin1String("u")) {
            character(QChar(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter)));
            pendingSkip_ = s.unicodeSkip;
        } else if (word == QLatin1String("uc")) {
            // A negative count is taken as 0, meaning no fallback characters are skipped.
            s.unicodeSkip = qMax(0, parameter);
        } else if (word == QLatin1String("par")) {
            flush();
            cursor_.insertBlock();
        } else if (word == QLatin1String("line")) {
            // A line separator keeps the break inside the current paragraph, unlike \par, which
            // starts a new block.
            pending_ += QChar::LineSeparator;
        } else if (word == QLatin1String("tab")) {
            character(QLatin1Char('\t'));
        } else {
            // The run so far is written before a formatting word, so it keeps the old format.
            flush();
            if (word == QLatin1String("plain")) {
                const int skip = s.unicodeSkip;
                s = GroupState{};
                s.unicodeSkip = skip;
            } else if (word == QLatin1String("b")) {
                s.bold = on;
            } else if (word == QLatin1String("i")) {
                s.italic = on;
            } else if (word == QLatin1String("ul")) {
                s.underline = on;
            } else if (word == QLatin1String("ulnone")) {
                s.underline = false;
            } else if (word == QLatin1String("fs") && hasParameter && parameter > 0) {
                s.halfPoints = parameter;
            } else if (word == QLatin1String("cf")) {
                s.foreground = parameter;
            } else if (word == QLatin1String("highlight") || word == QLatin1String("cb")) {
                s.background = parameter;
            }
        }
    }

    QColor colour(int index) const {
        // Index 0, or one past the table's end, gives an invalid colour, which flush leaves unset
        // so the default stays.
        return index > 0 && index < colours_.size() ? colours_[index] : QColor();
    }

    // Writes the characters gathered so far with the format they were read under.
    void flush() {
        if (pending_.isEmpty())
            return;
        const GroupState& s = state();
        QTextCharFormat format;
        format.setFontPointSize(s.halfPoints / 2.0);
        format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(s.italic);
        format.setFontUnderline(s.underline);
        if (const QColor fg = colour(s.foreground); fg.isValid())
            format.setForeground(fg);
        if (const QColor bg = colour(s.background); bg.isValid())
            format.setBackground(bg);
        cursor_.insertText(pending_, format);
        pending_.clear();
    }

    QString text_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    std::vector<GroupState> states_;
    QString pending_;
    int pendingSkip_ = 0;
    QList<QColor> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;
};

} // namespace

void readRtf(const std::function<bool(QByteArray&)>& nextPiece, QTextDocument& document) {
    RtfReader reader(document);
    QByteArray piece;
    // nextPiece fills piece and returns false when there is none left; each piece is decoded and
    // read in turn.
    while (nextPiece(piece))
        reader.read(decodeText(piece));
    reader.finish();
}

void readRtf(const QByteArray& rtf, QTextDocument& document) {
    RtfReader reader(document);
    // The whole document is one piece, so no control word can be split.
    reader.read(decodeText(rtf));
    reader.finish();
}

} // namespace rl
