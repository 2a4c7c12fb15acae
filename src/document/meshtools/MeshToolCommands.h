#pragma once
// Binds the mesh check and repair tools in the dispatcher (redraw off: the
// tool runs on after the command returns): 33372 "Check Mesh"
// (CCheckMeshDlg), 33240 "Fill Holes" (FillHoleDlg, the hole list) and 33532
// "Repair Mesh" (CRepairMeshDlg). Each opens on the first selected object
// when it is a triangle mesh, and does nothing otherwise.

namespace orvena::document {

void RegisterMeshToolDispatch();

}   // namespace orvena::document
