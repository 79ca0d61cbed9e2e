// The preview of the proposed message: the scrolling line, its alert flash and pause blink, the
// drag and throw, the sample popup menu and message window; and the window tick that drives them.

#include "admin/console/composerlogic.h"
#include "admin/console/frmMenu.h"
#include "admin/console/frmMessage.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/statusshape.h"

#include "ui_frmMessage.h"
#include "ui_frmRunlineAdmin.h"

#include "common/bannerpicture.h"
#include "common/colour.h"
#include "common/eventhook.h"
#include "common/userinputhold.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/textvars.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace rl {
namespace {

// Line break between the tooltip's lines.
const QString kCrLf = QStringLiteral("\r\n");

// Goes through a colour reference so InverseColor works on the same value the agents use; used for
// the alert flash and the Sites' blink.
QColor inverse(const QColor& colour) {
    return colorFromColorRef(InverseColor(static_cast<quint32>(colorRefFromColor(colour))));
}

// A partly checked box counts as not ticked.
bool ticked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

} // namespace

// Readies the preview box; the hook sends its mouse events to the handlers below and returns true
// so the box does nothing more with them.
void frmRunlineAdmin::connectPreview() {
    // The message's text is measured and shown as it is, never as markup.
    ui->lblText->setTextFormat(Qt::PlainText);
    BannerArea* box = ui->pbscrollbox;
    // Button colours until a message type sets its own.
    box->setColours(box->palette().color(QPalette::ButtonText), box->palette().color(QPalette::Button));
    // Moves with no button down still reach the move handler, which shows the tooltip and resets
    // the cursor.
    box->setMouseTracking(true);
    box->setCursor(Qt::OpenHandCursor);
    // The right button opens the sample menu itself; no other menu may answer it.
    box->setContextMenuPolicy(Qt::PreventContextMenu);
    EventHook::install(box, [this](QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pbscrollbox_MouseDown(mouse->button(), mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pbscrollbox_MouseMove(mouse->buttons(), mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pbscrollbox_MouseUp(mouse->button(), mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonDblClick:
            pbscrollbox_DblClick();
            return true;
        default:
            return false;
        }
    });
}

// Made on first use, owned by this window and reused afterwards, so its text stays set between
// showings.
frmMessage* frmRunlineAdmin::sampleMessageWindow() {
    if (!sampleMessage_)
        sampleMessage_ = std::make_unique<frmMessage>(this);
    return sampleMessage_.get();
}

// Rebuilds the preview from the chosen source and starts the text again from the box's right edge.
// A chosen command shows a fixed, centred notice instead of moving text.
void frmRunlineAdmin::ShowProposedMessage() {
    BannerArea* box = ui->pbscrollbox;
    Preview.restart(box->innerWidth());
    PreviewText.clear();

    QString type;
    QString text;
    const int source = chosenMessageSource();
    if (source == SourceCommand) {
        Preview.textX = 0;
        ui->lblText->setText(kSpecialCommandNotice);
        box->setColours(colorFromColorRef(kSpecialCommandFore),
                        colorFromColorRef(kSpecialCommandBack, box->palette()));
        box->setTextHidden(false);
        box->setText(kSpecialCommandNotice);
        // Centred by half-even rounding: an inner width of 301 and a text width of 200 give 50.5,
        // so x is 50.
        box->setTextX(static_cast<int>(RoundHalfEven((box->innerWidth() - box->textWidth()) / 2.0)));
        sampleMessageWindow()->ui->txtMessage->clear();
        return;
    }
    if (source == SourceFreeText) {
        type = messageTypeWord(chosenMessageType());
        text = ui->txtMessage->toPlainText();
    } else if (const QListWidgetItem* item = ui->lstMessage->currentItem()) {
        const int k = item->data(Qt::UserRole).toInt();
        if (k >= 0 && k < kMessageTableSlots) {
            type = PredefinedMessages[k][MsgPartType].toUpper();
            text = PredefinedMessages[k][MsgPartText];
        }
    }

    // Types without colours keep whatever colours the box shows now.
    if (const auto colours = previewColours(type, AgentSettings))
        box->setColours(colorFromColorRef(colours->fore, box->palette()),
                        colorFromColorRef(colours->back, box->palette()));
    // The label takes the box's colours.
    QPalette labelColours = ui->lblText->palette();
    labelColours.setColor(QPalette::WindowText, box->foreColor());
    labelColours.setColor(QPalette::Window, box->backColor());
    ui->lblText->setPalette(labelColours);

    sampleMessageWindow()->ui->txtMessage->setPlainText(Translate(text));

    // The time stamp is the local time when the preview is built.
    PreviewText = previewText(ticked(ui->chkTimeStamp), seams().localNow().time(), text,
                              ticked(ui->chkAppend), APPENDMESSAGE);
    // Kept before Translate, so variables are still unfilled in it.
    ProposedMessageText = PreviewText;
    ui->lblText->setText(Translate(PreviewText));
    box->setText(ui->lblText->text());
    box->setTextX(Preview.textX);
}

// Moves the text one step, measuring it with the label's font, and redraws it at the new position.
void frmRunlineAdmin::UpdateLabel(bool bolDontAlter) {
    if (chosenMessageSource() == SourceCommand)
        return;
    BannerArea* box = ui->pbscrollbox;
    box->setTextHidden(false);
    Preview.pixelsPerTick = AgentSettings.MESSAGEPIXELSPERTICK;
    Preview.step(bolDontAlter, ui->lblText->fontMetrics().horizontalAdvance(ui->lblText->text()),
                 box->innerWidth());
    // Translated every frame, so date and time variables stay current while the text moves; the
    // text's picture is drawn again only when they change it.
    box->setText(Translate(PreviewText));
    box->setTextX(Preview.textX);
}

void frmRunlineAdmin::tmrTick_Timer() {
    UpdateStatus(QString(), 0);
    // The preview stands while a hold lives (its paused blink would wait on the window's thread);
    // its timer runs on, so nothing starts its tick again.
    if (UserInputHold::active())
        return;

    // One clock reading serves every due check of this tick.
    const qint64 now = seams().monotonicMs();
    if (PreviewClock.blinkDue(now)) {
        // When the first pane button is enabled, the shapes checked are slots kPaneSlots to
        // 2*kPaneSlots-1; otherwise they are slots 0 to kPaneSlots-1.
        const int first = butSitePane[0]->isEnabled() ? kPaneSlots : 0;
        for (int i = first; i < first + kPaneSlots; ++i)
            if (!shapeStatus[i]->isHidden() && SiteAlert[i])
                shapeStatus[i]->setFillColor(inverse(shapeStatus[i]->fillColor()));
        // Stamped even when no shape changed, so blinks stay one second apart.
        PreviewClock.LastBlinkTime = now;
    }

    // Comes after the Sites' blink, so that blink keeps going while a command is chosen.
    if (chosenMessageSource() == SourceCommand)
        return;

    BannerArea* box = ui->pbscrollbox;
    if (!PreviewPaused) {
        // The alert flash inverts both colours once every kFlashMs while the text moves.
        if (ticked(ui->chkAlert) && PreviewClock.flashDue(now)) {
            const QColor fore = inverse(box->foreColor());
            const QColor back = inverse(box->backColor());
            box->setColours(fore, back);
            box->repaint();
            QPalette labelColours = ui->lblText->palette();
            labelColours.setColor(QPalette::WindowText, fore);
            labelColours.setColor(QPalette::Window, back);
            ui->lblText->setPalette(labelColours);
            PreviewClock.LastFlashTime = now;
        }
        // Moves the text on each tick that is not paused.
        UpdateLabel(false);
    } else if (PreviewClock.pauseBlinkDue(now)) {
        // A paused preview blinks off and comes back in place; the wait holds the whole window.
        box->setTextHidden(true);
        box->repaint();
        // 600 ms becomes 0.6 seconds.
        SleepSeconds(PreviewTimes::kPauseOffMs / 1000.0f);
        // Stamped after the sleep, so the next blink comes 2.5 s after the text is back.
        PreviewClock.LastFlashTime = seams().monotonicMs();
        UpdateLabel(true);
    }

    // Worked out on every tick so the "until" time follows the clock; the label is set only when
    // its words change.
    const QString label = expiryLabelText(ui->txtTime->text(), ticked(ui->chkTime), seams().localNow());
    if (ui->labExpiryTime->text() != label)
        ui->labExpiryTime->setText(label);
}

// Any button but the right one takes hold of the text and stops the tick, so only dragging moves
// it. The right button opens the sample menu.
void frmRunlineAdmin::pbscrollbox_MouseDown(Qt::MouseButton button, const QPoint& position) {
    if (chosenMessageSource() == SourceCommand)
        return;
    BannerArea* box = ui->pbscrollbox;
    if (button != Qt::RightButton) {
        Preview.press();
        PreviewHeld = true;
        tmrTick->setEnabled(false);
        box->setCursor(Qt::ClosedHandCursor);
        return;
    }
    box->setEnabled(false);
    box->setEnabled(true);
    // Emptied first, so a menu closed without a choice matches no command below.
    PopupMenuCommand.clear();
    {
        // Scoped so the menu is destroyed before its choice is acted on.
        frmMenu menu;
        menu.popUp(box->mapToGlobal(position));
    }
    if (PopupMenuCommand == QLatin1String("PAUSETOGGLE"))
        PreviewPaused = !PreviewPaused;
    else if (PopupMenuCommand == QLatin1String("VIEWINDIALOG"))
        pbscrollbox_DblClick();
    else if (PopupMenuCommand == QLatin1String("CUSTOMLINK"))
        ShellOpen(AgentSettings.MENUCHOICEURL);
}

// Shows the tooltip on every move.
void frmRunlineAdmin::pbscrollbox_MouseMove(Qt::MouseButtons buttons, const QPoint& position) {
    if (chosenMessageSource() == SourceCommand) {
        ShowToolTip(
            this, ui->pbscrollbox, QStringLiteral("Proposed Message"),
            QStringLiteral("With the current settings, the Agent computers will be instructed to carry this "
                           "action out"));
        return;
    }
    ShowToolTip(
        this, ui->pbscrollbox, QStringLiteral("Proposed Message"),
        QStringLiteral(
            "This is a sample of what the message will look like at the Agent computers with the current "
            "settings") +
            kCrLf + QStringLiteral("and using the 'Default' Agent profile.") + kCrLf + kCrLf +
            QStringLiteral(
                "Some Agent functionality is mimicked, allowing you to drag the message left and right "
                "with the") +
            kCrLf +
            QStringLiteral(
                "mouse, double-click it to view in a dialog or click the secondary mouse button to show an") +
            kCrLf + QStringLiteral("example pop-up Agent context menu.") + kCrLf + kCrLf +
            QStringLiteral("If variables have been used, the displayed values are the ones available on this "
                           "particular computer") +
            kCrLf + QStringLiteral("and may be different on other computers."));
    BannerArea* box = ui->pbscrollbox;
    if (buttons != Qt::LeftButton)
        box->setCursor(Qt::OpenHandCursor);
    // Drags only while a button is down and the tick is stopped, which happens only after a press
    // in the box.
    if (buttons != Qt::NoButton && !tmrTick->isEnabled()) {
        Preview.dragTo(position.x(), PreviewPaused);
        UpdateLabel(true);
    }
}

// Letting go throws the text and starts the tick again.
void frmRunlineAdmin::pbscrollbox_MouseUp(Qt::MouseButton, const QPoint&) {
    if (chosenMessageSource() == SourceCommand) {
        // A command chosen from the keyboard while the text was held: the text is not thrown,
        // but the tick also runs the status bar's clocks and the Sites' alert blinks.
        if (std::exchange(PreviewHeld, false))
            tmrTick->setEnabled(true);
        return;
    }
    PreviewHeld = false;
    Preview.release();
    tmrTick->setEnabled(true);
    ui->pbscrollbox->setCursor(Qt::OpenHandCursor);
}

// Opens the sample window modally, with the current time as its delivery time.
void frmRunlineAdmin::pbscrollbox_DblClick() {
    if (chosenMessageSource() == SourceCommand)
        return;
    frmMessage* sample = sampleMessageWindow();
    sample->ui->labDeliveredAt->setText(QStringLiteral("Message delivered at ") +
                                        seams().localNow().toString(QStringLiteral("HH:mm")));
    // Painted before the modal loop starts, so the time is already shown when the window appears.
    sample->ui->labDeliveredAt->repaint();
    sample->exec();
}

} // namespace rl
