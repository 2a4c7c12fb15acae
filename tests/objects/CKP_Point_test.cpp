// The matching library's point object: tag 0 and a triangle list after
// construction, no list with the no-list flag, and a destructor that frees
// the list's storage only (never a triangle it refers to).

#include "objects/CKP_Point.h"

#include <gtest/gtest.h>

#include "objects/CKP_Triangle.h"

TEST(CKP_Point, ListedAndListLessPoints)
{
    CKP_Triangle kept;   // on the stack: a destructor deleting it would crash
    {
        CKP_Point listed(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(listed.m_nTag, 0);
        ASSERT_NE(listed.GetTriangleList(), nullptr);
        EXPECT_TRUE(listed.GetTriangleList()->empty());
        listed.GetTriangleList()->push_back(&kept);
        EXPECT_EQ(listed.m_vTriangles.size(), 1u);

        CKP_Point withFlagZero(1.0f, 2.0f, 3.0f, 0);
        EXPECT_TRUE(withFlagZero.HasTriangleList());

        CKP_Point soup(4.0f, 5.0f, 6.0f, 1);
        EXPECT_EQ(soup.GetTriangleList(), nullptr);
        EXPECT_FALSE(soup.HasTriangleList());
        EXPECT_EQ(soup.m_nTag, 0);
        EXPECT_EQ(soup.m_pCreator, nullptr);
        soup.m_pCreator = &kept;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        soup.GetXYZ(x, y, z);
        EXPECT_EQ(x, 4.0f);
        EXPECT_EQ(z, 6.0f);

        // The weld's turn: a list-less point gets an empty list.
        CKP_Point welded(0.0f, 0.0f, 0.0f, 1);
        welded.CreateTriangleList();
        ASSERT_NE(welded.GetTriangleList(), nullptr);
        EXPECT_TRUE(welded.GetTriangleList()->empty());

        CKP_Point origin;
        origin.SetXYZ(7.0f, 8.0f, 9.0f);
        float p[3] = {0.0f, 0.0f, 0.0f};
        origin.GetPosition(p);
        EXPECT_EQ(p[0], 7.0f);
        EXPECT_EQ(p[1], 8.0f);
        EXPECT_EQ(p[2], 9.0f);
    }
    EXPECT_EQ(kept.m_nState, 0);
}
