/*
 * The wizard window. It builds its form, gathers the form's control arrays under their design
 * names, connects every handler to the page procedures, and sets up its pages. The tab pages are a
 * mode page, three method pages (directory, import, manual), a confirm page and a status page.
 * They start hidden and appear as the operation and method options are chosen; each page's Next
 * and Back buttons share that page's index and move between the pages. wizardMessage holds a
 * CloseWaits on every open wizard while its box stands, and closeEvent hides rather than closes a
 * window while such a wait or a run is in progress.
 */
#include "admin/deploy/frmDeploy.h"

#include "ui_frmDeploy.h"

#include "admin/deploy/directorybrowser.h"
#include "admin/deploy/statusgrid.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "common/twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>

#include <deque>

namespace rl {
namespace {

// Message-box text separates paragraphs with CR LF pairs; label text uses plain line feeds.
const QString kBlankLine = QStringLiteral("\r\n\r\n");
const QString kLabelBlankLine = QStringLiteral("\n\n");

// The form's control arrays are laid out in the form file as name_index; they are known by the
// design's names, name(index), from here on.
template <typename T, std::size_t N>
void collect(std::array<T*, N>& array, QWidget* form, const char* name, std::initializer_list<int> indexes) {
    // Each index must be below N. The control named name_index is stored at array[index], so the
    // array's slot order follows the form's numbering, not the search order.
    for (const int index : indexes) {
        auto* control =
            form->findChild<T*>(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index));
        Q_ASSERT(control);
        // For example "butNext_3" becomes "butNext(3)", so a later findChild by the form-file name
        // no longer finds it.
        control->setObjectName(QString::fromLatin1(name) + QStringLiteral("(%1)").arg(index));
        array[static_cast<std::size_t>(index)] = control;
    }
}

// This overload asks for every index from 0 to N-1, so the form must hold all N controls of that
// array.
template <typename T, std::size_t N> void collect(std::array<T*, N>& array, QWidget* form, const char* name) {
    for (std::size_t i = 0; i < N; ++i)
        collect(array, form, name, {static_cast<int>(i)});
}

// A highlight frame is "shown" when its border is drawn.
void showShape(QFrame* shape, bool shown) {
    // The frame stays in the layout either way; only its border comes and goes.
    shape->setFrameShape(shown ? QFrame::Box : QFrame::NoFrame);
}

// The wizards open now: the console keeps one, a test may hold several.
QList<frmDeploy*>& openWizards() {
    // The constructor adds each wizard here and the destructor removes it, so the list holds only
    // live windows.
    static QList<frmDeploy*> wizards;
    return wizards;
}

} // namespace

MsgAnswer wizardMessage(const QString& text, int style) {
    // The code that raised the box goes on with the window it had, however it was closed meanwhile.
    std::deque<frmDeploy::CloseWaits> standing;
    // The list is copied so a wizard leaving it while the box stands cannot disturb the loop. A
    // deque never moves elements it already holds, so each CloseWaits stays where it was built
    // until the function returns.
    for (frmDeploy* wizard : QList<frmDeploy*>(openWizards()))
        standing.emplace_back(*wizard);
    return showMessageBox(messageBoxRequest(text, AppTitle, style));
}

// The wizard registers itself before anything else, so a box raised during construction (Form_Load
// raises one) already finds it in openWizards.
frmDeploy::frmDeploy(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::frmDeploy>()) {
    openWizards() << this;
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    collectControlArrays();
    statusPanel_ = new QLabel(ui->StatusBar);
    statusPanel_->setObjectName(QStringLiteral("StatusBarPanel1"));
    statusPanel_->setTextFormat(Qt::PlainText);
    ui->StatusBar->addWidget(statusPanel_, 1);
    gridStatus = std::make_unique<StatusGrid>(ui->gridStatus);
    directory_ = createDirectoryBrowser(*this);
    // The note about the missing directory shows exactly when createDirectoryBrowser returned
    // nothing.
    ui->labDirectoryMissing->setVisible(!directory_);
    // The tab strip always shows the arrow, whatever pointer the page it leaves had set.
    ui->SSTab1->tabBar()->setCursor(Qt::ArrowCursor);
    // Handlers are connected only after collectControlArrays, because their lambdas index the
    // control arrays.
    connectHandlers();
    setUpToolTips();
    Form_Load();
}

frmDeploy::~frmDeploy() {
    openWizards().removeOne(this);
}

void frmDeploy::collectControlArrays() {
    collect(optionOperation, this, "optionOperation");
    collect(optionMode, this, "optionMode");
    collect(labMode, this, "labMode");
    collect(labChosenSite, this, "labChosenSite");
    collect(butNext, this, "butNext");
    collect(butBack, this, "butBack");
    collect(labStatusPane, this, "labStatusPane");
    collect(shapeOpHilight, this, "shapeOpHilight");
    collect(shapeHilight, this, "shapeHilight");
    collect(imgMisc, this, "imgMisc");
    collect(labImport, this, "labImport");
    // Only these labMisc indexes and frameMisc index 4 exist on the form; the other slots stay
    // null.
    collect(labMisc, this, "labMisc", {2, 8, 9, 13});
    collect(frameMisc, this, "frameMisc", {4});
    collect(butListViewControl, this, "butListViewControl");
    collect(butTreeControl, this, "butTreeControl");
}

void frmDeploy::connectHandlers() {
    // Each operation option sits in its own highlight frame; they still exclude one another.
    auto* operations = new QButtonGroup(this);
    for (QRadioButton* option : optionOperation)
        operations->addButton(option);
    for (int i = 0; i < 3; ++i) {
        // toggled fires both for the option turning off and for the one turning on; acting only on
        // the latter runs each handler once per choice.
        connect(optionOperation[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionOperation_Click(i);
        });
        connect(optionMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionMode_Click(i);
        });
    }
    // There are six Next and six Back buttons, one per page index from PageMode to PageStatus.
    for (int i = 0; i < 6; ++i) {
        connect(butNext[i], &QPushButton::clicked, this, [this, i] { butNext_Click(i); });
        connect(butBack[i], &QPushButton::clicked, this, [this, i] { butBack_Click(i); });
    }
    connect(ui->butCancel, &QPushButton::clicked, this, &frmDeploy::butCancel_Click);
    connect(ui->butConfirmRemove, &QPushButton::clicked, this, &frmDeploy::butConfirmRemove_Click);
    connect(ui->SSTab1, &QTabWidget::currentChanged, this, [this](int page) {
        // shownPage_ is updated before SSTab1_Click runs, so the handler already sees the new page
        // as shown.
        const int previous = shownPage_;
        shownPage_ = page;
        SSTab1_Click(previous);
    });
    connectOptionHandlers();
    connectListHandlers();
    connectRunHandlers();
}

void frmDeploy::Form_Load() {
    setCursor(Qt::ArrowCursor);
    // When the option was not checked already, this emits toggled and so runs
    // optionOperation_Click(0), which puts the wizard in DEPLOY mode before the labels are filled.
    optionOperation[0]->setChecked(true);

    labMode[5]->setText(QStringLiteral(
        "What would you like to to do?  Deploy, Check or Remove the Agent across a number of computers?"));
    labMode[2]->setText(
        QStringLiteral(
            "This method allows you to browse the Active Directory Domain that this computer is joined to "
            "and "
            "select computers from the various containers. As well as being able to filter the possible "
            "computers by name, computers can also be filtered by several other attributes stored in the "
            "Active Directory such as their Operating System.") +
        kLabelBlankLine +
        QStringLiteral(
            "Note that this is purely a read-only operation with the Active Directory used only as a "
            "convenient way to select a list of computer names - no changes are made to the Active "
            "Directory"));
    labMode[3]->setText(QStringLiteral(
        "Use this method to import a list of computers from a pre-existing text file. As well as any plain "
        "text file containing a single computer name per line, files created by the 'Export List' function "
        "of the Active Directory Users & Computers MMC snap-in are also suitable."));
    labImport[0]->setText(
        QStringLiteral("Please click the 'Select file to import...' button to choose the file from which you "
                       "wish to import computer names or IP addresses from.") +
        kLabelBlankLine +
        QStringLiteral(
            "The file should be plain text and, ideally, contain just a single computer name or IP "
            "address per line. Were additional fields are present on a line, the computer name or "
            "address will be presumed to be from the beginning of ") +
        QStringLiteral("the line up until the first delimiter (any non valid name or IP address character)"));
    labImport[1]->setText(QStringLiteral(
        "The first few computer names found in the file are shown below, along with a count of the total "
        "number of lines read and those skipped as they were found to be duplicates or otherwise invalid. "
        "Please confirm that the details look correct and, when ready, click the 'Next' button"));

    readSites();

    // The button is moved off-screen so it can take the focus without being seen.
    ui->butHide->move(-500, -500);
    ui->ListView1->setColumnCount(2);
    ui->ListView1->setHeaderLabels({QStringLiteral("Computer"), QStringLiteral("O/S")});
    ui->ListView1->setColumnWidth(0, pixelsFromTwipsX(1950, *ui->ListView1));
    ui->ListView1->setColumnWidth(1, pixelsFromTwipsX(2200, *ui->ListView1));

    // Pages 0, 1, 2, 3 and 5 start with Next and Back disabled; page 4 (confirm) keeps its Next as
    // the form set it until refreshStartButton decides, and the import and confirm Back buttons
    // are enabled next.
    for (const int i : {0, 1, 2, 3, 5}) {
        butNext[i]->setEnabled(false);
        butBack[i]->setEnabled(false);
    }
    butBack[2]->setEnabled(true);
    butBack[4]->setEnabled(true);
    // Every page after the mode page is hidden, so the mode page is the only tab shown at first.
    for (int page = PageDirectory; page <= PageStatus; ++page)
        ui->SSTab1->setTabVisible(page, false);
    ui->SSTab1->setCurrentIndex(PageMode);
    labMisc[2]->hide();
    labMisc[8]->hide();
    labMisc[9]->hide();
    labMisc[13]->hide();
    ui->lstSample->hide();
    ui->chkIgnoreHeader->setEnabled(false);
    labImport[1]->hide();
    // Both calls set the dependent buttons for the empty starting state: no typed host name and no
    // selected computers.
    txtManualHostname_Change();
    refreshStartButton();

    // The window is shown and painted before the modal box, so the wizard is drawn behind it.
    show();
    repaint();
    wizardMessage(
        QStringLiteral(
            "The Runline Agent Maintenance Wizard allows you to easily deploy, remove or check the "
            "status of the Runline Agent software on a collection of computers.") +
            kBlankLine +
            QStringLiteral(
                "The Wizard provides a convenient means to manage the Agent on small to medium-sized Runline "
                "Sites without the complexity normally associated with more traditional application "
                "deployment "
                "and maintenance methods such as login scripts, Group Policy or specialist toolsets such as "
                "Microsoft's SCCM/SMS that are best employed for larger Runline Agent Sites.") +
            kBlankLine +
            QStringLiteral(
                "The Agent computers to act upon can be selected in a number of ways: Via your Active "
                "Directory, importation from a text file or manual entry") +
            kBlankLine +
            QStringLiteral(
                "Simply follow the instructions on each of tabs to be guided through the process."),
        MsgStyle::Information);
}

void frmDeploy::optionOperation_Click(int index) {
    // The tables are indexed by operation: 0 deploy, 1 check, 2 remove. "&&" shows as a single
    // ampersand in a tab text or group title.
    static const char* const modes[] = {"DEPLOY", "CHECK", "REMOVE"};
    static const char* const confirmTabs[] = {"(3) Confirm && Deploy!", "(3) Confirm && Check!",
                                              "(3) Confirm && REMOVE!"};
    static const char* const totals[] = {
        "Total computers to deploy Agent to:", "Total computers to check Agent on:",
        "Total computers to remove Agent from:"};
    static const char* const successes[] = {
        "Successful deployments:", "Successfully checked:", "Successful removals:"};
    static const char* const failures[] = {"Failed deployments:", "Failed checks:", "Failed removals:"};
    static const char* const frames[] = {" Confirm selection, set options && deploy ",
                                         " Confirm selection, set options && check ",
                                         " Confirm selection, set options && REMOVE "};
    // An index outside 0..2 returns before anything changes.
    if (index < 0 || index > 2)
        return;
    OperationMode = QString::fromLatin1(modes[index]);
    ui->comboSites->setVisible(index == 0);
    if (index == 0)
        labMode[0]->setVisible(true);
    showShape(shapeHilight[0], index == 0);
    for (int i = 0; i < 3; ++i)
        showShape(shapeOpHilight[i], i == index);
    QPalette palette = labMode[0]->palette();
    // The mode line is drawn red for a removal and dark blue otherwise.
    palette.setColor(QPalette::WindowText, index == 2 ? QColor(255, 0, 0) : QColor(0, 0, 0xC0));
    labMode[0]->setPalette(palette);
    ui->SSTab1->setTabText(PageConfirm, QString::fromLatin1(confirmTabs[index]));
    labStatusPane[0]->setText(QString::fromLatin1(totals[index]));
    labStatusPane[1]->setText(QString::fromLatin1(successes[index]));
    labStatusPane[2]->setText(QString::fromLatin1(failures[index]));
    frameMisc[4]->setTitle(QString::fromLatin1(frames[index]));

    // For a deployment, the Site choice decides the rest; checks and removals need no Site, so
    // their state is set directly here.
    if (index == 0) {
        // The Site list decides the method options, Next and the Site line.
        comboSites_Click();
    } else {
        showShape(shapeHilight[0], false);
        for (int i = 0; i < 3; ++i)
            optionMode[i]->setEnabled(i != 0 || directory_);
        for (int i = 1; i <= 4; ++i)
            labMode[i]->setEnabled(true);
        const int method = methodChosen();
        butNext[0]->setEnabled(method >= 0);
        if (method >= 0)
            ui->SSTab1->setTabVisible(method + 1, true);
        setChosenSiteLine(
            QStringLiteral("Agent software will be ") +
                (index == 1 ? QStringLiteral("checked on the") : QStringLiteral("REMOVED from the")) +
                QStringLiteral(" selected computers"),
            index == 1 ? QColor(0xFF, 0xFF, 0xC0) : QColor(0xFF, 0x80, 0x80));
    }
    UpdateCaptions();
    refreshStartButton();
    // The focus is moved only once the window is visible; during Form_Load the window is not yet
    // shown.
    if (isVisible())
        ui->butHide->setFocus();
}

void frmDeploy::optionMode_Click(int index) {
    if (index < 0 || index > 2)
        return;
    // Only the chosen method's tab is shown, and it stays disabled until Next on the mode page
    // enables it.
    for (int method = 0; method < 3; ++method)
        ui->SSTab1->setTabVisible(method + 1, method == index);
    ui->SSTab1->setTabEnabled(index + 1, false);
    // The pointer takes the place of the chosen option's marker.
    auto* grid = static_cast<QGridLayout*>(ui->layoutMethods);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(optionMode[index]), &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(imgMisc[3]);
    grid->addWidget(imgMisc[3], row, 0);
    for (int i = 0; i < 3; ++i)
        imgMisc[i]->setVisible(i != index);
    imgMisc[3]->show();
    butNext[0]->setEnabled(true);
}

// Returns the first checked method option, or -1 when none is checked.
int frmDeploy::methodChosen() const {
    for (int i = 0; i < 3; ++i)
        if (optionMode[i]->isChecked())
            return i;
    return -1;
}

// An invalid colour restores the wizard's own window colour on every copy of the Site line.
void frmDeploy::setChosenSiteLine(const QString& text, const QColor& backColour) {
    for (QLabel* line : labChosenSite) {
        line->setText(text);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window,
                         backColour.isValid() ? backColour : this->palette().color(QPalette::Window));
        line->setPalette(palette);
    }
}

// index is the page the Next button sits on.
void frmDeploy::butNext_Click(int index) {
    switch (index) {
    case PageMode: {
        const int method = methodChosen();
        if (method < 0)
            return;
        ui->SSTab1->setTabEnabled(method + 1, true);
        ui->SSTab1->setCurrentIndex(method + 1);
        // Method 0 (directory) hands control to the browser; method 2 (manual) puts the cursor in
        // the host-name box.
        if (method == 0) {
            repaint();
            if (directory_)
                directory_->enter();
        } else if (method == 2) {
            ui->txtManualHostname->setFocus();
        }
        break;
    }
    case PageDirectory:
    case PageImport:
    case PageManual: {
        ui->SSTab1->setTabVisible(PageConfirm, true);
        ui->SSTab1->setCurrentIndex(PageConfirm);
        // The run counters are reset every time the confirm page is entered from a method page.
        SuccessCount = FailedCount = NotOnlineCount = 0;
        if (index == PageDirectory) {
            UpdateStatus(QString());
            // Each method fills the confirm list its own way: the browser's selection, a copy of
            // the import sample, or the typed names in list order.
            ui->lstSelected->setNames(directory_ ? directory_->selectedComputers() : QStringList());
            butBack[4]->setEnabled(true);
        } else if (index == PageImport) {
            ui->lstSelected->copyFrom(*ui->lstSample);
        } else {
            QStringList typed;
            for (int i = 0; i < ui->lstComputers->count(); ++i)
                typed << ui->lstComputers->item(i)->text();
            ui->lstSelected->setNames(typed);
        }
        refreshStartButton();
        break;
    }
    case PageConfirm:
        startRun();
        break;
    case PageStatus:
        resumeRun();
        break;
    default:
        break;
    }
}

void frmDeploy::butBack_Click(int index) {
    switch (index) {
    case PageDirectory:
    case PageImport:
    case PageManual:
        ui->SSTab1->setCurrentIndex(PageMode);
        break;
    case PageConfirm: {
        // Back from the confirm page returns to the method page that is checked; with none checked
        // it stays.
        const int method = methodChosen();
        if (method >= 0)
            ui->SSTab1->setCurrentIndex(method + 1);
        break;
    }
    case PageStatus:
        ui->SSTab1->setCurrentIndex(PageConfirm);
        break;
    default:
        break;
    }
}

void frmDeploy::SSTab1_Click(int /*previousPage*/) {
    const int page = ui->SSTab1->currentIndex();
    // Entering a method page enables its Back button, which Form_Load left disabled.
    if (page >= PageDirectory && page <= PageManual)
        butBack[page]->setEnabled(true);
}

void frmDeploy::butCancel_Click() {
    // During a run on the status page, Cancel only sets the cancel request; the run itself acts on
    // it.
    if (ui->SSTab1->currentIndex() == PageStatus && RunInProgress) {
        CancelRequested.requested = true;
        return;
    }
    // The close confirmation is itself a box, so the wizard is held by a CloseWaits while it
    // stands.
    const CloseWaits closing(*this);
    if (wizardMessage(QStringLiteral("Are you sure you wish to close the Runline Agent Maintenance Wizard?"),
                      MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2) == MsgAnswer::Yes)
        close();
}

void frmDeploy::closeEvent(QCloseEvent* event) {
    // A run (or a retry) cannot be left half done inside its handler, and its computer may keep a
    // step waiting for minutes (a logon, a copy, an install): that step is ended where it stands,
    // as the program's end ends it, the window goes at once, and it closes for good once the run
    // has unwound. While one of the wizard's boxes stands, or a handler that raises boxes around a
    // run (CloseWaits), the window goes the same way and closes once the last has ended: deleted
    // meanwhile, the code waiting in the box would go on with the freed window.
    const bool stepsRunning = RunInProgress || retryBusy_;
    if (stepsRunning || closing_.waiting()) {
        CancelRequested.requested = true;
        closing_.keep();
        // stopping_ keeps the trace line and StopRemoteSteps to one call, however often the window
        // is closed during the same run.
        if (stepsRunning && !stopping_) {
            stopping_ = true;
            WriteTrace(QStringLiteral(
                "The wizard was closed during a run: the current computer's steps are stopped"));
            StopRemoteSteps(true);
        }
        hide();
        // Ignoring the event keeps the object alive; the window is only hidden.
        event->ignore();
        return;
    }
    event->accept();
}

void frmDeploy::butConfirmRemove_Click() {
    // The list is disabled while the selected rows are removed, and the Start button is then
    // re-checked against the new count.
    ui->lstSelected->setEnabled(false);
    ui->lstSelected->removeSelected();
    ui->lstSelected->setEnabled(true);
    refreshStartButton();
}

void frmDeploy::UpdateStatus(const QString& text) {
    // The panel is written only when the text changes.
    if (statusPanel_->text() != text)
        statusPanel_->setText(text);
}

QString frmDeploy::statusText() const {
    return statusPanel_->text();
}

void frmDeploy::refreshStartButton() {
    // A run needs computers, and a deployment a Site to bind them to: without one the installer
    // would be given an empty message location and report success.
    const bool ready =
        ui->lstSelected->count() > 0 && (OperationMode != QLatin1String("DEPLOY") || siteChosen());
    // Start also stays disabled while a run or a retry is in progress.
    butNext[PageConfirm]->setEnabled(ready && !RunInProgress && !retryBusy_);
}

void frmDeploy::lockPages(bool locked) {
    // Locking saves each page's enabled state from PageMode to PageConfirm and then disables it;
    // unlocking restores the saved states. The calls must alternate, since a second lock would
    // save the disabled states.
    for (int page = PageMode; page <= PageConfirm; ++page) {
        if (locked) {
            pageEnabledBeforeLock_[static_cast<std::size_t>(page)] = ui->SSTab1->isTabEnabled(page);
            ui->SSTab1->setTabEnabled(page, false);
        } else {
            ui->SSTab1->setTabEnabled(page, pageEnabledBeforeLock_[static_cast<std::size_t>(page)]);
        }
    }
}

} // namespace rl
