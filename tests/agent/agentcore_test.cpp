/*
 * Tests for AgentCore, run with the environment pointed at temporary folders, the program's exit
 * replaced by a recorder, and the full-screen and address probes read from fixture fields. Each
 * test writes a message file (lines joined with CRLF) into a temporary site folder, or serves it
 * from a local HTTP server, and starts the core with a /MESSAGEFILE switch. It then waits until no
 * poll is in progress before it reads the debug log, with time stamps stripped, and the recording
 * banner's calls. Polls are driven by calling tmrStatus_Timer or refresh directly, and time by the
 * fake clock, so poll counting and expiry are checked without real waits. The HTTP fixture derives
 * from the file one and adds request counts and answers that delay, cut or trickle a body.
 */
#include "agent/agentcore.h"

#include "agent/agentglobals.h"
#include "agent/agentlog.h"
#include "agent/commandline.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "common/transfers.h"
#include "platform/files.h"
#include "tests/agent/recordingbanner.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using rl::agent::AgentCore;
namespace g = rl::agent;

namespace {

// The fake clock's starting instant, in UTC; expiries in the tests are built as offsets from it,
// so "kStart.addSecs(600)" is ten minutes after the agent starts.
const QDateTime kStart(QDate(2026, 3, 4), QTime(10, 0, 0), Qt::UTC);

// A message file as the console writes it; tests change single lines.
QStringList messageLines(const QString& kind = QStringLiteral("Info"), const QString& text = QStringLiteral("Hello"),
                         const QString& expiry = rl::mcf::kNeverText) {
    return {kind,           text,          QStringLiteral("TIME OFF"), QStringLiteral("TIMEOUT NEVER"),
            QStringLiteral("0"), QStringLiteral("16777215"), QStringLiteral("130"), QStringLiteral("85"),
            QStringLiteral("Arial"), QStringLiteral("10"), QStringLiteral("0"), QString(),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("20"),
            QStringLiteral("0"), QString(), QString(), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString(),
            expiry};
}

// line counts from 1, as the rl::mcf line constants do (the CLEAR test indexes them with "- 1");
// it must lie between 1 and lines.size(). The list is taken by value, so calls nest:
// withLine(withLine(l, a, x), b, y) changes two lines of one copy.
QStringList withLine(QStringList lines, int line, const QString& value) {
    lines[line - 1] = value;
    return lines;
}

// The fixture gives each test its own data folders, fake clock, site folder and agent core; the
// environment points at per-test folders before the core is made.
class AgentTest : public testing::Test {
protected:
    // Set before the core exists, so the core sees them from its first step: the system drive is
    // where the suppression marker is looked for, and the temporary folder is where the HTTP copy
    // is kept (AgentCore::httpCachePath).
    void SetUp() override {
        qputenv("SystemDrive", systemDrive_.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        qputenv("TMPDIR", temp_.path().toUtf8());
        // The program's end is recorded rather than taken, so a usage error or a TERMINATE leaves
        // the test process running with exitCode set (-1 until then).
        rl::seams().exitProgram = [this](int code) { exitCode = code; };
        core = std::make_unique<AgentCore>(banner);
        // Both probes read fixture fields at each call, so a test changes fullScreen or
        // localAddresses between polls and the next poll sees the new value.
        core->fullScreenTest = [this] { return fullScreen; };
        core->localAddresses = [this] { return localAddresses; };
    }

    void TearDown() override {
        // The core goes first, while the folders it was started with are still named in the
        // environment.
        core.reset();
        qunsetenv("SystemDrive");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("TMPDIR");
    }

    // switches is appended straight after the folder path, so it must begin with a space; the
    // default turns on the debug log that most checks read, and an empty string starts without it.
    // start polls at once, so the wait lets that first poll end before anything is checked.
    bool start(const QString& switches = QStringLiteral(" /DEBUG")) {
        const bool started = core->start(QStringLiteral("/MESSAGEFILE=") + site_.path() + switches);
        waitForPoll();
        return started;
    }

    // Each version of the file gets a modification time of its own, as a later send would.
    void writeMcf(const QStringList& lines, const QString& name = rl::mcf::kFileName) {
        // Lines are joined with CRLF, as the console writes them.
        writeMcfBytes(rl::joinLinesCrlf(lines), name);
    }
    void writeMcfBytes(const QByteArray& bytes, const QString& name = rl::mcf::kFileName) {
        // Written through writeFileBytes, then reopened only to set the time: setFileTime needs an
        // open file. Each write is dated now plus one second more than the last, so two writes
        // within a second still differ.
        const QString path = site_.filePath(name);
        rl::writeFileBytes(path, bytes);
        QFile file(path);
        // A failed ASSERT here leaves only this helper; the test goes on, with the failure
        // recorded.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++fileVersion_), QFileDevice::FileModificationTime);
    }

    void waitForPoll() {
        // qWaitFor keeps the event loop running while it waits, so the poll's own work (a fetch, a
        // fade) can finish; after 30 s the test fails.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !core->pollInProgress(); }, 30000));
    }

    void poll() {
        // refresh polls whatever the poll rate, so poll() reads the file at once; waiting keeps
        // one poll from overlapping the next.
        core->refresh();
        waitForPoll();
    }

    // The debug log without its time stamps.
    QStringList log(const QString& name = QStringLiteral("RunlineAgent.log")) const {
        // Each log line starts with a 22-character time stamp that mid(22) drops. A log that does
        // not exist (no /DEBUG, or a refused place) gives an empty list rather than a failure.
        QStringList texts;
        QFile file(QDir(g::AgentDataFolder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        for (const QString& line : rl::splitLines(QString::fromUtf8(file.readAll())))
            texts << line.mid(22);
        return texts;
    }

    // Counts whole lines that match exactly; logHas matches the start of a line, for messages that
    // end with a date or a path.
    int logCount(const QString& text) const { return static_cast<int>(log().count(text)); }
    bool logHas(const QString& start) const {
        for (const QString& line : log())
            if (line.startsWith(start))
                return true;
        return false;
    }
    // The line logged each time the file is read as changed: its count tells how many times a file
    // has been taken up, not just polled.
    QString changedLine() const {
        return QStringLiteral("MCF '") + site_.path() + QStringLiteral("/RunlineMessage.rnl' changed. Re-reading");
    }

    // The temporary all-users and per-user data folders; common() is the root under which the
    // agent's log folder is made.
    rltest::TempDataFolders folders_;
    rltest::FakeClock clock {kStart};
    QTemporaryDir site_, systemDrive_, runtime_, temp_;
    RecordingBanner banner;
    std::unique_ptr<AgentCore> core;
    bool fullScreen = false;
    QString localAddresses = QStringLiteral("192.168.1.10");
    int exitCode = -1;
    // Grows by one at each write, giving writeMcfBytes and the incomplete-file test their later
    // modification times.
    int fileVersion_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Start-up and the debug log

TEST_F(AgentTest, StartUpLogsItsHeaderAndPollsAtOnce) {
    // Lower-case switches are accepted and logged as typed. The first lines of the log are fixed:
    // title with version, a dashed line of the same length, the command line, the local addresses,
    // then the first poll and its missing-file warning.
    ASSERT_TRUE(start(QStringLiteral(" /debug /pollrate=5")));
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Runline Agent ") + rl::versionText());
    EXPECT_EQ(lines[1], QString(lines[0].size(), QLatin1Char('-')));
    EXPECT_EQ(lines[2], QStringLiteral("Command line parameters: '/MESSAGEFILE=") + site_.path() +
                            QStringLiteral(" /debug /pollrate=5'"));
    EXPECT_EQ(lines[3], QStringLiteral("Local IP Addresses: '192.168.1.10'"));
    EXPECT_EQ(lines[4], QStringLiteral("Polling..."));
    EXPECT_EQ(lines[5], QStringLiteral("Warning: Message file '") + site_.path() +
                            QStringLiteral("/RunlineMessage.rnl' wasn't found."));
    EXPECT_EQ(core->state().pollRate, 5);
    EXPECT_EQ(core->state().mcfLocation, site_.path() + QStringLiteral("/RunlineMessage.rnl"));
    EXPECT_EQ(g::AgentDataFolder, folders_.common() + QStringLiteral("/Quillmere/Runline Agent"));
    // The status timer ticks once a minute whatever the poll rate; /POLLRATE=5 counts five ticks
    // per poll.
    EXPECT_TRUE(core->tmrStatus.isActive());
    EXPECT_EQ(core->tmrStatus.interval(), 60000);
    EXPECT_EQ(core->state().bannerHeight, 225);
    // The banner is prepared and made top-most before anything else is asked of it.
    EXPECT_EQ(banner.calls.mid(0, 2), (QStringList {QStringLiteral("prepare"), QStringLiteral("top-most")}));
}

TEST_F(AgentTest, WithoutMessageFileTheUsageBoxShowsAndTheAgentEnds) {
    // ScriptedMessageBoxes takes the place of real message boxes and records each one asked for.
    rltest::ScriptedMessageBoxes boxes;
    // No /MESSAGEFILE: start gives false, shows the usage box once, and ends the program with code
    // 1. The log still holds the command line (line index 2) but no poll.
    EXPECT_FALSE(core->start(QStringLiteral("/DEBUG /POLLRATE=2")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, g::usageText());
    EXPECT_EQ(boxes.shown()[0].title, g::AppTitle);
    EXPECT_EQ(boxes.shown()[0].icon, rl::MsgIcon::Exclamation);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(log().value(2), QStringLiteral("Command line parameters: '/DEBUG /POLLRATE=2'"));
    EXPECT_FALSE(logHas(QStringLiteral("Polling")));
}

TEST_F(AgentTest, WithoutDebugNoLogIsMadeOrEmptied) {
    // An earlier run's log is put in place first; with no /DEBUG its bytes must be left as they
    // were, neither emptied nor appended to.
    const QString folder = folders_.common() + QStringLiteral("/Quillmere/Runline Agent");
    ASSERT_TRUE(QDir().mkpath(folder));
    rl::writeFileBytes(folder + QStringLiteral("/RunlineAgent.log"), "earlier run\r\n");
    ASSERT_TRUE(start(QString()));
    EXPECT_FALSE(g::AgentLogOn());
    EXPECT_EQ(rl::readFileBytes(folder + QStringLiteral("/RunlineAgent.log")), QByteArray("earlier run\r\n"));
}

TEST_F(AgentTest, ASecondAgentLogsUnderItsOwnName) {
    // The first agent keeps RunlineAgent.log, so a second one in the same process logs under a
    // name with the process id, and the first log gains nothing from it.
    ASSERT_TRUE(start());
    const QStringList first = log();
    RecordingBanner secondBanner;
    g::CloseAgentLog(); // one log per process: the second agent's open would take over the handle
    AgentCore second(secondBanner);
    // The second core gets its own full-screen probe; its local addresses are left as the core's
    // own.
    second.fullScreenTest = [] { return false; };
    ASSERT_TRUE(second.start(QStringLiteral("/MESSAGEFILE=") + site_.path() + QStringLiteral(" /DEBUG")));
    const QString name = QStringLiteral("RunlineAgent_%1.log").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(QFile::exists(QDir(g::AgentDataFolder).filePath(name)));
    EXPECT_EQ(log(), first);
}

TEST_F(AgentTest, ALogHeldByTheAgentOfAnotherSessionIsLeftAloneAndTheAgentLogsUnderItsOwnName) {
    // The same user's agent in another session: its own runtime folder, so this session's
    // instance lock is free, but the same all-users folder, where it holds the log open.
    const QString folder = folders_.common() + QStringLiteral("/Quillmere/Runline Agent");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Held open through ExclusiveLogFile, as another session's agent would hold it, so this agent
    // cannot take the shared name.
    platform::ExclusiveLogFile other;
    ASSERT_TRUE(other.open(folder + QStringLiteral("/RunlineAgent.log")));
    ASSERT_TRUE(other.write("the other session's agent\r\n"));
    ASSERT_TRUE(start());
    EXPECT_TRUE(g::AgentLogOn());
    // The other agent's log keeps its single line, and this agent's header and first poll go to
    // the file named with its process id.
    EXPECT_EQ(rl::readFileBytes(folder + QStringLiteral("/RunlineAgent.log")),
              QByteArray("the other session's agent\r\n"));
    const QStringList own = log(QStringLiteral("RunlineAgent_%1.log").arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(own.value(0), QStringLiteral("Runline Agent ") + rl::versionText());
    EXPECT_TRUE(own.contains(QStringLiteral("Polling...")));
}

TEST_F(AgentTest, TheLogIsNotFollowedThroughASymbolicLink) {
    // A symbolic link stands where the log goes, pointing at a file outside the folder. The agent
    // must not log through it: logging stays off and the target keeps its bytes.
    const QString folder = folders_.common() + QStringLiteral("/Quillmere/Runline Agent");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = temp_.filePath(QStringLiteral("precious.txt"));
    rl::writeFileBytes(target, "keep me\r\n");
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/RunlineAgent.log")));
    ASSERT_TRUE(start());
    EXPECT_FALSE(g::AgentLogOn());
    EXPECT_EQ(rl::readFileBytes(target), QByteArray("keep me\r\n"));
}

// ---------------------------------------------------------------------------------------------
// Counting polls

TEST_F(AgentTest, PollRateCountsTicksAndRefreshDoesNotRestartTheCount) {
    // Start-up polls once. With a poll rate of 5, every fifth tick polls, and the refresh at tick
    // 3 polls without resetting the tick count. Tracing expected: after tick 4 it is 1 + 1 + 0 =
    // 2; after tick 5, 1 + 1 + 1 = 3; after tick 10, 1 + 1 + 2 = 4.
    writeMcf(messageLines());
    ASSERT_TRUE(start(QStringLiteral(" /DEBUG /POLLRATE=5")));
    EXPECT_EQ(logCount(QStringLiteral("Polling...")), 1);
    for (int tick = 1; tick <= 10; ++tick) {
        core->tmrStatus_Timer();
        if (tick == 3) {
            poll();
            EXPECT_EQ(logCount(QStringLiteral("Polling...")), 2);
        }
        const int expected = 1 + (tick >= 3 ? 1 : 0) + tick / 5;
        EXPECT_EQ(logCount(QStringLiteral("Polling...")), expected) << "after tick " << tick;
    }
}

// The banner calls duringFade while a fade is pumping events; start's first poll fades the message
// up, so the hook runs inside that poll.
TEST_F(AgentTest, NoPollStartsInsideAFade) {
    writeMcf(messageLines());
    int ticksDuringFade = 0;
    banner.duringFade = [&] {
        // A poll tick and a REFRESH handled while the fade pumps events.
        core->tmrStatus_Timer();
        core->refresh();
        ++ticksDuringFade;
    };
    ASSERT_TRUE(start());
    // The hook ran once, and neither the tick nor the refresh inside the fade started a poll: one
    // "Polling..." only, and the tick was not counted either (counter still 0).
    EXPECT_EQ(ticksDuringFade, 1);
    EXPECT_EQ(logCount(QStringLiteral("Polling...")), 1);
    EXPECT_EQ(core->state().pollTickCounter, 0);
    // The REFRESH is not lost: the next tick polls whatever the poll rate.
    EXPECT_TRUE(core->state().forceNextPoll);
    // Cleared first, or the next fade would run the hook again.
    banner.duringFade = nullptr;
    core->tmrStatus_Timer();
    EXPECT_EQ(logCount(QStringLiteral("Polling...")), 2);
}

// ---------------------------------------------------------------------------------------------
// Reading the file

TEST_F(AgentTest, ANewMessageIsReadLoggedAndShown) {
    writeMcf(withLine(messageLines(QStringLiteral("Warning"), QStringLiteral("Fire drill at noon")), 5, QStringLiteral("255")));
    ASSERT_TRUE(start());
    EXPECT_EQ(logCount(changedLine()), 1);
    EXPECT_EQ(logCount(QStringLiteral("Type: 'Warning'")), 1);
    EXPECT_EQ(logCount(QStringLiteral("Message: 'Fire drill at noon'")), 1);
    EXPECT_EQ(logCount(QStringLiteral("Validity: '157469363990000000'")), 1);
    EXPECT_TRUE(banner.calls.contains(QStringLiteral("colours 255 16777215")));
    EXPECT_TRUE(banner.calls.contains(QStringLiteral("caption Fire drill at noon")));
    EXPECT_TRUE(banner.calls.contains(QStringLiteral("font Arial 10")));
    EXPECT_EQ(banner.visible(), QStringList {QStringLiteral("fade up")});
    EXPECT_TRUE(core->state().messageLive);
    EXPECT_EQ(core->state().messageType, QStringLiteral("Warning"));
    // The text starts at x = 800 and the scroll timer runs at 20 ms, the speed these lines give.
    EXPECT_EQ(core->state().textX, 800);
    EXPECT_TRUE(core->tmrTick.isActive());
    EXPECT_EQ(core->tmrTick.interval(), 20);
}

TEST_F(AgentTest, TheSameFileIsReadOnceAndAReplacedOneAgain) {
    // Two polls of an unchanged file read it once. Writing the same lines again gives a later time
    // stamp, so it counts as a new message: the banner fades down and up again.
    writeMcf(messageLines());
    ASSERT_TRUE(start());
    poll();
    poll();
    EXPECT_EQ(logCount(changedLine()), 1);
    // The same text sent again is a new file: the banner fades down and up again.
    writeMcf(messageLines());
    poll();
    EXPECT_EQ(logCount(changedLine()), 2);
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade up"), QStringLiteral("fade down"), QStringLiteral("fade up")}));
}

// A message file with the text in UTF-8 and the custom menu item's text saved in Windows-1252: each
// line reads in its own encoding, the message whatever the lines after it hold.
QByteArray mixedEncodingMessage(const QString& logoPath = QString()) {
    QByteArray bytes = rl::joinLinesCrlf(withLine(withLine(messageLines(QStringLiteral("Info"), QStringLiteral("Hello")),
                                                           rl::mcf::CustomItemText, QStringLiteral("Caf")),
                                                  rl::mcf::LogoPath, logoPath));
    bytes.replace("\r\nHello\r\n", "\r\nHello w\xc3\xb6rld\r\n");
    bytes.replace("\r\nCaf\r\n", "\r\nCaf\xe9 \xff\r\n");
    return bytes;
}

TEST_F(AgentTest, EachLineOfTheMessageFileReadsInItsOwnEncoding) {
    writeMcfBytes(mixedEncodingMessage());
    ASSERT_TRUE(start());
    EXPECT_EQ(core->state().caption, QString::fromUtf8("Hello w\xc3\xb6rld"));
    EXPECT_EQ(logCount(QString::fromUtf8("Message: 'Hello w\xc3\xb6rld'")), 1);
}

TEST_F(AgentTest, TheFileNameIsFoundInAnyCase) {
    // The file is written under an upper-case name; the agent still finds and shows it.
    writeMcf(messageLines(), QStringLiteral("RUNLINEMESSAGE.RNL"));
    ASSERT_TRUE(start());
    EXPECT_TRUE(core->state().messageLive);
}

TEST_F(AgentTest, OlderLayoutsAreReadWithTheirWarnings) {
    // For each layout size: the warning logged, and whether the message is shown.
    const struct {
        int lines;
        const char* warning;
        bool shown;
    } cases[] = {
        {7, "Warning: Appear to be reading from a pre-v1.1.0 message file", false},
        {10, "Warning: Appear to be reading from a pre-v1.2.1 message file", true},
        {13, "Warning: Appear to be reading from a pre-v1.3 message file", true},
        {19, "Warning: Appear to be reading from a pre-v1.3.3 message file", true},
        {25, "Warning: Appear to be reading from a pre-v1.5 message file", true},
        {28, "Warning: Appear to be reading from a pre-v1.5.1 message file", true},
    };
    ASSERT_TRUE(start());
    // One started agent reads each cut file in turn. Clearing the banner's calls each time keeps
    // "fade up" to that case, and writeMcf's new time stamp makes each file read again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        banner.calls.clear();
        writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("Layout %1").arg(c.lines)).mid(0, c.lines));
        poll();
        EXPECT_EQ(logCount(QString::fromLatin1(c.warning)), 1);
        EXPECT_EQ(banner.visible().contains(QStringLiteral("fade up")), c.shown);
        if (c.lines == 7) { // an empty font size stops the message before it is put up
            EXPECT_TRUE(logHas(QStringLiteral("Error 13 occurred in tmrStatus at line ")));
        }
    }
}

TEST_F(AgentTest, AnOlderSpeedLineIsUsedWhenTheNewOneIsEmpty) {
    // With line Speed emptied, LegacySpeed's 325 is used, giving a 50 ms scroll timer.
    writeMcf(withLine(withLine(messageLines(), rl::mcf::Speed, QString()), rl::mcf::LegacySpeed, QStringLiteral("325")));
    ASSERT_TRUE(start());
    EXPECT_EQ(core->tmrTick.interval(), 50);
}

TEST_F(AgentTest, ScrollSpeedAndStepStayUsable) {
    const struct {
        const char* speed;
        const char* pixels;
        int interval;
        int step;
    } cases[] = {
        {"1", "3", 10, 3},           // never faster than 10 ms
        {"99999999999", "2", 65535, 2},
        {"35", "0", 35, 2},          // a step below 1 keeps the earlier one
        {"40", "-4", 40, 2},
        {"20", "", 20, 2},
    };
    ASSERT_TRUE(start());
    // Each case rewrites both lines of one file and polls, so a case's step can keep the one left
    // by the case before (2 in the rows that follow "2").
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        writeMcf(withLine(withLine(messageLines(), rl::mcf::Speed, QString::fromLatin1(c.speed)), rl::mcf::PixelsPerTick,
                          QString::fromLatin1(c.pixels)));
        poll();
        EXPECT_EQ(core->tmrTick.interval(), c.interval);
        EXPECT_EQ(core->state().pixelsPerTick, c.step);
    }
}

TEST_F(AgentTest, AShortFileChangesNothingAndIsReadAgainWhenComplete) {
    // The first message expires 600 s after kStart, so the later part of the test can watch it
    // expire while the cut file is pending.
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("First"), QString::number(rl::fileTimeFromDateTime(kStart.addSecs(600)))));
    ASSERT_TRUE(start());
    banner.calls.clear();
    // A file caught half-written.
    writeMcf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 5));
    poll();
    // Five lines read as Error 62, changing neither the banner nor the shown message.
    EXPECT_TRUE(logHas(QStringLiteral("Error 62 occurred in tmrStatus at line ")));
    EXPECT_TRUE(banner.calls.isEmpty());
    EXPECT_EQ(core->state().messageType, QStringLiteral("Info"));
    // The old message still expires...
    clock.advanceMs(601 * 1000);
    poll();
    EXPECT_TRUE(logHas(QStringLiteral("Message has expired (at '")));
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade down"), QStringLiteral("hide")}));
    // ...and the finished file is read at the next poll.
    writeMcf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")));
    poll();
    EXPECT_EQ(core->state().messageType, QStringLiteral("Critical"));
    EXPECT_TRUE(core->state().messageLive);
}

TEST_F(AgentTest, TheWaylandNoteIsWrittenOnceNotAtEveryPoll) {
    // Windows that cannot place themselves: the agent logs a note about it once over two polls
    // that each read a new file, not once at each.
    core->windowsPlaceThemselves = [] { return false; };
    writeMcf(messageLines());
    ASSERT_TRUE(start());
    writeMcf(messageLines(QStringLiteral("Warning"), QStringLiteral("Second")));
    poll();
    EXPECT_EQ(logCount(QStringLiteral("Polling...")), 2);
    EXPECT_EQ(log().filter(QStringLiteral("can neither place itself nor stay above")).size(), 1);
}

TEST_F(AgentTest, AFileThatDoesNotReadWholeLeavesTheBannerAsItIs) {
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("Standing")));
    ASSERT_TRUE(start());
    ASSERT_TRUE(core->state().messageLive);
    // The whole file for the second message; the cases below are cut forms of it.
    const QByteArray whole = rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")));
    const QString path = site_.filePath(rl::mcf::kFileName);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"the first twelve lines", rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 12))},
        {"cut inside the expiry", whole.left(whole.size() - 8)},
        {"cut inside the message", whole.left(whole.indexOf("Second") + 3)},
        // Ten lines, the tenth cut: a font size of 12 would read as 1.
        {"cut inside the font size", rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 10)).chopped(3)},
        {"the first 25 lines without their last line end", rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 25)).chopped(2)},
        {"no line end after the expiry", whole.chopped(2)},
        // 28 whole lines and a 29th of a byte-order mark and the first byte of a character: its text
        // ends with the line end of an older layout's last line, its bytes inside a line.
        {"the last line a byte-order mark and a cut character",
         rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 28)) + "\xef\xbb\xbf\xc3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        banner.calls.clear();
        // Written as writeMcfBytes would, but closed before the poll so the agent reads a finished
        // file on disk.
        rl::writeFileBytes(path, c.bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++fileVersion_), QFileDevice::FileModificationTime);
        file.close();
        poll();
        // Every cut form leaves the banner untouched and the first message live, and is not taken
        // as read: once the file is whole, the next poll reads it.
        EXPECT_TRUE(banner.calls.isEmpty());
        EXPECT_EQ(core->state().messageType, QStringLiteral("Info"));
        EXPECT_TRUE(core->state().messageLive);
    }
    EXPECT_TRUE(logHas(QStringLiteral("Warning: Message file '") + site_.path() +
                       QStringLiteral("/RunlineMessage.rnl' is incomplete and is left unread")));
    // Once whole it is read, though its time stamp may not have changed since.
    rl::writeFileBytes(path, whole);
    poll();
    EXPECT_EQ(core->state().messageType, QStringLiteral("Critical"));
}

TEST_F(AgentTest, AFileWhoseValuesCannotBeUsedLeavesTheShownMessageAsItWas) {
    // The live message expires in ten minutes; each file below is refused before anything changes.
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("Standing"),
                          QString::number(rl::fileTimeFromDateTime(kStart.addSecs(600)))));
    ASSERT_TRUE(start());
    ASSERT_TRUE(core->state().messageLive);
    // Every case asks for a logo (IncludeLogo 1), so an empty call list also shows the logo was
    // not loaded before the file was refused.
    const QStringList next = withLine(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")), rl::mcf::IncludeLogo,
                                      QStringLiteral("1"));
    const struct {
        const char* name;
        QStringList lines;
        const char* error;
    } cases[] = {
        // The first seven lines of a file, whole as far as they go: the oldest layout, no font size.
        {"cut after line 7", next.mid(0, 7), "Error 13 occurred in tmrStatus at line"},
        {"a font size that is no number", withLine(next, rl::mcf::FontSize, QStringLiteral("large")), "Error 13 occurred in tmrStatus at line"},
        {"an older expiry that is no date", withLine(withLine(next, rl::mcf::Expiry, QString()), rl::mcf::LegacyExpiry,
                                                     QStringLiteral("TIMEOUT soon")), "Error 13 occurred in tmrStatus at line"},
        {"a width past 16 bits", withLine(next, rl::mcf::WidthPercent, QStringLiteral("70000")), "Error 6 occurred in tmrStatus at line"},
        {"a colour past 32 bits", withLine(next, rl::mcf::Background, QStringLiteral("99999999999")), "Error 6 occurred in tmrStatus at line"},
        {"a left past 32 bits", withLine(next, rl::mcf::XLeft, QStringLiteral("-99999999999")), "Error 6 occurred in tmrStatus at line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        banner.calls.clear();
        // writeMcf gives each case a new time stamp, so each one is read once.
        writeMcf(c.lines);
        poll();
        EXPECT_TRUE(logHas(QString::fromLatin1(c.error)));
        // No fade, no hide, not even the logo the file asks for.
        EXPECT_EQ(banner.calls, QStringList());
        EXPECT_TRUE(core->state().messageLive);
        EXPECT_EQ(core->state().messageType, QStringLiteral("Info"));
        EXPECT_EQ(core->state().caption, QStringLiteral("Standing"));
        EXPECT_FALSE(core->state().fadedOut);
        // Read once: the same file is not read again at the next poll.
        const int changes = logCount(changedLine());
        poll();
        EXPECT_EQ(logCount(changedLine()), changes);
    }
    // The shown message keeps its expiry.
    clock.advanceMs(601 * 1000);
    poll();
    EXPECT_TRUE(logHas(QStringLiteral("Message has expired (at '")));
    EXPECT_FALSE(core->state().messageLive);
}

// ---------------------------------------------------------------------------------------------
// Commands, expiry and the text

TEST_F(AgentTest, AFileFarTooLargeForAMessageIsLeftUnreadAndTheBannerKept) {
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("First")));
    ASSERT_TRUE(start());
    banner.calls.clear();
    // A message of 300 KiB makes a file too large to read: it is refused and the banner and live
    // message are left as they were.
    writeMcf(messageLines(QStringLiteral("Critical"), QString(300 * 1024, QLatin1Char('x'))));
    poll();
    EXPECT_TRUE(logHas(QStringLiteral("Warning: Message file '") + site_.path() +
                       QStringLiteral("/RunlineMessage.rnl' is too large to be a message file")));
    EXPECT_TRUE(banner.calls.isEmpty());
    EXPECT_EQ(core->state().messageType, QStringLiteral("Info"));
    EXPECT_TRUE(core->state().messageLive);
    // A long message of a reasonable size is still read.
    writeMcf(messageLines(QStringLiteral("Warning"), QString(100 * 1024, QLatin1Char('y'))));
    poll();
    EXPECT_EQ(core->state().messageType, QStringLiteral("Warning"));
    EXPECT_EQ(core->state().messageText.size(), 100 * 1024);
}

TEST_F(AgentTest, AFileLargerThanItsSizeSaidIsReadOnlyToTheLimit) {
    // A file that grows between the look at its size and the read: a kernel file that says it is
    // empty and reads megabytes stands in for it.
    const QString source = QStringLiteral("/proc/kallsyms");
    // The check runs only where the kernel file says it is empty yet reads more than
    // kMaxShareFileBytes; readFileBytes is asked for at most one byte more than the limit.
    if (rl::readFileBytes(source, rl::mcf::kMaxShareFileBytes + 1).size() <= rl::mcf::kMaxShareFileBytes ||
        QFileInfo(source).size() != 0)
        GTEST_SKIP() << "no file here reads larger than its size";
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("First")));
    ASSERT_TRUE(start());
    banner.calls.clear();
    const QString path = site_.filePath(rl::mcf::kFileName);
    // The message file is replaced by a link to the kernel file, so the agent's read finds more
    // bytes than the size it looked at. It stops at the limit, logs the file as too large, and
    // keeps the shown message.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(source, path));
    poll();
    EXPECT_TRUE(logHas(QStringLiteral("Warning: Message file '") + site_.path() +
                       QStringLiteral("/RunlineMessage.rnl' is too large to be a message file")));
    EXPECT_TRUE(banner.calls.isEmpty());
    EXPECT_TRUE(core->state().messageLive);
}

TEST_F(AgentTest, ClearTakesTheBannerDownAndStillAppliesTheSettings) {
    writeMcf(messageLines());
    ASSERT_TRUE(start());
    banner.calls.clear();
    // CLEAR with custom menu settings; the indexes are the line constants minus 1, as withLine
    // uses them.
    QStringList clear = messageLines(QStringLiteral("CLEAR"), QStringLiteral("(none)"));
    clear[rl::mcf::ShowCustomItem - 1] = QStringLiteral("1");
    clear[rl::mcf::CustomItemText - 1] = QStringLiteral("Intranet");
    clear[rl::mcf::CustomItemUrl - 1] = QStringLiteral("http://intranet/");
    writeMcf(clear);
    poll();
    EXPECT_TRUE(logHas(QStringLiteral("Runline Agent instructed to clear messages!")));
    // CLEAR fades the banner down, hides it and stops the scroll timer, and still takes the file's
    // custom menu settings into the agent's globals.
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade down"), QStringLiteral("hide")}));
    EXPECT_FALSE(core->state().messageLive);
    EXPECT_FALSE(core->tmrTick.isActive());
    EXPECT_TRUE(g::ShowCustomMenu);
    EXPECT_EQ(g::CustomMenuText, QStringLiteral("Intranet"));
    EXPECT_EQ(g::CustomMenuURL, QStringLiteral("http://intranet/"));
}

TEST_F(AgentTest, TerminateEndsTheAgentAfterTakingItsTrayIconAway) {
    writeMcf(messageLines());
    ASSERT_TRUE(start());
    // Marked as in the tray, so that TERMINATE's removal of the tray icon shows in the banner's
    // calls.
    core->state().inTray = true;
    banner.calls.clear();
    writeMcf(messageLines(QStringLiteral("terminate"), QStringLiteral("(none)")));
    poll();
    // Exit code 0, recorded through the seam. The log is closed and the status timer stopped, so
    // no later poll runs.
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(core->terminated());
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade down"), QStringLiteral("hide"),
                                              QStringLiteral("remove tray icon")}));
    EXPECT_FALSE(g::AgentLogOn());
    EXPECT_TRUE(logHas(QStringLiteral("Runline Agent instructed to Terminate!")));
    EXPECT_FALSE(core->tmrStatus.isActive());
}

TEST_F(AgentTest, ExpiryAtArrivalAndAtLaterPolls) {
    // fileTime gives the newer expiry as a number and legacy the older "TIMEOUT" form, each
    // seconds from kStart.
    const auto fileTime = [](qint64 seconds) { return QString::number(rl::fileTimeFromDateTime(kStart.addSecs(seconds))); };
    const auto legacy = [](qint64 seconds) { return QStringLiteral("TIMEOUT ") + rl::formatDateTime(kStart.addSecs(seconds)); };
    const struct {
        const char* name;
        QString line4;
        QString line29;
        bool shownAtArrival;
        // Checked after the clock moves two minutes and one counted tick polls again.
        bool expiresLater; // after the clock moves on by two minutes
    } cases[] = {
        {"FILETIME equal to now", QStringLiteral("TIMEOUT NEVER"), fileTime(0), false, false},
        {"FILETIME one tick later", QStringLiteral("TIMEOUT NEVER"), QString::number(rl::fileTimeFromDateTime(kStart) + 1), true, true},
        {"FILETIME in a minute", QStringLiteral("TIMEOUT NEVER"), fileTime(60), true, true},
        {"never", legacy(-60), rl::mcf::kNeverText, true, false},
        {"older form, past", legacy(-1), QString(), false, false},
        {"older form, now", legacy(0), QString(), false, false},
        {"older form, in a minute", legacy(60), QString(), true, true},
        {"older form, short date", QStringLiteral("TIMEOUT 4/3/2026 10:01:00"), QString(), true, true},
        {"older form, never", QStringLiteral("timeout never"), QString(), true, false},
    };
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at kStart again; the previous case left the clock two minutes later.
        clock.set(kStart);
        writeMcf(messageLines(QStringLiteral("Info"), QString::fromLatin1(c.name), c.line29).replaceInStrings(QStringLiteral("TIMEOUT NEVER"), c.line4));
        banner.calls.clear();
        poll();
        EXPECT_EQ(banner.calls.contains(QStringLiteral("caption ") + QString::fromLatin1(c.name)), c.shownAtArrival);
        EXPECT_EQ(core->state().messageLive, c.shownAtArrival);
        clock.advanceMs(120 * 1000);
        // Without /POLLRATE the start-up rate counts one tick per poll, so this tick polls.
        core->tmrStatus_Timer(); // a tick that is counted (poll rate 1)
        waitForPoll();
        // An expiry equal to the time of arrival counts as already expired; one tick later is
        // shown and then expires. In the older form, one second past and "now" both refuse the
        // message.
        EXPECT_EQ(core->state().messageLive, c.shownAtArrival && !c.expiresLater);
    }
    EXPECT_TRUE(logHas(QStringLiteral("Message will not be shown as it'd ALREADY expired on '")));
    EXPECT_TRUE(logHas(QStringLiteral("Message will not be shown as it'd ALREADY expired on 04/03/2026 09:59:59")));
    EXPECT_TRUE(logHas(QStringLiteral("Message has expired (at 04/03/2026 10:01:00) - removing from screen")));
}

TEST_F(AgentTest, TimeOnPrefixesTheReceiptTime) {
    // The clock is set before start, so the receipt time in the prefix is that instant.
    clock.set(QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9), Qt::UTC));
    writeMcf(withLine(messageLines(QStringLiteral("Info"), QStringLiteral("Coffee")), rl::mcf::TimeStamp, QStringLiteral("time on")));
    ASSERT_TRUE(start());
    // With the time-stamp line "time on" (lower case), the text gets the receipt time as a prefix,
    // and the caption is the text as it stands.
    EXPECT_EQ(core->state().messageText, QStringLiteral("[Message received at 14:05:09]>> Coffee"));
    EXPECT_EQ(core->state().caption, core->state().messageText);
}

TEST_F(AgentTest, TranslateFillsVariablesAndKeepsAPlainCaption) {
    qputenv("RUNLINE_TEST_ROOM", "Room 4");
    // The variable is named in lower case between double percent signs, and the environment holds
    // it in upper case; the caption gets its value.
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("Meet in %%runline_test_room%%")));
    ASSERT_TRUE(start());
    EXPECT_EQ(core->state().caption, QStringLiteral("Meet in Room 4"));
    // A text without variables gives the caption as it stands.
    EXPECT_EQ(core->Translate(QStringLiteral("anything")), QStringLiteral("Meet in Room 4"));
    qunsetenv("RUNLINE_TEST_ROOM");
}

// ---------------------------------------------------------------------------------------------
// Suppression

TEST_F(AgentTest, AMessageThatArrivesWhileSuppressedStaysLiveButHidden) {
    // An empty marker file at the root of the system drive (SystemDrive points at a temporary
    // folder): its presence suppresses the agent.
    QFile marker(systemDrive_.filePath(QStringLiteral("SuppressRunline.dat")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    writeMcf(messageLines());
    ASSERT_TRUE(start());
    EXPECT_TRUE(logHas(QStringLiteral("SuppressRunline.dat file found on System Drive, agent supressed.")));
    // The message is read and live but never faded up.
    EXPECT_TRUE(core->state().messageLive);
    EXPECT_TRUE(banner.visible().isEmpty());
    // The marker goes; unchanged polls do not bring the message up.
    ASSERT_TRUE(marker.remove());
    poll();
    EXPECT_FALSE(g::Suppressed);
    EXPECT_TRUE(banner.visible().isEmpty());
}

TEST_F(AgentTest, AFullScreenProgramSuppressesUnderTheRuleOfTheFileLastRead) {
    // Read by fullScreenTest at each poll.
    fullScreen = true;
    // Start-up's rule is on: the first poll is suppressed although the file turns the rule off.
    writeMcf(messageLines());
    ASSERT_TRUE(start());
    EXPECT_TRUE(g::Suppressed);
    EXPECT_EQ(logCount(QStringLiteral("Full screen application detected, agent supressed.")), 1);
    EXPECT_TRUE(banner.visible().isEmpty());
    // Now the rule is off: a new message is shown despite the full-screen window.
    writeMcf(messageLines(QStringLiteral("Info"), QStringLiteral("Second")));
    poll();
    EXPECT_FALSE(g::Suppressed);
    EXPECT_EQ(banner.visible(), QStringList {QStringLiteral("fade up")});
    // A file that turns it on again suppresses the next message.
    banner.calls.clear();
    // The SuppressFullScreen line set to 1 turns the rule on for the polls after this file.
    writeMcf(withLine(messageLines(QStringLiteral("Info"), QStringLiteral("Third")), rl::mcf::SuppressFullScreen, QStringLiteral("1")));
    poll();
    EXPECT_TRUE(g::Suppressed);
    // Left faded down, the banner leaves the screen rather than stand over the full-screen window.
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade down"), QStringLiteral("hide")}));
}

TEST_F(AgentTest, AnAddressInASuppressedRangeHidesTheMessage) {
    // The only address is outside the range, so the file with that range is shown.
    localAddresses = QStringLiteral("10.0.0.5");
    writeMcf(withLine(messageLines(), rl::mcf::SuppressIpRanges, QStringLiteral("192.168.0.0-192.168.255.255")));
    ASSERT_TRUE(start());
    EXPECT_FALSE(g::Suppressed);
    // The network came up after log-on: the addresses are read again.
    localAddresses = QStringLiteral("10.0.0.5+192.168.1.10");
    writeMcf(withLine(messageLines(QStringLiteral("Info"), QStringLiteral("Again")), rl::mcf::SuppressIpRanges,
                      QStringLiteral("192.168.0.0-192.168.255.255")));
    banner.calls.clear();
    poll();
    EXPECT_TRUE(g::Suppressed);
    EXPECT_TRUE(logHas(QStringLiteral("Local IP falls within suppressed IP ranges, agent supressed.")));
    EXPECT_EQ(g::LocalIPList, QStringLiteral("10.0.0.5+192.168.1.10"));
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade down"), QStringLiteral("hide")}));
}

// ---------------------------------------------------------------------------------------------
// The logo

TEST_F(AgentTest, ALogoIsLoadedAndABadOneDoesNotStopAClear) {
    // A 40 by 20 red PNG, saved so the banner reports its size when it loads.
    const QString good = temp_.filePath(QStringLiteral("logo.png"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(good));
    writeMcf(withLine(withLine(messageLines(), rl::mcf::IncludeLogo, QStringLiteral("1")), rl::mcf::LogoPath, good));
    ASSERT_TRUE(start());
    EXPECT_TRUE(banner.calls.contains(QStringLiteral("logo 40x20")));
    EXPECT_TRUE(core->state().logoShown);

    // A file with a picture's extension and text inside: the load fails and is logged, no logo is
    // left shown, and the CLEAR in the same file is still carried out.
    const QString bad = temp_.filePath(QStringLiteral("logo.bmp"));
    rl::writeFileBytes(bad, "not a picture");
    writeMcf(withLine(withLine(messageLines(QStringLiteral("CLEAR"), QStringLiteral("(none)")), rl::mcf::IncludeLogo,
                               QStringLiteral("1")),
                      rl::mcf::LogoPath, bad));
    poll();
    EXPECT_TRUE(logHas(QStringLiteral("Warning: Logo '") + bad + QStringLiteral("' could not be loaded")));
    EXPECT_FALSE(core->state().logoShown);
    EXPECT_FALSE(core->state().messageLive);
}

TEST_F(AgentTest, ALogoPathNamingAPipeDoesNotHoldThePoll) {
    const QString pipe = temp_.filePath(QStringLiteral("logo.png"));
    // A named pipe in the logo's place; opening it to read would block until a writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A reader stuck on the pipe is set free (and counted) by writing to it from the side.
    std::atomic<bool> readerWaited = false;
    std::atomic<bool> done = false;
    // Non-blocking write opens of a pipe succeed only while a reader has it open, so each success
    // means the agent opened the pipe. The thread tries for up to 200 × 20 ms = 4 s, or until done
    // is set.
    std::thread unblocker([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerWaited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    writeMcf(withLine(withLine(messageLines(), rl::mcf::IncludeLogo, QStringLiteral("1")), rl::mcf::LogoPath, pipe));
    const bool started = start();
    done = true;
    // Joined before any ASSERT can leave the test, so the thread never outlives the pipe or the
    // flags it reads.
    unblocker.join();
    ASSERT_TRUE(started);
    // The agent never opened the pipe: the logo is logged as not loaded and the message is still
    // shown without it.
    EXPECT_FALSE(readerWaited);
    EXPECT_TRUE(logHas(QStringLiteral("Warning: Logo '") + pipe + QStringLiteral("' could not be loaded")));
    EXPECT_FALSE(core->state().logoShown);
    EXPECT_TRUE(core->state().messageLive);
}

// ---------------------------------------------------------------------------------------------
// The poll over HTTP

class AgentHttpTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        // A fresh local server for each test, made after the base fixture has set up the
        // environment.
        web = std::make_unique<rltest::HttpServer>();
    }

    bool startHttp(const QString& switches = QStringLiteral(" /DEBUG")) {
        // The address of a folder on the server; the agent asks for the file in it.
        const bool started = core->start(QStringLiteral("/MESSAGEFILE=") + web->url(QStringLiteral("/site")) + switches);
        waitForPoll();
        return started;
    }

    void serve(const QStringList& lines, const QString& name = rl::mcf::kAgentFileName) {
        // Stored under the agent's file name unless a test gives the console's lower-case one.
        web->putFile(QStringLiteral("/site/") + name, rl::joinLinesCrlf(lines));
    }

    // Requests for either spelling of the file, so the count holds whichever name the agent asked
    // for.
    int gets() const {
        return web->requestCount(QStringLiteral("/site/RunlineMessage.rnl")) +
               web->requestCount(QStringLiteral("/site/runlinemessage.rnl"));
    }

    QString httpChangedLine() const {
        // The changed line for the folder's address as the agent logs it, always with the agent's
        // spelling of the file name.
        return QStringLiteral("MCF '") + web->url(QStringLiteral("/site")) + QStringLiteral("/RunlineMessage.rnl' changed. Re-reading");
    }

    std::unique_ptr<rltest::HttpServer> web;
};

TEST_F(AgentHttpTest, OneGetPerCountedOrForcedPollAndTheSameTextIsReadOnce) {
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Over the web")));
    // Start-up fetches once. With a poll rate of 2, the first tick fetches nothing and the second
    // fetches; refresh fetches at once.
    ASSERT_TRUE(startHttp(QStringLiteral(" /DEBUG /POLLRATE=2")));
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(core->state().caption, QStringLiteral("Over the web"));
    core->tmrStatus_Timer();
    waitForPoll();
    EXPECT_EQ(gets(), 1);
    core->tmrStatus_Timer();
    waitForPoll();
    EXPECT_EQ(gets(), 2);
    poll();
    EXPECT_EQ(gets(), 3);
    // Three fetches of the same body give one read and one fade up: an unchanged body counts as
    // the same file.
    EXPECT_EQ(logCount(httpChangedLine()), 1);
    EXPECT_EQ(banner.visible(), QStringList {QStringLiteral("fade up")});
    // The copy in the temporary folder.
    EXPECT_EQ(rl::readFileBytes(AgentCore::httpCachePath()), rl::joinLinesCrlf(messageLines(QStringLiteral("Info"), QStringLiteral("Over the web"))));
    // A new text is read at once.
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Second")));
    poll();
    EXPECT_EQ(logCount(httpChangedLine()), 2);
    EXPECT_EQ(core->state().caption, QStringLiteral("Second"));
}

TEST_F(AgentHttpTest, TheConsolesLowerCaseNameIsAskedForAfterA404) {
    // Served only under the console's lower-case name: the agent's name draws a 404 and the
    // lower-case one is asked for next, once each.
    serve(messageLines(), rl::mcf::kFileName);
    ASSERT_TRUE(startHttp());
    EXPECT_EQ(web->requestCount(QStringLiteral("/site/RunlineMessage.rnl")), 1);
    EXPECT_EQ(web->requestCount(QStringLiteral("/site/runlinemessage.rnl")), 1);
    EXPECT_TRUE(core->state().messageLive);
}

TEST_F(AgentHttpTest, AnAddressEndingInASlashAsksForTheSameFileAndTheLogNamesTheFileRead) {
    const QString upper = rl::mcf::kAgentFileName;
    const QString lower = rl::mcf::kFileName;
    const struct {
        const char* name;
        QString address;
        QString served;
    } cases[] = {
        {"the address as written", QStringLiteral("/site"), upper},
        {"the address as copied, with its last slash", QStringLiteral("/site/"), upper},
        {"two slashes", QStringLiteral("/site//"), upper},
        {"the console's lower-case name", QStringLiteral("/site"), lower},
        {"the lower-case name, the address with its last slash", QStringLiteral("/site/"), lower},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new agent and server for each address: the counts and the log are its own.
        core.reset();
        g::CloseAgentLog();
        web = std::make_unique<rltest::HttpServer>();
        core = std::make_unique<AgentCore>(banner);
        core->fullScreenTest = [this] { return fullScreen; };
        core->localAddresses = [this] { return localAddresses; };
        serve(messageLines(), c.served);
        ASSERT_TRUE(core->start(QStringLiteral("/MESSAGEFILE=") + web->url(c.address) + QStringLiteral(" /DEBUG")));
        waitForPoll();

        // The agent's name first, the console's after a 404, each in the one folder and nothing else.
        const int lowerGets = c.served == lower ? 1 : 0;
        EXPECT_EQ(web->requestCount(QStringLiteral("/site/") + upper), 1);
        EXPECT_EQ(web->requestCount(QStringLiteral("/site/") + lower), lowerGets);
        // No request other than these two (no extra slashes, no other folder); lastRequest is
        // printed if one more came.
        EXPECT_EQ(web->requests().size(), 1 + lowerGets) << web->lastRequest().toStdString();
        // The changed line names the file that answered, so a lower-case name is logged as it was
        // fetched.
        EXPECT_EQ(logCount(QStringLiteral("MCF '") + web->url(QStringLiteral("/site/") + c.served) +
                           QStringLiteral("' changed. Re-reading")),
                  1)
            << log().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(core->state().messageLive);
    }
}

TEST_F(AgentHttpTest, FailedFetchesChangeNothing) {
    // 700 ms, so the server that waits 3000 ms counts as silent.
    rl::InternetTimeoutMs = 700;
    // Live for ten minutes from kStart, so the failed fetches below can be watched not taking it
    // down.
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Standing"), QString::number(rl::fileTimeFromDateTime(kStart.addSecs(600)))));
    ASSERT_TRUE(startHttp());
    ASSERT_TRUE(core->state().messageLive);
    using Answer = rltest::HttpServer::Answer;
    const struct {
        const char* name;
        Answer answer;
        const char* warning;
    } cases[] = {
        {"not found", Answer {.status = 404}, "Warning: Unexpected content returned from GetHTTP file"},
        {"silent server", Answer {.delayMs = 3000}, "Warning: Unexpected content returned from GetHTTP file"},
        {"error page", Answer {.status = 500, .body = QByteArray("<html>Internal error</html>")},
         "Warning: Invalid content returned from GetHTTP file"},
        {"kind in capitals", Answer {.body = rl::joinLinesCrlf(messageLines(QStringLiteral("INFO")))},
         "Warning: Invalid content returned from GetHTTP file"},
        {"empty body", Answer {.body = QByteArray()}, "Warning: Unexpected content returned from GetHTTP file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "*" gives every request this answer until the next setAnswer.
        web->setAnswer(QStringLiteral("*"), c.answer);
        banner.calls.clear();
        poll();
        // Each failure ends the poll with its warning as the last log line. The banner is
        // untouched, the body first read is still the only one read, and the message stays live.
        EXPECT_EQ(log().last(), QString::fromLatin1(c.warning));
        EXPECT_TRUE(banner.calls.isEmpty());
        EXPECT_EQ(logCount(httpChangedLine()), 1);
        EXPECT_TRUE(core->state().messageLive);
    }
    // A failed fetch still lets the live message expire.
    clock.advanceMs(601 * 1000);
    poll();
    EXPECT_FALSE(core->state().messageLive);
    // A server that is gone: the connection is refused.
    const QString unexpected = QStringLiteral("Warning: Unexpected content returned from GetHTTP file");
    const int before = logCount(unexpected);
    // With the server gone the connection is refused: one more "unexpected content" warning, with
    // the failed open logged.
    web.reset();
    poll();
    EXPECT_EQ(logCount(unexpected), before + 1);
    EXPECT_TRUE(logHas(QStringLiteral("WARNING: InternetOpenUrl failed")));
}

TEST_F(AgentHttpTest, ABodyCutAtTheByteLimitLosesItsUnfinishedLine) {
    // Line 28 (the logo path) runs past byte 2048: lines 1 to 27 are whole.
    QStringList lines = messageLines(QStringLiteral("Info"), QStringLiteral("Long"));
    lines[rl::mcf::LogoPath - 1] = QString(2100, QLatin1Char('x'));
    serve(lines);
    ASSERT_TRUE(startHttp());
    EXPECT_EQ(logCount(QStringLiteral("Warning: Appear to be reading from a pre-v1.5 message file")), 1);
    EXPECT_EQ(logCount(QStringLiteral("Path to Logo: ''")), 1);
    EXPECT_TRUE(core->state().messageLive);
}

// Over HTTP, whole and cut at the byte limit alike (line 28 runs past byte 2048).
TEST_F(AgentHttpTest, EachLineOfTheMessageFileReadsInItsOwnEncoding) {
    for (const int logoBytes : {0, 2100}) {
        SCOPED_TRACE(logoBytes);
        web->putFile(QStringLiteral("/site/") + rl::mcf::kAgentFileName,
                     mixedEncodingMessage(QString(logoBytes, QLatin1Char('x'))));
        // The first round starts the agent; the second polls the one already running.
        if (logoBytes == 0)
            ASSERT_TRUE(startHttp());
        else
            poll();
        EXPECT_TRUE(core->state().messageLive);
        EXPECT_EQ(core->state().caption, QString::fromUtf8("Hello w\xc3\xb6rld"));
    }
    // The message is logged in each round because the body changed with its logo path.
    EXPECT_EQ(logCount(QString::fromUtf8("Message: 'Hello w\xc3\xb6rld'")), 2);
}

TEST_F(AgentHttpTest, AReplyOfTheFirstLinesOnlyLeavesTheBannerAsItIs) {
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Standing")));
    ASSERT_TRUE(startHttp());
    ASSERT_TRUE(core->state().messageLive);
    const QByteArray whole = rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")));
    // A body of the first twelve lines, one cut inside the expiry, and 28 lines followed by a
    // byte-order mark and the first byte of a character: each is logged as incomplete, leaving the
    // standing message on screen.
    for (const QByteArray& cut : {rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 12)),
                                  whole.left(whole.size() - 8),
                                  // 28 lines and a last of a byte-order mark and a cut character.
                                  rl::joinLinesCrlf(messageLines(QStringLiteral("Critical"), QStringLiteral("Second")).mid(0, 28)) +
                                      "\xef\xbb\xbf\xc3"}) {
        banner.calls.clear();
        web->putFile(QStringLiteral("/site/RunlineMessage.rnl"), cut);
        poll();
        EXPECT_EQ(log().last(), QStringLiteral("Warning: Incomplete content returned from GetHTTP file"));
        EXPECT_TRUE(banner.calls.isEmpty());
        EXPECT_EQ(core->state().caption, QStringLiteral("Standing"));
        EXPECT_TRUE(core->state().messageLive);
    }
    // A reply that stops before its end (its length, or its last chunk) is the same cut.
    for (const rltest::HttpServer::Answer& answer :
         {rltest::HttpServer::Answer {.stopAfter = 100}, rltest::HttpServer::Answer {.stopAfter = 100, .chunked = true}}) {
        banner.calls.clear();
        web->putFile(QStringLiteral("/site/RunlineMessage.rnl"), whole);
        web->setAnswer(QStringLiteral("/site/RunlineMessage.rnl"), answer);
        poll();
        EXPECT_EQ(log().last(), QStringLiteral("Warning: Incomplete content returned from GetHTTP file"));
        EXPECT_TRUE(banner.calls.isEmpty());
        EXPECT_EQ(core->state().caption, QStringLiteral("Standing"));
    }
    web->clearAnswers();
    // The console's web upload stores the file without its last line end: that reads whole.
    web->putFile(QStringLiteral("/site/RunlineMessage.rnl"), whole.left(whole.size() - 2));
    poll();
    EXPECT_EQ(core->state().caption, QStringLiteral("Second"));
}

TEST_F(AgentHttpTest, ATickDuringASlowPollStillCounts) {
    serve(messageLines());
    // Poll rate 2; start-up's fetch is the first.
    ASSERT_TRUE(startHttp(QStringLiteral(" /DEBUG /POLLRATE=2")));
    ASSERT_EQ(gets(), 1);
    core->tmrStatus_Timer(); // one tick of two
    web->setAnswer(QStringLiteral("*"), rltest::HttpServer::Answer {.delayMs = 1500});
    core->tmrStatus_Timer(); // the second: the poll starts and waits on the server
    ASSERT_TRUE(core->pollInProgress());
    // These two ticks arrive while the slow fetch is out; they still count, completing a count of
    // two.
    core->tmrStatus_Timer(); // a tick while it waits
    core->tmrStatus_Timer(); // and another: the count of two is complete
    // The poll the ticks counted towards runs as soon as the slow one has ended.
    EXPECT_TRUE(QTest::qWaitFor([this] { return gets() == 3; }, 10000));
    waitForPoll();
    web->clearAnswers();
    // The held poll left the counter at 0, so one tick is half a count and starts nothing.
    EXPECT_EQ(core->state().pollTickCounter, 0);
    core->tmrStatus_Timer();
    EXPECT_FALSE(core->pollInProgress()) << "the next poll is a whole count away";
}

TEST_F(AgentHttpTest, AFailedCacheWriteLosesNoMessage) {
    // A folder made where the cached copy goes, so writing the copy fails.
    ASSERT_TRUE(QDir().mkpath(AgentCore::httpCachePath()));
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Kept")));
    ASSERT_TRUE(startHttp());
    // The failed write is logged with its error number, and the message fetched is still read and
    // shown.
    EXPECT_TRUE(logHas(QStringLiteral("Error # 75 writing '")));
    EXPECT_EQ(core->state().caption, QStringLiteral("Kept"));
    EXPECT_TRUE(core->state().messageLive);
}

TEST_F(AgentHttpTest, TheBannerKeepsScrollingWhileTheServerIsSlowAndNoSecondPollStarts) {
    serve(messageLines());
    ASSERT_TRUE(startHttp());
    ASSERT_TRUE(core->tmrTick.isActive());
    // Every fetch now waits 1500 ms before its answer.
    web->setAnswer(QStringLiteral("*"), rltest::HttpServer::Answer {.delayMs = 1500});
    int ticks = 0;
    // Counts scroll-timer ticks while the slow poll is out; at 20 ms, more than 10 means it kept
    // running.
    QObject::connect(&core->tmrTick, &rl::FormTimer::timeout, [&ticks] { ++ticks; });
    core->refresh();
    EXPECT_TRUE(core->pollInProgress());
    // The second refresh and the tick come while the fetch is out: no second fetch starts, and
    // forceNextPoll is set instead.
    core->refresh(); // a REFRESH in the middle: no second fetch now, a forced poll next
    core->tmrStatus_Timer();
    waitForPoll();
    EXPECT_GT(ticks, 10);
    // Two fetches so far: start-up's and the first refresh's.
    EXPECT_EQ(gets(), 2);
    EXPECT_TRUE(core->state().forceNextPoll);
    web->clearAnswers();
    // The forced poll runs at the next tick and fetches at once, the third.
    core->tmrStatus_Timer();
    waitForPoll();
    EXPECT_EQ(gets(), 3);
}


// A Site that answers at once and then trickles its file a byte at a time holds one poll until its
// deadline, not for the whole body: the poll is logged as stopped, and the next one gets through.
TEST_F(AgentHttpTest, ATricklingServerHoldsAPollOnlyUntilItsDeadline) {
    // A 2 s deadline for the whole poll instead of the shipped one.
    rl::InternetDeadlineMs = 2000;
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Standing")));
    ASSERT_TRUE(startHttp());
    ASSERT_TRUE(core->state().messageLive);
    // The whole file would take minutes.
    web->setAnswer(QStringLiteral("*"), rltest::HttpServer::Answer {.chunkBytes = 1, .chunkDelayMs = 200});
    QElapsedTimer elapsed;
    elapsed.start();
    poll();
    // The poll ends soon after its 2 s deadline, well before the body would: under 4.5 s with the
    // wait for the poll included.
    EXPECT_LT(elapsed.elapsed(), 4500);
    EXPECT_TRUE(logHas(QStringLiteral("WARNING: InternetReadFile stopped: the transfer reached its deadline of 2 s")));
    EXPECT_EQ(log().last(), QStringLiteral("Warning: Unexpected content returned from GetHTTP file"));
    EXPECT_TRUE(core->state().messageLive);
    // A CLEAR is read at the next poll.
    web->clearAnswers();
    serve(messageLines(QStringLiteral("CLEAR"), QStringLiteral("(none)")));
    poll();
    EXPECT_FALSE(core->state().messageLive);

    // The file and its lower-case name share one deadline: a 404 that took half of it leaves
    // the second fetch only the rest.
    rl::InternetDeadlineMs = 4000;
    // The agent's name answers 404 with a 20-byte body sent one byte per 100 ms, about 2 s of the
    // 4 s deadline. The lower-case name then trickles and is stopped at what is left, so the poll
    // ends in under 5.2 s.
    web->setAnswer(QStringLiteral("/site/RunlineMessage.rnl"),
                   rltest::HttpServer::Answer {.status = 404, .length = 20, .chunkBytes = 1, .chunkDelayMs = 100});
    web->setAnswer(QStringLiteral("/site/runlinemessage.rnl"), rltest::HttpServer::Answer {.chunkBytes = 1, .chunkDelayMs = 200});
    serve(messageLines(), rl::mcf::kFileName);
    const int lowerCaseGets = web->requestCount(QStringLiteral("/site/runlinemessage.rnl"));
    elapsed.restart();
    poll();
    EXPECT_EQ(web->requestCount(QStringLiteral("/site/runlinemessage.rnl")), lowerCaseGets + 1);
    EXPECT_LT(elapsed.elapsed(), 5200);
}

// The expiry does not wait for a fetch: a message that expires while the server trickles leaves
// the screen at the next tick, with the fetch still out.
TEST_F(AgentHttpTest, AMessageExpiresWhileATricklingServerHoldsTheFetch) {
    rl::InternetDeadlineMs = 5000;
    // Expires 60 s after kStart.
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Until ten past"),
                       QString::number(rl::fileTimeFromDateTime(kStart.addSecs(60)))));
    ASSERT_TRUE(startHttp());
    ASSERT_TRUE(core->state().messageLive);
    web->setAnswer(QStringLiteral("*"), rltest::HttpServer::Answer {.chunkBytes = 1, .chunkDelayMs = 200});
    // A poll whose fetch trickles one byte every 200 ms, under a 5 s deadline.
    core->refresh();
    ASSERT_TRUE(core->pollInProgress());
    QTest::qWait(300);
    core->tmrStatus_Timer(); // a tick before the expiry: nothing to do
    EXPECT_TRUE(core->state().messageLive);
    // 61 s past kStart, past the message's expiry.
    clock.advanceMs(61 * 1000);
    banner.calls.clear();
    // This tick expires the message (fade down, hide) while the fetch is still out.
    core->tmrStatus_Timer();
    EXPECT_TRUE(core->pollInProgress()) << "the fetch is still out";
    EXPECT_FALSE(core->state().messageLive);
    EXPECT_EQ(banner.visible(), (QStringList {QStringLiteral("fade down"), QStringLiteral("hide")}));
    EXPECT_TRUE(logHas(QStringLiteral("Message has expired (at '")));
    // The rest of the poll does not bring it back.
    web->clearAnswers();
    // The fetch then finishes with the same body as before: it is not read again, so the expired
    // message stays down.
    waitForPoll();
    EXPECT_FALSE(core->state().messageLive);
    EXPECT_EQ(logCount(httpChangedLine()), 1);
}

// The deadline as shipped: 30 s, then the poll ends and says so.
TEST_F(AgentHttpTest, ThePollsDeadlineIsThirtySeconds) {
    serve(messageLines(QStringLiteral("Info"), QStringLiteral("Standing")));
    ASSERT_TRUE(startHttp());
    // One byte every 500 ms: the body cannot finish within the deadline.
    web->setAnswer(QStringLiteral("*"), rltest::HttpServer::Answer {.chunkBytes = 1, .chunkDelayMs = 500});
    QElapsedTimer elapsed;
    elapsed.start();
    core->refresh();
    // 45 s, so the 30 s deadline can be seen ending the poll.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !core->pollInProgress(); }, 45000));
    // The poll ended between 29.5 s and 33 s after the refresh, logged its 30 s deadline, and left
    // the standing message live.
    EXPECT_GE(elapsed.elapsed(), 29500);
    EXPECT_LT(elapsed.elapsed(), 33000);
    EXPECT_TRUE(logHas(QStringLiteral("WARNING: InternetReadFile stopped: the transfer reached its deadline of 30 s")));
    EXPECT_TRUE(core->state().messageLive);
}

} // namespace
