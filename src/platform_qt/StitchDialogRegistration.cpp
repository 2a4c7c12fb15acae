// The Qt forms behind the stitching and normal-file dialogs of
// platform/StitchDialogs.h: each factory copies the model into the form, runs
// it and copies the form back after OK.

#include "platform/StitchDialogs.h"
#include "platform_qt/DialogRegistry.h"
#include "platform_qt/StitchForms.h"

namespace orvena::ui {

using platform::DialogModel;
namespace dlg = platform::dlg;

// Called from RegisterStandardDialogs. In these factories too, a result other than IDOK returns
// false before anything is written, so a cancelled dialog leaves the model as it was.
void RegisterStitchDialogs()
{
    RegisterDialog(dlg::StitchMeshesTemplate, [](DialogModel& m, QWidget* parent) {
        CStitchMeshesForm d(parent);
        d.reinforcement = static_cast<float>(m.GetFloat(dlg::StitchMeshesReinforcement));
        // The stitch type is one choice reached through the id StitchMeshesStraight; reading and
        // storing must use the same id.
        d.type = m.GetChoice(dlg::StitchMeshesStraight);
        d.flip = m.GetBool(dlg::StitchMeshesFlip) ? 1 : 0;
        d.keep = m.GetBool(dlg::StitchMeshesKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(dlg::StitchMeshesReinforcement, d.reinforcement);
        m.SetChoice(dlg::StitchMeshesStraight, d.type);
        m.SetBool(dlg::StitchMeshesFlip, d.flip != 0);
        m.SetBool(dlg::StitchMeshesKeepOldData, d.keep != 0);
        return true;
    });
    RegisterDialog(dlg::StitchPatchTemplate, [](DialogModel& m, QWidget* parent) {
        CStitchPatchForm d(parent);
        // Members and ids are matched by index, so a new radius needs an entry at the same place
        // in both arrays, and the size 4 and both loop limits raised with them.
        float* const members[4] = {&d.overlapRadius, &d.sampleRadius, &d.filterRadius, &d.meshingRadius};
        const int ids[4] = {dlg::StitchPatchOverlapRadius, dlg::StitchPatchSampleRadius, dlg::StitchPatchFilterRadius,
                            dlg::StitchPatchMeshingRadius};
        for (int k = 0; k < 4; ++k)
            *members[k] = static_cast<float>(m.GetFloat(ids[k]));
        d.keep = m.GetBool(dlg::StitchPatchKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        // Reads through the same pointers after the run and so picks up the edited radii.
        for (int k = 0; k < 4; ++k)
            m.SetFloat(ids[k], *members[k]);
        m.SetBool(dlg::StitchPatchKeepOldData, d.keep != 0);
        return true;
    });
    RegisterDialog(dlg::SurfRecTemplate, [](DialogModel& m, QWidget* parent) {
        CSurfRecForm d(parent);
        // Taken from the model, so the same form can appear under different titles; it is not
        // copied back. The other two factories here do not pass a title.
        d.caption = m.Title();
        d.fitPlaneRadius = static_cast<float>(m.GetFloat(dlg::SurfRecFitPlaneRadius));
        d.cubeSize = static_cast<float>(m.GetFloat(dlg::SurfRecCubeSize));
        d.calcDistRadius = static_cast<float>(m.GetFloat(dlg::SurfRecCalcDistRadius));
        d.keep = m.GetBool(dlg::SurfRecKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(dlg::SurfRecFitPlaneRadius, d.fitPlaneRadius);
        m.SetFloat(dlg::SurfRecCubeSize, d.cubeSize);
        m.SetFloat(dlg::SurfRecCalcDistRadius, d.calcDistRadius);
        m.SetBool(dlg::SurfRecKeepOldData, d.keep != 0);
        return true;
    });
}

}   // namespace orvena::ui
