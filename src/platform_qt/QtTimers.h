#pragma once
// Repeating timers on the user-interface thread. Qt never queues more than
// one event per timer, so a slow tick does not pile up ticks behind it.

#include <QPointer>

#include <map>

#include "platform/Services.h"

class QTimer;

namespace orvena::platform {

class QtTimers final : public ITimers {
public:
    ~QtTimers() override;
    // 0 when called off the user-interface thread or without an application.
    int StartTimer(int milliseconds, std::function<void()> tick) override;
    // May be called from the timer's own tick.
    void StopTimer(int id) override;
    int Running() const { return static_cast<int>(m_timers.size()); }

private:
    std::map<int, QPointer<QTimer>> m_timers;
    int m_nextId = 1;
};

}   // namespace orvena::platform
