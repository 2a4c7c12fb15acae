/*
 * Checks a sphere object on its own and inside a document, where the fixture's Add places it and
 * Duplicate appends the copy to the document's object list. The stand-alone tests follow the
 * cached box and centre through a transform.
 */
#include "objects/CObjSphere.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"

namespace {

using orvena::test::DocFixture;
using orvena::test::ExpectBox;
using orvena::test::QuarterTurnAboutZ;

TEST(CObjSphere, ConstructorSetsKindModeAndId)
{
    CObjSphere s(42);
    EXPECT_EQ(s.GetId(), 42);
    EXPECT_EQ(s.GetKind(), 7);
    EXPECT_EQ(s.GetDisplayMode(), 13);
}

TEST(CObjSphere, InfoBoxCentreAndTransform)
{
    CObjSphere s(0);
    s.SetRadius(2);
    s.SetCenter(1, 1, 1);
    // The string is filled beforehand to show that GetInfo replaces the text and does not append
    // to it.
    std::string info = "old text";
    s.GetInfo(info);
    EXPECT_EQ(info, "Radius:    2.000 \nCenter:    1.000    1.000    1.000\n");
    s.ComputeBoundingBox();
    ExpectBox(s, {-1, 3, -1, 3, -1, 3});
    float c[3];
    s.GetCenter(c);
    EXPECT_EQ(c[0], 1.0f);

    // The turn takes (1, 1, 1) to (-1, 1, 1) and the shift adds 10 to x, giving (9, 1, 1).
    // Transform must refresh the box itself, since ComputeBoundingBox is not called again: 9 ± 2
    // gives 7 to 11.
    s.Transform(QuarterTurnAboutZ(10, 0, 0));
    float x, y, z;
    s.GetCenter(x, y, z);
    EXPECT_NEAR(x, 9.0f, 1e-6f);
    EXPECT_NEAR(y, 1.0f, 1e-6f);
    EXPECT_NEAR(z, 1.0f, 1e-6f);
    ExpectBox(s, {7, 11, -1, 3, -1, 3});
    s.GetCenter(c);   // the cached centre follows the transform
    EXPECT_NEAR(c[0], 9.0f, 1e-6f);
}

class SphereDoc : public DocFixture {};

TEST_F(SphereDoc, DuplicateAddsACopyAndKeepsTheSource)
{
    auto* s = Add(new CObjSphere(0));
    s->SetRadius(3);
    s->SetCenter(1, 2, 3);
    s->SetStatus("Fitted");
    s->SetDisplayMode(6);
    s->ComputeBoundingBox();
    ASSERT_EQ(s->Duplicate(), 0);
    ASSERT_EQ(m_Doc.GetObjects().GetCount(), 2);
    auto* copy = dynamic_cast<CObjSphere*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, s);
    EXPECT_EQ(copy->GetStatus(), "Fitted, copied");
    EXPECT_EQ(copy->GetDisplayMode(), 6);
    EXPECT_EQ(copy->GetRadius(), 3.0f);
    EXPECT_EQ(copy->m_fSphereCenter[2], 3.0f);
    ExpectBox(*copy, {-2, 4, -1, 5, 0, 6});
}

TEST(CObjSphere, DuplicateWithoutDocumentMakesNoCopy)
{
    CObjSphere s(0);
    // Without a document there is no list to take the copy, so Duplicate reports -1.
    s.m_pDoc = nullptr;
    EXPECT_EQ(s.Duplicate(), -1);
}

}   // namespace
