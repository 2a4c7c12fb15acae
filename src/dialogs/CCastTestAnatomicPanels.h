#pragma once
// The panels of the two stand-alone anatomic crown tools: template 595
// "Freeforming" and template 596 "Reduction". Both register with the tool
// panels at start-up (one call from the application).

namespace orvena::dialogs {

void RegisterTestAnatomicPanels();

}   // namespace orvena::dialogs
