#include "common/blockingjobs.h"

#include "common/datafolders.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace rl;

TEST(BlockingJobs, ResultsComeBackInTheOrderTheJobsWereAddedWhateverOrderTheyEnd) {
    constexpr int kJobs = 4;
    // One gate per job, opened when the job ends.
    std::vector<std::shared_ptr<QSemaphore>> gates;
    for (int i = 0; i < kJobs; ++i)
        gates.push_back(std::make_shared<QSemaphore>(0));
    BlockingJobs jobs(kJobs);
    QStringList handedBack;
    std::vector<int> jobNumbers;
    for (int i = 0; i < kJobs; ++i) {
        // Job i ends only after job i + 1 has: the last one added ends first.
        auto mine = gates[static_cast<size_t>(i)];
        auto next = i + 1 < kJobs ? gates[static_cast<size_t>(i + 1)] : nullptr;
        jobNumbers.push_back(jobs.addWithResult(
            [i, mine, next] {
                if (next)
                    next->acquire(); // waits for the later job's end
                mine->release();
                return QStringLiteral("job %1").arg(i);
            },
            [&handedBack](const QString& text) { handedBack << text; }));
    }
    EXPECT_EQ(jobNumbers, (std::vector<int>{0, 1, 2, 3}));

    ASSERT_TRUE(jobs.waitForAll());
    EXPECT_EQ(handedBack, (QStringList{"job 0", "job 1", "job 2", "job 3"}));
    for (int i = 0; i < kJobs; ++i)
        EXPECT_TRUE(jobs.isDelivered(i));
}

TEST(BlockingJobs, NoMoreJobsRunAtOnceThanAsked) {
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        // The first `parallel` jobs meet before any of them ends: they did run side by side.
        auto started = std::make_shared<QSemaphore>(0);
        BlockingJobs jobs(parallel);
        for (int i = 0; i < 8; ++i)
            jobs.add([&running, &most, started, i, parallel] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                if (i < parallel) {
                    started->release();
                    EXPECT_TRUE(started->tryAcquire(parallel, 10000));
                    started->release(parallel);
                }
                --running;
            });
        ASSERT_TRUE(jobs.waitForAll());
        EXPECT_EQ(most.load(), parallel);
    }
}

TEST(BlockingJobs, WorkThatThrowsKeepsItsErrorAndTheJobsAfterItStillComeBack) {
    BlockingJobs jobs(2);
    QStringList done;
    const int failing = jobs.add([] { throw RunlineError(ErrPathFileAccess); }, [&done] { done << "failing"; });
    const int next = jobs.add([] {}, [&done] { done << "next"; });
    ASSERT_TRUE(jobs.waitFor(next));
    EXPECT_EQ(done, QStringList{"next"});
    ASSERT_TRUE(jobs.error(failing));
    try {
        std::rethrow_exception(jobs.error(failing));
    } catch (const RunlineError& e) {
        EXPECT_EQ(e.number(), ErrPathFileAccess);
    }
    EXPECT_FALSE(jobs.error(next));

    // The one-call form throws it on the caller's thread.
    EXPECT_THROW(waitOffThread([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_EQ(waitOffThread([] { return 42; }), 42);
}

TEST(BlockingJobs, ACancelledBatchStartsNothingMoreAndItsWaitsEnd) {
    auto release = std::make_shared<QSemaphore>(0);
    std::atomic<int> started{0};
    QStringList done;
    {
        BlockingJobs jobs(1);
        jobs.add([release, &started] {
            ++started;
            release->acquire();
        }, [&done] { done << "first"; });
        const int second = jobs.add([&started] { ++started; }, [&done] { done << "second"; });
        // Cancelled from the window while the first job is still running.
        QTimer::singleShot(20, [&jobs] { jobs.cancel(); });
        EXPECT_FALSE(jobs.waitFor(second));
        EXPECT_TRUE(jobs.isCancelled());
        EXPECT_FALSE(jobs.waitForAll());
        release->release();
        jobs.cancelAndWait();
    }
    EXPECT_EQ(started.load(), 1);
    EXPECT_TRUE(done.isEmpty());
}

TEST(BlockingJobs, TheWindowAnswersWhileAServerHoldsTheWork) {
    InternetTimeoutMs = 1500;
    rltest::SilentListener silent;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const InternetContext context = keepingWarnings(InternetContext{}, std::make_shared<QStringList>());
    const QString url = silent.url("/runlinemessage.rnl");
    const QString answer = waitOffThread([context, url] { return GetHTTPFile(context, url); });
    ticker.stop();
    resetTransferSettings();
    EXPECT_EQ(answer, "ERROR|REQUEST TIMED OUT");
    // The event loop ran all the while the server kept the transfer waiting.
    EXPECT_GT(ticks, 10);
}

TEST(BlockingJobs, FinishingAllAbandonsTransfersInProgress) {
    // Without the abandon the transfers would wait for the server far beyond the test's own limit.
    InternetTimeoutMs = 600000;
    rltest::SilentListener silent;
    const InternetContext context = keepingWarnings(InternetContext{}, std::make_shared<QStringList>());
    BlockingJobs jobs(2);
    QStringList answers;
    for (int i = 0; i < 2; ++i)
        jobs.addWithResult([context, url = silent.url(QStringLiteral("/%1").arg(i))] { return GetHTTPFile(context, url); },
                           [&answers](const QString& text) { answers << text; });
    // The program ends while both wait on the server.
    QTimer::singleShot(50, [] { BlockingJobs::finishAll(); });
    ASSERT_TRUE(jobs.waitForAll());
    resetTransferSettings();
    EXPECT_EQ(answers, (QStringList{"ERROR|REQUEST TIMED OUT", "ERROR|REQUEST TIMED OUT"}));
    // Transfers work again afterwards.
    rltest::HttpServer web;
    web.putFile("/ok.txt", "fine");
    EXPECT_EQ(waitOffThread([context, url = web.url("/ok.txt")] { return GetHTTPFile(context, url); }), "fine");
}

// Work on a worker asks for a box (a helper that reports its error in one) while the window's
// thread waits for that work without running events: at the program's end (finishAll), or for a
// batch that must not outlive its owner (cancelAndWait). The worker waited for the window's thread,
// which waited for the worker, for ever. The wait answers the box at once as closed without a
// choice, whether it stands already or was not yet shown (its text then goes to the trace); a box
// of another batch's work is left to be shown as ever. Each case runs in a second run of this
// program, killed when it hangs.
TEST(BlockingJobs, AWaitWithoutEventsAnswersTheBoxesItsWorkAsksFor) {
    enum class Wait { FinishAll, CancelAndWait };
    const struct {
        const char* name;
        Wait wait;
        bool standing;        // the wait comes while the box stands, else before it is shown
        bool anotherBatches;  // the box is asked for by work of another batch
        MsgAnswer answer;     // what the work is given
    } cases[] = {
        {"the program's end before the box is shown", Wait::FinishAll, false, false, MsgAnswer::No},
        {"the program's end while the box stands", Wait::FinishAll, true, false, MsgAnswer::No},
        {"a cancel before the box is shown", Wait::CancelAndWait, false, false, MsgAnswer::No},
        {"a cancel while the box stands", Wait::CancelAndWait, true, false, MsgAnswer::No},
        {"a cancel of another batch", Wait::CancelAndWait, false, true, MsgAnswer::Yes},
    };
    const QString which = rltest::secondRunCase();
    if (which.isEmpty()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const rltest::SecondRun run = rltest::runInASecondRun(QString::fromLatin1(c.name), 30000);
            EXPECT_TRUE(run.ended) << "the program hung:\n" << run.output.toStdString();
            EXPECT_TRUE(run.passed) << run.output.toStdString();
        }
        return;
    }
    const auto c = *std::find_if(std::begin(cases), std::end(cases),
                                 [&which](const auto& c) { return which == QLatin1String(c.name); });
    rltest::TempDataFolders folders;
    SetDataFolders();
    OpenLogFile();
    const QString question = QStringLiteral("Carry on?");
    auto answer = std::make_shared<std::optional<MsgAnswer>>();
    const auto ask = [question, answer] {
        *answer = showMessageBoxFromWorker(messageBoxRequest(question, QStringLiteral("Runline"), 4));
    };
    BlockingJobs jobs(1);
    BlockingJobs others(1);
    const auto wait = [&] {
        if (c.wait == Wait::FinishAll)
            BlockingJobs::finishAll();
        else
            jobs.cancelAndWait();
    };
    int shown = 0;
    seams().messageBox = [&](const MessageBoxRequest&) {
        ++shown;
        if (c.standing)
            wait();
        return MsgAnswer::Yes;
    };
    if (c.anotherBatches) {
        others.add(ask);
        // This batch's work ends a moment after the other's box was asked for.
        jobs.add([] { QThread::msleep(300); });
    } else {
        jobs.add(ask);
    }
    if (!c.standing)
        wait();
    // The box asked for meanwhile, if any, is shown now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 10000)) << "the work got no answer";
    CloseLogFile();
    EXPECT_EQ(**answer, c.answer);
    EXPECT_EQ(shown, c.standing || c.anotherBatches ? 1 : 0);
    const QString trace = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_EQ(trace.contains(question), !c.standing && !c.anotherBatches) << trace.toStdString();
}
