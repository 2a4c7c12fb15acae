// The vertex-removal decimator: the tolerance contract checked by brute
// force, topology kept on closed shapes, the same mesh on any thread count, the
// vertex classes, the edge cases of its rules, and a failure or cancel in one
// slab leaving the output as it was.

#include "objects/CORVAMeshDecimation.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/CCancelException.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MeshCheck;

// Every vertex gets its index as colour, so that result vertices can be
// traced back to the source (the luminance rule is off in these runs).
CObjTriMesh Labelled(CObjTriMesh mesh)
{
    // The mesh comes in by value, so the caller's colours stay as they are. With labels in place,
    // SameMesh also compares which source vertex each result vertex came from.
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].colour = static_cast<uint32_t>(i);
    return mesh;
}

// Runs one decimation on a fresh reducer, so no state passes from one run to the next. The result
// is 0 on success, otherwise Failed or Cancelled. A flag of 1 keeps the boundary vertices and 0
// lets them thin out; a maxEdge or luminance of 0 turns that limit off. Source and output may be
// the same mesh.
int Decimate(const CObjTriMesh& source, CObjTriMesh& output, float tolerance, int flag = 1, int threads = 1,
             float maxEdge = 0.0f, int passes = 3, uint8_t luminance = 0)
{
    CORVAMeshDecimation reducer;
    reducer.m_nThreads = threads;
    return reducer.Decimate(source, tolerance, flag, passes, maxEdge, luminance, output);
}

// The thread count for one scope: OpenMP's and the mesh loops' (which the
// decimation also takes as its default).
class ScopedThreads {
public:
    explicit ScopedThreads(int threads) : m_saved(omp_get_max_threads())
    {
        // Both settings are needed, because a test that relies on defaults must see the same count
        // whichever of the two is read.
        omp_set_num_threads(threads);
        orvena::objects::SetMeshLoopThreadOverride(threads);
    }
    ~ScopedThreads()
    {
        omp_set_num_threads(m_saved);
        // The override is cleared to 0, not put back to an earlier value, while OpenMP's count is
        // restored. The scopes are therefore used one after another and not nested.
        orvena::objects::SetMeshLoopThreadOverride(0);
    }
    // A copy would run the destructor a second time and reset the thread counts while the first
    // object is still in scope.
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    int m_saved;
};

// Compares exactly and in order: a rounding difference in one coordinate, a renumbered vertex or a
// rotated triangle makes two meshes differ. Normals and tags are not looked at, so a test that
// cares about them has to check them itself.
bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    // Equal sizes have to be settled first, since the loops index both meshes with one counter.
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.colour != q.colour)
            return false;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &s = a.m_vTriangles[t], &u = b.m_vTriangles[t];
        if (s.i0 != u.i0 || s.i1 != u.i1 || s.i2 != u.i2)
            return false;
    }
    return true;
}

// Distance from P to the closed triangle ABC, in double precision: the plane
// distance when the foot lies inside, else the nearest edge.
double PointTriangleDistance(const CORVAPt& P, const CORVAPt& A, const CORVAPt& B, const CORVAPt& C)
{
    auto sub = [](const CORVAPt& p, const CORVAPt& q) {
        // Widening the first operand makes the whole subtraction run in double, so nearby float
        // coordinates lose nothing further here.
        return std::array<double, 3>{double(p.x) - q.x, double(p.y) - q.y, double(p.z) - q.z};
    };
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    auto segment = [&](const CORVAPt& p, const CORVAPt& a, const CORVAPt& b) {
        const auto ab = sub(b, a), ap = sub(p, a);
        const double l2 = dot(ab, ab);
        // Clamping t to 0..1 keeps the nearest point on the segment. A zero-length edge would
        // divide by zero, so it takes t = 0 and measures to its single point.
        const double t = l2 > 0.0 ? std::clamp(dot(ap, ab) / l2, 0.0, 1.0) : 0.0;
        const std::array<double, 3> d = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
        return std::sqrt(dot(d, d));
    };
    const auto n = cross(sub(B, A), sub(C, A));
    const double n2 = dot(n, n);
    // A triangle without area has no normal to project along; it skips the plane step and is
    // measured by its edges.
    if (n2 > 0.0) {
        const auto ap = sub(P, A);
        // The normal is not of unit length, so h counts in multiples of it. For A = (0, 0, 0), B =
        // (2, 0, 0), C = (0, 2, 0) the normal is (0, 0, 4) and n2 = 16; P = (0.5, 0.5, 3) gives h
        // = 12 / 16 = 0.75, a foot at z = 0 and the distance 0.75 * 4 = 3.
        const double h = dot(ap, n) / n2;
        const std::array<double, 3> foot = {P.x - h * n[0], P.y - h * n[1], P.z - h * n[2]};
        auto side = [&](const CORVAPt& a, const CORVAPt& b) {
            const std::array<double, 3> fa = {foot[0] - a.x, foot[1] - a.y, foot[2] - a.z};
            return dot(cross(sub(b, a), fa), n);
        };
        // The sides are judged against the triangle's own normal, so the test works for either
        // winding. A foot exactly on an edge gives 0 and counts as inside.
        if (side(A, B) >= 0.0 && side(B, C) >= 0.0 && side(C, A) >= 0.0)
            return std::fabs(h) * std::sqrt(n2);
    }
    // With the foot outside the triangle, the nearest point of the closed triangle lies on its
    // border.
    return std::min({segment(P, A, B), segment(P, B, C), segment(P, C, A)});
}

// Largest distance of a source vertex from the result surface.
double WorstSourceDistance(const CObjTriMesh& source, const CObjTriMesh& result)
{
    // The measure goes one way, from the source vertices to the result, because the tolerance is
    // promised for removed vertices. Each vertex is tried against each result triangle, which is
    // slow but shares no shortcut with the code under test.
    double worst = 0.0;
    for (const CORVAPt& p : source.m_vPoints) {
        // If the result has no triangles this start value remains and is returned, so a mesh
        // reduced to nothing fails the tolerance check instead of passing it.
        double best = 1e30;
        for (const CORVAMeshTri& t : result.m_vTriangles)
            best = std::min(best, PointTriangleDistance(p, result.m_vPoints[t.i0], result.m_vPoints[t.i1],
                                                        result.m_vPoints[t.i2]));
        worst = std::max(worst, best);
    }
    return worst;
}

// Longest edge of the result that the (labelled) source does not have.
double LongestNewEdge(const CObjTriMesh& source, const CObjTriMesh& result)
{
    // Edges are keyed by the colours of their ends, smaller first, so direction does not matter.
    // This works only if colours are source indices, as Labelled sets them: result vertices are
    // renumbered, but their colours still name the source vertices.
    std::set<std::pair<uint32_t, uint32_t>> old;
    for (const CORVAMeshTri& t : source.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = source.m_vPoints[t.Corner(k)].colour, b = source.m_vPoints[t.Corner((k + 1) % 3)].colour;
            old.insert({std::min(a, b), std::max(a, b)});
        }
    double longest = 0.0;
    for (const CORVAMeshTri& t : result.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = result.m_vPoints[t.Corner(k)];
            const CORVAPt& q = result.m_vPoints[t.Corner((k + 1) % 3)];
            // An edge already in the source may be longer than the limit, which binds only the
            // edges that a removal creates.
            if (old.count({std::min(p.colour, q.colour), std::max(p.colour, q.colour)}))
                continue;
            const double d = std::sqrt(double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) +
                                       double(p.z - q.z) * (p.z - q.z));
            longest = std::max(longest, d);
        }
    return longest;
}

struct ShapeCase {
    const char* name;
    // A maker instead of a mesh, so that a shape is built only when a test reaches it.
    std::function<CObjTriMesh()> make;
    float tolerance;
    int flag;
    float maxEdge;
    // Whether the test asks for a closed result with the Euler characteristic of the source.
    bool closed;
};

std::vector<ShapeCase> Shapes()
{
    using namespace orvena::test;
    // The closed shapes have no boundary for the flag to act on and run with 1. The two open ones
    // run with 0, so that their borders are reduced and put under the tolerance check as well.
    return {
        {"noisy sphere", [] { return MakeNoisySphere(16, 32, 10.0f, 0.01f); }, 0.3f, 1, 0.0f, true},
        {"torus", [] { return MakeTorus(32, 16, 10.0f, 3.0f); }, 0.3f, 1, 0.0f, true},
        {"cube with noisy faces", [] { return MakeNoisyCube(10, 10.0f, 0.002f); }, 0.01f, 1, 0.0f, true},
        {"icosphere, edges at most 2", [] { return MakeIcosphere(4, 10.0f); }, 0.1f, 1, 2.0f, true},
        {"dome, free rim", [] { return MakeHemisphere(16, 48, 10.0f); }, 0.25f, 0, 0.0f, false},
        {"flat grid, free border, edges at most 3", [] { return MakeGrid(12, 10); }, 0.01f, 0, 3.0f, false},
    };
}

TEST(CORVAMeshDecimation, EveryRemovedVertexStaysWithinTheToleranceAndClosedShapesStayClosed)
{
    for (const ShapeCase& c : Shapes()) {
        const CObjTriMesh source = Labelled(c.make());
        const MeshCheck before = CheckMesh(source);
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            CObjTriMesh result;
            ASSERT_EQ(Decimate(source, result, c.tolerance, c.flag, threads, c.maxEdge), 0);
            // Without a required reduction, a decimator that simply copied its input would pass
            // the checks below.
            EXPECT_LT(result.GetNumTriangles(), source.GetNumTriangles() * 3 / 4);
            // The slack covers float rounding in the decimator: a tolerance of 0.3 allows
            // 0.300031.
            EXPECT_LE(WorstSourceDistance(source, result), c.tolerance * 1.0001 + 1e-6);
            if (c.maxEdge > 0.0f) {
                EXPECT_LE(LongestNewEdge(source, result), c.maxEdge * 1.0001);
            }
            const MeshCheck after = CheckMesh(result);
            EXPECT_TRUE(after.indicesInRange && after.noDegenerate && after.edgeManifold && after.vertexManifold &&
                        after.oriented)
                << after.Describe();
            // Removed vertices must be gone from the point list too, not merely unreferenced.
            EXPECT_EQ(after.unusedVertices, 0);
            if (c.closed) {
                EXPECT_TRUE(before.closed);
                EXPECT_TRUE(after.closed) << after.Describe();
                // Being closed does not rule out a changed topology: a sphere has the
                // characteristic 2 and a torus 0, and both are closed.
                EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(result),
                          orvena::objects::ComputeEulerCharacteristic(source));
            }
            // Vertex normals are recomputed: unit length.
            for (const CORVAPt& p : result.m_vPoints)
                ASSERT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
        }
    }
}

TEST(CORVAMeshDecimation, OneThreadCountAlwaysGivesTheSameMesh)
{
    for (const ShapeCase& c : Shapes()) {
        const CObjTriMesh source = Labelled(c.make());
        for (int threads : {1, 3, 8, 16}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            CObjTriMesh first, second;
            // Two runs with identical settings: a result that depended on the order in which
            // threads finish could differ between them. Agreement between different thread counts
            // is tested separately below.
            ASSERT_EQ(Decimate(source, first, c.tolerance, c.flag, threads, c.maxEdge), 0);
            ASSERT_EQ(Decimate(source, second, c.tolerance, c.flag, threads, c.maxEdge), 0);
            EXPECT_TRUE(SameMesh(first, second));
        }
    }
    // A larger sphere, with many seam vertices on every slab boundary.
    const CObjTriMesh large = Labelled(orvena::test::MakeSphere(250, 240, 30.0f));
    CObjTriMesh first, second;
    ASSERT_EQ(Decimate(large, first, 0.01f, 0, 16), 0);
    ASSERT_EQ(Decimate(large, second, 0.01f, 0, 16), 0);
    EXPECT_LT(first.GetNumTriangles(), large.GetNumTriangles());
    EXPECT_TRUE(SameMesh(first, second));
}

// Meshes of a few thousand triangles, cut into the 16 slabs, which 2 and 16
// threads reduce side by side: the mesh is the same vertex for vertex and
// triangle for triangle as on one thread, whether the count is the
// decimation's own, OpenMP's or the mesh loops' default.
TEST(CORVAMeshDecimation, OneAndSixteenThreadsGiveTheSameMesh)
{
    using namespace orvena::test;
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float tolerance;
        int flag;
        float maxEdge;
        uint8_t luminance;
    };
    // The dome goes in without labels, because the luminance rule reads the very colours that
    // Labelled would overwrite.
    const Case cases[] = {
        {"noisy sphere", Labelled(MakeNoisySphere(40, 64, 10.0f, 0.01f)), 0.05f, 1, 0.0f, 0},
        {"cube with noisy faces", Labelled(MakeNoisyCube(20, 10.0f, 0.002f)), 0.01f, 1, 0.0f, 0},
        {"wavy sheet, free border, edges at most 1.5", Labelled(MakeWavyGrid(60, 50, 0.2f, 0.4f)), 0.02f, 0, 1.5f, 0},
        {"dome with a dark ring, luminance limit", MakeDomeWithDarkRing(48, 96, 10.0f, 16), 0.25f, 0, 0.0f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise of the test: should a shape maker start to return a smaller mesh,
        // this fails before the comparison loses its worth.
        ASSERT_GT(c.mesh.GetNumTriangles(), 2000);
        CObjTriMesh serial;
        {
            // The block ends the single-thread scope before the loop opens its own, as the scopes
            // must not overlap.
            ScopedThreads one(1);
            ASSERT_EQ(Decimate(c.mesh, serial, c.tolerance, c.flag, 1, c.maxEdge, 3, c.luminance), 0);
        }
        EXPECT_LT(serial.GetNumTriangles(), c.mesh.GetNumTriangles() * 3 / 4);
        for (int threads : {2, 16}) {
            ScopedThreads team(threads);
            CObjTriMesh parallel, byDefault;
            ASSERT_EQ(Decimate(c.mesh, parallel, c.tolerance, c.flag, threads, c.maxEdge, 3, c.luminance), 0);
            EXPECT_TRUE(SameMesh(parallel, serial)) << threads << " threads";
            // The reducer takes its default count when it is constructed, so it has to be created
            // while the scope is active. Unlike the run before it, this one does not set
            // m_nThreads.
            CORVAMeshDecimation reducer;
            EXPECT_EQ(reducer.m_nThreads, threads);
            ASSERT_EQ(reducer.Decimate(c.mesh, c.tolerance, c.flag, 3, c.maxEdge, c.luminance, byDefault), 0);
            EXPECT_TRUE(SameMesh(byDefault, serial)) << threads << " threads by default";
        }
    }
}

TEST(CORVAMeshDecimation, InPlaceGivesTheSameMeshAsIntoANewMesh)
{
    const CObjTriMesh source = Labelled(orvena::test::MakeNoisySphere(16, 32, 10.0f, 0.01f));
    for (int threads : {1, 8}) {
        CObjTriMesh separate;
        ASSERT_EQ(Decimate(source, separate, 0.05f, 1, threads), 0);
        // A fresh copy for each thread count, since the run overwrites it and the source is needed
        // again.
        CObjTriMesh inPlace = source;
        ASSERT_EQ(Decimate(inPlace, inPlace, 0.05f, 1, threads), 0);
        EXPECT_TRUE(SameMesh(inPlace, separate)) << "threads " << threads;
    }
}

// A keep mask: the vertices it marks are all in the result, the rest of the
// mesh still reduces, on one thread as on sixteen; a mask of zeros reduces
// exactly as no mask; a mask of another size fails and changes nothing.
TEST(CORVAMeshDecimation, AKeepMaskKeepsItsVerticesAndTheRestReduces)
{
    const CObjTriMesh source = Labelled(orvena::test::MakeNoisySphere(40, 64, 10.0f, 0.01f));
    // The limits match those of the plain run below (flag 0, three passes, edges at most 2);
    // otherwise the comparison with an empty or zero mask would prove nothing.
    const auto reduce = [&](const std::vector<uint8_t>& keep, int threads, CObjTriMesh& output) {
        ScopedThreads team(threads);
        CORVAMeshDecimation reducer;
        return reducer.Decimate(source, 0.05f, 0, 3, 2.0f, 0, output, keep);
    };
    CObjTriMesh plain;
    ASSERT_EQ(Decimate(source, plain, 0.05f, 0, 1, 2.0f), 0);
    // Shows that these settings remove more than half of the triangles without a mask, so a kept
    // vertex later on is due to the mask.
    ASSERT_LT(plain.GetNumTriangles(), source.GetNumTriangles() / 2);

    for (int threads : {1, 16}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CObjTriMesh empty, zeros;
        // An empty mask means no mask and is the one size other than the point count that is
        // accepted.
        ASSERT_EQ(reduce({}, threads, empty), 0);
        ASSERT_EQ(reduce(std::vector<uint8_t>(source.m_vPoints.size(), 0), threads, zeros), 0);
        EXPECT_TRUE(SameMesh(empty, plain));
        EXPECT_TRUE(SameMesh(zeros, plain));
    }

    // A cap of the sphere and a scattered set of single vertices kept.
    std::vector<uint8_t> keep(source.m_vPoints.size(), 0);
    // The cap is a connected region in which nothing may go, while every 97th vertex stands mostly
    // alone among removable neighbours.
    for (size_t v = 0; v < keep.size(); ++v)
        keep[v] = source.m_vPoints[v].z > 7.0f || v % 97 == 0 ? 1 : 0;
    const auto kept = static_cast<size_t>(std::count(keep.begin(), keep.end(), uint8_t{1}));
    ASSERT_GT(kept, 100u);
    CObjTriMesh serial;
    ASSERT_EQ(reduce(keep, 1, serial), 0);
    // The colours are source indices, so this set names the source vertices still present,
    // whatever their new numbers are.
    std::set<uint32_t> survivors;
    for (const CORVAPt& p : serial.m_vPoints)
        survivors.insert(p.colour);
    size_t others = 0;
    for (size_t v = 0; v < keep.size(); ++v)
        if (keep[v])
            EXPECT_EQ(survivors.count(static_cast<uint32_t>(v)), 1u) << "kept vertex " << v;
        else
            others += survivors.count(static_cast<uint32_t>(v));
    // Of the vertices the mask does not mark, fewer than half may remain; a mask that froze the
    // whole mesh would fail here.
    EXPECT_LT(others, (keep.size() - kept) / 2);
    EXPECT_LT(serial.GetNumTriangles(), source.GetNumTriangles() * 3 / 4);
    EXPECT_LE(WorstSourceDistance(source, serial), 0.05 * 1.0001 + 1e-6);
    const MeshCheck check = CheckMesh(serial);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
    CObjTriMesh parallel;
    ASSERT_EQ(reduce(keep, 16, parallel), 0);
    EXPECT_TRUE(SameMesh(parallel, serial));

    orvena::test::MonitorCapture log;
    CObjTriMesh output = orvena::test::MakeTetrahedron();
    // One entry short of the point count. The output starts as a tetrahedron, so a partial write
    // would show in the next check.
    EXPECT_EQ(reduce(std::vector<uint8_t>(source.m_vPoints.size() - 1, 1), 1, output), CORVAMeshDecimation::Failed);
    EXPECT_TRUE(SameMesh(output, orvena::test::MakeTetrahedron()));
    EXPECT_TRUE(log.Contains("Decimation: a keep mask of")) << log.Text();
}

// ---- vertex classes --------------------------------------------------------------------

// Vertices of the exact cube on a cube edge (two coordinates at a face) and at
// a corner (three).
int CountOnFaces(const CObjTriMesh& mesh, float size, int faces)
{
    int n = 0;
    for (const CORVAPt& p : mesh.m_vPoints) {
        // Counts the coordinates that lie exactly on 0 or size: three at a corner, two within an
        // edge, one within a face. The exact comparison needs a cube without noise and vertices
        // that are removed but not moved.
        int on = 0;
        for (float c : {p.x, p.y, p.z})
            on += (c == 0.0f || c == size);
        n += on == faces;
    }
    return n;
}

TEST(CORVAMeshDecimation, FeatureEdgesStayAsTriangleEdgesAndCornersStay)
{
    const CObjTriMesh cube = orvena::test::MakeNoisyCube(8, 4.0f, 0.0f);
    // Each of the 12 edges, cut into 8 parts, has 7 inner vertices, 84 in all; the 8 corners are
    // not among them, as they lie on three faces.
    ASSERT_EQ(CountOnFaces(cube, 4.0f, 2), 12 * 7);
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        CObjTriMesh result;
        ASSERT_EQ(Decimate(cube, result, 0.01f, 1, threads), 0);
        EXPECT_EQ(CountOnFaces(result, 4.0f, 3), 8);
        // Vertices on the edges go, and no face is bent: the volume stays.
        EXPECT_LT(CountOnFaces(result, 4.0f, 2), 12 * 7 / 2);
        EXPECT_NEAR(orvena::objects::ComputeVolume(result), 64.0f, 1e-3f);
        EXPECT_TRUE(CheckMesh(result).closed);
    }
    // The plain cube is all corners: nothing goes, whatever the tolerance.
    const CObjTriMesh corners = orvena::test::MakeCube(1.0f);
    CObjTriMesh result;
    ASSERT_EQ(Decimate(corners, result, 0.5f, 1, 1), 0);
    EXPECT_EQ(result.GetNumTriangles(), 12);
    EXPECT_EQ(result.GetNumPoints(), 8);
}

int RimVertices(const CObjTriMesh& mesh)
{
    int n = 0;
    // The rim of the dome lies at z = 0; the small margin allows for rounding in the coordinates.
    for (const CORVAPt& p : mesh.m_vPoints)
        n += std::fabs(p.z) < 1e-5f;
    return n;
}

TEST(CORVAMeshDecimation, BoundaryVerticesStayWithAFixedBoundaryAndThinOutWithout)
{
    const CObjTriMesh dome = orvena::test::MakeHemisphere(16, 48, 10.0f);
    ASSERT_EQ(RimVertices(dome), 48);
    CObjTriMesh fixed, free;
    ASSERT_EQ(Decimate(dome, fixed, 0.25f, 1, 8), 0);
    ASSERT_EQ(Decimate(dome, free, 0.25f, 0, 8), 0);
    EXPECT_EQ(RimVertices(fixed), 48);
    EXPECT_LT(RimVertices(free), 48);
    // A closed border loop needs at least three vertices.
    EXPECT_GE(RimVertices(free), 3);
    EXPECT_EQ(CheckMesh(fixed).boundaryEdges, 48);
    // In a closed loop there are as many edges as vertices, so equal counts show that the rim is
    // still in one piece and that no new hole has opened higher up.
    EXPECT_EQ(CheckMesh(free).boundaryEdges, RimVertices(free));

    // A flat rectangle loses its interior; its straight border runs thin out
    // only without a fixed boundary, and its four corners always stay.
    const CObjTriMesh grid = orvena::test::MakeGrid(10, 6);
    CObjTriMesh kept, thinned;
    ASSERT_EQ(Decimate(grid, kept, 0.01f, 1, 1), 0);
    ASSERT_EQ(Decimate(grid, thinned, 0.01f, 0, 1), 0);
    auto onBorder = [](const CObjTriMesh& mesh) {
        int n = 0;
        for (const CORVAPt& p : mesh.m_vPoints)
            n += p.x == 0.0f || p.x == 10.0f || p.y == 0.0f || p.y == 6.0f;
        return n;
    };
    EXPECT_EQ(onBorder(kept), 2 * (10 + 6));
    // The interior is flat and could go entirely, but the rules may leave a few vertices, so up to
    // three are accepted instead of none.
    EXPECT_LE(kept.GetNumPoints() - onBorder(kept), 3);
    EXPECT_EQ(CheckMesh(kept).boundaryEdges, 2 * (10 + 6));
    EXPECT_LT(onBorder(thinned), 2 * (10 + 6));
    int corners = 0;
    for (const CORVAPt& p : thinned.m_vPoints)
        corners += (p.x == 0.0f || p.x == 10.0f) && (p.y == 0.0f || p.y == 6.0f);
    EXPECT_EQ(corners, 4);
    // The area stays 10 * 6 = 60 only if no corner is cut off and no triangles overlap.
    EXPECT_NEAR(orvena::objects::ComputeSurfaceArea(thinned), 60.0f, 1e-3f);
}

// ---- rules -------------------------------------------------------------------------------

TEST(CORVAMeshDecimation, LuminanceOfPointColours)
{
    struct Case {
        uint32_t colour;
        int luminance;
    };
    // The pure channels add up to 54 + 182 + 18 = 254, yet white gives 255: the fraction is
    // dropped once after the weighted sum, not for each channel. The middle byte weighs most.
    const Case cases[] = {{0x000000, 0},  {0xFFFFFF, 255}, {0xFF0000, 54}, {0x00FF00, 182},
                          {0x0000FF, 18}, {0x808080, 128}, {0xD0D0C0, 206}};
    for (const Case& c : cases) {
        CORVAPt p;
        p.colour = c.colour;
        EXPECT_EQ(CORVAMeshDecimation::PointLuminance(p), c.luminance) << std::hex << c.colour;
    }
}

TEST(CORVAMeshDecimation, NeighboursOfOtherLuminanceKeepAVertex)
{
    // Grey values 3 apart along x and 27 along y: every pair of neighbours
    // differs by more than 1.
    CObjTriMesh grid = orvena::test::MakeGrid(8, 8);
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i) {
            // The largest grey is 10 + 3 * 80 = 250, so it fits into one byte and the shifts below
            // do not spill into the next channel.
            const uint32_t g = static_cast<uint32_t>(10 + 3 * (i + 9 * j));
            grid.m_vPoints[static_cast<size_t>(j * 9 + i)].colour = (g << 16) | (g << 8) | g;
        }
    struct Case {
        uint8_t luminance;
        bool reduces;
    };
    // Luminance runs from 0 to 255, so no two vertices can differ by more than 255 and this limit
    // never binds.
    CObjTriMesh unlimited;
    ASSERT_EQ(Decimate(grid, unlimited, 0.01f, 1, 1, 0.0f, 3, 255), 0);
    // The smallest step between neighbours is 3, so the limits 1 and 2 both keep every vertex. A
    // limit of 0 does not mean that no difference is allowed: it turns the rule off and must give
    // the same mesh as 255.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{0, true}, Case{255, true}}) {
        SCOPED_TRACE(int(c.luminance));
        CObjTriMesh result;
        ASSERT_EQ(Decimate(grid, result, 0.01f, 1, 1, 0.0f, 3, c.luminance), 0);
        EXPECT_EQ(result.GetNumPoints() < grid.GetNumPoints(), c.reduces);
        if (c.reduces) {
            EXPECT_TRUE(SameMesh(result, unlimited));
        }
    }
}

TEST(CORVAMeshDecimation, NoNewEdgeLongerThanTheLimit)
{
    const CObjTriMesh grid = Labelled(orvena::test::MakeGrid(12, 12));
    struct Case {
        float maxEdge;
        int flag;
    };
    int unlimited = 0;
    // The cases without a limit come first, because they set the triangle count that the later
    // ones are compared with.
    for (const Case& c : {Case{0.0f, 1}, Case{-1.0f, 1}, Case{3.0f, 1}, Case{2.5f, 0}, Case{1.5f, 1}}) {
        SCOPED_TRACE(c.maxEdge);
        CObjTriMesh result;
        ASSERT_EQ(Decimate(grid, result, 0.01f, c.flag, 1, c.maxEdge), 0);
        if (c.maxEdge <= 0.0f) {
            unlimited = result.GetNumTriangles();
            // Without a limit some new edges are longer than 3, so the limits of 3 and below
            // really have something to forbid.
            EXPECT_GT(LongestNewEdge(grid, result), 3.0);
            continue;
        }
        EXPECT_LE(LongestNewEdge(grid, result), c.maxEdge * 1.0001);
        EXPECT_GE(result.GetNumTriangles(), unlimited);
    }
    // Every fan of the unit grid has an edge of at least 2: a limit of 1.5
    // forbids every removal.
    CObjTriMesh none;
    ASSERT_EQ(Decimate(grid, none, 0.01f, 1, 1, 1.5f), 0);
    EXPECT_EQ(none.GetNumTriangles(), grid.GetNumTriangles());
}

TEST(CORVAMeshDecimation, AFanWhoseDiagonalExistsIsRefused)
{
    // Vertex 0 in a flat square ring 1..4; two more triangles elsewhere hold
    // both diagonals 1-3 and 2-4, so every fan would double an edge.
    CObjTriMesh fan = orvena::test::MakeVertexFan(4, 1.0f);
    // The copy is taken before the diagonals are added, so the two meshes differ only by what
    // should block the removal.
    CObjTriMesh control = fan;
    const float below[2][3] = {{0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -4.0f}};
    for (const auto& q : below) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        fan.m_vPoints.push_back(p);
    }
    // The new triangles share only ring vertices with the fan and leave the neighbourhood of
    // vertex 0 as it was. Only a search through the other triangles of the ring vertices can find
    // the diagonals.
    fan.m_vTriangles.emplace_back(1, 3, 5);
    fan.m_vTriangles.emplace_back(2, 4, 6);
    fan.UpdateNormals();
    for (int threads : {1, 8}) {
        CObjTriMesh refused, removed;
        ASSERT_EQ(Decimate(fan, refused, 0.01f, 1, threads), 0);
        ASSERT_EQ(Decimate(control, removed, 0.01f, 1, threads), 0);
        // The refused mesh keeps 4 fan triangles and the 2 added ones. In the control the centre
        // goes, and the square of 4 points is left with 2 triangles.
        EXPECT_EQ(refused.GetNumTriangles(), 6) << threads;
        EXPECT_EQ(removed.GetNumTriangles(), 2) << threads;
        EXPECT_EQ(removed.GetNumPoints(), 4) << threads;
    }
}

// The closing line "Remaining triangles: %d, iterations: %d" of a run.
int LoggedIterations(const std::string& log)
{
    const std::string key = "iterations: ";
    const size_t at = log.rfind(key);
    // The last match is read, since the line closes a run. Without a match the result is -1, which
    // would pass an upper bound alone; that is why the first run below also asks for at least 1.
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + key.size()));
}

TEST(CORVAMeshDecimation, PassLimitsAndTheStopThreshold)
{
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(24, 48, 10.0f, 0.01f);
    struct Case {
        int passes;
        int loggedAtMost;
    };
    CObjTriMesh three;
    {
        // The capture lives only in this block, so its text holds this run and no later one.
        orvena::test::MonitorCapture log;
        ASSERT_EQ(Decimate(sphere, three, 0.05f, 1, 1, 0.0f, 3), 0);
        EXPECT_LE(LoggedIterations(log.Text()), 3);
        EXPECT_GE(LoggedIterations(log.Text()), 1);
    }
    // Limits of 0 and -1 stand for the default of three passes and must give the same mesh as an
    // explicit 3. A single pass has to leave more triangles, which shows that the later passes do
    // work.
    for (const Case& c : {Case{0, 3}, Case{-1, 3}, Case{1, 1}}) {
        SCOPED_TRACE(c.passes);
        orvena::test::MonitorCapture log;
        CObjTriMesh result;
        ASSERT_EQ(Decimate(sphere, result, 0.05f, 1, 1, 0.0f, c.passes), 0);
        EXPECT_LE(LoggedIterations(log.Text()), c.loggedAtMost);
        if (c.passes <= 0) {
            EXPECT_TRUE(SameMesh(result, three));
        } else {
            EXPECT_GT(result.GetNumTriangles(), three.GetNumTriangles());
        }
    }
    // A flat grid is done after one pass that removes something: the pass
    // after it removes nothing and ends the loop with its index.
    const CObjTriMesh grid = orvena::test::MakeGrid(6, 6);
    orvena::test::MonitorCapture log;
    CObjTriMesh result;
    ASSERT_EQ(Decimate(grid, result, 0.01f, 1, 1, 0.0f, 10), 0);
    // A count below the limit of 10 shows that the loop ended because nothing was left to remove,
    // not because it ran out of passes.
    EXPECT_LT(LoggedIterations(log.Text()), 10);
    EXPECT_LT(result.GetNumPoints(), grid.GetNumPoints());
}

TEST(CORVAMeshDecimation, EveryThreadCountCutsTheSameSixteenSlabs)
{
    static_assert(CORVAMeshDecimation::Slabs == 16);
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(16, 32, 10.0f, 0.01f);
    // The counts cover 0, fewer threads than slabs, exactly as many, and more. The log must name
    // 16 parts each time, since a cut that followed the thread count would make the mesh depend on
    // it.
    for (int threads : {0, 1, 4, 16, 20}) {
        SCOPED_TRACE(threads);
        orvena::test::MonitorCapture log;
        CObjTriMesh result;
        ASSERT_EQ(Decimate(sphere, result, 0.05f, 1, threads), 0);
        EXPECT_TRUE(log.Contains(" Splitting 482 points in 16 parts")) << log.Text();
        EXPECT_TRUE(log.Contains("Reduced 16 part(s) with ")) << log.Text();
        // The seam part has vertices of its own.
        EXPECT_FALSE(log.Contains("Reduced 1 part(s) with 0 points")) << log.Text();
    }
}

// ---- failures ------------------------------------------------------------------------------

class SlabFault {
public:
    explicit SlabFault(CORVAMeshDecimation::SlabFault fault)
    {
        // The hook is static and so is shared by all decimators of the process, not tied to one
        // reducer.
        CORVAMeshDecimation::SetSlabFaultForTests(std::move(fault));
    }
    // Clearing the hook in the destructor also works when an assertion leaves the test early;
    // otherwise the fault would strike in the tests that follow.
    ~SlabFault() { CORVAMeshDecimation::SetSlabFaultForTests(nullptr); }
    SlabFault(const SlabFault&) = delete;
    SlabFault& operator=(const SlabFault&) = delete;
};

TEST(CORVAMeshDecimation, AFaultOrCancelInOneSlabLeavesTheOutputAsItWas)
{
    const CObjTriMesh sphere = Labelled(orvena::test::MakeNoisySphere(48, 96, 10.0f, 0.01f));
    struct Case {
        const char* name;
        int part;       // Slabs = the seam part
        int position;   // after this many vertices of the part
        bool cancel;
        bool inPlace;
        int result;
    };
    const Case cases[] = {
        {"error in slab 3, in place", 3, 5, false, true, CORVAMeshDecimation::Failed},
        {"error in slab 0, new mesh", 0, 5, false, false, CORVAMeshDecimation::Failed},
        {"cancel in slab 5, in place", 5, 5, true, true, CORVAMeshDecimation::Cancelled},
        {"cancel on the seam, new mesh", CORVAMeshDecimation::Slabs, 10, true, false, CORVAMeshDecimation::Cancelled},
        {"error on the seam, in place", CORVAMeshDecimation::Slabs, 10, false, true, CORVAMeshDecimation::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda only reads the case, so slabs running at the same time may call it together.
        // The type of the exception decides the result: a CCancelException gives Cancelled, any
        // other error here gives Failed.
        SlabFault fault([&c](int part, int position) {
            if (part != c.part || position != c.position)
                return;
            if (c.cancel)
                throw CCancelException();
            throw std::runtime_error("injected");
        });
        orvena::test::MonitorCapture log;
        CObjTriMesh output = c.inPlace ? sphere : Labelled(orvena::test::MakeTetrahedron());
        // The attached reduced mesh is one more piece of state that a failed run could drop; the
        // check below wants it still there.
        output.SetReducedMesh(std::make_unique<CObjTriMesh>(orvena::test::MakeCube()));
        // Copied before the run, because in place the output is also the source and nothing else
        // would hold the old state.
        const CObjTriMesh before = output;
        CORVAMeshDecimation reducer;
        reducer.m_nThreads = 8;
        EXPECT_EQ(reducer.Decimate(c.inPlace ? output : sphere, 0.05f, 1, 3, 0.0f, 0, output), c.result);
        EXPECT_TRUE(SameMesh(output, before));
        EXPECT_NE(output.GetReducedMesh(), nullptr);
        // SameMesh does not compare tags, so those of the triangles and points are checked here
        // one by one.
        for (size_t t = 0; t < output.m_vTriangles.size(); ++t)
            ASSERT_EQ(output.m_vTriangles[t].tag, before.m_vTriangles[t].tag);
        for (size_t i = 0; i < output.m_vPoints.size(); ++i)
            ASSERT_EQ(output.m_vPoints[i].tag, before.m_vPoints[i].tag);
        EXPECT_TRUE(log.Contains(c.cancel ? "exType = 2\n" : "exType = 3\n")) << log.Text();
    }
    // Without the fault the same call succeeds.
    CObjTriMesh output = sphere;
    // The fault object of the last case is gone by now, so the hook is cleared. The success shows
    // that the failures above came from the hook and that none of them left a lasting state
    // behind.
    EXPECT_EQ(Decimate(output, output, 0.05f, 1, 8), 0);
    EXPECT_LT(output.GetNumTriangles(), sphere.GetNumTriangles());
}

TEST(CORVAMeshDecimation, BadInputFailsAndChangesNothing)
{
    const CObjTriMesh sphere = orvena::test::MakeSphere(8, 12, 1.0f);
    CObjTriMesh broken = sphere;
    // The first index past the end: with n points the valid corners run from 0 to n - 1.
    broken.m_vTriangles[5].i2 = broken.GetNumPoints();
    struct Case {
        const char* name;
        const CObjTriMesh* source;
        float tolerance;
        const char* logged;
    };
    // Not-a-number needs a case of its own, because a comparison such as tolerance < 0 is false
    // for it and would let it through.
    const Case cases[] = {
        {"negative tolerance", &sphere, -0.1f, "Decimation: invalid tolerance -0.100000\n"},
        {"tolerance not a number", &sphere, std::nanf(""), "Decimation: invalid tolerance nan\n"},
        {"corner outside the points", &broken, 0.1f, "Decimation: a triangle corner lies outside the points\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::MonitorCapture log;
        CObjTriMesh output = orvena::test::MakeTetrahedron();
        EXPECT_EQ(Decimate(*c.source, output, c.tolerance), CORVAMeshDecimation::Failed);
        EXPECT_TRUE(SameMesh(output, orvena::test::MakeTetrahedron()));
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
    // An empty mesh reduces to an empty mesh.
    CObjTriMesh empty, output = orvena::test::MakeTetrahedron();
    // Empty input is a success, not a failure: the tetrahedron in the output is replaced by an
    // empty mesh, while the cases above leave it in place.
    EXPECT_EQ(Decimate(empty, output, 0.1f), 0);
    EXPECT_EQ(output.GetNumTriangles(), 0);
    EXPECT_EQ(output.GetNumPoints(), 0);
}

}   // namespace
