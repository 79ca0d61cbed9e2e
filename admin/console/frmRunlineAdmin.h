#pragma once

#include "admin/console/previewlogic.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolButton;

namespace Ui {
class frmRunlineAdmin;
}

namespace rl {

class CurrentOutputPane;
class FormTimer;
class PictureBox;
class StatusShape;
struct ComposerState;
class frmMessage;
class frmStart;
class frmVariableMenu;
struct ConfirmationSummary;
struct MessageComposition;

/// Site slots 0 to 41 (shown to the administrator as 1 to 42), two panes of 21.
inline constexpr int kSiteSlots = 42;
inline constexpr int kPaneSlots = 21;
/// Rows of the current-output pane.
inline constexpr int kOutputRows = 4;

/// The administrator's console: the main window, whose loading is the program's start.
///
/// The window's work is split by concern over several files: frmRunlineAdmin.cpp builds the
/// window and its control arrays, startup.cpp runs the start-up and the shut-down, menus.cpp the
/// menu bar, statusbar.cpp the status bar and the Site refresh countdown, composer.cpp the
/// composition of the message, sitepanel.cpp the Site boxes and selections, preview.cpp the
/// preview of the proposed message, currentoutput.cpp the current-output pane and the read-back of
/// every Site, configtransfer.cpp the configuration backup. Controls carry the
/// design's names; arrays of like controls are std::arrays indexed as designed.
class frmRunlineAdmin : public QMainWindow {
    Q_OBJECT
public:
    explicit frmRunlineAdmin(QWidget* parent = nullptr);
    ~frmRunlineAdmin() override;

    /// The console's one main window while it exists (other windows report progress through it).
    static frmRunlineAdmin* instance();

    // ---- start-up and shut-down (startup.cpp) ----
    /// The whole start-up, in its fixed order; shows the window.
    void Form_Load();
    void Form_Activate();
    /// The preview banner's font and height from the active agent profile.
    void SizePreview();
    /// The exit question.
    void butCancel_Click();
    void mnuFileExit_Click(int index);
    /// Ends the program; every way out passes through here. Never returns to a caller in the
    /// program (tests replace the exit and see it return), except during a send: the send then
    /// finishes, logs its row and ends the program itself.
    void TidyUpAndTerminate();

    // ---- status bar, progress and the Site refresh countdown (statusbar.cpp) ----
    /// Writes panels 1 and 3: a status text held for holdSeconds, or the clocks when text is empty.
    void UpdateStatus(const QString& text, int holdSeconds);
    /// The progress window's text; lets pending window events run once.
    void status(const QString& text);
    /// The ten-second refresh countdown.
    void tmrUpdate_Timer();
    /// "Refresh Site Status", F5 and a click on panel 3: poll every Site now.
    void RefreshSitesNow();
    void StatusBar_PanelClick(int panel);
    void StatusBar_MouseMove(int panel);
    /// Reads Site slots first to last back and shows what each carries.
    virtual void PopulateCurrentOutput(int first, int last);
    /// The preview's tick and the current-output pane's scroll tick.
    void tmrTick_Timer();
    void tmrTickCurrent_Timer();
    /// The refresh period in minutes as the countdown uses it (1 or more).
    int siteRefreshMinutes() const;

    // ---- menus (menus.cpp) ----
    /// A menu item by its control name and index ("mnuToolsItem", 12), or by the bare name of a
    /// submenu header ("mnuHelp1", 0).
    QAction* menuItem(const QString& control, int index) const;
    void mnuEditPreferences_Click(int index);
    void mnuToolsItem_Click(int index);
    void mnuHelpItem_Click(int index);
    /// "Runline Help...": the help document in the desktop's browser, or a message saying why not.
    void openHelp();
    void mnuHelp11_Click(int index);
    void mnuHelp2_Click(int index);
    /// The right-button menu of %%variables%% in the free-text box.
    void txtMessage_MouseDown(Qt::MouseButton button, const QPoint& position);
    /// Enables the items whose windows are part of this build and disables the others.
    void updateMenuAvailability();
    /// The open modeless window of that name (frmConfig, frmDeploy), or nullptr.
    QWidget* openForm(const QString& name) const;

    // ---- the composer (composer.cpp) ----
    /// The form-wide enable pass: the controls of the chosen message source, the Site boxes of the
    /// chosen scope, the validity box and whether Send is allowed.
    void RefreshControls();
    void optionMessage_Click(int index);
    void optionMessage_GotFocus(int index);
    void optionMessageFilter_Click(int index);
    void optionType_Click(int index);
    void optionRegions_Click(int index);
    void chkAlert_Click();
    void chkAppend_Click();
    void chkTimeStamp_Click();
    void chkTime_Click();
    void txtMessage_Change();
    void txtTime_Change();
    /// Keeps the validity minutes in 1..720 when the box is left.
    void txtTime_Validate();
    void comboSpecialCommand_Click();
    void comboSpecialCommand_KeyUp();
    /// Fills the composer from the chosen predefined message.
    void lstMessage_Click();
    /// Copies the chosen predefined message into the free text.
    void butCopy_Click();
    /// The append text is the caption of its check box: a click on it toggles the box.
    void txtAppendMessage_Click();
    /// The chosen option of an array of options, -1 for none.
    int chosenMessageSource() const;
    int chosenMessageType() const;

    // ---- the Site panel (sitepanel.cpp) ----
    /// 0 unselect all, 1 select all, 2 invert, 3 load a selection, 4 save the selection.
    void butOffices_Click(int index);
    /// 0 shows Sites 1 - 21, 1 shows Sites 22 - 42.
    void butSitePane_Click(int index);
    void chkRegions_Click(int index);
    /// A slot that holds a Site that is neither INACTIVE nor IGNORED.
    bool siteSlotLive(int slot) const;
    /// The caption of a slot's box: the first 15 characters of the Site name, shown as typed.
    void setSiteBoxCaption(int slot, const QString& name);
    QString siteBoxCaption(int slot) const;

    // ---- the preview of the proposed message (preview.cpp) ----
    /// Rebuilds the preview from the composer; the text re-enters at the right edge.
    void ShowProposedMessage();
    /// Draws one frame; bolDontAlter redraws without the scroll step.
    void UpdateLabel(bool bolDontAlter);
    void pbscrollbox_MouseDown(Qt::MouseButton button, const QPoint& position);
    void pbscrollbox_MouseMove(Qt::MouseButtons buttons, const QPoint& position);
    void pbscrollbox_MouseUp(Qt::MouseButton button, const QPoint& position);
    void pbscrollbox_DblClick();
    /// The sample message window, made hidden on first use and kept for the window's life.
    frmMessage* sampleMessageWindow();

    // ---- configuration export and import (configtransfer.cpp) ----
    void ExportConfig();
    void ImportConfig();

    // ---- the send (send.cpp) ----
    /// Confirms the composed message and writes it to every ticked Site.
    void butOk_Click();
    /// The composition and the confirmation summary as the composer and the preview stand.
    MessageComposition proposedComposition() const;
    ConfirmationSummary confirmationSummary() const;
    /// True while a send runs.
    bool SendRunning = false;
    /// An exit was asked for while a send ran; the send ends the program when it is done.
    bool ExitAfterSend = false;

    // ---- controls ----
    std::unique_ptr<Ui::frmRunlineAdmin> ui;
    std::array<QRadioButton*, 3> optionMessage{};
    std::array<QRadioButton*, 4> optionMessageFilter{};
    std::array<QRadioButton*, 3> optionType{};
    std::array<QRadioButton*, 2> optionRegions{};
    std::array<QPushButton*, 2> butSitePane{};
    std::array<QToolButton*, 5> butOffices{};
    std::array<QCheckBox*, kSiteSlots> chkRegions{};
    std::array<StatusShape*, kSiteSlots> shapeStatus{};
    std::array<QLabel*, kSiteSlots> labStatus{};
    std::array<PictureBox*, kOutputRows> picCurrentOutput{};
    std::array<QLabel*, kOutputRows> labCurrentOutput{};
    std::array<QLabel*, kOutputRows> labRegionNumber{};
    std::array<QLabel*, kOutputRows> labRegion{};
    /// The three panels of the status bar, 1 to 3 (index 0 unused).
    std::array<QLabel*, 4> StatusPanel{};
    QPushButton* butHide = nullptr;
    /// Holds the window's controls below the menu bar and above the status bar; it scrolls only
    /// where the screen's work area is smaller than the designed window.
    QScrollArea* scrollControls = nullptr;
    FormTimer* tmrUpdate = nullptr;
    FormTimer* tmrTick = nullptr;
    FormTimer* tmrTickCurrent = nullptr;
    /// The start-up and progress window.
    frmStart* startWindow = nullptr;
    /// The current-output pane and the read-back pass that fills it (currentoutput.cpp).
    CurrentOutputPane* currentOutput = nullptr;

    // ---- state of the window ----
    /// 10-second ticks left until every Site is read back again.
    int RefreshCountdown = 0;
    bool TerminateStarted = false;
    QString NewVersionText;
    bool UpdateIsAvailable = false;
    /// Monotonic milliseconds up to which panel 1 keeps a held text; 0 for none.
    qint64 StatusHoldUntilMs = 0;
    /// What the current-output pane shows per Site slot ("EMPTY" until first polled).
    std::array<QString, kSiteSlots> SiteOutput{};
    /// The Site slots in the current-output pane's first and last rows.
    int FirstShownSite = 0;
    int LastShownSite = 3;
    /// Per Site slot: its current message is an alert (its status indicator blinks).
    std::array<bool, kSiteSlots> SiteAlert{};
    /// Per Site slot: whether its status indicator and letter are shown when its pane is.
    std::array<bool, kSiteSlots> SiteStatusShapeShown{};
    std::array<bool, kSiteSlots> SiteStatusLetterShown{};
    /// The type filters that list at least one predefined message (3, every message, always).
    std::array<bool, 4> FilterEnabled{false, false, false, true};
    /// The preview's text before its variables are filled; empty for a command.
    QString PreviewText;
    /// Where the preview's text stands and how a throw carries it on.
    BannerMotion Preview;
    PreviewTimes PreviewClock;
    /// A button holds the preview's text, and the tick timer waits for its release.
    bool PreviewHeld = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControlArrays();
    void buildSitePanel();
    void buildCurrentOutputRows();
    void buildStatusBar();
    void buildMenus();
    void buildTimers();
    /// Tab walks the controls as the window lays them out.
    void buildTabOrder();
    /// The designed size where the screen's work area holds it, else as much as it holds.
    void fitToWorkArea();
    /// Fits the window again when its controls need another size (a longer text, a larger
    /// preview font), as a window of fixed layout would grow; a size the user chose stays
    /// otherwise.
    void followDesignedSize();
    void connectSendButton();
    void connectComposer();
    void connectSitePanel();
    void connectPreview();
    /// What every change of the composition does: Send may be allowed again, the controls follow,
    /// and the preview is rebuilt when the message itself changed.
    void CompositionChanged(bool redrawPreview);
    /// What the enable pass reads from the controls.
    ComposerState composerState() const;
    void menuItemHighlighted(const QString& helpText);
    void menuClosed();
    /// Shows a window of another part of the console modally, or modeless when asked; false when
    /// that window is not part of this build.
    bool showForm(const QString& name, bool modal, const QString& caption = {});
    void ReEnableWelcomeScreen();

    /// The size fitToWorkArea last fitted the window to.
    QSize designedSize_;
    QHash<QString, QAction*> menuItems_;
    QHash<QString, QPointer<QWidget>> modelessForms_;
    std::unique_ptr<frmVariableMenu> variableMenu_;
    std::unique_ptr<frmMessage> sampleMessage_;
};

} // namespace rl
