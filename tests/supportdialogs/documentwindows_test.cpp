#include "admin/console/formregistry.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/support/frmInfo.h"
#include "admin/support/frmViewLog.h"
#include "admin/support/richtext.h"
#include "common/datafolders.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include "ui_frmInfo.h"
#include "ui_frmRunlineAdmin.h"
#include "ui_frmViewLog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

const QString kStatusPreparing = QStringLiteral("Preparing Runline Log file for viewing...");

/// Data folders of their own, the trace log open, a main window for the status bar and the timer.
struct ViewerFixture {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    RecordingWindow main;

    /// For every box shown: whether the administrator could answer it (keys reach a window and
    /// the pointer is no hourglass).
    QList<bool> boxAnswerable;

    ViewerFixture() {
        SetDataFolders();
        OpenLogFile();
        auto scripted = seams().messageBox;
        seams().messageBox = [this, scripted](const MessageBoxRequest& request) {
            QLineEdit probe;
            QTest::keyClick(&probe, Qt::Key_A);
            boxAnswerable << (probe.text() == QLatin1String("a") &&
                              QApplication::overrideCursor() == nullptr);
            return scripted(request);
        };
    }
    ~ViewerFixture() { CloseLogFile(); }

    QString logPath() const { return QDir(AllUsersDataFolder).filePath(kTraceLogName); }
    QString copyPath() const { return QDir(PerUserDataFolder).filePath(kTraceLogCopyName); }
    QString rtfPath() const { return QDir(PerUserDataFolder).filePath(kTraceLogRtfName); }
    QString logText() const { return QString::fromUtf8(rltest::fileBytes(logPath())); }
    /// Twice as much log as the viewer shows, in numbered lines and then after, written straight
    /// into the file; how many numbered lines (0 when it could not be written).
    int writeLargeLog(const QByteArray& after = {}) const {
        CloseLogFile();
        QByteArray log;
        int lines = 0;
        while (log.size() < 2 * kShownLogBytes)
            log += largeLogLine(++lines).toUtf8() + "\r\n";
        const bool written = rltest::putBytes(logPath(), log + after);
        OpenLogFile();
        return written ? lines : 0;
    }
    static QString largeLogLine(int number) {
        return QStringLiteral("12/12/2026 09:00:00    Line %1 of a long log, padded to some length ........")
            .arg(number, 7, 10, QLatin1Char('0'));
    }
};

QColor lineBackground(const frmViewLog& viewer, const QString& containing) {
    for (QTextBlock b = viewer.ui->RichTextBox1->document()->firstBlock(); b.isValid(); b = b.next())
        if (b.text().contains(containing))
            return b.begin().fragment().charFormat().background().style() == Qt::NoBrush
                       ? QColor()
                       : b.begin().fragment().charFormat().background().color();
    ADD_FAILURE() << "no line holds " << containing.toStdString();
    return {};
}

} // namespace

TEST(TraceLogViewer, ShowsACopyOfTheLogInColoursAndReopensTheLog) {
    ViewerFixture f;
    WriteTrace(QStringLiteral("An ordinary line"));
    WriteTrace(QStringLiteral("WARNING: a warning line"));
    WriteTrace(QStringLiteral("ERROR: an error line \u00e9\u00e8"));
    f.main.tmrTick->setEnabled(true);

    frmViewLog viewer;

    // The copy holds the log up to the moment it was taken, the rendering is that copy's.
    const QByteArray copy = rltest::fileBytes(f.copyPath());
    const QString copyText = QString::fromUtf8(copy);
    EXPECT_TRUE(
        copyText.contains(QStringLiteral("Committing current Runline log file in preparation to view")));
    EXPECT_FALSE(copyText.contains(QStringLiteral("Copy of log file taken successfully")));
    EXPECT_EQ(rltest::fileBytes(f.rtfPath()), traceLogRtf(splitLines(copyText)));

    EXPECT_EQ(lineBackground(viewer, QStringLiteral("an error line \u00e9\u00e8")), QColor(255, 0, 0));
    EXPECT_EQ(lineBackground(viewer, QStringLiteral("a warning line")), QColor(255, 255, 0));
    EXPECT_EQ(lineBackground(viewer, QStringLiteral("An ordinary line")), QColor());
    EXPECT_TRUE(viewer.ui->RichTextBox1->isReadOnly());

    // The log is open again: the success line and the next trace land in it, not in the copy.
    EXPECT_NE(TraceLogFileNumber, 0);
    WriteTrace(QStringLiteral("After the viewer"));
    EXPECT_TRUE(f.logText().contains(QStringLiteral("Copy of log file taken successfully")));
    EXPECT_TRUE(f.logText().contains(QStringLiteral("After the viewer")));
    EXPECT_EQ(rltest::fileBytes(f.copyPath()), copy);

    // The status bar is back to its clocks, the preview timer runs again, no box was shown.
    EXPECT_FALSE(f.main.StatusPanel[1]->text().startsWith(kStatusPreparing));
    EXPECT_TRUE(f.main.tmrTick->isEnabled());
    EXPECT_TRUE(f.boxes.shown().isEmpty()) << f.boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(TraceLogViewer, ASecondOpeningReplacesBothFilesWhileTheLogGrows) {
    ViewerFixture f;
    { frmViewLog first; }
    const QByteArray firstCopy = rltest::fileBytes(f.copyPath());
    const QByteArray firstRtf = rltest::fileBytes(f.rtfPath());
    WriteTrace(QStringLiteral("Between the two openings"));
    { frmViewLog second; }
    const QByteArray secondCopy = rltest::fileBytes(f.copyPath());
    EXPECT_GT(secondCopy.size(), firstCopy.size());
    EXPECT_TRUE(secondCopy.startsWith(firstCopy));
    EXPECT_TRUE(secondCopy.contains("Between the two openings"));
    EXPECT_NE(rltest::fileBytes(f.rtfPath()), firstRtf);
}

TEST(TraceLogViewer, ReportsProgressHoldsTheTimerAndTheAdministratorsInputMeanwhile) {
    ViewerFixture f;
    // A log of several pieces: the rendering reports its progress after each.
    CloseLogFile();
    QByteArray log;
    for (int i = 0; log.size() < kShownLogBytes; ++i)
        log += ViewerFixture::largeLogLine(i).toUtf8() + "\r\n";
    ASSERT_TRUE(rltest::putBytes(f.logPath(), log));
    OpenLogFile();
    f.main.show();
    QApplication::setActiveWindow(&f.main);
    f.main.tmrTick->setEnabled(true);
    // The Site refresh would start a read-back whose questions (an unreachable Site) nobody could
    // answer while the input is held: it waits for the conversion too, and runs once afterwards.
    f.main.RefreshCountdown = 1;
    bool exitCalled = false;
    seams().exitProgram = [&](int) { exitCalled = true; };
    QStringList progress;
    QList<bool> tickDuringPump;
    QList<bool> refreshDuringPump;
    int boxesDuringPump = -1;
    bool ticking = false;
    // What the console is like whenever it handles events during the preparation (the first time
    // before the work, then as the rendering's progress comes in); the hourglass marks its steps.
    const auto sample = [&] {
        if (!f.main.StatusPanel[1]->text().startsWith(kStatusPreparing) || !QApplication::overrideCursor())
            return;
        progress << f.main.StatusPanel[1]->text();
        tickDuringPump << f.main.tmrTick->isEnabled();
        // The refresh's tick reads the clock, which samples again.
        if (!ticking) {
            ticking = true;
            f.main.tmrUpdate_Timer();
            ticking = false;
        }
        refreshDuringPump << !f.main.polls.isEmpty();
        // Ctrl+X is File > Exit, and a click on the menu bar opens a menu: both wait.
        QTest::keyClick(&f.main, Qt::Key_X, Qt::ControlModifier);
        QMenuBar* bar = f.main.ui->menubar;
        const QList<QAction*> menus = bar->actions();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menus.last()).center());
        boxesDuringPump = static_cast<int>(f.boxes.shown().size());
    };
    seams().pumpEvents = [&] {
        sample();
        QCoreApplication::processEvents();
    };
    // Every look at the clock finds 300 ms gone, so the rendering reports after every second piece.
    qint64 now = 0;
    seams().monotonicMs = [&] {
        sample();
        return now += 300;
    };

    frmViewLog viewer;

    // Events run more often than the progress changes: the first time before any progress (the
    // status text painted before the work), then with the share read so far.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), kStatusPreparing);
    for (const QString& text : progress)
        EXPECT_TRUE(text == kStatusPreparing || (text.startsWith(kStatusPreparing + QStringLiteral(" ")) &&
                                                 text.endsWith(QLatin1Char('%'))))
            << text.toStdString();
    EXPECT_GE(progress.filter(QRegularExpression(QStringLiteral("\\d%$"))).size(), 2)
        << progress.join(QLatin1Char('|')).toStdString();
    // The preview stands under the hold while its timer runs on (switched off and on, its tick
    // would start again).
    EXPECT_FALSE(tickDuringPump.contains(false));
    EXPECT_FALSE(refreshDuringPump.contains(true));
    EXPECT_EQ(boxesDuringPump, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(exitCalled);
    EXPECT_TRUE(f.main.tmrTick->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.main.polls.size(), 1);

    // Afterwards the same key reaches the exit question again.
    f.boxes.answer(MsgAnswer::No);
    QTest::keyClick(&f.main, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.boxes.shown().size(), 1);
}

TEST(TraceLogViewer, APerUserFolderWithoutRoomForTheCopyWarnsAndKeepsTracing) {
    ViewerFixture f;
    // A folder where the copy should go cannot be replaced (root ignores file permissions).
    ASSERT_TRUE(QDir(PerUserDataFolder).mkdir(kTraceLogCopyName));

    frmViewLog viewer;

    ASSERT_EQ(f.boxes.shown().size(), 1);
    const QString expected =
        QStringLiteral("WARNING: A copy of the Runline Log file could not be successfully taken - "
                       "please ensure you have the appropriate permissions to Create files in '") +
        PerUserDataFolder + QStringLiteral("'\r\n\r\nError 75 (Path/File access error) copying '") + f.logPath() +
        QStringLiteral("' to '") + QDir(PerUserDataFolder).filePath(kTraceLogCopyName) + QLatin1Char('\'');
    EXPECT_EQ(f.boxes.shown()[0].text, expected);
    EXPECT_EQ(f.boxes.shown()[0].title, AppTitle);
    EXPECT_EQ(f.boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(viewer.ui->RichTextBox1->toPlainText().isEmpty());
    EXPECT_NE(TraceLogFileNumber, 0);
    EXPECT_TRUE(f.logText().contains(expected));
    EXPECT_EQ(f.boxAnswerable, QList<bool>{true});
    EXPECT_FALSE(f.main.StatusPanel[1]->text().startsWith(kStatusPreparing));
}

TEST(TraceLogViewer, ALogThatCannotBeReopenedIsSaidAfterThePreparationInABoxAKeyAnswers) {
    ViewerFixture f;
    rltest::KeyAnsweredBoxes boxes;
    f.main.show();
    f.main.tmrTick->setEnabled(true);
    WriteTrace(QStringLiteral("Before the viewer"));
    // While the log is open, someone who may write the all-users folder puts a link in its place.
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.filePath(QStringLiteral("moved.log"));
    ASSERT_TRUE(QFile::rename(f.logPath(), moved));
    ASSERT_TRUE(QFile::link(moved, f.logPath()));

    frmViewLog viewer;
    // The box kept during the preparation is shown from the event loop, after the viewer's own.
    QCoreApplication::processEvents();

    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("WARNING: A copy of the Runline Log file")));
    EXPECT_TRUE(
        boxes.texts()[1].startsWith(QStringLiteral("Warning, the Runline Log file could not be written to")));
    // The reason is the log's, not the per-user folder's: a link in its place, named.
    EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("\r\n\r\nError 75 (a symbolic link, not followed) copying '") +
                                          f.logPath() + QStringLiteral("' to '") +
                                          QDir(PerUserDataFolder).filePath(kTraceLogCopyName) + QLatin1Char('\'')))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.allAnsweredByKey());
    // The console goes on: its timer runs, its pointer is back, its input reaches it.
    EXPECT_TRUE(f.main.tmrTick->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(UserInputHold::active());
    EXPECT_TRUE(QFileInfo(f.logPath()).isSymLink());
}

TEST(TraceLogViewer, AFailedRenderingIsReportedAndNoOlderRenderingIsShown) {
    ViewerFixture f;
    WriteTrace(QStringLiteral("A line of the old rendering"));
    { frmViewLog first; }
    // The old rendering is moved aside and a folder put in its place: the new one cannot be written.
    const QByteArray old = rltest::fileBytes(f.rtfPath());
    ASSERT_FALSE(old.isEmpty());
    ASSERT_TRUE(QFile::remove(f.rtfPath()));
    ASSERT_TRUE(QDir(PerUserDataFolder).mkdir(kTraceLogRtfName));
    f.main.tmrTick->setEnabled(true);

    frmViewLog viewer;

    ASSERT_EQ(f.boxes.shown().size(), 1);
    EXPECT_EQ(
        f.boxes.shown()[0].text,
        QStringLiteral("Unexpected error 75 (Path/File access error) occurred in GenerateRTF routine."));
    EXPECT_EQ(f.boxes.shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(f.logText().contains(
        QStringLiteral("ERROR 75 (Path/File access error) occurred in GenerateRTF routine.")));
    EXPECT_TRUE(viewer.ui->RichTextBox1->toPlainText().isEmpty());
    EXPECT_TRUE(f.main.tmrTick->isEnabled());
    EXPECT_EQ(f.boxAnswerable, QList<bool>{true});
}

TEST(TraceLogViewer, TheCopyAndTheRenderingAreMadeWhileTheWindowsTimersRun) {
    ViewerFixture f;
    ASSERT_GT(f.writeLargeLog(), 0);
    // No rendering of an earlier opening: until the new one is stored, there is none.
    QFile::remove(f.rtfPath());
    // A timer of the window's thread that comes round whenever its events run, its ticks counted
    // by the step of the preparation they fall in (the hourglass marks the preparation).
    int copyTicks = 0, renderingTicks = 0;
    bool copied = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!QApplication::overrideCursor())
            return;
        if (TraceLogFileNumber == 0) {
            ++copyTicks;
            copied = true;
        } else if (copied && !QFileInfo::exists(f.rtfPath())) {
            ++renderingTicks;
        }
    });
    ticker.start(0);

    frmViewLog viewer;

    ticker.stop();
    EXPECT_GT(copyTicks, 0) << "the copy kept the window's thread";
    EXPECT_GT(renderingTicks, 0) << "the rendering kept the window's thread";
    EXPECT_TRUE(QFileInfo::exists(f.rtfPath()));
}

TEST(TraceLogViewer, TheStatusTextIsPaintedBeforeTheWorkBegins) {
    ViewerFixture f;
    f.main.show();
    QApplication::processEvents();
    QLabel* status = f.main.StatusPanel[1];
    QStringList painted;
    struct PaintWatch : QObject {
        QLabel* label;
        QStringList* texts;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == label && event->type() == QEvent::Paint)
                *texts << label->text();
            return false;
        }
    } watch;
    watch.label = status;
    watch.texts = &painted;
    status->installEventFilter(&watch);

    frmViewLog viewer;

    status->removeEventFilter(&watch);
    EXPECT_TRUE(painted.contains(kStatusPreparing)) << painted.join(QLatin1Char('|')).toStdString();
}

TEST(TraceLogViewer, ALargeLogShowsItsNewestLinesUnderANoteOfWhereTheRestIs) {
    ViewerFixture f;
    const int lines = f.writeLargeLog();
    ASSERT_GT(lines, 0);

    frmViewLog viewer;

    EXPECT_TRUE(f.boxes.shown().isEmpty()) << f.boxes.texts().join(QLatin1Char('|')).toStdString();
    // Only the part shown is copied and rendered: the working files stay that small.
    const QByteArray copy = rltest::fileBytes(f.copyPath());
    EXPECT_LE(copy.size(), kShownLogBytes);
    EXPECT_GT(copy.size(), kShownLogBytes - 200);
    EXPECT_TRUE(copy.startsWith("12/12/2026 09:00:00    Line "));
    EXPECT_FALSE(copy.contains("Line 0000001 of a long log"));
    EXPECT_TRUE(copy.endsWith("\r\n"));
    EXPECT_TRUE(f.logText().contains(QString::fromUtf8(copy)));
    const QString note = QStringLiteral("(Earlier lines are not shown here: the whole log is in '") +
                         QDir::toNativeSeparators(f.logPath()) + QStringLiteral("')");
    EXPECT_EQ(rltest::fileBytes(f.rtfPath()),
              traceLogRtf(QStringList{note} + splitLines(QString::fromUtf8(copy))));
    const QTextDocument* shown = viewer.ui->RichTextBox1->document();
    EXPECT_EQ(shown->firstBlock().text(), note);
    const QString last = QStringLiteral("Line %1 of a long log").arg(lines, 7, 10, QLatin1Char('0'));
    EXPECT_TRUE(shown->lastBlock().previous().text().contains(last) || shown->toPlainText().contains(last));
    EXPECT_LT(shown->blockCount(), lines);
    EXPECT_GT(shown->blockCount(), lines / 4);
    // Every line shown whole: the second block is a line of the log from its start.
    EXPECT_TRUE(shown->findBlockByNumber(1).text().startsWith(QStringLiteral("12/12/2026 09:00:00    Line ")));
}

TEST(TraceLogViewer, ALogAboutAsLargeAsTheShownPartShowsNoneOfTheRenderingsHeader) {
    // Logs whose size, or whose rendering's size, lies just past the part shown.
    struct Case {
        const char* name;
        qint64 target;
        bool ofRendering;
    };
    // Sizes as they are when the viewer copies the log, after its own trace line; the second puts
    // the start of a rendering's newest 4 MB into the header's second line.
    const Case cases[] = {
        {"log just past the part", kShownLogBytes + 100, false},
        {"rendering past the part by a header line", kShownLogBytes + 34, true},
        {"rendering past the part by less than its header", kShownLogBytes + 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerFixture f;
        CloseLogFile();
        QStringList lines;
        qint64 size = 0;
        // What the log or its rendering grows by with each line (the rendering's "}" line at the end).
        const auto grows = [&c](const QString& line) {
            return c.ofRendering ? traceLogRtfLine(line).size() + 2 : line.toUtf8().size() + 2;
        };
        const QString committing =
            traceLine(QStringLiteral("12/12/2026 09:00:00"),
                      QStringLiteral("Committing current Runline log file in preparation to view"));
        size = grows(committing) + (c.ofRendering ? traceLogRtfHeaderBytes().size() + 3 : 0);
        int number = 0;
        while (size < c.target - 200) {
            lines << ViewerFixture::largeLogLine(++number);
            size += grows(lines.last());
        }
        // The last line padded to reach the target exactly.
        lines << ViewerFixture::largeLogLine(++number);
        lines.last() += QString(c.target - size - grows(lines.last()), QLatin1Char('.'));
        ASSERT_TRUE(rltest::putBytes(f.logPath(), joinLinesCrlf(lines)));
        ASSERT_EQ(c.ofRendering ? traceLogRtf(lines + QStringList{committing}).size()
                                : joinLinesCrlf(lines + QStringList{committing}).size(),
                  c.target);
        OpenLogFile();

        frmViewLog viewer;

        const QTextDocument* shown = viewer.ui->RichTextBox1->document();
        EXPECT_FALSE(shown->toPlainText().contains(QStringLiteral("Verdata")))
            << shown->firstBlock().text().toStdString();
        EXPECT_FALSE(shown->toPlainText().contains(QStringLiteral("colortbl")));
        EXPECT_TRUE(shown->findBlockByNumber(shown->firstBlock().text().startsWith(QLatin1Char('(')) ? 1 : 0)
                        .text()
                        .startsWith(QStringLiteral("12/12/2026 09:00:00    Line ")));
        EXPECT_TRUE(shown->toPlainText().contains(lines.last()));
    }
}

TEST(TraceLogViewer, ALargeLogsLinesLongerThanAReadAreShownWhole) {
    ViewerFixture f;
    // The shown part is read a piece at a time: lines far longer than a piece, near the log's end,
    // still show whole, in order and in their colours.
    const QString longLine = QStringLiteral("12/12/2026 09:00:01    ") + QString(300 * 1024, QLatin1Char('x'));
    const QString lastLine = QStringLiteral("12/12/2026 09:00:02 WARNING: ") + QString(200 * 1024, QLatin1Char('y'));
    const int lines = f.writeLargeLog(longLine.toUtf8() + "\r\n" + QByteArray("12/12/2026 09:00:01    between\r\n") +
                                      lastLine.toUtf8() + "\r\n");
    ASSERT_GT(lines, 0);

    frmViewLog viewer;

    const QTextDocument* shown = viewer.ui->RichTextBox1->document();
    // The console's own traces of the opening come after the log's last line.
    QTextBlock last = shown->lastBlock();
    while (last.isValid() && !last.text().startsWith(QStringLiteral("12/12/2026 09:00:02 ")))
        last = last.previous();
    ASSERT_TRUE(last.isValid());
    EXPECT_EQ(last.text(), lastLine);
    EXPECT_EQ(last.begin().fragment().charFormat().background().color(), QColor(255, 255, 0));
    EXPECT_EQ(last.previous().text(), QStringLiteral("12/12/2026 09:00:01    between"));
    EXPECT_EQ(last.previous().previous().text(), longLine);
    EXPECT_EQ(last.previous().previous().previous().text(),
              ViewerFixture::largeLogLine(lines));
}

TEST(DocumentWindows, ResizingKeepsTheControlsInProportion) {
    ViewerFixture f;
    frmViewLog viewer;
    InfoFileName = QStringLiteral(RUNLINE_ABOUT_DOCUMENT);
    frmInfo info;
    const struct {
        QDialog* form;
        QList<QWidget*> controls;
    } windows[] = {
        {&viewer, {viewer.ui->Frame1, viewer.ui->RichTextBox1, viewer.ui->cmdOK}},
        {&info, {info.ui->Frame1, info.ui->RichTextBox1, info.ui->cmdOK}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.form->objectName().toStdString());
        w.form->show();
        QList<QRect> before;
        for (QWidget* c : w.controls)
            before << c->geometry();
        w.form->resize(w.form->width() / 2, w.form->height());
        QCoreApplication::sendPostedEvents();
        for (qsizetype i = 0; i < w.controls.size(); ++i) {
            const QRect after = w.controls[i]->geometry();
            EXPECT_NEAR(after.width(), before[i].width() / 2.0, 1.0);
            EXPECT_NEAR(after.x(), before[i].x() / 2.0, 1.0);
            EXPECT_EQ(after.y(), before[i].y());
            EXPECT_EQ(after.height(), before[i].height());
        }
    }
}

TEST(ProgramHistory, ShowsTheShippedDocumentOrSaysWhyNot) {
    ViewerFixture f;
    InfoFileName = QStringLiteral(RUNLINE_ABOUT_DOCUMENT);
    {
        frmInfo info;
        EXPECT_TRUE(info.ui->RichTextBox1->toPlainText().contains(QStringLiteral("Version 1.0.0")));
        EXPECT_TRUE(f.boxes.shown().isEmpty());
    }
    InfoFileName = QStringLiteral("No_Such_Document.rtf");
    frmInfo missing;
    ASSERT_EQ(f.boxes.shown().size(), 1);
    EXPECT_TRUE(f.boxes.shown()[0].text.contains(QStringLiteral("No_Such_Document.rtf")));
    EXPECT_TRUE(missing.ui->RichTextBox1->toPlainText().isEmpty());
}

TEST(HelpMenu, OpensTheRegisteredWindowsWithTheirCaptions) {
    ViewerFixture f;
    registerForm(QStringLiteral("frmInfo"), [] { return new frmInfo; });
    registerForm(QStringLiteral("frmViewLog"), [] { return new frmViewLog; });
    frmRunlineAdmin window;
    for (int item : {3, 4, 5}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(window.menuItem(QStringLiteral("mnuHelpItem"), item)->isEnabled(), item != 5);
    }
    QString caption;
    // The viewer lets events run while it loads, before it is shown: the watch waits for the window.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            watch.stop();
            modal->close();
        }
    });
    const auto closeWhenShown = [&watch] { watch.start(); };
    closeWhenShown();
    window.mnuHelpItem_Click(3);
    EXPECT_EQ(caption, QStringLiteral("Program History"));
    EXPECT_EQ(InfoFileName, QStringLiteral("About_Runline.rtf"));
    closeWhenShown();
    window.mnuHelpItem_Click(4);
    EXPECT_EQ(caption, QStringLiteral("Runline Administrator log file"));
    EXPECT_TRUE(f.logText().contains(QStringLiteral("Launching Log File viewer")));
    unregisterForm(QStringLiteral("frmInfo"));
    unregisterForm(QStringLiteral("frmViewLog"));
}
