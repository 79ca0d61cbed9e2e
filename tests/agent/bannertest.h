#pragma once

// A real banner window with its poll, started on a share Site in a temporary folder, with a fake
// clock (fades and waits cost no time) and the desktop's tray and popup menu under the test's
// control.

#include "agent/agentcore.h"
#include "agent/agentglobals.h"
#include "agent/frmMenu.h"
#include "agent/frmRunlineAgent.h"
#include "common/mcf.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace rltest {

/// A message file: yellow on navy, 85 %, 20 ms steps, no expiry; `changes` replaces lines by
/// their number.
inline QStringList bannerMessage(const std::map<int, QString>& changes = {}) {
    QStringList lines = rl::mcf::toCurrentLayout({QStringLiteral("Info"), QStringLiteral("Hello banner")});
    const std::map<int, QString> base = {
        {3, QStringLiteral("TIME OFF")}, {4, QStringLiteral("TIMEOUT NEVER")}, {5, QStringLiteral("65535")},
        {6, QStringLiteral("8388608")},  {7, QStringLiteral("130")},           {8, QStringLiteral("85")},
        {9, QStringLiteral("DejaVu Sans")}, {10, QStringLiteral("12")},        {11, QStringLiteral("0")},
        {13, QStringLiteral("0")},       {14, QStringLiteral("0")},            {15, QStringLiteral("1")},
        {16, QStringLiteral("20")},      {17, QStringLiteral("0")},            {20, QStringLiteral("0")},
        {23, QStringLiteral("0")},       {25, QStringLiteral("0")},            {26, QStringLiteral("0")},
        {27, QStringLiteral("0")},       {29, rl::mcf::kNeverText}};
    for (const auto& [line, value] : base)
        lines[line - 1] = value;
    for (const auto& [line, value] : changes)
        lines[line - 1] = value;
    return lines;
}

/// Counts the times a window is hidden (withdrawn from the window manager).
class HideCounter : public QObject {
public:
    explicit HideCounter(QWidget* window) { window->installEventFilter(this); }
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        hides += event->type() == QEvent::Hide;
        return false;
    }
};

class BannerTest : public testing::Test {
protected:
    void SetUp() override {
        qputenv("SystemDrive", systemDrive_.path().toUtf8());
        qputenv("TMPDIR", temp_.path().toUtf8());
        rl::seams().exitProgram = [this](int code) { exitCode = code; };
        realTray_ = rl::systemTrayAvailable;
        rl::systemTrayAvailable = [this] { return trayAvailable; };
        rl::agent::frmMenu::popupSeam = [this](rl::agent::frmMenu& menu, const QPoint&) {
            shownMenus.push_back(visibleItems(menu));
            if (choose)
                choose(menu);
        };
        banner = std::make_unique<rl::agent::frmRunlineAgent>();
        banner->core().fullScreenTest = [] { return false; };
        banner->core().localAddresses = [] { return QStringLiteral("192.168.1.10"); };
    }

    void TearDown() override {
        banner.reset();
        rl::agent::frmMenu::resetPopupSeam();
        rl::systemTrayAvailable = realTray_;
        qunsetenv("SystemDrive");
        qunsetenv("TMPDIR");
    }

    /// Starts the agent on the Site with this message in place.
    void start(const QStringList& lines = bannerMessage()) {
        writeMcf(lines);
        ASSERT_TRUE(banner->core().start(QStringLiteral("/MESSAGEFILE=") + site_.path() + QStringLiteral(" /DEBUG")));
        waitForPoll();
    }

    void writeMcf(const QStringList& lines) {
        const QString path = site_.filePath(rl::mcf::kFileName);
        rl::writeTextLines(path, lines);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++fileVersion_), QFileDevice::FileModificationTime);
    }

    void waitForPoll() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !banner->core().pollInProgress(); }, 30000));
    }

    void poll() {
        banner->core().refresh();
        waitForPoll();
    }

    /// Runs action once, at the n-th (1-based) fade step from now: what a fade's pumped events
    /// would run at that moment. The clock still moves at every step.
    void atFadeStep(int n, std::function<void()> action) {
        auto steps = std::make_shared<int>(0);
        rl::seams().sleepMs = [sleep = rl::seams().sleepMs, steps, n, action = std::move(action)](int ms) {
            if (++*steps == n)
                action();
            sleep(ms);
        };
    }

    /// Lets the work that waited for the end of a fade run.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    /// The captions of the menu's visible entries, separators as "-", the monitors indented.
    static QStringList visibleItems(const rl::agent::frmMenu& menu) {
        QStringList items;
        for (int i = 1; i <= 13; ++i) {
            const QAction* item = menu.mnuShowRunlineItem[i];
            if (!item->isVisible())
                continue;
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
            if (i == 11)
                for (int m = 1; m <= 8; ++m)
                    if (menu.mnuShowRunlineItemDisplay[m]->isVisible())
                        items << QStringLiteral("  ") + menu.mnuShowRunlineItemDisplay[m]->text();
        }
        return items;
    }

    TempDataFolders folders_;
    FakeClock clock;
    QTemporaryDir site_, systemDrive_, temp_;
    std::unique_ptr<rl::agent::frmRunlineAgent> banner;
    bool trayAvailable = true;
    std::vector<QStringList> shownMenus;
    std::function<void(rl::agent::frmMenu&)> choose;
    int exitCode = -1;
    int fileVersion_ = 0;
    std::function<bool()> realTray_;
};

} // namespace rltest
