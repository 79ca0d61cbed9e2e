#include "admin/data/message.h"

#include "common/globals.h"
#include "common/tracelog.h"

namespace rl {

MsgAnswer Message(const QString& text, int style, bool traceIt) {
    if (traceIt)
        WriteTrace(text);
    MessageBoxOpen = true;
    const MsgAnswer answer = showMessageBox(messageBoxRequest(text, AppTitle, style));
    MessageBoxOpen = false;
    return answer;
}

} // namespace rl
