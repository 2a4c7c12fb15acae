#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/SelectionCall.h"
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

CommandCase Record(int id, const char* call) { return CallRecord(id, Table, call); }

// The per-point confidence display on the selected clouds. The display opens
// through the inspection tools' hook and outlives the dispatch; the case
// returns without the view update.
Case ConfidenceValues()
{
    CommandCase record = Record(DisplayConfidenceValuesId, "CORVAScanSimulation::DisplayConfidenceValues");
    record.pattern = CasePattern::Tool;
    record.ending = "returns";
    record.toolTemplate = ConfidenceDisplayTemplate;
    return {record, [](CORVADoc& doc) {
                std::vector<CObjPtCloud*> clouds;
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
    CommandCase record = Record(cmd::AddMeshNormals, "CORVAScanProcessing::AddMeshNormals");
    record.pattern = CasePattern::Request;
    record.requests = {{1, "Select Mesh", {kindTriMesh}, 1, LeaveOut::Primary}};
    record.ending = "returns at stage 1, leaves at any other";
    return {record, CORVADispatcher::Staged(record, [](CORVADoc& doc) {
                CORVAScanProcessing processing;
                processing.m_pDoc = &doc;
                processing.AddMeshNormals(doc.m_Selection1, doc.m_Selection2.front());
                return CaseEnd::Leave;
            })};
}

}   // namespace

void AddCloudCases(CaseList& list)
{
    list.push_back(SelectionCall<CORVASortPoints>(Record(cmd::SortPoints, "CORVASortPoints::SortCommand"),
                                                  &CORVASortPoints::SortCommand));
    list.push_back(SelectionCall<CDetectCylinder>(Record(cmd::DetectCylinders, "CDetectCylinder::DetectCylinders"),
                                                  &CDetectCylinder::DetectCylinders));
    list.push_back(SelectionCall<CORVADetectLine>(Record(cmd::DetectLines, "CORVADetectLine::DetectLines"),
                                                  &CORVADetectLine::DetectLines));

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

    list.push_back(ConfidenceValues());
    list.push_back(MeshNormals());
}

}   // namespace orvena::document::cases
