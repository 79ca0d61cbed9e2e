#pragma once

#include "agent/bannerstate.h"

#include "common/formtimer.h"
#include "common/transfers.h"

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace rl {
class BlockingJobs;
class RunlineError;
}

namespace rl::agent {

class BannerView;

/// The agent's state machine: start-up, the poll of the Site's message file, acting on what it
/// says (CLEAR, TERMINATE, a new message, expiry) and the suppression rules. It drives the banner
/// through BannerView and keeps the banner's state (state()).
class AgentCore : public QObject {
    Q_OBJECT
public:
    /// One HTTP fetch: the body (at most 2048 bytes, blanks trimmed) or a text beginning "ERROR|";
    /// end tells whether the body lost its unfinished last line at the 2048 bytes or the answer
    /// stopped before its end.
    struct Fetched {
        QString text;
        HttpFileEnd end;
        QString url; ///< the address the text came from
    };
    /// Ends at the latest when deadlineMs have passed (the text is then an error text).
    using HttpFetch = std::function<Fetched(const QString& url, int deadlineMs)>;

    explicit AgentCore(BannerView& view, QObject* parent = nullptr);
    ~AgentCore() override;

    /// Start-up from the program's arguments. False when the program must end: /MESSAGEFILE= is
    /// missing (the usage box has been shown and the exit asked for).
    bool start(const QStringList& arguments);
    /// The same from a command line typed as one text (every blank separates arguments).
    bool start(const QString& commandLine);

    /// The poll: every poll-rate-th tick of tmrStatus, or at once when the force flag is set.
    void tmrStatus_Timer();
    /// The popup command REFRESH: poll now whatever the poll rate. While a poll runs, the next
    /// tick polls instead.
    void refresh();

    /// Fades the banner "UP" or "DOWN" (any case; other words do nothing). Up only from faded
    /// out and while not suppressed, down only when not faded out. The scroll tick stands still
    /// meanwhile.
    void FadeRunline(const QString& direction);
    /// Hides the banner when a fade down left it on the screen and no fade up followed (see
    /// FadeRunline). Every poll ends with it; so does a move to another monitor.
    void hideWhenLeftFaded();
    /// Marks a change of the banner made of steps that pump events (a fade, a move to another
    /// monitor, the poll acting on what it read): while one lasts, the banner is between states.
    class Transition {
    public:
        explicit Transition(AgentCore& core);
        ~Transition();
        Transition(const Transition&) = delete;
        Transition& operator=(const Transition&) = delete;

    private:
        AgentCore& core_;
    };
    bool inTransition() const { return transitions_ > 0; }
    /// Runs step now when the banner is at rest, otherwise once it is, in the order asked: a poll,
    /// Send to Tray or a move asked for in the middle of a fade would act on a banner half-way.
    void whenAtRest(std::function<void()> step);

    /// The poll indicator (nothing when the message removed the tray function).
    void ShowPoll(bool flash);
    /// The message text with its %%variables%% filled. A text without "%%" gives the banner's
    /// caption as it stands, once there is one, without reading the clock.
    QString Translate(const QString& text) const;

    BannerState& state() { return state_; }
    const BannerState& state() const { return state_; }
    bool pollInProgress() const { return pollBusy_; }
    /// TERMINATE was acted on: nothing polls any more.
    bool terminated() const { return terminated_; }

    /// The HTTP fetch used by the poll (GetHTTPFile with the agent's context); it runs off the
    /// user-interface thread. A poll's fetches (the file, then its lower-case name after a 404)
    /// end together within InternetDeadlineMs.
    void setHttpFetch(HttpFetch fetch) { httpFetch_ = std::move(fetch); }
    /// Where the suppression rules learn about the desktop and the network (tests replace them).
    std::function<bool()> fullScreenTest;
    std::function<QString()> localAddresses;
    /// Whether the banner can place itself and stay above other windows (not on Wayland alone).
    std::function<bool()> windowsPlaceThemselves;

    /// The poll timer (60 s) and the scroll timer (the message's speed; the banner scrolls on it).
    FormTimer tmrStatus;
    FormTimer tmrTick {nullptr, 10};

    /// The file the last text fetched over HTTP is copied to.
    static QString httpCachePath();

signals:
    /// A poll has ended (whatever its outcome).
    void pollFinished();

private:
    struct Snapshot {
        bool expired, hasExpiry, fileTimeExpiry;
        QString heldChangeMark;
    };
    /// The values of a message that may be refused, all read before the banner changes.
    struct MessageValues {
        bool xAbsolute = false, yAbsolute = false;
        qint32 xLeft = 0, xWidth = 0, yTop = 0;
        QDateTime legacyExpiry;
        qint64 foreColour = 0, backColour = 0;
        qint16 widthPercent = 0, yOffsetPercent = 0;
        float fontSize = 0;
    };
    static MessageValues readMessageValues(const QStringList& lines);

    template <typename Step>
    void guarded(Step&& step);
    void pollShare();
    void startFetch();
    void httpFetched(const Fetched& fetched);
    void changedPoll(const QString& mark, const QString& sharePath, const QStringList& httpLines,
                     const QString& httpText);
    void unchangedPoll();
    void takeDownWhenExpired();
    void expireDuringFetch();
    void suppressionFirstHalf();
    void suppressionSecondHalf(const QStringList& lines);
    void applyEveryReread(const QStringList& lines);
    void applyLogo(const QString& include, const QString& path);
    void actOnLine1(const QStringList& lines, const MessageValues& values);
    void newMessage(const QStringList& lines, const MessageValues& values);
    void takeBannerDown(bool stopTickFirst);
    void generalError(const RunlineError& error);
    static QString generalErrorText(const RunlineError& error);
    void failBeforeActing(const Snapshot& before, const QString& logText, bool readAgain = true);
    void runAtRest();
    void endPoll();

    BannerView& view_;
    BannerState state_;
    HttpFetch httpFetch_;
    bool pollBusy_ = false;
    bool terminated_ = false;
    bool leftFaded_ = false;   ///< faded down and still on the screen
    quint64 httpGeneration_ = 0;
    std::unique_ptr<BlockingJobs> fetchJobs_;
    bool duePoll_ = false;     ///< a tick that fell during a poll completed the count
    int transitions_ = 0;
    std::deque<std::function<void()>> atRest_;
    std::unique_ptr<QLockFile> instanceLock_;
};

} // namespace rl::agent
