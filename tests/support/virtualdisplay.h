#pragma once

// A virtual X display for desktop checks and benchmarks: Xvfb on a display number it picks
// itself, optionally a system tray (trayer), screenshots through ImageMagick and mouse and keys through
// xdotool. Header-only, so benchmark programs can use it without the test main.
//
//   rltest::VirtualDisplay x(1280, 1024);
//   if (!x.running()) GTEST_SKIP() << x.problem();
//   QProcess agent; agent.setProcessEnvironment(x.environment()); ...
//   QImage shot = x.screenshot();

#include "tests/support/process.h"

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

namespace rltest {

class VirtualDisplay {
public:
    VirtualDisplay(int width, int height) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            problem_ = QStringLiteral("Xvfb is not installed");
            return;
        }
        // -displayfd: Xvfb picks a free display number and tells it on standard output.
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-br")});
        QByteArray number;
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() && !number.contains('\n') && server_.state() != QProcess::NotRunning) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            problem_ = QStringLiteral("Xvfb did not start");
            return;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    ~VirtualDisplay() {
        stopProcess(tray_);
        stopProcess(server_);
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool running() const { return !display_.isEmpty(); }
    QString problem() const { return problem_; }
    QString display() const { return display_; }

    /// The environment for a program on this display (the xcb platform, no proxies).
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        removeProxies(env);
        return env;
    }

    /// A system tray at the bottom right corner, icons 24 pixels high. False when trayer is
    /// missing or no tray came up.
    bool startTray() {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            return false;
        tray_.setProcessEnvironment(environment());
        tray_.start(trayer, {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                             QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                             QStringLiteral("false"), QStringLiteral("--transparent"), QStringLiteral("false")});
        if (!tray_.waitForStarted(5000))
            return false;
        // The tray is there once it owns the selection that tray icons look for.
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")})
                    .trimmed()
                    .size() > 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    /// The whole screen as it is now; a null image when it could not be taken. ImageMagick's
    /// import reads every window in its own visual, as the screen shows them.
    QImage screenshot() const {
        return QImage::fromData(runBytes(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                                    QStringLiteral("png:-")}),
                                "PNG")
            .convertToFormat(QImage::Format_RGB32);
    }

    /// xdotool with these arguments on this display; its standard output.
    QString xdotool(const QStringList& arguments) const {
        return QString::fromUtf8(runBytes(QStringLiteral("xdotool"), arguments));
    }
    void click(int x, int y, int button = 1, int repeat = 1) const {
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
        QThread::msleep(100);
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("--delay"),
                 QStringLiteral("80"), QString::number(button)});
    }

private:
    QByteArray runBytes(const QString& program, const QStringList& arguments) const {
        return programOutput(program, arguments, environment());
    }
    QString run(const QString& program, const QStringList& arguments) const {
        return QString::fromUtf8(runBytes(program, arguments));
    }
    QProcess server_;
    QProcess tray_;
    QString display_;
    QString problem_;
};

} // namespace rltest
