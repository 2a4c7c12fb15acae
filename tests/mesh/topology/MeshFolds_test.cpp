#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UnitTriangleNormal.h"
#include "mesh/topology/MeshFolds.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using Pairs = std::vector<std::array<int32_t, 2>>;

CObjTriMesh FromLists(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int32_t, 3>>& tris)
{
    CObjTriMesh mesh;
    for (const auto& p : points)
        mesh.AddVertex(CORVAPt::At(p.data()));
    for (const auto& t : tris)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    mesh.UpdateNormals();
    return mesh;
}

// Two triangles on the edge 0-1, the second (1, 0, 3) nearly closed onto the
// first; vertex 4 lies on the edge itself, vertex 5 opens a third leaf.
const std::vector<std::array<float, 3>> kBook = {{0.0f, 0.0f, 0.0f},  {1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f},
                                                 {0.5f, 1.0f, 0.01f}, {0.5f, 0.0f, 0.0f}, {0.5f, -1.0f, 0.0f}};

// The sort of every side by (smaller, larger, triangle) the result must match;
// with `stored` the cosine is the dot of the stored normals. `triangles`, when
// given, gets each fold's two triangles in that order.
Pairs SortedReference(const CObjTriMesh& mesh, double limit, bool stored = false, Pairs* triangles = nullptr)
{
    std::vector<std::array<int64_t, 3>> sides;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t a = mesh.m_vTriangles[t].Corner(k), b = mesh.m_vTriangles[t].Corner((k + 1) % 3);
            sides.push_back({std::min(a, b), std::max(a, b), static_cast<int64_t>(t)});
        }
    std::sort(sides.begin(), sides.end());
    // Area vectors unnormalised; the cosine divides by both lengths at once
    // (0 when a triangle has no area).
    auto areaVector = [&](int64_t t, double* n) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const CORVAPt &A = mesh.m_vPoints[tri.i0], &B = mesh.m_vPoints[tri.i1], &C = mesh.m_vPoints[tri.i2];
        const double p[3] = {A.x, A.y, A.z}, q[3] = {B.x, B.y, B.z}, r[3] = {C.x, C.y, C.z};
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            n[k] = p[k1] * (q[k2] - r[k2]) + q[k1] * (r[k2] - p[k2]) + r[k1] * (p[k2] - q[k2]);
        }
    };
    auto cosine = [&](int64_t s, int64_t t) {
        if (stored) {
            const CORVAMeshTri& p = mesh.m_vTriangles[static_cast<size_t>(s)];
            const CORVAMeshTri& q = mesh.m_vTriangles[static_cast<size_t>(t)];
            return static_cast<double>(p.nx * q.nx + p.ny * q.ny + p.nz * q.nz);
        }
        double a[3], b[3];
        areaVector(s, a);
        areaVector(t, b);
        const double l =
            std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
        return l > 0.0 ? (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / l : 0.0;
    };
    Pairs folded;
    for (size_t i = 0; i < sides.size();) {
        size_t j = i + 1;
        while (j < sides.size() && sides[j][0] == sides[i][0] && sides[j][1] == sides[i][1])
            ++j;
        if (j - i == 2) {
            if (cosine(sides[i][2], sides[i + 1][2]) < limit) {
                folded.push_back({static_cast<int32_t>(sides[i][0]), static_cast<int32_t>(sides[i][1])});
                if (triangles)
                    triangles->push_back({static_cast<int32_t>(sides[i][2]), static_cast<int32_t>(sides[i + 1][2])});
            }
        }
        i = j;
    }
    return folded;
}

struct FoldRow {
    std::string name;
    std::vector<std::array<int32_t, 3>> triangles;
    Pairs expected;
    Pairs sides;   // the folds' triangles
};

TEST(FindFoldedEdges, FindsOnlyEdgesOfTwoTrianglesThatTurnBack)
{
    const std::vector<FoldRow> rows = {
        {"flat pair", {{0, 1, 2}, {1, 0, 5}}, {}, {}},
        {"closed book", {{0, 1, 2}, {1, 0, 3}}, {{0, 1}}, {{0, 1}}},
        {"closed book, a flat leaf before it", {{1, 0, 5}, {2, 4, 5}, {0, 1, 2}, {1, 0, 3}}, {}, {}},
        {"closed book behind a flat pair", {{2, 5, 4}, {4, 5, 3}, {0, 1, 2}, {1, 0, 3}}, {{0, 1}}, {{2, 3}}},
        {"book of three leaves", {{0, 1, 2}, {1, 0, 3}, {1, 0, 5}}, {}, {}},
        {"a leaf of no area", {{0, 1, 2}, {1, 0, 4}}, {}, {}},
        {"single triangle", {{0, 1, 2}}, {}, {}},
        {"no triangles", {}, {}, {}},
    };
    for (const FoldRow& row : rows) {
        const CObjTriMesh mesh = FromLists(kBook, row.triangles);
        EXPECT_EQ(orvena::mesh::FindFoldedEdges(mesh, -0.9), row.expected) << row.name;
        Pairs sides = {{7, 7}};   // replaced
        EXPECT_EQ(orvena::mesh::FindFoldedEdges(mesh, -0.9, orvena::mesh::FoldNormals::FromCorners, &sides),
                  row.expected)
            << row.name;
        EXPECT_EQ(sides, row.sides) << row.name;
    }
}

// With the stored normals the fold is judged by the triangles' normals as
// they are, stale or not, in single precision against the limit: the tray
// passes -0.9f and marks what its later steps, reading the same normals,
// see as folded. The second triangle's stored normal is set per row.
TEST(FindFoldedEdges, WithStoredNormalsJudgesByTheNormalsAsStored)
{
    struct StoredRow {
        std::string name;
        std::vector<std::array<int32_t, 3>> triangles;
        std::array<float, 3> second;
        Pairs expected;
    };
    const std::vector<StoredRow> rows = {
        {"flat pair, the second normal turned over", {{0, 1, 2}, {1, 0, 5}}, {0.0f, 0.0f, -1.0f}, {{0, 1}}},
        {"closed book, the normals stored alike", {{0, 1, 2}, {1, 0, 3}}, {0.0f, 0.0f, 1.0f}, {}},
        {"flat pair, the second without a normal", {{0, 1, 2}, {1, 0, 5}}, {0.0f, 0.0f, 0.0f}, {}},
        {"book of three leaves, one turned over", {{0, 1, 2}, {1, 0, 3}, {1, 0, 5}}, {0.0f, 0.0f, -1.0f}, {}},
        {"a dot of the limit itself", {{0, 1, 2}, {1, 0, 5}}, {0.0f, 0.4358899f, -0.9f}, {}},
        {"a dot just below the limit", {{0, 1, 2}, {1, 0, 5}}, {0.0f, 0.4358899f, -0.9001f}, {{0, 1}}},
    };
    const double limit = -0.9f;
    for (const StoredRow& row : rows) {
        CObjTriMesh mesh = FromLists(kBook, row.triangles);
        ASSERT_EQ(mesh.m_vTriangles[0].nz, 1.0f) << row.name;
        CORVAMeshTri& second = mesh.m_vTriangles[1];
        second.nx = row.second[0];
        second.ny = row.second[1];
        second.nz = row.second[2];
        EXPECT_EQ(orvena::mesh::FindFoldedEdges(mesh, limit, orvena::mesh::FoldNormals::Stored), row.expected)
            << row.name;
    }
}

// Normals the caller has: the folds are those of the normals given, whatever
// the corners say; too few of them is the caller's error.
TEST(FindFoldedEdges, WithTheCallersNormalsJudgesByThem)
{
    const CObjTriMesh mesh = FromLists(kBook, {{0, 1, 2}, {1, 0, 3}});
    std::vector<std::array<double, 3>> normals(mesh.m_vTriangles.size());
    for (size_t t = 0; t < normals.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        orvena::core::UnitTriangleNormal(mesh.m_vPoints[tri.i0], mesh.m_vPoints[tri.i1], mesh.m_vPoints[tri.i2],
                                         normals[t]);
    }
    Pairs sides;
    EXPECT_EQ(orvena::mesh::FindFoldedEdges(mesh, -0.9, normals, &sides), orvena::mesh::FindFoldedEdges(mesh, -0.9));
    EXPECT_EQ(sides, (Pairs{{0, 1}}));
    // Turned the same way, the two triangles on edge 0-1 do not fold.
    normals[1] = normals[0];
    EXPECT_EQ(orvena::mesh::FindFoldedEdges(mesh, -0.9, normals), Pairs{});
    normals.pop_back();
    EXPECT_THROW(orvena::mesh::FindFoldedEdges(mesh, -0.9, normals), std::length_error);
}

// A sphere of more vertices than one parallel block holds, with every 53rd
// vertex pulled inward so that its fan turns against its neighbours: the folds,
// in order, are those of the sort of all sides, on one thread and on many, by
// the normals from the corners and by the stored ones.
TEST(FindFoldedEdges, MatchesTheSortOfAllSidesOnAnyThreadCount)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(90, 96, 10.0f);
    ASSERT_GT(sphere.GetNumPoints(), 2 * 4096);
    for (size_t v = 5; v < sphere.m_vPoints.size(); v += 53) {
        CORVAPt& p = sphere.m_vPoints[v];
        p.x *= 0.9f;
        p.y *= 0.9f;
        p.z *= 0.9f;
        const float shift = 0.3f;
        p.x -= shift * p.nx;
        p.y -= shift * p.ny;
        p.z -= shift * p.nz;
    }
    sphere.UpdateNormals();
    using orvena::mesh::FoldNormals;
    for (const FoldNormals normals : {FoldNormals::FromCorners, FoldNormals::Stored})
        for (const double limit : {-0.9, -0.5, 0.5}) {
            const bool stored = normals == FoldNormals::Stored;
            Pairs triangles;
            const Pairs reference = SortedReference(sphere, limit, stored, &triangles);
            ASSERT_FALSE(reference.empty()) << limit;
            for (const int threads : {1, 3, 16}) {
                orvena::objects::SetMeshLoopThreadOverride(threads);
                EXPECT_EQ(orvena::mesh::FindFoldedEdges(sphere, limit, normals), reference)
                    << limit << " on " << threads << (stored ? " with the stored normals" : "");
                Pairs sides;
                EXPECT_EQ(orvena::mesh::FindFoldedEdges(sphere, limit, normals, &sides), reference);
                EXPECT_EQ(sides, triangles) << limit << " on " << threads;
            }
            orvena::objects::SetMeshLoopThreadOverride(0);
        }
}

}   // namespace
