#include "platform/remote.h"

#include "platform/identity.h"

#include <QFile>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>

#include <algorithm>

namespace platform::remote {

namespace {

// The library wants to be set up once per process; sessions may be made on several threads.
// How long a command whose exit status has come may still wait for the end of its output.
constexpr qint64 kOutputEndWaitMs = 2000;

void initialiseOnce() {
    static const int initialised = ssh_init();
    (void)initialised;
}

int fileErrorFromSftp(int sftpError) {
    switch (sftpError) {
    case SSH_FX_PERMISSION_DENIED:
    case SSH_FX_WRITE_PROTECT:
        return kPermissionDenied;
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        return kPathNotFound;
    case SSH_FX_FILE_ALREADY_EXISTS:
        return kPermissionDenied;
    default:
        return kDeviceIO;
    }
}

struct SftpCloser {
    void operator()(sftp_session s) const { sftp_free(s); }
};
using SftpPtr = std::unique_ptr<sftp_session_struct, SftpCloser>;

} // namespace

struct Session::Impl {
    ssh_session ssh = nullptr;
    bool connected = false;
    QString user;
    QString host;
    QString error;

    SftpPtr openSftp() {
        SftpPtr sftp(sftp_new(ssh));
        if (!sftp || sftp_init(sftp.get()) != SSH_OK) {
            error = QString::fromUtf8(ssh_get_error(ssh));
            return nullptr;
        }
        return sftp;
    }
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
    d->ssh = ssh_new();
    if (!d->ssh) {
        d->error = QStringLiteral("out of memory");
        return kConnectionFailed;
    }
    d->user = credentials.user.isEmpty() ? platform::loginName() : credentials.user;
    d->host = host;
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray userBytes = d->user.toUtf8();
    const QByteArray knownHosts = knownHostsFile.toLocal8Bit();
    const long timeout = timeoutSeconds;
    const unsigned int portNumber = unsigned(port);
    const int noConfig = 0;
    ssh_options_set(d->ssh, SSH_OPTIONS_HOST, hostBytes.constData());
    ssh_options_set(d->ssh, SSH_OPTIONS_PORT, &portNumber);
    ssh_options_set(d->ssh, SSH_OPTIONS_USER, userBytes.constData());
    ssh_options_set(d->ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(d->ssh, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    if (!knownHosts.isEmpty())
        ssh_options_set(d->ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());

    if (ssh_connect(d->ssh) != SSH_OK) {
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        disconnect();
        return kComputerNotFound;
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
        return kConnectionFailed;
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
        return code;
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

int Session::upload(const QString& localPath, const QString& remotePath, int mode, bool exclusive) {
    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly)) {
        d->error = source.errorString();
        return source.exists() ? kPermissionDenied : kFileNotFound;
    }
    if (!d->connected)
        return kDeviceIO;
    SftpPtr sftp = d->openSftp();
    if (!sftp)
        return kDeviceIO;
    const int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
    sftp_file target = sftp_open(sftp.get(), remotePath.toUtf8().constData(), flags, mode_t(mode));
    if (!target) {
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        return fileErrorFromSftp(sftp_get_error(sftp.get()));
    }
    int result = kFileOk;
    QByteArray chunk;
    while (!(chunk = source.read(32 * 1024)).isEmpty()) {
        if (sftp_write(target, chunk.constData(), size_t(chunk.size())) != chunk.size()) {
            d->error = QString::fromUtf8(ssh_get_error(d->ssh));
            result = fileErrorFromSftp(sftp_get_error(sftp.get()));
            break;
        }
    }
    if (result == kFileOk && source.error() != QFileDevice::NoError)
        result = kDeviceIO;
    if (sftp_close(target) != SSH_NO_ERROR && result == kFileOk)
        result = kDeviceIO;
    return result;
}

std::optional<QByteArray> Session::readFile(const QString& remotePath, qint64 maxBytes, int* error) {
    auto fail = [&](int code) -> std::optional<QByteArray> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    if (!d->connected)
        return fail(kDeviceIO);
    SftpPtr sftp = d->openSftp();
    if (!sftp)
        return fail(kDeviceIO);
    sftp_file file = sftp_open(sftp.get(), remotePath.toUtf8().constData(), O_RDONLY, 0);
    if (!file)
        return fail(fileErrorFromSftp(sftp_get_error(sftp.get())));
    QByteArray content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = sftp_read(file, buffer, sizeof buffer);
        if (got < 0) {
            sftp_close(file);
            return fail(fileErrorFromSftp(sftp_get_error(sftp.get())));
        }
        if (got == 0 || content.size() >= maxBytes)
            break;
        content.append(buffer, qsizetype(got));
    }
    sftp_close(file);
    if (error)
        *error = kFileOk;
    return content.left(maxBytes);
}

std::optional<bool> Session::exists(const QString& remotePath) {
    if (!d->connected)
        return std::nullopt;
    SftpPtr sftp = d->openSftp();
    if (!sftp)
        return std::nullopt;
    if (sftp_attributes attributes = sftp_stat(sftp.get(), remotePath.toUtf8().constData())) {
        sftp_attributes_free(attributes);
        return true;
    }
    const int code = sftp_get_error(sftp.get());
    if (code == SSH_FX_NO_SUCH_FILE || code == SSH_FX_NO_SUCH_PATH)
        return false;
    return std::nullopt;
}

std::unique_ptr<Command> Session::start(const QString& command, const QByteArray& input, qsizetype keptOutput) {
    if (!d->connected)
        return nullptr;
    ssh_channel channel = ssh_channel_new(d->ssh);
    if (!channel)
        return nullptr;
    if (ssh_channel_open_session(channel) != SSH_OK ||
        ssh_channel_request_exec(channel, command.toUtf8().constData()) != SSH_OK) {
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        ssh_channel_free(channel);
        return nullptr;
    }
    if (!input.isEmpty() &&
        ssh_channel_write(channel, input.constData(), uint32_t(input.size())) != input.size()) {
        d->error = QString::fromUtf8(ssh_get_error(d->ssh));
        ssh_channel_close(channel);
        ssh_channel_free(channel);
        return nullptr;
    }
    ssh_channel_send_eof(channel);
    return std::unique_ptr<Command>(new Command(*this, channel, keptOutput));
}

Command::Command(Session& session, void* channel, qsizetype keptOutput)
    : session_(session), channel_(channel), kept_(std::max<qsizetype>(0, keptOutput)) {}

Command::~Command() {
    auto* channel = static_cast<ssh_channel>(channel_);
    if (!ssh_channel_is_closed(channel))
        ssh_channel_close(channel);
    ssh_channel_free(channel);
}

bool Command::poll() {
    if (finished_)
        return true;
    auto* channel = static_cast<ssh_channel>(channel_);
    ssh_session ssh = session_.d->ssh;
    // Non-blocking for this look only: the session stays blocking for everything else.
    ssh_set_blocking(ssh, 0);
    // Everything is read, so that the command never waits on a full channel; only the first kept_
    // bytes stay.
    const auto readAvailable = [&] {
        char buffer[4096];
        for (int stream = 0; stream < 2; ++stream) {
            int got = 0;
            while ((got = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, stream)) > 0) {
                const qsizetype keep = std::min<qsizetype>(got, kept_ - output_.size());
                output_.append(buffer, keep);
                dropped_ += got - keep;
            }
        }
    };
    readAvailable();
    const int status = ssh_channel_get_exit_status(channel);
    const bool gone = ssh_channel_is_closed(channel) || !session_.d->connected ||
                      ssh_get_status(ssh) & (SSH_CLOSED | SSH_CLOSED_ERROR);
    // The server may send the exit status while output is still on its way: the command has ended
    // once the output's end has come too (or, when a process the command left behind holds its
    // output open, a little while after the status). What came with them is read first.
    if (status >= 0 && !statusSeen_.isValid())
        statusSeen_.start();
    const bool ended = gone || (status >= 0 && (ssh_channel_is_eof(channel) || statusSeen_.hasExpired(kOutputEndWaitMs)));
    if (ended)
        readAvailable();
    ssh_set_blocking(ssh, 1);
    if (ended) {
        finished_ = true;
        exitStatus_ = status;
    }
    return finished_;
}

} // namespace platform::remote
