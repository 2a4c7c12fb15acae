// Model creation from jaw and stumps and the stump z-level unification: the
// root geometry, the jaw cut open along its preparation lines, the three
// border filters on hand-made loops, the walled stump with its bottom border
// exactly in the level, and both commands through the scripted interface and
// the dispatcher, including failures that must keep the previous undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/dialogs/CUnifyZLevelDlg.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "modelling/CCreateModelDlg.h"
#include "modelling/CORVACreateModel.h"
#include "modelling/CreateModelCommands.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::CheckMesh;
namespace cmd = orvena::document::cmd;

constexpr float Pi = 3.14159265f;

// ---- fixtures -----------------------------------------------------------------------

// Height of the jaw: a gently sloping plate with two stump-like domes of
// height 5 at (-8, 0) and (8, 0).
float JawHeight(float x, float y)
{
    // a and b are squared distances from the two dome axes, so 3 away from one the dome has fallen
    // to 5 * exp(-9 / 6), about 1.12. The other dome, 16 away, adds next to nothing at either
    // axis.
    const float a = (x + 8.0f) * (x + 8.0f) + y * y;
    const float b = (x - 8.0f) * (x - 8.0f) + y * y;
    return 0.02f * x + 5.0f * std::exp(-a / 6.0f) + 5.0f * std::exp(-b / 6.0f);
}

// The jaw as a height field over [-20, 20] x [-10, 10], facing up.
CObjTriMesh MakeJaw(int nx = 80, int ny = 40)
{
    // The remapping below takes the grid's x as 0 to nx and y as 0 to ny. With the defaults one
    // cell becomes 0.5 by 0.5, and a grid x of 40 lands at -20 + 40 * 40 / 80 = 0.
    CObjTriMesh jaw = orvena::test::MakeGrid(nx, ny);
    for (CORVAPt& p : jaw.m_vPoints) {
        p.x = -20.0f + 40.0f * p.x / static_cast<float>(nx);
        p.y = -10.0f + 20.0f * p.y / static_cast<float>(ny);
        p.z = JawHeight(p.x, p.y);
    }
    // The points were moved by writing to m_vPoints directly, so the box and the normals must be
    // derived again before the jaw is handed out.
    jaw.ComputeBoundingBox();
    jaw.UpdateNormals(false);
    return jaw;
}

// A preparation line round a dome: a circle of the radius on the jaw surface
// (its z ragged by `wave` over three periods).
CObjPtCloud MakeLine(float cx, float cy, float radius, int points, float wave = 0.0f)
{
    CObjPtCloud line;
    // k stops short of `points`, so the closing point is not repeated: the cloud is an implicitly
    // closed ring, counter-clockwise seen from above.
    for (int k = 0; k < points; ++k) {
        const float a = 2.0f * Pi * static_cast<float>(k) / static_cast<float>(points);
        CORVAPt p;
        p.x = cx + radius * std::cos(a);
        p.y = cy + radius * std::sin(a);
        p.z = JawHeight(p.x, p.y) + wave * std::sin(3.0f * a);
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

// Builds a cloud whose tags are the positions in the given list. A filter that erases points
// shifts the indices but leaves the tags, so the tests can tell which points survived.
CObjPtCloud Loop(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud loop;
    for (size_t i = 0; i < points.size(); ++i) {
        CORVAPt p;
        p.x = points[i][0];
        p.y = points[i][1];
        p.z = points[i][2];
        p.tag = static_cast<int32_t>(i);
        loop.AddPoint(p);
    }
    loop.ComputeBoundingBox();
    return loop;
}

// Copies the loop, tags included, and flattens it to the level. This gives the filters the pair
// they work on: equal length, equal order, and a difference in z alone.
CObjPtCloud Projected(const CObjPtCloud& loop, float level)
{
    CObjPtCloud projected(loop);
    for (CORVAPt& p : projected.m_vPoints)
        p.z = level;
    projected.ComputeBoundingBox();
    return projected;
}

// Reduces a loop to its tags in order, so that one comparison shows both which points survived and
// that their order was kept.
std::vector<int> Tags(const CObjPtCloud& loop)
{
    std::vector<int> tags;
    for (const CORVAPt& p : loop.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

// The 3-D loop and its projection name the same border positions in the
// same order, and each projected point lies under its 3-D point.
void ExpectInStep(const CObjPtCloud& loop3D, const CObjPtCloud& projected, float level)
{
    // The counts must agree before the loop below indexes both clouds. A failing ASSERT leaves
    // this helper only; the calling test goes on with its next statement.
    ASSERT_EQ(loop3D.GetNumPoints(), projected.GetNumPoints());
    for (int i = 0; i < loop3D.GetNumPoints(); ++i) {
        EXPECT_EQ(loop3D.m_vPoints[i].tag, projected.m_vPoints[i].tag) << i;
        // Exact comparison is intended: the filters may drop points but not move them, so x and y
        // must still be bit for bit the same in both loops.
        EXPECT_EQ(loop3D.m_vPoints[i].x, projected.m_vPoints[i].x) << i;
        EXPECT_EQ(loop3D.m_vPoints[i].y, projected.m_vPoints[i].y) << i;
        EXPECT_EQ(projected.m_vPoints[i].z, level) << i;
    }
}

// Hands out the border clouds of the mesh as raw pointers. The caller owns them and has to delete
// them, as CountBorderLoops and the stump test do.
std::vector<CObjPtCloud*> BorderLoops(CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud*> loops;
    CORVAMeshBoundaries boundaries;
    boundaries.GetBoundaryClouds(mesh, loops, -1);
    return loops;
}

int CountBorderLoops(CObjTriMesh& mesh)
{
    // The clouds are needed for their number alone, so they are deleted here. The vector keeps its
    // size afterwards, which is what the return value reads.
    std::vector<CObjPtCloud*> loops = BorderLoops(mesh);
    for (CObjPtCloud* loop : loops)
        delete loop;
    return static_cast<int>(loops.size());
}

// A stump of revolution (preparation line of radius 3.6 at z = 3) whose
// lower end is cut off along a wavy line between z = 0.7 and 2.3.
CObjTriMesh MakeRaggedStump(float cx = 0.0f)
{
    orvena::test::StumpShape shape;
    shape.centreX = cx;
    CObjTriMesh stump = orvena::test::MakeStumpMesh(shape, 72, 0.25f);
    // The predicate returns true for a triangle to be left out. Judging by the centre removes
    // whole triangles, so the new border follows mesh edges and is jagged as well as wavy.
    CObjTriMesh ragged = orvena::test::WithoutTriangles(stump, [&stump, cx](int t) {
        float c[3];
        stump.GetTriangleCenter(t, c);
        // The angle is taken about the stump's own axis, hence the cx. At 30 degrees the sine is 1
        // and the limit 2.3, at 90 degrees it is -1 and the limit 0.7. At the jump of atan2 from
        // pi to -pi both sides give 1.5, so the cut has no step there.
        return c[2] < 1.5f + 0.8f * std::sin(3.0f * std::atan2(c[1], c[0] - cx));
    });
    ragged.ComputeBoundingBox();
    ragged.UpdateNormals(false);
    return ragged;
}

// The same stump cut off at z = 0.8 on one side and 2.2 on the other: its
// border climbs steeply at both ends of the step.
CObjTriMesh MakeSteppedStump()
{
    orvena::test::StumpShape shape;
    CObjTriMesh full = orvena::test::MakeStumpMesh(shape, 72, 0.25f);
    return orvena::test::WithoutTriangles(full, [&full](int t) {
        float c[3];
        full.GetTriangleCenter(t, c);
        // The limit changes where y changes sign, which happens on two opposite sides of the
        // stump. The border therefore has two jumps of about 1.4 with hardly any sideways way,
        // which is what the steep filter looks for.
        return c[2] < (c[1] > 0.0f ? 0.8f : 2.2f);
    });
}

CObjPtCloud MakeStumpLine(float cx = 0.0f)
{
    CObjPtCloud line;
    // The line swings 0.2 about the shoulder height, two waves per turn. With points 5 degrees
    // apart its low is really hit: k = 27 is 135 degrees, where sin(270) = -1. UnifyStumpLevels
    // depends on that lowest z.
    for (int k = 0; k < 72; ++k) {
        const float a = 2.0f * Pi * static_cast<float>(k) / 72.0f;
        CORVAPt p;
        p.x = cx + orvena::test::StumpShape::ShoulderRadius * std::cos(a);
        p.y = orvena::test::StumpShape::ShoulderRadius * std::sin(a);
        p.z = orvena::test::StumpShape::ShoulderHeight + 0.2f * std::sin(2.0f * a);
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

float ZMin(CObjTriMesh& mesh)
{
    float x0, x1, y0, y1, z0, z1;
    // The box is computed afresh so that the answer belongs to the present points and not to an
    // earlier state. This is why the mesh cannot be const.
    mesh.ComputeBoundingBox();
    mesh.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    return z0;
}

// ---- roots --------------------------------------------------------------------------

// Vertex layout, bottom level and the lean toward the axis at angles 0 and
// 5; a line point on the axis keeps its x and y; the root is closed.
TEST(CORVACreateModel, RootLeansTowardTheAxisAndEndsRootLengthBelowTheLine)
{
    struct Row {
        float angle;
        float length;
    };
    // At angle 0 the walls must be vertical, at 5 they lean, and the length of 4 shows that both
    // the bottom and the amount of lean follow the length.
    for (const Row row : {Row{0.0f, 10.0f}, Row{5.0f, 10.0f}, Row{5.0f, 4.0f}}) {
        SCOPED_TRACE(row.angle);
        // A wavy line round (2, 1) with one extra point exactly on the axis.
        CObjPtCloud line = MakeLine(2.0f, 1.0f, 3.0f, 24, 0.5f);
        // Prepares the point at which the direction toward the axis is undefined. It is the mean
        // of the 24 ring points, and its z of 6 lies well above the ring, so it does not affect
        // the lowest z.
        CORVAPt onAxis;
        double sx = 0.0, sy = 0.0;
        for (const CORVAPt& p : line.m_vPoints) {
            sx += p.x;
            sy += p.y;
        }
        onAxis.x = static_cast<float>(sx / 24.0);
        onAxis.y = static_cast<float>(sy / 24.0);
        onAxis.z = 6.0f;
        onAxis.tag = 77;
        // Mean of 25 points with this one at the mean of the others is unchanged.
        line.m_vPoints.insert(line.m_vPoints.begin() + 5, onAxis);
        const int n = line.GetNumPoints();
        // The test derives the lowest z and the mean itself, over all 25 points including the
        // inserted one, so that the expectations do not rest on values from BuildRoot.
        float zmin = 1e9f;
        double mx = 0.0, my = 0.0;
        for (const CORVAPt& p : line.m_vPoints) {
            zmin = std::min(zmin, p.z);
            mx += p.x;
            my += p.y;
        }
        const float cx = static_cast<float>(mx / n), cy = static_cast<float>(my / n);

        CObjTriMesh root;
        CORVACreateModel model;
        ASSERT_EQ(model.BuildRoot(line, root, row.length, row.angle), 0);
        // n line points, n points of the lower ring and one bottom centre make 2n + 1. Two wall
        // triangles and one bottom triangle per line edge make 3n. For n = 25 that is 51 points
        // and 75 triangles.
        ASSERT_EQ(root.GetNumPoints(), 2 * n + 1);
        ASSERT_EQ(root.GetNumTriangles(), 3 * n);
        const float bottom = zmin - row.length;
        // The sideways shift per unit of height. At 5 degrees t is about 0.0875, so a line point
        // 10 above the bottom has its lower point moved in by about 0.87.
        const float t = std::tan(row.angle * 3.1415927f / 180.0f);
        for (int k = 0; k < n; ++k) {
            const CORVAPt& p = line.m_vPoints[k];
            const CORVAPt& top = root.m_vPoints[k];
            // The lower ring follows the line points in the same order, so n + k is the point
            // under k. Code that changes this vertex layout has to change these indices too.
            const CORVAPt& b = root.m_vPoints[n + k];
            EXPECT_EQ(top.x, p.x);
            EXPECT_EQ(top.tag, p.tag);
            EXPECT_EQ(b.z, bottom) << k;
            // Vector from the line point to the axis, in the plane. Its length r is zero for the
            // inserted point alone, and there the direction test further down would divide by
            // zero.
            const float rx = cx - p.x, ry = cy - p.y;
            const float r = std::sqrt(rx * rx + ry * ry);
            const float moved = std::hypot(b.x - p.x, b.y - p.y);
            if (r == 0.0f) {
                EXPECT_EQ(b.x, p.x);
                EXPECT_EQ(b.y, p.y);
                continue;
            }
            // The shift grows with the point's own height above the common bottom, so the walls
            // keep the same lean although the line is wavy and the bottom is flat.
            EXPECT_NEAR(moved, t * (p.z - bottom), 1e-4f) << k;
            // At angle 0 nothing moves, and a zero vector has no direction to compare. Otherwise
            // the normalised dot product is the cosine between the shift and the way to the axis,
            // and 1 means straight toward it.
            if (moved > 0.0f) {
                // Toward the axis.
                EXPECT_NEAR(((b.x - p.x) * rx + (b.y - p.y) * ry) / (moved * r), 1.0f, 1e-4f) << k;
            }
        }
        const CORVAPt& centre = root.m_vPoints[2 * n];
        EXPECT_FLOAT_EQ(centre.x, cx);
        EXPECT_FLOAT_EQ(centre.y, cy);
        EXPECT_EQ(centre.z, bottom);
        const auto check = CheckMesh(root);
        // Exactly n border edges are expected, the number of edges in the ring of line points: the
        // top of the root stays open along the line, while the walls and the bottom are joined.
        EXPECT_TRUE(check.boundaryEdges == n && check.edgeManifold && check.oriented) << check.Describe();
    }
}

TEST(CORVACreateModel, ALineOfFewerThanThreePointsGivesNoRoot)
{
    CORVACreateModel model;
    // Three points are the least that enclose an area. Zero is included because a mean over no
    // points would divide by zero. The output mesh must stay without triangles.
    for (const int points : {0, 1, 2}) {
        CObjPtCloud line;
        for (int k = 0; k < points; ++k) {
            CORVAPt p;
            p.x = static_cast<float>(k);
            line.AddPoint(p);
        }
        CObjTriMesh root;
        EXPECT_EQ(model.BuildRoot(line, root, 10.0f, 5.0f), -1) << points;
        EXPECT_EQ(root.GetNumTriangles(), 0);
    }
}

// ---- the jaw cut open ------------------------------------------------------------------

TEST(CORVACreateModel, CutOutStumpsOpensTheJawInsideEveryLine)
{
    CObjTriMesh jaw = MakeJaw();
    CObjPtCloud left = MakeLine(-8.0f, 0.0f, 3.0f, 60), right = MakeLine(8.0f, 0.0f, 3.0f, 60);
    CObjTriMesh result;
    CORVACreateModel model;
    // Both lines go in with one call, so the second opening is cut into a jaw that already lacks
    // the first, and the two must not disturb each other.
    ASSERT_EQ(model.CutOutStumps({&left, &right}, jaw, result), 0);
    EXPECT_LT(result.GetNumTriangles(), jaw.GetNumTriangles());
    // The two discs cover about 57 of the 800 units of plan area. More than half of the triangles
    // must therefore remain, which catches a cut that keeps the insides and throws the rest of the
    // jaw away.
    EXPECT_GT(result.GetNumTriangles(), jaw.GetNumTriangles() / 2);
    for (int t = 0; t < result.GetNumTriangles(); ++t) {
        float c[3];
        result.GetTriangleCenter(t, c);
        // Measures to the nearer dome axis in the plane. The lines have radius 3, so the limit of
        // 2.7 leaves 0.3 of slack for triangles along the cut, while one left further inside is
        // reported.
        EXPECT_GT(std::min(std::hypot(c[0] + 8.0f, c[1]), std::hypot(c[0] - 8.0f, c[1])), 2.7f) << t;
    }
    const auto check = CheckMesh(result);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
    // The outer border and one opening per line.
    EXPECT_EQ(CountBorderLoops(result), 3);
    // The jaw itself is left as it was.
    EXPECT_EQ(jaw.GetNumTriangles(), 2 * 80 * 40);
}

// ---- the steep filter -------------------------------------------------------------------

TEST(CORVACreateModel, SteepFilterDropsTheHigherEnds)
{
    // The points form a closed loop, so the step from the last point back to the first counts too.
    // The rows keep that closing step flat enough not to trigger the filter.
    struct Row {
        const char* what;
        std::vector<std::array<float, 3>> points;
        std::vector<int> kept;   // surviving border positions, in order
    };
    const Row rows[] = {
        // A rise of exactly 45 degrees is queued by the first pass: the
        // raised point goes.
        {"45 degrees in the first pass",
         {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}},
         {0, 2, 3, 4, 5}},
        // A vertical step drops its upper point; the segment that follows
        // rises at exactly 45 degrees, which a later pass does not queue.
        {"45 degrees after a drop",
         {{0, 0, 0}, {0, 0, 3}, {3, 0, 3}, {6, 0, 3}, {6, 10, 3}, {0, 10, 0}},
         {0, 2, 3, 4, 5}},
        // A vertical step with a steep stretch after it: upper points go
        // until the line from the lower end is flatter than 45 degrees.
        {"step with a steep stretch",
         {{0, 0, 0}, {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {5, 0, 4}, {8, 0, 4}, {8, 12, 4}, {0, 12, 0}},
         {0, 4, 5, 6, 7}},
        {"nothing steep", {{0, 0, 0}, {4, 0, 1}, {4, 4, 0}, {0, 4, 1}}, {0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjPtCloud loop3D = Loop(row.points);
        // The projection lies below the loops. The filter has to take the steepness from the 3-D
        // loop, since the projection is flat, and drop the same positions from both.
        CObjPtCloud projected = Projected(loop3D, -1.0f);
        CORVACreateModel model;
        EXPECT_EQ(model.DeleteSteepAreas(loop3D, projected), 0);
        EXPECT_EQ(Tags(loop3D), row.kept);
        ExpectInStep(loop3D, projected, -1.0f);
        // The surviving points must keep their heights. Their indices have shifted, so the tag is
        // used to find the source point in the row.
        for (int i = 0; i < loop3D.GetNumPoints(); ++i)
            EXPECT_EQ(loop3D.m_vPoints[i].z, row.points[loop3D.m_vPoints[i].tag][2]);
    }
}

// ---- the concave filter -----------------------------------------------------------------

// A circle of radius 10 (about 0.5 apart) with an inward notch of the given
// mouth width and depth at angle 0.
CObjPtCloud NotchedCircle(float width, float depth, bool clockwise)
{
    std::vector<std::array<float, 3>> points;
    // Half the angle the mouth takes up on the circle. For a width of 1 it is asin(0.05), about
    // 0.05 radians, so the arc ends at y = 0.5 and y = -0.5, where the walls begin.
    const float half = std::asin(0.5f * width / 10.0f);
    const int around = 120;
    for (int k = 0; k < around; ++k) {
        // Divides by around - 1 so that both mouth corners are hit. The points are then about 0.52
        // apart. The width must be above zero: with no mouth the first and the last arc point
        // would coincide.
        const float a = half + (2.0f * Pi - 2.0f * half) * static_cast<float>(k) / static_cast<float>(around - 1);
        points.push_back({10.0f * std::cos(a), 10.0f * std::sin(a), 0.0f});
    }
    // Down the far wall, across the bottom, up the near wall.
    const float mouthX = 10.0f * std::cos(half);
    // One wall point per 0.5 of depth: a depth of 5 gives 10 steps, and the loop has 120 + 10 + 9
    // = 139 points.
    const int steps = static_cast<int>(depth / 0.5f);
    for (int s = 1; s <= steps; ++s)
        points.push_back({mouthX - depth * static_cast<float>(s) / static_cast<float>(steps), -0.5f * width, 0.0f});
    // Starts one step short of the bottom, so the far wall's last point has no partner and the
    // bottom edge runs slantwise. It ends at 1 because step 0 is the arc's first point, already in
    // the loop.
    for (int s = steps - 1; s >= 1; --s)
        points.push_back({mouthX - depth * static_cast<float>(s) / static_cast<float>(steps), 0.5f * width, 0.0f});
    // Reversing before Loop is called means that the tags follow the clockwise order, so they
    // still equal the positions.
    if (clockwise)
        std::reverse(points.begin(), points.end());
    return Loop(points);
}

TEST(CORVACreateModel, ConcaveFilterRemovesNarrowNotchesOnly)
{
    struct Row {
        const char* what;
        float width;
        float depth;
        bool removed;
    };
    const Row rows[] = {
        {"narrow deep notch", 1.0f, 5.0f, true},
        {"narrow shallow notch", 1.0f, 1.5f, true},
        // Marked concave, but its smallest angle is wider than 45 degrees.
        {"wide notch", 3.0f, 2.5f, false},
        {"no notch", 0.0f, 0.0f, false},
    };
    // Whether a corner bends inward depends on the sense of travel, so each shape runs both ways
    // round and must give the same verdict.
    for (const bool clockwise : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (clockwise ? " clockwise" : " counter-clockwise"));
            CObjPtCloud loop3D = Loop({});
            // NotchedCircle cannot make a circle without a notch, as its ends would meet in a
            // double point, so the plain circle is built here from 126 points about 0.5 apart.
            if (row.width > 0.0f) {
                loop3D = NotchedCircle(row.width, row.depth, clockwise);
            } else {
                std::vector<std::array<float, 3>> points;
                for (int k = 0; k < 126; ++k) {
                    const float a = 2.0f * Pi * static_cast<float>(k) / 126.0f * (clockwise ? -1.0f : 1.0f);
                    points.push_back({10.0f * std::cos(a), 10.0f * std::sin(a), 0.0f});
                }
                loop3D = Loop(points);
            }
            // Heights rising by 0.01 per point make the 3-D loop differ from its projection, which
            // stays flat at 0.
            for (CORVAPt& p : loop3D.m_vPoints)
                p.z = 2.0f + 0.01f * static_cast<float>(p.tag);
            CObjPtCloud projected = Projected(loop3D, 0.0f);
            const int before = loop3D.GetNumPoints();
            orvena::test::LogCapture log;
            CORVACreateModel model;
            model.m_pMonitor = log.Monitor();
            EXPECT_EQ(model.RemoveConcavePoints(loop3D, projected), 0);
            // Checked in both directions: the plain circle must report none, and the wide notch
            // must be found concave although it is then kept. A count of 10 does not match,
            // because the text has a blank before the 0.
            EXPECT_EQ(log.Contains("Found 0 concave points"), row.width == 0.0f);
            ExpectInStep(loop3D, projected, 0.0f);
            // Counts what is left of the notch. For a width of 1 the first point on each wall lies
            // about 9.5007 from the centre and is not counted, the second at about 9.0 is. The
            // filter may thus leave the outermost wall points.
            int deepInside = 0;
            for (const CORVAPt& p : projected.m_vPoints)
                deepInside += std::hypot(p.x, p.y) < 9.5f ? 1 : 0;
            if (row.removed) {
                EXPECT_LT(loop3D.GetNumPoints(), before);
                EXPECT_EQ(deepInside, 0);
            } else {
                EXPECT_EQ(loop3D.GetNumPoints(), before);
            }
            // The circle itself is kept.
            int onCircle = 0;
            for (const CORVAPt& p : projected.m_vPoints)
                onCircle += std::fabs(std::hypot(p.x, p.y) - 10.0f) < 1e-3f ? 1 : 0;
            // A notched loop starts with 120 points on the circle, so at most two may be lost
            // along with the notch. The plain circle must keep all 126.
            EXPECT_GE(onCircle, row.width > 0.0f ? 118 : 126);
        }
}

// ---- the loop filter ---------------------------------------------------------------------

TEST(CORVACreateModel, LoopFilterCutsOffWhereTheProjectionCrossesItself)
{
    // A circle of radius 10 with a curl at angle 0 whose way back crosses
    // its way out; the 3-D points differ in height.
    std::vector<std::array<float, 3>> points;
    // The way out from (10, 0) to (11.5, 1) and the way back from (11.5, -1) to (10, 0.8) cross
    // near (10.43, 0.29). The three points between them form the curl.
    points.push_back({10.0f, 0.0f, 0.0f});
    points.push_back({11.5f, 1.0f, 0.0f});
    points.push_back({12.0f, 0.0f, 0.0f});
    points.push_back({11.5f, -1.0f, 0.0f});
    points.push_back({10.0f, 0.8f, 0.0f});
    // Leaves out k = 0, because the curl already provides the points near angle 0. The arc runs
    // from about 0.18 radians round to the same distance before the start and adds 59 points to
    // the 5.
    for (int k = 1; k < 60; ++k) {
        const float a = 0.08f + (2.0f * Pi - 0.16f) * static_cast<float>(k) / 60.0f;
        points.push_back({10.0f * std::cos(a), 10.0f * std::sin(a), 0.0f});
    }
    CObjPtCloud loop3D = Loop(points);
    // Must come before the tags are shifted: the height is a function of the original position,
    // and the final check takes 1000 off the tag to recompute it.
    for (CORVAPt& p : loop3D.m_vPoints)
        p.z = 3.0f + 0.1f * static_cast<float>(p.tag);
    CObjPtCloud projected = Projected(loop3D, 0.5f);
    // Projected tags that are not positions come back unchanged.
    for (CORVAPt& p : projected.m_vPoints)
        p.tag += 1000;
    for (CORVAPt& p : loop3D.m_vPoints)
        p.tag += 1000;
    CORVACreateModel model;
    model.RemoveBorderLoops(loop3D, projected);
    ExpectInStep(loop3D, projected, 0.5f);
    EXPECT_LT(loop3D.GetNumPoints(), static_cast<int>(points.size()));
    // The loop has 64 points. The three of the curl must go, which the limit of 11 on x checks,
    // and one more may go with them, so at least 60 remain.
    EXPECT_GE(loop3D.GetNumPoints(), static_cast<int>(points.size()) - 4);
    for (const CORVAPt& p : loop3D.m_vPoints) {
        EXPECT_LT(p.x, 11.0f);
        // A height that still fits the tag shows that survivors are original points and were not
        // replaced by a computed crossing point.
        EXPECT_FLOAT_EQ(p.z, 3.0f + 0.1f * static_cast<float>(p.tag - 1000));
    }
}

// ---- one stump ---------------------------------------------------------------------------

// Closed walls and a flat bottom: the only border of the result lies in the
// level; a stepped border loses its steep stretches to the filter and gets
// them back as hole patches. "Just Clipping" only cuts.
TEST(CORVACreateModel, UnifyStumpWallsTheStumpDownToTheLevel)
{
    struct Row {
        const char* what;
        // A plain function pointer without parameters. MakeRaggedStump has a defaulted parameter,
        // which a pointer does not carry, so the rows wrap it in a lambda; MakeSteppedStump fits
        // directly.
        CObjTriMesh (*stump)();
        float level;
        int justClipping;
        bool patches;
    };
    // Level 1.5 runs through the ragged border, which lies between 0.7 and 2.3, so parts are cut
    // away and others walled down. Level 0.5 lies under both halves of the stepped border and
    // keeps its jumps whole. Its clipping row uses 1.5, between 0.8 and 2.2, so that there is
    // something to cut.
    const Row rows[] = {
        {"ragged, walled", [] { return MakeRaggedStump(); }, 1.5f, 0, false},
        {"ragged, just clipping", [] { return MakeRaggedStump(); }, 1.5f, 1, false},
        {"stepped, walled", MakeSteppedStump, 0.5f, 0, true},
        {"stepped, just clipping", MakeSteppedStump, 1.5f, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        orvena::test::LogCapture log;
        CObjTriMesh stump = row.stump();
        // Mixed tags 0, 1, 2 are set so that a run which uses the stump's tags for its own marks
        // and does not restore them is noticed; equal tags could hide that.
        for (size_t i = 0; i < stump.m_vTriangles.size(); ++i)
            stump.m_vTriangles[i].tag = static_cast<int32_t>(i % 3);
        const CObjTriMesh original = stump;
        const int stumpTriangles = stump.GetNumTriangles();
        const float level = row.level;
        CObjTriMesh result;
        CORVACreateModel model;
        model.m_pMonitor = log.Monitor();
        ASSERT_EQ(model.UnifyStump(stump, level, row.justClipping, result), 0);
        // The stump itself keeps its triangles and their tags.
        ASSERT_EQ(stump.GetNumTriangles(), stumpTriangles);
        for (int t = 0; t < stumpTriangles; ++t)
            ASSERT_EQ(stump.m_vTriangles[t].tag, original.m_vTriangles[t].tag) << t;
        const auto check = CheckMesh(result);
        EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate &&
                    check.indicesInRange)
            << check.Describe();
        std::vector<CObjPtCloud*> loops = BorderLoops(result);
        // The walls are closed: the only border is the lower one.
        ASSERT_EQ(loops.size(), 1u);
        const CObjPtCloud& bottom = *loops[0];
        int onLevel = 0;
        for (const CORVAPt& p : bottom.m_vPoints)
            onLevel += p.z == level ? 1 : 0;
        // `bottom` refers to a cloud that the next loop deletes, so its size is saved first; the
        // checks below use the saved numbers.
        const int bottomPoints = bottom.GetNumPoints();
        for (CObjPtCloud* loop : loops)
            delete loop;
        // Goes through the triangles and not the point list, so a vertex counts only if the
        // surface uses it.
        for (const CORVAMeshTri& t : result.m_vTriangles)
            for (int k = 0; k < 3; ++k)
                EXPECT_GE(result.m_vPoints[t.Corner(k)].z, level);
        if (row.justClipping == 1) {
            EXPECT_LT(result.GetNumTriangles(), stumpTriangles);
            // Strictly above: clipping adds no vertices in the level, so the border remains as
            // uneven as the mesh edges left it, and no filter may have run.
            EXPECT_GT(ZMin(result), level);
            EXPECT_LT(onLevel, bottomPoints);
            EXPECT_FALSE(log.Contains("Deleted steep areas"));
        } else {
            // A flat bottom: every border vertex lies exactly in the level.
            EXPECT_EQ(onLevel, bottomPoints);
            // Exact equality is wanted, because several stumps are to stand on one common level
            // and a rounding difference would show as a step.
            EXPECT_EQ(ZMin(result), level);
            EXPECT_TRUE(log.Contains("Deleted steep areas: "));
            // The line about deleted steep areas appears in both walled rows and so proves little.
            // The hole messages are what tell the stepped border, which needs patches, from the
            // ragged one, which does not.
            EXPECT_EQ(log.Contains("Hole 0: "), row.patches);
            EXPECT_EQ(log.Contains("Steep area hole: "), row.patches);
        }
    }
}

TEST(CORVACreateModel, UnifyStumpFailsWhenNothingIsLeftAboveTheLevel)
{
    CObjTriMesh stump = MakeRaggedStump();
    CObjTriMesh result;
    CORVACreateModel model;
    // Level 50 is far above the stump, so no triangle remains to build walls from, and the call
    // must report -1 and not succeed with an empty mesh.
    EXPECT_EQ(model.UnifyStump(stump, 50.0f, 0, result), -1);
}

// ---- the commands ---------------------------------------------------------------------

class RecordingViewSet : public CORVAViewSet {
public:
    // Counts the redraw requests. The dispatcher test reads the count to see that a finished
    // command refreshes the views.
    void UpdateAllViews(int) override { ++updates; }
    CORVAView* GetActiveView() override { return nullptr; }
    void SetFrameTitle(const std::string&) override {}
    int updates = 0;
};

class CreateModelCommandTest : public ::testing::Test {
protected:
    CreateModelCommandTest() { doc.SetViewSet(&views); }
    // The members die in reverse order, so views goes before doc. Detaching it here keeps the
    // document from holding a pointer to a destroyed view set.
    ~CreateModelCommandTest() override { doc.SetViewSet(nullptr); }

    template <class Object>
    Object* Add(Object object, const std::string& name)
    {
        // Moves the mesh or cloud to the heap and hands it to the document. The tests keep the
        // returned pointer for comparison and do not delete it.
        auto* added = new Object(std::move(object));
        added->SetName(name);
        doc.AddObject(nullptr, added, 0);
        return added;
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        // Walks the document's linked list from the front. The tests rely on this order: new
        // objects are looked for behind those that were there before.
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    void AnswerCreateModel(float length, float angle, bool keep, bool ok = true)
    {
        // Queues the answer, so this has to be called before the command that opens the dialog.
        // The lambda captures by value because it runs after this helper has returned. Its return
        // value stands for OK or Cancel.
        ui().ExpectDialog(CCreateModelDlg::IDD, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Create Model");
            // The defaults are checked on each opening. A test that runs the command twice thereby
            // also shows that values entered the first time are not offered the second time.
            EXPECT_EQ(m.GetFloat(CCreateModelDlg::IDC_ROOT_LENGTH), 10.0);
            EXPECT_EQ(m.GetFloat(CCreateModelDlg::IDC_ROOT_ANGLE), 5.0);
            m.SetFloat(CCreateModelDlg::IDC_ROOT_LENGTH, length);
            m.SetFloat(CCreateModelDlg::IDC_ROOT_ANGLE, angle);
            m.SetBool(CCreateModelDlg::IDC_KEEP_OLD_DATA, keep);
            return ok;
        });
    }
    void AnswerUnify(float distance, bool justClipping, bool keep, bool ok = true)
    {
        ui().ExpectDialog(CUnifyZLevelDlg::IDD, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.GetFloat(CUnifyZLevelDlg::IDC_DISTANCE), 10.0);
            m.SetFloat(CUnifyZLevelDlg::IDC_DISTANCE, distance);
            m.SetBool(CUnifyZLevelDlg::IDC_JUST_CLIPPING, justClipping);
            m.SetBool(CUnifyZLevelDlg::IDC_KEEP_OLD_DATA, keep);
            return ok;
        });
    }
    orvena::platform::testing::ScriptedUi& ui() { return log.services.ui; }

    // The order of these members matters. log comes first and outlives the document, and afx comes
    // last, so its override is undone while doc still exists.
    orvena::test::LogCapture log;
    CORVADoc doc;
    RecordingViewSet views;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(CreateModelCommandTest, CreateModelAddsRootsAndTheOpenedJaw)
{
    // With keep the three new objects follow the three old ones, so the results start at index 3.
    // Without it the old ones leave the document and the results start at 0.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        doc.m_Objects.DeleteAll();
        CObjTriMesh* jaw = Add(MakeJaw(), "Jaw 1");
        // A display mode unlike that of the roots, so the check below can tell that the opened jaw
        // takes it over from the source jaw.
        jaw->SetDisplayMode(3);
        CObjPtCloud* left = Add(MakeLine(-8.0f, 0.0f, 3.0f, 60), "PL left");
        CObjPtCloud* right = Add(MakeLine(8.0f, 0.0f, 3.0f, 60), "PL right");
        AnswerCreateModel(8.0f, 0.0f, keep);
        CORVACreateModel().CreateModel({left, right}, jaw);
        EXPECT_TRUE(ui().Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Create Model");
        std::vector<CORVAObject*> all = Objects();
        ASSERT_EQ(all.size(), keep ? 6u : 3u);
        const size_t first = keep ? 3 : 0;
        const char* names[] = {"PL left", "PL right", "Jaw 1"};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(all[first + i]->GetName(), names[i]);
        for (size_t i = 0; i < 2; ++i) {
            auto* root = dynamic_cast<CObjTriMesh*>(all[first + i]);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->GetStatus(), "Modelroot");
            EXPECT_EQ(root->GetDisplayMode(), 6);
            EXPECT_EQ(root->GetColor(), 0xFFE8E8u);
            // Three triangles per line point, as in BuildRoot: 3 * 60.
            EXPECT_EQ(root->GetNumTriangles(), 180);
        }
        EXPECT_EQ(all[first + 2]->GetStatus(), "Modeljaw");
        EXPECT_EQ(all[first + 2]->GetDisplayMode(), 3);
        if (!keep) {
            // The replaced objects must be the same pointers, held by the undo step in the order
            // lines, then jaw. They have left the document but are not to be destroyed, or undo
            // could not bring them back.
            EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{left, right, jaw}));
        }
    }
}

TEST_F(CreateModelCommandTest, AFailingOrCancelledCreateModelKeepsThePreviousUndoStep)
{
    CObjTriMesh* jaw = Add(MakeJaw(), "Jaw");
    CObjPtCloud* good = Add(MakeLine(-8.0f, 0.0f, 3.0f, 60), "PL");
    // Two points are one too few for BuildRoot, so this line makes the command fail. It stands
    // after a good line in the row, and the root of that good line must not stay behind in the
    // document.
    CObjPtCloud two;
    two.AddPoint(CORVAPt());
    two.AddPoint(CORVAPt());
    CObjPtCloud* bad = Add(std::move(two), "PL short");
    struct Row {
        const char* what;
        std::vector<CORVAObject*> lines;
        bool ok;
        bool message;
    };
    const Row rows[] = {
        {"cancel", {good}, false, false},
        {"a line of two points", {good, bad}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Sets a marker step before each run. If the command opened its own step before knowing
        // that it will succeed, the label would change and the user's last undo would be lost.
        doc.m_Undo.BeginStep("before");
        const std::vector<CORVAObject*> before = Objects();
        // Keep is false, so a command that removed the old objects before failing would show up in
        // the comparison of the object lists.
        AnswerCreateModel(10.0f, 5.0f, false, row.ok);
        if (row.message)
            ui().ExpectMessage("Error creating model");
        CORVACreateModel().CreateModel(row.lines, jaw);
        EXPECT_TRUE(ui().Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "before");
        EXPECT_EQ(Objects(), before);
    }
}

TEST_F(CreateModelCommandTest, UnifyStumpLevelsGivesZUnifiedStumpsAtOneLevel)
{
    for (const bool justClipping : {false, true}) {
        SCOPED_TRACE(justClipping);
        doc.m_Objects.DeleteAll();
        CObjTriMesh* a = Add(MakeRaggedStump(0.0f), "Stump 11");
        CObjTriMesh* b = Add(MakeRaggedStump(10.0f), "Stump 12");
        CObjPtCloud* la = Add(MakeStumpLine(0.0f), "PL 11");
        // The second line is raised by 0.5, so the two stumps would get different levels if each
        // used its own line. The checks against one common level would then fail for the second
        // stump.
        CObjPtCloud line = MakeStumpLine(10.0f);
        for (CORVAPt& p : line.m_vPoints)
            p.z += 0.5f;
        CObjPtCloud* lb = Add(std::move(line), "PL 12");
        float lowest = 1e9f;
        for (const CObjPtCloud* l : {la, lb})
            for (const CORVAPt& p : l->m_vPoints)
                lowest = std::min(lowest, p.z);
        // With the shoulder at z = 3 the lowest point is 3 - 0.2 = 2.8, from the first line, and
        // the level is 1.6. That lies within the ragged borders, so there is something to cut and
        // something to wall.
        const float level = lowest - 1.2f;
        AnswerUnify(1.2f, justClipping, false);
        CORVACreateModel().UnifyStumpLevels({a, b}, {la, lb});
        EXPECT_TRUE(ui().Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Unify Z-Level");
        std::vector<CORVAObject*> all = Objects();
        // The two lines stay and move up to indices 0 and 1 once the old stumps are gone; the new
        // stumps follow in the order of the selection.
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all[2]->GetName(), "Stump 11");
        EXPECT_EQ(all[3]->GetName(), "Stump 12");
        for (size_t i = 2; i < 4; ++i) {
            EXPECT_EQ(all[i]->GetStatus(), "Z-Unified");
            auto* mesh = dynamic_cast<CObjTriMesh*>(all[i]);
            ASSERT_NE(mesh, nullptr);
            // The level is the lowest line's zmin less the distance.
            if (justClipping) {
                EXPECT_GT(ZMin(*mesh), level);
            } else {
                EXPECT_EQ(ZMin(*mesh), level);
            }
        }
        // The stumps are the only objects replaced. The lines merely supply the level and must not
        // appear in the undo step.
        EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{a, b}));
    }
}

TEST_F(CreateModelCommandTest, UnifyWithoutAnyResultKeepsThePreviousUndoStep)
{
    // Stump and line are shared by both rows, which works because neither row may change the
    // document.
    CObjTriMesh* stump = Add(MakeRaggedStump(), "Stump");
    CObjPtCloud* line = Add(MakeStumpLine(), "PL");
    struct Row {
        const char* what;
        bool ok;
        float distance;
    };
    // A negative distance puts the level above the stump: nothing is left.
    for (const Row row : {Row{"cancel", false, 10.0f}, Row{"every stump fails", true, -40.0f}}) {
        SCOPED_TRACE(row.what);
        doc.m_Undo.BeginStep("before");
        const std::vector<CORVAObject*> before = Objects();
        AnswerUnify(row.distance, false, false, row.ok);
        CORVACreateModel().UnifyStumpLevels({stump}, {line});
        EXPECT_TRUE(ui().Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "before");
        EXPECT_EQ(Objects(), before);
        // Unlike Create Model, which reports an error, this command ends without a message box,
        // even when no stump gives a result.
        EXPECT_TRUE(ui().Messages().empty());
    }
}

// Both commands gather their second set through the document: with one
// candidate the command runs at once.
TEST_F(CreateModelCommandTest, TheDispatcherAsksForTheJawAndTheLines)
{
    orvena::modelling::RegisterCreateModelCommands();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::CreateModelFromJaw));
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::UnifyStumpLevels));

    CObjTriMesh* jaw = Add(MakeJaw(), "Jaw");
    CObjPtCloud* left = Add(MakeLine(-8.0f, 0.0f, 3.0f, 60), "PL");
    // The answer is queued first, because Dispatch runs the whole command, dialog included, before
    // it returns.
    AnswerCreateModel(10.0f, 5.0f, true);
    doc.m_nCommandId = cmd::CreateModelFromJaw;
    doc.m_nSelectionSlot = 1;
    // Only the line is selected. The jaw is the one mesh in the document, so the command can take
    // it as the second set without a further pick.
    doc.m_Selection1 = {left};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(ui().Done());
    std::vector<CORVAObject*> all = Objects();
    // Keep was true, so jaw and line stay at 0 and 1, with one root and the opened jaw after them.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2]->GetStatus(), "Modelroot");
    EXPECT_EQ(all[3]->GetStatus(), "Modeljaw");
    EXPECT_GT(views.updates, 0);

    // From here on jaw and left point to deleted objects and must not be dereferenced. Clearing
    // the document also leaves just one candidate line for the second command.
    doc.m_Objects.DeleteAll();
    CObjTriMesh* stump = Add(MakeRaggedStump(), "Stump");
    CObjPtCloud* line = Add(MakeStumpLine(), "PL");
    AnswerUnify(1.5f, false, true);
    doc.m_nCommandId = cmd::UnifyStumpLevels;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {stump};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(ui().Done());
    all = Objects();
    // Old stump, line and new stump: keep was true here too, and the line is still the same object
    // in its place.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], line);
    EXPECT_EQ(all[2]->GetStatus(), "Z-Unified");
    (void)jaw;
    // The registrations are static and outlive the fixture, so they are taken back for the tests
    // that run afterwards in the same process.
    CORVADispatcher::Unregister(cmd::CreateModelFromJaw);
    CORVADispatcher::Unregister(cmd::UnifyStumpLevels);
}

}   // namespace
