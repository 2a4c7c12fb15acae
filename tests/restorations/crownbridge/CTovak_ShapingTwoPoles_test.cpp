// Two-pole builds of a closed pontic, joining shapes, the seam band smoothing
// and the ring re-parameterisation.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingFixtures.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using Ring = CTovak_Shaping::CRing;

using orvena::test::PointAt;

// The seeds cloud stays empty here, so the two poles come from the mesh itself. ASSERTs guard the
// counts because m and p index the point array further down, and the log text is streamed so a
// failed build shows its own messages.
TEST(TwoPoleBuild, PonticRunsFromApexToApex)
{
    orvena::test::MonitorCapture log;
    std::unique_ptr<CObjTriMesh> pontic = orvena::test::MakeClosedPonticMesh(40);
    CTovak_Shaping shaping;
    CObjPtCloud seeds, shape;
    ASSERT_EQ(shaping.BuildShapeTwoPoles(pontic.get(), seeds, 0, shape, 0.3f), 0) << log.Text();
    EXPECT_TRUE(log.Contains("Mid points cloud: 32 points\n"));
    const int m = orvena::test::ShapeMeridians(shape), p = orvena::test::ShapeRings(shape);
    ASSERT_GE(m, CTovak_Shaping::MinMeridians);
    ASSERT_GE(p, 5);
    ASSERT_EQ(shape.GetNumPoints(), m * p);
    float box[6];
    pontic->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int j = 0; j < m; ++j) {
        // Points are stored ring by ring, m to a ring, so ring r starts at r * m. All of ring 0
        // must sit at the z of one end of the bounding box and all of ring p - 1 at the z of the
        // other, since both rings close on a pole.
        EXPECT_NEAR(shape.m_vPoints[static_cast<size_t>(j)].z, box[5], 0.05f) << j;
        EXPECT_NEAR(shape.m_vPoints[static_cast<size_t>((p - 1) * m + j)].z, box[4], 0.05f) << j;
    }
    EXPECT_LE(orvena::test::LargestDistanceToMesh(*pontic, shape), 0.01f);
    EXPECT_GE(orvena::test::LargestDistanceToMesh(*pontic, shape), 0.0f);
    // The joined shape meshes as a pontic.
    CTovak_Tools tools;
    EXPECT_TRUE(tools.IsPonticShape(shape));
    // The command's entry: a border cloud with a raster word selects it.
    CObjPtCloud marked, again;
    marked.m_nScanGridSize = 1;
    EXPECT_EQ(shaping.BuildShape(pontic.get(), marked, 0, again, 0.3f), 0);
    // The same mesh, step and empty seeds must give the same raster. Only the point counts are
    // compared, not the positions.
    EXPECT_EQ(again.GetNumPoints(), shape.GetNumPoints());
}

TEST(TwoPoleBuild, FailsWithoutAxisOrMidCurve)
{
    orvena::test::MonitorCapture log;
    std::unique_ptr<CObjTriMesh> pontic = orvena::test::MakeClosedPonticMesh(8);
    CTovak_Shaping shaping;
    // Both seeds at one place: no axis.
    CObjPtCloud seeds, shape;
    seeds.AddPoint(PointAt(0.0f, 0.0f, 3.0f));
    seeds.AddPoint(PointAt(0.0f, 0.0f, 3.0f));
    // The difference of two equal seeds is a zero vector, which has no direction. The failure must
    // also leave the output shape without points.
    EXPECT_EQ(shaping.BuildShapeTwoPoles(pontic.get(), seeds, 1, shape, 0.3f), -1);
    EXPECT_EQ(shape.GetNumPoints(), 0);
    // Poles far outside the mesh: no plane's section holds them half a
    // turn apart.
    CObjPtCloud midCurve;
    CObjTriMesh first, second;
    // These poles are 1 apart, so the axis itself is valid, unlike the equal seeds above. The
    // failure therefore has to come from the sections.
    const float top[3] = {40.0f, 0.0f, 3.0f}, bottom[3] = {40.0f, 0.0f, 2.0f};
    EXPECT_EQ(shaping.SplitAtMidCurve(pontic.get(), top, bottom, midCurve, first, second), -1);
    EXPECT_TRUE(log.Contains("Mid points cloud: 0 points\n"));
}

// A shape of M x P points at (m, r, 0) with the given normal z.
void MakeGridShape(CObjPtCloud& shape, int m, int p, float offset)
{
    shape.Clear();
    for (int r = 0; r < p; ++r)
        for (int j = 0; j < m; ++j) {
            // Meridian j runs along x and ring r along y. The offset shifts x only, for example by
            // 0.3 to take the points off the grid's vertices.
            CORVAPt q = PointAt(static_cast<float>(j) + offset, static_cast<float>(r), 0.0f);
            // The tag records where a point came from: ring 2, meridian 3 gets 203. It stays
            // unique while m is at most 100.
            q.tag = r * 100 + j;
            shape.AddPoint(q);
        }
    // The raster word packs the meridians below 65536 and the rings above it: 5 by 3 gives 5 +
    // 196608 = 196613.
    shape.m_nScanGridSize = m + 65536 * p;
}

TEST(TwoPoleBuild, MergeAppendsReversedRings)
{
    CTovak_Shaping shaping;
    CObjPtCloud first, second;
    MakeGridShape(first, 5, 3, 0.0f);
    MakeGridShape(second, 5, 4, 0.0f);
    // The second shape's last ring: meridian 2 lies on the first shape's
    // last ring's first point.
    for (int j = 0; j < 5; ++j)
        second.m_vPoints[static_cast<size_t>(15 + j)].x = static_cast<float>(j - 2);
    shaping.MergeShapes(first, second);
    // 3 + 4 rings give 6, not 7: the second shape's last ring falls on the seam and is dropped, so
    // the seam is not doubled.
    EXPECT_EQ(orvena::test::ShapeRings(first), 6);
    EXPECT_EQ(orvena::test::ShapeMeridians(first), 5);
    ASSERT_EQ(first.GetNumPoints(), 30);
    // Ring 3 of the result is ring 2 of the second, from meridian 2 backwards.
    const int expected[5] = {202, 201, 200, 204, 203};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(first.m_vPoints[static_cast<size_t>(15 + j)].tag, expected[j]) << j;
    // Index 25 is ring 5, position 0. Tag 2 is ring 0, meridian 2 of the second shape, so the
    // shift found at the seam holds through to its far end.
    EXPECT_EQ(first.m_vPoints[25].tag, 2);
}

TEST(TwoPoleBuild, RingBandSmoothing)
{
    CObjTriMesh plane = orvena::test::MakeGrid(12, 12);
    orvena::test::PrepareMesh(plane);
    CTovak_Shaping shaping;
    CObjPtCloud shape;
    MakeGridShape(shape, 8, 6, 0.3f);
    // Ring 3, meridian 4 is pushed 0.4 out of its even row, which gives the smoothing something to
    // pull back.
    shape.m_vPoints[3 * 8 + 4].x += 0.4f;
    const CObjPtCloud before = shape;
    // a = 0 and b = P - 1 are refused.
    shaping.SmoothRingBand(&plane, shape, 0, 3, 5);
    shaping.SmoothRingBand(&plane, shape, 1, 5, 5);
    // Rings 2 to 3 are a valid band, but a last argument of 0 must also change nothing.
    shaping.SmoothRingBand(&plane, shape, 2, 3, 0);
    for (int i = 0; i < shape.GetNumPoints(); ++i)
        ASSERT_EQ(shape.m_vPoints[static_cast<size_t>(i)].x, before.m_vPoints[static_cast<size_t>(i)].x) << i;
    shaping.SmoothRingBand(&plane, shape, 2, 3, 1);
    EXPECT_NE(shape.m_vPoints[3 * 8 + 4].x, before.m_vPoints[3 * 8 + 4].x);
    // Ring 1 borders the band: the stencil of ring 2 reads it, but it must not be written.
    EXPECT_EQ(shape.m_vPoints[1 * 8 + 4].x, before.m_vPoints[1 * 8 + 4].x);

    // A crease across the stencil pins the point.
    CObjPtCloud creased = before;
    // The flipped normal belongs to the left neighbour of the displaced point. That point must
    // keep its 0.4 offset through the whole call, although its ring is the band.
    creased.m_vPoints[3 * 8 + 3].nz = -1.0f;
    shaping.SmoothRingBand(&plane, creased, 3, 3, 3);
    EXPECT_EQ(creased.m_vPoints[3 * 8 + 4].x, before.m_vPoints[3 * 8 + 4].x);

    int indices[9];
    // The stencil covers one ring and one meridian to each side, so it needs a ring before and
    // after the centre. The return value is the far corner: ring 3, meridian 1.
    EXPECT_EQ(shaping.GetStencilIndices(2, 0, 8, indices), 3 * 8 + 1);
    // Meridian 0 has no left neighbour in its row, so the index wraps to 7, giving 1 * 8 + 7 = 15.
    EXPECT_EQ(indices[0], 1 * 8 + 7);
    float normals[27] = {};
    for (int k = 0; k < 9; ++k)
        normals[3 * k + 2] = 1.0f;
    EXPECT_EQ(shaping.IsCreaseStencil(normals, 0.5f), 0);
    // Entry 7 now has a dot of 0.2 with the other normals, below the limit of 0.5, and one such
    // entry is enough.
    normals[3 * 7 + 2] = 0.2f;
    EXPECT_EQ(shaping.IsCreaseStencil(normals, 0.5f), 1);
}

TEST(RingParameters, FractionsAndTheirCircularSmoothing)
{
    CObjTriMesh none;
    Ring ring(4, &none);
    // The fractions are positions on a closed curve, so the step from 0.98 to 0.02 is 0.04
    // forward, not a jump back.
    std::vector<float> f{0.95f, 0.98f, 0.02f, 0.05f};
    ring.SmoothFractions(f, 1, 1);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_NEAR(f[0], (0.05 + 0.95 + 0.98) / 3.0, 1e-6);
    EXPECT_NEAR(f[1], (0.95 + 0.98 + 1.02) / 3.0, 1e-6);
    // Past the wrap, 0.02 and 0.05 count as 1.02 and 1.05. The mean 3.05 / 3 = 1.0167 is brought
    // back below 1 as 0.0167, where a plain mean would give 0.35.
    EXPECT_NEAR(f[2], (0.98 + 1.02 + 1.05) / 3.0 - 1.0, 1e-6);
    EXPECT_NEAR(f[3], (0.02 + 0.05 + 0.95) / 3.0, 1e-6);
    std::vector<float> same{0.1f, 0.4f, 0.5f, 0.9f};
    ring.SmoothFractions(same, 3, 0);
    EXPECT_EQ(same, (std::vector<float>{0.1f, 0.4f, 0.5f, 0.9f}));

    // A square of side 1: fractions 0, 1/4, 1/2, 3/4.
    ring.Point(0) = PointAt(0, 0, 0);
    ring.Point(1) = PointAt(1, 0, 0);
    ring.Point(2) = PointAt(1, 1, 0);
    ring.Point(3) = PointAt(0, 1, 0);
    ring.GetArcLengthFractions(f);
    // The closing side from point 3 to point 0 counts towards the length of 4, so the last
    // fraction is 0.75 and not 1. Quarters are exact in float, which allows the exact comparison.
    EXPECT_EQ(f, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

// A ring of n points on a circle about (10, 10), spaced unevenly by `wobble`.
Ring MakeCircle(CObjTriMesh* mesh, int n, float radius, double wobble, double phase = 0.0)
{
    Ring ring(n, mesh);
    for (int i = 0; i < n; ++i) {
        // The phase and the wobble are in units of one spacing. A wobble of 0.3 shifts neighbours
        // by less than 0.6 against each other, so the points keep their order round the circle.
        const double a = 2.0 * M_PI * (i + phase + wobble * std::sin(3.0 * i)) / n;
        ring.Point(i) = PointAt(static_cast<float>(10.3 + radius * std::cos(a)),
                                static_cast<float>(10.2 + radius * std::sin(a)), 0.0f);
    }
    return ring;
}

TEST(RingParameters, SpacingPhaseAndBlend)
{
    CObjTriMesh plane = orvena::test::MakeGrid(20, 20);
    orvena::test::PrepareMesh(plane);
    // An even reference leaves an even ring in place.
    Ring even = MakeCircle(&plane, 24, 5.0f, 0.0);
    const Ring evenBefore = even;
    // The reference has radius 7 against 5, so a ring that stays in place shows that only the
    // relative spacing is taken over, not the size.
    even.AdoptSpacing(MakeCircle(&plane, 24, 7.0f, 0.0));
    for (int i = 0; i < 24; ++i)
        EXPECT_NEAR(even.Point(i).x, evenBefore.Point(i).x, 2e-3f) << i;

    // The phase alignment picks one of ten sub-spacing shifts.
    Ring shifted = MakeCircle(&plane, 24, 5.0f, 0.0, 0.37);
    const Ring reference = MakeCircle(&plane, 24, 7.0f, 0.0);
    Ring aligned = shifted;
    aligned.AlignPhase(reference);
    const double spacing = 2.0 * M_PI * 5.0 / 24.0;
    for (int i = 0; i < 24; ++i) {
        const float dx = aligned.Point(i).x - shifted.Point(i).x, dy = aligned.Point(i).y - shifted.Point(i).y;
        // Ten shifts of a tenth of a spacing run from 0 to 0.9, so no point may travel further
        // than that; 0.91 leaves room for rounding. Which shift was chosen is not tested.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 0.91 * spacing) << i;
    }

    // Blending: with 3 rings nothing moves; with 30, rings 20 to 28 move.
    CTovak_Shaping shaping;
    std::vector<Ring> rings;
    EXPECT_EQ(shaping.BlendLastRingParameters(rings), -1);
    for (int k = 0; k < 3; ++k)
        rings.push_back(MakeCircle(&plane, 24, 2.0f + 0.2f * k, 0.3));
    const std::vector<Ring> three = rings;
    EXPECT_EQ(shaping.BlendLastRingParameters(rings), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rings[static_cast<size_t>(k)].Point(5).x, three[static_cast<size_t>(k)].Point(5).x) << k;
    rings.clear();
    // Only ring 29 is evenly spaced. In the others point 5 is about 0.2 of a spacing off, so a
    // ring that takes on the last ring's parameters visibly moves there. The largest radius, 7.8,
    // still fits on the grid.
    for (int k = 0; k < 30; ++k)
        rings.push_back(MakeCircle(&plane, 24, 2.0f + 0.2f * k, k == 29 ? 0.0 : 0.3));
    const std::vector<Ring> thirty = rings;
    ASSERT_EQ(shaping.BlendLastRingParameters(rings), 0);
    // The loop stops before ring 29, which supplies the parameters. Rings 0 to 19 must stay
    // exactly as they were.
    for (int k = 0; k < 29; ++k) {
        const bool moved = rings[static_cast<size_t>(k)].Point(5).x != thirty[static_cast<size_t>(k)].Point(5).x;
        EXPECT_EQ(moved, k >= 20) << k;
    }
}

}   // namespace
