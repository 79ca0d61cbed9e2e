#include "common/userinputhold.h"

#include "common/seams.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>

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

bool& releasePosted() {
    static bool posted = false;
    return posted;
}

// What was kept and what waited, once nothing holds them: the boxes first, then the work, each
// only while nothing stands (a box shown here stands itself, and work run here may begin a hold).
void releaseNow() {
    releasePosted() = false;
    if (!UserInputHold::boxesMayShow())
        return;
    showKeptMessageBoxes();
    // The work waits for a modal window too; what stays waiting runs at a later release, and the
    // refresh asks again at its next tick.
    if (!UserInputHold::released())
        return;
    std::vector<Waiting> due;
    due.swap(waiting());
    for (Waiting& w : due) {
        if (!w.owner)
            continue;
        if (UserInputHold::released())
            w.run();
        else
            UserInputHold::runWhenReleased(w.owner.data(), std::move(w.run));
    }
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
    if (--holdDepth() == 0)
        postRelease();
}

bool UserInputHold::active() {
    return holdDepth() > 0;
}

bool UserInputHold::released() {
    return boxesMayShow() && !QApplication::activeModalWidget();
}

bool UserInputHold::boxesMayShow() {
    return !active() && boxesStanding() == 0;
}

void UserInputHold::runWhenReleased(QObject* owner, std::function<void()> run) {
    if (!owner)
        return;
    if (released()) {
        run();
        return;
    }
    for (Waiting& w : waiting())
        if (w.owner == owner) {
            w.run = std::move(run);
            return;
        }
    waiting().push_back({owner, std::move(run)});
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

bool UserInputHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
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
