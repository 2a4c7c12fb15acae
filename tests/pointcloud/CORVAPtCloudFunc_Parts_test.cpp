/*
 * Checks how a cloud is split into connected parts, where points no further apart than a radius
 * belong together. Random clouds are compared with the labels from PartLabels, and small
 * hand-built ones with results worked out by hand. The tests copy the points before a call that
 * rewrites tags, so expected values come from the earlier state. Messages go to a LogCapture,
 * which lets a test check the reported counts as well as the clouds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "PtCloudTestSupport.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::test::CloudOf;
using orvena::test::LogCapture;
using orvena::test::PartLabels;
using orvena::test::Pt;
using orvena::test::RandomCloud;
using orvena::test::Tags;

namespace {

// log is declared before f, so it is destroyed after f, which keeps what Monitor() returned.
class PartsTest : public ::testing::Test {
protected:
    void SetUp() override { f.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAPtCloudFunc f;
};

// Owns the clouds that the split functions put in the list. The destructor also runs when an
// ASSERT leaves the test early. Do not copy an object of this type: both copies would delete the
// same clouds.
struct OwnedParts {
    std::vector<CObjPtCloud*> list;
    ~OwnedParts()
    {
        for (CObjPtCloud* p : list)
            delete p;
    }
};

// A sparse random cloud: many parts of different sizes.
CObjPtCloud Scattered(uint32_t seed) { return RandomCloud(1500, seed, 20.0f, 2.0f); }

}   // namespace

TEST_F(PartsTest, SplitIntoPartsMatchesUnionFind)
{
    for (uint32_t seed : {3u, 8u}) {
        CObjPtCloud source = Scattered(seed);
        // Copied before the split, because the split leaves the source tags at 0.
        const std::vector<CORVAPt> points = source.m_vPoints;
        const float radius = 0.7f;
        const std::vector<int> labels = PartLabels(points, radius);
        // Labels count from 0, so labels 0, 0, 1, 2 mean three parts.
        const int partCount = *std::max_element(labels.begin(), labels.end()) + 1;
        OwnedParts parts;
        f.SplitIntoParts(source, parts.list, radius);
        ASSERT_EQ(static_cast<int>(parts.list.size()), partCount);
        // Part k holds exactly the points labelled k, its lowest index first;
        // copies carry tag 0 (the work mark).
        for (int k = 0; k < partCount; ++k) {
            // Multisets compare the contents whatever order the part was grown in, and a point
            // copied twice would still show.
            std::multiset<uint32_t> expected, actual;   // colours identify points
            int lowest = -1;
            for (int i = 0; i < static_cast<int>(points.size()); ++i)
                if (labels[static_cast<size_t>(i)] == k) {
                    expected.insert(points[static_cast<size_t>(i)].colour);
                    // i rises, so the first match is the lowest index of the part.
                    if (lowest < 0)
                        lowest = i;
                }
            const CObjPtCloud& part = *parts.list[static_cast<size_t>(k)];
            for (const CORVAPt& p : part.m_vPoints) {
                actual.insert(p.colour);
                EXPECT_EQ(p.tag, 0);
            }
            ASSERT_EQ(actual, expected) << "part " << k;
            EXPECT_EQ(part.m_vPoints.front().colour, points[static_cast<size_t>(lowest)].colour);
        }
        for (const CORVAPt& p : source.m_vPoints)
            ASSERT_EQ(p.tag, 0);
    }
}

TEST_F(PartsTest, KeepFlagsAndLabelling)
{
    CObjPtCloud source = Scattered(5);
    const std::vector<CORVAPt> points = source.m_vPoints;
    const float radius = 0.8f;
    OwnedParts parts;
    // Unlike SplitIntoParts, this call must leave the source tags as they were.
    f.SplitIntoPartsKeepFlags(source, parts.list, radius);
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(source.m_vPoints[i].tag, points[i].tag);
    // The colour gives the index of the point: colour 0x00010005 must come with tag 1005.
    for (const CObjPtCloud* part : parts.list)
        for (const CORVAPt& p : part->m_vPoints)
            ASSERT_EQ(p.tag, 1000 + static_cast<int>(p.colour - 0x00010000u));   // its own saved tag

    // The 42 must disappear: the list is replaced, not appended to.
    std::vector<int> sizes = {42};
    // Writes part numbers over the source tags, so the check of the kept tags has to come before
    // it.
    f.LabelConnectedParts(source, radius, sizes);
    const std::vector<int> labels = PartLabels(points, radius);
    ASSERT_EQ(sizes.size(), parts.list.size());
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(source.m_vPoints[i].tag, labels[i]);
    // Both functions number the parts in the same order, so label k and list entry k are the same
    // part.
    for (size_t k = 0; k < sizes.size(); ++k)
        EXPECT_EQ(sizes[k], parts.list[k]->GetNumPoints());
}

TEST_F(PartsTest, PointsExactlyTheRadiusApartAreConnected)
{
    CObjPtCloud chain = CloudOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3.5f, 0, 0}});
    std::vector<int> sizes;
    f.LabelConnectedParts(chain, 1.0f, sizes);
    // The gaps of exactly 1 connect, the gap of 1.5 does not.
    EXPECT_EQ(sizes, (std::vector<int>{3, 1}));
    EXPECT_EQ(Tags(chain), (std::vector<int32_t>{0, 0, 0, 1}));
}

TEST_F(PartsTest, RemoveOutlierParts)
{
    // Points 2 apart: every point is a part of its own.
    CObjPtCloud sparse;
    for (int i = 0; i < 6; ++i)
        sparse.AddPoint(Pt(2.0f * static_cast<float>(i), 0, 0, 50 + i));
    sparse.ComputeBoundingBox();
    CObjPtCloud none;
    f.RemoveOutlierParts(sparse, none, 1.0f, 2);
    EXPECT_EQ(none.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("0/6 parts >= 2 points\n")) << log.Text();
    EXPECT_EQ(Tags(sparse), (std::vector<int32_t>{50, 51, 52, 53, 54, 55}));

    // Two parts of 3 and one of 1: a negative minimum keeps both largest.
    CObjPtCloud clusters =
        CloudOf({{0, 0, 0}, {10, 0, 0}, {0.5f, 0, 0}, {20, 0, 0}, {10.5f, 0, 0}, {1, 0, 0}, {11, 0, 0}});
    // With the index as tag, points 0, 2 and 5 form the part at x = 0, points 1, 4 and 6 the one
    // at x = 10, and point 3 stands alone.
    for (size_t i = 0; i < clusters.m_vPoints.size(); ++i)
        clusters.m_vPoints[i].tag = static_cast<int32_t>(i);
    clusters.m_bHasNormals = 1;
    CObjPtCloud largest;
    log.Clear();
    f.RemoveOutlierParts(clusters, largest, 0.6f, -1);
    EXPECT_TRUE(log.Contains("2/3 parts >= 3 points\n")) << log.Text();
    EXPECT_EQ(Tags(largest), (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));   // point order kept
    EXPECT_EQ(largest.m_bHasNormals, 1);
    EXPECT_EQ(Tags(clusters), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));

    // Against brute force on a random cloud.
    CObjPtCloud source = Scattered(9);
    const std::vector<CORVAPt> points = source.m_vPoints;
    const std::vector<int> labels = PartLabels(points, 0.7f);
    std::vector<int> sizes(static_cast<size_t>(*std::max_element(labels.begin(), labels.end()) + 1), 0);
    for (int l : labels)
        ++sizes[static_cast<size_t>(l)];
    CObjPtCloud kept;
    f.RemoveOutlierParts(source, kept, 0.7f, 4);
    std::vector<int32_t> expected;
    // The minimum is inclusive: a part of exactly 4 points stays.
    for (size_t i = 0; i < points.size(); ++i)
        if (sizes[static_cast<size_t>(labels[i])] >= 4)
            expected.push_back(points[i].tag);
    EXPECT_EQ(Tags(kept), expected);

    // In place.
    f.RemoveOutlierParts(source, source, 0.7f, 4);
    // Matches only if the call before left the tags of the source alone, since expected was taken
    // from the first copy.
    EXPECT_EQ(Tags(source), expected);
}

TEST_F(PartsTest, KeepLargePartsAndConcatenate)
{
    CObjPtCloud clusters = CloudOf({{0, 0, 0}, {10, 0, 0}, {0.5f, 0, 0}, {20, 0, 0}, {10.5f, 0, 0}, {1, 0, 0}});
    clusters.m_bHasNormals = 1;
    CObjPtCloud out;
    f.KeepLargeParts(clusters, out, 0.6f, 2);
    EXPECT_TRUE(log.Contains("2 parts >= 2 points\n")) << log.Text();
    ASSERT_EQ(out.GetNumPoints(), 5);
    // Part order (lowest index), then stack order within a part.
    EXPECT_EQ(out.m_vPoints[0].x, 0.0f);
    // The first part holds three points (0, 2 and 5), so the second one starts at index 3.
    EXPECT_EQ(out.m_vPoints[3].x, 10.0f);
    EXPECT_EQ(out.m_bHasNormals, 1);
    for (const CORVAPt& p : clusters.m_vPoints)
        EXPECT_EQ(p.tag, 0);

    CObjPtCloud a = CloudOf({{1, 0, 0}}), b = CloudOf({{2, 0, 0}, {3, 0, 0}});
    CObjPtCloud joined = CloudOf({{0, 0, 0}});
    // The output keeps its own point and the inputs follow, with null skipped. As joined is also
    // an input, its one former point comes again at the end: 0, 1, 2, 3, 0.
    f.ConcatenateClouds({&a, nullptr, &b, &joined}, joined);
    EXPECT_EQ(joined.GetNumPoints(), 5);
    EXPECT_EQ(joined.m_vPoints[3].x, 3.0f);
    EXPECT_EQ(joined.m_vPoints[4].x, 0.0f);

    std::vector<CORVAPt*> list;
    a.GetPointPointers(list);
    EXPECT_EQ(f.HasFlaggedPoint(list), -1);
    // The list points into a, so the new tag is seen without building it again.
    a.m_vPoints[0].tag = 1;
    EXPECT_EQ(f.HasFlaggedPoint(list), 1);
}

TEST_F(PartsTest, GrowthLoopsWithoutAGridOnlyTakeTheStack)
{
    CObjPtCloud cloud = CloudOf({{0, 0, 0}, {0.1f, 0, 0}});
    // Without a grid no neighbours are found: the second point is only 0.1 away, yet it stays out
    // of the part.
    cloud.DeleteSearchGrids();
    cloud.m_vPoints[0].tag = 0;
    cloud.m_vPoints[1].tag = 1;
    std::vector<CORVAPt*> stack = {&cloud.m_vPoints[0]};
    CObjPtCloud part;
    f.GrowPart(cloud, part, stack, 1.0f);
    EXPECT_EQ(part.GetNumPoints(), 1);
    EXPECT_EQ(cloud.m_vPoints[1].tag, 1);
}

TEST_F(PartsTest, DegenerateClouds)
{
    const float nan = orvena::test::NaNf();
    const std::vector<std::vector<orvena::test::P3>> inputs = {{},
                                                               {{1, 2, 3}},
                                                               {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
                                                               {{nan, 0, 0}, {0, 0, 0}, {0.1f, nan, 0}, {0.1f, 0, 0}}};
    // Distances to a NaN point compare false, so both NaN points are parts of their own, and the
    // two finite points 0.1 apart form the third.
    const std::vector<size_t> expectedParts = {0, 1, 1, 3};
    for (size_t c = 0; c < inputs.size(); ++c) {
        CObjPtCloud cloud = CloudOf(inputs[c]);
        OwnedParts parts;
        f.SplitIntoParts(cloud, parts.list, 0.5f);
        EXPECT_EQ(parts.list.size(), expectedParts[c]);
        std::vector<int> sizes;
        f.LabelConnectedParts(cloud, 0.5f, sizes);
        EXPECT_EQ(sizes.size(), expectedParts[c]);
        CObjPtCloud kept, large;
        f.RemoveOutlierParts(cloud, kept, 0.5f, -1);
        f.KeepLargeParts(cloud, large, 0.5f, 1);
        // With a minimum of 1 no part is too small, so the NaN points are kept too.
        EXPECT_EQ(large.GetNumPoints(), cloud.GetNumPoints());
    }
}
