#pragma once

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>

#include <future>
#include <memory>
#include <thread>
#include <type_traits>

namespace rl {

/// Runs work (a directory call that may wait on the network) on a thread of its own and returns
/// its result, or throws what it threw. Meanwhile the calling (user-interface) thread handles its
/// events, so the window keeps answering; handlers that run meanwhile may start calls of their
/// own, which then finish first.
template <typename Work>
std::invoke_result_t<Work> waitOffThread(Work work) {
    using Result = std::invoke_result_t<Work>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    QEventLoop loop;
    std::thread worker([task, &loop] {
        (*task)();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return result.get();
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
