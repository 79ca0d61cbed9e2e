#include "admin/support/frmAbout.h"
#include "common/globals.h"
#include "tests/support/testsupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

class AboutTest : public testing::Test {
protected:
    void SetUp() override {
        AppTitle = QStringLiteral("Runline v1.2.3");
        seams().random = [this] { return pick; };
    }
    /// Runs animation steps a hundredth of a second apart until none is left; returns how many ran.
    int playAnimation(frmAbout& about) {
        int steps = 0;
        while (about.isAnimating() && steps < 10000) {
            clock.advanceMs(10);
            about.animationTick();
            ++steps;
        }
        return steps;
    }
    QStringList creditWindow(const frmAbout& about) const {
        return about.findChild<QPlainTextEdit*>(QStringLiteral("txtLine"))
            ->toPlainText()
            .split(QLatin1Char('\n'));
    }

    rltest::FakeClock clock;
    double pick = 0.0;
};

TEST_F(AboutTest, OpeningAnimationZoomsThePictureFadesTheTitlesInAndStartsTheTimer) {
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Runline v1.2.3"));
    EXPECT_EQ(about.lblVersion[0]->text(), QStringLiteral("Runline v1.2.3"));
    EXPECT_FALSE(about.Timer1->isActive());
    about.show();
    // Nothing has moved before the first pause has passed.
    EXPECT_EQ(about.BlitDest->zoom(), QSize(0, 0));
    EXPECT_EQ(frmAbout::foreColour(about.lblTitle[0]), frmAbout::grey(192));
    about.animationTick();
    EXPECT_EQ(about.BlitDest->zoom(), QSize(0, 0));

    clock.advanceMs(10);
    about.animationTick();
    EXPECT_EQ(about.BlitDest->zoom().width(), 1);
    const int width = about.BlitDest->width();
    const int steps = 1 + playAnimation(about);
    // One step a pixel column, sixteen a title, one that starts the timer.
    EXPECT_EQ(steps, width + 4 * 16 + 1);
    EXPECT_EQ(about.BlitDest->zoom(), about.BlitDest->size());
    for (QLabel* label : {about.lblTitle[0], about.lblTitle[1], about.lblVersion[0], about.lblVersion[1]})
        EXPECT_EQ(frmAbout::foreColour(label), frmAbout::grey(10)) << label->objectName().toStdString();
    EXPECT_TRUE(about.Timer1->isActive());
    EXPECT_EQ(about.Timer1->interval(), 1300);
    EXPECT_FALSE(about.tmrAnimation->isActive());

    QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(about.Timer1->isActive());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(AboutTest, CaptionFadesOnlyWhenItChangesAndCreditsScrollRoundTheList) {
    frmAbout about;
    // The pick that equals the caption on display changes nothing.
    pick = 0.4; // caption 2: the title
    about.Timer1_Timer();
    EXPECT_FALSE(about.isAnimating());
    EXPECT_EQ(creditWindow(about), QStringList({"", "", "", ""}));
    EXPECT_EQ(about.CreditsIndex, 1);

    pick = 0.0;
    about.Timer1_Timer();
    ASSERT_TRUE(about.isAnimating());
    EXPECT_EQ(about.CreditsIndex, 2);
    // A tick that comes while the fade runs waits for it.
    about.Timer1_Timer();
    EXPECT_EQ(about.CreditsIndex, 2);
    EXPECT_EQ(playAnimation(about), 17 + 1 + 16);
    EXPECT_EQ(about.lblVersion[0]->text(), QStringLiteral("Simple, but effective"));
    EXPECT_EQ(frmAbout::foreColour(about.lblVersion[0]), frmAbout::grey(10));
    pick = 0.999;
    about.Timer1_Timer();
    playAnimation(about);
    EXPECT_EQ(about.lblVersion[0]->text(), about.AboutCaptions[4]);

    // The window moves a line a tick; after the one that ends on the last line it starts again.
    ASSERT_EQ(about.CreditsLines.size(), 71);
    while (about.CreditsIndex < 68)
        about.Timer1_Timer();
    EXPECT_EQ(creditWindow(about).mid(0, 3), about.CreditsLines.mid(68, 3));
    about.Timer1_Timer();
    EXPECT_EQ(about.CreditsIndex, 1);
    EXPECT_EQ(creditWindow(about).mid(0, 3), about.CreditsLines.mid(1, 3));
}

TEST_F(AboutTest, TheCreditsFillTheirSlotsSoTheBoxIsNeverBlankForLong) {
    frmAbout about;
    const QStringList& lines = about.CreditsLines;
    ASSERT_EQ(lines.size(), 71);
    EXPECT_TRUE(lines[0].isEmpty());
    // Three empty lines to scroll in from below, then paragraphs apart by one empty line, to the end.
    EXPECT_EQ(lines.mid(1, 3), QStringList(3, QString()));
    for (int i = 4; i <= 70; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(lines[i].isEmpty() && lines[i - 1].isEmpty() && i > 4);
    }
    EXPECT_FALSE(lines[4].isEmpty());
    EXPECT_FALSE(lines[70].isEmpty());
    // Every window of three lines after the first ones shows some text.
    for (int start = 2; start <= 68; ++start) {
        SCOPED_TRACE(start);
        EXPECT_FALSE(lines.mid(start, 3).join(QString()).isEmpty());
    }
}

TEST_F(AboutTest, ClosingDuringTheOpeningAnimationStopsIt) {
    frmAbout about;
    about.show();
    for (int i = 0; i < 5; ++i) {
        clock.advanceMs(10);
        about.animationTick();
    }
    ASSERT_TRUE(about.isAnimating());
    const QSize zoom = about.BlitDest->zoom();
    about.close();
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.isAnimating());
    EXPECT_FALSE(about.tmrAnimation->isActive());
    EXPECT_FALSE(about.Timer1->isActive());
    clock.advanceMs(10);
    about.animationTick();
    EXPECT_EQ(about.BlitDest->zoom(), zoom);
}

} // namespace
