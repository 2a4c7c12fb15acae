/*
 * Builds the meshing parameter form and connects it to the dialog model of its template. The
 * constructor lays out the controls and binds them to the public members. The registered handler
 * copies the model into those members, runs the form and copies them back after OK. The members
 * are thus the one meeting point of controls and model, and they must be set before DoModal.
 */
#include "dialogs/CMeshMetaForm.h"

#include "mesh/meshing/CMeshMetaDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Meta = CMeshMetaDlg;

// The controls are added before the Bind calls, which refer to them by id. A new parameter needs
// an entry in the table, a binding here, and a read and a write in the registered handler.
CMeshMetaForm::CMeshMetaForm(QWidget* parent) : DialogBase(Meta::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Meta::Title));
    AddControls({
        {0, Ctl::Static, "Sample Radius:", 0, 0},
        {Meta::IDC_SAMPLE_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. Pointdistance", 0, 2},
        {0, Ctl::Static, "Smoothing:", 1, 0},
        {Meta::IDC_SMOOTHING, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "0: none ... 3: max", 1, 2},
        {0, Ctl::Static, "Tolerance:", 2, 0},
        {Meta::IDC_TOLERANCE, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "mm", 2, 2},
        {0, Ctl::Static, "Max. Holesize:", 3, 0},
        {Meta::IDC_MAX_HOLE_SIZE, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "mm\u00b2", 3, 2},
        {0, Ctl::Static, "Split Limit:", 4, 0},
        {Meta::IDC_SPLIT_LIMIT, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, "Pts (<0 = largest)", 4, 2},
        {Meta::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 5, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(Meta::IDC_SAMPLE_RADIUS, sampleRadius);
    // The smoothing level is the one value here bound with limits; the others are bound without a
    // range.
    BindInt(Meta::IDC_SMOOTHING, smoothing, Meta::MinSmoothing, Meta::MaxSmoothing);
    BindFloat(Meta::IDC_TOLERANCE, tolerance);
    BindCheck(Meta::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(Meta::IDC_MAX_HOLE_SIZE, maxHoleSize);
    BindInt(Meta::IDC_SPLIT_LIMIT, splitLimit);
}

bool CMeshMetaForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    MoveToViewTopRight(nullptr, Meta::RightInset, Meta::AboveViewTop);
    return true;
}

void RegisterMeshMetaForm()
{
    orvena::ui::RegisterDialog(Meta::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CMeshMetaForm d(parent);
        d.sampleRadius = static_cast<float>(m.GetFloat(Meta::IDC_SAMPLE_RADIUS));
        d.smoothing = m.GetInt(Meta::IDC_SMOOTHING);
        d.tolerance = static_cast<float>(m.GetFloat(Meta::IDC_TOLERANCE));
        // The form keeps its flags as int for BindCheck, the model as bool, so they are converted
        // on the way in and out.
        d.keepOldData = m.GetBool(Meta::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.maxHoleSize = static_cast<float>(m.GetFloat(Meta::IDC_MAX_HOLE_SIZE));
        d.splitLimit = m.GetInt(Meta::IDC_SPLIT_LIMIT);
        // Leaving before the first Set call keeps the model as it was when the form ends in any
        // way other than OK.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Meta::IDC_SAMPLE_RADIUS, d.sampleRadius);
        m.SetInt(Meta::IDC_SMOOTHING, d.smoothing);
        m.SetFloat(Meta::IDC_TOLERANCE, d.tolerance);
        m.SetBool(Meta::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Meta::IDC_MAX_HOLE_SIZE, d.maxHoleSize);
        m.SetInt(Meta::IDC_SPLIT_LIMIT, d.splitLimit);
        return true;
    });
}

}   // namespace orvena::dialogs
