/*
 * Writes the composed message file to each ticked, live Site and records the result in the message
 * log. DeliverAndLog shows the progress window and calls SendToSites, which walks the Sites in
 * slot order and hands each one to deliverToSite. deliverToSite builds the file's lines from the
 * Site's agent profile, which is loaded into the shared AgentSettings. It writes them to the
 * per-user staging file, then to the Site's share or by an HTTP or FTP upload. Each Site yields a
 * Yes, No or Failed cell; DeliverAndLog then reloads the default profile and appends one log row.
 * Any SendHooks member may be empty.
 */
#include "admin/console/sitesend.h"

#include "admin/data/message.h"
#include "admin/data/messagelog.h"
#include "common/agentprofile.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/scramble.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"

#include <QApplication>

namespace rl {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kProcedure = QStringLiteral("butOk");
constexpr int kExclamationOk = MsgStyle::OkOnly + MsgStyle::Exclamation;

// The reasons of a result "X|A|B"; nothing when it does not have exactly three fields.
std::optional<std::pair<QString, QString>> detailFields(const QString& result) {
    const QStringList fields = result.split(QLatin1Char('|'));
    if (fields.size() != 3)
        return std::nullopt;
    return std::make_pair(fields[1], fields[2]);
}

// The unexpected-error text of anything that went wrong at a Site or between Sites.
QString unexpectedText(const std::exception& e, int line) {
    // A RunlineError keeps its own number and text; any other exception is reported as
    // ErrInvalidCall with its what() text and the position the caller passes.
    if (const auto* r = dynamic_cast<const RunlineError*>(&e))
        return unexpectedErrorText(*r, kProcedure);
    return unexpectedErrorText(ErrInvalidCall, QString::fromLocal8Bit(e.what()), line, kProcedure);
}

// Without a message hook nothing is shown and the answer is Ok; with one, the box has an
// exclamation and an OK button and is written to the trace.
MsgAnswer showMessage(const SendHooks& hooks, const QString& text) {
    if (hooks.message)
        return hooks.message(text, kExclamationOk, true);
    return MsgAnswer::Ok;
}

void showStatus(const SendHooks& hooks, const QString& text) {
    if (hooks.status)
        hooks.status(text);
}

// The errors writing a file into a Site's folder or the staging folder can give (a full disk
// among them), each with the Site's own box.
bool isWriteAccessError(int number) {
    // These four numbers get the message that names the share target in SendToSites; any other
    // error gets the unexpected-error text.
    return number == ErrPathFileAccess || number == ErrPathNotFound || number == ErrDeviceIO ||
           number == ErrDiskFull;
}

// Delivered gives a 'Yes' cell, and Failed and NotWritten both give 'Failed'. NotWritten also
// skips keeping the lines, their trace and the refresh of the current-output pane.
enum class SiteResult { Delivered, Failed, NotWritten };

// Everything is held by reference: lines is the caller's list, which deliverToSite fills so that
// SendToSites can keep it after the call.
struct SiteContext {
    const MessageComposition& composition;
    Site& site;
    int index;
    const SendHooks& hooks;
    QStringList& lines;
};

QString emptyLocationText(const QString& name) {
    return QStringLiteral("No location is configured for the Runline message file of '") + name +
           QStringLiteral("', so nothing was written for this Site.") + kCrLf + kCrLf +
           QStringLiteral("Please specify the Site's location in the Runline configuration");
}

QString tooLargeText(const QString& name, qsizetype bytes) {
    return QStringLiteral("The Runline message file for '") + name + QStringLiteral("' is ") +
           QString::number(bytes) + QStringLiteral(" bytes long, but the Agents of a Site on a web server read only "
                                                  "the first ") +
           QString::number(mcf::kMaxHttpBytes) + QStringLiteral(" bytes of it, so it was not uploaded.") + kCrLf +
           kCrLf +
           QStringLiteral("Please shorten the message, or the address ranges and other texts of the Site's agent "
                          "profile");
}

// Writes one Site's file. Phase-1 errors (the staging file or the share target) propagate.
SiteResult deliverToSite(SiteContext& c, const QString& shareTarget) {
    // Returns NotWritten when nothing was attempted (no profile, no location), Failed when an
    // upload was refused, abandoned or too large, and Delivered otherwise. An error writing the
    // staging or share file is thrown to SendToSites.
    const QString& name = c.site.Name;

    // A command is built from the AgentSettings loaded at that moment, without loading this Site's
    // profile.
    if (c.composition.isCommand) {
        c.lines = buildMcfLines(c.composition, AgentSettings);
    } else {
        QString profile = c.site.AgentProfile;
        // The loader takes the profile name by reference and may change it; the Site keeps the
        // name it ends with, whether or not the load succeeded.
        const bool loaded = LoadAgentConfigFile(profile);
        c.site.AgentProfile = profile;
        if (!loaded)
            return SiteResult::NotWritten; // the loader has already told the administrator
        c.lines = buildMcfLines(c.composition, AgentSettings);
    }

    WriteTrace(QStringLiteral(" writing Agent file for '") + name + QLatin1Char('\''));
    showStatus(c.hooks, QStringLiteral("Writing Agent File for '") + name + QStringLiteral("' ..."));
    SleepSeconds(0.2f);

    const DeliveryRoute route = deliveryRoute(c.site.UploadLocation);
    const SiteAddress address = splitSiteAddress(c.site.UploadLocation);
    // The route comes from UploadLocation, but a share Site's target comes from DownloadLocation:
    // with an empty download folder shareTarget is empty and the Site is not written.
    const bool noLocation = route == DeliveryRoute::Share ? shareTarget.isEmpty() : address.host.isEmpty();
    if (noLocation) {
        showMessage(c.hooks, emptyLocationText(name));
        return SiteResult::NotWritten;
    }

    // The staging file is every console's of this user: another console sending at the same time
    // rewrites it. The upload carries the bytes built here, never what the file holds by then.
    const QByteArray bytes = mcfFileBytes(c.lines);
    const QString staging = PerUserDataFolder + QLatin1Char('/') + kUploadStagingFileName;
    // The staging file is written for every route, before the share write or the size test; a
    // failure here is thrown and reaches the write-access handling of SendToSites.
    writeFileBytes(staging, bytes);

    if (route == DeliveryRoute::Share) {
        writeFileBytes(shareTarget, bytes);
        return SiteResult::Delivered;
    }

    // Agents read a file on a web server only to its first 2048 bytes: a longer one would reach
    // them cut and read as an older, shorter layout.
    if (bytes.size() > mcf::kMaxHttpBytes) {
        showMessage(c.hooks, tooLargeText(name, bytes.size()));
        return SiteResult::Failed;
    }

    // The stored password is unscrambled with the Site's position, which is its slot because
    // butOk_Click passes a span that starts at slot 0.
    const QString password = UnscrambleString(c.site.Password, c.index);
    const QString user = c.site.UserID;
    QString result;
    QString failure;
    try {
        if (route == DeliveryRoute::Http) {
            // The job captures its own copies of the bytes, address, user and password; any result
            // other than 'OK' becomes a message through httpFailureText.
            result = waitForConsoleTransfer([=](const InternetContext& context) {
                return UpdateHTTPSiteBytes(context, bytes, address.host, address.path, mcf::kFileName, user,
                                           password);
            });
            if (result != QLatin1String("OK"))
                failure = httpFailureText(result, name, address.host);
        } else {
            QString directory = address.path;
            // FTP takes the directory without its leading slash: '/runline' becomes 'runline'.
            if (directory.startsWith(QLatin1Char('/')))
                directory.remove(0, 1);
            result = waitForConsoleTransfer([=](const InternetContext& context) {
                return UpdateFTPSiteBytes(context, bytes, address.host, directory, mcf::kFileName, user, password);
            });
            if (result != QLatin1String("OK"))
                failure = ftpFailureText(result, name, address.host, directory);
        }
    } catch (const WaitAbandoned&) {
        return SiteResult::Failed; // the program is ending under the send
    }
    if (result == QLatin1String("OK"))
        return SiteResult::Delivered;
    showMessage(c.hooks, failure);
    return SiteResult::Failed;
}

} // namespace

DeliveryRoute deliveryRoute(const QString& uploadLocation) {
    const QString prefix = uploadLocation.left(6).toLower();
    if (prefix == QLatin1String("http:/"))
        return DeliveryRoute::Http;
    if (prefix == QLatin1String("ftp://"))
        return DeliveryRoute::Ftp;
    return DeliveryRoute::Share;
}

QString httpFailureText(const QString& result, const QString& name, const QString& host) {
    // Known result codes get their own text. A three-field result 'ERROR|CODE|TEXT' shows both
    // reasons, and any other result is quoted as it stands.
    if (result == QLatin1String("ERROR|SERVER NOT FOUND"))
        return QStringLiteral("The specified HTTP server '") + host + QStringLiteral("' for '") + name +
               QStringLiteral("' couldn't be found.") + kCrLf + kCrLf +
               QStringLiteral("Please ensure you have specified the name correctly and that your proxy "
                              "configuration settings are correct");
    if (result == QLatin1String("ERROR|REQUEST TIMED OUT"))
        return QStringLiteral("The specified HTTP server '") + host + QStringLiteral("' for '") + name +
               QStringLiteral("' was found, but it didn't appear to respond in a timely fashion.") + kCrLf + kCrLf +
               QStringLiteral("Please try again shortly when the server may be less busy");
    if (result == QLatin1String("ERROR|INVALID CREDENTIALS"))
        return QStringLiteral("The HTTP server didn't accepted the configured authentication details for '") + name +
               QLatin1Char('\'') + kCrLf + kCrLf +
               QStringLiteral("Please ensure you have specified the correct User ID and Password details for the "
                              "Site in the Runline configuration");
    if (result == QLatin1String("ERROR|CONNECT FAILED"))
        return QStringLiteral("The HTTP server for '") + name +
               QStringLiteral("' was found, but the attempt to connect to it failed.") + kCrLf + kCrLf +
               QStringLiteral("Please check that the HTTP server is functioning correctly");
    if (const auto fields = detailFields(result))
        return QStringLiteral("An unexpected error occurred while testing the HTTP connection. The details are:") +
               kCrLf + kCrLf + QStringLiteral("Error: ") + fields->first + kCrLf + kCrLf + fields->second;
    return QStringLiteral("An unexpected error occurred while testing the HTTP connection.") + kCrLf + kCrLf +
           QStringLiteral("Result: ") + result;
}

QString ftpFailureText(const QString& result, const QString& name, const QString& host, const QString& directory) {
    // Follows the scheme of httpFailureText, with two FTP-only codes whose texts name the remote
    // directory.
    if (result == QLatin1String("ERROR|SERVER NOT FOUND"))
        return QStringLiteral("The specified FTP server '") + host + QStringLiteral("' for '") + name +
               QStringLiteral("' couldn't be found.") + kCrLf + kCrLf +
               QStringLiteral("Please ensure the FTP server for the Site is up and contactable");
    if (result == QLatin1String("ERROR|INVALID CREDENTIALS"))
        return QStringLiteral("The FTP server didn't accepted the configured authentication details for '") + name +
               QLatin1Char('\'') + kCrLf + kCrLf +
               QStringLiteral("Please ensure the correct User ID and Password details for the Site are specified in "
                              "the Runline configuration");
    if (result == QLatin1String("ERROR|CONNECT FAILED"))
        return QStringLiteral("The FTP server for '") + name +
               QStringLiteral("' was found, but the attempt to connect to it failed.") + kCrLf + kCrLf +
               QStringLiteral("Please check that the FTP server is functioning correctly");
    if (result == QLatin1String("ERROR|DIR NOT FOUND"))
        return QStringLiteral("The FTP server for '") + name +
               QStringLiteral("' was found and connected to successfully, but the specified remote directory, '") +
               directory + QStringLiteral("' couldn't be found.") + kCrLf + kCrLf +
               QStringLiteral("Please ensure the remote directory name has been specified correctly in the Runline "
                              "configuration");
    if (result == QLatin1String("ERROR|PUT FILE FAILED"))
        return QStringLiteral("The FTP server for '") + name +
               QStringLiteral("' was found and connected to successfully, and the remote directory was found, "
                              "however the Messge Control File couldn't be uploaded.") +
               kCrLf + kCrLf + QStringLiteral("Please ensure the appropriate permissions are set on the remote '") +
               directory + QStringLiteral("' directory");
    if (const auto fields = detailFields(result))
        return QStringLiteral("An unexpected error occurred while uploading to the FTP server. The details are:") +
               kCrLf + kCrLf + QStringLiteral("Error: ") + fields->first + kCrLf + kCrLf + fields->second;
    return QStringLiteral("An unexpected error occurred while uploading to the FTP connection.") + kCrLf + kCrLf +
           QStringLiteral("Result: ") + result;
}

SendOutcome SendToSites(const MessageComposition& composition, std::span<Site> sites, const QList<bool>& ticked,
                        const SendHooks& hooks) {
    SendOutcome outcome;
    bool detailsTraced = false;
    for (int i = 0; i < static_cast<int>(sites.size()); ++i) {
        Site& site = sites[static_cast<size_t>(i)];
        // Inactive, ignored and vacant slots are never written, whatever their box says.
        if (i >= ticked.size() || !ticked[i] || !site.isLive()) {
            outcome.cells << QStringLiteral("No");
            continue;
        }

        // shareTarget is the message file's path in the Site's download folder, or empty when the
        // folder is empty. deliverToSite writes to it only for share Sites, but the write-error
        // texts below quote it for every route.
        const QString folder = localPath(site.DownloadLocation.trimmed());
        const QString shareTarget = folder.isEmpty() ? QString() : findFileNoCase(folder, mcf::kFileName);
        QStringList lines;
        SiteContext context{composition, site, i, hooks, lines};
        SiteResult result = SiteResult::NotWritten;
        try {
            result = deliverToSite(context, shareTarget);
        } catch (const RunlineError& e) {
            // Write-access errors beep, go to the trace, and get a box naming the target and the
            // error; that box is not traced again. The result stays NotWritten, so the cell reads
            // 'Failed'.
            if (isWriteAccessError(e.number())) {
                QApplication::beep();
                WriteTrace(QStringLiteral("ERROR ") + QString::number(e.number()) +
                           QStringLiteral(" occurred attempting to write Runline message file for '") + site.Name +
                           QStringLiteral("' at '") + shareTarget + QLatin1Char('\''));
                if (hooks.message)
                    hooks.message(QStringLiteral("Unable to write Runline message file for '") + site.Name +
                                      QStringLiteral("' at ") + shareTarget + QStringLiteral("\r\r") +
                                      QStringLiteral("Please ensure you have appropriate access rights to Create & "
                                                     "Write the message file.") +
                                      QStringLiteral("\r\rError ") + QString::number(e.number()) +
                                      QStringLiteral(" (") + e.description() + QLatin1Char(')'),
                                  kExclamationOk, false);
            } else {
                showMessage(hooks, unexpectedText(e, __LINE__));
            }
        } catch (const std::exception& e) {
            showMessage(hooks, unexpectedText(e, __LINE__));
        }

        // Each pass of the loop adds exactly one cell, here or at 'No' above, so the cells stay
        // one per Site in slot order.
        outcome.cells << (result == SiteResult::Delivered ? QStringLiteral("Yes") : QStringLiteral("Failed"));
        try {
            showStatus(hooks, {});
            if (result == SiteResult::NotWritten)
                continue;
            // outcome.lines ends as the lines of the last Site written or attempted, a failed
            // upload included.
            outcome.lines = lines;
            // The file's detail lines go to the trace once per send, from the first Site that gets
            // this far.
            if (!detailsTraced) {
                for (const QString& line : mcfDetailTraceLines(lines))
                    WriteTrace(line);
                detailsTraced = true;
            }
            // Refreshes the current-output pane for this one Site, since its first and last are
            // both i.
            if (hooks.populateCurrentOutput)
                hooks.populateCurrentOutput(i, i);
        } catch (const std::exception& e) {
            showMessage(hooks, unexpectedText(e, __LINE__));
        }
    }
    return outcome;
}

SendOutcome DeliverAndLog(const MessageComposition& composition, std::span<Site> sites, const QList<bool>& ticked,
                          const SendHooks& hooks) {
    SendOutcome outcome;
    try {
        if (hooks.progressWindow)
            hooks.progressWindow(true);
        WriteTrace(QStringLiteral("Updating Runline Agent files..."));
        // When SendToSites throws, outcome is never assigned and keeps no cells.
        outcome = SendToSites(composition, sites, ticked, hooks);
    } catch (const std::exception& e) {
        showMessage(hooks, unexpectedText(e, __LINE__));
    }
    // Sites the send never reached count as failed in the log.
    while (outcome.cells.size() < static_cast<qsizetype>(sites.size()))
        outcome.cells << QStringLiteral("Failed");

    // Reloading the default profile replaces the last Site's profile in AgentSettings; this runs
    // even after an error above.
    QString defaultProfile = kDefaultProfileFile;
    LoadAgentConfigFile(defaultProfile);
    try {
        if (hooks.progressWindow)
            hooks.progressWindow(false);
    } catch (const std::exception& e) {
        showMessage(hooks, unexpectedText(e, __LINE__));
    }

    // The names cover every Site in the span, ticked or not, to match the cells one for one.
    QStringList siteNames;
    for (const Site& site : sites)
        siteNames << site.Name;
    AppendMessageLogRow(siteNames, composition, outcome, hooks.message);
    return outcome;
}

} // namespace rl
