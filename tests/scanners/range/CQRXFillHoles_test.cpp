// Hole finding, numbering and filling of meshed range scans, the patch
// schedule, and command 33152 "Find Holes".
#include "scanners/range/CQRXFillHoles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "document/CORVADispatcher.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/range/FillHoleCommands.h"
#include "scanners/range/HoledScan.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::StandardHoledScan;

// A private copy of the standard holed scan, to fill.
struct ScanCopy {
    // Filling welds triangles onto the mesh, so the shared standard scan must never be passed in
    // directly: other tests read its triangle and point counts as reference. The grid is held by
    // pointer there, so it is dereferenced to copy the grid itself. Edges are built on the copy
    // before a test uses it.
    ScanCopy() : mesh(StandardHoledScan().mesh), grid(*StandardHoledScan().grid) { mesh.EnsureMeshEdges(); }
    CObjTriMesh mesh;
    CMCGrid grid;
};

// Walks the mesh's borders without CQRXFillHoles, as an independent reference for its results. The
// mesh is not const because EnsureMeshEdges may build the edge table that the walk reads.
std::vector<std::unique_ptr<CObjPtCloud>> LoopsOf(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> raw;
    CORVAMeshFunc func;
    func.GetMeshBoundaries(mesh, raw, -1);
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    // The walk hands back raw pointers that the caller must delete. Each goes into a unique_ptr
    // here, so the loops last as long as the returned vector.
    for (CObjPtCloud* loop : raw)
        loops.emplace_back(loop);
    return loops;
}

using PointKey = std::tuple<float, float, float>;
// A multiset makes two rims equal whatever point they start from and whichever way they run, while
// a repeated point still counts. Coordinates are compared exactly, so a vertex that moved at all
// makes the sets differ.
std::multiset<PointKey> PointsOf(const CObjPtCloud& cloud)
{
    std::multiset<PointKey> keys;
    for (const CORVAPt& p : cloud.m_vPoints)
        keys.emplace(p.x, p.y, p.z);
    return keys;
}

// A flat 12 x 12 grid of unit cells without the given cells: each lone cell
// is a square hole of four rim points.
CObjTriMesh GridWithoutCells(const std::set<std::pair<int, int>>& cells)
{
    const CObjTriMesh grid = orvena::test::MakeGrid(12, 12);
    // A triangle belongs to the cell its centroid falls in. The triangle (2,2), (3,2), (3,3) has
    // its centroid at about (2.67, 2.33), and both floor to 2, so it goes with cell (2,2). The
    // centroid lies strictly inside a cell, so rounding cannot move it to a neighbour, and both
    // halves of a cell are always dropped together.
    return orvena::test::WithoutTriangles(grid, [&](int t) {
        const CORVAMeshTri& tri = grid.m_vTriangles[static_cast<size_t>(t)];
        const float cx = (grid.m_vPoints[tri.i0].x + grid.m_vPoints[tri.i1].x + grid.m_vPoints[tri.i2].x) / 3.0f;
        const float cy = (grid.m_vPoints[tri.i0].y + grid.m_vPoints[tri.i1].y + grid.m_vPoints[tri.i2].y) / 3.0f;
        return cells.count({static_cast<int>(std::floor(cx)), static_cast<int>(std::floor(cy))}) > 0;
    });
}

// ---- the schedule of ComputePatch -------------------------------------------------------

TEST(CQRXFillHolesSchedule, IterationCountsOfComputePatch)
{
    // One scripted run of the schedule. Steps are counted from 0 and iterations from 1, so
    // successFrom 2 is expected back as firstSuccess 3, and an expected firstSuccess of 0 means
    // the patch never closed.
    struct Row {
        const char* what;
        bool bottom;
        int successFrom;   // first step (0-based) whose extraction succeeds; -1 never
        int failAtStep;    // one later step that fails; -1 none
        int result, firstSuccess, iterations, grownSteps;
    };
    // An ordinary hole grows until its first success, at most 60 times, then runs 15 more steps;
    // the bottom border grows at most 25 times and has no extra steps. In the first row step 2
    // succeeds, giving 3 growing steps and 3 + 15 = 18 iterations. In the fifth row step 17 is the
    // last of those 18, so its failure turns the whole result into -1; step 10 in the sixth row
    // fails without effect.
    const Row rows[] = {
        {"success in iteration 3, then 15 more", false, 2, -1, 0, 3, 18, 3},
        {"success in the first iteration", false, 0, -1, 0, 1, 16, 1},
        {"success first in iteration 60 still gets its 15", false, 59, -1, 0, 60, 75, 60},
        {"never closed: 60 iterations", false, -1, -1, -1, 0, 60, 60},
        {"the last extra iteration decides", false, 2, 17, -1, 3, 18, 3},
        {"an extra iteration before the last may fail", false, 2, 10, 0, 3, 18, 3},
        {"bottom border stops at its first success", true, 4, -1, 0, 5, 5, 5},
        {"bottom border succeeding in iteration 25", true, 24, -1, 0, 25, 25, 25},
        {"bottom border never closed: 25 iterations", true, -1, -1, -1, 0, 25, 25},
    };
    // The schedule is run with a scripted step instead of real geometry, so each limit can be
    // reached exactly. The outputs start at -7, a value no row expects, which shows up an output
    // that was not written.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int step = 0, grown = 0, decided = 0;
        int first = -7, iterations = -7;
        const int result = CQRXFillHoles::RunPatchIterations(
            row.bottom,
            [&](bool grow, bool decides) {
                grown += grow ? 1 : 0;
                // Growing steps all decide; of the extra ones only the last.
                EXPECT_TRUE(!grow || decides);
                decided += decides ? 1 : 0;
                // The step number is taken before the failure check, so a failing step counts as
                // an iteration too.
                const int s = step++;
                if (s == row.failAtStep)
                    return -1;
                // Without a failAtStep every step from successFrom on succeeds. A negative
                // successFrom makes all of them fail, which drives the loop to its limit.
                return row.successFrom >= 0 && s >= row.successFrom ? 0 : -1;
            },
            first, iterations);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(first, row.firstSuccess);
        EXPECT_EQ(iterations, row.iterations);
        EXPECT_EQ(step, row.iterations);
        EXPECT_EQ(grown, row.grownSteps);
        // The deciding steps are the growing ones plus the last extra one, if there are extra
        // ones. The first row gives 3 + 1 = 4; a bottom border that closes in iteration 5 gives 5
        // + 0 = 5.
        EXPECT_EQ(decided, row.grownSteps + (row.iterations > row.grownSteps ? 1 : 0));
    }
}

TEST(CQRXFillHoles, PatchIterationsAndLogOnTheScan)
{
    orvena::test::MonitorCapture log;
    ScanCopy scan;
    CQRXFillHoles fill;
    ASSERT_EQ(fill.FindBoundaries(scan.mesh), 4);

    // A small hole: closed early, then exactly 15 iterations more.
    CObjPtCloud boundary = *fill.GetBoundary(0);
    CObjTriMesh patch;
    // The patch is computed on a copy of the boundary, because success empties the rim of an
    // ordinary hole. The finder's own list therefore stays complete for the two parts that follow.
    ASSERT_EQ(fill.ComputePatch(scan.mesh, scan.grid, boundary, patch, false), 0);
    const int first = fill.GetLastFirstSuccess();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, CQRXFillHoles::HoleIterationLimit);
    EXPECT_EQ(fill.GetLastIterations(), first + CQRXFillHoles::ExtraIterations);
    EXPECT_TRUE(log.Contains("Patch for hole0: " + std::to_string(patch.GetNumPoints()) + " points in " +
                             std::to_string(patch.GetNumTriangles()) + " triangles, " + std::to_string(first) +
                             " iterations\n"))
        << log.Text();
    // m_nScanGridSize carries the hole number, here 0, on the patch as well as on the boundary.
    // The boundary keeps its number even after its points are gone.
    EXPECT_EQ(patch.m_nScanGridSize, 0);
    EXPECT_EQ(boundary.GetNumPoints(), 0);   // an ordinary hole's rim is used up
    EXPECT_EQ(boundary.m_nScanGridSize, 0);
    EXPECT_TRUE(CheckMesh(patch).edgeManifold);

    // The bottom border stops at its first success; its rim moves to the
    // patch's lower loop, below the old one.
    CObjPtCloud bottom = *fill.GetBoundary(3);
    float oldLowest = 1e30f;
    for (const CORVAPt& p : bottom.m_vPoints)
        oldLowest = std::min(oldLowest, p.z);
    CObjTriMesh floor;
    // The last argument selects the bottom border's schedule and its treatment of the rim; the
    // number 3 on the boundary is not what this call passes for it.
    ASSERT_EQ(fill.ComputePatch(scan.mesh, scan.grid, bottom, floor, true), 0);
    EXPECT_GE(fill.GetLastFirstSuccess(), 1);
    EXPECT_LE(fill.GetLastFirstSuccess(), CQRXFillHoles::BottomIterationLimit);
    EXPECT_EQ(fill.GetLastIterations(), fill.GetLastFirstSuccess());
    EXPECT_TRUE(log.Contains("Patch for bottom border: " + std::to_string(floor.GetNumPoints()) + " points in " +
                             std::to_string(floor.GetNumTriangles()) + " triangles, " +
                             std::to_string(fill.GetLastFirstSuccess()) + " iterations\n"))
        << log.Text();
    ASSERT_GT(bottom.GetNumPoints(), 0);
    EXPECT_EQ(bottom.m_nScanGridSize, 3);
    const float c = scan.grid.GetCellSize();
    // The new rim must lie about half a cell to one and a half cells below the lowest old rim
    // point, with a hundredth of a cell as margin. For a cell size of 0.2 and an old lowest level
    // of 0, z has to lie between -0.302 and -0.098. A rim left at its old height fails the first
    // check.
    for (const CORVAPt& p : bottom.m_vPoints) {
        EXPECT_LT(p.z, oldLowest - 0.49f * c);
        EXPECT_GT(p.z, oldLowest - 1.51f * c);
    }

    // The 20 mm² hole on the dome's steep side does not close: 60 growing
    // iterations, the boundary left as it was.
    CObjPtCloud large = *fill.GetBoundary(2);
    const int before = large.GetNumPoints();
    CObjTriMesh none;
    EXPECT_EQ(fill.ComputePatch(scan.mesh, scan.grid, large, none, false), -1);
    // First successes count from 1, so 0 tells a patch that never closed from one that closed at
    // once. The iteration count then equals the growing limit, since the 15 extra steps follow
    // only a success.
    EXPECT_EQ(fill.GetLastFirstSuccess(), 0);
    EXPECT_EQ(fill.GetLastIterations(), CQRXFillHoles::HoleIterationLimit);
    EXPECT_EQ(large.GetNumPoints(), before);
    EXPECT_EQ(none.GetNumTriangles(), 0);
    EXPECT_TRUE(log.Contains("PATCH 2: NOT FILLED!\n")) << log.Text();
}

// ---- finding and numbering --------------------------------------------------------------

TEST(CQRXFillHoles, NumbersTheHolesByAscendingAreaWithTheBaseLast)
{
    ScanCopy scan;
    CQRXFillHoles fill;
    ASSERT_EQ(fill.FindBoundaries(scan.mesh), 4);
    const float nominal[3] = {2.0f, 5.0f, 20.0f};
    // The number found in m_nScanGridSize must match both the list position and the status text,
    // because later calls address a hole by that number. Right after the search no hole has a
    // patch.
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        ASSERT_NE(fill.GetBoundary(j), nullptr);
        EXPECT_EQ(fill.GetBoundary(j)->m_nScanGridSize, j);
        EXPECT_EQ(fill.GetBoundary(j)->GetStatus(), "Boundary " + std::to_string(j));
        EXPECT_EQ(fill.GetPatch(j), nullptr);
        if (j > 0) {
            EXPECT_LE(fill.GetHoleArea(j - 1), fill.GetHoleArea(j));
        }
        // The meshed rim does not follow the cut exactly, so 40 % either way is accepted: 1.2 to
        // 2.8, 3 to 7 and 12 to 28 mm². These ranges do not overlap, so the check also proves
        // which hole got which number. The base has no nominal area and is left out.
        if (j < 3) {
            EXPECT_GT(fill.GetHoleArea(j), 0.6f * nominal[j]);
            EXPECT_LT(fill.GetHoleArea(j), 1.4f * nominal[j]);
        }
    }
    // The last is the open base: every rim point on the scan's lowest level.
    float lowest = 1e30f;
    for (const CORVAPt& p : scan.mesh.m_vPoints)
        lowest = std::min(lowest, p.z);
    for (const CORVAPt& p : fill.GetBoundary(3)->m_vPoints)
        EXPECT_NEAR(p.z, lowest, 1e-4f);

    // A filled list is kept as it is.
    CObjPtCloud* first = fill.GetBoundary(0);
    // The same pointer coming back shows that the second call did not rebuild the list. Code that
    // wants the mesh walked afresh has to call ClearHoles first.
    EXPECT_EQ(fill.FindBoundaries(scan.mesh), 4);
    EXPECT_EQ(fill.GetBoundary(0), first);

    // Just below, just above and far beyond the valid numbers 0 to 3. The getters answer with null
    // or an area of -1, which no real hole can have, so callers may ask without checking the range
    // first.
    for (int outside : {-1, 4, 1 << 30}) {
        EXPECT_EQ(fill.GetBoundary(outside), nullptr);
        EXPECT_EQ(fill.GetPatch(outside), nullptr);
        EXPECT_EQ(fill.GetHoleArea(outside), -1.0f);
    }
    fill.ClearHoles();
    EXPECT_EQ(fill.GetHoleCount(), 0);
    EXPECT_EQ(fill.FindBoundaries(scan.mesh), 4);
}

TEST(CQRXFillHoles, EqualAreasKeepTheirBoundaryOrder)
{
    // Four lone cells (equal squares) and one 2 x 2 block, in the flat grid.
    CObjTriMesh mesh = GridWithoutCells({{2, 2}, {8, 3}, {3, 8}, {8, 8}, {5, 5}, {5, 6}, {6, 5}, {6, 6}});
    // The reference order comes from a separate walk of the same mesh. Six loops are expected:
    // four single cells, the block and the outer rim.
    const std::vector<std::unique_ptr<CObjPtCloud>> walk = LoopsOf(mesh);
    ASSERT_EQ(walk.size(), 6u);
    std::vector<int32_t> squaresInWalkOrder;
    // Four rim points single out the lone cells. The tag of a loop's first point is a mesh edge
    // id, and as the loops share no edge it identifies the loop in both lists.
    for (const auto& loop : walk)
        if (loop->GetNumPoints() == 4)
            squaresInWalkOrder.push_back(loop->m_vPoints.front().tag);
    ASSERT_EQ(squaresInWalkOrder.size(), 4u);

    CQRXFillHoles fill;
    ASSERT_EQ(fill.FindBoundaries(mesh), 6);
    std::vector<int32_t> squaresInListOrder;
    for (int j = 0; j < 4; ++j) {
        ASSERT_EQ(fill.GetBoundary(j)->GetNumPoints(), 4);
        EXPECT_EQ(fill.GetHoleArea(j), fill.GetHoleArea(0));   // exactly equal, so the order is the walk's
        squaresInListOrder.push_back(fill.GetBoundary(j)->m_vPoints.front().tag);
    }
    // A sort that did not keep equal elements in their order could pass every area check above and
    // still fail here.
    EXPECT_EQ(squaresInListOrder, squaresInWalkOrder);
    // The 2 x 2 block has 8 points around it; its middle vertex belongs to no remaining triangle
    // and is not on the rim. The grid's outer rim has 4 * 12 = 48.
    EXPECT_EQ(fill.GetBoundary(4)->GetNumPoints(), 8);    // the block
    EXPECT_EQ(fill.GetBoundary(5)->GetNumPoints(), 48);   // the grid's rim
    EXPECT_NEAR(fill.GetHoleArea(0), 1.0f, 0.1f);
    EXPECT_NEAR(fill.GetHoleArea(4), 4.0f, 0.4f);
}

TEST(CQRXFillHoles, ALoopWithoutAnAreaSortsAsEnclosingNothing)
{
    // A rim point that is not a number gives the loop no area; the list is
    // still ordered, that loop first.
    CObjTriMesh mesh = GridWithoutCells({{2, 2}, {7, 7}, {8, 7}});
    // The corner (2,2) is shared by the missing cell and its neighbours, so the bad coordinate
    // lies on the rim of that one hole while the other two loops keep proper areas.
    for (CORVAPt& p : mesh.m_vPoints)
        if (p.x == 2.0f && p.y == 2.0f)
            p.z = std::numeric_limits<float>::quiet_NaN();
    CQRXFillHoles fill;
    // The three loops are the single cell, the hole of two adjoining cells and the outer rim.
    ASSERT_EQ(fill.FindBoundaries(mesh), 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(std::isfinite(fill.GetHoleArea(j))) << j;
    // The area must be a real 0, not a NaN: a NaN compares false with everything, and sorting by
    // such a key breaks the ordering that std::sort and std::stable_sort require.
    EXPECT_EQ(fill.GetHoleArea(0), 0.0f);
    EXPECT_EQ(fill.GetBoundary(0)->GetNumPoints(), 4);
    EXPECT_LE(fill.GetHoleArea(1), fill.GetHoleArea(2));
}

// ---- filling ----------------------------------------------------------------------------

TEST(CQRXFillHoles, OnlyAreasBelowTheLimitAreFilled)
{
    // The limits below have to hit the areas to the last bit, so they are measured on a first copy
    // instead of written as constants. Each row then searches an equal copy and gets the same
    // values.
    float area0 = 0.0f, area1 = 0.0f;
    {
        ScanCopy scan;
        CQRXFillHoles fill;
        fill.FindBoundaries(scan.mesh);
        area0 = fill.GetHoleArea(0);
        area1 = fill.GetHoleArea(1);
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* what;
        float limit;
        std::vector<int32_t> filled;
    };
    // An area equal to the limit is not filled, only one strictly below it. nextafter gives the
    // very next float, the smallest limit that lets the hole in. A NaN limit fills nothing, as no
    // comparison with it is true.
    const Row rows[] = {
        {"limit equal to the smallest area", area0, {}},
        {"limit just above the smallest area", std::nextafter(area0, inf), {0}},
        {"limit equal to the second area", area1, {0}},
        {"limit just above the second area", std::nextafter(area1, inf), {0, 1}},
        {"limit not a number", std::numeric_limits<float>::quiet_NaN(), {}},
        {"negative limit", -1.0f, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScanCopy scan;
        CQRXFillHoles fill;
        fill.FindBoundaries(scan.mesh);
        // The outputs start with values no row expects. The 99 in positions must be gone
        // afterwards, which shows that the call replaces the vector's content instead of appending
        // to it.
        int toFill = -1, filled = -1;
        std::vector<int32_t> positions{99};
        fill.FillHolesUpToSize(scan.mesh, scan.grid, row.limit, toFill, filled, positions, false);
        EXPECT_EQ(positions, row.filled);
        EXPECT_EQ(toFill, static_cast<int>(row.filled.size()));
        EXPECT_EQ(filled, static_cast<int>(row.filled.size()));
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(fill.GetPatch(j) != nullptr, std::count(row.filled.begin(), row.filled.end(), j) > 0) << j;
    }

    // A mesh whose only loop is its rim: that is the bottom border, and
    // nothing is tried whatever the limit.
    CObjTriMesh plain = orvena::test::MakeGrid(6, 6);
    // The call needs a grid, but with the bottom border left out there is no hole for which it
    // would be used; its extent only has to be valid.
    CMCGrid unused(CORVAPoint(0, 0, -1), CORVAPoint(6, 6, 1), 1.0f);
    CQRXFillHoles fill;
    ASSERT_EQ(fill.FindBoundaries(plain), 1);
    int toFill = -1, filled = -1;
    std::vector<int32_t> positions;
    fill.FillHolesUpToSize(plain, unused, 1e9f, toFill, filled, positions, true);
    EXPECT_EQ(toFill, 0);
    EXPECT_EQ(filled, 0);
    EXPECT_TRUE(positions.empty());
    // 6 x 6 cells of two triangles each make 72, so nothing was welded on even though merging was
    // requested and the limit lies far above the rim's area.
    EXPECT_EQ(plain.GetNumTriangles(), 72);
}

// Fills every hole below 10 mm² and welds the patches on.
struct FilledScan {
    // The order in here matters: the boundaries are found first, their rims are copied next, and
    // only then are holes filled, since a successful fill empties the boundary it used.
    explicit FilledScan(int threads)
    {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        fill.FindBoundaries(scan.mesh);
        for (int j = 0; j < 4; ++j)
            remaining.push_back(*fill.GetBoundary(j));
        fill.FillHolesUpToSize(scan.mesh, scan.grid, 10.0f, toFill, filled, positions, true);
        // The override is shared by all mesh loops in the process, so it is reset to 0 here;
        // otherwise the thread count of this run would carry over into later tests.
        orvena::objects::SetMeshLoopThreadOverride(0);
    }
    ScanCopy scan;
    CQRXFillHoles fill;
    // The rims of all four borders as they were before filling. Entries 0 and 1 give the number of
    // points to be welded, entries 2 and 3 the borders that must survive.
    std::vector<CObjPtCloud> remaining;
    int toFill = -1, filled = -1;
    std::vector<int32_t> positions;
};

TEST(CQRXFillHoles, PatchesWeldOnLeavingOnlyTheLargeHoleAndTheBase)
{
    // The reference counts come from the shared scan, because the mesh inside FilledScan already
    // has its patches.
    const int scanTriangles = StandardHoledScan().mesh.GetNumTriangles();
    const int scanPoints = StandardHoledScan().mesh.GetNumPoints();
    FilledScan one(1);
    EXPECT_EQ(one.toFill, 2);
    EXPECT_EQ(one.filled, 2);
    EXPECT_EQ(one.positions, (std::vector<int32_t>{0, 1}));
    CObjTriMesh& mesh = one.scan.mesh;

    // Manifold where the patches meet the scan, and the only borders left
    // are the 20 mm² hole and the base, exactly as they were.
    const orvena::test::MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange) << check.Describe();
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    EXPECT_TRUE(check.vertexManifold) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_EQ(check.nonManifoldEdges, 0);
    // A closed loop has as many edges as points, so the open edges must add up to the two
    // remaining rims. A patch that only touched the scan without sharing its vertices would leave
    // extra open edges.
    EXPECT_EQ(check.boundaryEdges, one.remaining[2].GetNumPoints() + one.remaining[3].GetNumPoints());
    const auto loops = LoopsOf(mesh);
    ASSERT_EQ(loops.size(), 2u);
    std::vector<std::multiset<PointKey>> found{PointsOf(*loops[0]), PointsOf(*loops[1])};
    // The walk may return the two loops in either order. Sorting by size puts the large hole
    // before the base, whose rim has more points.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    EXPECT_EQ(found[0], PointsOf(one.remaining[2]));
    EXPECT_EQ(found[1], PointsOf(one.remaining[3]));

    // The scan keeps its numbering; each patch triangle carries its hole
    // number, and the rim vertices are the scan's own.
    std::map<int32_t, int> tags;
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        ++tags[mesh.m_vTriangles[static_cast<size_t>(t)].tag];
    // The scan's triangles must still come first and carry their own tag -2, so the patches can
    // only have been appended behind them.
    for (int t = 0; t < scanTriangles; ++t)
        EXPECT_EQ(mesh.m_vTriangles[static_cast<size_t>(t)].tag, -2) << t;
    const CObjTriMesh* patch0 = one.fill.GetPatch(0);
    const CObjTriMesh* patch1 = one.fill.GetPatch(1);
    ASSERT_NE(patch0, nullptr);
    ASSERT_NE(patch1, nullptr);
    EXPECT_EQ(tags[0], patch0->GetNumTriangles());
    EXPECT_EQ(tags[1], patch1->GetNumTriangles());
    EXPECT_EQ(tags[-2], scanTriangles);
    // The three counts above show that each expected tag occurs; exactly three keys show that no
    // triangle carries a fourth.
    EXPECT_EQ(tags.size(), 3u);
    // Points that the patches hold but the mesh did not gain were merged with existing ones. If
    // the patches had 40 and 60 points and the mesh grew by 70, then 30 were welded. That number
    // must equal the two rims together, so each rim point was merged once and none was duplicated.
    const int welded = patch0->GetNumPoints() + patch1->GetNumPoints() - (mesh.GetNumPoints() - scanPoints);
    EXPECT_EQ(welded, one.remaining[0].GetNumPoints() + one.remaining[1].GetNumPoints());

    // The same mesh on sixteen threads.
    FilledScan sixteen(16);
    using orvena::test::MeshFingerprint;
    const unsigned fields = MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag;
    // The fingerprints cover the point values and triangle tags, so the thread count must not
    // influence what the fill produces.
    EXPECT_EQ(MeshFingerprint(fields).Add(sixteen.scan.mesh).Value(), MeshFingerprint(fields).Add(mesh).Value());
}

TEST(CQRXFillHoles, FillHoleRefusesAndFailsWithoutChangingTheHole)
{
    orvena::test::MonitorCapture log;
    ScanCopy scan;
    CQRXFillHoles fill;
    fill.FindBoundaries(scan.mesh);
    const int triangles = scan.mesh.GetNumTriangles();

    // A number outside the list is refused before any status text appears, so the number of
    // recorded texts must not change.
    for (int outside : {-1, 4}) {
        const size_t texts = log.services.status.Texts(0).size();
        EXPECT_EQ(fill.FillHole(scan.mesh, scan.grid, outside, true), -1);
        EXPECT_EQ(log.services.status.Texts(0).size(), texts);   // no status text
    }

    // Hole 0 patched without merging: the scan mesh stays; a second fill is
    // refused.
    ASSERT_EQ(fill.FillHole(scan.mesh, scan.grid, 0, false), 0);
    EXPECT_EQ(log.services.status.Texts(0).back(), "Filling hole 0");
    ASSERT_NE(fill.GetPatch(0), nullptr);
    EXPECT_EQ(fill.GetBoundary(0)->GetNumPoints(), 0);
    EXPECT_EQ(scan.mesh.GetNumTriangles(), triangles);
    // This second call asks for merging, yet the patch made earlier without merging is not welded
    // on afterwards: the refusal leaves the mesh alone.
    EXPECT_EQ(fill.FillHole(scan.mesh, scan.grid, 0, true), -1);
    EXPECT_EQ(scan.mesh.GetNumTriangles(), triangles);

    // The large hole fails: "Ready", no patch, its rim kept.
    const int rim = fill.GetBoundary(2)->GetNumPoints();
    // A failed fill keeps the rim and stores no patch, so the hole stays listed as open. The mesh
    // is untouched although merging was requested.
    EXPECT_EQ(fill.FillHole(scan.mesh, scan.grid, 2, true), -1);
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(fill.GetPatch(2), nullptr);
    EXPECT_EQ(fill.GetBoundary(2)->GetNumPoints(), rim);
    EXPECT_EQ(scan.mesh.GetNumTriangles(), triangles);

    // The bottom border gets its floor, welded on: the base moves down.
    float lowest = 1e30f;
    for (const CORVAPt& p : scan.mesh.m_vPoints)
        lowest = std::min(lowest, p.z);
    // The bottom border has its own entry point and takes no hole number. Its floor is welded on
    // but leaves the scan open further down, so the number of borders stays the same.
    ASSERT_EQ(fill.FillBottomBorder(scan.mesh, scan.grid, true), 0);
    const std::vector<std::string> texts = log.services.status.Texts(0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("Filling bottom border")), 1);
    EXPECT_GT(scan.mesh.GetNumTriangles(), triangles);
    const orvena::test::MeshCheck check = CheckMesh(scan.mesh);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold) << check.Describe();
    float newLowest = 1e30f;
    for (const CORVAPt& p : scan.mesh.m_vPoints)
        newLowest = std::min(newLowest, p.z);
    EXPECT_LT(newLowest, lowest - 0.49f * scan.grid.GetCellSize());
    // Holes 0 (not merged), 1, 2 and the new base are the borders now.
    EXPECT_EQ(LoopsOf(scan.mesh).size(), 4u);
    // The depth is back at 0 after successes, failures and refusals alike, so every wait cursor
    // that was started has also been ended.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
}

TEST(CQRXFillHoles, ComputePatchRefusesRimsNotOfTheMesh)
{
    ScanCopy scan;
    CQRXFillHoles fill;
    fill.FindBoundaries(scan.mesh);
    const CObjPtCloud& good = *fill.GetBoundary(0);
    struct Row {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing. Each receives a
        // fresh copy of the valid rim and damages it in one respect.
        void (*spoil)(CObjPtCloud&);
    };
    const Row rows[] = {
        {"edge id beyond the mesh", [](CObjPtCloud& b) { b.m_vPoints[3].tag = 1 << 30; }},
        {"negative edge id", [](CObjPtCloud& b) { b.m_vPoints.back().tag = -3; }},
        {"position not a number", [](CObjPtCloud& b) { b.m_vPoints[1].y = std::numeric_limits<float>::quiet_NaN(); }},
        {"two points", [](CObjPtCloud& b) { b.m_vPoints.resize(2); }},
        {"empty", [](CObjPtCloud& b) { b.m_vPoints.clear(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjPtCloud boundary = good;
        row.spoil(boundary);
        // The size is taken after the damage, so 2 or 0 is the expected value in the last two
        // rows. The refusal must neither empty the rim, as a success would, nor put anything into
        // the patch.
        const size_t points = boundary.m_vPoints.size();
        CObjTriMesh patch;
        EXPECT_EQ(fill.ComputePatch(scan.mesh, scan.grid, boundary, patch, false), -1);
        EXPECT_EQ(boundary.m_vPoints.size(), points);
        EXPECT_EQ(patch.GetNumTriangles(), 0);
    }
    // A patch mesh that is not empty is refused too.
    CObjPtCloud boundary = good;
    CObjTriMesh busy = orvena::test::MakeTetrahedron();
    EXPECT_EQ(fill.ComputePatch(scan.mesh, scan.grid, boundary, busy, false), -1);
    // The rim is valid here, so the refusal comes from the target alone; its four triangles must
    // survive.
    EXPECT_EQ(busy.GetNumTriangles(), 4);
}

// ---- command 33152 ----------------------------------------------------------------------

namespace cmd = orvena::scanners::cmd;

class FindHolesCommandTest : public orvena::test::ScannerCommandTest {
protected:
    // The dispatcher's registrations are static and outlive a test. The command is therefore bound
    // for each test of this fixture and released again in the destructor.
    FindHolesCommandTest() { orvena::scanners::RegisterFillHoleCommands(); }
    ~FindHolesCommandTest() override { CORVADispatcher::Unregister(cmd::RangeScanFindHoles); }
    std::string UndoLabel() const
    {
        std::string label;
        // GetLabel reports a missing label with -1. The text put in its place makes a failed
        // comparison readable.
        return doc.m_Undo.GetLabel(label) == -1 ? std::string("<none>") : label;
    }
    // The loops carry the name of their mesh, so the name alone would find the mesh as well; the
    // kind keeps only point clouds. They come in document order, which the numbering check relies
    // on.
    std::vector<CObjPtCloud*> LoopsNamed(const std::string& name) const
    {
        std::vector<CObjPtCloud*> found;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetName() == name && o->GetKind() == kindPtCloud)
                found.push_back(dynamic_cast<CObjPtCloud*>(o));
        return found;
    }
};

TEST_F(FindHolesCommandTest, AddsEachMeshsLoopsNumberedFromZeroAndUndoes)
{
    CObjTriMesh* scan = Add(CObjTriMesh(StandardHoledScan().mesh), "Scan");
    CObjTriMesh* closed = Add(orvena::test::MakeCube(2.0f), "Cube");
    CObjTriMesh* grid = Add(GridWithoutCells({{2, 2}, {5, 5}, {6, 5}}), "Grid");
    scan->SetStatus("Meshed");
    grid->SetStatus("Cut");
    Run(cmd::RangeScanFindHoles, {scan, closed, grid});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Find Holes");
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);

    struct Expect {
        const char* name;
        size_t loops;
    };
    // The closed cube has no border and adds nothing. The grid gives three loops: one cell, two
    // adjoining cells and the outer rim.
    for (const Expect& e : {Expect{"Scan", 4}, Expect{"Grid", 3}, Expect{"Cube", 0}}) {
        SCOPED_TRACE(e.name);
        const std::vector<CObjPtCloud*> loops = LoopsNamed(e.name);
        ASSERT_EQ(loops.size(), e.loops);
        for (size_t j = 0; j < loops.size(); ++j) {
            // The numbers start again at 0 for each mesh instead of running on through the
            // selection, so a loop is identified only by name and number together.
            EXPECT_EQ(loops[j]->m_nScanGridSize, static_cast<int32_t>(j));
            EXPECT_EQ(loops[j]->GetStatus(), "Boundary " + std::to_string(j));
            EXPECT_EQ(loops[j]->GetDisplayMode(), 5);
            EXPECT_EQ(loops[j]->GetColor(), 255u);
            EXPECT_EQ(loops[j]->m_nMosaicIndex, loops[j]->GetId());
            EXPECT_GE(loops[j]->GetNumPoints(), 4);
        }
    }
    // The meshes stay.
    EXPECT_EQ(Count(), 3 + 4 + 3);

    // One undo takes back all 4 + 3 = 7 loops, which shows that the whole selection was handled in
    // a single step.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(LoopsNamed("Scan").empty());
    EXPECT_TRUE(LoopsNamed("Grid").empty());
}

TEST_F(FindHolesCommandTest, AMeshWithoutHolesLeavesOnlyTheUndoStep)
{
    CObjTriMesh* closed = Add(orvena::test::MakeSphere(8, 12), "Sphere");
    Run(cmd::RangeScanFindHoles, {closed});
    EXPECT_EQ(Count(), 1);
    // The step keeps its label although IsEmpty reports that nothing was recorded in it.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Find Holes");
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
}

}   // namespace
