// The panel of the occlusal rest tool, template 498 "Occlusal Rest":
// thickness and offset fields, OK and Cancel (the cast tools' panel shape).
#include "dialogs/CCastOccRestPanel.h"

#include "dialogs/CCastElementPanel.h"
#include "restorations/cast/CCastOccRestDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildOccRestPanel()
{
    using Tool = CCastOccRestDlg;
    return BuildCastFieldPanel<Tool>("CCastOccRestDlg",
                                     {{Tool::IdThickness, "Thickness:", "mm"}, {Tool::IdOffset, "Offset:", "mm"}});
}

void RegisterOccRestPanel() { RegisterToolPanel(CCastOccRestDlg::TemplateId, BuildOccRestPanel); }

}   // namespace orvena::dialogs
