#include "admin/data/filebox.h"

#include "admin/data/message.h"

namespace rl {

void reportUnexpectedError(const RunlineError& error, const QString& procedure) {
    Message(unexpectedErrorText(error, procedure), MsgStyle::Exclamation, true);
}

} // namespace rl
