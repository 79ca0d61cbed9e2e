#include "common/blockingjobs.h"

#include "common/tracelog.h"
#include "common/userinputhold.h"
#include "platform/inet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <optional>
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

// How often finishAll ends again what began since it last did, and how often it and cancelAndWait
// answer the boxes that work asked for, while they wait.
constexpr int kEndAgainMs = 50;

// The batch whose work runs on this thread (its Link), while it runs.
thread_local const void* t_batch = nullptr;

// A box that work on a worker asked for, until it is answered.
struct WorkerBox {
    MessageBoxRequest request;
    const void* batch = nullptr;
    bool shown = false;
    std::optional<MsgAnswer> answer;
};

// The boxes asked for and not yet answered. Never destroyed: a worker may still ask while the
// program's static data goes.
struct WorkerBoxes {
    QMutex mutex;
    QWaitCondition answered;
    std::vector<std::shared_ptr<WorkerBox>> waiting;
};
WorkerBoxes& workerBoxes() {
    static auto* const boxes = new WorkerBoxes;
    return *boxes;
}

// On the window's thread, from its event loop.
void showWorkerBox(const std::shared_ptr<WorkerBox>& box) {
    WorkerBoxes& boxes = workerBoxes();
    {
        const QMutexLocker lock(&boxes.mutex);
        if (box->answer)
            return; // a wait of the window's thread answered it first
        box->shown = true;
    }
    const MsgAnswer answer = showMessageBox(box->request);
    const QMutexLocker lock(&boxes.mutex);
    if (box->answer)
        return;
    box->answer = answer;
    std::erase(boxes.waiting, box);
    boxes.answered.wakeAll();
}

// On the window's thread while it waits without events: the boxes that the batch's work (every
// work's, for nullptr) asked for are answered as closed without a choice. One already standing
// stays on screen until the code under it goes on; its answer then counts for nothing.
void answerWorkerBoxes(const void* batch) {
    WorkerBoxes& boxes = workerBoxes();
    QStringList unseen;
    {
        const QMutexLocker lock(&boxes.mutex);
        const auto answered = std::remove_if(boxes.waiting.begin(), boxes.waiting.end(),
                                             [batch, &unseen](const std::shared_ptr<WorkerBox>& box) {
                                                 if (batch && box->batch != batch)
                                                     return false;
                                                 box->answer = closedBoxAnswer(box->request.buttons);
                                                 if (!box->shown)
                                                     unseen << box->request.text;
                                                 return true;
                                             });
        if (answered == boxes.waiting.end())
            return;
        boxes.waiting.erase(answered, boxes.waiting.end());
        boxes.answered.wakeAll();
    }
    for (QString text : unseen) {
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        WriteTrace(QStringLiteral("A box was not shown, as the console no longer waited for the work that "
                                  "raised it: '") +
                   text + QLatin1Char('\''));
    }
}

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
            t_batch = link.get();
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            t_batch = nullptr;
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
    // Work that waits for a box would wait for this thread, which waits for the work.
    while (true) {
        answerWorkerBoxes(link_.get());
        const QMutexLocker lock(&link_->mutex);
        if (link_->running == 0)
            return;
        link_->idle.wait(&link_->mutex, kEndAgainMs);
    }
}

void BlockingJobs::finishAll() {
    // Nothing new starts meanwhile: batches start their next job only on this thread, which waits here.
    platform::inet::abandonTransfers(true);
    for (const auto end : enders())
        end(true);
    answerWorkerBoxes(nullptr);
    if (jobPool.exists())
        while (!jobPool()->waitForDone(kEndAgainMs)) {
            for (const auto end : enders())
                end(true);
            answerWorkerBoxes(nullptr);
        }
    for (const auto end : enders())
        end(false);
    platform::inet::abandonTransfers(false);
}

void BlockingJobs::endOnFinish(void (*end)(bool on)) {
    if (std::find(enders().begin(), enders().end(), end) == enders().end())
        enders().push_back(end);
}

MsgAnswer showMessageBoxFromWorker(const MessageBoxRequest& request) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return showMessageBox(request);
    auto box = std::make_shared<WorkerBox>();
    box->request = request;
    box->batch = t_batch;
    WorkerBoxes& boxes = workerBoxes();
    QMutexLocker lock(&boxes.mutex);
    boxes.waiting.push_back(box);
    QMetaObject::invokeMethod(application, [box] { showWorkerBox(box); }, Qt::QueuedConnection);
    while (!box->answer)
        boxes.answered.wait(&boxes.mutex);
    return *box->answer;
}

} // namespace rl
