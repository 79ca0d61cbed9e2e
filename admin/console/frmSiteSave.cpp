/*
 * Saves the owner window's current Site box ticks under a description the administrator types. The
 * description box refuses keys outside a fixed character set. Ok is enabled only for a non-empty
 * description that differs from the prompt text. Ok writes the ticks into the all-users data
 * folder with saveSiteSelection and closes the dialog. A failed save shows a message and leaves
 * the dialog open.
 */
#include "admin/console/frmSiteSave.h"

#include "ui_frmSiteSave.h"

#include "admin/console/frmRunlineAdmin.h"
#include "admin/data/message.h"
#include "admin/data/siteselection.h"

#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QTimer>

namespace rl {

// Only letters, digits, a space and the listed punctuation are allowed, along with code 8
// (backspace) so the text can still be edited.
bool siteDescriptionCharAllowed(QChar typed) {
    static const QString allowed = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -@!\\/<>,.;:@#~[]{}=-_+£$%^&*()|\"");
    return typed.unicode() == 8 || allowed.contains(typed);
}

frmSiteSave::frmSiteSave(frmRunlineAdmin& owner)
    : QDialog(&owner), ui(std::make_unique<Ui::frmSiteSave>()), owner_(owner) {
    ui->setupUi(this);
    connect(ui->txtSiteDescription, &QLineEdit::textChanged, this, &frmSiteSave::RefreshButtons);
    connect(ui->butOk, &QPushButton::clicked, this, &frmSiteSave::butOk_Click);
    connect(ui->butCancel, &QPushButton::clicked, this, &frmSiteSave::butCancel_Click);
    EventHook::install(ui->txtSiteDescription, [this](QEvent* event) {
        // After the click that gave the focus has placed the cursor.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, ui->txtSiteDescription, &QLineEdit::selectAll);
        // Every event of the box also goes to refusesTypedKey, and its answer decides what happens
        // to a typed key that siteDescriptionCharAllowed rejects.
        return refusesTypedKey(event, siteDescriptionCharAllowed);
    });
    ShowToolTipOnMouseMove(this, ui->butOk, QStringLiteral("Ok"),
                           QStringLiteral("Save the Site selection with the entered description"));
    ShowToolTipOnMouseMove(this, ui->butCancel, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface without saving"));
    RefreshButtons();
}

frmSiteSave::~frmSiteSave() = default;

void frmSiteSave::RefreshButtons() {
    const QString description = ui->txtSiteDescription->text();
    // The prompt text counts as no description, so leaving the box as shown cannot save.
    ui->butOk->setEnabled(!description.isEmpty() && description != kSiteDescriptionPrompt);
    // The button is repainted at once, so the change of state shows immediately.
    ui->butOk->repaint();
}

void frmSiteSave::butOk_Click() {
    const QString description = ui->txtSiteDescription->text();
    SlotFlags ticked{};
    // Only a fully checked box counts as ticked. Any other state is saved as unticked.
    for (int i = 0; i < kSelectionSlots; ++i)
        ticked[i] = owner_.chkRegions[i]->checkState() == Qt::Checked;
    try {
        saveSiteSelection(AllUsersDataFolder, description, ticked);
    } catch (const RunlineError& error) {
        // Nothing was saved; the dialog stays open with the description.
        Message(unexpectedErrorText(error, QStringLiteral("butOk_Click")), MsgStyle::Exclamation, true);
        return;
    }
    Message(QStringLiteral("New Site choices definition, '") + description +
                QStringLiteral("' has been successfully saved"),
            MsgStyle::Information, false);
    // The dialog closes as accepted only after the save succeeded and was reported.
    accept();
}

void frmSiteSave::butCancel_Click() {
    reject();
}

} // namespace rl
