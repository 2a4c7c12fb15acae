// The registration tools' panels: template 182, the best-fit tool (the
// parameter fields, "More >>" with the advanced part and the objects to move
// along), and template 379, the inspection tool (its three steps; Enter and
// Escape go to the tool's picking and never close the panel).

#include <QAbstractItemView>
#include <QListWidget>

#include "dialogs/CToolPanel.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"

namespace orvena::dialogs {
namespace {

// The values of the Windows virtual keys, not Qt::Key codes, which number Enter and Escape
// differently. The key filter below therefore needs its keys in this numbering.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

}   // namespace

// Labels and units of the advanced rows carry ids of their own, while the fixed texts of the first
// row pass 0. An advanced row added here needs ids for all its parts if it is to be reached by id
// like the others.
CToolPanel* BuildBestFitPanel()
{
    using Tool = CBestFitDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Best-Fit Registration"));
    p->AddControl({0, Ctl::Static, "Initial searchradius:", 0, 0});
    p->AddForwarded({Tool::IDC_FACTOR, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "* avg. ptdistance", 0, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 1, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 1, 1});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 1, 2});
    p->AddControl({Tool::IDC_ADVANCED, Ctl::Group, "Advanced Parameters", 2, 0, 1, 3});
    p->AddControl({Tool::IDC_SAMPLES_LABEL, Ctl::Static, "Gridsample Pts:", 3, 0});
    p->AddForwarded({Tool::IDC_SAMPLES, Ctl::Edit, "", 3, 1});
    p->AddControl({Tool::IDC_SAMPLES_UNIT, Ctl::Static, "Points", 3, 2});
    p->AddControl({Tool::IDC_OVERLAP_LABEL, Ctl::Static, "Overlap Minimum:", 4, 0});
    p->AddForwarded({Tool::IDC_OVERLAP, Ctl::Edit, "", 4, 1});
    p->AddControl({Tool::IDC_OVERLAP_UNIT, Ctl::Static, "Points", 4, 2});
    p->AddControl({Tool::IDC_ITERATIONS_LABEL, Ctl::Static, "Max Iterations:", 5, 0});
    p->AddForwarded({Tool::IDC_ITERATIONS, Ctl::Edit, "", 5, 1});
    p->AddControl({Tool::IDC_FIXED_RADIUS_LABEL, Ctl::Static, "Fixed Radius:", 6, 0});
    p->AddForwarded({Tool::IDC_FIXED_RADIUS, Ctl::Check, "", 6, 1});
    p->AddControl({Tool::IDC_TRANSFORM_GROUP, Ctl::Group, "Cloud(s) to Transform", 7, 0, 1, 3});
    p->AddForwarded({Tool::IDC_OBJECTS, Ctl::List, "", 8, 0, 1, 3});
    // The list can be looked up only after the line above has created it. Extended selection lets
    // the user mark several objects with Ctrl or Shift, where the default mode allows just one.
    p->Control<QListWidget>(Tool::IDC_OBJECTS)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p->AddControl({Tool::IDC_FILTER_GROUP, Ctl::Group, "Filter", 9, 0, 1, 3});
    p->AddForwarded({Tool::IDC_IGNORE_HIDDEN, Ctl::Check, "Ignore Hidden Objects", 10, 0, 1, 3});
    p->AddControl({Tool::IDC_SHOW_LABEL, Ctl::Static, "Show:", 11, 0});
    p->AddForwarded({Tool::IDC_SHOW, Ctl::Combo, "", 11, 1, 1, 2});
    return p;
}

CToolPanel* BuildInspectionPanel()
{
    using Tool = CInspectionMetaDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Inspection"));
    // The first entry spells out std::pair so that the compiler can deduce the element type of the
    // list; the two bare entries then convert to it.
    for (const auto& [id, text] : {std::pair{Tool::IDC_PRE_REGISTRATION, "Pre-Registration"},
                                   {Tool::IDC_BEST_FIT, "Best-Fit Registration"},
                                   {Tool::IDC_COMPARE, "Compare with Nominal"}}) {
        p->AddForwarded({id, Ctl::Button, text, -1, 0});
    }
    // The filter asks the panel for its tool at each key press, so the panel can be built before a
    // tool is attached to it.
    p->SetKeyFilter([p](int key) {
        if (key != kKeyEnter && key != kKeyEscape)
            return false;
        // The cast gives null when no tool is attached or it is of another class; the key is then
        // dropped, not passed on.
        if (auto* tool = dynamic_cast<Tool*>(p->Tool()))
            tool->OnKeyDown(key, 1, 0);
        // Enter and Escape count as handled even without a tool, which keeps them from the panel's
        // own key handling.
        return true;
    });
    return p;
}

}   // namespace orvena::dialogs
