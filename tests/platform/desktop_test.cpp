/*
 * Checks platform::desktop::isFullScreenWindowInFront against a private Xvfb server. SetUp starts
 * Xvfb, reads the display number it prints, points DISPLAY at it and opens an XCB connection with
 * the EWMH atoms loaded; TearDown closes the connection, stops the server and puts DISPLAY back.
 * Each test makes windows with window(), marks one active with activate() and then asks the
 * function under test. TwoMonitorTest widens the screen and registers two RandR monitors before
 * its test runs, and a last test points DISPLAY at a display where no server is expected.
 */
#include "platform/desktop.h"
#include "tests/support/testsupport.h"

#include <QProcess>
#include <cstring>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

// The full-screen test against a real X server: Xvfb on a display number of its own choosing.
// The test plays the window manager, setting the root window's _NET_ACTIVE_WINDOW itself.

namespace {

// qgetenv gives an empty value both for an unset and an empty DISPLAY, and either way the variable
// is removed rather than set to an empty string.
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
        // A skip from SetUp still runs TearDown, which then finds conn_ null and the server not
        // running.
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        server_.setProgram(xvfb);
        // With -displayfd 1, Xvfb picks a free display number and writes it, ended by a newline,
        // to its standard output, which QProcess captures.
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), screenSize_, QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        server_.start();
        QByteArray display;
        // The number may arrive in pieces, so reads accumulate until the newline; each wait lasts
        // up to 10 seconds, and a false return ends the loop.
        while (!display.contains('\n') && server_.waitForReadyRead(10000))
            display += server_.readAllStandardOutput();
        if (!display.contains('\n'))
            GTEST_SKIP() << "Xvfb did not start";
        oldDisplay_ = qgetenv("DISPLAY");
        // For example, output "99\n" becomes DISPLAY ":99", and xcb_connect with a null name reads
        // DISPLAY and fills in screenNumber_.
        qputenv("DISPLAY", ":" + display.trimmed());
        conn_ = xcb_connect(nullptr, &screenNumber_);
        ASSERT_EQ(xcb_connection_has_error(conn_), 0);
        ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(conn_, &ewmh_), nullptr));
        // ewmh_.screens is indexed by screen number, and screen_->root is the window the
        // active-window property lives on.
        screen_ = ewmh_.screens[screenNumber_];
    }

    void TearDown() override {
        if (conn_) {
            xcb_ewmh_connection_wipe(&ewmh_);
            xcb_disconnect(conn_);
        }
        // DISPLAY is restored only in this branch, once the server has been asked to stop and
        // given up to 5 seconds to exit.
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(5000);
            restoreDisplay(oldDisplay_);
        }
    }

    // Creates an unmapped top-level window that lives until the server stops; with desktopType its
    // _NET_WM_WINDOW_TYPE is set to the single atom _NET_WM_WINDOW_TYPE_DESKTOP.
    xcb_window_t window(uint16_t height, bool desktopType = false, int16_t x = 0, int16_t y = 0, uint16_t width = 1024) {
        const xcb_window_t id = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, id, screen_->root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        if (desktopType)
            xcb_ewmh_set_wm_window_type(&ewmh_, id, 1, &ewmh_._NET_WM_WINDOW_TYPE_DESKTOP);
        return id;
    }

    void activate(xcb_window_t id) {
        // The root window's _NET_ACTIVE_WINDOW is written here, in place of a window manager.
        xcb_ewmh_set_active_window(&ewmh_, screenNumber_, id);
        // A round trip: the property is set before the code under test reads it.
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    /// A RandR monitor of the screen, named and placed as given. The request is put together
    /// here: the library's own SetMonitor call sends a length the server refuses.
    void addMonitor(const char* name, int16_t x, int16_t y, uint16_t width, uint16_t height) {
        const auto atom = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        ASSERT_NE(atom, nullptr);
        // The RandR version is asked for first, with the reply thrown away, before any SetMonitor
        // request is sent.
        free(xcb_randr_query_version_reply(conn_, xcb_randr_query_version(conn_, 1, 5), nullptr));
        struct {
            uint8_t major, minor;
            uint16_t length;
            xcb_window_t window;
            xcb_randr_monitor_info_t info;
        } request {};
        request.window = screen_->root;
        request.info.name = atom->atom;
        request.info.x = x;
        request.info.y = y;
        request.info.width = width;
        request.info.height = height;
        free(atom);
        // Two spare entries come before the request, because xcb_send_request needs room ahead of
        // the vector it is given; parts[3] stays empty with zero length.
        iovec parts[4] {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        // Two parts are counted and the request is marked void, since SetMonitor sends no reply;
        // the header bytes left zero in the struct are filled in by xcb_send_request.
        xcb_protocol_request_t protocol {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        xcb_send_request(conn_, XCB_REQUEST_CHECKED, parts + 2, &protocol);
        ASSERT_EQ(xcb_connection_has_error(conn_), 0);
        // This round trip makes the server handle the monitor before any test asks about it.
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    // Xvfb's screen as width x height x depth; TwoMonitorTest changes it before calling
    // DesktopTest::SetUp.
    QString screenSize_ = QStringLiteral("1024x768x24");
    QProcess server_;
    QByteArray oldDisplay_;
    xcb_connection_t* conn_ = nullptr;
    int screenNumber_ = 0;
    xcb_ewmh_connection_t ewmh_ {};
    xcb_screen_t* screen_ = nullptr;
};

TEST_F(DesktopTest, FullScreenIsAnActiveWindowAsHighAsTheScreen) {
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront()) << "no active window yet";

    // A window exactly as high as the 768-pixel screen counts as full screen, while one 700 high
    // does not.
    activate(window(768));
    EXPECT_TRUE(platform::desktop::isFullScreenWindowInFront());

    activate(window(700));
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());

    // A desktop-type window as high as the screen is still refused, and so are the root window and
    // no window at all.
    activate(window(768, true));
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront()) << "the desktop's own window";

    activate(screen_->root);
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());

    activate(XCB_NONE);
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());
}

// The agent asks at each of its ticks, for hours: every question ends its connection to the
// display.
TEST_F(DesktopTest, ManyQuestionsLeaveNoDescriptor) {
    activate(window(768));
    // The first call happens before the count, so anything a first call opens and keeps is not
    // charged to the loop.
    ASSERT_TRUE(platform::desktop::isFullScreenWindowInFront());
    const int before = rltest::openDescriptors();
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(platform::desktop::isFullScreenWindowInFront()) << "question " << i;
    EXPECT_EQ(rltest::openDescriptors(), before);
}

// Two monitors of different heights side by side: 1280 x 1024 and, to its right, 1024 x 768.
class TwoMonitorTest : public DesktopTest {
protected:
    void SetUp() override {
        // 2304 is 1280 plus 1024 side by side, and 1024 is the taller monitor's height.
        screenSize_ = QStringLiteral("2304x1024x24");
        DesktopTest::SetUp();
        // GTEST_SKIP in the base SetUp only leaves that function, so this SetUp checks for a skip
        // itself before adding monitors.
        if (IsSkipped())
            return;
        addMonitor("RUNLINE-LEFT", 0, 0, 1280, 1024);
        addMonitor("RUNLINE-RIGHT", 1280, 0, 1024, 768);
    }
};

TEST_F(TwoMonitorTest, FullScreenIsAsHighAsTheMonitorTheWindowIsOn) {
    const struct {
        const char* name;
        int16_t x, y;
        uint16_t width, height;
        bool fullScreen;
    } cases[] = {
        {"full screen on the smaller monitor", 1280, 0, 1024, 768, true},
        {"full screen on the larger monitor", 0, 0, 1280, 1024, true},
        {"as high as the smaller monitor, on the larger one", 0, 0, 1280, 768, false},
        {"a window on the smaller monitor, not as high", 1300, 10, 900, 700, false},
        {"as high as the whole screen, on the smaller monitor", 1280, 0, 1024, 1024, false},
    };
    // Windows from earlier cases are never destroyed, so only the one activated last counts; the
    // third and fifth cases show that a monitor's height is needed, neither another monitor's nor
    // the whole screen's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activate(window(c.height, false, c.x, c.y, c.width));
        EXPECT_EQ(platform::desktop::isFullScreenWindowInFront(), c.fullScreen);
    }
}

TEST(Desktop, NoDisplayMeansNoFullScreenWindow) {
    const QByteArray old = qgetenv("DISPLAY");
    // The display number is one where no server is expected, and the call must answer false rather
    // than fail; restoreDisplay puts DISPLAY back for later tests.
    qputenv("DISPLAY", ":7391");
    EXPECT_FALSE(platform::desktop::isFullScreenWindowInFront());
    restoreDisplay(old);
}

} // namespace
