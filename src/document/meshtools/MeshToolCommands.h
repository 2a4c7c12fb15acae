#pragma once
// Binds the mesh check and repair tools in the dispatcher (redraw off: the
// tool runs on after the command returns): 33372 "Check Mesh"
// (CCheckMeshDlg), 33240 "Fill Holes" (FillHoleDlg, the hole list) and 33532
// "Repair Mesh" (CRepairMeshDlg). Each opens on the whole primary selection
// and works on its first object when that is a triangle mesh (on nothing
// otherwise).

namespace orvena::document {

void RegisterMeshToolDispatch();

}   // namespace orvena::document
