/*
 * Starts throwaway loopback servers for tests and lets tests steer and inspect them. The Python
 * fixtures for HTTP, FTP, LDAP and the proxy run under FixtureProcess, which reads the port each
 * one announces on its first line. HttpServer and RecordingProxy exchange answers, counts and
 * recorded requests with their script through files in a state folder. PhpServer runs php's
 * built-in server and reads its port from its log. SilentListener, closedPort and
 * useSilentNameServer hold bare sockets that never answer, and SshServer builds keys, an ssh-agent
 * and an sshd in a temporary folder. Start-up failures become test failures, skip reasons or
 * returned values.
 */
#include "tests/support/servers.h"

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

namespace rltest {
namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kPhp = QStringLiteral("/usr/bin/php");
// One limit, in milliseconds, used for each wait while starting: the announce line, php's log, and
// each helper run by runHelper.
constexpr int kStartTimeoutMs = 15000;

// nullopt when the file cannot be opened, which tells a file that was never written apart from an
// empty one.
std::optional<QByteArray> readIfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The recorded requests of a state folder, oldest first.
QList<QByteArray> recordedRequests(const QString& state) {
    QList<QByteArray> result;
    const QDir folder(state + QStringLiteral("/requests"));
    for (const QString& name : folder.entryList({QStringLiteral("*.raw")}, QDir::Files, QDir::Name))
        result << fileBytes(folder.filePath(name));
    return result;
}

// Binds a loopback TCP socket to port (0: a free one, whose number is put in port); -1 on failure.
// With shared, a port whose last connections still linger counts as free, as it does for the
// servers; without it, no other socket can be bound to the port while this one is open.
int boundSocket(quint16& port, bool shared = true) {
    // SOCK_CLOEXEC keeps the socket out of every program a test starts, so a child never holds a
    // port open.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int reuse = 1;
    if (shared)
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // port is both input and output. With 0 the kernel picks a free port and getsockname reads
    // back which one, for example 0 in and 41873 out.
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(s);
        return -1;
    }
    port = ntohs(address.sin_port);
    return s;
}

// Writes bytes to the file at path ("/folder/name") under root, making its folders.
void writeUnder(const QString& root, const QString& path, const QByteArray& bytes) {
    // One leading slash is dropped before joining. With root /tmp/x, both "/a/b.txt" and "a/b.txt"
    // become /tmp/x/a/b.txt, and mkpath makes /tmp/x/a first.
    const QString full = root + QLatin1Char('/') + QString(path).remove(0, path.startsWith(QLatin1Char('/')) ? 1 : 0);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    // A failed ASSERT ends only this helper. The calling test goes on, with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << full.toStdString();
}

QString loopbackUrl(const char* scheme, quint16 port, const QString& path) {
    return QString::fromLatin1(scheme) + QStringLiteral("://127.0.0.1:") + QString::number(port) + path;
}

} // namespace

FixtureProcess::FixtureProcess(const QString& script, const QStringList& arguments) {
    // Errors go straight to the test's own output, while standard output stays readable here for
    // the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -B keeps Python from writing bytecode files next to the fixture scripts.
    process_.start(kPython, QStringList{QStringLiteral("-B"), fixturePath(script)} + arguments);
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        ADD_FAILURE() << "cannot start " << script.toStdString() << ": " << process_.errorString().toStdString();
        return;
    }
    QByteArray output;
    // Reads until the first full line arrives, or until 15 s pass with no new output. A script
    // that never announces a port therefore ends the wait.
    while (!output.contains('\n') && process_.waitForReadyRead(kStartTimeoutMs))
        output += process_.readAllStandardOutput();
    // For example "PORT 40123\n": mid(5) gives "40123\n", trimming leaves 40123. Any other first
    // line leaves port_ at 0.
    if (output.startsWith("PORT "))
        port_ = static_cast<quint16>(output.mid(5).trimmed().toUInt());
    if (port_ == 0)
        ADD_FAILURE() << script.toStdString() << " did not start: " << output.toStdString();
}

FixtureProcess::~FixtureProcess() {
    // The script is asked to end first and killed after 5 s.
    stopProcess(process_);
}

// The script gets both folders by path. Files put under root_ are served, and answers.json and
// counts.json in state_ steer and record it.
HttpServer::HttpServer()
    : process_(std::make_unique<FixtureProcess>(QStringLiteral("http_server.py"),
                                                QStringList{QStringLiteral("--root"), root_.path(),
                                                            QStringLiteral("--state"), state_.path()})) {}

QString HttpServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

QString HttpServer::url(const QString& path) const {
    return loopbackUrl("http", port(), path);
}

void HttpServer::putFile(const QString& path, const QByteArray& bytes) {
    writeUnder(root(), path, bytes);
}

std::optional<QByteArray> HttpServer::file(const QString& path) const {
    return readIfFile(root() + QLatin1Char('/') + path);
}

void HttpServer::setAnswer(const QString& path, const Answer& answer) {
    // A missing or unreadable answers.json parses to an empty object, so the first answer starts a
    // fresh map.
    QJsonObject all = QJsonDocument::fromJson(fileBytes(state_.filePath(QStringLiteral("answers.json")))).object();
    QJsonObject one;
    // Only fields that are set or nonzero become keys, so a zero status or delay leaves the key
    // out entirely.
    if (answer.status)
        one[QStringLiteral("status")] = answer.status;
    if (answer.reason)
        one[QStringLiteral("reason")] = QString::fromLatin1(*answer.reason);
    if (answer.body)
        one[QStringLiteral("body_b64")] = QString::fromLatin1(answer.body->toBase64());
    if (answer.blankLineFirst)
        one[QStringLiteral("blank_line_first")] = true;
    if (answer.length)
        one[QStringLiteral("length")] = answer.length;
    if (answer.delayMs)
        one[QStringLiteral("delay_ms")] = answer.delayMs;
    // chunk_delay_ms is written only together with chunk_bytes, and then even when it is zero.
    if (answer.chunkBytes) {
        one[QStringLiteral("chunk_bytes")] = answer.chunkBytes;
        one[QStringLiteral("chunk_delay_ms")] = answer.chunkDelayMs;
    }
    if (answer.headByteDelayMs)
        one[QStringLiteral("head_byte_delay_ms")] = answer.headByteDelayMs;
    if (answer.stopAfter)
        one[QStringLiteral("stop_after")] = answer.stopAfter;
    if (answer.chunked)
        one[QStringLiteral("chunked")] = true;
    if (answer.scriptAnswer)
        one[QStringLiteral("answer")] = QString::fromUtf8(*answer.scriptAnswer);
    // Replaces any earlier answer for the same path as a whole. For example, status 500 for "/a"
    // followed by a call with only a body for "/a" leaves only the body.
    all[path] = one;
    // QSaveFile writes a temporary file and renames it on commit, so a reader sees either the old
    // map or the new one, never half a file.
    QSaveFile file(state_.filePath(QStringLiteral("answers.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(all).toJson());
    ASSERT_TRUE(file.commit());
}

void HttpServer::clearAnswers() {
    // Once the file is gone, the next setAnswer starts again from an empty map.
    QFile::remove(state_.filePath(QStringLiteral("answers.json")));
}

int HttpServer::requestCount(const QString& path) const {
    const QJsonObject counts = QJsonDocument::fromJson(fileBytes(state_.filePath(QStringLiteral("counts.json")))).object();
    // A path never requested, or a missing counts.json, gives 0.
    return counts.value(path).toInt(0);
}

QList<QByteArray> HttpServer::requests() const {
    return recordedRequests(state_.path());
}

QByteArray HttpServer::lastRequest() const {
    const QList<QByteArray> all = requests();
    // An empty array when nothing has been recorded yet.
    return all.isEmpty() ? QByteArray() : all.last();
}

PhpServer::PhpServer() {
    // With php missing, the test fails, port_ stays 0 and the destructor has no process to stop.
    if (!QFileInfo(kPhp).isExecutable()) {
        ADD_FAILURE() << kPhp.toStdString() << " is missing: scripts/setup installs php-cli";
        return;
    }
    const QString logPath = state_.filePath(QStringLiteral("php.log"));
    // Standard output is dropped. Standard error goes to php.log, which is where the start line is
    // looked for below.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(logPath);
    // A test that crashes must not leave the server behind.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Port 0: PHP takes a free port and names it in the line that says it started.
    process_.start(kPhp, {QStringLiteral("-S"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-t"), root_.path()});
    // Captures the port php chose from the line it prints once it is listening.
    static const QRegularExpression started(QStringLiteral("Development Server \\(http://127\\.0\\.0\\.1:(\\d+)\\) started"));
    QElapsedTimer waited;
    waited.start();
    // Polls the log about every 20 ms. waitForFinished(20) acts as a short sleep that returns at
    // once if php exits, and the state test then ends the loop.
    while (port_ == 0 && process_.state() != QProcess::NotRunning && waited.elapsed() < kStartTimeoutMs) {
        const QRegularExpressionMatch match = started.match(QString::fromUtf8(log()));
        if (match.hasMatch())
            port_ = static_cast<quint16>(match.captured(1).toUInt());
        else
            process_.waitForFinished(20);
    }
    if (port_ == 0)
        ADD_FAILURE() << "php -S did not start: " << log().toStdString();
}

PhpServer::~PhpServer() {
    stopProcess(process_);
}

QString PhpServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

QString PhpServer::url(const QString& path) const {
    return loopbackUrl("http", port(), path);
}

void PhpServer::putFile(const QString& path, const QByteArray& bytes) {
    writeUnder(root(), path, bytes);
}

std::optional<QByteArray> PhpServer::file(const QString& path) const {
    return readIfFile(root() + QLatin1Char('/') + path);
}

void PhpServer::putReceiveScript(const QString& path, const QString& storeFolder) {
    QByteArray script = fileBytes(QStringLiteral(RUNLINE_RECEIVE_SCRIPT));
    const QByteArray setting = "\n$storeFolder = '';\n";
    // The setting must occur exactly once in the script text. An empty storeFolder serves the
    // script unchanged; "/tmp/s" turns the line into $storeFolder = '/tmp/s';.
    ASSERT_EQ(script.count(setting), 1) << "the script's store-folder setting is not where it was";
    if (!storeFolder.isEmpty())
        script.replace(setting, "\n$storeFolder = '" + QFile::encodeName(storeFolder) + "';\n");
    putFile(path, script);
}

QByteArray PhpServer::log() const {
    // Empty when php has not written to its error stream yet.
    return fileBytes(state_.filePath(QStringLiteral("php.log")));
}

FtpServer::FtpServer(const QString& user, const QString& password, const QStringList& replyDelays,
                     const QStringList& replyTrickles)
    : user_(user), password_(password), process_([&] {
          // The arguments are built in the initializer so process_ starts with them. Each delay or
          // trickle entry becomes its own flag pair: two delays a and b give --delay-reply a
          // --delay-reply b.
          QStringList arguments{QStringLiteral("--root"), root_.path(), QStringLiteral("--user"), user,
                                QStringLiteral("--password"), password, QStringLiteral("--readonly"), readOnlyFolder()};
          for (const QString& delay : replyDelays)
              arguments << QStringLiteral("--delay-reply") << delay;
          for (const QString& trickle : replyTrickles)
              arguments << QStringLiteral("--trickle-reply") << trickle;
          return std::make_unique<FixtureProcess>(QStringLiteral("ftp_server.py"), arguments);
      }()) {}

QString FtpServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

QString FtpServer::url(const QString& path) const {
    return loopbackUrl("ftp", port(), path);
}

std::optional<QByteArray> FtpServer::file(const QString& path) const {
    return readIfFile(root() + QLatin1Char('/') + path);
}

// The port is passed to the script as given.
RecordingProxy::RecordingProxy(quint16 port)
    : process_(std::make_unique<FixtureProcess>(QStringLiteral("proxy_server.py"),
                                                QStringList{QStringLiteral("--state"), state_.path(),
                                                            QStringLiteral("--port"), QString::number(port)})) {}

QString RecordingProxy::address() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

QList<QByteArray> RecordingProxy::requests() const {
    return recordedRequests(state_.path());
}

SilentListener::SilentListener() {
    // Listens but never accepts, so the kernel completes connections up to the backlog, and they
    // then get no bytes and no answer.
    socket_ = boundSocket(port_);
    if (socket_ < 0 || ::listen(socket_, 16) != 0)
        ADD_FAILURE() << "cannot open a silent listener";
}

SilentListener::~SilentListener() {
    if (socket_ >= 0)
        ::close(socket_);
}

// Non-blocking mode makes accept4 return -1 once the queue is empty instead of waiting. Each
// queued connection is accepted and closed at once. For example, three waiting clients give 3, and
// an immediate second call gives 0.
int SilentListener::hangUp() {
    const int flags = ::fcntl(socket_, F_GETFL);
    ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
    int count = 0;
    for (int taken; (taken = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count)
        ::close(taken);
    ::fcntl(socket_, F_SETFL, flags);
    return count;
}

QString SilentListener::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

QString SilentListener::url(const QString& path) const {
    return loopbackUrl("http", port_, path);
}

namespace {

// Writes text to a new file at path; false when it cannot.
bool writeWhole(const std::string& path, const std::string& text) {
    // false on an open failure, a short write or a close failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

} // namespace

// Returns an empty string once this process resolves names through a server that never answers,
// and otherwise the reason to skip. The machine's own files are left as they are.
std::string useSilentNameServer() {
    // Both binding port 53 and the unshare and mounts below need root.
    if (::geteuid() != 0)
        return "a name server of our own for this process needs root";
    // Port 53 of an address of loopback's own that no other run is likely to hold: a silent socket
    // of each kind, kept open for the whole process. The queries queue up unread.
    std::random_device random;
    std::string address;
    // Tries up to 20 random addresses and stops at the first where both sockets bind.
    for (int attempt = 0; attempt < 20 && address.empty(); ++attempt) {
        // The mask clears the lowest bit and the |1 sets it, so the last byte is always odd and
        // never 0.
        const in_addr_t host = htonl(0x7f350000u | (random() & 0xfffeu) | 1u); // 127.53.x.y
        int sockets[2] = {::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0),
                          ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = host;
        at.sin_port = htons(53);
        bool bound = true;
        // Both sockets must bind to the same address and port. The TCP one must also listen, so a
        // TCP query connects and then waits unanswered.
        for (const int s : sockets)
            bound = bound && s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
        if (bound && ::listen(sockets[1], 16) == 0) {
            char text[INET_ADDRSTRLEN] = {};
            address = ::inet_ntop(AF_INET, &at.sin_addr, text, sizeof text);
        } else {
            // On failure both sockets are closed and another address is tried. On success they
            // stay open for the rest of the process.
            for (const int s : sockets)
                if (s >= 0)
                    ::close(s);
        }
    }
    if (address.empty())
        return "no loopback address took a name server";
    char folder[] = "/tmp/rl-names-XXXXXX";
    if (!::mkdtemp(folder))
        return std::string("no folder for the resolver's files: ") + std::strerror(errno);
    // These files live only until they are bind-mounted. unshare gives this process its own mount
    // table, the recursive MS_PRIVATE keeps the binds from reaching the machine's table, and then
    // the files cover /etc/resolv.conf and /etc/nsswitch.conf.
    const std::string resolv = std::string(folder) + "/resolv.conf";
    const std::string nsswitch = std::string(folder) + "/nsswitch.conf";
    std::string reason;
    // timeout:30 and attempts:5 make a lookup wait a long time on the silent server instead of
    // failing fast. "hosts: dns" keeps /etc/hosts out of lookups.
    if (!writeWhole(resolv, "nameserver " + address + "\noptions timeout:30 attempts:5\n") ||
        !writeWhole(nsswitch, "hosts: dns\n"))
        reason = "the resolver's files cannot be written";
    else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nsswitch.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
        reason = std::string("no mount namespace of our own: ") + std::strerror(errno);
    // The mounts hold the files; their names can go.
    ::unlink(resolv.c_str());
    ::unlink(nsswitch.c_str());
    ::rmdir(folder);
    // The temporary files and folder are removed whether or not the mounts worked.
    return reason;
}

// Uses the shared bind, so a port whose old connections still linger counts as free, as it does
// for the servers. The socket is closed at once, so the answer can be stale by the time a server
// binds the port.
bool loopbackPortFree(quint16 port) {
    const int s = boundSocket(port);
    if (s < 0)
        return false;
    ::close(s);
    return true;
}

quint16 closedPort() {
    // Held for the whole run by a socket that never listens: connections are refused, and no
    // server of any test program running meanwhile can be given the port.
    static const quint16 held = [] {
        // The socket is never closed, so the port stays bound and refusing for the whole process.
        // The result is 0 when no port could be bound.
        quint16 port = 0;
        return boundSocket(port, false) >= 0 ? port : quint16(0);
    }();
    // Every call in a process returns the same port.
    return held;
}

} // namespace rltest

namespace rltest {

// folder holds the keys, the agent's socket and the server's configuration, and is deleted with
// Impl. hadAgent tells an unset SSH_AUTH_SOCK apart from one set to an empty value.
struct SshServer::Impl {
    QTemporaryDir folder;
    QProcess agent;
    QProcess server;
    QByteArray previousAgent;
    bool hadAgent = false;
};

namespace {

// Runs a helper of the fixture to its end; its failure in its own words, empty when it worked.
QString runHelper(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    // Output is merged, so a failure message carries the helper's own complaint. A timeout, a
    // crash and a nonzero exit all count as failure.
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(program, arguments);
    if (!helper.waitForFinished(kStartTimeoutMs) || helper.exitStatus() != QProcess::NormalExit ||
        helper.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(helper.readAll()).trimmed() +
               helper.errorString();
    return {};
}

// A blocking loopback connect that is closed at once. It gives true as soon as anything at all
// listens on the port.
bool acceptsConnections(quint16 port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0)
        ::close(s);
    return connected;
}

} // namespace

// Missing programs give a skip reason. A failing step after that fails the test and leaves port_
// 0, so this process's SSH_AUTH_SOCK is never changed.
SshServer::SshServer(const QString& extraConfig) : d(std::make_unique<Impl>()) {
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    if (!QFileInfo::exists(sshd) || QStandardPaths::findExecutable(QStringLiteral("ssh-agent")).isEmpty()) {
        skipReason_ = QStringLiteral("no OpenSSH server or ssh-agent on this machine");
        return;
    }
    const QDir dir(d->folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    removeProxies(env);
    // Two ed25519 keys with an empty passphrase: the host key the server presents and the user's
    // key for logging in.
    for (const QString& key : {QStringLiteral("host_key"), QStringLiteral("user_key")}) {
        const QString failure =
            runHelper(QStringLiteral("ssh-keygen"),
                      {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                       QStringLiteral("-N"), QString(), QStringLiteral("-f"), dir.filePath(key)},
                      env);
        if (!failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return;
        }
    }
    // The user's public key becomes the only authorized key.
    QFile::copy(dir.filePath(QStringLiteral("user_key.pub")),
                dir.filePath(QStringLiteral("authorized_keys")));

    const QString agentSocket = dir.filePath(QStringLiteral("agent"));
    d->agent.setProcessEnvironment(env);
    // -D keeps the agent in the foreground as a child that stopProcess can end, and -a puts its
    // socket at a known path in the folder.
    d->agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), agentSocket});
    // Waits up to 150 × 20 ms = 3 s for the socket to appear, since ssh-add needs it.
    for (int look = 0; look < 150 && !QFileInfo::exists(agentSocket); ++look)
        QThread::msleep(20);
    // Here only the helpers' environment gets the agent. This process's own SSH_AUTH_SOCK changes
    // only after the server is up.
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), agentSocket);
    if (const QString failure = runHelper(
            QStringLiteral("ssh-add"), {QStringLiteral("-q"), dir.filePath(QStringLiteral("user_key"))}, env);
        !failure.isEmpty()) {
        ADD_FAILURE() << failure.toStdString();
        return;
    }

    // The server's privilege separation needs its empty folder, as the system's service makes it.
    if (::geteuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    // A free port may be taken by another program between the look and the server's start: the
    // server then ends at once, and another port is tried.
    for (int attempt = 0; attempt < 5 && !port_; ++attempt) {
        quint16 port = 0;
        // A non-shared bind picks a free port, which is then released so sshd can bind it.
        const int held = boundSocket(port, false);
        if (held < 0)
            break;
        ::close(held);
        // The configuration is rewritten on each attempt with the new port. The chained arg fills
        // %1 with the port, then %2 to %4 with the host key, authorized keys and extraConfig,
        // which comes after the fixed lines.
        const QString config = dir.filePath(QStringLiteral("sshd_config"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(
                QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                               "StrictModes no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                               "UsePAM no\nPermitRootLogin prohibit-password\nPidFile none\nLogLevel FATAL\n"
                               "MaxStartups 100\n%4\n")
                    .arg(port)
                    .arg(dir.filePath(QStringLiteral("host_key")),
                         dir.filePath(QStringLiteral("authorized_keys")), extraConfig)
                    .toUtf8()) < 0) {
            ADD_FAILURE() << "cannot write the SSH server's configuration";
            return;
        }
        file.close();
        d->server.setProcessEnvironment(env);
        d->server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -D keeps sshd in the foreground as this QProcess, and -e sends its log to standard
        // error, which is forwarded with the test's output.
        d->server.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config});
        // Waits up to 250 × 20 ms = 5 s, ending early if sshd exits.
        for (int look = 0; look < 250 && d->server.state() != QProcess::NotRunning; ++look) {
            if (acceptsConnections(port)) {
                // Ours, not another program's that took the port.
                if (d->server.state() != QProcess::NotRunning)
                    port_ = port;
                break;
            }
            QThread::msleep(20);
        }
        if (!port_)
            stopProcess(d->server);
    }
    if (!port_) {
        ADD_FAILURE() << "the SSH server did not start";
        return;
    }
    d->hadAgent = qEnvironmentVariableIsSet("SSH_AUTH_SOCK");
    d->previousAgent = qgetenv("SSH_AUTH_SOCK");
    // Set only once the server is up, which is why the destructor restores it only when port_ is
    // set.
    qputenv("SSH_AUTH_SOCK", agentSocket.toLocal8Bit());
}

SshServer::~SshServer() {
    // The server is stopped before the agent. The folder goes with d after this body, once both
    // processes have ended.
    if (port_) {
        if (d->hadAgent)
            qputenv("SSH_AUTH_SOCK", d->previousAgent);
        else
            qunsetenv("SSH_AUTH_SOCK");
    }
    stopProcess(d->server);
    stopProcess(d->agent);
}

QString SshServer::folder() const {
    return d->folder.path();
}

int SshServer::sessions() const {
    // Counts the processes whose parent is this sshd, by reading PPid from each
    // /proc/<pid>/status. Entries that cannot be opened, including processes that ended during the
    // scan, are skipped.
    const QString parent = QString::number(d->server.processId());
    int count = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("PPid:") && line.mid(5).trimmed() == parent.toLatin1())
                ++count;
    }
    return count;
}

} // namespace rltest
