// Closest-point and line queries of the mesh.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// The grid queries need a grid; callers build it with the cell size they
// want (GetMeshGrid). Without one, build the usual kind rather than fail.
CORVAMeshGrid* QueryGrid(CObjTriMesh& mesh)
{
    if (mesh.m_pMeshGrid)
        return mesh.m_pMeshGrid.get();
    mesh.ComputeBoundingBox();
    // The cell edge is three average edge lengths, so an average edge of 0.5 gives cells of 1.5.
    // Callers that need another size must have a grid in place before the query.
    return mesh.BuildMeshGrid(3.0f * mesh.GetAverageEdgeLength());
}

}   // namespace

// Tests every triangle without the grid, so the cost of a call grows with the mesh. An empty mesh
// returns null with all outputs untouched. A closest triangle beyond maxDist also returns null,
// but u, v and distance are already written by then and only regionCode is left alone.
CORVAMeshTri* CObjTriMesh::FindClosestTriangle(const float* point, float maxDist, float& u, float& v, float& distance,
                                               int* regionCode)
{
    if (m_vTriangles.empty())
        return nullptr;
    size_t best = 0;
    float bestD2 = 0.0f, bestS = 0.0f, bestT = 0.0f;
    int bestCode = 0;
    for (size_t i = 0; i < m_vTriangles.size(); ++i) {
        const CORVAMeshTri& tri = m_vTriangles[i];
        float s, t;
        int code;
        const float d2 = m_pMathCore->SquaredDistancePointTriangle(point, &m_vPoints[tri.i0].x, &m_vPoints[tri.i1].x,
                                                                   &m_vPoints[tri.i2].x, &s, &t, &code);
        // The first triangle seeds the minimum, so bestD2 needs no large start value. The strict
        // comparison keeps the lowest index on a tie: a point equally far from triangles 4 and 9
        // yields 4.
        if (i == 0 || d2 < bestD2) {
            best = i;
            bestD2 = d2;
            bestS = s;
            bestT = t;
            bestCode = code;
        }
    }
    u = bestS;
    v = bestT;
    distance = std::sqrt(bestD2);
    // A maxDist of zero or less means no limit, and a distance of exactly maxDist is still
    // accepted.
    if (maxDist > 0.0f && maxDist < distance)
        return nullptr;
    if (regionCode)
        *regionCode = bestCode;
    return &m_vTriangles[best];
}

// Lets the grid find the triangle, then turns its u and v into a position. On a miss foot is not
// written, so callers must test the result before reading it.
CORVAMeshTri* CObjTriMesh::FindClosestPoint(const float* point, float maxDist, float* foot)
{
    float u = 0.0f, v = 0.0f, distance = 0.0f;
    int location = 0;
    CORVAMeshTri* tri = QueryGrid(*this)->FindNearestTriangle(point, maxDist, u, v, distance, location, false);
    if (!tri)
        return nullptr;
    m_pMathCore->PointFromBarycentric(&m_vPoints[tri->i0].x, &m_vPoints[tri->i1].x, &m_vPoints[tri->i2].x, u, v, foot);
    return tri;
}

// The three lists run in parallel: hit i owns triangles[i], codes[i] and points[3i] to points[3i +
// 2]. A line through a shared edge or corner can be reported by several triangles; the earliest
// such hit stays and the survivors keep their order. Each hit is compared with the kept ones, so
// the work can grow with the square of the hit count.
void CObjTriMesh::RemoveDuplicateHits(std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& codes,
                                      std::vector<float>& points) const
{
    // Edge codes 1-3 name edge slots 0-2; corner codes 4-6 corners 0-2.
    auto edgeOf = [](const CORVAMeshTri* tri, int code, int32_t& a, int32_t& b) {
        a = tri->Corner(code - 1);
        // The remainder closes the loop: code 3 runs from corner 2 to corner 0.
        b = tri->Corner(code % 3);
    };
    size_t kept = triangles.empty() ? 0 : 1;
    for (size_t i = 1; i < triangles.size(); ++i) {
        const int code = codes[i];
        bool duplicate = false;
        // Codes outside 1 to 6 match neither branch, so those hits are always kept.
        if (code >= 1 && code <= 3) {
            int32_t a, b;
            edgeOf(triangles[i], code, a, b);
            for (size_t j = 0; j < kept && !duplicate; ++j) {
                if (codes[j] < 1 || codes[j] > 3)
                    continue;
                int32_t c, d;
                edgeOf(triangles[j], codes[j], c, d);
                // Neighbours with the same winding run their shared edge in opposite directions,
                // so (5, 9) matches (9, 5). Two hits that name the edge in the same direction both
                // stay.
                duplicate = (c == b && d == a);
            }
        } else if (code >= 4 && code <= 6) {
            const int32_t vertex = triangles[i]->Corner(code - 4);
            // Compares the mesh vertex, not the corner code: code 4 in one triangle and code 6 in
            // another are duplicates when both corners are vertex 7.
            for (size_t j = 0; j < kept && !duplicate; ++j)
                duplicate = codes[j] >= 4 && codes[j] <= 6 && triangles[j]->Corner(codes[j] - 4) == vertex;
        }
        if (duplicate)
            continue;
        triangles[kept] = triangles[i];
        codes[kept] = codes[i];
        std::copy(points.begin() + 3 * i, points.begin() + 3 * i + 3, points.begin() + 3 * kept);
        ++kept;
    }
    triangles.resize(kept);
    codes.resize(kept);
    points.resize(3 * kept);
}

// Works in place on the hit lists, so they come back without duplicates. crossings is scratch and
// is emptied here, while out is appended to and keeps what it held.
void CObjTriMesh::OrderLineCrossings(const float* S, const float* D, std::vector<CORVAMeshTri*>& triangles,
                                     std::vector<int32_t>& codes, std::vector<float>& points, bool rayOnly,
                                     std::vector<std::pair<float, CORVAPt>>& crossings, std::vector<CORVAPt>& out) const
{
    RemoveDuplicateHits(triangles, codes, points);
    crossings.clear();
    crossings.reserve(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        CORVAPt p;
        p.x = points[3 * i];
        p.y = points[3 * i + 1];
        p.z = points[3 * i + 2];
        p.nx = triangles[i]->nx;
        p.ny = triangles[i]->ny;
        p.nz = triangles[i]->nz;
        // The point carries its face's normal and, as tag, the triangle's index, so the source
        // triangle can be found again from the output.
        p.tag = GetTriangleIndex(triangles[i]);
        float t, foot[3];
        m_pMathCore->ProjectPointOnLine(&p.x, S, D, &t, foot);
        // Written as a negation so that a parameter that is not a number is dropped too; t < 0
        // would let it through. A crossing exactly at S, with t = 0, stays.
        if (rayOnly && !(t >= 0.0f))
            continue;
        crossings.emplace_back(t, p);
    }
    // Stable along D: a few by insertion, as a stable sort orders them;
    // many, or any parameter that is not a number, by the stable sort.
    const auto before = [](const std::pair<float, CORVAPt>& a, const std::pair<float, CORVAPt>& b) {
        return a.first < b.first;
    };
    const bool numbers = std::none_of(crossings.begin(), crossings.end(),
                                      [](const std::pair<float, CORVAPt>& c) { return std::isnan(c.first); });
    if (numbers && crossings.size() <= 16) {
        // Swapping only on strictly smaller leaves equal parameters in their order of arrival.
        // With at most 16 entries this takes no more than 120 swaps.
        for (size_t i = 1; i < crossings.size(); ++i)
            for (size_t j = i; j > 0 && before(crossings[j], crossings[j - 1]); --j)
                std::swap(crossings[j], crossings[j - 1]);
    } else {
        std::stable_sort(crossings.begin(), crossings.end(), before);
    }
    for (const auto& c : crossings)
        out.push_back(c.second);
}

void CObjTriMesh::CollectLineCrossings(const float* S, const float* D, CObjPtCloud& cloud, bool rayOnly)
{
    // The grid's working lists of the calling thread, so that a caller
    // casting many lines reuses their room instead of allocating four lists
    // per line.
    CORVAMeshGrid* grid = QueryGrid(*this);
    CORVAMeshGrid::LineLists& lists = grid->ThreadLineLists();
    // The lists still hold the hits of this thread's previous line, so they are emptied before the
    // grid fills them.
    lists.triangles.clear();
    lists.codes.clear();
    lists.points.clear();
    grid->IntersectLineParallel(S, D, lists.triangles, lists.codes, lists.points);
    // Appends to the cloud without clearing it. Several lines cast into one cloud accumulate,
    // sorted within each line only.
    OrderLineCrossings(S, D, lists.triangles, lists.codes, lists.points, rayOnly, lists.crossings, cloud.m_vPoints);
}

// The crossings of line k end up in points from first[k] up to, but not including, first[k + 1].
// starts holds three floats per line, and both output vectors are replaced.
void CObjTriMesh::IntersectAxisLines(int axis, const float* starts, int64_t lines, int threads,
                                     std::vector<CORVAPt>& points, std::vector<int64_t>& first)
{
    // Each thread's crossings one after another, and per line where its own
    // lie (thread, offset and count); then all in line order.
    struct Placed {
        int32_t thread;
        int64_t at, count;
    };
    // The entries start zeroed, so a line whose callback does not run counts as having no
    // crossings. A negative line count is treated as zero.
    std::vector<Placed> placed(static_cast<size_t>(std::max<int64_t>(lines, 0)));
    std::vector<std::vector<CORVAPt>> found(static_cast<size_t>(std::max(1, threads)));
    std::vector<std::vector<std::pair<float, CORVAPt>>> scratch(found.size());
    float D[3] = {0.0f, 0.0f, 0.0f};
    // With a unit direction, the sort parameter is the signed distance from the start along the
    // axis.
    D[axis] = 1.0f;
    QueryGrid(*this)->IntersectAxisLinesParallel(
        axis, starts, lines, threads,
        [&](int64_t k, std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& codes, std::vector<float>& at) {
            // The thread number picks a private result list and scratch list, and each line has
            // its own placed entry, so the callback needs no lock.
            const int thread = omp_get_thread_num();
            std::vector<CORVAPt>& mine = found[static_cast<size_t>(thread)];
            // Taken before the call because OrderLineCrossings appends; the growth afterwards is
            // this line's count.
            const auto before = static_cast<int64_t>(mine.size());
            OrderLineCrossings(starts + 3 * k, D, triangles, codes, at, false, scratch[static_cast<size_t>(thread)],
                               mine);
            placed[static_cast<size_t>(k)] = {thread, before, static_cast<int64_t>(mine.size()) - before};
        });
    // One entry more than there are lines, so the last holds the total. Counts of 2, 0 and 3 give
    // 0, 2, 2, 5; without lines it is a single 0 and points becomes empty.
    first.assign(static_cast<size_t>(std::max<int64_t>(lines, 0)) + 1, 0);
    for (int64_t k = 0; k < lines; ++k)
        first[static_cast<size_t>(k) + 1] = first[static_cast<size_t>(k)] + placed[static_cast<size_t>(k)].count;
    points.resize(static_cast<size_t>(first.back()));
#pragma omp parallel for schedule(static) num_threads(threads) if (lines > 4096)
    for (int64_t k = 0; k < lines; ++k) {
        const Placed& p = placed[static_cast<size_t>(k)];
        if (p.count > 0)
            std::copy_n(found[static_cast<size_t>(p.thread)].begin() + p.at, p.count,
                        points.begin() + first[static_cast<size_t>(k)]);
    }
}

void CObjTriMesh::IntersectLine(const float* S, const float* D, CObjPtCloud& cloud)
{
    CollectLineCrossings(S, D, cloud, false);
}

void CObjTriMesh::IntersectRay(const float* S, const float* D, CObjPtCloud& cloud)
{
    CollectLineCrossings(S, D, cloud, true);
}

// Casts one ray along D and one against it, and returns the distance of the chosen hit. That value
// is not negative even for a hit behind S, so it does not tell the side. If both miss, it returns
// -1 with triangleIndex at -1 and hitPoint unwritten.
float CObjTriMesh::IntersectLineBothDirections(const float* S, const float* D, int& triangleIndex, float* hitPoint)
{
    triangleIndex = -1;
    CORVAMeshGrid* grid = QueryGrid(*this);
    const float back[3] = {-D[0], -D[1], -D[2]};
    int i = -1, j = -1;
    float hitF[3], hitG[3];
    const float f = grid->IntersectRay(S, D, i, hitF, nullptr);
    const float g = grid->IntersectRay(S, back, j, hitG, nullptr);
    if (f < 0.0f && g < 0.0f)
        return -1.0f;
    bool takeBack;
    // If one ray missed, the other wins. If both hit but only one names a triangle, that one wins
    // whatever its distance. Otherwise the nearer wins, and a tie goes to the backward ray: f = 2
    // and g = 0.5 returns 0.5 from behind.
    if (f < 0.0f || g < 0.0f)
        takeBack = g >= 0.0f;
    else if ((i < 0) != (j < 0))
        takeBack = j >= 0;
    else
        takeBack = g <= f;
    triangleIndex = takeBack ? j : i;
    std::copy_n(takeBack ? hitG : hitF, 3, hitPoint);
    return takeBack ? g : f;
}

// Returns the mesh vertex index, not the corner slot. On equal distances the lower slot wins.
int CObjTriMesh::FindNearestCorner(int triangle, const float* point) const
{
    const CORVAMeshTri& tri = m_vTriangles[triangle];
    int nearest = tri.i0;
    float best = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& p = m_vPoints[tri.Corner(k)];
        const float d[3] = {p.x - point[0], p.y - point[1], p.z - point[2]};
        const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (k == 0 || d2 < best) {
            best = d2;
            nearest = tri.Corner(k);
        }
    }
    return nearest;
}

// The vertex query of the grid marks vertices with their tags (and leaves
// them 0): vertex tags must be 0 when these run.
int CObjTriMesh::FitPlaneInRadius(const float* point, float radiusMm, float* normal)
{
    std::vector<CORVAPt*> vertices;
    QueryGrid(*this)->GetVerticesInRadius(point[0], point[1], point[2], vertices, radiusMm);
    // With fewer than five vertices no fit is tried and normal stays as it was.
    if (vertices.size() < 5)
        return -1;
    CCalcFitPlane fit;
    float centre[3];
    return fit.FitPlaneToPointList(vertices, centre, normal);
}

// Averages the stored vertex normals, each with equal weight whatever its distance from the point,
// so they must be current before the call. Returns -1 and leaves normal alone when no vertex is in
// range.
int CObjTriMesh::ComputeMeanNormalInRadius(const float* point, float radiusMm, float* normal)
{
    std::vector<CORVAPt*> vertices;
    QueryGrid(*this)->GetVerticesInRadius(point[0], point[1], point[2], vertices, radiusMm);
    if (vertices.empty())
        return -1;
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt* p : vertices) {
        s[0] += p->nx;
        s[1] += p->ny;
        s[2] += p->nz;
    }
    m_pMathCore->Normalize(s[0], s[1], s[2]);
    std::copy_n(s, 3, normal);
    return 0;
}

namespace {

// The slot (0-2) of the edge between vertices a and b in tri, either
// direction; -1 when tri has no such edge.
int EdgeSlotOf(const CORVAMeshTri& tri, int32_t a, int32_t b)
{
    for (int s = 0; s < 3; ++s) {
        const int32_t u = tri.Corner(s), v = tri.Corner((s + 1) % 3);
        if ((u == a && v == b) || (u == b && v == a))
            return s;
    }
    return -1;
}

}   // namespace

// An edge is coded as 3 × triangle + slot, so 14 is slot 2 of triangle 4. On success both codes
// are rewritten to name the same edges within the returned triangle; on failure they are
// unchanged.
int CObjTriMesh::FindCommonTriangleOfEdges(int32_t& edge1, int32_t& edge2)
{
    const int32_t nT = static_cast<int32_t>(m_vTriangles.size());
    // The sign needs its own test: -1 / 3 is 0 in C++ and would pass as triangle 0.
    if (edge1 < 0 || edge2 < 0 || edge1 / 3 >= nT || edge2 / 3 >= nT)
        return -1;
    const int32_t t1 = edge1 / 3, s1 = edge1 % 3;
    const int32_t t2 = edge2 / 3, s2 = edge2 % 3;
    const CORVAMeshTri& T1 = m_vTriangles[t1];
    const CORVAMeshTri& T2 = m_vTriangles[t2];
    // Edges are compared by their vertices, because the same edge has a different code in each
    // triangle that holds it.
    const int32_t a1 = T1.Corner(s1), b1 = T1.Corner((s1 + 1) % 3);
    const int32_t a2 = T2.Corner(s2), b2 = T2.Corner((s2 + 1) % 3);

    // A triangle holds both edges when it has each vertex pair as an edge.
    auto take = [&](int32_t t) {
        const int k1 = EdgeSlotOf(m_vTriangles[t], a1, b1);
        const int k2 = EdgeSlotOf(m_vTriangles[t], a2, b2);
        if (k1 < 0 || k2 < 0)
            return false;
        // Written only once both slots are known, so a failed attempt leaves the codes intact for
        // the next.
        edge1 = 3 * t + k1;
        edge2 = 3 * t + k2;
        return true;
    };
    if (take(t1))
        return t1;
    if (take(t2))
        return t2;
    // Reached only when neither edge's own triangle holds both, which spares the simple cases the
    // adjacency.
    EnsureMeshEdges();
    const CORVAMeshTri* across1 = m_pMeshEdges->GetNeighbour(t1, s1);
    const CORVAMeshTri* across2 = m_pMeshEdges->GetNeighbour(t2, s2);
    // A third triangle with both edges has to lie across each of them. The null test matters,
    // since two edges without a neighbour would otherwise compare equal.
    if (across1 && across1 == across2) {
        const int32_t t = GetTriangleIndex(across1);
        if (take(t))
            return t;
    }
    return -1;
}
