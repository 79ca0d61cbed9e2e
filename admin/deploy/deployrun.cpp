// Start, Resume, the run over the confirmed computers, and the retry of one row.

#include "admin/deploy/frmDeploy.h"

#include "ui_frmDeploy.h"

#include "admin/deploy/agenttexts.h"
#include "admin/deploy/deploymodules.h"
#include "admin/deploy/remoteoutcome.h"
#include "admin/deploy/statusgrid.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/timeutil.h"
#include "common/tracelog.h"
#include "common/twips.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace rl {
namespace {

const QString kFinished = QStringLiteral("Runline Agent Maintenance Wizard has finished!");
// Status text for a row whose steps were ended by the wizard's close; markStopped writes it.
const QString kStoppedByClose = QStringLiteral("Stopped - the wizard was closed");

// FormatElapsedSeconds rewrites its argument, so the rounded value goes through a local. Rounding
// is half to even: 2.5 s gives 2 and "00:00:02", and 3725.4 s gives 3725 and "01:02:05".
QString elapsedText(double seconds) {
    auto whole = static_cast<qint32>(RoundHalfEven(seconds));
    return FormatElapsedSeconds(whole);
}

} // namespace

void frmDeploy::connectRunHandlers() {
    EventHook::install(ui->gridStatus->viewport(), [this](QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QWidget& view = *ui->gridStatus->viewport();
        // The click is passed on in twips, the units retryRowAt takes. The hook returns false
        // here, as it does for every other event.
        gridStatus_MouseUp(twipsFromPixelsX(at.x(), view), twipsFromPixelsY(at.y(), view));
        return false;
    });
}

// A row outside outcomes_ reads as Waiting, the same outcome as a row that has not run.
frmDeploy::RowOutcome frmDeploy::rowOutcome(int row) const {
    return row >= 0 && row < outcomes_.size() ? outcomes_[row] : RowOutcome::Waiting;
}

void frmDeploy::startRun() {
    // Start stays disabled without computers or, for DEPLOY, without a Site; the keyboard cannot
    // get round it either.
    if (RunInProgress || retryBusy_ || !butNext[PageConfirm]->isEnabled())
        return;
    const CloseWaits closing(*this);
    if (OperationMode == QLatin1String("REMOVE") &&
        wizardMessage(QStringLiteral("You are about to start REMOVING the Agent software from ") +
                          QString::number(ui->lstSelected->count()) + QStringLiteral(" computer(s)?") +
                          QStringLiteral("\r\n\r\nDo you really wish to continue?\r\n\r\n") +
                          QStringLiteral("Clicking 'Yes' here will immediately start the Agent REMOVAL"),
                      MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2) != MsgAnswer::Yes)
        return;
    // The run reads these options, taken once now: the pages are locked until it ends.
    RunOptions options = takeRunOptions(OperationMode);
    if (!runAllowed(options))
        return;
    runOptions_ = std::move(options);
    ui->SSTab1->setTabVisible(PageStatus, true);
    ui->SSTab1->setCurrentIndex(PageStatus);
    CancelRequested.requested = false;
    ResumeRequested = false;
    RunInProgress = true;
    lockPages(true);
    refreshStartButton();
    butNext[PageStatus]->setEnabled(false);
    butBack[PageStatus]->setEnabled(false);
    ui->butCancel->setText(QStringLiteral("&Cancel"));
    // Counters start from zero only for a new run. resumeRun leaves them, so a resumed run adds to
    // them.
    SuccessCount = FailedCount = NotOnlineCount = UnknownCount = 0;

    // DeployAgent runs on this thread and pumps events between computers, so Cancel, grid clicks
    // and a close are handled while it runs. The RunInProgress and retryBusy_ guards at each entry
    // point keep a second run or a retry from starting inside it.
    DeployAgent();

    ui->butCancel->setText(QStringLiteral("&Close"));
    RunInProgress = false;
    if (!closing_.kept()) {
        static const QString reminders[] = {
            QStringLiteral(
                "Please remember that any newly deployed Agents will only be active following a reboot "
                "or log out & back in."),
            QStringLiteral(
                "Please remember that a reboot may be necessary to fully remove the Agent software if it "
                "was running during the removal operation."),
            QStringLiteral(
                "Please remember that the Wizard can be ran at any time to check the Agent status.")};
        const QString& mode = runOptions_.operationMode;
        // The reminder follows the mode: 0 for DEPLOY, 1 for REMOVE and 2 for any other.
        const int which = mode == QLatin1String("DEPLOY") ? 0 : mode == QLatin1String("REMOVE") ? 1 : 2;
        wizardMessage(kFinished + QStringLiteral("\r\n\r\n") + reminders[which], MsgStyle::Information);
    }
    endRun();
}

void frmDeploy::resumeRun() {
    // Resume needs the grid of an earlier run. With ResumeRequested set, DeployAgent keeps that
    // grid and its counters and runs only the rows still showing a grey ball.
    if (RunInProgress || retryBusy_ || gridStatus->rowCount() == 0)
        return;
    const CloseWaits closing(*this);
    RunOptions options = retakenRunOptions();
    if (!runAllowed(options))
        return;
    runOptions_ = std::move(options);
    butNext[PageStatus]->setEnabled(false);
    butBack[PageStatus]->setEnabled(false);
    ui->butCancel->setText(QStringLiteral("&Cancel"));
    ResumeRequested = true;
    RunInProgress = true;
    lockPages(true);
    refreshStartButton();

    DeployAgent();

    RunInProgress = false;
    ui->butCancel->setText(QStringLiteral("&Close"));
    if (!closing_.kept())
        wizardMessage(kFinished, MsgStyle::Information);
    endRun();
}

bool frmDeploy::runAllowed(const RunOptions& options) {
    // A wizard closed while a box stood (the removal's question, or a box of a handler this one
    // came in the middle of) starts nothing, whatever the box was answered.
    if (closing_.kept())
        return false;
    // The boxes' own prompt texts count as nothing entered: a ticked option with either prompt
    // still in place blocks the run.
    if (options.useAlternateCredentials && (options.alternateUser == QLatin1String("Domain\\UserID") ||
                                            options.alternatePassword == QLatin1String("Enter A Password"))) {
        wizardMessage(
            QStringLiteral(
                "The option to use alternate credentials has been checked but an alternate User ID "
                "AND Password hasn't been entered") +
                QStringLiteral("\r\n\r\n") +
                QStringLiteral(
                    "Please enter appropriate credentials before continuing or un-check the 'Specify "
                    "alternate login credentials' checkbox to use your current credentials to deploy "
                    "the Agent software to the selected computers"),
            MsgStyle::Exclamation);
        return false;
    }
    // A folder the agent cannot be given fails on every computer, and only after the logon and the
    // copy: it is refused here, before any of them.
    if (options.operationMode == QLatin1String("DEPLOY") && !installableSiteFolder(options.siteFolder)) {
        wizardMessage(refusedSiteFolderReason() + QStringLiteral(": '") + options.siteFolder +
                          QStringLiteral("'\r\n\r\nPlease correct the Site's MCF Download Location in the "
                                         "configuration, then open the wizard again to deploy the Agent"),
                      MsgStyle::Exclamation);
        return false;
    }
    return true;
}

// Acts only while stopping_ is set. The row turns yellow with kStoppedByClose, loses its retry
// button and is traced. True tells the caller that the outcome from rowSteps does not stand.
bool frmDeploy::markStopped(int row) {
    if (!stopping_)
        return false;
    const QString name = gridStatus->computerName(row);
    gridStatus->setBall(row, GridPicture::YellowBall);
    gridStatus->setStatus(row, kStoppedByClose, kGridYellow);
    gridStatus->setRetry(row, GridPicture::None);
    gridStatus->repaintNow();
    WriteTrace(QStringLiteral("The run on '") + name +
               QStringLiteral("' was stopped: the wizard was closed"));
    return true;
}

// Ends both a full run and a single retry, so the pages are unlocked and Start is refreshed in
// either case.
void frmDeploy::endRun() {
    if (stopping_) {
        stopping_ = false;
        StopRemoteSteps(false);
    }
    lockPages(false);
    refreshStartButton();
}

// The steps run in order: the availability check (only when checkFirst), the connection, the copy
// (for DEPLOY only), then the agent operation. After a connection the drive is always unmapped,
// even when the copy failed, and only then is the copy's result judged. An operation result of 0
// is Succeeded, kResultUnknown is Unknown, and any other value is Failed.
frmDeploy::RowOutcome frmDeploy::rowSteps(int row, bool checkFirst) {
    if (checkFirst && !CheckAvailability(*gridStatus, row, runOptions_, CancelRequested))
        return RowOutcome::NotOnline;
    if (ConnectToMachine(*gridStatus, row, runOptions_, CancelRequested) != 0)
        return RowOutcome::Failed;
    const qint32 copied = runOptions_.operationMode == QLatin1String("DEPLOY")
                              ? CopyAgent(*gridStatus, row, runOptions_, CancelRequested)
                              : 0;
    UnMapDrive(*gridStatus, row);
    if (copied != 0)
        return RowOutcome::Failed;
    const qint32 result = PerformAgentOperation(*gridStatus, row, runOptions_, CancelRequested);
    return result == 0 ? RowOutcome::Succeeded : result == kResultUnknown ? RowOutcome::Unknown : RowOutcome::Failed;
}

// change is +1 or -1, and Waiting has no counter. Each sum is cut to qint16.
void frmDeploy::countRow(RowOutcome outcome, int change) {
    switch (outcome) {
    case RowOutcome::NotOnline:
        NotOnlineCount = qint16(NotOnlineCount + change);
        break;
    case RowOutcome::Failed:
        FailedCount = qint16(FailedCount + change);
        break;
    case RowOutcome::Unknown:
        UnknownCount = qint16(UnknownCount + change);
        break;
    case RowOutcome::Succeeded:
        SuccessCount = qint16(SuccessCount + change);
        break;
    case RowOutcome::Waiting:
        break;
    }
}

void frmDeploy::showCounters() {
    ui->labNotOnline->setText(QString::number(NotOnlineCount));
    ui->labFailed->setText(QString::number(FailedCount));
    ui->labsuccess->setText(QString::number(SuccessCount));
    ui->labUnknown->setText(QString::number(UnknownCount));
}

// For example, 10 of 30 rows handled in 20 s gives a rate of 2 s a row and 20 rows left, so the
// text reads "00:00:20   (00:00:40 remains)".
void frmDeploy::showProgress(int handled, qint64 startMs) {
    showCounters();
    ui->pbar->setValue(handled);
    ui->pbar->repaint();
    const double seconds = static_cast<double>(seams().monotonicMs() - startMs) / 1000.0;
    ui->labTimeOverall->setText(elapsedText(seconds));
    // The estimate needs a few rows and a few seconds to mean anything; the last row has none.
    if (handled > 4 && seconds > 4) {
        const double rate = seconds / handled;
        const int remaining = ui->pbar->maximum() - handled;
        if (remaining > 0)
            ui->labTimeOverall->setText(ui->labTimeOverall->text() + QStringLiteral("   (") +
                                        elapsedText(rate * remaining) + QStringLiteral(" remains)"));
    }
}

void frmDeploy::DeployAgent() {
    // A fresh run builds the grid from the selected list and sets every outcome to Waiting;
    // startRun has already zeroed the other counters.
    if (!ResumeRequested) {
        const QList<int> computers = ui->lstSelected->rows();
        ui->labTotal->setText(QString::number(computers.size()));
        ui->labStartTime->setText(localNow().toString(QStringLiteral("HH:mm")));
        ui->labTimeOverall->setText(QStringLiteral("00:00:00"));
        ui->pbar->setValue(0);
        gridStatus->reset(ui->lstSelected->store(), computers);
        outcomes_ = QVector<RowOutcome>(computers.size(), RowOutcome::Waiting);
        FailedCount = 0;
        showCounters();
    }
    const int rows = gridStatus->rowCount();
    // A maximum of at least 1 keeps the bar a real range even when there are no rows.
    ui->pbar->setMaximum(qMax(rows, 1));
    const qint64 startMs = seams().monotonicMs();
    for (int i = 0; i < rows; ++i) {
        // Events are pumped before each row so that a Cancel press or a close sets the flags read
        // below.
        seams().pumpEvents();
        // On resume only grey-ball rows run again. The other rows keep their outcome but still
        // advance the bar.
        if (!ResumeRequested || gridStatus->ball(i) == GridPicture::GreyBall) {
            // Cancel is seen only between computers, so the row in hand always finishes first.
            // Next and Back are enabled again when the run stops here.
            if (CancelRequested.requested) {
                if (!closing_.kept())
                    wizardMessage(QStringLiteral("Cancelling Runline Agent operation as requested.."),
                                  MsgStyle::Information);
                CancelRequested.requested = false;
                ui->butCancel->setText(QStringLiteral("&Close"));
                butNext[PageStatus]->setEnabled(true);
                butBack[PageStatus]->setEnabled(true);
                return;
            }
            const RowOutcome outcome = rowSteps(i, runOptions_.pingFirst);
            // A computer whose steps the wizard's close ended has no outcome of its own.
            if (markStopped(i))
                continue;
            outcomes_[i] = outcome;
            countRow(outcome, +1);
        }
        showProgress(i + 1, startMs);
    }
    // A Cancel pressed during the last computer has nothing left to stop; it must not hang over
    // the retries that follow.
    CancelRequested.requested = false;
}

void frmDeploy::gridStatus_MouseUp(double xTwips, double yTwips) {
    if (RunInProgress || retryBusy_)
        return;
    const CloseWaits closing(*this);
    const int row = gridStatus->retryRowAt(xTwips, yTwips);
    if (row < 0 || row >= outcomes_.size())
        return;
    gridStatus->selectRow(row);
    if (gridStatus->retry(row) != GridPicture::Retry)
        return;
    // The button is drawn pressed for 200 ms before the retry starts.
    gridStatus->setRetry(row, GridPicture::RetryDown);
    gridStatus->repaintNow();
    seams().sleepMs(200);
    gridStatus->setRetry(row, GridPicture::Retry);
    RunOptions options = retakenRunOptions();
    if (!runAllowed(options))
        return;
    runOptions_ = std::move(options);

    retryBusy_ = true;
    lockPages(true);
    refreshStartButton();
    // Next's state is kept here because the retry disables it, and the saved state is put back
    // afterwards.
    const bool resumable = butNext[PageStatus]->isEnabled();
    butNext[PageStatus]->setEnabled(false);
    CancelRequested.requested = false;
    try {
        // A computer that does not answer stays where it was counted, as any failure does.
        RowOutcome outcome = rowSteps(row, true);
        if (markStopped(row))
            outcome = RowOutcome::Failed;
        // The row's count follows its latest outcome, whatever its text says by now: it leaves
        // the counter it was counted in for the one of the new outcome. A retry that fails again
        // (not online or failed, either way) changes no counter.
        const RowOutcome before = outcomes_[row];
        const auto isFailure = [](RowOutcome o) {
            return o == RowOutcome::NotOnline || o == RowOutcome::Failed;
        };
        // For example, Failed then Succeeded takes 1 from Failed and adds 1 to Success, while
        // NotOnline then Failed moves nothing. A row still at Waiting was never counted, so it
        // takes its outcome with no counter change. A success also removes the retry button.
        const bool moves = outcome != before && !(isFailure(outcome) && isFailure(before));
        if (moves) {
            if (before != RowOutcome::Waiting) {
                countRow(before, -1);
                countRow(outcome, +1);
            }
            outcomes_[row] = outcome;
            if (outcome == RowOutcome::Succeeded)
                gridStatus->setRetry(row, GridPicture::None);
            showCounters();
        }
    } catch (const RunlineError& error) {
        const QString text = unexpectedErrorText(error, QStringLiteral("GridStatus"));
        WriteTrace(text);
        wizardMessage(text, MsgStyle::Exclamation);
    }
    // Cancel is cleared again because resumeRun does not clear it; a press left over would
    // otherwise end a following Resume at its first row.
    CancelRequested.requested = false;
    retryBusy_ = false;
    butNext[PageStatus]->setEnabled(resumable);
    endRun();
}

} // namespace rl
