#pragma once
// Start-up registration of the curvature estimators: binds the dispatcher's
// ids 33314 ("Curvature Plot", the section estimate in the curvature colour
// map) and 32989 (the normalised vertex heights in the per-point value
// display), both on the primary selection with the view update after the
// tool each opens,
// binds 32959 ("Curvature Plot" on a point cloud: Curvature Plot I on the
// first selected object, which it plots when that is an indexed cloud, kind
// 17, and has nothing to plot otherwise), and installs
// the normal-variation estimate as the mesh library's vertex
// curvature function, which the smoother's high-curvature pass calls.

namespace orvena::analysis {

void RegisterCurvatureCommands();

// Installs the per-point value display (CDisplayConfValDlg, shown) as the
// document's value display, which "Brightness" opens with the point tags /
// 1000 as the values, and as the scan simulation's confidence display
// (command 33566), which opens it on the selected clouds with their
// confidences.
void RegisterValueDisplay();

}   // namespace orvena::analysis
