#pragma once

#include "common/errors.h"
#include "common/site.h"
#include "common/transfers.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

// Reading one Site's message file back from where its agents read it, and what the console then
// shows for the Site. Nothing here touches a window: the pass of the main window applies the
// result to the Site panel and the current-output pane.

namespace rl {

/// The words SiteOutput holds in place of a message text.
inline const QString kOutputStatic = QStringLiteral("STATIC");           ///< a notice, no message
inline const QString kOutputStaticEmpty = QStringLiteral("STATICEMPTY"); ///< file missing or unreadable
inline const QString kOutputEmpty = QStringLiteral("EMPTY");             ///< never polled

/// The tip of a pane row whose Site shows a message without expiry (the row's default tip).
inline const QString kRowTipNoExpiry = QStringLiteral(
    "This is the message shown currently by agents within this site - It is not set to expire");

/// What a Site's agents show, as far as the console can tell.
enum class SiteState {
    Inactive,     ///< not live: not polled
    Ignored,      ///< given up on for this run: not polled
    NotFound,     ///< no readable message file
    Unreachable,  ///< the location could not be reached and the administrator stopped trying
    Cleared,      ///< told to CLEAR
    Terminated,   ///< told to TERMINATE
    LiveNoExpiry, ///< a message without expiry
    LiveExpiring, ///< a message that expires later
    Expired,      ///< the last message has expired
};

/// The outcome of reading one Site back. Fields left unset keep what the window showed before.
struct SiteReadBack {
    SiteState state = SiteState::NotFound;
    /// The Site's new SiteOutput: the message text, or one of the words above.
    std::optional<QString> output;
    /// Line 13 of the file was "1" (only when the file was read).
    std::optional<bool> alert;
    /// The tip text of the Site's check box (a sentence or a "[TOEXPIRE]" / "[EXPIRED]" form).
    std::optional<QString> checkBoxTag;
    /// The tip text of the Site's pane row; unset: the row keeps kRowTipNoExpiry.
    std::optional<QString> rowTag;
    /// The fixed notice drawn centred in the row in place of a message, with its colour.
    QString caption;
    QColor captionColour;
    /// "C", "T" or "E" beside the check box in place of the status shape.
    QString letter;
    /// A live message of the kind Info, Warning or Critical: the row and the status shape take
    /// its colours (lines 5 and 6).
    bool coloured = false;
    QColor foreground;
    QColor background;
    /// Where the file was looked for, as the texts quote it.
    QString location;

    /// Whether the status shape or the letter shows after this read (unset: as before).
    std::optional<bool> shapeShown() const;
    std::optional<bool> letterShown() const;
    /// Whether the status shape takes the button-face colour (inactive and ignored Sites).
    bool shapeToButtonFace() const { return state == SiteState::Inactive || state == SiteState::Ignored; }
    /// Whether the row shows the message itself (scrolling) rather than a notice.
    bool isLive() const { return state == SiteState::LiveNoExpiry || state == SiteState::LiveExpiring; }
};

/// Colours of the notices (dark red, dark blue, black of the 16-colour palette).
inline const QColor kNoticeRed = QColor(128, 0, 0);
inline const QColor kNoticeBlue = QColor(0, 0, 128);
inline const QColor kNoticeBlack = QColor(0, 0, 0);

/// The name of a web Site's read-back cache file: "runlineadmin-site" + three digits of
/// slot + 1000 + ".cache" (slot 0: "runlineadmin-site000.cache").
QString readBackCacheFileName(int slot);
/// The cache file in the per-user data folder.
QString readBackCachePath(int slot);

/// What a web Site's address answered: the text when it is a message file (empty otherwise),
/// and the warning lines of the transfer, for the trace log.
struct WebAnswer {
    QString text;
    QStringList traceLines;
    /// A message file cut short (an upload or a reply broken off): its agents leave it unread.
    bool incomplete = false;
};

/// Fetches a web Site's message file. Touches nothing but the network: it may run on a worker
/// thread with a context made on the window's thread.
WebAnswer fetchSiteMessage(const InternetContext& context, const QString& url);

/// Reads one Site's message file back, one step at a time, so that when the location cannot be
/// reached the same step can be tried again.
///
/// Steps: 0 locates the file (a web Site's file is fetched into its cache file), 1 tests that it
/// exists, 2 reads its first 13 lines. read() resumes at the step that failed last. A share's
/// file is read to mcf::kMaxShareFileBytes at most: a larger one is no message file (the agents
/// leave it unread too), which the trace is told once per read.
class SiteMessageReader {
public:
    enum Stage { Locate = 0, Exists = 1, Read = 2 };

    SiteMessageReader(const Site& site, int slot);

    /// The address a web Site's file is fetched from; empty for a share Site.
    QString webAddress() const { return web_ ? shownLocation_ : QString(); }
    /// The answer of webAddress(), fetched beforehand (off the window's thread): locating the
    /// file then stores it rather than fetching.
    void setFetched(const WebAnswer& answer) { fetched_ = answer; }
    /// Looks at the share (a network file system that may hang) on a worker thread, the window's
    /// event loop running meanwhile; read() then throws WaitAbandoned when the program ends first.
    void setOffThread(bool offThread) { offThread_ = offThread; }
    /// The trace lines gathered since the last call (transfer warnings, a file too large), for
    /// the caller to write in the order of its Sites.
    QStringList takeTraceLines() { return std::exchange(traceLines_, {}); }

    /// The Site's state. A file that is missing, too short, or holds a bad number or date, and a
    /// web answer that is not a message file, give NotFound; so does a message file that does not
    /// read whole as the agents test it (mcf::readText), with a notice of its own, never as the
    /// message it begins. Throws RunlineError when a file
    /// call fails for another reason (an unreachable or refused location); stage() then tells
    /// the step, and read() tries it again.
    SiteReadBack read();

    int stage() const { return stage_; }
    /// The location as the texts quote it: the share file, or the web address.
    QString shownLocation() const { return shownLocation_; }

private:
    void locate();
    bool fileExists() const;
    SiteReadBack readFile();
    SiteReadBack notFound() const;
    SiteReadBack incomplete();

    Site site_;
    int slot_;
    bool web_ = false;
    bool offThread_ = false;
    std::optional<WebAnswer> fetched_;
    QStringList traceLines_;
    Stage stage_ = Locate;
    QString path_;
    QString shownLocation_;
    bool webTextEmpty_ = false;
    bool webTextIncomplete_ = false;
};

/// The state of a Site that is not polled (INACTIVE or IGNORED); nothing for a live Site.
std::optional<SiteReadBack> notPolledReadBack(const Site& site);

/// A Site whose location could not be reached and the administrator chose not to retry: for
/// this poll only, or (ignoreForSession) for the rest of the run.
SiteReadBack unreachableReadBack(bool ignoreForSession);

/// Whether an error raised while reading a Site means its location could not be reached (the
/// administrator is asked whether to retry) rather than a fault of the console.
bool isLocationError(const RunlineError& error);

/// The trace line and the question of a Site that cannot be reached.
QString unreachableTraceText(const Site& site, int stage);
QString unreachableQuestionText(const Site& site);

/// The progress text of reading a Site.
QString populatingText(const Site& site);

} // namespace rl
