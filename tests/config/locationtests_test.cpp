// The Sites tab's location tests through the dialog's buttons, against real folders and the real
// local FTP and web servers: the box of every outcome word for word, the tick or cross, the test
// file where it lands, and the console held, repainting, while a server keeps the test waiting.

#include "tests/config/dialogfixture.h"

#include "admin/config/locationtests.h"
#include "common/eventhook.h"
#include "common/scramble.h"
#include "common/transfers.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/servers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace rl;

namespace {

// Joins the two halves of a failure text with a blank line between them, the way ftpFailure builds
// every two-part outcome below.
const QString kCrLf = QStringLiteral("\r\n");
// The indicator's text after a passed test; check compares the label with this, and with kCross
// after a failed one.
const QString kTick = QStringLiteral("\u2714");
const QString kCross = QStringLiteral("\u2716");

// The outcome one button press should give. success decides the box icon, the indicator's mark and
// its colour, and text must equal the box text exactly, including each "\r\n" and "\n".
struct Expected {
    bool success;
    QString text;
};

class LocationTestsTest : public rltest::DialogFixture {
protected:
    // Each test starts with the dialog open and London in edit mode, so the location fields and
    // both test buttons belong to that Site.
    void SetUp() override {
        DialogFixture::SetUp();
        frmConfig& d = open();
        // London, open for editing: its boxes are what the tests read.
        d.ui->vScrollSites->setValue(0);
        d.butSite_Click(2);
        // Every box records the pointer and the dialog's state as it found them.
        seams().messageBox = [this](const MessageBoxRequest& request) {
            shown.append(request);
            pointerAtBox.append(QApplication::overrideCursor() != nullptr);
            // Answering at once lets the code that raised the box carry on, so a click returns
            // with the test and its box already finished.
            return MsgAnswer::Ok;
        };
    }

    // Fills the Site being edited. Type 0 is used for share folders, 1 for FTP and 2 for HTTP. The
    // user and password default to empty for shares. The password is stored as ScrambleString
    // makes it from the plain password and the Site list's current position, so a test passes
    // plain text.
    void site(int type, const QString& upload, const QString& download, const QString& user = {},
              const QString& password = {}) {
        frmConfig& d = *dialog;
        d.ui->comboSiteType->setCurrentIndex(type);
        d.ui->txtUploadLocation->setText(upload);
        d.ui->txtDownloadLocation->setText(download);
        d.ui->txtUserID->setText(user);
        d.ui->txtUserPassword->setText(ScrambleString(password, d.ui->vScrollSites->value()));
    }

    /// Clicks a test button and checks the one box, the indicator and the window afterwards.
    void check(bool upload, const Expected& expected) {
        frmConfig& d = *dialog;
        // Both lists are emptied so that entry 0 is this click's box and nothing left from an
        // earlier call.
        shown.clear();
        pointerAtBox.clear();
        QPushButton* button = upload ? d.ui->butCheckUploadLocation : d.ui->butCheckDownloadLocation;
        QLabel* indicator = upload ? d.ui->labUploadLocationStatus : d.ui->labDownloadLocationStatus;
        // A disabled button ignores click(), so the failure would otherwise show up later as "no
        // box" instead of here.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        // Each test must end in exactly one box. A second box would mean the outcome was reported
        // twice, and none would mean the test never finished.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, expected.text);
        EXPECT_EQ(shown[0].title, "Runline v1.0.0");
        EXPECT_EQ(shown[0].icon, expected.success ? MsgIcon::Information : MsgIcon::Exclamation);
        EXPECT_FALSE(pointerAtBox[0]) << "the box waits with the normal pointer";
        // The busy pointer set for the wait must be gone after the box as well as during it.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // During the wait the button reads "Checking...", as the waiting-server test shows; it
        // must read this again afterwards.
        EXPECT_EQ(button->text(), "Check accessibility...");
        // The tab and OK are held while the test runs and must be usable again once it ends,
        // whatever the outcome.
        EXPECT_TRUE(d.ui->SSTab1->isEnabled());
        EXPECT_TRUE(d.ui->butOk->isEnabled());
        EXPECT_TRUE(indicator->isVisibleTo(&d));
        EXPECT_EQ(indicator->text(), expected.success ? kTick : kCross);
        // The colours must be pure green and pure red, not just some palette shade.
        EXPECT_EQ(indicator->palette().color(QPalette::WindowText),
                  expected.success ? QColor(0, 255, 0) : QColor(255, 0, 0));
        EXPECT_TRUE(indicator->font().bold());
        // A passed upload test opens the download test (typing a download location opens it too).
        if (upload && expected.success) {
            EXPECT_TRUE(d.ui->butCheckDownloadLocation->isEnabled());
        }
    }

    // Every box request raised since the last clear, in the order the boxes appeared.
    QList<MessageBoxRequest> shown;
    // Runs in step with shown: entry i tells whether an override cursor was set when box i
    // appeared.
    QList<bool> pointerAtBox;
};

// The box after a passed share upload. After "Success!" it uses "\r\n\r\n" but inside it uses
// "\n\n"; check compares word for word, so both kinds of break must stay as they are.
Expected shareUploaded() {
    return {
        true,
        "Success!\r\n\r\nThe UNC Path appears to be valid and has the correct permissions (with the current "
        "logged on user at least) for the Runline Administrator to update 'London's Message Control "
        "File.\n\nPlease also remember to ensure that the Runline Agents have permission to Read from this "
        "location."};
}

// The dialog's Close pressed as a screen reader presses it (no box stops that) while a box of the
// dialog stands: a location test's outcome, or the question that Close itself asks about the Site
// open for editing (answered "No", not saved). The dialog goes, but is deleted only once the code that
// raised the box has ended: deleted inside the box, that code went on with the freed dialog.
TEST_F(LocationTestsTest, ACloseWhileABoxOfTheDialogStandsWaitsForTheCodeThatRaisedIt) {
    QTemporaryDir share;
    // Each case names a piece of the one box during which Close is pressed. test picks whether a
    // location test raises that box or the Close itself does, through its question about the
    // unsaved Site.
    const struct {
        const char* box;
        bool test;
    } cases[] = {
        {"Success!", true},
        {"is open for editing and has not been saved!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // The first case ends with the dialog deleted, so the next case reopens it and opens
        // London for editing again, as SetUp does.
        if (!dialog) {
            open().ui->vScrollSites->setValue(0);
            dialog->butSite_Click(2);
        }
        // A writable folder, so the upload test reaches its Success box.
        site(0, share.path(), share.path());
        // Set once the chosen box appears. Later boxes, and any box that does not match, are
        // answered No without pressing Close again.
        bool stood = false;
        Outlived afterTheClose;
        // Replaces SetUp's answer. No is given to every box, which for the unsaved-Site question
        // means leaving the Site unsaved.
        seams().messageBox = [&](const MessageBoxRequest& request) {
            shown.append(request);
            if (stood || !request.text.contains(QLatin1String(c.box)))
                return MsgAnswer::No;
            stood = true;
            // The report taken here is checked below: the dialog must still exist and be hidden
            // while the raising code is still running.
            afterTheClose = pressCloseWhileStanding();
            return MsgAnswer::No;
        };
        shown.clear();
        // One case raises its box through the upload test. The other presses Cancel through the
        // accessibility bus, which raises the unsaved-Site question.
        if (c.test)
            dialog->ui->butCheckUploadLocation->click();
        else
            rltest::pressThroughTheAccessibilityBus(dialog->ui->butCancel);
        // Gives the event loop time to run whatever the press and the box queued before anything
        // is checked.
        QTest::qWait(800);
        ASSERT_TRUE(stood) << (shown.isEmpty() ? QString() : shown[0].text).toStdString();
        EXPECT_TRUE(afterTheClose.alive) << "the dialog was deleted under the code that raised the box";
        EXPECT_TRUE(afterTheClose.hidden);
        // Delivers pending deferred deletions now, so a dialog queued for deletion is already gone
        // when the guarded pointer is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "the dialog stayed open";
    }
}

TEST_F(LocationTestsTest, ShareLocations) {
    QTemporaryDir shares;
    const QString writable = shares.filePath("london");
    const QString blocked = shares.filePath("blocked");
    // writable takes the file. blocked holds a folder named like the test file. empty holds no
    // test file. missing is never created.
    QDir().mkpath(writable);
    // A folder where the test file should be: the file cannot be written, whoever runs the test.
    QDir().mkpath(blocked + "/$runline$.rnl");
    QDir().mkpath(shares.filePath("empty"));
    const QString missing = shares.filePath("missing");

    // The upload and download texts for a folder that was found but refused the file, and for a
    // folder that was not found. Apart from "Upload Path" and "download location", the upload and
    // download texts have the same wording.
    const QString upload75 =
        "Runline has found the entered Site MCF Upload Path, but may not have the appropriate "
        "permissions to create/write files in the directory.\n\nPlease ensure that the Runline "
        "Administrator user has at least permissions to create and modify files in the "
        "directory.";
    const QString upload76 =
        "Runline doesn't appear to be able to find the entered Site MCF Upload Path.\n\nPlease "
        "ensure that it has been entered correctly and that the permissions are appropriately "
        "set on the directory";
    const QString download75 =
        "Runline has found the entered Site MCF download location, but may not have the "
        "appropriate permissions to create/write files in the directory.\n\nPlease ensure that "
        "the Runline Administrator user has at least permissions to create and modify files in "
        "the directory.";
    const QString download76 =
        "Runline doesn't appear to be able to find the entered Site MCF download "
        "location.\n\nPlease ensure that it has been entered correctly and that the permissions "
        "are appropriately set on the directory";
    // The download text when the folder exists but the test file cannot be read from it, as in the
    // empty folder.
    const QString downloadOther =
        "Runline encountered an error accessing the entered Site MCF download location or "
        "reading files in it.\n\nPlease ensure the entered path is valid and that the "
        "Runline Administrator user (and the Agents) have at least permission to read files "
        "in the directory.";

    // Each case fills both locations but presses only one button; uploadTest picks which one.
    const struct {
        const char* name;
        QString upload;
        QString download;
        bool uploadTest;
        Expected expected;
    } cases[] = {
        {"writable folder", writable, writable, true, shareUploaded()},
        {"test file there to read",
         writable,
         writable,
         false,
         {true,
          "Success!\r\n\r\nThe Site MCF Path appears to be valid and has the correct permissions (with the "
          "current logged on user at least) for the Runline Administrator to read 'London's Message Control "
          "File.\n\nPlease also remember to ensure that the Runline Agents have permission to Read from this "
          "location."}},
        {"a folder in the test file's place", blocked, blocked, true, {false, upload75}},
        {"a folder in the way of reading", blocked, blocked, false, {false, download75}},
        {"missing upload folder", missing, missing, true, {false, upload76}},
        {"missing download folder", missing, missing, false, {false, download76}},
        {"no test file to read", writable, shares.filePath("empty"), false, {false, downloadOther}},
        // An empty location is no folder: never the root of the file system.
        {"empty upload location", "", writable, true, {false, upload76}},
    };
    // The order of the cases matters. "test file there to read" passes only because the case
    // before it uploaded the test file into writable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site(0, c.upload, c.download);
        check(c.uploadTest, c.expected);
    }
    // The share upload leaves the empty test file in place.
    EXPECT_TRUE(QFileInfo(writable + "/$runline$.rnl").isFile());
    EXPECT_EQ(QFileInfo(writable + "/$runline$.rnl").size(), 0);
    // The empty-location case must not have turned into a write at the root of the file system.
    EXPECT_FALSE(QFileInfo::exists("/$runline$.rnl"));
}

// Set only by the root run below for its child. It tells the child which folder to test, and its
// presence sends the child down the first branch.
const char* const kForeignFolder = "RUNLINE_TEST_FOREIGN_FOLDER";

// The same text as a share upload that found the folder but could not write the test file.
Expected shareRefused() {
    return {false,
            "Runline has found the entered Site MCF Upload Path, but may not have the appropriate "
            "permissions to create/write files in the directory.\n\nPlease ensure that the Runline "
            "Administrator user has at least permissions to create and modify files in the directory."};
}

TEST_F(LocationTestsTest, AShareFolderThatIsAnotherUsersRefusesTheTestFile) {
    // Under setpriv (below) this same test checks the folder as the user nobody.
    const QString foreign = qEnvironmentVariable(kForeignFolder);
    // Only the child started below takes this branch; it tests the folder it was given and stops.
    if (!foreign.isEmpty()) {
        site(0, foreign, foreign);
        check(true, shareRefused());
        return;
    }
    QTemporaryDir base;
    const QString folder = base.filePath("london");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three ways through this test: the child run, an ordinary user, and root, which must hand the
    // check to another user.
    if (::geteuid() != 0) {
        // Not root: a folder without write permission refuses its owner too.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        site(0, folder, folder);
        check(true, shareRefused());
        return;
    }
    // Root may write anywhere: the folder root owns is tested by another user.
    ASSERT_TRUE(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ExeGroup | QFile::ExeOther));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kForeignFolder, folder);
    child.setProcessEnvironment(env);
    // Reruns this test binary, filtered to this one test, under setpriv with other ids and no
    // extra groups. The inherited environment, with the folder added, sends the child down the
    // first branch.
    child.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=LocationTestsTest.AShareFolderThatIsAnotherUsersRefusesTheTestFile"});
    // Waits up to sixty seconds for the child to finish before giving up.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Looks for Google Test's summary line as well as the exit code, so a child that ran no test
    // at all does not count as a pass.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // The refused test must not have left a file behind in root's folder.
    EXPECT_FALSE(QFileInfo::exists(folder + "/$runline$.rnl"));
}

TEST_F(LocationTestsTest, ShareUploadTruncatesAnEarlierTestFileAndFindsItWhateverItsCase) {
    QTemporaryDir share;
    // A leftover test file in upper case, with content. The test must find it whatever its case,
    // empty it, and not create a second file in lower case beside it.
    rltest::putBytes(share.filePath("$RUNLINE$.RNL"), "left over");
    site(0, share.path(), share.path());
    check(true, shareUploaded());
    EXPECT_EQ(rltest::fileBytes(share.filePath("$RUNLINE$.RNL")), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(share.filePath("$runline$.rnl")));
}

TEST_F(LocationTestsTest, ShareUploadLeavesALinkInTheTestFilesPlaceAndTheFileItPointsAtAlone) {
    // A share others can write to may hold a link named like the test file: the test, often run by
    // an administrator who may write anywhere, must not empty the file it points at.
    QTemporaryDir share;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("precious.txt");
    rltest::putBytes(target, "keep me");
    ASSERT_TRUE(QFile::link(target, share.filePath("$runline$.rnl")));
    site(0, share.path(), share.path());
    // The link is refused with the ordinary refusal box; neither the target's bytes nor the link
    // itself may change.
    check(true, shareRefused());
    EXPECT_EQ(rltest::fileBytes(target), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(share.filePath("$runline$.rnl")).isSymLink());
}

// Builds a two-part outcome text, for HTTP as well as FTP; for example ftpFailure("a", "b") gives
// "a\r\n\r\nb".
QString ftpFailure(const QString& first, const QString& second) {
    return first + kCrLf + kCrLf + second;
}

TEST_F(LocationTestsTest, FtpUploadsAtTheLocationsPort) {
    rltest::FtpServer ftp;
    // Only paris is created here. The "good" case uploads into it, and the "missing folder" case
    // names a folder that is never made.
    QDir(ftp.root()).mkpath("paris");
    // A local address on the port closedPort gives; the "closed port" case expects the connection
    // to it to fail.
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(rltest::closedPort());
    const struct {
        const char* name;
        QString upload;
        QString password;
        Expected expected;
    } cases[] = {
        {"good",
         ftp.url("/paris"),
         ftp.password(),
         {true,
          "Success!\r\n\r\nThe FTP Site and Directory details appear to be valid and have the correct "
          "permissions for the Runline Administrator to update 'London's Message Control File.\n\nPlease "
          "also "
          "remember to ensure that the Runline Agents have permission to download from this location."}},
        {"wrong password",
         ftp.url("/paris"),
         "wrong",
         {false, ftpFailure("The FTP server didn't accepted your authentication details.",
                            "Please ensure you have specified the correct User ID and Password details")}},
        {"missing folder",
         ftp.url("/nowhere"),
         ftp.password(),
         {false,
          ftpFailure("The FTP server was found and connected to successfully, but the specified remote "
                     "directory, 'nowhere' couldn't be found.",
                     "Please ensure the remote directory name has been specified correctly")}},
        {"read-only folder",
         ftp.url("/readonly"),
         ftp.password(),
         {false,
          ftpFailure("The FTP server was found and connected to successfully, and the remote directory was "
                     "found, however a test file couldn't be uploaded.",
                     "Please ensure the specified user has appropriate permissions to Create and Write files "
                     "in the remote 'readonly' directory")}},
        {"closed port",
         "ftp://" + closed + "/paris",
         ftp.password(),
         {false, ftpFailure("The FTP server was found, but the attempt to connect to it failed.",
                            "Please check that the FTP server is functioning correctly")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An FTP Site with the server's user name. The download location is an HTTP address that
        // is never pressed here, since every case runs the upload test.
        site(1, c.upload, "http://127.0.0.1:9/paris", ftp.user(), c.password);
        check(true, c.expected);
    }
    // After every case, the paris folder holds only the file the "good" case uploaded, with its
    // closing "\r\n".
    EXPECT_EQ(ftp.file("paris/$runline$.rnl"),
              QByteArray("Runline Administrator FTP access test file - can be safely deleted\r\n"));
    // The local test file stays in the per-user folder.
    EXPECT_EQ(rltest::fileBytes(PerUserDataFolder + "/$runline$.rnl"),
              QByteArray("Runline Administrator FTP access test file - can be safely deleted\r\n"));
}

// The box after a passed HTTP download test; both HTTP tests below expect it.
const Expected kHttpDownloaded{
    true, "Success!\r\n\r\nThe Agent MCF download location details appear to be valid for 'London's Message "
          "Control File.\n\nPlease also remember to ensure that the Runline Agents have permission to access "
          "and download from this location."};

TEST_F(LocationTestsTest, HttpUploadsAndDownloads) {
    rltest::HttpServer web;
    const QString script = "/site/receive.php";
    // The first line shared by two failure texts. Only their second part differs: the result the
    // script or the server gave.
    const QString unexpected = "An unexpected error occurred while testing the HTTP connection.";
    const struct {
        const char* name;
        // With no answer set, the server handles the script itself, which the first case expects
        // to store the file. Any other answer replaces what the script returns.
        std::optional<rltest::HttpServer::Answer> answer;
        Expected expected;
    } uploads[] = {
        {"the script stores it",
         std::nullopt,
         {true,
          "Success!\r\n\r\nThe HTTP Site and Directory details appear to be valid and have the correct "
          "permissions (with the current logged on user at least) for the Runline Administrator to update "
          "'London's Message Control File.\n\nPlease also remember to ensure that the Runline Agents have "
          "permission to download from this location."}},
        {"the script cannot store it",
         rltest::HttpServer::Answer{.scriptAnswer = QByteArray("FAILED TO STORE FILE")},
         {false,
          ftpFailure("A test message was posted to the MCF Upload Location, but the handling PHP script "
                     "didn't appear to be able to store the message in the location configured in the script",
                     "Please ensure the PHP script is syntactically correct and it has appropriate "
                     "permissions to store the uploaded message file")}},
        {"another answer",
         rltest::HttpServer::Answer{.scriptAnswer = QByteArray("Welcome")},
         {false,
          ftpFailure("An unexpected error occurred while testing the HTTP connection. The details are:",
                     "Error: Unexpected Script Response\r\n\r\nWelcome")}},
        {"status 500",
         rltest::HttpServer::Answer{.status = 500},
         {false, ftpFailure(unexpected, "Result: ")}},
    };
    for (const auto& c : uploads) {
        SCOPED_TRACE(c.name);
        // Clearing first means one case's answer never carries over to the next case.
        web.clearAnswers();
        if (c.answer)
            web.setAnswer(script, *c.answer);
        site(2, web.url(script), web.url("/site"));
        check(true, c.expected);
    }
    // A last clean upload after the failures, so /site holds the test file that the download cases
    // below read.
    web.clearAnswers();
    site(2, web.url(script), web.url("/site"));
    check(true, uploads[0].expected);
    EXPECT_EQ(web.file("/site/$runline$.rnl"),
              QByteArray("Runline Administrator HTTP access test file - can be safely deleted"));

    // Each download case sets its own location and, if it has one, its own answer for the test
    // file's address.
    const struct {
        const char* name;
        QString download;
        std::optional<rltest::HttpServer::Answer> answer;
        Expected expected;
    } downloads[] = {
        {"the test file", web.url("/site"), std::nullopt, kHttpDownloaded},
        {"404",
         web.url("/elsewhere"),
         std::nullopt,
         {false, ftpFailure("The specified HTTP server was connected to but the location couldn't be found.",
                            "Please ensure the path to the download location is correct")}},
        {"an ordinary page",
         web.url("/site"),
         rltest::HttpServer::Answer{.status = 200, .body = QByteArray("<html>Welcome to our site</html>")},
         {false, ftpFailure(unexpected, "Result: <html>Welcome to our site</html>")}},
        {"closed port",
         QStringLiteral("http://127.0.0.1:%1/site").arg(rltest::closedPort()),
         std::nullopt,
         {false, ftpFailure("The HTTP server was found, but the attempt to connect to it failed.",
                            "Please check that the HTTP server is functioning correctly")}},
    };
    for (const auto& c : downloads) {
        SCOPED_TRACE(c.name);
        web.clearAnswers();
        if (c.answer)
            web.setAnswer("/site/$runline$.rnl", *c.answer);
        site(2, web.url(script), c.download);
        check(false, c.expected);
    }

    // An address copied with its last "/" asks for the test file in that folder, as the agents do.
    const int asked = web.requestCount("/site/$runline$.rnl");
    site(2, web.url(script), web.url("/site/"));
    check(false, kHttpDownloaded);
    // Exactly one more request reached the test file's path; on failure the last request the
    // server saw is printed.
    EXPECT_EQ(web.requestCount("/site/$runline$.rnl"), asked + 1) << web.lastRequest().toStdString();
}

// Has the same text as the first HTTP upload case, shared by the tests that follow.
const Expected kHttpUploaded{
    true, "Success!\r\n\r\nThe HTTP Site and Directory details appear to be valid and have the correct "
          "permissions (with the current logged on user at least) for the Runline Administrator to "
          "update 'London's Message Control File.\n\nPlease also remember to ensure that the Runline "
          "Agents have permission to download from this location."};

// A Site whose web server runs the receiving script that ships with the console passes both
// tests, and the upload test's file lands beside the live message without replacing it.
TEST_F(LocationTestsTest, TheShippedReceivingScriptPassesBothTestsAndKeepsTheLiveMessage) {
    // A server that runs the real receiving script placed at the Site's upload address.
    rltest::PhpServer php;
    php.putReceiveScript("/site/receive.php");
    // The live message already waiting at the download location; the test upload must leave its
    // bytes exactly as they are.
    const QByteArray live = "Info\r\nThe live message\r\n";
    php.putFile("/site/runlinemessage.rnl", live);
    site(2, php.url("/site/receive.php"), php.url("/site"));
    check(true, kHttpUploaded);
    // The download test runs after the upload, so it reads the test file the script has just
    // stored.
    check(false, kHttpDownloaded);
    EXPECT_EQ(php.file("/site/$runline$.rnl"),
              QByteArray("Runline Administrator HTTP access test file - can be safely deleted"));
    EXPECT_EQ(php.file("/site/runlinemessage.rnl"), live);
}

// While a server keeps the test waiting, the dialog repaints but takes nothing from the
// administrator: no close box, no Escape, no other Site, no second test. The result lands on the
// Site it was asked for.
TEST_F(LocationTestsTest, TheWindowAnswersWhileAServerKeepsTheTestWaitingAndCannotBeClosed) {
    rltest::HttpServer web;
    // The script answers only after 1.5 seconds, so the timer below fires while the upload test is
    // still waiting.
    web.setAnswer("/site/receive.php", {.delayMs = 1500});
    site(2, web.url("/site/receive.php"), web.url("/site"));
    frmConfig& d = *dialog;
    const int london = d.ui->vScrollSites->value();
    bool answered = false;
    // Runs inside the wait, before check's click has returned, and tries each way the
    // administrator could act.
    QTimer::singleShot(300, &d, [&] {
        answered = true;
        EXPECT_EQ(d.ui->butCheckUploadLocation->text(), "Checking...");
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // The window system's close request must be refused while the test runs.
        EXPECT_FALSE(rltest::closeByWindowSystem(&d));
        QTest::keyClick(&d, Qt::Key_Escape);
        // PageDown on the Site list would move to another Site if it were accepted; the check
        // below shows it was not.
        QTest::keyClick(d.ui->vScrollSites, Qt::Key_PageDown);
        QTest::mouseClick(d.ui->butCheckUploadLocation, Qt::LeftButton);
        // Called directly to cover a press that does not come from the mouse; it must start no
        // second test either.
        d.butCheckUploadLocation_Click(); // nor when pressed without the mouse
        EXPECT_EQ(d.ui->vScrollSites->value(), london);
    });
    // The click inside check is what the timer interrupts.
    check(true, kHttpUploaded);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(closed());
    EXPECT_EQ(d.ui->vScrollSites->value(), london);
    EXPECT_EQ(d.ui->txtSiteName->text(), "London");
    // One request at the script proves that none of the extra presses started a second upload.
    EXPECT_EQ(web.requestCount("/site/receive.php"), 1);
}

// The whole console is held while the test waits, not only the dialog: the main window takes no
// key or click, and its Site refresh, whose read-back may ask a question, runs once the test ends.
TEST_F(LocationTestsTest, TheMainWindowIsHeldAndItsSiteRefreshWaitsForTheEndOfTheTest) {
    rltest::HttpServer web;
    web.setAnswer("/site/receive.php", {.delayMs = 1500});
    site(2, web.url("/site/receive.php"), web.url("/site"));
    // A console main window that records each Site refresh in polls.
    RecordingWindow console;
    console.show();
    int reached = 0;
    // Counts every key and mouse-button press delivered to the main window while the test runs.
    EventHook::install(&console, [&](QEvent* event) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            ++reached;
        return false;
    });
    // The refresh falls due at the timer's first tick, well inside the server's wait.
    console.RefreshCountdown = 1;
    console.tmrUpdate->setInterval(200);
    console.tmrUpdate->setEnabled(true);
    QList<QPair<int, int>> pollsDuring;
    bool waited = false;
    // Fires at one second, well inside the server's 1.5-second wait; it tries input and takes a
    // copy of the refreshes made so far.
    QTimer::singleShot(1000, &console, [&] {
        waited = true;
        QTest::keyClick(&console, Qt::Key_A);
        QTest::mouseClick(&console, Qt::LeftButton);
        QTest::mouseClick(console.StatusPanel[3], Qt::LeftButton); // "Site refresh due in ..."
        pollsDuring = console.polls;
    });
    check(true, kHttpUploaded);
    ASSERT_TRUE(waited);
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(pollsDuring.isEmpty()) << "refreshed during the test";
    QElapsedTimer after;
    after.start();
    // After the test, waits up to five seconds for the refresh that was held back to run.
    while (console.polls.isEmpty() && after.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    console.tmrUpdate->setEnabled(false);
    // Exactly one refresh ran, and it ran after the test. A refresh made during the hold and
    // another after it would give two entries.
    EXPECT_EQ(console.polls, (QList<QPair<int, int>>{{0, 41}}));
}

// A server that answers at once and then trickles holds a test only until the transfer's deadline,
// the dialog answering throughout; the box says that the server did not answer in time.
TEST_F(LocationTestsTest, ATricklingServerHoldsATestOnlyUntilItsDeadline) {
    // Cuts the transfer deadline to 1.5 seconds so the test does not sit through the whole
    // trickle.
    InternetDeadlineMs = 1500;
    rltest::HttpServer web;
    // Sixty bytes at one byte each 100 ms take about six seconds, far past the 1.5-second
    // deadline.
    const rltest::HttpServer::Answer trickle{.length = 60, .chunkBytes = 1, .chunkDelayMs = 100};
    web.setAnswer("/site/receive.php", trickle);
    // The test file exists for the download test, but its answer trickles as well, so both tests
    // run into the deadline.
    web.putFile("/site/$runline$.rnl", "Runline Administrator HTTP access test file - can be safely deleted");
    web.setAnswer("/site/$runline$.rnl", trickle);
    site(2, web.url("/site/receive.php"), web.url("/site"));
    int ticks = 0;
    // Ticks every 10 ms while the event loop runs, so its count shows whether the dialog kept
    // answering during the wait.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const struct {
        const char* name;
        bool upload;
        Expected expected;
    } cases[] = {
        {"upload",
         true,
         {false, ftpFailure("The specified HTTP server '" + web.hostPort() +
                                "' was found, but it didn't appear to respond in a timely fashion.",
                            "Please check that there are no firewalls blocking the traffic or try again shortly "
                            "when the server may be less busy")}},
        {"download",
         false,
         {false, ftpFailure("The specified HTTP server was found, but it didn't appear to respond in a timely fashion.",
                            "Please try again shortly when the server may be less busy")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ticks = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        check(c.upload, c.expected);
        // Well under the six seconds a full trickle would take, so the test was stopped by the
        // deadline.
        EXPECT_LT(elapsed.elapsed(), 4000);
        // More than fifty ticks of 10 ms means the loop ran for at least half a second during the
        // wait.
        EXPECT_GT(ticks, 50);
    }
}

TEST_F(LocationTestsTest, ARedisplayedSiteHidesTheIndicatorsAndAFailedUploadKeepsTheDownloadTestClosed) {
    QTemporaryDir share;
    site(0, share.path(), share.path());
    check(true, shareUploaded());
    frmConfig& d = *dialog;
    d.butSite_Click(4); // Cancel: London is shown again as stored
    EXPECT_FALSE(d.ui->labUploadLocationStatus->isVisibleTo(&d));
    EXPECT_FALSE(d.ui->butCheckDownloadLocation->isEnabled());

    // Edit again; only the upload location changes, to a folder that cannot take the file.
    d.butSite_Click(2);
    // A folder in the test file's place, as in ShareLocations, so this upload test is refused.
    QDir().mkpath(share.filePath("blocked/$runline$.rnl"));
    d.ui->txtUploadLocation->setText(share.filePath("blocked"));
    check(true, {false,
                 "Runline has found the entered Site MCF Upload Path, but may not have the appropriate "
                 "permissions to create/write files in the directory.\n\nPlease ensure that the Runline "
                 "Administrator user has at least permissions to create and modify files in the directory."});
    // The download test stays closed after the failed upload, even though the download location
    // did not change.
    EXPECT_FALSE(d.ui->butCheckDownloadLocation->isEnabled());
}

TEST(LocationTestTexts, ResultsOfTheWrongKindFallToTheGeneralRules) {
    // An HTTP-only result met by the FTP test, and the reverse, are no special case.
    EXPECT_EQ(webUploadOutcome(1, "ERROR|FAILED TO STORE FILE", "h", "d", "S").text,
              "An unexpected error occurred while testing the FTP connection.\r\n\r\nResult: ERROR|FAILED TO "
              "STORE FILE");
    EXPECT_EQ(
        webUploadOutcome(2, "ERROR|DIR NOT FOUND", "h", "d", "S").text,
        "An unexpected error occurred while testing the HTTP connection.\r\n\r\nResult: ERROR|DIR NOT FOUND");
    EXPECT_EQ(webUploadOutcome(1, "ERROR|SERVER NOT FOUND", "ftp.example:2121", "d", "S").text,
              "The specified FTP server 'ftp.example:2121' couldn't be found.\r\n\r\nPlease ensure you have "
              "specified "
              "the name correctly");
    EXPECT_EQ(
        webUploadOutcome(2, "ERROR|REQUEST TIMED OUT", "www.example", "d", "S").text,
        "The specified HTTP server 'www.example' was found, but it didn't appear to respond in a timely "
        "fashion.\r\n\r\nPlease check that there are no firewalls blocking the traffic or try again shortly "
        "when the server may be less busy");
    // A result with three "|" fields quotes its middle field. With only two fields, as in the next
    // case, it falls back to the general text that repeats the whole result.
    EXPECT_EQ(
        downloadOutcome("ERROR|Result: 12152 (bad)|more", "S").text,
        "An unexpected error occurred while testing the HTTP connection. The details are:\r\n\r\n'Result: "
        "12152 (bad)'");
    EXPECT_EQ(
        downloadOutcome("ERROR|Result: 12152 (bad)", "S").text,
        "An unexpected error occurred while testing the HTTP connection.\r\n\r\nResult: ERROR|Result: 12152 "
        "(bad)");
    EXPECT_EQ(downloadOutcome("ERROR|REQUEST TIMED OUT", "S").text,
              "The specified HTTP server was found, but it didn't appear to respond in a timely "
              "fashion.\r\n\r\nPlease "
              "try again shortly when the server may be less busy");
}

} // namespace
