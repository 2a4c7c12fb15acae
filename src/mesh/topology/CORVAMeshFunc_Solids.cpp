// Simple solids built from scratch: a sphere subdivided from an icosahedron,
// the upper half of such a sphere and a capsule (rounded rod) made of two
// half spheres joined by a banded cylinder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

const float Origin[3] = {0.0f, 0.0f, 0.0f};
// Subdivision steps of the rod's caps (and of the sphere that replaces a rod of zero length).
constexpr int RodCapSubdivisions = 4;
// Points this far below the equator (on the unit sphere) belong to the lower half.
constexpr float BelowEquator = -0.001f;

bool IsFinite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Zero, negative, infinite and NaN radii are refused; the comparison alone would let infinity
// through.
bool IsUsableRadius(float radius) { return std::isfinite(radius) && radius > 0.0f; }

CORVAPt UnitPoint(float x, float y, float z)
{
    // Sets the position and nothing else; the coordinates are not normalized here, and
    // CreateRoundedRod also uses it for points off the unit sphere.
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Packs a into the upper and b into the lower 32 bits, so (1, 2) gives 4294967298 and differs from
// (2, 1). Callers must therefore agree on an order; here the smaller index goes first.
uint64_t EdgeKey(int32_t a, int32_t b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Expects points relative to the origin, since the scaling happens before the shift. Caches and
// normals are left to the caller.
void ScaleAndMove(CObjTriMesh& mesh, const float* centre, float radius)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = centre[0] + radius * p.x;
        p.y = centre[1] + radius * p.y;
        p.z = centre[2] + radius * p.z;
    }
}

}   // namespace

// Returns 0, or -1 with the mesh already emptied when an argument is refused. A negative
// subdivision count passes the check and gives the plain icosahedron.
int CORVAMeshFunc::CreateIcosphere(const float* centre, float radius, int32_t subdivisions, CObjTriMesh& mesh)
{
    mesh.Clear();
    if (!IsFinite3(centre) || !IsUsableRadius(radius) || subdivisions > MaxSphereSubdivisions)
        return -1;

    const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
    // The length shared by the twelve corners, about 1.902; dividing by it puts them on the unit
    // sphere.
    const float s = std::sqrt(1.0f + phi * phi);
    const float corners[12][3] = {{phi, 1, 0}, {-phi, 1, 0}, {phi, -1, 0}, {-phi, -1, 0},
                                  {1, 0, phi}, {1, 0, -phi}, {-1, 0, phi}, {-1, 0, -phi},
                                  {0, phi, 1}, {0, -phi, 1}, {0, phi, -1}, {0, -phi, -1}};
    const int32_t faces[20][3] = {{0, 8, 4}, {1, 10, 7}, {2, 9, 11}, {7, 3, 1},  {0, 5, 10}, {3, 9, 6},  {3, 11, 9},
                                  {8, 6, 4}, {2, 4, 9},  {3, 7, 11}, {4, 2, 0},  {9, 4, 6},  {2, 11, 5}, {0, 10, 8},
                                  {5, 0, 2}, {10, 5, 7}, {1, 6, 8},  {1, 8, 10}, {6, 1, 3},  {11, 7, 5}};
    const int steps = std::max(subdivisions, 0);
    // Each step turns one triangle into four, and a closed sphere mesh with T triangles has T / 2
    // + 2 points. Two steps give 20 * 16 = 320 triangles and 162 points.
    const int64_t finalTriangles = int64_t{20} << (2 * steps);
    mesh.ReserveTrianglesAndPoints(static_cast<int>(finalTriangles), static_cast<int>(finalTriangles / 2 + 2));
    for (const auto& c : corners)
        mesh.m_vPoints.push_back(UnitPoint(c[0] / s, c[1] / s, c[2] / s));
    for (const auto& f : faces)
        mesh.m_vTriangles.emplace_back(f[0], f[1], f[2]);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Pts: %d, tris: %d\n", mesh.GetNumPoints(), mesh.GetNumTriangles());

    std::unordered_map<uint64_t, int32_t> midpoints;
    for (int step = 0; step < steps; ++step) {
        midpoints.clear();
        const size_t nT = mesh.m_vTriangles.size();
        // A closed triangle mesh has 1.5 edges per triangle, so this leaves room for the midpoints
        // without rehashing.
        midpoints.reserve(nT * 2);
        // Each edge of the closed, consistently oriented mesh runs upwards in exactly one triangle.
        for (size_t t = 0; t < nT; ++t) {
            const CORVAMeshTri tri = mesh.m_vTriangles[t];
            for (int k = 0; k < 3; ++k) {
                const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
                if (b < a)
                    continue;
                const CORVAPt& pa = mesh.m_vPoints[static_cast<size_t>(a)];
                const CORVAPt& pb = mesh.m_vPoints[static_cast<size_t>(b)];
                float x = (pa.x + pb.x) / 2.0f, y = (pa.y + pb.y) / 2.0f, z = (pa.z + pb.z) / 2.0f;
                // The middle of a chord lies inside the sphere; normalizing pushes it out to the
                // surface. This works only while the mesh is still the unit sphere about the
                // origin.
                m_pMathCore->Normalize(x, y, z);
                // The index is read before the push, so it is the place the new point is about to
                // take.
                midpoints[EdgeKey(a, b)] = mesh.GetNumPoints();
                mesh.m_vPoints.push_back(UnitPoint(x, y, z));
            }
        }
        // Sorts the two corners to match the stored keys, so both triangles on an edge get the
        // same midpoint. An edge that was not stored makes at() throw.
        auto midpoint = [&midpoints](int32_t a, int32_t b) {
            return midpoints.at(EdgeKey(std::min(a, b), std::max(a, b)));
        };
        // The bound nT was taken before anything was appended, so the new triangles wait for the
        // next step. The middle triangle replaces the old one and three corner triangles are
        // added, with the winding kept: 20 become 80.
        for (size_t t = 0; t < nT; ++t) {
            // A copy, because emplace_back may move the triangle array while the corners are still
            // needed.
            const CORVAMeshTri tri = mesh.m_vTriangles[t];
            const int32_t a = tri.i0, b = tri.i1, c = tri.i2;
            const int32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            mesh.m_vTriangles.emplace_back(a, ab, ca);
            mesh.m_vTriangles.emplace_back(b, bc, ab);
            mesh.m_vTriangles.emplace_back(c, ca, bc);
            mesh.m_vTriangles[t] = CORVAMeshTri(ab, bc, ca);
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("Pts: %d, tris: %d\n", mesh.GetNumPoints(), mesh.GetNumTriangles());
    }

    ScaleAndMove(mesh, centre, radius);
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}

// Builds a full unit sphere, turns it, drops the lower half and scales the rest last. The result
// is open at the height of the centre, with its pole towards +z. Subdivision counts below 2 are
// raised to 2.
int CORVAMeshFunc::CreateHemisphere(const float* centre, float radius, int32_t subdivisions, CObjTriMesh& mesh)
{
    mesh.Clear();
    if (!IsFinite3(centre) || !IsUsableRadius(radius) || subdivisions > MaxSphereSubdivisions)
        return -1;
    if (CreateIcosphere(Origin, 1.0f, std::max(subdivisions, 2), mesh) != 0)
        return -1;

    // Turn icosahedron vertex 8 to the pole: the ring halfway to the opposite
    // vertex then lies on the equator, made of subdivision points.
    const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
    float u[3] = {0.0f, phi, 1.0f};
    m_pMathCore->Normalize(u[0], u[1], u[2]);
    const float v0[3] = {phi, 1.0f, 0.0f};
    // The cross product of the pole direction and vertex 0 is perpendicular to both; crossing it
    // with u again completes a right-handed frame whose z axis is u.
    float yAxis[3] = {u[1] * v0[2] - u[2] * v0[1], u[2] * v0[0] - u[0] * v0[2], u[0] * v0[1] - u[1] * v0[0]};
    m_pMathCore->Normalize(yAxis[0], yAxis[1], yAxis[2]);
    const float xAxis[3] = {yAxis[1] * u[2] - yAxis[2] * u[1], yAxis[2] * u[0] - yAxis[0] * u[2],
                            yAxis[0] * u[1] - yAxis[1] * u[0]};
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, 1.0f, 0.0f}, ez[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // Both frames share the origin, so this is a pure rotation that takes u to +z.
    m_pMathCore->ComputeTransformBetweenFrames(Origin, Origin, xAxis, ex, yAxis, ey, u, ez, R, t);
    TransformCopyParallel(mesh, mesh, R, t);

    // The small tolerance keeps equator points that rounding has put slightly below zero. It is
    // meant for radius 1, which is why the scaling comes later.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = p.z < BelowEquator ? -1 : 0;
    // One corner below the equator is enough to drop a triangle, so the remaining border runs
    // along the equator points.
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        const bool below = mesh.m_vPoints[static_cast<size_t>(tri.i0)].tag == -1 ||
                           mesh.m_vPoints[static_cast<size_t>(tri.i1)].tag == -1 ||
                           mesh.m_vPoints[static_cast<size_t>(tri.i2)].tag == -1;
        tri.tag = below ? -1 : 0;
    }
    mesh.PurgeDeletedTriangles();

    ScaleAndMove(mesh, centre, radius);
    mesh.ComputeBoundingBox();
    return 0;
}

// The rod is built along z, with the upper cap's centre at the origin and the lower one's at -d,
// and is moved into place at the end. The caps' rims are joined by rows of triangles that reuse
// the rim points, so the surface is closed without duplicate points.
int CORVAMeshFunc::CreateRoundedRod(const float* first, const float* second, float radius, CObjTriMesh& mesh)
{
    mesh.Clear();
    if (!IsFinite3(first) || !IsFinite3(second) || !IsUsableRadius(radius))
        return -1;
    float axis[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
    const float d = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Without a direction there is no cylinder; both caps close into one sphere.
    if (d == 0.0f || m_pMathCore->Normalize(axis[0], axis[1], axis[2]) != 0)
        return CreateIcosphere(first, radius, RodCapSubdivisions, mesh);

    CObjTriMesh cap;
    if (CreateHemisphere(Origin, radius, RodCapSubdivisions, cap) != 0)
        return -1;

    // The lower cap: the upper one mirrored in z, still oriented outwards.
    CORVAEditFunc().FlipMeshCoordinates(cap, mesh, 0, 0, 1);
    for (CORVAPt& p : mesh.m_vPoints)
        p.z -= d;
    // Taken before the upper cap is appended: its points follow at offset n. Point k of the lower
    // cap and point n + k are mirror images, which the last band relies on.
    const int32_t n = mesh.GetNumPoints();

    mesh.RebuildMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshBoundaries boundaries;
    const int nLoops = boundaries.GetPartBoundaries(mesh, loops);
    // The first loop is taken as the rim and the others are deleted here, as the loops belong to
    // the caller.
    std::unique_ptr<CObjPtCloud> rim(nLoops > 0 ? loops[0] : nullptr);
    for (size_t i = 1; i < loops.size(); ++i)
        delete loops[i];
    loops.clear();
    if (!rim || rim->GetNumPoints() < 3) {
        mesh.Clear();
        return -1;
    }
    std::vector<CORVAPt>& ring = rim->m_vPoints;
    // Neighbouring triangles must run their common edge in opposite directions. The bands run
    // along the lower rim from a to b, so the ring has to go against the cap's own border
    // direction.
    std::reverse(ring.begin(), ring.end());
    // A rim point arrives with an edge code, 3 * triangle + corner, and is given the point index
    // instead: code 7 means corner 1 of triangle 2.
    for (CORVAPt& p : ring)
        p.tag = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)].Corner(p.tag % 3);
    const int32_t m = static_cast<int32_t>(ring.size());

    mesh.AppendMesh(cap);

    double rimLength = 0.0;
    for (int32_t j = 0; j < m; ++j) {
        const CORVAPt& a = ring[static_cast<size_t>(j)];
        const CORVAPt& b = ring[static_cast<size_t>((j + 1) % m)];
        rimLength += std::sqrt(
            static_cast<double>((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z)));
    }
    const double meanEdge = rimLength / m;
    // The number of bands makes them about as high as a rim edge is long. With d = 10 and a mean
    // edge of 3 there are 3 bands of height 3.33; a very short rod still gets one.
    const int64_t bands = std::llround(static_cast<double>(d) / meanEdge);
    const int32_t h = bands > 0 ? static_cast<int32_t>(bands) : 1;
    const float step = d / static_cast<float>(h);

    std::vector<int32_t> lower(static_cast<size_t>(m)), upper(static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j)
        lower[static_cast<size_t>(j)] = ring[static_cast<size_t>(j)].tag;
    for (int32_t i = 0; i < h; ++i) {
        // Bands below the last create a new row of points; the last one ends on the upper cap's
        // rim. With a single band no point is added.
        if (i < h - 1) {
            for (int32_t j = 0; j < m; ++j) {
                // Heights are measured from the rim, not from the previous row, so rounding errors
                // do not add up.
                CORVAPt p = UnitPoint(ring[static_cast<size_t>(j)].x, ring[static_cast<size_t>(j)].y,
                                      ring[static_cast<size_t>(j)].z + static_cast<float>(i + 1) * step);
                upper[static_cast<size_t>(j)] = mesh.GetNumPoints();
                mesh.m_vPoints.push_back(p);
            }
        } else {
            for (int32_t j = 0; j < m; ++j)
                upper[static_cast<size_t>(j)] = n + ring[static_cast<size_t>(j)].tag;
        }
        for (int32_t j = 0; j < m; ++j) {
            const size_t a = static_cast<size_t>(j), b = static_cast<size_t>((j + 1) % m);
            // Two triangles fill each quad between the rows; the modulo in b closes the ring after
            // the last point.
            mesh.m_vTriangles.emplace_back(lower[a], lower[b], upper[b]);
            mesh.m_vTriangles.emplace_back(lower[a], upper[b], upper[a]);
        }
        lower.swap(upper);
    }

    rim.reset();
    // The edges were built when the mesh held just the lower cap, so they no longer match its
    // triangles.
    mesh.DeleteMeshEdges();
    mesh.UpdateNormals(false);

    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    const float lowerCentre[3] = {0.0f, 0.0f, -d};
    float R[9], t[3];
    // Brings the lower cap's centre to first and the z axis onto the rod's direction, so the upper
    // centre lands on second.
    m_pMathCore->ComputeAlignmentTransform(lowerCentre, first, zAxis, axis, R, t, false);
    TransformCopyParallel(mesh, mesh, R, t);
    return 0;
}
