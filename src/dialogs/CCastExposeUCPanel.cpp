// The panel of the expose-undercuts tool, template 503 "Expose Undercuts":
// the radius and depth fields with their "mm" units, OK (default) and
// Cancel. The fields report their loss of focus to the tool, which reads
// them then; the wheel over the panel goes to the tool's view; the I key
// toggles the help lines and still reaches the focused field.
#include "dialogs/CCastElementPanel.h"
#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastExposeUCDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildExposeUndercutsPanel()
{
    using Tool = CCastExposeUCDlg;
    return BuildCastFieldPanel<Tool>("CCastExposeUCDlg",
                                     {{Tool::IdRadius, "Radius:", "mm"}, {Tool::IdDepth, "Depth:", "mm"}});
}

}   // namespace orvena::dialogs
