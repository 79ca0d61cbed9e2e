// The wizard against the lab of managed computers: an import, a DEPLOY that is cancelled and
// resumed, the retry of a computer that was off, and a CHECK that names the Site.

#include "wizardtest.h"

#include "admin/deploy/statusgrid.h"
#include "tests/support/lab.h"

#include <QCoreApplication>
#include <QTableWidget>

using namespace rl;

namespace {

rltest::Lab* lab = nullptr;

const QString kSiteFolder = QStringLiteral("/srv/runline/lab-site");

class WizardLab : public WizardTest {
protected:
    static void SetUpTestSuite() { lab = new rltest::Lab(3); }
    static void TearDownTestSuite() {
        delete lab;
        lab = nullptr;
    }

    void SetUp() override {
        if (!lab->available())
            GTEST_SKIP() << lab->skipReason().toStdString();
        WizardTest::SetUp();
        writeSites({"Lab Site," + kSiteFolder + ",active,0,,,," + "AC000000.def"});
    }

    /// Takes the computer off the network (nothing answers) or puts it back.
    static void setOnline(const QString& computer, bool online) {
        QByteArray output;
        const int status = lab->run(computer,
                                    QStringLiteral("for i in $(ls /sys/class/net); do [ $i = lo ] || ip link set dev "
                                                   "$i %1 || exit 1; done 2>&1")
                                        .arg(online ? QStringLiteral("up") : QStringLiteral("down")),
                                    &output);
        ASSERT_EQ(status, 0) << output.toStdString();
    }

    void useLabAccount(frmDeploy& w) {
        w.setAgentInstallFolder(QStringLiteral(RUNLINE_AGENT_INSTALL_DIR));
        w.ui->chkIntegratedCreds->setChecked(true);
        w.ui->txtAlternateUser->setText(rltest::Lab::user());
        w.ui->txtAlternatePassword->setText(rltest::Lab::password());
    }

    /// A click on the retry column of a row, through the grid's own widget.
    static void clickRetry(frmDeploy& w, int row) {
        QTableWidget* table = w.gridStatus->table();
        const QRect cell = table->visualRect(table->model()->index(row, StatusGrid::kRetryColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(WizardLab, ImportDeployCancelResumeRetryAndCheck) {
    const QStringList pcs = lab->computers();
    ASSERT_EQ(pcs.size(), 3);
    setOnline(pcs[2], false);

    // Five names: a header line, a duplicate, and one computer that is off.
    auto w = openWizard();
    w->ui->comboSites->setCurrentIndex(1);
    w->optionMode[1]->setChecked(true);
    w->butNext[0]->click();
    const QString file = QDir(folders.adminPerUser()).filePath(QStringLiteral("lab.csv"));
    ASSERT_TRUE(rltest::putBytes(file, ("Computer,Room\r\n" + pcs[0] + ",1\r\n" + pcs[1] + ",2\r\n" + pcs[1] +
                                        ",again\r\n" + pcs[2] + ",3\r\n")
                                           .toUtf8()));
    seams().openFileName = [file](const FileDialogRequest&) { return file; };
    w->ui->butSelect->click();
    EXPECT_EQ(w->ui->labLinesRead->text(), QStringLiteral("5"));
    EXPECT_EQ(w->ui->labIgnored->text(), QStringLiteral("1 (1 duplicate)"));
    EXPECT_EQ(w->ui->labValidLines->text(), QStringLiteral("4"));
    w->ui->chkIgnoreHeader->setChecked(true);
    w->butNext[2]->click();
    ASSERT_EQ(w->ui->lstSelected->count(), 3);
    useLabAccount(*w);

    // Start, and Cancel once the first computer is done.
    int pumps = 0;
    seams().pumpEvents = [&] {
        if (++pumps == 2)
            w->ui->butCancel->click();
        QCoreApplication::processEvents();
    };
    w->butNext[4]->click();
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent installed!"));
    EXPECT_EQ(w->gridStatus->ball(0), GridPicture::GreenBall);
    EXPECT_EQ(w->gridStatus->ball(1), GridPicture::GreyBall);
    EXPECT_EQ(w->gridStatus->ball(2), GridPicture::GreyBall);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("1"));
    EXPECT_TRUE(w->butNext[5]->isEnabled());

    // Resume does the rest; the computer that is off shows so and may be retried.
    seams().pumpEvents = [] { QCoreApplication::processEvents(); };
    w->butNext[5]->click();
    EXPECT_EQ(w->gridStatus->statusText(1), QStringLiteral("Success - Agent installed!"));
    EXPECT_EQ(w->gridStatus->statusText(2), QStringLiteral("Computer not visible on network, may be off or firewalled..."));
    EXPECT_EQ(w->gridStatus->retry(2), GridPicture::Retry);
    EXPECT_EQ(w->ui->labTotal->text(), QStringLiteral("3"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("2"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->pbar->value(), 3);

    // A click on a row without the retry icon changes nothing.
    clickRetry(*w, 0);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("2"));

    // The computer is started; its retry moves it from not online to succeeded.
    setOnline(pcs[2], true);
    clickRetry(*w, 2);
    EXPECT_EQ(w->gridStatus->statusText(2), QStringLiteral("Success - Agent installed!"));
    EXPECT_EQ(w->gridStatus->retry(2), GridPicture::None);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("3"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    // A second click finds no retry icon any more.
    clickRetry(*w, 2);
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("3"));

    // CHECK on the same computers names the Site the agents were given.
    w->ui->SSTab1->setCurrentIndex(0);
    w->optionOperation[1]->setChecked(true);
    w->ui->SSTab1->setCurrentIndex(4);
    boxes.clear();
    w->butNext[4]->click();
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(w->gridStatus->statusText(row).contains(QStringLiteral(", Site: Lab Site, Suppressed?: No")))
            << w->gridStatus->statusText(row).toStdString();
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("3"));
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Runline Agent Maintenance Wizard has finished!\r\n\r\nPlease "
                                                   "remember that the Wizard can be ran at any time to check the "
                                                   "Agent status."));
}

TEST_F(WizardLab, RetryOfAFailedConnectionMovesOneFailureToSuccess) {
    // Without the echo test the computer that is off fails at its connection and counts as failed.
    const QString pc = lab->computers()[1];
    setOnline(pc, false);
    auto w = openWizard();
    w->optionOperation[2]->setChecked(true);
    confirmByHand(*w, {pc});
    useLabAccount(*w);
    w->ui->chkPing->setChecked(false);
    boxes.answer(MsgAnswer::Yes);
    w->butNext[4]->click();
    EXPECT_TRUE(w->gridStatus->statusText(0).startsWith(QStringLiteral("Connection failed - ")))
        << w->gridStatus->statusText(0).toStdString();
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("1"));
    setOnline(pc, true);
    clickRetry(*w, 0);
    EXPECT_EQ(w->gridStatus->statusText(0), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(w->ui->labFailed->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->labsuccess->text(), QStringLiteral("1"));
    EXPECT_EQ(w->ui->labNotOnline->text(), QStringLiteral("0"));
}

} // namespace
