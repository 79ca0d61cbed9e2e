// The Messages tab: the predefined messages one at a time, with the record editor's buttons, the
// validity box's filter and clamp, and the order the messages file is written in.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/configrecords.h"
#include "admin/config/configtips.h"
#include "admin/config/recordeditor.h"
#include "admin/data/message.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"

#include <QRegularExpressionValidator>

namespace rl {
namespace {

const QString kNewMessageText = QStringLiteral("<Please enter message to display at Agents>");

} // namespace

// A negative row means no messages exist; RefreshMessageFields and butMessage_Click both test for
// it before touching MessageTable.
int frmConfig::messageRow() const {
    return messageEditor_->row();
}

void frmConfig::connectMessagesTab() {
    // The record editor drives the five buttons and the scroll bar from the message count and the
    // adding/editing flags passed in its State, and calls back into RefreshMessageFields whenever
    // its row or mode changes.
    messageEditor_ = std::make_unique<RecordEditor>(
        butMessage, ui->vscrollMessages,
        RecordEditor::State{MessageCount, MessageEditing, MessageAdding, MessageReturnPosition},
        [this] { RefreshMessageFields(); });
    // Moving the scroll bar selects another row, so the fields are redrawn from that row of
    // MessageTable.
    connect(ui->vscrollMessages, &QScrollBar::valueChanged, this, &frmConfig::RefreshMessageFields);
    for (int i = 0; i < 5; ++i)
        connect(butMessage[i], &QPushButton::clicked, this, [this, i] { butMessage_Click(i); });
    // Digits only, typed or pasted.
    ui->txtValidity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->txtValidity));
    // Leaving the box applies the 1..720 clamp; returning false lets the focus event still reach
    // the box.
    EventHook::install(ui->txtValidity, [this](QEvent* event) {
        if (event->type() == QEvent::FocusOut)
            txtValidity_Validate();
        return false;
    });

    showTipsOnMouseMove(
        this, {
                  {butMessage[0], "Add", "Add a new Message - up to 100 Messages can be predefined"},
                  {butMessage[1], "Delete", "Remove the selected Message"},
                  {butMessage[2], "Edit", "Alter the details for the selected Message"},
                  {butMessage[3], "Save", "Save the altered Message details"},
                  {butMessage[4], "Cancel", "Cancel editing of the current Message, discarding any changes"},
                  {ui->txtCategory, "Message Category",
                   "A user-defined category used to help organise messages into groups. For instance, "
                   "messages\r\nrelating "
                   "to your email system could all be given a category of 'Mail'"},
                  {ui->txtValidity, "Message Validity",
                   "The default maximum lifetime in minutes of this message, before it automatically expires "
                   "at the "
                   "Agents.\r\nThe validity period begins when the message is sent to the Site, not when the "
                   "Agents "
                   "receives it, and\r\ncan be overridden in the Administrator interface for each message"},
                  {ui->txtMessage, "Message Detail",
                   "The actual message text to send to the Agents when this message is selected in the "
                   "Administrator "
                   "interface.\r\nThe text can be altered prior to sending the message and may also include "
                   "'Placeholder' variables"},
              });
}

void frmConfig::RefreshMessageFields() {
    const int n = messageRow();
    // Empty table: blank fields, and Delete, Edit and the scroll bar are disabled so no button can
    // act on a missing row.
    if (n < 0) {
        ui->labNumber->setText(QStringLiteral("No Messages Defined"));
        ui->txtCategory->clear();
        ui->txtValidity->clear();
        ui->txtMessage->clear();
        butMessage[EditorDelete]->setEnabled(false);
        butMessage[EditorEdit]->setEnabled(false);
        ui->vscrollMessages->setEnabled(false);
        return;
    }
    // The fields accept input only while a message is being added or edited.
    const bool locked = !(MessageAdding || MessageEditing);
    for (QWidget* field : std::initializer_list<QWidget*>{ui->txtCategory, ui->comSeverity, ui->txtValidity,
                                                          ui->comAppend, ui->comScope, ui->txtMessage})
        lockField(field, locked);
    const PredefinedMessage& message = MessageTable[n];
    // The total comes from the scroll bar's maximum plus one, e.g. maximum 4 reads "of 5".
    ui->labNumber->setText(QStringLiteral("Message number ") + QString::number(n + 1) +
                           QStringLiteral(" of ") + QString::number(ui->vscrollMessages->maximum() + 1));
    ui->txtCategory->setText(message[MsgPartCaption]);
    // Compared case-insensitively; combo index 0 is Critical, 1 Info and 2 Warning, the same order
    // saveMessage writes back. An unknown type leaves the combo where it was.
    const QString type = message[MsgPartType].toLower();
    if (type == QLatin1String("info"))
        ui->comSeverity->setCurrentIndex(1);
    else if (type == QLatin1String("warning"))
        ui->comSeverity->setCurrentIndex(2);
    else if (type == QLatin1String("critical"))
        ui->comSeverity->setCurrentIndex(0);
    ui->txtValidity->setText(message[MsgPartValidity]);
    // Any value but "yes" shows as No, and any scope but "global" shows as Regional.
    ui->comAppend->setCurrentIndex(message[MsgPartAppend].toLower() == QLatin1String("yes") ? 0 : 1);
    ui->comScope->setCurrentIndex(message[MsgPartScope].toLower() == QLatin1String("global") ? 0 : 1);
    ui->txtMessage->setText(message[MsgPartText]);
    // Puts the cursor at the start so a long message shows its beginning.
    ui->txtMessage->setCursorPosition(0);
}

void frmConfig::butMessage_Click(int index) {
    const int n = messageRow();
    switch (index) {
    case EditorNew: {
        // The table has kConfigMessageSlots rows, so a full table refuses the new message before
        // the editor opens a row.
        if (MessageCount >= kConfigMessageSlots) {
            configBox(QStringLiteral("Sorry, only a maximum of 100 messages can be managed"),
                      MsgStyle::Exclamation);
            return;
        }
        // beginNew returns the row it opened; that row is filled with defaults (no category, Info,
        // validity "0", Yes, Regional, the placeholder text) before the fields are drawn.
        const int added = messageEditor_->beginNew();
        MessageTable[added] = PredefinedMessage{QString(),
                                                QStringLiteral("Info"),
                                                QStringLiteral("0"),
                                                QStringLiteral("Yes"),
                                                QStringLiteral("Regional"),
                                                kNewMessageText};
        RefreshMessageFields();
        return;
    }
    case EditorDelete:
        if (n < 0)
            return;
        // No is the default button, and any answer but Yes leaves the table unchanged.
        if (configBox(QStringLiteral("Are you sure you wish to delete message number ") +
                          QString::number(n + 1) + QLatin1Char('?'),
                      MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2) != MsgAnswer::Yes)
            return;
        deleteMessage(n);
        return;
    case EditorEdit:
        messageEditor_->edit();
        return;
    case EditorSave:
        if (n >= 0)
            saveMessage(n);
        return;
    case EditorCancel:
        messageEditor_->cancel();
        return;
    default:
        return;
    }
}

// Later rows move up one over the deleted row, e.g. with 3 messages, deleting row 0 copies rows 1
// and 2 into rows 0 and 1; the editor is told afterwards so its count and row follow.
void frmConfig::deleteMessage(int row) {
    for (int k = row; k < MessageCount - 1; ++k)
        MessageTable[k] = MessageTable[k + 1];
    messageEditor_->removed();
    MessagesChanged = true;
}

void frmConfig::saveMessage(int row) {
    // Saved by its access key, the validity box may still have the focus: its clamp comes first.
    if (ui->txtValidity->hasFocus())
        txtValidity_Validate();
    const QString category = lineSafe(ui->txtCategory->text());
    const QString text = lineSafe(ui->txtMessage->text());
    // A non-empty refusal keeps the editor open and the table untouched.
    const QString refusal = messageSaveRefusal(category, text);
    if (!refusal.isEmpty()) {
        configBox(refusal, MsgStyle::Exclamation);
        return;
    }
    // Only after the refusal check passes does the editor close and the row get written.
    messageEditor_->close();
    PredefinedMessage& message = MessageTable[row];
    message[MsgPartCaption] = category;
    const QString types[] = {QStringLiteral("Critical"), QStringLiteral("Info"), QStringLiteral("Warning")};
    // Index -1 (nothing selected) keeps the stored type; 0..2 map to the same names
    // RefreshMessageFields reads.
    if (const int type = ui->comSeverity->currentIndex(); type >= 0 && type <= 2)
        message[MsgPartType] = types[type];
    message[MsgPartValidity] = ui->txtValidity->text();
    if (const int append = ui->comAppend->currentIndex(); append >= 0)
        message[MsgPartAppend] = append == 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    if (const int scope = ui->comScope->currentIndex(); scope >= 0)
        message[MsgPartScope] = scope == 0 ? QStringLiteral("Global") : QStringLiteral("Regional");
    message[MsgPartText] = text;
    RefreshMessageFields();
    MessagesChanged = true;
}

void frmConfig::txtValidity_Validate() {
    // The validator allows digits only, so the text reads as a whole number; empty reads as 0. "0"
    // becomes "1", "999" becomes "720", and in-range text such as "030" is left as typed.
    const double v = RoundHalfEven(Val(ui->txtValidity->text()));
    if (v < 1)
        ui->txtValidity->setText(QStringLiteral("1"));
    else if (v > 720)
        ui->txtValidity->setText(QStringLiteral("720"));
}

void frmConfig::SortMessages() {
    // Only the first MessageCount rows are sorted; the unused slots after them are not touched.
    sortMessages(std::span<PredefinedMessage>(MessageTable.data(), MessageCount));
}

} // namespace rl
