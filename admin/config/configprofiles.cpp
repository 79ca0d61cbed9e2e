// The agent-settings menu of the configuration dialog: load a saved profile into the agent tabs,
// save the tabs over the active profile, or save them as a new profile.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/frmAgentProfileLoad.h"
#include "admin/config/frmAgentProfileSave.h"
#include "admin/data/message.h"
#include "admin/data/sitesfile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace rl {
void frmConfig::connectProfileMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuAgentSettings"));
    const char* const captions[] = {nullptr, "&Load Agent settings profile...", "-", "&Save current Agent settings ...",
                                    "Save current Agent settings &as ..."};
    for (int i = 1; i <= 4; ++i) {
        QAction* item = QString::fromLatin1(captions[i]) == QLatin1String("-")
                            ? menu->addSeparator()
                            : menu->addAction(QString::fromLatin1(captions[i]));
        item->setObjectName(QStringLiteral("mnuAgentSettings(%1)").arg(i));
        mnuAgentSettings[i] = item;
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this, [this, i] { mnuAgentSettings_Click(i); });
    }
    // The menu is reached from each agent tab's heading.
    QHBoxLayout* headings[] = {ui->layoutLookHeading, ui->layoutPositionHeading, ui->layoutAdditionalHeading};
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = butAgentSettings[i] =
            new QPushButton(QStringLiteral("Profile..."), headings[i]->parentWidget());
        button->setObjectName(QStringLiteral("butAgentSettings(%1)").arg(i));
        button->setAutoDefault(false);
        headings[i]->addStretch();
        headings[i]->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, menu, button] {
            standing(
                [&] { return seams().popupMenu(*menu, button->mapToGlobal(QPoint(0, button->height()))); });
        });
    }
}

void frmConfig::mnuAgentSettings_Click(int index) {
    switch (index) {
    case 1: {
        frmAgentProfileLoad dialog(*this);
        const bool loaded = standing([&] { return dialog.exec(); }) == QDialog::Accepted;
        // After the load dialog, loaded or cancelled, the agent settings count as changed, as they
        // always have.
        markSettingsChanged();
        refreshProfileList();
        RefreshSettingsFields(false);
        if (loaded)
            savedProfileLines_ = profileLinesFromControls(ActiveProfileDescription);
        break;
    }
    case 3: {
        if (configBox(QStringLiteral("Update the Agent settings profile '") + ActiveProfileDescription +
                          QStringLiteral("' with the current Agent-specific settings?"),
                      MsgStyle::YesNo + MsgStyle::Question) != MsgAnswer::Yes)
            return;
        const ProfileSave save = saveActiveProfile();
        if (save == ProfileSave::Declined)
            return;
        const bool saved = save == ProfileSave::Saved;
        configBox(QStringLiteral("Agent configuration profile, '") + ActiveProfileDescription +
                      (saved ? QStringLiteral("' has been successfully updated")
                             : QStringLiteral("' wasn't successfully saved")),
                  saved ? MsgStyle::Information : MsgStyle::Exclamation);
        break;
    }
    case 4: {
        const QString before = ActiveProfileFile;
        frmAgentProfileSave dialog(*this);
        standing([&] { return dialog.exec(); });
        refreshProfileList();
        RefreshSettingsFields(false);
        if (ActiveProfileFile != before)
            savedProfileLines_ = profileLinesFromControls(ActiveProfileDescription);
        break;
    }
    default:
        break;
    }
}

frmConfig::ProfileSave frmConfig::saveActiveProfile(bool addTypedRange) {
    // Another console's save of this profile since the dialog read it is not written over unasked.
    if (!settleFilesChangedOnDisk({ActiveProfileFile}))
        return ProfileSave::Declined;
    // Only once the write goes ahead: kept or cancelled, that question leaves the range typed.
    if (addTypedRange)
        butRange_Click(0);
    try {
        const QStringList lines = profileLinesFromControls(ActiveProfileDescription);
        saveProfileFromControls(ActiveProfileFile, ActiveProfileDescription);
        savedProfileLines_ = lines;
        unreadProfileFile_.clear();
        showProfileHeadings();
        return ProfileSave::Saved;
    } catch (const RunlineError& error) {
        WriteTrace(QStringLiteral("WARNING: Agent profile '") + ActiveProfileFile +
                   QStringLiteral("' could not be saved (") + error.description() + QLatin1Char(')'));
        return ProfileSave::Failed;
    }
}

bool frmConfig::settleAgentTabEdits() {
    // A range typed in the address boxes belongs to the active profile: the load empties the boxes,
    // so it is settled here, before it could go with them or follow into the next profile.
    const TypedRange typed = typedRange();
    if (typed.kind == TypedRange::Refused && !discardRefusedRange(typed, QStringLiteral("load the profile")))
        return false;
    const bool rangeTyped = typed.kind == TypedRange::Whole;
    if (!rangeTyped && profileLinesFromControls(ActiveProfileDescription) == savedProfileLines_)
        return true;
    QString question = QStringLiteral("The Agent settings have been changed since the profile '") +
                       ActiveProfileDescription + QStringLiteral("' was loaded!");
    if (rangeTyped)
        question += QStringLiteral("\n\nThe IP range '") + typed.text +
                    QStringLiteral("' has been entered but not added to its Suppressed IP Ranges list; saving "
                                   "adds it.");
    question += QStringLiteral("\n\nDo you wish to save the changes to that profile before loading another one?");
    const MsgAnswer answer = configBox(question, MsgStyle::YesNoCancel + MsgStyle::Question);
    if (answer == MsgAnswer::No)
        return true;
    if (answer != MsgAnswer::Yes)
        return false;
    const ProfileSave save = saveActiveProfile(rangeTyped);
    if (save != ProfileSave::Failed)
        return save == ProfileSave::Saved;
    configBox(QStringLiteral("Agent configuration profile, '") + ActiveProfileDescription +
                  QStringLiteral("' wasn't successfully saved"),
              MsgStyle::Exclamation);
    return false;
}

namespace {

// The whole profile fileName (an empty text), or why it cannot be loaded (nothing touched).
QString readProfileToLoad(const QString& fileName, QString& description, AgentSettingsRecord& settings) {
    try {
        // More than a profile can hold: a larger file is not one of ours.
        const TextFileHead head = readAgentProfileHead(findFileNoCase(AllUsersDataFolder, fileName));
        if (head.cut)
            throw RunlineError(ErrDeviceIO, QStringLiteral("the file is too large for a profile"));
        readAgentProfileLines(head.lines, description, settings);
        return {};
    } catch (const RunlineError& error) {
        const QString text = QStringLiteral("The Agent configuration profile '") + fileName +
                             QStringLiteral("' cannot be loaded: it is damaged or incomplete (") +
                             error.description() +
                             QStringLiteral(").\r\n\r\nThe current Agent settings have not been changed.");
        WriteTrace(QStringLiteral("WARNING: ") + text);
        return text;
    }
}

} // namespace

bool frmConfig::loadAgentProfile(const QString& fileName) {
    QString description;
    AgentSettingsRecord settings;
    // A damaged profile is refused before anything is asked; then the edits made to the active one
    // are settled, and only then is the profile read for good: settling may have just saved the
    // very file being loaded (the active profile loaded onto itself), and what is shown must be
    // the file as it stands after that save.
    const auto read = [&] {
        const QString refusal = readProfileToLoad(fileName, description, settings);
        if (!refusal.isEmpty())
            configBox(refusal, MsgStyle::Exclamation);
        return refusal.isEmpty();
    };
    if (!read() || !settleAgentTabEdits())
        return false;
    const auto stamps = fileStamps_;
    noteFileAsRead(fileName);
    if (!read()) {
        fileStamps_ = stamps;
        return false;
    }
    ActiveProfileFile = fileName;
    ActiveProfileDescription = description;
    Working = settings;
    const bool wasLoading = FormLoading;
    FormLoading = true;
    showProfile(settings);
    clearTypedRange();
    FormLoading = wasLoading;

    // The logo's file lies on this computer; when it is gone the profile still loads, and keeps
    // naming it, but nothing is drawn.
    if (ui->chkIncludeLogo->isChecked() && ui->imgLogo->pixmap().isNull()) {
        const QString text = QStringLiteral("The logo file '") + ui->labLogoPath->text() +
                             QStringLiteral("' of the Agent configuration profile '") + description +
                             QStringLiteral("' cannot be found or read; the profile is loaded without its logo.");
        WriteTrace(QStringLiteral("WARNING: ") + text);
        configBox(text, MsgStyle::Exclamation);
    }
    return true;
}

int frmConfig::profileUseCount(const QString& fileName) const {
    const auto uses = [&fileName](const QString& profile) {
        return profile.compare(fileName, Qt::CaseInsensitive) == 0;
    };
    // The dialog's table, with the profile a Site being edited shows, though not yet saved.
    int inTable = 0;
    const int editedRow = SiteEditing || SiteAdding ? siteRow() : -1;
    for (int i = 0; i < SiteCount; ++i) {
        QString profile = SiteSlots[i].AgentProfile;
        if (i == editedRow)
            profile = shownSiteProfile(profile);
        if (!SiteSlots[i].isFreeSlot() || i == editedRow)
            inTable += uses(profile) ? 1 : 0;
    }
    // The Sites file as saved, which stays in force when the dialog is closed without saving.
    std::array<Site, kConfigSiteSlots> onDisk{};
    qint16 last = -1;
    ReadSitesFile(onDisk, last, SitesReading::Editor);
    int inFile = 0;
    for (int i = 0; i <= last; ++i)
        inFile += uses(onDisk[i].AgentProfile) ? 1 : 0;
    return std::max(inTable, inFile);
}

void frmConfig::refreshProfileList() {
    const int site = siteRow();
    const QString shown = shownSiteProfile(site >= 0 ? SiteSlots[site].AgentProfile : QString());
    GetAgentProfileList();
    if (SiteEditing || SiteAdding)
        showSiteProfile(shown);
    else
        RefreshSiteFields();
}

} // namespace rl
