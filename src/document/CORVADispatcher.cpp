#include "document/CORVADispatcher.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "document/CCutFenceDlg.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitCone.h"
#include "fitting/CCalcFitCylinder.h"
#include "fitting/CCalcFitSphere.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxCone.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/CCalcMinMaxLine.h"
#include "fitting/CCalcMinMaxLine3D.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/CCalcMinMaxSphere.h"
#include "fitting/CDetectCylinder.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "fitting/CFitDetectCylPickDlg.h"
#include "fitting/CORVADetectLine.h"
#include "fitting/CORVAFitElements.h"
#include "fitting/CORVASplineFunc.h"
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
#include "mesh/repair/CFillHolesManualDlg.h"
#include "mesh/repair/CORVACloudRay.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAFindBorder.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVAScanProcessing.h"
#include "pointcloud/CORVASortPoints.h"

namespace {

namespace cmd = orvena::document::cmd;

using orvena::document::CaseEnd;
using orvena::document::CaseNeeds;
using orvena::document::CasePattern;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;

// A case of the built-in table that has no record of its own yet.
struct Binding {
    CORVADispatcher::Handler handler;
    bool redrawAfter = true;
};

void SetVisibility(CORVADoc& doc, int visible)
{
    for (CORVAObject* p : doc.m_Selection1)
        if (p)
            p->SetVisible(visible);
}

void SetDisplayModes(CORVADoc& doc, int mode)
{
    for (CORVAObject* p : doc.m_Selection1)
        if (p)
            p->SetDisplayMode(mode);
}

CORVAObject* FirstOf(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }

// A command on two sets of objects. At stage 1 (the first set stored in
// selection 1) it gathers the second set into selection 2 under its prompt;
// the gathering runs the dispatcher again at stage 2, at once for a single
// candidate, else when the selection dialog is confirmed. At stage 2 it runs
// and redraws; at any other stage it only redraws.
struct SecondSet {
    std::string prompt;
    int kind;
    int mode;   // 1: exactly one object
    bool leavesOutFirstSet;
};

Binding TwoStage(int commandId, SecondSet second, std::function<void(CORVADoc&)> run)
{
    return {[commandId, second, run](CORVADoc& doc) {
                if (doc.m_nSelectionSlot == 1) {
                    doc.SelectObjectsAndRun(second.prompt, {second.kind}, commandId, 2, second.mode,
                                            second.leavesOutFirstSet ? &doc.m_Selection1 : nullptr);
                    return;
                }
                if (doc.m_nSelectionSlot == 2)
                    run(doc);
                doc.UpdateAllViews(1);
            },
            false};
}

std::map<int, Binding> BuiltInBindings()
{
    std::map<int, Binding> table;
    table[cmd::ShowObjects] = {[](CORVADoc& doc) { SetVisibility(doc, 1); }, true};
    table[cmd::HideObjects] = {[](CORVADoc& doc) { SetVisibility(doc, 0); }, true};
    const std::pair<int, int> modes[] = {{cmd::MeshesAsPoints, 3},     {cmd::MeshesWireframe, 4},
                                         {cmd::MeshesFlatShaded, 6},   {cmd::MeshesGouraudShaded, 12},
                                         {cmd::MeshesTransparent, 11}, {cmd::MeshesFlatWireframe, 14}};
    for (const auto& [id, mode] : modes) {
        const int m = mode;
        table[id] = {[m](CORVADoc& doc) { SetDisplayModes(doc, m); }, true};
    }
    // The mesh functions take the document of the program-wide record.
    table[cmd::ClearSingleVertexConnections] =
        {[](CORVADoc& doc) { CORVAMeshFunc().ClearSingleVertexConnectionsCommand(doc.m_Selection1); }, true};
    table[cmd::AlignNormals] = {[](CORVADoc& doc) { CORVAMeshFunc().AlignNormalsCommand(doc.m_Selection1); }, true};
    table[cmd::RemoveMultiEdges] = {[](CORVADoc& doc) { CORVAMeshFunc().RemoveMultiEdgesCommand(doc.m_Selection1); },
                                    true};
    table[cmd::FillHolesAutomated] = {[](CORVADoc& doc) { CORVAFillHole().OnFillHolesAutomated(doc.m_Selection1); },
                                      true};
    table[cmd::RemoveSmallParts] = {[](CORVADoc& doc) { CORVAMeshFunc().RemoveSmallPartsCommand(doc.m_Selection1); },
                                    true};
    table[cmd::RepairMesh] = {[](CORVADoc& doc) { CORVAMeshFunc().RepairMeshCommand(doc.m_Selection1); }, true};
    table[cmd::Delaunay] = {[](CORVADoc& doc) { CORVADelaunay().OnDelaunay(doc.m_Selection1); }, true};
    table[cmd::MeshingDelaunay] = {[](CORVADoc& doc) { CORVAMeshingDelaunay().OnMeshCloudDelaunay(doc.m_Selection1); },
                                   true};
    table[cmd::MeshPolygon] = {[](CORVADoc& doc) { CORVAMeshPolygon().OnMeshPolygons(doc.m_Selection1); }, true};
    table[cmd::FitToleranceSplineCurve] = {[](CORVADoc& doc) { CORVASplineFunc().FitSplineCurve(doc.m_Selection1); },
                                           true};
    table[cmd::FitCylinder] = {[](CORVADoc& doc) { CCalcFitCylinder().FitObjects(doc.m_Selection1); }, true};
    table[cmd::FitSphere] = {[](CORVADoc& doc) { CCalcFitSphere().FitObjects(doc.m_Selection1); }, true};
    table[cmd::FitCircle] = {[](CORVADoc& doc) { CCalcFitCircle().FitObjects(doc.m_Selection1); }, true};
    table[cmd::FitCone] = {[](CORVADoc& doc) { CCalcFitCone().FitObjects(doc.m_Selection1); }, true};
    table[cmd::DetectCylinders] = {[](CORVADoc& doc) { CDetectCylinder().DetectCylinders(doc.m_Selection1); }, true};
    table[cmd::DetectLines] = {[](CORVADoc& doc) { CORVADetectLine().DetectLines(doc.m_Selection1); }, true};
    for (const auto& [id, mode] : {std::pair{cmd::PickCylinder, CFitDetectCylPickDlg::ModeCylinder},
                                   std::pair{cmd::PickPlane, CFitDetectCylPickDlg::ModePlane},
                                   std::pair{cmd::PickSphere, CFitDetectCylPickDlg::ModeSphere}})
        table[id] = {[mode](CORVADoc& doc) {
                         auto* tool = new CFitDetectCylPickDlg;
                         tool->SetObjectList(doc.m_Selection1);
                         tool->SetMode(mode);
                         tool->Create(CFitDetectCylPickDlg::IDD);
                         tool->ShowWindow();
                     },
                     false};
    table[cmd::NominalCylinder] = TwoStage(cmd::NominalCylinder, {"Select Nominal Cylinders", kindCylinder, 0, false},
                                           [](CORVADoc& doc) {
                                               std::vector<CObjCylinder*> nominals;
                                               for (CORVAObject* object : doc.m_Selection2)
                                                   if (object && object->GetKind() == kindCylinder)
                                                       nominals.push_back(static_cast<CObjCylinder*>(object));
                                               auto* tool = new CFitDetectCylNominalDlg;
                                               tool->SetObjectList(doc.m_Selection1);
                                               tool->SetNominalCylinders(nominals);
                                               tool->Create(CFitDetectCylNominalDlg::IDD);
                                               tool->ShowWindow();
                                           });
    table[cmd::MinMaxCircle] = {[](CORVADoc& doc) { CCalcMinMaxCircle().MinMaxFitObjects(doc.m_Selection1); }, true};
    table[cmd::MinMaxLine] = {[](CORVADoc& doc) { CCalcMinMaxLine().MinMaxFitObjects(doc.m_Selection1); }, true};
    using ElementFit = void (CORVAFitElements::*)(const std::vector<CORVAObject*>&);
    const std::pair<int, ElementFit> elementFits[] = {{cmd::FitLine, &CORVAFitElements::FitLine},
                                                      {cmd::FitPolyline, &CORVAFitElements::FitPolyline},
                                                      {cmd::FitInnerCircle, &CORVAFitElements::FitInnerCircle},
                                                      {cmd::FitOuterCircle, &CORVAFitElements::FitOuterCircle},
                                                      {cmd::FitPlane, &CORVAFitElements::FitPlane},
                                                      {cmd::FitEnclosingBox, &CORVAFitElements::FitEnclosingBox},
                                                      {cmd::FitQuadric, &CORVAFitElements::FitQuadric},
                                                      {cmd::FitBSplineCurve, &CORVAFitElements::FitBSplineCurve},
                                                      {cmd::FitSmoothBSplineCurve,
                                                       &CORVAFitElements::FitSmoothBSplineCurve},
                                                      {cmd::FitBSplineSurface, &CORVAFitElements::FitBSplineSurface},
                                                      {cmd::FitBezierPatch, &CORVAFitElements::FitBezierPatch},
                                                      {cmd::InterpolateBSplineCurve,
                                                       &CORVAFitElements::InterpolateBSplineCurve}};
    for (const auto& [id, method] : elementFits)
        table[id] = {[method](CORVADoc& doc) { (CORVAFitElements().*method)(doc.m_Selection1); }, true};
    table[cmd::MinMaxPlane] = {[](CORVADoc& doc) { CCalcMinMaxPlane().MinMaxFitObjects(doc.m_Selection1); }, true};
    table[cmd::MinMaxSphere] = {[](CORVADoc& doc) { CCalcMinMaxSphere().MinMaxFitObjects(doc.m_Selection1); }, true};
    table[cmd::MinMaxLine3D] = {[](CORVADoc& doc) { CCalcMinMaxLine3D().MinMaxFitObjects(doc.m_Selection1); }, true};
    table[cmd::MinMaxCylinder] = {[](CORVADoc& doc) { CCalcMinMaxCylinder().MinMaxFitObjects(doc.m_Selection1); },
                                  true};
    table[cmd::MinMaxCone] = {[](CORVADoc& doc) { CCalcMinMaxCone().MinMaxFitObjects(doc.m_Selection1); }, true};
    table[cmd::RemoveDegenerateTriangles] = {[](CORVADoc& doc) {
                                                 CORVAMeshFunc().RemoveDegenerateTrianglesCommand(doc.m_Selection1);
                                             },
                                             true};
    table[cmd::CorrectFoldOvers] = {[](CORVADoc& doc) { CORVAMeshFunc().CorrectFoldOversCommand(doc.m_Selection1); },
                                    true};
    table[cmd::MakeDensePointcloud] = {[](CORVADoc& doc) {
                                           CORVAMeshFunc().MakeDensePointcloudCommand(doc.m_Selection1);
                                       },
                                       true};
    table[cmd::SampleMesh] = {[](CORVADoc& doc) { CORVAMeshFunc().SampleMeshCommand(doc.m_Selection1); }, true};
    table[cmd::SampleMeshUmbrella] = {[](CORVADoc& doc) {
                                          CORVAMeshFunc().SampleMeshUmbrellaCommand(doc.m_Selection1);
                                      },
                                      true};
    table[cmd::SplitMeshes] = {[](CORVADoc& doc) { CORVAMeshFunc().SplitMeshesCommand(doc.m_Selection1); }, true};
    table[cmd::InvertNormals] = {[](CORVADoc& doc) { CORVAMeshFunc().InvertOrientationCommand(doc.m_Selection1); },
                                 true};
    // Merging needs at least two objects.
    table[cmd::MergeMeshes] = {[](CORVADoc& doc) {
                                   if (doc.m_Selection1.size() > 1)
                                       CORVAMeshFunc().MergeMeshesCommand(doc.m_Selection1);
                               },
                               true};
    // Stitching needs two objects; with fewer it returns before the redraw.
    table[cmd::StitchMeshes] = {[](CORVADoc& doc) {
                                    if (doc.m_Selection1.size() < 2)
                                        return;
                                    CORVAStitchMeshes().OnStitchMeshes(doc.m_Selection1);
                                    doc.UpdateAllViews(1);
                                },
                                false};
    table[cmd::MeshPixelArray] = {[](CORVADoc& doc) { CORVAMeshPoints().OnMeshPixelArray(doc.m_Selection1); }, true};
    table[cmd::PreprocessPixelArray] = {[](CORVADoc& doc) {
                                            CORVAMeshPoints().OnPreprocessPixelArray(doc.m_Selection1);
                                        },
                                        true};
    table[cmd::ClipMesh] = {[](CORVADoc& doc) { CORVAMeshFunc().ClipMeshCommand(doc.m_Selection1); }, true};
    table[cmd::FillSmallHoles] = {[](CORVADoc& doc) { CORVAMeshFunc().FillSmallHolesCommand(doc.m_Selection1); }, true};
    table[cmd::AlignView] = {[](CORVADoc& doc) {
                                 if (!doc.m_Selection1.empty() && doc.m_Selection1.front())
                                     CORVAEditFunc().OnAlignView(*doc.m_Selection1.front());
                             },
                             false};
    table[cmd::OffsetPolylineOnMesh] =
        TwoStage(cmd::OffsetPolylineOnMesh, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAMeshFunc().OffsetPolylineOnMeshCommand(doc.m_Selection1, FirstOf(doc.m_Selection2));
        });
    table[cmd::IntersectMeshWithLines] =
        TwoStage(cmd::IntersectMeshWithLines, {"Select Line", kindPtCloud, 0, false}, [](CORVADoc& doc) {
            CORVAMeshFunc().IntersectMeshWithLinesCommand(doc.m_Selection2, FirstOf(doc.m_Selection1));
        });
    table[cmd::SortPoints] = {[](CORVADoc& doc) { CORVASortPoints().SortCommand(doc.m_Selection1); }, true};
    table[cmd::FitSplineCurve] =
        TwoStage(cmd::FitSplineCurve, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAMeshFunc().FitSplinecurveCommand(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
        });
    table[cmd::MeshPolylinesBestWeight] =
        TwoStage(cmd::MeshPolylinesBestWeight, {"Select 2nd Curve", kindPtCloud, 1, true}, [](CORVADoc& doc) {
            CORVAMWTriangulation().OnMeshPolylines(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
        });
    // With fewer than two objects there is nothing to join and no redraw.
    table[cmd::MeshPolylines] = {[](CORVADoc& doc) {
                                     if (doc.m_Selection1.size() < 2)
                                         return;
                                     CORVAMeshingStructured().OnMeshPolylines(doc.m_Selection1);
                                     doc.UpdateAllViews(1);
                                 },
                                 false};
    // The triangulator lives on the heap: on success the point-moving tool
    // takes it over, on every other path it is deleted here.
    table[cmd::MeshSlices] = {[](CORVADoc& doc) {
                                  auto triangulator = std::make_unique<CStructuredTriangulation>();
                                  triangulator->m_pDoc = &doc;
                                  if (triangulator->OnMeshSlices(doc.m_Selection1))
                                      static_cast<void>(triangulator.release());
                              },
                              true};
    table[cmd::FindBorder] = {[](CORVADoc& doc) { CORVAFindBorder().FindBorderCommand(doc.m_Selection1); }, true};
    table[cmd::SegmentationUsingPatches] =
        TwoStage(cmd::SegmentationUsingPatches, {"Select Nominal Surfaces", kindTriMesh, 0, false}, [](CORVADoc& doc) {
            CORVAMeshFunc().SegmentationUsingPatchesCommand(doc.m_Selection2, doc.m_Selection1);
        });
    // Edit commands that derive new clouds; merging needs two clouds.
    table[cmd::CrossSection] = TwoStage(cmd::CrossSection, {"Select Planes", kindPlane, 0, false}, [](CORVADoc& doc) {
        CORVAEditFunc().OnCrossSection(doc.m_Selection1, doc.m_Selection2);
    });
    table[cmd::ThinObjects] = {[](CORVADoc& doc) { CORVAEditFunc().OnThin(doc.m_Selection1); }, true};
    table[cmd::MergeClouds] = {[](CORVADoc& doc) {
                                   if (doc.m_Selection1.size() > 1)
                                       CORVAEditFunc().OnMergeClouds(doc.m_Selection1);
                               },
                               true};
    table[cmd::GridSampling] = {[](CORVADoc& doc) { CORVAEditFunc().OnGridSampling(doc.m_Selection1); }, true};
    table[cmd::SamplePolyline] = {[](CORVADoc& doc) { CORVAEditFunc().OnSamplePolyline(doc.m_Selection1); }, true};
    table[cmd::RandomSampling] = {[](CORVADoc& doc) { CORVAEditFunc().OnRandomSampling(doc.m_Selection1); }, true};
    // Scan processing.
    table[cmd::MergeScans] = {[](CORVADoc& doc) { CORVAScanProcessing().MergeScans(doc.m_Selection1); }, true};
    table[cmd::FilterScanClouds] = {[](CORVADoc& doc) { CORVAScanProcessing().FilterClouds(doc.m_Selection1); }, true};
    table[cmd::FillScanHoles] = {[](CORVADoc& doc) { CORVAScanProcessing().FillHoles(doc.m_Selection1); }, true};
    table[cmd::ReduceScanMesh] = {[](CORVADoc& doc) { CORVAScanProcessing().ReduceMesh(doc.m_Selection1); }, true};
    table[cmd::FilterScanMesh] = {[](CORVADoc& doc) { CORVAScanProcessing().FilterMesh(doc.m_Selection1); }, true};
    table[cmd::AddMeshNormals] =
        TwoStage(cmd::AddMeshNormals, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAScanProcessing().AddMeshNormals(doc.m_Selection1, FirstOf(doc.m_Selection2));
        });
    // The scan commands that mesh clouds with the advancing-front mesher.
    table[cmd::MeshScanClouds] = {[](CORVADoc& doc) { CORVAScanProcessing().MeshClouds(doc.m_Selection1); }, true};
    table[cmd::AddScanNormals] = {[](CORVADoc& doc) { CORVAScanProcessing().AddScanNormals(doc.m_Selection1); }, true};
    table[cmd::RemoveOutliers] = {[](CORVADoc& doc) { CORVAPtCloudFunc().RemoveOutliersCommand(doc.m_Selection1); },
                                  true};
    table[cmd::SpaceSampling] = {[](CORVADoc& doc) { CORVAPtCloudFunc().SpaceSamplingCommand(doc.m_Selection1); },
                                 true};
    table[cmd::CurvatureSampling] = {[](CORVADoc& doc) {
                                         CORVAPtCloudFunc().CurvatureSamplingCommand(doc.m_Selection1);
                                     },
                                     true};
    table[cmd::ReverseOrder] = {[](CORVADoc& doc) { CORVAPtCloudFunc().ReverseOrderCommand(doc.m_Selection1); }, true};
    table[cmd::LOPFilter] = {[](CORVADoc& doc) { CORVAPtCloudFunc().LOPFilterCommand(doc.m_Selection1); }, true};
    table[cmd::ConvexHull2D] = {[](CORVADoc& doc) { CORVAPtCloudFunc().ConvexHull2DCommand(doc.m_Selection1); }, true};
    // Splitting indexed clouds into parts, reversing cylinders and lines and
    // turning a numbered series of clouds.
    table[cmd::RotateClouds] = {[](CORVADoc& doc) { CORVAEditFunc().OnRotateClouds(doc.m_Selection1); }, true};
    table[cmd::SplitClouds] = {[](CORVADoc& doc) { CORVAEditFunc().OnSplitClouds(doc.m_Selection1); }, true};
    table[cmd::ReverseDirection] = {[](CORVADoc& doc) { CORVAEditFunc().OnReverseDirection(doc.m_Selection1); }, true};
    table[cmd::ObjectColor] = {[](CORVADoc& doc) { doc.ChooseObjectsColor(doc.m_Selection1); }, true};
    table[cmd::ObjectPixelSize] = {[](CORVADoc& doc) { doc.ChooseObjectsPixelSize(doc.m_Selection1); }, true};
    // The edit functions on the selection, with the dispatcher's document.
    using EditCommand = void (CORVAEditFunc::*)(const std::vector<CORVAObject*>&);
    const std::pair<int, EditCommand> editCommands[] = {{cmd::DeleteObjects, &CORVAEditFunc::OnDeleteObjects},
                                                        {cmd::LaplacianSmoothing, &CORVAEditFunc::OnLaplacianSmoothing},
                                                        {cmd::GaussianSmoothing, &CORVAEditFunc::OnGaussianSmoothing}};
    for (const auto& [id, command] : editCommands)
        table[id] = {[command](CORVADoc& doc) {
                         CORVAEditFunc func;
                         func.m_pDoc = &doc;
                         (func.*command)(doc.m_Selection1);
                     },
                     true};
    // The mesh is the first object of the first set, the clouds the second set.
    table[cmd::ShootCloudRay] = TwoStage(cmd::ShootCloudRay, {"Select Cloud", kindPtCloud, 0, false},
                                         [](CORVADoc& doc) {
                                             CORVACloudRay ray;
                                             ray.m_pDoc = &doc;
                                             ray.OnShootCloudRay(FirstOf(doc.m_Selection1), doc.m_Selection2);
                                         });
    // The mesh is the first object of the first set, the patch clouds the second set.
    table[cmd::StitchPatches] = TwoStage(cmd::StitchPatches, {"Select Cloud", kindPtCloud, 0, true}, [](CORVADoc& doc) {
        CORVAStitchPatches2 stitcher;
        stitcher.m_pDoc = &doc;
        stitcher.OnStitchPatches(FirstOf(doc.m_Selection1), doc.m_Selection2);
    });
    // Edit functions: kind conversions.
    table[cmd::OldToNewCloud] = {[](CORVADoc& doc) { CORVAEditFunc().OnOldToNewCloud(doc.m_Selection1); }, true};
    table[cmd::NewToOldCloud] = {[](CORVADoc& doc) { CORVAEditFunc().OnNewToOldCloud(doc.m_Selection1); }, true};
    table[cmd::OldToNewMesh] = {[](CORVADoc& doc) { CORVAEditFunc().OnOldToNewMesh(doc.m_Selection1); }, true};
    table[cmd::NewToOldMesh] = {[](CORVADoc& doc) { CORVAEditFunc().OnNewToOldMesh(doc.m_Selection1); }, true};
    // Edit functions: unpolygonizing, noise and match data.
    table[cmd::Unpolygonize] = {[](CORVADoc& doc) { CORVAEditFunc().OnUnpolygonize(doc.m_Selection1); }, true};
    table[cmd::AddNoise] = {[](CORVADoc& doc) { CORVAEditFunc().OnAddNoise(doc.m_Selection1); }, true};
    table[cmd::GenerateMatchData] = {[](CORVADoc& doc) { CORVAEditFunc().OnGenerateMatchData(doc.m_Selection1); },
                                     true};
    // The mesh is the first object of the first set; the polyline, one
    // object chosen from the others, the second set.
    table[cmd::ConnectPolyline] =
        TwoStage(cmd::ConnectPolyline, {"Select Polyline", kindPtCloud, 1, true}, [](CORVADoc& doc) {
            CORVAConnectPolylines().OnConnectPolyline(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
        });
    // Cloud meshing on the selected clouds.
    for (const int id : {cmd::MeshCloud, cmd::MeshCloudMeshing})
        table[id] = {[](CORVADoc& doc) { CORVAMeshing().OnMeshCloud(doc.m_Selection1); }, true};
    table[cmd::InterpolateCloud] = {[](CORVADoc& doc) { CORVAMeshing().OnInterpolateCloud(doc.m_Selection1); }, true};
    table[cmd::MeshCloudMeta] = {[](CORVADoc& doc) { CORVAMeshing().OnMeshCloudMeta(doc.m_Selection1); }, true};
    // Patch Mesh: with one selected mesh it asks for the cloud of samples.
    const Binding patchMesh = TwoStage(cmd::PatchMesh, {"Select Cloud", kindPtCloud, 1, true}, [](CORVADoc& doc) {
        CORVAMeshing().OnPatchMesh(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
    });
    table[cmd::PatchMesh] = {[patchMesh](CORVADoc& doc) {
                                 const bool oneMesh = doc.m_Selection1.size() == 1 && doc.m_Selection1[0] &&
                                                      doc.m_Selection1[0]->GetKind() == kindTriMesh;
                                 if (doc.m_nSelectionSlot == 1 && !oneMesh)
                                     return;
                                 patchMesh.handler(doc);
                             },
                             false};
    // The quadric reducer on the whole selection.
    table[cmd::ReduceMeshQuadric] = {[](CORVADoc& doc) {
                                         CORVAMeshReducer reducer;
                                         reducer.m_pDoc = &doc;
                                         reducer.OnReduceMesh(doc.m_Selection1);
                                     },
                                     true};
    // The smoother's commands (with the noise reduction and the general
    // smoothing), "Sharpen Mesh", "Filter Mesh" and the slab
    // reducer's "Reduce Mesh", each on an algorithm object of its own with
    // the dispatcher's document.
    using SmootherCommand = void (CORVASmoother::*)(const std::vector<CORVAObject*>&);
    const std::pair<int, SmootherCommand> smootherCommands[] = {{cmd::SmoothPolyline, &CORVASmoother::OnSmoothPolyline},
                                                                {cmd::SmoothCloud, &CORVASmoother::OnSmoothCloud},
                                                                {cmd::SmoothMesh, &CORVASmoother::OnSmoothMesh},
                                                                {cmd::SmoothMeshCurvature,
                                                                 &CORVASmoother::OnSmoothMeshCurvature},
                                                                {cmd::PyramidFilter, &CORVASmoother::OnPyramidFilter},
                                                                {cmd::ReduceNoise, &CORVASmoother::OnReduceNoise},
                                                                {cmd::SmoothGeneral, &CORVASmoother::OnSmoothGeneral}};
    for (const auto& [id, command] : smootherCommands)
        table[id] = {[command](CORVADoc& doc) {
                         CORVASmoother smoother;
                         smoother.m_pDoc = &doc;
                         (smoother.*command)(doc.m_Selection1);
                     },
                     true};
    using SharpeningCommand = void (CORVAMeshSharpening::*)(const std::vector<CORVAObject*>&);
    const std::pair<int, SharpeningCommand> sharpeningCommands[] = {{cmd::SharpenMesh,
                                                                     &CORVAMeshSharpening::OnSharpenMesh},
                                                                    {cmd::FilterMesh,
                                                                     &CORVAMeshSharpening::OnFilterMesh}};
    for (const auto& [id, command] : sharpeningCommands)
        table[id] = {[command](CORVADoc& doc) {
                         CORVAMeshSharpening sharpening;
                         sharpening.m_pDoc = &doc;
                         sharpening.m_showProgress = true;
                         (sharpening.*command)(doc.m_Selection1);
                     },
                     true};
    table[cmd::ReduceMeshTolerance] = {[](CORVADoc& doc) {
                                           CReduceSTLFunc reducer;
                                           reducer.m_pDoc = &doc;
                                           reducer.OnReduceMesh(doc.m_Selection1);
                                       },
                                       true};
    // Refine, relax and collapse on the selected meshes, with the
    // dispatcher's document.
    using RefineCommand = void (CORVARefineMesh::*)(const std::vector<CORVAObject*>&);
    const std::pair<int, RefineCommand> refineCommands[] = {{cmd::RefineMesh, &CORVARefineMesh::OnRefineMesh},
                                                            {cmd::RefineMeshAbsolute,
                                                             &CORVARefineMesh::OnRefineMeshAbsolute},
                                                            {cmd::RelaxEdges, &CORVARefineMesh::OnRelaxEdges}};
    for (const auto& [id, command] : refineCommands)
        table[id] = {[command](CORVADoc& doc) {
                         CORVARefineMesh refiner;
                         refiner.m_pDoc = &doc;
                         (refiner.*command)(doc.m_Selection1);
                     },
                     true};
    table[cmd::CollapseMeshEdges] = {[](CORVADoc& doc) {
                                         CORVACollapseEdge collapser;
                                         collapser.m_pDoc = &doc;
                                         collapser.OnCollapseMeshEdges(doc.m_Selection1);
                                     },
                                     true};
    // Edit functions: mirroring and the test function, with the dispatcher's document.
    for (const auto& [id, command] :
         {std::pair<int, EditCommand>{cmd::FlipCoordinates, &CORVAEditFunc::OnFlipCoordinates},
          std::pair<int, EditCommand>{cmd::TestFunction, &CORVAEditFunc::OnTestFunction}})
        table[id] = {[command](CORVADoc& doc) {
                         CORVAEditFunc func;
                         func.m_pDoc = &doc;
                         (func.*command)(doc.m_Selection1);
                     },
                     true};
    // Meshing of indexed clouds with their normal files, one cloud at a time.
    table[cmd::MeshPointNormals] = {[](CORVADoc& doc) {
                                        const std::vector<CORVAObject*> selection = doc.m_Selection1;
                                        for (CORVAObject* object : selection)
                                            if (auto* cloud = dynamic_cast<CObjPointCloud*>(object)) {
                                                CORVASTLStuff stl;
                                                stl.m_pDoc = &doc;
                                                stl.OnMeshPointNormals(*cloud);
                                            }
                                    },
                                    true};
    // The mesh is the first object of the first set; the curves, any number
    // of clouds, the second set.
    table[cmd::ClipMeshWithCurve] =
        TwoStage(cmd::ClipMeshWithCurve, {"Select Curve", kindPtCloud, 0, true}, [](CORVADoc& doc) {
            CORVAClipMesh().OnClipMeshWithCurve(FirstOf(doc.m_Selection1), doc.m_Selection2);
        });
    // The curves or clouds are the first set; the mesh, one object chosen
    // from the others, the second.
    table[cmd::ProjectCurveOntoMesh] =
        TwoStage(cmd::ProjectCurveOntoMesh, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAClipMesh().OnProjectCurveOntoMesh(doc.m_Selection1, FirstOf(doc.m_Selection2));
        });
    table[cmd::ProjectPointsOntoMesh] =
        TwoStage(cmd::ProjectPointsOntoMesh, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAProjectCurve().OnProjectPointsOntoMesh(doc.m_Selection1, FirstOf(doc.m_Selection2));
        });
    table[cmd::TriangulationNoOp] = {[](CORVADoc&) { CORVAMWTriangulation().OnTriangulationCommand(); }, true};
    return table;
}

// One bound case: its record, its handler and how often its id was bound.
struct Entry {
    CommandCase record;
    CORVADispatcher::CaseHandler handler;
};

struct Bindings {
    std::map<int, std::shared_ptr<const Entry>> cases;
    std::map<int, int> counts;
};

CORVADispatcher::CaseHandler FromLegacy(CORVADispatcher::Handler handler, bool redrawAfter)
{
    return [handler = std::move(handler), redrawAfter](CORVADoc& doc) {
        handler(doc);
        return redrawAfter ? CaseEnd::Leave : CaseEnd::Return;
    };
}

CommandCase LegacyRecord(int commandId, bool redrawAfter)
{
    CommandCase record;
    record.id = commandId;
    record.ending = redrawAfter ? "leaves" : "returns";
    return record;
}

void Put(Bindings& bindings, CommandCase record, CORVADispatcher::CaseHandler handler)
{
    const int id = record.id;
    bindings.cases[id] = std::make_shared<const Entry>(Entry{std::move(record), std::move(handler)});
    ++bindings.counts[id];
}

Bindings& Table()
{
    static Bindings bindings = [] {
        Bindings b;
        for (auto& [id, binding] : BuiltInBindings())
            Put(b, LegacyRecord(id, binding.redrawAfter), FromLegacy(std::move(binding.handler), binding.redrawAfter));
        orvena::document::cases::CaseList list;
        orvena::document::cases::AddBuiltInCases(list);
        for (auto& c : list)
            Put(b, std::move(c.record), std::move(c.handler));
        return b;
    }();
    return bindings;
}

// The selections a case needs at the document's stage: the primary one, and
// for a request case every selection up to the stage it has reached.
bool HasNeededSelections(CORVADoc& doc, const CommandCase& record)
{
    if (record.needs == CaseNeeds::Nothing)
        return true;
    int needed = 1;
    if (record.pattern == CasePattern::Request) {
        const int last = static_cast<int>(record.requests.size()) + 1;
        needed = std::clamp(doc.m_nSelectionSlot, 1, std::max(1, last));
    }
    for (int slot = 1; slot <= needed; ++slot) {
        const std::vector<CORVAObject*>* selection = doc.GetSelection(slot);
        if (!selection || selection->empty())
            return false;
    }
    return true;
}

}   // namespace

void CORVADispatcher::Bind(CommandCase record, CaseHandler handler)
{
    if (!handler) {
        Unregister(record.id);
        return;
    }
    Put(Table(), std::move(record), std::move(handler));
}

void CORVADispatcher::Register(int commandId, Handler handler, bool redrawAfter)
{
    if (!handler) {
        Unregister(commandId);
        return;
    }
    Put(Table(), LegacyRecord(commandId, redrawAfter), FromLegacy(std::move(handler), redrawAfter));
}

void CORVADispatcher::Unregister(int commandId) { Table().cases.erase(commandId); }

bool CORVADispatcher::IsRegistered(int commandId) { return Table().cases.count(commandId) != 0; }

const CommandCase* CORVADispatcher::Record(int commandId)
{
    const auto it = Table().cases.find(commandId);
    return it == Table().cases.end() ? nullptr : &it->second->record;
}

std::vector<int> CORVADispatcher::BoundIds()
{
    std::vector<int> ids;
    ids.reserve(Table().cases.size());
    for (const auto& [id, entry] : Table().cases)
        ids.push_back(id);
    return ids;
}

int CORVADispatcher::BindCount(int commandId)
{
    const auto it = Table().counts.find(commandId);
    return it == Table().counts.end() ? 0 : it->second;
}

std::vector<std::string> CORVADispatcher::CheckBindings(const std::vector<int>& ids)
{
    std::vector<std::string> problems;
    for (const int id : ids) {
        const bool bound = IsRegistered(id);
        const int count = BindCount(id);
        if (!bound)
            problems.push_back("Command " + std::to_string(id) + " is not bound");
        else if (count != 1)
            problems.push_back("Command " + std::to_string(id) + " is bound " + std::to_string(count) + " times");
    }
    return problems;
}

bool CORVADispatcher::Dispatch(CORVADoc& doc)
{
    const int id = doc.m_nCommandId;
    const auto& cases = Table().cases;
    const auto it = id >= FirstCommandId && id <= LastCommandId ? cases.find(id) : cases.end();
    if (it == cases.end()) {
        doc.UpdateAllViews(1);
        return false;
    }
    // Held: the case may rebind commands or gather a further selection
    // whose dispatch reaches this table again.
    const std::shared_ptr<const Entry> entry = it->second;
    doc.DropStaleSelections();
    if (!HasNeededSelections(doc, entry->record)) {
        GetMonitor()->Log("Command " + std::to_string(id) + ": nothing selected at stage " +
                          std::to_string(doc.m_nSelectionSlot) + "\n");
        doc.UpdateAllViews(1);
        return false;
    }
    if (entry->handler(doc) == CaseEnd::Leave)
        doc.UpdateAllViews(1);
    return true;
}

const orvena::document::CaseRequest* CORVADispatcher::RequestAt(const CommandCase& record, int stage)
{
    for (const auto& request : record.requests)
        if (request.atStage == stage)
            return &request;
    return nullptr;
}

CaseEnd CORVADispatcher::Ask(CORVADoc& doc, const CommandCase& record)
{
    const orvena::document::CaseRequest* request = RequestAt(record, doc.m_nSelectionSlot);
    if (!request)
        return CaseEnd::Return;
    // The objects to leave out, copied: the nested dispatch may store a
    // new selection while the gathering still reads them.
    std::vector<CORVAObject*> leaveOut;
    switch (request->leaveOut) {
    case LeaveOut::None:
        break;
    case LeaveOut::Primary:
        leaveOut = doc.m_Selection1;
        break;
    case LeaveOut::Secondary:
        leaveOut = doc.m_Selection2;
        break;
    case LeaveOut::PrimaryAndSecondary:
        leaveOut = doc.m_Selection1;
        leaveOut.insert(leaveOut.end(), doc.m_Selection2.begin(), doc.m_Selection2.end());
        break;
    }
    doc.SelectObjectsAndRun(request->prompt, request->kinds, record.id, request->atStage + 1, request->mode,
                            request->leaveOut == LeaveOut::None ? nullptr : &leaveOut);
    return CaseEnd::Return;
}

CORVADispatcher::CaseHandler CORVADispatcher::Staged(const CommandCase& record, CaseHandler finalStage)
{
    const int last = static_cast<int>(record.requests.size()) + 1;
    return [record, last, finalStage = std::move(finalStage)](CORVADoc& doc) {
        if (RequestAt(record, doc.m_nSelectionSlot))
            return Ask(doc, record);
        if (doc.m_nSelectionSlot == last)
            return finalStage(doc);
        return CaseEnd::Leave;
    };
}

void DispatchCommand(CORVADoc* doc)
{
    if (doc)
        CORVADispatcher::Dispatch(*doc);
}
