/*
 * Tests the message log browser, a modal window that reads the tab-separated message log (a header
 * row, then one send per line) and pages through the sends with a scrollbar. Each page shows a
 * send's details and a grid of 42 Site names, each with a mark for its outcome. BrowserFixture
 * gives each test temporary data folders, scripted message boxes and a recording main window whose
 * Site captions are Site 1 onward. writeLog puts the header and the given rows in the log;
 * constructing frmViewMessageLog then reads it. Tests cover layout by font, paging, marks and
 * colours, copying into the main window's free text, limits on huge texts, empty, missing and
 * damaged logs, mixed encodings, and the console staying live while a long log loads.
 */
#include "admin/console/frmRunlineAdmin.h"
#include "admin/data/messagelog.h"
#include "admin/support/frmViewMessageLog.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include "ui_frmRunlineAdmin.h"
#include "ui_frmViewMessageLog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

QString tabs(const QStringList& fields) {
    return fields.join(QLatin1Char('\t'));
}

// count copies of value, used for Site cells; a count below 42 makes a short row.
QStringList siteCells(int count, const QString& value) {
    return QStringList(count, value);
}

/// A message log with its header, a main window whose Site boxes carry names, and the browser.
struct BrowserFixture {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    RecordingWindow main;

    BrowserFixture() {
        SetDataFolders();
        // Numbered from 1, so slot 0 is Site 1; the browser must take these names and not the
        // log's header.
        for (int slot = 0; slot < kSiteSlots; ++slot)
            main.setSiteBoxCaption(slot, QStringLiteral("Site %1").arg(slot + 1));
    }

    void writeLog(const QStringList& rows) {
        // Seven fixed columns and 42 Site columns all headed Old name, which the browser must
        // ignore.
        QStringList lines{
            tabs(QStringList{QStringLiteral("Date"), QStringLiteral("User"), QStringLiteral("Computer"),
                             QStringLiteral("Type"), QStringLiteral("Alert?"), QStringLiteral("Validity"),
                             QStringLiteral("Message")} +
                 siteCells(42, QStringLiteral("Old name")))};
        // With no rows the log holds only its header, which counts as no sends.
        lines += rows;
        writeTextLines(messageLogPath(), lines);
    }
};

// One send with fixed date, user and computer and alert Yes; the sites list is appended as the
// Site cells.
QString row(const QString& type, const QString& validity, const QString& text, const QStringList& sites) {
    return tabs(QStringList{QStringLiteral("12/12/2026 10:00:00"), QStringLiteral("jsmith"),
                            QStringLiteral("ADMINPC"), type, QStringLiteral("Yes"), validity, text} +
                sites);
}

// The palette role the label draws its text with, used to check mark and name colours.
QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// Each case puts a long or short name into slots 9 and 41, once in a 16-point font, and every name
// label must fit its text, stay in the frame and not touch its neighbours.
TEST(MessageLogBrowser, TheSentToGridIsLaidOutByTheFontSoEveryNameShowsWhole) {
    const struct {
        QString name;
        int pointSize; // 0: the window's own font
    } cases[] = {
        {QStringLiteral("London Head (Main Building)"), 0},
        {QStringLiteral("London Head Office"), 16},
        {QStringLiteral("Paris"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        BrowserFixture f;
        f.main.setSiteBoxCaption(9, c.name);
        f.main.setSiteBoxCaption(41, c.name);
        // The larger application font applies while the browser is built and laid out, then is
        // reset so later cases start from the default.
        if (c.pointSize > 0) {
            QFont big = QApplication::font();
            big.setPointSize(c.pointSize);
            QApplication::setFont(big);
        }
        f.writeLog({row(QStringLiteral("Info"), QStringLiteral("0"), QStringLiteral("m"),
                        siteCells(42, QStringLiteral("Yes")))});

        frmViewMessageLog browser;
        if (c.pointSize > 0)
            QApplication::setFont(QFont());

        const QRect frame = browser.ui->Frame1->rect();
        // The grid runs seven rows per column: index i sits in column i/7, row i%7. For i=9 that
        // is column 1, row 2; i+7=16 is the same row one column right, and i+1 the next row down
        // unless i%7 is 6, the bottom.
        for (int i = 0; i < 42; ++i) {
            SCOPED_TRACE(i);
            const QLabel* name = browser.labRegion[i];
            const QFontMetrics metrics(name->font());
            EXPECT_GE(name->width(), metrics.horizontalAdvance(name->text()));
            EXPECT_GE(name->height(), metrics.height());
            EXPECT_TRUE(frame.contains(name->geometry()));
            // Nothing of the next column or row lies over the name.
            if (i + 7 < 42) {
                EXPECT_GT(browser.labState[i + 7]->x(), name->geometry().right());
            }
            if (i % 7 != 6) {
                EXPECT_GT(browser.labRegion[i + 1]->y(), name->geometry().bottom());
            }
        }
        // The lines below the grid and the buttons stay clear of it and inside the window.
        EXPECT_GT(browser.ui->labMessageNumber->y(), browser.labRegion[6]->geometry().bottom());
        EXPECT_TRUE(browser.rect().contains(browser.ui->cmdOK->geometry()));
        EXPECT_TRUE(browser.rect().contains(browser.ui->Frame1->geometry()));
    }
}

// The browser is a modal window, not one of the console's boxes: the Site refresh goes on while it
// stands open (ten ticks of a one-minute period: one refresh, and the countdown runs on).
TEST(MessageLogBrowser, TheSiteRefreshRunsWithinItsPeriodWhileTheBrowserIsOpen) {
    BrowserFixture f;
    f.writeLog({row(QStringLiteral("Info"), QStringLiteral("0"), QStringLiteral("m"),
                    siteCells(42, QStringLiteral("Yes")))});
    // A one-minute period and a countdown of 6 put exactly one refresh inside the ten ticks;
    // ending at 2 shows the countdown kept running after that refresh.
    SITEREFRESHPERIOD = 1;
    f.main.RefreshCountdown = 6;
    frmViewMessageLog browser;
    bool modal = false;
    QList<QPair<int, int>> pollsWhileOpen;
    // The shot fires only after exec() has started the modal loop, so the ticks run while the
    // browser is open; close() then ends exec.
    QTimer::singleShot(0, &browser, [&] {
        modal = QApplication::activeModalWidget() == &browser;
        for (int tick = 0; tick < 10; ++tick) {
            f.main.tmrUpdate_Timer();
            QCoreApplication::processEvents();
        }
        pollsWhileOpen = f.main.polls;
        browser.close();
    });
    browser.exec();
    EXPECT_TRUE(modal);
    EXPECT_EQ(pollsWhileOpen, (QList<QPair<int, int>>{{0, 41}}));
    EXPECT_EQ(f.main.RefreshCountdown, 2);
    // Nothing was polled after the browser closed.
    EXPECT_EQ(f.main.polls.size(), 1);
}

TEST(MessageLogBrowser, PagesThroughTheSendsWithTheirOutcomeAtEachSite) {
    BrowserFixture f;
    // Slots 0 and 2 sent, 1 failed, the rest unticked: the failed one counts among the sent,
    // giving sent to 3 Sites (1 failed).
    QStringList mixed = siteCells(42, QStringLiteral("No"));
    mixed[0] = QStringLiteral("Yes");
    mixed[1] = QStringLiteral("Failed");
    mixed[2] = QStringLiteral("Yes");
    f.writeLog(
        {row(QStringLiteral("Info"), QStringLiteral("0"), QStringLiteral("First <b>message</b>"),
             siteCells(42, QStringLiteral("Yes"))),
         row(QStringLiteral("Warning"), QStringLiteral("1"), QStringLiteral("Second"), mixed),
         // Written when the console had five Sites.
         row(QStringLiteral("Critical"), QStringLiteral("90"), QStringLiteral("Third"),
             siteCells(5, QStringLiteral("Yes"))),
         row(QStringLiteral("CLEAR"), QStringLiteral("0"), QString(), siteCells(42, QStringLiteral("No")))});

    frmViewMessageLog browser;

    ASSERT_EQ(browser.Entries.size(), 4);
    EXPECT_TRUE(browser.ui->scrollMessage->isEnabled());
    // Four sends give scrollbar positions 0 to 3.
    EXPECT_EQ(browser.ui->scrollMessage->maximum(), 3);
    for (QPushButton* b : browser.butExport)
        EXPECT_TRUE(b->isEnabled());
    // Site names are the console's names now, not the log's header.
    EXPECT_EQ(browser.labRegion[0]->text(), QStringLiteral("Site 1"));
    EXPECT_EQ(browser.labRegion[41]->text(), QStringLiteral("Site 42"));
    // The grid runs down then across: 41 is level with or right of 35, 8 right of 1, and 2 below
    // 1.
    EXPECT_GT(browser.labState[41]->x(), browser.labState[35]->x() - 1);
    EXPECT_GT(browser.labState[8]->x(), browser.labState[1]->x());
    EXPECT_GT(browser.labState[2]->y(), browser.labState[1]->y());

    // Validity 0 shows as (No timeout), 1 as 1 minute and 90 as 90 minutes; a CLEAR send shows
    // n/a, hides its icon, disables the copy, and reports 0 Site in the singular.
    const struct {
        int index;
        QString date, type, alert, validity, text, counts;
        bool iconShown, copyable;
    } pages[] = {
        {0, QStringLiteral("12/12/2026 10:00:00"), QStringLiteral("Info"), QStringLiteral("Yes"),
         QStringLiteral("(No timeout)"), QStringLiteral("First <b>message</b>"),
         QStringLiteral("Message log number 1 of 4, sent to 42 Sites"), true, true},
        {1, QStringLiteral("12/12/2026 10:00:00"), QStringLiteral("Warning"), QStringLiteral("Yes"),
         QStringLiteral("1 minute"), QStringLiteral("Second"),
         QStringLiteral("Message log number 2 of 4, sent to 3 Sites (1 failed)"), true, true},
        {2, QStringLiteral("12/12/2026 10:00:00"), QStringLiteral("Critical"), QStringLiteral("Yes"),
         QStringLiteral("90 minutes"), QStringLiteral("Third"),
         QStringLiteral("Message log number 3 of 4, sent to 5 Sites"), true, true},
        {3, QStringLiteral("12/12/2026 10:00:00"), QStringLiteral("CLEAR"), QStringLiteral("n/a"),
         QStringLiteral("n/a"), QStringLiteral("n/a"),
         QStringLiteral("Message log number 4 of 4, sent to 0 Site"), false, false},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.index);
        browser.ui->scrollMessage->setValue(p.index);
        EXPECT_EQ(browser.CurrentIndex, p.index);
        EXPECT_EQ(browser.labDetail[0]->text(), p.date);
        EXPECT_EQ(browser.labDetail[1]->text(), QStringLiteral("jsmith"));
        EXPECT_EQ(browser.labDetail[2]->text(), QStringLiteral("ADMINPC"));
        EXPECT_EQ(browser.labDetail[3]->text(), p.type);
        EXPECT_EQ(browser.labDetail[4]->text(), p.alert);
        EXPECT_EQ(browser.labDetail[5]->text(), p.validity);
        EXPECT_EQ(browser.labDetail[6]->text(), p.text);
        EXPECT_EQ(browser.ui->labMessageNumber->text(), p.counts);
        EXPECT_EQ(!browser.ui->imgType->isHidden(), p.iconShown);
        EXPECT_EQ(browser.ui->butToFreeText->isEnabled(), p.copyable);
        // The computer's caption stands right of the user, the computer right of its caption.
        EXPECT_GT(browser.labMisc[2]->x(), browser.labDetail[1]->x() + browser.labDetail[1]->width() - 1);
        EXPECT_GT(browser.labDetail[2]->x(), browser.labMisc[2]->x() + browser.labMisc[2]->width() - 1);
    }
    // Log texts are plain text: markup is shown, not rendered.
    for (QLabel* detail : browser.labDetail)
        EXPECT_EQ(detail->textFormat(), Qt::PlainText);

    // The marks: sent, failed, not ticked, and no cell at all in a short row.
    browser.ui->scrollMessage->setValue(1);
    const struct {
        int slot;
        QString mark;
        QColor markColour, nameColour;
    } marks[] = {
        {0, kMarkSent, QColor(0, 0xC0, 0), Qt::black},
        {1, kMarkFailed, Qt::black, Qt::black},
        {3, kMarkNotSent, QColor(0xFF, 0, 0), Qt::black},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.slot);
        EXPECT_EQ(browser.labState[m.slot]->text(), m.mark);
        EXPECT_EQ(textColour(browser.labState[m.slot]), m.markColour);
        EXPECT_EQ(textColour(browser.labRegion[m.slot]), m.nameColour);
    }
    browser.ui->scrollMessage->setValue(2);
    EXPECT_EQ(browser.labState[4]->text(), kMarkSent);
    // The third send logged only 5 cells, so slots 5 to 41 have none: they show the not-sent mark,
    // with mark and name both grey.
    for (int slot : {5, 41}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(browser.labState[slot]->text(), kMarkNotSent);
        EXPECT_EQ(textColour(browser.labState[slot]), QColor(0x80, 0x80, 0x80));
        EXPECT_EQ(textColour(browser.labRegion[slot]), QColor(0x80, 0x80, 0x80));
    }
}

// Copying puts the shown text into the main window's free-text box and confirms it with an
// information box under the app title.
TEST(MessageLogBrowser, CopiesTheShownMessageIntoTheFreeText) {
    BrowserFixture f;
    f.writeLog({row(QStringLiteral("Info"), QStringLiteral("15"), QStringLiteral("Fire drill at 11:00"),
                    siteCells(42, QStringLiteral("Yes")))});
    frmViewMessageLog browser;
    EXPECT_EQ(browser.ui->labMessageNumber->text(),
              QStringLiteral("Message log number 1 of 1, sent to 42 Sites"));
    QTest::mouseClick(browser.ui->butToFreeText, Qt::LeftButton);
    EXPECT_EQ(f.main.ui->txtMessage->toPlainText(), QStringLiteral("Fire drill at 11:00"));
    ASSERT_EQ(f.boxes.shown().size(), 1);
    EXPECT_EQ(f.boxes.shown()[0].text,
              QStringLiteral("The current message has been sent to the Free-text Message box "
                             "on the main Administrator dialogue"));
    EXPECT_EQ(f.boxes.shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(f.boxes.shown()[0].title, AppTitle);
}

TEST(MessageLogBrowser, AHugeMessageShowsABoundedPartAndCopiesFromTheLog) {
    // A megabyte of text would hold the window while the label lays it out.
    const QString huge = QStringLiteral("Start of a long notice. ") + QString(1024 * 1024, QLatin1Char('w'));
    // Each case shows a bounded part of a long text and copies at most 1024 UTF-16 units.
    const QString longer = QStringLiteral("Second notice ") + QString(5000, QLatin1Char('v'));
    // A letter with its accent where the free text ends, and characters of two UTF-16 units: the
    // copy ends before the letter, and the lengths count characters.
    QString accented = QString(1023, QLatin1Char('w')) + QStringLiteral("e") + QChar(0x0301);
    for (int i = 0; i < 2000; ++i)
        accented += QString::fromUcs4(U"\U0001F600");
    BrowserFixture f;
    f.writeLog({row(QStringLiteral("Info"), QStringLiteral("0"), huge, siteCells(42, QStringLiteral("Yes"))),
                row(QStringLiteral("Info"), QStringLiteral("0"), longer, siteCells(42, QStringLiteral("Yes"))),
                row(QStringLiteral("Info"), QStringLiteral("0"), accented, siteCells(42, QStringLiteral("Yes")))});
    frmViewMessageLog browser;
    // The free-text box is never given more than it holds: laying out a megabyte there held the window.
    qsizetype largestGiven = 0;
    // Records the largest text the box ever held, so an oversized copy cut down afterwards still
    // fails.
    QObject::connect(f.main.ui->txtMessage, &QPlainTextEdit::textChanged, [&] {
        largestGiven = std::max(largestGiven, f.main.ui->txtMessage->toPlainText().size());
    });
    const struct {
        int index;
        const QString& text;
        qsizetype shown;      // UTF-16 units the label shows
        qsizetype characters; // in the whole message
        qsizetype copied;     // UTF-16 units, all characters of one unit
    } cases[] = {{0, huge, 4096, huge.size(), 1024},
                 {1, longer, 4096, longer.size(), 1024},
                 {2, accented, 4095, 1025 + 2000, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Cleared so each case counts only its own box.
        f.boxes.clear();
        browser.ui->scrollMessage->setValue(c.index);
        EXPECT_EQ(browser.labDetail[6]->text(),
                  c.text.left(c.shown) + QStringLiteral(" ... (%1 characters in all)").arg(c.characters));
        // The copy takes the message as logged, as far as the free text holds, and says so.
        QTest::mouseClick(browser.ui->butToFreeText, Qt::LeftButton);
        EXPECT_EQ(f.main.ui->txtMessage->toPlainText(), c.text.left(c.copied));
        ASSERT_EQ(f.boxes.shown().size(), 1);
        EXPECT_EQ(f.boxes.shown()[0].text,
                  QStringLiteral("The current message has been sent to the Free-text Message box on the main "
                                 "Administrator dialogue\r\n\r\nIt was shortened: the logged message has %1 "
                                 "characters, and the Free-text Message box holds only its first %2, which "
                                 "are all a send puts on the Sites")
                      .arg(c.characters)
                      .arg(c.copied));
    }
    EXPECT_LE(largestGiven, 1024);
}

// A missing log and a header-only log both read as no sends, disable every control and raise no
// box.
TEST(MessageLogBrowser, ANeverUsedLogShowsThatNothingWasRecorded) {
    const struct {
        const char* name;
        bool header;
        bool present;
    } cases[] = {{"missing", false, false}, {"header only", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserFixture f;
        if (c.present)
            f.writeLog({});
        frmViewMessageLog browser;
        EXPECT_EQ(browser.ui->labMessageNumber->text(), QStringLiteral("No Message logs recorded"));
        EXPECT_FALSE(browser.ui->scrollMessage->isEnabled());
        EXPECT_FALSE(browser.ui->butToFreeText->isEnabled());
        for (QPushButton* b : browser.butExport)
            EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(f.boxes.shown().isEmpty());
    }
}

TEST(MessageLogBrowser, AnUnreadableLogIsReportedAndShowsNothing) {
    BrowserFixture f;
    // A directory at the log's path makes it unreadable: one box names the path, and the browser
    // shows no sends.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir(kMessageLogFileName));
    frmViewMessageLog browser;
    ASSERT_EQ(f.boxes.shown().size(), 1);
    EXPECT_TRUE(f.boxes.shown()[0].text.contains(messageLogPath()));
    EXPECT_EQ(browser.ui->labMessageNumber->text(), QStringLiteral("No Message logs recorded"));
}

TEST(MessageLogBrowser, AnEmptyOrDamagedLineShowsAsEmptyFields) {
    BrowserFixture f;
    // The empty line still counts as a send with empty fields. The six-field line shows its odd
    // validity as logged and an empty message.
    f.writeLog({QString(), tabs({QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("c"),
                                 QStringLiteral("Info"), QStringLiteral("No"), QStringLiteral("soon")})});
    frmViewMessageLog browser;
    EXPECT_EQ(browser.ui->labMessageNumber->text(),
              QStringLiteral("Message log number 1 of 2, sent to 0 Site"));
    EXPECT_TRUE(browser.labDetail[0]->text().isEmpty());
    browser.ui->scrollMessage->setValue(1);
    EXPECT_EQ(browser.labDetail[5]->text(), QStringLiteral("soon"));
    EXPECT_TRUE(browser.labDetail[6]->text().isEmpty());
}

TEST(MessageLogBrowser, ALogOfMoreSendsThanA16BitIndexHoldsPagesToTheLast) {
    BrowserFixture f;
    QStringList rows;
    // 40000 exceeds the signed 16-bit maximum of 32767, so the scrollbar range and the page count
    // must not wrap.
    const int count = 40000;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << row(QStringLiteral("Info"), QStringLiteral("5"), QStringLiteral("Message %1").arg(i + 1),
                    siteCells(3, QStringLiteral("Yes")));
    f.writeLog(rows);
    frmViewMessageLog browser;
    EXPECT_EQ(browser.ui->scrollMessage->maximum(), count - 1);
    browser.ui->scrollMessage->setValue(count - 1);
    EXPECT_EQ(browser.labDetail[6]->text(), QStringLiteral("Message 40000"));
    EXPECT_EQ(browser.ui->labMessageNumber->text(),
              QStringLiteral("Message log number 40000 of 40000, sent to 3 Sites"));
}

TEST(MessageLogBrowser, TheLogIsReadWhileTheConsoleRepaintsAndTakesNoInputMeanwhile) {
    BrowserFixture f;
    QStringList rows;
    for (int i = 0; i < 40000; ++i)
        rows << row(QStringLiteral("Info"), QStringLiteral("5"), QStringLiteral("Message %1").arg(i + 1),
                    siteCells(42, QStringLiteral("Yes")));
    f.writeLog(rows);
    f.main.show();
    QApplication::setActiveWindow(&f.main);
    bool exitCalled = false;
    seams().exitProgram = [&](int) { exitCalled = true; };
    int ticks = 0;
    bool hourglass = false;
    QTimer ticker;
    // A zero-interval timer fires only while events are processed, so ticks above 0 show the
    // console kept running during the load. The cursor check shows a wait cursor was up, and the
    // keys test that input was held.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        hourglass = hourglass || QApplication::overrideCursor() != nullptr;
        // Ctrl+X is File > Exit: it waits until the log is read.
        QTest::keyClick(&f.main, Qt::Key_X, Qt::ControlModifier);
    });
    ticker.start(0);
    frmViewMessageLog browser;
    ticker.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(hourglass);
    EXPECT_FALSE(exitCalled);
    EXPECT_TRUE(f.boxes.shown().isEmpty());
    // The wait cursor is removed once loading ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(browser.Entries.size(), 40000);
}

TEST(MessageLogBrowser, RowsOfAnOlderWindowsReleaseAndUtf8RowsReadRightSideBySide) {
    BrowserFixture f;
    f.writeLog({});
    // A row written by an older release in Windows-1252, then one in UTF-8, in one log.
    QFile log(messageLogPath());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("12/12/2026 10:00:00\tjsmith\tADMINPC\tInfo\tNo\t0\tCaf\xe9 at noon\r\n");
    log.write(
        row(QStringLiteral("Info"), QStringLiteral("0"), QStringLiteral("Caf\u00e9 at one"), {}).toUtf8() +
        "\r\n");
    log.close();
    frmViewMessageLog browser;
    ASSERT_EQ(browser.Entries.size(), 2);
    EXPECT_EQ(browser.labDetail[6]->text(), QStringLiteral("Caf\u00e9 at noon"));
    browser.ui->scrollMessage->setValue(1);
    EXPECT_EQ(browser.labDetail[6]->text(), QStringLiteral("Caf\u00e9 at one"));
}
