/*
 * Holds the current-output pane's one-item menu. popUp clears OutputMenuCommand, and choosing the
 * item sets it to "SENDTOFREETEXT".
 */
#include "admin/console/frmOutputMenu.h"

#include "common/globals.h"
#include "common/seams.h"

#include <QMenu>

namespace rl {

frmOutputMenu::frmOutputMenu() : menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("mnuMessage"));
    item_ = menu_->addAction(QStringLiteral("Send to &Free Text"));
    item_->setObjectName(QStringLiteral("mnuMessageItem(1)"));
    QObject::connect(item_, &QAction::triggered, menu_.get(), [this] { mnuMessageItem_Click(1); });
}

frmOutputMenu::~frmOutputMenu() = default;

void frmOutputMenu::popUp(const QPoint& globalPos) {
    // The command is cleared first, so a menu dismissed without a choice leaves it empty.
    OutputMenuCommand.clear();
    seams().popupMenu(*menu_, globalPos);
}

void frmOutputMenu::mnuMessageItem_Click(int index) {
    if (index == 1)
        OutputMenuCommand = QStringLiteral("SENDTOFREETEXT");
}

} // namespace rl
