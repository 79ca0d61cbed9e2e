// Export and import of the administrator's configuration. Until they are built their menu items
// stay disabled, so these are never reached.

#include "admin/console/frmRunlineAdmin.h"

namespace rl {

bool frmRunlineAdmin::configTransferAvailable() const {
    return false;
}

void frmRunlineAdmin::ExportConfig() {}

void frmRunlineAdmin::ImportConfig() {}

} // namespace rl
