#pragma once

#include "common/bannerpicture.h"
#include "common/bannerplacement.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace rl {

class BannerArea;

/// What the live preview shows, read from the configuration dialog's controls at each refresh.
struct LivePreviewSettings {
    QColor fore = Qt::black;
    QColor back = Qt::white;
    int speedMs = 20;
    /// The dialog asks for a new layout (a placement mode or a pixel box changed).
    bool relayoutAsked = false;
    /// The placement values; the monitor, the bar's height and the logo's size are the preview's.
    PlacementInput placement;
    QString fontFamily;
    int fontSize = 10;
    int pixelsPerTick = 1;
    /// Empty when the logo is not included.
    QPixmap logo;
    bool alert = false;
};

/// A banner's type is at most 72 points, as on the agent.
inline constexpr int kMaxBannerFontPoints = 72;
/// The smallest banner: one line of at least 12 pixels.
inline constexpr int kMinBannerLinePixels = 12;
/// Height in pixels of one line of text in a banner's font, as the agent measures it.
int bannerLineHeight(const QString& family, int pointSize);
/// The fore and back colours of a sample bar (a banner area or a plain widget).
std::pair<QColor, QColor> sampleColours(const QWidget* sample);

/// The sample text of the live preview; its variables are replaced each time it is drawn.
extern const QString kLivePreviewText;

/// A working imitation of the agent's banner on the console's primary screen: borderless and
/// top-most, placed, drawn and scrolled by the same code as the agent's, fading in and out and
/// flashing as an alert when asked. It has no settings of its own: the configuration dialog hands
/// it the values of its controls after every change.
class frmLivePreview : public QWidget {
    Q_OBJECT
public:
    frmLivePreview();
    ~frmLivePreview() override;

    /// Takes the values, lays the window out when they or the screen ask for it, fades it in when
    /// it is faded out, and scrolls at the given speed. A call during a fade is taken up when the
    /// fade ends.
    void ShowMessage(const LivePreviewSettings& settings);
    /// "UP" or "DOWN" (any case); a direction the window is already in does nothing.
    void FadeRunline(const QString& direction);
    void PositionMe();
    /// The alert flash on or off; off puts these colours back.
    void setAlert(bool on, const QColor& fore, const QColor& back);
    void tmrTick_Timer();
    void UpdateLabel();
    /// Fades the window down and deletes it; during a fade, the fade ends first.
    void Unload();
    /// Deletes the window at once, without a fade; during a fade, the fade ends first.
    void Discard();

    bool fading() const { return fading_; }
    bool fadedOut() const { return fadedOut_; }
    /// Where the last layout put the window, in pixels of the virtual screen.
    const PixelPlacement& layout() const { return layout_; }
    /// How often the window has been laid out.
    int layouts() const { return layouts_; }

    BannerArea* pbscrollbox = nullptr;
    QLabel* imgLogo = nullptr;
    QWidget* imageToTray = nullptr;
    QTimer tmrTick;

private:
    PlacementInput placementInput() const;

    LivePreviewSettings settings_;
    bool haveSettings_ = false;
    QSize lastScreen_;
    bool relayoutNeeded_ = false;
    PlacementInput lastInput_;
    bool fadedOut_ = true;
    bool fading_ = false;
    bool refreshPending_ = false;
    bool unloadPending_ = false;
    qint64 lastFlashMs_ = 0;
    PixelPlacement layout_;
    int layouts_ = 0;
    BannerMotion motion_;
};

} // namespace rl
