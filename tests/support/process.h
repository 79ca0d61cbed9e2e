#pragma once

#include <QProcess>

namespace rltest {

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

} // namespace rltest
