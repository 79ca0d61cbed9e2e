#include "agent/scroller.h"

#include "common/numbers.h"

namespace rl::agent {

void Scroller::step(bool dontAlter, int textWidth, int innerWidth) {
    float throwNow = 0;
    if (!throwFinished) {
        throwNow = throwSpeed;
        if (throwSpeed > 0) {
            throwSpeed = static_cast<float>(static_cast<double>(throwSpeed) / 1.05);
            if (throwSpeed <= 0.1f)
                throwFinished = true;
        } else {
            // A drift to the right ends while still visibly moving (-1.4), so the scroll step
            // takes over without the text standing still for many ticks.
            throwSpeed = static_cast<float>(static_cast<double>(throwSpeed) / 1.06);
            if (throwSpeed >= -1.4f)
                throwFinished = true;
        }
    }

    if (-textWidth >= textX) {
        textX = innerWidth;
        return;
    }
    if (!dontAlter) {
        const float delta = static_cast<float>(pixelsPerTick) + throwNow;
        textX = static_cast<qint32>(RoundHalfEven(static_cast<double>(textX) - static_cast<double>(delta)));
        // A hard throw to the right would carry the text thousands of pixels past the right
        // edge, and the banner would stand empty for minutes while it scrolls back: it stops at
        // the edge, where the text enters anyway.
        if (textX > innerWidth) {
            textX = innerWidth;
            throwFinished = true;
        }
    }
}

void Scroller::press() {
    dragStart = true;
    throwFinished = true;
}

void Scroller::dragTo(double mouseX, bool paused) {
    if (dragStart) {
        lastMouseX = static_cast<qint32>(RoundHalfEven(mouseX));
        dragStart = false;
    }
    textX = static_cast<qint32>(RoundHalfEven(textX + mouseX - lastMouseX));
    throwSpeed = paused ? 0.0f : static_cast<float>(lastMouseX - mouseX);
    lastMouseX = static_cast<qint32>(RoundHalfEven(mouseX));
}

void Scroller::release() {
    throwFinished = false;
}

} // namespace rl::agent
