// Merging of intraoral scans: the vertices of every scan matched onto the
// first as point clouds, the clouds thinned into one by averaging the points
// on the same piece of surface, and that cloud meshed again.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVAMultiMatching.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

// The search cylinder of the merge (mm; the normal limit is a cosine, so
// points facing more than 120 degrees apart stay separate surfaces).
constexpr float MergeRadius = 0.1f;
constexpr float MergeHalfLength = 0.2f;
constexpr float MergeNormalLimit = -0.5f;
// The grid cell holds the whole cylinder's reach, with a margin.
constexpr float MergeCellFactor = 1.1f;
constexpr int MergedCloudReserve = 200000;
constexpr int GroupListReserve = 100;

// The matcher's settings: search radius in point spacings, the clouds' own
// normals, samples per cloud, convergence preset, least pairs.
constexpr float MatchSearchFactor = 5.0f;
constexpr float MatchWithOwnNormals = -1.0f;
constexpr int32_t MatchSamples = 500;
constexpr int32_t MatchPrecision = 1;
constexpr int32_t MatchMinPairs = 15;

// The mesher's settings: no sampling, no smoothing, no reduction, holes up to
// 7 mm² filled, parts below 1000 points dropped.
constexpr float MeshNoSampling = -1.0f;
constexpr int32_t MeshNoSmoothing = -1;
constexpr float MeshNoReduction = -1.0f;
constexpr float MeshMaxHoleArea = 7.0f;
constexpr int32_t MeshSplitLimit = 1000;

constexpr int VoteSamples = 100;

constexpr int MergeFailed = -1;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void ShowStatus(const CORVABase& owner, const char* text)
{
    if (CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

}   // namespace

int CORVAIntraOralFunc::MergeScans(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& result)
{
    m_MergeTimes = {};
    // Writing into an input would change it.
    if (meshes.empty() || std::find(meshes.begin(), meshes.end(), nullptr) != meshes.end() ||
        std::find(meshes.begin(), meshes.end(), &result) != meshes.end())
        return MergeFailed;
    orvena::platform::WaitCursor wait;

    // The matcher and the merge work on scratch copies of the vertices. A
    // raster size of 0 also leaves every lock bit of the matcher clear.
    CORVAEditFunc edit;
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    std::vector<CObjPtCloud*> clouds;
    for (CObjTriMesh* mesh : meshes) {
        owned.push_back(std::make_unique<CObjPtCloud>());
        edit.CopyMeshPointsToCloud(*mesh, *owned.back());
        owned.back()->m_nScanGridSize = 0;
        clouds.push_back(owned.back().get());
    }

    if (clouds.size() > 1) {
        const Clock::time_point start = Clock::now();
        ShowStatus(*this, "Matching scans...");
        CORVAMultiMatching matcher;
        const std::vector<CORVAObject*> objects(clouds.begin(), clouds.end());
        std::vector<float> transforms(12 * clouds.size(), 0.0f);
        float avgDistance = 0.0f;
        int32_t pairs = 0;
        if (matcher.UniversalMatching(objects, MatchSearchFactor, MatchWithOwnNormals, MatchSamples, MatchPrecision,
                                      MatchMinPairs, false, true, transforms.data(), avgDistance, pairs) < 0)
            return MergeFailed;
        ApplyTransforms(clouds, transforms);
        m_MergeTimes.matching = SecondsSince(start);
    }

    Clock::time_point start = Clock::now();
    if (m_pMonitor)
        m_pMonitor->Log("\n*** Merging:\n");
    ShowStatus(*this, "Merging scans...");
    CObjPtCloud merged;
    if (MergeClouds(clouds, merged, MergeRadius, MergeHalfLength, MergeNormalLimit) < 0)
        return MergeFailed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Merge radius: %f\n", static_cast<double>(MergeRadius));
        m_pMonitor->LogFormat("Merged cloud contains %d points\n\n", merged.GetNumPoints());
    }
    clouds.clear();
    owned.clear();
    m_MergeTimes.merging = SecondsSince(start);

    start = Clock::now();
    CORVAMeshing mesher;
    if (mesher.MeshCloudMeta(merged, result, MeshNoSampling, MeshNoSmoothing, MeshNoReduction, MeshMaxHoleArea,
                             MeshSplitLimit) != 0)
        return MergeFailed;
    m_MergeTimes.meshing = SecondsSince(start);

    start = Clock::now();
    const int vote = VoteOrientation(merged, result);
    m_MergeTimes.vote = SecondsSince(start);
    if (vote < 0) {
        result.Clear();
        return MergeFailed;
    }
    result.ComputeBoundingBox();
    return 0;
}

int CORVAIntraOralFunc::VoteOrientation(const CObjPtCloud& cloud, CObjTriMesh& mesh)
{
    CORVAEditFunc edit;
    CObjPtCloud sample;
    edit.SampleCloudRandomly(cloud, sample, VoteSamples);
    // Each point's exhaustive nearest-triangle search only reads the mesh; the
    // searches run side by side and the verdicts are counted afterwards, so
    // the count is the same on any number of threads.
    const int count = sample.GetNumPoints();
    std::vector<int8_t> verdicts(static_cast<size_t>(count), 0);   // 1 agrees, -1 disagrees, 0 no vote
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count) * mesh.m_vTriangles.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int i = 0; i < count; ++i) {
        const CORVAPt& p = sample.m_vPoints[static_cast<size_t>(i)];
        float u = 0.0f, v = 0.0f, distance = 0.0f;
        const float position[3] = {p.x, p.y, p.z};
        const CORVAMeshTri* tri = mesh.FindClosestTriangle(position, -1.0f, u, v, distance);
        if (tri)
            verdicts[static_cast<size_t>(i)] = p.nx * tri->nx + p.ny * tri->ny + p.nz * tri->nz > 0.0f ? 1 : -1;
    }
    const auto agree = std::count(verdicts.begin(), verdicts.end(), int8_t{1});
    const auto disagree = std::count(verdicts.begin(), verdicts.end(), int8_t{-1});
    if (agree >= disagree)
        return 0;
    CORVAMeshFunc meshFunc;
    return meshFunc.InvertOrientation(mesh) == 0 ? 1 : -1;
}

int CORVAIntraOralFunc::MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& result, float radius,
                                    float halfLength, float normalLimit)
{
    // Appending to an input would move the points the grid files.
    if (std::find(clouds.begin(), clouds.end(), &result) != clouds.end())
        return MergeFailed;
    size_t count = 0;
    bool withNormals = result.m_vPoints.empty() || result.m_bHasNormals != 0;
    for (const CObjPtCloud* cloud : clouds)
        if (cloud) {
            count += cloud->m_vPoints.size();
            withNormals = withNormals && cloud->m_bHasNormals != 0;
        }
    result.ReservePoints(MergedCloudReserve);

    // A point without a finite position lies on no surface; filed, it would
    // also spoil the grid's bounds and with them every query.
    std::vector<CORVAPt*> points;
    points.reserve(count);
    for (CObjPtCloud* cloud : clouds)
        if (cloud)
            for (CORVAPt& p : cloud->m_vPoints) {
                if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    points.push_back(&p);
                else
                    p.tag = 1;
            }
    const CORVACloudGrid grid(&points, MergeCellFactor * std::sqrt(radius * radius + halfLength * halfLength));

    // A gathered point may join later groups again but never seeds one, so
    // there is one grid query per group; the two lists serve every group.
    std::vector<uint8_t> visited(points.size(), 0);
    std::vector<int32_t> indices;
    std::vector<CORVAPt*> group;
    indices.reserve(GroupListReserve);
    group.reserve(GroupListReserve);
    CORVAPt merged;
    for (size_t i = 0; i < points.size(); ++i) {
        if (visited[i])
            continue;
        // A seed outside its own cylinder (a normal that is not finite) ends
        // here without a group.
        visited[i] = 1;
        points[i]->tag = 1;
        indices.clear();
        group.clear();
        grid.GetListPointsInNormalCylinder(*points[i], indices, group, radius, halfLength, normalLimit);
        for (const int32_t index : indices) {
            visited[static_cast<size_t>(index)] = 1;
            points[static_cast<size_t>(index)]->tag = 1;
        }
        if (AveragePoints(group, merged) == 0)
            result.m_vPoints.push_back(merged);
    }
    result.m_bHasNormals = withNormals ? 1 : 0;
    result.DeleteSearchGrids();
    result.m_fAvgPointDistance = -1.0f;
    result.ComputeBoundingBox();
    return 0;
}

int CORVAIntraOralFunc::AveragePoints(const std::vector<CORVAPt*>& points, CORVAPt& result)
{
    if (points.empty())
        return MergeFailed;
    // Sums in double: a group of a hundred points far from the origin keeps
    // the precision of its mean.
    double sum[3] = {0.0, 0.0, 0.0}, normal[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt* p : points) {
        sum[0] += p->x;
        sum[1] += p->y;
        sum[2] += p->z;
        normal[0] += p->nx;
        normal[1] += p->ny;
        normal[2] += p->nz;
    }
    const double n = static_cast<double>(points.size());
    result = CORVAPt();
    result.x = static_cast<float>(sum[0] / n);
    result.y = static_cast<float>(sum[1] / n);
    result.z = static_cast<float>(sum[2] / n);
    result.nx = static_cast<float>(normal[0]);
    result.ny = static_cast<float>(normal[1]);
    result.nz = static_cast<float>(normal[2]);
    // A zero sum is left zero: no direction is known.
    m_pMathCore->Normalize(result.nx, result.ny, result.nz);
    result.colour = CORVAPt::DefaultColour;
    result.tag = 1;
    return 0;
}

void CORVAIntraOralFunc::ApplyTransforms(const std::vector<CObjPtCloud*>& clouds, const std::vector<float>& transforms)
{
    CORVAPtCloudFunc cloudFunc;
    // A cloud without its twelve floats stays where it is.
    const size_t moved = std::min(clouds.size(), transforms.size() / 12);
    for (size_t k = 0; k < moved; ++k) {
        if (!clouds[k])
            continue;
        const CORVAScanTransform motion = CORVAScanTransform::FromMatcher(&transforms[12 * k]);
        cloudFunc.TransformCloud(*clouds[k], *clouds[k], motion.R, motion.t);
    }
}

void CORVAIntraOralFunc::MergeScansCommand(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request;
    request.title = "Merge Scans";
    if (!orvena::document::AskEditParameters(*this, request))
        return;

    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : selection)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            meshes.push_back(mesh);
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;

    // The merge runs before the undo step begins: a failed merge leaves the
    // previous step, and the objects it keeps, as they were.
    orvena::platform::WaitCursor wait;
    auto merged = std::make_unique<CObjTriMesh>();
    if (MergeScans(meshes, *merged) != 0) {
        orvena::platform::Ui().Message("Error merging scans");
        return;
    }
    doc->BeginUndoStep("Merge");
    CObjTriMesh* first = meshes.front();
    CObjTriMesh* added = merged.release();
    doc->AddObject(first, added, 1);
    added->SetStatus("Merged");
    added->SetDisplayMode(first->GetDisplayMode());
    if (request.keepOldData == 0)
        for (CObjTriMesh* mesh : meshes)
            orvena::document::TakeOutIntoUndo(*doc, mesh);
    doc->UpdateAllViews(1);
}
