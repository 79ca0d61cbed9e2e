#pragma once

// A Wayland desktop for desktop checks: weston's headless back end on a private socket and
// runtime folder, optionally offering X programs a display through XWayland, as the Wayland
// desktops of today do. Screenshots through weston-screenshooter (weston runs with --debug so
// that it lets a client take them). Header-only, like VirtualDisplay.
//
//   rltest::WaylandDesktop desktop(1280, 1024, rltest::WaylandDesktop::WithXWayland);
//   if (!desktop.running()) GTEST_SKIP() << desktop.problem();
//   QProcess agent; agent.setProcessEnvironment(desktop.environment()); ...

#include "tests/support/process.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace rltest {

class WaylandDesktop {
public:
    enum XDisplay { WithXWayland, WaylandOnly };

    WaylandDesktop(int width, int height, XDisplay x) {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty()) {
            problem_ = QStringLiteral("weston is not installed");
            return;
        }
        if (!runtime_.isValid()) {
            problem_ = QStringLiteral("no runtime folder for weston");
            return;
        }
        QStringList arguments = {QStringLiteral("--backend=headless-backend.so"),
                                 QStringLiteral("--socket=") + kSocket,
                                 QStringLiteral("--width=%1").arg(width),
                                 QStringLiteral("--height=%1").arg(height),
                                 QStringLiteral("--use-pixman"),
                                 QStringLiteral("--idle-time=0"),
                                 QStringLiteral("--debug"),
                                 QStringLiteral("--log=") + logPath()};
        if (x == WithXWayland)
            arguments << QStringLiteral("--xwayland");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(weston, arguments);

        // Ready once its socket is there and, with XWayland, once it names the X display.
        static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(100);
            server_.readAll();
            if (!QFileInfo::exists(QDir(runtime_.path()).filePath(kSocket)))
                continue;
            if (x == WaylandOnly) {
                ready_ = true;
                break;
            }
            const QRegularExpressionMatch m = listening.match(log());
            if (m.hasMatch()) {
                xDisplay_ = m.captured(1);
                ready_ = true;
                break;
            }
        }
        if (!ready_)
            problem_ = QStringLiteral("weston did not start: ") + log().right(2000);
    }

    ~WaylandDesktop() { stopProcess(server_); }

    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    bool running() const { return ready_; }
    QString runtimeFolder() const { return runtime_.path(); }
    QString problem() const { return problem_; }
    /// The X display XWayland offers; empty on a Wayland-only desktop.
    QString xDisplay() const { return xDisplay_; }

    /// The environment of a program in this desktop's session, as a Wayland desktop sets it: no
    /// platform chosen for Qt, no proxies.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_SOCKET"})
            env.remove(QString::fromLatin1(name));
        removeProxies(env);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        if (!xDisplay_.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), xDisplay_);
        return env;
    }

    /// A program in this session with these arguments; its standard output.
    QString run(const QString& program, const QStringList& arguments, const QString& folder = {}) const {
        return QString::fromUtf8(programOutput(program, arguments, environment(), folder));
    }

    /// The whole output as it is now; a null image when it could not be taken.
    QImage screenshot() const {
        QTemporaryDir folder;
        if (!folder.isValid())
            return {};
        run(QStringLiteral("weston-screenshooter"), {}, folder.path());
        const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        if (shots.isEmpty())
            return {};
        return QImage(QDir(folder.path()).filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
    }

    QString log() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString logPath() const { return QDir(runtime_.path()).filePath(QStringLiteral("weston.log")); }

    inline static const QString kSocket = QStringLiteral("runline-wayland");
    QTemporaryDir runtime_;
    QProcess server_;
    QString xDisplay_;
    QString problem_;
    bool ready_ = false;
};

} // namespace rltest
