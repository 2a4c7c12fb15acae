// The panels of the mesh check and repair tools: 415 "Check Mesh", 184
// "Check Normals", 382 "Fill Holes" and 472 "Repair Mesh" (its advanced
// settings below the buttons, which the tool collapses).

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "dialogs/CToolPanel.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/CDrawSTLNormalsDlg.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "document/meshtools/FillHoleDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

// Stacks the panel in a single column. One row counter runs through the check boxes, the button
// and the result field, so a new table entry shifts everything below it without further edits.
// With the eight boxes in rows 0 to 7, "Clear Pick" lands in row 8, the "Result:" caption in row 9
// and the text field in row 10.
CToolPanel* BuildCheckMeshPanel()
{
    using Tool = CCheckMeshDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Check Mesh"));
    struct Box {
        int id;
        const char* text;
    };
    const Box boxes[] = {{Tool::IDC_OPEN_EDGES, "Open Edges"},
                         {Tool::IDC_MULTI_EDGES, "Multi-Neighbor Edges "},
                         {Tool::IDC_SINGLE_VERTEX, "Single Vertex Connections"},
                         {Tool::IDC_INCONSISTENT_NORMALS, "Inconsistent Normals"},
                         {Tool::IDC_REDUNDANT, "Redundant Triangles"},
                         {Tool::IDC_DEGENERATED, "Degenerated Triangles"},
                         {Tool::IDC_NORMAL_DEVIATION, "Normal Deviation"},
                         {Tool::IDC_SHOW_MARKS, "Show marks"}};
    int row = 0;
    for (const Box& b : boxes)
        p->AddForwarded({b.id, Ctl::Check, b.text, row++, 0});
    p->AddForwarded({Tool::IDC_CLEAR_PICK, Ctl::Button, "Clear Pick", row++, 0});
    p->AddControl({0, Ctl::Static, "Result:", row++, 0});
    // The cast is unchecked and holds as long as the MultiLine kind yields a QPlainTextEdit. The
    // row is not advanced because nothing follows the field.
    auto* result = static_cast<QPlainTextEdit*>(p->AddControl({Tool::IDC_RESULT, Ctl::MultiLine, "", row, 0}));
    result->setMinimumSize(240, 120);
    return p;
}

// The numbers after a control's text are row, column, row span and column span. The object
// caption, its combo and the picking hint span both columns (1, 2), while the edit fields sit in
// column 1 beside their captions. Id 0 marks captions that have no id of their own.
CToolPanel* BuildDrawNormalsPanel()
{
    using Tool = CDrawSTLNormalsDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Check Normals"));
    p->AddControl({0, Ctl::Static, "Select Object:", 0, 0, 1, 2});
    p->AddForwarded({Tool::IDC_OBJECT, Ctl::Combo, "", 1, 0, 1, 2});
    p->AddControl({0, Ctl::Static, "Neighbourhood:", 2, 0});
    p->AddForwarded({Tool::IDC_NEIGHBOURHOOD, Ctl::Edit, "", 2, 1});
    p->AddControl({0, Ctl::Static, "Length:", 3, 0});
    p->AddForwarded({Tool::IDC_LENGTH, Ctl::Edit, "", 3, 1});
    p->AddControl({0, Ctl::Static, "Use RMB to Pick Area", 4, 0, 1, 2});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "&Close", 5, 1});
    return p;
}

CToolPanel* BuildFillHolePanel()
{
    using Tool = FillHoleDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Fill Holes"));
    p->AddControl({0, Ctl::Static, "Select Hole:", 0, 0, 1, 2});
    p->AddForwarded({Tool::IDC_HOLE_LIST, Ctl::List, "", 1, 0, 1, 2});
    // Starts without text but carries its own id, unlike the captions, so its text can be set once
    // the panel exists.
    p->AddControl({Tool::IDC_DESCRIPTION, Ctl::Static, "", 2, 0, 1, 2});
    p->AddForwarded({Tool::IDC_FILL_HOLE, Ctl::Button, "Fill Hole", 3, 0, 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 4, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 4, 1});
    return p;
}

// The two group boxes are placed in the panel's grid, but their contents lie in a grid of their
// own. Those inner widgets are therefore created by hand with the group as parent, and
// AddToolControl ties each of them to its control id.
CToolPanel* BuildRepairMeshPanel()
{
    using Tool = CRepairMeshDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Repair Mesh"));
    auto* analysis = static_cast<QGroupBox*>(p->AddControl({0, Ctl::Group, "Analysis", 0, 0, 1, 3}));
    auto* a = new QGridLayout(analysis);
    // The order must match Tool::CheckIds and Tool::ResultIds, since one index k picks the text,
    // both ids and the grid row. The loop runs to NumChecks, so the table needs at least that many
    // texts.
    const char* checks[] = {"Degenerated Triangles", "Redundant Triangles", "Non-Manifold Edges", "Spikes",
                            "Self-Intersections",    "Small Components",    "Small Holes",        "Normal Deviation"};
    for (int k = 0; k < CORVARepairMesh::NumChecks; ++k) {
        auto* box = new QCheckBox(QString::fromLatin1(checks[k]), analysis);
        a->addWidget(box, k, 0);
        p->AddToolControl(Tool::CheckIds[k], box);
        auto* result = new QLabel(analysis);
        // Keeps room for a result while the label is still empty.
        result->setMinimumWidth(50);
        a->addWidget(result, k, 1);
        p->AddToolControl(Tool::ResultIds[k], result);
    }
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 1, 0});
    p->AddForwarded({Tool::IDC_APPLY, Ctl::Button, "Apply", 1, 1});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 1, 2});

    auto* advanced =
        static_cast<QGroupBox*>(p->AddControl({Tool::IDC_ADVANCED_GROUP, Ctl::Group, "Advanced Settings", 2, 0, 1, 3}));
    auto* g = new QGridLayout(advanced);
    struct Row {
        int label;
        const char* text;
        int edit;
        int unitId;
        const char* unit;
    };
    // A unitId of 0 means that the row has no unit label, as for "Enlarge Region:". The units
    // contain characters outside ASCII, so the texts of this table are read as UTF-8; read as
    // Latin-1, "°" would show as two characters.
    const Row rows[] = {{1615, "Small Component Limit:", Tool::IDC_COMPONENT_LIMIT, 1618, "mm²"},
                        {1616, "Small Hole Limit:", Tool::IDC_HOLE_LIMIT, 1619, "mm"},
                        {1621, "Spike Angle:", Tool::IDC_SPIKE_ANGLE, 1622, "°"},
                        {1617, "Enlarge Region:", Tool::IDC_ENLARGE, 0, ""}};
    int row = 0;
    for (const Row& r : rows) {
        auto* label = new QLabel(QString::fromUtf8(r.text), advanced);
        g->addWidget(label, row, 0);
        p->AddToolControl(r.label, label);
        auto* edit = new QLineEdit(advanced);
        g->addWidget(edit, row, 1);
        p->AddToolControl(r.edit, edit);
        if (r.unitId != 0) {
            auto* unit = new QLabel(QString::fromUtf8(r.unit), advanced);
            g->addWidget(unit, row, 2);
            p->AddToolControl(r.unitId, unit);
        }
        ++row;
    }
    auto* keep = new QCheckBox(QStringLiteral("Keep old data"), advanced);
    // After the four table rows the counter stands at 4, so the check box goes below them, across
    // the caption, edit and unit columns.
    g->addWidget(keep, row, 0, 1, 3);
    p->AddToolControl(Tool::IDC_KEEP_OLD_DATA, keep);
    return p;
}

}   // namespace orvena::dialogs
