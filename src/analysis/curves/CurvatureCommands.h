#pragma once
// Start-up registration of the curvature estimators: binds the dispatcher's
// ids 33314 ("Curvature Plot", the section estimate in the curvature colour
// map) and 32989 (the normalised vertex heights in the per-point value
// display), both on the primary selection with redraw off (they open tools),
// and installs the normal-variation estimate as the mesh library's vertex
// curvature function, which the smoother's high-curvature pass calls.

namespace orvena::analysis {

void RegisterCurvatureCommands();

}   // namespace orvena::analysis
