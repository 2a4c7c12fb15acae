// The panel of the manual block-out tool, template 502 "Block Out": the
// radius field with its "mm" unit, OK (default) and Cancel. The field
// reports its loss of focus to the tool, which reads it then; the wheel over
// the panel goes to the tool's view; the I key toggles the help lines and
// goes no further.
#include "dialogs/CCastElementPanel.h"
#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildManualBlockOutPanel()
{
    using Tool = CCastBlockOutManualDlg;
    return BuildCastFieldPanel<Tool>("CCastBlockOutManualDlg", {{Tool::IdRadius, "Radius:", "mm"}});
}

}   // namespace orvena::dialogs
