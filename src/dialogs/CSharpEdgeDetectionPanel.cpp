// The panel of the sharp-edge detection tool (template 281, "Detect Sharp
// Edges"): the plane radius with "Calculate Curvatures", the two
// segmentation percentages, the tracking radii with "Track Edges" and the
// minimal edge length.

#include "dialogs/CToolPanel.h"
#include "registration/features/CSharpEdgeDetectionDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildSharpEdgeDetectionPanel()
{
    using Tool = CSharpEdgeDetectionDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Group, "Calculation:", 0, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Plane Radius:", 1, 0});
    p->AddForwarded({Tool::IDC_PLANE_RADIUS, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "* average Pointdistance", 1, 2});
    p->AddForwarded({Tool::IDC_CALCULATE, Ctl::Button, "C&alculate Curvatures", 2, 0, 1, 3});
    p->AddControl({Tool::IDC_SEGMENTATION_GROUP, Ctl::Group, "Segmentation:", 3, 0, 1, 3});
    p->AddControl({Tool::IDC_PRE_LABEL, Ctl::Static, "Pre-Segmentation (% of Points):", 4, 0, 1, 3});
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
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 15, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 15, 2});
    return p;
}

}   // namespace orvena::dialogs
