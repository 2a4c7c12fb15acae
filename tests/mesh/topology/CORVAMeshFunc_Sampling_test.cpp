/*
 * Checks how CORVAMeshFunc turns a triangle mesh into a point cloud: by a wanted number of random
 * points, by a resolution, by picking vertices, and through the commands that wrap these calls.
 * Tags link the two sides: a triangle's index is written into its tag before sampling and read
 * back from the samples, so each one can be tested against its own triangle. The geometry helpers
 * recompute plane distance and barycentric coordinates from the mesh alone. The command tests
 * queue the answers to the dialogs first, run the command, then compare the resulting cloud point
 * by point with a direct call on an equal mesh, which works because sampling is repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::MeshFrom;

using Floats3 = std::array<float, 3>;
using Floats6 = std::array<float, 6>;

Floats3 Normal(const CORVAPt& p) { return {p.nx, p.ny, p.nz}; }
Floats6 PositionAndNormal(const CORVAPt& p) { return {p.x, p.y, p.z, p.nx, p.ny, p.nz}; }

// Tags every triangle with its index, so a sample's tag names its triangle.
CObjTriMesh Indexed(CObjTriMesh mesh)
{
    // The tag equals the position in m_vTriangles, so a test can go from a sample straight to
    // m_vTriangles[p.tag]. The mesh came in by value, so the caller's tags stay as they were.
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
        mesh.m_vTriangles[i].tag = static_cast<int32_t>(i);
    return mesh;
}

// The coordinates are subtracted in float and then widened, so the products built on these
// differences run in double.
std::array<double, 3> Sub(const CORVAPt& a, const CORVAPt& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The order of the arguments sets the sign: x cross y gives +z. For two edges of a triangle the
// length of the result is twice its area.
std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Distance of p from the plane of the triangle and its smallest barycentric
// coordinate (negative outside the triangle).
void PlaceOnTriangle(const CObjTriMesh& mesh, const CORVAMeshTri& t, const CORVAPt& p, double& planeDistance,
                     double& minBarycentric)
{
    // The corner indices are used unchecked, so t must belong to this mesh or to one with the same
    // points.
    const CORVAPt& a = mesh.m_vPoints[t.i0];
    const CORVAPt& b = mesh.m_vPoints[t.i1];
    const CORVAPt& c = mesh.m_vPoints[t.i2];
    // n is not normalised. Its length, twice the triangle's area, is divided out below: once for
    // the distance and twice for the weights.
    const auto n = Cross(Sub(b, a), Sub(c, a));
    const double twiceArea = std::sqrt(Dot(n, n));
    planeDistance = std::fabs(Dot(n, Sub(p, a))) / twiceArea;
    // Each weight is the signed area of the triangle formed by p and the two other corners,
    // divided by the whole area. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,0.25,0)
    // the weights are 0.5, 0.25 and 0.25. Taking the dot product with n drops any offset along the
    // normal, so a point off the plane gets the weights of its foot point.
    const double wa = Dot(n, Cross(Sub(b, p), Sub(c, p))) / (twiceArea * twiceArea);
    const double wb = Dot(n, Cross(Sub(c, p), Sub(a, p))) / (twiceArea * twiceArea);
    const double wc = Dot(n, Cross(Sub(a, p), Sub(b, p))) / (twiceArea * twiceArea);
    // One negative weight is enough to put the foot point outside. With the same triangle, p =
    // (2,0,0) gives -1, 2 and 0, so the result is -1.
    minBarycentric = std::min({wa, wb, wc});
}

std::vector<int> CountsPerTag(const CObjPtCloud& cloud, int tags)
{
    std::vector<int> counts(static_cast<size_t>(tags), 0);
    // Points whose tag lies outside 0..tags-1 are skipped, so the counts add up to the cloud's
    // size only if every point carries a valid tag.
    for (const CORVAPt& p : cloud.m_vPoints)
        if (p.tag >= 0 && p.tag < tags)
            ++counts[static_cast<size_t>(p.tag)];
    return counts;
}

// One row of the count table: the mesh, the size of the cloud before the call, the count asked for
// and the size expected afterwards.
struct CountCase {
    std::string name;
    std::function<CObjTriMesh()> make;
    int pointsBefore;
    // This is the total the cloud should reach, not the number of points to add: 5 points before
    // and a count of 50 end at 50, not 55.
    int count;
    int expected;
};

TEST(CORVAMeshFuncSampling, SurfaceSampleCounts)
{
    const auto cube = [] { return Indexed(orvena::test::MakeCube(10.0f)); };
    const auto single = [] { return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); };
    const std::vector<CountCase> cases = {
        {"cube, 1000 points", cube, 0, 1000, 1000},
        {"cube, one point", cube, 0, 1, 1},
        {"cube, no points although the first triangle asks for one", cube, 0, 0, 0},
        {"single triangle takes all", single, 0, 7, 7},
        {"cloud already larger than the count", cube, 5, 3, 5},
        {"cloud topped up to the count", cube, 5, 50, 50},
        {"negative count", cube, 0, -4, 0},
        {"empty mesh", [] { return CObjTriMesh(); }, 0, 100, 0},
        {"corner outside the points",
         [] {
             // The triangle names point 7 of a mesh with three points. The expected result is no
             // samples at all, even though ten were asked for.
             return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
         },
         0, 10, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        CObjPtCloud cloud;
        // The earlier points are default ones; only their number matters for these cases.
        for (int i = 0; i < c.pointsBefore; ++i)
            cloud.AddPoint(CORVAPt());
        CORVAMeshFunc func;
        func.SampleSurfaceRandom(mesh, cloud, c.count);
        EXPECT_EQ(cloud.GetNumPoints(), c.expected);
        // The flag is expected in every row, including those that end with an empty cloud.
        EXPECT_EQ(cloud.m_bHasNormals, 1);
    }
}

// Pins down who receives the point when there are too few to share out by area: the first
// triangle, whatever the random draws are.
TEST(CORVAMeshFuncSampling, OnePointGoesToTheFirstTriangle)
{
    CObjTriMesh mesh = Indexed(orvena::test::MakeSphere(8, 12, 5.0f));
    CObjPtCloud cloud;
    CORVAMeshFunc func;
    func.SampleSurfaceRandom(mesh, cloud, 1);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 0);
}

TEST(CORVAMeshFuncSampling, SamplesLieOnTheirTriangleWithUnitNormals)
{
    // The sphere brings many differently oriented triangles, while the cube and the tetrahedron
    // bring sharp edges between flat faces.
    for (CObjTriMesh mesh : {Indexed(orvena::test::MakeSphere(10, 16, 7.0f)), Indexed(orvena::test::MakeCube(10.0f)),
                             Indexed(orvena::test::MakeTetrahedron())}) {
        CObjPtCloud cloud;
        CORVAMeshFunc func;
        func.SampleSurfaceRandom(mesh, cloud, 3000);
        ASSERT_EQ(cloud.GetNumPoints(), 3000);
        for (const CORVAPt& p : cloud.m_vPoints) {
            // Both range checks are ASSERTs because the tag is used as an index into m_vTriangles
            // right below.
            ASSERT_GE(p.tag, 0);
            ASSERT_LT(p.tag, mesh.GetNumTriangles());
            double planeDistance = 0.0, minBarycentric = 0.0;
            PlaceOnTriangle(mesh, mesh.m_vTriangles[static_cast<size_t>(p.tag)], p, planeDistance, minBarycentric);
            // The two limits differ in kind: the first is a length in mesh units, the second a
            // fraction of the triangle. The small negative bound admits samples that rounding
            // pushes just across an edge.
            EXPECT_LT(planeDistance, 1e-4);
            EXPECT_GT(minBarycentric, -1e-5);
            EXPECT_NEAR(std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz), 1.0, 1e-5);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        }
    }
}

TEST(CORVAMeshFuncSampling, PointsFollowTheTriangleAreas)
{
    // Areas 1 and 3: the first triangle's share is exactly 1/4, no rounding draw decides.
    CObjTriMesh mesh = Indexed(
        MeshFrom({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {10, 0, 0}, {13, 0, 0}, {10, 2, 0}}, {{0, 1, 2}, {3, 4, 5}}));
    CObjPtCloud cloud;
    CORVAMeshFunc func;
    func.SampleSurfaceRandom(mesh, cloud, 4000);
    // 1000 and 3000 add up to all 4000 points, so the exact match also shows that no sample has a
    // tag other than 0 or 1.
    EXPECT_EQ(CountsPerTag(cloud, 2), (std::vector<int>{1000, 3000}));

    // On a grid of equal squares each triangle gets its share up to one point.
    CObjTriMesh grid = Indexed(orvena::test::MakeGrid(10, 10));
    CObjPtCloud gridCloud;
    func.SampleSurfaceRandom(grid, gridCloud, 2000);
    // The grid has 200 triangles, so 2000 points make a share of 10 each, and the bounds of 9 and
    // 11 leave one point either way for rounding.
    for (int n : CountsPerTag(gridCloud, grid.GetNumTriangles())) {
        EXPECT_GE(n, 9);
        EXPECT_LE(n, 11);
    }
}

TEST(CORVAMeshFuncSampling, SameMeshGivesTheSameSamples)
{
    const CObjTriMesh mesh = Indexed(orvena::test::MakeSphere(10, 16, 7.0f));
    CObjPtCloud first, second;
    CORVAMeshFunc func;
    func.SampleSurfaceRandom(mesh, first, 2500);
    // Whatever drew from the generator in between, the next call reseeds it.
    CORVARandom::SeedGenerator(12345);
    // Moves the generator on from its new seed as well, so that equal clouds below cannot come
    // from a state left over by the first call.
    for (int i = 0; i < 17; ++i)
        CORVARandom::NextRaw();
    func.SampleSurfaceRandom(mesh, second, 2500);
    // The sizes must match before the loop, which indexes the second cloud with the first one's
    // range.
    ASSERT_EQ(first.GetNumPoints(), second.GetNumPoints());
    for (int i = 0; i < first.GetNumPoints(); ++i) {
        const CORVAPt& a = first.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = second.m_vPoints[static_cast<size_t>(i)];
        // The comparison is exact, without a tolerance: the same draws used in the same order must
        // give the same floats.
        ASSERT_EQ(PositionAndNormal(a), PositionAndNormal(b));
        ASSERT_EQ(a.tag, b.tag);
    }

    // One unused vertex more seeds another sequence.
    CObjTriMesh more = mesh;
    // No triangle uses the added vertex, so areas and shares stay as they were and the number of
    // samples is the same. Only the random sequence changes.
    more.m_vPoints.push_back(CORVAPt());
    CObjPtCloud third;
    func.SampleSurfaceRandom(more, third, 2500);
    ASSERT_EQ(third.GetNumPoints(), first.GetNumPoints());
    // Only x is compared, and single samples may agree by chance, so the test asks for more than
    // half to differ: over 1250 of 2500.
    int differing = 0;
    for (int i = 0; i < first.GetNumPoints(); ++i)
        differing += first.m_vPoints[static_cast<size_t>(i)].x != third.m_vPoints[static_cast<size_t>(i)].x;
    EXPECT_GT(differing, first.GetNumPoints() / 2);
}

TEST(CORVAMeshFuncSampling, CancellingVertexNormalsGiveZeroNormals)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // With all three corner normals zero, a blend of them has no direction. The samples must then
    // carry exact zeros, not the NaN that dividing by a zero length would give.
    for (CORVAPt& p : mesh.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    CObjPtCloud cloud;
    CORVAMeshFunc func;
    func.SampleSurfaceRandom(mesh, cloud, 20);
    ASSERT_EQ(cloud.GetNumPoints(), 20);
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(Normal(p), (Floats3{0.0f, 0.0f, 0.0f}));
}

// Smallest distance between two points of the cloud (brute force).
double SmallestSpacing(const CObjPtCloud& cloud)
{
    // Fewer than two points leave the start value, which would pass any lower bound. The callers
    // therefore also check that the cloud has a fair number of points.
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        for (size_t j = i + 1; j < cloud.m_vPoints.size(); ++j)
            best = std::min(best, std::sqrt(Dot(Sub(cloud.m_vPoints[i], cloud.m_vPoints[j]),
                                                Sub(cloud.m_vPoints[i], cloud.m_vPoints[j]))));
    return best;
}

// Distance of p from the nearest triangle's plane among the triangles that
// contain its foot point (brute force over the mesh).
double DistanceToSurface(const CObjTriMesh& mesh, const CORVAPt& p)
{
    // If no triangle contains the foot point, this huge value is returned, so a stray sample fails
    // the caller's upper limit.
    double best = std::numeric_limits<double>::max();
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        double planeDistance = 0.0, minBarycentric = 0.0;
        PlaceOnTriangle(mesh, t, p, planeDistance, minBarycentric);
        // The slack keeps points on a shared edge from falling between both triangles. A triangle
        // of zero area yields NaN weights, for which this comparison is false, so it is passed
        // over.
        if (minBarycentric > -1e-5)
            best = std::min(best, planeDistance);
    }
    return best;
}

TEST(CORVAMeshFuncSampling, ResolutionSamplingSpacesPointsOnTheSurface)
{
    // Area 100 at resolution 1.1: 300 random points thinned at radius 1.
    const CObjTriMesh square = MeshFrom({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 1, 2}, {0, 2, 3}});
    CObjPtCloud cloud;
    CORVAMeshFunc func;
    ASSERT_EQ(func.SampleMeshToCloud(square, 1.1f, cloud), 0);
    EXPECT_EQ(cloud.m_bHasNormals, 1);
    EXPECT_GT(cloud.GetNumPoints(), 40);
    // Thinning only removes points, so the 300 drawn at first are the upper bound.
    EXPECT_LE(cloud.GetNumPoints(), 300);
    // The expected spacing is the resolution divided by 1.1, here 1.1 / 1.1 = 1. The 1e-4 allows
    // for float rounding.
    EXPECT_GE(SmallestSpacing(cloud), 1.0 - 1e-4);
    for (const CORVAPt& p : cloud.m_vPoints) {
        // The square lies in z = 0 and both triangles wind counter-clockwise seen from above, so
        // the normals must point to +z.
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
        EXPECT_NEAR(p.nz, 1.0f, 1e-5f);
    }

    const CObjTriMesh sphere = orvena::test::MakeSphere(12, 18, 5.0f);
    CObjPtCloud first, second;
    ASSERT_EQ(func.SampleMeshToCloud(sphere, 1.0f, first), 0);
    ASSERT_EQ(func.SampleMeshToCloud(sphere, 1.0f, second), 0);
    ASSERT_GT(first.GetNumPoints(), 50);
    // The same rule as for the square: resolution 1.0 gives a spacing of about 0.909.
    EXPECT_GE(SmallestSpacing(first), 1.0 / 1.1 - 1e-4);
    for (const CORVAPt& p : first.m_vPoints)
        EXPECT_LT(DistanceToSurface(sphere, p), 1e-4);
    // Both clouds came from the same object and mesh, so this shows that a call does not depend on
    // the one before it.
    ASSERT_EQ(first.GetNumPoints(), second.GetNumPoints());
    for (int i = 0; i < first.GetNumPoints(); ++i)
        ASSERT_EQ(PositionAndNormal(first.m_vPoints[static_cast<size_t>(i)]),
                  PositionAndNormal(second.m_vPoints[static_cast<size_t>(i)]));
}

TEST(CORVAMeshFuncSampling, NormalAwareSamplingPlacesPointsOnTheSurface)
{
    const CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    CObjPtCloud cloud;
    CORVAMeshFunc func;
    ASSERT_EQ(func.SampleMeshToCloudNormalAware(cube, 1.0f, cloud, 0.5f), 0);
    EXPECT_GT(cloud.GetNumPoints(), 100);
    // The cube carries no triangle tags here, so each point is searched for over the whole mesh
    // instead of being looked up by its tag.
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_LT(DistanceToSurface(cube, p), 1e-4);
}

TEST(CORVAMeshFuncSampling, AreaSamplingRefusesBadResolutionsAndEmptyMeshes)
{
    const CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    CORVAMeshFunc func;
    // NaN compares false with everything and infinity is positive, so a plain test for values <= 0
    // would let both through. That is why they stand next to zero and -1.
    for (float resolution :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(resolution);
        CObjPtCloud cloud;
        EXPECT_EQ(func.SampleMeshToCloud(cube, resolution, cloud), -1);
        EXPECT_EQ(func.SampleMeshToCloudNormalAware(cube, resolution, cloud, 0.0f), -1);
        EXPECT_EQ(cloud.GetNumPoints(), 0);
    }
    // An empty mesh is not an error: both calls return 0, unlike the -1 for a bad resolution, and
    // add no points.
    const CObjTriMesh empty;
    CObjPtCloud a, b;
    EXPECT_EQ(func.SampleMeshToCloud(empty, 1.0f, a), 0);
    EXPECT_EQ(func.SampleMeshToCloudNormalAware(empty, 1.0f, b, 0.0f), 0);
    EXPECT_EQ(a.GetNumPoints(), 0);
    EXPECT_EQ(b.GetNumPoints(), 0);
}

// Two properties are checked: no edge joins two picked vertices, and every vertex is either picked
// or shares an edge with a picked one.
TEST(CORVAMeshFuncSampling, UmbrellaPicksAnIndependentCoveringSet)
{
    for (CObjTriMesh mesh :
         {orvena::test::MakeSphere(10, 16, 5.0f), orvena::test::MakeGrid(6, 5), orvena::test::MakeBowTieFan(4)}) {
        // The values 3, 10, 17, ... never equal the vertex's own index. So the test can tell the
        // mesh's tags, which must survive the call, from the cloud's tags, which must be vertex
        // indices.
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            mesh.m_vPoints[i].tag = static_cast<int32_t>(7 * i + 3);
        CObjPtCloud cloud;
        CORVAMeshFunc func;
        func.SampleMeshUmbrella(mesh, cloud);
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            ASSERT_EQ(mesh.m_vPoints[i].tag, static_cast<int32_t>(7 * i + 3));
        ASSERT_GT(cloud.GetNumPoints(), 0);
        EXPECT_EQ(cloud.m_vPoints[0].tag, 0);

        std::vector<int> picked(mesh.m_vPoints.size(), 0);
        for (const CORVAPt& p : cloud.m_vPoints) {
            ASSERT_GE(p.tag, 0);
            ASSERT_LT(p.tag, mesh.GetNumPoints());
            EXPECT_EQ(picked[static_cast<size_t>(p.tag)], 0) << "vertex picked twice";
            picked[static_cast<size_t>(p.tag)] = 1;
            const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(p.tag)];
            // Picks are copies of mesh vertices, not new positions, hence the exact comparison.
            EXPECT_EQ(PositionAndNormal(p), PositionAndNormal(v));
        }
        // Starts from the picks themselves; the loop then marks the other end of each edge that
        // has a picked end.
        std::vector<int> covered = picked;
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                // The modulo closes the triangle: for k = 2 the edge runs from corner 2 back to
                // corner 0. An edge shared by two triangles is visited twice, which changes
                // nothing.
                const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
                EXPECT_FALSE(picked[static_cast<size_t>(a)] && picked[static_cast<size_t>(b)])
                    << "edge " << a << "-" << b << " joins two picks";
                if (picked[static_cast<size_t>(a)])
                    covered[static_cast<size_t>(b)] = 1;
                if (picked[static_cast<size_t>(b)])
                    covered[static_cast<size_t>(a)] = 1;
            }
        // A vertex without any triangle could be covered only by being picked itself.
        for (size_t i = 0; i < covered.size(); ++i)
            EXPECT_EQ(covered[i], 1) << "vertex " << i << " neither picked nor next to a pick";
    }

    CObjTriMesh empty;
    CObjPtCloud cloud;
    CORVAMeshFunc func;
    func.SampleMeshUmbrella(empty, cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
}

// ---- commands ---------------------------------------------------------------------------

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Gives each command test its own services, document and application override. Commands are run on
// a mesh in the document, and their effect is read from the document's objects and its undo stack.
class SamplingCommandTest : public ::testing::Test {
protected:
    // A sphere in the document, named "Scan", wireframe.
    CObjTriMesh* AddSphere()
    {
        // The tests never delete the mesh themselves. They keep the returned pointer to pass it to
        // commands and to recognise the same object later.
        auto* mesh = new CObjTriMesh(orvena::test::MakeSphere(12, 24, 3.0f));
        mesh->SetName("Scan");
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }
    CORVAObject* OnlyObject()
    {
        // A wrong count is recorded as a failure but does not stop the test; the first object is
        // returned anyway.
        EXPECT_EQ(doc.GetObjects().GetCount(), 1);
        return doc.GetObjects().GetFirst();
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it takes doc's address. Members are destroyed in reverse order,
    // so the override ends while the document still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

// One row per command: how to run it, the dialog and texts it must show, the answers to give, and
// the direct call whose cloud the command has to match.
struct CommandCase {
    std::string name;
    std::function<void(CORVAMeshFunc&, const std::vector<CORVAObject*>&)> run;
    int dialog;
    std::string title;
    std::string undoLabel;
    std::string status;
    // Fills the dialog's model (OK), after checking its presets.
    std::function<void(DialogModel&)> answer;
    // The expected cloud from a fresh copy of the mesh.
    std::function<void(CObjTriMesh&, CObjPtCloud&)> expected;
};

TEST_F(SamplingCommandTest, EachCommandReplacesTheMeshByItsCloudAndUndoBringsItBack)
{
    const std::vector<CommandCase> cases = {
        {"Make Dense Pointcloud",
         [](CORVAMeshFunc& f, const std::vector<CORVAObject*>& o) { f.MakeDensePointcloudCommand(o); },
         dlg::SingleParamTemplate, "Make Dense Pointcloud", "Dense Pointcloud", "Densed",
         [](DialogModel& m) {
             EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 1000.0);
             EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Size of Sample:");
             // The padding blanks are part of the expected text, since the strings are compared
             // exactly.
             EXPECT_EQ(m.Field(dlg::SingleParamUnit).text, "Points              ");
             EXPECT_FALSE(m.GetBool(dlg::SingleParamKeepOldData));
             // The fraction is cut off, not rounded: 777.9 must give the same cloud as a count of
             // 777.
             m.Field(dlg::SingleParamValue).number = 777.9;
         },
         [](CObjTriMesh& mesh, CObjPtCloud& cloud) { CORVAMeshFunc().SampleSurfaceRandom(mesh, cloud, 777); }},
        {"Sample Mesh", [](CORVAMeshFunc& f, const std::vector<CORVAObject*>& o) { f.SampleMeshCommand(o); },
         dlg::SingleParamTemplate, "Sample Mesh", "Sample Mesh", "Sampled",
         [](DialogModel& m) {
             // Nothing is stored in the profile here, so this is the built-in preset. It is
             // compared as float because 0.24 has no exact binary form.
             EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.24f);
             EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Resolution:       ");
             EXPECT_EQ(m.Field(dlg::SingleParamUnit).text, "mm            ");
             m.Field(dlg::SingleParamValue).number = 0.5;
         },
         [](CObjTriMesh& mesh, CObjPtCloud& cloud) { CORVAMeshFunc().SampleMeshToCloud(mesh, 0.5f, cloud); }},
        {"Sample Mesh Umbrella",
         [](CORVAMeshFunc& f, const std::vector<CORVAObject*>& o) { f.SampleMeshUmbrellaCommand(o); },
         dlg::KeepOldDataTemplate, "Sample Mesh", "Sample Mesh Umbrella", "Sampled",
         [](DialogModel& m) { EXPECT_FALSE(m.GetBool(dlg::KeepOldDataCheck)); },
         [](CObjTriMesh& mesh, CObjPtCloud& cloud) { CORVAMeshFunc().SampleMeshUmbrella(mesh, cloud); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round leaves its mesh in the document, and OnlyObject expects exactly one
        // object.
        doc.GetObjects().DeleteAll();
        CObjTriMesh* mesh = AddSphere();
        // Has to be queued before the command runs. Returning true answers the dialog with OK,
        // false with Cancel.
        services.ui.ExpectDialog(c.dialog, [&](DialogModel& m) {
            EXPECT_EQ(m.Title(), c.title);
            c.answer(m);
            return true;
        });
        CORVAMeshFunc func;
        c.run(func, {mesh});
        EXPECT_TRUE(services.ui.Done());
        auto* cloud = dynamic_cast<CObjPtCloud*>(OnlyObject());
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetName(), "Scan");
        EXPECT_EQ(cloud->GetStatus(), c.status);
        // Built with the same arguments as the sphere in the document. The equal mesh leads to the
        // same random sequence, so the clouds can be compared point by point.
        CObjTriMesh copy = orvena::test::MakeSphere(12, 24, 3.0f);
        CObjPtCloud expected;
        c.expected(copy, expected);
        // Keeps the comparison below from passing on two empty clouds.
        ASSERT_GT(expected.GetNumPoints(), 0);
        ASSERT_EQ(cloud->GetNumPoints(), expected.GetNumPoints());
        for (int i = 0; i < expected.GetNumPoints(); ++i)
            ASSERT_EQ(PositionAndNormal(cloud->m_vPoints[i]), PositionAndNormal(expected.m_vPoints[i])) << i;
        // The status bar is left alone; the wait cursor came and went.
        EXPECT_TRUE(services.status.Texts(0).empty());
        EXPECT_EQ(services.status.WaitCursorDepth(), 0);

        std::string label;
        doc.m_Undo.GetLabel(label);
        EXPECT_EQ(label, c.undoLabel);
        doc.m_Undo.Undo();
        // Compares pointers: undo must restore the very object that was replaced, not a copy of
        // it.
        EXPECT_EQ(OnlyObject(), mesh) << "Undo puts the mesh back in place of the cloud";
    }
}

TEST_F(SamplingCommandTest, KeepOldDataAndCancel)
{
    CObjTriMesh* mesh = AddSphere();
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.Field(dlg::KeepOldDataCheck).flag = true;
        return true;
    });
    CORVAMeshFunc().SampleMeshUmbrellaCommand({mesh});
    // With the box ticked the cloud is added after the mesh, which stays first in the list.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);

    // Cancel in each dialog changes nothing.
    for (int dialog : {dlg::SingleParamTemplate, dlg::SingleParamTemplate, dlg::KeepOldDataTemplate})
        services.ui.ExpectDialog(dialog, [](DialogModel&) { return false; });
    CORVAMeshFunc func;
    // The three commands run in the order in which their dialogs were queued above: two with the
    // single parameter, then the one with only the check box.
    func.MakeDensePointcloudCommand({mesh});
    func.SampleMeshCommand({mesh});
    func.SampleMeshUmbrellaCommand({mesh});
    // Still the mesh and the cloud from the first half of the test.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(SamplingCommandTest, SampleMeshTakesTheStoredResolutionAndRefusesNonPositiveOnes)
{
    services.profile.WriteString("QRX", "CldExpRes", "1.750000");
    CObjTriMesh* mesh = AddSphere();
    for (double bad : {0.0, -0.3, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [bad](DialogModel& m) {
            // The stored 1.75 must show up in all three rounds, so a refused value must not
            // replace it in the profile.
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 1.75f);
            m.Field(dlg::SingleParamValue).number = bad;
            return true;
        });
        services.ui.ExpectMessage(CORVAMeshFunc::BadResolutionMessage);
        CORVAMeshFunc().SampleMeshCommand({mesh});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(OnlyObject(), mesh);
        // A refused resolution must not leave an undo step behind, as nothing was changed.
        EXPECT_TRUE(doc.m_Undo.IsEmpty());
    }
    // Count 0 draws nothing: the cloud is empty but still replaces the mesh.
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        // Unlike the resolution, a negative count is not refused: no message is expected, and the
        // command runs to its end.
        m.Field(dlg::SingleParamValue).number = -5.0;
        return true;
    });
    CORVAMeshFunc().MakeDensePointcloudCommand({mesh});
    auto* cloud = dynamic_cast<CObjPtCloud*>(OnlyObject());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetNumPoints(), 0);
}

}   // namespace
