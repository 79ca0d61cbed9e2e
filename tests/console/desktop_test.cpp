// The console on a virtual X display (Xvfb) under mutter as the window manager: where its boxes
// stand and whether its main window fits a laptop's screen. This test program runs itself a second
// time on that display (the console's side), told what to do on its standard input, and reads
// what the window manager made of the windows with xprop and xwininfo. Skipped when Xvfb or mutter
// is missing.

#include "common/seams.h"
#include "common/userinputhold.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/virtualdisplay.h"
#include "tests/support/windowmanager.h"

#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using namespace rl;

namespace {

const char* const kChildVariable = "RUNLINE_CONSOLE_DESKTOP_CHILD";
const QString kMainTitle = QStringLiteral("Runline Console");
const QString kDialogTitle = QStringLiteral("Runline Dialog");
const QString kBoxTitle = QStringLiteral("Runline Box");

void tell(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Runs the loop until the standard input closes or says "DONE"; every other line goes to command.
void answerCommands(const std::function<void(const QByteArray&)>& command) {
    rltest::answerStandardInput(
        [&command](const QByteArray& line) {
            if (!line.isEmpty() && line != "DONE") {
                command(line);
                return true;
            }
            // A box still up is closed, so that its wait ends and the loop can.
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows)
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                    box->reject();
            return false;
        },
        120000);
}

// ---- the console's side, on the virtual display ----

bool childRun(const char* mode) {
    return qEnvironmentVariable(kChildVariable) == QLatin1String(mode);
}

// The main window, and over it a modal dialog unless the case is "main"; "BOX" raises a box as
// the console does, "kept" while the input is held, so that it shows once the hold has ended.
TEST(ConsoleOnDisplay, RaisesABoxWhenTold) {
    if (!childRun("boxes"))
        GTEST_SKIP() << "run by ConsoleBoxesUnderMutter on a virtual display";
    const QString boxCase = qEnvironmentVariable("RUNLINE_BOX_CASE");
    resetSeams();
    seams().programFault = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    RecordingWindow window;
    window.setWindowTitle(kMainTitle);
    window.show();
    std::unique_ptr<QDialog> dialog;
    if (boxCase != QLatin1String("main")) {
        dialog = std::make_unique<QDialog>(&window);
        dialog->setWindowTitle(kDialogTitle);
        dialog->resize(360, 240);
        // Away from the middle of the main window, where a box without an owner might stand too.
        const QRect screen = window.screen()->availableGeometry();
        dialog->move(screen.right() - 420, screen.bottom() - 320);
        dialog->setModal(true);
        dialog->show();
    }
    tell(QStringLiteral("READY"));
    answerCommands([&](const QByteArray& line) {
        if (line == "ACTIVE") {
            const QWidget* active = QApplication::activeWindow();
            tell(QStringLiteral("ACTIVE ") + (active ? active->windowTitle() : QStringLiteral("none")));
            return;
        }
        if (line != "BOX")
            return;
        QTimer::singleShot(0, [&boxCase] {
            const MessageBoxRequest box{QStringLiteral("Changes to the Runline configuration have been made!"),
                                        kBoxTitle, MsgIcon::Information, MsgButtons::Ok};
            if (boxCase == QLatin1String("kept")) {
                const UserInputHold hold;
                showMessageBox(box);
            } else {
                showMessageBox(box);
            }
        });
    });
}

// The console as it starts; "REPORT" writes the window's size, its status bar, whether its
// controls scroll, and where each control of the window stands once it has been scrolled into
// view, all in the window's own coordinates.
TEST(ConsoleOnDisplay, ReportsTheMainWindowWhenTold) {
    if (!childRun("fit"))
        GTEST_SKIP() << "run by ConsoleWindowUnderMutter on a virtual display";
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    RecordingWindow window;
    window.Form_Load();
    window.setWindowTitle(kMainTitle);
    tell(QStringLiteral("READY"));
    answerCommands([&window](const QByteArray& line) {
        if (line != "REPORT")
            return;
        QCoreApplication::processEvents();
        tell(QStringLiteral("WINDOW ") + rectText(QRect(QPoint(0, 0), window.size())));
        QStatusBar* status = window.statusBar();
        tell(QStringLiteral("STATUS %1 ").arg(status->isVisible() ? 1 : 0) +
             rectText(QRect(status->mapTo(&window, QPoint(0, 0)), status->size())));
        auto* scroll = window.findChild<QScrollArea*>();
        tell(QStringLiteral("SCROLLBARS %1 %2")
                 .arg(scroll && scroll->horizontalScrollBar()->isVisible() ? 1 : 0)
                 .arg(scroll && scroll->verticalScrollBar()->isVisible() ? 1 : 0));
        const auto controls = window.centralWidget()->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&window) || control->focusProxy())
                continue;
            if (scroll)
                scroll->ensureWidgetVisible(control, 0, 0);
            tell(QStringLiteral("CONTROL ") + rectText(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())) +
                 QLatin1Char(' ') + control->objectName());
        }
        tell(QStringLiteral("END"));
    });
}

// ---- the test's side ----

// The console's side in this environment, its output read line by line.
class ConsoleChild {
public:
    ConsoleChild(QProcessEnvironment env, const char* mode, const QString& test, const QString& boxCase = {}) {
        env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(mode));
        env.insert(QStringLiteral("RUNLINE_BOX_CASE"), boxCase);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ConsoleOnDisplay.") + test});
    }
    ~ConsoleChild() {
        send("DONE");
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            rltest::stopProcess(process);
    }
    ConsoleChild(const ConsoleChild&) = delete;
    ConsoleChild& operator=(const ConsoleChild&) = delete;

    /// Tells the console's side a command.
    void send(const char* line) {
        process.write(line);
        process.write("\n");
        process.waitForBytesWritten(5000);
    }

    /// The lines written up to and including one that starts with last; empty when none came.
    QStringList linesUntil(const QString& last) {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const qsizetype at = out_.indexOf(QStringLiteral("\n") + last);
            const qsizetype atStart = out_.startsWith(last) ? 0 : (at < 0 ? -1 : at + 1);
            if (atStart >= 0) {
                const qsizetype end = out_.indexOf(QLatin1Char('\n'), atStart);
                if (end >= 0) {
                    const QStringList lines = out_.left(end).split(QLatin1Char('\n'));
                    out_ = out_.mid(end + 1);
                    return lines;
                }
            }
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(200);
            out_ += QString::fromUtf8(process.readAllStandardOutput());
        }
        return {};
    }
    QString output() { return out_ + QString::fromUtf8(process.readAll()); }

    QProcess process;

private:
    QString out_;
};

// A desktop under mutter on a screen of this size.
struct MutterDesktop {
    rltest::VirtualDisplay display;
    std::unique_ptr<rltest::Mutter> mutter;
    QString problem;

    MutterDesktop(int width, int height) : display(width, height) {
        if (!display.running()) {
            problem = display.problem();
            return;
        }
        mutter = std::make_unique<rltest::Mutter>(display);
        if (!mutter->running())
            problem = mutter->problem();
    }
    bool running() const { return problem.isEmpty(); }
};

TEST(ConsoleBoxesUnderMutter, StandOverTheWindowTheySpeakFor) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    // The laptop screen where boxes were seen at the screen's corner and under the banner.
    const MutterDesktop desktop(1280, 800);
    if (!desktop.running())
        GTEST_SKIP() << desktop.problem.toStdString();
    const rltest::XWindows windows(desktop.mutter->environment());
    const struct {
        const char* boxCase;
        QString owner;
        bool otherProgramActive;
    } cases[] = {
        // A box of the main window: the exit question, the "ALL Sites" question.
        {"main", kMainTitle, false},
        // A box of a modal window: the configuration dialog's.
        {"dialog", kDialogTitle, false},
        // A box kept while the input was held, shown after the hold.
        {"kept", kDialogTitle, false},
        // A box raised while the administrator works in another program (a refresh's question).
        {"main", kMainTitle, true},
        // The same while a modal window stands (a refresh over the message-log browser): over that window.
        {"dialog", kDialogTitle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.boxCase) + (c.otherProgramActive ? ", another program active" : ""));
        ConsoleChild child(desktop.mutter->environment(), "boxes", QStringLiteral("RaisesABoxWhenTold"),
                           QString::fromLatin1(c.boxCase));
        ASSERT_FALSE(child.linesUntil(QStringLiteral("READY")).isEmpty()) << child.output().toStdString();
        QString owner;
        ASSERT_TRUE(rltest::XWindows::waitFor([&] {
            owner = windows.find(c.owner);
            return !owner.isEmpty() && windows.viewable(owner) && windows.active() == owner;
        })) << "the window \"" << c.owner.toStdString() << "\" did not become active";
        std::unique_ptr<rltest::MaximizedWindow> other;
        if (c.otherProgramActive) {
            other = std::make_unique<rltest::MaximizedWindow>(QStringLiteral(RUNLINE_TEST_WINDOW_BIN),
                                                              desktop.mutter->environment(),
                                                              QStringLiteral("Another program"));
            ASSERT_FALSE(other->id().isEmpty()) << "the other program's window was not maximized";
            ASSERT_TRUE(rltest::XWindows::waitFor([&] { return windows.active() == other->id(); }));
            // The console learns that it has lost the focus a moment later: only then does the box
            // find no active window of its own.
            ASSERT_TRUE(rltest::XWindows::waitFor([&] {
                child.send("ACTIVE");
                const QStringList lines = child.linesUntil(QStringLiteral("ACTIVE "));
                return !lines.isEmpty() && lines.last() == QStringLiteral("ACTIVE none");
            })) << "the console still takes one of its windows for the active one";
        }
        child.send("BOX");
        QString box;
        ASSERT_TRUE(rltest::XWindows::waitFor([&] {
            box = windows.find(kBoxTitle);
            return !box.isEmpty() && windows.viewable(box);
        })) << "no box came up: " << windows.stacking().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(windows.transientFor(box), owner);
        const QRect ownerRect = windows.rect(owner);
        const QRect boxRect = windows.rect(box);
        EXPECT_TRUE(ownerRect.contains(boxRect.center()))
            << "box at " << rectText(boxRect).toStdString() << ", its window at " << rectText(ownerRect).toStdString();
    }
}

// What the console's side reports of its window, the window manager's view beside it.
struct WindowReport {
    QSize size;
    bool statusVisible = false;
    QRect status;
    bool horizontalBar = false;
    bool verticalBar = false;
    QList<QPair<QString, QRect>> controls;
};

QRect rectFrom(const QStringList& fields, int first) {
    return {fields.value(first).toInt(), fields.value(first + 1).toInt(), fields.value(first + 2).toInt(),
            fields.value(first + 3).toInt()};
}

WindowReport readReport(const QStringList& lines) {
    WindowReport report;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f[0] == QLatin1String("WINDOW"))
            report.size = rectFrom(f, 1).size();
        else if (f[0] == QLatin1String("STATUS")) {
            report.statusVisible = f.value(1) == QLatin1String("1");
            report.status = rectFrom(f, 2);
        } else if (f[0] == QLatin1String("SCROLLBARS")) {
            report.horizontalBar = f.value(1) == QLatin1String("1");
            report.verticalBar = f.value(2) == QLatin1String("1");
        } else if (f[0] == QLatin1String("CONTROL"))
            report.controls << qMakePair(f.value(5), rectFrom(f, 1));
    }
    return report;
}

TEST(ConsoleWindowUnderMutter, FitsTheWorkAreaWithEveryControlReachable) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    const struct {
        int width;
        int height;
        bool designedFits;
    } screens[] = {{1280, 800, false}, {1366, 768, false}, {1280, 1024, true}};
    for (const auto& s : screens) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(s.width).arg(s.height).toStdString());
        const MutterDesktop desktop(s.width, s.height);
        if (!desktop.running())
            GTEST_SKIP() << desktop.problem.toStdString();
        const rltest::XWindows windows(desktop.mutter->environment());
        ConsoleChild child(desktop.mutter->environment(), "fit", QStringLiteral("ReportsTheMainWindowWhenTold"));
        ASSERT_FALSE(child.linesUntil(QStringLiteral("READY")).isEmpty()) << child.output().toStdString();
        QString id;
        ASSERT_TRUE(rltest::XWindows::waitFor([&] {
            id = windows.find(kMainTitle);
            return !id.isEmpty() && windows.viewable(id);
        })) << "the main window did not come up: " << child.output().toStdString();
        // The window manager may still place and size the window: the report counts once the
        // console's side sees the size the window manager shows.
        WindowReport report;
        QRect client;
        rltest::XWindows::waitFor([&] {
            child.send("REPORT");
            report = readReport(child.linesUntil(QStringLiteral("END")));
            client = windows.rect(id);
            return report.size == client.size();
        });
        ASSERT_EQ(report.size, client.size());
        const QRect work = windows.workArea();
        ASSERT_FALSE(work.isEmpty());
        const QRect frame = windows.frameRect(id);
        EXPECT_TRUE(work.contains(frame)) << "frame " << rectText(frame).toStdString() << ", work area "
                                          << rectText(work).toStdString();
        // On the screen: the part of the window inside the work area.
        const QRect seen = client & work;
        EXPECT_TRUE(report.statusVisible);
        EXPECT_TRUE(seen.contains(report.status.translated(client.topLeft())))
            << "status bar at " << rectText(report.status.translated(client.topLeft())).toStdString()
            << ", window seen at " << rectText(seen).toStdString();
        ASSERT_GT(report.controls.size(), 40);
        for (const auto& [name, rect] : report.controls)
            EXPECT_TRUE(seen.contains(rect.translated(client.topLeft())))
                << name.toStdString() << " cannot be reached: at " << rectText(rect.translated(client.topLeft())).toStdString();
        if (s.designedFits) {
            EXPECT_FALSE(report.horizontalBar);
            EXPECT_FALSE(report.verticalBar);
        }
    }
}

} // namespace
