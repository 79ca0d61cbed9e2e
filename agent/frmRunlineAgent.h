#pragma once

#include "agent/bannerview.h"
#include "agent/placement.h"
#include "common/bannerpicture.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QSystemTrayIcon;

namespace rl::agent {

class AgentCore;
struct BannerState;
class frmRunlineAgent;

/// The scrolling area: the shared banner picture, passing the mouse to the banner.
class ScrollBox : public BannerArea {
    Q_OBJECT
public:
    explicit ScrollBox(frmRunlineAgent& banner);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    frmRunlineAgent& banner_;
};

/// The small Send to Tray button and its highlighted twin (the poll indicator).
class TrayButton : public QWidget {
    Q_OBJECT
public:
    TrayButton(bool highlighted, QWidget* parent);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool highlighted_;
};

/// The agent's banner: a thin, borderless, top-most strip whose text scrolls from right to left.
/// The poll (AgentCore) decides what it shows; the banner lays itself out, scrolls, fades, flashes,
/// goes to the tray and back, and offers its popup menu and message window.
class frmRunlineAgent : public QWidget, public BannerView {
    Q_OBJECT
public:
    explicit frmRunlineAgent(QWidget* parent = nullptr);
    ~frmRunlineAgent() override;

    AgentCore& core() { return *core_; }
    BannerState& state();

    // BannerView
    int EnumMonitors() override;
    double twipsPerPixelY() const override;
    void prepareWindow() override;
    void makeTopMost() override;
    void fade(bool up) override;
    void hideBanner() override;
    void showPoll(bool flash) override;
    void RemoveTrayIcon() override;
    void PositionMe() override;
    void applyColours(qint64 foreColour, qint64 backColour) override;
    void applyCaption(const QString& caption) override;
    void applyFont(const QString& family, float pointSize) override;
    void applyLogo(const QImage& logo) override;
    int textHeightPixels() const override;
    int scrollAreaInnerWidth() const override;

    /// Moves the banner to monitor lMonitor (1-based); nothing for the current one or one past
    /// the count. Always false.
    bool SendToMonitor(int lMonitor);
    /// One frame: the scroll step (unless dontAlter), the wrap and the drawing.
    void UpdateLabel(bool dontAlter);
    /// The scroll tick: pause blink, alert flash or scroll, then the layout check.
    void tmrTick_Timer();
    /// Sends the banner to the tray (button, menu, message window).
    void picToTray_Click();
    /// The message window.
    void pbscrollbox_DblClick();
    /// The right button's popup menu, then the command it left.
    void showPopupMenu(const QPoint& globalPos);
    /// Acts on the word the popup menu left in PopupMenuCommand.
    void actOnPopupCommand();
    /// A double-click on the tray icon restores the banner.
    void trayActivated(int reason);

    /// Send to Tray is offered: the message keeps it and the desktop has a tray to put it in.
    static bool trayOffered();
    /// True when Send to Tray is not offered (the menu and the message window leave it out).
    static bool TrayRemoved();
    /// Only web and mail addresses come from the network into the desktop's opener.
    static bool customLinkAllowed(const QString& url);

    // Drag with the mouse (the scrolling area's pixels).
    void pbscrollbox_MouseDown(Qt::MouseButton button, double x);
    void pbscrollbox_MouseMove(Qt::MouseButtons buttons, double x);
    void pbscrollbox_MouseUp();

    // What tests and the benchmark look at.
    const QList<MonitorRect>& monitorTable() const { return monitors_; }
    QWidget* pbscrollbox() const;
    QWidget* picToTray() const;
    QWidget* picToTrayHi() const;
    QLabel* imgLogo() const { return imgLogo_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QColor currentBackColour() const { return back_; }
    QColor foreColour() const { return fore_; }
    bool textHidden() const;
    bool painted() const { return painted_; }
    int textWidth() const;
    /// How many times the text's glyphs have been drawn into its picture.
    int textRenders() const;
    /// The tray icon's tip: title, line feed, "Double-click to restore", at most 64 characters.
    static QString trayTip(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class ScrollBox;
    void rebuildMonitorTable();
    void screensChanged();
    void endBlink();
    void setBack(const QColor& colour);
    QIcon trayIconFor(const QString& type) const;

    std::unique_ptr<AgentCore> core_;
    ScrollBox* scroll_ = nullptr;
    TrayButton* picToTray_ = nullptr;
    TrayButton* picToTrayHi_ = nullptr;
    QLabel* imgLogo_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;

    QList<MonitorRect> monitors_;
    BannerMotion scroller_;
    QFont font_;
    QColor fore_ = Qt::black;
    QColor back_ = Qt::black;
    qint64 lastFlashMs_ = 0;
    QTimer blinkTimer_;
    QTimer pollLightTimer_;
    qint64 pollLitAtMs_ = 0;
    bool dragging_ = false;
    bool sending_ = false;
    bool painted_ = false;
};

} // namespace rl::agent
