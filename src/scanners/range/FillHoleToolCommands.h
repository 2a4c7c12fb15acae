#pragma once
// Start-up binding of the dispatcher's hole-filling tools of range scans on
// the selection: 33148 "Fill Holes" (CQRXFillHoleDlg) and 33174 "Meshing +
// Fill Holes" (CQrxFillHoleAutoDlg).

#include <vector>

class CORVAObject;
class CQRXFillHoleDlg;
class CQrxFillHoleAutoDlg;

namespace orvena::scanners {

namespace cmd {
constexpr int RangeScanFillHoles = 33148;
constexpr int RangeScanMeshAndFillHoles = 33174;
}   // namespace cmd

void RegisterFillHoleToolCommands();
// Open the tools on the objects as the dispatcher does (window created and shown).
CQRXFillHoleDlg* OpenFillHoleTool(std::vector<CORVAObject*> objects);
CQrxFillHoleAutoDlg* OpenFillHoleAutoTool(std::vector<CORVAObject*> objects);

}   // namespace orvena::scanners
