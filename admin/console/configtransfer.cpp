// The Tools menu's export and import of the administrator's configuration.

#include "admin/console/configbackup.h"
#include "admin/console/frmRunlineAdmin.h"

namespace rl {

bool frmRunlineAdmin::configTransferAvailable() const {
    return true;
}

void frmRunlineAdmin::ExportConfig() {
    rl::ExportConfig();
}

void frmRunlineAdmin::ImportConfig() {
    rl::ImportConfig();
}

} // namespace rl
