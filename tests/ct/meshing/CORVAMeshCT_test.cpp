/*
 * Runs the slice-pair mesher on small synthetic voxel files and compares its results with
 * independent ones: a cube-by-cube triangulation, topology checks and signed volumes. StackOnFile
 * writes and loads a volume, then hands its geometry together with a target mesh or cloud to a
 * CORVAMeshCT, whose run methods fill that target or an STL file. The plain mesh in turn is the
 * yardstick for the point cloud, the reduced run and the sequential run. The setup call has to
 * come before a run, and the stack has to be loaded before that, because the geometry is read from
 * it.
 */
#include "ct/meshing/CORVAMeshCT.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/CtFixtures.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

namespace fs = std::filesystem;
using orvena::test::CtVolumeSpec;

// A folder of its own per test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("meshct_") + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(::getpid());
        // Parameterised tests have slashes in their suite and test names (such as
        // Closing/MeshStackClosingTest), which would otherwise turn into nested folders. The
        // process id in the name keeps test processes running side by side apart.
        std::replace(name.begin(), name.end(), '/', '_');
        m_folder = fs::temp_directory_path() / name;
        // Clears what an aborted run with the same process id may have left, so that directory
        // listings hold this test's files alone.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path operator/(const std::string& name) const { return m_folder / name; }
    const fs::path& Path() const { return m_folder; }

private:
    fs::path m_folder;
};

// A stack on a synthetic 16-bit voxel model file, threshold 0.5, working
// geometry equal to the source.
struct StackOnFile {
    StackOnFile(const fs::path& path, const CtVolumeSpec& spec, const std::function<double(int, int, int)>& value)
    {
        // The && skips loading when writing failed. In either failure the geometry below stays 0,
        // so tests have to assert ok before they use the stack.
        ok = orvena::test::WriteRekVolume(path, spec, value) && stack.LoadVolumeFile(path.string()) == 0;
        if (!ok)
            return;
        stack.SetThreshold(0.5f);
        stack.GetVolumeGeometry(1, 1, x, y, z, dx, dy, dz);
        stack.GetWorkingSize(columns, rows, slices);
    }
    // first and last are zero-based and inclusive; a negative last stands for the final image. The
    // mesher receives addresses here and runs later, so the stack and the mesh have to outlive the
    // run.
    void SetupMesh(CORVAMeshCT& mesher, CObjTriMesh& mesh, int closedXY, int closedZ, int first = 0, int last = -1)
    {
        mesher.SetupMesh(&stack, &mesh, first, last < 0 ? slices - 1 : last, 0.5f, x, y, z, dx, dy, dz, closedXY,
                         closedZ);
    }
    // The plain slice-pair run over every image into `mesh`.
    void MeshAll(CObjTriMesh& mesh, int closedXY, int closedZ)
    {
        // A mesher of its own per call, so no vertex lists of an earlier run can reach this one.
        CORVAMeshCT mesher;
        SetupMesh(mesher, mesh, closedXY, closedZ);
        mesher.MeshStack();
    }
    void SetupCloud(CORVAMeshCT& mesher, CObjPtCloud& cloud, int closedXY, int closedZ)
    {
        mesher.SetupPointCloud(&stack, &cloud, 0, slices - 1, 0.5f, x, y, z, dx, dy, dz, closedXY, closedZ);
    }

    CObjCTImageStack stack;
    bool ok = false;
    float x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
    int columns = 0, rows = 0, slices = 0;
};

// A ball of radius r voxels about (cx, cy, cz) with a soft edge, so that the
// crossings fall between the voxels.
std::function<double(int, int, int)> Ball(double cx, double cy, double cz, double r)
{
    // Captured by value, because the returned function outlives the parameters. At distance r the
    // value is exactly 0.5, the threshold. It changes by 0.35 per voxel, so the ramp reaches 0 and
    // 1 about 1.43 voxels outside and inside of r.
    return [=](int i, int j, int k) {
        const double d = std::sqrt((i - cx) * (i - cx) + (j - cy) * (j - cy) + (k - cz) * (k - cz));
        return std::clamp(0.5 + (r - d) * 0.35, 0.0, 1.0);
    };
}

// Material in every voxel of [x0, x1] x [y0, y1] x [z0, z1] (inclusive).
std::function<double(int, int, int)> Box(int x0, int x1, int y0, int y1, int z0, int z1)
{
    return
        [=](int i, int j, int k) { return i >= x0 && i <= x1 && j >= y0 && j <= y1 && k >= z0 && k <= z1 ? 0.9 : 0.1; };
}

// The whole volume cube by cube with the triangulator alone, the corner
// values from the stack's cell rule (blank images beyond the first and last),
// every edge vertex found through its two grid corners: what the slice-pair
// pass must give, vertex for vertex and triangle for triangle.
CObjTriMesh ReferenceMesh(StackOnFile& s, int closedXY, int closedZ)
{
    CMarchingCubes33 cubes;
    // The same spacing and origin as the mesher gets; the tests compare coordinates for exact
    // equality, so a different route to them would show.
    cubes.SetCubeGeometry(s.dx, s.dy, s.dz, CORVAPoint(s.x, s.y, s.z));
    // Image k sits at index k + 1, with a blank at either end. Cube layer k therefore reads
    // indices k + 1 and k + 2, and layer -1 lies between the front blank and image 0.
    std::vector<CORVACTImage> images(s.slices + 2);
    images.front().Create(s.rows, s.columns, 0.0f);
    images.back().Create(s.rows, s.columns, 0.0f);
    for (int k = 0; k < s.slices; ++k)
        EXPECT_EQ(s.stack.CopyImage(images[k + 1], k, 0), 0);
    // Closing in XY adds a ring of cubes whose outer corners lie beside the image: with 9 rows i
    // runs from -1 to 8 instead of 0 to 7.
    const int lo = closedXY ? -1 : 0;
    // Closing in Z adds a layer below the first and above the last image: 7 slices give the layers
    // -1 to 6 instead of 0 to 5.
    const int zLo = closedZ ? -1 : 0, zHi = closedZ ? s.slices - 1 : s.slices - 2;
    // Corner offsets as column, row, slice: 0 to 3 go round the lower face, 4 to 7 round the upper
    // one in the same order.
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The two corners of each edge: 0 to 3 lie in the lower face, 4 to 7 in the upper one, 8 to 11
    // join the two. The numbering has to agree with the tags the triangulator gives its points,
    // which index this table.
    static const int edge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // Maps a grid edge, given by its two end corners, to the index of its vertex in the mesh.
    std::map<std::tuple<int, int, int, int, int, int>, int> made;
    CObjTriMesh mesh;
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    // Slices outermost, then rows, then columns: vertices are numbered as they are first met, so
    // this order decides whether the index triples can equal the mesher's.
    for (int k = zLo; k <= zHi; ++k)
        for (int i = lo; i <= (closedXY ? s.rows - 1 : s.rows - 2); ++i)
            for (int j = lo; j <= (closedXY ? s.columns - 1 : s.columns - 2); ++j) {
                float v[8];
                // The triangulator is given no threshold, so the corner values have to be relative
                // to 0.5 already: a blank voxel counts as -0.5, and the surface lies where the
                // sign changes.
                CObjCTImageStack::ComputeCellValues(images[k + 1], images[k + 2], j, i, 0.5f, v);
                points.clear();
                triangles.clear();
                cubes.TriangulateCubeAt(j, i, k, v, points, triangles);
                int map[12];
                for (size_t p = 0; p < points.size(); ++p) {
                    // The tag names the cube edge on which the point was made.
                    const int e = points[p].tag;
                    const int* a = corner[edge[e][0]];
                    const int* b = corner[edge[e][1]];
                    auto key = std::make_tuple(j + a[0], i + a[1], k + a[2], j + b[0], i + b[1], k + b[2]);
                    // Neighbouring cubes run along a shared edge in opposite directions, so the
                    // smaller corner goes first. Edge 2 of the cube at column 1, row 1 goes from
                    // (2, 2) to (1, 2), edge 0 of the cube at row 2 from (1, 2) to (2, 2); both
                    // get one key.
                    if (std::make_tuple(j + b[0], i + b[1], k + b[2]) < std::make_tuple(j + a[0], i + a[1], k + a[2]))
                        key = std::make_tuple(j + b[0], i + b[1], k + b[2], j + a[0], i + a[1], k + a[2]);
                    auto found = made.find(key);
                    if (found == made.end()) {
                        // The index is the size before the point is appended, so this has to come
                        // before the push_back.
                        found = made.emplace(key, static_cast<int>(mesh.m_vPoints.size())).first;
                        mesh.m_vPoints.push_back(points[p]);
                    }
                    map[p] = found->second;
                }
                // The triangle indices refer to this cube's own points; map turns them into
                // indices of the whole mesh.
                for (const CORVAMeshTri& t : triangles)
                    mesh.m_vTriangles.emplace_back(map[t.i0], map[t.i1], map[t.i2]);
            }
    return mesh;
}

// Bare coordinates for an exact comparison in order; tags, colours and normals are left out
// because they may differ between runs.
std::vector<std::array<float, 3>> Positions(const std::vector<CORVAPt>& points)
{
    std::vector<std::array<float, 3>> out;
    for (const CORVAPt& p : points)
        out.push_back({p.x, p.y, p.z});
    return out;
}

// Index triples as stored. A triangle with the same corners starting at another one counts as
// different.
std::vector<std::array<int, 3>> Corners(const CObjTriMesh& mesh)
{
    std::vector<std::array<int, 3>> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// ---- the coherence lists ------------------------------------------------------------

TEST(CMeshCTCoherencesTest, EachSharedEdgeIsFoundByTheCubesThatShareItAndByNoOther)
{
    CMeshCTCoherences lists;
    lists.Init(4, 4);
    // Cube (1, 1) makes vertex 100 + e on every edge e.
    for (int e = 0; e < 12; ++e) {
        // What the current cube stores is not offered to its later edges: the lookup of edge e
        // still fails after 0 to e - 1 have been stored.
        EXPECT_EQ(lists.FindEdgeVertex(1, 1, e), -1) << e;
        lists.StoreEdgeVertex(e, 100 + e);
    }
    // Edge numbers outside 0 to 11 have to be dropped without a trace; the 7 turns up in none of
    // the tables below.
    lists.StoreEdgeVertex(12, 7);
    lists.StoreEdgeVertex(-1, 7);
    // Hands the cube's vertices on to its neighbours. EndCube follows each cube, EndRow each row
    // and EndSlice each slice pair; the lookups below depend on that order.
    lists.EndCube(1, 1);

    struct Case {
        const char* where;
        std::array<int, 12> expected;
    };
    // The next cube of the row shares its edges 3, 7, 8, 11 (our 1, 5, 9, 10).
    const Case next{"next cube", {-1, -1, -1, 101, -1, -1, -1, 105, 109, -1, -1, 110}};
    // Stored from cube (1, 1), looked up from cube (2, 1): our edge 1 is its edge 3, hence 101 at
    // place 3 and -1 on the edges that do not touch us.
    for (int e = 0; e < 12; ++e)
        EXPECT_EQ(lists.FindEdgeVertex(2, 1, e), next.expected[e]) << next.where << " edge " << e;
    EXPECT_EQ(lists.FindEdgeVertex(2, 1, 12), -1);
    // This cube stored nothing, so closing it must not disturb what (1, 1) left for the row above.
    lists.EndCube(2, 1);
    lists.EndRow();

    // The cube above (same column, next row) shares 0, 4, 8, 9 (our 2, 6, 11, 10).
    const Case above{"cube above", {102, -1, -1, -1, 106, -1, -1, -1, 111, 110, -1, -1}};
    for (int e = 0; e < 12; ++e)
        EXPECT_EQ(lists.FindEdgeVertex(1, 2, e), above.expected[e]) << above.where << " edge " << e;
    // A cube with nothing stored hands on nothing: the row list keeps (1, 1)'s.
    lists.EndCube(1, 2);
    // Column 1 matches the entries of (1, 1), but those belong to row 1, and a cube in row 3 has
    // no edge in common with it.
    for (int e = 0; e < 12; ++e)
        EXPECT_EQ(lists.FindEdgeVertex(1, 3, e), -1) << "two rows up, edge " << e;
    lists.EndRow();
    lists.EndSlice();

    // The same position in the next pair shares its bottom face (our top face 4 ... 7).
    const Case nextPair{"next pair", {104, 105, 106, 107, -1, -1, -1, -1, -1, -1, -1, -1}};
    for (int e = 0; e < 12; ++e)
        EXPECT_EQ(lists.FindEdgeVertex(1, 1, e), nextPair.expected[e]) << nextPair.where << " edge " << e;
    // The last argument counts the edges of the top face from 0, so 2 means our edge 6 and vertex
    // 106.
    EXPECT_EQ(lists.GetSliceVertex(1, 1, 2), 106);
    EXPECT_EQ(lists.GetRowVertex(1, 0), -1) << "the row list is emptied after each pair";
}

// ---- the plain runs --------------------------------------------------------------------

struct ClosingCase {
    int closedXY;
    int closedZ;
};

class MeshStackClosingTest : public ::testing::TestWithParam<ClosingCase> {};

// The ball of radius 3.6 about x = 2 and z = 3 reaches beyond column 0 and beyond slices 0 and 6,
// so each setting of the two flags gives a different surface.
TEST_P(MeshStackClosingTest, GivesTheVolumeMarchingCubesVertexForVertexWithEachEdgeVertexOnce)
{
    const ClosingCase c = GetParam();
    TempFolder folder;
    orvena::test::LogCapture log;
    // A ball cut by the volume's faces in x, y and z.
    StackOnFile s(folder / "ball.rek", {11, 9, 7, 2, 100.0f, 150.0f}, Ball(2.0, 4.0, 3.0, 3.6));
    ASSERT_TRUE(s.ok);
    CObjTriMesh mesh;
    s.MeshAll(mesh, c.closedXY, c.closedZ);

    const CObjTriMesh reference = ReferenceMesh(s, c.closedXY, c.closedZ);
    // Guards the comparisons that follow: two empty meshes would be equal as well.
    ASSERT_GT(reference.m_vTriangles.size(), 50u);
    // Equality is exact and in order. A vertex made twice, or found through the wrong neighbour,
    // shifts the indices after it and fails here.
    EXPECT_EQ(Positions(mesh.m_vPoints), Positions(reference.m_vPoints));
    EXPECT_EQ(Corners(mesh), Corners(reference));
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
    // A vertex that no triangle uses would mean that a cube stored a point without needing it.
    EXPECT_EQ(check.unusedVertices, 0);
    // Where the ball is cut, leaving out either closing leaves a rim of boundary edges.
    EXPECT_EQ(check.closed, c.closedXY == 1 && c.closedZ == 1) << check.Describe();
}

INSTANTIATE_TEST_SUITE_P(Closing, MeshStackClosingTest,
                         ::testing::Values(ClosingCase{0, 0}, ClosingCase{1, 0}, ClosingCase{0, 1}, ClosingCase{1, 1}));

TEST(CORVAMeshCTTest, ABoxTouchingEveryFaceIsClosedAndOutwardOnlyWhenClosedInXYAndZ)
{
    TempFolder folder;
    orvena::test::LogCapture log;
    // All 8 x 7 x 6 voxels hold 0.9, so there is no crossing inside the volume; a surface can
    // arise only against the blank added by closing.
    StackOnFile s(folder / "box.rek", {8, 7, 6, 2, 100.0f, 100.0f}, Box(0, 7, 0, 6, 0, 5));
    ASSERT_TRUE(s.ok);
    for (const ClosingCase c : {ClosingCase{1, 1}, ClosingCase{1, 0}, ClosingCase{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "closed XY " << c.closedXY << ", Z " << c.closedZ);
        CObjTriMesh mesh;
        s.MeshAll(mesh, c.closedXY, c.closedZ);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
        if (c.closedXY == 1 && c.closedZ == 1) {
            EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented)
                << check.Describe();
            // The surface crosses from the outer voxels (0.9 - 0.5) towards the
            // blank (-0.5) at 4/9 of a voxel: the box of 7 + 8/9, 6 + 8/9 and
            // 5 + 8/9 voxels of 0.1 mm, its edges chamfered.
            float box[6];
            // Filled as minimum and maximum per axis, which is why the extent below is box[2 *
            // axis + 1] less box[2 * axis].
            mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
            const double extent[3] = {7 + 8 / 9.0, 6 + 8 / 9.0, 5 + 8 / 9.0};
            // 8 columns span 7 steps between their centres, and 4/9 is added on both sides: 7 +
            // 8/9 steps of 0.1 mm make about 0.789 mm.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(box[2 * axis + 1] - box[2 * axis], 0.1 * extent[axis], 1e-4) << axis;
            // 0.001 cubic millimetres is one voxel of 0.1 mm, so the full box would hold about
            // 0.320.
            const double volume = 0.001 * extent[0] * extent[1] * extent[2];
            // A positive volume shows that the triangles face outwards. The chamfered edges take a
            // little away, hence a range below the full box instead of an exact value.
            EXPECT_GT(orvena::test::SignedVolume(mesh), 0.9 * volume);
            EXPECT_LT(orvena::test::SignedVolume(mesh), volume);
        } else {
            EXPECT_GT(check.boundaryEdges, 0) << check.Describe();
        }
    }
    // Open in both: every value lies above the threshold, no cube is crossed.
    CObjTriMesh mesh;
    s.MeshAll(mesh, 0, 0);
    EXPECT_TRUE(mesh.m_vTriangles.empty());
}

TEST(CORVAMeshCTTest, ThePointCloudHoldsTheMeshVerticesInTheirOrder)
{
    TempFolder folder;
    orvena::test::LogCapture log;
    StackOnFile s(folder / "ball.rek", {10, 10, 8, 2, 100.0f, 100.0f}, Ball(4.5, 4.0, 3.5, 3.2));
    ASSERT_TRUE(s.ok);
    CObjTriMesh mesh;
    s.MeshAll(mesh, 1, 1);
    CObjPtCloud cloud;
    CORVAMeshCT cloudRun;
    s.SetupCloud(cloudRun, cloud, 1, 1);
    cloudRun.BuildPointCloud();
    ASSERT_GT(cloud.m_vPoints.size(), 30u);
    // Equal coordinates in equal order mean that the cloud run visits the cubes, and shares their
    // edge vertices, as the mesh run does.
    EXPECT_EQ(Positions(cloud.m_vPoints), Positions(mesh.m_vPoints));
    for (const CORVAPt& p : cloud.m_vPoints) {
        // The triangulator leaves an edge number in the tag; the points of a cloud must not carry
        // it on.
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        EXPECT_TRUE(p.nx == 0.0f && p.ny == 0.0f && p.nz == 0.0f);
    }
    float box[6];
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_LT(box[0], box[1]);
    EXPECT_LT(box[4], box[5]);
}

TEST(CORVAMeshCTTest, ShowsTheSliceProgressAndEndsWithNormals)
{
    TempFolder folder;
    orvena::test::LogCapture log;
    StackOnFile s(folder / "ball.rek", {8, 8, 5, 2, 100.0f, 100.0f}, Ball(3.5, 3.5, 2.0, 2.5));
    ASSERT_TRUE(s.ok);
    CObjTriMesh mesh;
    CORVAMeshCT mesher;
    // Open in XY, closed in Z, images 1 to 3. The ball goes on beyond these images, so the blanks
    // on both sides have to cap it.
    s.SetupMesh(mesher, mesh, 0, 1, 1, 3);
    // Loading the volume may have written status texts of its own, so the texts are compared from
    // this position on.
    const size_t before = log.services.status.Texts(0).size();
    mesher.MeshStack();
    // Pairs (blank, 1), (1, 2), (2, 3), (3, blank): the status before each but the last.
    const std::vector<std::string>& texts = log.services.status.Texts(0);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()),
              (std::vector<std::string>{"Meshing slice 1 of 3", "Meshing slice 2 of 3", "Meshing slice 3 of 3",
                                        "Calculating normals...", "Ready"}));
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    ASSERT_FALSE(mesh.m_vTriangles.empty());
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
    // Positive, so the triangles still face outwards where the blanks close the part.
    EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0);
    const CORVAMeshTri& t = mesh.m_vTriangles.front();
    EXPECT_NEAR(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz, 1.0f, 1e-4f);
}

TEST(CORVAMeshCTTest, AnImageOfAnotherSizeEndsTheRunWithNothingMade)
{
    TempFolder folder;
    orvena::test::LogCapture log;
    StackOnFile s(folder / "ball.rek", {8, 8, 5, 2, 100.0f, 100.0f}, Ball(3.5, 3.5, 2.0, 2.5));
    ASSERT_TRUE(s.ok);
    CObjTriMesh mesh;
    CORVAMeshCT mesher;
    s.SetupMesh(mesher, mesh, 1, 0);
    // Has to come after SetupMesh: the mesher is then set up for 8 x 8 images while the stack
    // delivers 6 x 6.
    ASSERT_EQ(s.stack.SetWorkingSize(6, 6, 5), 0);
    mesher.MeshStack();
    EXPECT_TRUE(mesh.m_vPoints.empty());
    EXPECT_TRUE(mesh.m_vTriangles.empty());
    // The wait cursor has to be given back on the early way out too.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
}

// ---- the reduced run -------------------------------------------------------------------------

TEST(CORVAMeshCTReducedTest, BlocksWeldAtTheirSharedPlanesIntoOneClosedSurface)
{
    TempFolder folder;
    StackOnFile s(folder / "ball.rek", {16, 16, 14, 2, 100.0f, 100.0f}, Ball(7.5, 7.0, 6.5, 5.3));
    ASSERT_TRUE(s.ok);
    CObjTriMesh plain;
    {
        orvena::test::LogCapture log;
        s.MeshAll(plain, 1, 1);
    }
    const double plainVolume = orvena::test::SignedVolume(plain);
    ASSERT_GT(plainVolume, 0.0);

    struct Case {
        int blockSize;
        bool oneBlock;
    };
    // 0 ends a block after each crossed pair, also at the last image, whose
    // closing pair then makes a block of its own.
    for (const Case c : {Case{100000000, true}, Case{300, false}, Case{0, false}}) {
        SCOPED_TRACE(c.blockSize);
        orvena::test::LogCapture log;
        CObjTriMesh mesh;
        CORVAMeshCT mesher;
        // Set before the run, because the block count and the check for the final reduction below
        // read the lines the run reports to this log.
        mesher.m_pMonitor = log.Monitor();
        s.SetupMesh(mesher, mesh, 1, 1);
        ASSERT_EQ(mesher.MeshStackReduced(c.blockSize, -1.0f, 0.05f, 0.002f), CORVAMeshCT::Success);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
        // Reduction may shift the surface slightly, so the volume has to agree to 1 percent and
        // not exactly. A gap or a doubled part at a seam would show in the topology check above.
        EXPECT_NEAR(orvena::test::SignedVolume(mesh), plainVolume, plainVolume * 0.01);
        EXPECT_LE(mesh.m_vTriangles.size(), plain.m_vTriangles.size());
        size_t blocks = 0;
        // One "Read Slice " is counted per block. A limit of 100000000 is not reached by this
        // small ball and leaves a single block; 300 and 0 have to give another number.
        for (size_t at = log.Text().find("Read Slice "); at != std::string::npos;
             at = log.Text().find("Read Slice ", at + 1))
            ++blocks;
        EXPECT_EQ(blocks == 1, c.oneBlock) << log.Text();
        EXPECT_TRUE(log.Contains("Final Reducing"));
        EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    }
}

TEST(CORVAMeshCTReducedTest, MergingWeldsBlockPointsWithinTheWeldDistanceAndDropsCollapsedTriangles)
{
    // A: two triangles reaching z = 1 (edges of 1.41); B: a triangle with a
    // corner on A's point 1, one 0.01 off A's point 2 and one 1.41 away from
    // every A point, and a sliver whose two bottom corners both weld onto 1.
    CObjTriMesh a;
    for (const auto& p : std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}}) {
        CORVAPt v;
        v.x = p[0], v.y = p[1], v.z = p[2];
        a.m_vPoints.push_back(v);
    }
    a.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(1, 3, 2)};
    CObjTriMesh b;
    for (const auto& p : std::vector<std::array<float, 3>>{{1, 0, 1}, {0.01f, 1, 1}, {1, 1, 2}, {1, 0.02f, 1}}) {
        CORVAPt v;
        v.x = p[0], v.y = p[1], v.z = p[2];
        b.m_vPoints.push_back(v);
    }
    b.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(0, 3, 2)};
    CORVAMeshCT mesher;
    // The edges of A measure 1.41, so points weld within 0.9 x 1.41 = 1.27. Corners 0, 1 and 3 of
    // B lie 0, 0.01 and 0.02 from A's points 1, 2 and 1 and take over their indices; corner 2 is
    // 1.41 away and is appended as point 4.
    mesher.MergeBlocks(a, b);
    ASSERT_EQ(a.m_vPoints.size(), 5u) << "the shifted corner lies within 0.9 x the shortest edge";
    // B's first triangle (0, 1, 2) becomes (1, 2, 4). The sliver (0, 3, 2) becomes (1, 1, 4), has
    // two equal corners and is dropped, so 2 + 1 triangles remain.
    ASSERT_EQ(a.m_vTriangles.size(), 3u);
    EXPECT_EQ(Corners(a).back(), (std::array<int, 3>{1, 2, 4}));
    EXPECT_EQ(a.m_vPoints[4].z, 2.0f);
}

// ---- the sequential run --------------------------------------------------------------------

struct StlFile {
    std::string header;
    uint32_t count = 0;
    // The normal in places 0 to 2, then the three corners from places 3, 6 and 9.
    std::vector<std::array<float, 12>> records;
    std::vector<uint16_t> attributes;
    uintmax_t size = 0;
};

// Reads records until the data runs out, not as many as the file claims, so that tests can hold
// the stored count against the real number.
StlFile ReadStl(const fs::path& path)
{
    StlFile file;
    std::ifstream in(path, std::ios::binary);
    file.size = fs::file_size(path);
    file.header.resize(80);
    in.read(file.header.data(), 80);
    // Binary STL is little-endian; the bytes go straight into the variables, which takes a machine
    // of the same byte order.
    in.read(reinterpret_cast<char*>(&file.count), 4);
    std::array<float, 12> record;
    uint16_t attribute = 0;
    // 48 bytes of floats and 2 of attribute are read separately, since a struct of both would be
    // padded to 52. An incomplete record at the end stops the loop and is not stored.
    while (in.read(reinterpret_cast<char*>(record.data()), 48) && in.read(reinterpret_cast<char*>(&attribute), 2)) {
        file.records.push_back(record);
        file.attributes.push_back(attribute);
    }
    return file;
}

// The file's triangles as a mesh whose vertices are joined where their
// coordinates are equal.
CObjTriMesh MeshOfRecords(const StlFile& file)
{
    CObjTriMesh mesh;
    // Keyed by exact coordinates: two corners that differ in the last bit stay two vertices, so a
    // seam that does not fit exactly appears as an open edge.
    std::map<std::array<float, 3>, int> index;
    for (const auto& r : file.records) {
        int corner[3];
        for (int c = 0; c < 3; ++c) {
            const std::array<float, 3> p{r[3 + 3 * c], r[4 + 3 * c], r[5 + 3 * c]};
            auto found = index.find(p);
            if (found == index.end()) {
                found = index.emplace(p, static_cast<int>(mesh.m_vPoints.size())).first;
                CORVAPt v;
                v.x = p[0], v.y = p[1], v.z = p[2];
                mesh.m_vPoints.push_back(v);
            }
            corner[c] = found->second;
        }
        mesh.m_vTriangles.emplace_back(corner[0], corner[1], corner[2]);
    }
    return mesh;
}

class CORVAMeshCTSequentialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack = std::make_unique<StackOnFile>(folder / "ball.rek", CtVolumeSpec{14, 13, 12, 2, 100.0f, 100.0f},
                                              Ball(6.5, 6.0, 5.5, 4.6));
        ASSERT_TRUE(stack->ok);
        CORVAMeshCT mesher;
        // Local to the setup, so that messages and status texts of the reference run do not mix
        // with those a test captures.
        orvena::test::LogCapture quiet;
        stack->SetupMesh(mesher, plain, 1, 1);
        mesher.MeshStack();
        // Enough triangles for the small limits used by the tests to split the output into several
        // parts.
        ASSERT_GT(plain.m_vTriangles.size(), 500u);
    }

    // Declared before the stack, hence created before it and destroyed after it: the volume file's
    // folder exists as long as the stack does.
    TempFolder folder;
    std::unique_ptr<StackOnFile> stack;
    CObjTriMesh plain;
};

TEST_F(CORVAMeshCTSequentialTest, AFileInOneGoHoldsTheMeshTrianglesWithTheirNormalsAndCount)
{
    orvena::test::LogCapture log;
    const fs::path path = folder / "out.stl";
    CObjTriMesh mesh;
    CORVAMeshCT mesher;
    stack->SetupMesh(mesher, mesh, 1, 1);
    // The limit is far above the size of the mesh, so nothing is flushed on the way and the
    // records keep the order of the plain mesh.
    ASSERT_EQ(mesher.MeshStackToSTLFile(100000000, path.string()), CORVAMeshCT::Success);
    const StlFile file = ReadStl(path);
    EXPECT_EQ(file.header, CORVAMeshCT::STLHeader(path.string()));
    ASSERT_EQ(file.count, plain.m_vTriangles.size());
    // 80 bytes of header and 4 of count make 84; each triangle takes 12 floats of 4 bytes and a
    // 2-byte attribute, 50 in all.
    EXPECT_EQ(file.size, 84u + 50u * file.count);
    ASSERT_EQ(file.records.size(), plain.m_vTriangles.size());
    for (size_t k = 0; k < file.records.size(); ++k) {
        const CORVAMeshTri& t = plain.m_vTriangles[k];
        const auto& r = file.records[k];
        for (int c = 0; c < 3; ++c) {
            const CORVAPt& p = plain.m_vPoints[t.Corner(c)];
            ASSERT_EQ((std::array<float, 3>{r[3 + 3 * c], r[4 + 3 * c], r[5 + 3 * c]}),
                      (std::array<float, 3>{p.x, p.y, p.z}))
                << "triangle " << k;
        }
        float normal[3];
        // Computed afresh from the plain mesh and compared exactly, so the file has to hold the
        // normal of that very triangle at full float precision.
        plain.ComputeTriangleNormalAt(static_cast<int>(k), normal);
        EXPECT_EQ((std::array<float, 3>{r[0], r[1], r[2]}), (std::array<float, 3>{normal[0], normal[1], normal[2]}));
        EXPECT_EQ(file.attributes[k], 0);
    }
    // A successful run may not leave a file with this suffix beside the result.
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    EXPECT_TRUE(log.services.ui.Messages().empty());
}

TEST_F(CORVAMeshCTSequentialTest, FlushedPartsSnapOntoTheSeamIntoOneClosedSurface)
{
    orvena::test::LogCapture log;
    const fs::path path = folder / "parts.stl";
    CObjTriMesh mesh;
    CORVAMeshCT mesher;
    stack->SetupMesh(mesher, mesh, 1, 1);
    ASSERT_EQ(mesher.MeshStackToSTLFile(150, path.string()), CORVAMeshCT::Success);
    const std::vector<std::string>& texts = log.services.status.Texts(0);
    // Shows that the limit of 150 really led to several flushes; without them the seam checks
    // below would prove nothing.
    EXPECT_GE(std::count(texts.begin(), texts.end(), "Storing..."), 3);
    const StlFile file = ReadStl(path);
    // Flushing changes which vertices are shared, not the triangulation.
    EXPECT_EQ(file.count, plain.m_vTriangles.size());
    EXPECT_EQ(file.records.size(), file.count);
    const CObjTriMesh joined = MeshOfRecords(file);
    // Parts on either side of a seam write its vertices separately. The numbers agree only if both
    // wrote identical coordinates; a slight difference would add vertices here.
    EXPECT_EQ(joined.m_vPoints.size(), plain.m_vPoints.size());
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(joined);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
}

TEST_F(CORVAMeshCTSequentialTest, AFailedWriteRemovesThePartialFileKeepsTheOldOneAndSaysSo)
{
    // The parent folder does not exist, so the output cannot be opened. The run must report this
    // and must not create the folder, as checked below.
    const fs::path missing = folder / "no such folder" / "out.stl";
    {
        orvena::test::LogCapture log;
        log.services.ui.ExpectMessage("Meshing failed!");
        CObjTriMesh mesh;
        CORVAMeshCT mesher;
        stack->SetupMesh(mesher, mesh, 1, 1);
        EXPECT_EQ(mesher.MeshStackToSTLFile(1000, missing.string()), CORVAMeshCT::Failed);
        EXPECT_TRUE(log.services.ui.Done());
        EXPECT_FALSE(fs::exists(missing.parent_path()));
    }

    // A file size limit makes a write fail half way (the signal it sends is
    // ignored, so the write returns an error instead).
    const fs::path path = folder / "old.stl";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the previous file";
    }
    orvena::test::LogCapture log;
    log.services.ui.ExpectMessage("Meshing failed!");
    CObjTriMesh mesh;
    CORVAMeshCT mesher;
    stack->SetupMesh(mesher, mesh, 1, 1);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit sends SIGXFSZ, which ends the process by default, so it has to be
    // ignored before the limit is lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Room for the header and 200 triangles, 10084 bytes, while the mesh has more than 500. Only
    // the soft limit is lowered, so it can be raised again without special rights.
    limited.rlim_cur = 84 + 50 * 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked after the limit and the signal handler are restored; a
    // failing assertion in between would leave the limit in force for the tests that follow.
    const int result = mesher.MeshStackToSTLFile(100, path.string());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, CORVAMeshCT::Failed);
    EXPECT_TRUE(log.services.ui.Done());
    std::ifstream old(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "the previous file");
    // Lists the whole folder instead of asking for one name, so a partial file is noticed whatever
    // it is called.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename());
    // The order in which a directory is walked is not specified.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"ball.rek", "old.stl"}));
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
}

TEST(CORVAMeshCTHeaderTest, ThePathIsPaddedWithBlanksAndCutToEightyCharacters)
{
    const std::string longPath = "/data/" + std::string(90, 'x') + ".stl";
    const struct {
        std::string path;
        std::string header;
    } cases[] = {
        {"", std::string(80, ' ')},
        {"/tmp/a.stl", "/tmp/a.stl" + std::string(70, ' ')},
        {std::string(80, 'p'), std::string(80, 'p')},
        {longPath, longPath.substr(0, 80)},
    };
    // The cases lie on both sides of the limit: 10 characters get 70 blanks, 80 stay as they are,
    // and of the 100 in the long path the first 80 remain.
    for (const auto& c : cases)
        EXPECT_EQ(CORVAMeshCT::STLHeader(c.path), c.header) << c.path;
}

}   // namespace
