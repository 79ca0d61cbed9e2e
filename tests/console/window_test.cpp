/*
 * Checks the console's main window: its menu captions and shortcuts, which items are enabled, the
 * controls it holds, the help text on hovered menu items, Ctrl+X and F1, the variables popup and
 * the tab order. Most tests use a ShownWindow, which loads and activates the window on top of
 * temporary data folders, a fake clock and scripted message boxes. The seams() hooks replace
 * opening a document and popping up a menu, so the tests can record what the window asked for and
 * answer it. registerForm and unregisterForm decide which menu items can be enabled.
 */
#include "admin/console/consolemenus.h"
#include "admin/console/formregistry.h"
#include "admin/console/frmVariableMenu.h"
#include "admin/console/sitepanellayout.h"
#include "common/globals.h"
#include "common/userinputhold.h"
#include "common/seams.h"
#include "common/site.h"
#include "common/textfile.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include "ui_frmRunlineAdmin.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Members are built in declaration order, so the folders, clock and scripted boxes exist before
// the window loads, and they are destroyed only after the window.
struct ShownWindow {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    RecordingWindow window;

    ShownWindow() {
        window.Form_Load();
        // Boxes raised during Form_Load are dropped, so a test counts only the boxes its own
        // actions cause.
        boxes.clear();
        // Shortcuts that act on the whole window, such as F1 and Ctrl+X pressed through QTest,
        // need the window to be active.
        makeActive(window);
    }
};

} // namespace

TEST(ConsoleWindow, MenuBarHoldsEveryItemWithItsCaptionAndShortcut) {
    RecordingWindow window;
    const struct {
        const char* key;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {"mnuFile", "&File", ""},
        {"mnuFileExit(1)", "E&xit", "Ctrl+X"},
        {"mnuEdit", "&Edit", ""},
        {"mnuEditPreferences(1)", "&Configuration", ""},
        {"mnuTools", "&Tools", ""},
        {"mnuToolsItem(1)", "Agent Maintenance Wizard...", "Ctrl+M"},
        {"mnuToolsItem(5)", "Upload Data to Quillmere...", ""},
        {"mnuToolsItem(7)", "Re-enable Welcome screen", ""},
        {"mnuToolsItem(9)", "Export Configuration...", ""},
        {"mnuToolsItem(10)", "Import Configuration...", ""},
        {"mnuToolsItem(12)", "Refresh Site Status", "F5"},
        {"mnuHelp", "&Help", ""},
        {"mnuHelpItem(1)", "Runline Help...", "F1"},
        {"mnuHelpItem(3)", "Program History...", ""},
        {"mnuHelpItem(4)", "Runline Log File...", ""},
        {"mnuHelpItem(5)", "View Message Log...", ""},
        {"mnuHelp1", "On the Web", ""},
        {"mnuHelp11(1)", "Quillmere Home Page...", ""},
        {"mnuHelp11(2)", "Quillmere Downloads...", ""},
        {"mnuHelp11(3)", "Quillmere F.A.Q...", ""},
        {"mnuHelp11(4)", "Quillmere Support...", ""},
        {"mnuHelp11(6)", "Take the short Runline Survey...", ""},
        {"mnuHelp2(2)", "&About...", ""},
    };
    for (const auto& item : items) {
        // The key already carries its array index in parentheses, so 0 is passed as the index;
        // "mnuHelp2" with index 2 names the same item as "mnuHelp2(2)".
        QAction* action = window.menuItem(QString::fromLatin1(item.key), 0);
        ASSERT_NE(action, nullptr) << item.key;
        EXPECT_EQ(action->text(), QString::fromLatin1(item.caption)) << item.key;
        // An empty string gives an empty QKeySequence, so an item listed with "" must have no
        // shortcut at all.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut))) << item.key;
    }
    // These are the gaps in the numbering above, for example mnuToolsItem 2, 6, 8 and 11 between
    // the captioned Tools items.
    for (const char* separator : {"mnuToolsItem(2)", "mnuToolsItem(6)", "mnuToolsItem(8)", "mnuToolsItem(11)",
                                  "mnuHelpItem(2)", "mnuHelpItem(6)", "mnuHelp11(5)", "mnuHelp2(1)"})
        EXPECT_TRUE(window.menuItem(QString::fromLatin1(separator), 0)->isSeparator()) << separator;
    // Top-level menus and separators carry no help text; every item does.
    for (const MenuEntry& entry : menuTable())
        EXPECT_EQ(entry.helpText.isEmpty(), entry.kind == MenuEntry::TopMenu || entry.kind == MenuEntry::Separator)
            << entry.key().toStdString();
}

TEST(ConsoleWindow, ItemsOfWindowsNotBuiltAreDisabledUntilRegistered) {
    // These items open forms that are not registered yet, so they start disabled, while Exit, the
    // export and import items, Refresh, Help and the web links start enabled.
    const char* awaiting[] = {"mnuEditPreferences(1)", "mnuToolsItem(1)", "mnuToolsItem(5)", "mnuHelpItem(3)",
                              "mnuHelpItem(4)",        "mnuHelpItem(5)",  "mnuHelp2(2)"};
    RecordingWindow window;
    for (const char* key : awaiting)
        EXPECT_FALSE(window.menuItem(QString::fromLatin1(key), 0)->isEnabled()) << key;
    for (const char* key : {"mnuFileExit(1)", "mnuToolsItem(9)", "mnuToolsItem(10)", "mnuToolsItem(12)",
                            "mnuHelpItem(1)", "mnuHelp11(1)"})
        EXPECT_TRUE(window.menuItem(QString::fromLatin1(key), 0)->isEnabled()) << key;

    int shown = 0;
    // The factory's dialog accepts itself on the first pass of the event loop, so showing it does
    // not hold the test; shown counts the calls to the factory.
    registerForm(QStringLiteral("frmAbout"), [&] {
        auto* dialog = new QDialog;
        QTimer::singleShot(0, dialog, &QDialog::accept);
        ++shown;
        return dialog;
    });
    // Availability is refreshed explicitly after the registration, before the About item is
    // checked and triggered.
    window.updateMenuAvailability();
    QAction* about = window.menuItem(QStringLiteral("mnuHelp2"), 2);
    EXPECT_TRUE(about->isEnabled());
    about->trigger();
    EXPECT_EQ(shown, 1);
    // The registration is removed so that it does not carry into later tests.
    unregisterForm(QStringLiteral("frmAbout"));
}

TEST(ConsoleWindow, HoldsEveryControlUnderItsName) {
    RecordingWindow window;
    QStringList names = {"frameMessage", "lstMessage", "frameFilters", "txtMessage", "butCopy",
                         "comboSpecialCommand", "frameMessageSettings", "chkTime", "txtTime", "UpDown1",
                         "labExpiryTime", "chkAlert", "chkTimeStamp", "chkAppend", "txtAppendMessage",
                         "frmOffices", "frameProposedOutput", "pbscrollbox", "lblText", "frameCurrentOutput",
                         "butUp", "butDown", "butFirst", "butLast", "butOk", "butCancel", "butHide", "StatusBar"};
    const struct {
        const char* array;
        int count;
    } arrays[] = {{"optionMessage", 3}, {"optionMessageFilter", 4}, {"optionType", 3}, {"optionRegions", 2},
                  {"butSitePane", 2},   {"butOffices", 5},          {"chkRegions", 42}, {"shapeStatus", 42},
                  {"labStatus", 42},    {"picCurrentOutput", 4},    {"labCurrentOutput", 4},
                  {"labRegionNumber", 4}, {"labRegion", 4},         {"StatusPanel", 4}};
    // StatusPanel is numbered from 1 and the other arrays from 0, so {"StatusPanel", 4} gives
    // StatusPanel(1) to StatusPanel(3) and {"optionMessage", 3} gives optionMessage(0) to
    // optionMessage(2).
    for (const auto& a : arrays)
        for (int i = a.array == QLatin1String("StatusPanel") ? 1 : 0; i < a.count; ++i)
            names << QStringLiteral("%1(%2)").arg(QLatin1String(a.array)).arg(i);
    for (const QString& name : names)
        EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name.toStdString();
    EXPECT_NE(window.findChild<QObject*>(QStringLiteral("tmrUpdate")), nullptr);
    // The update timer fires every 10000 ms, which is 10 seconds.
    EXPECT_EQ(window.tmrUpdate->interval(), 10000);
    EXPECT_NE(window.findChild<QObject*>(QStringLiteral("tmrTick")), nullptr);
    EXPECT_NE(window.findChild<QObject*>(QStringLiteral("tmrTickCurrent")), nullptr);
}

TEST(ConsoleWindow, ControlArraysAreBuiltWithTheSecondPaneHidden) {
    RecordingWindow window;
    for (int i = 0; i < kSiteSlots; ++i) {
        ASSERT_NE(window.chkRegions[i], nullptr);
        EXPECT_EQ(window.chkRegions[i]->text(), QStringLiteral("-"));
        EXPECT_EQ(window.chkRegions[i]->objectName(), QStringLiteral("chkRegions(%1)").arg(i));
        // The window is never shown, so isVisible() would be false for every box;
        // isVisibleTo(&window) checks only the box's own hidden flag and its parents up to the
        // window.
        EXPECT_EQ(window.chkRegions[i]->isVisibleTo(&window), i < kPaneSlots) << i;
        // Slot i + 21 takes slot i's place.
        if (i >= kPaneSlots) {
            EXPECT_EQ(window.chkRegions[i]->geometry(), window.chkRegions[i - kPaneSlots]->geometry());
        }
    }
    // While the first pane is showing, the button for it is disabled and the button for the other
    // pane is enabled.
    EXPECT_FALSE(window.butSitePane[0]->isEnabled());
    EXPECT_TRUE(window.butSitePane[1]->isEnabled());
    // Three columns of seven, each indicator just left of its box.
    const SiteSlotRects eighth = siteSlotTwips(8);
    EXPECT_EQ(eighth.box, QRect(2385, 900, 1545, 240));
    EXPECT_EQ(eighth.shape, QRect(2250, 945, 135, 135));
    // Slot 29 is 8 + 21, the same place in the second pane.
    EXPECT_EQ(siteSlotTwips(29).box, eighth.box);
    // QRect::right() is left + width − 1, so an indicator that touches its box still passes this
    // strict check.
    EXPECT_LT(window.shapeStatus[8]->geometry().right(), window.chkRegions[8]->geometry().left());
}

TEST(ConsoleWindow, MenuHelpTextIsShownAndHeld) {
    ShownWindow shown;
    RecordingWindow& window = shown.window;
    QMenu* tools = window.findChild<QMenu*>(QStringLiteral("mnuTools"));
    ASSERT_NE(tools, nullptr);
    // The signal is emitted directly because the menu is never opened; index 12 is Refresh Site
    // Status.
    emit tools->hovered(window.menuItem(QStringLiteral("mnuToolsItem"), 12));
    EXPECT_EQ(window.StatusPanel[1]->text(),
              QStringLiteral("Query your Site Message Control File locations for their current status"));
    // The clock refresh does not replace it while it is held...
    window.tmrTick_Timer();
    EXPECT_TRUE(window.StatusPanel[1]->text().startsWith(QStringLiteral("Query")));
    // ...a separator leaves it in place...
    emit tools->hovered(window.menuItem(QStringLiteral("mnuToolsItem"), 11));
    EXPECT_TRUE(window.StatusPanel[1]->text().startsWith(QStringLiteral("Query")));
    // ...and closing the menu gives the clocks back at the next refresh.
    emit tools->aboutToHide();
    window.tmrTick_Timer();
    // The tick refresh writes the local clock into panel 1 again only once the menu's help text
    // has been released.
    EXPECT_TRUE(window.StatusPanel[1]->text().startsWith(QStringLiteral("Current local time is ")));
}

TEST(ConsoleWindow, CtrlXCutsInATextBoxAndAsksToExitElsewhere) {
    ShownWindow shown;
    RecordingWindow& window = shown.window;
    QPlainTextEdit* text = window.ui->txtMessage;
    // Choosing free text enables the text box, and the Ctrl+X below must find it enabled.
    window.optionMessage[1]->setChecked(true); // the free text is enabled only while chosen
    text->setPlainText(QStringLiteral("Server maintenance tonight"));
    text->setFocus();
    text->selectAll();
    // In a text box with a selection, Ctrl+X cuts the selection, and the next check finds the box
    // empty.
    QTest::keyClick(text, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text->toPlainText(), QString());
    QLineEdit* minutes = window.ui->txtTime;
    window.ui->chkTime->setChecked(true); // the minutes box is enabled only with "Valid for" ticked
    minutes->setFocus();
    minutes->selectAll();
    QTest::keyClick(minutes, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(minutes->text(), QString());
    // Neither cut asked about exiting.
    EXPECT_TRUE(shown.boxes.shown().isEmpty());

    // The next box is answered No, so exiting is declined.
    shown.boxes.answer(MsgAnswer::No);
    window.optionMessage[0]->setChecked(true);
    window.ui->lstMessage->setFocus();
    QTest::keyClick(window.ui->lstMessage, Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(shown.boxes.shown().size(), 1);
    EXPECT_EQ(shown.boxes.shown()[0].text, QStringLiteral("Are you sure you wish to exit Runline?"));
    EXPECT_EQ(shown.boxes.shown()[0].icon, MsgIcon::Question);
    // No message box is still counted as open once the question has been answered.
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    // After the No answer, the window has not begun to shut down.
    EXPECT_FALSE(window.TerminateStarted);
}

TEST(ConsoleWindow, F1OpensTheShippedHelpInTheBrowserOrSaysWhyNot) {
    ShownWindow shown;
    RecordingWindow& window = shown.window;
    QStringList opened;
    bool browserAnswers = true;
    // Each request is recorded, and browserAnswers decides whether the desktop reports success.
    seams().openDocument = [&](const QString& target) {
        opened << target;
        return browserAnswers;
    };
    const QString help = QDir(AllUsersDataFolder).filePath(QStringLiteral("Runline.htm"));
    QTemporaryDir nothingShipped;
    // An empty temporary folder as the program folder means the help file is found in neither
    // location.
    ProgramFilesFolder = nothingShipped.path();

    // No help file, neither in the all-users folder nor among the program's files: a message naming
    // where the package puts it and the package that does, and no browser.
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(shown.boxes.shown().size(), 1);
    // The message names the path under the program folder, the place the package installs the file
    // to.
    EXPECT_EQ(shown.boxes.shown()[0].text, "The Runline Help file '" + nothingShipped.filePath("Runline.htm") +
                                               "' couldn't be found.\r\n\r\nPlease reinstall Runline "
                                               "Administrator (the package 'runline-admin') to restore it");
    EXPECT_EQ(shown.boxes.shown()[0].icon, MsgIcon::Exclamation);

    // The help page the program ships (the build tree's, as the package's) serves an all-users
    // folder that has none: a new installation's first F1.
    ProgramFilesFolder = QStringLiteral(RUNLINE_BUILD_ADMIN_DIR);
    shown.boxes.clear();
    QTest::keyClick(&window, Qt::Key_F1);
    // The all-users folder has no Runline.htm yet, so the file under the program folder is opened.
    EXPECT_EQ(opened, QStringList{QStringLiteral(RUNLINE_BUILD_ADMIN_DIR "/Runline.htm")});
    EXPECT_TRUE(shown.boxes.shown().isEmpty());
    opened.clear();

    // The help the repository ships, installed where the console looks: opened, nothing said.
    const QString shipped = rltest::fixturePath(QStringLiteral("../../admin/help/Runline.htm"));
    const QByteArray page = rltest::fileBytes(shipped);
    // Checks that the shipped page has its title and its section anchors before it is installed.
    for (const char* part : {"<title>Runline Help</title>", "id=\"start\"", "id=\"sites\"", "id=\"sending\"",
                             "id=\"agent\"", "id=\"files\"", "id=\"web-sites\""})
        EXPECT_TRUE(page.contains(part)) << part;
    ASSERT_TRUE(rltest::putBytes(help, page));
    shown.boxes.clear();
    window.menuItem(QStringLiteral("mnuHelpItem"), 1)->trigger();
    // Both locations now hold the file, and the one in the all-users folder is opened first.
    EXPECT_EQ(opened, QStringList{help});
    EXPECT_TRUE(shown.boxes.shown().isEmpty());

    // A desktop without a browser for it: said so.
    browserAnswers = false;
    QTest::keyClick(&window, Qt::Key_F1);
    // The request is still made, and recorded, when the browser refuses it; only the message shows
    // the failure.
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(shown.boxes.shown().size(), 1);
    EXPECT_TRUE(shown.boxes.shown()[0].text.startsWith("The Runline Help file '" + help + "' couldn't be opened."));
}

TEST(ConsoleWindow, VariablesMenuInsertsTheChosenVariableAtTheCursor) {
    const struct {
        const char* text;
        int cursor;
        int item; // -1: the menu is dismissed
        const char* result;
        int resultCursor;
    } cases[] = {
        {"", 0, 7, "%%LongDay%%", 11},
        {"Back at ", 8, 4, "Back at %%ShortTime%%", 21},
        {"abcd", 2, 2, "ab%%ShortDate%%cd", 15},
        {"abcd", 0, 3, "%%LongDate%%abcd", 12},
        {"abcd", 2, 0, "abcd", 2},
        {"abcd", 2, -1, "abcd", 2},
    };
    ShownWindow shown;
    RecordingWindow& window = shown.window;
    QPlainTextEdit* text = window.ui->txtMessage;
    // The box is enabled directly, as choosing free text would do.
    text->setEnabled(true);
    for (const auto& c : cases) {
        text->setPlainText(QString::fromLatin1(c.text));
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(c.cursor);
        text->setTextCursor(cursor);
        // Replaces the popup: it triggers the case's action as a click would and returns it, or
        // returns null as if the menu were dismissed. The hook is reassigned for each case because
        // it refers to the case by reference.
        seams().popupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
            if (c.item < 0)
                return nullptr;
            QAction* chosen = menu.actions().at(c.item);
            chosen->trigger();
            return chosen;
        };
        // The right button opens the menu at the given point, and the chosen variable goes in at
        // the text cursor.
        window.txtMessage_MouseDown(Qt::RightButton, QPoint(5, 5));
        EXPECT_EQ(text->toPlainText(), QString::fromLatin1(c.result)) << c.text << " " << c.item;
        EXPECT_EQ(text->textCursor().position(), c.resultCursor) << c.text << " " << c.item;
    }
    // Only the right button opens the menu.
    bool popped = false;
    seams().popupMenu = [&](QMenu&, const QPoint&) -> QAction* {
        popped = true;
        return nullptr;
    };
    window.txtMessage_MouseDown(Qt::LeftButton, QPoint(5, 5));
    EXPECT_FALSE(popped);
}

TEST(ConsoleWindow, TabWalksTheControlsInTheOrderTheWindowShowsThem) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    // Two Sites, so that Send can be allowed.
    ASSERT_TRUE(QDir().mkpath(folders.adminAllUsers()));
    // Each line describes one Site, with its name first, its folder second and "Active" third.
    writeTextLines(QDir(folders.adminAllUsers()).filePath(kSitesFileName),
                   {QStringLiteral("London,/srv/sites/london,Active,0,,,/srv/sites/london,AC000000.def"),
                    QStringLiteral("Paris,/srv/sites/paris,Active,0,,,/srv/sites/paris,AC000000.def")});
    RecordingWindow window;
    window.Form_Load();
    makeActive(window);
    // Free text, a typed message and a chosen Site, so that the free text, the Sites and Send are
    // stops too.
    window.optionMessage[1]->click();
    window.ui->txtMessage->setPlainText(QStringLiteral("Server maintenance tonight"));
    window.optionRegions[1]->click();
    window.chkRegions[0]->click();
    // Send can be enabled only with free text typed and a Site chosen.
    ASSERT_TRUE(window.ui->butOk->isEnabled());
    // Each stop's part of the window, in the order the window lays the parts out.
    const QStringList parts = {QStringLiteral("sources"), QStringLiteral("list"),  QStringLiteral("free text"),
                               QStringLiteral("settings"), QStringLiteral("Sites"), QStringLiteral("Send"),
                               QStringLiteral("Exit"),     QStringLiteral("pane")};
    const auto partOf = [&window](QWidget* stop) -> QString {
        const QString name = stop->objectName();
        if (name.startsWith(QLatin1String("optionMessage(")))
            return QStringLiteral("sources");
        if (name.startsWith(QLatin1String("optionMessageFilter(")) || stop == window.ui->lstMessage ||
            stop == window.ui->butCopy)
            return QStringLiteral("list");
        if (stop == window.ui->txtMessage || stop == window.ui->comboSpecialCommand)
            return QStringLiteral("free text");
        if (name.startsWith(QLatin1String("optionType(")) || stop == window.ui->chkTime || stop == window.ui->txtTime ||
            stop == window.ui->UpDown1 || stop == window.ui->chkAlert || stop == window.ui->chkTimeStamp ||
            stop == window.ui->chkAppend)
            return QStringLiteral("settings");
        if (name.startsWith(QLatin1String("optionRegions(")) || name.startsWith(QLatin1String("chkRegions(")) ||
            name.startsWith(QLatin1String("butSitePane(")) || name.startsWith(QLatin1String("butOffices(")))
            return QStringLiteral("Sites");
        if (stop == window.ui->butOk)
            return QStringLiteral("Send");
        if (stop == window.ui->butCancel)
            return QStringLiteral("Exit");
        if (stop == window.ui->butFirst || stop == window.ui->butUp || stop == window.ui->butDown ||
            stop == window.ui->butLast)
            return QStringLiteral("pane");
        // Any widget not mapped to a part is reported with its name, so the failure message shows
        // which widget it is.
        return QStringLiteral("elsewhere: ") + name;
    };
    // From the focus parked out of sight, once round the window.
    const QList<QWidget*> stops = rltest::tabStopsFrom(window.butHide);
    QStringList walked;
    for (QWidget* stop : stops)
        walked << stop->objectName();
    // Consecutive stops in the same part collapse into one entry, so a part reached a second time
    // after a different part appears twice and fails the comparison.
    QStringList order;
    for (QWidget* stop : stops)
        if (order.isEmpty() || order.last() != partOf(stop))
            order << partOf(stop);
    // On failure, the object names of all stops are printed in the order they were visited.
    EXPECT_EQ(order, parts) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(partOf(stops.first()), QStringLiteral("sources"));
}
