// The copy of the matching library's triangle cloud into the program's
// triangle cloud: same orders, shared corners kept shared, the minimal side
// length taken as it is, each source triangle's index field set to its
// position (the field the copy reads back through the points' lists).

#include <gtest/gtest.h>

#include <vector>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "support/TriangCloudTestSupport.h"

using orvena::test::DuplexConsistent;

TEST(CObjTriangCloud, BuildFromKPTriangCloudCopiesTrianglesPointsAndSideLength)
{
    CKP_TriangCloud kp(1);
    CKP_Point* a = kp.AddNewPoint(0, 0, 0);
    CKP_Point* b = kp.AddNewPoint(1, 0, 0);
    CKP_Point* c = kp.AddNewPoint(1, 1, 0);
    CKP_Point* d = kp.AddNewPoint(0, 1, 0);
    kp.AddNewTriangle(a, b, c, 0, 0, 1);
    kp.AddNewTriangle(a, c, d, 0, 0, -1);
    kp.GetTriangle(0)->m_nIndex = 55;
    kp.SetMinSideLength(0.0f);   // taken as is

    CObjTriangCloud cloud(0, true);
    cloud.BuildFromKPTriangCloud(kp);
    EXPECT_EQ(cloud.GetMinSideLength(), 0.0f);
    EXPECT_EQ(kp.GetTriangle(0)->m_nIndex, 0);
    EXPECT_EQ(kp.GetTriangle(1)->m_nIndex, 1);
    ASSERT_EQ(cloud.GetNumPoints(), 4);
    ASSERT_EQ(cloud.GetNumTriangles(), 2);
    EXPECT_TRUE(DuplexConsistent(cloud));
    const CSTLDuplexTriangle* t1 = cloud.GetTriangle(1);
    EXPECT_EQ(t1->pA, cloud.GetPoint(0));
    EXPECT_EQ(t1->pB, cloud.GetPoint(2));
    EXPECT_EQ(t1->pC, cloud.GetPoint(3));
    EXPECT_EQ(t1->nz, -1.0f);
    EXPECT_EQ(cloud.GetPoint(2)->x, 1.0f);
    EXPECT_EQ(cloud.GetPoint(0)->triangles,
              (std::vector<CSTLDuplexTriangle*>{cloud.GetTriangle(0), cloud.GetTriangle(1)}));
}

TEST(CObjTriangCloud, BuildFromKPTriangCloudKeepsAnUnweldedSoupPointWithItsTriangle)
{
    // A soup point (no list) names its creating triangle; the copy still
    // finds the corner through it.
    CKP_TriangCloud kp(1);
    CKP_Point* p[3] = {new CKP_Point(0, 0, 0, 1), new CKP_Point(2, 0, 0, 1), new CKP_Point(0, 2, 0, 1)};
    CKP_Triangle* t = new CKP_Triangle(p[0], p[1], p[2]);
    kp.AddTriangle(t);
    for (CKP_Point* q : p) {
        q->m_pCreator = t;
        kp.AddPoint(q);
    }
    CObjTriangCloud cloud(0, true);
    cloud.BuildFromKPTriangCloud(kp);
    ASSERT_EQ(cloud.GetNumTriangles(), 1);
    EXPECT_EQ(cloud.GetTriangle(0)->pB, cloud.GetPoint(1));
    EXPECT_TRUE(DuplexConsistent(cloud));
}
