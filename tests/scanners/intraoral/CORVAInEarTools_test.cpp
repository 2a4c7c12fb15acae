// The in-ear polyline tools: the split of a scan into its ordered rings, the
// smoothing of a polyline (open or closed), the hit sequences and layers of
// the band, the ring centre of a degenerate raster, the band's 401 x 3
// raster, the tracking split, and the commands 33404-33406.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/intraoral/CORVAInEarFunc.h"
#include "scanners/intraoral/CORVAInEarTools.h"
#include "scanners/intraoral/InEarCommands.h"
#include "support/InEarScans.h"
#include "support/IntraoralScanFiles.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using orvena::test::InEarScanBytes;
using orvena::test::InEarScanOptions;
using HitSequence = CORVAInEarTools::HitSequence;

constexpr float Pi = 3.14159265f;

// n points of a circle of radius r about (cx, cy) at height z, from angle 0
// over the arc, tagged with their raster column i and row 7.
CObjPtCloud Arc(int n, float r, float z, float arc = 2.0f * Pi, float cx = 0.0f, float cy = 0.0f)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        const float a = arc * static_cast<float>(i) / static_cast<float>(n);
        const float p[3] = {cx + r * std::cos(a), cy + r * std::sin(a), z};
        cloud.AddPoint(CORVAPt::At(p, 7 * 65536 + i));
    }
    cloud.m_nScanGridSize = 8 * 65536 + n;
    cloud.ComputeBoundingBox();
    return cloud;
}

class InEarToolsTest : public orvena::test::ScannerCommandTest {
protected:
    InEarToolsTest() : savedKod(CORVAApp::GetCurrent()->m_Settings.m_nKOD)
    {
        orvena::scanners::RegisterInEarCommands();
        tools.m_pDoc = &doc;
    }
    ~InEarToolsTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod; }

    // The generated scan of three rings at the depths 1, 5 and 9.
    CObjPtCloud Scan(const InEarScanOptions& o = {})
    {
        CORVAInEarFunc func;
        CObjPtCloud cloud;
        EXPECT_EQ(func.ReadInEarScanFile(folder.Write("scan.3d", InEarScanBytes(o)).string(), cloud), 0);
        return cloud;
    }

    std::vector<std::unique_ptr<CObjPtCloud>> Rings(CObjPtCloud& scan)
    {
        std::vector<CObjPtCloud*> raw;
        EXPECT_EQ(tools.SplitIntoPolylines(scan, raw, 5.0f * scan.GetAveragePointDistance()), 0);
        return {raw.begin(), raw.end()};
    }

    orvena::test::ScanFileFolder folder;
    CORVAInEarTools tools;
    int savedKod;
};

TEST_F(InEarToolsTest, AScanSplitsIntoThreeOrderedRings)
{
    CObjPtCloud scan = Scan();
    const auto rings = Rings(scan);
    ASSERT_EQ(rings.size(), 3u);
    int total = 0;
    for (const auto& ring : rings) {
        EXPECT_EQ(ring->m_nScanGridSize, scan.m_nScanGridSize);
        const auto& p = ring->m_vPoints;
        total += ring->GetNumPoints();
        // One depth per ring, and consecutive points are neighbours on it:
        // no step longer than a few sample spacings (0.063 mm).
        int longSteps = 0;
        for (size_t i = 1; i < p.size(); ++i) {
            EXPECT_EQ(p[i].z, p[0].z);
            if (std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y) > 0.2f)
                ++longSteps;
        }
        EXPECT_EQ(longSteps, 0) << p[0].z;
        // The raster tags went along with the points.
        EXPECT_NE(p[0].tag, p[1].tag);
    }
    EXPECT_EQ(total, scan.GetNumPoints());
}

TEST_F(InEarToolsTest, FilteringRefusesThreePointsAndSmoothsFour)
{
    CObjPtCloud three = Arc(3, 1.0f, 0.0f, 1.0f), four = Arc(4, 1.0f, 0.0f, 1.0f), out;
    EXPECT_EQ(tools.FilterPolyline(three, out), -1);
    EXPECT_EQ(out.GetNumPoints(), 0);
    EXPECT_EQ(tools.FilterPolyline(four, out), 0);
    EXPECT_EQ(out.GetNumPoints(), 4);
}

// A full circle (ends one spacing apart) is smoothed as a closed line: its
// first point moves inwards like every other. An open half circle keeps its
// ends.
TEST_F(InEarToolsTest, EndsCloserThanThreeSpacingsCloseTheLine)
{
    CObjPtCloud circle = Arc(60, 1.0f, -2.0f), half = Arc(60, 1.0f, -2.0f, Pi), a, b;
    ASSERT_EQ(tools.FilterPolyline(circle, a), 0);
    ASSERT_EQ(tools.FilterPolyline(half, b), 0);
    ASSERT_EQ(a.GetNumPoints(), 60);
    EXPECT_LT(std::hypot(a.m_vPoints[0].x, a.m_vPoints[0].y), 0.9999f);
    EXPECT_NEAR(std::hypot(a.m_vPoints[0].x, a.m_vPoints[0].y), std::hypot(a.m_vPoints[30].x, a.m_vPoints[30].y),
                1e-5f);
    EXPECT_EQ(b.m_vPoints[0].x, half.m_vPoints[0].x);
    EXPECT_EQ(b.m_vPoints[0].y, half.m_vPoints[0].y);
}

TEST_F(InEarToolsTest, EachOrderOfRingsIsASequenceOfItsOwn)
{
    std::vector<HitSequence> records;
    std::vector<CORVAInEarTools::RingHit> hits(3);
    const auto ray = [&](std::vector<int> polylines, std::vector<int> order) {
        for (size_t k = 0; k < 3; ++k)
            hits[k].polyline = polylines[k];
        tools.RecordHitSequence(hits, order, records);
    };
    ray({2, 0, 1}, {0, 1, 2});
    ray({0, 1, 2}, {0, 1, 2});
    ray({2, 0, 1}, {1, 0, 2});
    tools.RecordHitSequence({}, {}, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].polylines, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(records[0].orderSums, (std::vector<int>{1, 1, 4}));
    EXPECT_EQ(records[1].polylines, (std::vector<int>{0, 1, 2}));
}

struct LayerCase {
    std::vector<HitSequence> records;
    std::vector<int> layers;
};

class InEarLayerTest : public InEarToolsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(InEarLayerTest, SmallestOrderSumIsTheTopLayer)
{
    std::vector<int> layers(GetParam().layers.size(), -1);
    tools.AssignLayers(GetParam().records, layers);
    EXPECT_EQ(layers, GetParam().layers);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, InEarLayerTest,
    ::testing::Values(
        // Three rings, each order of the sums.
        LayerCase{{{{0, 1, 2}, {0, 400, 800}}}, {2, 1, 0}}, LayerCase{{{{0, 1, 2}, {0, 800, 400}}}, {2, 0, 1}},
        LayerCase{{{{0, 1, 2}, {400, 800, 0}}}, {1, 0, 2}}, LayerCase{{{{0, 1, 2}, {400, 0, 800}}}, {1, 2, 0}},
        LayerCase{{{{0, 1, 2}, {800, 0, 400}}}, {0, 2, 1}}, LayerCase{{{{0, 1, 2}, {800, 400, 0}}}, {0, 1, 2}},
        // A later record overwrites an earlier one.
        LayerCase{{{{0, 1, 2}, {0, 1, 2}}, {{2, 1, 0}, {0, 1, 2}}}, {0, 1, 2}},
        // Two rings: placed next to a known one, or from scratch.
        LayerCase{{{{0, 1, 2}, {0, 1, 2}}, {{2, 3}, {5, 9}}}, {2, 1, 0, 0}},
        LayerCase{{{{0, 1, 2}, {0, 1, 2}}, {{3, 0}, {5, 9}}}, {2, 1, 0, 2}}, LayerCase{{{{0, 1}, {3, 1}}}, {1, 2}},
        LayerCase{{{{0, 1}, {1, 3}}}, {2, 1}},
        // One ring is not used; rings without a layer get 0.
        LayerCase{{{{0}, {0}}}, {0, 0}}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return "Case" + std::to_string(info.index); });

// A closed ring of radius 3 at height z whose points lie between the rays'
// directions (a ray through a vertex may slip between its two segments), on
// a 200 x 200 raster of 30 cells per millimetre about its middle.
CObjPtCloud Ring(float z, int n = 250)
{
    CObjPtCloud ring;
    for (int i = 0; i <= n; ++i) {
        const float a = 2.0f * Pi * (static_cast<float>(i % n) + 0.37f) / static_cast<float>(n);
        const float p[3] = {3.0f * std::cos(a), 3.0f * std::sin(a), z};
        ring.AddPoint(CORVAPt::At(p, static_cast<int32_t>(std::lround(100 + 30 * p[1])) * 65536 +
                                         static_cast<int32_t>(std::lround(100 + 30 * p[0]))));
    }
    ring.m_nScanGridSize = 200 * 65536 + 200;
    ring.ComputeBoundingBox();
    return ring;
}

TEST_F(InEarToolsTest, RingsAtDepthsOneFiveNineBecomeLayersTwoOneZero)
{
    // The rings in the order 9, 1, 5.
    CObjPtCloud deep = Ring(-9.0f), top = Ring(-1.0f), middle = Ring(-5.0f);
    CObjTriMesh band;
    ASSERT_EQ(tools.BuildRingMesh({&deep, &top, &middle}, band), 0);
    EXPECT_EQ(band.m_nScanGridSize, 3 * 65536 + 401);
    ASSERT_EQ(band.GetNumPoints(), 3 * 401);
    for (const CORVAPt& p : band.m_vPoints) {
        const int layer = p.tag >> 16, step = p.tag & 0xFFFF;
        EXPECT_NEAR(p.z, layer == 2 ? -1.0f : layer == 1 ? -5.0f : -9.0f, 1e-6f) << layer;
        EXPECT_LE(step, 400);
    }
    // Column 400 repeats column 0: the band closes.
    for (int layer = 0; layer < 3; ++layer) {
        const CORVAPt *first = nullptr, *last = nullptr;
        for (const CORVAPt& p : band.m_vPoints) {
            if (p.tag == layer * 65536)
                first = &p;
            if (p.tag == layer * 65536 + 400)
                last = &p;
        }
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->x, last->x);
        EXPECT_EQ(first->y, last->y);
        EXPECT_EQ(first->z, last->z);
    }
    // Two triangles per cell of 400 x 2.
    EXPECT_EQ(band.GetNumTriangles(), 1600);
}

// All points of the rings in one raster column (and one row): the centre
// cannot be interpolated and takes the first point's coordinates.
TEST_F(InEarToolsTest, RingsInOneRasterColumnTakeTheFirstPointAsCentre)
{
    std::vector<CObjPtCloud> rings{Arc(40, 1.0f, 0.0f, 2.0f * Pi, 5.0f, 6.0f)};
    for (CORVAPt& p : rings[0].m_vPoints)
        p.tag = 3 * 65536 + 9;
    float centre[2];
    tools.ComputeRingCentre(rings, centre);
    EXPECT_EQ(centre[0], rings[0].m_vPoints[0].x);
    EXPECT_EQ(centre[1], rings[0].m_vPoints[0].y);
    // Spread columns and rows interpolate to the middle of the raster.
    rings[0] = Arc(40, 1.0f, 0.0f, 2.0f * Pi, 5.0f, 6.0f);
    for (CORVAPt& p : rings[0].m_vPoints)
        p.tag = static_cast<int32_t>(std::lround(50 + 10 * p.y - 60)) * 65536 +
                static_cast<int32_t>(std::lround(50 + 10 * p.x - 50));
    rings[0].m_nScanGridSize = 100 * 65536 + 100;
    tools.ComputeRingCentre(rings, centre);
    // The first point of the smallest column lies up to one cell (0.1) off
    // the circle's extreme.
    EXPECT_NEAR(centre[0], 5.0f, 0.05f);
    EXPECT_NEAR(centre[1], 6.0f, 0.05f);
}

TEST_F(InEarToolsTest, TwoRingsMakeTwoRowsAndNoRingNoBand)
{
    CObjPtCloud a = Ring(-1.0f), b = Ring(-5.0f);
    CObjTriMesh band, none;
    ASSERT_EQ(tools.BuildRingMesh({&a, &b}, band), 0);
    EXPECT_EQ(band.GetNumTriangles(), 800);
    // A ring of segments longer than 0.2 mm is all gaps: no hit at all.
    CObjPtCloud sparse = Ring(-1.0f, 10);
    EXPECT_EQ(tools.BuildRingMesh({&sparse}, none), -1);
    EXPECT_EQ(none.GetNumTriangles(), 0);
}

TEST_F(InEarToolsTest, TheTrackingSplitFollowsRasterNeighbours)
{
    CObjPtCloud scan = Scan();
    std::vector<CObjPtCloud*> raw;
    ASSERT_EQ(tools.SplitPolylinesByTracking(scan, raw, 0.2f), 0);
    std::vector<std::unique_ptr<CObjPtCloud>> parts(raw.begin(), raw.end());
    ASSERT_GE(parts.size(), 3u);
    int total = 0;
    for (const auto& part : parts) {
        total += part->GetNumPoints();
        EXPECT_EQ(part->m_nScanGridSize, scan.m_nScanGridSize);
        for (const CORVAPt& p : part->m_vPoints)
            EXPECT_EQ(p.z, part->m_vPoints[0].z);
    }
    EXPECT_EQ(total, scan.GetNumPoints());
    for (const CORVAPt& p : scan.m_vPoints)
        EXPECT_EQ(p.tag, 0);
    EXPECT_TRUE(log.Contains("Result: "));
    CObjPtCloud single = Arc(1, 1.0f, 0.0f);
    EXPECT_EQ(tools.SplitPolylinesByTracking(single, raw, 0.2f), -1);
}

TEST_F(InEarToolsTest, SplitPolylinesReplacesAScanByItsParts)
{
    CObjPtCloud* scan = Add(Scan(), "scan");
    CObjPtCloud* ring = Add(Arc(60, 1.0f, 0.0f), "ring");
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Split Polylines");
        EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Search radius:");
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 5.0);
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "* avg. ptdistance");
        EXPECT_FALSE(m.GetBool(dlg::SingleParamKeepOldData));
        return true;
    });
    Run(cmd::SplitPolylines, {scan, ring});
    // The ring is one part and stays; the scan made three and left.
    ASSERT_EQ(Count(), 4);
    for (int j = 1; j <= 3; ++j) {
        const auto parts = WithStatus("Part " + std::to_string(j));
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0]->GetName(), "scan");
        EXPECT_EQ(parts[0]->GetDisplayMode(), 5);
        EXPECT_EQ(parts[0]->GetMosaicIndex(), j - 1);
    }
    EXPECT_EQ(doc.GetObjects().FindById(scan->GetId()), nullptr);
    EXPECT_TRUE(log.Contains("Splitting: "));

    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel&) { return false; });
    Run(cmd::SplitPolylines, {ring});
    EXPECT_EQ(Count(), 4);
    EXPECT_TRUE(log.services.ui.Done());
}

TEST_F(InEarToolsTest, FilterPolylinesReplacesOrRemovesEachPolyline)
{
    CObjPtCloud* short3 = Add(Arc(3, 1.0f, 0.0f, 1.0f), "three");
    CObjPtCloud* long4 = Add(Arc(4, 1.0f, 0.0f, 1.0f), "four");
    long4->SetDisplayMode(5);
    Run(cmd::FilterPolylines, {short3, long4});
    ASSERT_EQ(Count(), 1);
    const auto filtered = WithStatus("Filtered 2");
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0]->GetName(), "four");
    EXPECT_EQ(filtered[0]->GetDisplayMode(), 5);
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
}

TEST_F(InEarToolsTest, MeshPolylinesReplacesTheRingsByTheirBand)
{
    CObjPtCloud scan = Scan();
    auto rings = Rings(scan);
    ASSERT_EQ(rings.size(), 3u);
    std::vector<CORVAObject*> selection;
    for (auto& ring : rings)
        selection.push_back(Add(std::move(*ring), "ring"));
    Run(cmd::MeshPolylines, selection);
    ASSERT_EQ(Count(), 1);
    const auto meshed = WithStatus("Meshed");
    ASSERT_EQ(meshed.size(), 1u);
    EXPECT_EQ(meshed[0]->GetName(), "ring");
    EXPECT_EQ(meshed[0]->m_nScanGridSize, 3 * 65536 + 401);

    // Nothing to mesh: the document and the last undo step stay.
    CObjPtCloud* sparse = Add(Ring(-1.0f, 10), "sparse");
    Run(cmd::MeshPolylines, {sparse});
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh Polylines");
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 4);
}

}   // namespace
