/*
 * Drives DirectoryView on the real widgets of DirectoryPageWidgets, against the shared test
 * directory. The tests cover the walk that fills the model, the tree, the operating-system filter
 * and the two cache files, and ticking through the tree and the list with that filter applied.
 * They also cover the tree commands, the refusal to start a second walk during one, and system
 * containers on request. Finally, they check how cache files are read, questioned or replaced by
 * their age and their damage. Each test gets its own temporary data folder, so a cache written by
 * one page in a test is read back by the next page in the same test.
 */
#include "admin/deploy/directoryview.h"

#include "admin/deploy/directorycache.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "tests/deploy/directorypage.h"
#include "tests/support/directoryserver.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using rltest::DirectoryPageWidgets;
using rltest::DirectoryServer;

constexpr int kVisibleComputers = 1198; // the two domain controllers are in a system container
constexpr int kVisibleOUs = 14;         // the root and 13 containers

// Counts every node with an explicit stack; the fully shown tree gives 14.
int treeNodeCount(QTreeWidget* tree) {
    int count = 0;
    QList<QTreeWidgetItem*> todo;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        todo << tree->topLevelItem(i);
    while (!todo.isEmpty()) {
        QTreeWidgetItem* item = todo.takeLast();
        ++count;
        for (int i = 0; i < item->childCount(); ++i)
            todo << item->child(i);
    }
    return count;
}

// Finds a child by the name stored under Qt::UserRole + 1; the result is null for a null parent or
// when no child matches.
QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->data(0, Qt::UserRole + 1).toString() == name)
            return parent->child(i);
    return nullptr;
}

class DirectoryViewTest : public rltest::SharedDirectoryTest {
protected:
    // Every fixture owns its temporary data folder, so caches never carry over from one test to
    // another.
    void SetUp() override {
        rl::AllUsersDataFolder = data_.path();
        rl::AppTitle = QStringLiteral("Runline Administrator");
    }
    // Both cache paths are derived from the domain's NetBIOS name under the data folder.
    QString treeCache() const { return rl::treeCachePath(data_.path(), QStringLiteral("RUNLINELAB")); }
    QString computerCache() const { return rl::computerCachePath(data_.path(), QStringLiteral("RUNLINELAB")); }
    QString messages() const { return boxes_.texts().join(QStringLiteral("\n---\n")); }

    QTemporaryDir data_;
    rltest::FakeClock clock_;
    rltest::ScriptedMessageBoxes boxes_;
};

TEST_F(DirectoryViewTest, WalkFilterSelectAndMoveToTheConfirmedList) {
    DirectoryPageWidgets page;
    rl::DirectoryView& browser = *page.browser;
    // With no cache in the new data folder, openDirectory walks the directory and then writes both
    // cache files.
    browser.openDirectory();
    ASSERT_TRUE(boxes_.shown().isEmpty()) << messages().toStdString();
    EXPECT_EQ(browser.model().OUCount(), kVisibleOUs);
    EXPECT_EQ(browser.model().ComputerCount(), kVisibleComputers);
    EXPECT_EQ(treeNodeCount(page.tree), kVisibleOUs);
    EXPECT_EQ(page.topOUNames(), (QStringList{"Computers", "Empty", "Engineering", "Finance", "Lab|North \"West\", Annex",
                                              "O'Brien's Lab", "Sales", "Users"}));
    // A label reads "name (selected/total)": Sales holds 120 computers directly and none are
    // selected yet. After a walk the first level is open.
    EXPECT_EQ(page.topOU("Sales")->text(0), QStringLiteral("Sales (0/120)"));
    EXPECT_TRUE(page.topOU("Sales")->isExpanded());
    EXPECT_EQ(page.topOU("Sales")->foreground(0).color(), QColor(0, 0, 255));
    EXPECT_EQ(browser.cacheTreeWindow(), nullptr);
    // The total carries a thousands separator: 1,198.
    EXPECT_EQ(page.labStats->text(), QStringLiteral("0 out of a total of 1,198 computer(s) selected"));
    EXPECT_TRUE(QFile::exists(treeCache()));
    EXPECT_TRUE(QFile::exists(computerCache()));
    EXPECT_TRUE(page.statuses.contains(QStringLiteral("Updating Active Directory computer cache...")));
    EXPECT_EQ(page.statuses.last(), QString());

    // Both editions keep an entry of their own; client systems start ticked (the Windows XP to 8
    // families and the Linux desktops, named by their os-release NAME), servers and Windows 10 not.
    QStringList entries;
    for (int i = 0; i < page.os->count(); ++i)
        entries << page.os->item(i)->text();
    // The first entry stands for computers with no operating system in the directory, and it
    // starts unticked.
    EXPECT_EQ(page.os->item(0)->text(), QStringLiteral("(O/S Blank in AD)"));
    EXPECT_EQ(page.os->item(0)->checkState(), Qt::Unchecked);
    const struct {
        const char* system;
        Qt::CheckState state;
    } starts[] = {
        {"Windows 7 Professional", Qt::Checked},     {"Windows XP Professional", Qt::Checked},
        {"Windows Vista Business", Qt::Checked},     {"Windows 8.1 Pro", Qt::Checked},
        {"Debian GNU/Linux", Qt::Checked},           {"Ubuntu", Qt::Checked},
        {"Fedora Linux", Qt::Checked},               {"Windows 10 Enterprise", Qt::Unchecked},
        {"Windows Server 2008", Qt::Unchecked},      {"Windows Server 2008 R2", Qt::Unchecked},
        {"Red Hat Enterprise Linux", Qt::Unchecked},
    };
    for (const auto& c : starts) {
        const QListWidgetItem* entry = page.osEntry(QString::fromLatin1(c.system));
        ASSERT_NE(entry, nullptr) << c.system << " in " << entries.join("; ").toStdString();
        EXPECT_EQ(entry->checkState(), c.state) << c.system;
    }

    // Choosing R2 leaves plain 2008 out, and the other way round.
    page.osEntry("Windows Server 2008 R2")->setCheckState(Qt::Checked);
    QTreeWidgetItem* engineering = page.topOU("Engineering");
    // Ticking Engineering selects the passing computers of its whole subtree. In Build Farm, the
    // R2 computers become selected and the plain 2008 ones don't.
    engineering->setCheckState(0, Qt::Checked); // a tick through the widget
    const QString buildFarm = QStringLiteral("LDAP://ou=Build Farm,ou=Engineering,dc=runline,dc=test");
    int r2 = 0, plain = 0;
    // Computers are counted from index 1, because index 0 of the list is not a computer record.
    for (int i = 1; i <= browser.model().ComputerCount(); ++i) {
        const rl::ComputerRecord& c = browser.model().ComputerList[i];
        if (c.ouKey != buildFarm)
            continue;
        if (c.operatingSystem == QStringLiteral("Windows Server 2008 R2")) {
            EXPECT_TRUE(c.selected) << c.name.toStdString();
            ++r2;
        } else if (c.operatingSystem == QStringLiteral("Windows Server 2008")) {
            EXPECT_FALSE(c.selected) << c.name.toStdString();
            ++plain;
        }
    }
    EXPECT_GT(r2, 0);
    EXPECT_GT(plain, 0);
    // Build Farm's label becomes r2/150, the selected count over its total.
    EXPECT_TRUE(childNamed(engineering, "Build Farm")->text(0).startsWith(QStringLiteral("Build Farm (") + QString::number(r2) + "/150)"));
    // Bold marks a container that has selections in its subtree.
    EXPECT_EQ(engineering->font(0).bold(), true);

    // The tick listed Engineering: 200 computers, the excluded ones greyed and not selectable.
    EXPECT_EQ(browser.CurrentOUKey(), QStringLiteral("LDAP://ou=Engineering,dc=runline,dc=test"));
    ASSERT_EQ(page.list->topLevelItemCount(), 200);
    QTreeWidgetItem* greyed = nullptr;
    int passing = 0;
    for (int i = 0; i < 200; ++i) {
        QTreeWidgetItem* item = page.list->topLevelItem(i);
        // A grey entry is one the filter excludes. It stays unticked, and a tick set on it is
        // undone.
        if (item->foreground(0).color() == QColor(0xBB, 0xBB, 0xBB)) {
            greyed = item;
            EXPECT_EQ(item->checkState(0), Qt::Unchecked);
        } else {
            ++passing;
            EXPECT_EQ(item->checkState(0), Qt::Checked);
        }
    }
    ASSERT_NE(greyed, nullptr);
    greyed->setCheckState(0, Qt::Checked);
    EXPECT_EQ(greyed->checkState(0), Qt::Unchecked);
    EXPECT_EQ(page.labApps->text(), QStringLiteral(" 200 computers available,") + rl::Str(passing) + " selected.");

    // The second list button clears the list's selection and unticks Engineering in the tree; the
    // third button inverts the selection, which selects only the passing ones again.
    QTest::mouseClick(page.listButtons[1], Qt::LeftButton);
    EXPECT_EQ(page.labApps->text(), QStringLiteral(" 200 computers available, none selected."));
    EXPECT_EQ(engineering->checkState(0), Qt::Unchecked);
    QTest::mouseClick(page.listButtons[2], Qt::LeftButton); // invert: the passing ones
    EXPECT_EQ(page.labApps->text(), QStringLiteral(" 200 computers available,") + rl::Str(passing) + " selected.");

    // A click on another OU lists it live; an OU without computers leaves the list alone.
    QTreeWidgetItem* sales = page.topOU("Sales");
    page.tree->scrollToItem(sales);
    // A real click on Sales lists its 120 computers. Clicking Empty, which holds none, keeps both
    // the list and the current key.
    QTest::mouseClick(page.tree->viewport(), Qt::LeftButton, {}, page.tree->visualItemRect(sales).center());
    EXPECT_EQ(page.list->topLevelItemCount(), 120);
    browser.TreeView1_NodeClick(page.topOU("Empty"));
    EXPECT_EQ(page.list->topLevelItemCount(), 120);
    EXPECT_EQ(browser.CurrentOUKey(), QStringLiteral("LDAP://ou=Sales,dc=runline,dc=test"));

    // Next: the selected computers, in the model's order, make the confirmed list.
    EXPECT_TRUE(page.next->isEnabled());
    // The confirmed list takes the selected computers in the model's order; the stats label shows
    // the count trimmed.
    browser.moveSelectedTo(page.selected);
    ASSERT_EQ(page.selected->count(), browser.SelectedComputerCount());
    QStringList expected;
    for (int i = 1; i <= browser.model().ComputerCount(); ++i)
        if (browser.model().ComputerList[i].selected)
            expected << browser.model().ComputerList[i].name;
    for (int i = 0; i < page.selected->count(); ++i)
        EXPECT_EQ(page.selected->item(i)->text(), expected[i]);
    EXPECT_EQ(page.labStats->text(), rl::Str(browser.SelectedComputerCount()).trimmed() +
                                         QStringLiteral(" out of a total of 1,198 computer(s) selected"));
}

TEST_F(DirectoryViewTest, TreeCommands) {
    DirectoryPageWidgets page;
    rl::DirectoryView& browser = *page.browser;
    browser.openDirectory();
    ASSERT_TRUE(boxes_.shown().isEmpty()) << messages().toStdString();

    // Select all twice counts each computer once; clear all empties every count.
    QTest::mouseClick(page.treeButtons[5], Qt::LeftButton);
    const int all = browser.SelectedComputerCount();
    EXPECT_GT(all, 0);
    EXPECT_LT(all, kVisibleComputers);
    QTest::mouseClick(page.treeButtons[5], Qt::LeftButton);
    EXPECT_EQ(browser.SelectedComputerCount(), all);
    EXPECT_TRUE(page.topOU("Sales")->font(0).bold());
    // Clearing unselects everything, resets the counts in the labels and disables Next.
    QTest::mouseClick(page.treeButtons[4], Qt::LeftButton);
    EXPECT_EQ(browser.SelectedComputerCount(), 0);
    EXPECT_EQ(page.topOU("Sales")->text(0), QStringLiteral("Sales (0/120)"));
    EXPECT_FALSE(page.next->isEnabled());

    // Hiding OUs without computers keeps Finance for its Payroll.
    QTest::mouseClick(page.treeButtons[2], Qt::LeftButton);
    EXPECT_EQ(page.labBrowser->text(), QStringLiteral("OU Browser - FILTERED"));
    QStringList shown = page.topOUNames();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Computers", "Engineering", "Finance", "Lab|North \"West\", Annex", "O'Brien's Lab", "Sales"}));
    EXPECT_EQ(page.topOU("Empty"), nullptr);
    EXPECT_EQ(page.topOU("Users"), nullptr);
    ASSERT_NE(page.topOU("Finance"), nullptr);
    EXPECT_NE(childNamed(page.topOU("Finance"), "Payroll"), nullptr);
    EXPECT_FALSE(page.treeButtons[2]->isEnabled());
    EXPECT_TRUE(page.treeButtons[3]->isEnabled());
    // Show-all brings back all 14 nodes, with the first level collapsed.
    QTest::mouseClick(page.treeButtons[3], Qt::LeftButton);
    EXPECT_EQ(page.labBrowser->text(), QStringLiteral("OU Browser"));
    EXPECT_EQ(treeNodeCount(page.tree), kVisibleOUs);
    EXPECT_FALSE(page.topOU("Sales")->isExpanded());

    // The re-read question mentions lost selections only when there are some; No keeps the tree.
    boxes_.answer(rl::MsgAnswer::No);
    // With nothing selected, the re-read question doesn't warn about losing selections. Its
    // default button is the second one, and No keeps the tree.
    QTest::mouseClick(page.treeButtons[6], Qt::LeftButton);
    ASSERT_EQ(boxes_.shown().size(), 1);
    EXPECT_EQ(boxes_.shown()[0].text, QStringLiteral("Re-reading the whole Active Directory structure in again may take a "
                                                     "while \r\n\r\nAre you sure you wish to continue?"));
    EXPECT_EQ(boxes_.shown()[0].defaultButton, 1);
    // After the box, focus moves to the hide button, unless the window isn't active.
    EXPECT_TRUE(page.hide->hasFocus() || !page.window.isActiveWindow());
}

TEST_F(DirectoryViewTest, OneWalkAtATime) {
    DirectoryPageWidgets page;
    rl::DirectoryView& browser = *page.browser;
    int walks = 0;
    bool asked = false;
    // A refresh asked for while the walk handles events (here: from its own status line).
    browser.updateStatus = [&](const QString& text) {
        page.statuses << text;
        if (text == QStringLiteral("Updating Active Directory OU cache..."))
            ++walks;
        if (!asked && text.startsWith(QStringLiteral("Finding computers in "))) {
            asked = true;
            browser.RefreshOUView(true);
            // The view reports that it is busy while the first walk is still running.
            EXPECT_TRUE(browser.busy());
        }
    };
    browser.openDirectory();
    EXPECT_TRUE(boxes_.shown().isEmpty()) << messages().toStdString();
    // Two walks means the refresh asked for mid-walk ran as a separate walk after the first one,
    // and the final model and tree are whole.
    EXPECT_EQ(walks, 2);
    EXPECT_FALSE(browser.busy());
    EXPECT_EQ(browser.model().OUCount(), kVisibleOUs);
    EXPECT_EQ(browser.model().ComputerCount(), kVisibleComputers);
    EXPECT_EQ(treeNodeCount(page.tree), kVisibleOUs);
}

TEST_F(DirectoryViewTest, SystemContainersOnRequest) {
    {
        DirectoryPageWidgets page;
        page.browser->openDirectory();
        // Yes to the question ticks the box, adds the system containers (all the server's
        // computers are included then) and writes " 1 " as the tree cache's third line.
        boxes_.answer(rl::MsgAnswer::Yes);
        QTest::mouseClick(page.includeSystem, Qt::LeftButton);
        ASSERT_EQ(boxes_.shown().size(), 1);
        EXPECT_TRUE(boxes_.shown()[0].text.startsWith(
            QStringLiteral("Are you sure you want to include system-related OUs in the OU browser?\r\n\r\n")));
        EXPECT_TRUE(page.includeSystem->isChecked());
        EXPECT_NE(page.topOU("Domain Controllers"), nullptr);
        EXPECT_NE(childNamed(page.topOU("System"), "Policies"), nullptr);
        EXPECT_EQ(page.browser->model().ComputerCount(), DirectoryServer::kComputers);
        EXPECT_EQ(rl::readTextLines(treeCache()).value(2), QStringLiteral(" 1 "));

        // No leaves the box as it is, also from the keyboard (the box never toggles by itself).
        boxes_.answer(rl::MsgAnswer::No);
        QTest::mouseClick(page.includeSystem, Qt::LeftButton);
        EXPECT_TRUE(page.includeSystem->isChecked());
        boxes_.answer(rl::MsgAnswer::No);
        QTest::keyClick(page.includeSystem, Qt::Key_Space);
        EXPECT_TRUE(page.includeSystem->isChecked());
        ASSERT_EQ(boxes_.shown().size(), 3);
        EXPECT_TRUE(boxes_.shown()[2].text.startsWith(QStringLiteral("Are you sure you want to exclude")));
    }
    // A cache written with them loads with the box ticked.
    DirectoryPageWidgets again;
    again.browser->openDirectory();
    EXPECT_TRUE(again.includeSystem->isChecked());
    EXPECT_TRUE(again.browser->queries().IncludeSystemOUs);
    EXPECT_NE(again.topOU("Domain Controllers"), nullptr);
}

TEST_F(DirectoryViewTest, DamagedCacheIsReportedAndTheDirectoryWalkedAgain) {
    {
        DirectoryPageWidgets page;
        page.browser->openDirectory();
    }
    QByteArray bytes = rltest::fileBytes(computerCache());
    // Cutting 20 bytes ends the file inside its last record.
    bytes.chop(20); // cut inside the last record
    ASSERT_TRUE(rltest::putBytes(computerCache(), bytes));
    DirectoryPageWidgets page;
    page.browser->openDirectory();
    // The damaged cache shows one generic error naming RefreshOUView. A walk then follows,
    // rewriting the computer cache with all 1,198 computers.
    ASSERT_EQ(boxes_.shown().size(), 1);
    EXPECT_TRUE(boxes_.shown()[0].text.startsWith(QStringLiteral("ERROR: Unexpected error #")));
    EXPECT_TRUE(boxes_.shown()[0].text.endsWith(QStringLiteral(" in RefreshOUView")));
    EXPECT_EQ(page.browser->model().ComputerCount(), kVisibleComputers);
    EXPECT_EQ(rl::readComputerCache(computerCache()).computers.size(), kVisibleComputers);
}

TEST_F(DirectoryViewTest, ACacheYoungerThanFourteenDaysIsUsedWithoutTheDirectory) {
    DirectoryServer own;
    QStringList walkedNames;
    {
        DirectoryPageWidgets page;
        page.browser->openDirectory();
        for (int i = 1; i <= page.browser->model().ComputerCount(); ++i)
            walkedNames << page.browser->model().ComputerList[i].name;
    }
    // The server is stopped after the first walk, so the later pages can only load the cache.
    own.stop();
    const struct {
        int days;
        bool asked;
        rl::MsgAnswer answer;
    } cases[] = {{0, false, rl::MsgAnswer::Ok}, {14, false, rl::MsgAnswer::Ok}, {15, true, rl::MsgAnswer::No}};
    const QDateTime written = clock_.utc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        clock_.set(written.addDays(c.days));
        rltest::ScriptedMessageBoxes boxes;
        if (c.asked)
            boxes.answer(c.answer);
        DirectoryPageWidgets page;
        // The domain's names are set by hand, since RefreshOUView(false) runs without
        // GetDomainName.
        page.browser->queries().DomainNetBIOSName = DirectoryServer::netbiosName();
        page.browser->queries().DomainADsPath = DirectoryServer::domainAdsPath();
        page.browser->RefreshOUView(false);
        ASSERT_EQ(boxes.shown().size(), c.asked ? 1 : 0) << boxes.texts().join("\n").toStdString();
        if (c.asked) {
            EXPECT_EQ(boxes.shown()[0].text,
                      QStringLiteral("The Runline cache files for the 'RUNLINELAB' Active Directory are over 14 days old and, "
                                     "depending on how frequently your AD changes, may no longer be accurate - Would you "
                                     "like to re-read the AD structure?"));
        }
        QStringList loadedNames;
        for (int i = 1; i <= page.browser->model().ComputerCount(); ++i)
            loadedNames << page.browser->model().ComputerList[i].name;
        EXPECT_EQ(loadedNames, walkedNames);
        EXPECT_EQ(treeNodeCount(page.tree), kVisibleOUs);
        // A loaded cache opens only the root, unlike a walk, which also opens the first level.
        EXPECT_TRUE(page.tree->topLevelItem(0)->isExpanded());
        EXPECT_FALSE(page.topOU("Sales")->isExpanded());
        EXPECT_EQ(page.topOU("Sales")->text(0), QStringLiteral("Sales (0/120)"));
        EXPECT_TRUE(page.statuses.contains(QStringLiteral("Reading in cached view of 'RUNLINELAB' Active Directory")));
        EXPECT_EQ(page.os->item(0)->text(), QStringLiteral("(O/S Blank in AD)"));
    }
}

TEST_F(DirectoryViewTest, YesToAnOldCacheDeletesItAndWalksAgain) {
    {
        DirectoryPageWidgets page;
        page.browser->openDirectory();
    }
    // An old cache whose date is also unreadable: the question, then a walk that rewrites both.
    QStringList lines = rl::readTextLines(treeCache());
    // The second line's first comma-separated field is replaced by text that isn't a date.
    lines[1] = QStringLiteral("not a date,") + lines[1].section(QLatin1Char(','), 1);
    rl::writeTextLines(treeCache(), lines);
    // An unreadable date is treated like an old one: the question is asked once, and Yes walks the
    // directory again, writing a valid date.
    boxes_.answer(rl::MsgAnswer::Yes);
    DirectoryPageWidgets page;
    page.browser->openDirectory();
    ASSERT_EQ(boxes_.shown().size(), 1) << messages().toStdString();
    EXPECT_TRUE(page.statuses.contains(QStringLiteral("Updating Active Directory OU cache...")));
    EXPECT_TRUE(rl::readTreeCache(treeCache()).date.isValid());
    EXPECT_TRUE(page.topOU("Sales")->isExpanded()); // a walk leaves the first level open
}

} // namespace
