#pragma once

#include <QPointer>

class QWidget;

namespace rl {

/// A window's close kept while code of its own stands in a box. What the accessibility bus sends (a
/// screen reader's press) is not stopped by a modal box, so the window's Close, or the console's
/// Exit, can come inside the box's event loop; a window deleted when closed would be freed there,
/// under the code that raised the box, which then goes on with it. The window holds a CloseWait
/// while such code stands; its closeEvent, while one does, keeps the close (keep()), hides the
/// window and ignores the event; the window closes for good when the last CloseWait ends.
class KeptClose {
public:
    /// Whether a CloseWait stands: a close now is to be kept.
    bool waiting() const { return waits_ > 0; }
    /// A close came that is made when the last CloseWait ends.
    void keep() { kept_ = true; }
    /// Whether a close is kept.
    bool kept() const { return kept_; }

private:
    friend class CloseWait;
    int waits_ = 0;
    bool kept_ = false;
};

/// While it lives, a close of window waits (see KeptClose); the last to end makes a kept close.
class CloseWait {
public:
    /// waits belongs to window.
    CloseWait(QWidget& window, KeptClose& waits);
    ~CloseWait();
    CloseWait(const CloseWait&) = delete;
    CloseWait& operator=(const CloseWait&) = delete;

private:
    QPointer<QWidget> window_;
    KeptClose* waits_;
};

} // namespace rl
