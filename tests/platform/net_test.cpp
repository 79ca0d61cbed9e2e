#include "platform/net.h"

#include <gtest/gtest.h>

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

} // namespace
