#pragma once
// Start-up binding of the scan-pose commands of the dispatcher, both on the
// selected meshes made from pixel-array files: 33419 finds the pose of each
// scan from its moved mesh and writes it into the scan's file, 33410 "Align
// Scans" adds copies moved by the poses stored in the files.

namespace orvena::scanners {

namespace cmd {
constexpr int AlignScans = 33410;
constexpr int RegisterScansToPoseFiles = 33419;
}   // namespace cmd

void RegisterScanPoseCommands();

}   // namespace orvena::scanners
