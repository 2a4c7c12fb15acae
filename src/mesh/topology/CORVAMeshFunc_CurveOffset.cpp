// Offset curves on meshes: the offset value of a point, the zero crossing of
// the offset function on a triangle, the side of a curve, the trace of an
// offset curve triangle by triangle, the zero lines of a distance field over
// the vertices, the cast of a curve run along blended normals, and the slot
// through which the clipping code lays curves onto meshes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAEdgeGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::mesh::CornersInRange;
using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;

namespace {

// Seeds the trace collects at most, rounds of seed search, and the points
// drawn for the side and orientation checks.
constexpr int MaxSeeds = 10;
constexpr int SeedRounds = 10;
constexpr int CheckSamples = 100;
// An edge piece longer than this (mm) is halved before the crossing is
// interpolated, since the distance is not linear along long edges.
constexpr float BisectionLength = 2.0f;
// Margin of the offset values as a share of |offset|.
constexpr float OffsetMarginShare = 0.01f;
// Margin of the distance field: a share of the shortest mesh edge, at least
// the floor.
constexpr float FieldMarginShare = 0.01f;
constexpr float FieldMarginFloor = 1e-6f;
// Casts of a curve run keep hits within this distance (mm).
constexpr float MaxCastDistance = 2.0f;

const float* Pos(const CORVAPt& p) { return &p.x; }

void Sub(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Unnormalised normal of the triangle from its corners: the stored normal may
// be stale, the orientation of the corners never is.
void CornerNormal(const CObjTriMesh& mesh, const CORVAMeshTri& tri, float* normal)
{
    float e1[3], e2[3];
    Sub(Pos(mesh.m_vPoints[tri.i1]), Pos(mesh.m_vPoints[tri.i0]), e1);
    Sub(Pos(mesh.m_vPoints[tri.i2]), Pos(mesh.m_vPoints[tri.i0]), e2);
    Cross(e1, e2, normal);
}

float AwayFromZero(float value, float margin)
{
    if (value >= 0.0f)
        return value < margin ? margin : value;
    return value > -margin ? -margin : value;
}

float OffsetValue(CORVAPtCloudFunc& toolbox, const float* point, int sideFlag, float offset, const CObjPtCloud& curve)
{
    float d = toolbox.GetDistanceToPolyline(point, curve, true);
    if (sideFlag == CORVAMeshFunc::CurveSideLeft)
        d = -d;
    return AwayFromZero(d - offset, OffsetMarginShare * std::fabs(offset));
}

// Steps along a curve shorter than this (mm) give no direction.
constexpr float MinDirectionStep = 1e-4f;

// From point i to the next point of the closed curve at another position:
// a curve that crosses a mesh vertex repeats that position (or all but
// repeats it, from the two edges that meet there), and such a step points
// anywhere.
void NextDirection(const CObjPtCloud& curve, int i, float* direction)
{
    const int n = curve.GetNumPoints();
    const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(i)];
    std::fill_n(direction, 3, 0.0f);
    for (int step = 1; step < n; ++step) {
        Sub(Pos(curve.m_vPoints[static_cast<size_t>((i + step) % n)]), Pos(p), direction);
        if (Dot(direction, direction) > MinDirectionStep * MinDirectionStep)
            return;
    }
}

std::string Format(const char* format, int a, int b = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The slot of `triangle` that runs into vertex v (its end vertex is v): the
// same mesh edge seen from the triangle across it. -1 when v is no corner.
int SlotEndingAt(const CORVAMeshTri& triangle, int32_t v)
{
    const int k = triangle.CornerSlot(v);
    return k < 0 ? -1 : (k + 2) % 3;
}

// The first pair of the open chain of crossing pairs that the pair starting
// at segment point p belongs to, found by stepping back across the edge of
// each pair's first point into the pair that ends there; p itself for a
// closed chain, and for a point that starts no pair. Without it a chain that
// ends at the border would be cut into pieces wherever the run through the
// edge codes meets it first.
int32_t ChainStart(const std::vector<CORVAPt>& segments, const std::vector<int32_t>& edgeMap, const CObjTriMesh& mesh,
                   const CORVAMeshEdges& edges, int32_t p)
{
    if (p % 2 != 0)
        return p;
    int32_t first = p;
    for (size_t steps = 0; steps < segments.size() / 2; ++steps) {
        const int32_t code = segments[static_cast<size_t>(first)].tag;
        const int t = code / 3, slot = code % 3;
        const int previous = edges.GetNeighbourIndex(t, slot);
        if (previous < 0)
            return first;
        const int entry = SlotEndingAt(mesh.m_vTriangles[static_cast<size_t>(previous)],
                                       mesh.m_vTriangles[static_cast<size_t>(t)].Corner(slot));
        if (entry < 0)
            return first;
        const int32_t q = edgeMap[3 * static_cast<size_t>(previous) + static_cast<size_t>(entry)];
        // q must end a pair whose first point is still waiting in the map.
        if (q < 0 || q % 2 == 0 || segments[static_cast<size_t>(q - 1)].tag / 3 != previous ||
            edgeMap[static_cast<size_t>(segments[static_cast<size_t>(q - 1)].tag)] != q - 1)
            return first;
        if (q - 1 == p)
            return p;   // closed
        first = q - 1;
    }
    return p;
}

float OpenLength(const std::vector<CORVAPt>& points)
{
    double length = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        float d[3];
        Sub(Pos(points[i]), Pos(points[i - 1]), d);
        length += std::sqrt(static_cast<double>(Dot(d, d)));
    }
    return static_cast<float>(length);
}

void AssignPoints(CObjPtCloud& cloud, const std::vector<CORVAPt>& points)
{
    cloud.Clear();
    cloud.ReservePoints(static_cast<int>(points.size()));
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
}

// GetSideOfCurve on a mesh whose corners are known to be valid.
int SideOfCurve(const float* point, float offset, CObjTriMesh& mesh, const CObjPtCloud& curve)
{
    const int n = curve.GetNumPoints();
    if (n < 2 || mesh.GetNumTriangles() == 0)
        return -1;
    CORVAPtCloudFunc toolbox;
    float foot[3] = {0.0f, 0.0f, 0.0f}, arcLength = 0.0f;
    int segment = -1;
    toolbox.ProjectPointOntoPolyline(point, curve, foot, &arcLength, &segment, true);
    if (segment < 0)
        return -1;
    float tangent[3], away[3], c[3];
    Sub(Pos(curve.m_vPoints[static_cast<size_t>((segment + 1) % n)]),
        Pos(curve.m_vPoints[static_cast<size_t>(segment)]), tangent);
    Sub(point, foot, away);
    Cross(away, tangent, c);
    float surfaceFoot[3];
    const CORVAMeshTri* tri = mesh.FindClosestPoint(foot, 5.0f * std::fabs(offset), surfaceFoot);
    if (!tri)
        return -1;
    float normal[3];
    CornerNormal(mesh, *tri, normal);
    return Dot(c, normal) > 0.0f ? CORVAMeshFunc::CurveSideRight : CORVAMeshFunc::CurveSideLeft;
}

}   // namespace

// ---- building blocks ------------------------------------------------------------------

float CORVAMeshFunc::GetOffsetValue(const float* point, int sideFlag, float offset, const CObjPtCloud& curve)
{
    CORVAPtCloudFunc toolbox;
    return OffsetValue(toolbox, point, sideFlag, offset, curve);
}

int CORVAMeshFunc::FindOffsetCrossingInTriangle(const CObjPtCloud& curve, float offset, CObjTriMesh& mesh, int triangle,
                                                std::vector<float>& values, std::vector<int32_t>& sides, int& inOutSlot,
                                                float* outPoint)
{
    if (triangle < 0 || triangle >= mesh.GetNumTriangles())
        return -1;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    const size_t vertexCount = mesh.m_vPoints.size();
    if (!CornersInRange(mesh, tri) || values.size() < vertexCount || sides.size() < vertexCount)
        return -1;
    CORVAPtCloudFunc toolbox;
    for (int k = 0; k < 3; ++k) {
        const int32_t v = tri.Corner(k);
        if (sides[v] == CurveSideValueKnown)
            continue;
        values[v] = OffsetValue(toolbox, Pos(mesh.m_vPoints[v]), sides[v], offset, curve);
        sides[v] = CurveSideValueKnown;
    }
    for (int i = 0; i < 3; ++i) {
        if (i == inOutSlot)
            continue;
        const int32_t a = tri.Corner(i), b = tri.Corner((i + 1) % 3);
        float vA = values[a], vB = values[b];
        if ((vA > 0.0f) == (vB > 0.0f))
            continue;
        float A[3], B[3];
        std::copy_n(Pos(mesh.m_vPoints[a]), 3, A);
        std::copy_n(Pos(mesh.m_vPoints[b]), 3, B);
        float d[3];
        Sub(B, A, d);
        float length = std::sqrt(Dot(d, d));
        while (length > BisectionLength) {
            const float m[3] = {(A[0] + B[0]) * 0.5f, (A[1] + B[1]) * 0.5f, (A[2] + B[2]) * 0.5f};
            const float vm = OffsetValue(toolbox, m, CurveSideNone, offset, curve);
            if ((vm > 0.0f) == (vA > 0.0f)) {
                std::copy_n(m, 3, A);
                vA = vm;
            } else {
                std::copy_n(m, 3, B);
                vB = vm;
            }
            length *= 0.5f;
        }
        const float w = std::fabs(vA) / (std::fabs(vA) + std::fabs(vB));
        for (int c = 0; c < 3; ++c)
            outPoint[c] = A[c] + (B[c] - A[c]) * w;
        inOutSlot = i;
        return 0;
    }
    return -1;
}

int CORVAMeshFunc::GetSideOfCurve(const float* point, float offset, CObjTriMesh& mesh, const CObjPtCloud& curve)
{
    return HasValidCorners(mesh) ? SideOfCurve(point, offset, mesh, curve) : -1;
}

void CORVAMeshFunc::ProjectCurveRunAlongNormals(CObjTriMesh& mesh, const CObjPtCloud& curve, int a, int b,
                                                uint8_t includeEnd, CObjPtCloud& out)
{
    const int n = curve.GetNumPoints();
    if (n == 0 || a < 0 || b < 0 || a >= n || b >= n || mesh.GetNumTriangles() == 0 || !HasValidCorners(mesh))
        return;
    const int k = (n - a + b) % n + (includeEnd == 1 ? 1 : 0);
    if (k < 1)
        return;
    const CORVAPt& from = curve.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& to = curve.m_vPoints[static_cast<size_t>(b)];
    for (int i = 0; i < k; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(k);
        float direction[3] = {(1.0f - t) * from.nx + t * to.nx, (1.0f - t) * from.ny + t * to.ny,
                              (1.0f - t) * from.nz + t * to.nz};
        if (m_pMathCore->Normalize(direction[0], direction[1], direction[2]) != 0)
            continue;
        const CORVAPt& p = curve.m_vPoints[static_cast<size_t>((a + i) % n)];
        int triangle = -1;
        float hit[3];
        const float distance = mesh.IntersectLineBothDirections(Pos(p), direction, triangle, hit);
        if (triangle < 0 || distance < 0.0f || distance > MaxCastDistance)
            continue;
        out.AddPoint(CORVAPt::At(hit, 0));
    }
}

// ---- laying curves onto the mesh -------------------------------------------------------

int CORVAMeshFunc::ProjectCurveOntoMesh(const CObjPtCloud& curve, uint8_t closed, CObjTriMesh& mesh, CObjPtCloud& out,
                                        float maxDistance)
{
    CORVAClipMesh projection;
    projection.m_pMonitor = m_pMonitor;
    return projection.ProjectPolylineOntoMesh(curve, closed != 0, mesh, out, maxDistance) == 0 ? 0 : -1;
}

// ---- the traced offset ------------------------------------------------------------------

int CORVAMeshFunc::OffsetPolylineOnMesh(const CObjPtCloud& curve, uint8_t onMesh, CObjTriMesh& mesh, float offset,
                                        CObjPtCloud& out)
{
    ScopedStopwatch total(m_pMonitor, "Offset curve on mesh");
    const auto fail = [&total]() {
        total.Cancel();
        return -1;
    };
    if (curve.GetNumPoints() < 3)
        return fail();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Offset = %f\n", offset);
    if (mesh.GetNumTriangles() == 0 || !HasValidCorners(mesh))
        return fail();
    CORVAMeshEdges* edges = nullptr;
    CORVAMeshGrid* grid = nullptr;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Grid+edges");
        edges = EnsureAdjacency(mesh);
        mesh.ComputeBoundingBox();
        grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    }
    if (!edges || !grid)
        return fail();

    CObjPtCloud projected;
    const CObjPtCloud* source = &curve;
    if (onMesh != 1) {
        ScopedStopwatch stopwatch(m_pMonitor, "Projecting curve onto mesh");
        if (ProjectCurveOntoMesh(curve, 1, mesh, projected, 5.0f * std::fabs(offset)) != 0)
            return fail();
        source = &projected;
    }
    const CObjPtCloud& line = *source;
    const int n = line.GetNumPoints();
    if (n < 3)
        return fail();
    // The tags come from wherever the curve was made: one that names no edge
    // of this mesh would index a missing triangle below.
    const int64_t edgeCodes = 3 * static_cast<int64_t>(mesh.GetNumTriangles());
    for (int i = 0; i < n; ++i) {
        const int32_t code = line.m_vPoints[static_cast<size_t>(i)].tag;
        if (code < 0 || code >= edgeCodes) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Offset curve: point %d carries no edge of the mesh (%d)\n", i, code);
            return fail();
        }
    }

    const size_t vertexCount = mesh.m_vPoints.size();
    std::vector<int32_t> sides(vertexCount, CurveSideNone);
    std::vector<float> values(vertexCount, 0.0f);
    {
        // Of the two vertices of the edge under each curve point, the one on
        // the side of n × d (left of the curve) is side 1, the other side 2.
        ScopedStopwatch stopwatch(m_pMonitor, "Processing near triangles");
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = line.m_vPoints[static_cast<size_t>(i)];
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
            const int slot = p.tag % 3;
            float normal[3], direction[3], left[3], toStart[3], toEnd[3];
            CornerNormal(mesh, tri, normal);
            NextDirection(line, i, direction);
            Cross(normal, direction, left);
            const int32_t start = tri.Corner(slot), end = tri.Corner((slot + 1) % 3);
            Sub(Pos(mesh.m_vPoints[start]), Pos(p), toStart);
            Sub(Pos(mesh.m_vPoints[end]), Pos(p), toEnd);
            // The vertex farther from the curve's tangent line decides: a point
            // at (or next to) one end of its edge tells nothing by that end.
            const float startSide = Dot(toStart, left), endSide = Dot(toEnd, left);
            const bool startLeft = std::fabs(startSide) >= std::fabs(endSide) ? startSide > 0.0f : !(endSide > 0.0f);
            sides[start] = startLeft ? CurveSideLeft : CurveSideRight;
            sides[end] = startLeft ? CurveSideRight : CurveSideLeft;
        }
    }

    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    CORVARandom random(n - 1, n);
    const float seedRadius = std::fabs(offset) + 0.1f;
    std::vector<int> seeds;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "");
        std::vector<CORVAMeshTri*> candidates;
        for (int round = 0; round < SeedRounds && static_cast<int>(seeds.size()) < MaxSeeds; ++round) {
            random.Reset(n - 1);
            const CORVAPt& p = line.m_vPoints[static_cast<size_t>(random.Draw())];
            candidates.clear();
            grid->GetTrianglesInRadius(p.x, p.y, p.z, candidates, seedRadius);
            size_t left = candidates.size();
            while (left > 0 && static_cast<int>(seeds.size()) < MaxSeeds) {
                random.Reset(std::max(static_cast<int>(left) - 1, 1));
                const size_t pick = static_cast<size_t>(random.Draw());
                const CORVAMeshTri* candidate = candidates[pick];
                candidates[pick] = candidates[left - 1];
                --left;
                const int t = mesh.GetTriangleIndex(candidate);
                int slot = -1;
                float point[3];
                if (FindOffsetCrossingInTriangle(line, offset, mesh, t, values, sides, slot, point) == 0 &&
                    SideOfCurve(point, offset, mesh, line) == CurveSideRight)
                    seeds.push_back(t);
            }
        }
        stopwatch.SetLabel(Format("%d seeds", static_cast<int>(seeds.size())));
    }

    // Triangle tags: 0 free, 1 visited by a trace.
    std::vector<CORVAPt> trace;
    bool accepted = false;
    for (const int seed : seeds) {
        trace.clear();
        int t = seed, slot = -1;
        bool border = false, closed = false;
        for (;;) {
            float point[3];
            if (FindOffsetCrossingInTriangle(line, offset, mesh, t, values, sides, slot, point) != 0) {
                if (m_pMonitor)
                    m_pMonitor->Log("Offset curve: calculating next point failed!\n");
                return fail();
            }
            CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            trace.push_back(CORVAPt::At(point, 3 * t + slot));
            tri.tag = 1;
            const int next = edges->GetNeighbourIndex(t, slot);
            if (next < 0) {
                border = true;
                break;
            }
            if (mesh.m_vTriangles[static_cast<size_t>(next)].tag != 0) {
                closed = next == seed;
                break;
            }
            const int entry = SlotEndingAt(mesh.m_vTriangles[static_cast<size_t>(next)], tri.Corner(slot));
            if (entry < 0) {
                if (m_pMonitor)
                    m_pMonitor->Log("Offset curve: calculating next point failed!\n");
                return fail();
            }
            t = next;
            slot = entry;
        }
        if (border) {
            trace.clear();
            if (m_pMonitor)
                m_pMonitor->Log("Offset curve reached border\n");
            continue;
        }
        // Running into the triangles of an earlier trace (one that reached the
        // border keeps its marks) is no closed curve either: only a return to
        // the seed closes one.
        if (!closed) {
            trace.clear();
            if (m_pMonitor)
                m_pMonitor->Log("Offset curve ran into an earlier trace\n");
            continue;
        }
        int right = 0;
        {
            ScopedStopwatch stopwatch(m_pMonitor, "");
            random.Reset(static_cast<int>(trace.size()) - 1);
            for (int s = 0; s < CheckSamples; ++s)
                if (SideOfCurve(Pos(trace[static_cast<size_t>(random.Draw())]), offset, mesh, line) == CurveSideRight)
                    ++right;
            stopwatch.SetLabel(Format("%d/%d points on correct side", right, CheckSamples));
        }
        if (right > CheckSamples / 2) {
            accepted = true;
            break;
        }
        trace.clear();
        for (CORVAMeshTri& tri : mesh.m_vTriangles)
            tri.tag = 0;
    }
    if (!accepted)
        return fail();

    {
        // The trace runs in whichever sense its seed gave; turn it to run
        // along the input where its points mostly run against it.
        ScopedStopwatch stopwatch(m_pMonitor, "Orientation");
        CORVAPtCloudFunc toolbox;
        const int m = static_cast<int>(trace.size());
        random.Reset(m - 1);
        int along = 0;
        for (int s = 0; s < CheckSamples; ++s) {
            const int i = random.Draw();
            float direction[3], foot[3], arcLength = 0.0f, tangent[3];
            Sub(Pos(trace[static_cast<size_t>((i + 1) % m)]), Pos(trace[static_cast<size_t>(i)]), direction);
            int segment = -1;
            toolbox.ProjectPointOntoPolyline(Pos(trace[static_cast<size_t>(i)]), line, foot, &arcLength, &segment,
                                             true);
            if (segment < 0)
                continue;
            Sub(Pos(line.m_vPoints[static_cast<size_t>((segment + 1) % n)]),
                Pos(line.m_vPoints[static_cast<size_t>(segment)]), tangent);
            if (Dot(direction, tangent) > 0.0f)
                ++along;
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("Offset curve: %d/%d points oriented correctly\n", along, CheckSamples);
        if (along < CheckSamples / 2)
            std::reverse(trace.begin(), trace.end());
    }
    for (const CORVAPt& p : trace)
        out.AddPoint(p);
    out.DeleteSearchGrids();
    out.ComputeBoundingBox();
    return 0;
}

// ---- the distance field -------------------------------------------------------------------

int CORVAMeshFunc::OffsetCurveOnMeshByDistance(const CObjPtCloud& curve, uint8_t onMesh, CObjTriMesh& mesh,
                                               float offset, CObjPtCloud& first, CObjPtCloud& second,
                                               std::vector<float>* values)
{
    ScopedStopwatch total(m_pMonitor, "Offset curve");
    const auto fail = [&total]() {
        total.Cancel();
        return -1;
    };
    if (curve.GetNumPoints() < 3)
        return fail();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Offset = %f\n", offset);
    if (mesh.GetNumTriangles() == 0 || !HasValidCorners(mesh))
        return fail();
    mesh.ComputeMinEdgeLength();
    const float margin = std::max(FieldMarginShare * mesh.GetMinEdgeLength(), FieldMarginFloor);
    const CORVAMeshEdges* edges = EnsureAdjacency(mesh);
    if (!edges)
        return fail();

    // A copy carries the edge grid, so that the caller's curve keeps its caches.
    CObjPtCloud work;
    if (onMesh != 1) {
        ScopedStopwatch stopwatch(m_pMonitor, "Projecting curve onto mesh");
        if (ProjectCurveOntoMesh(curve, 1, mesh, work, 5.0f * std::fabs(offset)) != 0)
            return fail();
    } else {
        work.m_vPoints = curve.m_vPoints;
    }
    if (work.GetNumPoints() < 3)
        return fail();
    work.ComputeBoundingBox();
    // Cells of three point spacings, or of half the usual search reach when
    // that is larger: the nearest distance does not depend on the cell size,
    // but a query walks every cell within its reach, and with fine cells the
    // vertices far from the curve would walk thousands of empty ones.
    const float usualReach = 1.1f * (std::fabs(offset) + mesh.GetAverageEdgeLength());
    work.GetEdgeGrid(std::max(3.0f * work.GetAveragePointDistance(), 0.5f * usualReach), 1);
    float boxLo[3], boxHi[3];
    work.GetBoundingBox(boxLo[0], boxHi[0], boxLo[1], boxHi[1], boxLo[2], boxHi[2]);
    const CORVAEdgeGrid* grid = work.GetCachedEdgeGrid();
    if (!grid)
        return fail();

    const int vertexCount = mesh.GetNumPoints();
    std::vector<float> ownValues;
    std::vector<float>& field = values ? *values : ownValues;
    field.assign(static_cast<size_t>(vertexCount), 0.0f);
    // 0 not evaluated, 1 nearer than the offset, 2 farther.
    std::vector<uint8_t> flags(static_cast<size_t>(vertexCount), 0);
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Distances to curve");
        ScopedLoggingOff quiet(m_pMonitor);
        const std::vector<CORVAPt>& points = mesh.m_vPoints;
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(vertexCount));
        // Each vertex writes only its own entries: any thread count gives the same field.
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int v = 0; v < vertexCount; ++v) {
            CORVAMeshTri* const* around = nullptr;
            const int count = edges->GetVertexTriangleList(v, around);
            float longest2 = 0.0f;
            for (int j = 0; j < count; ++j) {
                const CORVAMeshTri& tri = *around[j];
                for (int k = 0; k < 3; ++k) {
                    float e[3];
                    Sub(Pos(points[static_cast<size_t>(tri.Corner(k))]),
                        Pos(points[static_cast<size_t>(tri.Corner((k + 1) % 3))]), e);
                    longest2 = std::max(longest2, Dot(e, e));
                }
            }
            const CORVAPt& p = points[static_cast<size_t>(v)];
            const double position[3] = {p.x, p.y, p.z};
            const double reach = 1.1 * (static_cast<double>(offset) + std::sqrt(static_cast<double>(longest2)));
            // Farther from the curve's box than the reach: no edge can be
            // within it (the margin covers rounding).
            double box2 = 0.0;
            for (int a = 0; a < 3; ++a) {
                const double c = position[a];
                const double d = c < boxLo[a] ? boxLo[a] - c : (c > boxHi[a] ? c - boxHi[a] : 0.0);
                box2 += d * d;
            }
            if (box2 > reach * reach * (1.0 + 1e-6))
                continue;
            int edge = -1;
            double along = 0.0;
            float foot[3];
            const double distance = grid->FindNearestEdge(position, reach, &edge, &along, foot);
            if (distance < 0.0)
                continue;
            const float value = static_cast<float>(distance) - offset;
            if (value < 0.0f) {
                field[static_cast<size_t>(v)] = std::min(value, -margin);
                flags[static_cast<size_t>(v)] = 1;
            } else {
                field[static_cast<size_t>(v)] = std::max(value, margin);
                flags[static_cast<size_t>(v)] = 2;
            }
        }
    }

    // One pair of crossings per crossed triangle, ordered so that the region
    // farther than the offset lies on the left from the first to the second.
    std::vector<CORVAPt> segments;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Offset edges");
        const int triangleCount = mesh.GetNumTriangles();
        for (int t = 0; t < triangleCount; ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            const uint8_t f0 = flags[tri.i0], f1 = flags[tri.i1], f2 = flags[tri.i2];
            if (f0 == 0 || f1 == 0 || f2 == 0 || (f0 == f1 && f1 == f2))
                continue;
            CORVAPt pair[2];
            int found = 0;
            int32_t outer = -1;
            for (int k = 0; k < 3; ++k) {
                const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
                const float va = field[static_cast<size_t>(a)], vb = field[static_cast<size_t>(b)];
                if ((va > 0.0f) == (vb > 0.0f))
                    continue;
                const float w = std::fabs(va) / (std::fabs(va) + std::fabs(vb));
                const CORVAPt& A = mesh.m_vPoints[static_cast<size_t>(a)];
                const CORVAPt& B = mesh.m_vPoints[static_cast<size_t>(b)];
                const float position[3] = {(1.0f - w) * A.x + w * B.x, (1.0f - w) * A.y + w * B.y,
                                           (1.0f - w) * A.z + w * B.z};
                if (found < 2)
                    pair[found] = CORVAPt::At(position, 3 * t + k);
                ++found;
                if (va > 0.0f)
                    outer = a;
            }
            if (found != 2 || outer < 0)
                continue;
            float normal[3], along[3], toOuter[3], turn[3];
            CornerNormal(mesh, tri, normal);
            Sub(Pos(pair[1]), Pos(pair[0]), along);
            Sub(Pos(mesh.m_vPoints[static_cast<size_t>(outer)]), Pos(pair[0]), toOuter);
            Cross(along, toOuter, turn);
            if (Dot(turn, normal) < 0.0f)
                std::swap(pair[0], pair[1]);
            segments.push_back(pair[0]);
            segments.push_back(pair[1]);
        }
    }

    std::vector<std::vector<CORVAPt>> lines;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Building curves");
        std::vector<int32_t> edgeMap(3 * static_cast<size_t>(mesh.GetNumTriangles()), -1);
        for (size_t i = 0; i < segments.size(); ++i)
            edgeMap[static_cast<size_t>(segments[i].tag)] = static_cast<int32_t>(i);
        for (size_t code = 0; code < edgeMap.size(); ++code) {
            if (edgeMap[code] < 0)
                continue;
            std::vector<CORVAPt> line;
            int32_t p = ChainStart(segments, edgeMap, mesh, *edges, edgeMap[code]);
            for (;;) {
                // p lies on edge e of triangle t; its partner must lie on
                // another edge of t and still be waiting in the map.
                const int32_t e = segments[static_cast<size_t>(p)].tag;
                const int t = e / 3;
                const size_t q = static_cast<size_t>(p) + 1;
                if (q >= segments.size())
                    break;
                const int32_t partnerCode = segments[q].tag;
                if (partnerCode / 3 != t || partnerCode == e || edgeMap[static_cast<size_t>(partnerCode)] != p + 1)
                    break;
                if (line.empty())
                    line.push_back(segments[static_cast<size_t>(p)]);
                line.push_back(segments[q]);
                edgeMap[static_cast<size_t>(partnerCode)] = -1;
                const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                const int next = edges->GetNeighbourIndex(t, partnerCode % 3);
                if (next < 0)
                    break;
                const int entry = SlotEndingAt(mesh.m_vTriangles[static_cast<size_t>(next)],
                                               tri.Corner(partnerCode % 3));
                if (entry < 0)
                    break;
                const size_t nextCode = 3 * static_cast<size_t>(next) + static_cast<size_t>(entry);
                const int32_t following = edgeMap[nextCode];
                if (following < 0)
                    break;
                edgeMap[nextCode] = -1;
                p = following;
            }
            if (!line.empty())
                lines.push_back(std::move(line));
        }
    }
    if (lines.empty())
        return fail();

    std::vector<float> lengths;
    lengths.reserve(lines.size());
    for (const std::vector<CORVAPt>& line : lines)
        lengths.push_back(OpenLength(line));
    const size_t longest = static_cast<size_t>(std::max_element(lengths.begin(), lengths.end()) - lengths.begin());
    size_t runnerUp = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (i != longest && (runnerUp == lines.size() || lengths[i] > lengths[runnerUp]))
            runnerUp = i;
    AssignPoints(first, lines[longest]);
    if (runnerUp < lines.size())
        AssignPoints(second, lines[runnerUp]);
    else
        AssignPoints(second, {});
    return 0;
}

// ---- command ----------------------------------------------------------------------------------

void CORVAMeshFunc::OffsetPolylineOnMeshCommand(const std::vector<CORVAObject*>& curves, CORVAObject* meshObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (!mesh)
        return;
    orvena::platform::SingleParamRequest request{"Offset Polyline On Mesh", "Offset:" + std::string(16, ' '), "mm",
                                                 1.0f, 1};
    if (!orvena::platform::AskSingleParam(request))
        return;
    const ObjectCommand command{.undoLabel = "Offset",
                                .statusText = "Offsetting curve...",
                                .resultStatus = "Offset",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjPtCloud>(*this, command, curves, [&](CObjPtCloud& curve) -> std::unique_ptr<CObjPtCloud> {
        auto result = std::make_unique<CObjPtCloud>();
        if (OffsetPolylineOnMesh(curve, 1, *mesh, request.value, *result) != 0)
            return nullptr;
        return result;
    });
}
