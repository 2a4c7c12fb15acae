/*
 * Merges a gingiva mask into a closed synthetic jaw and checks the result's surface and its
 * repeatability. Both tests take the jaw and its crown sites from one shared read-only scene, cut
 * a lifted ring around one crown as the mask, and pass copies to the merge. The first then
 * measures the merged vertices against the jaw and the ring; the second compares results across
 * thread counts.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "restorations/cast/CCastImproveModel.h"
#include "restorations/cast/CCastImproveModel_Fixtures.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::CrownSite;

constexpr int JawTriangles = 100000;
// The mask: a ring 3.5 to 6 mm around a crown's axis over the neck, lifted
// 0.3 mm off the model.
constexpr float RingInner = 3.5f;
constexpr float RingOuter = 6.0f;
constexpr float RingFloor = 17.0f;
constexpr float RingLift = 0.3f;

class ImproveModelGingivaTest : public ::testing::Test {
protected:
    struct Scene {
        // The sites are found on the open jaw but used on the closed one, so both calls must keep
        // the same triangle count and seed.
        Scene()
            : model(orvena::test::MakeClosedSyntheticJaw(JawTriangles, 1u)),
              sites(orvena::test::FindCrownSites(orvena::test::MakeSyntheticJaw(JawTriangles, 1u)))
        {
        }
        CObjTriMesh model;
        std::vector<CrownSite> sites;
    };
    static const Scene& Jaw()
    {
        // Built on the first call and reused by later tests in the process.
        static const Scene scene;
        return scene;
    }

    CCastImproveModel improve;
};

// The model beyond both borders, the mask between them, in one part.
TEST_F(ImproveModelGingivaTest, MergedModelFollowsModelAndMask)
{
    const Scene& scene = Jaw();
    ASSERT_EQ(scene.sites.size(), 14u);
    const CrownSite& site = scene.sites[3];
    CObjTriMesh model(scene.model);
    CObjTriMesh mask = orvena::test::CutGingivaRing(model, site, RingInner, RingOuter, RingFloor, RingLift);
    CObjTriMesh output;
    ASSERT_EQ(improve.MergeGingivaMask(model, mask, output), CCastImproveModel::Success);
    std::vector<CObjTriMesh*> parts;
    CORVAMeshFunc().GetConnectedParts(output, parts);
    EXPECT_EQ(parts.size(), 1u);
    for (CObjTriMesh* p : parts)
        delete p;
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(output);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    int beyond = 0, beyondOff = 0, between = 0, betweenOff = 0;
    for (const CORVAPt& v : output.m_vPoints) {
        const float d = orvena::test::DistanceFromCrownAxis(v, site);
        const float z = orvena::test::ToUpright(v)[2];
        const float q[3] = {v.x, v.y, v.z};
        // With these margins a vertex counts as beyond at d < 2.5, d > 7.5 or z < 15.5, and as
        // between at 4.25 < d < 5.25 with z > 17.75. One at d = 3, z = 20 is in neither group,
        // which leaves the seams unjudged.
        if (d < RingInner - 1.0f || d > RingOuter + 1.5f || z < RingFloor - 1.5f) {
            ++beyond;
            // With no triangle within reach the distance comes back as 2, so a stray vertex counts
            // as off too.
            beyondOff += orvena::test::DistanceToMesh(model, q, 1.0f) > 0.05f;
        } else if (d > RingInner + 0.75f && d < RingOuter - 0.75f && z > RingFloor + 0.75f) {
            ++between;
            // The 0.05 tolerance is well under the 0.3 lift, so a vertex still on the model's
            // surface would fail here.
            betweenOff += orvena::test::DistanceToMesh(mask, q, 1.0f) > 0.05f;
        }
    }
    EXPECT_EQ(beyondOff, 0);
    EXPECT_EQ(betweenOff, 0);
    // Without this, a merge with no vertices in the ring would pass the check above.
    EXPECT_GT(between, 100);
}

// The merged model is the same on one thread and on sixteen.
TEST_F(ImproveModelGingivaTest, MergeDoesNotDependOnTheThreadCount)
{
    const Scene& scene = Jaw();
    ASSERT_EQ(scene.sites.size(), 14u);
    const CObjTriMesh mask = orvena::test::CutGingivaRing(scene.model, scene.sites[9], RingInner, RingOuter, RingFloor,
                                                          RingLift);
    auto run = [&](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        // Fresh copies for each run, so nothing changed or cached in one can reach the next.
        CObjTriMesh model(scene.model), g(mask), merged;
        const int result = improve.MergeGingivaMask(model, g, merged);
        // The thread setting outlives the lambda, so it is put back for whatever runs next.
        omp_set_num_threads(saved);
        return std::make_pair(result, orvena::test::MeshFingerprint::Of(merged));
    };
    const auto one = run(1);
    EXPECT_EQ(one.first, CCastImproveModel::Success);
    EXPECT_EQ(run(16), one);
}

}   // namespace
