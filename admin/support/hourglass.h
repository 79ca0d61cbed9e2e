#pragma once

#include <QApplication>
#include <QCursor>

namespace rl {

/// The hourglass pointer over the whole program while the object lives; the default pointer
/// comes back on every way out, a failure included.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

} // namespace rl
