// The Sites tab's location tests: can the console write the Site's upload location, can the
// agents read its download location. Each test works on what the tab's boxes hold, runs its file
// access or transfer off the window's thread (a share may be a slow network mount, a server may
// keep the test waiting for its time-outs) and reports in a box and a tick or a cross.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/configrecords.h"
#include "admin/config/locationtests.h"
#include "admin/data/message.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/scramble.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tooltip.h"
#include "common/transfers.h"
#include "common/userinputhold.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <exception>
#include <optional>

namespace rl {
namespace {

// The indicators: the design's tick and cross of a symbol font are the same signs in Unicode.
const QString kTick = QStringLiteral("\u2714");
const QString kCross = QStringLiteral("\u2716");

} // namespace

void frmConfig::connectLocationTests() {
    connect(ui->butCheckUploadLocation, &QPushButton::clicked, this,
            &frmConfig::butCheckUploadLocation_Click);
    connect(ui->butCheckDownloadLocation, &QPushButton::clicked, this,
            &frmConfig::butCheckDownloadLocation_Click);
    // Each indicator keeps its place while hidden, as wide for a tick as for a cross, so that
    // neither check button moves when a result appears and the two stay in line; a button keeps
    // its width while it reads "Checking...".
    for (QLabel* indicator : {ui->labUploadLocationStatus, ui->labDownloadLocationStatus}) {
        QFont font = indicator->font();
        font.setBold(true);
        font.setPointSizeF(14.25);
        indicator->setFont(font);
        const QFontMetrics metrics(font);
        indicator->setFixedWidth(std::max(metrics.horizontalAdvance(kTick), metrics.horizontalAdvance(kCross)) +
                                 2 * indicator->margin() + 2);
        indicator->setAlignment(Qt::AlignCenter);
        QSizePolicy policy = indicator->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        indicator->setSizePolicy(policy);
    }
    for (QPushButton* button : {ui->butCheckUploadLocation, ui->butCheckDownloadLocation})
        button->setMinimumWidth(button->sizeHint().width());
    ShowToolTipOnMouseMove(
        this, ui->butCheckUploadLocation, QStringLiteral("Check MCF Upload Accessibility"),
        QStringLiteral("Use this button to confirm that Runline Administrator can successfully "
                       "contact\r\nthis Sites MCF Upload location and that it has appropriate "
                       "permissions to write to it"));
    ShowToolTipOnMouseMove(
        this, ui->butCheckDownloadLocation, QStringLiteral("Check MCF Download Accessibility"),
        QStringLiteral("Use this button to confirm that Runline Administrator can successfully "
                       "contact\r\nthis Sites MCF Download location and that it has appropriate "
                       "permissions to read from it"));
}

void frmConfig::butCheckUploadLocation_Click() {
    runLocationTest(true);
}

void frmConfig::butCheckDownloadLocation_Click() {
    runLocationTest(false);
}

void frmConfig::runLocationTest(bool upload) {
    // The console's hold keeps the administrator's clicks, keys and the close box away from every
    // window while the test waits, so the result lands on the Site it was asked for; this keeps a
    // test from starting inside another by any other way (an assistive tool presses buttons
    // directly), which would leave "Checking..." as the caption.
    if (locationTestRunning_)
        return;
    // The outcome's box waits for the administrator: a close meanwhile waits for the test's end.
    const CloseWait closing(*this, closing_);
    QPushButton* button = upload ? ui->butCheckUploadLocation : ui->butCheckDownloadLocation;
    QLabel* indicator = upload ? ui->labUploadLocationStatus : ui->labDownloadLocationStatus;
    const QString procedure = upload ? QStringLiteral("butCheckUploadLocation_Click")
                                     : QStringLiteral("butCheckDownloadLocation_Click");
    const QPointer<frmConfig> self(this);
    std::optional<LocationTestOutcome> outcome;
    bool abandoned = false;
    {
        // First in, last out: the hourglass is gone and the console itself again before the
        // result's box, which waits for the administrator.
        UserInputHold hold;
        const QString caption = button->text();
        button->setText(QStringLiteral("Checking..."));
        button->repaint();
        locationTestRunning_ = true;
        try {
            const int type = ui->comboSiteType->currentIndex();
            if (type == SiteTypeShare)
                outcome = upload ? CheckUploadUNCAccessibility() : CheckDownloadUNCAccessibility();
            else if (type == SiteTypeFtp || type == SiteTypeHttp)
                outcome = upload ? checkWebUpload(type) : checkWebDownload();
            else
                outcome = LocationTestOutcome{}; // no test for a type the list cannot show: failed, no box
        } catch (const WaitAbandoned&) {
            abandoned = true; // the program is ending: nothing more to report
        } catch (const RunlineError& error) {
            outcome = LocationTestOutcome{false, unexpectedErrorText(error, procedure)};
        } catch (const std::exception& error) {
            outcome = LocationTestOutcome{
                false,
                unexpectedErrorText(ErrInvalidCall, QString::fromLocal8Bit(error.what()), __LINE__, procedure)};
        }
        // The program may close its own windows during the wait (its end does).
        if (!self)
            return;
        // Whatever the test raised, the button comes back.
        locationTestRunning_ = false;
        button->setText(caption);
    }
    if (abandoned)
        return;
    if (!outcome->text.isEmpty())
        configBox(outcome->text, outcome->success ? MsgStyle::Information : MsgStyle::Exclamation);
    indicator->setText(outcome->success ? kTick : kCross);
    QPalette palette = indicator->palette();
    palette.setColor(QPalette::WindowText, outcome->success ? QColor(0, 255, 0) : QColor(255, 0, 0));
    indicator->setPalette(palette);
    indicator->show();
    if (upload && outcome->success)
        ui->butCheckDownloadLocation->setEnabled(true);
    butHide->setFocus();
}

LocationTestOutcome frmConfig::CheckUploadUNCAccessibility() {
    const QString folder = ui->txtUploadLocation->text();
    return shareUploadOutcome(waitOffThread([folder] { return shareUploadAccess(folder); }),
                              ui->txtSiteName->text());
}

LocationTestOutcome frmConfig::CheckDownloadUNCAccessibility() {
    const QString folder = ui->txtDownloadLocation->text();
    return shareDownloadOutcome(waitOffThread([folder] { return shareDownloadAccess(folder); }),
                                ui->txtSiteName->text());
}

LocationTestOutcome frmConfig::checkWebUpload(int type) {
    const QString localFile = PerUserDataFolder + QLatin1Char('/') + kLocationTestFileName;
    writeTextLines(localFile, {locationTestLine(type)});
    // The server and path as the send takes them from the same address, port included, so that a
    // test that passes means the send will too.
    const SiteAddress address = splitSiteAddress(ui->txtUploadLocation->text());
    const QString user = ui->txtUserID->text();
    const QString password = sitePasswordPlain_ ? ui->txtUserPassword->text()
                                                : UnscrambleString(ui->txtUserPassword->text(), siteRow());
    QString dir = address.path;
    if (type == SiteTypeFtp && dir.startsWith(QLatin1Char('/')))
        dir.remove(0, 1); // the send names the folder from the login folder on
    const QString host = address.host;
    const QString result = waitForConsoleTransfer([=](const InternetContext& context) {
        return type == SiteTypeFtp
                   ? UpdateFTPSite(context, localFile, host, dir, kLocationTestFileName, user, password)
                   : UpdateHTTPSite(context, localFile, host, dir, kLocationTestFileName, user, password);
    });
    return webUploadOutcome(type, result, host, dir, ui->txtSiteName->text());
}

LocationTestOutcome frmConfig::checkWebDownload() {
    const QString url = fileInLocation(ui->txtDownloadLocation->text(), kLocationTestFileName);
    const QString answer =
        waitForConsoleTransfer([url](const InternetContext& context) { return GetHTTPFile(context, url); });
    return downloadOutcome(answer, ui->txtSiteName->text());
}

} // namespace rl
