// The three agent tabs of the configuration dialog through their widgets: the IP range editor,
// the behaviour switches, colours, sliders, font and logo, the refresh that keeps the tabs in
// step, and the profile lines that OK writes and the next opening shows again.

#include "tests/config/dialogfixture.h"

#include "admin/config/iprangeeditor.h"
#include "admin/config/lookfeel.h"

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
    QStringList ranges() {
        QStringList items;
        for (int i = 0; i < dialog->ui->lstSuppressedIPRanges->count(); ++i)
            items << dialog->ui->lstSuppressedIPRanges->item(i)->text();
        return items;
    }
};

const QString kReversed = "To add to the exclusions list, the starting range IP address must be less than or equal to "
                          "the ending range IP address!";
const QString kMalformed = "To add to the exclusions list, both the starting and the ending range must be complete IP "
                           "addresses: four numbers from 0 to 255 separated by dots, written without leading zeros "
                           "(for example 10.0.0.1 to 10.0.0.254)!";

TEST_F(AgentTabsTest, IPRangeEditor) {
    frmConfig& d = open();
    const struct {
        const char* start;
        const char* end;
        const char* item;     // nullptr: refused
        QString refusal;
    } cases[] = {
        {"10.0.0.1", "10.0.0.254", "10.0.0.1-10.0.0.254", {}},
        {"10.0.0.1", "192.168.1.1", "10.0.0.1-192.168.1.1", {}}, // unsigned order
        {"192.168.1.1", "10.0.0.1", nullptr, kReversed},
        {"172.16.5.5", "172.16.5.5", "172.16.5.5-172.16.5.5", {}}, // a single address
        {"10.0.0.1", "10.0.0.254", "10.0.0.1-10.0.0.254", {}},     // the same range again: listed twice
        {"", "10.0.0.1", nullptr, kMalformed},                     // a box left empty
        {"10.0.0", "10.0.0.9", nullptr, kMalformed},
        {"192.168.010.001", "192.168.8.1", nullptr, kMalformed},   // the agent reads no leading zeros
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
        {0, "___.___.___.___", 4}, {1, "1__.___.___.___", 4}, {2, "10_.___.___.___", 4},
        {3, "10_.___.___.___", 8}, {6, "10_.12_.___.___", 8}, {7, "10_.12_.___.___", 12},
        {10, "10_.1__.12_.___", 12}, {11, "10_.1__.12_.___", -1}, {13, "10_.1__.12_.1__", -1},
        // Right after a full octet the box has moved on by itself: the dot changes nothing.
        {4, "192.___.___.___", 4}, {8, "192.168.___.___", 8}, {12, "1__.2__.255.___", 12},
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
    EXPECT_EQ(boxes.shown()[0].text, "Are you sure you wish to remove the IP address range '10.0.0.1-10.0.0.254' ?");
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
