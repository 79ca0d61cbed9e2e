/*
 * Builds and fills the send confirmation dialog from its own copy of a ConfirmationSummary. The
 * constructor makes the detail labels, the type icon and a one-second timer, then Form_Load lays
 * out the 42 Site rows and calls RefreshFields. RefreshFields writes every option in words and
 * starts the timer only for a message, and each tick redraws the preview text, expiry time and
 * colours. Cancel, or Send once every question is answered Yes, sets the global SendConfirmed,
 * stops the timer and closes the dialog with reject or accept.
 */
#include "admin/console/frmConfirmSend.h"

#include "ui_frmConfirmSend.h"

#include "admin/data/message.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textvars.h"
#include "common/timeutil.h"
#include "common/tooltip.h"
#include "common/tracelog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

#include <tuple>

namespace rl {
namespace {

const QColor kDarkGreen(0, 128, 0); // 32768
const QColor kRed(255, 0, 0);       // 255
const QColor kGreen(0, 192, 0);     // 49152
const QColor kGrey(128, 128, 128);
const QString kSkipped = QStringLiteral(" (skipped)");
const QString kNo = QStringLiteral("No");
const QString kNotApplicable = QStringLiteral("n/a");

void setColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* plainLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

frmConfirmSend::frmConfirmSend(const ConfirmationSummary& summary, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmConfirmSend>()), summary_(summary) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmConfirmSend"));
    setWindowTitle(AppTitle);
    // Closing leaves the dialog alive, so whoever made it deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Detail 6 holds the message preview, the only text long enough to need wrapping.
    for (int i = 1; i <= 6; ++i) {
        labDetail[i] = plainLabel(ui->frameDetails, QStringLiteral("labDetail(%1)").arg(i));
        labDetail[i]->setWordWrap(i == 6);
    }
    imgType = new QLabel(ui->frameDetails);
    imgType->setObjectName(QStringLiteral("imgType"));
    // Detail 3 shares its grid cell with the type icon, so both sit in one row that stretches at
    // its end.
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(labDetail[3]);
    typeRow->addSpacing(4);
    typeRow->addWidget(imgType);
    typeRow->addStretch();
    // Detail i goes to grid row i - 1 in column 1; detail 3 goes in through its row, for example
    // at row 2.
    for (int i = 1; i <= 6; ++i) {
        if (i == 3)
            ui->layoutDetails->addLayout(typeRow, 2, 1);
        else
            ui->layoutDetails->addWidget(labDetail[i], i - 1, 1);
    }
    // The filled background is what shows the preview's back colour that showMessageColours sets
    // as the Window colour.
    labDetail[6]->setAutoFillBackground(true);
    labDetail[6]->setMargin(4);
    ui->layoutDetails->setColumnStretch(1, 1);

    tmrUpdateMessage = new QTimer(this);
    tmrUpdateMessage->setObjectName(QStringLiteral("tmrUpdateMessage"));
    tmrUpdateMessage->setInterval(1000);
    connect(tmrUpdateMessage, &QTimer::timeout, this, &frmConfirmSend::tmrUpdateMessage_Timer);
    connect(ui->butSend, &QPushButton::clicked, this, &frmConfirmSend::butSend_Click);
    connect(ui->butCancel, &QPushButton::clicked, this, &frmConfirmSend::butCancel_Click);
    ShowToolTipOnMouseMove(this, ui->butSend, QStringLiteral("Message settings ok!"),
                           QStringLiteral("Send the message as it is to the selected Site(s)"));
    ShowToolTipOnMouseMove(this, ui->butCancel, QStringLiteral("Go back to previous screen"),
                           QStringLiteral("Cancel sending the message and return back to the main Administrator "
                                          "interface"));

    // This must come last, since RefreshFields uses the labels, the icon and the timer made above.
    Form_Load();
}

frmConfirmSend::~frmConfirmSend() = default;

void frmConfirmSend::Form_Load() {
    // Six columns of seven Sites, in slot order down each column.
    for (int i = 0; i < 42; ++i) {
        labState[i] = plainLabel(ui->frameSites, QStringLiteral("labState(%1)").arg(i));
        // For a font 16 pixels high, each tick column is 24 pixels wide.
        labState[i]->setFixedWidth(fontMetrics().height() * 3 / 2);
        labState[i]->setAlignment(Qt::AlignCenter);
        labRegion[i] = plainLabel(ui->frameSites, QStringLiteral("labRegion(%1)").arg(i));
        labRegion[i]->setText(summary_.siteCaptions[i]);
        // Slot 15, for example, goes to row 15 % 7 = 1, with its tick in grid column (15 / 7) * 2
        // = 4 and its caption in column 5.
        ui->layoutSites->addWidget(labState[i], i % 7, (i / 7) * 2);
        ui->layoutSites->addWidget(labRegion[i], i % 7, (i / 7) * 2 + 1);
    }
    RefreshFields();
}

// The typed text is kept as it stands; only its number sets the end time. "30" gives now plus 1800
// seconds and reads "30 minutes (until ...)", while "1" reads "1 minute".
QString frmConfirmSend::validityText() const {
    const QString& text = summary_.validityText;
    const double minutes = Val(text);
    const QDateTime until = localNow().addSecs(static_cast<qint64>(minutes * 60));
    return text + QStringLiteral(" minute") + (minutes > 1 ? QStringLiteral("s") : QString()) +
           QStringLiteral(" (until ") + defaultDateTimeText(until) + QLatin1Char(')');
}

void frmConfirmSend::showMessageColours() {
    // With a callback the live colours are copied into the summary; without one the colours given
    // at construction are used on every call.
    if (summary_.currentColours)
        std::tie(summary_.foreground, summary_.background) = summary_.currentColours();
    QPalette palette = labDetail[6]->palette();
    palette.setColor(QPalette::WindowText, summary_.foreground);
    palette.setColor(QPalette::Window, summary_.background);
    labDetail[6]->setPalette(palette);
}

void frmConfirmSend::RefreshFields() {
    const ConfirmationSummary& s = summary_;
    labDetail[1]->setText(s.timeStamp
                              ? QStringLiteral("Yes; the Agent will prefix the message with the time it was received")
                              : kNo);
    labDetail[2]->setText(s.append ? QStringLiteral("Yes, Agent will add the standard text to the end of the message")
                                   : kNo);

    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                                   QStyle::SP_MessageBoxCritical};
    static const char* const types[] = {"Informational", "Warning", "Critical"};
    // A type out of range is pulled to the nearest end: 5 shows as Critical and -1 as
    // Informational.
    const int type = std::clamp(s.type, 0, 2);
    labDetail[3]->setText(QString::fromLatin1(types[type]));
    // The colour and icon are reset here because an earlier call for a command may have painted
    // the text red or green and hidden the icon.
    setColour(labDetail[3], palette().color(QPalette::WindowText));
    imgType->setPixmap(style()->standardIcon(icons[type]).pixmap(16, 16));
    imgType->setVisible(true);

    if (s.isCommand) {
        imgType->setVisible(false);
        // The timer stops so its tick cannot write the preview text and expiry time over the "n/a"
        // labels.
        tmrUpdateMessage->stop();
        // Only command 1 is TERMINATE; every other value is shown as CLEAR.
        if (s.command == 1) {
            labDetail[3]->setText(
                QStringLiteral("TERMINATE; running Agents will be UNLOADED and CANNOT be restarted from here"));
            setColour(labDetail[3], kRed);
        } else {
            labDetail[3]->setText(QStringLiteral("CLEAR; any existing Agent message will be cleared"));
            setColour(labDetail[3], kDarkGreen);
        }
        for (int i : {1, 2, 4, 5, 6})
            labDetail[i]->setText(kNotApplicable);
        // Without its filled background, the "n/a" in detail 6 does not show the preview's
        // colours.
        labDetail[6]->setAutoFillBackground(false);
        // The alert branch of an earlier call may have coloured detail 4, so its colour is reset.
        setColour(labDetail[4], palette().color(QPalette::WindowText));
    } else {
        tmrUpdateMessage->start();
        if (s.alert) {
            labDetail[4]->setText(QStringLiteral(
                "YES; Message will flash at the Agents to draw attention; please use only if really necessary"));
            setColour(labDetail[4], kRed);
        } else {
            labDetail[4]->setText(kNo);
            setColour(labDetail[4], kDarkGreen);
        }
        labDetail[5]->setText(s.hasValidity ? validityText()
                                            : QStringLiteral("No expiry time; please remember to send a 'Clear' or "
                                                             "other message as appropriate"));
        labDetail[6]->setText(s.previewText);
        labDetail[6]->setAutoFillBackground(true);
        showMessageColours();
    }

    // Only ticked Sites are counted; a skipped Site is not.
    int count = 0;
    for (int i = 0; i < 42; ++i) {
        QFont font = labState[i]->font();
        // The caption is written again on every pass, so " (skipped)" is never added twice.
        labRegion[i]->setText(s.siteCaptions[i]);
        if (s.ticked[i]) {
            ++count;
            labState[i]->setText(QStringLiteral("\u2714"));
            setColour(labState[i], kGreen);
            font.setPointSize(14);
            setColour(labRegion[i], kRed);
        } else {
            labState[i]->setText(QStringLiteral(" "));
            setColour(labState[i], Qt::black);
            font.setPointSize(9);
            setColour(labRegion[i], Qt::black);
            // A ticked box whose Site the send passes by is named as such, not as a receiver.
            if (s.skipped[i]) {
                labRegion[i]->setText(s.siteCaptions[i] + kSkipped);
                setColour(labRegion[i], kGrey);
            }
        }
        // The font is a copy, so its new size takes effect only once it is set back on the label.
        labState[i]->setFont(font);
    }
    // "Site" takes an s only above one: 3 reads "following 3 Sites", while 0 or 1 reads "Site".
    ui->labSendTo->setText(QStringLiteral(" Message will be sent to the following") + QLatin1Char(' ') +
                           QString::number(count) + QStringLiteral(" Site") +
                           (count > 1 ? QStringLiteral("s") : QString()) + QLatin1Char(' '));
}

void frmConfirmSend::tmrUpdateMessage_Timer() {
    // The text comes again from the global ProposedMessageText rather than the summary's fixed
    // preview text, so the dialog follows the preview as it changes.
    labDetail[6]->setText(Translate(ProposedMessageText));
    if (summary_.hasValidity)
        labDetail[5]->setText(validityText());
    showMessageColours();
}

bool frmConfirmSend::askToProceed(const QString& traceText, const QString& question) {
    QApplication::beep();
    WriteTrace(traceText);
    // The dialog's own MessageBoxOpen (the send's) still stands after this box.
    const MsgAnswer answer = Message(question, MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2, false);
    if (answer == MsgAnswer::Yes) {
        // This trace line completes the sentence begun by traceText.
        WriteTrace(QStringLiteral(" and chooses to proceed anyway"));
        return true;
    }
    WriteTrace(QStringLiteral(" and chooses to abandon"));
    return false;
}

void frmConfirmSend::butSend_Click() {
    // The questions are asked in this order, and the alert one is never asked for a command. Any
    // No returns and leaves the dialog open with SendConfirmed untouched.
    if (summary_.isCommand && summary_.command == 1 &&
        !askToProceed(QStringLiteral("User is prompted about terminating agents"),
                      QStringLiteral("Please note that once the Runline agents are terminated at the Agents, you "
                                     "cannot re-start them again from this software - is this really what you intend "
                                     "to do?")))
        return;
    if (AllSitesSelected &&
        !askToProceed(QStringLiteral("User is prompted about assigning a message to all Sites"),
                      QStringLiteral("You are about to assign a message to ALL Sites ... Is this really what you "
                                     "intended?")))
        return;
    if (!summary_.isCommand && summary_.alert &&
        !askToProceed(QStringLiteral("User is prompted about assigning an alert message"),
                      QStringLiteral("You've chosen to make the message an 'Alert' which causes the message to flash "
                                     "at the Agents.\n\nThis is only recommended in rare circumstances such as safety "
                                     "or security alerts ... Is this really what you intended?")))
        return;
    SendConfirmed = true;
    // The timer stops before the dialog closes, so no tick writes to it afterwards.
    tmrUpdateMessage->stop();
    accept();
}

void frmConfirmSend::butCancel_Click() {
    SendConfirmed = false;
    tmrUpdateMessage->stop();
    reject();
}

} // namespace rl
