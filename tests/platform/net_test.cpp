#include "platform/net.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(PlatformNet, ParsesDottedAddressesOnly) {
    const struct {
        const char* text;
        std::optional<quint32> value;
    } cases[] = {
        {"192.168.1.10", 0xC0A8010Au},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {" 10.0.0.1 ", 0x0A000001u},
        {"10.0.0", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"word", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::net::parseIPv4(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(PlatformNet, LocalAddressesLeaveLoopbackOut) {
    const QStringList addresses = platform::net::localIPv4Addresses();
    EXPECT_FALSE(addresses.contains(QStringLiteral("127.0.0.1")));
    for (const QString& address : addresses)
        EXPECT_TRUE(platform::net::parseIPv4(address).has_value()) << address.toStdString();
}

} // namespace

namespace {

TEST(PlatformNet, ResolvesOnlyToIPv4) {
    EXPECT_EQ(platform::net::resolveIPv4(QStringLiteral("127.0.0.1")), QByteArray("\x7f\x00\x00\x01", 4));
    EXPECT_FALSE(platform::net::resolveIPv4(QString()).has_value());
}

// The echo to this machine's own loopback: the reply carries the payload back with its time.
TEST(PlatformNet, EchoToLoopbackComesBackWithThePayload) {
    if (!platform::net::icmpAvailable())
        GTEST_SKIP() << "this user may not send ICMP echoes (ping_group_range, no root)";
    const QByteArray payload = QByteArrayLiteral("Runline: Boing!");
    const platform::net::EchoReply reply =
        platform::net::icmpEcho(QByteArray("\x7f\x00\x00\x01", 4), payload, 3000);
    EXPECT_EQ(reply.replies, 1);
    EXPECT_EQ(reply.status, platform::net::kEchoSuccess);
    EXPECT_EQ(reply.data, payload);
    EXPECT_LT(reply.roundTripMs, 3000u);

    // An address of the wrong length sends nothing.
    EXPECT_EQ(platform::net::icmpEcho(QByteArray("\x7f\x00\x00", 3), payload, 3000).replies, 0);
}

// The wizard pings, looks up and connects to each of hundreds of computers, and the agent reads
// its own addresses at every poll: every step closes what it opened, whatever came back.
TEST(PlatformNet, ManyStepsLeaveNoDescriptor) {
    namespace net = platform::net;
    const rltest::HttpServer server;
    const std::vector<net::SocketAddress> listening = net::resolve(QStringLiteral("127.0.0.1"), AF_INET, server.port());
    const std::vector<net::SocketAddress> closed = net::resolve(QStringLiteral("127.0.0.1"), AF_INET, rltest::closedPort());
    ASSERT_EQ(listening.size(), 1u);
    const QByteArray loopback("\x7f\x00\x00\x01", 4);
    struct Case {
        const char* name;
        std::function<bool()> step; ///< true when the step came out as it should
        bool needsIcmp = false;
    };
    const Case cases[] = {
        {"the agent's own addresses", [] { net::localIPv4Addresses(); return true; }},
        {"a name looked up", [] { return !net::resolve(QStringLiteral("localhost"), AF_INET).empty(); }},
        {"a connection taken", [&] { return net::connectStream(listening, 3000).socket != nullptr; }},
        {"a connection refused", [&] { return net::connectStream(closed, 3000).error == ECONNREFUSED; }},
        {"an echo answered", [&] { return net::icmpEcho(loopback, "Boing!", 3000).replies == 1; }, true},
        {"an echo not sent", [&] { return net::icmpEcho(loopback.left(3), "Boing!", 3000).replies == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsIcmp && !net::icmpAvailable())
            continue;
        // Once first, for what is opened once for the program's life.
        EXPECT_TRUE(c.step());
        const int before = rltest::openDescriptors();
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(c.step()) << "step " << i;
        EXPECT_EQ(rltest::openDescriptors(), before);
    }
    EXPECT_EQ(rltest::connectionsLeftOnPort(server.port()), 0);
}

// Under the program's open-file limit the resolver cannot open the hosts file or a socket to a
// name server, and says so in its own words (a name it could not find): a look-up or an echo that
// fails then is the program's own shortage, never a computer missing or silent.
TEST(PlatformNet, ALookUpOrAnEchoFailedAtTheDescriptorLimitIsTheProgramsOwnShortage) {
    namespace net = platform::net;
    const bool icmp = net::icmpAvailable();
    for (const int spare : {0, 1, 2, 3, 4, 5}) {
        for (const char* name : {"localhost", "127.0.0.1"}) {
            for (const int family : {AF_INET, AF_UNSPEC}) {
                SCOPED_TRACE(testing::Message() << name << ", family " << family << ", " << spare << " spare");
                std::vector<net::SocketAddress> found;
                int shortage = 0;
                {
                    const rltest::DescriptorLimit limit(spare);
                    found = net::resolve(QString::fromLatin1(name), family);
                    shortage = net::lastLocalShortage();
                }
                EXPECT_TRUE(!found.empty() || net::isLocalShortage(shortage)) << "the name was not found";
            }
        }
        if (!icmp)
            continue;
        SCOPED_TRACE(testing::Message() << "the echo, " << spare << " spare");
        net::EchoReply reply;
        int shortage = 0;
        {
            const rltest::DescriptorLimit limit(spare);
            reply = net::icmpEcho(QByteArray("\x7f\x00\x00\x01", 4), "Boing!", 3000);
            shortage = net::lastLocalShortage();
        }
        EXPECT_TRUE(reply.replies == 1 || net::isLocalShortage(shortage)) << "the echo went unanswered";
    }
}

} // namespace
