// The configuration dialog's decisions that need no widget, and the dialog's way of reading and
// writing the console's data files.

#include "admin/config/configrecords.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/datafolders.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Only category and text vary between messages, so no other field can sway the order.
PredefinedMessage message(const char* category, const char* text) {
    return {QString::fromUtf8(category), "Info", "5", "No", "Global", QString::fromUtf8(text)};
}

// Takes the messages by value so sortMessages sorts a copy, then keys each as caption and text
// joined by '/'.
QStringList order(std::vector<PredefinedMessage> messages) {
    sortMessages(messages);
    QStringList keys;
    for (const PredefinedMessage& m : messages)
        keys << m[MsgPartCaption] + QLatin1Char('/') + m[MsgPartText];
    return keys;
}

TEST(ConfigRecords, MessagesSortByCategoryAndTextCharacterByCharacter) {
    // Traced: "Mail" precedes "mail" because 'M' is 77 and 'm' 109, "B" precedes "a" because 'B'
    // is 66 and 'a' 97, and "Net"+"A" leads "Network" because 'A' (65) is below 'w' (119).
    const struct {
        const char* name;
        std::vector<PredefinedMessage> messages;
        QStringList expected;
    } cases[] = {
        {"none", {}, {}},
        {"upper case first", {message("mail", "a"), message("Mail", "b")}, {"Mail/b", "mail/a"}},
        {"texts within a category",
         {message("Mail", "z"), message("Mail", "B"), message("Mail", "a")},
         {"Mail/B", "Mail/a", "Mail/z"}},
        // "Network" + " down" comes before "Net" + "work slow": the joined characters decide, not
        // the category alone.
        {"category that begins another",
         {message("Net", "work slow"), message("Network", " down"), message("Net", "A")},
         {"Net/A", "Network/ down", "Net/work slow"}},
        {"many",
         {message("E", "1"), message("D", "1"), message("C", "1"), message("B", "1"), message("A", "1"),
          message("F", "1"), message("A", "0")},
         {"A/0", "A/1", "B/1", "C/1", "D/1", "E/1", "F/1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(c.messages), c.expected) << c.name;
}

// Type 0 wants absolute local paths, so a drive path or a relative path is refused. Type 1 wants
// an ftp upload with a host, with the scheme in any case, and an http download. Type 2 wants an
// http upload ending in .php in any case and an http download. A name of spaces is refused, and
// type 7 passes with empty locations.
TEST(ConfigRecords, SiteSaveChecksTheLocationsByType) {
    const char* const name = "Site";
    const struct {
        int type;
        const char* name;
        const char* upload;
        const char* download;
        const char* refusal; // the beginning of the refusal, or nullptr
    } cases[] = {
        {0, "  ", "/a", "/a", "Please note that the Site Name field cannot be empty."},
        {0, name, "/srv/sites/a", "/srv/sites/a", nullptr},
        {0, name, "C:\\Sites\\A", "/srv/sites/a", "Please note that a valid Agent MCF upload location"},
        {0, name, "/srv/sites/a", "sites/a", "Please note that a valid Agent MCF download location"},
        {1, name, "ftp://host/dir", "http://host/dir", nullptr},
        {1, name, "FTP://user@127.0.0.1:2121/dir", "http://127.0.0.1:8080/dir", nullptr},
        {1, name, "ftp://", "http://host/dir", "Please note that a valid MCF Upload Location"},
        {1, name, "http://host/dir", "http://host/dir", "Please note that a valid MCF Upload Location"},
        {1, name, "ftp://host/dir", "http://", "Please note that a valid MCF Download Location"},
        {2, name, "http://host/receive.PHP", "http://host/dir", nullptr},
        {2, name, "http://host/receive.asp", "http://host/dir",
         "Please note that a valid MCF Upload Location"},
        {2, name, "ftp://host/receive.php", "http://host/dir",
         "Please note that a valid MCF Upload Location"},
        {2, name, "http://host:8080/r.php", "ftp://host/dir",
         "Please note that a valid MCF Download Location"},
        {7, name, "", "", nullptr},
    };
    for (const auto& c : cases) {
        const QString refusal = siteSaveRefusal(c.type, QString::fromUtf8(c.name),
                                                QString::fromUtf8(c.upload), QString::fromUtf8(c.download));
        // Only the start is checked, so the refusal may go on with more text.
        if (c.refusal)
            EXPECT_TRUE(refusal.startsWith(QLatin1String(c.refusal)))
                << c.type << c.upload << " " << c.download;
        else
            EXPECT_TRUE(refusal.isEmpty()) << c.type << c.upload << " " << c.download;
    }
}

// Only a semicolon as the first character is refused; one after a leading space or inside the text
// passes, and a field of spaces counts as empty.
TEST(ConfigRecords, MessageSaveRefusesEmptyFieldsAndCommentLines) {
    EXPECT_TRUE(messageSaveRefusal("Mail", "Down").isEmpty());
    EXPECT_TRUE(messageSaveRefusal(" ;Mail", "Down; back soon").isEmpty());
    EXPECT_TRUE(
        messageSaveRefusal(" ", "Down").startsWith("Please note that the Category field cannot be empty."));
    EXPECT_TRUE(
        messageSaveRefusal("Mail", "  ").startsWith("Please note that the Message field cannot be empty."));
    EXPECT_TRUE(messageSaveRefusal(";Mail", "Down").contains("Category field cannot begin with a semicolon"));
    EXPECT_TRUE(messageSaveRefusal("Mail", ";Down").contains("Message field cannot begin with a semicolon"));
}

// The location sits inside single quotes, and each quote in it becomes '\'', which closes the
// quote, adds an escaped quote and reopens.
TEST(ConfigRecords, InstallCommandPreseedsTheLocationAndInstallsThePackage) {
    EXPECT_EQ(agentInstallCommand("/mnt/sites/london"),
              "printf '%s\\n' 'runline-agent runline-agent/MESSAGEFILE string /mnt/sites/london' | sudo "
              "debconf-set-selections "
              "&& sudo dpkg -i RunlineAgent.deb");
    // The shell sees the location as one word, whatever it holds.
    EXPECT_EQ(agentInstallCommand("/mnt/o'neil site"),
              "printf '%s\\n' 'runline-agent runline-agent/MESSAGEFILE string /mnt/o'\\''neil site' | sudo "
              "debconf-set-selections && sudo dpkg -i RunlineAgent.deb");
    // What reaches debconf is the location as typed, under dash too (whose echo reads backslashes).
    for (const QString& location : {QStringLiteral("\\\\srv\\sites\\new\\table"), QStringLiteral("/mnt/a /b \"c\" $d `e`")}) {
        // The locations hold backslash pairs such as \n and \t, double quotes, $ and backticks,
        // and each would change if read by the shell or by echo; printf '%s' prints its argument
        // unchanged.
        const QString command = agentInstallCommand(location);
        QProcess shell;
        // section keeps the text before the first " | ", which is right only while the location
        // holds no " | "; the sudo part never runs.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command.section(QStringLiteral(" | "), 0, 0)});
        // waitForFinished returns false on a failed start or after its default 30 seconds, and
        // ASSERT then ends the test.
        ASSERT_TRUE(shell.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()),
                  QStringLiteral("runline-agent runline-agent/MESSAGEFILE string ") + location + QLatin1Char('\n'));
    }
}

class ConfigFilesTest : public testing::Test {
protected:
    // Fixture members are built before SetUp, so folders and boxes already exist when
    // SetDataFolders runs.
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
    }
    QString path(const QString& name) const { return QDir(AllUsersDataFolder).filePath(name); }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
};

TEST_F(ConfigFilesTest, TheDialogReadsSitesAsTheFileHoldsThem) {
    writeTextLines(path(kSitesFileName),
                   {"A,TestSites\\TestSiteA,Active,0,,,,AC000000.def", "B,/b,inactive,0,,,,"});
    std::array<Site, 43> table;
    qint16 last = 0;
    ReadSitesFile(table, last, SitesReading::Editor);
    // Two lines fill slots 0 and 1 of the 43, and last comes out as 1.
    EXPECT_EQ(last, 1);
    // The editor reading keeps each field as written: the single backslash in the file, empty
    // fields, and "inactive" in lower case.
    EXPECT_EQ(table[0].fields(),
              (QStringList{"A", "TestSites\\TestSiteA", "Active", "0", "", "", "", "AC000000.def"}));
    EXPECT_EQ(table[1].Status, "inactive");
    EXPECT_EQ(table[2], Site::vacantRecord());
    // The console's start-up reads the same file its own way.
    ReadSitesFile();
    // The start-up reading fills the global Sites instead, upper-cases "Active" and does not keep
    // the download location as written.
    EXPECT_EQ(Sites[0].Status, "ACTIVE");
    EXPECT_NE(Sites[0].DownloadLocation, "TestSites\\TestSiteA");
    EXPECT_EQ(Sites[2], Site::vacant());
}

TEST_F(ConfigFilesTest, AdminSettingsAreTenLinesWithoutLineBreaks) {
    AdminOptions o{
        "a\r\nb", 5, 0, "Use IE", "Direct", "", "", "", "",
    };
    // Ten Key=value lines in a fixed order: "a\r\nb" becomes "a  b", with one space for each break
    // character, numbers turn into decimal text, empty values leave a bare "Key=", and the version
    // is trimmed.
    EXPECT_EQ(adminSettingsLines(o, " v1.2.3 "),
              (QStringList{"AppendMessage=a  b", "SiteRefreshPeriod=5", "UpdateCheckFrequency=0",
                           "InternetSettingsSource=Use IE", "InternetConnectionType=Direct",
                           "InternetProxyAddress=", "InternetProxyPort=", "InternetProxyUsername=",
                           "InternetProxyPassword=", "Version=v1.2.3"}));
}

TEST_F(ConfigFilesTest, FilesWrittenTogetherAreAllOldOrAllNew) {
    writeTextLines(path("one.ini"), {"old one"});
    writeTextLines(path("two.ini"), {"old two"});
    // A folder named three.ini makes writing that one file fail.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("three.ini"));
    EXPECT_THROW(writeTextFilesTogether({{path("one.ini"), {"new one"}},
                                         {path("two.ini"), {"new two"}},
                                         {path("three.ini"), {"new three"}}}),
                 RunlineError);
    // After the throw both files keep their old bytes and only these two files remain (QDir::Files
    // leaves out the folder), so nothing written on the way is left behind.
    EXPECT_EQ(rltest::fileBytes(path("one.ini")), "old one\r\n");
    EXPECT_EQ(rltest::fileBytes(path("two.ini")), "old two\r\n");
    EXPECT_EQ(QDir(AllUsersDataFolder).entryList(QDir::Files).size(), 2);

    writeTextFilesTogether({{path("one.ini"), {"new one"}}, {path("two.ini"), {"new", "two"}}});
    EXPECT_EQ(rltest::fileBytes(path("one.ini")), "new one\r\n");
    // Every line, the last included, ends in CR LF.
    EXPECT_EQ(rltest::fileBytes(path("two.ini")), "new\r\ntwo\r\n");
}

} // namespace
