#include "agent/agentcore.h"

#include "agent/agentglobals.h"
#include "agent/agentlog.h"
#include "agent/bannerview.h"
#include "agent/commandline.h"
#include "agent/suppression.h"
#include "common/blockingjobs.h"
#include "common/datafolders.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/site.h"
#include "common/textfile.h"
#include "common/textvars.h"
#include "common/timeutil.h"
#include "common/transfers.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/qtplatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

#include <limits>
#include <utility>

namespace rl::agent {
namespace {

using mcf::Line;

const QString kIncompleteHttpContent = QStringLiteral("Warning: Incomplete content returned from GetHTTP file");

// A logo comes from a path the network names: a picture file of modest size, nothing else.
constexpr qint64 kMaxLogoBytes = 4 * 1024 * 1024;
constexpr int kMaxLogoSide = 4096;

// The scroll timer never runs faster than this, nor slower than the original's 16-bit interval.
constexpr int kMinTickMs = 10;
constexpr int kMaxTickMs = 65535;

// The change mark of a fetch whose text equals the text held.
const QString kUnchangedHttpMark = QStringLiteral("01/01/1970 00:00:00");

const QString& line(const QStringList& lines, Line n) {
    return lines[n - 1];
}

bool isFileError(int number) {
    return number == ErrBadFileName || number == ErrFileNotFound || number == ErrDeviceIO ||
           number == ErrPathFileAccess || number == ErrPathNotFound;
}

// A FILETIME count as the files write it: a decimal whole number, compared exactly. Anything
// else is read with the leading-number rule.
qint64 fileTimeNumber(const QString& text) {
    bool ok = false;
    const qint64 exact = text.trimmed().toLongLong(&ok);
    if (ok)
        return exact;
    const double value = Val(text);
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// The date of line 4 after "TIMEOUT ": day first, UTC.
QDateTime legacyExpiryFrom(const QString& text) {
    static const char* const kFormats[] = {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "d/M/yyyy H:mm",
                                           "d/M/yyyy"};
    const QString value = text.trimmed();
    for (const char* format : kFormats) {
        QDateTime when = QDateTime::fromString(value, QLatin1String(format));
        if (when.isValid()) {
            when.setTimeSpec(Qt::UTC);
            return when;
        }
    }
    throw RunlineError(ErrTypeMismatch);
}

QString instanceLockPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = platform::tempFolder();
    return QDir(folder).filePath(QStringLiteral("RunlineAgent.lock"));
}

} // namespace

AgentCore::AgentCore(BannerView& view, QObject* parent)
    : QObject(parent), view_(view), fetchJobs_(std::make_unique<BlockingJobs>(1)) {
    httpFetch_ = [](const QString& url, int deadlineMs) {
        InternetContext context = agentInternetContext(AppVersion, [](const QString& text) { WriteAgentLog(text); });
        context.deadlineMs = deadlineMs;
        Fetched fetched;
        fetched.text = GetHTTPFile(context, url, &fetched.end);
        return fetched;
    };
    fullScreenTest = [] { return IsFullScreenAppRunning(); };
    windowsPlaceThemselves = [] { return platform::windowsPlaceThemselves(); };
    localAddresses = [] { return LocalIPAddresses(QStringLiteral("+")); };
    tmrStatus.setInterval(60000);
    tmrTick.setInterval(100);
    connect(&tmrStatus, &FormTimer::timeout, this, &AgentCore::tmrStatus_Timer);
}

AgentCore::~AgentCore() {
    // The fetch may use what the agent set up (its debug log): it ends before the agent does.
    fetchJobs_->cancelAndWait();
}

QString AgentCore::httpCachePath() {
    return QDir(platform::tempFolder()).filePath(QStringLiteral("RunlineAgentMessage.cache"));
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool AgentCore::start(const QString& commandLine) {
    return start(commandLine.split(QLatin1Char(' ')));
}

bool AgentCore::start(const QStringList& arguments) {
    AppVersion = versionText();
    AppTitle = QStringLiteral("Runline Agent ") + AppVersion;
    const AgentCommandLine parsed = parseAgentArguments(arguments);
    const QString commandLine = joinArguments(arguments);

    // A second agent writes its own log rather than emptying the first one's: a second agent in
    // the session (the session's instance lock tells), or one in another session of the same user,
    // whose first agent holds the log open in the all-users folder they share.
    instanceLock_ = std::make_unique<QLockFile>(instanceLockPath());
    instanceLock_->setStaleLockTime(0);
    const bool firstInSession = instanceLock_->tryLock(0);

    AgentDataFolder = resolveDataFolders(kAgentFolder).allUsers;
    if (parsed.debug) {
        const QDir folder(AgentDataFolder);
        if (!firstInSession ||
            OpenAgentLog(folder.filePath(QStringLiteral("RunlineAgent.log"))) == AgentLogOpen::HeldByAnotherAgent)
            OpenAgentLog(folder.filePath(QStringLiteral("RunlineAgent_%1.log").arg(QCoreApplication::applicationPid())));
        WriteAgentLog(AppTitle);
        WriteAgentLog(QString(AppTitle.size(), QLatin1Char('-')));
    }
    WriteAgentLog(QStringLiteral("Command line parameters: '") + commandLine + QStringLiteral("'"));
    if (!windowsPlaceThemselves())
        WriteAgentLog(QStringLiteral("Note: this session offers no X display, only Wayland: the banner is shown, but "
                                     "it can neither place itself nor stay above other windows"));

    if (!parsed.hasMessageFile) {
        MessageBoxRequest box;
        box.text = usageText();
        box.title = AppTitle;
        box.icon = MsgIcon::Exclamation;
        showMessageBox(box);
        seams().exitProgram(1);
        return false;
    }

    BannerState& s = state_;
    s.mcfFolder = parsed.messageFile;
    s.httpMode = parsed.httpMode;
    s.mcfLocation = fileInLocation(s.mcfFolder, mcf::kAgentFileName);
    s.pollRate = parsed.pollRate;

    view_.prepareWindow();
    s.lastLaidOutWidth = 0;
    s.lastLaidOutHeight = 0;
    MonitorCount = qMin(view_.EnumMonitors(), 8);
    s.currentMonitor = 1;
    s.monitorLeft = 0;
    s.monitorTop = 0;
    s.widthPercent = 85;
    s.relayout = false;
    s.bannerHeight = static_cast<qint32>(RoundHalfEven(15 * view_.twipsPerPixelY()));
    FullScreenRule = true;
    AlertOn = false;
    LocalIPList = localAddresses();
    WriteAgentLog(QStringLiteral("Local IP Addresses: '") + LocalIPList + QStringLiteral("'"));
    AllowUnload = false;
    s.pixelsPerTick = 1;
    RemoveTray = false;
    s.messageLive = false;
    s.fadedOut = true;
    tmrStatus.setInterval(60000);
    tmrStatus.setEnabled(true);
    view_.makeTopMost();
    Paused = false;
    s.throwFinished = true;
    s.forceNextPoll = true;
    s.inTray = false;
    tmrStatus_Timer();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The poll

void AgentCore::tmrStatus_Timer() {
    // The poll's steps assume they run one at a time; a fade pumps events, so a tick can arrive
    // in the middle of one.
    if (terminated_)
        return;
    BannerState& s = state_;
    if (pollBusy_) {
        // The tick still counts: a slow server must not push the next poll back by a period.
        // When it completes the count, the poll runs as soon as this one has ended.
        if (!s.forceNextPoll && ++s.pollTickCounter >= s.pollRate)
            duePoll_ = true;
        // Nor does a message outlive its expiry while the server keeps the fetch.
        if (s.httpMode)
            whenAtRest([this] { expireDuringFetch(); });
        return;
    }
    if (transitions_ > 0) {
        // A move to another monitor or Send to Tray is fading the banner: the poll acts after it.
        whenAtRest([this] { tmrStatus_Timer(); });
        return;
    }
    if (!s.forceNextPoll) {
        ++s.pollTickCounter;
        if (s.pollTickCounter < s.pollRate)
            return;
        s.pollTickCounter = 0;
    }
    s.forceNextPoll = false;
    pollBusy_ = true;
    try {
        WriteAgentLog(QStringLiteral("Polling..."));
        ShowPoll(true);
        suppressionFirstHalf();
    } catch (const RunlineError& error) {
        generalError(error);
        return;
    }
    if (s.httpMode)
        guarded([this] { startFetch(); });
    else
        guarded([this] { pollShare(); });
}

template <typename Step>
void AgentCore::guarded(Step&& step) {
    // Nothing the poll meets may cross the event loop or leave the poll marked as running. While
    // the poll acts, its fades pump events: what the user asks of the banner meanwhile waits.
    const Transition acting(*this);
    try {
        step();
    } catch (const RunlineError& error) {
        generalError(error);
    } catch (const std::exception&) {
        generalError(RunlineError(ErrInvalidCall));
    }
}

AgentCore::Transition::Transition(AgentCore& core) : core_(core) {
    ++core_.transitions_;
}

AgentCore::Transition::~Transition() {
    // What waited runs from the event loop, not from inside whatever ended the transition.
    if (--core_.transitions_ == 0 && !core_.atRest_.empty())
        QTimer::singleShot(0, &core_, &AgentCore::runAtRest);
}

void AgentCore::whenAtRest(std::function<void()> step) {
    if (transitions_ == 0 && atRest_.empty()) {
        step();
        return;
    }
    atRest_.push_back(std::move(step));
    if (transitions_ == 0)
        QTimer::singleShot(0, this, &AgentCore::runAtRest);
}

void AgentCore::runAtRest() {
    // A step may fade (Send to Tray): the steps after it wait for the end of that fade.
    while (transitions_ == 0 && !atRest_.empty()) {
        const std::function<void()> step = std::move(atRest_.front());
        atRest_.pop_front();
        step();
    }
}

void AgentCore::refresh() {
    state_.forceNextPoll = true;
    tmrStatus_Timer();
}

void AgentCore::pollShare() {
    BannerState& s = state_;
    std::optional<QString> path;
    try {
        path = existingFileNoCase(localPath(s.mcfFolder), mcf::kAgentFileName);
    } catch (const RunlineError&) {
        path.reset();
    }
    if (!path || !QFileInfo(*path).isFile()) {
        WriteAgentLog(QStringLiteral("Warning: Message file '") + s.mcfLocation + QStringLiteral("' wasn't found."));
        ShowPoll(false);
        endPoll();
        return;
    }
    QString mark = s.heldChangeMark;
    if (const auto stamp = platform::fileStamp(*path))
        mark = QStringLiteral("%1:%2:%3").arg(stamp->modifiedNs).arg(stamp->size).arg(stamp->fileNumber);
    if (mark != s.heldChangeMark)
        changedPoll(mark, *path, {}, {});
    else
        unchangedPoll();
}

void AgentCore::startFetch() {
    const QString url = fileInLocation(state_.mcfFolder, mcf::kAgentFileName);
    // Web servers on Linux match names case-sensitively; the console uploads the lower-case name.
    const QString lowerUrl = fileInLocation(state_.mcfFolder, mcf::kFileName);
    const HttpFetch fetch = httpFetch_;
    const int deadlineMs = InternetDeadlineMs;
    // The fetch may wait for its time-outs; the banner keeps scrolling meanwhile. Both names
    // share one deadline: a poll holds no longer than one fetch may.
    fetchJobs_->addWithResult(
        [fetch, url, lowerUrl, deadlineMs] {
            QElapsedTimer elapsed;
            elapsed.start();
            Fetched fetched = fetch(url, deadlineMs);
            fetched.url = url;
            const qint64 left = deadlineMs - elapsed.elapsed();
            if (fetched.text == QStringLiteral("ERROR|PAGE NOT FOUND") && left > 0) {
                fetched = fetch(lowerUrl, static_cast<int>(left));
                fetched.url = lowerUrl;
            }
            return fetched;
        },
        [this](const Fetched& fetched) {
            // The answer may come while a move to another monitor fades the banner.
            whenAtRest([this, fetched] { guarded([this, &fetched] { httpFetched(fetched); }); });
        });
}

void AgentCore::httpFetched(const Fetched& fetched) {
    BannerState& s = state_;
    // The log names the file that was read.
    s.mcfLocation = fetched.url;
    const QString& text = fetched.text;
    QString mark = s.heldChangeMark;
    QStringList lines;
    if (fetched.end.cutShort) {
        // A reply broken off is the first part of a file: the same as a file cut short.
        WriteAgentLog(kIncompleteHttpContent);
    } else if (text.isEmpty() || text.startsWith(QStringLiteral("ERROR|"))) {
        WriteAgentLog(QStringLiteral("Warning: Unexpected content returned from GetHTTP file"));
    } else {
        const mcf::Reading reading = mcf::readText(text, fetched.end.lastLine, mcf::Source::Web, fetched.end.cutAtLimit);
        lines = reading.lines;
        // Only a file the console wrote counts: an error page or a portal's answer is no message.
        if (!mcf::isMessageFileText(text)) {
            WriteAgentLog(QStringLiteral("Warning: Invalid content returned from GetHTTP file"));
        } else if (!reading.whole) {
            // The first lines of a file (an upload caught half-way, a reply broken off) would
            // put up a message made of defaults, or take the shown one down.
            WriteAgentLog(kIncompleteHttpContent);
        } else if (text != s.heldHttpText) {
            mark = QStringLiteral("http:%1").arg(++httpGeneration_);
            // Only a copy: the lines are read from the text in memory.
            try {
                const bool ended = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
                writeFileBytes(httpCachePath(), (ended ? text : text + QStringLiteral("\r\n")).toUtf8());
            } catch (const RunlineError& error) {
                WriteAgentLog(QStringLiteral("Error #") + Str(error.number()) + QStringLiteral(" writing '") +
                              httpCachePath() + QStringLiteral("'"));
            }
        } else {
            mark = kUnchangedHttpMark;
            s.heldChangeMark = kUnchangedHttpMark;
        }
    }
    if (mark != s.heldChangeMark)
        changedPoll(mark, {}, lines, text);
    else
        unchangedPoll();
}

void AgentCore::changedPoll(const QString& mark, const QString& sharePath, const QStringList& httpLines,
                            const QString& httpText) {
    BannerState& s = state_;
    const Snapshot before {s.expired, s.hasExpiry, s.fileTimeExpiry, s.heldChangeMark};
    s.expired = false;
    s.hasExpiry = false;
    s.fileTimeExpiry = false;
    s.heldChangeMark = mark;
    WriteAgentLog(QStringLiteral("MCF '") + s.mcfLocation + QStringLiteral("' changed. Re-reading"));

    // A file the console writes holds a message of a few lines. Anything much larger on the share is
    // not one, and reading it whole would hold every desktop of the Site for as long as it takes.
    // Its size is what the read finds, not what a look before it said: the file may grow meanwhile.
    const QString tooLarge = QStringLiteral("Warning: Message file '") + s.mcfLocation +
                             QStringLiteral("' is too large to be a message file");
    if (!s.httpMode && QFileInfo(sharePath).size() > mcf::kMaxShareFileBytes) {
        failBeforeActing(before, tooLarge);
        return;
    }
    QStringList fileLines;
    try {
        if (s.httpMode) {
            fileLines = httpLines;
        } else {
            const QByteArray bytes = readFileBytes(sharePath, mcf::kMaxShareFileBytes + 1);
            if (bytes.size() > mcf::kMaxShareFileBytes) {
                failBeforeActing(before, tooLarge);
                return;
            }
            const mcf::Reading reading = mcf::readBytes(bytes);
            // A file caught half-written is read again at the next poll, once it is whole.
            if (!reading.whole && reading.lines.size() >= mcf::kMinimumLineCount) {
                failBeforeActing(before, QStringLiteral("Warning: Message file '") + s.mcfLocation +
                                             QStringLiteral("' is incomplete and is left unread"));
                return;
            }
            fileLines = reading.lines;
        }
    } catch (const RunlineError& error) {
        if (isFileError(error.number()))
            failBeforeActing(before, QStringLiteral("Error #") + Str(error.number()) + QStringLiteral(" reading MCF '") +
                                         s.mcfLocation + QStringLiteral("'"));
        else
            failBeforeActing(before, generalErrorText(error));
        return;
    }
    if (fileLines.size() < mcf::kMinimumLineCount) {
        failBeforeActing(before, generalErrorText(RunlineError(ErrInputPastEnd)));
        return;
    }
    const QString warning = mcf::olderLayoutWarning(static_cast<int>(fileLines.size()));
    if (!warning.isEmpty())
        WriteAgentLog(warning);
    const QStringList lines = mcf::toCurrentLayout(fileLines);
    s.fileTimeExpiry = !line(lines, mcf::Expiry).isEmpty();
    for (int n = 1; n <= mcf::kLineCount; ++n)
        WriteAgentLog(mcf::lineLabel(n) + lines[n - 1] + QStringLiteral("'"));

    // Every value is checked before the banner changes: a file it cannot use (the first lines of
    // one, read as an older layout with an empty font size) leaves the shown message as it was,
    // expiry included. It is read again once it changes.
    MessageValues values;
    const QString kind = line(lines, mcf::Kind).toUpper();
    if (kind != mcf::kClear && kind != mcf::kTerminate) {
        try {
            values = readMessageValues(lines);
        } catch (const RunlineError& error) {
            if (s.httpMode)
                s.heldHttpText = httpText;
            failBeforeActing(before, generalErrorText(error), false);
            return;
        }
    }
    try {
        applyEveryReread(lines);
    } catch (const RunlineError& error) {
        failBeforeActing(before, generalErrorText(error));
        return;
    }
    if (s.httpMode)
        s.heldHttpText = httpText;
    try {
        actOnLine1(lines, values);
    } catch (const RunlineError& error) {
        generalError(error);
    }
}

void AgentCore::failBeforeActing(const Snapshot& before, const QString& logText, bool readAgain) {
    // A file caught half-written must not cost the live message its expiry, and must be read
    // again once it is whole: the poll counts as one that found no change.
    WriteAgentLog(logText);
    state_.expired = before.expired;
    state_.hasExpiry = before.hasExpiry;
    state_.fileTimeExpiry = before.fileTimeExpiry;
    if (readAgain)
        state_.heldChangeMark = before.heldChangeMark;
    unchangedPoll();
}

QString AgentCore::generalErrorText(const RunlineError& error) {
    return QStringLiteral("Error") + Str(error.number()) + QStringLiteral(" occurred in tmrStatus at line") +
           Str(error.line());
}

void AgentCore::generalError(const RunlineError& error) {
    WriteAgentLog(generalErrorText(error));
    ShowPoll(false);
    endPoll();
}

void AgentCore::endPoll() {
    if (!terminated_)
        hideWhenLeftFaded();
    pollBusy_ = false;
    emit pollFinished();
    if (std::exchange(duePoll_, false) && !terminated_) {
        // The count was completed during the poll: the poll it was counting towards runs now.
        state_.pollTickCounter = 0;
        state_.forceNextPoll = true;
        QTimer::singleShot(0, this, &AgentCore::tmrStatus_Timer);
    }
}

void AgentCore::unchangedPoll() {
    takeDownWhenExpired();
    ShowPoll(false);
    endPoll();
}

void AgentCore::expireDuringFetch() {
    // The poll is still out: only the expiry is acted on, and a failure here is not the poll's.
    if (!pollBusy_ || terminated_)
        return;
    const Transition acting(*this);
    try {
        takeDownWhenExpired();
    } catch (const RunlineError& error) {
        WriteAgentLog(generalErrorText(error));
    }
}

void AgentCore::takeDownWhenExpired() {
    BannerState& s = state_;
    if (!s.expired && s.hasExpiry) {
        bool expiredNow = false;
        QString text;
        if (!s.fileTimeExpiry) {
            expiredNow = GetUTCDateTime() >= s.legacyExpiry;
            text = QStringLiteral("Message has expired (at ") + formatDateTime(s.legacyExpiry) +
                   QStringLiteral(") - removing from screen");
        } else {
            expiredNow = fileTimeNumber(s.fileTimeExpiryText) <= fileTimeNumber(GetCurrentFileTime());
            text = QStringLiteral("Message has expired (at '") + s.fileTimeExpiryText +
                   QStringLiteral("') - removing from screen");
        }
        if (expiredNow) {
            WriteAgentLog(text);
            takeBannerDown(false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Suppression

void AgentCore::suppressionFirstHalf() {
    Suppressed = false;
    if (FullScreenRule && fullScreenTest()) {
        Suppressed = true;
        WriteAgentLog(QStringLiteral("Full screen application detected, agent supressed."));
    }
    if (SuppressMarkerPresent()) {
        Suppressed = true;
        WriteAgentLog(QStringLiteral("SuppressRunline.dat file found on System Drive, agent supressed."));
    }
}

void AgentCore::suppressionSecondHalf(const QStringList& lines) {
    if (FullScreenRule && fullScreenTest()) {
        Suppressed = true;
        WriteAgentLog(QStringLiteral("Full screen application detected, agent supressed."));
    }
    const QString& ranges = line(lines, mcf::SuppressIpRanges);
    if (!ranges.isEmpty()) {
        // Networks come up after log-on: the addresses are read again at every test.
        LocalIPList = localAddresses();
        if (LocalIPWithinSuppressedRanges(LocalIPList, ranges)) {
            Suppressed = true;
            WriteAgentLog(QStringLiteral("Local IP falls within suppressed IP ranges, agent supressed."));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Settings that hold for every content, commands included

void AgentCore::applyEveryReread(const QStringList& lines) {
    BannerState& s = state_;
    const QString& pixels = line(lines, mcf::PixelsPerTick);
    if (!pixels.isEmpty()) {
        const qint16 step = CInt(Val(pixels));
        if (step >= 1)
            s.pixelsPerTick = step;
    }
    const QString& speed = line(lines, mcf::Speed);
    const double interval = speed.isEmpty() ? Val(line(lines, mcf::LegacySpeed)) / 6.5 : Val(speed);
    s.speedMs = static_cast<int>(RoundHalfEven(qBound(double(kMinTickMs), interval, double(kMaxTickMs))));

    if (line(lines, mcf::ShowCustomItem) == QStringLiteral("1")) {
        ShowCustomMenu = true;
        CustomMenuText = line(lines, mcf::CustomItemText);
        CustomMenuURL = line(lines, mcf::CustomItemUrl);
    } else {
        ShowCustomMenu = false;
    }
    AllowUnload = line(lines, mcf::AllowUnload) == QStringLiteral("1");
    const bool removeTray = line(lines, mcf::RemoveTray) == QStringLiteral("1");
    if (removeTray != RemoveTray)
        s.relayout = true;
    RemoveTray = removeTray;
    FullScreenRule = line(lines, mcf::SuppressFullScreen) == QStringLiteral("1");
    applyLogo(line(lines, mcf::IncludeLogo), line(lines, mcf::LogoPath));
    suppressionSecondHalf(lines);
    AlertOn = line(lines, mcf::Alert) == QStringLiteral("1");
}

void AgentCore::applyLogo(const QString& include, const QString& path) {
    BannerState& s = state_;
    const bool wanted = include == QStringLiteral("1");
    if (wanted != s.logoShown)
        s.relayout = true;
    QImage logo;
    if (wanted && !path.isEmpty()) {
        const QString file = localPath(path);
        const QFileInfo info(file);
        if (info.exists()) {
            // A logo that cannot be had is left out; the message (or command) still comes through.
            // Even a look at the picture's size opens it: a named pipe or a device in its place
            // would hold the poll for ever.
            if (info.isFile() && info.size() <= kMaxLogoBytes) {
                QImageReader reader(file);
                const QSize size = reader.size();
                if (size.width() <= kMaxLogoSide && size.height() <= kMaxLogoSide)
                    logo = reader.read();
            }
            if (logo.isNull())
                WriteAgentLog(QStringLiteral("Warning: Logo '") + path + QStringLiteral("' could not be loaded"));
        }
    }
    s.logo = logo;
    s.logoShown = !logo.isNull();
    view_.applyLogo(logo);
}

// ---------------------------------------------------------------------------------------------
// Acting on line 1

void AgentCore::actOnLine1(const QStringList& lines, const MessageValues& values) {
    const QString kind = line(lines, mcf::Kind).toUpper();
    if (kind == mcf::kClear) {
        WriteAgentLog(QStringLiteral("Runline Agent instructed to clear messages!"));
        takeBannerDown(true);
        ShowPoll(false);
        endPoll();
        return;
    }
    if (kind == mcf::kTerminate) {
        WriteAgentLog(QStringLiteral("Runline Agent instructed to Terminate!"));
        if (state_.messageLive)
            FadeRunline(QStringLiteral("DOWN"));
        hideWhenLeftFaded();
        if (state_.inTray) {
            view_.RemoveTrayIcon();
            state_.inTray = false;
        }
        CloseAgentLog();
        terminated_ = true;
        tmrStatus.setEnabled(false);
        tmrTick.setEnabled(false);
        endPoll();
        seams().exitProgram(0);
        return;
    }
    newMessage(lines, values);
}

AgentCore::MessageValues AgentCore::readMessageValues(const QStringList& lines) {
    MessageValues v;
    v.xAbsolute = line(lines, mcf::XAbsolute) == QStringLiteral("-1");
    v.yAbsolute = line(lines, mcf::YAbsolute) == QStringLiteral("-1");
    v.xLeft = CLng(Val(line(lines, mcf::XLeft)));
    v.xWidth = CLng(Val(line(lines, mcf::XWidth)));
    v.yTop = CLng(Val(line(lines, mcf::YTop)));
    const QString& legacy = line(lines, mcf::LegacyExpiry);
    if (line(lines, mcf::Expiry).isEmpty() && legacy.toUpper() != QStringLiteral("TIMEOUT NEVER"))
        v.legacyExpiry = legacyExpiryFrom(legacy.mid(8));
    v.backColour = CLng(Val(line(lines, mcf::Background)));
    v.foreColour = CLng(Val(line(lines, mcf::Foreground)));
    v.widthPercent = CInt(Val(line(lines, mcf::WidthPercent)));
    v.yOffsetPercent = CInt(Val(line(lines, mcf::YOffsetPercent)));
    const QString& fontSizeText = line(lines, mcf::FontSize);
    if (!IsNumeric(fontSizeText))
        throw RunlineError(ErrTypeMismatch);
    v.fontSize = static_cast<float>(Val(fontSizeText));
    return v;
}

void AgentCore::newMessage(const QStringList& lines, const MessageValues& values) {
    BannerState& s = state_;
    if (s.messageLive)
        FadeRunline(QStringLiteral("DOWN"));

    // Placement.
    const bool xAbsolute = values.xAbsolute;
    const bool yAbsolute = values.yAbsolute;
    const qint32 xLeft = values.xLeft;
    const qint32 xWidth = values.xWidth;
    const qint32 yTop = values.yTop;
    if (xAbsolute != s.xAbsolute || yAbsolute != s.yAbsolute)
        s.relayout = true;
    if (xAbsolute && (xLeft != s.xLeft || xWidth != s.xWidth))
        s.relayout = true;
    if (yAbsolute && yTop != s.yTop)
        s.relayout = true;
    s.xAbsolute = xAbsolute;
    s.yAbsolute = yAbsolute;
    s.xLeft = xLeft;
    s.xWidth = xWidth;
    s.yTop = yTop;

    // Type, text and receipt time.
    s.messageType = line(lines, mcf::Kind);
    s.messageText = line(lines, mcf::Text);
    s.receiptTime = localNow().toString(QStringLiteral("HH:mm:ss"));
    if (line(lines, mcf::TimeStamp).toUpper() == QStringLiteral("TIME ON"))
        s.messageText = QStringLiteral("[Message received at ") + s.receiptTime + QStringLiteral("]>> ") +
                        line(lines, mcf::Text);

    // Expiry at arrival.
    const QString& expiry = line(lines, mcf::Expiry);
    if (expiry.isEmpty()) {
        if (values.legacyExpiry.isValid()) {
            s.hasExpiry = true;
            s.legacyExpiry = values.legacyExpiry;
            if (GetUTCDateTime() >= s.legacyExpiry) {
                WriteAgentLog(QStringLiteral("Message will not be shown as it'd ALREADY expired on ") +
                              formatDateTime(s.legacyExpiry));
                takeBannerDown(false);
                ShowPoll(false);
                endPoll();
                return;
            }
        }
    } else if (expiry != mcf::kNeverText) {
        s.hasExpiry = true;
        s.fileTimeExpiryText = expiry;
        if (fileTimeNumber(expiry) <= fileTimeNumber(GetCurrentFileTime())) {
            WriteAgentLog(QStringLiteral("Message will not be shown as it'd ALREADY expired on '") + expiry +
                          QStringLiteral("'"));
            takeBannerDown(false);
            ShowPoll(false);
            endPoll();
            return;
        }
    }

    // Colours and caption.
    s.backColour = values.backColour;
    s.foreColour = values.foreColour;
    view_.applyColours(s.foreColour, s.backColour);
    s.caption.clear();
    s.caption = Translate(s.messageText);
    view_.applyCaption(s.caption);

    // Width, vertical offset and font.
    const qint16 width = values.widthPercent;
    if (width >= 5 && width <= 100 && width != s.widthPercent) {
        s.widthPercent = width;
        s.relayout = true;
    }
    const qint16 offset = values.yOffsetPercent;
    if (offset >= 0 && offset <= 100 && offset != s.yOffsetPercent) {
        s.yOffsetPercent = offset;
        s.relayout = true;
    }
    const float fontSize = values.fontSize;
    const QString& fontName = line(lines, mcf::FontName);
    if (fontName != s.fontName || fontSize != s.fontSize)
        s.relayout = true;
    s.fontName = fontName;
    s.fontSize = fontSize;
    view_.applyFont(fontName, fontSize);
    const double twipsPerPixel = view_.twipsPerPixelY();
    s.bannerHeight = static_cast<qint32>(RoundHalfEven(view_.textHeightPixels() * twipsPerPixel));
    const auto minimumHeight = static_cast<qint32>(RoundHalfEven(12 * twipsPerPixel));
    if (s.bannerHeight < minimumHeight)
        s.bannerHeight = minimumHeight;

    // Lay out, fade up and scroll.
    view_.PositionMe();
    s.textX = view_.scrollAreaInnerWidth();
    FadeRunline(QStringLiteral("UP"));
    tmrTick.setInterval(s.speedMs);
    tmrTick.setEnabled(true);
    s.messageLive = true;
    if (s.inTray) {
        view_.RemoveTrayIcon();
        s.inTray = false;
        FadeRunline(QStringLiteral("UP"));
    }
    Paused = false;
    ShowPoll(false);
    endPoll();
}

void AgentCore::takeBannerDown(bool stopTickFirst) {
    BannerState& s = state_;
    s.expired = true;
    if (stopTickFirst)
        tmrTick.setEnabled(false);
    if (s.messageLive)
        FadeRunline(QStringLiteral("DOWN"));
    tmrTick.setEnabled(false);
    s.messageLive = false;
    if (s.inTray) {
        view_.RemoveTrayIcon();
        s.inTray = false;
    }
    view_.hideBanner();
    leftFaded_ = false;
}

// ---------------------------------------------------------------------------------------------
// Fades, poll indicator, text variables

void AgentCore::FadeRunline(const QString& direction) {
    const QString word = direction.toUpper();
    const bool up = word == QStringLiteral("UP");
    if (!up && word != QStringLiteral("DOWN"))
        return;
    const bool ticking = tmrTick.isEnabled();
    tmrTick.setEnabled(false);
    const Transition fading(*this);
    if (up && state_.fadedOut && !Suppressed) {
        // From its first step the banner is on its way up, no longer left faded down: a poll that
        // ends meanwhile must not hide it.
        leftFaded_ = false;
        view_.fade(true);
        state_.fadedOut = false;
        leftFaded_ = false;
    } else if (!up && !state_.fadedOut) {
        view_.fade(false);
        state_.fadedOut = true;
        leftFaded_ = true;
    }
    if (ticking)
        tmrTick.setEnabled(true);
}

void AgentCore::hideWhenLeftFaded() {
    // A fade down leaves the banner on the screen, since a new message or a move to another
    // monitor fades it up again at once. Hidden and shown again within milliseconds, the window
    // manager would handle the hide after the banner had asked for its new place and state: it
    // drops the on-top state (as EWMH has it do on withdrawal) and may put the window back where
    // it was. Left faded (the fade up refused while suppressed, a poll that failed on the way), the
    // banner leaves the screen: a nearly invisible top-most strip would still take the clicks meant
    // for the windows beneath it, over a full-screen program too, and without a compositor it
    // would not even be faded.
    if (std::exchange(leftFaded_, false))
        view_.hideBanner();
}

void AgentCore::ShowPoll(bool flash) {
    if (!RemoveTray)
        view_.showPoll(flash);
}

QString AgentCore::Translate(const QString& text) const {
    if (!text.contains(QStringLiteral("%%")) && !state_.caption.isEmpty())
        return state_.caption;
    return translateVariables(text);
}

} // namespace rl::agent
