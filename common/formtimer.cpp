#include "common/formtimer.h"

#include <algorithm>

namespace rl {

FormTimer::FormTimer(QObject* parent, int minimumMs) : QObject(parent), minimumMs_(std::max(1, minimumMs)) {
    connect(&timer_, &QTimer::timeout, this, &FormTimer::timeout);
}

void FormTimer::setInterval(int ms) {
    interval_ = ms;
    apply();
}

void FormTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    apply();
}

int FormTimer::effectiveInterval() const {
    return std::max(interval_, minimumMs_);
}

void FormTimer::apply() {
    if (!enabled_ || interval_ < 1) {
        timer_.stop();
        return;
    }
    // Restarting a running timer would postpone its next tick; only a new interval does that.
    if (timer_.isActive() && timer_.interval() == effectiveInterval())
        return;
    timer_.start(effectiveInterval());
}

} // namespace rl
