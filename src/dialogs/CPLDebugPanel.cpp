// The panel of the preparation-line slice viewers, template 349 "PL-Debug":
// "Slice No:" with a vertical slider (slice 0 at the top) and the slice
// field under it, the radio buttons "None", "Raw" and "Sorted", then the
// display boxes. Every slice viewer on the template gets this panel; the
// inlay detection viewer captions the box 1364 "Planes" and enables it only
// for the data that have plane sections.

#include <QLineEdit>
#include <QSlider>

#include "dialogs/CToolPanel.h"
#include "prepline/dialogs/CPLViewerFrame.h"

namespace orvena::dialogs {

CToolPanel* BuildPLDebugPanel()
{
    using F = CPLViewerFrame;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(F::TemplateId, QStringLiteral("PL-Debug"));
    p->AddControl({0, Ctl::Static, "Slice No:", 0, 0});
    if (auto* slider = qobject_cast<QSlider*>(p->AddForwarded({F::IDC_SLIDER, Ctl::Slider, "", 1, 0}))) {
        slider->setOrientation(Qt::Vertical);
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setMinimumHeight(180);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({F::IDC_SLICE_EDIT, Ctl::Edit, "", 2, 0})))
        edit->setAlignment(Qt::AlignCenter);
    const struct {
        int id;
        Ctl type;
        const char* text;
    } controls[] = {
        {F::IDC_NONE, Ctl::Radio, "None"},         {F::IDC_RAW, Ctl::Radio, "Raw"},
        {F::IDC_SORTED, Ctl::Radio, "Sorted"},     {F::IDC_CLASS1, Ctl::Check, "Class1"},
        {F::IDC_CLASS2, Ctl::Check, "Class2"},     {F::IDC_CLASS3, Ctl::Check, "Class3"},
        {F::IDC_CORRECT, Ctl::Check, "Correct"},   {F::IDC_PL, Ctl::Check, "PL"},
        {F::IDC_PL_FINAL, Ctl::Check, "PL fin."},  {F::IDC_UNDERCUT, Ctl::Check, "U-Cut"},
        {F::IDC_OBJECT, Ctl::Check, "Object"},     {F::IDC_AXIS, Ctl::Check, "Axis"},
        {F::IDC_SHOW_ALL, Ctl::Check, "Show all"},
    };
    int row = 3;
    for (const auto& c : controls)
        p->AddForwarded({c.id, c.type, c.text, row++, 0});
    return p;
}

}   // namespace orvena::dialogs
