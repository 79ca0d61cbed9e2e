#include "common/shellproc.h"

#include "common/blockingjobs.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/userinputhold.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <QFileInfo>
#include <QUrl>

namespace rl {

bool ShellOpen(const QString& target) {
    if (target.trimmed().isEmpty())
        return false;
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    const bool isAddress = scheme.size() > 1 && scheme != QLatin1String("file");
    if (!isAddress) {
        const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : localPath(target);
        if (!QFileInfo::exists(path))
            return false;
        return seams().openDocument(path);
    }
    return seams().openDocument(target);
}

bool openWithDesktopProgram(const QString& target) {
    // Qt's own desktop services (no opener installed) stay on the window's thread.
    if (!platform::hasDesktopOpener() || !QCoreApplication::instance())
        return platform::openWithDesktop(target);
    try {
        // The opener is awaited for up to two seconds: held, as every wait of the console is.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return waitOffThreadHeld([target] { return platform::openWithDesktop(target); });
        return waitOffThread([target] { return platform::openWithDesktop(target); });
    } catch (const WaitAbandoned&) {
        return false; // the program is ending
    }
}

void SleepSeconds(float seconds) {
    const double ms = RoundHalfEven(static_cast<double>(seconds) * 1000.0);
    seams().sleepMs(ms > 0 ? static_cast<int>(qMin(ms, 2147483647.0)) : 0);
}

} // namespace rl
