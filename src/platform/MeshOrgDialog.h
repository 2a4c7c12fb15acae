#pragma once
// Template and control ids of "Mesh Cloud" (CMeshOrgDlg), shared by its
// Qt-free model and its Qt form.

namespace orvena::platform::dlg {

constexpr int MeshOrgTemplate = 371;
constexpr int MeshOrgMaxAngle = 1380;         // edit, degrees
constexpr int MeshOrgSearchRadius = 1359;     // edit, times the average point distance
constexpr int MeshOrgKeepOldData = 1087;      // check
constexpr int MeshOrgPostProcessing = 1005;   // check beside "Postprocessing:"
constexpr int MeshOrgRelativeRadius = 1360;   // edit, times the edge length; below 0 off
constexpr int MeshOrgLimitedRadius = 1522;    // check beside "Limited Radius:"

}   // namespace orvena::platform::dlg
