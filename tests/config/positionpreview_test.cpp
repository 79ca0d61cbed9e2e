// The "Agent Position Control" tab and the live preview through the dialog's widgets, on one
// 1280 x 1024 screen at 96 dpi (15 twips a pixel): the boxes and sliders, the position picture and
// the live preview held to the placement table the agent is held to, the fade, the scroll and the
// alert flash on a fake clock.

#include "admin/config/configposition.h"
#include "admin/config/frmLivePreview.h"
#include "common/bannerpicture.h"
#include "common/bannerplacement.h"
#include "tests/common/placementcases.h"
#include "tests/config/configfixture.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

using namespace rl;

namespace {

class PositionTabTest : public rltest::ConfigFixture {
protected:
    void setScreen(int index) { dialog->ui->sliderScreenSize->setValue(index); }
    void enter(QLineEdit* box, const QString& text) {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

TEST_F(PositionTabTest, TheEightScreenSizesAndTheirTexts) {
    const char* const sizes[] = {"800 x 600",   "1024 x 768",  "1280 x 1024", "1366 x 768",
                                 "1680 x 1050", "1920 x 1080", "2048 x 1536", "2560 x 2048"};
    // The dialog opened on the console's own screen.
    EXPECT_EQ(dialog->ui->sliderScreenSize->value(), 2);
    for (int i = 0; i < 8; ++i) {
        setScreen(i);
        EXPECT_EQ(dialog->ui->labPreviewResolution->text(), sizes[i]);
        EXPECT_EQ(dialog->PreviewScreenWidth, previewResolution(i).width() * 15);
        EXPECT_EQ(dialog->PreviewScreenHeight, previewResolution(i).height() * 15);
        EXPECT_TRUE(dialog->labPreview[1]->text().contains(QStringLiteral("a resolution of ") + sizes[i] +
                                                           " with the current settings.\r\n\r\n"));
    }
    EXPECT_EQ(previewResolutionIndex(QSize(1366, 768)), 3);
    EXPECT_EQ(previewResolutionIndex(QSize(1366, 769)), -1);
    EXPECT_FALSE(dialog->SettingsChanged);
}

TEST_F(PositionTabTest, TheModesEnableTheirControlsAndColourTheExplanation) {
    ASSERT_TRUE(dialog->optionHorizontal[0]->isChecked());
    EXPECT_TRUE(dialog->ui->sliderWidth->isEnabled());
    EXPECT_FALSE(dialog->ui->txtXPos->isEnabled());
    dialog->optionHorizontal[1]->click();
    EXPECT_TRUE(dialog->labPreview[0]->styleSheet().contains("128, 0, 0"));
    EXPECT_FALSE(dialog->ui->sliderWidth->isEnabled());
    EXPECT_TRUE(dialog->ui->txtXPos->isEnabled());
    EXPECT_TRUE(dialog->ui->txtXWidth->isEnabled());
    EXPECT_TRUE(dialog->SettingsChanged);
    EXPECT_EQ(dialog->ui->labForceLivePreviewRefresh->text(), "Yes");
    dialog->optionHorizontal[0]->click();
    EXPECT_TRUE(dialog->labPreview[0]->styleSheet().contains("0, 0, 0"));
    dialog->optionVertical[1]->click();
    EXPECT_FALSE(dialog->ui->sliderVertical->isEnabled());
    EXPECT_TRUE(dialog->ui->txtYPos->isEnabled());
    EXPECT_TRUE(dialog->labPreview[0]->styleSheet().contains("128, 0, 0"));
}

TEST_F(PositionTabTest, PixelBoxesTakeDigitsAndAreHeldToTheirRanges) {
    dialog->optionHorizontal[1]->click();
    dialog->optionVertical[1]->click();
    setScreen(1); // 1024 x 768
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* shown;
    } typing[] = {{dialog->ui->txtXPos, "12a3", "123"}, {dialog->ui->txtYPos, "4-5", "45"}};
    for (const auto& t : typing) {
        t.box->clear();
        QTest::keyClicks(t.box, t.typed);
        EXPECT_EQ(t.box->text(), t.shown) << t.typed;
    }
    // A pasted text counts as the number it begins with; Enter goes no further than the box.
    enter(dialog->ui->txtXPos, "77px");
    EXPECT_EQ(dialog->ui->txtXPos->text(), "77");
    EXPECT_TRUE(dialog->isVisible());

    const struct {
        const char* width;
        const char* shown;
        int percent;
    } widths[] = {{"512", "512", 50}, {"", "30", 5}, {"7", "30", 5}, {"9999", "9999", 100}, {"abc", "30", 5}};
    for (const auto& w : widths) {
        enter(dialog->ui->txtXWidth, w.width);
        EXPECT_EQ(dialog->ui->txtXWidth->text(), w.shown) << w.width;
        EXPECT_EQ(dialog->ui->sliderWidth->value(), w.percent) << w.width;
        EXPECT_EQ(dialog->ui->labWidth->text(), QString::number(w.percent) + "%") << w.width;
    }
    // Leaving an emptied width box gives the narrowest bar.
    dialog->ui->txtXWidth->clear();
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dialog->ui->txtXWidth, &leave);
    EXPECT_EQ(dialog->ui->txtXWidth->text(), "30");
}

TEST_F(PositionTabTest, TheVerticalOffsetFollowsTheChosenScreen) {
    dialog->optionVertical[1]->click();
    setScreen(1);
    enter(dialog->ui->txtYPos, "384");
    EXPECT_EQ(dialog->ui->sliderVertical->value(), 50);
    EXPECT_EQ(dialog->ui->labVerticalPC->text(), "50%");
    dialog->SettingsChanged = false;
    setScreen(2); // 384 of 1024 pixels: 37.5 -> 38
    EXPECT_EQ(dialog->ui->sliderVertical->value(), 38);
    EXPECT_TRUE(dialog->SettingsChanged);

    // An emptied box changes nothing.
    dialog->SettingsChanged = false;
    dialog->ui->txtYPos->clear();
    dialog->CheckYPos();
    EXPECT_EQ(dialog->ui->sliderVertical->value(), 38);
    EXPECT_FALSE(dialog->SettingsChanged);
    // An offset beyond the screen holds the slider at its end.
    enter(dialog->ui->txtYPos, "5000");
    EXPECT_EQ(dialog->ui->sliderVertical->value(), 100);
}

TEST_F(PositionTabTest, SwitchingToAbsoluteStartsBoxesWithoutAPlaceWhereTheBarStands) {
    setScreen(1); // 1024 x 768
    dialog->ui->sliderVertical->setValue(20);
    const QSize screen(1024, 768);
    // The bar as the percentages place it: 85 % of 1024 pixels, centred, 20 % down.
    const QRect bar = bannerRect(dialog->positionPlacement(screen));
    ASSERT_EQ(bar.width(), 870);
    ASSERT_EQ(bar.top(), 154);
    const struct {
        const char* name;
        const char *left, *width, *top;
        QString leftAfter, widthAfter, topAfter;
    } cases[] = {
        {"zeros", "0", "0", "0", QString::number(bar.left()), "870", "154"},
        {"empty", "", "", "", QString::number(bar.left()), "870", "154"},
        {"own values", "40", "600", "120", "40", "600", "120"},
        {"one of two", "0", "600", "0", QString::number(bar.left()), "600", "154"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->optionHorizontal[0]->click();
        dialog->optionVertical[0]->click();
        dialog->ui->txtXPos->setText(c.left);
        dialog->ui->txtXWidth->setText(c.width);
        dialog->ui->txtYPos->setText(c.top);
        dialog->optionHorizontal[1]->click();
        dialog->optionVertical[1]->click();
        EXPECT_EQ(dialog->ui->txtXPos->text(), c.leftAfter);
        EXPECT_EQ(dialog->ui->txtXWidth->text(), c.widthAfter);
        EXPECT_EQ(dialog->ui->txtYPos->text(), c.topAfter);
        if (c.leftAfter != c.left && c.widthAfter != c.width) {
            // The switch alone leaves the bar where it was, on the picture too.
            EXPECT_EQ(bannerRect(dialog->positionPlacement(screen)), bar);
        }
    }

    // From there, a new place from the left moves the bar and keeps its width; the profile is
    // saved with both.
    dialog->optionHorizontal[0]->click();
    dialog->ui->txtXPos->setText("0");
    dialog->ui->txtXWidth->setText("0");
    dialog->optionHorizontal[1]->click();
    enter(dialog->ui->txtXPos, "100");
    EXPECT_EQ(bannerRect(dialog->positionPlacement(screen)), QRect(100, bar.top(), 870, bar.height()));
    dialog->butOk_Click();
    QString file = kDefaultProfileFile;
    QString description;
    AgentSettingsRecord saved;
    ASSERT_TRUE(LoadAgentConfigFile(file, description, saved));
    EXPECT_TRUE(saved.XAXISPERCENTAGEMODE);
    EXPECT_EQ(saved.XAXISABSOLUTEPOSITIONFROMLEFT, 100);
    EXPECT_EQ(saved.XAXISABSOLUTEWIDTH, 870);
}

TEST_F(PositionTabTest, UnusedPixelBoxesShowTheBarsPixelsWhileTheProfileKeepsItsOwn) {
    // The default profile places by percentages and holds 0, 800 and 0 in its pixel lines.
    const QByteArray stored = rltest::fileBytes(path(kDefaultProfileFile));
    const auto shown = [this] {
        return QStringList{dialog->ui->txtXPos->text(), dialog->ui->txtXWidth->text(),
                           dialog->ui->txtYPos->text()};
    };
    const auto barPixels = [this](const QSize& screen) {
        const QRect bar = bannerRect(dialog->positionPlacement(screen));
        return QStringList{QString::number(bar.left()), QString::number(bar.width()),
                           QString::number(bar.top())};
    };
    setScreen(1); // 1024 x 768
    dialog->ui->sliderVertical->setValue(20);
    EXPECT_EQ(shown(), (QStringList{"77", "870", "154"}));
    EXPECT_EQ(shown(), barPixels(QSize(1024, 768)));
    EXPECT_FALSE(dialog->ui->txtXPos->isEnabled());
    // They follow the chosen screen and the sliders.
    setScreen(2); // 1280 x 1024
    dialog->ui->sliderWidth->setValue(50);
    EXPECT_EQ(shown(), barPixels(QSize(1280, 1024)));
    EXPECT_EQ(dialog->ui->txtXWidth->text(), "640");

    // The choice of a screen changes nothing of the profile: OK writes its own pixel values.
    dialog->ui->sliderWidth->setValue(85);
    dialog->ui->sliderVertical->setValue(0);
    dialog->butOk_Click();
    EXPECT_EQ(rltest::fileBytes(path(kDefaultProfileFile)), stored);
}

TEST_F(PositionTabTest, OpeningAnAbsoluteProfileWithoutPixelsChangesNothing) {
    AgentSettingsRecord profile = rltest::defaultProfile();
    profile.XAXISPERCENTAGEMODE = true;
    profile.XAXISABSOLUTEWIDTH = 0;
    profile.YAXISPERCENTAGEMODE = true;
    ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), profile));
    const QByteArray stored = rltest::fileBytes(path(kDefaultProfileFile));
    delete dialog.data();
    dialog = new frmConfig;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    EXPECT_TRUE(dialog->optionHorizontal[1]->isChecked());
    EXPECT_EQ(dialog->ui->txtXPos->text(), "0");
    EXPECT_EQ(dialog->ui->txtXWidth->text(), "0");
    EXPECT_EQ(dialog->ui->txtYPos->text(), "0");
    EXPECT_FALSE(dialog->SettingsChanged);
    dialog->butOk_Click();
    EXPECT_EQ(rltest::fileBytes(path(kDefaultProfileFile)), stored);
}

TEST_F(PositionTabTest, PixelBoxesHoldNineDigitsAndTheProfileTakesThemAsTyped) {
    dialog->optionHorizontal[1]->click();
    dialog->optionVertical[1]->click();
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* entered;
    } cases[] = {
        // The place from the left and the width are held to 9999 pixels, the offset from the top
        // is not.
        {dialog->ui->txtXPos, "12345", "9999"},
        {dialog->ui->txtXWidth, "12345", "9999"},
        {dialog->ui->txtYPos, "12345", "12345"},
        {dialog->ui->txtYPos, "123456789012", "123456789"},
        // Leading zeros stay as typed.
        {dialog->ui->txtXPos, "0040", "0040"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->clear();
        QTest::keyClicks(c.box, c.typed);
        QTest::keyClick(c.box, Qt::Key_Return);
        EXPECT_EQ(c.box->text(), c.entered);
    }

    // Saved: lines 20, 21 and 23 as the boxes hold them, an empty box an empty line, which the
    // console's reader (and so every message file, which the agent reads) takes as 0.
    dialog->ui->txtXPos->clear();
    enter(dialog->ui->txtXWidth, "0640");
    enter(dialog->ui->txtYPos, "12345");
    dialog->ui->txtYPos->setText("");
    dialog->butOk_Click();
    const QStringList lines = readTextLines(path(kDefaultProfileFile));
    ASSERT_EQ(lines.size(), kAgentProfileLineCount);
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], "0640");
    EXPECT_EQ(lines[22], "");
    QString file = kDefaultProfileFile;
    QString description;
    AgentSettingsRecord saved;
    ASSERT_TRUE(LoadAgentConfigFile(file, description, saved));
    EXPECT_EQ(saved.XAXISABSOLUTEPOSITIONFROMLEFT, 0);
    EXPECT_EQ(saved.XAXISABSOLUTEWIDTH, 640);
    EXPECT_EQ(saved.YAXISABSOLUTEPOSITIONFROMTOP, 0);

    // The largest offset the box holds is read whole.
    writeTextLines(path(kDefaultProfileFile), [&] {
        QStringList l = lines;
        l[22] = QStringLiteral("999999999");
        return l;
    }());
    ASSERT_TRUE(LoadAgentConfigFile(file, description, saved));
    EXPECT_EQ(saved.YAXISABSOLUTEPOSITIONFROMTOP, 999999999);
}

// Sets the position tab's controls to a case of the shared table.
bool showCase(frmConfig& d, const PlacementInput& in) {
    const auto box = [](int v) { return v >= 0 && v <= kMaxPixelBox; };
    if (in.logo || in.originLeft != 0 || in.originTop != 0 || in.widthPercent < 5 || !box(in.absoluteLeft) ||
        !box(in.absoluteWidth) || !box(in.absoluteTop) || in.bannerHeight != 225 ||
        previewResolutionIndex(QSize(in.monitorWidth, in.monitorHeight)) < 0)
        return false;
    d.ui->sliderScreenSize->setValue(previewResolutionIndex(QSize(in.monitorWidth, in.monitorHeight)));
    d.optionHorizontal[in.xAbsolute ? 1 : 0]->click();
    d.optionVertical[in.yAbsolute ? 1 : 0]->click();
    d.ui->sliderWidth->setValue(in.widthPercent);
    d.ui->sliderVertical->setValue(in.yOffsetPercent);
    // The boxes as a profile holds them (a box's own check would move the sliders).
    d.ui->txtXPos->setText(QString::number(in.absoluteLeft));
    d.ui->txtXWidth->setText(QString::number(in.absoluteWidth));
    d.ui->txtYPos->setText(QString::number(in.absoluteTop));
    d.ui->chkRemoveSendToTrayFromAgent->setChecked(in.removeTray);
    d.ui->labForceLivePreviewRefresh->setText("Yes");
    d.RefreshSettingsFields(false);
    return true;
}

TEST_F(PositionTabTest, OpeningKeepsTheProfilesOwnOffsetPercentage) {
    // An absolute offset of 120 pixels would be 16 % of 768 or 12 % of 1024; the profile's own
    // percentage, unused while the offset is absolute, stays as the file holds it.
    AgentSettingsRecord profile = rltest::receptionProfile();
    profile.YAXISOFFSETPERCENT = 33;
    ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), profile));
    delete dialog.data();
    dialog = new frmConfig;
    EXPECT_EQ(dialog->ui->sliderVertical->value(), 33);
    EXPECT_FALSE(dialog->SettingsChanged);
}

TEST_F(PositionTabTest, ThePictureAndTheLivePreviewHoldToTheAgentsPlacementTable) {
    rltest::FakeClock clock;
    dialog->ui->chkLivePreview->click();
    ASSERT_TRUE(dialog->livePreview);
    int shown = 0;
    for (const rltest::LayoutCase& c : rltest::placementCases()) {
        if (!showCase(*dialog, c.in))
            continue;
        SCOPED_TRACE(c.name);
        ++shown;
        // The tab reads the case back from its controls; only the bar's height is its font's.
        PlacementInput in = dialog->positionPlacement(QSize(c.in.monitorWidth, c.in.monitorHeight));
        const int fontHeight = in.bannerHeight;
        in.bannerHeight = c.in.bannerHeight;
        const Placement p = computePlacement(in);
        EXPECT_EQ(p.windowLeft, c.windowLeft);
        EXPECT_EQ(p.windowTop, c.windowTop);
        EXPECT_EQ(p.windowWidth, c.windowWidth);

        // The picture: the agent's window on the chosen screen, to the picture's scale.
        in.bannerHeight = fontHeight;
        const QRect onScreen = bannerRect(in);
        const QRect picture = dialog->findChild<QFrame*>("screenFace")->geometry();
        EXPECT_NEAR(picture.width() * c.in.monitorHeight / double(c.in.monitorWidth), picture.height(), 1.0);
        EXPECT_EQ(dialog->ui->labScreenSample->geometry(),
                  scaledToPicture(onScreen, QSize(c.in.monitorWidth, c.in.monitorHeight), picture));

        // The live preview on this 1280 x 1024 screen: the agent's window, children and all.
        frmLivePreview& preview = *dialog->livePreview;
        PlacementInput live = in;
        live.monitorWidth = 1280;
        live.monitorHeight = 1024;
        live.bannerHeight = static_cast<int>(std::max(preview.pbscrollbox->lineHeight(), 12) * 15);
        live.trayButtonWidth = live.trayButtonHeight = kTrayButtonTwips;
        const PixelPlacement expected = toPixels(computePlacement(live), 15, 15);
        EXPECT_EQ(preview.geometry(), expected.window);
        EXPECT_EQ(preview.pbscrollbox->geometry(), expected.scrollBox);
        EXPECT_EQ(preview.imageToTray->isVisibleTo(&preview), c.trayShown);
        if (c.trayShown) {
            EXPECT_EQ(preview.imageToTray->geometry(), expected.trayButton);
        }
        if (c.in.monitorWidth == 1280 && c.in.monitorHeight == 1024 && live.bannerHeight == c.in.bannerHeight) {
            EXPECT_EQ(preview.geometry().left() * 15, c.windowLeft);
        }
    }
    EXPECT_GE(shown, 5);
}

class LivePreviewTest : public rltest::ConfigFixture {
protected:
    frmLivePreview* turnOn() {
        dialog->ui->chkLivePreview->click();
        return dialog->livePreview;
    }
    rltest::FakeClock clock;
};

TEST_F(LivePreviewTest, OnAndOffWithTheCheckBox) {
    EXPECT_FALSE(dialog->ui->chkAlert->isEnabled());
    frmLivePreview* preview = turnOn();
    ASSERT_NE(preview, nullptr);
    QPointer<frmLivePreview> watch = preview;
    EXPECT_TRUE(dialog->LivePreviewOn);
    EXPECT_EQ(dialog->ui->chkLivePreview->text(), "Live Preview Off");
    EXPECT_TRUE(dialog->ui->chkAlert->isEnabled());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->fadedOut());
    EXPECT_DOUBLE_EQ(preview->windowOpacity(), 255 / 255.0);
    EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(preview->windowFlags() & Qt::FramelessWindowHint);
    // Fading up took 26 steps of 50 ms on the clock.
    EXPECT_EQ(clock.sleptMs(), 26 * 50);
    EXPECT_EQ(preview->tmrTick.interval(), 20);

    dialog->ui->chkLivePreview->click();
    EXPECT_FALSE(dialog->LivePreviewOn);
    EXPECT_EQ(dialog->ui->chkLivePreview->text(), "Live Preview On");
    EXPECT_FALSE(dialog->ui->chkAlert->isEnabled());
    EXPECT_EQ(clock.sleptMs(), 2 * 26 * 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(LivePreviewTest, FollowsAColourASpeedAndAWidthChangeWithoutFadingAgain) {
    frmLivePreview* preview = turnOn();
    const qint64 slept = clock.sleptMs();
    const int layouts = preview->layouts();
    // The sample bar's colours (as the look and feel tab sets them), then a refresh.
    QPalette palette = dialog->ui->pbscrollbox->palette();
    dialog->labColourChoose[2]->setPalette([&] {
        QPalette p = dialog->labColourChoose[2]->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 128));
        return p;
    }());
    dialog->Working.INFORMATIONALBACKGROUND = 0x800000;
    dialog->ui->sliderSpeed->setValue(55);
    dialog->RefreshSettingsFields(false);
    EXPECT_EQ(preview->pbscrollbox->backColor(), QColor(0, 0, 128));
    EXPECT_EQ(preview->tmrTick.interval(), 55);
    EXPECT_EQ(clock.sleptMs(), slept);
    EXPECT_EQ(preview->layouts(), layouts);

    // A narrower bar is centred again.
    dialog->ui->sliderWidth->setValue(50);
    EXPECT_EQ(preview->layouts(), layouts + 1);
    EXPECT_EQ(preview->geometry().width(), 640);
    EXPECT_EQ(preview->geometry().left(), 320);

    // The text scrolls by the step at each tick, from the right edge.
    dialog->ui->sliderPixelsPerTick->setValue(4);
    dialog->RefreshSettingsFields(false);
    const int x = preview->pbscrollbox->textX();
    preview->tmrTick_Timer();
    EXPECT_EQ(preview->pbscrollbox->textX(), x - 4);
    EXPECT_TRUE(preview->pbscrollbox->text().startsWith("This is a sample Runline message"));
    EXPECT_FALSE(preview->pbscrollbox->text().contains("%%"));
}

TEST_F(LivePreviewTest, AnAlertFlashesAtMostOnceASecondAndUntickingRestoresTheColours) {
    frmLivePreview* preview = turnOn();
    const QColor fore = preview->pbscrollbox->foreColor();
    const QColor back = preview->pbscrollbox->backColor();
    dialog->ui->chkAlert->click();
    preview->tmrTick_Timer();
    EXPECT_EQ(preview->pbscrollbox->backColor(), QColor(255 - back.red(), 255 - back.green(), 255 - back.blue()));
    EXPECT_EQ(preview->pbscrollbox->foreColor(), QColor(255 - fore.red(), 255 - fore.green(), 255 - fore.blue()));
    for (int i = 0; i < 99; ++i) {
        clock.advanceMs(10);
        preview->tmrTick_Timer();
    }
    EXPECT_NE(preview->pbscrollbox->backColor(), back); // 990 ms: not yet
    clock.advanceMs(10);
    preview->tmrTick_Timer();
    EXPECT_EQ(preview->pbscrollbox->backColor(), back);
    preview->tmrTick_Timer();
    clock.advanceMs(1000);
    preview->tmrTick_Timer();
    EXPECT_NE(preview->pbscrollbox->backColor(), back);
    dialog->ui->chkAlert->click();
    EXPECT_EQ(preview->pbscrollbox->backColor(), back);
    EXPECT_EQ(preview->pbscrollbox->foreColor(), fore);
    clock.advanceMs(5000);
    preview->tmrTick_Timer();
    EXPECT_EQ(preview->pbscrollbox->backColor(), back);
}

TEST_F(LivePreviewTest, ARefreshOrAnUnloadDuringTheFadeWaitsForIt) {
    // Events that arrive while the fade lets them run: a width change, then (second case) the
    // check box clicked off.
    int pumps = 0;
    bool unloadDuringFade = false;
    QPointer<frmLivePreview> fadingPreview;
    seams().pumpEvents = [&] {
        ++pumps;
        fadingPreview = dialog->livePreview ? dialog->livePreview : fadingPreview;
        if (pumps == 5) {
            dialog->ui->sliderWidth->setValue(40);
            dialog->ui->sliderSpeed->setValue(70);
            dialog->RefreshSettingsFields(false);
        }
        if (unloadDuringFade && pumps == 8)
            dialog->ui->chkLivePreview->click();
    };
    frmLivePreview* preview = turnOn();
    // One fade, not one inside another; the width change shown after it.
    EXPECT_EQ(pumps, 26);
    EXPECT_FALSE(preview->fading());
    EXPECT_EQ(preview->geometry().width(), 512);
    EXPECT_EQ(preview->tmrTick.interval(), 70);

    dialog->ui->chkLivePreview->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pumps = 0;
    unloadDuringFade = true;
    turnOn();
    ASSERT_FALSE(fadingPreview.isNull());
    // The unload ended the fade; the window goes away once the fade has returned.
    EXPECT_EQ(pumps, 8);
    EXPECT_FALSE(dialog->LivePreviewOn);
    EXPECT_EQ(dialog->livePreview, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fadingPreview.isNull());
}

TEST_F(LivePreviewTest, UnloadedWithTheDialog) {
    QPointer<frmLivePreview> preview = turnOn();
    dialog->butCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());

    // A dialog deleted outright takes the preview along without a fade.
    delete dialog.data();
    dialog = new frmConfig;
    dialog->show();
    preview = turnOn();
    const qint64 slept = clock.sleptMs();
    delete dialog.data();
    EXPECT_TRUE(preview.isNull());
    EXPECT_EQ(clock.sleptMs(), slept);
}

TEST_F(LivePreviewTest, ASmallFontStillGivesABarOfThirteenPixelsAndTheLogoTakesItsPlace) {
    dialog->ui->sliderFontSize->setValue(4);
    frmLivePreview* preview = turnOn();
    EXPECT_EQ(preview->geometry().height(), 13);

    QPixmap logo(64, 32);
    logo.fill(Qt::red);
    dialog->ui->imgLogo->setPixmap(logo);
    dialog->ui->chkIncludeLogo->setChecked(true);
    dialog->ui->sliderFontSize->setValue(20);
    dialog->RefreshSettingsFields(false);
    EXPECT_TRUE(preview->imgLogo->isVisibleTo(preview));
    const QRect box = preview->pbscrollbox->geometry();
    EXPECT_EQ(box.left(), preview->imgLogo->width() - 1);
    EXPECT_EQ(preview->imgLogo->height(), preview->height());
}

} // namespace
