#pragma once
// The panel of the finish line tool, template 499 "Finish Line".
// RegisterCastFinishLinePanel() makes it the tool's window at start-up.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildCastFinishLinePanel();
void RegisterCastFinishLinePanel();

}   // namespace orvena::dialogs
