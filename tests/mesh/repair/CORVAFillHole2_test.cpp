#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAMathCore.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/repair/FillHole2Support.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/FreshTables.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
using orvena::mesh::fillhole::IsFlatTriangle;
namespace dlg = orvena::platform::dlg;

float Radius(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The mesh vertices of a boundary loop, read through the edge codes.
std::set<int32_t> LoopVertices(const CObjTriMesh& mesh, const CObjPtCloud& loop)
{
    std::set<int32_t> out;
    for (const CORVAPt& p : loop.m_vPoints)
        out.insert(mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)].Corner(p.tag % 3));
    return out;
}

// Open edges of the mesh with both ends among the given vertices.
int OpenEdgesAmong(const CObjTriMesh& mesh, const std::set<int32_t>& vertices)
{
    std::multiset<std::pair<int32_t, int32_t>> directed;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.insert({t.Corner(k), t.Corner((k + 1) % 3)});
    int open = 0;
    for (const auto& [a, b] : directed)
        if (vertices.count(a) && vertices.count(b) && directed.count({b, a}) == 0)
            ++open;
    return open;
}

// The best-weight triangulation as a plain dynamic programme: every split of
// every pair weighed in full (least largest dihedral angle, then least area,
// the first split kept on a tie), each neighbour normal computed anew, the
// flatness penalty from the filler's own IsFlatTriangle (tested on its own
// below). The patch triangles of a border, each rotated to start at its
// smallest index.
std::set<std::array<int, 3>> PlainBestWeight(const CObjTriMesh& mesh, const CObjPtCloud& border, int divisor)
{
    const CORVAMathCore math;
    const std::vector<CORVAPt>& p = border.m_vPoints;
    const int n = static_cast<int>(p.size());
    auto normalOf = [&](int a, int b, int c, float* out) {
        const CORVAPt &A = p[static_cast<size_t>(a)], &B = p[static_cast<size_t>(b)], &C = p[static_cast<size_t>(c)];
        const float u[3] = {B.x - C.x, B.y - C.y, B.z - C.z}, v[3] = {A.x - C.x, A.y - C.y, A.z - C.z};
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
        math.Normalize(out[0], out[1], out[2]);
    };
    auto face = [&](int point, float* out) {
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(p[static_cast<size_t>(point)].tag / 3)];
        out[0] = t.nx;
        out[1] = t.ny;
        out[2] = t.nz;
    };
    std::vector<float> angles(static_cast<size_t>(n * n), 0.0f), areas(static_cast<size_t>(n * n), 0.0f);
    std::vector<int> splits(static_cast<size_t>(n * n), -1);
    auto at = [n](int i, int k) { return static_cast<size_t>(i * n + k); };
    auto neighbour = [&](int a, int b, float* out) {
        if (b == a + 1)
            face(a, out);
        else
            normalOf(a, b == a + 2 ? a + 1 : splits[at(a, b)], b, out);
    };
    auto weigh = [&](int i, int m, int k, float& angle, float& area) {
        const CORVAPt &A = p[static_cast<size_t>(i)], &B = p[static_cast<size_t>(m)], &C = p[static_cast<size_t>(k)];
        const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
        area = math.ComputeTriangleArea(a, b, c) + (IsFlatTriangle(A, B, C) ? CORVAFillHole2::DegeneratePenalty : 0.0f);
        float normal[3], other[3], worst[3];
        normalOf(i, m, k, normal);
        auto dot = [&](const float* v) { return normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2]; };
        neighbour(i, m, worst);
        float least = dot(worst);
        neighbour(m, k, other);
        if (dot(other) < least) {
            least = dot(other);
            std::copy(other, other + 3, worst);
        }
        if (i == 0 && k == n - 1) {
            face(k, other);
            if (dot(other) < least)
                std::copy(other, other + 3, worst);
        }
        angle = math.AngleBetweenVectors(normal, worst);
        if (angle > CORVAFillHole2::MaxDihedralAngle)
            area += CORVAFillHole2::DegeneratePenalty;
    };
    for (int i = 0; i + 2 < n; ++i)
        weigh(i, i + 1, i + 2, angles[at(i, i + 2)], areas[at(i, i + 2)]);
    const int step = n / divisor + 1;
    for (int gap = 3; gap < n; ++gap)
        for (int i = 0; i + gap < n; ++i) {
            const int k = i + gap;
            float bestAngle = 0.0f, bestArea = 0.0f;
            int bestSplit = -1;
            for (int m = i + 1; m < k; m += step) {
                float angle, area;
                weigh(i, m, k, angle, area);
                angle = std::max(angle, std::max(angles[at(i, m)], angles[at(m, k)]));
                area += areas[at(i, m)] + areas[at(m, k)];
                if (bestSplit < 0 || angle < bestAngle || (angle == bestAngle && area < bestArea)) {
                    bestAngle = angle;
                    bestArea = area;
                    bestSplit = m;
                }
            }
            angles[at(i, k)] = bestAngle;
            areas[at(i, k)] = bestArea;
            splits[at(i, k)] = bestSplit;
        }
    std::set<std::array<int, 3>> out;
    std::vector<std::pair<int, int>> open{{0, n - 1}};
    while (!open.empty()) {
        const auto [i, k] = open.back();
        open.pop_back();
        const int m = k == i + 2 ? i + 1 : splits[at(i, k)];
        std::array<int, 3> t{k, m, i};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
        if (m > i + 1)
            open.push_back({i, m});
        if (k > m + 1)
            open.push_back({m, k});
    }
    return out;
}

std::set<std::array<int, 3>> PatchTriangles(const CObjTriMesh& patch)
{
    std::set<std::array<int, 3>> out;
    for (const CORVAMeshTri& tri : patch.m_vTriangles) {
        std::array<int, 3> t{tri.i0, tri.i1, tri.i2};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
    }
    return out;
}

class FillHole2Test : public ::testing::Test {
protected:
    FillHole2Test() { filler.m_pMonitor = log.Monitor(); }

    void ExpectSound(const CObjTriMesh& mesh, int boundaryEdges)
    {
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented)
            << check.Describe();
        EXPECT_EQ(check.boundaryEdges, boundaryEdges) << check.Describe();
    }

    // Fills three of the sphere's holes one by one, each merge compared
    // with a fresh build of the adjacency and the normals.
    static void ExpectMergesLeaveFreshTables(CORVAFillHole2& filler, CObjTriMesh& mesh);

    LogCapture log;
    CORVAFillHole2 filler;
};

TEST_F(FillHole2Test, FlatSquareHoleClosesInThePlaneWithLocalFairing)
{
    CObjTriMesh mesh = MakeGridWithHole(12, 12, 3, 4, 5, 4);
    ASSERT_EQ(filler.FindHoles(mesh), 2);
    // The hole (18 points, 20 mm²) sorts before the rim of the grid (144 mm²).
    EXPECT_EQ(filler.GetBoundary(0)->GetNumPoints(), 18);
    EXPECT_EQ(filler.GetBoundary(0)->GetStatus(), "Boundary 0");
    EXPECT_EQ(filler.GetBoundary(1)->GetObjectTag(), 1);
    EXPECT_NEAR(filler.GetHoleArea(0), 20.0f, 2.0f);
    EXPECT_LT(filler.GetHoleArea(0), filler.GetHoleArea(1));
    filler.RefineFactor = 0.5f;   // forces inner points

    const int points = mesh.GetNumPoints();
    ASSERT_EQ(filler.FillOneHole(0, -1, 1), 0);
    ASSERT_NE(filler.GetHolePatch(0), nullptr);
    EXPECT_EQ(filler.GetHolePatch(0)->GetObjectTag(), 0);
    EXPECT_EQ(filler.GetBoundary(0)->GetNumPoints(), 0);
    EXPECT_GT(mesh.GetNumPoints(), points);
    for (int v = points; v < mesh.GetNumPoints(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        EXPECT_TRUE(p.x > 3.0f && p.x < 8.0f && p.y > 4.0f && p.y < 8.0f) << p.x << " " << p.y;
    }
    ExpectSound(mesh, 48);
    EXPECT_TRUE(log.Contains("Percentage of even triangles: 1.0000"));
    EXPECT_TRUE(log.Contains("Border has 18 points"));
}

// The sphere's four holes, filled one by one in any order, each closing
// without touching the others. The small ones lie on chords of the sphere;
// the cap (36 degrees about the south pole, 1.9 mm deep at its middle) is
// faired out to the sphere, not left on its chord plane. Its thin UV cells
// (half as wide as high) tilt the inverse-distance rings, so it may bulge
// out by about half its depth; the icosphere below checks the fit itself.
TEST_F(FillHole2Test, SphereHolesCloseNearTheSphere)
{
    CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
    ASSERT_EQ(filler.FindHoles(mesh), 4);
    const int sizes[] = {3, 4, 30, 500};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(filler.GetBoundary(i)->GetNumPoints(), sizes[i]) << i;
    std::vector<std::set<int32_t>> rims;
    for (int i = 0; i < 4; ++i)
        rims.push_back(LoopVertices(mesh, *filler.GetBoundary(i)));

    // The limit counts border points: 500 points need a limit above 500.
    EXPECT_EQ(filler.FillOneHole(3, 500, 1), -1);
    EXPECT_EQ(filler.GetHolePatch(3), nullptr);

    const float depth = 10.0f * (1.0f - std::cos(3.14159265f * 50.0f / 250.0f));
    const float inside[] = {1e-4f, 1e-4f, 0.01f, 0.02f * depth};
    const float outside[] = {1e-4f, 1e-4f, 0.01f, 0.6f * depth};
    int open = 3 + 4 + 30 + 500;
    for (int i : {3, 1, 0, 2}) {
        const int points = mesh.GetNumPoints();
        ASSERT_EQ(filler.FillOneHole(i, -1, 1), 0) << i;
        open -= sizes[i];
        EXPECT_EQ(OpenEdgesAmong(mesh, rims[static_cast<size_t>(i)]), 0) << i;
        ExpectSound(mesh, open);
        for (int v = points; v < mesh.GetNumPoints(); ++v) {
            const float r = Radius(mesh.m_vPoints[static_cast<size_t>(v)]);
            EXPECT_GT(r, 10.0f - inside[i]) << "hole " << i;
            EXPECT_LT(r, 10.0f + outside[i]) << "hole " << i;
        }
    }
    EXPECT_TRUE(log.Contains("Solving system"));
    EXPECT_FALSE(log.Contains("Pardiso aborted!"));
    // The triangle hole needs one triangle and no refinement.
    EXPECT_EQ(filler.GetHolePatch(0)->GetNumTriangles(), 1);
    EXPECT_EQ(filler.GetHolePatch(0)->GetNumPoints(), 3);
    // Merged triangles carry their hole's index, the largest hole -2.
    std::set<int32_t> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.insert(t.tag);
    EXPECT_EQ(tags, (std::set<int32_t>{-2, 0, 1, 2}));
}

// Each merge leaves the mesh as a fresh build would: the adjacency of the
// merged triangles (the next hole's refinement reads it) and the triangle and
// vertex normals of UpdateNormals, to the bit. Stale normals before the first
// merge are renewed everywhere; later merges, and those of a caller that
// declares its normals current, renew only the patch's surroundings.
TEST_F(FillHole2Test, MergedHoleLeavesCurrentAdjacencyAndNormals)
{
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "normals declared current" : "stale normals");
        CORVAFillHole2 own;
        CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
        if (declared) {
            mesh.UpdateNormals(false);
            own.MeshNormalsCurrent = 1;
        } else {
            for (CORVAMeshTri& t : mesh.m_vTriangles)
                t.nx = t.ny = t.nz = 0.5f;
            for (CORVAPt& p : mesh.m_vPoints)
                p.nx = p.ny = p.nz = -0.5f;
        }
        ExpectMergesLeaveFreshTables(own, mesh);
    }
}

// Where the normals are known current, a merge renews only the patch's
// surroundings: a triangle and a vertex away from every hole keep a normal
// that a whole-mesh renewal would overwrite. A mesh whose normals are not
// known current is renewed everywhere by its first merge, and only round the
// patch by the next ones.
TEST_F(FillHole2Test, MergeRenewsNormalsAwayFromTheHoleOnlyWhenTheyAreNotKnownCurrent)
{
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "normals declared current" : "normals not declared");
        CORVAFillHole2 own;
        CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
        mesh.UpdateNormals(false);
        own.MeshNormalsCurrent = declared ? 1 : 0;
        ASSERT_EQ(own.FindHoles(mesh), 4);
        std::set<int32_t> rims;
        for (int i = 0; i < own.GetNumHoles(); ++i) {
            const std::set<int32_t> rim = LoopVertices(mesh, *own.GetBoundary(i));
            rims.insert(rim.begin(), rim.end());
        }
        int far = -1;
        for (int t = 0; t < mesh.GetNumTriangles() && far < 0; ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            if (!rims.count(tri.i0) && !rims.count(tri.i1) && !rims.count(tri.i2))
                far = t;
        }
        ASSERT_GE(far, 0);
        const int32_t corner = mesh.m_vTriangles[static_cast<size_t>(far)].i0;
        auto mark = [&] {
            CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(far)];
            tri.nx = tri.ny = tri.nz = 0.25f;
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(corner)];
            p.nx = p.ny = p.nz = -0.25f;
        };
        auto marked = [&] {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(far)];
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(corner)];
            return tri.nx == 0.25f && tri.ny == 0.25f && tri.nz == 0.25f && p.nx == -0.25f && p.ny == -0.25f &&
                   p.nz == -0.25f;
        };
        mark();
        ASSERT_EQ(own.FillOneHole(1, -1, 1), 0);
        EXPECT_EQ(marked(), declared);
        mark();
        ASSERT_EQ(own.FillOneHole(0, -1, 1), 0);
        EXPECT_TRUE(marked());
    }
}

void FillHole2Test::ExpectMergesLeaveFreshTables(CORVAFillHole2& filler, CObjTriMesh& mesh)
{
    ASSERT_EQ(filler.FindHoles(mesh), 4);
    for (int i : {1, 0, 2}) {
        ASSERT_EQ(filler.FillOneHole(i, -1, 1), 0) << i;
        ASSERT_TRUE(HasFreshTablesAndNormals(mesh)) << "hole " << i;
    }
}

// A cap hole in icospheres of growing resolution: the faired patch follows
// the sphere to within a seventh of the cap's depth, where the refined but
// unfaired patch would lie on its chord plane.
TEST_F(FillHole2Test, GlobalFairingFollowsTheSphere)
{
    for (int level : {4, 5}) {
        CObjTriMesh sphere = MakeIcosphere(level, 10.0f);
        std::vector<int> cap;
        for (int t = 0; t < sphere.GetNumTriangles(); ++t) {
            float c[3];
            sphere.GetTriangleCenter(t, c);
            if (c[2] < -8.0f)
                cap.push_back(t);
        }
        CObjTriMesh mesh = WithoutTriangles(sphere, cap);
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        ASSERT_EQ(fill.FindHoles(mesh), 1);
        const int points = mesh.GetNumPoints();
        log.Clear();
        ASSERT_EQ(fill.FillOneHole(0, -1, 1), 0);
        EXPECT_TRUE(log.Contains("Percentage of even triangles: 0.0000")) << log.Text();
        ASSERT_GT(mesh.GetNumPoints() - points, 100);
        float worst = 0.0f;
        for (int v = points; v < mesh.GetNumPoints(); ++v)
            worst = std::max(worst, std::fabs(Radius(mesh.m_vPoints[static_cast<size_t>(v)]) - 10.0f));
        EXPECT_LT(worst, 0.3f) << "level " << level;
        ExpectSound(mesh, 0);
    }
}

// The tiles of one tile diagonal of the triangulation run in parallel on long
// borders; the patch must not depend on the thread count.
TEST_F(FillHole2Test, TriangulationIsTheSameOnOneAndEightThreads)
{
    CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
    std::vector<CObjTriMesh> patches;
    for (int threads : {1, 8}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        fill.RefineFactor = 0.0f;
        ASSERT_EQ(fill.FindHoles(mesh), 4);
        ASSERT_EQ(fill.FillOneHole(3, -1, 0), 0);
        patches.push_back(*fill.GetHolePatch(3));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_EQ(patches[0].GetNumTriangles(), 498);
    ASSERT_EQ(patches[1].GetNumTriangles(), 498);
    for (size_t t = 0; t < 498; ++t) {
        const CORVAMeshTri &a = patches[0].m_vTriangles[t], &b = patches[1].m_vTriangles[t];
        EXPECT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
    }
}

// Merging holes gives the same mesh on one thread and on four, where the
// patch's triangles are appended and the tables extended beside the
// fairing's solve and the solved positions and normals copied after it:
// every point (place, normal, tag) and triangle (corners, normal, tag) to
// the bit, with tables and normals as a fresh build gives them.
TEST_F(FillHole2Test, MergedHolesAreTheSameOnOneAndFourThreads)
{
    const int before = omp_get_max_threads();
    std::vector<CObjTriMesh> filled;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        omp_set_num_threads(threads);
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
        mesh.UpdateNormals(false);
        fill.MeshNormalsCurrent = 1;
        ASSERT_EQ(fill.FindHoles(mesh), 4);
        for (int i : {1, 0, 2, 3})
            ASSERT_EQ(fill.FillOneHole(i, -1, 1), 0) << i;
        EXPECT_TRUE(HasFreshTablesAndNormals(mesh));
        filled.push_back(mesh);
    }
    omp_set_num_threads(before);
    orvena::objects::SetMeshLoopThreadOverride(0);
    const CObjTriMesh &one = filled[0], &four = filled[1];
    ASSERT_EQ(one.GetNumPoints(), four.GetNumPoints());
    ASSERT_EQ(one.GetNumTriangles(), four.GetNumTriangles());
    for (size_t v = 0; v < one.m_vPoints.size(); ++v) {
        const CORVAPt &a = one.m_vPoints[v], &b = four.m_vPoints[v];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
                    a.tag == b.tag)
            << "point " << v;
    }
    for (size_t t = 0; t < one.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = one.m_vTriangles[t], &b = four.m_vTriangles[t];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2 && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
                    a.tag == b.tag)
            << "triangle " << t;
    }
}

// The triangulation passes over candidates that cannot win (by their parts'
// angles, by the cosine of their own); it must still pick what weighing every
// split in full picks: on the sphere's holes of 30 and 500 points (every
// second split tried), on a bumpy surface, and with border face normals of
// other than unit length, which turn the cosine test off.
TEST_F(FillHole2Test, TriangulationMatchesThePlainDynamicProgramme)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        bool scaleNormals;
    };
    std::vector<Case> cases;
    cases.push_back({"sphere", MakeSphereWithHoles(10.0f), false});
    cases.push_back({"sphere, normals of length 2", MakeSphereWithHoles(10.0f), true});
    cases.push_back({"bumpy sphere", MakeNoisySphere(40, 60, 10.0f, 0.3f), false});
    // A plane: every split's angle is 0, so the area decides, and the
    // square hole's mirror-image splits tie on it as well.
    cases.push_back({"flat grid", MakeGridWithHole(16, 16, 4, 4, 6, 6), false});
    for (Case& c : cases) {
        CObjTriMesh& mesh = c.mesh;
        if (std::string(c.name) == "bumpy sphere") {
            // A cap cut from the bumpy sphere: a ragged, folded border.
            std::vector<int> cap;
            for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
                float centre[3];
                mesh.GetTriangleCenter(t, centre);
                if (centre[2] > 8.0f)
                    cap.push_back(t);
            }
            mesh = WithoutTriangles(mesh, cap);
        }
        if (c.scaleNormals)
            for (CORVAMeshTri& t : mesh.m_vTriangles) {
                t.nx *= 2.0f;
                t.ny *= 2.0f;
                t.nz *= 2.0f;
            }
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        fill.RefineFactor = 0.0f;
        const int holes = fill.FindHoles(mesh);
        int compared = 0;
        for (int i = 0; i < holes; ++i) {
            const int points = fill.GetBoundary(i)->GetNumPoints();
            if (points < 20)
                continue;
            const CObjPtCloud border(*fill.GetBoundary(i));
            ASSERT_EQ(fill.FillOneHole(i, -1, 0), 0) << c.name << ", hole " << i;
            EXPECT_EQ(PatchTriangles(*fill.GetHolePatch(i)), PlainBestWeight(mesh, border, fill.SplitStepDivisor))
                << c.name << ", hole of " << points << " points";
            ++compared;
        }
        EXPECT_GT(compared, 0) << c.name;
    }
}

// The flatness test behind the degenerate-triangle penalty, which the plain
// programme above takes as it stands: true only where the largest angle
// passes MaxInteriorAngle (179.5 degrees), wherever the longest edge lies.
// The candidate scan passes over a split by a bound below the best angle's
// cosine: it must never exceed the cosine, and stay close to it where the
// dihedral angles of a patch lie, or the scan would weigh far more splits.
TEST(FillHole2CosineBound, StaysBelowTheCosineAndCloseToItForSmallAngles)
{
    constexpr double pi = 3.14159265358979323846;
    for (int i = 0; i <= 40000; ++i) {
        const double x = 4.0 * i / 40000.0;
        const double bound = orvena::mesh::fillhole::CosineLowerBound(x);
        ASSERT_LE(bound, std::cos(x)) << x;
        if (x <= 0.5) {
            EXPECT_GT(bound, std::cos(x) - 1e-9) << x;
        } else if (x <= pi / 2) {
            EXPECT_GT(bound, std::cos(x) - 5e-7) << x;
        }
    }
    // The angle routine's floats: every float angle up to pi in steps of 2^-20.
    for (float x = 0.0f; x <= static_cast<float>(pi); x += 1.0f / 1048576.0f)
        ASSERT_LE(orvena::mesh::fillhole::CosineLowerBound(x), std::cos(static_cast<double>(x))) << x;
}

TEST(FillHole2FlatTriangle, FlagsOnlyAnglesPastTheInteriorLimit)
{
    struct Row {
        const char* name;
        float a[3], b[3], c[3];
        bool flat;
    };
    const Row rows[] = {
        {"equilateral", {0, 0, 0}, {1, 0, 0}, {0.5f, 0.8660254f, 0}, false},
        {"right angle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
        {"collinear, middle corner", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
        {"179.9 degrees", {0, 0, 0}, {1, 0.001f, 0}, {2, 0, 0}, true},
        {"177.7 degrees", {0, 0, 0}, {1, 0.02f, 0}, {2, 0, 0}, false},
        {"two corners the same", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
        {"all corners the same", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, false},
    };
    for (const Row& r : rows) {
        const CORVAPt a = CORVAPt::At(r.a), b = CORVAPt::At(r.b), c = CORVAPt::At(r.c);
        // Every rotation and both orientations: the longest edge in each place.
        EXPECT_EQ(IsFlatTriangle(a, b, c), r.flat) << r.name;
        EXPECT_EQ(IsFlatTriangle(b, c, a), r.flat) << r.name;
        EXPECT_EQ(IsFlatTriangle(c, a, b), r.flat) << r.name;
        EXPECT_EQ(IsFlatTriangle(c, b, a), r.flat) << r.name;
    }
}

TEST_F(FillHole2Test, GlobalFairingMarksTheRingAroundTheHole)
{
    CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
    ASSERT_EQ(filler.FindHoles(mesh), 4);
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 5;
    ASSERT_EQ(filler.FillOneHole(3, -1, 0), 0);
    int marked = 0;
    for (int32_t v : LoopVertices(mesh, *filler.GetBoundary(3)))
        marked += mesh.m_vPoints[static_cast<size_t>(v)].tag == -1 ? 1 : 0;
    EXPECT_EQ(marked, 500);
    // Vertices far from the hole keep their tags.
    int far = 0;
    for (const CORVAPt& p : mesh.m_vPoints)
        far += p.z > 0.0f && p.tag != 5 ? 1 : 0;
    EXPECT_EQ(far, 0);
}

TEST_F(FillHole2Test, FailedSolveLeavesThePatchUnfaired)
{
    CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
    ASSERT_EQ(filler.FindHoles(mesh), 4);
    ASSERT_EQ(filler.FillOneHole(2, -1, 0), 0);
    CObjTriMesh patch(*filler.GetHolePatch(2));
    // A border point that is not a number poisons every right side.
    for (CORVAPt& p : patch.m_vPoints)
        if (p.tag >= 0) {
            p.x = std::numeric_limits<float>::quiet_NaN();
            break;
        }
    const CObjTriMesh before(patch);
    filler.SetCurrentPatch(&patch);
    log.Clear();
    EXPECT_EQ(filler.GlobalFairing(), 0);
    EXPECT_TRUE(log.Contains("Pardiso aborted!\n"));
    for (size_t i = 0; i < patch.m_vPoints.size(); ++i)
        if (patch.m_vPoints[i].tag < 0) {
            EXPECT_EQ(patch.m_vPoints[i].x, before.m_vPoints[i].x);
            EXPECT_EQ(patch.m_vPoints[i].z, before.m_vPoints[i].z);
        }
}

// The border of two holes that touch at one vertex passes it twice. Either
// the patch closes both holes without a collapsed triangle, or the hole is
// reported unfilled and the mesh stays as it was.
TEST_F(FillHole2Test, BowTieBorderIsFilledOnlyWhenItCloses)
{
    struct Case {
        int size;
    };
    for (const Case c : {Case{1}, Case{2}, Case{3}}) {
        CObjTriMesh mesh = MakeGridWithTouchingHoles(10, 10, 2, 2, c.size);
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        ASSERT_EQ(fill.FindHoles(mesh), 2);
        const CObjPtCloud& border = *fill.GetBoundary(0);
        ASSERT_EQ(border.GetNumPoints(), 8 * c.size) << "one loop through the shared vertex";
        const std::set<int32_t> rim = LoopVertices(mesh, border);
        const CObjTriMesh before(mesh);
        const int result = fill.FillOneHole(0, -1, 1);
        if (result == 0) {
            EXPECT_EQ(OpenEdgesAmong(mesh, rim), 0) << c.size;
            const MeshCheck check = CheckMesh(mesh);
            EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
            EXPECT_EQ(check.boundaryEdges, 40);
        } else {
            EXPECT_EQ(mesh.GetNumTriangles(), before.GetNumTriangles()) << c.size;
            EXPECT_EQ(fill.GetHolePatch(0), nullptr);
            EXPECT_EQ(OpenEdgesAmong(mesh, rim), 8 * c.size);
        }
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            EXPECT_TRUE(t.i0 != t.i1 && t.i1 != t.i2 && t.i2 != t.i0);

        // The automatic filler counts the hole as filled only when it closed.
        CObjTriMesh target;
        log.Clear();
        CORVAFillHole2 automatic;
        automatic.m_pMonitor = log.Monitor();
        CObjTriMesh source(before);
        automatic.FillHoles(source, target, 50.0f);
        const MeshCheck check = CheckMesh(target);
        EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
        if (check.boundaryEdges == 40)
            EXPECT_TRUE(log.Contains("Holes: 2, filled 1 of 1")) << log.Text();
        else
            EXPECT_TRUE(log.Contains("Holes: 2, filled 0 of 1")) << log.Text();
        EXPECT_EQ(check.boundaryEdges == 40, result == 0) << c.size;
    }
}

// A patch counts as closing its hole only when every border edge has its
// patch triangle and every inner edge its pair; a patch with a triangle
// missing is refused and leaves the mesh as it was.
TEST_F(FillHole2Test, PatchWithAGapDoesNotCloseItsHole)
{
    CObjTriMesh mesh = MakeGridWithHole(8, 8, 2, 2, 3, 2);
    ASSERT_EQ(filler.FindHoles(mesh), 2);
    filler.RefineFactor = 0.5f;
    ASSERT_EQ(filler.FillOneHole(0, -1, 0), 0);
    CObjTriMesh patch(*filler.GetHolePatch(0));
    EXPECT_TRUE(filler.PatchClosesHole(patch));
    for (size_t drop : {size_t{0}, patch.m_vTriangles.size() / 2, patch.m_vTriangles.size() - 1}) {
        CObjTriMesh gap(patch);
        gap.m_vTriangles.erase(gap.m_vTriangles.begin() + static_cast<std::ptrdiff_t>(drop));
        EXPECT_FALSE(filler.PatchClosesHole(gap)) << drop;
    }
    CObjTriMesh none(patch);
    none.m_vTriangles.clear();
    EXPECT_FALSE(filler.PatchClosesHole(none));
    // A border tag that names no edge of the mesh.
    CObjTriMesh stray(patch);
    stray.m_vPoints[0].tag = 3 * mesh.GetNumTriangles();
    EXPECT_FALSE(filler.PatchClosesHole(stray));
}

TEST_F(FillHole2Test, FindHolesSkipsIslandsAndSortsByArea)
{
    // Grid with holes of 1, 4 and 9 cells, plus a lone triangle and a lone
    // pair of triangles beside it.
    CObjTriMesh mesh = MakeGrid(20, 20);
    std::vector<int> cut;
    auto block = [&](int x0, int y0, int w) {
        for (int j = y0; j < y0 + w; ++j)
            for (int i = x0; i < x0 + w; ++i) {
                cut.push_back(2 * (j * 20 + i));
                cut.push_back(2 * (j * 20 + i) + 1);
            }
    };
    block(12, 12, 3);
    block(2, 2, 1);
    block(6, 12, 2);
    mesh = WithoutTriangles(mesh, cut);
    const int base = mesh.GetNumPoints();
    for (int k = 0; k < 4; ++k) {
        CORVAPt p;
        p.x = 30.0f + static_cast<float>(k % 2);
        p.y = static_cast<float>(k / 2);
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(base, base + 1, base + 3);
    mesh.m_vTriangles.emplace_back(base, base + 3, base + 2);
    CORVAPt q;
    q.x = 40.0f;
    mesh.m_vPoints.push_back(q);
    q.x = 41.0f;
    mesh.m_vPoints.push_back(q);
    q.y = 1.0f;
    mesh.m_vPoints.push_back(q);
    mesh.m_vTriangles.emplace_back(base + 4, base + 5, base + 6);
    mesh.UpdateNormals(false);

    ASSERT_EQ(filler.FindHoles(mesh), 4);
    const int expected[] = {4, 8, 12, 80};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(filler.GetBoundary(i)->GetNumPoints(), expected[i]);
    EXPECT_EQ(filler.GetBoundary(4), nullptr);
    EXPECT_EQ(filler.GetBoundary(-1), nullptr);
    EXPECT_EQ(filler.GetHoleArea(4), -1.0f);
    EXPECT_EQ(filler.GetHolePatch(0), nullptr);
    EXPECT_EQ(filler.FillOneHole(7, -1, 1), -1);

    CObjTriMesh closed = MakeSphere(6, 8);
    EXPECT_EQ(filler.FindHoles(closed), 0);
}

TEST_F(FillHole2Test, FillHolesRespectsTheAreaAndFillsInPlace)
{
    struct Case {
        float maxArea;
        int boundaryEdges;
        const char* line;
    };
    // Holes of 1, 4 and 9 mm² inside a 20 x 20 grid.
    const Case cases[] = {
        {0.5f, 80 + 4 + 8 + 12, "Holes: 4, filled 0 of 0"},
        {5.0f, 80 + 12, "Holes: 4, filled 2 of 2"},
        {100.0f, 80, "Holes: 4, filled 3 of 3"},
    };
    for (const Case& c : cases) {
        CObjTriMesh mesh = MakeGrid(20, 20);
        std::vector<int> cut;
        for (auto [x0, y0, w] : {std::array<int, 3>{12, 12, 3}, {2, 2, 1}, {6, 12, 2}})
            for (int j = y0; j < y0 + w; ++j)
                for (int i = x0; i < x0 + w; ++i) {
                    cut.push_back(2 * (j * 20 + i));
                    cut.push_back(2 * (j * 20 + i) + 1);
                }
        mesh = WithoutTriangles(mesh, cut);
        log.Clear();
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        EXPECT_EQ(fill.FillHoles(mesh, mesh, c.maxArea), 0);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        EXPECT_FALSE(log.Contains("Pass II"));
        ExpectSound(mesh, c.boundaryEdges);
    }
    // A closed mesh: three zeros, and the target equals the source.
    CObjTriMesh closed = MakeSphere(6, 8), target;
    log.Clear();
    EXPECT_EQ(filler.FillHoles(closed, target, 100.0f), 0);
    EXPECT_TRUE(log.Contains("Holes: 0, filled 0 of 0")) << log.Text();
    EXPECT_EQ(target.GetNumTriangles(), closed.GetNumTriangles());
    EXPECT_EQ(target.GetNumPoints(), closed.GetNumPoints());
}

// Normal of the mesh triangle other than those of the hole that holds the edge (a, b).
void EdgeNeighbourNormal(const CObjTriMesh& mesh, int32_t a, int32_t b, float* n)
{
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.CornerSlot(a) >= 0 && t.CornerSlot(b) >= 0) {
            n[0] = t.nx;
            n[1] = t.ny;
            n[2] = t.nz;
            return;
        }
    ADD_FAILURE() << "no triangle on edge " << a << "-" << b;
}

void FaceNormal(const CObjTriMesh& mesh, int32_t a, int32_t b, int32_t c, float* n)
{
    mesh.ComputeNormalOfPoints(mesh.m_vPoints[static_cast<size_t>(a)], mesh.m_vPoints[static_cast<size_t>(b)],
                               mesh.m_vPoints[static_cast<size_t>(c)], n);
}

float Angle(const float* u, const float* v)
{
    return std::acos(std::clamp(u[0] * v[0] + u[1] * v[1] + u[2] * v[2], -1.0f, 1.0f));
}

float Area(const CObjTriMesh& mesh, int32_t a, int32_t b, int32_t c)
{
    const CORVAPt &A = mesh.m_vPoints[static_cast<size_t>(a)], &B = mesh.m_vPoints[static_cast<size_t>(b)],
                  &C = mesh.m_vPoints[static_cast<size_t>(c)];
    const float u[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, v[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
    const float w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5f * std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
}

// A quad hole in a bent grid: the patch takes the diagonal whose two
// triangles make the smaller largest angle with each other and with the four
// triangles around the hole, also where the other diagonal has less area.
TEST_F(FillHole2Test, QuadHoleTakesTheDiagonalOfSmallerDihedralAngle)
{
    struct Lift {
        int i, j;
        float z;
    };
    const std::vector<std::vector<Lift>> cases = {
        {{2, 2, 0.8f}},
        {{2, 2, 0.8f}, {1, 1, 0.3f}},
        {{1, 2, 1.0f}, {2, 1, 0.4f}},
        {{2, 2, 1.0f}, {3, 3, 2.0f}},
        {{2, 2, 0.5f}, {1, 2, -0.4f}},
        {{2, 1, 0.6f}, {3, 2, 1.5f}},
        {{1, 2, 0.7f}, {0, 3, 2.0f}},
    };
    int againstArea = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        CObjTriMesh mesh = MakeGrid(4, 4);
        for (const Lift& l : cases[c])
            mesh.m_vPoints[static_cast<size_t>(l.j * 5 + l.i)].z = l.z;
        const int32_t a = 6, b = 7, cc = 12, d = 11;   // corners of cell (1, 1)
        mesh = WithoutTriangles(mesh, {2 * (1 * 4 + 1), 2 * (1 * 4 + 1) + 1});
        float nab[3], nbc[3], ncd[3], nda[3];
        EdgeNeighbourNormal(mesh, a, b, nab);
        EdgeNeighbourNormal(mesh, b, cc, nbc);
        EdgeNeighbourNormal(mesh, cc, d, ncd);
        EdgeNeighbourNormal(mesh, d, a, nda);
        float t1[3], t2[3], t3[3], t4[3];
        FaceNormal(mesh, a, b, cc, t1);
        FaceNormal(mesh, a, cc, d, t2);
        FaceNormal(mesh, a, b, d, t3);
        FaceNormal(mesh, b, cc, d, t4);
        const float alongAC = std::max({Angle(t1, nab), Angle(t1, nbc), Angle(t2, ncd), Angle(t2, nda), Angle(t1, t2)});
        const float alongBD = std::max({Angle(t3, nab), Angle(t4, nbc), Angle(t4, ncd), Angle(t3, nda), Angle(t3, t4)});
        const float areaAC = Area(mesh, a, b, cc) + Area(mesh, a, cc, d);
        const float areaBD = Area(mesh, a, b, d) + Area(mesh, b, cc, d);
        ASSERT_GT(std::fabs(alongAC - alongBD), 1e-3f) << c;
        againstArea += (alongAC < alongBD) != (areaAC < areaBD) ? 1 : 0;

        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        fill.RefineFactor = 0.0f;
        ASSERT_EQ(fill.FindHoles(mesh), 2);
        ASSERT_EQ(fill.FillOneHole(0, -1, 1), 0);
        const CObjTriMesh& patch = *fill.GetHolePatch(0);
        ASSERT_EQ(patch.GetNumTriangles(), 2);
        bool usesAC = false;
        for (const CORVAMeshTri& t : patch.m_vTriangles) {
            std::set<int32_t> corners;
            for (int k = 0; k < 3; ++k)
                corners.insert(patch.m_vPoints[static_cast<size_t>(t.Corner(k))].tag);
            usesAC = usesAC || (corners.count(a) && corners.count(cc));
        }
        EXPECT_EQ(usesAC, alongAC < alongBD) << "case " << c << ": " << alongAC << " / " << alongBD;
        ExpectSound(mesh, 16);
    }
    EXPECT_GT(againstArea, 0);
}

TEST_F(FillHole2Test, TablesThatCannotBeHeldFailTheHole)
{
    // A border of 300,000 points would need about 540 GB of tables.
    CObjPtCloud border;
    CORVAPt p;
    for (int i = 0; i < 300000; ++i) {
        p.x = std::cos(static_cast<float>(i) * 2e-5f);
        p.y = std::sin(static_cast<float>(i) * 2e-5f);
        border.m_vPoints.push_back(p);
    }
    CObjTriMesh patch;
    filler.SetCurrentBorder(&border);
    filler.SetCurrentPatch(&patch);
    EXPECT_EQ(filler.TriangulateBestWeight(), -1);
    EXPECT_EQ(patch.GetNumTriangles(), 0);
    EXPECT_TRUE(log.Contains("not filled"));
}

// ---- command ----------------------------------------------------------------------------

class FillHole2CommandTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(FillHole2CommandTest, FillHolesAutomatedMakesAFilledMeshAndUndoes)
{
    auto* mesh = new CObjTriMesh(MakeGridWithHole(10, 10, 3, 3, 2, 2));
    mesh->SetName("Scan");
    doc.AddObject(nullptr, mesh, 0);
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fill Holes Automated");
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 10.0);
        return true;
    });
    CORVAFillHole2 fill;
    fill.OnFillHolesAutomated({mesh});
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Holes filled");
    EXPECT_EQ(CheckMesh(*result).boundaryEdges, 40);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Fill Holes");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Filling holes...", "Ready"}));
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);

    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    fill.OnFillHolesAutomated({mesh});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace

namespace {

using namespace orvena::test;

class FillHole2RoutinesTest : public ::testing::Test {
protected:
    FillHole2RoutinesTest() { filler.m_pMonitor = log.Monitor(); }

    // Grid 12 x 12 with a 2 x 2 hole at (2, 2) and a 3 x 3 hole at (6, 6):
    // borders of 8 and 12 points and mm, inside a rim of 48.
    static CObjTriMesh TwoHoles()
    {
        std::vector<int> cut;
        for (auto [x0, y0, w] : {std::array<int, 3>{2, 2, 2}, {6, 6, 3}})
            for (int j = y0; j < y0 + w; ++j)
                for (int i = x0; i < x0 + w; ++i) {
                    cut.push_back(2 * (j * 12 + i));
                    cut.push_back(2 * (j * 12 + i) + 1);
                }
        return WithoutTriangles(MakeGrid(12, 12), cut);
    }

    LogCapture log;
    CORVAFillHole2 filler;
};

// Holes whose rims were marked before stay open; only the new one is filled.
TEST_F(FillHole2RoutinesTest, FillAllHolesLeavesMarkedHolesOpen)
{
    CObjTriMesh mesh = TwoHoles();
    filler.MarkBorderVertices(mesh);
    int marked = 0;
    for (const CORVAPt& p : mesh.m_vPoints)
        marked += p.tag == -1 ? 1 : 0;
    EXPECT_EQ(marked, 48 + 8 + 12);
    // A new hole after the marking: every vertex stays in use, so the tags stay.
    mesh = WithoutTriangles(mesh, {2 * (9 * 12 + 2), 2 * (9 * 12 + 2) + 1});
    ASSERT_EQ(filler.FindUntaggedHoles(mesh), 1);
    EXPECT_EQ(filler.GetBoundary(0)->GetNumPoints(), 4);
    EXPECT_EQ(filler.GetBoundary(0)->GetObjectTag(), 0);
    EXPECT_EQ(filler.GetHoleArea(0), -1.0f);

    filler.FillAllHoles(mesh);
    EXPECT_TRUE(log.Contains("Holes: 1, filled 1 of 1")) << log.Text();
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_EQ(check.boundaryEdges, 48 + 8 + 12) << check.Describe();
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate);
    EXPECT_NE(mesh.GetMeshGrid(1.0f), nullptr);
}

TEST_F(FillHole2RoutinesTest, FillHolesByBorderLengthComparesTheBorder)
{
    struct Case {
        float maxLength;
        int boundaryEdges;
    };
    for (const Case c : {Case{7.0f, 48 + 8 + 12}, Case{10.0f, 48 + 12}, Case{13.0f, 48}}) {
        CObjTriMesh source = TwoHoles(), target;
        CORVAFillHole2 fill;
        fill.m_pMonitor = log.Monitor();
        EXPECT_EQ(fill.FillHolesByBorderLength(source, target, c.maxLength), 0);
        const MeshCheck check = CheckMesh(target);
        EXPECT_EQ(check.boundaryEdges, c.boundaryEdges) << c.maxLength;
        EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
    }
}

// Each inner point ends at the plain mean of its neighbours.
TEST_F(FillHole2RoutinesTest, DenseFairingSolvesTheUmbrellaEquations)
{
    CObjTriMesh mesh = MakeSphereWithHoles(10.0f);
    ASSERT_EQ(filler.FindHoles(mesh), 4);
    ASSERT_EQ(filler.FillOneHole(2, -1, 0), 0);
    CObjTriMesh patch(*filler.GetHolePatch(2));
    filler.SetCurrentPatch(&patch);
    EXPECT_EQ(filler.GlobalFairingDense(), 0);
    EXPECT_TRUE(log.Contains("Inner vertices"));
    patch.RebuildMeshEdges();
    std::vector<CORVAPt*> ring;
    int inner = 0;
    for (size_t i = 0; i < patch.m_vPoints.size(); ++i) {
        if (patch.m_vPoints[i].tag >= 0)
            continue;
        ++inner;
        ring.clear();
        patch.GetMeshEdges()->GetNeighbourVertices(static_cast<int>(i), ring);
        float mean[3] = {0.0f, 0.0f, 0.0f};
        for (const CORVAPt* q : ring) {
            mean[0] += q->x / static_cast<float>(ring.size());
            mean[1] += q->y / static_cast<float>(ring.size());
            mean[2] += q->z / static_cast<float>(ring.size());
        }
        EXPECT_NEAR(patch.m_vPoints[i].x, mean[0], 1e-3f);
        EXPECT_NEAR(patch.m_vPoints[i].y, mean[1], 1e-3f);
        EXPECT_NEAR(patch.m_vPoints[i].z, mean[2], 1e-3f);
    }
    EXPECT_GT(inner, 10);
}

TEST_F(FillHole2RoutinesTest, SplitAtCentroidsKeepsThePatchClosed)
{
    CObjTriMesh mesh = TwoHoles();
    ASSERT_EQ(filler.FindHoles(mesh), 3);
    filler.RefineFactor = 0.0f;
    ASSERT_EQ(filler.FillOneHole(1, -1, 0), 0);
    CObjTriMesh& patch = *filler.GetHolePatch(1);
    const int triangles = patch.GetNumTriangles(), points = patch.GetNumPoints();
    filler.SetCurrentPatch(&patch);
    filler.SplitPatchAtCentroids();
    EXPECT_EQ(patch.GetNumTriangles(), 3 * triangles);
    EXPECT_EQ(patch.GetNumPoints(), points + triangles);
    for (int v = points; v < patch.GetNumPoints(); ++v)
        EXPECT_EQ(patch.m_vPoints[static_cast<size_t>(v)].tag, -1);
    EXPECT_TRUE(filler.PatchClosesHole(patch));
}

TEST_F(FillHole2RoutinesTest, ComputeNormalAndSmoothRegion)
{
    const float o[3] = {0, 0, 0}, x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
    float n[3];
    EXPECT_EQ(filler.ComputeNormal(o, x, y, n), 0);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    EXPECT_EQ(filler.ComputeNormal(o, x, x, n), -1);
    EXPECT_EQ(n[0] + n[1] + n[2], 0.0f);

    // A spike at vertex (5, 5) of a flat grid: smoothing the region of the
    // triangles from the spike's first one on, grown by one ring, lowers it
    // and leaves the far corner alone.
    CObjTriMesh mesh = MakeGrid(10, 10);
    const int spike = 5 * 11 + 5;
    mesh.m_vPoints[static_cast<size_t>(spike)].z = 3.0f;
    mesh.m_vPoints[0].z = 0.5f;
    ASSERT_EQ(filler.FindHoles(mesh), 1);
    int first = 0;
    while (mesh.m_vTriangles[static_cast<size_t>(first)].CornerSlot(spike) < 0)
        ++first;
    filler.SmoothRegion(mesh.GetNumPoints(), first, 1, 3);
    EXPECT_LT(mesh.m_vPoints[static_cast<size_t>(spike)].z, 1.0f);
    EXPECT_EQ(mesh.m_vPoints[0].z, 0.5f);
}

}   // namespace
