#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <sys/socket.h>

namespace platform::net {

// Waits that the program's end cuts short. A name lookup, a connect and whatever waits on a
// connection (an echo, an SSH logon) wait on a descriptor of ours, registered here while it
// lives; the program's end shuts every registered descriptor down, which makes a wait on it return
// at once. A descriptor leaves the list before it is closed, under the list's lock, so a number that
// was closed and given to another file is never shut down.

/// While on, every registered descriptor is shut down where it stands, and so is one registered
/// meanwhile: the waits on them return at once as failed. Calling it again ends what began since.
void abandonWaits(bool on);
/// Whether the program's end has begun (abandonWaits is on).
bool waitsAbandoned();

/// Whether an errno is a shortage of this program or machine (open files, memory, threads), not
/// anything about the computer at the other end.
bool isLocalShortage(int error);
/// The shortage of descriptors this program has now (EMFILE or ENFILE, 0 for none): a failure of a
/// library's at such a time is the program's own, whatever words the library found for it.
int descriptorShortageNow();
/// The shortage (an errno, 0 for none) that ended the calling thread's last resolve,
/// connectStream, icmpAvailable or icmpEcho: what went wrong then was this program's own, not the network's.
int lastLocalShortage();

/// A descriptor of ours, opened close-on-exec, that the program's end shuts down; closed with it.
class EndableDescriptor {
public:
    /// Takes the descriptor over (negative: none).
    explicit EndableDescriptor(int fd);
    /// Leaves the list, then closes the descriptor.
    ~EndableDescriptor();
    EndableDescriptor(const EndableDescriptor&) = delete;
    EndableDescriptor& operator=(const EndableDescriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

/// One address a name resolves to, ready for connect().
struct SocketAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

/// The addresses a host name resolves to (the system's resolver; family AF_INET, AF_INET6 or
/// AF_UNSPEC), in the resolver's order; empty when it does not resolve or the program's end came
/// first. The resolver itself cannot be interrupted: it runs on a thread of its own that nobody
/// waits for, and the caller waits on a descriptor of ours that the program's end shuts down.
std::vector<SocketAddress> resolve(const QString& hostName, int family, quint16 port = 0);

/// How connectStream ended.
struct StreamConnection {
    /// The connected stream socket (close-on-exec, non-blocking), or none.
    std::unique_ptr<EndableDescriptor> socket;
    /// errno of the last attempt when not connected: ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ...;
    /// ECANCELED when the program's end came first.
    int error = 0;
};

/// Connects a stream socket to the first of the addresses that takes it, waiting at most
/// timeoutMs in all; the wait ends at once when the program's end comes.
StreamConnection connectStream(const std::vector<SocketAddress>& addresses, int timeoutMs);

/// The first IPv4 address of every network adapter, in the system's adapter order, as dotted
/// text. An adapter without an IPv4 address gives "0.0.0.0"; the loopback adapter is left out.
/// Empty when the adapter list cannot be had.
QStringList localIPv4Addresses();

/// A dotted IPv4 address as a number in host order (192.168.1.10 -> 0xC0A8010A); nothing for
/// text that is not exactly four dotted decimal parts.
std::optional<quint32> parseIPv4(const QString& text);

/// The first IPv4 address a host name resolves to (the system's resolver, IPv4 only), as four bytes
/// in network order; nothing when it does not resolve. Blocks on the resolver, up to the program's
/// end (see resolve).
std::optional<QByteArray> resolveIPv4(const QString& hostName);

/// Echo statuses, numbered as the platform's ICMP helper numbers them.
enum EchoStatus : qint32 {
    kEchoSuccess = 0,
    kEchoDestinationNetUnreachable = 11002,
    kEchoDestinationHostUnreachable = 11003,
    kEchoTimedOut = 11010,
    kEchoGeneralFailure = 11050,
};

/// What one echo brought back.
struct EchoReply {
    /// Replies received: 0 or 1.
    int replies = 0;
    /// kEchoSuccess, or why no echo came back.
    qint32 status = kEchoGeneralFailure;
    /// Milliseconds from send to reply.
    quint32 roundTripMs = 0;
    /// The data the reply carried.
    QByteArray data;
};

/// Whether this process may send ICMP echoes (a datagram ping socket, or a raw one as root).
bool icmpAvailable();

/// Sends one ICMP echo carrying the payload to an IPv4 address (four bytes, network order) and
/// waits up to the time-out for its reply. Uses a datagram ping socket where the system allows it
/// to this user, else a raw ICMP socket (root). Blocks up to the time-out, or up to the program's
/// end (then kEchoTimedOut).
EchoReply icmpEcho(const QByteArray& address, const QByteArray& payload, int timeoutMs);

} // namespace platform::net
