#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace rl {

/// While a support window lets pending events run in the middle of its work, the administrator's
/// clicks, keys, shortcuts and the close box are held back: a second window, an exit or any other
/// command could otherwise start in the middle of it. Timers and painting go on.
class UserInputHold : public QObject {
public:
    UserInputHold() { qApp->installEventFilter(this); }
    ~UserInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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
};

} // namespace rl
