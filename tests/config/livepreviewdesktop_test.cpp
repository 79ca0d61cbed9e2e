// The live preview on a virtual X display (Xvfb): this test program runs itself a second time on
// that display, where the configuration dialog covers the screen and turns its live preview on;
// a screenshot then shows the preview above the dialog where the profile places it, in its
// colours. Skipped when Xvfb or ImageMagick's import is missing. Under mutter as the window
// manager the preview stays on top of another program's maximized window, also once its
// "Offset from top" has moved it.

#include "admin/config/frmLivePreview.h"
#include "common/bannerplacement.h"
#include "tests/config/configfixture.h"
#include "tests/support/pictures.h"
#include "tests/support/virtualdisplay.h"
#include "tests/support/windowmanager.h"

#include <QCheckBox>
#include <QProcess>
#include <QSlider>
#include <QTest>

#include <cstdio>

using namespace rl;
using rltest::countNear;

namespace {

const char* const kChildVariable = "RUNLINE_LIVE_PREVIEW_CHILD";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);

// The second run, on the virtual display: the dialog (over the whole screen unless a window
// manager places it), the preview on, its place written to standard output; a line "MOVE" on its
// standard input sets "Offset from top" to 50 % and writes the new place; it stays until its
// standard input closes.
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
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("wm"))
        dialog->move(0, 0);
    else
        dialog->setGeometry(0, 0, kScreenWidth, kScreenHeight);
    dialog->show();
    QCoreApplication::processEvents();
    dialog->ui->chkLivePreview->click();
    ASSERT_TRUE(dialog->livePreview);
    const auto tellPlace = [this] {
        const QRect g = dialog->livePreview->geometry();
        std::printf("PREVIEW %d %d %d %d\n", g.left(), g.top(), g.width(), g.height());
        std::fflush(stdout);
    };
    tellPlace();
    rltest::answerStandardInput(
        [&](const QByteArray& line) {
            if (line != "MOVE")
                return false;
            const int top = dialog->livePreview->geometry().top();
            dialog->ui->sliderVertical->setValue(50);
            if (dialog->livePreview &&
                QTest::qWaitFor([&] { return dialog->livePreview->geometry().top() != top; }, 10000))
                tellPlace();
            return true;
        },
        60000);
}

// Starts the second run in this environment and reads the preview's place from it.
class PreviewChild {
public:
    explicit PreviewChild(QProcessEnvironment env, const QString& mode) {
        env.insert(QString::fromLatin1(kChildVariable), mode);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=LivePreviewOnDisplay.ShowsThePreviewUntilTold")});
    }
    ~PreviewChild() {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            rltest::stopProcess(process);
    }
    PreviewChild(const PreviewChild&) = delete;
    PreviewChild& operator=(const PreviewChild&) = delete;

    /// The next place the second run writes; a null rectangle when none came.
    QRect nextPlace() {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !out_.contains("PREVIEW ") && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            out_ += process.readAllStandardOutput();
        }
        const qsizetype at = out_.indexOf("PREVIEW ");
        if (at < 0)
            return {};
        const QByteArray line = out_.mid(at).split('\n').value(0);
        out_ = out_.mid(at + line.size());
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 5)
            return {};
        return QRect(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
    }
    QString output() const { return QString::fromUtf8(out_); }

    QProcess process;

private:
    QByteArray out_;
};

TEST(LivePreviewDesktop, AppearsAboveTheDialogWhereTheProfilePlacesItInItsColours) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    rltest::VirtualDisplay display(kScreenWidth, kScreenHeight);
    if (!display.running())
        GTEST_SKIP() << display.problem().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "ImageMagick's import is not installed";

    PreviewChild child(display.environment(), QStringLiteral("1"));
    ASSERT_TRUE(child.process.waitForStarted(10000));
    const QRect preview = child.nextPlace();
    ASSERT_FALSE(preview.isNull()) << child.output().toStdString();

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

// The preview in a session under mutter, above a maximized window of another program: where it
// asked to be and on top, then once more after "Offset from top" has moved it.
void expectOnTopUnder(const rltest::Mutter& mutter) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const rltest::XWindows windows(mutter.environment());
    const rltest::MaximizedWindow other(QStringLiteral(RUNLINE_TEST_WINDOW_BIN), mutter.environment(),
                                        QStringLiteral("Another program"));
    ASSERT_FALSE(other.id().isEmpty()) << "the other program's window was not maximized";

    // The console starts on Qt's X platform wherever there is an X display; this test program
    // is told so.
    QProcessEnvironment env = mutter.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    PreviewChild child(env, QStringLiteral("wm"));
    ASSERT_TRUE(child.process.waitForStarted(10000));
    // The dialog stands at the top left; a click in the bottom right corner reaches the other window.
    const QPoint clickAt(kScreenWidth - 20, kScreenHeight - 20);
    // 50 % of 1280 pixels, centred; 20 % of 1024 pixels down, then 50 %.
    for (const QPoint where : {QPoint(320, 205), QPoint(320, 512)}) {
        SCOPED_TRACE(where.y());
        const QRect asked = child.nextPlace();
        ASSERT_EQ(asked.topLeft(), where) << child.output().toStdString();
        const QString preview = windows.waitUntilPlaced(QStringLiteral("Runline Live Preview"), where);
        ASSERT_FALSE(preview.isEmpty()) << "no opaque preview where it asked to be: "
                                        << windows.describe(QStringLiteral("Runline Live Preview")).toStdString();
        EXPECT_EQ(windows.onTopProblem(preview, where, other.id(), clickAt), QString());
        child.process.write("MOVE\n");
    }
}

TEST(LivePreviewUnderMutter, OnX11StaysOnTopOfAMaximizedWindowAndFollowsTheOffsetFromTop) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    rltest::VirtualDisplay display(kScreenWidth, kScreenHeight);
    if (!display.running())
        GTEST_SKIP() << display.problem().toStdString();
    const rltest::Mutter mutter(display);
    if (!mutter.running())
        GTEST_SKIP() << mutter.problem().toStdString();
    expectOnTopUnder(mutter);
}

TEST(LivePreviewUnderMutter, OnWaylandStaysOnTopOfAMaximizedWindowAndFollowsTheOffsetFromTop) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    const rltest::Mutter mutter(kScreenWidth, kScreenHeight);
    if (!mutter.running())
        GTEST_SKIP() << mutter.problem().toStdString();
    expectOnTopUnder(mutter);
}

} // namespace
