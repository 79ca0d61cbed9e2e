#include "admin/support/frmInfo.h"

#include "ui_frmInfo.h"

#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/folders.h"

namespace rl {

frmInfo::frmInfo(QWidget* parent) : DocumentWindow(parent), ui(std::make_unique<Ui::frmInfo>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmInfo"));
    connectCloseButton(ui->cmdOK);
    Form_Load();
}

frmInfo::~frmInfo() = default;

void frmInfo::Form_Load() {
    Proportions = CaptureThisFormProportions(*this);
    const QString path = localPath(InfoFileName, platform::programFolder());
    try {
        // The document installed with the program, in a folder only the installer writes.
        showDocument(ui->RichTextBox1, readFileBytes(path));
    } catch (const RunlineError& e) {
        // The window still opens, empty, so the administrator can close it as usual.
        const QString text = QStringLiteral("WARNING: The document '") + path +
                             QStringLiteral("' could not be shown (") + e.description() + QLatin1Char(')');
        WriteTrace(text);
        showMessageBox({text, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
    }
}

} // namespace rl
