/*
 * Welds small triangle soups with MergeCoincidentPoints and checks both clouds afterwards. The
 * source goes in with its own points per facet, a bounding box and a minimum side length. On
 * success the call returns 0, the target holds the surviving points and the same triangle objects,
 * and the source is left with the points that were merged away. The tests therefore also cover
 * ownership: deleting the source must not harm what the target took over. A refused merge returns
 * -1 and leaves the target empty.
 */
#include "objects/CORVASTLStuff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/testing/TestDoubles.h"
#include "support/TriangCloudTestSupport.h"

using orvena::platform::testing::TestServices;
using orvena::test::CubeFacets;
using orvena::test::DuplexConsistent;
using orvena::test::Facet;
using orvena::test::FillSoup;

TEST(CORVASTLStuff, CubeSoupWeldsToEightSharedPoints)
{
    // Held by pointer so that the soup can be destroyed before the welded cloud is examined.
    auto soup = std::make_unique<CObjTriangCloud>(0, true);
    FillSoup(*soup, CubeFacets(2.0f));
    ASSERT_EQ(soup->GetNumTriangles(), 12);
    // Nothing is shared yet: 12 facets with 3 points each give 36.
    ASSERT_EQ(soup->GetNumPoints(), 36);
    // A copy of the pointer list, taken before the merge, to show later that the target holds
    // these very objects and not duplicates.
    std::vector<CSTLDuplexTriangle*> triangles = *soup->m_pTriangles;
    float box[6];
    soup->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);

    CObjTriangCloud welded(0, true);
    EXPECT_EQ(CORVASTLStuff().MergeCoincidentPoints(*soup, welded), 0);
    EXPECT_EQ(soup->m_bSoleOwner, 0);
    // 36 points less the 8 that moved to the target.
    EXPECT_EQ(soup->GetNumPoints(), 28);
    // Deleting the soup frees only the 28 points merged away.
    soup.reset();

    ASSERT_EQ(welded.GetNumPoints(), 8);
    EXPECT_EQ(*welded.m_pTriangles, triangles);   // the same triangles, in order
    EXPECT_TRUE(DuplexConsistent(welded));
    std::set<std::vector<float>> corners;
    for (const CSTLDuplexPoint* p : *welded.m_pPoints) {
        EXPECT_EQ(p->state, 3);
        corners.insert({p->x, p->y, p->z});
        // Each cube corner is used by 3 to 6 of the facets, listed once each.
        std::set<const CSTLDuplexTriangle*> distinct(p->triangles.begin(), p->triangles.end());
        EXPECT_EQ(distinct.size(), p->triangles.size());
        EXPECT_GE(p->triangles.size(), 3u);
        EXPECT_LE(p->triangles.size(), 6u);
    }
    EXPECT_EQ(corners.size(), 8u);
    // A triangle with two equal corners would have collapsed in the weld.
    for (const CSTLDuplexTriangle* t : triangles) {
        EXPECT_NE(t->pA, t->pB);
        EXPECT_NE(t->pB, t->pC);
        EXPECT_NE(t->pA, t->pC);
    }
    EXPECT_FLOAT_EQ(welded.GetMinSideLength(), 2.0f);
    float weldedBox[6];
    welded.GetBoundingBox(weldedBox[0], weldedBox[1], weldedBox[2], weldedBox[3], weldedBox[4], weldedBox[5]);
    // Compared exactly: averaging points that coincide must not shift the box by even a rounding
    // error.
    EXPECT_EQ(std::vector<float>(weldedBox, weldedBox + 6), std::vector<float>(box, box + 6));
}

TEST(CORVASTLStuff, TwoFacetsSharingAnEdgeGiveFourPoints)
{
    CObjTriangCloud soup(0, true);
    FillSoup(soup, {Facet{0, 0, 0, 1, 0, 0, 1, 1, 0}, Facet{0, 0, 0, 1, 1, 0, 0, 1, 0}});
    CObjTriangCloud welded(0, true);
    ASSERT_EQ(CORVASTLStuff().MergeCoincidentPoints(soup, welded), 0);
    ASSERT_EQ(welded.GetNumPoints(), 4);
    CSTLDuplexTriangle* t1 = welded.GetTriangle(0);
    CSTLDuplexTriangle* t2 = welded.GetTriangle(1);
    // Representatives in soup order: (0,0,0), (1,0,0), (1,1,0), (0,1,0).
    EXPECT_EQ(welded.GetPoint(0)->triangles, (std::vector<CSTLDuplexTriangle*>{t1, t2}));
    EXPECT_EQ(welded.GetPoint(1)->triangles, (std::vector<CSTLDuplexTriangle*>{t1}));
    EXPECT_EQ(welded.GetPoint(2)->triangles, (std::vector<CSTLDuplexTriangle*>{t1, t2}));
    EXPECT_EQ(welded.GetPoint(3)->triangles, (std::vector<CSTLDuplexTriangle*>{t2}));
    // Pointer equality, not equal coordinates: the shared edge from (0,0,0) to (1,1,0) must use
    // the same two point objects in both triangles.
    EXPECT_EQ(t2->pA, t1->pA);
    EXPECT_EQ(t2->pB, t1->pC);
    EXPECT_TRUE(DuplexConsistent(welded));
}

TEST(CORVASTLStuff, MergingIsGreedyAndUsesThePositionsBeforeTheMove)
{
    // Three points 0.06 apart with a welding radius of 0.1: the first takes
    // the second and moves to their mean; the third is beyond the first's
    // original position and stays on its own.
    CObjTriangCloud source(0, true);
    source.AddNewPoint(0.0f, 0.0f, 0.0f);
    source.AddNewPoint(0.0625f, 0.0f, 0.0f);
    // This point tells the two rules apart. It lies 0.125 from the first point's original
    // position, outside the radius, but 0.09375 from the mean at 0.03125, which would be inside.
    source.AddNewPoint(0.125f, 0.0f, 0.0f);
    source.ComputeBoundingBox();
    source.SetMinSideLength(1.0f);
    CObjTriangCloud target(0, true);
    ASSERT_EQ(CORVASTLStuff().MergeCoincidentPoints(source, target), 0);
    ASSERT_EQ(target.GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(target.GetPoint(0)->x, 0.03125f);
    EXPECT_FLOAT_EQ(target.GetPoint(1)->x, 0.125f);
    // The source keeps only the point merged away.
    ASSERT_EQ(source.GetNumPoints(), 1);
    // The merged-away point is marked -1, while survivors carry state 3, and it keeps its own
    // coordinates.
    EXPECT_EQ(source.GetPoint(0)->state, -1);
    EXPECT_EQ(source.GetPoint(0)->x, 0.0625f);
}

TEST(CORVASTLStuff, NegativeOrUndefinedMinimumSideLengthIsRefusedWithAMessage)
{
    // NaN needs its own case because each ordered comparison with it is false, so a plain test for
    // less than zero would let it pass.
    for (float minSide : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        TestServices services;
        services.ui.ExpectMessage("Invalid MinsideLen!");
        CObjTriangCloud soup(0, true);
        FillSoup(soup, CubeFacets());
        // Set after the soup is filled, so that filling cannot replace the bad value.
        soup.m_fMinSideLength = minSide;
        CObjTriangCloud target(0, true);
        EXPECT_EQ(CORVASTLStuff().MergeCoincidentPoints(soup, target), -1);
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(target.GetNumPoints(), 0);
        EXPECT_EQ(target.GetNumTriangles(), 0);
        // After a refusal the soup still owns its contents; a successful merge sets this to 0.
        EXPECT_EQ(soup.m_bSoleOwner, 1);
    }
}

TEST(CORVASTLStuff, PointsOutsideAStaleBoxStayAsTheyAre)
{
    CObjTriangCloud source(0, true);
    source.AddNewPoint(0.0f, 0.0f, 0.0f);
    source.AddNewPoint(50.0f, 0.0f, 0.0f);
    // The box ends at x = 1, so the point at x = 50 lies outside it, yet it must still reach the
    // target unmoved.
    source.SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    source.SetMinSideLength(1.0f);
    CObjTriangCloud target(0, true);
    ASSERT_EQ(CORVASTLStuff().MergeCoincidentPoints(source, target), 0);
    ASSERT_EQ(target.GetNumPoints(), 2);
    EXPECT_EQ(target.GetPoint(1)->x, 50.0f);
    EXPECT_EQ(target.GetPoint(1)->state, 3);
}
