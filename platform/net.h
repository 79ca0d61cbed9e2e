#pragma once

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

} // namespace platform::net
