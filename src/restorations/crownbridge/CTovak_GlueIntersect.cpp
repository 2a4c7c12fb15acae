#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

constexpr uint32_t HitColour = 0x00D0D0C0u;

const float* Position(const CObjTriMesh& mesh, int vertex) { return &mesh.m_vPoints[vertex].x; }

// Keeps the triangle tags of a mesh while a search uses them as marks, and
// puts them back on every way out.
class SavedTriangleTags {
public:
    explicit SavedTriangleTags(CObjTriMesh& mesh) : m_mesh(mesh)
    {
        m_tags.reserve(mesh.m_vTriangles.size());
        for (CORVAMeshTri& tri : mesh.m_vTriangles) {
            m_tags.push_back(tri.tag);
            tri.tag = 0;
        }
    }
    ~SavedTriangleTags()
    {
        for (size_t i = 0; i < m_tags.size() && i < m_mesh.m_vTriangles.size(); ++i)
            m_mesh.m_vTriangles[i].tag = m_tags[i];
    }
    SavedTriangleTags(const SavedTriangleTags&) = delete;
    SavedTriangleTags& operator=(const SavedTriangleTags&) = delete;

private:
    CObjTriMesh& m_mesh;
    std::vector<int32_t> m_tags;
};

}   // namespace

int CTovak_GlueTool::GetShapeMeshLayout(const CObjTriMesh& mesh)
{
    const int64_t M = CTovak_Tools::GetMeridianCount(mesh);
    const int64_t P = CTovak_Tools::GetRingCount(mesh);
    const int64_t V = mesh.GetNumPoints();
    if (V == M * P)
        return 2;
    if (V == M * (P - 1) + 1)
        return 0;
    if (V == M * (P - 2) + 2)
        return 1;
    return -1;
}

int CTovak_GlueTool::FindEndRingInElement(CObjTriMesh& element, CObjTriMesh& connector)
{
    const int M = CTovak_Tools::GetMeridianCount(connector);
    const int P = CTovak_Tools::GetRingCount(connector);
    if (M < 1 || P < 1 || static_cast<int64_t>(M) * P > connector.GetNumPoints())
        return -1;
    float box[6];
    element.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    auto countInside = [&](int first) {
        int inside = 0;
        for (int m = 0; m < M; ++m) {
            const CORVAPt& p = connector.m_vPoints[first + m];
            if (box[0] < p.x && p.x < box[1] && box[2] < p.y && p.y < box[3] && box[4] < p.z && p.z < box[5])
                ++inside;
        }
        return inside;
    };
    const int firstInside = countInside(0);
    const int lastInside = countInside((P - 1) * M);
    if (m_pMonitor)
        m_pMonitor->LogFormat("points inside of first ring: %d, of last ring: %d\n", firstInside, lastInside);
    if (firstInside == 0 && lastInside == 0)
        return -1;
    return firstInside <= lastInside ? 1 : 0;
}

int CTovak_GlueTool::FindEntryCurves(CObjTriMesh& firstElement, CObjTriMesh& lastElement, CObjTriMesh& connector,
                                     CObjPtCloud& firstCurve, CObjPtCloud& lastCurve, float tolerance, uint8_t firstHit)
{
    if (GetShapeMeshLayout(connector) != 2)
        return -1;
    const int M = CTovak_Tools::GetMeridianCount(connector);
    const int P = CTovak_Tools::GetRingCount(connector);
    if (M < 1 || P < 2)
        return -1;
    CORVAMeshGrid* firstGrid = firstElement.GetMeshGrid(0.5f * firstElement.GetAverageEdgeLength());
    CORVAMeshGrid* lastGrid = lastElement.GetMeshGrid(0.5f * lastElement.GetAverageEdgeLength());
    if (!firstGrid || !lastGrid)
        return -1;

    std::vector<std::vector<CORVAPt>> forward(M), backward(M);
    {
        const SavedTriangleTags firstTags(firstElement);
        const SavedTriangleTags lastTags(lastElement);
        std::vector<CORVAMeshTri*> crossed;
        std::vector<int32_t> locations;
        std::vector<float> crossings;
        // The hit of the step from `from` to `to` on the element: the foot of
        // `to` within the tolerance, else the first crossing of the segment.
        auto step = [&](CObjTriMesh& element, CORVAMeshGrid& grid, const float* from, const float* to, int tag,
                        std::vector<CORVAPt>& hits) {
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            float hit[3];
            if (const CORVAMeshTri* tri = grid.FindNearestTriangle(to, tolerance, s, t, distance, location, false)) {
                m_MathCore.PointFromBarycentric(Position(element, tri->i0), Position(element, tri->i1),
                                                Position(element, tri->i2), s, t, hit);
            } else {
                crossed.clear();
                locations.clear();
                crossings.clear();
                grid.IntersectSegment(from, to, crossed, locations, crossings);
                if (crossed.empty())
                    return;
                std::copy(crossings.begin(), crossings.begin() + 3, hit);
            }
            CORVAPt point = CORVAPt::At(hit, tag);
            point.colour = HitColour;
            hits.push_back(point);
        };
        for (int m = 0; m < M; ++m) {
            for (int j = 0; j + 1 < P; ++j)
                step(lastElement, *lastGrid, Position(connector, j * M + m), Position(connector, (j + 1) * M + m), j,
                     forward[m]);
            if (forward[m].empty()) {
                if (m_pMonitor)
                    m_pMonitor->Log("No intersection of meridian with element1!\n");
                return -1;
            }
            for (int j = P - 1; j >= 1; --j)
                step(firstElement, *firstGrid, Position(connector, j * M + m), Position(connector, (j - 1) * M + m), j,
                     backward[m]);
            if (backward[m].empty()) {
                if (m_pMonitor)
                    m_pMonitor->Log("No intersection of meridian with element2!\n");
                return -1;
            }
        }
    }
    SelectMeridianHits(backward, firstCurve, firstHit);
    SelectMeridianHits(forward, lastCurve, firstHit);
    return 0;
}

int CTovak_GlueTool::SelectMeridianHits(const std::vector<std::vector<CORVAPt>>& hits, CObjPtCloud& curve,
                                        uint8_t firstHit)
{
    const int M = static_cast<int>(hits.size());
    for (int m = 0; m < M; ++m) {
        if (hits[m].empty())
            continue;
        if (firstHit) {
            curve.AddPoint(hits[m].front());
            continue;
        }
        int window[21];
        for (int k = 0; k < 21; ++k) {
            const std::vector<CORVAPt>& list = hits[((m + k - 10) % M + M) % M];
            window[k] = list.empty() ? 0 : list.front().tag;
        }
        std::sort(window, window + 21);
        const int median = window[10];
        const CORVAPt* best = &hits[m].front();
        for (const CORVAPt& hit : hits[m])
            if (std::abs(hit.tag - median) < std::abs(best->tag - median))
                best = &hit;
        curve.AddPoint(*best);
    }
    curve.ComputeBoundingBox();
    return 0;
}

int CTovak_GlueTool::FindValidMeridians(CObjTriMesh& connector, int& firstCorrupt, int& firstValid)
{
    if (GetShapeMeshLayout(connector) != 2)
        return -1;
    const int M = CTovak_Tools::GetMeridianCount(connector);
    if (M < 1)
        return -1;
    firstCorrupt = -1;
    firstValid = -1;
    CObjPtCloud points;
    CORVAMeshFunc meshFunc;
    const int found = meshFunc.FindSelfIntersections(connector, &points);
    if (found < 0)
        return -1;
    if (points.GetNumPoints() == 0)
        return 0;
    std::vector<uint8_t> valid(M, 1);
    const int64_t triangles = connector.GetNumTriangles();
    for (const CORVAPt& point : points.m_vPoints) {
        if (point.tag < 0 || point.tag / 3 >= triangles)
            continue;
        const CORVAMeshTri& tri = connector.m_vTriangles[point.tag / 3];
        const int e = point.tag % 3;
        valid[tri.Corner(e) % M] = 0;
        valid[tri.Corner((e + 1) % 3) % M] = 0;
    }
    if (std::find(valid.begin(), valid.end(), 1) == valid.end())
        return -1;
    // Runs in cyclic order from meridian 1 on, meridian 0 (counted as M) last.
    int bestStart = -1, bestLength = 0;
    for (int i = 1; i <= M; ++i) {
        const int m = i % M;
        if (!valid[m] || valid[(m + M - 1) % M])
            continue;
        int length = 0;
        while (length < M && valid[(m + length) % M])
            ++length;
        if (length > bestLength) {
            bestLength = length;
            bestStart = i;
        }
    }
    if (bestStart < 0)
        return -1;
    const int last = (bestStart + bestLength - 1) % M;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Valid meridians: %d...%d, %d of %d, %.1f%%, min: %.1f%%\n", bestStart, last, bestLength,
                              M, static_cast<double>(100.0f * static_cast<float>(bestLength) / static_cast<float>(M)),
                              60.0);
    firstCorrupt = (last + 1) % M;
    firstValid = bestStart % M;
    return M - bestLength;
}

int32_t CTovak_GlueTool::FindMutualIntersections(CObjTriMesh& A, CObjTriMesh& B, CObjPtCloud* cloud)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    auto stopTimer = [&](const char* label) {
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, label);
    };
    A.EnsureMeshEdges();
    CORVAMeshGrid* grid = B.GetMeshGrid(B.GetAverageEdgeLength());
    if (!grid || A.GetNumTriangles() == 0 || B.GetNumTriangles() == 0) {
        stopTimer("Intersection");
        return 0;
    }
    for (CORVAMeshTri& tri : B.m_vTriangles)
        tri.tag = 0;
    std::vector<CORVAMeshTri*> near;
    const int nA = A.GetNumTriangles();
    for (int a = 0; a < nA; ++a) {
        const CORVAMeshTri& tri = A.m_vTriangles[a];
        const float* corners[3] = {Position(A, tri.i0), Position(A, tri.i1), Position(A, tri.i2)};
        float centre[3], normal[3], radius = 0.0f;
        if (m_MathCore.ComputeCircumcircle(corners[0], corners[1], corners[2], centre, normal, &radius) != 0) {
            // Collinear corners: the circle round the longest edge holds them.
            for (int k = 0; k < 3; ++k)
                centre[k] = (corners[0][k] + corners[1][k] + corners[2][k]) / 3.0f;
            radius = 0.0f;
            for (const float* c : corners)
                radius = std::max(radius, std::sqrt((c[0] - centre[0]) * (c[0] - centre[0]) +
                                                    (c[1] - centre[1]) * (c[1] - centre[1]) +
                                                    (c[2] - centre[2]) * (c[2] - centre[2])));
        }
        near.clear();
        grid->GetTrianglesInRadius(centre[0], centre[1], centre[2], near, radius + 0.01f);
        if (near.empty())
            continue;
        for (int k = 0; k < 3; ++k) {
            const int f = tri.Corner(k), g = tri.Corner((k + 1) % 3);
            int slot = 0;
            if (f > g && A.GetEdgeNeighbour(&tri, k, slot))
                continue;
            for (const CORVAMeshTri* other : near) {
                float triNormal[3] = {other->nx, other->ny, other->nz};
                if (triNormal[0] == 0.0f && triNormal[1] == 0.0f && triNormal[2] == 0.0f)
                    B.ComputeTriangleNormalAt(B.GetTriangleIndex(other), triNormal);
                float hit[3], weights[3];
                if (!m_MathCore.IntersectSegmentTriangleBarycentric(Position(A, f), Position(A, g),
                                                                    Position(B, other->i0), Position(B, other->i1),
                                                                    Position(B, other->i2), triNormal, hit, weights))
                    continue;
                if (!cloud) {
                    stopTimer("Found intersection");
                    return 1;
                }
                cloud->AddPoint(CORVAPt::At(hit));
            }
        }
    }
    stopTimer("Intersection");
    if (cloud && cloud->GetNumPoints() > 0) {
        cloud->ComputeBoundingBox();
        return cloud->GetNumPoints();
    }
    return 0;
}
