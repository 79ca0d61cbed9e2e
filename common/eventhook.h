#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>

namespace rl {

/// Runs a function for every event that reaches one object, before the object sees it; the
/// function returns true to swallow the event. The hook lives as long as the object. Windows use
/// it for the handlers the toolkit has no signal for (mouse moves for tips, key filters, a focus
/// leaving a box).
class EventHook : public QObject {
public:
    using Handler = std::function<bool(QEvent*)>;

    static EventHook* install(QObject* target, Handler handler) {
        auto* hook = new EventHook(target, std::move(handler));
        target->installEventFilter(hook);
        return hook;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == parent() && handler_(event);
    }

private:
    EventHook(QObject* target, Handler handler) : QObject(target), handler_(std::move(handler)) {}

    Handler handler_;
};

/// Whether a key press types a character that allowed() refuses, so that a key filter swallows
/// it. Keys that type nothing (arrows, Delete, Enter, Backspace) and shortcuts (Ctrl+X, Ctrl+V)
/// keep their jobs and are never refused.
inline bool refusesTypedKey(const QEvent* event, const std::function<bool(QChar)>& allowed) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key->text();
    if (typed.isEmpty() || typed[0].unicode() < 32 || typed[0].unicode() == 0x7F)
        return false;
    return !allowed(typed[0]);
}

} // namespace rl
