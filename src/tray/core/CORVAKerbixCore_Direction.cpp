// Steps 2 and 3 of the tray wizard: the insertion direction with the undercut
// depths of the model, and the block-out into the wax and material models.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/RunBeside.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

constexpr int ProcessingString = 204;
// The operations' stages on the bar, from their timing on the synthetic jaws:
// the direction's search, the undercut tags, then the direction's points (the
// model's search grid); the undercut removal before the cuts of the wax and
// the material model.
constexpr int DirectionStageTo = 600;
constexpr int TagsStageTo = 900;
constexpr int RemovalStageTo = 700;
constexpr int ReadyString = 201;
const float PlusZ[3] = {0.0f, 0.0f, 1.0f};

bool IsUsableDirection(const float* d)
{
    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) &&
           d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 0.0f;
}

// The rigid transform (R, t) that turns `direction` (made unit) into +z about
// the mesh's centre, and the mesh turned by it. False for a direction
// without length.
bool TurnToPlusZ(const CORVAMathCore& math, CObjTriMesh& mesh, const float* direction, float* R, float* t,
                 CObjTriMesh& turned)
{
    float d[3] = {direction[0], direction[1], direction[2]};
    if (!IsUsableDirection(d) || math.Normalize(d[0], d[1], d[2]) != 0)
        return false;
    float m[3];
    mesh.GetCenter(m);
    math.ComputeAlignmentTransform(m, m, d, PlusZ, R, t, false);
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(mesh, turned, R, t);
    return true;
}

// Each vertex of `material` takes the tag of the model vertex within
// TagMatchDistance, or -1. The model's points as they are: the tags come
// from them, and the model's adjacency is not needed for that.
void TagFromModel(const CObjTriMesh& model, CObjTriMesh& material)
{
    CObjPtCloud cloud;
    cloud.m_vPoints = model.m_vPoints;
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    // Below two points there is no spacing; any positive cell finds the
    // one point within TagMatchDistance.
    const float cell = spacing > 0.0f ? CORVAKerbixCore::TagGridCellFactor * spacing : 1.0f;
    const CORVACloudGrid* grid = cloud.GetCloudGrid(cell);
    // Nearest queries only read the grid; each vertex is its own, so any
    // thread count gives the same tags.
    const int n = material.GetNumPoints();
    CORVAPt* points = material.m_vPoints.data();
#pragma omp parallel for schedule(static) num_threads(std::min(omp_get_num_procs(), omp_get_max_threads()))
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = points[i];
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(p.x, p.y, p.z, CORVAKerbixCore::TagMatchDistance)
                                      : nullptr;
        p.tag = nearest ? nearest->tag : -1;
    }
}

}   // namespace

int CORVAKerbixCore::ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText(app->GetString(ProcessingString, "Processing..."), 0);
    int status = Failure;
    try {
        result = model;
        float d[3] = {0.0f, 0.0f, 1.0f};
        // A model without triangles has no direction; neither has a search
        // that fails or leaves no unit vector.
        bool found = false;
        {
            CORVAApp::ProgressStage searching(app, 0, DirectionStageTo);
            found = result.GetNumTriangles() > 0 &&
                    Analysis().FindOptimalDirection(result, DirectionSampleResolution, 0, d) == Success &&
                    IsUsableDirection(d) && m_pMathCore->Normalize(d[0], d[1], d[2]) == 0;
        }
        if (found) {
            // Whatever the measurement does, the step goes on with the tags
            // it leaves.
            {
                CORVAApp::ProgressStage tagging(app, DirectionStageTo, TagsStageTo);
                ComputeUndercutTags(result, d);
            }

            result.ComputeBoundingBox();
            float box[6];
            result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
            float c[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};
            const CORVAMeshGrid* grid = result.GetMeshGrid(result.GetAverageEdgeLength());
            float exit[3];
            if (grid &&
                m_pMathCore->IntersectRayBox(c, d, box[0], box[1], box[2], box[3], box[4], box[5], exit, nullptr)) {
                const float down[3] = {-d[0], -d[1], -d[2]};
                int triangle = -1;
                float hit[3];
                grid->IntersectRay(exit, down, triangle, hit, nullptr);
                if (triangle >= 0) {
                    c[0] = hit[0];
                    c[1] = hit[1];
                    c[2] = hit[2];
                }
            }
            direction.Clear();
            for (const float distance : {OptDirNearDistance, OptDirFarDistance}) {
                const float p[3] = {c[0] + distance * d[0], c[1] + distance * d[1], c[2] + distance * d[2]};
                direction.m_vPoints.push_back(CORVAPt::At(p, 0, d));
            }
            direction.m_bHasNormals = 1;
            direction.ComputeBoundingBox();
            status = Success;
        }
    } catch (...) {
        status = Failure;
    }
    if (status != Success) {
        result.Clear();
        direction.Clear();
    }
    app->SetStatusText(app->GetString(ReadyString, "Ready"), 0);
    app->SetProgress(0);
    return status;
}

int CORVAKerbixCore::ComputeUndercutTags(CObjTriMesh& mesh, const float* direction)
{
    try {
        float R[9], t[3];
        CObjTriMesh turned;
        if (!TurnToPlusZ(*m_pMathCore, mesh, direction, R, t, turned))
            return Failure;
        turned.GetMeshGrid(turned.GetAverageEdgeLength());

        std::vector<float> depths;
        float largest = 0.0f;
        if (Analysis().ShowUndercuts(turned, PlusZ, depths, largest) != Success)
            return Failure;
        const size_t n = mesh.m_vPoints.size();
        if (depths.size() != n)
            return Failure;
        for (size_t i = 0; i < n; ++i)
            mesh.m_vPoints[i].tag = static_cast<int32_t>(std::fabs(depths[i]) * DepthTagScale);
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material,
                                     CObjTriMesh& wax)
{
    try {
        if (direction.m_vPoints.empty() || model.GetNumTriangles() == 0)
            return Failure;
        const CORVAPt& first = direction.m_vPoints.front();
        const float d[3] = {first.nx, first.ny, first.nz};
        float R[9], t[3];
        CObjTriMesh turned;
        if (!TurnToPlusZ(*m_pMathCore, model, d, R, t, turned))
            return Failure;
        // The removal changes its mesh; the material model is the model
        // itself, so it is copied before.
        material = turned;

        float level = 0.0f;
        std::optional<CORVAApp::ProgressStage> stage;
        if (CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent())
            stage.emplace(app, 0, RemovalStageTo);
        if (RemoveWaxUndercuts(turned, level, wax) != Success)
            return Failure;
        if (stage) {
            stage.reset();
            stage.emplace(m_pApp ? m_pApp : CORVAApp::GetCurrent(), RemovalStageTo, 1000);
        }

        // From here on the wax and the material model share nothing but the
        // level and the transform: the material's cut and tags are made
        // beside the wax's cuts (each is mostly serial), on a thread that
        // reports no progress.
        int waxResult = Failure;
        int materialResult = Failure;
        const auto cutWax = [&] {
            waxResult = CutWaxModel(wax, level);
            if (waxResult != Success)
                return;
            CORVAMeshFunc meshFunc;
            meshFunc.TransformInverse(wax, wax, R, t);
            wax.ComputeBoundingBox();
        };
        const auto cutMaterial = [&] {
            CObjTriMesh levelObject;
            MakeLevelObject(level - MaterialLevelDrop, levelObject);
            CORVACreateModelNew modelNew;
            if (modelNew.UnifyZLevel(material, CORVACreateModelNew::ModeClosedBase, 0.0f, 0, levelObject) != Success)
                return;
            CORVAMeshFunc meshFunc;
            meshFunc.TransformInverse(material, material, R, t);
            material.ComputeBoundingBox();
            TagFromModel(model, material);
            materialResult = Success;
        };
        if (!orvena::core::RunBeside(m_pMonitor, cutWax, cutMaterial))
            cutMaterial();
        if (waxResult != Success || materialResult != Success)
            return Failure;
        material.m_bVertexColors = model.m_bVertexColors;
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::RemoveWaxUndercuts(CObjTriMesh& turned, float& level, CObjTriMesh& wax)
{
    try {
        const float a = turned.GetAverageEdgeLength();
        float largest = 0.0f;
        if (Analysis().RemoveUndercuts(turned, PlusZ, 0.5f * a, wax, largest) != Success)
            return Failure;
        wax.ComputeBoundingBox();
        float box[6];
        wax.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        level = box[4] - WaxLevelDrop;
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::CutWaxModel(CObjTriMesh& wax, float level)
{
    try {
        CORVACreateModelNew modelNew;
        CObjTriMesh levelObject;
        MakeLevelObject(level - WaxPreCutDepth, levelObject);
        if (modelNew.UnifyZLevel(wax, CORVACreateModelNew::ModeNoBase, 0.0f, 0, levelObject) != Success)
            return Failure;
        for (CORVAPt& p : wax.m_vPoints) {
            p.x -= WaxInwardShift * p.nx;
            p.y -= WaxInwardShift * p.ny;
            p.z -= WaxInwardShift * p.nz;
        }
        wax.ComputeBoundingBox();
        wax.DeleteMeshEdges();
        wax.DeleteMeshGrid();
        MakeLevelObject(level, levelObject);
        if (modelNew.UnifyZLevel(wax, CORVACreateModelNew::ModeClosedBase, 0.0f, 0, levelObject) != Success)
            return Failure;
        return Success;
    } catch (...) {
        return Failure;
    }
}
