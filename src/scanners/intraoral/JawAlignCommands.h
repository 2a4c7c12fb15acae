#pragma once
// Start-up binding of the jaw-alignment commands of CORVAJawAlignFunc:
// 33412 "Segment Buccal View" on the selection; 33415 "Align Jaw" (the
// selection holds the additional scan; then "Select Jaw Scans" and "Select
// Buccal Scan"); 33416 (the selection, then "Select Additional Scan"; no
// effect); 33417 "Evaluate Alignment" (the selection holds the upper jaw
// meshes; then "Select Lower Jaw Scans"); 33430 "Align Jaw" with the pair
// report (the selection holds the additional scan; then "Select Buccal
// Scan").

namespace orvena::scanners {

namespace cmd {
constexpr int SegmentBuccalViewParts = 33412;
constexpr int AlignJaw = 33415;
constexpr int SelectAdditionalScan = 33416;
constexpr int EvaluateAlignment = 33417;
constexpr int AlignJawByBestPair = 33430;
}   // namespace cmd

void RegisterJawAlignCommands();

}   // namespace orvena::scanners
