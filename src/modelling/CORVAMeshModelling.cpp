// The local adaptive remesher: neighbour table, brush region flood,
// smoothing, and the collapse and split passes over the region.
#include "modelling/CORVAMeshModelling.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <tuple>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAPriorityQueue.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

using orvena::objects::MeshLoopThreads;

// A half-edge code is 3 * triangle + corner, so code / 3 gives the triangle and code % 3 the
// corner where the edge starts. The step stays inside the triangle: Next(7) is 7 - 1 + 2 = 8, and
// Next(8) is 8 - 2 + 0 = 6.
inline int32_t Next(int32_t code) { return code - code % 3 + (code % 3 + 1) % 3; }
// Adding 2 modulo 3 steps back without a negative remainder: Previous(6) is 6 - 0 + 2 = 8.
inline int32_t Previous(int32_t code) { return code - code % 3 + (code % 3 + 2) % 3; }

// Half-edge e of a triangle runs from corner e to corner (e + 1) % 3, so the corner that faces it
// is (e + 2) % 3. The collapse and split passes below rely on this numbering.
inline int32_t StartVertex(const CObjTriMesh& mesh, int32_t code)
{
    return mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3);
}
inline int32_t EndVertex(const CObjTriMesh& mesh, int32_t code)
{
    return mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner((code % 3 + 1) % 3);
}

// The tag means different things by pass. The flood uses -1 for not reached and 1 for reached. The
// collapse uses -1 for deleted, 0 for live outside the region, and i + 1 for the triangle at place
// i of the region list.
inline int32_t& TriTag(CObjTriMesh& mesh, int32_t t) { return mesh.m_vTriangles[static_cast<size_t>(t)].tag; }
inline int32_t TriTag(const CObjTriMesh& mesh, int32_t t) { return mesh.m_vTriangles[static_cast<size_t>(t)].tag; }

// Squared length of a half-edge, in single precision.
inline float SquaredLength(const CObjTriMesh& mesh, int32_t code)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(StartVertex(mesh, code))];
    const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(EndVertex(mesh, code))];
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    // No root is taken, so callers compare this with a squared limit.
    return dx * dx + dy * dy + dz * dz;
}

// The end of the fan code's edge that is not `v`.
inline int32_t OtherEnd(const CObjTriMesh& mesh, int32_t code, int32_t v)
{
    // Expects `v` to be one end of the edge. The fan lists hold half-edges that start at the
    // vertex as well as ones that end there, hence the test of both ends.
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(code / 3)];
    const int32_t w = tri.Corner(code % 3);
    return w == v ? tri.Corner((code % 3 + 1) % 3) : w;
}

// The bits that survive when the flood clears the marks of vertices outside the selection.
constexpr int32_t kMarksMask = CORVAMeshModelling::FeatureBit;
constexpr size_t kRegionGrain = 32768;
constexpr size_t kSmoothGrain = 4096;

}   // namespace

// Constant-time membership test. The tag is a 1-based place in the list, and the entry found there
// must name the triangle again, so a tag left over from another use does not pass by accident.
// With region {12, 40}, triangle 40 must carry tag 2, because region[1] is 40.
bool CORVAMeshModelling::IsRegionTriangle(const std::vector<int32_t>& region, const CObjTriMesh& mesh, int triangle)
{
    const int32_t tag = TriTag(mesh, triangle);
    return tag > 0 && static_cast<size_t>(tag) <= region.size() && region[static_cast<size_t>(tag - 1)] == triangle;
}

// ---- table and selection -------------------------------------------------------------------

void CORVAMeshModelling::BuildNeighbourTable(CObjTriMesh& mesh)
{
    // Entry 3 * t + e holds the code of the half-edge on the other side of edge e, or -1 at a
    // border. If edge 1 of triangle 4 meets edge 2 of triangle 9, entry 13 holds 29 and entry 29
    // holds 13.
    const int nT = mesh.GetNumTriangles();
    m_vNeighbours.assign(3 * static_cast<size_t>(nT), -1);
    mesh.EnsureMeshEdges();
    for (int t = 0; t < nT; ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // Zero counts as live in the passes, which read a negative tag as deleted.
        tri.tag = 0;
        for (int e = 0; e < 3; ++e) {
            int slot = -1;
            const CORVAMeshTri* other = mesh.GetEdgeNeighbour(&tri, e, slot);
            if (other && slot >= 0)
                m_vNeighbours[3 * static_cast<size_t>(t) + e] = 3 * mesh.GetTriangleIndex(other) + slot;
        }
    }
    // An edge of more than two triangles (or two oriented against each
    // other) gives entries that do not pair up; the passes would rewire
    // through them into a broken mesh, so such an edge counts as a border.
    for (size_t c = 0; c < m_vNeighbours.size(); ++c) {
        const int32_t n = m_vNeighbours[c];
        if (n < 0)
            continue;
        // Both directions must agree: the partner's entry leads back here, and the two half-edges
        // run opposite ways between the same two vertices.
        const bool paired = m_vNeighbours[static_cast<size_t>(n)] == static_cast<int32_t>(c) &&
                            StartVertex(mesh, static_cast<int32_t>(c)) == EndVertex(mesh, n) &&
                            EndVertex(mesh, static_cast<int32_t>(c)) == StartVertex(mesh, n);
        if (!paired)
            m_vNeighbours[c] = -1;
    }
    // The rule the fan walks and the rewiring depend on: wherever entry c holds n >= 0, entry n
    // holds c.
    for (size_t c = 0; c < m_vNeighbours.size(); ++c) {
        const int32_t n = m_vNeighbours[c];
        if (n >= 0 && m_vNeighbours[static_cast<size_t>(n)] != static_cast<int32_t>(c))
            m_vNeighbours[c] = -1;
    }
}

// Depth-first flood over the neighbour table. The caller must have set the tags of triangles that
// may be entered to -1. A neighbour is entered only if one of its corners carries SelectedBit;
// triangles already on the stack at the start are taken without that test.
void CORVAMeshModelling::GrowSelection(CObjTriMesh& mesh, std::vector<int32_t>& stack, std::vector<int32_t>* reached)
{
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        // A triangle is tagged when popped, not when pushed, so two neighbours can both push it.
        // The tag test keeps the second visit from listing it twice.
        if (reached && TriTag(mesh, t) != 1)
            reached->push_back(t);
        TriTag(mesh, t) = 1;
        for (int e = 0; e < 3; ++e) {
            const int32_t n = m_vNeighbours[3 * static_cast<size_t>(t) + e];
            if (n < 0)
                continue;
            const int32_t t2 = n / 3;
            if (TriTag(mesh, t2) != -1)
                continue;
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t2)];
            for (int k = 0; k < 3; ++k)
                if (mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))].tag & SelectedBit) {
                    stack.push_back(t2);
                    break;
                }
        }
    }
}

// Limits the selection to the piece connected to `start`: tags are reset, the flood runs, then
// vertices of triangles it did not reach lose their marks. On return the triangle tags are 1 for
// reached and -1 for the rest, which ReportSelectionBorder reads.
void CORVAMeshModelling::SelectConnectedTriangles(CObjTriMesh& mesh, int start, std::vector<int32_t>* flooded)
{
    if (flooded)
        flooded->clear();
    const int nT = mesh.GetNumTriangles();
    // The table must have been built for the present triangle count. Otherwise nothing is tagged
    // or cleared and `flooded` comes back empty.
    if (start < 0 || start >= nT || m_vNeighbours.size() != 3 * static_cast<size_t>(nT))
        return;
    CORVAMeshTri* tris = mesh.m_vTriangles.data();
#pragma omp parallel for schedule(static) num_threads(MeshLoopThreads(static_cast <size_t>(nT)))
    for (int t = 0; t < nT; ++t)
        tris[t].tag = -1;
    std::vector<int32_t> stack{start};
    GrowSelection(mesh, stack, flooded);
    // The flood lists triangles in stack order. Sorting gives the ascending order that makes the
    // sums in the smoothing repeatable.
    if (flooded)
        std::sort(flooded->begin(), flooded->end());
    // Several threads may clear one vertex; the AND makes their writes one
    // well-defined update each.
    CORVAPt* points = mesh.m_vPoints.data();
#pragma omp parallel for schedule(static) num_threads(MeshLoopThreads(static_cast <size_t>(nT)))
    // One unreached triangle is enough to clear a vertex, even if reached triangles use it too, as
    // where two sheets touch only in a point.
    for (int t = 0; t < nT; ++t) {
        if (tris[t].tag >= 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            // Most vertices carry no marks: a read then spares the locked write.
            std::atomic_ref<int32_t> tag(points[tris[t].Corner(k)].tag);
            if (tag.load(std::memory_order_relaxed) & ~kMarksMask)
                tag.fetch_and(kMarksMask, std::memory_order_relaxed);
        }
    }
}

// Run this after SelectConnectedTriangles: a flooded triangle can have lost its last selected
// corner in the clearing, and the start triangle may have had none at all. The order of `flooded`
// is kept, so a sorted input gives a sorted region.
std::vector<int32_t> CORVAMeshModelling::SelectedRegion(const CObjTriMesh& mesh, const std::vector<int32_t>& flooded)
{
    std::vector<int32_t> region;
    for (int32_t t : flooded) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // OR-ing the three tags lets one test answer whether at least one corner is selected.
        if ((mesh.m_vPoints[static_cast<size_t>(tri.i0)].tag | mesh.m_vPoints[static_cast<size_t>(tri.i1)].tag |
             mesh.m_vPoints[static_cast<size_t>(tri.i2)].tag) &
            SelectedBit)
            region.push_back(t);
    }
    return region;
}

// ---- smoothing -----------------------------------------------------------------------------

void CORVAMeshModelling::SmoothSelectedRegion(CObjTriMesh& mesh, const std::vector<int32_t>& list, float factor,
                                              int iterations, const std::vector<int32_t>* region)
{
    // Averages the listed vertices with their neighbours in a compact copy of the positions, then
    // moves each mesh vertex part of the way to its result. If `region` is given it must hold the
    // triangles around the listed vertices: one left out adds nothing to the averages and keeps
    // its old normal.
    const int nP = mesh.GetNumPoints();
    const int nT = mesh.GetNumTriangles();
    // Indices that name no vertex are left out.
    std::vector<int32_t> valid;
    const bool allValid = std::all_of(list.begin(), list.end(), [nP](int32_t v) { return v >= 0 && v < nP; });
    if (!allValid)
        std::copy_if(list.begin(), list.end(), std::back_inserter(valid), [nP](int32_t v) { return v >= 0 && v < nP; });
    const std::vector<int32_t>& listed = allValid ? list : valid;
    const size_t n = listed.size();
    if (n == 0)
        return;
    // Maps a vertex to its place in `all`, with -1 for not seen yet. Listed vertices take places
    // below n and the ring takes places from n on, so comparing a place with n tells movable from
    // fixed. A vertex listed twice keeps its first place.
    std::vector<int32_t> position(static_cast<size_t>(nP), -1);
    for (size_t i = 0; i < n; ++i)
        if (listed[i] >= 0 && listed[i] < nP && position[static_cast<size_t>(listed[i])] < 0)
            position[static_cast<size_t>(listed[i])] = static_cast<int32_t>(i);

    // Triangles with a listed vertex, ascending (per-thread lists joined in thread order).
    std::vector<int32_t> collected;
    if (region) {
        collected = *region;
    } else {
        // The static schedule hands the threads consecutive blocks in thread order, so joining the
        // parts gives the same ascending list whatever the thread count.
        const int threads = MeshLoopThreads(static_cast<size_t>(nT), kRegionGrain);
        std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
        const CORVAMeshTri* tris = mesh.m_vTriangles.data();
#pragma omp parallel num_threads(threads)
        {
            std::vector<int32_t>& mine = parts[static_cast<size_t>(omp_get_thread_num())];
            mine.reserve(n);
#pragma omp for schedule(static)
            for (int t = 0; t < nT; ++t)
                if (position[tris[t].i0] >= 0 || position[tris[t].i1] >= 0 || position[tris[t].i2] >= 0)
                    mine.push_back(t);
        }
        for (const auto& part : parts)
            collected.insert(collected.end(), part.begin(), part.end());
    }

    // The ring: vertices of those triangles not in the list, fixed.
    std::vector<int32_t> all(listed.begin(), listed.end());
    for (int32_t t : collected) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            // Setting the place at once keeps a ring vertex shared by several triangles from being
            // added again.
            if (position[static_cast<size_t>(v)] < 0) {
                position[static_cast<size_t>(v)] = static_cast<int32_t>(all.size());
                all.push_back(v);
            }
        }
    }
    const size_t m = all.size();
    // `work` holds listed and ring positions, `next` only the listed ones. Copying `next` back
    // therefore overwrites the first 3 * n floats and leaves the ring where it was.
    std::vector<float> work(3 * m), next(3 * n);
    for (size_t i = 0; i < m; ++i) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(all[i])];
        work[3 * i] = p.x;
        work[3 * i + 1] = p.y;
        work[3 * i + 2] = p.z;
    }

    // For each listed vertex, the positions (in `all`) of the two other
    // corners of each incident triangle, in ascending triangle order: the
    // sums then come out the same on any number of threads.
    std::vector<int32_t> offsets(n + 1, 0), others;
    // First of two passes: count the incident triangles of each listed vertex, one slot further
    // on, so that the running sum turns counts into start offsets. Counts 2 and 3 give offsets 0,
    // 2, 5, and `others` gets 2 * 5 = 10 entries.
    for (int32_t t : collected) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t p = position[static_cast<size_t>(tri.Corner(k))];
            if (p < static_cast<int32_t>(n) && tri.Corner(k) == listed[static_cast<size_t>(p)])
                ++offsets[static_cast<size_t>(p) + 1];
        }
    }
    for (size_t i = 0; i < n; ++i)
        offsets[i + 1] += offsets[i];
    others.resize(2 * static_cast<size_t>(offsets[n]));
    {
        // Write cursors are a separate copy, because `offsets` is still needed as the range bounds
        // in the iterations. The last offset is an end, not a start, and is left out.
        std::vector<int32_t> fill(offsets.begin(), offsets.end() - 1);
        for (int32_t t : collected) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            for (int k = 0; k < 3; ++k) {
                const int32_t p = position[static_cast<size_t>(tri.Corner(k))];
                if (p < static_cast<int32_t>(n) && tri.Corner(k) == listed[static_cast<size_t>(p)]) {
                    const size_t at = 2 * static_cast<size_t>(fill[static_cast<size_t>(p)]++);
                    others[at] = position[static_cast<size_t>(tri.Corner((k + 1) % 3))];
                    others[at + 1] = position[static_cast<size_t>(tri.Corner((k + 2) % 3))];
                }
            }
        }
    }

    const int threads = MeshLoopThreads(n, kSmoothGrain);
    const int count = static_cast<int>(n);
    for (int it = 0; it < iterations; ++it) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int i = 0; i < count; ++i) {
            // The vertex itself has weight 2, and each incident triangle adds its two other
            // corners with weight 1. In a closed fan each neighbour lies in two triangles and so
            // also weighs 2: with six triangles the divisor is 2 + 6 * 2 = 14. A vertex without
            // triangles is divided back to its own position.
            float s[3] = {2.0f * work[3 * i], 2.0f * work[3 * i + 1], 2.0f * work[3 * i + 2]};
            float c = 2.0f;
            for (int32_t j = offsets[i]; j < offsets[i + 1]; ++j) {
                const size_t u = static_cast<size_t>(others[2 * static_cast<size_t>(j)]);
                const size_t w = static_cast<size_t>(others[2 * static_cast<size_t>(j) + 1]);
                for (int d = 0; d < 3; ++d)
                    s[d] += work[3 * u + d] + work[3 * w + d];
                c += 2.0f;
            }
            for (int d = 0; d < 3; ++d)
                next[3 * i + d] = s[d] / c;
        }
        // Results go in only after the whole sweep, so each average reads positions of the
        // previous iteration and does not depend on thread timing.
        std::copy(next.begin(), next.end(), work.begin());
    }

    CORVAPt* points = mesh.m_vPoints.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < count; ++i) {
        CORVAPt& p = points[listed[static_cast<size_t>(i)]];
        // A vertex listed twice moves once, at its first place.
        if (position[static_cast<size_t>(listed[static_cast<size_t>(i)])] != i)
            continue;
        // The tag's weight part becomes a fraction with a floor of 0.1 and a cap of 1, then is
        // scaled by `factor`. A weight of 5000 with factor 0.5 gives (0.5 + 0.1) * 0.5 = 0.3, so
        // the vertex goes 30% of the way to its average.
        const float w = std::min(1.0f, static_cast<float>(p.tag & WeightMask) / 10000.0f + 0.1f) * factor;
        p.x += (work[3 * static_cast<size_t>(i)] - p.x) * w;
        p.y += (work[3 * static_cast<size_t>(i) + 1] - p.y) * w;
        p.z += (work[3 * static_cast<size_t>(i) + 2] - p.z) * w;
    }
    // Covers ring triangles too, since a triangle with just one moved corner also turns.
    mesh.UpdateNormalsOfTriangles(collected);
}

// ---- adapting edge lengths -----------------------------------------------------------------

void CORVAMeshModelling::AdaptEdgeLengths(CObjTriMesh& mesh, std::vector<int32_t>& list, float minimum, float maximum,
                                          const std::vector<int32_t>* given)
{
    // A limit that is zero, negative or NaN switches its pass off. Written as !(x > 0) because a
    // plain x <= 0 would be false for NaN.
    if (!(minimum > 0.0f) && !(maximum > 0.0f))
        return;
    const int nP = mesh.GetNumPoints();
    const int nT = mesh.GetNumTriangles();
    // Only the size is compared, so a caller that rewires triangles without changing their number
    // has to keep the table up to date itself.
    if (m_vNeighbours.size() != 3 * static_cast<size_t>(nT))
        BuildNeighbourTable(mesh);
    std::vector<uint8_t> inList(static_cast<size_t>(nP), 0);
    for (int32_t v : list)
        if (v >= 0 && v < nP)
            inList[static_cast<size_t>(v)] = 1;

    // The passes edit this list in place, so a given region is copied and the caller's own stays
    // as it was.
    std::vector<int32_t> region;
    if (given) {
        region = *given;
    } else {
        const int threads = MeshLoopThreads(static_cast<size_t>(nT), kRegionGrain);
        std::vector<std::vector<int32_t>> parts(static_cast<size_t>(threads));
        const CORVAMeshTri* tris = mesh.m_vTriangles.data();
#pragma omp parallel num_threads(threads)
        {
            std::vector<int32_t>& mine = parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
            for (int t = 0; t < nT; ++t)
                if (inList[tris[t].i0] || inList[tris[t].i1] || inList[tris[t].i2])
                    mine.push_back(t);
        }
        for (const auto& part : parts)
            region.insert(region.end(), part.begin(), part.end());
    }

    // The collapse renumbers triangles when it fills gaps and corrects `region` as it goes. The
    // split then starts from indices and neighbour entries that match the smaller mesh.
    if (minimum > 0.0f)
        CollapseShortEdges(mesh, region, minimum);
    if (maximum > 0.0f)
        SplitLongEdges(mesh, region, maximum);

    // The old list may name vertices that were merged away and lacks the new midpoints, so it is
    // rebuilt from the region. It now holds all corners of the region once each, including those
    // that were not listed before. Merged vertices stay in the point array without a triangle, so
    // vertex indices do not shift.
    list.clear();
    inList.assign(static_cast<size_t>(mesh.GetNumPoints()), 0);
    for (int32_t t : region) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            if (!inList[static_cast<size_t>(v)]) {
                inList[static_cast<size_t>(v)] = 1;
                list.push_back(v);
            }
        }
    }
}

// ---- collapse ------------------------------------------------------------------------------

int CORVAMeshModelling::CollectVertexFan(int32_t code, std::vector<int32_t>& list, bool* cut, bool* open) const
{
    // Lists the half-edges touching the start vertex of `code`, two per triangle. The walk crosses
    // to the neighbour, whose half-edge ends at the vertex, and Next of that starts there again. A
    // closed fan of six triangles gives 12 codes. Codes are appended without clearing the list,
    // and the return value is its whole length.
    if (cut)
        *cut = false;
    if (open)
        *open = false;
    list.push_back(code);
    bool* openFan = open;
    int32_t current = code;
    bool walkBack = false;
    int steps = 0;
    for (;;) {
        // Bounds the walk, so a fan that does not come back to `code` cannot loop forever. `cut`
        // tells the caller that the list may be incomplete.
        if (steps == FanStepLimit) {
            walkBack = true;
            if (cut)
                *cut = true;
            break;
        }
        ++steps;
        const int32_t b = m_vNeighbours[static_cast<size_t>(current)];
        if (b < 0) {
            walkBack = true;
            if (openFan)
                *openFan = true;
            break;
        }
        list.push_back(b);
        current = Next(b);
        // Back at the start: the last half-edge added is the start triangle's other one, so its
        // pair is complete.
        if (current == code)
            break;
        list.push_back(current);
    }
    if (walkBack) {
        // The forward walk ended early, so the other side is collected from the start triangle's
        // half-edge that ends at the vertex, turning the opposite way. The two codes of a triangle
        // passed on the way stay next to each other, which callers use to handle it only once.
        list.push_back(Previous(code));
        int k = 0;
        for (; k < FanStepLimit; ++k) {
            const int32_t c = m_vNeighbours[static_cast<size_t>(list.back())];
            if (c < 0)
                break;
            list.push_back(c);
            list.push_back(Previous(c));
        }
        if (k == FanStepLimit && cut)
            *cut = true;
    }
    return static_cast<int>(list.size());
}

// Tests how far the triangle's normal would turn if corner `v` moved to `p`, without changing the
// mesh. It compares with the stored normal, so that must be current and of unit length. The limit
// is in radians. A triangle without `v` does not change and passes.
bool CORVAMeshModelling::IsNormalTurnAcceptable(const CObjTriMesh& mesh, int triangle, int32_t v, const float* p,
                                                float limit) const
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    const int slot = tri.CornerSlot(v);
    if (slot < 0)
        return true;
    float corners[3][3];
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
        corners[k][0] = q.x;
        corners[k][1] = q.y;
        corners[k][2] = q.z;
    }
    corners[slot][0] = p[0];
    corners[slot][1] = p[1];
    corners[slot][2] = p[2];
    float moved[3];
    m_pMathCore->ComputeTriangleNormal(corners[0], corners[1], corners[2], moved);
    const float stored[3] = {tri.nx, tri.ny, tri.nz};
    // Rounding can push the product of two unit vectors just past 1, where acos returns NaN and
    // the comparison would reject a triangle that did not turn at all.
    const float dot = std::clamp(stored[0] * moved[0] + stored[1] * moved[1] + stored[2] * moved[2], -1.0f, 1.0f);
    return std::acos(dot) <= limit;
}

// Decides whether edge a-b can shrink to its midpoint without flipping a triangle or breaking the
// topology. Vertices a and b may have no common neighbour besides c and d, the corners facing the
// edge in its two triangles. Changes nothing, so a refusal needs no undo.
bool CORVAMeshModelling::CanCollapseEdge(CObjTriMesh& mesh, int32_t h)
{
    const int32_t t = h / 3;
    const int e = h % 3;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const int32_t a = tri.Corner(e), b = tri.Corner((e + 1) % 3), c = tri.Corner((e + 2) % 3);
    const CORVAPt& pa = mesh.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& pb = mesh.m_vPoints[static_cast<size_t>(b)];
    // Tag 1 is the mark CollapseShortEdges sets on vertices that must not move.
    if (pa.tag == 1 || pb.tag == 1)
        return false;
    const float mid[3] = {(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f};

    // On a border edge d stays -1, which matches no vertex index in the comparisons below.
    int32_t t2 = -1, d = -1;
    const int32_t n = m_vNeighbours[static_cast<size_t>(h)];
    if (n >= 0) {
        t2 = n / 3;
        if (TriTag(mesh, t2) >= 0)
            d = mesh.m_vTriangles[static_cast<size_t>(t2)].Corner((n % 3 + 2) % 3);
    }

    std::vector<int32_t> fan;
    bool cut = false;
    CollectVertexFan(h, fan, &cut);
    // A fan walked only in part could not be rewired completely.
    if (cut)
        return false;
    std::vector<int32_t> further;
    int32_t previous = -1;
    for (int32_t x : fan) {
        const int32_t ti = x / 3;
        const bool live = TriTag(mesh, ti) >= 0;
        // Triangles t and t2 vanish in the collapse, so their turn does not matter. `previous`
        // skips the second code of the same triangle.
        if (ti != previous && ti != t && ti != t2 && live && !IsNormalTurnAcceptable(mesh, ti, a, mid, MaxNormalTurn))
            return false;
        previous = ti;
        if (!live)
            continue;
        const int32_t w = OtherEnd(mesh, x, a);
        // Two triangles that share an edge at a both report its far end, usually one after the
        // other, hence the check of the last entry. A duplicate that slips through does no harm to
        // the search below.
        if (w < 0 || w == b || w == c || w == d || (!further.empty() && further.back() == w))
            continue;
        further.push_back(w);
    }
    fan.clear();
    // The next half-edge of the triangle starts at b, so this collects b's fan.
    CollectVertexFan(3 * t + (e + 1) % 3, fan, &cut);
    if (cut)
        return false;
    if (further.empty()) {
        // a's only neighbours are b, c and d. The collapse merely removes a,
        // unless b has no others either: then the two make a closed piece of
        // four vertices, which would fold into a doubled triangle.
        for (int32_t x : fan) {
            if (TriTag(mesh, x / 3) < 0)
                continue;
            const int32_t w = OtherEnd(mesh, x, b);
            if (w >= 0 && w != a && w != c && w != d)
                return true;
        }
        return false;
    }
    // binary_search below needs ascending order.
    std::sort(further.begin(), further.end());
    previous = -1;
    for (int32_t x : fan) {
        const int32_t ti = x / 3;
        if (TriTag(mesh, ti) < 0)
            continue;
        if (ti != previous && ti != t && ti != t2 && !IsNormalTurnAcceptable(mesh, ti, b, mid, MaxNormalTurn))
            return false;
        previous = ti;
        const int32_t w = OtherEnd(mesh, x, b);
        // A vertex w joined to both a and b outside the two triangles blocks the collapse: edges
        // a-w and b-w would become one edge with more than two triangles on it.
        if (w != a && w != c && w != d && std::binary_search(further.begin(), further.end(), w))
            return false;
    }
    return true;
}

// Merges b into a at the midpoint: the one or two triangles on the edge are tagged deleted, and
// their outer neighbours are joined to each other. CanCollapseEdge must have agreed first. On
// return `scratch` holds the half-edges around the merged vertex in surviving triangles, which the
// caller uses to refresh its queue.
void CORVAMeshModelling::CollapseEdge(CObjTriMesh& mesh, int32_t h, std::vector<int32_t>& scratch)
{
    const int32_t t = h / 3;
    const int e = h % 3;
    CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const int32_t a = tri.Corner(e), b = tri.Corner((e + 1) % 3);
    // The outer partners are read before the table changes: p lies across b-c and q across c-a.
    const int32_t p = m_vNeighbours[static_cast<size_t>(Next(h))];
    const int32_t q = m_vNeighbours[static_cast<size_t>(Previous(h))];
    const int32_t n = m_vNeighbours[static_cast<size_t>(h)];
    int32_t t2 = -1, p2 = -1, q2 = -1;
    if (n >= 0) {
        t2 = n / 3;
        p2 = m_vNeighbours[static_cast<size_t>(Next(n))];
        q2 = m_vNeighbours[static_cast<size_t>(Previous(n))];
    }

    // Both fans are gathered before the rewiring, because afterwards the table no longer leads
    // through the deleted triangles. `fanOfB` marks where b's part begins.
    scratch.clear();
    CollectVertexFan(h, scratch);
    const size_t fanOfB = scratch.size();
    CollectVertexFan(Next(h), scratch);

    TriTag(mesh, t) = -1;
    if (t2 >= 0)
        TriTag(mesh, t2) = -1;
    // Only triangles around b change a corner. Each has one code that starts at b and one that
    // ends there, and the corner test lets just the first rename it.
    for (size_t i = fanOfB; i < scratch.size(); ++i) {
        const int32_t x = scratch[i];
        const int32_t ti = x / 3;
        if (ti == t || ti == t2)
            continue;
        CORVAMeshTri& other = mesh.m_vTriangles[static_cast<size_t>(ti)];
        if (other.Corner(x % 3) == b)
            other.SetCorner(x % 3, a);
    }
    // With b renamed, b-c and c-a are the same edge, so their outer half-edges become partners. If
    // one side is a border, the other gets -1 and becomes a border too.
    if (p >= 0)
        m_vNeighbours[static_cast<size_t>(p)] = q;
    if (q >= 0)
        m_vNeighbours[static_cast<size_t>(q)] = p;
    if (p2 >= 0)
        m_vNeighbours[static_cast<size_t>(p2)] = q2;
    if (q2 >= 0)
        m_vNeighbours[static_cast<size_t>(q2)] = p2;

    CORVAPt& pa = mesh.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& pb = mesh.m_vPoints[static_cast<size_t>(b)];
    pa.x = (pa.x + pb.x) * 0.5f;
    pa.y = (pa.y + pb.y) * 0.5f;
    pa.z = (pa.z + pb.z) * 0.5f;

    // Drops the codes of the deleted triangles, so that neither the normals below nor the caller
    // touch them.
    scratch.erase(std::remove_if(scratch.begin(), scratch.end(), [&](int32_t x) { return TriTag(mesh, x / 3) < 0; }),
                  scratch.end());
    int32_t last = -1;
    for (int32_t x : scratch) {
        const int32_t ti = x / 3;
        if (ti == last)
            continue;
        last = ti;
        float nrm[3];
        mesh.ComputeTriangleNormalAt(ti, nrm);
        CORVAMeshTri& other = mesh.m_vTriangles[static_cast<size_t>(ti)];
        // Stored at once, because the next IsNormalTurnAcceptable measures against this normal.
        // The turn limit therefore applies to each collapse by itself, not to the sum of several.
        other.nx = nrm[0];
        other.ny = nrm[1];
        other.nz = nrm[2];
    }
}

// Collapses inner region edges no longer than `minimum`, driven by a queue keyed on squared
// length. Vertex tags are borrowed as fixed marks meanwhile and restored afterwards; triangle tags
// serve as places in the region and end at 0.
void CORVAMeshModelling::CollapseShortEdges(CObjTriMesh& mesh, std::vector<int32_t>& region, float minimum)
{
    const size_t k = region.size();
    // Saved per corner, not per vertex, so no table over all vertices is needed. The whole save
    // must finish before the zeroing: a vertex shared by two triangles would otherwise be saved as
    // 0 the second time.
    std::vector<int32_t> saved(3 * k);
    for (size_t i = 0; i < k; ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(region[i])];
        for (int s = 0; s < 3; ++s)
            saved[3 * i + s] = mesh.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag;
    }
    for (size_t i = 0; i < k; ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(region[i])];
        for (int s = 0; s < 3; ++s)
            mesh.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag = 0;
    }
    // A separate loop again, since zeroing a later triangle would wipe a mark already set on a
    // shared vertex.
    for (size_t i = 0; i < k; ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(region[i])];
        for (int s = 0; s < 3; ++s)
            if (m_vNeighbours[3 * static_cast<size_t>(region[i]) + s] < 0) {
                mesh.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag = 1;
                mesh.m_vPoints[static_cast<size_t>(tri.Corner((s + 1) % 3))].tag = 1;
            }
    }
    // A vertex whose fan meets a border is fixed as well, though its border
    // edges lie outside the region: moving it would pinch or fold the border.
    std::vector<int32_t> scratch;
    for (size_t i = 0; i < k; ++i)
        for (int s = 0; s < 3; ++s) {
            scratch.clear();
            bool open = false;
            CollectVertexFan(3 * region[i] + s, scratch, nullptr, &open);
            // Triangles around the region may still carry -1 from the flood, which the collapse
            // would take for deleted. They become 0, live but outside; the region's own tags are
            // set after this loop.
            for (int32_t x : scratch)
                TriTag(mesh, x / 3) = 0;
            if (open)
                mesh.m_vPoints[static_cast<size_t>(StartVertex(mesh, 3 * region[i] + s))].tag = 1;
        }
    // One-based, so that 0 stays free for triangles outside the region.
    for (size_t i = 0; i < k; ++i)
        TriTag(mesh, region[i]) = static_cast<int32_t>(i + 1);

    // One record per half-edge, found as 3 * (tag - 1) + corner. The vector must not grow while
    // the queue is in use, as the queue works with pointers into it.
    std::vector<CColEdge> records(3 * k);
    CORVAPriorityQueue<CColEdge> queue;
    const double limit = static_cast<double>(minimum) * static_cast<double>(minimum);
    size_t candidates = 0;
    for (size_t i = 0; i < k; ++i)
        for (int s = 0; s < 3; ++s) {
            CColEdge& record = records[3 * i + s];
            record.code = 3 * region[i] + s;
            record.heapIndex = -1;
            const int32_t n = m_vNeighbours[static_cast<size_t>(record.code)];
            // Of the two half-edges of an edge, only the one running from the lower to the higher
            // index is queued: 4 to 9 is, 9 to 4 is not. Borders and edges to triangles outside
            // the region stay as they are.
            if (n < 0 || StartVertex(mesh, record.code) >= EndVertex(mesh, record.code) ||
                !IsRegionTriangle(region, mesh, n / 3))
                continue;
            ++candidates;
            // Squared in double on both sides of the test: a minimum of 0.5 gives the limit 0.25,
            // and an edge of exactly that length is queued.
            const double d2 = SquaredLength(mesh, record.code);
            if (d2 <= limit)
                queue.Insert(&record, d2);
        }

    size_t attempts = 0;
    while (!queue.IsEmpty()) {
        CColEdge* record = queue.Pop();
        // Edges go back into the queue after a collapse nearby, so one edge can come up several
        // times. The number of eligible edges at the start, long ones included, caps the attempts.
        if (attempts >= candidates)
            break;
        ++attempts;
        const int32_t code = record->code;
        const int32_t t = code / 3;
        // Read before the collapse, which overwrites the tag with -1; the place is needed below to
        // find the triangle's other records.
        const int32_t position = TriTag(mesh, t);
        // Records of the second deleted triangle can still be in the queue. Their tag is -1 by
        // now, so they are dropped here.
        if (position <= 0 || !CanCollapseEdge(mesh, code))
            continue;
        CollapseEdge(mesh, code, scratch);
        const size_t base = 3 * static_cast<size_t>(position - 1);
        queue.Remove(&records[base + static_cast<size_t>((code % 3 + 1) % 3)]);
        queue.Remove(&records[base + static_cast<size_t>((code % 3 + 2) % 3)]);
        for (int32_t c : scratch) {
            if (!IsRegionTriangle(region, mesh, c / 3))
                continue;
            CColEdge& other = records[3 * static_cast<size_t>(TriTag(mesh, c / 3) - 1) + static_cast<size_t>(c % 3)];
            // Taken out before the tests, because the edge has a new length and perhaps a new
            // direction. If b = 9 became a = 2, the edge to vertex 5 was queued as 5 to 9 but now
            // qualifies as 2 to 5, which is a different record.
            queue.Remove(&other);
            const int32_t n = m_vNeighbours[static_cast<size_t>(c)];
            if (StartVertex(mesh, c) >= EndVertex(mesh, c) || n < 0 || !IsRegionTriangle(region, mesh, n / 3))
                continue;
            const double d2 = SquaredLength(mesh, c);
            if (d2 <= limit)
                queue.Insert(&other, d2);
        }
    }

    // Must come before RemoveDeletedTriangles: `saved` is indexed by place in the region, and the
    // removal shifts those places. A corner renamed from b to a writes b's saved tag to a, so a
    // merged vertex ends with whichever value is written last.
    for (size_t i = 0; i < k; ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(region[i])];
        for (int s = 0; s < 3; ++s)
            mesh.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag = saved[3 * i + s];
    }
    const int before = mesh.GetNumTriangles();
    RemoveDeletedTriangles(mesh, region);
    for (int32_t t : region)
        TriTag(mesh, t) = 0;
    // The count changes with each collapse, so an equal count means the triangles are as they were
    // and the cached edges and grid still fit.
    if (mesh.GetNumTriangles() != before) {
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
    }
}

// Fills each gap with the last triangle, keeping the triangle array, the neighbour table and the
// region list in step. Region triangles must be tagged with their place + 1, or with -1 if
// deleted.
void CORVAMeshModelling::RemoveDeletedTriangles(CObjTriMesh& mesh, std::vector<int32_t>& region)
{
    std::vector<int32_t> deleted;
    for (int32_t& t : region)
        if (TriTag(mesh, t) < 0) {
            deleted.push_back(t);
            // Only blanked for now: erasing at once would shift the places that the tags of the
            // remaining triangles point to.
            t = -1;
        }
    if (deleted.empty())
        return;
    // From the highest index down, the last triangle is either the one being removed or a live
    // one. With ten triangles and 9 and 4 deleted, 9 is simply popped, then 8 moves into 4; the
    // other way round, the deleted 9 would be moved into 4.
    std::sort(deleted.begin(), deleted.end(), std::greater<int32_t>());
    for (int32_t c : deleted) {
        const int32_t last = mesh.GetNumTriangles() - 1;
        if (c != last) {
            const CORVAMeshTri moved = mesh.m_vTriangles[static_cast<size_t>(last)];
            // The moved triangle's list entry follows it (a tag that leads back to it).
            if (moved.tag > 0 && static_cast<size_t>(moved.tag) <= region.size() &&
                region[static_cast<size_t>(moved.tag - 1)] == last)
                region[static_cast<size_t>(moved.tag - 1)] = c;
            mesh.m_vTriangles[static_cast<size_t>(c)] = moved;
        }
        mesh.m_vTriangles.pop_back();
        // True just when a triangle was moved. Its three table entries move along, and each
        // partner is pointed at the new codes; without that the partners would still name the old
        // last triangle.
        if (c < mesh.GetNumTriangles()) {
            for (int s = 0; s < 3; ++s) {
                const int32_t partner = m_vNeighbours[3 * static_cast<size_t>(last) + s];
                m_vNeighbours[3 * static_cast<size_t>(c) + s] = partner;
                if (partner >= 0)
                    m_vNeighbours[static_cast<size_t>(partner)] = 3 * c + s;
            }
        }
        m_vNeighbours.resize(m_vNeighbours.size() - 3);
    }
    region.erase(std::remove(region.begin(), region.end(), -1), region.end());
    mesh.UpdateNormalsOfTriangles(region);
}

// ---- split ---------------------------------------------------------------------------------

void CORVAMeshModelling::SplitTriangleOneEdge(CObjTriMesh& mesh, int triangle, int e, int32_t m)
{
    // The triangle becomes (a, m, c) and the new one is (m, b, c), both with the old winding. The
    // corners are copied and `tri` is written before emplace_back, which can reallocate the array
    // and leave the reference dangling. Corners also change slots here, so the neighbour entries
    // are stale until UpdateNeighbours runs.
    CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    const int32_t a = tri.Corner(e), b = tri.Corner((e + 1) % 3), c = tri.Corner((e + 2) % 3);
    tri.i0 = a;
    tri.i1 = m;
    tri.i2 = c;
    mesh.m_vTriangles.emplace_back(m, b, c);
}

// Compares the two ways to cut the quad A, B, C, D, along A-C or along B-D, and prefers the one
// whose smallest angle is larger. A tie goes to B-D.
bool CORVAMeshModelling::IsFirstDiagonalBetter(const float* A, const float* B, const float* C, const float* D) const
{
    const float first = std::min(m_pMathCore->ComputeMinTriangleAngle(A, B, C),
                                 m_pMathCore->ComputeMinTriangleAngle(C, D, A));
    const float second = std::min(m_pMathCore->ComputeMinTriangleAngle(A, B, D),
                                  m_pMathCore->ComputeMinTriangleAngle(B, C, D));
    return first > second;
}

// Here e is the edge that is not split: m1 is the midpoint of b-c and m2 that of c-a. The tip (m1,
// c, m2) is cut off, and the remaining quad a, b, m1, m2 is divided along the better diagonal,
// three triangles in all.
void CORVAMeshModelling::SplitTriangleTwoEdges(CObjTriMesh& mesh, int triangle, int e, int32_t m1, int32_t m2)
{
    CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    const int32_t a = tri.Corner(e), b = tri.Corner((e + 1) % 3), c = tri.Corner((e + 2) % 3);
    // Passes the address of x as an array of three floats, so x, y and z must lie next to each
    // other in CORVAPt.
    const auto at = [&mesh](int32_t v) { return &mesh.m_vPoints[static_cast<size_t>(v)].x; };
    const bool first = IsFirstDiagonalBetter(at(a), at(b), at(m1), at(m2));
    tri.i0 = a;
    tri.i1 = b;
    if (first) {
        tri.i2 = m1;
        mesh.m_vTriangles.emplace_back(a, m1, m2);
    } else {
        tri.i2 = m2;
        mesh.m_vTriangles.emplace_back(b, m1, m2);
    }
    mesh.m_vTriangles.emplace_back(m1, c, m2);
}

// The triangle keeps the corner at a; two new ones take the corners at b and c, and the last is
// the middle one between the midpoints. The winding is kept in all four.
void CORVAMeshModelling::SplitTriangleThreeEdges(CObjTriMesh& mesh, int triangle, int32_t mab, int32_t mbc, int32_t mca)
{
    CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    const int32_t a = tri.i0, b = tri.i1, c = tri.i2;
    tri.i0 = a;
    tri.i1 = mab;
    tri.i2 = mca;
    mesh.m_vTriangles.emplace_back(mab, b, mbc);
    mesh.m_vTriangles.emplace_back(mbc, c, mca);
    mesh.m_vTriangles.emplace_back(mab, mbc, mca);
}

// Halves the region edges of at least `maximum` in two phases: first all midpoints are made and
// noted, then the triangles are cut. That way both triangles on an edge know about its midpoint
// before either changes.
void CORVAMeshModelling::SplitLongEdges(CObjTriMesh& mesh, std::vector<int32_t>& region, float maximum)
{
    const int nT = mesh.GetNumTriangles();
    const int nP = mesh.GetNumPoints();
    const size_t k = region.size();
    // Triangle -> position in the region list, -1 outside: a sorted table
    // of the region, so that the cost stays with the region.
    std::vector<std::pair<int32_t, int32_t>> sorted(k);
    for (size_t i = 0; i < k; ++i)
        sorted[i] = {region[i], static_cast<int32_t>(i)};
    std::sort(sorted.begin(), sorted.end());
    const auto place = [&sorted](int32_t t) {
        // Places are never negative, so searching for {t, -1} lands on the entry of t if there is
        // one.
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair<int32_t, int32_t>{t, -1});
        return it != sorted.end() && it->first == t ? it->second : -1;
    };
    // Midpoint index per region half-edge, or -1 where the edge is not split.
    std::vector<int32_t> added(3 * k, -1);
    std::vector<int32_t> outside;
    const double limit = static_cast<double>(maximum) * static_cast<double>(maximum);
    for (size_t i = 0; i < k; ++i)
        for (int e = 0; e < 3; ++e) {
            // The triangle on the other side has already split this edge.
            if (added[3 * i + e] >= 0)
                continue;
            const int32_t code = 3 * region[i] + e;
            const int32_t n = m_vNeighbours[static_cast<size_t>(code)];
            const int32_t other = n >= 0 ? place(n / 3) : -1;
            // An edge shared with a triangle outside is not split, since that triangle would keep
            // the long edge and a crack would open at the midpoint. Its code is noted, because the
            // partner it names may change its code in the cutting.
            if (n >= 0 && other < 0) {
                outside.push_back(n);
                continue;
            }
            if (static_cast<double>(SquaredLength(mesh, code)) < limit)
                continue;
            // References into the point array: the midpoint is fully computed from them before
            // push_back, which can invalidate them.
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(StartVertex(mesh, code))];
            const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(EndVertex(mesh, code))];
            CORVAPt mid;
            mid.x = (p.x + q.x) * 0.5f;
            mid.y = (p.y + q.y) * 0.5f;
            mid.z = (p.z + q.z) * 0.5f;
            mid.colour = CORVAPt::DefaultColour;
            mid.tag = 0;
            const int32_t index = mesh.GetNumPoints();
            mesh.m_vPoints.push_back(mid);
            // Noted on both sides of the edge, so the two triangles use the same vertex. A mesh
            // border edge has just the one side.
            added[3 * i + e] = index;
            if (n >= 0)
                added[3 * static_cast<size_t>(other) + static_cast<size_t>(n % 3)] = index;
        }
    if (mesh.GetNumPoints() == nP)
        return;

    // One round only: with a maximum of 2, an edge of length 5 becomes two halves of 2.5, which
    // stay until another call.
    for (size_t i = 0; i < k; ++i) {
        const int32_t* s = &added[3 * i];
        const int filled = (s[0] >= 0) + (s[1] >= 0) + (s[2] >= 0);
        const int t = region[i];
        if (filled == 1) {
            const int e = s[0] >= 0 ? 0 : (s[1] >= 0 ? 1 : 2);
            SplitTriangleOneEdge(mesh, t, e, s[e]);
        } else if (filled == 2) {
            // With two split edges the cut is described by the one left whole; the midpoints then
            // follow in corner order.
            const int e = s[0] < 0 ? 0 : (s[1] < 0 ? 1 : 2);
            SplitTriangleTwoEdges(mesh, t, e, s[(e + 1) % 3], s[(e + 2) % 3]);
        } else if (filled == 3) {
            SplitTriangleThreeEdges(mesh, t, s[0], s[1], s[2]);
        }
    }
    // Triangles from nT on were appended by the cuts above, so they belong to the region as well.
    for (int t = nT; t < mesh.GetNumTriangles(); ++t)
        region.push_back(t);
    // The outside half-edges go in with the region's own: their entries must be renewed too, and
    // the region's rim would find no partner without them.
    std::vector<int32_t> codes = std::move(outside);
    codes.reserve(codes.size() + 3 * region.size());
    for (int32_t t : region)
        for (int e = 0; e < 3; ++e)
            codes.push_back(3 * t + e);
    UpdateNeighbours(mesh, codes);
    mesh.UpdateNormalsOfTriangles(region);
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
}

// Pairs the given half-edges again by looking up, for each one from s to f, one from f to s. Both
// sides of an edge must be among `codes`, as a half-edge whose partner is absent is recorded as a
// border.
void CORVAMeshModelling::UpdateNeighbours(CObjTriMesh& mesh, const std::vector<int32_t>& codes)
{
    if (codes.empty())
        return;
    struct Directed {
        int32_t start, end, code;
    };
    std::vector<Directed> edges;
    edges.reserve(codes.size());
    for (int32_t c : codes)
        edges.push_back({StartVertex(mesh, c), EndVertex(mesh, c), c});
    std::sort(edges.begin(), edges.end(), [](const Directed& x, const Directed& y) {
        return std::tie(x.start, x.end, x.code) < std::tie(y.start, y.end, y.code);
    });
    // Adds rows of -1 for new triangles; existing entries keep their values.
    m_vNeighbours.resize(3 * static_cast<size_t>(mesh.GetNumTriangles()), -1);
    for (int32_t c : codes) {
        const int32_t s = StartVertex(mesh, c), f = EndVertex(mesh, c);
        m_vNeighbours[static_cast<size_t>(c)] = -1;
        // Code -1 sorts before the real ones, so the search stops at the first half-edge from f to
        // s, the one with the lowest code if there are several.
        const auto it = std::lower_bound(edges.begin(), edges.end(), Directed{f, s, -1},
                                         [](const Directed& x, const Directed& y) {
                                             return std::tie(x.start, x.end, x.code) < std::tie(y.start, y.end, y.code);
                                         });
        if (it != edges.end() && it->start == f && it->end == s)
            m_vNeighbours[static_cast<size_t>(c)] = it->code;
    }
}

// ---- diagnostics ---------------------------------------------------------------------------

int CORVAMeshModelling::ReportSelectionBorder(const CObjTriMesh& mesh, const std::vector<int32_t>& codes)
{
    // Counts the edges of the given triangles that lead to a triangle tagged negative, so it is
    // meaningful while the tags of SelectConnectedTriangles are still in place. Codes out of range
    // are skipped, and a triangle named by two codes is counted twice. The count does not depend
    // on a monitor being set.
    int found = 0;
    const int nT = mesh.GetNumTriangles();
    for (int32_t h : codes) {
        if (h < 0 || h / 3 >= nT)
            continue;
        const int32_t t = h / 3;
        if (TriTag(mesh, t) < 0)
            continue;
        for (int e = 0; e < 3; ++e) {
            const int32_t n = m_vNeighbours[3 * static_cast<size_t>(t) + e];
            if (n >= 0 && TriTag(mesh, n / 3) < 0) {
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Border at t%d, e%d\n", t, h % 3);
                ++found;
            }
        }
    }
    if (found && m_pMonitor)
        m_pMonitor->LogFormat("\n");
    return found;
}

std::string CORVAMeshModelling::FormatHalfEdge(const CObjTriMesh& mesh, int32_t code) const
{
    // A code outside the mesh is printed as -1, -1, so this can be used on an unchecked or border
    // entry.
    if (code < 0 || code >= 3 * mesh.GetNumTriangles())
        return StrPrintf("v0: %d, v1: %d", -1, -1);
    return StrPrintf("v0: %d, v1: %d", StartVertex(mesh, code), EndVertex(mesh, code));
}

bool CORVAMeshModelling::AllTrianglesBelow(const std::vector<int32_t>& codes, int count)
{
    // Compares triangles, not codes: code 14 belongs to triangle 4 and needs a count of at least
    // 5. An empty list gives true.
    return std::all_of(codes.begin(), codes.end(), [count](int32_t c) { return c / 3 < count; });
}
