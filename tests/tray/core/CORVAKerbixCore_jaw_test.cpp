// Steps 2 and 3 on the tilted synthetic jaw with the undercut analyser itself.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/OneProcessor.h"
#include "support/SelfIntersection.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

struct Steps {
    int direction = -2;
    int blockOut = -2;
    CObjTriMesh optDirModel;
    CObjPtCloud optDir;
    CObjTriMesh material;
    CObjTriMesh wax;
};

Steps RunSteps(const CObjTriMesh& jaw)
{
    Steps s;
    CObjTriMesh model = jaw;
    CORVAKerbixCore core;
    s.direction = core.ComputeOptimalDirection(model, s.optDirModel, s.optDir);
    if (s.direction == 0)
        s.blockOut = core.ComputeBlockOut(s.optDirModel, s.optDir, s.material, s.wax);
    return s;
}

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.tag != q.tag)
            return false;
    }
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2)
            return false;
    }
    return true;
}

float Along(const CORVAPt& p, const float* d) { return p.x * d[0] + p.y * d[1] + p.z * d[2]; }

float MinAlong(const CObjTriMesh& mesh, const float* d)
{
    float lowest = std::numeric_limits<float>::max();
    for (const CORVAPt& p : mesh.m_vPoints)
        lowest = std::min(lowest, Along(p, d));
    return lowest;
}

TEST(CORVAKerbixCoreJaw, FindsTheAxisAndBlocksOutIntoValidSolidsTheSameOnOneProcessorAndOnAll)
{
    orvena::platform::testing::TestServices services;
    const CObjTriMesh jaw = MakeTiltedDentateJaw();
    const Steps all = RunSteps(jaw);
    Steps one;
    {
        OneProcessor pin;
        ASSERT_EQ(omp_get_num_procs(), 1);
        one = RunSteps(jaw);
    }
    ASSERT_EQ(all.direction, 0);
    ASSERT_EQ(all.blockOut, 0);
    ASSERT_EQ(all.optDir.GetNumPoints(), 2);

    const CORVAPt& first = all.optDir.m_vPoints.front();
    const float d[3] = {first.nx, first.ny, first.nz};
    const std::array<float, 3> axis = TiltedJawAxis();
    const float cosine = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    EXPECT_LT(std::acos(std::min(1.0f, cosine)) * 180.0f / 3.14159265f, 3.0f);

    // Bit for bit whatever the processor count.
    ASSERT_EQ(one.direction, 0);
    ASSERT_EQ(one.blockOut, 0);
    EXPECT_TRUE(one.optDir.m_vPoints[0].nx == d[0] && one.optDir.m_vPoints[0].ny == d[1] &&
                one.optDir.m_vPoints[0].nz == d[2]);
    EXPECT_TRUE(SameMesh(one.optDirModel, all.optDirModel));
    EXPECT_TRUE(SameMesh(one.wax, all.wax));
    EXPECT_TRUE(SameMesh(one.material, all.material));

    for (auto [mesh, name] : {std::pair{&all.wax, "wax"}, std::pair{&all.material, "material"}}) {
        SCOPED_TRACE(name);
        const MeshCheck check = CheckMesh(*mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
            << check.Describe();
        EXPECT_GT(SignedVolume(*mesh), 0.0);
        const CObjTriMesh back = StlRoundTripped(*mesh, std::string("jaw_") + name);
        ASSERT_EQ(back.GetNumTriangles(), mesh->GetNumTriangles());
        EXPECT_EQ(MeshSelfIntersects(back), 0);
    }

    // Both stand on planes across d, the material 0.06 below the wax, and
    // the wax 0.3 or more below the jaw's lowest point.
    const float waxLevel = MinAlong(all.wax, d);
    const float materialLevel = MinAlong(all.material, d);
    EXPECT_NEAR(materialLevel - waxLevel, -0.06f, 2e-3f);
    EXPECT_LE(waxLevel, MinAlong(jaw, d) - 0.3f + 2e-3f);
    for (auto [mesh, level] : {std::pair{&all.wax, waxLevel}, std::pair{&all.material, materialLevel}}) {
        const auto onPlane = std::count_if(mesh->m_vPoints.begin(), mesh->m_vPoints.end(),
                                           [&](const CORVAPt& p) { return std::fabs(Along(p, d) - level) < 2e-3f; });
        EXPECT_GT(onPlane, 10);
    }

    // Each material vertex carries the depth tag of the "OptDirModel" vertex
    // at its place, -1 where there is none (the base); only the rim, which
    // the level cut reworks, and the new base go without.
    CObjPtCloud modelPoints;
    for (const CORVAPt& p : all.optDirModel.m_vPoints)
        modelPoints.m_vPoints.push_back(p);
    modelPoints.ComputeBoundingBox();
    const CORVACloudGrid* grid = modelPoints.GetCloudGrid(1.0f);
    ASSERT_NE(grid, nullptr);
    int carried = 0, deep = 0;
    for (const CORVAPt& p : all.material.m_vPoints) {
        const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, 0.002f);
        ASSERT_EQ(p.tag, q ? q->tag : -1);
        carried += q ? 1 : 0;
        deep += p.tag > 100 ? 1 : 0;
    }
    EXPECT_GT(carried, 8 * all.optDirModel.GetNumPoints() / 10);
    EXPECT_GT(deep, 0);

    // Removable along d: above the base the analyser finds the wax model
    // free of undercuts but for a few vertices of a tenth of a millimetre at
    // the foot of the blocked-out surface. The base plane faces away from d
    // by construction, and the vertices next to it (the walls the level cut
    // draws down, the arch's open ends) take their depth from it through the
    // analyser's one-ring growth, so they are not counted.
    CObjTriMesh wax = all.wax;
    const size_t n = wax.m_vPoints.size();
    std::vector<char> base(n, 0), besideBase(n, 0);
    for (size_t i = 0; i < n; ++i)
        base[i] = std::fabs(Along(wax.m_vPoints[i], d) - waxLevel) < 2e-3f;
    for (const CORVAMeshTri& t : wax.m_vTriangles)
        if (base[t.i0] || base[t.i1] || base[t.i2])
            besideBase[t.i0] = besideBase[t.i1] = besideBase[t.i2] = 1;
    CORVAUndercuts analyser;
    std::vector<float> depths, classes;
    float largest = 0.0f;
    ASSERT_EQ(analyser.ShowUndercutsForDirection(wax, d, depths, largest), 0);
    CObjTriMesh classified = all.wax;
    ASSERT_EQ(analyser.ComputeUndercutPercentage(classified, d, classes), 0);
    ASSERT_EQ(depths.size(), n);
    ASSERT_EQ(classes.size(), n);
    int above = 0, facingAway = 0, shadowed = 0, deeper = 0;
    float deepest = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (besideBase[i])
            continue;
        ++above;
        facingAway += classes[i] == 1.0f;
        shadowed += classes[i] == 2.0f;
        deeper += depths[i] < -0.1f;
        deepest = std::min(deepest, depths[i]);
    }
    EXPECT_GT(above, static_cast<int>(n) / 2);
    EXPECT_EQ(shadowed, 0);
    EXPECT_LE(facingAway, above / 200);
    EXPECT_LE(deeper, above / 200);
    EXPECT_GT(deepest, -0.25f);
}

}   // namespace
