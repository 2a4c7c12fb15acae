// Cloud triangulation and its hole checker: the triangle queue, the hole
// checker on hand-built grids with holes and a loose piece, the border and
// its smoothing, and the degenerate inputs of the whole pipeline.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "registration/matchlib/CKP_FIFOQueue.h"
#include "registration/matchlib/CKP_GridCube.h"
#include "registration/matchlib/CKP_GridHashTable.h"
#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_Triangulation.h"
#include "registration/matchlib/CKP_TriangulationSupport.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

// Counts the places where `line` occurs in `text` as a plain substring. The search goes on behind
// each hit by the length of `line`, so hits do not overlap and `line` must not be empty. A search
// text without its number, such as "Found and closed small hole with ", counts messages of every
// size; one that ends in a newline also pins the end of the message.
int Count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++n;
    return n;
}

// A flat grid of quads at z = 0 (two triangles each, counter-clockwise seen
// from +z, or clockwise when flipped) into a triangle cloud, without the
// quads that `skip` names; points only where a triangle uses them.
struct GridMesh {
    // Quads per side: the grid has n x n quads and, with nothing skipped, (n + 1) x (n + 1) points
    // and 2 n n triangles.
    int n = 0;
    float x0 = 0.0f, y0 = 0.0f;
    bool flipped = false;
    // Quads by (i, j), the indices of the corner with the smallest x and y, before x0 and y0 are
    // added.
    std::set<std::pair<int, int>> skip;
};

// Appends to what the cloud already holds, quad by quad with i outermost. With nothing skipped and
// an empty cloud, quad (i, j) therefore holds triangles 2 (n i + j) and 2 (n i + j) + 1, which the
// test of the three-point hole uses to pick one.
void AddGrid(CKP_TriangCloud& cloud, const GridMesh& grid)
{
    // Welds the grid: corners with equal indices share one point object. The map lasts for one
    // call, so a second grid added to the same cloud shares no point with the first and stays a
    // loose piece.
    std::map<std::pair<int, int>, CKP_Point*> points;
    auto point = [&](int i, int j) {
        // emplace leaves an existing entry alone and tells whether the key was new, so a point is
        // created and put into the cloud at its first use and merely handed out afterwards.
        auto [it, fresh] = points.emplace(std::pair{i, j}, nullptr);
        if (fresh) {
            it->second = new CKP_Point(grid.x0 + static_cast<float>(i), grid.y0 + static_cast<float>(j), 0.0f);
            cloud.AddPoint(it->second);
        }
        return it->second;
    };
    auto triangle = [&](CKP_Point* a, CKP_Point* b, CKP_Point* c) {
        // Exchanging the last two corners reverses the winding, so ComputeNormal gives -z in place
        // of +z. It holds for the whole grid, so neighbours still agree with each other.
        CKP_Triangle* t = grid.flipped ? new CKP_Triangle(a, c, b) : new CKP_Triangle(a, b, c);
        t->ComputeNormal();
        // The triangle is entered by hand in the list of each of its corners. These lists are the
        // links from a point back to its triangles, and they have to match the triangles in the
        // cloud.
        for (CKP_Point* p : {a, b, c})
            p->m_vTriangles.push_back(t);
        cloud.AddTriangle(t);
    };
    for (int i = 0; i < grid.n; ++i)
        for (int j = 0; j < grid.n; ++j) {
            // Tested before point() is called, so a corner that belongs to skipped quads alone is
            // not created.
            if (grid.skip.count({i, j}))
                continue;
            triangle(point(i, j), point(i + 1, j), point(i + 1, j + 1));
            triangle(point(i, j), point(i + 1, j + 1), point(i, j + 1));
        }
}

// A block of a x b quads from (i, j): its hole has 2 (a + b) border points.
void SkipBlock(GridMesh& grid, int i, int j, int a, int b)
{
    // The (a - 1)(b - 1) points inside the block belong to no remaining quad and are missing from
    // the cloud: a 5 x 5 block leaves out 25 quads and 16 points and has 20 points round it.
    for (int u = 0; u < a; ++u)
        for (int v = 0; v < b; ++v)
            grid.skip.insert({i + u, j + v});
}

// What CheckEdges finds out about a mesh. A closed, consistently wound surface gives zero for the
// three counts and no loops; a sheet with a border has border edges, but still zero in the other
// two.
struct EdgeCheck {
    // Undirected edges that belong to exactly one triangle, summed over all borders.
    int borderEdges = 0;
    int overused = 0;      // edges of more than two triangles
    int misoriented = 0;   // directed edges used twice
    // The border edges of each connected border, most first, and a point
    // (x, y, z) of each.
    std::vector<int> borderLoops;
    // Parallel to borderLoops. The point is whichever one ended up as the root of its group, so it
    // tells roughly where the border lies and is no fixed starting point.
    std::vector<std::array<float, 3>> loopAt;
};

// Tallies the three sides of every triangle twice, with and without direction, then groups the
// sides used once into borders by union-find. Points are told apart by address, not by position,
// so a mesh whose corners are not welded shows a border along each seam.
EdgeCheck CheckEdges(const CKP_TriangCloud& cloud)
{
    std::map<std::pair<const CKP_Point*, const CKP_Point*>, int> directed;
    std::map<std::pair<const CKP_Point*, const CKP_Point*>, int> undirected;
    for (int i = 0; i < cloud.GetNumTriangles(); ++i) {
        const CKP_Triangle* t = cloud.GetTriangle(i);
        for (int k = 0; k < 3; ++k) {
            const CKP_Point* a = t->m_pPoints[k];
            const CKP_Point* b = t->m_pPoints[(k + 1) % 3];
            // Two neighbours wound alike run along their common edge in opposite directions, so
            // each directed edge occurs once. A triangle turned over repeats the direction of its
            // neighbour and brings the count to 2.
            ++directed[{a, b}];
            // Ordering the two addresses gives both directions of an edge the same key.
            ++undirected[{std::min(a, b), std::max(a, b)}];
        }
    }
    EdgeCheck check;
    for (const auto& [edge, uses] : undirected) {
        check.borderEdges += uses == 1;
        check.overused += uses > 2;
    }
    for (const auto& [edge, uses] : directed)
        check.misoriented += uses > 1;
    // Borders: the border edges joined through their ends.
    std::map<const CKP_Point*, const CKP_Point*> root;
    // Finds the root of a point's group. A point not seen before becomes its own root, and on the
    // way back every point passed is linked straight to the root, which keeps later searches
    // short. It is a std::function because a lambda held in auto cannot call itself by name.
    const std::function<const CKP_Point*(const CKP_Point*)> find = [&](const CKP_Point* p) {
        const CKP_Point* r = root.emplace(p, p).first->second;
        return r == p ? p : root[p] = find(r);
    };
    for (const auto& [edge, uses] : undirected)
        if (uses == 1)
            root[find(edge.first)] = find(edge.second);
    // Counted in a second pass, after all groups are joined, since roots still change while edges
    // are being linked. Both ends of an edge have the same root by now, so looking at the first is
    // enough. Borders that meet in a single point come out as one.
    std::map<const CKP_Point*, int> edgesOf;
    for (const auto& [edge, uses] : undirected)
        if (uses == 1)
            ++edgesOf[find(edge.first)];
    std::vector<std::pair<int, const CKP_Point*>> loops;
    for (const auto& [r, count] : edgesOf)
        loops.emplace_back(count, r);
    // Longest border first, so tests can name the outer rim as the first entry. Borders of equal
    // length come in no particular order.
    std::sort(loops.begin(), loops.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, r] : loops) {
        check.borderLoops.push_back(count);
        check.loopAt.push_back({r->x, r->y, r->z});
    }
    return check;
}

// Text for the failure message of the jaw test: length and place of each border that is left, so
// an open hole can be located.
std::string DescribeLoops(const EdgeCheck& check)
{
    std::string text;
    for (size_t i = 0; i < check.borderLoops.size(); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%d edges at (%.2f, %.2f, %.2f)\n", check.borderLoops[i],
                      static_cast<double>(check.loopAt[i][0]), static_cast<double>(check.loopAt[i][1]),
                      static_cast<double>(check.loopAt[i][2]));
        text += line;
    }
    return text;
}

// A piece of a welded marching-cube result at a fine cube size (0.08) on a
// crown top, where borders meet at corners: one walk there gives four points
// whose last side is no edge and whose diagonal from the first to the third
// point is an inner edge already. Minimal side length 8.91774762e-05.
constexpr float kCornerWalkPoints[][3] = {
    {-18.3872433f, 20.666151f, 31.1891422f},  {-18.3474121f, 20.6348782f, 31.1891403f},
    {-18.3474121f, 20.666153f, 31.1399899f},  {-18.2802792f, 20.5857697f, 31.1891422f},
    {-18.3192749f, 20.666151f, 31.1087589f},  {-18.2670326f, 20.5857697f, 31.1733055f},
    {-18.2670326f, 20.6273346f, 31.1087589f}, {-18.4277935f, 20.6435566f, 31.2695217f},
    {-18.3476086f, 20.5857697f, 31.2695198f}, {-18.4277935f, 20.666153f, 31.2364826f},
    {-18.3474121f, 20.5857697f, 31.2692909f}, {-18.213026f, 20.5857697f, 31.1087608f},
    {-18.1866531f, 20.5857697f, 31.1282787f}, {-18.2558784f, 20.5857697f, 31.1891403f},
    {-18.1866531f, 20.6087322f, 31.1891403f}, {-18.2316875f, 20.5053902f, 31.1087589f},
    {-18.1866531f, 20.5053902f, 31.0627174f}, {-18.1866531f, 20.5857697f, 31.0799618f},
    {-18.2670326f, 20.5768051f, 31.1891384f}, {-18.4239731f, 20.5857697f, 31.3499031f},
    {-18.4277935f, 20.5885944f, 31.3499012f}, {-18.3558598f, 20.5053902f, 31.2695217f},
    {-18.3474121f, 20.5053902f, 31.2607956f}, {-18.1866531f, 20.5857697f, 31.2327805f},
    {-18.1601772f, 20.5857697f, 31.1891403f}, {-18.2220135f, 20.5053883f, 31.1891422f},
    {-18.1866531f, 20.5457401f, 31.1891403f}, {-18.2670307f, 20.5053883f, 31.2451496f},
    {-18.376852f, 20.5053902f, 31.3499012f},  {-18.1866531f, 20.4645329f, 31.1087589f},
    {-18.1113358f, 20.5053902f, 31.1087589f}, {-18.1866531f, 20.5053902f, 31.2409554f},
    {-18.2267475f, 20.5053902f, 31.2695217f}, {-18.1866531f, 20.5373535f, 31.2695217f},
    {-18.190321f, 20.4250107f, 31.1891384f},  {-18.2670326f, 20.4558372f, 31.1087589f},
    {-18.2670326f, 20.4250107f, 31.1486607f}, {-18.2400703f, 20.4250107f, 31.1087589f},
    {-18.1866531f, 20.4250107f, 31.1872196f}, {-18.3474121f, 20.4250107f, 31.2575226f},
    {-18.2670326f, 20.4250107f, 31.2447262f}, {-18.3474121f, 20.5053883f, 31.3902454f},
    {-18.3474121f, 20.5857697f, 31.3692875f}, {-18.1062737f, 20.5053883f, 31.2520618f},
    {-18.1062737f, 20.5212326f, 31.2695217f}, {-18.1062737f, 20.5053883f, 31.1251965f},
    {-18.1801357f, 20.4250107f, 31.1891422f}, {-18.1062737f, 20.4657192f, 31.1891403f},
    {-18.1866531f, 20.5408592f, 31.3499012f}, {-18.2243462f, 20.5053902f, 31.3499012f},
    {-18.2449818f, 20.4250088f, 31.2695198f}, {-18.1866531f, 20.4250107f, 31.1922722f},
    {-18.2850113f, 20.4250107f, 31.1087589f}, {-18.2670326f, 20.5053902f, 31.3924618f},
    {-18.2670326f, 20.5857697f, 31.3887424f}, {-18.3474121f, 20.4750919f, 31.3499012f},
    {-18.3474121f, 20.4250107f, 31.275404f},  {-18.2999058f, 20.4250107f, 31.3499012f},
    {-18.1247902f, 20.5857697f, 31.3499012f}, {-18.1062737f, 20.5857697f, 31.3086071f},
    {-18.1006241f, 20.5053902f, 31.2695217f}, {-18.1138f, 20.4250107f, 31.2695217f},
    {-18.1062737f, 20.4615116f, 31.2695217f}, {-18.1062737f, 20.4250107f, 31.2547626f},
    {-18.1866531f, 20.4234142f, 31.1891403f}, {-18.2316608f, 20.4250107f, 31.3499031f},
    {-18.2670326f, 20.4115295f, 31.2695217f}, {-18.2670326f, 20.4250107f, 31.3968601f},
    {-18.1062717f, 20.4250107f, 31.2738972f}, {-18.1062717f, 20.4155598f, 31.2695198f},
    {-18.2670326f, 20.3921356f, 31.3499012f},
};
// Each row holds three indices into kCornerWalkPoints in winding order. Rows become triangles in
// this order, and the cloud's lists follow it, so it may influence where a border walk starts and
// turns.
constexpr int kCornerWalkTriangles[][3] = {
    {0, 1, 2},    {1, 3, 2},    {2, 3, 4},    {4, 3, 5},    {4, 5, 6},    {7, 8, 9},    {9, 8, 0},    {0, 8, 10},
    {0, 10, 1},   {11, 6, 5},   {12, 13, 14}, {15, 16, 17}, {15, 17, 11}, {1, 10, 3},   {3, 18, 5},   {19, 7, 20},
    {19, 8, 7},   {21, 22, 10}, {21, 10, 8},  {14, 13, 23}, {12, 14, 24}, {25, 15, 11}, {18, 25, 11}, {18, 11, 5},
    {26, 13, 12}, {10, 22, 27}, {3, 10, 27},  {3, 27, 18},  {28, 21, 8},  {28, 8, 19},  {12, 24, 26}, {29, 30, 16},
    {14, 23, 24}, {18, 27, 25}, {31, 32, 33}, {13, 26, 23}, {15, 25, 34}, {35, 15, 34}, {35, 34, 36}, {29, 37, 38},
    {22, 39, 40}, {22, 40, 27}, {41, 28, 19}, {41, 19, 42}, {43, 33, 44}, {43, 31, 33}, {24, 23, 26}, {29, 38, 30},
    {30, 38, 45}, {45, 38, 46}, {45, 46, 47}, {32, 48, 33}, {32, 49, 48}, {27, 40, 25}, {25, 40, 34}, {32, 31, 50},
    {50, 31, 51}, {35, 36, 52}, {53, 41, 42}, {53, 42, 54}, {28, 41, 55}, {56, 55, 57}, {48, 44, 33}, {58, 44, 48},
    {58, 59, 44}, {43, 44, 60}, {51, 31, 43}, {61, 51, 43}, {61, 43, 62}, {46, 63, 47}, {64, 46, 38}, {50, 65, 49},
    {50, 49, 32}, {34, 51, 64}, {40, 66, 50}, {67, 41, 53}, {57, 41, 67}, {57, 55, 41}, {62, 43, 60}, {62, 68, 61},
    {51, 46, 64}, {61, 69, 63}, {65, 67, 53}, {65, 53, 49}, {50, 66, 70}, {50, 70, 65}, {57, 67, 70}, {62, 60, 68},
    {61, 68, 69}, {67, 65, 70},
};

// Gives each test its own triangulation with its messages going into `log`. Most of the checks
// read those messages, so the wording and the numbers in them are part of what is tested.
class CheckHolesTest : public ::testing::Test {
protected:
    CheckHolesTest() { triangulation.m_pMonitor = log.Monitor(); }

    // Declared ahead of the triangulation that holds its monitor: members are destroyed in reverse
    // order, so the log outlives its user.
    orvena::test::LogCapture log;
    CKP_Triangulation triangulation;
};

}   // namespace

TEST(CKP_TriQueue, HandsOutInOrderAndNullWhenEmpty)
{
    CKP_TriQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    // The queue is given nothing but addresses here, so triangles without corners will do.
    CKP_Triangle a, b, c;
    queue.Push(&a);
    queue.Push(&b);
    EXPECT_EQ(queue.Pop(), &a);
    EXPECT_EQ(queue.Pop(), &b);
    EXPECT_EQ(queue.Pop(), nullptr);
    // A queue that ran empty takes new entries.
    queue.Push(&c);
    // The same triangle as in the first round: having been handed out once does not keep it from
    // being queued again.
    queue.Push(&a);
    EXPECT_EQ(queue.Pop(), &c);
    EXPECT_EQ(queue.Pop(), &a);
    EXPECT_EQ(queue.Pop(), nullptr);
}

TEST_F(CheckHolesTest, ClosesSmallHolesReportsBigOnesAndCutsTheLoosePiece)
{
    // A 40 x 40 grid (outer border 160 points) with holes of 4, 20 and 60
    // border points, and a loose 3 x 3 piece beside it.
    GridMesh grid;
    // 3200 triangles less the 2 (1 + 25 + 225) = 502 of the skipped quads leave 2698; the loose
    // piece brings the cloud to 2716.
    grid.n = 40;
    SkipBlock(grid, 3, 3, 1, 1);       // 4 points
    SkipBlock(grid, 10, 3, 5, 5);      // 20 points
    SkipBlock(grid, 20, 20, 15, 15);   // 60 points
    CKP_TriangCloud cloud(1);
    AddGrid(cloud, grid);
    GridMesh piece;
    piece.n = 3;
    // The grid ends at x = 40 and the piece starts at 60, so the two share no point and the limit
    // of 50 used below tells them apart.
    piece.x0 = 60.0f;
    AddGrid(cloud, piece);
    // The shortest side of a unit grid, the diagonals being about 1.41 long. It is set by hand
    // because the mesh was not built by Triangulate.
    cloud.SetMinSideLength(1.0f);
    const int before = cloud.GetNumTriangles();

    CKP_TriQueue queue;
    triangulation.CheckHoles(&cloud, &queue);
    const std::string& text = log.Text();
    EXPECT_EQ(Count(text, "\n** Hole checker statistics **\n"), 1);
    EXPECT_EQ(Count(text, "Found and closed rectangular hole.\n"), 1);
    EXPECT_EQ(Count(text, "Found and closed small hole with 20 edges.\n"), 1);
    EXPECT_EQ(Count(text, "Found big hole with 60 edges, that has not been closed.\n"), 1);
    EXPECT_EQ(Count(text, "Found big hole with 160 edges"), 0);   // the longest border itself
    // The rim's 160 edges belong to 158 triangles: at the lower right and the upper left corner
    // one triangle holds two of them. Exactly one of the three accepted messages has to appear,
    // and once.
    EXPECT_EQ(Count(text, "Found border with 160 triangles\n") + Count(text, "Found border with 158 triangles\n") +
                  Count(text, "Found border with 156 triangles\n"),
              1);
    // The piece (its 18 triangles and the 10 that closed its rim as a hole
    // of 12 points) is cut away.
    EXPECT_GE(Count(text, "Deleted an outside triangle\n"), 18);
    EXPECT_EQ(Count(text, "** Hole checker end **\n"), 1);
    // The patches bring 2 + 18 + 10 triangles for the holes of 4 and 20 points and the piece's
    // rim. Even with the piece's 28 triangles gone, 2698 + 20 = 2718 is more than the 2716 at the
    // start.
    EXPECT_GT(cloud.GetNumTriangles(), before);

    // Gets the same queue as CheckHoles. The mesh is judged after both steps, as the deletion of
    // the loose piece has to be complete before points and edges are counted.
    triangulation.DeleteSingleTriangles(&cloud, &queue);
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        EXPECT_LT(cloud.GetPoint(i)->x, 50.0f);
    const EdgeCheck edges = CheckEdges(cloud);
    // The outer rim and the big hole stay open. The holes of 4 and 20 points and the piece must
    // add nothing to the sum.
    EXPECT_EQ(edges.borderEdges, 160 + 60);
    EXPECT_EQ(edges.overused, 0);
    EXPECT_EQ(edges.misoriented, 0);
}

TEST_F(CheckHolesTest, ClosesAHoleOfThreePointsByOneTriangle)
{
    // 16 x 16: an outer border of 64 points stays open (more than 49).
    GridMesh grid;
    grid.n = 16;
    CKP_TriangCloud cloud(1);
    AddGrid(cloud, grid);
    cloud.SetMinSideLength(1.0f);
    // Drop one triangle of an inner quad.
    CKP_Triangle* gone = cloud.GetTriangle(2 * (3 * 16 + 3));
    // The corners' lists are cleared of the triangle before it leaves the cloud; otherwise they
    // would keep pointing to a triangle that is no longer part of the mesh.
    for (CKP_Point* p : gone->m_pPoints) {
        auto& list = p->m_vTriangles;
        list.erase(std::find(list.begin(), list.end(), gone));
    }
    // State 1 marks a triangle for RemoveDeletedTriangles. `gone` is not touched after that call.
    gone->m_nState = 1;
    cloud.RemoveDeletedTriangles();
    // Taken after the removal: 512 - 1 = 511 triangles, so the single triangle that closes the
    // hole brings the grid back to 512.
    const int before = cloud.GetNumTriangles();
    CKP_TriQueue queue;
    triangulation.CheckHoles(&cloud, &queue);
    EXPECT_EQ(Count(log.Text(), "Found and closed small hole with 3 edges.\n"), 1);
    EXPECT_EQ(cloud.GetNumTriangles(), before + 1);
    triangulation.DeleteSingleTriangles(&cloud, &queue);
    const EdgeCheck edges = CheckEdges(cloud);
    // The 64 edges of the outer rim alone: the three edges of the hole have two triangles again,
    // and the zero below shows that the new one is wound like its neighbours.
    EXPECT_EQ(edges.borderEdges, 4 * 16);
    EXPECT_EQ(edges.misoriented, 0);
}

TEST_F(CheckHolesTest, AWalkOfFourPointsThatIsNoLoopIsNotClosedAsARectangle)
{
    CKP_TriangCloud cloud(1);
    std::vector<CKP_Point*> points;
    for (const auto& p : kCornerWalkPoints) {
        points.push_back(new CKP_Point(p[0], p[1], p[2]));
        cloud.AddPoint(points.back());
    }
    for (const auto& c : kCornerWalkTriangles) {
        CKP_Triangle* t = new CKP_Triangle(points[c[0]], points[c[1]], points[c[2]]);
        t->ComputeNormal();
        for (int k = 0; k < 3; ++k)
            points[c[k]]->m_vTriangles.push_back(t);
        cloud.AddTriangle(t);
    }
    cloud.SetMinSideLength(8.91774762e-05f);
    // The piece must be in order before the call, so that an edge used too often afterwards can
    // come from the hole checker alone.
    ASSERT_EQ(CheckEdges(cloud).overused, 0);
    CKP_TriQueue queue;
    triangulation.CheckHoles(&cloud, &queue);
    triangulation.DeleteSingleTriangles(&cloud, &queue);
    // Closing the false rectangle would put two more triangles on its diagonal, which already has
    // two: that edge would then have four uses and be counted as overused.
    EXPECT_EQ(CheckEdges(cloud).overused, 0);
}

TEST_F(CheckHolesTest, ClosedHolesFollowTheMeshOrientationWhicheverWayItFaces)
{
    // Facing -z the fitted normal turns onto -z, where the rotation onto +z
    // does not exist: the hole is closed all the same, oriented alike.
    for (const bool flipped : {false, true}) {
        GridMesh grid;
        grid.n = 16;
        grid.flipped = flipped;
        SkipBlock(grid, 3, 4, 4, 3);   // 14 points
        CKP_TriangCloud cloud(1);
        AddGrid(cloud, grid);
        cloud.SetMinSideLength(1.0f);
        // The fixture's log spans both orientations. Without clearing it the second round would
        // also count the message of the first and find 2.
        log.Clear();
        CKP_TriQueue queue;
        triangulation.CheckHoles(&cloud, &queue);
        EXPECT_EQ(Count(log.Text(), "Found and closed small hole with 14 edges.\n"), 1) << flipped;
        triangulation.DeleteSingleTriangles(&cloud, &queue);
        const EdgeCheck edges = CheckEdges(cloud);
        EXPECT_EQ(edges.borderEdges, 4 * 16) << flipped;
        EXPECT_EQ(edges.overused, 0) << flipped;
        EXPECT_EQ(edges.misoriented, 0) << flipped;
        // The grid is flat, so a patch triangle must have the same normal as the rest, +z or -z.
        // This covers the new triangles inside the patch too, where two wrongly wound neighbours
        // could agree with each other.
        for (int i = 0; i < cloud.GetNumTriangles(); ++i) {
            float n[3];
            cloud.GetTriangle(i)->GetNormal(n[0], n[1], n[2]);
            EXPECT_FLOAT_EQ(n[2], flipped ? -1.0f : 1.0f) << flipped;
        }
    }
}

TEST_F(CheckHolesTest, AHoleFoldedOverARidgeIsClosedFlatAlongItsAreaVector)
{
    // Ten points round an ellipse, bent over the ridge z = 3 |x|: spread
    // least along y, so the best-fit plane is nearly x-z, where the two
    // flanks fall onto each other. A collar of triangles on the same ridge,
    // facing up, surrounds it.
    const int n = 10;
    // Puts a point of the ellipse on the ridge surface z = 3 |x|. At scale 1 the variances are 0.5
    // along x, 0.6 x 0.6 / 2 = 0.18 along y and about 9 x 0.095 = 0.85 along z, so the direction
    // of least spread, the normal of the best-fit plane, is y.
    auto ridge = [](float angle, float scale) {
        const float x = scale * std::cos(angle);
        return new CKP_Point(x, 0.6f * scale * std::sin(angle), 3.0f * std::fabs(x));
    };
    CKP_TriangCloud cloud(1);
    std::vector<CKP_Point*> hole, outer;
    for (int i = 0; i < n; ++i) {
        // The points stand at 10.8, 46.8, 82.8 degrees and so on in steps of 36, so none of them
        // lies on the ridge line x = 0 itself.
        const float angle = 6.2831853f * (static_cast<float>(i) + 0.3f) / static_cast<float>(n);
        hole.push_back(ridge(angle, 1.0f));
        outer.push_back(ridge(angle, 1.6f));
        cloud.AddPoint(hole.back());
        cloud.AddPoint(outer.back());
    }
    auto triangle = [&](CKP_Point* a, CKP_Point* b, CKP_Point* c) {
        CKP_Triangle* t = new CKP_Triangle(a, b, c);
        t->ComputeNormal();
        for (CKP_Point* p : {a, b, c})
            p->m_vTriangles.push_back(t);
        cloud.AddTriangle(t);
    };
    // Two triangles per side of the hole, 20 in all, counter-clockwise seen from above. They run
    // along the hole's sides from j to i, so a patch that fits has to run from i to j.
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        triangle(hole[i], outer[i], outer[j]);
        triangle(hole[i], outer[j], hole[j]);
    }
    cloud.SetMinSideLength(0.3f);

    // The fixture is what it claims: its best-fit projection is not simple.
    CKP_MathCore math;
    // Holds the same point objects as the cloud. It serves the plane fit alone and is emptied
    // right after it, before the hole is closed.
    CKP_PointCloud ring(false);
    for (CKP_Point* p : hole)
        ring.AddPointObject(p);
    float centroid[3], normal[3], rotation[9];
    math.FitPlane(&ring, centroid, normal);
    ring.Clear();
    // The fitted normal must lie far from z. Had the fit given a nearly horizontal plane, the
    // projection would be a plain ellipse and the case would test nothing.
    EXPECT_LT(std::fabs(normal[2]), 0.5f);
    // A fitted plane leaves the sign of its normal open; turning it towards +y gives the
    // projection a definite side.
    if (normal[1] < 0.0f)
        for (float& c : normal)
            c = -c;
    ASSERT_TRUE(math.RotationToZAxis(normal, rotation));
    std::vector<float> uv(2 * n);
    for (int i = 0; i < n; ++i) {
        float r[3];
        math.ProjectOntoPlane(hole[i], centroid, normal, r);
        // The first two rows of the rotation give the coordinates within the plane; the third
        // would give the distance from it. All u come first and all v after them, the layout
        // IsSimplePolygon expects.
        uv[i] = rotation[0] * r[0] + rotation[1] * r[1] + rotation[2] * r[2];
        uv[n + i] = rotation[3] * r[0] + rotation[4] * r[1] + rotation[5] * r[2];
    }
    EXPECT_FALSE(orvena::matchlib::triangulation::IsSimplePolygon(uv));

    CKP_Triangulation::PendingList pending;
    // The two steps are called directly, without CheckHoles and its border walk: CloseSmallHole
    // puts the new triangles on the pending list, and AddPendingTriangles enters them in the
    // cloud.
    triangulation.CloseSmallHole(&cloud, &hole, &pending);
    triangulation.AddPendingTriangles(&cloud, &pending);
    EXPECT_EQ(Count(log.Text(), "Found and closed small hole with 10 edges.\n"), 1);
    // 20 collar triangles and the 10 - 2 = 8 that fill a polygon of ten corners without extra
    // points make 28. The new ones stand behind the collar, at 20 to 27, which is where the loop
    // below starts.
    EXPECT_EQ(cloud.GetNumTriangles(), 2 * n + n - 2);
    const EdgeCheck edges = CheckEdges(cloud);
    EXPECT_EQ(edges.borderLoops, std::vector<int>{n});   // the collar's outer rim
    EXPECT_EQ(edges.overused, 0);
    EXPECT_EQ(edges.misoriented, 0);
    // The patch faces up like its collar: no triangle folded over.
    for (int t = 2 * n; t < cloud.GetNumTriangles(); ++t) {
        float tn[3];
        cloud.GetTriangle(t)->GetNormal(tn[0], tn[1], tn[2]);
        EXPECT_GT(tn[2], 0.0f) << t;
    }
}

TEST(CKP_TriangulationLoops, SimpleLoopsCutARepeatedPassageIntoLoopsOfItsOwn)
{
    CKP_Point p[8];
    using Loop = std::vector<CKP_Point*>;
    // Loops are compared with their order and their first points: a loop that is cut out comes
    // before the one it was cut from. In the walk 0 1 2 3 4 1 5 the second visit to p1 releases 1
    // 2 3 4 and leaves 0 1 5.
    struct Case {
        Loop polygon;
        std::vector<Loop> loops;
    };
    const Case cases[] = {
        {{&p[0], &p[1], &p[2], &p[3]}, {{&p[0], &p[1], &p[2], &p[3]}}},
        // The walk came back to its first point: the loop without the repeat.
        {{&p[0], &p[1], &p[2], &p[3], &p[0]}, {{&p[0], &p[1], &p[2], &p[3]}}},
        // Two loops through p1.
        {{&p[0], &p[1], &p[2], &p[3], &p[4], &p[1], &p[5]}, {{&p[1], &p[2], &p[3], &p[4]}, {&p[0], &p[1], &p[5]}}},
        // A spike (there and back) is no loop.
        {{&p[0], &p[1], &p[2], &p[1], &p[3]}, {{&p[0], &p[1], &p[3]}}},
        {{&p[0], &p[1]}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvena::matchlib::triangulation::SimpleLoops(c.polygon), c.loops) << c.polygon.size();
}

TEST(CKP_TriangulationLoops, IsSimplePolygonFindsCrossingsTouchesAndFoldsBack)
{
    struct Case {
        std::vector<float> uv;   // u of every vertex, then v
        bool simple;
        const char* what;
    };
    // Eight values are four corners. The square is (0,0) (1,0) (1,1) (0,1); the bow tie is (0,0)
    // (1,0) (0,1) (1,1), whose second and fourth sides cross at (0.5, 0.5). In the third case the
    // corner (1,0) lies on the side from (0,0) to (2,0). The last is a U with its notch open at
    // the top.
    const Case cases[] = {
        {{0, 1, 1, 0, 0, 0, 1, 1}, true, "square"},
        {{0, 1, 0, 1, 0, 0, 1, 1}, false, "bow tie"},
        {{0, 2, 1, 1, 0, 0, 0, 0, 1, 1}, false, "vertex on an edge"},
        {{0, 2, 1, 0, 0, 0, 0, 0}, false, "edge folds back on its neighbour"},
        {{0, 1, 1, 0, 0, 0, 0, 1}, false, "repeated point"},
        {{0, 3, 3, 2, 2, 1, 1, 0, 0, 0, 3, 3, 1, 1, 3, 3}, true, "notched, concave"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvena::matchlib::triangulation::IsSimplePolygon(c.uv), c.simple) << c.what;
}

TEST_F(CheckHolesTest, AHoleLeftOpenIsReportedOnceWithItsEdges)
{
    // A hole of 8 border points with one triangle beside it wound the other
    // way: no walk gets round it, so it stays open and is reported, once.
    GridMesh grid;
    grid.n = 16;
    SkipBlock(grid, 5, 5, 2, 2);
    CKP_TriangCloud cloud(1);
    AddGrid(cloud, grid);
    cloud.SetMinSideLength(1.0f);
    // Numbers the triangles with a corner on the hole's square, in cloud order. Quad (4, 4)
    // supplies the first two; the third is the lower one of quad (4, 5), with the side from (5, 5)
    // to (5, 6) on the hole, and that one is turned over. The counter moves for touching triangles
    // alone, as && skips it otherwise.
    int atHole = 0;
    for (int i = 0; i < cloud.GetNumTriangles(); ++i) {
        CKP_Triangle* t = cloud.GetTriangle(i);
        bool touches = false;
        for (const CKP_Point* p : t->m_pPoints)
            touches = touches || (p->x >= 5 && p->x <= 7 && p->y >= 5 && p->y <= 7);
        if (touches && atHole++ == 2) {
            std::swap(t->m_pPoints[1], t->m_pPoints[2]);
            // Brings the stored normal in line with the new winding.
            t->ComputeNormal();
        }
    }
    CKP_TriQueue queue;
    triangulation.CheckHoles(&cloud, &queue);
    triangulation.DeleteSingleTriangles(&cloud, &queue);
    const std::string& text = log.Text();
    EXPECT_EQ(Count(text, "Found and closed small hole"), 0);
    // The number is that of the hole's border edges, not of the points some walk happened to
    // visit.
    EXPECT_EQ(Count(text, "Found hole with 8 edges, that has not been closed.\n"), 1);
    EXPECT_EQ(Count(text, "that has not been closed"), 1);   // not the rim
    // CheckEdges counts border edges without direction, so the reversed triangle does not disturb
    // the grouping: the rim of 64 and the whole hole of 8.
    EXPECT_EQ(CheckEdges(cloud).borderLoops, (std::vector<int>{64, 8}));
}

TEST_F(CheckHolesTest, ASurfaceWithoutBorderKeepsEveryTriangle)
{
    // The octahedron: closed, no free edge.
    CKP_TriangCloud cloud(1);
    const float v[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // All eight faces are wound counter-clockwise seen from outside, so each of the 12 edges is
    // used once in either direction and none is free.
    const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    CKP_Point* p[6];
    for (int i = 0; i < 6; ++i) {
        p[i] = new CKP_Point(v[i][0], v[i][1], v[i][2]);
        cloud.AddPoint(p[i]);
    }
    for (const auto& f : faces) {
        CKP_Triangle* t = new CKP_Triangle(p[f[0]], p[f[1]], p[f[2]]);
        t->ComputeNormal();
        for (int k = 0; k < 3; ++k)
            p[f[k]]->m_vTriangles.push_back(t);
        cloud.AddTriangle(t);
    }
    // Just below the true side length, the square root of 2.
    cloud.SetMinSideLength(1.4f);
    CKP_TriQueue queue;
    triangulation.CheckHoles(&cloud, &queue);
    triangulation.DeleteSingleTriangles(&cloud, &queue);
    EXPECT_EQ(cloud.GetNumTriangles(), 8);
    EXPECT_EQ(cloud.GetNumPoints(), 6);
    EXPECT_EQ(Count(log.Text(), "Deleted an outside triangle\n"), 0);
    CKP_PointCloud border(false);
    // -1 reports that there is no border; a border that was found gives 0, as the next test
    // expects.
    EXPECT_EQ(triangulation.FindBorder(&cloud, &border), -1);
}

TEST_F(CheckHolesTest, BorderIsFoundAndSmoothedOnTheBorderSideTriangles)
{
    GridMesh grid;
    // The rim has 4 x 14 = 56 points, more than the 49 up to which a border is closed as a small
    // hole, so it is still there for FindBorder.
    grid.n = 14;
    CKP_TriangCloud cloud(1);
    AddGrid(cloud, grid);
    cloud.SetMinSideLength(1.0f);
    CKP_TriQueue queue;
    triangulation.CheckHoles(&cloud, &queue);
    triangulation.DeleteSingleTriangles(&cloud, &queue);
    CKP_PointCloud border(false);
    ASSERT_EQ(triangulation.FindBorder(&cloud, &border), 0);
    EXPECT_EQ(border.GetNumPoints(), 56);
    // Every border point lies on the square's rim.
    for (int i = 0; i < border.GetNumPoints(); ++i) {
        const CKP_Point* b = border.GetPointObject(i);
        EXPECT_TRUE(b->x == 0.0f || b->x == 14.0f || b->y == 0.0f || b->y == 14.0f);
    }
    // Moves the points themselves. The border refers to the mesh's own point objects, so the new
    // positions can be read from it below.
    triangulation.SmoothBorder(&cloud, &border);
    // Points on a straight side keep their place; the corners move in, and
    // the shortest side only shrinks.
    int moved = 0;
    for (int i = 0; i < border.GetNumPoints(); ++i) {
        // Counts the points that have left all four rim lines. Along a straight side a point and
        // its neighbours are in line, which leaves the four corners as the ones that can come off.
        const CKP_Point* b = border.GetPointObject(i);
        moved += !(b->x == 0.0f || b->x == 14.0f || b->y == 0.0f || b->y == 14.0f);
    }
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 4);
    // Moving a corner inwards can shorten the sides that end there, so the stored minimum may fall
    // below the grid's 1 but must not rise.
    EXPECT_LE(cloud.GetMinSideLength(), 1.0f);
}

TEST_F(CheckHolesTest, ABorderPointWithoutTrianglesStaysPut)
{
    CKP_TriangCloud cloud(1);
    cloud.SetMinSideLength(0.5f);
    CKP_Point a(0.0f, 0.0f, 0.0f), b(4.0f, 0.0f, 0.0f), c(0.0f, 4.0f, 0.0f);
    CKP_PointCloud border(false);
    // These points live on the stack and in no triangle: their triangle lists are empty, and so is
    // the cloud. Smoothing must cope with that and leave the points and the stored side length as
    // they are.
    for (CKP_Point* p : {&a, &b, &c})
        border.AddPointObject(p);
    triangulation.SmoothBorder(&cloud, &border);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(b.x, 4.0f);
    EXPECT_EQ(c.y, 4.0f);
    EXPECT_EQ(cloud.GetMinSideLength(), 0.5f);
}

TEST_F(CheckHolesTest, DegenerateInputsGiveAnEmptyResultAndALogLine)
{
    // An empty cloud, one point, four points with normals.
    for (const int n : {0, 1, 4}) {
        log.Clear();
        // Both clouds are handed to Triangulate and not used again after the call, here as in
        // RunTriangulation.
        CKP_PointCloud* points = new CKP_PointCloud(true);
        CKP_PointCloud* normals = new CKP_PointCloud(true);
        for (int i = 0; i < n; ++i) {
            points->AddPoint(static_cast<float>(i), 0.0f, 0.0f);
            normals->AddPoint(0.0f, 0.0f, 1.0f);
        }
        // An empty cloud has no extent to compute, so for n = 0 Triangulate gets the clouds
        // without a computed box.
        if (n > 0) {
            points->ComputeBoundingBox();
            normals->ComputeBoundingBox();
        }
        CKP_TriangCloud result(1);
        EXPECT_NO_THROW(triangulation.Triangulate(points, &result, 4.0f, 3.0f, 1.2f, normals));
        EXPECT_EQ(result.GetNumTriangles(), 0) << n;
        EXPECT_EQ(Count(log.Text(), "no surface\n"), 1) << n;
    }
    // Radii or a cube size that are not positive (or not a number), on a
    // small sphere.
    for (const float bad : {0.0f, -1.0f, std::nanf("")}) {
        // One bad size at a time, so that each of the three is checked by itself. NaN is the
        // awkward value: every comparison with it is false, so a test for "<= 0" would let it
        // through.
        const float sizes[3][3] = {{bad, 3.0f, 1.2f}, {4.0f, bad, 1.2f}, {4.0f, 3.0f, bad}};
        for (const auto& size : sizes) {
            log.Clear();
            CKP_PointCloud* points = new CKP_PointCloud(true);
            CKP_PointCloud* normals = new CKP_PointCloud(true);
            for (int i = 0; i < 500; ++i) {
                // Points at equal steps of height, each turned by the golden angle from the one
                // before, cover the sphere evenly. On the unit sphere a point is its own normal.
                const float c = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 500.0f;
                const float r = std::sqrt(1.0f - c * c);
                const float a = 2.39996323f * static_cast<float>(i);
                points->AddPoint(r * std::cos(a), r * std::sin(a), c);
                normals->AddPoint(r * std::cos(a), r * std::sin(a), c);
            }
            points->ComputeBoundingBox();
            normals->ComputeBoundingBox();
            const float s = 0.1f;
            CKP_TriangCloud result(1);
            // Scaling the sizes by 0.1 leaves the bad ones bad: zero stays zero, a negative value
            // negative and NaN NaN.
            triangulation.Triangulate(points, &result, size[0] * s, size[1] * s, size[2] * s, normals);
            EXPECT_EQ(result.GetNumTriangles(), 0);
            EXPECT_EQ(Count(log.Text(), "no surface\n"), 1);
        }
    }
    // The array interface without points.
    triangulation.SetInput(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Starting from -1 shows that the zeros below were written by the call. Its return value is 0
    // here as it is after a successful run, so the counts are what tells an empty result.
    int triangles = -1;
    int points = -1;
    EXPECT_EQ(triangulation.TriangulateScaled(4.0f, 3.0f, 1.2f, &triangles, &points), 0);
    EXPECT_EQ(triangles, 0);
    EXPECT_EQ(points, 0);
}

namespace {

// The result's corners by point position and its triangles as corner
// positions: compares runs bit by bit.
struct Snapshot {
    std::vector<float> points;
    std::vector<int> corners;
    // Compares the coordinates exactly, without tolerance, and the order of points and triangles
    // with them. This is what makes it a test that the thread count has no influence on the
    // result.
    bool operator==(const Snapshot&) const = default;
};

// Numbers the points through their tags, then writes each corner as the tag of its point. The
// points must all be numbered before the first triangle is read, and any tags the cloud held
// before are overwritten.
Snapshot Snap(CKP_TriangCloud& cloud)
{
    Snapshot s;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        CKP_Point* p = cloud.GetPoint(i);
        s.points.insert(s.points.end(), {p->x, p->y, p->z});
        p->m_nTag = i;
    }
    for (int t = 0; t < cloud.GetNumTriangles(); ++t)
        for (const CKP_Point* p : cloud.GetTriangle(t)->m_pPoints)
            s.corners.push_back(p->m_nTag);
    return s;
}

// The result as a mesh for the shared validator.
CObjTriMesh ToMesh(const Snapshot& s)
{
    // Three floats make a point and three indices a triangle, in the snapshot's order. Normals and
    // box are computed last, as they need the complete mesh.
    CObjTriMesh mesh;
    for (size_t i = 0; i < s.points.size(); i += 3) {
        CORVAPt p;
        p.x = s.points[i];
        p.y = s.points[i + 1];
        p.z = s.points[i + 2];
        mesh.m_vPoints.push_back(p);
    }
    for (size_t t = 0; t < s.corners.size(); t += 3)
        mesh.m_vTriangles.emplace_back(s.corners[t], s.corners[t + 1], s.corners[t + 2]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Points with their normals on the lower half of a sphere of radius 10
// (a bowl open at z = 0), without those within `holes` of given centres, and
// a loose patch of the sphere's surface beside it.
struct BowlHole {
    // theta is measured from the lowest point of the bowl, (0, 0, -10), and phi turns about the z
    // axis. The radius is compared with the straight distance from the centre.
    float theta, phi, radius;   // centre by angles on the sphere, radius along it
};

// Collects the bowl first and writes it out afterwards, because the place of the loose patch in
// the order depends on how many points the holes have left.
void FillBowl(CKP_PointCloud& points, CKP_PointCloud& normals, const std::vector<BowlHole>& holes, bool fragment)
{
    const int n = 16000;
    const float golden = 2.39996323f;
    auto keep = [&](float x, float y, float z) {
        for (const BowlHole& h : holes) {
            const float cx = 10.0f * std::sin(h.theta) * std::cos(h.phi);
            const float cy = 10.0f * std::sin(h.theta) * std::sin(h.phi);
            const float cz = -10.0f * std::cos(h.theta);
            const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
            if (d2 < h.radius * h.radius)
                return false;
        }
        return true;
    };
    std::vector<float> bowl;   // x, y, z, nx, ny, nz
    for (int i = 0; i < n; ++i) {
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        // Keeps what lies more than 0.5 below the middle of the sphere of radius 10, up to
        // rounding: 7600 of the 16000 points before the holes are taken out. This open rim is the
        // longest border of the resulting mesh.
        if (z > -0.05f)
            continue;
        const float r = std::sqrt(1.0f - z * z);
        const float a = golden * static_cast<float>(i);
        const float x = r * std::cos(a), y = r * std::sin(a);
        if (keep(10.0f * x, 10.0f * y, 10.0f * z))
            bowl.insert(bowl.end(), {10.0f * x, 10.0f * y, 10.0f * z, x, y, z});
    }
    // The loose piece, a flat patch of about 3 x 3 at the bowl's spacing far
    // to the side, sits in the middle of the cloud's order, where the middle
    // one of the five seeds of the marching walk falls.
    const size_t m = bowl.size() / 6;
    const int side = fragment ? 12 : 0;
    // With 12 x 12 = 144 patch points this comes to half of m. For m = 7000 the patch takes places
    // 3500 to 3643 of 7144, and the middle one, 3572, lies inside it. Without a fragment, side is
    // 0 and the loops add nothing.
    const size_t at = (m + static_cast<size_t>(side * side)) / 2 - static_cast<size_t>(side * side) / 2;
    for (size_t i = 0; i < m; ++i) {
        if (i == at)
            for (int u = 0; u < side; ++u)
                for (int v = 0; v < side; ++v) {
                    // The bowl's spacing follows from the area per point, 4 pi 100 / 16000 =
                    // 0.0785, whose root is 0.28. Equal spacing matters, as one average spacing
                    // sets the sizes for the whole cloud.
                    points.AddPoint(30.0f + 0.28f * static_cast<float>(u), 0.28f * static_cast<float>(v), -5.0f);
                    normals.AddPoint(0.0f, 0.0f, 1.0f);
                }
        const float* b = &bowl[6 * i];
        points.AddPoint(b[0], b[1], b[2]);
        normals.AddPoint(b[3], b[4], b[5]);
    }
    points.ComputeBoundingBox();
    normals.ComputeBoundingBox();
}

struct PipelineRun {
    Snapshot snapshot;
    std::string log;
    EdgeCheck edges;
    float zExtent = 0.0f;
    float spacing = 0.0f;
};

// Fills a pair of clouds, triangulates them on the given number of threads and collects all that
// the tests look at. The thread count is global to the process, so the old value is put back and
// later tests run as before.
PipelineRun RunTriangulation(const std::function<void(CKP_PointCloud&, CKP_PointCloud&)>& fill, int threads)
{
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    orvena::test::LogCapture log;
    CKP_PointCloud* points = new CKP_PointCloud(true);
    CKP_PointCloud* normals = new CKP_PointCloud(true);
    fill(*points, *normals);
    points->m_pMonitor = log.Monitor();
    // Read before the clouds are handed over. Both radii and the cube size are multiples of it, so
    // clouds of different density are treated alike.
    const float s = points->GetAverageSpacing();
    CKP_TriangCloud result(1);
    CKP_Triangulation triangulation;
    triangulation.m_pMonitor = log.Monitor();
    triangulation.Triangulate(points, &result, 4.0f * s, 3.0f * s, 1.2f * s, normals);
    omp_set_num_threads(saved);
    PipelineRun run;
    run.spacing = s;
    run.edges = CheckEdges(result);
    float box[6];
    result.GetBoundingBox(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    run.zExtent = box[5] - box[4];
    // Taken after the edge check and the box; it changes the points' tags, which neither of the
    // two reads here.
    run.snapshot = Snap(result);
    run.log = log.Text();
    return run;
}

}   // namespace

TEST(CKP_TriangulationPipeline, ASphereCloudGivesAClosedSurfaceWithNothingDeleted)
{
    const PipelineRun run = RunTriangulation(
        [](CKP_PointCloud& points, CKP_PointCloud& normals) {
            const int n = 6000;
            for (int i = 0; i < n; ++i) {
                const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
                const float r = std::sqrt(1.0f - z * z);
                const float a = 2.39996323f * static_cast<float>(i);
                points.AddPoint(10.0f * r * std::cos(a), 10.0f * r * std::sin(a), 10.0f * z);
                normals.AddPoint(r * std::cos(a), r * std::sin(a), z);
            }
            points.ComputeBoundingBox();
            normals.ComputeBoundingBox();
        },
        4);
    // A snapshot has three corners per triangle, so this asks for more than 5000 triangles and
    // rules out that the checks below pass on a scrap of surface.
    EXPECT_GT(run.snapshot.corners.size(), 3u * 5000u);
    const CObjTriMesh mesh = ToMesh(run.snapshot);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    // The sign of the volume depends on the winding, so a positive value shows that the triangles
    // face outward like the given normals. It means something because the mesh was found closed
    // before.
    EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0);   // outward
    EXPECT_EQ(run.edges.borderEdges, 0);
    EXPECT_EQ(run.edges.overused, 0);
    EXPECT_EQ(run.edges.misoriented, 0);
    EXPECT_EQ(Count(run.log, "Deleted an outside triangle\n"), 0);
    EXPECT_EQ(Count(run.log, "Number of points in original point cloud:   6000\n"), 1);
    EXPECT_EQ(Count(run.log, "Total Triangulation Time: "), 1);
    // Every vertex within half a cube of the sphere.
    const float halfCube = 0.6f * run.spacing;
    for (size_t i = 0; i < run.snapshot.points.size(); i += 3) {
        const float* p = &run.snapshot.points[i];
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 10.0f, halfCube);
    }
}

TEST(CKP_TriangulationPipeline, ABowlKeepsItsRimClosesSmallHolesAndCutsTheLoosePiece)
{
    // Punched holes of radius 0.75, 1 and 2 leave mesh holes of about 15, 25
    // and 60 border points.
    const std::vector<BowlHole> holes = {{0.5f, 0.0f, 0.75f}, {0.9f, 2.0f, 1.0f}, {0.9f, 4.0f, 2.0f}};
    const auto fill = [&](CKP_PointCloud& points, CKP_PointCloud& normals) { FillBowl(points, normals, holes, true); };
    const PipelineRun one = RunTriangulation(fill, 1);
    const PipelineRun sixteen = RunTriangulation(fill, 16);
    EXPECT_TRUE(one.snapshot == sixteen.snapshot);
    // Everything up to the time message has to be the same, in the same order. The time itself
    // differs from run to run, so the texts are cut off there.
    EXPECT_EQ(one.log.substr(0, one.log.find("Total Triangulation Time")),
              sixteen.log.substr(0, sixteen.log.find("Total Triangulation Time")));
    // The two smaller holes and the loose piece's rim are closed.
    EXPECT_EQ(Count(one.log, "Found and closed small hole with "), 3);
    // The hole of radius 2, whose border of about 60 points is too long to be closed. The bowl's
    // own rim is longer still, but as the longest border it is not reported as a hole.
    EXPECT_EQ(Count(one.log, "Found big hole with "), 1);
    // The patch starts at x = 30 and the bowl reaches to 10, so the limit of 20 at the end shows
    // that the deletion was complete.
    EXPECT_GT(Count(one.log, "Deleted an outside triangle\n"), 0);
    EXPECT_EQ(one.edges.overused, 0);
    EXPECT_EQ(one.edges.misoriented, 0);
    // `closed` is left out on purpose of the check: the rim and the big hole stay open, while the
    // other properties hold for a surface with borders too.
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(ToMesh(one.snapshot));
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    // Nothing of the loose piece is left.
    for (size_t i = 0; i < one.snapshot.points.size(); i += 3)
        EXPECT_LT(one.snapshot.points[i], 20.0f);
}

TEST(CKP_TriangulationPipeline, AFlatSquareIsWeldedIntoOneSheet)
{
    const PipelineRun run = RunTriangulation(
        [](CKP_PointCloud& points, CKP_PointCloud& normals) {
            for (int i = 0; i < 40; ++i)
                for (int j = 0; j < 40; ++j) {
                    points.AddPoint(0.25f * static_cast<float>(i), 0.25f * static_cast<float>(j), 0.0f);
                    normals.AddPoint(0.0f, 0.0f, 1.0f);
                }
            points.ComputeBoundingBox();
            normals.ComputeBoundingBox();
        },
        4);
    EXPECT_GT(run.snapshot.corners.size(), 3u * 500u);
    EXPECT_EQ(run.edges.overused, 0);
    EXPECT_EQ(run.edges.misoriented, 0);
    // The sheet has no height of its own, so this asks that the result's box still has some
    // thickness; the vertices themselves may be up to 0.001 off the plane.
    EXPECT_GE(run.zExtent, 0.0002f);
    for (size_t i = 2; i < run.snapshot.points.size(); i += 3)
        EXPECT_NEAR(run.snapshot.points[i], 0.0f, 1e-3f);
}

TEST(CKP_TriangulationPipeline, TheArrayInterfaceGivesTheSameMeshAsTheClouds)
{
    const int n = 3000;
    std::vector<float> x, y, z, nx, ny, nz;
    for (int i = 0; i < n; ++i) {
        const float c = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float r = std::sqrt(1.0f - c * c);
        const float a = 2.39996323f * static_cast<float>(i);
        x.push_back(5.0f * r * std::cos(a));
        y.push_back(5.0f * r * std::sin(a));
        z.push_back(5.0f * c);
        nx.push_back(r * std::cos(a));
        ny.push_back(r * std::sin(a));
        nz.push_back(c);
    }
    CKP_Triangulation arrays;
    // Without a monitor there is nowhere to write messages, and the triangulation has to work all
    // the same.
    arrays.m_pMonitor = nullptr;
    arrays.SetInput(n, x.data(), y.data(), z.data(), nx.data(), ny.data(), nz.data());
    int triangles = 0;
    int points = 0;
    // The three factors are the ones RunTriangulation multiplies by the average spacing; the two
    // results can agree because both paths work with the same sizes.
    ASSERT_EQ(arrays.TriangulateScaled(4.0f, 3.0f, 1.2f, &triangles, &points), 0);
    ASSERT_GT(triangles, 1000);
    // The caller provides the room, so the arrays can be sized only once TriangulateScaled has
    // told the counts: input, run and result have to come in this order. There are three corner
    // indices per triangle.
    std::vector<float> px(static_cast<size_t>(points)), py(px.size()), pz(px.size());
    std::vector<int> corners(3 * static_cast<size_t>(triangles));
    arrays.GetResult(px.data(), py.data(), pz.data(), corners.data());

    const PipelineRun run = RunTriangulation(
        [&](CKP_PointCloud& p, CKP_PointCloud& q) {
            for (int i = 0; i < n; ++i) {
                p.AddPoint(x[i], y[i], z[i]);
                q.AddPoint(nx[i], ny[i], nz[i]);
            }
            p.ComputeBoundingBox();
            q.ComputeBoundingBox();
        },
        4);
    ASSERT_EQ(run.snapshot.points.size(), 3 * px.size());
    // Equal indices mean that the points too come in the same order, so the coordinates below can
    // be compared place by place.
    EXPECT_EQ(run.snapshot.corners, corners);
    for (size_t i = 0; i < px.size(); ++i) {
        EXPECT_EQ(run.snapshot.points[3 * i], px[i]);
        EXPECT_EQ(run.snapshot.points[3 * i + 2], pz[i]);
    }
}

TEST(CKP_TriangulationSeeds, SeedsFollowThePlanesOrderAndSkipIndicesPastTheEnd)
{
    // Tangent planes of z = 0 (normal +z) on a square of spacing 1: the
    // lattice nodes at z = -1e-4 lie behind it, those one cube up in front,
    // so only the scan along z finds a seed, the cube of the plane itself.
    struct Case {
        int side;                                // planes per row
        std::vector<std::array<int, 3>> seeds;   // expected cubes in queue order
    };
    // Cubes are 0.5 wide, so a plane at x falls into cube 2 x. With 100 planes and 5 seeds the
    // step is 20, and planes 10, 30, 50, 70 and 90 lie at x = 1, 3, 5, 7 and 9 with y = 0. With 4
    // planes the indices are 0 to 4, the last one past the end, which leaves four seeds.
    const Case cases[] = {
        // 100 planes, x outer: every 20th from the 10th, at x = 1, 3, 5, 7, 9.
        {10, {{2, 0, 0}, {6, 0, 0}, {10, 0, 0}, {14, 0, 0}, {18, 0, 0}}},
        // 4 planes: step 1 from plane 0, the fifth index is past the end.
        {2, {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {2, 2, 0}}},
    };
    for (const Case& c : cases) {
        CKP_PointNormalCloud field(1);
        for (int i = 0; i < c.side; ++i)
            for (int j = 0; j < c.side; ++j)
                field.AddPoint(static_cast<float>(i), static_cast<float>(j), 0.0f, 0.0f, 0.0f, 1.0f);
        const float extent = static_cast<float>(c.side - 1);
        field.SetBoundingBox(0.0f, extent, 0.0f, extent, 0.0f, 0.0f);
        const float cube = 0.5f;
        CKP_GridHashTable cubes;
        cubes.Init(&field, cube, 1.5f);
        CKP_FIFOQueue queue;
        CKP_Triangulation triangulation;
        triangulation.FindSeedCubes(cube, 5, &field, &queue, &cubes);
        std::vector<std::array<int, 3>> seeds;
        // Empties the queue; Pop gives null at the end, which stops the loop. The order of the
        // cubes is part of the expectation, and their `queued` flag is still set after they have
        // been handed out.
        while (CKP_GridCube* seed = queue.Pop()) {
            EXPECT_EQ(seed->queued, 1);
            std::array<int, 3> ijk;
            seed->GetIndices(ijk[0], ijk[1], ijk[2]);
            seeds.push_back(ijk);
        }
        EXPECT_EQ(seeds, c.seeds) << c.side;
    }
}

TEST(CKP_TriangulationPipeline, AJawWithPunchedHolesClosesThemTheSameOnOneAndSixteenThreads)
{
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
    // Three holes on the ridge and the walls, a little wider than the field
    // bridges.
    const size_t n = jaw.m_vPoints.size();
    // Vertices at a fifth, a half and four fifths of the mesh's order serve as centres. They are
    // indices into the complete jaw, so both runs punch the same holes.
    const size_t centres[3] = {n / 5, n / 2, 4 * n / 5};
    const auto fill = [&](CKP_PointCloud& points, CKP_PointCloud& normals) {
        for (const CORVAPt& v : jaw.m_vPoints) {
            bool inHole = false;
            for (size_t c : centres) {
                const CORVAPt& h = jaw.m_vPoints[c];
                const float d2 = (v.x - h.x) * (v.x - h.x) + (v.y - h.y) * (v.y - h.y) + (v.z - h.z) * (v.z - h.z);
                // A vertex is dropped if it is closer than 1.2 to any of the centres, which makes
                // each hole about 2.4 wide.
                inHole = inHole || d2 < 1.2f * 1.2f;
            }
            if (inHole)
                continue;
            points.AddPoint(v.x, v.y, v.z);
            normals.AddPoint(v.nx, v.ny, v.nz);
        }
        points.ComputeBoundingBox();
        normals.ComputeBoundingBox();
    };
    const PipelineRun one = RunTriangulation(fill, 1);
    const PipelineRun sixteen = RunTriangulation(fill, 16);
    EXPECT_TRUE(one.snapshot == sixteen.snapshot);
    // At least the three punched holes. More small ones may turn up in the marching result, as
    // long as each is closed, which the next two checks and the border count below make sure of.
    EXPECT_GE(Count(one.log, "Found and closed small hole with "), 3);
    EXPECT_EQ(Count(one.log, "Found big hole with "), 0);
    EXPECT_EQ(Count(one.log, "that has not been closed"), 0);
    // The rim is the one border the walks report, and the one border left:
    // every hole, planar or not, is closed.
    EXPECT_EQ(Count(one.log, "Found border with "), 1);
    EXPECT_EQ(one.edges.borderLoops.size(), 1u) << DescribeLoops(one.edges);
    // The border left must be the long outer rim and not some small hole that remained while the
    // rim was closed.
    EXPECT_GT(one.edges.borderLoops.front(), 100);
    EXPECT_EQ(one.edges.overused, 0);
    EXPECT_EQ(one.edges.misoriented, 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(ToMesh(one.snapshot));
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
}
