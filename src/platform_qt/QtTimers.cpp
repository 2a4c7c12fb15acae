/*
 * Starts and stops repeating timers by number; ids count up from 1, so 0 is free to report a
 * refused start, and the guarded pointers in the map turn null if a timer is deleted elsewhere.
 */
#include "platform_qt/QtTimers.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace orvena::platform {

QtTimers::~QtTimers()
{
    for (auto& [id, timer] : m_timers)
        delete timer.data();
}

int QtTimers::StartTimer(int milliseconds, std::function<void()> tick)
{
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !tick)
        return 0;
    auto* timer = new QTimer;
    timer->setInterval(std::max(0, milliseconds));
    // The timer is its own context object, so deleting it also ends the connection.
    QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    const int id = m_nextId++;
    m_timers[id] = timer;
    timer->start();
    return id;
}

void QtTimers::StopTimer(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    if (QTimer* timer = it->second) {
        timer->stop();
        timer->deleteLater();   // the tick that stops it may still be running
    }
    m_timers.erase(it);
}

}   // namespace orvena::platform
