#pragma once
// Binds the CT tool commands in the dispatcher: "2D Pointcloud" (32879),
// "3D Pointcloud" (32880), "Smooth Image" (32984, the inversion of the
// current images), "Re-Sampling" (33172), "3D Mesh" (33227) and
// "Subvoxeling" (33230), each on the CT image stacks of the document's first
// selection. Called once at start-up.

namespace orvena::ct {

void RegisterCTToolCommands();

}   // namespace orvena::ct
