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

struct Waiting {
    QPointer<QObject> owner;
    std::function<void()> run;
};

std::vector<Waiting>& waiting() {
    static std::vector<Waiting> list;
    return list;
}

// What waited is handed to its owner's event loop, never run inside the destructor of the hold:
// the scope that held goes on with its own results first.
void releaseWaiting() {
    std::vector<Waiting> released;
    released.swap(waiting());
    for (Waiting& w : released)
        if (w.owner)
            QMetaObject::invokeMethod(
                w.owner.data(),
                [owner = w.owner, run = std::move(w.run)] { UserInputHold::runWhenReleased(owner, run); },
                Qt::QueuedConnection);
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
    if (--holdDepth() != 0)
        return;
    showKeptMessageBoxes();
    // A kept box's event loop may have let a new hold begin: what waits, waits for its end then.
    if (!active())
        releaseWaiting();
}

bool UserInputHold::active() {
    return holdDepth() > 0;
}

void UserInputHold::runWhenReleased(QObject* owner, std::function<void()> run) {
    if (!owner)
        return;
    if (!active()) {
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
