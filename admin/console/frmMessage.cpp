/*
 * Runs the preview's sample message window. The constructor sets the close button's handler and
 * the tips, and shows the version number. The close button and the window's own close both end the
 * dialog through done, so it is only hidden.
 */
#include "admin/console/frmMessage.h"

#include "ui_frmMessage.h"

#include "common/globals.h"
#include "common/tooltip.h"

#include <QCloseEvent>

namespace rl {

frmMessage::frmMessage(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmMessage>()) {
    ui->setupUi(this);
    connect(ui->butClose, &QPushButton::clicked, this, &frmMessage::butClose_Click);
    ShowToolTipOnMouseMove(
        this, ui->butClose, QStringLiteral("Close Window"),
        QStringLiteral("Close this sample Agent dialog down and return to the main interface"));
    ShowToolTipOnMouseMove(
        this, ui->txtMessage, QStringLiteral("Message Text"),
        [] {
            return QStringLiteral(
                "This is the full text of the proposed message as it will be displayed if the\r\n"
                "user choose to view it in a dialog via the Agents' pop-up context menu\r\n\r\n"
                "If variables have been used, the displayed values are the ones available on\r\n"
                "this particular computer");
        },
        ui->txtMessage->viewport());
    Form_Load();
}

frmMessage::~frmMessage() = default;

void frmMessage::Form_Load() {
    ui->labVersion->setText(AppVersion);
}

void frmMessage::butClose_Click() {
    // Hidden, never unloaded: a modal showing ends here.
    done(QDialog::Accepted);
}

void frmMessage::closeEvent(QCloseEvent* event) {
    // The close is refused, so the window is not destroyed; done then ends any exec and hides the
    // dialog.
    event->ignore();
    done(QDialog::Rejected);
}

} // namespace rl
