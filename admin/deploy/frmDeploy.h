#pragma once

#include "admin/data/message.h"
#include "admin/deploy/deploysites.h"
#include "admin/deploy/remotesteps.h"
#include "common/closewait.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace Ui {
class frmDeploy;
}

namespace rl {

class DirectoryBrowser;
class StatusGrid;

/// The wizard's message box: owned by the wizard and titled AppTitle; unlike the main window's it
/// does not hold off the Site refresh. style is the classic combined number (MsgStyle).
MsgAnswer wizardMessage(const QString& text, int style);

/// The agent maintenance wizard: choose an operation, a Site and computers, confirm them with the
/// run options, and watch the run in the status grid. Pages of SSTab1: 0 mode, 1 directory, 2
/// import, 3 manual entry, 4 confirmation, 5 status. The console keeps one reference to the open
/// wizard; the window deletes itself when closed.
class frmDeploy : public QWidget {
    Q_OBJECT
public:
    enum Page {
        PageMode = 0,
        PageDirectory = 1,
        PageImport = 2,
        PageManual = 3,
        PageConfirm = 4,
        PageStatus = 5
    };

    /// How a row of the last run ended: the counter it went into, so a retry moves exactly that one.
    enum class RowOutcome { Waiting, NotOnline, Failed, Succeeded, Unknown };

    explicit frmDeploy(QWidget* parent = nullptr);
    ~frmDeploy() override;

    // Navigation and mode (pages 0 and 4, the Close button).
    void Form_Load();
    void optionOperation_Click(int index);
    void optionMode_Click(int index);
    void butNext_Click(int index);
    void butBack_Click(int index);
    void butCancel_Click();
    void butConfirmRemove_Click();
    void SSTab1_Click(int previousPage);
    void UpdateCaptions();
    /// The first panel of the status bar, rewritten only when the text differs.
    void UpdateStatus(const QString& text);
    QString statusText() const;

    // The Site list and the run options.
    void comboSites_Click();
    void chkIntegratedCreds_Click();
    void chkAlternatePollRate_Click();
    void CheckPollRate();

    // The run and the retry.
    void DeployAgent();
    /// A click on the status grid at a position in twips from its rows' top-left corner.
    void gridStatus_MouseUp(double xTwips, double yTwips);

    // Import and manual entry.
    void butSelect_Click();
    void chkIgnoreHeader_Click();
    void butManualAdd_Click();
    void butManualRemove_Click();
    void txtManualHostname_Change();

    std::unique_ptr<Ui::frmDeploy> ui;
    std::array<QRadioButton*, 3> optionOperation{};
    std::array<QRadioButton*, 3> optionMode{};
    std::array<QLabel*, 6> labMode{};
    std::array<QLabel*, 4> labChosenSite{};
    std::array<QPushButton*, 6> butNext{};
    std::array<QPushButton*, 6> butBack{};
    std::array<QLabel*, 3> labStatusPane{};
    std::array<QFrame*, 3> shapeOpHilight{};
    std::array<QFrame*, 1> shapeHilight{};
    std::array<QLabel*, 4> imgMisc{};
    std::array<QLabel*, 2> labImport{};
    /// Only 2, 8, 9 and 13 exist.
    std::array<QLabel*, 14> labMisc{};
    /// Only 4 exists.
    std::array<QGroupBox*, 5> frameMisc{};
    std::array<QPushButton*, 3> butListViewControl{};
    std::array<QPushButton*, 7> butTreeControl{};
    std::unique_ptr<StatusGrid> gridStatus;

    /// "DEPLOY", "CHECK" or "REMOVE".
    QString OperationMode;
    /// Set by Cancel during a run; the run reads it between computers.
    CancelFlag CancelRequested;
    bool ResumeRequested = false;
    bool RunInProgress = false;
    qint16 SuccessCount = 0;
    qint16 FailedCount = 0;
    qint16 NotOnlineCount = 0;
    /// Installs or removals still running when their wait ended: neither failed nor succeeded.
    qint16 UnknownCount = 0;
    /// The share Sites of the Sites file and the ones offered in comboSites.
    SiteChoices DeploySites;

    /// The options of the run in the grid: taken at Start and again at each retry and Resume; a
    /// run keeps them while it holds the pages locked.
    const RunOptions& runOptions() const { return runOptions_; }
    RowOutcome rowOutcome(int row) const;
    /// Where the agent's package is taken from and which SSH port the computers answer on; the
    /// console's own folder and port 22 unless set (tests and unusual networks).
    void setAgentInstallFolder(const QString& folder) { agentInstallFolder_ = folder; }
    void setSshPort(int port) { sshPort_ = port; }

    /// While one lives, a close of the wizard waits for it (see rl::KeptClose): each of the
    /// wizard's boxes holds one while it stands, and so does each handler that may stand in a box
    /// before, during or after its work (Start, Resume, a retry, the close question, the import's
    /// file dialog), so that the work's end never outlives the window.
    class CloseWaits : public CloseWait {
    public:
        explicit CloseWaits(frmDeploy& wizard) : CloseWait(wizard, wizard.closing_) {}
    };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void collectControlArrays();
    void connectHandlers();
    void connectOptionHandlers();
    void connectListHandlers();
    void connectRunHandlers();
    /// Start and Resume (Next on pages 4 and 5).
    void startRun();
    void resumeRun();
    void setUpToolTips();
    void readSites();
    void setChosenSiteLine(const QString& text, const QColor& backColour);
    bool siteChosen() const;
    int methodChosen() const;
    /// Start is possible with computers to visit and, for DEPLOY, a Site.
    void refreshStartButton();
    /// Nothing on pages 0 to 4 can change while a run or a retry goes on.
    void lockPages(bool locked);
    /// The options as the pages say now, for a run of this operation.
    RunOptions takeRunOptions(const QString& operation) const;
    /// Before a retry or a Resume: the options are read again, so what was typed after a failure
    /// (the right password) is used; the operation stays the one the grid's rows were made by.
    RunOptions retakenRunOptions() const;
    /// Start's checks, made again before a Resume or a retry: the alternate credentials still at
    /// their placeholders, or a Site folder the agent cannot be given, are refused with a message
    /// before any computer is logged on to; and a wizard closed meanwhile starts nothing.
    bool runAllowed(const RunOptions& options);
    /// One computer's steps, a run's or a retry's: the echo first when checkFirst (NotOnline when it
    /// goes unanswered), the logon, the copy when deploying, then the agent operation, whose result
    /// gives the outcome (0 a success, kResultUnknown a result not known, anything else a failure).
    RowOutcome rowSteps(int row, bool checkFirst);
    /// Adds change to the counter of the outcome.
    void countRow(RowOutcome outcome, int change);
    void showCounters();
    void showProgress(int handled, qint64 startMs);
    /// After a run or a retry: the pages come back, and the steps reach computers again.
    void endRun();
    /// After a computer's steps: when the wizard was closed during them, its row says the run was
    /// stopped there (whatever the ended step wrote); true then.
    bool markStopped(int row);
    /// True when the key is swallowed.
    bool txtManualHostname_KeyPress(QKeyEvent* event);
    /// The import of a file the administrator chose (shown by its native name).
    void importFile(const QString& name, const QString& shownName);
    template <typename Work> auto importOffThread(const QString& shownName, Work work);

    RunOptions runOptions_;
    QVector<RowOutcome> outcomes_;
    bool retryBusy_ = false;
    /// The wizard was closed while a CloseWaits stood (kept()): it closes when the last one ends.
    rl::KeptClose closing_;
    /// The wizard was closed during a run: the steps on the computers are being stopped.
    bool stopping_ = false;
    int shownPage_ = PageMode;
    std::array<bool, 5> pageEnabledBeforeLock_{};
    QString agentInstallFolder_;
    int sshPort_ = 22;
    QString importFileName_;
    QString firstImportedName_;
    QLabel* statusPanel_ = nullptr;
    std::unique_ptr<DirectoryBrowser> directory_;
};

} // namespace rl
