#pragma once

#include <QEventLoop>
#include <QThread>

#include <optional>
#include <type_traits>
#include <utility>

namespace rl {

/// Runs blocking work (a name look-up, an echo, an SSH connect or copy) on a thread of its own and
/// returns its result, while the calling window thread goes on handling its events: the window
/// repaints and its Cancel button answers. The caller applies the result to its widgets after the
/// return, in its own order. The work must not touch widgets.
template <typename Work> auto waitOffUiThread(Work&& work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    std::optional<Result> result;
    QEventLoop loop;
    QThread* thread = QThread::create([&] { result.emplace(work()); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return std::move(*result);
}

} // namespace rl
