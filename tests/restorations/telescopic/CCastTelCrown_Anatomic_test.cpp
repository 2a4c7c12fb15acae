#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"
#include "support/ScaledBox.h"
#include "support/SolidChecks.h"
#include "support/ToolTestSupport.h"

namespace {

CObjPtCloud CloudOf(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud cloud;
    for (const auto& q : points)
        cloud.AddPoint(CORVAPt::At(q.data()));
    cloud.ComputeBoundingBox();
    return cloud;
}

// The tag precedence: the seam line first, then the inner crown part, then
// the nearest library vertex within 5; a vertex that matches nothing keeps
// its own tag.
struct TagCase {
    const char* name;
    std::array<float, 3> vertex;
    int expected;
};

class RegionTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(RegionTagTest, SeamThenInnerThenNearestLibraryVertex)
{
    const TagCase& c = GetParam();
    // Seam and inner points meet at the origin; the library vertices lie at
    // x = 3 (tag 0x800) and x = -3 (tag 0x8000).
    const CObjPtCloud seam = CloudOf({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    const CObjPtCloud inner = CloudOf({{0.005f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, -1.5f, 0.0f}});
    CObjTriMesh source = orvena::test::MakeMeshOf({{3.0f, 0.0f, 0.0f}, {3.0f, 0.1f, 0.0f}, {-3.0f, 0.0f, 0.0f}},
                                                  {{0, 1, 2}});
    source.m_vPoints[0].tag = 0x800;
    source.m_vPoints[1].tag = 0x800;
    source.m_vPoints[2].tag = 0x8000;
    CObjTriMesh crown = orvena::test::MakeMeshOf({c.vertex, {20.0f, 20.0f, 20.0f}, {20.0f, 21.0f, 20.0f}}, {{0, 1, 2}});
    crown.m_vPoints[0].tag = 77;
    CCastTelCrown construction;
    EXPECT_EQ(construction.TransferRegionTags(crown, inner, seam, source), 0);
    EXPECT_EQ(crown.m_vPoints[0].tag, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionTagTest,
                         ::testing::Values(TagCase{"SeamAndInnerGivesSeam", {0.002f, 0.0f, 0.0f}, 1},
                                           TagCase{"InnerOnly", {1.0f, -1.005f, 0.0f}, 0},
                                           TagCase{"JustBeyondInnerTakesLibrary", {1.0f, -1.25f, 0.2f}, 0x800},
                                           TagCase{"NearestLibraryVertex", {-2.0f, 0.5f, 0.0f}, 0x8000},
                                           TagCase{"LibraryWithinFive", {7.9f, 0.0f, 0.0f}, 0x800},
                                           TagCase{"NothingNearKeepsItsTag", {8.2f, 0.0f, 0.0f}, 77}),
                         [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// The wall surface of these tests: an open dome of radius 3 whose rim lies
// in z = 0; the skirt the wall step gives it reaches down to z = -0.5.
CObjTriMesh WallDome() { return orvena::test::MakeHemisphere(40, 64, 3.0f); }

// A crown that holds the whole dome meets the skirt only at its foot: the
// only intersection curve is the lowest, and the crown stays as it was.
TEST(EnsureWallThickness, CrownAroundTheWholeWallStaysUnchanged)
{
    CObjTriMesh crown = orvena::test::MakeScaledBox(-5.0f, -5.0f, -0.25f, 5.0f, 5.0f, 5.0f, 20);
    const CObjTriMesh before = crown;
    CObjTriMesh wall = WallDome();
    CCastTelCrown construction;
    ASSERT_EQ(construction.EnsureWallThickness(crown, wall), 0);
    ASSERT_EQ(crown.GetNumPoints(), before.GetNumPoints());
    ASSERT_EQ(crown.GetNumTriangles(), before.GetNumTriangles());
    for (size_t i = 0; i < crown.m_vPoints.size(); ++i) {
        EXPECT_EQ(crown.m_vPoints[i].x, before.m_vPoints[i].x);
        EXPECT_EQ(crown.m_vPoints[i].y, before.m_vPoints[i].y);
        EXPECT_EQ(crown.m_vPoints[i].z, before.m_vPoints[i].z);
    }
}

// A crown too thin over the dome's top takes the dome in: the result is a
// solid that holds every point of the wall surface.
TEST(EnsureWallThickness, ThinCrownTakesTheWallIn)
{
    CObjTriMesh crown = orvena::test::MakeScaledBox(-5.0f, -5.0f, -0.25f, 5.0f, 5.0f, 2.5f, 40);
    CObjTriMesh wall = WallDome();
    CCastTelCrown construction;
    ASSERT_EQ(construction.EnsureWallThickness(crown, wall), 0);
    EXPECT_EQ(orvena::test::SolidFaults(crown, "thin_crown_wall"), "");
    float top = -1e9f;
    for (const CORVAPt& p : crown.m_vPoints)
        top = std::max(top, p.z);
    EXPECT_GE(top, 3.0f);
    // No crown vertex lies inside the dome; between the pushed vertices a
    // flat face may sag into the curved wall by its sagitta, a few hundredths.
    int inside = 0;
    for (const CORVAPt& p : crown.m_vPoints)
        if (p.z > 0.0f)
            inside += std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) < 3.0f - 0.001f ? 1 : 0;
    EXPECT_EQ(inside, 0);
    int outside = 0;
    for (const CORVAPt& p : wall.m_vPoints)
        if (!orvena::test::InsideClosedMesh(crown, {p.x, p.y, p.z}))
            outside += orvena::test::SignedDistanceTo(crown, {p.x, p.y, p.z}, 1.0f) > 0.02f ? 1 : 0;
    EXPECT_EQ(outside, 0);
}

// The document command without its objects shows its message and leaves
// the document and the undo step alone.
TEST(GenerateAnatomicCrown, MissingObjectsShowTheMessageAndChangeNothing)
{
    for (const bool withCap : {false, true}) {
        orvena::test::ToolDocument td;
        auto inner = std::make_unique<CObjTriMesh>(orvena::test::MakeHemisphere(20, 32, 3.0f));
        inner->SetName("InnerCrown");
        td.doc.AddObject(nullptr, inner.release(), 0);
        const int count = td.doc.GetObjects().GetCount();
        td.services.ui.ExpectMessage("Error calculating anatomic crown!");
        CCastTelCrown construction;
        construction.GenerateAnatomicCrown(withCap);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        EXPECT_EQ(construction.m_MinWallMesh.GetNumTriangles(), 0);
    }
}

}   // namespace
