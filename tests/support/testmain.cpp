// The main of every test program: a real QApplication on the offscreen platform, and before
// every test the seams and both programs' globals as a fresh program has them, with message boxes
// answered and popup menus dismissed (a test that forgets to script one must not hang on a modal box).

#include "agent/agentglobals.h"
#include "common/globals.h"
#include "common/makerweb.h"
#include "common/seams.h"
#include "common/tooltip.h"
#include "common/transfers.h"
#include "tests/support/process.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class ResetBetweenTests : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        rl::resetSeams();
        rl::resetConsoleGlobals();
        rl::agent::resetAgentGlobals();
        rl::resetToolTips();
        rl::resetTransferSettings();
        // A test that reaches the update check without a server of its own must not look up the
        // maker's host: a loopback port where nothing listens answers "connect failed" at once.
        rl::UpdateVersionFileUrl = QStringLiteral("http://127.0.0.1:9/downloads/runline/runline.version");
        // Nor send a diagnostics bundle to the maker's upload server.
        rl::resetMakerSupportSettings();
        rl::MakerUploadServer = QStringLiteral("127.0.0.1:9");
        rl::seams().messageBox = [](const rl::MessageBoxRequest&) { return rl::MsgAnswer::Ok; };
        rl::seams().openDocument = [](const QString&) { return true; };
        rl::seams().exitProgram = [](int) {};
        rl::seams().popupMenu = [](QMenu&, const QPoint&) -> QAction* { return nullptr; };
        rl::seams().openFileName = [](const rl::FileDialogRequest&) { return QString(); };
        rl::seams().chooseColour = [](const QColor&) { return std::optional<QColor>(); };
        rl::seams().programFault = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    }
};

} // namespace

int main(int argc, char** argv) {
    // Test traffic goes to the servers the tests start on this machine, never through a proxy the
    // developer's shell names: the proxy tests name their own recording proxy.
    for (const char* name : rltest::kProxyVariables)
        qunsetenv(name);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);
    return RUN_ALL_TESTS();
}
