// "Mesh Polylines": the band between two closed polylines as a new mesh.

#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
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

}   // namespace

// The question comes first, so cancelling leaves no undo step behind. The old polylines leave the
// list last, because A is still handed to AddObject as source and both names are read after that.
void CORVAMWTriangulation::OnMeshPolylines(CORVAObject* polylineA, CORVAObject* polylineB)
{
    orvena::platform::KeepOldDataRequest request{"Mesh Polylines", 1};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Mesh polylines");
    orvena::platform::WaitCursor wait;
    app->SetStatusText("Meshing polylines...", 0);

    auto* A = dynamic_cast<CObjPtCloud*>(polylineA);
    auto* B = dynamic_cast<CObjPtCloud*>(polylineB);
    auto result = std::make_unique<CObjTriMesh>();
    // The tests run left to right, so MeshPolylinePair only gets two distinct, non-null clouds;
    // dynamic_cast yields null for a null pointer as well as for another object type. On this
    // return the unique_ptr frees the mesh.
    if (!doc || !A || !B || A == B || MeshPolylinePair(*A, *B, *result) != 0) {
        orvena::platform::Ui().Message("Meshing failed!");
        return;
    }
    result->EnsureMeshEdges();
    result->UpdateNormals(false);
    // The unique_ptr gives up ownership here, so nothing in this function deletes the mesh once
    // the document has it.
    CObjTriMesh* added = result.release();
    doc->AddObject(A, added, 1);
    added->SetName(A->GetName() + B->GetName());
    added->SetStatus("Meshed");
    added->SetDisplayMode(MeshedBandDisplayMode);
    if (request.keepOldData == 0) {
        // A leaves the list first, but B enters the undo step first.
        CORVAObject* removedA = doc->m_Objects.FindById(A->GetId()) == A ? doc->m_Objects.RemoveById(A->GetId())
                                                                         : nullptr;
        // Comparing the found pointer with B keeps a different object with the same id in the
        // list. A polyline that is not listed gives null and is skipped below.
        CORVAObject* removedB = doc->m_Objects.FindById(B->GetId()) == B ? doc->m_Objects.RemoveById(B->GetId())
                                                                         : nullptr;
        for (CORVAObject* removed : {removedB, removedA}) {
            if (!removed)
                continue;
            if (CORVAUndoSink* sink = doc->GetUndoSink())
                sink->PushRemovedObject(removed);
            else
                doc->m_Undo.AddRemovedObject(removed);
        }
    }
    app->SetStatusText("Ready", 0);
}
