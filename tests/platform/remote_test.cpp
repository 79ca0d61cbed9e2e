// The remote layer without the lab: what needs no SSH server that answers, and the reading of a
// command's marked output however its bytes arrive.
#include "common/agentpackage.h"
#include "common/blockingjobs.h"
#include "platform/markedoutput.h"
#include "platform/remote.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

using platform::remote::MarkedOutput;
using platform::remote::Output;

const QByteArray kMark = QByteArrayLiteral("RL0123456789abcdef");

// "<m>" in a case's text stands for the mark.
QByteArray withMark(const char* text) {
    return QByteArray(text).replace("<m>", kMark);
}

// Reads both streams as they would arrive in reads that end at the given offsets of each.
Output readInPieces(const QByteArray& out, const QList<qsizetype>& outCuts, const QByteArray& err,
                    const QList<qsizetype>& errCuts, qsizetype kept) {
    MarkedOutput reader(kMark, kept);
    const auto feed = [](const QByteArray& bytes, const QList<qsizetype>& cuts, auto take) {
        qsizetype from = 0;
        for (const qsizetype cut : cuts + QList<qsizetype>{bytes.size()}) {
            take(bytes.constData() + from, cut - from);
            from = cut;
        }
    };
    // Each stream is read on its own: what comes on one never changes what is read of the other.
    feed(out, outCuts, [&](const char* data, qsizetype size) { reader.takeOutput(data, size); });
    feed(err, errCuts, [&](const char* data, qsizetype size) { reader.takeErrors(data, size); });
    reader.finish();
    return reader.output();
}

struct Case {
    const char* name;
    const char* out;
    const char* err;
    qsizetype kept;
    QList<QByteArray> marked;
    QByteArray errors;
    qint64 dropped;
};

const QList<Case>& cases() {
    static const QList<Case> table = {
        {"a value after the mark", "<m> uid 0\n", "", 4096, {"uid 0"}, {}, 0},
        {"a login banner and motd around it", "Welcome\n<m> uid 0\nmotd here\n", "", 4096, {"uid 0"}, {}, 8 + 10},
        {"CR LF line ends", "banner\r\n<m> status 0\r\n", "", 4096, {"status 0"}, {}, 8},
        {"the mark inside a line", "noise<m> uid 0\n", "", 4096, {"uid 0"}, {}, 5},
        {"only one blank is the mark's", "<m>  two\n", "", 4096, {" two"}, {}, 0},
        {"a line that is only the mark", "<m>\n<m> status 3\n", "", 4096, {"", "status 3"}, {}, 0},
        {"half a mark is no mark", "RL0123456789abc uid 0\n<m> status 0\n", "", 4096, {"status 0"}, {}, 22},
        {"a marked line the command did not end", "<m> uid 0\n<m> status 0", "", 4096, {"uid 0"}, {}, 8},
        {"an unfinished unmarked last line", "<m> status 0\nlast words", "", 4096, {"status 0"}, {}, 10},
        {"the start of a mark at the end", "<m> status 0\nRL0123", "", 4096, {"status 0"}, {}, 6},
        {"a value that does not fit is dropped whole", "<m> aaaaa\n<m> bbbbbbbbbbbb\n<m> status 0\n", "", 16,
         {"aaaaa", "status 0"}, {}, 12},
        {"the CR counts to the kept bytes", "<m> abcd\r\n", "", 5, {"abcd"}, {}, 0},
        {"and a value one byte over is dropped", "<m> abcd\r\n", "", 4, {}, {}, 5},
        {"standard error before the marked line is not the command's", "",
         "sudo: noise\n<m> begin\nreal error\n", 4096, {}, "real error\n", 12},
        {"standard error in CR LF lines and without its end", "", "x\r\n<m> begin\r\nown\r\nno end", 4096, {},
         "own\r\nno end", 3},
        {"standard error that never reaches its mark", "", "noise\nmore noise", 4096, {}, {}, 6 + 10},
        {"standard error beyond the kept bytes", "", "<m> begin\n0123456789", 4, {}, "0123", 6},
    };
    return table;
}

void expectSame(const Output& got, const Case& c, const std::string& how) {
    EXPECT_EQ(got.marked, c.marked) << how;
    EXPECT_EQ(got.errors, c.errors) << how;
    EXPECT_EQ(got.dropped, c.dropped) << how;
}

// The same bytes give the same result however they are split into reads: in one, at every split
// point, at every two split points, and a byte at a time.
TEST(MarkedOutput, ResultIsTheSameForEveryWayTheBytesAreSplit) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const QByteArray out = withMark(c.out);
        const QByteArray err = withMark(c.err);
        expectSame(readInPieces(out, {}, err, {}, c.kept), c, "in one read");
        const auto allSplits = [](const QByteArray& bytes) {
            QList<QList<qsizetype>> splits;
            for (qsizetype i = 1; i < bytes.size(); ++i) {
                splits.append(QList<qsizetype>{i});
                for (qsizetype j = i + 1; j < bytes.size(); ++j)
                    splits.append(QList<qsizetype>{i, j});
            }
            QList<qsizetype> everyByte;
            for (qsizetype i = 1; i < bytes.size(); ++i)
                everyByte << i;
            if (everyByte.size() > 2)
                splits.append(everyByte);
            return splits;
        };
        for (const QList<qsizetype>& cuts : allSplits(out))
            expectSame(readInPieces(out, cuts, err, {}, c.kept), c,
                       "standard output cut at " + QByteArray::number(cuts.first()).toStdString() + " (" +
                           std::to_string(cuts.size()) + " cuts)");
        for (const QList<qsizetype>& cuts : allSplits(err))
            expectSame(readInPieces(out, {}, err, cuts, c.kept), c,
                       "standard error cut at " + QByteArray::number(cuts.first()).toStdString() + " (" +
                           std::to_string(cuts.size()) + " cuts)");
    }
}

// What the steps read from the marked lines: a value by its key, and the script's own status.
TEST(MarkedOutput, ValuesAndStatusOfTheMarkedLines) {
    Output output;
    output.marked = {"uid 0", "uidx 5", "version", "status 1", "entry a b", "status 0"};
    EXPECT_EQ(output.value("uid"), QByteArray("0"));
    EXPECT_EQ(output.value("version"), QByteArray());
    EXPECT_EQ(output.value("entry"), QByteArray("a b"));
    EXPECT_FALSE(output.value("ui"));
    EXPECT_FALSE(output.value("missing"));
    EXPECT_EQ(output.status(), 0) << "the script's own status line is its last";
    output.marked = {"status 0x"};
    EXPECT_FALSE(output.status());
    output.marked = {};
    EXPECT_FALSE(output.status());
}

// A computer that is there but takes no connection on the port is told from one that cannot be
// found, in the library's own words.
TEST(Session, RefusedConnectionIsNotAComputerNotFound) {
    // A port bound but not listening refuses every connection.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    QTemporaryDir folder;
    platform::remote::Session session;
    EXPECT_EQ(session.connect(QStringLiteral("127.0.0.1"), ntohs(address.sin_port), {},
                              folder.filePath(QStringLiteral("known_hosts")), 5),
              platform::remote::kConnectionRefused);
    EXPECT_FALSE(session.lastError().isEmpty());
    EXPECT_FALSE(session.isConnected());
    ::close(socket);
}

// A computer whose port takes the connection while no SSH server answers there (a hung server, a
// proxy that swallows it) was reached: it is no computer that cannot be found.
TEST(Session, ASilentServerIsNoComputerNotFound) {
    rltest::SilentListener silent;
    QTemporaryDir folder;
    platform::remote::Session session;
    EXPECT_EQ(session.connect(QStringLiteral("127.0.0.1"), silent.port(), {},
                              folder.filePath(QStringLiteral("known_hosts")), 1),
              platform::remote::kServerSilent);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.lastError().isEmpty());
}

// The sockets of the process, by descriptor, and whether each is closed on exec.
QMap<int, bool> socketsClosedOnExec() {
    QMap<int, bool> sockets;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        if (!entry.symLinkTarget().contains(QStringLiteral("socket:")) &&
            !QFile::symLinkTarget(entry.filePath()).startsWith(QStringLiteral("socket:")))
            continue;
        const int fd = entry.fileName().toInt();
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            sockets.insert(fd, flags & FD_CLOEXEC);
    }
    return sockets;
}

// Every descriptor of a session is closed on exec, the library's included: a program the console
// starts during a run holds no connection to a computer.
TEST(Session, ItsConnectionIsClosedOnExec) {
    rltest::SilentListener silent;
    QTemporaryDir folder;
    const QString knownHosts = folder.filePath(QStringLiteral("known_hosts"));
    rl::BlockingJobs::endOnFinish(&platform::remote::abandonSessions);
    const QMap<int, bool> before = socketsClosedOnExec();
    rl::BlockingJobs jobs;
    jobs.add([port = silent.port(), knownHosts] {
        platform::remote::Session session;
        session.connect(QStringLiteral("127.0.0.1"), port, {}, knownHosts, 300);
    });
    // While the session waits for the server's greeting: our socket and the library's copy of it
    // (the library closes what it is given when it likes, so the one the program's end shuts down
    // must be ours alone).
    QMap<int, bool> during;
    for (int look = 0; look < 100; ++look) {
        QThread::msleep(20);
        during = socketsClosedOnExec();
        for (const int fd : before.keys())
            during.remove(fd);
        if (during.size() >= 2)
            break;
    }
    EXPECT_EQ(during.size(), 2);
    for (auto it = during.cbegin(); it != during.cend(); ++it)
        EXPECT_TRUE(it.value()) << "descriptor " << it.key() << " is inherited by programs the console starts";
    rl::BlockingJobs::finishAll();
    EXPECT_TRUE(jobs.waitForAll());
}

// Every session that logged on and ran a command leaves nothing behind when it ends: the process
// has the descriptors it had before (the library's copy of the connection included), and the
// server holds no session for it.
TEST(Session, ManySessionsThatLogOnLeaveNoDescriptorAndNoSession) {
    rltest::SshServer server;
    if (!server.available())
        GTEST_SKIP() << server.skipReason().toStdString();
    const QString knownHosts = QDir(server.folder()).filePath(QStringLiteral("known_hosts"));
    const int before = rltest::openDescriptors();
    constexpr int kSessions = 20;
    for (int i = 0; i < kSessions; ++i) {
        platform::remote::Session session;
        ASSERT_EQ(session.connect(QStringLiteral("127.0.0.1"), server.port(), {}, knownHosts, 10),
                  platform::remote::kSessionOk)
            << session.lastError().toStdString();
        const platform::remote::Mark mark;
        std::unique_ptr<platform::remote::Command> command = session.start(
            QStringLiteral("sh -c ") + rl::shellQuote(mark.script(QStringLiteral("rl_mark n %1").arg(i))),
            mark);
        ASSERT_TRUE(command) << session.lastError().toStdString();
        ASSERT_TRUE(command->waitForEnd(10000));
        EXPECT_EQ(command->output().value("n"), QByteArray::number(i));
    }
    EXPECT_EQ(rltest::openDescriptors(), before);
    // The server's side of a session ends once it has read the end of the connection.
    QElapsedTimer clock;
    clock.start();
    while (server.sessions() > 0 && !clock.hasExpired(30000))
        QThread::msleep(50);
    EXPECT_EQ(server.sessions(), 0);
}

// A program that runs out of descriptors anywhere on the way to a logon (the name lookup, the
// connection, the library's own files) is told so in its own words, never that the computer
// cannot be found or broke off.
TEST(Session, RunningOutOfDescriptorsIsTheProgramsOwnFailure) {
    rltest::SshServer server;
    if (!server.available())
        GTEST_SKIP() << server.skipReason().toStdString();
    const QString knownHosts = QDir(server.folder()).filePath(QStringLiteral("known_hosts"));
    // A first logon, so that nothing is opened once for the program's life (the known-hosts file
    // is written).
    {
        platform::remote::Session warm;
        ASSERT_EQ(warm.connect(QStringLiteral("127.0.0.1"), server.port(), {}, knownHosts, 10),
                  platform::remote::kSessionOk);
    }
    // Too few for the name lookup; enough for the lookup and the connection, but not for the
    // ssh-agent's socket that offers the keys.
    for (const int spare : {0, 1, 2}) {
        SCOPED_TRACE(spare);
        platform::remote::Session session;
        int code = 0;
        {
            const rltest::DescriptorLimit limit(spare);
            code = session.connect(QStringLiteral("127.0.0.1"), server.port(), {}, knownHosts, 10);
        }
        EXPECT_EQ(code, platform::remote::kTooManyOpenFiles) << session.lastError().toStdString();
        EXPECT_EQ(session.lastError(), QString::fromLocal8Bit(std::strerror(EMFILE)));
        EXPECT_FALSE(session.isConnected());
    }
}

// A computer whose SSH server takes the connection and never says a word (hung, or swallowed by a
// firewall): the connect waits for it up to its own limit. When the program ends meanwhile, the
// wait ends at once, and a connect begun while it ends is refused.
TEST(PlatformRemote, TheProgramsEndEndsAConnectThatWaits) {
    rltest::SilentListener silent;
    QTemporaryDir folder;
    const QString knownHosts = folder.filePath(QStringLiteral("known_hosts"));
    rl::BlockingJobs::endOnFinish(&platform::remote::abandonSessions);
    constexpr int kConnectLimitSeconds = 300;
    rl::BlockingJobs jobs;
    QList<int> codes;
    QElapsedTimer clock;
    clock.start();
    const auto connect = [port = silent.port(), knownHosts] {
        platform::remote::Session session;
        return session.connect(QStringLiteral("127.0.0.1"), port, {}, knownHosts, kConnectLimitSeconds);
    };
    jobs.addWithResult(connect, [&codes](int code) { codes << code; });
    QTimer::singleShot(300, [] { rl::BlockingJobs::finishAll(); });
    ASSERT_TRUE(jobs.waitForAll());
    // Far within the connect's own limit: without the end the program would wait five minutes.
    EXPECT_LT(clock.elapsed(), 60000);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_NE(codes[0], platform::remote::kSessionOk);

    // While the program ends, nothing connects.
    platform::remote::abandonSessions(true);
    platform::remote::Session refused;
    EXPECT_EQ(
        refused.connect(QStringLiteral("127.0.0.1"), silent.port(), {}, knownHosts, kConnectLimitSeconds),
        platform::remote::kConnectionFailed);
    EXPECT_FALSE(refused.isConnected());
    platform::remote::abandonSessions(false);
}

} // namespace
