// The "Agent Position Control" tab: the horizontal and vertical placement modes, the width and
// offset sliders, the three pixel boxes, and the resolution of the screen that the tab's picture
// shows the banner on.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/configposition.h"
#include "admin/config/configtips.h"
#include "admin/config/frmLivePreview.h"
#include "common/bannerplacement.h"
#include "common/eventhook.h"
#include "common/numbers.h"
#include "common/twips.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace rl {
namespace {

// The box's value by the leading-number rule (none is 0), held to lowest..highest.
int leadingNumber(const QLineEdit* box, int lowest, int highest) {
    return static_cast<int>(RoundHalfEven(std::clamp(Val(box->text()), double(lowest), double(highest))));
}

// The box's text as typed, unless it is not a plain number (pasted) or lies outside
// lowest..highest: then the number it reads as, held to the range.
void holdToRange(QLineEdit* box, int lowest, int highest) {
    const QString text = box->text();
    bool plain = !text.isEmpty();
    for (QChar c : text)
        plain = plain && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const double value = Val(text);
    if (plain && value >= lowest && value <= highest)
        return;
    box->setText(QString::number(leadingNumber(box, lowest, highest)));
}

// Empty, or reads as 0: a box that holds no place yet.
bool holdsNoPixels(const QLineEdit* box) {
    return Val(box->text()) == 0;
}

int percentOf(double twips, qint32 whole, int lowest, int highest) {
    if (whole <= 0)
        return lowest;
    // A percentage beyond the slider's range (a wide absolute bar on a small screen) is held to it.
    const double percent = RoundHalfEven(static_cast<float>(twips / whole) * 100.0);
    return static_cast<int>(std::clamp(percent, double(lowest), double(highest)));
}

} // namespace

QSize previewResolution(int index) {
    static constexpr std::pair<int, int> sizes[] = {{800, 600},   {1024, 768},  {1280, 1024}, {1366, 768},
                                                     {1680, 1050}, {1920, 1080}, {2048, 1536}, {2560, 2048}};
    if (index < 0 || index >= static_cast<int>(std::size(sizes)))
        return {};
    return {sizes[index].first, sizes[index].second};
}

int previewResolutionIndex(const QSize& screen) {
    for (int i = 0; i < kPreviewResolutionCount; ++i)
        if (previewResolution(i) == screen)
            return i;
    return -1;
}

void frmConfig::connectPositionTab() {
    // The miniature bar is placed by hand on the picture of the screen, which is redrawn when it
    // is resized.
    ui->layoutImagePreview->removeWidget(ui->labScreenSample);
    screenFace_ = new QFrame(ui->imagePreview);
    screenFace_->setObjectName(QStringLiteral("screenFace"));
    screenFace_->setAutoFillBackground(true);
    QPalette desktop = screenFace_->palette();
    desktop.setColor(QPalette::Window, QColor(0, 128, 128));
    screenFace_->setPalette(desktop);
    screenFace_->lower();
    ui->imagePreview->setMinimumSize(240, 180);
    EventHook::install(ui->imagePreview, [this](QEvent* event) {
        if (event->type() == QEvent::Resize)
            refreshPositionTab();
        return false;
    });
    for (int i = 0; i < 2; ++i) {
        connect(optionHorizontal[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionHorizontal_Click(i);
        });
        connect(optionVertical[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionVertical_Click(i);
        });
    }
    connect(ui->sliderWidth, &QSlider::valueChanged, this, &frmConfig::sliderWidth_Scroll);
    connect(ui->sliderVertical, &QSlider::valueChanged, this, &frmConfig::sliderVertical_Change);
    connect(ui->sliderScreenSize, &QSlider::valueChanged, this, &frmConfig::sliderScreenSize_Change);

    const struct {
        QLineEdit* box;
        void (frmConfig::*check)();
    } boxes[] = {{ui->txtXPos, &frmConfig::CheckXPos},
                 {ui->txtXWidth, &frmConfig::CheckXWidth},
                 {ui->txtYPos, &frmConfig::CheckYPos}};
    for (const auto& b : boxes) {
        QLineEdit* box = b.box;
        // Whatever the box is given, but the bar's pixels it shows while unused, is its own value.
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString& text) {
            if (!showingBarPixels_)
                ownPixels_[box] = text;
        });
        box->setMaxLength(kPixelBoxDigits);
        const auto check = b.check;
        EventHook::install(box, [this, box, check](QEvent* event) {
            if (event->type() == QEvent::FocusOut) {
                (this->*check)();
                return false;
            }
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Enter applies the box and goes no further (it is not the dialog's OK).
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    (this->*check)();
                    return true;
                }
            }
            return refusesTypedKey(event, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        });
    }

    const char* const absoluteTip =
        "screen.  While useful in certain circumstances, this is not the recommended setting\r\n"
        "as it can introduce a lack of message position consistency across Agents with differing\r\n"
        "screen resolutions";
    static const QByteArray horizontalAbsolute =
        QByteArray("Specify a particular width and offset in Pixels from the left hand side of the Agent\r\n") +
        absoluteTip;
    static const QByteArray verticalAbsolute =
        QByteArray("Specify a particular vertical position and offset in Pixels from the top of the Agent\r\n") +
        absoluteTip;
    showTipsOnMouseMove(
        this,
        {{optionHorizontal[0], "X-Axis Position - Percentage of Screen Width",
          "Allow the width of the message bar at the Agent computers to be set based\r\non a percentage of the "
          "screen width. This is the preferred setting as it ensures\r\na consistent message 'look' irrespective "
          "of Agent screen resolution"},
         {optionHorizontal[1], "X-Axis Position - Absolute Position", horizontalAbsolute.constData()},
         {optionVertical[0], "Y-Axis Position - Percentage of Screen Height",
          "Allow the vertical position of the message bar at the Agent computers to be set\r\nbased on a "
          "percentage of the screen height. This is the preferred setting as it ensures\r\na consistent message "
          "'look' irrespective of Agent screen resolution"},
         {optionVertical[1], "Y-Axis Position - Absolute Position", verticalAbsolute.constData()},
         {ui->sliderWidth, "Agent Width", "Adjust the slider to set the percentage of the screen width it occupies"},
         {ui->sliderVertical, "Agent Vertical Position",
          "Adjust the slider to set the Agents vertical position based upon a percentage of the screen height"},
         {ui->sliderScreenSize, "Agent Position Preview",
          "Preview the Agent position on screens of different resolutions\r\n\r\nThe preview is mainly to "
          "visualize the Agent positioning when using absolute positions rather than percentages"},
         {ui->txtXPos, "Absolute Position from Left",
          "Specify a number of pixels from the left hand side of the Agent screen where\r\nthe Agent message will "
          "start"},
         {ui->txtXWidth, "Absolute Width in Pixels", "Specify the absolute width of the Agent message in pixels"},
         {ui->txtYPos, "Absolute Position from Top",
          "Specify the number of pixels from the top of the Agent screen where\r\nthe Agent message will be "
          "displayed"}});
}

void frmConfig::CheckXPos() {
    QLineEdit* box = ui->txtXPos;
    if (box->text().isEmpty())
        return;
    holdToRange(box, 0, kMaxPixelBox);
    markSettingsChanged();
    ui->labForceLivePreviewRefresh->setText(QStringLiteral("Yes"));
    RefreshSettingsFields(false);
}

void frmConfig::CheckXWidth() {
    QLineEdit* box = ui->txtXWidth;
    // An emptied box becomes the narrowest bar.
    holdToRange(box, kMinPixelWidth, kMaxPixelBox);
    const int pixels = leadingNumber(box, kMinPixelWidth, kMaxPixelBox);
    markSettingsChanged();
    const double twips = RoundHalfEven(pixels * twipsPerPixelX(*this));
    const int percent = percentOf(twips, PreviewScreenWidth, ui->sliderWidth->minimum(), ui->sliderWidth->maximum());
    ui->sliderWidth->setValue(percent);
    ui->labWidth->setText(QString::number(percent) + QLatin1Char('%'));
    ui->labForceLivePreviewRefresh->setText(QStringLiteral("Yes"));
    RefreshSettingsFields(false);
}

void frmConfig::CheckYPos() {
    QLineEdit* box = ui->txtYPos;
    if (box->text().isEmpty())
        return;
    // No upper limit but the box's nine digits: a place below the screen's foot is pulled back to
    // it where the bar is shown. Only pasted text is made a number.
    holdToRange(box, 0, kMaxPixelBoxValue);
    markSettingsChanged();
    applyYPosPercent();
    ui->labForceLivePreviewRefresh->setText(QStringLiteral("Yes"));
    RefreshSettingsFields(false);
}

void frmConfig::applyYPosPercent() {
    const double twips = RoundHalfEven(leadingNumber(ui->txtYPos, 0, kMaxPixelBoxValue) * twipsPerPixelY(*this));
    const int percent =
        percentOf(twips, PreviewScreenHeight, ui->sliderVertical->minimum(), ui->sliderVertical->maximum());
    ui->sliderVertical->setValue(percent);
    ui->labVerticalPC->setText(QString::number(percent) + QLatin1Char('%'));
}

void frmConfig::optionHorizontal_Click(int index) {
    placementModeClicked(true, index);
}

void frmConfig::optionVertical_Click(int index) {
    placementModeClicked(false, index);
}

void frmConfig::placementModeClicked(bool horizontal, int index) {
    if (FormLoading)
        return;
    // Whichever option was clicked last colours the explanation.
    labPreview[0]->setStyleSheet(index == 0 ? QStringLiteral("color: rgb(0, 0, 0);")
                                            : QStringLiteral("color: rgb(128, 0, 0);"));
    if (index == 1)
        startAbsoluteWhereTheBarIs(horizontal);
    markSettingsChanged();
    ui->labForceLivePreviewRefresh->setText(QStringLiteral("Yes"));
    RefreshSettingsFields(false);
}

void frmConfig::startAbsoluteWhereTheBarIs(bool horizontal) {
    // A box that holds no place yet (the default profile's 0 / 0) takes the pixels of the bar as
    // the percentages place it on the chosen preview screen, so that the switch alone leaves the
    // bar where it was and a later edit of one box moves it from there. Only here: opening the
    // dialog or loading a profile shows the stored values as they are.
    PlacementInput in = positionPlacement(previewSize_);
    (horizontal ? in.xAbsolute : in.yAbsolute) = false;
    const QRect bar = bannerRect(in);
    if (horizontal) {
        showPixelBox(ui->txtXPos, ownPixelText(ui->txtXPos));
        showPixelBox(ui->txtXWidth, ownPixelText(ui->txtXWidth));
    } else {
        showPixelBox(ui->txtYPos, ownPixelText(ui->txtYPos));
    }
    if (horizontal) {
        if (holdsNoPixels(ui->txtXPos))
            ui->txtXPos->setText(QString::number(bar.left()));
        if (holdsNoPixels(ui->txtXWidth))
            ui->txtXWidth->setText(QString::number(bar.width()));
    } else if (holdsNoPixels(ui->txtYPos)) {
        ui->txtYPos->setText(QString::number(bar.top()));
    }
}

void frmConfig::sliderWidth_Scroll() {
    markSettingsChanged();
    const int value = ui->sliderWidth->value();
    if (value >= 5 && value <= 100) {
        WidthPercent = static_cast<qint16>(value);
        ui->labWidth->setText(QString::number(value) + QLatin1Char('%'));
    }
    RefreshSettingsFields(false);
}

void frmConfig::sliderVertical_Change() {
    markSettingsChanged();
    const int value = ui->sliderVertical->value();
    if (value >= 0 && value <= 100) {
        VerticalPercent = static_cast<qint16>(value);
        ui->labVerticalPC->setText(QString::number(value) + QLatin1Char('%'));
        RefreshSettingsFields(false);
    }
}

void frmConfig::sliderScreenSize_Change() {
    const QSize size = previewResolution(ui->sliderScreenSize->value());
    if (size.isValid())
        previewSize_ = size;
    ui->labPreviewResolution->setText(QString::number(previewSize_.width()) + QStringLiteral(" x ") +
                                      QString::number(previewSize_.height()));
    labPreview[0]->setText(QStringLiteral(
        "When using absolute positions in particular, always ensure that the Agent bar will appear as expected on "
        "different screen resolutions by using the slider below."));
    labPreview[1]->setText(
        QStringLiteral("The preview to the right indicates where the Agent message bar will appear on Agent "
                       "screens using a resolution of ") +
        ui->labPreviewResolution->text() +
        QStringLiteral(" with the current settings.\r\n\r\nTo ensure that the Agent message bar is always visible, "
                       "irrespective of Agent screen resolution, use of the percentage sliders is strongly "
                       "recommended."));
    PreviewScreenWidth = static_cast<qint32>(RoundHalfEven(previewSize_.width() * twipsPerPixelX(*this)));
    PreviewScreenHeight = static_cast<qint32>(RoundHalfEven(previewSize_.height() * twipsPerPixelY(*this)));
    // Not while the dialog opens: the profile's own percentage stays as the file holds it.
    if (!FormLoading && optionVertical[1]->isChecked() && !ui->txtYPos->text().isEmpty()) {
        applyYPosPercent();
        RefreshSettingsFields(false);
    }
    RefreshSettingsFields(false);
}

} // namespace rl

namespace rl {

QString frmConfig::ownPixelText(const QLineEdit* box) const {
    const auto own = ownPixels_.find(box);
    return own == ownPixels_.end() ? box->text() : own->second;
}

void frmConfig::showPixelBox(QLineEdit* box, const QString& text, bool barPixels) {
    // The box's own text is set aside before it first shows the bar's pixels.
    if (barPixels)
        ownPixels_.try_emplace(box, box->text());
    if (box->text() == text)
        return;
    showingBarPixels_ = barPixels;
    box->setText(text);
    showingBarPixels_ = false;
}

PlacementInput frmConfig::positionPlacement(const QSize& screen) const {
    PlacementInput in;
    in.monitorWidth = screen.width();
    in.monitorHeight = screen.height();
    in.twipsX = twipsPerPixelX(*this);
    in.twipsY = twipsPerPixelY(*this);
    in.widthPercent = std::clamp(ui->sliderWidth->value(), 5, 100);
    in.xAbsolute = optionHorizontal[1]->isChecked();
    // Pixel boxes by the leading-number rule: an empty or pasted text counts as 0. An unused box
    // counts with its own value, not with the bar's pixels it shows.
    const auto own = [this](const QLineEdit* box, int highest) {
        return static_cast<int>(RoundHalfEven(std::clamp(Val(ownPixelText(box)), 0.0, double(highest))));
    };
    in.absoluteLeft = own(ui->txtXPos, kMaxPixelBox);
    in.absoluteWidth = own(ui->txtXWidth, kMaxPixelBox);
    in.yAbsolute = optionVertical[1]->isChecked();
    in.absoluteTop = own(ui->txtYPos, kMaxPixelBoxValue);
    in.yOffsetPercent = std::clamp(ui->sliderVertical->value(), 0, 100);
    in.removeTray = ui->chkRemoveSendToTrayFromAgent->isChecked();
    in.bannerHeight =
        static_cast<int>(RoundHalfEven(std::max(bannerLineHeight(ui->comboFonts->currentText(), ui->sliderFontSize->value()),
                                                kMinBannerLinePixels) *
                                       in.twipsY));
    return in;
}

void frmConfig::refreshPositionTab() {
    const bool xPercent = optionHorizontal[0]->isChecked();
    ui->sliderWidth->setEnabled(xPercent);
    ui->txtXPos->setEnabled(!xPercent);
    ui->txtXWidth->setEnabled(!xPercent);
    const bool yPercent = optionVertical[0]->isChecked();
    ui->sliderVertical->setEnabled(yPercent);
    ui->txtYPos->setEnabled(!yPercent);

    // The bar where an agent on the chosen screen puts it, drawn to the picture's scale.
    const QRect onScreen = bannerRect(positionPlacement(previewSize_));
    // The screen in its own proportions, as large as the picture allows.
    const QRect frame = ui->imagePreview->contentsRect();
    QSize face = previewSize_.scaled(frame.size(), Qt::KeepAspectRatio);
    face = face.isValid() ? face : frame.size();
    const QRect picture(frame.left() + (frame.width() - face.width()) / 2,
                        frame.top() + (frame.height() - face.height()) / 2, face.width(), face.height());
    screenFace_->setGeometry(picture);
    const QRect mini = scaledToPicture(onScreen, previewSize_, picture);
    ui->labScreenSample->setGeometry(mini);
    ui->labScreenSample->raise();
    WidthPercent = static_cast<qint16>(ui->sliderWidth->value());
    VerticalPercent = static_cast<qint16>(ui->sliderVertical->value());

    // The boxes not in use show the bar's pixels on the chosen preview screen; their own values
    // stay aside (the profile keeps them, and a switch to absolute brings them back), so the
    // choice of a preview screen alone never changes the profile.
    const struct {
        QLineEdit* box;
        bool unused;
        int barPixels;
    } pixelBoxes[] = {{ui->txtXPos, xPercent, onScreen.left()},
                      {ui->txtXWidth, xPercent, onScreen.width()},
                      {ui->txtYPos, yPercent, onScreen.top()}};
    for (const auto& p : pixelBoxes) {
        if (p.unused)
            showPixelBox(p.box, QString::number(p.barPixels), true);
        else
            showPixelBox(p.box, ownPixelText(p.box));
    }

    // Guide lines along the bar's four edges, across the whole picture.
    if (!mini.isEmpty()) {
        linePos[0]->setGeometry(picture.left(), mini.top(), picture.width(), 1);
        linePos[1]->setGeometry(mini.left(), picture.top(), 1, picture.height());
        linePos[2]->setGeometry(mini.right(), picture.top(), 1, picture.height());
        linePos[3]->setGeometry(picture.left(), mini.bottom(), picture.width(), 1);
        for (QFrame* line : linePos) {
            line->setFrameShape(QFrame::NoFrame);
            line->setAutoFillBackground(true);
            line->setBackgroundRole(QPalette::Mid);
            line->show();
            line->raise();
        }
    }
}

} // namespace rl
