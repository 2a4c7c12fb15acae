/*
 * Checks the octree's split rule, its sphere query and its behaviour with points that no split can
 * separate. Query results are compared with an exhaustive scan as sets, since the order of the
 * tree walk is not prescribed.
 */
#include "objects/grids/CObjPointCloudOctree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "objects/CObjPointCloud.h"
#include "support/PointSets.h"

using orvena::test::Dist2;

// Ten points fit in a leaf; the eleventh sends them all down to children, which leaves the root's
// own list empty. The second cloud repeats the first ten positions, so the trees differ by that
// one point.
TEST(CObjPointCloudOctree, EleventhPointSplitsTheRoot)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::SeededRandom rnd(2);
    for (int i = 0; i < 11; ++i)
        cloud.AddNewPoint(rnd.Uniform(0, 1), rnd.Uniform(0, 1), rnd.Uniform(0, 1));
    cloud.ComputeBoundingBox();
    CObjPointCloudOctree tree(&cloud);
    tree.Build();
    const auto* root = tree.GetRoot();
    EXPECT_TRUE(root->m_bSplit);
    EXPECT_TRUE(root->m_vPoints.empty());
    EXPECT_EQ(tree.CountPoints(), 11);

    CObjPointCloud ten(0, 1);
    for (int i = 0; i < 10; ++i)
        ten.AddNewPoint(cloud.GetPoint(i)->x, cloud.GetPoint(i)->y, cloud.GetPoint(i)->z);
    ten.ComputeBoundingBox();
    CObjPointCloudOctree leaf(&ten);
    leaf.Build();
    EXPECT_FALSE(leaf.GetRoot()->m_bSplit);
    EXPECT_EQ(leaf.GetRoot()->m_vPoints.size(), 10u);
}

TEST(CObjPointCloudOctree, SphereQueryFindsTheBruteForceSet)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::FillRandomCloud(cloud, 2000, 19, 5.0f, 4.0f, 3.0f);
    CObjPointCloudOctree tree(&cloud);
    tree.Build();
    EXPECT_EQ(tree.CountPoints(), 2000);   // the enlarged maxima keep the largest coordinates
    orvena::test::SeededRandom rnd(20);
    for (int q = 0; q < 100; ++q) {
        float x = rnd.Uniform(-6, 1), y = rnd.Uniform(-6, 0), z = rnd.Uniform(-6, -1);
        float r = q == 0 ? 0.0f : rnd.Uniform(0, 1.5f);
        CObjPointCloud found(0, 0);
        tree.CollectPointsInSphere(x, y, z, &found, r);
        std::vector<CORVAPoint*> expected;
        for (CORVAPoint* p : cloud.m_vPoints)
            if (Dist2(p->x, p->y, p->z, x, y, z) < r * r)
                expected.push_back(p);
        std::vector<CORVAPoint*> got = found.m_vPoints;
        // Sorting both lists by address removes the order, yet a point reported twice still shows
        // as a mismatch.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << "query " << q;
        found.RemoveAllPoints();
    }
}

TEST(CObjPointCloudOctree, CoincidentPointsStopAtTheDepthLimit)
{
    CObjPointCloud cloud(0, 1);
    // Forty equal points always land in the same child, so without a depth limit the splitting
    // would never end.
    for (int i = 0; i < 40; ++i)
        cloud.AddNewPoint(1, 1, 1);
    cloud.AddNewPoint(0, 0, 0);
    cloud.AddNewPoint(50, 50, 50);   // outside the box once the box is stale
    cloud.ComputeBoundingBox();
    // The box was computed with this point at 50 and is not refreshed, so 60 lies outside the
    // root. Of the 42 points, 41 are filed.
    cloud.m_vPoints.back()->SetCoords(60, 60, 60);
    CObjPointCloudOctree tree(&cloud);
    tree.Build();
    EXPECT_EQ(tree.CountPoints(), 41);   // the moved point is dropped
    CObjPointCloud found(0, 0);
    // The tiny radius leaves out (0, 0, 0), so the count is that of the coincident points.
    tree.CollectPointsInSphere(1, 1, 1, &found, 1e-3f);
    EXPECT_EQ(found.GetNumPoints(), 40);
    found.RemoveAllPoints();
}
