// The remote layer without the lab: what needs no SSH server that answers.
#include "common/blockingjobs.h"
#include "platform/remote.h"
#include "tests/support/servers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A computer whose SSH server takes the connection and never says a word (hung, or swallowed by a
// firewall): the connect waits for it up to its own limit. When the program ends meanwhile, the
// wait ends at once, and a connect begun while it ends is refused.
TEST(PlatformRemote, TheProgramsEndEndsAConnectThatWaits) {
    rltest::SilentListener silent;
    QTemporaryDir folder;
    const QString knownHosts = folder.filePath(QStringLiteral("known_hosts"));
    rl::BlockingJobs::endOnFinish(&platform::remote::abandonSessions);
    constexpr int kConnectLimitSeconds = 300;
    rl::BlockingJobs jobs;
    QList<int> codes;
    QElapsedTimer clock;
    clock.start();
    const auto connect = [port = silent.port(), knownHosts] {
        platform::remote::Session session;
        return session.connect(QStringLiteral("127.0.0.1"), port, {}, knownHosts, kConnectLimitSeconds);
    };
    jobs.addWithResult(connect, [&codes](int code) { codes << code; });
    QTimer::singleShot(300, [] { rl::BlockingJobs::finishAll(); });
    ASSERT_TRUE(jobs.waitForAll());
    // Far within the connect's own limit: without the end the program would wait five minutes.
    EXPECT_LT(clock.elapsed(), 60000);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_NE(codes[0], platform::remote::kSessionOk);

    // While the program ends, nothing connects.
    platform::remote::abandonSessions(true);
    platform::remote::Session refused;
    EXPECT_EQ(
        refused.connect(QStringLiteral("127.0.0.1"), silent.port(), {}, knownHosts, kConnectLimitSeconds),
        platform::remote::kConnectionFailed);
    EXPECT_FALSE(refused.isConnected());
    platform::remote::abandonSessions(false);
}

} // namespace
