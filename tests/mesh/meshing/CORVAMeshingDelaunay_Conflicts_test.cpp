/*
 * Checks how neighbour stars are edited, compared and repaired when points disagree about which
 * triangles they share. Most cases write stars by hand into a flat index array and then call one
 * step of the mesher on them, so the expected star or log line can be worked out on paper.
 * Detection fills a queue with disputed triangles, and resolution changes the stars themselves. A
 * generated sphere then runs local triangulation, detection, resolution and detection again in
 * that order, and a last case turns one star into a mesh object.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshingDelaunay.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
using Triple = std::array<int32_t, 3>;

CORVAPt At(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = 1.0f;
    return p;
}

// A cloud of the given points and a star table written by hand.
struct Table {
    CObjPtCloud cloud;
    CORVAMeshingDelaunay meshing;

    explicit Table(std::vector<CORVAPt> points)
    {
        for (const CORVAPt& p : points)
            cloud.AddPoint(p);
        cloud.m_bHasNormals = 1;
        // Reset needs the final number of points, because Start and Count are indexed by point; it
        // therefore follows the AddPoint loop.
        meshing.Stars.Reset(cloud.GetNumPoints());
    }
    // Appends a new block to the flat array and points Start at it. Calling it again for the same
    // point leaves the earlier block in place, unreferenced. Count leaves out the closing repeat,
    // so {1, 2, 3} takes four slots with a Count of 3.
    void SetStar(int point, std::vector<int32_t> star)
    {
        meshing.Stars.Start[point] = static_cast<int32_t>(meshing.Stars.Neighbours.size());
        meshing.Stars.Count[point] = static_cast<int32_t>(star.size());
        meshing.Stars.Neighbours.insert(meshing.Stars.Neighbours.end(), star.begin(), star.end());
        // An empty star still gets a closing slot, filled with -1 because there is no first entry
        // to repeat.
        meshing.Stars.Neighbours.push_back(star.empty() ? -1 : star.front());
    }
    // Reads one slot beyond Count, so comparisons also catch a repeat that was not updated after
    // an edit.
    std::vector<int32_t> Star(int point) const
    {
        const auto* first = meshing.Stars.Neighbours.data() + meshing.Stars.Start[point];
        return {first, first + meshing.Stars.Count[point] + 1};   // with the repeat
    }
};

CORVAPt Around(float degrees, float radius = 1.0f)
{
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return At(radius * std::cos(a), radius * std::sin(a));
}

// Star 0 lies directly before star 1 in the flat array, so an edit that overruns its block or
// leaves a stale Start would show up in star 1. Removing or inserting at position 0 must also
// rewrite the repeat: {1, 2, 3, 4, 1} without its first entry becomes {2, 3, 4, 2}.
TEST(DelaunayStars, RemoveAndInsertKeepTheRepeat)
{
    struct Case {
        const char* name;
        bool insert;
        // For an insertion, position may equal the old Count: 4 puts the 9 after the last real
        // entry and before the repeat.
        int position;
        std::vector<int32_t> expected;   // the star with its repeat
    };
    const Case cases[] = {
        {"remove the first", false, 0, {2, 3, 4, 2}},   {"remove a middle one", false, 2, {1, 2, 4, 1}},
        {"remove the last", false, 3, {1, 2, 3, 1}},    {"insert in front", true, 0, {9, 1, 2, 3, 4, 9}},
        {"insert inside", true, 2, {1, 2, 9, 3, 4, 1}}, {"insert at the end", true, 4, {1, 2, 3, 4, 9, 1}},
    };
    for (const Case& c : cases) {
        Table t({At(0, 0), At(1, 0), At(0, 1), At(-1, 0), At(0, -1), At(5, 5), At(6, 6), At(7, 7), At(8, 8), At(9, 9)});
        t.SetStar(0, {1, 2, 3, 4});
        t.SetStar(1, {0, 2});
        const std::vector<int32_t> other = t.Star(1);
        if (c.insert)
            t.meshing.Stars.InsertNeighbourAt(0, 9, c.position);
        else
            t.meshing.Stars.RemoveNeighbourAt(0, c.position);
        EXPECT_EQ(t.Star(0), c.expected) << c.name;
        EXPECT_EQ(t.Star(1), other) << c.name;
    }
}

// The answer depends on indices alone, so the points may all coincide. The wrapping case asks for
// 1 and 4 in {1, 2, 3, 4}: 4 is the cyclic predecessor of 1, hence the triangle counts as present.
TEST(DelaunayStars, TriangleInStar)
{
    struct Case {
        const char* name;
        std::vector<int32_t> ownerStar;
        int32_t a, c;
        bool inStar;
        // Tells a missing a (0) from an a that is there with the wrong neighbours (1). In the
        // fourth case the result is false, yet found is 1.
        int32_t found;
    };
    const Case cases[] = {
        {"star of two entries confirms anything", {5, 6}, 1, 2, true, 1},
        {"a with c after it", {1, 2, 3, 4}, 2, 3, true, 1},
        {"a with c before it (wrapping)", {1, 2, 3, 4}, 1, 4, true, 1},
        {"a without c next to it", {1, 2, 3, 4}, 1, 3, false, 1},
        {"a missing", {1, 2, 3, 4}, 7, 1, false, 0},
    };
    for (const Case& c : cases) {
        Table t(std::vector<CORVAPt>(9, At(0, 0)));
        t.SetStar(0, c.ownerStar);
        // A value that no case expects, so the comparison fails if the call leaves the output
        // unwritten.
        int32_t found = -5;
        EXPECT_EQ(t.meshing.IsTriangleInStar(c.a, 0, c.c, &found), c.inStar) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        CORVAMeshingDelaunay::CTriangleQueue queue;
        // The return value is the opposite of IsTriangleInStar: true means the triangle was
        // disputed and one entry was queued.
        EXPECT_EQ(t.meshing.QueueConflictingTriangle(queue, c.a, 0, c.c), !c.inStar) << c.name;
        EXPECT_EQ(queue.size(), c.inStar ? 0u : 1u) << c.name;
    }
}

TEST(DelaunayStars, FindConflictingTrianglesCountsBothKindsInPointOrder)
{
    // 0's fan (0, 1, 2), (0, 2, 3), (0, 3, 1); 1 agrees on (0, 1, 2) only,
    // 2 does not know 0 at all, 3 has no star.
    Table t({At(0, 0), Around(0), Around(120), Around(240)});
    // Both fan triangles of 0 that touch 2 are disputed, (0, 2, 1) and (0, 2, 3), which gives the
    // two entries counted below.
    t.SetStar(0, {1, 2, 3});
    t.SetStar(1, {2, 0, 3, 2});   // 0 between 2 and 3
    t.SetStar(2, {1, 3, 1});
    LogCapture log;
    t.meshing.m_pMonitor = log.Monitor();
    for (int threads : {1, 3}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVAMeshingDelaunay::CTriangleQueue queue;
        int32_t asymmetric = -1, conflicting = -1;
        // This has to stay an EXPECT: an ASSERT would leave the function before the thread
        // override is set back to 0 and so affect later tests.
        EXPECT_EQ(t.meshing.FindConflictingTriangles(queue, asymmetric, conflicting), 0);
        orvena::objects::SetMeshLoopThreadOverride(0);
        // From 0: (0,2,...) twice, as 2 lacks 0. From 1: pairs of 1's star
        // whose other stars do not hold 1 next to them.
        for (size_t k = 1; k < queue.size(); ++k)
            EXPECT_LE(queue[k - 1][0], queue[k][0]) << threads;
        int32_t fromZero = 0;
        for (const Triple& q : queue)
            fromZero += q[0] == 0 ? 1 : 0;
        EXPECT_EQ(fromZero, 2) << threads;
        // Each queued triangle falls under exactly one of the two counters, so their sum must
        // match the queue length.
        EXPECT_EQ(asymmetric + conflicting, static_cast<int32_t>(queue.size())) << threads;
        EXPECT_GE(asymmetric, 2) << threads;
    }
    EXPECT_TRUE(log.Contains("Asymmetric edges: "));
    EXPECT_TRUE(log.Contains("Added conflicting triangle (0, 2, 1) to queue"));
}

// The queue is worked from its end. With 0's star {1, 2, 3, 4} the pair (4, 1) comes last, so
// triangle (0, 1, 4) is handled first and the first log line names v3=4. Writing the star as {2,
// 3, 4, 1} makes (0, 1, 2) the first one handled.
TEST(DelaunayStars, ResolutionCases)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> stars;   // per point
        int point;                                 // whose star is checked
        std::vector<int32_t> expected;             // with the repeat; empty: not checked
        const char* logLine;
        // Moves point 0 off the plane of the others. With otherwise equal stars, -1 leads to 0
        // being inserted in 1's star, and +1 to 1 being deleted from 0's star.
        float heightOfA = 0.0f;
    };
    // 0 at the origin, 1..4 around it, 5 far out beyond 1.
    const Case cases[] = {
        {"B knows neither A nor C: B leaves A's star",
         {{1, 2, 3, 4}, {5, 6, 7}, {}, {}, {}, {}, {}, {}},
         0,
         {2, 3, 4, 2},
         "Asymmetric edges: v3=4 not in star(v2=1), deleting v2=1 in star(v1=0)"},
        {"B knows A but not C: both edges go",
         {{1, 2, 3, 4}, {0, 5, 6}, {}, {}, {}, {}, {}, {}},
         1,
         {5, 6, 5},
         "v3 not found in star(v2)!"},
        // B last in A's star: (0, 1, 2) is queued last and worked first.
        {"B lacks A next to C, A lies on the side of B's normal: A is inserted",
         {{2, 3, 4, 1}, {2, 5, 7}, {}, {}, {}, {}, {}, {}},
         1,
         {},
         "Asymmetric edges: inserting v1=0 in star(v2=1) between 2 and 5",
         -1.0f},
        {"B lacks A next to C, A on the other side: B leaves A's star",
         {{2, 3, 4, 1}, {2, 5, 7}, {}, {}, {}, {}, {}, {}},
         0,
         {},
         "Asymmetric edges: deleting v2=1 in star(v1=0)",
         1.0f},
    };
    for (const Case& c : cases) {
        Table t({At(0, 0, c.heightOfA), Around(0), Around(90), Around(180), Around(270), Around(0, 3.0f),
                 Around(30, 3.0f), Around(-30, 3.0f)});
        // Points with an empty list get no SetStar call and so keep the state that Reset gave
        // them.
        for (size_t p = 0; p < c.stars.size(); ++p)
            if (!c.stars[p].empty())
                t.SetStar(static_cast<int>(p), c.stars[p]);
        LogCapture log;
        t.meshing.m_pMonitor = log.Monitor();
        EXPECT_EQ(t.meshing.ResolveConflictingTriangles(t.cloud), 0) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(t.Star(c.point), c.expected) << c.name << "\n" << log.Text();
        }
        EXPECT_TRUE(log.Contains(c.logLine)) << c.name << "\n" << log.Text();
    }
}

TEST(DelaunayStars, ResolutionLeavesFewerConflictsOnARealCloud)
{
    CObjPtCloud cloud;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    const int n = 600;
    for (int i = 0; i < n; ++i) {
        // The half-step offset keeps z away from the poles: for 600 points it runs from about
        // 0.9983 to -0.9983, so r never becomes zero.
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        CORVAPt p = At(static_cast<float>(5 * r * std::cos(golden * i)),
                       static_cast<float>(5 * r * std::sin(golden * i)), static_cast<float>(5 * z));
        // Dividing by the sphere's radius 5 gives an outward normal of unit length.
        p.nx = p.x / 5;
        p.ny = p.y / 5;
        p.nz = p.z / 5;
        cloud.AddPoint(p);
    }
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    // Fills m_fAvgPointDistance, from which the search radius below is derived.
    cloud.ComputeAveragePointDistance();
    CORVAMeshingDelaunay meshing;
    ASSERT_EQ(meshing.TriangulateLocally(cloud, 4.0f * cloud.m_fAvgPointDistance), 0);
    CORVAMeshingDelaunay::CTriangleQueue before, after;
    int32_t asymmetric = 0, conflicting = 0;
    ASSERT_EQ(meshing.FindConflictingTriangles(before, asymmetric, conflicting), 0);
    EXPECT_EQ(meshing.ResolveConflictingTriangles(cloud), 0);
    ASSERT_EQ(meshing.FindConflictingTriangles(after, asymmetric, conflicting), 0);
    EXPECT_LE(after.size(), before.size());
    // Resolution deletes and inserts entries, so every slot within Count must still name another
    // point of the cloud; a leftover -1 or a point listed in its own star fails here.
    for (int p = 0; p < n; ++p)
        for (int k = 0; k < meshing.Stars.Count[p]; ++k) {
            const int32_t q = meshing.Stars.Neighbours[meshing.Stars.Start[p] + k];
            ASSERT_TRUE(q >= 0 && q < n && q != p);
        }
}

TEST(DelaunayStars, FanMeshIsAddedHidden)
{
    CORVADoc doc;
    // AddFanMesh gets no document argument; the override makes this one current. Being declared
    // after doc, it is undone before doc is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    Table t({At(0, 0), Around(0), Around(120), Around(240), At(9, 9)});
    t.SetStar(0, {1, 2, 3});
    t.meshing.AddFanMesh(t.cloud, 0);
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Fan   0");
    EXPECT_EQ(mesh->GetNumTriangles(), 3);
    // Point 4 is in the cloud but not in the star, so the mesh holds the centre and its three
    // neighbours, four points out of five.
    EXPECT_EQ(mesh->GetNumPoints(), 4);
    EXPECT_EQ(mesh->GetDisplayMode(), 14);
    EXPECT_EQ(mesh->GetVisible(), 0);
    const MeshCheck check = CheckMesh(*mesh);
    // The neighbours run counter-clockwise seen from +z (0, 120, 240 degrees), so the three
    // triangles face up.
    EXPECT_TRUE(check.oriented && check.noDegenerate) << check.Describe();
    for (const CORVAMeshTri& tri : mesh->m_vTriangles)
        EXPECT_GT(tri.nz, 0.99f);
}

}   // namespace
