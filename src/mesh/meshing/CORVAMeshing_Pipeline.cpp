// The meshing pipeline: from a raw scan cloud to a clean mesh in one call,
// and the splitting that drops the small parts of its mesh.

#include <algorithm>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Advancing-front settings of the pipeline: the search radius in average
// point distances of the smoothed cloud, the largest base angle (120 degrees).
constexpr float SearchRadiusFactor = 4.0f;
constexpr float MaxAngle = 2.0943952f;
// Sampling writes each neighbourhood's mean point and estimates no normal.
constexpr int MeanPosition = 1;
constexpr int NoNormal = 0;
// The reduction: feature-angle cosine, minimal triangle quality, fixed
// boundary, passes, longest side (below 0: no limit).
constexpr float ReduceFeatureCosine = 0.0f;
constexpr float ReduceMinimalQuality = 0.05f;
constexpr int ReduceFixedBoundary = 0;
constexpr int ReduceIterations = 50;
constexpr float ReduceMaxEdgeLength = -1.0f;
// The least part size SplitParts keeps, whatever the limit.
constexpr int LeastPartPoints = 5;

// The stage stopwatches of a run; nothing without a monitor.
class StageLog {
public:
    explicit StageLog(CORVAMonitor* monitor) : m_pMonitor(monitor) {}

    // Without a monitor the slot is -1; Stop tests the same pointer, so that slot never reaches a
    // timer.
    int Start() const { return m_pMonitor ? m_pMonitor->StartTimer() : -1; }
    void Stop(int slot, const char* label) const
    {
        if (m_pMonitor)
            m_pMonitor->StopTimer(slot, label);
    }
    void Line(const char* text) const
    {
        if (m_pMonitor)
            m_pMonitor->Log(text);
    }
    // The format must hold exactly one int conversion, since the count is its only argument.
    void Count(const char* format, int count) const
    {
        if (m_pMonitor)
            m_pMonitor->LogFormat(format, count);
    }

private:
    // Borrowed and may be null; each method that uses it checks first.
    CORVAMonitor* m_pMonitor;
};

}   // namespace

// Returns false for values other than 1 to 3 and leaves the preset unset, so the caller may read
// it only after true. MeshCloudMeta takes false as "no smoothing".
bool CORVAMeshing::GetSmoothingPreset(int32_t smoothing, SmoothingPreset& preset)
{
    switch (smoothing) {
    case 1:
        preset = {3.5f, 3, 0.05f};
        return true;
    case 2:
        preset = {3.5f, 10, 0.1f};
        return true;
    case 3:
        preset = {5.0f, 20, 0.2f};
        return true;
    default:
        return false;
    }
}

// Runs the stages through local clouds and meshes and returns 0, or -1 when a checked stage fails
// or nothing is left. The output mesh is first touched in the last stage, after splitting, so an
// earlier -1 leaves it as the caller passed it.
int CORVAMeshing::MeshCloudMeta(CObjPtCloud& cloud, CObjTriMesh& mesh, float sampleRadius, int32_t smoothing,
                                float tolerance, float maxHoleArea, int32_t splitLimit)
{
    const StageLog log(m_pMonitor);
    CORVAPtCloudFunc cloudFunc;
    CORVAMeshFunc meshFunc;
    CORVASmoother smoother;
    CReduceSTLFunc reducer;
    CORVAFillHole2 holeFiller;
    CObjPtCloud sampled;
    CObjPtCloud smoothed;
    CObjTriMesh raw;
    CObjTriMesh cleaned;

    log.Count("Input cloud: %d points\n", cloud.GetNumPoints());
    const int whole = log.Start();

    int stage = log.Start();
    // Only a negative radius skips sampling; zero still goes to the sampler. The cloud is copied
    // because the working cloud is cleared later while the caller keeps the input.
    if (sampleRadius < 0.0f) {
        sampled = cloud;
        log.Line("No Sampling\n");
    } else {
        cloudFunc.SpaceSample(cloud, sampled, sampleRadius, MeanPosition, NoNormal);
        log.Count("Sampled cloud: %d points\n", sampled.GetNumPoints());
        log.Stop(stage, "Sampling");
    }
    // The later stages scale their radii by the average point distance, which needs points.
    if (sampled.GetNumPoints() == 0)
        return -1;

    stage = log.Start();
    SmoothingPreset preset;
    if (GetSmoothingPreset(smoothing, preset)) {
        // The radius follows the density after sampling: preset 3 at a spacing of 0.2 searches
        // within 5.0 * 0.2 = 1.0. The move limit is passed on unscaled.
        const float spacing = sampled.GetAveragePointDistance();
        if (smoother.SmoothCloudWithLimit(sampled, smoothed, preset.radiusFactor * spacing, preset.iterations,
                                          preset.moveLimit, false) != 0)
            return -1;
        log.Count("Smoothed cloud: %d points\n", smoothed.GetNumPoints());
        log.Stop(stage, "Smoothing");
    } else {
        smoothed = sampled;
        log.Line("No Smoothing\n");
    }
    sampled.ClearAndFree();

    stage = log.Start();
    // Measured again because smoothing may have changed the spacing; 0.5 gives a search radius of
    // 2.0.
    const float searchRadius = SearchRadiusFactor * smoothed.GetAveragePointDistance();
    if (MeshCloud(smoothed, searchRadius, MaxAngle, -1.0f, 0, raw, 0, 0) != 0)
        return -1;
    log.Stop(stage, "Meshing");
    smoothed.ClearAndFree();

    stage = log.Start();
    if (meshFunc.ClearSingleVertexConnections(raw, cleaned) != 0)
        return -1;
    log.Stop(stage, "Clear single vertex connections");

    // The mesh changes places here: raw becomes the target of the hole filling and is the current
    // mesh from now on.
    raw.Clear();
    holeFiller.FillHoles(cleaned, raw, maxHoleArea);
    cleaned.ClearAndFree();

    stage = log.Start();
    SplitParts(raw, splitLimit);
    log.Stop(stage, "Splitting");

    // Splitting can drop every part, for example with a limit of 1000 and a largest part of 800
    // points.
    if (raw.GetNumPoints() == 0)
        return -1;
    // A negative tolerance hands the geometry over by swapping; edges and normals are then brought
    // up to date here.
    if (tolerance < 0.0f) {
        mesh.SwapGeometry(raw);
        mesh.EnsureMeshEdges();
        mesh.UpdateNormals(false);
        log.Line("No Reducing\n");
    } else if (reducer.ReduceMesh(raw, mesh, tolerance, ReduceFeatureCosine, ReduceMinimalQuality, ReduceFixedBoundary,
                                  ReduceIterations, ReduceMaxEdgeLength) != 0) {
        return -1;
    }

    if (mesh.GetNumPoints() == 0)
        return -1;
    log.Stop(whole, "\nComplete meshing");
    return 0;
}

void CORVAMeshing::SplitParts(CObjTriMesh& mesh, int32_t splitLimit)
{
    CORVAMeshFunc meshFunc;
    mesh.EnsureMeshEdges();
    std::vector<CObjTriMesh*> split;
    const int result = meshFunc.SplitIntoParts(mesh, split, 0);
    // Ownership is taken before the result is checked, so the parts of a failed split are freed
    // too. The plain pointers in split stay valid for the merge as long as this vector lives.
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    parts.reserve(split.size());
    for (CObjTriMesh* part : split)
        parts.emplace_back(part);
    if (result != 0)
        return;

    int limit = splitLimit;
    // A negative limit keeps only the largest part and its equals: sizes 4000, 900 and 4000 leave
    // both parts of 4000.
    if (limit < 0) {
        limit = 0;
        for (const std::unique_ptr<CObjTriMesh>& part : parts)
            limit = std::max(limit, part->GetNumPoints());
    }
    // A part with exactly this many points stays. Limit 0 gives 5, so a part of 4 points goes,
    // even if it is the largest.
    const int least = std::max(LeastPartPoints, limit);
    int deleted = 0;
    for (const std::unique_ptr<CObjTriMesh>& part : parts) {
        if (part->GetNumPoints() < least) {
            // Emptied, not removed, because split still points to it and is merged whole.
            part->Clear();
            ++deleted;
            continue;
        }
        if (m_bUseNormals == 0)
            meshFunc.OrientNormalsOutward(*part);
        part->DeleteMeshEdges();
    }

    // The mesh is both source and target, so it is cleared only once the parts are ready to be
    // merged back.
    mesh.Clear();
    meshFunc.MergeMeshes(split, mesh);
    if (parts.size() >= 2 && m_pMonitor)
        m_pMonitor->LogFormat("Splitting: deleted %d parts\n", deleted);
}
