#include "admin/support/frmViewLog.h"

#include "ui_frmViewLog.h"

#include "admin/support/consolelink.h"
#include "common/hourglass.h"
#include "admin/support/richtext.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace rl {
namespace {

/// While the conversion lets pending events run, the administrator's clicks, keys, shortcuts and
/// the close box are held back: a second viewer, an exit or any other menu command could otherwise
/// start in the middle of it. Timers and painting go on.
class UserInputHold : public QObject {
public:
    UserInputHold() { qApp->installEventFilter(this); }
    ~UserInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // Only the window system's close (the close box); the program may still close its own.
            if (event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

QString perUserFile(const QString& name) {
    return QDir(PerUserDataFolder).filePath(name);
}

QString viewLogFailureText(const RunlineError& e) {
    const int n = e.number();
    if (n == ErrPathFileAccess || n == ErrPathNotFound || n == ErrDeviceIO)
        return QStringLiteral(
                   "WARNING: A copy of the Runline Log file could not be successfully taken - please "
                   "ensure you have the appropriate permissions to Create files in '") +
               PerUserDataFolder + QLatin1Char('\'');
    return unexpectedErrorText(e, QStringLiteral("ViewLog"));
}

QString percentText(qsizetype part, qint64 whole) {
    return QString::number(std::lround(100.0 * static_cast<double>(part) / static_cast<double>(whole))) +
           QLatin1Char('%');
}

} // namespace

frmViewLog::frmViewLog(QWidget* parent) : DocumentWindow(parent), ui(std::make_unique<Ui::frmViewLog>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmViewLog"));
    connectCloseButton(ui->cmdOK);
    Form_Load();
}

frmViewLog::~frmViewLog() = default;

void frmViewLog::Form_Load() {
    Proportions = CaptureThisFormProportions(*this);
    WriteTrace(QStringLiteral("Committing current Runline log file in preparation to view"));
    ConsoleUpdateStatus(QStringLiteral("Preparing Runline Log file for viewing..."), 0);
    QString failure;
    {
        Hourglass hourglass;
        try {
            CopyTraceLog(perUserFile(kTraceLogCopyName));
            WriteTrace(QStringLiteral("Copy of log file taken successfully"));
        } catch (const RunlineError& e) {
            failure = viewLogFailureText(e);
        }
    }
    // A failed rendering leaves the earlier ".rt$" in place: showing it would pass an old log off as
    // the current one.
    if (failure.isEmpty() && GenerateRTF()) {
        try {
            Hourglass hourglass;
            const QByteArray rtf = readFileBytes(perUserFile(kTraceLogRtfName));
            showDocument(ui->RichTextBox1, rtf);
        } catch (const RunlineError& e) {
            failure = viewLogFailureText(e);
        }
    }
    if (!failure.isEmpty()) {
        WriteTrace(failure);
        showMessageBox({failure, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
    }
    ConsoleUpdateStatus(QString(), 0);
}

bool frmViewLog::GenerateRTF() {
    const bool tickWasOn = ConsoleHoldTick();
    // A read-back started meanwhile could ask a question that the held input leaves unanswerable.
    const bool refreshWasOn = ConsoleHoldSiteRefresh();
    QString failure;
    {
        Hourglass hourglass;
        UserInputHold hold;
        try {
            const QByteArray bytes = readFileBytes(perUserFile(kTraceLogCopyName));
            const qint64 length = bytes.size();
            qint64 lastReport = seams().monotonicMs();
            const QByteArray rtf = traceLogRtf(splitLines(decodeText(bytes)), [&](qsizetype read) {
                const qint64 now = seams().monotonicMs();
                if (now - lastReport <= 500 || read <= 0 || length <= 0)
                    return;
                ConsoleUpdateStatus(QStringLiteral("Preparing Runline Log file for viewing... ") +
                                        percentText(read, length),
                                    0);
                lastReport = now;
                seams().pumpEvents();
            });
            writeFileBytes(perUserFile(kTraceLogRtfName), rtf);
        } catch (const RunlineError& e) {
            failure = Str(e.number()) + QStringLiteral(" (") + e.description() +
                      QStringLiteral(") occurred in GenerateRTF routine.");
        }
    }
    // The box comes after the hold on the administrator's input, or it could not be answered.
    if (!failure.isEmpty()) {
        WriteTrace(QStringLiteral("ERROR") + failure);
        showMessageBox(
            {QStringLiteral("Unexpected error") + failure, AppTitle, MsgIcon::Critical, MsgButtons::Ok});
    }
    ConsoleRestoreSiteRefresh(refreshWasOn);
    ConsoleRestoreTick(tickWasOn);
    return failure.isEmpty();
}

} // namespace rl
