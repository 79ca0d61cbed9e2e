/*
 * Builds the main window's menu bar as one ordered, fixed table of MenuEntry records. The table is
 * made on the first call and every caller then shares it by reference. Small lambdas build each
 * kind of entry and leave empty the fields that kind does not use, so each row reads as control
 * name, index, caption, shortcut, icon key and status-bar help. key() gives each entry the string
 * by which it is found.
 */
#include "admin/console/consolemenus.h"

#include "common/makerweb.h"

namespace rl {

// Top menus and submenu headers each have their own control name and index 0, so the bare name is
// enough. Items and separators share a control name and differ only by index: "mnuToolsItem" with
// index 12 gives "mnuToolsItem(12)".
QString MenuEntry::key() const {
    return kind == TopMenu || kind == Submenu ? control : control + QStringLiteral("(%1)").arg(index);
}

const QList<MenuEntry>& menuTable() {
    using E = MenuEntry;
    // A function-local static set by a lambda that is called at once: the language makes sure it
    // is built once, even under threads, on the first call.
    static const QList<MenuEntry> table = [] {
        // Put in front of the captions of the four web items of the "On the Web" submenu.
        const QString site = kMakerWebSiteName;
        auto top = [](const char* control, const char* caption) {
            // Top-level menus have depth 0 and no shortcut, icon or help text.
            return E{E::TopMenu, 0, QString::fromLatin1(control), 0, QString::fromLatin1(caption), {}, {}, {}};
        };
        auto item = [](int depth, const char* control, int index, const QString& caption, const char* shortcut,
                       const char* icon, const QString& help) {
            return E{E::Item,   depth,
                     QString::fromLatin1(control), index,
                     caption,   QString::fromLatin1(shortcut),
                     QString::fromLatin1(icon),    help};
        };
        auto separator = [](int depth, const char* control, int index) {
            // A separator's caption is "-", but it still takes an index, and key() uses it.
            // Indices need not run one after another: in Tools the index goes from 2 straight to
            // 5.
            return E{E::Separator, depth, QString::fromLatin1(control), index, QStringLiteral("-"), {}, {}, {}};
        };
        // Captions and help text are read as UTF-8, while the lambdas read control names,
        // shortcuts and icon keys as Latin-1.
        auto s = [](const char* text) { return QString::fromUtf8(text); };
        // The order here is the menu order, and an entry's 1-based place is its number in the help
        // table, so adding or moving an entry shifts the numbers of all entries after it. The
        // submenu header is built by hand, since no lambda makes that kind. Its items have depth
        // 2, and the separator after them goes back to depth 1.
        return QList<MenuEntry>{
            top("mnuFile", "&File"),
            item(1, "mnuFileExit", 1, s("E&xit"), "Ctrl+X", "EXIT", s("Exit Runline")),
            top("mnuEdit", "&Edit"),
            item(1, "mnuEditPreferences", 1, s("&Configuration"), "", "CONFIG",
                 s("Configure various aspects of Runline including Sites, Messages and Agents")),
            top("mnuTools", "&Tools"),
            item(1, "mnuToolsItem", 1, s("Agent Maintenance Wizard..."), "Ctrl+M", "DEPLOY",
                 s("Launch the Maintenance Wizard to manage the Agent software on many computers")),
            separator(1, "mnuToolsItem", 2),
            item(1, "mnuToolsItem", 5, s("Upload Data to Quillmere..."), "", "UPLOAD",
                 s("Send your configuration information to help with diagnosing an issue")),
            separator(1, "mnuToolsItem", 6),
            item(1, "mnuToolsItem", 7, s("Re-enable Welcome screen"), "", "REENABLEWELCOME",
                 s("Re-enable the Welcome screen shown at Runline Administrator startup")),
            separator(1, "mnuToolsItem", 8),
            item(1, "mnuToolsItem", 9, s("Export Configuration..."), "", "EXPORTCONFIG",
                 s("Export the current configuration for backup purposes or to transfer to another machine")),
            item(1, "mnuToolsItem", 10, s("Import Configuration..."), "", "IMPORTCONFIG",
                 s("Import a previously exported set of Administrator configuration files")),
            separator(1, "mnuToolsItem", 11),
            item(1, "mnuToolsItem", 12, s("Refresh Site Status"), "F5", "REFRESH",
                 s("Query your Site Message Control File locations for their current status")),
            top("mnuHelp", "&Help"),
            item(1, "mnuHelpItem", 1, s("Runline Help..."), "F1", "HELP", s("Launch the built-in Runline Help")),
            separator(1, "mnuHelpItem", 2),
            item(1, "mnuHelpItem", 3, s("Program History..."), "", "VIEWHISTORY",
                 s("View a list of changes per Runline version")),
            item(1, "mnuHelpItem", 4, s("Runline Log File..."), "", "VIEWLOG", s("View the Runline Log file")),
            item(1, "mnuHelpItem", 5, s("View Message Log..."), "", "VIEWMESSAGES",
                 s("View details of the previously sent Messages")),
            separator(1, "mnuHelpItem", 6),
            E{E::Submenu, 1, s("mnuHelp1"), 0, s("On the Web"), {}, s("WEB"),
              s("Items available on-line via your default browser")},
            item(2, "mnuHelp11", 1, site + s(" Home Page..."), "", "HOMEPAGE",
                 s("Launch your default browser to view the Runline Home page")),
            item(2, "mnuHelp11", 2, site + s(" Downloads..."), "", "DOWNLOADSPAGE",
                 s("Launch your default browser to view the Runline Downloads page")),
            item(2, "mnuHelp11", 3, site + s(" F.A.Q..."), "", "FAQPAGE",
                 s("Launch your default browser to view the Runline F.A.Q.")),
            item(2, "mnuHelp11", 4, site + s(" Support..."), "", "SUPPORTPAGE",
                 s("View the online Runline Support pages")),
            separator(2, "mnuHelp11", 5),
            item(2, "mnuHelp11", 6, s("Take the short Runline Survey..."), "", "SURVEYPAGE",
                 s("Take the Runline survey to tell us how you'd like to see Runline improve")),
            separator(1, "mnuHelp2", 1),
            item(1, "mnuHelp2", 2, s("&About..."), "", "ABOUT", s("Additional information about Runline")),
        };
    }();
    // A reference to the static, which lasts as long as the program.
    return table;
}

} // namespace rl
