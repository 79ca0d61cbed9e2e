#include "admin/deploy/wizarddirectory.h"

#include "admin/deploy/deploymodules.h"
#include "admin/deploy/directorybrowser.h"
#include "admin/deploy/directorycache.h"
#include "platform/identity.h"
#include "tests/deploy/wizardtest.h"
#include "tests/support/directoryserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

namespace {

class WizardDirectoryTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        rl::registerWizardDirectory();
    }
    void TearDown() override { rl::setDirectoryBrowserFactory({}); }

    // Page 0 to page 1 by the directory method, checking the agent.
    static void enterDirectory(rl::frmDeploy& w) {
        w.optionOperation[1]->click();
        w.optionMode[0]->click();
        w.butNext[0]->click();
    }

    rltest::DirectoryServer directory;
    rltest::FakeClock clock;
};

TEST_F(WizardDirectoryTest, PageOneBrowsesTheDirectoryAndFillsTheConfirmedList) {
    // A console run through sudo: the user box takes the administrator who ran sudo, as root
    // cannot log on with a password. Without sudo (or not as root) it is the login name.
    const struct SudoUser {
        QByteArray before = qgetenv("SUDO_USER");
        SudoUser() { qputenv("SUDO_USER", "operator7"); }
        ~SudoUser() { before.isNull() ? void(qunsetenv("SUDO_USER")) : void(qputenv("SUDO_USER", before)); }
    } sudo;
    const QString expectedUser = geteuid() == 0 ? QStringLiteral("operator7") : platform::loginName();
    auto w = openWizard();
    w->show();
    EXPECT_FALSE(w->ui->labDirectoryMissing->isVisibleTo(w.get()));
    enterDirectory(*w);
    ASSERT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), rl::frmDeploy::PageDirectory);
    // The alternate user is an SSH login: the console's own login name, not "DOMAIN\user".
    EXPECT_EQ(w->ui->txtAlternateUser->text(), expectedUser);
    EXPECT_FALSE(w->ui->txtAlternateUser->text().contains(QLatin1Char('\\')));
    QTreeWidgetItem* root = w->ui->TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), rltest::DirectoryServer::domainAdsPath());
    EXPECT_EQ(root->childCount(), 8);
    EXPECT_EQ(w->ui->labStats->text(), QStringLiteral("0 out of a total of 1,198 computer(s) selected"));
    EXPECT_EQ(w->statusText(), QString());
    // At the wizard's own size the O/S filter shows its entries whole.
    QCoreApplication::processEvents();
    QListWidget* filter = w->ui->lstOS;
    ASSERT_GT(filter->count(), 10);
    EXPECT_GE(filter->viewport()->width(), filter->sizeHintForColumn(0));
    for (int i = 0; i < filter->count(); ++i)
        EXPECT_GE(filter->visualItemRect(filter->item(i)).width(),
                  filter->fontMetrics().horizontalAdvance(filter->item(i)->text()))
            << filter->item(i)->text().toStdString();
    // ... and takes no more room than they need: the width goes to the computer list beside it,
    // whose O/S column shows the longest system names whole.
    const int spare = filter->viewport()->width() - filter->sizeHintForColumn(0);
    EXPECT_LE(spare, filter->verticalScrollBar()->sizeHint().width()) << spare;
    QTreeWidgetItem* farm = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0).startsWith(QStringLiteral("Engineering (")))
            farm = root->child(i)->child(0);
    ASSERT_NE(farm, nullptr);
    w->ui->TreeView1->setCurrentItem(farm);
    QTreeWidget* list = w->ui->ListView1;
    ASSERT_EQ(list->topLevelItemCount(), 150);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QModelIndex os = list->model()->index(i, 1);
        const QRect shown =
            list->visualRect(os).intersected(list->viewport()->rect().adjusted(0, -100000, 0, 100000));
        EXPECT_GE(shown.width(), list->fontMetrics().horizontalAdvance(os.data().toString()) + 8)
            << os.data().toString().toStdString() << " in " << shown.width();
    }
    EXPECT_FALSE(w->butNext[1]->isEnabled());

    // Ticking O'Brien's Lab selects its computers that pass the filter; Next lists them.
    QTreeWidgetItem* lab = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0).startsWith(QStringLiteral("O'Brien's Lab (")))
            lab = root->child(i);
    ASSERT_NE(lab, nullptr);
    lab->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(w->butNext[1]->isEnabled());
    EXPECT_EQ(w->ui->ListView1->topLevelItemCount(), 40);
    QStringList ticked;
    for (int i = 0; i < 40; ++i)
        if (w->ui->ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked << w->ui->ListView1->topLevelItem(i)->text(0);
    ASSERT_FALSE(ticked.isEmpty());
    w->butNext[1]->click();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), rl::frmDeploy::PageConfirm);
    QStringList confirmed = w->ui->lstSelected->names();
    ticked.sort();
    confirmed.sort();
    EXPECT_EQ(confirmed, ticked);
}

TEST_F(WizardDirectoryTest, ClosingDuringTheWalkStopsItFirst) {
    auto w = openWizard();
    w->show();
    // The close comes while the walk's countdown handles events.
    QTimer::singleShot(0, w.get(), [&] { w->close(); });
    enterDirectory(*w);
    EXPECT_TRUE(w->isVisible()); // held until the walk has unwound
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    EXPECT_FALSE(QFile::exists(rl::treeCachePath(rl::AllUsersDataFolder, QStringLiteral("RUNLINELAB"))));
}

TEST_F(WizardDirectoryTest, WithoutADomainThePageStaysEmptyAndCannotBeReRead) {
    directory.stop();
    auto w = openWizard();
    enterDirectory(*w);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral("Please ensure your machine is connected onto the domain, a "
                                                              "Domain Controller is accessible and your DNS settings are "
                                                              "correctly configured.")));
    EXPECT_EQ(w->ui->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(w->butTreeControl[6]->isEnabled());
}

} // namespace
