#pragma once
// Start-up binding of the range-scan meshing command of the dispatcher: 33168
// "Meshing" on the selected point clouds (CQRXMeshing::MeshWithDialog).

namespace orvena::scanners {

namespace cmd {
constexpr int RangeScanMeshing = 33168;
}   // namespace cmd

void RegisterRangeMeshingCommands();

}   // namespace orvena::scanners
