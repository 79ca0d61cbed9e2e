/*
 * Helpers the tests share. Several classes swap functions in the global rl::seams() table in their
 * constructors and put back a fixed default in their destructors; testmain resets that table
 * before each test, so they are built inside a test. Other helpers set process limits or
 * environment variables for a while and restore them afterwards. The rest watch this process from
 * outside through /proc (open descriptors, TCP connections) or run the current test again in a
 * child process of this same program.
 */
#include "tests/support/testsupport.h"

#include "common/blockingjobs.h"
#include "tests/support/process.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rltest {

// Stores each variable's old value and whether it was set at all, because a set-but-empty variable
// and an unset one read the same through qgetenv.
TempDataFolders::TempDataFolders()
    : oldCommon_(qgetenv("RUNLINE_COMMON_APPDATA")), oldLocal_(qgetenv("RUNLINE_LOCAL_APPDATA")),
      hadCommon_(qEnvironmentVariableIsSet("RUNLINE_COMMON_APPDATA")),
      hadLocal_(qEnvironmentVariableIsSet("RUNLINE_LOCAL_APPDATA")), oldDesktop_(qgetenv("RUNLINE_DESKTOP")),
      hadDesktop_(qEnvironmentVariableIsSet("RUNLINE_DESKTOP")) {
    qputenv("RUNLINE_COMMON_APPDATA", common_.path().toUtf8());
    qputenv("RUNLINE_LOCAL_APPDATA", local_.path().toUtf8());
    qputenv("RUNLINE_DESKTOP", desktop_.path().toUtf8());
}

TempDataFolders::~TempDataFolders() {
    // A variable that was unset before is removed again rather than set to an empty value, which
    // would leave it set.
    if (hadCommon_)
        qputenv("RUNLINE_COMMON_APPDATA", oldCommon_);
    else
        qunsetenv("RUNLINE_COMMON_APPDATA");
    if (hadLocal_)
        qputenv("RUNLINE_LOCAL_APPDATA", oldLocal_);
    else
        qunsetenv("RUNLINE_LOCAL_APPDATA");
    if (hadDesktop_)
        qputenv("RUNLINE_DESKTOP", oldDesktop_);
    else
        qunsetenv("RUNLINE_DESKTOP");
}

QString TempDataFolders::adminAllUsers() const {
    return common_.path() + QStringLiteral("/Quillmere/Runline Administrator");
}

QString TempDataFolders::adminPerUser() const {
    return local_.path() + QStringLiteral("/Quillmere/Runline Administrator");
}

// Each request is recorded in shown_. Queued answers are used front first. Once the queue is
// empty, the answer depends on the buttons: Yes for either yes/no kind, Abort, Retry, otherwise
// Ok. Example: with the queue {No}, two YesNo boxes get No and then Yes.
ScriptedMessageBoxes::ScriptedMessageBoxes() {
    rl::seams().messageBox = [this](const rl::MessageBoxRequest& request) {
        shown_ << request;
        if (!answers_.empty()) {
            const rl::MsgAnswer next = answers_.front();
            answers_.pop_front();
            return next;
        }
        switch (request.buttons) {
        case rl::MsgButtons::YesNo:
        case rl::MsgButtons::YesNoCancel: return rl::MsgAnswer::Yes;
        case rl::MsgButtons::AbortRetryIgnore: return rl::MsgAnswer::Abort;
        case rl::MsgButtons::RetryCancel: return rl::MsgAnswer::Retry;
        default: return rl::MsgAnswer::Ok;
        }
    };
}

// Puts back the always-Ok answer that testmain installs, not the handler that was there before.
ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    rl::seams().messageBox = [](const rl::MessageBoxRequest&) { return rl::MsgAnswer::Ok; };
}

QStringList ScriptedMessageBoxes::texts() const {
    QStringList list;
    for (const auto& request : shown_)
        list << request.text;
    return list;
}

// To get the real message box, it copies the current seams, resets them so the table holds the
// real functions, takes messageBox from it, and then restores the copy. Other seams the test has
// scripted stay as they were.
KeyAnsweredBoxes::KeyAnsweredBoxes(Qt::Key key) {
    rl::Seams& s = rl::seams();
    const rl::Seams scripted = s;
    rl::resetSeams();
    const auto real = s.messageBox;
    s = scripted;
    // The zero-delay timer fires inside the modal loop that real() runs. It polls every 10 ms
    // until a QMessageBox is the active modal widget and then presses the key on it. The timer
    // lives on this frame, which stays alive because real() blocks until the box ends.
    s.messageBox = [this, real, key](const rl::MessageBoxRequest& request) {
        Box box{request};
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&box, &press, key] {
            auto* shownBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!shownBox) {
                press.start(10);
                return;
            }
            box.owner = shownBox->parentWidget();
            QTest::keyClick(shownBox, key);
            // Counts as answered by key only when the key press itself closed the box.
            box.answeredByKey = !shownBox->isVisible();
            if (!box.answeredByKey) {
                // Held input refuses even the program's own close: the box is hidden, which ends it.
                shownBox->done(0);
                shownBox->hide();
            }
        });
        press.start(0);
        box.answer = real(request);
        shown_ << box;
        return box.answer;
    };
}

KeyAnsweredBoxes::~KeyAnsweredBoxes() {
    rl::seams().messageBox = [](const rl::MessageBoxRequest&) { return rl::MsgAnswer::Ok; };
}

QStringList KeyAnsweredBoxes::texts() const {
    QStringList list;
    for (const Box& box : shown_)
        list << box.request.text;
    return list;
}

bool KeyAnsweredBoxes::allAnsweredByKey() const {
    return std::all_of(shown_.cbegin(), shown_.cend(), [](const Box& box) { return box.answeredByKey; });
}

// While SIGXFSZ is ignored, a write past the soft limit fails with an error instead of ending the
// process. The soft limit and the old handler are both restored after call returns, and the hard
// limit never changes.
void withFileSizeLimit(qint64 bytes, const std::function<void()>& call) {
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
    call();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
}

// The time seams read utc_ and monotonic_. sleepMs does not block: sleepMs(1500) adds 1500 to
// slept_ and moves both clocks on by 1.5 s.
FakeClock::FakeClock(const QDateTime& utc, int localOffsetSeconds) : utc_(utc.toUTC()), localOffset_(localOffsetSeconds) {
    rl::Seams& s = rl::seams();
    s.utcNow = [this] { return utc_; };
    s.localNow = [this] {
        // A fixed-offset zone: the local wall clock without depending on the machine's zone.
        return utc_.toTimeZone(QTimeZone(localOffset_));
    };
    s.monotonicMs = [this] { return monotonic_; };
    s.sleepMs = [this](int ms) {
        slept_ += ms;
        advanceMs(ms);
    };
}

FakeClock::~FakeClock() {
    rl::Seams& s = rl::seams();
    s.utcNow = [] { return QDateTime::currentDateTimeUtc(); };
    s.localNow = [] { return QDateTime::currentDateTime(); };
}

// The wall clock and the monotonic clock always move together.
void FakeClock::advanceMs(qint64 ms) {
    utc_ = utc_.addMSecs(ms);
    monotonic_ += ms;
}

// Only these fields are set; every other field keeps AgentSettingsRecord's default.
rl::AgentSettingsRecord demoProfile() {
    rl::AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 8388608; // navy
    s.INFORMATIONALFOREGROUND = 65535;   // yellow
    s.WARNINGBACKGROUND = 65535;
    s.CRITICALBACKGROUND = 255;
    s.CRITICALFOREGROUND = 16777215;
    s.DEFAULTRUNLINESPEED = 20;
    s.MESSAGEWIDTHPERCENT = 85;
    s.MESSAGEFONTFAMILY = QStringLiteral("DejaVu Sans");
    s.MESSAGEFONTSIZE = 14;
    s.MESSAGEPIXELSPERTICK = 2;
    s.YAXISOFFSETPERCENT = 10;
    return s;
}

// The ticker fires only while the event loop runs, so the result is the longest stretch without
// event processing, including the one from the last tick to the end. Example: with tickMs 10, work
// that blocks for 300 ms gives at least 300.
qint64 longestEventGapWhile(const std::function<void()>& work, int tickMs) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticker.start();
    work();
    ticker.stop();
    return std::max(longest, clock.elapsed() - last);
}

// Presses Tab until focus is lost or reaches a widget already listed. start is not listed at
// first, so it is added when the chain comes back to it. Example: start A, cycle A→B→C→A gives [B,
// C, A]. The 500 presses bound a chain that never repeats.
QList<QWidget*> tabStopsFrom(QWidget* start) {
    start->setFocus();
    QList<QWidget*> stops;
    for (int i = 0; i < 500; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        if (!stop || stops.contains(stop))
            break;
        stops << stop;
    }
    return stops;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// resize extends the file past head without writing the rest, so on filesystems with holes the
// tail takes no blocks. A size below head's length truncates it.
bool putSparseFile(const QString& path, const QByteArray& head, qint64 size) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(size);
}

// ru_maxrss is the peak resident set size, in kilobytes on Linux. LONG_MAX on failure makes any
// "below N" check fail.
long peakMemoryKb() {
    rusage usage {};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : LONG_MAX;
}

QString fixturePath(const QString& relative) {
    return QDir(QStringLiteral(RUNLINE_FIXTURES_DIR)).filePath(relative);
}

// mkfifo fails if path already exists, and the pipe is left in place afterwards. call runs on
// another thread and has 5 s to return.
bool returnsPromptlyOnPipe(const QString& path, const std::function<void()>& call) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0600) != 0)
        return false;
    // A writer released below must not end the test program when it writes into the pipe.
    std::signal(SIGPIPE, SIG_IGN);
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Both ends at once: a reader or a writer waiting in open() goes on; closing ours again gives a
    // waiting reader the end of the file.
    const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK);
    done.wait_for(std::chrono::seconds(1));
    if (fd >= 0)
        ::close(fd);
    // Waits for call however long it takes, since the future must not outlive its thread.
    done.wait();
    return false;
}

namespace {

const char* const kSecondRunVariable = "RUNLINE_TEST_SECOND_RUN";

} // namespace

// Empty in a normal run. In a child started by runInASecondRun, it names the case to play.
QString secondRunCase() {
    return qEnvironmentVariable(kSecondRunVariable);
}

// Runs only the current test again, in a new process of this program, with the case name in the
// environment. prefix holds leading arguments: its first element, if any, becomes the program,
// otherwise the program is this executable. A run still going after ms is stopped. passed needs a
// normal exit, code 0 and gtest's "[  PASSED  ] 1 test" line, so a skipped test gives passed false
// and skipped true.
SecondRun runInASecondRun(const QString& caseName, int ms, const QStringList& prefix) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QStringList arguments = prefix;
    arguments << QCoreApplication::applicationFilePath()
              << QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSecondRunVariable), caseName);
    run.setProcessEnvironment(env);
    // Merged channels, so output holds both stdout and stderr.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(arguments.takeFirst(), arguments);
    SecondRun outcome;
    outcome.ended = run.waitForFinished(ms);
    if (!outcome.ended)
        stopProcess(run);
    outcome.output = QString::fromLocal8Bit(run.readAll());
    outcome.passed = outcome.ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                     outcome.output.contains(QLatin1String("[  PASSED  ] 1 test"));
    outcome.skipped = outcome.output.contains(QLatin1String("[  SKIPPED ] 1 test"));
    return outcome;
}

// Leaving the inner scope ends warm before the wait. The wait then gives the pool up to 10 s to
// report no busy threads.
void restingWorkers(int count) {
    {
        // All at once, so that the pool makes `count` threads.
        rl::BlockingJobs warm(count);
        for (int i = 0; i < count; ++i)
            warm.add([] { QThread::msleep(50); });
        warm.waitForAll();
    }
    QElapsedTimer waited;
    waited.start();
    while (rl::BlockingJobs::busyThreads() > 0 && waited.elapsed() < 10000)
        QThread::msleep(5);
}

// Walks descriptor numbers from 0. A number that fcntl rejects with EBADF is free, and the walk
// stops at the (spare+1)-th free one, which becomes the soft limit. Example: 0–4 open, 5 free, 6
// open, 7 free, spare 1: the limit is 7, leaving exactly one usable free number, 5.
DescriptorLimit::DescriptorLimit(int spare) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // The limit is the number of the free one after `spare` free numbers.
    int number = 0;
    for (int free = 0;; ++number)
        if (::fcntl(number, F_GETFD) < 0 && errno == EBADF && free++ == spare)
            break;
    rlimit low = saved_;
    low.rlim_cur = rlim_t(number);
    ::setrlimit(RLIMIT_NOFILE, &low);
}

// Restores the whole saved limit, soft and hard.
DescriptorLimit::~DescriptorLimit() {
    ::setrlimit(RLIMIT_NOFILE, &saved_);
}

namespace {

// The targets of this process's open descriptors ("socket:[...]", "/path/to/file", ...). Read
// with readlink, not QDir: a descriptor of a regular file is a link to a file, which QDir lists
// only among files, and one of a socket a link to nothing, which it lists only among the system's.
QList<QByteArray> descriptorTargets() {
    // The directory stream's own descriptor is skipped so the count does not include itself. A
    // failed readlink still adds an empty entry, so every descriptor is counted.
    QList<QByteArray> targets;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return targets;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[PATH_MAX] = {};
        const ssize_t length = ::readlinkat(own, entry->d_name, target, sizeof target - 1);
        targets << QByteArray(target, length > 0 ? qsizetype(length) : 0);
    }
    ::closedir(folder);
    return targets;
}

} // namespace

int openDescriptors() {
    return int(descriptorTargets().size());
}

// Counts every descriptor whose target is not an eventfd.
int openDescriptorsBesidesThreads() {
    const QList<QByteArray> targets = descriptorTargets();
    return int(std::count_if(targets.cbegin(), targets.cend(), [](const QByteArray& target) { return target != "anon_inode:[eventfd]"; }));
}

// Reads the IPv4 and IPv6 tables. A port is the hex after the last colon, so "0100007F:1F90" is
// port 8080. A row matches on its local or remote port. A loopback connection has a row for each
// end, so one held open at both ends counts twice. Listening sockets are not counted.
int openConnectionsOnPort(quint16 port) {
    // The kernel's table of TCP sockets: "sl local rem st ...", addresses as HEX_IP:HEX_PORT.
    int open = 0;
    for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 4)
                continue;
            const auto portOf = [](const QByteArray& address) { return address.mid(address.lastIndexOf(':') + 1).toUInt(nullptr, 16); };
            if (portOf(fields[1]) != port && portOf(fields[2]) != port)
                continue;
            // Established, connecting, or closed by the other side and not by this one.
            const QByteArray state = fields[3];
            if (state == "01" || state == "02" || state == "03" || state == "08")
                ++open;
        }
    }
    return open;
}

// Polls every 50 ms for up to 20 s until the count is at most expected, and returns the last
// count, which may still be above it.
int connectionsLeftOnPort(quint16 port, int expected) {
    QElapsedTimer clock;
    clock.start();
    int open = openConnectionsOnPort(port);
    while (open > expected && !clock.hasExpired(20000)) {
        QThread::msleep(50);
        open = openConnectionsOnPort(port);
    }
    return open;
}

// ASSERT_TRUE returns from this function on failure, so no action is attempted on a button without
// an action interface.
void pressThroughTheAccessibilityBus(QAbstractButton* button) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(access && access->actionInterface());
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace rltest
