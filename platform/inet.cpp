#include "platform/inet.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>

namespace platform::inet {
namespace {

thread_local quint32 t_lastError = ErrNone;
thread_local QString t_lastResponse;
std::atomic<bool> g_abandon{false};

// libcurl's results and the error numbers the transfers' texts know. Codes not listed are
// ErrExtended: "some other failure", whose text quotes the server's last response.
struct CurlMapping {
    CURLcode curl;
    quint32 inet;
};
constexpr CurlMapping kCurlErrors[] = {
    {CURLE_OK, ErrNone},
    {CURLE_OPERATION_TIMEDOUT, ErrTimeout},
    {CURLE_COULDNT_RESOLVE_HOST, ErrNameNotResolved},
    {CURLE_COULDNT_RESOLVE_PROXY, ErrNameNotResolved},
    {CURLE_LOGIN_DENIED, ErrIncorrectPassword},
    {CURLE_COULDNT_CONNECT, ErrCannotConnect},
    {CURLE_URL_MALFORMAT, ErrInvalidUrl},
    {CURLE_UNSUPPORTED_PROTOCOL, ErrUnrecognizedScheme},
    {CURLE_GOT_NOTHING, ErrInvalidServerResponse},
    {CURLE_WEIRD_SERVER_REPLY, ErrInvalidServerResponse},
    {CURLE_SEND_ERROR, ErrConnectionAborted},
    {CURLE_RECV_ERROR, ErrConnectionReset},
};

void ensureCurlStarted() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

// The state of one operation, shared with libcurl's callbacks.
struct Transfer {
    int timeoutMs = 7000;
    Clock::time_point started = Clock::now();
    int deadlineMs = 30000;
    bool deadlineReached = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastBytes = -1;
    bool stalled = false;

    // HTTP
    qsizetype maxBody = 0;
    bool bodyCut = false;
    HttpReply* reply = nullptr;

    // FTP
    FtpStage stage = FtpStage::Connect;
    QByteArray serverReply;
    QByteArray upload;
    qsizetype uploaded = 0;
    // How long the server may take with its final reply once the last byte has been handed to the
    // socket (see finalReplyMs).
    int finalReplyMs = 0;
    bool finalReplyOverdue = false;
    const FtpProgress* progress = nullptr;
    curl_off_t reportedSent = -1;

    // Texts libcurl keeps pointers to for the length of the operation.
    QByteArray userAgent;
    QByteArray proxy;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// A send or receive that moves no byte within the time-out ends the operation, as a
// per-call time-out would; so does the operation's deadline, however the bytes move.
int onProgress(void* userData, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(userData);
    const curl_off_t bytes = dlnow + ulnow;
    if (g_abandon.load(std::memory_order_relaxed)) {
        t->stalled = true;
        return 1;
    }
    const auto now = Clock::now();
    if (now - t->started >= std::chrono::milliseconds(t->deadlineMs)) {
        t->stalled = true;
        t->deadlineReached = true;
        return 1;
    }
    if (bytes != t->lastBytes) {
        t->lastBytes = bytes;
        t->lastActivity = now;
        if (t->progress && *t->progress && ulnow != t->reportedSent) {
            t->reportedSent = ulnow;
            (*t->progress)(t->stage, static_cast<qint64>(ulnow), static_cast<qint64>(t->upload.size()));
        }
        return 0;
    }
    // Once every byte of an upload has been handed to the socket, nothing more moves until the
    // server's final reply: it may still be receiving, writing or checking a large file.
    const bool awaitingFinalReply =
        t->finalReplyMs > 0 && t->stage == FtpStage::Put && t->uploaded == t->upload.size() && ulnow >= t->upload.size();
    const int limitMs = awaitingFinalReply ? t->finalReplyMs : t->timeoutMs;
    if (now - t->lastActivity >= std::chrono::milliseconds(limitMs)) {
        t->stalled = true;
        t->finalReplyOverdue = awaitingFinalReply;
        return 1;
    }
    return 0;
}

size_t onBody(char* data, size_t size, size_t count, void* userData) {
    auto* t = static_cast<Transfer*>(userData);
    const qsizetype n = static_cast<qsizetype>(size * count);
    const qsizetype room = t->maxBody - t->reply->body.size();
    if (n <= room) {
        t->reply->body.append(data, n);
        return size * count;
    }
    t->reply->body.append(data, room);
    t->bodyCut = true;
    return 0; // stops the transfer: the rest is not wanted
}

size_t onHeader(char* data, size_t size, size_t count, void* userData) {
    auto* t = static_cast<Transfer*>(userData);
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    if (line.startsWith("HTTP/")) {
        // A new answer (after a redirect or an interim answer) replaces the last one.
        HttpReply& r = *t->reply;
        r.statusLine = line.trimmed();
        r.rawHeaders = r.statusLine + "\r\n";
        const QList<QByteArray> parts = r.statusLine.split(' ');
        r.statusText = parts.size() > 2 ? r.statusLine.mid(parts[0].size() + parts[1].size() + 2).trimmed() : QByteArray();
        r.headWhole = false;
    } else if (!line.trimmed().isEmpty()) {
        t->reply->rawHeaders += line.trimmed() + "\r\n";
    } else {
        t->reply->headWhole = true;
    }
    return size * count;
}

size_t onUploadRead(char* buffer, size_t size, size_t count, void* userData) {
    auto* t = static_cast<Transfer*>(userData);
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count), t->upload.size() - t->uploaded);
    memcpy(buffer, t->upload.constData() + t->uploaded, static_cast<size_t>(n));
    t->uploaded += n;
    return static_cast<size_t>(n);
}

// Follows the FTP dialogue: which stage the upload is in, and the server's reply to the last command.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData) {
    auto* t = static_cast<Transfer*>(userData);
    const QByteArray text(data, static_cast<qsizetype>(size));
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArray command = text.left(text.indexOf(' ')).trimmed().toUpper();
        const FtpStage before = t->stage;
        if (command == "CWD")
            t->stage = FtpStage::Folder;
        else if (command == "EPSV" || command == "PASV" || command == "TYPE" || command == "STOR")
            t->stage = FtpStage::Put;
        t->serverReply.clear();
        if (t->stage != before && t->progress && *t->progress)
            (*t->progress)(t->stage, 0, static_cast<qint64>(t->upload.size()));
    } else if (type == CURLINFO_HEADER_IN) {
        t->serverReply += text;
    }
    return 0;
}

struct CurlList {
    curl_slist* list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

// The end of the whole operation. The progress check above stops it there (libcurl reports
// progress at least once a second); libcurl's own limit, a second later, holds where no progress
// is reported (a name look-up that blocks).
void setDeadline(CURL* curl, Transfer& t, int deadlineMs) {
    t.deadlineMs = deadlineMs;
    const qint64 backstop = std::min<qint64>(static_cast<qint64>(deadlineMs) + 1000, std::numeric_limits<long>::max());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(backstop));
}

// The options every operation on a session shares.
void prepare(CURL* curl, const SessionSettings& s, Transfer& t) {
    curl_easy_reset(curl);
    t.started = Clock::now();
    t.timeoutMs = s.timeoutMs;
    setDeadline(curl, t, s.deadlineMs);
    t.userAgent = s.userAgent.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, t.userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // A proxy named without a port is reached on port 80 (libcurl's own default is 1080).
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, 80L);
    switch (s.proxy) {
    case ProxyMode::System:
        break; // libcurl reads the *_proxy variables itself
    case ProxyMode::Named:
        t.proxy = s.proxyName.trimmed().toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, t.proxy.constData());
        break;
    case ProxyMode::Direct:
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        break;
    }
}

// The deadline the operation was stopped at, 0 when it ended otherwise.
int deadlineReachedMs(CURLcode code, const Transfer& t) {
    const bool reached = t.deadlineReached || (code == CURLE_OPERATION_TIMEDOUT &&
                                               Clock::now() - t.started >= std::chrono::milliseconds(t.deadlineMs));
    return reached ? t.deadlineMs : 0;
}

quint32 finish(CURLcode code, const Transfer& t) {
    quint32 error = t.stalled ? ErrTimeout : errorFromCurl(code);
    t_lastError = error;
    QByteArray response = t.serverReply.trimmed();
    if (response.isEmpty() && error == ErrExtended)
        response = QByteArray(t.errorBuffer).trimmed();
    t_lastResponse = QString::fromUtf8(response);
    return error;
}

// Ends an operation that cannot start, for an address that is no address.
HttpReply refusedAddress(quint32 error) {
    HttpReply reply;
    reply.error = t_lastError = error;
    t_lastResponse.clear();
    return reply;
}

// Runs a prepared HTTP exchange into t.reply: the status line and headers of the final
// answer, and the body up to t.maxBody bytes.
void performHttp(CURL* curl, Transfer& t) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_WRITE_ERROR && t.bodyCut)
        code = CURLE_OK;
    t.reply->cutShort = code == CURLE_PARTIAL_FILE;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    t.reply->statusCode = static_cast<int>(status);
    t.reply->error = finish(code, t);
    t.reply->deadlineReachedMs = deadlineReachedMs(code, t);
}

std::optional<QByteArray> headerValue(const HttpReply& reply, const QByteArray& name) {
    const QList<QByteArray> lines = reply.rawHeaders.split('\n');
    for (qsizetype i = lines.size() - 1; i >= 1; --i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

bool breaksLine(const QString& value) {
    return value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) || value.contains(QChar(0));
}

bool schemeAccepted(const QByteArray& url) {
    const QByteArray scheme = url.left(url.indexOf(':')).toLower();
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

} // namespace

quint32 errorFromCurl(int curlCode) {
    for (const CurlMapping& m : kCurlErrors)
        if (m.curl == curlCode)
            return m.inet;
    return ErrExtended;
}

quint32 lastError() {
    return t_lastError;
}

void abandonTransfers(bool on) {
    g_abandon.store(on);
}

QString lastResponse() {
    return t_lastResponse;
}

std::unique_ptr<Session> Session::open(const SessionSettings& settings) {
    ensureCurlStarted();
    CURL* curl = curl_easy_init();
    if (!curl) {
        t_lastError = ErrExtended;
        return nullptr;
    }
    t_lastError = ErrNone;
    return std::unique_ptr<Session>(new Session(settings, curl));
}

Session::~Session() {
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

std::optional<QByteArray> queryInfo(const HttpReply& reply, quint32 level) {
    switch (level) {
    case 1: return headerValue(reply, "Content-Type");
    case 5: return headerValue(reply, "Content-Length");
    case 18:
        if (reply.statusLine.isEmpty())
            return std::nullopt;
        return reply.statusLine.left(reply.statusLine.indexOf(' '));
    case 19:
        if (reply.statusCode == 0)
            return std::nullopt;
        return QByteArray::number(reply.statusCode);
    case 20:
        if (reply.statusLine.isEmpty())
            return std::nullopt;
        return reply.statusText;
    case 21: {
        if (reply.rawHeaders.isEmpty())
            return std::nullopt;
        QByteArray all = reply.rawHeaders;
        all.replace("\r\n", QByteArray(1, '\0'));
        return all + QByteArray(1, '\0');
    }
    case 22:
        if (reply.rawHeaders.isEmpty())
            return std::nullopt;
        return reply.rawHeaders + "\r\n";
    default: return std::nullopt;
    }
}

QByteArray encodeUrl(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return {};
    return parsed.toEncoded();
}

HttpReply httpGet(Session& session, const QString& url, qsizetype maxBody) {
    const QByteArray encoded = encodeUrl(url);
    if (encoded.isEmpty() || !schemeAccepted(encoded))
        return refusedAddress(encoded.isEmpty() ? ErrInvalidUrl : ErrUnrecognizedScheme);
    HttpReply reply;
    CURL* curl = static_cast<CURL*>(session.handle());
    Transfer t;
    prepare(curl, session.settings(), t);
    t.reply = &reply;
    t.maxBody = maxBody;
    CurlList headers;
    // Always from the server: no cache on the way may answer for it.
    headers.add("Cache-Control: no-cache");
    headers.add("Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    performHttp(curl, t);
    return reply;
}

HttpReply httpPost(Session& session, const QString& url, const QList<QByteArray>& headerLines,
                   const QByteArray& body, qsizetype maxBody) {
    const QByteArray encoded = encodeUrl(url);
    if (encoded.isEmpty())
        return refusedAddress(ErrInvalidUrl);
    HttpReply reply;
    CURL* curl = static_cast<CURL*>(session.handle());
    Transfer t;
    prepare(curl, session.settings(), t);
    t.reply = &reply;
    t.maxBody = maxBody;
    CurlList headers;
    for (const QByteArray& line : headerLines)
        headers.add(line);
    headers.add("Accept:"); // libcurl would add its own
    headers.add("Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    performHttp(curl, t);
    return reply;
}

namespace {

// The wait for the final reply of an upload: ten times the time-out, and a further second for
// each megabyte, as a server that stores, copies or scans the file takes time in proportion to it.
int finalReplyLimitMs(int timeoutMs, qsizetype bytes) {
    const qint64 ms = 10LL * timeoutMs + bytes / 1000;
    return static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

} // namespace

int uploadDeadlineMs(const SessionSettings& settings, qsizetype bytes) {
    // A message file is sent to every Site in turn: its upload, final reply included, is held to
    // the deadline of any other transfer, so one slow Site cannot hold up the send past it.
    if (bytes <= kMessageFileBytes)
        return settings.deadlineMs;
    // 16 KB/s: a slow line still gets its file through; a server that takes the data a byte at a
    // time does not keep the upload for ever.
    const qint64 ms = static_cast<qint64>(settings.deadlineMs) + bytes / 16 + finalReplyLimitMs(settings.timeoutMs, bytes);
    return static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

FtpReply ftpPut(Session& session, const QString& host, int port, const QString& user, const QString& password,
                const QString& folder, const QString& remoteName, const QByteArray& data, const FtpProgress& progress) {
    FtpReply reply;
    CURL* curl = static_cast<CURL*>(session.handle());
    Transfer t;
    prepare(curl, session.settings(), t);
    t.progress = &progress;

    const QByteArray hostPart = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
                                    ? "[" + host.toUtf8() + "]"
                                    : host.toUtf8();
    char* escapedName = curl_easy_escape(curl, remoteName.toUtf8().constData(), 0);
    const QByteArray url = "ftp://" + hostPart + ":" + QByteArray::number(port) + "/" + QByteArray(escapedName);
    curl_free(escapedName);

    // libcurl sends the login and the folder as they are: a line break in one of them would put a
    // command of its own on the control connection. A login that cannot be sent cannot succeed.
    const auto refused = [&reply](FtpStage stage, quint32 error) {
        reply.stage = stage;
        reply.error = t_lastError = error;
        t_lastResponse.clear();
        return reply;
    };
    if (breaksLine(user) || breaksLine(password))
        return refused(FtpStage::Connect, ErrIncorrectPassword);
    if (breaksLine(folder))
        return refused(FtpStage::Folder, ErrExtended);
    const QByteArray userBytes = user.toUtf8(), passwordBytes = password.toUtf8();
    CurlList quote;
    if (!folder.isEmpty())
        quote.add("CWD " + folder.toUtf8());
    t.upload = data;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, passwordBytes.constData());
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote.list);
    // libcurl's own limit on a reply must let the final one take its time; the progress check above
    // keeps every other wait to the time-out.
    t.finalReplyMs = finalReplyLimitMs(session.settings().timeoutMs, data.size());
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((t.finalReplyMs + 999) / 1000));
    setDeadline(curl, t, uploadDeadlineMs(session.settings(), data.size()));
    // Through a proxy, the FTP dialogue is tunnelled (an HTTP proxy cannot speak FTP for us).
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, onUploadRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L); // the dialogue reaches onDebug only in verbose mode
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    const CURLcode code = curl_easy_perform(curl);
    reply.error = finish(code, t);
    reply.deadlineReachedMs = deadlineReachedMs(code, t);
    reply.stage = t.stage;
    if (code == CURLE_QUOTE_ERROR)
        reply.stage = FtpStage::Folder;
    // libcurl's own wait for a reply may end first, at much the same moment.
    reply.noFinalReply =
        reply.error != ErrNone && reply.stage == FtpStage::Put &&
        (t.finalReplyOverdue ||
         ((code == CURLE_OPERATION_TIMEDOUT || reply.deadlineReachedMs > 0) && t.uploaded == t.upload.size()));
    return reply;
}

} // namespace platform::inet
