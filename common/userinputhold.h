#pragma once

#include <QObject>

class QEvent;

namespace rl {

/// While a window lets pending events run in the middle of its work, the administrator's clicks,
/// keys, shortcuts and the close box are held back: a second window, an exit or any other command
/// could otherwise start in the middle of it. Timers and painting go on.
///
/// A message box raised while any hold lives could not be answered: showMessageBox keeps it and
/// shows it when the last hold ends, in the order the boxes were raised (see there). Holds may
/// nest; only the end of the outermost one shows what was kept. Declare a hold before anything
/// else a scope sets up for the wait (the hourglass, held timers), so that it ends last and the
/// kept boxes meet a console that is itself again.
class UserInputHold : public QObject {
public:
    UserInputHold();
    ~UserInputHold() override;
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;

    /// Whether any hold lives now.
    static bool active();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace rl
