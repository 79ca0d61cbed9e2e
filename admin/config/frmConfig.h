#pragma once

#include "admin/data/options.h"
#include "common/agentprofile.h"
#include "common/bannerplacement.h"
#include "common/closewait.h"
#include "common/predefinedmessage.h"
#include "common/seams.h"
#include "common/site.h"

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace Ui {
class frmConfig;
}

namespace rl {

class BannerArea;
class RecordEditor;
class frmLivePreview;
struct LocationTestOutcome;
struct SampleLayout;

/// Rows of the dialog's Site table: the 42 Sites and one row that is never shown or written.
inline constexpr int kConfigSiteSlots = 43;
/// The dialog keeps at most 100 predefined messages (the console's start-up reads 101).
inline constexpr int kConfigMessageSlots = 100;
struct AgentProfileRow {
    QString fileName;
    QString description;
};

/// The agent profiles of the all-users data folder for a list, in the order of the folder listing
/// (by name, any letter case): every file "AC*.def" but leaveOut (any letter case) with its
/// description as the lists show it (readShownProfileDescription). A file that cannot be read is
/// left out and traced. Each description costs a bounded read, so even a thousand profiles list
/// at once.
QList<AgentProfileRow> listAgentProfiles(const QString& leaveOut = {});

/// "Runline Configuration": the modeless dialog in which the administrator edits the Sites, the
/// predefined messages, the agent profile and the console's own settings. Everything is edited in
/// memory; OK (or Yes when closing) writes "RunlineSites.ini", "RunlineMessages.ini",
/// "RunlineAdmin.ini" and the active profile, which the console reads at its next start.
///
/// The dialog's work is split by tab: frmConfig.cpp (loading, saving, closing), configsites.cpp,
/// configmessages.cpp, configsettings.cpp and configprofile.cpp (the profile list and the agent
/// tabs' profile lines).
class frmConfig : public QDialog {
    Q_OBJECT
public:
    explicit frmConfig(QWidget* parent = nullptr);
    ~frmConfig() override;

    // The dialog as a whole.
    void Form_Load();
    bool SaveCurrentConfig();
    void butOk_Click();
    void butCancel_Click();
    void Form_Unload();

    // The profile list.
    void GetAgentProfileList();
    qint16 ReturnAgentConfigIndex(const QString& fileName) const;
    /// The Sites tab's profile list on a Site's profile file.
    void showSiteProfile(const QString& fileName);
    /// The profile file the list shows for a Site that stores stored: a listed profile, or the
    /// Site's own one that the list leaves out.
    QString shownSiteProfile(const QString& stored) const;

    // Sites tab.
    void RefreshSiteFields();
    void butSite_Click(int index);
    void comboSiteType_Click();
    void txtDownloadLocation_LostFocus();
    void txtDownloadLocation_Change();
    void txtUploadLocation_LostFocus();
    void txtUserPassword_GotFocus();
    void txtUserPassword_LostFocus();
    void labHelp_Click(int index);

    // Site location tests (configlocationtests.cpp).
    void butCheckUploadLocation_Click();
    void butCheckDownloadLocation_Click();
    LocationTestOutcome CheckUploadUNCAccessibility();
    LocationTestOutcome CheckDownloadUNCAccessibility();

    // Agent look and feel tab (configlookfeel.cpp).
    void RefreshSettingsFields(bool fadeFirst);
    void UpdateLabel();
    void tmrSampleTick_Timer();
    void labColourChoose_Click(int index);
    void labMessageType_Click(int index);
    void sliderSpeed_Change();
    void sliderPixelsPerTick_Change();
    void sliderFontSize_Change();
    void comboFonts_Click();
    void chkIncludeLogo_Click();
    void butLogoSelect_Click();
    void butLogoClear_Click();

    // Additional agent settings tab (configadditional.cpp).
    void butRange_Click(int index);
    bool CheckRange(const QString& start, const QString& end) const;
    /// True when the key was handled here and the box must not see it.
    bool mskIP_KeyPress(int index, QKeyEvent* event);
    void chkFullScreenSuppress_Click();
    void chkAllowUserToUnloadAgent_Click();
    void chkRemoveSendToTrayFromAgent_Click();
    void chkCustomAgentMenu_Click();

    // Messages tab.
    void RefreshMessageFields();
    void butMessage_Click(int index);
    void txtValidity_Validate();
    void SortMessages();

    // Administrator settings tab.
    void RefreshProxyFields();
    void txtAppend_Change();
    void sliderSiteRefresh_Change();
    void sliderUpdateCheckFrequency_Change();
    void optionConnectivity_Click(int index);
    void optionConnectionType_Click(int index);
    void txtProxyPassword_GotFocus();
    void txtProxyPassword_LostFocus();

    std::unique_ptr<Ui::frmConfig> ui;

    // Control arrays (made in code, named "butSite(0)" and so on).
    std::array<QPushButton*, 5> butSite{};
    std::array<QPushButton*, 5> butMessage{};
    std::array<QLabel*, 6> labHelp{};
    std::array<QLabel*, 6> labColourChoose{};
    std::array<QLabel*, 3> labMessageType{};
    std::array<QFrame*, 3> shapeColour{};
    std::array<QLabel*, 3> labAgentSettings{};
    std::array<QRadioButton*, 2> optionHorizontal{};
    std::array<QRadioButton*, 2> optionVertical{};
    std::array<QLabel*, 2> labPreview{};
    std::array<QFrame*, 4> linePos{};
    std::array<QLineEdit*, 2> mskIP{};
    std::array<QPushButton*, 2> butRange{};
    std::array<QRadioButton*, 2> optionConnectivity{};
    std::array<QRadioButton*, 2> optionConnectionType{};
    QPushButton* butHide = nullptr;
    QTimer* tmrSampleTick = nullptr;

    // The dialog's tables and flags.
    std::array<Site, kConfigSiteSlots> SiteSlots{};
    int SiteCount = 0;
    std::array<PredefinedMessage, kConfigMessageSlots> MessageTable{};
    int MessageCount = 0;
    bool MessagesChanged = false;
    bool SitesChanged = false;
    bool SettingsChanged = false;
    bool MessageEditing = false;
    bool MessageAdding = false;
    bool SiteEditing = false;
    bool SiteAdding = false;
    bool FormLoading = false;
    int MessageReturnPosition = 0;
    int SiteReturnPosition = 0;

    /// Row 0 the default profile, then every other one (listAgentProfiles).
    QList<AgentProfileRow> AgentProfileTable;
    int AgentProfileLastRow = 0;

    /// The profile being edited; the dialog always opens on the default one.
    QString ActiveProfileFile;
    QString ActiveProfileDescription;
    /// Working copies: the profile as loaded, and the administrator settings as the file held them
    /// when the dialog opened.
    AgentSettingsRecord Working;
    AdminOptions WorkingOptions;
    QString AppendText;
    qint16 SiteRefreshMinutes = 0;
    qint32 UpdateCheckWeeks = 0;
    /// The message type whose colours the sample shows: "Info", "Critical" or "Warning".
    QString CurrentMessageType;
    /// The live preview window is shown.
    bool LivePreviewOn = false;
    /// Where the sample's text stands, in the sample bar's pixels.
    qint32 SampleX = 0;

    /// The scroll position of each record editor, -1 when it holds no record.
    int siteRow() const;
    int messageRow() const;

    /// The profile lines of the agent tabs: into their controls, and back from them.
    void showProfile(const AgentSettingsRecord& settings);
    AgentSettingsRecord profileFromControls() const;
    /// The 27 profile lines from the agent tabs; the three pixel boxes are written as they stand
    /// (an empty box an empty line).
    QStringList profileLinesFromControls(const QString& description) const;
    /// Writes those lines as the profile fileName; throws RunlineError when it cannot.
    void saveProfileFromControls(const QString& fileName, const QString& description,
                                 platform::IfThere ifThere = platform::IfThere::Replace) const;
    /// The agent tabs' headings: the active profile, and whether the built-in settings stand in
    /// for a profile that could not be read.
    void showProfileHeadings();
    /// The dialog opens on the default profile; when it does not read whole, on the built-in
    /// settings instead.
    void openDefaultProfile();
    /// What stands in for a default profile that cannot be read whole: the lines of it that read
    /// whole and valid, the built-in settings for the rest, with readable colours and a speed
    /// (from the settings file where it gives them). description becomes line 1 when it read
    /// whole, and keeps its value otherwise.
    AgentSettingsRecord standInProfile(const QStringList& profileLines, QString& description) const;
    /// The agent display values of "RunlineAdmin.ini" (older files hold colours and a speed), as
    /// the dialog read the file when it opened.
    AgentSettingsRecord settingsFileAgent_;
    /// The active profile is one whose file could not be read: the built-in settings stand in.
    bool showsBuiltInProfile() const;
    /// Whether the save writes the active profile's lines: always, except the built-in settings
    /// standing in for an unread profile and not changed since (its file then stays as it is).
    bool profileToBeWritten(const QStringList& lines) const;
    /// The profile file that did not read when the dialog opened, and the tabs' lines then.
    QString unreadProfileFile_;
    QStringList builtInProfileLines_;
    /// The ten lines of "RunlineAdmin.ini" as the Administrator Settings tab holds them.
    AdminOptions optionsFromControls() const;

    // Agent position tab (configposition.cpp).
    void CheckXPos();
    void CheckXWidth();
    void CheckYPos();
    void optionHorizontal_Click(int index);
    void optionVertical_Click(int index);
    /// Either axis's option clicked: the explanation's colour, and a box switched to absolute
    /// that holds no place starts from where the bar stands.
    void placementModeClicked(bool horizontal, int index);
    void startAbsoluteWhereTheBarIs(bool horizontal);
    void sliderWidth_Scroll();
    void sliderVertical_Change();
    void sliderScreenSize_Change();
    /// The tab's enabled boxes, its picture of the chosen screen and the miniature bar on it.
    void refreshPositionTab();
    /// The banner's placement on a screen of this size as the agent tabs hold it.
    PlacementInput positionPlacement(const QSize& screen) const;
    /// A pixel box's own text: what it shows while in use; while unused it shows the bar's pixels.
    QString ownPixelText(const QLineEdit* box) const;
    /// Shows text in a pixel box: the bar's pixels (kept apart from its own text) or its own.
    void showPixelBox(QLineEdit* box, const QString& text, bool barPixels = false);
    std::map<const QLineEdit*, QString> ownPixels_;
    bool showingBarPixels_ = false;
    qint16 WidthPercent = 0;
    qint16 VerticalPercent = 0;
    /// The chosen preview screen, twips.
    qint32 PreviewScreenWidth = 0;
    qint32 PreviewScreenHeight = 0;

    // Agent profile menu (configprofiles.cpp) and its two dialogs.
    void mnuAgentSettings_Click(int index);
    /// Reads the whole profile fileName and, only when it reads whole and the edits of the active
    /// profile are settled (settleAgentTabEdits), makes it the active profile shown in the agent
    /// tabs. False when nothing changed: after a message saying why, or the administrator's Cancel.
    bool loadAgentProfile(const QString& fileName);
    /// When the agent tabs differ from the active profile as it was loaded or last saved, asks
    /// whether to save them to it first: Yes saves (false when that fails, after saying so), No
    /// drops them, Cancel keeps everything (false).
    bool settleAgentTabEdits();
    /// Writes the agent tabs over the active profile once a change of its file by another console
    /// is settled (settleFilesChangedOnDisk): Declined when the administrator kept that change or
    /// cancelled, Failed (traced) when it cannot be written. addTypedRange: the whole range typed
    /// in the address boxes is added first, as ">" adds it.
    enum class ProfileSave { Saved, Declined, Failed };
    ProfileSave saveActiveProfile(bool addTypedRange = false);
    /// The agent tabs' lines as the active profile was loaded (or the built-in settings that stand
    /// in for it) or last saved from them.
    QStringList savedProfileLines_;
    /// The Sites that name the profile, compared without regard to case: in the dialog's table
    /// (a Site being edited with the profile it shows) or in the Sites file, whichever names more.
    int profileUseCount(const QString& fileName) const;
    std::array<QAction*, 5> mnuAgentSettings{};
    std::array<QPushButton*, 3> butAgentSettings{};

    // Live preview (configlivepreview.cpp).
    void chkLivePreview_Click();
    void chkAlert_Click();
    /// Lays the live preview out again and shows the current values, when it is on.
    void refreshLivePreview(bool fadeFirst);
    /// The preview faded down and gone; without the fade when the dialog itself is going away.
    void unloadLivePreview(bool fadeDown = true);
    QPointer<frmLivePreview> livePreview;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControlArrays();
    void connectSitesTab();
    void connectMessagesTab();
    void connectSettingsTab();
    void connectAgentTabs();
    void connectPositionTab();
    void connectProfileMenu();
    void connectLivePreview();
    /// The profile list rebuilt after a profile command; a Site being edited keeps its edits.
    void refreshProfileList();
    /// The vertical slider set from the pixel offset on the chosen preview screen.
    void applyYPosPercent();
    /// The chosen preview screen, pixels, and its face in the position tab's picture.
    QSize previewSize_{1024, 768};
    QFrame* screenFace_ = nullptr;
    void connectLocationTests();
    void connectLookTab();
    void connectAdditionalTab();
    void setUpSample();
    void placeSample(const SampleLayout& layout, const QColor& fore, const QColor& back, const QFont& font);
    void selectMessageType(int index);
    /// A behaviour switch's click: unless loading, a change, and its value into the working copy.
    bool flagClicked(const QCheckBox* box, qint16& field);
    void runLocationTest(bool upload);
    LocationTestOutcome checkWebUpload(int type);
    LocationTestOutcome checkWebDownload();
    /// Sets SettingsChanged unless the dialog is loading.
    void markSettingsChanged();
    void readMessagesFile();
    void readSitesFile();
    void readAdminSettings();
    void showAdminSettings();
    void saveSite(int row);
    void saveMessage(int row);
    void deleteSite(int row);
    void deleteMessage(int row);
    void showSaved();
    /// Close's question when something changed: true when the dialog may go (nothing changed, the
    /// changes saved, or discarded), false when it stays (Cancel, or a save that failed).
    bool mayClose();
    /// OK's save when something changed: false when the save failed and the dialog stays.
    bool saveChanges();
    /// Before every write of the dialog (its save, a profile command): the files (by name) that
    /// changed on disk since the dialog read or wrote them (another console's OK, an import) are
    /// named, and the administrator keeps the other change (the file is read into the dialog again,
    /// false: nothing is written) or writes over it; Cancel keeps everything as it is (false). After
    /// writing over, the files are looked at once more and whatever changed since the answer is
    /// asked about in turn, so that true (write now) follows a look that found nothing new. True at
    /// once when none changed.
    bool settleFilesChangedOnDisk(const QStringList& files);
    /// The file name (any letter case) as the dialog read or wrote it: its bytes' digest, or why
    /// it could not be read. A file the save would write whose stamp differs has changed since.
    mutable std::map<QString, QByteArray> fileStamps_;
    void noteFileAsRead(const QString& fileName) const;
    void noteFileAsWritten(const QString& fileName, const QStringList& lines) const;
    /// The files a save writes now, by name: the three configuration files, and the active profile
    /// when it is written.
    QStringList filesTheSaveWrites() const;
    /// Reads a file that changed on disk into the dialog again, in place of what the dialog held of it.
    void rereadChangedFile(const QString& fileName);
    /// Every way out (OK, Close, the window's close command, Escape) goes through here before it
    /// acts: the box that holds the focus is applied as when it loses the focus, each open record
    /// and a typed IP range not yet added are saved or dropped as the administrator answers, then
    /// `andThen` decides. False when the
    /// dialog stays open, with the focus back where it was.
    bool mayLeave(const std::function<bool()>& andThen);
    /// Asks about each record open for editing: Yes saves it (false when its checks refuse, the
    /// dialog then stays on it), No drops it as its Cancel does, Cancel keeps the dialog (false).
    bool settleOpenRecords();
    /// Asks about a range typed in the two address boxes but not added. A whole, valid one: Yes adds
    /// it as the add button does (false when its checks refuse), No leaves it unadded, Cancel keeps
    /// the dialog (false). One the add button would refuse: its refusal, with the offer to discard
    /// it (true) or to stay (false). Two empty boxes ask nothing.
    bool settleTypedRange();
    /// What the two address boxes hold, as the add button would take it.
    struct TypedRange {
        enum Kind { None, Whole, Refused } kind = None;
        /// The list item of a whole range; the add button's refusal of any other.
        QString text;
    };
    TypedRange typedRange() const;
    /// A typed range the add button refuses: its refusal and the offer to discard it before going
    /// on with `goingOn` ("close this dialog"); true when discarded, false to stay.
    bool discardRefusedRange(const TypedRange& typed, const QString& goingOn);
    /// Empties the two address boxes.
    void clearTypedRange();
    /// The window's minimum height: as high as its wrapped texts need at its width.
    void fitHeightToTexts();
    /// Unloads the dialog after OK or Close: nothing more is asked or saved.
    void unloadDialog();
    /// One of the dialog's boxes: a close that comes while it stands waits for its answer.
    MsgAnswer configBox(const QString& text, int style);
    /// Runs raise, which stands in something modal the dialog raises (a box, the colour or file
    /// dialog, the Profile... menu, a profile dialog): a close that comes meanwhile is made once raise
    /// has ended. The dialog is deleted from the event loop, so the code that goes on with the answer
    /// still has it.
    template <typename Raise> auto standing(Raise&& raise) {
        const CloseWait closing(*this, closing_);
        return raise();
    }
    /// A password box's text scrambled or unscrambled; a password too long to scramble is reported
    /// and the box is left as it is.
    std::optional<QString> scrambled(const QString& plain, int keyOffset);

    // Whether each password box holds the plain text (it has had the focus and not lost it yet).
    bool sitePasswordPlain_ = false;
    bool proxyPasswordPlain_ = false;
    bool unloaded_ = false;
    /// The dialog's own Close, or the program's end, that came while code of the dialog's stood in
    /// something modal it raised (see standing()): made when that code has ended.
    KeptClose closing_;
    bool locationTestRunning_ = false;
    QWidget* sampleFrame_ = nullptr;
    BannerArea* sampleBox_ = nullptr;
    std::unique_ptr<RecordEditor> siteEditor_;
    /// The free slot that New opened as the new Site, as it was: Cancel gives it back.
    std::optional<Site> siteSlotBeforeNew_;
    std::unique_ptr<RecordEditor> messageEditor_;
};

} // namespace rl
