// The live preview on a virtual X display (Xvfb): this test program runs itself a second time on
// that display, where the configuration dialog covers the screen and turns its live preview on;
// a screenshot then shows the preview above the dialog where the profile places it, in its
// colours. Skipped when Xvfb or ImageMagick's import is missing.

#include "admin/config/frmLivePreview.h"
#include "common/bannerplacement.h"
#include "tests/config/configfixture.h"
#include "tests/support/pictures.h"
#include "tests/support/virtualdisplay.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>

using namespace rl;
using rltest::countNear;

namespace {

const char* const kChildVariable = "RUNLINE_LIVE_PREVIEW_CHILD";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);

// The second run, on the virtual display: the dialog over the whole screen, the preview on, its
// place written to standard output; it stays until its standard input closes.
class LivePreviewOnDisplay : public rltest::ConfigFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(kChildVariable))
            GTEST_SKIP() << "run by LivePreviewDesktop on a virtual display";
        AgentSettingsRecord profile = rltest::defaultProfile();
        profile.INFORMATIONALBACKGROUND = 8388608; // navy
        profile.INFORMATIONALFOREGROUND = 65535;   // yellow
        profile.MESSAGEFONTFAMILY = QStringLiteral("DejaVu Sans");
        profile.MESSAGEFONTSIZE = 14;
        profile.MESSAGEWIDTHPERCENT = 50;
        profile.YAXISOFFSETPERCENT = 20;
        ConfigFixture::SetUp();
        ASSERT_TRUE(SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), profile));
    }
};

TEST_F(LivePreviewOnDisplay, ShowsThePreviewUntilTold) {
    delete dialog.data();
    dialog = new frmConfig;
    dialog->setGeometry(0, 0, kScreenWidth, kScreenHeight);
    dialog->show();
    QCoreApplication::processEvents();
    dialog->ui->chkLivePreview->click();
    ASSERT_TRUE(dialog->livePreview);
    const QRect g = dialog->livePreview->geometry();
    std::printf("PREVIEW %d %d %d %d\n", g.left(), g.top(), g.width(), g.height());
    std::fflush(stdout);
    QEventLoop loop;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(LivePreviewDesktop, AppearsAboveTheDialogWhereTheProfilePlacesItInItsColours) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    rltest::VirtualDisplay display(kScreenWidth, kScreenHeight);
    if (!display.running())
        GTEST_SKIP() << display.problem().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "ImageMagick's import is not installed";

    QProcess child;
    QProcessEnvironment env = display.environment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LivePreviewOnDisplay.ShowsThePreviewUntilTold")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && !out.contains("PREVIEW ") && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    const QByteArray line = out.mid(out.indexOf("PREVIEW ")).split('\n').value(0);
    const QList<QByteArray> fields = line.split(' ');
    ASSERT_EQ(fields.size(), 5) << out.toStdString();
    const QRect preview(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());

    // 50 % of 1280 pixels, centred; 20 % of 1024 pixels (3072 twips, 204.8 pixels) down.
    EXPECT_EQ(preview.left(), 320);
    EXPECT_EQ(preview.width(), 640);
    EXPECT_EQ(preview.top(), 205);
    EXPECT_GE(preview.height(), 13);

    // Wait for the fade to end and a few steps of the scroll.
    QImage shot;
    const QRect rows(preview.left(), preview.top(), preview.width() - 20, preview.height() - 2);
    const QDeadlineTimer shown(15000);
    while (!shown.hasExpired()) {
        shot = display.screenshot();
        if (!shot.isNull() && countNear(shot, rows, kNavy) + countNear(shot, rows, kYellow) >
                                  rows.width() * rows.height() * 9 / 10 &&
            countNear(shot, rows, kYellow) > 20)
            break;
        QThread::msleep(200);
    }
    child.closeWriteChannel();
    child.waitForFinished(10000);
    ASSERT_FALSE(shot.isNull());
    shot.save(QDir(QDir::tempPath()).filePath(QStringLiteral("runline-live-preview.png")));
    EXPECT_GT(countNear(shot, rows, kYellow), 20);
    EXPECT_EQ(shot.pixelColor(preview.left() + 1, preview.top() + 1), kNavy);
    EXPECT_EQ(shot.pixelColor(preview.right() - 20, preview.top() + 1), kNavy);
    // Around it, the dialog that it stands above.
    EXPECT_NE(shot.pixelColor(preview.left() - 1, preview.top() + 2), kNavy);
    EXPECT_NE(shot.pixelColor(preview.right() + 1, preview.top() + 2), kNavy);
    EXPECT_NE(shot.pixelColor(kScreenWidth / 2, preview.top() - 1), kNavy);
}

} // namespace
