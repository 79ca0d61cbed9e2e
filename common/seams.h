#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace rl {

/// Icons and buttons of a message box, numbered as the original's flags so that a caller's
/// combination reads the same.
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgButtons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    /// 0-based index of the default button (the original's second/third-button flags).
    int defaultButton = 0;
};

/// An open-file dialog: its title, the folder it starts in, and its filters as the original wrote
/// them, "description|pattern|description|pattern" (patterns within one filter joined by blanks
/// or ";"), with the 1-based index of the filter chosen first.
struct FileDialogRequest {
    QString title;
    QString folder;
    QString filter;
    int filterIndex = 1;
};

/// Where the outside world comes in. Every program uses these instead of calling the desktop,
/// the clock or the process directly, so that tests can answer a box, move the clock or stop an
/// exit without blocking. resetSeams() puts the real ones back.
struct Seams {
    std::function<MsgAnswer(const MessageBoxRequest&)> messageBox;
    std::function<QDateTime()> utcNow;
    std::function<QDateTime()> localNow;
    /// Milliseconds on a clock that never goes back (not a time of day).
    std::function<qint64()> monotonicMs;
    /// Blocks the calling thread without processing events.
    std::function<void(int ms)> sleepMs;
    /// Processes pending events (the original's message pumping).
    std::function<void()> pumpEvents;
    /// Hands a document, folder or address to the desktop; true when accepted.
    std::function<bool(const QString&)> openDocument;
    /// A random number in [0, 1).
    std::function<double()> random;
    /// Ends the program with the given code.
    std::function<void(int code)> exitProgram;
    /// Pops a menu up at a global screen position and waits until it closes. Returns the action
    /// chosen (its triggered signal has run) or nullptr when the menu was dismissed.
    std::function<QAction*(QMenu& menu, const QPoint& globalPos)> popupMenu;
    /// Asks for an existing file; the path chosen, or an empty text when the dialog is cancelled.
    std::function<QString(const FileDialogRequest&)> openFileName;
    /// Asks for a colour, the given one chosen first; nothing when the dialog is cancelled.
    std::function<std::optional<QColor>(const QColor& initial)> chooseColour;
    /// Told of a fault of the program itself (a question raised while input is held): the real
    /// one writes it to the error output, the console traces it too, tests fail on it.
    std::function<void(const QString& text)> programFault;
};

Seams& seams();
void resetSeams();

/// The window a box (or a file or colour dialog) speaks for and stands over: the program's active
/// window, else its modal window, else its main window; nullptr when none is on screen.
QWidget* messageBoxOwner();

/// Shows a message box through the seam; a MessageBoxOpen stands while it is up. While the
/// administrator's input is held (UserInputHold) a box could not be answered: it is kept, once
/// however often it is raised, and shown once nothing holds any more, and the caller gets at once
/// OK. No question may be asked under a hold (a caller that must ask does so before the hold or
/// after it): one that is asked all the same is a fault of the program, told to programFault; it
/// gets the answer of a box closed without a choice (Cancel or No), and its text is shown later
/// with OK alone.
MsgAnswer showMessageBox(const MessageBoxRequest& request);

/// Shows the boxes kept while input was held, in the order they were raised, as long as nothing
/// holds them (UserInputHold::boxesMayShow). The event loop calls it once the last hold has ended.
void showKeptMessageBoxes();

/// The answer of a box with these buttons closed with Escape or the close box: Cancel where there
/// is one, else No, else the first button's.
MsgAnswer closedBoxAnswer(MsgButtons buttons);

/// A request from the original's combined style number: buttons in the low bits (0 to 5), the
/// icon in 16/32/48/64, the default button in 0/256/512 (vbDefaultButton1 to 3).
MessageBoxRequest messageBoxRequest(const QString& text, const QString& title, int style);

} // namespace rl
