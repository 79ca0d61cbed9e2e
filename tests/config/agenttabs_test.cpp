// The three agent tabs of the configuration dialog through their widgets: the IP range editor,
// the behaviour switches, colours, sliders, font and logo, the refresh that keeps the tabs in
// step, and the profile lines that OK writes and the next opening shows again.

#include "tests/config/dialogfixture.h"

#include "admin/config/iprangeeditor.h"
#include "admin/config/lookfeel.h"
#include "common/bannerpicture.h"
#include "common/colour.h"
#include "common/textvars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>

using namespace rl;

namespace {

class AgentTabsTest : public rltest::DialogFixture {
protected:
    /// Types an address into a range box as the administrator would, "." keys included.
    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->clear();
        box->setCursorPosition(0);
        QTest::keyClicks(box, text);
    }
    /// The default profile as its file holds it now.
    static AgentSettingsRecord savedDefaultProfile(QString* description = nullptr) {
        QString file = kDefaultProfileFile;
        QString read;
        AgentSettingsRecord saved;
        EXPECT_TRUE(LoadAgentConfigFile(file, read, saved));
        if (description)
            *description = read;
        return saved;
    }
    QStringList ranges() {
        QStringList items;
        for (int i = 0; i < dialog->ui->lstSuppressedIPRanges->count(); ++i)
            items << dialog->ui->lstSuppressedIPRanges->item(i)->text();
        return items;
    }
};

const QString kReversed =
    "To add to the exclusions list, the starting range IP address must be less than or equal to "
    "the ending range IP address!";
const QString kMalformed =
    "To add to the exclusions list, both the starting and the ending range must be complete IP "
    "addresses: four numbers from 0 to 255 separated by dots, written without leading zeros "
    "(for example 10.0.0.1 to 10.0.0.254)!";

TEST_F(AgentTabsTest, IPRangeEditor) {
    frmConfig& d = open();
    const struct {
        const char* start;
        const char* end;
        const char* item; // nullptr: refused
        QString refusal;
    } cases[] = {
        {"10.0.0.1", "10.0.0.254", "10.0.0.1-10.0.0.254", {}},
        {"10.0.0.1", "192.168.1.1", "10.0.0.1-192.168.1.1", {}}, // unsigned order
        {"192.168.1.1", "10.0.0.1", nullptr, kReversed},
        {"172.16.5.5", "172.16.5.5", "172.16.5.5-172.16.5.5", {}}, // a single address
        {"10.0.0.1", "10.0.0.254", "10.0.0.1-10.0.0.254", {}},     // the same range again: listed twice
        {"", "10.0.0.1", nullptr, kMalformed},                     // a box left empty
        {"10.0.0", "10.0.0.9", nullptr, kMalformed},
        {"192.168.010.001", "192.168.8.1", nullptr, kMalformed}, // the agent reads no leading zeros
        {"10.0.0.300", "10.0.0.301", nullptr, kMalformed},
        {"0.0.0.0", "255.255.255.255", "0.0.0.0-255.255.255.255", {}}, // the top address is an address
    };
    QStringList expected = ranges();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        boxes.clear();
        type(d.mskIP[0], QString::fromLatin1(c.start));
        type(d.mskIP[1], QString::fromLatin1(c.end));
        d.SettingsChanged = false;
        const QString typedStart = d.mskIP[0]->displayText();
        d.butRange[0]->click();
        if (c.item) {
            expected << QString::fromLatin1(c.item);
            EXPECT_TRUE(boxes.texts().isEmpty());
            EXPECT_TRUE(d.SettingsChanged);
            EXPECT_EQ(d.mskIP[0]->displayText(), "___.___.___.___");
            EXPECT_EQ(d.mskIP[1]->displayText(), "___.___.___.___");
        } else {
            EXPECT_EQ(boxes.texts(), QStringList{c.refusal});
            EXPECT_EQ(boxes.shown().value(0).icon, MsgIcon::Exclamation);
            EXPECT_FALSE(d.SettingsChanged);
            EXPECT_EQ(d.mskIP[0]->displayText(), typedStart); // the boxes keep what was typed
        }
        EXPECT_EQ(ranges(), expected);
    }

    // OK writes the list joined by "|" into line 13 of the profile.
    d.ui->butOk->click();
    const QStringList lines = readTextLines(path(kDefaultProfileFile));
    EXPECT_EQ(lines.value(12), expected.join('|'));
}

TEST_F(AgentTabsTest, ADotJumpsToTheNextOctetExceptInTheLast) {
    frmConfig& d = open();
    QLineEdit* box = d.mskIP[0];
    const struct {
        int caret;
        const char* shown;
        int after; // -1: the key reaches the box
    } cases[] = {
        {0, "___.___.___.___", 4},
        {1, "1__.___.___.___", 4},
        {2, "10_.___.___.___", 4},
        {3, "10_.___.___.___", 8},
        {6, "10_.12_.___.___", 8},
        {7, "10_.12_.___.___", 12},
        {10, "10_.1__.12_.___", 12},
        {11, "10_.1__.12_.___", -1},
        {13, "10_.1__.12_.1__", -1},
        // Right after a full octet the box has moved on by itself: the dot changes nothing.
        {4, "192.___.___.___", 4},
        {8, "192.168.___.___", 8},
        {12, "1__.2__.255.___", 12},
        {4, "12_.___.___.___", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.caret) + " in " + c.shown);
        EXPECT_EQ(dotCaretTarget(c.caret, QString::fromLatin1(c.shown)), c.after);
    }
    // Typed: "10." leaves the first octet short and goes on in the second; a full octet and its
    // dot go on to the next one, not the one after.
    type(box, "10.1.2.3");
    EXPECT_EQ(addressBoxText(box->text()), "10.1.2.3");
    EXPECT_EQ(box->displayText(), "10_.1__.2__.3__");
    type(box, "192.168.1.254");
    EXPECT_EQ(addressBoxText(box->text()), "192.168.1.254");
}

TEST_F(AgentTabsTest, RemovingARangeAsksWithNoAsTheDefault) {
    frmConfig& d = open();
    QListWidget* list = d.ui->lstSuppressedIPRanges;
    ASSERT_EQ(ranges(), QStringList{"10.0.0.1-10.0.0.254"});

    d.butRange[1]->click(); // nothing selected: nothing asked
    EXPECT_TRUE(boxes.texts().isEmpty());

    list->setCurrentRow(0);
    boxes.answer(MsgAnswer::No);
    d.butRange[1]->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "Are you sure you wish to remove the IP address range '10.0.0.1-10.0.0.254' ?");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].defaultButton, 1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(d.SettingsChanged);

    boxes.answer(MsgAnswer::Yes);
    d.butRange[1]->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(d.SettingsChanged);
}

TEST_F(AgentTabsTest, TheCustomMenuSwitchEnablesItsTextsAndARefreshKeepsEveryChoice) {
    frmConfig& d = open();
    EXPECT_TRUE(d.ui->txtMenuChoiceText->isEnabled());
    d.ui->chkCustomAgentMenu->setChecked(false);
    EXPECT_FALSE(d.ui->txtMenuChoiceText->isEnabled());
    EXPECT_FALSE(d.ui->txtMenuChoiceURL->isEnabled());
    EXPECT_EQ(d.ui->txtMenuChoiceText->text(), "Intranet"); // kept, and saved as it is
    EXPECT_TRUE(d.SettingsChanged);

    d.ui->chkRemoveSendToTrayFromAgent->setChecked(true);
    d.ui->chkFullScreenSuppress->setChecked(false);
    d.ui->txtMenuChoiceURL->setText("http://status.example/");
    d.ui->sliderFontSize->setValue(20); // any refresh of the agent tabs
    EXPECT_TRUE(d.ui->chkRemoveSendToTrayFromAgent->isChecked());
    EXPECT_FALSE(d.ui->chkFullScreenSuppress->isChecked());
    EXPECT_FALSE(d.ui->chkCustomAgentMenu->isChecked());
    EXPECT_EQ(d.ui->txtMenuChoiceURL->text(), "http://status.example/");
}

} // namespace

namespace {

qint32 ref(int r, int g, int b) {
    return static_cast<qint32>(RGB(r, g, b));
}

QString writePicture(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    image.save(path, "PNG");
    return path;
}

TEST_F(AgentTabsTest, EveryControlOfTheAgentTabsReachesTheProfileAndComesBack) {
    QTemporaryDir pictures;
    const QString logo = writePicture(pictures.filePath("logo.png"), 60, 30);
    frmConfig& d = open();

    // Look and feel: the six swatches through the colour dialog, the sliders, a font, a logo.
    QList<QColor> chosen = {QColor(1, 2, 3),    QColor(4, 5, 6),    QColor(7, 8, 9),
                            QColor(10, 11, 12), QColor(13, 14, 15), QColor(16, 17, 18)};
    seams().chooseColour = [&chosen](const QColor&) { return std::optional<QColor>(chosen.takeFirst()); };
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(d.labColourChoose[i], Qt::LeftButton);
    d.ui->sliderSpeed->setValue(120);
    d.ui->sliderPixelsPerTick->setValue(7);
    d.ui->sliderFontSize->setValue(30);
    const int font = d.ui->comboFonts->currentIndex() == 0 ? 1 : 0;
    const QString family = d.ui->comboFonts->itemText(font);
    d.ui->comboFonts->setCurrentIndex(font);
    seams().openFileName = [&logo](const FileDialogRequest&) { return logo; };
    d.ui->chkIncludeLogo->setChecked(true); // no picture yet: the file dialog opens at once

    // Position.
    d.optionHorizontal[1]->setChecked(true);
    d.ui->txtXPos->setText("40");
    d.ui->txtXWidth->setText("600");
    d.optionVertical[1]->setChecked(true);
    d.ui->txtYPos->setText("25");
    d.ui->sliderWidth->setValue(60);
    d.ui->sliderVertical->setValue(33);

    // Additional settings.
    d.ui->chkRemoveSendToTrayFromAgent->setChecked(true);
    d.ui->chkFullScreenSuppress->setChecked(false);
    d.ui->chkAllowUserToUnloadAgent->setChecked(false);
    d.ui->txtMenuChoiceText->setText(" Status page ");
    d.ui->txtMenuChoiceURL->setText("http://status.example/now");
    type(d.mskIP[0], "192.168.0.1");
    type(d.mskIP[1], "192.168.255.254");
    d.butRange[0]->click();
    d.ui->chkCustomAgentMenu->setChecked(false);

    d.ui->butOk->click();
    ASSERT_TRUE(closed());
    const QStringList golden = {
        "Default",
        QString::number(ref(7, 8, 9)),    // Info background
        QString::number(ref(10, 11, 12)), // Info foreground
        QString::number(ref(13, 14, 15)), // Warning background
        QString::number(ref(16, 17, 18)), // Warning foreground
        QString::number(ref(1, 2, 3)),    // Critical background
        QString::number(ref(4, 5, 6)),    // Critical foreground
        "120",
        "60",
        family,
        "30",
        "0",
        "10.0.0.1-10.0.0.254|192.168.0.1-192.168.255.254",
        "0",
        "7",
        "0",
        " Status page ",
        "http://status.example/now",
        "1",
        "40",
        "600",
        "1",
        "25",
        "33",
        "1",
        "1",
        logo,
    };
    ASSERT_EQ(golden.size(), 27);
    EXPECT_EQ(readTextLines(path(kDefaultProfileFile)), golden);

    // Opened again, every control shows what was saved.
    frmConfig& again = open();
    const qint32 swatches[] = {ref(1, 2, 3),    ref(4, 5, 6),    ref(7, 8, 9),
                               ref(10, 11, 12), ref(13, 14, 15), ref(16, 17, 18)};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(swatchColour(again.labColourChoose[i]), swatches[i]) << i;
    EXPECT_EQ(again.ui->sliderSpeed->value(), 120);
    EXPECT_EQ(again.ui->labSpeed->text(), "120ms");
    EXPECT_EQ(again.tmrSampleTick->interval(), 120);
    EXPECT_EQ(again.ui->sliderPixelsPerTick->value(), 7);
    EXPECT_EQ(again.ui->labPixelsPerTick->text(), "7px");
    EXPECT_EQ(again.ui->sliderFontSize->value(), 30);
    EXPECT_EQ(again.ui->labFontSize->text(), "30pt");
    EXPECT_EQ(again.ui->comboFonts->currentText(), family);
    EXPECT_TRUE(again.ui->chkIncludeLogo->isChecked());
    EXPECT_EQ(again.ui->labLogoPath->text(), logo);
    EXPECT_FALSE(again.ui->imgLogo->pixmap().isNull());
    EXPECT_TRUE(again.ui->butLogoClear->isEnabled());
    EXPECT_TRUE(again.optionHorizontal[1]->isChecked());
    EXPECT_EQ(again.ui->txtXPos->text(), "40");
    EXPECT_EQ(again.ui->txtXWidth->text(), "600");
    EXPECT_TRUE(again.ui->txtXPos->isEnabled());
    EXPECT_FALSE(again.ui->sliderWidth->isEnabled());
    EXPECT_TRUE(again.optionVertical[1]->isChecked());
    EXPECT_EQ(again.ui->txtYPos->text(), "25");
    EXPECT_EQ(again.ui->sliderWidth->value(), 60);
    EXPECT_EQ(again.ui->sliderVertical->value(), 33);
    EXPECT_FALSE(again.ui->sliderVertical->isEnabled());
    EXPECT_TRUE(again.ui->chkRemoveSendToTrayFromAgent->isChecked());
    EXPECT_FALSE(again.ui->chkFullScreenSuppress->isChecked());
    EXPECT_FALSE(again.ui->chkAllowUserToUnloadAgent->isChecked());
    EXPECT_FALSE(again.ui->chkCustomAgentMenu->isChecked());
    EXPECT_FALSE(again.ui->txtMenuChoiceText->isEnabled());
    EXPECT_EQ(again.ui->txtMenuChoiceText->text(), " Status page ");
    EXPECT_EQ(again.ui->txtMenuChoiceURL->text(), "http://status.example/now");
    EXPECT_EQ(ranges(), (QStringList{"10.0.0.1-10.0.0.254", "192.168.0.1-192.168.255.254"}));
    EXPECT_FALSE(again.SettingsChanged);
}

TEST_F(AgentTabsTest, ColourSwatchesAndMessageTypes) {
    frmConfig& d = open();
    // The dialog opens on the Info type: its label underlined, its marker alone shown.
    EXPECT_EQ(d.CurrentMessageType, "Info");
    EXPECT_TRUE(d.labMessageType[1]->font().underline());
    EXPECT_FALSE(d.shapeColour[1]->isHidden());
    EXPECT_TRUE(d.shapeColour[0]->isHidden());
    EXPECT_EQ(d.ui->lblText->palette().color(QPalette::Window), colorFromColorRef(9192960));

    // Cancelling the colour dialog changes nothing but still counts as a change.
    QColor offered;
    seams().chooseColour = [&offered](const QColor& initial) {
        offered = initial;
        return std::optional<QColor>();
    };
    QTest::mouseClick(d.labColourChoose[4], Qt::LeftButton);
    EXPECT_EQ(offered, colorFromColorRef(49407));
    EXPECT_TRUE(d.SettingsChanged);
    EXPECT_EQ(swatchColour(d.labColourChoose[4]), 49407);
    EXPECT_EQ(d.CurrentMessageType, "Info");

    // A colour for another type's swatch selects that type and shows its pair.
    seams().chooseColour = [](const QColor&) { return std::optional<QColor>(QColor(0, 0, 255)); };
    QTest::mouseClick(d.labColourChoose[1], Qt::LeftButton);
    EXPECT_EQ(d.CurrentMessageType, "Critical");
    EXPECT_EQ(d.Working.CRITICALFOREGROUND, ref(0, 0, 255));
    EXPECT_TRUE(d.labMessageType[0]->font().underline());
    EXPECT_FALSE(d.labMessageType[1]->font().underline());
    EXPECT_EQ(d.ui->lblText->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(d.ui->lblText->palette().color(QPalette::Window), colorFromColorRef(192));

    // Choosing a type is no change of the settings.
    d.SettingsChanged = false;
    QTest::mouseClick(d.labMessageType[2], Qt::LeftButton);
    EXPECT_EQ(d.CurrentMessageType, "Warning");
    EXPECT_FALSE(d.shapeColour[2]->isHidden());
    EXPECT_FALSE(d.SettingsChanged);

    // A type word of no kind shows black on black.
    const TypeColours none = typeColours("INFO", rltest::sampleProfile());
    EXPECT_EQ(none.back, 0);
    EXPECT_EQ(none.fore, 0);
}

TEST_F(AgentTabsTest, SlidersLabelsAndHeadings) {
    frmConfig& d = open();
    EXPECT_EQ(d.labAgentSettings[0]->text(), "Agent 'Look & Feel' - Active profile 'Default'");
    EXPECT_EQ(d.labAgentSettings[1]->text(), "Agent Position Control - Active profile 'Default'");
    EXPECT_EQ(d.labAgentSettings[2]->text(), "Additional Agent Settings - Active profile 'Default'");

    d.ui->sliderSpeed->setValue(45);
    EXPECT_EQ(d.ui->labSpeed->text(), "45ms");
    EXPECT_EQ(d.tmrSampleTick->interval(), 45);
    EXPECT_TRUE(d.SettingsChanged);
    d.ui->sliderPixelsPerTick->setValue(64);
    EXPECT_EQ(d.ui->labPixelsPerTick->text(), "64px");
    EXPECT_EQ(d.Working.MESSAGEPIXELSPERTICK, 64);
    d.ui->sliderFontSize->setValue(72);
    EXPECT_EQ(d.ui->labFontSize->text(), "72pt");
    EXPECT_EQ(d.ui->lblText->font().pointSize(), 72);
    EXPECT_FALSE(d.ui->lblText->font().italic());

    // The administrator tab's labels as the refresh writes them: the plural above 1, "0 week".
    const struct {
        int value;
        const char* unit;
        const char* text;
    } labels[] = {{1, "minute", "1 minute"},
                  {2, "minute", "2 minutes"},
                  {0, "week", "0 week"},
                  {1, "week", "1 week"},
                  {52, "week", "52 weeks"}};
    for (const auto& l : labels)
        EXPECT_EQ(countLabel(l.value, QString::fromLatin1(l.unit)), l.text);
}

TEST_F(AgentTabsTest, ADamagedDefaultProfileKeepsWhatReadAndIsWrittenOnlyAfterAnEdit) {
    writeTextLines(path(kDefaultProfileFile),
                   agentProfileLines("Default", rltest::sampleProfile()).mid(0, 10));
    const QByteArray damaged = rltest::fileBytes(path(kDefaultProfileFile));
    frmConfig& d = open();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(
        boxes.texts()[0].startsWith("ERROR: Unexpected error # 62 (Input past end of file) occurred at line"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].endsWith(" in LoadAgentConfigFile"));
    // The ten lines that read stay; the built-in settings fill the rest, and the headings say so.
    const AgentSettingsRecord builtIn = builtInAgentSettings();
    const AgentSettingsRecord sample = rltest::sampleProfile();
    EXPECT_EQ(d.ui->sliderFontSize->value(), builtIn.MESSAGEFONTSIZE);
    EXPECT_EQ(d.ui->comboFonts->currentText(), sample.MESSAGEFONTFAMILY);
    EXPECT_EQ(d.ui->sliderWidth->value(), sample.MESSAGEWIDTHPERCENT);
    EXPECT_EQ(swatchColour(d.labColourChoose[2]), sample.INFORMATIONALBACKGROUND);
    EXPECT_EQ(swatchColour(d.labColourChoose[3]), sample.INFORMATIONALFOREGROUND);
    for (QLabel* heading : d.labAgentSettings)
        EXPECT_TRUE(heading->text().endsWith(
            "Active profile 'Default' - its file could not be read whole, stand-in settings fill the rest"))
            << heading->text().toStdString();

    // A change on another tab is saved; the profile stays as it is.
    d.ui->vScrollSites->setValue(0);
    d.butSite_Click(2);
    d.ui->txtSiteName->setText("London West");
    d.butSite_Click(3);
    d.butOk_Click();
    ASSERT_TRUE(closed());
    EXPECT_TRUE(readTextLines(path(kSitesFileName)).first().startsWith("London West,"));
    EXPECT_EQ(rltest::fileBytes(path(kDefaultProfileFile)), damaged);

    // After an edit on the agent tabs, OK writes the profile whole.
    frmConfig& again = open();
    again.ui->sliderFontSize->setValue(20);
    again.butOk_Click();
    ASSERT_TRUE(closed());
    QString description;
    const AgentSettingsRecord saved = savedDefaultProfile(&description);
    EXPECT_EQ(description, "Default");
    EXPECT_EQ(saved.MESSAGEFONTSIZE, 20);
    EXPECT_EQ(saved.MESSAGEWIDTHPERCENT, sample.MESSAGEWIDTHPERCENT);
    EXPECT_EQ(saved.ALLOWUSERTOUNLOADAGENT, builtIn.ALLOWUSERTOUNLOADAGENT);
    EXPECT_EQ(open().labAgentSettings[0]->text(), "Agent 'Look & Feel' - Active profile 'Default'");
}

// A profile's six colours: Info back, fore, Warning back, fore, Critical back, fore.
std::array<qint32, 6> colours(const AgentSettingsRecord& s) {
    return {s.INFORMATIONALBACKGROUND, s.INFORMATIONALFOREGROUND, s.WARNINGBACKGROUND,
            s.WARNINGFOREGROUND,       s.CRITICALBACKGROUND,      s.CRITICALFOREGROUND};
}

// A default profile that cannot be read opens on settings that show a message: each type's colours
// from the settings file where it gives a readable pair, plain readable ones otherwise, and a
// speed; an edit and OK write a profile whose banner can be read.
TEST_F(AgentTabsTest, ADamagedDefaultProfileOpensOnReadableColoursAndASaneSpeed) {
    const qint32 white = 0xFFFFFF, black = 0, yellow = 0x00FFFF, red = 0x0000FF;
    const struct {
        const char* name;
        QStringList settingsFile; // empty: none
        std::array<qint32, 6> colours; // Info back, fore, Warning back, fore, Critical back, fore
        qint32 speed;
    } cases[] = {
        {"no settings file", {}, {white, black, yellow, black, red, white}, 20},
        {"a settings file of the ten current keys",
         {"AppendMessage=", "SiteRefreshPeriod=5", "Version=v1.0.0"},
         {white, black, yellow, black, red, white},
         20},
        {"an older settings file with a pair per type and a speed",
         {"InformationalBackground=9192960", "InformationalForeground=16777215", "WarningBackground=49407",
          "WarningForeground=0", "CriticalBackground=192", "CriticalForeground=16777215",
          "DefaultRunlineSpeed=35", "Version=v1.0.0"},
         {9192960, 16777215, 49407, 0, 192, 16777215},
         35},
        {"an older file whose warning pair is one colour and whose speed is out of range",
         {"InformationalBackground=9192960", "InformationalForeground=16777215", "WarningBackground=0",
          "WarningForeground=0", "CriticalBackground=192", "CriticalForeground=16777215",
          "DefaultRunlineSpeed=5000", "Version=v1.0.0"},
         {9192960, 16777215, yellow, black, 192, 16777215},
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(kAdminSettingsFileName));
        if (!c.settingsFile.isEmpty())
            writeTextLines(path(kAdminSettingsFileName), c.settingsFile);
        // Nothing of the profile but its description.
        writeTextLines(path(kDefaultProfileFile), agentProfileLines("Default", rltest::sampleProfile()).mid(0, 1));
        boxes.clear();
        frmConfig& d = open();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(d.showsBuiltInProfile());
        // One unrelated edit on the agent tabs, and OK.
        d.ui->sliderFontSize->setValue(d.ui->sliderFontSize->value() + 1);
        d.butOk_Click();
        ASSERT_TRUE(closed());
        const AgentSettingsRecord saved = savedDefaultProfile();
        EXPECT_EQ(colours(saved), c.colours);
        EXPECT_EQ(saved.DEFAULTRUNLINESPEED, c.speed);
    }
}

// A damaged default profile keeps every line that read whole and valid: its own readable colours and
// its speed survive one unrelated tick and OK; the stand-in values fill only what did not read, or
// read unreadable (a pair of one colour) or out of range.
TEST_F(AgentTabsTest, ADamagedDefaultProfileKeepsItsReadableLines) {
    const qint32 yellow = 0x00FFFF, red = 0x0000FF, white = 0xFFFFFF, black = 0;
    const AgentSettingsRecord sample = rltest::sampleProfile();
    const std::array<qint32, 6> own = colours(sample);
    const struct {
        const char* name;
        int lines;
        std::function<void(QStringList&)> damage;
        std::array<qint32, 6> colours; // Info back, fore, Warning back, fore, Critical back, fore
        qint32 speed;
        int cutBytes = 0; // taken off the file's end: a cut inside its last line
    } cases[] = {
        {"cut to 10 lines", 10, [](QStringList&) {}, own, sample.DEFAULTRUNLINESPEED},
        {"cut to 4 lines", 4, [](QStringList&) {},
         {own[0], own[1], yellow, black, red, white}, 20},
        {"cut to 10 lines, the warning pair of one colour", 10, [](QStringList& l) { l[3] = l[4]; },
         {own[0], own[1], yellow, black, own[4], own[5]}, sample.DEFAULTRUNLINESPEED},
        {"cut to 10 lines, a speed out of range", 10, [](QStringList& l) { l[7] = "5000"; }, own, 20},
        // "16777215" cut to "1677" is a colour value too, but not the profile's.
        {"cut inside the critical foreground", 7, [](QStringList&) {},
         {own[0], own[1], own[2], own[3], red, white}, 20, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(kAdminSettingsFileName));
        QStringList lines = agentProfileLines("Default", sample).mid(0, c.lines);
        c.damage(lines);
        ASSERT_TRUE(rltest::putBytes(path(kDefaultProfileFile), joinLinesCrlf(lines).chopped(c.cutBytes)));
        boxes.clear();
        frmConfig& d = open();
        ASSERT_EQ(boxes.shown().size(), 1);
        d.ui->chkAllowUserToUnloadAgent->click();
        d.butOk_Click();
        ASSERT_TRUE(closed());
        const AgentSettingsRecord saved = savedDefaultProfile();
        EXPECT_EQ(colours(saved), c.colours);
        EXPECT_EQ(saved.DEFAULTRUNLINESPEED, c.speed);
        EXPECT_EQ(saved.ALLOWUSERTOUNLOADAGENT, 1);
        if (c.lines == 10) {
            EXPECT_EQ(saved.MESSAGEWIDTHPERCENT, sample.MESSAGEWIDTHPERCENT);
            EXPECT_EQ(saved.MESSAGEFONTFAMILY, sample.MESSAGEFONTFAMILY);
        }
    }
}

// A damaged default profile whose description (line 1) read whole keeps it: the headings name it,
// and the save that follows an edit (here over the Sites another console saved meanwhile) writes it
// back as line 1. Only a file cut inside its first line is named as the default profile is.
TEST_F(AgentTabsTest, ADamagedDefaultProfileKeepsADescriptionThatReadWhole) {
    const QStringList whole = agentProfileLines("Standard users", rltest::sampleProfile());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* description;
    } cases[] = {
        {"cut inside line 10", joinLinesCrlf(whole.mid(0, 10)).chopped(5), "Standard users"},
        {"nine lines", joinLinesCrlf(whole.mid(0, 9)), "Standard users"},
        {"the description alone", joinLinesCrlf(whole.mid(0, 1)), "Standard users"},
        {"cut inside the description", joinLinesCrlf(whole.mid(0, 1)).chopped(4), "Default"},
    };
    const QString standIn =
        QStringLiteral(" - its file could not be read whole, stand-in settings fill the rest");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rltest::putBytes(path(kDefaultProfileFile), c.bytes));
        boxes.clear();
        frmConfig& d = open();
        ASSERT_EQ(boxes.shown().size(), 1);
        for (QLabel* heading : d.labAgentSettings)
            EXPECT_TRUE(
                heading->text().endsWith(QStringLiteral("Active profile '%1'").arg(c.description) + standIn))
                << heading->text().toStdString();
        d.ui->chkAllowUserToUnloadAgent->click();
        // Another console's OK meanwhile, written over.
        writeTextLines(path(kSitesFileName),
                       {QStringLiteral("Madrid,/srv/sites/madrid,Active,0,,,/srv/sites/madrid,"
                                       "AC000000.def")});
        boxes.clear();
        boxes.answer(MsgAnswer::No);
        d.butOk_Click();
        ASSERT_TRUE(closed());
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_TRUE(boxes.texts()[0].startsWith("'RunlineSites.ini' has been changed"));
        QString description;
        EXPECT_EQ(savedDefaultProfile(&description).ALLOWUSERTOUNLOADAGENT, 1);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(open().labAgentSettings[0]->text(),
                  QStringLiteral("Agent 'Look & Feel' - Active profile '%1'").arg(c.description));
        delete dialog.data();
    }
}

TEST_F(AgentTabsTest, TheSuppressionNoteSaysTheMarkerIsReadInTheRootFolder) {
    const QString note = open().ui->labSuppressNote->text();
    EXPECT_TRUE(note.contains("\"SuppressRunline.dat\" in the root folder (\"/\")")) << note.toStdString();
    EXPECT_FALSE(note.contains("C:"));
}

TEST_F(AgentTabsTest, LogoIsReadBeforeItIsTakenAndClearedOnlyAfterYes) {
    QTemporaryDir pictures;
    const QString notAPicture = pictures.filePath("notes.gif");
    rltest::putBytes(notAPicture, "this is no picture");
    const QString picture = writePicture(pictures.filePath("logo.bmp"), 30, 30);
    frmConfig& d = open();

    FileDialogRequest asked;
    QString answer = notAPicture;
    seams().openFileName = [&](const FileDialogRequest& request) {
        asked = request;
        return answer;
    };
    d.ui->chkIncludeLogo->setChecked(true);
    EXPECT_EQ(asked.title, "Please select logo to use");
    EXPECT_EQ(asked.filter, "Image Files (*.gif,*.bmp,*.jpg)|*.gif;*.jpg;*.bmp|All Files (*.*)|*.*");
    EXPECT_EQ(asked.filterIndex, 1);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(
        boxes.shown()[0].text.startsWith("The file '" + notAPicture + "' could not be read as a picture"));
    // Refused: the box stays ticked with no picture and the profile keeps having no logo.
    EXPECT_EQ(d.ui->labLogoPath->text(), kNoLogoPathText);
    EXPECT_TRUE(d.ui->imgLogo->pixmap().isNull());
    EXPECT_FALSE(d.ui->butLogoClear->isEnabled());
    EXPECT_TRUE(d.ui->chkIncludeLogo->isChecked());

    answer = picture;
    boxes.clear();
    d.ui->butLogoSelect->click();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(d.ui->labLogoPath->text(), picture);
    EXPECT_FALSE(d.ui->imgLogo->isHidden());
    EXPECT_FALSE(d.ui->labLogoBackground->isHidden());
    // The logo stands at the bar's height and keeps its proportions; the bar moves right by it.
    EXPECT_EQ(d.ui->imgLogo->height(), d.ui->pbscrollbox->height());
    EXPECT_EQ(d.ui->imgLogo->width(), d.ui->imgLogo->height());
    EXPECT_EQ(d.ui->pbscrollbox->x(), d.ui->imgLogo->width());
    // The next dialog starts in the logo's folder.
    d.ui->butLogoSelect->click();
    EXPECT_EQ(asked.folder, pictures.path() + "/");

    boxes.answer(MsgAnswer::No);
    d.ui->butLogoClear->click();
    EXPECT_EQ(boxes.shown().last().text,
              "Clear selected logo?\n\nDo you wish to clear the currently selected logo?");
    EXPECT_EQ(boxes.shown().last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(d.ui->labLogoPath->text(), picture);
    boxes.answer(MsgAnswer::Yes);
    d.ui->butLogoClear->click();
    EXPECT_EQ(d.ui->labLogoPath->text(), kNoLogoPathText);
    EXPECT_FALSE(d.ui->chkIncludeLogo->isChecked());
    EXPECT_TRUE(d.ui->imgLogo->isHidden());
    EXPECT_EQ(d.ui->pbscrollbox->x(), 0);
}

TEST(SampleLayout, TheBarAndTheLogoInTwips) {
    const struct {
        const char* name;
        int height;
        int logo;
        QRect box;
        QRect band;
    } cases[] = {
        {"no logo", 300, 0, QRect(2355, 4500, 7045, 300), {}},
        {"a logo", 300, 600, QRect(2955, 4500, 6445, 300), QRect(2400, 4500, 900, 300)},
        {"a very large font", 9000, 0, QRect(2355, 150, 7045, 9000), {}},
        {"a logo wider than the area", 300, 7045, QRect(9400, 4500, 1, 300), QRect(2400, 4500, 7345, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleLayout layout = sampleLayout(c.height, c.logo);
        EXPECT_EQ(layout.box, c.box);
        EXPECT_EQ(layout.logoShown, c.logo > 0);
        EXPECT_EQ(layout.band, c.band);
    }
    EXPECT_EQ(scaledLogoWidth(300, QSize(200, 100)), 600);
    EXPECT_EQ(scaledLogoWidth(300, QSize(200, 0)), 0);
}

} // namespace

namespace {

TEST_F(AgentTabsTest, TheSampleScrollsTheTranslatedTextAndWrapsWithoutAnError) {
    rltest::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12), Qt::UTC));
    frmConfig& d = open();
    d.tmrSampleTick->stop();
    auto* sample = d.findChild<BannerArea*>("sampleBar");
    ASSERT_NE(sample, nullptr);

    // The variables are replaced at each step, so the time shown moves on.
    d.UpdateLabel();
    const QString first = sample->text();
    EXPECT_FALSE(first.contains("%%"));
    clock.advanceMs(60 * 60 * 1000);
    d.UpdateLabel();
    EXPECT_NE(sample->text(), first);
    EXPECT_EQ(sample->text(), Translate(d.ui->lblText->text()));

    // Each tick steps by the profile's pixels; the text comes back at the right edge only once
    // it has wholly left on the left.
    d.ui->lblText->setText("Short");
    d.UpdateLabel();
    const int width = sample->textWidth();
    d.SampleX = -width + 2;
    d.UpdateLabel();
    EXPECT_EQ(d.SampleX, -width);
    d.UpdateLabel();
    EXPECT_EQ(d.SampleX, sample->innerWidth());

    // No text at all, and positions far outside the bar: never an error, always back in the bar.
    d.ui->lblText->setText("");
    for (qint32 x : {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 0}) {
        d.SampleX = x;
        for (int i = 0; i < 3; ++i)
            d.UpdateLabel();
        EXPECT_GE(d.SampleX, -2);
        EXPECT_LE(d.SampleX, sample->innerWidth());
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

} // namespace
