#pragma once

namespace rl {

/// Makes the directory view the browser of every wizard opened from now on: page 1's widgets of
/// frmDeploy are handed to a DirectoryView. The console's main calls it once.
void registerWizardDirectory();

} // namespace rl
