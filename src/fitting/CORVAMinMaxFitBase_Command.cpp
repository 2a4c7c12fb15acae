// The min-max fit command on the selection.

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "fitting/CORVAMinMaxFitBase.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

// Applies one dialog answer to each selected object in turn, fitting the point clouds through
// MinMaxFitCloud and adding result objects for those that succeed. Status text goes through the
// application when there is one, otherwise through the platform service. A failure is shown in a
// message and the loop goes on to the next object.
void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
    else
        orvena::platform::Status().SetText(0, text);
}

}   // namespace

void CORVAMinMaxFitBase::MinMaxFitObjects(const std::vector<CORVAObject*>& selection)
{
    using orvena::platform::MsgButtons;
    // Results go into the document; without one there is no command.
    if (!m_pDoc)
        return;
    CORVAMinMaxOutput output;
    CORVAMinMaxResultNames names;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction1[3] = {0.0f, 0.0f, 1.0f};
    float direction2[3] = {1.0f, 0.0f, 0.0f};
    float secondPoint[3] = {0.0f, 0.0f, 0.0f};
    float radius = 1.0f, angle = 0.0f, length = 0.0f, probe = 0.0f;
    int kinds[5] = {0, 0, 0, 0, 0};
    int fitType = 0;
    // Cancel leaves before the undo step is opened, so the document and the status text stay
    // untouched.
    if (AskFitParameters(position, direction1, direction2, radius, angle, kinds, probe, fitType) != 0)
        return;
    m_pDoc->BeginUndoStep("Fit Object");
    orvena::platform::WaitCursor wait;
    SetStatus(m_pApp, "Fitting...");
    std::vector<float> probes;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        // An object that is not a point cloud keeps this negative code, is reported as a failure
        // and never reaches the cast before CreateResultObjects.
        int code = evWrongParameters;
        if (object->GetKind() == kindPtCloud) {
            auto& cloud = static_cast<CObjPtCloud&>(*object);
            probes.clear();
            // A zero radius leaves probes empty, and the fit then uses the points unmoved;
            // otherwise every point gets the same radius. The sign selects the side: -0.5 is
            // logged as an outer radius of 0.5.
            if (probe != 0.0f) {
                probes.assign(cloud.m_vPoints.size(), probe);
                if (probe > 0.0f)
                    Log("Constant inner probe radius = %f\n", static_cast<double>(probe));
                else
                    Log("Constant outer probe radius = %f\n", static_cast<double>(-probe));
            }
            code = MinMaxFitCloud(cloud, position, secondPoint, direction1, direction2, radius, angle, length, kinds,
                                  probes, output, fitType);
        }
        const std::string& name = names.Name(code);
        Log("Fitting returned: %s\n", name.c_str());
        if (code < 0) {
            orvena::platform::Ui().Message(StrPrintf("Error in Fit Object %s, val = %s", object->GetName().c_str(),
                                                     name.c_str()),
                                           MsgButtons::Ok);
            continue;
        }
        CreateResultObjects(static_cast<CObjPtCloud&>(*object), fitType);
    }
    SetStatus(m_pApp, "Ready");
}
