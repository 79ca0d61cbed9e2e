#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The internet layer under the transfers: a session with its proxy choice, user agent and
// time-outs, an HTTP GET, an HTTP/1.0 POST of a ready-made body, and an FTP upload that tells in
// which stage it stopped. Failures are reported as the WinINet error numbers the transfers'
// result texts are keyed on; errorFromCurl() holds the one table that maps libcurl's results to
// them. Everything is synchronous, on the calling thread.

namespace platform::inet {

/// Error numbers of the internet layer (WinINet's numbering).
enum InetError : quint32 {
    ErrNone = 0,
    ErrTimeout = 12002,              ///< no answer within the time-out
    ErrExtended = 12003,             ///< any other failure; the server's last response tells more
    ErrInvalidUrl = 12005,
    ErrUnrecognizedScheme = 12006,
    ErrNameNotResolved = 12007,
    ErrIncorrectPassword = 12014,    ///< the server refused the login
    ErrLoginFailure = 12015,
    ErrCannotConnect = 12029,
    ErrConnectionAborted = 12030,
    ErrConnectionReset = 12031,
    ErrInvalidServerResponse = 12152,
};

/// The error number for a libcurl result code (CURLcode); ErrNone for CURLE_OK.
quint32 errorFromCurl(int curlCode);

/// The error number of the calling thread's last failed operation (0 after a success).
quint32 lastError();

/// While on, every transfer in progress on any thread ends at its next progress report (within
/// about a second) as a time-out, and so does any that starts. For the program's way out.
void abandonTransfers(bool on);

/// The text of the server's last response on this thread, as the last operation received it
/// (for FTP the reply lines of the last command). Empty when there is none.
QString lastResponse();

/// How a session reaches the internet.
enum class ProxyMode {
    System, ///< the system's settings: the http_proxy, https_proxy, ftp_proxy, all_proxy and no_proxy variables
    Named,  ///< the proxy named in SessionSettings::proxyName ("host" or "host:port"; port 80 when none)
    Direct, ///< no proxy, whatever the environment says
};

struct SessionSettings {
    QString userAgent;
    ProxyMode proxy = ProxyMode::System;
    QString proxyName;
    /// Time-out of the connect and of every wait for data to go or come, in milliseconds.
    int timeoutMs = 7000;
    /// The most one operation may take from its start to its end, in milliseconds, however
    /// steadily the server keeps it going: a server that trickles its answer a byte at a time never
    /// lets the time-out above run out. An FTP upload gets more (see ftpPut).
    int deadlineMs = 30000;
};

/// One session: the settings every operation on it uses. Operations run one at a time.
class Session {
public:
    /// Nullptr when the internet library cannot start (lastError() then tells why).
    static std::unique_ptr<Session> open(const SessionSettings& settings);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const SessionSettings& settings() const { return settings_; }
    void* handle() const { return handle_; }

private:
    Session(const SessionSettings& settings, void* handle) : settings_(settings), handle_(handle) {}
    SessionSettings settings_;
    void* handle_;
};

/// What an HTTP exchange brought back.
struct HttpReply {
    quint32 error = ErrNone;  ///< ErrNone when an answer arrived (whatever its status)
    int statusCode = 0;
    QByteArray statusText;    ///< the reason phrase of the status line ("OK", "Not Found", ...)
    QByteArray statusLine;
    QByteArray rawHeaders;    ///< the header lines of the final answer, each with CR LF
    /// The final answer's head (its status line and headers, to the empty line after them) came
    /// whole: the request was answered, though its body may still have failed.
    bool headWhole = false;
    QByteArray body;          ///< at most the number of bytes asked for
    /// The answer stopped before the end its headers announced (its Content-Length, or the last
    /// chunk of a chunked answer): body holds only what came.
    bool cutShort = false;
    /// The operation was stopped at its deadline (error is then ErrTimeout): the deadline in
    /// milliseconds, 0 when it ended otherwise.
    int deadlineReachedMs = 0;
};

/// The value of a query level of WinINet's numbering on a reply: 1 content type, 5 content
/// length, 18 version, 19 status code, 20 status text, 21/22 all headers (NUL- or CR LF-separated).
/// Nothing when the reply has no such value.
std::optional<QByteArray> queryInfo(const HttpReply& reply, quint32 level);

/// Address made usable: blanks and other characters an address may not hold are percent-encoded,
/// existing escapes are kept.
QByteArray encodeUrl(const QString& url);

/// Fetches url (http, https or ftp), always from the server, following redirects. Reads the body
/// until maxBody bytes or its end.
HttpReply httpGet(Session& session, const QString& url, qsizetype maxBody);

/// Sends an HTTP/1.0 POST to url with the given header lines (without CR LF) and body, sent
/// exactly as given. Reads at most maxBody bytes of the answer's body.
HttpReply httpPost(Session& session, const QString& url, const QList<QByteArray>& headers,
                   const QByteArray& body, qsizetype maxBody);

/// The largest message file: an upload of no more than this is held to the session's deadline.
constexpr qsizetype kMessageFileBytes = 2048;

/// The deadline of an FTP upload of the given size: for a message file (kMessageFileBytes at
/// most) the session's deadline, final reply included; for a larger file the session's deadline
/// for the dialogue, the time the data takes at 16 KB/s, and the wait allowed for the server's
/// final reply.
int uploadDeadlineMs(const SessionSettings& settings, qsizetype bytes);

/// The stage in which an FTP upload stopped.
enum class FtpStage {
    Connect, ///< connecting or logging in
    Folder,  ///< changing to the target folder
    Put,     ///< storing the file
};

struct FtpReply {
    quint32 error = ErrNone;
    FtpStage stage = FtpStage::Connect;
    /// The whole file was sent, but the server's final reply did not come within the time allowed:
    /// whether it stored the file is not known.
    bool noFinalReply = false;
    /// The upload was stopped at its deadline: the deadline in milliseconds, 0 when it ended otherwise.
    int deadlineReachedMs = 0;
};

/// What an upload tells while it runs, on the thread that runs it: each stage as it is entered,
/// and the bytes sent so far of the total as they grow.
using FtpProgress = std::function<void(FtpStage stage, qint64 sent, qint64 total)>;

/// Logs in to host:port with user and password (passive mode), changes to folder unless it is
/// empty (an empty folder means the login folder), and stores data as remoteName in binary mode.
/// A user, password or folder that holds CR, LF or NUL is refused before connecting (the login as
/// ErrIncorrectPassword, the folder as ErrExtended in the Folder stage). progress, when given,
/// follows the upload. Every wait is limited by the session's time-out, except the wait for the
/// server's final reply after the last byte has gone, which gets ten times as long and a second
/// more for each megabyte of data (a server may store or check a large file before it answers).
/// The whole upload ends at the latest at uploadDeadlineMs: for a message file, at the session's
/// deadline, whatever the wait for the final reply.
FtpReply ftpPut(Session& session, const QString& host, int port, const QString& user, const QString& password,
                const QString& folder, const QString& remoteName, const QByteArray& data,
                const FtpProgress& progress = {});

} // namespace platform::inet
