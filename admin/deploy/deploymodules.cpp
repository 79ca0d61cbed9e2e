#include "admin/deploy/deploymodules.h"

#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "platform/identity.h"
#include "platform/net.h"

#include <QStringList>

namespace rl {

namespace {

// The two helpers report their own unexpected errors in a box of their own form. They run on a
// worker while the window waits: their boxes are shown by the window's thread.
void reportModuleError(const RunlineError& error, const QString& procedure) {
    showMessageBoxFromWorker(messageBoxRequest(QStringLiteral("Unexpected Error #") + Str(error.number()) +
                                                   QStringLiteral(" (") + error.description() +
                                                   QStringLiteral(") at Line") + Str(error.line()) +
                                                   QStringLiteral(" in Module2 : ") + procedure,
                                               AppTitle, int(MsgIcon::Exclamation)));
}

const QByteArray kEchoPayload = QByteArrayLiteral("Runline: Boing!");
constexpr int kEchoTimeoutMs = 3000;
// The platform's status for a destination the echo cannot be sent to.
constexpr qint32 kEchoBadDestination = 11018;

} // namespace

bool StartWinsock() {
    // Sockets need no start-up here, but the echo needs a socket this user may open: without one
    // every computer would look switched off.
    return platform::net::icmpAvailable();
}

QString ResolveHostToIP(const QString& hostName) {
    if (!StartWinsock()) {
        // A console that could open no socket at all says so where it asked (lastLocalShortage).
        if (!platform::net::lastLocalShortage())
            showMessageBoxFromWorker(messageBoxRequest(QStringLiteral("Failed to open Socket."), AppTitle, 0));
        return {};
    }
    const std::optional<QByteArray> bytes = platform::net::resolveIPv4(hostName);
    if (!bytes)
        return {};
    QString text;
    for (const char byte : *bytes)
        text += QChar(uchar(byte));
    return IPBytesToString(text);
}

QString IPBytesToString(const QString& bytes) {
    QStringList parts;
    for (const QChar c : bytes.left(4))
        parts << QString::number(c.unicode() & 0xff);
    return parts.join(QLatin1Char('.'));
}

quint32 AddressStringToLong(const QString& address) {
    try {
        // Room for four parts: a fifth does not fit.
        const QStringList parts = address.split(QLatin1Char('.'));
        if (parts.size() > 4)
            throw RunlineError(9, QStringLiteral("Subscript out of range"));
        if (parts.size() != 4)
            return 0;
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | (quint32(CLngText(parts.at(i))) & 0xff);
        return value;
    } catch (const RunlineError& error) {
        reportModuleError(error, QStringLiteral("AddressStringToLong"));
        return 0;
    }
}

qint32 Ping(const QString& address) {
    const quint32 value = AddressStringToLong(address);
    if (value == 0)
        return -kEchoBadDestination; // never an echo to 0.0.0.0, which would answer from here
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    const platform::net::EchoReply reply = platform::net::icmpEcho(bytes, kEchoPayload, kEchoTimeoutMs);
    if (reply.replies > 0 && reply.data.left(kEchoPayload.size()) == kEchoPayload)
        return qint32(reply.roundTripMs);
    // A reply that answered with other data is no sign of the computer: it must not read as a
    // round trip of 0 ms.
    if (reply.status == platform::net::kEchoSuccess)
        return -platform::net::kEchoGeneralFailure;
    return -reply.status;
}

QString FormatElapsedSeconds(qint32& seconds) {
    const qint32 hours = seconds / 3600;
    seconds -= hours * 3600;
    const qint32 minutes = seconds / 60;
    seconds -= minutes * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString GetCurrentUserName() {
    // The domain is the host's DNS domain when it has one, else the computer's own name, as a
    // local account is named on a computer outside any domain.
    const QString user = platform::loginName();
    const QString host = platform::hostName();
    if (user.isEmpty() || host.isEmpty())
        return QStringLiteral("ERROR");
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    const QString domain =
        dot > 0 && dot + 1 < host.size() ? host.mid(dot + 1).section(QLatin1Char('.'), 0, 0) : host;
    return domain.toUpper() + QLatin1Char('\\') + user;
}

} // namespace rl
