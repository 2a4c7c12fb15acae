/*
 * Lets a long operation process pending events while an application-wide filter keeps user input
 * from the widgets, and reports whether Escape, or a left press on a marked widget, came in.
 * Painting, timers and other events pass as usual. Window closes, and input that follows Escape,
 * are cloned and posted again when the pump ends. Clicks on widgets marked by HoldClicksWhileBusy
 * go to a list shared by the pumps, and a timer posts them once no pump, modal dialog or popup is
 * active.
 */
#include "platform_qt/EscapePump.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "platform_qt/KeyState.h"

namespace orvena::platform {
namespace {

enum class Handling { Pass, Drop, DropShortcut, Close };

constexpr const char* kHoldsClicksProperty = "orvenaHoldsClicksWhileBusy";

bool IsClick(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

// The clicks kept for their widgets, across pumps, until the operation ends.
struct HeldClicks {
    // The QPointer turns null when its widget is destroyed, and the click is then discarded with
    // the list.
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> events;
    bool releaseScheduled = false;
};

HeldClicks& Held()
{
    static HeldClicks held;
    return held;
}

// A counter, not a flag, because a handler run by one pump may start another; held clicks wait
// until it is back to 0.
int g_pumpDepth = 0;

void ScheduleRelease(int milliseconds);

void ReleaseHeldClicks()
{
    HeldClicks& held = Held();
    // Cleared first, or the ScheduleRelease call below would see a pending timer and never arm a
    // new one.
    held.releaseScheduled = false;
    if (held.events.empty())
        return;
    // Still inside the operation (a pump or a question it asks): later.
    if (g_pumpDepth > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        ScheduleRelease(20);
        return;
    }
    // Moved out whole and posted in order of arrival. postEvent takes ownership of the event,
    // hence release().
    auto events = std::move(held.events);
    held.events.clear();
    for (auto& [receiver, event] : events)
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
}

void ScheduleRelease(int milliseconds)
{
    HeldClicks& held = Held();
    // At most one timer is pending, however many pumps end before it fires.
    if (held.releaseScheduled || held.events.empty())
        return;
    held.releaseScheduled = true;
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), ReleaseHeldClicks);
}

// Drop marks input that may be held or posted again, DropShortcut input that is lost for good.
Handling Classify(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return Handling::Drop;
    // Derived from other input, or answered synchronously by the window
    // system: dropped, never queued again.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return Handling::DropShortcut;
    case QEvent::Close:
        return Handling::Close;
    default:
        return Handling::Pass;
    }
}

constexpr const char* kWatchedClickProperty = "orvenaPumpWatchId";

// The widget, or one of its ancestors, marked for the watch id.
bool IsWatched(const QObject* watched, int watchId)
{
    for (const QObject* o = watched; o; o = o->parent()) {
        const QVariant mark = o->property(kWatchedClickProperty);
        if (mark.isValid() && mark.toInt() == watchId)
            return true;
        // The search ends at the window, which is itself still checked, so a mark on a main window
        // does not count for a dialog it owns.
        if (o->isWindowType() || (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()))
            break;
    }
    return false;
}

class InputDropFilter final : public QObject {
public:
    bool escapePressed = false;
    // Watching a button instead of Escape: 0 none.
    int watchId = 0;
    bool watchedClick = false;
    // Events to post again after this pump, in order of arrival.
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> requeue;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const Handling h = Classify(event->type());
        if (h == Handling::Pass)
            return false;
        if (h == Handling::Close) {
            // Closing a top-level window (by its close box, or by close() from
            // code, which Qt routes the same way) would tear down state the
            // running operation works on: it happens once no pump runs.
            if (!watched->isWindowType())
                return false;
            Requeue(watched, event);
            // Tells the sender that the close was not accepted, so the window stays until the copy
            // is delivered.
            event->ignore();
            return true;
        }
        // Accepting the dropped event stops its propagation to the parent
        // widgets; should it be offered again under an ancestor, handle it once.
        event->accept();
        // Without this check one press offered to a child and then to its parent could be queued
        // or held twice.
        if (event == m_lastEvent && IsAncestorOfLast(watched))
            return true;
        m_lastEvent = event;
        m_lastWatched = watched;
        if (h == Handling::DropShortcut)
            return true;
        if (auto* tracker = KeyStateTracker::Current())
            tracker->Observe(event);
        if (watchId != 0) {
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && IsWatched(watched, watchId))
                watchedClick = true;
            // While a click is watched, Escape is not noted and other input is lost, including
            // clicks on widgets that hold them.
            return true;
        }
        // Tested before the held clicks, so all input after Escape keeps its order. With Escape
        // press, Escape release and A press in one pump, only the first is swallowed; the other
        // two are posted again.
        if (escapePressed) {
            Requeue(watched, event);
            return true;
        }
        if (IsClick(event->type()) && watched->property(kHoldsClicksProperty).toBool()) {
            std::unique_ptr<QEvent> copy(event->clone());
            copy->setAccepted(true);
            Held().events.emplace_back(watched, std::move(copy));
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            escapePressed = true;
        return true;
    }

private:
    void Requeue(QObject* receiver, QEvent* event)
    {
        // Qt owns the original and may destroy it after delivery, so a clone is kept.
        std::unique_ptr<QEvent> copy(event->clone());
        copy->setAccepted(true);
        requeue.emplace_back(receiver, std::move(copy));
    }

    bool IsAncestorOfLast(const QObject* watched) const
    {
        // Starts at the parent: a new event can reuse the last one's address, so the same address
        // at the same widget counts as new input.
        for (const QObject* o = m_lastWatched ? m_lastWatched->parent() : nullptr; o; o = o->parent())
            if (o == watched)
                return true;
        return false;
    }

    const QEvent* m_lastEvent = nullptr;
    QPointer<QObject> m_lastWatched;
};

}   // namespace

namespace {

bool Pump(int watchId)
{
    auto* app = QCoreApplication::instance();
    // Event filters on the application object act only in its own thread; elsewhere the call does
    // nothing and returns false.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    InputDropFilter filter;
    filter.watchId = watchId;
    app->installEventFilter(&filter);
    ++g_pumpDepth;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --g_pumpDepth;
    app->removeEventFilter(&filter);
    // Posted only after processEvents, or the pump could meet its own copies again. A close that
    // meets a later pump is simply put back once more.
    for (auto& [receiver, event] : filter.requeue)
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    ScheduleRelease(0);
    return watchId != 0 ? filter.watchedClick : filter.escapePressed;
}

}   // namespace

bool PumpEventsDroppingInput() { return Pump(0); }

// Id 0 is refused because Pump(0) would look for Escape instead.
bool PumpEventsWatchingClick(int watchId) { return watchId != 0 && Pump(watchId); }

void WatchClicksDuringPumps(QWidget* widget, int watchId)
{
    // An invalid QVariant removes the dynamic property, so id 0 takes the mark off.
    if (widget)
        widget->setProperty(kWatchedClickProperty, watchId != 0 ? QVariant(watchId) : QVariant());
}

// The filter reads this mark from the event's receiver alone, so child widgets need their own.
void HoldClicksWhileBusy(QWidget* widget)
{
    if (widget)
        widget->setProperty(kHoldsClicksProperty, true);
}

}   // namespace orvena::platform
