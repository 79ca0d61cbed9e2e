/*
 * Tests ReadOptions, which reads RunlineAdmin.ini from the all-users data folder as key=value
 * lines on top of what SetDefaultOptions set. The no-argument form is the start-up reading and
 * fills the admin option globals and AgentSettings. It traces each line with password values
 * masked, and warns about a missing or oversized file and about adjusted values. On a bad number
 * it shows an error box and returns false. The form taking an AdminOptions and an
 * AgentSettingsRecord fills those copies instead, leaves the globals alone and traces nothing, yet
 * reaches the same values.
 */
#include "admin/data/options.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace rl;

namespace {

class ReadOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        // The error box takes its title from AppTitle.
        AppTitle = QStringLiteral("Runline v1.0.0");
        // Each test starts from the built-in settings, since ReadOptions changes only what the
        // file names.
        SetDefaultOptions();
    }
    void writeSettings(const QByteArray& bytes) {
        ASSERT_TRUE(rltest::putBytes(QDir(AllUsersDataFolder).filePath("RunlineAdmin.ini"), bytes));
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
};

} // namespace

TEST(Options, BuiltInDefaults) {
    SetDefaultOptions();
    EXPECT_EQ(SITEREFRESHPERIOD, 5);
    EXPECT_EQ(UPDATECHECKFREQUENCY, 4);
    EXPECT_EQ(INTERNETSETTINGSSOURCE, "Use IE");
    EXPECT_EQ(INTERNETCONNECTIONTYPE, "Direct");
    EXPECT_EQ(AgentSettings.MESSAGEWIDTHPERCENT, 85);
    EXPECT_EQ(AgentSettings.MESSAGEFONTFAMILY, "Verdana");
    EXPECT_EQ(AgentSettings.AGENTLOGOPATH, "(Use ellipse to choose logo file)");
    // The built-in speed is 0, which the no file and oversized file cases of the last test keep.
    EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, 0);
    EXPECT_EQ(AgentSettings.INFORMATIONALBACKGROUND, 0);
}

TEST_F(ReadOptionsTest, ReadsEveryKindOfValue) {
    // Keys match in any case, as sitereFreshPeriod shows, and the last of two equal keys wins.
    const struct {
        const char* file;
        std::function<void()> check;
    } cases[] = {
        {"sitereFreshPeriod=10\r\nVersion=1.0.0\r\n", [] { EXPECT_EQ(SITEREFRESHPERIOD, 10); }},
        {"INTERNETPROXYADDRESS=proxy:8080=x\r\nAppendMessage= - see the intranet "
         "\r\nInternetProxyUsername=\r\n",
         [] {
             // Only the first = splits key from value. The rest of the line, blanks included, is
             // the value, and an empty value clears the setting.
             EXPECT_EQ(INTERNETPROXYADDRESS, "proxy:8080=x");
             EXPECT_EQ(APPENDMESSAGE, " - see the intranet ");
             EXPECT_EQ(INTERNETPROXYUSERNAME, "");
         }},
        {"UpdateCheckFrequency=2\nUpdateCheckFrequency=0\n", [] { EXPECT_EQ(UPDATECHECKFREQUENCY, 0); }},
        {"DEFAULTRUNLINESPEED=130\r\nVersion=1.0.0\r\n",
         [] { EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, 130); }},
        {"DEFAULTRUNLINESPEED=130\r\n", [] { EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, 20); }},
        {"DEFAULTRUNLINESPEED=45\r\n", [] { EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, 7); }},
        {"DEFAULTRUNLINESPEED=0\r\n",
         [] { EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, kMinimumRunlineSpeedMs); }},
        {"DEFAULTRUNLINESPEED=3\r\n",
         [] { EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, kMinimumRunlineSpeedMs); }},
        {"SiteRefreshPeriod=0\r\nVersion=1\r\n", [] { EXPECT_EQ(SITEREFRESHPERIOD, 1); }},
        {"SiteRefreshPeriod=-4\r\n", [] { EXPECT_EQ(SITEREFRESHPERIOD, 1); }},
        {"InformationalBackground=255.5px\r\nXAxisPercentageMode=-1\r\nYAxisPercentageMode=0\r\n"
         "MessageFontSize=12\r\nMessageFontFamily=Arial Narrow\r\nAllowUserToUnloadAgent=1 yes\r\n",
         [] {
             // A number is read from the start of the value and rounded, so 255.5px gives 256 and
             // "1 yes" gives 1. A percentage mode is true for -1 and false for 0.
             EXPECT_EQ(AgentSettings.INFORMATIONALBACKGROUND, 256);
             EXPECT_TRUE(AgentSettings.XAXISPERCENTAGEMODE);
             EXPECT_FALSE(AgentSettings.YAXISPERCENTAGEMODE);
             EXPECT_EQ(AgentSettings.MESSAGEFONTSIZE, 12);
             EXPECT_EQ(AgentSettings.MESSAGEFONTFAMILY, "Arial Narrow");
             EXPECT_EQ(AgentSettings.ALLOWUSERTOUNLOADAGENT, 1);
         }},
        // A line without "=" sets nothing; unknown keys are ignored.
        {"AppendMessage=kept\r\nstray line\r\nColour=5\r\n", [] { EXPECT_EQ(APPENDMESSAGE, "kept"); }},
    };
    // With a Version line, DEFAULTRUNLINESPEED is taken as it stands. Without one it is read as
    // the older unit and converted: 130 becomes 20 and 45 becomes 7, while 0 or 3 rise to
    // kMinimumRunlineSpeedMs. A refresh period below 1 becomes 1 with or without a Version line.
    for (const auto& c : cases) {
        SetDefaultOptions();
        writeSettings(c.file);
        EXPECT_TRUE(ReadOptions()) << c.file;
        c.check();
        EXPECT_TRUE(boxes.shown().isEmpty()) << c.file;
    }
}

TEST_F(ReadOptionsTest, BadNumberStopsAtItsLineWithTheErrorBox) {
    // Values before the bad line are kept and the bad key keeps its default. The lines after it
    // are never read, and the speed is not converted.
    writeSettings("InternetProxyPort=3128\r\nDEFAULTRUNLINESPEED=130\r\nSiteRefreshPeriod=ten\r\n"
                  "AppendMessage=never read\r\n");
    OpenLogFile();
    EXPECT_FALSE(ReadOptions());
    const QString log =
        QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(log.contains("    Read 'SiteRefreshPeriod=ten'\r\n"));
    EXPECT_FALSE(log.contains("never read"));
    EXPECT_TRUE(log.contains(" ERROR: Unexpected error # 13 (Type mismatch)"))
        << "the box's text is traced too";
    ASSERT_EQ(boxes.shown().size(), 1);
    const MessageBoxRequest& box = boxes.shown()[0];
    EXPECT_EQ(box.title, "Runline v1.0.0");
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    // The line number in the box is not fixed, only required to be a positive whole number.
    EXPECT_TRUE(
        QRegularExpression("^ERROR: Unexpected error # 13 \\(Type mismatch\\) occurred at line [1-9]\\d* in "
                           "ReadOptions$")
            .match(box.text)
            .hasMatch())
        << box.text.toStdString();
    EXPECT_EQ(INTERNETPROXYPORT, "3128");
    EXPECT_EQ(SITEREFRESHPERIOD, 5);
    EXPECT_EQ(APPENDMESSAGE, "");
    // The speed conversion is skipped after a failure.
    EXPECT_EQ(AgentSettings.DEFAULTRUNLINESPEED, 130);
}

TEST_F(ReadOptionsTest, OutOfRangeWholeNumberIsAnOverflow) {
    // 40000 is out of range for this setting and gives error 6, while a value that is not a number
    // at all gives error 13.
    writeSettings("SiteRefreshPeriod=40000\r\n");
    EXPECT_FALSE(ReadOptions());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("ERROR: Unexpected error # 6 (Overflow) occurred at line "));
    EXPECT_EQ(SITEREFRESHPERIOD, 5);
}

TEST_F(ReadOptionsTest, MissingFileKeepsEverySettingWithoutABox) {
    // A clean machine: the built-in settings stand, and the administrator sees no file error.
    EXPECT_TRUE(ReadOptions());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(SITEREFRESHPERIOD, 5);
    EXPECT_EQ(INTERNETSETTINGSSOURCE, "Use IE");
}

TEST_F(ReadOptionsTest, AHugeFileIsReadOnlyAsFarAsItsSettingsCanUseWithOneTraceOfTheCut) {
    // The settings, then a line far longer than any setting could use, then one more setting.
    writeSettings("SiteRefreshPeriod=12\r\nVersion=1\r\nAppendMessage=" + QByteArray(1024 * 1024, 'x') +
                  "\r\nSiteRefreshPeriod=20\r\n");
    OpenLogFile();
    EXPECT_TRUE(ReadOptions());
    // The second SiteRefreshPeriod lies past the 64 KB cut, so 12 stands. The cut AppendMessage
    // line is not taken even in part.
    EXPECT_EQ(SITEREFRESHPERIOD, 12);
    EXPECT_EQ(APPENDMESSAGE, "");
    const QString log = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_EQ(log.count("WARNING: 'RunlineAdmin.ini' is larger than 64 KB, the rest of it is ignored"), 1);
    EXPECT_LT(log.size(), 4096);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ReadOptionsTest, TheStartUpTracesEveryLineButNeverAPasswordValue) {
    const QString scrambled = "K!x#9Zq";
    // The lines end in CRLF, a lone CR and a lone LF, and each of the three ends a line.
    writeSettings(("InternetProxyUsername=alice\r\n"
                   "InternetProxyPassword=" + scrambled + "\r"
                   "legacyProxyPASSWORD=plain=text\n"
                   "InternetProxyPort=3128\r\n")
                      .toUtf8());
    OpenLogFile();
    EXPECT_TRUE(ReadOptions());
    EXPECT_EQ(INTERNETPROXYPASSWORD, scrambled);
    const QString log = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    // A key holding password in any case has its whole value after the first = replaced by eight
    // asterisks, whatever its length.
    for (const char* line : {"    Read 'InternetProxyUsername=alice'\r\n", "    Read 'InternetProxyPassword=********'\r\n",
                             "    Read 'legacyProxyPASSWORD=********'\r\n", "    Read 'InternetProxyPort=3128'\r\n"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains(scrambled));
    EXPECT_FALSE(log.contains("plain"));

    // An empty password stays visibly empty; the dialog's reading traces no line at all.
    writeSettings("InternetProxyPassword=\r\n");
    EXPECT_TRUE(ReadOptions());
    const QString again = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(again.contains("    Read 'InternetProxyPassword='\r\n"));
    // Copies of the current settings for the dialog's reading, whose run must add nothing to the
    // log.
    AdminOptions admin = currentAdminOptions();
    AgentSettingsRecord agent = AgentSettings;
    EXPECT_TRUE(ReadOptions(admin, agent));
    EXPECT_EQ(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)).size(), again.toUtf8().size());
    CloseLogFile();
}

// One reader for both: the dialog's reading takes the same values as the start-up's, and only the
// start-up traces what it found.
TEST_F(ReadOptionsTest, TheDialogsReadingTakesWhatTheStartUpTakesAndTracesNothing) {
    const struct {
        const char* name;
        QByteArray file; // empty: no file at all
        const char* startUpTrace;
        qint32 speed;
    } cases[] = {
        {"no file", {}, "WARNING: 'RunlineAdmin.ini' doesn't exist, using the built-in settings", 0},
        {"values that would stall the console",
         "SiteRefreshPeriod=0\r\nDefaultRunlineSpeed=-3\r\nVersion=1\r\n",
         "WARNING: Site refresh period of 0 minutes taken as 1 minute", 10},
        {"a speed of the older unit", "DefaultRunlineSpeed=130\r\nAppendMessage=x\r\n",
         "    Read 'AppendMessage=x'", 20},
        {"more than its settings can use",
         "SiteRefreshPeriod=12\r\nAppendMessage=" + QByteArray(70 * 1024, 'x') + "\r\n",
         "WARNING: 'RunlineAdmin.ini' is larger than 64 KB, the rest of it is ignored", 0},
    };
    // The log stays open through every case, so each reading's trace can be measured from the log
    // size before it.
    OpenLogFile();
    const QString logPath = QDir(AllUsersDataFolder).filePath(kTraceLogName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QDir(AllUsersDataFolder).filePath("RunlineAdmin.ini");
        // Removing the file first makes the no file case real and keeps each case from reading the
        // previous one's file.
        QFile::remove(file);
        if (!c.file.isEmpty())
            writeSettings(c.file);

        // Both the globals and the copies start from the defaults, so any value the dialog's
        // reading took from the file shows as a difference.
        SetDefaultOptions();
        const AdminOptions defaults = currentAdminOptions();
        const AgentSettingsRecord defaultAgent = AgentSettings;
        AdminOptions admin = defaults;
        AgentSettingsRecord agent = defaultAgent;
        const qsizetype before = rltest::fileBytes(logPath).size();
        EXPECT_TRUE(ReadOptions(admin, agent));
        EXPECT_EQ(rltest::fileBytes(logPath).size(), before)
            << rltest::fileBytes(logPath).mid(before).toStdString();
        // The globals must still equal the defaults after the dialog's reading.
        EXPECT_EQ(currentAdminOptions(), defaults);

        // The start-up reading must reach exactly the copies' values, and its trace, measured from
        // before, must hold the case's line.
        EXPECT_TRUE(ReadOptions());
        EXPECT_EQ(currentAdminOptions(), admin);
        EXPECT_EQ(AgentSettings, agent);
        // -3 with a Version line ends at 10, and 130 without one becomes 20. No file, or a file
        // without the key, keeps the built-in 0.
        EXPECT_EQ(agent.DEFAULTRUNLINESPEED, c.speed);
        EXPECT_TRUE(QString::fromUtf8(rltest::fileBytes(logPath).mid(before)).contains(c.startUpTrace));
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}
