#include "admin/deploy/wizarddirectory.h"

#include "admin/deploy/directorybrowser.h"
#include "admin/deploy/directoryview.h"
#include "admin/deploy/frmDeploy.h"
#include "platform/identity.h"

#include "ui_frmDeploy.h"

#include <QCloseEvent>
#include <QTimer>

namespace rl {
namespace {

class WizardDirectory : public QObject, public DirectoryBrowser {
public:
    explicit WizardDirectory(frmDeploy& wizard) : wizard_(wizard) {
        DirectoryPage page;
        page.window = &wizard;
        page.TreeView1 = wizard.ui->TreeView1;
        page.ListView1 = wizard.ui->ListView1;
        page.lstOS = wizard.ui->lstOS;
        for (int i = 0; i < 3; ++i)
            page.butListViewControl[i] = wizard.butListViewControl[i];
        for (int i = 0; i < 7; ++i)
            page.butTreeControl[i] = wizard.butTreeControl[i];
        page.chkIncludeAdvancedOUs = wizard.ui->chkIncludeAdvancedOUs;
        page.labApps = wizard.ui->labApps;
        page.labStats = wizard.ui->labStats;
        page.labBrowser = wizard.ui->labBrowser;
        page.butNext1 = wizard.butNext[1];
        page.butHide = wizard.ui->butHide;
        view_ = std::make_unique<DirectoryView>(page);
        view_->updateStatus = [this](const QString& text) { wizard_.UpdateStatus(text); };
        wizard.installEventFilter(this);
    }

    void enter() override {
        // The alternate user logs on over SSH, where "DOMAIN\user" is no login: the console's own
        // login name is, as sssd gives it on a domain-joined computer (plain, or user@domain when
        // the domain's names are fully qualified), and the computers of the same domain take it.
        // Under sudo it is the administrator who ran sudo: sshd refuses root's password logons.
        view_->openDirectory([this] { wizard_.ui->txtAlternateUser->setText(platform::invokingUserName()); });
    }

    QStringList selectedComputers() const override { return view_->selectedComputerNames(); }

private:
    // Closing while a directory query waits would pull the page from under it: the walk is
    // cancelled instead, and the window closes once the query has come back.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &wizard_ && event->type() == QEvent::Close && view_->working()) {
            view_->cancel();
            event->ignore();
            if (!closing_) {
                closing_ = true;
                auto* wait = new QTimer(this);
                wait->setInterval(50);
                connect(wait, &QTimer::timeout, this, [this, wait] {
                    if (view_->working())
                        return;
                    wait->deleteLater();
                    closing_ = false;
                    wizard_.close();
                });
                wait->start();
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

    frmDeploy& wizard_;
    std::unique_ptr<DirectoryView> view_;
    bool closing_ = false;
};

} // namespace

void registerWizardDirectory() {
    setDirectoryBrowserFactory([](frmDeploy& wizard) -> std::unique_ptr<DirectoryBrowser> {
        return std::make_unique<WizardDirectory>(wizard);
    });
}

} // namespace rl
