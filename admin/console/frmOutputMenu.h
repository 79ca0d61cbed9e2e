#pragma once

#include <QList>

#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace rl {

/// The small form that carries the current-output pane's right-button menu. Its one item leaves
/// "SENDTOFREETEXT" in OutputMenuCommand.
class frmOutputMenu {
public:
    frmOutputMenu();
    ~frmOutputMenu();

    /// Clears OutputMenuCommand, pops the menu up at a global position and waits for it.
    void popUp(const QPoint& globalPos);
    void mnuMessageItem_Click(int index);

    QMenu* mnuMessage() const { return menu_.get(); }
    /// The item with index 1, "Send to &Free Text".
    QAction* mnuMessageItem() const { return item_; }

private:
    std::unique_ptr<QMenu> menu_;
    QAction* item_ = nullptr;
};

} // namespace rl
