#pragma once
// "Semiautomated Prepline" (33370, no menu sends it): the semi-automatic
// preparation-line tool (CSemiAutoPLDlg) on the first selected object when
// it is a triangle mesh; any other selection opens nothing.

class CORVADoc;

namespace orvena::analysis {

constexpr int SemiAutomatedPrepLine = 33370;

// Opens the tool on the first selected mesh; false when it opened nothing.
bool OpenSemiAutoPrepLineTool(CORVADoc& doc);

// Binds 33370 in the dispatcher.
void RegisterSemiAutoPLDispatch();

}   // namespace orvena::analysis
