/*
 * Projects a polyline onto a triangle mesh as a chain of points on mesh edges. Foot points are
 * found by distance or along the point normals, thinned to one per triangle and, unless switched
 * off, extended to the border. Successive foot points are joined by walking plane sections, or by
 * a path finder when no plane succeeds; then triangles the chain touches three times or more are
 * tidied up. A point's tag holds its place as 3 * triangle + edge slot, so 14 is edge 2 of
 * triangle 4. ProjectPolylineOntoMesh prepares the grid and adjacency that the other steps need.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// How far a foot point found by distance is moved toward the centroid of its
// triangle, so that it never lies on an edge.
constexpr float FootInset = 0.001f;
// A plane walk whose single edge point leaves at a grazing angle to the
// start triangle (below 30° or above 150°) is no crossing worth keeping.
constexpr float MinPlaneAngle = 0.5235988f;
constexpr float MaxPlaneAngle = 2.6179938f;
constexpr float RightAngle = 1.5707964f;
constexpr int MaxWalkSteps = 1000;
constexpr float WalkLengthFactor = 5.0f;
constexpr int PathFinderNodesPerEdge = 3;

// Hands a point over as three floats, which needs x, y and z to lie one after another in CORVAPt.
const float* Pos(const CORVAPt& p) { return &p.x; }

float Distance(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The triangle across the edge an edge point lies on, -1 at a border.
int NeighbourOfEdgePoint(const CORVAMeshEdges& edges, int32_t tag) { return edges.GetNeighbourIndex(tag / 3, tag % 3); }

// The triangle's unit normal from its corners (stored normals may be stale).
void UnitNormal(const CObjTriMesh& mesh, int triangle, const CORVAMathCore& math, float* normal)
{
    mesh.ComputeTriangleNormalAt(triangle, normal);
    math.Normalize(normal[0], normal[1], normal[2]);
}

float AngleBetweenUnit(const float* a, const float* b)
{
    // Rounding can push the product of two unit vectors slightly past 1, where acos would return
    // NaN.
    const float dot = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0f, 1.0f);
    return std::acos(dot);
}

}   // namespace

// The result is appended to out, which is not cleared. Positions and corners of mesh stay
// unchanged, but the tags of its triangles are overwritten as counters.
int CORVAClipMesh::ProjectPolylineOntoMesh(const CObjPtCloud& curve, bool closed, CObjTriMesh& mesh, CObjPtCloud& out,
                                           float searchRadius)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Projecting polyline");
    if (curve.GetNumPoints() < 2 || mesh.GetNumTriangles() == 0)
        return -1;
    // Every step indexes the points by the corners.
    const int numPoints = mesh.GetNumPoints();
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.i0 < 0 || tri.i1 < 0 || tri.i2 < 0 || tri.i0 >= numPoints || tri.i1 >= numPoints ||
            tri.i2 >= numPoints) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Projecting polyline: triangle %d has a corner outside the mesh\n",
                                      mesh.GetTriangleIndex(&tri));
            return -1;
        }
    // A finder is prepared for one mesh, so one left from an earlier projection must not be used
    // again.
    m_bPathFinderPrepared = false;
    m_pPathFinder.reset();
    const float averageEdge = mesh.GetAverageEdgeLength();
    // The later steps use grid and adjacency without asking whether they exist, so both are set up
    // here.
    if (!mesh.GetMeshGrid(3.0f * averageEdge))
        return -1;
    mesh.EnsureMeshEdges();

    CObjPtCloud footPoints;
    footPoints.ReservePoints(curve.GetNumPoints());
    const int found = searchRadius >= 0.0f ? FindFootPointsInRadius(curve, mesh, footPoints, searchRadius)
                                           : FindFootPointsAlongDirection(curve, mesh, footPoints);
    if (found != 0)
        return -1;
    if (!m_bSkipBorderExtension && ExtendToMeshBorder(curve, mesh, searchRadius, footPoints) != 0)
        return -1;

    const int k = footPoints.GetNumPoints();
    // Five foot points give five segments when closed, the last from point 4 back to point 0
    // through the modulo below, and four when open.
    const int segments = closed ? k : k - 1;
    CObjPtCloud path;
    path.ReservePoints(100);
    CObjPtCloud chain;
    chain.ReservePoints(500);
    for (int s = 0; s < segments; ++s) {
        path.Clear();
        const CORVAPt& a = footPoints.m_vPoints[static_cast<size_t>(s)];
        const CORVAPt& b = footPoints.m_vPoints[static_cast<size_t>((s + 1) % k)];
        // Only points on edges enter the chain, not the foot points between them. A pair that
        // cannot be joined yields an empty path and the result 0, and the projection goes on; -1
        // means that the pair defines no plane.
        if (FindPathBetweenFootPoints(a, b, mesh, path) != 0)
            return -1;
        chain.m_vPoints.insert(chain.m_vPoints.end(), path.m_vPoints.begin(), path.m_vPoints.end());
    }

    const int result = RemoveTripleIntersections(chain, mesh, out);
    int holes = 0;
    // The check only feeds the log; the return value is that of RemoveTripleIntersections.
    const int check = CheckPolyline(out, mesh, holes);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Check polyline: %d holes, returned %d\n", holes, check);
    stopwatch.Stop();
    if (result == 0)
        out.ComputeBoundingBox();
    return result;
}

// Curve points with no mesh point within searchRadius are dropped, and fewer than two remaining
// foot points give -1. The foot points carry the triangle normal, from which the planes between
// them are built later.
int CORVAClipMesh::FindFootPointsInRadius(const CObjPtCloud& curve, CObjTriMesh& mesh, CObjPtCloud& footPoints,
                                          float searchRadius)
{
    CObjPtCloud raw;
    raw.ReservePoints(curve.GetNumPoints());
    for (const CORVAPt& p : curve.m_vPoints) {
        float foot[3];
        const CORVAMeshTri* tri = mesh.FindClosestPoint(Pos(p), searchRadius, foot);
        if (!tri)
            continue;
        const int t = mesh.GetTriangleIndex(tri);
        float centre[3];
        mesh.GetTriangleCenter(t, centre);
        float toCentre[3] = {centre[0] - foot[0], centre[1] - foot[1], centre[2] - foot[2]};
        const float length =
            std::sqrt(toCentre[0] * toCentre[0] + toCentre[1] * toCentre[1] + toCentre[2] * toCentre[2]);
        // Closer to the centroid than the inset, the foot point takes the centroid itself: a full
        // step would overshoot it, and at zero length the division would fail. A foot point 2 away
        // from it moves by 0.001.
        if (length < FootInset) {
            std::copy_n(centre, 3, foot);
        } else {
            for (int c = 0; c < 3; ++c)
                foot[c] += toCentre[c] / length * FootInset;
        }
        float normal[3];
        UnitNormal(mesh, t, *m_pMathCore, normal);
        // The slot 0 carries no meaning here: of a foot point's tag only tag / 3, the triangle, is
        // read.
        raw.m_vPoints.push_back(CORVAPt::At(foot, 3 * t, normal));
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("#points = %d, #foot points = %d\n", curve.GetNumPoints(), raw.GetNumPoints());
    ClearFootPoints(raw, footPoints);
    return footPoints.GetNumPoints() < 2 ? -1 : 0;
}

// Sends a ray along the normal of each curve point and keeps hits on triangles that face it.
// Points without a direction or a suitable hit are dropped, and fewer than two foot points give
// -1.
int CORVAClipMesh::FindFootPointsAlongDirection(const CObjPtCloud& curve, CObjTriMesh& mesh, CObjPtCloud& footPoints)
{
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (float& bound : box)
        bound *= 1.1f;
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    CObjPtCloud raw;
    raw.ReservePoints(curve.GetNumPoints());
    for (const CORVAPt& p : curve.m_vPoints) {
        float d[3] = {p.nx, p.ny, p.nz};
        // A point without a direction has no ray to send.
        if (m_pMathCore->Normalize(d[0], d[1], d[2]) != 0)
            continue;
        const float back[3] = {-d[0], -d[1], -d[2]};
        float start[3];
        // If the way back meets no side of the box, the ray starts at the curve point itself.
        if (!m_pMathCore->IntersectRayBox(Pos(p), back, box[0], box[1], box[2], box[3], box[4], box[5], start, nullptr))
            std::copy_n(Pos(p), 3, start);
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, d, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        float normal[3];
        UnitNormal(mesh, triangle, *m_pMathCore, normal);
        // With d = (0, 0, -1) a triangle with the normal (0, 0, 1) gives an angle of pi and is
        // kept; one with the normal (0, 0, -1) gives 0 and is skipped.
        if (AngleBetweenUnit(d, normal) < RightAngle)
            continue;
        // The ray direction is stored instead of the triangle normal, so the planes between foot
        // points follow the direction of projection.
        raw.m_vPoints.push_back(CORVAPt::At(hit, 3 * triangle, d));
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("#points = %d, #foot points = %d\n", curve.GetNumPoints(), raw.GetNumPoints());
    ClearFootPoints(raw, footPoints);
    return footPoints.GetNumPoints() < 2 ? -1 : 0;
}

// Keeps the first foot point of each triangle, even if the curve returns to it later: the tags 12,
// 12, 15, 12 belong to triangles 4, 4, 5, 4, and the first 12 and the 15 remain. Two foot points
// in one triangle would have no edge crossing between them.
void CORVAClipMesh::ClearFootPoints(const CObjPtCloud& raw, CObjPtCloud& footPoints)
{
    footPoints.Clear();
    std::unordered_set<int32_t> used;
    used.reserve(raw.m_vPoints.size());
    for (const CORVAPt& p : raw.m_vPoints) {
        if (p.tag < 0 || !used.insert(p.tag / 3).second)
            continue;
        footPoints.m_vPoints.push_back(p);
    }
    footPoints.ShrinkToFit();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Clear foot points: Deleted %d from %d points\n",
                              raw.GetNumPoints() - footPoints.GetNumPoints(), raw.GetNumPoints());
}

// Puts a border point before the first foot point and another after the last, each taken from the
// triangle nearest to that end of the curve. That triangle must have one or two border edges. Both
// points are found before either is inserted, so -1 leaves footPoints unchanged.
int CORVAClipMesh::ExtendToMeshBorder(const CObjPtCloud& curve, CObjTriMesh& mesh, float searchRadius,
                                      CObjPtCloud& footPoints)
{
    if (curve.GetNumPoints() < 1)
        return -1;
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    CORVAPt border[2];
    const CORVAPt* ends[2] = {&curve.m_vPoints.front(), &curve.m_vPoints.back()};
    for (int e = 0; e < 2; ++e) {
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(Pos(*ends[e]), searchRadius, s, t, distance, location,
                                                            false);
        if (!tri)
            return -1;
        const int triangle = mesh.GetTriangleIndex(tri);
        const float* corners[3] = {Pos(mesh.m_vPoints[static_cast<size_t>(tri->i0)]),
                                   Pos(mesh.m_vPoints[static_cast<size_t>(tri->i1)]),
                                   Pos(mesh.m_vPoints[static_cast<size_t>(tri->i2)])};
        float q[3];
        m_pMathCore->PointFromBarycentric(corners[0], corners[1], corners[2], s, t, q);
        int borderEdges = 0;
        int bestSlot = -1;
        double bestD2 = 0.0;
        float bestPoint[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            // An index below zero means that there is no triangle across this edge, so it is a
            // border edge.
            if (edges->GetNeighbourIndex(triangle, k) >= 0)
                continue;
            ++borderEdges;
            float u = 0.0f;
            float closest[3];
            const float* a = corners[k];
            const float* b = corners[(k + 1) % 3];
            const double d2 = m_pMathCore->SquaredDistancePointSegment(q, a, b, &u, closest);
            // Keep the border point off the corners, where the cut would
            // leave slivers.
            if (u < 0.1f || u > 0.9f) {
                // On an edge from 0 to 10 a closest point at 0.3 has u = 0.03 and is moved to u =
                // 0.1, the position 1.
                u = std::clamp(u, 0.1f, 0.9f);
                for (int c = 0; c < 3; ++c)
                    closest[c] = a[c] + u * (b[c] - a[c]);
            }
            // Between two border edges the distance measured before the shift decides.
            if (bestSlot < 0 || d2 < bestD2) {
                bestSlot = k;
                bestD2 = d2;
                std::copy_n(closest, 3, bestPoint);
            }
        }
        if (borderEdges == 0 || borderEdges == 3)
            return -1;
        float normal[3];
        UnitNormal(mesh, triangle, *m_pMathCore, normal);
        border[e] = CORVAPt::At(bestPoint, 3 * triangle + bestSlot, normal);
    }
    std::vector<CORVAPt>& points = footPoints.m_vPoints;
    points.insert(points.begin(), border[0]);
    points.push_back(border[1]);
    footPoints.ComputeBoundingBox();
    return 0;
}

// Fills path with the edge points between two foot points. The result is -1 when the two define no
// plane and 0 otherwise, even if path stays empty.
int CORVAClipMesh::FindPathBetweenFootPoints(const CORVAPt& A, const CORVAPt& B, CObjTriMesh& mesh, CObjPtCloud& path)
{
    const CORVAMathCore& math = *m_pMathCore;
    float m[3] = {A.nx + B.nx, A.ny + B.ny, A.nz + B.nz};
    float d[3] = {B.x - A.x, B.y - A.y, B.z - A.z};
    float base[3];
    float axis[3] = {d[0], d[1], d[2]};
    // Opposite directions cancel out and leave no mean direction to build a plane from.
    if (math.Normalize(m[0], m[1], m[2]) != 0)
        return -1;
    // This is the normal of the plane that holds both the line from A to B and the mean direction.
    // If the line runs along that direction the product vanishes and there is no such plane.
    math.CrossProduct(d, m, base);
    if (math.Normalize(base[0], base[1], base[2]) != 0)
        return -1;
    math.Normalize(axis[0], axis[1], axis[2]);

    // Three planes at -10°, -3.33° and +3.33° from the base plane.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // These are steps, not absolute angles, since planeNormal is turned in place: -0.1745, then
    // about -0.0582 and +0.0582 radians.
    const float angles[3] = {-0.17453294f, 0.11635529f, 0.11635529f};
    float planeNormal[3] = {base[0], base[1], base[2]};
    float triangleNormal[3];
    UnitNormal(mesh, A.tag / 3, math, triangleNormal);
    float bestLength = -1.0f;
    for (const float angle : angles) {
        float R[9], t[3];
        // The axis runs along the line from A to B, so both points stay in the plane at every
        // angle.
        math.ComputeRotationAboutAxis(origin, axis, angle, R, t);
        math.TransformPoint(planeNormal, planeNormal, R, t);
        m_ScratchPath.Clear();
        const float length = WalkPlaneSection(mesh, A, B, planeNormal, m_ScratchPath);
        if (length < 0.0f)
            continue;
        if (m_ScratchPath.GetNumPoints() == 1) {
            const float between = AngleBetweenUnit(triangleNormal, planeNormal);
            if (between < MinPlaneAngle || between > MaxPlaneAngle)
                continue;
        }
        // Of the planes that reach B the one with the shortest walk wins; path keeps its points
        // while the scratch path is used again.
        if (bestLength < 0.0f || length < bestLength) {
            bestLength = length;
            path.m_vPoints = m_ScratchPath.m_vPoints;
        }
    }
    if (bestLength >= 0.0f)
        return 0;

    // No plane joins the two: the path over the edge nodes, prepared once per
    // projection on the mesh it is given.
    if (!m_bPathFinderPrepared) {
        // Set before the finder is created, so that a missing finder is reported once per
        // projection and not for every pair.
        m_bPathFinderPrepared = true;
        m_pPathFinder = orvena::mesh::CreateEdgePathFinder();
        if (!m_pPathFinder)
            orvena::hooks::ReportNotInstalled("Edge path finder");
        else
            m_pPathFinder->Initialize(mesh, PathFinderNodesPerEdge, true);
    }
    if (!m_pPathFinder)
        return 0;
    m_ScratchPath.Clear();
    const int found = m_pPathFinder->FindPath(A.tag / 3, Pos(A), B.tag / 3, Pos(B), m_ScratchPath);
    m_pPathFinder->ResetSearch();
    if (found != 0) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Projection: no path from triangle %d to triangle %d\n", A.tag / 3, B.tag / 3);
        return 0;
    }
    // The counting and the check index triangles by these tags: a point
    // naming no edge of the mesh is not taken over.
    const int64_t edgeCodes = 3 * static_cast<int64_t>(mesh.GetNumTriangles());
    const std::vector<CORVAPt>& pathPoints = m_ScratchPath.m_vPoints;
    // The first and last points are left out, in line with the plane walk, which delivers
    // crossings and not the foot points.
    for (size_t i = 1; i + 1 < pathPoints.size(); ++i)
        if (pathPoints[i].tag >= 0 && pathPoints[i].tag < edgeCodes)
            path.m_vPoints.push_back(pathPoints[i]);
    return 0;
}

// Follows the cut of the plane from the triangle of A to the triangle of B and collects the edge
// crossings in out. Returns the length of the walk, or -1 with out empty when neither direction
// reaches B.
float CORVAClipMesh::WalkPlaneSection(CObjTriMesh& mesh, const CORVAPt& A, const CORVAPt& B, const float* planeNormal,
                                      CObjPtCloud& out)
{
    const int start = A.tag / 3;
    const int target = B.tag / 3;
    if (mesh.GetMinEdgeLength() < 0.0f)
        mesh.ComputeMinEdgeLength();
    const float epsilon = 0.1f * mesh.GetMinEdgeLength();
    // With A and B 2 apart a walk is given up once it is longer than 10.
    const float limit = WalkLengthFactor * Distance(Pos(A), Pos(B));
    // The second round leaves the first triangle through the other cut edge, for sections that
    // reach the target only the other way round.
    for (const bool forward : {true, false}) {
        out.Clear();
        int current = start;
        int entry = -1;
        float length = 0.0f;
        bool success = false;
        for (int step = 0; step < MaxWalkSteps; ++step) {
            float crossing[3];
            int exitSlot = -1, neighbourSlot = -1;
            const int next = StepAcrossTriangle(mesh, current, Pos(A), Pos(B), planeNormal, epsilon, entry, forward,
                                                crossing, exitSlot, neighbourSlot);
            if (next < 0)
                break;
            if (out.m_vPoints.empty())
                length = Distance(crossing, forward ? Pos(A) : Pos(B));
            else
                length += Distance(crossing, Pos(out.m_vPoints.back()));
            // Stored before the tests below, so the crossing into the target triangle belongs to
            // the path. The points of a failed walk are cleared again.
            out.m_vPoints.push_back(CORVAPt::At(crossing, 3 * current + exitSlot, nullptr));
            if (length > limit)
                break;
            if (next == target) {
                success = true;
                break;
            }
            // Around a closed section without meeting the target.
            if (next == start)
                break;
            current = next;
            // The edge just crossed is the entry of the next triangle and is ruled out there, or
            // the walk would turn back.
            entry = neighbourSlot;
        }
        if (success)
            return length;
    }
    out.Clear();
    return -1.0f;
}

// Finds the edge through which the plane leaves triangle T and returns the triangle behind it, or
// -1 at a border or when no edge is cut. The outputs are filled in only on success; until then
// both slots are -1.
int CORVAClipMesh::StepAcrossTriangle(const CObjTriMesh& mesh, int T, const float* A, const float* B,
                                      const float* planeNormal, float epsilon, int entrySlot, bool forward,
                                      float* crossing, int& exitSlot, int& neighbourSlot) const
{
    exitSlot = -1;
    neighbourSlot = -1;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(T)];
    const float* P[3];
    // Distances of the corners from the plane, kept at least epsilon away from zero so that the
    // crossing stays off the corners. Sides of 0.02 and -3 with an epsilon of 0.1 become 0.1 and
    // -3, which puts t at about 0.032 instead of 0.007.
    float side[3];
    for (int k = 0; k < 3; ++k) {
        P[k] = Pos(mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))]);
        const float s = (P[k][0] - A[0]) * planeNormal[0] + (P[k][1] - A[1]) * planeNormal[1] +
                        (P[k][2] - A[2]) * planeNormal[2];
        // A corner on the plane counts as below it.
        side[k] = s > 0.0f ? std::max(s, epsilon) : std::min(s, -epsilon);
    }
    const float* lineFrom = forward ? A : B;
    const float* lineTo = forward ? B : A;
    int chosen = -1;
    float bestU = 0.0f;
    float chosenPoint[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        if (k == entrySlot)
            continue;
        const int k1 = (k + 1) % 3;
        if (!(side[k] * side[k1] < 0.0f))
            continue;
        // Share of the way from corner k to the next: sides 1 and -3 give t = 0.25.
        const float t = std::fabs(side[k]) / (std::fabs(side[k]) + std::fabs(side[k1]));
        float point[3];
        for (int c = 0; c < 3; ++c)
            point[c] = P[k][c] + t * (P[k1][c] - P[k][c]);
        // A plane that misses the corners cuts two edges or none. With the entry edge left out,
        // the first cut edge found is the exit.
        if (entrySlot >= 0) {
            chosen = k;
            std::copy_n(point, 3, chosenPoint);
            break;
        }
        float u = 0.0f, foot[3];
        m_pMathCore->ProjectPointOnLineThroughPoints(point, lineFrom, lineTo, &u, foot);
        // The first triangle has no entry edge, so both cut edges compete. The one farther along
        // the line wins, which leads toward B when forward is set and away from B otherwise.
        if (chosen < 0 || u > bestU) {
            chosen = k;
            bestU = u;
            std::copy_n(point, 3, chosenPoint);
        }
    }
    if (chosen < 0)
        return -1;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const int next = edges->GetNeighbourIndex(T, chosen);
    if (next < 0)
        return -1;
    // The same edge can have another slot number in the neighbour, so it is looked up by its two
    // corners.
    const int slot = mesh.m_vTriangles[static_cast<size_t>(next)].EdgeSlot(tri.Corner(chosen),
                                                                           tri.Corner((chosen + 1) % 3));
    if (slot < 0)
        return -1;
    exitSlot = chosen;
    neighbourSlot = slot;
    std::copy_n(chosenPoint, 3, crossing);
    return next;
}

// A chain that passes through a triangle once touches it twice, on the way in and on the way out.
// Three or more touches mean that it comes back or lingers, and such stretches are removed.
// Returns -1 when out holds fewer than three points.
int CORVAClipMesh::RemoveTripleIntersections(CObjPtCloud& chain, CObjTriMesh& mesh, CObjPtCloud& out)
{
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    for (const CORVAPt& p : chain.m_vPoints) {
        // An edge point touches the triangles on both sides of its edge; at a border there is just
        // one.
        ++mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)].tag;
        const int neighbour = NeighbourOfEdgePoint(edges, p.tag);
        if (neighbour >= 0)
            ++mesh.m_vTriangles[static_cast<size_t>(neighbour)].tag;
    }
    // Only the triangles the chain touches can count three visits.
    std::vector<int> visited;
    visited.reserve(2 * chain.m_vPoints.size());
    for (const CORVAPt& p : chain.m_vPoints) {
        visited.push_back(p.tag / 3);
        const int neighbour = NeighbourOfEdgePoint(edges, p.tag);
        if (neighbour >= 0)
            visited.push_back(neighbour);
    }
    std::sort(visited.begin(), visited.end());
    visited.erase(std::unique(visited.begin(), visited.end()), visited.end());
    // The counts are not updated during the removal and serve as a preselection; the call counts
    // again by itself.
    for (const int t : visited)
        if (mesh.m_vTriangles[static_cast<size_t>(t)].tag >= 3)
            RemoveTripleIntersectionsOfTriangle(chain, mesh, t);

    const int before = out.GetNumPoints();
    // Points marked with -1 are left behind here, and the rest are appended in chain order.
    for (const CORVAPt& p : chain.m_vPoints)
        if (p.tag != -1)
            out.m_vPoints.push_back(p);
    const int kept = out.GetNumPoints() - before;
    if (m_pMonitor)
        m_pMonitor->LogFormat("num section Points: %d, deleted triple isect points: %d, remaining: %d\n",
                              chain.GetNumPoints(), chain.GetNumPoints() - kept, out.GetNumPoints());
    return out.GetNumPoints() < 3 ? -1 : 0;
}

// Finds the stretch of the chain between its outermost touches of T and marks it for removal,
// including points in between that lie elsewhere. The chain is treated as a ring.
void CORVAClipMesh::RemoveTripleIntersectionsOfTriangle(CObjPtCloud& chain, const CObjTriMesh& mesh, int T)
{
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<CORVAPt>& points = chain.m_vPoints;
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return;
    // Points marked by an earlier call have the tag -1 and no longer count.
    const auto touches = [&](const CORVAPt& p) {
        return p.tag >= 0 && (p.tag / 3 == T || NeighbourOfEdgePoint(edges, p.tag) == T);
    };
    int first = -1, last = -1, touching = 0;
    for (int i = 0; i < n; ++i) {
        if (!touches(points[static_cast<size_t>(i)]))
            continue;
        ++touching;
        if (touching == 1) {
            first = last = i;
        } else if (touching == 2) {
            // A jump of half the ring or more means that the stretch runs across the end of the
            // chain; last then goes past n and is taken modulo n. With n = 100 and touches at 2, 3
            // and 98 the stretch becomes 98 to 103, the points 98, 99, 0, 1, 2 and 3.
            if (i - first < n / 2) {
                last = i;
            } else {
                last = first + n;
                first = i;
            }
        } else if (last < n) {
            if (i - last < n / 2) {
                last = i;
            } else {
                first = i;
                last += n;
            }
        }
    }
    // Removals for other triangles may have brought the count below three since the preselection.
    if (touching < 3)
        return;
    // The edge of T each end of the stretch lies on.
    const auto edgeOfT = [&](const CORVAPt& p) {
        // A point stored under the neighbour has that triangle's slot number, so its edge is
        // translated to T through the corners.
        if (p.tag / 3 == T)
            return p.tag % 3;
        const CORVAMeshTri& own = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const int k = p.tag % 3;
        return mesh.m_vTriangles[static_cast<size_t>(T)].EdgeSlot(own.Corner(k), own.Corner((k + 1) % 3));
    };
    // With ends on different edges the chain does cross T, and the two end points are kept as its
    // way in and out. With both on the same edge it leaves where it entered, and the whole stretch
    // goes.
    if (edgeOfT(points[static_cast<size_t>(first % n)]) != edgeOfT(points[static_cast<size_t>(last % n)])) {
        ++first;
        --last;
    }
    if (first > last)
        return;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Triple tri %d, deleted points: %d...%d\n", T, first, last);
    // Points are marked and not erased, so that the indices stay valid for the triangles still to
    // come.
    for (int i = first; i <= last; ++i)
        points[static_cast<size_t>(i % n)].tag = -1;
}

// Checks that successive points share a triangle and that the triangles of successive pairs are
// neighbours. Returns 0 if so and -1 at the first break; an empty chain passes.
int CORVAClipMesh::CheckPolyline(const CObjPtCloud& chain, const CObjTriMesh& mesh, int& holes) const
{
    holes = 0;
    const int n = chain.GetNumPoints();
    if (n == 0)
        return 0;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return -1;
    const int numTriangles = mesh.GetNumTriangles();
    int previous = -1;
    // The chain is checked as a ring. Running to n inclusive visits the first pair twice, so that
    // the step from the closing pair to the first is compared as well.
    for (int i = 0; i <= n; ++i) {
        int32_t a = chain.m_vPoints[static_cast<size_t>(i % n)].tag;
        int32_t b = chain.m_vPoints[static_cast<size_t>((i + 1) % n)].tag;
        if (a < 0 || b < 0 || a / 3 >= numTriangles || b / 3 >= numTriangles)
            return -1;
        // Pairs are counted here, not points: a single border point inside the chain belongs to
        // two pairs and adds 2. Such pairs skip the triangle test.
        if (NeighbourOfEdgePoint(*edges, a) < 0 || NeighbourOfEdgePoint(*edges, b) < 0) {
            ++holes;
            continue;
        }
        const int common = FindCommonTriangle(mesh, a, b);
        if (common < 0)
            return -1;
        // The first pair with a common triangle has no predecessor to compare with.
        if (previous >= 0) {
            bool adjacent = false;
            for (int k = 0; k < 3; ++k)
                adjacent = adjacent || edges->GetNeighbourIndex(previous, k) == common;
            if (!adjacent)
                return -1;
        }
        previous = common;
    }
    return 0;
}
