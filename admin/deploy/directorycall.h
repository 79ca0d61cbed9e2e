#pragma once

#include <QCursor>
#include <QGuiApplication>

#include "admin/deploy/offthread.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace rl {

/// Runs work (a directory call that may wait on the network) off the user-interface thread through
/// waitOffUiThread and returns its result, or throws on this thread what it threw there.
template <typename Work>
std::invoke_result_t<Work> waitOffThread(Work work) {
    using Result = std::invoke_result_t<Work>;
    using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
    Outcome outcome = waitOffUiThread([&work]() -> Outcome {
        try {
            return {std::optional<Result>(work()), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    return std::move(*outcome.first);
}

/// The hourglass for as long as the object lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// Waits ms milliseconds on the seams' clock in short steps, handling events between them, so a
/// pause the wizard makes (before a connection, the walk's countdown) never freezes the window.
void waitHandlingEvents(int ms);

} // namespace rl
