/*
 * Finds where a connector meets its neighbouring elements, where it cuts itself, and where two
 * meshes cross. The connector routines rely on its raster, in which vertex j * M + m is meridian m
 * of ring j. Walking the meridians from both ends gives lists of hits, from which one point per
 * meridian is chosen for each entry curve. The test between two meshes first narrows both to their
 * common region, buckets one of them in cells, and then checks the other's edges in parallel.
 * Triangle and point tags carry indices throughout.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <omp.h>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

constexpr uint32_t HitColour = 0x00D0D0C0u;

// Hands out x, y and z as an array of three floats, which relies on their lying next to each other
// in the point.
const float* Position(const CObjTriMesh& mesh, int vertex) { return &mesh.m_vPoints[vertex].x; }

// Keeps the triangle tags of a mesh while a search uses them as marks, and
// puts them back on every way out.
class SavedTriangleTags {
public:
    // Saves the tags and zeroes them, so a search starts without old marks. The mesh is held by
    // reference and must outlive this object.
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
        // Bounded by both sizes, so a mesh that changed its triangle count in the meantime is
        // restored only as far as the two agree.
        for (size_t i = 0; i < m_tags.size() && i < m_mesh.m_vTriangles.size(); ++i)
            m_mesh.m_vTriangles[i].tag = m_tags[i];
    }
    // A copy would write the tags back a second time, possibly over newer ones.
    SavedTriangleTags(const SavedTriangleTags&) = delete;
    SavedTriangleTags& operator=(const SavedTriangleTags&) = delete;

private:
    CObjTriMesh& m_mesh;
    std::vector<int32_t> m_tags;
};

// Search margin around A's triangles (mm).
constexpr float MutualMargin = 0.01f;

// Starts inside out, so the first point added sets both limits and a box without points overlaps
// nothing.
struct Box {
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    void Add(const float* p)
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    bool Overlaps(const Box& o) const
    {
        // Boxes that merely touch count as overlapping: 0 to 1 meets 1 to 2.
        for (int k = 0; k < 3; ++k)
            if (lo[k] > o.hi[k] || hi[k] < o.lo[k])
                return false;
        return true;
    }
};

Box TriangleBox(const CObjTriMesh& mesh, const CORVAMeshTri& tri, float margin)
{
    Box box;
    box.Add(Position(mesh, tri.i0));
    box.Add(Position(mesh, tri.i1));
    box.Add(Position(mesh, tri.i2));
    for (int k = 0; k < 3; ++k) {
        box.lo[k] -= margin;
        box.hi[k] += margin;
    }
    return box;
}

// Per vertex: bit 2k for "below the region along axis k" and 2k + 1 for
// "above it", against the region widened by margin.
std::vector<uint8_t> SideCodes(const CObjTriMesh& mesh, const Box& region, float margin)
{
    std::vector<uint8_t> codes(mesh.m_vPoints.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        const float* p = &mesh.m_vPoints[i].x;
        uint8_t code = 0;
        for (int k = 0; k < 3; ++k) {
            // A point below on x and above on z gets bits 0 and 5, that is 1 + 32 = 33; a point
            // within the widened region gets 0.
            if (p[k] < region.lo[k] - margin)
                code |= static_cast<uint8_t>(1u << (2 * k));
            else if (p[k] > region.hi[k] + margin)
                code |= static_cast<uint8_t>(2u << (2 * k));
        }
        codes[i] = code;
    }
    return codes;
}

// B's triangles that can meet A, bucketed in cells of about B's edge length
// over the region where the two meshes' boxes overlap, and A's triangles
// inside that region. A crossing of an edge of A with a triangle of B lies in
// both triangles' boxes, so nothing outside the region can cross.
class MutualCandidates {
public:
    // Leaves ActiveA empty if the meshes' boxes do not meet or no triangle of B reaches the
    // region. In that case the cell table is not built, so Collect may be called only for
    // triangles taken from ActiveA.
    MutualCandidates(const CObjTriMesh& A, const CObjTriMesh& B, float cellSize)
    {
        Box boxA, boxB;
        for (const CORVAPt& p : A.m_vPoints)
            boxA.Add(&p.x);
        for (const CORVAPt& p : B.m_vPoints)
            boxB.Add(&p.x);
        for (int k = 0; k < 3; ++k) {
            m_region.lo[k] = std::max(boxA.lo[k], boxB.lo[k]) - MutualMargin;
            m_region.hi[k] = std::min(boxA.hi[k], boxB.hi[k]) + MutualMargin;
            if (m_region.lo[k] > m_region.hi[k])
                return;
        }
        // A triangle's box misses the region exactly when, along some axis,
        // all three corners lie below it or all above: one bit per axis and
        // side for every vertex, then three byte loads per triangle.
        const std::vector<uint8_t> codesA = SideCodes(A, m_region, MutualMargin);
        const std::vector<uint8_t> codesB = SideCodes(B, m_region, 0.0f);
        // The AND keeps only sides that all three corners share: codes 1, 33 and 5 give 1, so the
        // triangle lies wholly below on x. Codes 1, 2 and 0 give 0 and the triangle stays.
        auto outside = [](const std::vector<uint8_t>& codes, const CORVAMeshTri& tri) {
            return (codes[static_cast<size_t>(tri.i0)] & codes[static_cast<size_t>(tri.i1)] &
                    codes[static_cast<size_t>(tri.i2)]) != 0;
        };
        const int nA = A.GetNumTriangles(), nB = B.GetNumTriangles();
        std::vector<int> inB;
        std::vector<Box> boxes;
        for (int t = 0; t < nB; ++t)
            if (!outside(codesB, B.m_vTriangles[t])) {
                inB.push_back(t);
                boxes.push_back(TriangleBox(B, B.m_vTriangles[t], 0.0f));
            }
        if (inB.empty())
            return;
        for (int t = 0; t < nA; ++t)
            if (!outside(codesA, A.m_vTriangles[t]))
                m_activeA.push_back(t);
        // Keep the table to a few million cells on large regions.
        double cell = std::max(cellSize, 1e-3f);
        for (;;) {
            int64_t total = 1;
            for (int k = 0; k < 3; ++k) {
                // A region flatter than one cell still gets one cell along that axis, so the
                // product is never zero.
                m_cells[k] = std::max(1, static_cast<int>(std::ceil((m_region.hi[k] - m_region.lo[k]) / cell)));
                total *= m_cells[k];
            }
            // The limit is 4194304 cells. Doubling the cell size cuts the count to about an
            // eighth: 400 x 400 x 100 is 16 million and too many, while 200 x 200 x 50 is 2
            // million and passes.
            if (total <= (int64_t{1} << 22))
                break;
            cell *= 2.0;
        }
        m_cell = static_cast<float>(cell);
        const int64_t cells = static_cast<int64_t>(m_cells[0]) * m_cells[1] * m_cells[2];
        // The extra entry lets the last cell read its end from m_first[c + 1] like the others.
        m_first.assign(static_cast<size_t>(cells) + 1, 0);
        // The cell numbering here must stay the same as in Collect. In a table of 4 x 5 x 6 cells,
        // cell (1, 2, 3) is (1 * 5 + 2) * 6 + 3 = 45.
        auto forCells = [&](const Box& box, auto&& visit) {
            int lo[3], hi[3];
            CellRange(box, lo, hi);
            for (int i = lo[0]; i <= hi[0]; ++i)
                for (int j = lo[1]; j <= hi[1]; ++j)
                    for (int k = lo[2]; k <= hi[2]; ++k)
                        visit((static_cast<int64_t>(i) * m_cells[1] + j) * m_cells[2] + k);
        };
        // First pass: the count of cell c goes one slot further on, so that the running sum below
        // turns counts into start positions. Counts of 2, 0 and 3 become 0, 2, 2, 5, and the third
        // cell owns entries 2 to 4.
        for (const Box& box : boxes)
            forCells(box, [&](int64_t c) { ++m_first[static_cast<size_t>(c) + 1]; });
        for (size_t c = 1; c < m_first.size(); ++c)
            m_first[c] += m_first[c - 1];
        m_triangles.resize(static_cast<size_t>(m_first.back()));
        // The second pass advances a copy of the starts, because m_first itself must survive as
        // the lookup table.
        std::vector<int64_t> fill(m_first.begin(), m_first.end() - 1);
        for (size_t n = 0; n < inB.size(); ++n)
            forCells(boxes[n],
                     [&](int64_t c) { m_triangles[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = inB[n]; });
    }

    const std::vector<int>& ActiveA() const { return m_activeA; }

    // B's triangles in the cells of the box, each once, into out.
    void Collect(const Box& box, std::vector<int>& out) const
    {
        // Clearing keeps the capacity, so a caller passing the same vector for many triangles
        // seldom allocates.
        out.clear();
        int lo[3], hi[3];
        CellRange(box, lo, hi);
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const size_t c = static_cast<size_t>((static_cast<int64_t>(i) * m_cells[1] + j) * m_cells[2] + k);
                    for (int64_t n = m_first[c]; n < m_first[c + 1]; ++n)
                        out.push_back(m_triangles[static_cast<size_t>(n)]);
                }
        // A triangle is listed in every cell its box touches, so duplicates are usual. Sorting
        // also fixes the order in which candidates are tested, and with it the order of the hits.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    // Gives the inclusive range of cells a box covers. With the region starting at 10 and cells of
    // 0.5, a box from 10.6 to 11.2 covers cells 1 to 2. The clamp handles a limit exactly on the
    // region's upper face, which would otherwise fall one cell past the end, and a box just
    // outside the region, which ends up in the edge cells.
    void CellRange(const Box& box, int* lo, int* hi) const
    {
        for (int k = 0; k < 3; ++k) {
            const float a = (std::max(box.lo[k], m_region.lo[k]) - m_region.lo[k]) / m_cell;
            const float b = (std::min(box.hi[k], m_region.hi[k]) - m_region.lo[k]) / m_cell;
            lo[k] = std::clamp(static_cast<int>(a), 0, m_cells[k] - 1);
            hi[k] = std::clamp(static_cast<int>(b), 0, m_cells[k] - 1);
        }
    }

    Box m_region;
    float m_cell = 1.0f;
    int m_cells[3] = {0, 0, 0};
    // Start of each cell's slice of m_triangles. Cells share one flat list instead of each owning
    // a vector.
    std::vector<int64_t> m_first;
    std::vector<int> m_triangles;
    // Indices of A's triangles that reach the region, in ascending order.
    std::vector<int> m_activeA;
};

// The crossings of triangle a's edges (each inner edge once: f <= g, or a
// border edge) with B's candidate triangles: appended to hits, or, without a
// list, true at the first.
bool CrossingsOfTriangle(const CObjTriMesh& A, const CObjTriMesh& B, const MutualCandidates& candidates, int a,
                         std::vector<int>& near, std::vector<CORVAPt>* hits, const CORVAMathCore& math)
{
    // Needs A's edge table to exist already for the neighbour lookup. Both meshes are only read,
    // so several threads may run this at once, provided each has its own near list.
    const CORVAMeshTri& tri = A.m_vTriangles[a];
    candidates.Collect(TriangleBox(A, tri, MutualMargin), near);
    if (near.empty())
        return false;
    bool found = false;
    for (int k = 0; k < 3; ++k) {
        const int f = tri.Corner(k), g = tri.Corner((k + 1) % 3);
        int slot = 0;
        // The two triangles at an inner edge normally run along it in opposite directions: 7 to 12
        // is tested, while 12 to 7 is skipped as the neighbour's share. A border edge has no
        // neighbour to do the work and is tested either way round.
        if (f > g && A.GetEdgeNeighbour(&tri, k, slot))
            continue;
        for (int b : near) {
            const CORVAMeshTri& other = B.m_vTriangles[b];
            float normal[3] = {other.nx, other.ny, other.nz};
            // A stored normal of zero is replaced by a computed one in the local copy, which
            // leaves B unchanged for the other threads.
            if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f)
                B.ComputeTriangleNormalAt(b, normal);
            float hit[3], weights[3];
            if (!math.IntersectSegmentTriangleBarycentric(Position(A, f), Position(A, g), Position(B, other.i0),
                                                          Position(B, other.i1), Position(B, other.i2), normal, hit,
                                                          weights))
                continue;
            // Without a list, one crossing already answers the question, so the remaining edges
            // are not tested.
            if (!hits)
                return true;
            hits->push_back(CORVAPt::At(hit));
            found = true;
        }
    }
    return found;
}

}   // namespace

// Tells the raster's shape from its vertex count alone. With 100 meridians and 50 rings, 5000
// vertices are all rings in full (2), 4901 are one ring replaced by a single point (0), and 4802
// are two so replaced (1). Anything else gives -1. With a single meridian the three counts
// coincide and the first test wins.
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

// Returns 0 if the connector's first ring reaches further into the element, 1 for its last ring,
// and -1 if neither does or the raster does not fit. Inside means strictly within the element's
// bounding box, not within its surface.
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
    // A tie goes to the last ring: 12 against 12 gives 1, and so does 12 against 30.
    return firstInside <= lastInside ? 1 : 0;
}

// Each meridian is followed forward toward the last element and backward toward the first, and
// both walks need at least one hit on every meridian. The curves are filled only after all walks
// succeed, so a failure leaves them as they were.
int CTovak_GlueTool::FindEntryCurves(CObjTriMesh& firstElement, CObjTriMesh& lastElement, CObjTriMesh& connector,
                                     CObjPtCloud& firstCurve, CObjPtCloud& lastCurve, float tolerance, uint8_t firstHit)
{
    // The walks address vertices as j * M + m, which holds only when every ring is complete.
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
        // The inner block ends before the hits are evaluated, and every return inside it restores
        // the tags as well. Destruction runs in reverse, so the original tags come back even if
        // both elements are the same mesh.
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
                // Each crossing takes three floats, so the first three are the position of the
                // first one.
                std::copy(crossings.begin(), crossings.begin() + 3, hit);
            }
            // The tag records the ring the step started from. SelectMeridianHits compares these
            // numbers between neighbouring meridians.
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
            // The walk from the far end adds hits in the order met, so the front of the list is
            // the hit nearest the last ring.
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

// Appends one point per meridian that has hits. With firstHit set, that is simply the first hit
// met. Otherwise it is the hit whose ring agrees best with the neighbouring meridians, which keeps
// a stray early hit from putting a spike in the curve.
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
            // The window covers ten meridians on either side and wraps around the ring; adding M
            // corrects the negative remainder. With M = 100, meridian 3 starts its window at -7,
            // which becomes 93. With fewer than 21 meridians, some count more than once.
            const std::vector<CORVAPt>& list = hits[((m + k - 10) % M + M) % M];
            window[k] = list.empty() ? 0 : list.front().tag;
        }
        std::sort(window, window + 21);
        const int median = window[10];
        const CORVAPt* best = &hits[m].front();
        // With a median of 12 and hits at rings 3, 11 and 13, the distances are 9, 1 and 1. The
        // hit at 11 replaces the first, and the strict comparison keeps it against 13.
        for (const CORVAPt& hit : hits[m])
            if (std::abs(hit.tag - median) < std::abs(best->tag - median))
                best = &hit;
        curve.AddPoint(*best);
    }
    curve.ComputeBoundingBox();
    return 0;
}

// Looks for the longest unbroken run of meridians free of self-intersections. Returns 0 with both
// outputs at -1 if there are no crossings, and -1 on failure. Otherwise it returns the number of
// meridians outside the run, to be replaced from firstCorrupt up to the one before firstValid.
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
        // The remainder by M turns a vertex index into its meridian, whatever its ring. Both ends
        // of the crossing edge are marked corrupt.
        valid[tri.Corner(e) % M] = 0;
        valid[tri.Corner((e + 1) % 3) % M] = 0;
    }
    if (std::find(valid.begin(), valid.end(), 1) == valid.end())
        return -1;
    // Runs in cyclic order from meridian 1 on, meridian 0 (counted as M) last.
    int bestStart = -1, bestLength = 0;
    for (int i = 1; i <= M; ++i) {
        const int m = i % M;
        // A run begins where a valid meridian follows a corrupt one. If no crossing had a usable
        // tag, nothing is corrupt, no run begins, and the function ends with -1 below.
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
    // With M = 10 and meridians 3, 4 and 8 corrupt, the runs are 5 to 7 and 9 to 2. The second is
    // longer, so firstCorrupt is 3, firstValid is 9 and the result is 6. The valid meridians 5 to
    // 7 are counted in, because they lie in the stretch between.
    return M - bestLength;
}

// Without a cloud it returns 1 or 0 for whether any crossing exists. With one, crossings are
// appended, and the return is the cloud's total point count, earlier points included, or 0 if none
// were added. Edges of A are tested against triangles of B, so swapping the meshes gives different
// points.
int32_t CTovak_GlueTool::FindMutualIntersections(CObjTriMesh& A, CObjTriMesh& B, CObjPtCloud* cloud)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    auto stopTimer = [&](const char* label) {
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, label);
    };
    // The edge table has to be built before the threads start, since they look up neighbours in
    // it.
    A.EnsureMeshEdges();
    // Cells of two edge lengths: a quarter of the table that one edge length
    // needs, for a few more candidates per triangle.
    const MutualCandidates candidates(A, B, 2.0f * B.GetAverageEdgeLength());
    const std::vector<int>& active = candidates.ActiveA();
    const int nActive = static_cast<int>(active.size());
    // For fewer than 256 triangles, starting threads would cost more than it saves.
    const int threads = nActive < 256 ? 1 : omp_get_max_threads();
    if (!cloud) {
        // Any thread's hit answers; the others stop at their next triangle.
        std::atomic<bool> found{false};
#pragma omp parallel num_threads(threads)
        {
            CORVAMathCore math;
            std::vector<int> scratch;
#pragma omp for schedule(dynamic, 64)
            // An OpenMP loop cannot be left early, so the remaining iterations run empty once the
            // flag is set. Relaxed access is enough because no other data is passed through the
            // flag, and the end of the parallel region synchronises the threads before it is read.
            for (int i = 0; i < nActive; ++i)
                if (!found.load(std::memory_order_relaxed) &&
                    CrossingsOfTriangle(A, B, candidates, active[i], scratch, nullptr, math))
                    found.store(true, std::memory_order_relaxed);
        }
        stopTimer(found ? "Found intersection" : "Intersection");
        return found ? 1 : 0;
    }
    // Each triangle's crossings in its own list, joined in triangle order, so
    // that the points come out alike on any number of threads.
    std::vector<std::vector<CORVAPt>> hits(nActive);
#pragma omp parallel num_threads(threads)
    {
        CORVAMathCore math;
        std::vector<int> scratch;
#pragma omp for schedule(dynamic, 64)
        // Iteration i writes only to hits[i], so the lists need no lock.
        for (int i = 0; i < nActive; ++i)
            CrossingsOfTriangle(A, B, candidates, active[i], scratch, &hits[i], math);
    }
    const int before = cloud->GetNumPoints();
    for (const std::vector<CORVAPt>& list : hits)
        cloud->m_vPoints.insert(cloud->m_vPoints.end(), list.begin(), list.end());
    stopTimer("Intersection");
    if (cloud->GetNumPoints() > before) {
        cloud->ComputeBoundingBox();
        return cloud->GetNumPoints();
    }
    return 0;
}
