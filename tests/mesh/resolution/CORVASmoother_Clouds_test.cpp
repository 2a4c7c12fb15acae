/*
 * Runs the point cloud and triangle cloud smoothers of CORVASmoother on small synthetic inputs and
 * checks where the points end up. The helpers build grids of unit spacing with repeatable height
 * noise and append the stray points after the grid, so a test can tell the two kinds apart by
 * index alone. A test then smooths into an output cloud and compares it with the input: bit for
 * bit where a point has to stay, within a tolerance where it may move. The tests share no state,
 * since the clouds are built anew inside each one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

using orvena::test::Positions;
using orvena::test::SameBits;

// Deterministic noise in [-amplitude, amplitude].
float Noise(int i, int j, float amplitude)
{
    // The sum is formed in int, which small grid indices cannot overflow; the product then wraps
    // modulo 2^32 as unsigned arithmetic, so the noise is the same on every run.
    const unsigned h = static_cast<unsigned>(i * 7919 + j * 104729 + 17) * 2654435761u;
    // The remainder lies in 0..2000: 0 gives -amplitude, 1000 gives 0 and 2000 gives +amplitude.
    return amplitude * (static_cast<float>(h % 2001u) / 1000.0f - 1.0f);
}

// An n x n grid of spacing 1 in the plane z = 0 with noise in z, and the
// isolated points far from it.
CObjPtCloud NoisyPlane(int n, float amplitude, const std::vector<std::array<float, 3>>& isolated = {})
{
    // Grid point (i, j) gets index i * n + j and the isolated points follow from n * n on. The
    // tests rely on this order when they address points 100 and 101 of a 10 x 10 grid.
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            p.z = Noise(i, j, amplitude);
            p.nx = 0.0f;
            p.ny = 0.0f;
            p.nz = 1.0f;
            cloud.AddPoint(p);
        }
    for (const auto& q : isolated) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        p.nz = 1.0f;
        cloud.AddPoint(p);
    }
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

// Copies positions only, in the same order, so index i names the same point in both clouds; the
// normals of the source are not passed on.
void FillIndexed(const CObjPtCloud& source, CObjPointCloud& target)
{
    for (const CORVAPt& p : source.m_vPoints)
        target.AddNewPoint(p.x, p.y, p.z);
    target.ComputeBoundingBox();
}

double RmsZ(const std::vector<float>& positions)
{
    // Heights sit at offsets 2, 5, 8 and so on of the flat x, y, z list. An empty list would give
    // 0 / 0, so callers pass at least one point.
    double s = 0.0;
    for (size_t i = 2; i < positions.size(); i += 3)
        s += static_cast<double>(positions[i]) * positions[i];
    return std::sqrt(s / static_cast<double>(positions.size() / 3));
}

// Distance of b from the line through a along the unit normal n, and the
// line parameter.
void LineOffset(const CORVAPt& a, const CORVAPt& b, const float* n, float& off, float& t)
{
    // n has to have length 1, otherwise t * n is not the projection of d. With d = (0.3, 0, 0.4)
    // and n = (0, 0, 1), t is 0.4 and off is 0.3; t keeps its sign, off does not.
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    t = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    const float e[3] = {d[0] - t * n[0], d[1] - t * n[1], d[2] - t * n[2]};
    off = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

TEST(SmoothCloudAlongNormals, PointsMoveOnlyAlongTheirFittedNormalsAndLonelyPointsStay)
{
    // A radius of 1.6 on unit spacing reaches the diagonal neighbours (about 1.41) but not the
    // next grid line at 2, so a corner of the grid has just 3 other points in reach.
    CObjPtCloud input = NoisyPlane(10, 0.1f, {{50.0f, 50.0f, 3.0f}, {-40.0f, 7.0f, 1.0f}});
    CObjPtCloud output;
    CORVASmoother().SmoothCloudAlongNormals(input, output, 1.6f, 5, true);
    ASSERT_EQ(output.GetNumPoints(), input.GetNumPoints());
    int fitted = 0;
    for (int i = 0; i < input.GetNumPoints(); ++i) {
        const CORVAPt& a = input.m_vPoints[i];
        const CORVAPt& b = output.m_vPoints[i];
        // Tag -1 marks a point that got no fitted normal; it has to come back unchanged to the
        // last bit.
        if (b.tag == -1) {
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            continue;
        }
        ASSERT_EQ(b.tag, 1) << i;
        ++fitted;
        // The line follows the normal stored in the output, which is the fitted one, not the (0,
        // 0, 1) that the input carries.
        const float n[3] = {b.nx, b.ny, b.nz};
        float off, t;
        LineOffset(a, b, n, off, t);
        EXPECT_LT(off, 1e-5f) << i;
    }
    EXPECT_EQ(fitted, 100);
    EXPECT_EQ(output.m_vPoints[100].tag, -1);
    EXPECT_EQ(output.m_vPoints[101].tag, -1);
    // Noise across the surface shrinks.
    std::vector<float> in = Positions(input), out = Positions(output);
    // Keeps the 100 grid points only. The isolated heights 3 and 1 do not move and their squares
    // add up to 10, against at most 100 * 0.1^2 = 1 for the noise, so they would hide the change.
    in.resize(300);
    out.resize(300);
    EXPECT_LT(RmsZ(out), 0.75 * RmsZ(in));
    EXPECT_FLOAT_EQ(output.m_fAvgPointDistance, -1.0f);
    EXPECT_EQ(output.GetCachedCloudGrid(), nullptr);
}

TEST(SmoothCloudAlongNormals, PassCountsAndEmptyInput)
{
    const CObjPtCloud input = NoisyPlane(8, 0.1f);
    struct Row {
        int passes;
        bool sameAsInput;
    } rows[] = {{0, true}, {-3, true}, {1, false}, {4, false}};
    for (const Row& row : rows) {
        // A fresh copy for each row keeps a run from seeing anything an earlier run left in its
        // source cloud.
        CObjPtCloud source = input, output;
        CORVASmoother().SmoothCloudAlongNormals(source, output, 1.6f, row.passes, true);
        EXPECT_EQ(SameBits(Positions(output), Positions(input)), row.sameAsInput) << row.passes;
    }
    CObjPtCloud once = input, direct;
    CORVASmoother().SmoothCloudAlongNormals(once, direct, 1.6f, 1, true);
    CObjPtCloud empty, out;
    CORVASmoother().SmoothCloudAlongNormals(empty, out, 1.0f, 3, true);
    EXPECT_EQ(out.GetNumPoints(), 0);
    // In place gives the same as a separate output.
    CObjPtCloud inPlace = input;
    // With one cloud as source and target, a pass that read neighbours already moved would differ
    // from the separate run above.
    CORVASmoother().SmoothCloudAlongNormals(inPlace, inPlace, 1.6f, 1, true);
    EXPECT_TRUE(SameBits(Positions(inPlace), Positions(direct)));
}

TEST(SmoothCloudWithLimit, NoPointLeavesItsLimitAlongItsNormal)
{
    // The limit counts by magnitude, so -0.02 acts like 0.02; 0 pins the points, and 5 lies far
    // above the noise of 0.2.
    for (float limit : {0.0f, 0.002f, 0.02f, -0.02f, 5.0f}) {
        // Displacement is measured from the input, so the limit holds for the whole run. A limit
        // applied per pass would let 0.002 grow to as much as 0.06 in 30 passes.
        for (int passes : {1, 30}) {
            CObjPtCloud input = NoisyPlane(8, 0.2f), output;
            EXPECT_EQ(CORVASmoother().SmoothCloudWithLimit(input, output, 1.6f, passes, limit, true), 0);
            ASSERT_EQ(output.GetNumPoints(), 64);
            for (int i = 0; i < 64; ++i) {
                const float n[3] = {0.0f, 0.0f, 1.0f};
                float off, t;
                LineOffset(input.m_vPoints[i], output.m_vPoints[i], n, off, t);
                // The relative slack covers rounding at larger limits, and the absolute 1e-7 is
                // all that remains when the limit is 0.
                EXPECT_LE(std::fabs(t), std::fabs(limit) * (1.0f + 1e-5f) + 1e-7f) << limit << " " << i;
                EXPECT_LT(off, 1e-5f);
            }
        }
    }
}

TEST(SmoothCloudWithLimit, WithoutNormalsIsolatedPointsAreLeftOut)
{
    CObjPtCloud input = NoisyPlane(8, 0.05f, {{60.0f, 60.0f, 0.0f}, {-30.0f, 2.0f, 9.0f}});
    CObjPtCloud output;
    EXPECT_EQ(CORVASmoother().SmoothCloudWithLimit(input, output, 1.6f, 3, 0.1f, false), 0);
    EXPECT_EQ(output.GetNumPoints(), 64);
    // Grid x runs from 0 to 7 and the isolated points have x = 60 and -30, so a bound of 20 shows
    // that the right two were dropped, not merely two.
    for (const CORVAPt& p : output.m_vPoints)
        EXPECT_LT(std::fabs(p.x), 20.0f);
    EXPECT_EQ(input.GetNumPoints(), 66);
}

TEST(SmoothPointCloudByPlaneFit, SparsePointsStayAndTheOthersMoveOnTheirNormalLines)
{
    // The grid plus a small group of 4 points far away: each of them has 3
    // other points in the radius and no normal.
    CObjPtCloud plain =
        NoisyPlane(10, 0.1f, {{50.0f, 50.0f, 0.0f}, {50.5f, 50.0f, 0.0f}, {50.0f, 50.5f, 0.3f}, {50.5f, 50.5f, 0.0f}});
    CObjPointCloud input(0, 1), output(0, 1);
    FillIndexed(plain, input);
    CORVASmoother().SmoothPointCloudByPlaneFit(input, output, 1.6f, 10);
    ASSERT_EQ(output.GetNumPoints(), 104);
    for (int i = 0; i < 104; ++i) {
        // The mark equals the index, which shows that points were neither dropped nor reordered
        // and that comparing by index is valid.
        EXPECT_EQ(output.GetPoint(i)->mark, i);
        if (i >= 100) {
            EXPECT_EQ(output.GetPoint(i)->x, input.GetPoint(i)->x);
            EXPECT_EQ(output.GetPoint(i)->y, input.GetPoint(i)->y);
            EXPECT_EQ(output.GetPoint(i)->z, input.GetPoint(i)->z);
        } else {
            // Lines along the fitted normals of a nearly flat patch: x and y barely move.
            EXPECT_NEAR(output.GetPoint(i)->x, input.GetPoint(i)->x, 0.05f) << i;
            EXPECT_NEAR(output.GetPoint(i)->y, input.GetPoint(i)->y, 0.05f) << i;
        }
    }
    // Sums over the same 100 grid points compare like means; the distant group is left out because
    // it does not move.
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 100; ++i) {
        in += std::fabs(input.GetPoint(i)->z);
        out += std::fabs(output.GetPoint(i)->z);
    }
    EXPECT_LT(out, 0.6 * in);
}

TEST(SmoothPointCloudLambdaMu, ZeroFactorsKeepPositionsAndMuZeroIsOneLaplacianStep)
{
    // Three points on a line, each within the radius of the others.
    CObjPointCloud input(0, 1);
    input.AddNewPoint(0.0f, 0.0f, 0.0f);
    input.AddNewPoint(1.0f, 0.0f, 0.0f);
    input.AddNewPoint(4.0f, 0.0f, 0.0f);
    input.ComputeBoundingBox();
    struct Row {
        float lambda, mu;
        int iterations;
        float x0, x1, x2;
    } rows[] = {
        {0.0f, 0.0f, 5, 0.0f, 1.0f, 4.0f},
        // Means of the others: 2.5, 2, 0.5; half a step each.
        {0.5f, 0.0f, 1, 1.25f, 1.5f, 2.25f},
        // A second step from (1.25, 1.5, 2.25): means 1.875, 1.75, 1.375.
        {0.5f, 0.0f, 2, 1.5625f, 1.625f, 1.8125f},
        // The mu step pushes back from (1.25, 1.5, 2.25): offsets to the
        // means 0.625, 0.25, -0.875 times -0.5.
        {0.5f, -0.5f, 1, 0.9375f, 1.375f, 2.6875f},
        {0.5f, 0.0f, 0, 0.0f, 1.0f, 4.0f},
    };
    // The expected values need all means to be read before any point moves. Updating in place
    // would give the middle point the mean (1.25 + 4) / 2 = 2.625 and put it at 1.8125 instead of
    // 1.5.
    for (const Row& row : rows) {
        CObjPointCloud output(0, 1);
        CORVASmoother().SmoothPointCloudLambdaMu(input, 10.0f, row.lambda, row.mu, row.iterations, output);
        ASSERT_EQ(output.GetNumPoints(), 3);
        EXPECT_FLOAT_EQ(output.GetPoint(0)->x, row.x0) << row.lambda << " " << row.mu << " " << row.iterations;
        EXPECT_FLOAT_EQ(output.GetPoint(1)->x, row.x1);
        EXPECT_FLOAT_EQ(output.GetPoint(2)->x, row.x2);
    }
    EXPECT_EQ(input.GetPoint(2)->x, 4.0f);
}

// A triangle cloud over an n x n vertex grid with shared corners and noisy
// heights, plus one point that no triangle uses.
void FillGridTriangCloud(CObjTriangCloud& cloud, int n, float amplitude)
{
    // Holds the same pointers as the cloud, in grid order, so that triangles can share corners by
    // index.
    std::vector<CSTLDuplexPoint*> v;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            v.push_back(new CSTLDuplexPoint(static_cast<float>(i), static_cast<float>(j), Noise(i, j, amplitude)));
            cloud.AddPoint(v.back());
        }
    const auto tri = [&](int a, int b, int c) {
        auto* t = new CSTLDuplexTriangle(v[a], v[b], v[c]);
        t->ComputeNormal();
        cloud.AddTriangle(t);
        // Corners list their triangles too, so neighbours can be found starting from a point; the
        // extra point added last keeps an empty list.
        for (int k : {a, b, c})
            v[k]->triangles.push_back(t);
    };
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // For n = 6, i = 1, j = 2 this is 8, and the cell splits into (8, 14, 15) and (8, 15,
            // 9). Both run counter-clockwise seen from +z, so the normals agree in side.
            const int a = i * n + j;
            tri(a, a + n, a + n + 1);
            tri(a, a + n + 1, a + 1);
        }
    cloud.AddPoint(new CSTLDuplexPoint(30.0f, 30.0f, 5.0f));
    cloud.ComputeBoundingBox();
}

std::vector<float> TriangPositions(const CObjTriangCloud& cloud)
{
    std::vector<float> out;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        out.push_back(cloud.GetPoint(i)->x);
        out.push_back(cloud.GetPoint(i)->y);
        out.push_back(cloud.GetPoint(i)->z);
    }
    return out;
}

TEST(SmoothTriangCloudHC, PassLimitsAndThePointWithoutNeighbours)
{
    CObjTriangCloud input(0, true);
    FillGridTriangCloud(input, 6, 0.5f);
    const std::vector<float> before = TriangPositions(input);

    CObjTriangCloud one(0, true), two(0, true), again(0, true);
    CORVASmoother().SmoothTriangCloudHC(input, one, 0);
    CORVASmoother().SmoothTriangCloudHC(input, two, 1);
    // Smooths the result of a single pass again, which works only if the output carries its
    // triangles and connectivity along with the positions.
    CORVASmoother().SmoothTriangCloudHC(one, again, 0);
    EXPECT_TRUE(SameBits(TriangPositions(input), before));
    EXPECT_EQ(one.GetNumTriangles(), input.GetNumTriangles());
    // Limit 0 makes one pass, limit 1 two: two single passes equal one run of two.
    EXPECT_FALSE(SameBits(TriangPositions(one), before));
    EXPECT_FALSE(SameBits(TriangPositions(one), TriangPositions(two)));
    EXPECT_TRUE(SameBits(TriangPositions(again), TriangPositions(two)));
    // The point without triangles was added last, so it has the highest index.
    const int lonely = input.GetNumPoints() - 1;
    for (const CObjTriangCloud* c : {&one, &two}) {
        EXPECT_EQ(c->GetPoint(lonely)->x, 30.0f);
        EXPECT_EQ(c->GetPoint(lonely)->z, 5.0f);
        for (int i = 0; i < c->GetNumPoints(); ++i) {
            // The state of a point has to hold its own index in the output.
            EXPECT_EQ(c->GetPoint(i)->state, i);
            EXPECT_TRUE(std::isfinite(c->GetPoint(i)->z));
        }
    }
}

}   // namespace
