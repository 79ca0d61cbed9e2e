#include "common/closewait.h"

#include <QWidget>

namespace rl {

CloseWait::CloseWait(QWidget& window, KeptClose& waits) : window_(&window), waits_(&waits) {
    ++waits.waits_;
}

CloseWait::~CloseWait() {
    // A window deleted some other way (its parent's end) took its waits with it.
    if (window_ && --waits_->waits_ == 0 && waits_->kept_) {
        waits_->kept_ = false;
        window_->close();
    }
}

} // namespace rl
