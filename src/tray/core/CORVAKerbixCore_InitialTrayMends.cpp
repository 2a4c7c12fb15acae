// The mends of the initial tray: the flaws that each of its steps can leave
// (slits and slots, caps and ears at the rim, crumpled spots, handles, folds
// and holes of the offsets, walls that the smoothing thins, crossings and
// thin pleats) and removes before the next step, each set of them run by one
// call after the step it follows.

#include <omp.h>
#include <parallel/algorithm>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// Mend after step 1: hairpins of the contour, where it runs down a steep wall and back up beside itself.
// Needed by TrayHandDrawnContour NineteenClicksInTheProgram: the curve runs down a steep wall of the
// work model and back up 0.6 mm (left) and 2.1 mm (right) beside itself; the band wraps round such a
// turn and the inner bead along it crosses itself. (The other rows' curves climb a molar's inner side
// and come back 1.7-1.9 mm beside themselves: closed the same way.) TrayHandDrawnContour OntoTheTeeth
// and OntoTheTeethUserDefinedMaterial: the curve runs down a gap between two teeth 2.3 mm wide and back
// up; the chord over the gap stands 1.15 mm off the model, the clip's cut followed the model into the gap
// again on a slanted path and the outer rim's squaring folded the band there: that hairpin stays.
int CloseContourHairpins(CObjPtCloud& curve, float width, float spacing, const CORVAMeshGrid& model)
{
    std::vector<CORVAPt>& points = curve.m_vPoints;
    const int n = static_cast<int>(points.size());
    if (n < 4 || !(width > 0.0f) || !(spacing > 0.0f) || !std::isfinite(width))
        return 0;
    auto distance = [&points](int a, int b) {
        const float dx = points[b].x - points[a].x, dy = points[b].y - points[a].y, dz = points[b].z - points[a].z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // Where each point stands along the curve.
    std::vector<double> along(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 0; k < n; ++k)
        along[k + 1] = along[k] + distance(k, (k + 1) % n);
    const double length = along[n];
    // The pairs closer than the width, found in order of x; each hairpin's
    // pair marks the points between its legs (the shorter way) as dropped.
    std::vector<int> byX(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        byX[k] = k;
    std::sort(byX.begin(), byX.end(),
              [&points](int a, int b) { return points[a].x < points[b].x || (points[a].x == points[b].x && a < b); });
    std::vector<int> starts(static_cast<size_t>(n) + 1, 0);
    bool any = false;
    const double far = 2.0 * static_cast<double>(width);
    for (int u = 0; u < n; ++u) {
        const int a = byX[u];
        for (int v = u + 1; v < n && points[byX[v]].x - points[a].x < width; ++v) {
            const int b = byX[v];
            if (!(distance(a, b) < width))
                continue;
            const int i = std::min(a, b), j = std::max(a, b);
            const double forward = along[j] - along[i];
            if (std::min(forward, length - forward) <= far)
                continue;
            any = true;
            if (forward <= length - forward) {
                ++starts[i + 1];
                --starts[j];
            } else {
                ++starts[j + 1];
                --starts[n];
                ++starts[0];
                --starts[i];
            }
        }
    }
    if (!any)
        return 0;
    std::vector<char> dropped(static_cast<size_t>(n), 0);
    int kept = 0, first = -1, depth = 0;
    for (int k = 0; k < n; ++k) {
        depth += starts[k];
        dropped[k] = depth > 0;
        if (!dropped[k]) {
            ++kept;
            if (first < 0)
                first = k;
        }
    }
    if (kept < 3)
        return 0;
    // The chord from kept point k to kept point `next` in `out`, points at
    // most `spacing` apart, its ends left out; false (`out` empty) when one
    // of its points lies farther than HairpinChordLift from the model.
    const auto chord = [&](int k, int next, std::vector<CORVAPt>& out) {
        out.clear();
        const CORVAPt& a = points[k];
        const CORVAPt& b = points[next];
        const int pieces = static_cast<int>(std::ceil(distance(k, next) / spacing));
        for (int q = 1; q < pieces; ++q) {
            const float t = static_cast<float>(q) / static_cast<float>(pieces);
            CORVAPt p = a;
            p.x = a.x + t * (b.x - a.x);
            p.y = a.y + t * (b.y - a.y);
            p.z = a.z + t * (b.z - a.z);
            p.nx = a.nx + t * (b.nx - a.nx);
            p.ny = a.ny + t * (b.ny - a.ny);
            p.nz = a.nz + t * (b.nz - a.nz);
            const float at[3] = {p.x, p.y, p.z};
            float s = 0.0f, u = 0.0f, d = 0.0f;
            int location = 0;
            if (!model.FindNearestTriangle(at, HairpinChordLift, s, u, d, location, false)) {
                out.clear();
                return false;
            }
            out.push_back(p);
        }
        return true;
    };
    // The kept points in order from the first, a chord across each run of
    // dropped points that the model carries; the run stays where it does
    // not.
    std::vector<CORVAPt> closed;
    closed.reserve(static_cast<size_t>(kept) + 64);
    std::vector<CORVAPt> across;
    int hairpins = 0;
    for (int k = first, visited = 0; visited < n;) {
        closed.push_back(points[k]);
        int next = (k + 1) % n;
        int step = 1;
        while (dropped[next]) {
            next = (next + 1) % n;
            ++step;
        }
        if (step > 1) {
            if (chord(k, next, across)) {
                ++hairpins;
                closed.insert(closed.end(), across.begin(), across.end());
            } else {
                for (int q = (k + 1) % n; q != next; q = (q + 1) % n)
                    closed.push_back(points[q]);
            }
        }
        visited += step;
        k = next;
    }
    if (hairpins == 0)
        return 0;
    points = std::move(closed);
    curve.DeleteSearchGrids();
    curve.ComputeBoundingBox();
    return hairpins;
}

// Mend after step 9 (and of the spacer offset, step 7): pin holes of the offset.
// Needed by TrayHardJaws PostWide_S0_T2_E15 (an open tray, 14 open edges without it) and eleven more rows.
// The outer offset can come with pin holes where its surface pinches over
// the cusps; every loop but the rim is closed so that the stitch closes the
// shell. Vertex tags stay as they were, the patches' new vertices get 0.
void CloseOffsetHoles(CObjTriMesh& outer)
{
    CORVAMeshBoundaries boundaries;
    CObjPtCloud rim;
    if (BoundaryLoops(outer) <= 1 || boundaries.GetLongestBoundary(outer, rim) != 0 ||
        !CornerCodesToVertices(outer, rim))
        return;
    const size_t n = outer.m_vPoints.size();
    std::vector<int32_t> tags(n);
    for (size_t i = 0; i < n; ++i) {
        tags[i] = outer.m_vPoints[i].tag;
        outer.m_vPoints[i].tag = 0;
    }
    for (const CORVAPt& p : rim.m_vPoints)
        outer.m_vPoints[static_cast<size_t>(p.tag)].tag = -1;
    CORVAFillHole filler;
    filler.FillUnmarkedHoles(outer);
    for (size_t i = 0; i < outer.m_vPoints.size(); ++i)
        outer.m_vPoints[i].tag = i < n ? tags[i] : 0;
    outer.DeleteMeshEdges();
    outer.DeleteMeshGrid();
    outer.ComputeBoundingBox();
    outer.UpdateNormals(false);
}

// The spacer surface's nearest-triangle search, with adjacency for the side.
const CORVAMeshGrid* WallGrid(CObjTriMesh& spacerSurface)
{
    spacerSurface.EnsureMeshEdges();
    CORVAMeshGrid* grid = spacerSurface.GetMeshGrid(GridCellFactor * spacerSurface.GetAverageEdgeLength());
    if (grid)
        grid->PrepareNearestSearch();
    return grid;
}

namespace {

// A decimated work model can keep a few crumpled spots: slivers folded flat
// onto their neighbours, pits where a vertex sits a few hundredths under its
// ring. Over a zero spacer the inner surface follows them, and the wall
// there is only as thick as the crumple is deep: the vertex's normal meets
// the surface again within the thinnest wall. A triangle is folded when it
// faces more than 90° away from the normal of one of its corners.
bool IsFolded(const CObjTriMesh& surface, const CORVAMeshTri& t)
{
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& p = surface.m_vPoints[static_cast<size_t>(t.Corner(k))];
        if (p.nx * t.nx + p.ny * t.ny + p.nz * t.nz < 0.0f)
            return true;
    }
    return false;
}

// The crumpled vertices: those whose normal meets the surface again within
// the thinnest wall (the search starts this far along it, mm: the grid's
// walk begins a little behind the start and would meet the own triangles).
constexpr float CrumpleRayStart = 0.01f;
std::vector<char> CrumpledVertices(CObjTriMesh& surface, int& count)
{
    const int n = surface.GetNumPoints();
    std::vector<char> crumpled(static_cast<size_t>(n), 0);
    count = 0;
    surface.DeleteMeshGrid();
    const CORVAMeshGrid* grid = surface.GetMeshGrid(GridCellFactor * surface.GetAverageEdgeLength());
    if (!grid)
        return crumpled;
#pragma omp parallel for schedule(static) reduction(+ : count)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = surface.m_vPoints[static_cast<size_t>(i)];
        const float dir[3] = {p.nx, p.ny, p.nz};
        const float start[3] = {p.x + CrumpleRayStart * p.nx, p.y + CrumpleRayStart * p.ny,
                                p.z + CrumpleRayStart * p.nz};
        int triangle = -1;
        float hit[3];
        // Only a hit within the thinnest wall counts: the ray need not be
        // followed farther.
        const float distance = grid->IntersectRayWithin(start, dir, CORVAKerbixCore::MinTrayThickness - CrumpleRayStart,
                                                        triangle, hit);
        if (triangle >= 0 && distance + CrumpleRayStart < CORVAKerbixCore::MinTrayThickness) {
            crumpled[static_cast<size_t>(i)] = 1;
            ++count;
        }
    }
    surface.DeleteMeshGrid();
    return crumpled;
}

// A fold: two triangles on one edge that face more than 154° apart, a
// sliver turned over onto its neighbour. The corners of every folded edge
// count as crumpled too (`crumpled` and `count` grow by them); the surface's
// triangle normals must be current (the folds are judged by them).
void MarkFoldedEdges(const CObjTriMesh& surface, std::vector<char>& crumpled, int& count)
{
    for (const std::array<int32_t, 2>& edge :
         orvena::mesh::FindFoldedEdges(surface, FoldedDot, orvena::mesh::FoldNormals::Stored))
        for (const int32_t v : edge) {
            char& mark = crumpled[static_cast<size_t>(v)];
            count += mark ? 0 : 1;
            mark = 1;
        }
}

}   // namespace

// Mend after step 7: crumpled spots of the spacer surface, where the wall is only as thick as the crumple is
// deep.
// Each crumpled vertex (border vertices excepted, the rim stays on the
// contour) moves to the mean of its ring and from there onto the nearest
// point of the surface as it came without its folded triangles, so that it
// stays on the model; for at most so many rounds. Only the crumpled vertices
// move: the model's other vertices stay on the inner surface. Returns the
// crumpled vertices left, and lists them in *left when given.
constexpr int CrumpleRounds = 8;
// The most a moved vertex is lifted back to its height (mm).
constexpr float CrumpleMaxLift = 0.05f;
// How far the surface is searched for a moved vertex's place, in edges.
constexpr float CrumpleReach = 3.0f;
int SmoothCrumpledSpots(CObjTriMesh& surface, std::vector<int32_t>* left)
{
    surface.UpdateNormals(false);
    // The adjacency the rounds walk; the surface keeps it whether anything
    // moves or not.
    surface.EnsureMeshEdges();
    int count = 0;
    std::vector<char> crumpled = CrumpledVertices(surface, count);
    MarkFoldedEdges(surface, crumpled, count);
    const auto list = [&]() {
        if (left)
            for (size_t i = 0; i < crumpled.size(); ++i)
                if (crumpled[i])
                    left->push_back(static_cast<int32_t>(i));
        return count;
    };
    if (count == 0)
        return 0;
    const size_t n = surface.m_vPoints.size();
    const CORVAMeshEdges* edges = surface.GetMeshEdges();
    if (!edges)
        return list();
    std::vector<char> border(n, 0);
    const int triangles = surface.GetNumTriangles();
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (edges->GetNeighbourIndex(t, k) < 0) {
                const CORVAMeshTri& tri = surface.m_vTriangles[static_cast<size_t>(t)];
                border[static_cast<size_t>(tri.Corner(k))] = 1;
                border[static_cast<size_t>(tri.Corner((k + 1) % 3))] = 1;
            }

    CObjTriMesh marked = surface, kept;
    for (CORVAMeshTri& t : marked.m_vTriangles)
        t.tag = IsFolded(surface, t) ? -1 : 0;
    marked.CopyWithoutDeletedTriangles(kept);
    kept.ComputeBoundingBox();
    kept.UpdateNormals(false);
    const float edge = surface.GetAverageEdgeLength();
    const CORVAMeshGrid* grid = kept.GetMeshGrid(GridCellFactor * edge);
    if (!grid)
        return list();

    CORVASmoother smoother;
    for (int round = 0; round < CrumpleRounds && count > 0; ++round) {
        std::vector<int32_t> vertices;
        for (size_t i = 0; i < n; ++i)
            if (crumpled[i] && !border[i])
                vertices.push_back(static_cast<int32_t>(i));
        std::vector<CORVAPt> before(vertices.size());
        for (size_t j = 0; j < vertices.size(); ++j)
            before[j] = surface.m_vPoints[static_cast<size_t>(vertices[j])];
        std::vector<std::array<float, 3>> facing(surface.m_vTriangles.size());
        for (size_t t = 0; t < facing.size(); ++t)
            facing[t] = {surface.m_vTriangles[t].nx, surface.m_vTriangles[t].ny, surface.m_vTriangles[t].nz};
        if (vertices.empty() || smoother.SmoothVerticesParallel(surface, vertices, 1, 1.0f) != 0)
            break;
        for (size_t j = 0; j < vertices.size(); ++j) {
            const int32_t v = vertices[j];
            CORVAPt& p = surface.m_vPoints[static_cast<size_t>(v)];
            const float position[3] = {p.x, p.y, p.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* tri = grid->FindNearestTriangle(position, CrumpleReach * edge, s, t, distance, location,
                                                                false);
            if (!tri)
                continue;
            // In a notch narrower than the thinnest wall the nearest point
            // can lie on the wall opposite: the vertex stays on its own side.
            const CORVAPt& own = before[j];
            if (tri->nx * own.nx + tri->ny * own.ny + tri->nz * own.nz <= 0.0f) {
                p = own;
                continue;
            }
            const CORVAPt& a = kept.m_vPoints[static_cast<size_t>(tri->i0)];
            const CORVAPt& b = kept.m_vPoints[static_cast<size_t>(tri->i1)];
            const CORVAPt& c = kept.m_vPoints[static_cast<size_t>(tri->i2)];
            p.x = a.x + s * (b.x - a.x) + t * (c.x - a.x);
            p.y = a.y + s * (b.y - a.y) + t * (c.y - a.y);
            p.z = a.z + s * (b.z - a.z) + t * (c.z - a.z);
            // Not under the model: a vertex that stood a little above the
            // surface (a fold's edge) keeps its height over it; one that
            // stood farther off was no part of the model's surface.
            const CORVAPt& o = marked.m_vPoints[static_cast<size_t>(v)];
            const float lift = (o.x - p.x) * tri->nx + (o.y - p.y) * tri->ny + (o.z - p.z) * tri->nz;
            if (lift > 0.0f && lift < CrumpleMaxLift) {
                p.x += lift * tri->nx;
                p.y += lift * tri->ny;
                p.z += lift * tri->nz;
            }
        }
        surface.UpdateNormals(false);
        // A move that turns over one of the vertex's triangles that was not
        // folded to begin with is taken back.
        bool reverted = false;
        const CORVAMeshEdges* fans = surface.GetMeshEdges();
        for (size_t j = 0; fans && j < vertices.size(); ++j) {
            CORVAMeshTri* const* fan = nullptr;
            const int fanCount = fans->GetVertexTriangleList(vertices[j], fan);
            for (int f = 0; f < fanCount; ++f) {
                const auto u = static_cast<size_t>(fan[f] - surface.m_vTriangles.data());
                const std::array<float, 3>& was = facing[u];
                if (marked.m_vTriangles[u].tag == 0 &&
                    fan[f]->nx * was[0] + fan[f]->ny * was[1] + fan[f]->nz * was[2] < 0.0f) {
                    surface.m_vPoints[static_cast<size_t>(vertices[j])] = before[j];
                    reverted = true;
                    break;
                }
            }
        }
        if (reverted)
            surface.UpdateNormals(false);
        crumpled = CrumpledVertices(surface, count);
        MarkFoldedEdges(surface, crumpled, count);
    }
    surface.ComputeBoundingBox();
    surface.UpdateNormals(false);
    return list();
}

// Mend after step 7: pin holes, ears and turned-over rim slivers of the spacer offset.
// Needed by TrayHardJaws PostWide_S05_T2_E15 (119 open edges and 3 folded edges without it) and two more rows.
// The spacer offset can leave pin holes where it pinches, with ears
// (triangles hanging on by one edge) in them and on its rim, like the outer
// one: the ears go first, or a hole's patch would cover one back to back,
// then the holes are closed, so that only the rim stays open and the stitch
// pinches nowhere. Last, rim slivers turned over go (a spacer surface closed
// over a slot can keep one): the outer offset would end in a notch behind it
// and could not be cut back at the rim.
void MendSpacerOffset(CObjTriMesh& spacerSurface)
{
    if (spacerSurface.GetNumTriangles() == 0)
        return;
    spacerSurface.ComputeBoundingBox();
    spacerSurface.UpdateNormals();
    RemoveRimEars(spacerSurface);
    CloseOffsetHoles(spacerSurface);
    RemoveRimEars(spacerSurface);
    if (RemoveFoldedRimTriangles(spacerSurface) > 0)
        RemoveRimEars(spacerSurface);
    spacerSurface.m_fAverageEdgeLength = -1.0f;
}

// The offset of `source` closed by `closing`: offset by `closing` more,
// then back by as much, which fills every gap of the offset narrower than
// twice `closing` and keeps it elsewhere. 0; -1 on a failed offset.
//
// The rule the closing keeps: a gap of the model narrower than 2 S + 0.6
// (S the spacer, 0.3 the closing) is filled, the inner surface passing over
// it; a wider one is followed, the tray's material reaching down into it.
// Where the gap is a V, it narrows to nothing at its bottom, and the part
// narrower than the rule is always filled, the wider part above followed.
// Where the bridge the closing makes over a slot leaves a tunnel under it
// (a handle that the model does not have, its material a thin skin round
// the bridge), the model is closed by TunnelClosing instead, which fills
// gaps up to 2 S + 0.8. The offset's resolution (half the model's average
// edge) rounds the filled width by a few hundredths either way.
static_assert(SlotClosing == 0.6f * CORVAKerbixCore::MinTrayThickness,
              "twice the closing and the thinnest wall fill the same slots");
int ClosedOffset(CObjTriMesh& source, const std::vector<float>& offsets, float resolution, CObjTriMesh& result,
                 bool quiet, float closing, const std::atomic<bool>* stop)
{
    std::vector<float> wider(offsets);
    for (float& v : wider)
        v += closing;
    CORVAOffsetParallel offsetter;
    offsetter.SetQuiet(quiet);
    offsetter.SetStop(stop);
    // Each cut leaves its surface's box and normals current.
    CObjTriMesh widened;
    if (offsetter.OffsetMesh(source, widened, resolution, wider, -1.0f, 1.0f, 1, 1) < 0 ||
        widened.GetNumTriangles() == 0)
        return -1;
    const std::vector<float> back(widened.m_vPoints.size(), -closing);
    result.Clear();
    offsetter.LimitBorderCollapseTurn(ClosingRimMaxTurn);
    if (offsetter.OffsetMesh(widened, result, resolution, back, -1.0f, 1.0f, 1, 1) < 0 || result.GetNumTriangles() == 0)
        return -1;
    return 0;
}

// Mend after step 7: a tunnel under the closing's bridge over a slot.
// Where two walls of a slot come closer than the closing fills over a short
// stretch only, the closing can bridge the slot there and leave a passage
// under the bridge: a handle of the closed surface that the model does not
// have, which the tray's material would line as a thin skin. Such a closing
// (`closed`, of `base` by `offsets`) is made again by TunnelClosing, and
// that one is kept when it has fewer handles. Returns 1 when it was, 0 when
// there was no tunnel, or the wider closing failed or kept it (`closed`
// stays as it was). `baseHandles`, when not negative, is Handles(base).
int CloseTunnels(CObjTriMesh& base, const std::vector<float>& offsets, float resolution, CObjTriMesh& closed,
                 int baseHandles)
{
    const int handles = Handles(closed);
    if (handles <= (baseHandles >= 0 ? baseHandles : Handles(base)))
        return 0;
    CObjTriMesh wider;
    if (ClosedOffset(base, offsets, resolution, wider, true, TunnelClosing) < 0 || Handles(wider) >= handles)
        return 0;
    closed = std::move(wider);
    return 1;
}

namespace {

// The triangles of `surface` (normals towards the tray) over a slit: from
// just off the centre along the normal, the surface comes back facing the
// other way within `width`, so that the tray material filling the slit would
// be a fin thinner than that. Triangles round a corner of the own one meet it
// at a crease, not across a slit. Needs current triangle normals.
constexpr float SlitRayStart = 1e-4f;
int NarrowSlitTriangles(CObjTriMesh& surface, float width)
{
    surface.DeleteMeshGrid();
    const CORVAMeshGrid* grid = surface.GetMeshGrid(GridCellFactor * surface.GetAverageEdgeLength());
    if (!grid)
        return 0;
    const int n = surface.GetNumTriangles();
    const std::vector<CORVAPt>& v = surface.m_vPoints;
    int slits = 0;
#pragma omp parallel for schedule(static) reduction(+ : slits)
    for (int i = 0; i < n; ++i) {
        const CORVAMeshTri& t = surface.m_vTriangles[static_cast<size_t>(i)];
        const CORVAPt& a = v[static_cast<size_t>(t.i0)];
        const CORVAPt& b = v[static_cast<size_t>(t.i1)];
        const CORVAPt& c = v[static_cast<size_t>(t.i2)];
        const float centre[3] = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        const float start[3] = {centre[0] + SlitRayStart * t.nx, centre[1] + SlitRayStart * t.ny,
                                centre[2] + SlitRayStart * t.nz};
        const float end[3] = {centre[0] + width * t.nx, centre[1] + width * t.ny, centre[2] + width * t.nz};
        int hit = -1;
        float crossing[3];
        if (grid->IntersectSegmentFirst(start, end, hit, crossing, nullptr) != 0 || hit < 0 || hit >= n || hit == i)
            continue;
        const CORVAMeshTri& o = surface.m_vTriangles[static_cast<size_t>(hit)];
        bool corner = false;
        for (const int32_t k : {t.i0, t.i1, t.i2})
            corner = corner || k == o.i0 || k == o.i1 || k == o.i2;
        if (!corner && t.nx * o.nx + t.ny * o.ny + t.nz * o.nz < TrayOppositeDot)
            ++slits;
    }
    surface.DeleteMeshGrid();
    return slits;
}

}   // namespace

// Where the model has a gap only a little wider than twice the spacer (an
// implant post beside a tooth), the spacer surface keeps a slot narrower
// than the thinnest wall, and the tray material filling it would stand in
// the gap as a loose fin. Whether the spacer surface has such slots (its box
// and normals are made current for the search).
bool HasNarrowSlots(CObjTriMesh& spacerSurface)
{
    if (spacerSurface.GetNumTriangles() == 0)
        return false;
    spacerSurface.ComputeBoundingBox();
    spacerSurface.UpdateNormals(false);
    int slots = 0;
    CrumpledVertices(spacerSurface, slots);
    return slots > 0;
}

// Mend after step 7: slots of the spacer offset narrower than the thinnest wall (loose fins).
// Needed by KerbixSlotTrayTest S05T2E15_gap12 (425 vertices of a fin under 0.45 mm without it) and five more rows.
// A spacer surface with slots (HasNarrowSlots) is closed over them: offset
// by SlotClosing more than the spacer, then back by SlotClosing, which fills
// every slot narrower than twice SlotClosing and keeps the surface
// elsewhere. Returns 1 when it closed slots, 0 when there were none, -1 on a
// failed offset. `closing`, when given, is that closed offset computed
// beforehand (`closingResult` its ClosedOffset result; `baseHandles`, when
// not negative, the model's handles counted meanwhile).
int CloseNarrowSlots(CObjTriMesh& base, const std::vector<float>& offsets, float resolution, CObjTriMesh& spacerSurface,
                     bool slots, CObjTriMesh* closing, int closingResult, int* tunnels, int baseHandles)
{
    if (!slots)
        return 0;
    CObjTriMesh closed;
    if (closing ? closingResult < 0 : ClosedOffset(base, offsets, resolution, closed) < 0)
        return -1;
    spacerSurface = std::move(closing ? *closing : closed);
    const int tunnel = CloseTunnels(base, offsets, resolution, spacerSurface, baseHandles);
    if (tunnels)
        *tunnels = tunnel;
    spacerSurface.DeleteMeshEdges();
    spacerSurface.DeleteMeshGrid();
    spacerSurface.m_fAverageEdgeLength = -1.0f;
    return 1;
}

// Mend after step 7 over a zero spacer: slits of the model narrower than the thinnest wall (fins).
// Over a zero spacer the inner surface is the model, and where the model has
// a slit narrower than the thinnest wall (two crowns nearly touching) the tray
// material would fill it as a fin. Such a model's inner surface is its
// closing by SlotClosing instead (the model itself elsewhere, within the
// offset's resolution). Returns 1 when it closed slits, 0 when there were
// none, -1 on a failed offset.
int CloseModelSlits(CObjTriMesh& base, float resolution, CObjTriMesh& spacerSurface, int* tunnels)
{
    if (spacerSurface.GetNumTriangles() == 0)
        return 0;
    spacerSurface.ComputeBoundingBox();
    spacerSurface.UpdateNormals(false);
    if (NarrowSlitTriangles(spacerSurface, CORVAKerbixCore::MinTrayThickness) == 0)
        return 0;
    const std::vector<float> zeros(base.m_vPoints.size(), 0.0f);
    CObjTriMesh closed;
    if (ClosedOffset(base, zeros, resolution, closed) < 0)
        return -1;
    const int tunnel = CloseTunnels(base, zeros, resolution, closed);
    if (tunnels)
        *tunnels = tunnel;
    spacerSurface = std::move(closed);
    MendSpacerOffset(spacerSurface);
    spacerSurface.DeleteMeshEdges();
    spacerSurface.DeleteMeshGrid();
    return 1;
}

// Handles of an open surface: V - E + F = 2 - 2 handles - boundary loops.
int Handles(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> edges;
    edges.reserve(3 * mesh.m_vTriangles.size());
    std::vector<char> used(mesh.m_vPoints.size(), 0);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(t.Corner(k)), b = static_cast<uint32_t>(t.Corner((k + 1) % 3));
            edges.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b));
            used[a] = 1;
        }
    __gnu_parallel::sort(edges.begin(), edges.end());
    const long edgeCount = std::unique(edges.begin(), edges.end()) - edges.begin();
    const long chi = static_cast<long>(std::count(used.begin(), used.end(), 1)) - edgeCount +
                     static_cast<long>(mesh.m_vTriangles.size());
    const long loopCount = BoundaryLoops(const_cast<CObjTriMesh&>(mesh));
    return static_cast<int>(std::max(0L, (2 - loopCount - chi) / 2));
}

// The open loops of a surface.
int BoundaryLoops(CObjTriMesh& mesh)
{
    CORVAMeshBoundaries boundaries;
    std::vector<CObjPtCloud*> loops;
    const int count = boundaries.GetBoundaryClouds(mesh, loops, 0);
    for (CObjPtCloud* loop : loops)
        delete loop;
    return count;
}

int MendSpacerSurface(bool collapsed, CObjTriMesh& base, const std::vector<float>& offsets, float resolution,
                      SlotClosure& closure, CObjTriMesh& spacerSurface, KerbixLogSwitch& log, SpacerSurfaceMends& mends)
{
    int tunnels = 0;
    if (collapsed) {
        mends.slitsClosed = CloseModelSlits(base, resolution, spacerSurface, &tunnels);
        if (mends.slitsClosed < 0)
            return -1;
        // The contour's cut and the collapse of short border edges can
        // leave caps along the rim; the band hangs on their open edges.
        // (The vertex normals follow below.)
        FlipRimCaps(spacerSurface);
        // The contour's cut leaves needles where its points fall a few
        // micrometres from each other or from a vertex of the model.
        RemoveNeedleTriangles(spacerSurface);
    } else {
        if (CloseNarrowSlots(base, offsets, resolution, spacerSurface, closure.slots,
                             closure.made ? &closure.closing : nullptr, closure.result, &tunnels,
                             closure.modelHandles) < 0)
            return -1;
        // The closing made beside is used or not needed any more.
        closure.closing.ClearAndFree();
        MendSpacerOffset(spacerSurface);
    }
    if (tunnels > 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: slots closed by %.2f mm, %.2f left a tunnel\n",
                      static_cast<double>(TunnelClosing), static_cast<double>(SlotClosing));
        log.Line(text);
    }
    if (spacerSurface.GetNumTriangles() == 0)
        return -1;
    spacerSurface.ComputeBoundingBox();
    spacerSurface.UpdateNormals();
    if (const int crumpled = SmoothCrumpledSpots(spacerSurface, &mends.crumpledSpots); crumpled > 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: %d crumpled vertices stay on the spacer surface\n", crumpled);
        log.Line(text);
    }
    return 0;
}

int MendOuterOffset(CObjTriMesh& outer, CObjTriMesh& spacerSurface, const std::vector<float>& offsets, float resolution,
                    OuterWalls& walls)
{
    // Where the offset's fronts from the two sides of a gap meet, the
    // surface can pinch into handles, tunnels through the wall: an outer
    // surface with handles is closed like a spacer surface over a slot.
    // Needed by TrayFamilyAcceptance UpperPartialSteep at S 0.5 (4 handles, 54 crossing pairs without it).
    if (Handles(outer) > 0) {
        CObjTriMesh closed;
        if (ClosedOffset(spacerSurface, offsets, resolution, closed) < 0)
            return -1;
        outer = std::move(closed);
    }
    // Or they fold into a tangle in the notch, cut out and patched; a patch
    // that folds or leaves the hole open there is redone on the closed
    // offset, which fills the notch (when it can be made).
    if (CutOffsetFolds(outer) > 0) {
        CloseOffsetHoles(outer);
        CObjTriMesh closed;
        if ((FoldsAnywhere(outer) || BoundaryLoops(outer) > 1) &&
            ClosedOffset(spacerSurface, offsets, resolution, closed) == 0) {
            outer = std::move(closed);
            CutOffsetFolds(outer);
        }
    }
    CloseOffsetHoles(outer);
    RemoveRimEars(outer);
    // The search for the walls as given, before the smoothing.
    walls.reach = WallReach(offsets);
    walls.grid = WallGrid(spacerSurface);
    return walls.grid ? 0 : -1;
}

void MeasureOuterWalls(CObjTriMesh& outer, const CObjTriMesh& spacerSurface, float width, OuterWalls& walls)
{
    walls.walls = GivenWalls(outer, outer.GetNumPoints(), *walls.grid, spacerSurface, walls.reach, walls.nearest);
    walls.ceilings = WallCeilings(outer, walls.walls, width);
    walls.width = width;
}

void MendSmoothedOuterSurface(CObjTriMesh& outer, const CObjTriMesh& spacerSurface, OuterWalls& walls)
{
    KeepOuterWalls(outer, spacerSurface, *walls.grid, walls.walls, walls.ceilings, walls.reach, walls.nearest);
    outer.ComputeBoundingBox();
    outer.UpdateNormals(false);
}

void MendStitchedTray(CObjTriMesh& tray, CObjTriMesh& spacerSurface, CObjTriMesh& shellBase, int outerVertices,
                      bool zeroSpacer, const SpacerSurfaceMends& spacerMends, OuterWalls& walls, KerbixLogSwitch& log,
                      const std::function<void()>& nextStage, TrayInspection* inspection)
{
    // The whole-tray smoothing pulls convex walls in once more, the rim and
    // the band with them: the rim zone and the band go back out with the rim.
    int thin = 0;
    MoveRimZoneWithOuterRim(tray, outerVertices, outerVertices + spacerSurface.GetNumPoints(), walls.walls, walls.width,
                            [&] {
                                thin = KeepOuterWalls(tray, shellBase, *walls.grid, walls.walls, walls.ceilings,
                                                      walls.reach, walls.nearest);
                            });
    if (thin > 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: %d outer vertices stay under the thinnest wall\n", thin);
        log.Line(text);
    }
    tray.DeleteMeshEdges();
    tray.DeleteMeshGrid();
    tray.ComputeBoundingBox();
    tray.UpdateNormals(false);
    // Over a zero spacer the inner rim holds still on the model while the
    // band smooths against it, and under steep flanks the outer rim ends
    // leaning in over it: a knife edge.
    if (zeroSpacer)
        SquareOuterRim(tray, outerVertices, outerVertices + spacerSurface.GetNumPoints(), walls.walls, walls.width);

    if (nextStage)
        nextStage();
    // A model that crosses itself gives an inner surface that does.
    CObjPtCloud innerCrossings;
    const int ownCrossings = CORVAMeshFunc().FindSelfIntersections(spacerSurface, &innerCrossings);
    // The walls' searches used their surface's own grid, which goes here.
    spacerSurface.DeleteMeshGrid();
    shellBase.DeleteMeshGrid();
    walls.grid = nullptr;
    const int crossings = UntangleOuterFolds(tray, outerVertices, std::max(0, ownCrossings));
    if (crossings != 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: %d crossings of the tray with itself remain\n", crossings);
        log.Line(text);
    }
    tray.UpdateNormals(false);
    if (const int folds = MendOuterFolds(tray, outerVertices); folds > 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: %d folded edges stay on the outer surface\n", folds);
        log.Line(text);
    }
    // Over a spacer the inner surface may move off the spacer surface; over
    // none it lies on the model (and the spacer surface's vertices follow
    // the outer ones in the tray), except where the model's slits were
    // closed: there it left the model already, and the rounded edge of a
    // closed slot can keep a fin thinner than the wall.
    std::vector<int32_t> innerSpots;
    if (!zeroSpacer)
        for (const int32_t v : spacerMends.crumpledSpots)
            innerSpots.push_back(outerVertices + v);
    if (const int pleats = MendThinPleats(tray, outerVertices, !zeroSpacer || spacerMends.slitsClosed > 0, innerSpots);
        pleats > 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: %d vertices stay in thin pleats\n", pleats);
        log.Line(text);
    }
    if (const int knives = MendKnifeEdges(tray, outerVertices, !zeroSpacer || spacerMends.slitsClosed > 0,
                                          spacerSurface, inspection);
        knives > 0) {
        char text[96];
        std::snprintf(text, sizeof(text), "Initial tray: %d vertices stay on knife edges\n", knives);
        log.Line(text);
    }
    tray.DeleteMeshEdges();
    tray.DeleteMeshGrid();
    spacerSurface.DeleteMeshGrid();
    tray.ComputeBoundingBox();
}

}   // namespace kerbix_tray
