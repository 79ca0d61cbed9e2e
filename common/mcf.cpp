#include "common/mcf.h"

#include "common/textfile.h"

#include <algorithm>
#include <array>

namespace rl::mcf {
namespace {

constexpr std::array<const char*, kLineCount> kLabels = {
    "Type: '",
    "Message: '",
    "Time: '",
    "Legacy Validity: '",
    "Foreground colour: '",
    "Background colour: '",
    "Speed: '",
    "Width: '",
    "Font family: '",
    "Font size: '",
    "Disable on full screen app: '",
    "IP Ranges to disable Agent: '",
    "Alert: '",
    "Allow User To Unload Agent: '",
    "Message Pixels Per Tick: '",
    "New Speed: '",
    "Show Custom Menu Choice: '",
    "Custom Menu Text: '",
    "Custom Menu URL: '",
    "X Axis Percent Mode: '",
    "X Axis Absolute Position from left: '",
    "X Axis Absolute Width: '",
    "Y Axis Percent Mode: '",
    "Y Axis Absolute Position from top: '",
    "Y Axis Offset Percent: '",
    "Remove 'Send to Tray' functionality?: '",
    "Include Logo on runline: '",
    "Path to Logo: '",
    "Validity: '",
};

// Each older layout ended inside one group of lines; the version that added the group names it.
struct OlderLayout {
    int firstLine;
    int lastLine;
    const char* version;
};
constexpr std::array<OlderLayout, 6> kOlderLayouts = {{
    {8, 10, "pre-v1.1.0"},
    {11, 13, "pre-v1.2.1"},
    {14, 19, "pre-v1.3"},
    {20, 25, "pre-v1.3.3"},
    {26, 28, "pre-v1.5"},
    {29, 29, "pre-v1.5.1"},
}};

} // namespace

bool isMessageFileText(const QString& text) {
    if (text.isEmpty() || text.startsWith(QLatin1String("ERROR|")))
        return false;
    return kKindWords.contains(splitLines(text).value(0));
}

QString lineLabel(int line) {
    if (line < 1 || line > kLineCount)
        return {};
    return QString::fromLatin1(kLabels[static_cast<size_t>(line - 1)]);
}

QString olderLayoutWarning(int lineCount) {
    const int missingLine = lineCount + 1;
    for (const OlderLayout& layout : kOlderLayouts)
        if (missingLine >= layout.firstLine && missingLine <= layout.lastLine)
            return QStringLiteral("Warning: Appear to be reading from a %1 message file")
                .arg(QLatin1String(layout.version));
    return {};
}

namespace {

bool isCompleteExpiry(const QString& value) {
    return value.size() == kNeverText.size() &&
           std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
}

bool readsWhole(const QStringList& lines, LastLineEnd lastLine, Source source, bool cutAtLimit) {
    const auto count = lines.size();
    // The first lines of a longer file read as the older layout they fill, at least the oldest.
    if (source == Source::Web && cutAtLimit)
        return count >= kMinimumLineCount;
    // A cut inside the last line leaves a shorter value (a font size of 12 read as 1) that nothing
    // else tells from a real one: only its line end shows the line is whole.
    if (lastLine != LastLineEnd::Lf) {
        // The web copy of a posted file has lost its last CR LF; its expiry, always a FILETIME as
        // long as the never value, shows it whole.
        if (source != Source::Web || count != kLineCount || lastLine == LastLineEnd::Cr ||
            !isCompleteExpiry(lines.last()))
            return false;
    }
    if (count >= kLineCount)
        return true;
    // Each older layout ended just before the group of lines the next version added.
    return std::any_of(kOlderLayouts.begin(), kOlderLayouts.end(),
                       [count](const OlderLayout& layout) { return count == layout.firstLine - 1; });
}

} // namespace

Reading readText(const QString& text, LastLineEnd lastLine, Source source, bool cutAtLimit) {
    Reading reading;
    reading.lines = splitLines(text);
    // A last line without a line end that reads as nothing (a byte-order mark, a character cut
    // short) is not among the lines: the line before it, a whole expiry perhaps, is not the last.
    const bool lastLineLost = lastLine == LastLineEnd::None &&
                              (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')));
    reading.whole = !lastLineLost && readsWhole(reading.lines, lastLine, source, cutAtLimit);
    return reading;
}

Reading readBytes(const QByteArray& bytes) {
    return readText(decodeText(bytes), lastLineEnd(bytes), Source::Share);
}

QStringList toCurrentLayout(const QStringList& lines) {
    QStringList values = lines.mid(0, kLineCount);
    while (values.size() < kLineCount)
        values << QString();
    return values;
}

} // namespace rl::mcf
