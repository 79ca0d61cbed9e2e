// The composer: the message source, the predefined list and its filters, the free text, the
// command, the message settings and the enable pass that keeps them and the Send button consistent.

#include "admin/console/composerlogic.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/frmStart.h"

#include "ui_frmRunlineAdmin.h"

#include "common/colour.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/tooltip.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>

namespace rl {
namespace {

// Tooltip texts join their lines with this carriage-return and line-feed pair.
const QString kCrLf = QStringLiteral("\r\n");

// Only a fully checked box counts; a partially checked one reads as not ticked.
bool ticked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

void setBackColour(QWidget* control, quint32 colour) {
    QPalette palette = control->palette();
    const QColor c = colorFromColorRef(colour, palette);
    // Skipping an unchanged colour keeps repeated enable passes from resetting the palette each
    // time. Base and Button are both set so entry fields and button-drawn controls take the same
    // colour.
    if (palette.color(QPalette::Base) == c && palette.color(QPalette::Button) == c)
        return;
    palette.setColor(QPalette::Base, c);
    palette.setColor(QPalette::Button, c);
    control->setPalette(palette);
}

// Returns the first checked option in array order, or -1 when none is checked.
int chosenIndex(const auto& options) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
        if (options[i]->isChecked())
            return i;
    return -1;
}

} // namespace

void frmRunlineAdmin::connectComposer() {
    // Each array of options is one choice, wherever its buttons sit in the layout.
    const auto group = [this](const auto& options) {
        // Each group is parented to the window, which owns it. The group makes its options
        // exclusive even when they sit under different parents.
        auto* buttons = new QButtonGroup(this);
        for (QRadioButton* option : options)
            buttons->addButton(option);
    };
    group(optionMessage);
    group(optionMessageFilter);
    group(optionType);
    group(optionRegions);

    // The design's choices, set before any handler is connected.
    optionMessage[SourcePredefined]->setChecked(true);
    // The defaults are set before the handlers are connected, so they run no handlers: the first
    // type (Informational in the type tooltips) and the second scope (the selected Sites).
    optionType[0]->setChecked(true);
    optionRegions[1]->setChecked(true);

    for (int i = 0; i < 3; ++i) {
        // toggled fires both for the option turned off and for the one turned on; filtering on on
        // runs each handler once, for the newly chosen option.
        connect(optionMessage[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionMessage_Click(i);
        });
        connect(optionType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionType_Click(i);
        });
    }
    for (int i = 0; i < 4; ++i)
        connect(optionMessageFilter[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionMessageFilter_Click(i);
        });
    for (int i = 0; i < 2; ++i)
        connect(optionRegions[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionRegions_Click(i);
        });
    // Focusing the Predefined option re-enables the filter buttons from FilterEnabled. Returning
    // false lets the focus event go on as usual.
    EventHook::install(optionMessage[SourcePredefined], [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn)
            optionMessage_GotFocus(SourcePredefined);
        return false;
    });

    // stateChanged fires on both ticking and unticking, so each handler runs on every change.
    connect(ui->chkAlert, &QCheckBox::stateChanged, this, &frmRunlineAdmin::chkAlert_Click);
    connect(ui->chkAppend, &QCheckBox::stateChanged, this, &frmRunlineAdmin::chkAppend_Click);
    connect(ui->chkTimeStamp, &QCheckBox::stateChanged, this, &frmRunlineAdmin::chkTimeStamp_Click);
    connect(ui->chkTime, &QCheckBox::stateChanged, this, &frmRunlineAdmin::chkTime_Click);
    connect(ui->txtMessage, &QPlainTextEdit::textChanged, this, &frmRunlineAdmin::txtMessage_Change);
    connect(ui->txtTime, &QLineEdit::textChanged, this, &frmRunlineAdmin::txtTime_Change);
    connect(ui->comboSpecialCommand, &QComboBox::currentIndexChanged, this,
            &frmRunlineAdmin::comboSpecialCommand_Click);
    connect(ui->lstMessage, &QListWidget::currentRowChanged, this, &frmRunlineAdmin::lstMessage_Click);
    connect(ui->butCopy, &QPushButton::clicked, this, &frmRunlineAdmin::butCopy_Click);
    // The spin arrows step the minutes in the box beside them.
    connect(ui->UpDown1, &QSpinBox::valueChanged, this, [this](int minutes) {
        // The text is rewritten only when its rounded value differs from the spin's value. This
        // stops the loop txtTime_Change → setValue → here: with text "5.4" and spin 5, nothing is
        // rewritten.
        if (RoundHalfEven(Val(ui->txtTime->text())) != minutes)
            ui->txtTime->setText(QString::number(minutes));
    });

    // A message is one line: Enter is dropped.
    EventHook::install(ui->txtMessage, [](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows Return and Enter; every other key passes through.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    });
    EventHook::install(ui->txtTime, [this](QEvent* event) {
        // Leaving the box runs the validation. The result of refusesTypedKey with timeKeyAllowed
        // decides whether a typed key is dropped.
        if (event->type() == QEvent::FocusOut)
            txtTime_Validate();
        return refusesTypedKey(event, timeKeyAllowed);
    });
    EventHook::install(ui->comboSpecialCommand, [this](QEvent* event) {
        // Every key release in the command box runs the enable pass, not only a change of index.
        if (event->type() == QEvent::KeyRelease)
            comboSpecialCommand_KeyUp();
        return false;
    });
    EventHook::install(ui->txtAppendMessage, [this](QEvent* event) {
        // While the append text is enabled, a press on it toggles the Append box. The press is
        // then consumed and does not reach the text.
        if (event->type() == QEvent::MouseButtonPress && ui->txtAppendMessage->isEnabled()) {
            txtAppendMessage_Click();
            return true;
        }
        return false;
    });

    ShowToolTipOnMouseMove(
        this, ui->butCopy, QStringLiteral("Send to 'Free-text' button"),
        QStringLiteral(
            "Use the Free-text button to copy the selected message into the free-text message area "
            "to enable editing of it"));
    ShowToolTipOnMouseMove(
        this, ui->chkAlert, QStringLiteral("'This is an alert..' checkbox"),
        QStringLiteral("If selected, the agent will flash the message to 'grab' the users attention (use "
                       "sparingly)"));
    const QString appendTip =
        QStringLiteral(
            "If selected, the text here will be added onto the end of any message sent to the Agents") +
        kCrLf + kCrLf +
        QStringLiteral(
            "This can be useful for 'standard text' applicable to all messages, such as the telephone") +
        kCrLf + QStringLiteral("number of your Service Desk");
    ShowToolTipOnMouseMove(this, ui->chkAppend, QStringLiteral("Append message text"), appendTip);
    ShowToolTipOnMouseMove(this, ui->txtAppendMessage, QStringLiteral("Append message text"), appendTip);
    ShowToolTipOnMouseMove(
        this, ui->chkTime, QStringLiteral("'Valid for' checkbox"),
        QStringLiteral("If selected, the message will automatically disappear from the Agents after the "
                       "allotted time"));
    ShowToolTipOnMouseMove(
        this, ui->chkTimeStamp, QStringLiteral("'Prefix Agent message with time received' checkbox"),
        QStringLiteral("If selected, the Agent will prefix the message with the time it was received"));
    // The text is built when the tooltip is shown, so it quotes the minutes that stand in the box
    // at that moment.
    ShowToolTipOnMouseMove(this, ui->txtTime, QStringLiteral("'Valid for' time"), [this] {
        return QStringLiteral("Once received by the Agent, the message will automatically close after ") +
               ui->txtTime->text() + QStringLiteral(" minute(s)");
    });
    ShowToolTipOnMouseMove(
        this, ui->lstMessage, QStringLiteral("Selected Predefined Message Detail"),
        [this] { return ui->lstMessage->property("Tag").toString(); }, ui->lstMessage->viewport());
    // The tips follow the order of optionMessage: predefined message, free text, command.
    const QString sourceTips[] = {
        QStringLiteral(
            "Choose one of the previously defined messages. Predefined messages can be configured in the") +
            kCrLf + QStringLiteral("'Sites' tab of the Edit/Configuration dialog to suit your requirements"),
        QStringLiteral(
            "Enter an ad-hoc custom message - Free-text messages allow the message type (whether it's a "
            "'Warning' or 'Critical'") +
            kCrLf +
            QStringLiteral(
                "message for example) to be chosen. The Free-Text area can also be populated via the "
                "'Free-Text' button by copying") +
            kCrLf + QStringLiteral("a selected predefined message in order to edit it"),
        QStringLiteral(
            "Choose to either clear any current Agent message or, alternatively, terminate the Agent on the "
            "Agent computers"),
    };
    for (int i = 0; i < 3; ++i)
        ShowToolTipOnMouseMove(this, optionMessage[i], optionMessage[i]->text(), sourceTips[i]);
    const QString filterTips[] = {QStringLiteral("Filter for Informational messages only"),
                                  QStringLiteral("Filter for Warning messages only"),
                                  QStringLiteral("Filter for Critical messages only"),
                                  QStringLiteral("Show Informational, Warning and Critical messages")};
    for (int i = 0; i < 4; ++i)
        ShowToolTipOnMouseMove(this, optionMessageFilter[i], QStringLiteral("Predefined message filter"),
                               filterTips[i]);
    const QString regionTips[] = {
        QStringLiteral("The configured message is intended for all Sites"),
        QStringLiteral("The configured message is intended only for the selected Sites below")};
    for (int i = 0; i < 2; ++i)
        ShowToolTipOnMouseMove(this, optionRegions[i], QStringLiteral("Site selection option"),
                               regionTips[i]);
    // The words follow the order of optionType, and the default of index 0 is the Informational
    // type.
    const QString typeWords[] = {QStringLiteral("Informational"), QStringLiteral("Warning"),
                                 QStringLiteral("Critical")};
    for (int i = 0; i < 3; ++i)
        ShowToolTipOnMouseMove(
            this, optionType[i], QStringLiteral("Message Type"),
            QStringLiteral("Show the message at the Agents in the '") + typeWords[i] +
                QStringLiteral("' colours") + kCrLf + kCrLf +
                QStringLiteral("The actual colours used can be altered in the Edit/Configuration menu"));
}

int frmRunlineAdmin::chosenMessageSource() const {
    return chosenIndex(optionMessage);
}

int frmRunlineAdmin::chosenMessageType() const {
    return chosenIndex(optionType);
}

// A snapshot of every control and flag that the composer logic decides on. siteCount is capped at
// kSiteSlots - 1, the highest slot index, so it never names a box past the last one.
ComposerState frmRunlineAdmin::composerState() const {
    ComposerState s;
    s.source = chosenMessageSource();
    s.freeText = ui->txtMessage->toPlainText();
    s.validityTicked = ticked(ui->chkTime);
    s.settingsChanged = SettingsChanged;
    s.allSites = optionRegions[0]->isChecked();
    s.filterEnabled = FilterEnabled;
    s.siteCount = std::min<int>(SiteCount, kSiteSlots - 1);
    for (int i = 0; i < kSiteSlots; ++i) {
        s.siteLive[i] = siteSlotLive(i);
        s.siteTicked[i] = ticked(chkRegions[i]);
    }
    return s;
}

void frmRunlineAdmin::RefreshControls() {
    // The Site boxes first: each box that changes runs its own handler, which runs this pass
    // again; the rest is then decided on what the boxes finally hold.
    {
        const ComposerControls boxes = composerControls(composerState());
        // The loop runs inclusively up to SiteCount, capped at the last slot, so slot SiteCount
        // itself is set as well.
        for (int i = 0; i <= std::min<int>(SiteCount, kSiteSlots - 1); ++i)
            chkRegions[i]->setCheckState(boxes.siteBoxTicked[i] ? Qt::Checked : Qt::Unchecked);
    }
    // The state is read again, because the Site boxes set above may have changed it.
    const ComposerControls c = composerControls(composerState());

    // The five message settings are always enabled or disabled together.
    for (QWidget* control : {static_cast<QWidget*>(ui->chkTime), static_cast<QWidget*>(ui->chkTimeStamp),
                             static_cast<QWidget*>(ui->chkAlert), static_cast<QWidget*>(ui->chkAppend),
                             static_cast<QWidget*>(ui->txtAppendMessage)})
        control->setEnabled(c.messageSettingsEnabled);
    ui->lstMessage->setEnabled(c.lstMessageEnabled);
    ui->txtMessage->setEnabled(c.txtMessageEnabled);
    ui->comboSpecialCommand->setEnabled(c.comboSpecialCommandEnabled);
    ui->butCopy->setEnabled(c.butCopyEnabled);
    for (QRadioButton* option : optionType)
        option->setEnabled(c.optionTypeEnabled);
    setBackColour(ui->lstMessage, c.lstMessageBackColour);
    setBackColour(ui->txtMessage, c.txtMessageBackColour);
    setBackColour(ui->comboSpecialCommand, c.comboSpecialCommandBackColour);
    for (int i = 0; i < 4; ++i)
        optionMessageFilter[i]->setEnabled(c.filterEnabled[i]);

    // Slots without a Site are never chosen, so their boxes stay disabled.
    for (int i = 0; i < kSiteSlots; ++i)
        chkRegions[i]->setEnabled(c.siteBoxEnabled[i]);
    // The selected-Sites caption changes only when the logic supplies one; otherwise the current
    // text stays.
    if (c.selectedSitesCaption)
        optionRegions[1]->setText(*c.selectedSitesCaption);
    for (QToolButton* button : butOffices)
        button->setEnabled(c.selectionButtonsEnabled);

    ui->txtTime->setEnabled(c.validityEnabled);
    ui->UpDown1->setEnabled(c.validityEnabled);
    ui->labExpiryTime->setEnabled(c.validityEnabled);
    ui->butOk->setEnabled(c.butOkEnabled);
}

// Every change of composition marks the settings as changed and reruns the enable pass. The
// preview is redrawn only on request, and the validity, scope and command handlers do not ask for
// it.
void frmRunlineAdmin::CompositionChanged(bool redrawPreview) {
    SettingsChanged = true;
    RefreshControls();
    if (redrawPreview)
        ShowProposedMessage();
}

void frmRunlineAdmin::optionMessage_Click(int) {
    CompositionChanged(true);
}

void frmRunlineAdmin::optionMessage_GotFocus(int index) {
    // Only the Predefined option restores the filter buttons, from the states kept in
    // FilterEnabled.
    if (index != SourcePredefined)
        return;
    for (int i = 0; i < 4; ++i)
        optionMessageFilter[i]->setEnabled(FilterEnabled[i]);
}

void frmRunlineAdmin::optionType_Click(int) {
    CompositionChanged(true);
}

void frmRunlineAdmin::chkAlert_Click() {
    CompositionChanged(true);
}

void frmRunlineAdmin::chkAppend_Click() {
    CompositionChanged(true);
}

void frmRunlineAdmin::chkTimeStamp_Click() {
    CompositionChanged(true);
}

void frmRunlineAdmin::txtMessage_Change() {
    // Pasted line breaks, tabs and NULs would break the message file's lines and the log's
    // columns: they become blanks, and a text past the box's length is cut (the change then comes
    // back through here once more).
    const QString text = ui->txtMessage->toPlainText();
    const QString clean = messageTextClean(text);
    if (clean != text) {
        // The cursor position is kept and clamped to the cleaned length, so a shortened text still
        // has a valid cursor position. Returning here leaves CompositionChanged to the second pass
        // that setPlainText starts.
        const int cursor = ui->txtMessage->textCursor().position();
        ui->txtMessage->setPlainText(clean);
        QTextCursor at = ui->txtMessage->textCursor();
        at.setPosition(std::min<int>(cursor, clean.size()));
        ui->txtMessage->setTextCursor(at);
        return;
    }
    CompositionChanged(true);
}

void frmRunlineAdmin::chkTime_Click() {
    CompositionChanged(false);
}

void frmRunlineAdmin::txtTime_Change() {
    // The typed minutes are rounded half to even, so 7.5 gives 8 and 6.5 gives 6. Only a value
    // inside the spin's range moves the spin; other text leaves the spin where it was.
    const double minutes = RoundHalfEven(Val(ui->txtTime->text()));
    if (minutes >= ui->UpDown1->minimum() && minutes <= ui->UpDown1->maximum())
        ui->UpDown1->setValue(static_cast<int>(minutes));
    CompositionChanged(false);
}

void frmRunlineAdmin::optionRegions_Click(int) {
    CompositionChanged(false);
}

void frmRunlineAdmin::comboSpecialCommand_Click() {
    CompositionChanged(false);
}

void frmRunlineAdmin::comboSpecialCommand_KeyUp() {
    CompositionChanged(false);
}

void frmRunlineAdmin::txtTime_Validate() {
    const QString text = ui->txtTime->text();
    const QString kept = validatedTimeText(text);
    // Writing the text back only when validatedTimeText changed it avoids a textChanged signal for
    // an unchanged text.
    if (kept != text)
        ui->txtTime->setText(kept);
}

void frmRunlineAdmin::optionMessageFilter_Click(int index) {
    // MessageCount is clamped to the table's slots. Each list item stores its table index under
    // Qt::UserRole, so a filtered list row still maps back to its table row.
    const QList<int> rows = filteredMessageRows(index, PredefinedMessages.data(),
                                                std::clamp<int>(MessageCount, 0, kMessageTableSlots));
    ui->lstMessage->clear();
    for (const int k : rows) {
        auto* item = new QListWidgetItem(messageListEntry(PredefinedMessages[k]));
        item->setData(Qt::UserRole, k);
        ui->lstMessage->addItem(item);
    }
    if (!rows.isEmpty())
        ui->lstMessage->setCurrentRow(0);
}

void frmRunlineAdmin::lstMessage_Click() {
    const QListWidgetItem* item = ui->lstMessage->currentItem();
    if (!item)
        return;
    const int k = item->data(Qt::UserRole).toInt();
    // Indexes outside the table are ignored rather than read.
    if (k < 0 || k >= kMessageTableSlots)
        return;
    const PredefinedChoice choice = predefinedChoice(PredefinedMessages[k]);
    // The type and scope are left as they are when the message gives none. Each setter here may
    // fire its own handler and the enable pass.
    if (choice.typeIndex)
        optionType[*choice.typeIndex]->setChecked(true);
    ui->txtTime->setText(choice.validityText);
    ui->chkTime->setCheckState(choice.validityTicked ? Qt::Checked : Qt::Unchecked);
    if (choice.scopeIndex)
        optionRegions[*choice.scopeIndex]->setChecked(true);
    ui->chkAppend->setCheckState(choice.append ? Qt::Checked : Qt::Unchecked);
    ui->lstMessage->setProperty("Tag", choice.summary);
    // The pause is lifted before the preview is drawn, so the chosen message is always shown.
    PreviewPaused = false;
    ShowProposedMessage();
    // Focus moves to the list only while the start window is hidden and the list is enabled.
    if (!startWindow->isVisible() && ui->lstMessage->isEnabled())
        ui->lstMessage->setFocus();
}

void frmRunlineAdmin::butCopy_Click() {
    // Free text is chosen first. With no message selected, the type resets to the first option and
    // the text stays.
    optionMessage[SourceFreeText]->setChecked(true);
    optionMessage[SourceFreeText]->setFocus();
    const QListWidgetItem* item = ui->lstMessage->currentItem();
    if (!item) {
        optionType[0]->setChecked(true);
        return;
    }
    const int k = item->data(Qt::UserRole).toInt();
    if (k >= 0 && k < kMessageTableSlots)
        ui->txtMessage->setPlainText(PredefinedMessages[k][MsgPartText]);
}

void frmRunlineAdmin::txtAppendMessage_Click() {
    // Toggles the box: a partially checked box counts as unticked and becomes checked.
    ui->chkAppend->setCheckState(ticked(ui->chkAppend) ? Qt::Unchecked : Qt::Checked);
}

} // namespace rl
