#include "platform/desktop.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

// The full-screen test against a real X server: Xvfb on a display number of its own choosing.
// The test plays the window manager, setting the root window's _NET_ACTIVE_WINDOW itself.

namespace {

void restoreDisplay(const QByteArray& old) {
    if (old.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", old);
}

class DesktopTest : public testing::Test {
protected:
    void SetUp() override {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        server_.setProgram(xvfb);
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        server_.start();
        QByteArray display;
        while (!display.contains('\n') && server_.waitForReadyRead(10000))
            display += server_.readAllStandardOutput();
        if (!display.contains('\n'))
            GTEST_SKIP() << "Xvfb did not start";
        oldDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":" + display.trimmed());
        conn_ = xcb_connect(nullptr, &screenNumber_);
        ASSERT_EQ(xcb_connection_has_error(conn_), 0);
        ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(conn_, &ewmh_), nullptr));
        screen_ = ewmh_.screens[screenNumber_];
    }

    void TearDown() override {
        if (conn_) {
            xcb_ewmh_connection_wipe(&ewmh_);
            xcb_disconnect(conn_);
        }
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(5000);
            restoreDisplay(oldDisplay_);
        }
    }

    xcb_window_t window(uint16_t height, bool desktopType = false) {
        const xcb_window_t id = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, 1024, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        if (desktopType)
            xcb_ewmh_set_wm_window_type(&ewmh_, id, 1, &ewmh_._NET_WM_WINDOW_TYPE_DESKTOP);
        return id;
    }

    void activate(xcb_window_t id) {
        xcb_ewmh_set_active_window(&ewmh_, screenNumber_, id);
        // A round trip: the property is set before the code under test reads it.
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    QProcess server_;
    QByteArray oldDisplay_;
    xcb_connection_t* conn_ = nullptr;
    int screenNumber_ = 0;
    xcb_ewmh_connection_t ewmh_ {};
    xcb_screen_t* screen_ = nullptr;
};

TEST_F(DesktopTest, FullScreenIsAnActiveWindowAsHighAsTheScreen) {
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront()) << "no active window yet";

    activate(window(768));
    EXPECT_TRUE(platform::desktop::isFullScreenWindowInFront());

    activate(window(700));
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());

    activate(window(768, true));
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront()) << "the desktop's own window";

    activate(screen_->root);
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());

    activate(XCB_NONE);
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());
}

TEST(Desktop, NoDisplayMeansNoFullScreenWindow) {
    const QByteArray old = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":7391");
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());
    restoreDisplay(old);
}

} // namespace
