// The Administrator Settings tab: the append text, the Site refresh period, the update check and
// the internet settings, with the proxy password scrambled while the box is not being edited.

#include "admin/config/frmConfig.h"

#include "ui_frmConfig.h"

#include "admin/config/configtips.h"
#include "admin/data/message.h"
#include "admin/data/options.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/scramble.h"
#include "common/seams.h"

#include <QRadioButton>

namespace rl {
namespace {

// Loads the administrator options into the Settings tab, keeps the working copies AppendText,
// SiteRefreshMinutes and UpdateCheckWeeks in step with the controls, and builds an options record
// from the controls for saving. readAdminSettings fills WorkingOptions, showAdminSettings pushes
// it into the controls, and optionsFromControls lays the controls over a copy of it. The proxy
// password is stored scrambled with key offset 0, and the box holds that form except while it has
// the focus. proxyPasswordPlain_ records which form the box holds, and both focus handlers and
// optionsFromControls check it.
QString minutesText(int v) {
    return QString::number(v) + (v > 1 ? QStringLiteral(" minutes") : QStringLiteral(" minute"));
}

// Zero reads "Never". One gives "1 week" and 2 gives "2 weeks", because the plural is used only
// above one.
QString weeksText(int v) {
    return v == 0 ? QStringLiteral("Never")
                  : QString::number(v) + (v > 1 ? QStringLiteral(" weeks") : QStringLiteral(" week"));
}

// These are the strings the options file holds for the two radio groups. showAdminSettings
// compares against them exactly, and optionsFromControls writes them back, so changing one changes
// what is stored.
const QString kUserDefined = QStringLiteral("User Defined");
const QString kUseIE = QStringLiteral("Use IE");
const QString kProxy = QStringLiteral("Proxy");
const QString kDirect = QStringLiteral("Direct");

} // namespace

// Connects each control to its handler, hooks the password box's focus events and registers the
// hover tips for the tab.
void frmConfig::connectSettingsTab() {
    connect(ui->txtAppend, &QLineEdit::textChanged, this, &frmConfig::txtAppend_Change);
    connect(ui->sliderSiteRefresh, &QSlider::valueChanged, this, &frmConfig::sliderSiteRefresh_Change);
    connect(ui->sliderUpdateCheckFrequency, &QSlider::valueChanged, this,
            &frmConfig::sliderUpdateCheckFrequency_Change);
    // A radio pair emits toggled for the button turned off as well as the one turned on. Only the
    // "on" signal is passed on, so one click runs the handler once, with that button's index.
    for (int i = 0; i < 2; ++i) {
        connect(optionConnectivity[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionConnectivity_Click(i);
        });
        connect(optionConnectionType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optionConnectionType_Click(i);
        });
    }
    // Only what the administrator types counts as a change: the password box rewrites its own text
    // whenever it gains or loses the focus.
    for (QLineEdit* box : {ui->txtProxyAddress, ui->txtProxyPort, ui->txtProxyUsername, ui->txtProxyPassword})
        connect(box, &QLineEdit::textEdited, this, &frmConfig::markSettingsChanged);
    // Returning false lets the focus event go on to the box, so it still gains or loses the focus
    // normally after its text is swapped.
    EventHook::install(ui->txtProxyPassword, [this](QEvent* event) {
        if (event->type() == QEvent::FocusIn)
            txtProxyPassword_GotFocus();
        else if (event->type() == QEvent::FocusOut)
            txtProxyPassword_LostFocus();
        return false;
    });

    showTipsOnMouseMove(
        this,
        {
            {ui->txtAppend, "Append Text",
             "The text here can be appended to any message sent out from the\r\nAdministrator interface"},
            {ui->sliderSiteRefresh, "Site Refresh Period",
             "Move the slider to change how frequently Runline checks the message status of\r\nthe Sites. "
             "The default of "
             "every 5 minutes is usually adequate"},
            {ui->sliderUpdateCheckFrequency, "Update Check Frequency",
             "Move the slider to change how often Runline checks the Quillmere web site for a newer version"},
            {optionConnectivity[0], "Internet Connectivity - Use IE settings",
             "Select this option to use the proxy configuration currently in use by Internet Explorer"},
            {optionConnectivity[1], "Internet Connectivity - Specify settings",
             "Specify the method by which this machine will connect to the Internet"},
            {optionConnectionType[0], "Direct connection",
             "Select this option if this computer connects directly to the Internet, without the use of a "
             "proxy"},
            {optionConnectionType[1], "Use Proxy",
             "Select this to allow you to configure the proxy details below"},
            {ui->txtProxyAddress, "Proxy address",
             "Please enter the name of the proxy this computer should connect to in order to\r\naccess the "
             "Internet. Note "
             "that either an IP address or a DNS name is acceptable."},
            {ui->txtProxyPort, "Proxy port",
             "Please enter the port number that the proxy is listening on (i.e. 8080)"},
            {ui->txtProxyUsername, "Proxy Username",
             "Please enter the username to use when connecting to the specified proxy. Leave as blank "
             "to\r\nuse the user "
             "ID of the currently logged on user."},
            {ui->txtProxyPassword, "Proxy password",
             "Please enter the password to use when connecting to the proxy. Leave blank for none."},
        });
}

// Starts from the options in force and lets ReadOptions overwrite what the file holds, so a
// setting absent from the file keeps its current value. settingsFileAgent_ is reset first so
// nothing from an earlier read survives.
void frmConfig::readAdminSettings() {
    // A missing file leaves the settings the console started with; a file that cannot be read has
    // been reported by the reader.
    noteFileAsRead(kAdminSettingsFileName);
    WorkingOptions = currentAdminOptions();
    settingsFileAgent_ = AgentSettingsRecord{};
    ReadOptions(WorkingOptions, settingsFileAgent_);
    // The three working copies that the change handlers update while the controls are edited.
    AppendText = WorkingOptions.APPENDMESSAGE;
    SiteRefreshMinutes = WorkingOptions.SITEREFRESHPERIOD;
    UpdateCheckWeeks = WorkingOptions.UPDATECHECKFREQUENCY;
}

void frmConfig::showAdminSettings() {
    const AdminOptions& o = WorkingOptions;
    // Any source other than exactly "User Defined" checks the first button, and any type other
    // than "Proxy" checks Direct. For example, an empty value shows Use IE and Direct.
    optionConnectivity[o.INTERNETSETTINGSSOURCE == kUserDefined ? 1 : 0]->setChecked(true);
    optionConnectionType[o.INTERNETCONNECTIONTYPE == kProxy ? 1 : 0]->setChecked(true);
    // Runs after both radio groups are set, so the proxy boxes are enabled according to the loaded
    // choice.
    RefreshProxyFields();
    ui->txtProxyAddress->setText(o.INTERNETPROXYADDRESS);
    ui->txtProxyPort->setText(o.INTERNETPROXYPORT);
    ui->txtProxyUsername->setText(o.INTERNETPROXYUSERNAME);
    // The stored password is scrambled, so the box starts in scrambled form and the next focus-in
    // unscrambles it.
    proxyPasswordPlain_ = false;
    ui->txtProxyPassword->setText(o.INTERNETPROXYPASSWORD);
    const QString append = AppendText;
    ui->txtAppend->setText(append);
    const int refresh = SiteRefreshMinutes;
    const int weeks = UpdateCheckWeeks;
    // setValue clamps a value to the slider's range. That is why the labels below read value()
    // rather than the stored number.
    ui->sliderSiteRefresh->setValue(refresh);
    ui->sliderUpdateCheckFrequency->setValue(weeks);
    // The labels follow the sliders also when a value equals the slider's design value.
    ui->labSiteRefresh->setText(minutesText(ui->sliderSiteRefresh->value()));
    ui->labUpdateCheckFrequency->setText(weeksText(ui->sliderUpdateCheckFrequency->value()));
}

// Copies WorkingOptions and overwrites only the fields this tab edits. Options read from the file
// but not shown here therefore pass through a save unchanged.
AdminOptions frmConfig::optionsFromControls() const {
    AdminOptions o = WorkingOptions;
    o.APPENDMESSAGE = ui->txtAppend->text();
    o.SITEREFRESHPERIOD = static_cast<qint16>(ui->sliderSiteRefresh->value());
    o.UPDATECHECKFREQUENCY = ui->sliderUpdateCheckFrequency->value();
    // Maps back to the same strings that showAdminSettings compares against.
    o.INTERNETSETTINGSSOURCE = optionConnectivity[0]->isChecked() ? kUseIE : kUserDefined;
    o.INTERNETCONNECTIONTYPE = optionConnectionType[0]->isChecked() ? kDirect : kProxy;
    o.INTERNETPROXYADDRESS = ui->txtProxyAddress->text();
    o.INTERNETPROXYPORT = ui->txtProxyPort->text();
    o.INTERNETPROXYUSERNAME = ui->txtProxyUsername->text();
    // Saved by its access key, the box may still have the focus and hold the plain password: the
    // file only ever holds the scrambled form.
    o.INTERNETPROXYPASSWORD =
        proxyPasswordPlain_ ? ScrambleString(ui->txtProxyPassword->text(), 0) : ui->txtProxyPassword->text();
    return o;
}

void frmConfig::txtAppend_Change() {
    AppendText = ui->txtAppend->text();
    markSettingsChanged();
}

// The change mark is set first, whatever happens. The range test keeps the stored minutes and the
// label as they are for a value outside the slider's range.
void frmConfig::sliderSiteRefresh_Change() {
    markSettingsChanged();
    const int v = ui->sliderSiteRefresh->value();
    if (v >= ui->sliderSiteRefresh->minimum() && v <= ui->sliderSiteRefresh->maximum()) {
        SiteRefreshMinutes = static_cast<qint16>(v);
        ui->labSiteRefresh->setText(minutesText(v));
    }
}

void frmConfig::sliderUpdateCheckFrequency_Change() {
    markSettingsChanged();
    const int v = ui->sliderUpdateCheckFrequency->value();
    if (v >= ui->sliderUpdateCheckFrequency->minimum() && v <= ui->sliderUpdateCheckFrequency->maximum()) {
        UpdateCheckWeeks = v;
        ui->labUpdateCheckFrequency->setText(weeksText(v));
    }
}

// Both buttons of a group share this handler. The index is unused because RefreshProxyFields reads
// the state of both groups itself.
void frmConfig::optionConnectivity_Click(int) {
    markSettingsChanged();
    RefreshProxyFields();
}

void frmConfig::optionConnectionType_Click(int) {
    markSettingsChanged();
    RefreshProxyFields();
}

// The proxy boxes are enabled only when settings are specified and Proxy is chosen, and the
// connection-type pair only when settings are specified. For example, Use IE with Proxy still
// checked disables all of them but keeps the Proxy choice.
void frmConfig::RefreshProxyFields() {
    const bool specified = optionConnectivity[1]->isChecked();
    const bool proxyOn = specified && optionConnectionType[1]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->txtProxyAddress, ui->txtProxyPort, ui->txtProxyUsername, ui->txtProxyPassword,
             ui->labProxyAddress, ui->labProxyPort, ui->labProxyUsername, ui->labProxyPassword})
        w->setEnabled(proxyOn);
    optionConnectionType[0]->setEnabled(specified);
    optionConnectionType[1]->setEnabled(specified);
}

// Unscrambles in place with offset 0, the offset the save and focus-out also use. The flag test
// stops a second focus-in from unscrambling text that is already plain.
void frmConfig::txtProxyPassword_GotFocus() {
    if (proxyPasswordPlain_)
        return;
    ui->txtProxyPassword->setText(UnscrambleString(ui->txtProxyPassword->text(), 0));
    proxyPasswordPlain_ = true;
}

// Scrambles back only when the box holds plain text. The flag clears only after ScrambleString
// returns, so after a failure optionsFromControls still treats the box as plain.
void frmConfig::txtProxyPassword_LostFocus() {
    if (!proxyPasswordPlain_)
        return;
    try {
        ui->txtProxyPassword->setText(ScrambleString(ui->txtProxyPassword->text(), 0));
        proxyPasswordPlain_ = false;
    } catch (const RunlineError& error) {
        // Too long to scramble: it stays plain in the box, and saving refuses it again.
        configBox(unexpectedErrorText(error, QStringLiteral("ScrambleString")), MsgStyle::Exclamation);
    }
}

} // namespace rl
