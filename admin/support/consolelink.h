#pragma once

#include <QString>

// What the support windows use of the console's main window. Each does nothing (or gives the empty
// text) when the program has no main window.

namespace rl {

/// The main window's status text (empty: back to its clocks), held for holdSeconds.
void ConsoleUpdateStatus(const QString& text, int holdSeconds);

/// The caption of the main window's Site check box of slot 0 to 41, as the console shows it.
QString ConsoleSiteName(int slot);

/// Puts a text into the main window's free-text message box (the console's preview follows).
void ConsoleSetFreeText(const QString& text);

} // namespace rl
