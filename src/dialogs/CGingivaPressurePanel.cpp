// The gingiva pressure tool's panel, template 484 "Gingiva Pressure": the
// pressure slider, the value field in millimetres, OK and "Abbrechen".

#include "dialogs/CToolPanel.h"
#include "document/CGingivaPressureDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildGingivaPressurePanel()
{
    using Tool = CGingivaPressureDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Gingiva Pressure"));
    p->AddForwarded(orvena::ui::ControlSpec(Tool::IDC_PRESSURE_SLIDER, Ctl::Slider, "", 0, 0, 1, 3)
                        .Range(Tool::SliderMin, Tool::SliderMax));
    p->AddForwarded({Tool::IDC_PRESSURE_EDIT, Ctl::Edit, "", 1, 0});
    p->AddControl({0, Ctl::Static, "mm", 1, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 2, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Abbrechen", 2, 2});
    return p;
}

}   // namespace orvena::dialogs
