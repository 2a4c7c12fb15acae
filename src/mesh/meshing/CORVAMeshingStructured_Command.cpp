// "Mesh Polylines": the band between two or three selected closed polylines
// as one new mesh.

#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAUndo.h"
#include "objects/document/CORVAUndoSink.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

// Flat shaded with the wireframe on top.
constexpr int MeshedBandDisplayMode = 14;
constexpr uint32_t MeshedBandColour = 0x00FFFFFFu;

}   // namespace

void CORVAMeshingStructured::OnMeshPolylines(const std::vector<CORVAObject*>& selection)
{
    if (selection.size() < 2)
        return;
    orvena::platform::KeepOldDataRequest request{"Mesh Polylines", 1};
    // Asked before the undo step opens and the status text changes, so declining leaves the
    // document and the status line as they were.
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Mesh Polylines");
    orvena::platform::WaitCursor wait;
    if (app)
        app->SetStatusText("Meshing polylines...", 0);

    std::vector<CObjPtCloud*> polylines;
    // Anything that is not a polyline becomes a null entry here, so the list keeps the selection's
    // order and length and the check below can reject it.
    for (CORVAObject* object : selection)
        polylines.push_back(dynamic_cast<CObjPtCloud*>(object));
    // Fails on a null entry or on the same polyline listed twice: with {P, Q, P}, k = 2 matches l
    // = 0.
    bool allPolylines = true;
    for (size_t k = 0; k < polylines.size(); ++k) {
        allPolylines = allPolylines && polylines[k] != nullptr;
        for (size_t l = 0; l < k; ++l)
            allPolylines = allPolylines && polylines[k] != polylines[l];
    }

    auto mesh = std::make_unique<CObjTriMesh>();
    // Stays -1 unless one of the meshers runs, so a missing document, a rejected selection or more
    // than three polylines all end in the failure message.
    int result = -1;
    if (doc && allPolylines) {
        if (polylines.size() == 2)
            result = MeshBetweenPolylines(*polylines[0], *polylines[1], *mesh, 1, 0);
        else if (polylines.size() == 3)
            result = MeshThreePolylines(*polylines[0], *polylines[1], *polylines[2], *mesh, 1);
    }
    // Past this return doc and every entry of polylines are non-null, which the unguarded uses
    // below rely on.
    if (result != 0) {
        mesh.reset();
        orvena::platform::Ui().Message("Meshing polylines failed!");
        if (app)
            app->SetStatusText("Ready", 0);
        return;
    }

    mesh->ComputeBoundingBox();
    mesh->RebuildMeshEdges();
    mesh->UpdateNormals(false);
    CObjTriMesh* added = mesh.release();
    doc->AddObject(polylines[0], added, 1);
    added->SetStatus("Meshed");
    added->SetColor(MeshedBandColour);
    added->SetDisplayMode(MeshedBandDisplayMode);
    // Old curves go only after the mesh has been added, because AddObject is still given
    // polylines[0].
    if (request.keepOldData == 0) {
        for (CObjPtCloud* polyline : polylines) {
            // Removal works by id, so the id must still lead to this very object; otherwise
            // another object could be taken out.
            if (doc->m_Objects.FindById(polyline->GetId()) != polyline)
                continue;
            CORVAObject* removed = doc->m_Objects.RemoveById(polyline->GetId());
            if (!removed)
                continue;
            // The removed object is handed to exactly one undo store, the document's own only when
            // no sink is set.
            if (CORVAUndoSink* sink = doc->GetUndoSink())
                sink->PushRemovedObject(removed);
            else
                doc->m_Undo.AddRemovedObject(removed);
        }
    }
    if (app)
        app->SetStatusText("Ready", 0);
}
