// The agent's banner under Xvfb at 1920 x 1080: a 200-character message scrolling one pixel every
// 20 ms for 30 s, beside a minimal program that paints the same banner the plain way. For both:
// CPU time as a share of one core and private memory (Private_Dirty). For the agent also the
// longest gap between two scroll steps while a poll waits on a web server that never answers.
//   bench_agent [seconds]

#include "agent/agentcore.h"
#include "agent/frmRunlineAgent.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "tests/support/servers.h"
#include "tests/support/virtualdisplay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// The reference program gets the width, interval and font size as arguments, and the in-process
// banner uses the interval and font size, so the scrolls run under the same conditions.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kIntervalMs = 20;
constexpr int kFontSize = 14;

// The sentence is 64 characters, so doubling gives 128 and then 256, and left(200) keeps exactly
// 200.
QString message200() {
    QString text = QStringLiteral("Runline benchmark: the quick brown fox jumps over the lazy dog. ");
    while (text.size() < 200)
        text += text;
    return text.left(200);
}

// Line numbers count from 1, hence line - 1; the current layout must have at least 29 lines for
// these writes.
QStringList messageFile() {
    QStringList lines = rl::mcf::toCurrentLayout({QStringLiteral("Info"), message200()});
    const std::pair<int, const char*> values[] = {
        {3, "TIME OFF"}, {4, "TIMEOUT NEVER"}, {5, "65535"}, {6, "8388608"}, {7, "130"},  {8, "100"},
        {9, "DejaVu Sans"}, {10, "14"}, {11, "0"}, {13, "0"}, {14, "0"}, {15, "1"}, {16, "20"}, {17, "0"},
        {20, "0"}, {23, "0"}, {25, "0"}, {26, "0"}, {27, "0"}, {29, "157469363990000000"}};
    for (const auto& [line, value] : values)
        lines[line - 1] = QString::fromLatin1(value);
    return lines;
}

// utime + stime of a process, in seconds.
double cpuSeconds(qint64 pid) {
    // Returns -1 when the process's stat file cannot be opened or has too few fields.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Splitting after the last ')' plus its following space keeps a command name with spaces or
    // parentheses from shifting fields, and index 0 is then the state field, so utime and stime
    // (fields 14 and 15 of the line) sit at indexes 11 and 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Clock ticks divided by ticks per second give seconds.
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Private_Dirty in smaps_rollup is in kB, so dividing by 1024 gives MB; -1 when the file or the
// line is missing.
double privateDirtyMb(qint64 pid) {
    QFile smaps(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : smaps.readAll().split('\n'))
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// -1 marks a figure that was never measured.
struct Usage {
    double cpuShare = -1;
    double privateMb = -1;
};

// Lets the program settle (fade, first layout), then measures it for the given time.
Usage measure(QProcess& process, int seconds) {
    QThread::sleep(3);
    const qint64 pid = process.processId();
    const double before = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(static_cast<unsigned long>(seconds));
    Usage usage;
    // CPU seconds over wall seconds across the same sleep: 0.3 s of CPU in a 30 s run gives 0.01,
    // printed as 1.0 %.
    usage.cpuShare = (cpuSeconds(pid) - before) / (static_cast<double>(wall.elapsed()) / 1000.0);
    usage.privateMb = privateDirtyMb(pid);
    // Killing the program after measuring means the next program runs alone on the display.
    process.kill();
    process.waitForFinished(5000);
    return usage;
}

// The banner in this process against a server that never answers: every poll waits for the
// fetch's time-out, and the scroll must go on meanwhile.
qint64 longestGapWhilePolling(const QString& url, int seconds) {
    // The banner runs in this process so the tick handler can ask the core directly whether a poll
    // is in progress; if start fails, -1 is reported as the gap.
    rl::agent::frmRunlineAgent banner;
    rl::agent::AgentCore& core = banner.core();
    if (!core.start(QStringLiteral("/MESSAGEFILE=") + url))
        return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    qint64 longest = 0;
    int polls = 0;
    // Every tick updates last, but a gap counts only when a poll is in progress at the tick that
    // ends it, so gaps while idle never raise the figure.
    QObject::connect(&core.tmrTick, &rl::FormTimer::timeout, &banner, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0 && core.pollInProgress())
            longest = std::max(longest, now - last);
        last = now;
    });
    // The banner must be up and scrolling first: show a message the usual way, then poll the
    // silent server again and again.
    banner.applyColours(65535, 8388608);
    banner.applyFont(QStringLiteral("DejaVu Sans"), kFontSize);
    banner.applyCaption(message200());
    core.state().messageText = message200();
    core.state().caption = message200();
    core.state().widthPercent = 100;
    core.state().relayout = true;
    core.state().messageLive = true;
    banner.PositionMe();
    core.FadeRunline(QStringLiteral("UP"));
    // The tick uses the same 20 ms interval as the reference banner's timer.
    core.tmrTick.setInterval(kIntervalMs);
    core.tmrTick.setEnabled(true);
    QElapsedTimer run;
    run.start();
    // A new poll starts whenever none is running, and qWait keeps the event loop turning for 50
    // ms, so scroll ticks and the poll's network waits interleave.
    while (run.elapsed() < seconds * 1000) {
        if (!core.pollInProgress()) {
            core.refresh();
            ++polls;
        }
        QTest::qWait(50);
    }
    std::printf("  polls started against the silent server: %d\n", polls);
    // longest stays 0 when no tick fell inside a poll.
    return longest;
}

} // namespace

int main(int argc, char** argv) {
    // No argument gives 30 seconds; zero, negative or non-numeric input becomes 1.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    rltest::VirtualDisplay display(kScreenWidth, kScreenHeight);
    if (!display.running()) {
        std::printf("bench_agent: %s\n", qPrintable(display.problem()));
        return 1;
    }
    const QProcessEnvironment env = display.environment();
    // These settings are for this process's own QApplication, created later for the polling run.
    qputenv("DISPLAY", display.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");

    QTemporaryDir work;
    QDir().mkpath(work.filePath(QStringLiteral("site")));
    rl::writeTextLines(work.filePath(QStringLiteral("site/runlinemessage.rnl")), messageFile());
    // The agent's data folders, temporary folder and system drive all lie in the temporary
    // directory, so it writes nothing outside it and only a marker there could suppress the
    // banner.
    QProcessEnvironment agentEnv = env;
    agentEnv.insert(QStringLiteral("RUNLINE_COMMON_APPDATA"), work.filePath(QStringLiteral("common")));
    agentEnv.insert(QStringLiteral("RUNLINE_LOCAL_APPDATA"), work.filePath(QStringLiteral("local")));
    agentEnv.insert(QStringLiteral("TMPDIR"), work.path());
    agentEnv.insert(QStringLiteral("SystemDrive"), work.path());

    std::printf("bench_agent: %d x %d, a %d-character message, %d ms and 1 pixel a step, %d s each\n",
                kScreenWidth, kScreenHeight, static_cast<int>(message200().size()), kIntervalMs, seconds);

    QProcess agent;
    agent.setProcessEnvironment(agentEnv);
    // A failure to start within 10 seconds ends the benchmark with exit code 1.
    agent.start(QStringLiteral(RUNLINE_AGENT_BIN), {QStringLiteral("/MESSAGEFILE=") + work.filePath(QStringLiteral("site"))});
    if (!agent.waitForStarted(10000))
        return 1;
    const Usage a = measure(agent, seconds);

    QProcess reference;
    reference.setProcessEnvironment(env);
    // The arguments follow the reference program's order: text, interval, width, font size.
    reference.start(QStringLiteral(RUNLINE_REFERENCE_BIN),
                    {message200(), QString::number(kIntervalMs), QString::number(kScreenWidth), QString::number(kFontSize)});
    if (!reference.waitForStarted(10000))
        return 1;
    const Usage r = measure(reference, seconds);

    std::printf("  agent:     CPU %5.1f %% of one core, private memory %5.1f MB\n", a.cpuShare * 100, a.privateMb);
    std::printf("  reference: CPU %5.1f %% of one core, private memory %5.1f MB\n", r.cpuShare * 100, r.privateMb);
    // The ratio is -1 when the reference's CPU share is not positive.
    std::printf("  agent CPU / reference CPU: %.2f (target at most 0.50)\n", r.cpuShare > 0 ? a.cpuShare / r.cpuShare : -1);
    std::printf("  agent private memory: %.1f MB (target at most 15 MB)\n", a.privateMb);

    int appArgc = 1;
    // With appArgc set to 1, the seconds argument is not passed to Qt.
    QApplication app(appArgc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Fresh common2 and local2 folders keep the in-process agent apart from the files the child
    // agent left behind.
    qputenv("RUNLINE_COMMON_APPDATA", work.filePath(QStringLiteral("common2")).toUtf8());
    qputenv("RUNLINE_LOCAL_APPDATA", work.filePath(QStringLiteral("local2")).toUtf8());
    qputenv("TMPDIR", work.path().toUtf8());
    qputenv("SystemDrive", work.path().toUtf8());
    rltest::SilentListener silent;
    const qint64 gap = longestGapWhilePolling(silent.url(QStringLiteral("/site")), seconds);
    std::printf("  longest gap between two steps while a poll waits: %lld ms (target under 100 ms)\n",
                static_cast<long long>(gap));
    return 0;
}
