#include <gtest/gtest.h>
#include <omp.h>

#include <array>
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

constexpr int JawTriangles = 200000;

class ImproveModelSegmentTest : public ::testing::Test {
protected:
    ImproveModelSegmentTest()
    {
        app.m_fCrownExtensionDiameter = 8.0f;
        app.m_fCrownExtensionAngle = 70.0f;
        improve.m_pApp = &app;
    }

    struct Scene {
        Scene() : jaw(orvena::test::MakeSyntheticJaw(JawTriangles, 1u)), sites(orvena::test::FindCrownSites(jaw)) {}
        CObjTriMesh jaw;
        std::vector<CrownSite> sites;
    };
    static const Scene& Jaw()
    {
        static const Scene scene;
        return scene;
    }

    CORVAApp app;
    CCastImproveModel improve;
};

CORVAPt Position(const CrownSite& site)
{
    CORVAPt p = CORVAPt::At(site.top.data(), 0);
    p.nz = 1.0f;
    return p;
}

// The crown at each stored position comes out as that crown with the
// ridge under it: the core of its crown (within 2 mm of its axis) is there
// but for a few vertices on the steepest walls, and of the other crowns
// nothing within 1.5 mm of their axes, only the edges in the valleys that
// the cone's skirt covers.
TEST_F(ImproveModelSegmentTest, EachPositionGivesThatCrown)
{
    const Scene& scene = Jaw();
    ASSERT_EQ(scene.sites.size(), 14u);
    for (size_t k = 0; k < scene.sites.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "crown " << k);
        const CrownSite& site = scene.sites[k];
        CObjTriMesh model(scene.jaw);
        CObjTriMesh segment;
        ASSERT_EQ(improve.SegmentCrownAtPosition(model, Position(site), segment), CCastImproveModel::Success);
        int foreign = 0;
        for (const CORVAPt& v : segment.m_vPoints) {
            EXPECT_EQ(v.tag, 0);
            for (size_t j = 0; j < scene.sites.size(); ++j)
                if (j != k && orvena::test::IsOnCrown(v, scene.sites[j]) &&
                    orvena::test::DistanceFromCrownAxis(v, scene.sites[j]) < 1.5f)
                    ++foreign;
        }
        EXPECT_EQ(foreign, 0);
        CObjPtCloud kept;
        segment.CopyVerticesToCloud(kept);
        kept.ComputeBoundingBox();
        const CORVACloudGrid* grid = kept.GetCloudGrid(1.0f);
        int core = 0, missing = 0;
        for (const CORVAPt& v : scene.jaw.m_vPoints) {
            if (!orvena::test::IsOnCrown(v, site) || orvena::test::DistanceFromCrownAxis(v, site) >= 2.0f)
                continue;
            ++core;
            missing += grid->FindNearestPoint(v.x, v.y, v.z, 1.0e-4f) == nullptr;
        }
        EXPECT_GT(core, 50);
        EXPECT_LE(missing, core / 20);
        std::vector<CObjTriMesh*> parts;
        CORVAMeshFunc().GetConnectedParts(segment, parts);
        EXPECT_EQ(parts.size(), 1u);
        for (CObjTriMesh* p : parts)
            delete p;
    }
}

}   // namespace

namespace {

// The segment is the same on one thread and on sixteen.
TEST_F(ImproveModelSegmentTest, SegmentDoesNotDependOnTheThreadCount)
{
    const Scene& scene = Jaw();
    ASSERT_EQ(scene.sites.size(), 14u);
    auto run = [&](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        CObjTriMesh model(scene.jaw), segment;
        improve.SegmentCrownAtPosition(model, Position(scene.sites[9]), segment);
        omp_set_num_threads(saved);
        return std::make_pair(orvena::test::MeshFingerprint::Of(segment), segment.GetNumTriangles());
    };
    const auto one = run(1);
    EXPECT_GT(one.second, 0);
    EXPECT_EQ(run(16), one);
}

}   // namespace
