#include "admin/support/frmUpload.h"

#include "ui_frmUpload.h"

#include "admin/data/sitesfile.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/makerweb.h"
#include "common/mcf.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/site.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "common/tooltip.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "common/userinputhold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QUrl>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace rl {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kProcedure = QStringLiteral("butUpload");
constexpr float kPauseSeconds = 0.2f;

// The console's internet settings for a transfer on a worker thread: its warnings are kept for the
// window's thread to trace once the transfer is back.
struct WorkerContext {
    std::shared_ptr<QStringList> warnings = std::make_shared<QStringList>();
    InternetContext context = keepingWarnings(consoleInternetContext(), warnings);

    void trace() const {
        for (const QString& line : std::as_const(*warnings))
            WriteTrace(line);
    }
};

// What a worker reports for the window (a status line, the FTP progress), applied on the window's
// thread in the order it was posted. The worker holds only this, never the window: the posts go to
// the application object, which outlives every worker, and the window is looked at only there, on
// its own thread. What the worker posted before its end is shown before its wait returns (the end
// is posted after it, to the same thread).
class FormPosts {
public:
    /// Made on the window's thread.
    explicit FormPosts(frmUpload* form)
        : app_(QCoreApplication::instance()), form_(std::make_shared<const QPointer<frmUpload>>(form)) {}

    /// On the worker: apply(frmUpload&) is to run on the window's thread, unless the window is gone.
    template <typename Apply>
    void operator()(Apply apply) const {
        QMetaObject::invokeMethod(
            app_,
            [form = form_, apply = std::move(apply)] {
                if (*form)
                    apply(**form);
            },
            Qt::QueuedConnection);
    }

private:
    QCoreApplication* app_;
    std::shared_ptr<const QPointer<frmUpload>> form_;
};

// "name" or "name:port" of the maker's upload server; port 21 when none.
std::pair<QString, int> uploadServer() {
    const QUrl url(QStringLiteral("ftp://") + MakerUploadServer);
    return {url.host(), url.port(21)};
}

QString failedCall(platform::inet::FtpStage stage) {
    switch (stage) {
    case platform::inet::FtpStage::Connect:
        return QStringLiteral("InternetConnect");
    case platform::inet::FtpStage::Folder:
        return QStringLiteral("FTPSetCurrentDirectory");
    case platform::inet::FtpStage::Put:
        return QStringLiteral("FTPPutFile");
    }
    return {};
}

} // namespace

frmUpload::frmUpload(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmUpload>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmUpload"));

    const char* methods[] = {"EMail", "FTP"};
    for (int i = 0; i < 2; ++i) {
        OptionMethod[i] = new QRadioButton(QString::fromLatin1(methods[i]), ui->frameMethod);
        OptionMethod[i]->setObjectName(QStringLiteral("OptionMethod(%1)").arg(i));
        ui->layoutMethod->addWidget(OptionMethod[i]);
        connect(OptionMethod[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                OptionMethod_Click(i);
        });
    }
    ui->layoutMethod->addStretch();
    connect(ui->lstUpload, &QListWidget::itemChanged, this, [this] { lstUpload_ItemCheck(); });
    connect(ui->butUpload, &QPushButton::clicked, this, &frmUpload::butUpload_Click);
    connect(ui->butExit, &QPushButton::clicked, this, &frmUpload::butExit_Click);

    ShowToolTipOnMouseMove(this, ui->butUpload, QStringLiteral("Upload"),
                           QStringLiteral("Upload the selected items to Quillmere"));
    ShowToolTipOnMouseMove(this, ui->butExit, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface"));
    ShowToolTipOnMouseMove(
        this, OptionMethod[0], QStringLiteral("Send Items via EMail"),
        QStringLiteral("Use your EMail client to send a compressed version of the selected data") + kCrLf +
            QStringLiteral("to Quillmere."));
    ShowToolTipOnMouseMove(
        this, OptionMethod[1], QStringLiteral("Send Items via FTP"),
        QStringLiteral("Use FTP to upload a compressed version of the selected data directly") + kCrLf +
            QStringLiteral("to Quillmere."));
    const QString listTip =
        QStringLiteral("Select the items you wish to upload to Quillmere; this allows us to analyse") +
        kCrLf +
        QStringLiteral("any software errors that have occurred in order to improve Runlines reliability") +
        kCrLf + QStringLiteral("in future releases or to provide work-arounds specific to you") + kCrLf +
        kCrLf +
        QStringLiteral("Note that all uploaded data is treated in the strictest confidence and will never") +
        kCrLf + QStringLiteral("be shared with 3rd parties");
    ShowToolTipOnMouseMove(
        this, ui->lstUpload, QStringLiteral("Items to Upload"), [listTip] { return listTip; },
        ui->lstUpload->viewport());

    Form_Load();
}

frmUpload::~frmUpload() = default;

void frmUpload::Form_Load() {
    ui->labTitle->setText(QStringLiteral("Please confirm data to send to Quillmere - note that all data are "
                                         "compressed prior to transfer and are only "
                                         "used to help improve Runline. Your data and details will be "
                                         "treated in the strictest confidence and never "
                                         "released to third parties."));
    OptionMethod[0]->setChecked(true);
    OptionMethod_Click(0);
    FillUploadList();
    ui->lstUpload->setCurrentRow(0);
}

void frmUpload::FillUploadList() {
    const QSignalBlocker blocker(ui->lstUpload);
    ui->lstUpload->clear();
    items_ = uploadItems();
    for (const UploadItem& entry : std::as_const(items_)) {
        auto* item = new QListWidgetItem(entry.text, ui->lstUpload);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    lstUpload_ItemCheck();
}

void frmUpload::UploadStatus(const QString& text) {
    ui->labStatus->setText(text);
    ui->labStatus->repaint();
    emit statusShown(text);
}

void frmUpload::OptionMethod_Click(int index) {
    const bool ftp = index == 1;
    ui->txtMessage->setEnabled(ftp);
    ui->txtEMail->setEnabled(ftp);
    ui->butUpload->setText(ftp ? QStringLiteral("FTP Data...") : QStringLiteral("EMail Data..."));
    ui->lstUpload->setFocus();
}

void frmUpload::lstUpload_ItemCheck() {
    ui->frameToUpload->setTitle(QStringLiteral("Items to upload ..."));
    bool anyTicked = false;
    for (int i = 0; i < ui->lstUpload->count(); ++i)
        anyTicked = anyTicked || ui->lstUpload->item(i)->checkState() == Qt::Checked;
    ui->butUpload->setEnabled(anyTicked && !sending_);
}

void frmUpload::butExit_Click() {
    close();
}

void frmUpload::closeEvent(QCloseEvent* event) {
    // The sending's waits keep the window's events running; it ends before the window does.
    if (sending_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmUpload::reject() {
    if (!sending_)
        QDialog::reject();
}

void frmUpload::setSending(bool on) {
    sending_ = on;
    ui->butExit->setEnabled(!on);
    ui->frameMethod->setEnabled(!on);
    ui->frameOptional->setEnabled(!on);
    ui->frameToUpload->setEnabled(!on);
    if (on)
        ui->butUpload->setEnabled(false);
    else
        lstUpload_ItemCheck();
}

void frmUpload::butUpload_Click() {
    if (sending_)
        return;
    setSending(true);
    try {
        sendBundle();
    } catch (const WaitAbandoned&) {
        // The program is ending under the sending.
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const RunlineError*>(&e);
        const QString text =
            failure ? unexpectedErrorText(*failure, kProcedure)
                    : unexpectedErrorText(ErrInvalidCall, QString::fromLocal8Bit(e.what()), 0, kProcedure);
        WriteTrace(text);
        showMessageBox({text, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
    }
    setSending(false);
}

void frmUpload::sendBundle() {
    QList<int> ticked;
    for (int i = 0; i < ui->lstUpload->count(); ++i)
        if (ui->lstUpload->item(i)->checkState() == Qt::Checked)
            ticked << i;
    notCopied_.clear();

    // Copying, fetching and compressing run off the window's thread, the console held meanwhile.
    std::optional<UserInputHold> hold(std::in_place);
    // 1. The trace log, copied while it is closed.
    if (ticked.contains(kItemTraceLog)) {
        WriteTrace(QStringLiteral("Committing current Runline log file in preparation to upload"));
        try {
            CopyTraceLog(QDir(PerUserDataFolder).filePath(kTraceLogCopyName));
            WriteTrace(QStringLiteral("Copy of log file taken successfully"));
        } catch (const RunlineError& e) {
            // No log (tracing could not start): the item is left out, as any missing file is.
            // A log that cannot be copied is left out too, and said so; the rest goes on.
            if (e.number() != ErrFileNotFound)
                noteNotCopied(kTraceLogName, e);
            ticked.removeAll(kItemTraceLog);
        }
    }
    // 2. What every active Site shows now.
    if (ticked.contains(kItemSiteMessageFiles))
        copySiteMessageFiles();
    // 3. and 4. The comments and the archive.
    const QString archivePath = buildArchive(ticked);
    hold.reset();
    // 5. to 7. Off it goes.
    UploadStatus(QStringLiteral("Please confirm upload..."));
    TotalSize = QFileInfo(archivePath).size();
    if (OptionMethod[0]->isChecked()) {
        const MsgAnswer answer =
            showMessageBox({QStringLiteral("Total size of compressed data to mail to Quillmere is ") +
                                groupedNumber(TotalSize) +
                                QStringLiteral(" bytes\n\nIs it ok to continue and create a new email?"),
                            AppTitle, MsgIcon::Question, MsgButtons::YesNo});
        if (answer == MsgAnswer::Yes)
            sendByMail(archivePath);
        else
            UploadStatus(QStringLiteral("EMailing of compressed data was cancelled"));
    } else {
        const MsgAnswer answer =
            showMessageBox({QStringLiteral("Total size of compressed data to upload to Quillmere is ") +
                                groupedNumber(TotalSize) + QStringLiteral(" bytes") + kCrLf + kCrLf +
                                QStringLiteral("Is it ok to start the upload?"),
                            AppTitle, MsgIcon::Question, MsgButtons::YesNo});
        if (answer == MsgAnswer::Yes)
            sendByFtp(archivePath);
        else
            UploadStatus(QStringLiteral("Upload of data was cancelled"));
    }
}

void frmUpload::copySiteMessageFiles() {
    WriteTrace(QStringLiteral("Retrieving remote MCF copies..."));
    const QList<Site> records = ReadSitesRecords();
    for (int i = 0; i < records.size(); ++i) {
        const Site& site = records[i];
        WriteTrace(QStringLiteral(" Read detail for office: '") + site.Name + QLatin1Char('\''));
        if (site.Status.toLower() != QLatin1String("active"))
            continue;
        // One Site that cannot be reached does not stop the bundle.
        try {
            UploadStatus(QStringLiteral("Retrieving remote MCF for '") + site.Name + QStringLiteral("' ..."));
            const QString copy = QDir(PerUserDataFolder).filePath(siteCopyName(i + 1));
            const QString type = site.DownloadType.trimmed();
            if (type == QLatin1String("0")) {
                // As far as a message file can go: a larger file is no message file, and no reader takes more.
                // A share that hangs keeps only this wait, never the window, as the read-back does.
                const QString folder = localPath(site.DownloadLocation);
                // The file is read without following a link in its place: the share is written by
                // many people, and a link there would carry any file of this machine into the bundle.
                const std::optional<QByteArray> bytes = waitOffThread([folder]() -> std::optional<QByteArray> {
                    if (const auto file = existingFileNoCase(folder, mcf::kFileName))
                        return readFileBytesNoLink(*file, mcf::kMaxShareFileBytes);
                    return std::nullopt;
                });
                if (bytes)
                    writeFileBytes(copy, *bytes);
            } else if (type == QLatin1String("1") || type == QLatin1String("2")) {
                const WorkerContext worker;
                const QString url = fileInLocation(site.DownloadLocation, mcf::kFileName);
                const QString answer =
                    waitOffThread([context = worker.context, url] { return GetHTTPFile(context, url); });
                worker.trace();
                writeFileBytes(copy, (fetchedCopyText(answer) + kCrLf).toUtf8());
            }
        } catch (const RunlineError& e) {
            // A file that cannot be read or kept (a folder or a link in its place, a share that
            // fails) is a case of its own, told by its own warning, not an unexpected error.
            // A copy of an earlier sending would stand in the archive as what the Site shows now.
            QFile::remove(QDir(PerUserDataFolder).filePath(siteCopyName(i + 1)));
            noteNotCopied(mcf::kFileName + QStringLiteral(" of Site '") + site.Name + QLatin1Char('\''), e);
        }
    }
}

void frmUpload::noteNotCopied(const QString& what, const RunlineError& error) {
    const QString line = notCopiedLine(what, error);
    WriteTrace(QStringLiteral("WARNING: ") + line);
    notCopied_ << line;
}

QString frmUpload::buildArchive(const QList<int>& ticked) {
    const QString archivePath = QDir(PerUserDataFolder).filePath(archiveName(localNow()));
    // What goes in, each read on the worker as its status shows: an item that cannot be read (a
    // link, a folder, a file of another user's) is left out and named in the comments; the rest
    // is built.
    struct Step {
        QString status;
        QString name;
        std::function<std::optional<platform::zip::NewMember>()> read;
    };
    QList<Step> steps;
    for (int index : ticked) {
        if (index == kItemSiteMessageFiles)
            continue;
        const UploadItem item = items_[index];
        const QString folder = item.perUser ? PerUserDataFolder : AllUsersDataFolder;
        steps.append({QStringLiteral("Compressing '") + item.fileName + QStringLiteral("'..."), item.fileName,
                      [index, item, folder] { return archiveMember(index, item, folder); }});
    }
    if (ticked.contains(kItemSiteMessageFiles)) {
        int n = 0;
        // Our own copies in the user's own folder, none larger than a message file read.
        for (const QString& path : siteCopies()) {
            const QString name = QFileInfo(path).fileName();
            steps.append({QStringLiteral("Compressing MCF file") + Str(++n), name, [name, path] {
                              return std::optional<platform::zip::NewMember>(
                                  platform::zip::NewMember{name, path, readFileBytesNoLink(path)});
                          }});
        }
    }

    struct Read {
        QList<platform::zip::NewMember> members;
        QList<std::pair<QString, RunlineError>> failures;
    };
    const Read read = waitOffThread([steps, post = FormPosts(this)] {
        Read out;
        for (const Step& step : steps) {
            post([text = step.status](frmUpload& form) { form.UploadStatus(text); });
            try {
                if (auto member = step.read())
                    out.members << std::move(*member);
            } catch (const RunlineError& e) {
                out.failures.append({step.name, e});
            }
            SleepSeconds(kPauseSeconds);
        }
        return out;
    });
    for (const auto& [name, error] : read.failures)
        noteNotCopied(name, error);

    // The comments, with what was left out; the archive takes them as written.
    const QByteArray comments = joinLinesCrlf(
        QStringList{lineSafe(ui->txtEMail->text()), lineSafe(ui->txtMessage->toPlainText())} + notCopied_);
    const QString commentsPath = QDir(PerUserDataFolder).filePath(kUploadCommentsFile);
    writeFileBytes(commentsPath, comments);
    QList<platform::zip::NewMember> members{{kUploadCommentsFile, commentsPath, comments}};
    members += read.members;
    waitOffThread([members, archivePath] { writeZipArchive(archivePath, members); });
    return archivePath;
}

void frmUpload::sendByMail(const QString& archivePath) {
    UploadStatus(QStringLiteral("EMail client launched..."));
    if (!ShellOpen(uploadMailLink(MakerSupportAddress, archivePath)))
        // Without a mail client nothing opens: say where the archive is rather than seem to succeed.
        UploadStatus(QStringLiteral("No EMail client could be launched - please mail '") +
                     QDir::toNativeSeparators(archivePath) + QStringLiteral("' to ") + MakerSupportAddress);
}

namespace {

/// What the window says about an upload that failed: its status line, and the box's heading and
/// reason.
struct FtpFailureText {
    QString status;
    QString heading;
    QString reason;
};

FtpFailureText ftpFailureText(const platform::inet::FtpReply& reply) {
    using platform::inet::FtpStage;
    switch (reply.stage) {
    case FtpStage::Connect:
        return {
            QStringLiteral("Failed to connect to Quillmere !"),
            QStringLiteral("Connection to Quillmere failed!"),
            QStringLiteral("This may be due to Firewall restrictions, incorrect Proxy settings or a problem "
                           "with the Quillmere web site itself.")};
    case FtpStage::Folder:
        // Connected but nothing sent: the upload is no success.
        return {QStringLiteral("Failed to change to the uploads directory on Quillmere !"),
                QStringLiteral("Changing to the uploads directory on Quillmere failed!"),
                QStringLiteral("The Quillmere web site refused the directory; nothing was uploaded.")};
    case FtpStage::Put:
        break;
    }
    // Everything went; only the confirmation did not come back.
    if (reply.noFinalReply)
        return {
            QStringLiteral("No confirmation of the upload came from Quillmere !"),
            QStringLiteral("Quillmere did not confirm the upload!"),
            QStringLiteral("The whole file was sent, but no final reply came from the Quillmere web site in "
                           "the time allowed, so whether it stored the file is not known.")};
    return {QStringLiteral("Failed to upload the compressed data to Quillmere !"),
            QStringLiteral("Uploading the compressed data to Quillmere failed!"),
            QStringLiteral("The Quillmere web site did not take the whole file.")};
}

} // namespace

void frmUpload::sendByFtp(const QString& archivePath) {
    namespace inet = platform::inet;
    // The archive this window has just built from the items it read into memory, so no larger than
    // they were together; the items' own sizes are where any limit belongs.
    const QByteArray data = readFileBytes(archivePath);
    const QString name = QFileInfo(archivePath).fileName();
    const std::pair<QString, int> server = uploadServer();
    const QString host = server.first;
    const int port = server.second;
    const QString user = MakerUploadUser, password = MakerUploadPassword;
    const WorkerContext worker;
    std::optional<UserInputHold> hold(std::in_place);
    ui->ProgressBar1->setValue(0);
    UploadStatus(QStringLiteral("Connecting to Quillmere..."));

    // The transfer reports its stages and bytes on the worker's thread; the window shows them in turn.
    const inet::FtpProgress progress = [post = FormPosts(this), lastStage = inet::FtpStage::Connect,
                                        lastPercent = -1](inet::FtpStage stage, qint64 sent, qint64 total) mutable {
        if (stage != lastStage) {
            lastStage = stage;
            const QString text = stage == inet::FtpStage::Folder
                                     ? QStringLiteral("Changing to uploads directory...")
                                     : QStringLiteral("Uploading compressed data ...");
            post([text](frmUpload& form) { form.UploadStatus(text); });
        }
        const int percent = total > 0 ? static_cast<int>(sent * 100 / total) : 0;
        if (stage == inet::FtpStage::Put && sent > 0 && percent != lastPercent) {
            lastPercent = percent;
            post([percent](frmUpload& form) { form.cFTP1_Progress(percent); });
        }
    };
    const inet::FtpReply reply = waitOffThread([=, context = worker.context] {
        const auto session = OpenInternetConnection(context);
        if (!session)
            return inet::FtpReply{inet::lastError(), inet::FtpStage::Connect};
        return inet::ftpPut(*session, host, port, user, password, kUploadFolder, name, data, progress);
    });
    worker.trace();
    hold.reset();

    if (reply.error == inet::ErrNone) {
        UploadStatus(QStringLiteral("Upload complete - thank you!"));
        showMessageBox({QStringLiteral("Upload of data is complete - thank you!"), AppTitle,
                        MsgIcon::Information, MsgButtons::Ok});
        return;
    }
    WriteTrace(QStringLiteral("WARNING: ") + failedCall(reply.stage) +
               QStringLiteral(" failed, LastDLLError =") + QString::number(reply.error));
    if (reply.deadlineReachedMs > 0)
        WriteTrace(deadlineWarning(failedCall(reply.stage), reply.deadlineReachedMs));
    const FtpFailureText failure = ftpFailureText(reply);
    UploadStatus(failure.status);
    const MsgAnswer answer =
        showMessageBox({failure.heading + kCrLf + kCrLf + failure.reason + kCrLf + kCrLf +
                            QStringLiteral("Would you like to try EMailing the data instead?"),
                        AppTitle, MsgIcon::Exclamation, MsgButtons::YesNo});
    if (answer == MsgAnswer::Yes)
        sendByMail(archivePath);
}

void frmUpload::cFTP1_Progress(int percent) {
    ui->ProgressBar1->setValue(percent);
    const qint64 done = std::llround(static_cast<double>(TotalSize) / 100.0 * percent);
    UploadStatus(QStringLiteral("Uploading - ") + groupedNumber(done) + QStringLiteral(" of ") +
                 groupedNumber(TotalSize) + QStringLiteral(" bytes"));
}

} // namespace rl
