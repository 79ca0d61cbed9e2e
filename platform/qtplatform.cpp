#include "platform/qtplatform.h"

#include <QGuiApplication>
#include <QString>

#include <cstring>

namespace platform {
namespace {

// Qt's default platform on a Wayland desktop is Wayland, even where XWayland is offered.
QByteArray chosenPlatform(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    // A display that names no running server leaves Wayland to fall back on.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return "xcb;wayland";
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return "wayland";
    return {};
}

QtMessageHandler previousHandler = nullptr;

// A platform plugin without translucent windows says so at every change of a window's opacity:
// on every step of every fade. The fade goes on without it; the log need not hear it each time.
void quietOpacityWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text == QLatin1String("This plugin does not support setting window opacity"))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

QtPlatformArguments::QtPlatformArguments(int argc, char** argv) : platform_(chosenPlatform(argc, argv)) {
    argv_.assign(argv, argv + argc);
    if (!platform_.isEmpty()) {
        const auto afterProgram = argv_.begin() + (argc > 0 ? 1 : 0);
        argv_.insert(afterProgram, {platformSwitch_.data(), platform_.data()});
    }
    argc_ = static_cast<int>(argv_.size());
    argv_.push_back(nullptr);
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(quietOpacityWarning);
        return true;
    }();
    (void)installed;
}

bool windowsPlaceThemselves() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform
