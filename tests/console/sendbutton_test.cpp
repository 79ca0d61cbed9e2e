/*
 * Drives the console window's send button from click to result. Each test ticks Sites, composes a
 * message and arms an answer for the confirmation dialog before clicking. It then checks the files
 * written at share and web Sites, the message log, the per-Site read-backs and the window's state.
 * DialogAnswers answers the modal dialog from a zero-delay timer, which fires inside the dialog's
 * own event loop, so it must be armed before the click that opens the dialog. SendWindow hooks the
 * per-Site read-back so a test can act in the middle of a send: click again, exit, or note whether
 * the progress window is up.
 */
#include "admin/console/frmConfirmSend.h"
#include "admin/console/picturebox.h"
#include "admin/console/sitesend.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/userinputhold.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include "ui_frmConfirmSend.h"
#include "ui_frmRunlineAdmin.h"

#include <QTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

using namespace rl;
using rltest::fileBytes;

namespace {

enum class DialogAnswer { Send, Close };

// Answers the confirmation dialog as soon as it is shown, and counts the dialogs that were.
struct DialogAnswers {
    // Raised once for each armed answer that found a dialog, so tests compare it with the number
    // of answers they armed.
    int shown = 0;
    /// Looks at the dialog before it is answered.
    std::function<void(frmConfirmSend&)> inspect;
    // Each call arms one answer. The zero-delay timer fires only when the event loop turns, and
    // that happens inside the modal dialog's exec, so the lambda finds the dialog as the active
    // modal widget. Arming after the click would be too late, because the click does not return
    // until the dialog has closed.
    void answerNext(DialogAnswer answer) {
        QTimer::singleShot(0, [this, answer] {
            auto* dialog = qobject_cast<frmConfirmSend*>(QApplication::activeModalWidget());
            // An ASSERT inside a lambda returns only from the lambda: with no dialog up, the test
            // fails here and the answer is dropped.
            ASSERT_NE(dialog, nullptr);
            ++shown;
            if (inspect)
                inspect(*dialog);
            // Send presses the dialog's own button, the route a user takes. Close shuts the window
            // without pressing it, which the tests treat as declining.
            if (answer == DialogAnswer::Send)
                dialog->ui->butSend->click();
            else
                dialog->close();
        });
    }
};

// A window whose read-back pass records the Sites and can click the send button again meanwhile.
class SendWindow : public RecordingWindow {
public:
    // When set, every read-back calls the send handler again, so a test can show that a click
    // during a running send is ignored.
    bool clickAgainWhilePolling = false;
    // Overwritten at every read-back, so after a send it holds whether the progress window was
    // visible at the last one.
    bool progressShownWhilePolling = false;
    /// Run once, at the first read-back of a Site, as a click the send's pauses let through.
    std::function<void()> whilePolling;
    // Called once for each written Site after its upload. The base call keeps the record that the
    // tests compare as polls.
    void PopulateCurrentOutput(int first, int last) override {
        RecordingWindow::PopulateCurrentOutput(first, last);
        progressShownWhilePolling = startWindow->isVisible();
        if (clickAgainWhilePolling)
            butOk_Click();
        if (whilePolling)
            std::exchange(whilePolling, nullptr)();
    }
};

class SendButtonTest : public testing::Test {
protected:
    // Saves a default profile into the temporary data folders and opens the log file before any
    // send runs. AppTitle is the title every message box is expected to carry.
    void SetUp() override {
        SetDataFolders();
        AppTitle = "Runline v1.0.0";
        AgentSettingsRecord profile;
        profile.DEFAULTRUNLINESPEED = 20;
        profile.MESSAGEPIXELSPERTICK = 1;
        profile.MESSAGEFONTFAMILY = "DejaVu Sans";
        SaveAgentConfigFile(kDefaultProfileFile, "Default", profile);
        OpenLogFile();
    }
    void TearDown() override { CloseLogFile(); }

    // Makes the folder under the temporary shares directory if it is missing, and returns its
    // path. Tests use it as a Site's location and also as its upload target.
    QString shareFolder(const QString& name) {
        QDir().mkpath(shares.filePath(name));
        return shares.filePath(name);
    }
    // SiteCount is raised to the highest slot used, not counted up, so slots 0 to 2 leave it at 2.
    // The box's caption and tick mirror what an administrator would set.
    void addSite(int slot, const Site& site, bool tick) {
        Sites[static_cast<size_t>(slot)] = site;
        SiteCount = static_cast<qint16>(std::max<int>(SiteCount, slot));
        window.chkRegions[static_cast<size_t>(slot)]->setText(site.Name);
        window.chkRegions[static_cast<size_t>(slot)]->setChecked(tick);
    }
    // Picks free text and the type that the first test finds written as Warning, with a validity
    // of 30 minutes ticked.
    void composeFreeText(const QString& text) {
        window.optionMessage[1]->setChecked(true);
        window.optionType[1]->setChecked(true);
        window.ui->txtMessage->setPlainText(text);
        window.ui->txtTime->setText("30");
        window.ui->chkTime->setChecked(true);
    }
    // Paris, an HTTP Site whose receiving script is web's "/paris/recv.php", ticked alone for a
    // message in the window on the screen.
    void sendToOneWebSite(const rltest::HttpServer& web) {
        addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "2", "", "", web.url("/paris/recv.php"), kDefaultProfileFile},
                true);
        composeFreeText("Fire drill at noon");
        boxes.answer(MsgAnswer::Yes); // every live Site is ticked: the dialog asks first
        window.show();
    }
    QStringList logLines() const {
        return splitLines(QString::fromUtf8(fileBytes(QDir(AllUsersDataFolder).filePath("MessageLog.txt"))));
    }

    rltest::TempDataFolders folders;
    // Message boxes are answered from a script, and the fixed clock makes the expiry stamps in the
    // tests exact.
    rltest::ScriptedMessageBoxes boxes;
    rltest::FakeClock clock;
    QTemporaryDir shares;
    SendWindow window;
    DialogAnswers dialog;
};

} // namespace

TEST_F(SendButtonTest, ConfirmedSendWritesTheTickedSitesAndLogsTheSend) {
    rltest::HttpServer web;
    // Paris and Berlin are ticked and Madrid is not, so not every live Site is ticked and no
    // message box asks first.
    addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "0", "", "", shareFolder("paris"), kDefaultProfileFile},
            true);
    // Berlin names no profile. After the send the Site holds the default profile file.
    addSite(1, Site{"Berlin", web.url("/berlin"), "ACTIVE", "2", "", "", web.url("/berlin/recv.php"), ""}, true);
    addSite(2, Site{"Madrid", shareFolder("madrid"), "ACTIVE", "0", "", "", "", kDefaultProfileFile}, false);
    composeFreeText("Fire drill at ten");
    ASSERT_TRUE(window.ui->butOk->isEnabled());

    dialog.answerNext(DialogAnswer::Send);
    window.ui->butOk->click();

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    const QStringList lines = splitLines(QString::fromUtf8(fileBytes(shares.filePath("paris/runlinemessage.rnl"))));
    ASSERT_EQ(lines.size(), mcf::kLineCount);
    EXPECT_EQ(lines[mcf::Kind - 1], "Warning");
    EXPECT_EQ(lines[mcf::Text - 1], "Fire drill at ten");
    // The fixed clock's time plus the 30 minutes composed.
    EXPECT_EQ(lines[mcf::LegacyExpiry - 1], "TIMEOUT 02/01/2026 03:34:05");
    EXPECT_TRUE(web.file("/berlin/runlinemessage.rnl").has_value());
    EXPECT_FALSE(QFile::exists(shares.filePath("madrid/runlinemessage.rnl")));
    // Only the two ticked Sites are read back, one pair each, in slot order.
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 0}, {1, 1}}));
    EXPECT_TRUE(window.progressShownWhilePolling);
    EXPECT_FALSE(window.startWindow->isVisible());
    // Madrid is live and unticked, so the selection does not count as all Sites.
    EXPECT_FALSE(AllSitesSelected);
    EXPECT_FALSE(SettingsChanged);
    EXPECT_FALSE(window.ui->butOk->isEnabled());
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    EXPECT_EQ(Sites[1].AgentProfile, kDefaultProfileFile);

    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 2);
    // The last three cells are Paris, Berlin and Madrid: written, written, not ticked.
    EXPECT_TRUE(log[1].endsWith("\tWarning\tNo\t30\tFire drill at ten\tYes\tYes\tNo")) << log[1].toStdString();
}

TEST_F(SendButtonTest, TheConfirmationNamesExactlyTheSitesTheSendWritesAndFollowsThePreview) {
    addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "0", "", "", "", kDefaultProfileFile}, true);
    addSite(1, Site{"Berlin", shareFolder("berlin"), "ACTIVE", "0", "", "", "", kDefaultProfileFile}, true);
    addSite(2, Site{"Madrid", shareFolder("madrid"), "ACTIVE", "0", "", "", "", kDefaultProfileFile}, false);
    composeFreeText("Fire drill at ten");
    // Berlin could not be read back and the administrator chose to ignore it: its box stays ticked.
    Sites[1].Status = "IGNORED";
    // RefreshControls must leave an IGNORED Site's box ticked, so the dialog can show it as
    // skipped rather than drop it.
    window.RefreshControls();
    ASSERT_TRUE(window.chkRegions[1]->isChecked());

    dialog.inspect = [this](frmConfirmSend& d) {
        // The count covers only Paris: Berlin is ticked but skipped, and Madrid is unticked.
        EXPECT_EQ(d.ui->labSendTo->text(), " Message will be sent to the following 1 Site ");
        EXPECT_EQ(d.labRegion[0]->text(), "Paris");
        EXPECT_EQ(d.labRegion[0]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // The tick mark appears only beside Sites that will be written.
        EXPECT_EQ(d.labState[0]->text(), "\u2714");
        EXPECT_EQ(d.labRegion[1]->text(), "Berlin (skipped)");
        EXPECT_EQ(d.labRegion[1]->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        EXPECT_EQ(d.labState[1]->text(), " ");
        EXPECT_EQ(d.labRegion[2]->text(), "Madrid");

        // The message label takes the preview's colours again every second: an alert flashes there.
        window.ui->pbscrollbox->setColours(QColor(1, 2, 3), QColor(250, 251, 252));
        // Calls the timer's slot directly instead of waiting for the one-second tick.
        d.tmrUpdateMessage_Timer();
        EXPECT_EQ(d.labDetail[6]->palette().color(QPalette::WindowText), QColor(1, 2, 3));
        EXPECT_EQ(d.labDetail[6]->palette().color(QPalette::Window), QColor(250, 251, 252));
    };
    dialog.answerNext(DialogAnswer::Send);
    window.ui->butOk->click();

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(QFile::exists(shares.filePath("paris/runlinemessage.rnl")));
    // Berlin stays ticked yet gets no file, matching the dialog's "skipped".
    EXPECT_FALSE(QFile::exists(shares.filePath("berlin/runlinemessage.rnl")));
    EXPECT_FALSE(QFile::exists(shares.filePath("madrid/runlinemessage.rnl")));
}

TEST_F(SendButtonTest, TheMinutesAreKeptInRangeWhenTheBoxStillHasTheFocus) {
    addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "0", "", "", shareFolder("paris"), kDefaultProfileFile},
            true);
    // Empty text and 0 are raised to 1 minute, and 999 is held at 720. The expiry stamps therefore
    // sit 1 minute and 720 minutes (twelve hours) after the fixed clock's time, and the box is
    // rewritten with the value used.
    const struct {
        QString typed;
        QString expiry;
        QString logged;
    } cases[] = {
        {"", "TIMEOUT 02/01/2026 03:05:05", "1"},
        {"0", "TIMEOUT 02/01/2026 03:05:05", "1"},
        {"999", "TIMEOUT 02/01/2026 15:04:05", "720"},
    };
    // Each round overwrites Paris's file and adds a log row, so the checks read the file afresh
    // and look only at the last row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        composeFreeText("Fire drill at ten");
        // As typed: the focus has not left the box when the send starts from the keyboard.
        window.ui->txtTime->setText(c.typed);
        dialog.answerNext(DialogAnswer::Send);
        // Calls the handler directly, so no focus change has passed the typed text through any
        // check on leaving the box.
        window.butOk_Click();

        EXPECT_EQ(window.ui->txtTime->text(), c.logged);
        const QStringList lines =
            splitLines(QString::fromUtf8(fileBytes(shares.filePath("paris/runlinemessage.rnl"))));
        ASSERT_EQ(lines.size(), mcf::kLineCount);
        EXPECT_EQ(lines[mcf::LegacyExpiry - 1], c.expiry);
        // Field 5 of a row is the Validity column, after Date, User, Computer, Type and Alert?.
        EXPECT_EQ(logLines().last().split('\t').value(5), c.logged);
    }
}

TEST_F(SendButtonTest, ClosingTheDialogSendsNothing) {
    addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "0", "", "", shareFolder("paris"), kDefaultProfileFile},
            true);
    composeFreeText("Not today");
    SendConfirmed = true; // left from an earlier send

    dialog.answerNext(DialogAnswer::Close);
    window.butOk_Click();

    EXPECT_EQ(dialog.shown, 1);
    // Declining clears the flag that was left set.
    EXPECT_FALSE(SendConfirmed);
    // Paris is the only live Site and it is ticked, so every live Site counts as selected.
    EXPECT_TRUE(AllSitesSelected);
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    EXPECT_TRUE(QDir(shares.filePath("paris")).isEmpty());
    // Declining writes nothing at all, not even the log header.
    EXPECT_FALSE(QFile::exists(QDir(AllUsersDataFolder).filePath("MessageLog.txt")));
    EXPECT_TRUE(window.polls.isEmpty());
}

TEST_F(SendButtonTest, ASecondClickDuringASendDoesNothing) {
    addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "0", "", "", shareFolder("paris"), kDefaultProfileFile},
            true);
    addSite(1, Site{"Rome", shareFolder("rome"), "ACTIVE", "0", "", "", shareFolder("rome"), kDefaultProfileFile},
            true);
    composeFreeText("Once only");
    window.clickAgainWhilePolling = true;
    // A second dialog, were one opened, is closed rather than left to block the test.
    dialog.answerNext(DialogAnswer::Send);
    int extraDialogs = 0;
    // Checks every 50 ms for any further confirmation dialog, then closes and counts it. A dialog
    // wrongly reopened therefore fails the count instead of hanging the test.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&extraDialogs] {
        if (auto* extra = qobject_cast<frmConfirmSend*>(QApplication::activeModalWidget())) {
            ++extraDialogs;
            extra->close();
        }
    });
    closer.start(50);

    window.butOk_Click();

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(extraDialogs, 0);
    // Two read-backs, not more: the repeated clicks started no second pass over the Sites.
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 0}, {1, 1}}));
    // The header plus a single row.
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_FALSE(window.SendRunning);
}

TEST_F(SendButtonTest, AnExitDuringASendWaitsForTheSendAndItsLogRow) {
    QList<int> exits;
    // Exits are recorded instead of ending the process, so the test can see when they came and
    // with which code.
    seams().exitProgram = [&exits](int code) { exits << code; };
    const struct {
        const char* way;
        std::function<void(SendWindow&)> leave;
    } ways[] = {
        {"exit question", [](SendWindow& w) { w.butCancel_Click(); }},
        {"close box", [](SendWindow& w) { w.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // A fresh window for each way, so no state from the first way carries into the second.
        SendWindow sender;
        sender.show();
        for (int i = 0; i < 2; ++i) {
            // Names carry the way, so each way writes its own folders, and the file checks after
            // the send see that way's files.
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(way.way)).arg(i);
            Sites[static_cast<size_t>(i)] =
                Site{name, shareFolder(name), "ACTIVE", "0", "", "", shareFolder(name), kDefaultProfileFile};
            sender.chkRegions[static_cast<size_t>(i)]->setText(name);
            sender.chkRegions[static_cast<size_t>(i)]->setChecked(true);
        }
        // SiteCount holds the last used slot: 1 for slots 0 and 1.
        SiteCount = 1;
        sender.optionMessage[1]->setChecked(true);
        sender.ui->txtMessage->setPlainText("Fire drill at noon");
        exits.clear();
        // Starts non-empty, so an empty value after the send proves the hook ran and found no exit
        // yet.
        QList<int> exitsDuringSend{-1};
        boxes.answer(MsgAnswer::Yes); // every live Site is ticked: the dialog asks first
        boxes.answer(MsgAnswer::Yes); // then the exit question, when it is the way out
        sender.whilePolling = [&] {
            way.leave(sender);
            exitsDuringSend = exits;
        };
        // Both ways append to the same log, so growth is measured from the rows already there.
        const qsizetype rowsBefore = logLines().size();
        dialog.answerNext(DialogAnswer::Send);
        sender.butOk_Click();

        EXPECT_TRUE(exitsDuringSend.isEmpty());
        EXPECT_EQ(sender.polls, (QList<QPair<int, int>>{{0, 0}, {1, 1}}));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(QFile::exists(QDir(Sites[static_cast<size_t>(i)].DownloadLocation).filePath("runlinemessage.rnl")));
        EXPECT_GT(logLines().size(), rowsBefore);
        EXPECT_TRUE(logLines().last().endsWith("\tYes\tYes"));
        // Then the program ends.
        EXPECT_FALSE(exits.isEmpty());
        // Every exit asked for used code 0.
        EXPECT_EQ(exits.count(0), exits.size());
        EXPECT_FALSE(sender.SendRunning);
        EXPECT_EQ(MessageBoxOpen::count(), 0);
    }
}

TEST_F(SendButtonTest, AWebUploadWaitsOffTheWindowsThreadAndAnExitMeanwhileWaitsForTheSend) {
    QList<int> exits;
    seams().exitProgram = [&exits](int code) { exits << code; };
    rltest::HttpServer web;
    // The receiving script takes its time.
    web.setAnswer("/paris/recv.php", {.delayMs = 600});
    sendToOneWebSite(web);
    int ticksWhileSending = 0;
    std::optional<QList<int>> exitsDuringSend;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Counts only ticks while the upload is in flight: the send is running, the progress
        // window is up and no Site has been read back yet.
        if (!window.SendRunning || !window.startWindow->isVisible() || !window.polls.isEmpty())
            return;
        ++ticksWhileSending;
        // Acts on the first such tick only; the snapshot taken straight after must be empty
        // because the send is still running.
        if (!exitsDuringSend) {
            // The console's input is held while the upload waits: a click on Exit asks nothing.
            QTest::mouseClick(window.ui->butCancel, Qt::LeftButton);
            // The program ended all the same (the session ends) waits for the send.
            window.TidyUpAndTerminate();
            exitsDuringSend = exits;
        }
    });
    ticker.start(10);
    dialog.answerNext(DialogAnswer::Send);

    window.butOk_Click();
    ticker.stop();

    // The window kept handling its events while the server held the upload.
    EXPECT_GT(ticksWhileSending, 10);
    ASSERT_TRUE(exitsDuringSend);
    EXPECT_TRUE(exitsDuringSend->isEmpty());
    EXPECT_TRUE(web.file("/paris/runlinemessage.rnl").has_value());
    // One Site, so one read-back.
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 0}}));
    EXPECT_TRUE(logLines().last().endsWith("\tYes"));
    // No box mentions HTTP, so the slow answer was not reported as a failure.
    EXPECT_TRUE(boxes.texts().filter("HTTP").isEmpty());
    ASSERT_FALSE(exits.isEmpty());
    EXPECT_EQ(exits.count(0), exits.size());
    EXPECT_FALSE(window.SendRunning);
}

// A receiving script that answers at once and then trickles holds the send only until the
// transfer's deadline; the window answers meanwhile, and the failure says the server was slow.
TEST_F(SendButtonTest, ATricklingReceivingScriptHoldsTheSendOnlyUntilItsDeadline) {
    // A deadline of 1.5 s. The server sends 60 bytes at one byte every 100 ms, 6 s in all, so only
    // the deadline can end the transfer early.
    InternetDeadlineMs = 1500;
    rltest::HttpServer web;
    web.setAnswer("/paris/recv.php", {.length = 60, .chunkBytes = 1, .chunkDelayMs = 100});
    sendToOneWebSite(web);
    int ticksWhileSending = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (window.SendRunning && window.polls.isEmpty())
            ++ticksWhileSending;
    });
    ticker.start(10);
    dialog.answerNext(DialogAnswer::Send);
    QElapsedTimer elapsed;
    elapsed.start();

    window.butOk_Click();
    ticker.stop();

    // Under 5 s is well short of the 6 s the trickle would take to finish.
    EXPECT_LT(elapsed.elapsed(), 5000);
    // More than 50 ticks of 10 ms means events were handled for at least half a second while the
    // transfer was held.
    EXPECT_GT(ticksWhileSending, 50);
    EXPECT_EQ(boxes.texts().filter("'Paris' was found, but it didn't appear to respond in a timely fashion.").size(), 1)
        << boxes.texts().join("\n").toStdString();
    const QString trace = QString::fromUtf8(fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(trace.contains("WARNING: HTTPSendRequest stopped: the transfer reached its deadline of 1.5 s"))
        << trace.toStdString();
    EXPECT_FALSE(window.SendRunning);
}

TEST_F(SendButtonTest, CommandComesFromTheSpecialCommandList) {
    addSite(0, Site{"Paris", shareFolder("paris"), "ACTIVE", "0", "", "", shareFolder("paris"), kDefaultProfileFile},
            true);
    // proposedComposition turns entry 1 into the command word TERMINATE, while confirmationSummary
    // keeps the entry's index.
    window.ui->comboSpecialCommand->addItems({"Clear Runline Messages On Agents", "Terminate The Runline Agent On Agents"});
    window.ui->comboSpecialCommand->setCurrentIndex(1);
    // In this test, optionMessage[2] is the choice that makes the composition a command.
    window.optionMessage[2]->setChecked(true);
    const MessageComposition c = window.proposedComposition();
    EXPECT_TRUE(c.isCommand);
    EXPECT_EQ(c.command, "TERMINATE");
    const ConfirmationSummary s = window.confirmationSummary();
    EXPECT_TRUE(s.isCommand);
    EXPECT_EQ(s.command, 1);
    EXPECT_EQ(s.siteCaptions[0], "Paris");
    EXPECT_TRUE(s.ticked[0]);
    // Slot 1 has no Site and its box was never ticked.
    EXPECT_FALSE(s.ticked[1]);
}
