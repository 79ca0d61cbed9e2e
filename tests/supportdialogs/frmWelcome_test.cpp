/*
 * Tests the welcome dialog that the console shows at start-up. The dialog appears only while no
 * marker file exists in the per-user admin folder; ticking its suppress box and pressing OK writes
 * that marker, and Tools item 7 deletes it. Startup registers a factory for the dialog that counts
 * each creation. The factory also queues a scripted answer that runs once the dialog's event loop
 * turns, then presses OK if the dialog is still open, so start-up never blocks. Outcomes are read
 * from the marker bytes, the trace log, the menu item and scripted message boxes.
 */
#include "admin/console/formregistry.h"
#include "admin/support/frmWelcome.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// The exact bytes the dialog writes, CRLF included; tests compare whole files against it, so any
// leftover content would fail.
const QByteArray kMarkerLine = "Welcome screen suppressed - delete this file to re-instate\r\n";

// Reads the trace log in the all-users folder as UTF-8 so tests can search it for fixed phrases.
QString traceLog() {
    return QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
}

/// The start-up with the welcome dialog registered; while the dialog is up, answer() runs on it.
struct Startup {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    // How many times start-up built the dialog; 0 means the marker made it skip the dialog.
    int shown = 0;
    explicit Startup(std::function<void(frmWelcome&)> answer) {
        registerForm(QStringLiteral("frmWelcome"), [this, answer] {
            auto* form = new frmWelcome;
            ++shown;
            // A zero-delay shot fires only once the dialog's loop is running, so answer sees it
            // shown; the follow-up OK click keeps Form_Load from waiting on a dialog that answer
            // left open.
            QTimer::singleShot(0, form, [form, answer] {
                answer(*form);
                if (form->isVisible())
                    form->findChild<QPushButton*>(QStringLiteral("butOk"))->click();
            });
            return form;
        });
    }
    // Unregistering stops later tests from reaching a factory that captures this destroyed
    // fixture.
    ~Startup() { unregisterForm(QStringLiteral("frmWelcome")); }
    QString marker() const { return folders.adminPerUser() + QStringLiteral("/Welcome.rl"); }
};

TEST(WelcomeDialog, ShownWhileTheMarkerIsMissingAndSuppressedByItsBox) {
    struct Case {
        const char* name;
        bool tick;
    };
    for (const Case c : {Case{"closed unticked", false}, Case{"ticked", true}}) {
        SCOPED_TRACE(c.name);
        bool itemEnabledWhileShown = true;
        // Filled in after Startup is built but before Form_Load, which is when the answer runs and
        // reads the menu through it.
        RecordingWindow* mainWindow = nullptr;
        Startup startup([&](frmWelcome& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Welcome to Runline!"));
            EXPECT_TRUE(form.labMisc[4]->text().endsWith(QStringLiteral(" or by email at")));
            EXPECT_TRUE(form.labMisc[1]->text().contains(QStringLiteral("Start Menu, and the inbuilt Help")));
            EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("labSupport"))->text(),
                      QStringLiteral("support@quillmere.com"));
            // Tools item 7 must stay disabled for as long as the dialog is up.
            itemEnabledWhileShown = mainWindow->menuItem(QStringLiteral("mnuToolsItem"), 7)->isEnabled();
            form.findChild<QCheckBox*>(QStringLiteral("chkSuppressShow"))->setChecked(c.tick);
        });
        RecordingWindow window;
        mainWindow = &window;
        window.Form_Load();
        EXPECT_EQ(startup.shown, 1);
        EXPECT_FALSE(itemEnabledWhileShown);
        QAction* item = window.menuItem(QStringLiteral("mnuToolsItem"), 7);
        EXPECT_FALSE(traceLog().contains(QStringLiteral("Welcome screen skipped")));
        // Closing unticked leaves no marker, so the removal item has nothing to act on and stays
        // disabled.
        if (!c.tick) {
            EXPECT_FALSE(QFile::exists(startup.marker()));
            EXPECT_FALSE(item->isEnabled());
            continue;
        }
        // The marker is written and the item enabled at once, within the same run.
        EXPECT_EQ(rltest::fileBytes(startup.marker()), kMarkerLine);
        EXPECT_TRUE(item->isEnabled());
        // Tools item 7 removes it again.
        item->trigger();
        EXPECT_FALSE(QFile::exists(startup.marker()));
        EXPECT_FALSE(item->isEnabled());
    }
}

// The marker is present in upper case with foreign content; its presence alone suppresses the
// dialog, and a later rewrite replaces its bytes and keeps its name.
TEST(WelcomeDialog, NotShownWhileAMarkerInAnyCaseExistsWhichIsOverwrittenWhole) {
    Startup startup([](frmWelcome&) {});
    QDir().mkpath(startup.folders.adminPerUser());
    const QString marker = startup.folders.adminPerUser() + QStringLiteral("/WELCOME.RL");
    ASSERT_TRUE(rltest::putBytes(marker, "something else"));
    RecordingWindow window;
    window.Form_Load();
    EXPECT_EQ(startup.shown, 0);
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuToolsItem"), 7)->isEnabled());

    // Ticking the box again (as a dialog left open would) rewrites that same marker.
    frmWelcome form;
    form.findChild<QCheckBox*>(QStringLiteral("chkSuppressShow"))->setChecked(true);
    // Called directly on a dialog that was never shown, as a dialog left open would call it.
    form.butOk_Click();
    EXPECT_EQ(rltest::fileBytes(marker), kMarkerLine);
    // Only the upper-case file matches, so no second marker was created beside it.
    EXPECT_EQ(QDir(startup.folders.adminPerUser()).entryList({QStringLiteral("welcome.rl")}, QDir::Files),
              QStringList({"WELCOME.RL"}));
}

// A directory sits where the marker goes, so the write fails; OK must still close the dialog,
// trace the error against the form, and raise one warning naming the per-user folder.
TEST(WelcomeDialog, AMarkerThatCannotBeWrittenIsTracedAndWarned) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    // Folders, title and log are set before the click so the trace line and the box title have
    // values to check.
    SetDataFolders();
    AppTitle = QStringLiteral("Runline v1.2.3");
    OpenLogFile();
    QDir().mkpath(PerUserDataFolder + QStringLiteral("/Welcome.rl/inside"));
    frmWelcome form;
    form.show();
    form.findChild<QCheckBox*>(QStringLiteral("chkSuppressShow"))->setChecked(true);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("butOk")), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(traceLog().contains(QStringLiteral("ERROR:  75 (")));
    EXPECT_TRUE(traceLog().contains(QStringLiteral(") occurred in frmWelcome\r\n")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(
        boxes.shown()[0].text,
        QStringLiteral(
            "Warning: Runline was unable to disable the welcome dialog as requested\n\nPlease ensure you "
            "have appropriate permissions to create and write files in the your user data directory ('") +
            PerUserDataFolder + QStringLiteral("')"));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(boxes.shown()[0].title, AppTitle);
    // Closed so the open log does not carry into later tests.
    CloseLogFile();
}

TEST(WelcomeDialog, SupportLinkMailsAndUnderlinesWhileThePointerIsOnIt) {
    rltest::TempDataFolders folders;
    SetDataFolders();
    QStringList opened;
    // Clicks record their target here instead of opening a mail program.
    seams().openDocument = [&](const QString& target) {
        opened << target;
        return true;
    };
    frmWelcome form;
    form.show();
    auto* link = form.findChild<QLabel*>(QStringLiteral("labSupport"));
    QTest::mouseMove(link, QPoint(2, 2));
    // Sent straight to the label so its move handler runs and sets the underline.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(link->mapToGlobal(QPoint(2, 2))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &move);
    EXPECT_TRUE(link->font().underline());
    QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), QPointF(form.labMisc[2]->mapToGlobal(QPoint(2, 2))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A move over another label clears the underline, so that label's handler must reset the link.
    QApplication::sendEvent(form.labMisc[2], &away);
    EXPECT_FALSE(link->font().underline());
    QTest::mouseClick(link, Qt::LeftButton);
    // The mail target carries a fixed subject query.
    EXPECT_EQ(opened, QStringList({QStringLiteral("mailto:support@quillmere.com?Subject=Runline")}));
}

} // namespace
