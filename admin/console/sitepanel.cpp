// The Site panel: the Site boxes, the two panes, the selection buttons and their dialogs.

#include "admin/console/frmRunlineAdmin.h"
#include "admin/console/frmSiteLoad.h"
#include "admin/console/frmSiteSave.h"
#include "admin/console/statusshape.h"

#include "common/globals.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace rl {

// Wires each Site box to chkRegions_Click, and the five selection buttons and the two pane buttons
// to their handlers; each lambda passes the index that butOffices_Click and butSitePane_Click
// switch on.
void frmRunlineAdmin::connectSitePanel() {
    for (int i = 0; i < kSiteSlots; ++i)
        connect(chkRegions[i], &QCheckBox::stateChanged, this, [this, i] { chkRegions_Click(i); });
    const QString selectionTips[] = {QStringLiteral("Unselect all Sites"), QStringLiteral("Select all Sites"),
                                     QStringLiteral("Invert the current Site selection"),
                                     QStringLiteral("Load a previously saved Site selection"),
                                     QStringLiteral("Save the current Site selection for later use")};
    for (int i = 0; i < 5; ++i) {
        connect(butOffices[i], &QToolButton::clicked, this, [this, i] { butOffices_Click(i); });
        ShowToolTipOnMouseMove(this, butOffices[i], QStringLiteral("Site selection control"),
                               selectionTips[i]);
    }
    const QString paneTips[] = {
        QStringLiteral("Currently viewing Sites 22-42, click to view the first group of Sites"),
        QStringLiteral("Currently viewing Sites 1-21, click to view the last group of Sites")};
    for (int i = 0; i < 2; ++i) {
        connect(butSitePane[i], &QPushButton::clicked, this, [this, i] { butSitePane_Click(i); });
        ShowToolTipOnMouseMove(this, butSitePane[i], QStringLiteral("Site group to view"), paneTips[i]);
    }
}

bool frmRunlineAdmin::siteSlotLive(int slot) const {
    // The bounds are tested before Sites is indexed: a slot outside the array or above SiteCount
    // is never live.
    return slot >= 0 && slot < kSiteSlots && slot <= SiteCount && Sites[slot].isLive();
}

// The name is cut to 15 characters before each '&' is doubled, so the shown name has at most 15
// characters: 'R&D' is stored as 'R&&D'.
void frmRunlineAdmin::setSiteBoxCaption(int slot, const QString& name) {
    // A check box takes "&" for the mark of its access key: "R&D" would show as "RD", and Alt+D
    // would tick it.
    chkRegions[slot]->setText(name.left(15).replace(QLatin1Char('&'), QLatin1String("&&")));
}

// Undoes the doubling of setSiteBoxCaption: 'R&&D' reads back as 'R&D'.
QString frmRunlineAdmin::siteBoxCaption(int slot) const {
    return chkRegions[slot]->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

// Ticked boxes are drawn bold, and the font is set only when its weight changes. Every state
// change, including those made by butOffices_Click, marks the settings as changed.
void frmRunlineAdmin::chkRegions_Click(int index) {
    QFont font = chkRegions[index]->font();
    const bool bold = chkRegions[index]->checkState() == Qt::Checked;
    if (font.bold() != bold) {
        font.setBold(bold);
        chkRegions[index]->setFont(font);
    }
    SettingsChanged = true;
    RefreshControls();
}

// Index 0 unticks, 1 ticks and 2 inverts the boxes of live Sites only; other boxes keep their
// state. Indexes 3 and 4 open the load and save dialogs, and any other index returns without a
// refresh.
void frmRunlineAdmin::butOffices_Click(int index) {
    switch (index) {
    case 0:
    case 1:
    case 2:
        for (int i = 0; i <= std::min<int>(SiteCount, kSiteSlots - 1); ++i) {
            if (!siteSlotLive(i))
                continue;
            const bool wasTicked = chkRegions[i]->checkState() == Qt::Checked;
            const bool tick = index == 1 || (index == 2 && !wasTicked);
            chkRegions[i]->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        }
        break;
    case 3: {
        frmSiteLoad dialog(*this);
        dialog.exec();
        break;
    }
    case 4: {
        frmSiteSave dialog(*this);
        dialog.exec();
        break;
    }
    default:
        return;
    }
    RefreshControls();
}

// Index 1 shows the second pane's slots (from kPaneSlots on) and index 0 the first; the clicked
// button is disabled and the other enabled. The shown pane's letters and shapes take their
// visibility from SiteStatusLetterShown and SiteStatusShapeShown, because hiding a pane hid them
// regardless. The focus leaves the disabled button only while the window is active.
void frmRunlineAdmin::butSitePane_Click(int index) {
    const bool second = index == 1;
    butSitePane[0]->setEnabled(second);
    butSitePane[1]->setEnabled(!second);
    const int shown = second ? kPaneSlots : 0;
    const int hidden = second ? 0 : kPaneSlots;
    for (int j = 0; j < kPaneSlots; ++j) {
        labStatus[hidden + j]->hide();
        shapeStatus[hidden + j]->hide();
        chkRegions[hidden + j]->hide();
        labStatus[shown + j]->setVisible(SiteStatusLetterShown[shown + j]);
        shapeStatus[shown + j]->setVisible(SiteStatusShapeShown[shown + j]);
        chkRegions[shown + j]->show();
    }
    if (isActiveWindow())
        butHide->setFocus();
}

} // namespace rl
