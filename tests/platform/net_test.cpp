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
