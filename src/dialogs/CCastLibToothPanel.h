#pragma once
// The panels of the library tooth tool (template 500 "Library Tooth") and,
// in CCastRetentionPanel.h, the retention tool (501). Both register with the
// tool panels at start-up (one call from the application).

namespace orvena::dialogs {

void RegisterLibToothPanel();

}   // namespace orvena::dialogs
