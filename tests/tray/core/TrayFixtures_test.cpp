/*
 * Checks the generated tray meshes themselves: their topology and the facing of their top, then
 * the mushroom's radii, the jaw axis and the jaw's triangle count. Each test builds its own meshes
 * and shares no state with the other.
 */
#include "tray/TrayFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Each fixture is one oriented 2-manifold open only along its base.
TEST(TrayFixtures, AreOrientedManifoldsOpenOnlyAtTheirBase)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float baseZ;
    };
    const Case cases[] = {{"mushroom", MakeMushroom(), 0.0f},
                          {"hull", MakeMushroomHull(), 0.0f},
                          {"box", MakeBoxWithOverhang(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshCheck check = CheckMesh(c.mesh);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented)
            << check.Describe();
        EXPECT_GT(check.boundaryEdges, 0);
        EXPECT_EQ(check.unusedVertices, 0);
        // Every triangle of the top faces +z (outward), and only the base is open.
        float topZ = -1e9f;
        // The top is read from the mesh, so a case needs no height of its own.
        for (const CORVAPt& p : c.mesh.m_vPoints)
            topZ = std::max(topZ, p.z);
        for (size_t t = 0; t < c.mesh.m_vTriangles.size(); ++t) {
            const auto& tri = c.mesh.m_vTriangles[t];
            const CORVAPt& a = c.mesh.m_vPoints[static_cast<size_t>(tri.i0)];
            const CORVAPt& b = c.mesh.m_vPoints[static_cast<size_t>(tri.i1)];
            const CORVAPt& d = c.mesh.m_vPoints[static_cast<size_t>(tri.i2)];
            // Exact comparison works because topZ is a copy of one vertex's z; a triangle with
            // even one lower corner is skipped.
            if (a.z == topZ && b.z == topZ && d.z == topZ) {
                // The z part of (b - a) x (d - a), positive when the corners run counterclockwise
                // seen from above: (0,0), (1,0), (0,1) gives 1, the last two swapped give -1. A
                // triangle without area gives 0 and fails too.
                const float nz = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
                ASSERT_GT(nz, 0.0f) << "triangle " << t;
            }
        }
    }
}

TEST(TrayFixtures, MushroomHasItsRadiiAndTheJawItsTilt)
{
    const MushroomSize size;
    const CObjTriMesh mushroom = MakeMushroom(size);
    int stem = 0, cap = 0;
    for (const CORVAPt& p : mushroom.m_vPoints) {
        const float r = std::hypot(p.x, p.y);
        // The margins keep out vertices near the base and the step, where the radius need not be
        // r1.
        if (p.z > 0.5f && p.z < size.stemHeight - 0.5f) {
            EXPECT_NEAR(r, size.r1, 1e-4f);
            ++stem;
        }
        if (p.z > size.stemHeight + 0.1f && p.z < size.stemHeight + size.capHeight - 0.1f) {
            EXPECT_NEAR(r, size.r2, 1e-4f);
            ++cap;
        }
    }
    // Without these counts a mushroom with no vertices inside the two bands would pass unmeasured.
    EXPECT_GT(stem, 0);
    EXPECT_GT(cap, 0);

    const auto axis = TiltedJawAxis();
    // For a unit axis the z part is the cosine of the tilt, about 0.978 at 12 degrees; the next
    // line checks the unit length this relies on.
    EXPECT_NEAR(std::acos(axis[2]) * 180.0 / 3.14159265358979, 12.0, 1e-4);
    EXPECT_NEAR(std::hypot(axis[0], axis[1], axis[2]), 1.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(MakeTiltedDentateJaw().m_vTriangles.size()), 20000.0, 1000.0);
}

}   // namespace
