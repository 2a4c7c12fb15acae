/*
 * Exercises the grid from scan conversion through Booleans and meshing to strokes that patch a
 * mesh in place. ScanConvertObject turns a solid into voxels with signed edge values, an ordered
 * work list and a cloud of crossing points addressed through edgePoints; the meshers read these
 * and leave vertexCubes behind, which the strokes need to match a mesh to its grid. The helpers at
 * the top either check such structures against each other or compare two grids or meshes value by
 * value. Several tests therefore copy a grid before an operation and use the copy as the expected
 * result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAPt.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjSphere.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridOld.h"

namespace {

constexpr double kPi = 3.14159265358979;

// Holds the thread count for one scope, so that an ASSERT that returns early still puts 0 back.
// The destructor sets 0 and not the earlier number, so an inner override inside another would end
// the outer one too.
struct ThreadOverride {
    explicit ThreadOverride(int n) { orvena::objects::SetMeshLoopThreadOverride(n); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// The cached bounding box is not refreshed here, and ASphereWithAStaleBoxIsConvertedWhole relies
// on that. Callers that pass the result as a temporary with .get() need the grid to be done with
// the object when the call returns, since the sphere dies at the end of that statement.
std::unique_ptr<CObjSphere> MakeSphereObject(std::array<float, 3> c, float r)
{
    auto sphere = std::make_unique<CObjSphere>(1);
    sphere->SetCenter(c[0], c[1], c[2]);
    sphere->SetRadius(r);
    return sphere;
}

// Maps the corners of a unit cube at 0 and 1 to lo and hi on each axis: with lo = -1 and hi = 1, a
// coordinate 0 becomes -1 and 1 becomes 1. Keep lo below hi, since swapping them on one axis would
// mirror the cube and turn its triangles inward.
CObjTriMesh MakeBoxMesh(std::array<float, 3> lo, std::array<float, 3> hi)
{
    CObjTriMesh mesh = orvena::test::MakeCube(1.0f);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = lo[0] + p.x * (hi[0] - lo[0]);
        p.y = lo[1] + p.y * (hi[1] - lo[1]);
        p.z = lo[2] + p.z * (hi[2] - lo[2]);
    }
    // The points were moved directly, so the normals and the cached box must be computed again
    // before the mesh is scanned.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Gives a faceted body whose volume differs a little from that of the true sphere, which is why
// the lattice cases compare such meshes with their own volume. A lower level gives a coarser mesh.
CObjTriMesh MakeIcosphereMesh(std::array<float, 3> c, float r, int level = 3)
{
    CObjTriMesh mesh;
    CORVAMeshFunc().CreateIcosphere(c.data(), r, level, mesh);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The side of a node: its voxel's, else that of the voxel before it.
int NodeState(const CORVAExtMCGridOld& g, int32_t i, int32_t j, int32_t k)
{
    const CExtMCVoxel* v = g.FindVoxel(i, j, k);
    // A node without a voxel lies away from the surface, so the last voxel before it still tells
    // its side. This holds only while each change of side has a voxel at both ends, which
    // ExpectSideChangesBetweenVoxels checks.
    if (!v)
        v = g.FindPreviousVoxel(i, j, k);
    // The sign of ex alone decides. A value of exactly 0 counts as inside, and a node with no
    // voxel at or before it is outside.
    return v && !(v->ex > 0.0f) ? -1 : 1;
}

double Volume(const CObjTriMesh& mesh) { return orvena::test::SignedVolume(mesh); }

// The signed volume is the test for direction: a closed mesh whose triangles all face inward
// passes the topology checks but has a negative volume. The messages carry `what`, because one
// test may call this for several meshes.
void ExpectClosedOutward(const CObjTriMesh& mesh, const std::string& what)
{
    const auto check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.indicesInRange &&
                check.boundaryEdges == 0)
        << what << ": " << check.Describe();
    EXPECT_GT(mesh.GetNumTriangles(), 0) << what;
    EXPECT_GT(Volume(mesh), 0.0) << what;
}

// Checks the addressing of crossing points. Voxel p owns the three slots 3 * p + a for its edges
// along x, y and z, a slot holds an index into normalCloud or -1, and the point's tag repeats the
// slot number. Voxel 5 along z, for example, has slot 17, and its point must carry the tag 17.
void ExpectEveryCrossedEdgeHasItsPoint(const CORVAExtMCGridOld& g)
{
    int lacking = 0, crossed = 0;
    for (size_t p = 0; p < g.voxels.size(); ++p) {
        const CExtMCVoxel& v = g.voxels[p];
        for (int a = 0; a < 3; ++a) {
            const CExtMCVoxel* w = g.FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            // An edge counts as crossed only if both of its ends are voxels and they lie on
            // different sides. Edges without a far voxel are passed over here;
            // ExpectSideChangesBetweenVoxels covers those.
            if (!w || (v.ex > 0) == (w->ex > 0))
                continue;
            ++crossed;
            const int32_t index = g.edgePoints[3 * p + size_t(a)];
            if (index < 0) {
                ++lacking;
                continue;
            }
            EXPECT_EQ(g.normalCloud.m_vPoints[size_t(index)].tag, int32_t(3 * p) + a);
        }
    }
    EXPECT_EQ(lacking, 0) << "of " << crossed;
    // Without this, a grid with no crossing at all would pass.
    EXPECT_GT(crossed, 0);
}

// Where two neighbouring nodes of the box are on different sides, both are voxels.
void ExpectSideChangesBetweenVoxels(const CORVAExtMCGridOld& g)
{
    int bad = 0;
    // Visits every node of the index box and not just the stored voxels, because the error looked
    // for is a side that changes where a voxel is missing. The cost grows with the whole box, so
    // keep the grids coarse.
    for (int32_t i = g.minX; i < g.minX + g.countX; ++i)
        for (int32_t j = g.minY; j < g.minY + g.countY; ++j)
            for (int32_t k = g.minZ; k < g.minZ + g.countZ; ++k) {
                const int here = NodeState(g, i, j, k);
                for (int a = 0; a < 3; ++a) {
                    const int32_t i2 = i + (a == 0), j2 = j + (a == 1), k2 = k + (a == 2);
                    // The last layer on each axis has no neighbour inside the box.
                    if (i2 >= g.minX + g.countX || j2 >= g.minY + g.countY || k2 >= g.minZ + g.countZ)
                        continue;
                    if (NodeState(g, i2, j2, k2) != here && !(g.FindVoxel(i, j, k) && g.FindVoxel(i2, j2, k2)))
                        ++bad;
                }
            }
    EXPECT_EQ(bad, 0);
}

// The order chain from the head runs through every voxel in (x, y, z) order
// and the work list holds the same positions.
void ExpectOrderChainAndWorkList(const CORVAExtMCGridOld& g)
{
    // Collects store positions by following orderNext. The grid must hold at least one voxel,
    // since the last entry of the chain is read below.
    std::vector<int32_t> chain;
    // The size limit ends the walk if the chain loops: with 10 voxels it stops at 11 entries, and
    // the size check below then fails instead of the test hanging. Subtracting the start of the
    // store turns a voxel pointer into its position.
    for (const CExtMCVoxel* v = g.FindVoxel(g.headX, g.headY, g.headZ); v && chain.size() <= g.voxels.size();
         v = g.GetVoxel(v->orderNext))
        chain.push_back(static_cast<int32_t>(v - g.voxels.data()));
    ASSERT_EQ(chain.size(), g.voxels.size());
    for (size_t i = 1; i < chain.size(); ++i) {
        const CExtMCVoxel& a = g.voxels[size_t(chain[i - 1])];
        const CExtMCVoxel& b = g.voxels[size_t(chain[i])];
        // Tuples compare x first, then y, then z, so (1, 2, 9) comes before (1, 3, 0). Strictly
        // less also rules out two voxels at the same node.
        ASSERT_LT(std::tie(a.x, a.y, a.z), std::tie(b.x, b.y, b.z));
    }
    EXPECT_EQ(g.voxels[size_t(chain.back())].orderNext, -1);
    EXPECT_EQ(g.workList, chain);
}

// Compares store position by store position, links included, so two grids that describe the same
// solid but took their voxels in another order are not the same here. The hash heads, the chain
// head and vertexCubes are left out; tests that care about them compare them separately.
void ExpectSameGrid(const CORVAExtMCGridOld& a, const CORVAExtMCGridOld& b)
{
    ASSERT_EQ(a.voxels.size(), b.voxels.size());
    for (size_t p = 0; p < a.voxels.size(); ++p) {
        const CExtMCVoxel &u = a.voxels[p], &v = b.voxels[p];
        // Floats are compared exactly, since the tests expect untouched or copied values and not
        // recomputed ones. The scratch field is left out because meshing writes to it.
        ASSERT_TRUE(u.x == v.x && u.y == v.y && u.z == v.z && u.ex == v.ex && u.ey == v.ey && u.ez == v.ez &&
                    u.orderNext == v.orderNext && u.hashNext == v.hashNext)
            << p;
    }
    EXPECT_EQ(a.edgePoints, b.edgePoints);
    EXPECT_EQ(a.workList, b.workList);
    ASSERT_EQ(a.normalCloud.GetNumPoints(), b.normalCloud.GetNumPoints());
    for (size_t i = 0; i < a.normalCloud.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.normalCloud.m_vPoints[i], &q = b.normalCloud.m_vPoints[i];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                    p.tag == q.tag)
            << i;
    }
}

// Demands the same order of vertices and triangles as well as the same values, which makes it
// usable for comparing runs on different thread counts. Normals are not compared.
void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag) << i;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &u = a.m_vTriangles[t], &v = b.m_vTriangles[t];
        ASSERT_TRUE(u.i0 == v.i0 && u.i1 == v.i1 && u.i2 == v.i2 && u.tag == v.tag) << t;
    }
}

// ---- members, copies ----------------------------------------------------------------------------

TEST(CORVAExtMCGridOld, StartsEmptyWithItsDefaults)
{
    const CORVAExtMCGridOld g;
    EXPECT_EQ(g.cellSize, 1.0f);
    EXPECT_FLOAT_EQ(g.tolerance, 0.01f);
    EXPECT_EQ(std::tie(g.minX, g.minY, g.minZ, g.countX, g.countY, g.countZ), std::make_tuple(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(g.voxels.empty());
    // A vector may reserve more than it was asked for, so only a lower bound can be tested.
    EXPECT_GE(g.voxels.capacity(), 2000000u);
    ASSERT_EQ(g.hashHeads.size(), 262144u);
    EXPECT_EQ(std::count(g.hashHeads.begin(), g.hashHeads.end(), -1), 262144);
    EXPECT_EQ(g.hashSize, 262144);
    EXPECT_EQ(g.hashDim, 64);
    EXPECT_TRUE(g.workList.empty());
    EXPECT_EQ(g.normalCloud.GetNumPoints(), 0);
    EXPECT_TRUE(g.vertexCubes.empty());
    // The head of an empty grid lies one below the minimum index on each axis. Here the minimum is
    // 0, which gives -1; the cylinder test finds the same relation after an empty scan.
    EXPECT_EQ(std::tie(g.headX, g.headY, g.headZ), std::make_tuple(-1, -1, -1));
    EXPECT_TRUE(g.edgePoints.empty());
    EXPECT_EQ(g.referenceMesh, nullptr);
}

TEST(CORVAExtMCGridOld, CopiesCarryTheWorkListAndShareTheReferenceMesh)
{
    auto work = std::make_unique<CObjTriMesh>(MakeIcosphereMesh({0, 0, 0}, 1.0f, 2));
    CORVAExtMCGridOld g;
    g.ScanConvertObject(MakeSphereObject({0.1f, 0.2f, 0.3f}, 1.2f).get(), 0.3f);
    // Meshing first fills vertexCubes, so that the copies below have a table to carry.
    CObjTriMesh mesh;
    ASSERT_EQ(g.MeshDualMarchingCubes(mesh), 0);
    g.referenceMesh = work.get();
    ASSERT_FALSE(g.workList.empty());
    ASSERT_FALSE(g.vertexCubes.empty());

    const CORVAExtMCGridOld copy(g);
    ExpectSameGrid(copy, g);
    EXPECT_EQ(copy.vertexCubes, g.vertexCubes);
    EXPECT_EQ(copy.hashHeads, g.hashHeads);
    EXPECT_EQ(std::tie(copy.headX, copy.headY, copy.headZ), std::tie(g.headX, g.headY, g.headZ));
    EXPECT_EQ(std::tie(copy.minX, copy.countZ, copy.cellSize, copy.tolerance),
              std::tie(g.minX, g.countZ, g.cellSize, g.tolerance));
    EXPECT_EQ(copy.referenceMesh, work.get());

    // The target already holds another solid with another cell size, so anything the assignment
    // fails to replace shows up in the comparisons.
    CORVAExtMCGridOld assigned;
    assigned.ScanConvertObject(MakeSphereObject({3, 3, 3}, 0.5f).get(), 0.2f);
    assigned = g;
    ExpectSameGrid(assigned, g);
    EXPECT_EQ(assigned.vertexCubes, g.vertexCubes);
    EXPECT_EQ(assigned.hashHeads, g.hashHeads);
    EXPECT_EQ(assigned.referenceMesh, work.get());
    EXPECT_EQ(assigned.cellSize, g.cellSize);

    // Assigning a grid to itself through an alias must keep its contents. An assignment that
    // cleared its target before copying would lose both sides at once.
    CORVAExtMCGridOld& self = assigned;
    assigned = self;
    ExpectSameGrid(assigned, g);

    // Destroying a grid leaves its reference mesh to its user.
    {
        const CORVAExtMCGridOld doomed(g);
    }
    // Reads the mesh after a grid that pointed to it is gone. The unique_ptr above stays its
    // single owner, so a grid that deleted its reference mesh would also cause a second delete at
    // the end of the test.
    EXPECT_GT(work->GetNumTriangles(), 0);
}

// ---- scan conversion ----------------------------------------------------------------------------

TEST(CORVAExtMCGridOldScan, IndexBoxReachesOneCellBelowAndTwoBeyond)
{
    struct Row {
        std::array<float, 3> lo, hi;
        float cell;
        std::array<int32_t, 3> min, count;
    };
    // The expected numbers follow from floor(lo / cell) - 1 for the first node and ceil(hi / cell)
    // + 2 for the end, which is one past the last node. In the first row -1 / 0.25 = -4 gives -5,
    // and 4 + 2 = 6 gives a count of 6 + 5 = 11. In the second, x runs from 0.2 to 1.8 cells, so
    // it starts at -1 and ends before 4, which makes 5 nodes.
    const Row rows[] = {
        {{-1, -1, -1}, {1, 1, 1}, 0.25f, {-5, -5, -5}, {11, 11, 11}},
        {{0.1f, -0.3f, 2.0f}, {0.9f, 0.3f, 2.6f}, 0.5f, {-1, -2, 3}, {5, 5, 5}},
    };
    for (const Row& r : rows) {
        CObjTriMesh box = MakeBoxMesh(r.lo, r.hi);
        CORVAExtMCGridOld g;
        g.ScanConvertObject(&box, r.cell);
        EXPECT_EQ(std::make_tuple(g.minX, g.minY, g.minZ), std::make_tuple(r.min[0], r.min[1], r.min[2]));
        EXPECT_EQ(std::make_tuple(g.countX, g.countY, g.countZ), std::make_tuple(r.count[0], r.count[1], r.count[2]));
        EXPECT_GT(g.GetNumVoxels(), 0);
    }
}

// A cylinder yields no crossings in the scan, so this shows what an empty result looks like: the
// index box is set and logged, yet there are no voxels, the work list is empty and the head lies
// outside the box.
TEST(CORVAExtMCGridOldScan, ACylinderGivesAnEmptyGridAfterTheBoxLine)
{
    orvena::test::LogCapture log;
    auto cylinder = std::make_unique<CObjCylinder>(1);
    cylinder->SetBaseCenter(0, 0, 0);
    cylinder->SetTopCenter(0, 0, 2);
    cylinder->SetRadius(1);
    cylinder->ComputeBoundingBox();
    CORVAExtMCGridOld g;
    g.m_pMonitor = log.Monitor();
    g.ScanConvertObject(cylinder.get(), 0.5f);
    EXPECT_EQ(g.GetNumVoxels(), 0);
    EXPECT_TRUE(g.workList.empty());
    // The cylinder spans -1 to 1 in x and y and 0 to 2 in z. At a cell of 0.5 that is -2 - 1 = -3
    // for the first two and 0 - 1 = -1 for z, with 7 nodes on each axis.
    EXPECT_EQ(std::make_tuple(g.minX, g.minY, g.minZ), std::make_tuple(-3, -3, -1));
    EXPECT_EQ(std::make_tuple(g.headX, g.headY, g.headZ), std::make_tuple(g.minX - 1, g.minY - 1, g.minZ - 1));
    EXPECT_TRUE(log.Contains("Scan conversion: 7 x 7 x 7, max 343 voxels, minIdx = -3, -3, -1, res = 0.500"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Scan conversion with 147 rays and 0 intersections")) << log.Text();
}

TEST(CORVAExtMCGridOldScan, ChainWorkListTagsAndLogs)
{
    orvena::test::LogCapture log;
    CObjTriMesh sphere = MakeIcosphereMesh({0.05f, -0.1f, 0.2f}, 1.5f);
    // Gives every triangle a tag that is neither its index nor a constant, such as 17 for triangle
    // 2. A scan that used the tags for its own purposes and did not put them back would be noticed
    // below.
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t)
        sphere.m_vTriangles[t].tag = static_cast<int32_t>(7 * t + 3);
    CORVAExtMCGridOld g;
    g.m_pMonitor = log.Monitor();
    g.ScanConvertObject(&sphere, 0.2f);
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t)
        ASSERT_EQ(sphere.m_vTriangles[t].tag, static_cast<int32_t>(7 * t + 3));
    ExpectOrderChainAndWorkList(g);
    ExpectEveryCrossedEdgeHasItsPoint(g);
    for (const char* line : {"X isect: ", "Y isect: ", "Created ", "Scan conversion with "})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    // One ray runs along each lattice line: countX * countY along z, and (countX + countY) *
    // countZ along x and y together. For the 7 x 7 x 7 box of the cylinder test that is 49 + 98 =
    // 147. The 1LL factors widen the products before they are multiplied.
    const long long rays = 1LL * g.countX * g.countY + (1LL * g.countX + g.countY) * g.countZ;
    EXPECT_TRUE(log.Contains("Scan conversion with " + std::to_string(rays) + " rays and ")) << log.Text();
    EXPECT_FALSE(log.Contains("Removed ")) << log.Text();
}

TEST(CORVAExtMCGridOldScan, ASphereWithAStaleBoxIsConvertedWhole)
{
    // The setters leave the sphere's cached box at the origin.
    auto sphere = MakeSphereObject({5.0f, 0.0f, 0.0f}, 2.0f);
    CORVAExtMCGridOld g;
    g.ScanConvertObject(sphere.get(), 0.25f);
    // The sphere spans 3 to 7 in x, which is 12 to 28 cells, so the box starts at 11 and holds 28
    // + 2 - 11 = 19 nodes. A box around the origin would have started below zero.
    EXPECT_EQ(std::make_tuple(g.minX, g.countX), std::make_tuple(11, 19));
    CObjTriMesh out;
    ASSERT_EQ(g.MeshDualMarchingCubes(out), 0);
    ExpectClosedOutward(out, "sphere");
    // The exact volume is 4/3 * pi * 2^3 = 32/3 * pi, about 33.5; the mesh may differ by 3
    // percent.
    EXPECT_NEAR(Volume(out), 32.0 / 3.0 * kPi, 0.03 * 32.0 / 3.0 * kPi);
}

TEST(CORVAExtMCGridOldScan, TwoOverlappingShellsInOneMeshFlipAtEveryCrossing)
{
    CObjTriMesh both = MakeIcosphereMesh({-0.5f, 0.0f, 0.0f}, 1.0f);
    const CObjTriMesh second = MakeIcosphereMesh({0.5f, 0.0f, 0.0f}, 1.0f);
    // Taken before the second shell's points are appended, since its triangles must be shifted by
    // the number of points that were there first.
    const int32_t offset = both.GetNumPoints();
    for (const CORVAPt& p : second.m_vPoints)
        both.m_vPoints.push_back(p);
    // Each triangle is copied, so that shifting its indices leaves the second mesh as it was.
    for (CORVAMeshTri t : second.m_vTriangles) {
        t.i0 += offset;
        t.i1 += offset;
        t.i2 += offset;
        both.m_vTriangles.push_back(t);
    }
    both.UpdateNormals(false);
    both.ComputeBoundingBox();
    const float s = 0.1f;
    CORVAExtMCGridOld g;
    // The side turns at each surface a ray passes. Node (0, 0, 0) is 0.5 from both centres and so
    // lies behind two surfaces, which makes it outside again, while node (-10, 0, 0) at x = -1 is
    // 0.5 from one centre and 1.5 from the other and stays inside.
    g.ScanConvertObject(&both, s);
    // Inside both shells: outside; inside one of them only: inside.
    EXPECT_EQ(NodeState(g, 0, 0, 0), 1);
    EXPECT_EQ(NodeState(g, 2, 1, 0), 1);
    EXPECT_EQ(NodeState(g, -10, 0, 0), -1);
    EXPECT_EQ(NodeState(g, 10, 0, 1), -1);
    // At z = 0.9 on the middle plane both centres are sqrt(0.25 + 0.81) = 1.03 away, so this node
    // is outside for the plain reason that neither shell holds it.
    EXPECT_EQ(NodeState(g, 0, 0, 9), 1);
    ExpectSideChangesBetweenVoxels(g);
}

// Solids on the lattice: surfaces through nodes and faces on lattice planes.
struct LatticeCase {
    const char* name;
    // A factory and not an object, because ValuesIn needs parameters it can copy and a unique_ptr
    // cannot be copied. Each test also gets an object of its own this way.
    std::function<std::unique_ptr<CORVAObject>()> object;
    float cell;
    double volume;   // <= 0: the mesh's own volume
};

// GoogleTest picks this up to print the parameter; without it, it would show the bytes of the
// struct.
void PrintTo(const LatticeCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<CORVAObject> BoxObject(std::array<float, 3> lo, std::array<float, 3> hi)
{
    return std::make_unique<CObjTriMesh>(MakeBoxMesh(lo, hi));
}

// Turns a box by 45 degrees about z and widens it by sqrt(2). The side faces land on |x| + |y| = 2
// * half: for half = 0.75 that is 1.5, or 5 cells of 0.3, so the diagonal faces run through
// lattice nodes. The height 4.13 is no multiple of either cell size used, which puts the top
// between lattice planes.
std::unique_ptr<CORVAObject> DiamondPrism(float height, float half)
{
    CObjTriMesh mesh = MakeBoxMesh({-half, -half, 0.0f}, {half, half, height});
    for (CORVAPt& p : mesh.m_vPoints) {
        // Both old coordinates are needed for both new ones, so they are saved before p.x is
        // overwritten. The map only turns and scales, so the triangles still face outward.
        const float x = p.x, y = p.y;
        p.x = x - y;
        p.y = x + y;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return std::make_unique<CObjTriMesh>(std::move(mesh));
}

std::vector<LatticeCase> LatticeCases()
{
    return {
        {"icosphere_0_25",
         [] {
             // The radius is 12 cells around a node, so the outermost points on the axes fall on
             // or close to nodes.
             return std::make_unique<CObjTriMesh>(MakeIcosphereMesh({0, 0, 0}, 3.0f));
         },
         0.25f, 0.0},
        {"box_on_planes_0_25",
         [] {
             // 0.25 and all these coordinates are exact in binary, so the faces lie exactly on
             // lattice planes, for example 6 cells out in x and 4 in y.
             return BoxObject({-1.5f, -1.0f, 0.0f}, {1.5f, 1.0f, 3.0f});
         },
         0.25f, 0.0},
        {"box_on_planes_0_3",
         [] {
             // The faces are again whole numbers of cells out: 5 in x, 4 and 3 in y, 10 in z. But
             // 0.3 has no exact float, so a face and its lattice plane agree only up to rounding,
             // and a hit may fall on either side of the node.
             return BoxObject({-1.5f, -1.2f, 0.0f}, {1.5f, 0.9f, 3.0f});
         },
         0.3f, 0.0},
        {"diamond_prism_faces_on_lines_0_3", [] { return DiamondPrism(4.13f, 0.75f); }, 0.3f, 0.0},
        {"diamond_prism_faces_on_lines_0_2", [] { return DiamondPrism(4.13f, 0.5f); }, 0.2f, 0.0},
        {"sphere_on_node_0_25",
         [] {
             return MakeSphereObject({0.0f, 0.0f, 0.0f}, 2.0f);
         },
         0.25f, 4.0 / 3.0 * kPi * 8.0},
        {"sphere_on_node_0_3",
         [] {
             // The centre is node (2, 1, -1) and the radius is 8 cells, so the six axis points of
             // the sphere meet nodes up to rounding.
             return MakeSphereObject({0.6f, 0.3f, -0.3f}, 2.4f);
         },
         0.3f, 4.0 / 3.0 * kPi * 2.4 * 2.4 * 2.4},
    };
}

class OldLatticeScanTest : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(OldLatticeScanTest, EveryCrossedEdgeHasItsPointAndBothMeshersClose)
{
    const LatticeCase& c = GetParam();
    auto object = c.object();
    // Null for the sphere objects. It is dereferenced only when the case gives no volume, so a
    // case with volume 0 must build a CObjTriMesh.
    const auto* mesh = dynamic_cast<const CObjTriMesh*>(object.get());
    const double volume = c.volume > 0.0 ? c.volume : Volume(*mesh);
    CORVAExtMCGridOld g;
    g.ScanConvertObject(object.get(), c.cell);
    ExpectEveryCrossedEdgeHasItsPoint(g);
    ExpectSideChangesBetweenVoxels(g);
    ExpectOrderChainAndWorkList(g);
    // Both meshers run on the same grid, one after the other, so the first must leave it fit for
    // the second. The index check, the closed surface and the volume apply to both alike.
    for (const bool dual : {true, false}) {
        CObjTriMesh out;
        ASSERT_EQ(dual ? g.MeshDualMarchingCubes(out) : g.MeshMarchingCubes(out), 0);
        ExpectClosedOutward(out, dual ? "DMC" : "MC");
        EXPECT_NEAR(Volume(out), volume, 0.03 * volume) << (dual ? "DMC" : "MC");
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lattice, OldLatticeScanTest, ::testing::ValuesIn(LatticeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CORVAExtMCGridOldScan, TransferredTagsLeaveColoursAlone)
{
    CObjTriMesh reference = MakeIcosphereMesh({0, 0, 0}, 1.0f, 3);
    reference.m_bVertexColors = 1;
    // The reference has a tag and a colour that the target does not, so a transfer that copied
    // colours along with tags would change the colours checked at the end.
    for (CORVAPt& p : reference.m_vPoints) {
        p.tag = 40;
        p.colour = 0x00FF0000u;
    }
    CORVAExtMCGridOld g;
    g.referenceMesh = &reference;
    CObjTriMesh mesh = MakeIcosphereMesh({0, 0, 0}, 1.0f, 2);
    // Adds a copy of the first vertex and moves it 0.5 away, ten times the search distance of
    // 0.05, as the one vertex that must find no partner.
    mesh.m_vPoints.push_back(mesh.m_vPoints.front());
    mesh.m_vPoints.back().x += 0.5f;
    for (CORVAPt& p : mesh.m_vPoints)
        p.colour = 0x00123456u;
    g.TransferVertexTags(mesh, 0.05f);
    for (size_t i = 0; i + 1 < mesh.m_vPoints.size(); ++i)
        EXPECT_EQ(mesh.m_vPoints[i].tag, 40);
    EXPECT_EQ(mesh.m_vPoints.back().tag, -1);   // farther than the distance
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_EQ(p.colour, 0x00123456u);
}

// ---- Booleans -----------------------------------------------------------------------------------

TEST(CORVAExtMCGridOldBoolean, UnitingAnIdenticalCopyChangesNothing)
{
    CORVAExtMCGridOld g;
    g.ScanConvertObject(MakeSphereObject({0.1f, 0.0f, -0.2f}, 1.3f).get(), 0.2f);
    // One copy is the expected result and the other the operand, so neither can hide a change to
    // the other. Where both solids have equal values, the target must keep its own voxels and
    // points, because the comparison covers their order too.
    const CORVAExtMCGridOld before(g);
    const CORVAExtMCGridOld copy(g);
    ASSERT_EQ(g.UniteGrid(0, 0, 0, copy), 0);
    ExpectSameGrid(g, before);
}

// In a difference a node is outside if it is outside the first solid or inside the second.
// Subtracting a solid from itself thus turns an inside value such as -0.06 into 0.06, while an
// outside 0.06 stays as it is.
TEST(CORVAExtMCGridOldBoolean, SubtractingAnIdenticalCopyLeavesMagnitudesAndTakesNegatedPoints)
{
    CObjTriMesh box = MakeBoxMesh({-0.9f, -0.7f, -0.55f}, {0.8f, 0.65f, 0.9f});
    CORVAExtMCGridOld g;
    g.ScanConvertObject(&box, 0.2f);
    const CORVAExtMCGridOld before(g);
    const CORVAExtMCGridOld copy(g);
    ASSERT_EQ(g.CombineGrid(0, 0, 0, copy), 0);
    ASSERT_EQ(g.voxels.size(), before.voxels.size());
    int taken = 0;
    for (size_t p = 0; p < g.voxels.size(); ++p) {
        const CExtMCVoxel &v = g.voxels[p], &b = before.voxels[p];
        const float now[3] = {v.ex, v.ey, v.ez}, was[3] = {b.ex, b.ey, b.ez};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(now[a], std::fabs(was[a]));
            const int32_t slot = g.edgePoints[3 * p + size_t(a)];
            const int32_t old = before.edgePoints[3 * p + size_t(a)];
            // The point indices may differ, because points taken from the operand need new places
            // in the cloud. What must agree is whether the edge has a point, and then the point
            // itself.
            ASSERT_EQ(slot >= 0, old >= 0);
            if (slot < 0)
                continue;
            const CORVAPt& q = g.normalCloud.m_vPoints[size_t(slot)];
            const CORVAPt& r = before.normalCloud.m_vPoints[size_t(old)];
            // If the edge starts at a node that was inside, the point comes from the subtracted
            // solid with its normal turned round; otherwise the grid keeps its own. The position
            // is the same in both cases.
            const float sign = was[a] < 0.0f ? -1.0f : 1.0f;
            taken += was[a] < 0.0f;
            EXPECT_TRUE(q.x == r.x && q.y == r.y && q.z == r.z && q.nx == sign * r.nx && q.ny == sign * r.ny &&
                        q.nz == sign * r.nz);
        }
    }
    // Shows that the negated branch was reached at all.
    EXPECT_GT(taken, 0);
    // Nothing inside is left.
    for (const CExtMCVoxel& v : g.voxels)
        EXPECT_GT(v.ex, 0.0f);
}

// The empty grid keeps its default cell size of 1 while the other has 0.25; the calls must still
// return 0 and change nothing. Taking a solid away from an empty grid leaves it empty.
TEST(CORVAExtMCGridOldBoolean, EmptyOperandsChangeNothing)
{
    CORVAExtMCGridOld g, empty;
    g.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.0f).get(), 0.25f);
    const CORVAExtMCGridOld before(g);
    EXPECT_EQ(g.UniteGrid(0, 0, 0, empty), 0);
    EXPECT_EQ(g.CombineGrid(0, 0, 0, empty), 0);
    ExpectSameGrid(g, before);
    EXPECT_EQ(empty.CombineGrid(0, 0, 0, g), 0);
    EXPECT_TRUE(empty.voxels.empty());
}

TEST(CORVAExtMCGridOldBoolean, UnitingIntoAnEmptyGridGivesTheOthersSolid)
{
    CORVAExtMCGridOld g, other;
    other.ScanConvertObject(MakeSphereObject({0.2f, 0.1f, 0.0f}, 1.1f).get(), 0.25f);
    // Gives the target the operand's cell size and an index box without nodes, so the box checked
    // below can come only from the union.
    g.Reset(0.25f, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(g.UniteGrid(2, -1, 3, other), 0);
    ASSERT_EQ(g.voxels.size(), other.voxels.size());
    EXPECT_EQ(std::make_tuple(g.minX, g.minY, g.minZ), std::make_tuple(other.minX + 2, other.minY - 1, other.minZ + 3));
    for (size_t p = 0; p < g.voxels.size(); ++p) {
        const CExtMCVoxel& v = g.voxels[p];
        // The offset moves nodes of `other` into the target, target = other + (2, -1, 3), so
        // looking back subtracts it. Target node (2, -1, 3), for instance, is node (0, 0, 0) of
        // `other`.
        const CExtMCVoxel* w = other.FindVoxel(v.x - 2, v.y + 1, v.z - 3);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(v.ex == w->ex && v.ey == w->ey && v.ez == w->ez);
    }
    // The crossing points moved with their voxels: the same solid, shifted.
    CObjTriMesh a, b;
    ASSERT_EQ(g.MeshDualMarchingCubes(a), 0);
    ASSERT_EQ(other.MeshDualMarchingCubes(b), 0);
    ExpectClosedOutward(a, "united");
    EXPECT_NEAR(Volume(a), Volume(b), 1e-6 * Volume(b));
    float lo[2][3], hi[2][3];
    a.GetBoundingBox(lo[0][0], hi[0][0], lo[0][1], hi[0][1], lo[0][2], hi[0][2]);
    b.GetBoundingBox(lo[1][0], hi[1][0], lo[1][1], hi[1][1], lo[1][2], hi[1][2]);
    // The node offset times the cell size: 2 * 0.25, -1 * 0.25 and 3 * 0.25. It would show
    // crossing points that stayed behind when their voxels moved.
    const float shift[3] = {0.5f, -0.25f, 0.75f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[0][k], lo[1][k] + shift[k], 1e-5f);
        EXPECT_NEAR(hi[0][k], hi[1][k] + shift[k], 1e-5f);
    }
}

// A sphere and a box, combined and meshed: closed, outward, of the expected
// volume, the same on one thread and many.
struct RoundTrip {
    const char* name;
    bool unite;
    // Offset in cells given to the Boolean. The test builds the box shifted back by the same
    // amount, so the combined solid does not depend on it.
    int32_t dx;
    double volume;
};

class OldRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

double SphereBoxOverlap()
{
    // The sphere of radius 1 at the origin against the half space x > 0.5
    // (the box reaches beyond the sphere on every other side): a cap.
    const double h = 0.5;
    // A cap of height h on a sphere of radius r has the volume pi * h^2 * (3r - h) / 3. With r = 1
    // and h = 0.5 that is about 0.654.
    return kPi * h * h * (3.0 - h) / 3.0;
}

TEST_P(OldRoundTripTest, ClosedOutwardOfItsVolumeOnAnyThreadCount)
{
    const RoundTrip& c = GetParam();
    const float s = 0.05f;
    // The box from x = 0.5 to 2.5 (shifted by dx cells), +-1.5 in y and z.
    CObjTriMesh box = MakeBoxMesh({0.5f - c.dx * s, -1.5f, -1.5f}, {2.5f - c.dx * s, 1.5f, 1.5f});
    const auto sphere = MakeSphereObject({0.0f, 0.0f, 0.0f}, 1.0f);
    CObjTriMesh meshes[2], cubes[2];
    // Scan, Boolean and both meshers all run again for each thread count, so the comparison at the
    // end covers the whole path. The override lasts for one pass of the loop.
    for (const int threads : {1, 16}) {
        ThreadOverride override(threads);
        CORVAExtMCGridOld a, b;
        a.ScanConvertObject(sphere.get(), s);
        b.ScanConvertObject(&box, s);
        ASSERT_EQ(c.unite ? a.UniteGrid(c.dx, 0, 0, b) : a.CombineGrid(c.dx, 0, 0, b), 0);
        ASSERT_EQ(a.MeshDualMarchingCubes(meshes[threads == 1 ? 0 : 1]), 0);
        ASSERT_EQ(a.MeshMarchingCubes(cubes[threads == 1 ? 0 : 1]), 0);
    }
    ExpectClosedOutward(meshes[0], std::string(c.name) + " DMC");
    ExpectClosedOutward(cubes[0], std::string(c.name) + " MC");
    EXPECT_NEAR(Volume(meshes[0]), c.volume, 0.02 * c.volume) << c.name;
    EXPECT_NEAR(Volume(cubes[0]), c.volume, 0.02 * c.volume) << c.name;
    for (const CORVAMeshTri& t : meshes[0].m_vTriangles)
        ASSERT_EQ(t.tag, 0);
    // Equality down to the order of vertices and triangles means that the result may not depend on
    // which thread finishes first.
    ExpectSameMesh(meshes[0], meshes[1]);
    ExpectSameMesh(cubes[0], cubes[1]);
}

// The box is 2 x 3 x 3 = 18 and the sphere about 4.189, so the union should come to 21.53 and the
// difference to 3.53.
INSTANTIATE_TEST_SUITE_P(
    SphereAndBox, OldRoundTripTest,
    ::testing::Values(RoundTrip{"union", true, 0, 4.0 / 3.0 * kPi + 2.0 * 9.0 - SphereBoxOverlap()},
                      RoundTrip{"difference", false, 0, 4.0 / 3.0 * kPi - SphereBoxOverlap()},
                      RoundTrip{"union_at_offset", true, 4, 4.0 / 3.0 * kPi + 2.0 * 9.0 - SphereBoxOverlap()},
                      RoundTrip{"difference_at_offset", false, 4, 4.0 / 3.0 * kPi - SphereBoxOverlap()}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- difference, split and union -----------------------------------------------------------

CObjTriMesh JoinedMeshes(const std::vector<CObjTriMesh>& meshes)
{
    CObjTriMesh all;
    for (const CObjTriMesh& m : meshes) {
        // The offset is the number of points before this mesh's points go in. If 100 points are
        // there already, index 0 of the next mesh becomes 100. Only points and triangles are
        // joined, and the parts stay unconnected even where they touch.
        const int32_t offset = all.GetNumPoints();
        all.m_vPoints.insert(all.m_vPoints.end(), m.m_vPoints.begin(), m.m_vPoints.end());
        for (CORVAMeshTri t : m.m_vTriangles) {
            t.i0 += offset;
            t.i1 += offset;
            t.i2 += offset;
            all.m_vTriangles.push_back(t);
        }
    }
    all.UpdateNormals(false);
    all.ComputeBoundingBox();
    return all;
}

// Takes the grid by plain reference because meshing writes its vertex table and scratch fields. It
// uses EXPECT, since ASSERT contains a bare return and cannot stand in a function that returns a
// value.
double MeshedVolume(CORVAExtMCGridOld& g)
{
    CObjTriMesh out;
    EXPECT_EQ(g.MeshDualMarchingCubes(out), 0);
    return Volume(out);
}

TEST(CORVAExtMCGridOldPartial, AnEmptyReferenceUnitesTheWholeTool)
{
    const float s = 0.1f;
    CORVAExtMCGridOld volume, reference, tool;
    volume.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.0f).get(), s);
    tool.ScanConvertObject(MakeSphereObject({1.2f, 0, 0}, 0.6f).get(), s);
    // Made before the call under test changes `volume`. With nothing in the reference, the
    // difference is the tool itself in one part, so the result must equal a plain union down to
    // the order of the voxels.
    CORVAExtMCGridOld united(volume);
    ASSERT_EQ(united.UniteGrid(0, 0, 0, tool), 0);
    const float up[3] = {0, 0, 1};
    ASSERT_EQ(volume.DifferenceSplitUnion(0, 0, 0, reference, tool, up), 0);
    ExpectSameGrid(volume, united);
}

TEST(CORVAExtMCGridOldPartial, ATinyToolAddsNothing)
{
    const float s = 0.25f;
    CORVAExtMCGridOld volume, reference, tool;
    volume.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.0f).get(), s);
    // Chosen so that the tool is small but not lost: with cells of 0.25 only the nodes (12, 0, 0)
    // and (12, 1, 0), about 0.11 and 0.16 from the centre, lie within the radius of 0.2.
    tool.ScanConvertObject(MakeSphereObject({3.0f, 0.1f, 0.05f}, 0.2f).get(), s);
    {
        // Confirms the premise on a copy: the tool does give triangles, but no more than
        // SmallPartLimit. Otherwise the test could pass because the tool was empty.
        CORVAExtMCGridOld probe(tool);
        CObjTriMesh mesh;
        ASSERT_EQ(probe.MeshDualMarchingCubes(mesh), 0);
        ASSERT_GT(mesh.GetNumTriangles(), 0);
        ASSERT_LE(mesh.GetNumTriangles(), CORVAExtMCGridOld::SmallPartLimit);
    }
    const CORVAExtMCGridOld before(volume);
    const float up[3] = {0, 0, 1};
    EXPECT_EQ(volume.DifferenceSplitUnion(0, 0, 0, reference, tool, up), 0);
    ExpectSameGrid(volume, before);
}

TEST(CORVAExtMCGridOldPartial, OneLargePartAndACrumbUniteTheWholeTool)
{
    const float s = 0.25f;
    CObjTriMesh toolMesh =
        JoinedMeshes({MakeIcosphereMesh({0, 0, 4.0f}, 1.0f), MakeIcosphereMesh({0.05f, 0.1f, 7.0f}, 0.3f)});
    CORVAExtMCGridOld volume, reference, tool;
    volume.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.0f).get(), s);
    // The reference is the volume itself, which lies well away from both spheres of the tool, so
    // the difference is the whole tool.
    reference = volume;
    tool.ScanConvertObject(&toolMesh, s);
    CObjTriMesh probe;
    {
        CORVAExtMCGridOld copy(tool);
        ASSERT_EQ(copy.MeshDualMarchingCubes(probe), 0);
    }
    CORVAExtMCGridOld split;
    const float up[3] = {0, 0, 1};
    // The crumb is not counted, which leaves one part. In that case the whole tool is united,
    // crumb included, as the comparison and the node at z = 28 * 0.25 = 7 confirm.
    ASSERT_EQ(split.SplitAndSelectPart(probe, up), 1u);
    CORVAExtMCGridOld united(volume);
    ASSERT_EQ(united.UniteGrid(0, 0, 0, tool), 0);
    ASSERT_EQ(volume.DifferenceSplitUnion(0, 0, 0, reference, tool, up), 0);
    ExpectSameGrid(volume, united);
    EXPECT_EQ(NodeState(volume, 0, 0, 28), -1);   // the crumb's centre
}

TEST(CORVAExtMCGridOldPartial, OfTwoLargePartsTheHigherOneIsAdded)
{
    const float s = 0.1f;
    // Two spheres of the tool, one above the other; the reference holds
    // neither, so the difference is both.
    CObjTriMesh toolMesh =
        JoinedMeshes({MakeIcosphereMesh({0, 0, 3.0f}, 0.6f), MakeIcosphereMesh({0, 0, -3.0f}, 0.6f)});
    CORVAExtMCGridOld volume, reference, tool;
    // Placed at x = 4, far from the tool's spheres, so that volumes simply add up.
    volume.ScanConvertObject(MakeSphereObject({4.0f, 0, 0}, 1.0f).get(), s);
    reference = volume;
    tool.ScanConvertObject(&toolMesh, s);
    CORVAExtMCGridOld before(volume);
    const double alone = MeshedVolume(before);
    // The direction decides which part counts as higher. Turning it round must select the other
    // sphere from the same input, which rules out a choice by order or size.
    for (const float dz : {1.0f, -1.0f}) {
        CORVAExtMCGridOld target(volume);
        const float direction[3] = {0, 0, dz};
        ASSERT_EQ(target.DifferenceSplitUnion(0, 0, 0, reference, tool, direction), 0);
        // The sphere centres are at z = 3 and z = -3, which is node 30 or -30 at a cell of 0.1.
        const int32_t kept = dz > 0 ? 30 : -30, dropped = -kept;
        EXPECT_EQ(NodeState(target, 0, 0, kept), -1);
        EXPECT_EQ(NodeState(target, 0, 0, dropped), 1);
        const double sphere = 4.0 / 3.0 * kPi * 0.6 * 0.6 * 0.6;
        // The allowance is 5 percent of the added sphere, about 0.045, and not of the whole, so a
        // missing or doubled part of about 0.905 cannot slip through.
        EXPECT_NEAR(MeshedVolume(target), alone + sphere, 0.05 * sphere);
    }
}

TEST(CORVAExtMCGridOldPartial, SplitReplacesTheMeshByThePartTaggedWithNearestVertices)
{
    CObjTriMesh mesh =
        JoinedMeshes({MakeIcosphereMesh({0, 0, -2.0f}, 1.0f, 2), MakeIcosphereMesh({0, 0, 2.0f}, 1.0f, 2)});
    // The call replaces the mesh, while the tags it writes refer to the vertices of the input, so
    // a copy must be kept to look them up.
    const CObjTriMesh input(mesh);
    CORVAExtMCGridOld g;
    const float up[3] = {0, 0, 1};
    ASSERT_EQ(g.SplitAndSelectPart(mesh, up), 2u);
    ASSERT_EQ(mesh.GetNumTriangles(), input.GetNumTriangles() / 2);
    for (const CORVAPt& v : mesh.m_vPoints) {
        // The lower sphere ends at z = -1 and the upper one starts at z = 1, so this line
        // separates them clearly.
        EXPECT_GT(v.z, 0.5f);
        ASSERT_GE(v.tag, 0);
        const CORVAPt& q = input.m_vPoints[size_t(v.tag)];
        EXPECT_TRUE(q.x == v.x && q.y == v.y && q.z == v.z);
    }
    // Values cached for the old mesh must not outlive it: the average edge length goes back to -1
    // and the search grid to null.
    EXPECT_EQ(mesh.m_fAverageEdgeLength, -1.0f);
    EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
}

// ---- dual marching cubes ------------------------------------------------------------------------

// A flat inside layer: the nodes z = 0 inside, z = 1 outside, over 4 x 4
// columns, the crossing a few thousandths of a cell above z = 0 (below the
// current mesher's clamp); with `gap`, the edge of column (3, 3) without its
// point.
CORVAExtMCGridOld FlatLayer(float s, float along, bool gap)
{
    CORVAExtMCGridOld g;
    // The index box covers nodes -1 to 4 in x and y and -1 to 2 in z, one more than the voxels on
    // every side.
    g.Reset(s, -1, -1, -1, 6, 6, 4);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t k = 0; k < 2; ++k) {
                bool added = false;
                CExtMCVoxel* v = g.FindOrAddVoxel(i, j, k, added);
                // The sign gives the side and the magnitude the distance to the crossing along
                // that edge, so a full cell stands for no crossing within it. Only the z edges
                // that start at k = 0 are crossed, at the distance `along`.
                v->ex = v->ey = k == 0 ? -s : s;
                v->ez = k == 0 ? -along : s;
            }
    // The slots can be laid out only when all voxels are in, as there are three for each.
    g.edgePoints.assign(3 * g.voxels.size(), -1);
    for (size_t p = 0; p < g.voxels.size(); ++p) {
        const CExtMCVoxel& v = g.voxels[p];
        if (v.z != 0 || (gap && v.x == 3 && v.y == 3))
            continue;
        CORVAPt q;
        q.x = v.x * s;
        q.y = v.y * s;
        q.z = along;
        q.nx = 0.0f;
        // Neighbouring columns tilt in opposite directions by about 11.5 degrees, so the normals
        // vary while staying close enough for the patch to count as flat.
        q.ny = (v.x + v.y) % 2 ? 0.2f : -0.2f;   // within 25 degrees of +z
        q.nz = std::sqrt(1.0f - q.ny * q.ny);
        q.tag = int32_t(3 * p + 2);
        // The index is read before the point is added, so it is the place the point is about to
        // take.
        g.edgePoints[3 * p + 2] = g.normalCloud.GetNumPoints();
        g.normalCloud.AddPoint(q);
    }
    return g;
}

TEST(CORVAExtMCGridOldDMC, EdgePointsOnEveryCrossedEdgeFromTheEdgeValues)
{
    const float s = 0.5f, along = 0.002f;
    const CORVAExtMCGridOld g = FlatLayer(s, along, true);
    CObjPtCloud points;
    std::vector<int32_t> lists[3];
    ASSERT_EQ(g.ComputeEdgePoints(points, lists[0], lists[1], lists[2]), 0);
    // All 16 columns get a point, the one without a recorded crossing too: its position comes from
    // the edge value, and only its normal has no source.
    ASSERT_EQ(points.GetNumPoints(), 16);
    EXPECT_TRUE(lists[0].empty() && lists[1].empty());
    ASSERT_EQ(lists[2].size(), 16u);
    for (int32_t i = 0; i < 16; ++i) {
        const CORVAPt& q = points.m_vPoints[size_t(i)];
        const CExtMCVoxel& v = g.voxels[size_t(lists[2][size_t(i)])];
        // The lists hold voxel positions, one list for each axis, in the same order as the points.
        // The tag is again 3 times the voxel position plus the axis.
        EXPECT_EQ(q.tag, 3 * lists[2][size_t(i)] + 2);
        EXPECT_FLOAT_EQ(q.x, v.x * s);
        EXPECT_FLOAT_EQ(q.z, along);
        EXPECT_EQ(q.colour, CORVAPt::DefaultColour);
        if (v.x == 3 && v.y == 3) {
            // No crossing recorded and no edge point of its voxel before it.
            EXPECT_TRUE(q.nx == 0.0f && q.ny == 0.0f && q.nz == 0.0f);
        }
    }

    // A voxel crossed along x (recorded) and z (not): the z point takes the
    // x point's normal.
    CORVAExtMCGridOld corner;
    corner.Reset(s, -1, -1, -1, 4, 4, 4);
    bool added = false;
    // The fields are filled in before the next voxel is added, because the pointer leads into the
    // voxel store and would dangle if the store had to move.
    CExtMCVoxel* inside = corner.FindOrAddVoxel(0, 0, 0, added);
    inside->ex = -0.3f * s;
    inside->ey = -s;
    inside->ez = -0.6f * s;
    for (const auto& c : {std::array<int32_t, 3>{1, 0, 0}, std::array<int32_t, 3>{0, 0, 1}}) {
        CExtMCVoxel* out = corner.FindOrAddVoxel(c[0], c[1], c[2], added);
        out->ex = out->ey = out->ez = s;
    }
    corner.edgePoints.assign(3 * corner.voxels.size(), -1);
    CORVAPt recorded;
    recorded.x = 0.3f * s;
    recorded.nx = 0.6f;
    recorded.nz = 0.8f;
    recorded.tag = 0;
    corner.edgePoints[0] = 0;
    corner.normalCloud.AddPoint(recorded);
    CObjPtCloud cornerPoints;
    std::vector<int32_t> cornerLists[3];
    ASSERT_EQ(corner.ComputeEdgePoints(cornerPoints, cornerLists[0], cornerLists[1], cornerLists[2]), 0);
    // The y edge has no voxel at its far end and so is not crossed, which leaves the x point and
    // then the z point. The z point gets its position from ez, 0.6 of a cell, but its normal from
    // the x point.
    ASSERT_EQ(cornerPoints.GetNumPoints(), 2);
    const CORVAPt& z = cornerPoints.m_vPoints[1];
    EXPECT_EQ(z.tag, 2);
    EXPECT_FLOAT_EQ(z.z, 0.6f * s);
    EXPECT_TRUE(z.nx == 0.6f && z.ny == 0.0f && z.nz == 0.8f);
}

TEST(CORVAExtMCGridOldDMC, AFlatPatchPutsItsVertexAtTheCentroidUnclamped)
{
    orvena::test::LogCapture log;
    const float s = 0.5f, along = 0.002f;
    CORVAExtMCGridOld g = FlatLayer(s, along, false);
    g.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    ASSERT_EQ(g.MeshDualMarchingCubes(out), 0);
    ASSERT_GT(out.GetNumPoints(), 0);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_FLOAT_EQ(p.z, along);   // the current mesher keeps it 0.005 above the node
    // The cube (1, 1, 0): its four edges' centroid.
    bool found = false;
    for (const CORVAPt& p : out.m_vPoints)
        found = found || (std::fabs(p.x - 1.5f * s) < 1e-6f && std::fabs(p.y - 1.5f * s) < 1e-6f);
    EXPECT_TRUE(found);
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    // Three cube indices for each vertex; the strokes rely on this ratio.
    EXPECT_EQ(g.vertexCubes.size(), 3u * out.m_vPoints.size());
    // Every crossed edge has its four cubes: 16 quads of two triangles.
    EXPECT_EQ(out.GetNumTriangles(), 32);
    EXPECT_TRUE(log.Contains("  Calculating 16 quads")) << log.Text();
    // Each crossed edge touches the four cubes around it, so 4 x 4 columns reach cubes -1 to 3 in
    // x and y: 5 * 5 = 25 cubes with one vertex each.
    EXPECT_TRUE(log.Contains("  Calculating 25 dual vertices")) << log.Text();
}

TEST(CORVAExtMCGridOldDMC, AGroupWithoutEdgePointsTakesItsCubesCentre)
{
    // Cube (10, 10, 10) with four of its corners: 0 and 2 inside, 3 and 5
    // outside. The corners copied around the cube give a group on edges 0, 1,
    // 4 and 5, each of which ends at a missing corner: no edge point at all.
    const float s = 0.5f;
    CORVAExtMCGridOld g;
    g.Reset(s, 8, 8, 8, 6, 6, 6);
    // The fourth number is the side, -1 for inside and 1 for outside; it is scaled to half a cell
    // below.
    const std::array<int32_t, 4> corners[] = {{10, 10, 10, -1}, {11, 11, 10, -1}, {10, 11, 10, 1}, {11, 10, 11, 1}};
    for (const auto& c : corners) {
        bool added = false;
        CExtMCVoxel* v = g.FindOrAddVoxel(c[0], c[1], c[2], added);
        v->ex = v->ey = v->ez = static_cast<float>(c[3]) * 0.5f * s;
    }
    g.edgePoints.assign(3 * g.voxels.size(), -1);
    CObjTriMesh out;
    ASSERT_EQ(g.MeshDualMarchingCubes(out), 0);
    ASSERT_GT(out.GetNumPoints(), 0);
    bool centre = false;
    for (const CORVAPt& p : out.m_vPoints) {
        for (const float c : {p.x, p.y, p.z}) {
            // The cubes that touch nodes 10 and 11 reach from node 9 to node 12, so no vertex may
            // lie beyond those.
            EXPECT_GE(c, 9.0f * s);
            EXPECT_LE(c, 12.0f * s);
        }
        // Exact comparison works because 10.5 * 0.5 = 5.25 has an exact float.
        centre = centre || (p.x == 10.5f * s && p.y == 10.5f * s && p.z == 10.5f * s);
    }
    EXPECT_TRUE(centre);
}

TEST(CORVAExtMCGridOldDMC, TheStagesOnTheirOwnGiveTheMeshersTriangles)
{
    CORVAExtMCGridOld g;
    g.ScanConvertObject(MakeSphereObject({0.1f, -0.2f, 0.05f}, 1.0f).get(), 0.2f);
    CObjTriMesh whole;
    ASSERT_EQ(g.MeshDualMarchingCubes(whole), 0);

    CObjPtCloud points;
    std::vector<int32_t> lists[3];
    ASSERT_EQ(g.ComputeEdgePoints(points, lists[0], lists[1], lists[2]), 0);
    std::vector<int32_t> cubes;
    g.CollectSurfaceCubes(lists[0], lists[1], lists[2], cubes);
    // Each cube's first vertex: the vertices come cube by cube in list order.
    std::vector<int32_t> firstVertex(cubes.size() / 3, -1);
    size_t v = 0;
    for (size_t c = 0; c < firstVertex.size() && v < whole.m_vPoints.size(); ++c)
        if (std::equal(&cubes[3 * c], &cubes[3 * c] + 3, &g.vertexCubes[3 * v])) {
            firstVertex[c] = static_cast<int32_t>(v);
            while (v < whole.m_vPoints.size() && std::equal(&cubes[3 * c], &cubes[3 * c] + 3, &g.vertexCubes[3 * v]))
                ++v;
        }
    // Had the two orders differed, v would have stopped at the first vertex whose cube did not
    // come up again.
    ASSERT_EQ(v, whole.m_vPoints.size());
    std::vector<CORVAExtMCGrid::DualQuad> quads;
    g.BuildDualQuads(whole, cubes, firstVertex, quads);
    CObjTriMesh triangles;
    // The stage works on vertices that are already in place and adds only triangles, so they are
    // handed over first.
    triangles.m_vPoints = whole.m_vPoints;
    ASSERT_EQ(g.TriangulateDualQuads(quads, triangles), 0);
    ASSERT_EQ(triangles.m_vTriangles.size(), whole.m_vTriangles.size());
    for (size_t t = 0; t < triangles.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = triangles.m_vTriangles[t], &b = whole.m_vTriangles[t];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2 && a.tag == 0) << t;
        EXPECT_TRUE(a.nx == 0.0f && a.ny == 0.0f && a.nz == 0.0f);
    }
    // The voxels' scratch fields hold their z edges' quads now.
    int marked = 0;
    for (const CExtMCVoxel& voxel : g.voxels)
        marked += voxel.scratch >= 0;
    EXPECT_GT(marked, 0);
}

TEST(CORVAExtMCGridOldDMC, CubePolygonsAreTheCurrentGridsGroups)
{
    const CORVAExtMCGridOld older;
    const CORVAExtMCGrid current;
    // Runs through all 256 sign patterns of the eight corners. Bit c sets the sign of corner c:
    // config 5, binary 101, makes corners 0 and 2 positive and the rest negative.
    for (int config = 0; config < 256; ++config) {
        float values[8];
        for (int c = 0; c < 8; ++c)
            values[c] = (config >> c) & 1 ? 0.5f : -0.5f;
        // Room for four polygons, the most that one cube can have.
        CORVAPt a[4], b[4];
        const int n = older.GetCubePolygons(values, a);
        ASSERT_EQ(n, current.GetCubePolygons(values, b)) << config;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(a[k].tag, b[k].tag) << config;
    }
}

TEST(CORVAExtMCGridOldDMC, SolverAndFaceSearch)
{
    CORVAExtMCGridOld g;
    g.cellSize = 1.0f;
    // Three planes through (0.3, 0.6, 0.2).
    CObjPtCloud corner;
    const float at[3] = {0.3f, 0.6f, 0.2f};
    for (int a = 0; a < 3; ++a) {
        // Point a lies on the plane where coordinate a equals at[a], and its normal is that axis.
        // The other two coordinates are arbitrary, so only a solver that intersects the planes,
        // and does not average the points, arrives at (0.3, 0.6, 0.2).
        CORVAPt p;
        p.x = a == 0 ? at[0] : 0.9f;
        p.y = a == 1 ? at[1] : 0.1f;
        p.z = a == 2 ? at[2] : 0.5f;
        p.nx = a == 0;
        p.ny = a == 1;
        p.nz = a == 2;
        corner.AddPoint(p);
    }
    std::vector<double> work;
    float x[3] = {-1, -1, -1};
    ASSERT_EQ(g.SolveDualVertex(corner, x, work), 0);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(x[a], at[a], 1e-5f);
    // Planes x = 2.5 and y = 2.8 meet outside the cube at (2, 2, 0): not clamped.
    CObjPtCloud outside;
    CORVAPt p;
    p.x = 2.5f;
    p.y = 2.1f;
    p.z = 0.5f;
    p.nx = 1.0f;
    p.ny = p.nz = 0.0f;
    outside.AddPoint(p);
    p.x = 2.1f;
    p.y = 2.8f;
    p.nx = 0.0f;
    p.ny = 1.0f;
    outside.AddPoint(p);
    ASSERT_EQ(g.SolveDualVertex(outside, x, work), 0);
    // Two planes leave z undetermined, so only x and y are compared.
    EXPECT_NEAR(x[0], 2.5f, 1e-5f);
    EXPECT_NEAR(x[1], 2.8f, 1e-5f);

    // The plane x = 0.99 at the cube (0, 0, 0): the first sample on it is on
    // the lower z face, the last column in x.
    CObjPtCloud plane;
    p.x = 0.99f;
    p.y = 0.5f;
    p.z = 0.5f;
    p.nx = 1.0f;
    p.ny = p.nz = 0.0f;
    plane.AddPoint(p);
    // Goes in as the lower corner of the cube and comes back as the sample found.
    float c[3] = {0.0f, 0.0f, 0.0f};
    g.SearchCubeFaces(plane, c);
    EXPECT_NEAR(c[0], 0.99f, 1e-5f);
    EXPECT_NEAR(c[1], 0.01f, 1e-6f);
    EXPECT_NEAR(c[2], 0.01f, 1e-6f);

    const float q0[3] = {0, 0, 0.5f}, q1[3] = {1, 0, 0.5f}, q2[3] = {1, 1, 0.5f}, q3[3] = {0, 1, 0.5f};
    const float* quad[4] = {q0, q1, q2, q3};
    const float above[3] = {0.5f, 0.5f, 1.0f}, below[3] = {0.5f, 0.5f, 0.0f};
    // Which of the two outer points counts as the upper one depends on the winding of the quad.
    // The test leaves that open and asks only that a flat square passes in one of the orders.
    EXPECT_TRUE(g.HasNoReflexCorner(quad, above, below) || g.HasNoReflexCorner(quad, below, above));
}

// ---- strokes along a curve ------------------------------------------------------------------

CObjPtCloud Curve(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud curve;
    for (const auto& q : points) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        curve.AddPoint(p);
    }
    return curve;
}

// A sphere, its mesh and a small tool, ready for a stroke. The tool is scanned around the origin,
// so a curve point is also the shift that takes the tool there. `none` stays empty and serves as a
// protected region that protects nothing.
struct StrokeFixture {
    float s = 0.1f;
    CORVAExtMCGridOld volume, tool, scratch, none;
    CObjTriMesh mesh;
    StrokeFixture()
    {
        volume.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.5f).get(), s);
        tool.ScanConvertObject(MakeSphereObject({0, 0, 0}, 0.35f).get(), s);
        // The mesh must come from this very grid, because the strokes match its vertices to
        // vertexCubes. EXPECT is used since ASSERT does not compile in a constructor.
        EXPECT_EQ(volume.MeshDualMarchingCubes(mesh), 0);
    }
    // The patched mesh against a fresh meshing of the grid (which differs a
    // little where an edge without a recorded crossing takes the normal of
    // the edge point before it: the store orders differ).
    void ExpectMatchesRemesh()
    {
        // A patch has to keep the table in step with the vertices, or the next stroke could not
        // find its way from cubes to vertices.
        EXPECT_EQ(volume.vertexCubes.size(), 3 * mesh.m_vPoints.size());
        // Meshing a copy leaves the tables of the patched grid alone.
        CORVAExtMCGridOld copy(volume);
        CObjTriMesh fresh;
        ASSERT_EQ(copy.MeshDualMarchingCubes(fresh), 0);
        EXPECT_NEAR(Volume(mesh), Volume(fresh), 5e-3 * Volume(fresh));
        EXPECT_EQ(orvena::test::CheckMesh(mesh).nonManifoldEdges, 0);
    }
};

TEST(CORVAExtMCGridOldStroke, SubtractingAlongACurvePatchesTheMeshAndKeepsTheCreaseTables)
{
    StrokeFixture f;
    // Tags and crease entries that name their triangles.
    for (size_t t = 0; t < f.mesh.m_vTriangles.size(); ++t)
        f.mesh.m_vTriangles[t].tag = static_cast<int32_t>(t);
    // Every seventh triangle gets an entry whose corners hold its own index. Together with the
    // tags set above, this lets the check at the end tell which old triangle an entry belonged to.
    for (int32_t t = 0; t < f.mesh.GetNumTriangles(); t += 7) {
        f.mesh.m_vCreaseTriangles.push_back(t);
        f.mesh.m_vCreaseCorners.insert(f.mesh.m_vCreaseCorners.end(), {t, t, -1});
    }
    const double before = Volume(f.mesh);
    const int trianglesBefore = f.mesh.GetNumTriangles();
    // The points lie between 1.40 and 1.45 from the centre, just under the surface at 1.5, so the
    // tool of radius 0.35 cuts an open groove and not a hollow.
    const CObjPtCloud curve = Curve({{1.45f, 0.0f, 0.05f}, {1.4f, 0.2f, 0.05f}, {1.35f, 0.4f, 0.05f}});
    ASSERT_EQ(f.volume.SubtractAlongCurveAndUpdateMesh(f.tool, curve, f.none, f.scratch, f.mesh), 0);
    EXPECT_LT(Volume(f.mesh), before - 0.05);
    f.ExpectMatchesRemesh();
    // Kept old triangles keep their entries under their new places, ascending.
    ASSERT_EQ(f.mesh.m_vCreaseCorners.size(), 3 * f.mesh.m_vCreaseTriangles.size());
    ASSERT_FALSE(f.mesh.m_vCreaseTriangles.empty());
    for (size_t e = 0; e < f.mesh.m_vCreaseTriangles.size(); ++e) {
        const int32_t t = f.mesh.m_vCreaseTriangles[e];
        if (e > 0) {
            EXPECT_LT(f.mesh.m_vCreaseTriangles[e - 1], t);
        }
        // The tag moves with the triangle and the corner entry with the table. If both still name
        // the same old index, the entry was renumbered to the right triangle.
        EXPECT_EQ(f.mesh.m_vTriangles[size_t(t)].tag, f.mesh.m_vCreaseCorners[3 * e]);
        EXPECT_LT(t, trianglesBefore);
    }
}

TEST(CORVAExtMCGridOldStroke, AProtectedGridIsSpared)
{
    StrokeFixture f;
    CORVAExtMCGridOld protectedGrid;
    // The tool at x = 1.45 reaches 0.05 + 0.35 = 0.4 from the centre of this sphere, whose radius
    // is 0.5. It is thus wholly covered, and the stroke should take next to nothing away.
    protectedGrid.ScanConvertObject(MakeSphereObject({1.4f, 0.0f, 0.0f}, 0.5f).get(), f.s);
    const double before = Volume(f.mesh);
    const CObjPtCloud curve = Curve({{1.45f, 0.0f, 0.0f}});
    ASSERT_EQ(f.volume.SubtractAlongCurveAndUpdateMesh(f.tool, curve, protectedGrid, f.scratch, f.mesh), 0);
    f.ExpectMatchesRemesh();
    EXPECT_NEAR(Volume(f.mesh), before, 0.01 * before);
}

TEST(CORVAExtMCGridOldStroke, UnitingAlongACurveAddsTheSweptTool)
{
    StrokeFixture f;
    // The state before the stroke. It is a separate copy because `volume` changes while the tool
    // moves along the curve.
    CORVAExtMCGridOld reference(f.volume);
    const double before = Volume(f.mesh);
    // The tool's centre is 0.1 outside the surface and its radius is 0.35, so it overlaps the
    // sphere and the added part is joined to it.
    const CObjPtCloud curve = Curve({{1.6f, 0.0f, 0.0f}, {1.6f, 0.2f, 0.0f}, {1.6f, 0.4f, 0.0f}});
    const float outward[3] = {1, 0, 0};
    ASSERT_EQ(f.volume.UniteAlongCurveAndUpdateMesh(reference, f.tool, curve, f.scratch, outward, f.mesh), 0);
    EXPECT_GT(Volume(f.mesh), before + 0.1);
    f.ExpectMatchesRemesh();
}

TEST(CORVAExtMCGridOldStroke, AMeshTheGridDoesNotDescribeIsRefused)
{
    StrokeFixture f;
    CObjTriMesh other = MakeIcosphereMesh({0, 0, 0}, 1.0f, 2);
    const CObjTriMesh before(other);
    // Serves twice: as the reference of the second call and as the expected state after both.
    const CORVAExtMCGridOld grid(f.volume);
    const CObjPtCloud curve = Curve({{1.45f, 0.0f, 0.0f}});
    // The sphere mesh does not come from this grid, so its vertices do not fit vertexCubes. Both
    // strokes must find that out before they change anything, which the two comparisons below
    // confirm.
    EXPECT_EQ(f.volume.SubtractAlongCurveAndUpdateMesh(f.tool, curve, f.none, f.scratch, other), -1);
    const float up[3] = {0, 0, 1};
    EXPECT_EQ(f.volume.UniteAlongCurveAndUpdateMesh(grid, f.tool, curve, f.scratch, up, other), -1);
    ExpectSameMesh(other, before);
    ExpectSameGrid(f.volume, grid);
}

TEST(CORVAExtMCGridOldStroke, SmoothingARegionChangesOnlyItsInnerBox)
{
    CObjTriMesh box = MakeBoxMesh({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    CORVAExtMCGridOld g, scratch;
    g.ScanConvertObject(&box, 0.1f);
    const CORVAExtMCGridOld before(g);
    // The box's corner (10, 10, 10) near the middle of the region.
    ASSERT_EQ(g.SmoothRegion(4, 11, 4, 11, 4, 11, 0.5f, scratch), 0);
    int changed = 0;
    for (const CExtMCVoxel& v : before.voxels) {
        const CExtMCVoxel* w = g.FindVoxel(v.x, v.y, v.z);
        // Smoothing may change values but must not drop a voxel.
        ASSERT_NE(w, nullptr);
        const bool inner = v.x >= 5 && v.x <= 10 && v.y >= 5 && v.y <= 10 && v.z >= 5 && v.z <= 10;
        if (!inner) {
            EXPECT_TRUE(w->ex == v.ex && w->ey == v.ey && w->ez == v.ez);
        }
        changed += inner && (w->ex != v.ex || w->ey != v.ey || w->ez != v.ez);
    }
    // Without a change inside the inner box the test would also pass for a call that does nothing.
    EXPECT_GT(changed, 0);
}

TEST(CORVAExtMCGridOld, SmoothingAlongACurveChangesNothing)
{
    CORVAExtMCGridOld g, scratch;
    g.ScanConvertObject(MakeSphereObject({0, 0, 0}, 1.0f).get(), 0.25f);
    CObjTriMesh mesh;
    ASSERT_EQ(g.MeshDualMarchingCubes(mesh), 0);
    const CORVAExtMCGridOld before(g);
    const CObjTriMesh meshBefore(mesh);
    CObjPtCloud curve;
    CORVAPt p;
    curve.AddPoint(p);
    p.x = 0.5f;
    curve.AddPoint(p);
    // The mesh comes from this grid, yet the call returns -1 and leaves both grid and mesh as they
    // were. Callers have to check the result.
    EXPECT_EQ(g.SmoothAlongCurveAndUpdateMesh(curve, 0.3f, scratch, mesh), -1);
    ExpectSameGrid(g, before);
    ExpectSameMesh(mesh, meshBefore);
}

TEST(CORVAExtMCGridOld, SharedOperationsGiveTheCurrentGridsResults)
{
    // Marching cubes and the sub-grid copy of the same records.
    const auto sphere = MakeSphereObject({0.1f, 0.2f, 0.0f}, 1.0f);
    CORVAExtMCGridOld g;
    g.ScanConvertObject(sphere.get(), 0.2f);
    CObjTriMesh mc;
    ASSERT_EQ(g.MeshMarchingCubes(mc), 0);
    ExpectClosedOutward(mc, "MC");
    CORVAExtMCGridOld part;
    // Both ends of a range belong to the copy: nodes -2 to 3 in x and y. In z the limits are 8
    // cells of 0.2, or 1.6, which is beyond the sphere of radius 1, so that axis cuts nothing off.
    g.CopySubGrid(-2, 3, -2, 3, -8, 8, part);
    EXPECT_GT(part.GetNumVoxels(), 0);
    for (const CExtMCVoxel& v : part.voxels) {
        EXPECT_TRUE(v.x >= -2 && v.x <= 3 && v.y >= -2 && v.y <= 3);
        const CExtMCVoxel* w = g.FindVoxel(v.x, v.y, v.z);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(v.ex, w->ex);
    }
    // The grid still answers after lending its records.
    ExpectOrderChainAndWorkList(g);
}

}   // namespace
