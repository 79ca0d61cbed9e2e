#pragma once

#include "common/blockingjobs.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace rl {

/// Waits ms milliseconds on the seams' clock in short steps, handling events between them, so a
/// pause the wizard makes (before a connection, the walk's countdown) never freezes the window.
void waitHandlingEvents(int ms);

} // namespace rl
