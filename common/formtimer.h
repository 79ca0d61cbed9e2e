#pragma once

#include <QObject>
#include <QTimer>

namespace rl {

/// A window timer with the original's rules: it fires only while enabled and while its interval is
/// 1 ms or more (an interval of 0, as an old settings file can give, never fires instead of firing
/// as fast as it can), and never faster than minimumMs.
class FormTimer : public QObject {
    Q_OBJECT
public:
    explicit FormTimer(QObject* parent = nullptr, int minimumMs = 1);

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    /// True when the timer is really running (enabled with an interval that fires).
    bool isActive() const { return timer_.isActive(); }
    /// The interval the timer really runs at.
    int effectiveInterval() const;

signals:
    void timeout();

private:
    void apply();

    QTimer timer_;
    int interval_ = 0;
    int minimumMs_;
    bool enabled_ = false;
};

} // namespace rl
