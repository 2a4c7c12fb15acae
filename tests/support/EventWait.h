#pragma once
// Waiting in a Qt test for what the program does through the event loop: a
// window exposed, a modal window opened, a posted event handled. Header only,
// for the test programs that link Qt.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>

#include <functional>

namespace orvena::test {

// How long a test waits for such a thing before it calls it a fault. A window
// that opens in a few milliseconds on an idle machine can take seconds beside
// a dozen busy test programs and their X server; this is far beyond that, so
// that only a fault reaches it, and still short of CTest's timeout, so that a
// broken test fails with its own message.
inline constexpr int kPatienceMs = 60000;

// Processes events until the condition holds; false when it still does not
// after kPatienceMs. `eachPass` runs after each pass of the event loop.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, const std::function<void()>& eachPass = {})
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > kPatienceMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (eachPass)
            eachPass();
    }
    return true;
}

// Processes events for at least `milliseconds`, then what became due
// meanwhile: the window system's answers to every request made so far (after
// a round trip to the X server), timers shorter than the time and the events
// they post. On a loaded machine the time may pass in a single pass of the
// event loop; what a test then looks at has still arrived.
inline void SettleEvents(int milliseconds)
{
    QElapsedTimer t;
    t.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < milliseconds);
    QGuiApplication::sync();
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}   // namespace orvena::test
