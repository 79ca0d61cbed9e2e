#pragma once

#include "common/blockingjobs.h"

#include <QObject>

#include <functional>

class QEvent;

namespace rl {

/// The one thing a window sets up while it waits for work off its thread with pending events
/// running. While any hold lives:
///  - the administrator's clicks, keys, input-method text, drops, shortcuts and the close box are
///    held back: a second window, an exit or any other command could otherwise start in the middle
///    of the work, and text typed into a box meanwhile would land where nobody sees it go;
///  - the pointer is the hourglass;
///  - a message box raised could not be answered: showMessageBox keeps it and shows it when the
///    last hold ends, in the order the boxes were raised (see there);
///  - what could ask the administrator something (the console's Site refresh) does not start: it
///    asks active() and, when it falls due meanwhile, leaves itself for later (runWhenReleased).
/// Timers and painting go on; nothing is switched off, so no countdown starts again.
///
/// Declare the hold before anything else a scope sets up for the wait: it ends last, and what it
/// kept meets a console that is itself again. Holds may nest; only the end of the outermost one
/// shows what was kept and lets what waited run.
class UserInputHold : public QObject {
public:
    UserInputHold();
    ~UserInputHold() override;
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;

    /// Whether any hold lives now.
    static bool active();

    /// For what fell due while a hold lives: run is called once, from the event loop of owner's
    /// thread, after the outermost hold has ended and its kept boxes have been shown; not at all
    /// when owner is gone by then. One call waits per owner: a later one replaces it. When another
    /// hold has begun by the time it would run, it waits for that one's end in turn. Without a
    /// hold, run is called at once.
    static void runWhenReleased(QObject* owner, std::function<void()> run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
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
