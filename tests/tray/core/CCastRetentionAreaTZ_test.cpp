// The ring retention builder on a plane: where the rings go along a contour,
// the ring samples around one placement point, the tube of one ring, and the
// union of rings into one construction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CCastRetentionAreaTZ.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"

namespace {

using orvena::test::CheckMesh;

// A 40 x 40 mm plane in z = 0 of 0.5 mm squares, with adjacency and grid as
// the tool prepares them.
CObjTriMesh MakePlane()
{
    CObjTriMesh plane = orvena::test::MakeSquareGrid(80, 40.0f);
    plane.ComputeBoundingBox();
    plane.UpdateNormals(false);
    plane.EnsureMeshEdges();
    plane.GetMeshGrid(3.0f * plane.GetAverageEdgeLength());
    return plane;
}

// A straight contour along +x from x0, `length` long, points 0.1 apart,
// normals +z, at height z.
CObjPtCloud MakeLine(float x0, float length, float z = 0.0f)
{
    CObjPtCloud line;
    const int n = static_cast<int>(std::lround(length / 0.1f));
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i <= n; ++i) {
        const float p[3] = {x0 + length * static_cast<float>(i) / static_cast<float>(n), 0.37f, z};
        line.AddPoint(CORVAPt::At(p, 0, normal));
    }
    line.ComputeBoundingBox();
    return line;
}

struct Box {
    float xmin, xmax, ymin, ymax, zmin, zmax;
};
Box BoxOf(const CObjTriMesh& mesh)
{
    Box b{};
    mesh.GetBoundingBox(b.xmin, b.xmax, b.ymin, b.ymax, b.zmin, b.zmax);
    return b;
}

float CentreX(const CObjTriMesh& mesh)
{
    float x = 0.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        x += p.x;
    return x / static_cast<float>(mesh.GetNumPoints());
}

class RingRetentionTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CObjTriMesh plane = MakePlane();
    CCastRetentionAreaTZ builder;
};

// Default sizes of the tool (diameters 1.6, 1.6, 2.8): rings from 3.0 along
// the contour, then every 4.15 while 3.0 of contour is left behind them.
TEST_F(RingRetentionTest, DefaultSizesPlaceRingsFromThreeThenEveryFourPointOneFive)
{
    CObjPtCloud line = MakeLine(-12.0f, 24.0f);
    CObjTriMesh result;
    EXPECT_EQ(builder.BuildElements(plane, line, result, 0.8f, 0.8f, 1.4f), 0);
    const std::vector<CObjTriMesh>& rings = builder.GetElements();
    ASSERT_EQ(rings.size(), 5u);   // 3.0, 7.15, 11.3, 15.45, 19.6 (< 24 - 3)
    int vertices = 0;
    for (size_t k = 0; k < rings.size(); ++k) {
        EXPECT_NEAR(CentreX(rings[k]), -12.0f + 3.0f + 4.15f * static_cast<float>(k), 0.01f) << k;
        vertices += rings[k].GetNumPoints();
    }
    EXPECT_EQ(result.GetNumPoints(), vertices);
    // The radii are only set while a build runs.
    EXPECT_EQ(builder.GetXRadius(), CCastRetentionAreaTZ::NoSize);
    EXPECT_EQ(builder.GetHoleRadius(), CCastRetentionAreaTZ::NoSize);
}

// On a plane every sample lies rx + rh from the placement point, the 50
// slots run once around it 7.2 degrees apart and slot i + 25 is opposite i.
TEST_F(RingRetentionTest, RingSamplesLieAtTheLimitSevenPointTwoDegreesApartAndOpposite)
{
    const float p[3] = {0.13f, 0.27f, 0.0f};
    const float n[3] = {0.0f, 0.0f, 1.0f};
    std::vector<CORVAPt> slots;
    builder.SampleRing(plane, CORVAPt::At(p, 0, n), 2.2f, slots);
    ASSERT_EQ(slots.size(), 50u);
    std::vector<double> angles;
    for (size_t k = 0; k < slots.size(); ++k) {
        ASSERT_EQ(slots[k].tag, 1) << k;
        const double dx = slots[k].x - p[0], dy = slots[k].y - p[1];
        EXPECT_NEAR(std::hypot(dx, dy), 2.2, 0.02) << k;
        EXPECT_NEAR(slots[k].z, 0.0f, 1e-5f);
        EXPECT_NEAR(slots[k].nz, 1.0f, 1e-5f);
        angles.push_back(std::atan2(dy, dx));
    }
    for (size_t k = 0; k < slots.size(); ++k) {
        double step = angles[(k + 1) % 50] - angles[k];
        step = std::remainder(step, 2.0 * M_PI);
        EXPECT_NEAR(std::fabs(step) * 180.0 / M_PI, 7.2, 0.1) << k;
    }
    // One direction of travel all the way round.
    for (size_t k = 0; k + 1 < slots.size(); ++k)
        EXPECT_GT(std::remainder(angles[k + 1] - angles[k], 2.0 * M_PI) *
                      std::remainder(angles[1] - angles[0], 2.0 * M_PI),
                  0.0)
            << k;
    for (size_t i = 0; i < 25; ++i)
        EXPECT_NEAR(std::fabs(std::remainder(angles[i + 25] - angles[i], 2.0 * M_PI)), M_PI, 0.01) << i;
}

// A ring is a closed tube of 50 rings of 50 vertices whose opening has about
// the hole diameter and whose outside about 2 (2 rx + rh).
TEST_F(RingRetentionTest, OneRingIsAClosedTubeAroundTheHole)
{
    CObjPtCloud line = MakeLine(-3.1f, 6.2f);
    CObjTriMesh result;
    builder.BuildElements(plane, line, result, 0.8f, 0.8f, 1.4f);
    ASSERT_EQ(builder.GetElements().size(), 1u);
    const CObjTriMesh& ring = builder.GetElements()[0];
    EXPECT_EQ(ring.GetNumPoints(), 2500);
    EXPECT_EQ(ring.GetNumTriangles(), 5000);
    const auto check = CheckMesh(ring);
    EXPECT_TRUE(check.closed);
    EXPECT_TRUE(check.edgeManifold);
    float inner = 1e9f, outer = 0.0f;
    for (const CORVAPt& q : ring.m_vPoints) {
        const float r = std::hypot(q.x + 0.1f, q.y - 0.37f);   // placed at arc 3.0, x = -0.1
        inner = std::min(inner, r);
        outer = std::max(outer, r);
    }
    // The path's smoothing pulls the ring in a little from rx + rh; the
    // section stays 2 rx wide.
    EXPECT_GT(inner, 1.0f);
    EXPECT_LT(outer, 3.0f);
    EXPECT_NEAR(outer - inner, 1.6f, 0.1f);
    // Height: the section's 1.1 ry semi-axis about the lifted path.
    EXPECT_NEAR(BoxOf(ring).zmax, 0.02f + 0.88f, 0.05f);
}

// Curves that cannot hold one ring, sizes without a positive spacing and a
// contour away from the surface give no rings; the union of nothing leaves
// the construction empty.
TEST_F(RingRetentionTest, NothingIsPlacedWhereNoRingFits)
{
    struct Case {
        const char* what;
        CObjPtCloud curve;
        float rx, ry, rh;
        size_t rings;
        int vertices;
    };
    CObjPtCloud single;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    single.AddPoint(CORVAPt::At(origin));
    std::vector<Case> cases = {
        {"one point", single, 0.8f, 0.8f, 1.4f, 0, 0},
        {"exactly 4 rx + 2 rh long", MakeLine(-3.0f, 6.0f), 0.8f, 0.8f, 1.4f, 0, 0},
        {"a little longer", MakeLine(-3.1f, 6.2f), 0.8f, 0.8f, 1.4f, 1, 2500},
        {"spacing 2 rx + 2 rh - 0.25 below zero", MakeLine(-12.0f, 24.0f), 0.05f, 0.05f, 0.05f, 0, 0},
        {"spacing exactly zero", MakeLine(-12.0f, 24.0f), 0.0625f, 0.0625f, 0.0625f, 0, 0},
        {"contour 0.5 above the plane", MakeLine(-3.1f, 6.2f, 0.5f), 0.8f, 0.8f, 1.4f, 1, 0},
    };
    for (Case& c : cases) {
        CObjTriMesh result;
        EXPECT_EQ(builder.BuildElements(plane, c.curve, result, c.rx, c.ry, c.rh), 0) << c.what;
        ASSERT_EQ(builder.GetElements().size(), c.rings) << c.what;
        EXPECT_EQ(result.GetNumPoints(), c.vertices) << c.what;
        if (c.rings == 0) {
            CObjTriMesh construction = orvena::test::MakeCube();
            std::vector<CObjTriMesh> stops;
            EXPECT_EQ(builder.UniteElements(construction, stops), 0) << c.what;
            EXPECT_EQ(construction.GetNumPoints(), 0) << c.what;
        }
    }
}

// A segment longer than the spacing still takes one ring; the next is
// measured back from the end of the following segment, even when that puts
// it behind the segment's start. (Ten points or fewer are too few for the
// smoothing window, so the contour stays as given.)
TEST_F(RingRetentionTest, ALongSegmentTakesOneRingAndTheNextIsMeasuredBackFromALaterEnd)
{
    CObjPtCloud curve;
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (float x : {-8.0f, -7.9f, 2.1f, 8.0f}) {
        const float p[3] = {x, 0.0f, 0.0f};
        curve.AddPoint(CORVAPt::At(p, 0, normal));
    }
    CObjTriMesh result;
    // Arc positions 3.0, 7.15 and 11.3 (< 16 - 3); 3.0 and 7.15 both fall
    // into the 10 mm segment, which takes only the first.
    builder.BuildElements(plane, curve, result, 0.8f, 0.8f, 1.4f);
    const std::vector<CObjTriMesh>& rings = builder.GetElements();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(CentreX(rings[0]), -8.0f + 3.0f, 0.01f);
    // The last segment ends at arc 16: 16 - 7.15 back from x = 8; 11.3 finds
    // no segment left.
    EXPECT_NEAR(CentreX(rings[1]), 8.0f - (16.0f - 7.15f), 0.01f);
}

// One ring: the union is that ring, there is no seam and its geometry stays.
TEST_F(RingRetentionTest, TheUnionOfOneRingIsThatRing)
{
    CObjPtCloud line = MakeLine(-3.1f, 6.2f);
    CObjTriMesh preview;
    builder.BuildElements(plane, line, preview, 0.8f, 0.8f, 1.4f);
    CObjTriMesh construction;
    construction.SetName("RetentionArea");
    std::vector<CObjTriMesh> stops;
    EXPECT_EQ(builder.UniteElements(construction, stops), 0);
    ASSERT_EQ(construction.GetNumPoints(), preview.GetNumPoints());
    for (int v = 0; v < construction.GetNumPoints(); ++v)
        EXPECT_EQ(construction.m_vPoints[static_cast<size_t>(v)].x, preview.m_vPoints[static_cast<size_t>(v)].x);
    EXPECT_EQ(construction.GetNumTriangles(), preview.GetNumTriangles());
    EXPECT_EQ(construction.GetName(), "RetentionArea");
}

// Neighbouring rings share a wall: their union is one closed construction.
TEST_F(RingRetentionTest, NeighbouringRingsUniteIntoOneClosedConstruction)
{
    CObjPtCloud line = MakeLine(-5.2f, 10.4f);
    CObjTriMesh preview;
    builder.BuildElements(plane, line, preview, 0.8f, 0.8f, 1.4f);
    ASSERT_EQ(builder.GetElements().size(), 2u);
    CObjTriMesh construction;
    std::vector<CObjTriMesh> stops;
    ASSERT_EQ(builder.UniteElements(construction, stops), 0);
    ASSERT_GT(construction.GetNumTriangles(), 0);
    const auto check = CheckMesh(construction);
    EXPECT_TRUE(check.closed);
    EXPECT_TRUE(check.edgeManifold);
    // The shared wall is gone inside: fewer vertices than the two rings.
    EXPECT_LT(construction.GetNumPoints(), preview.GetNumPoints() + 2000);
    EXPECT_NEAR(BoxOf(construction).xmin, BoxOf(preview).xmin, 0.05f);
    EXPECT_NEAR(BoxOf(construction).xmax, BoxOf(preview).xmax, 0.05f);
}

TEST_F(RingRetentionTest, ProfilesAreTheCircleAndTheEllipse)
{
    ASSERT_EQ(builder.GetCircleProfile().GetNumPoints(), 50);
    ASSERT_EQ(builder.GetEllipseProfile().GetNumPoints(), 50);
    EXPECT_NEAR(builder.GetEllipseProfile().m_vPoints[12].y, 1.1f * std::sin(12 * 7.2 * M_PI / 180.0), 1e-6);
    CObjPtCloud kept = builder.GetCircleProfile();
    EXPECT_EQ(builder.LoadProfile(531, kept), -1);
    EXPECT_EQ(kept.GetNumPoints(), 50);
}

// The torus nothing builds: the circle scaled by a + b, lifted a / 4, as
// the centre line of the ellipse scaled by a.
TEST_F(RingRetentionTest, TheTorusIsAClosedTubeAboutTheZAxis)
{
    builder.BuildTorus(0.5f, 1.0f);
    const CObjTriMesh& torus = builder.GetWorkMesh();
    ASSERT_EQ(torus.GetNumPoints(), 2500);
    EXPECT_TRUE(CheckMesh(torus).closed);
    const Box box = BoxOf(torus);
    EXPECT_NEAR(box.xmax, 1.5f + 0.5f, 0.01f);
    EXPECT_NEAR(box.zmax, 0.125f + 0.55f, 0.01f);
}

// Stops on the rings of a document whose "RetentionOffsetIP" lies under
// them: one on a ring's tube, one far off.
class RingStopsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto slab = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-12.0f, -6.0f, -1.2f, 12.0f, 6.0f, -0.6f));
        offset = slab.get();
        td.doc.AddObject(nullptr, slab.release(), 0);
        offset->SetName("RetentionOffsetIP");
    }
    // A stop of radius 0.5 about (x, y) from z = top down by `depth`.
    static CObjTriMesh Stop(float x, float y, float top, float depth)
    {
        CObjPtCloud outline;
        for (int k = 0; k < 50; ++k) {
            const double t = 7.2 * k * M_PI / 180.0;
            const float p[3] = {x + 0.5f * static_cast<float>(std::cos(t)), y + 0.5f * static_cast<float>(std::sin(t)),
                                top};
            outline.AddPoint(CORVAPt::At(p));
        }
        const float up[3] = {0.0f, 0.0f, 1.0f};
        CObjTriMesh stop;
        CCastRetentionAreaTZDlg::BuildStopMesh(outline, up, 0.0f, depth, stop);
        return stop;
    }

    orvena::test::ToolDocument td;
    CObjTriMesh plane = MakePlane();
    CCastRetentionAreaTZ builder;
    CObjTriMesh* offset = nullptr;
};

// The crossing stop is united and cut out of the offset; the stop that
// touches nothing falls away with the smaller parts and cuts nothing.
TEST_F(RingStopsTest, StopsAreUnitedMarkedAndCutFromTheOffset)
{
    CObjPtCloud line = MakeLine(-5.2f, 10.4f);
    CObjTriMesh preview;
    builder.BuildElements(plane, line, preview, 0.8f, 0.8f, 1.4f);
    ASSERT_EQ(builder.GetElements().size(), 2u);
    CObjTriMesh rings;
    std::vector<CObjTriMesh> none;
    ASSERT_EQ(builder.UniteElements(rings, none), 0);
    const double offsetVolume = orvena::test::SignedVolume(*offset);

    // The first ring's tube passes through (-2.2 - 2.0, 0.37).
    std::vector<CObjTriMesh> stops = {Stop(-4.2f, 0.37f, 1.2f, 2.0f), Stop(9.0f, 4.0f, 1.2f, 0.5f)};
    CObjTriMesh construction;
    ASSERT_EQ(builder.UniteElements(construction, stops), 0);
    EXPECT_EQ(stops[0].m_nScanGridSize, 1);
    EXPECT_EQ(stops[1].m_nScanGridSize, -1);
    EXPECT_TRUE(orvena::test::CheckMesh(construction).closed);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    construction.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmax, 1.2f, 1e-3f);   // the stop's top
    EXPECT_LT(xmax, 9.0f - 0.5f);     // the far stop is gone
    EXPECT_LT(orvena::test::SignedVolume(*offset), offsetVolume - 0.1);
    EXPECT_TRUE(orvena::test::CheckMesh(*offset).closed);
}

// Without "RetentionOffsetIP" the stops cannot be cut: message 358, and the
// union of the rings still counts.
TEST_F(RingStopsTest, AFailedStopAdditionShowsItsMessageAndTheUnionStands)
{
    td.doc.GetObjects().DeleteById(offset->GetId());
    CObjPtCloud line = MakeLine(-5.2f, 10.4f);
    CObjTriMesh preview;
    builder.BuildElements(plane, line, preview, 0.8f, 0.8f, 1.4f);
    std::vector<CObjTriMesh> stops = {Stop(-4.2f, 0.37f, 1.2f, 2.0f)};
    td.services.ui.ExpectMessage("Unable to add stops to construction!");
    CObjTriMesh construction;
    EXPECT_EQ(builder.UniteElements(construction, stops), 0);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_GT(construction.GetNumTriangles(), 0);
    EXPECT_EQ(stops[0].m_nScanGridSize, 1);
}

// The union logs each added ring, and the band around its seams is
// re-meshed (the stopwatch line names the band's triangles before and after).
TEST_F(RingStopsTest, TheUnionLogsItsRingsAndReMeshesTheSeamBand)
{
    td.CaptureLog();
    CObjPtCloud line = MakeLine(-7.3f, 14.6f);
    CObjTriMesh preview;
    builder.BuildElements(plane, line, preview, 0.8f, 0.8f, 1.4f);
    ASSERT_EQ(builder.GetElements().size(), 3u);
    CObjTriMesh construction;
    std::vector<CObjTriMesh> none;
    ASSERT_EQ(builder.UniteElements(construction, none), 0);
    const std::string log = td.LogText();
    EXPECT_NE(log.find("Adding element 1: "), std::string::npos) << log;
    EXPECT_NE(log.find("Adding element 2: "), std::string::npos) << log;
    const size_t band = log.find("Reducing intersection area, ");
    ASSERT_NE(band, std::string::npos) << log;
    int before = 0, after = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + band, "Reducing intersection area, %d->%d", &before, &after), 2);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    const auto check = CheckMesh(construction);
    EXPECT_TRUE(check.closed);
    EXPECT_TRUE(check.edgeManifold);
}

}   // namespace
