// The model creation scene: two open, oriented stumps on the jaw's ridge,
// each with one ragged border and its preparation line on the surface.

#include <gtest/gtest.h>

#include <cmath>

#include "support/MeshShapes.h"
#include "support/ModelFixtures.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

TEST(ModelScene, TwoOpenStumpsWithRaggedBordersAndTheirPreplines)
{
    const orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    ASSERT_EQ(scene.stumps.size(), 2u);
    ASSERT_EQ(scene.preplines.size(), 2u);
    EXPECT_GT(scene.bases[1][0] - scene.bases[0][0], 16.0f);
    for (size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const CObjTriMesh& stump = scene.stumps[s];
        EXPECT_NEAR(stump.GetNumTriangles(), 4000, 800);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(stump);
        EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
        EXPECT_FALSE(check.closed);
        EXPECT_EQ(check.unusedVertices, 0);
        // The border is ragged: its height varies by more than half a millimetre.
        float low = 1e30f, high = -1e30f;
        for (const CORVAPt& p : stump.m_vPoints) {
            low = std::min(low, p.z);
            high = std::max(high, p.z);
        }
        EXPECT_GT(low - scene.bases[s][2], orvena::test::StumpBorderLow - 0.01f);
        EXPECT_LT(low - scene.bases[s][2], 0.8f);
        EXPECT_NEAR(high - scene.bases[s][2], orvena::test::StumpShape::TopHeight, 0.05f);
        // The preparation line is the shoulder's outer edge: every point has
        // a stump vertex within a row's height.
        for (const CORVAPt& q : scene.preplines[s].m_vPoints) {
            float nearest = 1e30f;
            for (const CORVAPt& p : stump.m_vPoints)
                nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
            ASSERT_LT(nearest, 0.6f);
        }
    }
}

TEST(ModelScene, GoesIntoTheDocumentNamedAndMarked)
{
    orvena::test::ToolDocument td;
    const orvena::test::SceneObjects objects = orvena::test::AddModelScene(td.doc,
                                                                           orvena::test::MakeModelScene(6000, 2000));
    ASSERT_NE(objects.jaw, nullptr);
    EXPECT_EQ(objects.jaw->GetName(), "Jaw");
    ASSERT_EQ(objects.stumps.size(), 2u);
    EXPECT_EQ(objects.stumps[1]->GetName(), "Stump 2");
    ASSERT_EQ(objects.preplines.size(), 2u);
    EXPECT_EQ(objects.preplines[0]->GetStatus(), "Prepline");
    EXPECT_EQ(objects.preplines[0]->GetDisplayMode(), 5);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 5);
}

}   // namespace
