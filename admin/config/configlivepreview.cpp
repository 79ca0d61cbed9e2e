// The live preview switched on and off from the "Agent Look & Feel" tab.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

namespace rl {

void frmConfig::connectLivePreview() {}
void frmConfig::chkLivePreview_Click() {}
void frmConfig::chkAlert_Click() {}
void frmConfig::refreshLivePreview(bool) {}
void frmConfig::unloadLivePreview() {}

} // namespace rl
