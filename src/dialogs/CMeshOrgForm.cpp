/*
 * Builds the form with the search radius, angle and relative radius of "Mesh Cloud" and connects
 * it to the dialog model of its template. Values travel from the model into the form's members,
 * through the bound controls, and back into the model after OK. The caption goes one way only,
 * from the model to the window title.
 */
#include "dialogs/CMeshOrgForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

// Sets a default title that SetCaption may replace later. The "Limited Radius:" check box has no
// text of its own because its caption stands in column 0 like those of the edit fields.
CMeshOrgForm::CMeshOrgForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Mesh Cloud"));
    AddControls({
        {0, Ctl::Static, "Search Radius:", 0, 0},
        {dlg::MeshOrgSearchRadius, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. Pointdistance", 0, 2},
        {0, Ctl::Static, "Max. Angle:", 1, 0},
        {dlg::MeshOrgMaxAngle, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "\u00b0", 1, 2},
        {0, Ctl::Static, "Relative Radius:", 2, 0},
        {dlg::MeshOrgRelativeRadius, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "* edgelen (<0 = off)", 2, 2},
        {0, Ctl::Static, "Limited Radius:", 3, 0},
        {dlg::MeshOrgLimitedRadius, Ctl::Check, "", 3, 1},
        {0, Ctl::Static, "Postprocessing:", 4, 0},
        {dlg::MeshOrgPostProcessing, Ctl::Check, "CheckPP", 4, 1},
        {dlg::MeshOrgKeepOldData, Ctl::Check, "Keep old data", 5, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(dlg::MeshOrgSearchRadius, searchRadius);
    BindFloat(dlg::MeshOrgMaxAngle, maxAngle);
    BindFloat(dlg::MeshOrgRelativeRadius, relativeRadius);
    BindCheck(dlg::MeshOrgLimitedRadius, limitedRadius);
    BindCheck(dlg::MeshOrgPostProcessing, postProcessing);
    BindCheck(dlg::MeshOrgKeepOldData, keepOldData);
}

// An empty caption is skipped so that it does not wipe out the title set by the constructor.
void CMeshOrgForm::SetCaption(const std::string& caption)
{
    if (!caption.empty())
        setWindowTitle(orvena::ui::ToQString(caption));
}

// The form lives on the handler's stack for one run, so nothing carries over between two runs
// except what the model holds.
void RegisterMeshOrgForm()
{
    orvena::ui::RegisterDialog(dlg::MeshOrgTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CMeshOrgForm d(parent);
        d.SetCaption(m.Title());
        d.searchRadius = static_cast<float>(m.GetFloat(dlg::MeshOrgSearchRadius));
        d.maxAngle = static_cast<float>(m.GetFloat(dlg::MeshOrgMaxAngle));
        d.relativeRadius = static_cast<float>(m.GetFloat(dlg::MeshOrgRelativeRadius));
        d.limitedRadius = m.GetBool(dlg::MeshOrgLimitedRadius) ? 1 : 0;
        d.postProcessing = m.GetBool(dlg::MeshOrgPostProcessing) ? 1 : 0;
        d.keepOldData = m.GetBool(dlg::MeshOrgKeepOldData) ? 1 : 0;
        // Any end other than OK returns before the model is touched, so the caller's values
        // survive a cancel.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(dlg::MeshOrgSearchRadius, d.searchRadius);
        m.SetFloat(dlg::MeshOrgMaxAngle, d.maxAngle);
        m.SetFloat(dlg::MeshOrgRelativeRadius, d.relativeRadius);
        // Flags are int in the form and bool in the model; the comparison turns any nonzero value
        // into true.
        m.SetBool(dlg::MeshOrgLimitedRadius, d.limitedRadius != 0);
        m.SetBool(dlg::MeshOrgPostProcessing, d.postProcessing != 0);
        m.SetBool(dlg::MeshOrgKeepOldData, d.keepOldData != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
