#include "platform/net.h"

#include <QList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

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
    in_addr address{};
    if (::inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace platform::net

namespace platform::net {

std::optional<QByteArray> resolveIPv4(const QString& hostName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = hostName.toLocal8Bit();
    if (name.isEmpty() || ::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    QByteArray bytes(reinterpret_cast<const char*>(&address->sin_addr.s_addr), 4);
    ::freeaddrinfo(found);
    return bytes;
}

namespace {

quint16 icmpChecksum(const unsigned char* data, size_t length) {
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length % 2)
        sum += quint32(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

qint64 nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool icmpAvailable() {
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const Socket socket(::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP));
        if (socket.fd() >= 0)
            return true;
    }
    return false;
}

EchoReply icmpEcho(const QByteArray& address, const QByteArray& payload, int timeoutMs) {
    EchoReply reply;
    if (address.size() != 4)
        return reply;
    // The datagram socket needs no privilege where ping_group_range admits the user; the kernel
    // then sets the identifier and hands back only our replies, without the IP header.
    bool raw = false;
    Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    int fd = socket.fd();
    std::optional<Socket> rawSocket;
    if (fd < 0) {
        rawSocket.emplace(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
        fd = rawSocket->fd();
        raw = true;
        if (fd < 0)
            return reply;
    }

    static std::atomic<quint16> nextSequence{1};
    const quint16 sequence = nextSequence++;
    const quint16 identifier = quint16(::getpid() ^ (sequence << 3));
    QByteArray packet(8, '\0');
    packet[0] = char(8); // echo request
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier & 0xff);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence & 0xff);
    packet += payload;
    const quint16 sum =
        icmpChecksum(reinterpret_cast<const unsigned char*>(packet.constData()), size_t(packet.size()));
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xff);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr.s_addr, address.constData(), 4);
    const qint64 start = nowMs();
    if (::sendto(fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0) {
        reply.status = (errno == ENETUNREACH)    ? kEchoDestinationNetUnreachable
                       : (errno == EHOSTUNREACH) ? kEchoDestinationHostUnreachable
                                                 : kEchoGeneralFailure;
        return reply;
    }

    for (;;) {
        const qint64 left = timeoutMs - (nowMs() - start);
        if (left <= 0) {
            reply.status = kEchoTimedOut;
            return reply;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            reply.status = kEchoTimedOut;
            return reply;
        }
        unsigned char buffer[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got <= 0)
            continue;
        size_t offset = 0;
        if (raw) {
            offset = size_t(buffer[0] & 0x0f) * 4;
            if (size_t(got) < offset + 8)
                continue;
        } else if (got < 8) {
            continue;
        }
        const unsigned char* icmp = buffer + offset;
        if (std::memcmp(&from.sin_addr.s_addr, address.constData(), 4) != 0)
            continue;
        const quint16 gotSequence = quint16(icmp[6] << 8 | icmp[7]);
        const quint16 gotIdentifier = quint16(icmp[4] << 8 | icmp[5]);
        if (gotSequence != sequence || (raw && gotIdentifier != identifier))
            continue;
        if (icmp[0] != 0) // not an echo reply
            continue;
        reply.replies = 1;
        reply.status = kEchoSuccess;
        reply.roundTripMs = quint32(nowMs() - start);
        reply.data =
            QByteArray(reinterpret_cast<const char*>(icmp + 8), qsizetype(got) - qsizetype(offset) - 8);
        return reply;
    }
}

} // namespace platform::net
