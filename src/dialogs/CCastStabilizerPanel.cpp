// The panel of the stabilizer tool, template 504 "Add Stabilizer": the
// diameter field between "Diameter:" and "mm", OK (default) and Cancel. The
// field reports its loss of focus to the tool, which reads it then; the
// wheel over the panel goes to the tool's view; the I key toggles the help
// lines and goes no further.
#include "dialogs/CCastStabilizerPanel.h"

#include "dialogs/CCastElementPanel.h"
#include "restorations/cast/CCastAddStabilizerDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildCastStabilizerPanel()
{
    using Tool = CCastAddStabilizerDlg;
    return BuildCastFieldPanel<Tool>("CCastAddStabilizerDlg", {{Tool::IdDiameter, "Diameter:", "mm"}});
}

void RegisterCastStabilizerPanel() { RegisterToolPanel(CCastAddStabilizerDlg::TemplateId, BuildCastStabilizerPanel); }

}   // namespace orvena::dialogs
