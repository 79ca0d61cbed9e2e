// The agent tabs' common refresh: after every edit the position tab and the live preview follow
// the values of the controls.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "common/colour.h"

#include <QLabel>

namespace rl {

void frmConfig::RefreshSettingsFields(bool fadeFirst) {
    // The sample bar takes the colours of the message type shown first (Info).
    for (QWidget* sample : std::initializer_list<QWidget*>{ui->pbscrollbox, ui->lblText}) {
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Window, labColourChoose[2]->palette().color(QPalette::Window));
        palette.setColor(QPalette::WindowText, labColourChoose[3]->palette().color(QPalette::Window));
        sample->setPalette(palette);
        sample->setAutoFillBackground(true);
    }
    refreshPositionTab();
    refreshLivePreview(fadeFirst);
}

} // namespace rl
