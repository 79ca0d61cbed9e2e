#pragma once

// A real window manager for desktop checks: GNOME's mutter, either as the X11 window manager of a
// VirtualDisplay (mutter --x11 --replace) or headless as a Wayland compositor that offers X
// programs a display through XWayland. Each gets a session bus of its own. What the window
// manager made of a window is read through x11-utils (xprop, xwininfo): its _NET_WM_STATE, its
// place on the root window and the stacking order (_NET_CLIENT_LIST_STACKING). Header-only, like
// VirtualDisplay.
//
//   rltest::VirtualDisplay x(1280, 1024);
//   rltest::Mutter wm(x);
//   if (!wm.running()) GTEST_SKIP() << wm.problem();
//   rltest::XWindows windows(wm.environment());
//   EXPECT_TRUE(windows.state(id).contains("_NET_WM_STATE_ABOVE"));

#include "tests/support/process.h"
#include "tests/support/virtualdisplay.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace rltest {

/// What an X display's window manager says of its windows, read with xprop and xwininfo.
class XWindows {
public:
    explicit XWindows(QProcessEnvironment environment) : env_(std::move(environment)) {}

    /// The managed windows from bottom to top, as the window manager stacks them; empty when no
    /// window manager publishes the list.
    QStringList stacking() const {
        const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        return ids(out.mid(out.indexOf(QLatin1Char('#')) + 1));
    }

    /// The managed window whose title is name; empty when there is none.
    QString find(const QString& name) const {
        for (const QString& id : stacking())
            if (title(id) == name)
                return id;
        return {};
    }

    QString title(const QString& id) const {
        static const QRegularExpression quoted(QStringLiteral("= \"(.*)\""));
        return quoted.match(property(id, QStringLiteral("_NET_WM_NAME"))).captured(1);
    }

    /// The atoms of the window's _NET_WM_STATE, such as "_NET_WM_STATE_ABOVE".
    QStringList state(const QString& id) const {
        const QString out = property(id, QStringLiteral("_NET_WM_STATE"));
        const int equals = out.indexOf(QLatin1Char('='));
        if (equals < 0)
            return {};
        QStringList atoms = out.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& atom : atoms)
            atom = atom.trimmed();
        return atoms;
    }

    /// The window's top-left corner on the root window.
    QPoint place(const QString& id) const { return rect(id).topLeft(); }

    /// The window's place and size on the root window, without the window manager's frame; at
    /// -1000000,-1000000 when xwininfo does not know the window.
    QRect rect(const QString& id) const {
        static const QRegularExpression field(
            QStringLiteral("(Absolute upper-left X|Absolute upper-left Y|Width|Height):\\s+(-?\\d+)"));
        const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        QHash<QString, int> values;
        for (auto it = field.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            values.insert(m.captured(1), m.captured(2).toInt());
        }
        if (!values.contains(QStringLiteral("Absolute upper-left X")) || !values.contains(QStringLiteral("Absolute upper-left Y")))
            return {QPoint(-1000000, -1000000), QSize()};
        return {QPoint(values.value(QStringLiteral("Absolute upper-left X")), values.value(QStringLiteral("Absolute upper-left Y"))),
                QSize(values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")))};
    }

    /// The window and the frame the window manager draws around it (_NET_FRAME_EXTENTS).
    QRect frameRect(const QString& id) const {
        const QList<int> extents = numbers(property(id, QStringLiteral("_NET_FRAME_EXTENTS")));
        const QRect inner = rect(id);
        if (extents.size() != 4)
            return inner;
        return inner.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    }

    /// The window this one is transient for (WM_TRANSIENT_FOR); empty when it names none.
    QString transientFor(const QString& id) const {
        const QString out = property(id, QStringLiteral("WM_TRANSIENT_FOR"));
        return ids(out.mid(out.indexOf(QLatin1Char('#')) + 1)).value(0);
    }

    /// The work area of the first desktop (_NET_WORKAREA): the screen less panels and docks.
    QRect workArea() const {
        const QList<int> area = numbers(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
        return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
    }

    bool viewable(const QString& id) const {
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable"));
    }

    /// The window's _NET_WM_WINDOW_OPACITY (0xffffffff: opaque; a window without it is opaque too).
    quint32 opacity(const QString& id) const {
        static const QRegularExpression value(QStringLiteral("= (\\d+)"));
        const auto m = value.match(property(id, QStringLiteral("_NET_WM_WINDOW_OPACITY")));
        return m.hasMatch() ? m.captured(1).toUInt() : 0xffffffffU;
    }

    /// The window the window manager has made active.
    QString active() const {
        const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        return ids(out.mid(out.indexOf(QLatin1Char('#')) + 1)).value(0);
    }

    /// True when above is higher than below in the stacking order.
    bool stackedAbove(const QString& above, const QString& below) const {
        const QStringList order = stacking();
        return order.contains(above) && order.contains(below) && order.indexOf(above) > order.indexOf(below);
    }

    /// Waits until the window titled name stands viewable and opaque (a fade has ended) with its
    /// top-left corner at where; its id, or empty when it did not within ms.
    QString waitUntilPlaced(const QString& name, const QPoint& where, int ms = 20000) const {
        QString id;
        const bool placed = waitFor(
            [&] {
                id = find(name);
                return !id.isEmpty() && viewable(id) && place(id) == where && opacity(id) == 0xffffffffU;
            },
            ms);
        return placed ? id : QString();
    }

    /// What the window manager shows of the window titled name, for a failure's message.
    QString describe(const QString& name) const {
        const QString id = find(name);
        if (id.isEmpty())
            return QStringLiteral("no window \"") + name + QStringLiteral("\" among ") + stacking().join(QLatin1Char(' '));
        const QPoint at = place(id);
        return QStringLiteral("window %1 at %2,%3, %4, opacity %5, state %6")
            .arg(id)
            .arg(at.x())
            .arg(at.y())
            .arg(viewable(id) ? QStringLiteral("viewable") : QStringLiteral("not viewable"))
            .arg(opacity(id), 0, 16)
            .arg(state(id).join(QLatin1Char(' ')));
    }

    /// Clicks other at clickAt, so that the window manager makes it active and raises it, then
    /// tells what is wrong with window's standing: its _NET_WM_STATE without ABOVE, its place not
    /// where, or below other in the stacking order. Empty when all is well.
    QString onTopProblem(const QString& window, const QPoint& where, const QString& other, const QPoint& clickAt) const {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(clickAt.x()), QString::number(clickAt.y())});
        QThread::msleep(100);
        run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        if (!waitFor([&] { return active() == other; }))
            return QStringLiteral("the click did not make the other window active");
        QStringList problems;
        const QStringList atoms = state(window);
        if (!atoms.contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
            problems << QStringLiteral("_NET_WM_STATE without ABOVE: ") + atoms.join(QLatin1Char(' '));
        const QPoint at = place(window);
        if (at != where)
            problems << QStringLiteral("at %1,%2, asked for %3,%4").arg(at.x()).arg(at.y()).arg(where.x()).arg(where.y());
        if (!stackedAbove(window, other))
            problems << QStringLiteral("below the other window: stacking ") + stacking().join(QLatin1Char(' ')) +
                            QStringLiteral(", window ") + window + QStringLiteral(", other ") + other;
        return problems.join(QStringLiteral("; "));
    }

    /// Waits up to ms for a condition that the window manager brings about.
    template <typename Condition>
    static bool waitFor(Condition condition, int ms = 20000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            QThread::msleep(100);
        }
        return condition();
    }

    QString run(const QString& program, const QStringList& arguments) const {
        return QString::fromUtf8(programOutput(program, arguments, env_));
    }

private:
    QString property(const QString& id, const QString& name) const {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, name});
    }

    // The numbers after a property's "=", as xprop writes a CARDINAL list.
    static QList<int> numbers(const QString& out) {
        QList<int> values;
        const int equals = out.indexOf(QLatin1Char('='));
        if (equals < 0)
            return values;
        for (const QString& part : out.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            values << part.trimmed().toInt();
        return values;
    }

    // Window ids as xprop writes them ("0x400006"), normalised so that they compare.
    static QStringList ids(const QString& text) {
        QStringList out;
        for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qulonglong value = part.trimmed().toULongLong(&ok, 16);
            if (ok && value != 0)
                out << QStringLiteral("0x%1").arg(value, 0, 16);
        }
        return out;
    }

    QProcessEnvironment env_;
};

/// A maximized window of another program in the session (an X window, so that its stacking can
/// be read): the test window program, ended with the test.
class MaximizedWindow {
public:
    MaximizedWindow(const QString& program, QProcessEnvironment environment, const QString& title) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process_.setProcessEnvironment(environment);
        process_.start(program, {title});
        const XWindows windows(environment);
        if (process_.waitForStarted(10000))
            XWindows::waitFor([&] {
                id_ = windows.find(title);
                return !id_.isEmpty() && windows.state(id_).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
            });
        if (!windows.state(id_).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")))
            id_.clear();
    }
    ~MaximizedWindow() { stopProcess(process_); }
    MaximizedWindow(const MaximizedWindow&) = delete;
    MaximizedWindow& operator=(const MaximizedWindow&) = delete;

    /// Empty when the window did not come up maximized.
    QString id() const { return id_; }

private:
    QProcess process_;
    QString id_;
};

/// mutter with a session bus of its own. Started on a VirtualDisplay it replaces whatever window
/// manager runs there; started headless it is a Wayland compositor with XWayland.
class Mutter {
public:
    /// The X11 window manager of this display.
    explicit Mutter(const VirtualDisplay& display) {
        if (!startBus())
            return;
        QProcessEnvironment env = display.environment();
        env_ = env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        startMutter(env, {QStringLiteral("--x11"), QStringLiteral("--replace"), QStringLiteral("--sm-disable")});
        ready_ = managesDisplay(QDeadlineTimer(20000));
        if (!ready_)
            problem_ = QStringLiteral("mutter did not start: ") + log().right(2000);
    }

    /// Headless: a Wayland compositor with one output of this size, offering XWayland.
    Mutter(int width, int height) {
        if (!runtime_.isValid()) {
            problem_ = QStringLiteral("no runtime folder for mutter");
            return;
        }
        if (!startBus())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
        startMutter(env, {QStringLiteral("--wayland"), QStringLiteral("--headless"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("--wayland-display"),
                          kSocket, QStringLiteral("--sm-disable")});
        static const QRegularExpression display(QStringLiteral("Using public X11 display (:\\d+)"));
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(100);
            const auto m = display.match(log());
            const QStringList auth =
                QDir(runtime_.path()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
            if (m.hasMatch() && !auth.isEmpty() && QFile::exists(QDir(runtime_.path()).filePath(kSocket))) {
                env_ = env;
                removeProxies(env_);
                env_.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
                env_.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
                env_.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
                env_.insert(QStringLiteral("DISPLAY"), m.captured(1));
                env_.insert(QStringLiteral("XAUTHORITY"), QDir(runtime_.path()).filePath(auth.first()));
                // XWayland may start on demand: it is there once the window manager runs on it.
                ready_ = managesDisplay(deadline);
                if (ready_)
                    return;
                break;
            }
        }
        problem_ = QStringLiteral("headless mutter with XWayland did not start: ") + log().right(2000);
    }

    ~Mutter() {
        stopProcess(server_);
        stopProcess(bus_);
    }

    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    bool running() const { return ready_; }
    QString problem() const { return problem_; }
    /// Headless: the session's runtime folder (its Wayland socket is there).
    QString runtimeFolder() const { return runtime_.path(); }

    /// The environment of a program in this session: its X display (and, headless, the Wayland
    /// socket and XWayland's authority), no proxies.
    QProcessEnvironment environment() const { return env_; }

    /// What mutter has written so far.
    QString log() {
        output_ += server_.readAll();
        return QString::fromUtf8(output_);
    }

private:
    bool startBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (QStandardPaths::findExecutable(QStringLiteral("mutter")).isEmpty() || daemon.isEmpty()) {
            problem_ = QStringLiteral("mutter or dbus-daemon is not installed");
            return false;
        }
        bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QByteArray address;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !address.contains('\n') && bus_.state() != QProcess::NotRunning) {
            bus_.waitForReadyRead(100);
            address += bus_.readAllStandardOutput();
        }
        busAddress_ = QString::fromUtf8(address).trimmed();
        if (busAddress_.isEmpty()) {
            problem_ = QStringLiteral("no session bus for mutter");
            return false;
        }
        return true;
    }

    // mutter manages the display of env_ once the root window names it.
    bool managesDisplay(const QDeadlineTimer& deadline) {
        const XWindows windows(env_);
        while (!deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
            if (windows.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QLatin1Char('#')))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void startMutter(const QProcessEnvironment& env, const QStringList& arguments) {
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStandardPaths::findExecutable(QStringLiteral("mutter")), arguments);
    }

    inline static const QString kSocket = QStringLiteral("runline-mutter");
    QTemporaryDir runtime_;
    QProcess bus_;
    QProcess server_;
    QString busAddress_;
    QProcessEnvironment env_;
    QByteArray output_;
    QString problem_;
    bool ready_ = false;
};

} // namespace rltest
