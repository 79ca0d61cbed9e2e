// The status bar's three panels, the progress window's text and the ten-second Site refresh
// countdown.

#include "admin/console/frmRunlineAdmin.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/currentoutput.h"
#include "admin/console/frmStart.h"
#include "common/globals.h"
#include "common/makerweb.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/timeutil.h"
#include "common/tooltip.h"
#include "common/tracelog.h"
#include "common/twips.h"
#include "common/userinputhold.h"

#include <QLabel>
#include <QStatusBar>

#include <algorithm>

#include "ui_frmStart.h"

namespace rl {
namespace {

QString clockLine() {
    return QStringLiteral("Current local time is ") + formatDateTime(localNow()) + QStringLiteral(";   UTC time is ") +
           formatDateTime(GetUTCDateTime()) + QStringLiteral(";");
}

} // namespace

void frmRunlineAdmin::buildStatusBar() {
    QStatusBar* bar = ui->StatusBar;
    bar->setSizeGripEnabled(false);
    // Panel widths as designed: the clocks, then two narrower panels that can be clicked.
    const int designWidths[] = {0, 6440, 2040, 2340};
    for (int panel = 1; panel <= 3; ++panel) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel(%1)").arg(panel));
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        label->setMinimumWidth(pixelsFromTwipsX(designWidths[panel], *label));
        label->setMouseTracking(true);
        label->installEventFilter(this);
        StatusPanel[panel] = label;
        if (panel == 1)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
    }
    // The clocks fit panel 1 whole.
    StatusPanel[1]->setMinimumWidth(
        StatusPanel[1]->fontMetrics().horizontalAdvance(QStringLiteral("Current local time is 00/00/0000 00:00:00;   UTC "
                                                                       "time is 00/00/0000 00:00:00;")) +
        12);
    StatusPanel[2]->setAlignment(Qt::AlignCenter);
    StatusPanel[3]->setAlignment(Qt::AlignCenter);
    StatusPanel[2]->setCursor(Qt::PointingHandCursor);
    StatusPanel[3]->setCursor(Qt::PointingHandCursor);
}

void frmRunlineAdmin::StatusBar_MouseMove(int panel) {
    // Each panel has its own tip (the design told them apart by the pointer's position on the bar).
    QString title;
    QString text;
    switch (panel) {
    case 1:
        title = QStringLiteral("Current Status");
        text = QStringLiteral("This area displays Runline Administrator status messages or the\r\nlocal and UTC times");
        break;
    case 2:
        if (UpdateIsAvailable) {
            title = QStringLiteral("Update Available");
            text = QStringLiteral("A new version of Runline (") + NewVersionText +
                   QStringLiteral(") is available!\r\n\r\nClick here to visit the download page");
        } else {
            title = QStringLiteral("Help Improve Runline");
            text = QStringLiteral("Take a very short survey about Runline and suggest ways to make it better");
        }
        break;
    case 3:
        title = QStringLiteral("Refresh Site Status");
        text = QStringLiteral("Click here to query the status of the messages across all Sites immediately");
        break;
    default: break;
    }
    ShowToolTip(this, StatusPanel[panel], title, text);
}

void frmRunlineAdmin::UpdateStatus(const QString& text, int holdSeconds) {
    // The hold runs on a clock that never goes back, so a held text cannot stick past midnight.
    const qint64 now = seams().monotonicMs();
    if (StatusHoldUntilMs != 0 && now < StatusHoldUntilMs)
        return;
    QString panel1;
    if (!text.isEmpty()) {
        panel1 = text;
        if (holdSeconds > 0)
            StatusHoldUntilMs = now + static_cast<qint64>(holdSeconds) * 1000;
    } else {
        panel1 = clockLine();
        StatusHoldUntilMs = 0;
    }
    const QString panel3 =
        QStringLiteral("Site refresh due in ") + QString::number(RefreshCountdown * 10) + QStringLiteral(" seconds");
    if (StatusPanel[1]->text() != panel1)
        StatusPanel[1]->setText(panel1);
    if (StatusPanel[3]->text() != panel3)
        StatusPanel[3]->setText(panel3);
}

void frmRunlineAdmin::status(const QString& text) {
    startWindow->ui->labStatus->setText(text);
    startWindow->ui->labStatus->repaint();
    // The window's events run here in the middle of the start-up, a send or a read-back pass:
    // under a hold, so that no command of the administrator's starts in the middle of them.
    const UserInputHold hold;
    seams().pumpEvents();
}

int frmRunlineAdmin::siteRefreshMinutes() const {
    // A period of 0 or below (a hand-edited or damaged settings file) would poll on every tick.
    return std::max(1, static_cast<int>(SITEREFRESHPERIOD));
}

void frmRunlineAdmin::tmrUpdate_Timer() {
    // A read-back may ask about an unreachable Site: while a box is open (or the send, an import
    // or a read-back pass holds the refresh) the countdown stands.
    if (MessageBoxOpen::count() > 0)
        return;
    if (RefreshCountdown > 0)
        RefreshCountdown -= 1;
    if (RefreshCountdown < 1) {
        if (!UserInputHold::released()) {
            // A window's work holds the administrator's input (a question could not be answered),
            // a wait runs the events of a window that must stay free (the wizard's Cancel), or a
            // popup menu is open: the countdown goes on meanwhile and the refresh that fell due
            // runs once, from the event loop, as soon as nothing holds it. A modal window (the
            // message-log browser, say) is no reason to wait: the refresh runs over it.
            UserInputHold::runWhenReleased(this, [this] {
                if (RefreshCountdown < 1)
                    tmrUpdate_Timer();
            });
        } else {
            RefreshCountdown = siteRefreshMinutes() * 6;
            PopulateCurrentOutput(0, kSiteSlots - 1);
        }
    }
    UpdateStatus(QString(), 0);
}

void frmRunlineAdmin::RefreshSitesNow() {
    RefreshCountdown = 0;
    tmrUpdate_Timer();
}

void frmRunlineAdmin::PopulateCurrentOutput(int first, int last) {
    currentOutput->PopulateCurrentOutput(first, last);
}

void frmRunlineAdmin::tmrTickCurrent_Timer() {
    currentOutput->tmrTickCurrent_Timer();
}

void frmRunlineAdmin::StatusBar_PanelClick(int panel) {
    if (panel == 2)
        ShellOpen(makerPage(UpdateIsAvailable ? QStringLiteral("/downloads_runline.htm") : kSurveyPagePath));
    else if (panel == 3)
        RefreshSitesNow();
}

} // namespace rl
