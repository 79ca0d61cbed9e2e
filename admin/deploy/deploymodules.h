#pragma once

#include <QString>

namespace rl {

// Network helpers of the wizard: name look-up and echo.

/// Makes the socket layer ready; true when this user may send echoes.
bool StartWinsock();

/// The dotted IPv4 text of the first address the name resolves to; empty when it does not resolve.
/// Blocks on the resolver: call it off the window's thread. When this console could open no socket
/// (platform::net::lastLocalShortage) it is empty, without the socket message.
QString ResolveHostToIP(const QString& hostName);

/// Four characters, each the code of one byte of an address in order, as "a.b.c.d".
QString IPBytesToString(const QString& bytes);

/// A dotted address as the 32-bit number the echo call takes: a in the lowest byte (the address in
/// network order in memory). 0 unless the text has exactly four numeric parts.
quint32 AddressStringToLong(const QString& address);

/// One echo with the payload "Runline: Boing!" and a 3000 ms time-out: the round-trip time in
/// milliseconds when the reply came back with the payload intact, otherwise minus the echo status.
/// Blocks up to 3 s: call it off the window's thread.
qint32 Ping(const QString& address);

// Helpers of the wizard's run.

/// seconds as "hh:mm:ss" (hours may have more digits); leaves the remaining seconds (0..59) in the
/// argument.
QString FormatElapsedSeconds(qint32& seconds);

/// The logged-on user as "DOMAIN\user", or "ERROR".
QString GetCurrentUserName();

} // namespace rl
