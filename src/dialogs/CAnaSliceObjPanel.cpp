// The slicing tool's panel, template 339 "Slicing": "Show Objects", the
// vertical slider (the last slice at the top), the slice number field,
// "Store", then OK and Cancel.

#include <QLineEdit>
#include <QSlider>

#include "analysis/inspection/CAnaSliceObjDlg.h"
#include "dialogs/CToolPanel.h"

namespace orvena::dialogs {

CToolPanel* BuildAnaSliceObjPanel()
{
    using Tool = CAnaSliceObjDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddForwarded({Tool::IDC_SHOW_OBJECTS, Ctl::Check, "Show Objects", 0, 0, 1, 2});
    if (auto* slider = qobject_cast<QSlider*>(
            p->AddForwarded(orvena::ui::ControlSpec(Tool::IDC_SLIDER, Ctl::Slider, "", 1, 0, 1, 2).Range(1, 1)))) {
        slider->setOrientation(Qt::Vertical);
        // As the trackbar it replaces: position 1 (the last slice) at the top.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setMinimumHeight(200);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({Tool::IDC_POSITION, Ctl::Edit, "", 2, 0})))
        edit->setMaximumWidth(60);
    p->AddForwarded({Tool::IDC_STORE, Ctl::Button, "Store", 2, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 3, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 3, 1});
    return p;
}

}   // namespace orvena::dialogs
