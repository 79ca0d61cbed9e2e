#pragma once

#include "common/errors.h"
#include "common/seams.h"

#include <QString>

namespace rl {

/// A box of the console's file-reading steps, titled AppTitle; its text goes to the trace log
/// first when traceIt is set.
MsgAnswer fileStepBox(const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                      bool traceIt = false);

/// Shows and traces "ERROR: Unexpected error # n (description) occurred at line N in procedure".
void reportUnexpectedError(const RunlineError& error, const QString& procedure);

} // namespace rl
