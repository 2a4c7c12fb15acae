#pragma once
// 33662 "Material Thickness" of the Analysis menu, on the document's command
// target: while the application's material-thickness flag is 0 the command
// opens CAnaMatThicknessDlg on the empty template 357, otherwise it closes
// the view's current tool. The item is enabled while an object named
// "MergedTray" exists and the document is not busy with another tool, and
// is checked while the tool is open.

#include "document/CommandTable.h"

class CORVADoc;

namespace orvena::analysis {

void RegisterMaterialThicknessCommand(CORVADoc& doc, orvena::document::CommandTarget& target);

}   // namespace orvena::analysis
