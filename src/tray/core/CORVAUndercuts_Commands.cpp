// The analyser's commands that no menu of the program sends: the optimal
// direction of the selected meshes, and their simple undercut removal along
// the view direction.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "tray/core/CCAMOptimalDirectionDlg.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// Colour and width of the direction lines the commands add.
constexpr uint32_t DirectionLineColour = 8454016;
constexpr float DirectionLineWidth = 2.0f;
// Measured to each side of the centre. With the unit direction (0, 0, 1) and the centre (0, 0, 5)
// the ends come out at z = -5 and z = 15, so the line is 20 long; a direction of another length
// would scale it.
constexpr float DirectionLineHalfLength = 10.0f;

// The ends of the direction line through the mesh's centre.
void LineEnds(CObjTriMesh& mesh, const float* d, float* from, float* to)
{
    float C[3];
    mesh.GetCenter(C);
    for (int i = 0; i < 3; ++i) {
        from[i] = C[i] - DirectionLineHalfLength * d[i];
        to[i] = C[i] + DirectionLineHalfLength * d[i];
    }
}

// The caller owns the new line until it releases the pointer for AddObject, and goes on using the
// raw pointer to style it.
std::unique_ptr<CObjLine> DirectionLine(const float* from, const float* to)
{
    auto line = std::make_unique<CObjLine>(0);
    line->SetStartPoint(from[0], from[1], from[2]);
    line->SetEndPoint(to[0], to[1], to[2]);
    return line;
}

void FinishDirectionLine(CObjLine& line, const std::string& status)
{
    line.SetStatus(status);
    line.SetColor(DirectionLineColour);
    line.SetPointSize(DirectionLineWidth);
}

}   // namespace

// Works object by object: search for the direction, add a turned copy if asked for, then add a
// line showing the direction. A failed object is reported and the loop goes on to the next.
void CORVAUndercuts::OptimalDirectionCommand(const std::vector<CORVAObject*>& objects)
{
    CCAMOptimalDirectionDlg dlg;
    dlg.m_fSampleResolution = 0.5f;
    dlg.m_nKeepOldData = 1;
    // Leaving before BeginUndoStep means that a cancelled dialog or an absent document adds no
    // undo step.
    if (!dlg.DoModal() || m_pDoc == nullptr)
        return;
    m_pDoc->BeginUndoStep("Optimal Direction");
    orvena::platform::Status().SetText(0, "Calculating optimal direction...");
    {
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
        for (CORVAObject* object : objects) {
            if (object == nullptr)
                continue;
            auto* mesh = dynamic_cast<CObjTriMesh*>(object);
            float D[3];
            // The null test must come first, since the search takes the mesh by reference. An
            // object of another type gets the same message as a mesh whose search returns
            // non-zero, as it does when sampling yields no points.
            if (mesh == nullptr || SearchOptimalDirection(*mesh, dlg.m_fSampleResolution, D) != 0) {
                orvena::platform::Ui().Message(
                    StrPrintf("Could not find optimal direction in object %s", object->GetName().c_str()));
                continue;
            }
            float from[3], to[3];
            LineEnds(*mesh, D, from, to);
            if (dlg.m_nApplyTransformation != 0) {
                auto turned = std::make_unique<CObjTriMesh>();
                // Besides filling the copy, this moves both line ends by the same rotation and
                // shift, so the line added below fits the turned copy and no longer the source.
                AlignCopyToDirection(from, to, D, *mesh, *turned);
                CObjTriMesh* added = turned.release();
                // Passing 1 here leaves the dialog's keep-or-replace choice to the line's
                // AddObject below, which is the last use of the source mesh in this pass.
                m_pDoc->AddObject(mesh, added, 1);
                added->SetStatus("Transformed");
                added->SetDisplayMode(mesh->GetDisplayMode());
            }
            CObjLine* line = DirectionLine(from, to).release();
            m_pDoc->AddObject(mesh, line, dlg.m_nKeepOldData);
            FinishDirectionLine(*line, "Optimal Direction");
        }
    }
    orvena::platform::Status().SetText(0, "Ready");
}

void CORVAUndercuts::RemoveUndercutsCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Remove Undercuts", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request) || m_pDoc == nullptr)
        return;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    m_pDoc->BeginUndoStep("Remove Undercuts");
    orvena::platform::Status().SetText(0, "Removing undercuts...");
    {
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(view);
        for (CORVAObject* object : objects) {
            // The cast gives null for a null entry as well as for an object of another type, and
            // both are skipped without a message.
            auto* mesh = dynamic_cast<CObjTriMesh*>(object);
            if (mesh == nullptr)
                continue;
            float d[3] = {0.0f, 0.0f, 1.0f};
            if (view != nullptr)
                view->GetViewDirection(d);
            auto result = std::make_unique<CObjTriMesh>();
            float largest = 0.0f;
            // On a non-zero return the unique_ptr frees the result, and neither a mesh nor a line
            // is added for this object.
            if (RemoveUndercutsSimpleForDirection(*mesh, d, *result, largest) != 0)
                continue;
            float from[3], to[3];
            LineEnds(*mesh, d, from, to);
            CObjTriMesh* added = result.release();
            m_pDoc->AddObject(mesh, added, request.keepOldData);
            added->SetStatus("Undercuts Removed");
            added->SetDisplayMode(mesh->GetDisplayMode());
            CObjLine* line = DirectionLine(from, to).release();
            m_pDoc->AddObject(mesh, line, 1);
            line->SetName("Direction");
            // Handing the line its own status back leaves that text as it is while colour and
            // width are set.
            FinishDirectionLine(*line, line->GetStatus());
        }
    }
    if (m_pApp != nullptr)
        m_pApp->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
}
