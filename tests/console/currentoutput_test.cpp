/*
 * Checks the main window's current-output pass. PopulateCurrentOutput reads each Site's message
 * file from a share folder or a web server, records what the Site shows in SiteOutput, sets the
 * Site panel's shape or letter, and draws each pane row either as a scrolling live message or as a
 * fixed notice. Other tests cover browsing, tips, right-click copying, the question about an
 * unreachable Site, a pass asked for during a pass, slow or silent servers, and an exit while a
 * pass is running. Console builds a shown window over N Sites, each in a temporary folder, and
 * mcfLines builds the lines of a message file.
 */
#include "admin/console/currentoutput.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/picturebox.h"
#include "admin/console/statusshape.h"
#include "common/datafolders.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/userinputhold.h"
#include "common/textfile.h"
#include "common/tooltip.h"
#include "common/tracelog.h"
#include "tests/console/consoletestwindow.h"
#include "common/transfers.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include "ui_frmRunlineAdmin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace rl;

namespace {

QStringList mcfLines(const QString& kind, const QString& text, const QString& expiry, const QString& bg,
                     const QString& alert = "0", const QString& stamp = "TIME OFF") {
    QStringList lines = {kind, text, stamp, expiry, "0", bg, "130", "80", "Arial", "12", "0", "", alert};
    lines << QStringList{"1", "1", "20", "0",  "",  "",  "0", "0",
                         "0", "0", "0",  "10", "0", "0", "",  "157469363990000000"};
    return lines;
}

/// A main window over share Sites in folders of their own; nothing read back yet.
struct Console {
    // These members are declared before window, so the window is destroyed first, while its
    // folders, clock and boxes still exist.
    rltest::TempDataFolders folders;
    // 03:04:05 UTC, local time an hour ahead.
    rltest::FakeClock clock{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), 3600};
    rltest::ScriptedMessageBoxes boxes;
    std::unique_ptr<frmRunlineAdmin> window;
    CurrentOutputPane* pane = nullptr;

    // Every Site is "ACTIVE" in its own folder, and every SiteOutput is set to "EMPTY", so a slot
    // that no pass touched can be told apart.
    explicit Console(int siteCount) {
        SetDataFolders();
        OpenLogFile();
        AppTitle = "Runline v1.0.0";
        // A scroll step of 3 pixels is what the scrolling test expects each tick to move.
        AgentSettings.MESSAGEPIXELSPERTICK = 3;
        for (int i = 0; i < siteCount; ++i) {
            QDir().mkpath(folder(i));
            Sites[i] = Site::fromFields(
                {QStringLiteral("Site %1").arg(i + 1), folder(i), "ACTIVE", "0", "", "", "", "AC000000.def"});
        }
        // SiteCount holds the last slot index: 6 Sites gives 5.
        SiteCount = static_cast<qint16>(siteCount - 1);
        // The window is created only after Sites and SiteCount are filled in.
        window = std::make_unique<frmRunlineAdmin>();
        pane = window->currentOutput;
        for (int i = 0; i < siteCount; ++i) {
            window->SiteOutput[i] = "EMPTY";
            window->chkRegions[i]->setText(Sites[i].Name);
        }
        window->resize(1000, 700);
        window->show();
    }
    ~Console() { CloseLogFile(); }

    QString folder(int slot) const {
        return QDir(folders.common()).filePath(QStringLiteral("sites/%1").arg(slot));
    }
    QString mcfPath(int slot) const { return QDir(folder(slot)).filePath("runlinemessage.rnl"); }
    // Creates the folder first, because a test may have removed it or put a directory in the
    // file's place.
    void put(int slot, const QStringList& lines) const {
        QDir().mkpath(folder(slot));
        ASSERT_TRUE(rltest::putBytes(mcfPath(slot), joinLinesCrlf(lines)));
    }
    QString traceText() const {
        return QString::fromUtf8(
            rltest::fileBytes(QDir(AllUsersDataFolder).filePath("Runline Administrator.log")));
    }
    // The texts painted onto that pane row's picture box, with their x position and colour.
    const QList<PictureBox::DrawnText>& drawn(int row) const {
        return window->picCurrentOutput[row]->drawn();
    }
    bool nameBold(int row) const { return window->labRegion[row]->font().bold(); }
    Ui::frmRunlineAdmin& ui() const { return *window->ui; }
};

} // namespace

TEST(CurrentOutput, APassShowsEachSiteStateInTheSitePanelAndThePane) {
    // The expired notice gives the time in the user's format: a British one here.
    const QLocale systemLocale;
    // The scope guard puts back the default locale even when an assertion ends the test early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(systemLocale); });
    // Six Sites: slot 0 is a non-expiring alert, slot 1 is CLEAR, slot 2 expired an hour before
    // the clock, slot 3 has no file, slot 4 is a time-stamped message below the four visible rows,
    // and slot 5 is inactive.
    Console c(6);
    c.put(0, mcfLines("Warning", "Lift out of order", "TIMEOUT NEVER", "65535", "1"));
    c.put(1, mcfLines("CLEAR", "(none)", "TIMEOUT NEVER", "0"));
    c.put(2, mcfLines("Info", "Canteen open", "TIMEOUT 02/01/2026 02:04:05", "255"));
    // Slot 3 has no file; slot 4 is out of view; slot 5 is not live.
    c.put(4, mcfLines("Critical", "Fire drill", "TIMEOUT 02/01/2026 05:00:00", "255", "0", "TIME ON"));
    Sites[5].Status = "INACTIVE";
    c.window->tmrUpdate->setEnabled(false);

    // A pass over every slot, 0 to 41.
    c.window->PopulateCurrentOutput(0, 41);

    frmRunlineAdmin& w = *c.window;
    EXPECT_EQ(w.SiteOutput[0], "Lift out of order");
    EXPECT_EQ(w.SiteOutput[1], "STATIC");
    EXPECT_EQ(w.SiteOutput[2], "STATIC");
    EXPECT_EQ(w.SiteOutput[3], "STATICEMPTY");
    // The received-at prefix uses local time, one hour ahead of the UTC clock, so it reads
    // 04:04:05.
    EXPECT_EQ(w.SiteOutput[4], "[Message received at 04:04:05]>> Fire drill");
    EXPECT_EQ(w.SiteOutput[5], "EMPTY");
    EXPECT_TRUE(w.SiteAlert[0]);
    // The pass leaves the refresh timer as it found it (switching it would start its tick again).
    EXPECT_FALSE(w.tmrUpdate->isEnabled());
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    EXPECT_FALSE(c.pane->passRunning());

    // The Site panel: a shape in the message's background colour, or a letter in its place.
    EXPECT_TRUE(w.shapeStatus[0]->isVisible());
    EXPECT_EQ(w.shapeStatus[0]->fillColor(), QColor(255, 255, 0));
    EXPECT_FALSE(w.labStatus[0]->isVisible());
    EXPECT_FALSE(w.shapeStatus[1]->isVisible());
    EXPECT_TRUE(w.labStatus[1]->isVisible());
    EXPECT_EQ(w.labStatus[1]->text(), "C");
    // The letter takes the place of the hidden shape.
    EXPECT_EQ(w.labStatus[1]->x(), w.shapeStatus[1]->x());
    EXPECT_EQ(w.labStatus[2]->text(), "E");
    EXPECT_TRUE(w.shapeStatus[4]->isVisible());
    // An inactive Site's shape keeps the window's button colour.
    EXPECT_EQ(w.shapeStatus[5]->fillColor(), w.palette().color(QPalette::Button));
    EXPECT_EQ(c.pane->siteTag(0),
              "Agents within this Site are currently showing a 'Warning' alert that isn't set to expire");
    EXPECT_EQ(c.pane->siteTag(4),
              "[TOEXPIRE]|Agents within this site are showing a 'Critical' message|02/01/2026 05:00:00");
    EXPECT_EQ(c.pane->siteTag(5), "[ Not currently live ]");

    // The pane: the live message waits at the right edge in its colours, the others are notices.
    EXPECT_TRUE(c.nameBold(0));
    EXPECT_EQ(w.labCurrentOutput[0]->text(), "Lift out of order");
    // The live row starts at x equal to the full width, just off the right edge, ready to scroll
    // in.
    EXPECT_EQ(c.pane->rowScrollX(0), w.picCurrentOutput[0]->ScaleWidth());
    EXPECT_EQ(w.picCurrentOutput[0]->backColor(), QColor(255, 255, 0));
    EXPECT_EQ(c.pane->rowTag(0), kRowTipNoExpiry);
    const struct {
        int row;
        QString caption;
        QColor colour;
    } notices[] = {
        {1, "[ Runline Agents Instructed To Clear Messages ]", kNoticeRed},
        {2, "[ Message Was Only Active In Site Until 02/01/2026 02:04:05 (UTC) ]", kNoticeBlue},
        {3, "[ Site couldn't be contacted or Agent file not found ]", kNoticeRed},
    };
    // Each notice is drawn once, centred: x = (row width − label width) / 2.
    for (const auto& n : notices) {
        SCOPED_TRACE(n.row);
        ASSERT_EQ(c.drawn(n.row).size(), 1);
        EXPECT_EQ(c.drawn(n.row).first().text, n.caption);
        EXPECT_EQ(c.drawn(n.row).first().colour, n.colour);
        EXPECT_EQ(c.drawn(n.row).first().x,
                  (w.picCurrentOutput[n.row]->ScaleWidth() - w.labCurrentOutput[n.row]->width()) / 2);
        EXPECT_FALSE(c.nameBold(n.row));
        EXPECT_EQ(w.labRegionNumber[n.row]->text(), QString::number(n.row + 1));
    }
    EXPECT_EQ(c.pane->rowTag(2), "[EXPIRED]|message|02/01/2026 02:04:05");
    // The view starts at slot 0, so Up and First are disabled, while Down and Last stay enabled.
    EXPECT_FALSE(c.ui().butUp->isEnabled());
    EXPECT_FALSE(c.ui().butFirst->isEnabled());
    EXPECT_TRUE(c.ui().butDown->isEnabled());
    EXPECT_TRUE(c.ui().butLast->isEnabled());
}

TEST(CurrentOutput, OneSiteOutOfViewChangesThePanelButNotThePane) {
    Console c(6);
    c.put(0, mcfLines("Info", "First", "TIMEOUT NEVER", "255"));
    // Pane row 0 shows slot 0; a later pass over slot 5, which is out of view, must leave that row
    // as it is.
    c.window->PopulateCurrentOutput(0, 0);
    ASSERT_EQ(c.window->labCurrentOutput[0]->text(), "First");
    c.put(5, mcfLines("TERMINATE", "(none)", "TIMEOUT NEVER", "0"));
    c.window->PopulateCurrentOutput(5, 5);
    EXPECT_EQ(c.window->SiteOutput[5], "STATIC");
    EXPECT_EQ(c.window->labStatus[5]->text(), "T");
    EXPECT_EQ(c.window->labCurrentOutput[0]->text(), "First");
    EXPECT_EQ(c.window->labRegion[0]->text(), "Site 1");
}

TEST(CurrentOutput, AnUnreachableSiteAsksWhetherToRetryAndTheOthersGoOn) {
    const struct {
        const char* name;
        MsgAnswer answer;
        QString output;
        QString status;
        QString caption;
        QString traced;
    } cases[] = {
        {"retry", MsgAnswer::Yes, "STATIC", "ACTIVE", "[ Runline Agents Instructed To Clear Messages ]",
         " user chose to retry"},
        {"not this time", MsgAnswer::No, "STATICEMPTY", "ACTIVE",
         "[ Unable to contact location on last try ]", " user chose not to retry polling it this time"},
        {"ignore", MsgAnswer::Cancel, "STATICEMPTY", "IGNORED",
         "[ Unable to contact location - ignoring for this session ]",
         " user chose to ignore it during future polls"},
    };
    // A new Console for each case, so one answer's Status or ignore setting cannot reach the next
    // case.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Console c(2);
        // A folder where the file should be: it is there but cannot be read.
        ASSERT_TRUE(QDir().mkpath(c.mcfPath(0)));
        c.put(1, mcfLines("Info", "Second", "TIMEOUT NEVER", "255"));
        QList<MessageBoxRequest> asked;
        // The stub records each question and gives this case's answer; for Yes it also makes the
        // file readable, so the retry succeeds.
        seams().messageBox = [&](const MessageBoxRequest& request) {
            asked << request;
            if (t.answer == MsgAnswer::Yes) {
                // The share comes back while the question is open.
                QDir(c.mcfPath(0)).removeRecursively();
                c.put(0, mcfLines("CLEAR", "(none)", "TIMEOUT NEVER", "0"));
            }
            return t.answer;
        };

        c.window->PopulateCurrentOutput(0, 41);

        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, unreachableQuestionText(Sites[0]));
        EXPECT_EQ(asked[0].title, "Runline v1.0.0");
        EXPECT_EQ(asked[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(asked[0].icon, MsgIcon::Exclamation);
        // Yes re-reads the file and gets CLEAR, which shows as "STATIC". No and Cancel leave the
        // slot as "STATICEMPTY", and only Cancel marks the Site "IGNORED".
        EXPECT_EQ(c.window->SiteOutput[0], t.output);
        EXPECT_EQ(Sites[0].Status, t.status);
        ASSERT_EQ(c.drawn(0).size(), 1);
        EXPECT_EQ(c.drawn(0).first().text, t.caption);
        EXPECT_EQ(c.window->SiteOutput[1], "Second");
        const QString trace = c.traceText();
        EXPECT_TRUE(trace.contains("PopulateCurrentOutput: Query of 'Site 1's message file at '" +
                                   c.folder(0) + "' failed at stage 2"))
            << trace.toStdString();
        EXPECT_TRUE(trace.contains(t.traced));
        if (t.answer != MsgAnswer::Yes) {
            EXPECT_EQ(c.pane->rowTag(0),
                      "The site location couldn't be contacted, possibly due to lack of connectivity");
        }
        // An ignored Site is not asked about again.
        asked.clear();
        // A second pass asks again only after No: after Yes the file can be read, and after Cancel
        // the Site is ignored.
        c.window->PopulateCurrentOutput(0, 41);
        EXPECT_EQ(asked.size(), t.answer == MsgAnswer::No ? 1 : 0);
    }
}

// A refresh that falls due while a modal window of the console stands (the message-log browser,
// say) runs over it; its question about an unreachable Site is owned by that window, so that it
// stands over it.
TEST(CurrentOutput, ARefreshOverAModalWindowAsksOverThatWindow) {
    Console c(1);
    ASSERT_TRUE(QDir().mkpath(c.mcfPath(0)));
    rltest::KeyAnsweredBoxes boxes(Qt::Key_Escape);
    // The browser has the window as its parent, so the question's owner can be checked against it.
    QDialog browser(c.window.get());
    browser.setWindowTitle(QStringLiteral("Runline Message Log"));
    browser.setModal(true);
    // A countdown of 1 makes the next timer tick fall due for a refresh.
    c.window->RefreshCountdown = 1;
    bool modal = false;
    // Queued to the browser, this runs only after exec() has started its modal loop, so the tick
    // runs with the browser as the active modal window.
    QTimer::singleShot(0, &browser, [&] {
        modal = QApplication::activeModalWidget() == &browser;
        c.window->tmrUpdate_Timer();
        browser.close();
    });
    browser.exec();
    EXPECT_TRUE(modal);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].request.text, unreachableQuestionText(Sites[0]));
    EXPECT_EQ(boxes.shown()[0].owner, &browser);
    EXPECT_TRUE(boxes.allAnsweredByKey());
    // Escape is taken as Cancel, which marks the Site ignored, as in the unreachable-Site test.
    EXPECT_EQ(Sites[0].Status, "IGNORED");
}

TEST(CurrentOutput, BrowsingMovesTheWindowOfSites) {
    enum Button { Up, Down, First, Last };
    const struct {
        int sites;
        Button click;
        int first, last;
    } steps[] = {
        {2, Down, 0, 3},   {2, Last, 0, 3},    {10, Down, 1, 4},   {10, Last, 6, 9}, {10, Up, 5, 8},
        {10, First, 0, 3}, {41, Last, 37, 40}, {41, Down, 37, 40}, {41, Up, 36, 39}, {41, First, 0, 3},
    };
    std::unique_ptr<Console> c;
    int sites = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.sites << " Sites, click " << s.click);
        // A new Console, with a full pass, only when the number of Sites changes; later steps
        // carry on from the view the previous step left.
        if (s.sites != sites) {
            c.reset();
            c = std::make_unique<Console>(s.sites);
            sites = s.sites;
            c->window->PopulateCurrentOutput(0, 41);
        }
        QToolButton* buttons[] = {c->ui().butUp, c->ui().butDown, c->ui().butFirst, c->ui().butLast};
        buttons[s.click]->click();
        EXPECT_EQ(c->window->FirstShownSite, s.first);
        EXPECT_EQ(c->window->LastShownSite, s.last);
        // Only rows that fall inside the view are checked.
        for (int row = 0; row < 4 && s.first + row <= s.last; ++row)
            EXPECT_EQ(c->window->labRegionNumber[row]->text(), QString::number(s.first + row + 1));
        // Up and First while the window is not at the start; Down and Last until slot 42 shows.
        EXPECT_EQ(c->ui().butUp->isEnabled(), s.first != 0);
        EXPECT_EQ(c->ui().butFirst->isEnabled(), s.first != 0);
        EXPECT_EQ(c->ui().butDown->isEnabled(), s.last != 41);
        EXPECT_EQ(c->ui().butLast->isEnabled(), s.last != 41);
    }
}

TEST(CurrentOutput, ALiveRowScrollsInFromTheRightAndLeavesAtTheLeft) {
    Console c(2);
    c.put(0, mcfLines("Info", "Scrolling text", "TIMEOUT NEVER", "255"));
    c.put(1, mcfLines("CLEAR", "(none)", "TIMEOUT NEVER", "0"));
    c.window->PopulateCurrentOutput(0, 41);
    const int width = c.window->picCurrentOutput[0]->ScaleWidth();
    const int textWidth = c.window->labCurrentOutput[0]->width();
    ASSERT_GT(textWidth, 0);
    const QList<PictureBox::DrawnText> notice = c.drawn(1);

    // Each tick moves the live row left by the 3-pixel step, so the first tick puts it at width −
    // 3.
    c.window->tmrTickCurrent_Timer();
    EXPECT_EQ(c.pane->rowScrollX(0), width - 3);
    ASSERT_EQ(c.drawn(0).size(), 1);
    EXPECT_EQ(c.drawn(0).first().x, width - 3);
    EXPECT_EQ(c.drawn(0).first().text, "Scrolling text");
    int ticks = 1;
    // The cap stops the loop if the row never moves.
    while (c.pane->rowScrollX(0) > -textWidth && ticks < 10000) {
        c.window->tmrTickCurrent_Timer();
        ++ticks;
    }
    // The row leaves once its whole text is past the left edge, at most one step beyond
    // −textWidth.
    EXPECT_LE(c.pane->rowScrollX(0), -textWidth);
    EXPECT_GT(c.pane->rowScrollX(0), -textWidth - 3);
    // The next tick starts the row again at the right edge.
    c.window->tmrTickCurrent_Timer();
    EXPECT_EQ(c.pane->rowScrollX(0), width);
    // A notice row stands still.
    EXPECT_EQ(c.drawn(1).size(), notice.size());
    EXPECT_EQ(c.drawn(1).first().x, notice.first().x);
}

TEST(CurrentOutput, RightClickOnALiveRowCopiesItsMessageIntoTheFreeText) {
    Console c(3);
    c.put(0, mcfLines("Info", "Copy me", "TIMEOUT NEVER", "255", "0", "TIME ON"));
    c.put(1, mcfLines("CLEAR", "(none)", "TIMEOUT NEVER", "0"));
    Sites[2].Status = "INACTIVE";
    c.window->PopulateCurrentOutput(0, 41);
    QStringList menus;
    // Stands in for the popup: it records the first item's caption and triggers it, as if the user
    // picked it.
    seams().popupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
        menus << menu.actions().first()->text();
        QAction* item = menu.actions().first();
        item->trigger();
        return item;
    };
    // Row 1 shows a CLEAR notice and row 2 an inactive Site; neither offers a menu.
    for (int row : {1, 2}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(c.window->picCurrentOutput[row], &press);
    }
    EXPECT_TRUE(menus.isEmpty());
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(c.window->picCurrentOutput[0], &left);
    EXPECT_TRUE(menus.isEmpty());

    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(c.window->picCurrentOutput[0], &right);
    EXPECT_EQ(menus, QStringList{"Send to &Free Text"});
    EXPECT_EQ(OutputMenuCommand, "SENDTOFREETEXT");
    // The copied text keeps its received-at prefix, and the free-text option is selected.
    EXPECT_EQ(c.ui().txtMessage->toPlainText(), "[Message received at 04:04:05]>> Copy me");
    EXPECT_TRUE(c.window->optionMessage[1]->isChecked());
}

TEST(CurrentOutput, TipsWordEachSiteState) {
    Console c(3);
    // Slot 0 expires at 05:09:05 UTC, 06:09 local time, which is 2 hours 5 minutes after the
    // clock's 03:04:05. Slot 1 expired at 00:04:05 UTC, 3 hours before.
    c.put(0, mcfLines("Warning", "Soon gone", "TIMEOUT 02/01/2026 05:09:05", "255"));
    c.put(1, mcfLines("Info", "Gone", "TIMEOUT 02/01/2026 00:04:05", "255", "1"));
    Sites[2].Status = "INACTIVE";
    c.window->PopulateCurrentOutput(0, 41);
    // The enable pass leaves the box of a Site that is not live disabled; its tip still shows.
    c.window->RefreshControls();
    ASSERT_FALSE(c.window->chkRegions[2]->isEnabled());
    // A move over the window is handled only while the window is active.
    makeActive(*c.window);
    // Through the window, as a real move arrives: an event the control leaves goes on to its parents.
    const auto move = [&](QWidget* widget) {
        // The frame's own tip shows at its edge, away from the rows and buttons inside it.
        const QPointF at = widget == c.ui().frameCurrentOutput
                               ? QPointF(3, 3)
                               : QPointF(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    const struct {
        QWidget* widget;
        QString title;
        QString text;
    } tips[] = {
        {c.window->chkRegions[0], "Site Status for 'Site 1'",
         "Agents within this site are showing a 'Warning' message until it expires in 2 hours & 5 minutes at "
         "06:09"},
        {c.window->chkRegions[1], "Site Status for 'Site 2'",
         "The previous alert for this site expired 3 hours ago and agents will not currently be displaying "
         "anything"},
        {c.window->chkRegions[2], "Site Status for 'Site 3'", "[ Not currently live ]"},
        {c.window->picCurrentOutput[2], "'Site 3' Site status", "This site is defined as not live currently"},
        {c.window->picCurrentOutput[0], "'Site 1' Site status",
         "Agents within this site are showing a 'Warning' message until it expires in 2 hours & 5 minutes at "
         "06:09"},
        {c.ui().frameCurrentOutput, "Current Messages at Sites",
         "This pane shows the message currently being shown in the listed offices. Only "
         "workstations\r\nrunning the "
         "Runline Agent will see the message"},
        {c.ui().butLast, "Go to last Site button", "Click to jump to the last Site"},
    };
    // A real move over the disabled box, through the window system.
    resetToolTips();
    // A disabled widget gets no mouse event of its own, so this move shows that the tip still
    // reaches it through its parents.
    QTest::mouseMove(c.window->chkRegions[2], QPoint(5, 5));
    ASSERT_TRUE(SharedToolTip);
    EXPECT_EQ(SharedToolTip->Title(), "Site Status for 'Site 3'");
    for (const auto& t : tips) {
        SCOPED_TRACE(t.title.toStdString());
        // Clears the shared tip, so the checks below see only the tip from this move.
        resetToolTips();
        move(t.widget);
        ASSERT_TRUE(SharedToolTip);
        EXPECT_EQ(SharedToolTip->Title(), t.title);
        EXPECT_EQ(SharedToolTip->Text(), t.text);
    }
}

TEST(CurrentOutput, APassAskedForDuringAPassRunsAfterItInsteadOfInsideIt) {
    Console c(4);
    for (int i = 0; i < 4; ++i)
        c.put(i, mcfLines("Info", QStringLiteral("Message %1").arg(i), "TIMEOUT NEVER", "255"));
    QStringList progress;
    bool asked = false;
    c.window->tmrUpdate->setEnabled(true);
    // Runs each time the pass yields to events. On the first yield it asks for two more passes, at
    // slot 2 and at slot 0.
    seams().pumpEvents = [&] {
        progress << c.window->StatusPanel[1]->text();
        if (!asked) {
            asked = true;
            // A browse click or a refresh while the first Site is read.
            c.window->PopulateCurrentOutput(2, 2);
            c.window->PopulateCurrentOutput(0, 0);
            // The refresh countdown stands while the pass runs; its timer runs on.
            EXPECT_GT(MessageBoxOpen::count(), 0);
            EXPECT_TRUE(c.window->tmrUpdate->isEnabled());
        }
    };
    c.window->PopulateCurrentOutput(0, 3);
    // The nested requests do not interrupt the first pass. They run after it as one pass over
    // slots 0 to 2, which covers both the slots asked for.
    EXPECT_EQ(progress, (QStringList{"Populating Current Message Pane for 'Site 1'",
                                     "Populating Current Message Pane for 'Site 2'",
                                     "Populating Current Message Pane for 'Site 3'",
                                     "Populating Current Message Pane for 'Site 4'",
                                     "Populating Current Message Pane for 'Site 1'",
                                     "Populating Current Message Pane for 'Site 2'",
                                     "Populating Current Message Pane for 'Site 3'"}));
    EXPECT_TRUE(c.window->tmrUpdate->isEnabled());
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    EXPECT_FALSE(c.pane->passRunning());
}

TEST(CurrentOutput, TheWindowAnswersWhileASilentServerHoldsAFetch) {
    // The silent server never answers, so each fetch waits the full 1.5 s timeout.
    InternetTimeoutMs = 1500;
    rltest::SilentListener silent;
    Console c(2);
    Sites[0] = Site::fromFields({"Site 1", silent.url("/london"), "ACTIVE", "2", "", "", "", "AC000000.def"});
    c.put(1, mcfLines("Info", "Second", "TIMEOUT NEVER", "255"));
    // Window events that come in while the pass waits on the server.
    int ticksDuringPass = 0;
    QString progressWhileWaiting;
    QTimer ticker;
    // Counts the timer ticks that arrive while the pass is running; more than 10 of them show the
    // event loop kept going during the wait.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!c.pane->passRunning())
            return;
        if (++ticksDuringPass == 1)
            progressWhileWaiting = c.window->StatusPanel[1]->text();
    });
    ticker.start(10);

    c.window->PopulateCurrentOutput(0, 41);
    ticker.stop();
    // Puts back the transfer timeouts, so later tests get the usual values.
    resetTransferSettings();

    EXPECT_GT(ticksDuringPass, 10);
    EXPECT_EQ(progressWhileWaiting.left(43), "Populating Current Message Pane for 'Site 1");
    EXPECT_EQ(c.window->SiteOutput[0], "STATICEMPTY");
    EXPECT_EQ(c.window->SiteOutput[1], "Second");
    EXPECT_FALSE(c.pane->passRunning());
    EXPECT_EQ(MessageBoxOpen::count(), 0);
}

// A Site's web server that trickles its file holds the pass only until the transfer's deadline,
// and the window answers throughout.
TEST(CurrentOutput, ATricklingServerHoldsThePassOnlyUntilItsDeadline) {
    InternetDeadlineMs = 1500;
    rltest::HttpServer web;
    web.putFile("/s0/runlinemessage.rnl", joinLinesCrlf(mcfLines("Info", "Trickled", "TIMEOUT NEVER", "255")));
    // One byte every 100 ms keeps the transfer alive past the 1.5 s deadline, so the deadline, not
    // an idle timeout, is what ends it.
    web.setAnswer("/s0/runlinemessage.rnl", {.chunkBytes = 1, .chunkDelayMs = 100});
    Console c(2);
    Sites[0] = Site::fromFields({"Site 1", web.url("/s0"), "ACTIVE", "2", "", "", "", "AC000000.def"});
    c.put(1, mcfLines("Info", "Second", "TIMEOUT NEVER", "255"));
    int ticksDuringPass = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (c.pane->passRunning())
            ++ticksDuringPass;
    });
    ticker.start(10);
    QElapsedTimer elapsed;
    elapsed.start();

    c.window->PopulateCurrentOutput(0, 41);
    ticker.stop();

    // Under 4 s overall, and more than 50 ten-millisecond ticks during the pass.
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_GT(ticksDuringPass, 50);
    EXPECT_EQ(c.window->SiteOutput[0], "STATICEMPTY");
    EXPECT_EQ(c.window->SiteOutput[1], "Second");
    EXPECT_TRUE(c.traceText().contains("WARNING: InternetReadFile stopped: the transfer reached its deadline of 1.5 s"))
        << c.traceText().toStdString();
    EXPECT_EQ(MessageBoxOpen::count(), 0);
}

TEST(CurrentOutput, SitesAreAppliedInSlotOrderWhenLaterSitesAnswerFirst) {
    rltest::HttpServer web;
    Console c(3);
    // Slot 0 answers late, slot 1 is a share that cannot be read, slot 2 answers at once.
    web.putFile("/s0/runlinemessage.rnl", joinLinesCrlf(mcfLines("Info", "Zero", "TIMEOUT NEVER", "255")));
    web.setAnswer("/s0/runlinemessage.rnl", {.delayMs = 700});
    web.putFile("/s2/runlinemessage.rnl", joinLinesCrlf(mcfLines("Info", "Two", "TIMEOUT NEVER", "255")));
    Sites[0] = Site::fromFields({"Site 1", web.url("/s0"), "ACTIVE", "2", "", "", "", "AC000000.def"});
    ASSERT_TRUE(QDir().mkpath(c.mcfPath(1)));
    Sites[2] = Site::fromFields({"Site 3", web.url("/s2"), "ACTIVE", "2", "", "", "", "AC000000.def"});
    struct AtQuestion {
        QString first, third;
        int thirdRequests = 0;
    };
    QList<AtQuestion> questions;
    // Takes a snapshot of slots 0 and 2, and of slot 2's request count, at the moment slot 1's
    // question is shown.
    seams().messageBox = [&](const MessageBoxRequest&) {
        questions << AtQuestion{c.window->SiteOutput[0], c.window->SiteOutput[2],
                                web.requestCount("/s2/runlinemessage.rnl")};
        return MsgAnswer::No;
    };

    c.window->PopulateCurrentOutput(0, 41);

    // The question about slot 1 came after slot 0 was shown and before slot 2, though slot 2's
    // server had already answered (it was asked alongside slot 0's).
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].first, "Zero");
    EXPECT_EQ(questions[0].third, "EMPTY");
    EXPECT_EQ(questions[0].thirdRequests, 1);
    EXPECT_EQ(c.window->SiteOutput[1], "STATICEMPTY");
    EXPECT_EQ(c.window->SiteOutput[2], "Two");
    EXPECT_EQ(c.window->labCurrentOutput[2]->text(), "Two");
}

TEST(CurrentOutput, AnExitDuringAPassEndsItWithoutWaitingForTheServer) {
    // Were the waiting transfer not abandoned, the pass would outlast the test's own limit.
    InternetTimeoutMs = 600000;
    QList<int> exits;
    // Records exit codes instead of ending the test process.
    seams().exitProgram = [&exits](int code) { exits << code; };
    rltest::SilentListener silent;
    Console c(2);
    Sites[0] = Site::fromFields({"Site 1", silent.url("/london"), "ACTIVE", "2", "", "", "", "AC000000.def"});
    c.put(1, mcfLines("Info", "Second", "TIMEOUT NEVER", "255"));
    // The console's input is held while the pass waits, so no exit question comes in; the
    // program is ended all the same (the session ends).
    QTimer::singleShot(100, [&c] { c.window->TidyUpAndTerminate(); });

    c.window->PopulateCurrentOutput(0, 41);
    resetTransferSettings();

    ASSERT_FALSE(exits.isEmpty());
    // Every recorded exit used code 0.
    EXPECT_EQ(exits.count(0), exits.size());
    EXPECT_TRUE(c.window->TerminateStarted);
    // Nothing more was shown once the program was ending.
    EXPECT_EQ(c.window->SiteOutput[0], "EMPTY");
    EXPECT_EQ(c.window->SiteOutput[1], "EMPTY");
    EXPECT_FALSE(c.pane->passRunning());
    EXPECT_FALSE(c.window->tmrUpdate->isEnabled());
}
