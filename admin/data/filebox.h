#pragma once

#include "common/errors.h"

#include <QString>

namespace rl {

/// Shows (through Message) and traces "ERROR: Unexpected error # n (description) occurred at line
/// N in procedure", the report of a procedure that traps its own errors.
void reportUnexpectedError(const RunlineError& error, const QString& procedure);

} // namespace rl
