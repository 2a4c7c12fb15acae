/*
 * Smooths clouds and meshes, deletes objects together with their companions, and lays evenly
 * spaced planes through the box around the visible objects. The two smoothing commands read their
 * dialog, then give RunObjectCommand a filter and a function that fills an empty result of the
 * source's kind through a CORVASmoother. That smoother shares the command's monitor, application,
 * document and view. Deleting and building planes work on the document directly and open their
 * undo step only once the early exits are behind them, so a cancelled dialog leaves no step.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAString.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CBuildBBoxPlanesDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CSmoothGaussDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"

using orvena::document::KeepOldDataPreset;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

namespace {

// Presets of the smoothing dialogs.
constexpr float DefaultRadiusFactor = 3.5f;
constexpr int DefaultLaplaceIterations = 10;
constexpr float DefaultPositiveScale = 0.33f;
// A little larger in size than the positive scale. In lambda-mu smoothing the negative pass pushes
// back the shrinkage of the positive one, and it must outweigh it slightly: 0.34 against 0.33.
constexpr float DefaultNegativeScale = -0.34f;
constexpr int DefaultGaussIterations = 20;
// Gaussian smoothing of a triangle cloud always runs this pass limit.
constexpr int TriangCloudGaussPasses = 20;
// Display mode of the orthogonal planes.
constexpr int PlaneDisplayMode = 13;

// Accepts null because it is applied to the raw selection, before any filter has run.
bool IsCloud(const CORVAObject* object)
{
    return object && (object->GetKind() == kindPtCloud || object->GetKind() == kindPointCloud);
}

// A smoother created inside a command starts without these connections, so this has to run before
// its first smoothing call.
void ShareServices(const CORVABase& from, CORVABase& to)
{
    to.m_pMonitor = from.m_pMonitor;
    to.m_pApp = from.m_pApp;
    to.m_pDoc = from.m_pDoc;
    to.m_pView = from.m_pView;
}

// Takes the object out of the list into the undo step. Only an object still
// in the list moves: a companion that was selected too is taken once.
void TakeOut(CORVADoc& doc, const CORVAObject* object)
{
    // The lookup by id must give back this very object. Null, an object already taken out and an
    // id that now belongs to another object end here.
    if (!object || doc.m_Objects.FindById(object->GetId()) != object)
        return;
    // The removed object goes to the undo step, so a step must have been opened before the first
    // call.
    if (CORVAObject* removed = doc.m_Objects.RemoveById(object->GetId()))
        doc.m_Undo.AddRemovedObject(removed);
}

}   // namespace

// Each kind has its own smoothing routine. The search radius matters only to the two cloud kinds,
// while the iteration count reaches all four.
void CORVAEditFunc::OnLaplacianSmoothing(const std::vector<CORVAObject*>& objects)
{
    CSmoothLaplaceDlg dlg;
    // With no cloud selected the factor is not read by any branch below, so the dialog gets -1
    // instead of the preset.
    dlg.m_fSearchRadius = std::any_of(objects.begin(), objects.end(), IsCloud) ? DefaultRadiusFactor : -1.0f;
    dlg.m_nIterations = DefaultLaplaceIterations;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const float factor = dlg.m_fSearchRadius;
    const int iterations = dlg.m_nIterations;
    const ObjectCommand command{.undoLabel = "Smoothing",
                                .statusText = "Smoothing...",
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData == 1,
                                .stopwatchLabel = "Smoothing",
                                .reportsUnhandledKinds = false,
                                .copiesDisplayMode = true};
    // The four kinds listed here are what the switch below handles. A kind added here without its
    // own case would fall into the default branch and be cast to an indexed cloud.
    const auto accepts = [](const CORVAObject& object) {
        const int kind = object.GetKind();
        return kind == kindPtCloud || kind == kindTriMesh || kind == kindTriangCloud || kind == kindPointCloud;
    };
    RunObjectCommand(*this, command, objects, accepts, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        // The result has the source's kind, which is what allows the paired casts of source and
        // result in each branch.
        std::unique_ptr<CORVAObject> result = CreateEmptyResult(source.GetKind());
        CORVASmoother smoother;
        ShareServices(*this, smoother);
        switch (source.GetKind()) {
        case kindPtCloud: {
            auto& cloud = static_cast<CObjPtCloud&>(source);
            // The factor scales with the cloud's own spacing: 3.5 at an average distance of 0.2
            // gives a radius of 0.7.
            const float radius = cloud.GetAveragePointDistance() * factor;
            smoother.SmoothCloudAlongNormals(cloud, static_cast<CObjPtCloud&>(*result), radius, iterations, false);
            break;
        }
        case kindTriMesh:
            smoother.SmoothMeshHC(static_cast<CObjTriMesh&>(source), static_cast<CObjTriMesh&>(*result), iterations);
            break;
        case kindTriangCloud:
            smoother.SmoothTriangCloudHC(static_cast<CObjTriangCloud&>(source), static_cast<CObjTriangCloud&>(*result),
                                         iterations);
            break;
        // Only kindPointCloud is left at this point.
        default: {
            auto& cloud = static_cast<CObjPointCloud&>(source);
            const float radius = cloud.GetAveragePointDistance() * factor;
            smoother.SmoothPointCloudByPlaneFit(cloud, static_cast<CObjPointCloud&>(*result), radius, iterations);
            // The source can live on in the document or the undo step, so its grids are dropped
            // once the smoother has finished with them.
            cloud.DeleteGrids();
            break;
        }
        }
        return result;
    });
}

// Only indexed clouds use the radius, scales and iterations from the dialog. Triangle clouds go
// through the same routine as in the Laplacian command, with a fixed pass count.
void CORVAEditFunc::OnGaussianSmoothing(const std::vector<CORVAObject*>& objects)
{
    CSmoothGaussDlg dlg;
    dlg.m_fSearchRadius = DefaultRadiusFactor;
    dlg.m_fPositiveScale = DefaultPositiveScale;
    dlg.m_fNegativeScale = DefaultNegativeScale;
    dlg.m_nIterations = DefaultGaussIterations;
    dlg.m_nKeepOldData = KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const ObjectCommand command{.undoLabel = "Smooth",
                                .showsStatus = false,
                                .resultStatus = "Smoothed",
                                .keepOldData = dlg.m_nKeepOldData == 1,
                                .reportsUnhandledKinds = true,
                                .copiesDisplayMode = true};
    const auto accepts = [](const CORVAObject& object) {
        return object.GetKind() == kindTriangCloud || object.GetKind() == kindPointCloud;
    };
    // The function reads the dialog's fields by reference while the command runs, so dlg has to
    // stay alive until this call returns.
    RunObjectCommand(*this, command, objects, accepts, [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
        std::unique_ptr<CORVAObject> result = CreateEmptyResult(source.GetKind());
        CORVASmoother smoother;
        ShareServices(*this, smoother);
        if (source.GetKind() == kindTriangCloud) {
            smoother.SmoothTriangCloudHC(static_cast<CObjTriangCloud&>(source), static_cast<CObjTriangCloud&>(*result),
                                         TriangCloudGaussPasses);
            return result;
        }
        auto& cloud = static_cast<CObjPointCloud&>(source);
        const float radius = cloud.GetAveragePointDistance() * dlg.m_fSearchRadius;
        smoother.SmoothPointCloudLambdaMu(cloud, radius, dlg.m_fPositiveScale, dlg.m_fNegativeScale, dlg.m_nIterations,
                                          static_cast<CObjPointCloud&>(*result));
        cloud.DeleteGrids();
        return result;
    });
}

// Some objects have companions linked by an equal tag, and these go in the same undo step as the
// object itself.
void CORVAEditFunc::OnDeleteObjects(const std::vector<CORVAObject*>& objects)
{
    if (!m_pDoc)
        return;
    CORVADoc& doc = *m_pDoc;
    orvena::platform::WaitCursor wait;
    doc.m_Undo.BeginStep("Delete Objects");
    // Walks a copy, so taking objects out cannot disturb the loop if the caller passed a list that
    // follows the document.
    const std::vector<CORVAObject*> selection = objects;
    for (CORVAObject* object : selection) {
        // An object may have left the list already as the companion of an earlier one.
        if (!object || doc.m_Objects.FindById(object->GetId()) != object)
            continue;
        const std::string name = object->GetName();
        const std::string tag = object->GetTag();
        CORVAObject* q = nullptr;
        CORVAObject* s = nullptr;
        // An empty tag links nothing, and the object then goes alone. With tag "A", a
        // RetentionArea takes along the RetentionOffset that is also tagged "A".
        if (name == "RetentionArea" && !tag.empty())
            q = doc.m_Objects.FindByNameAndTag("RetentionOffset", tag);
        if (name == "Telescopic Crown" && !tag.empty()) {
            q = doc.m_Objects.FindByNameAndTag("MinWallThicknessDone", tag);
            s = doc.m_Objects.FindByNameAndTag("GapNoGo", tag);
        }
        // The companions were looked up before this first removal. Those not found are null, which
        // TakeOut ignores.
        TakeOut(doc, object);
        TakeOut(doc, q);
        TakeOut(doc, s);
    }
}

// Collects the common box of the visible objects, then places each family of planes across it,
// perpendicular to one axis.
void CORVAEditFunc::OnOrthogonalPlanes()
{
    if (!m_pDoc)
        return;
    CORVADoc& doc = *m_pDoc;
    bool found = false;
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAObject* object = doc.m_Objects.GetFirst(); object; object = object->GetNext()) {
        if (object->GetVisible() != 1)
            continue;
        float b[6];
        object->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        for (int c = 0; c < 3; ++c) {
            // The box comes as minimum and maximum pairs per axis. The first visible object sets
            // the limits outright: compared with the initial zeros, a box from 5 to 9 would grow
            // to 0 to 9.
            lo[c] = found ? std::min(lo[c], b[2 * c]) : b[2 * c];
            hi[c] = found ? std::max(hi[c], b[2 * c + 1]) : b[2 * c + 1];
        }
        found = true;
    }
    // Without a visible object the box has no value: nothing to ask for.
    if (!found)
        return;
    CBuildBBoxPlanesDlg dlg;
    // The texts only show the box. The planes are computed from lo and hi, and just the three
    // counts are read back.
    dlg.m_strMinX = StrPrintf("%8.3f", lo[0]);
    dlg.m_strMinY = StrPrintf("%8.3f", lo[1]);
    dlg.m_strMinZ = StrPrintf("%8.3f", lo[2]);
    dlg.m_strMaxX = StrPrintf("%8.3f", hi[0]);
    dlg.m_strMaxY = StrPrintf("%8.3f", hi[1]);
    dlg.m_strMaxZ = StrPrintf("%8.3f", hi[2]);
    dlg.m_nXYPlanes = 2;
    dlg.m_nXZPlanes = 2;
    dlg.m_nYZPlanes = 2;
    if (!dlg.DoModal())
        return;
    doc.m_Undo.BeginStep("Orthogonal Planes");
    const float d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const float mid[3] = {lo[0] + d[0] / 2.0f, lo[1] + d[1] / 2.0f, lo[2] + d[2] / 2.0f};
    // Family axis (the normal), the two lengths and the status prefix.
    const struct {
        // Index into lo, d and mid: 0 is x, 1 is y and 2 is z, so the XY planes have axis 2.
        int axis;
        int count;
        float length1, length2;
        const char* format;
    } families[] = {{2, dlg.m_nXYPlanes, d[0], d[1], "XY%d"},
                    {1, dlg.m_nXZPlanes, d[0], d[2], "XZ%d"},
                    {0, dlg.m_nYZPlanes, d[2], d[1], "YZ%d"}};
    for (const auto& family : families) {
        for (int k = 1; k <= family.count; ++k) {
            float centre[3] = {mid[0], mid[1], mid[2]};
            // Dividing by count + 1 keeps the planes off the faces of the box. Two planes in a
            // range from 0 to 9 lie at 3 and 6, and a single one lies in the middle. A count of 0
            // skips the family.
            centre[family.axis] = lo[family.axis] +
                                  static_cast<float>(k) * d[family.axis] / static_cast<float>(family.count + 1);
            float normal[3] = {0.0f, 0.0f, 0.0f};
            normal[family.axis] = 1.0f;
            auto* plane = new CObjPlane(0);
            plane->SetCenter(centre[0], centre[1], centre[2]);
            plane->SetNormal(normal[0], normal[1], normal[2]);
            plane->SetRotationAngle(0.0f);
            plane->SetDir1Length(family.length1);
            plane->SetDir2Length(family.length2);
            plane->ComputeBoundingBox();
            // The document takes over the plane, which has no source object. Its id is then
            // recorded as created in the step opened above.
            doc.AddObject(nullptr, plane, 1);
            doc.m_Undo.AddCreatedObjectId(plane->GetId());
            plane->SetName("Plane");
            plane->SetStatus(StrPrintf(family.format, k));
            plane->SetDisplayMode(PlaneDisplayMode);
        }
    }
}
