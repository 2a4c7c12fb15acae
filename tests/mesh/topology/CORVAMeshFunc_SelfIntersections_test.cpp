/*
 * Checks the search for places where a mesh cuts itself, and the stoppable parallel loops. Meshes
 * go through FindSelfIntersections, and the points it gathers become sortable tuples of edge code
 * and position, which are compared with a plain search of edges against triangles, or between runs
 * on one and sixteen threads. The search has two modes: without a cloud it answers 0 or 1, with a
 * cloud it returns the number of points in it; -1 reports an invalid mesh in both. The loop tests
 * pin down which result wins when iterations find something or throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/StoppableLoop.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Forces the thread count of the mesh loops for one scope. The destructor sets 0 and not the
// former value, so only one should be alive at a time. Copies are forbidden because a dying copy
// would end the override early.
class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};

using Crossing = std::tuple<int, float, float, float>;   // edge code, x, y, z

// The tag of a crossing is its edge code, 3 * triangle + corner: 17 is triangle 5, corner 2, the
// edge from there back to corner 0. Tuples compare by code first and then by position, so sorting
// also orders several crossings of one edge.
std::vector<Crossing> Crossings(const CObjPtCloud& cloud)
{
    std::vector<Crossing> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.emplace_back(p.tag, p.x, p.y, p.z);
    return out;
}

// Every edge against every triangle, with the same rules and the same
// segment test: the crossings the grid search must find, sorted.
std::vector<Crossing> BruteForceCrossings(CObjTriMesh& mesh)
{
    CORVAMathCore math;
    // The neighbour table has to exist before it is dereferenced below, which is why the mesh is
    // not taken as const.
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<Crossing> out;
    for (int c = 0; c < mesh.GetNumTriangles(); ++c) {
        for (int i = 0; i < 3; ++i) {
            // Two triangles that are oriented alike walk their shared edge in opposite directions,
            // and only the upward walk is used: for edge 3-7 the triangle going from 3 to 7 tests
            // it and the one going from 7 to 3 skips it. A border edge has no neighbour to take it
            // over, so it is tested in either direction.
            const int h = mesh.m_vTriangles[c].Corner(i), l = mesh.m_vTriangles[c].Corner((i + 1) % 3);
            if (l < h && edges.GetNeighbourIndex(c, i) >= 0)
                continue;
            // Triangles that hold an end of the edge are left out, since they touch the edge there
            // without being crossed. This drops the edge's own triangles too.
            for (const CORVAMeshTri& t : mesh.m_vTriangles) {
                if (t.CornerSlot(h) >= 0 || t.CornerSlot(l) >= 0)
                    continue;
                float point[3];
                int location;
                // Each address of x stands for three floats, so y and z have to follow x directly
                // in the point. The order of the corners should stay as it is: the results are
                // compared exactly, and another order could round differently.
                if (math.IntersectSegmentTriangleByVolumes(&mesh.m_vPoints[h].x, &mesh.m_vPoints[l].x,
                                                           &mesh.m_vPoints[t.i0].x, &mesh.m_vPoints[t.i1].x,
                                                           &mesh.m_vPoints[t.i2].x, point, &location))
                    out.emplace_back(3 * c + i, point[0], point[1], point[2]);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Two closed tetrahedra touching only in vertex 0, one of them reaching over
// the other's apex, and two fans meeting in one vertex.
CObjTriMesh TouchingTetrahedra()
{
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 5, 4}, {0, 4, 6}, {0, 6, 5}, {4, 5, 6}});
}

class SelfIntersectionsTest : public ::testing::Test {
protected:
    // The log is declared before the functions object, so it exists when its monitor is handed
    // over and is destroyed after the object that uses it.
    SelfIntersectionsTest() { func.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAMeshFunc func;
};

TEST_F(SelfIntersectionsTest, MeshesThatDoNotCrossThemselvesGiveNothing)
{
    const struct {
        const char* name;
        CObjTriMesh mesh;
    } cases[] = {
        {"sphere", MakeSphere(12, 20)},           {"open strip", MakeStrip(5)},
        {"cube with a hole", MakeCubeWithHole()}, {"tetrahedra touching in a shared vertex", TouchingTetrahedra()},
        {"bow-tie fans", MakeBowTieFan(4)},       {"no triangles", CObjTriMesh()},
    };
    for (const int threads : {1, 16}) {
        ThreadOverride override(threads);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The search takes a mesh that it may change, so each run gets a fresh copy and both
            // thread counts start from the same state.
            CObjTriMesh mesh = c.mesh;
            EXPECT_EQ(func.FindSelfIntersections(mesh, nullptr), 0);
            CObjPtCloud cloud;
            EXPECT_EQ(func.FindSelfIntersections(mesh, &cloud), 0);
            EXPECT_EQ(cloud.GetNumPoints(), 0);
        }
    }
    EXPECT_TRUE(log.Contains("Found 0 intersection points: ")) << log.Text();
    EXPECT_FALSE(log.Contains("Edge ")) << log.Text();
}

TEST_F(SelfIntersectionsTest, OverlappingCubesCrossWhereTheSegmentTestSaysOncePerEdge)
{
    CObjTriMesh mesh = MakeOverlappingCubes();
    // The answer is 1 although several edges cross: without a cloud the caller learns that there
    // is a crossing, not how many.
    EXPECT_EQ(func.FindSelfIntersections(mesh, nullptr), 1);
    EXPECT_TRUE(log.Contains("Found self-intersection: ")) << log.Text();

    log.Clear();
    CObjPtCloud cloud;
    const int count = func.FindSelfIntersections(mesh, &cloud);
    ASSERT_GT(count, 0);
    EXPECT_EQ(count, cloud.GetNumPoints());
    std::vector<Crossing> found = Crossings(cloud);
    // Sorting makes this a comparison of contents alone; the order in which the search delivers
    // its points has its own test. The positions must be equal to the last bit, with no tolerance.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, BruteForceCrossings(mesh));

    // Every crossing names its edge, and an edge of two triangles is named
    // from one of them only.
    std::set<std::pair<int, int>> undirected;
    std::set<int> codes;
    for (const CORVAPt& p : cloud.m_vPoints) {
        ASSERT_GE(p.tag, 0);
        ASSERT_LT(p.tag, 3 * mesh.GetNumTriangles());
        const CORVAMeshTri& t = mesh.m_vTriangles[p.tag / 3];
        const int h = t.Corner(p.tag % 3), l = t.Corner((p.tag % 3 + 1) % 3);
        EXPECT_LT(h, l) << "closed cubes: each edge is walked upwards";
        codes.insert(p.tag);
        undirected.emplace(std::min(h, l), std::max(h, l));
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        // The point lies on its edge.
        const CORVAPt& a = mesh.m_vPoints[h];
        const CORVAPt& b = mesh.m_vPoints[l];
        const float e[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, d[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        // The length of the cross product is the edge length times the distance of the point from
        // the line, so a square of 1e-10 allows 1e-5 for an edge of length 1. It does not tell
        // whether the point lies between the two ends.
        const float cross[3] = {e[1] * d[2] - e[2] * d[1], e[2] * d[0] - e[0] * d[2], e[0] * d[1] - e[1] * d[0]};
        EXPECT_NEAR(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2], 0.0f, 1e-10f);
    }
    // Several triangles may cross one edge, and both sets drop such repeats. If a shared edge were
    // named from both its triangles, two codes would fall on one pair and the first set would be
    // larger.
    EXPECT_EQ(codes.size(), undirected.size());
    // Both cubes cross the other.
    EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](int c) { return c < 36; }));
    // A cube has 12 triangles and so 36 codes: 0 to 35 belong to the first cube, 36 and above to
    // the second.
    EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](int c) { return c >= 36; }));

    // One log line per crossing, all in one block before the time.
    const std::string text = log.Text();
    // From the first edge line to the closing line there may be crossing lines only. A foreign
    // line, or lines of two threads run together, would break the prefix or the count.
    const size_t begin = text.find("Edge "), end = text.find("Found ");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_LT(begin, end);
    std::istringstream block(text.substr(begin, end - begin));
    int lines = 0;
    for (std::string line; std::getline(block, line); ++lines)
        EXPECT_EQ(line.rfind("Edge ", 0), 0u) << line;
    EXPECT_EQ(lines, count);
    EXPECT_EQ(text.find("Edge ", end), std::string::npos);
    EXPECT_TRUE(log.Contains("Found " + std::to_string(count) + " intersection points: ")) << log.Text();
}

TEST_F(SelfIntersectionsTest, LogLinesNameTheEdgeTheTriangleAndTheKindOfCrossing)
{
    // A square in z = 0 split along 0-2, and a triangle standing through it:
    // its open edge 5-4 pierces triangle (0, 2, 3).
    CObjTriMesh mesh =
        MeshFrom({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0.5f, 0.7f, -1}, {0.5f, 0.7f, 1}, {3, 1, 1}},
                 {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}});
    CObjPtCloud cloud;
    // Edge 5-4 falls from z = 1 to z = -1 at (0.5, 0.7), where y is greater than x and so inside
    // triangle (0, 2, 3). It runs downwards in its index but is a border edge, so it is still
    // tested. Other edges cross too, such as 4-6 at (1.75, 0.85, 0) through triangle (0, 1, 2), so
    // the count only has to be positive.
    ASSERT_GT(func.FindSelfIntersections(mesh, &cloud), 0);
    EXPECT_TRUE(log.Contains("Edge 5-4 intersecting tri 0, 2, 3, type = inside\n")) << log.Text();
}

TEST_F(SelfIntersectionsTest, SameCrossingsInTheSameOrderForOneAndSixteenThreads)
{
    // Many small overlapping cubes: enough triangles that every thread gets some.
    CObjTriMesh mesh;
    // Forty pairs of 24 triangles make 960, which is 60 for each of 16 threads. The pairs are set
    // 3 apart along x.
    for (int i = 0; i < 40; ++i) {
        CObjTriMesh pair = MakeOverlappingCubes(1.0f + 0.01f * static_cast<float>(i));
        for (CORVAPt& p : pair.m_vPoints)
            p.x += 3.0f * static_cast<float>(i);
        mesh.AppendMesh(pair);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    std::vector<Crossing> byThreads[2];
    std::string logs[2];
    int k = 0;
    for (const int threads : {1, 16}) {
        ThreadOverride override(threads);
        CObjTriMesh copy = mesh;
        CObjPtCloud cloud;
        log.Clear();
        const int count = func.FindSelfIntersections(copy, &cloud);
        EXPECT_EQ(count, cloud.GetNumPoints());
        byThreads[k] = Crossings(cloud);
        // The closing line ends in a time that differs from run to run, so only the text before it
        // is compared.
        logs[k] = log.Text().substr(0, log.Text().find("Found "));
        EXPECT_EQ(func.FindSelfIntersections(copy, nullptr), 1);
        ++k;
    }
    ASSERT_FALSE(byThreads[0].empty());
    // Nothing is sorted here: the finds of the threads have to be joined in an order that does not
    // depend on their number.
    EXPECT_EQ(byThreads[0], byThreads[1]);
    EXPECT_EQ(logs[0], logs[1]);
    // In triangle order.
    for (size_t i = 1; i < byThreads[0].size(); ++i)
        EXPECT_LE(std::get<0>(byThreads[0][i - 1]) / 3, std::get<0>(byThreads[0][i]) / 3);
}

TEST_F(SelfIntersectionsTest, CrossingsAreAppendedToTheCallersPoints)
{
    CObjTriMesh mesh = MakeOverlappingCubes();
    CObjPtCloud alone;
    const int count = func.FindSelfIntersections(mesh, &alone);
    CObjPtCloud cloud;
    CORVAPt mine;
    // Edge codes start at 0, so a negative tag marks the caller's own points.
    mine.tag = -7;
    cloud.m_vPoints.assign(2, mine);
    // The return value is the size of the whole cloud, including the two points that were there
    // before.
    EXPECT_EQ(func.FindSelfIntersections(mesh, &cloud), count + 2);
    EXPECT_EQ(cloud.m_vPoints[1].tag, -7);
    EXPECT_EQ(cloud.m_vPoints[2].tag, alone.m_vPoints[0].tag);
}

TEST_F(SelfIntersectionsTest, AnInvalidMeshFailsAndLeavesTheCloudAlone)
{
    CObjTriMesh mesh = MakeOverlappingCubes();
    // The index just past the last point is the first one out of range.
    mesh.m_vTriangles[5].i1 = mesh.GetNumPoints();
    CObjPtCloud cloud;
    cloud.m_vPoints.resize(1);
    EXPECT_EQ(func.FindSelfIntersections(mesh, &cloud), -1);
    EXPECT_EQ(func.FindSelfIntersections(mesh, nullptr), -1);
    EXPECT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_FALSE(log.Contains("Found ")) << log.Text();
}

// ---- the stoppable loop ---------------------------------------------------------------

TEST(StoppableLoop, ExceptionsFailTheLoopAndFindsStopIt)
{
    using namespace orvena::mesh;
    for (const int threads : {1, 4, 16}) {
        SCOPED_TRACE(threads);
        std::atomic<int> ran{0};
        // The comma operator counts the iteration and then gives LoopRunning as its result. The
        // counter is atomic because several threads raise it.
        EXPECT_EQ(RunStoppableLoop(1000, threads, [&](int64_t, int) { return ++ran, LoopRunning; }), LoopRunning);
        EXPECT_EQ(ran.load(), 1000);

        // An exception in the body does not reach the caller; it comes back as a result of the
        // loop.
        EXPECT_EQ(RunStoppableLoop(1000, threads,
                                   [](int64_t i, int) -> int32_t {
                                       if (i == 517)
                                           throw std::runtime_error("body");
                                       return LoopRunning;
                                   }),
                  LoopFailed);
        // 516 and 517 fall to the same thread, one after the other: the
        // first result of the two is the loop's.
        EXPECT_EQ(RunStoppableLoop(1000, threads,
                                   [](int64_t i, int) -> int32_t {
                                       // Split evenly, 4 threads give one of them 500 to 749, and
                                       // with 16 one block starts at 504 and holds about 62
                                       // iterations, so both indices share a thread. The find at
                                       // 516 comes first, and the throw at 517 no longer counts.
                                       if (i == 517)
                                           throw std::bad_alloc();
                                       return i == 516 ? LoopFound : LoopRunning;
                                   }),
                  LoopFound);
        // The same two iterations with the roles exchanged: now the failure comes first and the
        // find cannot replace it.
        EXPECT_EQ(RunStoppableLoop(1000, threads,
                                   [](int64_t i, int) -> int32_t {
                                       if (i == 516)
                                           throw std::bad_alloc();
                                       return i == 517 ? LoopFound : LoopRunning;
                                   }),
                  LoopFailed);
        // A find in the very last iteration has nothing left to stop but must still be reported.
        EXPECT_EQ(RunStoppableLoop(1000, threads, [](int64_t i, int) { return i == 999 ? LoopFound : LoopRunning; }),
                  LoopFound);
    }
    // On one thread nothing runs after the find.
    int last = -1;
    EXPECT_EQ(RunStoppableLoop(100, 1,
                               [&](int64_t i, int) {
                                   // Stores the index before giving the result, so the variable
                                   // ends as the last iteration that ran. A plain int is enough on
                                   // one thread.
                                   return last = static_cast<int>(i), i == 40 ? LoopFound : LoopRunning;
                               }),
              LoopFound);
    EXPECT_EQ(last, 40);
    // Thread numbers are those of the team, in contiguous blocks.
    std::vector<int> owner(64, -1);
    // Each iteration writes its own element, so the threads need no lock. An iteration left out
    // would keep its -1, which cannot pass a sorted list that begins with 0.
    RunStoppableLoop(64, 4, [&](int64_t i, int thread) { return owner[i] = thread, LoopRunning; });
    EXPECT_TRUE(std::is_sorted(owner.begin(), owner.end()));
    EXPECT_EQ(owner.front(), 0);
    EXPECT_EQ(owner.back(), 3);
}

TEST(StoppableLoop, BlocksRunEveryIterationOnceAndStopAsTheStaticLoopDoes)
{
    using namespace orvena::mesh;
    // Counts and block sizes that divide evenly, leave a short last block,
    // give a single block or none at all.
    const std::vector<std::pair<int64_t, int64_t>> cases = {{1000, 100}, {1000, 7}, {5, 64}, {0, 16}, {3, 0}};
    // The cases give 10 even blocks, 142 blocks of 7 followed by one of 6, a single block of 5, no
    // block, and three blocks of one iteration, because a block size of 0 counts as 1.
    for (const auto& [count, block] : cases)
        for (const int threads : {1, 4, 16}) {
            SCOPED_TRACE(std::to_string(count) + " in blocks of " + std::to_string(block) + " on " +
                         std::to_string(threads));
            // Each iteration once, with its block's number, on a thread of the team.
            const int64_t size = std::max<int64_t>(block, 1);
            // Atomics cannot be copied or moved, so the vector gets its full size at once and is
            // never resized.
            std::vector<std::atomic<int>> ran(static_cast<size_t>(count));
            // The body runs on many threads, so it only clears these flags; they are looked at
            // once the loop is over.
            std::atomic<bool> rightBlock{true}, rightThread{true};
            EXPECT_EQ(RunStoppableBlocks(count, block, threads,
                                         [&](int64_t i, int thread, int64_t b) {
                                             ++ran[static_cast<size_t>(i)];
                                             if (b != i / size)
                                                 rightBlock = false;
                                             if (thread < 0 || thread >= threads)
                                                 rightThread = false;
                                             return LoopRunning;
                                         }),
                      LoopRunning);
            EXPECT_TRUE(std::all_of(ran.begin(), ran.end(), [](const std::atomic<int>& n) { return n == 1; }));
            EXPECT_TRUE(rightBlock);
            EXPECT_TRUE(rightThread);
            // An empty loop runs no body and so can report neither a find nor a failure.
            if (count == 0)
                continue;
            // A find stops the loop, an exception fails it, and of two
            // results in one block the first is the loop's, as in the static loop.
            const int64_t last = count - 1;
            EXPECT_EQ(RunStoppableBlocks(count, block, threads,
                                         [&](int64_t i, int, int64_t) { return i == last ? LoopFound : LoopRunning; }),
                      LoopFound);
            EXPECT_EQ(RunStoppableBlocks(count, block, threads,
                                         [&](int64_t i, int, int64_t) -> int32_t {
                                             if (i == last)
                                                 throw std::runtime_error("body");
                                             return LoopRunning;
                                         }),
                      LoopFailed);
            // Only within a block is the order of two iterations fixed. The case with block size 0
            // puts its last two iterations into separate blocks and is left out, while 998 and 999
            // share block 142 at size 7 and block 9 at size 100.
            if (count < 2 || last / size != (last - 1) / size)
                continue;
            EXPECT_EQ(RunStoppableBlocks(count, block, threads,
                                         [&](int64_t i, int, int64_t) -> int32_t {
                                             if (i == last)
                                                 throw std::bad_alloc();
                                             return i == last - 1 ? LoopFound : LoopRunning;
                                         }),
                      LoopFound);
            // With the throw one step earlier the failure stands, whatever the next iteration
            // would give.
            EXPECT_EQ(RunStoppableBlocks(count, block, threads,
                                         [&](int64_t i, int, int64_t) -> int32_t {
                                             if (i == last - 1)
                                                 throw std::bad_alloc();
                                             return i == last ? LoopFound : LoopRunning;
                                         }),
                      LoopFailed);
        }
    // On one thread nothing runs after the find, in its block or later ones.
    int64_t latest = -1;
    // Iteration 40 lies in block 2, which spans 32 to 47, so neither 41 to 47 nor blocks 3 to 6
    // may run.
    EXPECT_EQ(RunStoppableBlocks(100, 16, 1,
                                 [&](int64_t i, int, int64_t) {
                                     return latest = i, i == 40 ? LoopFound : LoopRunning;
                                 }),
              LoopFound);
    EXPECT_EQ(latest, 40);
}

}   // namespace
