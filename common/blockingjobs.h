#pragma once

#include "common/seams.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// Blocking work kept off the user-interface thread: an internet transfer that may wait for its
// time-outs, a connect to a remote computer, a directory query. The work runs on worker threads,
// several at a time when asked; what it brings back is handed to the thread that made the batch
// (the window's), job by job in the order the jobs were added, while that thread's event loop keeps
// running, so the window repaints and answers its user meanwhile.
//
// Two ways to use it:
//
//  - A batch of jobs whose results are applied in a fixed order (the read-back of every Site):
//
//        BlockingJobs fetches(8);                       // at most eight at a time
//        auto text = std::make_shared<QString>();
//        const int job = fetches.add([url, text] { *text = GetHTTPFile(context, url); });
//        ...
//        if (fetches.waitFor(job))                      // the window answers while it waits
//            show(*text);                               // jobs added earlier were handed back first
//
//    or with a done handler that runs on the window's thread, in the order of the jobs:
//
//        jobs.addWithResult([url] { return fetch(url); }, [this](QString text) { apply(text); });
//
//  - One blocking call that the code around it waits for, as a location test of the configuration
//    dialog or a step of the deployment wizard does:
//
//        const QString result = waitOffThread([=] { return UpdateFTPSite(context, file, host, ...); });
//
// The work runs on another thread: it takes copies of what it needs (no window, no console
// globals, no trace log: an InternetContext made on the window's thread, with its warnings kept
// for the window to trace afterwards; see keepingWarnings in transfers.h; a box it must show goes
// through showMessageBoxFromWorker, below), and it may outlive the batch that started it (a batch
// that is destroyed or cancelled drops what its running work brings back; the work itself cannot
// be interrupted and runs to its end).
//
// Waiting runs a local event loop. A wait ends early, returning false (waitOffThread throws
// WaitAbandoned), when the batch is cancelled or the application is quitting. A done handler must
// not wait for a later job of its own batch (that job is handed back only after the handler).

namespace rl {

/// Thrown by waitOffThread when the wait ended before the work did (the program is ending).
class WaitAbandoned : public std::exception {
public:
    const char* what() const noexcept override { return "the wait for blocking work was abandoned"; }
};

class BlockingJobs : public QObject {
public:
    /// A batch that runs at most parallel jobs at a time (1 or more); the rest wait their turn.
    explicit BlockingJobs(int parallel = 1, QObject* parent = nullptr);
    /// Cancels what is left (see cancel()); does not wait for running work.
    ~BlockingJobs() override;
    BlockingJobs(const BlockingJobs&) = delete;
    BlockingJobs& operator=(const BlockingJobs&) = delete;

    /// Adds work; it starts at once when fewer than parallel jobs of this batch run. done runs on
    /// this object's thread after the work has returned and the dones of every job added earlier
    /// have run; it does not run when the work threw (error() then holds the exception) or the
    /// batch was cancelled. Returns the job's number: 0 for the first job, then 1, 2, ...
    int add(std::function<void()> work, std::function<void()> done = {});

    /// The same for work that returns a value: done receives it.
    template <typename Work, typename Done>
    int addWithResult(Work work, Done done) {
        using Result = std::invoke_result_t<Work&>;
        auto result = std::make_shared<std::optional<Result>>();
        return add([work = std::move(work), result]() mutable { result->emplace(work()); },
                   [done = std::move(done), result]() mutable { done(std::move(**result)); });
    }

    /// Runs the event loop until the job has been handed back (its done has run). False when the
    /// wait ended otherwise: the batch was cancelled, or the application is quitting.
    bool waitFor(int job);
    /// Waits for every job added so far.
    bool waitForAll();

    /// Whether the job has been handed back.
    bool isDelivered(int job) const;
    /// What the job's work threw, once it has been handed back; null when it threw nothing.
    std::exception_ptr error(int job) const;
    int count() const { return static_cast<int>(jobs_.size()); }

    /// Jobs not yet started never start, no done runs any more, and every wait ends. Running work
    /// goes on to its end; what it brings back is dropped.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    /// Cancels, then blocks (without an event loop) until this batch's running work has returned.
    /// For an owner whose work must not outlive it. A box this batch's work asks for meanwhile, or
    /// asked for and is still waiting for, is answered at once (see showMessageBoxFromWorker).
    void cancelAndWait();

    /// On the way out of the program: every transfer in progress is abandoned (it ends as a
    /// time-out within about a second) and all running work of every batch is waited for, so
    /// that nothing runs while the program's static data is torn down. Every box that work asks
    /// for meanwhile, or asked for and is still waiting for, is answered at once: nobody is left
    /// to answer it. Then transfers work again (tests go on after a replaced exit).
    static void finishAll();
    /// Adds a way to end one kind of blocking work at once (it makes a waiting call return, as
    /// abandonTransfers does for transfers): finishAll turns it on before it waits, again while it
    /// waits (for work that began meanwhile), and off at its end. Adding it again changes nothing.
    static void endOnFinish(void (*end)(bool on));
    /// How many of the shared pool's threads are at work or between two jobs (not yet resting):
    /// a job added while none rests starts a new thread.
    static int busyThreads();

private:
    struct Link;
    struct Waiter;
    enum class State { Queued, Running, Finished, Delivered, Dropped };
    struct Job {
        std::function<void()> work;
        std::function<void()> done;
        State state = State::Queued;
        std::exception_ptr error;
    };

    void startMore();
    void finished(int job, std::exception_ptr error);
    void deliver();
    void wakeWaiters();

    int parallel_;
    int running_ = 0;
    int nextToDeliver_ = 0;
    bool delivering_ = false;
    bool cancelled_ = false;
    std::vector<Job> jobs_;
    std::vector<Waiter*> waiters_;
    std::shared_ptr<Link> link_;
};

/// A message box that work on a worker asks for (a helper that reports its error in a box): shown
/// by the window's thread, while the worker waits for its answer; on the window's thread itself,
/// showMessageBox. A wait of the window's thread that runs no events cannot show it, and the worker
/// must not hold that wait up: finishAll and cancelAndWait answer it at once as a box closed
/// without a choice (closedBoxAnswer), also when it already stands, and trace its text when it has
/// not been shown and the trace log is still open (the console's exit closes the log before
/// finishAll, so a box asked for in those last moments leaves no line).
MsgAnswer showMessageBoxFromWorker(const MessageBoxRequest& request);

/// Runs work on a worker thread and waits for it with the event loop running; returns what it
/// returned, or throws what it threw. Throws WaitAbandoned when the application quits first.
template <typename Work>
auto waitOffThread(Work work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    BlockingJobs jobs(1);
    if constexpr (std::is_void_v<Result>) {
        const int job = jobs.add(std::move(work));
        if (!jobs.waitFor(job))
            throw WaitAbandoned();
        if (const std::exception_ptr error = jobs.error(job))
            std::rethrow_exception(error);
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        const int job = jobs.add([work = std::move(work), result]() mutable { result->emplace(work()); });
        if (!jobs.waitFor(job))
            throw WaitAbandoned();
        if (const std::exception_ptr error = jobs.error(job))
            std::rethrow_exception(error);
        return std::move(**result);
    }
}

/// Runs work on a worker thread and waits for its end with the event loop running, also when the
/// program is ending meanwhile (the rest of that wait blocks without events); returns what it
/// returned, or throws what it threw. For work that uses the caller's objects by reference (an SSH
/// session, a directory connection), which must never outlive the call.
template <typename Work>
auto waitOffThreadToTheEnd(Work work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    BlockingJobs jobs(1);
    const int job = jobs.add([work = std::move(work), outcome]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome->value = true;
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    if (!jobs.waitFor(job))
        jobs.cancelAndWait();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*outcome->value);
}

} // namespace rl
