#pragma once
// Start-up registration of "Calc Equator": 33219 adds the axis and the
// equator of every selected cloud or mesh in one undo step, 33224 opens the
// equator viewer per object instead and adds nothing.

namespace orvena::tray {

void RegisterEquatorCommands();

}   // namespace orvena::tray
