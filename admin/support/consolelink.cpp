#include "admin/support/consolelink.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/frmRunlineAdmin.h"
#include "common/formtimer.h"

namespace rl {

void ConsoleUpdateStatus(const QString& text, int holdSeconds) {
    if (frmRunlineAdmin* main = frmRunlineAdmin::instance())
        main->UpdateStatus(text, holdSeconds);
}

namespace {

bool holdTimer(FormTimer* frmRunlineAdmin::*timer) {
    frmRunlineAdmin* main = frmRunlineAdmin::instance();
    if (!main || !(main->*timer))
        return false;
    const bool wasOn = (main->*timer)->isEnabled();
    (main->*timer)->setEnabled(false);
    return wasOn;
}

void restoreTimer(FormTimer* frmRunlineAdmin::*timer, bool wasOn) {
    frmRunlineAdmin* main = frmRunlineAdmin::instance();
    if (wasOn && main && main->*timer)
        (main->*timer)->setEnabled(true);
}

} // namespace

bool ConsoleHoldTick() {
    return holdTimer(&frmRunlineAdmin::tmrTick);
}

void ConsoleRestoreTick(bool wasOn) {
    restoreTimer(&frmRunlineAdmin::tmrTick, wasOn);
}

bool ConsoleHoldSiteRefresh() {
    return holdTimer(&frmRunlineAdmin::tmrUpdate);
}

void ConsoleRestoreSiteRefresh(bool wasOn) {
    restoreTimer(&frmRunlineAdmin::tmrUpdate, wasOn);
}

QString ConsoleSiteName(int slot) {
    frmRunlineAdmin* main = frmRunlineAdmin::instance();
    if (!main || slot < 0 || slot >= kSiteSlots || !main->chkRegions[slot])
        return {};
    return main->siteBoxCaption(slot);
}

void ConsoleSetFreeText(const QString& text) {
    if (frmRunlineAdmin* main = frmRunlineAdmin::instance())
        main->ui->txtMessage->setPlainText(text);
}

} // namespace rl
