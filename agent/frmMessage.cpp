/*
 * Fills the message window and wires its two buttons: Close rejects the dialog, while Send to Tray
 * sets SendToTrayRequested and accepts, so the caller can act once exec returns. Form_Load runs
 * after construction; when the tray is not offered it hides the tray button and moves Close into
 * its place. An event filter on both buttons shows their tooltips while the mouse is over them.
 */
#include "agent/frmMessage.h"

#include "agent/agentglobals.h"
#include "agent/frmRunlineAgent.h"
#include "common/tooltip.h"
#include "ui_frmMessage.h"

#include <QEvent>

namespace rl::agent {

namespace {

// Where butToTray stands at design; butClose takes its place when the tray function is gone.
constexpr int kToTrayLeftTwips = 5055;

// Design twips at 15 per pixel, with integer division truncating: 5055 gives 337 and 500 gives 33.
int pixelsOf(int twips) {
    return twips / 15;
}

} // namespace

frmMessage::frmMessage(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmMessage>()) {
    ui->setupUi(this);
    txtMessage = ui->txtMessage;
    labDeliveredAt = ui->labDeliveredAt;
    labVersion = ui->labVersion;
    butClose = ui->butClose;
    butToTray = ui->butToTray;
    butHide = ui->butHide;
    connect(ui->butClose, &QPushButton::clicked, this, &frmMessage::butClose_Click);
    connect(ui->butToTray, &QPushButton::clicked, this, &frmMessage::butToTray_Click);
    ui->butClose->setMouseTracking(true);
    ui->butToTray->setMouseTracking(true);
    ui->butClose->installEventFilter(this);
    ui->butToTray->installEventFilter(this);
}

frmMessage::~frmMessage() = default;

void frmMessage::Form_Load() {
    ui->labVersion->setText(AppVersion);
    // Parks butHide at -33,-33 pixels, off the window's top-left corner and out of sight.
    ui->butHide->move(-pixelsOf(500), -pixelsOf(500));
    if (frmRunlineAgent::TrayRemoved()) {
        // Close keeps its own vertical position but takes the tray button's left edge, so no gap
        // is left.
        ui->butClose->move(pixelsOf(kToTrayLeftTwips), ui->butClose->y());
        ui->butToTray->hide();
    }
}

void frmMessage::setMessage(const QString& text, const QString& fontFamily, const QString& deliveredAt) {
    ui->txtMessage->setPlainText(text);
    QFont font = ui->txtMessage->font();
    font.setFamily(fontFamily);
    ui->txtMessage->setFont(font);
    ui->labDeliveredAt->setText(QStringLiteral("Message delivered at ") + deliveredAt);
}

void frmMessage::butClose_Click() {
    reject();
}

void frmMessage::butToTray_Click() {
    // Set before accept so the caller sees it after exec returns; the dialog itself does not send
    // anything.
    SendToTrayRequested = true;
    accept();
}

bool frmMessage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == ui->butClose)
            ShowToolTip(this, ui->butClose, QStringLiteral("Close"),
                        QStringLiteral("Close this window, leaving the Runline running normally."));
        else if (watched == ui->butToTray)
            ShowToolTip(this, ui->butToTray, QStringLiteral("Send to Tray"),
                        QStringLiteral("Send the current message to the System Tray at the bottom right hand of the "
                                       "screen.") +
                            QStringLiteral("\r\n\r\n") +
                            QStringLiteral("If a new message arrives it will be automatically shown."));
    }
    // Every event is passed on, so the buttons still get their moves and clicks after the tooltip.
    return QDialog::eventFilter(watched, event);
}

} // namespace rl::agent
