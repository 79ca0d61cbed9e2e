/*
 * Lists local IPv4 addresses, parses dotted text, resolves names, connects stream sockets and
 * sends ICMP echoes, so that every wait can be cut short at the program's end. The state they
 * share is a lock-guarded list of live descriptors and the g_abandoned flag: abandonWaits shuts
 * every listed descriptor down, and the blocked poll or recv on it returns. resolve runs
 * getaddrinfo on a detached thread that writes its results into a socket pair the caller reads.
 * resolve, connectStream, icmpAvailable and icmpEcho each reset the thread-local shortage to 0 and
 * then record any errno that is a local shortage.
 */
#include "platform/net.h"

#include <QList>

#include <arpa/inet.h>
#include <fcntl.h>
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
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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
        // An adapter's slot is filled only while it is still empty, so its first IPv4 entry wins;
        // if inet_ntop fails, a later IPv4 entry may still fill the slot.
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
    // The text is trimmed first, so blanks around the address are accepted; inet_pton yields
    // network order, which ntohl turns into host order.
    if (::inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace platform::net

namespace platform::net {

namespace {

// Uses the monotonic clock, so a change of the wall clock cannot stretch or cut short a deadline.
qint64 nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The descriptors the program's end shuts down, and whether it has begun.
std::atomic<bool> g_abandoned{false};
// Guards both the list and abandonWaits' store to g_abandoned: a descriptor being constructed
// either sees the flag on or is already in the list when the shutdown loop runs.
std::mutex endablesLock;
std::vector<int>& endables() {
    static std::vector<int> list;
    return list;
}

// Set by the calls that open descriptors or threads, for lastLocalShortage.
thread_local int t_localShortage = 0;

// Notes a failed local call's errno when it is a shortage; the errno, for the caller.
int noteShortage(int error) {
    // Only a shortage overwrites the thread's value; any other errno leaves it as it was.
    if (isLocalShortage(error))
        t_localShortage = error;
    return error;
}

} // namespace

bool isLocalShortage(int error) {
    // EAGAIN belongs here because a thread that cannot be created is reported by std::thread as a
    // system_error with that code, which resolve notes.
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS || error == EAGAIN;
}

int descriptorShortageNow() {
    // A descriptor that can still be opened means there is no shortage; errno is read right after
    // the failed open, before anything else can change it.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        return 0;
    }
    return errno == EMFILE || errno == ENFILE ? errno : 0;
}

int lastLocalShortage() {
    return t_localShortage;
}

// Turning it off only clears the flag: descriptors that were shut down stay shut down.
void abandonWaits(bool on) {
    std::lock_guard lock(endablesLock);
    g_abandoned.store(on);
    if (on)
        for (const int fd : endables())
            ::shutdown(fd, SHUT_RDWR);
}

bool waitsAbandoned() {
    return g_abandoned.load();
}

// A negative descriptor is never listed, and the destructor skips it the same way.
EndableDescriptor::EndableDescriptor(int fd) : fd_(fd) {
    if (fd_ < 0)
        return;
    std::lock_guard lock(endablesLock);
    endables().push_back(fd_);
    // The end may have begun before the descriptor was listed.
    if (g_abandoned.load())
        ::shutdown(fd_, SHUT_RDWR);
}

EndableDescriptor::~EndableDescriptor() {
    if (fd_ < 0)
        return;
    {
        std::lock_guard lock(endablesLock);
        std::erase(endables(), fd_);
    }
    ::close(fd_);
}

// An empty name, or an end that has already begun, returns nothing without starting a thread.
std::vector<SocketAddress> resolve(const QString& hostName, int family, quint16 port) {
    t_localShortage = 0;
    const std::string name = hostName.toLocal8Bit().toStdString();
    if (name.empty() || waitsAbandoned())
        return {};
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        noteShortage(errno);
        return {};
    }
    // The reading end belongs to an EndableDescriptor, so abandonWaits shuts it down and the recv
    // loop below returns 0. The writing end goes to the thread, which closes it.
    const EndableDescriptor answer(ends[0]);
    // The resolver may wait for name servers far longer than the program may take to end, and
    // nothing can interrupt it: it runs on a thread that nobody waits for, and hands what it found
    // over its end of the pair, which it closes.
    try {
        // The lambda captures the name and the descriptor by value, because the caller may return
        // and free its own copies while the thread still runs.
        std::thread([name, family, port, fd = ends[1]] {
            addrinfo hints{};
            hints.ai_family = family;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            std::vector<SocketAddress> addresses;
            const int looked = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
            // The resolver could not even open what it needs: the waiter is told so by a
            // pair's end that says nothing but one byte (an address comes whole or not at all).
            // The resolver mostly says so in words of its own (a name it could not find, a name
            // server that did not answer) when it could open neither the hosts file nor a socket.
            if (looked != 0) {
                const int error = errno;
                // EAI_MEMORY maps to ENOMEM, and EAI_SYSTEM with a shortage errno keeps that
                // errno. Any other failure falls back to probing for a descriptor shortage now. A
                // nonzero result travels as a single byte.
                const int shortage = looked == EAI_MEMORY                            ? ENOMEM
                                     : looked == EAI_SYSTEM && isLocalShortage(error) ? error
                                                                                      : descriptorShortageNow();
                if (shortage != 0) {
                    const char byte = char(shortage);
                    ::send(fd, &byte, 1, MSG_NOSIGNAL);
                }
            }
            if (looked == 0) {
                for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
                    // Only IPv4 and IPv6 entries that fit in sockaddr_storage are copied, each
                    // with the requested port set in network order.
                    if (entry->ai_addrlen > sizeof(sockaddr_storage) ||
                        (entry->ai_family != AF_INET && entry->ai_family != AF_INET6))
                        continue;
                    SocketAddress address;
                    std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
                    address.length = entry->ai_addrlen;
                    if (entry->ai_family == AF_INET)
                        reinterpret_cast<sockaddr_in*>(&address.address)->sin_port = htons(port);
                    else
                        reinterpret_cast<sockaddr_in6*>(&address.address)->sin6_port = htons(port);
                    addresses.push_back(address);
                }
                ::freeaddrinfo(found);
            }
            // The SocketAddress values are sent as raw bytes, and the reader rebuilds them byte
            // for byte. Partial sends resume where they stopped; an error or a zero-byte send ends
            // the loop.
            const auto* bytes = reinterpret_cast<const char*>(addresses.data());
            size_t left = addresses.size() * sizeof(SocketAddress);
            // The waiter may be gone: no SIGPIPE for that.
            while (left > 0) {
                const ssize_t sent = ::send(fd, bytes, left, MSG_NOSIGNAL);
                if (sent < 0 && errno == EINTR)
                    continue;
                if (sent <= 0)
                    break;
                bytes += sent;
                left -= size_t(sent);
            }
            ::close(fd);
        }).detach();
    } catch (const std::system_error& failure) {
        ::close(ends[1]);
        noteShortage(failure.code().value());
        return {};
    }
    std::vector<SocketAddress> addresses;
    SocketAddress address;
    size_t got = 0;
    // Bytes are gathered until a whole SocketAddress has come. The loop ends when the thread
    // closes its end, or when the end shuts the pair down. Example: with S bytes per address, 2S
    // bytes give two entries and leave got at 0.
    for (;;) {
        const ssize_t n =
            ::recv(answer.fd(), reinterpret_cast<char*>(&address) + got, sizeof address - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
        if (got == sizeof address) {
            addresses.push_back(address);
            got = 0;
        }
    }
    // After the end has begun, whatever arrived before the shutdown is discarded.
    if (waitsAbandoned())
        return {};
    // A lone byte with no address before it can only be the resolver's shortage byte, because a
    // whole address is far longer than one byte.
    if (addresses.empty() && got == 1)
        noteShortage(int(reinterpret_cast<const unsigned char*>(&address)[0]));
    return addresses;
}

std::optional<QByteArray> resolveIPv4(const QString& hostName) {
    const std::vector<SocketAddress> addresses = resolve(hostName, AF_INET);
    if (addresses.empty())
        return std::nullopt;
    const auto* address = reinterpret_cast<const sockaddr_in*>(&addresses.front().address);
    return QByteArray(reinterpret_cast<const char*>(&address->sin_addr.s_addr), 4);
}

StreamConnection connectStream(const std::vector<SocketAddress>& addresses, int timeoutMs) {
    t_localShortage = 0;
    StreamConnection connection;
    // EHOSTUNREACH stays the result when the list is empty.
    connection.error = EHOSTUNREACH;
    // All addresses share one deadline. Example: with 7000 ms, if the first address refuses after
    // 50 ms, the second gets about 6950 ms.
    const qint64 deadline = nowMs() + timeoutMs;
    for (const SocketAddress& address : addresses) {
        if (waitsAbandoned()) {
            connection.error = ECANCELED;
            break;
        }
        auto socket = std::make_unique<EndableDescriptor>(
            ::socket(address.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket->fd() < 0) {
            // Without a socket of its own the program cannot try any address.
            connection.error = noteShortage(errno);
            // A shortage ends the loop, since every other address would need a socket too; any
            // other errno (for example an unsupported family) moves on to the next address.
            if (isLocalShortage(connection.error))
                break;
            continue;
        }
        int error = 0;
        if (::connect(socket->fd(), reinterpret_cast<const sockaddr*>(&address.address), address.length) !=
            0) {
            error = errno;
            // A poll failure other than EINTR ends the loop with its errno. A poll that times out
            // goes round again and then finds no time left, which gives ETIMEDOUT. A ready
            // socket's SO_ERROR is the outcome of the connect.
            while (error == EINPROGRESS || error == EINTR) {
                const qint64 left = deadline - nowMs();
                if (left <= 0) {
                    error = ETIMEDOUT;
                    break;
                }
                pollfd waiting{socket->fd(), POLLOUT, 0};
                const int ready = ::poll(&waiting, 1, int(left));
                if (ready < 0) {
                    error = errno;
                    continue;
                }
                if (ready == 0)
                    continue;
                socklen_t length = sizeof error;
                if (::getsockopt(socket->fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
        // A shutdown by abandonWaits also wakes poll, so the flag decides that the result is
        // ECANCELED, whatever SO_ERROR said.
        if (waitsAbandoned())
            error = ECANCELED;
        if (error == 0) {
            connection.socket = std::move(socket);
            connection.error = 0;
            return connection;
        }
        connection.error = error;
        if (error == ECANCELED || nowMs() >= deadline)
            break;
    }
    return connection;
}

namespace {

// Sums the data as big-endian 16-bit words, with an odd last byte padded by a zero low byte, folds
// the carries back in and complements the sum. Example: the words 0x0800 and 0x0001 sum to 0x0801,
// which gives 0xF7FE.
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

} // namespace

bool icmpAvailable() {
    t_localShortage = 0;
    // The test socket is closed at once by its destructor; only a shortage errno is recorded.
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const EndableDescriptor socket(::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP));
        if (socket.fd() >= 0)
            return true;
        noteShortage(errno);
    }
    return false;
}

EchoReply icmpEcho(const QByteArray& address, const QByteArray& payload, int timeoutMs) {
    t_localShortage = 0;
    EchoReply reply;
    if (address.size() != 4)
        return reply;
    // The datagram socket needs no privilege where ping_group_range admits the user; the kernel
    // then sets the identifier and hands back only our replies, without the IP header.
    bool raw = false;
    EndableDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    int fd = socket.fd();
    std::optional<EndableDescriptor> rawSocket;
    if (fd < 0) {
        // If the raw socket fails for a reason that is not a shortage, the datagram socket's errno
        // is checked for a shortage instead.
        const int datagramError = errno;
        rawSocket.emplace(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
        fd = rawSocket->fd();
        raw = true;
        if (fd < 0) {
            if (!isLocalShortage(noteShortage(errno)))
                noteShortage(datagramError);
            return reply;
        }
    }

    static std::atomic<quint16> nextSequence{1};
    // The atomic counter is shared by all threads and wraps at 16 bits. On a datagram socket the
    // kernel sets the identifier, so only the sequence is matched there (see below).
    const quint16 sequence = nextSequence++;
    const quint16 identifier = quint16(::getpid() ^ (sequence << 3));
    // The checksum bytes stay zero while the sum over the header and payload is taken; the sum is
    // then written into bytes 2 and 3.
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
        // The time left always counts from the send, so replies that do not match cannot stretch
        // the wait.
        const qint64 left = timeoutMs - (nowMs() - start);
        if (left <= 0) {
            reply.status = kEchoTimedOut;
            return reply;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // A shutdown by abandonWaits makes poll report ready, so the flag check turns that into a
        // time-out.
        if (ready <= 0 || waitsAbandoned()) {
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
            // A raw socket delivers the IP header too; its length is the low nibble of the first
            // byte in 4-byte words, so 0x45 gives an offset of 20.
            offset = size_t(buffer[0] & 0x0f) * 4;
            if (size_t(got) < offset + 8)
                continue;
        } else if (got < 8) {
            continue;
        }
        const unsigned char* icmp = buffer + offset;
        // Packets from another address, with another sequence, with another identifier on a raw
        // socket, or of a type other than 0 are skipped, and the wait goes on.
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
        // The data is everything after the 8-byte ICMP header.
        reply.data =
            QByteArray(reinterpret_cast<const char*>(icmp + 8), qsizetype(got) - qsizetype(offset) - 8);
        return reply;
    }
}

} // namespace platform::net
