/*
 * Checks a truncated cone given by two centres and two radii: derived centre and axis, info text,
 * box, transform and duplication. The centre and axis follow the current end points, while the box
 * is a cached value that stays as ComputeBoundingBox left it.
 */
#include "objects/CObjCone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"

namespace {

using orvena::test::DocFixture;
using orvena::test::ExpectBox;
using orvena::test::QuarterTurnAboutZ;

TEST(CObjCone, CentreTransformInfoAndBox)
{
    CObjCone c(0);
    EXPECT_EQ(c.GetKind(), 11);
    c.SetBaseCenter(0, 0, 0);
    c.SetBaseRadius(2);
    c.SetTopCenter(0, 0, 4);
    c.SetTopRadius(1);
    float centre[3];
    c.GetCenter(centre);
    EXPECT_EQ(centre[2], 2.0f);
    std::string info;
    c.GetInfo(info);
    EXPECT_EQ(info,
              "Base radius:    2.000\n"
              "Base center:    0.000    0.000    0.000\n"
              "Top radius:    1.000\n"
              "Top center:    0.000    0.000    4.000\n");
    c.ComputeBoundingBox();
    // The base disc of radius 2 covers the top disc of radius 1 in x and y. The z range is just
    // that of the two centres, with no widening.
    ExpectBox(c, {-2, 2, -2, 2, 0, 4});

    c.Transform(QuarterTurnAboutZ(0, 0, 10));
    float a[3];
    c.GetAxis(a[0], a[1], a[2]);
    // The axis runs from base to top and is not normalised: it keeps its length of 4.
    EXPECT_NEAR(a[2], 4.0f, 1e-6f);
    EXPECT_NEAR(c.m_fBaseCenter[2], 10.0f, 1e-6f);
    EXPECT_EQ(c.GetBaseRadius(), 2.0f);
    EXPECT_EQ(c.GetTopRadius(), 1.0f);
    ExpectBox(c, {-2, 2, -2, 2, 0, 4});   // the cached box is not recomputed by Transform
    c.GetCenter(centre);
    // The centre is the midpoint of the moved ends, (10 + 14) / 2 = 12, so it is current even
    // while the box is stale.
    EXPECT_NEAR(centre[2], 12.0f, 1e-6f);
}

class ConeDoc : public DocFixture {};

TEST_F(ConeDoc, DuplicateCopiesFieldsAndBox)
{
    auto* c = Add(new CObjCone(0));
    c->SetTopCenter(1, 0, 0);
    c->SetBaseRadius(0.5f);
    c->ComputeBoundingBox();
    c->SetStatus("Built");
    ASSERT_EQ(c->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjCone*>(Last());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_fTopCenter[0], 1.0f);
    EXPECT_EQ(copy->GetBaseRadius(), 0.5f);
    EXPECT_EQ(copy->GetStatus(), "Built, copied");
    // The axis runs along x, so the base rim adds nothing to x and 0.5 to y and z.
    ExpectBox(*copy, {0, 1, -0.5f, 0.5f, -0.5f, 0.5f});
}

}   // namespace
