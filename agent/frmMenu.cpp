/*
 * Builds the banner's popup menu from a fixed table of item designs, where slot 0 is unused.
 * Before each popup it sets which items show from the agent's globals. A chosen item becomes a
 * word in PopupMenuCommand for the banner to act on. Slot 11 is a submenu of eight monitor
 * entries, and choosing one gives SENDTOMONITOR plus the monitor number. The popup itself goes
 * through a replaceable function, so tests can take the place of the menu's exec.
 */
#include "agent/frmMenu.h"

#include "agent/agentglobals.h"
#include "agent/frmRunlineAgent.h"

namespace rl::agent {

namespace {

struct ItemDesign {
    const char* caption;
    bool shown;
    const char* command;
};

// Indices 1 to 13 are the menu's slots. Form_Load and the click handler address items by these
// numbers, so reordering the table changes their meaning. A "-" caption becomes a separator, and
// an empty command makes a click do nothing.
const ItemDesign kItems[14] = {
    {"", false, ""},
    {"&Pause", true, "PAUSETOGGLE"},
    {"-", true, ""},
    {"Send to &Tray", true, "SENDTOTRAY"},
    {"-", true, ""},
    {"&View in dialog", true, "VIEWINDIALOG"},
    {"-", true, ""},
    {"&Refresh", true, "REFRESH"},
    {"-", true, ""},
    {"(custom)", true, "CUSTOMLINK"},
    {"-", false, ""},
    {"Display on", false, ""},
    {"-", true, ""},
    {"E&xit", true, "EXIT"},
};

void defaultPopup(frmMenu& menu, const QPoint& globalPos) {
    menu.mnuShowRunline.exec(globalPos);
}

} // namespace

std::function<void(frmMenu&, const QPoint&)> frmMenu::popupSeam = defaultPopup;

void frmMenu::resetPopupSeam() {
    popupSeam = defaultPopup;
}

frmMenu::frmMenu() {
    mnuShowRunline.setObjectName(QStringLiteral("mnuShowRunline"));
    mnuShowRunline.setTitle(QStringLiteral("Agent"));
    mnuDisplay = new QMenu(QString::fromLatin1(kItems[11].caption), &mnuShowRunline);
    for (int i = 1; i <= 13; ++i) {
        QAction* item = nullptr;
        // Slot 11 is the monitor submenu's own action, so it gets no click handler.
        if (i == 11) {
            item = mnuDisplay->menuAction();
            mnuShowRunline.addAction(item);
        } else if (QByteArray(kItems[i].caption) == "-") {
            item = mnuShowRunline.addSeparator();
        } else {
            item = mnuShowRunline.addAction(QString::fromLatin1(kItems[i].caption));
            connect(item, &QAction::triggered, this, [this, i] { mnuShowRunlineItem_Click(i); });
        }
        item->setVisible(kItems[i].shown);
        mnuShowRunlineItem[i] = item;
    }
    for (int i = 1; i <= 8; ++i) {
        QAction* item = mnuDisplay->addAction(QStringLiteral("Monitor %1").arg(i));
        // Only Monitor 1 shows until Form_Load finds that there is more than one monitor.
        item->setVisible(i == 1);
        connect(item, &QAction::triggered, this, [this, i] { mnuShowRunlineItemDisplay_Click(i); });
        mnuShowRunlineItemDisplay[i] = item;
    }
}

void frmMenu::Form_Load() {
    mnuShowRunlineItem[8]->setVisible(ShowCustomMenu);
    mnuShowRunlineItem[9]->setVisible(ShowCustomMenu);
    if (ShowCustomMenu)
        mnuShowRunlineItem[9]->setText(CustomMenuText);
    mnuShowRunlineItem[12]->setVisible(AllowUnload);
    mnuShowRunlineItem[13]->setVisible(AllowUnload);
    mnuShowRunlineItem[1]->setText(Paused ? QStringLiteral("Re&sume") : QStringLiteral("&Pause"));
    if (frmRunlineAgent::TrayRemoved()) {
        mnuShowRunlineItem[3]->setVisible(false);
        mnuShowRunlineItem[4]->setVisible(false);
    }
    if (MonitorCount > 1) {
        mnuShowRunlineItem[10]->setVisible(true);
        mnuShowRunlineItem[11]->setVisible(true);
        for (int i = 1; i <= std::min(MonitorCount, 8); ++i)
            mnuShowRunlineItemDisplay[i]->setVisible(true);
    }
}

void frmMenu::popup(const QPoint& globalPos) {
    popupSeam(*this, globalPos);
}

void frmMenu::mnuShowRunlineItem_Click(int index) {
    // The word is cleared first, so a command-less item leaves no stale word behind. The menu
    // closes only for an item that has a command.
    PopupMenuCommand.clear();
    if (index >= 1 && index <= 13)
        PopupMenuCommand = QString::fromLatin1(kItems[index].command);
    if (!PopupMenuCommand.isEmpty())
        mnuShowRunline.close();
}

void frmMenu::mnuShowRunlineItemDisplay_Click(int index) {
    PopupMenuCommand = QStringLiteral("SENDTOMONITOR") + QString::number(index);
    mnuShowRunline.close();
}

} // namespace rl::agent
