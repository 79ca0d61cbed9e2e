// The agent profiles: the list of profile files that the Sites tab offers, and the profile lines
// that the three agent tabs show and the save writes back.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/lookfeel.h"

#include "common/colour.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>

namespace rl {
namespace {

qint32 number32(const QString& text) {
    return CLng(Val(text.trimmed()));
}

qint16 flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

} // namespace

void frmConfig::GetAgentProfileList() {
    ui->comboAgentConfig->clear();
    AgentProfileTable = {{kDefaultProfileFile, QStringLiteral("Default")}};
    // Every profile is offered, so that any of them can be given to a Site.
    AgentProfileTable += listAgentProfiles(kDefaultProfileFile);
    AgentProfileLastRow = static_cast<int>(AgentProfileTable.size()) - 1;
    QStringList descriptions;
    descriptions.reserve(AgentProfileTable.size());
    for (const AgentProfileRow& row : AgentProfileTable)
        descriptions << row.description;
    ui->comboAgentConfig->addItems(descriptions);
}

QList<AgentProfileRow> listAgentProfiles(const QString& leaveOut) {
    QDir dir(AllUsersDataFolder);
    dir.setNameFilters({QStringLiteral("AC*.def")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QList<AgentProfileRow> rows;
    for (const QString& name : dir.entryList()) {
        if (name.compare(leaveOut, Qt::CaseInsensitive) == 0)
            continue;
        try {
            // Only as much of each file as the list shows of its description is read: a folder of
            // profiles with long first lines is listed as quickly as any.
            rows.append({name, readShownProfileDescription(dir.filePath(name))});
        } catch (const RunlineError& error) {
            // An unreadable profile is left out of the list; the others are still offered.
            WriteTrace(QStringLiteral("WARNING: Agent profile '") + name + QStringLiteral("' could not be read (") +
                       error.description() + QLatin1Char(')'));
        }
    }
    return rows;
}

qint16 frmConfig::ReturnAgentConfigIndex(const QString& fileName) const {
    for (int row = 0; row <= AgentProfileLastRow; ++row)
        if (AgentProfileTable[row].fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return static_cast<qint16>(row);
    return 0;
}

void frmConfig::showSiteProfile(const QString& fileName) {
    QComboBox* list = ui->comboAgentConfig;
    while (list->count() > AgentProfileLastRow + 1)
        list->removeItem(list->count() - 1);
    const int row = ReturnAgentConfigIndex(fileName);
    // A profile the list leaves out (its file could not be read when the list was made, or it came
    // since) is still the Site's own: it is shown by its file name, and a Save keeps it. Only a
    // profile whose file is gone gives way to the default one.
    const auto file = existingFileNoCase(AllUsersDataFolder, fileName);
    if (row == 0 && fileName.compare(kDefaultProfileFile, Qt::CaseInsensitive) != 0 && file &&
        QFileInfo(*file).isFile()) {
        list->addItem(fileName);
        list->setCurrentIndex(list->count() - 1);
        return;
    }
    list->setCurrentIndex(row);
}

QString frmConfig::shownSiteProfile(const QString& stored) const {
    const int row = ui->comboAgentConfig->currentIndex();
    return row >= 0 && row <= AgentProfileLastRow ? AgentProfileTable[row].fileName : stored;
}

void frmConfig::connectAgentTabs() {
    // The position tab's controls have their own handlers (configposition.cpp). The menu item's
    // two texts count as changes: the profile is saved only when something changed.
    for (QLineEdit* box : {ui->txtMenuChoiceText, ui->txtMenuChoiceURL})
        connect(box, &QLineEdit::textChanged, this, &frmConfig::markSettingsChanged);
}

void frmConfig::showProfile(const AgentSettingsRecord& s) {
    setSwatchColour(labColourChoose[0], s.CRITICALBACKGROUND);
    setSwatchColour(labColourChoose[1], s.CRITICALFOREGROUND);
    setSwatchColour(labColourChoose[2], s.INFORMATIONALBACKGROUND);
    setSwatchColour(labColourChoose[3], s.INFORMATIONALFOREGROUND);
    setSwatchColour(labColourChoose[4], s.WARNINGBACKGROUND);
    setSwatchColour(labColourChoose[5], s.WARNINGFOREGROUND);
    ui->sliderSpeed->setValue(s.DEFAULTRUNLINESPEED);
    tmrSampleTick->setInterval(ui->sliderSpeed->value());
    ui->sliderWidth->setValue(s.MESSAGEWIDTHPERCENT);

    // The profile's font stays the profile's font even where this computer lacks it: it is the
    // agents' computers that must have it.
    ui->comboFonts->clear();
    ui->comboFonts->addItems(QFontDatabase::families());
    int font = -1;
    for (int i = 0; i < ui->comboFonts->count() && font < 0; ++i)
        if (ui->comboFonts->itemText(i).toLower() == s.MESSAGEFONTFAMILY.toLower())
            font = i;
    if (font < 0) {
        ui->comboFonts->addItem(s.MESSAGEFONTFAMILY);
        font = ui->comboFonts->count() - 1;
    }
    ui->comboFonts->setCurrentIndex(font);
    ui->sliderFontSize->setValue(s.MESSAGEFONTSIZE);

    ui->chkFullScreenSuppress->setChecked(s.SUPPRESSAGENTONFULLSCREENAPP != 0);
    // Every stored range is listed, so that the next save writes them all back.
    ui->lstSuppressedIPRanges->clear();
    if (!s.SUPPRESSAGENTONIPRANGES.isEmpty())
        ui->lstSuppressedIPRanges->addItems(s.SUPPRESSAGENTONIPRANGES.split(QLatin1Char('|')));
    ui->chkAllowUserToUnloadAgent->setChecked(s.ALLOWUSERTOUNLOADAGENT != 0);
    ui->sliderPixelsPerTick->setValue(s.MESSAGEPIXELSPERTICK);
    ui->chkCustomAgentMenu->setChecked(s.SHOWCUSTOMAGENTMENUCHOICE != 0);
    ui->txtMenuChoiceText->setText(s.MENUCHOICETEXT);
    ui->txtMenuChoiceURL->setText(s.MENUCHOICEURL);
    optionHorizontal[s.XAXISPERCENTAGEMODE ? 1 : 0]->setChecked(true);
    ui->txtXPos->setText(QString::number(s.XAXISABSOLUTEPOSITIONFROMLEFT));
    ui->txtXWidth->setText(QString::number(s.XAXISABSOLUTEWIDTH));
    optionVertical[s.YAXISPERCENTAGEMODE ? 1 : 0]->setChecked(true);
    ui->txtYPos->setText(QString::number(s.YAXISABSOLUTEPOSITIONFROMTOP));
    ui->sliderVertical->setValue(s.YAXISOFFSETPERCENT);
    ui->chkRemoveSendToTrayFromAgent->setChecked(s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT != 0);

    // A logo path the profile names stays in the profile, also while the logo is switched off or
    // its file is missing here; only the placeholder means "no logo".
    const bool hasPath = !s.AGENTLOGOPATH.isEmpty() && s.AGENTLOGOPATH != kNoLogoPathText;
    ui->labLogoPath->setText(hasPath ? s.AGENTLOGOPATH : kNoLogoPathText);
    ui->chkIncludeLogo->setChecked(hasPath && s.INCLUDELOGOONAGENTMESSAGE != 0);
    const bool showLogo = ui->chkIncludeLogo->isChecked() && QFileInfo(s.AGENTLOGOPATH).isFile();
    ui->imgLogo->setPixmap(showLogo ? QPixmap(s.AGENTLOGOPATH) : QPixmap());
    ui->imgLogo->setVisible(showLogo);
    ui->labLogoBackground->setVisible(showLogo);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labLogoPath, ui->butLogoSelect, ui->butLogoClear})
        w->setEnabled(ui->chkIncludeLogo->isChecked());

    showProfileHeadings();
}

void frmConfig::showProfileHeadings() {
    QString heading = QStringLiteral(" - Active profile '") + ActiveProfileDescription + QLatin1Char('\'');
    if (showsBuiltInProfile())
        heading += QStringLiteral(" - its file could not be read whole, stand-in settings fill the rest");
    labAgentSettings[0]->setText(QStringLiteral("Agent 'Look & Feel'") + heading);
    labAgentSettings[1]->setText(QStringLiteral("Agent Position Control") + heading);
    labAgentSettings[2]->setText(QStringLiteral("Additional Agent Settings") + heading);
}

bool frmConfig::showsBuiltInProfile() const {
    return !unreadProfileFile_.isEmpty() &&
           ActiveProfileFile.compare(unreadProfileFile_, Qt::CaseInsensitive) == 0;
}

void frmConfig::openDefaultProfile() {
    ActiveProfileFile = kDefaultProfileFile;
    noteFileAsRead(ActiveProfileFile);
    QString description;
    AgentSettingsRecord settings = builtInAgentSettings();
    unreadProfileFile_.clear();
    if (LoadAgentConfigFile(ActiveProfileFile, description, settings)) {
        ActiveProfileDescription = description;
        Working = settings;
        return;
    }
    // The profile did not read whole (the message has said why): what of it did read is shown,
    // stand-in values fill the rest, and it is not written over until the agent tabs change
    // (SaveCurrentConfig).
    QStringList lines;
    try {
        const TextFileHead head = readAgentProfileHead(findFileNoCase(AllUsersDataFolder, ActiveProfileFile));
        lines = head.lines;
        // Every line the console writes ends with a line end: a last line without one was cut,
        // and a cut number ("16777215" cut to "1677") still reads as a value, a wrong one.
        if (head.lastLineUnended && !lines.isEmpty())
            lines.removeLast();
    } catch (const RunlineError&) {
        // Nothing of it can be read: the stand-in values fill every line.
    }
    // The description is a line like any other: one that read whole stays the profile's name in
    // the headings and in the file the next save writes. Only a profile cut inside its first line
    // is named as the default profile is.
    ActiveProfileDescription = QStringLiteral("Default");
    Working = standInProfile(lines, ActiveProfileDescription);
    unreadProfileFile_ = ActiveProfileFile;
}

AgentSettingsRecord frmConfig::standInProfile(const QStringList& profileLines, QString& description) const {
    // Every line of the damaged profile that reads whole stays as it is; the built-in settings fill
    // the lines that are missing. The built-in settings hold no colours and no speed, though: a
    // profile saved from them would scroll black on black on every agent, so readable stand-ins
    // take their place, the settings file's where it gives them.
    AgentSettingsRecord s = builtInAgentSettings();
    const int linesRead = readAgentProfileLinesAsFarAsTheyGo(profileLines, description, s);
    giveReadableStandIns(s, linesRead, settingsFileAgent_, ui->sliderSpeed->minimum(), ui->sliderSpeed->maximum());
    return s;
}

bool frmConfig::profileToBeWritten(const QStringList& lines) const {
    return !showsBuiltInProfile() || lines != builtInProfileLines_;
}

AgentSettingsRecord frmConfig::profileFromControls() const {
    AgentSettingsRecord s;
    s.CRITICALBACKGROUND = swatchColour(labColourChoose[0]);
    s.CRITICALFOREGROUND = swatchColour(labColourChoose[1]);
    s.INFORMATIONALBACKGROUND = swatchColour(labColourChoose[2]);
    s.INFORMATIONALFOREGROUND = swatchColour(labColourChoose[3]);
    s.WARNINGBACKGROUND = swatchColour(labColourChoose[4]);
    s.WARNINGFOREGROUND = swatchColour(labColourChoose[5]);
    s.DEFAULTRUNLINESPEED = ui->sliderSpeed->value();
    s.MESSAGEWIDTHPERCENT = static_cast<qint16>(ui->sliderWidth->value());
    s.MESSAGEFONTFAMILY = ui->comboFonts->currentText();
    s.MESSAGEFONTSIZE = static_cast<qint16>(ui->sliderFontSize->value());
    s.SUPPRESSAGENTONFULLSCREENAPP = flag(ui->chkFullScreenSuppress);
    QStringList ranges;
    for (int i = 0; i < ui->lstSuppressedIPRanges->count(); ++i)
        ranges << ui->lstSuppressedIPRanges->item(i)->text();
    s.SUPPRESSAGENTONIPRANGES = ranges.join(QLatin1Char('|'));
    s.ALLOWUSERTOUNLOADAGENT = flag(ui->chkAllowUserToUnloadAgent);
    s.MESSAGEPIXELSPERTICK = static_cast<qint16>(ui->sliderPixelsPerTick->value());
    s.SHOWCUSTOMAGENTMENUCHOICE = flag(ui->chkCustomAgentMenu);
    s.MENUCHOICETEXT = ui->txtMenuChoiceText->text();
    s.MENUCHOICEURL = ui->txtMenuChoiceURL->text();
    s.XAXISPERCENTAGEMODE = !optionHorizontal[0]->isChecked();
    s.XAXISABSOLUTEPOSITIONFROMLEFT = number32(ownPixelText(ui->txtXPos));
    s.XAXISABSOLUTEWIDTH = number32(ownPixelText(ui->txtXWidth));
    s.YAXISPERCENTAGEMODE = !optionVertical[0]->isChecked();
    s.YAXISABSOLUTEPOSITIONFROMTOP = number32(ownPixelText(ui->txtYPos));
    s.YAXISOFFSETPERCENT = static_cast<qint16>(ui->sliderVertical->value());
    s.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = flag(ui->chkRemoveSendToTrayFromAgent);
    const bool noLogo = ui->labLogoPath->text() == kNoLogoPathText;
    s.INCLUDELOGOONAGENTMESSAGE = noLogo ? 0 : flag(ui->chkIncludeLogo);
    s.AGENTLOGOPATH = noLogo ? QString() : ui->labLogoPath->text();
    return s;
}

QStringList frmConfig::profileLinesFromControls(const QString& description) const {
    QStringList lines = agentProfileLines(description, profileFromControls());
    // The pixel boxes hold at most nine digits, so every reader's 32-bit field takes what they
    // hold; an empty box reads as 0 everywhere.
    lines[19] = lineSafe(ownPixelText(ui->txtXPos));
    lines[20] = lineSafe(ownPixelText(ui->txtXWidth));
    lines[22] = lineSafe(ownPixelText(ui->txtYPos));
    return lines;
}

void frmConfig::saveProfileFromControls(const QString& fileName, const QString& description,
                                        platform::IfThere ifThere) const {
    const QStringList lines = profileLinesFromControls(description);
    writeAgentProfileFile(fileName, lines, ifThere);
    noteFileAsWritten(fileName, lines);
}

} // namespace rl
