#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::net {

/// The first IPv4 address of every network adapter, in the system's adapter order, as dotted
/// text. An adapter without an IPv4 address gives "0.0.0.0"; the loopback adapter is left out.
/// Empty when the adapter list cannot be had.
QStringList localIPv4Addresses();

/// A dotted IPv4 address as a number in host order (192.168.1.10 -> 0xC0A8010A); nothing for
/// text that is not exactly four dotted decimal parts.
std::optional<quint32> parseIPv4(const QString& text);

/// The first IPv4 address a host name resolves to (the system's resolver, IPv4 only), as four bytes
/// in network order; nothing when it does not resolve. Blocks on the resolver.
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
/// to this user, else a raw ICMP socket (root). Blocks up to the time-out.
EchoReply icmpEcho(const QByteArray& address, const QByteArray& payload, int timeoutMs);

} // namespace platform::net
