#pragma once

#include <QGuiApplication>
#include <QCursor>

namespace rl {

/// The hourglass pointer over the whole program while the object lives; the default pointer
/// comes back on every way out, a failure included.
class Hourglass {
public:
    Hourglass() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

} // namespace rl
