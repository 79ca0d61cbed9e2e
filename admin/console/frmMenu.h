#pragma once

#include <QList>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace rl {

/// The command word of the preview's sample menu item at a design index (1 to 11); empty for the
/// separators.
QString previewMenuWord(int index);

/// The preview's sample of the agent's popup menu. A chosen item only leaves its word in
/// PopupMenuCommand; the preview acts on it after the menu has closed. Made afresh for every popup.
class frmMenu {
public:
    frmMenu();
    ~frmMenu();

    /// Shows or hides the custom link and Exit items by the agent settings and names the pause item.
    void Form_Load();
    void mnuShowRunlineItem_Click(int index);
    /// Pops the menu up at a global position and waits for it to close.
    void popUp(const QPoint& globalPos);

    QMenu* mnuShowRunline() const { return menu_.get(); }
    /// The items by design index 1 to 11 (index 0 unused).
    QAction* mnuShowRunlineItem(int index) const { return items_.value(index); }

private:
    std::unique_ptr<QMenu> menu_;
    QList<QAction*> items_;
};

} // namespace rl
