#pragma once
// The upper base tool's panel (template 496), registered once at start-up.

namespace orvena::dialogs {

void RegisterOKBasePanel();
// The panels of the upper base and occlusal rest tools, and both tools as
// the curve tool's follow-ups of its types 4 and 8. Once at start-up.
void RegisterOKBaseTools();

}   // namespace orvena::dialogs
