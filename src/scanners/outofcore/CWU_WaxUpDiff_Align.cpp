// Alignment of a wax-up onto its stump by the part of the wax-up that did not
// change, and the mesh difference: the minuend without what lies on the
// subtrahend.

#include <cmath>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "registration/matching/CORVARegiMatching.h"
#include "scanners/outofcore/CWU_NearTriangles.h"
#include "scanners/outofcore/CWU_WaxUpDiff.h"

namespace {

// The registration of the unchanged part: search radius factor, sample
// points, iterations, pairs at least, two levels.
constexpr float RegistrationFactor = 5.0f;
constexpr int RegistrationSamples = 500;
constexpr int RegistrationIterations = 200;
constexpr int RegistrationMinimumPairs = 15;
constexpr int RegistrationTwoLevels = 0;

// The proximity tests mark the document's meshes; their own triangle tags
// come back on every way out.
class SavedTags {
public:
    explicit SavedTags(CObjTriMesh& mesh) : m_mesh(mesh)
    {
        m_tags.reserve(mesh.m_vTriangles.size());
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            m_tags.push_back(t.tag);
    }
    ~SavedTags()
    {
        for (size_t i = 0; i < m_tags.size() && i < m_mesh.m_vTriangles.size(); ++i)
            m_mesh.m_vTriangles[i].tag = m_tags[i];
    }
    SavedTags(const SavedTags&) = delete;
    SavedTags& operator=(const SavedTags&) = delete;

private:
    CObjTriMesh& m_mesh;
    std::vector<int32_t> m_tags;
};

}   // namespace

int CWU_WaxUpDiff::RegisterWaxUp(CObjTriMesh& waxUp, CObjTriMesh& stump, CObjTriMesh& result, float maxDifference)
{
    if (!(maxDifference > 0.0f) || waxUp.m_vTriangles.empty() || stump.m_vTriangles.empty())
        return Failed;
    ScopedStopwatch stopwatch(m_pMonitor, "Align Wax-Up");
    const SavedTags waxTags(waxUp);
    const CWU_NearTriangles near(stump, maxDifference);
    const int n = waxUp.GetNumTriangles();
    // Each triangle is tested on its own: any thread count tags alike.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAMeshTri& t = waxUp.m_vTriangles[i];
        t.tag = near.IsNear(t, waxUp, CWU_NearTriangles::AnyNormal) == 1 ? 0 : -1;
    }
    CObjTriMesh overlapPart;
    waxUp.CopyWithoutDeletedTriangles(overlapPart);

    const float overlap = static_cast<float>(overlapPart.GetNumTriangles()) /
                          static_cast<float>(waxUp.GetNumTriangles());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Overlap: %f%%\n", 100.0f * overlap);
    if (overlap < MinimumOverlap) {
        stopwatch.Cancel();
        return Failed;
    }

    CORVARegiMatching matching;
    float averageDistance = 0.0f;
    int pairs = 0;
    float R[9], t[3];
    if (matching.RegisterClouds(&stump, {&overlapPart}, RegistrationFactor, RegistrationSamples, RegistrationIterations,
                                RegistrationMinimumPairs, RegistrationTwoLevels, averageDistance, pairs, R, t) != 0) {
        stopwatch.Cancel();
        return Failed;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Registration result: %f mm, %d corresponding points\n", averageDistance, pairs);
    CORVAMeshFunc().TransformCopyParallel(waxUp, result, R, t);
    return Ok;
}

int CWU_WaxUpDiff::SubtractMesh(CObjTriMesh& minuend, CObjTriMesh& subtrahend, CObjTriMesh& result, float distance,
                                float angle, int minimumSize)
{
    if (minuend.m_vTriangles.empty() || subtrahend.m_vTriangles.empty() || !std::isfinite(angle) ||
        !std::isfinite(distance))
        return Failed;
    const float k = std::cos(angle);
    // The whole subtrahend counts, whatever its tags.
    const CWU_NearTriangles near(subtrahend, distance);

    CObjTriMesh source = minuend;
    CObjTriMesh refined;
    if (CORVARefineMesh().RefineToEdgeLength(source, refined, RefineFactor * source.GetAverageEdgeLength(), nullptr) !=
        0)
        return Failed;
    const int n = refined.GetNumTriangles();
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAMeshTri& t = refined.m_vTriangles[i];
        t.tag = near.IsNear(t, refined, k) == 1 ? -1 : 0;
    }
    CObjTriMesh kept;
    refined.CopyWithoutDeletedTriangles(kept);
    result.Clear();
    if (!kept.m_vTriangles.empty() && CORVAMeshFunc().RemoveSmallParts(kept, result, minimumSize) < 0)
        return Failed;
    if (result.m_vTriangles.empty())
        return Failed;
    result.ComputeBoundingBox();
    return Ok;
}
