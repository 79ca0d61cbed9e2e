#include "platform/remote.h"

#include "platform/identity.h"
#include "platform/net.h"

#include <QRandomGenerator>

#include <libssh/libssh.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::remote {

namespace {

// How long a command whose exit status has come may still wait for the end of its output.
constexpr qint64 kOutputEndWaitMs = 2000;

// The library wants to be set up once per process; sessions may be made on several threads.
void initialiseOnce() {
    static const int initialised = ssh_init();
    (void)initialised;
}

const QString kAbandoned = QStringLiteral("the program is ending");

// Whether two descriptors are the same open socket.
bool sameSocket(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

int localSessionError(int error) {
    if (!platform::net::isLocalShortage(error))
        return kSessionOk;
    return error == EMFILE || error == ENFILE ? kTooManyOpenFiles : kOutOfMemory;
}

void abandonSessions(bool on) {
    platform::net::abandonWaits(on);
}

struct Session::Impl {
    ssh_session ssh = nullptr;
    /// The connection as the program's end shuts it down: our own descriptor of the socket.
    std::unique_ptr<platform::net::EndableDescriptor> connection;
    /// The copy of it the library was given. The library closes it on some failures and when it
    /// is freed while holding it, but never after a disconnect: what it left open is closed here.
    int handed = -1;
    bool connected = false;
    QString user;
    QString host;
    QString error;
};

Session::Session() : d(std::make_unique<Impl>()) {
    initialiseOnce();
}

Session::~Session() {
    disconnect();
}

int Session::connect(const QString& host, int port, const Credentials& credentials,
                     const QString& knownHostsFile, int timeoutSeconds) {
    disconnect();
    if (platform::net::waitsAbandoned()) {
        d->error = kAbandoned;
        return kConnectionFailed;
    }
    d->user = credentials.user.isEmpty() ? platform::loginName() : credentials.user;
    d->host = host;

    // The name and the connection are ours, so that the program's end can cut both short: the
    // library would wait in the resolver and in a connect that nothing can end.
    const std::vector<platform::net::SocketAddress> addresses =
        platform::net::resolve(host, AF_UNSPEC, quint16(port));
    if (platform::net::waitsAbandoned()) {
        d->error = kAbandoned;
        return kConnectionFailed;
    }
    if (addresses.empty()) {
        if (const int shortage = platform::net::lastLocalShortage()) {
            d->error = QString::fromLocal8Bit(std::strerror(shortage));
            return localSessionError(shortage);
        }
        d->error = QStringLiteral("the computer's name could not be resolved");
        return kComputerNotFound;
    }
    platform::net::StreamConnection stream = platform::net::connectStream(addresses, timeoutSeconds * 1000);
    if (!stream.socket) {
        if (stream.error == ECANCELED) {
            d->error = kAbandoned;
            return kConnectionFailed;
        }
        d->error = QString::fromLocal8Bit(std::strerror(stream.error));
        if (const int local = localSessionError(stream.error))
            return local;
        return stream.error == ECONNREFUSED ? kConnectionRefused : kComputerNotFound;
    }
    d->connection = std::move(stream.socket);
    // The library is given a copy, as it may close what it is given; the one the program's end
    // shuts down stays ours.
    const int handed = ::fcntl(d->connection->fd(), F_DUPFD_CLOEXEC, 3);
    const int dupError = errno;
    d->ssh = handed >= 0 ? ssh_new() : nullptr;
    if (!d->ssh) {
        if (handed >= 0)
            ::close(handed);
        d->error = QString::fromLocal8Bit(std::strerror(handed >= 0 ? ENOMEM : dupError));
        d->connection.reset();
        if (handed >= 0)
            return kOutOfMemory;
        const int local = localSessionError(dupError);
        return local ? local : int(kConnectionFailed);
    }
    d->handed = handed;
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray userBytes = d->user.toUtf8();
    const QByteArray knownHosts = knownHostsFile.toLocal8Bit();
    const long timeout = timeoutSeconds;
    const unsigned int portNumber = unsigned(port);
    const int noConfig = 0;
    const socket_t fd = handed;
    // The host name and port still name the computer in the known-hosts file.
    ssh_options_set(d->ssh, SSH_OPTIONS_HOST, hostBytes.constData());
    ssh_options_set(d->ssh, SSH_OPTIONS_PORT, &portNumber);
    ssh_options_set(d->ssh, SSH_OPTIONS_USER, userBytes.constData());
    ssh_options_set(d->ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(d->ssh, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    ssh_options_set(d->ssh, SSH_OPTIONS_FD, &fd);
    if (!knownHosts.isEmpty())
        ssh_options_set(d->ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());

    // A step of the library's that failed while this program could open nothing more.
    const auto ownShortage = [this](int code) {
        if (const int shortage = platform::net::descriptorShortageNow()) {
            d->error = QString::fromLocal8Bit(std::strerror(shortage));
            return localSessionError(shortage);
        }
        return code;
    };
    if (ssh_connect(d->ssh) != SSH_OK) {
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        disconnect();
        if (const int local = ownShortage(kSessionOk))
            return local;
        if (platform::net::waitsAbandoned()) {
            d->error = kAbandoned;
            return kConnectionFailed;
        }
        // The computer took the connection: what failed is its SSH server, which either said
        // nothing within the time-out (the library's words for that begin so) or broke off.
        return d->error.startsWith(QLatin1String("Timeout")) ? kServerSilent : kConnectionFailed;
    }
    // The way out may have begun while the connection was being made.
    if (platform::net::waitsAbandoned()) {
        d->error = kAbandoned;
        disconnect();
        return kConnectionFailed;
    }

    switch (ssh_session_is_known_server(d->ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        break;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        // First meeting: the key is remembered, so that a later impostor is refused.
        ssh_session_update_known_hosts(d->ssh);
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        d->error = QStringLiteral("the computer's host key differs from the one recorded for it");
        disconnect();
        return kHostKeyMismatch;
    default:
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        disconnect();
        return ownShortage(kConnectionFailed);
    }

    // Keys are offered through the agent's socket or from their files: without a descriptor to
    // open them with, none would be offered and the computer would seem to refuse them.
    if (!credentials.usePassword)
        if (const int local = ownShortage(kSessionOk)) {
            disconnect();
            return local;
        }
    int auth = SSH_AUTH_DENIED;
    if (credentials.usePassword)
        auth = ssh_userauth_password(d->ssh, nullptr, credentials.password.toUtf8().constData());
    else
        auth = ssh_userauth_publickey_auto(d->ssh, nullptr, nullptr);
    if (auth != SSH_AUTH_SUCCESS) {
        d->error = auth == SSH_AUTH_ERROR ? QString::fromUtf8(ssh_get_error(d->ssh))
                                          : QStringLiteral("authentication refused");
        const int code = auth == SSH_AUTH_ERROR ? kConnectionFailed : kIncorrectCredentials;
        disconnect();
        // A password refused is the computer's word; keys this program could not even open (the
        // agent's socket, the key files) were never offered.
        return auth == SSH_AUTH_ERROR || !credentials.usePassword ? ownShortage(code) : code;
    }
    if (platform::net::waitsAbandoned()) {
        d->error = kAbandoned;
        disconnect();
        return kConnectionFailed;
    }
    d->connected = true;
    return kSessionOk;
}

bool Session::isConnected() const {
    return d->connected;
}

void Session::disconnect() {
    if (d->ssh) {
        if (d->connected)
            ssh_disconnect(d->ssh);
        ssh_free(d->ssh);
        d->ssh = nullptr;
    }
    // The copy is closed when the library left it open. Ours still holds the socket, so a number
    // the library closed and that was given to another file meanwhile can never pass for it.
    if (d->handed >= 0 && d->connection && sameSocket(d->handed, d->connection->fd()))
        ::close(d->handed);
    d->handed = -1;
    // Ours goes last: until the library has let go of the connection, the program's end can still
    // shut it down.
    d->connection.reset();
    d->connected = false;
}

QString Session::user() const {
    return d->user;
}

QString Session::host() const {
    return d->host;
}

QString Session::lastError() const {
    return d->error;
}

Mark::Mark() {
    const quint64 random = QRandomGenerator::system()->generate64();
    text_ = QByteArrayLiteral("RL") + QByteArray::number(random, 16).rightJustified(16, '0');
}

QString Mark::script(const QString& body, bool readsInput) const {
    // The mark's two halves are joined only by printf.
    const QString head = QString::fromLatin1(text_.left(2));
    const QString tail = QString::fromLatin1(text_.mid(2));
    return QStringLiteral("%4"
                          "rl_mark() { printf '%s%s %s\\n' %1 %2 \"$*\"; }\n"
                          "rl_mark begin >&2\n"
                          "(\n%3\n)\n"
                          "rl_mark status $?\n")
        .arg(head, tail, body, readsInput ? QString() : QStringLiteral("exec </dev/null\n"));
}

std::unique_ptr<Command> Session::start(const QString& command, const Mark& mark, const QByteArray& input,
                                        qsizetype keptOutput) {
    if (!d->connected)
        return nullptr;
    if (platform::net::waitsAbandoned()) {
        d->error = kAbandoned;
        return nullptr;
    }
    ssh_channel channel = ssh_channel_new(d->ssh);
    if (!channel)
        return nullptr;
    if (ssh_channel_open_session(channel) != SSH_OK ||
        ssh_channel_request_exec(channel, command.toUtf8().constData()) != SSH_OK) {
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        ssh_channel_free(channel);
        return nullptr;
    }
    return std::unique_ptr<Command>(new Command(*this, channel, mark, input, keptOutput));
}

Command::Command(Session& session, void* channel, const Mark& mark, const QByteArray& input,
                 qsizetype keptOutput)
    : session_(session), channel_(channel), reader_(mark.text(), keptOutput), input_(input) {}

Command::~Command() {
    auto* channel = static_cast<ssh_channel>(channel_);
    if (!ssh_channel_is_closed(channel))
        ssh_channel_close(channel);
    ssh_channel_free(channel);
}

void Command::readAvailable() {
    auto* channel = static_cast<ssh_channel>(channel_);
    char buffer[32 * 1024];
    for (;;) {
        qint64 got = 0;
        for (int stream = 0; stream < 2; ++stream) {
            int n = 0;
            while ((n = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream)) > 0) {
                if (stream)
                    reader_.takeErrors(buffer, n);
                else
                    reader_.takeOutput(buffer, n);
                got += n;
            }
        }
        if (got == 0)
            return;
    }
}

void Command::writeInput() {
    if (inputEnded_)
        return;
    auto* channel = static_cast<ssh_channel>(channel_);
    while (written_ < input_.size()) {
        const qsizetype room = std::min<qsizetype>(ssh_channel_window_size(channel), 64 * 1024);
        if (room <= 0)
            return;
        const int sent = ssh_channel_write(channel, input_.constData() + written_,
                                           uint32_t(std::min(room, input_.size() - written_)));
        if (sent <= 0) {
            // The command sees its input end early; what it makes of that is its own result.
            if (sent < 0)
                break;
            return;
        }
        written_ += sent;
    }
    ssh_channel_send_eof(channel);
    inputEnded_ = true;
    input_.clear();
}

bool Command::hasEnded() {
    auto* channel = static_cast<ssh_channel>(channel_);
    ssh_session ssh = session_.d->ssh;
    const int status = ssh_channel_get_exit_status(channel);
    const bool gone = ssh_channel_is_closed(channel) || !session_.d->connected ||
                      ssh_get_status(ssh) & (SSH_CLOSED | SSH_CLOSED_ERROR);
    // The server may send the exit status while output is still on its way: the command has ended
    // once the output's end has come too (or, when a process the command left behind holds its
    // output open, a little while after the status).
    if (status >= 0 && !statusSeen_.isValid())
        statusSeen_.start();
    return gone || (status >= 0 && (ssh_channel_is_eof(channel) || statusSeen_.hasExpired(kOutputEndWaitMs)));
}

bool Command::waitForEnd(int maxWaitMs) {
    if (finished_)
        return true;
    ssh_session ssh = session_.d->ssh;
    QElapsedTimer clock;
    clock.start();
    // Non-blocking while it reads: the session stays blocking for everything else.
    ssh_set_blocking(ssh, 0);
    for (;;) {
        writeInput();
        // A read takes what one look at the connection brings, often part of a packet: the reads
        // go on as long as the connection has more, never waiting for a timer between them.
        readAvailable();
        if (hasEnded()) {
            // What came with the end is read first.
            readAvailable();
            reader_.finish();
            finished_ = true;
            break;
        }
        const qint64 left = maxWaitMs - clock.elapsed();
        if (left <= 0 || platform::net::waitsAbandoned())
            break;
        // Input still to go waits for the computer to take more, which a window adjustment (read
        // as input from the connection) tells, or for the library's own buffer to empty.
        pollfd connection{session_.d->connection->fd(), POLLIN, 0};
        ::poll(&connection, 1, int(std::min<qint64>(left, inputEnded_ ? 100 : 5)));
    }
    ssh_set_blocking(ssh, 1);
    return finished_;
}

} // namespace platform::remote
