// The directory walk of the wizard's page 1 against the test directory (a slapd on loopback with
// 1,200 computers in 18 containers): how long the walk takes (from its first query to the cache
// written, without the five-second countdown before it), how long loading the two cache files
// takes, and how long the wizard goes without handling events meanwhile, measured as the longest
// gap between two runs of a 1 ms timer (timers run only where the walk lets window events through).

#include "admin/deploy/directorycache.h"
#include "bench/benchsupport.h"
#include "common/globals.h"
#include "tests/deploy/directorypage.h"
#include "tests/support/directoryserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;

// Records when a 1 ms timer runs, from start() to stop().
class GapMeter {
public:
    GapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start();
    }
    /// The longest gap since start() or since the last mark().
    double mark() {
        tick();
        const double gap = longest_;
        longest_ = 0;
        return gap;
    }
    void stop() { timer_.stop(); }

private:
    void tick() {
        const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double longest_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    rlbench::Session session(argc, argv);
    rltest::DirectoryServer directory;
    const QString treeCache = rl::treeCachePath(rl::AllUsersDataFolder, rltest::DirectoryServer::netbiosName());
    const QString computerCache = rl::computerCachePath(rl::AllUsersDataFolder, rltest::DirectoryServer::netbiosName());

    std::vector<double> walkMs, walkGap, countdownGap, loadMs, loadGap;
    int computers = 0, containers = 0;
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(treeCache);
        QFile::remove(computerCache);
        GapMeter meter;
        QElapsedTimer walkClock;
        {
            rltest::DirectoryPageWidgets page;
            page.browser->updateStatus = [&](const QString& text) {
                // The walk proper begins with its first query, after the countdown.
                if (!walkClock.isValid() && text.startsWith(QStringLiteral("Reading Active Directory ... "))) {
                    countdownGap.push_back(meter.mark());
                    walkClock.start();
                }
            };
            meter.start();
            page.browser->openDirectory();
            walkMs.push_back(static_cast<double>(walkClock.nsecsElapsed()) / 1e6);
            walkGap.push_back(meter.mark());
            computers = page.browser->model().ComputerCount();
            containers = page.browser->model().OUCount();
        }
        {
            rltest::DirectoryPageWidgets page;
            page.browser->queries().DomainNetBIOSName = rltest::DirectoryServer::netbiosName();
            page.browser->queries().DomainADsPath = rltest::DirectoryServer::domainAdsPath();
            QElapsedTimer loadClock;
            meter.mark();
            loadClock.start();
            page.browser->RefreshOUView(false);
            loadMs.push_back(static_cast<double>(loadClock.nsecsElapsed()) / 1e6);
            loadGap.push_back(meter.mark());
            if (page.browser->model().ComputerCount() != computers)
                std::printf("cache load gave %d computers, the walk %d\n", page.browser->model().ComputerCount(), computers);
        }
        meter.stop();
    }

    const auto walk = rlbench::bestAndMean(walkMs);
    const auto load = rlbench::bestAndMean(loadMs);
    std::printf("directory: %d containers, %d computers (system containers left out), %d rounds\n", containers,
                computers, kRounds);
    std::printf("walk (first query to cache written): best %.1f ms, mean %.1f ms\n", walk.best, walk.mean);
    std::printf("cache load (both files, tree and filter built): best %.1f ms, mean %.1f ms\n", load.best, load.mean);
    std::printf("longest gap between processed events: walk %.1f ms, countdown %.1f ms, cache load %.1f ms "
                "(worst round; goal under 100 ms)\n",
                *std::max_element(walkGap.begin(), walkGap.end()),
                *std::max_element(countdownGap.begin(), countdownGap.end()),
                *std::max_element(loadGap.begin(), loadGap.end()));
    return 0;
}
