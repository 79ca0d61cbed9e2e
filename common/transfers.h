#pragma once

#include "common/textfile.h"
#include "platform/inet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Internet transfers: fetching a file over HTTP, putting a file on an FTP server, posting it to a
// Site's receiving script, and the update check. They never fail loudly: each returns "OK" or the
// fetched text, or a text beginning "ERROR|" with an upper-case reason, and callers test the first
// six characters. Every operation opens its own session and closes it before returning.
//
// The console's procedures take their settings from the console's globals and trace through
// WriteTrace. The agent runs the same code with its own InternetContext (its user agent, the
// system's proxy settings, warnings into its debug log).

namespace rl {

/// Time-out of every connect, send and receive in milliseconds: 7000. Tests shorten it.
extern int InternetTimeoutMs;
/// The most a whole transfer may take in milliseconds, however steadily its server keeps it
/// going: 30000 (an FTP upload gets more: platform::inet::uploadDeadlineMs). Tests shorten it.
extern int InternetDeadlineMs;

/// Who is transferring, and where its warnings go.
struct InternetContext {
    /// Time-out of the transfer's connect, send and receive: taken where the context is made (on
    /// the window's thread for a transfer off it), so the work reads no global.
    int timeoutMs = InternetTimeoutMs;
    /// The transfer's deadline, taken in the same way.
    int deadlineMs = InternetDeadlineMs;
    /// User-agent text of every request.
    QString userAgent;
    platform::inet::ProxyMode proxy = platform::inet::ProxyMode::System;
    QString proxyName;
    /// Receives the "WARNING: ..." and "Error ..." lines.
    std::function<void(const QString&)> warn;
    /// The agent's error text quotes the thread's last error, not the code it was given.
    bool errorTextQuotesLastError = false;
};

/// The console's context: user agent "RunlineAdministrator-" + AppVersion, proxy from
/// INTERNETSETTINGSSOURCE, INTERNETCONNECTIONTYPE and INTERNETPROXYADDRESS, warnings to WriteTrace.
InternetContext consoleInternetContext();

/// A copy of context for a transfer on a worker thread: its warning lines are kept in *lines
/// rather than written, for the window's thread to trace once the transfer is back (the trace
/// log is written from that thread only, in the order of the window's work).
InternetContext keepingWarnings(InternetContext context, std::shared_ptr<QStringList> lines);

/// Runs a transfer of the console off the window's thread with the console's context and waits
/// for it while the window answers; its warning lines are traced afterwards, on the window's
/// thread. Throws WaitAbandoned (common/blockingjobs.h) when the program ends first.
QString waitForConsoleTransfer(std::function<QString(const InternetContext&)> transfer);

/// The agent's context: user agent "RunlineAgent-" + versionText, always the system's proxy
/// settings, warnings to writeLog (the agent's debug log).
InternetContext agentInternetContext(const QString& versionText, std::function<void(const QString&)> writeLog);

/// Address of the maker's version file that the update check reads. Tests point it at a local server.
extern QString UpdateVersionFileUrl;

/// Puts InternetTimeoutMs, InternetDeadlineMs and UpdateVersionFileUrl back to their defaults.
void resetTransferSettings();

/// A session with the context's user agent, proxy and time-outs; nullptr when none can be opened.
std::unique_ptr<platform::inet::Session> OpenInternetConnection(const InternetContext& context);
std::unique_ptr<platform::inet::Session> OpenInternetConnection();

/// The resource at url: at most its first 2048 bytes, blanks trimmed at both ends.
/// "ERROR|PAGE NOT FOUND" for a 404 answer (any other status returns its body);
/// a GetInternetErrorText text when the request fails; "ERROR|Function Failure" after an
/// unexpected error. Takes no credentials.
/// How a fetched body ended, for the readers of the message file.
struct HttpFileEnd {
    /// The resource went on past the 2048 bytes: the body is its whole lines within them (an
    /// unfinished last line is left out: a value cut in two is no value).
    bool cutAtLimit = false;
    /// The answer stopped before its announced end (the text is then an error text).
    bool cutShort = false;
    /// How the body read ends, the blanks the text loses at its end left out: whether its last
    /// line ended, which the text cannot always show (see LastLineEnd).
    LastLineEnd lastLine = LastLineEnd::None;
};
/// With end given, the body is taken as a message file's: a body cut at the limit loses its
/// unfinished last line, and *end tells how the body ended. One byte more than the limit is
/// fetched, so that a body of exactly 2048 bytes reads whole.
QString GetHTTPFile(const InternetContext& context, const QString& url, HttpFileEnd* end = nullptr);
QString GetHTTPFile(const QString& url);

/// Puts localFile on the FTP server host ("name" or "name:port", port 21 when none) as remoteFile
/// in remoteDir (empty: the login folder), in passive binary mode. "OK"; "ERROR|DIR NOT FOUND"
/// when the server refuses the folder; "ERROR|PUT FILE FAILED" when it refuses the file; a
/// GetInternetErrorText text when connecting or logging in fails; "False" after an unexpected error.
/// A localFile missing or larger than a message file may be (256 KB) is "ERROR|PUT FILE FAILED",
/// and nothing is sent.
QString UpdateFTPSite(const QString& localFile, const QString& host, const QString& remoteDir,
                      const QString& remoteFile, const QString& user, const QString& password);
/// The same with a context made beforehand (for a worker thread: see keepingWarnings).
QString UpdateFTPSite(const InternetContext& context, const QString& localFile, const QString& host,
                      const QString& remoteDir, const QString& remoteFile, const QString& user,
                      const QString& password);
/// The same with the file's content in memory: the server gets exactly these bytes, whatever
/// happens meanwhile to a file they were written to.
QString UpdateFTPSiteBytes(const InternetContext& context, const QByteArray& content, const QString& host,
                           const QString& remoteDir, const QString& remoteFile, const QString& user,
                           const QString& password);

/// Posts localFile (at most 2048 bytes) as the form part "file" named remoteFileName to the
/// receiving script at scriptPath on host ("name" or "name:port", port 80 when none), over HTTP/1.0.
/// "OK" when the script answers "RECEIVED"; "ERROR|FAILED TO STORE FILE" when its answer contains
/// that; "ERROR|Unexpected Script Response|" + the answer otherwise; "" when the status text is
/// not "OK"; "FILE NOT FOUND" / "FILE TOO LARGE" for the local file (nothing is sent then); or a
/// GetInternetErrorText text. The password is not sent.
QString UpdateHTTPSite(const QString& localFile, const QString& host, const QString& scriptPath,
                       const QString& remoteFileName, const QString& user, const QString& password);
QString UpdateHTTPSite(const InternetContext& context, const QString& localFile, const QString& host,
                       const QString& scriptPath, const QString& remoteFileName, const QString& user,
                       const QString& password);
/// The same with the file's content in memory ("FILE TOO LARGE" past 2048 bytes).
QString UpdateHTTPSiteBytes(const InternetContext& context, const QByteArray& content, const QString& host,
                            const QString& scriptPath, const QString& remoteFileName, const QString& user,
                            const QString& password);

/// The warning line of an operation (call: the name the other warnings give it) stopped at its
/// deadline of deadlineMs: "WARNING: " + call + " stopped: the transfer reached its deadline of 30 s".
QString deadlineWarning(const QString& call, int deadlineMs);

/// The result text of an internet error number: "ERROR|REQUEST TIMED OUT", "ERROR|SERVER NOT
/// FOUND", "ERROR|INVALID CREDENTIALS", "ERROR|CONNECT FAILED", or for any other number
/// "ERROR|Result: " + the number (nothing for 0) + " (" + the server's last response + ")".
QString GetInternetErrorText(const InternetContext& context, quint32 code);
QString GetInternetErrorText(quint32 code);

/// A value of an HTTP answer by query level (19 status code, 20 status text, ...), blanks
/// trimmed; empty when the answer has none.
QString GetHTTPQueryInfo(const platform::inet::HttpReply& request, quint32 infoLevel);

/// The text of the server's last response on this thread (for FTP the last reply).
QString GetInternetLastResponse();

/// One part of an address: 1 scheme, 2 host name, 3 user name, 4 password, 5 port, 6 query.
/// With keepScheme the part is prefixed by the scheme and ":". Empty for an empty address, one
/// that is not an address, or a part it does not have.
QString GetURLPart(const QString& url, quint32 part, bool keepScheme);

/// s cut before its first NUL when that NUL is not its first character; otherwise s.
QString StripNull(const QString& s);

/// s with one NUL appended, unless it already ends with one.
QString AddNullTerminator(const QString& s);

/// The version text of the maker's version file when it is a version ("v" + major + "." + minor
/// + "." + revision) other than AppVersion; empty otherwise or when the check fails. The fetch
/// runs off the window's thread; the window answers meanwhile.
QString UpdateAvailable();

/// A Site's upload or download address taken apart for the transfers: the server ("name", or
/// "name:port" when the address gives a port; user information is dropped) and the path after
/// it as written, beginning with "/" (empty when there is none).
struct SiteAddress {
    QString host;
    QString path;
};
SiteAddress splitSiteAddress(const QString& location);

/// Where an address begins after its scheme: after the "://" of a scheme (letters, digits, "+",
/// "-" and "." only), or at 0 when it has none.
qsizetype addressStart(QStringView location);

/// Where splitSiteAddress finds the parts of an address, with a scheme or without: its authority
/// runs from addressStart to the first "/" after that (or to the end), and the user information
/// in it to its last "@" (at; -1 when it has none).
struct AddressAuthority {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype at = -1;
};
AddressAuthority addressAuthority(QStringView location);

} // namespace rl
