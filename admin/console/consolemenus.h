#pragma once

#include <QList>
#include <QString>

namespace rl {

/// One entry of the main window's menu bar, in menu order.
struct MenuEntry {
    enum Kind { TopMenu, Submenu, Item, Separator };
    Kind kind;
    /// 0 for a top-level menu, 1 for what lies in it, 2 for what lies in a submenu.
    int depth;
    /// The control name and array index ("mnuToolsItem", 12); a top-level menu or a submenu header
    /// has index 0.
    QString control;
    int index;
    QString caption;
    /// As QKeySequence reads it ("Ctrl+X"), or empty.
    QString shortcut;
    /// The key of the item's picture, or empty.
    QString iconKey;
    /// Shown in the status bar while the item is highlighted; empty for top-level menus and separators.
    QString helpText;

    /// The key by which the item is found: "mnuToolsItem(12)", or the bare name of a menu.
    QString key() const;
};

/// The help document that "Runline Help..." opens, from the all-users data folder or else the one
/// the program ships with it: an HTML page for the desktop's browser, named after the program as
/// its compiled predecessor was.
inline const QString kHelpFileName = QStringLiteral("Runline.htm");
/// The Debian package that installs the console and the files it ships.
inline const QString kAdminPackageName = QStringLiteral("runline-admin");

/// The whole menu bar, in order; an entry's 1-based position is its number in the help table.
const QList<MenuEntry>& menuTable();

} // namespace rl
