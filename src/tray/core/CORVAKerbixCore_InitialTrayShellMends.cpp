// The mends of the initial tray's outer shell and of the stitched tray: the
// walls that smoothing thins or thickens, the folds and crossings of the
// outer surface, thin pleats and the caps, ears and slivers at the rim; and
// the flaws the merge's seams leave round the attachments.

#include <omp.h>
#include <parallel/algorithm>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/RunBeside.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshFolds.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_InitialTrayMends.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/TrayFlaws.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace kerbix_tray {

// The outer wall's mend: a vertex is pushed back out until it lies its wall
// off the spacer surface, in at most this many steps (each towards the
// nearest triangle found after the last), with this tolerance (mm).
constexpr int WallMendRounds = 8;
constexpr float WallTolerance = 1e-3f;
// Below this height over the spacer surface a vertex leaves along the
// triangle's normal rather than along its own, unreliable, foot direction.
constexpr float WallFootDirection = 0.05f;
// How far beyond its given wall the smoothing may leave an outer vertex (mm):
// it evens out the offset's ripples, it does not thicken the tray.
constexpr float WallBand = 0.05f;

// Vertices a thread takes at a time in the wall searches.
constexpr int WallSearchBlock = 512;

// How far the search for a vertex's wall reaches: beyond the thickest wall.
float WallReach(const std::vector<float>& offsets)
{
    float thickest = CORVAKerbixCore::MinTrayThickness;
    for (const float v : offsets)
        if (std::isfinite(v))
            thickest = std::max(thickest, v);
    return 2.0f * thickest + 1.0f;
}

// How far beyond the nearest corner of a known triangle a wall search first
// reaches: a thousandth of the distance and 0.1 µm, far beyond the rounding
// of either distance.
constexpr float KnownReachFactor = 1.001f;
constexpr float KnownReachMargin = 1e-4f;

// The wall each of the first `count` vertices of the offset surface was
// given: its distance from the spacer surface, never below the thinnest
// wall the thickness smoothing allows. `nearest` gets each vertex's nearest
// triangle of the spacer surface (-1 where none is within reach).
std::vector<float> GivenWalls(const CObjTriMesh& outer, int count, const CORVAMeshGrid& grid,
                              const CObjTriMesh& spacerSurface, float reach, std::vector<int32_t>& nearest)
{
    std::vector<float> walls(static_cast<size_t>(count), CORVAKerbixCore::MinTrayThickness);
    nearest.assign(static_cast<size_t>(count), -1);
    // A search's cost varies with the vertex's place: the threads take
    // blocks as they finish (each vertex's result is its own). Neighbouring
    // vertices of the offset have their nearest triangles near each other:
    // each search is told the one found for the vertex before it in its
    // block (the nearest distance does not depend on it, only the search's
    // cost; a block starts afresh, so that which of two equally near
    // triangles is kept never depends on how the blocks went to threads).
#pragma omp parallel
    {
        int32_t last = -1;
#pragma omp for schedule(dynamic, WallSearchBlock)
        for (int i = 0; i < count; ++i) {
            if (i % WallSearchBlock == 0)
                last = -1;
            const CORVAPt& p = outer.m_vPoints[static_cast<size_t>(i)];
            const float position[3] = {p.x, p.y, p.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            int32_t known = last;
            if (NearestNearKnown(grid, spacerSurface, position, reach, known, s, t, distance, location, false)) {
                walls[static_cast<size_t>(i)] = std::max(distance, CORVAKerbixCore::MinTrayThickness);
                nearest[static_cast<size_t>(i)] = known;
                last = known;
            }
        }
    }
    return walls;
}

// How far out each of the outer surface's vertices may stay after the
// smoothing: its given wall + WallBand, and no limit within `width` of the
// rim, where the smoothing fades out and the wall blends to the edge.
std::vector<float> WallCeilings(CObjTriMesh& outer, const std::vector<float>& walls, float width)
{
    std::vector<float> ceilings(walls.size());
    for (size_t i = 0; i < walls.size(); ++i)
        ceilings[i] = walls[i] + WallBand;
    CObjPtCloud rim;
    CORVAMeshBoundaries boundaries;
    if (!(width > 0.0f) || boundaries.GetLongestBoundary(outer, rim) != 0 || rim.m_vPoints.empty())
        return ceilings;
    const CORVACloudGrid* grid = RimGrid(rim, width);
    if (!grid)
        return ceilings;
    const int count = static_cast<int>(std::min(walls.size(), outer.m_vPoints.size()));
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        const CORVAPt& p = outer.m_vPoints[static_cast<size_t>(i)];
        if (grid->FindNearestPoint(p.x, p.y, p.z, width))
            ceilings[static_cast<size_t>(i)] = std::numeric_limits<float>::max();
    }
    return ceilings;
}

// Mend after steps 10 and 13: outer walls the smoothing thinned, or thickened beyond their ceiling.
// Smoothing pulls convex outer walls in and, over sharp cusps, through the
// spacer surface, and fills concave stretches up beyond the set wall: every
// one of the first walls.size() vertices of `mesh` that came nearer the
// spacer surface than its given wall moves back out, along its offset
// direction, to that wall, and one farther than its ceiling moves back in to
// that. Returns the number of vertices still nearer than the thinnest wall
// allowed. `nearest` holds each vertex's nearest triangle of the spacer
// surface as last found (GivenWalls fills it) and is kept current: each
// search is told the vertex's last one.
int KeepOuterWalls(CObjTriMesh& mesh, const CObjTriMesh& spacerSurface, const CORVAMeshGrid& grid,
                   const std::vector<float>& walls, const std::vector<float>& ceilings, float reach,
                   std::vector<int32_t>& nearest, float thickest)
{
    const int count =
        static_cast<int>(std::min({walls.size(), ceilings.size(), nearest.size(), mesh.m_vPoints.size()}));
    const std::vector<CORVAPt>& corners = spacerSurface.m_vPoints;
    int thin = 0;
    // Vertices need one to WallMendRounds + 1 searches: the threads take
    // blocks as they finish (each vertex moves on its own; the count is a
    // sum of integers).
#pragma omp parallel for schedule(dynamic, WallSearchBlock) reduction(+ : thin)
    for (int i = 0; i < count; ++i) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
        const float wall = std::min(walls[static_cast<size_t>(i)], thickest);
        const float ceiling = std::max(wall, ceilings[static_cast<size_t>(i)]);
        float height = wall;
        uint32_t last[3] = {0, 0, 0};
        for (int round = 0; round <= WallMendRounds; ++round) {
            const float position[3] = {p.x, p.y, p.z};
            // A move that left the vertex where it was (every bit) is made
            // again by every round after it, from the same search: the
            // vertex stays, and so does its height.
            uint32_t bits[3];
            std::memcpy(bits, position, sizeof bits);
            if (round > 0 && bits[0] == last[0] && bits[1] == last[1] && bits[2] == last[2])
                break;
            std::memcpy(last, bits, sizeof last);
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* tri = NearestNearKnown(grid, spacerSurface, position, reach,
                                                       nearest[static_cast<size_t>(i)], s, t, distance, location, true);
            if (!tri)
                break;
            height = distance;
            const float target = height > ceiling ? ceiling : wall;
            if ((height >= wall - WallTolerance && height <= ceiling) || round == WallMendRounds)
                break;
            const CORVAPt& a = corners[static_cast<size_t>(tri->i0)];
            const CORVAPt& b = corners[static_cast<size_t>(tri->i1)];
            const CORVAPt& c = corners[static_cast<size_t>(tri->i2)];
            const float foot[3] = {a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
                                   a.z + s * (b.z - a.z) + t * (c.z - a.z)};
            // Too far out: back in along the outer surface's own normal.
            // Along the foot direction, neighbours over a concave crease of
            // the spacer surface would go to its two sides by turns and
            // pleat the smoothed fillet into a thin lip.
            const float away = p.nx * (p.x - foot[0]) + p.ny * (p.y - foot[1]) + p.nz * (p.z - foot[2]);
            if (height > ceiling && away > 0.0f) {
                const float step = height - ceiling;
                p.x -= step * p.nx;
                p.y -= step * p.ny;
                p.z -= step * p.nz;
                continue;
            }
            float u[3] = {tri->nx, tri->ny, tri->nz};
            if (height > WallFootDirection) {
                u[0] = p.x - foot[0];
                u[1] = p.y - foot[1];
                u[2] = p.z - foot[2];
                const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                if (!(length > 0.0f))
                    break;
                u[0] /= length;
                u[1] /= length;
                u[2] /= length;
            }
            p.x = foot[0] + target * u[0];
            p.y = foot[1] + target * u[1];
            p.z = foot[2] + target * u[2];
        }
        thin += height < CORVAKerbixCore::MinTrayThickness - WallTolerance ? 1 : 0;
    }
    return thin;
}

// Where the outer surface still folds over itself (over deep notches
// between cusps), its vertices within this reach of a crossing (mm, growing
// by the step each round) are smoothed, for at most so many rounds.
constexpr int UntangleRounds = 6;
constexpr float UntangleReach = 1.0f;
constexpr float UntangleReachStep = 0.5f;
constexpr int UntangleSmoothing = 10;

// Mend after step 14: crossings of the tray with itself where the outer surface folds over.
// Needed by TrayOrderAcceptance (2 crossing pairs and 9 folded edges without it).
// Smooths the folds of the outer surface (the first `outerVertices` vertices
// of the tray) away until the tray crosses itself no more often than its
// inner surface, taken from a model that may cross itself, does
// (`innerCrossings`). Returns the number of crossings beyond those, -1 when
// they cannot be searched.
int UntangleOuterFolds(CObjTriMesh& tray, int outerVertices, int innerCrossings)
{
    CORVAMeshFunc meshFunc;
    CORVASmoother smoother;
    for (int round = 0;; ++round) {
        CObjPtCloud crossings;
        const int found = meshFunc.FindSelfIntersections(tray, &crossings);
        tray.DeleteMeshGrid();
        if (found < 0)
            return found;
        if (found <= innerCrossings || round == UntangleRounds)
            return std::max(0, found - innerCrossings);
        const float near = UntangleReach + UntangleReachStep * static_cast<float>(round);
        std::vector<char> marked(static_cast<size_t>(outerVertices), 0);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < outerVertices; ++i) {
            const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(i)];
            for (const CORVAPt& c : crossings.m_vPoints)
                if (std::hypot(p.x - c.x, p.y - c.y, p.z - c.z) < near) {
                    marked[static_cast<size_t>(i)] = 1;
                    break;
                }
        }
        std::vector<int32_t> vertices;
        for (int i = 0; i < outerVertices; ++i)
            if (marked[static_cast<size_t>(i)])
                vertices.push_back(i);
        if (vertices.empty() || smoother.SmoothVerticesParallel(tray, vertices, UntangleSmoothing, 1.0f) != 0)
            return std::max(0, found - innerCrossings);
        tray.ComputeBoundingBox();
    }
}

// The wall mend moves each outer vertex on its own, out along the foot
// direction to its wall; the offset's tiny triangles (corners a few
// hundredths apart where marching cubes cut a cell near its corner) turn
// over when their corners go to feet on different sides of a crease, and
// the whole-tray smoothing leaves a few of them folded too. The corners of
// every folded edge of the outer surface (the first `outerVertices` vertices;
// the rim, joined to the band, stays) are smoothed, and each round reaches
// one ring farther, for at most so many rounds. Only the triangles within a
// few rings of the folds are looked at after the first search.
constexpr int OuterFoldRounds = 6;
constexpr int OuterFoldSmoothing = 2;

namespace {

// Whether the edge in slot k of triangle t folds over its neighbour's.
bool FoldsOver(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int t, int k)
{
    const int32_t u = edges.GetNeighbourIndex(t, k);
    if (u < 0)
        return false;
    const CORVAMeshTri& a = mesh.m_vTriangles[static_cast<size_t>(t)];
    const CORVAMeshTri& b = mesh.m_vTriangles[static_cast<size_t>(u)];
    return a.nx * b.nx + a.ny * b.ny + a.nz * b.nz < FoldedDot;
}

}   // namespace

// Whether an edge of `mesh` folds over its neighbour's; the normals must be
// current.
bool FoldsAnywhere(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return false;
    const int triangles = mesh.GetNumTriangles();
    int folded = 0;
#pragma omp parallel for schedule(static) reduction(+ : folded) if (triangles >= CObjTriMesh::ParallelThreshold)
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            folded += FoldsOver(mesh, *edges, t, k) ? 1 : 0;
    return folded > 0;
}

// Mend after step 9: the zig-zag tangle where the outer offset folds in a notch.
// Needed by TrayHardJaws PostWide_S0_T2_E15 (folded edges without it) and TrayOrderAcceptance.
// Where the outer offset's fronts meet in a deep notch, marching cubes can
// leave a tangle of tiny triangles folded over each other (corners a few
// hundredths apart); moving their vertices does not unfold them, as the
// mends after the smoothing do for folds the wall mend makes. The offset
// loses the triangles at the corners of every folded edge, and
// CloseOffsetHoles patches the hole as it does a pin hole. (Cuts a ring or
// two wider gave, over the cusps' notches, patches that crossed the tray or
// a tray that could not be built. A patch can meet the tangle's slivers
// along the cut and fold against them, or stay open: the closed offset
// then fills the notch instead.) A spot whose cut would reach the rim
// stays. Returns the triangles cut out; the surface's normals must be
// current.
int CutOffsetFolds(CObjTriMesh& outer)
{
    outer.EnsureMeshEdges();
    const CORVAMeshEdges* edges = outer.GetMeshEdges();
    if (!edges)
        return 0;
    const int triangles = outer.GetNumTriangles();
    std::vector<char> folded(static_cast<size_t>(triangles), 0);
#pragma omp parallel for schedule(static) if (triangles >= CObjTriMesh::ParallelThreshold)
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (FoldsOver(outer, *edges, t, k))
                folded[static_cast<size_t>(t)] = 1;
    std::vector<int32_t> vertices;
    for (int t = 0; t < triangles; ++t)
        if (folded[static_cast<size_t>(t)])
            for (int k = 0; k < 3; ++k)
                vertices.push_back(outer.m_vTriangles[static_cast<size_t>(t)].Corner(k));
    if (vertices.empty())
        return 0;
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());

    // The triangles of the spots' vertices go; none of them may have an open
    // edge, so that the rim stays as it is and each cut is a hole of its own.
    std::vector<char> cut(static_cast<size_t>(triangles), 0);
    for (const int32_t v : vertices) {
        CORVAMeshTri* const* fan = nullptr;
        const int count = edges->GetVertexTriangleList(v, fan);
        for (int f = 0; f < count; ++f)
            cut[static_cast<size_t>(fan[f] - outer.m_vTriangles.data())] = 1;
    }
    // A hole's patch joins the vertices of its loop. Where two of them are
    // joined by an edge of the surface already (across a kept strip, or at
    // a vertex where two spots' fans touch), a patch triangle on them gives
    // that edge a third triangle, or folds over the kept one: the two
    // triangles of every such edge go too, until no loop has a chord.
    // Needed by CoarseJaw/TrayHandDrawnContour TenClicks (a non-manifold edge
    // and three folded edges without it, the closed offset's patch as well).
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<char> onLoop(outer.m_vPoints.size(), 0);
        for (int t = 0; t < triangles; ++t)
            if (cut[static_cast<size_t>(t)])
                for (int k = 0; k < 3; ++k) {
                    const int32_t u = edges->GetNeighbourIndex(t, k);
                    if (u >= 0 && !cut[static_cast<size_t>(u)]) {
                        const CORVAMeshTri& tri = outer.m_vTriangles[static_cast<size_t>(t)];
                        onLoop[static_cast<size_t>(tri.Corner(k))] = 1;
                        onLoop[static_cast<size_t>(tri.Corner((k + 1) % 3))] = 1;
                    }
                }
        std::vector<int32_t> chords;
        for (int t = 0; t < triangles; ++t) {
            if (cut[static_cast<size_t>(t)])
                continue;
            const CORVAMeshTri& tri = outer.m_vTriangles[static_cast<size_t>(t)];
            for (int k = 0; k < 3; ++k) {
                const int32_t u = edges->GetNeighbourIndex(t, k);
                if (u >= 0 && !cut[static_cast<size_t>(u)] && onLoop[static_cast<size_t>(tri.Corner(k))] &&
                    onLoop[static_cast<size_t>(tri.Corner((k + 1) % 3))]) {
                    chords.push_back(t);
                    chords.push_back(u);
                }
            }
        }
        for (const int32_t t : chords)
            cut[static_cast<size_t>(t)] = 1;
        grew = !chords.empty();
    }
    for (int t = 0; t < triangles; ++t)
        if (cut[static_cast<size_t>(t)])
            for (int k = 0; k < 3; ++k) {
                const int32_t u = edges->GetNeighbourIndex(t, k);
                if (u < 0)
                    return 0;
                // A neighbour that stays must not touch the rim either.
                if (!cut[static_cast<size_t>(u)])
                    for (int j = 0; j < 3; ++j)
                        if (edges->GetNeighbourIndex(u, j) < 0)
                            return 0;
            }

    std::vector<int32_t> tags(static_cast<size_t>(triangles));
    int removed = 0;
    for (int t = 0; t < triangles; ++t) {
        CORVAMeshTri& tri = outer.m_vTriangles[static_cast<size_t>(t)];
        tags[static_cast<size_t>(t)] = tri.tag;
        tri.tag = cut[static_cast<size_t>(t)] ? -1 : 0;
        removed += cut[static_cast<size_t>(t)];
    }
    CObjTriMesh kept;
    outer.CopyWithoutDeletedTriangles(kept);
    size_t next = 0;
    for (int t = 0; t < triangles; ++t)
        if (!cut[static_cast<size_t>(t)])
            kept.m_vTriangles[next++].tag = tags[static_cast<size_t>(t)];
    outer = std::move(kept);
    outer.DeleteMeshEdges();
    outer.DeleteMeshGrid();
    outer.ComputeBoundingBox();
    outer.UpdateNormals(false);
    return removed;
}

namespace {

// `iterations` umbrella steps (all listed vertices at once, to the mean of
// the other corners of their triangles) on the listed vertices, then the
// normals of their triangles; a few vertices, serially, without a pass over
// the whole mesh.
void SmoothVerticesLocally(CObjTriMesh& mesh, const CORVAMeshEdges& edges, const std::vector<int32_t>& vertices,
                           int iterations)
{
    std::vector<float> next(3 * vertices.size());
    for (int it = 0; it < iterations; ++it) {
        for (size_t j = 0; j < vertices.size(); ++j) {
            CORVAMeshTri* const* fan = nullptr;
            const int count = edges.GetVertexTriangleList(vertices[j], fan);
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(vertices[j])];
            float sum[3] = {0.0f, 0.0f, 0.0f};
            int others = 0;
            for (int f = 0; f < count; ++f)
                for (int k = 0; k < 3; ++k) {
                    const int32_t w = fan[f]->Corner(k);
                    if (w == vertices[j])
                        continue;
                    const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(w)];
                    sum[0] += q.x;
                    sum[1] += q.y;
                    sum[2] += q.z;
                    ++others;
                }
            next[3 * j] = others ? sum[0] / static_cast<float>(others) : p.x;
            next[3 * j + 1] = others ? sum[1] / static_cast<float>(others) : p.y;
            next[3 * j + 2] = others ? sum[2] / static_cast<float>(others) : p.z;
        }
        for (size_t j = 0; j < vertices.size(); ++j) {
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(vertices[j])];
            p.x = next[3 * j];
            p.y = next[3 * j + 1];
            p.z = next[3 * j + 2];
        }
    }
    std::vector<int32_t> corners;
    for (const int32_t v : vertices) {
        CORVAMeshTri* const* fan = nullptr;
        const int count = edges.GetVertexTriangleList(v, fan);
        for (int f = 0; f < count; ++f) {
            float normal[3];
            mesh.ComputeTriangleNormalAt(static_cast<int>(fan[f] - mesh.m_vTriangles.data()), normal);
            fan[f]->nx = normal[0];
            fan[f]->ny = normal[1];
            fan[f]->nz = normal[2];
            for (int k = 0; k < 3; ++k)
                corners.push_back(fan[f]->Corner(k));
        }
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // Vertex normals as UpdateNormals gives them: the normalised sum of
    // their triangles' normals.
    for (const int32_t v : corners) {
        CORVAMeshTri* const* fan = nullptr;
        const int count = edges.GetVertexTriangleList(v, fan);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (int f = 0; f < count; ++f) {
            sum[0] += fan[f]->nx;
            sum[1] += fan[f]->ny;
            sum[2] += fan[f]->nz;
        }
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (!(length > 0.0f))
            continue;
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.nx = sum[0] / length;
        p.ny = sum[1] / length;
        p.nz = sum[2] / length;
    }
}

}   // namespace

// Mend after step 14: folded edges left on the outer surface.
// Needed by KerbixJawOrderTest (UserDefinedMaterial: a folded edge without it) and six more rows.
// Returns the folded edges of the outer surface left; the tray's normals
// must be current.
int MendOuterFolds(CObjTriMesh& tray, int outerVertices)
{
    tray.EnsureMeshEdges();
    const CORVAMeshEdges* edges = tray.GetMeshEdges();
    if (!edges)
        return 0;
    const int triangles = tray.GetNumTriangles();
    std::vector<char> inRegion(static_cast<size_t>(triangles), 0);
#pragma omp parallel for schedule(static)
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (FoldsOver(tray, *edges, t, k))
                inRegion[static_cast<size_t>(t)] = 1;
    std::vector<int32_t> region;
    for (int t = 0; t < triangles; ++t)
        if (inRegion[static_cast<size_t>(t)])
            region.push_back(t);
    if (region.empty())
        return 0;
    // The region: every triangle within a ring more than the smoothing can
    // reach, so that each smoothed vertex has its whole fan in it.
    size_t frontier = 0;
    for (int ring = 0; ring < OuterFoldRounds + 2; ++ring) {
        const size_t end = region.size();
        for (size_t i = frontier; i < end; ++i)
            for (int k = 0; k < 3; ++k) {
                CORVAMeshTri* const* fan = nullptr;
                const int32_t v = tray.m_vTriangles[static_cast<size_t>(region[i])].Corner(k);
                const int count = edges->GetVertexTriangleList(v, fan);
                for (int j = 0; j < count; ++j) {
                    const auto u = static_cast<int32_t>(fan[j] - tray.m_vTriangles.data());
                    if (!inRegion[static_cast<size_t>(u)]) {
                        inRegion[static_cast<size_t>(u)] = 1;
                        region.push_back(u);
                    }
                }
            }
        frontier = end;
    }
    std::sort(region.begin(), region.end());
    const auto isOuter = [&](int32_t v) { return v < outerVertices; };
    // Rim vertices: corners of a triangle with corners on both surfaces.
    std::vector<char> marked(tray.m_vPoints.size(), 0), rim(tray.m_vPoints.size(), 0);
    for (const int32_t t : region) {
        const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
        if (isOuter(tri.i0) != isOuter(tri.i1) || isOuter(tri.i1) != isOuter(tri.i2))
            for (int k = 0; k < 3; ++k)
                rim[static_cast<size_t>(tri.Corner(k))] = 1;
    }
    const auto movable = [&](int32_t v) { return isOuter(v) && !rim[static_cast<size_t>(v)]; };

    int folded = 0;
    for (int round = 0;; ++round) {
        folded = 0;
        for (const int32_t t : region)
            for (int k = 0; k < 3; ++k) {
                const int32_t u = edges->GetNeighbourIndex(t, k);
                const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
                const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
                if (u < 0 || (u < t && inRegion[static_cast<size_t>(u)]) || !isOuter(a) || !isOuter(b) ||
                    !FoldsOver(tray, *edges, t, k))
                    continue;
                ++folded;
                for (const int32_t v : {a, b})
                    if (movable(v))
                        marked[static_cast<size_t>(v)] = 1;
            }
        if (folded == 0 || round == OuterFoldRounds)
            break;
        if (round > 0) {
            std::vector<int32_t> grown;
            for (const int32_t t : region) {
                const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
                if (marked[static_cast<size_t>(tri.i0)] || marked[static_cast<size_t>(tri.i1)] ||
                    marked[static_cast<size_t>(tri.i2)])
                    for (int k = 0; k < 3; ++k)
                        if (movable(tri.Corner(k)))
                            grown.push_back(tri.Corner(k));
            }
            for (const int32_t v : grown)
                marked[static_cast<size_t>(v)] = 1;
        }
        std::vector<int32_t> vertices;
        for (const int32_t t : region)
            for (int k = 0; k < 3; ++k)
                if (marked[static_cast<size_t>(tray.m_vTriangles[static_cast<size_t>(t)].Corner(k))])
                    vertices.push_back(tray.m_vTriangles[static_cast<size_t>(t)].Corner(k));
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        if (vertices.empty())
            break;
        SmoothVerticesLocally(tray, *edges, vertices, OuterFoldSmoothing);
    }
    tray.ComputeBoundingBox();
    return folded;
}

// Thin pleats: the wall mend moves each outer vertex on its own, and where
// the steep sides of a gap meet, its moves can lay the outer surface over
// itself in a pleat too shallow to fold an edge: from a vertex inwards,
// against its normal, the surface comes back facing away within a fraction
// of the wall. Such a pleat is rough: some triangle at a vertex there faces
// more than 60° away from the vertex's normal (a smooth tray has none but at
// a few sharp spots), and its layers lie a few rings apart.
constexpr float PleatRoughDot = 0.5f;
// The rings around a rough vertex whose vertices are looked at, and the
// rings around those whose triangles the look searches.
constexpr int PleatLookRings = 3;
constexpr int PleatSearchRings = 6;
constexpr int PleatRounds = 6;
constexpr int PleatSmoothing = 3;

namespace {

// Appends to `list` the vertices within `rings` rings of those in it, ring
// by ring in the order they are met; returns where the last ring starts.
// `marks` is all 0 on entry and again on return.
size_t AppendRings(const CORVAMeshEdges& edges, std::vector<int32_t>& list, int rings, std::vector<char>& marks)
{
    for (const int32_t v : list)
        marks[static_cast<size_t>(v)] = 1;
    size_t frontier = 0;
    for (int ring = 0; ring < rings; ++ring) {
        const size_t end = list.size();
        for (size_t j = frontier; j < end; ++j) {
            CORVAMeshTri* const* fan = nullptr;
            const int count = edges.GetVertexTriangleList(list[j], fan);
            for (int f = 0; f < count; ++f)
                for (int k = 0; k < 3; ++k) {
                    const int32_t w = fan[f]->Corner(k);
                    if (!marks[static_cast<size_t>(w)]) {
                        marks[static_cast<size_t>(w)] = 1;
                        list.push_back(w);
                    }
                }
        }
        frontier = end;
    }
    for (const int32_t v : list)
        marks[static_cast<size_t>(v)] = 0;
    return frontier;
}

// `seeds` and the vertices within `rings` rings of them (ascending); `marks`
// is all 0 on entry and again on return.
std::vector<int32_t> GrowRings(const CORVAMeshEdges& edges, std::vector<int32_t> seeds, int rings,
                               std::vector<char>& marks)
{
    AppendRings(edges, seeds, rings, marks);
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

// Whether the ray from vertex v against its area-weighted normal meets the
// back of a triangle (not its own) within PleatSearchRings rings of v within
// the thinnest wall. `near`, `triangles` and `seen` (one mark per vertex,
// all 0 on entry and again on return) are scratch space.
bool IsThinVertex(const CObjTriMesh& tray, const CORVAMeshEdges& edges, int32_t v, std::vector<int32_t>& near,
                  std::vector<int32_t>& triangles, std::vector<char>& seen)
{
    using V = std::array<double, 3>;
    const auto at = [&](int32_t i) {
        const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(i)];
        return V{p.x, p.y, p.z};
    };
    const auto sub = [](const V& a, const V& b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto cross = [](const V& a, const V& b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    CORVAMeshTri* const* fan = nullptr;
    const int count = edges.GetVertexTriangleList(v, fan);
    V normal{0.0, 0.0, 0.0};
    for (int f = 0; f < count; ++f) {
        const V w = cross(sub(at(fan[f]->i1), at(fan[f]->i0)), sub(at(fan[f]->i2), at(fan[f]->i0)));
        for (int j = 0; j < 3; ++j)
            normal[static_cast<size_t>(j)] += w[static_cast<size_t>(j)];
    }
    const double length = std::sqrt(dot(normal, normal));
    if (!(length > 0.0))
        return false;
    const V d{-normal[0] / length, -normal[1] / length, -normal[2] / length};
    const V o = at(v);
    // The vertices within the rings, found ring by ring.
    near.assign(1, v);
    const size_t frontier = AppendRings(edges, near, PleatSearchRings, seen);
    // The triangles within the rings: those of the inner rings' vertices.
    triangles.clear();
    for (size_t j = 0; j < frontier; ++j) {
        const int fanCount = edges.GetVertexTriangleList(near[j], fan);
        for (int f = 0; f < fanCount; ++f)
            triangles.push_back(static_cast<int32_t>(fan[f] - tray.m_vTriangles.data()));
    }
    std::sort(triangles.begin(), triangles.end());
    triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
    for (const int32_t t : triangles) {
        const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
        if (tri.i0 == v || tri.i1 == v || tri.i2 == v)
            continue;
        // Moeller-Trumbore, the far side facing along the ray.
        const V a = at(tri.i0), e1 = sub(at(tri.i1), a), e2 = sub(at(tri.i2), a);
        if (dot(cross(e1, e2), d) <= 0.0)
            continue;
        const V q = cross(d, e2);
        const double det = dot(e1, q);
        if (std::fabs(det) < 1e-18)
            continue;
        const V r = sub(o, a);
        const double u = dot(r, q) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const V w = cross(r, e1);
        const double s = dot(d, w) / det;
        if (s < 0.0 || u + s > 1.0)
            continue;
        const double distance = dot(e2, w) / det;
        if (distance > 1e-6 && distance < CORVAKerbixCore::MinTrayThickness)
            return true;
    }
    return false;
}

// The thin vertices among `looked`.
std::vector<int32_t> ThinAmong(const CObjTriMesh& tray, const CORVAMeshEdges& edges, const std::vector<int32_t>& looked)
{
    std::vector<char> thin(looked.size(), 0);
    const int lookedCount = static_cast<int>(looked.size());
#pragma omp parallel if (lookedCount > 64)
    {
        std::vector<int32_t> near, triangles;
        std::vector<char> seen(tray.m_vPoints.size(), 0);
#pragma omp for schedule(dynamic, 16)
        for (int j = 0; j < lookedCount; ++j)
            thin[static_cast<size_t>(j)] =
                IsThinVertex(tray, edges, looked[static_cast<size_t>(j)], near, triangles, seen) ? 1 : 0;
    }
    std::vector<int32_t> result;
    for (size_t j = 0; j < looked.size(); ++j)
        if (thin[j])
            result.push_back(looked[j]);
    return result;
}

// The thin vertices within PleatLookRings of `spots` and of the rough ones
// among `vertices`.
std::vector<int32_t> ThinPleatVertices(const CObjTriMesh& tray, const CORVAMeshEdges& edges,
                                       const std::vector<int32_t>& vertices, const std::vector<int32_t>& spots,
                                       std::vector<char>& marks)
{
    std::vector<char> rough(vertices.size(), 0);
    const int count = static_cast<int>(vertices.size());
#pragma omp parallel for schedule(static) if (count > 4096)
    for (int j = 0; j < count; ++j) {
        const int32_t v = vertices[static_cast<size_t>(j)];
        const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
        CORVAMeshTri* const* fan = nullptr;
        const int fanCount = edges.GetVertexTriangleList(v, fan);
        for (int f = 0; f < fanCount; ++f)
            if (p.nx * fan[f]->nx + p.ny * fan[f]->ny + p.nz * fan[f]->nz < PleatRoughDot) {
                rough[static_cast<size_t>(j)] = 1;
                break;
            }
    }
    std::vector<int32_t> seeds = spots;
    for (size_t j = 0; j < vertices.size(); ++j)
        if (rough[j])
            seeds.push_back(vertices[j]);
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    if (seeds.empty())
        return seeds;
    return ThinAmong(tray, edges, GrowRings(edges, seeds, PleatLookRings, marks));
}

// The vertices the tray's flaw check finds thin (ascending): it also measures
// the material at a sharp convex edge across the edge, where the ray along
// the averaged normal runs along one of its sides and misses a knife edge.
// `flaws` becomes the inspection, for `checks` (the thin material among them).
std::vector<int32_t> CheckedThinVertices(const CObjTriMesh& tray, TrayFlawChecks checks, TrayFlaws& flaws)
{
    flaws = InspectTray(tray, 0, checks);
    const std::vector<std::array<float, 3>>& points = flaws.Get(TrayFlawKind::ThinMaterial).points;
    // The points come in vertex order, each a vertex's own position.
    std::vector<int32_t> thin;
    size_t next = 0;
    for (int32_t v = 0; v < tray.GetNumPoints() && next < points.size(); ++v) {
        const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
        if (p.x == points[next][0] && p.y == points[next][1] && p.z == points[next][2]) {
            thin.push_back(v);
            ++next;
        }
    }
    return thin;
}

// The vertices of the triangles that join the outer surface (the first
// `outerVertices`) to the rest: the rim, where the band hangs.
std::vector<char> RimVertices(const CObjTriMesh& tray, int outerVertices)
{
    const auto isOuter = [&](int32_t v) { return v < outerVertices; };
    std::vector<char> rim(tray.m_vPoints.size(), 0);
    for (const CORVAMeshTri& t : tray.m_vTriangles)
        if (isOuter(t.i0) != isOuter(t.i1) || isOuter(t.i1) != isOuter(t.i2))
            for (int k = 0; k < 3; ++k)
                rim[static_cast<size_t>(t.Corner(k))] = 1;
    return rim;
}

}   // namespace

const CORVAMeshTri* NearestNearKnown(const CORVAMeshGrid& grid, const CObjTriMesh& surface, const float* position,
                                     float reach, int32_t& known, float& s, float& t, float& distance, int& location,
                                     bool signedDistance)
{
    float bound = reach;
    if (known >= 0 && static_cast<size_t>(known) < surface.m_vTriangles.size()) {
        const CORVAMeshTri& k = surface.m_vTriangles[static_cast<size_t>(known)];
        float nearest2 = std::numeric_limits<float>::max();
        for (int c = 0; c < 3; ++c) {
            const CORVAPt& q = surface.m_vPoints[static_cast<size_t>(k.Corner(c))];
            const float dx = q.x - position[0], dy = q.y - position[1], dz = q.z - position[2];
            nearest2 = std::min(nearest2, dx * dx + dy * dy + dz * dz);
        }
        bound = std::min(reach, KnownReachFactor * std::sqrt(nearest2) + KnownReachMargin);
    }
    const CORVAMeshTri* tri = grid.FindNearestTriangleNear(position, bound, known, s, t, distance, location,
                                                           signedDistance);
    if (!tri && bound < reach)
        tri = grid.FindNearestTriangle(position, reach, s, t, distance, location, signedDistance);
    if (tri)
        known = static_cast<int32_t>(tri - surface.m_vTriangles.data());
    return tri;
}

// Mend after step 14: thin pleats, where the tray comes back within the thinnest wall.
// Needed by TrayHardJaws EdentulousOnScan_S0_phase1 (a degenerate triangle at the rim without it).
int MendThinPleats(CObjTriMesh& tray, int outerVertices, bool innerMoves, const std::vector<int32_t>& spots)
{
    const CORVAMeshEdges* edges = tray.GetMeshEdges();
    if (!edges)
        return 0;
    const int n = tray.GetNumPoints();
    const auto isOuter = [&](int32_t v) { return v < outerVertices; };
    std::vector<char> marks(static_cast<size_t>(n), 0);
    const std::vector<char> rim = RimVertices(tray, outerVertices);
    const auto movable = [&](int32_t v) { return !rim[static_cast<size_t>(v)] && (innerMoves || isOuter(v)); };
    std::vector<int32_t> vertices;
    for (int32_t v = 0; v < n; ++v)
        if (movable(v))
            vertices.push_back(v);
    std::vector<int32_t> thin = ThinPleatVertices(tray, *edges, vertices, spots, marks);
    for (int round = 0; round < PleatRounds && !thin.empty(); ++round) {
        const std::vector<int32_t> region = GrowRings(*edges, thin, 1 + round, marks);
        std::vector<int32_t> moved;
        for (const int32_t v : region)
            if (movable(v))
                moved.push_back(v);
        if (moved.empty())
            break;
        SmoothVerticesLocally(tray, *edges, moved, PleatSmoothing);
        thin = ThinAmong(tray, *edges, GrowRings(*edges, moved, PleatLookRings, marks));
    }
    tray.ComputeBoundingBox();
    return static_cast<int>(thin.size());
}

// Mend after step 14: knife edges, thin across a sharp edge of the tray, which the pleat search misses.
// Where the closing of a model's slits leaves a crease, or the rim's move a
// ridge, the material meets itself at a sharp edge: thin across the edge
// (as the flaw check measures it there), though thick along the averaged
// normal the pleat search follows. The vertices the check finds thin, with
// rings that grow each round, are smoothed as the pleats are, for at most
// PleatRounds rounds; the rim stays, the inner surface unless `innerMoves`,
// and an outer vertex that the smoothing would take nearer the spacer
// surface than the thinnest wall (nearer than it was) stays where it was.
// Returns the thin vertices left that could move; the tray's adjacency must
// be current.
int MendKnifeEdges(CObjTriMesh& tray, int outerVertices, bool innerMoves, CObjTriMesh& spacerSurface,
                   TrayInspection* inspection)
{
    const CORVAMeshEdges* edges = tray.GetMeshEdges();
    if (!edges)
        return 0;
    const std::vector<char> rim = RimVertices(tray, outerVertices);
    const auto movable = [&](int32_t v) { return !rim[static_cast<size_t>(v)] && (innerMoves || v < outerVertices); };
    constexpr TrayFlawChecks ThinOnly = TrayCheck(TrayFlawKind::ThinMaterial);
    // The last look at the tray, and whether it ran every check.
    TrayFlaws look;
    bool whole = false;
    const auto knives = [&](TrayFlawChecks checks) {
        whole = checks == AllTrayChecks;
        std::vector<int32_t> left;
        for (const int32_t v : CheckedThinVertices(tray, checks, look))
            if (movable(v))
                left.push_back(v);
        return left;
    };
    // The tray as it is returned: its last look, completed by the other
    // checks when it was of the thin material only (which does not depend
    // on them).
    const auto keep = [&] {
        if (!inspection || look.failed)
            return;
        if (!whole) {
            TrayFlaws others = InspectTray(tray, 0, AllTrayChecks & ~ThinOnly);
            if (others.failed)
                return;
            others.Get(TrayFlawKind::ThinMaterial) = std::move(look.Get(TrayFlawKind::ThinMaterial));
            look = std::move(others);
        }
        inspection->Keep(TrayFingerprint(tray), tray, 0, AllTrayChecks, std::move(look));
    };
    // Most trays have no knife edge: their first look is then the whole
    // inspection. One that failed looks again at the thin material alone,
    // as the mend does without an inspection to keep. After the first round
    // (where most knife edges are gone) and the last one the look is whole
    // as well, so that the tray it leaves is not inspected twice.
    const auto lookAt = [&](bool wholeWanted) {
        std::vector<int32_t> left = knives(inspection && wholeWanted ? AllTrayChecks : ThinOnly);
        if (whole && look.failed)
            left = knives(ThinOnly);
        return left;
    };
    std::vector<int32_t> thin = lookAt(true);
    if (thin.empty()) {
        keep();
        return 0;
    }
    const CORVAMeshGrid* grid = WallGrid(spacerSurface);
    const float reach = 2.0f * CORVAKerbixCore::MinTrayThickness;
    const auto floorDistance = [&](const CORVAPt& p) {
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = reach;
        int location = 0;
        return grid && grid->FindNearestTriangle(position, reach, s, t, distance, location, false) ? distance : reach;
    };
    std::vector<char> marks(tray.m_vPoints.size(), 0);
    for (int round = 0; round < PleatRounds && !thin.empty(); ++round) {
        std::vector<int32_t> moved;
        std::vector<CORVAPt> before;
        for (const int32_t v : GrowRings(*edges, thin, 1 + round, marks))
            if (movable(v)) {
                moved.push_back(v);
                before.push_back(tray.m_vPoints[static_cast<size_t>(v)]);
            }
        SmoothVerticesLocally(tray, *edges, moved, PleatSmoothing);
        std::vector<int32_t> kept;
        for (size_t j = 0; j < moved.size(); ++j) {
            if (moved[j] >= outerVertices)
                continue;
            CORVAPt& p = tray.m_vPoints[static_cast<size_t>(moved[j])];
            const float now = floorDistance(p);
            if (now < CORVAKerbixCore::MinTrayThickness && now < floorDistance(before[j])) {
                p = before[j];
                kept.push_back(moved[j]);
            }
        }
        // Their triangles' normals as they were.
        SmoothVerticesLocally(tray, *edges, kept, 0);
        thin = lookAt(round == 0 || round + 1 == PleatRounds);
    }
    tray.ComputeBoundingBox();
    keep();
    return static_cast<int>(thin.size());
}

CObjTriMesh TrianglesWithCornerIn(const CObjTriMesh& mesh, const std::vector<char>& inside,
                                  std::vector<int32_t>* source)
{
    CObjTriMesh piece;
    std::vector<int32_t> index(mesh.m_vPoints.size(), -1);
    if (source)
        source->clear();
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        if (!inside[static_cast<size_t>(t.i0)] && !inside[static_cast<size_t>(t.i1)] &&
            !inside[static_cast<size_t>(t.i2)])
            continue;
        int32_t corners[3] = {t.i0, t.i1, t.i2};
        for (int32_t& c : corners) {
            int32_t& mapped = index[static_cast<size_t>(c)];
            if (mapped < 0) {
                mapped = piece.GetNumPoints();
                piece.m_vPoints.push_back(mesh.m_vPoints[static_cast<size_t>(c)]);
                if (source)
                    source->push_back(c);
            }
            c = mapped;
        }
        piece.m_vTriangles.emplace_back(corners[0], corners[1], corners[2]);
    }
    return piece;
}

// Mend after the merge's seam smoothing: thin spots, folds and crossings round an attachment.
// The patch that replaces a seam can leave a pocket or a fin where an
// attachment's sharp edge meets it, and a union that grazes the tray a
// small tangle. The flawed vertices the flaw check finds within
// SeamFlawReach of an attachment (thin ones; the corners near a crossing,
// a folded edge or a degenerate triangle) are smoothed, with rings that
// grow each round, as the pleats are; the smoothing is taken back when it
// leaves the tray with a flaw it did not have.
constexpr float SeamFlawReach = 1.5f;
// The corners this near a crossing point, a fold's midpoint or a
// degenerate triangle's centre are its vertices.
constexpr float SeamFlawCorner = 0.15f;
// Beyond the reach, what the flaw check's rays may meet (1 mm) and a little more.
constexpr float SeamFlawMargin = SeamFlawReach + 1.5f;
constexpr TrayFlawChecks SeamFlawChecks = TrayCheck(TrayFlawKind::Crossings) | TrayCheck(TrayFlawKind::Folds) |
                                          TrayCheck(TrayFlawKind::ThinMaterial) | TrayCheck(TrayFlawKind::Degenerate) |
                                          TrayCheck(TrayFlawKind::NonManifoldVertices);
namespace {

// The flawed vertices of `tray` within SeamFlawReach of an attachment, not
// flagged in `held` (ascending): the thin ones, and the corners near a
// crossing, a folded edge, a degenerate triangle or a pinch (a non-manifold
// vertex); `flaws` gets the figures.
std::vector<int32_t> SeamFlawVertices(const CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments,
                                      const std::vector<char>& held, TrayFlaws& flaws)
{
    std::vector<const CORVAMeshGrid*> grids;
    for (CObjTriMesh* attachment : attachments) {
        attachment->ComputeBoundingBox();
        attachment->ComputeAverageEdgeLength();
        if (attachment->GetNumTriangles() > 0)
            grids.push_back(attachment->GetMeshGrid(3.0f * attachment->GetAverageEdgeLength()));
    }
    const auto nearAttachment = [&](const CORVAPt& p) {
        const float q[3] = {p.x, p.y, p.z};
        for (const CORVAMeshGrid* grid : grids) {
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            if (grid && grid->FindNearestTriangle(q, SeamFlawReach, s, t, distance, location, false))
                return true;
        }
        return false;
    };
    flaws = InspectTray(tray, 0, SeamFlawChecks);
    std::vector<char> flawed(tray.m_vPoints.size(), 0);
    // The thin points come in vertex order, each a vertex's own position.
    const std::vector<std::array<float, 3>>& thin = flaws.Get(TrayFlawKind::ThinMaterial).points;
    size_t next = 0;
    for (size_t v = 0; v < tray.m_vPoints.size() && next < thin.size(); ++v) {
        const CORVAPt& p = tray.m_vPoints[v];
        if (p.x == thin[next][0] && p.y == thin[next][1] && p.z == thin[next][2]) {
            flawed[v] = 1;
            ++next;
        }
    }
    std::vector<std::array<float, 3>> spots;
    for (const TrayFlawKind kind :
         {TrayFlawKind::Crossings, TrayFlawKind::Folds, TrayFlawKind::Degenerate, TrayFlawKind::NonManifoldVertices}) {
        const std::vector<std::array<float, 3>>& points = flaws.Get(kind).points;
        spots.insert(spots.end(), points.begin(), points.end());
    }
    if (!spots.empty())
        for (size_t v = 0; v < tray.m_vPoints.size(); ++v) {
            const CORVAPt& p = tray.m_vPoints[v];
            for (const std::array<float, 3>& q : spots) {
                const float d[3] = {p.x - q[0], p.y - q[1], p.z - q[2]};
                if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < SeamFlawCorner * SeamFlawCorner) {
                    flawed[v] = 1;
                    break;
                }
            }
        }
    std::vector<int32_t> list;
    for (size_t v = 0; v < flawed.size(); ++v)
        if (flawed[v] && !held[v] && nearAttachment(tray.m_vPoints[v]))
            list.push_back(static_cast<int32_t>(v));
    return list;
}

// MendSeamFlawSpots on `tray` as it is; the vertices flagged in `held` stay.
int MendSeamFlawSpotsIn(CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments, const std::vector<char>& held)
{
    const auto seamFlaws = [&](TrayFlaws& flaws) { return SeamFlawVertices(tray, attachments, held, flaws); };
    TrayFlaws before;
    std::vector<int32_t> spots = seamFlaws(before);
    if (spots.empty() || before.failed)
        return static_cast<int>(spots.size());
    const std::vector<CORVAPt> kept = tray.m_vPoints;
    const std::vector<CORVAMeshTri> keptTriangles = tray.m_vTriangles;
    tray.EnsureMeshEdges();
    const CORVAMeshEdges* edges = tray.GetMeshEdges();
    if (!edges)
        return static_cast<int>(spots.size());
    std::vector<char> marks(tray.m_vPoints.size(), 0);
    TrayFlaws after;
    for (int round = 0; round < PleatRounds && !spots.empty(); ++round) {
        std::vector<int32_t> region;
        for (const int32_t v : GrowRings(*edges, spots, 1 + round, marks))
            if (!held[static_cast<size_t>(v)])
                region.push_back(v);
        SmoothVerticesLocally(tray, *edges, region, PleatSmoothing);
        spots = seamFlaws(after);
    }
    tray.DeleteMeshGrid();
    if (after.failed || !before.WorseIn(after).empty()) {
        tray.m_vPoints = kept;
        tray.m_vTriangles = keptTriangles;
        tray.DeleteMeshEdges();
        return static_cast<int>(seamFlaws(after).size());
    }
    tray.ComputeBoundingBox();
    return static_cast<int>(spots.size());
}

// A piece of `mesh`: the triangles with a corner flagged in `inside`; its
// vertices' indices in the mesh in `source`, and `held` flags the corners
// of its open border and those `held` flagged in the mesh.
struct MeshPiece {
    CObjTriMesh mesh;
    std::vector<int32_t> source;
    std::vector<char> held;
};
MeshPiece CutPiece(const CObjTriMesh& mesh, const std::vector<char>& inside, const std::vector<char>& meshHeld)
{
    MeshPiece piece;
    piece.mesh = TrianglesWithCornerIn(mesh, inside, &piece.source);
    for (const int32_t v : piece.source)
        piece.held.push_back(meshHeld[static_cast<size_t>(v)]);
    // The triangles' normals; the vertices keep the tray's own.
    for (size_t t = 0; t < piece.mesh.m_vTriangles.size(); ++t) {
        float normal[3];
        piece.mesh.ComputeTriangleNormalAt(static_cast<int>(t), normal);
        CORVAMeshTri& tri = piece.mesh.m_vTriangles[t];
        tri.nx = normal[0];
        tri.ny = normal[1];
        tri.nz = normal[2];
    }
    std::vector<std::array<int32_t, 2>> edges;
    for (const CORVAMeshTri& t : piece.mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int32_t a = t.Corner(k), b = t.Corner((k + 1) % 3);
            edges.push_back({std::min(a, b), std::max(a, b)});
        }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i + 1;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        if (j - i == 1)
            piece.held[static_cast<size_t>(edges[i][0])] = piece.held[static_cast<size_t>(edges[i][1])] = 1;
        i = j;
    }
    piece.mesh.ComputeBoundingBox();
    return piece;
}

// The piece's vertex positions back into `mesh`, its caches renewed when
// any moved; whether any moved.
bool WriteBack(const MeshPiece& piece, CObjTriMesh& mesh)
{
    bool moved = false;
    for (size_t i = 0; i < piece.source.size(); ++i) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(piece.source[i])];
        const CORVAPt& q = piece.mesh.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z) {
            p = q;
            moved = true;
        }
    }
    if (moved) {
        mesh.DeleteMeshGrid();
        mesh.DeleteMeshEdges();
        mesh.UpdateNormals();
        mesh.ComputeBoundingBox();
    }
    return moved;
}

// The flaws near the attachments are looked for within SeamFlawMargin of
// their box (all of the tray when that holds most of it), and mended on
// the piece within SeamFlawPiece of them.
constexpr float SeamFlawPiece = 3.5f;
int MendSeamFlawSpotsNear(CObjTriMesh& mesh, const std::vector<CObjTriMesh*>& attachments,
                          const std::vector<char>& held)
{
    TrayFlaws flaws;
    const std::vector<int32_t> spots = SeamFlawVertices(mesh, attachments, held, flaws);
    if (spots.empty() || flaws.failed)
        return static_cast<int>(spots.size());
    CObjPtCloud cloud;
    for (const int32_t v : spots)
        cloud.m_vPoints.push_back(mesh.m_vPoints[static_cast<size_t>(v)]);
    cloud.ComputeBoundingBox();
    const CORVACloudGrid* grid = cloud.GetCloudGrid(SeamFlawPiece);
    if (!grid)
        return static_cast<int>(spots.size());
    std::vector<char> inside(mesh.m_vPoints.size(), 0);
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        inside[v] = grid->FindNearestPoint(p.x, p.y, p.z, SeamFlawPiece) ? 1 : 0;
    }
    MeshPiece piece = CutPiece(mesh, inside, held);
    const int left = MendSeamFlawSpotsIn(piece.mesh, attachments, piece.held);
    WriteBack(piece, mesh);
    return left;
}

// The part of `tray` the seam flaw mends look at: the vertices within
// SeamFlawMargin of the attachments' box. When they are most of the tray,
// `whole` is set and the piece stays empty; otherwise the piece holds their
// triangles. False without an attachment vertex.
bool SeamRegion(const CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments, MeshPiece& piece, bool& whole)
{
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    bool first = true;
    for (const CObjTriMesh* attachment : attachments)
        for (const CORVAPt& p : attachment->m_vPoints) {
            const float q[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = first ? q[k] - SeamFlawMargin : std::min(lo[k], q[k] - SeamFlawMargin);
                hi[k] = first ? q[k] + SeamFlawMargin : std::max(hi[k], q[k] + SeamFlawMargin);
            }
            first = false;
        }
    if (first)
        return false;
    const size_t n = tray.m_vPoints.size();
    std::vector<char> inside(n, 0);
    size_t count = 0;
    for (size_t v = 0; v < n; ++v) {
        const CORVAPt& p = tray.m_vPoints[v];
        const bool in = p.x >= lo[0] && p.x <= hi[0] && p.y >= lo[1] && p.y <= hi[1] && p.z >= lo[2] && p.z <= hi[2];
        inside[v] = in ? 1 : 0;
        count += in ? 1 : 0;
    }
    whole = 2 * count > n;
    if (!whole)
        piece = CutPiece(tray, inside, std::vector<char>(n, 0));
    return true;
}

// MendSeamFlawSpots by local smoothing alone.
int SmoothSeamFlawSpots(CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments)
{
    MeshPiece region;
    bool whole = false;
    if (!SeamRegion(tray, attachments, region, whole))
        return 0;
    if (whole)
        return MendSeamFlawSpotsNear(tray, attachments, std::vector<char>(tray.m_vPoints.size(), 0));
    const int left = MendSeamFlawSpotsNear(region.mesh, attachments, region.held);
    WriteBack(region, tray);
    return left;
}

// The flawed vertices SeamFlawVertices finds on `tray` near the attachments
// (looked for as MendSeamFlawSpots does), their positions in `spots` when
// given; `flaws` gets the figures there.
size_t SeamFlawsNearAttachments(const CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments, TrayFlaws& flaws,
                                std::vector<CORVAPt>* spots)
{
    MeshPiece region;
    bool whole = false;
    if (!SeamRegion(tray, attachments, region, whole))
        return 0;
    const CObjTriMesh& mesh = whole ? tray : region.mesh;
    const std::vector<int32_t> found =
        SeamFlawVertices(mesh, attachments, whole ? std::vector<char>(tray.m_vPoints.size(), 0) : region.held, flaws);
    if (spots)
        for (const int32_t v : found)
            spots->push_back(mesh.m_vPoints[static_cast<size_t>(v)]);
    return found.size();
}

// The hole filler of the gaps a refill leaves, as the seam smoothing fills
// its own: patches with local fairing, the border triangulation's parameter
// and refinement factor.
constexpr uint8_t RefillPatchMethod = 1;
constexpr int32_t RefillTriangulationLimit = 400;
constexpr float RefillRefineFactor = 1.5f;
// A triangle PurgeDeletedTriangles takes out.
constexpr int32_t RefillDeleted = -1;
// The rings round the flawed vertices that a refill cuts out, the narrowest first.
constexpr int RefillRings[] = {1, 2, 3};

// `tray` with the triangles within `rings` rings of the vertices at `spots`
// cut out and the holes that leaves filled with faired patches; false when
// no vertex is at a spot.
bool RefillAround(CObjTriMesh& tray, const std::vector<CORVAPt>& spots, int rings)
{
    std::vector<std::array<float, 3>> at;
    for (const CORVAPt& p : spots)
        at.push_back({p.x, p.y, p.z});
    std::sort(at.begin(), at.end());
    std::vector<int32_t> seeds;
    for (size_t v = 0; v < tray.m_vPoints.size(); ++v) {
        const CORVAPt& p = tray.m_vPoints[v];
        if (std::binary_search(at.begin(), at.end(), std::array<float, 3>{p.x, p.y, p.z}))
            seeds.push_back(static_cast<int32_t>(v));
    }
    if (seeds.empty())
        return false;
    tray.EnsureMeshEdges();
    const CORVAMeshEdges* edges = tray.GetMeshEdges();
    if (!edges)
        return false;
    std::vector<char> marks(tray.m_vPoints.size(), 0);
    std::vector<char> cut(tray.m_vPoints.size(), 0);
    for (const int32_t v : GrowRings(*edges, seeds, rings, marks))
        cut[static_cast<size_t>(v)] = 1;
    // The corners of the triangles cut out: the holes the cut leaves are
    // those whose every border vertex is one of them (a border the mesh had
    // stays open).
    std::vector<std::array<float, 3>> corners;
    for (CORVAMeshTri& t : tray.m_vTriangles) {
        const bool out = cut[static_cast<size_t>(t.i0)] || cut[static_cast<size_t>(t.i1)] ||
                         cut[static_cast<size_t>(t.i2)];
        t.tag = out ? RefillDeleted : 0;
        if (out)
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(t.Corner(k))];
                corners.push_back({p.x, p.y, p.z});
            }
    }
    std::sort(corners.begin(), corners.end());
    tray.DeleteMeshEdges();
    tray.DeleteMeshGrid();
    tray.PurgeDeletedTriangles();
    CORVAFillHole filler;
    filler.m_bLocalFairing = RefillPatchMethod;
    filler.m_nTriangulationLimit = RefillTriangulationLimit;
    filler.m_fRefineFactor = RefillRefineFactor;
    const int holes = filler.FindHoles(tray, -1.0f, 1);
    for (int i = 0; i < holes; ++i) {
        const CObjPtCloud* border = filler.GetHoleBoundary(i);
        const bool made =
            border && std::all_of(border->m_vPoints.begin(), border->m_vPoints.end(), [&](const CORVAPt& p) {
                return std::binary_search(corners.begin(), corners.end(), std::array<float, 3>{p.x, p.y, p.z});
            });
        if (made)
            filler.FillOneHole(i, 0, 1);
    }
    filler.ClearHoles();
    tray.DeleteMeshEdges();
    tray.DeleteMeshGrid();
    tray.ComputeBoundingBox();
    tray.UpdateNormals();
    return true;
}

// Mend after the seam smoothing, where smoothing the spots cannot: a fold
// or crossing that the seam's patch left in a corner beside an attachment.
// The patch is made anew round those spots, as the seam's own smoothing
// makes it (cut out, reduced, smoothed, sewn back), or else the triangles
// round them are cut out and the hole filled with a faired patch (the
// narrowest ring first); each then smoothed as above. One is taken only
// when fewer flawed vertices are left near the attachments, no flaw is
// there that was not, and the tray stays closed and manifold.
int RemakeSeamFlawSpots(CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments, int left)
{
    TrayFlaws before;
    std::vector<CORVAPt> spots;
    if (SeamFlawsNearAttachments(tray, attachments, before, &spots) == 0 || before.failed)
        return left;
    constexpr TrayFlawChecks solid = TrayEdgeChecks | TrayCheck(TrayFlawKind::NonManifoldVertices);
    const TrayFlaws solidBefore = InspectTray(tray, 0, solid);
    if (solidBefore.failed)
        return left;
    // Whether `remade`, mended, leaves fewer flaws; it then replaces the tray.
    const auto take = [&](CObjTriMesh& remade) {
        for (CObjTriMesh* attachment : attachments)
            MendSeamNeedles(remade, *attachment);
        SmoothSeamFlawSpots(remade, attachments);
        TrayFlaws after;
        const size_t now = SeamFlawsNearAttachments(remade, attachments, after, nullptr);
        if (after.failed || static_cast<int>(now) >= left || !before.WorseIn(after).empty())
            return false;
        const TrayFlaws solidAfter = InspectTray(remade, 0, solid);
        if (solidAfter.failed || !solidBefore.WorseIn(solidAfter).empty())
            return false;
        remade.ComputeBoundingBox();
        remade.UpdateNormals();
        tray.Clear();
        tray.SwapGeometry(remade);
        tray.ComputeBoundingBox();
        left = static_cast<int>(now);
        return true;
    };
    {
        CObjTriMesh remade = tray;
        CObjPtCloud seam;
        seam.m_vPoints = spots;
        seam.ComputeBoundingBox();
        CORVAKerbixCore core;
        if (core.SmoothIntersections(remade, seam) == CORVAKerbixCore::Success && take(remade))
            return left;
    }
    for (const int rings : RefillRings) {
        CObjTriMesh remade = tray;
        if (RefillAround(remade, spots, rings) && take(remade))
            return left;
    }
    return left;
}

}   // namespace

int MendSeamFlawSpots(CObjTriMesh& tray, const std::vector<CObjTriMesh*>& attachments)
{
    const int left = SmoothSeamFlawSpots(tray, attachments);
    if (left == 0)
        return 0;
    return RemakeSeamFlawSpots(tray, attachments, left);
}

// Mend after steps 7 and 9: rim ears (triangles with two open edges) that pinch the stitched shell.
// The keys are sorted once and the triangles tested on all threads (each
// triangle's verdict is its own), then kept in their order. An edge's count
// in the surface a round leaves is its count in the first less its count
// among the triangles removed so far, and only a triangle on an edge of one
// removed in the round before can have become an ear.
constexpr int EarRounds = 8;
int RemoveRimEars(CObjTriMesh& surface)
{
    const int64_t n = static_cast<int64_t>(surface.m_vTriangles.size());
    const bool parallel = n >= CObjTriMesh::ParallelThreshold;
    const auto key = [](int32_t a, int32_t b) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) |
               static_cast<uint32_t>(std::max(a, b));
    };
    std::vector<uint64_t> edges(3 * static_cast<size_t>(n));
#pragma omp parallel for schedule(static) if (parallel)
    for (int64_t i = 0; i < n; ++i) {
        const CORVAMeshTri& t = surface.m_vTriangles[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k)
            edges[3 * static_cast<size_t>(i) + static_cast<size_t>(k)] = key(t.Corner(k), t.Corner((k + 1) % 3));
    }
    __gnu_parallel::sort(edges.begin(), edges.end());
    // The keys of the triangles removed so far, and of those removed in the
    // round before, each sorted.
    std::vector<uint64_t> gone, last;
    const auto count = [](const std::vector<uint64_t>& keys, uint64_t k) {
        const auto range = std::equal_range(keys.begin(), keys.end(), k);
        return range.second - range.first;
    };
    const auto open = [&](uint64_t k) { return count(edges, k) - count(gone, k) == 1; };
    std::vector<char> alive(static_cast<size_t>(n), 1), ear(static_cast<size_t>(n), 0);
    int64_t left = n;
    bool removed = false;
    for (int round = 0; round < EarRounds; ++round) {
        int64_t ears = 0;
#pragma omp parallel for schedule(static) if (parallel) reduction(+ : ears)
        for (int64_t i = 0; i < n; ++i) {
            char& verdict = ear[static_cast<size_t>(i)];
            verdict = 0;
            if (!alive[static_cast<size_t>(i)])
                continue;
            const CORVAMeshTri& t = surface.m_vTriangles[static_cast<size_t>(i)];
            uint64_t keys[3];
            bool touched = round == 0;
            for (int k = 0; k < 3; ++k) {
                keys[k] = key(t.Corner(k), t.Corner((k + 1) % 3));
                touched = touched || std::binary_search(last.begin(), last.end(), keys[k]);
            }
            if (!touched)
                continue;
            int openEdges = 0;
            for (const uint64_t k : keys)
                openEdges += open(k) ? 1 : 0;
            verdict = openEdges >= 2;
            ears += verdict;
        }
        if (ears == 0 || ears == left)
            break;
        last.clear();
        for (int64_t i = 0; i < n; ++i)
            if (ear[static_cast<size_t>(i)]) {
                alive[static_cast<size_t>(i)] = 0;
                const CORVAMeshTri& t = surface.m_vTriangles[static_cast<size_t>(i)];
                for (int k = 0; k < 3; ++k)
                    last.push_back(key(t.Corner(k), t.Corner((k + 1) % 3)));
            }
        std::sort(last.begin(), last.end());
        const size_t middle = gone.size();
        gone.insert(gone.end(), last.begin(), last.end());
        std::inplace_merge(gone.begin(), gone.begin() + static_cast<std::ptrdiff_t>(middle), gone.end());
        left -= ears;
        removed = true;
    }
    if (!removed)
        return 0;
    std::vector<CORVAMeshTri> kept;
    kept.reserve(static_cast<size_t>(left));
    for (int64_t i = 0; i < n; ++i)
        if (alive[static_cast<size_t>(i)])
            kept.push_back(surface.m_vTriangles[static_cast<size_t>(i)]);
    surface.m_vTriangles.swap(kept);
    surface.RemoveUnusedVertices();
    surface.DeleteMeshEdges();
    surface.DeleteMeshGrid();
    surface.ComputeBoundingBox();
    surface.UpdateNormals(false);
    return static_cast<int>(n - left);
}

// Mend after step 7: rim slivers turned over onto their neighbours.
// An offset of the surface ends in a notch behind a rim sliver turned over:
// the next offset's rays from the rim find no surface there and its cut
// leaks. Each round can turn the next triangle into such a sliver's place.
constexpr int FoldedRimRounds = 4;
int RemoveFoldedRimTriangles(CObjTriMesh& surface)
{
    int removed = 0;
    for (int round = 0; round < FoldedRimRounds; ++round) {
        surface.UpdateNormals(false);
        surface.EnsureMeshEdges();
        const CORVAMeshEdges* edges = surface.GetMeshEdges();
        if (!edges)
            break;
        std::vector<CORVAMeshTri> kept;
        kept.reserve(surface.m_vTriangles.size());
        const int count = surface.GetNumTriangles();
        for (int t = 0; t < count; ++t) {
            const CORVAMeshTri& tri = surface.m_vTriangles[static_cast<size_t>(t)];
            float n[3] = {0.0f, 0.0f, 0.0f};
            int open = 0;
            for (int k = 0; k < 3; ++k) {
                const int32_t u = edges->GetNeighbourIndex(t, k);
                if (u < 0) {
                    ++open;
                    continue;
                }
                const CORVAMeshTri& b = surface.m_vTriangles[static_cast<size_t>(u)];
                n[0] += b.nx;
                n[1] += b.ny;
                n[2] += b.nz;
            }
            if (open != 1 || n[0] * tri.nx + n[1] * tri.ny + n[2] * tri.nz >= 0.0f)
                kept.push_back(tri);
        }
        if (kept.size() == surface.m_vTriangles.size() || kept.empty())
            break;
        removed += static_cast<int>(surface.m_vTriangles.size() - kept.size());
        surface.m_vTriangles.swap(kept);
        surface.DeleteMeshEdges();
        surface.DeleteMeshGrid();
    }
    if (removed > 0) {
        surface.RemoveUnusedVertices();
        surface.DeleteMeshEdges();
        surface.DeleteMeshGrid();
        surface.ComputeBoundingBox();
        surface.UpdateNormals(false);
    }
    return removed;
}

// Needles and caps of a surface: triangles of an angle below NeedleDegrees
// or of an area below NeedleArea (mm²), as the printer's check counts them.
constexpr double NeedleDegrees = 0.5;
constexpr double NeedleArea = 1e-8;
// A rim edge shorter than this (mm) would give the band stitched to it a
// needle (its rows are about 0.2 mm long): two cut points of the contour
// that are one.
constexpr double RimNeedleEdge = 0.003;
// A needle whose largest angle is above this is a cap: its third corner lies
// nearly on its longest edge, which is flipped rather than collapsed.
constexpr double CapDegrees = 150.0;
constexpr int NeedleRounds = 8;
// A vertex of the model this near the cut (mm) may join the rim, and an ear
// of the rim this small may go: the contour is not drawn finer.
constexpr double RimSnap = 0.02;
namespace {

using Vec3 = std::array<double, 3>;

Vec3 PointOf(const CObjTriMesh& mesh, int32_t v)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
    return {p.x, p.y, p.z};
}

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

// The (unnormalised) normal of the triangle a b c.
Vec3 AreaNormal(const Vec3& a, const Vec3& b, const Vec3& c) { return Cross(Minus(b, a), Minus(c, a)); }

// The angles of the triangle a b c at its corners (degrees), and its area.
std::array<double, 3> Angles(const Vec3& a, const Vec3& b, const Vec3& c, double& area)
{
    const Vec3 corners[3] = {a, b, c};
    std::array<double, 3> angles{};
    area = 0.5 * Length(AreaNormal(a, b, c));
    for (int k = 0; k < 3; ++k) {
        const Vec3 e = Minus(corners[(k + 1) % 3], corners[k]), f = Minus(corners[(k + 2) % 3], corners[k]);
        angles[static_cast<size_t>(k)] = std::atan2(Length(Cross(e, f)), Dot(e, f)) * 180.0 / 3.14159265358979323846;
    }
    return angles;
}

bool IsNeedle(const CObjTriMesh& mesh, const CORVAMeshTri& t, std::array<double, 3>& angles)
{
    if (t.i0 == t.i1 || t.i1 == t.i2 || t.i0 == t.i2)
        return true;
    double area = 0.0;
    const Vec3 a = PointOf(mesh, t.i0), b = PointOf(mesh, t.i1), c = PointOf(mesh, t.i2);
    angles = Angles(a, b, c, area);
    return area < NeedleArea || *std::min_element(angles.begin(), angles.end()) < NeedleDegrees;
}

// One round's view of the surface: each vertex's living triangles.
class Fans {
public:
    explicit Fans(const CObjTriMesh& mesh, const std::vector<char>& gone) : starts_(mesh.m_vPoints.size() + 1, 0)
    {
        const auto& tris = mesh.m_vTriangles;
        for (size_t t = 0; t < tris.size(); ++t)
            if (!gone[t])
                for (int k = 0; k < 3; ++k)
                    ++starts_[static_cast<size_t>(tris[t].Corner(k)) + 1];
        for (size_t v = 1; v < starts_.size(); ++v)
            starts_[v] += starts_[v - 1];
        list_.resize(static_cast<size_t>(starts_.back()));
        std::vector<int32_t> fill(starts_.begin(), starts_.end() - 1);
        for (size_t t = 0; t < tris.size(); ++t)
            if (!gone[t])
                for (int k = 0; k < 3; ++k)
                    list_[static_cast<size_t>(fill[static_cast<size_t>(tris[t].Corner(k))]++)] =
                        static_cast<int32_t>(t);
    }
    const int32_t* begin(int32_t v) const { return list_.data() + starts_[static_cast<size_t>(v)]; }
    const int32_t* end(int32_t v) const { return list_.data() + starts_[static_cast<size_t>(v) + 1]; }

private:
    std::vector<int32_t> starts_;
    std::vector<int32_t> list_;
};

// The living triangles on the edge a-b.
std::vector<int32_t> EdgeTriangles(const CObjTriMesh& mesh, const Fans& fans, const std::vector<char>& gone, int32_t a,
                                   int32_t b)
{
    std::vector<int32_t> on;
    for (const int32_t* t = fans.begin(a); t != fans.end(a); ++t)
        if (!gone[static_cast<size_t>(*t)] && mesh.m_vTriangles[static_cast<size_t>(*t)].CornerSlot(b) >= 0)
            on.push_back(*t);
    return on;
}

// Whether an edge of v's fan is open (v on the border).
bool OnBorder(const CObjTriMesh& mesh, const Fans& fans, const std::vector<char>& gone, int32_t v)
{
    for (const int32_t* t = fans.begin(v); t != fans.end(v); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(*t)];
        const int k = tri.CornerSlot(v);
        for (const int32_t w : {tri.Corner((k + 1) % 3), tri.Corner((k + 2) % 3)})
            if (EdgeTriangles(mesh, fans, gone, v, w).size() == 1)
                return true;
    }
    return false;
}

// The vertices v shares a triangle with.
std::vector<int32_t> Ring(const CObjTriMesh& mesh, const Fans& fans, int32_t v)
{
    std::vector<int32_t> ring;
    for (const int32_t* t = fans.begin(v); t != fans.end(v); ++t)
        for (int k = 0; k < 3; ++k)
            if (const int32_t w = mesh.m_vTriangles[static_cast<size_t>(*t)].Corner(k); w != v)
                ring.push_back(w);
    std::sort(ring.begin(), ring.end());
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    return ring;
}

// Collapses the edge r-s into s (s stays where it is) when that keeps the
// surface a manifold and turns no triangle over; marks the vertices it
// touched.
bool CollapseInto(CObjTriMesh& mesh, const Fans& fans, std::vector<char>& gone, std::vector<char>& touched, int32_t r,
                  int32_t s)
{
    const std::vector<int32_t> on = EdgeTriangles(mesh, fans, gone, r, s);
    if (on.empty() || on.size() > 2)
        return false;
    const bool rBorder = OnBorder(mesh, fans, gone, r), sBorder = OnBorder(mesh, fans, gone, s);
    // Two border vertices joined across the surface would pinch it.
    if (rBorder && sBorder && on.size() != 1)
        return false;
    // A border vertex stays where it is (on the cut).
    if (rBorder && !sBorder)
        return false;
    // The link: the vertices both share are the far corners of the edge's
    // triangles, nothing more.
    std::vector<int32_t> opposite;
    for (const int32_t t : on)
        for (int k = 0; k < 3; ++k)
            if (const int32_t w = mesh.m_vTriangles[static_cast<size_t>(t)].Corner(k); w != r && w != s)
                opposite.push_back(w);
    std::sort(opposite.begin(), opposite.end());
    const std::vector<int32_t> ringR = Ring(mesh, fans, r), ringS = Ring(mesh, fans, s);
    // The fans round a vertex touched this round are stale.
    for (const auto* ring : {&ringR, &ringS})
        for (const int32_t w : *ring)
            if (touched[static_cast<size_t>(w)])
                return false;
    std::vector<int32_t> common;
    std::set_intersection(ringR.begin(), ringR.end(), ringS.begin(), ringS.end(), std::back_inserter(common));
    if (common != opposite)
        return false;
    // No triangle of r's fan turned over (a needle it makes goes in the
    // next round).
    const Vec3 target = PointOf(mesh, s);
    for (const int32_t* t = fans.begin(r); t != fans.end(r); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(*t)];
        if (tri.CornerSlot(s) >= 0)
            continue;
        Vec3 before[3], after[3];
        for (int k = 0; k < 3; ++k) {
            before[k] = PointOf(mesh, tri.Corner(k));
            after[k] = tri.Corner(k) == r ? target : before[k];
        }
        const Vec3 n0 = AreaNormal(before[0], before[1], before[2]), n1 = AreaNormal(after[0], after[1], after[2]);
        if (Dot(n0, n1) <= 0.0)
            return false;
    }
    for (const auto* ring : {&ringR, &ringS})
        for (const int32_t w : *ring)
            touched[static_cast<size_t>(w)] = 1;
    for (const int32_t* t = fans.begin(r); t != fans.end(r); ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(*t)];
        if (tri.CornerSlot(s) >= 0)
            gone[static_cast<size_t>(*t)] = 1;
        else
            tri.SetCorner(tri.CornerSlot(r), s);
    }
    return true;
}

// Flips the edge of triangle t from corner slot k (a cap's longest edge)
// when the edge across is new and both new triangles face the way the two
// old ones do and are no needles; marks the corners.
bool FlipEdge(CObjTriMesh& mesh, const Fans& fans, const std::vector<char>& gone, std::vector<char>& touched, int32_t t,
              int k)
{
    CORVAMeshTri& own = mesh.m_vTriangles[static_cast<size_t>(t)];
    const int32_t a = own.Corner(k), b = own.Corner((k + 1) % 3), c = own.Corner((k + 2) % 3);
    const std::vector<int32_t> on = EdgeTriangles(mesh, fans, gone, a, b);
    if (on.size() != 2)
        return false;
    const int32_t u = on[0] == t ? on[1] : on[0];
    CORVAMeshTri& other = mesh.m_vTriangles[static_cast<size_t>(u)];
    int32_t d = -1;
    for (int j = 0; j < 3; ++j)
        if (other.Corner(j) != a && other.Corner(j) != b)
            d = other.Corner(j);
    if (d < 0 || d == c || touched[static_cast<size_t>(d)] || !EdgeTriangles(mesh, fans, gone, c, d).empty())
        return false;
    const Vec3 pa = PointOf(mesh, a), pb = PointOf(mesh, b), pc = PointOf(mesh, c), pd = PointOf(mesh, d);
    const Vec3 old = AreaNormal(pb, pa, pd);
    const Vec3 first = AreaNormal(pc, pa, pd), second = AreaNormal(pc, pd, pb);
    for (const auto& [normal, corners] :
         {std::pair{first, std::array<Vec3, 3>{pc, pa, pd}}, std::pair{second, std::array<Vec3, 3>{pc, pd, pb}}}) {
        double area = 0.0;
        const std::array<double, 3> angles = Angles(corners[0], corners[1], corners[2], area);
        if (Dot(normal, old) <= 0.0 || area < NeedleArea ||
            *std::min_element(angles.begin(), angles.end()) < NeedleDegrees)
            return false;
    }
    own.i0 = c;
    own.i1 = a;
    own.i2 = d;
    other.i0 = c;
    other.i1 = d;
    other.i2 = b;
    for (const int32_t v : {a, b, c, d})
        touched[static_cast<size_t>(v)] = 1;
    return true;
}

// Drops a cap t whose longest edge (from slot k) is open and whose third
// corner has no open edge: that corner joins the border, which stays where
// it was within the cap's height.
bool DropRimCap(const CObjTriMesh& mesh, const Fans& fans, std::vector<char>& gone, std::vector<char>& touched,
                int32_t t, int k)
{
    const CORVAMeshTri& own = mesh.m_vTriangles[static_cast<size_t>(t)];
    const int32_t a = own.Corner(k), b = own.Corner((k + 1) % 3), c = own.Corner((k + 2) % 3);
    for (const int32_t w : Ring(mesh, fans, c))
        if (touched[static_cast<size_t>(w)])
            return false;
    if (EdgeTriangles(mesh, fans, gone, a, b).size() != 1 || OnBorder(mesh, fans, gone, c))
        return false;
    gone[static_cast<size_t>(t)] = 1;
    for (const int32_t v : {a, b, c})
        touched[static_cast<size_t>(v)] = 1;
    return true;
}

// Whether an open edge of the triangle is shorter than RimNeedleEdge.
bool ShortRimEdge(const CObjTriMesh& mesh, const Fans& fans, const std::vector<char>& gone, const CORVAMeshTri& t)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t a = t.Corner(k), b = t.Corner((k + 1) % 3);
        if (Length(Minus(PointOf(mesh, b), PointOf(mesh, a))) < RimNeedleEdge &&
            EdgeTriangles(mesh, fans, gone, a, b).size() == 1)
            return true;
    }
    return false;
}

// The rim vertices of v's ring within RimSnap of v with their distances,
// the nearest first.
std::vector<std::pair<double, int32_t>> NearRimVertices(const CObjTriMesh& mesh, const Fans& fans,
                                                        const std::vector<char>& gone, int32_t v)
{
    std::vector<std::pair<double, int32_t>> near;
    for (const int32_t w : Ring(mesh, fans, v))
        if (const double d = Length(Minus(PointOf(mesh, w), PointOf(mesh, v)));
            d < RimSnap && OnBorder(mesh, fans, gone, w))
            near.emplace_back(d, w);
    std::sort(near.begin(), near.end());
    return near;
}

// A needle's corner inside the surface, where it stands within RimSnap of
// the rim, collapsed into the nearest rim vertex of its ring that takes it
// (the needle's own short edge would leave a rim vertex an ear).
bool SnapToRim(CObjTriMesh& mesh, const Fans& fans, std::vector<char>& gone, std::vector<char>& touched,
               const CORVAMeshTri& needle)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t v = needle.Corner(k);
        if (OnBorder(mesh, fans, gone, v))
            continue;
        for (const auto& [distance, w] : NearRimVertices(mesh, fans, gone, v))
            if (CollapseInto(mesh, fans, gone, touched, v, w))
                return true;
    }
    return false;
}

// Two rim vertices a and b joined across the surface by a needle's short
// edge hold an ear between them (a triangle a m b whose tip m has no other):
// a small one goes, m collapsed into the nearer end, so that a-b joins the rim.
bool DropRimEar(CObjTriMesh& mesh, const Fans& fans, std::vector<char>& gone, std::vector<char>& touched, int32_t a,
                int32_t b)
{
    for (const int32_t t : EdgeTriangles(mesh, fans, gone, a, b)) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        int32_t m = -1;
        for (int k = 0; k < 3; ++k)
            if (tri.Corner(k) != a && tri.Corner(k) != b)
                m = tri.Corner(k);
        if (m < 0 || fans.end(m) - fans.begin(m) != 1)
            continue;
        const double da = Length(Minus(PointOf(mesh, m), PointOf(mesh, a)));
        const double db = Length(Minus(PointOf(mesh, m), PointOf(mesh, b)));
        if (std::min(da, db) >= RimSnap)
            continue;
        if (CollapseInto(mesh, fans, gone, touched, m, da <= db ? a : b))
            return true;
    }
    return false;
}

// A needle's corner v inside the surface within RimSnap of rim vertices of
// its ring that stand a few micrometres apart (the contour's cut crossing
// several edges of v's fan at once): no snap of v takes it, as each would
// turn over the sliver between two of those rim vertices and v's new place.
// The shortest rim edge between two of them is collapsed instead, so that v
// can snap onto what stays in the next round.
bool JoinRimCluster(CObjTriMesh& mesh, const Fans& fans, std::vector<char>& gone, std::vector<char>& touched,
                    const CORVAMeshTri& needle)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t v = needle.Corner(k);
        if (OnBorder(mesh, fans, gone, v))
            continue;
        const std::vector<std::pair<double, int32_t>> near = NearRimVertices(mesh, fans, gone, v);
        std::vector<std::pair<double, std::pair<int32_t, int32_t>>> edges;
        for (size_t i = 0; i < near.size(); ++i)
            for (size_t j = i + 1; j < near.size(); ++j) {
                const int32_t a = near[i].second, b = near[j].second;
                if (EdgeTriangles(mesh, fans, gone, a, b).size() == 1)
                    edges.push_back(
                        {Length(Minus(PointOf(mesh, b), PointOf(mesh, a))), {std::max(a, b), std::min(a, b)}});
            }
        std::sort(edges.begin(), edges.end());
        for (const auto& [length, ends] : edges)
            if (CollapseInto(mesh, fans, gone, touched, ends.first, ends.second) ||
                CollapseInto(mesh, fans, gone, touched, ends.second, ends.first))
                return true;
    }
    return false;
}

// A flat ear of the rim: a corner v of the triangle that no other triangle
// has (both its edges open), whose angle is above CapDegrees and which stands
// less than RimSnap off the edge across. The band would hang on its two open
// edges and fold against its noisy normal; flipping the edge across makes
// two needles at the far corner. Slot of v, or -1.
int FlatRimEar(const CObjTriMesh& mesh, const Fans& fans, const CORVAMeshTri& t, const std::array<double, 3>& angles)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t v = t.Corner(k);
        if (fans.end(v) - fans.begin(v) != 1 || angles[static_cast<size_t>(k)] <= CapDegrees)
            continue;
        const Vec3 a = PointOf(mesh, t.Corner((k + 1) % 3)), b = PointOf(mesh, t.Corner((k + 2) % 3));
        const double across = Length(Minus(b, a));
        if (across > 0.0 && Length(AreaNormal(PointOf(mesh, v), a, b)) / across < RimSnap)
            return k;
    }
    return -1;
}

}   // namespace

// Mend after step 7 over a zero spacer: needles, caps and flat rim ears (no area or an angle under half a degree, or a
// rim edge under 3 micrometres that the band would make one) along the contour's cut, where a cut point falls a few
// micrometres from another or from a vertex of the model. The border zone runs it on the beaded tray (seam slivers).
int RemoveNeedleTriangles(CObjTriMesh& surface, const std::vector<char>* held)
{
    int mended = 0;
    for (int round = 0; round < NeedleRounds; ++round) {
        const size_t count = surface.m_vTriangles.size();
        std::vector<char> gone(count, 0), touched(surface.m_vPoints.size(), 0);
        // Held vertices count as touched in every round: nothing moves them
        // or changes their fans.
        if (held && held->size() == touched.size())
            touched = *held;
        const Fans fans(surface, gone);
        // The candidates in triangle order: each thread scans its own block
        // of triangles, the blocks joined in order.
        const int threads = orvena::objects::MeshLoopThreads(count);
        std::vector<std::vector<int32_t>> found(static_cast<size_t>(threads));
        std::exception_ptr failure;
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
            const auto block = static_cast<size_t>(omp_get_thread_num());
            const auto blocks = static_cast<size_t>(omp_get_num_threads());
            try {
                std::array<double, 3> scanAngles{};
                for (size_t t = count * block / blocks; t < count * (block + 1) / blocks; ++t)
                    if (IsNeedle(surface, surface.m_vTriangles[t], scanAngles) ||
                        ShortRimEdge(surface, fans, gone, surface.m_vTriangles[t]) ||
                        FlatRimEar(surface, fans, surface.m_vTriangles[t], scanAngles) >= 0)
                        found[block].push_back(static_cast<int32_t>(t));
            } catch (...) {
#pragma omp critical(needle_scan_failure)
                failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        std::vector<int32_t> needles;
        for (const std::vector<int32_t>& part : found)
            needles.insert(needles.end(), part.begin(), part.end());
        std::array<double, 3> angles{};
        if (needles.empty())
            break;
        // The shortest edges first: a cluster of cut points goes from its
        // nearest pair outwards.
        std::vector<double> shortest(count, 0.0);
        for (const int32_t t : needles) {
            const CORVAMeshTri& tri = surface.m_vTriangles[static_cast<size_t>(t)];
            double least = std::numeric_limits<double>::max();
            for (int k = 0; k < 3; ++k)
                least = std::min(least, Length(Minus(PointOf(surface, tri.Corner((k + 1) % 3)),
                                                     PointOf(surface, tri.Corner(k)))));
            shortest[static_cast<size_t>(t)] = least;
        }
        std::stable_sort(needles.begin(), needles.end(), [&](int32_t a, int32_t b) {
            return shortest[static_cast<size_t>(a)] < shortest[static_cast<size_t>(b)];
        });
        int thisRound = 0;
        for (const int32_t t : needles) {
            const CORVAMeshTri tri = surface.m_vTriangles[static_cast<size_t>(t)];
            if (gone[static_cast<size_t>(t)] || touched[static_cast<size_t>(tri.i0)] ||
                touched[static_cast<size_t>(tri.i1)] || touched[static_cast<size_t>(tri.i2)])
                continue;
            const bool needle = IsNeedle(surface, tri, angles);
            if (!needle && !ShortRimEdge(surface, fans, gone, tri)) {
                // A flat ear goes: its corner leaves the rim, which moves
                // by the ear's height.
                if (FlatRimEar(surface, fans, tri, angles) >= 0) {
                    gone[static_cast<size_t>(t)] = 1;
                    for (const int32_t v : {tri.i0, tri.i1, tri.i2})
                        touched[static_cast<size_t>(v)] = 1;
                    ++thisRound;
                }
                continue;
            }
            bool done = false;
            // A cap: the corner of the largest angle k lies nearly on the
            // edge from slot k + 1.
            const int wide = static_cast<int>(std::max_element(angles.begin(), angles.end()) - angles.begin());
            if (angles[static_cast<size_t>(wide)] > CapDegrees) {
                const int edge = (wide + 1) % 3;
                done = FlipEdge(surface, fans, gone, touched, t, edge) ||
                       DropRimCap(surface, fans, gone, touched, t, edge);
            }
            // A needle: its shortest edge collapsed, towards the border
            // vertex or the lower index.
            if (!done) {
                int shortest = 0;
                double best = std::numeric_limits<double>::max();
                for (int k = 0; k < 3; ++k) {
                    const double l =
                        Length(Minus(PointOf(surface, tri.Corner((k + 1) % 3)), PointOf(surface, tri.Corner(k))));
                    if (l < best) {
                        best = l;
                        shortest = k;
                    }
                }
                const int32_t p = tri.Corner(shortest), q = tri.Corner((shortest + 1) % 3);
                const int32_t low = std::min(p, q), high = std::max(p, q);
                done = CollapseInto(surface, fans, gone, touched, high, low) ||
                       CollapseInto(surface, fans, gone, touched, low, high) ||
                       SnapToRim(surface, fans, gone, touched, tri) || DropRimEar(surface, fans, gone, touched, p, q);
            }
            thisRound += done ? 1 : 0;
        }
        // Last, where nothing else takes a needle: rim clusters beside it.
        if (thisRound == 0)
            for (const int32_t t : needles) {
                const CORVAMeshTri tri = surface.m_vTriangles[static_cast<size_t>(t)];
                if (!gone[static_cast<size_t>(t)] && !touched[static_cast<size_t>(tri.i0)] &&
                    !touched[static_cast<size_t>(tri.i1)] && !touched[static_cast<size_t>(tri.i2)] &&
                    IsNeedle(surface, tri, angles))
                    thisRound += JoinRimCluster(surface, fans, gone, touched, tri) ? 1 : 0;
            }
        if (thisRound == 0)
            break;
        mended += thisRound;
        std::vector<CORVAMeshTri> kept;
        kept.reserve(count);
        for (size_t t = 0; t < count; ++t)
            if (!gone[t])
                kept.push_back(surface.m_vTriangles[t]);
        surface.m_vTriangles.swap(kept);
        surface.DeleteMeshEdges();
        surface.DeleteMeshGrid();
    }
    if (mended > 0) {
        surface.RemoveUnusedVertices();
        surface.DeleteMeshEdges();
        surface.DeleteMeshGrid();
        surface.ComputeBoundingBox();
        surface.UpdateNormals(false);
    }
    return mended;
}

// A cap's normal is noise (it can stand across its neighbours), and the
// band the stitch hangs on its open edge then seems folded against it.
constexpr float CapCosine = -0.94f;   // an angle above about 160°
constexpr int CapRounds = 3;
namespace {
// The unit normal of the triangle p q r (counter-clockwise); 0 when it has
// no area.
void TriangleNormal(const CORVAPt& p, const CORVAPt& q, const CORVAPt& r, float* n)
{
    const float x[3] = {q.x - p.x, q.y - p.y, q.z - p.z}, y[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
    n[0] = x[1] * y[2] - x[2] * y[1];
    n[1] = x[2] * y[0] - x[0] * y[2];
    n[2] = x[0] * y[1] - x[1] * y[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
        n[k] = length > 0.0f ? n[k] / length : 0.0f;
}

}   // namespace

// Mend after step 7 over a zero spacer: caps at the rim whose normals stand across the surface.
int FlipRimCaps(CObjTriMesh& surface)
{
    int flipped = 0;
    for (int round = 0; round < CapRounds; ++round) {
        // The adjacency built here serves the next steps as well when
        // nothing flips.
        surface.EnsureMeshEdges();
        const CORVAMeshEdges* edges = surface.GetMeshEdges();
        if (!edges)
            break;
        const int count = surface.GetNumTriangles();
        // A flip makes the adjacency stale around the two triangles: their
        // triangles and corners wait for the next round's adjacency.
        std::vector<char> taken(static_cast<size_t>(count), 0), touched(surface.m_vPoints.size(), 0);
        int thisRound = 0, waiting = 0;
        for (int t = 0; t < count; ++t) {
            const CORVAMeshTri tri = surface.m_vTriangles[static_cast<size_t>(t)];
            for (int k = 0; k < 3; ++k) {
                // Corner v opposite the edge a-b (edge k + 1 of the triangle).
                const int32_t v = tri.Corner(k), a = tri.Corner((k + 1) % 3), b = tri.Corner((k + 2) % 3);
                const int32_t u = edges->GetNeighbourIndex(t, (k + 1) % 3);
                const bool rim = edges->GetNeighbourIndex(t, k) < 0 || edges->GetNeighbourIndex(t, (k + 2) % 3) < 0;
                if (!rim || u < 0)
                    continue;
                const CORVAPt &pv = surface.m_vPoints[v], &pa = surface.m_vPoints[a], &pb = surface.m_vPoints[b];
                const float e1[3] = {pa.x - pv.x, pa.y - pv.y, pa.z - pv.z};
                const float e2[3] = {pb.x - pv.x, pb.y - pv.y, pb.z - pv.z};
                const float l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
                const float l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
                if (!(l1 > 0.0f && l2 > 0.0f) || e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2] > CapCosine * l1 * l2)
                    continue;
                CORVAMeshTri& other = surface.m_vTriangles[static_cast<size_t>(u)];
                int32_t w = -1;
                for (int j = 0; j < 3; ++j)
                    if (other.Corner(j) != a && other.Corner(j) != b)
                        w = other.Corner(j);
                if (w < 0 || w == v)
                    continue;
                if (taken[static_cast<size_t>(t)] || taken[static_cast<size_t>(u)] || touched[static_cast<size_t>(v)] ||
                    touched[static_cast<size_t>(w)]) {
                    ++waiting;
                    continue;
                }
                // The flipped edge v-w must be new, or the surface would
                // pinch along it.
                bool present = false;
                CORVAMeshTri* const* fan = nullptr;
                const int fanCount = edges->GetVertexTriangleList(v, fan);
                for (int j = 0; j < fanCount && !present; ++j)
                    for (int c = 0; c < 3; ++c)
                        present = present || fan[j]->Corner(c) == w;
                if (present)
                    continue;
                // The two new triangles must face the way the neighbour does.
                const CORVAPt& pw = surface.m_vPoints[w];
                float across[3], first[3], second[3];
                TriangleNormal(pb, pa, pw, across);
                TriangleNormal(pv, pa, pw, first);
                TriangleNormal(pv, pw, pb, second);
                if (first[0] * across[0] + first[1] * across[1] + first[2] * across[2] <= 0.0f ||
                    second[0] * across[0] + second[1] * across[1] + second[2] * across[2] <= 0.0f)
                    continue;
                CORVAMeshTri& own = surface.m_vTriangles[static_cast<size_t>(t)];
                own.i0 = v;
                own.i1 = a;
                own.i2 = w;
                own.nx = first[0];
                own.ny = first[1];
                own.nz = first[2];
                other.i0 = v;
                other.i1 = w;
                other.i2 = b;
                other.nx = second[0];
                other.ny = second[1];
                other.nz = second[2];
                taken[static_cast<size_t>(t)] = taken[static_cast<size_t>(u)] = 1;
                for (const int32_t corner : {v, a, b, w})
                    touched[static_cast<size_t>(corner)] = 1;
                ++thisRound;
                break;
            }
        }
        flipped += thisRound;
        if (thisRound > 0) {
            surface.DeleteMeshEdges();
            surface.DeleteMeshGrid();
        }
        if (thisRound == 0 || waiting == 0)
            break;
    }
    return flipped;
}

}   // namespace kerbix_tray
