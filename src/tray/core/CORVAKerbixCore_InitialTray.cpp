// The design step's first pass: the closed initial tray from the work model,
// the boundary curve and the spacer and thickness values; its no-go area and
// its two rim loops.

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
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/TrayFlaws.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// The initial tray's share of the progress bar (per mille): the clip and
// the spacer surface, the outer shell, the mends; about as the time goes on
// a lab scan.
constexpr int SpacerStageFrom = 20;
constexpr int ShellStageFrom = 450;
constexpr int MendStageFrom = 900;

using kerbix_tray::CornerCodesToVertices;
using kerbix_tray::FlipRimCaps;
using kerbix_tray::MendThinPleats;
using kerbix_tray::NearestNearKnown;
using kerbix_tray::RemoveFoldedRimTriangles;
using kerbix_tray::RemoveRimEars;
using kerbix_tray::SpacingGrid;

const float PlusZ[3] = {0.0f, 0.0f, 1.0f};
const float NoTranslation[3] = {0.0f, 0.0f, 0.0f};

// Grids of clouds and meshes: cells of three average spacings.
constexpr float GridCellFactor = 3.0f;
// A local part's vertex this close to a model vertex marks it local (mm).
constexpr float LocalMatchDistance = 0.05f;
// Offset and edge-collapse lengths in average edges of the clipped model.
constexpr float OffsetResolutionFactor = 0.5f;
constexpr float CollapseFactor = 0.5f;
constexpr float ClipToleranceFactor = 5.0f;
// Spacer smoothing: rounds and radius in average edges; thickness likewise.
constexpr int SpacerSmoothingRounds = 5;
constexpr float SpacerSmoothingRadius = 5.0f;
constexpr int ThicknessSmoothingRounds = 3;
constexpr float ThicknessSmoothingRadius = 3.0f;
// Offsets this small in size stay exactly 0 while the spacer is smoothed.
constexpr float ZeroOffset = 0.001f;
// Edge thicknesses are carried in micrometres.
constexpr float MicrometresPerMm = 1000.0f;
// The rim search reaches at least this far (mm).
constexpr float MinRimSearch = 0.05f;
constexpr int TrayLaplacianRounds = 5;
// The no-go outline: points, resampling spacing (mm), band refinement (mm),
// tag match (mm).
constexpr int NoGoOutlinePoints = 200;
constexpr float OutlineSpacing = 2.0f;
constexpr float NoGoBandEdge = 0.3f;
constexpr float NoGoMatchDistance = 0.01f;
constexpr unsigned OutlineHalfWindow = 2;
constexpr int OutlineMeanRounds = 5;
constexpr int MeanMode = 1;
constexpr int MedianMode = 0;
// The outer surface's filter and general smoothing.
constexpr float FilterAngle = 3.1415927f;
constexpr int FilterNormalPasses = 200;
constexpr int FilterVertexPasses = 100;
constexpr float GeneralRadius = 5.0f;
constexpr int GeneralIterations = 100;
constexpr float GeneralMaxDisplacement = 0.5f;

// The insertion direction of the order in the document, made unit; false
// when "OptDir" is missing or has no usable normal.
bool InsertionDirection(CORVADoc* doc, const CORVAMathCore& math, float* d)
{
    const auto* cloud = doc ? dynamic_cast<const CObjPtCloud*>(doc->GetObjects().FindByName("OptDir")) : nullptr;
    if (!cloud || cloud->m_vPoints.empty())
        return false;
    const CORVAPt& p = cloud->m_vPoints.front();
    d[0] = p.nx;
    d[1] = p.ny;
    d[2] = p.nz;
    if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2]))
        return false;
    return math.Normalize(d[0], d[1], d[2]) == 0;
}

// Rotation (row by row) that turns the order's direction into +z.
bool InsertionRotation(CORVADoc* doc, const CORVAMathCore& math, float* R)
{
    float d[3];
    if (!InsertionDirection(doc, math, d))
        return false;
    math.ComputeRotationBetweenVectors(d, PlusZ, R);
    return true;
}

// Reverses the closed polyline unless its copy turned by R runs
// counter-clockwise in the XY plane.
void MakeCounterClockwiseTurned(CObjPtCloud& polyline, const float* R)
{
    CObjPtCloud turned = polyline;
    for (CORVAPt& p : turned.m_vPoints) {
        const float x = p.x, y = p.y, z = p.z;
        p.x = R[0] * x + R[1] * y + R[2] * z;
        p.y = R[3] * x + R[4] * y + R[5] * z;
        p.z = R[6] * x + R[7] * y + R[8] * z;
    }
    CORVAPtCloudFunc cloudFunc;
    if (!cloudFunc.IsCounterClockwiseByArea(turned))
        polyline.ReverseOrder();
}

// The rim's grid for searches that reach `reach` from every vertex: cells of
// at least half the reach, so that a vertex far from the rim visits a few
// cells rather than the thousands of three point spacings (the nearest point
// found is the same).
CORVACloudGrid* RimGrid(CObjPtCloud& rim, float reach)
{
    rim.ComputeBoundingBox();
    const float spacing = rim.GetAveragePointDistance();
    return rim.GetCloudGrid(std::max({spacing > 0.0f ? GridCellFactor * spacing : 1.0f, 0.5f * reach, 1e-3f}));
}

// The tray's settings record: the application of the core, else the
// current one.
CORVAApp* Application(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

float TransitionWidth(CORVAApp* app)
{
    const CORVAApp* a = Application(app);
    return a ? a->m_Settings.m_fTrayTransDist : 0.0f;
}

// The blend fraction of a point at `distance` from the rim over the border
// zone, never beyond the zone's far side.
float ZoneFraction(float distance, float width)
{
    if (!(width > 0.0f))
        return 1.0f;
    return std::min(1.0f, distance / width);
}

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

// The outer offset can come with pin holes where its surface pinches over
// the cusps; every loop but the rim is closed so that the stitch closes the
// shell. Vertex tags stay as they were, the patches' new vertices get 0.
void CloseOffsetHoles(CObjTriMesh& outer)
{
    CORVAMeshBoundaries boundaries;
    std::vector<CObjPtCloud*> loops;
    const int count = boundaries.GetBoundaryClouds(outer, loops, 0);
    for (CObjPtCloud* loop : loops)
        delete loop;
    CObjPtCloud rim;
    if (count <= 1 || boundaries.GetLongestBoundary(outer, rim) != 0 || !CornerCodesToVertices(outer, rim))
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
        const float distance = grid->IntersectRay(start, dir, triangle, hit, nullptr);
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
constexpr float FoldedDot = -0.9f;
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
int SmoothCrumpledSpots(CObjTriMesh& surface, std::vector<int32_t>* left = nullptr)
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

// The offset of `source` closed by SlotClosing: offset by SlotClosing more,
// then back by SlotClosing, which fills every gap of the offset narrower
// than twice SlotClosing and keeps it elsewhere. 0; -1 on a failed offset.
constexpr float SlotClosing = 0.6f * CORVAKerbixCore::MinTrayThickness;
int ClosedOffset(CObjTriMesh& source, const std::vector<float>& offsets, float resolution, CObjTriMesh& result,
                 bool quiet = false)
{
    std::vector<float> wider(offsets);
    for (float& v : wider)
        v += SlotClosing;
    CORVAOffsetParallel offsetter;
    offsetter.SetQuiet(quiet);
    CObjTriMesh widened;
    if (offsetter.OffsetMesh(source, widened, resolution, wider, -1.0f, 1.0f, 1, 1) < 0 ||
        widened.GetNumTriangles() == 0)
        return -1;
    widened.ComputeBoundingBox();
    widened.UpdateNormals();
    const std::vector<float> back(widened.m_vPoints.size(), -SlotClosing);
    result.Clear();
    if (offsetter.OffsetMesh(widened, result, resolution, back, -1.0f, 1.0f, 1, 1) < 0 || result.GetNumTriangles() == 0)
        return -1;
    result.ComputeBoundingBox();
    result.UpdateNormals();
    return 0;
}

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

// A spacer surface with slots (HasNarrowSlots) is closed over them: offset
// by SlotClosing more than the spacer, then back by SlotClosing, which fills
// every slot narrower than twice SlotClosing and keeps the surface
// elsewhere. Returns 1 when it closed slots, 0 when there were none, -1 on a
// failed offset. `closing`, when given, is that closed offset computed
// beforehand (`closingResult` its ClosedOffset result).
int CloseNarrowSlots(CObjTriMesh& base, const std::vector<float>& offsets, float resolution, CObjTriMesh& spacerSurface,
                     bool slots, CObjTriMesh* closing = nullptr, int closingResult = 0)
{
    if (!slots)
        return 0;
    CObjTriMesh closed;
    if (closing ? closingResult < 0 : ClosedOffset(base, offsets, resolution, closed) < 0)
        return -1;
    spacerSurface = std::move(closing ? *closing : closed);
    spacerSurface.DeleteMeshEdges();
    spacerSurface.DeleteMeshGrid();
    spacerSurface.m_fAverageEdgeLength = -1.0f;
    return 1;
}

// Over a zero spacer the inner surface is the model, and where the model has
// a slit narrower than the thinnest wall (two crowns nearly touching) the tray
// material would fill it as a fin. Such a model's inner surface is its
// closing by SlotClosing instead (the model itself elsewhere, within the
// offset's resolution). Returns 1 when it closed slits, 0 when there were
// none, -1 on a failed offset.
int CloseModelSlits(CObjTriMesh& base, float resolution, CObjTriMesh& spacerSurface)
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
    CORVAMeshBoundaries boundaries;
    std::vector<CObjPtCloud*> loops;
    const long loopCount = boundaries.GetBoundaryClouds(const_cast<CObjTriMesh&>(mesh), loops, 0);
    for (CObjPtCloud* loop : loops)
        delete loop;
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
                   std::vector<int32_t>& nearest, float thickest = std::numeric_limits<float>::max())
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

}   // namespace

namespace kerbix_tray {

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

int MendThinPleats(CObjTriMesh& tray, int outerVertices, bool innerMoves, const std::vector<int32_t>& spots)
{
    const CORVAMeshEdges* edges = tray.GetMeshEdges();
    if (!edges)
        return 0;
    const int n = tray.GetNumPoints();
    const auto isOuter = [&](int32_t v) { return v < outerVertices; };
    std::vector<char> rim(static_cast<size_t>(n), 0), marks(static_cast<size_t>(n), 0);
    for (const CORVAMeshTri& t : tray.m_vTriangles)
        if (isOuter(t.i0) != isOuter(t.i1) || isOuter(t.i1) != isOuter(t.i2))
            for (int k = 0; k < 3; ++k)
                rim[static_cast<size_t>(t.Corner(k))] = 1;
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

int CORVAKerbixCore::BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary,
                                      const std::vector<CObjPtCloud*>& localCurves, float spacer, float thickness,
                                      float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& innerBorder,
                                      CObjPtCloud& outerBorder)
{
    KerbixLogSwitch log(m_pMonitor);
    // The border zone's width divides distances: it must be a length.
    const float width = TransitionWidth(m_pApp);
    if (!(width > 0.0f)) {
        char text[96];
        std::snprintf(text, sizeof(text), "TrayTransDist %.3f is not a positive length\n", width);
        log.Line(text);
        return Failure;
    }
    float R[9];
    if (!InsertionRotation(m_pDoc, *m_pMathCore, R)) {
        log.Line("No insertion direction (\"OptDir\")\n");
        return Failure;
    }
    try {
        CORVAPtCloudFunc cloudFunc;
        CORVAClipMesh clipper;
        CObjPtCloud curve;
        cloudFunc.ResampleClosedPolylineBySpacing(boundary, curve, TrayCurveSpacing, -1);
        if (curve.GetNumPoints() < 3)
            return Failure;
        MakeCounterClockwiseTurned(curve, R);

        const float tolerance = ClipToleranceFactor * workModel.GetAverageEdgeLength();
        CObjTriMesh base, outside;
        CObjPtCloud cut;
        if (clipper.ClipMeshWithCurve(workModel, curve, true, base, outside, cut, -1, -1, tolerance) != 0)
            return Failure;

        std::vector<CObjTriMesh> localParts;
        localParts.reserve(localCurves.size());
        for (CObjPtCloud* local : localCurves) {
            if (!local)
                return Failure;
            CObjPtCloud localCurve;
            cloudFunc.ResampleClosedPolylineBySpacing(*local, localCurve, TrayCurveSpacing, -1);
            if (localCurve.GetNumPoints() < 3)
                return Failure;
            MakeCounterClockwiseTurned(localCurve, R);
            outside.Clear();
            cut.Clear();
            localParts.emplace_back();
            if (clipper.ClipMeshWithCurve(workModel, localCurve, true, localParts.back(), outside, cut, -1, -1,
                                          tolerance) != 0)
                return Failure;
        }

        const bool zeroSpacer = spacer < ZeroSpacerThreshold;
        int slitsClosed = 0;
        const float baseEdge = base.GetAverageEdgeLength();
        const float resolution = OffsetResolutionFactor * baseEdge;
        CObjTriMesh spacerSurface;
        // The bar runs once over the tray: the spacer surface, the outer
        // shell and its stitching, then the mends of the finished tray.
        std::optional<CORVAApp::ProgressStage> stage;
        stage.emplace(m_pApp, SpacerStageFrom, ShellStageFrom);
        std::vector<float> offsets;
        CORVAOffsetParallel offsetter;
        if (zeroSpacer && localParts.empty()) {
            CORVACollapseEdge collapser;
            // Border mode: only edges at the border collapse, border vertices
            // keep their places.
            if (collapser.CollapseShortEdges(base, spacerSurface, CollapseFactor * baseEdge, 1, -1) != 0)
                return Failure;
            slitsClosed = CloseModelSlits(base, resolution, spacerSurface);
            if (slitsClosed < 0)
                return Failure;
            // The contour's cut and the collapse of short border edges can
            // leave caps along the rim; the band hangs on their open edges.
            // (The vertex normals follow below.)
            FlipRimCaps(spacerSurface);
        } else {
            std::vector<CObjTriMesh*> parts;
            for (CObjTriMesh& part : localParts)
                parts.push_back(&part);
            ComputeSpacerOffsets(base, parts, spacer, localSpacer, offsets);
            // The closing over slots, needed when the spacer surface has
            // some, is made beside the spacer offset from a copy of the model
            // when there are threads to spare; the search for the slots
            // follows the spacer offset while the closing still runs.
            CObjTriMesh model(base), closing;
            int spacerResult = 0, closingResult = 0;
            bool slots = false;
            const bool closed = orvena::core::RunBeside(
                m_pMonitor,
                [&] {
                    spacerResult = offsetter.OffsetMesh(base, spacerSurface, resolution, offsets, -1.0f, 1.0f, 1, 1);
                    if (spacerResult >= 0)
                        slots = HasNarrowSlots(spacerSurface);
                },
                [&] { closingResult = ClosedOffset(model, offsets, resolution, closing, true); });
            if (spacerResult < 0)
                return Failure;
            if (CloseNarrowSlots(base, offsets, resolution, spacerSurface, slots, closed ? &closing : nullptr,
                                 closingResult) < 0)
                return Failure;
            MendSpacerOffset(spacerSurface);
        }
        if (spacerSurface.GetNumTriangles() == 0)
            return Failure;
        spacerSurface.ComputeBoundingBox();
        spacerSurface.UpdateNormals();
        std::vector<int32_t> crumpledSpots;
        if (const int crumpled = SmoothCrumpledSpots(spacerSurface, &crumpledSpots); crumpled > 0) {
            char text[96];
            std::snprintf(text, sizeof(text), "Initial tray: %d crumpled vertices stay on the spacer surface\n",
                          crumpled);
            log.Line(text);
        }

        stage.reset();
        stage.emplace(m_pApp, ShellStageFrom, MendStageFrom);
        offsets.clear();
        ComputeThicknessOffsets(spacerSurface, boundary, thickness, offsets);
        const float reach = WallReach(offsets);
        const int innerTriangles = spacerSurface.GetNumTriangles();
        int outerTriangles = 0, outerVertices = 0;
        CORVAStitchMeshes stitcher;
        std::vector<float> walls, ceilings;
        // Each outer vertex's nearest triangle of the spacer surface, as the
        // wall searches last found it.
        std::vector<int32_t> nearestWalls;
        // Steps from the outer offset to the smoothed, closed shell.
        const auto buildShell = [&]() {
            tray.Clear();
            if (offsetter.OffsetMesh(spacerSurface, tray, resolution, offsets, -1.0f, 1.0f, 1, 1) < 0 ||
                tray.GetNumTriangles() == 0)
                return Failure;
            tray.ComputeBoundingBox();
            tray.UpdateNormals();
            // Where the offset's fronts from the two sides of a gap meet, the
            // surface can pinch into handles, tunnels through the wall: an
            // outer surface with handles is closed like a spacer surface
            // over a slot.
            if (Handles(tray) > 0) {
                CObjTriMesh closed;
                if (ClosedOffset(spacerSurface, offsets, resolution, closed) < 0)
                    return Failure;
                tray = std::move(closed);
            }
            // Or they fold into a tangle in the notch, cut out and patched;
            // a patch that folds or leaves the hole open there is redone on
            // the closed offset, which fills the notch (when it can be made).
            if (CutOffsetFolds(tray) > 0) {
                CloseOffsetHoles(tray);
                CObjTriMesh closed;
                if ((FoldsAnywhere(tray) || BoundaryLoops(tray) > 1) &&
                    ClosedOffset(spacerSurface, offsets, resolution, closed) == 0) {
                    tray = std::move(closed);
                    CutOffsetFolds(tray);
                }
            }
            CloseOffsetHoles(tray);
            RemoveRimEars(tray);
            outerTriangles = tray.GetNumTriangles();
            outerVertices = tray.GetNumPoints();
            const CORVAMeshGrid* wallGrid = WallGrid(spacerSurface);
            if (!wallGrid)
                return Failure;
            walls = GivenWalls(tray, outerVertices, *wallGrid, spacerSurface, reach, nearestWalls);
            ceilings = WallCeilings(tray, walls, width);
            SmoothOuterSurface(tray);
            KeepOuterWalls(tray, spacerSurface, *wallGrid, walls, ceilings, reach, nearestWalls);
            tray.ComputeBoundingBox();
            tray.UpdateNormals(false);

            // Stitched: the outer surface, the spacer surface turned inward, the band.
            if (stitcher.Stitch(spacerSurface, tray, tray, 0, 0.0f, CORVAStitchMeshes::TypeStraight) < 0)
                return Failure;
            // A stitch that found no border to join leaves the tray open.
            if (stitcher.FirstBorderIndices.empty() || stitcher.SecondBorderIndices.empty())
                return Failure;

            CORVASmoother smoother;
            if (zeroSpacer) {
                // The inner surface lies on the model and goes back there:
                // it holds still, so that the band smooths against the rim
                // it keeps. Were the rim to move with the band and return
                // alone, the band's first row could end folded back onto
                // the inner rim or pressed against the band's far side.
                std::vector<CORVAPt*> movable;
                const int firstBand = outerVertices + spacerSurface.GetNumPoints();
                movable.reserve(static_cast<size_t>(tray.GetNumPoints() - spacerSurface.GetNumPoints()));
                for (int v = 0; v < tray.GetNumPoints(); ++v)
                    if (v < outerVertices || v >= firstBand)
                        movable.push_back(&tray.m_vPoints[static_cast<size_t>(v)]);
                smoother.SmoothMeshLaplacian(tray, tray, TrayLaplacianRounds, &movable);
            } else {
                smoother.SmoothMeshLaplacian(tray, tray, TrayLaplacianRounds);
            }
            if (zeroSpacer)
                RestoreInnerSurface(tray, spacerSurface, outerVertices);
            // The whole-tray smoothing pulls convex walls in once more.
            const int thin = KeepOuterWalls(tray, spacerSurface, *wallGrid, walls, ceilings, reach, nearestWalls);
            if (thin > 0) {
                char text[96];
                std::snprintf(text, sizeof(text), "Initial tray: %d outer vertices stay under the thinnest wall\n",
                              thin);
                log.Line(text);
            }
            tray.DeleteMeshEdges();
            tray.DeleteMeshGrid();
            tray.ComputeBoundingBox();
            tray.UpdateNormals(false);
            return Success;
        };
        if (buildShell() != Success)
            return Failure;
        stage.reset();
        stage.emplace(m_pApp, MendStageFrom, 1000);
        // A model that crosses itself gives an inner surface that does.
        CObjPtCloud innerCrossings;
        const int ownCrossings = CORVAMeshFunc().FindSelfIntersections(spacerSurface, &innerCrossings);
        spacerSurface.DeleteMeshGrid();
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
        // Over a spacer the inner surface may move off the spacer surface;
        // over none it lies on the model (and the spacer surface's vertices
        // follow the outer ones in the tray), except where the model's slits
        // were closed: there it left the model already, and the rounded
        // edge of a closed slot can keep a fin thinner than the wall.
        std::vector<int32_t> innerSpots;
        if (!zeroSpacer)
            for (const int32_t v : crumpledSpots)
                innerSpots.push_back(outerVertices + v);
        if (const int pleats = MendThinPleats(tray, outerVertices, !zeroSpacer || slitsClosed > 0, innerSpots);
            pleats > 0) {
            char text[96];
            std::snprintf(text, sizeof(text), "Initial tray: %d vertices stay in thin pleats\n", pleats);
            log.Line(text);
        }
        tray.DeleteMeshEdges();
        tray.DeleteMeshGrid();
        spacerSurface.DeleteMeshGrid();
        tray.ComputeBoundingBox();

        if (BuildNoGoArea(tray, innerTriangles, outerTriangles, noGo) < 0)
            return Failure;

        std::vector<int> first(stitcher.FirstBorderIndices.begin(), stitcher.FirstBorderIndices.end());
        std::vector<int> second(stitcher.SecondBorderIndices.begin(), stitcher.SecondBorderIndices.end());
        for (const int i : first)
            if (i < 0 || i >= tray.GetNumPoints())
                return Failure;
        for (const int i : second)
            if (i < 0 || i >= tray.GetNumPoints())
                return Failure;
        ExtractBorderCurve(tray, first, innerBorder);
        ExtractBorderCurve(tray, second, outerBorder);
        return Success;
    } catch (...) {
        return Failure;
    }
}

void CORVAKerbixCore::ComputeSpacerOffsets(CObjTriMesh& mesh, const std::vector<CObjTriMesh*>& localParts, float spacer,
                                           float localSpacer, std::vector<float>& offsets)
{
    offsets.assign(mesh.m_vPoints.size(), spacer);
    CORVAEditFunc editFunc;
    for (CObjTriMesh* part : localParts) {
        if (!part || part->m_vPoints.empty())
            continue;
        CObjPtCloud cloud;
        editFunc.CopyMeshPointsToCloud(*part, cloud);
        const CORVACloudGrid* grid = SpacingGrid(cloud);
        if (!grid)
            continue;
        const int count = mesh.GetNumPoints();
#pragma omp parallel for schedule(static)
        for (int i = 0; i < count; ++i) {
            const CORVAPt& p = mesh.m_vPoints[i];
            if (grid->FindNearestPoint(p.x, p.y, p.z, LocalMatchDistance))
                offsets[i] = localSpacer;
        }
    }
    SmoothVertexOffsets(offsets, mesh, SpacerSmoothingRounds, SpacerSmoothingRadius * mesh.GetAverageEdgeLength(),
                        false);
}

void CORVAKerbixCore::ComputeThicknessOffsets(CObjTriMesh& spacerSurface, CObjPtCloud& boundary, float thickness,
                                              std::vector<float>& offsets)
{
    offsets.assign(spacerSurface.m_vPoints.size(), thickness);
    CObjPtCloud rim;
    CORVAMeshBoundaries boundaries;
    if (boundaries.GetLongestBoundary(spacerSurface, rim) != 0 || rim.m_vPoints.empty() || boundary.m_vPoints.empty())
        return;
    for (CORVAPt& r : rim.m_vPoints) {
        const CORVAPt* nearest = boundary.FindNearestPoint(r.x, r.y, r.z);
        // Truncated towards zero, as the edge thickness was typed.
        r.tag = nearest ? static_cast<int32_t>(MicrometresPerMm * nearest->nx) : 0;
    }
    rim.DeleteSearchGrids();
    const float width = TransitionWidth(m_pApp);
    const float reach = std::max(MinRimSearch, width);
    const CORVACloudGrid* grid = RimGrid(rim, reach);
    if (grid) {
        const int count = spacerSurface.GetNumPoints();
#pragma omp parallel for schedule(static)
        for (int i = 0; i < count; ++i) {
            const CORVAPt& p = spacerSurface.m_vPoints[i];
            const CORVAPt* b = grid->FindNearestPoint(p.x, p.y, p.z, reach);
            if (!b)
                continue;
            const float dx = p.x - b->x, dy = p.y - b->y, dz = p.z - b->z;
            const float f = ZoneFraction(std::sqrt(dx * dx + dy * dy + dz * dz), width);
            offsets[i] = static_cast<float>(b->tag) / MicrometresPerMm * (1.0f - f) + f * thickness;
        }
    }
    SmoothVertexOffsets(offsets, spacerSurface, ThicknessSmoothingRounds,
                        ThicknessSmoothingRadius * spacerSurface.GetAverageEdgeLength(), true);
}

int CORVAKerbixCore::SmoothVertexOffsets(std::vector<float>& offsets, CObjTriMesh& mesh, int iterations, float radius,
                                         bool clamp)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const size_t n = std::min(offsets.size(), mesh.m_vPoints.size());
    CObjPtCloud cloud;
    cloud.ReservePoints(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
        CORVAPt p = mesh.m_vPoints[i];
        p.nx = offsets[i];
        p.ny = 0.0f;
        p.nz = 0.0f;
        cloud.AddPoint(p);
    }
    const CORVACloudGrid* grid = n > 0 ? SpacingGrid(cloud) : nullptr;

    // Neighbour lists in one array, point i's from starts[i] to starts[i + 1],
    // found per point on all processors and laid out in point order.
    const int count = static_cast<int>(n);
    std::vector<std::vector<int32_t>> lists(n);
    const CORVAPt* base = cloud.m_vPoints.data();
#pragma omp parallel
    {
        std::vector<CORVAPt*> found;
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i) {
            found.clear();
            if (grid) {
                const CORVAPt& p = cloud.m_vPoints[i];
                grid->GetPointsInRadius(p.x, p.y, p.z, found, radius);
            }
            lists[i].reserve(found.size());
            for (const CORVAPt* q : found)
                lists[i].push_back(static_cast<int32_t>(q - base));
        }
    }
    std::vector<int32_t> starts(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        starts[i + 1] = starts[i] + static_cast<int32_t>(lists[i].size());
    std::vector<int32_t> neighbours(static_cast<size_t>(starts[n]));
    for (size_t i = 0; i < n; ++i) {
        std::copy(lists[i].begin(), lists[i].end(), neighbours.begin() + starts[i]);
        std::vector<int32_t>().swap(lists[i]);
    }

    std::vector<float> means(n, 0.0f);
    for (int round = 0; round < iterations; ++round) {
#pragma omp parallel for schedule(static)
        for (int i = 0; i < count; ++i) {
            const int32_t from = starts[i], to = starts[i + 1];
            float sum = 0.0f;
            for (int32_t k = from; k < to; ++k)
                sum += cloud.m_vPoints[neighbours[k]].nx;
            means[i] = to > from ? sum / static_cast<float>(to - from) : 0.0f;
        }
        for (size_t i = 0; i < n; ++i) {
            float& value = cloud.m_vPoints[i].nx;
            if (clamp)
                value = std::max(std::min(value, means[i]), MinTrayThickness);
            else if (std::fabs(value) >= ZeroOffset)
                value = means[i];
        }
    }
    for (size_t i = 0; i < n; ++i)
        offsets[i] = cloud.m_vPoints[i].nx;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Smoothing distances");
    return Success;
}

void CORVAKerbixCore::SmoothOuterSurface(CObjTriMesh& mesh)
{
    const size_t n = mesh.m_vPoints.size();
    if (n == 0)
        return;
    // FilterMesh sets every tag to 1 but carries the colour words, so the
    // vertex index travels in the colour word of the copy it filters.
    std::vector<uint32_t> colours(n);
    for (size_t i = 0; i < n; ++i) {
        CORVAPt& p = mesh.m_vPoints[i];
        colours[i] = p.colour;
        p.tag = static_cast<int32_t>(i);
        p.colour = static_cast<uint32_t>(i);
    }
    CObjTriMesh filtered;
    CORVAMeshSharpening sharpening;
    const int filterResult = sharpening.FilterMesh(mesh, FilterAngle, FilterNormalPasses, FilterVertexPasses, -1.0f,
                                                   filtered);
    for (size_t i = 0; i < n; ++i)
        mesh.m_vPoints[i].colour = colours[i];
    if (filterResult != 0 && filtered.m_vPoints.empty())
        return;

    std::vector<int32_t> inFiltered(n, -1);
    for (size_t j = 0; j < filtered.m_vPoints.size(); ++j) {
        const uint32_t source = filtered.m_vPoints[j].colour;
        if (source < n)
            inFiltered[source] = static_cast<int32_t>(j);
    }
    CObjTriMesh smoothed;
    CORVASmoother smoother;
    smoother.SmoothMeshGeneral(filtered, smoothed, GeneralRadius, GeneralIterations, GeneralMaxDisplacement, -1.0f, 1,
                               0, 0, 1, 0);

    CObjPtCloud rim;
    CORVAMeshBoundaries boundaries;
    const bool hasRim = boundaries.GetLongestBoundary(mesh, rim) == 0 && !rim.m_vPoints.empty();
    const float width = TransitionWidth(m_pApp);
    const CORVACloudGrid* grid = hasRim ? RimGrid(rim, width) : nullptr;
    const int count = static_cast<int>(n);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        const int32_t j = inFiltered[i];
        if (j < 0 || static_cast<size_t>(j) >= smoothed.m_vPoints.size())
            continue;
        CORVAPt& p = mesh.m_vPoints[i];
        const CORVAPt& q = smoothed.m_vPoints[j];
        float f = 1.0f;
        if (grid && width > 0.0f) {
            if (const CORVAPt* b = grid->FindNearestPoint(p.x, p.y, p.z, width)) {
                const float dx = p.x - b->x, dy = p.y - b->y, dz = p.z - b->z;
                f = ZoneFraction(std::sqrt(dx * dx + dy * dy + dz * dz), width);
            }
        }
        p.x += f * (q.x - p.x);
        p.y += f * (q.y - p.y);
        p.z += f * (q.z - p.z);
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
}

void CORVAKerbixCore::RestoreInnerSurface(CObjTriMesh& tray, const CObjTriMesh& spacerSurface, int firstInner)
{
    if (firstInner < 0)
        return;
    const size_t count = std::min(spacerSurface.m_vPoints.size(),
                                  tray.m_vPoints.size() - std::min(tray.m_vPoints.size(), size_t(firstInner)));
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& s = spacerSurface.m_vPoints[i];
        CORVAPt& p = tray.m_vPoints[firstInner + i];
        p.x = s.x;
        p.y = s.y;
        p.z = s.z;
    }
    tray.UpdateNormals();
    tray.ComputeBoundingBox();
    tray.DeleteMeshGrid();
}

int CORVAKerbixCore::BuildNoGoArea(CObjTriMesh& tray, int innerTriangles, int firstInnerTriangle, CObjTriMesh& noGo)
{
    try {
        const int total = tray.GetNumTriangles();
        if (innerTriangles <= 0 || firstInnerTriangle < 0 || firstInnerTriangle + innerTriangles > total)
            return Failure;
        for (int i = 0; i < total; ++i)
            tray.m_vTriangles[i].tag = (i >= firstInnerTriangle && i < firstInnerTriangle + innerTriangles) ? 0 : -1;
        float R[9];
        if (!InsertionRotation(m_pDoc, *m_pMathCore, R))
            return Failure;

        CObjTriMesh inner;
        tray.CopyWithoutDeletedTriangles(inner);
        inner.ComputeBoundingBox();
        CORVAMeshFunc meshFunc;
        meshFunc.InvertOrientation(inner);

        // The offset surface over the inner surface decides sides later on;
        // without it the no-go area would have nothing to mark.
        CObjTriMesh offset;
        CORVAOffsetParallel offsetter;
        const std::vector<float> offsets(inner.m_vPoints.size(), NoGoOffset);
        if (offsetter.OffsetMesh(inner, offset, NoGoResolution, offsets, -1.0f, 1.0f, 1, 1) < 0 ||
            offset.GetNumTriangles() == 0)
            return Failure;
        offset.ComputeBoundingBox();
        offset.UpdateNormals();

        CObjTriMesh area;
        meshFunc.TransformCopyParallel(offset, area, R, NoTranslation);
        area.ComputeBoundingBox();

        CObjPtCloud loop;
        if (meshFunc.GetLongestMeshBoundary(area, loop) != 0 || loop.GetNumPoints() < 3)
            return Failure;
        CORVAPtCloudFunc cloudFunc;
        CObjPtCloud loop200;
        cloudFunc.ResampleClosedPolylineByCount(loop, loop200, NoGoOutlinePoints);
        CObjPtCloud outline;
        OffsetOutlineInPlane(loop200, outline, NoGoFlangeWidth);
        if (outline.GetNumPoints() < 3)
            return Failure;
        if (!cloudFunc.IsCounterClockwiseByArea(outline))
            outline.ReverseOrder();

        if (!CornerCodesToVertices(area, loop))
            return Failure;
        for (CORVAPt& p : outline.m_vPoints)
            p.tag = -1;

        CORVAMeshingStructured structured;
        CObjTriMesh band;
        if (structured.MeshBetweenPolylines(loop, outline, band, 1, 0) != 0)
            return Failure;
        CORVARefineMesh refiner;
        if (refiner.RefineToEdgeLength(band, band, NoGoBandEdge, nullptr) != 0)
            return Failure;

        // The band's own vertices join the area; its loop vertices are the
        // area's already.
        std::vector<int32_t> index(band.m_vPoints.size());
        for (size_t i = 0; i < band.m_vPoints.size(); ++i) {
            CORVAPt& p = band.m_vPoints[i];
            if (p.tag < 0) {
                p.tag = area.GetNumPoints();
                area.AddVertex(p);
            }
            if (p.tag >= area.GetNumPoints())
                return Failure;
            index[i] = p.tag;
        }
        for (const CORVAMeshTri& t : band.m_vTriangles) {
            CORVAMeshTri joined = t;
            joined.i0 = index[t.i0];
            joined.i1 = index[t.i1];
            joined.i2 = index[t.i2];
            area.m_vTriangles.push_back(joined);
        }
        area.DeleteMeshEdges();
        area.DeleteMeshGrid();
        area.m_fAverageEdgeLength = -1.0f;
        area.ComputeBoundingBox();
        area.UpdateNormals();

        float box[6];
        area.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        CObjTriMesh level;
        MakeLevelObject(box[4] - NoGoLevelDrop, level);
        CORVACreateModelNew modelNew;
        if (modelNew.UnifyZLevel(area, CORVACreateModelNew::ModeClosedBase, 0.0f, 0, level) != 0)
            return Failure;
        CORVARepairMesh repair;
        repair.RemoveSelfIntersections(area, area, -1);

        meshFunc.TransformInverse(area, noGo, R, NoTranslation);
        noGo.ComputeBoundingBox();
        noGo.UpdateNormals();

        const CORVAMeshGrid* grid = offset.GetMeshGrid(GridCellFactor * inner.GetAverageEdgeLength());
        if (!grid)
            return Failure;
        const int count = noGo.GetNumPoints();
#pragma omp parallel for schedule(static)
        for (int i = 0; i < count; ++i) {
            CORVAPt& p = noGo.m_vPoints[i];
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const float position[3] = {p.x, p.y, p.z};
            p.tag = grid->FindNearestTriangle(position, NoGoMatchDistance, s, t, distance, location, false) ? 1 : -1;
        }
        for (CORVAMeshTri& t : noGo.m_vTriangles) {
            const bool onOffset = noGo.m_vPoints[t.i0].tag == 1 && noGo.m_vPoints[t.i1].tag == 1 &&
                                  noGo.m_vPoints[t.i2].tag == 1;
            t.tag = onOffset ? 0 : -1;
        }
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::OffsetOutlineInPlane(CObjPtCloud& polyline, CObjPtCloud& result, float distance)
{
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineBySpacing(polyline, resampled, OutlineSpacing, -1);
    const int n = resampled.GetNumPoints();
    result.Clear();
    if (n < 3)
        return Success;
    std::vector<CORVAPt>& points = resampled.m_vPoints;
    std::vector<float> normals(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& next = points[(i + 1) % n];
        const CORVAPt& previous = points[(i + n - 1) % n];
        float chord[3] = {next.x - previous.x, next.y - previous.y, 0.0f};
        m_pMathCore->Normalize(chord[0], chord[1], chord[2]);
        float* normal = &normals[3 * static_cast<size_t>(i)];
        m_pMathCore->CrossProduct(chord, PlusZ, normal);
        m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
    }
    for (int i = 0; i < n; ++i) {
        points[i].nx = normals[3 * i];
        points[i].ny = normals[3 * i + 1];
        points[i].nz = normals[3 * i + 2];
    }
    CORVASmoother smoother;
    smoother.SmoothPolylineNormals(resampled, MedianMode, OutlineHalfWindow, 1, resampled, 1, -1.0f);
    smoother.SmoothPolylineNormals(resampled, MeanMode, OutlineHalfWindow, 1, resampled, OutlineMeanRounds, -1.0f);

    CObjPtCloud moved = resampled;
    for (CORVAPt& p : moved.m_vPoints) {
        p.x += distance * p.nx;
        p.y += distance * p.ny;
        p.z += distance * p.nz;
    }
    moved.DeleteSearchGrids();
    moved.ComputeBoundingBox();
    CObjPtCloud untangled;
    cloudFunc.RemoveSelfIntersectionLoops2D(moved, untangled);

    polyline.ComputeBoundingBox();
    const float spacing = polyline.GetAveragePointDistance();
    cloudFunc.ResampleClosedPolylineBySpacing(untangled, result, spacing > 0.0f ? spacing : OutlineSpacing, -1);
    smoother.SmoothPolyline(result, MedianMode, OutlineHalfWindow, 1, result, 1, -1.0f);
    smoother.SmoothPolyline(result, MeanMode, OutlineHalfWindow, 1, result, OutlineMeanRounds, -1.0f);
    return Success;
}

void CORVAKerbixCore::ExtractBorderCurve(CObjTriMesh& tray, const std::vector<int>& indices, CObjPtCloud& cloud)
{
    for (const int i : indices)
        if (i >= 0 && i < tray.GetNumPoints())
            cloud.AddPoint(tray.m_vPoints[i]);
    cloud.DeleteSearchGrids();
    cloud.ComputeBoundingBox();
    float R[9];
    if (cloud.GetNumPoints() > 2 && InsertionRotation(m_pDoc, *m_pMathCore, R))
        MakeCounterClockwiseTurned(cloud, R);
}
