// Feature detection, feature normal sharpening and the further filter
// variants of CORVAMeshSharpening.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "support/FilletedCube.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// An angle in radians: thirty degrees. The tests also take std::cos of it to get the dot-product
// limit, about 0.866, that IsIrregular expects.
constexpr float Deg30 = 0.5235988f;
// The fixture: the cube [-1, 1]³, 24 × 24 squares a face, fillets of 0.3.
constexpr int CubeCells = 24;
constexpr float CubeFillet = 0.3f;

// Builds a new mesh on every call, so a test may change tags, normals and positions without
// affecting another test.
CObjTriMesh FilletedCube() { return MakeFilletedCube(CubeCells, 1.0f, CubeFillet); }

// Forces a thread count for the mesh loops within one scope. The destructor also runs when an
// ASSERT leaves the test early, so the override can't leak into later tests. It writes 0 rather
// than the count set before, so use one at a time and don't nest them.
class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// Writes the index of a vertex into its colour word. This must run before sharpening, because
// MeanFilletGap and the flatness check in the SharpenMesh test use the colour to find the input
// vertex behind an output vertex.
void NumberByColour(CObjTriMesh& mesh)
{
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].colour = static_cast<uint32_t>(i);
}

// The parameter is a copy, so anything GetAverageEdgeLength stores in the mesh stays out of the
// caller's fixture.
float AverageEdge(CObjTriMesh mesh) { return mesh.GetAverageEdgeLength(); }

// The radius neighbourhood of t as the members hold it.
std::vector<int32_t> Range(const CORVAMeshSharpening& s, size_t t)
{
    // Start is inclusive and end exclusive, both being offsets into the shared m_neighbours array.
    // Equal offsets give an empty list, which the tests read as "this triangle was not tested".
    // Valid only after DetectFeatureFaces has filled the three arrays.
    return std::vector<int32_t>(s.m_neighbours.begin() + s.m_neighbourStart[t],
                                s.m_neighbours.begin() + s.m_neighbourEnd[t]);
}

// How far a point lies inside the faces of [-1, 1]³: 1 - the largest |x|.
float InsideBox(const CORVAPt& p) { return 1.0f - std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }

// Vertices of a fillet (two or more coordinates in the rounded zone) of the
// input, traced through the colour words: the mean of InsideBox.
float MeanFilletGap(const CObjTriMesh& input, const CObjTriMesh& output)
{
    // With a fillet of 0.3 the rounded zone begins where a coordinate's magnitude passes 0.7.
    const float inner = 1.0f - CubeFillet;
    double sum = 0.0;
    int count = 0;
    for (const CORVAPt& p : output.m_vPoints) {
        // The zone is decided from the input position, not the output one, so the same vertices
        // are measured before and after sharpening however far they have moved.
        const CORVAPt& q = input.m_vPoints[p.colour];
        // Adds up three comparisons as 0 or 1. An input point (0.9, 0.8, 0.1) gives 2 and counts
        // as fillet; (1, 0.2, 0.1) gives 1, lies on a flat face and is skipped.
        const int rounded = (std::fabs(q.x) > inner) + (std::fabs(q.y) > inner) + (std::fabs(q.z) > inner);
        if (rounded < 2)
            continue;
        // The absolute value makes a vertex pushed outside the cube count as a gap too; signed
        // values would let overshoot cancel the vertices still lying inside.
        sum += std::fabs(InsideBox(p));
        ++count;
    }
    // An input without fillet vertices yields 0 instead of a division by zero.
    return count ? static_cast<float>(sum / count) : 0.0f;
}

// ---- feature detection ----------------------------------------------------------------

TEST(DetectFeatureFaces, FindsNoFeatureOnAFlatGridAndSmoothingMovesNothing)
{
    // The grid is a plane, so the normals agree everywhere and the angle limit can't be exceeded.
    CObjTriMesh grid = MakeGrid(10, 8);
    const CObjTriMesh before = grid;
    CORVAMeshSharpening sharp;
    ASSERT_EQ(sharp.DetectFeatureFaces(grid, 3.0f, Deg30, 100), 0);
    EXPECT_EQ(sharp.m_faceFlags, std::vector<uint8_t>(grid.m_vTriangles.size(), 0));
    // An unflagged result is not enough here: the triangles must also have no stored
    // neighbourhood, so start equals end throughout and the tags stay 0.
    EXPECT_TRUE(sharp.m_neighbours.empty());
    for (size_t t = 0; t < grid.m_vTriangles.size(); ++t) {
        EXPECT_EQ(sharp.m_neighbourStart[t], sharp.m_neighbourEnd[t]);
        EXPECT_EQ(grid.m_vTriangles[t].tag, 0);
    }
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, 0);
    // Smoothing acts on vertices with tag 2. Detection left the tags at 0, so the positions must
    // match exactly, without a tolerance.
    ASSERT_EQ(sharp.SmoothFeaturePoints(grid), 0);
    for (size_t v = 0; v < grid.m_vPoints.size(); ++v) {
        EXPECT_EQ(grid.m_vPoints[v].x, before.m_vPoints[v].x);
        EXPECT_EQ(grid.m_vPoints[v].y, before.m_vPoints[v].y);
    }
}

TEST(DetectFeatureFaces, MarksTheFilletsAndClassesTheirVertices)
{
    LogCapture log;
    CObjTriMesh cube = FilletedCube();
    // The radius is given in average edges so that it scales with the mesh density; three edges
    // reach across several triangles on this fixture.
    const float radius = 3.0f * AverageEdge(cube);
    CORVAMeshSharpening sharp;
    sharp.m_pMonitor = log.Monitor();
    ASSERT_EQ(sharp.DetectFeatureFaces(cube, radius, Deg30, 100), 0);
    // Fetched after detection, which has to leave the mesh with its adjacency attached. The vertex
    // check further down walks the triangles around a point through this pointer.
    const CORVAMeshEdges* edges = cube.GetMeshEdges();
    ASSERT_NE(edges, nullptr);

    const float inner = 1.0f - CubeFillet;
    int onFillet = 0, flaggedOnFillet = 0;
    for (size_t t = 0; t < cube.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = cube.m_vTriangles[t];
        float c[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = cube.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            c[0] += p.x / 3.0f;
            c[1] += p.y / 3.0f;
            c[2] += p.z / 3.0f;
        }
        // Distance from the centroid to the flat part of the faces: a
        // triangle farther than the radius and an edge from every fillet
        // sees one plane only.
        const float rounded = (std::fabs(c[0]) > inner) + (std::fabs(c[1]) > inner) + (std::fabs(c[2]) > inner);
        // Slack is the smallest distance from the centroid to the start of a rounded zone. The
        // coordinate at about 1 belongs to the face's own plane and is left out. For (1, 0.2, 0.5)
        // the candidates are 0.5 and 0.2, giving 0.2. Triangles between the two clear cases,
        // fillet and far from it, get no check on their flag, since either answer is acceptable
        // there.
        float slack = 1.0f;
        for (int a = 0; a < 3; ++a)
            if (std::fabs(c[a]) < 0.99f)
                slack = std::min(slack, inner - std::fabs(c[a]));
        if (rounded >= 2) {
            ++onFillet;
            flaggedOnFillet += sharp.m_faceFlags[t];
        } else if (slack > radius + 0.1f) {
            EXPECT_EQ(sharp.m_faceFlags[t], 0) << t;
        }
        // Tested triangles carry their neighbourhood, themselves first, and
        // tag 1; the others neither.
        const std::vector<int32_t> range = Range(sharp, t);
        // A flagged triangle must have been tested, but a tested one need not be flagged. That is
        // why the tag is compared with the stored range below and not with the flag.
        if (sharp.m_faceFlags[t]) {
            ASSERT_FALSE(range.empty());
            EXPECT_EQ(range.front(), static_cast<int32_t>(t));
        }
        EXPECT_EQ(tri.tag, range.empty() ? 0 : 1) << t;
    }
    EXPECT_GT(onFillet, 0);
    EXPECT_EQ(flaggedOnFillet, onFillet);

    // Rim vertices 1, inner ones 2, the rest 0.
    int absolute = 0, rim = 0;
    for (size_t v = 0; v < cube.m_vPoints.size(); ++v) {
        std::vector<CORVAMeshTri*> around;
        edges->GetVertexTriangles(static_cast<int>(v), around);
        int flagged = 0;
        // The index comes from pointer subtraction, which holds because the adjacency returns
        // pointers into this mesh's own m_vTriangles.
        for (const CORVAMeshTri* tri : around)
            flagged += sharp.m_faceFlags[static_cast<size_t>(tri - cube.m_vTriangles.data())];
        // With six triangles around a vertex, six flagged give 2, four give 1 and none gives 0.
        // Testing for zero first also gives a vertex without triangles 0 instead of 2, as both
        // counts would then be equal.
        const int want = flagged == 0 ? 0 : (flagged == static_cast<int>(around.size()) ? 2 : 1);
        EXPECT_EQ(cube.m_vPoints[v].tag, want) << v;
        absolute += want == 2;
        rim += want == 1;
    }
    EXPECT_GT(absolute, 0);
    EXPECT_GT(rim, 0);
    // The logged count covers the vertices with tag 2 only, over the number of all points; rim
    // vertices are not included.
    EXPECT_TRUE(log.Contains(std::to_string(absolute) + "/" + std::to_string(cube.GetNumPoints()) +
                             " absolute feature points"));
    EXPECT_TRUE(log.Contains("Deleted 0 parts having less than 100 tris, totally deleted: 0 tris\n"));
}

TEST(DetectFeatureFaces, FindsNoFeatureWhereEachNeighbourhoodIsTheTriangleAlone)
{
    // A radius below every corner's distance from the centroids: each
    // neighbourhood holds its triangle only, and both measures are 1.
    CObjTriMesh cube = FilletedCube();
    CORVAMeshSharpening sharp;
    // A minimum part size of 0 drops nothing, so a count of zero flags comes from the angle
    // measures and not from the removal of small parts.
    ASSERT_EQ(sharp.DetectFeatureFaces(cube, 1e-4f, Deg30, 0), 0);
    EXPECT_EQ(std::count(sharp.m_faceFlags.begin(), sharp.m_faceFlags.end(), 1), 0);
    // Three floats per triangle, with triangle t starting at 3 * t, the layout GatherNeighbourhood
    // reads.
    std::vector<float> centroids(3 * cube.m_vTriangles.size());
    for (size_t t = 0; t < cube.m_vTriangles.size(); ++t)
        cube.GetTriangleCenter(static_cast<int>(t), &centroids[3 * t]);
    std::vector<int32_t> stack, list;
    std::vector<uint8_t> marks(cube.m_vTriangles.size(), 0);
    // The radius is passed squared: 1e-8 is the square of the 1e-4 given to DetectFeatureFaces
    // above. The marks need one zeroed entry per triangle.
    sharp.GatherNeighbourhood(cube, 17, 1e-8f, centroids, stack, marks, list);
    EXPECT_EQ(list, std::vector<int32_t>{17});
    // The mean is a computed vector, so rounding is tolerated here. A list of one has no pair to
    // compare, hence the exact 1 on the next line.
    EXPECT_FLOAT_EQ(sharp.MinDotToMeanNormal(cube, list), 1.0f);
    EXPECT_EQ(sharp.MinPairwiseDot(cube, list), 1.0f);
}

TEST(DetectFeatureFaces, GivesTheSameResultOnOneAndOnAllThreads)
{
    CObjTriMesh cube = FilletedCube();
    const float radius = 3.0f * AverageEdge(cube);
    CObjTriMesh one = cube, all = cube;
    CORVAMeshSharpening a, b;
    {
        ThreadOverride threads(1);
        ASSERT_EQ(a.DetectFeatureFaces(one, radius, Deg30, 100), 0);
    }
    {
        // Falls back to 8 on a machine with a single processor thread, so this run still differs
        // from the one-thread run.
        ThreadOverride threads(orvena::mesh::ProcessorThreads() > 1 ? orvena::mesh::ProcessorThreads() : 8);
        ASSERT_EQ(b.DetectFeatureFaces(all, radius, Deg30, 100), 0);
    }
    EXPECT_EQ(a.m_faceFlags, b.m_faceFlags);
    // Compares the packed array itself, so the lists must also be joined in the same order
    // whichever thread finishes first.
    EXPECT_EQ(a.m_neighbours, b.m_neighbours);
    EXPECT_EQ(a.m_neighbourStart, b.m_neighbourStart);
    EXPECT_EQ(a.m_neighbourEnd, b.m_neighbourEnd);
    for (size_t v = 0; v < one.m_vPoints.size(); ++v)
        ASSERT_EQ(one.m_vPoints[v].tag, all.m_vPoints[v].tag);
}

// A part is dropped when its size is below the minimum, both taken as unsigned. A part of exactly
// the minimum stays. A minimum of -1 converts to the largest unsigned value, so it drops the part
// instead of switching the filter off.
TEST(DetectFeatureFaces, ComparesThePartSizeAsAnUnsignedCount)
{
    // The fillets of the cube form one part; its size decides.
    struct Case {
        int minSize;
        bool dropped;
    };
    CObjTriMesh base = FilletedCube();
    const float radius = 3.0f * AverageEdge(base);
    CObjTriMesh reference = base;
    CORVAMeshSharpening keep;
    // The baseline: with a minimum of 0 no part is removed, so these flags and neighbourhoods are
    // what the cases below are measured against.
    ASSERT_EQ(keep.DetectFeatureFaces(reference, radius, Deg30, 0), 0);
    const int flaggedTriangles = static_cast<int>(std::count(keep.m_faceFlags.begin(), keep.m_faceFlags.end(), 1));
    // The part's size counts its entries, a triangle reached twice twice.
    for (CORVAMeshTri& tri : reference.m_vTriangles)
        tri.tag = 0;
    std::vector<int32_t> stack, entries;
    // Detection left tag 1 on the tested triangles; with the tags zeroed, the part is collected
    // afresh from the first flagged triangle.
    keep.GatherFeaturePart(reference,
                           static_cast<int>(std::find(keep.m_faceFlags.begin(), keep.m_faceFlags.end(), 1) -
                                            keep.m_faceFlags.begin()),
                           stack, entries);
    const int part = static_cast<int>(entries.size());
    // Equal counts of distinct entries and flagged triangles show that one part holds all the
    // flags. Without that, a single size couldn't decide the outcome of the cases.
    ASSERT_EQ(static_cast<int>(std::set<int32_t>(entries.begin(), entries.end()).size()), flaggedTriangles);
    ASSERT_GE(part, flaggedTriangles);
    for (const Case c :
         {Case{0, false}, Case{1, false}, Case{part, false}, Case{part + 1, true}, Case{-1, true}, Case{-100, true}}) {
        LogCapture log;
        CObjTriMesh cube = base;
        CORVAMeshSharpening sharp;
        sharp.m_pMonitor = log.Monitor();
        ASSERT_EQ(sharp.DetectFeatureFaces(cube, radius, Deg30, c.minSize), 0);
        const int flagged = static_cast<int>(std::count(sharp.m_faceFlags.begin(), sharp.m_faceFlags.end(), 1));
        EXPECT_EQ(flagged, c.dropped ? 0 : flaggedTriangles) << c.minSize;
        // A dropped part keeps its neighbourhoods.
        EXPECT_EQ(sharp.m_neighbours, keep.m_neighbours) << c.minSize;
        // The line prints the minimum as the signed number passed in, and the deleted total counts
        // entries with their repeats, so it equals part and may exceed the number of flags
        // cleared.
        const std::string line = "Deleted " + std::to_string(c.dropped ? 1 : 0) + " parts having less than " +
                                 std::to_string(c.minSize) +
                                 " tris, totally deleted: " + std::to_string(c.dropped ? part : 0) + " tris\n";
        EXPECT_TRUE(log.Contains(line)) << log.Text();
        if (c.dropped) {
            // The only part is gone, so no vertex touches a flagged triangle and the classes must
            // all be back at 0.
            for (const CORVAPt& p : cube.m_vPoints)
                ASSERT_EQ(p.tag, 0);
        }
    }
}

TEST(DetectFeatureFaces, FailsOnACornerOutsideThePoints)
{
    CObjTriMesh mesh = MakeTetrahedron();
    // A tetrahedron has four points, so index 40 refers to none of them. DetectFeatureFaces
    // reports this with -1, and SharpenMesh passes the failure on to its caller.
    mesh.m_vTriangles[1].i2 = 40;
    CORVAMeshSharpening sharp;
    EXPECT_EQ(sharp.DetectFeatureFaces(mesh, 1.0f, Deg30, 1), -1);
    CObjTriMesh out;
    EXPECT_EQ(sharp.SharpenMesh(mesh, 1.0f, Deg30, 1, -1.0f, 5, out), -1);
}

TEST(GatherNeighbourhood, FloodsWithinTheRadiusAndAppendsATrianglePushedTwiceTwice)
{
    CObjTriMesh grid = MakeGrid(8, 8);
    // The flood steps from triangle to triangle across shared edges, so the adjacency has to exist
    // before GatherNeighbourhood is called.
    orvena::mesh::EnsureAdjacency(grid);
    std::vector<float> centroids;
    for (const CORVAMeshTri& tri : grid.m_vTriangles) {
        float c[3];
        grid.GetTriangleCenter(grid.GetTriangleIndex(&tri), c);
        centroids.insert(centroids.end(), c, c + 3);
    }
    CORVAMeshSharpening sharp;
    // A square holds two triangles, so the first one of square (4, 4) in a grid eight wide is 2 *
    // 36 = 72. Starting there keeps the border from cutting off the flood.
    const int start = 2 * (4 * 8 + 4);   // a triangle in the middle
    std::vector<int32_t> stack, list;
    std::vector<uint8_t> marks(grid.m_vTriangles.size(), 0);
    const float radius = 1.5f;
    sharp.GatherNeighbourhood(grid, start, radius * radius, centroids, stack, marks, list);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), start);
    // The marks must be back at zero on return. This lets a caller reuse one buffer for many
    // triangles without clearing it whole between calls.
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 0), static_cast<long>(marks.size()));
    // Every triangle reached has a corner or its centroid within the radius,
    // and every triangle with its centroid well inside is reached.
    const std::set<int32_t> distinct(list.begin(), list.end());
    // Fewer distinct triangles than entries proves that repeats do occur. They matter later, as a
    // repeated triangle weighs more in the mean normal.
    EXPECT_LT(distinct.size(), list.size());
    const float* c0 = &centroids[3 * start];
    for (size_t t = 0; t < grid.m_vTriangles.size(); ++t) {
        const float* c = &centroids[3 * t];
        const float d = std::hypot(c[0] - c0[0], c[1] - c0[1]);
        // Reaching a triangle depends on corners as well as centroids, so the checks leave a band
        // open: centroids nearer than 0.75 must be in, those beyond 3.0 must be out, and the rest
        // may go either way.
        if (d < radius - 0.75f) {
            EXPECT_TRUE(distinct.count(static_cast<int32_t>(t))) << t;
        }
        if (d > radius + 1.5f) {
            EXPECT_FALSE(distinct.count(static_cast<int32_t>(t))) << t;
        }
    }
}

TEST(GatherNeighbourhood, PassesOverANeighbourFacingAway)
{
    struct Case {
        V3 apex;
        size_t size;
    };
    // The second triangle shares the edge (0, 1); raised above it, it faces
    // away from the first (normals' dot below 0).
    for (const Case c : {Case{{0.5f, -1.0f, 0.0f}, 2}, Case{{0.5f, 0.2f, 1.0f}, 1}}) {
        CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, c.apex}, {{0, 1, 2}, {1, 0, 3}});
        orvena::mesh::EnsureAdjacency(mesh);
        std::vector<float> centroids(6);
        mesh.GetTriangleCenter(0, &centroids[0]);
        mesh.GetTriangleCenter(1, &centroids[3]);
        CORVAMeshSharpening sharp;
        std::vector<int32_t> stack, list;
        std::vector<uint8_t> marks(2, 0);
        // A squared radius of 100 covers the whole mesh, so distance can't be what excludes the
        // neighbour.
        sharp.GatherNeighbourhood(mesh, 0, 100.0f, centroids, stack, marks, list);
        EXPECT_EQ(list.size(), c.size);
    }
}

TEST(FeatureMeasures, MeanAndPairwiseDotsOfAList)
{
    // Three triangles whose normals are set to +z, +x and -z.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    // The three triangles share the same corners and differ only in these values, so the expected
    // results hold only if the measures read the stored normals and not the geometry.
    const float normals[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}};
    for (int t = 0; t < 3; ++t) {
        mesh.m_vTriangles[t].nx = normals[t][0];
        mesh.m_vTriangles[t].ny = normals[t][1];
        mesh.m_vTriangles[t].nz = normals[t][2];
    }
    struct Case {
        std::vector<int32_t> list;
        float mean;
        float pairwise;
    };
    // For {0, 1} the mean points along (1, 0, 1), and each normal's dot with it is 1/√2. For {0,
    // 0, 1} the sum is (1, 0, 2), and the smaller dot, that of +x, is 1/√5. An empty list counts
    // as flat in both measures.
    const Case cases[] = {
        {{}, 1.0f, 1.0f},
        {{0}, 1.0f, 1.0f},
        {{0, 2}, 1.0f, -1.0f},   // the normals cancel: counted as flat
        {{0, 1}, 0.70710678f, 0.0f},
        {{0, 0, 1}, 0.44721360f, 0.0f},   // a duplicate weighs double
        {{1, 0, 2}, 0.0f, -1.0f},         // mean +x: +z and -z are 90° off it
    };
    CORVAMeshSharpening sharp;
    for (const Case& c : cases) {
        EXPECT_NEAR(sharp.MinDotToMeanNormal(mesh, c.list), c.mean, 1e-6f) << c.list.size();
        // Exact equality works because the components are 0 or ±1, so the products carry no
        // rounding.
        EXPECT_EQ(sharp.MinPairwiseDot(mesh, c.list), c.pairwise) << c.list.size();
    }
}

TEST(SmoothFeaturePoints, MovesOnlyTheAbsoluteFeaturePoints)
{
    CObjTriMesh cube = FilletedCube();
    CORVAMeshSharpening sharp;
    ASSERT_EQ(sharp.DetectFeatureFaces(cube, 3.0f * AverageEdge(cube), Deg30, 100), 0);
    // Copied after detection, so it holds the vertex classes as well as the positions that
    // smoothing starts from.
    const CObjTriMesh before = cube;
    ASSERT_EQ(sharp.SmoothFeaturePoints(cube), 0);
    int moved = 0;
    for (size_t v = 0; v < cube.m_vPoints.size(); ++v) {
        const CORVAPt& p = cube.m_vPoints[v];
        const CORVAPt& q = before.m_vPoints[v];
        const bool same = p.x == q.x && p.y == q.y && p.z == q.z;
        if (q.tag != 2) {
            EXPECT_TRUE(same) << v;
        }
        // Counts movement without demanding it from every vertex with tag 2, since one already at
        // its smoothed place may stay put.
        moved += !same;
        EXPECT_EQ(p.tag, q.tag);
    }
    EXPECT_GT(moved, 0);
}

// ---- feature normal sharpening --------------------------------------------------------

TEST(BestNeighbour, TakesTheCheapestEdgeNeighbourAndTheEarlierOnATie)
{
    // MakeGrid(3, 3): triangle 8 (a, b, c of square 4) has neighbours across
    // all three edges.
    CObjTriMesh grid = MakeGrid(3, 3);
    orvena::mesh::EnsureAdjacency(grid);
    const CORVAMeshEdges* edges = grid.GetMeshEdges();
    // Triangle 8 is the first of square 4, the centre of the 3 × 3 grid, which is why none of its
    // edges lies on the border.
    const int t = 8;
    int across[3];
    for (int s = 0; s < 3; ++s)
        across[s] = edges->GetNeighbourIndex(t, s);
    ASSERT_TRUE(across[0] >= 0 && across[1] >= 0 && across[2] >= 0);

    struct Case {
        std::vector<int> flagged;   // neighbours' edge slots flagged
        int tilted;                 // edge slot whose neighbour is tilted, -1 none
        float cost;
        int slot;
    };
    // The cost of an unflagged neighbour is half of one minus the dot of the normals. The tilted
    // normal (0.6, 0, 0.8) has a dot of 0.8 with +z, giving 0.1; a parallel neighbour costs 0.
    const float tiltCost = 0.5f * (1.0f - 0.8f);
    const Case cases[] = {
        {{}, -1, 0.0f, 0},          // three equal costs: the first edge
        {{0}, -1, 0.0f, 1},         // a flagged neighbour costs 1
        {{0, 1, 2}, -1, 1.0f, 0},   // all flagged: cost 1, the first edge
        {{}, 0, 0.0f, 1},           // a tilted neighbour costs more
        {{1, 2}, 0, tiltCost, 0},   // ... but less than flagged ones
    };
    for (const Case& c : cases) {
        CORVAMeshSharpening sharp;
        // No detection runs here, so the flags have to be sized by hand, one per triangle, before
        // BestNeighbour looks them up.
        sharp.m_faceFlags.assign(grid.m_vTriangles.size(), 0);
        for (int s : c.flagged)
            sharp.m_faceFlags[static_cast<size_t>(across[s])] = 1;
        // The tilt is written into a copy, so one case can't change the normals that the next one
        // sees.
        CObjTriMesh mesh = grid;
        orvena::mesh::EnsureAdjacency(mesh);
        if (c.tilted >= 0) {
            CORVAMeshTri& n = mesh.m_vTriangles[static_cast<size_t>(across[c.tilted])];
            n.nx = 0.6f;
            n.ny = 0.0f;
            n.nz = 0.8f;
        }
        int neighbour = -1;
        EXPECT_FLOAT_EQ(sharp.BestNeighbour(mesh, t, neighbour), c.cost);
        EXPECT_EQ(neighbour, across[c.slot]);
    }
    // A lone triangle has no neighbour.
    CObjTriMesh lone = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CORVAMeshSharpening sharp;
    // Starts at 5 so that the check below proves the call writes -1 itself. The returned cost of
    // -1 lies outside the 0 to 1 of the cases above and can't be taken for a very good neighbour.
    int neighbour = 5;
    EXPECT_EQ(sharp.BestNeighbour(lone, 0, neighbour), -1.0f);
    EXPECT_EQ(neighbour, -1);
}

TEST(FeatureNormalSteps, LeaveAMeshWithoutFeaturesUnchanged)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    for (size_t t = 0; t < grid.m_vTriangles.size(); ++t)
        grid.m_vTriangles[t].nx = 0.001f * static_cast<float>(t % 5);   // distinct, not unit: any write shows
    CORVAMeshSharpening sharp;
    ASSERT_EQ(sharp.DetectFeatureFaces(grid, 2.0f, Deg30, 1), 0);
    const CObjTriMesh before = grid;
    ASSERT_EQ(sharp.FilterFeatureNormals(grid, Deg30), 0);
    ASSERT_EQ(sharp.RectifyNormals(grid, Deg30), 0);
    // A positive distance is passed on purpose: with zero or less the averaging does nothing at
    // all, and the check would prove little.
    ASSERT_EQ(sharp.AverageFilletNormals(grid, Deg30, 5.0f), 0);
    for (size_t t = 0; t < grid.m_vTriangles.size(); ++t) {
        EXPECT_EQ(grid.m_vTriangles[t].nx, before.m_vTriangles[t].nx);
        EXPECT_EQ(grid.m_vTriangles[t].nz, before.m_vTriangles[t].nz);
    }
}

TEST(FeatureNormalSteps, RestoreTheFlagsOfTheDetection)
{
    CObjTriMesh cube = FilletedCube();
    CORVAMeshSharpening sharp;
    ASSERT_EQ(sharp.DetectFeatureFaces(cube, 3.0f * AverageEdge(cube), Deg30, 100), 0);
    // Kept because the normal steps run one after another on the same flags. A step that left them
    // altered would make the next one treat the wrong triangles as features.
    const std::vector<uint8_t> flags = sharp.m_faceFlags;
    ASSERT_GT(std::count(flags.begin(), flags.end(), 1), 0);
    const CObjTriMesh before = cube;
    ASSERT_EQ(sharp.FilterFeatureNormals(cube, Deg30), 0);
    EXPECT_EQ(sharp.m_faceFlags, flags);
    ASSERT_EQ(sharp.RectifyNormals(cube, Deg30), 0);
    EXPECT_EQ(sharp.m_faceFlags, flags);
    // Only feature triangles got new normals, and most of them did.
    int changed = 0;
    for (size_t t = 0; t < cube.m_vTriangles.size(); ++t) {
        const bool same = cube.m_vTriangles[t].nx == before.m_vTriangles[t].nx &&
                          cube.m_vTriangles[t].ny == before.m_vTriangles[t].ny &&
                          cube.m_vTriangles[t].nz == before.m_vTriangles[t].nz;
        if (!flags[t]) {
            EXPECT_TRUE(same) << t;
        }
        changed += !same;
    }
    // Multiplied out to stay in integers: more than half of the flagged triangles must have
    // changed.
    EXPECT_GT(2 * changed, static_cast<int>(std::count(flags.begin(), flags.end(), 1)));
    // The filtered normals lean to one side: each is near one of the faces'.
    int nearAFace = 0;
    for (size_t t = 0; t < cube.m_vTriangles.size(); ++t) {
        if (!flags[t])
            continue;
        const CORVAMeshTri& n = cube.m_vTriangles[t];
        // A unit normal with a component above 0.97 is within about 14° of an axis, so of a cube
        // face's normal. One midway across a fillet has 0.707 at most along an axis and fails.
        // More than 80 percent must pass.
        nearAFace += std::max({std::fabs(n.nx), std::fabs(n.ny), std::fabs(n.nz)}) > 0.97f;
    }
    EXPECT_GT(10 * nearAFace, 8 * static_cast<int>(std::count(flags.begin(), flags.end(), 1)));
}

TEST(RectifyNormals, GivesAnIrregularFeatureTriangleItsSourcesNormalAndLeavesARegularOne)
{
    // On a flat grid two triangles are flagged: one with a normal turned
    // 60° off its neighbours (irregular), one lying flat (regular).
    CObjTriMesh grid = MakeGrid(4, 4);
    orvena::mesh::EnsureAdjacency(grid);
    // These are triangles 10 and 21, set in different squares, so that each is surrounded by
    // unflagged flat triangles it can be compared with.
    const int irregular = 2 * (1 * 4 + 1), regular = 2 * (2 * 4 + 2) + 1;
    CORVAMeshTri& turned = grid.m_vTriangles[irregular];
    // This unit normal has a dot of 0.5 with +z, below the limit of cos 30°, about 0.866. The
    // regular triangle's dot is 1.
    turned.nx = 0.8660254f;
    turned.ny = 0.0f;
    turned.nz = 0.5f;
    CORVAMeshSharpening sharp;
    sharp.m_faceFlags.assign(grid.m_vTriangles.size(), 0);
    sharp.m_faceFlags[irregular] = sharp.m_faceFlags[regular] = 1;
    EXPECT_TRUE(sharp.IsIrregular(grid, irregular, std::cos(Deg30)));
    EXPECT_FALSE(sharp.IsIrregular(grid, regular, std::cos(Deg30)));
    LogCapture log;
    sharp.m_pMonitor = log.Monitor();
    ASSERT_EQ(sharp.RectifyNormals(grid, Deg30), 0);
    // Exact values are expected because the normal is taken over from a flat neighbour. A blend
    // with the old one would leave some of its x component.
    EXPECT_EQ(grid.m_vTriangles[irregular].nx, 0.0f);
    EXPECT_EQ(grid.m_vTriangles[irregular].nz, 1.0f);
    EXPECT_EQ(grid.m_vTriangles[regular].nz, 1.0f);
    EXPECT_TRUE(log.Contains("32 tris, 2 feature tris, 1 tris to be rectified\n"));
}

TEST(AverageFilletNormals, DoesNothingWithoutAPositiveDistanceAndKeepsUntestedTriangles)
{
    CObjTriMesh base = FilletedCube();
    const float edge = AverageEdge(base);
    // Zero and a negative distance both switch the step off; the two-edge distance shows that it
    // does act when asked to.
    for (const float distance : {0.0f, -1.0f, 2.0f * edge}) {
        CObjTriMesh cube = base;
        CORVAMeshSharpening sharp;
        ASSERT_EQ(sharp.DetectFeatureFaces(cube, 3.0f * edge, Deg30, 100), 0);
        const CObjTriMesh before = cube;
        ASSERT_EQ(sharp.AverageFilletNormals(cube, Deg30, distance), 0);
        int changed = 0;
        for (size_t t = 0; t < cube.m_vTriangles.size(); ++t) {
            const bool same = cube.m_vTriangles[t].nx == before.m_vTriangles[t].nx &&
                              cube.m_vTriangles[t].ny == before.m_vTriangles[t].ny &&
                              cube.m_vTriangles[t].nz == before.m_vTriangles[t].nz;
            // An empty range marks a triangle that detection did not test. It must keep its normal
            // for the positive distance too.
            if (sharp.m_neighbourStart[t] == sharp.m_neighbourEnd[t]) {
                EXPECT_TRUE(same) << t;
            }
            changed += !same;
        }
        if (distance > 0.0f) {
            EXPECT_GT(changed, 0);
        } else {
            EXPECT_EQ(changed, 0) << distance;
        }
    }
}

TEST(SharpenMesh, TurnsTheFilletsOfACubeIntoSharpEdges)
{
    LogCapture log;
    CObjTriMesh cube = FilletedCube();
    NumberByColour(cube);
    const float edge = AverageEdge(cube);
    CORVAMeshSharpening sharp;
    sharp.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    // The vertex update spreads the planes across the fillet band pass by
    // pass: on this fixture 50 passes go a third of the way, 400 nearly all.
    ASSERT_EQ(sharp.SharpenMesh(cube, 3.0f * edge, Deg30, 100, -1.0f, 400, out), 0);

    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.vertexManifold && check.oriented &&
                check.noDegenerate)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    // The fillets' vertices lie about 0.05 inside the faces' planes; sharp,
    // they come close to them.
    const float before = MeanFilletGap(cube, cube);
    const float after = MeanFilletGap(cube, out);
    EXPECT_GT(before, 0.03f);
    EXPECT_LT(after, 0.2f * before) << before << " -> " << after;
    // The faces stay flat.
    for (const CORVAPt& p : out.m_vPoints) {
        const CORVAPt& q = cube.m_vPoints[p.colour];
        // A point on the cube's surface with both x and y below 0.3 in magnitude must have |z| =
        // 1, so this picks the middle of two opposite faces, well away from the fillets.
        if (InsideBox(q) == 0.0f && std::fabs(q.x) < 0.3f && std::fabs(q.y) < 0.3f) {
            EXPECT_NEAR(InsideBox(p), 0.0f, 1e-5f);
        }
    }
    EXPECT_TRUE(log.Contains("Feature faces: "));
    EXPECT_TRUE(log.Contains("Vertex update: "));
    // The result must be ready for use, with its adjacency attached. The average edge length reads
    // -1, so no length measured before the vertices moved is carried over.
    EXPECT_NE(out.GetMeshEdges(), nullptr);
    EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
}

TEST(SharpenMesh, ShowsItsStepsAndProgressOnlyWhenAsked)
{
    for (const bool show : {true, false}) {
        LogCapture log;
        // A fixed count keeps the progress reports from depending on the processor of the machine
        // running the test.
        ThreadOverride threads(8);
        CObjTriMesh cube = MakeFilletedCube(12, 1.0f, 0.4f);
        CORVAMeshSharpening sharp;
        sharp.m_pMonitor = log.Monitor();
        sharp.m_showProgress = show;
        CObjTriMesh out;
        const float radius = 3.0f * AverageEdge(cube);
        // The fillet distance is positive here, so the averaging step runs and its text belongs to
        // the expected sequence.
        ASSERT_EQ(sharp.SharpenMesh(cube, radius, Deg30, 10, radius, 4, out), 0);
        const std::vector<int> progress = log.services.status.Progress();
        if (!show) {
            EXPECT_TRUE(progress.empty());
            EXPECT_TRUE(log.services.status.Texts(0).empty());
            continue;
        }
        // The comparison covers order as well as wording: normals are filtered, then rectified,
        // and vertices are updated last because they follow the finished normals.
        EXPECT_EQ(log.services.status.Texts(0),
                  (std::vector<std::string>{"Calculating feature faces...", "Filtering normals...",
                                            "Rectifying normals...", "Calculating sharp edge points...",
                                            "Averaging fillet normals...", "Updating vertices..."}));
        ASSERT_FALSE(progress.empty());
        for (int value : progress)
            EXPECT_TRUE(value >= 0 && value <= 1000) << value;
        // Progress runs from 0 to 1000, and the closing 0 returns the display to its idle state.
        EXPECT_EQ(progress.back(), 0);
    }
}

TEST(SharpenMesh, GivesTheSameMeshOnOneAndOnAllThreadsAndInPlace)
{
    CObjTriMesh cube = MakeFilletedCube(12, 1.0f, 0.4f);
    const float radius = 3.0f * AverageEdge(cube);
    CObjTriMesh one, all, inPlace = cube;
    {
        ThreadOverride threads(1);
        CORVAMeshSharpening sharp;
        // Two thirds of a three-edge radius is a fillet distance of two average edges. Being
        // positive, it brings the averaging step into the comparison between thread counts.
        ASSERT_EQ(sharp.SharpenMesh(cube, radius, Deg30, 10, 2.0f * radius / 3.0f, 20, one), 0);
    }
    {
        ThreadOverride threads(orvena::mesh::ProcessorThreads() > 1 ? orvena::mesh::ProcessorThreads() : 8);
        CORVAMeshSharpening sharp;
        ASSERT_EQ(sharp.SharpenMesh(cube, radius, Deg30, 10, 2.0f * radius / 3.0f, 20, all), 0);
        CORVAMeshSharpening again;
        // Input and output are the same object, so the call must not read input data after
        // overwriting it. A separate sharpener makes sure that no state from the previous run
        // helps.
        ASSERT_EQ(again.SharpenMesh(inPlace, radius, Deg30, 10, 2.0f * radius / 3.0f, 20, inPlace), 0);
    }
    for (const CObjTriMesh* other : {&all, &inPlace}) {
        ASSERT_EQ(one.m_vPoints.size(), other->m_vPoints.size());
        ASSERT_EQ(one.m_vTriangles.size(), other->m_vTriangles.size());
        for (size_t v = 0; v < one.m_vPoints.size(); ++v) {
            // Positions are compared without a tolerance, so floating-point sums must be formed in
            // the same order for any number of threads.
            ASSERT_EQ(one.m_vPoints[v].x, other->m_vPoints[v].x) << v;
            ASSERT_EQ(one.m_vPoints[v].y, other->m_vPoints[v].y) << v;
            ASSERT_EQ(one.m_vPoints[v].z, other->m_vPoints[v].z) << v;
        }
        for (size_t t = 0; t < one.m_vTriangles.size(); ++t)
            ASSERT_EQ(one.m_vTriangles[t].i0, other->m_vTriangles[t].i0) << t;
    }
}

}   // namespace
