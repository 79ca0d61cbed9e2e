/*
 * Keeps the process's internet time-outs and version address, and the transfer helpers built on
 * them. An InternetContext carries the user agent, proxy, time-outs and warning sink.
 * OpenInternetConnection turns a context into a session, and GetHTTPFile fetches at most
 * kMaxTransferBytes through it, turning each failure into an "ERROR|..." text from
 * GetInternetErrorText and warning through the context. The remaining functions pick parts out of
 * addresses and strings: GetURLPart through QUrl, and addressStart, addressAuthority and
 * splitSiteAddress by hand for locations that may carry credentials.
 */
#include "common/transfers.h"

#include "common/makerweb.h"
#include "common/textfile.h"
#include "common/transferdetail.h"

#include <QUrl>

#include <algorithm>

// The transfers both programs carry. The console's own (its session settings, the uploads and
// the update check) are in consoletransfers.cpp, so that the agent links none of the console's state.

namespace rl {

namespace inet = platform::inet;
using namespace transferdetail;

namespace {
const QString kDefaultVersionFileUrl = makerPage(QStringLiteral("/downloads/runline/runline.version"));
} // namespace

// resetTransferSettings restores these same values, so a change here needs the same change there.
int InternetTimeoutMs = 7000;
int InternetDeadlineMs = 30000;
QString UpdateVersionFileUrl = kDefaultVersionFileUrl;

void resetTransferSettings() {
    InternetTimeoutMs = 7000;
    InternetDeadlineMs = 30000;
    UpdateVersionFileUrl = kDefaultVersionFileUrl;
}

InternetContext agentInternetContext(const QString& versionText, std::function<void(const QString&)> writeLog) {
    InternetContext c;
    c.userAgent = QStringLiteral("RunlineAgent-") + versionText;
    c.proxy = inet::ProxyMode::System;
    c.warn = std::move(writeLog);
    // With this set, error texts quote inet::lastError() instead of the code the failing call
    // passed in.
    c.errorTextQuotesLastError = true;
    return c;
}

InternetContext keepingWarnings(InternetContext context, std::shared_ptr<QStringList> lines) {
    // Any earlier warn sink is replaced, and every copy of the returned context appends to the
    // same shared list.
    context.warn = [lines = std::move(lines)](const QString& line) { lines->append(line); };
    return context;
}

std::unique_ptr<inet::Session> OpenInternetConnection(const InternetContext& context) {
    inet::SessionSettings s;
    s.userAgent = context.userAgent;
    s.proxy = context.proxy;
    s.proxyName = context.proxyName;
    s.timeoutMs = context.timeoutMs;
    s.deadlineMs = context.deadlineMs;
    return inet::Session::open(s);
}

QString GetHTTPFile(const InternetContext& context, const QString& url, HttpFileEnd* end) {
    // The end report is cleared first, so a failure that returns early leaves no values from an
    // earlier call.
    if (end)
        *end = {};
    try {
        const auto session = OpenInternetConnection(context);
        // A session that could not open gives the error text for inet::lastError().
        if (!session)
            return GetInternetErrorText(context, inet::lastError());
        // One byte past the limit tells a file of exactly the limit from one that goes on.
        const inet::HttpReply reply = inet::httpGet(*session, url, kMaxTransferBytes + 1);
        // A head that did not come whole (a server silent, or trickling it past the time-out) is no answer.
        if (reply.error != inet::ErrNone && !reply.headWhole) {
            warn(context, failedWarning(QStringLiteral("InternetOpenUrl"), reply.error));
            warnDeadline(context, QStringLiteral("InternetOpenUrl"), reply.deadlineReachedMs);
            return GetInternetErrorText(context, reply.error);
        }
        // A reply stopped at its deadline is no answer, whatever its status said.
        if (reply.deadlineReachedMs > 0) {
            warn(context, failedWarning(QStringLiteral("InternetReadFile"), reply.error));
            warnDeadline(context, QStringLiteral("InternetReadFile"), reply.deadlineReachedMs);
            return GetInternetErrorText(context, reply.error);
        }
        // This check follows the head and deadline checks but comes before the read-error check,
        // so a 404 that was read only in part still reports PAGE NOT FOUND.
        if (StripNull(GetHTTPQueryInfo(reply, 19)) == QLatin1String("404"))
            return QStringLiteral("ERROR|PAGE NOT FOUND");
        if (reply.error != inet::ErrNone) {
            // cutShort is reported only for a read error that came after a whole head.
            if (end)
                end->cutShort = reply.cutShort;
            warn(context, failedWarning(QStringLiteral("InternetReadFile"), reply.error));
            return GetInternetErrorText(context, reply.error);
        }
        QByteArray body = reply.body;
        // With a limit of 2048, a 2049-byte body means the file goes on, and a body of exactly
        // 2048 bytes does not.
        const bool goesOn = body.size() > kMaxTransferBytes;
        if (goesOn) {
            body.truncate(kMaxTransferBytes);
            // A message file that goes on past the limit is read to its last whole line within it,
            // whichever byte the limit falls on.
            if (end) {
                if (!body.endsWith('\n') && !body.endsWith('\r'))
                    body.truncate(qMax(body.lastIndexOf('\n'), body.lastIndexOf('\r')) + 1);
                end->cutAtLimit = true;
            }
        }
        if (end) {
            QByteArrayView trimmed(body);
            while (trimmed.endsWith(' '))
                trimmed.chop(1);
            end->lastLine = lastLineEnd(trimmed);
        }
        // decodeText is told whether the bytes stop at the limit or are the whole file.
        return trimBlanks(decodeText(body, goesOn ? TextEnd::AtLimit : TextEnd::Whole));
    } catch (const std::exception& e) {
        int number = 0;
        // A RunlineError keeps its own number and description; any other exception reports
        // ErrInvalidCall with its what() text.
        const QString description = errorNumberText(e, number);
        warn(context, errorOccurredText(number, description, QStringLiteral("GetHTTPFile")));
        return QStringLiteral("ERROR|Function Failure");
    }
}

QString deadlineWarning(const QString& call, int deadlineMs) {
    // Whole seconds print without a fraction and others with one decimal: 30000 gives "30", 7500
    // gives "7.5".
    const QString seconds = deadlineMs % 1000 == 0 ? QString::number(deadlineMs / 1000)
                                                   : QString::number(deadlineMs / 1000.0, 'f', 1);
    return QStringLiteral("WARNING: ") + call + QStringLiteral(" stopped: the transfer reached its deadline of ") +
           seconds + QStringLiteral(" s");
}

QString GetInternetErrorText(const InternetContext& context, quint32 code) {
    switch (code) {
    case inet::ErrTimeout: return QStringLiteral("ERROR|REQUEST TIMED OUT");
    case inet::ErrNameNotResolved: return QStringLiteral("ERROR|SERVER NOT FOUND");
    case inet::ErrIncorrectPassword:
    case inet::ErrLoginFailure: return QStringLiteral("ERROR|INVALID CREDENTIALS");
    case inet::ErrCannotConnect: return QStringLiteral("ERROR|CONNECT FAILED");
    default: break;
    }
    const quint32 shown = context.errorTextQuotesLastError ? inet::lastError() : code;
    // A zero code leaves the number out, which gives "ERROR|Result:  (" followed by the last
    // response.
    return QStringLiteral("ERROR|Result: ") + (shown == 0 ? QString() : QString::number(shown)) +
           QStringLiteral(" (") + GetInternetLastResponse() + QLatin1Char(')');
}

QString GetInternetErrorText(quint32 code) {
    return GetInternetErrorText(InternetContext{}, code);
}

QString GetHTTPQueryInfo(const inet::HttpReply& request, quint32 infoLevel) {
    const auto value = inet::queryInfo(request, infoLevel);
    // Missing info gives an empty string; info that is present is read as Latin-1 and trimmed of
    // blanks.
    return value ? trimBlanks(QString::fromLatin1(*value)) : QString();
}

QString GetInternetLastResponse() {
    return inet::lastResponse();
}

QString GetURLPart(const QString& url, quint32 part, bool keepScheme) {
    if (url.isEmpty())
        return {};
    const QUrl parsed(url, QUrl::TolerantMode);
    // Without a scheme, even a URL that QUrl's tolerant parse accepts gives an empty result for
    // every part.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return {};
    QString value;
    switch (part) {
    case 1: value = parsed.scheme(); break;
    case 2: value = parsed.host(); break;
    case 3: value = parsed.userName(); break;
    case 4: value = parsed.password(); break;
    // QUrl reports an absent port as -1, and that becomes an empty text rather than "-1".
    case 5: value = parsed.port() >= 0 ? QString::number(parsed.port()) : QString(); break;
    case 6: value = parsed.query(); break;
    default: return {};
    }
    // For every part except the scheme itself, keepScheme puts the scheme and a colon in front, as
    // in "http:example.com" for the host.
    if (keepScheme && part != 1)
        return parsed.scheme() + QLatin1Char(':') + value;
    return value;
}

QString StripNull(const QString& s) {
    const qsizetype nul = s.indexOf(QChar(0));
    return nul >= 1 ? s.left(nul) : s;
}

QString AddNullTerminator(const QString& s) {
    // A NUL is added at most once, so a second call changes nothing.
    return s.endsWith(QChar(0)) ? s : s + QChar(0);
}

qsizetype addressStart(QStringView location) {
    // Only letters, digits, "+", "-" and "." make a scheme: "bob:pw@host/x://y" has none.
    const qsizetype schemeEnd = location.indexOf(u"://");
    // With no "://", or one at the very start, there is no scheme and the address starts at 0.
    if (schemeEnd <= 0)
        return 0;
    const bool scheme = std::all_of(location.begin(), location.begin() + schemeEnd, [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
    });
    return scheme ? schemeEnd + 3 : 0;
}

AddressAuthority addressAuthority(QStringView location) {
    AddressAuthority a;
    a.start = addressStart(location);
    // The authority ends at the first slash after its start, or at the end of the text when there
    // is none.
    a.end = location.indexOf(u'/', a.start);
    if (a.end < 0)
        a.end = location.size();
    a.at = location.sliced(a.start, a.end - a.start).lastIndexOf(u'@');
    if (a.at >= 0)
        a.at += a.start;
    return a;
}

SiteAddress splitSiteAddress(const QString& location) {
    const AddressAuthority a = addressAuthority(location);
    const qsizetype hostStart = a.at >= 0 ? a.at + 1 : a.start;
    return {location.mid(hostStart, a.end - hostStart), location.mid(a.end)};
}

} // namespace rl
