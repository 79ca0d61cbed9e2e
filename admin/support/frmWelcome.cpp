/*
 * Shows the start-up welcome dialog. The constructor builds five word-wrapped plain-text labels in
 * the paragraph layout: a bold, enlarged heading and four paragraphs, which Form_Load then fills.
 * It also styles the support address label as a blue link that underlines under the pointer and
 * opens a mail to that address when clicked. Mouse events reach the handlers through EventHook
 * filters that always return false, so the labels still receive them too. Ok writes the welcome
 * marker file and enables a Tools menu item when the suppress box is ticked, then closes the
 * dialog even if that write failed.
 */
#include "admin/support/frmWelcome.h"

#include "ui_frmWelcome.h"

#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/startupfiles.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/makerweb.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/tooltip.h"
#include "common/tracelog.h"

#include <QAction>
#include <QLabel>

namespace rl {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The font is changed on a copy and set back, because font() hands out a value and changing it
// alone would not reach the label.
void setUnderline(QLabel* label, bool on) {
    QFont font = label->font();
    font.setUnderline(on);
    label->setFont(font);
}

} // namespace

frmWelcome::frmWelcome(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmWelcome>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmWelcome"));
    // The loop count comes from the array, so the five labels (heading plus four paragraphs) are
    // built together.
    for (int i = 0; i < static_cast<int>(labMisc.size()); ++i) {
        labMisc[i] = new QLabel(this);
        labMisc[i]->setObjectName(QStringLiteral("labMisc(%1)").arg(i));
        labMisc[i]->setTextFormat(Qt::PlainText);
        labMisc[i]->setWordWrap(true);
        // Tracking is needed for MouseMove to arrive with no button held; without it the support
        // label's underline would never be cleared by hovering over a paragraph.
        labMisc[i]->setMouseTracking(true);
        ui->layoutParagraphs->addWidget(labMisc[i]);
        // The hook returns false, so the label still handles the event itself after the handler
        // runs.
        EventHook::install(labMisc[i], [this](QEvent* event) {
            if (event->type() == QEvent::MouseMove)
                labMisc_MouseMove();
            return false;
        });
    }
    // The heading is half as large again as the label's default font, e.g. 9pt becomes 13.5pt.
    QFont heading = labMisc[0]->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    labMisc[0]->setFont(heading);
    labMisc[0]->setText(QStringLiteral("Welcome to Runline!"));

    // Only the text colour changes here; the underline that completes the link look is added on
    // hover by labSupport_MouseMove.
    QPalette link = ui->labSupport->palette();
    link.setColor(QPalette::WindowText, QColor(0, 0, 255));
    ui->labSupport->setPalette(link);
    ui->labSupport->setMouseTracking(true);
    // A button release on the label counts as its click, so one hook serves both hover and click.
    EventHook::install(ui->labSupport, [this](QEvent* event) {
        if (event->type() == QEvent::MouseMove)
            labSupport_MouseMove();
        else if (event->type() == QEvent::MouseButtonRelease)
            labSupport_Click();
        return false;
    });
    ui->layoutMain->insertStretch(2);
    connect(ui->butOk, &QPushButton::clicked, this, &frmWelcome::butOk_Click);
    ShowToolTipOnMouseMove(this, ui->butOk, QStringLiteral("Ok"),
                           QStringLiteral("Close this dialog and continue to the main interface"));
    // The CR LF in the tooltip text splits it onto two lines.
    ShowToolTipOnMouseMove(
        this, ui->chkSuppressShow, QStringLiteral("Don't show again"),
        QStringLiteral(
            "Tick this checkbox in order to stop this dialog being shown in future. If necessary") +
            kCrLf + QStringLiteral("it can be enabled again via the Tools menu."));
    // Form_Load must run after the loop above, because it writes labMisc[1] to labMisc[4], which
    // are null until then.
    Form_Load();
}

frmWelcome::~frmWelcome() = default;

void frmWelcome::Form_Load() {
    // Each piece after the first starts with a blank, so the joined sentence keeps its word
    // breaks; the label's word wrap reflows the long result.
    labMisc[1]->setText(
        QStringLiteral(
            "In order to get started with Runline as quickly and easily as possible, please take a few "
            "minutes to familiarise yourself") +
        QStringLiteral(
            " with the available Runline documentation - in particular the 'Getting Started with Runline' "
            "document, available in the Start Menu,") +
        QStringLiteral(
            " and the inbuilt Help which describes how to use Runline generally, as well as how to install "
            "the Runline Agent software and create") +
        QStringLiteral(
            " your Site 'Message Control Locations' so that the Runline Administrator can send messages out "
            "to them."));
    labMisc[2]->setText(
        QStringLiteral(
            "When initially installed, Runline is configured to manage three test Sites which, rather than "
            "being based on remote servers (as would") +
        QStringLiteral(
            " usually be the case when managing live Agents in different locations), are actually hosted "
            "locally on this computer") +
        QStringLiteral(
            " allowing you to experiment with the Administrator and Agent software on a single computer."));
    labMisc[3]->setText(
        QStringLiteral(
            "Once you're ready to deploy the Runline Agents into your live environment, the 'Getting "
            "Started with Runline' document shows a typical three") +
        QStringLiteral(
            " Site configuration with the Runline Administrator user based in one Site (New York), managing "
            "its Agents, along with the Agents for two") +
        QStringLiteral(" other remote Sites also, London and Detroit."));
    labMisc[4]->setText(
        QStringLiteral(
            "If you require any help with the initial configuration of Runline in your environment or have "
            "any questions regarding its use, please don't hesitate") +
        QStringLiteral(" to contact us either via the Runline support pages or by email at"));
    // The label shows the same address that labSupport_Click puts into the mailto link.
    ui->labSupport->setText(MakerSupportAddress);
}

void frmWelcome::butOk_Click() {
    // With the box unticked nothing is written and the dialog just closes.
    if (ui->chkSuppressShow->isChecked()) {
        try {
            // The marker's name is matched in the per-user data folder regardless of case, and its
            // one line tells the reader how to bring the screen back.
            writeTextLines(findFileNoCase(PerUserDataFolder, kWelcomeMarkerFile),
                           {QStringLiteral("Welcome screen suppressed - delete this file to re-instate")});
            // Either lookup can come back null, for instance with no main window, and then the
            // menu item is simply left as it is.
            if (frmRunlineAdmin* main = frmRunlineAdmin::instance())
                if (QAction* item = main->menuItem(QStringLiteral("mnuToolsItem"), 7))
                    item->setEnabled(true);
        } catch (const RunlineError& e) {
            // The trace reads "ERROR: <number> (<description>) occurred in frmWelcome".
            WriteTrace(QStringLiteral("ERROR: ") + Str(e.number()) + QStringLiteral(" (") + e.description() +
                       QStringLiteral(") occurred in frmWelcome"));
            showMessageBox(
                {QStringLiteral("Warning: Runline was unable to disable the welcome dialog as requested\n\n"
                                "Please ensure you have appropriate permissions to create and write files "
                                "in the your user data directory ('") +
                     PerUserDataFolder + QStringLiteral("')"),
                 AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
        }
    }
    // The dialog closes on both paths, so a failed write costs only the suppression, never the
    // start-up.
    accept();
}

void frmWelcome::labSupport_Click() {
    // The subject "Runline" is appended as a mailto query, so the mail opens already titled.
    ShellOpen(QStringLiteral("mailto:") + MakerSupportAddress + QStringLiteral("?Subject=Runline"));
}

void frmWelcome::labSupport_MouseMove() {
    setUnderline(ui->labSupport, true);
}

// Moving over any paragraph is what removes the link underline, since nothing else clears it when
// the pointer leaves the support label.
void frmWelcome::labMisc_MouseMove() {
    setUnderline(ui->labSupport, false);
}

} // namespace rl
