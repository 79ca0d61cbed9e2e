#pragma once

#include "admin/support/frmUploadBundle.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QRadioButton;

namespace Ui {
class frmUpload;
}

namespace rl {

/// "Send data to Quillmere": zips the ticked diagnostic files with a comments file and sends the
/// archive to the maker's support, by a new mail in the user's mail client or by FTP. The waits on
/// servers (a web Site's message file, the upload) and the archive's writing run off the window's
/// thread; the window keeps painting meanwhile and cannot be closed until the sending ends.
class frmUpload : public QDialog {
    Q_OBJECT
public:
    explicit frmUpload(QWidget* parent = nullptr);
    ~frmUpload() override;

    void Form_Load();
    void FillUploadList();
    void UploadStatus(const QString& text);
    void OptionMethod_Click(int index);
    void lstUpload_ItemCheck();
    void butUpload_Click();
    /// The upload's progress, percent of the archive sent.
    void cFTP1_Progress(int percent);
    void butExit_Click();

    /// True while a sending runs.
    bool isSending() const { return sending_; }
    /// The file name of each list item, in list order.
    const QList<UploadItem>& uploadFiles() const { return items_; }

    std::array<QRadioButton*, 2> OptionMethod{};

signals:
    /// Every status text as it is shown.
    void statusShown(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void sendBundle();
    void copySiteMessageFiles();
    QString buildArchive(const QList<int>& ticked);
    /// Names something the bundle could not take, in the comments and in the trace.
    void noteNotCopied(const QString& what, const RunlineError& error);
    void sendByMail(const QString& archivePath);
    void sendByFtp(const QString& archivePath);
    void setSending(bool on);

    std::unique_ptr<Ui::frmUpload> ui;
    QList<UploadItem> items_;
    /// What the sending under way could not take, one comments line each.
    QStringList notCopied_;
    qint64 TotalSize = 0;
    bool sending_ = false;
};

} // namespace rl
