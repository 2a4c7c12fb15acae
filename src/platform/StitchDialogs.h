#pragma once
// Template and control ids of the stitching and normal-file dialogs, shared
// by their Qt-free models and their Qt forms.

namespace orvena::platform::dlg {

// "Stitch Meshes": the reinforcement in millimetres, the connection type (a
// radio group "Straight", "Crown Reinforced", "Inlay Reinforced" whose first
// button carries the group's id), "Flip Result" and "Keep old data".
constexpr int StitchMeshesTemplate = 410;
constexpr int StitchMeshesReinforcement = 1280;
constexpr int StitchMeshesStraight = 1010;
constexpr int StitchMeshesCrownReinforced = 1011;
constexpr int StitchMeshesInlayReinforced = 1012;
constexpr int StitchMeshesFlip = 1088;
constexpr int StitchMeshesKeepOldData = 1087;

// "Stitch Patch": overlap, sample and filter radius in millimetres, the
// meshing radius as a factor of the sample radius, and "Keep old data".
constexpr int StitchPatchTemplate = 475;
constexpr int StitchPatchOverlapRadius = 1606;
constexpr int StitchPatchSampleRadius = 1591;
constexpr int StitchPatchFilterRadius = 1592;
constexpr int StitchPatchMeshingRadius = 1607;
constexpr int StitchPatchKeepOldData = 1087;

// The normal-file meshing parameters: fit-plane radius, cube size and
// calc-dist radius, and "Keep old data"; the caption comes from the caller.
constexpr int SurfRecTemplate = 183;
constexpr int SurfRecFitPlaneRadius = 1079;
constexpr int SurfRecCubeSize = 1080;
constexpr int SurfRecCalcDistRadius = 1081;
constexpr int SurfRecKeepOldData = 1015;

}   // namespace orvena::platform::dlg
