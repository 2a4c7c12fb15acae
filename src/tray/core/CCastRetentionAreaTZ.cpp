/*
 * Places ring-shaped walls side by side along a contour on a triangle mesh and gathers them in one
 * result mesh. BuildElements stores the sizes, smooths a copy of the contour and spaces the
 * centres along it. For each centre, SampleRing cuts the surface with planes parallel to the
 * centre's normal to find the points of a closed path, and SweepRing carries the scaled ellipse
 * profile along that path. The size members hold values only while BuildElements runs, so
 * ComputeElementPositions and BuildElement depend on being called from it.
 */
#include "tray/core/CCastRetentionAreaTZ.h"

#include <omp.h>

#include <algorithm>

#include <array>
#include <cmath>

#include "core/CORVAMathCore.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CCastVolume.h"

namespace {

// Smoothing of the contour before placement and of a ring's path (mean
// windows, three iterations, no step limit).
constexpr int kMeanMode = 1;
constexpr unsigned kContourHalfWidth = 5;
constexpr unsigned kPathHalfWidth = 3;
constexpr unsigned kPathNormalHalfWidth = 5;
constexpr int kSmoothIterations = 3;
constexpr float kNoStepLimit = -1.0f;
// The foot point moves this share of the way to its triangle's centroid, so
// that the section plane does not run through a vertex or along an edge.
constexpr float kFootShift = 0.01f;
// Search distance of an end point's normal (mm).
constexpr float kEndNormalSearch = 1.0f;
// A ring's path is lifted by this share of rx off the surface.
constexpr float kPathLiftShare = 1.0f / 40.0f;

// One arm of a plane section. Point 0 is the section's origin inside the foot triangle, point 1
// the crossing on that triangle's edge, and each walked triangle adds one more, so an arm has at
// least two points.
struct SectionPolyline {
    std::vector<std::array<float, 3>> points;
};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Signed distance of vertex v to the section plane.
float PlaneDistance(const CObjTriMesh& mesh, int32_t v, const float* origin, const float* m)
{
    // The sign tells the side of the plane. The value is a true distance only for a unit m, but
    // the callers use just signs and ratios, in which the length of m cancels out.
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
    const float d[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
    return Dot(d, m);
}

// The point where the plane crosses the edge from vertex a (distance da) to
// vertex b (distance db).
std::array<float, 3> EdgeCrossing(const CObjTriMesh& mesh, int32_t a, int32_t b, float da, float db)
{
    const CORVAPt& pa = mesh.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& pb = mesh.m_vPoints[static_cast<size_t>(b)];
    // Callers pass distances of opposite sign, so the sum cannot be zero for them. With da = 1 and
    // db = -3, s is 0.25: the crossing lies a quarter of the way from a to b.
    const float s = std::fabs(da) / (std::fabs(da) + std::fabs(db));
    return {pa.x + (pb.x - pa.x) * s, pa.y + (pb.y - pa.y) * s, pa.z + (pb.z - pa.z) * s};
}

// The triangle across the edge (a, b) of triangle t, or -1 at a border.
int NeighbourAcross(const CObjTriMesh& mesh, int t, int32_t a, int32_t b)
{
    // The adjacency must already exist, since it is dereferenced unchecked; BuildElements calls
    // EnsureMeshEdges before any sampling.
    const int slot = mesh.m_vTriangles[static_cast<size_t>(t)].EdgeSlot(a, b);
    if (slot < 0)
        return -1;
    return mesh.GetMeshEdges()->GetNeighbourIndex(t, slot);
}

// One section walk (one triangle per step): from the triangle across the
// first crossed edge on, each step finds where the plane leaves the
// triangle through its third vertex's edges. The walk stops after the first
// crossing whose squared distance from the origin exceeds `limit` (the
// squared distance is compared with the limit itself), or when it leaves the
// mesh. False when it fails: more than MaxWalkSteps + 1 triangles, a vertex on
// the plane, or a triangle the plane does not leave through exactly one edge.
bool WalkSection(const CObjTriMesh& mesh, const CORVAMathCore& math, int triangle, int32_t a, int32_t b, float da,
                 float db, const float* origin, const float* m, float limit, SectionPolyline& polyline)
{
    int counter = 0;
    int t = triangle;
    while (true) {
        // Reaching a border counts as success: the arm keeps the points found so far and
        // GetSectionEndPoint continues it in a straight line.
        if (t < 0)
            return true;
        if (counter > CCastRetentionAreaTZ::MaxWalkSteps)
            return false;
        ++counter;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // w becomes the corner opposite the edge through which the walk entered; it decides which
        // of the two other edges the plane leaves by.
        int32_t w = -1;
        for (int k = 0; k < 3; ++k)
            if (tri.Corner(k) != a && tri.Corner(k) != b)
                w = tri.Corner(k);
        if (w < 0)
            return false;
        const float dw = PlaneDistance(mesh, w, origin, m);
        if (dw == 0.0f)
            return false;
        std::array<float, 3> x;
        int next = -1;
        // a and b lie on opposite sides of the plane, so w opposes one of them, and the plane
        // leaves through the edge between w and that one. w then replaces the other vertex, which
        // keeps the signs opposite for the next step. With da = 1, db = -2 and dw = 3, the edge
        // b-w is crossed and w takes the place of a, leaving 3 and -2.
        if (da * dw < 0.0f && !(db * dw < 0.0f)) {
            x = EdgeCrossing(mesh, w, a, dw, da);
            next = NeighbourAcross(mesh, t, a, w);
            b = w;
            db = dw;
        } else if (db * dw < 0.0f && !(da * dw < 0.0f)) {
            x = EdgeCrossing(mesh, w, b, dw, db);
            next = NeighbourAcross(mesh, t, b, w);
            a = w;
            da = dw;
        } else {
            return false;
        }
        // The crossing is stored before the limit is tested, so the one that passes the limit
        // still belongs to the arm and gives its last direction.
        polyline.points.push_back(x);
        if (math.SquaredPointDistance(x.data(), origin) > limit)
            return true;
        t = next;
    }
}

}   // namespace

// The load results are not checked here. If the ellipse profile has no points, SweepRing leaves
// each element empty.
CCastRetentionAreaTZ::CCastRetentionAreaTZ()
{
    LoadProfile(CircleProfileId, m_CircleProfile);
    LoadProfile(EllipseProfileId, m_EllipseProfile);
}

CCastRetentionAreaTZ::~CCastRetentionAreaTZ() = default;

int CCastRetentionAreaTZ::LoadProfile(int resourceId, CObjPtCloud& target)
{
    CCastVolume volume;
    return volume.LoadProfileResource(resourceId, target) == 0 ? Success : Failure;
}

// Returns Success even when the contour has fewer than two points, the surface has no triangles or
// no element fits; the result mesh is then empty, so callers must look at the mesh itself. Each
// element is also kept on its own in m_vElements.
int CCastRetentionAreaTZ::BuildElements(CObjTriMesh& surface, CObjPtCloud& curve, CObjTriMesh& result, float xRadius,
                                        float yRadius, float holeRadius)
{
    m_fXRadius = xRadius;
    m_fYRadius = yRadius;
    m_fHoleRadius = holeRadius;
    result.Clear();
    if (curve.GetNumPoints() < 2 || surface.GetNumTriangles() == 0)
        m_vElements.clear();
    if (curve.GetNumPoints() >= 2 && surface.GetNumTriangles() > 0) {
        // The parallel sampling only reads the adjacency and the grid.
        surface.EnsureMeshEdges();
        // The grid is made here, ahead of the parallel loop in SampleRing, so that the threads
        // share a finished one. A grid the surface already has is kept.
        if (!surface.m_pMeshGrid) {
            surface.ComputeBoundingBox();
            surface.GetMeshGrid(3.0f * surface.GetAverageEdgeLength());
        }
        CObjPtCloud smoothed;
        // Smoothing works on a copy, so the caller's contour keeps its points and normals.
        smoothed = curve;
        CORVASmoother smoother;
        smoother.SmoothPolyline(smoothed, kMeanMode, kContourHalfWidth, 0, smoothed, kSmoothIterations, kNoStepLimit);
        smoother.SmoothPolylineNormals(smoothed, kMeanMode, kContourHalfWidth, 0, smoothed, kSmoothIterations,
                                       kNoStepLimit);
        CObjPtCloud positions;
        ComputeElementPositions(smoothed, positions);
        // The previous build's rings are replaced; their storage is reused,
        // since a preview is rebuilt on every change of a size or the curve.
        const size_t count = static_cast<size_t>(positions.GetNumPoints());
        m_vElements.resize(count);
        // An upper bound: a full ring has RingSlots cross-sections, and JoinRings makes two
        // triangles per vertex. Slots that could not be sampled make the real mesh smaller.
        const int ringPoints = RingSlots * m_EllipseProfile.GetNumPoints();
        result.ReserveTrianglesAndPoints(2 * ringPoints * static_cast<int>(count),
                                         ringPoints * static_cast<int>(count));
        for (size_t k = 0; k < count; ++k) {
            BuildElement(surface, positions.m_vPoints[k], m_vElements[k]);
            result.AppendMesh(m_vElements[k]);
        }
    }
    result.ComputeBoundingBox();
    m_fXRadius = NoSize;
    m_fYRadius = NoSize;
    m_fHoleRadius = NoSize;
    return Success;
}

void CCastRetentionAreaTZ::ComputeElementPositions(CObjPtCloud& smoothed, CObjPtCloud& positions)
{
    positions.Clear();
    const float rx = m_fXRadius;
    const float rh = m_fHoleRadius;
    // An element keeps its outer radius 2 rx + rh of curve to either end.
    const float outer = 2.0f * rx + rh;
    // The ring paths have radius rx + rh, so at this spacing the paths of neighbours meet, and
    // overlap by WallOverlap: two rings share one wall between their holes instead of standing
    // wall against wall.
    const float step = 2.0f * rx + 2.0f * rh - WallOverlap;
    CORVAPtCloudFunc cloudFunc;
    const float length = cloudFunc.GetPolylineLength(smoothed, false);
    // Without a positive spacing the positions would never end.
    if (!(step > 0.0f))
        return;
    std::vector<float> arcPositions;
    // With rx = rh = 0.5, a length of 10 and WallOverlap taken as 0, outer is 1.5 and step 2,
    // giving 1.5, 3.5, 5.5 and 7.5; 9.5 would come too near the end. A curve no longer than twice
    // outer gets no element.
    for (float s = outer; s + outer < length; s += step)
        arcPositions.push_back(s);
    size_t next = 0;
    float sum = 0.0f;
    const std::vector<CORVAPt>& p = smoothed.m_vPoints;
    for (size_t j = 0; j + 1 < p.size() && next < arcPositions.size(); ++j) {
        // sum is the curve length up to the end of segment j. Once it passes the wanted position,
        // the point is found by going back from that end: with sum = 1.75 and s = 1.5 it lies 0.25
        // before p[j + 1].
        const float seg[3] = {p[j + 1].x - p[j].x, p[j + 1].y - p[j].y, p[j + 1].z - p[j].z};
        sum += std::sqrt(Dot(seg, seg));
        const float s = arcPositions[next];
        if (!(sum > s))
            continue;
        float u[3] = {-seg[0], -seg[1], -seg[2]};
        m_pMathCore->Normalize(u[0], u[1], u[2]);
        const float back = sum - s;
        float position[3] = {p[j + 1].x + u[0] * back, p[j + 1].y + u[1] * back, p[j + 1].z + u[2] * back};
        // The normalized sum of both end normals gives their mean direction. SampleRing turns its
        // section planes about this normal, so it sets the ring's axis.
        float normal[3] = {p[j].nx + p[j + 1].nx, p[j].ny + p[j + 1].ny, p[j].nz + p[j + 1].nz};
        m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
        positions.AddPoint(CORVAPt::At(position, 0, normal));
        ++next;
    }
    positions.ComputeBoundingBox();
}

void CCastRetentionAreaTZ::BuildElement(CObjTriMesh& surface, const CORVAPt& placement, CObjTriMesh& element)
{
    std::vector<CORVAPt> slots;
    // The path runs midway through the wall, between the hole's edge at rh and the outer radius 2
    // rx + rh.
    SampleRing(surface, placement, m_fXRadius + m_fHoleRadius, slots);
    CObjPtCloud ring;
    ring.ReservePoints(RingSlots);
    // Slots without a point are skipped and the order of the others is kept, so the closed path
    // bridges a gap with a straight piece.
    for (const CORVAPt& slot : slots)
        if (slot.tag >= 0)
            ring.AddPoint(slot);
    ring.ComputeBoundingBox();
    SweepRing(ring, m_fXRadius, m_fYRadius, element);
}

void CCastRetentionAreaTZ::SampleRing(CObjTriMesh& surface, const CORVAPt& placement, float limit,
                                      std::vector<CORVAPt>& slots)
{
    const float point[3] = {placement.x, placement.y, placement.z};
    const float n[3] = {placement.nx, placement.ny, placement.nz};
    float perp[3] = {0.0f, 0.0f, 0.0f};
    m_pMathCore->ComputePerpendicularVector(n, perp);
    const float angleStep = static_cast<float>(M_PI) / static_cast<float>(SectionPlanes);
    // Half a turn is enough, because each plane yields two opposite points. If there were 18
    // planes, they would stand 10 degrees apart and plane 0 would fill slots 0 and 18.
    slots.assign(RingSlots, CORVAPt());
    for (CORVAPt& slot : slots)
        slot.tag = -1;
        // Each iteration writes only its two slots; the surface, its adjacency
        // and its grid are only read.
#pragma omp parallel for schedule(static) num_threads(std::min(omp_get_num_procs(), omp_get_max_threads()))
    for (int i = 0; i < SectionPlanes; ++i) {
        // Rodrigues' rotation of perp about n by i steps, in double precision.
        const double angle = static_cast<double>(static_cast<float>(i) * angleStep);
        // m is the normal of the section plane. It stays perpendicular to n while turning, so each
        // plane contains the direction of n and cuts the surface outward from the centre on both
        // sides.
        const double c = std::cos(angle), s = std::sin(angle);
        const double k[3] = {n[0], n[1], n[2]};
        const double v[3] = {perp[0], perp[1], perp[2]};
        const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        float m[3];
        for (int d = 0; d < 3; ++d)
            m[d] = static_cast<float>(v[d] * c + kxv[d] * s + k[d] * kv * (1.0 - c));
        SampleSection(surface, point, m, n, limit, slots[static_cast<size_t>(i)],
                      slots[static_cast<size_t>(i + SectionPlanes)]);
    }
}

// Follows the surface both ways from the point nearest the centre, so that the ring's radius is
// measured along the surface rather than through space. On failure both slots keep the tag -1 and
// the ring lacks these two points; if one arm fails, the other is dropped too.
int CCastRetentionAreaTZ::SampleSection(CObjTriMesh& surface, const float* point, const float* m, const float* n,
                                        float limit, CORVAPt& a, CORVAPt& b)
{
    a.tag = -1;
    b.tag = -1;
    float foot[3];
    const CORVAMeshTri* tri = surface.FindClosestPoint(point, FootSearchDistance, foot);
    if (!tri)
        return Failure;
    const int t = surface.GetTriangleIndex(tri);
    float centroid[3];
    surface.GetTriangleCenter(t, centroid);
    float origin[3];
    for (int d = 0; d < 3; ++d)
        origin[d] = foot[d] + (centroid[d] - foot[d]) * kFootShift;
    const int32_t v[3] = {tri->i0, tri->i1, tri->i2};
    const float dist[3] = {PlaneDistance(surface, v[0], origin, m), PlaneDistance(surface, v[1], origin, m),
                           PlaneDistance(surface, v[2], origin, m)};
    // A vertex exactly on the plane has no side, and the edge tests below need a sign for each
    // corner.
    if (dist[0] == 0.0f || dist[1] == 0.0f || dist[2] == 0.0f)
        return Failure;
    const bool e01 = dist[0] * dist[1] < 0.0f;
    const bool e02 = dist[0] * dist[2] < 0.0f;
    const bool e12 = dist[1] * dist[2] < 0.0f;
    // The first-named crossed edge feeds polyline 1, the second polyline 2.
    int edges[2][2];
    // The origin lies inside the triangle, so the plane normally cuts two of its three edges. With
    // distances 2, -1 and -3 these are 0-1 and 0-2, which share the vertex standing alone on its
    // side.
    if (e01 && e02 && !e12) {
        edges[0][0] = 0, edges[0][1] = 1, edges[1][0] = 0, edges[1][1] = 2;
    } else if (e01 && e12 && !e02) {
        edges[0][0] = 0, edges[0][1] = 1, edges[1][0] = 1, edges[1][1] = 2;
    } else if (e02 && e12 && !e01) {
        edges[0][0] = 0, edges[0][1] = 2, edges[1][0] = 1, edges[1][1] = 2;
    } else {
        return Failure;
    }
    SectionPolyline polylines[2];
    for (int k = 0; k < 2; ++k) {
        const int ia = edges[k][0], ib = edges[k][1];
        polylines[k].points.push_back({origin[0], origin[1], origin[2]});
        polylines[k].points.push_back(EdgeCrossing(surface, v[ia], v[ib], dist[ia], dist[ib]));
        // This may be -1 when the foot triangle lies at a border; WalkSection then returns at once
        // and the arm keeps its two points.
        const int next = NeighbourAcross(surface, t, v[ia], v[ib]);
        if (!WalkSection(surface, *m_pMathCore, next, v[ia], v[ib], dist[ia], dist[ib], origin, m, limit, polylines[k]))
            return Failure;
    }
    float c[3];
    m_pMathCore->CrossProduct(n, m, c);
    m_pMathCore->Normalize(c[0], c[1], c[2]);
    const std::array<float, 3>& second = polylines[0].points[1];
    const float towards[3] = {second[0] - origin[0], second[1] - origin[1], second[2] - origin[2]};
    // Which arm came first depends on the triangle's corner order, so the sides are sorted by n x
    // m instead. With n along z and m along x, a lies towards -y and b towards +y. As m turns, the
    // a points sweep one half of the circle and the b points go on with the other; without this
    // the path would jump from side to side.
    const bool firstIsA = Dot(towards, c) < 0.0f;
    CObjPtCloud lines[2];
    for (int k = 0; k < 2; ++k) {
        lines[k].ReservePoints(static_cast<int>(polylines[k].points.size()));
        for (const auto& q : polylines[k].points)
            lines[k].AddPoint(CORVAPt::At(q.data()));
    }
    GetSectionEndPoint(surface, lines[firstIsA ? 0 : 1], limit, n, a);
    GetSectionEndPoint(surface, lines[firstIsA ? 1 : 0], limit, n, b);
    return Success;
}

void CCastRetentionAreaTZ::GetSectionEndPoint(CObjTriMesh& surface, const CObjPtCloud& polyline, float limit,
                                              const float* fallbackNormal, CORVAPt& end)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const size_t k = p.size() - 1;
    float total = 0.0f;
    for (size_t j = 0; j < k; ++j) {
        const float seg[3] = {p[j + 1].x - p[j].x, p[j + 1].y - p[j].y, p[j + 1].z - p[j].z};
        total += std::sqrt(Dot(seg, seg));
    }
    float u[3] = {p[k].x - p[k - 1].x, p[k].y - p[k - 1].y, p[k].z - p[k - 1].z};
    m_pMathCore->Normalize(u[0], u[1], u[2]);
    // Sets the end at the length limit, measured along the arm, on the line of its last segment.
    // With limit 2.5 and total 2.75 it steps back 0.25; a total below the limit extends the arm
    // instead.
    const float along = limit - total;
    const float position[3] = {p[k].x + u[0] * along, p[k].y + u[1] * along, p[k].z + u[2] * along};
    const float last[3] = {p[k].x, p[k].y, p[k].z};
    float foot[3];
    // The search starts from the arm's last surface point, not from the computed end, which may
    // lie off the mesh. If no triangle is near enough, the centre's normal is used.
    const CORVAMeshTri* tri = surface.FindClosestPoint(last, kEndNormalSearch, foot);
    float normal[3] = {fallbackNormal[0], fallbackNormal[1], fallbackNormal[2]};
    if (tri) {
        normal[0] = tri->nx;
        normal[1] = tri->ny;
        normal[2] = tri->nz;
    }
    end = CORVAPt::At(position, 1, normal);
}

// Leaves an empty element when the ring or the profile has no points. Otherwise the ring's points
// must come in order around the hole, since they are joined in that order and the last one to the
// first.
void CCastRetentionAreaTZ::SweepRing(CObjPtCloud& ring, float xRadius, float yRadius, CObjTriMesh& element)
{
    element.Clear();
    const int count = ring.GetNumPoints();
    const int profileCount = m_EllipseProfile.GetNumPoints();
    if (count == 0 || profileCount == 0) {
        element.ComputeBoundingBox();
        return;
    }
    CObjPtCloud path;
    path.ReservePoints(count);
    const float lift = xRadius * kPathLiftShare;
    for (const CORVAPt& q : ring.m_vPoints) {
        CORVAPt lifted = q;
        lifted.x += q.nx * lift;
        lifted.y += q.ny * lift;
        lifted.z += q.nz * lift;
        path.AddPoint(lifted);
    }
    CObjPtCloud profile;
    profile = m_EllipseProfile;
    // The profile's x runs across the wall and its y along the surface normal, so xRadius sets the
    // wall's half width and yRadius its height.
    for (CORVAPt& q : profile.m_vPoints) {
        q.x *= xRadius;
        q.y *= yRadius;
    }
    CORVASmoother smoother;
    smoother.SmoothPolyline(path, kMeanMode, kPathHalfWidth, 1, path, kSmoothIterations, kNoStepLimit);
    smoother.SmoothPolylineNormals(path, kMeanMode, kPathNormalHalfWidth, 1, path, kSmoothIterations, kNoStepLimit);
    element.ReserveTrianglesAndPoints(2 * profileCount * count, profileCount * count);
    // The sweep must come before the join: it only lays down vertices, and JoinRings addresses
    // them by their position in the mesh.
    SweepProfile(path, profile, element);
    JoinRings(element, count, profileCount);
}

// Adds one copy of the profile per path point, in path order. JoinRings relies on this layout,
// where vertex j of cross-section i has the index profile size * i + j.
void CCastRetentionAreaTZ::SweepProfile(const CObjPtCloud& path, const CObjPtCloud& profile, CObjTriMesh& tube)
{
    const int count = path.GetNumPoints();
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud source;
    source.m_vPoints = profile.m_vPoints;
    CObjPtCloud placed;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    const float yAxis[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < count; ++i) {
        // The neighbours wrap around, so the first and last points also get a tangent from both
        // sides and the seam looks like the rest of the ring.
        const CORVAPt& before = path.m_vPoints[static_cast<size_t>((i + count - 1) % count)];
        const CORVAPt& after = path.m_vPoints[static_cast<size_t>((i + 1) % count)];
        const CORVAPt& here = path.m_vPoints[static_cast<size_t>(i)];
        float tangent[3] = {after.x - before.x, after.y - before.y, after.z - before.z};
        m_pMathCore->Normalize(tangent[0], tangent[1], tangent[2]);
        const float target[3] = {here.x, here.y, here.z};
        const float normal[3] = {here.nx, here.ny, here.nz};
        float R[9], t[3];
        // Turns the profile's z axis into the path's tangent and its y axis towards the surface
        // normal. Each placement starts from the unmoved source, so rounding does not build up
        // around the ring.
        m_pMathCore->ComputeTransformBetweenAxisPairs(origin, target, zAxis, tangent, yAxis, normal, R, t);
        cloudFunc.TransformCloud(source, placed, R, t);
        for (const CORVAPt& q : placed.m_vPoints)
            tube.AddVertex(q);
    }
}

// Expects exactly rings * ringPoints vertices in the order SweepProfile adds them. Both indices
// wrap, which closes the profile as well as the ring and leaves no end caps to build.
void CCastRetentionAreaTZ::JoinRings(CObjTriMesh& tube, int rings, int ringPoints)
{
    const int K = ringPoints;
    for (int i = 0; i < rings; ++i) {
        const int i2 = (i + 1) % rings;
        for (int j = 0; j < K; ++j) {
            const int j2 = (j + 1) % K;
            // Two triangles fill the quad between neighbouring cross-sections. With K = 4 and 3
            // rings, i = 2 and j = 3 give (11, 8, 3) and (3, 8, 0), back at the first ring. They
            // run along their shared edge in opposite directions, so they face the same way;
            // reversing the profile's point order would turn the whole tube inside out.
            tube.m_vTriangles.emplace_back(K * i + j, K * i + j2, K * i2 + j);
            tube.m_vTriangles.emplace_back(K * i2 + j, K * i + j2, K * i2 + j2);
        }
    }
    tube.ComputeBoundingBox();
    tube.UpdateNormals(false);
}
