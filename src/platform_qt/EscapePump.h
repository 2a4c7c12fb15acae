#pragma once
// The Escape pump of long operations: lets pending paints, timers and posted
// work run once while the user's input is dropped, and reports whether Escape
// was pressed meanwhile. Input that arrived after the Escape stays queued (it
// is posted again once the pump returns), and so do requests to close a
// top-level window, which are carried out only once no pump runs any more.
//
// GUI thread only; elsewhere the pump does nothing and returns false.

namespace orvena::platform {

bool PumpEventsDroppingInput();

}   // namespace orvena::platform
