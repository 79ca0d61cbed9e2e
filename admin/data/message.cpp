#include "admin/data/message.h"

#include "common/globals.h"
#include "common/tracelog.h"

namespace rl {

MsgAnswer Message(const QString& text, int style, bool traceIt) {
    if (traceIt)
        WriteTrace(text);
    // The box counts as a MessageBoxOpen while it stands (showMessageBox).
    return showMessageBox(messageBoxRequest(text, AppTitle, style));
}

} // namespace rl
