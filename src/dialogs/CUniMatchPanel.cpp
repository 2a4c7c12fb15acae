// The panel of "Match Pointclouds", template 204: the search radius, OK,
// Cancel and "More >>" on top; below them the groups the tool collapses:
// "Advanced Parameters", "Select Fixed Cloud" and "Filter".

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "dialogs/CToolPanel.h"
#include "registration/alignment/CUniMatchDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildUniMatchPanel()
{
    using Tool = CUniMatchDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Match Pointclouds"));
    p->AddControl({0, Ctl::Static, "Initial searchradius:", 0, 0});
    p->AddForwarded({Tool::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "* avg. ptdistance", 0, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 1, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 1, 1});
    p->AddForwarded({Tool::IDC_MORE, Ctl::Button, "More >>", 1, 2});

    // A label or an edit field of a group, registered under its id.
    const auto inGroup = [p](QGridLayout* grid, int id, QWidget* widget, int row, int column, int span = 1) {
        grid->addWidget(widget, row, column, 1, span);
        p->AddToolControl(id, widget);
    };

    auto* advanced = static_cast<QGroupBox*>(
        p->AddControl({Tool::IDC_ADVANCED_GROUP, Ctl::Group, "Advanced Parameters", 2, 0, 1, 3}));
    auto* a = new QGridLayout(advanced);
    struct Row {
        int label;
        const char* text;
        int field;
        int unitId;
        const char* unit;
    };
    const Row rows[] = {{1318, "Gridsample Pts:", Tool::IDC_SAMPLES, 1319, "Points"},
                        {1320, "Hoppe-Radius:", Tool::IDC_HOPPE_RADIUS, 1321, "* avg. ptdistance"},
                        {1322, "Overlap Minimum:", Tool::IDC_OVERLAP, 1323, "Points"},
                        {1324, "Precision:", Tool::IDC_PRECISION, 0, ""}};
    int row = 0;
    for (const Row& r : rows) {
        inGroup(a, r.label, new QLabel(QString::fromLatin1(r.text), advanced), row, 0);
        inGroup(a, r.field, new QLineEdit(advanced), row, 1);
        if (r.unitId != 0)
            inGroup(a, r.unitId, new QLabel(QString::fromLatin1(r.unit), advanced), row, 2);
        ++row;
    }
    inGroup(a, Tool::IDC_FIX_ROTATIONS_LABEL, new QLabel(QStringLiteral("Fix Rotations:"), advanced), row, 0);
    inGroup(a, Tool::IDC_FIX_ROTATIONS, new QCheckBox(advanced), row, 1);

    auto* fixed =
        static_cast<QGroupBox*>(p->AddControl({Tool::IDC_FIXED_GROUP, Ctl::Group, "Select Fixed Cloud", 3, 0, 1, 3}));
    auto* f = new QGridLayout(fixed);
    auto* list = new QListWidget(fixed);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    inGroup(f, Tool::IDC_OBJECTS, list, 0, 0);

    auto* filter = static_cast<QGroupBox*>(p->AddControl({Tool::IDC_FILTER_GROUP, Ctl::Group, "Filter", 4, 0, 1, 3}));
    auto* g = new QGridLayout(filter);
    inGroup(g, Tool::IDC_IGNORE_HIDDEN, new QCheckBox(QStringLiteral("Ignore Hidden Objects"), filter), 0, 0, 2);
    inGroup(g, Tool::IDC_SHOW_LABEL, new QLabel(QStringLiteral("Show:"), filter), 1, 0);
    auto* combo = new QComboBox(filter);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    inGroup(g, Tool::IDC_SHOW, combo, 1, 1);
    return p;
}

}   // namespace orvena::dialogs
