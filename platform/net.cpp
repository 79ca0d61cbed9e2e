#include "platform/net.h"

#include <QList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform::net {

QStringList localIPv4Addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    // One entry per adapter, in the order the adapters first appear; the first IPv4 address wins.
    QStringList names;
    QList<QString> addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        qsizetype index = names.indexOf(name);
        if (index < 0) {
            names << name;
            addresses << QString();
            index = names.size() - 1;
        }
        if (addresses[index].isEmpty() && entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                addresses[index] = QString::fromLatin1(text);
        }
    }
    ::freeifaddrs(list);
    QStringList result;
    for (const QString& address : addresses)
        result << (address.isEmpty() ? QStringLiteral("0.0.0.0") : address);
    return result;
}

std::optional<quint32> parseIPv4(const QString& text) {
    in_addr address {};
    if (::inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace platform::net
