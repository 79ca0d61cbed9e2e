// The look and feel tab's sample bar and the agent's banner draw a message alike: the same
// profile and text give the same picture, pixel for pixel; the live preview's Send to Tray
// button is the agent's on a desktop with and without a tray.

#include "tests/agent/bannertest.h"

#include "admin/config/frmConfig.h"
#include "admin/config/frmLivePreview.h"

#include "ui_frmConfig.h"

#include "admin/data/messagesfile.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/agentprofile.h"
#include "common/bannerpicture.h"
#include "common/colour.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/support/pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

using namespace rl;

namespace {

class SamplePictureTest : public rltest::BannerTest {
protected:
    void SetUp() override {
        BannerTest::SetUp();
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
        writeTextLines(QDir(AllUsersDataFolder).filePath(kSitesFileName), {});
        writeTextLines(QDir(AllUsersDataFolder).filePath(kMessagesFileName), {});
        SetDefaultOptions();
    }
    void TearDown() override {
        dialog.reset();
        BannerTest::TearDown();
    }
    std::unique_ptr<frmConfig> dialog;
};

QImage inner(BannerArea* area) {
    return area->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(area->innerRect());
}

TEST_F(SamplePictureTest, TheSampleBarAndTheAgentsBannerDrawTheSamePicture) {
    const QString text = QStringLiteral("Printers on floor 2 are out of order - WWW mmm");
    const struct {
        const char* family;
        int size;
        qint32 back;
        qint32 fore;
    } cases[] = {{"DejaVu Sans", 12, 8388608, 65535}, {"DejaVu Serif", 20, 192, 16777215}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        AgentSettingsRecord profile;
        profile.INFORMATIONALBACKGROUND = c.back;
        profile.INFORMATIONALFOREGROUND = c.fore;
        profile.DEFAULTRUNLINESPEED = 20;
        profile.MESSAGEWIDTHPERCENT = 85;
        profile.MESSAGEFONTFAMILY = QString::fromLatin1(c.family);
        profile.MESSAGEFONTSIZE = static_cast<qint16>(c.size);
        profile.MESSAGEPIXELSPERTICK = 3;
        ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), profile));

        // The agent shows the message with the profile's values.
        const std::map<int, QString> message = {{mcf::Text, text},
                                                {mcf::Foreground, QString::number(c.fore)},
                                                {mcf::Background, QString::number(c.back)},
                                                {mcf::FontName, QString::fromLatin1(c.family)},
                                                {mcf::FontSize, QString::number(c.size)},
                                                {mcf::PixelsPerTick, QStringLiteral("3")}};
        if (banner->core().state().messageLive) {
            writeMcf(rltest::bannerMessage(message));
            poll();
        } else {
            start(rltest::bannerMessage(message));
        }
        banner->core().tmrTick.setEnabled(false);

        // The dialog's sample shows the same text on the Info type's colours.
        dialog = std::make_unique<frmConfig>();
        dialog->tmrSampleTick->stop();
        dialog->show();
        dialog->ui->SSTab1->setCurrentWidget(dialog->ui->tabLook);
        dialog->ui->lblText->setText(text);
        auto* sample = dialog->findChild<BannerArea*>(QStringLiteral("sampleBar"));
        ASSERT_NE(sample, nullptr);

        for (int x : {40, 3, -25}) {
            SCOPED_TRACE(x);
            // One step each, from where it brings the text to x.
            dialog->SampleX = x + 3;
            dialog->UpdateLabel();
            banner->state().textX = x + 3;
            banner->UpdateLabel(false);
            ASSERT_EQ(dialog->SampleX, x);
            ASSERT_EQ(banner->state().textX, x);

            auto* agentArea = dynamic_cast<BannerArea*>(banner->pbscrollbox());
            ASSERT_NE(agentArea, nullptr);
            const QImage agent = inner(agentArea);
            const QImage mine = inner(sample);
            const QRect common(0, 0, std::min(agent.width(), mine.width()),
                               std::min(agent.height(), mine.height()));
            ASSERT_GT(common.height(), c.size / 2);
            EXPECT_EQ(agent.copy(common), mine.copy(common));
            EXPECT_GT(rltest::countColour(mine.copy(common), colorFromColorRef(c.fore)), 20);
        }
        dialog.reset();
    }
}

TEST_F(SamplePictureTest, TheLivePreviewsTrayButtonIsTheAgentsWithAndWithoutATray) {
    start();
    banner->core().tmrTick.setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    dialog = std::make_unique<frmConfig>();
    dialog->show();
    dialog->ui->chkLivePreview->click();
    ASSERT_TRUE(dialog->livePreview);
    QWidget* preview = dialog->livePreview->imageToTray;
    ASSERT_TRUE(preview->isVisibleTo(dialog->livePreview));
    for (bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "a tray" : "no tray");
        trayAvailable = tray;
        const QImage agent = banner->picToTray()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage mine = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(mine.size(), agent.size());
        EXPECT_EQ(mine, agent);
    }
    // Without a tray the button is the frame alone: the bar at its foot is not drawn.
    trayAvailable = false;
    const QImage without = preview->grab().toImage();
    trayAvailable = true;
    EXPECT_NE(preview->grab().toImage(), without);
}

} // namespace
