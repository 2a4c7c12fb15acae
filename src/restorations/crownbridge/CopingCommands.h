#pragma once
// Start-up binding of the anatomic reduction and offset-table commands. The
// shape is the first selected object; the offset coping ("Select Offset
// Coping", one mesh, the shape left out) and the transition curve ("Select
// Transition Curve", one point cloud) are asked for by request stages. The
// offset-table commands open their display themselves and skip the view
// update.

namespace orvena::restorations {

namespace cmd {
constexpr int ExportShape = 33355;
constexpr int FullyReducedCoping = 33363;
constexpr int CheckAnatomicCoping = 33364;
constexpr int CheckAnatomicCopingTable = 33375;
constexpr int FullyReducedCopingTable = 33376;
constexpr int PartlyReducedCopingTable = 33377;
constexpr int FullyReducedCopingTablePontic = 33378;
constexpr int PartlyReducedCopingTablePontic = 33379;
constexpr int FullyReducedCopingPontic = 33382;
constexpr int PartlyReducedCopingFront = 33387;
constexpr int PartlyReducedCopingMolar = 33388;
constexpr int PartlyReducedCopingPonticMolar = 33389;
constexpr int PartlyReducedCopingPonticFront = 33390;
constexpr int FindFullyReducingAreas = 33396;
}   // namespace cmd

constexpr const char* SelectOffsetCopingPrompt = "Select Offset Coping";
constexpr const char* SelectTransitionCurvePrompt = "Select Transition Curve";

void RegisterCopingCommands();

}   // namespace orvena::restorations
