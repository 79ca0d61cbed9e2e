#include "common/userinputhold.h"

#include "common/seams.h"

#include <QApplication>
#include <QEvent>

namespace rl {
namespace {

int& holdDepth() {
    static int depth = 0;
    return depth;
}

} // namespace

UserInputHold::UserInputHold() {
    ++holdDepth();
    qApp->installEventFilter(this);
}

UserInputHold::~UserInputHold() {
    qApp->removeEventFilter(this);
    if (--holdDepth() == 0)
        showKeptMessageBoxes();
}

bool UserInputHold::active() {
    return holdDepth() > 0;
}

bool UserInputHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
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
