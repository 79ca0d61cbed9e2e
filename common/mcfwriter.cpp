/*
 * Turns a composition and a Site's agent profile into the 29 values of a message file, writes them
 * as CR LF bytes, and lists them for the send's trace. buildMcfLines fills the values in the order
 * of mcf::Line. mcfFileBytes and writeMcfFile take its output, and mcfDetailTraceLines reads the
 * same list back under its own labels. A command keeps colours of 0, no alert, "TIME OFF" and the
 * never expiry.
 */
#include "common/mcfwriter.h"

#include "common/mcf.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "common/tracelog.h"

#include <array>

namespace rl {
namespace {

QString flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The two placement flags are Booleans in the profile and keep the Boolean's "-1" in the file.
QString booleanFlag(bool value) {
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString number(qint64 value) {
    return QString::number(value);
}

// Labels of the send's trace of the message details, one per line of the file.
constexpr std::array<const char*, mcf::kLineCount> kDetailLabels = {
    " Type: '",
    " Message: '",
    " Time: '",
    " Legacy Validity: '",
    " Foreground: '",
    " Background: '",
    " Legacy Speed: '",
    " Width: '",
    " FontFamily: '",
    " FontSize: '",
    " SuppressOnFullScreen: '",
    " SuppresedIPRanges: '",
    " Alert: '",
    " AllowUserToUnloadAgent: '",
    " MessagePixelsPerTick: '",
    " Runline Speed: '",
    " Show Custom menu choice: '",
    " Custom menu choice text: '",
    " Custom menu choice URL: '",
    " X Axis Percent Mode: '",
    " X Axis Absolute Position from left: '",
    " X Axis Absolute Width: '",
    " Y Axis Percent Mode: '",
    " Y Axis Absolute Position from top: '",
    " Y Axis Offset Percent: '",
    " Remove Send to Tray Functionality: '",
    " Include Logo on Message: '",
    " Logo Path: '",
    " Validity: '",
};

} // namespace

QString legacySpeedText(qint32 speedMs, qint16 pixelsPerTick) {
    const double pixels = pixelsPerTick == 0 ? 1.0 : static_cast<double>(pixelsPerTick);
    // For example, 100 ms at 2 pixels per step gives 100 × 6.5 ÷ 2 = 325, and at 3 pixels 216.67
    // rounds to 217. A tie rounds to even: 5 ms at 1 pixel gives 32.5, written as 32.
    return number(static_cast<qint64>(RoundHalfEven(static_cast<double>(speedMs) * 6.5 / pixels)));
}

QStringList buildMcfLines(const MessageComposition& c, const AgentSettingsRecord& s) {
    QString kind = c.kind;
    QString text = c.text;
    QString timeStamp = QStringLiteral("TIME OFF");
    QString legacyExpiry = QStringLiteral("TIMEOUT NEVER");
    QString expiry = mcf::kNeverText;
    qint32 foreground = 0;
    qint32 background = 0;
    bool alert = false;

    if (c.isCommand) {
        kind = c.command;
        text = QStringLiteral("(none)");
    } else {
        if (c.append)
            text += QLatin1Char(' ') + c.appendText;
        if (c.timeStamp)
            timeStamp = QStringLiteral("TIME ON");
        if (c.hasValidity) {
            const QDateTime now = seams().utcNow().toUTC();
            const QDateTime wholeSeconds = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
            legacyExpiry = QStringLiteral("TIMEOUT ") + formatDateTime(wholeSeconds.addSecs(c.validityMinutes * 60));
            expiry = number(fileTimeFromDateTime(now) + c.validityMinutes * 600000000LL);
        }
        if (kind == QLatin1String("Warning")) {
            foreground = s.WARNINGFOREGROUND;
            background = s.WARNINGBACKGROUND;
        } else if (kind == QLatin1String("Critical")) {
            foreground = s.CRITICALFOREGROUND;
            background = s.CRITICALBACKGROUND;
        } else {
            foreground = s.INFORMATIONALFOREGROUND;
            background = s.INFORMATIONALBACKGROUND;
        }
        alert = c.alert;
    }

    // This is only a trace warning: legacySpeedText counts 0 pixels as 1, so the send goes on.
    if (s.MESSAGEPIXELSPERTICK == 0)
        WriteTrace(QStringLiteral("WARNING: the agent profile moves 0 pixels per step; the legacy speed line is "
                                  "worked out with 1 pixel"));

    const QStringList values = {
        kind,
        text,
        timeStamp,
        legacyExpiry,
        number(foreground),
        number(background),
        legacySpeedText(s.DEFAULTRUNLINESPEED, s.MESSAGEPIXELSPERTICK),
        number(s.MESSAGEWIDTHPERCENT),
        s.MESSAGEFONTFAMILY,
        number(s.MESSAGEFONTSIZE),
        number(s.SUPPRESSAGENTONFULLSCREENAPP),
        s.SUPPRESSAGENTONIPRANGES,
        flag(alert),
        number(s.ALLOWUSERTOUNLOADAGENT),
        number(s.MESSAGEPIXELSPERTICK),
        number(s.DEFAULTRUNLINESPEED),
        number(s.SHOWCUSTOMAGENTMENUCHOICE),
        s.MENUCHOICETEXT,
        s.MENUCHOICEURL,
        booleanFlag(s.XAXISPERCENTAGEMODE),
        number(s.XAXISABSOLUTEPOSITIONFROMLEFT),
        number(s.XAXISABSOLUTEWIDTH),
        booleanFlag(s.YAXISPERCENTAGEMODE),
        number(s.YAXISABSOLUTEPOSITIONFROMTOP),
        number(s.YAXISOFFSETPERCENT),
        number(s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT),
        number(s.INCLUDELOGOONAGENTMESSAGE),
        s.AGENTLOGOPATH,
        expiry,
    };
    QStringList lines;
    lines.reserve(values.size());
    // Each value passes through lineSafe before it takes its line. Value n stays at index n - 1.
    for (const QString& value : values)
        lines << lineSafe(value);
    return lines;
}

QByteArray mcfFileBytes(const QStringList& lines) {
    return joinLinesCrlf(lines);
}

void writeMcfFile(const QString& path, const QStringList& lines) {
    writeFileBytes(path, mcfFileBytes(lines));
}

QStringList mcfDetailTraceLines(const QStringList& lines) {
    QStringList trace = {QStringLiteral("Message details:")};
    // Padding to 29 values means a shorter list still traces every label, with an empty value for
    // each missing line.
    const QStringList values = mcf::toCurrentLayout(lines);
    for (int line = 1; line <= mcf::kLineCount; ++line) {
        QString value = values[line - 1];
        if (line == mcf::XAbsolute || line == mcf::YAbsolute)
            value = value == QLatin1String("0") ? QStringLiteral("False") : QStringLiteral("True");
        trace << QString::fromLatin1(kDetailLabels[static_cast<size_t>(line - 1)]) + value + QLatin1Char('\'');
    }
    return trace;
}

} // namespace rl
