// The tray checks are oracles of their own: each must find the flaw it names
// on a small mesh that has it, and nothing on one that has not.

#include <gtest/gtest.h>

#include "support/MeshShapes.h"
#include "tray/TrayResultChecks.h"

namespace {

using namespace orvena::test;

CObjTriMesh Mesh(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int, 3>>& triangles)
{
    CObjTriMesh mesh;
    for (const auto& p : points) {
        CORVAPt pt;
        pt.x = p[0];
        pt.y = p[1];
        pt.z = p[2];
        mesh.m_vPoints.push_back(pt);
    }
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    return mesh;
}

TEST(FoldedEdges, CountsTheEdgesWhoseTrianglesTurnAgainstEachOther)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        int folds;
    };
    // Two triangles on the edge (0, 1): the second one's corner at
    // (0.5, 0.8, h) lies over the first one, so it turns back onto it.
    const auto hinge = [](float h) {
        return Mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0.8f, h}}, {{0, 1, 2}, {1, 0, 3}});
    };
    const Row rows[] = {
        {"a closed sphere", MakeSphere(8, 12), 0},
        {"a flat grid", MakeGrid(4, 3), 0},
        {"a triangle folded flat onto its neighbour", hinge(0.05f), 1},
        // Normals 90° apart: a crease, no fold.
        {"a right-angled crease", Mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 1}}, {{0, 1, 2}, {1, 0, 3}}), 0},
        // The same hinge opened to a dot of about -0.85 stays under the limit.
        {"a hinge opened past the limit", hinge(0.5f), 0},
        // A triangle without area has no normal and folds nothing.
        {"a zero-area neighbour", Mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}}, {{0, 1, 2}, {1, 0, 3}}), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const FoldFigures folds = FoldedEdges(row.mesh);
        EXPECT_EQ(folds.count, row.folds) << folds.Describe();
        if (row.folds > 0) {
            EXPECT_LT(folds.worstDot, -0.9f);
            EXPECT_NEAR(folds.worstAt[0], 0.5f, 1e-6f);
            EXPECT_NEAR(folds.worstAt[1], 0.0f, 1e-6f);
        }
    }
    // Every edge of a sphere with every triangle flipped but one: the one
    // folds against its three neighbours.
    CObjTriMesh sphere = MakeSphere(8, 12);
    for (size_t t = 1; t < sphere.m_vTriangles.size(); ++t)
        std::swap(sphere.m_vTriangles[t].i1, sphere.m_vTriangles[t].i2);
    EXPECT_EQ(FoldedEdges(sphere, -0.5f).count, 3);
}

}   // namespace
