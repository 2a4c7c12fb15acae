#pragma once
// The dispatcher's entries of the model creation from jaw and stumps:
// "Create Model" (33371) starts on the selected preparation lines and asks
// with "Select Jaw" for one triangle mesh; "Unify Z-Level" (33400) starts on
// the selected stumps and asks with "Select PL" for one or more preparation
// lines. Both then run their CORVACreateModel command on the two sets.

namespace orvena::modelling {

// Binds 33371 and 33400 in the dispatcher (start-up).
void RegisterCreateModelCommands();

}   // namespace orvena::modelling
