#pragma once
// The antagonist's display while a tool shows the room it leaves: Enter
// steps it through hidden, three transparencies and opaque. Shared by the
// curve tool's clearance map and the ring retention tool.

#include <cstdint>

class CORVAObject;

namespace orvena::analysis {

// Display modes the cycle sets.
inline constexpr int kAntagonistTransparentMode = 11;
inline constexpr int kAntagonistShadedMode = 12;

// counter = (counter + 1) mod 5, then 0 hides the antagonist; 1, 2 and 3
// show it in display mode 11 with the transparency 0.75, 0.5 and 0.25; 4
// shows it in display mode 12. A negative counter counts as 0 before the step.
void CycleAntagonistDisplay(CORVAObject& antagonist, int32_t& counter);

}   // namespace orvena::analysis
