#pragma once

#include <QEvent>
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

} // namespace rl
