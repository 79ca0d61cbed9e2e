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

bool readsWhole(const QString& text) {
    const QStringList lines = splitLines(text);
    const auto count = lines.size();
    if (count > kLineCount)
        return true;
    if (count == kLineCount) {
        // The console's web upload drops the file's last line end, so the last line is checked
        // itself: the expiry is always a FILETIME of as many digits as the never value.
        if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            return true;
        const QString& expiry = lines.last();
        return expiry.size() == kNeverText.size() &&
               std::all_of(expiry.begin(), expiry.end(), [](QChar c) { return c.isDigit(); });
    }
    // Each older layout ended just before the group of lines the next version added.
    for (const OlderLayout& layout : kOlderLayouts)
        if (count == layout.firstLine - 1)
            return true;
    return false;
}

bool readsWhole(const QString& text, bool cutAtLimit) {
    return cutAtLimit || readsWhole(text);
}

QStringList toCurrentLayout(const QStringList& lines) {
    QStringList values = lines.mid(0, kLineCount);
    while (values.size() < kLineCount)
        values << QString();
    return values;
}

} // namespace rl::mcf
