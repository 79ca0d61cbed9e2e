#pragma once

#include <QImage>
#include <QString>

namespace rl::agent {

/// What the poll asks of the banner window. The banner widget implements it; tests put a
/// recording stand-in in its place, so every rule of the poll runs without a screen. The banner
/// reads the rest of what it shows from AgentCore::state().
class BannerView {
public:
    virtual ~BannerView() = default;

    /// Start-up: fills the monitor table and returns how many monitors were found.
    virtual int EnumMonitors() = 0;
    /// The screen's vertical twips per pixel (1440 / logical dots per inch).
    virtual double twipsPerPixelY() const = 0;
    /// Start-up: the message area's hand pointer.
    virtual void prepareWindow() = 0;
    /// Start-up: the banner stays above every other window.
    virtual void makeTopMost() = 0;

    /// Runs the alpha steps of a fade (up: made visible after the first step; down: left on the
    /// screen, see AgentCore::hideWhenLeftFaded). May process pending events. The poll decides
    /// whether a fade runs at all (AgentCore::FadeRunline).
    virtual void fade(bool up) = 0;
    /// Hides the banner window.
    virtual void hideBanner() = 0;
    /// The poll indicator: highlighted while the poll runs.
    virtual void showPoll(bool flash) = 0;
    /// Takes the tray icon away (the banner clears state().inTray).
    virtual void RemoveTrayIcon() = 0;
    /// Lays the banner out when the relayout flag is set or the monitor changed size.
    virtual void PositionMe() = 0;

    /// The message's colours (colour references), caption, font (sizes above 72 points are shown
    /// at 72) and logo (a null image: none).
    virtual void applyColours(qint64 foreColour, qint64 backColour) = 0;
    virtual void applyCaption(const QString& caption) = 0;
    virtual void applyFont(const QString& family, float pointSize) = 0;
    virtual void applyLogo(const QImage& logo) = 0;
    /// Height in pixels of one line of text in the banner's font.
    virtual int textHeightPixels() const = 0;
    /// Inner width in pixels of the scrolling area (the text enters at this x).
    virtual int scrollAreaInnerWidth() const = 0;
};

} // namespace rl::agent
