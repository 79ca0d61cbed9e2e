/*
 * Adds a mouse-move tooltip to each listed control of a form, turning its UTF-8 title and text
 * into QStrings.
 */
#include "admin/config/configtips.h"

#include "common/tooltip.h"

namespace rl {

void showTipsOnMouseMove(QWidget* form, std::initializer_list<ControlTip> tips) {
    for (const ControlTip& tip : tips) {
        const QString text = QString::fromUtf8(tip.text);
        ShowToolTipOnMouseMove(form, tip.control, QString::fromUtf8(tip.title), [text] { return text; });
    }
}

} // namespace rl
