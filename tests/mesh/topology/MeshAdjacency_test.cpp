#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every triangle and vertex normal of `mesh` bit for bit as UpdateNormals(false)
// gives them on a copy.
void ExpectNormalsOfUpdateNormals(const CObjTriMesh& mesh, const std::string& what)
{
    CObjTriMesh reference = mesh;
    reference.UpdateNormals(false);
    bool same = true;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = mesh.m_vTriangles[t], &b = reference.m_vTriangles[t];
        same = same && SameBits(a.nx, b.nx) && SameBits(a.ny, b.ny) && SameBits(a.nz, b.nz);
    }
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt &a = mesh.m_vPoints[v], &b = reference.m_vPoints[v];
        same = same && SameBits(a.nx, b.nx) && SameBits(a.ny, b.ny) && SameBits(a.nz, b.nz);
    }
    EXPECT_TRUE(same) << what;
}

// A sphere whose points then move: the normals follow the points, read from
// current tables, from none, and from tables left over from before the
// triangle vector grew.
TEST(UpdateNormalsWithAdjacency, GivesTheNormalsOfUpdateNormalsWithTablesCurrentMissingOrStale)
{
    const auto moved = [] {
        CObjTriMesh mesh = orvena::test::MakeSphere(24, 32, 3.0f);
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
            CORVAPt& p = mesh.m_vPoints[v];
            const float s = 1.0f + 0.05f * std::sin(0.7f * static_cast<float>(v));
            p.x *= s;
            p.y *= s;
            p.z *= s;
        }
        return mesh;
    };
    {
        CObjTriMesh mesh = moved();
        ASSERT_NE(orvena::mesh::EnsureAdjacency(mesh), nullptr);
        orvena::mesh::UpdateNormalsWithAdjacency(mesh);
        ExpectNormalsOfUpdateNormals(mesh, "current tables");
    }
    {
        CObjTriMesh mesh = moved();
        mesh.DeleteMeshEdges();
        orvena::mesh::UpdateNormalsWithAdjacency(mesh);
        ExpectNormalsOfUpdateNormals(mesh, "no tables");
    }
    {
        CObjTriMesh mesh = moved();
        ASSERT_NE(orvena::mesh::EnsureAdjacency(mesh), nullptr);
        // A cap over the first triangle: the vector grows and reallocates.
        const CORVAMeshTri first = mesh.m_vTriangles.front();
        mesh.m_vTriangles.shrink_to_fit();
        mesh.m_vTriangles.emplace_back(first.i0, first.i2, first.i1);
        ASSERT_FALSE(orvena::mesh::HasCurrentAdjacency(mesh));
        orvena::mesh::UpdateNormalsWithAdjacency(mesh);
        ExpectNormalsOfUpdateNormals(mesh, "stale tables");
    }
}

// Which edits leave the stored tables matching the mesh: the sizes and the
// storage of the vectors they were made for. A corner moved out of range
// keeps them matching (no corner is read) but not current.
TEST(HasMatchingAdjacency, HoldsForTheVectorsTheTablesWereMadeFor)
{
    struct Case {
        const char* edit;
        void (*apply)(CObjTriMesh&);
        bool matching, current;
    };
    const Case cases[] = {
        {"none", [](CObjTriMesh&) {}, true, true},
        {"tables deleted", [](CObjTriMesh& m) { m.DeleteMeshEdges(); }, false, false},
        {"triangle appended",
         [](CObjTriMesh& m) {
             const CORVAMeshTri first = m.m_vTriangles.front();
             m.m_vTriangles.reserve(m.m_vTriangles.size() + 1);
             m.m_vTriangles.emplace_back(first.i0, first.i2, first.i1);
         },
         false, false},
        {"point appended", [](CObjTriMesh& m) { m.m_vPoints.push_back(m.m_vPoints.front()); }, false, false},
        {"triangle vector moved, same size",
         [](CObjTriMesh& m) {
             std::vector<CORVAMeshTri> copy(m.m_vTriangles);
             m.m_vTriangles.swap(copy);
         },
         false, false},
        {"corner out of range",
         [](CObjTriMesh& m) { m.m_vTriangles.back().i1 = static_cast<int32_t>(m.m_vPoints.size()); }, true, false},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = orvena::test::MakeSphere(8, 12, 2.0f);
        ASSERT_NE(orvena::mesh::EnsureAdjacency(mesh), nullptr) << c.edit;
        c.apply(mesh);
        EXPECT_EQ(orvena::mesh::HasMatchingAdjacency(mesh), c.matching) << c.edit;
        EXPECT_EQ(orvena::mesh::HasCurrentAdjacency(mesh), c.current) << c.edit;
    }
}

// Triangles appended with new points (the fans of a sphere's last two
// points, cut away before and put back) and with corners on the old mesh:
// their normals and their corners' vertex normals renewed give UpdateNormals'
// bits, whichever point the caller names as the first new one (none, the
// first of the two, one of them only, every point, none of them, one past
// the end).
TEST(UpdateAppendedNormals, GivesTheNormalsOfUpdateNormalsWhereverTheNewPointsBegin)
{
    CObjTriMesh whole = orvena::test::MakeSphere(16, 20, 3.0f);
    for (size_t v = 0; v < whole.m_vPoints.size(); ++v) {
        CORVAPt& p = whole.m_vPoints[v];
        const float s = 1.0f + 0.06f * std::sin(1.3f * static_cast<float>(v));
        p.x *= s;
        p.y *= s;
        p.z *= s;
    }
    const int32_t nP = whole.GetNumPoints(), firstCut = nP - 2;
    CObjTriMesh cut = whole;
    cut.m_vPoints.resize(static_cast<size_t>(firstCut));
    cut.m_vTriangles.clear();
    std::vector<CORVAMeshTri> fans;
    for (const CORVAMeshTri& tri : whole.m_vTriangles) {
        const bool onCut = tri.i0 >= firstCut || tri.i1 >= firstCut || tri.i2 >= firstCut;
        (onCut ? fans : cut.m_vTriangles).push_back(tri);
    }
    ASSERT_FALSE(fans.empty());
    cut.UpdateNormals(false);
    const int firstTriangle = cut.GetNumTriangles();
    const int firstNewPoints[] = {-1, firstCut, nP - 1, 0, nP, nP + 7};
    for (const int firstNewPoint : firstNewPoints) {
        CObjTriMesh mesh = cut;
        mesh.m_vPoints.insert(mesh.m_vPoints.end(), whole.m_vPoints.begin() + firstCut, whole.m_vPoints.end());
        for (CORVAPt& p : mesh.m_vPoints)
            if (&p - mesh.m_vPoints.data() >= firstCut)
                p.nx = p.ny = p.nz = 0.0f;
        mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), fans.begin(), fans.end());
        mesh.RebuildMeshEdges();
        orvena::mesh::UpdateAppendedNormals(mesh, firstTriangle, firstNewPoint);
        ExpectNormalsOfUpdateNormals(mesh, "first new point " + std::to_string(firstNewPoint));
    }
}

}   // namespace
