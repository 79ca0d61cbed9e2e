#pragma once

#include <QMenu>
#include <QPoint>

#include <array>
#include <functional>

namespace rl::agent {

/// The banner's popup menu. It does not act itself: a chosen item leaves its command word in
/// PopupMenuCommand, and the banner acts on the word once the menu has closed. A new one is made
/// for every popup, so each rule of Form_Load starts from the design.
class frmMenu : public QObject {
    Q_OBJECT
public:
    frmMenu();

    /// Shows and hides the items for the current message, pause state and monitors.
    void Form_Load();
    /// Shows the menu at a screen position; returns when it has closed.
    void popup(const QPoint& globalPos);

    void mnuShowRunlineItem_Click(int index);
    void mnuShowRunlineItemDisplay_Click(int index);

    /// Menu "Agent": items 1 to 13, and under item 11 the monitors 1 to 8 (index 0 unused).
    QMenu mnuShowRunline;
    std::array<QAction*, 14> mnuShowRunlineItem{};
    QMenu* mnuDisplay = nullptr;
    std::array<QAction*, 9> mnuShowRunlineItemDisplay{};

    /// How the menu is shown; tests choose an item (or none) instead of waiting for a click.
    static std::function<void(frmMenu&, const QPoint&)> popupSeam;
    static void resetPopupSeam();
};

} // namespace rl::agent
