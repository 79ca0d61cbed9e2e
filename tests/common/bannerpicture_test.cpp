// The shared banner picture on the offscreen platform: what the screen shows after moves (only
// the uncovered columns painted) is what a full paint draws, the text is drawn into its picture
// once, and the pause blink and colour changes show.

#include "common/bannerpicture.h"
#include "tests/support/pictures.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using rl::BannerArea;
using rltest::countColour;
using rltest::firstColumn;
using rltest::onScreen;

namespace {

// Area paints the text yellow on navy, so counting yellow pixels shows whether and where the text
// appears on screen.
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);

// The area as a fresh paint draws it.
QImage fresh(QWidget* w) {
    // grab() paints the widget afresh, and the RGB32 conversion gives that paint a fixed format to
    // compare with what the screen shows.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The constructor fixes the font, colours and text and makes the area one line plus two pixels
// high. It starts the text at the inner width and waits until the window is exposed, so the screen
// holds a picture before any test reads it.
struct Area {
    BannerArea area {nullptr, 1};
    Area(int width = 300) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(12);
        area.setFont(font);
        area.setColours(kYellow, kNavy);
        area.setText(QStringLiteral("WWWW banner text MMMM"));
        area.resize(width, area.lineHeight() + 2);
        area.setTextX(area.innerWidth());
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    // processEvents runs any pending paint, so the screen already shows the new position when the
    // test reads it.
    void moveTo(int x) {
        area.setTextX(x);
        QCoreApplication::processEvents();
    }
};

TEST(BannerArea, MovesShowWhatAFullPaintDrawsAndDrawTheTextOnce) {
    Area a;
    // The count is taken after the constructor, so the first drawing of the text is not counted
    // and only the moves are checked.
    const int renders = a.area.textRenders();
    const struct {
        const char* name;
        int x;
    } moves[] = {{"half entered", 200}, {"one step", 199}, {"a drag to the left", 150}, {"a drag to the right", 180},
                 {"further than the area is wide", -400}, {"back in", 40}, {"partly out on the left", -30}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        a.moveTo(m.x);
        const QImage shown = onScreen(&a.area);
        EXPECT_EQ(shown, fresh(&a.area));
        // Only a text at x of 0 or more shows its left edge; further left the first yellow column
        // is not where the text starts.
        if (m.x >= 0) {
            // The first yellow column should lie one pixel right of x, within three pixels either
            // way.
            EXPECT_NEAR(firstColumn(shown, kYellow), 1 + m.x, 3) << "the text stands where it was moved";
        }
    }
    // Seven moves, including one further than the area is wide, must leave the render count
    // unchanged.
    EXPECT_EQ(a.area.textRenders(), renders) << "moves only copy the text's picture";
}

TEST(BannerArea, HiddenTextColoursAndFontShow) {
    Area a;
    a.moveTo(20);
    EXPECT_GT(countColour(onScreen(&a.area), kYellow), 20);
    a.area.setTextHidden(true);
    QCoreApplication::processEvents();
    // Hiding must leave no yellow pixel anywhere, not just fewer of them.
    EXPECT_EQ(countColour(onScreen(&a.area), kYellow), 0);
    a.area.setTextHidden(false);
    QCoreApplication::processEvents();
    EXPECT_GT(countColour(onScreen(&a.area), kYellow), 20);

    // An alert flash: both colours inverted.
    a.area.setColours(QColor(0, 0, 255), QColor(255, 255, 127));
    QCoreApplication::processEvents();
    const QImage flashed = onScreen(&a.area);
    EXPECT_EQ(countColour(flashed, kYellow), 0);
    EXPECT_GT(countColour(flashed, QColor(0, 0, 255)), 20);
    // After the colour change the whole screen must match a fresh paint, not only the columns a
    // move uncovers.
    EXPECT_EQ(flashed, fresh(&a.area));

    // A larger font: a wider text, drawn where it stands.
    const int width = a.area.textWidth();
    QFont big = a.area.font();
    big.setPointSize(24);
    a.area.setFont(big);
    // Doubling the point size must widen the text by more than half, so textWidth is measured
    // again after setFont.
    EXPECT_GT(a.area.textWidth(), width * 3 / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(onScreen(&a.area), fresh(&a.area));
}

TEST(BannerArea, TheSendToTrayPictureShowsWhetherTheTrayIsOffered) {
    QImage offered(13, 13, QImage::Format_RGB32);
    QImage lamp(13, 13, QImage::Format_RGB32);
    QImage lit(13, 13, QImage::Format_RGB32);
    // The three squares differ only in the lit and offered flags. The centre pixel (6, 6) and the
    // whole picture then tell the cases apart.
    for (auto [image, isLit, isOffered] : {std::tuple {&offered, false, true}, std::tuple {&lamp, false, false},
                                           std::tuple {&lit, true, true}}) {
        QPainter p(image);
        rl::paintSendToTray(p, image->rect(), isLit, isOffered);
    }
    EXPECT_NE(offered, lamp) << "no bar to put the banner away without a tray";
    EXPECT_EQ(lit.pixelColor(6, 6), QColor(255, 200, 0));
    EXPECT_EQ(offered.pixelColor(6, 6), QColor(212, 208, 200));
}

} // namespace
