#include "objects/PointSpacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "support/PointSets.h"

namespace {

// The nearest other point within the distance by exhaustive search (the
// first of equally near ones).
const CORVAPt* NearestByHand(const CObjPtCloud& cloud, int index, float maxDistance)
{
    const CORVAPt& self = cloud.m_vPoints[static_cast<size_t>(index)];
    const CORVAPt* best = nullptr;
    float bestD2 = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        if (&p == &self)
            continue;
        const float d2 = orvena::objects::SpacingSquaredDistance(self, p);
        if (d2 <= maxDistance * maxDistance && (!best || d2 < bestD2)) {
            best = &p;
            bestD2 = d2;
        }
    }
    return best;
}

// The estimate depends on the nearest distances only, not on the search
// that finds them: an exhaustive search and a grid of another cell size
// give the cloud's cached value bit for bit, on the exhaustive path (up to
// 500 points) and the sampled one, duplicates included.
TEST(PointSpacing, AnyNearestSearchGivesTheCloudsAverageDistance)
{
    struct Case {
        const char* name;
        int points;
        int duplicates;
    };
    const Case cases[] = {{"300 points", 300, 0}, {"3000 points", 3000, 0}, {"with duplicates", 3000, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        orvena::test::FillRandomCloud(cloud, c.points, 17, 10.0f, 8.0f, 0.5f);
        for (int i = 0; i < c.duplicates; ++i)
            cloud.AddPoint(cloud.m_vPoints[static_cast<size_t>(7 * i)]);
        cloud.ComputeBoundingBox();
        float box[6];
        cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const auto point = [&cloud](int i) -> const CORVAPt& { return cloud.m_vPoints[static_cast<size_t>(i)]; };
        const auto ready = [](const std::vector<int32_t>&, float) { return true; };
        const int n = cloud.GetNumPoints();

        const auto byHand = [&cloud](int i, float maxDistance) { return NearestByHand(cloud, i, maxDistance); };
        const float exhaustive = orvena::objects::EstimatePointSpacing(n, box, point, ready, byHand);
        CORVACloudGrid grid(&cloud, 0.37f);
        const auto throughGrid = [&grid](int i, float maxDistance) -> const CORVAPt* {
            return grid.FindNearestNeighbour(i, maxDistance);
        };
        const float gridded = orvena::objects::EstimatePointSpacing(n, box, point, ready, throughGrid);

        const float cached = cloud.GetAveragePointDistance();
        ASSERT_GT(cached, 0.0f);
        EXPECT_EQ(exhaustive, cached);
        EXPECT_EQ(gridded, cached);
        // Without a search the sampled estimate is the guess from the box.
        if (n > orvena::objects::kSpacingExactLimit) {
            const auto none = [](const std::vector<int32_t>&, float) { return false; };
            const float dx = box[1] - box[0], dy = box[3] - box[2], dz = box[5] - box[4];
            const float guess = std::sqrt((dx * dy + dx * dz + dy * dz) / static_cast<float>(n));
            EXPECT_EQ(orvena::objects::EstimatePointSpacing(n, box, point, none, throughGrid), guess);
        }
    }
}

}   // namespace
