#pragma once
// Start-up binding of the dispatcher's ids 33071, 33135 and 33558: the
// "Match Pointclouds" tool on the selection (multiple projections, single
// projections, scans through their vertices).

#include <vector>

class CORVAObject;
class CUniMatchDlg;

namespace orvena::registration {

void RegisterMatchCommands();
// Opens the tool on the objects as the dispatcher does for `commandId`.
CUniMatchDlg* OpenMatchTool(int commandId, std::vector<CORVAObject*> objects);

}   // namespace orvena::registration
