/*
 * Shows an unexpected error's text, built with its procedure name, as an exclamation message.
 */
#include "admin/console/filebox.h"

#include "admin/console/message.h"

namespace rl {

void reportUnexpectedError(const RunlineError& error, const QString& procedure) {
    Message(unexpectedErrorText(error, procedure), MsgStyle::Exclamation, true);
}

} // namespace rl
