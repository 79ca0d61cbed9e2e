// The run over the confirmed computers: counters, progress, times, Cancel, Resume, closing the
// window, and the options it takes when Start is pressed. The computers are loopback addresses
// whose SSH port is closed, so every connection is refused at once and each row fails.

#include "wizardtest.h"

#include "admin/deploy/statusgrid.h"
#include "common/agentpackage.h"
#include "common/blockingjobs.h"
#include "common/tracelog.h"
#include "common/twips.h"
#include "tests/support/servers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

#include <unistd.h>

#include <functional>
#include <optional>
#include <utility>

using namespace rl;

namespace {

class RunTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // Each look at the window between computers takes two seconds of the run's clock.
        seams().pumpEvents = [this] {
            clock.advanceMs(2000);
            ++pumps;
            QCoreApplication::processEvents();
            if (onPump)
                onPump(pumps);
        };
    }

    /// A wizard in mode (1 CHECK, 2 REMOVE, 0 DEPLOY with Site S2) with n loopback computers
    /// confirmed, echo testing off.
    std::unique_ptr<frmDeploy> confirmed(int mode, int n) {
        writeSites({"S2,/srv/sites/s2,active,0,,,/srv/sites/s2,AC000000.def"});
        auto w = openWizard();
        w->setSshPort(rltest::closedPort());
        w->optionOperation[mode]->setChecked(true);
        QStringList computers;
        for (int i = 1; i <= n; ++i)
            computers << QStringLiteral("127.0.0.%1").arg(i);
        confirmByHand(*w, computers, mode == 0 ? QStringLiteral("S2") : QString());
        w->ui->chkPing->setChecked(false);
        return w;
    }

    /// A click in the middle of a row's retry cell, where the grid shows it.
    static void clickRetry(frmDeploy& w, int row) {
        QTableView* table = w.gridStatus->view();
        const QRect icon = table->visualRect(table->model()->index(row, StatusGrid::kRetryColumn));
        w.gridStatus_MouseUp(twipsFromPixelsX(icon.center().x(), *table->viewport()),
                             twipsFromPixelsY(icon.center().y(), *table->viewport()));
    }

    static int greyRows(frmDeploy& w) {
        int grey = 0;
        for (int i = 0; i < w.gridStatus->rowCount(); ++i)
            grey += w.gridStatus->ball(i) == GridPicture::GreyBall;
        return grey;
    }

    rltest::FakeClock clock;
    int pumps = 0;
    std::function<void(int)> onPump;
};

// A console that can open nothing more (its open-file limit reached by a run over many computers)
// says so in the row, in its own words: not that the computer is off, missing or unreachable.
TEST_F(RunTest, ARowUnderTheConsolesOpenFileLimitNamesTheLocalCause) {
    for (const bool echoFirst : {true, false}) {
        SCOPED_TRACE(echoFirst ? "with the echo test" : "without it");
        auto w = confirmed(1, 1);
        w->ui->chkPing->setChecked(echoFirst);
        // The run's workers are started first and rest in their pool (a console that ran out of
        // descriptors has its threads running too).
        rltest::restingWorkers();
        {
            // Qt's raster painter hands a large fill to threads of its own, started when needed;
            // this console paints nothing while it has no descriptor to spare.
            w->setUpdatesEnabled(false);
            const rltest::DescriptorLimit full;
            w->butNext[4]->click();
        }
        w->setUpdatesEnabled(true);
        EXPECT_EQ(w->gridStatus->statusText(0),
                  QStringLiteral("Console error - Too many open files in the console"));
        EXPECT_TRUE(w->gridStatus->statusToolTip(0).contains(QStringLiteral("the computer was not tried")))
            << w->gridStatus->statusToolTip(0).toStdString();
        EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
        EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
    }
}

// The same where the console runs out at the name look-up or the echo, with any few descriptors
// left, for a computer named in the hosts file and one given by its address: its row has the
// console's own error, or the computer's true answer (nothing listens on its SSH port), never that
// it cannot be found or is not online.
TEST_F(RunTest, TheNameLookUpAndTheEchoAtTheConsolesOpenFileLimitBlameNoComputer) {
    rltest::restingWorkers();
    for (const char* name : {"localhost", "127.0.0.1"}) {
        for (const bool echoFirst : {true, false}) {
            for (const int spare : {0, 1, 2, 3, 4}) {
                SCOPED_TRACE(testing::Message() << name << (echoFirst ? ", echo first, " : ", no echo, ") << spare
                                                << " spare");
                auto w = openWizard();
                w->setSshPort(rltest::closedPort());
                w->optionOperation[1]->setChecked(true);
                confirmByHand(*w, {QString::fromLatin1(name)});
                w->ui->chkPing->setChecked(echoFirst);
                {
                    w->setUpdatesEnabled(false);
                    const rltest::DescriptorLimit limit(spare);
                    w->butNext[4]->click();
                }
                w->setUpdatesEnabled(true);
                const QString text = w->gridStatus->statusText(0);
                EXPECT_TRUE(text == QStringLiteral("Console error - Too many open files in the console") ||
                            text == QStringLiteral("Connection failed - Connection refused"))
                    << text.toStdString();
                EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
                EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
            }
        }
    }
}

TEST_F(RunTest, CountsEveryComputerAndEstimatesFromTheFifthRowOn) {
    auto w = confirmed(1, 6);
    QStringList timesSeen;
    onPump = [&](int) { timesSeen << w->ui->labTimeOverall->text(); };
    w->butNext[4]->click();

    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 5);
    EXPECT_EQ(w->gridStatus->rowCount(), 6);
    EXPECT_EQ(w->gridStatus->computerName(5), QStringLiteral("127.0.0.6"));
    EXPECT_EQ(w->ui->labTotal->text(), QStringLiteral("6"));
    EXPECT_EQ(w->ui->labStartTime->text(), QStringLiteral("03:04"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("6"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->pbar->value(), 6);
    EXPECT_EQ(w->ui->pbar->maximum(), 6);
    EXPECT_EQ(greyRows(*w), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->rowOutcome(i), frmDeploy::RowOutcome::Failed);
    // Before rows 2 to 5 no estimate; before row 6 (five done, ten seconds gone) one is shown; the
    // last row shows the elapsed time alone.
    ASSERT_EQ(timesSeen.size(), 6);
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(timesSeen[i].contains("remains")) << timesSeen[i].toStdString();
    EXPECT_TRUE(
        QRegularExpression("^00:00:\\d\\d   \\(00:00:0\\d remains\\)$").match(timesSeen[5]).hasMatch())
        << timesSeen[5].toStdString();
    EXPECT_TRUE(QRegularExpression("^00:00:\\d\\d$").match(w->ui->labTimeOverall->text()).hasMatch());
    EXPECT_EQ(boxes.texts(),
              QStringList{"Runline Agent Maintenance Wizard has finished!\r\n\r\nPlease remember that "
                          "the Wizard can be ran at any time to check the Agent status."});
    EXPECT_FALSE(w->RunInProgress);
    EXPECT_EQ(w->ui->butCancel->text(), QStringLiteral("&Close"));
    EXPECT_FALSE(w->butNext[5]->isEnabled());
}

TEST_F(RunTest, ALongListsGridIsBuiltWhileTheWindowAnswers) {
    // CHECK of 100,000 imported computers, cancelled as soon as the window answers.
    const QString path = QDir(folders.adminPerUser()).filePath(QStringLiteral("computers.txt"));
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "pc" + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(rltest::putBytes(path, bytes));
    seams().openFileName = [path](const FileDialogRequest&) { return path; };
    auto w = openWizard();
    w->optionOperation[1]->setChecked(true);
    w->optionMode[1]->setChecked(true);
    w->butNext[frmDeploy::PageMode]->click();
    w->ui->butSelect->click();
    w->butNext[frmDeploy::PageImport]->click();
    w->ui->chkPing->setChecked(false);
    bool cancelled = false;
    bool shownWhenCancelled = false;
    QString lastRowWhenCancelled;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!std::exchange(cancelled, true)) {
            shownWhenCancelled = w->ui->gridStatus->isVisible();
            lastRowWhenCancelled = w->gridStatus->computerName(99999);
            w->ui->butCancel->click();
        }
    });
    ticker.start();
    w->butNext[frmDeploy::PageConfirm]->click();
    ticker.stop();
    // The window's first turn comes with the grid whole and shown: Cancel acts before the first
    // computer.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(shownWhenCancelled);
    EXPECT_EQ(lastRowWhenCancelled, QStringLiteral("pc99999"));
    EXPECT_EQ(w->gridStatus->rowCount(), 100000);
    EXPECT_EQ(w->gridStatus->computerName(99999), QStringLiteral("pc99999"));
    const QAbstractItemModel& cells = *w->ui->gridStatus->model();
    EXPECT_EQ(cells.index(99999, StatusGrid::kNumberColumn).data().toString(), QStringLiteral("100000"));
    EXPECT_EQ(cells.index(99999, StatusGrid::kNameColumn).data().toString(), QStringLiteral("pc99999"));
    EXPECT_EQ(greyRows(*w), 100000);
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("Cancelling Runline Agent operation as requested..")))
        << boxes.texts().join("|").toStdString();
}

TEST_F(RunTest, FourComputersNeverShowAnEstimate) {
    auto w = confirmed(1, 4);
    QStringList timesSeen;
    onPump = [&](int) { timesSeen << w->ui->labTimeOverall->text(); };
    w->butNext[4]->click();
    timesSeen << w->ui->labTimeOverall->text();
    for (const QString& shown : timesSeen)
        EXPECT_FALSE(shown.contains("remains")) << shown.toStdString();
}

TEST_F(RunTest, CancelStopsBeforeTheNextComputerAndResumeFinishesTheRest) {
    auto w = confirmed(2, 4);
    boxes.answer(MsgAnswer::Yes); // the REMOVE question
    onPump = [&](int pump) {
        if (pump == 2) {
            EXPECT_EQ(w->ui->butCancel->text(), QStringLiteral("&Cancel"));
            w->ui->butCancel->click();
        }
    };
    w->butNext[4]->click();
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Cancelling Runline Agent operation as requested.."));
    EXPECT_EQ(boxes.shown()[2].text,
              QStringLiteral("Runline Agent Maintenance Wizard has finished!\r\n\r\nPlease "
                             "remember that a reboot may be necessary to fully remove the "
                             "Agent software if it was running during the removal operation."));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
    EXPECT_EQ(greyRows(*w), 3);
    EXPECT_EQ(w->ui->butCancel->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(w->butNext[5]->isEnabled());
    EXPECT_TRUE(w->butBack[5]->isEnabled());
    EXPECT_FALSE(w->CancelRequested.requested);

    // Back to the confirmation page, switching to CHECK there, changes nothing of the run resumed;
    // credentials typed there are the ones the rest of the run uses.
    w->butBack[5]->click();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 4);
    w->ui->chkIntegratedCreds->setChecked(true);
    w->ui->txtAlternateUser->setText(QStringLiteral("runline"));
    w->ui->txtAlternatePassword->setText(QStringLiteral("corrected"));
    w->ui->SSTab1->setCurrentIndex(0);
    w->optionOperation[1]->setChecked(true);
    w->ui->SSTab1->setCurrentIndex(5);
    boxes.clear();
    onPump = nullptr;
    w->butNext[5]->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Runline Agent Maintenance Wizard has finished!"});
    EXPECT_EQ(greyRows(*w), 0);
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("4"));
    EXPECT_EQ(w->runOptions().operationMode, QStringLiteral("REMOVE"));
    EXPECT_TRUE(w->runOptions().useAlternateCredentials);
    EXPECT_EQ(w->runOptions().alternateUser, QStringLiteral("runline"));
    EXPECT_EQ(w->runOptions().alternatePassword, QStringLiteral("corrected"));
    EXPECT_TRUE(w->ResumeRequested);
    EXPECT_FALSE(w->butNext[5]->isEnabled());
}

TEST_F(RunTest, ACancelDuringTheLastComputerDoesNotHangOver) {
    auto w = confirmed(1, 2);
    // The last look at the window happens before the last computer; Cancel comes while it is worked on.
    onPump = [&](int pump) {
        if (pump == 2)
            QTimer::singleShot(0, w.get(), [&] { w->ui->butCancel->click(); });
    };
    w->butNext[4]->click();
    EXPECT_EQ(greyRows(*w), 0);
    EXPECT_FALSE(w->CancelRequested.requested);
    EXPECT_FALSE(w->butNext[5]->isEnabled());
    EXPECT_EQ(boxes.shown().size(), 1); // the finish box only, no "Cancelling"
}

// Closed between two computers: the window goes at once, the run stops before the next computer
// (no row is marked stopped: none was being worked on), and no box is shown.
TEST_F(RunTest, ClosingTheWindowStopsTheRunAtTheNextComputerAndThenCloses) {
    auto w = confirmed(1, 3);
    w->show();
    onPump = [&](int pump) {
        if (pump == 2)
            w->close();
        if (pump >= 2) {
            EXPECT_FALSE(w->isVisible()); // gone at once, while the run unwinds
        }
    };
    w->butNext[4]->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(greyRows(*w), 2);
    EXPECT_NE(w->gridStatus->statusText(0), QStringLiteral("Stopped - the wizard was closed"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(RunTest, ARetryWhileAnotherGoesOnDoesNothing) {
    auto w = confirmed(1, 2);
    w->butNext[4]->click();
    ASSERT_EQ(w->gridStatus->retry(0), GridPicture::Retry);
    ASSERT_EQ(w->gridStatus->retry(1), GridPicture::Retry);
    const qint64 sleptBefore = clock.sleptMs();
    bool insideRetry = false;
    QTimer::singleShot(0, w.get(), [&] {
        insideRetry = !w->ui->SSTab1->isTabEnabled(0);
        clickRetry(*w, 1);
    });
    clickRetry(*w, 0);
    ASSERT_TRUE(insideRetry) << "the second click came after the first retry";
    // One pressed look (200 ms) only, and the counters as they were: both rows failed again.
    EXPECT_EQ(clock.sleptMs() - sleptBefore, 200);
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("2"));
    EXPECT_EQ(w->rowOutcome(0), frmDeploy::RowOutcome::Failed);
    EXPECT_TRUE(w->ui->SSTab1->isTabEnabled(0));
}

TEST_F(RunTest, ARetryTakesTheOptionsAsThePagesSayThenAndKeepsTheRunsOperation) {
    auto w = confirmed(0, 1);
    w->ui->chkIntegratedCreds->setChecked(true);
    w->ui->txtAlternateUser->setText(QStringLiteral("runline"));
    w->ui->txtAlternatePassword->setText(QStringLiteral("wrong"));
    w->butNext[4]->click();
    ASSERT_EQ(w->gridStatus->retry(0), GridPicture::Retry);
    // The password is corrected, the Site list set back to its prompt, the page to CHECK.
    w->ui->txtAlternatePassword->setText(QStringLiteral("corrected"));
    w->ui->comboSites->setCurrentIndex(0);
    w->optionOperation[1]->setChecked(true);
    clickRetry(*w, 0);
    const RunOptions& options = w->runOptions();
    EXPECT_EQ(options.alternatePassword, QStringLiteral("corrected"));
    EXPECT_EQ(options.operationMode, QStringLiteral("DEPLOY"));
    EXPECT_EQ(options.siteFolder, QStringLiteral("/srv/sites/s2"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
}

// Start's check of the credentials holds for a Resume and a retry too: with the placeholders in
// the boxes neither logs on, both say why, and the run's options stay as they were.
TEST_F(RunTest, PlaceholderCredentialsRefuseAResumeAndARetry) {
    auto w = confirmed(1, 3);
    onPump = [&](int pump) {
        if (pump == 2)
            w->ui->butCancel->click();
    };
    w->butNext[4]->click();
    onPump = nullptr;
    ASSERT_EQ(greyRows(*w), 2);
    ASSERT_EQ(w->gridStatus->retry(0), GridPicture::Retry);
    const QString failure = w->gridStatus->statusText(0);
    w->ui->chkIntegratedCreds->setChecked(true);
    ASSERT_EQ(w->ui->txtAlternateUser->text(), QStringLiteral("Domain\\UserID"));
    ASSERT_EQ(w->ui->txtAlternatePassword->text(), QStringLiteral("Enter A Password"));

    const std::function<void()> attempts[] = {[&] { w->butNext[5]->click(); }, [&] { clickRetry(*w, 0); }};
    for (const auto& attempt : attempts) {
        boxes.clear();
        const int pumpsBefore = pumps;
        attempt();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(
            "The option to use alternate credentials has been checked but an alternate User ID AND "
            "Password hasn't been entered"));
        EXPECT_EQ(pumps, pumpsBefore);
        EXPECT_FALSE(w->runOptions().useAlternateCredentials);
        EXPECT_EQ(greyRows(*w), 2);
        EXPECT_EQ(w->gridStatus->statusText(0), failure);
        EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
        EXPECT_TRUE(w->butNext[5]->isEnabled());
        EXPECT_FALSE(w->RunInProgress);
        EXPECT_TRUE(w->ui->SSTab1->isTabEnabled(0));
    }
}

// A Site folder the agent cannot be given is refused when Start is pressed, with a message and
// before any computer is logged on to, instead of failing on every row after the copy.
TEST_F(RunTest, StartRefusesASiteFolderTheAgentCannotBeGiven) {
    const struct {
        const char* field;
        const char* folder;
    } cases[] = {
        {"\"/srv/sites/trail \"", "/srv/sites/trail "},
        {"\"/srv/sites/trail /\"", "/srv/sites/trail /"},
        {"/srv/sites/a\"b", "/srv/sites/a\"b"},
        {"\\\\srv\\new", "\\\\srv\\new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        writeSites({QStringLiteral("Odd,%1,active,0,,,,AC000000.def").arg(QString::fromLatin1(c.field))});
        auto w = openWizard();
        w->setSshPort(rltest::closedPort());
        ASSERT_EQ(w->DeploySites.sites.value(0).downloadFolder, QString::fromLatin1(c.folder));
        confirmByHand(*w, {QStringLiteral("127.0.0.1")}, QStringLiteral("Odd"));
        w->ui->chkPing->setChecked(false);
        w->butNext[4]->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(
            boxes.shown()[0].text,
            QStringLiteral("The Site folder is empty, holds a double quote, a line break or \"\\n\", or "
                           "ends in a blank: '") +
                QString::fromLatin1(c.folder) +
                QStringLiteral("'\r\n\r\nPlease correct the Site's MCF Download Location in the "
                               "configuration, then open the wizard again to deploy the Agent"));
        EXPECT_EQ(w->ui->SSTab1->currentIndex(), 4);
        EXPECT_FALSE(w->ui->SSTab1->isTabVisible(5));
        EXPECT_EQ(w->gridStatus->rowCount(), 0);
        EXPECT_FALSE(w->RunInProgress);
        boxes.clear();
    }
}

TEST_F(RunTest, OptionsAreTakenWhenStartIsPressedAndThePagesWaitForTheRun) {
    auto w = confirmed(0, 2);
    w->ui->chkAlternatePollRate->setChecked(true);
    w->ui->txtPollRate->setText(QStringLiteral("5x")); // pasted, never validated
    w->ui->chkIntegratedCreds->setChecked(true);
    w->ui->txtAlternateUser->setText(QStringLiteral("LAB\\admin"));
    w->ui->txtAlternatePassword->setText(QStringLiteral("pw"));
    w->ui->chkEnableDebug->setChecked(false);
    w->ui->chkTriggerAgent->setChecked(true);
    onPump = [&](int pump) {
        if (pump != 1)
            return;
        for (int page = 0; page <= 4; ++page)
            EXPECT_FALSE(w->ui->SSTab1->isTabEnabled(page)) << page;
        EXPECT_FALSE(w->ui->comboSites->isEnabled());
        EXPECT_FALSE(w->butNext[4]->isEnabled());
        // What the boxes say now reaches no computer.
        w->ui->txtPollRate->setText(QStringLiteral("9"));
    };
    w->butNext[4]->click();
    const RunOptions& options = w->runOptions();
    EXPECT_EQ(options.operationMode, QStringLiteral("DEPLOY"));
    EXPECT_EQ(options.siteFolder, QStringLiteral("/srv/sites/s2"));
    EXPECT_EQ(options.pollRate, 5);
    EXPECT_TRUE(options.useAlternateCredentials);
    EXPECT_EQ(options.alternateUser, QStringLiteral("LAB\\admin"));
    EXPECT_EQ(options.alternatePassword, QStringLiteral("pw"));
    EXPECT_FALSE(options.enableDebug);
    EXPECT_TRUE(options.launchAgent);
    EXPECT_FALSE(options.pingFirst);
    EXPECT_EQ(options.sites.size(), 1);
    for (int page = 0; page <= 4; ++page)
        EXPECT_TRUE(w->ui->SSTab1->isTabEnabled(page)) << page;
    EXPECT_TRUE(w->butNext[4]->isEnabled());
    EXPECT_EQ(boxes.texts().last(),
              QStringLiteral("Runline Agent Maintenance Wizard has finished!\r\n\r\nPlease "
                             "remember that any newly deployed Agents will only be active "
                             "following a reboot or log out & back in."));
}

} // namespace

namespace {

// A managed computer on loopback: the machine's own SSH server, where every command runs with a
// package manager of the test's own first on its PATH (nothing is installed or removed on this
// machine). Its dpkg does what the test writes to "dpkg-mode": "hang" (never ends), "slow" (ends
// well after a second), "fail" (fails as a maintainer script does), else succeeds; its dpkg-query
// gives the agent package the dpkg state in "state" and the dependencies in "depends", of which
// the packages named in "installed" are installed. Run as root, the commands see the autostart folder
// "autostart" as the system's. Its dpkg-query never ends while "query-mode" says "hang".
class FakeComputer {
public:
    FakeComputer() : server(QStringLiteral("ForceCommand ") + path(QStringLiteral("shell"))) {}
    ~FakeComputer() { endHang(); }
    /// Ends the command that hangs, if one does.
    void endHang() const {
        QFile pid(path(QStringLiteral("hang.pid")));
        if (pid.open(QIODevice::ReadOnly))
            ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
        QFile::remove(path(QStringLiteral("hang.pid")));
    }
    FakeComputer(const FakeComputer&) = delete;
    FakeComputer& operator=(const FakeComputer&) = delete;

    static bool ownsTheAutostartFolder() {
        return ::geteuid() == 0 && QFileInfo::exists(QStringLiteral("/etc/xdg/autostart"));
    }
    void write(const QString& name, const QByteArray& text) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    rltest::SshServer& ssh() { return server; }

private:
    QString path(const QString& name) const { return QDir(scripts_.path()).filePath(name); }
    bool writeScripts() {
        const QString dir = scripts_.path();
        const auto script = [&](const QString& name, const QString& text) {
            QFile file(QDir(dir).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(QString(text).replace(QStringLiteral("@D"), dir).toUtf8());
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                QFileDevice::ReadOther | QFileDevice::ExeOther);
        };
        QDir(dir).mkpath(QStringLiteral("bin"));
        QDir(dir).mkpath(QStringLiteral("autostart"));
        script(QStringLiteral("shell"),
               QStringLiteral("#!/bin/sh\nPATH=@D/bin:$PATH\nexport PATH\n"
                              "if [ \"$(/usr/bin/id -u)\" = 0 ] && [ -d /etc/xdg/autostart ]; then\n"
                              "  exec unshare -m sh -c 'mount --bind @D/autostart /etc/xdg/autostart && exec "
                              "sh -c \"$SSH_ORIGINAL_COMMAND\"'\n"
                              "fi\nexec sh -c \"$SSH_ORIGINAL_COMMAND\"\n"));
        script(QStringLiteral("bin/dpkg"),
               QStringLiteral("#!/bin/sh\ncase \"$(cat @D/dpkg-mode 2>/dev/null)\" in\n"
                              "hang) echo $$ > @D/hang.pid; exec sleep 600;;\n"
                              "slow) sleep 3;;\n"
                              "fail) echo 'dpkg: error processing package runline-agent (--purge):' >&2\n"
                              "      echo ' installed post-removal script subprocess returned error exit "
                              "status 1' >&2; exit 1;;\n"
                              "esac\nexit 0\n"));
        script(QStringLiteral("bin/dpkg-query"),
               QStringLiteral("#!/bin/sh\n[ \"$(cat @D/query-mode 2>/dev/null)\" = hang ] && { echo $$ > "
                              "@D/hang.pid; exec sleep 600; }\n"
                              "case \"$1 $2\" in\n"
                              "-S*) echo \"runline-agent: $2\";;\n"
                              "*Status-Abbrev*) cat @D/state 2>/dev/null;;\n"
                              "*Status-Status*) { [ \"$3\" = runline-agent ] || grep -qx \"$3\" "
                              "@D/installed; } && echo installed;;\n"
                              "*Depends*) cat @D/depends 2>/dev/null;;\n"
                              "*Version*) echo 1.0.0;;\n"
                              "esac\nexit 0\n"));
        // An account that is not root acts as root through sudo, as the lab's does.
        script(QStringLiteral("bin/sudo"),
               QStringLiteral("#!/bin/sh\nwhile [ \"${1#-}\" != \"$1\" ]; do shift; done\nexec \"$@\"\n"));
        // "id-mode" "hang": the account's privilege check never answers, as behind a slow shell start-up.
        script(QStringLiteral("bin/id"),
               QStringLiteral("#!/bin/sh\n[ \"$(cat @D/id-mode 2>/dev/null)\" = hang ] && { echo $$ > "
                              "@D/hang.pid; exec sleep 600; }\n"
                              "[ \"$1\" = -u ] && { echo 0; exit 0; }\nexec /usr/bin/id \"$@\"\n"));
        return true;
    }

    QTemporaryDir scripts_;
    // Made before the server, which is told where they are.
    bool written_ = writeScripts();
    rltest::SshServer server;
};

class FakeComputerRun : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (!computer.ssh().available())
            GTEST_SKIP() << computer.ssh().skipReason().toStdString();
    }

    /// The wizard in mode (1 CHECK, 2 REMOVE) with the fake computer confirmed.
    std::unique_ptr<frmDeploy> onTheComputer(int mode) {
        auto w = confirmed(mode, 1);
        w->setSshPort(computer.ssh().port());
        return w;
    }

    /// Once the row shows the wait for its remote process, the run's clock jumps past its limit.
    void jumpPastTheWaitOnce(frmDeploy& w) {
        jump.disconnect();
        QObject::connect(&jump, &QTimer::timeout, &jump, [this, &w] {
            if (!w.gridStatus->statusText(0).startsWith(
                    QStringLiteral("Removing existing Agent, if any... ")))
                return;
            jump.stop();
            clock.advanceMs(200000);
        });
        jump.start(50);
    }

    FakeComputer computer;
    QTimer jump;
};

// A removal still running when its wait ends is a result not known; the retry that then fails
// moves the row from the unknowns to the failures: the totals follow each row's latest outcome.
TEST_F(FakeComputerRun, AnOutlivedRemovalIsUnknownAndItsFailedRetryIsCountedFailed) {
    auto w = onTheComputer(2);
    computer.write(QStringLiteral("dpkg-mode"), "hang");
    boxes.answer(MsgAnswer::Yes);
    jumpPastTheWaitOnce(*w);
    w->butNext[4]->click();
    EXPECT_EQ(w->gridStatus->statusText(0),
              QStringLiteral("Removal still running when the wait ended - result unknown"));
    EXPECT_EQ(w->ui->labUnknown->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));

    computer.write(QStringLiteral("dpkg-mode"), "fail");
    clickRetry(*w, 0);
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Removal Failed - Error 1"));
    EXPECT_EQ(w->ui->labUnknown->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("0"));
}

// A computer that takes the logon and then leaves the privilege check unanswered was connected
// to: the row says it did not answer in time, not that the connection failed.
TEST_F(FakeComputerRun, AnUnansweredPrivilegeCheckIsNoFailedConnection) {
    auto w = onTheComputer(1);
    computer.write(QStringLiteral("id-mode"), "hang");
    w->butNext[4]->click();
    EXPECT_EQ(w->gridStatus->statusText(0),
              QStringLiteral("Connected, but the computer did not answer in time"));
    EXPECT_TRUE(w->gridStatus->statusToolTip(0).contains(
        QStringLiteral("did not answer the check of the account's privilege within 30 seconds")))
        << w->gridStatus->statusToolTip(0).toStdString();
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
}

// The wizard closed while the logon's check of the account's privilege, the check's read-back or a
// removal waits on the computer: that wait is cut, which looks like a refusal, a lost connection or
// an unknown result, but the trace says only that the console stopped the step.
TEST_F(FakeComputerRun, ACloseDuringAStepTracesOnlyThatTheConsoleStoppedIt) {
    const struct {
        const char* hangs;
        int mode;
        const char* waitText;
    } cases[] = {
        {"id-mode", 1, "Attempting Connection..."},
        {"query-mode", 1, "Preparing to check Agent..."},
        {"dpkg-mode", 2, "Removing existing Agent, if any..."},
    };
    const QString tracePath = QDir(AllUsersDataFolder).filePath(kTraceLogName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hangs);
        computer.write(QString::fromLatin1(c.hangs), "hang");
        auto w = onTheComputer(c.mode);
        w->show();
        QFile::remove(tracePath);
        OpenLogFile();
        int looks = 0;
        QTimer whileWaiting;
        QObject::connect(&whileWaiting, &QTimer::timeout, [&] {
            if (!w->gridStatus->statusText(0).startsWith(QLatin1String(c.waitText)) || ++looks < 5)
                return;
            whileWaiting.stop();
            w->close();
        });
        whileWaiting.start(100);
        w->butNext[4]->click();
        CloseLogFile();
        computer.endHang();
        computer.write(QString::fromLatin1(c.hangs), "");
        ASSERT_GE(looks, 5) << w->gridStatus->statusText(0).toStdString();
        EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Stopped - the wizard was closed"));
        const QString trace = QString::fromUtf8(rltest::fileBytes(tracePath));
        EXPECT_TRUE(trace.contains(QStringLiteral("The console stopped the step on '127.0.0.1'"))) << trace.toStdString();
        for (const char* misleading :
             {"Access denied", "Connection failed", "failed with error", "timed out", "result is unknown"})
            EXPECT_FALSE(trace.contains(QLatin1String(misleading))) << misleading << " in\n" << trace.toStdString();
    }
}

// The wait for a removal goes on second after second until the removal ends.
TEST_F(FakeComputerRun, TheWaitForARemovalGoesOnAfterItsFirstSecond) {
    auto w = onTheComputer(2);
    computer.write(QStringLiteral("dpkg-mode"), "slow");
    boxes.answer(MsgAnswer::Yes);
    w->butNext[4]->click();
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("1"));
}

// CHECK reads the package's state whatever else it finds: an autostart entry that a failed
// install by hand left in place is no agent; a package that waits for a dependency names it and
// the fix that installs it; and what it found goes to the trace.
TEST_F(FakeComputerRun, CheckReadsThePackagesStateWhateverElseItFinds) {
    if (!FakeComputer::ownsTheAutostartFolder())
        GTEST_SKIP() << "the autostart folder is the system's only for root";
    computer.write(QStringLiteral("installed"), "libc6\n");
    computer.write(
        QStringLiteral("autostart/runline-agent.desktop"),
        "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/RunlineAgent\" /MESSAGEFILE=/srv/sites/s2\n");
    const struct {
        QByteArray state;
        QByteArray depends;
        const char* text;
        const char* detail;
        const char* ball;
    } cases[] = {
        // Whether an agent runs is this machine's business (its processes are the computer's).
        {"ii ", "", "Ver: 1.0.0, State: ", "", "green or yellow"},
        {"iF ", "", "Agent package not configured", "dpkg --configure -a", "red"},
        {"iU ", "libc6, runline-missing-lib (>= 2.0)", "Agent package not configured",
         "'runline-missing-lib (>= 2.0)', not installed; run 'apt-get -f install'", "red"},
        {"rc ", "", "Agent not found", "", "red"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        computer.write(QStringLiteral("state"), c.state);
        computer.write(QStringLiteral("depends"), c.depends);
        auto w = onTheComputer(1);
        OpenLogFile();
        w->butNext[4]->click();
        CloseLogFile();
        EXPECT_TRUE(w->gridStatus->statusText(0).startsWith(QLatin1String(c.text)))
            << w->gridStatus->statusText(0).toStdString();
        EXPECT_TRUE(w->gridStatus->statusToolTip(0).contains(QLatin1String(c.detail)))
            << w->gridStatus->statusToolTip(0).toStdString();
        EXPECT_EQ(w->ui->labFailed->text(),
                  QByteArray(c.ball) == "red" ? QStringLiteral("1") : QStringLiteral("0"));
        if (QByteArray(c.ball) == "red") {
            const QString trace =
                QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
            EXPECT_TRUE(trace.contains(QStringLiteral("Agent check on '127.0.0.1': ") +
                                       QLatin1String(c.text) +
                                       QStringLiteral(" (autostart entry: the agent's, package state: ") +
                                       QString::fromLatin1(c.state.trimmed()) + QLatin1Char(')')))
                << trace.toStdString();
        }
    }
}


// A console that can open no file when the package is to be copied (the connection made before it
// ran out) says so in the row: never that the computer refused the copy.
TEST_F(FakeComputerRun, APackageTheConsoleCannotOpenForLackOfDescriptorsIsTheConsolesError) {
    QTemporaryDir install;
    ASSERT_TRUE(install.isValid());
    {
        QFile package(QDir(install.path()).filePath(kAgentPackageFile));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.write("!<arch>\n");
    }
    QTableView table;
    StatusGrid grid(&table);
    grid.reset({QStringLiteral("127.0.0.1")});
    RunOptions options;
    options.operationMode = QStringLiteral("DEPLOY");
    options.sshPort = computer.ssh().port();
    options.agentInstallFolder = install.path();
    ASSERT_EQ(MapDrive(QStringLiteral("127.0.0.1"), options), 0);
    // The copy's worker is started before the limit.
    rltest::restingWorkers();
    CancelFlag cancel;
    qint32 code = 0;
    {
        const rltest::DescriptorLimit full;
        code = CopyAgent(grid, 0, options, cancel);
    }
    UnMapDrive(grid, 0);
    EXPECT_NE(code, 0);
    EXPECT_EQ(grid.statusText(0), QStringLiteral("Console error - Too many open files in the console"));
    // The logon had worked: the tip says what the shortage stopped, not that the computer was untried.
    EXPECT_TRUE(grid.statusToolTip(0).contains(QStringLiteral("could not open another file")))
        << grid.statusToolTip(0).toStdString();
    EXPECT_TRUE(grid.statusToolTip(0).contains(QStringLiteral("the package was not copied to the computer")))
        << grid.statusToolTip(0).toStdString();
    EXPECT_FALSE(grid.statusToolTip(0).contains(QStringLiteral("was not tried")));
}

} // namespace
