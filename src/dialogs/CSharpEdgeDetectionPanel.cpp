// The panels of the sharp-edge tools: template 281, "Detect Sharp Edges"
// (the plane radius with "Calculate Curvatures", the two segmentation
// percentages, the tracking radii with "Track Edges" and the minimal edge
// length), and template 144, "Detect sharp edges" of the analysis kernel
// (object, curvature radius and threshold, track radius, filter, correction).

#include "dialogs/CToolPanel.h"
#include "registration/features/CSharpEdgeDetectionDlg.h"
#include "registration/features/CSharpEdgesDlg.h"

namespace orvena::dialogs {

// Lays the controls out on a grid of three columns and sixteen rows, 0 to 15. Controls added with
// AddForwarded report their changes to the tool through Notify, while those added with AddControl
// are passive or, for OK and Cancel, have their own route. Nothing is computed here, so the tool
// supplies the values and reacts to the buttons.
CToolPanel* BuildSharpEdgeDetectionPanel()
{
    using Tool = CSharpEdgeDetectionDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    // The group takes up row 0 only and the controls follow in rows of their own, so it acts as a
    // heading and does not contain them.
    p->AddControl({0, Ctl::Group, "Calculation:", 0, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Plane Radius:", 1, 0});
    p->AddForwarded({Tool::IDC_PLANE_RADIUS, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "* average Pointdistance", 1, 2});
    p->AddForwarded({Tool::IDC_CALCULATE, Ctl::Button, "C&alculate Curvatures", 2, 0, 1, 3});
    // From here on the groups, labels and units carry ids too, so the tool can address them one by
    // one, for example to hide or disable them. The texts with id 0 above cannot be looked up this
    // way.
    p->AddControl({Tool::IDC_SEGMENTATION_GROUP, Ctl::Group, "Segmentation:", 3, 0, 1, 3});
    p->AddControl({Tool::IDC_PRE_LABEL, Ctl::Static, "Pre-Segmentation (% of Points):", 4, 0, 1, 3});
    // The type is spelled out because Range is called on the spec, which a bare braced list does
    // not allow. The slider and the edit beside it are separate controls, and nothing in this
    // builder keeps them in step.
    p->AddForwarded(orvena::ui::ControlSpec{Tool::IDC_PRE_SLIDER, Ctl::Slider, "", 5, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_PRE_EDIT, Ctl::Edit, "", 5, 2});
    p->AddControl({Tool::IDC_FINE_LABEL, Ctl::Static, "Fine Segmentation (% of Points):", 6, 0, 1, 3});
    p->AddForwarded(orvena::ui::ControlSpec{Tool::IDC_FINE_SLIDER, Ctl::Slider, "", 7, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_FINE_EDIT, Ctl::Edit, "", 7, 2});
    p->AddControl({Tool::IDC_TRACKING_GROUP, Ctl::Group, "Tracking:", 8, 0, 1, 3});
    p->AddControl({Tool::IDC_TRACK_LABEL, Ctl::Static, "Track Radius:", 9, 0});
    p->AddForwarded({Tool::IDC_TRACK_RADIUS, Ctl::Edit, "", 9, 1});
    p->AddControl({Tool::IDC_TRACK_UNIT, Ctl::Static, "* average Pointdistance", 9, 2});
    p->AddControl({Tool::IDC_CORRECTION_LABEL, Ctl::Static, "Corr. Radius:", 10, 0});
    p->AddForwarded({Tool::IDC_CORRECTION_RADIUS, Ctl::Edit, "", 10, 1});
    p->AddControl({Tool::IDC_CORRECTION_UNIT, Ctl::Static, "* average Pointdistance", 10, 2});
    p->AddForwarded({Tool::IDC_TRACK, Ctl::Button, "&Track Edges", 11, 0, 1, 3});
    p->AddControl({Tool::IDC_FILTER_GROUP, Ctl::Group, "Filter:", 12, 0, 1, 3});
    p->AddControl({Tool::IDC_LENGTH_LABEL, Ctl::Static, "Minimal Edgelength:", 13, 0, 1, 3});
    p->AddForwarded(orvena::ui::ControlSpec{Tool::IDC_LENGTH_SLIDER, Ctl::Slider, "", 14, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_LENGTH_EDIT, Ctl::Edit, "", 14, 2});
    // ForwardControl skips these two ids, since they reach the tool through OnOK and OnCancel.
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 15, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 15, 2});
    return p;
}

}   // namespace orvena::dialogs

namespace orvena::dialogs {

// Uses four columns: label, input, button or edit, and the "%" unit. The changes arrive with
// different codes depending on the widget: the combo reports a selection change, the sliders a
// scroll, the edits a text change or lost focus, and the buttons and the check box a click.
CToolPanel* BuildSharpEdgesPanel()
{
    using Tool = CSharpEdgesDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Static, "Select Object:", 0, 0});
    // The object list spans columns 1 and 2, the width of an edit and its button in the rows
    // below.
    p->AddForwarded({Tool::IDC_OBJECT, Ctl::Combo, "", 0, 1, 1, 2});
    p->AddControl({0, Ctl::Static, "Curvature-Radius:", 1, 0});
    p->AddForwarded({Tool::IDC_RADIUS, Ctl::Edit, "", 1, 1});
    p->AddForwarded({Tool::IDC_CALCULATE, Ctl::Button, "C&alculate", 1, 2});
    p->AddControl({0, Ctl::Static, "Curvature Threshold:", 2, 0});
    p->AddForwarded(orvena::ui::ControlSpec{Tool::IDC_THRESHOLD_SLIDER, Ctl::Slider, "", 2, 1}.Range(0, 100));
    p->AddForwarded({Tool::IDC_THRESHOLD, Ctl::Edit, "", 2, 2});
    p->AddControl({0, Ctl::Static, "%", 2, 3});
    p->AddControl({0, Ctl::Static, "Egdetrack-Radius:", 3, 0});
    p->AddForwarded({Tool::IDC_TRACK_RADIUS, Ctl::Edit, "", 3, 1});
    p->AddForwarded({Tool::IDC_TRACK, Ctl::Button, "&Track Edges", 3, 2});
    p->AddControl({0, Ctl::Static, "Filter short edges:", 4, 0});
    p->AddForwarded(orvena::ui::ControlSpec{Tool::IDC_FILTER_SLIDER, Ctl::Slider, "", 4, 1}.Range(0, 100));
    p->AddForwarded({Tool::IDC_FILTER, Ctl::Edit, "", 4, 2});
    p->AddControl({0, Ctl::Static, "%", 4, 3});
    p->AddControl({0, Ctl::Static, "Correction-Radius:", 5, 0});
    p->AddForwarded({Tool::IDC_CORRECTION_RADIUS, Ctl::Edit, "", 5, 1});
    p->AddForwarded({Tool::IDC_USE_CORRECTION, Ctl::Check, "Use Correction", 5, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "&OK", 6, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "&Cancel", 6, 2});
    return p;
}

}   // namespace orvena::dialogs
