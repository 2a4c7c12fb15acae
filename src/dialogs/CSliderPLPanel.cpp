// The Move PL tool's panel, template 429 "Move PL": the vertical slider
// ("Slider1", +0.5 mm at the top, no ticks), the offset field with "mm", then
// OK and Cancel.

#include <QLineEdit>
#include <QSlider>

#include "analysis/curves/CSliderPLDlg.h"
#include "dialogs/CToolPanel.h"

namespace orvena::dialogs {

CToolPanel* BuildSliderPLPanel()
{
    using Tool = CSliderPLDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    if (auto* slider = qobject_cast<QSlider*>(
            p->AddForwarded(orvena::ui::ControlSpec(Tool::IDC_SLIDER, Ctl::Slider, "", 0, 0, 1, 2)
                                .Range(Tool::SliderMin, Tool::SliderMax)))) {
        slider->setOrientation(Qt::Vertical);
        slider->setAccessibleName(QStringLiteral("Slider1"));
        // As the trackbar it replaces: the minimum at the top, Down moves the thumb down.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setMinimumHeight(200);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({Tool::IDC_OFFSET, Ctl::Edit, "", 1, 0})))
        edit->setMaximumWidth(60);
    p->AddControl({0, Ctl::Static, "mm", 1, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 2, 0, 1, 2});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 3, 0, 1, 2});
    return p;
}

}   // namespace orvena::dialogs
