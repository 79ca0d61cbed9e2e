// Every wait of the console that runs its window's events holds the window: a click and a key given
// during the wait never reach it, and the pointer is the hourglass. A wait for work off the window's
// thread is made to last until it has been probed: the work queues behind workers that the probe
// lets go.

#include "admin/console/frmRunlineAdmin.h"
#include "common/blockingjobs.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "common/userinputhold.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include "ui_frmRunlineAdmin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace rl;

namespace {

/// Keeps every worker of the pool that runs work off the window's thread busy until let go: work
/// handed to a worker meanwhile waits its turn, and the window's thread waits for it.
class BusyWorkers {
public:
    BusyWorkers() : jobs_(kWorkers) {
        for (int i = 0; i < kWorkers; ++i)
            jobs_.add([this] { free_.acquire(); });
    }
    ~BusyWorkers() {
        letGo();
        jobs_.cancelAndWait();
    }
    void letGo() {
        if (!letGo_)
            free_.release(kWorkers);
        letGo_ = true;
    }

private:
    static constexpr int kWorkers = 64; // the pool's ceiling
    QSemaphore free_;
    bool letGo_ = false;
    BlockingJobs jobs_;
};

/// A click and a key given to a control of the window; what reached it is counted.
class Probe : public QObject {
public:
    explicit Probe(QWidget& target) : target_(target) { target_.installEventFilter(this); }

    void operator()() {
        ++probes;
        const QCursor* pointer = QApplication::overrideCursor();
        hourglass = hourglass && pointer && pointer->shape() == Qt::WaitCursor;
        QTest::mouseClick(&target_, Qt::LeftButton);
        QTest::keyClick(&target_, Qt::Key_X);
    }

    int probes = 0;
    int reached = 0;
    bool hourglass = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: ++reached; break;
        default: break;
        }
        return false;
    }

private:
    QWidget& target_;
};

QStringList mcfLines(const QString& text) {
    return {"Info", text, "TIME OFF", "TIMEOUT NEVER", "0", "255", "130", "80", "Arial", "12", "0", "", "0",
            "1",    "1",  "20",       "0",             "",  "",    "0",   "0",  "0",     "0",  "0", "10", "0",
            "0",    "",   "157469363990000000"};
}

struct ConsoleWindow {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::HttpServer web;
    std::unique_ptr<frmRunlineAdmin> window;

    ConsoleWindow() {
        SetDataFolders();
        OpenLogFile();
        window = std::make_unique<frmRunlineAdmin>();
        window->show();
    }
    ~ConsoleWindow() { CloseLogFile(); }

    QString shareFolder() const { return QDir(folders.common()).filePath(QStringLiteral("sites/london")); }
    void shareSite(bool readable) const {
        const QString file = QDir(shareFolder()).filePath(QStringLiteral("runlinemessage.rnl"));
        ASSERT_TRUE(QDir().mkpath(shareFolder()));
        if (readable)
            ASSERT_TRUE(rltest::putBytes(file, joinLinesCrlf(mcfLines(QStringLiteral("London")))));
        else
            ASSERT_TRUE(QDir().mkpath(file)); // a folder where the file should be: it cannot be read
        Sites[0] = Site::fromFields({"London", shareFolder(), "ACTIVE", "0", "", "", "", "AC000000.def"});
        SiteCount = 0;
    }
    void webSite() {
        web.putFile(QStringLiteral("/paris/runlinemessage.rnl"), joinLinesCrlf(mcfLines(QStringLiteral("Paris"))));
        Sites[0] = Site::fromFields({"Paris", web.url("/paris"), "ACTIVE", "2", "", "", "", "AC000000.def"});
        SiteCount = 0;
    }
};

} // namespace

TEST(HeldWaits, AClickAndAKeyDuringEachWaitNeverReachTheWindowAndTheHourglassShows) {
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    ASSERT_TRUE(rltest::putBytes(opener, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    const struct {
        const char* name;
        std::function<void(ConsoleWindow&)> prepare;
        std::function<void(ConsoleWindow&)> wait;
        bool offThread; // a wait for work off the window's thread, else a pumping of its events
        bool asks = false; // the wait follows a question
    } cases[] = {
        {"the send's upload", [](ConsoleWindow&) {},
         [](ConsoleWindow& c) {
             waitForConsoleTransfer([host = c.web.hostPort()](const InternetContext& context) {
                 return UpdateHTTPSiteBytes(context, "bytes", host, QStringLiteral("/upload.php"),
                                            QStringLiteral("runlinemessage.rnl"), QString(), QString());
             });
         },
         true},
        {"the read-back's share step", [](ConsoleWindow& c) { c.shareSite(true); },
         [](ConsoleWindow& c) { c.window->PopulateCurrentOutput(0, 41); }, true},
        {"the read-back's fetch", [](ConsoleWindow& c) { c.webSite(); },
         [](ConsoleWindow& c) { c.window->PopulateCurrentOutput(0, 41); }, true},
        {"the start-up's status line", [](ConsoleWindow&) {},
         [](ConsoleWindow& c) { c.window->status(QStringLiteral("Loading Sites...")); }, false},
        {"the repaint after the read-back's question", [](ConsoleWindow& c) { c.shareSite(false); },
         [](ConsoleWindow& c) { c.window->PopulateCurrentOutput(0, 41); }, false, true},
        {"the update check",
         [](ConsoleWindow& c) {
             c.web.putFile(QStringLiteral("/runline.version"), "v9.9.9\r\n");
             UpdateVersionFileUrl = c.web.url(QStringLiteral("/runline.version"));
         },
         [](ConsoleWindow&) { UpdateAvailable(); }, true},
        {"the desktop opener", [](ConsoleWindow&) {},
         [](ConsoleWindow&) { openWithDesktopProgram(QStringLiteral("http://127.0.0.1:9/downloads.htm")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleWindow console;
        c.prepare(console);
        Probe probe(*console.window->ui->txtMessage);
        // Outside a wait the probe reaches the window.
        probe();
        ASSERT_GT(probe.reached, 0);
        probe.probes = 0;
        probe.reached = 0;
        probe.hourglass = true;

        int probesBeforeQuestion = -1;
        // The seams speak to this case's probe: the next case must not find them.
        const Seams before = seams();
        const auto restoreSeams = qScopeGuard([&before] { seams() = before; });
        seams().messageBox = [&](const MessageBoxRequest& request) {
            probesBeforeQuestion = probe.probes;
            return request.buttons == MsgButtons::YesNoCancel ? MsgAnswer::No : MsgAnswer::Ok;
        };
        seams().pumpEvents = [&probe] {
            probe();
            QCoreApplication::processEvents();
        };
        // In every wait for work off the window's thread; the first lets that work go on.
        std::unique_ptr<BusyWorkers> busy;
        int probedOffThread = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!busy || UnheldWait::count() == 0)
                return;
            probe();
            ++probedOffThread;
            busy->letGo();
        });
        ticker.start(1);
        if (c.offThread)
            busy = std::make_unique<BusyWorkers>();

        c.wait(console);

        ticker.stop();
        busy.reset();
        EXPECT_GT(probe.probes, 0) << "the wait was never probed";
        if (c.offThread) {
            EXPECT_GE(probedOffThread, 1) << "no wait off the window's thread was probed";
        }
        if (c.asks) {
            ASSERT_GE(probesBeforeQuestion, 0) << "no question was asked";
            EXPECT_GT(probe.probes, probesBeforeQuestion) << "nothing was probed after the question";
        }
        EXPECT_EQ(probe.reached, 0) << "a click or a key reached the window during the wait";
        EXPECT_TRUE(probe.hourglass);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        resetTransferSettings();
    }
}
