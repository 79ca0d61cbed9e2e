#include "admin/data/options.h"
#include "admin/console/startupfiles.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace rl;
using rltest::fileBytes;

namespace {

class StartupFilesTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
        SetDefaultOptions();
    }
    QString allUsers(const QString& name) const { return QDir(AllUsersDataFolder).filePath(name); }
    QString perUser(const QString& name) const { return QDir(PerUserDataFolder).filePath(name); }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    rltest::FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
};

void setModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// The built-in settings hold no colours and no speed: a profile made from them would scroll black on
// black, or not at all. Each message type whose two colours do not differ, and a speed the dialog's
// slider does not hold, take readable stand-ins; what the settings give readably stays.
TEST_F(StartupFilesTest, DefaultProfileIsCreatedFromTheSettingsWithReadableStandIns) {
    const struct {
        const char* name;
        std::function<void()> settings;
        QByteArray head; // lines 1 to 8
    } cases[] = {
        {"built-in settings", [] {}, "Default\r\n16777215\r\n0\r\n65535\r\n0\r\n255\r\n16777215\r\n20\r\n"},
        {"warning and speed given",
         [] {
             AgentSettings.WARNINGBACKGROUND = 49407;
             AgentSettings.DEFAULTRUNLINESPEED = 15;
         },
         "Default\r\n16777215\r\n0\r\n49407\r\n0\r\n255\r\n16777215\r\n15\r\n"},
        {"all given, speed past the slider",
         [] {
             AgentSettings.INFORMATIONALBACKGROUND = 1;
             AgentSettings.INFORMATIONALFOREGROUND = 2;
             AgentSettings.WARNINGBACKGROUND = 3;
             AgentSettings.CRITICALFOREGROUND = 4;
             AgentSettings.DEFAULTRUNLINESPEED = 500;
         },
         "Default\r\n1\r\n2\r\n3\r\n0\r\n0\r\n4\r\n20\r\n"},
    };
    OpenLogFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(allUsers("AC000000.def"));
        SetDefaultOptions();
        c.settings();
        EXPECT_TRUE(PrepareDefaultAgentProfile());
        EXPECT_EQ(fileBytes(allUsers("AC000000.def")),
                  c.head + "85\r\nVerdana\r\n9\r\n1\r\n\r\n0\r\n1\r\n0\r\n"
                           "Intranet status page\r\nhttp://intranet.example/runline-status\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                           "0\r\n0\r\n(Use ellipse to choose logo file)\r\n");
        EXPECT_EQ(ActiveProfileDescription, "Default");
    }
    const QString log = QString::fromUtf8(fileBytes(allUsers(kTraceLogName)));
    EXPECT_TRUE(log.contains("   Checking for default Agent configuration file...\r\n"));
    EXPECT_TRUE(log.contains("    ... doesn't exist, creating.\r\n"));
}

TEST_F(StartupFilesTest, ExistingDefaultProfileIsLoadedUnchanged) {
    AgentSettings.DEFAULTRUNLINESPEED = 99;
    QByteArray profile =
        "Kept\r\n255\r\n0\r\n65535\r\n0\r\n255\r\n16777215\r\n20\r\n90\r\nArial\r\n10\r\n0\r\n\r\n1\r\n2\r\n"
        "0\r\n\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\n";
    ASSERT_TRUE(rltest::putBytes(allUsers("ac000000.DEF"), profile));
    EXPECT_TRUE(PrepareDefaultAgentProfile());
    EXPECT_EQ(fileBytes(allUsers("ac000000.DEF")), profile);
    EXPECT_FALSE(QFile::exists(allUsers("AC000000.def")));
    EXPECT_EQ(ActiveProfileDescription, "Kept");
    EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, 20);
}

TEST_F(StartupFilesTest, WhatStandsInTheDefaultProfilesPlaceIsRefusedNotReplaced) {
    const QRegularExpression refused(
        "^ERROR: Unexpected error # 75 \\(Path/File access error\\) occurred at line \\d+ in LoadAgentConfigFile$");
    OpenLogFile();

    // A named pipe: neither waited on nor replaced by a new regular file.
    bool loaded = true;
    EXPECT_TRUE(rltest::returnsPromptlyOnPipe(allUsers("AC000000.def"), [&] { loaded = PrepareDefaultAgentProfile(); }));
    EXPECT_FALSE(loaded);
    const QFileInfo pipe(allUsers("AC000000.def"));
    EXPECT_TRUE(pipe.exists() && !pipe.isFile());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(refused.match(boxes.shown()[0].text).hasMatch()) << boxes.shown()[0].text.toStdString();
    ASSERT_TRUE(QFile::remove(allUsers("AC000000.def")));

    // A folder: the same error, and the start-up goes on.
    boxes.clear();
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("AC000000.def"));
    EXPECT_FALSE(PrepareDefaultAgentProfile());
    EXPECT_TRUE(QFileInfo(allUsers("AC000000.def")).isDir());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(refused.match(boxes.shown()[0].text).hasMatch()) << boxes.shown()[0].text.toStdString();
}

TEST_F(StartupFilesTest, SurveyPromptTwoStartsInNineUntilAccepted) {
    std::deque<double> draws;
    seams().random = [&draws] {
        const double next = draws.front();
        draws.pop_front();
        return next;
    };
    // Draws of 0 to 8: 0 and 1 show the prompt.
    const struct {
        double random;
        bool due;
    } cases[] = {{0.0, true},      {0.2, true},  {2.0 / 9 - 1e-9, true},
                 {2.0 / 9, false}, {0.5, false}, {0.999, false}};
    for (const auto& c : cases) {
        draws.push_back(c.random);
        EXPECT_EQ(SurveyPromptDue(), c.due) << c.random;
    }

    QStringList opened;
    seams().openDocument = [&opened](const QString& target) {
        opened << target;
        return true;
    };
    boxes.answer(MsgAnswer::No);
    EXPECT_FALSE(AskForSurvey("https://survey.example/runline"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Information);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith("guide Runlines future development.\r\n\r\nWould you like to "
                                               "launch the short Runline survey in your browser?"));
    draws.push_back(0.0);
    EXPECT_TRUE(SurveyPromptDue());

    boxes.answer(MsgAnswer::Yes);
    EXPECT_TRUE(AskForSurvey("https://survey.example/runline"));
    EXPECT_EQ(opened, QStringList{"https://survey.example/runline"});
    EXPECT_TRUE(QFile::exists(perUser("survey.rl")));
    draws.push_back(0.0);
    EXPECT_FALSE(SurveyPromptDue());
}

TEST_F(StartupFilesTest, UpdateCheckIsDueAfterSevenDaysAWeek) {
    const QString marker = allUsers("LastUpdateCheck.date");
    UPDATECHECKFREQUENCY = 4;
    EXPECT_TRUE(UpdateCheckDue()) << "no marker yet";
    ASSERT_TRUE(rltest::putBytes(marker, ""));
    const struct {
        int frequency;
        int daysAgo;
        bool due;
    } cases[] = {{4, 27, false}, {4, 28, true},   {4, 0, false},   {1, 7, true},
                 {1, 6, false},  {0, 400, false}, {-1, 400, false},
                 // A marker from a clock that ran ahead would hold the check off until that date.
                 {4, -1, true},  {4, -3650, true}, {0, -3650, false}};
    for (const auto& c : cases) {
        UPDATECHECKFREQUENCY = c.frequency;
        setModified(marker, clock.utc().addDays(-c.daysAgo));
        EXPECT_EQ(UpdateCheckDue(), c.due) << c.frequency << " weeks, " << c.daysAgo << " days";
    }
    UPDATECHECKFREQUENCY = 0;
    QFile::remove(marker);
    EXPECT_FALSE(UpdateCheckDue()) << "0 weeks means never, even without a marker";
}

TEST_F(StartupFilesTest, FailedUpdateCheckStillRenewsTheMarker) {
    const QString marker = allUsers("LastUpdateCheck.date");
    ASSERT_TRUE(rltest::putBytes(marker, ""));
    setModified(marker, clock.utc().addDays(-60));
    UPDATECHECKFREQUENCY = 4;
    ASSERT_TRUE(UpdateCheckDue());

    // The server is down: the check finds nothing.
    EXPECT_EQ(RunUpdateCheck([] { return QString(); }), "");
    EXPECT_FALSE(UpdateCheckDue());
    EXPECT_EQ(fileBytes(marker), "");

    clock.set(clock.utc().addDays(28));
    EXPECT_TRUE(UpdateCheckDue());
    EXPECT_EQ(RunUpdateCheck([] { return QStringLiteral("v9.0.0"); }), "v9.0.0");
    EXPECT_FALSE(UpdateCheckDue());
}

TEST_F(StartupFilesTest, WelcomeMarkerIsOneNameInAnyCase) {
    EXPECT_FALSE(WelcomeSuppressed());
    for (const char* name : {"welcome.rl", "Welcome.rl", "WELCOME.RL"}) {
        ASSERT_TRUE(rltest::putBytes(perUser(name),
                                     "Welcome screen suppressed - delete this file to re-instate\r\n"));
        EXPECT_TRUE(WelcomeSuppressed()) << name;
        QFile::remove(perUser(name));
    }
    EXPECT_FALSE(WelcomeSuppressed());
}

// A password in an address given on the command line never reaches the trace.
TEST_F(StartupFilesTest, TheCommandLineIsTracedWithoutPasswords) {
    const struct {
        const char* arguments;
        const char* traced;
    } cases[] = {
        {"-x", "-x"},
        {"-x http://bob:Secret42@host/x", "-x http://bob@host/x"},
        {"//bob:Sec44g@host/x -x", "//bob@host/x -x"},
        {"-proxy bob:Secret42@proxy:3128", "-proxy bob@proxy:3128"},
        // Passwords that hold blanks, "/" and ":".
        {"ftp://bob:my pass/2024:x@ftp.example.com/london", "ftp://bob@ftp.example.com/london"},
        {"http://bob: /:/x@h/x", "http://bob@h/x"},
        // A host in brackets is no user name: nothing goes, but the password of a user before one.
        {"http://[::1]:1/x bob@corp.com", "http://[::1]:1/x bob@corp.com"},
        {"ftp://bob:pw@[::1]:21/x", "ftp://bob@[::1]:21/x"},
    };
    OpenLogFile();
    for (const auto& c : cases) {
        QFile::resize(allUsers(kTraceLogName), 0);
        TraceStartBanner(c.arguments);
        const QString log = QString::fromUtf8(fileBytes(allUsers(kTraceLogName)));
        EXPECT_TRUE(log.contains(QStringLiteral("    Command line parameters: %1\r\n").arg(c.traced)))
            << c.arguments << "\n" << log.toStdString();
    }
    CloseLogFile();
}

TEST_F(StartupFilesTest, StartBannerAndExitAreTraced) {
    OpenLogFile();
    TraceStartBanner("-x");
    TidyUpBeforeExit("frmRunlineAdmin");
    EXPECT_EQ(TraceLogFileNumber, 0);
    const QString rule(45, '-');
    EXPECT_EQ(QString::fromUtf8(fileBytes(allUsers(kTraceLogName))),
              "01/03/2026 12:00:00    \r\n"
              "01/03/2026 12:00:00    " +
                  rule +
                  "\r\n"
                  "01/03/2026 12:00:00    Runline v1.0.0\r\n"
                  "01/03/2026 12:00:00    " +
                  rule +
                  "\r\n"
                  "01/03/2026 12:00:00    Command line parameters: -x\r\n"
                  "01/03/2026 12:00:00    Initial Initialization...\r\n"
                  "01/03/2026 12:00:00    Reading options...\r\n"
                  "01/03/2026 12:00:00    Runline exiting at user request...\r\n");
    EXPECT_EQ(clock.sleptMs(), 300);
}
