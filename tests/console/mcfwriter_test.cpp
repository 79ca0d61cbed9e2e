/*
 * Checks buildMcfLines, which turns a MessageComposition and an AgentSettingsRecord into the fixed
 * list of message-file lines, and the helpers that consume that list: mcfFileBytes,
 * legacySpeedText and mcfDetailTraceLines. Each test pins the clock with FakeClock so the expiry
 * lines are stable, and builds its lines from the shared profile(). It then compares either the
 * whole list or single lines picked by the mcf line constants. Those constants are 1-based, hence
 * the - 1 on each index. A full expected list is four message lines, then profileLines for the
 * agent settings, then the expiry number.
 */
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/mcfwriter.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Every setting differs from the built-in defaults so each one can be found in its own output
// line; the same profile feeds every test below.
AgentSettingsRecord profile() {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 16777215;
    s.INFORMATIONALFOREGROUND = 8388608;
    s.WARNINGBACKGROUND = 65535;
    s.WARNINGFOREGROUND = 0;
    s.CRITICALBACKGROUND = 255;
    s.CRITICALFOREGROUND = 16777215;
    s.DEFAULTRUNLINESPEED = 20;
    s.MESSAGEWIDTHPERCENT = 80;
    s.MESSAGEFONTFAMILY = "DejaVu Sans";
    s.MESSAGEFONTSIZE = 14;
    s.SUPPRESSAGENTONFULLSCREENAPP = 1;
    s.SUPPRESSAGENTONIPRANGES = "10.0.0.1-10.0.0.9|192.168.1.1-192.168.1.254";
    s.ALLOWUSERTOUNLOADAGENT = 0;
    s.MESSAGEPIXELSPERTICK = 3;
    s.SHOWCUSTOMAGENTMENUCHOICE = 1;
    s.MENUCHOICETEXT = "Service desk";
    s.MENUCHOICEURL = "http://intranet/help";
    s.XAXISPERCENTAGEMODE = true;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = 100;
    s.XAXISABSOLUTEWIDTH = 900;
    s.YAXISPERCENTAGEMODE = false;
    s.YAXISABSOLUTEPOSITIONFROMTOP = 12;
    s.YAXISOFFSETPERCENT = 5;
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 0;
    s.INCLUDELOGOONAGENTMESSAGE = 1;
    s.AGENTLOGOPATH = "/opt/logo.png";
    return s;
}

// Lines 5 to 28 of the profile above (line 5 and 6 are the kind's colours, 13 the alert).
QStringList profileLines(const QString& fg, const QString& bg, const QString& alert) {
    // The third entry, 43, is the legacy speed derived from DEFAULTRUNLINESPEED 20 and
    // MESSAGEPIXELSPERTICK 3. The true XAXISPERCENTAGEMODE is written as -1 and the false Y mode
    // as 0.
    return {fg, bg, "43", "80", "DejaVu Sans", "14", "1", "10.0.0.1-10.0.0.9|192.168.1.1-192.168.1.254", alert,
            "0", "3", "20", "1", "Service desk", "http://intranet/help", "-1", "100", "900", "0", "12", "5", "0", "1",
            "/opt/logo.png"};
}

} // namespace

TEST(McfWriter, MessageWithValidityAlertAndTimeStamp) {
    // A validity of 30 minutes from 03:04:05 on 2 January gives the legacy line TIMEOUT 02/01/2026
    // 03:34:05, with the day before the month.
    rltest::FakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    MessageComposition c;
    c.kind = "Warning";
    // %%shorttime%% stays in the text as typed, and the appended text follows it after one blank.
    c.text = "Fire drill at %%shorttime%%";
    c.append = true;
    c.appendText = "Call 4444 for help";
    c.timeStamp = true;
    c.hasValidity = true;
    c.validityMinutes = 30;
    c.alert = true;

    const QStringList expected = QStringList{"Warning", "Fire drill at %%shorttime%% Call 4444 for help", "TIME ON",
                                             "TIMEOUT 02/01/2026 03:34:05"} +
                                 profileLines("0", "65535", "1") + QStringList{"134117984450000000"};
    const QStringList lines = buildMcfLines(c, profile());
    EXPECT_EQ(lines, expected);
    // The lines total mcf::kLineCount, which is 29 here: four message lines, 24 profile lines and
    // the expiry.
    ASSERT_EQ(lines.size(), mcf::kLineCount);
    // The file is the lines joined by CRLF with one more CRLF after the last.
    EXPECT_EQ(mcfFileBytes(lines), expected.join("\r\n").toUtf8() + "\r\n");
}

TEST(McfWriter, CommandsCarryNoneOfTheMessage) {
    rltest::FakeClock clock;
    for (const char* command : {"CLEAR", "TERMINATE"}) {
        MessageComposition c;
        c.isCommand = true;
        c.command = command;
        // What the composer still holds for a message must not leak into a command's file.
        c.kind = "Critical";
        c.text = "left over";
        c.timeStamp = c.hasValidity = c.alert = c.append = true;
        c.validityMinutes = 30;
        // A command puts its own word where a message puts its kind. It writes (none), TIME OFF,
        // TIMEOUT NEVER, zero colours and no alert, whatever the composition holds. Its expiry is
        // the same number a message without validity gets.
        const QStringList expected = QStringList{command, "(none)", "TIME OFF", "TIMEOUT NEVER"} +
                                     profileLines("0", "0", "0") + QStringList{"157469363990000000"};
        EXPECT_EQ(buildMcfLines(c, profile()), expected) << command;
    }
}

TEST(McfWriter, MessageWithoutValidityNeverExpires) {
    rltest::FakeClock clock;
    MessageComposition c;
    c.kind = "Info";
    c.text = "Hello";
    c.validityMinutes = 30; // the box holds a number but is not ticked
    const QStringList lines = buildMcfLines(c, profile());
    // Without hasValidity the minutes are ignored, and Info takes the profile's informational
    // colours.
    EXPECT_EQ(lines[mcf::LegacyExpiry - 1], "TIMEOUT NEVER");
    EXPECT_EQ(lines[mcf::Expiry - 1], "157469363990000000");
    EXPECT_EQ(lines[mcf::Foreground - 1], "8388608");
    EXPECT_EQ(lines[mcf::Background - 1], "16777215");
    EXPECT_EQ(lines[mcf::Alert - 1], "0");
}

TEST(McfWriter, ValidityOfZeroExpiresAtTheMomentOfTheSend) {
    // The clock's 700 milliseconds do not show on the legacy line, which stops at whole seconds. A
    // validity of 0 still gives a dated TIMEOUT rather than NEVER.
    rltest::FakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 700), Qt::UTC));
    MessageComposition c;
    c.kind = "Critical";
    c.hasValidity = true;
    c.validityMinutes = 0;
    const QStringList lines = buildMcfLines(c, profile());
    EXPECT_EQ(lines[mcf::LegacyExpiry - 1], "TIMEOUT 02/01/2026 03:04:05");
    EXPECT_EQ(lines[mcf::Expiry - 1], "134117966457000000");
    // Critical takes the profile's critical colours.
    EXPECT_EQ(lines[mcf::Foreground - 1], "16777215");
    EXPECT_EQ(lines[mcf::Background - 1], "255");
}

TEST(McfWriter, LegacySpeedRoundsHalvesToEven) {
    const struct {
        qint32 speed;
        qint16 pixels;
        const char* expected;
    } cases[] = {{20, 1, "130"}, {20, 3, "43"}, {3, 13, "2"}, {1, 13, "0"}, {7, 13, "4"}, {20, 0, "130"}};
    for (const auto& c : cases)
        EXPECT_EQ(legacySpeedText(c.speed, c.pixels), c.expected) << c.speed << "/" << c.pixels;
}

// A profile that moves 0 pixels per step is still written: the legacy speed is that of one pixel
// per step, and the 0 keeps its own line. The only sign of it is the WARNING in the trace log,
// which is why the log is opened in temporary data folders first.
TEST(McfWriter, ZeroPixelsPerStepIsTracedAndDoesNotStopTheFile) {
    rltest::TempDataFolders folders;
    SetDataFolders();
    OpenLogFile();
    AgentSettingsRecord s = profile();
    s.MESSAGEPIXELSPERTICK = 0;
    MessageComposition c;
    c.kind = "Info";
    const QStringList lines = buildMcfLines(c, s);
    CloseLogFile();
    EXPECT_EQ(lines[mcf::LegacySpeed - 1], "130");
    EXPECT_EQ(lines[mcf::PixelsPerTick - 1], "0");
    const QString trace = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(trace.contains("WARNING: the agent profile moves 0 pixels per step")) << trace.toStdString();
}

TEST(McfWriter, LineBreaksTabsAndNulsBecomeBlanks) {
    rltest::FakeClock clock;
    AgentSettingsRecord s = profile();
    // A CRLF pair becomes two blanks, because each break character is replaced on its own rather
    // than the pair as one.
    s.MENUCHOICETEXT = QString("Help\r\ndesk");
    s.AGENTLOGOPATH = QString("a") + QChar(0) + "b";
    MessageComposition c;
    c.kind = "Info";
    c.text = "one\ntwo\tthree";
    c.append = true;
    c.appendText = "four\rfive";
    const QStringList lines = buildMcfLines(c, s);
    EXPECT_EQ(lines[mcf::Text - 1], "one two three four five");
    EXPECT_EQ(lines[mcf::CustomItemText - 1], "Help  desk");
    EXPECT_EQ(lines[mcf::LogoPath - 1], "a b");
    // Had any break survived, the file bytes would split into more lines than mcf::kLineCount.
    EXPECT_EQ(splitLines(QString::fromUtf8(mcfFileBytes(lines))).size(), mcf::kLineCount);
}

TEST(McfWriter, DetailTraceNamesEveryLineAndTheFlagsAsBooleans) {
    rltest::FakeClock clock;
    MessageComposition c;
    c.kind = "Info";
    c.text = "Hello";
    const QStringList trace = mcfDetailTraceLines(buildMcfLines(c, profile()));
    // There are 30 lines: the Message details: header and one named line for each file line.
    ASSERT_EQ(trace.size(), 30);
    EXPECT_EQ(trace[0], "Message details:");
    EXPECT_EQ(trace[1], " Type: 'Info'");
    EXPECT_EQ(trace[7], " Legacy Speed: '43'");
    EXPECT_EQ(trace[12], " SuppresedIPRanges: '10.0.0.1-10.0.0.9|192.168.1.1-192.168.1.254'");
    // The X and Y modes are stored as -1 and 0 in the file but traced as True and False.
    EXPECT_EQ(trace[20], " X Axis Percent Mode: 'True'");
    EXPECT_EQ(trace[23], " Y Axis Percent Mode: 'False'");
    EXPECT_EQ(trace[29], " Validity: '157469363990000000'");
}
