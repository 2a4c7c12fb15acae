#pragma once
// The Escape pump of long operations: lets pending paints, timers and posted
// work run once while the user's input is dropped, and reports whether Escape
// was pressed meanwhile. Input that arrived after the Escape stays queued (it
// is posted again once the pump returns), and so do requests to close a
// top-level window, which are carried out only once no pump runs any more.
//
// GUI thread only; elsewhere the pump does nothing and returns false.

class QWidget;

namespace orvena::platform {

bool PumpEventsDroppingInput();

// Mouse clicks on this widget (presses, releases, double clicks) that come
// while a pump runs are not dropped but kept, and delivered in the order
// they came once no pump, modal dialog or popup runs any more, that is when
// the operation has ended: a click into a 3D view while a hole is cut is
// handled after the cut. Moves, wheel turns and keys are still dropped.
void HoldClicksWhileBusy(QWidget* widget);

// A pump of a loop that the user may stop with a button: as
// PumpEventsDroppingInput, except that a left press on the widget marked
// for `watchId` (or a child of it) is taken out of the input and reported.
// Escape is not looked at.
bool PumpEventsWatchingClick(int watchId);
// Marks the widget for PumpEventsWatchingClick (0 unmarks).
void WatchClicksDuringPumps(QWidget* widget, int watchId);

}   // namespace orvena::platform
