#pragma once
// "Align Implant" (33540) and "Create Emergence Profile" (33594) on the
// selection, bound in the command dispatcher (no menu item sends them).

namespace orvena::tray {

void RegisterAlignImplantCommands();

}   // namespace orvena::tray
