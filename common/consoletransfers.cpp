/*
 * Builds the console's internet context from its proxy settings and runs the uploads and the
 * update check with it. The overloads without a context build one with consoleInternetContext and
 * pass it on. Each upload first reads its local file under a size cap, then hands the bytes to its
 * Bytes variant. That variant opens a session, sends the bytes and turns the reply into a result
 * text: "OK", an "ERROR|..." text or an internet error text. Warnings go through the context's
 * warn hook. Work run off the window's thread gathers its warnings in a shared list, which is
 * traced once the wait is over.
 */
#include "common/transfers.h"

#include "common/blockingjobs.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transferdetail.h"
#include "common/userinputhold.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <optional>

// The console's transfers: its session settings from RunlineAdmin.ini, the two uploads and the
// update check, tracing through WriteTrace.

namespace rl {

namespace inet = platform::inet;
using namespace transferdetail;

namespace {

// The multipart boundary, used both in the Content-Type header and in the body that multipartBody
// builds, so the two must stay the same.
const QByteArray kBoundary = "6sYiGsPurKHjZhSYQ0JNNaTAh4GOe35m";

// "name", "name:port", "[v6]" or "[v6]:port"; the port is taken only when it is one.
std::pair<QString, int> hostAndPort(const QString& host, int defaultPort) {
    // Examples: "host:8080" gives ("host", 8080); "[::1]:21" gives ("[::1]", 21), keeping the
    // brackets; "::1" has more than one colon and no brackets, so it is kept whole with the
    // default port; "host:abc" and "host:0" fail the port test and also come back whole.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    const bool bracketed = host.startsWith(QLatin1Char('['));
    // Unbracketed, the last colon must also be the first; bracketed, it must follow the closing
    // bracket, so "[::1]" alone has no port.
    const bool separatesPort = bracketed ? colon > host.indexOf(QLatin1Char(']'))
                                         : colon > 0 && host.indexOf(QLatin1Char(':')) == colon;
    if (separatesPort) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536)
            return {host.left(colon), port};
    }
    return {host, defaultPort};
}

// The body of the form post: one part named "file", closed right after the file's own bytes.
QByteArray multipartBody(const QString& remoteFileName, const QByteArray& content) {
    // Layout: the opening boundary line, the part's headers, a blank line, the content, then the
    // closing boundary.
    QByteArray body;
    body += "--" + kBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + remoteFileName.toUtf8() + "\"\r\n";
    body += "Content-Type: text/plain\r\n";
    body += "\r\n";
    body += content;
    body += "--" + kBoundary + "--";
    return body;
}

} // namespace

// The proxy mode comes from the console's settings globals: the system setting, a named proxy, or
// direct. Warnings made with this context go straight to the trace on whichever thread makes them.
InternetContext consoleInternetContext() {
    InternetContext c;
    c.userAgent = QStringLiteral("RunlineAdministrator-") + AppVersion;
    if (INTERNETSETTINGSSOURCE == QLatin1String("Use IE")) {
        c.proxy = inet::ProxyMode::System;
    } else if (INTERNETCONNECTIONTYPE == QLatin1String("Proxy")) {
        c.proxy = inet::ProxyMode::Named;
        c.proxyName = INTERNETPROXYADDRESS;
    } else {
        c.proxy = inet::ProxyMode::Direct;
    }
    c.warn = [](const QString& line) { WriteTrace(line); };
    return c;
}

// The transfer runs off this thread while the console is held. Its warnings land in the shared
// list, which both the copied context and this function reach. They are written to the trace in
// order, from this thread, only after the wait returns.
QString waitForConsoleTransfer(std::function<QString(const InternetContext&)> transfer) {
    auto warnings = std::make_shared<QStringList>();
    const InternetContext context = keepingWarnings(consoleInternetContext(), warnings);
    const QString result = waitOffThreadHeld([transfer = std::move(transfer), context] { return transfer(context); });
    for (const QString& line : std::as_const(*warnings))
        WriteTrace(line);
    return result;
}

std::unique_ptr<inet::Session> OpenInternetConnection() {
    return OpenInternetConnection(consoleInternetContext());
}

QString GetHTTPFile(const QString& url) {
    return GetHTTPFile(consoleInternetContext(), url);
}

// Each context-free overload is a thin wrapper: it supplies the console's context and returns
// whatever the context overload returns.
QString UpdateFTPSite(const QString& localFile, const QString& host, const QString& remoteDir,
                      const QString& remoteFile, const QString& user, const QString& password) {
    return UpdateFTPSite(consoleInternetContext(), localFile, host, remoteDir, remoteFile, user, password);
}

QString UpdateFTPSite(const InternetContext& context, const QString& localFile, const QString& host,
                      const QString& remoteDir, const QString& remoteFile, const QString& user,
                      const QString& password) {
    QByteArray content;
    try {
        // Reading one byte past the cap shows an oversized file by its size alone, without loading
        // all of it.
        content = readFileBytes(localPath(localFile), mcf::kMaxShareFileBytes + 1);
    } catch (const RunlineError&) {
        // A read failure is reported as a failed FTPPutFile with the constant named here, and
        // gives the same result text as a failed put.
        constexpr quint32 kFileNotFound = 2;
        warn(context, failedWarning(QStringLiteral("FTPPutFile"), kFileNotFound));
        return QStringLiteral("ERROR|PUT FILE FAILED");
    }
    // Nothing larger than the agents read of a message file is worth sending, nor reading whole.
    if (content.size() > mcf::kMaxShareFileBytes) {
        constexpr quint32 kFileTooLarge = 223;
        warn(context, failedWarning(QStringLiteral("FTPPutFile"), kFileTooLarge));
        return QStringLiteral("ERROR|PUT FILE FAILED");
    }
    return UpdateFTPSiteBytes(context, content, host, remoteDir, remoteFile, user, password);
}

QString UpdateFTPSiteBytes(const InternetContext& context, const QByteArray& content, const QString& host,
                           const QString& remoteDir, const QString& remoteFile, const QString& user,
                           const QString& password) {
    // "False" stays the result when an exception escapes the session or the put; the exception is
    // only warned about.
    QString result = QStringLiteral("False");
    try {
        const auto session = OpenInternetConnection(context);
        if (!session) {
            warn(context, failedWarning(QStringLiteral("OpenInternetConnection"), inet::lastError()));
            return GetInternetErrorText(context, inet::lastError());
        }
        // FTP defaults to port 21 when the host names no usable port.
        const auto [name, port] = hostAndPort(host, 21);
        const inet::FtpReply reply = inet::ftpPut(*session, name, port, user, password, remoteDir, remoteFile, content);
        if (reply.error == inet::ErrNone) {
            result = QStringLiteral("OK");
        } else {
            QString call;
            // The failed stage picks both the call named in the warning and the result text: a
            // failed connect gives the internet error text, a missing folder gives "ERROR|DIR NOT
            // FOUND", a failed put gives "ERROR|PUT FILE FAILED".
            switch (reply.stage) {
            case inet::FtpStage::Connect:
                call = QStringLiteral("InternetConnect");
                result = GetInternetErrorText(context, reply.error);
                break;
            case inet::FtpStage::Folder:
                call = QStringLiteral("FTPSetCurrentDirectory");
                result = QStringLiteral("ERROR|DIR NOT FOUND");
                break;
            case inet::FtpStage::Put:
                call = QStringLiteral("FTPPutFile");
                result = QStringLiteral("ERROR|PUT FILE FAILED");
                break;
            }
            warn(context, failedWarning(call, reply.error));
            warnDeadline(context, call, reply.deadlineReachedMs);
        }
    } catch (const std::exception& e) {
        int number = 0;
        const QString description = errorNumberText(e, number);
        warn(context, errorOccurredText(number, description, QStringLiteral("UpdateFTPSite")));
    }
    return result;
}

QString UpdateHTTPSite(const QString& localFile, const QString& host, const QString& scriptPath,
                       const QString& remoteFileName, const QString& user, const QString& password) {
    return UpdateHTTPSite(consoleInternetContext(), localFile, host, scriptPath, remoteFileName, user, password);
}

QString UpdateHTTPSite(const InternetContext& context, const QString& localFile, const QString& host,
                       const QString& scriptPath, const QString& remoteFileName, const QString& user,
                       const QString& password) {
    QByteArray content;
    try {
        const QFileInfo info(localPath(localFile));
        if (!info.isFile())
            return QStringLiteral("FILE NOT FOUND");
        // The size is checked before any reading, so an oversized file gives "FILE TOO LARGE"
        // without being opened. A path that is not a regular file gives "FILE NOT FOUND".
        if (info.size() > kMaxTransferBytes)
            return QStringLiteral("FILE TOO LARGE");
        content = readFileBytes(info.filePath(), kMaxTransferBytes + 1);
    } catch (const std::exception& e) {
        int number = 0;
        const QString description = errorNumberText(e, number);
        warn(context, errorOccurredText(number, description, QStringLiteral("UpdateHTTPSite")));
        // A failed read gives the empty result once it has been warned about.
        return {};
    }
    return UpdateHTTPSiteBytes(context, content, host, scriptPath, remoteFileName, user, password);
}

QString UpdateHTTPSiteBytes(const InternetContext& context, const QByteArray& content, const QString& host,
                            const QString& scriptPath, const QString& remoteFileName, const QString& user,
                            const QString& password) {
    Q_UNUSED(user)     // WinINet offered it to the server only when challenged; no Site's script asks
    Q_UNUSED(password) // never sent
    QString result;
    try {
        // Checked again here because callers may pass bytes directly without going through
        // UpdateHTTPSite's check.
        if (content.size() > kMaxTransferBytes)
            return QStringLiteral("FILE TOO LARGE");

        const auto session = OpenInternetConnection(context);
        if (!session) {
            warn(context, failedWarning(QStringLiteral("OpenInternetConnection"), inet::lastError()));
            return GetInternetErrorText(context, inet::lastError());
        }
        const auto [name, port] = hostAndPort(host, 80);
        const QString hostPart = name.contains(QLatin1Char(':')) && !name.startsWith(QLatin1Char('['))
                                     ? QLatin1Char('[') + name + QLatin1Char(']')
                                     : name;
        const QString path = scriptPath.startsWith(QLatin1Char('/')) ? scriptPath : QLatin1Char('/') + scriptPath;
        const QString url = QStringLiteral("http://") + hostPart +
                            (port == 80 ? QString() : QLatin1Char(':') + QString::number(port)) + path;
        const QList<QByteArray> headers = {
            "Accept-Language: en",
            "Connection: Keep-Alive",
            "Content-Type: multipart/form-data; boundary=" + kBoundary,
        };
        const inet::HttpReply reply =
            inet::httpPost(*session, url, headers, multipartBody(remoteFileName, content), kMaxTransferBytes);
        // An answer whose head did not come whole (the time-out met while it trickled), or one stopped
        // at its deadline, is no answer, whatever its status line said.
        if (reply.error != inet::ErrNone && (!reply.headWhole || reply.deadlineReachedMs > 0)) {
            warn(context, failedWarning(QStringLiteral("HTTPSendRequest"), reply.error));
            warnDeadline(context, QStringLiteral("HTTPSendRequest"), reply.deadlineReachedMs);
            return GetInternetErrorText(context, reply.error);
        }
        // A reply whose queried value, stripped of nulls, is not exactly "OK" gives the empty
        // result with no warning.
        if (StripNull(GetHTTPQueryInfo(reply, 20)) != QLatin1String("OK"))
            return result;
        const QString answer = trimBlanks(decodeText(reply.body));
        // The body is decoded and trimmed before matching. Only "RECEIVED" as the whole answer
        // counts as success, while a failure message may be found anywhere in it. Any other answer
        // is traced and returned after the "ERROR|Unexpected Script Response|" prefix.
        if (answer == QLatin1String("RECEIVED")) {
            result = QStringLiteral("OK");
        } else if (answer.contains(QLatin1String("FAILED TO STORE FILE"))) {
            result = QStringLiteral("ERROR|FAILED TO STORE FILE");
        } else {
            warn(context, QStringLiteral("WARNING: Unexpected Response from PHP script '") + answer + QLatin1Char('\''));
            result = QStringLiteral("ERROR|Unexpected Script Response|") + answer;
        }
    } catch (const std::exception& e) {
        int number = 0;
        const QString description = errorNumberText(e, number);
        warn(context, errorOccurredText(number, description, QStringLiteral("UpdateHTTPSite")));
    }
    return result;
}

QString UpdateAvailable() {
    // The wait holds the console like every other: no command starts and no refresh asks meanwhile.
    std::optional<UserInputHold> hold;
    // The hold is taken only under a GUI application; a console-only core application has none to
    // hold. The optional releases it when the function returns.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        hold.emplace();
    QString result;
    try {
        // The maker's server may keep the window waiting for its time-outs: asked off the window's thread.
        auto warnings = std::make_shared<QStringList>();
        const InternetContext context = keepingWarnings(consoleInternetContext(), warnings);
        const QString url = UpdateVersionFileUrl;
        // Unlike waitForConsoleTransfer, this wait is not the held variant. Warnings are traced
        // after it ends, as there.
        const QString answer = waitOffThread([context, url] { return GetHTTPFile(context, url); });
        for (const QString& line : std::as_const(*warnings))
            WriteTrace(line);
        // Only a version text counts: an error page or a captive portal's answer is no update.
        const QString firstLine = splitLines(answer).value(0).trimmed();
        static const QRegularExpression version(QStringLiteral("^v\\d+\\.\\d+\\.\\d+$"));
        // Example: an answer starting "v2.4.1" with AppVersion "v2.4.0" gives "v2.4.1". An equal
        // version, a first line such as "2.4.1" without the v, or an "ERROR|" answer gives the
        // empty text.
        if (!answer.startsWith(QLatin1String("ERROR|")) && version.match(firstLine).hasMatch() && firstLine != AppVersion)
            result = firstLine;
    } catch (const WaitAbandoned&) {
        // Caught before the general handler, so an abandoned wait clears the result without
        // writing a trace line.
        result.clear(); // the program is ending
    } catch (const std::exception& e) {
        int number = 0;
        const QString description = errorNumberText(e, number);
        // Any other exception is traced under UpdateAvailable and reported as no update.
        WriteTrace(errorOccurredText(number, description, QStringLiteral("UpdateAvailable")));
        result.clear();
    }
    return result;
}

} // namespace rl
