/*
 * Checks the polyline smoothing, resampling and interpolation calls of CORVASmoother on short
 * point rows whose results can be worked out by hand. Polyline builds a row with unit spacing in x
 * and Zigzag gives it alternating heights, so the tests can address input and output points by
 * index. Several tests reuse one output cloud, so a check refers to the latest call before it.
 * Points that must stay put are compared exactly, while averaged or fitted values get a tolerance.
 * Where a mesh takes part, GetMeshGrid is called on it before the smoother receives it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::Distance;
using orvena::test::Positions;
using orvena::test::SameBits;

// Points (i, f(i), 0) for i = 0 .. n - 1 with unit normals +z.
CObjPtCloud Polyline(int n, const std::function<float(int)>& f)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.y = f(i);
        p.nz = 1.0f;
        cloud.AddPoint(p);
    }
    return cloud;
}

// Heights are -1 at even and +1 at odd indices, so averaging moves inner points far: with k = 1 a
// point at +1 goes to -1/3.
CObjPtCloud Zigzag(int n)
{
    return Polyline(n, [](int i) { return i % 2 ? 1.0f : -1.0f; });
}

TEST(CORVASmootherPolylines, OpenEndsStayAndTheSecondPointAveragesThree)
{
    // Point 1 has a single neighbour on its left, so its window shrinks to points 0 to 2 whatever
    // k is.
    for (unsigned k : {1u, 2u, 4u}) {
        CObjPtCloud in = Zigzag(12), out;
        CORVASmoother smoother;
        // After the input come the filter (1 mean, 2 median), the half window k, the closed flag,
        // the output, the number of passes and the step limit, where a negative value means no
        // limit.
        smoother.SmoothPolyline(in, 1, k, 0, out, 1, -1.0f);
        EXPECT_EQ(Distance(out.m_vPoints[0], in.m_vPoints[0]), 0.0f) << k;
        EXPECT_EQ(Distance(out.m_vPoints[11], in.m_vPoints[11]), 0.0f) << k;
        EXPECT_NEAR(out.m_vPoints[1].y, (-1.0f + 1.0f - 1.0f) / 3.0f, 1e-6f) << k;
        // Many passes must not let the ends drift either. The inner points have no simple expected
        // value by now, so only the ends are checked.
        smoother.SmoothPolyline(in, 1, k, 0, out, 25, -1.0f);
        EXPECT_EQ(Distance(out.m_vPoints[0], in.m_vPoints[0]), 0.0f) << k;
        EXPECT_EQ(Distance(out.m_vPoints[11], in.m_vPoints[11]), 0.0f) << k;
    }
}

TEST(CORVASmootherPolylines, ClosedWindowOfAllPointsGivesTheirMean)
{
    // With k = 2 the window holds 2 * 2 + 1 = 5 points, the whole closed row. Each point therefore
    // becomes the mean: x = 10 / 5 = 2 and y = (0 + 1 + 4 + 9 + 16) / 5 = 6.
    CObjPtCloud in = Polyline(5, [](int i) { return static_cast<float>(i * i); }), out;
    CORVASmoother smoother;
    smoother.SmoothPolyline(in, 1, 2, 1, out, 1, -1.0f);
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_NEAR(p.x, 2.0f, 1e-6f);
        EXPECT_NEAR(p.y, 6.0f, 1e-5f);
    }
}

TEST(CORVASmootherPolylines, WindowSmoothersLeaveTheOutputAloneBelowTwoKPlusOnePoints)
{
    using Run = std::function<void(CORVASmoother&, CObjPtCloud&, CObjPtCloud&)>;
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    mesh.GetMeshGrid(1.0f);
    // All four calls use k = 3 and so need 7 points; the 6 point input is just one short. The
    // closed flag, filter and pass count vary to show that the rule does not depend on them.
    const std::vector<std::pair<std::string, Run>> runs = {
        {"SmoothPolyline",
         [](CORVASmoother& s, CObjPtCloud& i, CObjPtCloud& o) { s.SmoothPolyline(i, 1, 3, 1, o, 2, -1); }},
        {"SmoothPolylineNearMesh", [&mesh](CORVASmoother& s, CObjPtCloud& i,
                                           CObjPtCloud& o) { s.SmoothPolylineNearMesh(i, mesh, 1, 3, 1, o, 2, 1.0f); }},
        {"SmoothPolylineNormals",
         [](CORVASmoother& s, CObjPtCloud& i, CObjPtCloud& o) { s.SmoothPolylineNormals(i, 2, 3, 0, o, 2, -1); }},
        {"SmoothPolylineVectors",
         [](CORVASmoother& s, CObjPtCloud& i, CObjPtCloud& o) { s.SmoothPolylineVectors(i, 1, 3, 1, o, 50); }},
    };
    for (const auto& [name, run] : runs) {
        CORVASmoother smoother;
        CObjPtCloud in = Zigzag(6);
        CObjPtCloud empty;
        run(smoother, in, empty);
        EXPECT_EQ(empty.GetNumPoints(), 0) << name;
        // Two points already in the output tell "left alone" apart from "cleared", which the empty
        // cloud above cannot do.
        CObjPtCloud marked = Zigzag(2);
        run(smoother, in, marked);
        EXPECT_EQ(marked.GetNumPoints(), 2) << name;
        // In place: the input stays exactly as it was.
        run(smoother, in, in);
        EXPECT_TRUE(SameBits(Positions(in), Positions(Zigzag(6)))) << name;
    }
}

TEST(CORVASmootherPolylines, StepLimit)
{
    // Without a limit the 5 point mean moves an inner point from 1 to 0.2, a step of 0.8, so the
    // limits below do take effect.
    CObjPtCloud in = Zigzag(20), out;
    CORVASmoother smoother;
    // 0.5 over 5 iterations: at most 0.1 per iteration.
    smoother.SmoothPolyline(in, 1, 2, 0, out, 1, 0.1f);
    EXPECT_LE(orvena::test::MaxMove(in.m_vPoints, out.m_vPoints), 0.1f + 1e-6f);
    smoother.SmoothPolyline(in, 1, 2, 0, out, 5, 0.5f);
    EXPECT_LE(orvena::test::MaxMove(in.m_vPoints, out.m_vPoints), 0.5f + 1e-6f);
    // The lower bound shows that the passes add up to nearly the whole 0.5, not just one share of
    // 0.1.
    EXPECT_GT(orvena::test::MaxMove(in.m_vPoints, out.m_vPoints), 0.45f);
    // Negative: the plain mean.
    smoother.SmoothPolyline(in, 1, 1, 0, out, 1, -1.0f);
    EXPECT_NEAR(out.m_vPoints[5].y, (-1.0f + 1.0f - 1.0f) / 3.0f, 1e-6f);

    // WindowMean: a step of exactly |d| keeps the mean.
    std::vector<float> wx = {0.0f, 0.0f, 3.0f}, wy = {0.0f, 0.0f, 0.0f}, wz = wy;
    // The mean of x is (0 + 0 + 3) / 3 = 1, a step of 1 from 0. A limit of 1 keeps it, and a limit
    // of 0.5 cuts it to 0.5.
    float r[3];
    smoother.WindowMean(wx, wy, wz, 1.0f, r);
    EXPECT_FLOAT_EQ(r[0], 1.0f);
    smoother.WindowMean(wx, wy, wz, 0.5f, r);
    EXPECT_FLOAT_EQ(r[0], 0.5f);
}

TEST(CORVASmootherPolylines, MedianRemovesASpikeAndKeepsAStraightLine)
{
    CObjPtCloud spike = Polyline(9, [](int i) { return i == 4 ? 5.0f : 0.0f; }), out;
    CORVASmoother smoother;
    // The window around the spike reads 0, 0, 5, 0, 0. Its median is an input value, not a
    // computed one, so the result can be compared exactly.
    smoother.SmoothPolyline(spike, 2, 2, 0, out, 1, -1.0f);
    EXPECT_EQ(out.m_vPoints[4].y, 0.0f);
    CObjPtCloud line = Polyline(9, [](int i) { return 0.5f * static_cast<float>(i); });
    // Point 0 takes the median of x = 7, 8, 0, 1, 2, which is 2. Point 2 may then read 2, 2, 2, 3,
    // 4 and still gets 2, so the change at the joint does not spread inwards.
    smoother.SmoothPolyline(line, 2, 2, 1, out, 3, -1.0f);
    // Closed: the joint wraps, but each coordinate's median of a straight
    // run is its middle value away from the joint.
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ(Distance(out.m_vPoints[i], line.m_vPoints[i]), 0.0f) << i;
    smoother.SmoothPolyline(line, 2, 2, 0, out, 3, -1.0f);
    EXPECT_TRUE(SameBits(Positions(out), Positions(line)));
}

TEST(CORVASmootherPolylines, NormalsStayWhenOneIsNotUnit)
{
    CObjPtCloud in = Zigzag(10), out;
    // Both alternating normals, (0.6, 0, 0.8) and (0, 0, 1), have length 1, so the first run may
    // smooth them.
    for (int i = 0; i < 10; ++i) {
        in.m_vPoints[i].nx = i % 2 ? 0.6f : 0.0f;
        in.m_vPoints[i].nz = i % 2 ? 0.8f : 1.0f;
    }
    CORVASmoother smoother;
    smoother.SmoothPolyline(in, 1, 1, 0, out, 2, -1.0f);
    EXPECT_NE(out.m_vPoints[3].nx, in.m_vPoints[3].nx);   // all unit: smoothed
    // One normal of length 0.5 is enough to keep the normals of the whole row unchanged, not just
    // those near point 7.
    in.m_vPoints[7].nz = 0.5f;
    in.m_vPoints[7].nx = 0.0f;
    for (auto run : {0, 1}) {
        if (run == 0)
            smoother.SmoothPolyline(in, 1, 1, 0, out, 2, -1.0f);
        else
            smoother.SmoothPolylineNormals(in, 1, 1, 0, out, 2, -1.0f);
        EXPECT_TRUE(SameBits(orvena::test::Normals(out.m_vPoints), orvena::test::Normals(in.m_vPoints))) << run;
    }
    smoother.SmoothPolyline(in, 1, 1, 0, out, 2, -1.0f);
    EXPECT_NE(out.m_vPoints[3].y, in.m_vPoints[3].y);   // positions still smoothed
}

TEST(CORVASmootherPolylines, VectorsAreSmoothedAsFreeVectors)
{
    CObjPtCloud in = Zigzag(7), out;
    for (int i = 0; i < 7; ++i)
        in.m_vPoints[i].nx = static_cast<float>(i);   // not unit, not normalised
    CORVASmoother smoother;
    // The row is closed, so point 0 averages 6, 0 and 1 to 7/3. Normalising would shorten that
    // vector and also pull nz below 1.
    smoother.SmoothPolylineVectors(in, 1, 1, 1, out, 1);
    EXPECT_FLOAT_EQ(out.m_vPoints[3].nx, 3.0f);
    EXPECT_FLOAT_EQ(out.m_vPoints[0].nx, (6.0f + 0.0f + 1.0f) / 3.0f);
    EXPECT_FLOAT_EQ(out.m_vPoints[0].nz, 1.0f);
    EXPECT_TRUE(SameBits(Positions(out), Positions(in)));
}

TEST(CORVASmootherPolylines, OrthogonalizedNormalsAreUnitAndPerpendicular)
{
    CObjPtCloud line = Polyline(6, [](int) { return 0.0f; }), out;
    for (int i = 0; i < 6; ++i) {
        line.m_vPoints[i].nx = 0.7f;
        line.m_vPoints[i].ny = 0.2f * static_cast<float>(i);
        line.m_vPoints[i].nz = 1.0f;
    }
    CORVASmoother smoother;
    for (int closed : {0, 1}) {
        smoother.OrthogonalizePolylineNormals(line, closed, out);
        for (int i = 0; i < 6; ++i) {
            const CORVAPt& p = out.m_vPoints[i];
            if (closed && (i == 0 || i == 5))
                continue;   // the tangent across the joint runs back along x
            // The row runs along x, so (0.7, 0.2 i, 1) must lose its x part and be rescaled to
            // unit length.
            EXPECT_NEAR(p.nx, 0.0f, 1e-6f) << i;
            EXPECT_NEAR(std::hypot(p.nx, p.ny, p.nz), 1.0f, 1e-6f) << i;
            // Its part orthogonal to x keeps its direction.
            EXPECT_NEAR(p.ny * line.m_vPoints[i].nz - p.nz * line.m_vPoints[i].ny, 0.0f, 1e-6f) << i;
        }
    }
    CObjPtCloud single = Polyline(1, [](int) { return 0.0f; }), untouched = Zigzag(3);
    smoother.OrthogonalizePolylineNormals(single, 0, untouched);
    EXPECT_EQ(untouched.GetNumPoints(), 3);
}

TEST(CORVASmootherPolylines, SplineResamplingPassesThroughThePoints)
{
    CObjPtCloud in = Polyline(6, [](int i) { return std::sin(static_cast<float>(i)); }), out;
    CORVASmoother smoother;
    smoother.ResamplePolylineBySplineSpacing(in, nullptr, nullptr, 0.1f, out);
    // The row spans 5 in x, so samples about 0.1 apart must number more than 50.
    ASSERT_GT(out.GetNumPoints(), 50);
    // Output points with tag 1 are the input points, met in input order, so the running count
    // doubles as the input index.
    int knots = 0;
    for (const CORVAPt& p : out.m_vPoints)
        if (p.tag == 1) {
            EXPECT_NEAR(Distance(p, in.m_vPoints[knots]), 0.0f, 1e-4f) << knots;
            ++knots;
        }
    EXPECT_EQ(knots, 6);
    for (size_t i = 1; i < out.m_vPoints.size(); ++i)
        EXPECT_LT(Distance(out.m_vPoints[i], out.m_vPoints[i - 1]), 0.2f);

    smoother.ResamplePolylineBySplineCount(in, nullptr, nullptr, 40, out);
    // The requested count is a target, not a promise: 34 to 46 points pass.
    EXPECT_NEAR(out.GetNumPoints(), 40, 6);
    EXPECT_NEAR(Distance(out.m_vPoints.front(), in.m_vPoints.front()), 0.0f, 1e-5f);
    EXPECT_NEAR(Distance(out.m_vPoints.back(), in.m_vPoints.back()), 0.0f, 1e-4f);

    // In place; and fewer than two points leave the output empty.
    CObjPtCloud copy = in, separate;
    smoother.ResamplePolylineBySplineSpacing(in, nullptr, nullptr, 0.1f, separate);
    smoother.ResamplePolylineBySplineSpacing(copy, nullptr, nullptr, 0.1f, copy);
    EXPECT_TRUE(SameBits(Positions(copy), Positions(separate)));
    CObjPtCloud one = Polyline(1, [](int) { return 0.0f; });
    smoother.ResamplePolylineBySplineCount(one, nullptr, nullptr, 10, out);
    // The output still held the samples of the earlier call, so zero points means it was cleared,
    // unlike with the window smoothers.
    EXPECT_EQ(out.GetNumPoints(), 0);
}

TEST(CORVASmootherPolylines, InterpolationWithTangentsClosesTheLoop)
{
    CObjPtCloud square;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        square.AddPoint(p);
    }
    // The tag marks a point whose normal fields hold a tangent to follow instead of a surface
    // normal.
    square.m_vPoints[1].tag = 1;   // tangent +y at corner 1
    square.m_vPoints[1].ny = 1.0f;
    CORVASmoother smoother;
    CObjPtCloud out;
    smoother.InterpolatePolylineWithTangents(square, 0.1f, out, 1);
    // A loop through all four corners is at least 4 long, about 40 samples at 0.1, which leaves
    // room above the bound of 30.
    ASSERT_GT(out.GetNumPoints(), 30);
    // A closed result repeats its first point at the end.
    EXPECT_NEAR(Distance(out.m_vPoints.front(), out.m_vPoints.back()), 0.0f, 1e-5f);
    for (const CORVAPt& c : square.m_vPoints) {
        float best = 1e9f;
        for (const CORVAPt& p : out.m_vPoints)
            best = std::min(best, Distance(p, c));
        EXPECT_LT(best, 1e-4f);
    }
    // Open: one piece fewer, ends at the last point; in place gives the same.
    CObjPtCloud open;
    smoother.InterpolatePolylineWithTangents(square, 0.1f, open, 0);
    EXPECT_NEAR(Distance(open.m_vPoints.back(), square.m_vPoints[3]), 0.0f, 1e-5f);
    CObjPtCloud copy = square;
    smoother.InterpolatePolylineWithTangents(copy, 0.1f, copy, 0);
    EXPECT_TRUE(SameBits(Positions(copy), Positions(open)));
}

TEST(CORVASmootherPolylines, NearMeshPointsNeverMoveInwards)
{
    // Mesh: the plane z = 0 over [0, 10]², normals +z.
    CObjTriMesh mesh = orvena::test::MakeGrid(10, 10);
    mesh.EnsureMeshEdges();
    mesh.GetMeshGrid(1.0f);
    // A polyline along x at height 0.5 with its middle point at 0.8 (above)
    // and one at -0.4 (below); and a far point at z = 5 (no triangle near).
    CObjPtCloud in = Polyline(9, [](int) { return 5.0f; });
    for (int i = 0; i < 9; ++i)
        in.m_vPoints[i].z = 0.5f;
    in.m_vPoints[4].z = 0.8f;   // smoothing pulls it down: rejected
    in.m_vPoints[2].z = 0.2f;   // pulled up: accepted
    CObjPtCloud far = in;
    far.m_vPoints[6].z = 5.0f;   // no triangle within 1.0: stays
    CORVASmoother smoother;
    CObjPtCloud out;
    // With k = 1, point 4 would sink to (0.5 + 0.8 + 0.5) / 3 = 0.6 and is kept at 0.8, while
    // point 2 rises from 0.2 to 0.4. Point 5 would land at (0.8 + 0.5 + 5) / 3 = 2.1, beyond the
    // search distance of 1.0, so it stays too.
    smoother.SmoothPolylineNearMesh(far, mesh, 1, 1, 0, out, 1, 1.0f);
    EXPECT_EQ(out.m_vPoints[4].z, 0.8f);
    EXPECT_GT(out.m_vPoints[2].z, 0.2f);
    EXPECT_EQ(out.m_vPoints[6].z, 5.0f);
    EXPECT_EQ(out.m_vPoints[5].z, far.m_vPoints[5].z);   // its new place is more than 1.0 off the mesh
    EXPECT_TRUE(std::isfinite(out.m_vPoints[5].z));
}

}   // namespace
