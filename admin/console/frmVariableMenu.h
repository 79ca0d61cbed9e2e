#pragma once

#include <QList>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace rl {

/// The hidden form that carries the free-text box's menu of %%variables%%. The chosen item's
/// word goes into VariableMenuCommand ("CANCEL" or a variable name).
class frmVariableMenu {
public:
    frmVariableMenu();
    ~frmVariableMenu();

    /// Clears VariableMenuCommand, pops the menu up at a global position and waits for it.
    void popUp(const QPoint& globalPos);
    void mnuVariableItem_Click(int index);

    QMenu* mnuVariable() const { return menu_.get(); }
    /// The items by index (1 is the separator).
    const QList<QAction*>& mnuVariableItem() const { return items_; }

private:
    std::unique_ptr<QMenu> menu_;
    QList<QAction*> items_;
};

/// Text with a variable inserted at a cursor position: before + "%%" + word + "%%" + after.
struct VariableInsertion {
    QString text;
    int cursor;
};
VariableInsertion insertVariable(const QString& text, int cursorPosition, const QString& word);

} // namespace rl
