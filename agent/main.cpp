#include "agent/agentcore.h"
#include "agent/bannerview.h"
#include "agent/commandline.h"

#include <QApplication>
#include <QScreen>

namespace {

// Stands in for the banner window until it is built: the poll runs and logs, nothing is drawn.
class StandInBanner : public rl::agent::BannerView {
public:
    int EnumMonitors() override { return static_cast<int>(QGuiApplication::screens().size()); }
    double twipsPerPixelY() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? 1440.0 / screen->logicalDotsPerInchY() : 15.0;
    }
    void prepareWindow() override {}
    void makeTopMost() override {}
    void fade(bool) override {}
    void hideBanner() override {}
    void showPoll(bool) override {}
    void RemoveTrayIcon() override {}
    void PositionMe() override {}
    void applyColours(qint64, qint64) override {}
    void applyCaption(const QString&) override {}
    void applyFont(const QString&, float) override {}
    void applyLogo(const QImage&) override {}
    int textHeightPixels() const override { return 15; }
    int scrollAreaInnerWidth() const override { return 0; }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    StandInBanner banner;
    rl::agent::AgentCore core(banner);
    if (!core.start(rl::agent::joinArguments(app.arguments().mid(1))))
        return 1;
    return app.exec();
}
