#pragma once
// Start-up binding of the range-scan module's confidence display and
// coverage evaluation: 33155 "Display Confidence Values" (CQRXConfValDisplayDlg
// on the selection), 33190 the coverage evaluation (CQRXEvaluation::Evaluate
// on the first selected object), and the "Point-value view" slot of the
// fissure analysis (CORVACalcFissure::SetPointValueView) with the same
// display.

namespace orvena::scanners {

namespace cmd {
constexpr int RangeConfidenceDisplay = 33155;
constexpr int RangeCoverageEvaluation = 33190;
}   // namespace cmd

void RegisterConfidenceCommands();

}   // namespace orvena::scanners
