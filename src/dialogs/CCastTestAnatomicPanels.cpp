// The panels of the stand-alone anatomic crown tools. 595 "Freeforming": the
// region mode ("Cusps", "Complete", "Parts"), the snapshot arrows "<--" and
// "-->" and OK (default). 596 "Reduction": the group "Partial" with "Select"
// and the partial depth, the group "Complete" with the five surface depths,
// each with "mm" behind it, and OK (default).
#include "dialogs/CCastTestAnatomicPanels.h"

#include "dialogs/CToolPanel.h"
#include "restorations/telescopic/CCastTestAnatomicFreeformDlg.h"
#include "restorations/telescopic/CCastTestAnatomicReductionDlg.h"

namespace orvena::dialogs {

namespace {

CToolPanel* BuildFreeformPanel()
{
    using Tool = CCastTestAnatomicFreeformDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString::fromUtf8("Freeforming"));
    p->AddForwarded({Tool::IdCusps, Ctl::Radio, "Cusps", 0, 0, 1, 2});
    p->AddForwarded({Tool::IdComplete, Ctl::Radio, "Complete", 0, 2, 1, 2});
    p->AddForwarded({Tool::IdParts, Ctl::Radio, "Parts", 1, 0, 1, 2});
    p->AddForwarded({Tool::IdBack, Ctl::Button, "<--", 1, 2});
    p->AddForwarded({Tool::IdForward, Ctl::Button, "-->", 1, 3});
    p->AddForwarded({Tool::IDOK, Ctl::DefButton, "OK", 2, 1, 1, 2});
    return p;
}

CToolPanel* BuildReductionPanel()
{
    using Tool = CCastTestAnatomicReductionDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString::fromUtf8("Reduction"));
    p->AddControl({0, Ctl::Group, "Partial", 0, 0, 1, 3});
    p->AddForwarded({Tool::IdSelect, Ctl::Button, "Select", 1, 0});
    p->AddForwarded({Tool::IdPartialDepth, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "mm", 1, 2});
    p->AddControl({0, Ctl::Group, "Complete", 2, 0, 1, 3});
    const struct {
        int id;
        const char* label;
    } depths[] = {{Tool::IdOcclusal, "Occlusal:"},
                  {Tool::IdLabial, "Labial:"},
                  {Tool::IdLingual, "Lingual:"},
                  {Tool::IdMesial, "Mesial:"},
                  {Tool::IdDistal, "Distal:"}};
    int row = 3;
    for (const auto& d : depths) {
        p->AddControl({0, Ctl::Static, d.label, row, 0});
        p->AddForwarded({d.id, Ctl::Edit, "", row, 1});
        p->AddControl({0, Ctl::Static, "mm", row, 2});
        ++row;
    }
    p->AddForwarded({Tool::IDOK, Ctl::DefButton, "OK", row, 0, 1, 3});
    return p;
}

}   // namespace

void RegisterTestAnatomicPanels()
{
    RegisterToolPanel(CCastTestAnatomicFreeformDlg::TemplateId, BuildFreeformPanel);
    RegisterToolPanel(CCastTestAnatomicReductionDlg::TemplateId, BuildReductionPanel);
}

}   // namespace orvena::dialogs
