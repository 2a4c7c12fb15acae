/*
 * Adds the point cloud commands to the dispatcher's list, each as a record describing the command
 * paired with the handler that runs it. Most handlers come from SelectionCall, which wraps a
 * method taking a vector of objects. Two are written out as lambdas, because one needs the
 * selection narrowed to clouds and the other needs a second selection. Both lambdas create their
 * algorithm object per dispatch, give it the document before the call, and report through CaseEnd
 * how the case ends.
 */
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "fitting/CDetectCylinder.h"
#include "fitting/CORVADetectLine.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVAScanProcessing.h"
#include "pointcloud/CORVAScanSimulation.h"
#include "pointcloud/CORVASortPoints.h"

namespace orvena::document::cases {

namespace {

constexpr const char* Table = "cloud";
// No menu or string names this command.
constexpr int DisplayConfidenceValuesId = 33566;
constexpr int ConfidenceDisplayTemplate = 367;

// Supplies the table name for the cases added singly; the grouped ones pass Table to
// AddSelectionCalls, which builds its records with the same CallRecord.
CommandCase Record(int id, const char* call) { return CallRecord(id, Table, call); }

// The per-point confidence display on the selected clouds. The display opens
// through the inspection tools' hook and outlives the dispatch; the case
// returns without the view update.
Case ConfidenceValues()
{
    return {ToolRecord(DisplayConfidenceValuesId, Table, "CORVAScanSimulation::DisplayConfidenceValues",
                       ConfidenceDisplayTemplate),
            [](CORVADoc& doc) {
                std::vector<CObjPtCloud*> clouds;
                // The cast gives null for an object of another type, which is skipped: two clouds
                // and a mesh selected yield two pointers, in selection order. With no cloud
                // selected the vector stays empty and the call below is still made.
                for (CORVAObject* object : doc.m_Selection1)
                    if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
                        clouds.push_back(cloud);
                CORVAScanSimulation simulation;
                simulation.m_pDoc = &doc;
                simulation.DisplayConfidenceValues(clouds);
                return CaseEnd::Return;
            }};
}

// The scans are the primary selection; the mesh whose normals they take is
// one further object, chosen from the others.
Case MeshNormals()
{
    // One record serves both as the listed description and as the input to Staged, so a change to
    // the request reaches both.
    const CommandCase record =
        RequestRecord(cmd::AddMeshNormals, Table, {Request(1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::Primary)},
                      "CORVAScanProcessing::AddMeshNormals", "returns at stage 1, leaves at any other");
    return {record, CORVADispatcher::Staged(record, [](CORVADoc& doc) {
                CORVAScanProcessing processing;
                processing.m_pDoc = &doc;
                // Calling front() requires a non-empty m_Selection2. The handler does not test
                // this itself; it depends on the staged request for one mesh coming first.
                processing.AddMeshNormals(doc.m_Selection1, doc.m_Selection2.front());
                return CaseEnd::Leave;
            })};
}

}   // namespace

void AddCloudCases(CaseList& list)
{
    list.push_back({Record(cmd::SortPoints, "CORVASortPoints::SortCommand"),
                    SelectionCall<CORVASortPoints>(&CORVASortPoints::SortCommand)});
    list.push_back({Record(cmd::DetectCylinders, "CDetectCylinder::DetectCylinders"),
                    SelectionCall<CDetectCylinder>(&CDetectCylinder::DetectCylinders)});
    list.push_back({Record(cmd::DetectLines, "CORVADetectLine::DetectLines"),
                    SelectionCall<CORVADetectLine>(&CORVADetectLine::DetectLines)});

    // The algorithm class is spelled out because it cannot be deduced from the nested braces. In
    // each row the text and the method pointer are independent, so renaming a method means
    // changing both.
    AddSelectionCalls<CORVAPtCloudFunc>(
        list, Table,
        {{cmd::RemoveOutliers, "CORVAPtCloudFunc::RemoveOutliersCommand", &CORVAPtCloudFunc::RemoveOutliersCommand},
         {cmd::SpaceSampling, "CORVAPtCloudFunc::SpaceSamplingCommand", &CORVAPtCloudFunc::SpaceSamplingCommand},
         {cmd::ReverseOrder, "CORVAPtCloudFunc::ReverseOrderCommand", &CORVAPtCloudFunc::ReverseOrderCommand},
         {cmd::CurvatureSampling, "CORVAPtCloudFunc::CurvatureSamplingCommand",
          &CORVAPtCloudFunc::CurvatureSamplingCommand},
         {cmd::LOPFilter, "CORVAPtCloudFunc::LOPFilterCommand", &CORVAPtCloudFunc::LOPFilterCommand},
         {cmd::ConvexHull2D, "CORVAPtCloudFunc::ConvexHull2DCommand", &CORVAPtCloudFunc::ConvexHull2DCommand}});
    AddSelectionCalls<CORVAScanProcessing>(
        list, Table,
        {{cmd::MergeScans, "CORVAScanProcessing::MergeScans", &CORVAScanProcessing::MergeScans},
         {cmd::FilterScanClouds, "CORVAScanProcessing::FilterClouds", &CORVAScanProcessing::FilterClouds},
         {cmd::MeshScanClouds, "CORVAScanProcessing::MeshClouds", &CORVAScanProcessing::MeshClouds},
         {cmd::FilterScanMesh, "CORVAScanProcessing::FilterMesh", &CORVAScanProcessing::FilterMesh},
         {cmd::FillScanHoles, "CORVAScanProcessing::FillHoles", &CORVAScanProcessing::FillHoles},
         {cmd::ReduceScanMesh, "CORVAScanProcessing::ReduceMesh", &CORVAScanProcessing::ReduceMesh},
         {cmd::AddScanNormals, "CORVAScanProcessing::AddScanNormals", &CORVAScanProcessing::AddScanNormals}});

    // These calls only build the two cases; their lambdas run when the command is dispatched.
    list.push_back(ConfidenceValues());
    list.push_back(MeshNormals());
}

}   // namespace orvena::document::cases
