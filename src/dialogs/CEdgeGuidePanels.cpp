// The panels of the guided edge tools and the wall-thickness tool: template
// 169 "Detect Theoretical Edge", 145 "Detect Smooth Edges", 170 "Multiple
// Cross Sections" and 178 "Analyse Wallthickness".

#include <QLabel>

#include "dialogs/CToolPanel.h"
#include "registration/features/CDetectTheoEdgeDlg.h"
#include "registration/features/CIntersectObjDlg.h"
#include "registration/features/CRadBoundDlg.h"
#include "registration/features/CWallThicknessDlg.h"

namespace orvena::dialogs {

using orvena::ui::ControlSpec;
using orvena::ui::Ctl;

// Works on three columns. The region offset, section count and tangent settings each take two
// rows: a caption across the full width, then a slider over columns 0 and 1 with its edit in
// column 2.
CToolPanel* BuildDetectTheoEdgePanel()
{
    using Tool = CDetectTheoEdgeDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddForwarded({Tool::IDC_OBJECT, Ctl::Combo, "", 0, 0, 1, 3});
    p->AddForwarded({Tool::IDC_PICK, Ctl::Button, "&Pick Curve(s)", 1, 0});
    p->AddForwarded({Tool::IDC_SELECT, Ctl::Button, "&Select Curve(s)", 1, 1});
    p->AddForwarded({Tool::IDC_COMPUTE, Ctl::Button, "C&ompute", 1, 2});
    p->AddControl({0, Ctl::Static, "Region Offset:", 2, 0, 1, 3});
    // ControlSpec is spelled out because Range() is called on it, which a bare braced list does
    // not allow. The range covers only the slider's positions, 0 to 100; relating a position to
    // the number in the edit is not done here.
    p->AddForwarded(ControlSpec{Tool::IDC_REGION_SLIDER, Ctl::Slider, "", 3, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_REGION, Ctl::Edit, "", 3, 2});
    p->AddControl({0, Ctl::Static, "Number of Sections:", 4, 0, 1, 3});
    p->AddForwarded(ControlSpec{Tool::IDC_SECTIONS_SLIDER, Ctl::Slider, "", 5, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_SECTIONS, Ctl::Edit, "", 5, 2});
    p->AddControl({0, Ctl::Static, "Locate Tangents:", 6, 0, 1, 3});
    p->AddForwarded(ControlSpec{Tool::IDC_TANGENTS_SLIDER, Ctl::Slider, "", 7, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_TANGENTS, Ctl::Edit, "", 7, 2});
    // The two choices below share one pattern: the caption in column 0 and the alternatives in
    // columns 1 and 2 of the same row.
    p->AddControl({0, Ctl::Static, "Extension:", 8, 0});
    p->AddForwarded({Tool::IDC_CURVATURE_CONTINUOUS, Ctl::Radio, "Curvature Continous", 8, 1});
    p->AddForwarded({Tool::IDC_TANGENT_CONTINUOUS, Ctl::Radio, "Tangent Continous", 8, 2});
    p->AddControl({0, Ctl::Static, "Output:", 9, 0});
    p->AddForwarded({Tool::IDC_CURVES, Ctl::Radio, "Curves", 9, 1});
    p->AddForwarded({Tool::IDC_POLYGON, Ctl::Radio, "Polygon", 9, 2});
    p->AddControl({0, Ctl::Group, "Advanced Settings", 10, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Fitting Tolerance:", 11, 0});
    p->AddForwarded({Tool::IDC_TOLERANCE, Ctl::Edit, "", 11, 1, 1, 2});
    p->AddControl({0, Ctl::Static, "Neighborhood Size:", 12, 0});
    p->AddForwarded({Tool::IDC_NEIGHBOURHOOD, Ctl::Edit, "", 12, 1, 1, 2});
    // The access keys of this panel's buttons are all different: P, S, O, A and C. "C&ompute" uses
    // its second letter because C belongs to Cancel.
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "&Apply", 13, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "&Cancel", 13, 2});
    return p;
}

// The rows follow the order of work: choose the object, pick the start line, type the radius or
// pick it, calculate. There is no slider here, so the radius has the edit as its only field, with
// "&Pick Radius" beside it.
CToolPanel* BuildRadBoundPanel()
{
    using Tool = CRadBoundDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Static, "Select Object:", 0, 0});
    p->AddForwarded({Tool::IDC_OBJECT, Ctl::Combo, "", 0, 1, 1, 2});
    p->AddForwarded({Tool::IDC_PICK_START, Ctl::Button, "Pick &Startline", 1, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Calculation-Radius:", 2, 0});
    p->AddForwarded({Tool::IDC_RADIUS, Ctl::Edit, "", 2, 1});
    p->AddForwarded({Tool::IDC_PICK_RADIUS, Ctl::Button, "&Pick Radius", 2, 2});
    p->AddForwarded({Tool::IDC_CALCULATE, Ctl::Button, "&Calculate", 3, 0, 1, 3});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "&OK", 4, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "&Cancel", 4, 2});
    return p;
}

// Repeats the region and section rows of the theoretical-edge panel, with the same slider range of
// 0 to 100 and the same split of two columns to one. The captions stand on rows of their own, so
// each slider is one row below its caption.
CToolPanel* BuildIntersectObjPanel()
{
    using Tool = CIntersectObjDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Static, "Select Object:", 0, 0, 1, 3});
    p->AddForwarded({Tool::IDC_OBJECT, Ctl::Combo, "", 1, 0, 1, 3});
    p->AddForwarded({Tool::IDC_PICK, Ctl::Button, "&Pick Curve", 2, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Region Offset:", 3, 0, 1, 3});
    p->AddForwarded(ControlSpec{Tool::IDC_REGION_SLIDER, Ctl::Slider, "", 4, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_REGION, Ctl::Edit, "", 4, 2});
    p->AddControl({0, Ctl::Static, "Number of Sections:", 5, 0, 1, 3});
    p->AddForwarded(ControlSpec{Tool::IDC_SECTIONS_SLIDER, Ctl::Slider, "", 6, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_SECTIONS, Ctl::Edit, "", 6, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "&O.K.", 7, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "&Cancel", 7, 2});
    return p;
}

// The threshold and the calculate button come first, followed by the maximum and minimum, each as
// a slider with an edit. The panel does not keep the minimum below the maximum: both sliders have
// the same full range and nothing here links them.
CToolPanel* BuildWallThicknessPanel()
{
    using Tool = CWallThicknessDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Static, "Select Object:", 0, 0, 1, 3});
    p->AddForwarded({Tool::IDC_OBJECT, Ctl::Combo, "", 1, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Threshold:", 2, 0});
    p->AddForwarded({Tool::IDC_THRESHOLD, Ctl::Edit, "", 2, 1});
    p->AddControl({0, Ctl::Static, "mm", 2, 2});
    // The access key is A, as C is used by Cancel.
    p->AddForwarded({Tool::IDC_CALCULATE, Ctl::Button, "C&alculate Wallthickness", 3, 0, 1, 3});
    p->AddControl({0, Ctl::Static, "Max. Thickness (mm):", 4, 0, 1, 3});
    p->AddForwarded(ControlSpec{Tool::IDC_MAX_SLIDER, Ctl::Slider, "", 5, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_MAX, Ctl::Edit, "", 5, 2});
    p->AddControl({0, Ctl::Static, "Min. Thickness (mm):", 6, 0, 1, 3});
    p->AddForwarded(ControlSpec{Tool::IDC_MIN_SLIDER, Ctl::Slider, "", 7, 0, 1, 2}.Range(0, 100));
    p->AddForwarded({Tool::IDC_MIN, Ctl::Edit, "", 7, 2});
    // The info line starts empty and carries an id so that a text can be set later. The unchecked
    // cast relies on AddControl creating a QLabel for Ctl::Static, which is needed to centre the
    // text over the full width.
    static_cast<QLabel*>(p->AddControl({Tool::IDC_INFO, Ctl::Static, "", 8, 0, 1, 3}))->setAlignment(Qt::AlignCenter);
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "&OK", 9, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "&Cancel", 9, 2});
    return p;
}

}   // namespace orvena::dialogs
