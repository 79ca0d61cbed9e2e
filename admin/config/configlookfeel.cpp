// The "Agent Look & Feel" tab: the colours of each message type, speed, step, font and logo of
// the active profile, and the sample bar that scrolls the text as an agent would. Also the one
// refresh that pushes the dialog's working copy of the profile into all three agent tabs.

#include "admin/config/frmConfig.h"

#include "admin/config/configtips.h"

#include "ui_frmConfig.h"

#include "admin/config/lookfeel.h"
#include "admin/data/message.h"
#include "common/bannerpicture.h"
#include "common/colour.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/textvars.h"
#include "common/tooltip.h"
#include "common/twips.h"
#include "platform/folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace rl {
namespace {

void setColours(QWidget* widget, const QColor& fore, const QColor& back) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, fore);
    palette.setColor(QPalette::Window, back);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The message types in the order of their labels and swatch pairs.
const QString kTypeWords[] = {QStringLiteral("Critical"), QStringLiteral("Info"), QStringLiteral("Warning")};

// A click on a label that the design uses as a button.
void onClick(QWidget* widget, std::function<void()> handler) {
    widget->setCursor(Qt::PointingHandCursor);
    EventHook::install(widget, [handler = std::move(handler)](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            handler();
        return false;
    });
}

// A picture file as the logo: nothing when it cannot be read as a picture.
std::optional<QPixmap> logoPicture(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QPixmap::fromImage(image);
}

} // namespace

void frmConfig::connectLookTab() {
    // The column headings stand over their swatches: a row of their own above the three types.
    for (QLabel* heading : {ui->labBackgroundColours, ui->labForegroundColours})
        ui->layoutLook->removeWidget(heading);
    for (int type = 0; type < 3; ++type) {
        QWidget* row[] = {shapeColour[type], labMessageType[type], labColourChoose[type * 2],
                          labColourChoose[type * 2 + 1]};
        for (int column = 0; column < 4; ++column) {
            ui->layoutColours->removeWidget(row[column]);
            ui->layoutColours->addWidget(row[column], type + 1, column);
        }
    }
    ui->layoutColours->addWidget(ui->labBackgroundColours, 0, 2);
    ui->layoutColours->addWidget(ui->labForegroundColours, 0, 3);
    for (QPushButton* button : {ui->butLogoSelect, ui->butLogoClear})
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
    for (int i = 0; i < 6; ++i)
        onClick(labColourChoose[i], [this, i] { labColourChoose_Click(i); });
    for (int i = 0; i < 3; ++i)
        onClick(labMessageType[i], [this, i] { labMessageType_Click(i); });
    connect(ui->sliderSpeed, &QSlider::valueChanged, this, &frmConfig::sliderSpeed_Change);
    connect(ui->sliderPixelsPerTick, &QSlider::valueChanged, this, &frmConfig::sliderPixelsPerTick_Change);
    connect(ui->sliderFontSize, &QSlider::valueChanged, this, &frmConfig::sliderFontSize_Change);
    connect(ui->comboFonts, &QComboBox::currentIndexChanged, this, &frmConfig::comboFonts_Click);
    connect(ui->chkIncludeLogo, &QCheckBox::toggled, this, &frmConfig::chkIncludeLogo_Click);
    connect(ui->butLogoSelect, &QPushButton::clicked, this, &frmConfig::butLogoSelect_Click);
    connect(ui->butLogoClear, &QPushButton::clicked, this, &frmConfig::butLogoClear_Click);
    connect(tmrSampleTick, &QTimer::timeout, this, &frmConfig::tmrSampleTick_Timer);
    setUpSample();

    showTipsOnMouseMove(
        this, {
                  {ui->butLogoClear, "Clear Logo", "Reset the selected Agent message bar logo back to none"},
                  {ui->butLogoSelect, "Browse for Logo",
                   "Use to select the logo that is to be shown on the Agent message bar"},
                  {ui->chkIncludeLogo, "Include Logo?",
                   "Enable to allow a logo of your choice to be shown at the left-hand side of the Agent "
                   "message"},
                  {ui->sliderFontSize, "Font Size Adjustment",
                   "Adjust the slider to change the font size used for the Agent message"},
                  {ui->sliderPixelsPerTick, "Pixels Per Tick Adjustment",
                   "Adjust the slider to alter the number of pixels the Agent message scrolls on each "
                   "movement. In combination with"
                   "\r\n"
                   "the 'Message Speed' slider above, this controls how fast the Agent message moves"},
                  {ui->sliderSpeed, "Message Speed Adjustment",
                   "Adjust the slider to alter the delay between Agent message movements. In combination with"
                   "\r\n"
                   "the 'Pixels per tick' slider below, this controls how fast the Agent message moves"},
              });
}

void frmConfig::RefreshSettingsFields(bool fadeFirst) {
    try {
        // 1: the colours of the type the sample shows.
        const TypeColours colours = typeColours(CurrentMessageType, Working);
        const QColor back = colorFromColorRef(colours.back, palette());
        const QColor fore = colorFromColorRef(colours.fore, palette());

        // 2: every value label from its slider.
        ui->labSpeed->setText(QString::number(ui->sliderSpeed->value()) + QStringLiteral("ms"));
        ui->labPixelsPerTick->setText(QString::number(ui->sliderPixelsPerTick->value()) +
                                      QStringLiteral("px"));
        ui->labSiteRefresh->setText(countLabel(ui->sliderSiteRefresh->value(), QStringLiteral("minute")));
        ui->labUpdateCheckFrequency->setText(
            countLabel(ui->sliderUpdateCheckFrequency->value(), QStringLiteral("week")));
        ui->labWidth->setText(QString::number(ui->sliderWidth->value()) + QStringLiteral("%"));
        ui->labVerticalPC->setText(QString::number(ui->sliderVertical->value()) + QStringLiteral("%"));
        ui->labFontSize->setText(QString::number(ui->sliderFontSize->value()) + QStringLiteral("pt"));

        // 3, 4: the working copy into the administrator tab and the additional settings tab.
        ui->txtAppend->setText(AppendText);
        ui->chkFullScreenSuppress->setChecked(Working.SUPPRESSAGENTONFULLSCREENAPP != 0);
        ui->chkAllowUserToUnloadAgent->setChecked(Working.ALLOWUSERTOUNLOADAGENT != 0);
        ui->chkRemoveSendToTrayFromAgent->setChecked(Working.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT != 0);
        ui->chkCustomAgentMenu->setChecked(Working.SHOWCUSTOMAGENTMENUCHOICE != 0);
        ui->txtMenuChoiceText->setText(Working.MENUCHOICETEXT);
        ui->txtMenuChoiceURL->setText(Working.MENUCHOICEURL);
        ui->sliderSiteRefresh->setValue(SiteRefreshMinutes);
        ui->sliderUpdateCheckFrequency->setValue(UpdateCheckWeeks);

        // 5 to 7: which boxes take input.
        const bool customMenu = ui->chkCustomAgentMenu->isChecked();
        ui->txtMenuChoiceText->setEnabled(customMenu);
        ui->txtMenuChoiceURL->setEnabled(customMenu);
        const bool widthPercent = optionHorizontal[0]->isChecked();
        ui->sliderWidth->setEnabled(widthPercent);
        ui->txtXPos->setEnabled(!widthPercent);
        ui->txtXWidth->setEnabled(!widthPercent);
        const bool topPercent = optionVertical[0]->isChecked();
        ui->sliderVertical->setEnabled(topPercent);
        ui->txtYPos->setEnabled(!topPercent);

        // 8: the bar's height, one line of the working font and a pixel, in twips.
        QFont font(Working.MESSAGEFONTFAMILY);
        font.setPointSize(std::max<int>(1, Working.MESSAGEFONTSIZE));
        font.setItalic(false);
        const double twipsY = twipsPerPixelY(*this);
        const int barHeight = static_cast<int>(RoundHalfEven((QFontMetrics(font).height() + 1) * twipsY));

        // 9: the sample's text in the type's colours and the working font.
        setColours(ui->lblText, fore, back);
        ui->lblText->setFont(font);

        // 10, 11: the logo, scaled to the bar's height.
        ui->butLogoClear->setEnabled(ui->labLogoPath->text() != kNoLogoPathText);
        const QPixmap logo = ui->imgLogo->pixmap();
        const bool logoShown = ui->chkIncludeLogo->isChecked() && !logo.isNull();
        const SampleLayout layout =
            sampleLayout(barHeight, logoShown ? scaledLogoWidth(barHeight, logo.size()) : 0);
        placeSample(layout, fore, back, font);

        // 13: the live preview, which fades first when asked.
        refreshLivePreview(fadeFirst);

        // 14: the position tab's miniature in the sample's colours.
        setColours(ui->labScreenSample, fore, back);
        // 15: the miniature placed on the position tab's screen.
        refreshPositionTab();

        // 16: the headings name the active profile.
        showProfileHeadings();
    } catch (const RunlineError& error) {
        configBox(unexpectedErrorText(error, QStringLiteral("RefreshSettingsFields")), MsgStyle::Exclamation);
    }
}

void frmConfig::labColourChoose_Click(int index) {
    // Counted before the dialog opens: a cancelled dialog still counts as a change.
    markSettingsChanged();
    QLabel* swatch = labColourChoose[index];
    const std::optional<QColor> chosen =
        standing([&] { return seams().chooseColour(colorFromColorRef(swatchColour(swatch), palette())); });
    if (!chosen)
        return;
    setSwatchColour(swatch, static_cast<qint32>(colorRefFromColor(*chosen)));
    const int type = index / 2;
    const qint32 backRef = swatchColour(labColourChoose[type * 2]);
    const qint32 foreRef = swatchColour(labColourChoose[type * 2 + 1]);
    switch (type) {
    case 0:
        Working.CRITICALBACKGROUND = backRef;
        Working.CRITICALFOREGROUND = foreRef;
        break;
    case 1:
        Working.INFORMATIONALBACKGROUND = backRef;
        Working.INFORMATIONALFOREGROUND = foreRef;
        break;
    default:
        Working.WARNINGBACKGROUND = backRef;
        Working.WARNINGFOREGROUND = foreRef;
        break;
    }
    selectMessageType(type);
    RefreshSettingsFields(false);
}

void frmConfig::selectMessageType(int index) {
    CurrentMessageType = kTypeWords[index];
    for (int i = 0; i < 3; ++i) {
        QFont font = labMessageType[i]->font();
        font.setUnderline(i == index);
        labMessageType[i]->setFont(font);
        shapeColour[i]->setVisible(i == index);
    }
}

void frmConfig::labMessageType_Click(int index) {
    if (index < 0 || index > 2)
        return;
    selectMessageType(index);
    RefreshSettingsFields(true);
}

void frmConfig::sliderSpeed_Change() {
    markSettingsChanged();
    const int v = ui->sliderSpeed->value();
    if (v >= ui->sliderSpeed->minimum() && v <= ui->sliderSpeed->maximum()) {
        tmrSampleTick->setInterval(v);
        ui->labSpeed->setText(QString::number(v) + QStringLiteral("ms"));
    }
    RefreshSettingsFields(false);
}

void frmConfig::sliderPixelsPerTick_Change() {
    markSettingsChanged();
    const int v = ui->sliderPixelsPerTick->value();
    if (v >= ui->sliderPixelsPerTick->minimum() && v <= ui->sliderPixelsPerTick->maximum()) {
        Working.MESSAGEPIXELSPERTICK = static_cast<qint16>(v);
        ui->labPixelsPerTick->setText(QString::number(v) + QStringLiteral("px"));
    }
    RefreshSettingsFields(false);
}

void frmConfig::sliderFontSize_Change() {
    markSettingsChanged();
    Working.MESSAGEFONTSIZE = static_cast<qint16>(ui->sliderFontSize->value());
    RefreshSettingsFields(false);
}

void frmConfig::comboFonts_Click() {
    if (FormLoading)
        return;
    const int index = ui->comboFonts->currentIndex();
    if (index < 0)
        return;
    SettingsChanged = true;
    Working.MESSAGEFONTFAMILY = ui->comboFonts->itemText(index);
    RefreshSettingsFields(false);
}

void frmConfig::chkIncludeLogo_Click() {
    if (FormLoading)
        return;
    SettingsChanged = true;
    const bool on = ui->chkIncludeLogo->isChecked();
    Working.INCLUDELOGOONAGENTMESSAGE = on ? 1 : 0;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labLogoPath, ui->butLogoSelect, ui->butLogoClear})
        w->setEnabled(on);
    ui->imgLogo->setVisible(on);
    ui->labLogoBackground->setVisible(on);
    if (on && ui->imgLogo->pixmap().isNull())
        butLogoSelect_Click();
    RefreshSettingsFields(false);
    if (LivePreviewOn)
        ui->labForceLivePreviewRefresh->setText(QStringLiteral("Yes"));
}

void frmConfig::butLogoSelect_Click() {
    FileDialogRequest request;
    request.title = QStringLiteral("Please select logo to use");
    request.filter = QStringLiteral("Image Files (*.gif,*.bmp,*.jpg)|*.gif;*.jpg;*.bmp|All Files (*.*)|*.*");
    request.filterIndex = 1;
    request.folder =
        logoDialogFolder(ui->labLogoPath->text() == kNoLogoPathText ? QString() : ui->labLogoPath->text(),
                         platform::programFolder());
    const QString file = standing([&] { return seams().openFileName(request); });
    if (file.isEmpty())
        return;
    // The picture is read before anything changes: a file that is no picture leaves the profile
    // as it was. A name that would break the profile's lines is refused the same way.
    const std::optional<QPixmap> picture = lineSafe(file) == file ? logoPicture(file) : std::nullopt;
    if (!picture) {
        configBox(QStringLiteral("The file '") + file +
                      QStringLiteral(
                          "' could not be read as a picture, so it cannot be used as the logo.\n\nPlease "
                          "choose a GIF, BMP, JPEG or PNG picture file."),
                  MsgStyle::Exclamation);
        return;
    }
    ui->labLogoPath->setText(file);
    ui->imgLogo->setPixmap(*picture);
    Working.INCLUDELOGOONAGENTMESSAGE = 1;
    Working.AGENTLOGOPATH = file;
    SettingsChanged = true;
    RefreshSettingsFields(false);
}

void frmConfig::butLogoClear_Click() {
    if (configBox(QStringLiteral("Clear selected logo?\n\nDo you wish to clear the currently selected logo?"),
                  MsgStyle::YesNo + MsgStyle::Question) != MsgAnswer::Yes)
        return;
    ui->labLogoPath->setText(kNoLogoPathText);
    ui->imgLogo->setPixmap(QPixmap());
    Working.AGENTLOGOPATH.clear();
    Working.INCLUDELOGOONAGENTMESSAGE = 0;
    ui->chkIncludeLogo->setChecked(false);
    RefreshSettingsFields(false);
    if (LivePreviewOn)
        ui->labForceLivePreviewRefresh->setText(QStringLiteral("Yes"));
}

void frmConfig::tmrSampleTick_Timer() {
    UpdateLabel();
}

// The sample bar: the logo, its band and the scrolling text, placed by their twips in a strip of
// the tab that holds the sample area from its left edge on.
void frmConfig::setUpSample() {
    sampleFrame_ = new QWidget(ui->tabLook);
    sampleFrame_->setObjectName(QStringLiteral("frameSample"));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labLogoBackground, ui->imgLogo, ui->pbscrollbox}) {
        ui->layoutSample->removeWidget(w);
        w->setParent(sampleFrame_);
    }
    ui->layoutSample->addWidget(sampleFrame_);
    ui->layoutSample->addStretch();
    ui->labLogoBackground->setAutoFillBackground(true);
    ui->imgLogo->setScaledContents(true);
    ui->labLogoBackground->lower();
    ui->pbscrollbox->raise();
    ui->pbscrollbox->setFrameShape(QFrame::NoFrame);
    ui->pbscrollbox->setMinimumSize(1, 1); // the bar is as high as the font needs
    ui->pbscrollbox->layout()->setContentsMargins(0, 0, 0, 0);
    sampleBox_ = new BannerArea(ui->pbscrollbox);
    sampleBox_->setObjectName(QStringLiteral("sampleBar"));
    ui->pbscrollbox->layout()->addWidget(sampleBox_);
}

void frmConfig::placeSample(const SampleLayout& layout, const QColor& fore, const QColor& back,
                            const QFont& font) {
    const auto x = [this](int twips) { return pixelsFromTwipsX(twips - kSampleAreaLeft, *this); };
    const auto w = [this](int twips) { return pixelsFromTwipsX(twips, *this); };
    const int height = pixelsFromTwipsY(layout.box.height(), *this);
    sampleFrame_->setFixedSize(w(kSampleAreaRight - kSampleAreaLeft), std::max(height, kSampleMinimumHeight));
    const int top = std::max(0, (sampleFrame_->height() - height) / 2);
    if (layout.logoShown) {
        ui->imgLogo->setGeometry(x(layout.logo.left()), top, w(layout.logo.width()), height);
        ui->labLogoBackground->setGeometry(x(layout.band.left()), top, w(layout.band.width()), height);
        setColours(ui->labLogoBackground, fore, back);
    }
    ui->imgLogo->setVisible(layout.logoShown);
    ui->labLogoBackground->setVisible(layout.logoShown);
    ui->pbscrollbox->setGeometry(x(layout.box.left()), top, std::max(1, w(layout.box.width())), height);
    setColours(ui->pbscrollbox, fore, back);
    sampleBox_->setColours(fore, back);
    sampleBox_->setFont(font);
}

void frmConfig::UpdateLabel() {
    // The variables are replaced at every step, so the sample's date and time advance. The wrap
    // waits for the text as drawn to have left, not the caption with its variables.
    sampleBox_->setText(Translate(ui->lblText->text()));
    BannerMotion motion;
    motion.textX = SampleX;
    motion.pixelsPerTick = Working.MESSAGEPIXELSPERTICK;
    motion.step(false, sampleBox_->textWidth(), sampleBox_->innerWidth());
    SampleX = motion.textX;
    sampleBox_->setTextX(SampleX);
}

} // namespace rl
