#pragma once

#include "common/blockingjobs.h"

#include <QObject>

#include <functional>

class QEvent;

namespace rl {

/// The one thing a window sets up while it waits for work off its thread with pending events
/// running, and the one owner of what waiting needs. While any hold lives:
///  - the administrator's clicks, keys, input-method text, drops, shortcuts and the close box are
///    held back: a second window, an exit or any other command could otherwise start in the middle
///    of the work, and text typed into a box meanwhile would land where nobody sees it go;
///  - the pointer is the hourglass (nothing else sets or clears it);
///  - a message box raised could not be answered: showMessageBox keeps it and shows it, from the
///    event loop, once no hold and no box stands (boxesMayShow), in the order the boxes were raised. Only boxes
///    with OK may be raised: a question under a hold is a fault of the program (see there);
///  - what could ask the administrator something (the console's Site refresh) does not start: it
///    asks released() and, when it falls due meanwhile, leaves itself for later (runWhenReleased);
///  - a mouse button or key pressed before the hold and let go during it is let go when the hold
///    has ended (after the boxes it kept): the push button it pressed comes up and its click is not
///    lost, but no command starts in the middle of the work.
/// Timers and painting go on; nothing is switched off, so no countdown starts again.
///
/// Declare the hold before anything else a scope sets up for the wait: it ends last, and what it
/// kept meets a console that is itself again. Holds may nest; what they kept waits for the end of
/// the outermost one.
class UserInputHold : public QObject {
public:
    UserInputHold();
    ~UserInputHold() override;
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;

    /// Whether any hold lives now.
    static bool active();

    /// Whether nothing holds what waits: no hold lives, no MessageBoxOpen stands, no UnheldWait
    /// waits and no popup menu is open. A modal window is none of these: what waits runs while one
    /// stands, as the window's timers do.
    static bool released();

    /// Whether a kept box may be shown now: no hold lives and no MessageBoxOpen stands. A modal
    /// window may be up (the configuration dialog): the box goes over it, as one raised there would.
    static bool boxesMayShow();

    /// For what fell due while something held: run is called once, from the event loop of owner's
    /// thread, as soon as released() again (after the boxes kept meanwhile have been shown); not at
    /// all when owner is gone by then. One call waits per owner: a later one replaces it. When
    /// released() already, run is called at once, and what the owner left waiting earlier is
    /// dropped. Work run from the event loop that throws is a fault of the program (told to
    /// programFault); the work after it still runs.
    static void runWhenReleased(QObject* owner, std::function<void()> run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// The design's MessageBoxOpen, counted: while one lives, a box of the console, its confirmation
/// dialog, or a caller that holds the Site refresh for a while (the send, the configuration
/// import, the read-back pass) stands. The refresh countdown stands meanwhile, and what waits for
/// release (runWhenReleased) waits for the last one's end. Nested ones each add one and take one
/// away, so no box can end another's.
class MessageBoxOpen {
public:
    MessageBoxOpen();
    ~MessageBoxOpen();
    MessageBoxOpen(const MessageBoxOpen&) = delete;
    MessageBoxOpen& operator=(const MessageBoxOpen&) = delete;

    /// How many stand now.
    static int count();
};

/// A wait that runs the window's events without holding the administrator's input, so that what
/// the window offers meanwhile still answers: the deployment wizard's steps on a computer and its
/// directory walk (their Cancel and close box stop them), the preview's fade. What waits for
/// release (the Site refresh) does not start inside one, where it would hold that Cancel and make
/// the wait last as long as itself; it runs from the event loop once the last one has ended, for the
/// wizard between two computers or after the run. Every wait for work off the window's thread
/// (BlockingJobs) stands one; nested ones each count.
class UnheldWait {
public:
    UnheldWait();
    ~UnheldWait();
    UnheldWait(const UnheldWait&) = delete;
    UnheldWait& operator=(const UnheldWait&) = delete;

    /// How many stand now.
    static int count();
};

/// Work off the window's thread, waited for under a hold: waitOffThread and
/// waitOffThreadToTheEnd (blockingjobs.h) with the console held meanwhile.
template <typename Work> auto waitOffThreadHeld(Work work) {
    UserInputHold hold;
    return waitOffThread(std::move(work));
}

template <typename Work> auto waitOffThreadToTheEndHeld(Work work) {
    UserInputHold hold;
    return waitOffThreadToTheEnd(std::move(work));
}

} // namespace rl
