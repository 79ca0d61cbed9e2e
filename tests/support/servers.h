#pragma once

// Real servers for the tests, on 127.0.0.1 and a free port each: a web server, PHP's own web
// server, an FTP server, a recording forward proxy, a listener that never answers, and a port
// where nothing listens.
// Each is started by its constructor and stopped by its destructor; create one in a test or in
// a fixture's SetUp. The Python servers run with /usr/bin/python3 from tests/fixtures; the test
// talks to them through files in their state folders, so no test needs an HTTP client of its own.
//
//   rltest::HttpServer web;
//   web.putFile("/site/runlinemessage.rnl", bytes);
//   rl::GetHTTPFile(web.url("/site/runlinemessage.rnl"));
//   web.setAnswer("/site/runlinemessage.rnl", {.status = 500});
//   EXPECT_EQ(web.requestCount("/site/runlinemessage.rnl"), 2);

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace rltest {

/// A Python fixture server as a child process. Waits for the server's "PORT <n>" line.
class FixtureProcess {
public:
    FixtureProcess(const QString& script, const QStringList& arguments);
    ~FixtureProcess();
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    /// 0 when the server did not start (the test has then already failed).
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

/// The web server of a Site. GET serves files under root() (names matched with case); a POST to
/// any path is the Site's receiving script: it stores the form part "file" under its announced
/// name in the folder of the script's path and answers "RECEIVED".
class HttpServer {
public:
    HttpServer();

    quint16 port() const { return process_->port(); }
    /// "127.0.0.1:<port>", the host of a Site address with its port.
    QString hostPort() const;
    /// "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = QStringLiteral("/")) const;
    /// The served folder.
    QString root() const { return root_.path(); }

    /// Writes a file to be served at path ("/folder/name").
    void putFile(const QString& path, const QByteArray& bytes);
    /// The bytes stored at path (by putFile or by a POST); nothing when there is no such file.
    std::optional<QByteArray> file(const QString& path) const;

    /// How the server answers requests for one path instead of its usual answer.
    struct Answer {
        int status = 0;                       ///< status code (0: the usual one)
        std::optional<QByteArray> reason = {};   ///< reason phrase of the status line
        std::optional<QByteArray> body = {};   ///< body in place of the file's or the script's
        bool blankLineFirst = false;          ///< CR LF before the body
        int length = 0;                       ///< body repeated or cut to this many bytes
        int delayMs = 0;                      ///< wait before answering at all
        int chunkBytes = 0;                   ///< send the body in pieces of this size...
        int chunkDelayMs = 20;                ///< ...with this pause after each (1 byte: a trickle)
        int headByteDelayMs = 0;              ///< the status line and headers a byte at a time, this pause after each
        std::optional<QByteArray> scriptAnswer = {}; ///< the receiving script's answer text
        int stopAfter = 0;                    ///< close the connection after this many body bytes
        bool chunked = false;                 ///< chunked encoding (with stopAfter: no last chunk)
    };
    /// Switches the answer for path ("*": every path without an answer of its own).
    void setAnswer(const QString& path, const Answer& answer);
    void clearAnswers();

    /// Requests received for path (any method, query ignored).
    int requestCount(const QString& path) const;
    /// Every request as received (request line, headers, body), oldest first.
    QList<QByteArray> requests() const;
    /// The last request, empty when none came.
    QByteArray lastRequest() const;

private:
    QTemporaryDir root_;
    QTemporaryDir state_;
    std::unique_ptr<FixtureProcess> process_;
};

/// PHP's own web server (php -S) with root() as its document root: a .php file runs as PHP runs
/// it, any other file is served as it stands. PHP's log (its errors and the scripts' error_log
/// lines) is kept for log().
class PhpServer {
public:
    PhpServer();
    ~PhpServer();
    PhpServer(const PhpServer&) = delete;
    PhpServer& operator=(const PhpServer&) = delete;

    /// 0 when the server did not start (the test has then already failed).
    quint16 port() const { return port_; }
    /// "127.0.0.1:<port>".
    QString hostPort() const;
    /// "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = QStringLiteral("/")) const;
    QString root() const { return root_.path(); }

    /// Writes a file under root() at path ("/folder/name").
    void putFile(const QString& path, const QByteArray& bytes);
    /// The bytes of the file at path under root(); nothing when there is no such file.
    std::optional<QByteArray> file(const QString& path) const;
    /// Puts the web Site's receiving script the project ships (admin/web/receive.php) at path,
    /// its store-folder setting naming storeFolder when one is given.
    void putReceiveScript(const QString& path, const QString& storeFolder = {});
    /// What PHP has written to its log so far.
    QByteArray log() const;

private:
    QTemporaryDir root_;
    QTemporaryDir state_;
    QProcess process_;
    quint16 port_ = 0;
};

/// An FTP server with one user whose login folder is root(), and a folder "readonly" in it where
/// the user may not store.
class FtpServer {
public:
    /// replyDelays holds "CODE=SECONDS" entries: every reply with that code is held back that long
    /// ("226=3": the final reply of an upload comes 3 s after the last byte). replyTrickles holds
    /// "CODE=SECONDS" entries too: every reply with that code comes a byte at a time, that far
    /// apart ("220=0.2": a greeting that never falls silent and takes seconds to end).
    explicit FtpServer(const QString& user = QStringLiteral("runline"), const QString& password = QStringLiteral("s3cret"),
                       const QStringList& replyDelays = {}, const QStringList& replyTrickles = {});

    quint16 port() const { return process_->port(); }
    QString hostPort() const;
    /// "ftp://127.0.0.1:<port>" + path.
    QString url(const QString& path = QStringLiteral("/")) const;
    QString root() const { return root_.path(); }
    QString user() const { return user_; }
    QString password() const { return password_; }
    static QString readOnlyFolder() { return QStringLiteral("readonly"); }

    /// The bytes of a file under root(); nothing when there is none.
    std::optional<QByteArray> file(const QString& path) const;

private:
    QTemporaryDir root_;
    QString user_, password_;
    std::unique_ptr<FixtureProcess> process_;
};

/// A forward proxy that records every request and passes it on to loopback addresses only.
class RecordingProxy {
public:
    /// Listens on port, or on a free port when it is 0.
    explicit RecordingProxy(quint16 port = 0);

    quint16 port() const { return process_->port(); }
    /// "127.0.0.1:<port>", as the proxy address setting holds it.
    QString address() const;
    /// Every request head as the proxy received it, oldest first.
    QList<QByteArray> requests() const;
    int requestCount() const { return static_cast<int>(requests().size()); }

private:
    QTemporaryDir state_;
    std::unique_ptr<FixtureProcess> process_;
};

/// A port that accepts connections and never answers (for time-outs).
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    quint16 port() const { return port_; }
    QString hostPort() const;
    QString url(const QString& path = QStringLiteral("/")) const;
    /// Takes the connections made so far and closes them: their clients see the server hang up.
    /// Returns how many it took.
    int hangUp();

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

/// The machine's own OpenSSH server on a free loopback port, run by the test as the test's own
/// user, with a host key of its own; it admits that user with a key of the fixture's, which an
/// ssh-agent of the fixture holds. While it lives, SSH_AUTH_SOCK names that agent, so a session
/// that logs on with the administrator's own keys logs on here. available() is false, with the
/// reason in skipReason(), where no server or agent can run (no sshd, no ssh-agent).
class SshServer {
public:
    /// extraConfig: further sshd_config lines (a ForceCommand, for instance).
    explicit SshServer(const QString& extraConfig = {});
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    bool available() const { return port_ != 0; }
    QString skipReason() const { return skipReason_; }
    quint16 port() const { return port_; }
    /// The fixture's folder (keys, configuration); a known-hosts file may go there.
    QString folder() const;
    /// The sessions the server holds now: its child processes, one for each logged-on connection.
    int sessions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    quint16 port_ = 0;
    QString skipReason_;
};

/// Makes this process look every name up through a name server on loopback that takes each query
/// and never answers (UDP and TCP, on port 53 of an address of 127/8 of its own), with the
/// resolver's longest wait (30 s a try, 5 tries): a name lookup then waits minutes, and no query
/// leaves the machine. The process gets a mount namespace of its own in which /etc/resolv.conf and
/// /etc/nsswitch.conf ("hosts: dns") are ours. A thread keeps the mount namespace it started in, so
/// this runs before any thread starts: call it from a static initializer of the test program.
/// Needs root; the answer is empty when it worked, else the reason to skip.
std::string useSilentNameServer();

/// A loopback port where nothing listens (connections are refused); it stays so for the whole run.
quint16 closedPort();

/// Whether a server could listen on this loopback port now.
bool loopbackPortFree(quint16 port);

} // namespace rltest
