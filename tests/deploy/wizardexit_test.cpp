// The console's Exit and the wizard's close box while a run waits on a computer, without the lab:
// the waits are on this machine's loopback, a listener that takes connections and never answers,
// and a name server that never answers.

#include "wizardtest.h"

#include "admin/console/formregistry.h"
#include "admin/deploy/statusgrid.h"
#include "common/blockingjobs.h"
#include "common/tracelog.h"
#include "platform/net.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/servers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>

#include <unistd.h>

using namespace rl;

namespace {

// Before any thread starts: every name this program looks up goes to a name server that never
// answers.
const std::string nameServerProblem = rltest::useSilentNameServer();

class WizardExit : public WizardTest {
protected:
    /// Starts a CHECK of the computers and calls act once the first row has shown text for a few
    /// looks (the step is then waiting on the computer); Start returns when the run has ended.
    void runAndActWhileWaiting(frmDeploy& w, const QString& text, const std::function<void()>& act) {
        int looks = 0;
        QTimer whileWaiting;
        QObject::connect(&whileWaiting, &QTimer::timeout, [&] {
            if (w.gridStatus->statusText(0) != text || ++looks < 5)
                return;
            whileWaiting.stop();
            acted = true;
            act();
        });
        whileWaiting.start(100);
        w.butNext[frmDeploy::PageConfirm]->click();
    }

    /// File > Exit and Yes in the console; endedAfterMs is how long the program took to end.
    void exitConsole(RecordingWindow& console) {
        boxes.answer(MsgAnswer::Yes);
        sinceYes.start();
        console.mnuFileExit_Click(1);
    }

    void SetUp() override {
        WizardTest::SetUp();
        seams().exitProgram = [this](int) {
            if (endedAfterMs < 0)
                endedAfterMs = sinceYes.elapsed();
        };
    }

    bool acted = false;
    QElapsedTimer sinceYes;
    qint64 endedAfterMs = -1;
};

// File > Exit while the echo test waits for a computer's name that no name server answers for:
// the lookup cannot be interrupted, so nothing waits for it, and the program ends at once.
TEST_F(WizardExit, ExitWhileAComputersNameIsLookedUpEndsAtOnce) {
    if (!nameServerProblem.empty())
        GTEST_SKIP() << nameServerProblem;
    RecordingWindow console;
    console.Form_Load();
    auto w = openWizard();
    w->optionOperation[1]->setChecked(true);
    confirmByHand(*w, {QStringLiteral("pc-nobody-knows")});
    ASSERT_TRUE(w->ui->chkPing->isChecked());
    runAndActWhileWaiting(*w, QStringLiteral("Checking availability..."), [&] { exitConsole(console); });
    ASSERT_TRUE(acted) << "the run never waited for the name: " << w->gridStatus->statusText(0).toStdString();
    ASSERT_GE(endedAfterMs, 0) << "the program did not end";
    // The name server's first try alone lasts 30 s, and all five of them two and a half minutes.
    EXPECT_LT(endedAfterMs, 10000);
    EXPECT_FALSE(console.isVisible());
}

// The echo test waits for a name on its own account: the program's end ends that wait even when
// it is the first step of the program to wait on a computer (no step before it made the end
// known to the sessions).
TEST_F(WizardExit, TheProgramsEndEndsTheEchoTestsWaitForANameOnItsOwn) {
    if (!nameServerProblem.empty())
        GTEST_SKIP() << nameServerProblem;
    QTableView table;
    StatusGrid grid(&table);
    grid.reset(QStringList{QStringLiteral("pc-nobody-knows")});
    const RunOptions options;
    const CancelFlag cancel;
    QTimer::singleShot(500, [] { BlockingJobs::finishAll(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(CheckAvailability(grid, 0, options, cancel));
    // The name server's five tries take two and a half minutes.
    EXPECT_LT(clock.elapsed(), 20000);
}

// The program's end while the connection to a computer waits for an SSH server that never answers,
// with the wizard still open. The test registers nothing itself: the steps must have told the
// program's end how to end their sessions.
TEST_F(WizardExit, TheProgramsEndEndsTheSessionOfAStepAtOnce) {
    rltest::SilentListener silent;
    auto w = openWizard();
    w->setSshPort(silent.port());
    w->optionOperation[1]->setChecked(true);
    confirmByHand(*w, {QStringLiteral("127.0.0.1")});
    w->ui->chkPing->setChecked(false);
    qint64 finishedAfterMs = -1;
    runAndActWhileWaiting(*w, QStringLiteral("Attempting Connection..."), [&] {
        QElapsedTimer clock;
        clock.start();
        BlockingJobs::finishAll();
        finishedAfterMs = clock.elapsed();
    });
    ASSERT_TRUE(acted) << w->gridStatus->statusText(0).toStdString();
    // Ended by the program's end, not by the connect's own 10 s limit for the server's greeting.
    EXPECT_TRUE(w->gridStatus->statusToolTip(0).contains(QStringLiteral("the program is ending")))
        << w->gridStatus->statusToolTip(0).toStdString();
    EXPECT_LT(finishedAfterMs, 5000);
}

// The wizard's close box while a computer's connection waits for its SSH server: the window goes
// at once, that computer's step is ended where it stands and its row says so, the computers after
// it are not visited, and the window closes once the run has unwound, without a message.
TEST_F(WizardExit, CloseDuringARunStopsTheComputerAndClosesAtOnce) {
    rltest::SilentListener silent;
    auto w = openWizard();
    w->show();
    w->setSshPort(silent.port());
    w->optionOperation[1]->setChecked(true);
    confirmByHand(*w, {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
    w->ui->chkPing->setChecked(false);
    bool goneAtOnce = false;
    runAndActWhileWaiting(*w, QStringLiteral("Attempting Connection..."), [&] {
        w->close();
        goneAtOnce = !w->isVisible();
    });
    ASSERT_TRUE(acted) << w->gridStatus->statusText(0).toStdString();
    EXPECT_TRUE(goneAtOnce);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Stopped - the wizard was closed"));
    EXPECT_EQ(w->gridStatus->ball(0), GridPicture::YellowBall);
    EXPECT_EQ(w->gridStatus->ball(1), GridPicture::GreyBall) << "the next computer was visited";
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->RunInProgress);

    // The steps of the next run reach their computers again.
    w->show();
    w->setSshPort(rltest::closedPort());
    w->butNext[frmDeploy::PageConfirm]->click();
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Connection failed - Connection refused"));
}

// The wizard closed while a computer's name is looked up, by the echo test or by the logon: the
// look-up is cut, which looks like a computer not found or not answering, but the trace says only
// that the console stopped the step.
TEST_F(WizardExit, ACloseDuringANameLookUpTracesOnlyThatTheConsoleStoppedIt) {
    if (!nameServerProblem.empty())
        GTEST_SKIP() << nameServerProblem;
    const QString tracePath = QDir(AllUsersDataFolder).filePath(kTraceLogName);
    for (const bool echoFirst : {true, false}) {
        SCOPED_TRACE(echoFirst ? "the echo test's look-up" : "the logon's look-up");
        acted = false;
        auto w = openWizard();
        w->show();
        w->optionOperation[1]->setChecked(true);
        confirmByHand(*w, {QStringLiteral("pc-nobody-knows")});
        w->ui->chkPing->setChecked(echoFirst);
        QFile::remove(tracePath);
        OpenLogFile();
        runAndActWhileWaiting(*w, echoFirst ? QStringLiteral("Checking availability...")
                                            : QStringLiteral("Attempting Connection..."),
                              [&] { w->close(); });
        CloseLogFile();
        ASSERT_TRUE(acted) << w->gridStatus->statusText(0).toStdString();
        EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Stopped - the wizard was closed"));
        const QString trace = QString::fromUtf8(rltest::fileBytes(tracePath));
        EXPECT_TRUE(trace.contains(QStringLiteral("The console stopped the step on 'pc-nobody-knows'")))
            << trace.toStdString();
        for (const char* misleading : {"doesn't appear to be", "Connection failed", "not found", "failed with error"})
            EXPECT_FALSE(trace.contains(QLatin1String(misleading))) << misleading << " in\n" << trace.toStdString();
    }
}

// The wizard's Close, and Yes to its question, sent through the accessibility bus while the file
// dialog of the import stands (a dialog of the wizard's own, with its own event loop, as a box):
// the wizard goes, but is deleted only once the import's handler has ended.
TEST_F(WizardExit, ACloseWhileTheImportsFileDialogStandsWaitsForItsHandler) {
    // As the console's Tools menu opens it: deleted when closed.
    QPointer<frmDeploy> w = openWizard().release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("computers.txt"));
    ASSERT_TRUE(rltest::putBytes(list, "pc-one\r\npc-two\r\n"));
    bool aliveAfterTheClose = false;
    seams().openFileName = [&](const FileDialogRequest&) {
        QEventLoop dialog;
        QTimer::singleShot(0, [&] { rltest::pressThroughTheAccessibilityBus(w->ui->butCancel); });
        QTimer::singleShot(600, &dialog, &QEventLoop::quit);
        dialog.exec();
        aliveAfterTheClose = !w.isNull();
        return list;
    };
    w->ui->butSelect->click();
    EXPECT_TRUE(boxes.texts().join(QLatin1Char('|')).contains(QStringLiteral("Are you sure you wish to close")))
        << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(aliveAfterTheClose) << "the wizard was deleted under the import's handler";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "the wizard stayed open";
    delete w.data();
}

} // namespace

namespace {

/// The console beside the wizard; what the wizard looks like at each Site refresh is noted.
class WatchedConsole : public RecordingWindow {
public:
    std::function<void()> onPoll;
    void PopulateCurrentOutput(int first, int last) override {
        RecordingWindow::PopulateCurrentOutput(first, last);
        if (onPoll)
            onPoll();
    }
};

} // namespace

// The console's Site refresh falls due while a step of the wizard waits on a computer: it must not
// run inside that wait (its holds would swallow the wizard's Cancel, and the step would wait as
// long as the refresh takes), but once that computer's steps have ended, before the next one's.
TEST_F(WizardExit, ARefreshDueDuringAStepRunsBetweenTwoComputersNotInsideTheStep) {
    rltest::SilentListener computer;
    WatchedConsole console;
    auto w = openWizard();
    w->setSshPort(computer.port());
    w->optionOperation[1]->setChecked(true);
    // The second computer refuses at once: nothing listens on its address.
    confirmByHand(*w, {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
    w->ui->chkPing->setChecked(false);
    QString firstAtPoll;
    bool secondBegunAtPoll = true;
    console.onPoll = [&] {
        firstAtPoll = w->gridStatus->statusText(0);
        secondBegunAtPoll = w->gridStatus->ball(1) != GridPicture::GreyBall;
    };
    qsizetype pollsInsideTheStep = -1;
    runAndActWhileWaiting(*w, QStringLiteral("Attempting Connection..."), [&] {
        console.RefreshCountdown = 1;
        console.tmrUpdate_Timer();
        pollsInsideTheStep = console.polls.size();
        // The computer hangs up: the step ends at once.
        computer.hangUp();
    });
    ASSERT_TRUE(acted) << w->gridStatus->statusText(0).toStdString();
    EXPECT_EQ(pollsInsideTheStep, 0) << "the refresh ran inside the step's wait";
    ASSERT_EQ(console.polls.size(), 1);
    EXPECT_NE(firstAtPoll, QStringLiteral("Attempting Connection...")) << "the first computer's step had not ended";
    EXPECT_FALSE(secondBegunAtPoll) << "the refresh waited past the next computer";
    EXPECT_EQ(w->gridStatus->statusText(1), QStringLiteral("Connection failed - Connection refused"));
}

// The wizard's Close, and Yes to its question, sent through the accessibility bus while one of its
// boxes stands: in the middle of Start (its question before the run, its "has finished" after it),
// of the close question itself, or of a page's handler (a name typed twice); or the console's Exit
// meanwhile. The wizard was deleted inside the box's event loop, and what raised the box then worked
// on the freed window (the run's end). It now closes once the box is answered, and once the handler
// of a run or of the close question has ended; a run it was asking about does not start (no
// computer is contacted, not even hidden, and no row of the status grid is touched), and the Tools
// menu opens a new wizard.
TEST_F(WizardExit, ACloseDuringABoxOfTheWizardWaitsForTheHandlerThatRaisedIt) {
    registerForm(QStringLiteral("frmDeploy"), [] { return new frmDeploy; });
    enum class Raise { Start, CloseQuestion, NameTwice };
    enum class Act { CloseAndYes, ConsoleExit };
    const struct {
        const char* box;
        int operation;
        Raise raise;
        Act act;
        bool runs;
    } cases[] = {
        {"Runline Agent Maintenance Wizard has finished!", 1, Raise::Start, Act::CloseAndYes, true},
        {"You are about to start REMOVING", 2, Raise::Start, Act::CloseAndYes, false},
        {"Are you sure you wish to close", 1, Raise::CloseQuestion, Act::CloseAndYes, false},
        {"Note that '127.0.0.1' has already been previously entered", 1, Raise::NameTwice, Act::CloseAndYes, false},
        {"Runline Agent Maintenance Wizard has finished!", 1, Raise::Start, Act::ConsoleExit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << (c.act == Act::ConsoleExit ? " (console exit)" : ""));
        RecordingWindow console;
        console.Form_Load();
        QAction* tools = console.menuItem(QStringLiteral("mnuToolsItem"), 1);
        tools->trigger();
        QPointer<frmDeploy> w = static_cast<frmDeploy*>(console.openForm(QStringLiteral("frmDeploy")));
        ASSERT_TRUE(w);
        // Where nothing is to run, the computer's SSH port listens and counts who comes.
        rltest::SilentListener computer;
        w->setSshPort(c.runs ? rltest::closedPort() : computer.port());
        w->optionOperation[c.operation]->setChecked(true);
        confirmByHand(*w, {QStringLiteral("127.0.0.1")});
        w->ui->chkPing->setChecked(false);

        // The box stands with an event loop of its own, as a real one does; what is sent meanwhile
        // is taken there, and the box is answered after it (Yes, to questions).
        bool stood = false;
        const auto scripted = seams().messageBox;
        seams().messageBox = [&, scripted](const MessageBoxRequest& request) {
            if (!stood && request.text.startsWith(QLatin1String(c.box))) {
                stood = true;
                QEventLoop box;
                QTimer::singleShot(0, [&] {
                    if (c.act == Act::ConsoleExit)
                        exitConsole(console);
                    else if (w)
                        rltest::pressThroughTheAccessibilityBus(w->ui->butCancel);
                });
                QTimer::singleShot(600, &box, &QEventLoop::quit);
                box.exec();
            }
            return scripted(request);
        };
        switch (c.raise) {
        case Raise::Start:
            w->butNext[frmDeploy::PageConfirm]->click();
            break;
        case Raise::CloseQuestion:
            rltest::pressThroughTheAccessibilityBus(w->ui->butCancel);
            QTest::qWait(800);
            break;
        case Raise::NameTwice:
            w->ui->txtManualHostname->setText(QStringLiteral("127.0.0.1"));
            w->ui->butManualAdd->click();
            break;
        }
        seams().messageBox = scripted;
        ASSERT_TRUE(stood) << boxes.texts().join(QLatin1Char('|')).toStdString();
        if (!c.runs) {
            EXPECT_EQ(computer.hangUp(), 0) << "a computer was contacted";
        }
        if (!c.runs && c.raise == Raise::Start) {
            ASSERT_TRUE(w) << "the wizard went before Start's handler ended";
            for (int row = 0; row < w->gridStatus->rowCount(); ++row) {
                EXPECT_EQ(w->gridStatus->ball(row), GridPicture::GreyBall) << row;
                EXPECT_EQ(w->gridStatus->statusText(row), QString()) << row;
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << "the wizard stayed open";
        EXPECT_EQ(boxes.texts().filter(QStringLiteral("has finished")).size(), c.runs ? 1 : 0)
            << boxes.texts().join(QLatin1Char('|')).toStdString();
        if (c.act == Act::ConsoleExit)
            continue;
        EXPECT_EQ(console.openForm(QStringLiteral("frmDeploy")), nullptr);
        tools->trigger();
        QPointer<QWidget> again = console.openForm(QStringLiteral("frmDeploy"));
        EXPECT_TRUE(again && again->isVisible());
        delete again;
        boxes.clear();
    }
    unregisterForm(QStringLiteral("frmDeploy"));
}

// A box that a step's worker asks for (the echo test on a console that may send no echoes says
// "Failed to open Socket." from the worker that looks the computer up) stands, and inside it the
// wizard's window is closed or the console's Exit answered Yes. The program's end waits for every
// worker without turning the event loop: it waited for ever for that worker, which waited for its
// box. Each case runs in a second run of this program that may send no echoes (no raw socket, no
// ping group: a network namespace of its own), killed when it hangs.
TEST_F(WizardExit, ABoxAStepsWorkerAskedForHoldsUpNeitherTheWizardsCloseNorTheProgramsEnd) {
    const QString act = rltest::secondRunCase();
    if (act.isEmpty()) {
        QStringList prefix;
        if (::geteuid() == 0)
            prefix = {QStringLiteral("unshare"), QStringLiteral("--net"), QStringLiteral("setpriv"),
                      QStringLiteral("--inh-caps=-net_raw"), QStringLiteral("--bounding-set=-net_raw"),
                      QStringLiteral("--")};
        for (const char* c : {"close", "exit"}) {
            SCOPED_TRACE(c);
            const rltest::SecondRun run = rltest::runInASecondRun(QString::fromLatin1(c), 30000, prefix);
            if (run.skipped)
                GTEST_SKIP() << run.output.toStdString();
            EXPECT_TRUE(run.ended) << "the program hung:\n" << run.output.toStdString();
            EXPECT_TRUE(run.passed) << run.output.toStdString();
        }
        return;
    }
    if (platform::net::icmpAvailable())
        GTEST_SKIP() << "this run may send echoes: the step's worker would ask for no box";
    registerForm(QStringLiteral("frmDeploy"), [] { return new frmDeploy; });
    RecordingWindow console;
    console.Form_Load();
    console.menuItem(QStringLiteral("mnuToolsItem"), 1)->trigger();
    QPointer<frmDeploy> w = static_cast<frmDeploy*>(console.openForm(QStringLiteral("frmDeploy")));
    ASSERT_TRUE(w);
    w->optionOperation[1]->setChecked(true);
    confirmByHand(*w, {QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(w->ui->chkPing->isChecked());
    bool stood = false;
    const auto scripted = seams().messageBox;
    seams().messageBox = [&, scripted](const MessageBoxRequest& request) {
        if (!stood && request.text == QLatin1String("Failed to open Socket.")) {
            stood = true;
            QEventLoop box;
            QTimer::singleShot(0, [&] {
                if (act == QLatin1String("exit"))
                    exitConsole(console);
                else if (w)
                    w->close();
            });
            QTimer::singleShot(600, &box, &QEventLoop::quit);
            box.exec();
        }
        return scripted(request);
    };
    w->butNext[frmDeploy::PageConfirm]->click();
    seams().messageBox = scripted;
    unregisterForm(QStringLiteral("frmDeploy"));
    ASSERT_TRUE(stood) << boxes.texts().join(QLatin1Char('|')).toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w) << "the wizard stayed open";
    if (act == QLatin1String("exit")) {
        EXPECT_GE(endedAfterMs, 0) << "the program did not end";
        EXPECT_LT(endedAfterMs, 5000);
    }
}
