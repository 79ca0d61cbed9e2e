// The Tools menu's export and import of the administrator's configuration.

#include "admin/console/configbackup.h"
#include "admin/console/frmRunlineAdmin.h"

namespace rl {

void frmRunlineAdmin::ExportConfig() {
    rl::ExportConfig();
}

void frmRunlineAdmin::ImportConfig() {
    rl::ImportConfig();
}

} // namespace rl
