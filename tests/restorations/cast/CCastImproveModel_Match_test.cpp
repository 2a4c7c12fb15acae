#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "restorations/cast/CCastImproveModel.h"
#include "restorations/cast/CCastImproveModel_Fixtures.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::CrownSite;

constexpr int JawTriangles = 40000;
// The crowns of the scan, and the transform that moved it off the model.
const std::vector<int> ScanCrowns{3, 7, 11};
constexpr float ScanAxis[3] = {0.09950372f, 0.04975186f, 0.99380799f};
constexpr float ScanAngle = 35.0f;
constexpr float ScanShift[3] = {8.0f, -5.0f, 3.0f};
// What the technician sets in "Crown Extensions".
constexpr float Diameter = 12.0f;
constexpr float Angle = 60.0f;

CORVAPt Pick(const float* p)
{
    CORVAPt pick = CORVAPt::At(p, 0);
    pick.nz = 1.0f;
    return pick;
}

// A jaw pair of one tessellation: the work model from the first scan, the
// crowns from the second (other noise, other ragged edge), so that matching
// works on independent samples of one surface.
struct MatchScene {
    MatchScene()
        : jaw(orvena::test::MakeSyntheticJaw(JawTriangles, 1u)),
          second(orvena::test::MakeSyntheticJaw(JawTriangles, 2u)),
          sites(orvena::test::FindCrownSites(jaw))
    {
        rotation = orvena::test::AxisRotation(ScanAxis, ScanAngle);
        workModel = orvena::test::RemoveCrownTops(jaw, sites, ScanCrowns);
        scan = orvena::test::CutCrownScan(second, sites, ScanCrowns, rotation.data(), ScanShift);
        scan.SetName("PrimCrowns");
        scan.SetColor(0x123456);
    }

    // Pick pairs on the first `count` crowns of the scan: on the model the
    // highest vertex 3.3-4 mm off the crown's axis (the top is missing
    // there), on the scan the same vertex of the second jaw, moved.
    void MakePicks(int count, CObjPtCloud& crownPicks, CObjPtCloud& modelPicks) const
    {
        for (int k = 0; k < count; ++k) {
            const CrownSite& site = sites[static_cast<size_t>(ScanCrowns[static_cast<size_t>(k)])];
            int best = -1;
            float height = -1.0f;
            for (int i = 0; i < jaw.GetNumPoints(); ++i) {
                const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(i)];
                const float d = orvena::test::DistanceFromCrownAxis(p, site);
                const float z = orvena::test::ToUpright(p)[2];
                if (d > 3.3f && d < 4.0f && z > height) {
                    height = z;
                    best = i;
                }
            }
            const CORVAPt& m = jaw.m_vPoints[static_cast<size_t>(best)];
            const CORVAPt& c = second.m_vPoints[static_cast<size_t>(best)];
            const float model[3] = {m.x, m.y, m.z};
            float crown[3];
            for (int r = 0; r < 3; ++r)
                crown[r] = rotation[3 * r] * c.x + rotation[3 * r + 1] * c.y + rotation[3 * r + 2] * c.z + ScanShift[r];
            modelPicks.m_vPoints.push_back(Pick(model));
            crownPicks.m_vPoints.push_back(Pick(crown));
        }
    }

    CObjTriMesh jaw, second;
    std::vector<CrownSite> sites;
    std::array<float, 9> rotation{};
    CObjTriMesh workModel, scan;
};

class ImproveModelMatchTest : public ::testing::Test {
protected:
    ImproveModelMatchTest()
    {
        app.m_fCrownExtensionDiameter = Diameter;
        app.m_fCrownExtensionAngle = Angle;
        improve.m_pApp = &app;
    }

    static const MatchScene& Scene()
    {
        static const MatchScene scene;
        return scene;
    }

    CORVAApp app;
    CCastImproveModel improve;
};

// The angle of the rotation R·known in degrees (0 when R undoes known).
double RotationError(const float* R, const float* known)
{
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            trace += static_cast<double>(R[3 * i + k]) * known[3 * k + i];
    return std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0)) * 180.0 / 3.14159265358979;
}

TEST_F(ImproveModelMatchTest, SceneHasFourteenCrownsAndOneHolePerMissingTop)
{
    const MatchScene& scene = Scene();
    ASSERT_EQ(scene.sites.size(), 14u);
    std::vector<CObjPtCloud*> loops;
    CObjTriMesh model(scene.workModel);
    CORVAMeshFunc().GetMeshBoundaries(model, loops, -1);
    EXPECT_EQ(loops.size(), 1u + ScanCrowns.size());
    for (CObjPtCloud* loop : loops)
        delete loop;
}

class ImproveModelPickCountTest : public ImproveModelMatchTest, public ::testing::WithParamInterface<int> {};

// The registered crowns lie where they were cut: the crown object's frame
// undoes the known transform, and every matched vertex (a moved vertex of
// the second jaw) is back on its own position within 0.05.
TEST_P(ImproveModelPickCountTest, RecoversTheKnownPose)
{
    const MatchScene& scene = Scene();
    const int count = GetParam();
    CObjTriMesh crowns(scene.scan);
    CObjTriMesh model(scene.workModel);
    CObjPtCloud crownPicks, modelPicks;
    scene.MakePicks(count, crownPicks, modelPicks);

    ASSERT_EQ(improve.MatchCrownsToModel(crowns, model, crownPicks, modelPicks), CCastImproveModel::Success);
    EXPECT_EQ(crownPicks.GetNumPoints(), count == 2 ? 3 : count);
    EXPECT_EQ(crowns.GetName(), "PrimCrowns");
    EXPECT_EQ(crowns.GetColor(), 0x123456u);

    float R[9], t[3];
    crowns.GetFrameRotation(R);
    crowns.GetFrameTranslation(t);
    EXPECT_LT(RotationError(R, scene.rotation.data()), 0.1);
    const CrownSite& site = scene.sites[static_cast<size_t>(ScanCrowns[0])];
    float moved[3], back[3];
    for (int r = 0; r < 3; ++r)
        moved[r] = scene.rotation[3 * r] * site.top[0] + scene.rotation[3 * r + 1] * site.top[1] +
                   scene.rotation[3 * r + 2] * site.top[2] + ScanShift[r];
    for (int r = 0; r < 3; ++r)
        back[r] = R[3 * r] * moved[0] + R[3 * r + 1] * moved[1] + R[3 * r + 2] * moved[2] + t[r];
    EXPECT_LT(std::hypot(std::hypot(back[0] - site.top[0], back[1] - site.top[1]), back[2] - site.top[2]), 0.05);

    CObjPtCloud original;
    scene.second.CopyVerticesToCloud(original);
    original.ComputeBoundingBox();
    const CORVACloudGrid* grid = original.GetCloudGrid(1.0f);
    int away = 0;
    for (const CORVAPt& v : crowns.m_vPoints)
        away += grid->FindNearestPoint(v.x, v.y, v.z, 0.05f) == nullptr;
    EXPECT_EQ(away, 0);
    // One crown per pick pair.
    std::vector<CObjTriMesh*> parts;
    CORVAMeshFunc().GetConnectedParts(crowns, parts);
    EXPECT_EQ(parts.size(), static_cast<size_t>(count));
    for (CObjTriMesh* p : parts)
        delete p;
}

INSTANTIATE_TEST_SUITE_P(PickPairs, ImproveModelPickCountTest, ::testing::Values(1, 2, 3));

}   // namespace
