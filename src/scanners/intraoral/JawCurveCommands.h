#pragma once
// Start-up binding of the dispatcher's id 33460: the jaw curve tool
// "Create IO Curve" on the selection.

#include <vector>

class CORVAObject;
class CIOCreateCrvDlg;

namespace orvena::scanners {

constexpr int CreateJawCurveCommand = 33460;

void RegisterJawCurveTool();
// Opens the tool on the objects as the dispatcher does.
CIOCreateCrvDlg* OpenJawCurveTool(std::vector<CORVAObject*> objects);

}   // namespace orvena::scanners
