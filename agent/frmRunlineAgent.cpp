#include "agent/frmRunlineAgent.h"

#include "agent/agentcore.h"
#include "agent/agentglobals.h"
#include "agent/agentlog.h"
#include "agent/frmMenu.h"
#include "agent/frmMessage.h"
#include "common/colour.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/tooltip.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUrl>

namespace rl::agent {

namespace {

constexpr int kFadeStepMs = 50;
constexpr qint64 kBlinkEveryMs = 2500;
constexpr int kBlinkOffMs = 600;
constexpr qint64 kAlertEveryMs = 1000;
constexpr int kPollLightMs = 100;
// The largest type a font box offers: a bigger size would make a strip taller than most screens.
constexpr float kMaxFontPoints = 72;

const QString kScrollTip = QStringLiteral(
    "Double click to view the message in a window, or click and drag the runline left and right with the "
    "mouse.\r\nYou can also use the secondary mouse button to view a pop-up menu of choices");
const QString kTrayButtonTip = QStringLiteral(
    "Send the current message to the system tray - if a new message arrives it will be automatically shown.");

double screenTwipsPerPixel(bool horizontal) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 15.0;
    return twipsPerPixel(horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
}

// The scrolling area has a one-pixel frame that the layout pushes just off the window's top and
// left edges; the text's coordinates are inside it.
constexpr int kFrame = 1;

} // namespace

// ---------------------------------------------------------------------------------------------
// The scrolling area and the tray button

ScrollBox::ScrollBox(frmRunlineAgent& banner) : BannerArea(&banner, kFrame), banner_(banner) {
    setObjectName(QStringLiteral("pbscrollbox"));
    setMouseTracking(true);
}

void ScrollBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        banner_.showPopupMenu(event->globalPosition().toPoint());
    else
        banner_.pbscrollbox_MouseDown(event->button(), event->position().x() - kFrame);
}

void ScrollBox::mouseMoveEvent(QMouseEvent* event) {
    banner_.pbscrollbox_MouseMove(event->buttons(), event->position().x() - kFrame);
}

void ScrollBox::mouseReleaseEvent(QMouseEvent*) {
    banner_.pbscrollbox_MouseUp();
}

void ScrollBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        banner_.pbscrollbox_DblClick();
}

TrayButton::TrayButton(bool highlighted, QWidget* parent) : QWidget(parent), highlighted_(highlighted) {
    setObjectName(highlighted ? QStringLiteral("picToTrayHi") : QStringLiteral("picToTray"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TrayButton::paintEvent(QPaintEvent*) {
    // The twin is lit while the poll runs. Without a tray the button is the poll's lamp only.
    QPainter p(this);
    paintSendToTray(p, rect(), highlighted_, frmRunlineAgent::trayOffered());
}

void TrayButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TrayButton::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton && !highlighted_ && frmRunlineAgent::trayOffered())
        ShowToolTip(window(), this, QStringLiteral("Runline"), kTrayButtonTip);
}

// ---------------------------------------------------------------------------------------------
// The banner

frmRunlineAgent::frmRunlineAgent(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmRunlineAgent"));
    setWindowTitle(QStringLiteral("Runline Agent"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);

    imgLogo_ = new QLabel(this);
    imgLogo_->setObjectName(QStringLiteral("imgLogo"));
    imgLogo_->setScaledContents(true);
    imgLogo_->hide();
    scroll_ = new ScrollBox(*this);
    picToTray_ = new TrayButton(false, this);
    picToTrayHi_ = new TrayButton(true, this);
    picToTrayHi_->hide();
    // Nothing of the button shows before the first layout has placed it.
    picToTray_->setGeometry(QRect());
    picToTrayHi_->setGeometry(QRect());
    connect(picToTray_, &TrayButton::clicked, this, &frmRunlineAgent::picToTray_Click);

    core_ = std::make_unique<AgentCore>(*this);
    connect(&core_->tmrTick, &FormTimer::timeout, this, &frmRunlineAgent::tmrTick_Timer);

    blinkTimer_.setSingleShot(true);
    blinkTimer_.setInterval(kBlinkOffMs);
    connect(&blinkTimer_, &QTimer::timeout, this, &frmRunlineAgent::endBlink);
    pollLightTimer_.setSingleShot(true);
    connect(&pollLightTimer_, &QTimer::timeout, this, [this] {
        picToTrayHi_->hide();
        if (!RemoveTray)
            picToTray_->show();
    });

    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { trayActivated(static_cast<int>(reason)); });

    // Monitors come and go while the agent runs (a laptop docked, a projector plugged in); the
    // table is read again once the screen list has settled.
    connect(qApp, &QGuiApplication::screenAdded, this, &frmRunlineAgent::screensChanged, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::screenRemoved, this, &frmRunlineAgent::screensChanged, Qt::QueuedConnection);
    rebuildMonitorTable();
}

frmRunlineAgent::~frmRunlineAgent() {
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

BannerState& frmRunlineAgent::state() {
    return core_->state();
}

QWidget* frmRunlineAgent::pbscrollbox() const {
    return scroll_;
}
QWidget* frmRunlineAgent::picToTray() const {
    return picToTray_;
}
QWidget* frmRunlineAgent::picToTrayHi() const {
    return picToTrayHi_;
}

bool frmRunlineAgent::trayOffered() {
    return !RemoveTray && systemTrayAvailable();
}

bool frmRunlineAgent::TrayRemoved() {
    return !trayOffered();
}

bool frmRunlineAgent::customLinkAllowed(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QStringLiteral("mailto"))
        return !u.path().isEmpty();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !u.host().isEmpty();
}

QString frmRunlineAgent::trayTip(const QString& title) {
    return (title + QLatin1Char('\n') + QStringLiteral("Double-click to restore")).left(64);
}

// ---------------------------------------------------------------------------------------------
// Monitors and placement

void frmRunlineAgent::rebuildMonitorTable() {
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, &frmRunlineAgent::screensChanged,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    monitors_ = monitorTableFromScreens();
}

void frmRunlineAgent::screensChanged() {
    rebuildMonitorTable();
    MonitorCount = usableMonitorCount(monitors_.size());
    BannerState& s = state();
    s.currentMonitor = std::clamp(s.currentMonitor, 1, std::max(1, MonitorCount));
    s.relayout = true;
    PositionMe();
}

int frmRunlineAgent::EnumMonitors() {
    rebuildMonitorTable();
    return static_cast<int>(monitors_.size());
}

double frmRunlineAgent::twipsPerPixelY() const {
    return screenTwipsPerPixel(false);
}

void frmRunlineAgent::prepareWindow() {
    scroll_->setCursor(Qt::OpenHandCursor);
}

void frmRunlineAgent::makeTopMost() {
    // The window flags already keep the banner above the others; raise it when it shows.
    raise();
}

void frmRunlineAgent::PositionMe() {
    BannerState& s = state();
    MonitorRect monitor;
    const int index = s.currentMonitor - 1;
    if (index >= 0 && index < monitors_.size())
        monitor = monitors_.at(index);
    if (monitor.width() < 1 || monitor.height() < 1) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect g = screen ? screen->geometry() : QRect(0, 0, 0, 0);
        monitor = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    const int w = monitor.width();
    const int h = monitor.height();
    if (!s.relayout && w == s.lastLaidOutWidth && h == s.lastLaidOutHeight)
        return;
    s.relayout = false;

    // The banner belongs to its monitor's top-left corner, also before any move to another one.
    s.monitorLeft = monitor.left;
    s.monitorTop = monitor.top;

    const double tx = screenTwipsPerPixel(true);
    const double ty = screenTwipsPerPixel(false);
    PlacementInput in;
    in.monitorWidth = w;
    in.monitorHeight = h;
    in.originLeft = s.monitorLeft;
    in.originTop = s.monitorTop;
    in.twipsX = tx;
    in.twipsY = ty;
    in.widthPercent = s.widthPercent;
    in.xAbsolute = s.xAbsolute;
    in.absoluteLeft = s.xLeft;
    in.absoluteWidth = s.xWidth;
    in.yAbsolute = s.yAbsolute;
    in.absoluteTop = s.yTop;
    in.yOffsetPercent = s.yOffsetPercent;
    in.bannerHeight = s.bannerHeight;
    const QPixmap logo = imgLogo_->pixmap();
    in.logo = s.logoShown && !logo.isNull();
    in.logoPixelWidth = logo.width();
    in.logoPixelHeight = logo.height();
    in.textHeight = static_cast<int>(RoundHalfEven(textHeightPixels() * ty));
    // The button stays as the poll indicator on a desktop without a tray: only the message takes
    // it away. So the layout does not depend on a tray that a panel may bring later.
    in.removeTray = RemoveTray;
    in.trayButtonWidth = kTrayButtonTwips;
    in.trayButtonHeight = kTrayButtonTwips;

    const Placement p = computePlacement(in);
    const PixelPlacement px = toPixels(p, tx, ty);
    setGeometry(px.window);
    if (p.logoShown) {
        imgLogo_->setGeometry(px.logo);
        imgLogo_->show();
    } else {
        imgLogo_->hide();
    }
    scroll_->setGeometry(px.scrollBox);
    s.textX = scrollAreaInnerWidth();
    if (p.trayShown) {
        picToTray_->setGeometry(px.trayButton);
        picToTrayHi_->setGeometry(px.trayButton);
        if (picToTrayHi_->isHidden())
            picToTray_->show();
        picToTray_->raise();
        picToTrayHi_->raise();
    } else {
        picToTray_->hide();
        picToTrayHi_->hide();
    }
    s.lastLaidOutWidth = w;
    s.lastLaidOutHeight = h;
    scroll_->setTextX(s.textX);
    scroll_->update();
}

bool frmRunlineAgent::SendToMonitor(int lMonitor) {
    BannerState& s = state();
    if (lMonitor < 1 || lMonitor > MonitorCount || lMonitor == s.currentMonitor)
        return false;
    if (core_->inTransition()) {
        core_->whenAtRest([this, lMonitor] { SendToMonitor(lMonitor); });
        return false;
    }
    const AgentCore::Transition moving(*core_);
    s.currentMonitor = lMonitor;
    if (lMonitor - 1 < monitors_.size()) {
        s.monitorLeft = monitors_.at(lMonitor - 1).left;
        s.monitorTop = monitors_.at(lMonitor - 1).top;
    }
    s.relayout = true;
    core_->FadeRunline(QStringLiteral("DOWN"));
    PositionMe();
    core_->FadeRunline(QStringLiteral("UP"));
    core_->hideWhenLeftFaded();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Message, colours and font

void frmRunlineAgent::applyColours(qint64 foreColour, qint64 backColour) {
    fore_ = colorFromColorRef(foreColour, palette());
    setBack(colorFromColorRef(backColour, palette()));
}

void frmRunlineAgent::setBack(const QColor& colour) {
    back_ = colour;
    scroll_->setColours(fore_, back_);
    update();
}

void frmRunlineAgent::applyCaption(const QString& caption) {
    scroll_->setText(caption);
}

void frmRunlineAgent::applyFont(const QString& family, float pointSize) {
    QFont font(family);
    if (pointSize > 0)
        font.setPointSizeF(std::min(pointSize, kMaxFontPoints));
    font_ = font;
    scroll_->setFont(font);
}

void frmRunlineAgent::applyLogo(const QImage& logo) {
    if (logo.isNull() || logo.height() <= 0)
        imgLogo_->clear();
    else
        imgLogo_->setPixmap(QPixmap::fromImage(logo));
}

int frmRunlineAgent::textHeightPixels() const {
    return QFontMetrics(font_).height();
}

int frmRunlineAgent::scrollAreaInnerWidth() const {
    return scroll_->innerWidth();
}

int frmRunlineAgent::textWidth() const {
    return scroll_->textWidth();
}

int frmRunlineAgent::textRenders() const {
    return scroll_->textRenders();
}

bool frmRunlineAgent::textHidden() const {
    return scroll_->textHidden();
}

// ---------------------------------------------------------------------------------------------
// Drawing and the scroll tick

void frmRunlineAgent::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), back_);
    painted_ = true;
}

void frmRunlineAgent::UpdateLabel(bool dontAlter) {
    BannerState& s = state();
    const QString caption = core_->Translate(s.messageText);
    scroll_->setText(caption);
    scroll_->setTextHidden(false);
    blinkTimer_.stop();

    scroller_.textX = s.textX;
    scroller_.pixelsPerTick = s.pixelsPerTick;
    scroller_.throwFinished = s.throwFinished;
    scroller_.step(dontAlter, scroll_->textWidth(), scrollAreaInnerWidth());
    s.textX = scroller_.textX;
    s.throwFinished = scroller_.throwFinished;
    // The area compares with where the text was last drawn, so a drag, a layout or a step all
    // show: only the columns the move uncovers are painted.
    scroll_->setTextX(s.textX);
}

void frmRunlineAgent::tmrTick_Timer() {
    const qint64 now = seams().monotonicMs();
    if (Paused) {
        // The paused text goes off for a moment every few seconds; the program goes on meanwhile.
        if (!scroll_->textHidden() && now - lastFlashMs_ >= kBlinkEveryMs) {
            scroll_->setTextHidden(true);
            scroll_->repaint();
            blinkTimer_.start();
        }
    } else if (AlertOn) {
        if (now - lastFlashMs_ >= kAlertEveryMs) {
            setBack(colorFromColorRef(InverseColor(static_cast<quint32>(colorRefFromColor(back_)))));
            lastFlashMs_ = now;
        }
        UpdateLabel(false);
    } else {
        UpdateLabel(false);
    }
    PositionMe();
}

void frmRunlineAgent::endBlink() {
    lastFlashMs_ = seams().monotonicMs();
    UpdateLabel(true);
}

// ---------------------------------------------------------------------------------------------
// Fades

void frmRunlineAgent::fade(bool up) {
    for (int step = 0; step < 26; ++step) {
        const int alpha = up ? 5 + 10 * step : 255 - 10 * step;
        seams().pumpEvents();
        setWindowOpacity(alpha / 255.0);
        if (up && step == 0) {
            show();
            raise();
        }
        seams().sleepMs(kFadeStepMs);
    }
    // Faded down, the banner stays mapped: whoever does not fade it up again at once hides it
    // (AgentCore::hideWhenLeftFaded).
}

void frmRunlineAgent::hideBanner() {
    hide();
}

// ---------------------------------------------------------------------------------------------
// Tray icon and poll indicator

void frmRunlineAgent::showPoll(bool flash) {
    if (RemoveTray)
        return;
    // The lit button stays up a tenth of a second so that a quick poll is seen, without holding
    // the scroll up meanwhile.
    if (flash) {
        pollLightTimer_.stop();
        picToTray_->hide();
        picToTrayHi_->show();
        picToTrayHi_->repaint();
        pollLitAtMs_ = seams().monotonicMs();
    } else {
        const qint64 lit = seams().monotonicMs() - pollLitAtMs_;
        pollLightTimer_.start(static_cast<int>(std::clamp<qint64>(kPollLightMs - lit, 0, kPollLightMs)));
    }
}

QIcon frmRunlineAgent::trayIconFor(const QString& type) const {
    const QString word = type.toUpper();
    if (word == QStringLiteral("CRITICAL"))
        return style()->standardIcon(QStyle::SP_MessageBoxCritical);
    if (word == QStringLiteral("WARNING"))
        return style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (word == QStringLiteral("INFO"))
        return style()->standardIcon(QStyle::SP_MessageBoxInformation);
    // Another type still needs something to double-click: a small banner in the message's colours.
    QPixmap pixmap(16, 16);
    pixmap.fill(back_);
    QPainter p(&pixmap);
    p.fillRect(QRect(2, 6, 12, 4), fore_);
    return QIcon(pixmap);
}

void frmRunlineAgent::picToTray_Click() {
    // Without a tray the banner could not come back, so it is never sent there.
    if (sending_ || !trayOffered())
        return;
    // Pressed while the banner fades (a new message coming up, a move), the send waits for the
    // fade to end: a send half-way would leave the banner hidden without its icon.
    if (core_->inTransition()) {
        core_->whenAtRest([this] { picToTray_Click(); });
        return;
    }
    const AgentCore::Transition sending(*core_);
    sending_ = true;
    core_->FadeRunline(QStringLiteral("DOWN"));
    tray_->setIcon(trayIconFor(state().messageType));
    tray_->setToolTip(trayTip(AppTitle));
    tray_->show();
    core_->hideWhenLeftFaded();
    hide();
    state().inTray = true;
    sending_ = false;
}

void frmRunlineAgent::RemoveTrayIcon() {
    tray_->hide();
    state().inTray = false;
}

void frmRunlineAgent::trayActivated(int reason) {
    if (reason != QSystemTrayIcon::DoubleClick || !painted_ || !state().inTray)
        return;
    if (core_->inTransition()) {
        core_->whenAtRest([this, reason] { trayActivated(reason); });
        return;
    }
    // While suppressed the banner could not fade up: the icon stays, so it can still come back.
    if (Suppressed)
        return;
    RemoveTrayIcon();
    core_->FadeRunline(QStringLiteral("UP"));
}

// ---------------------------------------------------------------------------------------------
// The mouse on the scrolling area

void frmRunlineAgent::pbscrollbox_MouseDown(Qt::MouseButton, double) {
    scroller_.press();
    state().throwFinished = true;
    core_->tmrTick.setEnabled(false);
    // A second button pressed during the drag is part of the same drag: one grabbing hand, which
    // the release takes away.
    if (!dragging_)
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    dragging_ = true;
}

void frmRunlineAgent::pbscrollbox_MouseMove(Qt::MouseButtons buttons, double x) {
    if (buttons == Qt::NoButton) {
        ShowToolTip(this, scroll_, AppTitle, kScrollTip);
        return;
    }
    if (!dragging_ || core_->tmrTick.isEnabled())
        return;
    BannerState& s = state();
    scroller_.textX = s.textX;
    scroller_.dragTo(x, Paused);
    s.textX = scroller_.textX;
    UpdateLabel(true);
}

void frmRunlineAgent::pbscrollbox_MouseUp() {
    if (!dragging_)
        return;
    dragging_ = false;
    state().throwFinished = false;
    scroller_.throwFinished = false;
    // With no message up there is nothing to scroll: the tick stays off.
    if (state().messageLive)
        core_->tmrTick.setEnabled(true);
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Popup menu and message window

void frmRunlineAgent::showPopupMenu(const QPoint& globalPos) {
    PopupMenuCommand.clear();
    {
        frmMenu menu;
        menu.Form_Load();
        menu.popup(globalPos);
    }
    actOnPopupCommand();
}

void frmRunlineAgent::actOnPopupCommand() {
    const QString command = PopupMenuCommand;
    if (command == QStringLiteral("PAUSETOGGLE")) {
        Paused = !Paused;
    } else if (command == QStringLiteral("SENDTOTRAY")) {
        picToTray_Click();
    } else if (command == QStringLiteral("VIEWINDIALOG")) {
        pbscrollbox_DblClick();
    } else if (command == QStringLiteral("REFRESH")) {
        core_->refresh();
    } else if (command == QStringLiteral("CUSTOMLINK")) {
        // The address comes from the network: only web and mail addresses are handed on.
        if (customLinkAllowed(CustomMenuURL))
            ShellOpen(CustomMenuURL.trimmed());
        else
            WriteAgentLog(QStringLiteral("Warning: Custom menu address '") + CustomMenuURL +
                          QStringLiteral("' not opened: only http, https and mailto addresses are"));
    } else if (command.startsWith(QStringLiteral("SENDTOMONITOR")) && command.size() == 14) {
        const int n = command.at(13).digitValue();
        if (n >= 1 && n <= MonitorCount)
            SendToMonitor(n);
    } else if (command == QStringLiteral("EXIT")) {
        MessageBoxRequest box;
        box.text = QStringLiteral("Are you sure you wish to exit Runline?") + QStringLiteral("\n\n") +
                   QStringLiteral("Once the Runline Agent is unloaded, you won't be able to receive any messages from "
                                  "the Runline Administrator");
        box.title = AppTitle;
        box.icon = MsgIcon::Question;
        box.buttons = MsgButtons::YesNo;
        box.defaultButton = 1;
        if (showMessageBox(box) == MsgAnswer::Yes) {
            core_->FadeRunline(QStringLiteral("DOWN"));
            core_->hideWhenLeftFaded();
            CloseAgentLog();
            seams().exitProgram(0);
        }
    }
}

void frmRunlineAgent::pbscrollbox_DblClick() {
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    BannerState& s = state();
    {
        frmMessage window;
        window.Form_Load();
        window.setMessage(core_->Translate(s.messageText), font_.family(), s.receiptTime.left(5));
        core_->tmrStatus.setEnabled(false);
        window.exec();
        core_->tmrStatus.setEnabled(true);
    }
    if (SendToTrayRequested) {
        SendToTrayRequested = false;
        picToTray_Click();
    }
}

} // namespace rl::agent
