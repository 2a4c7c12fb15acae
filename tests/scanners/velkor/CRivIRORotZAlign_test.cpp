/*
 * Tests how the height offset of a camera move is recovered from rotary scans, first on hand-made
 * numbers for the neighbour rule and the trimmed mean, then on simulated scans. The fixture's
 * MakeScans produces clouds for a list of angles with a chosen move, Direction supplies the vector
 * v, and Align writes the correction into deltaH with the sign opposite to the move. Align returns
 * 0 on success; on −1 it leaves deltaH as it was. RotZAlignment runs on the document set in
 * m_pDoc, where the tests then look for the corrected copies.
 */
#include "scanners/velkor/CRivIRORotZAlign.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "RotaryScansFixture.h"
#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIRORotScanning.h"
#include "scanners/velkor/CRivIRORotZAlignData.h"
#include "support/MonitorCapture.h"
#include "support/VelkorSimulator.h"

namespace {

using orvena::test::VelkorSimulator;
using orvena::test::VelkorSimulatorSetup;
using orvena::test::VelkorSurface;
using orvena::test::VelkorTruthOptions;

TEST(CRivIRORotZAlignData, NeighboursAreAtMost45DegreesApartAroundTheCircle)
{
    // The distance is taken the short way round: 0 and 315 differ by 45 and pass, 0 and 314 differ
    // by 46 and fail. Equal directions, including 0 and 360, do not count as neighbours.
    struct Case {
        int32_t a, b;
        bool neighbours;
    } cases[] = {
        {0, 1, true},     {0, 45, true},   {45, 0, true},   {0, 46, false},  {0, 315, true},   {315, 0, true},
        {0, 314, false},  {0, 0, false},   {90, 90, false}, {0, 360, false}, {359, 0, true},   {90, 180, false},
        {270, 315, true}, {0, 180, false}, {10, 55, true},  {10, 56, false}, {300, 345, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRivIRORotZAlignData::AreNeighbourAngles(c.a, c.b), c.neighbours) << c.a << " and " << c.b;
}

TEST(CRivIRORotZAlign, TrimmedMeanOfTheMiddleThird)
{
    // Heights may come unsorted, and fewer than three give −1. In the case of ten, a plain mean
    // would be 81.4 / 10 = 8.14, while the middle third gives 0.2.
    struct Case {
        std::vector<float> heights;
        int32_t result;
        float value;
    } cases[] = {
        {{0.5f, 0.1f, 0.3f}, 0, 0.1f},         // 3 heights: the smallest
        {{0.4f, 0.2f, 0.8f, 0.1f}, 0, 0.2f},   // 4 heights: the second smallest
        {{0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, 0, 0.3f},
        // Extremes at both ends stay out: positions 3 … 5 of 10.
        {{-50.0f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 40.0f, 90.0f}, 0, 0.2f},
        {{0.1f, 0.2f}, -1, 7.0f},
        {{}, -1, 7.0f},
    };
    for (Case& c : cases) {
        CRivIRORotZAlignData data;
        CObjPtCloud a, b;
        const float up[3] = {0, 0, 1};
        data.m_cLog = 0;
        data.Prepare({&a, &b}, 10, 3.5f, up);
        // The preset 7 shows whether a value was written: the two failing cases expect it to be
        // still there.
        data.SetAllValues(7.0f);
        CRivIRORotZAlign align;
        EXPECT_EQ(align.SetTrimmedMeanHeight(data, c.heights), c.result) << c.heights.size();
        EXPECT_FLOAT_EQ(data.GetFirstValue(), c.value) << c.heights.size();
        // The second record is read as well, since one mean has to reach the records of both
        // clouds.
        EXPECT_FLOAT_EQ(data.GetRecord(1).m_fValue, c.value);
    }
}

using RotaryZAlignment = orvena::test::RotaryScansTest;

TEST_F(RotaryZAlignment, CommonCameraMoveIsRecovered)
{
    // With true as last argument the heights stay exact; false quantises them to the cell unit.
    const std::vector<CObjPtCloud*> scans = MakeScans(eight, 0.2f, true);
    float v[3];
    Direction(v);
    CRivIRORotZAlign align;
    float deltaH = 0.0f;
    ASSERT_EQ(align.Align(scans, 100, 3.5f, v, deltaH), 0);
    EXPECT_NEAR(deltaH, -0.2f, 0.002f);
    // The two escaped bytes are the degree sign in UTF-8. Pair 7 and 0 below covers the wrap from
    // 315° to 0°.
    EXPECT_TRUE(log.Contains("src = 1 (45\xC2\xB0), dest = 0 (0\xC2\xB0),\n avg = "));
    EXPECT_TRUE(log.Contains("src = 7 (315\xC2\xB0), dest = 0 (0\xC2\xB0),\n avg = "));
    EXPECT_FALSE(log.Contains("dest = 0 (0\xC2\xB0),\n avg = -nan"));
}

TEST_F(RotaryZAlignment, NoisyScansStillGiveTheMove)
{
    // Heights within ±10 µm of the surface.
    setup.noise = 0.01f;
    // The simulator is rebuilt with the same truth so that the changed noise setting takes effect
    // in MakeScans.
    sim = VelkorSimulator(sim.Truth(), setup);
    const std::vector<CObjPtCloud*> scans = MakeScans(eight, -0.3f, true);
    float v[3];
    Direction(v);
    CRivIRORotZAlign align;
    float deltaH = 0.0f;
    ASSERT_EQ(align.Align(scans, 100, 3.5f, v, deltaH), 0);
    EXPECT_NEAR(deltaH, 0.3f, 0.01f);
    // With the heights quantised to the cells' 0.1 mm unit the figure stays
    // within half a unit.
    ASSERT_EQ(align.Align(MakeScans(eight, -0.3f, false), 100, 3.5f, v, deltaH), 0);
    EXPECT_NEAR(deltaH, 0.3f, 0.05f);
}

TEST_F(RotaryZAlignment, OnlyScans45DegreesApartProject)
{
    const std::vector<CObjPtCloud*> scans = MakeScans(eight, 0.2f, true);
    float v[3];
    Direction(v);
    CRivIRORotZAlignData data;
    data.Prepare(scans, 50, 3.5f, v);
    std::vector<float> heights;
    data.BuildProjections(heights);
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j) {
            // Of the 28 pairs, eight are neighbours: seven consecutive ones and the pair 315° and
            // 0° that closes the ring.
            const bool neighbours = j == i + 1 || (i == 0 && j == 7);
            EXPECT_EQ(data.GetProjection(j, i) != nullptr, neighbours) << j << " onto " << i;
        }
    // The ring links the eight scans into a single part, and the trimmed mean needs at least three
    // heights from it.
    EXPECT_EQ(data.BuildParts(), 1);
    EXPECT_GE(heights.size(), 3u);
}

TEST_F(RotaryZAlignment, OppositeScansAloneAreNotNeighbours)
{
    const std::vector<CObjPtCloud*> scans = MakeScans({0, 180}, 0.2f, true);
    float v[3];
    Direction(v);
    CRivIRORotZAlign align;
    align.m_pDoc = &doc;
    // A start value that no result would give by chance, so an unchanged 5 proves that failure
    // does not touch deltaH.
    float deltaH = 5.0f;
    EXPECT_EQ(align.Align(scans, 100, 3.5f, v, deltaH), -1);
    EXPECT_EQ(deltaH, 5.0f);
    EXPECT_TRUE(log.Contains("JUST SINGLE OBJECTS, NO MATCHING!!!!"));
    align.RotZAlignment(scans);
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        EXPECT_EQ(o->GetStatus().rfind("Aligned", 0), std::string::npos);
}

TEST_F(RotaryZAlignment, CameraMoveAlongTheAxisGivesNoProjection)
{
    const std::vector<CObjPtCloud*> scans = MakeScans({0, 45}, 0.2f, true);
    // v along the rotation axis: (R − I)·v has no length for any angle.
    float axis[3] = {sim.Truth().RotMatrix[2], sim.Truth().RotMatrix[5], sim.Truth().RotMatrix[8]};
    CRivIRORotZAlignData data;
    data.Prepare(scans, 50, 3.5f, axis);
    std::vector<float> sources, hits, heights;
    // 0° and 45° do pass the neighbour rule, so the refusal comes from the direction v and not
    // from the angles.
    EXPECT_FALSE(data.ProjectCloudOnto(1, 0, sources, hits, heights));
    EXPECT_TRUE(heights.empty());
    EXPECT_TRUE(hits.empty());
    CRivIRORotZAlign align;
    float deltaH = 5.0f;
    EXPECT_EQ(align.Align(scans, 50, 3.5f, axis, deltaH), -1);
    EXPECT_EQ(deltaH, 5.0f);
}

TEST_F(RotaryZAlignment, CorrectedCopiesLandInTheCommonFrame)
{
    const std::vector<CObjPtCloud*> scans = MakeScans({0, 45, 90}, 0.2f, true);
    // Copied before the alignment, so the comparison below does not depend on what happens to the
    // input clouds.
    CObjPtCloud first = *scans[0];
    CRivIRORotZAlign align;
    align.m_pDoc = &doc;
    align.RotZAlignment(scans);
    EXPECT_TRUE(log.Contains("\nResult Z-Alignment, deltaH = "));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), CRivIRORotZAlign::UndoLabel);
    int copies = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(o);
        ASSERT_NE(cloud, nullptr);
        // m_nScanGridSize holds the angle of a rotary scan, so the copy for 45° reads "Aligned
        // 45".
        EXPECT_EQ(cloud->GetStatus(), "Aligned " + std::to_string(cloud->m_nScanGridSize));
        EXPECT_GT(cloud->m_fAvgPointDistance, 0.0f);
        if (cloud->m_nScanGridSize == 0) {
            // The scan at 0° is only shifted: by deltaH·v, about 0.2 back.
            float v[3];
            Direction(v);
            const float dz = cloud->m_vPoints[0].z - first.m_vPoints[0].z;
            EXPECT_NEAR(dz, -0.2f * v[2], 0.02f);
        }
        ++copies;
    }
    EXPECT_EQ(copies, 3);
}

TEST_F(RotaryZAlignment, OneAndSixteenThreadsAgree)
{
    const std::vector<CObjPtCloud*> scans = MakeScans(eight, 0.2f, true);
    float v[3];
    Direction(v);
    // The thread count outlives this test, so it is saved here and put back after the loop.
    const int saved = omp_get_max_threads();
    std::vector<float> results;
    for (int threads : {1, 16}) {
        omp_set_num_threads(threads);
        CRivIRORotZAlign align;
        float deltaH = 0.0f;
        ASSERT_EQ(align.Align(scans, 100, 3.5f, v, deltaH), 0);
        results.push_back(deltaH);
    }
    omp_set_num_threads(saved);
    // Compared for exact equality: the heights must be combined in a way that does not depend on
    // how threads share the work, as float sums change with their order.
    EXPECT_EQ(results[0], results[1]);
}

}   // namespace
