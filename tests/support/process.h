#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace rltest {

/// The proxy variables a developer's shell may set; test traffic and the programs tests start
/// never go through a proxy the shell names.
inline constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
                                                  "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"};

inline void removeProxies(QProcessEnvironment& env) {
    for (const char* name : kProxyVariables)
        env.remove(QString::fromLatin1(name));
}

/// Runs a helper program (xprop, xdotool, a screenshot tool) to its end in this environment and
/// folder; its standard output, empty when it did not finish.
inline QByteArray programOutput(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                                const QString& folder = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        return {};
    return process.readAllStandardOutput();
}

/// Ends a helper program a test started: asked first, so it can tidy up (a display server removes
/// its socket and lock file), killed when it does not go.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

/// The second run of a test program, told what to do by the first: runs the event loop and hands
/// each line of its standard input to command, until command returns false, the input ends, or
/// ms have passed.
inline void answerStandardInput(const std::function<bool(const QByteArray& line)>& command, int ms) {
    QEventLoop loop;
    QFile standardInput;
    if (!standardInput.open(stdin, QIODevice::ReadOnly))
        return;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        if (!command(standardInput.readLine().trimmed())) {
            input.setEnabled(false);
            loop.quit();
        }
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace rltest
