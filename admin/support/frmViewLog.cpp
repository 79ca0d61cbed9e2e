#include "admin/support/frmViewLog.h"

#include "ui_frmViewLog.h"

#include "admin/support/consolelink.h"
#include "admin/support/richtext.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/hourglass.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QThread>

#include <cmath>
#include <memory>
#include <utility>

namespace rl {
namespace {

// How often the conversion lets the window handle its events, and how often it shows its progress.
constexpr qint64 kPumpEveryMs = 40;
constexpr qint64 kReportEveryMs = 500;
// The copy is rendered a piece of this size at a time.
constexpr qint64 kPieceBytes = 256 * 1024;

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

/// While the viewer prepares its document the main window goes on painting and running its timers,
/// but its preview and its Site refresh wait (a read-back could ask a question that the held input
/// leaves unanswerable), and the administrator's input is held back.
class PreparationHold {
public:
    PreparationHold() : tickWasOn_(ConsoleHoldTick()), refreshWasOn_(ConsoleHoldSiteRefresh()) {}
    ~PreparationHold() {
        ConsoleRestoreSiteRefresh(refreshWasOn_);
        ConsoleRestoreTick(tickWasOn_);
    }
    PreparationHold(const PreparationHold&) = delete;
    PreparationHold& operator=(const PreparationHold&) = delete;

private:
    bool tickWasOn_;
    bool refreshWasOn_;
    Hourglass hourglass_;
    UserInputHold input_;
};

/// The newest part of the rendering, as a rendering of its own: the header, the line saying where
/// the rest is (note), and the last lines that fit in maxBytes; the whole rendering when it fits.
/// It is read a piece of whole lines at a time, so its bytes are never held whole beside the
/// document they become.
class ShownPartOfRendering {
public:
    ShownPartOfRendering(const QString& rtfPath, qint64 maxBytes, const QString& note)
        : path_(rtfPath), file_(rtfPath) {
        if (!file_.open(QIODevice::ReadOnly))
            throw fileError(file_, path_);
        const qint64 size = file_.size();
        if (size <= maxBytes)
            return;
        if (!file_.seek(size - maxBytes))
            throw fileError(file_, path_);
        // The part starts after the first line end it holds, at a whole line of the rendering.
        const QByteArray cut = file_.readLine();
        check();
        if (!cut.endsWith('\n'))
            carry_ = cut;
        opening_ = traceLogRtfHeaderBytes() + traceLogRtfLine(note) + "\r\n";
    }

    bool next(QByteArray& piece) {
        if (!opening_.isEmpty()) {
            piece = std::exchange(opening_, QByteArray());
            return true;
        }
        piece = std::exchange(carry_, QByteArray());
        while (!file_.atEnd()) {
            piece += file_.read(kShownPieceBytes);
            check();
            const qsizetype lineEnd = piece.lastIndexOf('\n');
            if (lineEnd >= 0) {
                carry_ = piece.sliced(lineEnd + 1);
                piece.truncate(lineEnd + 1);
                return true;
            }
        }
        return !piece.isEmpty();
    }

private:
    static constexpr qint64 kShownPieceBytes = 64 * 1024;

    void check() {
        if (file_.error() != QFileDevice::NoError)
            throw fileError(file_, path_);
    }

    QString path_;
    QFile file_;
    QByteArray opening_;
    QByteArray carry_;
};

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
        PreparationHold hold;
        // The status text is painted before the work begins.
        seams().pumpEvents();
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
            PreparationHold hold;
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
    const QString note = QStringLiteral("(Earlier lines are not shown here: the whole log is in '") +
                         QDir::toNativeSeparators(QDir(AllUsersDataFolder).filePath(kTraceLogName)) +
                         QStringLiteral("')");
    const std::shared_ptr<QTextDocument> document = waitOffThread([rtfPath, font, windowThread, note] {
        auto built = std::make_unique<QTextDocument>();
        built->setUndoRedoEnabled(false);
        built->setDefaultFont(font);
        ShownPartOfRendering shown(rtfPath, kShownRenderingBytes, note);
        readRtf([&shown](QByteArray& piece) { return shown.next(piece); }, *built);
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
    {
        PreparationHold hold;
        try {
            TextLinePieces copy(perUserFile(kTraceLogCopyName), kPieceBytes);
            WholeFileWriter rtf(perUserFile(kTraceLogRtfName));
            rtf.write(traceLogRtfHeaderBytes());
            // The copy took its moment: the window catches up before the rendering starts.
            seams().pumpEvents();
            const qint64 length = copy.size();
            qsizetype read = 0;
            qint64 lastReport = seams().monotonicMs();
            qint64 lastPump = lastReport;
            QStringList lines;
            QByteArray piece;
            while (copy.next(lines)) {
                piece.clear();
                for (const QString& line : lines) {
                    read += line.size();
                    piece += traceLogRtfLine(line) + "\r\n";
                    // The window handles its events several times a second, the progress shows
                    // twice a second.
                    const qint64 now = seams().monotonicMs();
                    if (now - lastPump < kPumpEveryMs)
                        continue;
                    if (now - lastReport > kReportEveryMs && read > 0 && length > 0) {
                        ConsoleUpdateStatus(QStringLiteral("Preparing Runline Log file for viewing... ") +
                                                percentText(read, length),
                                            0);
                        lastReport = now;
                    }
                    lastPump = now;
                    seams().pumpEvents();
                }
                rtf.write(piece);
            }
            rtf.write("}\r\n");
            rtf.commit();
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
    return failure.isEmpty();
}

} // namespace rl
