#include "agent/agentcore.h"
#include "agent/commandline.h"
#include "agent/frmRunlineAgent.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    rl::agent::frmRunlineAgent banner;
    if (!banner.core().start(rl::agent::joinArguments(app.arguments().mid(1))))
        return 1;
    return app.exec();
}
