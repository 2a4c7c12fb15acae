/*
 * Exercises a point cloud object from outside: its cached search grids, average point distance and
 * centre, its binary records and text files, its local plane geometry, and its OpenGL drawing.
 * Most expected values are worked out by hand or by an exhaustive reference search, so a change in
 * the cloud's arithmetic shows up as a number. The caches are not refreshed by themselves: the
 * tests fill points, compute the bounding box, and only then ask for distances or grids, and the
 * plane queries fail until a grid has been requested. A few tests change thread settings that
 * outlive a single cloud, and put them back at their end.
 */
#include "objects/CObjPtCloud.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "core/CORVAQTrafo.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAEdgeGrid.h"
#include "support/PointSets.h"

#include <GL/gl.h>
#include "support/GLContext.h"
#include "support/TestSupport.h"

using orvena::test::MakePt;

namespace {

// A failed save is reported without stopping the test, so the caller still gets whatever bytes
// were written and its own size or content check runs too.
std::vector<uint8_t> SaveBytes(CObjPtCloud& cloud)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_TRUE(cloud.Save(file));
    return file.MemoryBuffer();
}

// A 9 x 9 lattice of spacing 0.25 in the plane z = 0.
void FillPlane(CObjPtCloud& cloud, int tag = 0)
{
    // x is the outer loop, so point (i, j) has index 9i + j. Index 40 is i = j = 4, which is
    // exactly the origin because multiples of 0.25 have no rounding error; the normal and
    // projection tests rely on that index.
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            cloud.AddPoint(MakePt(-1.0f + 0.25f * i, -1.0f + 0.25f * j, 0.0f, 0, 0, 0, tag));
    cloud.ComputeBoundingBox();
}

std::filesystem::path TempPath(const std::string& name)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    return std::filesystem::temp_directory_path() / ("orvena_ptcloud_" + std::to_string(::getpid()) + "_" + name);
}

// The sampled estimate written out: every (n / 500)-th point from n / 1000,
// its nearest other point within 2a by exhaustive search, duplicates skipped.
float ReferenceSampledAverage(const CObjPtCloud& cloud, float a)
{
    // Needs at least 500 points: below that n / 500 is 0 and the same point would be sampled 500
    // times. With n = 1000 the start is 1 and the step 2, giving indices 1, 3, ... 999, the last
    // one still inside the vector.
    const int n = cloud.GetNumPoints();
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < 500; ++k) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(n / 1000 + k * (n / 500))];
        float best = -1.0f;
        for (const CORVAPt& q : cloud.m_vPoints) {
            // Compares addresses, not coordinates, so only the point itself is left out. A
            // coincident copy stays a candidate and wins with distance 0.
            if (&q == &p)
                continue;
            float d2 = orvena::test::Dist2(p.x, p.y, p.z, q.x, q.y, q.z);
            // All distances are squared here, so the limit 2a becomes 4a². A negative best means
            // that no neighbour has been found yet.
            if (d2 <= 4.0f * a * a && (best < 0.0f || d2 < best))
                best = d2;
        }
        // A nearest neighbour that is practically coincident drops the whole sample; the next
        // nearest one is not tried instead.
        if (best >= 0.0f && best >= a * a * 1e-9f) {
            sum += std::sqrt(best);
            ++count;
        }
    }
    // With nothing counted the result falls back to the estimate a itself, which also avoids a
    // division by zero.
    return count ? static_cast<float>(sum / count) : a;
}

}   // namespace

TEST(CObjPtCloud, NewCloudDefaults)
{
    CObjPtCloud cloud;
    EXPECT_EQ(cloud.GetKind(), 1);
    EXPECT_EQ(cloud.GetDisplayMode(), 3);
    EXPECT_EQ(cloud.GetCachedCloudGrid(), nullptr);
    EXPECT_EQ(cloud.GetCachedEdgeGrid(), nullptr);
    EXPECT_EQ(cloud.m_bHasNormals, 0);
    // -1 stands for "no average distance". A single point has no neighbour to measure, so the
    // value stays -1 even after the box is computed.
    EXPECT_EQ(cloud.GetAveragePointDistance(), -1.0f);
    cloud.AddPoint(MakePt(1, 2, 3));
    cloud.ComputeBoundingBox();
    EXPECT_EQ(cloud.GetAveragePointDistance(), -1.0f);
}

TEST(CObjPtCloud, AverageDistanceOfTwoFarPointsIsTheEstimate)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0, 0, 0));
    cloud.AddPoint(MakePt(1, 0, 0));
    cloud.ComputeBoundingBox();   // y and z widened to 0.02
    // The estimate is sqrt((dx·dy + dx·dz + dy·dz) / n) = sqrt((0.02 + 0.02 + 0.0004) / 2) ≈
    // 0.142. The other point is 1 away, beyond 2a ≈ 0.284, so no distance is counted and the
    // estimate is the answer.
    EXPECT_NEAR(cloud.GetAveragePointDistance(), std::sqrt(0.0202f), 1e-6);
}

TEST(CObjPtCloud, AverageDistanceExhaustiveSkipsDuplicates)
{
    // Pairs 0.1 apart along x, pairs 1 apart; a duplicate of the first point.
    CObjPtCloud cloud;
    for (int i = 0; i < 20; ++i) {
        cloud.AddPoint(MakePt(static_cast<float>(i), 0, 0));
        cloud.AddPoint(MakePt(static_cast<float>(i) + 0.1f, 0, 0));
    }
    cloud.AddPoint(MakePt(0, 0, 0));
    cloud.ComputeBoundingBox();
    // a = sqrt((19.1·0.02 + 19.1·0.02 + 0.0004) / 41) ≈ 0.1365: every point
    // has its partner 0.1 away within 2a; the duplicate is skipped and finds
    // the partner too.
    EXPECT_NEAR(cloud.GetAveragePointDistance(), 0.1f, 1e-5);
}

TEST(CObjPtCloud, AverageDistanceOfLargeCloudSamplesThroughTheGrid)
{
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 1000, 7);
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    float dx = bb[1] - bb[0], dy = bb[3] - bb[2], dz = bb[5] - bb[4];
    // Computed from the box just as the cloud is expected to do it, because a sets both the search
    // radius 2a and the grid's cell size 5a checked below.
    float a = std::sqrt((dx * dy + dx * dz + dy * dz) / 1000.0f);
    EXPECT_NEAR(cloud.GetAveragePointDistance(), ReferenceSampledAverage(cloud, a), 1e-5);
    ASSERT_NE(cloud.GetCachedCloudGrid(), nullptr);
    EXPECT_NEAR(cloud.GetCachedCloudGrid()->GetCellSize(), 5.0f * a, 1e-6);

    // Coincident copies of every point: the nearest neighbour is the copy,
    // which does not count, so nothing is counted and the estimate stays.
    CObjPtCloud doubled;
    doubled.AppendCloud(cloud);
    doubled.AppendCloud(cloud);
    doubled.ComputeBoundingBox();
    doubled.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    // dx, dy and dz still hold the first cloud's extents. They fit here because doubling the
    // points adds no new coordinates; only the count rises to 2000, so a2 is a / sqrt(2).
    float a2 = std::sqrt((dx * dy + dx * dz + dy * dz) / 2000.0f);
    EXPECT_NEAR(doubled.GetAveragePointDistance(), a2, 1e-5);
}

// The estimate that leaves the grids alone gives the cached estimate's value
// bit for bit and names the grid that one leaves in the cache, for clouds
// filed on one thread and on many, and with a stale box.
TEST(CObjPtCloud, AverageDistanceKeepingGridsMatchesTheCachingOne)
{
    struct Case {
        const char* name;
        int points;
        bool staleBox;
    };
    const Case cases[] = {{"1000 points", 1000, false}, {"40000 points", 40000, false}, {"stale box", 5000, true}};
    for (const Case& c : cases)
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            // Running with 1 and with 16 threads takes the same data through serial and threaded
            // filing, and the exact comparisons below leave no room for a result that depends on
            // the order in which points are filed.
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CObjPtCloud cloud;
            orvena::test::FillRandomCloud(cloud, c.points, 31, 10.0f, 8.0f, 0.5f);
            // Every third point moves by 4 in x while the stored box stays as it was, so the box
            // no longer describes the points.
            if (c.staleBox)
                for (int i = 0; i < c.points; i += 3)
                    cloud.m_vPoints[static_cast<size_t>(i)].x += 4.0f;
            CObjPtCloud caching;
            caching.AppendCloud(cloud);
            float box[6];
            cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
            // The box is handed over explicitly because the estimate is derived from it. Both
            // clouds must start from the same extents, stale or not, for their results to be
            // equal.
            caching.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
            caching.ComputeAveragePointDistance();
            ASSERT_NE(caching.GetCachedCloudGrid(), nullptr);

            // Plants a grid of an unrelated cell size in the cache, so that a replacement by the
            // next call would be noticed.
            CORVACloudGrid* other = cloud.BuildCloudGrid(0.37f);
            // Returns the cell size of the grid that the caching variant would have left behind,
            // or 0 when a grid of that size is already cached. The average itself is stored in the
            // cloud, not returned.
            const float cell = cloud.ComputeAveragePointDistanceKeepingGrids();
            EXPECT_EQ(cloud.m_fAvgPointDistance, caching.m_fAvgPointDistance);
            EXPECT_EQ(cell, caching.GetCachedCloudGrid()->GetCellSize());
            EXPECT_EQ(cloud.GetCachedCloudGrid(), other);
            // With the estimate's grid cached, nothing is built.
            cloud.BuildCloudGrid(cell);
            EXPECT_EQ(cloud.ComputeAveragePointDistanceKeepingGrids(), 0.0f);
            EXPECT_EQ(cloud.m_fAvgPointDistance, caching.m_fAvgPointDistance);
        }
    // The override is not tied to one cloud, so it is set back to 0 for the tests that follow.
    orvena::objects::SetMeshLoopThreadOverride(0);
}

TEST(CObjPtCloud, SetDisplayModeSixNeedsNormals)
{
    CObjPtCloud cloud;
    // The refused mode is dropped silently and the current mode stays at 3. Only the normals flag
    // decides; the cloud has no points in either case.
    cloud.SetDisplayMode(6);
    EXPECT_EQ(cloud.GetDisplayMode(), 3);
    cloud.SetDisplayMode(5);
    EXPECT_EQ(cloud.GetDisplayMode(), 5);
    cloud.m_bHasNormals = 1;
    cloud.SetDisplayMode(6);
    EXPECT_EQ(cloud.GetDisplayMode(), 6);
}

TEST(CObjPtCloud, RecordRoundTripIsBitExact)
{
    CObjPtCloud cloud;
    // An empty record is a 4-byte count, a 4-byte average distance and one byte for the normals
    // flag. Each point adds 28 bytes: six floats and a 4-byte tag.
    EXPECT_EQ(SaveBytes(cloud).size(), 9u);

    float nanPayload;
    // A NaN never equals itself, and -0.0 equals 0.0, so == could not show whether these values
    // survived. That is why the round trip is judged by comparing the saved bytes.
    const uint32_t bits = 0x7FC01234u;
    std::memcpy(&nanPayload, &bits, 4);
    cloud.AddPoint(MakePt(1.5f, -2.25f, 3.0f, 0, 0, 1, 7));
    cloud.AddPoint(MakePt(-0.0f, nanPayload, std::numeric_limits<float>::infinity(), 0.6f, 0.8f, 0, -5));
    // Set to something other than the default to show that the colour is not part of the record:
    // after loading, the point has the default colour again.
    cloud.m_vPoints[1].colour = 0x123456;
    cloud.m_fAvgPointDistance = 0.125f;
    cloud.m_bHasNormals = 1;
    std::vector<uint8_t> bytes = SaveBytes(cloud);
    ASSERT_EQ(bytes.size(), 9u + 28u * 2u);

    CORVAFile in = CORVAFile::FromMemory(bytes);
    CObjPtCloud back;
    ASSERT_TRUE(back.Load(in));
    uint8_t normalsFlag = 0;
    // Load stops after the average distance, so one byte is left in the stream. It has to be
    // consumed and stored by the caller, otherwise the flag would be lost and the second save
    // would differ.
    ASSERT_TRUE(in.ReadByte(normalsFlag));   // the workspace reader's part
    back.m_bHasNormals = normalsFlag;
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(back.GetNumPoints(), 2);
    EXPECT_EQ(back.m_vPoints[1].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(back.m_vPoints[0].tag, 7);
    EXPECT_EQ(back.m_fAvgPointDistance, 0.125f);
    EXPECT_EQ(SaveBytes(back), bytes);
}

TEST(CObjPtCloud, LoadAppendsAfterExistingPoints)
{
    CObjPtCloud source;
    source.AddPoint(MakePt(4, 5, 6));
    std::vector<uint8_t> bytes = SaveBytes(source);
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(1, 2, 3));
    CORVAFile in = CORVAFile::FromMemory(bytes);
    // Load adds to the points already there, unlike LoadFromFile, which replaces them.
    ASSERT_TRUE(cloud.Load(in));
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[0].x, 1.0f);
    EXPECT_EQ(cloud.m_vPoints[1].x, 4.0f);
}

TEST(CObjPtCloud, CorruptRecordsFailAndLeaveTheCloudAlone)
{
    using orvena::test::AppendFloats;
    using orvena::test::Bytes;
    // Builds the 32 bytes of a count and one point, in record order: count, position, normal, tag.
    // The average distance and the flag are still missing at this stage.
    std::vector<uint8_t> onePoint = Bytes({1});
    AppendFloats(onePoint, {1, 2, 3, 0, 0, 1});
    std::vector<uint8_t> tag = Bytes({0});
    onePoint.insert(onePoint.end(), tag.begin(), tag.end());
    std::vector<uint8_t> noAverage = onePoint;   // the average distance is missing
    std::vector<uint8_t> tooMany = onePoint;     // claims 2 points, holds 1
    // Changes the low byte of the little-endian count. Two points would need 56 bytes, but only 32
    // follow the count.
    tooMany[0] = 2;
    AppendFloats(tooMany, {0.5f});
    // 0x7FFFFFFF points of 28 bytes do not fit a 32-bit size, and only 12 bytes follow. The count
    // has to be refused against the bytes that are left before any points are stored.
    std::vector<uint8_t> huge = Bytes({0x7FFFFFFF});
    AppendFloats(huge, {1, 2, 3});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"negative count", Bytes({-1, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"count beyond the bytes left", tooMany},
        {"huge count", huge},
        {"average missing", noAverage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        cloud.AddPoint(MakePt(9, 9, 9));
        cloud.m_fAvgPointDistance = 2.0f;
        CORVAFile in = CORVAFile::FromMemory(c.bytes);
        EXPECT_FALSE(cloud.Load(in));
        // A failed load must be all or nothing: neither the existing point nor the average
        // distance may change.
        EXPECT_EQ(cloud.GetNumPoints(), 1);
        EXPECT_EQ(cloud.m_fAvgPointDistance, 2.0f);

        CORVAFile older = CORVAFile::FromMemory(c.bytes);
        CObjPtCloud other;
        // The older layout has neither tag nor average distance, so these 32 bytes hold a complete
        // older record of one point and reading it need not fail. The case is therefore left out.
        if (std::string(c.name) != "average missing") {
            EXPECT_FALSE(other.ReadRecord(older));
            EXPECT_EQ(other.GetNumPoints(), 0);
        }
    }
}

TEST(CObjPtCloud, OlderRecordAppendsPointsWithTagZero)
{
    // An older record is a count followed by 24 bytes per point, here 4 + 2 · 24 = 52 bytes.
    // Cutting off the last byte, as done below, must reject both points and not just the second.
    std::vector<uint8_t> bytes = orvena::test::Bytes({2});
    orvena::test::AppendFloats(bytes, {1, 2, 3, 0, 0, 1, 4, 5, 6, 1, 0, 0});
    CObjPtCloud cloud;
    cloud.m_fAvgPointDistance = 3.0f;
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(cloud.ReadRecord(in));
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[1].x, 4.0f);
    EXPECT_EQ(cloud.m_vPoints[1].nx, 1.0f);
    EXPECT_EQ(cloud.m_vPoints[1].tag, 0);
    EXPECT_EQ(cloud.m_vPoints[1].colour, CORVAPt::DefaultColour);
    // The older record carries no average distance, so the value the cloud had before stays.
    EXPECT_EQ(cloud.m_fAvgPointDistance, 3.0f);
    CORVAFile truncated = CORVAFile::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    CObjPtCloud other;
    EXPECT_FALSE(other.ReadRecord(truncated));
    EXPECT_EQ(other.GetNumPoints(), 0);
}

TEST(CObjPtCloud, GridIsReusedWhileTheCellSizeMatches)
{
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 200, 3);
    CORVACloudGrid* g = cloud.GetCloudGrid(1.0005f);
    ASSERT_NE(g, nullptr);
    // 1.0 differs from the cached 1.0005 by 0.0005 and the grid is reused; 1.002 differs by 0.0015
    // and brings a new one. The new grid is recognised by its cell size, since a new object may
    // land at the address of the old one.
    EXPECT_EQ(cloud.GetCloudGrid(1.0f), g);
    CORVACloudGrid* h = cloud.GetCloudGrid(1.002f);
    EXPECT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->GetCellSize(), 1.002f);

    cloud.GetEdgeGrid(1.0f, 0);
    CORVAEdgeGrid* e = cloud.GetCachedEdgeGrid();
    ASSERT_NE(e, nullptr);
    cloud.GetEdgeGrid(1.0009f, 0);
    EXPECT_EQ(cloud.GetCachedEdgeGrid(), e);
    // The cell size still matches, but the second argument has changed, and that alone is enough
    // to replace the edge grid.
    cloud.GetEdgeGrid(1.0f, 1);
    EXPECT_EQ(cloud.GetCachedEdgeGrid()->GetClosed(), 1);
    cloud.DeleteEdgeGrid();
    EXPECT_EQ(cloud.GetCachedEdgeGrid(), nullptr);
    EXPECT_NE(cloud.GetCachedCloudGrid(), nullptr);
}

// What each operation leaves of the caches: grids, average distance, centre.
TEST(CObjPtCloud, CachesAfterEveryGeometryChange)
{
    // One row per operation. The three flags say what must still be cached afterwards; gridsKept
    // covers the cloud grid and the edge grid together.
    struct Case {
        const char* name;
        std::function<void(CObjPtCloud&)> op;
        bool gridsKept;
        bool averageKept;
        bool centreKept;
    };
    CObjPtCloud other;
    other.AddPoint(MakePt(7, 7, 7));
    other.m_fAvgPointDistance = 0.75f;
    CObjPtCloud empty;
    // AddPoint keeps everything, so after it the cached average is still the value computed
    // without the new point, and a caller who needs a current one has to have it recomputed. The
    // rows that capture by reference use other and empty, which must outlive the loop below.
    const Case cases[] = {
        {"Clear", [](CObjPtCloud& c) { c.Clear(); }, false, false, false},
        {"ClearAndFree", [](CObjPtCloud& c) { c.ClearAndFree(); }, false, false, false},
        {"AppendCloud", [&](CObjPtCloud& c) { c.AppendCloud(other); }, false, false, false},
        {"AppendCloud of an empty cloud", [&](CObjPtCloud& c) { c.AppendCloud(empty); }, true, true, true},
        {"ReverseOrder", [](CObjPtCloud& c) { c.ReverseOrder(); }, false, true, true},
        {"operator=", [&](CObjPtCloud& c) { c = other; }, false, false, false},
        {"AddPoint", [](CObjPtCloud& c) { c.AddPoint(MakePt(1, 1, 1)); }, true, true, true},
        {"ReservePoints", [](CObjPtCloud& c) { c.ReservePoints(5000); }, true, true, true},
        {"Transform",
         [](CObjPtCloud& c) {
             CORVAQTrafo t;
             t.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, 0.5);
             c.Transform(t);
         },
         true, true, true},
        {"DeleteSearchGrids", [](CObjPtCloud& c) { c.DeleteSearchGrids(); }, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        orvena::test::FillRandomCloud(cloud, 50, 11);
        // Fills every cache before the operation runs, so that an empty cache afterwards can only
        // be the operation's doing.
        float average = cloud.GetAveragePointDistance();
        cloud.GetCloudGrid(1.0f);
        cloud.GetEdgeGrid(1.0f, 0);
        float centre[3];
        cloud.GetCenter(centre);
        ASSERT_EQ(cloud.m_bCenterValid, 1);
        c.op(cloud);
        EXPECT_EQ(cloud.GetCachedCloudGrid() != nullptr, c.gridsKept);
        EXPECT_EQ(cloud.GetCachedEdgeGrid() != nullptr, c.gridsKept);
        // A kept average must be the identical value, and a dropped one reads -1. Assignment is
        // the third case: it takes over the source's 0.75 instead of resetting.
        if (c.averageKept)
            EXPECT_EQ(cloud.m_fAvgPointDistance, average);
        else if (std::string(c.name) == "operator=")
            EXPECT_EQ(cloud.m_fAvgPointDistance, 0.75f);
        else
            EXPECT_EQ(cloud.m_fAvgPointDistance, -1.0f);
        EXPECT_EQ(cloud.m_bCenterValid == 1, c.centreKept);
    }
}

TEST(CObjPtCloud, TransformMovesPointsAndNormalsAndRecomputesTheBox)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(1, 0, 0, 1, 0, 0));
    cloud.AddPoint(MakePt(0, 2, 0, 0, 0, 1));
    cloud.ComputeBoundingBox();
    CORVAQTrafo trafo;
    trafo.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, M_PI / 2);   // x -> y
    // The translation is applied after the rotation: (1, 0, 0) turns to (0, 1, 0) and moves to
    // (10, 1, 0), while (0, 2, 0) turns to (-2, 0, 0) and moves to (8, 0, 0). Normals turn but do
    // not move.
    trafo.m_dTx = 10.0;
    cloud.Transform(trafo);
    const float p0[3] = {10, 1, 0}, n0[3] = {0, 1, 0}, p1[3] = {8, 0, 0}, n1[3] = {0, 0, 1};
    // Passing the address of x as an array of three relies on x, y, z lying next to each other in
    // CORVAPt, and likewise nx, ny, nz.
    EXPECT_TRUE(orvena::test::Near3(&cloud.m_vPoints[0].x, p0, 1e-6));
    EXPECT_TRUE(orvena::test::Near3(&cloud.m_vPoints[0].nx, n0, 1e-6));
    EXPECT_TRUE(orvena::test::Near3(&cloud.m_vPoints[1].x, p1, 1e-6));
    EXPECT_TRUE(orvena::test::Near3(&cloud.m_vPoints[1].nx, n1, 1e-6));
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    EXPECT_NEAR(bb[0], 8.0f, 1e-5);
    EXPECT_NEAR(bb[1], 10.0f, 1e-5);
    EXPECT_NEAR(bb[3], 1.0f, 1e-5);
}

TEST(CObjPtCloud, BoundingBoxAndCentre)
{
    CObjPtCloud cloud;
    cloud.ComputeBoundingBox();
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    // An empty cloud still gets a valid box, 0.01 to each side of the origin, so its extents are
    // never zero or inverted.
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(bb[2 * a], -0.01f);
        EXPECT_FLOAT_EQ(bb[2 * a + 1], 0.01f);
    }
    float c[3] = {9, 9, 9};
    cloud.GetCenter(c);
    EXPECT_EQ(c[0], 0.0f);

    // The centre is the mean of the points, not the middle of the box: in x the mean is 10002, the
    // middle would be 10002.5. Near 10000 neighbouring floats are about 0.001 apart, hence the
    // wider tolerance.
    CObjPtCloud far;
    far.AddPoint(MakePt(10000.0f, 1, 2));
    far.AddPoint(MakePt(10001.0f, 3, 2));
    far.AddPoint(MakePt(10005.0f, 5, 2));
    far.ComputeBoundingBox();
    far.GetCenter(c);
    const float mean[3] = {10002.0f, 3.0f, 2.0f};
    EXPECT_TRUE(orvena::test::Near3(c, mean, 1e-3));
}

TEST(CObjPtCloud, DuplicateAddsACopyAndKeepsTheSource)
{
    CORVADoc doc;
    auto* cloud = new CObjPtCloud();
    cloud->m_pDoc = &doc;
    doc.AddObject(nullptr, cloud, 0);
    cloud->AddPoint(MakePt(1, 2, 3));
    cloud->SetName("Scan");
    cloud->SetDisplayMode(5);
    // Duplicate works through the cloud's document: the copy is appended behind the source and
    // marked by its status, not by a changed name. Without a document there is nowhere to put it
    // and the result is -1.
    ASSERT_EQ(cloud->Duplicate(), 0);
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* copy = dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetLast());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
    EXPECT_EQ(copy->GetStatus(), "Copied");
    EXPECT_EQ(copy->GetName(), "Scan");
    EXPECT_EQ(copy->GetDisplayMode(), 5);
    EXPECT_EQ(copy->GetNumPoints(), 1);

    CObjPtCloud orphan;
    orphan.m_pDoc = nullptr;
    EXPECT_EQ(orphan.Duplicate(), -1);
}

TEST(CObjPtCloud, CopyConstructorCopiesTheAttributes)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(1, 2, 3));
    cloud.SetId(12);
    cloud.SetName("Curve");
    cloud.SetDisplayMode(15);
    cloud.m_cDrawFlags = 2;
    cloud.m_strLabelText = "L";
    cloud.SetColor(0x00FF00);
    cloud.m_bHasNormals = 1;
    cloud.m_nScanGridSize = 0x00020003;
    CObjPtCloud copy(cloud);
    // The id is copied like any other attribute, so source and copy both carry 12 until one of
    // them is given another.
    EXPECT_EQ(copy.GetId(), 12);
    EXPECT_EQ(copy.GetName(), "Curve");
    EXPECT_EQ(copy.GetDisplayMode(), 15);
    EXPECT_EQ(copy.m_cDrawFlags, 2);
    EXPECT_EQ(copy.m_strLabelText, "L");
    EXPECT_EQ(copy.GetColor(), 0x00FF00u);
    EXPECT_EQ(copy.m_bHasNormals, 1);
    EXPECT_EQ(copy.m_nScanGridSize, 0x00020003);
    EXPECT_EQ(copy.GetNumPoints(), 1);

    copy = copy;   // self-assignment keeps everything
    EXPECT_EQ(copy.GetNumPoints(), 1);
}

TEST(CObjPtCloud, PointListOperations)
{
    CObjPtCloud cloud;
    EXPECT_EQ(cloud.FindNearestPoint(0, 0, 0), nullptr);
    cloud.ReservePoints(37);
    // std::vector promises only at least the requested capacity, and shrinking is only a request,
    // so the exact capacities checked here also depend on how the library allocates.
    EXPECT_EQ(cloud.m_vPoints.capacity(), 37u);
    cloud.AddPoint(MakePt(1, 0, 0));
    cloud.AddPoint(MakePt(-1, 0, 0));
    cloud.AddPoint(MakePt(3, 0, 0));
    EXPECT_EQ(cloud.FindNearestPoint(0, 0, 0), &cloud.m_vPoints[0]);   // first of equal minima
    // The null entry shows that the output vector is emptied first rather than appended to. The
    // pointers point into m_vPoints and become invalid as soon as that vector reallocates.
    std::vector<CORVAPt*> pointers = {nullptr};
    cloud.GetPointPointers(pointers);
    ASSERT_EQ(pointers.size(), 3u);
    EXPECT_EQ(pointers[2], &cloud.m_vPoints[2]);
    cloud.ReverseOrder();
    EXPECT_EQ(cloud.m_vPoints[0].x, 3.0f);
    cloud.ShrinkToFit();
    EXPECT_EQ(cloud.m_vPoints.capacity(), 3u);
    // The capacity was just cut to 3, so appending the cloud to itself has to grow the very
    // storage it is reading from.
    cloud.AppendCloud(cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 6);
    cloud.ClearAndFree();
    EXPECT_EQ(cloud.m_vPoints.capacity(), 0u);
}

TEST(CObjPtCloud, InfoText)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0, 0, 0));
    cloud.AddPoint(MakePt(1, 0, 0));
    cloud.ComputeBoundingBox();
    std::string text = "old";
    cloud.GetInfo(text);
    // The old text is replaced, not extended. 0.142127 is sqrt(0.0404 / 2), the box estimate,
    // because the two points are too far apart to count as neighbours.
    EXPECT_EQ(text, "Points: 2\nAverage Pointdistance: 0.142127\n");
}

TEST(CObjPtCloud, NormalEstimationNeedsFiveNeighbours)
{
    CObjPtCloud cloud;
    FillPlane(cloud);
    float n[3] = {7, 7, 7};
    const float far[3] = {50, 50, 50};
    EXPECT_EQ(cloud.EstimateNormalAtPosition(far, 0.3f, n), -1);   // no grid yet
    cloud.GetCloudGrid(0.5f);
    // With a grid in place the call now fails for lack of neighbours, and the output normal keeps
    // its old value.
    EXPECT_EQ(cloud.EstimateNormalAtPosition(far, 0.3f, n), -1);
    EXPECT_EQ(n[0], 7.0f);
    // Radius 0.3 takes in the axis neighbours at 0.25 but not the diagonal ones at about 0.354,
    // which makes exactly the five points required.
    ASSERT_EQ(cloud.EstimateNormalAtPoint(40, 0.3f, n), 0);   // centre point and its 4 axis neighbours
    // The sign of a normal fitted to a plane is arbitrary, so only its size is checked.
    EXPECT_NEAR(std::fabs(n[2]), 1.0f, 1e-6);
    // Valid indices run from 0 to 80; 81 is the first one outside.
    EXPECT_EQ(cloud.EstimateNormalAtPoint(81, 0.3f, n), -1);
}

TEST(CObjPtCloud, ProjectionEstimatesTaggedNormalsOnce)
{
    CObjPtCloud cloud;
    FillPlane(cloud, 7);
    cloud.GetCloudGrid(0.5f);
    const float X[3] = {0.05f, 0.0f, 0.4f};
    float out[3], distance = -1.0f;
    // Projects X onto the plane through its nearest point. Tag 7 asks for that point's normal to
    // be estimated first, and the tag then becomes 8, so later calls use the stored normal. The
    // foot is 0.05 from the nearest point, within the allowed offset, and 0.4 below X.
    ASSERT_EQ(cloud.ProjectOntoLocalPlane(X, 1.0f, 0.3f, 1.0f, out, &distance), 0);
    const float foot[3] = {0.05f, 0.0f, 0.0f};
    EXPECT_TRUE(orvena::test::Near3(out, foot, 1e-6));
    EXPECT_NEAR(distance, 0.4f, 1e-6);
    const CORVAPt& q = cloud.m_vPoints[40];   // the nearest point, (0, 0, 0)
    EXPECT_EQ(q.tag, 8);
    EXPECT_NEAR(std::fabs(q.nz), 1.0f, 1e-6);

    // The stored normal is used from now on: tilt it and see the foot move.
    cloud.m_vPoints[40].nx = 1.0f;
    cloud.m_vPoints[40].nz = 0.0f;
    ASSERT_EQ(cloud.ProjectOntoLocalPlane(X, 1.0f, 0.3f, 1.0f, out, &distance), 0);
    // With the normal along x, the plane through the origin is x = 0, so X loses only its x part
    // of 0.05 and keeps z = 0.4.
    const float foot2[3] = {0.0f, 0.0f, 0.4f};
    EXPECT_TRUE(orvena::test::Near3(out, foot2, 1e-6));

    // Pulled back to sqrt(maxOffset2) from Q.
    ASSERT_EQ(cloud.ProjectOntoLocalPlane(X, 1.0f, 0.3f, 0.01f, out, &distance), 0);
    // The limit is a squared length: the foot has 0.4² = 0.16, more than 0.01, so it is moved
    // along the same direction to sqrt(0.01) = 0.1.
    const float pulled[3] = {0.0f, 0.0f, 0.1f};
    EXPECT_TRUE(orvena::test::Near3(out, pulled, 1e-6));

    // This variant rejects instead of pulling back: 0.16 exceeds 0.01 and fails, while 0.17 below
    // lets it pass. The output is filled in both cases, so callers must look at the return value.
    EXPECT_EQ(cloud.ProjectOntoLocalPlaneIfNear(X, 1.0f, 0.3f, 0.01f, out), -1);
    EXPECT_TRUE(orvena::test::Near3(out, foot2, 1e-6));   // written anyway
    EXPECT_EQ(cloud.ProjectOntoLocalPlaneIfNear(X, 1.0f, 0.3f, 0.17f, out), 0);
    const float nowhere[3] = {30, 30, 30};
    EXPECT_EQ(cloud.ProjectOntoLocalPlane(nowhere, 1.0f, 0.3f, 1.0f, out, &distance), -1);

    // A tagged point without enough neighbours fails and stays tagged 7.
    CObjPtCloud sparse;
    sparse.AddPoint(MakePt(0, 0, 0, 0, 0, 0, 7));
    sparse.AddPoint(MakePt(5, 0, 0, 0, 0, 0, 7));
    sparse.ComputeBoundingBox();
    sparse.GetCloudGrid(1.0f);
    EXPECT_EQ(sparse.ProjectOntoLocalPlane(X, 1.0f, 0.3f, 1.0f, out, &distance), -1);
    // Since the tag changes only on success, the point still counts as having no estimated normal.
    EXPECT_EQ(sparse.m_vPoints[0].tag, 7);
}

TEST(CObjPtCloud, RayMeetsTheLocalPlane)
{
    CObjPtCloud cloud;
    FillPlane(cloud);
    // The ray passes between lattice points. The nearest one, (0.25, 0.25, 0), lies at a squared
    // distance of 0.005 from it, within the 0.04 allowed.
    const float O[3] = {0.3f, 0.3f, 5.0f}, D[3] = {0, 0, -1};
    float hit[3] = {0, 0, 0};
    EXPECT_FALSE(cloud.IntersectRayWithLocalPlane(O, D, 0.04f, 0.3f, hit));   // no grid
    cloud.GetCloudGrid(0.5f);
    ASSERT_TRUE(cloud.IntersectRayWithLocalPlane(O, D, 0.04f, 0.3f, hit));
    const float expected[3] = {0.3f, 0.3f, 0.0f};
    EXPECT_TRUE(orvena::test::Near3(hit, expected, 1e-5));
    const float away[3] = {5.0f, 5.0f, 5.0f};
    EXPECT_FALSE(cloud.IntersectRayWithLocalPlane(away, D, 0.04f, 0.3f, hit));
    // This ray runs inside the plane along the row y = 0, so it goes right through lattice points
    // and still has no single crossing to report.
    const float parallelO[3] = {-2.0f, 0.0f, 0.0f}, parallelD[3] = {1, 0, 0};
    EXPECT_FALSE(cloud.IntersectRayWithLocalPlane(parallelO, parallelD, 0.01f, 0.3f, hit));
}

TEST(CObjPtCloud, SampleOnePointPerCell)
{
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 500, 5);
    std::vector<CORVAPt*> out = {nullptr};
    cloud.SampleOnePointPerCell(2.0f, out);
    ASSERT_NE(cloud.GetCachedCloudGrid(), nullptr);
    // One pointer for each occupied cell. The null entry put in beforehand must be gone for the
    // sizes to agree.
    EXPECT_EQ(static_cast<int>(out.size()), cloud.GetCachedCloudGrid()->GetOccupiedCellCount());
}

TEST(CObjPtCloud, PointFiles)
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(1.5f, -2.0f, 3.25f, 0, 0, 1));
    // 1e-7 vanishes in the six decimals of the text file, which also leaves out the normals. The
    // binary file below adds them only when the normals flag is set.
    cloud.AddPoint(MakePt(0.0f, 1e-7f, 100.0f, 1, 0, 0));
    const auto xyz = TempPath("a.xyz");
    ASSERT_TRUE(cloud.WriteXYZ(xyz.string()));
    std::ifstream text(xyz);
    std::stringstream content;
    content << text.rdbuf();
    EXPECT_EQ(content.str(), "1.500000 -2.000000 3.250000\n0.000000 0.000000 100.000000\n");
    EXPECT_FALSE(cloud.WriteXYZ((TempPath("missing_dir") / "x.xyz").string()));

    const auto raw = TempPath("a.pts");
    ASSERT_TRUE(cloud.WritePointFile(raw.string()));
    EXPECT_EQ(std::filesystem::file_size(raw), 4u + 2u * 12u);
    cloud.m_bHasNormals = 1;
    ASSERT_TRUE(cloud.WritePointFile(raw.string()));
    // The second write replaces the first: 4 bytes of count plus 24 per point, and nothing of the
    // earlier 28-byte file remains in front.
    EXPECT_EQ(std::filesystem::file_size(raw), 4u + 2u * 24u);
    CORVAFile in;
    ASSERT_TRUE(in.Open(raw, CORVAFile::modeRead));
    int32_t n = 0;
    float v[6];
    ASSERT_TRUE(in.ReadInt32(n));
    EXPECT_EQ(n, 2);
    for (float& f : v)
        ASSERT_TRUE(in.ReadFloat(f));
    // Each point is stored as position and then normal, so index 2 is z and index 5 is nz of the
    // first point.
    EXPECT_EQ(v[2], 3.25f);
    EXPECT_EQ(v[5], 1.0f);
    in.Close();

    const auto record = TempPath("a.rec");
    std::filesystem::remove(record);
    cloud.m_fAvgPointDistance = 0.5f;
    ASSERT_TRUE(cloud.SaveToFile(record.string()));
    CObjPtCloud back;
    back.AddPoint(MakePt(9, 9, 9));
    ASSERT_TRUE(back.LoadFromFile(record.string()));
    // The point (9, 9, 9) is gone, because loading from a file starts from an empty cloud.
    EXPECT_EQ(back.GetNumPoints(), 2);
    EXPECT_EQ(back.m_vPoints[1].z, 100.0f);
    EXPECT_EQ(back.m_fAvgPointDistance, 0.5f);
    EXPECT_EQ(back.m_bHasNormals, 0);   // the trailing byte is not read

    // A truncated record file fails; an unreadable path leaves the cloud.
    std::filesystem::resize_file(record, 20);
    CObjPtCloud cut;
    EXPECT_FALSE(cut.LoadFromFile(record.string()));
    CObjPtCloud untouched;
    untouched.AddPoint(MakePt(1, 1, 1));
    EXPECT_FALSE(untouched.LoadFromFile((TempPath("missing_dir") / "x.rec").string()));
    EXPECT_EQ(untouched.GetNumPoints(), 1);
    std::filesystem::remove(xyz);
    std::filesystem::remove(raw);
    std::filesystem::remove(record);
}

// Transform runs its loop on all processors above 200,000 points; every
// point is computed alone, so any number of threads gives the same bits.
TEST(CObjPtCloud, TransformGivesTheSameBitsOnOneAndManyThreads)
{
    CObjPtCloud cloud;
    orvena::test::FillRandomCloud(cloud, 250000, 13);
    // Gives the normals values that differ from point to point, so that a mix-up between threads
    // would show in them as well.
    for (CORVAPt& p : cloud.m_vPoints) {
        p.nx = p.y * 0.1f;
        p.nz = 1.0f;
    }
    CORVAQTrafo trafo;
    trafo.SetRotationAboutAxis(1, 2, 3, 0.6, 0.0, 0.8, 0.7);
    CObjPtCloud serial(cloud), parallel(cloud);
    // The OpenMP thread count applies to later parallel loops too, so it is remembered here and
    // restored after the second run.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    serial.Transform(trafo);
    // Asks for at least four threads, so that the loop is really divided even where the default is
    // one.
    omp_set_num_threads(std::max(threads, 4));
    parallel.Transform(trafo);
    omp_set_num_threads(threads);
    ASSERT_EQ(serial.GetNumPoints(), parallel.GetNumPoints());
    // Compares raw bytes, which is stricter than ==: it tells -0.0 from 0.0 and also covers the
    // tags and colours.
    EXPECT_EQ(std::memcmp(serial.m_vPoints.data(), parallel.m_vPoints.data(),
                          serial.m_vPoints.size() * sizeof(CORVAPt)),
              0);
}

using CObjPtCloudGL = orvena::test::GLTest;

TEST_F(CObjPtCloudGL, PointsInPassOneAndTheBoxInPassSeven)
{
    m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
    CObjPtCloud cloud;
    // The view spans 2 units over 64 pixels, 0.03125 each, so the centre of pixel 32 is at -1 +
    // 32.5 · 0.03125 = 0.015625.
    cloud.AddPoint(MakePt(0.015625f, 0.015625f, 0.0f));   // the centre of pixel (32, 32)
    cloud.SetPointSize(3.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    // Has to come before the point pass, while the pixel is still black; afterwards its colour
    // would prove nothing.
    cloud.Draw(1, 1);   // the label pass draws no points
    EXPECT_EQ(m_gl->ReadPixel(32, 32)[0], 0);
    cloud.Draw(1, 0);
    auto px = m_gl->ReadPixel(32, 32);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(m_gl->ReadPixel(40, 40)[0], 0);

    // -0.484375 is the centre of pixel 16, since -1 + 16.5 · 0.03125 gives that value. The left
    // edge of the box therefore runs exactly through the column that is read below.
    const float e = 0.484375f;
    cloud.SetBoundingBox(-e, e, -e, e, -e, e);
    cloud.Draw(7, 0);
    EXPECT_GT(m_gl->ReadPixel(16, 20)[2], 200);   // the box outline
    CObjPtCloud empty;
    // This box would have its left edge in column 6, which the earlier box did not touch, so any
    // blue there could only come from the empty cloud.
    empty.SetBoundingBox(-0.8f, 0.8f, -0.8f, 0.8f, -0.8f, 0.8f);
    empty.Draw(7, 0);   // an empty cloud draws nothing
    EXPECT_EQ(m_gl->ReadPixel(6, 20)[2], 0);
}
