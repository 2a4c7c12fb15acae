// The design step's first pass: the closed initial tray from the work model,
// the boundary curve and the spacer and thickness values; its no-go area and
// its two rim loops.

#include <omp.h>
#include <parallel/algorithm>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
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
#include "mesh/topology/MeshAdjacency.h"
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

namespace {

// The initial tray's share of the progress bar (per mille), from the
// operation's timing on the synthetic jaws (spacer 0 and 0.5): the clip and
// the spacer surface, the outer offset, the smoothing of the outer surface,
// then the stitching and the mends of the finished tray. The smoothing
// reports its end early, and the stitching and the mends report next to
// nothing: the bar stands at the smoothing's end while it runs and at the
// stitching's start for the rest, near the elapsed share in both.
constexpr int SpacerStageFrom = 20;
constexpr int ShellStageFrom = 120;
constexpr int SmoothStageFrom = 250;
constexpr int SmoothStageTo = 400;
constexpr int StitchStageFrom = 650;
constexpr int MendStageFrom = 750;

using kerbix_tray::CornerCodesToVertices;
using kerbix_tray::GridCellFactor;
using kerbix_tray::RimGrid;
using kerbix_tray::SpacingGrid;

const float PlusZ[3] = {0.0f, 0.0f, 1.0f};
const float NoTranslation[3] = {0.0f, 0.0f, 0.0f};

// A local part's vertex this close to a model vertex marks it local (mm).
constexpr float LocalMatchDistance = 0.05f;
// Offset and edge-collapse lengths in average edges of the clipped model.
constexpr float OffsetResolutionFactor = 0.5f;
constexpr float CollapseFactor = 0.5f;
// The smoothed outer surface's reduction lets new edges grow to this many of
// the clipped model's average edges: a wall's thickness over the spacer
// surface and smoothed, it carries none of the model's detail. Over a spacer
// with narrow slots the outer surface keeps the model's edge in and near its
// valleys (OuterValleys): 1.5 model edges there thinned the wall of a slot
// fixture (S 0.3, T 2.5, E 2, gap 0.8) to 0.12 mm in the valley round a
// block's foot (twice the edge left a knife edge).
constexpr float OuterReductionEdgeFactor = 1.5f;
// A valley of the outer surface: farther from the spacer surface than its
// thickness offset by this many offset cells; the outer surface within this
// many model edges of one keeps the model's edge.
constexpr float ValleyExcessFactor = 1.0f;
constexpr float ValleyReachFactor = 2.0f;
// The reach, so widened, bounds the valleys' box beyond the rounding of any
// distance within it.
constexpr float ValleyBoxMargin = 1.001f;
// A vertex is settled outside the valleys without a search only this far
// (mm) inside the bound (far beyond the rounding of its distances).
constexpr float ValleySettleMargin = 1e-3f;
// The largest turn (radians) of a triangle whose corner the zero-spacer
// collapse moves onto the rim.
constexpr float RimCollapseMaxTurn = 0.5235988f;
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

// ---- the steps of BuildInitialTray ----------------------------------------------------------------

// Step 1 (and 4): the curve resampled as a closed polyline and made
// counter-clockwise along the insertion direction; false when fewer than
// three points are left.
bool ResampleCurve(CObjPtCloud& curve, const float* R, CObjPtCloud& resampled)
{
    CORVAPtCloudFunc().ResampleClosedPolylineBySpacing(curve, resampled, CORVAKerbixCore::TrayCurveSpacing, -1);
    if (resampled.GetNumPoints() < 3)
        return false;
    MakeCounterClockwiseTurned(resampled, R);
    return true;
}

// The contour's thickest edge (mm), as its points carry it; 0 without one.
float ThickestEdge(const CObjPtCloud& boundary)
{
    float thickest = 0.0f;
    for (const CORVAPt& p : boundary.m_vPoints)
        if (std::isfinite(p.nx))
            thickest = std::max(thickest, p.nx);
    return thickest;
}

// Step 2: the clip tolerance.
float ClipTolerance(CObjTriMesh& workModel) { return ClipToleranceFactor * workModel.GetAverageEdgeLength(); }

// Step 3 (and 4): the part of the work model inside the curve; false when
// the clip fails.
bool ClipInside(CObjTriMesh& workModel, CObjPtCloud& curve, float tolerance, CObjTriMesh& inside)
{
    CObjTriMesh outside;
    CObjPtCloud cut;
    return CORVAClipMesh().ClipMeshWithCurve(workModel, curve, true, inside, outside, cut, -1, -1, tolerance) == 0;
}

// Step 4: the part of the work model inside each local curve, in order;
// false when a curve is missing, too short or fails to clip.
bool ClipLocalParts(CObjTriMesh& workModel, const std::vector<CObjPtCloud*>& localCurves, const float* R,
                    float tolerance, std::vector<CObjTriMesh>& localParts)
{
    localParts.reserve(localCurves.size());
    for (CObjPtCloud* local : localCurves) {
        CObjPtCloud localCurve;
        if (!local || !ResampleCurve(*local, R, localCurve))
            return false;
        localParts.emplace_back();
        if (!ClipInside(workModel, localCurve, tolerance, localParts.back()))
            return false;
    }
    return true;
}

// Step 7: the spacer surface. Without local parts over a zero spacer it is
// the base with its short edges collapsed (border mode: only edges at the
// border collapse, border vertices keep their places); otherwise the base
// offset by the spacer offsets. The closing over slots, needed when the
// spacer surface has some, is made beside the offset from a copy of the
// model when there are threads to spare; the search for the slots follows
// the offset while the closing still runs, and so does the count of the
// model's handles when there are slots; without slots the closing, not
// needed, stops where it stands. False on a failure.
bool BuildSpacerSurface(CORVAKerbixCore& core, CORVAMonitor* monitor, bool collapsed, CObjTriMesh& base,
                        std::vector<CObjTriMesh>& localParts, float spacer, float localSpacer, float resolution,
                        CORVAOffsetParallel& offsetter, std::vector<float>& offsets, CObjTriMesh& spacerSurface,
                        kerbix_tray::SlotClosure& closure)
{
    if (collapsed) {
        // A vertex collapsed onto the clipped rim would otherwise stand the
        // rim's last triangles up where the scan bends next to the rim.
        CORVACollapseEdge collapse;
        collapse.LimitBorderMoveTurn(RimCollapseMaxTurn);
        return collapse.CollapseShortEdges(base, spacerSurface, CollapseFactor * base.GetAverageEdgeLength(), 1, -1) ==
               0;
    }
    std::vector<CObjTriMesh*> parts;
    for (CObjTriMesh& part : localParts)
        parts.push_back(&part);
    core.ComputeSpacerOffsets(base, parts, spacer, localSpacer, offsets);
    CObjTriMesh model(base);
    int spacerResult = 0;
    const bool beside = orvena::core::CanRunBeside();
    // Set when the offset has no slots: the closing made beside then stops.
    std::atomic<bool> noSlots{false};
    closure.made = orvena::core::RunBeside(
        monitor,
        [&] {
            spacerResult = offsetter.OffsetMesh(base, spacerSurface, resolution, offsets, -1.0f, 1.0f, 1, 1);
            if (spacerResult >= 0)
                closure.slots = kerbix_tray::HasNarrowSlots(spacerSurface);
            if (spacerResult >= 0 && !closure.slots)
                noSlots.store(true, std::memory_order_release);
            // The closing over the slots will be compared with the model's
            // handles: they are counted while the closing is still made.
            if (beside && closure.slots)
                closure.modelHandles = kerbix_tray::Handles(base);
        },
        [&] {
            closure.result = kerbix_tray::ClosedOffset(model, offsets, resolution, closure.closing, true,
                                                       kerbix_tray::SlotClosing, &noSlots);
        });
    return spacerResult >= 0;
}

// One entry per vertex of `surface`, 1 for the vertices within `zone` of its
// rim (the border zone) and those listed in `held`. False when the surface
// has no rim or no search over it can be made.
bool MarkBorderZone(CObjTriMesh& surface, float zone, const std::vector<int32_t>& held, std::vector<uint8_t>& keep)
{
    const size_t n = surface.m_vPoints.size();
    keep.assign(n, 0);
    for (const int32_t v : held)
        if (v >= 0 && static_cast<size_t>(v) < n)
            keep[static_cast<size_t>(v)] = 1;
    CObjPtCloud rim;
    CORVAMeshBoundaries boundaries;
    if (boundaries.GetLongestBoundary(surface, rim) != 0 || rim.m_vPoints.empty())
        return false;
    const CORVACloudGrid* grid = RimGrid(rim, zone);
    if (!grid)
        return false;
    const int count = static_cast<int>(n);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        const CORVAPt& p = surface.m_vPoints[static_cast<size_t>(i)];
        if (grid->FindNearestPoint(p.x, p.y, p.z, zone))
            keep[static_cast<size_t>(i)] = 1;
    }
    return true;
}

// The offset surfaces are made at the offset's cell, half the model's edge,
// so that they follow the model closely; that leaves each of them several
// times the model's triangles, finer than the model's tolerance needs. Reduces `surface` to
// `tolerance`, no new edge longer than `maxEdge`, keeping every vertex within
// `zone` of its rim (the border zone, whose resolution the rim's tools work
// on) and every vertex listed in `held`. Returns ReduceOffsetSurfaceKeeping's
// result; on ReduceDone `keptFrom` gives each vertex its former index.
int ReduceBeyondBorderZone(CObjTriMesh& surface, float zone, float maxEdge, float tolerance,
                           const std::vector<int32_t>& held, std::vector<int32_t>& keptFrom)
{
    keptFrom.clear();
    std::vector<uint8_t> keep;
    if (!MarkBorderZone(surface, zone, held, keep))
        return kerbix_tray::ReduceKept;
    return kerbix_tray::ReduceOffsetSurfaceKeeping(surface, tolerance, maxEdge, keep, keptFrom);
}

// The smallest of values given at points, near a query: each point's value
// kept in its cube, the cubes at least the reach asked for, so that every
// given point within the reach of a query along each axis lies in the
// query's cube or one of the 26 around it, which the query takes the
// smallest value of (that of some farther points too).
class CubeFloor {
public:
    // values: one for each of the n points, or null for 0 at each. Not built for no points,
    // a reach that is not a positive number or too many cubes.
    CubeFloor(const CORVAPt* points, size_t n, const float* values, float reach)
    {
        if (n == 0 || !(reach > 0.0f) || !std::isfinite(reach))
            return;
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (size_t v = 0; v < n; ++v) {
            const double c[3] = {points[v].x, points[v].y, points[v].z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        // A hundredth of the cube beyond the reach: far beyond the rounding
        // of the cube numbers.
        m_cell = 1.01 * static_cast<double>(reach);
        size_t cells = 1;
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]))
                return;
            const double along = (hi[a] - lo[a]) / m_cell;
            if (!(along < static_cast<double>(MaxCells)))
                return;
            m_lo[a] = lo[a];
            m_size[a] = static_cast<int64_t>(along) + 1;
            cells *= static_cast<size_t>(m_size[a]);
            if (cells > MaxCells)
                return;
        }
        m_floor.assign(cells, HUGE_VALF);
        for (size_t v = 0; v < n; ++v) {
            const CORVAPt& p = points[v];
            const double c[3] = {p.x, p.y, p.z};
            int64_t k[3];
            for (int a = 0; a < 3; ++a)
                k[a] = std::clamp<int64_t>(static_cast<int64_t>((c[a] - m_lo[a]) / m_cell), 0, m_size[a] - 1);
            float& f = m_floor[static_cast<size_t>((k[2] * m_size[1] + k[1]) * m_size[0] + k[0])];
            f = std::min(f, values ? values[v] : 0.0f);
        }
    }

    bool Built() const { return !m_floor.empty(); }

    // Infinity when no point is near (or the floor is not built).
    float At(const float* p) const
    {
        float best = HUGE_VALF;
        if (m_floor.empty())
            return best;
        int64_t from[3], to[3];
        for (int a = 0; a < 3; ++a) {
            const double u = (static_cast<double>(p[a]) - m_lo[a]) / m_cell;
            if (!std::isfinite(u))
                return best;
            const int64_t k = static_cast<int64_t>(std::floor(std::clamp(u, -2.0, static_cast<double>(m_size[a] + 1))));
            from[a] = std::max<int64_t>(k - 1, 0);
            to[a] = std::min<int64_t>(k + 1, m_size[a] - 1);
            if (from[a] > to[a])
                return best;
        }
        for (int64_t z = from[2]; z <= to[2]; ++z)
            for (int64_t y = from[1]; y <= to[1]; ++y)
                for (int64_t x = from[0]; x <= to[0]; ++x)
                    best = std::min(best, m_floor[static_cast<size_t>((z * m_size[1] + y) * m_size[0] + x)]);
        return best;
    }

private:
    static constexpr size_t MaxCells = size_t(1) << 24;
    double m_lo[3] = {0.0, 0.0, 0.0};
    double m_cell = 1.0;
    int64_t m_size[3] = {0, 0, 0};
    std::vector<float> m_floor;
};

// The outer surface's vertices in or near a valley (one entry per vertex, 1
// marked). The outer surface stands at its thickness offset from the spacer
// surface; where it turns round a concave edge of the spacer surface (a
// block's foot, the valley over a closed slot) its smoothing fills the
// crease, and it stands farther from the spacer surface than the thickness
// offset of the triangle nearest to it by more than `excess`. The outer
// vertices within `reach` of such a vertex are marked. `walls` gives the
// spacer surface's search and each outer vertex's nearest triangle;
// `offsets` the thickness offsets on the spacer surface's vertices; without
// them every vertex is marked.
std::vector<uint8_t> OuterValleys(const CObjTriMesh& outer, const CObjTriMesh& spacerSurface,
                                  const std::vector<float>& offsets, const kerbix_tray::OuterWalls& walls, float excess,
                                  float reach)
{
    const size_t n = outer.m_vPoints.size();
    // Without the search every vertex counts (the model's edge everywhere).
    std::vector<uint8_t> over(n, 1);
    if (!walls.grid || walls.nearest.size() != n || offsets.size() != spacerSurface.m_vPoints.size())
        return over;
    std::vector<uint8_t> deep(n, 0);
    const int count = static_cast<int>(n);
    const int triangles = spacerSurface.GetNumTriangles();
    const CORVAMeshTri* first = spacerSurface.m_vTriangles.data();
    // Whether a vertex at `distance` from triangle `tri` of the spacer
    // surface lies deeper than its thickness offset; -1 when the triangle is
    // none of the surface's.
    const auto deeper = [&](const CORVAMeshTri* tri, float distance) {
        const auto k = tri - first;
        if (k < 0 || k >= triangles)
            return -1;
        float offset = 0.0f;
        for (const int32_t c : {tri->i0, tri->i1, tri->i2})
            offset = std::max(offset, offsets[static_cast<size_t>(c)]);
        return distance > offset + excess ? 1 : 0;
    };
    // A vertex no farther from its nearest triangle as the wall mend last
    // found it than the smallest offset near it plus the excess lies in no
    // valley, whichever triangle is nearest: that one is no farther, and
    // lies within that distance and its longest edge of the vertex, so a
    // corner of it is one of those the floor is taken over. Settled so, it
    // needs no search. (Only where the offsets are all numbers: a triangle
    // takes the largest of its corners' offsets that are.)
    float largestOffset = 0.0f, longestEdge = 0.0f;
    bool numbers = true;
    for (const float o : offsets) {
        numbers = numbers && !std::isnan(o);
        largestOffset = std::max(largestOffset, o);
    }
#pragma omp parallel for schedule(static) reduction(max : longestEdge)
    for (int k = 0; k < triangles; ++k) {
        const CORVAMeshTri& tri = first[k];
        const CORVAPt* c[3] = {&spacerSurface.m_vPoints[static_cast<size_t>(tri.i0)],
                               &spacerSurface.m_vPoints[static_cast<size_t>(tri.i1)],
                               &spacerSurface.m_vPoints[static_cast<size_t>(tri.i2)]};
        for (int e = 0; e < 3; ++e) {
            const CORVAPt& a = *c[e];
            const CORVAPt& b = *c[(e + 1) % 3];
            const float d =
                std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            longestEdge = std::max(longestEdge, d);
        }
    }
    const float settleUpTo = largestOffset + excess;
    const bool settle = numbers && std::isfinite(settleUpTo) && std::isfinite(longestEdge);
    const CubeFloor offsetFloor(spacerSurface.m_vPoints.data(), settle ? spacerSurface.m_vPoints.size() : 0,
                                offsets.data(), settleUpTo + longestEdge);
    const CORVAMathCore math;
    // Each search starts from the vertex's nearest triangle as the wall
    // mend last found it. Where other triangles lie exactly as near, the
    // plain search's choice among them is made only when they disagree.
#pragma omp parallel
    {
        std::vector<CORVAMeshGrid::NearestFoot> tied;
#pragma omp for schedule(static)
        for (int i = 0; i < count; ++i) {
            const CORVAPt& p = outer.m_vPoints[static_cast<size_t>(i)];
            const float point[3] = {p.x, p.y, p.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const int32_t hint = walls.nearest[static_cast<size_t>(i)];
            if (settle && hint >= 0 && hint < triangles) {
                const CORVAMeshTri& tri = first[hint];
                const float d = std::sqrt(
                    math.SquaredDistancePointTriangle(point, &spacerSurface.m_vPoints[static_cast<size_t>(tri.i0)].x,
                                                      &spacerSurface.m_vPoints[static_cast<size_t>(tri.i1)].x,
                                                      &spacerSurface.m_vPoints[static_cast<size_t>(tri.i2)].x, &s, &t,
                                                      &location));
                const float lowest = offsetFloor.At(point);
                if (d <= settleUpTo && std::isfinite(lowest) && d + ValleySettleMargin <= lowest + excess)
                    continue;
            }
            const CORVAMeshTri* nearest = walls.grid->FindNearestTriangleOrTies(point, walls.reach, hint, s, t,
                                                                                distance, location, false, tied);
            if (!nearest)
                continue;
            int d = deeper(nearest, distance);
            bool split = false;
            for (const CORVAMeshGrid::NearestFoot& foot : tied)
                split = split || deeper(foot.triangle, distance) != d;
            if (split) {
                nearest = walls.grid->FindNearestTriangle(point, walls.reach, s, t, distance, location, false);
                if (!nearest)
                    continue;
                d = deeper(nearest, distance);
            }
            if (d > 0)
                deep[static_cast<size_t>(i)] = 1;
        }
    }
    CObjPtCloud valleys;
    for (size_t i = 0; i < n; ++i)
        if (deep[i])
            valleys.m_vPoints.push_back(outer.m_vPoints[i]);
    if (valleys.m_vPoints.empty()) {
        over.assign(n, 0);
        return over;
    }
    const CORVACloudGrid* grid = RimGrid(valleys, reach);
    if (!grid)
        return over;
    // The valley vertices' box widened by a little more than the reach (far
    // beyond the rounding of the grid's distances): no vertex outside it has
    // one within reach, and most lie outside (the valleys are few).
    const float widen = ValleyBoxMargin * reach;
    float lo[3] = {valleys.m_vPoints[0].x, valleys.m_vPoints[0].y, valleys.m_vPoints[0].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const CORVAPt& q : valleys.m_vPoints) {
        const float c[3] = {q.x, q.y, q.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        lo[a] -= widen;
        hi[a] += widen;
    }
    // Within the box, a vertex with no valley vertex in the cubes round it
    // (cubes of the widened reach) has none within reach either.
    const CubeFloor near(valleys.m_vPoints.data(), valleys.m_vPoints.size(), nullptr, widen);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        const CORVAPt& p = outer.m_vPoints[static_cast<size_t>(i)];
        const float at[3] = {p.x, p.y, p.z};
        const bool outside = p.x < lo[0] || p.x > hi[0] || p.y < lo[1] || p.y > hi[1] || p.z < lo[2] || p.z > hi[2] ||
                             (near.Built() && !std::isfinite(near.At(at)));
        over[static_cast<size_t>(i)] = !outside && grid->FindNearestPoint(p.x, p.y, p.z, reach) ? 1 : 0;
    }
    return over;
}

// Renumbers a list of vertex indices after a reduction; removed ones go.
void FollowReductionIndices(std::vector<int32_t>& indices, const std::vector<int32_t>& keptFrom, size_t before)
{
    std::vector<int32_t> newIndex(before, -1);
    for (size_t v = 0; v < keptFrom.size(); ++v)
        if (keptFrom[v] >= 0 && static_cast<size_t>(keptFrom[v]) < before)
            newIndex[static_cast<size_t>(keptFrom[v])] = static_cast<int32_t>(v);
    std::vector<int32_t> kept;
    for (const int32_t i : indices)
        if (i >= 0 && static_cast<size_t>(i) < before && newIndex[static_cast<size_t>(i)] >= 0)
            kept.push_back(newIndex[static_cast<size_t>(i)]);
    indices.swap(kept);
}

// Renumbers the outer walls' per-vertex figures after a reduction of the
// outer surface.
void FollowReduction(kerbix_tray::OuterWalls& walls, const std::vector<int32_t>& keptFrom)
{
    const auto follow = [&](auto& values) {
        using Values = std::remove_reference_t<decltype(values)>;
        Values kept;
        kept.reserve(keptFrom.size());
        for (const int32_t from : keptFrom)
            kept.push_back(from >= 0 && static_cast<size_t>(from) < values.size() ? values[static_cast<size_t>(from)]
                                                                                  : typename Values::value_type{});
        values.swap(kept);
    };
    follow(walls.walls);
    follow(walls.ceilings);
    follow(walls.nearest);
}

// Step 9: the outer surface, the spacer surface offset by the thickness
// offsets into the tray; false when the offset fails or is empty.
bool OffsetOuterSurface(CORVAOffsetParallel& offsetter, CObjTriMesh& spacerSurface, float resolution,
                        const std::vector<float>& offsets, CObjTriMesh& tray)
{
    tray.Clear();
    // The cut leaves the box and the normals current.
    return offsetter.OffsetMesh(spacerSurface, tray, resolution, offsets, -1.0f, 1.0f, 1, 1) >= 0 &&
           tray.GetNumTriangles() > 0;
}

// Step 10: the outer surface smoothed. The walls the outer offset gave it
// are measured beside the smoothing, when there are threads to spare, from
// a copy of the surface as the smoothing finds it.
void SmoothOuterSurfaceBesideWalls(CORVAKerbixCore& core, CORVAMonitor* monitor, CObjTriMesh& outer,
                                   const CObjTriMesh& spacerSurface, float width, kerbix_tray::OuterWalls& walls)
{
    CObjTriMesh given;
    given.m_vPoints = outer.m_vPoints;
    given.m_vTriangles = outer.m_vTriangles;
    const auto smooth = [&] { core.SmoothOuterSurface(outer); };
    const auto measure = [&] { kerbix_tray::MeasureOuterWalls(given, spacerSurface, width, walls); };
    if (!orvena::core::RunBeside(monitor, smooth, measure))
        measure();
}

// Step 12: the outer surface, the spacer surface turned inward and the band
// stitched into the tray; false when the stitch fails or found no border to
// join (the tray would stay open).
bool StitchTray(CORVAStitchMeshes& stitcher, CObjTriMesh& spacerSurface, CObjTriMesh& tray)
{
    if (stitcher.Stitch(spacerSurface, tray, tray, 0, 0.0f, CORVAStitchMeshes::TypeStraight) < 0)
        return false;
    return !stitcher.FirstBorderIndices.empty() && !stitcher.SecondBorderIndices.empty();
}

// Step 13: the whole tray smoothed. Over a zero spacer the inner surface
// lies on the model and goes back there: it holds still, so that the band
// smooths against the rim it keeps. Were the rim to move with the band and
// return alone, the band's first row could end folded back onto the inner
// rim or pressed against the band's far side.
void SmoothWholeTray(CObjTriMesh& tray, bool zeroSpacer, int outerVertices, int innerVertices)
{
    CORVASmoother smoother;
    if (!zeroSpacer) {
        smoother.SmoothMeshLaplacian(tray, tray, TrayLaplacianRounds);
        return;
    }
    std::vector<CORVAPt*> movable;
    const int firstBand = outerVertices + innerVertices;
    movable.reserve(static_cast<size_t>(tray.GetNumPoints() - innerVertices));
    for (int v = 0; v < tray.GetNumPoints(); ++v)
        if (v < outerVertices || v >= firstBand)
            movable.push_back(&tray.m_vPoints[static_cast<size_t>(v)]);
    smoother.SmoothMeshLaplacian(tray, tray, TrayLaplacianRounds, &movable);
}

// Whether two meshes hold the same inner surface for the no-go area: the
// `innerTriangles` triangles of `a` from `aFirst` on and those of `b` from
// `bFirst` on have the same corners (those of `b` numbered `bShift` on from
// those of `a`), and every vertex they use has the same position, colour and
// tag to the bit. The normals are not compared: BuildNoGoArea works on a copy
// of the inner surface whose normals it computes anew from the positions
// (InvertOrientation), and the mends change the normals of the inner rim
// whenever they move the outer rim, through the band between the two.
bool SameInnerSurface(const CObjTriMesh& a, int aFirst, const CObjTriMesh& b, int bFirst, int bShift,
                      int innerTriangles)
{
    if (aFirst < 0 || bFirst < 0 || bShift < 0 || innerTriangles <= 0 ||
        a.m_vTriangles.size() < static_cast<size_t>(aFirst) + static_cast<size_t>(innerTriangles) ||
        b.m_vTriangles.size() < static_cast<size_t>(bFirst) + static_cast<size_t>(innerTriangles))
        return false;
    std::vector<char> used(a.m_vPoints.size(), 0);
    for (size_t i = 0; i < static_cast<size_t>(innerTriangles); ++i) {
        const CORVAMeshTri& p = a.m_vTriangles[static_cast<size_t>(aFirst) + i];
        const CORVAMeshTri& q = b.m_vTriangles[static_cast<size_t>(bFirst) + i];
        if (static_cast<int64_t>(p.i0) + bShift != q.i0 || static_cast<int64_t>(p.i1) + bShift != q.i1 ||
            static_cast<int64_t>(p.i2) + bShift != q.i2)
            return false;
        for (const int32_t v : {p.i0, p.i1, p.i2}) {
            if (v < 0 || static_cast<size_t>(v) >= used.size() ||
                static_cast<size_t>(v) + static_cast<size_t>(bShift) >= b.m_vPoints.size())
                return false;
            used[static_cast<size_t>(v)] = 1;
        }
    }
    for (size_t v = 0; v < used.size(); ++v) {
        if (!used[v])
            continue;
        const CORVAPt& p = a.m_vPoints[v];
        const CORVAPt& q = b.m_vPoints[v + static_cast<size_t>(bShift)];
        const float pf[3] = {p.x, p.y, p.z}, qf[3] = {q.x, q.y, q.z};
        if (std::memcmp(pf, qf, sizeof pf) != 0 || p.colour != q.colour || p.tag != q.tag)
            return false;
    }
    return true;
}

// The tags BuildNoGoArea gives a tray whose inner surface is triangles
// `firstInner` on, `innerTriangles` of them: 0 on those, -1 elsewhere.
void TagInnerSurface(CObjTriMesh& tray, int innerTriangles, int firstInner)
{
    const int total = tray.GetNumTriangles();
    for (int i = 0; i < total; ++i)
        tray.m_vTriangles[static_cast<size_t>(i)].tag = (i >= firstInner && i < firstInner + innerTriangles) ? 0 : -1;
}

// Over a zero spacer the stitched tray's inner surface is the spacer surface
// turned inward, its vertices back where the spacer surface has them after
// the whole-tray smoothing (step 14): the no-go area's input is known as soon
// as the spacer surface is. It is made then from that surface, beside steps
// 8 to 14 when there are threads to spare, and kept when the mended tray's
// inner surface is that surface to the bit (SameInnerSurface).
struct EarlyNoGoArea {
    // The spacer surface as the stitch turns it inward (StitchMeshes'
    // merge: corners 0, 2, 1), numbered from 0.
    CObjTriMesh inner;
    CObjTriMesh area;
    int result = CORVAKerbixCore::Failure;
    // Last: it is joined before the meshes it works on go.
    std::optional<orvena::core::BesideThread> thread;

    void Start(CORVAKerbixCore& core, CORVAMonitor* monitor, const CObjTriMesh& spacerSurface)
    {
        inner.m_vPoints = spacerSurface.m_vPoints;
        inner.m_vTriangles = spacerSurface.m_vTriangles;
        for (CORVAMeshTri& t : inner.m_vTriangles)
            std::swap(t.i1, t.i2);
        const int triangles = inner.GetNumTriangles();
        thread.emplace(monitor, [this, &core, triangles] { result = core.BuildNoGoArea(inner, triangles, 0, area); });
    }

    // Waits for the area; true (the area and the tray's tags given) when it
    // was made and `tray`'s inner surface (triangles `firstInner` on, its
    // vertices `firstVertex` on) is the one it was made from.
    bool Take(CObjTriMesh& tray, int firstInner, int firstVertex, CObjTriMesh& noGo)
    {
        thread->Join();
        thread.reset();
        const int triangles = inner.GetNumTriangles();
        if (result < 0 || !SameInnerSurface(inner, 0, tray, firstInner, firstVertex, triangles))
            return false;
        TagInnerSurface(tray, triangles, firstInner);
        noGo.SwapGeometry(area);
        noGo.ComputeBoundingBox();
        return true;
    }
};

// Steps 14 and 15: `mend`, the stitched tray's mends, and the no-go area.
// The no-go area needs only the inner surface, which the mends leave as it
// is unless they mend it too: it is made from a copy of the tray as the
// mends find it, and kept when the mended tray's inner surface is that
// copy's to the bit; else it is made from the mended tray. When there are
// threads to spare its offset is made first, on every processor, and the
// rest of it (the outline, the band and the level, mostly on one thread)
// beside the mends, which keep the other processors busy. False when the
// no-go area fails.
bool MendBesideNoGoArea(CORVAKerbixCore& core, CORVAMonitor* monitor, CObjTriMesh& tray, int innerTriangles,
                        int firstInner, CObjTriMesh& noGo, const std::function<void()>& mend)
{
    CObjTriMesh before;
    before.m_vPoints = tray.m_vPoints;
    before.m_vTriangles = tray.m_vTriangles;
    CObjTriMesh made;
    int madeResult = CORVAKerbixCore::Failure;
    bool beside = false;
    if (orvena::core::CanRunBeside()) {
        CORVAKerbixCore::NoGoInnerOffset offset;
        {
            // As beside: the offset reports no progress and echoes nothing.
            CORVAApp::BesideTask quiet;
            ScopedEchoOff echo(monitor);
            const bool logging = !monitor || monitor->m_bLogging;
            madeResult = core.OffsetNoGoInnerSurface(before, innerTriangles, firstInner, offset);
            if (monitor)
                monitor->m_bLogging = logging;
        }
        if (madeResult >= 0)
            beside = orvena::core::RunBeside(monitor, mend, [&] { madeResult = core.ShapeNoGoArea(offset, made); });
        else
            mend();
    } else {
        mend();
    }
    if (beside && madeResult >= 0 && SameInnerSurface(before, firstInner, tray, firstInner, 0, innerTriangles)) {
        TagInnerSurface(tray, innerTriangles, firstInner);
        noGo.SwapGeometry(made);
        noGo.ComputeBoundingBox();
        return true;
    }
    before.Clear();
    made.Clear();
    return core.BuildNoGoArea(tray, innerTriangles, firstInner, noGo) >= 0;
}

// Step 16: the inner and the outer rim loop of the tray from the stitcher's
// border lists; false when a listed vertex is not the tray's.
bool ExtractBorderCurves(CORVAKerbixCore& core, CObjTriMesh& tray, const CORVAStitchMeshes& stitcher,
                         CObjPtCloud& innerBorder, CObjPtCloud& outerBorder)
{
    std::vector<int> first(stitcher.FirstBorderIndices.begin(), stitcher.FirstBorderIndices.end());
    std::vector<int> second(stitcher.SecondBorderIndices.begin(), stitcher.SecondBorderIndices.end());
    for (const int i : first)
        if (i < 0 || i >= tray.GetNumPoints())
            return false;
    for (const int i : second)
        if (i < 0 || i >= tray.GetNumPoints())
            return false;
    core.ExtractBorderCurve(tray, first, innerBorder);
    core.ExtractBorderCurve(tray, second, outerBorder);
    return true;
}

}   // namespace

int CORVAKerbixCore::BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary,
                                      const std::vector<CObjPtCloud*>& localCurves, float spacer, float thickness,
                                      float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& innerBorder,
                                      CObjPtCloud& outerBorder)
{
    KerbixLogSwitch log(m_pMonitor);
    m_InitialTrayInspection = TrayInspection{};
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
        // 1. The boundary curve, resampled and counter-clockwise, without
        // hairpins too narrow for the edge on both legs where the model
        // carries the chord across their mouths.
        CObjPtCloud curve;
        if (!ResampleCurve(boundary, R, curve))
            return Failure;
        // The hairpins' chords are measured on the model with the grid the
        // clip searches it with.
        const CORVAMeshGrid* modelGrid =
            workModel.GetMeshGrid(kerbix_tray::GridCellFactor * workModel.GetAverageEdgeLength());
        if (!modelGrid)
            return Failure;
        if (const int hairpins = kerbix_tray::CloseContourHairpins(curve, 2.0f * ThickestEdge(boundary),
                                                                   TrayCurveSpacing, *modelGrid);
            hairpins > 0) {
            char text[96];
            std::snprintf(text, sizeof(text), "Initial tray: %d hairpins of the contour closed\n", hairpins);
            log.Line(text);
        }
        // 2. The clip tolerance.
        const float tolerance = ClipTolerance(workModel);
        // 3. The base: the work model inside the curve.
        CObjTriMesh base;
        if (!ClipInside(workModel, curve, tolerance, base))
            return Failure;
        // 4. The local parts.
        std::vector<CObjTriMesh> localParts;
        if (!ClipLocalParts(workModel, localCurves, R, tolerance, localParts))
            return Failure;
        // 5. A zero spacer.
        const bool zeroSpacer = spacer < ZeroSpacerThreshold;
        // 6. The offset resolution.
        const float resolution = OffsetResolutionFactor * base.GetAverageEdgeLength();

        // The bar runs once over the tray: the spacer surface, the outer
        // shell and its stitching, then the mends of the finished tray.
        std::optional<CORVAApp::ProgressStage> stage;
        stage.emplace(m_pApp, SpacerStageFrom, ShellStageFrom);
        // 7. The spacer surface, and its mends.
        const bool collapsed = zeroSpacer && localParts.empty();
        std::vector<float> offsets;
        CORVAOffsetParallel offsetter;
        CObjTriMesh spacerSurface;
        kerbix_tray::SlotClosure closure;
        if (!BuildSpacerSurface(*this, m_pMonitor, collapsed, base, localParts, spacer, localSpacer, resolution,
                                offsetter, offsets, spacerSurface, closure))
            return Failure;
        kerbix_tray::SpacerSurfaceMends spacerMends;
        if (kerbix_tray::MendSpacerSurface(collapsed, base, offsets, resolution, closure, spacerSurface, log,
                                           spacerMends) < 0)
            return Failure;
        // The spacer offset reduced to the model's own tolerance, no edge
        // longer than the model's (the seams of the attachments with the
        // inner side are cut at the model's edge: a longer one leaves slivers
        // that fold). The model with its short edges collapsed stays; the
        // closing that stands for a model with slits over a zero spacer is
        // reduced the same way for the inner surface, while the outer shell
        // and its walls are made over the closing as it came (made over the
        // reduced one, the outer surface kept a fold its mend could not
        // smooth out).
        const bool reducedInner = collapsed && spacerMends.slitsClosed > 0;
        CObjTriMesh closing;
        if (reducedInner)
            closing = spacerSurface;
        if (!collapsed || reducedInner) {
            const size_t before = spacerSurface.m_vPoints.size();
            std::vector<int32_t> keptFrom;
            const int reduced = ReduceBeyondBorderZone(spacerSurface, width, base.GetAverageEdgeLength(),
                                                       WorkModelDecimationTolerance, spacerMends.crumpledSpots,
                                                       keptFrom);
            if (reduced == kerbix_tray::ReduceCancelled)
                return Failure;
            if (reduced == kerbix_tray::ReduceDone)
                FollowReductionIndices(spacerMends.crumpledSpots, keptFrom, before);
        }
        // The surface the outer shell is offset from and its walls measured on.
        CObjTriMesh& shellBase = reducedInner ? closing : spacerSurface;

        // Over a zero spacer the no-go area is made from here on, beside.
        EarlyNoGoArea early;
        if (zeroSpacer && orvena::core::CanRunBeside())
            early.Start(*this, m_pMonitor, spacerSurface);

        stage.reset();
        stage.emplace(m_pApp, ShellStageFrom, SmoothStageFrom);
        // 8. The thickness offsets. Beside them the outer offset's search
        // over the spacer surface (also the walls' search) is made, when
        // there are threads to spare (else the offset makes it): both read
        // the surface, its adjacency and its edge length, made first.
        offsets.clear();
        orvena::mesh::EnsureAdjacency(shellBase);
        shellBase.GetAverageEdgeLength();
        orvena::core::RunBeside(
            m_pMonitor, [&] { ComputeThicknessOffsets(shellBase, boundary, thickness, offsets); },
            [&] { CORVAOffsetParallel::PrepareSourceSearch(shellBase); });
        // 9. The outer surface, and its mends.
        if (!OffsetOuterSurface(offsetter, shellBase, resolution, offsets, tray))
            return Failure;
        kerbix_tray::OuterWalls walls;
        if (kerbix_tray::MendOuterOffset(tray, shellBase, offsets, resolution, walls) < 0)
            return Failure;
        // 10. The outer surface smoothed (its walls as given measured beside),
        // and its walls kept.
        stage.reset();
        stage.emplace(m_pApp, SmoothStageFrom, SmoothStageTo);
        SmoothOuterSurfaceBesideWalls(*this, m_pMonitor, tray, shellBase, width, walls);
        kerbix_tray::MendSmoothedOuterSurface(tray, shellBase, walls);
        // The smoothed outer surface over a spacer reduced to the same
        // tolerance, its walls as given following its vertices, its edges up
        // to OuterReductionEdgeFactor model edges (over a spacer with slots
        // the model's edge in and near the outer surface's valleys). Over a
        // zero spacer it keeps the offset's resolution (reduced, it thinned a
        // bite rim's merge).
        if (!zeroSpacer) {
            std::vector<int32_t> keptFrom;
            const float edge = base.GetAverageEdgeLength();
            int reduced = kerbix_tray::ReduceKept;
            if (closure.slots) {
                // The border zone (held) is marked beside the valleys (the
                // model's edge): the one reads the outer surface's rim, the
                // other its vertices and the spacer surface.
                std::vector<uint8_t> valleys, zone;
                bool zoneMarked = false;
                const auto markZone = [&] { zoneMarked = MarkBorderZone(tray, width, {}, zone); };
                if (!orvena::core::RunBeside(
                        m_pMonitor,
                        [&] {
                            valleys = OuterValleys(tray, shellBase, offsets, walls, ValleyExcessFactor * resolution,
                                                   ValleyReachFactor * edge);
                        },
                        markZone))
                    markZone();
                // No new edge longer than the model's among the valleys' vertices,
                // none longer than OuterReductionEdgeFactor model edges elsewhere.
                if (zoneMarked)
                    reduced = kerbix_tray::ReduceOffsetSurfaceTwoLimits(tray, WorkModelDecimationTolerance,
                                                                        OuterReductionEdgeFactor * edge, edge, zone,
                                                                        valleys, keptFrom);
            } else {
                reduced = ReduceBeyondBorderZone(tray, width, OuterReductionEdgeFactor * edge,
                                                 WorkModelDecimationTolerance, {}, keptFrom);
            }
            if (reduced == kerbix_tray::ReduceCancelled)
                return Failure;
            if (reduced == kerbix_tray::ReduceDone)
                FollowReduction(walls, keptFrom);
        }
        stage.reset();
        stage.emplace(m_pApp, StitchStageFrom, MendStageFrom);
        // They report next to nothing: the bar shows their start (1 per mille
        // of the stage, as the smoothing's closing 0 would be taken for a
        // repeat).
        if (CORVAApp* app = Application(m_pApp))
            app->SetProgress(1);
        // 11. The counts of the two surfaces.
        const int innerTriangles = spacerSurface.GetNumTriangles();
        const int outerTriangles = tray.GetNumTriangles();
        const int outerVertices = tray.GetNumPoints();
        // 12. Stitched: the outer surface, the spacer surface turned inward, the band.
        CORVAStitchMeshes stitcher;
        if (!StitchTray(stitcher, spacerSurface, tray))
            return Failure;
        // 13. The whole tray smoothed.
        SmoothWholeTray(tray, zeroSpacer, outerVertices, spacerSurface.GetNumPoints());
        // 14. Over a zero spacer the inner surface back on the spacer surface.
        if (zeroSpacer)
            RestoreInnerSurface(tray, spacerSurface, outerVertices);
        // 15. The no-go area, made beside the stitched tray's mends (over a
        // zero spacer made already).
        TrayInspection inspection;
        const auto mend = [&] {
            kerbix_tray::MendStitchedTray(
                tray, spacerSurface, shellBase, outerVertices, zeroSpacer, spacerMends, walls, log,
                [&] {
                    stage.reset();
                    stage.emplace(m_pApp, MendStageFrom, 1000);
                },
                &inspection);
        };
        if (early.thread) {
            mend();
            if (!early.Take(tray, outerTriangles, outerVertices, noGo)) {
                log.Line("Initial tray: the no-go area is made again from the mended inner surface\n");
                if (BuildNoGoArea(tray, innerTriangles, outerTriangles, noGo) < 0)
                    return Failure;
            }
        } else if (!MendBesideNoGoArea(*this, m_pMonitor, tray, innerTriangles, outerTriangles, noGo, mend)) {
            return Failure;
        }
        // 16. The two rim loops.
        if (!ExtractBorderCurves(*this, tray, stitcher, innerBorder, outerBorder))
            return Failure;
        // 17.
        m_InitialTrayInspection = std::move(inspection);
        return Success;
    } catch (...) {
        return Failure;
    }
}

TrayFlaws CORVAKerbixCore::InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks)
{
    const bool workModel = m_WorkModelGrid.mesh == &mesh && m_WorkModelGrid.grid &&
                           mesh.m_pMeshGrid.get() == m_WorkModelGrid.grid;
    if (!m_InitialTrayInspection.valid && !workModel)
        return InspectTray(mesh, openings, checks);
    const uint64_t fingerprint = TrayFingerprint(mesh);
    if (m_InitialTrayInspection.valid && m_InitialTrayInspection.Answers(fingerprint, mesh, openings, checks))
        return m_InitialTrayInspection.For(checks);
    if (workModel && fingerprint == m_WorkModelGrid.fingerprint)
        return InspectTray(mesh, openings, checks, *mesh.m_pMeshGrid);
    return InspectTray(mesh, openings, checks);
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
        NoGoInnerOffset offset;
        if (OffsetNoGoInnerSurface(tray, innerTriangles, firstInnerTriangle, offset) < 0)
            return Failure;
        return ShapeNoGoArea(offset, noGo);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::OffsetNoGoInnerSurface(CObjTriMesh& tray, int innerTriangles, int firstInnerTriangle,
                                            NoGoInnerOffset& made)
{
    try {
        const int total = tray.GetNumTriangles();
        if (innerTriangles <= 0 || firstInnerTriangle < 0 || firstInnerTriangle + innerTriangles > total)
            return Failure;
        TagInnerSurface(tray, innerTriangles, firstInnerTriangle);
        if (!InsertionRotation(m_pDoc, *m_pMathCore, made.rotation))
            return Failure;

        CObjTriMesh inner;
        tray.CopyWithoutDeletedTriangles(inner);
        inner.ComputeBoundingBox();
        CORVAMeshFunc meshFunc;
        meshFunc.InvertOrientation(inner);

        // The offset surface over the inner surface decides sides later on;
        // without it the no-go area would have nothing to mark.
        CObjTriMesh& offset = made.offset;
        CORVAOffsetParallel offsetter;
        const std::vector<float> offsets(inner.m_vPoints.size(), NoGoOffset);
        // The cut leaves the box and the normals current.
        if (offsetter.OffsetMesh(inner, offset, NoGoResolution, offsets, -1.0f, 1.0f, 1, 1) < 0 ||
            offset.GetNumTriangles() == 0)
            return Failure;
        made.gridCell = GridCellFactor * inner.GetAverageEdgeLength();
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::ShapeNoGoArea(NoGoInnerOffset& made, CObjTriMesh& noGo)
{
    try {
        const float* R = made.rotation;
        CObjTriMesh& offset = made.offset;
        const float gridCell = made.gridCell;
        CORVAMeshFunc meshFunc;
        // The area takes the offset over with the adjacency its cut left
        // current and is turned where it lies, which keeps the tables: its
        // boundary below builds none. The offset goes on as a copy, for the
        // tags' grid.
        CObjTriMesh area;
        {
            CObjTriMesh copy(offset);
            area.CopyCommonData(offset);
            area.SwapGeometryWithAdjacency(offset);
            offset.SwapGeometry(copy);
            offset.ComputeBoundingBox();
        }
        meshFunc.TransformCopyParallel(area, area, R, NoTranslation);

        // The rest reads the offset no more: its grid, for the tags at the
        // end, is built beside the outline, the band and the level.
        const auto shape = [&]() -> int {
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
            // area's already. Room for both is made once.
            area.ReserveTrianglesAndPoints(area.GetNumTriangles() + band.GetNumTriangles(),
                                           area.GetNumPoints() + band.GetNumPoints());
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
            return Success;
        };
        const CORVAMeshGrid* grid = nullptr;
        int shaped = Failure;
        const bool beside = orvena::core::RunBeside(
            nullptr, [&] { shaped = shape(); }, [&] { grid = offset.GetMeshGrid(gridCell); });
        if (shaped != Success)
            return Failure;
        if (!beside)
            grid = offset.GetMeshGrid(gridCell);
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
