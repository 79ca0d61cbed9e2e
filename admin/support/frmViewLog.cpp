#include "admin/support/frmViewLog.h"

#include "ui_frmViewLog.h"

#include "admin/support/consolelink.h"
#include "admin/support/richtext.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace rl {
namespace {

// How often the conversion shows its progress, and how often the window looks how far it has come.
constexpr qint64 kReportEveryMs = 500;
constexpr int kProgressPollMs = 10;

QString perUserFile(const QString& name) {
    return QDir(PerUserDataFolder).filePath(name);
}

QString viewLogFailureText(const RunlineError& e) {
    const int n = e.number();
    // The reason goes with the words: the failure may be the log's (a link in its place) as well
    // as the per-user folder's.
    if (n == ErrPathFileAccess || n == ErrPathNotFound || n == ErrDeviceIO)
        return QStringLiteral(
                   "WARNING: A copy of the Runline Log file could not be successfully taken - please "
                   "ensure you have the appropriate permissions to Create files in '") +
               PerUserDataFolder + QStringLiteral("'\r\n\r\nError ") + QString::number(n) + QStringLiteral(" (") +
               e.description() + QStringLiteral(") copying '") +
               QDir(AllUsersDataFolder).filePath(kTraceLogName) + QStringLiteral("' to '") +
               perUserFile(kTraceLogCopyName) + QLatin1Char('\'');
    return unexpectedErrorText(e, QStringLiteral("ViewLog"));
}

QString percentText(qsizetype part, qint64 whole) {
    return QString::number(std::lround(100.0 * static_cast<double>(part) / static_cast<double>(whole))) +
           QLatin1Char('%');
}

QString earlierLinesNote() {
    return QStringLiteral("(Earlier lines are not shown here: the whole log is in '") +
           QDir::toNativeSeparators(QDir(AllUsersDataFolder).filePath(kTraceLogName)) + QStringLiteral("')");
}

/// Renders the copy into the rendering's file, stored whole or not at all; read is told the
/// characters read so far (line ends not counted) after each piece.
void renderTraceLogCopy(const QString& copyPath, const QString& rtfPath, const QString& note,
                        const std::function<void(qint64 read, qint64 length)>& read) {
    TextLinePieces copy(copyPath);
    WholeFileWriter rtf(rtfPath);
    rtf.write(traceLogRtfHeaderBytes());
    if (!note.isEmpty())
        rtf.write(traceLogRtfLine(note) + "\r\n");
    qint64 characters = 0;
    QStringList lines;
    QByteArray piece;
    while (copy.next(lines)) {
        piece.clear();
        for (const QString& line : lines) {
            characters += line.size();
            piece += traceLogRtfLine(line) + "\r\n";
        }
        rtf.write(piece);
        read(characters, copy.size());
    }
    rtf.write("}\r\n");
    rtf.commit();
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
        UserInputHold hold;
        // The status text is painted before the work begins.
        seams().pumpEvents();
        try {
            CopyStart = CopyTraceLog(perUserFile(kTraceLogCopyName), kShownLogBytes);
            WriteTrace(QStringLiteral("Copy of log file taken successfully"));
        } catch (const RunlineError& e) {
            failure = viewLogFailureText(e);
        } catch (const WaitAbandoned&) {
            // The program is ending: nothing to show.
            ConsoleUpdateStatus(QString(), 0);
            return;
        }
    }
    // A failed rendering leaves the earlier ".rt$" in place: showing it would pass an old log off as
    // the current one.
    if (failure.isEmpty() && GenerateRTF()) {
        try {
            UserInputHold hold;
            showRendering();
        } catch (const RunlineError& e) {
            failure = viewLogFailureText(e);
        } catch (const WaitAbandoned&) {
            // The program is ending: nothing to show.
        }
    }
    if (!failure.isEmpty()) {
        WriteTrace(failure);
        showMessageBox({failure, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
    }
    ConsoleUpdateStatus(QString(), 0);
}

void frmViewLog::showRendering() {
    // The document is built away from the window's thread and from any view, so nothing is laid out
    // while it grows; the box then lays out only the lines in view, as they come into view.
    const QString rtfPath = perUserFile(kTraceLogRtfName);
    const QFont font = ui->RichTextBox1->font();
    QThread* const windowThread = thread();
    const std::shared_ptr<QTextDocument> document = waitOffThread([rtfPath, font, windowThread] {
        auto built = std::make_unique<QTextDocument>();
        built->setUndoRedoEnabled(false);
        built->setDefaultFont(font);
        LinePieceReader rendering(rtfPath);
        readRtf([&rendering](QByteArray& piece) { return rendering.next(piece); }, *built);
        built->setDocumentLayout(new QPlainTextDocumentLayout(built.get()));
        built->moveToThread(windowThread);
        // A document the box never took (the wait was abandoned) goes on the window's thread.
        return std::shared_ptr<QTextDocument>(built.release(), [](QTextDocument* unused) {
            if (!unused->parent())
                unused->deleteLater();
        });
    });
    QPlainTextEdit* const box = ui->RichTextBox1;
    document->setParent(box);
    box->setDocument(document.get());
    box->moveCursor(QTextCursor::Start);
}

bool frmViewLog::GenerateRTF() {
    QString failure;
    bool abandoned = false;
    {
        UserInputHold hold;
        // The rendering is made and stored away from the window's thread, which only reads how far
        // it has come (the worker touches nothing of the window's) and shows it twice a second.
        struct Progress {
            std::atomic<qint64> read{0};
            std::atomic<qint64> length{0};
        };
        const auto progress = std::make_shared<Progress>();
        qint64 lastReport = seams().monotonicMs();
        QTimer poll;
        poll.setInterval(kProgressPollMs);
        connect(&poll, &QTimer::timeout, this, [progress, &lastReport] {
            const qint64 read = progress->read.load();
            const qint64 length = progress->length.load();
            const qint64 now = seams().monotonicMs();
            if (now - lastReport <= kReportEveryMs || read <= 0 || length <= 0)
                return;
            ConsoleUpdateStatus(QStringLiteral("Preparing Runline Log file for viewing... ") + percentText(read, length),
                                0);
            lastReport = now;
        });
        poll.start();
        try {
            waitOffThread([copyPath = perUserFile(kTraceLogCopyName), rtfPath = perUserFile(kTraceLogRtfName),
                           note = CopyStart > 0 ? earlierLinesNote() : QString(),
                           progress] {
                renderTraceLogCopy(copyPath, rtfPath, note, [progress](qint64 read, qint64 length) {
                    progress->length.store(length);
                    progress->read.store(read);
                });
            });
        } catch (const RunlineError& e) {
            failure = Str(e.number()) + QStringLiteral(" (") + e.description() +
                      QStringLiteral(") occurred in GenerateRTF routine.");
        } catch (const WaitAbandoned&) {
            abandoned = true;
        }
    }
    if (abandoned)
        return false;
    // The box comes after the hold on the administrator's input, or it could not be answered.
    if (!failure.isEmpty()) {
        WriteTrace(QStringLiteral("ERROR") + failure);
        showMessageBox(
            {QStringLiteral("Unexpected error") + failure, AppTitle, MsgIcon::Critical, MsgButtons::Ok});
    }
    return failure.isEmpty();
}

} // namespace rl
