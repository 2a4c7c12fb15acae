// Band meshing between polylines: pairing, strip building, the closed start
// pairs, three polylines, limits, and results independent of the thread count.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
using Path = std::vector<int32_t>;

constexpr float TwoPi = 6.2831853f;

CORVAPt Point(float x, float y, float z, int32_t tag = 0, uint32_t colour = CORVAPt::DefaultColour)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    p.colour = colour;
    return p;
}

// n points on a circle in the plane z, counter-clockwise seen from +z, the
// first at angle `phase`; tags tagBase + k, colours distinct per point.
CObjPtCloud Circle(int n, float radius, float z = 0.0f, float phase = 0.0f, int32_t tagBase = 0)
{
    CObjPtCloud cloud;
    // The first point is not repeated at the end. Code that needs a closed loop must join point n
    // - 1 back to point 0 itself.
    for (int k = 0; k < n; ++k) {
        const float t = phase + TwoPi * static_cast<float>(k) / static_cast<float>(n);
        cloud.AddPoint(Point(radius * std::cos(t), radius * std::sin(t), z, tagBase + k,
                             0x00100000u + static_cast<uint32_t>(tagBase + k)));
    }
    return cloud;
}

// n points along +x from x0 with the given spacing, at height y.
CObjPtCloud Row(int n, float y, float spacing = 1.0f, float x0 = 0.0f, int32_t tagBase = 0)
{
    CObjPtCloud cloud;
    for (int k = 0; k < n; ++k)
        cloud.AddPoint(Point(x0 + spacing * static_cast<float>(k), y, 0.0f, tagBase + k));
    return cloud;
}

// A wobbly closed loop: radius varied by seeded random draws.
CObjPtCloud NoisyLoop(int n, float radius, float z, int seed)
{
    CORVARandom random(1000, seed);
    CObjPtCloud cloud;
    for (int k = 0; k < n; ++k) {
        const float t = TwoPi * static_cast<float>(k) / static_cast<float>(n);
        // Radius and height take their draws in separate statements, so their order in the random
        // sequence is fixed and a seed gives the same loop each time.
        const float r = radius * (1.0f + 0.1f * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f));
        const float h = z + 0.3f * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
        cloud.AddPoint(Point(r * std::cos(t), 0.8f * r * std::sin(t), h, k));
    }
    return cloud;
}

// Points scattered without any order in space, so neighbours along the polyline need not be close.
// That gives the pairing costs with no regular pattern to lean on.
CObjPtCloud RandomPolyline(int n, int seed)
{
    CORVARandom random(1000, seed);
    CObjPtCloud cloud;
    for (int k = 0; k < n; ++k)
        cloud.AddPoint(Point(static_cast<float>(random.Draw()) / 100.0f, static_cast<float>(random.Draw()) / 100.0f,
                             static_cast<float>(random.Draw()) / 100.0f, k));
    return cloud;
}

// The coordinate differences are formed in float and then widened, so the squares and their sum
// are in double. Costs built from this are a reference for the float results, compared within a
// tolerance and not exactly.
double SquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Cost of a path as the pairing defines it: every pair but the first.
double PathCost(const CObjPtCloud& a, const CObjPtCloud& b, const Path& path)
{
    double sum = 0.0;
    // A path is a flat list a0, b0, a1, b1 and so on, so k moves by two and starting at 2 skips
    // the first pair. On a closed path the last pair repeats the first, which means that this
    // shared pair is counted once.
    for (size_t k = 2; k + 1 < path.size(); k += 2)
        sum += SquaredDistance(a.m_vPoints[static_cast<size_t>(path[k])],
                               b.m_vPoints[static_cast<size_t>(path[k + 1])]);
    return sum;
}

// The least cost over every monotone path from (0, 0) to (na - 1, nb - 1),
// by enumeration.
double BruteForceOpenCost(const CObjPtCloud& a, const CObjPtCloud& b)
{
    const int na = a.GetNumPoints(), nb = b.GetNumPoints();
    double best = std::numeric_limits<double>::infinity();
    // Each call stands at pair (i, j) and tries a step in A, then a step in B, adding the cost of
    // the pair it arrives at. The number of paths grows quickly: 7 by 7 points give 924, 10 by 8
    // give 11440, so callers must keep the polylines short.
    std::function<void(int, int, double)> walk = [&](int i, int j, double cost) {
        if (i == na - 1 && j == nb - 1) {
            best = std::min(best, cost);
            return;
        }
        if (i + 1 < na)
            walk(i + 1, j,
                 cost + SquaredDistance(a.m_vPoints[static_cast<size_t>(i + 1)], b.m_vPoints[static_cast<size_t>(j)]));
        if (j + 1 < nb)
            walk(i, j + 1,
                 cost + SquaredDistance(a.m_vPoints[static_cast<size_t>(i)], b.m_vPoints[static_cast<size_t>(j + 1)]));
    };
    // The first pair is entered at cost 0, matching the path cost above, so two single points cost
    // 0.
    walk(0, 0, 0.0);
    return best;
}

// Whether consecutive pairs differ by one step in exactly one index
// (cyclically for loops of na and nb points).
bool StepsAreSingle(const Path& path, int na, int nb, bool closed)
{
    for (size_t k = 2; k + 1 < path.size(); k += 2) {
        const int dp = path[k] - path[k - 2];
        const int dq = path[k + 1] - path[k - 1];
        // The wrap from the last index to 0 shows up as 1 - na: in a loop of 6, going from 5 to 0
        // is a difference of -5. An open path must not contain it.
        const bool stepA = (dp == 1 || (closed && dp == 1 - na)) && dq == 0;
        const bool stepB = (dq == 1 || (closed && dq == 1 - nb)) && dp == 0;
        // Equal flags mean that neither index moved by one step, or that both changed, as a
        // diagonal step would. Either breaks the rule that a step adds one new point.
        if (stepA == stepB)
            return false;
    }
    return true;
}

// Reduces triangles to their index triples, keeping triangle order and corner order, so that
// comparing two results also compares winding and sequence.
std::vector<std::array<int32_t, 3>> Corners(const CObjTriMesh& mesh)
{
    std::vector<std::array<int32_t, 3>> corners;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        corners.push_back({t.i0, t.i1, t.i2});
    return corners;
}

// ---- counts and topology ----------------------------------------------------------------

struct BandCase {
    const char* name;
    int na, nb;
    bool closed;
    // One step of the pairing gives one triangle. An open path has na + nb - 2 steps, so 5 and 8
    // points give 11; a closed one has na + nb, so 12 and 20 give 32.
    int vertices, triangles;
};

TEST(MeshBetweenPolylines, VertexAndTriangleCountsFollowThePointCounts)
{
    const BandCase cases[] = {
        {"open single points", 1, 1, false, 2, 0},
        {"open 5 and 8", 5, 8, false, 13, 11},
        {"open single point and row", 1, 6, false, 7, 5},
        {"closed 12 and 20", 12, 20, true, 32, 32},
        {"closed 30 and 30", 30, 30, true, 60, 60},
        {"closed 40 and 7", 40, 7, true, 47, 47},
        {"closed 3 and 3", 3, 3, true, 6, 6},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud a = c.closed ? Circle(c.na, 4.0f) : Row(c.na, 0.0f);
        CObjPtCloud b = c.closed ? Circle(c.nb, 7.0f, 0.5f, 0.1f, 1000) : Row(c.nb, 1.0f, 0.7f, 0.0f, 1000);
        CObjTriMesh out;
        ASSERT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(a, b, out, c.closed, 0), 0);
        EXPECT_EQ(out.GetNumPoints(), c.vertices);
        EXPECT_EQ(out.GetNumTriangles(), c.triangles);
        const MeshCheck check = CheckMesh(out);
        // Two single points have no step between them and therefore no triangle, yet both are
        // still written as vertices. That is the case where the expected number of unused vertices
        // is 2 instead of 0.
        EXPECT_EQ(check.unusedVertices, c.triangles > 0 ? 0 : c.vertices) << check.Describe();
        EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
        if (c.closed) {
            // No seam: both loops stay the band's only borders.
            EXPECT_TRUE(check.noDegenerate && check.vertexManifold) << check.Describe();
            EXPECT_EQ(check.boundaryEdges, c.na + c.nb) << check.Describe();
        }
        EXPECT_NE(out.GetMeshEdges(), nullptr);
    }
}

// A loop of one point steps from that point to itself, which would give a triangle with two equal
// corners. That step is left out, so 1 and 9 points give 9 triangles instead of 10, and the rim's
// 9 edges are the sole border.
TEST(MeshBetweenPolylines, ClosedLoopAroundOnePointGivesAFanWithoutDegenerateTriangles)
{
    CObjPtCloud apex;
    apex.AddPoint(Point(0.0f, 0.0f, 2.0f, 77));
    CObjPtCloud rim = Circle(9, 3.0f);
    CObjTriMesh out;
    ASSERT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(apex, rim, out, 1, 0), 0);
    EXPECT_EQ(out.GetNumPoints(), 10);
    EXPECT_EQ(out.GetNumTriangles(), 9);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.vertexManifold) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 9);
}

// ---- the pairing ------------------------------------------------------------------------------

TEST(FindOpenCorrespondence, OnTheDiagonalTheTieGoesToTheStepInB)
{
    CObjPtCloud a = Row(5, 0.0f);
    CObjPtCloud b = Row(5, 0.0f);
    CORVAMeshingStructured meshing;
    CORVAMeshingStructured::CCostMatrix matrix(5, 5);
    Path path{9, 9};   // pairs are appended after what the path holds
    // Of the nine pairs, five join equal points at cost 0 and four are one unit apart, which gives
    // 4. Small whole numbers are exact in float, so the comparison needs no tolerance.
    EXPECT_EQ(meshing.FindOpenCorrespondence(a, b, matrix, path), 4.0f);
    EXPECT_EQ(path, (Path{9, 9, 0, 0, 1, 0, 1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 4, 3, 4, 4}));
    // Pair (2, 2) can be reached from (1, 2) or (2, 1), both at cost 2. The tie goes to the step
    // in B, so the predecessor stored is (2, 1).
    EXPECT_EQ(matrix.At(2, 2).predA, 2);
    EXPECT_EQ(matrix.At(2, 2).predB, 1);

    CObjTriMesh out;
    // The two rows coincide, so all the triangles have zero area. They are built all the same,
    // because the strip follows the pairing's steps and not the shape of the triangles.
    ASSERT_EQ(meshing.MeshBetweenPolylines(a, b, out, 0, 0), 0);
    // Vertices in order of first use: A0, B0, A1, B1, A2 ...
    EXPECT_EQ(Corners(out),
              (std::vector<std::array<int32_t, 3>>{
                  {0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}, {4, 5, 6}, {6, 5, 7}, {6, 7, 8}, {8, 7, 9}}));
}

TEST(FindOpenCorrespondence, FindsTheLeastCostOfAllMonotonePaths)
{
    const int sizes[][2] = {{1, 4}, {4, 1}, {2, 2}, {3, 5}, {6, 4}, {7, 7}, {5, 9}};
    int seed = 11;
    for (const auto& s : sizes) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " seed " << seed);
            CObjPtCloud a = RandomPolyline(s[0], seed++);
            CObjPtCloud b = RandomPolyline(s[1], seed++);
            CORVAMeshingStructured::CCostMatrix matrix(s[0], s[1]);
            Path path;
            const float cost = CORVAMeshingStructured().FindOpenCorrespondence(a, b, matrix, path);
            const double best = BruteForceOpenCost(a, b);
            // The tolerance grows with the cost because the pairing adds up in float while the
            // enumeration adds in double.
            EXPECT_NEAR(cost, best, 1e-5 * (1.0 + best));
            // The reported cost alone would not show that the traced path is the one that was
            // priced, so the path is priced again from its own pairs.
            EXPECT_NEAR(PathCost(a, b, path), best, 1e-5 * (1.0 + best));
            // Each step advances one index by one, so the length does not depend on the route: 3
            // and 5 points give 7 pairs, or 14 numbers.
            ASSERT_EQ(path.size(), static_cast<size_t>(2 * (s[0] + s[1] - 1)));
            EXPECT_EQ(path.front(), 0);
            EXPECT_EQ(path[path.size() - 2], s[0] - 1);
            EXPECT_EQ(path.back(), s[1] - 1);
            EXPECT_TRUE(StepsAreSingle(path, s[0], s[1], false));
        }
    }
}

// The recurrence as it reads, row by row, in the same single-precision steps.
CORVAMeshingStructured::CCostMatrix RowByRowMatrix(const CObjPtCloud& a, const CObjPtCloud& b)
{
    const int na = a.GetNumPoints(), nb = b.GetNumPoints();
    CORVAMeshingStructured::CCostMatrix m(na, nb);
    // The operations stay in float and in this order because the result is compared by bits.
    // Widening to double or regrouping the sum could change the last digit and make equal pairings
    // look different.
    auto d = [&](int i, int j) {
        const CORVAPt &p = a.m_vPoints[static_cast<size_t>(i)], &q = b.m_vPoints[static_cast<size_t>(j)];
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return std::max(dx * dx + dy * dy + dz * dz, 0.0f);
    };
    // The predecessor -1, -1 marks the start of the path. Its cost is 0 because the first pair is
    // not charged.
    m.At(0, 0) = {0.0f, -1, -1};
    // With a single point of B in use there is one way to arrive, from the row before, so costs
    // simply add up down the column. The first row below does the same along B.
    for (int i = 1; i < na; ++i)
        m.At(i, 0) = {m.At(i - 1, 0).cost + d(i, 0), static_cast<int16_t>(i - 1), 0};
    for (int j = 1; j < nb; ++j)
        m.At(0, j) = {m.At(0, j - 1).cost + d(0, j), 0, static_cast<int16_t>(j - 1)};
    for (int i = 1; i < na; ++i)
        for (int j = 1; j < nb; ++j) {
            // Both candidates add the same distance for the pair reached, so the choice rests on
            // the two neighbours' accumulated costs. Both neighbours must already be filled, which
            // the row-by-row order provides.
            const float viaA = m.At(i - 1, j).cost + d(i, j);
            const float viaB = m.At(i, j - 1).cost + d(i, j);
            // The step in A is taken when it is strictly cheaper, so a tie goes to B. Changing the
            // comparison to "not less" would give equal costs but different predecessors, and so
            // different triangles.
            m.At(i, j) = viaB > viaA ? CORVAMeshingStructured::CCostMatrix::Entry{viaA, static_cast<int16_t>(i - 1),
                                                                                  static_cast<int16_t>(j)}
                                     : CORVAMeshingStructured::CCostMatrix::Entry{viaB, static_cast<int16_t>(i),
                                                                                  static_cast<int16_t>(j - 1)};
        }
    return m;
}

TEST(FindOpenCorrespondence, MatrixEqualsTheRowByRowRecurrenceBitForBitWithEitherKernel)
{
    // Sizes around the column groups of the vector kernels (8 and 16
    // columns), single rows and columns, and rows shorter than a group.
    const int sizes[][2] = {{37, 53}, {16, 17}, {1, 40}, {40, 1}, {2, 33}, {5, 18}, {200, 129}, {9, 9}};
    int seed = 40;
    for (bool baseline : {false, true}) {
        // The kernel choice is set through a free function and outlasts this mesher, so it is put
        // back after the loop. The checks in the loop do not end the test early, which keeps that
        // last call reachable.
        orvena::mesh::UseBaselinePairingKernel(baseline);
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << (baseline ? " baseline" : ""));
            CObjPtCloud a = RandomPolyline(s[0], seed++);
            CObjPtCloud b = RandomPolyline(s[1], seed++);
            CORVAMeshingStructured::CCostMatrix matrix(s[0], s[1]);
            Path path;
            CORVAMeshingStructured().FindOpenCorrespondence(a, b, matrix, path);
            const CORVAMeshingStructured::CCostMatrix expected = RowByRowMatrix(a, b);
            int differing = 0;
            for (size_t k = 0; k < expected.m_vEntries.size(); ++k) {
                const auto &x = matrix.m_vEntries[k], &y = expected.m_vEntries[k];
                // Comparing bytes is stricter than comparing values: it tells 0 from -0, which ==
                // treats as equal. Mismatches are added up, so a broken kernel gives one failure
                // per size and not one for each of up to 25800 entries.
                differing += std::memcmp(&x.cost, &y.cost, sizeof(float)) != 0 || x.predA != y.predA ||
                             x.predB != y.predB;
            }
            EXPECT_EQ(differing, 0);
        }
    }
    orvena::mesh::UseBaselinePairingKernel(false);
}

TEST(CCostMatrix, ANewMatrixIsSetEvenOnAReusedBlockAndReleasedBlocksAreKeptUpToTheCap)
{
    using Matrix = CORVAMeshingStructured::CCostMatrix;
    // Blocks released by earlier tests may already be in the pool, so the checks are made relative
    // to this starting figure.
    const size_t before = Matrix::PooledBytes();
    {
        Matrix m(1000, 1100);   // 8.4 MB: a pooled size
        // Fills the block with values that no new matrix holds, so that leftovers would show up if
        // the block were handed out again without being set.
        for (auto& e : m.m_vEntries)
            e = {7.0f, 3, 4};
    }
    const size_t kept = Matrix::PooledBytes();
    // 1,100,000 entries of 8 bytes, a float cost and two 16-bit predecessors, make 8,800,000 bytes
    // that stay with the pool once the matrix is gone.
    EXPECT_GE(kept, before + 1000u * 1100u * 8u);
    {
        Matrix m(1000, 1100);
        EXPECT_EQ(Matrix::PooledBytes(), before);   // the released block serves again
        int unset = 0;
        // A new entry has cost -1 and predecessors 0, 0. A leftover 7, 3, 4 would be counted here.
        for (const auto& e : m.m_vEntries)
            unset += e.cost != -1.0f || e.predA != 0 || e.predB != 0;
        EXPECT_EQ(unset, 0);
        EXPECT_EQ(m.At(999, 1099).cost, -1.0f);
    }
    {
        // Small matrices never enter the pool.
        Matrix small(10, 10);
    }
    // The large block returned to the pool when the second matrix left its scope, and the 10 by 10
    // matrix added nothing, so the figure is the same as after the first release.
    EXPECT_EQ(Matrix::PooledBytes(), kept);
    EXPECT_LE(Matrix::PooledBytes(), Matrix::PoolBytes);
}

TEST(FindClosedCorrespondence, TriesEveryPointUpToTwentyElseTwentyEvenlySpacedStarts)
{
    struct StartCase {
        int count;
        std::vector<int> starts;
    };
    const StartCase cases[] = {
        {1, {0}},
        {3, {0, 1, 2}},
        {20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {30, {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 23, 24, 26, 27, 29}},
        {2000,
         {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900}},
    };
    // Above 20 points, start k is k * count / 20 with halves rounded up. For 21 points k = 9 gives
    // 9.45 and becomes 9, while k = 10 gives 10.5 and becomes 11, so index 10 is skipped.
    for (const StartCase& c : cases)
        EXPECT_EQ(CORVAMeshingStructured::ClosedStartIndices(c.count), c.starts) << c.count << " points";
    EXPECT_TRUE(CORVAMeshingStructured::ClosedStartIndices(0).empty());

    // The pairing reports the starts it tried, with the nearest point of B.
    LogCapture log;
    CORVAMeshingStructured meshing;
    meshing.m_pMonitor = log.Monitor();
    CObjPtCloud a = Circle(30, 4.0f);
    CObjPtCloud b = Circle(30, 5.0f);
    Path path;
    ASSERT_GE(meshing.FindClosedCorrespondence(a, b, path), 0.0f);
    // The matrix has 31 rows and columns for 30 points, because an opened loop repeats its start
    // point at the end. At 8 bytes an entry, 961 entries take 7688 bytes.
    EXPECT_TRUE(log.Contains("Matrix entries = 31 x 31 = 961, size = 0.007 MB\n"));
    // Candidates are numbered from 0, so pair 1 is the second start, index 2 of the list for 30
    // points. Both circles have their points at the same angles, so the nearest point of B has the
    // same index.
    EXPECT_TRUE(log.Contains("Pair 1, shift = 2,2, cost = "));
    EXPECT_TRUE(log.Contains("Pair 19, shift = 29,29, cost = "));
    EXPECT_FALSE(log.Contains("Pair 20,"));
}

TEST(FindClosedCorrespondence, PathRunsRoundBothLoopsFromTheCheapestStart)
{
    int seed = 5;
    for (const auto& s : {std::array<int, 2>{4, 6}, {7, 5}, {9, 9}, {25, 6}}) {
        SCOPED_TRACE(testing::Message() << s[0] << " and " << s[1]);
        CObjPtCloud a = RandomPolyline(s[0], seed++);
        CObjPtCloud b = RandomPolyline(s[1], seed++);
        Path path;
        const float cost = CORVAMeshingStructured().FindClosedCorrespondence(a, b, path);
        // Going round both loops takes na + nb steps, and the pair reached last is the starting
        // pair again. For 4 and 6 points that is 11 pairs, or 22 numbers.
        ASSERT_EQ(path.size(), static_cast<size_t>(2 * (s[0] + s[1] + 1)));
        EXPECT_EQ(path[0], path[path.size() - 2]);
        EXPECT_EQ(path[1], path.back());
        EXPECT_TRUE(StepsAreSingle(path, s[0], s[1], true));

        // The best of the start pairs, each paired by enumeration over the
        // loops opened at that pair.
        double best = std::numeric_limits<double>::infinity();
        for (int start : CORVAMeshingStructured::ClosedStartIndices(s[0])) {
            int nearest = 0;
            for (int q = 1; q < s[1]; ++q)
                if (SquaredDistance(a.m_vPoints[start], b.m_vPoints[q]) <
                    SquaredDistance(a.m_vPoints[start], b.m_vPoints[nearest]))
                    nearest = q;
            CObjPtCloud openA, openB;
            // Running to s[0] inclusive adds the start point a second time, which turns the loop
            // into an open polyline that ends where it began.
            for (int k = 0; k <= s[0]; ++k)
                openA.AddPoint(a.m_vPoints[static_cast<size_t>((start + k) % s[0])]);
            for (int k = 0; k <= s[1]; ++k)
                openB.AddPoint(b.m_vPoints[static_cast<size_t>((nearest + k) % s[1])]);
            // Enumeration is limited to small loops. The sizes 9 and 9, and 25 and 6, exceed the
            // limit, so best stays infinite for them and the comparison below is skipped; their
            // paths are still checked for shape and cost.
            if (s[0] + s[1] <= 16)
                best = std::min(best, BruteForceOpenCost(openA, openB));
        }
        if (std::isfinite(best)) {
            EXPECT_NEAR(cost, best, 1e-5 * (1.0 + best));
        }
        EXPECT_NEAR(PathCost(a, b, path), cost, 1e-4 * (1.0 + cost));
    }
}

TEST(FindClosedCorrespondence, EqualCandidatesGoToTheLowestStartForAnyThreadCount)
{
    // Every point of A at one place: all ten starts cost exactly the same.
    CObjPtCloud a;
    // Coinciding points share one nearest point of B, so each start opens the same problem and
    // gives the same cost.
    for (int k = 0; k < 10; ++k)
        a.AddPoint(Point(0.0f, 0.0f, 1.0f, 500 + k));
    CObjPtCloud b = NoisyLoop(600, 3.0f, 0.0f, 3);
    for (int threads : {1, 3, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        // Threads may finish in a different order from run to run, so the result is checked
        // several times for each count. The lowest start has to win whichever candidate is ready
        // first.
        for (int repeat = 0; repeat < 5; ++repeat) {
            LogCapture log;
            CORVAMeshingStructured meshing;
            meshing.m_pMonitor = log.Monitor();
            Path path;
            ASSERT_GE(meshing.FindClosedCorrespondence(a, b, path), 0.0f);
            EXPECT_EQ(path[0], 0) << threads << " threads";
            EXPECT_TRUE(log.Contains("Shift = 0,")) << log.Text();
        }
    }
    // Passing 0 drops the fixed thread count, which would otherwise carry over into later tests.
    orvena::objects::SetMeshLoopThreadOverride(0);
}

TEST(FindClosedCorrespondenceAllShifts, PairsARotatedCopyAtItsRotationAtTheLeastCost)
{
    for (int shift : {0, 1, 4, 5}) {
        SCOPED_TRACE(shift);
        CObjPtCloud a = NoisyLoop(6, 2.0f, 0.0f, 9);
        CObjPtCloud b;
        // Places point 0 of A at index shift of B: with shift 4, b[4] takes a[(4 + 6 - 4) % 6],
        // which is a[0]. Adding 6 keeps the left side of the remainder from going negative.
        for (int k = 0; k < 6; ++k)
            b.AddPoint(a.m_vPoints[static_cast<size_t>((k + 6 - shift) % 6)]);
        LogCapture log;
        CORVAMeshingStructured meshing;
        meshing.m_pMonitor = log.Monitor();
        Path path;
        const float cost = meshing.FindClosedCorrespondenceAllShifts(a, b, path);
        // Without diagonal steps the rotation one ahead of the copy costs
        // the same: its pairs too alternate between one point and two neighbours.
        EXPECT_TRUE(log.Contains("Shift = " + std::to_string(shift) + ", cost = ") ||
                    log.Contains("Shift = " + std::to_string((shift + 1) % 6) + ", cost = "))
            << log.Text();
        ASSERT_EQ(path.size(), 2u * 13u);
        EXPECT_TRUE(StepsAreSingle(path, 6, 6, true));
        // A is opened at its point 0 for each candidate, and the rotation is applied to B alone.
        EXPECT_EQ(path[0], 0);
        EXPECT_EQ(path[0], path[path.size() - 2]);
        EXPECT_EQ(path[1], path.back());

        double best = std::numeric_limits<double>::infinity();
        // Tries the six openings of B against A opened at 0, each as 7 by 7 points. The least of
        // them is what the search over all shifts must reach, whichever of two equal shifts it
        // reports.
        for (int s = 0; s < 6; ++s) {
            CObjPtCloud openA, openB;
            for (int k = 0; k <= 6; ++k) {
                openA.AddPoint(a.m_vPoints[static_cast<size_t>(k % 6)]);
                openB.AddPoint(b.m_vPoints[static_cast<size_t>((s + k) % 6)]);
            }
            best = std::min(best, BruteForceOpenCost(openA, openB));
        }
        EXPECT_NEAR(cost, best, 1e-5 * (1.0 + best));
    }
}

// ---- the strip ----------------------------------------------------------------------------------

TEST(MeshBetweenPolylines, TrianglesFaceAlongDirectionAToBCrossTraversal)
{
    // The clouds are held by value and the table is not const, because meshing writes tangents
    // into the normals of its inputs.
    struct OrientationCase {
        const char* name;
        CObjPtCloud a, b;
        bool closed;
        float nz;
    };
    // In the first case A to B is +y and the traversal is +x, and y cross x is -z. For the inner
    // loop, outward cross counter-clockwise gives +z. Swapping A and B flips the sign.
    OrientationCase cases[] = {
        {"A at y = 0, B at y = 1, both along +x", Row(6, 0.0f), Row(9, 1.0f, 0.6f), false, -1.0f},
        {"B at y = 0, A at y = 1", Row(9, 1.0f, 0.6f), Row(6, 0.0f), false, 1.0f},
        {"inner loop A, outer B, counter-clockwise", Circle(16, 2.0f), Circle(24, 4.0f), true, 1.0f},
        {"outer loop A, inner B", Circle(24, 4.0f), Circle(16, 2.0f), true, -1.0f},
    };
    for (OrientationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh out;
        ASSERT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(c.a, c.b, out, c.closed, 0), 0);
        ASSERT_GT(out.GetNumTriangles(), 0);
        for (const CORVAMeshTri& t : out.m_vTriangles)
            EXPECT_NEAR(t.nz, c.nz, 1e-5f);
        // The tangents written to the inputs lie in the plane and have nz = 0. A vertex normal of
        // 1 or -1 therefore comes from the finished triangles and is not copied from the input
        // point.
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_NEAR(p.nz, c.nz, 1e-5f);
    }
}

TEST(MeshBetweenPolylines, InputNormalsBecomeUnitTangentsAndVerticesCopyThePoints)
{
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        CObjPtCloud a = Circle(11, 3.0f, 0.0f, 0.0f, 100);
        CObjPtCloud b = NoisyLoop(17, 5.0f, 1.0f, 4);
        for (CORVAPt& p : b.m_vPoints)
            p.colour = 0x00ABCDEFu;
        CObjTriMesh out;
        ASSERT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(a, b, out, closed, 0), 0);
        for (CObjPtCloud* cloud : {&a, &b}) {
            const int n = cloud->GetNumPoints();
            for (int k = 0; k < n; ++k) {
                const CORVAPt& p = cloud->m_vPoints[static_cast<size_t>(k)];
                // The tangent runs from the previous point to the next one. A closed loop wraps,
                // so point 0 uses points n - 1 and 1; an open one clamps at its ends, so point 0
                // uses itself and point 1.
                const CORVAPt& next =
                    cloud->m_vPoints[static_cast<size_t>(closed ? (k + 1) % n : std::min(k + 1, n - 1))];
                const CORVAPt& prev =
                    cloud->m_vPoints[static_cast<size_t>(closed ? (k + n - 1) % n : std::max(k - 1, 0))];
                const double tx = next.x - prev.x, ty = next.y - prev.y, tz = next.z - prev.z;
                const double length = std::sqrt(tx * tx + ty * ty + tz * tz);
                EXPECT_NEAR(p.nx, tx / length, 1e-6);
                EXPECT_NEAR(p.ny, ty / length, 1e-6);
                EXPECT_NEAR(p.nz, tz / length, 1e-6);
            }
        }
        // Each vertex is a point of A (tags 100..110) or of B (tags 0..16)
        // with its colour, and each point appears once.
        std::vector<int> seenA(11, 0), seenB(17, 0);
        for (int v = 0; v < out.GetNumPoints(); ++v) {
            const CORVAPt& p = out.m_vPoints[static_cast<size_t>(v)];
            // The tag ranges do not overlap, so the tag alone tells which polyline a vertex came
            // from and at which index, whatever order the strip wrote them in.
            const bool ofA = p.tag >= 100;
            const CORVAPt& source = ofA ? a.m_vPoints[static_cast<size_t>(p.tag - 100)]
                                        : b.m_vPoints[static_cast<size_t>(p.tag)];
            ++(ofA ? seenA[static_cast<size_t>(p.tag - 100)] : seenB[static_cast<size_t>(p.tag)]);
            EXPECT_EQ(p.colour, source.colour);
            EXPECT_EQ(p.x, source.x);
            EXPECT_EQ(p.y, source.y);
            EXPECT_EQ(p.z, source.z);
        }
        EXPECT_EQ(seenA, std::vector<int>(11, 1));
        EXPECT_EQ(seenB, std::vector<int>(17, 1));
        for (const CORVAMeshTri& t : out.m_vTriangles)
            EXPECT_EQ(t.tag, 0);
    }
}

TEST(MeshBetweenPolylines, RefusesEmptyOversizedAndNonFinitePolylinesLeavingEverythingAsItWas)
{
    struct LimitCase {
        const char* name;
        int na, nb;
        bool closed;
        bool poison;
        int result;
    };
    // A closed loop is opened by repeating one point, so it reaches the size limit one point
    // earlier: 32766 points become 32767, the largest open polyline accepted here.
    const LimitCase cases[] = {
        {"empty A", 0, 5, false, false, -1},
        {"empty B closed", 5, 0, true, false, -1},
        {"open at the limit", 32767, 1, false, false, 0},
        {"open above the limit", 32768, 1, false, false, -1},
        {"closed at the limit", 1, 32766, true, false, 0},
        {"closed above the limit", 1, 32767, true, false, -1},
        {"not a number in A", 6, 6, true, true, -1},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud a = Row(c.na, 0.0f, 0.01f);
        CObjPtCloud b = Row(c.nb, 1.0f, 0.01f);
        if (c.poison)
            a.m_vPoints[3].y = std::numeric_limits<float>::quiet_NaN();
        for (CObjPtCloud* cloud : {&a, &b})
            for (CORVAPt& p : cloud->m_vPoints)
                p.nz = 2.0f;
        CObjTriMesh out;
        // The output starts with one vertex, so the count tells an untouched mesh from one that
        // was cleared.
        out.AddVertex(Point(9.0f, 9.0f, 9.0f));
        EXPECT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(a, b, out, c.closed, 0), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out.GetNumPoints(), 1 + c.na + c.nb);
            EXPECT_EQ(out.GetNumTriangles(), c.na + c.nb - (c.closed ? 1 : 2));   // the fan round one point
            continue;
        }
        EXPECT_EQ(out.GetNumPoints(), 1);
        EXPECT_EQ(out.GetNumTriangles(), 0);
        Path path;
        if (c.closed) {
            EXPECT_EQ(CORVAMeshingStructured().FindClosedCorrespondence(a, b, path), -1.0f);
        } else if (c.na <= 32768 && c.nb <= 32768) {
            // The matrix gets at least one row and column even when the polyline is empty, so the
            // refusal under test comes from the pairing and not from building the matrix.
            CORVAMeshingStructured::CCostMatrix matrix(std::max(c.na, 1), std::max(c.nb, 1));
            EXPECT_EQ(CORVAMeshingStructured().FindOpenCorrespondence(a, b, matrix, path), -1.0f);
        }
        EXPECT_TRUE(path.empty());
        for (const CObjPtCloud* cloud : {&a, &b})
            for (const CORVAPt& p : cloud->m_vPoints)
                EXPECT_EQ(p.nz, 2.0f);
    }
}

TEST(MeshBetweenPolylines, AppendsAfterVerticesTheOutputAlreadyHolds)
{
    CObjPtCloud a = Circle(8, 1.0f), b = Circle(8, 2.0f);
    CObjTriMesh out = MakeTetrahedron();
    ASSERT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(a, b, out, 1, 0), 0);
    EXPECT_EQ(out.GetNumPoints(), 4 + 16);
    EXPECT_EQ(out.GetNumTriangles(), 4 + 16);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold && check.noDegenerate) << check.Describe();
    // The tetrahedron is closed and adds no border, so the two loops of 8 make up all 16 edges. A
    // band that used the old vertices by mistake would change this count or break the manifold
    // checks.
    EXPECT_EQ(check.boundaryEdges, 16);
}

TEST(MeshBetweenPolylines, SameBandForOneAndSixteenThreads)
{
    CObjPtCloud a = NoisyLoop(300, 5.0f, 0.0f, 21);
    CObjPtCloud b = NoisyLoop(410, 7.0f, 2.0f, 22);
    std::vector<CObjTriMesh> results(2);
    const int threads[] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        ASSERT_EQ(CORVAMeshingStructured().MeshBetweenPolylines(a, b, results[static_cast<size_t>(k)], 1, 0), 0);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    // Equal index triples are not enough, since the same numbers could stand for different points.
    // The tags compared below hold each point's index in its loop, which ties the vertices to
    // their sources as well.
    EXPECT_EQ(Corners(results[0]), Corners(results[1]));
    ASSERT_EQ(results[0].GetNumPoints(), results[1].GetNumPoints());
    for (int v = 0; v < results[0].GetNumPoints(); ++v)
        EXPECT_EQ(results[0].m_vPoints[static_cast<size_t>(v)].tag, results[1].m_vPoints[static_cast<size_t>(v)].tag);
    const MeshCheck check = CheckMesh(results[0]);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold && check.noDegenerate) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 710);
}

// ---- three and more polylines ----------------------------------------------------------------

TEST(MeshThreePolylines, TheMiddlePolylineIsSharedByBothBands)
{
    CObjPtCloud a = Circle(10, 2.0f, 0.0f, 0.0f, 100);
    CObjPtCloud b = Circle(14, 4.0f, 0.2f, 0.1f, 200);
    CObjPtCloud c = Circle(21, 6.0f, 0.4f, 0.2f, 300);
    CObjTriMesh out;
    ASSERT_EQ(CORVAMeshingStructured().MeshThreePolylines(a, b, c, out, 1), 0);
    EXPECT_EQ(out.GetNumPoints(), 10 + 14 + 21);
    // The middle loop counts in both bands but its 14 vertices are written once. Its edges each
    // have a triangle on either side, so the border is left with the 10 and 21 edges of the outer
    // loops.
    EXPECT_EQ(out.GetNumTriangles(), (10 + 14) + (14 + 21));
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold && check.noDegenerate) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 10 + 21);
    EXPECT_NE(out.GetMeshEdges(), nullptr);

    // The inputs keep their tags; the vertices carry them too, each once.
    std::vector<int> seen(400, 0);
    for (const CORVAPt& p : out.m_vPoints)
        ++seen[static_cast<size_t>(p.tag)];
    for (const CObjPtCloud* cloud : {&a, &b, &c})
        for (int k = 0; k < cloud->GetNumPoints(); ++k) {
            EXPECT_EQ(cloud->m_vPoints[static_cast<size_t>(k)].tag, cloud == &a   ? 100 + k
                                                                    : cloud == &b ? 200 + k
                                                                                  : 300 + k);
            EXPECT_EQ(seen[static_cast<size_t>(cloud->m_vPoints[static_cast<size_t>(k)].tag)], 1);
        }
}

// An empty polyline in first place makes the first band fail, and in last place the second. In
// both cases the call returns -1, and the tags of the polylines that were given must be as before.
TEST(MeshThreePolylines, AFailingBandRestoresTheTags)
{
    CObjPtCloud a = Circle(10, 2.0f, 0.0f, 0.0f, 100);
    CObjPtCloud b = Circle(14, 4.0f, 0.2f, 0.1f, 200);
    CObjPtCloud empty;
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        CObjTriMesh out;
        const int result = failing == 1 ? CORVAMeshingStructured().MeshThreePolylines(empty, a, b, out, 1)
                                        : CORVAMeshingStructured().MeshThreePolylines(a, b, empty, out, 1);
        EXPECT_EQ(result, -1);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(a.m_vPoints[static_cast<size_t>(k)].tag, 100 + k);
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ(b.m_vPoints[static_cast<size_t>(k)].tag, 200 + k);
        // The second band failing leaves the first one, with its points' tags.
        EXPECT_EQ(out.GetNumTriangles(), failing == 1 ? 0 : 24);
        // The first band has 24 vertices, so an output index left behind in a tag would be below
        // 24, while the original tags start at 100.
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_GE(p.tag, 100);
    }
}

TEST(MeshPolylines, TwoOrThreePolylinesOnlyAndSequencesOfAnyLength)
{
    CObjPtCloud a = Circle(10, 2.0f), b = Circle(14, 4.0f, 0.2f), c = Circle(21, 6.0f, 0.4f), d = Circle(9, 8.0f, 0.6f);
    struct CountCase {
        std::vector<CObjPtCloud*> polylines;
        int result, triangles;
    };
    // Two polylines give 10 + 14 = 24 triangles, and a third adds 14 + 21 for 59. One or four are
    // refused and write nothing; longer rows go through the sequence call below.
    const CountCase cases[] = {{{&a}, -1, 0}, {{&a, &b}, 0, 24}, {{&a, &b, &c}, 0, 59}, {{&a, &b, &c, &d}, -1, 0}};
    for (const CountCase& k : cases) {
        CObjTriMesh out;
        EXPECT_EQ(CORVAMeshingStructured().MeshPolylines(k.polylines, out, 1), k.result) << k.polylines.size();
        EXPECT_EQ(out.GetNumTriangles(), k.triangles);
    }

    CObjTriMesh sequence;
    ASSERT_EQ(CORVAMeshingStructured().MeshPolylineSequence({&a, &b, &c, &d}, sequence, 1, 0), 0);
    EXPECT_EQ(sequence.GetNumPoints(), 10 + 14 + 21 + 9);
    // Each neighbouring pair gives one closed band: 10 + 14, 14 + 21 and 21 + 9 triangles.
    EXPECT_EQ(sequence.GetNumTriangles(), 24 + 35 + 30);
    const MeshCheck check = CheckMesh(sequence);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold && check.noDegenerate) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 10 + 9);
    // The first band fills indices 0 to 23 with the points of a and b, so the next new vertex is
    // 24. Unlike the call for three polylines, this one does not give the old tags back, so
    // callers that need them must save them.
    EXPECT_EQ(c.m_vPoints[0].tag, 24);   // each point's output index is left in its tag

    CObjPtCloud empty;
    CObjTriMesh untouched;
    EXPECT_EQ(CORVAMeshingStructured().MeshPolylineSequence({&a, &b, &empty}, untouched, 1, 0), -1);
    // The first two polylines could have been joined, yet nothing is written. An empty member
    // refuses the whole sequence, whereas the call for three polylines keeps its first band when
    // the second fails.
    EXPECT_EQ(untouched.GetNumPoints(), 0);
}

}   // namespace
