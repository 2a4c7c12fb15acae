#pragma once
// Start-up registration of the fissure commands: binds the dispatcher's ids
// 33226 ("Calc Fissures") and 33220 ("Calc Fissure") on the primary
// selection, with the views redrawn afterwards.

namespace orvena::tray {

void RegisterFissureCommands();

}   // namespace orvena::tray
