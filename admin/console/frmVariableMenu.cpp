/*
 * Builds the free-text box's pop-up menu of variables and turns the chosen item into the word left
 * in VariableMenuCommand. insertVariable then splices that word, wrapped in "%%", into the text.
 */
#include "admin/console/frmVariableMenu.h"

#include "common/globals.h"
#include "common/seams.h"

#include <QMenu>

namespace rl {
namespace {

struct VariableItem {
    const char* caption;
    const char* word;
};

// Index 1 is the separator.
constexpr VariableItem kItems[] = {
    {"&Cancel", "CANCEL"},      {"-", ""},
    {"Short Date", "ShortDate"}, {"Long Date", "LongDate"}, {"Short Time", "ShortTime"},
    {"Long Time", "LongTime"},   {"Short Day", "ShortDay"}, {"Long Day", "LongDay"},
};

} // namespace

frmVariableMenu::frmVariableMenu() : menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("mnuVariable"));
    for (int i = 0; i < static_cast<int>(std::size(kItems)); ++i) {
        // The "-" caption becomes a separator, but it still gets an object name and a slot in
        // items_, so each action's index in items_ matches its index in kItems.
        QAction* action = QString::fromLatin1(kItems[i].caption) == QLatin1String("-")
                              ? menu_->addSeparator()
                              : menu_->addAction(QString::fromLatin1(kItems[i].caption));
        action->setObjectName(QStringLiteral("mnuVariableItem(%1)").arg(i));
        QObject::connect(action, &QAction::triggered, menu_.get(), [this, i] { mnuVariableItem_Click(i); });
        items_ << action;
    }
}

frmVariableMenu::~frmVariableMenu() = default;

void frmVariableMenu::popUp(const QPoint& globalPos) {
    VariableMenuCommand.clear();
    seams().popupMenu(*menu_, globalPos);
}

void frmVariableMenu::mnuVariableItem_Click(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kItems)))
        return;
    const QString word = QString::fromLatin1(kItems[index].word);
    // The separator's empty word leaves VariableMenuCommand as popUp left it, which is empty.
    if (!word.isEmpty())
        VariableMenuCommand = word;
}

VariableInsertion insertVariable(const QString& text, int cursorPosition, const QString& word) {
    // The cursor is clamped to the text's length. Example: text "ab", cursor 1, word "LongDay"
    // gives "a%%LongDay%%b" with cursor 1 + 7 + 4 = 12, just after the closing "%%".
    const int p = qBound(0, cursorPosition, static_cast<int>(text.size()));
    const QString inserted = QStringLiteral("%%") + word + QStringLiteral("%%");
    return {text.left(p) + inserted + text.mid(p), p + static_cast<int>(word.size()) + 4};
}

} // namespace rl
