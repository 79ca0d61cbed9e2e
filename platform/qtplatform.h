#pragma once

#include <QByteArray>

#include <vector>

namespace platform {

/// The command line that both programs hand to QApplication: their own, with Qt's X platform
/// chosen when the session offers an X display. Both programs are X programs: a banner places
/// itself and stays above the other windows only through an X window manager, which a Wayland
/// desktop offers them through XWayland. Without an X display, Wayland (a message must still be
/// seen); a platform the user chose (QT_QPA_PLATFORM, -platform) stands. Also quiets the one
/// warning Qt repeats on every fade step where a platform cannot make windows translucent.
/// Make it before QApplication and keep it as long as the application lives.
class QtPlatformArguments {
public:
    QtPlatformArguments(int argc, char** argv);
    QtPlatformArguments(const QtPlatformArguments&) = delete;
    QtPlatformArguments& operator=(const QtPlatformArguments&) = delete;

    int& argc() { return argc_; }
    char** argv() { return argv_.data(); }

private:
    int argc_ = 0;
    std::vector<char*> argv_;
    QByteArray platformSwitch_ = "-platform";
    QByteArray platform_;
};

/// False where the running Qt platform leaves a window's place and stacking to the compositor
/// (Wayland): there a window can neither place itself nor stay above the others.
bool windowsPlaceThemselves();

} // namespace platform
