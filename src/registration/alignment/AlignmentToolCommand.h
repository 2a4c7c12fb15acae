#pragma once
// Start-up binding of the dispatcher's id 33273 ("Interactive
// Transformation"): the interactive alignment tool opened on the primary
// selection in orientate mode, other objects left visible; redraw off (the
// tool redraws).

namespace orvena::registration {

void RegisterInteractiveTransformation();

}   // namespace orvena::registration
