/*
 * Holds the real hooks behind Seams and the message-box plumbing built on them. seams() keeps one
 * process-wide Seams built from realSeams() on first use, and resetSeams() overwrites it after
 * tests swap hooks. showMessageBox sends each box to the messageBox hook, but while UserInputHold
 * is active it queues an OK-only copy in keptBoxes for showKeptMessageBoxes to drain later.
 * messageBoxOwner picks the parent of boxes and of the file and colour dialogs. messageBoxRequest
 * and closedBoxAnswer translate between style numbers, buttons and answers.
 */
#include "common/seams.h"

#include "common/userinputhold.h"
#include "common/shellproc.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace rl {
namespace {

// Lists each button with its answer in the order defaultButton indexes them; a MsgButtons value
// outside the enum falls back to a single OK.
QList<QPair<QMessageBox::StandardButton, MsgAnswer>> buttonsFor(MsgButtons buttons) {
    using B = QMessageBox::StandardButton;
    switch (buttons) {
    case MsgButtons::Ok: return {{B::Ok, MsgAnswer::Ok}};
    case MsgButtons::OkCancel: return {{B::Ok, MsgAnswer::Ok}, {B::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{B::Abort, MsgAnswer::Abort}, {B::Retry, MsgAnswer::Retry}, {B::Ignore, MsgAnswer::Ignore}};
    case MsgButtons::YesNoCancel:
        return {{B::Yes, MsgAnswer::Yes}, {B::No, MsgAnswer::No}, {B::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::YesNo: return {{B::Yes, MsgAnswer::Yes}, {B::No, MsgAnswer::No}};
    case MsgButtons::RetryCancel: return {{B::Retry, MsgAnswer::Retry}, {B::Cancel, MsgAnswer::Cancel}};
    }
    return {{B::Ok, MsgAnswer::Ok}};
}

MsgAnswer realMessageBox(const MessageBoxRequest& request) {
    // Owned by the window it speaks for, so that the window manager stands it over that window
    // (a box without one is transient for the program's hidden leader window and placed anywhere).
    // On the heap: an owner that goes while the box waits takes the box with it.
    const QPointer<QMessageBox> owned = new QMessageBox(messageBoxOwner());
    QMessageBox& box = *owned;
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    // The system's texts break lines with CR LF or with a lone CR; Qt's plain text breaks only at LF.
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (request.icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: break;
    }
    const auto buttons = buttonsFor(request.buttons);
    QMessageBox::StandardButtons set;
    for (const auto& b : buttons)
        set |= b.first;
    box.setStandardButtons(set);
    // The default is clamped to the buttons present: style 512 (third button) on YesNo picks No.
    const int defaultIndex = qBound(0, request.defaultButton, static_cast<int>(buttons.size()) - 1);
    box.setDefaultButton(buttons[defaultIndex].first);
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    // Deleted through the guarded pointer: if the owner destroyed the box during exec, data() is
    // null and the delete does nothing.
    delete owned.data();
    for (const auto& b : buttons)
        if (b.first == clicked)
            return b.second;
    // A result matching none of the listed buttons is answered as a box closed without a choice.
    return closedBoxAnswer(request.buttons);
}

// A function-local static, so the queue exists whenever it is first asked for; it holds boxes
// raised under a hold until showKeptMessageBoxes drains them.
QList<MessageBoxRequest>& keptBoxes() {
    static QList<MessageBoxRequest> kept;
    return kept;
}

// "Text files (*.txt)|*.txt|All Files (*.*)|*.*" as Qt writes filters: the patterns in brackets
// after each description, filters joined by ";;".
QStringList qtFilters(const QString& filter) {
    // Parts pair two by two, and a trailing unpaired part is dropped: "Text files
    // (*.txt)|*.txt;*.log" becomes "Text files (*.txt *.log)", the description's own bracket
    // replaced by the patterns.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        const qsizetype bracket = description.indexOf(QLatin1Char('('));
        if (bracket >= 0)
            description = description.left(bracket).trimmed();
        filters << description + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

QString realOpenFileName(const FileDialogRequest& request) {
    const QStringList filters = qtFilters(request.filter);
    // filterIndex is 1-based; value() gives an empty text rather than failing for an index outside
    // the list.
    QString selected = filters.value(request.filterIndex - 1);
    return QFileDialog::getOpenFileName(messageBoxOwner(), request.title, request.folder,
                                        filters.join(QStringLiteral(";;")), &selected);
}

std::optional<QColor> realChooseColour(const QColor& initial) {
    // getColor returns an invalid colour on cancel, which becomes nullopt.
    const QColor chosen = QColorDialog::getColor(initial, messageBoxOwner());
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

qint64 realMonotonicMs() {
    using namespace std::chrono;
    // steady_clock never moves back when the system clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Seams realSeams() {
    Seams s;
    s.messageBox = realMessageBox;
    s.utcNow = [] { return QDateTime::currentDateTimeUtc(); };
    s.localNow = [] { return QDateTime::currentDateTime(); };
    s.monotonicMs = realMonotonicMs;
    // A zero or negative wait yields the thread instead of sleeping, which is how SleepSeconds(0)
    // yields.
    s.sleepMs = [](int ms) {
        if (ms <= 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    s.pumpEvents = [] {
        // processEvents needs an application object; without one the pump does nothing.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
    s.openDocument = openWithDesktopProgram;
    s.random = [] { return QRandomGenerator::global()->generateDouble(); };
    // std::exit runs static destructors but does not unwind the caller's stack.
    s.exitProgram = [](int code) { std::exit(code); };
    s.popupMenu = [](QMenu& menu, const QPoint& globalPos) { return menu.exec(globalPos); };
    s.openFileName = realOpenFileName;
    s.chooseColour = realChooseColour;
    s.programFault = [](const QString& text) { qCritical("%s", qUtf8Printable(text)); };
    return s;
}

} // namespace

Seams& seams() {
    // Built on first call, so a caller during static initialisation still finds the real hooks.
    static Seams instance = realSeams();
    return instance;
}

void resetSeams() {
    // Replaces every hook at once, including any a test set to nothing.
    seams() = realSeams();
}

namespace {

// Whether the modal window keeps the administrator out of window: a box over such a window would
// stand over one that cannot be used, away from the window that waits for an answer.
bool blockedBy(const QWidget* window, const QWidget* modal) {
    // With an application-modal dialog up, every other top-level window is blocked except the
    // dialog's own children; a modal that is not application-modal blocks only the top-level
    // windows of its parent chain.
    if (window == modal)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal)
            return false; // a window of the modal one's own
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget* w = modal->parentWidget(); w; w = w->parentWidget())
        if (w->window() == window)
            return true;
    return false;
}

} // namespace

QWidget* messageBoxOwner() {
    // A modal widget Qt still reports but that is hidden counts as none.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !modal->isVisible())
        modal = nullptr;
    QWidget* active = QApplication::activeWindow();
    // The active window is taken only when visible, a plain window or dialog (not a popup or tool
    // window), and not blocked by the modal one.
    if (active && active->isVisible() &&
        (active->windowType() == Qt::Window || active->windowType() == Qt::Dialog) &&
        !(modal && blockedBy(active, modal)))
        return active;
    if (modal)
        return modal;
    const auto windows = QApplication::topLevelWidgets();
    // Last resort: the first visible QMainWindow among the top-level widgets; nullptr leaves the
    // box without a parent.
    for (QWidget* window : windows)
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    return nullptr;
}

MsgAnswer showMessageBox(const MessageBoxRequest& request) {
    if (!UserInputHold::active()) {
        const MessageBoxOpen standing;
        return seams().messageBox(request);
    }
    // An OK-only box just informs; any other button set is a question nobody can answer now, so it
    // is reported before being kept.
    if (request.buttons != MsgButtons::Ok)
        seams().programFault(QStringLiteral("ERROR: a question was raised while the input is held, and answered "
                                            "as a box closed without a choice: '") +
                             request.text + QLatin1Char('\''));
    MessageBoxRequest kept = request;
    kept.buttons = MsgButtons::Ok;
    kept.defaultButton = 0;
    QList<MessageBoxRequest>& waiting = keptBoxes();
    // Duplicates are matched on text, title and icon alone, since every kept copy already has OK
    // and default 0.
    const bool alreadyKept =
        std::any_of(waiting.cbegin(), waiting.cend(), [&kept](const MessageBoxRequest& k) {
            return k.text == kept.text && k.title == kept.title && k.icon == kept.icon;
        });
    if (!alreadyKept)
        waiting << kept;
    // OK gives Ok, YesNo gives No, OkCancel gives Cancel.
    return closedBoxAnswer(request.buttons);
}

void showKeptMessageBoxes() {
    // A box shown here may let a new hold begin (its event loop runs timers): what is still kept
    // then waits for that one's end.
    while (UserInputHold::boxesMayShow() && !keptBoxes().isEmpty()) {
        const MessageBoxOpen standing;
        seams().messageBox(keptBoxes().takeFirst());
    }
}

MsgAnswer closedBoxAnswer(MsgButtons buttons) {
    const auto answers = buttonsFor(buttons);
    // Cancel wins over No: YesNoCancel answers Cancel and YesNo answers No, while Ok and
    // AbortRetryIgnore give their first button.
    for (const MsgAnswer cancelling : {MsgAnswer::Cancel, MsgAnswer::No})
        for (const auto& b : answers)
            if (b.second == cancelling)
                return cancelling;
    return answers.front().second;
}

MessageBoxRequest messageBoxRequest(const QString& text, const QString& title, int style) {
    MessageBoxRequest request;
    request.text = text;
    request.title = title;
    // Style 292 = 256 + 32 + 4 gives YesNo, a Question icon and default index 1 (No); button codes
    // 6 and 7 fall back to OK.
    const int buttons = style & 0x7;
    request.buttons = buttons <= static_cast<int>(MsgButtons::RetryCancel) ? static_cast<MsgButtons>(buttons)
                                                                          : MsgButtons::Ok;
    // Icon bits matching none of the four values (80, 112) give no icon.
    switch (style & 0x70) {
    case 16: request.icon = MsgIcon::Critical; break;
    case 32: request.icon = MsgIcon::Question; break;
    case 48: request.icon = MsgIcon::Exclamation; break;
    case 64: request.icon = MsgIcon::Information; break;
    default: request.icon = MsgIcon::None; break;
    }
    request.defaultButton = (style & 0x300) >> 8;
    return request;
}

} // namespace rl
