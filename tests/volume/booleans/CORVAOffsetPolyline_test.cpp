/*
 * Runs the 2-D polyline offset on shapes whose exact offset is known from geometry and checks the
 * traced lines against distances, areas and orders worked out here. The helpers build closed point
 * clouds and measure them; a test passes a cloud with offset, grid cell, point spacing and height
 * mode to the offset object and collects the heap-allocated lines in an owner that frees them. The
 * grid and working polyline of a run stay in the offset object, so several tests read them
 * afterwards or replace the grid with a small one of their own. The last tests run the whole
 * command on a document: the dialog answer has to be queued first, then the objects, status texts
 * and undo step are compared.
 */
#include "volume/booleans/CORVAOffsetPolyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/LogCapture.h"
#include "volume/booleans/VolumeCommands.h"

namespace {

using orvena::test::LogCapture;
namespace dlg = orvena::platform::dlg;

struct Corner {
    float x, y;
};

// The closed polygon through the corners, each side sampled every `spacing`
// (the corners included once), at height z(x, y).
template <class Height>
CObjPtCloud Polygon(const std::vector<Corner>& corners, float spacing, Height z)
{
    CObjPtCloud cloud;
    for (size_t i = 0; i < corners.size(); ++i) {
        // The modulo joins the last corner to the first. Two corners therefore give a line there
        // and back, which at a spacing of its full length is exactly two points.
        const Corner a = corners[i], b = corners[(i + 1) % corners.size()];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        // The spacing is adjusted to divide the side evenly: a side of 10 at 0.5 gives 20 steps.
        // The minimum of 1 keeps the start corner of a side shorter than half the spacing, and
        // avoids a division by zero below.
        const int steps = std::max(1, static_cast<int>(std::lround(length / spacing)));
        // Stops before the end corner, which the next side adds as its own start. The square of
        // side 10 at 0.5 thus has 80 points with no repeats.
        for (int s = 0; s < steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            CORVAPt p;
            p.x = a.x + t * (b.x - a.x);
            p.y = a.y + t * (b.y - a.y);
            p.z = z(p.x, p.y);
            cloud.AddPoint(p);
        }
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

CObjPtCloud Polygon(const std::vector<Corner>& corners, float spacing)
{
    return Polygon(corners, spacing, [](float, float) { return 0.0f; });
}

// The square of side 10 from the origin, counter-clockwise, sampled at 0.5.
CObjPtCloud Square(float spacing = 0.5f) { return Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, spacing); }

// An hourglass: r = 2 + 1.6·cos 2t, two lobes along x joined by a waist
// 0.8 wide, so that an inward offset of 0.6 leaves one loop in each lobe.
// Curved all round, so that seed cells (one or three positive corners) lie
// along every line; a straight line that runs along the grid can pass only
// cells with two positive corners and is then not found.
CObjPtCloud Hourglass()
{
    CObjPtCloud cloud;
    // About the waist, where r is 0.4, neighbours lie only 0.4 × 2π / 300 ≈ 0.0084 apart, which is
    // close enough for the offset to drop some of them from its working polyline.
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float r = 2.0f + 1.6f * std::cos(2.0f * t);
        CORVAPt p;
        p.x = r * std::cos(t);
        p.y = r * std::sin(t);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Centred at x = 20, so that it stays clear of the hourglass, which ends at x = 3.6, when both are
// in one document.
CObjPtCloud Circle(float radius, int n)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        CORVAPt p;
        p.x = radius * std::cos(t) + 20.0f;
        p.y = radius * std::sin(t);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Takes the cloud by value, so the caller's cloud keeps its direction.
CObjPtCloud Reversed(CObjPtCloud cloud)
{
    cloud.ReverseOrder();
    return cloud;
}

// 2-D distance from (x, y) to the closed polyline.
float DistanceTo(const CObjPtCloud& polyline, float x, float y)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    // Returned as it is when the polyline has no points, so an empty polyline counts as very far
    // away.
    double best = 1e30;
    for (size_t i = 0; i < p.size(); ++i) {
        const CORVAPt& a = p[i];
        const CORVAPt& b = p[(i + 1) % p.size()];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        // Two coincident neighbours have no direction; t = 0 then measures to the point itself
        // instead of dividing by zero.
        double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
        // Keeps the foot on the segment. Beside a corner the distance is that to the corner: (-1,
        // -1) is 1.414 from the square, not 1.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
    return static_cast<float>(best);
}

// Shoelace formula, positive for a counter-clockwise loop: +100 for the square and -100 for the
// reversed one. The tests use the sign as the running direction and the magnitude as the size.
double SignedArea(const CObjPtCloud& loop)
{
    double area = 0.0;
    const std::vector<CORVAPt>& p = loop.m_vPoints;
    for (size_t i = 0; i < p.size(); ++i) {
        const CORVAPt& a = p[i];
        const CORVAPt& b = p[(i + 1) % p.size()];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return area / 2.0;
}

// Owns the lines that the offset appends as raw pointers. Being a local object, it frees them also
// when a failing ASSERT leaves the test early. It must not be copied, since both copies would
// delete the same clouds.
struct Lines {
    ~Lines()
    {
        for (CObjPtCloud* line : all)
            delete line;
    }
    std::vector<CObjPtCloud*> all;
};

TEST(CORVAOffsetPolyline, SquareOffsetsAreRoundedOutsideSharpInsideAndRunLikeTheInput)
{
    struct Row {
        const char* what;
        bool clockwise;
        float offset;
        double area;   // of the exact offset line
    };
    const double pi = 3.14159265358979;
    // Outward by 1, the square gains four strips of 10 × 1 and four quarter discs of radius 1 at
    // the corners: 100 + 40 + π ≈ 143.14. Inward by 2, the corners stay sharp and a square of side
    // 6 remains, 36. Reversing the input changes the direction of the line but not these areas.
    const Row rows[] = {
        {"outward, counter-clockwise", false, 1.0f, 100.0 + 40.0 + pi},
        {"outward, clockwise", true, 1.0f, 100.0 + 40.0 + pi},
        {"inward", false, -2.0f, 36.0},
        {"inward, clockwise", true, -2.0f, 36.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CObjPtCloud square = row.clockwise ? Reversed(Square()) : Square();
        CORVAOffsetPolyline offset;
        Lines lines;
        ASSERT_EQ(offset.OffsetPolyline2D(square, row.offset, 0.5f, 0.5f, 1, lines.all), 0);
        ASSERT_EQ(lines.all.size(), 1u);
        const CObjPtCloud& line = *lines.all[0];
        // Makes sure that the loops below have points to check; on an empty line they would pass
        // without testing anything.
        ASSERT_GT(line.GetNumPoints(), 20);
        for (const CORVAPt& p : line.m_vPoints) {
            EXPECT_NEAR(DistanceTo(square, p.x, p.y), std::fabs(row.offset), 0.06f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_EQ(p.tag, 0);
        }
        EXPECT_NEAR(std::fabs(SignedArea(line)), row.area, 0.01 * row.area);
        EXPECT_EQ(SignedArea(line) < 0, row.clockwise);
        // Resampled at the spacing.
        for (size_t i = 1; i < line.m_vPoints.size(); ++i)
            EXPECT_NEAR(std::hypot(line.m_vPoints[i].x - line.m_vPoints[i - 1].x,
                                   line.m_vPoints[i].y - line.m_vPoints[i - 1].y),
                        0.5f, 0.02f);
    }
}

TEST(CORVAOffsetPolyline, InputsWithoutAnOffsetLineFail)
{
    struct Row {
        const char* what;
        CObjPtCloud polyline;
        float offset;
        float cell;
        // Tells where the run gives up: false when the input is refused before a grid exists, true
        // when the grid was set up but no line was found on it.
        bool gridBuilt;
    };
    CObjPtCloud twoPoints = Polygon({{0, 0}, {10, 0}}, 10.0f);
    ASSERT_EQ(twoPoints.GetNumPoints(), 2);
    CObjPtCloud threeDuplicates = Polygon({{0, 0}, {10, 0}}, 10.0f);
    // Repeats the first point, so the cloud counts three points but only two distinct ones, too
    // few for a polygon.
    threeDuplicates.AddPoint(twoPoints.m_vPoints[0]);
    CObjPtCloud withNaN = Square();
    // Written straight into the point list, so the bounding box keeps the finite values it had
    // before.
    withNaN.m_vPoints[7].y = std::nanf("");
    // At -6 even the centre, 5 inside the square, has the value -5 + 6 = 1, so the grid has no
    // sign change to trace. For the finest cell, a grid about 12 wide would need some 120,000
    // nodes a side, or 1.4e10 altogether.
    const Row rows[] = {
        {"deeper than the square's inner radius", Square(), -6.0f, 0.5f, true},
        {"a point not a number", withNaN, 1.0f, 0.5f, false},
        // A square of straight lines along the grid: a seed cell would have to
        // hold one of its corners, but with the grid from -2.75 every examined
        // cell (lower-left node at even column and row) has 0, 2 or 4 positive
        // corners, so the line is not found.
        {"straight lines along the grid", Square(), -2.25f, 0.5f, true},
        {"two points", twoPoints, 1.0f, 0.5f, false},
        {"three points of which two coincide", threeDuplicates, 1.0f, 0.5f, false},
        {"cell of zero", Square(), 1.0f, 0.0f, false},
        {"offset not a number", Square(), std::nanf(""), 0.5f, false},
        {"grid too fine to hold", Square(), 1.0f, 1e-4f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new object for each row, so that a grid from the row before cannot be mistaken for one
        // built here.
        CORVAOffsetPolyline offset;
        Lines lines;
        EXPECT_EQ(offset.OffsetPolyline2D(row.polyline, row.offset, row.cell, row.cell, 1, lines.all), -1);
        EXPECT_TRUE(lines.all.empty());
        EXPECT_EQ(offset.m_Grid.nx > 0, row.gridBuilt);
    }
}

TEST(CORVAOffsetPolyline, HourglassGivesTwoInwardLoopsInTheOrderOfTheSeedSearch)
{
    const CObjPtCloud hourglass = Hourglass();
    // The loops and their order have to come out the same on a fine and on a coarse grid; only the
    // distance tolerance grows with the cell, from 0.016 at 0.03 to 0.03 at 0.1.
    for (float cell : {0.03f, 0.05f, 0.1f}) {
        SCOPED_TRACE(cell);
        CORVAOffsetPolyline offset;
        Lines lines;
        ASSERT_EQ(offset.OffsetPolyline2D(hourglass, -0.6f, cell, cell, 1, lines.all), 0);
        ASSERT_EQ(lines.all.size(), 2u);
        // Columns are searched from the left: the left lobe's loop comes first.
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const CObjPtCloud& loop = *lines.all[k];
            for (const CORVAPt& p : loop.m_vPoints) {
                EXPECT_GT(k == 0 ? -p.x : p.x, 0.3f);
                EXPECT_NEAR(DistanceTo(hourglass, p.x, p.y), 0.6f, 0.2f * cell + 0.01f);
            }
            // Positive means that the loop runs counter-clockwise like the hourglass, and the
            // limit of 1 rules out a sliver left over at the waist.
            EXPECT_GT(SignedArea(loop), 1.0);
        }
    }
}

TEST(CORVAOffsetPolyline, AtMostOneHundredLinesAreTraced)
{
    // 105 lobes of 2 x 2 in a row, joined by necks 0.4 wide.
    std::vector<Corner> bottom, top;
    // Five more than the limit, so that the count of 100 below shows the cap and not the number of
    // lobes.
    const int lobes = 105;
    for (int i = 0; i < lobes; ++i) {
        const float x = 2.5f * static_cast<float>(i);
        bottom.push_back({x, 0});
        bottom.push_back({x + 2, 0});
        top.push_back({x + 2, 2});
        top.push_back({x, 2});
        if (i + 1 < lobes) {
            bottom.push_back({x + 2, 0.8f});
            bottom.push_back({x + 2.5f, 0.8f});
            top.push_back({x + 2.5f, 1.2f});
            top.push_back({x + 2, 1.2f});
        }
    }
    std::vector<Corner> corners = bottom;
    corners.insert(corners.end(), top.rbegin(), top.rend());
    const CObjPtCloud chain = Polygon(corners, 0.1f);
    CORVAOffsetPolyline offset;
    Lines lines;
    ASSERT_EQ(offset.OffsetPolyline2D(chain, -0.4f, 0.1f, 0.0f, 1, lines.all), 0);
    ASSERT_EQ(lines.all.size(), 100u);
    // The windows 2.5k + 1 ± 0.7 do not overlap, as the lobes repeat every 2.5. Line k can
    // therefore only match lobe k: the lines come from left to right, and the cap cuts off the
    // lobes at the right end.
    for (size_t k = 0; k < lines.all.size(); ++k)
        EXPECT_NEAR(lines.all[k]->m_vPoints[0].x, 2.5f * static_cast<float>(k) + 1.0f, 0.7f) << k;
}

TEST(CORVAOffsetPolyline, TheWalkVisitsEachCrossingOnceFromTheSeedsExitToItsEntry)
{
    // Without resampling every point is a crossing on a grid edge.
    CORVAOffsetPolyline offset;
    Lines lines;
    ASSERT_EQ(offset.OffsetPolyline2D(Square(), 1.0f, 0.5f, 0.0f, 1, lines.all), 0);
    ASSERT_EQ(lines.all.size(), 1u);
    const std::vector<CORVAPt>& p = lines.all[0]->m_vPoints;
    const auto& grid = offset.m_Grid;
    // True when v is a whole number of cells from the grid's origin. A crossing lies on a
    // horizontal or a vertical grid edge, so one of its two coordinates has to pass, while the
    // other may fall anywhere between nodes.
    auto onGridLine = [&](float v, float origin) {
        const float k = (v - origin) / grid.cell;
        return std::fabs(k - std::round(k)) < 1e-3f;
    };
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_TRUE(onGridLine(p[i].x, grid.x0) || onGridLine(p[i].y, grid.y0)) << i;
        // Includes the step from the last point back to the first, so the closing step has to obey
        // the same limits as the others.
        const CORVAPt& next = p[(i + 1) % p.size()];
        const float step = std::hypot(next.x - p[i].x, next.y - p[i].y);
        EXPECT_GT(step, 0.0f) << i;
        // Two successive crossings lie on edges of the same cell, so they are at most its diagonal
        // apart, √2 cells. The factor is slightly larger to allow for rounding. A longer step
        // would mean that the walk had skipped a cell.
        EXPECT_LE(step, grid.cell * 1.4143f) << i;
    }
    // First and last crossing share the seed cell: the first cell with one
    // or three positive corners, in the leftmost columns.
    const float cx = std::floor((p.front().x - grid.x0) / grid.cell + 1e-4f);
    EXPECT_NEAR(p.front().x, p.back().x, grid.cell);
    EXPECT_LE(cx, 2.0f);
}

TEST(CORVAOffsetPolyline, NodeValuesAreKeptOffZeroAndANodeOnTheLineCountsInside)
{
    CORVAOffsetPolyline offset;
    Lines lines;
    ASSERT_EQ(offset.OffsetPolyline2D(Square(), 1.0f, 0.5f, 0.5f, 1, lines.all), 0);
    // Grid from -1.5: node (1, 13) lies at (-1, 5), exactly 1 from the square.
    float value = 0.0f, height = 1.0f;
    // A return of 1 means that the node has a value, 2 that it has none. The outputs start at 0
    // and 1, which differ from the expected results, so a call that left them untouched would
    // show.
    ASSERT_EQ(offset.NodeValue(1, 13, value, height), 1);
    // Distance minus offset is exactly 0 here. It is moved to -0.01 of a cell, -0.005, so that the
    // node has a definite sign and counts as inside the line.
    EXPECT_FLOAT_EQ(value, -0.01f * 0.5f);
    EXPECT_EQ(height, 0.0f);
    // (-1.5, 5): 0.5 beyond the line; (0.5, 5): inside the square.
    ASSERT_EQ(offset.NodeValue(0, 13, value, height), 1);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    // The point (0.5, 5) lies 0.5 inside the square, so its signed distance is -0.5 and its value
    // -0.5 - 1 = -1.5.
    ASSERT_EQ(offset.NodeValue(4, 13, value, height), 1);
    EXPECT_NEAR(value, -1.5f, 1e-5f);
    EXPECT_EQ(offset.SideOfPolyline(0.5f, 5.0f), -1);
    EXPECT_EQ(offset.SideOfPolyline(-0.5f, 5.0f), 1);
    // Nodes beyond the search radius (2·1 + 2·0.5) fail, and stay failed.
    offset.m_Grid.Init(-10.0f, -9.0f, 5.0f, 6.0f, 0.5f);
    // The new grid puts node (0, 0) at (-10, 5), 10 from the square, while the search reaches only
    // 3.
    EXPECT_EQ(offset.NodeValue(0, 0, value, height), 2);
    EXPECT_EQ(offset.m_Grid.states[0], 2);
    CORVAOffsetPolyline::CCellSegments segments;
    // A cell with a failed corner has no known sign there and reports -1, which differs from a
    // cell that has values but no line through it.
    EXPECT_EQ(offset.ContourCell(0, 0, segments), -1);
    EXPECT_EQ(offset.NodeValue(-1, 0, value, height), 2);
    // The last column of nodes starts no cell, because the right-hand corners would lie in column
    // nx, outside the grid.
    EXPECT_EQ(offset.ContourCell(offset.m_Grid.nx - 1, 0, segments), -1);
}

TEST(CORVAOffsetPolyline, EveryEvaluatedNodeHoldsTheSignedDistanceToThePolygonMinusTheOffset)
{
    // The last, failing seed search leaves hardly a node unevaluated.
    const CObjPtCloud hourglass = Hourglass();
    for (float off : {0.6f, -0.6f}) {
        SCOPED_TRACE(off);
        CORVAOffsetPolyline offset;
        Lines lines;
        ASSERT_EQ(offset.OffsetPolyline2D(hourglass, off, 0.05f, 0.05f, 1, lines.all), 0);
        const auto& grid = offset.m_Grid;
        // The search radius of the run, 2 × 0.6 + 2 × 0.05 = 1.3. Below, a failed node has to lie
        // beyond it.
        const float radius = 2.0f * std::fabs(off) + 2.0f * grid.cell;
        int valid = 0, failed = 0;
        for (int row = 0; row < grid.ny; ++row)
            for (int col = 0; col < grid.nx; ++col) {
                // Nodes are stored row by row, with the column running fastest.
                const size_t at = static_cast<size_t>(row) * static_cast<size_t>(grid.nx) + static_cast<size_t>(col);
                const float x = grid.x0 + static_cast<float>(col) * grid.cell;
                const float y = grid.y0 + static_cast<float>(row) * grid.cell;
                // Points nearer than 0.01 to the next (about the waist) are not part of it.
                const float distance = DistanceTo(offset.m_WorkPolyline, x, y);
                if (grid.states[at] == 2) {
                    ++failed;
                    EXPECT_GT(distance, radius - 1e-4f) << x << " " << y;
                } else if (grid.states[at] == 1) {
                    ++valid;
                    // The distance is computed independently by the helper, but the sign comes
                    // from the class itself. A wrong side test would therefore not show here; the
                    // check of the two sides near x = 0 in the test above covers it.
                    const float d = offset.SideOfPolyline(x, y) < 0 ? -distance : distance;
                    const float expected = d - off;
                    const float eps = 0.01f * grid.cell;
                    // Same rule as for a single node: values within 0.01 of a cell of zero are
                    // pushed out to that limit on their own side, and zero goes to the negative
                    // side. With the cell of 0.05, 0.0002 becomes 0.0005 and 0 becomes -0.0005.
                    EXPECT_NEAR(grid.values[at], expected > 0 ? std::max(expected, eps) : std::min(expected, -eps),
                                1e-4f)
                        << x << " " << y;
                    EXPECT_EQ(grid.heights[at], 0.0f);
                }
            }
        // These counts keep the loop above from passing on a grid that is mostly unevaluated, and
        // make sure that both kinds of node occurred.
        EXPECT_GT(valid, grid.nx * grid.ny / 3);
        EXPECT_GT(failed, 0);
        EXPECT_GT(valid + failed, grid.nx * grid.ny * 9 / 10);
    }
}

TEST(CORVAOffsetPolyline, AlignOrientationTurnsALineToRunLikeItsSource)
{
    LogCapture log;
    CORVAOffsetPolyline offset;
    offset.m_pMonitor = log.Monitor();
    Lines lines;
    ASSERT_EQ(offset.OffsetPolyline2D(Reversed(Square()), 1.0f, 0.5f, 0.5f, 1, lines.all), 0);
    ASSERT_EQ(lines.all.size(), 1u);
    // The result runs clockwise like the input; the working polyline counter-clockwise.
    CObjPtCloud line = *lines.all[0];
    const int n = line.GetNumPoints();
    ASSERT_LT(SignedArea(line), 0.0);
    // The two run in opposite directions, so 0 of n steps agree and the line is turned. The second
    // call finds n of n in agreement and must leave it alone.
    offset.AlignOrientation(offset.m_WorkPolyline, line);
    EXPECT_GT(SignedArea(line), 0.0);
    EXPECT_TRUE(log.Contains("Orientation: 0/" + std::to_string(n) + " ok\n")) << log.Text();
    offset.AlignOrientation(offset.m_WorkPolyline, line);
    EXPECT_GT(SignedArea(line), 0.0);
    EXPECT_TRUE(log.Contains("Orientation: " + std::to_string(n) + "/" + std::to_string(n) + " ok\n"));
}

TEST(CORVAOffsetPolyline, SaddlesPairTheCrossingsWhoseMidpointsLieNearerTheOffset)
{
    struct Row {
        const char* what;
        float c[4];
        int edges[2][2];
    };
    // The square's left side is x = 0; at offset 1 the line is x = -1.
    const Row rows[] = {
        {"pairing B nearer", {0.2f, -0.8f, 0.2f, -0.8f}, {{0, 1}, {2, 3}}},
        {"pairing A nearer", {-0.8f, 0.2f, -0.8f, 0.2f}, {{0, 3}, {1, 2}}},
    };
    // In the first row the crossings lie at x = -1.3, -0.5, -0.7 and -1.5 on edges 0 to 3. Pairing
    // B has midpoints at -0.9 and -1.1, each 0.1 off the line x = -1, while pairing A has -1.4 and
    // -0.6, each 0.4 off, so B wins. The second row is the mirror image and gives A.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CORVAOffsetPolyline offset;
        Lines lines;
        // This run supplies the polyline and the offset that the midpoints are measured against.
        // Its grid is then replaced by a single cell, so the order of the two steps matters.
        ASSERT_EQ(offset.OffsetPolyline2D(Square(), 1.0f, 1.0f, 0.0f, 1, lines.all), 0);
        auto& grid = offset.m_Grid;
        grid.Init(-1.5f, -0.5f, 4.5f, 5.5f, 1.0f);
        // The corners run round the cell while the nodes are stored row by row, so c2 is node 3
        // and c3 is node 2.
        const int at[4] = {0, 1, 3, 2};   // c0..c3 as node indices
        for (int k = 0; k < 4; ++k) {
            grid.values[static_cast<size_t>(at[k])] = row.c[k];
            // Marks the node as evaluated, so that the value set by hand is used and not the true
            // distance.
            grid.states[static_cast<size_t>(at[k])] = 1;
            grid.heights[static_cast<size_t>(at[k])] = 0.0f;
        }
        CORVAOffsetPolyline::CCellSegments segments;
        ASSERT_EQ(offset.ContourCell(0, 0, segments), 2);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(segments.edges[s][0], row.edges[s][0]);
            EXPECT_EQ(segments.edges[s][1], row.edges[s][1]);
        }
    }
    // Without any distance (no segment mesh) the midpoints of pairing B fail: A.
    CORVAOffsetPolyline bare;
    bare.m_Grid.Init(0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    // The same saddle as in the first row above, which chose pairing B; here only the missing
    // distances make the difference.
    const float c[4] = {0.2f, -0.8f, -0.8f, 0.2f};   // c0, c1, c3, c2 in node order
    for (int k = 0; k < 4; ++k) {
        bare.m_Grid.values[static_cast<size_t>(k)] = c[k];
        bare.m_Grid.states[static_cast<size_t>(k)] = 1;
        bare.m_Grid.heights[static_cast<size_t>(k)] = 0.0f;
    }
    CORVAOffsetPolyline::CCellSegments segments;
    ASSERT_EQ(bare.ContourCell(0, 0, segments), 2);
    EXPECT_EQ(segments.edges[0][0], 0);
    EXPECT_EQ(segments.edges[0][1], 3);
    EXPECT_EQ(segments.edges[1][0], 1);
    EXPECT_EQ(segments.edges[1][1], 2);
}

TEST(CORVAOffsetPolyline, DuplicatePointsAreDroppedAndHeightsCarriedAlong)
{
    // A closing point that repeats the first, and one 0.005 from its successor.
    CObjPtCloud square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.5f, [](float x, float) { return x / 10; });
    // The count before the two duplicates go in, 80; the working polyline has to come back to it.
    const int n = square.GetNumPoints();
    CORVAPt near = square.m_vPoints[5];
    near.x -= 0.005f;
    square.m_vPoints.insert(square.m_vPoints.begin() + 5, near);
    square.AddPoint(square.m_vPoints[0]);
    square.ComputeBoundingBox();
    CORVAOffsetPolyline offset;
    Lines lines;
    ASSERT_EQ(offset.OffsetPolyline2D(square, 1.0f, 0.25f, 0.25f, 1, lines.all), 0);
    EXPECT_EQ(offset.m_WorkPolyline.GetNumPoints(), n);
    ASSERT_EQ(lines.all.size(), 1u);
    // Heights of the feet: x / 10 clamped to the square's span.
    for (const CORVAPt& p : lines.all[0]->m_vPoints)
        EXPECT_NEAR(p.z, std::clamp(p.x, 0.0f, 10.0f) / 10.0f, 0.03f) << p.x << " " << p.y;

    // Another height mode averages the source heights between the neighbours' segments.
    Lines averaged;
    // Repeats the run on the same object, so nothing of the first result may leak into the second.
    ASSERT_EQ(offset.OffsetPolyline2D(square, 1.0f, 0.25f, 0.25f, 0, averaged.all), 0);
    ASSERT_EQ(averaged.all.size(), 1u);
    for (const CORVAPt& p : averaged.all[0]->m_vPoints) {
        EXPECT_GE(p.z, -1e-6f);
        EXPECT_LE(p.z, 1.0f + 1e-6f);
    }
    const std::vector<CORVAPt>& q = averaged.all[0]->m_vPoints;
    // In this mode the points are expected three spacings apart, 3 × 0.25 = 0.75.
    for (size_t i = 1; i < q.size(); ++i)
        EXPECT_NEAR(std::hypot(q[i].x - q[i - 1].x, q[i].y - q[i - 1].y), 0.75f, 0.05f);
}

TEST(CORVAOffsetPolyline, SingleAndPlanarForms)
{
    CORVAOffsetPolyline offset;
    CObjPtCloud single;
    // The hourglass yields two loops, but the single form returns just the first, the one in the
    // left lobe, hence the negative x throughout.
    ASSERT_EQ(offset.OffsetPolylineSingle(Hourglass(), -0.6f, 0.1f, 0.1f, 1, single), 0);
    ASSERT_GT(single.GetNumPoints(), 10);
    for (const CORVAPt& p : single.m_vPoints)
        EXPECT_LT(p.x, 0.0f);
    CObjPtCloud untouched = Square();
    const int before = untouched.GetNumPoints();
    EXPECT_EQ(offset.OffsetPolylineSingle(Square(), -6.0f, 0.5f, 0.5f, 1, untouched), -1);
    // A failed call must leave the caller's cloud as it was, not empty it.
    EXPECT_EQ(untouched.GetNumPoints(), before);

    // The square tilted about the x axis by 30° and moved: the offset stays in its plane.
    const float c = std::cos(0.5236f), s = std::sin(0.5236f);
    CObjPtCloud tilted = Square();
    // Turns first and then shifts by (1, 3, -2). The old y and z are saved because p.y is
    // overwritten before p.z is computed from it.
    for (CORVAPt& p : tilted.m_vPoints) {
        const float y = p.y, z = p.z;
        p.y = c * y - s * z + 3.0f;
        p.z = s * y + c * z - 2.0f;
        p.x += 1.0f;
    }
    tilted.ComputeBoundingBox();
    Lines lines;
    ASSERT_EQ(offset.OffsetPlanarPolyline(tilted, 1.0f, 0.5f, 0.5f, 1, lines.all), 0);
    ASSERT_EQ(lines.all.size(), 1u);
    for (const CORVAPt& p : lines.all[0]->m_vPoints) {
        // Back in the square's frame.
        const float y = p.y - 3.0f, z = p.z + 2.0f;
        // The inverse rotation, with the shift already taken off. sz is the height above the
        // square's plane, and x and sy are the coordinates in it.
        const float sy = c * y + s * z, sz = -s * y + c * z;
        EXPECT_NEAR(sz, 0.0f, 1e-3f);
        EXPECT_NEAR(DistanceTo(Square(), p.x - 1.0f, sy), 1.0f, 0.06f);
    }
}

class OffsetPolylineCommandTest : public ::testing::Test {
protected:
    // Hands the document a heap copy and returns the pointer for comparison; the fixture does not
    // delete it. The mosaic index and display mode 3 are set so that a test can see what an offset
    // line takes over from its source.
    CObjPtCloud* Add(CObjPtCloud cloud, const std::string& name, int mosaic)
    {
        auto* added = new CObjPtCloud(std::move(cloud));
        added->SetName(name);
        doc.AddObject(nullptr, added, 0);
        added->SetMosaicIndex(mosaic);
        added->SetDisplayMode(3);
        return added;
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    // Queues the answer to the next parameter dialog, so it has to be called before the command.
    // The handler first checks the dialog's texts and its preset of 0.5, then fills in the fields.
    // Returning true accepts the dialog, returning false cancels it.
    void Answer(float value, bool keep)
    {
        log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Offset Polyline");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Offset:       ");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm            ");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.5f);
            EXPECT_TRUE(m.Field(dlg::SingleParamKeepOldData).flag) << "starts ticked";
            m.Field(dlg::SingleParamValue).number = value;
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return true;
        });
    }

    LogCapture log;
    CORVADoc doc;
    // Declared after the document whose address it holds. Members are destroyed in reverse order,
    // so the override ends while the document still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(OffsetPolylineCommandTest, TheDispatcherOffsetsEverySelectedPolylineAndUndoRestoresThem)
{
    orvena::volume::RegisterVolumeDispatch();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::OffsetPolyline));
    CObjPtCloud* hourglass = Add(Hourglass(), "Hourglass", 4);
    CObjPtCloud* segment = Add(Polygon({{0, 0}, {5, 0}}, 5.0f), "Segment", 0);
    CObjPtCloud* circle = Add(Circle(3.0f, 200), "Circle", 7);
    Answer(-0.6f, false);
    // Exactly one message is expected, for the two-point segment. The failure must not stop the
    // command, as the circle after it still has to be offset.
    log.services.ui.ExpectMessage("Error offsetting polyline");
    doc.m_nCommandId = orvena::document::cmd::OffsetPolyline;
    doc.m_Selection1 = {hourglass, segment, circle};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(log.services.ui.Done());

    // The segment failed and stays; the others left for their offsets.
    const std::vector<CORVAObject*> after = Objects();
    // The segment, two loops from the hourglass and one from the circle.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], segment);
    struct Expected {
        const char* name;
        const char* status;
        int mosaic;
    };
    // The mosaic index is the source's plus 1 plus the number of the line: 4 gives 5 and 6 for the
    // hourglass, 7 gives 8 for the circle. The numbering in the status starts again at 0 for each
    // source.
    const Expected expected[] = {{"Hourglass", "Offset 0", 5}, {"Hourglass", "Offset 1", 6}, {"Circle", "Offset 0", 8}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto* line = dynamic_cast<CObjPtCloud*>(after[k + 1]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetName(), expected[k].name);
        EXPECT_EQ(line->GetStatus(), expected[k].status);
        EXPECT_EQ(line->GetMosaicIndex(), expected[k].mosaic);
        EXPECT_EQ(line->GetDisplayMode(), 3);
        EXPECT_TRUE(line->m_cDrawFlags & CObjPtCloud::drawClosed);
        EXPECT_GT(line->GetNumPoints(), 10);
    }
    EXPECT_EQ(log.services.status.Texts(0), (std::vector<std::string>{"Calculating offset...", "Ready"}));
    // The wait cursor has to be released as often as it was set, even though one polyline failed.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Offset Polyline");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{hourglass, circle}));

    doc.m_Undo.Undo();
    std::vector<CORVAObject*> restored = Objects();
    // Undo may put the objects back in another order, so both lists are sorted by address and
    // compared as sets.
    std::sort(restored.begin(), restored.end());
    std::vector<CORVAObject*> sources{hourglass, segment, circle};
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(restored, sources);
    // The registration is not held by the document and would otherwise outlast this test.
    CORVADispatcher::Unregister(orvena::document::cmd::OffsetPolyline);
}

TEST_F(OffsetPolylineCommandTest, KeepOldDataKeepsTheSourceAndCancelChangesNothing)
{
    CObjPtCloud* square = Add(Square(), "Square", 0);
    // Returning false cancels the dialog. The command must then leave before its first status text
    // and without opening an undo step.
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVAOffsetPolyline().OffsetPolylineCommand({square});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{square});
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());
    EXPECT_TRUE(log.services.status.Texts(0).empty());

    Answer(1.0f, true);
    CORVAOffsetPolyline().OffsetPolylineCommand({square});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], square);
    EXPECT_EQ(after[1]->GetStatus(), "Offset 0");
    // The source stayed in the document, so the undo step has only the new line to take out again.
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{square});
}

}   // namespace
