/*
 * Runs the whole tile z-alignment on simulated scans whose camera moves are known, so that results
 * can be held against the truth. The fixture puts the simulator's calibration into the program's
 * global record, renders four tiles, places them in the raster and adds them to a document. Align
 * computes one factor per tile, whereas ZAlignment also changes the document: aligned clouds take
 * the place of the old ones, which go to undo. Other tests cover the projection onto a neighbour,
 * the thread count and tiles without a common edge.
 */
#include "scanners/velkor/CRivIROZAlign.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROScanning.h"
#include "scanners/velkor/CRivIROZAlignData.h"
#include "support/MonitorCapture.h"
#include "support/VelkorSimulator.h"

namespace {

using orvena::test::VelkorSimulator;
using orvena::test::VelkorSimulatorSetup;
using orvena::test::VelkorSurface;

// A 2 × 2 raster of simulated tiles of one bumpy surface, in scanner
// coordinates, each seen with its own camera move along CamTrans; the
// program's calibration record holds the simulator's truth meanwhile.
class TiledZAlignment : public ::testing::Test {
protected:
    static constexpr int kTiles = 4;
    static constexpr int kRaster[kTiles][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

    // Members are set up in the order they are declared, so saved holds the old record before the
    // body overwrites it. The destructor puts it back, since the record is shared by the whole
    // program.
    TiledZAlignment() : saved(GetVelkorCalibration()), sim(VelkorSimulator::MakeTruth(VelkorSimulatorSetup{}))
    {
        GetVelkorCalibration() = sim.Truth();
        // The surface's dome in the middle of the four tiles.
        surface.t[0] = 7.5f;
        surface.t[1] = -6.0f;
    }
    ~TiledZAlignment() override { GetVelkorCalibration() = saved; }

    // Tile k with camera move moves[k]; exact heights keep the quantising of
    // the cells out of the figures.
    std::vector<CObjPtCloud*> MakeTiles(const float* moves, bool exactHeights)
    {
        CRivIROScanning raster;
        std::vector<CObjPtCloud*> clouds;
        for (int k = 0; k < kTiles; ++k) {
            const int a = kRaster[k][0], b = kRaster[k][1];
            // Each tile is rendered once for all tests.
            static std::map<std::tuple<int, int, bool>, CObjPtCloud> rendered;
            // The move enters the key in steps of 0.0001: 0.05 becomes 500, and 0.05004 would too
            // and so get the same cached cloud.
            const auto key = std::make_tuple(k, static_cast<int>(std::lround(moves[k] * 1e4f)), exactHeights);
            auto found = rendered.find(key);
            if (found == rendered.end()) {
                found = rendered.emplace(key, CObjPtCloud()).first;
                sim.ToCloud(sim.TileOfSurface(surface, a, b, moves[k]), found->second, exactHeights);
                // The cloud is cached already placed in the raster, so the transform runs once per
                // rendering and not once per test.
                raster.TransformCloudAtRaster(found->second, a, b);
            }
            // The cache outlives the test and the tests alter their clouds, so the document gets a
            // copy.
            auto* cloud = new CObjPtCloud(found->second);
            cloud->m_nScanGridSize = CRivIROScanning::ScanCode(a, b);
            doc.AddObject(nullptr, cloud, 0);
            cloud->SetName("Tile " + std::to_string(k));
            clouds.push_back(cloud);
        }
        return clouds;
    }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    VelkorCalibrationData saved;
    VelkorSimulator sim;
    VelkorSurface surface;
};

TEST_F(TiledZAlignment, FactorsUndoTheTilesCameraMoves)
{
    const float moves[kTiles] = {0.0f, 0.05f, -0.03f, 0.02f};
    const std::vector<CObjPtCloud*> tiles = MakeTiles(moves, true);
    CRivIROZAlign align;
    float factors[kTiles] = {1, 1, 1, 1};
    ASSERT_EQ(align.Align(tiles, 100, 3.5f, sim.Truth().CamTrans, factors), 0);
    EXPECT_EQ(factors[0], 0.0f);   // the reference tile
    // The expected value is plain -moves[k] because tile 0 has move 0; with another reference move
    // it would be moves[0] - moves[k].
    for (int k = 1; k < kTiles; ++k)
        EXPECT_NEAR(factors[k], -moves[k], 1e-3f) << "tile " << k;   // 1 µm
    EXPECT_TRUE(log.Contains("Initial average point distance: "));
    EXPECT_TRUE(log.Contains("Resulting average point distance: "));
}

TEST_F(TiledZAlignment, ProjectionsFaceTheNeighbourAndLeaveNormalsOnTheDestination)
{
    const float none[kTiles] = {0, 0, 0, 0};
    const std::vector<CObjPtCloud*> tiles = MakeTiles(none, true);
    CRivIROZAlignData data;
    data.Prepare({tiles[0], tiles[1]}, 40, 3.5f, sim.Truth().CamTrans);
    std::vector<float> sources, hits;
    ASSERT_TRUE(data.ProjectCloudOnto(1, 0, sources, hits));
    ASSERT_EQ(sources.size(), hits.size());
    // Prepare was asked for 40 points, and each pair takes three floats in either array, so 120
    // come back.
    EXPECT_EQ(sources.size(), 3u * 40u);
    // Tile (1, 0) lies one column after (0, 0): its points with border flag 2.
    EXPECT_TRUE(log.Contains("Tile 1 (" + std::to_string(tiles[1]->GetNumPoints()) + "->2000 Pts) onto Tile 0"));
    // Counts the points with a normal of unit length. The projection writes normals into the
    // destination cloud itself, so tiles[0] gains some while tiles[1], the source, must stay
    // without.
    auto withNormal = [](const CObjPtCloud& cloud) {
        int n = 0;
        for (const CORVAPt& p : cloud.m_vPoints)
            n += std::fabs(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz - 1.0f) < 1e-3f ? 1 : 0;
        return n;
    };
    EXPECT_GE(withNormal(*tiles[0]), 30);
    EXPECT_EQ(withNormal(*tiles[1]), 0);
    // Each hit lies on the line through its source point along CamTrans.
    const float* c = sim.Truth().CamTrans;
    for (size_t k = 0; k < sources.size(); k += 3) {
        const float d[3] = {hits[k] - sources[k], hits[k + 1] - sources[k + 1], hits[k + 2] - sources[k + 2]};
        // For c of length 1 this is the part of d along c, and what is left after taking it away
        // is the sideways offset. Checking x and y is enough as long as c has a z part, since the
        // rest is at right angles to c.
        const float along = d[0] * c[0] + d[1] * c[1] + d[2] * c[2];
        EXPECT_NEAR(d[0] - along * c[0], 0.0f, 1e-4f);
        EXPECT_NEAR(d[1] - along * c[1], 0.0f, 1e-4f);
    }
}

TEST_F(TiledZAlignment, OneAndSixteenThreadsAgree)
{
    const float moves[kTiles] = {0.0f, 0.05f, -0.03f, 0.02f};
    const std::vector<CObjPtCloud*> tiles = MakeTiles(moves, false);
    // The setting outlives the test, so it is put back after the loop.
    const int saved = omp_get_max_threads();
    std::vector<std::vector<float>> factors;
    std::vector<std::string> logs;
    for (int threads : {1, 16}) {
        omp_set_num_threads(threads);
        log.Clear();
        CRivIROZAlign align;
        factors.emplace_back(kTiles, 0.0f);
        ASSERT_EQ(align.Align(tiles, 100, 3.5f, sim.Truth().CamTrans, factors.back().data()), 0);
        logs.push_back(log.Text());
    }
    omp_set_num_threads(saved);
    // Compared without a tolerance: the figures must not depend on how the work is split among
    // threads.
    EXPECT_EQ(factors[0], factors[1]);
    // The stopwatch lines aside, the protocols are the same.
    auto withoutTimes = [](const std::string& text) {
        std::istringstream in(text);
        std::string out, line;
        while (std::getline(in, line))
            if (line.find(" sec.") == std::string::npos)
                out += line + "\n";
        return out;
    };
    EXPECT_EQ(withoutTimes(logs[0]), withoutTimes(logs[1]));
}

TEST_F(TiledZAlignment, ZAlignmentBringsDisturbedTilesBack)
{
    const float none[kTiles] = {0, 0, 0, 0};
    const std::vector<CObjPtCloud*> tiles = MakeTiles(none, true);
    // Full copies of the points, since DisturbClouds moves the tiles in place.
    std::vector<CObjPtCloud> before;
    for (const CObjPtCloud* tile : tiles)
        before.push_back(*tile);
    CRivIROZAlign align;
    align.m_pDoc = &doc;
    align.DisturbClouds(tiles);
    // The draws of seed 1: every tile but the first moved.
    for (int k = 1; k < kTiles; ++k)
        EXPECT_GT(std::fabs(tiles[k]->m_vPoints[0].z - before[k].m_vPoints[0].z), 0.1f) << k;
    align.ZAlignment(tiles);

    int aligned = 0;
    // The results are looked up in the document and not through tiles, because ZAlignment leaves
    // new clouds there and hands the old ones to undo as removed.
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(o);
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetStatus(), "Aligned");
        // The last character of "Tile 3" gives index 3, so the order in the document does not
        // matter. This works for one-digit numbers only.
        const int k = cloud->GetName().back() - '0';
        ASSERT_EQ(cloud->GetNumPoints(), before[k].GetNumPoints());
        EXPECT_EQ(cloud->m_nScanGridSize, before[k].m_nScanGridSize);
        for (size_t i = 0; i < cloud->m_vPoints.size(); i += 997) {
            EXPECT_NEAR(cloud->m_vPoints[i].x, before[k].m_vPoints[i].x, 2e-3f);
            EXPECT_NEAR(cloud->m_vPoints[i].z, before[k].m_vPoints[i].z, 2e-3f);
        }
        ++aligned;
    }
    // Without this count an empty document would pass the loop above.
    EXPECT_EQ(aligned, kTiles);
    EXPECT_TRUE(log.Contains("Cloud Tile 3, Faktor: "));
    EXPECT_TRUE(log.Contains("Cloud 1-1, translation = "));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), CRivIROZAlign::UndoLabel);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), static_cast<size_t>(kTiles));
}

TEST_F(TiledZAlignment, DiagonalTilesAloneAreNotConnected)
{
    const float none[kTiles] = {0, 0, 0, 0};
    std::vector<CObjPtCloud*> tiles = MakeTiles(none, false);
    // (0, 0) and (1, 1) only.
    const std::vector<CObjPtCloud*> diagonal = {tiles[0], tiles[3]};
    CRivIROZAlign align;
    align.m_pDoc = &doc;
    float factors[2];
    // The two codes differ in both column and row, so neither tile is projected onto the other, no
    // part arises and Align returns -1.
    EXPECT_EQ(align.Align(diagonal, 100, 3.5f, sim.Truth().CamTrans, factors), -1);
    EXPECT_TRUE(log.Contains("JUST SINGLE OBJECTS, NO MATCHING!!!!"));
    align.ZAlignment(diagonal);
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        EXPECT_NE(o->GetStatus(), "Aligned");
    // A single tile does nothing at all.
    log.Clear();
    align.ZAlignment({tiles[1]});
    EXPECT_FALSE(log.Contains("Z-Alignment"));
}

}   // namespace
