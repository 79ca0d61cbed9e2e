#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/configposition.h"
#include "admin/config/configrecords.h"
#include "admin/config/configtips.h"
#include "admin/config/recordeditor.h"
#include "admin/data/message.h"
#include "admin/data/messagesfile.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace rl {
namespace {

QByteArray bytesStamp(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// What the file at path holds now: its bytes' digest, or the error that reading it gives (a file
// that is not there, one that cannot be read), so that a file that has come since counts as changed.
QByteArray fileStampNow(const QString& path) {
    QFile file;
    try {
        openForReadingNoLink(file, path);
    } catch (const RunlineError& error) {
        return QByteArrayLiteral("error ") + QByteArray::number(error.number());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArrayLiteral("error reading");
    return hash.result();
}

QString stampKey(const QString& fileName) {
    return fileName.toLower();
}

// What the administrator loses of the dialog's own edits when a file is read into it again.
QString editsOfFile(const QString& fileName, const QString& profileDescription) {
    const QString key = stampKey(fileName);
    if (key == stampKey(kSitesFileName))
        return QStringLiteral("the Sites");
    if (key == stampKey(kMessagesFileName))
        return QStringLiteral("the predefined messages");
    if (key == stampKey(kAdminSettingsFileName))
        return QStringLiteral("the Administrator Settings tab");
    return QStringLiteral("the Agent settings of the profile '") + profileDescription + QLatin1Char('\'');
}

QString listOf(const QStringList& items) {
    if (items.size() == 1)
        return items.first();
    QStringList rest = items;
    const QString last = rest.takeLast();
    return rest.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString quotedList(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items)
        quoted << QLatin1Char('\'') + item + QLatin1Char('\'');
    return listOf(quoted);
}

} // namespace

frmConfig::frmConfig(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmConfig>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmConfig"));
    setModal(false);
    // Wide enough for all six tab captions.
    setMinimumWidth(860);
    buildControlArrays();
    connect(ui->butOk, &QPushButton::clicked, this, &frmConfig::butOk_Click);
    connect(ui->butCancel, &QPushButton::clicked, this, &frmConfig::butCancel_Click);
    showTipsOnMouseMove(this,
                        {{ui->butOk, "Ok", "Return to the main interface after saving any changes"},
                         {ui->butCancel, "Close", "Return to the main interface without saving changes"}});
    connectSitesTab();
    connectMessagesTab();
    connectSettingsTab();
    connectAgentTabs();
    connectPositionTab();
    connectProfileMenu();
    connectLivePreview();
    connectLocationTests();
    connectLookTab();
    connectAdditionalTab();
    Form_Load();
}

frmConfig::~frmConfig() {
    // A dialog that goes away without closing (the end of the program) is unloaded all the same.
    if (!unloaded_)
        ConfigDialogOpen = false;
    unloadLivePreview(false);
}

void frmConfig::buildControlArrays() {
    butHide = new QPushButton(this);
    butHide->setObjectName(QStringLiteral("butHide"));
    butHide->setAutoDefault(false);
    // Out of sight, it only parks the focus: Tab never stops on it.
    butHide->setFocusPolicy(Qt::NoFocus);
    tmrSampleTick = new QTimer(this);
    tmrSampleTick->setObjectName(QStringLiteral("tmrSampleTick"));
    tmrSampleTick->setInterval(250);

    // The record's Cancel has a key of its own: Alt+C is the dialog's Close.
    const QString editorButtons[] = {QStringLiteral("&New"), QStringLiteral("&Delete"),
                                     QStringLiteral("&Edit"), QStringLiteral("&Save"),
                                     QStringLiteral("C&ancel")};
    for (int i = 0; i < 5; ++i) {
        butSite[i] = new QPushButton(editorButtons[i], ui->tabSites);
        butSite[i]->setObjectName(QStringLiteral("butSite(%1)").arg(i));
        butSite[i]->setAutoDefault(false);
        ui->layoutSiteButtons->addWidget(butSite[i]);
        butMessage[i] = new QPushButton(editorButtons[i], ui->frameMessages);
        butMessage[i]->setObjectName(QStringLiteral("butMessage(%1)").arg(i));
        butMessage[i]->setAutoDefault(false);
        ui->layoutMessageButtons->addWidget(butMessage[i]);
    }
    ui->layoutSiteButtons->addStretch();
    ui->layoutMessageButtons->addStretch();

    for (int i = 0; i < 6; ++i) {
        labHelp[i] = new QLabel(ui->frameSiteInstall);
        labHelp[i]->setObjectName(QStringLiteral("labHelp(%1)").arg(i));
        labHelp[i]->setWordWrap(true);
        labHelp[i]->setTextFormat(Qt::PlainText);
    }
    ui->layoutSiteHelpTop->addWidget(labHelp[0]);
    for (int i : {1, 5, 2, 3, 4})
        ui->layoutSiteHelpBottom->addWidget(labHelp[i]);

    const QString typeNames[] = {QStringLiteral("Critical"), QStringLiteral("Informational"),
                                 QStringLiteral("Warning")};
    // Swatch order: Critical, Info, Warning; background then foreground.
    for (int type = 0; type < 3; ++type) {
        labMessageType[type] = new QLabel(typeNames[type], ui->tabLook);
        labMessageType[type]->setObjectName(QStringLiteral("labMessageType(%1)").arg(type));
        labMessageType[type]->setToolTip(QStringLiteral("Select to view and alter '") + typeNames[type] +
                                         QStringLiteral("' Agent message settings"));
        shapeColour[type] = new QFrame(ui->tabLook);
        shapeColour[type]->setObjectName(QStringLiteral("shapeColour(%1)").arg(type));
        shapeColour[type]->setFrameShape(QFrame::Box);
        shapeColour[type]->setFixedSize(10, 10);
        shapeColour[type]->setVisible(type == 1);
        ui->layoutColours->addWidget(shapeColour[type], type, 0);
        ui->layoutColours->addWidget(labMessageType[type], type, 1);
        for (int ground = 0; ground < 2; ++ground) {
            const int i = type * 2 + ground;
            labColourChoose[i] = new QLabel(ui->tabLook);
            labColourChoose[i]->setObjectName(QStringLiteral("labColourChoose(%1)").arg(i));
            labColourChoose[i]->setFrameShape(QFrame::Box);
            labColourChoose[i]->setMinimumSize(60, 18);
            labColourChoose[i]->setAutoFillBackground(true);
            labColourChoose[i]->setToolTip(
                QStringLiteral("Alter the ") +
                (ground == 0 ? QStringLiteral("background") : QStringLiteral("foreground")) +
                QStringLiteral(" colour for '") + typeNames[type] +
                QStringLiteral("' Agent message settings"));
            ui->layoutColours->addWidget(labColourChoose[i], type, 2 + ground);
        }
    }

    QHBoxLayout* headings[] = {ui->layoutLookHeading, ui->layoutPositionHeading, ui->layoutAdditionalHeading};
    QWidget* headingTabs[] = {ui->tabLook, ui->tabPosition, ui->tabAdditional};
    const QString headingTexts[] = {QStringLiteral("Agent 'Look & Feel' Settings"),
                                    QStringLiteral("Agent Position Control"),
                                    QStringLiteral("Additional Agent Settings")};
    for (int i = 0; i < 3; ++i) {
        labAgentSettings[i] = new QLabel(headingTexts[i], headingTabs[i]);
        labAgentSettings[i]->setObjectName(QStringLiteral("labAgentSettings(%1)").arg(i));
        labAgentSettings[i]->setTextFormat(Qt::PlainText);
        headings[i]->addWidget(labAgentSettings[i]);
    }

    const QString horizontal[] = {QStringLiteral("Percentage of screen width (recommended)"),
                                  QStringLiteral("Absolute Position")};
    const QString vertical[] = {QStringLiteral("Percentage offset from top (recommended)"),
                                QStringLiteral("Absolute Position")};
    for (int i = 0; i < 2; ++i) {
        optionHorizontal[i] = new QRadioButton(horizontal[i], ui->tabPosition);
        optionHorizontal[i]->setObjectName(QStringLiteral("optionHorizontal(%1)").arg(i));
        ui->layoutHorizontalOptions->addWidget(optionHorizontal[i]);
        optionVertical[i] = new QRadioButton(vertical[i], ui->tabPosition);
        optionVertical[i]->setObjectName(QStringLiteral("optionVertical(%1)").arg(i));
        ui->layoutVerticalOptions->addWidget(optionVertical[i]);
        labPreview[i] = new QLabel(ui->tabPosition);
        labPreview[i]->setObjectName(QStringLiteral("labPreview(%1)").arg(i));
        labPreview[i]->setWordWrap(true);
        ui->layoutPreviewTexts->addWidget(labPreview[i]);
    }
    // Only one option of each axis is selected at a time; the two axes are separate groups.
    auto* horizontalGroup = new QButtonGroup(this);
    auto* verticalGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        horizontalGroup->addButton(optionHorizontal[i], i);
        verticalGroup->addButton(optionVertical[i], i);
    }
    for (int i = 0; i < 4; ++i) {
        linePos[i] = new QFrame(ui->imagePreview);
        linePos[i]->setObjectName(QStringLiteral("linePos(%1)").arg(i));
        linePos[i]->setFrameShape(i == 0 || i == 3 ? QFrame::HLine : QFrame::VLine);
        linePos[i]->hide();
    }

    for (int i = 0; i < 2; ++i) {
        mskIP[i] = new QLineEdit(ui->tabAdditional);
        mskIP[i]->setObjectName(QStringLiteral("mskIP(%1)").arg(i));
        mskIP[i]->setInputMask(QStringLiteral("999.999.999.999;_"));
        ui->layoutRangeEntry->addWidget(mskIP[i], i, 0);
    }
    butRange[0] = new QPushButton(QStringLiteral(">"), ui->tabAdditional);
    butRange[1] = new QPushButton(ui->tabAdditional);
    butRange[1]->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    for (int i = 0; i < 2; ++i) {
        butRange[i]->setObjectName(QStringLiteral("butRange(%1)").arg(i));
        butRange[i]->setAutoDefault(false);
        ui->layoutRangeEntry->addWidget(butRange[i], i, 1);
    }

    const QString connectivity[] = {QStringLiteral("Use Internet Explorer settings"),
                                    QStringLiteral("Specify settings:")};
    const QString connectionType[] = {QStringLiteral("Direct connection to Internet"),
                                      QStringLiteral("Use Proxy")};
    auto* connectivityGroup = new QButtonGroup(this);
    auto* connectionTypeGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        optionConnectivity[i] = new QRadioButton(connectivity[i], ui->frameInternet);
        optionConnectivity[i]->setObjectName(QStringLiteral("optionConnectivity(%1)").arg(i));
        ui->layoutConnectivity->addWidget(optionConnectivity[i]);
        connectivityGroup->addButton(optionConnectivity[i], i);
        optionConnectionType[i] = new QRadioButton(connectionType[i], ui->frameInternet);
        optionConnectionType[i]->setObjectName(QStringLiteral("optionConnectionType(%1)").arg(i));
        ui->layoutConnectionType->addWidget(optionConnectionType[i]);
        connectionTypeGroup->addButton(optionConnectionType[i], i);
    }
    ui->layoutConnectionType->setContentsMargins(24, 0, 0, 0);

    // Names, paths and texts from the files are shown as they stand, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

void frmConfig::Form_Load() {
    // 1, 2: the dialog open and loading (the pointer is left as it is: an hourglass is a hold's,
    // and goes when its hold ends); the focus-taking button out of sight.
    ConfigDialogOpen = true;
    FormLoading = true;
    butHide->setGeometry(-500, -500, 1, 1);

    // 6: the administrator settings as the file holds them now, not as the console read them at
    // its start: a second opening after a save must show what was saved. Read first, as the
    // settings that stand in for an unreadable default profile take their colours from it.
    readAdminSettings();

    // 4, 5: the profile list, and the default profile, whichever profile was edited last.
    GetAgentProfileList();
    openDefaultProfile();

    // 7.
    showAdminSettings();

    // 8 to 17: the profile's values into the agent tabs.
    showProfile(Working);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int i = previewResolutionIndex(screen->size());
        if (i >= 0)
            ui->sliderScreenSize->setValue(i);
    }
    sliderScreenSize_Change();
    labMessageType_Click(1);
    ui->lblText->setText(QStringLiteral(
        "This is a sample Runline message to give an indication of how the message will look on an "
        "Agent computer with the currently selected settings. Note that the selected Font Family must "
        "also be available on the Agent computers in order for the message to be displayed as it is "
        "represented here. It's currently %%longtime%% on %%longday%%, the %%longdate%%."));
    RefreshSettingsFields(false);

    // 19, 20: the predefined messages.
    readMessagesFile();
    messageEditor_->fitScroll();
    ui->vscrollMessages->setValue(0);
    MessageEditing = false;
    MessageAdding = false;
    messageEditor_->setOpen(false);
    RefreshMessageFields();

    // 21 to 24: the Sites; every slot is shown, free ones with their presets.
    readSitesFile();
    SiteCount = kMaxSites;
    siteEditor_->fitScroll();
    ui->vScrollSites->setValue(0);
    SiteEditing = false;
    SiteAdding = false;
    siteEditor_->setOpen(false);
    RefreshSiteFields();

    // 25 to 27.
    SitesChanged = false;
    SettingsChanged = false;
    MessagesChanged = false;
    ui->SSTab1->setCurrentIndex(0);
    FormLoading = false;
    RefreshSettingsFields(false);
    savedProfileLines_ = profileLinesFromControls(ActiveProfileDescription);
    if (showsBuiltInProfile())
        builtInProfileLines_ = savedProfileLines_;
    tmrSampleTick->start();
}

void frmConfig::noteFileAsRead(const QString& fileName) const {
    fileStamps_[stampKey(fileName)] = fileStampNow(findFileNoCase(AllUsersDataFolder, fileName));
}

void frmConfig::noteFileAsWritten(const QString& fileName, const QStringList& lines) const {
    fileStamps_[stampKey(fileName)] = bytesStamp(joinLinesCrlf(lines));
}

QStringList frmConfig::filesTheSaveWrites() const {
    QStringList names = {kSitesFileName, kMessagesFileName, kAdminSettingsFileName};
    if (profileToBeWritten(profileLinesFromControls(ActiveProfileDescription)))
        names << ActiveProfileFile;
    return names;
}

bool frmConfig::settleFilesChangedOnDisk(const QStringList& files) {
    // The stamps the administrator has answered No to (write over) in this round of questions: a
    // file that another console saves while a question stands is not written over unasked, so
    // every answer is followed by a fresh look, and the next question names only what changed
    // since. Each round waits for an answer, so a writer that never stops cannot hold it in a
    // loop: the administrator's Cancel ends it.
    std::map<QString, QByteArray> answered;
    for (;;) {
        QStringList changed;
        std::map<QString, QByteArray> seen;
        for (const QString& name : files) {
            const QString key = stampKey(name);
            const QByteArray now = fileStampNow(findFileNoCase(AllUsersDataFolder, name));
            // A file that is gone is not written over; something that cannot be read in its place
            // (a folder, a link) holds no other change to keep, and the write refuses it and says why.
            if (now.startsWith("error"))
                continue;
            // The stamp is taken before the file is read, so a change while it was read counts too.
            // What the dialog read, or what the administrator has just agreed to write over, is
            // nothing new.
            const auto agreed = answered.find(key);
            const auto read = fileStamps_.find(key);
            const bool known = (agreed != answered.end() && agreed->second == now) ||
                               (read != fileStamps_.end() && read->second == now);
            if (!known && !seen.count(key)) {
                changed << name;
                seen[key] = now;
            }
        }
        if (changed.isEmpty())
            return true;
        QStringList edits;
        for (const QString& name : changed)
            edits << editsOfFile(name, ActiveProfileDescription);
        const bool one = changed.size() == 1;
        const QString names = quotedList(changed);
        WriteTrace(QStringLiteral("WARNING: ") + names +
                   (one ? QStringLiteral(" has") : QStringLiteral(" have")) +
                   QStringLiteral(" been changed since the configuration dialog read ") +
                   (one ? QStringLiteral("it") : QStringLiteral("them")));
        const MsgAnswer answer = configBox(
            names + (one ? QStringLiteral(" has") : QStringLiteral(" have")) +
                QStringLiteral(" been changed since this dialog read ") +
                (one ? QStringLiteral("it") : QStringLiteral("them")) +
                QStringLiteral(
                    " (by another console or an import).\n\nDo you wish to keep the other change?\n\nYes: ") +
                (one ? QStringLiteral("the file is") : QStringLiteral("the files are")) +
                QStringLiteral(" read into this dialog again and you go on editing; your own changes to ") +
                listOf(edits) +
                QStringLiteral(" are lost, your other changes are kept.\nNo: your changes are saved over ") +
                (one ? QStringLiteral("it.") : QStringLiteral("them.")) +
                QStringLiteral("\nCancel: nothing is saved or read, and you go on editing."),
            MsgStyle::YesNoCancel + MsgStyle::Exclamation);
        if (answer == MsgAnswer::No) {
            WriteTrace(QStringLiteral(" user chose to write over the other change"));
            for (const auto& [key, stamp] : seen)
                answered[key] = stamp;
            continue;
        }
        if (answer == MsgAnswer::Yes) {
            WriteTrace(QStringLiteral(" user chose to keep the other change"));
            for (const QString& name : changed)
                rereadChangedFile(name);
        } else {
            WriteTrace(QStringLiteral(" user chose to cancel the save"));
        }
        return false;
    }
}

void frmConfig::rereadChangedFile(const QString& fileName) {
    const QString key = stampKey(fileName);
    const bool wasLoading = FormLoading;
    FormLoading = true;
    if (key == stampKey(kSitesFileName)) {
        readSitesFile();
        SiteCount = kMaxSites;
        siteEditor_->fitScroll();
        RefreshSiteFields();
        SitesChanged = false;
    } else if (key == stampKey(kMessagesFileName)) {
        readMessagesFile();
        messageEditor_->fitScroll();
        RefreshMessageFields();
        MessagesChanged = false;
    } else if (key == stampKey(kAdminSettingsFileName)) {
        // The agent tabs' edits are the profile's, and stay; so does SettingsChanged, which counts them.
        readAdminSettings();
        showAdminSettings();
    } else {
        noteFileAsRead(fileName);
        QString description;
        AgentSettingsRecord settings = builtInAgentSettings();
        // A profile that no longer reads whole has said so; the tabs keep what they hold, and the
        // next OK asks again.
        QString file = fileName;
        if (LoadAgentConfigFile(file, description, settings)) {
            ActiveProfileDescription = description;
            Working = settings;
            showProfile(settings);
            unreadProfileFile_.clear();
            savedProfileLines_ = profileLinesFromControls(ActiveProfileDescription);
            showProfileHeadings();
        } else {
            fileStamps_.erase(key);
        }
    }
    FormLoading = wasLoading;
    RefreshSettingsFields(false);
}

void frmConfig::readMessagesFile() {
    noteFileAsRead(kMessagesFileName);
    qint16 count = 0;
    try {
        ReadPredefinedMessages(MessageTable, count);
    } catch (const RunlineError& error) {
        // The dialog opens without messages rather than not at all; a save then writes the file anew.
        WriteTrace(QStringLiteral("WARNING: The predefined messages could not be read (") +
                   error.description() + QStringLiteral("), the configuration dialog shows none"));
        MessageTable.fill(PredefinedMessage{});
        count = 0;
    }
    MessageCount = count;
}

void frmConfig::readSitesFile() {
    noteFileAsRead(kSitesFileName);
    qint16 last = -1;
    try {
        ReadSitesFile(SiteSlots, last, SitesReading::Editor);
    } catch (const RunlineError& error) {
        WriteTrace(QStringLiteral("WARNING: The Sites could not be read (") + error.description() +
                   QStringLiteral("), the configuration dialog shows none"));
        SiteSlots.fill(Site::vacantRecord());
    }
}

bool frmConfig::SaveCurrentConfig() {
    try {
        WriteTrace(QStringLiteral("Updating Sites file..."));
        const QStringList sites = sitesFileLines(std::span<const Site>(SiteSlots.data(), SiteCount));
        // The table itself keeps its order until the save is done: a save that fails leaves the
        // dialog open, and a record open for editing keeps its row.
        WriteTrace(QStringLiteral("Sorting Messages..."));
        std::array<PredefinedMessage, kConfigMessageSlots> sorted = MessageTable;
        sortMessages(std::span<PredefinedMessage>(sorted.data(), MessageCount));
        WriteTrace(QStringLiteral("Updating Messages file..."));
        const QStringList messages =
            messagesFileLines(std::span<const PredefinedMessage>(sorted.data(), MessageCount));
        WriteTrace(QStringLiteral("Updating Administrator configuration file..."));
        const QStringList admin = adminSettingsLines(optionsFromControls(), AppVersion);
        const QStringList profile = profileLinesFromControls(ActiveProfileDescription);
        QList<TextFileContent> files = {
            {findFileNoCase(AllUsersDataFolder, kSitesFileName), sites},
            {findFileNoCase(AllUsersDataFolder, kMessagesFileName), messages},
            {findFileNoCase(AllUsersDataFolder, kAdminSettingsFileName), admin},
        };
        const bool writeProfile = profileToBeWritten(profile);
        if (writeProfile)
            files.append({findFileNoCase(AllUsersDataFolder, ActiveProfileFile), profile});
        // A save that fails leaves the dialog open: a file it did write holds what the dialog
        // holds, and is no other change at the next OK.
        const auto noteWritten = qScopeGuard([this, &files] {
            for (const TextFileContent& file : files)
                if (fileStampNow(file.path) == bytesStamp(joinLinesCrlf(file.lines)))
                    fileStamps_[stampKey(QFileInfo(file.path).fileName())] =
                        bytesStamp(joinLinesCrlf(file.lines));
        });
        writeTextFilesTogether(files);
        if (writeProfile)
            unreadProfileFile_.clear();
        MessageTable = sorted;
        return true;
    } catch (const RunlineError& error) {
        const int n = error.number();
        const QString text =
            n == ErrPathFileAccess || n == ErrPathNotFound || n == ErrDeviceIO
                ? QStringLiteral(
                      "WARNING: An error occurred while trying to update the Runline configuration "
                      "files\r\n\r\nPlease ensure that you have permission to Modify files within the "
                      "Runline directory ('") +
                      QDir::toNativeSeparators(AllUsersDataFolder) + QStringLiteral("')")
                : unexpectedErrorText(error, QStringLiteral("SaveCurrentConfig"));
        WriteTrace(text);
        configBox(text, MsgStyle::Exclamation);
        return false;
    }
}

void frmConfig::showSaved() {
    configBox(QStringLiteral(
                  "Changes to the Runline configuration have now been saved and will take effect the next "
                  "time Runline is launched"),
              MsgStyle::Information);
}

void frmConfig::butOk_Click() {
    if (mayLeave([this] { return saveChanges(); }))
        unloadDialog();
}

bool frmConfig::saveChanges() {
    if (!(MessagesChanged || SitesChanged || SettingsChanged))
        return true;
    // A file another console or an import changed meanwhile is not written over unasked.
    if (!settleFilesChangedOnDisk(filesTheSaveWrites()))
        return false;
    // A save that failed keeps the dialog open with every edit in place, so nothing is lost.
    if (!SaveCurrentConfig())
        return false;
    showSaved();
    return true;
}

void frmConfig::butCancel_Click() {
    if (mayLeave([this] { return mayClose(); }))
        unloadDialog();
}

bool frmConfig::mayClose() {
    if (!(MessagesChanged || SitesChanged || SettingsChanged))
        return true;
    WriteTrace(QStringLiteral(
        "Closing configuration dialog - User notified that changes to configuration have been made"));
    const MsgAnswer answer =
        configBox(QStringLiteral("Changes to the Runline configuration have been made!\n\nDo "
                                 "you wish to save the changes before closing this dialog?"),
                  MsgStyle::YesNoCancel + MsgStyle::Question);
    if (answer == MsgAnswer::Yes) {
        WriteTrace(QStringLiteral(" user chose to save the changes"));
        return saveChanges();
    }
    if (answer == MsgAnswer::No) {
        WriteTrace(QStringLiteral(" user chose to discard the changes"));
        return true;
    }
    WriteTrace(QStringLiteral(" user chose to cancel exit"));
    return false;
}

bool frmConfig::mayLeave(const std::function<bool()>& andThen) {
    // Its questions and the save go on with this dialog however it is closed meanwhile.
    const CloseWait closing(*this, closing_);
    // An access key, Escape and the close box leave the focus where it is, so the box being typed
    // in has not yet run what it runs when it is left (the position boxes' checks, a location's
    // scheme, a password's scrambling): it is left now, before anything is asked or saved. A
    // dialog that is not the active window has had its box left already, when it lost the focus.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && focused != butHide && focused->window() == this)
        butHide->setFocus(Qt::OtherFocusReason);
    else
        focused = nullptr;
    if (settleOpenRecords() && settleTypedRange() && andThen())
        return true;
    if (focused && focused->isVisible() && focused->isEnabled())
        focused->setFocus(Qt::OtherFocusReason);
    return false;
}

bool frmConfig::settleOpenRecords() {
    const struct {
        RecordEditor* editor;
        QWidget* tab;
        const QLabel* number;
        void (frmConfig::*click)(int);
    } records[] = {{siteEditor_.get(), ui->tabSites, ui->labSiteNumber, &frmConfig::butSite_Click},
                   {messageEditor_.get(), ui->tabMessages, ui->labNumber, &frmConfig::butMessage_Click}};
    for (const auto& record : records) {
        if (!record.editor->isOpen())
            continue;
        // The question is asked in front of the record it is about.
        ui->SSTab1->setCurrentWidget(record.tab);
        const MsgAnswer answer = configBox(
            record.number->text() +
                QStringLiteral(" is open for editing and has not been saved!\n\nDo you wish to save it "
                               "before closing this dialog?"),
            MsgStyle::YesNoCancel + MsgStyle::Question);
        if (answer == MsgAnswer::Yes) {
            // The record's own Save, with its checks; a refusal has said why and keeps it open.
            (this->*record.click)(EditorSave);
            if (record.editor->isOpen())
                return false;
        } else if (answer == MsgAnswer::No) {
            (this->*record.click)(EditorCancel);
        } else {
            return false;
        }
    }
    return true;
}

MsgAnswer frmConfig::configBox(const QString& text, int style) {
    // The dialog's boxes are its own: they do not hold off the main window's Site refresh.
    return standing([&] { return showMessageBox(messageBoxRequest(text, AppTitle, style)); });
}

void frmConfig::unloadDialog() {
    ConfigDialogOpen = false;
    unloaded_ = true;
    unloadLivePreview();
    close();
}

void frmConfig::Form_Unload() {
    ConfigDialogOpen = false;
    unloaded_ = true;
    tmrSampleTick->stop();
    unloadLivePreview();
}

void frmConfig::closeEvent(QCloseEvent* event) {
    // Code of the dialog's own stands in a box: its own Close, or the program's end, hides the
    // dialog now and closes it once that code has ended (deleted meanwhile, the code would go on
    // with the freed dialog); the close box, which would ask inside the box, waits for its answer.
    if (closing_.waiting()) {
        if (unloaded_ || !event->spontaneous()) {
            closing_.keep();
            hide();
        }
        event->ignore();
        return;
    }
    // The window's own close command (its close box, Alt+F4) is the Close button: the questions are
    // asked here, within the event, since a close started again from inside it would be dropped.
    // The program's end and the dialog's own buttons close it without a word.
    if (!unloaded_ && event->spontaneous() && !mayLeave([this] { return mayClose(); })) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmConfig::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeightToTexts();
    return handled;
}

void frmConfig::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitHeightToTexts();
}

void frmConfig::fitHeightToTexts() {
    // A window's layout holds it to its minimum size, which does not count how many lines the
    // wrapped texts take at the window's width: the Sites tab's help lost lines, more so once an
    // FTP or HTTP Site shows its user row. The minimum height follows what the texts need now
    // (the Site shown, its type, the window's width), so every text shows whole.
    QLayout* top = layout();
    if (!top || !top->hasHeightForWidth())
        return;
    const int need = std::max(top->totalMinimumSize().height(), top->totalHeightForWidth(width()));
    if (need != minimumHeight())
        setMinimumHeight(need);
}

void frmConfig::keyPressEvent(QKeyEvent* event) {
    // The dialog has no default button, so that Enter in a box goes no further than the box; Enter
    // on a button that holds the focus (Close, OK, a record's buttons) presses that button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (enter && modifiers == Qt::NoModifier && button && button != butHide && button->window() == this &&
        button->isEnabled()) {
        button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmConfig::reject() {
    // Escape is the Close button, with its question when something changed.
    butCancel_Click();
}

void frmConfig::markSettingsChanged() {
    if (!FormLoading)
        SettingsChanged = true;
}

} // namespace rl
