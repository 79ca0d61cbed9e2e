// The wizard against the lab of managed computers: an import, a DEPLOY that is cancelled and
// resumed, the retry of a computer that was off, and a CHECK that names the Site.

#include "wizardtest.h"

#include "admin/console/sitesend.h"
#include "admin/deploy/statusgrid.h"
#include "common/agentprofile.h"
#include "common/tracelog.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/lab.h"
#include "platform/net.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace rl;

namespace {

rltest::Lab* lab = nullptr;

const QString kSiteFolder = QStringLiteral("/srv/runline/lab-site");

// dpkg on a computer never ends while the guard lives: an install or a removal there outlives any
// wait.
class HangingDpkg {
public:
    explicit HangingDpkg(const QString& computer) : computer_(computer) {
        EXPECT_EQ(lab->run(computer_, QStringLiteral("cp -a /usr/bin/dpkg /usr/bin/dpkg.lab-real && printf "
                                                     "'#!/bin/sh\\necho $$ > /var/lib/lab-dpkg-hang\\n"
                                                     "exec sleep 600\\n' > /usr/bin/dpkg")),
                  0);
    }
    ~HangingDpkg() {
        lab->run(computer_, QStringLiteral("kill $(cat /var/lib/lab-dpkg-hang) 2>/dev/null; "
                                           "mv -f /usr/bin/dpkg.lab-real /usr/bin/dpkg; rm -f /var/lib/lab-dpkg-hang"));
    }
    HangingDpkg(const HangingDpkg&) = delete;
    HangingDpkg& operator=(const HangingDpkg&) = delete;

private:
    QString computer_;
};

class WizardLab : public WizardTest {
protected:
    static void SetUpTestSuite() { lab = new rltest::Lab(3); }
    static void TearDownTestSuite() {
        delete lab;
        lab = nullptr;
    }

    void SetUp() override {
        if (!lab->available())
            GTEST_SKIP() << lab->skipReason().toStdString();
        WizardTest::SetUp();
        writeSites({"Lab Site," + kSiteFolder + ",active,0,,,," + "AC000000.def"});
    }

    /// Takes the computer off the network (nothing answers) or puts it back.
    static void setOnline(const QString& computer, bool online) {
        QByteArray output;
        const int status =
            lab->run(computer,
                     QStringLiteral("for i in $(ls /sys/class/net); do [ $i = lo ] || ip link set dev "
                                    "$i %1 || exit 1; done 2>&1")
                         .arg(online ? QStringLiteral("up") : QStringLiteral("down")),
                     &output);
        ASSERT_EQ(status, 0) << output.toStdString();
        // Back on the network once it answers: right after its link comes up, this machine may
        // still be finding its address on the bridge, and an echo sent then is lost.
        for (int attempt = 0; online && attempt < 10; ++attempt) {
            const std::optional<QByteArray> address = platform::net::resolveIPv4(computer);
            ASSERT_TRUE(address.has_value()) << computer.toStdString();
            if (platform::net::icmpEcho(*address, QByteArrayLiteral("lab"), 1000).replies == 1)
                break;
        }
    }

    void useLabAccount(frmDeploy& w) {
        w.setAgentInstallFolder(QStringLiteral(RUNLINE_AGENT_INSTALL_DIR));
        w.ui->chkIntegratedCreds->setChecked(true);
        w.ui->txtAlternateUser->setText(rltest::Lab::user());
        w.ui->txtAlternatePassword->setText(rltest::Lab::password());
    }

    /// A click on the retry column of a row, through the grid's own widget.
    static void clickRetry(frmDeploy& w, int row) {
        QTableView* table = w.gridStatus->view();
        const QRect cell = table->visualRect(table->model()->index(row, StatusGrid::kRetryColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(WizardLab, ImportDeployCancelResumeRetryAndCheck) {
    const QStringList pcs = lab->computers();
    ASSERT_EQ(pcs.size(), 3);
    setOnline(pcs[2], false);

    // Five names: a header line, a duplicate, and one computer that is off.
    auto w = openWizard();
    w->ui->comboSites->setCurrentIndex(1);
    w->optionMode[1]->setChecked(true);
    w->butNext[0]->click();
    const QString file = QDir(folders.adminPerUser()).filePath(QStringLiteral("lab.csv"));
    ASSERT_TRUE(rltest::putBytes(file, ("Computer,Room\r\n" + pcs[0] + ",1\r\n" + pcs[1] + ",2\r\n" + pcs[1] +
                                        ",again\r\n" + pcs[2] + ",3\r\n")
                                           .toUtf8()));
    seams().openFileName = [file](const FileDialogRequest&) { return file; };
    w->ui->butSelect->click();
    EXPECT_EQ(w->ui->labLinesRead->text(), QStringLiteral("5"));
    EXPECT_EQ(w->ui->labIgnored->text(), QStringLiteral("1 (1 duplicate)"));
    EXPECT_EQ(w->ui->labValidLines->text(), QStringLiteral("4"));
    w->ui->chkIgnoreHeader->setChecked(true);
    w->butNext[2]->click();
    ASSERT_EQ(w->ui->lstSelected->count(), 3);
    useLabAccount(*w);

    // Start, and Cancel once the first computer is done.
    int pumps = 0;
    seams().pumpEvents = [&] {
        if (++pumps == 2)
            w->ui->butCancel->click();
        QCoreApplication::processEvents();
    };
    w->butNext[4]->click();
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent installed!"));
    EXPECT_EQ(w->gridStatus->ball(0), GridPicture::GreenBall);
    EXPECT_EQ(w->gridStatus->ball(1), GridPicture::GreyBall);
    EXPECT_EQ(w->gridStatus->ball(2), GridPicture::GreyBall);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("1"));
    EXPECT_TRUE(w->butNext[5]->isEnabled());

    // Resume does the rest; the computer that is off shows so and may be retried.
    seams().pumpEvents = [] { QCoreApplication::processEvents(); };
    w->butNext[5]->click();
    EXPECT_EQ(w->gridStatus->statusText(1), QStringLiteral("Success - Agent installed!"));
    EXPECT_EQ(w->gridStatus->statusText(2),
              QStringLiteral("Computer not visible on network, may be off or firewalled..."));
    EXPECT_EQ(w->gridStatus->retry(2), GridPicture::Retry);
    EXPECT_EQ(w->ui->labTotal->text(), QStringLiteral("3"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("2"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->pbar->value(), 3);

    // A click on a row without the retry icon changes nothing.
    clickRetry(*w, 0);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("2"));

    // The computer is started; its retry moves it from not online to succeeded.
    setOnline(pcs[2], true);
    clickRetry(*w, 2);
    EXPECT_EQ(w->gridStatus->statusText(2), QStringLiteral("Success - Agent installed!"));
    EXPECT_EQ(w->gridStatus->retry(2), GridPicture::None);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("3"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    // A second click finds no retry icon any more.
    clickRetry(*w, 2);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("3"));

    // CHECK on the same computers names the Site the agents were given.
    w->ui->SSTab1->setCurrentIndex(0);
    w->optionOperation[1]->setChecked(true);
    w->ui->SSTab1->setCurrentIndex(4);
    boxes.clear();
    w->butNext[4]->click();
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(
            w->gridStatus->statusText(row).contains(QStringLiteral(", Site: Lab Site, Suppressed?: No")))
            << w->gridStatus->statusText(row).toStdString();
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("3"));
    EXPECT_EQ(boxes.texts().last(),
              QStringLiteral("Runline Agent Maintenance Wizard has finished!\r\n\r\nPlease "
                             "remember that the Wizard can be ran at any time to check the "
                             "Agent status."));
    // At the wizard's own size every result is read whole, and its tip is the whole text.
    QTableView* table = w->gridStatus->view();
    ASSERT_TRUE(table->isVisible());
    for (int row = 0; row < 3; ++row) {
        const QModelIndex status = table->model()->index(row, StatusGrid::kStatusColumn);
        const QString text = status.data().toString();
        EXPECT_LE(table->fontMetrics().horizontalAdvance(text) + 8,
                  table->columnWidth(StatusGrid::kStatusColumn))
            << text.toStdString();
        EXPECT_EQ(status.data(Qt::ToolTipRole).toString(), text);
    }
}

// File > Exit while a computer's logon keeps a CHECK waiting (its login script sleeps far longer
// than the check of the account's privilege may take): the sessions are ended, so the waiting work
// returns at once and the program ends without waiting for the computer.
TEST_F(WizardLab, ExitDuringARemoteWaitEndsTheSessionsAtOnce) {
    const QString pc = lab->computers()[0];
    const rltest::ShellStartUp slow(*lab, pc, QStringLiteral("sleep 45"));
    RecordingWindow console;
    QElapsedTimer sinceYes;
    qint64 endedAfterMs = -1;
    seams().exitProgram = [&](int) {
        if (endedAfterMs < 0)
            endedAfterMs = sinceYes.elapsed();
    };
    console.Form_Load();
    auto w = openWizard();
    w->optionOperation[1]->setChecked(true);
    confirmByHand(*w, {pc});
    useLabAccount(*w);

    // Two seconds into the wait on the computer's logon, File > Exit, and Yes.
    int waited = 0;
    QTimer exitWhileWaiting;
    QObject::connect(&exitWhileWaiting, &QTimer::timeout, [&] {
        if (w->gridStatus->statusText(0) != QStringLiteral("Attempting Connection...") || ++waited < 10)
            return;
        exitWhileWaiting.stop();
        boxes.answer(MsgAnswer::Yes);
        sinceYes.start();
        console.mnuFileExit_Click(1);
    });
    exitWhileWaiting.start(200);
    w->butNext[4]->click();
    ASSERT_TRUE(sinceYes.isValid()) << "the run never waited on the computer's logon: "
                                    << w->gridStatus->statusText(0).toStdString();
    ASSERT_GE(endedAfterMs, 0) << "the program did not end";
    // Without the sessions ended the way out waits for the privilege check's 30 s limit.
    EXPECT_LT(endedAfterMs, 10000);
    EXPECT_FALSE(console.isVisible());
}

// The wizard's close box while an install waits for dpkg on a computer (its dpkg hangs there): the
// window goes at once, the wait is ended where it stands instead of running to its 120 s limit,
// and the row says the run was stopped.
TEST_F(WizardLab, CloseDuringAnInstallWaitStopsTheComputerAtOnce) {
    const QString pc = lab->computers()[0];
    const HangingDpkg hanging(pc);
    auto w = openWizard();
    w->show();
    confirmByHand(*w, {pc}, QStringLiteral("Lab Site"));
    useLabAccount(*w);
    bool goneAtOnce = false;
    QElapsedTimer sinceClose;
    int looks = 0;
    QTimer closeWhileWaiting;
    QObject::connect(&closeWhileWaiting, &QTimer::timeout, [&] {
        // The removal before the install waits on dpkg as well when the agent is there already.
        const QString text = w->gridStatus->statusText(0);
        if ((!text.startsWith(QStringLiteral("Installing Agent.. ")) &&
             !text.startsWith(QStringLiteral("Removing existing Agent, if any... "))) ||
            ++looks < 10)
            return;
        closeWhileWaiting.stop();
        sinceClose.start();
        w->close();
        goneAtOnce = !w->isVisible();
    });
    closeWhileWaiting.start(200);
    w->butNext[4]->click();
    ASSERT_TRUE(sinceClose.isValid()) << "the install never waited: " << w->gridStatus->statusText(0).toStdString();
    EXPECT_TRUE(goneAtOnce);
    // Far within the install's own 120 s wait.
    EXPECT_LT(sinceClose.elapsed(), 30000);
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Stopped - the wizard was closed"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

// An install still running when its wait ends (dpkg hangs; the run's clock jumps past the 120 s
// wait) is counted as a result not known, never as a failure, and traced so.
TEST_F(WizardLab, AnInstallThatOutlivesItsWaitIsCountedAsUnknown) {
    const QString pc = lab->computers()[1];
    ASSERT_EQ(lab->run(pc, QStringLiteral("dpkg --purge runline-agent >/dev/null 2>&1")), 0);
    const HangingDpkg hanging(pc);
    const auto realClock = seams().monotonicMs;
    qint64 jumpMs = 0;
    seams().monotonicMs = [&] { return realClock() + jumpMs; };
    auto w = openWizard();
    confirmByHand(*w, {pc}, QStringLiteral("Lab Site"));
    useLabAccount(*w);
    QTimer jumpWhileWaiting;
    QObject::connect(&jumpWhileWaiting, &QTimer::timeout, [&] {
        if (w->gridStatus->statusText(0).startsWith(QStringLiteral("Installing Agent.. "))) {
            jumpWhileWaiting.stop();
            jumpMs = 200000;
        }
    });
    jumpWhileWaiting.start(100);
    OpenLogFile();
    w->butNext[4]->click();
    CloseLogFile();
    seams().monotonicMs = realClock;
    EXPECT_EQ(w->gridStatus->statusText(0),
              QStringLiteral("Install still running when the wait ended - result unknown"));
    EXPECT_EQ(w->ui->labUnknown->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("0"));
    const QString trace = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(trace.contains(QStringLiteral("Agent install on '") + pc +
                               QStringLiteral("' was still running when the wait ended: its result is unknown")))
        << trace.toStdString();
    EXPECT_FALSE(trace.contains(QStringLiteral("Agent install to '") + pc + QStringLiteral(" failed")))
        << trace.toStdString();
}

TEST_F(WizardLab, RetryOfAFailedConnectionMovesOneFailureToSuccess) {
    // Without the echo test the computer that is off fails at its connection and counts as failed.
    const QString pc = lab->computers()[1];
    setOnline(pc, false);
    auto w = openWizard();
    w->optionOperation[2]->setChecked(true);
    confirmByHand(*w, {pc});
    useLabAccount(*w);
    w->ui->chkPing->setChecked(false);
    boxes.answer(MsgAnswer::Yes);
    w->butNext[4]->click();
    EXPECT_TRUE(w->gridStatus->statusText(0).startsWith(QStringLiteral("Connection failed - ")))
        << w->gridStatus->statusText(0).toStdString();
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
    setOnline(pc, true);
    clickRetry(*w, 0);
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
}

// A Site folder the agent cannot be given is refused when Start is pressed: no computer is logged
// on to and nothing is copied to it. One that ends in a blank would have been installed, and the
// agent, which trims its argument, would poll another folder than the one CHECK reads back.
TEST_F(WizardLab, StartRefusesASiteFolderTheAgentCannotBeGivenBeforeAnyLogon) {
    const QString pc = lab->computers()[0];
    // The Sites file's field as written (a blank at its end needs the quotes), and the folder.
    for (const auto& [field, folder] :
         {std::pair{QStringLiteral("\"/mnt/trail \""), QStringLiteral("/mnt/trail ")},
          std::pair{QStringLiteral("/mnt/sites/a\"b"), QStringLiteral("/mnt/sites/a\"b")}}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_EQ(lab->run(pc, QStringLiteral("rm -f /RunlineAgent.deb")), 0);
        writeSites({"Odd," + field + ",active,0,,,," + "AC000000.def"});
        auto w = openWizard();
        ASSERT_EQ(w->DeploySites.sites.value(0).downloadFolder, folder);
        confirmByHand(*w, {pc}, QStringLiteral("Odd"));
        useLabAccount(*w);
        w->butNext[4]->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(
            boxes.shown()[0].text.endsWith(QStringLiteral("Please correct the Site's MCF Download Location "
                                                          "in the configuration, then open the wizard again "
                                                          "to deploy the Agent")));
        EXPECT_EQ(w->gridStatus->rowCount(), 0);
        EXPECT_EQ(w->ui->SSTab1->currentIndex(), 4);
        EXPECT_EQ(lab->run(pc, QStringLiteral("test ! -e /RunlineAgent.deb")), 0) << "the package was copied";
        boxes.clear();
    }
}

// A REMOVE with a mistyped password fails at the connection; the password is corrected on the
// confirmation page, and Resume and the retry use it. A computer without the agent is as the
// administrator wants it: its removal counts as a success.
TEST_F(WizardLab, ResumeAndRetryUseTheCredentialsTypedAfterAFailure) {
    const QStringList pcs = lab->computers().mid(0, 2);
    for (const QString& pc : pcs)
        ASSERT_EQ(lab->run(pc, QStringLiteral("dpkg --purge runline-agent >/dev/null 2>&1; "
                                              "! dpkg-query -W runline-agent >/dev/null 2>&1")),
                  0);
    auto w = openWizard();
    w->optionOperation[2]->setChecked(true);
    confirmByHand(*w, pcs);
    useLabAccount(*w);
    w->ui->txtAlternatePassword->setText(QStringLiteral("Not-") + rltest::Lab::password());

    // Start, and Cancel once the first computer is done.
    int pumps = 0;
    seams().pumpEvents = [&] {
        if (++pumps == 2)
            w->ui->butCancel->click();
        QCoreApplication::processEvents();
    };
    boxes.answer(MsgAnswer::Yes); // the REMOVE question
    w->butNext[4]->click();
    seams().pumpEvents = [] { QCoreApplication::processEvents(); };
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Connection failed - Incorrect credentials"));
    EXPECT_EQ(w->gridStatus->ball(1), GridPicture::GreyBall);
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
    ASSERT_TRUE(w->butNext[5]->isEnabled());

    // The right password on page 4, then Resume: the second computer.
    w->butBack[5]->click();
    w->ui->txtAlternatePassword->setText(rltest::Lab::password());
    w->ui->SSTab1->setCurrentIndex(5);
    w->butNext[5]->click();
    EXPECT_EQ(w->gridStatus->statusText(1), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(w->gridStatus->ball(1), GridPicture::GreenBall);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));

    // The retry of the first one.
    ASSERT_EQ(w->gridStatus->retry(0), GridPicture::Retry);
    clickRetry(*w, 0);
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(w->gridStatus->retry(0), GridPicture::None);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("2"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
}

// The whole way: the wizard deploys to a lab computer with its desktop session, CHECK names the
// Site, and the agent the package started there shows the message the console sends to the Site.
TEST_F(WizardLab, DeployedAgentShowsTheSitesMessageOnItsDesktop) {
    const QString pc = lab->computers()[0];
    QByteArray probe;
    if (lab->run(pc, QStringLiteral("command -v Xvfb && command -v import"), &probe) != 0)
        GTEST_SKIP() << "the lab computer has no X server or no screenshot tool";

    // A share Site the lab computer reaches at the same path: its root is an overlay of this
    // machine's, outside the temporary folders it has of its own.
    QTemporaryDir share(QStringLiteral("/var/tmp/runline-e2e-XXXXXX"));
    ASSERT_TRUE(share.isValid());
    QFile::setPermissions(share.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    writeSites({"End to End," + share.path() + ",active,0,,,," + share.path() + ",AC000000.def"});

    // The message is on the Site before the agent first looks.
    ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), rltest::demoProfile()));
    Site site{QStringLiteral("End to End"),
              share.path(),
              QStringLiteral("ACTIVE"),
              QStringLiteral("0"),
              {},
              {},
              share.path(),
              kDefaultProfileFile};
    MessageComposition message;
    message.kind = QStringLiteral("Info");
    message.text = QStringLiteral("Deployed by the wizard and shown on the lab desktop");
    SendHooks hooks;
    hooks.status = [](const QString&) {};
    hooks.message = [](const QString& text, int, bool) {
        ADD_FAILURE() << text.toStdString();
        return MsgAnswer::Ok;
    };
    hooks.populateCurrentOutput = [](int, int) {};
    hooks.progressWindow = [](bool) {};
    std::vector<Site> sites = {site};
    ASSERT_EQ(SendToSites(message, sites, {true}, hooks).cells, QStringList{QStringLiteral("Yes")});

    // DEPLOY with the agent started at once, then CHECK.
    auto w = openWizard();
    confirmByHand(*w, {pc}, QStringLiteral("End to End"));
    useLabAccount(*w);
    w->ui->chkTriggerAgent->setChecked(true);
    w->butNext[4]->click();
    ASSERT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent installed!"));
    w->ui->SSTab1->setCurrentIndex(0);
    w->optionOperation[1]->setChecked(true);
    w->ui->SSTab1->setCurrentIndex(4);
    w->butNext[4]->click();
    EXPECT_EQ(w->gridStatus->statusText(0),
              QStringLiteral("Ver: 1.0.0, State: Running, Site: End to End, Suppressed?: No"));

    // The computer's own screen shows the banner: navy with yellow type.
    QImage shot;
    int navy = 0, yellow = 0;
    const QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
        QByteArray png;
        if (lab->run(pc,
                     QStringLiteral(
                         "import -display :0 -window root /tmp/e2e.png >/dev/null 2>&1 && cat /tmp/e2e.png"),
                     &png) == 0 &&
            shot.loadFromData(png, "PNG")) {
            navy = yellow = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    navy += c == QColor(0, 0, 128);
                    yellow += c.red() > 160 && c.green() > 160 && c.blue() < 96;
                }
            if (navy > shot.width() / 2 * 10 && yellow > 20)
                break;
        }
        QThread::msleep(1000);
    }
    shot.save(QDir(QDir::tempPath()).filePath(QStringLiteral("runline-wizard-lab-desktop.png")));
    EXPECT_GT(navy, shot.width() / 2 * 10) << "no banner on the lab computer's screen";
    EXPECT_GT(yellow, 20) << "no text in the banner";
    if (HasFailure()) {
        QByteArray log;
        lab->run(pc, QStringLiteral("cat '/var/lib/Quillmere/Runline Agent/RunlineAgent.log'"), &log);
        ADD_FAILURE() << log.toStdString();
    }
}

} // namespace
