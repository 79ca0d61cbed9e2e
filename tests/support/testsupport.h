#pragma once

#include "common/agentprofile.h"
#include "common/seams.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <functional>

#include <sys/resource.h>

class QAbstractButton;
class QWidget;

namespace rltest {

/// Points RUNLINE_COMMON_APPDATA, RUNLINE_LOCAL_APPDATA and RUNLINE_DESKTOP at fresh temporary
/// folders for the life of the object, and puts the earlier values back afterwards.
class TempDataFolders {
public:
    TempDataFolders();
    ~TempDataFolders();
    TempDataFolders(const TempDataFolders&) = delete;
    TempDataFolders& operator=(const TempDataFolders&) = delete;

    QString common() const { return common_.path(); }
    QString local() const { return local_.path(); }
    QString desktop() const { return desktop_.path(); }
    /// The console's folders under them ("Quillmere/Runline Administrator").
    QString adminAllUsers() const;
    QString adminPerUser() const;

private:
    QTemporaryDir common_;
    QTemporaryDir local_;
    QTemporaryDir desktop_;
    QByteArray oldCommon_, oldLocal_;
    bool hadCommon_, hadLocal_;
    QByteArray oldDesktop_;
    bool hadDesktop_;
};

/// Answers message boxes from a script and records every box shown. Boxes past the script get
/// the first button's answer.
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();

    void answer(rl::MsgAnswer next) { answers_.push_back(next); }
    const QList<rl::MessageBoxRequest>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

private:
    std::deque<rl::MsgAnswer> answers_;
    QList<rl::MessageBoxRequest> shown_;
};

/// Shows every message box for real and answers it with one key press at the box, as the
/// administrator would; records each box, whether the key answered it, and the answer. A box the
/// key could not reach (input held) is closed by the program instead, so the test goes on.
class KeyAnsweredBoxes {
public:
    explicit KeyAnsweredBoxes(Qt::Key key = Qt::Key_Escape);
    ~KeyAnsweredBoxes();

    struct Box {
        rl::MessageBoxRequest request;
        bool answeredByKey = false;
        rl::MsgAnswer answer = rl::MsgAnswer::Ok;
        /// The window the box was owned by (the one it stands over).
        const QWidget* owner = nullptr;
    };
    const QList<Box>& shown() const { return shown_; }
    QStringList texts() const;
    /// Whether every box shown was answered by the key.
    bool allAnsweredByKey() const;

private:
    QList<Box> shown_;
};

/// A clock that moves only when told. Local time is UTC plus a fixed offset.
class FakeClock {
public:
    explicit FakeClock(const QDateTime& utc = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC),
                       int localOffsetSeconds = 0);
    ~FakeClock();

    void set(const QDateTime& utc) { utc_ = utc; }
    void advanceMs(qint64 ms);
    QDateTime utc() const { return utc_; }
    qint64 monotonic() const { return monotonic_; }
    /// Every sleep through the seam advances the clock instead of blocking; this totals them.
    qint64 sleptMs() const { return slept_; }

private:
    QDateTime utc_;
    int localOffset_;
    qint64 monotonic_ = 1000000;
    qint64 slept_ = 0;
};

/// The display profile the desktop tests look for: navy banners with yellow type, 85 % of the
/// screen wide and 10 % down, in a 14-point font.
rl::AgentSettingsRecord demoProfile();

/// The focus stops Tab walks through from start (the focus put there first), once round the
/// window, in order; stops at the first stop met twice, or at the focus lost.
QList<QWidget*> tabStopsFrom(QWidget* start);

/// A file's bytes, empty when it cannot be read.
QByteArray fileBytes(const QString& path);

/// Presses button as a screen reader does through the accessibility bus: a modal box standing
/// does not stop it, and the click comes from a timer a moment later (run the event loop).
void pressThroughTheAccessibilityBus(QAbstractButton* button);

/// Runs work on this (the window's) thread with a timer of tickMs beside it and returns the longest
/// time between two of the timer's runs (or between the last run and the end): how long the work
/// kept the thread from handling events.
qint64 longestEventGapWhile(const std::function<void()>& work, int tickMs = 5);
/// Writes bytes to a file as they are (no line-end conversion); false when it cannot.
bool putBytes(const QString& path, const QByteArray& bytes);
/// Writes head to a file and makes it size bytes long, the rest a hole (sparse: no disk spent, made
/// at once), for a file of gigabytes that a reader must not take whole; false when it cannot.
bool putSparseFile(const QString& path, const QByteArray& head, qint64 size);
/// The most memory this process has held at once so far (its peak resident size), in KB: a reader
/// that took a sparse file of gigabytes whole shows there however soon it let the bytes go.
long peakMemoryKb();

/// Runs call while this process may write no file past bytes (a write beyond fails, with "disk
/// full" rather than a signal), then lifts the limit.
void withFileSizeLimit(qint64 bytes, const std::function<void()>& call);

/// A case that could hang the program (a wait that never ends) runs in a second run of the test
/// program, which is killed when it has not ended in time: a hang fails the test instead of blocking
/// the suite. The test asks secondRunCase() first: in the second run it is the case to run; in the
/// first (empty) the test starts the second runs and judges them.
QString secondRunCase();

/// How a second run ended.
struct SecondRun {
    bool ended = false; ///< it ended in time (else it was killed: it hung)
    bool passed = false;
    bool skipped = false;
    QString output; ///< its standard output and error, for the failure message
};

/// Runs the current test again in a second run of this program, for the case named caseName (what
/// secondRunCase() returns there), and kills it when it has not ended within ms. prefix: a program
/// and its arguments to start the second run under (setpriv, unshare).
SecondRun runInASecondRun(const QString& caseName, int ms, const QStringList& prefix = {});

/// A path under tests/fixtures.
QString fixturePath(const QString& relative);

/// Makes a named pipe at path that no one else opens, and runs call on another thread. True when
/// call returns within a few seconds; otherwise the pipe is opened from its other end to release
/// call (so a call that would wait on the pipe for ever fails the test instead of hanging it).
bool returnsPromptlyOnPipe(const QString& path, const std::function<void()>& call);

/// While the guard lives, this process can open only `spare` further descriptors: its open-file
/// limit is set just past the first `spare` numbers not in use (open ones above it stay open).
/// Starts `count` of the shared pool's threads and waits until each rests, so that work added
/// under a DescriptorLimit finds a thread: a thread's start needs descriptors of its own (its event
/// dispatcher's), and one that cannot get them ends the program.
void restingWorkers(int count = 8);

class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare = 0);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

/// How many descriptors this process holds open now.
int openDescriptors();
/// openDescriptors() without the wake-up descriptors of threads' event loops: work off the
/// window's thread runs on pooled threads, which the pool keeps a while after the work ends.
int openDescriptorsBesidesThreads();

/// How many TCP connections on this machine have port at one of their ends and are still open
/// (established, or half-closed with one side not yet closed): a step that ended its connection
/// leaves none. Listening sockets and closed ones waiting out TIME_WAIT are not counted. The
/// kernel's table is not read at one instant: while other connections come and go, one may be
/// missed or seen twice, so a count is asked for until it settles (connectionsLeftOnPort).
int openConnectionsOnPort(quint16 port);

/// openConnectionsOnPort(port) once it has come down to `expected` (a server closes its side when
/// it reads the end of the connection, a moment after the client), or after a generous wait.
int connectionsLeftOnPort(quint16 port, int expected = 0);

} // namespace rltest
