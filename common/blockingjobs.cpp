#include "common/blockingjobs.h"

#include "common/userinputhold.h"
#include "platform/inet.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <vector>

namespace rl {
namespace {

// One pool for every batch: its threads are reused from job to job. Each batch keeps its own
// limit; the pool's is only a ceiling. Destroyed with the program's static data, after waiting for
// anything still running.
class JobPool : public QThreadPool {
public:
    JobPool() { setMaxThreadCount(64); }
};
Q_GLOBAL_STATIC(JobPool, jobPool)

// The ways to end blocking work that finishAll turns on; added on the window's thread.
std::vector<void (*)(bool)>& enders() {
    static std::vector<void (*)(bool)> list;
    return list;
}

// How often finishAll ends again what began since it last did, while it waits.
constexpr int kEndAgainMs = 50;

} // namespace

// What a batch shares with its running work, which may outlive it.
struct BlockingJobs::Link {
    QMutex mutex;
    QWaitCondition idle;
    BlockingJobs* owner = nullptr;
    int running = 0;
};

// One wait in progress; the wake tells a wait that ended for this batch from one that the
// application's quitting ended.
struct BlockingJobs::Waiter {
    QEventLoop loop;
    bool woken = false;
};

int BlockingJobs::busyThreads() {
    return jobPool()->activeThreadCount();
}

BlockingJobs::BlockingJobs(int parallel, QObject* parent)
    : QObject(parent), parallel_(std::max(parallel, 1)), link_(std::make_shared<Link>()) {
    link_->owner = this;
}

BlockingJobs::~BlockingJobs() {
    cancel();
    QMutexLocker lock(&link_->mutex);
    link_->owner = nullptr;
}

int BlockingJobs::add(std::function<void()> work, std::function<void()> done) {
    Job job;
    job.work = std::move(work);
    job.done = std::move(done);
    job.state = cancelled_ ? State::Dropped : State::Queued;
    jobs_.push_back(std::move(job));
    startMore();
    return count() - 1;
}

void BlockingJobs::startMore() {
    for (size_t i = 0; i < jobs_.size() && running_ < parallel_ && !cancelled_; ++i) {
        Job& job = jobs_[i];
        if (job.state != State::Queued)
            continue;
        job.state = State::Running;
        ++running_;
        {
            QMutexLocker lock(&link_->mutex);
            ++link_->running;
        }
        const int number = static_cast<int>(i);
        jobPool()->start(QRunnable::create([link = link_, number, work = std::move(job.work)]() mutable {
            std::exception_ptr error;
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            // The work's own data goes here, on its thread, before the owner hears of the end.
            work = nullptr;
            QMutexLocker lock(&link->mutex);
            --link->running;
            if (BlockingJobs* owner = link->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, number, error] { owner->finished(number, error); }, Qt::QueuedConnection);
            link->idle.wakeAll();
        }));
    }
}

void BlockingJobs::finished(int number, std::exception_ptr error) {
    Job& job = jobs_[static_cast<size_t>(number)];
    --running_;
    if (job.state == State::Running) {
        job.state = State::Finished;
        job.error = std::move(error);
    }
    startMore();
    deliver();
}

void BlockingJobs::deliver() {
    // A done that opens a box runs the event loop: later jobs that end meanwhile wait for it.
    if (delivering_)
        return;
    delivering_ = true;
    while (!cancelled_ && nextToDeliver_ < count() &&
           jobs_[static_cast<size_t>(nextToDeliver_)].state == State::Finished) {
        Job& job = jobs_[static_cast<size_t>(nextToDeliver_)];
        job.state = State::Delivered;
        ++nextToDeliver_;
        std::function<void()> done = std::move(job.done);
        const bool failed = static_cast<bool>(job.error);
        if (done && !failed)
            done();
        wakeWaiters();
    }
    delivering_ = false;
}

void BlockingJobs::wakeWaiters() {
    for (Waiter* waiter : waiters_) {
        waiter->woken = true;
        waiter->loop.quit();
    }
}

bool BlockingJobs::isDelivered(int job) const {
    return job >= 0 && job < count() && jobs_[static_cast<size_t>(job)].state == State::Delivered;
}

std::exception_ptr BlockingJobs::error(int job) const {
    return isDelivered(job) ? jobs_[static_cast<size_t>(job)].error : nullptr;
}

bool BlockingJobs::waitFor(int job) {
    if (job < 0 || job >= count())
        return false;
    // The window's events run in the wait: what waits for release does not start in the middle of it.
    const UnheldWait wait;
    while (!isDelivered(job)) {
        if (cancelled_)
            return false;
        Waiter waiter;
        waiters_.push_back(&waiter);
        waiter.loop.exec();
        std::erase(waiters_, &waiter);
        if (!waiter.woken)
            return isDelivered(job); // the application is quitting
    }
    return true;
}

bool BlockingJobs::waitForAll() {
    return jobs_.empty() || waitFor(count() - 1);
}

void BlockingJobs::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    for (Job& job : jobs_)
        if (job.state == State::Queued || job.state == State::Finished)
            job.state = State::Dropped;
    wakeWaiters();
}

void BlockingJobs::cancelAndWait() {
    cancel();
    QMutexLocker lock(&link_->mutex);
    while (link_->running > 0)
        link_->idle.wait(&link_->mutex);
}

void BlockingJobs::finishAll() {
    // Nothing new starts meanwhile: batches start their next job only on this thread, which waits here.
    platform::inet::abandonTransfers(true);
    for (const auto end : enders())
        end(true);
    if (jobPool.exists())
        while (!jobPool()->waitForDone(kEndAgainMs))
            for (const auto end : enders())
                end(true);
    for (const auto end : enders())
        end(false);
    platform::inet::abandonTransfers(false);
}

void BlockingJobs::endOnFinish(void (*end)(bool on)) {
    if (std::find(enders().begin(), enders().end(), end) == enders().end())
        enders().push_back(end);
}

} // namespace rl
