// The tray's border zone: bead codes on the border loops, the offset curves,
// the beads and the rim repair, and the beading no-go ring.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SelfIntersection.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/TrayFlaws.h"
#include "volume/booleans/CCastVolume.h"

namespace {

using namespace orvena::test;

constexpr float Pi = 3.14159265f;

CObjPtCloud DomeContour()
{
    CObjPtCloud circle;
    const float r = std::sqrt(100.0f - 25.0f);
    for (int i = 0; i < 240; ++i) {
        const float a = 2.0f * Pi * static_cast<float>(i) / 240.0f;
        const float p[3] = {r * std::cos(a), r * std::sin(a), 5.0f};
        const float n[3] = {1.5f, 0.0f, 0.0f};
        circle.AddPoint(CORVAPt::At(p, 0, n));
    }
    circle.ComputeBoundingBox();
    return circle;
}

int32_t Tag(uint32_t high, uint32_t low) { return static_cast<int32_t>((high << 16) | low); }

float NearestDistance(const CObjPtCloud& from, const CORVAPt& p)
{
    float best = 1e9f;
    for (const CORVAPt& q : from.m_vPoints)
        best = std::min(best, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    return best;
}

// One initial tray over a dome (spacer 0, thickness 2, edge 1.5) shared by
// the tests, which copy what they change.
class KerbixBorderZoneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MonitorCapture capture;
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        CORVAApp* app = CORVAApp::GetCurrent();
        const float saved = app->m_Settings.m_fTrayTransDist;
        app->m_Settings.m_fTrayTransDist = 2.5f;
        AddDirection(doc);
        CORVAKerbixCore core;
        CObjTriMesh model = MakeHemisphere(36, 72, 10.0f);
        CObjPtCloud contour = DomeContour();
        s_built = new Built();
        s_built->result = core.BuildInitialTray(model, contour, {}, 0.0f, 2.0f, 0.0f, s_built->tray, s_built->noGo,
                                                s_built->inner, s_built->outer);
        app->m_Settings.m_fTrayTransDist = saved;
    }
    static void TearDownTestSuite()
    {
        delete s_built;
        s_built = nullptr;
    }

    static void AddDirection(CORVADoc& doc)
    {
        auto* cloud = new CObjPtCloud();
        const float up[3] = {0.0f, 0.0f, 1.0f};
        const float a[3] = {0.0f, 0.0f, 12.0f}, b[3] = {0.0f, 0.0f, 37.0f};
        cloud->AddPoint(CORVAPt::At(a, 0, up));
        cloud->AddPoint(CORVAPt::At(b, 0, up));
        cloud->SetName("OptDir");
        doc.AddObject(nullptr, cloud, 0);
    }

    void SetUp() override
    {
        ASSERT_EQ(s_built->result, 0);
        tray = s_built->tray;
        noGo = s_built->noGo;
        inner = s_built->inner;
        outer = s_built->outer;
    }

    struct Built {
        int result = -2;
        CObjTriMesh tray, noGo;
        CObjPtCloud inner, outer;
    };
    static Built* s_built;

    MonitorCapture log;
    CORVAKerbixCore core;
    CObjTriMesh tray, noGo;
    CObjPtCloud inner, outer;
};

KerbixBorderZoneTest::Built* KerbixBorderZoneTest::s_built = nullptr;

TEST_F(KerbixBorderZoneTest, FinishingTagsTheLoopsWithTheBeadSizesAndMakesAnOuterBeadFromATenthOfAMillimetreUp)
{
    struct Case {
        float thickness, height, outerSize;
        int32_t innerTag;
        bool outerTagged;
        int32_t outerTag;
    };
    // Values are 1000 x mm rounded half away from zero; the height is halved.
    const Case cases[] = {
        {1.2345f, 1.0f, -1.0f, Tag(500, 1235), false, 0},
        {1.0f, 1.0f, 0.1f, Tag(500, 1000), true, Tag(50, 50)},
        {1.0f, 1.0f, 0.09f, Tag(500, 1000), false, 0},
    };
    for (const Case& c : cases) {
        CObjPtCloud in = inner, out = outer;
        for (CORVAPt& p : out.m_vPoints)
            p.tag = 7;
        CObjTriMesh result, beadingNoGo;
        GetMonitor()->m_bLogging = true;
        ASSERT_EQ(core.FinishInitialTrayBorder(tray, noGo, out, in, c.thickness, c.height, c.outerSize, result,
                                               beadingNoGo),
                  0)
            << c.outerSize;
        EXPECT_TRUE(GetMonitor()->m_bLogging);
        for (const CORVAPt& p : in.m_vPoints)
            ASSERT_EQ(p.tag, c.innerTag);
        for (const CORVAPt& p : out.m_vPoints)
            ASSERT_EQ(p.tag, c.outerTagged ? c.outerTag : 7);

        // The beads add material to the closed tray; the ring over the rim
        // strip exists.
        const MeshCheck check = CheckMesh(result);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_GT(SignedVolume(result), SignedVolume(tray) + 5.0);
        EXPECT_GT(beadingNoGo.GetNumTriangles(), 100);
    }
}

TEST_F(KerbixBorderZoneTest, OffsetCurvesCarryTheSourceTagsWithTwoThirdsOfTheThicknessInward)
{
    for (CORVAPt& p : inner.m_vPoints)
        p.tag = Tag(500, 1000);
    for (CORVAPt& p : outer.m_vPoints)
        p.tag = Tag(50, 60);
    CObjTriMesh side;
    noGo.CopyWithoutDeletedTriangles(side);
    CObjPtCloud in, out;
    ASSERT_EQ(core.OffsetBorderCurveInward(tray, side, inner, 0.6f, in), 0);
    ASSERT_EQ(core.OffsetBorderCurveOutward(tray, side, outer, 0.6f, out), 0);
    ASSERT_GT(in.GetNumPoints(), 20);
    ASSERT_GT(out.GetNumPoints(), 20);
    EXPECT_EQ(in.GetObjectTag(), 0);
    EXPECT_EQ(out.GetObjectTag(), 0);
    for (const CORVAPt& p : in.m_vPoints) {
        ASSERT_EQ(p.tag, Tag(500, 666));
        EXPECT_NEAR(std::hypot(p.nx, p.ny, p.nz), 1.0f, 1e-3f);
    }
    for (const CORVAPt& p : out.m_vPoints)
        ASSERT_EQ(p.tag, Tag(50, 60));
    // Inward lies on the inner surface (below the inner loop), outward on
    // the outer one (above the outer loop).
    float innerRim = 0.0f, outerRim = 0.0f;
    for (const CORVAPt& p : inner.m_vPoints)
        innerRim += p.z / static_cast<float>(inner.GetNumPoints());
    for (const CORVAPt& p : outer.m_vPoints)
        outerRim += p.z / static_cast<float>(outer.GetNumPoints());
    EXPECT_GT(in.m_vPoints.front().z, innerRim + 0.2f);
    EXPECT_GT(out.m_vPoints.front().z, outerRim + 0.2f);

    // The no-go strip's outer curve lies at the inner height + 0.1 without
    // an outer bead, at the outer size + 0.1 with one.
    struct Case {
        float outerSize;
        float distance;
    };
    for (const Case c : {Case{-1.0f, 1.1f}, Case{0.5f, 0.6f}}) {
        CObjPtCloud qi, qo;
        ASSERT_EQ(core.OffsetBorderCurves(tray, noGo, outer, inner, c.outerSize, 1.0f, qi, qo), 0);
        EXPECT_NEAR(NearestDistance(outer, qo.m_vPoints[qo.GetNumPoints() / 2]), c.distance, 0.1f) << c.outerSize;
        EXPECT_NEAR(NearestDistance(inner, qi.m_vPoints[qi.GetNumPoints() / 2]), 1.1f, 0.1f);
    }
}

TEST_F(KerbixBorderZoneTest, RepairWithoutCurvesRepairsACopyAndOneBeadAloneKeepsTheLoggingSwitch)
{
    CObjTriMesh copy;
    ASSERT_EQ(core.RepairBorderZone(tray, noGo, nullptr, nullptr, 0.5f, 0.5f, copy), 0);
    const MeshCheck check = CheckMesh(copy);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_NEAR(SignedVolume(copy), SignedVolume(tray), 0.02 * SignedVolume(tray));

    // The outer bead alone, 1.0 thick and 1.0 wide.
    for (CORVAPt& p : outer.m_vPoints)
        p.tag = Tag(500, 1000);
    for (const bool logging : {false, true}) {
        GetMonitor()->m_bLogging = logging;
        CObjTriMesh beaded;
        ASSERT_EQ(core.RepairBorderZone(tray, noGo, &outer, nullptr, 0.5f, 0.5f, beaded), 0);
        EXPECT_EQ(GetMonitor()->m_bLogging, logging);
        GetMonitor()->m_bLogging = true;
        const MeshCheck beadCheck = CheckMesh(beaded);
        EXPECT_TRUE(beadCheck.closed && beadCheck.oriented) << beadCheck.Describe();
        // The repair alone takes some volume off the rim; the bead adds more.
        EXPECT_GT(SignedVolume(beaded), SignedVolume(copy) + 1.0);
    }
}

TEST_F(KerbixBorderZoneTest, BeadsFromOffsetCurvesAreUnitedWithTheTray)
{
    CObjTriMesh side;
    noGo.CopyWithoutDeletedTriangles(side);
    for (const bool inward : {true, false}) {
        CObjPtCloud& loop = inward ? inner : outer;
        for (CORVAPt& p : loop.m_vPoints)
            p.tag = Tag(400, 800);
        CObjPtCloud offset;
        const int offsetResult = inward ? core.OffsetBorderCurveInward(tray, side, loop, 0.4f, offset)
                                        : core.OffsetBorderCurveOutward(tray, side, loop, 0.4f, offset);
        ASSERT_EQ(offsetResult, 0) << inward;
        CObjTriMesh beaded;
        const int beadResult = inward ? core.AddInnerBead(tray, noGo, offset, 0.4f, beaded)
                                      : core.AddOuterBead(tray, noGo, offset, 0.4f, beaded);
        ASSERT_EQ(beadResult, 0) << inward;
        const MeshCheck check = CheckMesh(beaded);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
        EXPECT_GT(SignedVolume(beaded), SignedVolume(tray) + 1.0) << inward;
    }

    // A curve that cannot be swept gives no bead, and says so.
    CObjPtCloud empty;
    CObjTriMesh none;
    EXPECT_EQ(core.AddOuterBead(tray, noGo, empty, 0.4f, none), -1);
}

TEST_F(KerbixBorderZoneTest, BeadingNoGoNeedsARimStripOfExactlyTwoLoops)
{
    CObjPtCloud qi, qo;
    ASSERT_EQ(core.OffsetBorderCurves(tray, noGo, outer, inner, -1.0f, 1.0f, qi, qo), 0);
    CObjTriMesh ring;
    ASSERT_EQ(core.BuildBeadingNoGo(tray, qi, qo, ring), 0);
    EXPECT_GT(ring.GetNumTriangles(), 100);
    // The ring covers the rim: every rim loop point lies inside its box.
    ring.ComputeBoundingBox();
    float box[6];
    ring.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (const CORVAPt& p : inner.m_vPoints)
        ASSERT_TRUE(p.x > box[0] && p.x < box[1] && p.z > box[4] && p.z < box[5]);

    // The same curve twice leaves no strip between them.
    CObjTriMesh none;
    EXPECT_EQ(core.BuildBeadingNoGo(tray, qo, qo, none), -1);
}

// The initial tray of an order with a library material, built once for the
// tests below from the order's work model and contour.
// A strip in the plane z = 0 across a seam along y = 0: the seam's points
// from x = -1 over `cluster` (a few micrometres apart, as a union's seam
// leaves them) to x = 1, each seam edge in a triangle above and one below;
// the edges of the cluster share one corner above and one below it.
CObjTriMesh SeamStrip(const std::vector<float>& cluster)
{
    CObjTriMesh strip;
    const auto add = [&](float x, float y) {
        const float p[3] = {x, y, 0.0f};
        strip.AddVertex(CORVAPt::At(p));
    };
    const int32_t k = static_cast<int32_t>(cluster.size());
    const float middle = 0.5f * (cluster.front() + cluster.back());
    add(-1.0f, 0.0f);
    for (const float x : cluster)
        add(x, 0.0f);
    add(1.0f, 0.0f);
    for (const float y : {1.0f, -1.0f}) {
        add(-1.0f, y);
        add(middle, y);
        add(1.0f, y);
    }
    const int32_t first = 1, last = k, right = k + 1, above = k + 2, below = k + 5;
    std::vector<CORVAMeshTri>& t = strip.m_vTriangles;
    t.emplace_back(0, first, above);
    t.emplace_back(first, above + 1, above);
    t.emplace_back(first, 0, below);
    t.emplace_back(first, below, below + 1);
    for (int32_t i = first; i < last; ++i) {
        t.emplace_back(i, i + 1, above + 1);
        t.emplace_back(i + 1, i, below + 1);
    }
    t.emplace_back(last, above + 2, above + 1);
    t.emplace_back(last, right, above + 2);
    t.emplace_back(last, below + 1, below + 2);
    t.emplace_back(right, last, below + 2);
    strip.ComputeBoundingBox();
    strip.UpdateNormals(false);
    return strip;
}

double ShortestEdge(const CObjTriMesh& mesh)
{
    double shortest = 1e9;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))],
                          &b = mesh.m_vPoints[static_cast<size_t>(t.Corner((k + 1) % 3))];
            shortest = std::min(shortest, std::hypot(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z));
        }
    return shortest;
}

// Twice the area of the triangle in the plane, positive when it faces +z.
double TwiceArea(const CObjTriMesh& mesh, const CORVAMeshTri& t)
{
    const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(t.i0)], &b = mesh.m_vPoints[static_cast<size_t>(t.i1)],
                  &c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// A beads' union leaves seam points a few micrometres apart, and beside a
// short seam edge another: welded one at a time with the first weld's ring
// left alone, the second stayed, and with it a needle (an angle of a few
// tenths of a degree) the needle mend could not reach. Every short seam edge
// goes, the shorter first or not, a chain of them too; no vertex moves and
// no triangle turns over. A held end, or seam points 20 micrometres apart,
// leave the strip as it was to the bit.
TEST(KerbixSeamWeld, EverySeamEdgeUnderTenMicrometresIsWeldedAlsoBesideAnother)
{
    struct Row {
        const char* what;
        std::vector<float> cluster;
        bool holdFirst;
        int welds;
    };
    const Row rows[] = {
        {"one edge of 3 um", {0.0f, 0.003f}, false, 1},
        {"3 um beside 5 um", {0.0f, 0.003f, 0.008f}, false, 2},
        {"5 um beside 3 um", {0.0f, 0.005f, 0.008f}, false, 2},
        {"a chain of 3, 4 and 5 um", {0.0f, 0.003f, 0.007f, 0.012f}, false, 3},
        {"3 um beside 5 um, an end held", {0.0f, 0.003f, 0.008f}, true, 0},
        {"20 um apart", {0.0f, 0.02f, 0.04f}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjTriMesh strip = SeamStrip(row.cluster);
        const CObjTriMesh before = strip;
        std::vector<char> held;
        if (row.holdFirst) {
            held.assign(strip.m_vPoints.size(), 0);
            held[1] = 1;
        }
        double area = 0.0;
        for (const CORVAMeshTri& t : before.m_vTriangles)
            area += TwiceArea(before, t);
        EXPECT_EQ(kerbix_tray::WeldShortEdges(strip, held), row.welds);
        if (row.welds == 0) {
            ASSERT_EQ(strip.m_vPoints.size(), before.m_vPoints.size());
            for (size_t i = 0; i < before.m_vPoints.size(); ++i)
                EXPECT_TRUE(strip.m_vPoints[i].x == before.m_vPoints[i].x &&
                            strip.m_vPoints[i].y == before.m_vPoints[i].y &&
                            strip.m_vPoints[i].z == before.m_vPoints[i].z)
                    << i;
            ASSERT_EQ(strip.m_vTriangles.size(), before.m_vTriangles.size());
            for (size_t t = 0; t < before.m_vTriangles.size(); ++t)
                EXPECT_TRUE(strip.m_vTriangles[t].i0 == before.m_vTriangles[t].i0 &&
                            strip.m_vTriangles[t].i1 == before.m_vTriangles[t].i1 &&
                            strip.m_vTriangles[t].i2 == before.m_vTriangles[t].i2)
                    << t;
            continue;
        }
        ASSERT_GT(DegenerateTriangles(before).count, 0) << "the strip shows no needle to weld";
        EXPECT_EQ(strip.m_vPoints.size(), before.m_vPoints.size() - static_cast<size_t>(row.welds));
        EXPECT_EQ(strip.m_vTriangles.size(), before.m_vTriangles.size() - 2 * static_cast<size_t>(row.welds));
        EXPECT_GE(ShortestEdge(strip), kerbix_tray::WeldEdge);
        EXPECT_EQ(DegenerateTriangles(strip).count, 0) << DegenerateTriangles(strip).Describe();
        // The strip keeps its outline: the same area, every triangle facing up.
        double welded = 0.0;
        for (const CORVAMeshTri& t : strip.m_vTriangles) {
            EXPECT_GT(TwiceArea(strip, t), 0.0) << t.i0 << " " << t.i1 << " " << t.i2;
            welded += TwiceArea(strip, t);
        }
        EXPECT_NEAR(welded, area, 1e-9);
        for (const CORVAPt& p : strip.m_vPoints)
            EXPECT_TRUE(std::any_of(before.m_vPoints.begin(), before.m_vPoints.end(),
                                    [&](const CORVAPt& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }))
                << p.x << " " << p.y;
        const MeshCheck check = CheckMesh(strip);
        EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    }
}

class KerbixBorderZoneOnAnOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orvena::platform::testing::TestServices services;
        TrayOrderOptions options;
        options.library = {2.0f, 1.5f, 0.0f, 1.0f, 1.2f, 1.5f, 1.5f, 1.0f};
        s_order = new TrayOrder(options);
        if (!s_order->RunTo(6))
            return;
        ScopedTraySettings settings;
        CORVAAfxObject::ScopedOverride afx{&s_order->Doc(), nullptr, nullptr};
        s_result = s_order->Driver().core.BuildInitialTray(*s_order->Find<CObjTriMesh>("WorkModel"),
                                                           *s_order->Find<CObjPtCloud>("TrayBoundaryCurve"), {}, 0.0f,
                                                           2.0f, 0.0f, s_tray, s_noGo, s_inner, s_outer);
    }
    static void TearDownTestSuite()
    {
        delete s_order;
        s_order = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_result, 0); }

    static TrayOrder* s_order;
    static int s_result;
    static CObjTriMesh s_tray, s_noGo;
    static CObjPtCloud s_inner, s_outer;

    orvena::platform::testing::TestServices services;
    ScopedTraySettings settings;
    CORVAAfxObject::ScopedOverride afx{&s_order->Doc(), nullptr, nullptr};
    CORVAKerbixCore& core = s_order->Driver().core;
};

TrayOrder* KerbixBorderZoneOnAnOrder::s_order = nullptr;
int KerbixBorderZoneOnAnOrder::s_result = -2;
CObjTriMesh KerbixBorderZoneOnAnOrder::s_tray, KerbixBorderZoneOnAnOrder::s_noGo;
CObjPtCloud KerbixBorderZoneOnAnOrder::s_inner, KerbixBorderZoneOnAnOrder::s_outer;

// The order's initial tray over a zero spacer: where its inner rim turns a
// corner under the back of the jaw, the band's first row leaned in over the
// inner surface, a knife edge 0.08 mm thick at the rim. The tray leaves the
// step with no thin material, no fold and no crossing.
TEST_F(KerbixBorderZoneOnAnOrder, TheInitialTrayHasNoKnifeEdgeAtTheRim)
{
    const TrayFlaws flaws = InspectTray(s_tray, 0);
    EXPECT_EQ(flaws.Get(TrayFlawKind::ThinMaterial).count, 0) << flaws.Get(TrayFlawKind::ThinMaterial).measure;
    EXPECT_EQ(flaws.Get(TrayFlawKind::Folds).count, 0);
    EXPECT_EQ(flaws.Get(TrayFlawKind::Crossings).count, 0);
    EXPECT_EQ(ThinnestPiece(s_tray).thin, 0) << ThinnestPiece(s_tray).Describe();
}

// Over the work model the inner surface is meshed more coarsely than the
// rest of the tray, so points of the inward offset curve lie farther from
// every vertex than the tray's average edge. They take the nearest vertex's
// normal: the bead swept along the curve stays one closed tube and joins
// the tray in one piece.
TEST_F(KerbixBorderZoneOnAnOrder, EveryInwardOffsetPointHasANormalAndTheInnerBeadIsOnePiece)
{
    CObjTriMesh tray = s_tray, noGo = s_noGo;
    CObjPtCloud inner = s_inner;
    for (CORVAPt& p : inner.m_vPoints)
        p.tag = CCastVolume::PackProfileValues(1.0f, 0.6f);
    CObjTriMesh side;
    noGo.CopyWithoutDeletedTriangles(side);
    side.ComputeBoundingBox();
    CObjPtCloud offset;
    ASSERT_EQ(core.OffsetBorderCurveInward(tray, side, inner, 0.6f, offset), 0);
    ASSERT_GT(offset.GetNumPoints(), 100);
    for (const CORVAPt& p : offset.m_vPoints)
        ASSERT_NEAR(std::hypot(p.nx, p.ny, p.nz), 1.0f, 1e-3f) << p.x << " " << p.y << " " << p.z;

    CObjTriMesh bead;
    CCastVolume volume;
    CObjPtCloud path = offset;
    path.SetObjectTag(0);
    ASSERT_EQ(volume.SweepProfileAlongCurve(path, bead, 0.5f), CCastVolume::castOk);
    CORVAMeshFunc meshFunc;
    std::vector<int32_t> parts;
    meshFunc.LabelParts(bead, parts);
    EXPECT_EQ(parts.size(), 1u);
    CObjTriMesh beaded;
    ASSERT_EQ(core.AddInnerBead(tray, noGo, offset, 0.6f, beaded), 0);
    parts.clear();
    meshFunc.LabelParts(beaded, parts);
    EXPECT_EQ(parts.size(), 1u);
    const MeshCheck check = CheckMesh(beaded);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
}

// The needle and cap removal of the rim repair folds triangles over along
// the seams of both beads; the finished tray is still a solid that does not
// cross itself, of one piece, also after a float STL round trip.
TEST_F(KerbixBorderZoneOnAnOrder, TheBeadedTrayOfBothBeadsDoesNotCrossItself)
{
    CObjTriMesh tray = s_tray, noGo = s_noGo;
    CObjPtCloud inner = s_inner, outer = s_outer;
    CObjTriMesh beaded, beadingNoGo;
    ASSERT_EQ(core.FinishInitialTrayBorder(tray, noGo, outer, inner, 1.0f, 1.2f, 0.5f, beaded, beadingNoGo), 0);
    const CObjTriMesh back = StlRoundTripped(beaded, "border_zone_beaded_tray");
    ASSERT_EQ(back.GetNumTriangles(), beaded.GetNumTriangles());
    const MeshCheck check = CheckMesh(back);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    std::vector<int32_t> parts;
    CORVAMeshFunc().LabelParts(beaded, parts);
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_GT(SignedVolume(beaded), SignedVolume(tray));
    EXPECT_EQ(MeshSelfIntersects(back), 0);
}

// The repair after the beads' union (needles and caps, fold-overs, the
// collapse of short edges, the zone's smoothing) leaves no flaw the union
// did not have: its cap flips across the seam once made the tray cross
// itself, its collapse folded triangles over on the bead, and its smoothing
// cut the rim away under the inner bead and left the bead a knife edge.
TEST_F(KerbixBorderZoneOnAnOrder, TheRimRepairAddsNoFlawToTheBeadsUnion)
{
    struct Row {
        const char* what;
        float outerSize;   // below 0.1: no outer bead
    };
    const Row rows[] = {{"the inner bead", -1.0f}, {"both beads", 0.5f}};
    const float innerThickness = 1.0f, innerHeight = 1.2f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjTriMesh tray = s_tray, noGo = s_noGo;
        CObjPtCloud inner = s_inner, outer = s_outer;
        // The union alone, as the finishing pass makes it before the repair.
        CObjTriMesh side;
        noGo.CopyWithoutDeletedTriangles(side);
        side.ComputeBoundingBox();
        for (CORVAPt& p : inner.m_vPoints)
            p.tag = CCastVolume::PackProfileValues(innerThickness, 0.5f * innerHeight);
        for (CORVAPt& p : outer.m_vPoints)
            p.tag = CCastVolume::PackProfileValues(0.5f * row.outerSize, 0.5f * row.outerSize);
        CObjTriMesh withOuter = tray, beaded;
        if (row.outerSize >= CORVAKerbixCore::MinOuterBeadSize) {
            CObjPtCloud outerOffset;
            ASSERT_EQ(core.OffsetBorderCurveOutward(tray, side, outer, 0.5f * row.outerSize, outerOffset), 0);
            ASSERT_EQ(core.AddOuterBead(tray, noGo, outerOffset, 0.5f * row.outerSize, withOuter), 0);
        }
        CObjPtCloud innerOffset;
        ASSERT_EQ(core.OffsetBorderCurveInward(tray, side, inner, 0.5f * innerHeight, innerOffset), 0);
        ASSERT_EQ(core.AddInnerBead(withOuter, noGo, innerOffset, 0.5f * innerHeight, beaded), 0);
        const TrayFlaws before = InspectTray(beaded, 0);
        ASSERT_FALSE(before.failed);

        CObjTriMesh finished, beadingNoGo;
        tray = s_tray;
        inner = s_inner;
        outer = s_outer;
        ASSERT_EQ(core.FinishInitialTrayBorder(tray, noGo, outer, inner, innerThickness, innerHeight, row.outerSize,
                                               finished, beadingNoGo),
                  0);
        const TrayFlaws after = InspectTray(finished, 0);
        ASSERT_FALSE(after.failed);
        for (const TrayFlawKind kind : before.WorseIn(after)) {
            const TrayFlaw& flaw = after.Get(kind);
            ADD_FAILURE() << "a new flaw of kind " << static_cast<int>(kind) << ": " << flaw.count << " in "
                          << flaw.places << " places, near (" << flaw.where[0] << ", " << flaw.where[1] << ", "
                          << flaw.where[2] << "), measure " << flaw.measure;
        }
        EXPECT_LT(finished.GetNumTriangles(), beaded.GetNumTriangles()) << "the collapse was kept somewhere";
    }
}

// The beads' union leaves slivers along its seams (needles and caps of no
// area); the finished border zone has none, with the inner bead alone and
// with both, and its vertices stay on the union's surface. Nor is it thinner
// than a printer makes anywhere (the bead over the rim's corner included).
TEST_F(KerbixBorderZoneOnAnOrder, TheFinishedBorderZoneHasNoDegenerateTriangle)
{
    for (const float outerSize : {-1.0f, 0.5f}) {
        SCOPED_TRACE(outerSize);
        CObjTriMesh tray = s_tray, noGo = s_noGo;
        CObjPtCloud inner = s_inner, outer = s_outer;
        CObjTriMesh finished, beadingNoGo;
        ASSERT_EQ(core.FinishInitialTrayBorder(tray, noGo, outer, inner, 1.0f, 1.2f, outerSize, finished, beadingNoGo),
                  0);
        const DegenerateFigures degenerate = DegenerateTriangles(finished);
        EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
        const TrayFlaws flaws = InspectTray(finished, 0);
        EXPECT_EQ(flaws.Get(TrayFlawKind::Degenerate).count, 0);
        EXPECT_EQ(flaws.Get(TrayFlawKind::ThinMaterial).count, 0) << flaws.Get(TrayFlawKind::ThinMaterial).measure;
        EXPECT_EQ(ThinnestPiece(finished).thin, 0) << ThinnestPiece(finished).Describe();
        EXPECT_EQ(SolidFaults(finished, "border_zone_without_slivers"), "");
    }
}

// The finishing pass on every processor (its strip curves made beside the
// beads and the repair) and on one thread gives the same tray, beading no-go
// and loops to the bit; and the step's own inspection of the finished tray
// (InspectResult, answered from the repair's last inspection) is the
// inspection of that tray.
TEST_F(KerbixBorderZoneOnAnOrder, TheFinishedBorderZoneIsTheSameOnOneThreadAndItsInspectionIsItsOwn)
{
    const auto print = [](const CObjTriMesh& tray, const CObjTriMesh& beadingNoGo, const CObjPtCloud& inner,
                          const CObjPtCloud& outer) {
        MeshFingerprint fingerprint(MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag);
        fingerprint.Add(tray).Add(beadingNoGo).Add(inner.m_vPoints).Add(outer.m_vPoints);
        return fingerprint.Value();
    };
    const int threads = omp_get_max_threads();
    for (const float outerSize : {-1.0f, 0.5f}) {
        SCOPED_TRACE(outerSize);
        uint64_t prints[2] = {0, 0};
        for (const int run : {0, 1}) {
            omp_set_num_threads(run == 0 ? std::max(threads, 4) : 1);
            CObjTriMesh tray = s_tray, noGo = s_noGo;
            CObjPtCloud inner = s_inner, outer = s_outer;
            CObjTriMesh finished, beadingNoGo;
            const int code = core.FinishInitialTrayBorder(tray, noGo, outer, inner, 1.0f, 1.2f, outerSize, finished,
                                                          beadingNoGo);
            omp_set_num_threads(threads);
            ASSERT_EQ(code, 0);
            prints[run] = print(finished, beadingNoGo, inner, outer);
            const TrayFlaws own = core.InspectResult(finished, 0, AllTrayChecks);
            const TrayFlaws fresh = InspectTray(finished, 0, AllTrayChecks);
            ASSERT_FALSE(fresh.failed);
            EXPECT_EQ(own.euler, fresh.euler);
            EXPECT_EQ(own.parts, fresh.parts);
            EXPECT_EQ(own.handles, fresh.handles);
            for (int k = 0; k < TrayFlawKindCount; ++k) {
                SCOPED_TRACE(k);
                const TrayFlaw &a = own.flaws[static_cast<size_t>(k)], &b = fresh.flaws[static_cast<size_t>(k)];
                EXPECT_EQ(a.count, b.count);
                EXPECT_EQ(a.places, b.places);
                EXPECT_EQ(a.points, b.points);
                EXPECT_EQ(a.placePoints, b.placePoints);
            }
        }
        EXPECT_EQ(prints[0], prints[1]);
    }
}

}   // namespace
