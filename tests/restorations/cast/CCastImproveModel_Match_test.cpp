#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "restorations/cast/CCastImproveModel.h"
#include "restorations/cast/CCastImproveModel_Fixtures.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::CrownSite;

using orvena::test::MatchScene;

// The crowns of the scan.
const std::vector<int> ScanCrowns = orvena::test::SceneMotion{}.crowns;
// What the technician sets in "Crown Extensions".
constexpr float Diameter = 12.0f;
constexpr float Angle = 60.0f;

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

    // The crowns matched with the first `pairs` pick pairs of the scene and
    // merged into the work model.
    void MatchAndMerge(CObjTriMesh& crowns, int pairs, CObjTriMesh& merged)
    {
        CObjTriMesh model(Scene().workModel);
        CObjPtCloud crownPicks, modelPicks;
        Scene().MakePicks(pairs, crownPicks, modelPicks);
        ASSERT_EQ(improve.MatchCrownsToModel(crowns, model, crownPicks, modelPicks), CCastImproveModel::Success);
        ASSERT_EQ(improve.MergeCrownsIntoModel(model, crowns, modelPicks, merged), CCastImproveModel::Success);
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
    scene.Move(site.top.data(), moved);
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

namespace {

// Matched with three pairs and merged: one part, open only at the model's
// base, and the missing tops are there again, on the scan's crowns.
TEST_F(ImproveModelMatchTest, MergedModelIsOnePartWithTheCrownsCompleted)
{
    const MatchScene& scene = Scene();
    CObjTriMesh crowns(scene.scan), merged;
    MatchAndMerge(crowns, 3, merged);
    if (HasFatalFailure())
        return;
    std::vector<CObjTriMesh*> parts;
    CORVAMeshFunc().GetConnectedParts(merged, parts);
    EXPECT_EQ(parts.size(), 1u);
    for (CObjTriMesh* p : parts)
        delete p;
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(merged, loops, -1);
    ASSERT_EQ(loops.size(), 1u);
    // The one loop is the jaw's own border, untouched.
    CObjTriMesh jaw(scene.jaw);
    CObjPtCloud base;
    ASSERT_EQ(CORVAMeshFunc().GetLongestMeshBoundary(jaw, base), 0);
    EXPECT_EQ(loops.front()->GetNumPoints(), base.GetNumPoints());
    base.ComputeBoundingBox();
    const CORVACloudGrid* baseGrid = base.GetCloudGrid(1.0f);
    for (const CORVAPt& p : loops.front()->m_vPoints)
        EXPECT_NE(baseGrid->FindNearestPoint(p.x, p.y, p.z, 1.0e-5f), nullptr);
    for (CObjPtCloud* loop : loops)
        delete loop;
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(merged);
    EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();

    // The missing tops are covered (no gap of half a millimetre; the re-meshed
    // facets are chords of the 0.7 mm scan), and what covers them lies on the
    // scan's crowns.
    auto inTop = [&scene](const CORVAPt& p) {
        if (orvena::test::ToUpright(p)[2] <= 26.5f)
            return false;
        for (int c : ScanCrowns)
            if (orvena::test::DistanceFromCrownAxis(p, scene.sites[static_cast<size_t>(c)]) < 2.5f)
                return true;
        return false;
    };
    int tops = 0, uncovered = 0, covering = 0, off = 0;
    for (const CORVAPt& p : scene.jaw.m_vPoints) {
        if (!inTop(p))
            continue;
        ++tops;
        const float q[3] = {p.x, p.y, p.z};
        uncovered += orvena::test::DistanceToMesh(merged, q, 1.0f) > 0.5f;
    }
    for (const CORVAPt& p : merged.m_vPoints) {
        if (!inTop(p))
            continue;
        ++covering;
        const float q[3] = {p.x, p.y, p.z};
        off += orvena::test::DistanceToMesh(crowns, q, 1.0f) > 0.05f;
    }
    EXPECT_EQ(uncovered, 0);
    EXPECT_GT(covering, 30);
    EXPECT_EQ(off, 0);
    EXPECT_GT(tops, 30);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(merged.m_bVertexColors, 0);
}

}   // namespace

namespace {

// A scan with a hole in each crown (where the scanner saw nothing) leaves
// gaps in the re-meshed crowns; the merged model still has no opening but
// the base.
TEST_F(ImproveModelMatchTest, ScanHolesLeaveNoOpeningInTheMergedModel)
{
    const MatchScene& scene = Scene();
    CObjTriMesh crowns = orvena::test::CutCrownScan(scene.second, scene.sites, ScanCrowns, scene.rotation.data(),
                                                    scene.motion.shift.data(), 5.5f, 0.6f);
    CObjTriMesh merged;
    MatchAndMerge(crowns, 3, merged);
    if (HasFatalFailure())
        return;
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(merged, loops, -1);
    EXPECT_EQ(loops.size(), 1u);
    for (CObjPtCloud* loop : loops)
        delete loop;
}

// Vertex colours survive the merge only when both meshes carry them; the
// crown scan keeps its own flag through the matching.
TEST_F(ImproveModelMatchTest, MergedColoursOnlyWhenBothHaveThem)
{
    const MatchScene& scene = Scene();
    struct Case {
        bool modelColours, crownColours, merged;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "model " << c.modelColours << ", crowns " << c.crownColours);
        CObjTriMesh crowns(scene.scan);
        CObjTriMesh model(scene.workModel);
        if (c.crownColours)
            orvena::test::PaintJaw(crowns);
        if (c.modelColours)
            orvena::test::PaintJaw(model);
        CObjPtCloud crownPicks, modelPicks;
        scene.MakePicks(1, crownPicks, modelPicks);
        ASSERT_EQ(improve.MatchCrownsToModel(crowns, model, crownPicks, modelPicks), CCastImproveModel::Success);
        EXPECT_EQ(crowns.m_bVertexColors != 0, c.crownColours);
        CObjTriMesh merged;
        ASSERT_EQ(improve.MergeCrownsIntoModel(model, crowns, modelPicks, merged), CCastImproveModel::Success);
        EXPECT_EQ(merged.m_bVertexColors != 0, c.merged);
    }
}

// Crown extensions left at 0: the first cut keeps nothing, matching fails
// before any registration, and the scan keeps geometry, frame and flag.
TEST_F(ImproveModelMatchTest, DiameterZeroFailsAndLeavesTheScan)
{
    const MatchScene& scene = Scene();
    app.m_fCrownExtensionDiameter = 0.0f;
    CObjTriMesh crowns(scene.scan);
    orvena::test::PaintJaw(crowns);
    const float frame[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    crowns.SetFrameRotation(frame);
    CObjTriMesh model(scene.workModel);
    CObjPtCloud crownPicks, modelPicks;
    scene.MakePicks(2, crownPicks, modelPicks);
    EXPECT_EQ(improve.MatchCrownsToModel(crowns, model, crownPicks, modelPicks), CCastImproveModel::Failure);
    EXPECT_EQ(crowns.GetNumTriangles(), scene.scan.GetNumTriangles());
    EXPECT_EQ(crowns.GetNumPoints(), scene.scan.GetNumPoints());
    for (int i = 0; i < crowns.GetNumPoints(); i += 97)
        EXPECT_EQ(crowns.m_vPoints[static_cast<size_t>(i)].x, scene.scan.m_vPoints[static_cast<size_t>(i)].x);
    float R[9];
    crowns.GetFrameRotation(R);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(R[k], frame[k]);
    EXPECT_EQ(crowns.m_bVertexColors, 1);
    // No registration ran: the picks did not gain the auxiliary point.
    EXPECT_EQ(crownPicks.GetNumPoints(), 2);

    // Nor with pick clouds of different sizes, or without a work model.
    app.m_fCrownExtensionDiameter = 12.0f;
    crownPicks.m_vPoints.pop_back();
    EXPECT_EQ(improve.MatchCrownsToModel(crowns, model, crownPicks, modelPicks), CCastImproveModel::Failure);
    modelPicks.m_vPoints.pop_back();
    CObjTriMesh none;
    EXPECT_EQ(improve.MatchCrownsToModel(crowns, none, crownPicks, modelPicks), CCastImproveModel::Failure);
    EXPECT_EQ(crowns.GetNumTriangles(), scene.scan.GetNumTriangles());
}

// Matching and merging give the same meshes on one thread and on sixteen.
TEST_F(ImproveModelMatchTest, ResultsDoNotDependOnTheThreadCount)
{
    auto run = [&](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        CObjTriMesh crowns(Scene().scan), merged;
        MatchAndMerge(crowns, 3, merged);
        omp_set_num_threads(saved);
        return std::make_pair(orvena::test::MeshFingerprint::Of(crowns), orvena::test::MeshFingerprint::Of(merged));
    };
    const auto one = run(1);
    EXPECT_EQ(run(16), one);
}

}   // namespace
