#pragma once

#include "common/hourglass.h"
#include "common/userinputhold.h"

#include <QString>

// What the support windows use of the console's main window. Each does nothing (or gives the empty
// text) when the program has no main window.

namespace rl {

/// The main window's status text (empty: back to its clocks), held for holdSeconds.
void ConsoleUpdateStatus(const QString& text, int holdSeconds);

/// Switches the main window's preview timer (tmrTick) off; returns whether it was on, for
/// ConsoleRestoreTick.
bool ConsoleHoldTick();
void ConsoleRestoreTick(bool wasOn);

/// The same for the main window's Site refresh timer (tmrUpdate), whose read-back may ask the
/// administrator about an unreachable Site.
bool ConsoleHoldSiteRefresh();
void ConsoleRestoreSiteRefresh(bool wasOn);

/// While a support window works with pending events running: the hourglass, the administrator's
/// input held, and the main window's preview and Site refresh waiting (a read-back may ask about an
/// unreachable Site, a question nobody could answer while the input is held). The main window goes
/// on painting and running its other timers.
class ConsoleWorkHold {
public:
    ConsoleWorkHold() : tickWasOn_(ConsoleHoldTick()), refreshWasOn_(ConsoleHoldSiteRefresh()) {}
    ~ConsoleWorkHold() {
        ConsoleRestoreSiteRefresh(refreshWasOn_);
        ConsoleRestoreTick(tickWasOn_);
    }
    ConsoleWorkHold(const ConsoleWorkHold&) = delete;
    ConsoleWorkHold& operator=(const ConsoleWorkHold&) = delete;

private:
    // The input hold ends last: the boxes it kept meet the console with its timers and pointer back.
    UserInputHold input_;
    Hourglass hourglass_;
    bool tickWasOn_;
    bool refreshWasOn_;
};

/// The caption of the main window's Site check box of slot 0 to 41, as the console shows it.
QString ConsoleSiteName(int slot);

/// Puts a text into the main window's free-text message box (the console's preview follows).
void ConsoleSetFreeText(const QString& text);

} // namespace rl
