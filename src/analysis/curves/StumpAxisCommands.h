#pragma once
// Start-up registration of "Calc Axis" (33218): the stump axis of every
// selected cloud or mesh added as a line, in one undo step.

namespace orvena::analysis {

void RegisterStumpAxisCommands();

}   // namespace orvena::analysis
