#include "admin/console/frmConfirmSend.h"
#include "common/globals.h"
#include "common/userinputhold.h"
#include "common/textfile.h"
#include "common/tooltip.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include "ui_frmRunlineAdmin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace rl;

namespace {

const QString kNoSites = QStringLiteral(
    "No Sites appear to exist!\n\nPlease create some via the Edit/Configuration menu option prior to attempting to "
    "use Runline");
const QString kNoMessages =
    QStringLiteral("No predefined messages appear to exist!\n\nPlease create some via the Edit/Configuration menu option");

QString traceLog(const rltest::TempDataFolders& folders) {
    QFile file(folders.adminAllUsers() + QStringLiteral("/Runline Administrator.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// A loaded window whose program exits are recorded instead of ending the test.
struct ExitingWindow {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    QList<int> exits;
    RecordingWindow window;

    ExitingWindow() {
        seams().exitProgram = [this](int code) { exits << code; };
        window.Form_Load();
        boxes.clear();
    }
};

} // namespace

TEST(ConsoleStartup, CleanMachineStartsAndWarnsOfNoSitesAndNoMessages) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    seams().random = [] { return 0.5; }; // no survey prompt this start
    RecordingWindow window;
    window.Form_Load();

    // Only the two warnings: the missing settings file is traced, not shown.
    EXPECT_EQ(boxes.texts(), QStringList({kNoSites, kNoMessages}));
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.icon, MsgIcon::Exclamation);
        EXPECT_EQ(box.title, AppTitle);
    }
    EXPECT_EQ(AppTitle, QStringLiteral("Runline ") + versionText());
    EXPECT_EQ(window.windowTitle(), AppTitle);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.startWindow->isVisible());
    EXPECT_EQ(AllUsersDataFolder, folders.adminAllUsers());
    EXPECT_EQ(PerUserDataFolder, folders.adminPerUser());

    // The first read-back polled every slot and started the countdown at the default five minutes.
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 41}}));
    EXPECT_EQ(window.RefreshCountdown, 30);
    EXPECT_EQ(window.StatusPanel[2]->text(), QStringLiteral("Help improve Runline"));
    EXPECT_EQ(window.StatusPanel[3]->text(), QStringLiteral("Site refresh due in 300 seconds"));
    EXPECT_TRUE(window.tmrUpdate->isActive());
    EXPECT_TRUE(window.tmrTick->isEnabled());
    EXPECT_EQ(window.ui->comboSpecialCommand->count(), 2);
    EXPECT_EQ(window.ui->comboSpecialCommand->currentText(), QStringLiteral("Clear Runline Messages On Agents"));

    const QString log = traceLog(folders);
    for (const char* line : {"   ---------------------------------------------\r\n", "   Initial Initialization...\r\n",
                             "   Reading Sites File...\r\n", "   Initial Initialization finished\r\n"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    // No welcome marker: the item that re-enables the welcome screen has nothing to do.
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuToolsItem"), 7)->isEnabled());
}

// The prompt in the free-text box only stands in for a message: typing replaces it, and an empty
// box is no message, so Send stays off until something is typed.
TEST(ConsoleStartup, TheFreeTextPromptIsNeverPartOfTheMessage) {
    ExitingWindow w;
    RecordingWindow& window = w.window;
    QPlainTextEdit* text = window.ui->txtMessage;
    EXPECT_EQ(text->placeholderText(),
              "(Please enter your custom message or use the 'Free-text' button to copy a predefined message into "
              "this text box)");
    EXPECT_TRUE(text->toPlainText().isEmpty());
    Sites[0] = Site::vacant();
    Sites[0].Name = QStringLiteral("London");
    Sites[0].Status = QStringLiteral("ACTIVE");
    SiteCount = 0;
    window.RefreshControls();
    window.chkRegions[0]->setChecked(true);
    window.optionMessage[1]->setChecked(true);
    EXPECT_TRUE(text->isEnabled());
    EXPECT_FALSE(window.ui->butOk->isEnabled());
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Fire drill"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Fire drill"));
    EXPECT_TRUE(window.ui->butOk->isEnabled());
    text->clear();
    EXPECT_FALSE(window.ui->butOk->isEnabled());
}

// A first start on an all-users folder without settings, as every new installation has: the
// settings the program ships (found in the build tree as in the package) are written there, and the
// default profile made from them shows readable banners that move. Where even they cannot be had,
// or the settings file holds no colours (the configuration dialog writes none), readable stand-ins
// make the profile; a settings file that is there is never changed.
TEST(ConsoleStartup, FirstStartWritesTheShippedSettingsAndAReadableDefaultProfile) {
    const QByteArray profileTail =
        "85\r\nVerdana\r\n9\r\n1\r\n\r\n0\r\n1\r\n0\r\nIntranet status page\r\n"
        "http://intranet.example/runline-status\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
        "(Use ellipse to choose logo file)\r\n";
    const QByteArray standIns = "16777215\r\n0\r\n65535\r\n0\r\n255\r\n16777215\r\n20\r\n";
    const QByteArray dialogSettings = "AppendMessage=\r\nSiteRefreshPeriod=5\r\nUpdateCheckFrequency=0\r\n"
                                      "InternetSettingsSource=Use IE\r\nVersion=v1.0.0\r\n";
    const struct {
        const char* name;
        bool shipped;             // the program's files are those of the build tree
        QByteArray settings;      // the all-users folder's settings file before the start, if any
        QByteArray colours;       // the default profile's lines 2 to 8 made by the start
        const char* traced;
    } cases[] = {
        {"shipped settings", true, {}, "9192960\r\n16777215\r\n49407\r\n0\r\n192\r\n16777215\r\n15\r\n",
         "   'RunlineAdmin.ini' doesn't exist, writing the settings of a new installation from '"},
        {"no shipped settings", false, {}, standIns,
         "WARNING: The settings of a new installation '"},
        {"settings without colours", true, dialogSettings, standIns,
         "WARNING: The settings give no readable colours or no speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rltest::TempDataFolders folders;
        rltest::FakeClock clock;
        rltest::ScriptedMessageBoxes boxes;
        QTemporaryDir nothingShipped;
        ProgramFilesFolder = c.shipped ? QStringLiteral(RUNLINE_BUILD_ADMIN_DIR) : nothingShipped.path();
        const QString settingsPath = folders.adminAllUsers() + QStringLiteral("/RunlineAdmin.ini");
        if (!c.settings.isNull()) {
            QDir().mkpath(folders.adminAllUsers());
            ASSERT_TRUE(rltest::putBytes(settingsPath, c.settings));
        }
        {
            RecordingWindow window;
            window.Form_Load();
            EXPECT_EQ(rltest::fileBytes(folders.adminAllUsers() + QStringLiteral("/AC000000.def")),
                      "Default\r\n" + c.colours + profileTail);
            // The preview moves at the profile's speed.
            EXPECT_EQ(window.tmrTick->interval(), c.colours.split('\r').at(6).trimmed().toInt());
            EXPECT_TRUE(window.tmrTick->isActive());
            const QString log = traceLog(folders);
            EXPECT_TRUE(log.contains(QStringLiteral("    ... doesn't exist, creating.\r\n")));
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.traced))) << log.toStdString();
        }
        if (!c.settings.isNull()) {
            EXPECT_EQ(rltest::fileBytes(settingsPath), c.settings);
        } else if (c.shipped) {
            // Written as the console writes its text files; the shipped file itself is left alone.
            const QByteArray shipped =
                rltest::fileBytes(QStringLiteral(RUNLINE_BUILD_ADMIN_DIR "/Default Settings/RunlineAdmin.ini"));
            ASSERT_FALSE(shipped.isEmpty());
            EXPECT_EQ(rltest::fileBytes(settingsPath), QByteArray(shipped).replace("\r\n", "\n").replace("\n", "\r\n"));
        } else {
            EXPECT_FALSE(QFile::exists(settingsPath));
        }
        resetConsoleGlobals();
    }
}

TEST(ConsoleStartup, ExistingProfileAndSettingsAreReadAndTheProfileLeftAlone) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    QDir().mkpath(folders.adminAllUsers());
    const QString profilePath = folders.adminAllUsers() + QStringLiteral("/AC000000.def");
    const QByteArray profile("Default\r\n16777215\r\n8388608\r\n65535\r\n0\r\n255\r\n16777215\r\n25\r\n90\r\n"
                             "DejaVu Sans\r\n12\r\n1\r\n\r\n0\r\n2\r\n0\r\nIntranet\r\nhttp://intranet.example/\r\n"
                             "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n(Use ellipse to choose logo file)\r\n");
    ASSERT_TRUE(rltest::putBytes(profilePath, profile));
    writeTextLines(folders.adminAllUsers() + QStringLiteral("/RunlineAdmin.ini"),
                   {QStringLiteral("AppendMessage=Call the Service Desk on 4444"), QStringLiteral("SiteRefreshPeriod=2"),
                    QStringLiteral("UpdateCheckFrequency=0"), QStringLiteral("DefaultRunlineSpeed=40"),
                    QStringLiteral("Version=v1.0.0")});
    seams().random = [] { return 0.5; }; // no survey prompt this start
    RecordingWindow window;
    window.Form_Load();

    EXPECT_EQ(rltest::fileBytes(profilePath), profile);
    EXPECT_TRUE(traceLog(folders).contains(QStringLiteral("    ... already exists\r\n")));
    EXPECT_EQ(boxes.texts(), QStringList({kNoSites, kNoMessages}));
    // The profile's speed drives both scroll timers; the settings give the refresh period and the
    // append text.
    EXPECT_EQ(window.tmrTick->interval(), 25);
    EXPECT_EQ(window.tmrTickCurrent->interval(), 25);
    EXPECT_EQ(window.RefreshCountdown, 12);
    EXPECT_EQ(window.ui->txtAppendMessage->text(), QStringLiteral("Append message with 'Call the Service Desk on 4444'"));
    EXPECT_EQ(window.ui->pbscrollbox->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(window.optionType[0]->palette().color(QPalette::WindowText), QColor(255, 255, 255));
}

TEST(ConsoleStartup, MessagesEnableTheirFiltersThenSurveyAndUpdateCheckEndTheStartUp) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    QDir().mkpath(folders.adminAllUsers());
    writeTextLines(folders.adminAllUsers() + QStringLiteral("/RunlineMessages.ini"),
                   {QStringLiteral("; predefined"), QStringLiteral("Drill"), QStringLiteral("Critical"),
                    QStringLiteral("0"), QStringLiteral("No"), QStringLiteral("Global"), QStringLiteral("Fire drill"),
                    QStringLiteral("News"), QStringLiteral("Info"), QStringLiteral("60"), QStringLiteral("Yes"),
                    QStringLiteral("Global"), QStringLiteral("Canteen open")});
    writeTextLines(folders.adminAllUsers() + QStringLiteral("/RunlineAdmin.ini"),
                   {QStringLiteral("UpdateCheckFrequency=4"), QStringLiteral("Version=v1.0.0")});
    seams().random = [] { return 0.0; }; // the survey prompt's draw
    boxes.answer(MsgAnswer::Ok);         // no Sites
    boxes.answer(MsgAnswer::No);         // no survey this time
    RecordingWindow window;
    window.Form_Load();

    EXPECT_EQ(MessageCount, 2);
    EXPECT_TRUE(window.optionMessageFilter[0]->isEnabled());
    EXPECT_FALSE(window.optionMessageFilter[1]->isEnabled());
    EXPECT_TRUE(window.optionMessageFilter[2]->isEnabled());
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[0], kNoSites);
    EXPECT_TRUE(boxes.texts()[1].startsWith(QStringLiteral("We hope you're finding Runline useful")));
    EXPECT_FALSE(QFile::exists(folders.adminPerUser() + QStringLiteral("/survey.rl")));
    // The update check was due (no marker yet); no server answered, and the marker is renewed all
    // the same.
    EXPECT_TRUE(QFile::exists(folders.adminAllUsers() + QStringLiteral("/LastUpdateCheck.date")));
    EXPECT_FALSE(window.UpdateIsAvailable);
    EXPECT_EQ(window.StatusPanel[2]->text(), QStringLiteral("Help improve Runline"));
}

TEST(ConsoleStartup, AnUnreadableSitesFileEndsTheStartWithTheReport) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    QList<int> exits;
    seams().exitProgram = [&](int code) { exits << code; };
    // A folder where the Sites file should be cannot be read as a file.
    QDir().mkpath(folders.adminAllUsers() + QStringLiteral("/RunlineSites.ini"));
    RecordingWindow window;
    window.Form_Load();
    ASSERT_FALSE(boxes.shown().isEmpty());
    const QString report = boxes.shown().last().text;
    EXPECT_TRUE(report.startsWith(QStringLiteral("ERROR: Unexpected error # "))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral(
        " in FormLoad - Runline will now exit but please report the circumstances to Quillmere!")))
        << report.toStdString();
    EXPECT_EQ(exits, QList<int>({1}));
    EXPECT_TRUE(traceLog(folders).contains(report));
    // The start stopped there: no read-back, no timers.
    EXPECT_TRUE(window.polls.isEmpty());
    EXPECT_FALSE(window.tmrUpdate->isEnabled());
}

TEST(ConsoleStartup, WelcomeMarkerEnablesItsMenuItemWhichDeletesIt) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    QDir().mkpath(folders.adminPerUser());
    writeTextLines(folders.adminPerUser() + QStringLiteral("/Welcome.rl"),
                   {QStringLiteral("Welcome screen suppressed - delete this file to re-instate")});
    RecordingWindow window;
    window.Form_Load();
    QAction* item = window.menuItem(QStringLiteral("mnuToolsItem"), 7);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(traceLog(folders).contains(QStringLiteral("Welcome screen skipped")));

    boxes.clear();
    item->trigger();
    EXPECT_FALSE(QFile::exists(folders.adminPerUser() + QStringLiteral("/Welcome.rl")));
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Welcome screen will now be shown on future launches")}));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Information);
}

TEST(ConsoleStartup, WelcomeMarkerThatCannotBeDeletedIsWarned) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    // A folder where the marker file should be cannot be removed as a file.
    QDir().mkpath(folders.adminPerUser() + QStringLiteral("/welcome.rl/inside"));
    RecordingWindow window;
    window.Form_Load();
    boxes.clear();
    window.mnuToolsItem_Click(7);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        QStringLiteral("WARNING: The Runline Welcome screen could not be re-enabled - please ensure you have the "
                       "appropriate permissions to Modify files in your user data directory ('")));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuToolsItem"), 7)->isEnabled());
}

TEST(ConsoleStartup, ExitAsksFirstAndTheCloseBoxDoesNot) {
    ExitingWindow exiting;
    auto& [folders, clock, boxes, exits, window] = exiting;

    boxes.answer(MsgAnswer::No);
    window.mnuFileExit_Click(1);
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Are you sure you wish to exit Runline?")}));
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(MessageBoxOpen::count(), 0);

    boxes.answer(MsgAnswer::Yes);
    window.butCancel_Click();
    ASSERT_FALSE(exits.isEmpty());
    EXPECT_EQ(exits.count(0), exits.size());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(traceLog(folders).endsWith(QStringLiteral("   Runline exiting at user request...\r\n")));
    // A second way out ends at once without tracing again.
    const qsizetype before = exits.size();
    window.TidyUpAndTerminate();
    EXPECT_EQ(exits.size(), before + 1);
    EXPECT_EQ(traceLog(folders).count(QStringLiteral("exiting at user request")), 1);
}

TEST(ConsoleStartup, CloseBoxEndsWithoutTheQuestion) {
    ExitingWindow exiting;
    auto& [folders, clock, boxes, exits, window] = exiting;
    window.close();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(exits.isEmpty());
    EXPECT_TRUE(window.TerminateStarted);
}

TEST(ConsoleStartup, SiteNamesShowAsTypedInTheirBoxesTheConfirmationAndTheTips) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    QDir().mkpath(folders.adminAllUsers());
    writeTextLines(folders.adminAllUsers() + QStringLiteral("/RunlineSites.ini"),
                   {QStringLiteral("R&D Centre,/tmp/a,Active,0,,,,AC000000.def"),
                    QStringLiteral("Sales && Marketing Dept,/tmp/b,Active,0,,,,AC000000.def"),
                    QStringLiteral("London,/tmp/c,Active,0,,,,AC000000.def")});
    seams().random = [] { return 0.5; }; // no survey prompt this start
    RecordingWindow window;
    window.Form_Load();

    const struct {
        int slot;
        QString shown; // what the administrator reads: the first 15 characters of the name
    } cases[] = {{0, "R&D Centre"}, {1, "Sales && Market"}, {2, "London"}};
    const ConfirmationSummary summary = window.confirmationSummary();
    makeActive(window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // The box takes "&" as the mark of an access key, so each one is doubled for it.
        QString boxText = c.shown;
        boxText.replace(QLatin1Char('&'), QLatin1String("&&"));
        EXPECT_EQ(window.chkRegions[c.slot]->text(), boxText);
        EXPECT_EQ(window.siteBoxCaption(c.slot), c.shown);
        EXPECT_EQ(summary.siteCaptions[static_cast<size_t>(c.slot)], c.shown);
        resetToolTips();
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), window.chkRegions[c.slot]->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.chkRegions[c.slot], &move);
        ASSERT_TRUE(SharedToolTip);
        EXPECT_EQ(SharedToolTip->Title(), QStringLiteral("Site Status for '") + c.shown + QLatin1Char('\''));
    }
    // No access key: Alt and the letter after "&" leave the box as it was.
    window.optionRegions[1]->setChecked(true);
    const Qt::CheckState before = window.chkRegions[0]->checkState();
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(window.chkRegions[0]->checkState(), before);
}

// Where the all-users folder cannot be made (a file stands where its Quillmere level should be),
// the first start keeps the files in the account's own folder and says so once, with the whole
// sharing recipe: the folder for the group, the step that makes files put there by other means
// the group's to write (the umask or the default ACL), and the group the console's package made
// its folder for. In-process, so that it runs as any account.
TEST(ConsoleStartup, FirstStartInTheOwnFolderGivesTheWholeSharingRecipe) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    seams().random = [] { return 0.5; }; // no survey prompt this start
    ASSERT_TRUE(rltest::putBytes(folders.common() + QStringLiteral("/Quillmere"), "not a folder"));
    const QString unusable = folders.common() + QStringLiteral("/Quillmere/Runline Administrator");
    {
        RecordingWindow window;
        window.Form_Load();
        EXPECT_EQ(AllUsersDataFolder, folders.adminPerUser());
        const QStringList said = boxes.texts().filter(QStringLiteral("could not be made or written"));
        ASSERT_EQ(said.size(), 1) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        for (const QString& step :
             {QStringLiteral("install -d -m 2770 -g <group> '") + unusable + QLatin1Char('\''),
              QStringLiteral("Runline makes the files it creates there writable by the group."),
              QStringLiteral("each administrator uses 'umask 002'"),
              QStringLiteral("or root gives the folder a default ACL once (setfacl, from the package 'acl'):\r\n"
                             "setfacl -d -m g:<group>:rwX '") +
                  unusable + QLatin1Char('\''),
              // Where the console came as its package, the folder is there for the package's group.
              QStringLiteral("Where the console's package 'runline-admin' is installed, it has made "
                             "'/var/lib/Quillmere/Runline Administrator' this way for the group 'runline-admins'"),
              QStringLiteral("usermod -aG runline-admins <name>"),
              QStringLiteral("Or name a shared folder in RUNLINE_COMMON_APPDATA.")})
            EXPECT_TRUE(said[0].contains(step)) << step.toStdString();
    }
    resetConsoleGlobals();
    // Said once: the next start only traces it.
    boxes.clear();
    RecordingWindow again;
    again.Form_Load();
    EXPECT_TRUE(boxes.texts().filter(QStringLiteral("could not be made or written")).isEmpty());
}
