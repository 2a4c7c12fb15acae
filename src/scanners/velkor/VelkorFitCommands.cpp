/*
 * Binds the two Velkor fits to their command numbers and supplies the frame they run in. The frame
 * asks for a radius, then hands each selected cloud to the caller's fit inside one document
 * command. The fit arrives as a callback that gets the cloud and the dialog's value and returns a
 * new object, or null for failure.
 */
#include "scanners/velkor/VelkorFitCommands.h"

#include <cmath>

#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "fitting/CFitCylinderDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "scanners/intraoral/ScannerCases.h"
#include "scanners/velkor/CRivIROFitCircle.h"
#include "scanners/velkor/CRivIROFitCylinder.h"

namespace orvena::scanners {

void RegisterVelkorFitCommands()
{
    BindSelectionCall<CRivIROFitCylinder>(cmd::VelkorFitCylinder, VelkorTable, "CRivIROFitCylinder::FitCylinder",
                                          &CRivIROFitCylinder::FitCylinder);
    BindSelectionCall<CRivIROFitCircle>(cmd::VelkorFitCircle, VelkorTable, "CRivIROFitCircle::FitCircle",
                                        &CRivIROFitCircle::FitCircle);
}

void RunVelkorFit(const CORVABase& owner, const std::string& title, const std::string& undoLabel,
                  const std::string& resultStatus, const std::vector<CORVAObject*>& selection,
                  const VelkorCloudFit& fit)
{
    CFitCylinderDlg dlg;
    dlg.m_strTitle = title;
    // With no application object the preset is 0, which the check below refuses as a fixed radius.
    dlg.m_fValue = owner.m_pApp ? owner.m_pApp->m_Settings.m_RivIRO.m_fCylRad : 0.0f;
    if (!dlg.DoModal())
        return;
    const float radius = dlg.m_fValue;
    document::ObjectCommand command{.undoLabel = undoLabel,
                                    .resultStatus = resultStatus,
                                    .keepOldData = true,
                                    .failureMessage = "Fitting failed"};
    // Every object is tried: one that is not a cloud fails with its own
    // message, as a cloud that does not fit does.
    const auto any = [](const CORVAObject&) { return true; };
    // The callback holds dlg, radius and fit by reference, so it must not be kept beyond this
    // call.
    document::RunObjectCommand(owner, command, selection, any,
                               [&](CORVAObject& object) -> std::unique_ptr<CORVAObject> {
                                   // Null stands for both kinds of failure. With the fixed option
                                   // set, 2.5 goes on to the fit, while 0, -1, NaN and infinity
                                   // end here; without it the value is not tested.
                                   auto* cloud = dynamic_cast<CObjPtCloud*>(&object);
                                   // A fixed radius of 0 (the unset "CylRad")
                                   // or below gives no primitive: it fails.
                                   if (!cloud || (dlg.m_nFixed && !(std::isfinite(radius) && radius > 0.0f)))
                                       return nullptr;
                                   return fit(*cloud, radius);
                               });
}

}   // namespace orvena::scanners
