#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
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

CORVAObject* First(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }

CommandCase CallRecord(int id, std::string call, std::string ending = "leaves")
{
    return {.id = id,
            .table = Table,
            .pattern = CasePattern::Call,
            .requests = {},
            .call = std::move(call),
            .ending = std::move(ending)};
}

// A case that asks at stage 1 for one further group of one kind and runs
// its call on both groups at stage 2.
void AddTwoStage(CaseList& list, int id, CaseRequest request, std::string call, std::function<void(CORVADoc&)> run)
{
    CommandCase record{.id = id,
                       .table = Table,
                       .pattern = CasePattern::Request,
                       .requests = {std::move(request)},
                       .call = std::move(call),
                       .ending = "returns at stage 1, leaves at every other stage"};
    auto handler = CORVADispatcher::Staged(record, [run = std::move(run)](CORVADoc& doc) {
        run(doc);
        return CaseEnd::Leave;
    });
    list.push_back({std::move(record), std::move(handler)});
}

}   // namespace

void AddMeshCases(CaseList& list)
{
    // The mesh function commands on the whole primary selection; parameters,
    // dialogs and messages are the operations' own.
    using MeshCommand = void (CORVAMeshFunc::*)(const std::vector<CORVAObject*>&);
    struct MeshCall {
        int id;
        const char* name;
        MeshCommand command;
    };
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
        const MeshCommand command = c.command;
        list.push_back({CallRecord(c.id, std::string("CORVAMeshFunc::") + c.name), [command](CORVADoc& doc) {
                            (CORVAMeshFunc().*command)(doc.m_Selection1);
                            return CaseEnd::Leave;
                        }});
    }

    list.push_back({CallRecord(cmd::FindBorder, "CORVAFindBorder::FindBorderCommand"), [](CORVADoc& doc) {
                        CORVAFindBorder().FindBorderCommand(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});
    // The boundary curves in palette colours, the mesh kept.
    list.push_back({CallRecord(MeshBoundaries, "CORVAMeshBoundaries::GetMeshBoundariesCommand"), [](CORVADoc& doc) {
                        CORVAMeshBoundaries().GetMeshBoundariesCommand(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});
    // Nothing to merge below two objects: no call and no view update.
    list.push_back({CallRecord(cmd::MergeMeshes, "CORVAMeshFunc::MergeMeshesCommand",
                               "returns with fewer than two objects, else leaves"),
                    [](CORVADoc& doc) {
                        if (doc.m_Selection1.size() < 2)
                            return CaseEnd::Return;
                        CORVAMeshFunc().MergeMeshesCommand(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});

    AddTwoStage(list, cmd::SegmentationUsingPatches,
                {.atStage = 1, .prompt = "Select Nominal Surfaces", .kinds = {kindTriMesh}, .mode = 0},
                "CORVAMeshFunc::SegmentationUsingPatchesCommand", [](CORVADoc& doc) {
                    CORVAMeshFunc().SegmentationUsingPatchesCommand(doc.m_Selection2, doc.m_Selection1);
                });
    AddTwoStage(list, cmd::OffsetPolylineOnMesh,
                {.atStage = 1,
                 .prompt = "Select Mesh",
                 .kinds = {kindTriMesh},
                 .mode = 1,
                 .leaveOut = LeaveOut::Primary},
                "CORVAMeshFunc::OffsetPolylineOnMeshCommand", [](CORVADoc& doc) {
                    CORVAMeshFunc().OffsetPolylineOnMeshCommand(doc.m_Selection1, First(doc.m_Selection2));
                });
    AddTwoStage(list, cmd::IntersectMeshWithLines,
                {.atStage = 1, .prompt = "Select Line", .kinds = {kindPtCloud}, .mode = 0},
                "CORVAMeshFunc::IntersectMeshWithLinesCommand", [](CORVADoc& doc) {
                    CORVAMeshFunc().IntersectMeshWithLinesCommand(doc.m_Selection2, First(doc.m_Selection1));
                });
    AddTwoStage(list, cmd::FitSplineCurve,
                {.atStage = 1,
                 .prompt = "Select Mesh",
                 .kinds = {kindTriMesh},
                 .mode = 1,
                 .leaveOut = LeaveOut::Primary},
                "CORVAMeshFunc::FitSplinecurveCommand", [](CORVADoc& doc) {
                    CORVAMeshFunc().FitSplinecurveCommand(First(doc.m_Selection1), First(doc.m_Selection2));
                });
}

}   // namespace orvena::document::cases
