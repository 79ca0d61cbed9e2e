#include "admin/console/readback.h"

#include "admin/console/statustext.h"
#include "common/blockingjobs.h"
#include "common/userinputhold.h"
#include "common/colour.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "common/transfers.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace rl {
namespace {

// The read-back looks at the lines up to the alert; the rest of the file is the agents' business.
constexpr int kLinesRead = mcf::Alert;

QString line(const QStringList& lines, mcf::Line which) {
    return lines.value(which - 1);
}

// A colour line: a whole decimal number; anything else makes the file unreadable.
std::optional<QColor> colourLine(const QString& text) {
    if (!IsNumeric(text))
        return std::nullopt;
    return colorFromColorRef(static_cast<qint64>(Val(text)));
}

// The expiry of line 4 after "TIMEOUT ": day first, whatever the machine's locale, UTC.
std::optional<QDateTime> expiryLine(const QString& text) {
    const QString value = text.mid(8).trimmed();
    for (const char* format : {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:m:s"}) {
        QDateTime when = QDateTime::fromString(value, QLatin1String(format));
        if (when.isValid()) {
            when.setTimeSpec(Qt::UTC);
            return when;
        }
    }
    return std::nullopt;
}

// "an 'Informational' " and its like, by the upper-cased kind; nothing for other kinds.
QString kindPhrase(const QString& upperKind) {
    if (upperKind == QLatin1String("INFO"))
        return QStringLiteral("an 'Informational'");
    if (upperKind == QLatin1String("WARNING"))
        return QStringLiteral("a 'Warning'");
    if (upperKind == QLatin1String("CRITICAL"))
        return QStringLiteral("a 'Critical'");
    return {};
}

// Whether the message file is in folder, by its name in any case. Throws when the folder cannot be
// looked into for another reason than its absence.
bool shareFileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    const int err = errno;
    if (err == ENOTDIR)
        return false;
    if (err != ENOENT)
        throw errorFromErrno(err);
    // Shares compare names without regard to case; a file another tool wrote in other case is the same.
    return existingFileNoCase(QFileInfo(path).absolutePath(), mcf::kFileName).has_value();
}

// The first bytes of a message file, one more than a message file may hold, so that a larger
// file shows itself without being read whole.
QByteArray messageFileHead(const QString& path) {
    return readFileBytes(path, mcf::kMaxShareFileBytes + 1);
}

// A step that looks at a share: there, or on a worker thread while the window's loop runs held.
template <typename Step>
auto shareStep(bool offThread, Step step) {
    return offThread ? waitOffThreadHeld(std::move(step)) : step();
}

} // namespace

WebAnswer fetchSiteMessage(const InternetContext& context, const QString& url) {
    auto warnings = std::make_shared<QStringList>();
    WebAnswer answer;
    HttpFileEnd end;
    answer.text = GetHTTPFile(keepingWarnings(context, warnings), url, &end);
    answer.traceLines = *warnings;
    if (end.cutShort) {
        // A reply broken off is what the agents call incomplete content, whatever file it began.
        answer.text.clear();
        answer.incomplete = true;
    } else if (!mcf::isMessageFileText(answer.text)) {
        answer.text.clear();
    } else if (!mcf::readText(answer.text, end.lastLine, mcf::Source::Web, end.cutAtLimit).whole) {
        // The first lines of a file cut short read like a message; the agents refuse it, and so does the pane.
        answer.text.clear();
        answer.incomplete = true;
    }
    return answer;
}

std::optional<bool> SiteReadBack::shapeShown() const {
    switch (state) {
    case SiteState::Cleared:
    case SiteState::Terminated:
    case SiteState::Expired:
        return false;
    case SiteState::LiveNoExpiry:
    case SiteState::LiveExpiring:
        return true;
    default:
        return std::nullopt;
    }
}

std::optional<bool> SiteReadBack::letterShown() const {
    const auto shape = shapeShown();
    if (!shape)
        return std::nullopt;
    return !*shape;
}

QString readBackCacheFileName(int slot) {
    return QStringLiteral("runlineadmin-site") + QString::number(slot + 1000).right(3) +
           QStringLiteral(".cache");
}

QString readBackCachePath(int slot) {
    return QDir(PerUserDataFolder).filePath(readBackCacheFileName(slot));
}

SiteMessageReader::SiteMessageReader(const Site& site, int slot) : site_(site), slot_(slot) {
    web_ = static_cast<int>(Val(site.DownloadType)) != 0;
    shownLocation_ = web_ ? fileInLocation(site.DownloadLocation, mcf::kFileName)
                          : QDir(localPath(site.DownloadLocation)).filePath(mcf::kFileName);
}

namespace {

// The accepted text as the cache stores it, to be read back as the agents read the answer: the
// reading drops one byte-order mark at a line's start, so a line whose value begins with one (the
// answer's line held two) gets it again.
QString cacheText(const QString& text) {
    static constexpr QChar kMark(0xFEFF);
    QString cached;
    cached.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == kMark && (i == 0 || text[i - 1] == QLatin1Char('\n')))
            cached += kMark;
        cached += text[i];
    }
    return cached;
}

} // namespace

void SiteMessageReader::locate() {
    if (!web_) {
        // An empty location names no folder (not the console's working folder).
        path_ = site_.DownloadLocation.trimmed().isEmpty() ? QString() : shownLocation_;
        return;
    }
    if (!fetched_)
        fetched_ = fetchSiteMessage(consoleInternetContext(), shownLocation_);
    const QString text = fetched_->text;
    traceLines_ += std::exchange(fetched_->traceLines, {});
    webTextEmpty_ = text.isEmpty();
    webTextIncomplete_ = fetched_->incomplete;
    // The cache holds what was accepted, so that the file read next is the answer just fetched.
    path_ = readBackCachePath(slot_);
    writeFileBytes(path_, cacheText(text).toUtf8() + "\r\n");
}

bool SiteMessageReader::fileExists() const {
    // A web Site's file is the cache in the per-user folder: nothing to wait for there.
    return shareStep(offThread_ && !web_, [path = path_] { return shareFileExists(path); });
}

SiteReadBack SiteMessageReader::notFound() const {
    SiteReadBack result;
    result.state = SiteState::NotFound;
    result.output = kOutputStaticEmpty;
    result.location = shownLocation_;
    const QString tip = QStringLiteral("The specified agent file for this site '") + shownLocation_ +
                        QStringLiteral("' couldn't be found");
    result.checkBoxTag = tip;
    result.rowTag = tip;
    result.caption = QStringLiteral("[ Site couldn't be contacted or Agent file not found ]");
    result.captionColour = kNoticeRed;
    return result;
}

SiteReadBack SiteMessageReader::incomplete() {
    traceLines_ << QStringLiteral("WARNING: PopulateCurrentOutput: the message file at '") +
                       withoutUrlPassword(shownLocation_) +
                       QStringLiteral("' is incomplete (cut short), so its agents leave it unread");
    SiteReadBack result = notFound();
    const QString tip = QStringLiteral("The agent file for this site '") + withoutUrlPassword(shownLocation_) +
                        QStringLiteral("' is incomplete, so its agents leave it unread and keep what they show");
    result.checkBoxTag = tip;
    result.rowTag = tip;
    result.caption = QStringLiteral("[ Agent file incomplete - not read by the Agents ]");
    return result;
}

SiteReadBack SiteMessageReader::readFile() {
    const QByteArray bytes = shareStep(offThread_ && !web_, [path = path_, web = web_] {
        return messageFileHead(web ? path : findFileNoCase(QFileInfo(path).absolutePath(), mcf::kFileName));
    });
    if (bytes.size() > mcf::kMaxShareFileBytes) {
        traceLines_ << QStringLiteral("WARNING: PopulateCurrentOutput: the message file at '") + shownLocation_ +
                           QStringLiteral("' is larger than ") + QString::number(mcf::kMaxShareFileBytes) +
                           QStringLiteral(" bytes: too large to be a message file, so it was not read further");
        return notFound();
    }
    const mcf::Reading reading = mcf::readBytes(bytes);
    const QStringList& lines = reading.lines;
    // A file that is there but cut short (before the lines read here too) is what its agents leave
    // unread; a whole file of an older, shorter layout is no message the pane can show, nor is a
    // file whose colour lines are no numbers (a web page stored in its place).
    const auto colourFails = [&lines](mcf::Line which) {
        return lines.size() >= which && !colourLine(line(lines, which));
    };
    if (!web_ && !reading.whole && !bytes.isEmpty() && !colourFails(mcf::Foreground) && !colourFails(mcf::Background))
        return incomplete();
    if (lines.size() < kLinesRead)
        return notFound();
    const auto foreground = colourLine(line(lines, mcf::Foreground));
    const auto background = colourLine(line(lines, mcf::Background));
    if (!foreground || !background)
        return notFound();

    SiteReadBack result;
    result.location = shownLocation_;
    result.alert = line(lines, mcf::Alert) == QLatin1String("1");
    const QString kind = *result.alert ? QStringLiteral("alert") : QStringLiteral("message");
    const QString upperKind = line(lines, mcf::Kind).toUpper();

    if (upperKind == mcf::kClear || upperKind == mcf::kTerminate) {
        const bool clear = upperKind == mcf::kClear;
        const QString tip =
            clear ? QStringLiteral("Agents within this site are not to display any message currently")
                  : QStringLiteral(
                        "Agents within this site have been told to stop running - they will no longer "
                        "display any messages until they're restarted");
        result.state = clear ? SiteState::Cleared : SiteState::Terminated;
        result.output = kOutputStatic;
        result.checkBoxTag = tip;
        result.rowTag = tip;
        result.letter = clear ? QStringLiteral("C") : QStringLiteral("T");
        result.caption = clear ? QStringLiteral("[ Runline Agents Instructed To Clear Messages ]")
                               : QStringLiteral("[ Runline Agents Instructed To TERMINATE ]");
        result.captionColour = kNoticeRed;
        return result;
    }

    const QString phrase = kindPhrase(upperKind);
    const QString phraseAndKind = phrase.isEmpty() ? kind : phrase + QLatin1Char(' ') + kind;
    result.coloured = !phrase.isEmpty();
    if (result.coloured) {
        result.foreground = *foreground;
        result.background = *background;
    }

    const QString expiryText = line(lines, mcf::LegacyExpiry);
    if (expiryText.toUpper() == QLatin1String("TIMEOUT NEVER")) {
        result.state = SiteState::LiveNoExpiry;
        result.checkBoxTag = QStringLiteral("Agents within this Site are currently showing ") +
                             phraseAndKind + QStringLiteral(" that isn't set to expire");
    } else {
        const auto expiry = expiryLine(expiryText);
        if (!expiry)
            return notFound();
        if (GetUTCDateTime() >= *expiry) {
            result.state = SiteState::Expired;
            result.output = kOutputStatic;
            result.coloured = false;
            result.checkBoxTag = expiredTag(kind, *expiry);
            result.rowTag = result.checkBoxTag;
            result.letter = QStringLiteral("E");
            result.caption = QStringLiteral("[ ") + kind.left(1).toUpper() + kind.mid(1) +
                             QStringLiteral(" Was Only Active In Site Until ") + defaultDateTimeText(*expiry) +
                             QStringLiteral(" (UTC) ]");
            result.captionColour = kNoticeBlue;
            return result;
        }
        result.state = SiteState::LiveExpiring;
        result.checkBoxTag =
            toExpireTag(QStringLiteral("Agents within this site are showing ") + phraseAndKind, *expiry);
        result.rowTag = result.checkBoxTag;
    }

    QString text = line(lines, mcf::Text);
    if (line(lines, mcf::TimeStamp).toUpper() == QLatin1String("TIME ON"))
        text = QStringLiteral("[Message received at ") + localNow().toString(QStringLiteral("HH:mm:ss")) +
               QStringLiteral("]>> ") + text;
    result.output = text;
    return result;
}

SiteReadBack SiteMessageReader::read() {
    if (auto notPolled = notPolledReadBack(site_))
        return *notPolled;
    if (stage_ == Locate) {
        locate();
        stage_ = Exists;
    }
    if (stage_ == Exists) {
        if (web_ && webTextIncomplete_)
            return incomplete();
        if (!fileExists() || (web_ && webTextEmpty_))
            return notFound();
        stage_ = Read;
    }
    return readFile();
}

std::optional<SiteReadBack> notPolledReadBack(const Site& site) {
    const bool ignored = site.Status == QLatin1String("IGNORED");
    if (!ignored && site.Status != QLatin1String("INACTIVE"))
        return std::nullopt;
    SiteReadBack result;
    result.state = ignored ? SiteState::Ignored : SiteState::Inactive;
    result.caption = ignored ? QStringLiteral("[ Unable to contact location - ignoring for this session ]")
                             : QStringLiteral("[ Not currently live ]");
    result.captionColour = kNoticeBlack;
    result.checkBoxTag = result.caption;
    result.rowTag =
        ignored ? QStringLiteral("This site is not contactable and is to be ignored during this session")
                : QStringLiteral("This site is defined as not live currently");
    return result;
}

SiteReadBack unreachableReadBack(bool ignoreForSession) {
    SiteReadBack result;
    result.state = SiteState::Unreachable;
    result.output = kOutputStaticEmpty;
    result.caption = ignoreForSession
                         ? QStringLiteral("[ Unable to contact location - ignoring for this session ]")
                         : QStringLiteral("[ Unable to contact location on last try ]");
    result.captionColour = kNoticeBlack;
    result.rowTag =
        QStringLiteral("The site location couldn't be contacted, possibly due to lack of connectivity");
    return result;
}

bool isLocationError(const RunlineError& error) {
    switch (error.number()) {
    case ErrBadFileName:
    case ErrDeviceIO:
    case ErrPermissionDenied:
    case ErrPathFileAccess:
        return true;
    default:
        return false;
    }
}

QString unreachableTraceText(const Site& site, int stage) {
    return QStringLiteral("PopulateCurrentOutput: Query of '") + site.Name +
           QStringLiteral("'s message file at '") + withoutUrlPassword(site.DownloadLocation) +
           QStringLiteral("' failed at stage ") + QString::number(stage);
}

QString unreachableQuestionText(const Site& site) {
    return QStringLiteral("Unable to query Runline message file for '") + site.Name +
           QStringLiteral("' - this may be because its defined location ('") +
           withoutUrlPassword(site.DownloadLocation) +
           QStringLiteral(
               "') is not currently contactable.\n\nWould you like to retry querying the message file or "
               "cancel attempting to poll it at all for this Runline session?");
}

QString populatingText(const Site& site) {
    return QStringLiteral("Populating Current Message Pane for '") + site.Name + QLatin1Char('\'');
}

} // namespace rl
