/*
 * Shows the detection parameters of a model as a modal dialog of stacked group boxes, each with
 * its own inner grid. A helper builds a box from a table of rows and registers its edits with the
 * dialog, so that the constructor can bind them to the public members by id. The registered
 * callback fills the members, runs the form and, after OK, copies them back to the model. Placing
 * the window and disabling the check box wait until the dialog is initialised.
 */
#include "dialogs/CDetectPreplineForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

namespace {

// Serves as the unit text behind four of the edits: their numbers are factors of the average point
// distance, not lengths.
constexpr const char* kAveragePointDistance = "*avgptdist";

struct EditRow {
    int id;
    const char* label;
    const char* unit;   // null: none
};

// A group box at the row of the dialog's grid with a labelled edit (and its
// unit) per row, the edits registered under their control ids.
QGridLayout* AddGroup(orvena::ui::DialogBase& form, int row, const char* caption, std::initializer_list<EditRow> rows)
{
    // The cast is unchecked and relies on AddControl creating a QGroupBox for Ctl::Group.
    auto* group = static_cast<QGroupBox*>(form.AddControl({0, Ctl::Group, caption, row, 0, 1, 3}));
    auto* grid = new QGridLayout(group);
    int r = 0;
    for (const EditRow& e : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(e.label), group), r, 0);
        auto* edit = new QLineEdit(group);
        grid->addWidget(edit, r, 1);
        // These edits are created here and not by AddControl, so they have to be registered before
        // the constructor binds their ids.
        form.RegisterControl(e.id, edit);
        if (e.unit)
            grid->addWidget(new QLabel(QString::fromLatin1(e.unit), group), r, 2);
        ++r;
    }
    // The caller may append further rows to the returned grid, as "Sorting" does with its check
    // box.
    return grid;
}

}   // namespace

CDetectPreplineForm::CDetectPreplineForm(QWidget* parent) : DialogBase(IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QStringLiteral("Detect Prepline"));
    AddGroup(*this, 0, "General",
             {{dlg::DetectPreplineNeighbourhood, "Neighborhood Size (all cuts):", kAveragePointDistance}});
    AddGroup(*this, 1, "Find Axis",
             {{dlg::DetectPreplineZCutHeight, "Height of Z-Cut:", "of Z-BBox"},
              {dlg::DetectPreplineBoxSizeAverage, "Gridsample Boxsize (for Average):", kAveragePointDistance}});
    AddGroup(*this, 2, "Cake-Cutting", {{dlg::DetectPreplineSections, "Number of Sections:", nullptr}});
    QGridLayout* sorting =
        AddGroup(*this, 3, "Sorting",
                 {{dlg::DetectPreplineSeparation, "Min. Separation Distance:", kAveragePointDistance},
                  {dlg::DetectPreplineBoxSizeApprox, "Gridsample Boxsize (for Approx):", kAveragePointDistance}});
    auto* useAll = new QCheckBox(QStringLiteral("Use all original points"), sorting->parentWidget());
    // rowCount() is the first free row: the two edits fill rows 0 and 1, so the box goes to row 2
    // and spans all three columns. This holds only for a grid that already has rows, because an
    // empty QGridLayout also reports 1.
    sorting->addWidget(useAll, sorting->rowCount(), 0, 1, 3);
    RegisterControl(dlg::DetectPreplineUseAllPoints, useAll);
    // An empty table yields just the captioned box; its grid is not needed afterwards.
    AddGroup(*this, 4, "Analyse Slices", {});
    AddGroup(*this, 5, "Track Prepline", {});
    AddOkCancel();
    BindCheck(dlg::DetectPreplineUseAllPoints, useAllPoints);
    BindFloat(dlg::DetectPreplineBoxSizeAverage, boxSizeAverage);
    BindFloat(dlg::DetectPreplineNeighbourhood, neighbourhood);
    BindInt(dlg::DetectPreplineSections, sections);
    BindFloat(dlg::DetectPreplineSeparation, separation);
    BindFloat(dlg::DetectPreplineBoxSizeApprox, boxSizeApprox);
    BindFloat(dlg::DetectPreplineZCutHeight, zCutHeight);
}

bool CDetectPreplineForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The QPointer turns null if the view is destroyed between building and opening the form; the
    // dialog then stays at its default place.
    if (m_pView)
        MoveToViewTopRight(m_pView);
    EnableControl(dlg::DetectPreplineUseAllPoints, false);
    return true;
}

void RegisterDetectPreplineForm()
{
    orvena::ui::RegisterDialog(dlg::DetectPreplineTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CDetectPreplineForm d(parent);
        d.useAllPoints = m.GetBool(dlg::DetectPreplineUseAllPoints) ? 1 : 0;
        d.boxSizeAverage = static_cast<float>(m.GetFloat(dlg::DetectPreplineBoxSizeAverage));
        d.neighbourhood = static_cast<float>(m.GetFloat(dlg::DetectPreplineNeighbourhood));
        d.sections = m.GetInt(dlg::DetectPreplineSections);
        d.separation = static_cast<float>(m.GetFloat(dlg::DetectPreplineSeparation));
        d.boxSizeApprox = static_cast<float>(m.GetFloat(dlg::DetectPreplineBoxSizeApprox));
        d.zCutHeight = static_cast<float>(m.GetFloat(dlg::DetectPreplineZCutHeight));
        // The form's members are local copies, so returning here discards the edits and leaves the
        // model untouched.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(dlg::DetectPreplineUseAllPoints, d.useAllPoints != 0);
        m.SetFloat(dlg::DetectPreplineBoxSizeAverage, d.boxSizeAverage);
        m.SetFloat(dlg::DetectPreplineNeighbourhood, d.neighbourhood);
        m.SetInt(dlg::DetectPreplineSections, d.sections);
        m.SetFloat(dlg::DetectPreplineSeparation, d.separation);
        m.SetFloat(dlg::DetectPreplineBoxSizeApprox, d.boxSizeApprox);
        m.SetFloat(dlg::DetectPreplineZCutHeight, d.zCutHeight);
        return true;
    });
}

}   // namespace orvena::dialogs
