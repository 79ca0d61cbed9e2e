// The configuration dialog through its widgets, on configuration files in temporary data folders:
// loading, saving (golden files read back by the console's own start-up readers), the close
// questions, and the Sites, Messages and Administrator settings tabs.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/recordeditor.h"
#include "admin/console/configbackup.h"
#include "admin/console/formregistry.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/data/messagesfile.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/hourglass.h"
#include "common/scramble.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/config/dialogfixture.h"
#include "platform/zip.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

using namespace rl;

namespace {

const char* const kSitePassword = "ftp-secret";
const char* const kProxyPassword = "proxy-secret";

AgentSettingsRecord testProfile() {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 9192960;
    s.INFORMATIONALFOREGROUND = 16777215;
    s.WARNINGBACKGROUND = 49407;
    s.WARNINGFOREGROUND = 0;
    s.CRITICALBACKGROUND = 192;
    s.CRITICALFOREGROUND = 16777215;
    s.DEFAULTRUNLINESPEED = 15;
    s.MESSAGEWIDTHPERCENT = 85;
    // A family this computer lacks: the agents' computers are the ones that must have it.
    s.MESSAGEFONTFAMILY = QStringLiteral("Runline Test Sans");
    s.MESSAGEFONTSIZE = 12;
    s.SUPPRESSAGENTONFULLSCREENAPP = 1;
    QStringList ranges;
    for (int i = 1; i <= 12; ++i)
        ranges << QStringLiteral("10.0.%1.1-10.0.%1.254").arg(i);
    s.SUPPRESSAGENTONIPRANGES = ranges.join(QLatin1Char('|'));
    s.ALLOWUSERTOUNLOADAGENT = 1;
    s.MESSAGEPIXELSPERTICK = 2;
    s.SHOWCUSTOMAGENTMENUCHOICE = 1;
    s.MENUCHOICETEXT = QStringLiteral(" Intranet status ");
    s.MENUCHOICEURL = QStringLiteral("http://intranet.example/status");
    s.XAXISPERCENTAGEMODE = true;
    s.XAXISABSOLUTEPOSITIONFROMLEFT = 40;
    s.XAXISABSOLUTEWIDTH = 600;
    s.YAXISPERCENTAGEMODE = false;
    s.YAXISABSOLUTEPOSITIONFROMTOP = 0;
    s.YAXISOFFSETPERCENT = 7;
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 0;
    // Switched off, but the chosen logo stays in the profile.
    s.INCLUDELOGOONAGENTMESSAGE = 0;
    s.AGENTLOGOPATH = QStringLiteral("/usr/share/runline/logo.png");
    return s;
}

QStringList freeSlots(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("-,,INACTIVE,0,,,,AC000000.def");
    return lines;
}

class ConfigDialogTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
        AppVersion = QStringLiteral("v1.0.0");
        OpenLogFile();
        parisPassword = ScrambleString(QString::fromLatin1(kSitePassword), 1);
        proxyPassword = ScrambleString(QString::fromLatin1(kProxyPassword), 0);
        sites = {QStringLiteral("London,/srv/sites/london,Active,0,,,/srv/sites/london,AC000000.def"),
                 QStringLiteral("Paris,http://127.0.0.1:8080/paris,inactive,1,ftpuser,") + parisPassword +
                     QStringLiteral(",ftp://ftpuser@127.0.0.1:2121/paris,ac123456.DEF"),
                 QStringLiteral("New York,/srv/sites/new-york,Active,0,,,,AC000000.def")};
        write(kSitesFileName, sites);
        write(kMessagesFileName, {"; Predefined messages",
                                  "printers",
                                  "Warning",
                                  "30",
                                  "Yes",
                                  "Regional",
                                  "Floor 2 printers are out.",
                                  "Mail",
                                  "Info",
                                  "60",
                                  "Yes",
                                  "Global",
                                  "; a comment between the lines of one message",
                                  "E-mail is down tonight.",
                                  "Printers",
                                  "Critical",
                                  "15",
                                  "No",
                                  "Regional",
                                  "All printers are out."});
        adminLines = {QStringLiteral("AppendMessage=- Service Desk: 4444"),
                      QStringLiteral("SiteRefreshPeriod=5"),
                      QStringLiteral("UpdateCheckFrequency=0"),
                      QStringLiteral("InternetSettingsSource=User Defined"),
                      QStringLiteral("InternetConnectionType=Proxy"),
                      QStringLiteral("InternetProxyAddress=proxy.example"),
                      QStringLiteral("InternetProxyPort=3128"),
                      QStringLiteral("InternetProxyUsername=alice"),
                      QStringLiteral("InternetProxyPassword=") + proxyPassword,
                      QStringLiteral("Version=v1.0.0")};
        write(kAdminSettingsFileName, adminLines);
        ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), testProfile()));
        ASSERT_TRUE(
            SaveAgentConfigFile(QStringLiteral("AC123456.def"), QStringLiteral("Reception"), testProfile()));
        // The console read its settings at its start; the dialog must not rely on them.
        SetDefaultOptions();
    }
    void TearDown() override { CloseLogFile(); }

    QString path(const QString& name) const { return QDir(AllUsersDataFolder).filePath(name); }
    void write(const QString& name, const QStringList& lines) { writeTextLines(path(name), lines); }
    QByteArray bytes(const QString& name) const { return rltest::fileBytes(path(name)); }
    QString trace() const { return QString::fromUtf8(rltest::fileBytes(path("Runline Administrator.log"))); }

    /// A dialog as Edit > Configuration opens it.
    QPointer<frmConfig> open() {
        auto* dialog = new frmConfig;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    }
    static bool closed(const QPointer<frmConfig>& dialog) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }
    void renameFirstSite(frmConfig& d, const QString& name) {
        d.ui->vScrollSites->setValue(0);
        d.butSite_Click(2);
        d.ui->txtSiteName->setText(name);
        d.butSite_Click(3);
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    QString parisPassword, proxyPassword;
    QStringList sites, adminLines;
};

TEST_F(ConfigDialogTest, OpensWithEverySlotAndTheFilesAsTheyStand) {
    QPointer<frmConfig> d = open();
    EXPECT_TRUE(ConfigDialogOpen);
    EXPECT_EQ(d->windowTitle(), "Runline Configuration");
    const QStringList tabs = {"Sites",
                              "Messages",
                              "Agent Look && Feel",
                              "Agent Position Control",
                              "Additional Agent Settings",
                              "Administrator Settings"};
    ASSERT_EQ(d->ui->SSTab1->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(d->ui->SSTab1->tabText(i), tabs[i]);
    EXPECT_EQ(d->ui->SSTab1->currentIndex(), 0);
    EXPECT_EQ(d->ui->butOk->text(), "&Ok");
    EXPECT_EQ(d->ui->butCancel->text(), "&Close");

    // Sites: three records and 39 free slots, every field as the file holds it.
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_EQ(d->ui->vScrollSites->maximum(), 41);
    EXPECT_EQ(d->ui->labSiteNumber->text(), "Site number 1 of 42 - 'London'");
    EXPECT_EQ(d->SiteSlots[1].Status, "inactive");
    EXPECT_EQ(d->SiteSlots[41], Site::vacantRecord());
    d->ui->vScrollSites->setValue(1);
    EXPECT_EQ(d->ui->comboSiteActive->currentIndex(), 1);
    EXPECT_EQ(d->ui->comboSiteType->currentText(), "FTP");
    EXPECT_TRUE(d->ui->txtUserID->isVisibleTo(d));
    EXPECT_EQ(d->ui->comboAgentConfig->currentText(), "Reception");
    EXPECT_TRUE(d->ui->txtSiteName->isReadOnly());
    EXPECT_EQ(d->ui->txtCommandLine->text(),
              "printf '%s\\n' 'runline-agent runline-agent/MESSAGEFILE string http://127.0.0.1:8080/paris' | sudo "
              "debconf-set-selections && sudo dpkg -i RunlineAgent.deb");

    // Messages: the comment lines skipped, file order until a save sorts them.
    EXPECT_EQ(d->MessageCount, 3);
    EXPECT_EQ(d->ui->labNumber->text(), "Message number 1 of 3");
    EXPECT_EQ(d->ui->comSeverity->currentText(), "Warning");

    // Administrator settings, read afresh from the file.
    EXPECT_EQ(d->ui->txtAppend->text(), "- Service Desk: 4444");
    EXPECT_EQ(d->ui->labSiteRefresh->text(), "5 minutes");
    // The refresh of the agent tabs at the end of the opening writes the number, not "Never",
    // until the slider is moved.
    EXPECT_EQ(d->ui->labUpdateCheckFrequency->text(), "0 week");
    EXPECT_TRUE(d->optionConnectivity[1]->isChecked());
    EXPECT_TRUE(d->optionConnectionType[1]->isChecked());
    EXPECT_TRUE(d->ui->txtProxyAddress->isEnabled());
    EXPECT_EQ(d->ui->txtProxyPassword->text(), proxyPassword);

    // The profile: every suppressed range, and the profile's own font although it is not installed.
    EXPECT_EQ(d->ui->lstSuppressedIPRanges->count(), 12);
    EXPECT_EQ(d->ui->comboFonts->currentText(), "Runline Test Sans");
    EXPECT_TRUE(d->optionHorizontal[1]->isChecked());
    EXPECT_EQ(d->ui->labLogoPath->text(), "/usr/share/runline/logo.png");
    EXPECT_FALSE(d->ui->chkIncludeLogo->isChecked());

    EXPECT_FALSE(d->SitesChanged || d->MessagesChanged || d->SettingsChanged);
    EXPECT_TRUE(boxes.shown().isEmpty());
    d->butCancel_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_FALSE(ConfigDialogOpen);
}

TEST_F(ConfigDialogTest, OkWithoutAChangeWritesNothing) {
    const QByteArray before[] = {bytes(kSitesFileName), bytes(kMessagesFileName),
                                 bytes(kAdminSettingsFileName), bytes(kDefaultProfileFile)};
    QPointer<frmConfig> d = open();
    // Focusing the password boxes re-scrambles them, which is no change.
    d->txtProxyPassword_GotFocus();
    d->txtProxyPassword_LostFocus();
    d->butOk_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(trace().contains("Updating Sites file..."));
    const QByteArray after[] = {bytes(kSitesFileName), bytes(kMessagesFileName),
                                bytes(kAdminSettingsFileName), bytes(kDefaultProfileFile)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(ConfigDialogTest, OpeningLeavesTheHourglassOfAWaitAlone) {
    // The hourglass is the wait's: only its end takes it away, not the dialog's load.
    const Hourglass wait;
    QPointer<frmConfig> d = open();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    d->close();
}

TEST_F(ConfigDialogTest, OpeningOnlyLooksAtTheFilesNeitherTracingNorConvertingThem) {
    // A Sites file of the layout before release 1.5.0, which only the start-up converts.
    write(kSitesFileName, {"London,/srv/sites/london,Active", "Paris,/srv/sites/paris,inactive"});
    const QByteArray sitesBefore = bytes(kSitesFileName);
    const qsizetype traced = trace().size();

    QPointer<frmConfig> d = open();

    EXPECT_EQ(bytes(kSitesFileName), sitesBefore);
    EXPECT_FALSE(QFile::exists(path("RunlineSites.backup")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The records as the start-up's conversion would write them, in memory only.
    EXPECT_EQ(d->SiteSlots[0],
              (Site{"London", "/srv/sites/london", "Active", "0", "", "", "/srv/sites/london", "AC000000.def"}));
    EXPECT_EQ(d->SiteSlots[1].Status, "inactive");
    EXPECT_EQ(d->MessageCount, 3);
    EXPECT_EQ(d->ui->txtAppend->text(), "- Service Desk: 4444");
    // Not one line of the settings, messages or Sites files is traced.
    const QString opening = trace().mid(traced);
    for (const char* line : {"AppendMessage=", "InternetProxyPassword", "Floor 2 printers", "London",
                             "Read message", "Read office", "Sites file"})
        EXPECT_FALSE(opening.contains(QLatin1String(line))) << line << "\n" << opening.toStdString();
    d->butCancel_Click();
    EXPECT_TRUE(closed(d));
}

TEST_F(ConfigDialogTest, OkWritesGoldenFilesThatTheConsoleStartUpReadsBack) {
    const QByteArray profileBefore = bytes(kDefaultProfileFile);
    QPointer<frmConfig> d = open();
    renameFirstSite(*d, QStringLiteral("London Central"));
    ASSERT_TRUE(d->SitesChanged);
    d->butOk_Click();
    EXPECT_TRUE(closed(d));
    ASSERT_EQ(boxes.texts(),
              QStringList{"Changes to the Runline configuration have now been saved and will take "
                          "effect the next time Runline is launched"});
    EXPECT_EQ(boxes.shown().first().icon, MsgIcon::Information);

    QStringList goldenSites = sites;
    goldenSites[0] =
        QStringLiteral("London Central,/srv/sites/london,active,0,,,/srv/sites/london,AC000000.def");
    goldenSites += freeSlots(39);
    EXPECT_EQ(bytes(kSitesFileName), joinLinesCrlf(goldenSites));
    EXPECT_EQ(bytes(kMessagesFileName),
              joinLinesCrlf({"Mail", "Info", "60", "Yes", "Global", "E-mail is down tonight.", "Printers",
                             "Critical", "15", "No", "Regional", "All printers are out.", "printers",
                             "Warning", "30", "Yes", "Regional", "Floor 2 printers are out."}));
    EXPECT_EQ(bytes(kAdminSettingsFileName), joinLinesCrlf(adminLines));
    EXPECT_EQ(bytes(kDefaultProfileFile), profileBefore);
    for (const char* line : {"Updating Sites file...", "Sorting Messages...", "Updating Messages file...",
                             "Updating Administrator configuration file..."})
        EXPECT_TRUE(trace().contains(QLatin1String(line))) << line;

    // The console's own start-up readers take what the dialog wrote.
    ReadSitesFile();
    EXPECT_EQ(SiteCount, 41);
    EXPECT_EQ(Sites[0].Name, "London Central");
    EXPECT_EQ(Sites[0].Status, "ACTIVE");
    EXPECT_EQ(Sites[1].AgentProfile, "ac123456.DEF");
    EXPECT_EQ(UnscrambleString(Sites[1].Password, 1), kSitePassword);
    EXPECT_EQ(Sites[41].Name, "-");
    ReadPredefinedMessages();
    EXPECT_EQ(MessageCount, 3);
    EXPECT_EQ(PredefinedMessages[0][MsgPartCaption], "Mail");
    EXPECT_EQ(PredefinedMessages[2][MsgPartText], "Floor 2 printers are out.");
    ASSERT_TRUE(ReadOptions());
    EXPECT_EQ(APPENDMESSAGE, "- Service Desk: 4444");
    EXPECT_EQ(INTERNETCONNECTIONTYPE, "Proxy");
    EXPECT_EQ(UnscrambleString(INTERNETPROXYPASSWORD, 0), kProxyPassword);
    QString profile = kDefaultProfileFile;
    ASSERT_TRUE(LoadAgentConfigFile(profile));
    EXPECT_EQ(AgentSettings, testProfile());
}

// Files saved on Windows, each last line without a line end and ending in a letter whose
// Windows-1252 byte could begin a UTF-8 character, with a line written as UTF-8 before it (as a
// console here adds it): every value reads to its last letter and in its own line's encoding, in
// the dialog and at the console's start-up, and the dialog's OK writes every value back whole.
TEST_F(ConfigDialogTest, FilesSavedOnWindowsKeepTheirLastLetterAndEachLineItsEncoding) {
    const QByteArray windowsMessages = "Hello\r\nInfo\r\n60\r\nYes\r\nGlobal\r\nHello w\xc3\xb6rld\r\n"
                                        "Cafe\r\nWarning\r\n30\r\nNo\r\nRegional\r\nMeeting moved to the caf\xe9";
    ASSERT_TRUE(rltest::putBytes(path(kMessagesFileName),
                                 windowsMessages));
    QByteArray settings = joinLinesCrlf(adminLines);
    settings.replace("InternetProxyUsername=alice\r\n", "");
    settings.replace("AppendMessage=- Service Desk: 4444", "AppendMessage=- B\xc3\xbcro: 4444");
    settings += "InternetProxyUsername=Ren\xe9";
    ASSERT_TRUE(rltest::putBytes(path(kAdminSettingsFileName), settings));
    const QByteArray windowsSites = joinLinesCrlf(sites) + "Z\xc3\xbcrich,/srv/sites/zurich,Active,0,,,/srv/sites/zurich,AC000000.def\r\n"
                                    "Lyon,/srv/sites/lyon,Active,0,,,/srv/sites/caf\xe9";
    ASSERT_TRUE(rltest::putBytes(path(kSitesFileName), windowsSites));
    const QString hello = QString::fromUtf8("Hello w\xc3\xb6rld");
    const QString cafe = QStringLiteral("Cafe");
    const QString meeting = QString::fromUtf8("Meeting moved to the caf\xc3\xa9");
    const QString append = QString::fromUtf8("- B\xc3\xbcro: 4444");
    const QString rene = QString::fromUtf8("Ren\xc3\xa9");
    const QString zurich = QString::fromUtf8("Z\xc3\xbcrich");
    const QString upload = QString::fromUtf8("/srv/sites/caf\xc3\xa9");

    QPointer<frmConfig> d = open();
    ASSERT_EQ(d->MessageCount, 2);
    EXPECT_EQ(d->MessageTable[0][MsgPartText], hello);
    EXPECT_EQ(d->MessageTable[1][MsgPartCaption], cafe);
    EXPECT_EQ(d->MessageTable[1][MsgPartText], meeting);
    EXPECT_EQ(d->ui->txtAppend->text(), append);
    EXPECT_EQ(d->ui->txtProxyUsername->text(), rene);
    EXPECT_EQ(d->SiteSlots[3].Name, zurich);
    EXPECT_EQ(d->SiteSlots[4].UploadLocation, upload);
    // A change in each file: the OK writes all three.
    renameFirstSite(*d, QStringLiteral("London Central"));
    d->ui->txtAppend->setText(QStringLiteral("- Call 5555"));
    d->ui->SSTab1->setCurrentIndex(1);
    d->butMessage_Click(0);
    d->ui->txtCategory->setText(QStringLiteral("Network"));
    d->ui->txtMessage->setText(QStringLiteral("The network is down."));
    d->butMessage_Click(3);
    d->butOk_Click();
    EXPECT_TRUE(closed(d));
    for (const auto& [name, value] : {std::pair{kMessagesFileName, hello}, std::pair{kMessagesFileName, meeting},
                                      std::pair{kMessagesFileName, cafe}, std::pair{kAdminSettingsFileName, rene},
                                      std::pair{kSitesFileName, zurich}, std::pair{kSitesFileName, upload}})
        EXPECT_TRUE(readTextLines(path(name)).join('\n').contains(value)) << name.toStdString() << " " << value.toStdString();

    // The console's start-up reads the same, before the dialog's OK and after it.
    for (const bool rewritten : {true, false}) {
        SCOPED_TRACE(rewritten);
        if (!rewritten) {
            ASSERT_TRUE(rltest::putBytes(path(kMessagesFileName),
                                         windowsMessages));
            ASSERT_TRUE(rltest::putBytes(path(kAdminSettingsFileName), settings));
            ASSERT_TRUE(rltest::putBytes(path(kSitesFileName), windowsSites));
        }
        ReadPredefinedMessages();
        const auto byCaption = [](const QString& caption) {
            for (int i = 0; i < MessageCount; ++i)
                if (PredefinedMessages[i][MsgPartCaption] == caption)
                    return PredefinedMessages[i];
            return PredefinedMessage{};
        };
        EXPECT_EQ(byCaption(QStringLiteral("Hello"))[MsgPartText], hello);
        EXPECT_EQ(byCaption(cafe)[MsgPartText], meeting);
        ASSERT_TRUE(ReadOptions());
        EXPECT_EQ(INTERNETPROXYUSERNAME, rene);
        if (!rewritten) { // the dialog's OK wrote another
            EXPECT_EQ(APPENDMESSAGE, append);
        }
        ReadSitesFile();
        EXPECT_EQ(Sites[3].Name, zurich);
        EXPECT_EQ(Sites[4].UploadLocation, upload);
    }
}

// Close, and the window's own close command alike; the console's end closes without a word.
TEST_F(ConfigDialogTest, CloseAsksOnlyAfterAChangeAndActsOnTheAnswer) {
    enum Route { CloseButton, CloseCommand, ProgramEnd };
    const struct {
        const char* name;
        Route route;
        bool change;
        MsgAnswer answer;
        bool asked, saved, stays;
        const char* traced;
    } cases[] = {
        {"no change", CloseButton, false, MsgAnswer::Ok, false, false, false, nullptr},
        {"cancel", CloseButton, true, MsgAnswer::Cancel, true, false, true, " user chose to cancel exit"},
        {"yes", CloseButton, true, MsgAnswer::Yes, true, true, false, " user chose to save the changes"},
        {"no", CloseButton, true, MsgAnswer::No, true, false, false, " user chose to discard the changes"},
        {"close box, no change", CloseCommand, false, MsgAnswer::Ok, false, false, false, nullptr},
        {"close box, cancel", CloseCommand, true, MsgAnswer::Cancel, true, false, true, " user chose to cancel exit"},
        {"close box, yes", CloseCommand, true, MsgAnswer::Yes, true, true, false, " user chose to save the changes"},
        {"close box, no", CloseCommand, true, MsgAnswer::No, true, false, false, " user chose to discard the changes"},
        {"program end", ProgramEnd, true, MsgAnswer::Ok, false, false, false, nullptr},
    };
    const QString notified = QStringLiteral(
        "Closing configuration dialog - User notified that changes to configuration have been made");
    const QByteArray original = bytes(kSitesFileName);
    for (const auto& c : cases) {
        write(kSitesFileName, sites);
        const qsizetype traced = trace().size();
        boxes.clear();
        QPointer<frmConfig> d = open();
        if (c.change)
            renameFirstSite(*d, QStringLiteral("Edited"));
        if (c.asked)
            boxes.answer(c.answer);
        if (c.route == CloseButton)
            d->butCancel_Click();
        else if (c.route == CloseCommand)
            EXPECT_EQ(rltest::closeByWindowSystem(d), !c.stays) << c.name;
        else
            UnloadOtherForms(QStringLiteral("frmRunlineAdmin"));
        const QStringList shown = boxes.texts();
        EXPECT_EQ(!shown.isEmpty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(shown.first(),
                      "Changes to the Runline configuration have been made!\n\nDo you wish to save the "
                      "changes before closing this dialog?")
                << c.name;
        }
        // First, since a dialog that closed against the case's expectation cannot be looked into.
        ASSERT_EQ(!closed(d), c.stays) << c.name;
        EXPECT_EQ(bytes(kSitesFileName) != original, c.saved) << c.name;
        EXPECT_EQ(ConfigDialogOpen, c.stays) << c.name;
        const QString added = trace().mid(traced);
        EXPECT_EQ(added.contains(notified), c.asked) << c.name;
        if (c.traced) {
            EXPECT_TRUE(added.contains(QLatin1String(c.traced))) << c.name;
        }
        if (c.stays) {
            // Every edit is still there.
            EXPECT_TRUE(d->isVisible()) << c.name;
            EXPECT_TRUE(d->SitesChanged) << c.name;
            EXPECT_EQ(d->SiteSlots[0].Name, "Edited") << c.name;
            delete d.data();
        }
    }
}

// Two consoles on one shared folder: the second dialog's OK saves a Site while the first is open;
// the first one's OK then names the file and writes over it only when told to.
TEST_F(ConfigDialogTest, OkNamesAFileChangedSinceTheDialogReadItAndWritesOverItOnlyWhenTold) {
    const QString saved = QStringLiteral(
        "Changes to the Runline configuration have now been saved and will take effect the next time Runline is "
        "launched");
    const QString question = QStringLiteral(
        "'RunlineSites.ini' has been changed since this dialog read it (by another console or an import).\n\nDo you "
        "wish to keep the other change?\n\nYes: the file is read into this dialog again and you go on editing; your "
        "own changes to the Sites are lost, your other changes are kept.\nNo: your changes are saved over it.\n"
        "Cancel: nothing is saved or read, and you go on editing.");
    enum Other { AnotherConsole, SameBytesAgain };
    const struct {
        const char* name;
        Other other;
        std::optional<MsgAnswer> answer; // none: nothing is asked
        const char* firstSiteOnDisk;      // after the first OK
        bool stays;
    } cases[] = {
        {"keep the other change", AnotherConsole, MsgAnswer::Yes, "Berlin,", true},
        {"write over it", AnotherConsole, MsgAnswer::No, "London,", false},
        {"cancel", AnotherConsole, MsgAnswer::Cancel, "Berlin,", true},
        // An import or a save that puts the very same bytes back changes nothing.
        {"the same bytes again", SameBytesAgain, std::nullopt, "London,", false},
    };
    for (const auto& c : cases) {
        // The files as the dialog writes them, so that only what the other console changes differs.
        write(kSitesFileName, sites);
        write(kAdminSettingsFileName, adminLines);
        {
            QPointer<frmConfig> first = open();
            renameFirstSite(*first, QStringLiteral("London"));
            first->butOk_Click();
            ASSERT_TRUE(closed(first)) << c.name;
        }
        boxes.clear();
        QPointer<frmConfig> d = open();
        d->ui->txtAppend->setText(QStringLiteral("- Call 5555"));
        if (c.other == AnotherConsole) {
            QPointer<frmConfig> other = open();
            renameFirstSite(*other, QStringLiteral("Berlin"));
            other->butOk_Click();
            ASSERT_TRUE(closed(other)) << c.name;
        } else {
            write(kSitesFileName, QString::fromUtf8(bytes(kSitesFileName)).split("\r\n").mid(0, kMaxSites));
        }
        const QByteArray sitesThen = bytes(kSitesFileName);
        const QByteArray adminThen = bytes(kAdminSettingsFileName);
        boxes.clear();
        if (c.answer)
            boxes.answer(*c.answer);
        d->butOk_Click();

        QStringList expected;
        if (c.answer)
            expected << question;
        if (!c.stays)
            expected << saved;
        EXPECT_EQ(boxes.texts(), expected) << c.name;
        EXPECT_TRUE(bytes(kSitesFileName).startsWith(c.firstSiteOnDisk)) << c.name;
        ASSERT_EQ(!closed(d), c.stays) << c.name;
        if (!c.stays) {
            EXPECT_TRUE(bytes(kAdminSettingsFileName).contains("AppendMessage=- Call 5555")) << c.name;
            continue;
        }
        // Nothing was written; the administrator's own edit is still there.
        EXPECT_EQ(bytes(kSitesFileName), sitesThen) << c.name;
        EXPECT_EQ(bytes(kAdminSettingsFileName), adminThen) << c.name;
        EXPECT_EQ(d->ui->txtAppend->text(), "- Call 5555") << c.name;
        EXPECT_EQ(d->SiteSlots[0].Name, c.answer == MsgAnswer::Yes ? "Berlin" : "London") << c.name;
        // Kept, the other change is saved with the administrator's own at the next OK, which asks
        // nothing more; cancelled, the next OK asks again.
        boxes.clear();
        boxes.answer(MsgAnswer::Cancel);
        d->butOk_Click();
        if (c.answer == MsgAnswer::Yes) {
            EXPECT_EQ(boxes.texts(), QStringList{saved}) << c.name;
            EXPECT_TRUE(closed(d)) << c.name;
            EXPECT_TRUE(bytes(kSitesFileName).startsWith("Berlin,")) << c.name;
            EXPECT_TRUE(bytes(kAdminSettingsFileName).contains("AppendMessage=- Call 5555")) << c.name;
        } else {
            EXPECT_EQ(boxes.texts(), QStringList{question}) << c.name;
            EXPECT_EQ(bytes(kSitesFileName), sitesThen) << c.name;
            delete d.data();
        }
    }
}

// Every way out that saves asks about a file changed on disk before it writes, in a box owned by
// the dialog; Cancel keeps the dialog open with what was being typed, and writes nothing.
TEST_F(ConfigDialogTest, EveryWayOutThatSavesAsksAboutAFileChangedOnDiskFirst) {
    enum Route { Ok, CloseYes, CloseBoxYes, EscapeYes };
    const struct {
        const char* name;
        Route route;
    } cases[] = {{"OK", Ok}, {"Close, Yes", CloseYes}, {"close box, Yes", CloseBoxYes}, {"Escape, Yes", EscapeYes}};
    const QString closing = QStringLiteral(
        "Changes to the Runline configuration have been made!\n\nDo you wish to save the changes before closing "
        "this dialog?");
    const auto scripted = seams().messageBox;
    QList<const QWidget*> owners;
    const auto restore = qScopeGuard([scripted] { seams().messageBox = scripted; });
    seams().messageBox = [&scripted, &owners](const MessageBoxRequest& request) {
        owners << messageBoxOwner();
        return scripted(request);
    };
    for (const auto& c : cases) {
        write(kSitesFileName, sites);
        write(kAdminSettingsFileName, adminLines);
        QPointer<frmConfig> d = open();
        d->activateWindow();
        QApplication::setActiveWindow(d);
        for (QWidget* page = d->ui->txtAppend; page; page = page->parentWidget())
            if (d->ui->SSTab1->indexOf(page) >= 0)
                d->ui->SSTab1->setCurrentWidget(page);
        d->ui->txtAppend->setFocus();
        d->ui->txtAppend->selectAll();
        QTest::keyClicks(d->ui->txtAppend, QStringLiteral("- Call 5555"));
        // Another console's OK meanwhile.
        QStringList others = sites;
        others[0] = QStringLiteral("Berlin,") + others[0].section(QLatin1Char(','), 1);
        write(kSitesFileName, others);
        const QByteArray sitesThen = bytes(kSitesFileName);
        const QByteArray adminThen = bytes(kAdminSettingsFileName);
        boxes.clear();
        owners.clear();
        if (c.route != Ok)
            boxes.answer(MsgAnswer::Yes);
        boxes.answer(MsgAnswer::Cancel);
        switch (c.route) {
        case Ok: d->butOk_Click(); break;
        case CloseYes: d->butCancel_Click(); break;
        case CloseBoxYes: EXPECT_FALSE(rltest::closeByWindowSystem(d)) << c.name; break;
        case EscapeYes: QTest::keyClick(d->ui->txtAppend, Qt::Key_Escape); break;
        }
        const QStringList texts = boxes.texts();
        ASSERT_EQ(texts.size(), c.route == Ok ? 1 : 2) << c.name;
        if (c.route != Ok) {
            EXPECT_EQ(texts.first(), closing) << c.name;
        }
        EXPECT_TRUE(texts.last().startsWith("'RunlineSites.ini' has been changed since this dialog read it"))
            << c.name;
        for (const QWidget* owner : std::as_const(owners))
            EXPECT_EQ(owner, d.data()) << c.name;
        ASSERT_FALSE(closed(d)) << c.name;
        EXPECT_EQ(bytes(kSitesFileName), sitesThen) << c.name;
        EXPECT_EQ(bytes(kAdminSettingsFileName), adminThen) << c.name;
        EXPECT_EQ(d->ui->txtAppend->text(), "- Call 5555") << c.name;
        delete d.data();
    }
}

// Kept, the other change is read into the dialog in place of what it held of that file; every
// other edit stays, and the next OK saves both.
TEST_F(ConfigDialogTest, KeepingTheOtherChangeReadsThatFileAgainAndKeepsEveryOtherEdit) {
    AgentSettingsRecord larger = testProfile();
    larger.MESSAGEFONTSIZE = 20;
    const struct {
        const char* name;
        std::function<void()> change;
        const char* file;
        const char* lost;
        std::function<bool(frmConfig&)> shown; // the other change, in the dialog
        std::function<bool()> saved;           // and on disk after the next OK
    } cases[] = {
        {"messages replaced by an import",
         [this] { write(kMessagesFileName, {"Imported", "Info", "10", "No", "Global", "Imported notice"}); },
         "RunlineMessages.ini", "the predefined messages",
         [](frmConfig& d) { return d.MessageCount == 1 && d.MessageTable[0][MsgPartText] == "Imported notice"; },
         [this] { return bytes(kMessagesFileName).contains("Imported notice\r\n"); }},
        {"profile saved by another console",
         [&larger] { SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), larger); }, "AC000000.def",
         "the Agent settings of the profile 'Default'",
         [](frmConfig& d) { return d.ui->sliderFontSize->value() == 20; },
         [] {
             QString file = kDefaultProfileFile, description;
             AgentSettingsRecord read;
             return LoadAgentConfigFile(file, description, read) && read.MESSAGEFONTSIZE == 20;
         }},
    };
    for (const auto& c : cases) {
        write(kAdminSettingsFileName, adminLines);
        {
            QPointer<frmConfig> first = open();
            renameFirstSite(*first, QStringLiteral("London"));
            first->butOk_Click();
            ASSERT_TRUE(closed(first)) << c.name;
        }
        QPointer<frmConfig> d = open();
        d->ui->txtAppend->setText(QStringLiteral("- Call 5555"));
        c.change();
        boxes.clear();
        boxes.answer(MsgAnswer::Yes);
        d->butOk_Click();
        ASSERT_FALSE(closed(d)) << c.name;
        ASSERT_EQ(boxes.texts().size(), 1) << c.name;
        const QString question = boxes.texts().first();
        EXPECT_TRUE(question.startsWith(QStringLiteral("'%1' has been changed since this dialog read it").arg(c.file)))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("your own changes to %1 are lost").arg(c.lost)))
            << question.toStdString();
        EXPECT_TRUE(c.shown(*d)) << c.name;
        EXPECT_EQ(d->ui->txtAppend->text(), "- Call 5555") << c.name;
        boxes.clear();
        d->butOk_Click();
        EXPECT_EQ(boxes.texts().size(), 1) << c.name; // saved, nothing asked
        EXPECT_TRUE(closed(d)) << c.name;
        EXPECT_TRUE(c.saved()) << c.name;
        EXPECT_TRUE(bytes(kAdminSettingsFileName).contains("AppendMessage=- Call 5555")) << c.name;
    }
}

// A file another console saves while the question about a changed file stands is not written over
// unasked: after each answer the files are looked at again, right before the write, and only what
// changed since the answer is asked about.
TEST_F(ConfigDialogTest, AFileSavedWhileTheQuestionStandsIsAskedAboutInItsTurn) {
    const QStringList imported = {"Imported", "Info", "10", "No", "Global", "Imported notice"};
    const auto sitesNamed = [this](const char* first) {
        QStringList lines = sites;
        lines[0] = QString::fromLatin1(first) + QLatin1Char(',') + lines[0].section(QLatin1Char(','), 1);
        return lines;
    };
    const auto asks = [](const QString& text, const char* file) {
        return text.startsWith(QStringLiteral("'%1' has been changed since this dialog read it").arg(file));
    };
    enum Outcome { Saved, KeptTheirs, Cancelled };
    const struct {
        const char* name;
        std::function<void()> meanwhile; // while the question about the Sites stands
        const char* askedNext;           // the file the next question names, none: no next question
        MsgAnswer next;
        Outcome outcome;
    } cases[] = {
        {"the messages replaced, written over", [&] { write(kMessagesFileName, imported); },
         "RunlineMessages.ini", MsgAnswer::No, Saved},
        {"the messages replaced, kept", [&] { write(kMessagesFileName, imported); }, "RunlineMessages.ini",
         MsgAnswer::Yes, KeptTheirs},
        {"the messages replaced, cancelled", [&] { write(kMessagesFileName, imported); },
         "RunlineMessages.ini", MsgAnswer::Cancel, Cancelled},
        {"the Sites saved once more", [&] { write(kSitesFileName, sitesNamed("Madrid")); },
         "RunlineSites.ini", MsgAnswer::No, Saved},
        {"nothing more", [] {}, nullptr, MsgAnswer::Ok, Saved},
    };
    const auto scripted = seams().messageBox;
    const auto restore = qScopeGuard([scripted] { seams().messageBox = scripted; });
    std::function<void()> secondWriter;
    seams().messageBox = [&scripted, &secondWriter](const MessageBoxRequest& request) {
        if (secondWriter)
            std::exchange(secondWriter, {})();
        return scripted(request);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(kSitesFileName, sites);
        write(kMessagesFileName, {});
        write(kAdminSettingsFileName, adminLines);
        QPointer<frmConfig> d = open();
        d->ui->txtAppend->setText(QStringLiteral("- Call 5555"));
        renameFirstSite(*d, QStringLiteral("London Central"));
        // Another console's OK, then the second writer while the question about it stands.
        write(kSitesFileName, sitesNamed("Berlin"));
        boxes.clear();
        boxes.answer(MsgAnswer::No);
        if (c.askedNext)
            boxes.answer(c.next);
        secondWriter = c.meanwhile;
        d->butOk_Click();

        const QStringList texts = boxes.texts();
        ASSERT_GE(texts.size(), 1);
        EXPECT_TRUE(asks(texts[0], "RunlineSites.ini")) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains("RunlineMessages.ini"));
        int next = 1;
        if (c.askedNext) {
            ASSERT_GE(texts.size(), 2);
            EXPECT_TRUE(asks(texts[1], c.askedNext)) << texts[1].toStdString();
            // Only what changed since the answer: the Sites written over are not asked about again.
            EXPECT_EQ(texts[1].count(".ini'"), 1) << texts[1].toStdString();
            next = 2;
        }
        EXPECT_EQ(texts.mid(next).size(), c.outcome == Saved ? 1 : 0);
        if (c.outcome == Saved) {
            EXPECT_TRUE(closed(d));
            EXPECT_TRUE(bytes(kSitesFileName).startsWith("London Central,"));
            EXPECT_FALSE(bytes(kMessagesFileName).contains("Imported notice"));
            EXPECT_TRUE(bytes(kAdminSettingsFileName).contains("AppendMessage=- Call 5555"));
            continue;
        }
        // Nothing was written: the other consoles' files stand as they saved them.
        ASSERT_FALSE(closed(d));
        EXPECT_EQ(bytes(kSitesFileName), joinLinesCrlf(sitesNamed("Berlin")));
        EXPECT_EQ(bytes(kMessagesFileName), joinLinesCrlf(imported));
        EXPECT_EQ(bytes(kAdminSettingsFileName), joinLinesCrlf(adminLines));
        EXPECT_EQ(d->MessageCount, c.outcome == KeptTheirs ? 1 : 0);
        delete d.data();
    }
}

TEST_F(ConfigDialogTest, BothRecordEditorsOpenBrowsingWithSaveAndCancelOffOnlyUntilNewOrEdit) {
    for (bool messagesFile : {true, false}) {
        if (!messagesFile)
            write(kMessagesFileName, {});
        QPointer<frmConfig> d = open();
        const struct {
            const char* tab;
            std::array<QPushButton*, 5> buttons;
            QScrollBar* scroll;
            bool records;
        } editors[] = {{"Sites", d->butSite, d->ui->vScrollSites, true},
                       {"Messages", d->butMessage, d->ui->vscrollMessages, messagesFile}};
        for (const auto& e : editors) {
            SCOPED_TRACE(std::string(e.tab) + (messagesFile ? "" : ", no messages"));
            EXPECT_TRUE(e.buttons[0]->isEnabled());
            EXPECT_EQ(e.buttons[1]->isEnabled(), e.records);
            EXPECT_EQ(e.buttons[2]->isEnabled(), e.records);
            EXPECT_FALSE(e.buttons[3]->isEnabled());
            EXPECT_FALSE(e.buttons[4]->isEnabled());
            EXPECT_EQ(e.scroll->isEnabled(), e.records);
            // Pressed while browsing, they do nothing: a Site is not rewritten, no flag is set.
            e.buttons[3]->click();
            e.buttons[4]->click();
            EXPECT_FALSE(d->SitesChanged || d->MessagesChanged);
            EXPECT_TRUE(boxes.shown().isEmpty());
            if (!e.records)
                continue;
            e.buttons[2]->click();
            EXPECT_TRUE(e.buttons[3]->isEnabled());
            EXPECT_TRUE(e.buttons[4]->isEnabled());
            e.buttons[4]->click();
            EXPECT_FALSE(e.buttons[3]->isEnabled());
            EXPECT_FALSE(e.buttons[4]->isEnabled());
        }
        EXPECT_EQ(d->SiteSlots[0].Status, "Active");
        delete d.data();
    }
}

TEST_F(ConfigDialogTest, AFailedSaveKeepsTheDialogOpenAndEveryFileWhole) {
    QPointer<frmConfig> d = open();
    renameFirstSite(*d, QStringLiteral("London Central"));
    const QByteArray sitesBefore = bytes(kSitesFileName);
    const QByteArray messagesBefore = bytes(kMessagesFileName);
    // A folder where the settings file should be: no permission can make a write fail for root.
    ASSERT_TRUE(QFile::remove(path(kAdminSettingsFileName)));
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir(kAdminSettingsFileName));
    const QStringList entriesBefore =
        QDir(AllUsersDataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    d->butOk_Click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text,
              "WARNING: An error occurred while trying to update the Runline configuration "
              "files\r\n\r\nPlease ensure "
              "that you have permission to Modify files within the Runline directory ('" +
                  QDir::toNativeSeparators(AllUsersDataFolder) + "')");
    EXPECT_EQ(boxes.shown().first().icon, MsgIcon::Exclamation);
    ASSERT_FALSE(closed(d));
    EXPECT_TRUE(ConfigDialogOpen);
    EXPECT_EQ(d->SiteSlots[0].Name, "London Central");
    EXPECT_EQ(bytes(kSitesFileName), sitesBefore);
    EXPECT_EQ(bytes(kMessagesFileName), messagesBefore);
    EXPECT_EQ(QDir(AllUsersDataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    EXPECT_TRUE(trace().contains(
        "WARNING: An error occurred while trying to update the Runline configuration files"));

    // Once the folder is gone, the same OK saves.
    ASSERT_TRUE(QDir(AllUsersDataFolder).rmdir(kAdminSettingsFileName));
    boxes.clear();
    d->butOk_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_TRUE(bytes(kSitesFileName).startsWith("London Central,"));
}

TEST_F(ConfigDialogTest, ASecondOpeningShowsTheSavedSettingsAndTheConsoleKeepsItsOwn) {
    QPointer<frmConfig> d = open();
    d->ui->SSTab1->setCurrentIndex(5);
    d->ui->txtAppend->setText(QStringLiteral("- call 5555"));
    d->ui->sliderSiteRefresh->setValue(1);
    EXPECT_EQ(d->ui->labSiteRefresh->text(), "1 minute");
    d->ui->sliderUpdateCheckFrequency->setValue(52);
    EXPECT_EQ(d->ui->labUpdateCheckFrequency->text(), "52 weeks");
    EXPECT_TRUE(d->SettingsChanged);
    d->butOk_Click();
    ASSERT_TRUE(closed(d));
    EXPECT_TRUE(bytes(kAdminSettingsFileName)
                    .startsWith("AppendMessage=- call 5555\r\nSiteRefreshPeriod=1\r\n"
                                "UpdateCheckFrequency=52\r\n"));

    QPointer<frmConfig> again = open();
    EXPECT_EQ(again->ui->txtAppend->text(), "- call 5555");
    EXPECT_EQ(again->ui->sliderSiteRefresh->value(), 1);
    EXPECT_EQ(again->ui->sliderUpdateCheckFrequency->value(), 52);
    // The running console goes on with what it started with.
    EXPECT_EQ(APPENDMESSAGE, "");
    again->butCancel_Click();
}

TEST_F(ConfigDialogTest, ProxyEditsCountAsChangesAndThePasswordIsStoredScrambled) {
    QPointer<frmConfig> d = open();
    // Typing into a proxy box is a change, so that OK does not drop it.
    d->ui->txtProxyAddress->setFocus();
    QTest::keyClicks(d->ui->txtProxyAddress, "2");
    EXPECT_TRUE(d->SettingsChanged);
    // OK by its access key while the password box still holds the plain password.
    d->txtProxyPassword_GotFocus();
    EXPECT_EQ(d->ui->txtProxyPassword->text(), kProxyPassword);
    d->ui->txtProxyPassword->setText(QStringLiteral("new-secret"));
    d->butOk_Click();
    ASSERT_TRUE(closed(d));
    AdminOptions read;
    AgentSettingsRecord agent;
    ASSERT_TRUE(ReadOptions(read, agent));
    EXPECT_EQ(read.INTERNETPROXYADDRESS, "proxy.example2");
    EXPECT_NE(read.INTERNETPROXYPASSWORD, "new-secret");
    EXPECT_EQ(UnscrambleString(read.INTERNETPROXYPASSWORD, 0), "new-secret");
}

TEST_F(ConfigDialogTest, ProxyBoxesFollowTheTwoOptionPairs) {
    QPointer<frmConfig> d = open();
    const struct {
        int connectivity, type;
        bool typeEnabled, proxyEnabled;
    } cases[] = {{0, 1, false, false}, {1, 1, true, true}, {1, 0, true, false}, {0, 0, false, false}};
    for (const auto& c : cases) {
        d->optionConnectivity[c.connectivity]->setChecked(true);
        d->optionConnectionType[c.type]->setChecked(true);
        EXPECT_EQ(d->optionConnectionType[0]->isEnabled(), c.typeEnabled) << c.connectivity << c.type;
        for (QWidget* w :
             {static_cast<QWidget*>(d->ui->txtProxyAddress), static_cast<QWidget*>(d->ui->labProxyPort),
              static_cast<QWidget*>(d->ui->txtProxyPassword)})
            EXPECT_EQ(w->isEnabled(), c.proxyEnabled) << c.connectivity << c.type;
    }
    d->butOk_Click();
    AdminOptions read;
    AgentSettingsRecord agent;
    ASSERT_TRUE(ReadOptions(read, agent));
    // The connection type keeps its selection while disabled, and is written.
    EXPECT_EQ(read.INTERNETSETTINGSSOURCE, "Use IE");
    EXPECT_EQ(read.INTERNETCONNECTIONTYPE, "Direct");
}

TEST_F(ConfigDialogTest, SitesTabNewSaveCancelDeleteWithTheScrollBarAndTheCounts) {
    QStringList all = sites;
    for (int i = 4; i <= 42; ++i)
        all << QStringLiteral("Site %1,/srv/sites/%1,Active,0,,,/srv/sites/%1,AC000000.def").arg(i);
    write(kSitesFileName, all);
    QPointer<frmConfig> d = open();
    // All 42 slots hold Sites: New refuses.
    d->butSite_Click(0);
    EXPECT_EQ(boxes.texts(), QStringList{"Sorry, only a maximum of 42 Sites can be managed"});
    EXPECT_FALSE(d->SiteAdding);

    // Delete Site 3 of 42: the later ones move up, the last row becomes a free slot and the
    // position stays.
    d->ui->vScrollSites->setValue(2);
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    d->butSite_Click(1);
    EXPECT_EQ(boxes.texts(), QStringList{"Are you sure you wish to delete Site number 3, 'New York' ?"});
    EXPECT_EQ(boxes.shown().first().defaultButton, 1);
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_EQ(d->ui->labSiteNumber->text(), "Site number 3 of 42 - 'Site 4'");
    EXPECT_TRUE(d->SiteSlots[41].isFreeSlot());
    EXPECT_TRUE(d->SitesChanged);

    // New takes that free slot, 42 of 42, with its fields open; Cancel gives it back free and goes
    // back to where it was.
    d->butSite_Click(0);
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_EQ(d->ui->labSiteNumber->text(), "Site number 42 of 42 - ''");
    EXPECT_FALSE(d->ui->txtSiteName->isReadOnly());
    EXPECT_FALSE(d->ui->vScrollSites->isEnabled());
    EXPECT_FALSE(d->butSite[0]->isEnabled());
    EXPECT_TRUE(d->butSite[3]->isEnabled());
    EXPECT_EQ(d->SiteSlots[41].Status, "Active");
    d->butSite_Click(4);
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_TRUE(d->SiteSlots[41].isFreeSlot());
    EXPECT_EQ(d->ui->vScrollSites->value(), 2);
    EXPECT_TRUE(d->ui->vScrollSites->isEnabled());
    EXPECT_TRUE(d->ui->txtSiteName->isReadOnly());

    // New, fill in a share Site, Save.
    d->butSite_Click(0);
    d->ui->txtSiteName->setText(QStringLiteral("  Berlin"));
    d->ui->txtUploadLocation->setText(QStringLiteral("/srv/sites/berlin"));
    d->txtUploadLocation_LostFocus();
    EXPECT_EQ(d->ui->txtDownloadLocation->text(), "/srv/sites/berlin");
    d->butSite_Click(3);
    EXPECT_FALSE(d->SiteAdding);
    EXPECT_EQ(d->SiteSlots[41].fields(), (QStringList{"  Berlin", "/srv/sites/berlin", "active", "0", "", "",
                                                      "/srv/sites/berlin", "AC000000.def"}));

    // Deleting every Site leaves 42 free slots, and New working on the first.
    d->ui->vScrollSites->setValue(0);
    for (int k = 0; k < 42; ++k) {
        boxes.answer(MsgAnswer::Yes);
        d->butSite_Click(1);
    }
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_TRUE(std::all_of(d->SiteSlots.begin(), d->SiteSlots.begin() + 42,
                            [](const Site& site) { return site.isFreeSlot(); }));
    d->butSite_Click(0);
    EXPECT_EQ(d->ui->labSiteNumber->text(), "Site number 1 of 42 - ''");
    d->butSite_Click(4);
    EXPECT_TRUE(d->SiteSlots[0].isFreeSlot());
    delete d.data();
}

// A deleted Site leaves a free slot: the tab counts 42 and the file keeps its 42 lines, the Sites
// behind it moved up with their passwords still readable.
TEST_F(ConfigDialogTest, DeleteLeavesAFreeSlotAndTheFileKeepsItsFortyTwoLines) {
    QPointer<frmConfig> d = open();
    d->ui->vScrollSites->setValue(0);
    boxes.answer(MsgAnswer::Yes);
    d->butSite_Click(EditorDelete);
    EXPECT_EQ(d->ui->labSiteNumber->text(), "Site number 1 of 42 - 'Paris'");
    d->butOk_Click();
    EXPECT_TRUE(closed(d));

    const QStringList lines = QString::fromUtf8(bytes(kSitesFileName)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 42);
    const QStringList paris = lines[0].split(QLatin1Char(','));
    EXPECT_EQ(paris.value(0), "Paris");
    EXPECT_EQ(UnscrambleString(paris.value(5), 0), QString::fromLatin1(kSitePassword));
    EXPECT_EQ(lines.mid(1), QStringList{sites[2]} + freeSlots(40));
}

TEST_F(ConfigDialogTest, NewTakesTheFirstFreeSlotAndTheFileKeepsItsFortyTwoLines) {
    // A free slot between two Sites, and the free slots the dialog shows after the last one.
    write(kSitesFileName, {sites[0], QStringLiteral("-,,INACTIVE,0,,,,AC000000.def"), sites[2]});
    QPointer<frmConfig> d = open();
    d->ui->vScrollSites->setValue(2);
    d->butSite_Click(0);
    EXPECT_EQ(boxes.texts(), QStringList{});
    EXPECT_TRUE(d->SiteAdding);
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_EQ(d->ui->labSiteNumber->text(), "Site number 2 of 42 - ''");
    EXPECT_FALSE(d->ui->txtSiteName->isReadOnly());
    // Cancel gives the slot back free, and shows the Site shown before.
    d->butSite_Click(4);
    EXPECT_EQ(d->SiteCount, 42);
    EXPECT_EQ(d->ui->vScrollSites->value(), 2);
    EXPECT_EQ(d->SiteSlots[1].fields(), QStringList({"-", "", "INACTIVE", "0", "", "", "", "AC000000.def"}));
    EXPECT_FALSE(d->SitesChanged);

    const auto add = [&d](const QString& name) {
        d->butSite_Click(0);
        d->ui->txtSiteName->setText(name);
        d->ui->txtUploadLocation->setText(QStringLiteral("/srv/sites/") + name);
        d->txtUploadLocation_LostFocus();
        d->butSite_Click(3);
        return d->ui->labSiteNumber->text();
    };
    EXPECT_EQ(add(QStringLiteral("Rome")), "Site number 2 of 42 - 'Rome'");
    EXPECT_EQ(add(QStringLiteral("Oslo")), "Site number 4 of 42 - 'Oslo'");
    EXPECT_EQ(boxes.texts(), QStringList{});
    d->butOk_Click();
    EXPECT_TRUE(closed(d));

    const QStringList lines = QString::fromUtf8(bytes(kSitesFileName)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({sites[0], "Rome,/srv/sites/Rome,active,0,,,/srv/sites/Rome,AC000000.def",
                                  sites[2], "Oslo,/srv/sites/Oslo,active,0,,,/srv/sites/Oslo,AC000000.def"}) +
                         freeSlots(38));
}

TEST_F(ConfigDialogTest, SiteSaveRefusesWhatTheSitesFileCannotHold) {
    QPointer<frmConfig> d = open();
    const struct {
        const char* name;
        const char* upload;
        const char* expected;
    } cases[] = {
        {"Berlin, Mitte", "/srv/sites/london", "comma"},
        {"\"Quoted", "/srv/sites/london", "double quote"},
        {"   ", "/srv/sites/london", "Please note that the Site Name field cannot be empty."},
        {"Berlin", "C:\\Sites\\Berlin", "Please note that a valid Agent MCF upload location must be entered"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        d->butSite_Click(2);
        d->ui->txtSiteName->setText(QString::fromUtf8(c.name));
        d->ui->txtUploadLocation->setText(QString::fromUtf8(c.upload));
        d->butSite_Click(3);
        ASSERT_EQ(boxes.shown().size(), 1) << c.name;
        EXPECT_TRUE(boxes.shown().first().text.contains(QLatin1String(c.expected))) << c.name;
        // The Site stays open with what was typed, and nothing is stored.
        EXPECT_TRUE(d->SiteEditing) << c.name;
        EXPECT_EQ(d->ui->txtSiteName->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(d->SiteSlots[0].Name, "London") << c.name;
        d->butSite_Click(4);
        EXPECT_EQ(d->ui->txtSiteName->text(), "London");
    }
    // A line break pasted into a field becomes a blank.
    d->butSite_Click(2);
    d->ui->txtSiteName->setText(QStringLiteral("London\tWest"));
    d->butSite_Click(3);
    EXPECT_EQ(d->SiteSlots[0].Name, "London West");
    EXPECT_TRUE(d->SitesChanged);
    EXPECT_FALSE(d->SiteEditing);
    delete d.data();
}

TEST_F(ConfigDialogTest, SitePasswordsStayReadableAfterADeleteAndWhenSavedByAccessKey) {
    QPointer<frmConfig> d = open();
    // Delete London: Paris moves from row 1 to row 0 and its password with it.
    d->ui->vScrollSites->setValue(0);
    boxes.answer(MsgAnswer::Yes);
    d->butSite_Click(1);
    ASSERT_EQ(d->SiteSlots[0].Name, "Paris");
    EXPECT_EQ(UnscrambleString(d->SiteSlots[0].Password, 0), kSitePassword);
    EXPECT_EQ(d->ui->txtUserPassword->text(), d->SiteSlots[0].Password);

    // Edit the password and save while the box still has the focus (Save by its access key).
    d->butSite_Click(2);
    d->txtUserPassword_GotFocus();
    EXPECT_EQ(d->ui->txtUserPassword->text(), kSitePassword);
    d->ui->txtUserPassword->setText(QStringLiteral("changed"));
    d->butSite_Click(3);
    EXPECT_NE(d->SiteSlots[0].Password, "changed");
    EXPECT_EQ(UnscrambleString(d->SiteSlots[0].Password, 0), "changed");
    d->txtUserPassword_LostFocus();

    // Written and read back by the console, it still unscrambles with the Site's new row.
    d->butOk_Click();
    ReadSitesFile();
    EXPECT_EQ(Sites[0].Name, "Paris");
    EXPECT_EQ(UnscrambleString(Sites[0].Password, 0), "changed");
}

TEST_F(ConfigDialogTest, MessagesTabNewEditSaveDelete) {
    QPointer<frmConfig> d = open();
    d->ui->SSTab1->setCurrentIndex(1);
    // New: a fourth message with its presets, open for editing.
    d->butMessage_Click(0);
    EXPECT_EQ(d->ui->labNumber->text(), "Message number 4 of 4");
    EXPECT_EQ(d->ui->txtMessage->text(), "<Please enter message to display at Agents>");
    EXPECT_EQ(d->ui->txtValidity->text(), "0");
    EXPECT_EQ(d->ui->comScope->currentText(), "Regional");
    EXPECT_FALSE(d->MessagesChanged);

    // A category or text the file would take for a comment is refused.
    for (const char* category : {";Network", ""}) {
        boxes.clear();
        d->ui->txtCategory->setText(QString::fromLatin1(category));
        d->butMessage_Click(3);
        ASSERT_EQ(boxes.shown().size(), 1) << category;
        EXPECT_TRUE(d->MessageAdding);
    }
    EXPECT_TRUE(boxes.texts().first().startsWith("Please note that the Category field cannot be empty."));
    d->ui->txtCategory->setText(QStringLiteral("Network"));
    d->ui->txtMessage->setText(QStringLiteral(";down"));
    boxes.clear();
    d->butMessage_Click(3);
    EXPECT_TRUE(boxes.texts().first().contains("semicolon"));
    d->ui->txtMessage->setText(QStringLiteral("The network is down."));
    d->butMessage_Click(3);
    EXPECT_FALSE(d->MessageAdding);
    EXPECT_TRUE(d->MessagesChanged);
    EXPECT_EQ(d->MessageTable[3],
              (PredefinedMessage{"Network", "Info", "0", "Yes", "Regional", "The network is down."}));

    // Edit the first: the validity box clamps when it is left.
    d->ui->vscrollMessages->setValue(0);
    d->butMessage_Click(2);
    EXPECT_FALSE(d->ui->txtCategory->isReadOnly());
    d->ui->comSeverity->setCurrentIndex(0);
    d->ui->txtValidity->setText(QStringLiteral("999"));
    d->txtValidity_Validate();
    EXPECT_EQ(d->ui->txtValidity->text(), "720");
    d->butMessage_Click(3);
    EXPECT_EQ(d->MessageTable[0][MsgPartType], "Critical");
    EXPECT_EQ(d->MessageTable[0][MsgPartValidity], "720");

    // Delete message 2 of 4: message 2 of 3 is the former third.
    d->ui->vscrollMessages->setValue(1);
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    d->butMessage_Click(1);
    EXPECT_EQ(boxes.texts(), QStringList{"Are you sure you wish to delete message number 2?"});
    EXPECT_EQ(d->ui->labNumber->text(), "Message number 2 of 3");
    EXPECT_EQ(d->ui->txtCategory->text(), "Printers");

    // New then Cancel: back to the count and the row shown before.
    d->butMessage_Click(0);
    d->butMessage_Click(4);
    EXPECT_EQ(d->MessageCount, 3);
    EXPECT_EQ(d->ui->vscrollMessages->value(), 1);

    d->butOk_Click();
    ReadPredefinedMessages();
    ASSERT_EQ(MessageCount, 3);
    EXPECT_EQ(PredefinedMessages[0][MsgPartCaption], "Network");
    EXPECT_EQ(PredefinedMessages[2][MsgPartCaption], "printers");
}

TEST_F(ConfigDialogTest, TheDialogKeepsAHundredMessagesAndMissingFilesOpenItEmpty) {
    QStringList lines;
    for (int i = 0; i < 101; ++i)
        lines << QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')) << "Info"
              << "5"
              << "No"
              << "Global" << QStringLiteral("Text %1").arg(i);
    write(kMessagesFileName, lines);
    QPointer<frmConfig> d = open();
    EXPECT_EQ(d->MessageCount, 100);
    d->butMessage_Click(0);
    EXPECT_EQ(boxes.texts(), QStringList{"Sorry, only a maximum of 100 messages can be managed"});
    d->butCancel_Click();
    // The console's start-up keeps 101.
    ReadPredefinedMessages();
    EXPECT_EQ(MessageCount, 101);

    ASSERT_TRUE(QFile::remove(path(kMessagesFileName)));
    ASSERT_TRUE(QFile::remove(path(kSitesFileName)));
    // An unreadable Sites file (a folder in its place) opens the dialog all the same.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir(kSitesFileName));
    boxes.clear();
    QPointer<frmConfig> empty = open();
    EXPECT_EQ(empty->ui->labNumber->text(), "No Messages Defined");
    EXPECT_EQ(empty->SiteSlots[0], Site::vacantRecord());
    EXPECT_EQ(empty->ui->labSiteNumber->text(), "Site number 1 of 42 - '-'");
    empty->butCancel_Click();
}

TEST_F(ConfigDialogTest, SiteFieldsFollowTheSiteType) {
    QPointer<frmConfig> d = open();
    d->butSite_Click(2);
    EXPECT_FALSE(d->ui->txtUserID->isVisibleTo(d));
    const struct {
        int type;
        const char* upload;
        const char* download;
        const char* uploadAfter;
        const char* downloadAfter;
    } cases[] = {
        {0, "/srv/sites/x", "", "/srv/sites/x", "/srv/sites/x"},
        {1, "host/dir", "", "ftp://host/dir", "http://"},
        {1, "FTP://host/dir", "HTTP://host/dir", "FTP://host/dir", "HTTP://host/dir"},
        {2, "host/receive.php", "host/dir", "http://host/receive.php", "http://host/dir"},
    };
    for (const auto& c : cases) {
        d->ui->comboSiteType->setCurrentIndex(c.type);
        EXPECT_EQ(d->ui->txtUserPassword->isVisibleTo(d), c.type != 0) << c.type;
        d->ui->txtUploadLocation->setText(QString::fromLatin1(c.upload));
        d->ui->txtDownloadLocation->setText(QString::fromLatin1(c.download));
        d->txtUploadLocation_LostFocus();
        d->txtDownloadLocation_LostFocus();
        EXPECT_EQ(d->ui->txtUploadLocation->text(), c.uploadAfter) << c.type << c.upload;
        EXPECT_EQ(d->ui->txtDownloadLocation->text(), c.downloadAfter) << c.type << c.upload;
        EXPECT_EQ(d->ui->butCheckDownloadLocation->isEnabled(),
                  !QString::fromLatin1(c.downloadAfter).isEmpty());
    }
    // An FTP Site whose download box was left empty is refused at Save.
    d->ui->txtSiteName->setText(QStringLiteral("Web"));
    d->ui->comboSiteType->setCurrentIndex(1);
    d->ui->txtUploadLocation->setText(QStringLiteral("ftp://host/dir"));
    d->ui->txtDownloadLocation->setText(QStringLiteral("http://"));
    d->butSite_Click(3);
    EXPECT_TRUE(
        boxes.texts().last().startsWith("Please note that a valid MCF Download Location must be specified."));
    EXPECT_TRUE(d->SiteEditing);
    EXPECT_EQ(d->SiteSlots[0].DownloadType, "0");
    delete d.data();
}

TEST_F(ConfigDialogTest, EveryTextOfTheSitesTabShowsWholeForEveryTypeAndTheCheckButtonsStay) {
    QPointer<frmConfig> d = open();
    QCoreApplication::processEvents();
    // Each wrapped text as high as its width needs, each other control at least as high as it
    // asks to be, at the size the dialog opened with.
    const auto checkWhole = [&](const char* what) {
        // A new minimum size reaches a shown window through the window system: a turn or two.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        for (QWidget* w : d->ui->tabSites->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(d->ui->tabSites) || w->inherits("QScrollBar"))
                continue;
            const auto* label = qobject_cast<QLabel*>(w);
            const int needed = label && label->wordWrap() ? label->heightForWidth(label->width())
                                                          : w->minimumSizeHint().height();
            EXPECT_GE(w->height(), needed) << what << ": " << w->objectName().toStdString() << " '"
                                           << (label ? label->text().toStdString() : "") << "'";
        }
    };
    d->butSite_Click(2);
    for (int type : {0, 1, 2}) {
        d->ui->comboSiteType->setCurrentIndex(type);
        checkWhole(d->ui->comboSiteType->currentText().toUtf8().constData());
    }
    d->butSite_Click(4);

    // A test's tick or cross: neither check button moves, and the two stay in line.
    d->ui->vScrollSites->setValue(0);
    d->layout()->activate();
    const int uploadX = d->ui->butCheckUploadLocation->x();
    EXPECT_EQ(d->ui->butCheckDownloadLocation->x(), uploadX);
    boxes.answer(MsgAnswer::Ok);
    d->ui->butCheckUploadLocation->click();
    ASSERT_TRUE(d->ui->labUploadLocationStatus->isVisible());
    d->layout()->activate();
    EXPECT_EQ(d->ui->butCheckUploadLocation->x(), uploadX);
    EXPECT_EQ(d->ui->butCheckDownloadLocation->x(), uploadX);
    EXPECT_GE(d->ui->labUploadLocationStatus->width(), d->ui->labUploadLocationStatus->sizeHint().width());
    delete d.data();
}

TEST_F(ConfigDialogTest, ValidityTakesDigitsOnlyAndIsHeldToItsRange) {
    QPointer<frmConfig> d = open();
    d->butMessage_Click(2);
    const struct {
        const char* typed;
        const char* shown;
        const char* left;
    } cases[] = {{"0", "0", "1"}, {"999", "999", "720"}, {"4a5b", "45", "45"}, {"", "", "1"}};
    for (const auto& c : cases) {
        d->ui->txtValidity->clear();
        QTest::keyClicks(d->ui->txtValidity, QString::fromLatin1(c.typed));
        EXPECT_EQ(d->ui->txtValidity->text(), c.shown) << c.typed;
        d->txtValidity_Validate();
        EXPECT_EQ(d->ui->txtValidity->text(), c.left) << c.typed;
    }
    delete d.data();
}

TEST_F(ConfigDialogTest, TheProfileListOffersEveryReadableProfile) {
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("AC999999.def"));
    ASSERT_TRUE(
        SaveAgentConfigFile(QStringLiteral("ac555555.DEF"), QStringLiteral("Warehouse"), testProfile()));
    QPointer<frmConfig> d = open();
    EXPECT_EQ(d->AgentProfileLastRow, 2);
    QStringList rows;
    for (int i = 0; i < d->ui->comboAgentConfig->count(); ++i)
        rows << d->ui->comboAgentConfig->itemText(i);
    EXPECT_EQ(rows, (QStringList{"Default", "Reception", "Warehouse"}));
    EXPECT_EQ(d->ReturnAgentConfigIndex("AC555555.def"), 2);
    EXPECT_EQ(d->ReturnAgentConfigIndex("AC000001.def"), 0);
    // A Site whose profile is gone shows the default one, and Save stores it.
    d->SiteSlots[0].AgentProfile = QStringLiteral("AC000001.def");
    d->RefreshSiteFields();
    EXPECT_EQ(d->ui->comboAgentConfig->currentIndex(), 0);
    d->butSite_Click(2);
    d->butSite_Click(3);
    EXPECT_EQ(d->SiteSlots[0].AgentProfile, "AC000000.def");
    delete d.data();
}

TEST_F(ConfigDialogTest, ASiteShowsItsOwnProfilePastTheFiftiethRow) {
    // More profiles than the list once held: every one is listed, the Site's own among them.
    for (int i = 1; i <= 55; ++i)
        ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC%1.def").arg(600000 + i),
                                        QStringLiteral("Profile %1").arg(i), testProfile()));
    write(kSitesFileName, {"Depot,/srv/sites/depot,Active,0,,,/srv/sites/depot,ac600055.DEF", sites[0]});
    QPointer<frmConfig> d = open();
    ASSERT_EQ(d->AgentProfileLastRow, 56);
    EXPECT_EQ(d->ui->comboAgentConfig->currentText(), "Profile 55");
    d->butSite_Click(2);
    d->butSite_Click(3);
    EXPECT_EQ(d->SiteSlots[0].AgentProfile, "AC600055.def");
    d->ui->vScrollSites->setValue(1);
    EXPECT_EQ(d->ui->comboAgentConfig->currentText(), "Default");
    EXPECT_EQ(d->ui->comboAgentConfig->count(), 57);
    // Choosing another listed profile for the Site stores that one.
    d->ui->vScrollSites->setValue(0);
    d->butSite_Click(2);
    d->ui->comboAgentConfig->setCurrentIndex(1);
    d->butSite_Click(3);
    EXPECT_EQ(d->SiteSlots[0].AgentProfile, "AC123456.def");
    delete d.data();
}

// A profile the list leaves out (its file could not be read when the list was made) stays the
// Site's own: shown by its file name, and kept by a Save.
TEST_F(ConfigDialogTest, ASiteKeepsItsOwnProfileWhenTheListLeavesItOut) {
    write(kSitesFileName, {"Depot,/srv/sites/depot,Active,0,,,/srv/sites/depot,ac600055.DEF", sites[0]});
    QPointer<frmConfig> d = open();
    ASSERT_TRUE(SaveAgentConfigFile(QStringLiteral("AC600055.def"), QStringLiteral("Late"), testProfile()));
    d->RefreshSiteFields();
    EXPECT_EQ(d->ui->comboAgentConfig->currentText(), "ac600055.DEF");
    d->butSite_Click(2);
    d->butSite_Click(3);
    EXPECT_EQ(d->SiteSlots[0].AgentProfile, "ac600055.DEF");
    d->ui->vScrollSites->setValue(1);
    EXPECT_EQ(d->ui->comboAgentConfig->currentText(), "Default");
    EXPECT_EQ(d->ui->comboAgentConfig->count(), d->AgentProfileLastRow + 1);
    delete d.data();
}

TEST_F(ConfigDialogTest, ATestSiteShowsItsFolderUnderTheDataFolder) {
    write(kSitesFileName, {"Test B,TestSites\\TestSiteB,Active,0,,,,AC000000.def",
                           "Test b,testsites\\testsiteb,Active,0,,,,AC000000.def"});
    QPointer<frmConfig> d = open();
    const QString folder = QDir(AllUsersDataFolder).filePath("TestSites/TestSiteB");
    EXPECT_EQ(d->ui->txtDownloadLocation->text(), folder);
    EXPECT_EQ(d->ui->txtUploadLocation->text(), folder);
    EXPECT_FALSE(d->SitesChanged);
    d->ui->vScrollSites->setValue(1);
    EXPECT_EQ(d->ui->txtDownloadLocation->text(), "testsites\\testsiteb");
    delete d.data();
}

TEST_F(ConfigDialogTest, EditPreferencesOpensTheDialogAndTheMainWindowHandsTheFocusOn) {
    registerForm(QStringLiteral("frmConfig"), [] { return new frmConfig; });
    {
        frmRunlineAdmin window;
        window.updateMenuAvailability();
        QAction* preferences = window.menuItem(QStringLiteral("mnuEditPreferences"), 1);
        ASSERT_TRUE(preferences->isEnabled());
        preferences->trigger();
        QPointer<QWidget> config = window.openForm(QStringLiteral("frmConfig"));
        ASSERT_FALSE(config.isNull());
        EXPECT_TRUE(ConfigDialogOpen);
        // A second choice of the item brings the same dialog forward.
        preferences->trigger();
        EXPECT_EQ(window.openForm(QStringLiteral("frmConfig")), config.data());
        // Activating the main window hands the focus straight on to the dialog.
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == config.data(); }));
        static_cast<frmConfig*>(config.data())->butCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(config.isNull());
        EXPECT_FALSE(ConfigDialogOpen);
    }
    unregisterForm(QStringLiteral("frmConfig"));
}

// While the dialog is open, Tools > Import Configuration... would write the files the dialog holds
// and its OK would then write its own tables back over them: the import is refused with a box that
// says to close the dialog, and goes ahead once it is closed.
TEST_F(ConfigDialogTest, ImportIsRefusedWhileTheDialogIsOpenAndItsOkUndoesNothing) {
    const QString sources = QDir(folders.local()).filePath("sources");
    QDir().mkpath(sources);
    rltest::putBytes(QDir(sources).filePath("sites"), "Imported,/srv/imported,Active,0,,,/srv/imported,AC000000.def\r\n");
    const QString backup = QDir(folders.local()).filePath("RunlineAdminConfig-v1.0.0-20260101-120000.ZIP");
    ASSERT_FALSE(platform::zip::writeArchive(backup, {{kSitesFileName, QDir(sources).filePath("sites")}}));
    int fileDialogs = 0;
    const auto keep = qScopeGuard([previous = seams().openFileName] { seams().openFileName = previous; });
    seams().openFileName = [&](const FileDialogRequest&) { return ++fileDialogs == 1 ? backup : QString(); };
    const QString refusal = QStringLiteral(
        "Please close the Runline Configuration dialog before importing a configuration - the dialog's OK "
        "would otherwise write the settings it holds over the imported ones.");

    registerForm(QStringLiteral("frmConfig"), [] { return new frmConfig; });
    {
        frmRunlineAdmin window;
        window.updateMenuAvailability();
        window.menuItem(QStringLiteral("mnuEditPreferences"), 1)->trigger();
        QPointer<frmConfig> d = static_cast<frmConfig*>(window.openForm(QStringLiteral("frmConfig")));
        ASSERT_FALSE(d.isNull());
        d->ui->txtAppend->setText(QStringLiteral("- Call 5555"));
        const QByteArray sitesBefore = bytes(kSitesFileName);
        ASSERT_EQ(QString::fromUtf8(sitesBefore).split("\r\n").mid(0, 3), sites);

        boxes.answer(MsgAnswer::Yes);
        window.menuItem(QStringLiteral("mnuToolsItem"), 10)->trigger();
        EXPECT_EQ(boxes.texts(), QStringList{refusal});
        EXPECT_EQ(boxes.shown().value(0).icon, MsgIcon::Exclamation);
        EXPECT_EQ(fileDialogs, 0);
        EXPECT_EQ(bytes(kSitesFileName), sitesBefore);
        // Nor does the import itself write, however it is reached.
        boxes.clear();
        ImportConfig();
        EXPECT_EQ(boxes.texts(), QStringList{refusal});
        EXPECT_EQ(fileDialogs, 0);

        // OK saves the dialog's own change over files that nobody else wrote.
        boxes.clear();
        d->butOk_Click();
        EXPECT_TRUE(closed(d));
        EXPECT_TRUE(bytes(kAdminSettingsFileName).contains("AppendMessage=- Call 5555"));
        EXPECT_EQ(QString::fromUtf8(bytes(kSitesFileName)).split("\r\n").mid(0, 3), sites);

        // Closed, the import goes ahead.
        boxes.clear();
        boxes.answer(MsgAnswer::Yes);
        window.menuItem(QStringLiteral("mnuToolsItem"), 10)->trigger();
        EXPECT_EQ(fileDialogs, 1);
        EXPECT_TRUE(bytes(kSitesFileName).startsWith("Imported,"));
    }
    unregisterForm(QStringLiteral("frmConfig"));
}

} // namespace

TEST_F(ConfigDialogTest, EveryTabStopOfTheSitesTabShowsItHasTheFocus) {
    QPointer<frmConfig> d = open();
    d->ui->SSTab1->setCurrentWidget(d->ui->tabSites);
    d->activateWindow();
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    const QRect dialogRect = d->rect();
    // Browsing the Sites (the fields locked) and editing one (the fields open).
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "browsing");
        if (editing)
            d->butSite_Click(2);
        // Once round the dialog from the focus parked out of sight, as the keyboard walks it.
        const QList<QWidget*> stops = rltest::tabStopsFrom(d->butHide);
        QStringList walked;
        for (QWidget* stop : stops)
            walked << stop->objectName();
        EXPECT_TRUE(walked.contains(QStringLiteral("txtSiteName"))) << walked.join(QLatin1Char(' ')).toStdString();
        for (QWidget* stop : stops) {
            const std::string name =
                (stop->metaObject()->className() + QStringLiteral(" ") + stop->objectName()).toStdString();
            EXPECT_TRUE(stop->isVisible()) << name;
            EXPECT_TRUE(dialogRect.contains(QRect(stop->mapTo(d, QPoint(0, 0)), stop->size())))
                << name << " is out of sight";
            // The stop drawn with the focus and without it: the focus must show.
            stop->setFocus(Qt::TabFocusReason);
            const QImage focused = stop->grab().toImage();
            d->butHide->setFocus(Qt::TabFocusReason);
            const QImage unfocused = stop->grab().toImage();
            EXPECT_TRUE(focused != unfocused) << name << " shows no focus";
        }
        if (editing)
            d->butSite_Click(4);
    }
    delete d.data();
}
