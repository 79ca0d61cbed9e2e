// The Sites tab: one Site at a time from the dialog's Site table, with the record editor's
// buttons, the checks of its locations by type, and the command that installs the agent by hand.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/configrecords.h"
#include "admin/config/configtips.h"
#include "admin/config/recordeditor.h"
#include "admin/data/message.h"
#include "admin/data/sitesfile.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/scramble.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/tooltip.h"
#include "platform/folders.h"

#include <QDir>
#include <QLabel>

namespace rl {
namespace {

// Runs the Sites tab. A RecordEditor is given the five Site buttons, the scroll bar, the Site
// state and RefreshSiteFields as its callback, and RefreshSiteFields copies the slot at the
// editor's row into the controls. Save checks the locations, builds a Site from the controls,
// checks its fields and only then writes the slot and sets SitesChanged. A Site's password is
// scrambled with its row as key offset, and sitePasswordPlain_ tracks whether the password box
// holds the plain form. kInstallerDocs is the text of the fifth help label, which opens on click.
const QString kInstallerDocs = QStringLiteral("https://manpages.debian.org/bookworm/dpkg/dpkg.1.en.html");

// Builds the hover text for a location box from the type selected when the mouse moves; download
// selects the download box's text. FTP and HTTP share one download text, and a type outside 0 to
// 2, such as -1 when the list selects nothing, gives an empty tip.
QString locationTip(int type, bool download) {
    const QString crlf = QStringLiteral("\r\n");
    switch (type) {
    case SiteTypeShare:
        // The part in parentheses picks the opening lines by box. Both boxes then end with the
        // same two example lines, so the download text's "can be either the" runs on into the path
        // line.
        return (download
                    ? QStringLiteral("The location that this UNC-based Sites' Agents will read their Message "
                                     "Control File from.") +
                          crlf + crlf +
                          QStringLiteral("For a UNC-based Site, this is often the same as the MCF Upload "
                                         "Location and can be either the") +
                          crlf
                    : QStringLiteral(
                          "The location that the Administrator writes this UNC-based Sites' Message "
                          "Control File to.") +
                          crlf + crlf) +
               QStringLiteral("path of a mounted share, such as '/mnt/sites/london'") + crlf +
               QStringLiteral("or a local folder when shares are not used, such as '/srv/runline/london'");
    case SiteTypeFtp:
    case SiteTypeHttp:
        if (download)
            return QStringLiteral(
                       "The HTTP location that this FTP/HTTP-based Sites' Agents will download their "
                       "Message Control File from.") +
                   crlf + crlf +
                   QStringLiteral(
                       "This is a normal HTTP URL such as 'http://www.example.com/runline/london'");
        // Only the upload box reaches this point, since the download box returned above. FTP gets
        // the FTP upload text, and HTTP falls through to the text about the posting script.
        if (type == SiteTypeFtp)
            return QStringLiteral(
                       "The FTP location that the Administrator should upload this FTP-based Sites' "
                       "Message Control File to.") +
                   crlf + crlf +
                   QStringLiteral(
                       "This represents the 'administrative' FTP URL of the Agent Message Control File and "
                       "will likely be very") +
                   crlf +
                   QStringLiteral(
                       "similar to (or possibly the same as) the HTTP URL specified for the Agent MCF "
                       "Download location.") +
                   crlf + QStringLiteral("For example 'ftp://www.example.com/runline/london' to upload to,") +
                   crlf +
                   QStringLiteral(
                       "and 'http://www.example.com/runline/london' for the Agents to download from");
        return QStringLiteral(
                   "The HTTP URL that the Administrator posts this HTTP-based Sites' Message Control File "
                   "to.") +
               crlf + crlf +
               QStringLiteral(
                   "This will be the location of the HTTP 'receive' PHP script which will process the "
                   "posted data") +
               crlf +
               QStringLiteral(
                   "storing the message file in the correct place for the Agents to read. A typical HTTP "
                   "URL") +
               crlf +
               QStringLiteral("might look like 'http://www.example.com/runline/receive.php' - see the") +
               crlf + QStringLiteral("Help file for more information about setting HTTP-based Sites up");
    default:
        return {};
    }
}

} // namespace

// Wraps ScrambleString so that a failure shows the error box and returns nothing. Callers take
// nullopt as a reason to change nothing: saveSite returns unsaved, and the focus handler leaves
// the box plain.
std::optional<QString> frmConfig::scrambled(const QString& plain, int keyOffset) {
    try {
        return ScrambleString(plain, keyOffset);
    } catch (const RunlineError& error) {
        configBox(unexpectedErrorText(error, QStringLiteral("ScrambleString")), MsgStyle::Exclamation);
        return std::nullopt;
    }
}

// The row the editor is on. RefreshSiteFields shows a negative row as "No Sites Defined", and
// Delete and Save ignore it.
int frmConfig::siteRow() const {
    return siteEditor_->row();
}

void frmConfig::connectSitesTab() {
    siteEditor_ = std::make_unique<RecordEditor>(
        butSite, ui->vScrollSites,
        RecordEditor::State{SiteCount, SiteEditing, SiteAdding, SiteReturnPosition},
        [this] { RefreshSiteFields(); });
    // Scrolling to another Site redraws the fields for the new row.
    connect(ui->vScrollSites, &QScrollBar::valueChanged, this, &frmConfig::RefreshSiteFields);
    // The index i is passed on to butSite_Click, which compares it with EditorNew through
    // EditorCancel.
    for (int i = 0; i < 5; ++i)
        connect(butSite[i], &QPushButton::clicked, this, [this, i] { butSite_Click(i); });
    connect(ui->comboSiteType, &QComboBox::currentIndexChanged, this, &frmConfig::comboSiteType_Click);
    connect(ui->txtDownloadLocation, &QLineEdit::textChanged, this, &frmConfig::txtDownloadLocation_Change);
    // These focus-out handlers complete the location text, adding scheme prefixes or copying
    // upload to download. Returning false lets each event through.
    EventHook::install(ui->txtDownloadLocation, [this](QEvent* event) {
        if (event->type() == QEvent::FocusOut)
            txtDownloadLocation_LostFocus();
        return false;
    });
    EventHook::install(ui->txtUploadLocation, [this](QEvent* event) {
        if (event->type() == QEvent::FocusOut)
            txtUploadLocation_LostFocus();
        return false;
    });
    EventHook::install(ui->txtUserPassword, [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn)
            txtUserPassword_GotFocus();
        else if (event->type() == QEvent::FocusOut)
            txtUserPassword_LostFocus();
        return false;
    });
    // Only label 4, the reference page, and label 5, the install folder, act as links: they get a
    // pointer cursor, an underline while the mouse is over them, and open on release.
    for (int i : {4, 5}) {
        labHelp[i]->setCursor(Qt::PointingHandCursor);
        EventHook::install(labHelp[i], [this, i](QEvent* event) {
            if (event->type() == QEvent::MouseButtonRelease)
                labHelp_Click(i);
            else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
                QFont font = labHelp[i]->font();
                font.setUnderline(event->type() == QEvent::Enter);
                labHelp[i]->setFont(font);
            }
            return false;
        });
    }

    showTipsOnMouseMove(
        this, {
                  {butSite[0], "Add", "Add a new Site - up to 42 Sites can be defined"},
                  {butSite[1], "Delete", "Remove the selected Site"},
                  {butSite[2], "Edit", "Alter the details for the selected Site"},
                  {butSite[3], "Save", "Save the altered Site details"},
                  {butSite[4], "Cancel", "Cancel editing of the current Site, discarding any changes"},
                  {ui->txtSiteName, "Site Name",
                   "The name of the Site as displayed within the Runline Administrator interface"},
                  {ui->txtUserID, "User ID to authenticate with",
                   "If the FTP/HTTP server requires authentication, please enter the User ID here. If left "
                   "blank, anonymous "
                   "access\r\nis presumed."},
                  {ui->txtUserPassword, "Password to authenticate with",
                   "If the FTP/HTTP server requires authentication, please enter the password here. If left "
                   "blank, anonymous "
                   "access\r\nis presumed."},
              });
    // The location tips are callbacks, so their text follows the type chosen at the moment the
    // mouse moves.
    ShowToolTipOnMouseMove(this, ui->txtDownloadLocation, QStringLiteral("MCF Download Location"),
                           [this] { return locationTip(ui->comboSiteType->currentIndex(), true); });
    ShowToolTipOnMouseMove(this, ui->txtUploadLocation, QStringLiteral("MCF Upload Location"),
                           [this] { return locationTip(ui->comboSiteType->currentIndex(), false); });
}

// Shows the Site at the editor's row, locks its fields unless an edit or an add is under way, and
// rebuilds the manual-install help from the Site's name and download location.
void frmConfig::RefreshSiteFields() {
    const int i = siteRow();
    // With no row, only the name, download location, command line and first three help labels are
    // cleared, and Delete, Edit and the scroll bar are disabled. The other boxes keep their text.
    if (i < 0) {
        ui->labSiteNumber->setText(QStringLiteral("No Sites Defined"));
        ui->txtSiteName->clear();
        ui->txtDownloadLocation->clear();
        ui->txtCommandLine->clear();
        for (int h = 0; h < 3; ++h)
            labHelp[h]->clear();
        butSite[EditorDelete]->setEnabled(false);
        butSite[EditorEdit]->setEnabled(false);
        ui->vScrollSites->setEnabled(false);
        return;
    }
    const bool locked = !(SiteEditing || SiteAdding);
    // This is a reference, so the test-location rewrite below changes the slot itself and not just
    // what is shown.
    Site& site = SiteSlots[i];
    for (QWidget* field : std::initializer_list<QWidget*>{
             ui->txtSiteName, ui->txtDownloadLocation, ui->comboSiteActive, ui->comboAgentConfig,
             ui->comboSiteType, ui->txtUserID, ui->txtUserPassword, ui->txtUploadLocation})
        lockField(field, locked);
    ui->txtSiteName->setText(site.Name);
    // The total is the scroll bar's maximum plus one. For example, a maximum of 4 on row index 2
    // reads "Site number 3 of 5".
    ui->labSiteNumber->setText(QStringLiteral("Site number ") + QString::number(i + 1) +
                               QStringLiteral(" of ") + QString::number(ui->vScrollSites->maximum() + 1) +
                               QStringLiteral(" - '") + ui->txtSiteName->text() + QLatin1Char('\''));

    // A test Site's short location stands for its folder under the all-users data folder.
    const QString testLocation = testSiteLocation(site.DownloadLocation, AllUsersDataFolder);
    if (!testLocation.isEmpty()) {
        site.DownloadLocation = testLocation;
        site.UploadLocation = testLocation;
    }
    ui->txtDownloadLocation->setText(site.DownloadLocation);
    // Compared ignoring case, because Save writes "active" and New writes "Active". Any other
    // status shows as inactive.
    ui->comboSiteActive->setCurrentIndex(site.Status.toLower() == QLatin1String("active") ? 0 : 1);
    showSiteProfile(site.AgentProfile);
    // A type the list cannot show (only a hand-edited file has one) selects nothing; Save then
    // keeps it.
    const int type = static_cast<int>(Val(site.DownloadType));
    ui->comboSiteType->setCurrentIndex(type >= SiteTypeShare && type <= SiteTypeHttp ? type : -1);
    // Called directly because setCurrentIndex does not signal when the index is unchanged, yet the
    // credential boxes must match this Site's type.
    comboSiteType_Click();
    ui->txtUserID->setText(site.UserID);
    // A box that has the focus holds the plain password, which its focus change scrambles again.
    ui->txtUserPassword->setText(sitePasswordPlain_ ? UnscrambleString(site.Password, i) : site.Password);
    ui->txtUploadLocation->setText(site.UploadLocation);
    ui->butCheckUploadLocation->setEnabled(!ui->txtUploadLocation->text().isEmpty());
    // Set after the setText above, whose textChanged would otherwise have left the download check
    // button enabled.
    ui->butCheckDownloadLocation->setEnabled(false);
    ui->labDownloadLocationStatus->hide();
    ui->labUploadLocationStatus->hide();

    labHelp[0]->setText(
        QStringLiteral("While the preferred method to deploy the Agent software is using the Agent "
                       "Maintenance Wizard, if required, the Runline Agent software can also be "
                       "manually installed on the target computers in '") +
        ui->txtSiteName->text() + QStringLiteral("' by using a command line similar to the one below:"));
    // The command follows the download location as shown, including a substituted test location.
    // Putting the cursor at 0 shows the start of the command.
    ui->txtCommandLine->setText(agentInstallCommand(ui->txtDownloadLocation->text()));
    ui->txtCommandLine->setCursorPosition(0);
    labHelp[1]->setText(
        QStringLiteral("The Agent installation file (") + kAgentPackageFile +
        QStringLiteral(") was installed on this computer as part of the Runline Administrator "
                       "installation and is available in"));
    labHelp[2]->setText(
        QStringLiteral("Additional information regarding installing the Agent software is available "
                       "in the 'Getting started with Runline' document, via the Help and also on the "
                       "Runline support pages."));
    labHelp[3]->setText(
        QStringLiteral("For additional dpkg and debconf command line options, please refer to"));
    labHelp[4]->setText(kInstallerDocs);
    // The install folder is shown with native separators; clicking the label opens it through
    // ShellOpen.
    labHelp[5]->setText(
        QDir::toNativeSeparators(platform::programFolder() + QStringLiteral("/Agent Install")));
}

// Only the reference label and the folder label open anything; the others are plain text.
void frmConfig::labHelp_Click(int index) {
    if (index == 4 || index == 5)
        ShellOpen(labHelp[index]->text());
}

// Dispatches the editor buttons. Delete and Save act on the current row and do nothing when there
// is none.
void frmConfig::butSite_Click(int index) {
    const int i = siteRow();
    switch (index) {
    case EditorNew: {
        // Every slot is shown, the free ones too (a deleted Site leaves one): New takes the first
        // free one.
        int freeSlot = -1;
        // Scans only the counted rows. When none of them is free, freeSlot stays -1 and beginNew
        // returns the row to fill.
        for (int k = 0; k < SiteCount && freeSlot < 0; ++k)
            if (SiteSlots[k].isFreeSlot())
                freeSlot = k;
        // A free slot lets New go ahead even when SiteCount is at the limit, for example after a
        // delete.
        if (freeSlot < 0 && SiteCount >= kMaxSites) {
            configBox(QStringLiteral("Sorry, only a maximum of 42 Sites can be managed"),
                      MsgStyle::Exclamation);
            return;
        }
        // Keeps the free slot's record so Cancel can put it back; nothing is kept for a new row.
        siteSlotBeforeNew_ = freeSlot >= 0 ? std::optional<Site>(SiteSlots[freeSlot]) : std::nullopt;
        const int added = siteEditor_->beginNew(freeSlot);
        // The new record starts with "Active", "0" and the default profile, and every other field
        // empty.
        SiteSlots[added] =
            Site{{}, {}, QStringLiteral("Active"), QStringLiteral("0"), {}, {}, {}, kDefaultProfileFile};
        RefreshSiteFields();
        ui->txtSiteName->setFocus();
        return;
    }
    case EditorDelete:
        if (i < 0)
            return;
        // The second button is the default, so Enter answers No.
        if (configBox(QStringLiteral("Are you sure you wish to delete Site number ") +
                          QString::number(i + 1) + QStringLiteral(", '") + SiteSlots[i].Name +
                          QStringLiteral("' ?"),
                      MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2) != MsgAnswer::Yes)
            return;
        deleteSite(i);
        return;
    case EditorEdit:
        // Editing enables the upload check button whatever the box holds.
        siteEditor_->edit();
        ui->butCheckUploadLocation->setEnabled(true);
        ui->txtSiteName->setFocus();
        return;
    case EditorSave:
        if (i >= 0)
            saveSite(i);
        return;
    case EditorCancel:
        // A free slot that New opened is free again.
        if (SiteAdding && siteSlotBeforeNew_ && i >= 0)
            SiteSlots[i] = *siteSlotBeforeNew_;
        // Cleared on every Cancel, so a later Cancel of an edit cannot restore a stale record.
        siteSlotBeforeNew_.reset();
        siteEditor_->cancel();
        return;
    default:
        return;
    }
}

// Shifts each Site after row up by one and frees the last row. For example, with 5 rows, deleting
// row 1 moves rows 2 to 4 onto rows 1 to 3, scrambling each password again from offset k+1 to k,
// and row 4 becomes vacant.
void frmConfig::deleteSite(int row) {
    const int last = SiteCount - 1;
    for (int k = row; k < last; ++k) {
        Site moved = SiteSlots[k + 1];
        // A Site's password is scrambled with its row as the key offset: moving up a row means
        // scrambling it anew, or it would no longer read back.
        if (!moved.Password.isEmpty())
            if (const auto again = scrambled(UnscrambleString(moved.Password, k + 1), k))
                moved.Password = *again;
        SiteSlots[k] = moved;
    }
    // The Sites file always holds its 42 lines: the row the others left becomes a free slot, as
    // the file writes free slots, and the count of rows stays.
    SiteSlots[last] = Site::vacantRecord();
    // The delete marks the Sites as changed at once, without going through Save.
    SitesChanged = true;
    RefreshSiteFields();
}

// Two checks guard the save: siteSaveRefusal on the raw box texts, then sitesFieldRefusal on the
// finished record. Either refusal, or a failed scramble, returns before the slot or the editor is
// touched.
void frmConfig::saveSite(int row) {
    const int type = ui->comboSiteType->currentIndex();
    const QString refusal = siteSaveRefusal(type, ui->txtSiteName->text(), ui->txtUploadLocation->text(),
                                            ui->txtDownloadLocation->text());
    if (!refusal.isEmpty()) {
        configBox(refusal, MsgStyle::Exclamation);
        return;
    }
    Site site = SiteSlots[row];
    // lineSafe is applied to each text field but not to the password, which is stored in scrambled
    // form.
    site.Name = lineSafe(ui->txtSiteName->text());
    site.DownloadLocation = lineSafe(ui->txtDownloadLocation->text());
    // Index 0 writes "active" and index 1 "inactive"; with nothing selected the slot keeps its
    // status.
    if (ui->comboSiteActive->currentIndex() == 0)
        site.Status = QStringLiteral("active");
    else if (ui->comboSiteActive->currentIndex() == 1)
        site.Status = QStringLiteral("inactive");
    if (type >= 0)
        site.DownloadType = QString::number(type);
    site.UserID = lineSafe(ui->txtUserID->text());
    // Saved by its access key, the box may still have the focus and hold the plain password.
    if (sitePasswordPlain_) {
        // Scrambled with the row as key offset, the same offset that RefreshSiteFields unscrambles
        // with.
        const auto password = scrambled(ui->txtUserPassword->text(), row);
        if (!password)
            return;
        site.Password = *password;
    } else {
        site.Password = ui->txtUserPassword->text();
    }
    site.UploadLocation = lineSafe(ui->txtUploadLocation->text());
    site.AgentProfile = shownSiteProfile(site.AgentProfile);
    const QString fieldRefusal = sitesFieldRefusal(site);
    if (!fieldRefusal.isEmpty()) {
        configBox(fieldRefusal, MsgStyle::Exclamation);
        return;
    }

    // The editor closes and the copy kept for Cancel is dropped before the slot is written, since
    // the slot now holds a saved Site.
    siteEditor_->close();
    siteSlotBeforeNew_.reset();
    SiteSlots[row] = site;
    RefreshSiteFields();
    SitesChanged = true;
}

// Only a type from 0 to 2 changes the credential boxes: shares hide the user ID and password,
// while FTP and HTTP show them. A type of -1 leaves them as they were.
void frmConfig::comboSiteType_Click() {
    const int type = ui->comboSiteType->currentIndex();
    if (type != SiteTypeShare && type != SiteTypeFtp && type != SiteTypeHttp)
        return;
    const bool credentials = type != SiteTypeShare;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labUserID, ui->labUserPassword, ui->txtUserID,
                                                      ui->txtUserPassword})
        w->setVisible(credentials);
}

void frmConfig::txtDownloadLocation_LostFocus() {
    const int type = ui->comboSiteType->currentIndex();
    const QString text = ui->txtDownloadLocation->text();
    if (type == SiteTypeShare) {
        if (text.isEmpty())
            ui->txtDownloadLocation->setText(ui->txtUploadLocation->text());
    } else if (type == SiteTypeFtp || type == SiteTypeHttp) {
        if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            ui->txtDownloadLocation->setText(QStringLiteral("http://") + text);
    }
}

// The download check button is usable only while the box has text. RefreshSiteFields disables it
// again after loading a Site.
void frmConfig::txtDownloadLocation_Change() {
    ui->butCheckDownloadLocation->setEnabled(!ui->txtDownloadLocation->text().isEmpty());
}

void frmConfig::txtUploadLocation_LostFocus() {
    const int type = ui->comboSiteType->currentIndex();
    const QString text = ui->txtUploadLocation->text();
    if (type == SiteTypeShare) {
        if (ui->txtDownloadLocation->text().isEmpty())
            ui->txtDownloadLocation->setText(text);
    } else if (type == SiteTypeFtp) {
        if (!text.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
            ui->txtUploadLocation->setText(QStringLiteral("ftp://") + text);
    } else if (type == SiteTypeHttp) {
        if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            ui->txtUploadLocation->setText(QStringLiteral("http://") + text);
    }
}

// Uses the scroll bar's value as the key offset, the same offset the focus-out handler scrambles
// with. The flag test stops a second focus-in from unscrambling plain text.
void frmConfig::txtUserPassword_GotFocus() {
    if (sitePasswordPlain_)
        return;
    ui->txtUserPassword->setText(UnscrambleString(ui->txtUserPassword->text(), ui->vScrollSites->value()));
    sitePasswordPlain_ = true;
}

void frmConfig::txtUserPassword_LostFocus() {
    if (!sitePasswordPlain_)
        return;
    // A password that cannot be scrambled stays plain in the box, and Save refuses it again.
    if (const auto password = scrambled(ui->txtUserPassword->text(), ui->vScrollSites->value())) {
        ui->txtUserPassword->setText(*password);
        sitePasswordPlain_ = false;
    }
}

} // namespace rl
