/*
 * Appends the mesh commands to the case list, each as a record and a handler that works on the
 * document's selections. Commands that need nothing but the primary selection call their operation
 * at once, and then leave so that the views are updated. Commands that need a second group of
 * objects are wrapped in TwoStep: a request fills the secondary selection, and the lambda given
 * here then makes the call with both groups. The operation objects are temporaries made for a
 * single call, so no state in them passes from one command to the next.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/TwoStepCase.h"
#include "mesh/topology/CORVAFindBorder.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::cases {

namespace {

// "Mesh Boundaries" has no menu entry and no name among the document's
// command ids.
constexpr int MeshBoundaries = 33070;

constexpr const char* Table = "mesh";

}   // namespace

void AddMeshCases(CaseList& list)
{
    // The mesh function commands on the whole primary selection; parameters,
    // dialogs and messages are the operations' own.
    using MeshCommand = void (CORVAMeshFunc::*)(const std::vector<CORVAObject*>&);
    // One row per command that takes the primary selection without any condition. The name is the
    // bare method name, because the loop below puts the class in front of it.
    struct MeshCall {
        int id;
        const char* name;
        MeshCommand command;
    };
    // Id and method do not always share a name: InvertNormals runs InvertOrientationCommand. Every
    // pointer here has the same type, so a row with the wrong method still compiles.
    const MeshCall calls[] = {
        {cmd::MakeDensePointcloud, "MakeDensePointcloudCommand", &CORVAMeshFunc::MakeDensePointcloudCommand},
        {cmd::SplitMeshes, "SplitMeshesCommand", &CORVAMeshFunc::SplitMeshesCommand},
        {cmd::InvertNormals, "InvertOrientationCommand", &CORVAMeshFunc::InvertOrientationCommand},
        {cmd::RemoveDegenerateTriangles, "RemoveDegenerateTrianglesCommand",
         &CORVAMeshFunc::RemoveDegenerateTrianglesCommand},
        {cmd::SampleMesh, "SampleMeshCommand", &CORVAMeshFunc::SampleMeshCommand},
        {cmd::ClipMesh, "ClipMeshCommand", &CORVAMeshFunc::ClipMeshCommand},
        {cmd::ClearSingleVertexConnections, "ClearSingleVertexConnectionsCommand",
         &CORVAMeshFunc::ClearSingleVertexConnectionsCommand},
        {cmd::AlignNormals, "AlignNormalsCommand", &CORVAMeshFunc::AlignNormalsCommand},
        {cmd::SampleMeshUmbrella, "SampleMeshUmbrellaCommand", &CORVAMeshFunc::SampleMeshUmbrellaCommand},
        {cmd::FillSmallHoles, "FillSmallHolesCommand", &CORVAMeshFunc::FillSmallHolesCommand},
        {cmd::RemoveSmallParts, "RemoveSmallPartsCommand", &CORVAMeshFunc::RemoveSmallPartsCommand},
        {cmd::CorrectFoldOvers, "CorrectFoldOversCommand", &CORVAMeshFunc::CorrectFoldOversCommand},
        {cmd::RemoveMultiEdges, "RemoveMultiEdgesCommand", &CORVAMeshFunc::RemoveMultiEdgesCommand},
        {cmd::RepairMesh, "RepairMeshCommand", &CORVAMeshFunc::RepairMeshCommand},
    };
    for (const MeshCall& c : calls) {
        // Copied into a local so that the lambda holds the pointer itself. The table ends with
        // this function while the handlers are called later, so a captured reference to the row
        // would dangle.
        const MeshCommand command = c.command;
        // The std::string is needed because two character pointers cannot be added. The
        // SplitMeshes row is recorded as "CORVAMeshFunc::SplitMeshesCommand". In the call, the
        // parentheses around the object and the pointer are required, since a function call binds
        // tighter than the member pointer operator.
        list.push_back({CallRecord(c.id, Table, std::string("CORVAMeshFunc::") + c.name), [command](CORVADoc& doc) {
                            (CORVAMeshFunc().*command)(doc.m_Selection1);
                            return CaseEnd::Leave;
                        }});
    }

    // Border finding and mesh boundaries belong to classes of their own, so they cannot be rows of
    // the table above, which holds pointers to members of CORVAMeshFunc.
    list.push_back({CallRecord(cmd::FindBorder, Table, "CORVAFindBorder::FindBorderCommand"), [](CORVADoc& doc) {
                        CORVAFindBorder().FindBorderCommand(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});
    // The boundary curves in palette colours, the mesh kept.
    list.push_back(
        {CallRecord(MeshBoundaries, Table, "CORVAMeshBoundaries::GetMeshBoundariesCommand"), [](CORVADoc& doc) {
             CORVAMeshBoundaries().GetMeshBoundariesCommand(doc.m_Selection1);
             return CaseEnd::Leave;
         }});
    // Nothing to merge below two objects: no call and no view update.
    list.push_back({CallRecord(cmd::MergeMeshes, Table, "CORVAMeshFunc::MergeMeshesCommand",
                               "returns with fewer than two objects, else leaves"),
                    [](CORVADoc& doc) {
                        // The test counts entries, whatever their kind: none or one ends the case
                        // here, two go on, even if one of them is not a mesh. This condition is
                        // why the command is not a row of the table, whose handler calls
                        // unconditionally.
                        if (doc.m_Selection1.size() < 2)
                            return CaseEnd::Return;
                        CORVAMeshFunc().MergeMeshesCommand(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});

    // The lambda returns no CaseEnd, unlike the handlers above; TwoStep supplies the complete
    // handler around it. The lambda relies on the secondary selection that the request has
    // gathered.
    list.push_back(TwoStep(RequestRecord(cmd::SegmentationUsingPatches, Table,
                                         {Request(1, "Select Nominal Surfaces", {kindTriMesh}, 0, LeaveOut::None)},
                                         "CORVAMeshFunc::SegmentationUsingPatchesCommand"),
                           [](CORVADoc& doc) {
                               // The nominal surfaces come first and the primary selection second,
                               // the reverse of the order in which the user chose them. Both
                               // arguments have the same type, so the compiler would not notice a
                               // swap.
                               CORVAMeshFunc().SegmentationUsingPatchesCommand(doc.m_Selection2, doc.m_Selection1);
                           }));
    // The whole primary selection is offset on one mesh. LeaveOut::Primary keeps objects already
    // in the primary selection from being offered as that mesh.
    list.push_back(TwoStep(RequestRecord(cmd::OffsetPolylineOnMesh, Table,
                                         {Request(1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::Primary)},
                                         "CORVAMeshFunc::OffsetPolylineOnMeshCommand"),
                           [](CORVADoc& doc) {
                               CORVAMeshFunc().OffsetPolylineOnMeshCommand(doc.m_Selection1, FirstOf(doc.m_Selection2));
                           }));
    list.push_back(TwoStep(RequestRecord(cmd::IntersectMeshWithLines, Table,
                                         {Request(1, "Select Line", {kindPtCloud}, 0, LeaveOut::None)},
                                         "CORVAMeshFunc::IntersectMeshWithLinesCommand"),
                           [](CORVADoc& doc) {
                               // The roles are turned round compared with the offset command: here
                               // the requested group is passed whole as the lines, and the first
                               // primary object is the mesh. The lines are requested as point
                               // clouds, the kind that also stands for curves in the meshing
                               // requests.
                               CORVAMeshFunc().IntersectMeshWithLinesCommand(doc.m_Selection2,
                                                                             FirstOf(doc.m_Selection1));
                           }));
    list.push_back(TwoStep(RequestRecord(cmd::FitSplineCurve, Table,
                                         {Request(1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::Primary)},
                                         "CORVAMeshFunc::FitSplinecurveCommand"),
                           [](CORVADoc& doc) {
                               // One object from each side: with three curves in the primary
                               // selection, the first is fitted and the other two are ignored.
                               CORVAMeshFunc().FitSplinecurveCommand(FirstOf(doc.m_Selection1),
                                                                     FirstOf(doc.m_Selection2));
                           }));
}

}   // namespace orvena::document::cases
