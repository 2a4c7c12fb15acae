/*
 * Builds three modal parameter forms and connects each to the dialog model of its template. A
 * constructor lays out the controls and binds the editable ones to public members. The lambdas
 * installed by RegisterSmoothingForms copy the model into these members, run the form, and copy
 * the results back only after OK. Cancelling therefore leaves the model as it was.
 */
#include "dialogs/CSmoothingForms.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "pointcloud/CBuildBBoxPlanesDlg.h"
#include "pointcloud/CSmoothGaussDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Laplace = CSmoothLaplaceDlg;
using Gauss = CSmoothGaussDlg;
using Planes = CBuildBBoxPlanesDlg;

// The constructor only binds the members; their values are set by the caller between construction
// and DoModal, and the fields are filled from them when the dialog is initialised.
CSmoothLaplaceForm::CSmoothLaplaceForm(QWidget* parent) : DialogBase(Laplace::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Laplace::Title));
    AddControls({
        {0, Ctl::Static, "Search radius:", 0, 0},
        {Laplace::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avgptdist", 0, 2},
        {0, Ctl::Static, "# Iterations:", 1, 0},
        {Laplace::IDC_ITERATIONS, Ctl::Edit, "", 1, 1},
        {Laplace::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(Laplace::IDC_SEARCH_RADIUS, searchRadius);
    BindInt(Laplace::IDC_ITERATIONS, iterations);
    BindCheck(Laplace::IDC_KEEP_OLD_DATA, keepOldData);
}

// A negative radius is a marker for "not adjustable" and not a value to display.
bool CSmoothLaplaceForm::OnInitDialog()
{
    // Remembered first, because the next step overwrites the negative value that carries this
    // information.
    const bool noRadius = searchRadius < 0.0f;
    if (noRadius)
        searchRadius = 0.0f;
    // The radius has to be corrected before this call, which fills the bound fields; otherwise the
    // negative marker would appear in the edit. The field is disabled afterwards.
    DialogBase::OnInitDialog();
    EnableControl(Laplace::IDC_SEARCH_RADIUS, !noRadius);
    return true;
}

// Unlike the Laplace form, this one gives a negative radius no special meaning and keeps its field
// enabled.
CSmoothGaussForm::CSmoothGaussForm(QWidget* parent) : DialogBase(Gauss::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Gauss::Title));
    AddControls({
        {0, Ctl::Static, "Search radius:", 0, 0},
        {Gauss::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avgptdist", 0, 2},
        {0, Ctl::Static, "Positive scale:", 1, 0},
        {Gauss::IDC_POSITIVE_SCALE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Negative scale:", 2, 0},
        {Gauss::IDC_NEGATIVE_SCALE, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Iterations:", 3, 0},
        {Gauss::IDC_ITERATIONS, Ctl::Edit, "", 3, 1},
        {Gauss::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 4, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(Gauss::IDC_SEARCH_RADIUS, searchRadius);
    BindFloat(Gauss::IDC_POSITIVE_SCALE, positiveScale);
    BindFloat(Gauss::IDC_NEGATIVE_SCALE, negativeScale);
    BindInt(Gauss::IDC_ITERATIONS, iterations);
    BindCheck(Gauss::IDC_KEEP_OLD_DATA, keepOldData);
}

// The six box bounds are static texts with ids, set in OnInitDialog. Only the three plane counts
// are bound, so only they can change through the form.
CBuildBBoxPlanesForm::CBuildBBoxPlanesForm(QWidget* parent) : DialogBase(Planes::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Planes::Title));
    AddControls({
        {0, Ctl::Static, "Min X:", 0, 0},
        {Planes::IDC_MIN_X, Ctl::Static, "", 0, 1},
        {0, Ctl::Static, "Max X:", 0, 2},
        {Planes::IDC_MAX_X, Ctl::Static, "", 0, 3},
        {0, Ctl::Static, "Min Y:", 1, 0},
        {Planes::IDC_MIN_Y, Ctl::Static, "", 1, 1},
        {0, Ctl::Static, "Max Y:", 1, 2},
        {Planes::IDC_MAX_Y, Ctl::Static, "", 1, 3},
        {0, Ctl::Static, "Min Z:", 2, 0},
        {Planes::IDC_MIN_Z, Ctl::Static, "", 2, 1},
        {0, Ctl::Static, "Max Z:", 2, 2},
        {Planes::IDC_MAX_Z, Ctl::Static, "", 2, 3},
        {0, Ctl::Static, "Number of XY-Planes:", 3, 0, 1, 2},
        {Planes::IDC_XY_PLANES, Ctl::Edit, "", 3, 2, 1, 2},
        {0, Ctl::Static, "Number of XZ-Planes:", 4, 0, 1, 2},
        {Planes::IDC_XZ_PLANES, Ctl::Edit, "", 4, 2, 1, 2},
        {0, Ctl::Static, "Number of YZ-Planes:", 5, 0, 1, 2},
        {Planes::IDC_YZ_PLANES, Ctl::Edit, "", 5, 2, 1, 2},
    });
    AddOkCancel();
    BindInt(Planes::IDC_XY_PLANES, xyPlanes);
    BindInt(Planes::IDC_XZ_PLANES, xzPlanes);
    BindInt(Planes::IDC_YZ_PLANES, yzPlanes);
}

bool CBuildBBoxPlanesForm::OnInitDialog()
{
    // The base class sets up the dialog first; the bounds are then written by hand because they
    // have no binding. They are ready-made strings, shown without any formatting here.
    DialogBase::OnInitDialog();
    SetItemText(Planes::IDC_MIN_X, minX);
    SetItemText(Planes::IDC_MIN_Y, minY);
    SetItemText(Planes::IDC_MIN_Z, minZ);
    SetItemText(Planes::IDC_MAX_X, maxX);
    SetItemText(Planes::IDC_MAX_Y, maxY);
    SetItemText(Planes::IDC_MAX_Z, maxZ);
    return true;
}

// Has to run before a model of one of these templates is to be shown with its form. The lambdas
// capture nothing, and each call creates a fresh form on the stack.
void RegisterSmoothingForms()
{
    orvena::ui::RegisterDialog(Laplace::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CSmoothLaplaceForm d(parent);
        const platform::DialogField& radius = m.Field(Laplace::IDC_SEARCH_RADIUS);
        // A disabled field in the model becomes -1, which the form turns into a disabled "0". An
        // enabled radius of 2.5 is passed on as 2.5. After OK, the disabled case writes 0 back to
        // the model, not -1.
        d.searchRadius = radius.enabled ? static_cast<float>(radius.number) : -1.0f;
        d.iterations = m.GetInt(Laplace::IDC_ITERATIONS);
        d.keepOldData = m.GetBool(Laplace::IDC_KEEP_OLD_DATA) ? 1 : 0;
        // False tells the caller that the dialog was not accepted; nothing has been written to the
        // model at this point.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Laplace::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetInt(Laplace::IDC_ITERATIONS, d.iterations);
        m.SetBool(Laplace::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
    // The same round trip as for Laplace, except that the radius is taken over without regard to
    // whether its field is enabled.
    orvena::ui::RegisterDialog(Gauss::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CSmoothGaussForm d(parent);
        d.searchRadius = static_cast<float>(m.GetFloat(Gauss::IDC_SEARCH_RADIUS));
        d.positiveScale = static_cast<float>(m.GetFloat(Gauss::IDC_POSITIVE_SCALE));
        d.negativeScale = static_cast<float>(m.GetFloat(Gauss::IDC_NEGATIVE_SCALE));
        d.iterations = m.GetInt(Gauss::IDC_ITERATIONS);
        d.keepOldData = m.GetBool(Gauss::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Gauss::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetFloat(Gauss::IDC_POSITIVE_SCALE, d.positiveScale);
        m.SetFloat(Gauss::IDC_NEGATIVE_SCALE, d.negativeScale);
        m.SetInt(Gauss::IDC_ITERATIONS, d.iterations);
        m.SetBool(Gauss::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
    orvena::ui::RegisterDialog(Planes::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CBuildBBoxPlanesForm d(parent);
        d.xyPlanes = m.GetInt(Planes::IDC_XY_PLANES);
        d.xzPlanes = m.GetInt(Planes::IDC_XZ_PLANES);
        d.yzPlanes = m.GetInt(Planes::IDC_YZ_PLANES);
        // The bounds travel in one direction only, from the model to the form.
        d.minX = m.GetText(Planes::IDC_MIN_X);
        d.minY = m.GetText(Planes::IDC_MIN_Y);
        d.minZ = m.GetText(Planes::IDC_MIN_Z);
        d.maxX = m.GetText(Planes::IDC_MAX_X);
        d.maxY = m.GetText(Planes::IDC_MAX_Y);
        d.maxZ = m.GetText(Planes::IDC_MAX_Z);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        // Just the counts are returned, since the bounds cannot be edited.
        m.SetInt(Planes::IDC_XY_PLANES, d.xyPlanes);
        m.SetInt(Planes::IDC_XZ_PLANES, d.xzPlanes);
        m.SetInt(Planes::IDC_YZ_PLANES, d.yzPlanes);
        return true;
    });
}

}   // namespace orvena::dialogs
