/*
 * Passes the support windows' requests on to the console's main window, which it finds through
 * frmRunlineAdmin::instance(), so the caller never needs to know whether a main window exists.
 */
#include "admin/support/consolelink.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/frmRunlineAdmin.h"
#include "common/formtimer.h"

namespace rl {

void ConsoleUpdateStatus(const QString& text, int holdSeconds) {
    if (frmRunlineAdmin* main = frmRunlineAdmin::instance())
        main->UpdateStatus(text, holdSeconds);
}

QString ConsoleSiteName(int slot) {
    frmRunlineAdmin* main = frmRunlineAdmin::instance();
    // A slot outside 0 to kSiteSlots - 1, or one without a check box, gives the empty text rather
    // than a caption.
    if (!main || slot < 0 || slot >= kSiteSlots || !main->chkRegions[slot])
        return {};
    return main->siteBoxCaption(slot);
}

void ConsoleSetFreeText(const QString& text) {
    if (frmRunlineAdmin* main = frmRunlineAdmin::instance())
        main->ui->txtMessage->setPlainText(text);
}

} // namespace rl
