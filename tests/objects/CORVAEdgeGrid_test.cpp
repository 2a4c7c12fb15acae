/*
 * Checks a uniform grid over the edges of a polyline against slow but simple reference searches.
 * The grid is built from a point list, a cell size and a flag for the closing edge; it stores for
 * each occupied cell the indices of the edges that pass through it. Nearest-edge, crossing and
 * edge-collecting queries must agree with exhaustive searches or with a walk over the stored
 * cells. The walks are tested on their own too, with exact cell sequences and random segments.
 * Fixed random seeds keep the inputs repeatable.
 */
#include "objects/grids/CORVAEdgeGrid.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "support/MonitorCapture.h"
#include "support/PointSets.h"

using orvena::test::MakePt;
using orvena::test::MonitorCapture;
using orvena::test::SeededRandom;

namespace {

using Key = std::tuple<int, int, int>;

// Edge e runs from point e to the next one. The modulo makes edge n - 1 lead from the last point
// back to point 0, so the same helper serves open and closed lines.
void Ends(const CObjPtCloud& line, int e, double* a, double* b)
{
    const int n = line.GetNumPoints();
    const CORVAPt& p = line.m_vPoints[e];
    const CORVAPt& q = line.m_vPoints[(e + 1) % n];
    a[0] = p.x;
    a[1] = p.y;
    a[2] = p.z;
    b[0] = q.x;
    b[1] = q.y;
    b[2] = q.z;
}

// Compares exactly: only identical end points count as zero length, however short an edge may be.
bool ZeroLength(const CObjPtCloud& line, int e)
{
    double a[3], b[3];
    Ends(line, e, a, b);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Nearest edge by exhaustive search over the edges of positive length: the
// squared distance to each segment, the lower edge index on ties.
int BruteNearestEdge(const CObjPtCloud& line, bool closed, const double* p, double maxDistance, double* distance)
{
    const int n = line.GetNumPoints();
    // An open line has no edge from the last point to the first, hence one edge fewer.
    const int edges = closed ? n : n - 1;
    int best = -1;
    double bestD2 = 0.0;
    CORVAMathCore math;
    for (int e = 0; e < edges; ++e) {
        if (ZeroLength(line, e))
            continue;
        double a[3], b[3], t, c[3];
        Ends(line, e, a, b);
        double d2 = math.SquaredDistancePointSegmentDouble(p, a, b, &t, c);
        // The strict comparison keeps the lower index when two edges are equally near.
        if (best < 0 || d2 < bestD2) {
            best = e;
            bestD2 = d2;
        }
    }
    // The limit is compared in squared form and is inclusive. When nothing is found, the caller's
    // distance stays untouched.
    if (best < 0 || bestD2 > maxDistance * maxDistance)
        return -1;
    *distance = std::sqrt(bestD2);
    return best;
}

// A random walk of n points; every tenth point repeats its predecessor.
void RandomPolyline(CObjPtCloud& line, int n, uint32_t seed, float zStep)
{
    SeededRandom rnd(seed);
    float x = 0, y = 0, z = 0;
    for (int i = 0; i < n; ++i) {
        // Points 9, 19 and so on repeat the one before, which makes edges 8, 18 and so on
        // zero-length.
        if (i % 10 != 9) {
            x += rnd.Uniform(-0.5f, 0.5f);
            y += rnd.Uniform(-0.5f, 0.5f);
            z += rnd.Uniform(-zStep, zStep);
        }
        line.AddPoint(MakePt(x, y, z));
    }
    line.ComputeBoundingBox();
}

std::vector<Key> Triples(const std::vector<int32_t>& flat)
{
    std::vector<Key> out;
    // Adding 2 to the index instead of subtracting from the unsigned size keeps the test right for
    // an empty vector; an incomplete triple at the end is dropped.
    for (size_t c = 0; c + 2 < flat.size(); c += 3)
        out.emplace_back(flat[c], flat[c + 1], flat[c + 2]);
    return out;
}

}   // namespace

TEST(CORVAEdgeGrid, NearestEdgeMatchesBruteForce)
{
    CObjPtCloud line;
    RandomPolyline(line, 400, 21, 0.2f);
    const CORVAPt& last = line.m_vPoints.back();
    SeededRandom rnd(22);
    for (uint8_t closed : {uint8_t(0), uint8_t(1)}) {
        CORVAEdgeGrid grid(&line, 0.6f, closed);
        EXPECT_EQ(grid.GetEdgeCount(), closed ? 400 : 399);
        for (int q = 0; q < 300; ++q) {
            const double p[3] = {last.x + rnd.Uniform(-12, 12), last.y + rnd.Uniform(-12, 12),
                                 last.z + rnd.Uniform(-4, 4)};
            // Odd queries use a tight limit and even ones a wide limit, to cover results cut off
            // by distance as well as long searches.
            const double maxDistance = q % 2 ? 1.0 : 50.0;
            double expectedDistance = -1.0;
            const int expected = BruteNearestEdge(line, closed, p, maxDistance, &expectedDistance);
            int edge = -7;
            double t = -1.0;
            float foot[3];
            const double d = grid.FindNearestEdge(p, maxDistance, &edge, &t, foot);
            // Both searches must agree on whether there is a result before the distances can be
            // compared.
            ASSERT_EQ(edge < 0, expected < 0) << "query " << q;
            if (expected < 0) {
                EXPECT_EQ(d, -1.0);
                continue;
            }
            // Queries often end at a vertex shared by two edges: either edge
            // is nearest, so compare the distances.
            EXPECT_EQ(d, expectedDistance) << "query " << q;
            EXPECT_FALSE(ZeroLength(line, edge));
            EXPECT_GE(t, 0.0);
            EXPECT_LE(t, 1.0);
            double a[3], b[3];
            Ends(line, edge, a, b);
            // The foot is recomputed in double and rounded to float once. The comparison is exact,
            // so a change in how the grid interpolates can show up here.
            for (int ax = 0; ax < 3; ++ax)
                EXPECT_EQ(foot[ax], static_cast<float>(a[ax] * (1.0 - t) + b[ax] * t));
        }
    }
}

TEST(CORVAEdgeGrid, ClosingEdgeAndZeroLengthEdges)
{
    // Edge 0 is the bottom, 1 has no length, 2 is the right side and 3 the top. The left side
    // exists only as closing edge 4.
    CObjPtCloud square;
    square.AddPoint(MakePt(0, 0, 0));
    square.AddPoint(MakePt(1, 0, 0));
    square.AddPoint(MakePt(1, 0, 0));   // zero-length edge 1
    square.AddPoint(MakePt(1, 1, 0));
    square.AddPoint(MakePt(0, 1, 0));
    square.ComputeBoundingBox();
    square.SetName("Curve");
    // Lies 0.1 to the left of the middle of the closing edge.
    const double nearClosing[3] = {-0.1, 0.5, 0.0};
    int edge = -1;
    double t = 0;
    float foot[3];

    std::string log;
    {
        // Must exist before the grid is built, since the constructor reports the edges it leaves
        // out.
        MonitorCapture capture;
        CORVAEdgeGrid open(&square, 0.3f, 0);
        log = capture.Text();
        // The count includes the zero-length edge, although it is not inserted.
        EXPECT_EQ(open.GetEdgeCount(), 4);
        // Without the closing edge the nearest are the corners (0, 0) of
        // edge 0 and (0, 1) of edge 3.
        const double d = open.FindNearestEdge(nearClosing, 1.0, &edge, &t, foot);
        EXPECT_NEAR(d, std::sqrt(0.01 + 0.25), 1e-6);
        EXPECT_TRUE(edge == 0 || edge == 3);
        // The corners are about 0.51 away, just beyond this limit, so the result is -1 for both
        // distance and edge.
        EXPECT_EQ(open.FindNearestEdge(nearClosing, 0.5, &edge, &t, foot), -1.0);
        EXPECT_EQ(edge, -1);
    }
    // The message uses the display name, which need not equal the name set above.
    const std::string name = square.GetDisplayName();
    EXPECT_NE(log.find("Grid insertion of " + name + ": edge 1 not inserted !"), std::string::npos) << log;
    EXPECT_NE(log.find("Grid insertion: 1 edges not inserted !"), std::string::npos) << log;

    CORVAEdgeGrid closed(&square, 0.3f, 1);
    EXPECT_EQ(closed.GetEdgeCount(), 5);
    // With the closing edge present the same limit is enough: the distance is 0.1 and the foot
    // lies halfway along the edge.
    double d = closed.FindNearestEdge(nearClosing, 0.5, &edge, &t, foot);
    EXPECT_EQ(edge, 4);   // from the last point back to point 0
    EXPECT_NEAR(d, 0.1, 1e-6);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(foot[1], 0.5f, 1e-6);

    // On an edge: distance 0 and the parameter of the foot.
    const double onEdge[3] = {0.25, 0.0, 0.0};
    d = closed.FindNearestEdge(onEdge, 0.1, &edge, &t, foot);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_NEAR(t, 0.25, 1e-12);
    // Maximum distance 0 still finds a position lying on an edge.
    EXPECT_EQ(closed.FindNearestEdge(onEdge, 0.0, &edge, &t, foot), 0.0);

    // The zero-length edge is never returned, even at its own position.
    for (const CORVAEdgeGrid::Cell& cell : closed.GetCells())
        for (int e = 0; e < cell.count; ++e)
            EXPECT_NE(closed.GetEdgeIndices()[cell.first + e], 1);
    // Both ends of the zero-length edge lie here. Its neighbours, edges 0 and 2, are just as near
    // and one of them must be returned.
    const double corner[3] = {1.0, 0.0, 0.0};
    d = closed.FindNearestEdge(corner, 0.1, &edge, &t, foot);
    EXPECT_NE(edge, 1);
    EXPECT_EQ(d, 0.0);

    const double far[3] = {5, 5, 5};
    EXPECT_EQ(closed.FindNearestEdge(far, 1.0, &edge, &t, foot), -1.0);
    EXPECT_EQ(edge, -1);
    // A negative limit finds nothing, even for a position on an edge, where a limit of 0 succeeds.
    EXPECT_EQ(closed.FindNearestEdge(onEdge, -1.0, &edge, &t, foot), -1.0);
    EXPECT_EQ(closed.FindNearestEdge(onEdge, 1e300, &edge, &t, foot), -1.0);   // unusable
    EXPECT_EQ(edge, -1);
    // Far away with a huge limit: found without walking every shell.
    const double remote[3] = {-3e6, 0.5, 0.0};
    d = closed.FindNearestEdge(remote, 1e7, &edge, &t, foot);
    EXPECT_EQ(edge, 4);
    EXPECT_NEAR(d, 3e6, 1e-3);

    // A cell size that is not positive is replaced by 1.
    CORVAEdgeGrid unit(&square, -3.0f, 0);
    EXPECT_EQ(unit.GetCellSize(), 1.0f);

    // A line without points has no edges even when closed, and a search in its grid reports no
    // result.
    CObjPtCloud empty;
    empty.ComputeBoundingBox();
    CORVAEdgeGrid none(&empty, 1.0f, 1);
    EXPECT_EQ(none.GetEdgeCount(), 0);
    EXPECT_EQ(none.FindNearestEdge(onEdge, 10.0, &edge, &t, foot), -1.0);
}

// Each edge sits in exactly the cells of its walk, the entries of a cell
// ascend, and every cell is found through its hash chain.
TEST(CORVAEdgeGrid, CellsHoldTheEdgesOfTheirWalks)
{
    CObjPtCloud line;
    RandomPolyline(line, 300, 5, 0.3f);
    CORVAEdgeGrid grid(&line, 0.4f, 1);
    // One set comes from walking each edge anew, the other from the stored cells. Equality means
    // that no cell lacks an edge and none holds an extra one.
    std::set<std::pair<Key, int>> expected, actual;
    for (int e = 0; e < grid.GetEdgeCount(); ++e) {
        double a[3], b[3];
        Ends(line, e, a, b);
        std::vector<int32_t> walk;
        grid.TraverseSegmentCells(a, b, walk);
        for (const Key& k : Triples(walk))
            expected.emplace(k, e);
    }
    int32_t first = 0;
    for (const CORVAEdgeGrid::Cell& cell : grid.GetCells()) {
        // The cells' index ranges follow each other without gaps: each begins where the counts so
        // far end.
        EXPECT_EQ(cell.first, first);
        first += cell.count;
        // Compares addresses, so the lookup must return the stored cell itself.
        EXPECT_EQ(grid.FindCell(cell.i, cell.j, cell.k), &cell);
        for (int e = 0; e < cell.count; ++e) {
            const int edge = grid.GetEdgeIndices()[cell.first + e];
            if (e > 0) {
                // Strictly ascending, which also rules out the same edge twice in a cell.
                EXPECT_LT(grid.GetEdgeIndices()[cell.first + e - 1], edge);
            }
            actual.emplace(Key(cell.i, cell.j, cell.k), edge);
        }
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(grid.FindCell(-1, 0, 0), nullptr);

    // Cell of a position: false at the first index outside, earlier ones
    // written, later ones not.
    float m[3];
    grid.GetMinCorner(m);
    int i = -9, j = -9, k = -9;
    // With cells of 0.4 the offsets 0.5, 0.9 and 0.1 give 1.25, 2.25 and 0.25, hence cell 1, 2, 0.
    const double inside[3] = {m[0] + 0.5, m[1] + 0.9, m[2] + 0.1};
    ASSERT_TRUE(grid.GetCellOfPosition(inside, &i, &j, &k));
    EXPECT_EQ(std::tie(i, j, k), std::make_tuple(1, 2, 0));
    // The value -9 marks indices that the call has not written.
    i = j = k = -9;
    const double belowY[3] = {m[0] + 0.5, m[1] - 1.0, m[2] + 0.1};
    EXPECT_FALSE(grid.GetCellOfPosition(belowY, &i, &j, &k));
    EXPECT_EQ(std::tie(i, j, k), std::make_tuple(1, -9, -9));
}

TEST(CORVAEdgeGrid, SegmentWalkStepsXBeforeYBeforeZ)
{
    CObjPtCloud box;
    box.AddPoint(MakePt(0, 0, 0));
    box.AddPoint(MakePt(3.998f, 3.998f, 3.998f));
    box.ComputeBoundingBox();
    // Positions count from the lower corner, so y = 0.999 falls exactly on the face between cells
    // 0 and 1.
    CORVAEdgeGrid grid(&box, 1.0f, 0);   // lower corner -0.001, 5 cells per axis
    int nx, ny, nz;
    grid.GetCellCounts(nx, ny, nz);
    EXPECT_EQ(nx, 5);
    std::vector<int32_t> cells;
    // Along a grid plane: a walk in x at y = 0.999 (exactly a cell face)
    // stays in the cells of one side.
    const double a[3] = {0.0, 0.999, 0.5}, b[3] = {2.5, 0.999, 0.5};
    ASSERT_EQ(grid.TraverseSegmentCells(a, b, cells), 3);
    EXPECT_EQ(Triples(cells), (std::vector<Key>{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
    // Through a corner where x, y and z planes meet: x steps first.
    cells.clear();
    // Measured from the lower corner this runs from 0.5 to 1.5 on each axis, so the three planes
    // are met at the same moment. The tie is resolved as x, then y, then z, which adds two cells
    // between the diagonal neighbours.
    const double from[3] = {0.499, 0.499, 0.499}, to[3] = {1.499, 1.499, 1.499};
    ASSERT_EQ(grid.TraverseSegmentCells(from, to, cells), 4);
    EXPECT_EQ(Triples(cells), (std::vector<Key>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
    // Backwards, and a zero-length walk.
    cells.clear();
    EXPECT_EQ(grid.TraverseSegmentCells(b, a, cells), 3);
    EXPECT_EQ(Triples(cells), (std::vector<Key>{{2, 1, 0}, {1, 1, 0}, {0, 1, 0}}));
    // Equal end points give no cell at all, not even the one that holds the point.
    EXPECT_EQ(grid.TraverseSegmentCells(a, a, cells), 0);

    // Without clipping a walk from outside yields its start cell and stops
    // at the first step that is still outside; the clipped form enters.
    cells.clear();
    // The start lies in column -5, and the first step leads to -4, still outside, so the plain
    // walk ends after one cell.
    const double outside[3] = {-5.0, 0.5, 0.5}, in[3] = {2.5, 0.5, 0.5};
    EXPECT_EQ(grid.TraverseSegmentCells(outside, in, cells), 1);
    EXPECT_EQ(Triples(cells), (std::vector<Key>{{-5, 0, 0}}));
    cells.clear();
    // Clipping moves the start to the grid's border, so the walk covers columns 0 to 2.
    EXPECT_EQ(grid.GetSegmentCells(outside, in, cells), 3);
    EXPECT_EQ(Triples(cells), (std::vector<Key>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
}

// Clipped walks of random segments (inside, crossing, passing beside the
// grid): only cells inside the grid, each once, neighbours in turn, and
// every cell that the segment's interior passes well inside the box.
TEST(CORVAEdgeGrid, SegmentCellsAreTheCellsTheSegmentCrosses)
{
    CObjPtCloud line;
    RandomPolyline(line, 100, 8, 0.3f);
    CORVAEdgeGrid grid(&line, 0.35f, 0);
    float m[3];
    grid.GetMinCorner(m);
    int n[3];
    grid.GetCellCounts(n[0], n[1], n[2]);
    const double size = grid.GetCellSize();
    double hiCorner[3];
    for (int a = 0; a < 3; ++a)
        hiCorner[a] = m[a] + n[a] * size;
    SeededRandom rnd(9);
    int beside = 0, crossing = 0;
    for (int q = 0; q < 300; ++q) {
        double s[3], e[3];
        for (int a = 0; a < 3; ++a) {
            const double span = hiCorner[a] - m[a];
            // Reaches half the grid's span beyond both sides, so segments start inside as well as
            // outside.
            s[a] = m[a] + rnd.Uniform(-0.5f, 1.5f) * span;
            e[a] = m[a] + rnd.Uniform(-0.5f, 1.5f) * span;
        }
        // Existing content must stay in front; the returned count covers the new cells alone.
        std::vector<int32_t> flat = {7, 7, 7};
        const int count = grid.GetSegmentCells(s, e, flat);
        ASSERT_EQ(flat.size(), 3u + 3u * count);
        const std::vector<Key> cells = Triples(std::vector<int32_t>(flat.begin() + 3, flat.end()));
        const std::set<Key> unique(cells.begin(), cells.end());
        EXPECT_EQ(unique.size(), cells.size()) << "query " << q;
        for (size_t c = 0; c < cells.size(); ++c) {
            const int idx[3] = {std::get<0>(cells[c]), std::get<1>(cells[c]), std::get<2>(cells[c])};
            for (int a = 0; a < 3; ++a) {
                EXPECT_GE(idx[a], 0);
                EXPECT_LT(idx[a], n[a]);
            }
            if (c > 0) {
                const int steps = std::abs(idx[0] - std::get<0>(cells[c - 1])) +
                                  std::abs(idx[1] - std::get<1>(cells[c - 1])) +
                                  std::abs(idx[2] - std::get<2>(cells[c - 1]));
                // Successive cells differ by one step on one axis, so they share a face and no
                // diagonal jump occurs.
                EXPECT_EQ(steps, 1) << "query " << q;
            }
        }
        int sampled = 0;
        // Samples the inside of the segment at 399 positions and leaves out both ends. The cell
        // under each usable sample must be part of the walk.
        for (int k = 1; k < 400; ++k) {
            const double t = k / 400.0;
            double p[3];
            bool clear = true;
            Key key;
            int idx[3];
            for (int a = 0; a < 3; ++a) {
                p[a] = s[a] + t * (e[a] - s[a]);
                const double u = (p[a] - m[a]) / size;
                idx[a] = static_cast<int>(std::floor(u));
                // Well inside the box and away from cell faces.
                if (p[a] < m[a] + 0.01 || p[a] > hiCorner[a] - 0.01 || std::fabs(u - std::round(u)) < 1e-6)
                    clear = false;
            }
            // Samples close to the box's border or to a cell face are skipped, because rounding
            // could place them in either neighbour.
            if (!clear)
                continue;
            key = Key(idx[0], idx[1], idx[2]);
            ++sampled;
            EXPECT_TRUE(unique.count(key)) << "query " << q << " t " << t;
        }
        beside += count == 0;
        crossing += sampled > 0;
    }
    // These counts keep the test from passing on random segments that all miss the grid, or that
    // all hit it.
    EXPECT_GT(beside, 10);
    EXPECT_GT(crossing, 100);
}

// In a flat closed polygon: the crossing nearest to the segment's start, as
// an exhaustive search over all edges finds it; with that edge skipped, the
// next one.
TEST(CORVAEdgeGrid, FirstCrossingInThePlaneMatchesBruteForce)
{
    CObjPtCloud polygon;
    SeededRandom shape(31);
    for (int i = 0; i < 240; ++i) {
        const double angle = 2.0 * M_PI * i / 240.0;
        // The radius varies between 3.5 and 6.5, which makes a jagged outline that a segment can
        // cross several times.
        const float r = 5.0f + shape.Uniform(-1.5f, 1.5f);
        polygon.AddPoint(
            MakePt(r * static_cast<float>(std::cos(angle)), r * static_cast<float>(std::sin(angle)), 0.0f));
    }
    polygon.ComputeBoundingBox();
    CORVAEdgeGrid grid(&polygon, 0.5f, 1);
    CORVAMathCore math;
    // Tests each edge that is not skipped and keeps the crossing nearest to the start s, with the
    // lower index on ties.
    auto brute = [&](const double* s, const double* e, const std::vector<int>& skip, double* point) {
        double dir[3] = {e[0] - s[0], e[1] - s[1], 0.0};
        math.NormalizeDouble(dir[0], dir[1], dir[2]);
        int best = -1;
        double bestD2 = 0.0;
        for (int ed = 0; ed < grid.GetEdgeCount(); ++ed) {
            if (std::find(skip.begin(), skip.end(), ed) != skip.end())
                continue;
            double a[3], b[3], hit[3];
            Ends(polygon, ed, a, b);
            double d[3] = {b[0] - a[0], b[1] - a[1], 0.0};
            math.NormalizeDouble(d[0], d[1], d[2]);
            // Turns the edge to point the same way as the segment, so that the comparison below
            // detects parallel edges in either orientation.
            if (d[0] * dir[0] + d[1] * dir[1] < 0.0) {
                d[0] = -d[0];
                d[1] = -d[1];
            }
            if (std::fabs(d[0] - dir[0]) < 1e-15 && std::fabs(d[1] - dir[1]) < 1e-15)
                continue;
            // A negative result means that the segments do not meet.
            if (math.IntersectSegments2DDouble(s, e, a, b, hit) < 0)
                continue;
            const double d2 = (hit[0] - s[0]) * (hit[0] - s[0]) + (hit[1] - s[1]) * (hit[1] - s[1]) + s[2] * s[2];
            if (best < 0 || d2 < bestD2) {
                best = ed;
                bestD2 = d2;
                point[0] = hit[0];
                point[1] = hit[1];
            }
        }
        return best;
    };
    SeededRandom rnd(32);
    int found = 0, twice = 0;
    for (int q = 0; q < 300; ++q) {
        const double s[3] = {rnd.Uniform(-9, 9), rnd.Uniform(-9, 9), 0.0};
        const double e[3] = {rnd.Uniform(-9, 9), rnd.Uniform(-9, 9), 0.0};
        std::vector<int> skip;
        // The second round passes the edge just found as the one to skip, so it asks for the next
        // crossing along the segment.
        for (int round = 0; round < 2; ++round) {
            double expectedPoint[2] = {0, 0};
            const int expected = brute(s, e, skip, expectedPoint);
            double crossing[3] = {-1, -1, -1};
            const int edge = grid.FindFirstEdgeCrossing2D(s, e, crossing, round ? &skip : nullptr);
            ASSERT_EQ(edge, expected) << "query " << q << " round " << round;
            if (edge < 0)
                break;
            // Exact equality: grid and reference must arrive at the same coordinates, not merely
            // close ones.
            EXPECT_EQ(crossing[0], expectedPoint[0]);
            EXPECT_EQ(crossing[1], expectedPoint[1]);
            EXPECT_EQ(crossing[2], 0.0);
            found += round == 0;
            twice += round == 1;
            skip.push_back(edge);
        }
    }
    EXPECT_GT(found, 100);
    EXPECT_GT(twice, 50);

    // A segment along an edge is parallel to it and does not cross it; a
    // segment beside the grid crosses nothing.
    double a[3], b[3], crossing[3];
    Ends(polygon, 10, a, b);
    // Another edge or no crossing at all is acceptable here; just the parallel edge itself is
    // ruled out.
    EXPECT_NE(grid.FindFirstEdgeCrossing2D(a, b, crossing, nullptr), 10);
    const double s[3] = {20, 20, 0}, e[3] = {30, 20, 0};
    EXPECT_EQ(grid.FindFirstEdgeCrossing2D(s, e, crossing, nullptr), -1);
}

TEST(CORVAEdgeGrid, EdgesAlongASegmentEachOnceInWalkOrder)
{
    CObjPtCloud line;
    RandomPolyline(line, 500, 14, 0.1f);
    CORVAEdgeGrid grid(&line, 0.3f, 1);
    float m[3];
    grid.GetMinCorner(m);
    // Kept across the queries, which works only if each call leaves the marks cleared.
    std::vector<bool> marks;   // grown to one bit per edge
    SeededRandom rnd(15);
    for (int q = 0; q < 100; ++q) {
        const double s[3] = {m[0] + rnd.Uniform(-2, 12), m[1] + rnd.Uniform(-2, 12), m[2] + rnd.Uniform(0, 2)};
        const double e[3] = {m[0] + rnd.Uniform(-2, 12), m[1] + rnd.Uniform(-2, 12), m[2] + rnd.Uniform(0, 2)};
        std::vector<int32_t> cells;
        const int count = grid.GetSegmentCells(s, e, cells);
        // The leading -3 is no edge index. It shows that results are appended, and it is taken off
        // again when the sizes are compared.
        std::vector<int32_t> expected = {-3};
        for (int c = 0; c < count; ++c) {
            // A walk also passes cells without edges; for these the lookup returns null.
            const CORVAEdgeGrid::Cell* cell = grid.FindCell(cells[3 * c], cells[3 * c + 1], cells[3 * c + 2]);
            if (!cell)
                continue;
            for (int k = 0; k < cell->count; ++k) {
                const int32_t edge = grid.GetEdgeIndices()[cell->first + k];
                // An edge spans several cells, so it is kept at its first appearance alone. This
                // gives the order by walk and, within a cell, by index.
                if (std::find(expected.begin(), expected.end(), edge) == expected.end())
                    expected.push_back(edge);
            }
        }
        std::vector<int32_t> out = {-3};
        EXPECT_EQ(grid.GetEdgesAlongSegment(s, e, marks, out), static_cast<int>(expected.size()) - 1);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(marks.size(), 500u);
        // A mark left set would make a later query miss that edge.
        EXPECT_EQ(std::count(marks.begin(), marks.end(), true), 0);
    }
    const double s[3] = {m[0] - 5.0, m[1] - 5.0, m[2] - 5.0}, e[3] = {m[0] - 1.0, m[1] - 7.0, m[2] - 5.0};
    std::vector<int32_t> out = {4, 5};
    // A segment that misses the grid leaves the output as it was.
    EXPECT_EQ(grid.GetEdgesAlongSegment(s, e, marks, out), 0);
    EXPECT_EQ(out, (std::vector<int32_t>{4, 5}));
}

TEST(CORVAEdgeGrid, PointsOnOppositeSides2D)
{
    CObjPtCloud line;
    line.AddPoint(MakePt(0, 0, 0));
    line.AddPoint(MakePt(1, 1, 0));
    line.ComputeBoundingBox();
    CORVAEdgeGrid grid(&line, 1.0f, 0);
    // The dividing line is y = 1, so the signed distance of a point is its y minus 1.
    const double origin[2] = {1.0, 1.0}, alongX[2] = {1.0, 0.0};
    struct Case {
        double p[2], q[2], tolerance;
        bool expected;
    };
    // With tolerance 0.5, y values 2 and 0 give 1 and -1 and count as opposite, while 1.2 gives
    // 0.2 and is too near. A distance equal to the tolerance is enough, but a point on the line
    // has no side even at tolerance 0.
    const Case cases[] = {
        {{0.0, 2.0}, {5.0, 0.0}, 0.5, true},    // above and below
        {{0.0, 2.0}, {5.0, 3.0}, 0.5, false},   // same side
        {{0.0, 1.2}, {5.0, 0.0}, 0.5, false},   // one too near
        {{0.0, 1.5}, {5.0, 0.5}, 0.5, true},    // exactly at the tolerance
        {{0.0, 1.0}, {5.0, 0.0}, 0.0, false},   // one on the line
        {{-3.0, 1.1}, {9.0, 0.9}, 0.05, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.PointsOnOppositeSides2D(origin, alongX, c.p, c.q, c.tolerance), c.expected)
            << c.p[0] << " " << c.p[1] << " / " << c.q[0] << " " << c.q[1];
        // Swapping the two points must not change the answer.
        EXPECT_EQ(grid.PointsOnOppositeSides2D(origin, alongX, c.q, c.p, c.tolerance), c.expected);
    }
}

TEST(CORVAEdgeGrid, ParallelNearestEdgeMatchesSerial)
{
    CObjPtCloud line;
    RandomPolyline(line, 2000, 40, 0.2f);
    CORVAEdgeGrid grid(&line, 0.5f, 1);
    const CORVAPt& mid = line.m_vPoints[1000];
    const int queries = 3000;
    auto run = [&](int threads) {
        std::vector<std::tuple<int, double, double, float, float, float>> answers(queries);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int q = 0; q < queries; ++q) {
            // Seeded from the query number inside the loop, so the position does not depend on
            // which thread handles it.
            SeededRandom rnd(static_cast<uint32_t>(q) + 7u);
            const double p[3] = {mid.x + rnd.Uniform(-8, 8), mid.y + rnd.Uniform(-8, 8), mid.z + rnd.Uniform(-3, 3)};
            int edge = -1;
            double t = 0.0;
            float foot[3] = {0, 0, 0};
            const double d = grid.FindNearestEdge(p, 2.0, &edge, &t, foot);
            // Each iteration writes its own slot of a vector sized beforehand, so the threads need
            // no lock. The parameter is replaced by 0 when no edge was found, which keeps the
            // comparison to defined results.
            answers[q] = std::make_tuple(edge, d, edge >= 0 ? t : 0.0, foot[0], foot[1], foot[2]);
        }
        return answers;
    };
    const auto serial = run(1);
    // The threads share one grid, so the search must not depend on state that another query
    // changes.
    EXPECT_EQ(serial, run(16));
    // More than 750 of the 3000 queries must find an edge; otherwise equal answers would prove
    // little.
    EXPECT_GT(std::count_if(serial.begin(), serial.end(), [](const auto& a) { return std::get<0>(a) >= 0; }),
              queries / 4);
}

// The debug display outlines the cell's box: 12 marker lines of width 1 and
// palette colour 7, each one cell long along one axis.
TEST(CORVAEdgeGrid, DrawCellOutlinesTheCellBox)
{
    CObjPtCloud line;
    line.AddPoint(MakePt(0, 0, 0));
    line.AddPoint(MakePt(3, 2, 1));
    line.ComputeBoundingBox();
    CORVAEdgeGrid grid(&line, 0.5f, 0);
    CORVAView view;
    grid.m_pView = &view;
    grid.DrawCell(1, 2, 0);
    ASSERT_EQ(view.GetMarkerLines().size(), 12u);
    float lo[3];
    grid.GetMinCorner(lo);
    // Cell 1, 2, 0 starts at 0.5, 1.0 and 0 from the lower corner, being index times cell size.
    const float cellLo[3] = {lo[0] + 0.5f, lo[1] + 1.0f, lo[2]};
    int perAxis[3] = {0, 0, 0};
    for (const CORVAView::MarkerLine& m : view.GetMarkerLines()) {
        EXPECT_EQ(m.lineWidth, 1.0f);
        EXPECT_EQ(m.colour, CORVAView::GetPaletteColor(7));
        int moving = -1;
        for (int a = 0; a < 3; ++a) {
            const float d = std::fabs(m.ends[3 + a] - m.ends[a]);
            if (d > 0.0f) {
                // A second axis with a difference would mean a diagonal line instead of a box
                // edge.
                EXPECT_EQ(moving, -1);
                EXPECT_NEAR(d, 0.5f, 1e-6f);
                moving = a;
            }
            // Both ends must lie on the lower or the upper face of the cell on each axis.
            for (float v : {m.ends[a], m.ends[3 + a]}) {
                EXPECT_TRUE(std::fabs(v - cellLo[a]) < 1e-6f || std::fabs(v - cellLo[a] - 0.5f) < 1e-6f);
            }
        }
        // Asserted because the value is used as an index next.
        ASSERT_GE(moving, 0);
        ++perAxis[moving];
    }
    // A box has four edges along each axis, which accounts for the 12 lines.
    EXPECT_EQ(perAxis[0], 4);
    EXPECT_EQ(perAxis[1], 4);
    EXPECT_EQ(perAxis[2], 4);

    // Without a view nothing is drawn and nothing fails.
    grid.m_pView = nullptr;
    grid.DrawCell(0, 0, 0);
}
