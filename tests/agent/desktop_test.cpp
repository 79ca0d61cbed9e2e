// The whole system on a virtual X display: the console's send writes a Site's message file (on a
// share, or uploaded to a web server), a real RunlineAgent process shows it, and screenshots tell
// what a person at the desktop would see. The popup menu's Refresh (right click, R) makes the
// agent read a new file at once. Skipped when Xvfb is missing. Under a real window manager
// (mutter) the window manager's own account of the banner is read: its state, place and stacking.

#include "admin/console/sitesend.h"
#include "common/agentprofile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/scramble.h"
#include "common/tracelog.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"
#include "tests/support/pictures.h"
#include "tests/support/virtualdisplay.h"
#include "tests/support/waylanddesktop.h"
#include "tests/support/windowmanager.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace rl;
using rltest::countNear;

namespace {

const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// 85 % of 1280 pixels, centred; 10 % of 1024 pixels down.
constexpr int kBannerLeft = 96;
constexpr int kBannerRight = 1184;
constexpr int kBannerTop = 102;

int count(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// A share Site the console sends to, and a RunlineAgent process in a desktop session that the
// fixtures below provide.
class AgentSession : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
        SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), rltest::demoProfile());
        OpenLogFile();
        hooks.status = [](const QString&) {};
        hooks.message = [](const QString& text, int, bool) {
            ADD_FAILURE() << text.toStdString();
            return MsgAnswer::Ok;
        };
        hooks.populateCurrentOutput = [](int, int) {};
        hooks.progressWindow = [](bool) {};
        share = agentFiles.filePath(QStringLiteral("site"));
        QDir().mkpath(share);
    }

    void TearDown() override {
        stopAgent();
        CloseLogFile();
    }

    Site shareSite() const {
        return Site{QStringLiteral("Demo"), share, QStringLiteral("ACTIVE"), QStringLiteral("0"), {}, {}, share,
                    kDefaultProfileFile};
    }

    void send(Site site, const QString& kindOrCommand, const QString& text = {}) {
        MessageComposition c;
        if (kindOrCommand == QStringLiteral("CLEAR") || kindOrCommand == QStringLiteral("TERMINATE")) {
            c.isCommand = true;
            c.command = kindOrCommand;
        } else {
            c.kind = kindOrCommand;
            c.text = text;
        }
        std::vector<Site> sites = {site};
        EXPECT_EQ(SendToSites(c, sites, {true}, hooks).cells, QStringList({QStringLiteral("Yes")}));
    }

    /// The environment of a program in the session's desktop, and the session's runtime folder
    /// (where a Wayland desktop keeps its socket; the agent's instance lock lives there too).
    virtual QProcessEnvironment sessionEnvironment() const = 0;
    virtual QString runtimeFolder() const { return agentFiles.path(); }

    void startAgent(const QString& location) {
        QProcessEnvironment env = sessionEnvironment();
        env.insert(QStringLiteral("RUNLINE_COMMON_APPDATA"), agentFiles.filePath(QStringLiteral("common")));
        env.insert(QStringLiteral("RUNLINE_LOCAL_APPDATA"), agentFiles.filePath(QStringLiteral("local")));
        env.insert(QStringLiteral("TMPDIR"), agentFiles.path());
        env.insert(QStringLiteral("SystemDrive"), agentFiles.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        agent = std::make_unique<QProcess>();
        agent->setProcessEnvironment(env);
        agent->setProcessChannelMode(QProcess::ForwardedChannels);
        if (keepAgentErrors) {
            // What Qt says still goes to the test's output, and is kept for the test to read.
            agent->setProcessChannelMode(QProcess::ForwardedOutputChannel);
            agent->setReadChannel(QProcess::StandardError);
            QObject::connect(agent.get(), &QProcess::readyReadStandardError, [this] {
                const QByteArray bytes = agent->readAllStandardError();
                agentErrors += bytes;
                std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            });
        }
        agent->start(QStringLiteral(RUNLINE_AGENT_BIN),
                     {QStringLiteral("/MESSAGEFILE=") + location, QStringLiteral("/DEBUG")});
        ASSERT_TRUE(agent->waitForStarted(10000));
    }

    void stopAgent() {
        if (agent && agent->state() != QProcess::NotRunning) {
            agent->kill();
            agent->waitForFinished(5000);
        }
    }

    bool waitForExit(int ms = 20000) {
        return agent->waitForFinished(ms) && agent->exitStatus() == QProcess::NormalExit && agent->exitCode() == 0;
    }

    QString agentLog() const {
        QFile log(agentFiles.filePath(QStringLiteral("common/Quillmere/Runline Agent/RunlineAgent.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    rltest::TempDataFolders folders;
    QTemporaryDir agentFiles;
    QString share;
    SendHooks hooks;
    std::unique_ptr<QProcess> agent;
    bool keepAgentErrors = false;
    QByteArray agentErrors;
};

class SystemTest : public AgentSession {
protected:
    void SetUp() override {
        display = std::make_unique<rltest::VirtualDisplay>(kScreenWidth, kScreenHeight);
        if (!display->running())
            GTEST_SKIP() << display->problem().toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "ImageMagick's import or xdotool is not installed";
        AgentSession::SetUp();
    }

    QProcessEnvironment sessionEnvironment() const override { return display->environment(); }

    /// The menu's Refresh: a right click on the banner, then its key.
    void refresh() {
        display->click(kScreenWidth / 2, kBannerTop + 4, 3);
        QThread::msleep(500);
        display->xdotool({QStringLiteral("key"), QStringLiteral("r")});
    }

    QRect bannerRows(const QImage& shot) const {
        return QRect(kBannerLeft, kBannerTop, kBannerRight - kBannerLeft, 12).intersected(shot.rect());
    }

    /// Waits until the screen shows the banner (true) or shows none (false).
    bool waitForBanner(bool shown, int ms = 15000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            shot = display->screenshot();
            if (!shot.isNull()) {
                const QRect rows = bannerRows(shot);
                const int text = countNear(shot, rows, kYellow);
                const int coloured = count(shot, rows, kNavy) + text;
                if (shown ? coloured > rows.width() * rows.height() * 9 / 10 && text > 20 : coloured == 0)
                    return true;
            }
            QThread::msleep(200);
        }
        // What the screen showed, and what the agent wrote, for the person reading the failure.
        shot.save(QDir(QDir::tempPath()).filePath(QStringLiteral("runline-desktop-failure.png")));
        ADD_FAILURE() << agentLog().toStdString();
        return false;
    }

    void expectBannerWhereThePlacementSays() {
        ASSERT_FALSE(shot.isNull());
        // Navy with yellow text inside; nothing of it left, right or above.
        EXPECT_GT(countNear(shot, QRect(kBannerLeft, kBannerTop, kBannerRight - kBannerLeft, 18), kYellow), 20);
        EXPECT_EQ(shot.pixelColor(kBannerLeft, kBannerTop + 2), kNavy);
        EXPECT_EQ(shot.pixelColor(kBannerRight - 1, kBannerTop + 2), kNavy);
        EXPECT_NE(shot.pixelColor(kBannerLeft - 1, kBannerTop + 2), kNavy);
        EXPECT_NE(shot.pixelColor(kBannerRight, kBannerTop + 2), kNavy);
        EXPECT_NE(shot.pixelColor(kScreenWidth / 2, kBannerTop - 1), kNavy);
        // No tray on this display: the button in the corner is only the poll's lamp.
        EXPECT_GT(count(shot, QRect(kBannerRight - 15, kBannerTop, 15, 30), QColor(212, 208, 200)), 0);
        shot.save(QDir(QDir::tempPath()).filePath(QStringLiteral("runline-desktop-test.png")));
    }

    std::unique_ptr<rltest::VirtualDisplay> display;
    QImage shot;
};

TEST_F(SystemTest, AShareSitesMessageShowsInItsColoursAndClearTakesItAway) {
    send(shareSite(), QStringLiteral("Info"), QStringLiteral("The canteen closes early today"));
    startAgent(share);
    ASSERT_TRUE(waitForBanner(true)) << "no banner on the screen";
    expectBannerWhereThePlacementSays();

    send(shareSite(), QStringLiteral("CLEAR"));
    refresh();
    EXPECT_TRUE(waitForBanner(false)) << "the banner is still on the screen";
    EXPECT_EQ(agent->state(), QProcess::Running);
}

TEST_F(SystemTest, TerminateEndsTheAgent) {
    send(shareSite(), QStringLiteral("Info"), QStringLiteral("Going away soon"));
    startAgent(share);
    ASSERT_TRUE(waitForBanner(true));
    send(shareSite(), QStringLiteral("TERMINATE"));
    refresh();
    EXPECT_TRUE(waitForExit());

    // Started again while the same file stands, it ends at its first poll.
    startAgent(share);
    EXPECT_TRUE(waitForExit());
}

TEST_F(SystemTest, AWebSitesUploadedMessageShowsAndTerminateEndsTheAgent) {
    rltest::HttpServer web;
    const Site site{QStringLiteral("Web"),  web.url(QStringLiteral("/site")), QStringLiteral("ACTIVE"),
                    QStringLiteral("2"),    QStringLiteral("poster"),       ScrambleString(QStringLiteral("pw"), 0),
                    web.url(QStringLiteral("/site/recv.php")), kDefaultProfileFile};
    send(site, QStringLiteral("Info"), QStringLiteral("Served over the web"));
    ASSERT_TRUE(web.file(QStringLiteral("/site/runlinemessage.rnl")).has_value());
    startAgent(web.url(QStringLiteral("/site")));
    ASSERT_TRUE(waitForBanner(true)) << "no banner on the screen";
    expectBannerWhereThePlacementSays();

    send(site, QStringLiteral("CLEAR"));
    refresh();
    EXPECT_TRUE(waitForBanner(false));

    send(site, QStringLiteral("TERMINATE"));
    startAgent(web.url(QStringLiteral("/site")));
    EXPECT_TRUE(waitForExit());
}

// ---------------------------------------------------------------------------------------------
// The tray

class TrayTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (IsSkipped())
            return;
        if (!display->startTray())
            GTEST_SKIP() << "trayer is not installed or no tray came up";
    }

    // The tray icon: 24 pixels square at the right end of the tray along the bottom edge.
    QRect trayIconArea() const { return QRect(kScreenWidth - 24, kScreenHeight - 24, 24, 24); }
};

TEST_F(TrayTest, SendToTrayDocksTheIconAndOnlyADoubleClickRestores) {
    send(shareSite(), QStringLiteral("Info"), QStringLiteral("Put me away"));
    startAgent(share);
    ASSERT_TRUE(waitForBanner(true));
    const QImage before = display->screenshot().copy(trayIconArea());

    // The Send to Tray button: the banner's bottom right corner.
    int bottom = kBannerTop;
    while (bottom + 1 < shot.height() && shot.pixelColor(kBannerLeft, bottom + 1) == kNavy)
        ++bottom;
    display->click(kBannerRight - 6, bottom - 5);
    ASSERT_TRUE(waitForBanner(false)) << "the banner did not go to the tray";
    QThread::msleep(500);
    const QImage docked = display->screenshot().copy(trayIconArea());
    EXPECT_NE(docked, before) << "no icon in the tray";

    // A single click and a right click leave it in the tray.
    display->click(trayIconArea().center().x(), trayIconArea().center().y(), 1);
    QThread::msleep(1500);
    display->click(trayIconArea().center().x(), trayIconArea().center().y(), 3);
    QThread::msleep(1500);
    display->xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitForBanner(false, 500));

    display->click(trayIconArea().center().x(), trayIconArea().center().y(), 1, 2);
    EXPECT_TRUE(waitForBanner(true)) << "a double-click did not bring the banner back";
}

// ---------------------------------------------------------------------------------------------
// A Wayland desktop (weston), with and without an X display for X programs

template <rltest::WaylandDesktop::XDisplay X>
class WaylandSession : public AgentSession {
protected:
    void SetUp() override {
        desktop = std::make_unique<rltest::WaylandDesktop>(kScreenWidth, kScreenHeight, X);
        if (!desktop->running())
            GTEST_SKIP() << desktop->problem().toStdString();
        keepAgentErrors = true;
        AgentSession::SetUp();
    }

    QProcessEnvironment sessionEnvironment() const override { return desktop->environment(); }
    QString runtimeFolder() const override { return desktop->runtimeFolder(); }

    /// Waits while the agent runs, taking in what it writes to its error output.
    void wait(int ms) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && agent->state() == QProcess::Running)
            agent->waitForReadyRead(50);
    }

    int opacityWarnings() const { return agentErrors.count("does not support setting window opacity"); }
    int waylandNotes() const { return agentLog().count(QStringLiteral("can neither place itself nor stay above")); }

    std::unique_ptr<rltest::WaylandDesktop> desktop;
};

using OnWaylandWithXWayland = WaylandSession<rltest::WaylandDesktop::WithXWayland>;
using OnWaylandOnly = WaylandSession<rltest::WaylandDesktop::WaylandOnly>;

TEST_F(OnWaylandWithXWayland, TheBannerIsAnXWindowOnTheXWaylandDisplay) {
    send(shareSite(), QStringLiteral("Info"), QStringLiteral("Shown through XWayland"));
    startAgent(share);
    QString window;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !window.contains(QStringLiteral("IsViewable"))) {
        wait(200);
        window = desktop->run(QStringLiteral("xwininfo"), {QStringLiteral("-display"), desktop->xDisplay(),
                                                           QStringLiteral("-name"), QStringLiteral("Runline Agent")});
    }
    EXPECT_TRUE(window.contains(QStringLiteral("Map State: IsViewable")))
        << "no banner window on the X display " << desktop->xDisplay().toStdString() << "\n"
        << window.toStdString() << agentLog().toStdString();
    // As wide as the profile makes it on this screen.
    EXPECT_TRUE(window.contains(QStringLiteral("Width: %1\n").arg(kBannerRight - kBannerLeft))) << window.toStdString();
    wait(2000);
    EXPECT_EQ(waylandNotes(), 0);
    EXPECT_EQ(opacityWarnings(), 0);
    EXPECT_EQ(agent->state(), QProcess::Running);
}

TEST_F(OnWaylandOnly, TheMessageShowsAndTheAgentNotesOnceThatTheBannerCannotPlaceItself) {
    send(shareSite(), QStringLiteral("Info"), QStringLiteral("Shown without an X display"));
    startAgent(share);
    // The compositor places the window; somewhere on the output, the banner in its colours.
    QImage shot;
    bool shown = false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !shown) {
        wait(300);
        shot = desktop->screenshot();
        // The navy strip, and the text scrolled into it from its right end (the poll's lamp left out).
        QRect strip;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                if (shot.pixelColor(x, y) == kNavy)
                    strip |= QRect(x, y, 1, 1);
        shown = strip.width() >= kBannerRight - kBannerLeft - 2 &&
                countNear(shot, strip.adjusted(0, 0, -30, 0), kYellow) > 20;
    }
    if (!shot.isNull())
        shot.save(QDir(QDir::tempPath()).filePath(QStringLiteral("runline-wayland-test.png")));
    EXPECT_TRUE(shown) << "no banner on the output\n" << agentLog().toStdString();
    // The fade up is behind it; a few more steps of the scroll.
    wait(2000);
    EXPECT_EQ(waylandNotes(), 1) << agentLog().toStdString();
    EXPECT_EQ(opacityWarnings(), 0);
    EXPECT_EQ(agent->state(), QProcess::Running);
}

// ---------------------------------------------------------------------------------------------
// Under a real window manager: mutter, as the X11 window manager on Xvfb and as a headless Wayland
// compositor with XWayland, with a maximized window of another program beneath the banner

enum class MutterSession { X11, WaylandWithXWayland };

template <MutterSession K>
class UnderMutter : public AgentSession {
protected:
    void SetUp() override {
        if constexpr (K == MutterSession::X11) {
            display = std::make_unique<rltest::VirtualDisplay>(kScreenWidth, kScreenHeight);
            if (!display->running())
                GTEST_SKIP() << display->problem().toStdString();
            mutter = std::make_unique<rltest::Mutter>(*display);
        } else {
            mutter = std::make_unique<rltest::Mutter>(kScreenWidth, kScreenHeight);
        }
        if (!mutter->running())
            GTEST_SKIP() << mutter->problem().toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        AgentSession::SetUp();
        windows = std::make_unique<rltest::XWindows>(mutter->environment());
        other = std::make_unique<rltest::MaximizedWindow>(QStringLiteral(RUNLINE_TEST_WINDOW_BIN), mutter->environment(),
                                                          QStringLiteral("Another program"));
        ASSERT_FALSE(other->id().isEmpty()) << "the other program's window was not maximized";
    }

    void TearDown() override {
        AgentSession::TearDown();
        other.reset();
    }

    QProcessEnvironment sessionEnvironment() const override { return mutter->environment(); }
    QString runtimeFolder() const override {
        return K == MutterSession::X11 ? AgentSession::runtimeFolder() : mutter->runtimeFolder();
    }

    /// The menu's Refresh: a right click on the banner where it stands, then its key.
    void refresh(const QPoint& bannerAt) {
        windows->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(kScreenWidth / 2),
                                                 QString::number(bannerAt.y() + 4)});
        QThread::msleep(100);
        windows->run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
        QThread::msleep(500);
        windows->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("r")});
    }

    /// After a message: the banner where the profile places it and above the maximized window,
    /// also once that window has been clicked (which makes it active and raises it).
    void expectOnTopAt(const QPoint& where) {
        const QString banner = windows->waitUntilPlaced(QStringLiteral("Runline Agent"), where);
        ASSERT_FALSE(banner.isEmpty()) << "no opaque banner at " << where.x() << "," << where.y() << ": "
                                       << windows->describe(QStringLiteral("Runline Agent")).toStdString() << "\n"
                                       << agentLog().toStdString();
        EXPECT_EQ(windows->onTopProblem(banner, where, other->id(), QPoint(kScreenWidth / 2, kScreenHeight - 100)),
                  QString());
    }

    /// Two messages in a row, the second lower down the screen.
    void twoMessages() {
        send(shareSite(), QStringLiteral("Info"), QStringLiteral("First, where the profile says"));
        startAgent(share);
        const QPoint first(kBannerLeft, kBannerTop);
        {
            SCOPED_TRACE("the first message");
            expectOnTopAt(first);
        }
        // 50 % of 1024 pixels down.
        AgentSettingsRecord profile = rltest::demoProfile();
        profile.YAXISOFFSETPERCENT = 50;
        ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), profile));
        send(shareSite(), QStringLiteral("Info"), QStringLiteral("Second, further down"));
        refresh(first);
        {
            SCOPED_TRACE("the second message");
            expectOnTopAt(QPoint(kBannerLeft, 512));
        }
        EXPECT_EQ(agent->state(), QProcess::Running);
    }

    std::unique_ptr<rltest::VirtualDisplay> display;
    std::unique_ptr<rltest::Mutter> mutter;
    std::unique_ptr<rltest::XWindows> windows;
    std::unique_ptr<rltest::MaximizedWindow> other;
};

using UnderMutterOnX11 = UnderMutter<MutterSession::X11>;
using UnderMutterOnWayland = UnderMutter<MutterSession::WaylandWithXWayland>;

TEST_F(UnderMutterOnX11, AfterEveryMessageTheBannerIsOnTopAndWhereTheProfileSays) {
    twoMessages();
}

TEST_F(UnderMutterOnWayland, AfterEveryMessageTheBannerIsOnTopAndWhereTheProfileSays) {
    twoMessages();
}

} // namespace
