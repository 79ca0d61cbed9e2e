// The agent tabs' common refresh: after every edit the position tab and the live preview follow
// the values of the controls.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "common/colour.h"

#include <QLabel>

namespace rl {

void frmConfig::RefreshSettingsFields(bool fadeFirst) {
    // The sample bar takes the colours of the message type shown first (Info).
    for (QWidget* sample : std::initializer_list<QWidget*>{ui->pbscrollbox, ui->lblText, ui->labScreenSample}) {
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Window, labColourChoose[2]->palette().color(QPalette::Window));
        palette.setColor(QPalette::WindowText, labColourChoose[3]->palette().color(QPalette::Window));
        sample->setPalette(palette);
        sample->setAutoFillBackground(true);
    }
    const QString heading =
        QStringLiteral(" - Active profile '") + ActiveProfileDescription + QLatin1Char('\'');
    labAgentSettings[0]->setText(QStringLiteral("Agent 'Look & Feel'") + heading);
    labAgentSettings[1]->setText(QStringLiteral("Agent Position Control") + heading);
    labAgentSettings[2]->setText(QStringLiteral("Additional Agent Settings") + heading);
    refreshPositionTab();
    refreshLivePreview(fadeFirst);
}

} // namespace rl
