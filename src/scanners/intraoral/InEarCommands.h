#pragma once
// Start-up binding of the in-ear commands of the dispatcher, each on the
// selected objects: 33402 "Preprocess InEar", 33403 "Align InEar-Scan" (the
// selection holds the scan; a second stage asks "Select Aligneds" for the
// reference meshes), 33404 "Split Polylines", 33405 "Filter Polylines",
// 33406 "Mesh Polylines", 33421 "Meta-Align InEar-Scans" and 33428
// "Best-Fit Matching".

namespace orvena::scanners {

namespace cmd {
constexpr int PreprocessInEar = 33402;
constexpr int AlignInEarScan = 33403;
constexpr int SplitPolylines = 33404;
constexpr int FilterPolylines = 33405;
constexpr int MeshPolylines = 33406;
constexpr int MetaAlignInEarScans = 33421;
constexpr int BestFitMatchingInEar = 33428;
}   // namespace cmd

void RegisterInEarCommands();

}   // namespace orvena::scanners
