#include "agent/agentcore.h"
#include "agent/frmRunlineAgent.h"
#include "platform/qtplatform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The banner runs all day in every session, so each scroll step must cost next to nothing.
    // A step shifts what the display already shows and sends only the thin strip it uncovers:
    // shared-memory images would save no copying and add a round trip to the display per step.
    // Qt's own event loop wakes less often than GLib's. A user's own choice of either stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    platform::QtPlatformArguments qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    app.setQuitOnLastWindowClosed(false);
    rl::agent::frmRunlineAgent banner;
    if (!banner.core().start(app.arguments().mid(1)))
        return 1;
    return app.exec();
}
