/*
 * Imitates the agent's banner in a top-most, frameless window that the configuration dialog
 * drives. ShowMessage stores the dialog's values, applies the font and colours, lays the window
 * out through PositionMe, fades it in through FadeRunline and starts tmrTick. Each tick runs
 * tmrTick_Timer, which flashes the alert colours, advances the scroll in UpdateLabel and calls
 * PositionMe again; PositionMe lays out only when its inputs have changed. FadeRunline pumps
 * events between its steps, so ShowMessage, Unload and Discard arriving meanwhile only set
 * refreshPending_ or unloadPending_. The end of the fade then replays the stored settings or
 * deletes the window.
 */
#include "admin/config/frmLivePreview.h"

#include "common/bannerpicture.h"
#include "common/colour.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textvars.h"
#include "common/tooltip.h"
#include "common/userinputhold.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace rl {
namespace {

// A fade is 26 opacity steps 50 ms apart, about 1.3 s plus the time spent pumping events.
constexpr int kFadeSteps = 26;
constexpr int kFadeStepMs = 50;
// The alert flash is checked only on a tick, so its real period is this rounded up to the timer's
// interval.
constexpr qint64 kAlertEveryMs = 1000;

// Round-trips through the 32-bit colour reference that InverseColor takes.
QColor inverse(const QColor& colour) {
    return colorFromColorRef(InverseColor(static_cast<quint32>(colorRefFromColor(colour))));
}

// Twips per pixel from the primary screen's logical DPI, with a fixed 15.0 when there is no
// primary screen.
double screenTwips(bool horizontal) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 15.0;
    return twipsPerPixel(horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
}

// Field by field; twipsX, twipsY and the tray button sizes are not compared, so a change in a
// field left out here does not by itself make PositionMe lay out again.
bool samePlacement(const PlacementInput& a, const PlacementInput& b) {
    return a.monitorWidth == b.monitorWidth && a.monitorHeight == b.monitorHeight && a.originLeft == b.originLeft &&
           a.originTop == b.originTop && a.widthPercent == b.widthPercent && a.xAbsolute == b.xAbsolute &&
           a.absoluteLeft == b.absoluteLeft && a.absoluteWidth == b.absoluteWidth && a.yAbsolute == b.yAbsolute &&
           a.absoluteTop == b.absoluteTop && a.yOffsetPercent == b.yOffsetPercent &&
           a.bannerHeight == b.bannerHeight && a.logo == b.logo && a.logoPixelWidth == b.logoPixelWidth &&
           a.logoPixelHeight == b.logoPixelHeight && a.textHeight == b.textHeight && a.removeTray == b.removeTray;
}

// Child widget that paints the send-to-tray button over its whole rectangle; PositionMe shows and
// raises it only when the placement has a tray button.
class TrayPicture : public QWidget {
public:
    explicit TrayPicture(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("imageToTray")); }

protected:
    void paintEvent(QPaintEvent*) override {
        // As the agent draws its button on this desktop: without a tray, only the poll's lamp.
        QPainter p(this);
        paintSendToTray(p, rect(), false, systemTrayAvailable());
    }
};

} // namespace

// The point size is clamped before measuring: 0 or a negative size measures as 1 point, and 100 as
// kMaxBannerFontPoints.
int bannerLineHeight(const QString& family, int pointSize) {
    QFont font(family);
    font.setPointSize(std::clamp(pointSize, 1, kMaxBannerFontPoints));
    return QFontMetrics(font).height();
}

// A BannerArea reports its own colours; any other widget gives its palette's WindowText and Window
// colours.
std::pair<QColor, QColor> sampleColours(const QWidget* sample) {
    if (const auto* area = qobject_cast<const BannerArea*>(sample))
        return {area->foreColor(), area->backColor()};
    return {sample->palette().color(QPalette::WindowText), sample->palette().color(QPalette::Window)};
}

// The %%...%% variables are replaced by Translate each time ShowMessage or UpdateLabel sets the
// text.
const QString kLivePreviewText = QStringLiteral(
    "This is a sample Runline message to give an indication of how the message will look on an Agent computer "
    "with the currently selected settings. Note that the selected Font Family must also be available on the Agent "
    "computers in order for the message to be displayed as it is represented here. It's currently %%longtime%% on "
    "%%longday%%, the %%longdate%%.");

frmLivePreview::frmLivePreview()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmLivePreview"));
    setWindowTitle(QStringLiteral("Runline Live Preview"));
    // Showing the preview does not take the focus away from the dialog that drives it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setScaledContents(true);
    imgLogo->hide();
    // The agent's scrolling area has a one-pixel frame that its layout pushes just off the window.
    pbscrollbox = new BannerArea(this, 1);
    pbscrollbox->setObjectName(QStringLiteral("pbscrollbox"));
    pbscrollbox->setMouseTracking(true);
    imageToTray = new TrayPicture(this);
    imageToTray->setToolTip(QString());
    tmrTick.setObjectName(QStringLiteral("tmrTick"));
    // The timer is only connected here; ShowMessage sets its interval and starts it.
    connect(&tmrTick, &QTimer::timeout, this, &frmLivePreview::tmrTick_Timer);
    ShowToolTipOnMouseMove(this, pbscrollbox, QStringLiteral("Agent Live Preview"),
                           QStringLiteral("Use this Agent preview to get a better idea of how the message will look "
                                          "on\r\nAgent computers with the current settings. The message will adjust "
                                          "itself\r\nin real-time as you make configuration changes."));
    // Starts fully transparent, matching fadedOut_ being true, so the first ShowMessage fades up
    // from nothing.
    setWindowOpacity(0);
}

frmLivePreview::~frmLivePreview() = default;

// The dialog's placement values, with the monitor, twips, bar heights and logo size overwritten
// from the preview's own state; with no screen the monitor is 0 by 0.
PlacementInput frmLivePreview::placementInput() const {
    PlacementInput in = settings_.placement;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    in.monitorWidth = g.width();
    in.monitorHeight = g.height();
    in.originLeft = g.left();
    in.originTop = g.top();
    in.twipsX = screenTwips(true);
    in.twipsY = screenTwips(false);
    // The same measure as the position tab's picture: the two must agree.
    const int line = std::max(pbscrollbox->lineHeight(), kMinBannerLinePixels);
    // bannerHeight uses the line height raised to at least kMinBannerLinePixels, while textHeight
    // uses the raw one. With a 10-pixel line and twipsY 15, that gives 180 and 150 twips.
    in.bannerHeight = static_cast<int>(RoundHalfEven(line * in.twipsY));
    in.textHeight = static_cast<int>(RoundHalfEven(pbscrollbox->lineHeight() * in.twipsY));
    in.logo = !settings_.logo.isNull();
    in.logoPixelWidth = settings_.logo.width();
    in.logoPixelHeight = settings_.logo.height();
    in.trayButtonWidth = kTrayButtonTwips;
    in.trayButtonHeight = kTrayButtonTwips;
    return in;
}

void frmLivePreview::ShowMessage(const LivePreviewSettings& settings) {
    // Once an unload is pending, nothing more is shown.
    if (unloadPending_)
        return;
    if (fading_) {
        // The fade lets events run; the latest values are shown once it has ended.
        settings_ = settings;
        refreshPending_ = true;
        return;
    }
    settings_ = settings;
    haveSettings_ = true;
    // Only ever set here; PositionMe clears it after laying out.
    if (settings.relayoutAsked)
        relayoutNeeded_ = true;
    QFont font(settings.fontFamily);
    font.setPointSize(std::clamp(settings.fontSize, 1, kMaxBannerFontPoints));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, settings.back);
    setPalette(palette);
    pbscrollbox->setFont(font);
    pbscrollbox->setColours(settings.fore, settings.back);
    pbscrollbox->setText(Translate(kLivePreviewText));
    imgLogo->setPixmap(settings.logo);
    // A value of 0 or below still scrolls 1 pixel per tick.
    motion_.pixelsPerTick = std::max(1, settings.pixelsPerTick);
    PositionMe();
    // Does nothing when already faded in. Otherwise it pumps events, which may bring an unload,
    // hence the check after it.
    FadeRunline(QStringLiteral("UP"));
    if (unloadPending_)
        return;
    // The latest values: a refresh that waited for the fade has been shown by now. The agent keeps
    // a scroll step at 10 ms or more.
    tmrTick.setInterval(std::max(10, settings_.speedMs));
    tmrTick.start();
}

void frmLivePreview::PositionMe() {
    // Before the first ShowMessage there are no values to place.
    if (!haveSettings_)
        return;
    const PlacementInput in = placementInput();
    const QSize screen(in.monitorWidth, in.monitorHeight);
    // Whatever the placement depends on (the values, the font's height, the logo, the screen)
    // changing asks for a layout; otherwise this is two comparisons, as it runs at every tick.
    if (!relayoutNeeded_ && screen == lastScreen_ && samePlacement(in, lastInput_))
        return;
    relayoutNeeded_ = false;
    const Placement p = computePlacement(in);
    layout_ = toPixels(p, in.twipsX, in.twipsY);
    setGeometry(layout_.window);
    if (p.logoShown) {
        imgLogo->setGeometry(layout_.logo);
        imgLogo->show();
    } else {
        imgLogo->hide();
    }
    pbscrollbox->setGeometry(layout_.scrollBox);
    if (p.trayShown) {
        imageToTray->setGeometry(layout_.trayButton);
        imageToTray->show();
        imageToTray->raise();
    } else {
        imageToTray->hide();
    }
    // Every layout restarts the scroll against the scroll box's new inner width.
    motion_.restart(pbscrollbox->innerWidth());
    pbscrollbox->setTextX(motion_.textX);
    lastScreen_ = screen;
    lastInput_ = in;
    ++layouts_;
}

void frmLivePreview::FadeRunline(const QString& direction) {
    const QString word = direction.toUpper();
    const bool up = word == QStringLiteral("UP");
    // Returns for an unknown word, during a fade, or when the window is already in that state
    // (fading up needs fadedOut_, fading down needs it false).
    if ((!up && word != QStringLiteral("DOWN")) || fading_ || up != fadedOut_)
        return;
    // The steps let events run, so a refresh or an unload can arrive meanwhile: they wait for the
    // fade (an unload ends it), and the timer does not step a window half faded.
    fading_ = true;
    // The timer's state is kept so that it restarts after the fade only if it was running before.
    const bool ticking = tmrTick.isActive();
    tmrTick.stop();
    // Not held (the dialog's buttons answer meanwhile), but the Site refresh waits for its end.
    std::optional<UnheldWait> wait(std::in_place);
    for (int step = 0; step < kFadeSteps && !unloadPending_; ++step) {
        // Up runs 5, 15, ..., 255 over steps 0 to 25; down runs 255 down to 5.
        const int alpha = up ? 5 + 10 * step : 255 - 10 * step;
        seams().pumpEvents();
        if (unloadPending_)
            break;
        setWindowOpacity(alpha / 255.0);
        // The window appears only after its opacity is first set low, so it never shows at full
        // opacity before the fade.
        if (up && step == 0) {
            show();
            raise();
        }
        seams().sleepMs(kFadeStepMs);
    }
    wait.reset();
    // Recorded as the target state even when an unload cuts the fade short.
    fadedOut_ = !up;
    fading_ = false;
    if (unloadPending_) {
        // Covers both Unload and Discard arriving during the fade.
        deleteLater();
        return;
    }
    if (ticking)
        tmrTick.start();
    if (refreshPending_) {
        refreshPending_ = false;
        // Replays the last stored values; the FadeRunline call inside it returns at once unless
        // the state no longer matches.
        ShowMessage(settings_);
    }
}

void frmLivePreview::setAlert(bool on, const QColor& fore, const QColor& back) {
    // Turning the alert on only sets the flag for tmrTick_Timer. Turning it off does not reset
    // lastFlashMs_.
    settings_.alert = on;
    if (!on) {
        settings_.fore = fore;
        settings_.back = back;
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, back);
        setPalette(palette);
        pbscrollbox->setColours(fore, back);
    }
}

void frmLivePreview::tmrTick_Timer() {
    // Guards a timeout delivered while a fade pumps events.
    if (fading_ || unloadPending_)
        return;
    const qint64 now = seams().monotonicMs();
    // Each flash inverts the scroll box's current colours, so two flashes bring back the
    // originals. lastFlashMs_ starts at 0, so the first tick usually flashes at once.
    if (settings_.alert && now - lastFlashMs_ >= kAlertEveryMs) {
        const QColor fore = inverse(pbscrollbox->foreColor());
        const QColor back = inverse(pbscrollbox->backColor());
        pbscrollbox->setColours(fore, back);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, back);
        setPalette(palette);
        lastFlashMs_ = now;
    }
    UpdateLabel();
    // Picks up screen changes; cheap when nothing has changed.
    PositionMe();
}

void frmLivePreview::UpdateLabel() {
    // Translated at every step, so the time in the sample runs.
    pbscrollbox->setText(Translate(kLivePreviewText));
    motion_.step(false, pbscrollbox->textWidth(), pbscrollbox->innerWidth());
    pbscrollbox->setTextX(motion_.textX);
}

void frmLivePreview::Unload() {
    // Stopped first so that no tick runs while the window fades down.
    tmrTick.stop();
    if (fading_) {
        unloadPending_ = true;
        return;
    }
    FadeRunline(QStringLiteral("DOWN"));
    // If a Discard or Unload came during this fade, FadeRunline has already called deleteLater, so
    // it is not called twice.
    if (!unloadPending_) {
        unloadPending_ = true;
        deleteLater();
    }
}

} // namespace rl

namespace rl {

void frmLivePreview::Discard() {
    // During a fade the deletion waits for the fade's end, which uses deleteLater. If an unload is
    // already pending, the window is already scheduled for deletion. Otherwise the caller must not
    // touch the object after this.
    tmrTick.stop();
    if (fading_)
        unloadPending_ = true;
    else if (!unloadPending_)
        delete this;
}

} // namespace rl
