// The compare tools' panels: template 438, the compare-with-nominal tool
// (three fields, "Report" and "More >>" above the advanced part with the
// drawing switches and the point size), and template 222, the scanner-data
// compare tool (plot range and point size with sliders, the advanced part
// with the maximum plot range, the tolerance and the drawing switches).
// Enter does nothing in either; Escape and the close box end the tool.

#include <QGroupBox>
#include <QSizePolicy>
#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CComparePointSTLDlg.h"

#include "dialogs/CToolPanel.h"

namespace orvena::dialogs {
namespace {

// The group box only heads the advanced part: it never takes the panel's
// spare height (a tool window is taller than these few rows need), which an
// empty last row takes instead, so that the rows keep their places.
void KeepGroupHeight(CToolPanel* p, int id, int lastRow)
{
    if (auto* group = p->Control<QGroupBox>(id))
        group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QWidget* filler = p->AddControl({0, orvena::ui::Ctl::Static, "", lastRow + 1, 0});
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

}   // namespace

CToolPanel* BuildCompareNewPanel()
{
    using Tool = CCompareNewDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Compare With Nominal"));
    p->AddControl({0, Ctl::Static, "Min./Max. Display Range:", 0, 0});
    p->AddForwarded({Tool::IDC_DISPLAY_RANGE, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "mm", 0, 2});
    p->AddControl({0, Ctl::Static, "Min./Max. Tolerance Range:", 1, 0});
    p->AddForwarded({Tool::IDC_TOLERANCE, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "mm", 1, 2});
    p->AddControl({0, Ctl::Static, "Color Segments:", 2, 0});
    p->AddForwarded({Tool::IDC_SEGMENTS, Ctl::Edit, "", 2, 1});
    p->AddForwarded({Tool::IDC_REPORT, Ctl::Button, "Report", 3, 0});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 3, 2});
    p->AddControl({Tool::IDC_ADVANCED, Ctl::Group, "Advanced", 4, 0, 1, 3});
    p->AddForwarded({Tool::IDC_SHOW_OUT_OF_RANGE, Ctl::Check, "Show out of range", 5, 0});
    p->AddForwarded({Tool::IDC_HIDE_NOMINAL, Ctl::Check, "Hide Nominal", 5, 1, 1, 2});
    p->AddForwarded({Tool::IDC_HIDDEN_LINE, Ctl::Check, "Hidden Line", 6, 0});
    p->AddForwarded({Tool::IDC_SHADING, Ctl::Check, "Shading", 6, 1, 1, 2});
    p->AddControl({0, Ctl::Static, "Color Plot Resolution:", 7, 0});
    p->AddForwarded({Tool::IDC_POINT_SIZE, Ctl::Combo, "", 7, 1});
    p->AddControl({0, Ctl::Static, "Pixel", 7, 2});
    KeepGroupHeight(p, Tool::IDC_ADVANCED, 7);
    return p;
}

CToolPanel* BuildComparePointSTLPanel()
{
    using Tool = CComparePointSTLDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Compare With Nominal"));
    p->AddControl({0, Ctl::Static, "Color Plot Range", 0, 0});
    p->AddForwarded(orvena::ui::ControlSpec(Tool::IDC_PLOT_RANGE_SLIDER, Ctl::Slider, "", 0, 1).Range(0, 100));
    p->AddForwarded({Tool::IDC_PLOT_RANGE, Ctl::Edit, "", 0, 2});
    p->AddControl({0, Ctl::Static, "mm", 0, 3});
    p->AddControl({0, Ctl::Static, "Color Plot Resolution", 1, 0});
    p->AddForwarded(orvena::ui::ControlSpec(Tool::IDC_RESOLUTION_SLIDER, Ctl::Slider, "", 1, 1).Range(1, 10));
    p->AddForwarded({Tool::IDC_POINT_SIZE, Ctl::Edit, "", 1, 2});
    p->AddControl({0, Ctl::Static, "Pixel", 1, 3});
    p->AddForwarded({Tool::IDC_REPORT, Ctl::Button, "Report", 2, 0});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 2, 3});
    p->AddControl({Tool::IDC_ADVANCED, Ctl::Group, "Advanced", 3, 0, 1, 4});
    p->AddControl({Tool::IDC_MAX_PLOT_RANGE_LABEL, Ctl::Static, "Min./Max. Plot Display Range:", 4, 0, 1, 2});
    p->AddForwarded({Tool::IDC_MAX_PLOT_RANGE, Ctl::Edit, "", 4, 2});
    p->AddControl({Tool::IDC_MAX_PLOT_RANGE_UNIT, Ctl::Static, "mm", 4, 3});
    p->AddControl({Tool::IDC_TOLERANCE_LABEL, Ctl::Static, "Min./Max. Tolerance Range:", 5, 0, 1, 2});
    p->AddForwarded({Tool::IDC_TOLERANCE, Ctl::Edit, "", 5, 2});
    p->AddControl({Tool::IDC_TOLERANCE_UNIT, Ctl::Static, "mm", 5, 3});
    p->AddForwarded({Tool::IDC_HIDE_NOMINAL, Ctl::Check, "Hide Nominal", 6, 0});
    p->AddForwarded({Tool::IDC_HIDDEN_LINE, Ctl::Check, "Hidden Line", 6, 1});
    p->AddForwarded({Tool::IDC_SHADING, Ctl::Check, "Shading", 6, 2, 1, 2});
    KeepGroupHeight(p, Tool::IDC_ADVANCED, 6);
    return p;
}

}   // namespace orvena::dialogs
