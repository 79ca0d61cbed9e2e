#include "admin/config/frmConfig.h"
#include "admin/console/formregistry.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/deploy/frmDeploy.h"
#include "admin/deploy/wizarddirectory.h"
#include "admin/support/frmAbout.h"
#include "admin/support/frmInfo.h"
#include "admin/support/frmUpload.h"
#include "admin/support/frmViewLog.h"
#include "admin/support/frmViewMessageLog.h"
#include "admin/support/frmWelcome.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "platform/qtplatform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The live preview and the windows that place themselves need an X window manager.
    platform::QtPlatformArguments qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    // A fault of the program itself goes to the trace log as well as to the error output.
    rl::seams().programFault = [](const QString& text) {
        qCritical("%s", qUtf8Printable(text));
        rl::WriteTrace(text);
    };
    // The windows of the other parts of the console register here; a window that is not
    // registered leaves its menu item disabled.
    rl::registerForm(QStringLiteral("frmInfo"), [] { return new rl::frmInfo; });
    rl::registerForm(QStringLiteral("frmViewLog"), [] { return new rl::frmViewLog; });
    rl::registerForm(QStringLiteral("frmViewMessageLog"), [] { return new rl::frmViewMessageLog; });
    rl::registerForm(QStringLiteral("frmDeploy"), [] { return new rl::frmDeploy; });
    rl::registerWizardDirectory();
    rl::registerForm(QStringLiteral("frmUpload"), [] { return new rl::frmUpload; });
    rl::registerForm(QStringLiteral("frmWelcome"), [] { return new rl::frmWelcome; });
    rl::registerForm(QStringLiteral("frmAbout"), [] { return new rl::frmAbout; });
    rl::frmRunlineAdmin window;
    rl::registerForm(QStringLiteral("frmConfig"), [&window] { return new rl::frmConfig(&window); });
    window.Form_Load();
    return app.exec();
}
