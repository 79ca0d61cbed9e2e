#include "agent/suppression.h"

#include "agent/agentlog.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using rl::agent::LocalIPWithinSuppressedRanges;

namespace {

TEST(AgentSuppression, AddressRanges) {
    const struct {
        const char* local;
        const char* ranges;
        bool within;
    } cases[] = {
        {"150.1.2.3", "100.0.0.0-200.0.0.0", true},
        {"192.168.1.10", "192.168.0.0-192.168.255.255", true},
        {"192.168.1.10", "10.0.0.0-10.255.255.255", false},
        {"10.0.0.0", "10.0.0.0-10.0.0.0", true},
        {"10.0.0.1", "10.0.0.0-10.0.0.0", false},
        // Compared as unsigned numbers: addresses above 128.0.0.0 are not negative.
        {"200.0.0.1", "1.0.0.0-250.0.0.0", true},
        // The top of the address space is a bound like any other.
        {"250.1.1.1", "200.0.0.0-255.255.255.255", true},
        // A later local address or a later range may match.
        {"172.16.0.5+192.168.1.10", "10.0.0.0-10.255.255.255|192.168.0.0-192.168.255.255", true},
        // A malformed entry is skipped; the entries after it still count.
        {"192.168.1.10", "10.0.0.0-10.255.255.255|word|192.168.0.0-192.168.255.255", true},
        {"192.168.1.10", "|192.168.0.0-192.168.255.255", true},
        {"192.168.1.10", "192.168.0.0-192.168.1|192.168.1.10-192.168.1.10", true},
        {"192.168.1.10", "word", false},
        // A disconnected adapter reads 0.0.0.0, which lies in a range from 0.0.0.0.
        {"0.0.0.0", "0.0.0.0-1.0.0.0", true},
        {"", "0.0.0.0-255.255.255.255", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " in " + c.ranges);
        EXPECT_EQ(LocalIPWithinSuppressedRanges(QString::fromLatin1(c.local), QString::fromLatin1(c.ranges)), c.within);
    }
}

TEST(AgentSuppression, MalformedRangeIsLogged) {
    rltest::TempDataFolders folders;
    const QString log = folders.common() + QStringLiteral("/agent.log");
    rl::agent::OpenAgentLog(log);
    LocalIPWithinSuppressedRanges(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.0-10.0.0.9|1.2.3.4"));
    rl::agent::CloseAgentLog();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Warning: IP range '1.2.3.4' is not valid and is ignored"));
}

TEST(AgentSuppression, MarkerOnTheSystemDriveInAnyCase) {
    QTemporaryDir drive;
    qputenv("SystemDrive", drive.path().toUtf8());
    EXPECT_FALSE(rl::agent::SuppressMarkerPresent());
    QFile marker(drive.filePath(QStringLiteral("suppressrunline.DAT")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(rl::agent::SuppressMarkerPresent());
    ASSERT_TRUE(marker.remove());
    EXPECT_FALSE(rl::agent::SuppressMarkerPresent());
    qunsetenv("SystemDrive");
    EXPECT_EQ(rl::agent::systemDriveRoot(), QDir::rootPath());
}

} // namespace
