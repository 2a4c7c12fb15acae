/*
 * Small groups of vertices that stick out from their surroundings are found and smoothed, while
 * larger connected features are left alone. PyramidFilter marks feature vertices in the point
 * tags, GrowFeatureGroup spreads a group number over connected ones, and the group sizes decide
 * which vertices go to SmoothMeshOnSurface. The tags of the input mesh are the shared state
 * between these steps, so their earlier values are lost.
 */
#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SmootherSupport.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"

using orvena::mesh::smoothing::BuildOneRing;
using orvena::mesh::smoothing::OneRing;

namespace {

// Vertex tags during the filter: 0 ordinary, -1 feature not yet grouped,
// else the feature's group number (from 0).
constexpr int32_t UngroupedFeatureTag = -1;

}   // namespace

// Flood fill with an explicit stack instead of recursion, so large groups cannot exhaust the call
// stack. The caller must tag the seed with the group number before pushing it. The returned size
// includes the seed.
int CORVASmoother::GrowFeatureGroup(CObjTriMesh& mesh, int group, std::vector<CORVAPt*>& stack)
{
    CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    std::vector<CORVAPt*> neighbours;
    int size = 0;
    while (!stack.empty()) {
        CORVAPt* p = stack.back();
        stack.pop_back();
        ++size;
        const int v = orvena::mesh::smoothing::PointIndex(mesh, p);
        if (v < 0 || !edges)
            continue;
        neighbours.clear();
        edges->GetNeighbourVertices(v, neighbours);
        for (CORVAPt* q : neighbours)
            if (q->tag == UngroupedFeatureTag) {
                // Tagging at the moment of pushing keeps a point reachable from several neighbours
                // from being pushed and counted twice.
                q->tag = group;
                stack.push_back(q);
            }
    }
    return size;
}

int CORVASmoother::PyramidFilter(CObjTriMesh& input, float height, int maxGroupSize, CObjTriMesh& output)
{
    const bool valid = orvena::mesh::HasValidCorners(input);
    const float average = valid ? input.GetAverageEdgeLength() : input.m_fAverageEdgeLength;
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("Pyramid filter: dist = %.3f, dist fac = %.1f, #max connected = %d\n", height,
                                  height / average, maxGroupSize));
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;

    OneRing ring;
    BuildOneRing(input, ring);
    const int nP = input.GetNumPoints();
    for (CORVAPt& p : input.m_vPoints)
        p.tag = 0;

    std::vector<CORVAPt*> features;
    for (int v = 0; v < nP; ++v) {
        const int count = ring.Count(v);
        if (count == 0)
            continue;
        float c[3] = {0.0f, 0.0f, 0.0f};
        const int32_t* n = ring.Begin(v);
        for (int k = 0; k < count; ++k) {
            const CORVAPt& q = input.m_vPoints[n[k]];
            c[0] += q.x;
            c[1] += q.y;
            c[2] += q.z;
        }
        for (float& x : c)
            x /= static_cast<float>(count);
        CORVAPt& p = input.m_vPoints[v];
        const float pos[3] = {p.x, p.y, p.z};
        const float normal[3] = {p.nx, p.ny, p.nz};
        // Measures the vertex against the plane through its neighbours' mean, perpendicular to its
        // own normal. A vertex 0.5 above that mean along its normal is a feature for a height of
        // 0.4, but not for 0.6.
        if (m_pMathCore->DistancePointPlane(pos, c, normal) >= height) {
            p.tag = UngroupedFeatureTag;
            // These pointers refer into the input's point vector, which must not be resized until
            // the smoothing call has used them.
            features.push_back(&p);
        }
    }
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("#feature points = %d\n", static_cast<int>(features.size())));

    std::vector<int> groupSizes;
    std::vector<CORVAPt*> stack;
    for (CORVAPt* p : features) {
        if (p->tag != UngroupedFeatureTag)
            continue;
        const int group = static_cast<int>(groupSizes.size());
        p->tag = group;
        stack.assign(1, p);
        const int size = GrowFeatureGroup(input, group, stack);
        groupSizes.push_back(size);
    }
    if (m_pMonitor) {
        m_pMonitor->StopTimer(timer, "Analyzing");
    }
    const int smoothTimer = m_pMonitor ? m_pMonitor->StartTimer() : 0;

    std::vector<CORVAPt*> movable;
    // By now every feature carries a group number, so its tag is a valid index. With maxGroupSize
    // 3 a spike of two vertices is smoothed, while a ridge of 40 connected ones keeps its shape.
    for (CORVAPt* p : features)
        if (groupSizes[p->tag] <= maxGroupSize)
            movable.push_back(p);
    SmoothMeshOnSurface(input, output, PyramidSmoothingPasses, &movable);
    if (m_pMonitor)
        m_pMonitor->StopTimer(smoothTimer, "Smoothing");
    return 0;
}
