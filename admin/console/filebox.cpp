#include "admin/console/filebox.h"

#include "common/errors.h"
#include "common/globals.h"
#include "common/tracelog.h"

namespace rl {

MsgAnswer fileStepBox(const QString& text, MsgIcon icon, MsgButtons buttons, bool traceIt) {
    if (traceIt)
        WriteTrace(text);
    return showMessageBox({text, AppTitle, icon, buttons});
}

void reportUnexpectedError(const RunlineError& error, const QString& procedure) {
    fileStepBox(unexpectedErrorText(error, procedure), MsgIcon::Exclamation, MsgButtons::Ok, true);
}

} // namespace rl
