#pragma once

#include <QtGlobal>

namespace rl::agent {

/// The moving text of the banner: where it stands, how fast it goes and the throw a drag left.
/// Pure arithmetic, so every step can be checked without a window.
struct Scroller {
    qint32 textX = 0;
    qint16 pixelsPerTick = 1;
    float throwSpeed = 0;
    bool throwFinished = true;
    bool dragStart = false;
    qint32 lastMouseX = 0;

    /// One frame (UpdateLabel): applies and decays the throw, wraps the text back to the right
    /// edge once it has wholly left on the left, else steps it (unless dontAlter). A step never
    /// leaves the text beyond the right edge: a throw that would carry it there ends at the edge.
    void step(bool dontAlter, int textWidth, int innerWidth);

    /// The drag: a press (other than the right button) stops any throw; each move with a button
    /// held drags the text and remembers the move as the throw speed (none while paused); the
    /// release lets the throw act.
    void press();
    void dragTo(double mouseX, bool paused);
    void release();
};

} // namespace rl::agent
