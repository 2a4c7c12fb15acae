// Splitting both cut work meshes into the parts the curves bound, and the
// inside/outside classification of the parts.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

// The outside point of the ray tests lies this far beyond the smallest xmin.
constexpr float OutsideMargin = 1.0f;
// Cell size of the reference mesh's grid for the ray tests, in average edge lengths.
constexpr float RayGridCells = 5.0f;
// Up to this many parts the ray tests run over all triangles of the reference
// instead of through a grid: the grid of a large mesh costs as much as tens
// of such passes, and a Boolean usually splits off only a few parts.
constexpr int RayTestsWithoutGrid = 8;

// The number of triangles of the mesh that the segment crosses, the same
// count as the grid's segment walk gives: every crossing lies in a cell the
// walk visits, so testing every triangle meets the same ones. The box test
// only spares the exact test; its margin keeps every crossing in.
int64_t CountSegmentCrossings(const CObjTriMesh& mesh, const CORVAMathCore& math, const float* start, const float* end)
{
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // The margin grows with the coordinates, as float rounding does: for a largest coordinate
        // of 99 it is 0.0001 * 100 = 0.01.
        const float margin = 1e-4f * (1.0f + std::max(std::fabs(start[a]), std::fabs(end[a])));
        lo[a] = std::min(start[a], end[a]) - margin;
        hi[a] = std::max(start[a], end[a]) + margin;
    }
    const CORVAMeshTri* all = mesh.m_vTriangles.data();
    const CORVAPt* corners = mesh.m_vPoints.data();
    const int64_t count = static_cast<int64_t>(mesh.m_vTriangles.size());
    int64_t crossings = 0;
    // Each thread counts its own crossings and the reduction adds them up, so the result does not
    // depend on the number of threads.
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), orvena::objects::LoopGrain::Pick);
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : crossings) if (threads > 1)
    for (int64_t t = 0; t < count; ++t) {
        const CORVAMeshTri& tri = all[t];
        // A[0], A[1] and A[2] read x, y and z, which relies on CORVAPt keeping the three next to
        // each other.
        const float* A = &corners[tri.i0].x;
        const float* B = &corners[tri.i1].x;
        const float* C = &corners[tri.i2].x;
        bool apart = false;
        // One axis on which the triangle lies wholly beyond the segment's box is enough to rule
        // out a crossing.
        for (int a = 0; a < 3 && !apart; ++a)
            apart = std::max(std::max(A[a], B[a]), C[a]) < lo[a] || std::min(std::min(A[a], B[a]), C[a]) > hi[a];
        if (apart)
            continue;
        float point[3];
        int location;
        if (math.IntersectSegmentTriangleByVolumes(start, end, A, B, C, point, &location))
            ++crossings;
    }
    return crossings;
}

// The outside flag a part of an open mesh takes from the classified parts of
// the other mesh: 0 when an outside part runs along its first border edge
// that starts on a curve in the same direction, 1 in the opposite
// direction, -1 without a match or without such an edge.
int FlagFromOrientation(const CObjTriMesh& part, const std::vector<CObjTriMesh>& reference)
{
    // The part's edges must have been built beforehand; ClassifyPartsByOrientation does so before
    // it starts its loop.
    const CORVAMeshEdges* edges = part.GetMeshEdges();
    int32_t e = -1, f = -1;
    const int nTriangles = part.GetNumTriangles();
    for (int t = 0; t < nTriangles && e == -1; ++t) {
        for (int s = 0; s < 3; ++s) {
            if (edges->GetNeighbourIndex(t, s) >= 0)
                continue;
            const CORVAMeshTri& tri = part.m_vTriangles[static_cast<size_t>(t)];
            const int32_t start = part.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag;
            const int32_t end = part.m_vPoints[static_cast<size_t>(tri.Corner((s + 1) % 3))].tag;
            // Only the first border edge of a triangle counts; in a part of a
            // closed mesh every border edge runs along a curve.
            if (start != -1) {
                // The tags are indices of intersection points, set by ExtractPart. Both meshes use
                // the same numbering, which makes a border edge of one comparable with an edge of
                // the other.
                e = start;
                f = end;
            }
            break;
        }
    }
    if (e == -1)
        return -1;
    for (const CObjTriMesh& other : reference) {
        // Inside parts run along the same curves, so a match with one of them would give the
        // opposite answer.
        if (CORVAIntersection::GetOutsideFlag(other) == 0)
            continue;
        for (const CORVAMeshTri& tri : other.m_vTriangles)
            for (int s = 0; s < 3; ++s) {
                const int32_t a = other.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag;
                const int32_t b = other.m_vPoints[static_cast<size_t>(tri.Corner((s + 1) % 3))].tag;
                // For a border edge from 12 to 13, a reference triangle with a side from 12 to 13
                // gives 0 and one with a side from 13 to 12 gives 1. The first match decides.
                if (a == e && b == f)
                    return 0;
                if (a == f && b == e)
                    return 1;
            }
    }
    return -1;
}

}   // namespace

// An intersection point has one vertex in each work mesh. This look-up lets one list of point
// indices describe the same curve on both meshes.
int32_t CORVAIntersection::VertexIn(int mesh, int32_t point) const
{
    const IntersectionPoint& p = m_vPoints[static_cast<size_t>(point)];
    return mesh == 0 ? p.vertexInA : p.vertexInB;
}

// The steps build on each other: the curves are stored, their points become mesh vertices, the cut
// triangles are replaced so that the curves run along edges, and then the meshes can be separated
// at those edges. Any failing step returns -1 and leaves the later ones undone.
int CORVAIntersection::SplitAndClassify(int classify, const float* shift)
{
    // Flags of a run without curves must not steer the assembly of this one.
    m_bContained = 0;
    m_bDisjoint = 0;
    if (StoreCurves() != 0)
        return -1;
    InsertCurveVertices();
    if (CollectCutSegments() != 0 || RetriangulateCutTriangles() != 0)
        return -1;
    ReportProgress(0.51f);
    if (SplitIntoParts() != 0)
        return -1;
    ReportProgress(0.77f);
    // With any other value the parts keep the starting flags that SplitIntoParts gives them.
    if (classify == 1) {
        int status = 0;
        if (m_bAClosed && m_bBClosed) {
            // Counting crossings tells inside from outside only against a closed mesh. Here both
            // are closed, so each side can be tested against the other.
            status = ClassifyPartsByRays(m_WorkMeshB, m_vPartsA);
            if (status == 0)
                status = m_bClassifyWithoutRays ? ClassifyPartsByOrientation(m_vPartsA, m_vPartsB)
                                                : ClassifyPartsByRays(m_WorkMeshA, m_vPartsB);
        } else if (m_bAClosed) {
            // Only A can serve as the reference of the ray tests. The parts of B are therefore
            // classified first, and those of A take their flags from them.
            status = ClassifyPartsByRays(m_WorkMeshA, m_vPartsB);
            if (status == 0)
                status = ClassifyPartsByOrientation(m_vPartsB, m_vPartsA);
        } else if (m_bBClosed) {
            status = ClassifyPartsByRays(m_WorkMeshB, m_vPartsA);
            if (status == 0)
                status = ClassifyPartsByOrientation(m_vPartsA, m_vPartsB);
        } else {
            // Two open meshes offer no closed reference for either test, so classification fails.
            status = -1;
        }
        if (status != 0)
            return -1;
    }
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (CObjTriMesh& part : m_vPartsA)
        part.SetFrameTranslation(zero);
    // A null shift means that B was not moved, and its parts get the zero translation like those
    // of A.
    for (CObjTriMesh& part : m_vPartsB)
        part.SetFrameTranslation(shift ? shift : zero);
    ReportProgress(0.86f);
    return 0;
}

// Handles A and then B in the same way: flood fill numbers the triangles by part, the triangles
// are dealt out to the parts, and ExtractPart gives every part its own points. While this runs,
// the triangle tags of the work mesh hold part numbers.
int CORVAIntersection::SplitIntoParts()
{
    for (int m = 0; m < 2; ++m) {
        CObjTriMesh& mesh = m == 0 ? m_WorkMeshA : m_WorkMeshB;
        const auto& curves = m == 0 ? m_vCurvesA : m_vCurvesB;
        std::vector<CObjTriMesh>& parts = m == 0 ? m_vPartsA : m_vPartsB;
        const int nTriangles = mesh.GetNumTriangles();

        mesh.EnsureMeshEdges();
        // -1 means not yet reached. Both the loop over start triangles and FloodFillPart depend on
        // it.
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = -1;

        // Edges are stored with the smaller vertex first, because the two triangles at an edge may
        // run along it in opposite directions.
        std::set<std::pair<int32_t, int32_t>> cutEdges;
        // Most edges have an end off every curve; the flag spares them the
        // look-up in the set.
        std::vector<char> onCurve(mesh.m_vPoints.size(), 0);
        const auto flag = [&](int32_t v) {
            if (v >= 0 && static_cast<size_t>(v) < onCurve.size())
                onCurve[static_cast<size_t>(v)] = 1;
        };
        for (const auto& curve : curves) {
            if (curve.size() < 2)
                continue;
            // Only neighbouring entries form an edge, so a closed curve must repeat its first
            // index to be cut all the way round: {7, 8, 9, 7} gives three edges, {7, 8, 9} just
            // two.
            for (size_t i = 0; i + 1 < curve.size(); ++i) {
                const int32_t a = VertexIn(m, curve[i]), b = VertexIn(m, curve[i + 1]);
                cutEdges.emplace(std::min(a, b), std::max(a, b));
                flag(a);
                flag(b);
            }
        }

        int nParts = 0;
        std::vector<int32_t> stack;
        // The first triangle still without a number starts the next part, so parts are numbered by
        // their lowest triangle index. A mesh without cuts gives one part per connected piece.
        for (int t = 0; t < nTriangles; ++t) {
            if (mesh.m_vTriangles[static_cast<size_t>(t)].tag != -1)
                continue;
            mesh.m_vTriangles[static_cast<size_t>(t)].tag = nParts;
            stack.assign(1, t);
            FloodFillPart(mesh, cutEdges, onCurve, nParts, stack);
            ++nParts;
        }
        mesh.DeleteMeshEdges();
        m_pMonitor->LogFormat("  Splitting result: %d part(s)\n", nParts);

        parts.resize(static_cast<size_t>(nParts));
        // Counting first lets every part reserve exactly the triangles it will receive.
        std::vector<size_t> counts(static_cast<size_t>(nParts), 0);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            ++counts[static_cast<size_t>(t.tag)];
        for (int j = 0; j < nParts; ++j) {
            parts[static_cast<size_t>(j)].Clear();
            parts[static_cast<size_t>(j)].m_vTriangles.reserve(counts[static_cast<size_t>(j)]);
        }
        for (int t = 0; t < nTriangles; ++t) {
            CORVAMeshTri copy = mesh.m_vTriangles[static_cast<size_t>(t)];
            const int j = copy.tag;
            // The tag changes its meaning here: it named the part until now, and in the part it
            // names the triangle of the work mesh that this copy came from.
            copy.tag = t;
            parts[static_cast<size_t>(j)].m_vTriangles.push_back(copy);
        }

        std::atomic<int> status{0};
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nParts), 1);
        {
            // Logging is off for the whole parallel section and returns when the scope ends.
            ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel num_threads(threads) if (threads > 1)
            {
                // Each thread keeps one map over all vertices of the work mesh and fills it once.
                // ExtractPart puts the entries it used back to -1, so a small part does not pay
                // for clearing the whole map.
                std::vector<int32_t> map;
#pragma omp for schedule(static)
                for (int j = 0; j < nParts; ++j) {
                    if (status.load() != 0)
                        continue;
                    try {
                        if (map.empty())
                            map.assign(mesh.m_vPoints.size(), -1);
                        CObjTriMesh& part = parts[static_cast<size_t>(j)];
                        ExtractPart(mesh, map, part);
                        part.ComputeBoundingBox();
                        // The starting flag is the mesh number, 0 for parts of A and 1 for parts
                        // of B. Classification overwrites it.
                        SetOutsideFlag(part, m);
                    } catch (...) {
                        // An exception may not leave an OpenMP loop. It becomes a status, and the
                        // parts not yet begun are skipped.
                        status.store(-1);
                    }
                }
            }
        }
        // The part numbers are wiped before the status is looked at, so they do not stay behind in
        // the work mesh after a failure either.
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 0;
        if (status.load() != 0)
            return -1;
    }
    return 0;
}

// Spreads from the triangles on the stack to all that can be reached without stepping over a cut
// edge. The caller's own stack replaces recursion, whose depth could grow with the number of
// triangles.
void CORVAIntersection::FloodFillPart(CObjTriMesh& mesh, const std::set<std::pair<int32_t, int32_t>>& cutEdges,
                                      const std::vector<char>& onCurve, int part, std::vector<int32_t>& stack)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        tri.tag = part;
        for (int s = 0; s < 3; ++s) {
            // A negative index is a border of the mesh. A tag other than -1 means that the
            // neighbour already belongs to this part or an earlier one.
            const int32_t n = edges->GetNeighbourIndex(t, s);
            if (n < 0 || mesh.m_vTriangles[static_cast<size_t>(n)].tag != -1)
                continue;
            const int32_t a = tri.Corner(s), b = tri.Corner((s + 1) % 3);
            // Two flagged ends do not make a cut edge: an ordinary edge can join two points of a
            // curve, or of two curves. The set has the final word.
            if (onCurve[static_cast<size_t>(a)] && onCurve[static_cast<size_t>(b)] &&
                cutEdges.count({std::min(a, b), std::max(a, b)}) != 0)
                continue;
            // Tagged on the push, so that no triangle enters the stack twice.
            mesh.m_vTriangles[static_cast<size_t>(n)].tag = part;
            stack.push_back(n);
        }
    }
}

// On entry the part's corners number the vertices of the work mesh, on return those of the part.
// The map must hold -1 throughout on entry and does so again on return.
int CORVAIntersection::ExtractPart(CObjTriMesh& mesh, std::vector<int32_t>& map, CObjTriMesh& part)
{
    // The mesh is recognised by its address, so the argument has to be one of the two work meshes
    // and not a copy.
    const int m = &mesh == &m_WorkMeshA ? 0 : 1;
    const int nSource = mesh.GetNumPoints();
    int count = 0;
    for (const CORVAMeshTri& t : part.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            int32_t& entry = map[static_cast<size_t>(t.Corner(k))];
            // Any value other than -1 marks a vertex as counted; 0 serves here, and the pass below
            // removes the marks before real indices are entered.
            if (entry == -1) {
                entry = 0;
                ++count;
            }
        }
    for (const CORVAMeshTri& t : part.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            map[static_cast<size_t>(t.Corner(k))] = -1;

    part.m_vPoints.clear();
    part.m_vPoints.reserve(static_cast<size_t>(count));
    // The corners are renumbered in place, so the source corners that the
    // map entries must be cleared for are recorded on the way.
    std::vector<int32_t> used;
    used.reserve(static_cast<size_t>(count));
    for (CORVAMeshTri& t : part.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int32_t v = t.Corner(k);
            int32_t& entry = map[static_cast<size_t>(v)];
            if (entry == -1) {
                // New numbers follow the order of first use: triangles (40, 7, 12) and (7, 40, 15)
                // become (0, 1, 2) and (1, 0, 3).
                entry = static_cast<int32_t>(part.m_vPoints.size());
                CORVAPt p = mesh.m_vPoints[static_cast<size_t>(v)];
                p.tag = entry;
                part.m_vPoints.push_back(p);
                used.push_back(v);
            }
            t.SetCorner(k, entry);
        }

    // -1 stands for a vertex off every curve. The temporary numbers in the tags must go before the
    // curve indices are written.
    for (CORVAPt& p : part.m_vPoints)
        p.tag = -1;
    // The curves of A serve for both meshes, as their entries are point indices that VertexIn
    // turns into a vertex of either.
    const auto& curves = m_vCurvesA;
    for (const auto& curve : curves)
        for (const int32_t index : curve) {
            const int32_t v = VertexIn(m, index);
            if (v < 0 || v >= nSource)
                continue;
            const int32_t n = map[static_cast<size_t>(v)];
            // The tag links the vertex to the intersection point that both meshes share. A map
            // entry of -1 means that the vertex belongs to another part.
            if (n >= 0)
                part.m_vPoints[static_cast<size_t>(n)].tag = index;
        }

    for (const int32_t v : used)
        map[static_cast<size_t>(v)] = -1;
    return 0;
}

// Picks the centroid that lies farthest from the nearest corner of its own triangle. This favours
// large triangles and keeps the test point away from vertices. A part without triangles yields the
// origin.
void CORVAIntersection::GetPartTestPoint(const CObjTriMesh& part, float* point)
{
    float best = -1.0f;
    point[0] = point[1] = point[2] = 0.0f;
    for (const CORVAMeshTri& t : part.m_vTriangles) {
        const CORVAPt* c[3] = {&part.m_vPoints[static_cast<size_t>(t.i0)], &part.m_vPoints[static_cast<size_t>(t.i1)],
                               &part.m_vPoints[static_cast<size_t>(t.i2)]};
        const float centroid[3] = {(c[0]->x + c[1]->x + c[2]->x) / 3.0f, (c[0]->y + c[1]->y + c[2]->y) / 3.0f,
                                   (c[0]->z + c[1]->z + c[2]->z) / 3.0f};
        float nearest = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float dx = c[k]->x - centroid[0], dy = c[k]->y - centroid[1], dz = c[k]->z - centroid[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (k == 0 || d2 < nearest)
                nearest = d2;
        }
        // Starting at -1 lets even a triangle shrunk to one point, with distance 0, supply a test
        // point.
        if (nearest > best) {
            best = nearest;
            std::copy(centroid, centroid + 3, point);
        }
    }
}

// Joins a point on each part to one point outside everything and counts how often the segment
// crosses the reference. An even count means outside. The reference has to be closed for this to
// hold.
int CORVAIntersection::ClassifyPartsByRays(CObjTriMesh& reference, std::vector<CObjTriMesh>& parts)
{
    // In this mode the reference is not looked at; position alone decides.
    if (m_bClassifyWithoutRays) {
        MarkRightmostPartOutside(parts);
        return 0;
    }
    float box[6];
    reference.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    int lowest = -1;
    float lowestZ = 0.0f;
    for (size_t j = 0; j < parts.size(); ++j) {
        float b[6];
        parts[j].GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The box grows around the reference and all parts. Its largest x is left alone because
        // the outside point lies on the side of the smallest x.
        box[0] = std::min(box[0], b[0]);
        box[2] = std::min(box[2], b[2]);
        box[3] = std::max(box[3], b[3]);
        box[4] = std::min(box[4], b[4]);
        box[5] = std::max(box[5], b[5]);
        if (lowest < 0 || b[4] < lowestZ) {
            lowest = static_cast<int>(j);
            lowestZ = b[4];
        }
    }
    // With a smallest x of -20 the point lies at x = -21, in the middle of the other two ranges.
    // All parts can share it as the far end of their segments.
    const float outside[3] = {box[0] - OutsideMargin, 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};

    const int nParts = static_cast<int>(parts.size());
    if (nParts <= RayTestsWithoutGrid) {
        for (CObjTriMesh& part : parts) {
            float test[3];
            GetPartTestPoint(part, test);
            // No crossing or two crossings mean that the test point is outside, flag 1; one or
            // three mean inside, flag 0.
            SetOutsideFlag(part, CountSegmentCrossings(reference, m_MathCore, test, outside) % 2 == 0 ? 1 : 0);
        }
        // This overrides the ray result of the lowest part, so it has to follow the loop.
        if (m_bDropLowestCurve && lowest >= 0)
            SetOutsideFlag(parts[static_cast<size_t>(lowest)], 0);
        m_pMonitor->LogFormat("Classified %d split parts\n", nParts);
        return 0;
    }

    // A negative average length means that it has not been computed yet, and it would give an
    // unusable cell size.
    if (reference.m_fAverageEdgeLength < 0.0f)
        reference.ComputeAverageEdgeLength();
    CORVAMeshGrid* grid = reference.BuildMeshGrid(RayGridCells * reference.m_fAverageEdgeLength);

    std::atomic<int> status{0};
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nParts), 1);
    {
        ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
            // The result lists belong to the thread and are emptied for each part, which reuses
            // their memory. Leftover hits would spoil the parity.
            std::vector<CORVAMeshTri*> hits;
            std::vector<int32_t> locations;
            std::vector<float> points;
#pragma omp for schedule(static)
            for (int j = 0; j < nParts; ++j) {
                if (status.load() != 0)
                    continue;
                try {
                    float test[3];
                    GetPartTestPoint(parts[static_cast<size_t>(j)], test);
                    hits.clear();
                    locations.clear();
                    points.clear();
                    grid->IntersectSegmentParallel(test, outside, hits, locations, points);
                    SetOutsideFlag(parts[static_cast<size_t>(j)], hits.size() % 2 == 0 ? 1 : 0);
                } catch (...) {
                    status.store(-1);
                }
            }
        }
    }
    if (status.load() != 0)
        return -1;
    if (m_bDropLowestCurve && lowest >= 0)
        SetOutsideFlag(parts[static_cast<size_t>(lowest)], 0);
    m_pMonitor->LogFormat("Classified %d split parts\n", nParts);
    return 0;
}

// Exactly one part gets flag 1, the one reaching the largest x; with equal extents the first one
// wins. An empty list is left as it is.
void CORVAIntersection::MarkRightmostPartOutside(std::vector<CObjTriMesh>& parts)
{
    int rightmost = -1;
    float xmax = 0.0f;
    for (size_t j = 0; j < parts.size(); ++j) {
        float b[6];
        parts[j].GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        if (rightmost < 0 || b[1] > xmax) {
            rightmost = static_cast<int>(j);
            xmax = b[1];
        }
        SetOutsideFlag(parts[j], 0);
    }
    if (rightmost >= 0)
        SetOutsideFlag(parts[static_cast<size_t>(rightmost)], 1);
}

// The reference parts must already carry their flags, since FlagFromOrientation looks at outside
// parts alone. The reference is read by all threads, while each thread writes to its own part.
int CORVAIntersection::ClassifyPartsByOrientation(std::vector<CObjTriMesh>& reference, std::vector<CObjTriMesh>& parts)
{
    const int timer = m_pMonitor->StartTimer();
    // Edges are built here, ahead of the parallel loop that reads them.
    for (CObjTriMesh& part : parts)
        part.EnsureMeshEdges();
    m_pMonitor->LogFormat("Edges of %d parts: %.3f secs\n", static_cast<int>(parts.size()),
                          m_pMonitor->GetElapsedTime(timer));

    const int nParts = static_cast<int>(parts.size());
    std::atomic<int> status{0};
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(nParts), 1);
    {
        ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
        for (int j = 0; j < nParts; ++j) {
            if (status.load() != 0)
                continue;
            try {
                CObjTriMesh& part = parts[static_cast<size_t>(j)];
                SetOutsideFlag(part, -1);
                const int flag = FlagFromOrientation(part, reference);
                // A part without a matching edge counts as outside.
                SetOutsideFlag(part, flag < 0 ? 1 : flag);
            } catch (...) {
                status.store(-1);
            }
        }
    }
    if (status.load() != 0)
        return -1;
    m_pMonitor->LogFormat("Classified %d split parts\n", nParts);
    return 0;
}

// Swaps inside and outside for both meshes. Any flag other than 0 becomes 0, including -1.
void CORVAIntersection::ToggleOutsideFlags()
{
    for (CObjTriMesh& part : m_vPartsA)
        SetOutsideFlag(part, GetOutsideFlag(part) == 0 ? 1 : 0);
    for (CObjTriMesh& part : m_vPartsB)
        SetOutsideFlag(part, GetOutsideFlag(part) == 0 ? 1 : 0);
}
