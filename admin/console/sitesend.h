#pragma once

#include "admin/data/messagelog.h"

#include "common/mcfwriter.h"
#include "common/seams.h"
#include "common/site.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

// The send: every ticked Site gets its Message Control File, by the route its upload location
// names, one Site after the other on the window's thread; an upload to a web or FTP server waits
// off that thread, the window answering meanwhile. The window (butOk_Click) confirms,
// shows the progress window and hands in these hooks; everything here works without a window.

namespace rl {

/// The staging file in the per-user data folder that uploads send.
inline const QString kUploadStagingFileName = QStringLiteral("RunlineUploadMessage.cache");

/// How a Site's file reaches it, chosen by the first six characters of its upload location.
enum class DeliveryRoute { Share, Ftp, Http };
DeliveryRoute deliveryRoute(const QString& uploadLocation);

/// The message box text for an upload result other than "OK".
QString httpFailureText(const QString& result, const QString& siteName, const QString& host);
QString ftpFailureText(const QString& result, const QString& siteName, const QString& host, const QString& directory);

/// What the send needs from the window around it.
struct SendHooks {
    /// The progress window's text (lets window events run once).
    std::function<void(const QString&)> status;
    /// The console's message box: text, the classic style number, whether to trace the text.
    std::function<MsgAnswer(const QString&, int, bool)> message;
    /// Reads the Sites first to last back into the current-output pane.
    std::function<void(int, int)> populateCurrentOutput;
    /// Shows (true) or hides (false) the progress window.
    std::function<void(bool)> progressWindow;
};

/// What one send leaves for the message log.

/// Writes the file of every live, ticked Site of sites (slots 0 to SiteCount), in slot order, and
/// returns a cell per slot. A message loads each Site's agent profile into AgentSettings first (a
/// missing profile becomes the default, in the Site's record too); a command is written with the
/// profile that is active. A failure at one Site is reported, marks it "Failed", and the send
/// goes on with the next one.
SendOutcome SendToSites(const MessageComposition& composition, std::span<Site> sites, const QList<bool>& ticked,
                        const SendHooks& hooks);

/// The whole send after the administrator confirmed it: the progress window, SendToSites, the
/// default profile again, the progress window closed and the message log row, the last three
/// whatever happened at the Sites. Returns the outcome that was logged.
SendOutcome DeliverAndLog(const MessageComposition& composition, std::span<Site> sites, const QList<bool>& ticked,
                          const SendHooks& hooks);

} // namespace rl
