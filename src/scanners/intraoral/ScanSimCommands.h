#pragma once
// Start-up binding of the scan simulation commands of the dispatcher: 33565
// opens "Scan Simulation" (camera scanner) and 33588 "IO Scan Simulation"
// (intraoral scanner) on the selection; 33591 "Add Positioning Error" moves
// the selected point clouds by random rigid motions.

#include <vector>

class CORVAObject;
class CORVAScanSimDlg;
class CIOScanSimDlg;

namespace orvena::scanners {

namespace cmd {
constexpr int ScanSimulation = 33565;
constexpr int IOScanSimulation = 33588;
constexpr int AddPositioningError = 33591;
}   // namespace cmd

void RegisterScanSimCommands();
// Open the tools on the objects as the dispatcher does.
CORVAScanSimDlg* OpenScanSimulationTool(std::vector<CORVAObject*> objects);
CIOScanSimDlg* OpenIOScanSimulationTool(std::vector<CORVAObject*> objects);

}   // namespace orvena::scanners
