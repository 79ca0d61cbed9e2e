/*
 * Exercises the send itself, without a window. SendToSites writes one message file for each ticked
 * live Site, by share, FTP or HTTP; DeliverAndLog also appends the message log row. The fixture's
 * SendHooks collect status texts, read-back pairs and progress window changes, and route message
 * boxes through the scripted boxes so tests can read their text, icon and title. Local FTP, HTTP
 * and PHP servers, a second thread, a small tmpfs and a file-size limit provoke the failures. The
 * tests check that each failure is reported once and that the next Site is still sent.
 */
#include "admin/data/messagelog.h"
#include "admin/console/sitesend.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/scramble.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/mount.h>
#include <thread>
#include <vector>

using namespace rl;
using rltest::fileBytes;

namespace {

// Written as the default profile file in SetUp. Tests copy it and change one field to see which
// profile a Site's file was built from.
AgentSettingsRecord defaultProfile() {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 16777215;
    s.INFORMATIONALFOREGROUND = 8388608;
    s.WARNINGBACKGROUND = 65535;
    s.CRITICALBACKGROUND = 255;
    s.CRITICALFOREGROUND = 16777215;
    s.DEFAULTRUNLINESPEED = 20;
    s.MESSAGEWIDTHPERCENT = 100;
    s.MESSAGEFONTFAMILY = "DejaVu Sans";
    s.MESSAGEFONTSIZE = 12;
    s.MESSAGEPIXELSPERTICK = 1;
    return s;
}

// The folder serves as both location and upload location; having no ftp or http scheme, it takes
// the share route.
Site shareSite(const QString& name, const QString& folder) {
    return Site{name, folder, "ACTIVE", "0", "", "", folder, kDefaultProfileFile};
}

class SendTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = "Runline v1.0.0";
        SaveAgentConfigFile(kDefaultProfileFile, "Default", defaultProfile());
        OpenLogFile();
        hooks.status = [this](const QString& text) { statusTexts << text; };
        // The style packs the icon into bits 0x70 and the buttons into bits 0x7. With traceIt set,
        // the text also goes to the trace log before the scripted box answers.
        hooks.message = [](const QString& text, int style, bool traceIt) {
            if (traceIt)
                WriteTrace(text);
            return showMessageBox({text, AppTitle, static_cast<MsgIcon>(style & 0x70),
                                   static_cast<MsgButtons>(style & 0x7), 0});
        };
        // Each read-back appends its first and last slot, so one Site shows up as a repeated
        // index.
        hooks.populateCurrentOutput = [this](int first, int last) { polled << first << last; };
        hooks.progressWindow = [this](bool shown) { progress << shown; };
    }
    void TearDown() override { CloseLogFile(); }

    QString shareFolder(const QString& name) {
        const QString path = shares.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QString traceText() const {
        return QString::fromUtf8(fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    }
    // Paris on a share, London by FTP, Berlin by an HTTP POST.
    std::vector<Site> oneSiteOfEachRoute(const rltest::HttpServer& web, const rltest::FtpServer& ftp) {
        // London's folder is made on the FTP root because the upload needs an existing folder, as
        // the FTP-folder-missing case shows.
        QDir(ftp.root()).mkpath("london");
        return {
            shareSite("Paris", shareFolder("paris")),
            Site{"London", web.url("/london"), "ACTIVE", "1", ftp.user(), ScrambleString(ftp.password(), 1),
                 ftp.url("/london"), kDefaultProfileFile},
            Site{"Berlin", web.url("/berlin"), "ACTIVE", "2", "poster", ScrambleString("pw", 2),
                 web.url("/berlin/recv.php"), kDefaultProfileFile},
        };
    }
    QStringList logLines() const {
        return splitLines(QString::fromUtf8(fileBytes(QDir(AllUsersDataFolder).filePath("MessageLog.txt"))));
    }
    // An Info message with default validity; callers change fields for the command and timed
    // cases.
    static MessageComposition message(const QString& text = "Lunch is served") {
        MessageComposition c;
        c.kind = "Info";
        c.text = text;
        return c;
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    rltest::FakeClock clock;
    QTemporaryDir shares;
    SendHooks hooks;
    QStringList statusTexts;
    QList<int> polled;
    QList<bool> progress;
};

} // namespace

TEST_F(SendTest, ShareFtpAndHttpSitesGetTheSameFileAndTheLogRecordsEachSite) {
    rltest::HttpServer web;
    rltest::FtpServer ftp;
    std::vector<Site> sites = oneSiteOfEachRoute(web, ftp);
    sites.push_back(shareSite("Madrid", shareFolder("madrid")));
    const MessageComposition c = message();

    // Madrid is unticked, so its cell is No and it gets no file.
    const SendOutcome outcome = DeliverAndLog(c, sites, {true, true, true, false}, hooks);

    EXPECT_EQ(outcome.cells, QStringList({"Yes", "Yes", "Yes", "No"}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    const QByteArray written = fileBytes(shares.filePath("paris/runlinemessage.rnl"));
    ASSERT_EQ(splitLines(QString::fromUtf8(written)).size(), mcf::kLineCount);
    EXPECT_TRUE(written.endsWith("\r\n"));
    EXPECT_EQ(ftp.file("london/runlinemessage.rnl"), written);
    // The web server's form parser gives the file's final CR LF to the closing delimiter.
    EXPECT_EQ(web.file("/berlin/runlinemessage.rnl"), written.chopped(2));
    EXPECT_FALSE(QFile::exists(shares.filePath("madrid/runlinemessage.rnl")));
    // The upload staging cache holds the same bytes as each Site's file.
    EXPECT_EQ(fileBytes(QDir(PerUserDataFolder).filePath("RunlineUploadMessage.cache")), written);

    // One pair for each written Site, in slot order; unticked Madrid is not read back.
    EXPECT_EQ(polled, QList<int>({0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(progress, QList<bool>({true, false}));
    EXPECT_EQ(statusTexts, QStringList({"Writing Agent File for 'Paris' ...", "", "Writing Agent File for 'London' ...",
                                        "", "Writing Agent File for 'Berlin' ...", ""}));
    // 600 ms of pauses across the three Sites, counted by the fake clock.
    EXPECT_EQ(clock.sleptMs(), 600);

    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "Date\tUser\tComputer\tType\tAlert?\tValidity\tMessage\tParis\tLondon\tBerlin\tMadrid");
    EXPECT_TRUE(log[1].endsWith("\tInfo\tNo\t0\tLunch is served\tYes\tYes\tYes\tNo")) << log[1].toStdString();

    const QString trace = traceText();
    for (const char* line : {"   Updating Runline Agent files...\r\n", "    writing Agent file for 'Paris'\r\n",
                             "    writing Agent file for 'Berlin'\r\n", "   Message details:\r\n",
                             "    Type: 'Info'\r\n", "    Validity: '157469363990000000'\r\n"})
        EXPECT_TRUE(trace.contains(line)) << line;
    // The message details go into the trace once for the whole send, not once per Site.
    EXPECT_EQ(trace.count("Message details:"), 1);
}

// A web Site running the receiving script that ships with the console: the send stores the
// message, and what the Site's agents fetch reads whole, line for line as the console wrote it.
TEST_F(SendTest, AWebSiteRunningTheShippedReceivingScriptGetsAMessageItsAgentsReadWhole) {
    rltest::PhpServer php;
    php.putReceiveScript("/berlin/receive.php");
    // An older message is in place first, so the check shows that the send replaced it.
    php.putFile("/berlin/runlinemessage.rnl", "Info\r\nThe last message\r\n");
    std::vector<Site> sites = {Site{"Berlin", php.url("/berlin"), "ACTIVE", "2", "", "",
                                    php.url("/berlin/receive.php"), kDefaultProfileFile}};

    const SendOutcome outcome = SendToSites(message(), sites, {true}, hooks);

    EXPECT_EQ(outcome.cells, QStringList({"Yes"}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    const QByteArray sent = fileBytes(QDir(PerUserDataFolder).filePath(kUploadStagingFileName));
    ASSERT_EQ(splitLines(QString::fromUtf8(sent)).size(), mcf::kLineCount);
    EXPECT_EQ(php.file("/berlin/runlinemessage.rnl"), sent.chopped(2));
    HttpFileEnd end;
    // Fetched the way an agent reads it. end reports the last line and whether the read stopped at
    // its limit, and readText must find the text whole.
    const QString text = GetHTTPFile(consoleInternetContext(), php.url("/berlin/runlinemessage.rnl"), &end);
    const mcf::Reading fetched = mcf::readText(text, end.lastLine, mcf::Source::Web, end.cutAtLimit);
    EXPECT_TRUE(fetched.whole);
    EXPECT_EQ(fetched.lines, splitLines(QString::fromUtf8(sent)));
}

TEST_F(SendTest, UploadsCarryTheirOwnMessageWhateverAnotherConsoleStagesMeanwhile) {
    rltest::HttpServer web;
    rltest::FtpServer ftp;
    std::vector<Site> sites = oneSiteOfEachRoute(web, ftp);
    // A second console of the same user sends all along, through the same staging file.
    const QString staging = QDir(PerUserDataFolder).filePath(kUploadStagingFileName);
    std::atomic<bool> stop = false;
    // Rewrites the shared staging file without pause for the whole send.
    std::thread otherConsole([&] {
        while (!stop) {
            try {
                writeFileBytes(staging, "CLEAR\r\n(the other console's message)\r\n");
            } catch (const RunlineError&) {
                // the two consoles' renames may cross; the next round writes again
            }
        }
    });
    const SendOutcome outcome = SendToSites(message("Fire drill at ten"), sites, {true, true, true}, hooks);
    stop = true;
    otherConsole.join();

    EXPECT_EQ(outcome.cells, QStringList({"Yes", "Yes", "Yes"}));
    const QByteArray written = fileBytes(shares.filePath("paris/runlinemessage.rnl"));
    ASSERT_TRUE(written.contains("Fire drill at ten"));
    // All three routes carry this send's text, so each upload used its own bytes rather than
    // whatever was in the staging file at that moment.
    EXPECT_EQ(ftp.file("london/runlinemessage.rnl"), written);
    EXPECT_EQ(web.file("/berlin/runlinemessage.rnl"), written.chopped(2));
}

TEST_F(SendTest, EachFailureIsReportedAndTheNextSiteIsStillSent) {
    rltest::HttpServer web;
    rltest::FtpServer ftp;
    ASSERT_TRUE(QDir(ftp.root()).mkpath("site"));
    const QString blocked = shares.filePath("blocked");
    // A plain file sits where the Site's folder should be, so the share write cannot create its
    // file.
    ASSERT_TRUE(rltest::putBytes(blocked, "a file where the Site's folder should be"));

    struct Case {
        const char* name;
        Site site;
        std::function<void()> arrange;
        QString box;
    };
    const QString ftpHost = ftp.hostPort();
    const QString webHost = web.hostPort();
    const std::vector<Case> cases = {
        {"FTP folder missing",
         Site{"Oslo", "", "ACTIVE", "1", ftp.user(), ScrambleString(ftp.password(), 0), ftp.url("/nowhere"), ""},
         [] {},
         "The FTP server for 'Oslo' was found and connected to successfully, but the specified remote directory, "
         "'nowhere' couldn't be found.\r\n\r\nPlease ensure the remote directory name has been specified correctly "
         "in the Runline configuration"},
        {"FTP password wrong",
         Site{"Oslo", "", "ACTIVE", "1", ftp.user(), ScrambleString("wrong", 0), ftp.url("/site"), ""},
         [] {},
         "The FTP server didn't accepted the configured authentication details for 'Oslo'\r\n\r\nPlease ensure the "
         "correct User ID and Password details for the Site are specified in the Runline configuration"},
        {"FTP folder read-only",
         Site{"Oslo", "", "ACTIVE", "1", ftp.user(), ScrambleString(ftp.password(), 0), ftp.url("/readonly"), ""},
         [] {},
         "The FTP server for 'Oslo' was found and connected to successfully, and the remote directory was found, "
         "however the Messge Control File couldn't be uploaded.\r\n\r\nPlease ensure the appropriate permissions are "
         "set on the remote 'readonly' directory"},
        {"HTTP script cannot store",
         Site{"Rome", "", "ACTIVE", "2", "", "", web.url("/rome/recv.php"), ""},
         [&web] { web.setAnswer("/rome/recv.php", {.scriptAnswer = QByteArray("FAILED TO STORE FILE")}); },
         "An unexpected error occurred while testing the HTTP connection.\r\n\r\nResult: ERROR|FAILED TO STORE FILE"},
        {"HTTP status 500",
         Site{"Rome", "", "ACTIVE", "2", "", "", web.url("/rome/recv.php"), ""},
         [&web] { web.setAnswer("/rome/recv.php", {.status = 500}); },
         "An unexpected error occurred while testing the HTTP connection.\r\n\r\nResult: "},
        {"HTTP script answers something else",
         Site{"Rome", "", "ACTIVE", "2", "", "", web.url("/rome/recv.php"), ""},
         [&web] { web.setAnswer("/rome/recv.php", {.scriptAnswer = QByteArray("Upload disabled")}); },
         "An unexpected error occurred while testing the HTTP connection. The details are:\r\n\r\nError: Unexpected "
         "Script Response\r\n\r\nUpload disabled"},
        {"HTTP server not listening",
         Site{"Rome", "", "ACTIVE", "2", "", "",
              QStringLiteral("http://127.0.0.1:%1/rome/recv.php").arg(rltest::closedPort()), ""},
         [] {},
         "The HTTP server for 'Rome' was found, but the attempt to connect to it failed.\r\n\r\nPlease check that the "
         "HTTP server is functioning correctly"},
        {"share folder is a file",
         shareSite("Vienna", blocked),
         [] {},
         "Unable to write Runline message file for 'Vienna' at " + blocked + "/runlinemessage.rnl\r\rPlease ensure "
         "you have appropriate access rights to Create & Write the message file.\r\rError 76 (Path not found)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers set for the previous case are cleared before this case arranges its own.
        web.clearAnswers();
        c.arrange();
        boxes.clear();
        polled.clear();
        std::vector<Site> sites = {c.site, shareSite("Next", shareFolder("next"))};
        // The cases name no profile. The default is set here so that only the failing step differs
        // from a good send.
        sites[0].AgentProfile = kDefaultProfileFile;
        // Next's file is removed, so finding it afterwards proves this case's send reached the
        // second Site.
        QFile::remove(shares.filePath("next/runlinemessage.rnl"));

        const SendOutcome outcome = SendToSites(message(), sites, {true, true}, hooks);

        // The failing Site comes first, and Next is still written after it.
        EXPECT_EQ(outcome.cells, QStringList({"Failed", "Yes"}));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, c.box);
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(boxes.shown()[0].title, "Runline v1.0.0");
        EXPECT_TRUE(QFile::exists(shares.filePath("next/runlinemessage.rnl")));
    }
    EXPECT_TRUE(traceText().contains("ERROR 76 occurred attempting to write Runline message file for 'Vienna' at '" +
                                     blocked + "/runlinemessage.rnl'"));
}

TEST_F(SendTest, AFullShareGetsTheSitesOwnBoxWithTheReason) {
    // A share with no room left: a small file system of its own, filled up.
    const QString full = shareFolder("full");
    // Puts a 16 KB tmpfs on the Site's folder. Mounting needs privileges, so without them the test
    // is skipped.
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    // The detached unmount runs on every way out of the test, including a failed ASSERT.
    const auto unmount = qScopeGuard([&full] { ::umount2(QFile::encodeName(full).constData(), MNT_DETACH); });
    {
        QFile filler(QDir(full).filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        // Writes 1 KB blocks until a write comes up short or the flush fails, which leaves the
        // file system full. The filler closes at the end of the block.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    std::vector<Site> sites = {shareSite("Lisbon", full), shareSite("Next", shareFolder("next"))};
    const SendOutcome outcome = SendToSites(message(), sites, {true, true}, hooks);

    EXPECT_EQ(outcome.cells, QStringList({"Failed", "Yes"}));
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.shown()[0].text, "Unable to write Runline message file for 'Lisbon' at " + full +
                                         "/runlinemessage.rnl\r\rPlease ensure you have appropriate access rights "
                                         "to Create & Write the message file.\r\rError 61 (Disk full)");
    EXPECT_TRUE(traceText().contains("ERROR 61 occurred attempting to write Runline message file for 'Lisbon'"));
    // Only Next, slot 1, is read back; a failed Site is not.
    EXPECT_EQ(polled, QList<int>({1, 1}));
}

TEST_F(SendTest, OnlyLiveSitesWithALocationAreWritten) {
    const QString inactive = shareFolder("inactive");
    const QString ignored = shareFolder("ignored");
    Site vacant = Site::vacant();
    std::vector<Site> sites = {
        Site{"Quiet", inactive, "INACTIVE", "0", "", "", inactive, kDefaultProfileFile},
        Site{"Gone", ignored, "IGNORED", "0", "", "", ignored, kDefaultProfileFile},
        vacant,
        shareSite("Nowhere", ""),
        shareSite("Lyon", shareFolder("lyon")),
    };
    const SendOutcome outcome = SendToSites(message(), sites, {true, true, true, true, true}, hooks);
    // The inactive, ignored and vacant Sites are skipped as No. A live Site with no location is
    // Failed and gets a box of its own.
    EXPECT_EQ(outcome.cells, QStringList({"No", "No", "No", "Failed", "Yes"}));
    EXPECT_TRUE(QDir(inactive).isEmpty());
    EXPECT_TRUE(QDir(ignored).isEmpty());
    // The empty location must not turn into a file at the file system root.
    EXPECT_FALSE(QFile::exists("/runlinemessage.rnl"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("No location is configured for the Runline message file of "
                                                 "'Nowhere'"));
    EXPECT_EQ(polled, QList<int>({4, 4}));
}

TEST_F(SendTest, EachSiteGetsItsOwnProfileAndAMissingOneBecomesTheDefault) {
    AgentSettingsRecord wide = defaultProfile();
    wide.MESSAGEWIDTHPERCENT = 50;
    wide.INFORMATIONALFOREGROUND = 255;
    SaveAgentConfigFile("AC000001.def", "Wide", wide);
    // A profile cut short cannot be read whole: its Site fails, the next one is still sent.
    ASSERT_TRUE(rltest::putBytes(QDir(AllUsersDataFolder).filePath("AC000002.def"), "Broken\r\n1\r\n2\r\n"));
    std::vector<Site> sites = {shareSite("A", shareFolder("a")), shareSite("B", shareFolder("b")),
                               shareSite("C", shareFolder("c")), shareSite("D", shareFolder("d"))};
    sites[0].AgentProfile = "AC000001.def";
    // The file named for B does not exist: B is sent with the default profile, and its field is
    // rewritten to name the default file.
    sites[1].AgentProfile = "AC000099.def";
    sites[2].AgentProfile = "AC000002.def";

    const SendOutcome outcome = DeliverAndLog(message(), sites, {true, true, true, true}, hooks);

    // C fails on its broken profile, and D is still sent.
    EXPECT_EQ(outcome.cells, QStringList({"Yes", "Yes", "Failed", "Yes"}));
    const QStringList a = splitLines(QString::fromUtf8(fileBytes(shares.filePath("a/runlinemessage.rnl"))));
    const QStringList b = splitLines(QString::fromUtf8(fileBytes(shares.filePath("b/runlinemessage.rnl"))));
    EXPECT_EQ(a[mcf::WidthPercent - 1], "50");
    EXPECT_EQ(a[mcf::Foreground - 1], "255");
    EXPECT_EQ(b[mcf::WidthPercent - 1], "100");
    EXPECT_EQ(sites[1].AgentProfile, kDefaultProfileFile);
    EXPECT_FALSE(QFile::exists(shares.filePath("c/runlinemessage.rnl")));
    EXPECT_TRUE(QFile::exists(shares.filePath("d/runlinemessage.rnl")));
    // After the send the default profile is active again.
    EXPECT_EQ(AgentSettings, defaultProfile());
    EXPECT_EQ(ActiveProfileDescription, "Default");
}

TEST_F(SendTest, CommandIsWrittenWithTheActiveProfile) {
    AgentSettingsRecord other = defaultProfile();
    other.MESSAGEWIDTHPERCENT = 33;
    SaveAgentConfigFile("AC000001.def", "Other", other);
    AgentSettings = defaultProfile();
    std::vector<Site> sites = {shareSite("A", shareFolder("a"))};
    // The Site names Other's profile, yet the command file shows width 100. A command is written
    // with the active AgentSettings, not with the Site's profile.
    sites[0].AgentProfile = "AC000001.def";
    MessageComposition c;
    c.isCommand = true;
    c.command = "TERMINATE";
    EXPECT_EQ(SendToSites(c, sites, {true}, hooks).cells, QStringList({"Yes"}));
    const QStringList lines = splitLines(QString::fromUtf8(fileBytes(shares.filePath("a/runlinemessage.rnl"))));
    EXPECT_EQ(lines[mcf::Kind - 1], "TERMINATE");
    EXPECT_EQ(lines[mcf::WidthPercent - 1], "100");
}

TEST_F(SendTest, AWebSiteFileOverTheAgentsReadLimitIsRefused) {
    rltest::HttpServer web;
    AgentSettingsRecord crowded = defaultProfile();
    // One hundred IP ranges make the file large. The HTTP Site is refused before any request is
    // made, while the share Site with the same profile gets its file of more than 2048 bytes.
    for (int i = 0; i < 100; ++i)
        crowded.SUPPRESSAGENTONIPRANGES += QStringLiteral("10.0.%1.1-10.0.%1.254|").arg(i);
    SaveAgentConfigFile("AC000003.def", "Crowded", crowded);
    std::vector<Site> sites = {Site{"Big", web.url("/big"), "ACTIVE", "2", "", "", web.url("/big/recv.php"),
                                    "AC000003.def"},
                               shareSite("Share", shareFolder("share"))};
    sites[1].AgentProfile = "AC000003.def";

    const SendOutcome outcome = SendToSites(message(), sites, {true, true}, hooks);

    EXPECT_EQ(outcome.cells, QStringList({"Failed", "Yes"}));
    EXPECT_EQ(web.requestCount("/big/recv.php"), 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("The Runline message file for 'Big' is ")) << boxes.texts()[0].toStdString();
    EXPECT_GT(fileBytes(shares.filePath("share/runlinemessage.rnl")).size(), 2048);
}

TEST_F(SendTest, UploadRouteFollowsTheUploadLocationsScheme) {
    const struct {
        const char* location;
        DeliveryRoute route;
    } cases[] = {
        {"ftp://host/dir", DeliveryRoute::Ftp},    {"FTP://host/dir", DeliveryRoute::Ftp},
        {"Ftp://host", DeliveryRoute::Ftp},        {"http://host/recv.php", DeliveryRoute::Http},
        {"HTTP:/host/recv.php", DeliveryRoute::Http}, {"https://host/recv.php", DeliveryRoute::Share},
        {"/mnt/sites/paris", DeliveryRoute::Share}, {"", DeliveryRoute::Share},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deliveryRoute(c.location), c.route) << c.location;
}

TEST_F(SendTest, MessageLogHeaderOnceThenARowPerSend) {
    std::vector<Site> sites = {shareSite("A", shareFolder("a")), shareSite("B\tTab", shareFolder("b"))};
    MessageComposition clear;
    clear.isCommand = true;
    clear.command = "CLEAR";
    clear.validityMinutes = 30;
    // CLEAR sets validityMinutes but not hasValidity, so the row logs 0 and the text "(none)".
    DeliverAndLog(clear, sites, {true, false}, hooks);

    // The tab inside the text comes out as a space in the row.
    MessageComposition timed = message("Back at\tnine");
    timed.hasValidity = true;
    timed.validityMinutes = 30;
    timed.alert = true;
    DeliverAndLog(timed, sites, {false, true}, hooks);

    // Nothing ticked: the row still comes, without a type or a text.
    DeliverAndLog(timed, sites, {false, false}, hooks);

    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 4);
    // The tab in Site B's name becomes a space in the header.
    EXPECT_EQ(log[0], "Date\tUser\tComputer\tType\tAlert?\tValidity\tMessage\tA\tB Tab");
    EXPECT_TRUE(log[1].endsWith("\tCLEAR\tNo\t0\t(none)\tYes\tNo")) << log[1].toStdString();
    EXPECT_TRUE(log[2].endsWith("\tInfo\tYes\t30\tBack at nine\tNo\tYes")) << log[2].toStdString();
    EXPECT_TRUE(log[3].endsWith("\t\tNo\t30\t\tNo\tNo")) << log[3].toStdString();
    for (const QString& row : log.mid(1))
        EXPECT_EQ(row.count('\t'), 8);
}

TEST(MessageLogRow, EmptyUserAndComputerAreUnknown) {
    SendOutcome outcome;
    outcome.cells = {"No"};
    MessageComposition c;
    c.validityMinutes = 0;
    // One Site column after the seven fixed ones gives 7 tabs. Empty user and computer names are
    // shown as "(unknown)".
    EXPECT_EQ(messageLogRow("02/01/2026 03:04:05", "", "", c, outcome),
              "02/01/2026 03:04:05\t(unknown)\t(unknown)\t\tNo\t0\t\tNo");
    EXPECT_EQ(messageLogRow("d", "alice", "pc1", c, outcome), "d\talice\tpc1\t\tNo\t0\t\tNo");
}

TEST_F(SendTest, AMessageLogThatCannotBeWrittenIsReportedAndTheSendStillFinishes) {
    // A folder bearing the log's name makes the append fail.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkpath("MessageLog.txt"));
    std::vector<Site> sites = {shareSite("A", shareFolder("a"))};
    const SendOutcome outcome = DeliverAndLog(message(), sites, {true}, hooks);
    EXPECT_EQ(outcome.cells, QStringList({"Yes"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "Warning, unable to update the Runline message log file with the detail of this message\r\n\r\nPlease "
              "ensure you have the appropriate permissions within the Runline Administrator directory to Modify the "
              "message file.");
    // The progress window is still hidden at the end, even though the log failed.
    EXPECT_EQ(progress, QList<bool>({true, false}));
}

TEST_F(SendTest, ARowThatDoesNotFitOnTheDiskLeavesTheLogAsItWas) {
    const QString path = QDir(AllUsersDataFolder).filePath("MessageLog.txt");
    const QStringList siteNames{"A"};
    // The row's type and text come from the file the send built.
    const auto sent = [](const QString& text) {
        SendOutcome outcome;
        outcome.cells = {"Yes"};
        outcome.lines = {"Info", text};
        return outcome;
    };
    AppendMessageLogRow(siteNames, message(), sent("First"), hooks.message);
    const QByteArray before = fileBytes(path);
    ASSERT_TRUE(before.endsWith("\tFirst\tYes\r\n"));

    // The disk fills part-way through the row: a file-size limit a few bytes past the log's end.
    rltest::withFileSizeLimit(before.size() + 20, [&] {
        AppendMessageLogRow(siteNames, message(), sent("Canteen closed today. E-mail will be unavailable"),
                            hooks.message);
    });
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("Warning, unable to update the Runline message log file"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(fileBytes(path), before);

    // Space again: the next row is a record of its own.
    AppendMessageLogRow(siteNames, message(), sent("Third"), hooks.message);
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[2].endsWith("\tThird\tYes")) << log[2].toStdString();
    // 7 tabs: a full row of its own, not joined onto the remains of a partial row.
    EXPECT_EQ(log[2].count('\t'), 7);
}

TEST_F(SendTest, AnUnexpectedErrorAtOneSiteDoesNotStopTheSend) {
    std::vector<Site> sites = {shareSite("A", shareFolder("a")), shareSite("B", shareFolder("b"))};
    // Throws at the first Site's read-back, after its file has been written, so both cells still
    // come out Yes.
    hooks.populateCurrentOutput = [this](int first, int) {
        polled << first;
        if (first == 0)
            throw RunlineError(ErrDiskFull);
    };
    const SendOutcome outcome = DeliverAndLog(message(), sites, {true, true}, hooks);
    EXPECT_EQ(outcome.cells, QStringList({"Yes", "Yes"}));
    EXPECT_EQ(polled, QList<int>({0, 1}));
    ASSERT_EQ(boxes.shown().size(), 1);
    // The error is reported once, as unexpected and ending with butOk. The send then goes on to B,
    // and the log row is still written.
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("ERROR: Unexpected error # 61 (Disk full) occurred at line "));
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(" in butOk"));
    EXPECT_EQ(progress, QList<bool>({true, false}));
    EXPECT_EQ(logLines().size(), 2);
}
