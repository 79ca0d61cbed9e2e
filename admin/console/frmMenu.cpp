/*
 * Builds the preview's sample agent menu from a fixed table indexed by design number. Each item's
 * handler only stores its command word in the global PopupMenuCommand and closes the menu.
 * Form_Load shows or hides the custom and Exit items and names the pause item from the global
 * settings. popUp hands the menu to the seams layer to show.
 */
#include "admin/console/frmMenu.h"

#include "common/globals.h"
#include "common/seams.h"

#include <QMenu>

namespace rl {
namespace {

struct MenuItem {
    const char* caption;
    bool enabled;
    const char* word;
};

// Design indexes 1 to 11; Send to Tray, Refresh and Exit are shown greyed: the preview is no banner.
constexpr MenuItem kItems[] = {
    {"", false, ""}, {"Pause", true, "PAUSETOGGLE"},
    {"-", true, ""}, {"Send to Tray", false, "SENDTOTRAY"},
    {"-", true, ""}, {"View in Dialog", true, "VIEWINDIALOG"},
    {"-", true, ""}, {"Refresh", false, "REFRESH"},
    {"-", true, ""}, {"(custom)", true, "CUSTOMLINK"},
    {"-", true, ""}, {"Exit", false, "EXIT"},
};
constexpr int kItemCount = static_cast<int>(std::size(kItems));

} // namespace

QString previewMenuWord(int index) {
    // Out-of-range indexes, like separators, give an empty word.
    if (index < 1 || index >= kItemCount)
        return {};
    return QString::fromLatin1(kItems[index].word);
}

frmMenu::frmMenu() : menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("mnuShowRunline"));
    menu_->setTitle(QStringLiteral("Agent"));
    items_ << nullptr;
    for (int i = 1; i < kItemCount; ++i) {
        const QString caption = QString::fromLatin1(kItems[i].caption);
        QAction* action = caption == QLatin1String("-") ? menu_->addSeparator() : menu_->addAction(caption);
        action->setObjectName(QStringLiteral("mnuShowRunlineItem(%1)").arg(i));
        action->setEnabled(kItems[i].enabled);
        // Each action captures its own index. The connection's context is the menu, so it ends
        // when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu_.get(),
                         [this, i] { mnuShowRunlineItem_Click(i); });
        items_ << action;
    }
    Form_Load();
}

frmMenu::~frmMenu() = default;

void frmMenu::Form_Load() {
    const bool custom = AgentSettings.SHOWCUSTOMAGENTMENUCHOICE != 0;
    // Items 8 and 9 are the separator and custom link, and items 10 and 11 the separator and Exit,
    // so each separator hides along with its item.
    items_[8]->setVisible(custom);
    items_[9]->setVisible(custom);
    if (custom)
        items_[9]->setText(AgentSettings.MENUCHOICETEXT);
    const bool unload = AgentSettings.ALLOWUSERTOUNLOADAGENT != 0;
    items_[10]->setVisible(unload);
    items_[11]->setVisible(unload);
    items_[1]->setText(PreviewPaused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
}

void frmMenu::mnuShowRunlineItem_Click(int index) {
    const QString word = previewMenuWord(index);
    // An empty word leaves PopupMenuCommand as it was.
    if (!word.isEmpty())
        PopupMenuCommand = word;
    menu_->close();
}

void frmMenu::popUp(const QPoint& globalPos) {
    seams().popupMenu(*menu_, globalPos);
}

} // namespace rl
