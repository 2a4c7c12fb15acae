// The analysis commands that no menu sends: undercut depths and classes of
// the first selected mesh along the view direction in the per-point value
// display, the selected meshes without their undercut triangles, and a
// cloud's normals drawn as marker lines.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "tray/CDisplayConfValDlg.h"
#include "tray/CORVAUndercuts.h"

namespace {

// The values are handed unchanged to SetColor, SetPointSize and the endpoint arithmetic of the
// direction line. The half length applies on either side of the mesh centre, so with a unit
// direction the line is 20 units long.
constexpr uint32_t DirectionColour = 8454016;
constexpr float DirectionWidth = 2.0f;
constexpr float DirectionHalfLength = 10.0f;

// Only the front entry counts: a selection holding a cloud and then a mesh gives null, as does an
// empty one. Callers must test the result.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(selection.front());
}

// The view direction of the command's view; +z without a view.
void ViewDirection(CORVAView* view, float* d)
{
    // The +z default is written first, so d is filled even without a view; callers pass an
    // uninitialised array and rely on this.
    d[0] = 0.0f;
    d[1] = 0.0f;
    d[2] = 1.0f;
    if (view)
        view->GetViewDirection(d);
}

// Both callers compute the values from the first selected mesh alone, while the display receives
// the whole selection as its object list.
void ShowValues(const std::vector<CORVAObject*>& selection, const std::vector<float>& values)
{
    CDisplayConfValDlg display;
    display.SetObjectList(selection);
    display.SetTitle("Show Undercuts");
    display.SetZeroValuesWhite(true);
    display.SetValues(values);
    display.Create(CDisplayConfValDlg::TemplateId);
}

}   // namespace

void CORVAUndercuts::ShowUndercutsCommand(const std::vector<CORVAObject*>& selection)
{
    // Leaving before BeginUndoStep keeps an empty selection from opening an undo step.
    if (selection.empty())
        return;
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Show Undercuts");
    orvena::platform::Status().SetText(0, "Calculating undercuts...");
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    std::vector<float> depths;
    // Stays -1 when the first selected object is no mesh, so the value display at the end is
    // skipped just as after a failed analysis.
    int result = -1;
    {
        // The inner block ends both wait cursors before the value display is opened.
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(view);
        if (CObjTriMesh* mesh = FirstMesh(selection)) {
            float d[3];
            ViewDirection(view, d);
            float largest = 0.0f;
            result = ShowUndercutsForDirection(*mesh, d, depths, largest);
            float c[3];
            mesh->GetCenter(c);
            // The line runs through the mesh centre along d: centre (0, 0, 5) with d = (0, 0, 1)
            // gives z from -5 to 15. It is added whatever the analysis returned, so the direction
            // used stays visible even when no depths are shown.
            auto line = std::make_unique<CObjLine>(0);
            line->SetStartPoint(c[0] - DirectionHalfLength * d[0], c[1] - DirectionHalfLength * d[1],
                                c[2] - DirectionHalfLength * d[2]);
            line->SetEndPoint(c[0] + DirectionHalfLength * d[0], c[1] + DirectionHalfLength * d[1],
                              c[2] + DirectionHalfLength * d[2]);
            if (m_pDoc) {
                // The document takes a raw pointer, so the unique_ptr must let go first or it
                // would delete the line at the end of this block. Without a document the line is
                // simply freed here.
                CObjLine* added = line.release();
                m_pDoc->AddObject(mesh, added, 1);
                added->SetName("Direction");
                added->SetColor(DirectionColour);
                added->SetPointSize(DirectionWidth);
            }
        }
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
    // Without a hull there are no depths to show.
    if (result == 0)
        ShowValues(selection, depths);
}

// Works like the depth command but adds nothing to the document, and therefore opens no undo step.
// An empty selection needs no test of its own because FirstMesh turns it into null.
void CORVAUndercuts::ShowUndercutClassesCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::Status().SetText(0, "Calculating undercuts...");
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    std::vector<float> classes;
    bool computed = false;
    {
        orvena::platform::WaitCursor wait;
        float d[3];
        ViewDirection(view, d);
        if (CObjTriMesh* mesh = FirstMesh(selection)) {
            ComputeUndercutPercentage(*mesh, d, classes);
            computed = true;
        }
    }
    orvena::platform::Status().SetText(0, "Ready");
    if (computed)
        ShowValues(selection, classes);
}

void CORVAUndercuts::DeleteUndercutTrianglesCommand(const std::vector<CORVAObject*>& selection)
{
    // Asked once, before anything is changed; declining leaves the document and its undo history
    // alone. The one answer in keepOldData then applies to each mesh of the selection.
    orvena::platform::KeepOldDataRequest request{"Remove Undercuts", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    float d[3];
    // Taken once before the loop, so all meshes are cut along the same direction.
    ViewDirection(view, d);
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Remove Undercuts");
    orvena::platform::Status().SetText(0, "Removing undercuts...");
    {
        orvena::platform::WaitCursor wait;
        for (CORVAObject* object : selection) {
            auto* mesh = dynamic_cast<CObjTriMesh*>(object);
            // Other object types are passed over, and without a document nothing is computed
            // because the result would have no place to go.
            if (!mesh || !m_pDoc)
                continue;
            auto result = std::make_unique<CObjTriMesh>();
            ComputeUndercuts(*mesh, d, *result);
            // Ownership leaves the unique_ptr before AddObject; the raw pointer is still needed
            // for the status text and for copying the source's display mode.
            CObjTriMesh* added = result.release();
            m_pDoc->AddObject(mesh, added, request.keepOldData);
            added->SetStatus("Undercuts Removed");
            added->SetDisplayMode(mesh->GetDisplayMode());
        }
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
}

void CORVAUndercuts::ShowCloudNormals(CObjPtCloud& cloud)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view)
        return;
    view->AddTemporaryCloud(cloud, 1, 0, 0);
    for (const CORVAPt& p : cloud.m_vPoints) {
        // The end is the point plus its normal, so the line is as long as the stored normal: (1,
        // 2, 3) with normal (0, 0, 1) ends at (1, 2, 4).
        const float end[3] = {p.x + p.nx, p.y + p.ny, p.z + p.nz};
        // Passing &p.x as the start relies on x, y and z lying next to each other in CORVAPt.
        view->AddMarkerLine(&p.x, end, 2.0f, 1);
    }
}
