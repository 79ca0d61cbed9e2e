// The Site list of page 0 and the run options of page 4.

#include "admin/deploy/frmDeploy.h"

#include "ui_frmDeploy.h"

#include "admin/data/sitesfile.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tracelog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace rl {

// The scroll bar writes its value into the box only while the bar is enabled, so the box and the
// bar follow the poll-rate tick together. In the box, leaving it and pressing Return or Enter both
// run CheckPollRate. Focus-out still returns false, while Return and Enter return true. Any other
// key press goes to refusesTypedKey with a test that passes only the digits 0 to 9.
void frmDeploy::connectOptionHandlers() {
    connect(ui->comboSites, &QComboBox::currentIndexChanged, this, [this] { comboSites_Click(); });
    connect(ui->chkIntegratedCreds, &QCheckBox::toggled, this, &frmDeploy::chkIntegratedCreds_Click);
    connect(ui->chkAlternatePollRate, &QCheckBox::toggled, this, &frmDeploy::chkAlternatePollRate_Click);
    connect(ui->UpDownPoll, &QScrollBar::valueChanged, this, [this](int value) {
        if (ui->UpDownPoll->isEnabled())
            ui->txtPollRate->setText(QString::number(value));
    });
    EventHook::install(ui->txtPollRate, [this](QEvent* event) {
        if (event->type() == QEvent::FocusOut) {
            CheckPollRate();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CheckPollRate();
            return true;
        }
        return refusesTypedKey(event, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    });
}

// When the Sites cannot be read, records stays empty and the list offers only its prompt. Each
// item's data is the Site's index plus one, and the prompt's data is 0. For example, offered
// indexes {2, 5} give items with data 0, 3 and 6, and takeRunOptions subtracts the one again.
// Signals are blocked while the list is refilled, so comboSites_Click runs just once, at the end,
// for the prompt.
void frmDeploy::readSites() {
    QList<Site> records;
    try {
        records = ReadSitesRecords();
    } catch (const RunlineError& error) {
        // The wizard still opens: checking and removing need no Site.
        const QString text = unexpectedErrorText(error, QStringLiteral("Form_Load"));
        WriteTrace(text);
        wizardMessage(text, MsgStyle::Exclamation);
    }
    DeploySites = siteChoicesFrom(records);
    const QSignalBlocker quiet(ui->comboSites);
    ui->comboSites->clear();
    ui->comboSites->addItem(
        QStringLiteral(
            "Please choose the UNC-based Runline Site that the selected computers will be associated with"),
        0);
    for (const int index : DeploySites.offered)
        ui->comboSites->addItem(siteEntryText(DeploySites.sites[index]), index + 1);
    ui->comboSites->setCurrentIndex(0);
    comboSites_Click();
}

// Index 0 is the prompt, so any later item is a chosen Site.
bool frmDeploy::siteChosen() const {
    return ui->comboSites->currentIndex() > 0;
}

void frmDeploy::comboSites_Click() {
    const bool chosen = siteChosen();
    // The list is shown only for DEPLOY; checking and removing need no Site.
    if (OperationMode == QLatin1String("DEPLOY")) {
        shapeHilight[0]->setFrameShape(chosen ? QFrame::NoFrame : QFrame::Box);
        // The first mode button also needs directory_; the other two need only a Site.
        for (int i = 0; i < 3; ++i)
            optionMode[i]->setEnabled(chosen && (i != 0 || directory_));
        for (int i = 1; i <= 4; ++i)
            labMode[i]->setEnabled(chosen);
        const int method = methodChosen();
        butNext[0]->setEnabled(chosen && method >= 0);
        if (!chosen) {
            for (int page = PageDirectory; page <= PageManual; ++page)
                ui->SSTab1->setTabVisible(page, false);
        } else {
            // methodChosen gives a value below 0 when no method is picked; otherwise the tab shown
            // is the one at the method's index plus one.
            if (method >= 0)
                ui->SSTab1->setTabVisible(method + 1, true);
            setChosenSiteLine(chosenSiteLine(ui->comboSites->currentText()), QColor());
        }
    }
    // This runs in every mode, whether or not the Site controls above were touched.
    refreshStartButton();
}

// takeRunOptions reads the same tick as useAlternateCredentials, so the name and password boxes
// are enabled exactly when they will be used.
void frmDeploy::chkIntegratedCreds_Click() {
    const bool ticked = ui->chkIntegratedCreds->isChecked();
    ui->txtAlternateUser->setEnabled(ticked);
    ui->txtAlternatePassword->setEnabled(ticked);
}

void frmDeploy::chkAlternatePollRate_Click() {
    const bool ticked = ui->chkAlternatePollRate->isChecked();
    ui->txtPollRate->setEnabled(ticked);
    ui->UpDownPoll->setEnabled(ticked);
}

void frmDeploy::CheckPollRate() {
    const QString checked = checkedPollRateText(ui->txtPollRate->text());
    if (checked != ui->txtPollRate->text())
        ui->txtPollRate->setText(checked);
    // The blocker keeps the bar's valueChanged handler from writing the value back into the box
    // that was just checked.
    const QSignalBlocker quiet(ui->UpDownPoll);
    ui->UpDownPoll->setValue(pollRateOf(checked));
}

// Copies the controls' state into one RunOptions, which the run then reads in place of the pages.
// The slot is checked against the Site count before it is used, and a Site folder is set only for
// DEPLOY; every other case leaves the folder empty. An unticked poll-rate box gives a rate of 1.
RunOptions frmDeploy::takeRunOptions(const QString& operation) const {
    RunOptions options;
    options.operationMode = operation;
    const int slot = ui->comboSites->currentData().toInt();
    if (operation == QLatin1String("DEPLOY") && slot >= 1 && slot <= DeploySites.sites.size())
        options.siteFolder = DeploySites.sites[slot - 1].downloadFolder;
    options.sites = DeploySites.sites;
    // The number the box holds, within 1..60, whatever was pasted into it.
    options.pollRate = ui->chkAlternatePollRate->isChecked() ? pollRateOf(ui->txtPollRate->text()) : 1;
    options.useAlternateCredentials = ui->chkIntegratedCreds->isChecked();
    options.alternateUser = ui->txtAlternateUser->text();
    options.alternatePassword = ui->txtAlternatePassword->text();
    options.enableDebug = ui->chkEnableDebug->isChecked();
    options.launchAgent = ui->chkTriggerAgent->isChecked();
    options.pingFirst = ui->chkPing->isChecked();
    options.agentInstallFolder = agentInstallFolder_;
    options.sshPort = sshPort_;
    return options;
}

RunOptions frmDeploy::retakenRunOptions() const {
    RunOptions options = takeRunOptions(runOptions_.operationMode);
    // A deployment carried on needs a Site even when the list was set back to its prompt.
    if (options.operationMode == QLatin1String("DEPLOY") && options.siteFolder.isEmpty())
        options.siteFolder = runOptions_.siteFolder;
    return options;
}

} // namespace rl
