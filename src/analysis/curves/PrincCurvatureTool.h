#pragma once
// Start-up installation of the principal-curvature tool: CORVAPrincCurvature
// becomes the curvature computer of CPrincCurvDlg, and the dispatcher's id
// 32985 opens the tool on the primary selection (redraw off: the tool runs
// on after the command returns).
//
// One estimator serves every tool; it copies the picked object on its first
// pick and again whenever another object (or a changed point or triangle
// count) is picked.

namespace orvena::analysis {

void RegisterPrincipalCurvatureTool();

}   // namespace orvena::analysis
