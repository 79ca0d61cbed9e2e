#include "common/userinputhold.h"

#include "common/seams.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace rl {
namespace {

int& holdDepth() {
    static int depth = 0;
    return depth;
}

int& boxesStanding() {
    static int count = 0;
    return count;
}

struct Waiting {
    QPointer<QObject> owner;
    std::function<void()> run;
};

std::vector<Waiting>& waiting() {
    static std::vector<Waiting> list;
    return list;
}

int& unheldWaits() {
    static int count = 0;
    return count;
}

bool& releasePosted() {
    static bool posted = false;
    return posted;
}

// What was pressed while a hold stood (mouse buttons as their negative values, keys as their codes),
// whose releases are swallowed with the presses, and the releases of what was pressed before it,
// kept for its end: a push button pressed by the mouse or the space bar would otherwise stay down,
// and its click be lost.
std::set<int>& pressedWhileHeld() {
    static std::set<int> pressed;
    return pressed;
}

struct KeptRelease {
    int pressed;
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
};

std::vector<KeptRelease>& keptReleases() {
    static std::vector<KeptRelease> list;
    return list;
}

void releasedWhileHeld(int pressed, QObject* target, const QEvent& event) {
    if (pressedWhileHeld().erase(pressed) > 0)
        return;
    const bool alreadyKept = std::any_of(keptReleases().cbegin(), keptReleases().cend(),
                                         [pressed](const KeptRelease& k) { return k.pressed == pressed; });
    if (!alreadyKept)
        keptReleases().push_back({pressed, target, std::unique_ptr<QEvent>(event.clone())});
}

void postRelease();

// A popup menu ends without a hold or a box ending: its hiding lets go what waited for it.
class PopupWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            postRelease();
        }
        return false;
    }
};

void watchOpenPopup() {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return;
    static QPointer<PopupWatch> watch;
    if (!watch)
        watch = new PopupWatch(qApp);
    popup->installEventFilter(watch);
}

void keepWaiting(QObject* owner, std::function<void()> run) {
    bool replaced = false;
    for (Waiting& w : waiting())
        if (w.owner == owner) {
            w.run = std::move(run);
            replaced = true;
        }
    if (!replaced)
        waiting().push_back({owner, std::move(run)});
    watchOpenPopup();
}

// The work left for later is the program's own: what it throws is a fault of the program, said,
// and never carried out through the event loop; the work after it still runs.
void runLeftWork(const std::function<void()>& run) {
    QString fault;
    try {
        run();
        return;
    } catch (const std::exception& e) {
        fault = QString::fromLocal8Bit(e.what());
    } catch (...) {
        fault = QStringLiteral("an unknown exception");
    }
    seams().programFault(QStringLiteral("ERROR: work left to run after a wait failed: ") + fault);
}

// What was kept and what waited, once nothing holds them: the boxes first, then the buttons and
// keys let go meanwhile, then the work, each only while nothing stands (a box shown here stands itself,
// a click or work run here may begin a hold or a box of its own).
void releaseNow() {
    releasePosted() = false;
    if (!UserInputHold::boxesMayShow())
        return;
    showKeptMessageBoxes();
    while (UserInputHold::boxesMayShow() && !keptReleases().empty()) {
        KeptRelease kept = std::move(keptReleases().front());
        keptReleases().erase(keptReleases().begin());
        if (kept.target)
            QCoreApplication::sendEvent(kept.target, kept.event.get());
    }
    while (UserInputHold::released() && !waiting().empty()) {
        Waiting w = std::move(waiting().front());
        waiting().erase(waiting().begin());
        if (w.owner)
            runLeftWork(w.run);
    }
    if (!waiting().empty())
        watchOpenPopup();
}

// Never inside the end of a hold or a box: that may be a destructor, an exception may be on its way
// through it, and the scope that held goes on with its own results first. The event loop calls
// releaseNow once the scope has gone on.
void postRelease() {
    if (releasePosted() || !QCoreApplication::instance())
        return;
    releasePosted() = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), releaseNow, Qt::QueuedConnection);
}

bool onTheWindowsThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

UserInputHold::UserInputHold() {
    ++holdDepth();
    qApp->installEventFilter(this);
    // Made inside the hold: it is gone before the hold's kept boxes are shown.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

UserInputHold::~UserInputHold() {
    QGuiApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    if (--holdDepth() == 0) {
        pressedWhileHeld().clear();
        postRelease();
    }
}

bool UserInputHold::active() {
    return holdDepth() > 0;
}

bool UserInputHold::released() {
    return boxesMayShow() && unheldWaits() == 0 && !QApplication::activePopupWidget();
}

bool UserInputHold::boxesMayShow() {
    return !active() && boxesStanding() == 0;
}

void UserInputHold::runWhenReleased(QObject* owner, std::function<void()> run) {
    if (!owner)
        return;
    if (released()) {
        // What the owner left earlier is done by this run; it must not run a second time later.
        std::erase_if(waiting(), [owner](const Waiting& w) { return w.owner == owner; });
        run();
        return;
    }
    keepWaiting(owner, std::move(run));
}

MessageBoxOpen::MessageBoxOpen() {
    ++boxesStanding();
}

MessageBoxOpen::~MessageBoxOpen() {
    if (--boxesStanding() == 0 && !UserInputHold::active())
        postRelease();
}

int MessageBoxOpen::count() {
    return boxesStanding();
}

// Counted on the window's thread only: a worker's own waits hold nothing of the window's.
UnheldWait::UnheldWait() {
    if (onTheWindowsThread())
        ++unheldWaits();
}

UnheldWait::~UnheldWait() {
    if (!onTheWindowsThread())
        return;
    if (--unheldWaits() == 0 && !waiting().empty())
        postRelease();
}

int UnheldWait::count() {
    return unheldWaits();
}

bool UserInputHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pressedWhileHeld().insert(-static_cast<int>(static_cast<QMouseEvent*>(event)->button()));
        return true;
    case QEvent::MouseButtonRelease:
        releasedWhileHeld(-static_cast<int>(static_cast<QMouseEvent*>(event)->button()), watched, *event);
        return true;
    case QEvent::KeyPress:
        // A key held down repeats its press (and release): only its first press counts.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            pressedWhileHeld().insert(static_cast<QKeyEvent*>(event)->key());
        return true;
    case QEvent::KeyRelease:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            releasedWhileHeld(static_cast<QKeyEvent*>(event)->key(), watched, *event);
        return true;
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // Only the window system's close (the close box); the program may still close its own.
        if (event->spontaneous()) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace rl
