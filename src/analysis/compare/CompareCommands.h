#pragma once
// Binds "Compare With Nominal" (32919) in the dispatcher. Stage 1 takes the
// selection as the measured objects and asks for the nominal objects among
// meshes, cylinders, spheres, point clouds, quadrics and planes not
// selected ("Select Nominal Surfaces"); stage 2 asks for the search radius
// (CCompareSRadDlg, 5 mm proposed) and opens CCompareNewDlg on both lists.
// Cancel in either step ends the command; no stage updates the views.

namespace orvena::analysis {

void RegisterCompareCommands();

}   // namespace orvena::analysis
