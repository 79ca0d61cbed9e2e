// The live preview switched on and off from the "Agent Look & Feel" tab, and the values of the
// dialog's controls it is handed after every change.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/frmLivePreview.h"
#include "common/bannerpicture.h"
#include "common/numbers.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace rl {
namespace {

// Clamping to ±1e9 before the cast keeps the value inside int; "1e12" becomes 1000000000.
int boxNumber(const QString& text) {
    return static_cast<int>(RoundHalfEven(std::clamp(Val(text), -1e9, 1e9)));
}

} // namespace

// clicked fires only for user clicks, not for setChecked, so the setChecked at the end of
// chkLivePreview_Click does not re-enter it.
void frmConfig::connectLivePreview() {
    connect(ui->chkLivePreview, &QCheckBox::clicked, this, &frmConfig::chkLivePreview_Click);
    connect(ui->chkAlert, &QCheckBox::toggled, this, &frmConfig::chkAlert_Click);
    ShowToolTipOnMouseMove(
        this, ui->chkLivePreview, QStringLiteral("Live Preview"),
        QStringLiteral("Toggle a live preview of the Agent software, allowing you to get a better idea\r\nof how any "
                       "message will look at the Agents as well as its screen position.\r\n\r\nThe live preview "
                       "reacts in real-time to changes made on the 'Agent Look & Feel'\r\nand 'Agent Position "
                       "Control' tabs"));
    ShowToolTipOnMouseMove(this, ui->chkAlert, QStringLiteral("Show as alert"),
                           QStringLiteral("Select to see how an 'Alert' type message would be shown at the Agents"));
}

void frmConfig::chkLivePreview_Click() {
    // Focus moves off the check box before its caption and style change.
    butHide->setFocus();
    if (LivePreviewOn) {
        LivePreviewOn = false;
        ui->chkLivePreview->setText(QStringLiteral("Live Preview On"));
        ui->chkLivePreview->setStyleSheet(QString());
        ui->chkAlert->setEnabled(false);
        // unloadLivePreview is called without an argument here, so its default fade setting
        // applies.
        unloadLivePreview();
    } else {
        LivePreviewOn = true;
        ui->chkLivePreview->setText(QStringLiteral("Live Preview Off"));
        ui->chkLivePreview->setStyleSheet(QStringLiteral("background-color: rgb(192, 255, 192);"));
        ui->chkAlert->setEnabled(true);
        // A fresh preview window is made each time the preview is switched on, and the first
        // refresh shows it without fading.
        livePreview = new frmLivePreview;
        refreshLivePreview(false);
    }
    // Ticked while the preview is on; the caption says what the next click does.
    ui->chkLivePreview->setChecked(LivePreviewOn);
}

void frmConfig::chkAlert_Click() {
    if (!livePreview)
        return;
    // The alert is shown in the sample bar's current colours.
    const auto [fore, back] = sampleColours(ui->pbscrollbox);
    livePreview->setAlert(ui->chkAlert->isChecked(), fore, back);
}

// The settings come from the dialog's controls as they stand, not from the working copy, so
// changes show before they are stored.
void frmConfig::refreshLivePreview(bool fadeFirst) {
    if (!LivePreviewOn || !livePreview)
        return;
    if (fadeFirst)
        livePreview->FadeRunline(QStringLiteral("Down"));
    // The fade lets events run: the dialog may have switched the preview off meanwhile.
    if (!livePreview)
        return;
    LivePreviewSettings s;
    std::tie(s.fore, s.back) = sampleColours(ui->pbscrollbox);
    s.speedMs = ui->sliderSpeed->value();
    // The label acts as a one-shot flag: the logo handlers set "Yes", and this read resets it so
    // only the next refresh asks for a relayout.
    s.relayoutAsked = ui->labForceLivePreviewRefresh->text() == QLatin1String("Yes");
    ui->labForceLivePreviewRefresh->setText(QStringLiteral("No"));
    PlacementInput& in = s.placement;
    in.xAbsolute = optionHorizontal[1]->isChecked();
    in.yAbsolute = optionVertical[1]->isChecked();
    // Pixel boxes read by the leading-number rule: an empty or pasted text counts as 0.
    in.absoluteLeft = boxNumber(ownPixelText(ui->txtXPos));
    in.absoluteWidth = boxNumber(ownPixelText(ui->txtXWidth));
    in.absoluteTop = boxNumber(ownPixelText(ui->txtYPos));
    // Out-of-range slider values are pinned, so a width of 3 becomes 5 and an offset of 120
    // becomes 100.
    in.widthPercent = std::clamp(ui->sliderWidth->value(), 5, 100);
    in.yOffsetPercent = std::clamp(ui->sliderVertical->value(), 0, 100);
    in.removeTray = ui->chkRemoveSendToTrayFromAgent->isChecked();
    s.fontFamily = ui->comboFonts->currentText();
    s.fontSize = ui->sliderFontSize->value();
    s.pixelsPerTick = ui->sliderPixelsPerTick->value();
    if (ui->chkIncludeLogo->isChecked())
        s.logo = ui->imgLogo->pixmap();
    s.alert = ui->chkAlert->isChecked();
    livePreview->ShowMessage(s);
}

// The pointer is cleared before Unload or Discard runs, so code that runs during a fade, such as
// refreshLivePreview, finds no preview.
void frmConfig::unloadLivePreview(bool fadeDown) {
    if (!livePreview)
        return;
    frmLivePreview* preview = livePreview;
    livePreview = nullptr;
    if (fadeDown)
        preview->Unload();
    else
        preview->Discard();
}

} // namespace rl
