/*
 * Appends the commands that create, clip and connect meshes and curves to the case list. Simple
 * commands pass the primary selection to one method of a mesher class; others first request a
 * second group of objects and then combine it with the primary selection. WithAlgorithm provides
 * the mesher object for these calls and gives it to a short lambda that picks the arguments. Slice
 * meshing handles its object by hand instead, because that object may have to live on after the
 * command.
 */
#include <memory>
#include <vector>

#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/TwoStepCase.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAConnectPolylines.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/meshing/CORVAMeshingDelaunay.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/meshing/CORVAProjectCurve.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::cases {

namespace {

constexpr const char* Table = "meshing";

}   // namespace

void AddMeshingCases(CaseList& list)
{
    // Each class needs an AddSelectionCalls of its own, because the template argument fixes the
    // class whose methods the rows may name.
    AddSelectionCalls<CORVAMeshPoints>(list, Table,
                                       {{cmd::MeshPixelArray, "CORVAMeshPoints::OnMeshPixelArray",
                                         &CORVAMeshPoints::OnMeshPixelArray},
                                        {cmd::PreprocessPixelArray, "CORVAMeshPoints::OnPreprocessPixelArray",
                                         &CORVAMeshPoints::OnPreprocessPixelArray}});
    // 33233 is the same command as 33196: the mesher reads each cloud's own
    // normals flag.
    AddSelectionCalls<CORVAMeshing>(list, Table,
                                    {{cmd::MeshCloud, "CORVAMeshing::OnMeshCloud", &CORVAMeshing::OnMeshCloud},
                                     {cmd::InterpolateCloud, "CORVAMeshing::OnInterpolateCloud",
                                      &CORVAMeshing::OnInterpolateCloud},
                                     {cmd::MeshCloudMeshing, "CORVAMeshing::OnMeshCloud", &CORVAMeshing::OnMeshCloud},
                                     {cmd::MeshCloudMeta, "CORVAMeshing::OnMeshCloudMeta",
                                      &CORVAMeshing::OnMeshCloudMeta}});
    // A table with one row, in the same form as the larger ones, so another command of this class
    // needs just one more row.
    AddSelectionCalls<CORVAMeshPolygon>(list, Table,
                                        {{cmd::MeshPolygon, "CORVAMeshPolygon::OnMeshPolygons",
                                          &CORVAMeshPolygon::OnMeshPolygons}});
    AddSelectionCalls<CORVAMeshingDelaunay>(list, Table,
                                            {{cmd::MeshingDelaunay, "CORVAMeshingDelaunay::OnMeshCloudDelaunay",
                                              &CORVAMeshingDelaunay::OnMeshCloudDelaunay}});

    // The triangulator outlives the dispatch when the command hands it to the
    // point-moving tool; on every other path it is freed here.
    list.push_back({CallRecord(cmd::MeshSlices, Table, "CStructuredTriangulation::OnMeshSlices"), [](CORVADoc& doc) {
                        // The unique_ptr covers the early ways out: if the command returns false
                        // or throws, the triangulator is destroyed with this local.
                        auto triangulator = std::make_unique<CStructuredTriangulation>();
                        // Has to be set before OnMeshSlices, which receives the selection but not
                        // the document. The triangulator gets a plain address that does not keep
                        // the document alive, so after a handover the document must last as long
                        // as the triangulator.
                        triangulator->m_pDoc = &doc;
                        // The result decides ownership and has to be true exactly when the tool
                        // has taken the object. True without a handover would leak it, and false
                        // after one would leave the tool with a dangling pointer. The cast to void
                        // marks the pointer returned by release as deliberately dropped.
                        if (triangulator->OnMeshSlices(doc.m_Selection1))
                            static_cast<void>(triangulator.release());
                        // Reached on both outcomes, so the views are updated whether or not the
                        // triangulator lives on.
                        return CaseEnd::Leave;
                    }});

    // Below two polylines there is no band to mesh: no call, no view update.
    list.push_back({CallRecord(cmd::MeshPolylines, Table, "CORVAMeshingStructured::OnMeshPolylines",
                               "returns with fewer than two objects, else leaves"),
                    [](CORVADoc& doc) {
                        // Counts entries without looking at their kind: with one polyline selected
                        // the case ends before a mesher is involved, with two or more the whole
                        // selection is passed on.
                        if (doc.m_Selection1.size() < 2)
                            return CaseEnd::Return;
                        WithAlgorithm<CORVAMeshingStructured>(doc, [&](CORVAMeshingStructured& m) {
                            m.OnMeshPolylines(doc.m_Selection1);
                        });
                        return CaseEnd::Leave;
                    }});

    // No operation: the views are updated as for an id without a case.
    list.push_back(
        {CallRecord(cmd::TriangulationNoOp, Table, "no operation"), [](CORVADoc&) { return CaseEnd::Leave; }});

    // The first primary object is the mesh to clip, and the whole requested group serves as its
    // curves. LeaveOut::None means that the primary selection is not excluded from the request.
    list.push_back(TwoStep(RequestRecord(cmd::ClipMeshWithCurve, Table,
                                         {Request(1, "Select Curve", {kindPtCloud}, 0, LeaveOut::None)},
                                         "CORVAClipMesh::OnClipMeshWithCurve"),
                           [](CORVADoc& doc) {
                               WithAlgorithm<CORVAClipMesh>(doc, [&](CORVAClipMesh& c) {
                                   c.OnClipMeshWithCurve(FirstOf(doc.m_Selection1), doc.m_Selection2);
                               });
                           }));
    list.push_back(TwoStep(RequestRecord(cmd::ProjectCurveOntoMesh, Table,
                                         {Request(1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::None)},
                                         "CORVAClipMesh::OnProjectCurveOntoMesh"),
                           [](CORVADoc& doc) {
                               // Same class as the clipping command but with the roles exchanged:
                               // the curves are the whole primary selection and the mesh is the
                               // one requested object. Three selected curves are thus projected
                               // onto the same mesh in one call.
                               WithAlgorithm<CORVAClipMesh>(doc, [&](CORVAClipMesh& c) {
                                   c.OnProjectCurveOntoMesh(doc.m_Selection1, FirstOf(doc.m_Selection2));
                               });
                           }));
    list.push_back(
        TwoStep(RequestRecord(cmd::PatchMesh, Table, {Request(1, "Select Cloud", {kindPtCloud}, 1, LeaveOut::None)},
                              "CORVAMeshing::OnPatchMesh"),
                [](CORVADoc& doc) {
                    // The primary object comes first and the requested cloud second. FirstOf
                    // returns the same pointer type for both, so swapping them would compile.
                    WithAlgorithm<CORVAMeshing>(doc, [&](CORVAMeshing& m) {
                        m.OnPatchMesh(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
                    });
                }));
    // Both ends of the connection are point clouds, so the kind filter alone could offer the
    // polyline already selected. LeaveOut::Primary rules out connecting it to itself.
    list.push_back(TwoStep(RequestRecord(cmd::ConnectPolyline, Table,
                                         {Request(1, "Select Polyline", {kindPtCloud}, 1, LeaveOut::Primary)},
                                         "CORVAConnectPolylines::OnConnectPolyline"),
                           [](CORVADoc& doc) {
                               WithAlgorithm<CORVAConnectPolylines>(doc, [&](CORVAConnectPolylines& c) {
                                   c.OnConnectPolyline(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
                               });
                           }));
    // No size test is needed as in MeshPolylines, because the second curve comes from the request
    // and not from the primary selection. If two curves are already selected, the first one is
    // used and the other is neither meshed nor offered, since the request leaves out the whole
    // primary selection.
    list.push_back(TwoStep(RequestRecord(cmd::MeshPolylinesBestWeight, Table,
                                         {Request(1, "Select 2nd Curve", {kindPtCloud}, 1, LeaveOut::Primary)},
                                         "CORVAMWTriangulation::OnMeshPolylines"),
                           [](CORVADoc& doc) {
                               // The argument order follows the prompt: the primary curve is the
                               // first, the requested one the second.
                               WithAlgorithm<CORVAMWTriangulation>(doc, [&](CORVAMWTriangulation& t) {
                                   t.OnMeshPolylines(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
                               });
                           }));
    list.push_back(TwoStep(RequestRecord(cmd::ProjectPointsOntoMesh, Table,
                                         {Request(1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::None)},
                                         "CORVAProjectCurve::OnProjectPointsOntoMesh"),
                           [](CORVADoc& doc) {
                               // The primary selection goes in whole and is projected onto a
                               // single mesh, so one request serves any number of selected
                               // objects.
                               WithAlgorithm<CORVAProjectCurve>(doc, [&](CORVAProjectCurve& p) {
                                   p.OnProjectPointsOntoMesh(doc.m_Selection1, FirstOf(doc.m_Selection2));
                               });
                           }));
}

}   // namespace orvena::document::cases
