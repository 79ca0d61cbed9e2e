#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool openWithDesktop(const QString& target) {
    QUrl url(target, QUrl::TolerantMode);
    const bool looksLikePath = url.scheme().isEmpty() || url.scheme().size() == 1 || QFileInfo(target).isAbsolute();
    if (looksLikePath)
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

} // namespace platform
