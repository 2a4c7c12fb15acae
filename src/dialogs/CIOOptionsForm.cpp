/*
 * A modal Qt form edits the intraoral options for meshing, smoothing, aligning and the data
 * folder. The constructor binds each input to a public member, and OnDefaults() refills the inputs
 * while the form is open. The handler from RegisterIOOptionsForm() loads the members from the
 * model, runs DoModal() and stores them back only after OK.
 */
#include "dialogs/CIOOptionsForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/intraoral/CIOOptionsDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

CIOOptionsForm::CIOOptionsForm(QWidget* parent) : DialogBase(CIOOptionsDlg::IDD, parent)
{
    using D = CIOOptionsDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Group, "Meshing", 0, 0, 1, 3},
        {0, Ctl::Static, "Max. Sidelength:", 1, 0},
        {D::IDC_MAX_SIDE_LENGTH, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "mm", 1, 2},
        {D::IDC_INVERT_NORMALS, Ctl::Check, "Invert Normals:", 2, 0, 1, 2},
        {0, Ctl::Group, "Smoothing", 3, 0, 1, 3},
        {0, Ctl::Static, "Iterations:", 4, 0},
        {D::IDC_ITERATIONS, Ctl::Edit, "", 4, 1},
        {0, Ctl::Group, "Aligning", 5, 0, 1, 3},
        {0, Ctl::Static, "Search Radius:", 6, 0},
        {D::IDC_SEARCH_RADIUS, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "* avg. ptdistance", 6, 2},
        {0, Ctl::Group, "Data", 7, 0, 1, 3},
        {0, Ctl::Static, "Directory:", 8, 0},
        {D::IDC_DIRECTORY, Ctl::Edit, "", 8, 1, 1, 2},
        {D::IDC_DEFAULTS, Ctl::Button, "Defaults", 9, 0},
    });
    AddOkCancel();
    BindFloat(D::IDC_MAX_SIDE_LENGTH, maxSideLength);
    BindCheck(D::IDC_INVERT_NORMALS, invertNormals);
    // No range is given for the numbers here, unlike in the surface fit forms, so the bindings
    // name no limits for them.
    BindInt(D::IDC_ITERATIONS, iterations);
    BindFloat(D::IDC_SEARCH_RADIUS, searchRadius);
    BindText(D::IDC_DIRECTORY, folder);
    OnCommand(D::IDC_DEFAULTS, [this] { OnDefaults(); });
}

// Works on the controls, not on the bound members. The defaults thus count as typed input: they
// reach the model only if the user confirms with OK, and Cancel drops them.
void CIOOptionsForm::OnDefaults()
{
    using D = CIOOptionsDlg;
    // The numeric defaults are put in as ready texts, so they appear exactly as CIOOptionsDlg
    // spells them.
    SetItemText(D::IDC_MAX_SIDE_LENGTH, D::DefaultMaxSideLength);
    SetItemText(D::IDC_ITERATIONS, D::DefaultIterations);
    SetItemText(D::IDC_SEARCH_RADIUS, D::DefaultSearchRadius);
    SetCheck(D::IDC_INVERT_NORMALS, 0);
}

void RegisterIOOptionsForm()
{
    orvena::ui::RegisterDialog(CIOOptionsDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CIOOptionsDlg;
        CIOOptionsForm d(parent);
        d.maxSideLength = static_cast<float>(m.GetFloat(D::IDC_MAX_SIDE_LENGTH));
        // The check box is bound to an int, so the model's bool is turned into 1 or 0 here and
        // back into a bool after OK.
        d.invertNormals = m.GetBool(D::IDC_INVERT_NORMALS) ? 1 : 0;
        d.iterations = m.GetInt(D::IDC_ITERATIONS);
        d.searchRadius = static_cast<float>(m.GetFloat(D::IDC_SEARCH_RADIUS));
        d.folder = m.GetText(D::IDC_DIRECTORY);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(D::IDC_MAX_SIDE_LENGTH, d.maxSideLength);
        m.SetBool(D::IDC_INVERT_NORMALS, d.invertNormals == 1);
        m.SetInt(D::IDC_ITERATIONS, d.iterations);
        m.SetFloat(D::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetText(D::IDC_DIRECTORY, d.folder);
        return true;
    });
}

}   // namespace orvena::dialogs
