#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"
#include "support/ScaledBox.h"
#include "support/SolidChecks.h"
#include "support/TelescopicAnatomic.h"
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
        orvena::test::telescopic::AddNamedCopy(td.doc, orvena::test::MakeHemisphere(20, 32, 3.0f), "InnerCrown");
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

// ---- the anatomic path on the stump and the synthetic molar ----

namespace tel = orvena::test::telescopic;

float NearestDistance(const CORVAPt& p, const CObjPtCloud& cloud)
{
    float best = 1e30f;
    for (const CORVAPt& q : cloud.m_vPoints) {
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(best);
}

class AnatomicPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_path = new tel::AnatomicPath(tel::RunAnatomicPath()); }
    static void TearDownTestSuite()
    {
        delete s_path;
        s_path = nullptr;
    }
    static tel::AnatomicPath* s_path;
};

tel::AnatomicPath* AnatomicPathTest::s_path = nullptr;

TEST_F(AnatomicPathTest, JoinedCrownIsASolid)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    EXPECT_EQ(orvena::test::SolidFaults(s_path->crown, "anatomic_crown"), "");
}

// The molar of the fixture is too thin over the stump's top: some of its
// vertices lie inside the minimum wall, so the wall step has work to do.
TEST_F(AnatomicPathTest, WallIsNowhereThinnerThanTheMinimumWall)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    int libraryInside = 0;
    for (const CORVAPt& p : s_path->library.m_vPoints)
        libraryInside += orvena::test::InsideClosedMesh(s_path->minWall, {p.x, p.y, p.z}) ? 1 : 0;
    ASSERT_GT(libraryInside, 0) << "the fixture should need the wall step";

    // Along every inner crown normal: the crown's outer surface lies no
    // nearer than the minimum wall surface (less the sag of a flat face).
    CObjTriMesh& wall = s_path->construction->m_MinWallMesh;
    int measured = 0;
    int thin = 0;
    float worst = 0.0f;
    for (const CORVAPt& p : s_path->innerCrown.m_vPoints) {
        const float n[3] = {p.nx, p.ny, p.nz};
        const float start[3] = {p.x + 0.003f * n[0], p.y + 0.003f * n[1], p.z + 0.003f * n[2]};
        const float toWall = tel::RayDistance(wall, start, n);
        if (toWall < 0.0f || toWall > 2.0f)
            continue;
        ++measured;
        const float toCrown = tel::RayDistance(s_path->crown, start, n);
        if (toCrown < toWall - 0.02f) {
            ++thin;
            worst = std::max(worst, toWall - toCrown);
        }
    }
    EXPECT_GT(measured, s_path->innerCrown.GetNumPoints() / 2);
    EXPECT_EQ(thin, 0) << "thinnest by " << worst;
}

TEST_F(AnatomicPathTest, NothingLiesBelowTheMarginLine)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    float m[6];
    s_path->areas.marginLine.GetBoundingBox(m[0], m[1], m[2], m[3], m[4], m[5]);
    float lowest = 1e30f;
    for (const CORVAPt& p : s_path->crown.m_vPoints)
        lowest = std::min(lowest, p.z);
    EXPECT_GE(lowest, m[4] - 0.01f);
}

// Seam line 1, then the inner crown part 0, then the library's own region
// codes; every library-surface vertex carries one of the molar's tags.
TEST_F(AnatomicPathTest, RegionTagsFollowTheSeamTheInnerPartAndTheLibrary)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    const CCastTelCrown& c = *s_path->construction;
    std::set<int> libraryTags;
    for (const CORVAPt& p : s_path->library.m_vPoints)
        libraryTags.insert(p.tag);
    int wrong = 0;
    int seam = 0;
    int inner = 0;
    int library = 0;
    int occlusal = 0;
    for (const CORVAPt& p : s_path->crown.m_vPoints) {
        int expected = -2;
        if (NearestDistance(p, c.m_SeamLine) <= 0.01f)
            expected = 1;
        else if (NearestDistance(p, c.m_InnerPoints) <= 0.01f)
            expected = 0;
        if (expected >= 0) {
            wrong += p.tag == expected ? 0 : 1;
            (expected == 1 ? seam : inner) += 1;
        } else {
            wrong += libraryTags.count(p.tag) ? 0 : 1;
            ++library;
            occlusal += (p.tag & tel::SurfaceOcclusal) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(seam, 0);
    EXPECT_GT(inner, 0);
    EXPECT_GT(library, 0);
    EXPECT_GT(occlusal, 0);
}

TEST(AnatomicPathThreads, OneAndSixteenThreadsGiveTheSameTriangles)
{
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const tel::AnatomicPath one = tel::RunAnatomicPath();
    omp_set_num_threads(16);
    const tel::AnatomicPath sixteen = tel::RunAnatomicPath();
    omp_set_num_threads(threads);
    ASSERT_EQ(one.result, 0) << one.failedStep;
    ASSERT_EQ(sixteen.result, 0) << sixteen.failedStep;
    EXPECT_EQ(tel::TriangleSet(one.crown), tel::TriangleSet(sixteen.crown));
}

// The library crown cut by a horizontal plane at a percentage of its
// height and joined: at 40 % the joined crown is a solid whose library part
// starts at the plane; at 100 % nothing is left to join.
TEST_F(AnatomicPathTest, CutLibraryCrownJoinsThePartAboveThePlane)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    float b[6];
    s_path->library.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const float plane = b[4] + 0.4f * (b[5] - b[4]);
    CCastTelCrown& c = *s_path->construction;
    CObjTriMesh inner(s_path->innerCrown);
    CObjTriMesh crown;
    ASSERT_EQ(c.CutLibraryCrown(inner, s_path->library, 40, s_path->borderLine, crown), 0);
    EXPECT_EQ(orvena::test::SolidFaults(crown, "cut_library_crown"), "");
    // Nothing of the library below the plane is left in the crown (the seam
    // smoothing slides the cut border down the band by about an edge).
    CObjPtCloud cutAway;
    for (const CORVAPt& p : s_path->library.m_vPoints)
        if (p.z < plane - 0.3f)
            cutAway.AddPoint(p);
    int kept = 0;
    for (const CORVAPt& p : crown.m_vPoints)
        kept += NearestDistance(p, cutAway) <= 0.01f ? 1 : 0;
    EXPECT_GT(cutAway.GetNumPoints(), 0);
    EXPECT_EQ(kept, 0);
    CObjTriMesh none;
    EXPECT_EQ(c.CutLibraryCrown(inner, s_path->library, 100, s_path->borderLine, none), -1);
}

// The wizard's objects in a document, as the anatomic crown command finds
// them by name: the placed molar (trimmed for the cap variant), the inner
// crown, the minimum wall closed to it and the wall's rim line.
void AddAnatomicObjects(orvena::test::ToolDocument& td, const tel::AnatomicPath& path, bool withCap)
{
    CObjTriMesh lib(path.library);
    if (withCap)
        CCastTelCrown().TrimAtCurve(lib, path.borderLine);
    tel::AddNamedCopy(td.doc, lib, withCap ? "LibCrownCap" : "LibCrown");
    tel::AddReductionSurfaces(td.doc, path);
    tel::AddNamedCopy(td.doc, path.borderLine, "WTPL");
}

class AnatomicCommandTest : public AnatomicPathTest, public ::testing::WithParamInterface<bool> {};

// On the wizard's objects (the minimum wall closed to the inner crown, as
// the wizard keeps it) the command adds the joined crown, puts hidden copies
// in place of the inner crown and the rim line and takes the library crown
// out, all in one undo step. Only without the cap are the region tags
// carried over.
TEST_P(AnatomicCommandTest, AddsTheAnatomicCrownInOneUndoStep)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    const bool withCap = GetParam();
    orvena::test::ToolDocument td;
    AddAnatomicObjects(td, *s_path, withCap);
    CCastTelCrown construction;
    construction.GenerateAnatomicCrown(withCap);
    EXPECT_TRUE(td.services.ui.Done());

    CORVADataStructure& objects = td.doc.GetObjects();
    auto* crown = dynamic_cast<CObjTriMesh*>(objects.FindByName("Anatomic Crown"));
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(crown->GetStatus(), "Constructed");
    EXPECT_EQ(orvena::test::SolidFaults(*crown, "command_crown"), "");
    EXPECT_EQ(objects.FindByName(withCap ? "LibCrownCap" : "LibCrown"), nullptr);
    CORVAObject* inner = objects.FindByName("InnerCrown");
    CORVAObject* rim = objects.FindByName("WTPL");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(rim, nullptr);
    EXPECT_EQ(inner->GetVisible(), 0);
    EXPECT_EQ(rim->GetVisible(), 0);
    ASSERT_NE(objects.FindByName("MinWallThickness"), nullptr);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Anatomic Crown");
    EXPECT_EQ(td.doc.m_Undo.GetRemovedObjects().size(), 3u);
    EXPECT_EQ(td.doc.m_Undo.GetCreatedIds().size(), 3u);
    int innerTagged = 0;
    for (const CORVAPt& p : crown->m_vPoints)
        innerTagged += p.tag == 0 ? 1 : 0;
    if (withCap)
        EXPECT_LE(innerTagged, 1);
    else
        EXPECT_GT(innerTagged, s_path->innerCrown.GetNumPoints() / 2);
}

INSTANTIATE_TEST_SUITE_P(Variants, AnatomicCommandTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithCap" : "Trimmed");
                         });

// A rim line that does not lie on the minimum wall cannot part it: the
// command fails with its message and the document keeps its objects.
TEST_F(AnatomicPathTest, CommandWithARimOffTheWallChangesNothing)
{
    ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
    orvena::test::ToolDocument td;
    AddAnatomicObjects(td, *s_path, false);
    auto* rim = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("WTPL"));
    ASSERT_NE(rim, nullptr);
    for (CORVAPt& p : rim->m_vPoints)
        p.z += 30.0f;
    rim->ComputeBoundingBox();
    const int count = td.doc.GetObjects().GetCount();
    td.services.ui.ExpectMessage("Error calculating anatomic crown!");
    CCastTelCrown construction;
    construction.GenerateAnatomicCrown(false);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_NE(td.doc.GetObjects().FindByName("LibCrown"), nullptr);
    EXPECT_EQ(td.doc.GetObjects().FindByName("Anatomic Crown"), nullptr);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
}

}   // namespace
