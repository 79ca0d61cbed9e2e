/*
 * Builds the first wizard page's widgets in a real, shown window for the directory tests and hands
 * pointers to them, through an rl::DirectoryPage, to an rl::DirectoryView. A suite fixture starts
 * one DirectoryServer before a suite's tests and deletes it after the last one. Every widget is a
 * child of window, so the window frees them when it goes; the view is destroyed first, while they
 * still exist. Status texts the view reports are collected in statuses, and small helpers find
 * tree nodes and filter entries by name.
 */
#pragma once

// Page 1's widgets as a test (or the benchmark) makes them, handed to a DirectoryView.

#include "admin/deploy/directoryview.h"
#include "tests/support/directoryserver.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace rltest {

/// Tests that only read the directory share one for their suite.
class SharedDirectoryTest : public testing::Test {
protected:
    // The server is created before the suite's first test and deleted after its last, so read-only
    // tests don't each start one; resetting to null after the delete leaves no dangling pointer
    // for a later suite.
    static void SetUpTestSuite() { server_ = new DirectoryServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static inline DirectoryServer* server_ = nullptr;
};

struct DirectoryPageWidgets {
    // window must stay the first member: each later initialiser parents its widget to it, and it
    // is destroyed last, deleting those widgets.
    QWidget window;
    QTreeWidget* tree = new QTreeWidget(&window);
    QTreeWidget* list = new QTreeWidget(&window);
    QListWidget* os = new QListWidget(&window);
    // The buttons are created in the constructor; until then the arrays hold null pointers.
    std::array<QPushButton*, 3> listButtons{};
    std::array<QPushButton*, 7> treeButtons{};
    QCheckBox* includeSystem = new QCheckBox(QStringLiteral("Include system-related OUs"), &window);
    QLabel* labApps = new QLabel(&window);
    QLabel* labStats = new QLabel(&window);
    QLabel* labBrowser = new QLabel(&window);
    QPushButton* next = new QPushButton(QStringLiteral("&Next"), &window);
    QPushButton* hide = new QPushButton(&window);
    QListWidget* selected = new QListWidget(&window);
    QStringList statuses;
    std::unique_ptr<rl::DirectoryView> browser;

    DirectoryPageWidgets() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{tree, list, os, includeSystem, labApps, labStats, labBrowser, next, selected})
            layout->addWidget(w);
        for (auto& b : listButtons)
            layout->addWidget(b = new QPushButton(&window));
        for (auto& b : treeButtons)
            layout->addWidget(b = new QPushButton(&window));
        // Next starts disabled; the tests expect the view to enable it once computers are selected
        // and to disable it again when none are.
        next->setEnabled(false);
        // The page only gathers pointers. hide is handed to it but not laid out, and selected is
        // laid out but not handed over; tests use selected as the target of moveSelectedTo.
        rl::DirectoryPage page;
        page.window = &window;
        page.TreeView1 = tree;
        page.ListView1 = list;
        page.lstOS = os;
        for (int i = 0; i < 3; ++i)
            page.butListViewControl[i] = listButtons[i];
        for (int i = 0; i < 7; ++i)
            page.butTreeControl[i] = treeButtons[i];
        page.chkIncludeAdvancedOUs = includeSystem;
        page.labApps = labApps;
        page.labStats = labStats;
        page.labBrowser = labBrowser;
        page.butNext1 = next;
        page.butHide = hide;
        // The view is built only after every pointer in the page is set.
        browser = std::make_unique<rl::DirectoryView>(page);
        // Replaces the view's status handler so that tests can check which texts appeared and that
        // the last one is empty.
        browser->updateStatus = [this](const QString& text) { statuses << text; };
        window.resize(800, 900);
        window.show();
    }
    // Destroys the view in the destructor body, before any member is destroyed, while the widgets
    // it points at are still alive.
    ~DirectoryPageWidgets() { browser.reset(); }

    /// The tree's first-level node whose name (text before the counts) is name.
    QTreeWidgetItem* topOU(const QString& name) const {
        // Matches on the name stored under Qt::UserRole + 1, because the shown text carries counts
        // such as "Sales (0/120)". The result is null if there is no root node or no match.
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->data(0, Qt::UserRole + 1).toString() == name)
                return root->child(i);
        return nullptr;
    }
    // Returns the names in tree order; callers sort them when order doesn't matter.
    QStringList topOUNames() const {
        QStringList names;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            names << root->child(i)->data(0, Qt::UserRole + 1).toString();
        return names;
    }
    QListWidgetItem* osEntry(const QString& text) const {
        // The match must be exact, and the first match is used; the result is null when no entry
        // has that text.
        const auto found = os->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
};

} // namespace rltest
