// The local adaptive remesher: random brush sequences on a sphere and a plate
// checked after every pass (neighbour table, region list, topology, edge
// lengths against the collapse rules), the same mesh for 1 and 16 threads,
// the edge cases as one table, and the smoothing weights.

#include "modelling/CORVAMeshModelling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::CheckMesh;

constexpr float kMin = 0.1f;
constexpr float kMax = 0.35f;

float Length(const CObjTriMesh& mesh, int32_t a, int32_t b)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(b)];
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

int32_t Start(const CObjTriMesh& mesh, int32_t code) { return mesh.m_vTriangles[code / 3].Corner(code % 3); }
int32_t End(const CObjTriMesh& mesh, int32_t code) { return mesh.m_vTriangles[code / 3].Corner((code % 3 + 1) % 3); }

// The table pairs every half-edge with its reverse, and (fresh) equals a new build.
void ExpectTableConsistent(const CORVAMeshModelling& remesher, const CObjTriMesh& mesh, bool fresh = true)
{
    const std::vector<int32_t>& table = remesher.GetNeighbourTable();
    ASSERT_EQ(table.size(), 3 * mesh.m_vTriangles.size());
    for (size_t c = 0; c < table.size(); ++c) {
        const int32_t n = table[c];
        if (n < 0)
            continue;
        ASSERT_LT(static_cast<size_t>(n), table.size());
        ASSERT_EQ(table[static_cast<size_t>(n)], static_cast<int32_t>(c)) << "code " << c;
        ASSERT_EQ(Start(mesh, static_cast<int32_t>(c)), End(mesh, n));
        ASSERT_EQ(End(mesh, static_cast<int32_t>(c)), Start(mesh, n));
    }
    if (!fresh)
        return;
    CObjTriMesh copy = mesh;
    CORVAMeshModelling rebuilt;
    rebuilt.BuildNeighbourTable(copy);
    EXPECT_EQ(rebuilt.GetNeighbourTable(), table);
}

// Vertex -> triangles of the mesh as it stands.
std::vector<std::vector<int32_t>> VertexTriangles(const CObjTriMesh& mesh)
{
    std::vector<std::vector<int32_t>> around(mesh.m_vPoints.size());
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            around[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))].push_back(static_cast<int32_t>(t));
    return around;
}

std::set<int32_t> Neighbours(const CObjTriMesh& mesh, const std::vector<int32_t>& triangles, int32_t v)
{
    std::set<int32_t> result;
    for (int32_t t : triangles)
        for (int k = 0; k < 3; ++k)
            if (mesh.m_vTriangles[t].Corner(k) != v)
                result.insert(mesh.m_vTriangles[t].Corner(k));
    return result;
}

bool OnBorder(const CObjTriMesh& mesh, const std::vector<int32_t>& triangles, int32_t v)
{
    // A vertex is inside when every edge to it is used twice.
    std::multiset<int32_t> ends;
    for (int32_t t : triangles)
        for (int k = 0; k < 3; ++k)
            if (mesh.m_vTriangles[t].Corner(k) != v)
                ends.insert(mesh.m_vTriangles[t].Corner(k));
    for (int32_t w : ends)
        if (ends.count(w) != 2)
            return true;
    return false;
}

// Whether one of the collapse rules refuses the edge a-b (opposite c, d) now:
// a border vertex, a shared further neighbour, a fan normal turned by more
// than 80 degrees. Worked out from the index lists alone.
bool SomeRuleRefuses(const CObjTriMesh& mesh, const std::vector<std::vector<int32_t>>& around, int32_t a, int32_t b,
                     int32_t c, int32_t d)
{
    if (OnBorder(mesh, around[a], a) || OnBorder(mesh, around[b], b))
        return true;
    std::set<int32_t> na = Neighbours(mesh, around[a], a), nb = Neighbours(mesh, around[b], b);
    for (int32_t w : na)
        if (w != b && w != c && w != d && nb.count(w))
            return true;
    const CORVAPt& pa = mesh.m_vPoints[a];
    const CORVAPt& pb = mesh.m_vPoints[b];
    const double m[3] = {(pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5, (pa.z + pb.z) * 0.5};
    for (int32_t v : {a, b})
        for (int32_t t : around[v]) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            if (tri.CornerSlot(a) >= 0 && tri.CornerSlot(b) >= 0)
                continue;
            double p[3][3];
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& q = mesh.m_vPoints[tri.Corner(k)];
                p[k][0] = q.x, p[k][1] = q.y, p[k][2] = q.z;
                if (tri.Corner(k) == v)
                    p[k][0] = m[0], p[k][1] = m[1], p[k][2] = m[2];
            }
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double dot = len > 0.0 ? (n[0] * tri.nx + n[1] * tri.ny + n[2] * tri.nz) / len : 0.0;
            if (dot < std::cos(80.0 * M_PI / 180.0) + 1e-4)
                return true;
        }
    return false;
}

// The region of AdaptEdgeLengths: triangles with a listed vertex, ascending.
std::vector<int32_t> RegionOf(const CObjTriMesh& mesh, const std::vector<int32_t>& list)
{
    std::vector<uint8_t> in(mesh.m_vPoints.size(), 0);
    for (int32_t v : list)
        in[static_cast<size_t>(v)] = 1;
    std::vector<int32_t> region;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        if (in[tri.i0] || in[tri.i1] || in[tri.i2])
            region.push_back(static_cast<int32_t>(t));
    }
    return region;
}

// The brush as the tool places it: weights by distance, then the flood.
std::vector<int32_t> PlaceBrush(CObjTriMesh& mesh, CORVAMeshModelling& remesher, int32_t centreVertex, float radius)
{
    const CORVAPt c = mesh.m_vPoints[static_cast<size_t>(centreVertex)];
    for (CORVAPt& p : mesh.m_vPoints) {
        p.tag &= CORVAMeshModelling::FeatureBit;
        const float d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
        if (d <= radius) {
            const float t = std::min(1.0f, d / radius);
            const float s = 3 * t * t - 2 * t * t * t;
            const float w = 2 * s * s * s - 3 * s * s + 1;
            p.tag = static_cast<int32_t>(w * 10000.0f + 65536.0f + static_cast<float>(p.tag));
        }
    }
    int32_t start = 0;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (mesh.m_vTriangles[t].CornerSlot(centreVertex) >= 0) {
            start = static_cast<int32_t>(t);
            break;
        }
    std::vector<int32_t> flooded;
    remesher.SelectConnectedTriangles(mesh, start, &flooded);
    std::vector<int32_t> list, tagged;
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
        if (mesh.m_vPoints[v].tag & CORVAMeshModelling::SelectedBit)
            list.push_back(static_cast<int32_t>(v));
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (mesh.m_vTriangles[t].tag == 1)
            tagged.push_back(static_cast<int32_t>(t));
    EXPECT_EQ(flooded, tagged);
    // The region from the flood is the region of the selected vertices.
    EXPECT_EQ(CORVAMeshModelling::SelectedRegion(mesh, flooded), RegionOf(mesh, list));
    return list;
}

void ExpectRegionLive(const CObjTriMesh& mesh, const std::vector<int32_t>& region)
{
    std::set<int32_t> seen;
    for (int32_t t : region) {
        ASSERT_GE(t, 0);
        ASSERT_LT(t, mesh.GetNumTriangles());
        ASSERT_TRUE(seen.insert(t).second) << "triangle " << t << " listed twice";
    }
}

enum class Shape { Sphere, Plate };

CObjTriMesh MakeShape(Shape shape)
{
    // Edges of about 0.1 (sphere) and 0.125 (plate, its inner vertices
    // shifted by up to 0.03 in the plane): many short ones, none long.
    CObjTriMesh mesh;
    if (shape == Shape::Sphere) {
        mesh = orvena::test::MakeIcosphere(5, 3.0f);
    } else {
        mesh = orvena::test::MakeSquareGrid(96, 12.0f);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> shift(-0.03f, 0.03f);
        for (CORVAPt& p : mesh.m_vPoints)
            if (std::fabs(p.x) < 5.99f && std::fabs(p.y) < 5.99f) {
                p.x += shift(random);
                p.y += shift(random);
            }
        mesh.UpdateNormals(false);
    }
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    return mesh;
}

// One random brush step (a stroke keeps its centre vertex): raise, lower or smooth, then the two passes with
// every check between them (check), or AdaptEdgeLengths itself.
void BrushStep(CObjTriMesh& mesh, CORVAMeshModelling& remesher, std::mt19937& random, bool check, bool closed,
               int32_t& centre, bool newStroke)
{
    std::uniform_int_distribution<int32_t> vertex(0, mesh.GetNumPoints() - 1);
    if (newStroke)
        centre = vertex(random);
    // Skip vertices that collapses left without triangles.
    while (std::none_of(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(),
                        [centre](const CORVAMeshTri& t) { return t.CornerSlot(centre) >= 0; }))
        centre = vertex(random);
    const float radius = std::uniform_real_distribution<float>(0.6f, 1.5f)(random);
    std::vector<int32_t> list = PlaceBrush(mesh, remesher, centre, radius);
    const int op = std::uniform_int_distribution<int>(0, 2)(random);
    const CORVAPt c = mesh.m_vPoints[static_cast<size_t>(centre)];
    if (op == 2) {
        remesher.SmoothSelectedRegion(mesh, list, 0.5f, 5);
    } else {
        const float amount = op == 0 ? 0.4f : -0.4f;
        for (int32_t v : list) {
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            const float w = static_cast<float>(p.tag & CORVAMeshModelling::WeightMask) / 10000.0f;
            p.x += c.nx * amount * w;
            p.y += c.ny * amount * w;
            p.z += c.nz * amount * w;
        }
        mesh.UpdateNormalsOfTriangles(RegionOf(mesh, list));
    }
    if (!check) {
        remesher.AdaptEdgeLengths(mesh, list, kMin, kMax);
        return;
    }

    std::vector<int32_t> region = RegionOf(mesh, list);
    // Border vertices as the passes find them (the smoothing above may move them).
    std::vector<std::array<float, 3>> border;
    {
        const auto around = VertexTriangles(mesh);
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
            const CORVAPt& p = mesh.m_vPoints[v];
            const bool fixed = !around[v].empty() && OnBorder(mesh, around[v], static_cast<int32_t>(v));
            border.push_back(fixed ? std::array<float, 3>{p.x, p.y, p.z} : std::array<float, 3>{NAN, NAN, NAN});
        }
    }
    remesher.CollapseShortEdges(mesh, region, kMin);
    ExpectTableConsistent(remesher, mesh, newStroke);
    ExpectRegionLive(mesh, region);
    {
        const auto around = VertexTriangles(mesh);
        const std::set<int32_t> inRegion(region.begin(), region.end());
        const std::vector<int32_t>& table = remesher.GetNeighbourTable();
        for (int32_t t : region)
            for (int e = 0; e < 3; ++e) {
                const int32_t code = 3 * t + e, n = table[code];
                if (n < 0 || !inRegion.count(n / 3))
                    continue;
                const int32_t a = Start(mesh, code), b = End(mesh, code);
                if (Length(mesh, a, b) > kMin)
                    continue;
                const int32_t cc = mesh.m_vTriangles[t].Corner((e + 2) % 3);
                const int32_t d = mesh.m_vTriangles[n / 3].Corner((n % 3 + 2) % 3);
                EXPECT_TRUE(SomeRuleRefuses(mesh, around, a, b, cc, d))
                    << "short edge " << a << "-" << b << " of length " << Length(mesh, a, b) << " left";
            }
    }
    remesher.SplitLongEdges(mesh, region, kMax);
    ExpectTableConsistent(remesher, mesh, newStroke);
    ExpectRegionLive(mesh, region);
    {
        const std::set<int32_t> inRegion(region.begin(), region.end());
        const std::vector<int32_t>& table = remesher.GetNeighbourTable();
        // A long edge is one shared with a triangle outside the region, or
        // one of a triangle that has such an edge (its split could not
        // reach the unsplit side).
        const auto touchesOutside = [&](int32_t t) {
            for (int e = 0; e < 3; ++e)
                if (table[3 * t + e] >= 0 && !inRegion.count(table[3 * t + e] / 3))
                    return true;
            return false;
        };
        for (int32_t t : region)
            for (int e = 0; e < 3; ++e) {
                const int32_t code = 3 * t + e, n = table[code];
                if (Length(mesh, Start(mesh, code), End(mesh, code)) < kMax)
                    continue;
                EXPECT_TRUE(n >= 0 && (!inRegion.count(n / 3) || touchesOutside(t) || touchesOutside(n / 3)))
                    << "long edge of length " << Length(mesh, Start(mesh, code), End(mesh, code)) << " in the region";
            }
    }
    const auto check_ = CheckMesh(mesh);
    EXPECT_TRUE(check_.noDegenerate && check_.edgeManifold && check_.vertexManifold && check_.oriented)
        << check_.Describe();
    if (closed) {
        EXPECT_EQ(check_.boundaryEdges, 0);
    }
    // Border vertices never move and are never removed.
    const auto around = VertexTriangles(mesh);
    for (size_t v = 0; v < border.size(); ++v) {
        if (std::isnan(border[v][0]))
            continue;
        const CORVAPt& p = mesh.m_vPoints[v];
        EXPECT_FALSE(around[v].empty()) << "border vertex " << v << " removed";
        EXPECT_TRUE(p.x == border[v][0] && p.y == border[v][1] && p.z == border[v][2])
            << "border vertex " << v << " moved";
    }
}

class RandomBrushTest : public ::testing::TestWithParam<Shape> {};

TEST_P(RandomBrushTest, EveryPassKeepsTableRegionAndTopology)
{
    CObjTriMesh mesh = MakeShape(GetParam());
    CORVAMeshModelling remesher;
    remesher.BuildNeighbourTable(mesh);
    std::mt19937 random(7);
    int32_t centre = 0;
    for (int step = 0; step < 40; ++step) {
        BrushStep(mesh, remesher, random, true, GetParam() == Shape::Sphere, centre, step % 5 == 0);
        if (HasFailure())
            FAIL() << "after step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomBrushTest, ::testing::Values(Shape::Sphere, Shape::Plate),
                         [](const auto& info) { return info.param == Shape::Sphere ? "Sphere" : "Plate"; });

}   // namespace

namespace {

// Mesh and remesher state to compare bit for bit.
struct Snapshot {
    std::vector<float> points;
    std::vector<int32_t> corners;
    std::vector<int32_t> table;
};

Snapshot Take(const CObjTriMesh& mesh, const CORVAMeshModelling& remesher)
{
    Snapshot s;
    for (const CORVAPt& p : mesh.m_vPoints)
        s.points.insert(s.points.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz, static_cast<float>(p.tag)});
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        s.corners.insert(s.corners.end(), {t.i0, t.i1, t.i2});
    s.table = remesher.GetNeighbourTable();
    return s;
}

TEST(CORVAMeshModelling, SameMeshForOneAndSixteenThreads)
{
    Snapshot results[2];
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        CObjTriMesh mesh = MakeShape(Shape::Sphere);
        CORVAMeshModelling remesher;
        remesher.BuildNeighbourTable(mesh);
        std::mt19937 random(11);
        int32_t centre = 0;
        for (int step = 0; step < 40; ++step)
            BrushStep(mesh, remesher, random, false, true, centre, step % 4 == 0);
        results[run] = Take(mesh, remesher);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(results[0].corners, results[1].corners);
    EXPECT_EQ(results[0].table, results[1].table);
    EXPECT_TRUE(results[0].points == results[1].points) << "vertex positions, normals or tags differ";
}

// The passes of AdaptEdgeLengths called one by one give the same mesh as
// the call itself, and its list is the updated region's vertices.
TEST(CORVAMeshModelling, AdaptEdgeLengthsIsCollapseThenSplitOverTheRegion)
{
    CObjTriMesh a = MakeShape(Shape::Plate), b = a;
    CORVAMeshModelling ra, rb;
    ra.BuildNeighbourTable(a);
    rb.BuildNeighbourTable(b);
    std::vector<int32_t> list;
    for (size_t v = 0; v < a.m_vPoints.size(); ++v)
        if (std::hypot(a.m_vPoints[v].x, a.m_vPoints[v].y) < 1.5f)
            list.push_back(static_cast<int32_t>(v));
    // Stretch the middle so that both passes have work.
    for (CObjTriMesh* mesh : {&a, &b})
        for (int32_t v : list)
            mesh->m_vPoints[static_cast<size_t>(v)].z = 3.0f *
                                                        (1.5f - std::hypot(mesh->m_vPoints[v].x, mesh->m_vPoints[v].y));
    std::vector<int32_t> region = RegionOf(b, list);
    ra.AdaptEdgeLengths(a, list, kMin, kMax);
    rb.CollapseShortEdges(b, region, kMin);
    rb.SplitLongEdges(b, region, kMax);
    EXPECT_EQ(Take(a, ra).corners, Take(b, rb).corners);
    std::vector<int32_t> expected;
    std::set<int32_t> seen;
    for (int32_t t : region)
        for (int k = 0; k < 3; ++k)
            if (seen.insert(b.m_vTriangles[t].Corner(k)).second)
                expected.push_back(b.m_vTriangles[t].Corner(k));
    EXPECT_EQ(list, expected);
    EXPECT_GT(a.GetNumPoints(), MakeShape(Shape::Plate).GetNumPoints()) << "the stretched middle was split";
    EXPECT_GT(CheckMesh(a).unusedVertices, 0) << "short edges collapsed";
}

CObjTriMesh MeshOf(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int32_t, 3>>& tris)
{
    CObjTriMesh mesh;
    for (const auto& p : points)
        mesh.m_vPoints.push_back(CORVAPt::At(p.data()));
    for (const auto& t : tris)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    mesh.UpdateNormals(false);
    return mesh;
}

std::vector<int32_t> AllVertices(const CObjTriMesh& mesh)
{
    std::vector<int32_t> list(mesh.m_vPoints.size());
    for (size_t v = 0; v < list.size(); ++v)
        list[v] = static_cast<int32_t>(v);
    return list;
}

bool HasEdge(const CObjTriMesh& mesh, int32_t a, int32_t b)
{
    return std::any_of(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(),
                       [&](const CORVAMeshTri& t) { return t.EdgeSlot(a, b) >= 0; });
}

std::array<int32_t, 3> Corners(const CObjTriMesh& mesh, int t)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    return {tri.i0, tri.i1, tri.i2};
}

// A triangular bipyramid: ring 0, 1, 2 in z = 0, apexes 3 (top) and 4 (bottom), closed and outward.
CObjTriMesh Bipyramid(float ringRadius, float height)
{
    std::vector<std::array<float, 3>> p;
    for (int i = 0; i < 3; ++i)
        p.push_back(
            {ringRadius * std::cos(2.0f * float(M_PI) * i / 3), ringRadius * std::sin(2.0f * float(M_PI) * i / 3), 0});
    p.push_back({0, 0, height});
    p.push_back({0, 0, -height});
    return MeshOf(p, {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {1, 0, 4}, {2, 1, 4}, {0, 2, 4}});
}

struct EdgeCase {
    const char* name;
    std::function<void()> run;
};

void PrintTo(const EdgeCase& edgeCase, std::ostream* out) { *out << edgeCase.name; }

class RemesherEdgeCases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RemesherEdgeCases, Holds) { GetParam().run(); }

const EdgeCase kEdgeCases[] = {
    {"NoLengthsChangeNothing",
     [] {
         CObjTriMesh mesh = orvena::test::MakeSquareGrid(8, 0.4f);   // edges 0.05
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         const Snapshot before = Take(mesh, r);
         std::vector<int32_t> list = AllVertices(mesh);
         r.AdaptEdgeLengths(mesh, list, 0.0f, -1.0f);
         EXPECT_EQ(list, AllVertices(mesh));
         EXPECT_EQ(Take(mesh, r).corners, before.corners);
         EXPECT_TRUE(Take(mesh, r).points == before.points);
     }},
    {"EmptyListEmptyRegion",
     [] {
         CObjTriMesh mesh = orvena::test::MakeSquareGrid(8, 0.4f);
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         const Snapshot before = Take(mesh, r);
         std::vector<int32_t> list;
         r.AdaptEdgeLengths(mesh, list, kMin, kMax);
         EXPECT_TRUE(list.empty());
         EXPECT_EQ(Take(mesh, r).corners, before.corners);
         EXPECT_TRUE(Take(mesh, r).points == before.points);
     }},
    {"BorderVerticesAreNeverCollapsed",
     [] {
         CObjTriMesh mesh = orvena::test::MakeSquareGrid(8, 0.4f);   // every edge short
         CObjTriMesh original = mesh;
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         std::vector<int32_t> list = AllVertices(mesh);
         r.AdaptEdgeLengths(mesh, list, kMin, 0.0f);
         EXPECT_LT(mesh.GetNumTriangles(), original.GetNumTriangles()) << "inner edges collapse";
         const auto around = VertexTriangles(original);
         const auto now = VertexTriangles(mesh);
         for (size_t v = 0; v < original.m_vPoints.size(); ++v)
             if (OnBorder(original, around[v], static_cast<int32_t>(v))) {
                 EXPECT_FALSE(now[v].empty()) << "border vertex " << v << " removed";
                 EXPECT_EQ(mesh.m_vPoints[v].x, original.m_vPoints[v].x);
                 EXPECT_EQ(mesh.m_vPoints[v].y, original.m_vPoints[v].y);
             }
         EXPECT_EQ(CheckMesh(mesh).boundaryEdges, CheckMesh(original).boundaryEdges);
         ExpectTableConsistent(r, mesh);
     }},
    {"EdgesToOutsideStayBorderEdgesSplit",
     [] {
         CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);   // unit squares
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         std::vector<int32_t> list{0};   // the corner (0, 0): its one or two triangles
         std::vector<int32_t> region = RegionOf(mesh, list);
         std::vector<std::array<int32_t, 2>> inner;
         const std::vector<int32_t> table = r.GetNeighbourTable();
         for (int32_t t : region)
             for (int e = 0; e < 3; ++e)
                 if (table[3 * t + e] >= 0 &&
                     std::find(region.begin(), region.end(), table[3 * t + e] / 3) == region.end())
                     inner.push_back({Start(mesh, 3 * t + e), End(mesh, 3 * t + e)});
         ASSERT_FALSE(inner.empty());
         const int points = mesh.GetNumPoints();
         const size_t regionSize = region.size();
         r.SplitLongEdges(mesh, region, kMax);
         for (const auto& e : inner)
             EXPECT_TRUE(HasEdge(mesh, e[0], e[1])) << "edge to the outside " << e[0] << "-" << e[1] << " was split";
         EXPECT_EQ(mesh.GetNumPoints(), points + 2 + (regionSize == 2 ? 1 : 0)) << "both border edges split";
         EXPECT_FALSE(HasEdge(mesh, 0, 1));
         EXPECT_FALSE(HasEdge(mesh, 0, 5));
         const auto check = CheckMesh(mesh);
         EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
         ExpectTableConsistent(r, mesh);
     }},
    {"ThreeSplitEdgesGiveFourTriangles",
     [] {
         CObjTriMesh mesh = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         std::vector<int32_t> region{0};
         r.SplitLongEdges(mesh, region, kMax);
         ASSERT_EQ(mesh.GetNumTriangles(), 4);
         ASSERT_EQ(mesh.GetNumPoints(), 6);
         EXPECT_EQ(region, (std::vector<int32_t>{0, 1, 2, 3}));
         // Midpoints 3 (0-1), 4 (1-2), 5 (2-0).
         EXPECT_EQ(Corners(mesh, 0), (std::array<int32_t, 3>{0, 3, 5}));
         EXPECT_EQ(Corners(mesh, 1), (std::array<int32_t, 3>{3, 1, 4}));
         EXPECT_EQ(Corners(mesh, 2), (std::array<int32_t, 3>{4, 2, 5}));
         EXPECT_EQ(Corners(mesh, 3), (std::array<int32_t, 3>{3, 4, 5}));
         for (const CORVAMeshTri& t : mesh.m_vTriangles)
             EXPECT_NEAR(t.nz, 1.0f, 1e-6f);
         ExpectTableConsistent(r, mesh);
     }},
    // Edge 0-1 (0.3) stays; 1-2 and 2-0 split at 3 and 4. With the right
    // angle at 0 the first diagonal (0-3) is better, at 1 the second (1-4),
    // and the isosceles tie takes the second.
    {"TwoSplitEdgesTakeTheBetterDiagonal",
     [] {
         struct Row {
             float cx;
             std::array<int32_t, 3> first, second;
         };
         for (const Row& row :
              {Row{0.0f, {0, 1, 3}, {0, 3, 4}}, Row{0.3f, {0, 1, 4}, {1, 3, 4}}, Row{0.15f, {0, 1, 4}, {1, 3, 4}}}) {
             CObjTriMesh mesh = MeshOf({{0, 0, 0}, {0.3f, 0, 0}, {row.cx, 1, 0}}, {{0, 1, 2}});
             CORVAMeshModelling r;
             r.BuildNeighbourTable(mesh);
             std::vector<int32_t> region{0};
             r.SplitLongEdges(mesh, region, kMax);
             ASSERT_EQ(mesh.GetNumTriangles(), 3) << "c.x " << row.cx;
             EXPECT_EQ(Corners(mesh, 0), row.first) << "c.x " << row.cx;
             EXPECT_EQ(Corners(mesh, 1), row.second) << "c.x " << row.cx;
             EXPECT_EQ(Corners(mesh, 2), (std::array<int32_t, 3>{3, 2, 4})) << "c.x " << row.cx;
         }
     }},
    {"NormalTurnAbove80DegreesIsRefused",
     [] {
         // Inner vertex a = (2, 2) and b moved next to it: collapsible; then
         // a fan triangle of a (not at a-b) made a sliver that moving a to
         // the midpoint turns over.
         for (bool sliver : {false, true}) {
             CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
             const int32_t a = 2 * 5 + 2, b = 2 * 5 + 3;
             mesh.m_vPoints[b].x = 2.08f;
             int32_t h = -1, other = -1;
             for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
                 const CORVAMeshTri& tri = mesh.m_vTriangles[t];
                 const int e = tri.CornerSlot(a);
                 if (e < 0)
                     continue;
                 if (tri.Corner((e + 1) % 3) == b)
                     h = static_cast<int32_t>(3 * t) + e;
                 else if (tri.CornerSlot(b) < 0 && other < 0)
                     other = static_cast<int32_t>(3 * t) + e;
             }
             ASSERT_GE(h, 0);
             ASSERT_GE(other, 0);
             if (sliver) {
                 CORVAMeshTri& tri = mesh.m_vTriangles[other / 3];
                 CORVAPt& x = mesh.m_vPoints[tri.Corner((other % 3 + 1) % 3)];
                 CORVAPt& y = mesh.m_vPoints[tri.Corner((other % 3 + 2) % 3)];
                 x.x = 2.02f, x.y = 1.0f, y.x = 2.02f, y.y = 3.0f;
                 if ((x.x - 2) * (y.y - 2) - (x.y - 2) * (y.x - 2) < 0)
                     std::swap(x.y, y.y);
             }
             mesh.UpdateNormals(false);
             for (CORVAPt& p : mesh.m_vPoints)
                 p.tag = 0;
             CORVAMeshModelling r;
             r.BuildNeighbourTable(mesh);
             EXPECT_EQ(r.CanCollapseEdge(mesh, h), !sliver) << (sliver ? "sliver" : "plain grid");
         }
     }},
    {"SharedFurtherNeighbourIsRefused",
     [] {
         CObjTriMesh mesh = Bipyramid(1.0f, 0.3f);
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         for (CORVAPt& p : mesh.m_vPoints)
             p.tag = 0;
         // Edge 0 -> 1 (opposite 3 and 4) shares the further neighbour 2.
         const float m[3] = {(mesh.m_vPoints[0].x + mesh.m_vPoints[1].x) / 2,
                             (mesh.m_vPoints[0].y + mesh.m_vPoints[1].y) / 2, 0.0f};
         for (int t : {1, 2, 4, 5})
             for (int32_t v : {0, 1})
                 ASSERT_TRUE(r.IsNormalTurnAcceptable(mesh, t, v, m, CORVAMeshModelling::MaxNormalTurn))
                     << "the turn alone must not refuse (triangle " << t << ")";
         EXPECT_FALSE(r.CanCollapseEdge(mesh, 0));
         std::vector<int32_t> list = AllVertices(mesh);
         for (CORVAPt& p : mesh.m_vPoints)
             p.x *= 0.01f, p.y *= 0.01f, p.z *= 0.01f;   // every edge short
         mesh.UpdateNormals(false);
         r.AdaptEdgeLengths(mesh, list, kMin, 0.0f);
         // An apex goes (its only neighbours are the edge's and the opposite
         // vertices); the tetrahedron left is the smallest closed piece.
         EXPECT_EQ(mesh.GetNumTriangles(), 4);
         const auto check = CheckMesh(mesh);
         EXPECT_TRUE(check.closed && check.edgeManifold && check.noDegenerate) << check.Describe();
     }},
    {"TagsUntouchedWithoutShortEdges",
     [] {
         CObjTriMesh mesh = orvena::test::MakeIcosphere(3, 3.0f);   // edges about 0.4
         std::mt19937 random(5);
         for (CORVAPt& p : mesh.m_vPoints)
             p.tag = static_cast<int32_t>(random() & 0x11FFFF);
         std::vector<int32_t> tags;
         for (const CORVAPt& p : mesh.m_vPoints)
             tags.push_back(p.tag);
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         std::vector<int32_t> region = RegionOf(mesh, AllVertices(mesh));
         r.CollapseShortEdges(mesh, region, kMin);
         for (size_t v = 0; v < tags.size(); ++v)
             ASSERT_EQ(mesh.m_vPoints[v].tag, tags[v]) << "vertex " << v;
     }},
    {"DeletionsKeepTableAndRegionLive",
     [] {
         CObjTriMesh mesh = orvena::test::MakeIcosphere(4, 1.0f);   // edges about 0.07
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         std::vector<int32_t> list;
         for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
             if (mesh.m_vPoints[v].z > 0.5f)
                 list.push_back(static_cast<int32_t>(v));
         std::vector<int32_t> region = RegionOf(mesh, list);
         const int before = mesh.GetNumTriangles();
         r.CollapseShortEdges(mesh, region, kMin);
         EXPECT_LT(mesh.GetNumTriangles(), before);
         ExpectTableConsistent(r, mesh);
         ExpectRegionLive(mesh, region);
         for (int32_t t : region)
             EXPECT_EQ(mesh.m_vTriangles[t].tag, 0);
         const auto check = CheckMesh(mesh);
         EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
         EXPECT_GT(check.unusedVertices, 0) << "removed vertices keep their records";
     }},
    {"EdgeOfThreeTrianglesCountsAsBorder",
     [] {
         CObjTriMesh mesh = orvena::test::MakeThreeTrianglesOnOneEdge();
         CORVAMeshModelling r;
         r.BuildNeighbourTable(mesh);
         const std::vector<int32_t>& table = r.GetNeighbourTable();
         for (size_t c = 0; c < table.size(); ++c)
             if (table[c] >= 0) {
                 EXPECT_EQ(table[static_cast<size_t>(table[c])], static_cast<int32_t>(c));
             }
         // The shared edge's two vertices are fixed: nothing collapses.
         for (CORVAPt& p : mesh.m_vPoints)
             p.x *= 0.01f, p.y *= 0.01f, p.z *= 0.01f;
         std::vector<int32_t> list = AllVertices(mesh);
         r.AdaptEdgeLengths(mesh, list, kMin, 0.0f);
         EXPECT_EQ(mesh.GetNumTriangles(), 3);
         // Indices that name no vertex are ignored by the smoothing.
         r.SmoothSelectedRegion(mesh, {-1, 0, 99}, 1.0f, 1);
     }},
    {"FanWalksStopAfter100Steps",
     [] {
         struct Row {
             int corners;
             size_t codes;
             bool cut;
         };
         for (const Row& row : {Row{50, 100, false}, Row{100, 200, false}, Row{101, 402, true}, Row{300, 402, true}}) {
             CObjTriMesh mesh = orvena::test::MakeVertexFan(row.corners, 1.0f);
             CORVAMeshModelling r;
             r.BuildNeighbourTable(mesh);
             std::vector<int32_t> list;
             bool cut = false, open = false;
             EXPECT_EQ(static_cast<size_t>(r.CollectVertexFan(0, list, &cut, &open)), row.codes) << row.corners;
             EXPECT_EQ(cut, row.cut) << row.corners;
             EXPECT_FALSE(open);
             for (int32_t c : list)
                 EXPECT_TRUE(Start(mesh, c) == 0 || End(mesh, c) == 0);
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, RemesherEdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A centre vertex 1 above a flat hexagonal ring: one Jacobi pass takes it
// to (2 · 1 + 0) / (2 + 12) = 1/7, two to 1/49; the blend then moves it by
// min(1, weight / 10000 + 0.1) x factor of the way.
TEST(CORVAMeshModelling, SmoothingWeightsAndLoneVertices)
{
    struct Row {
        int32_t weight;
        float factor;
        int iterations;
        float z;
    };
    const Row rows[] = {
        {0, 1.0f, 1, 1.0f - 0.1f * 6.0f / 7.0f},
        {5000, 1.0f, 1, 1.0f - 0.6f * 6.0f / 7.0f},
        {9000, 1.0f, 1, 1.0f / 7.0f},
        {10000, 0.5f, 1, 1.0f - 0.5f * 6.0f / 7.0f},
        {9500, 1.0f, 2, 1.0f / 49.0f},
        {0, 0.0f, 5, 1.0f},
    };
    for (const Row& row : rows) {
        CObjTriMesh mesh = orvena::test::MakeVertexFan(6, 1.0f, 1.0f);
        const float lone[3] = {5.0f, 5.0f, 5.0f};
        mesh.m_vPoints.push_back(CORVAPt::At(lone));
        const int32_t loneIndex = mesh.GetNumPoints() - 1;
        mesh.m_vPoints[0].tag = CORVAMeshModelling::SelectedBit | row.weight;
        mesh.m_vPoints[static_cast<size_t>(loneIndex)].tag = CORVAMeshModelling::SelectedBit | 10000;
        CORVAMeshModelling r;
        r.BuildNeighbourTable(mesh);
        r.SmoothSelectedRegion(mesh, {0, loneIndex}, row.factor, row.iterations);
        EXPECT_NEAR(mesh.m_vPoints[0].z, row.z, 1e-6f) << "weight " << row.weight << ", factor " << row.factor;
        EXPECT_NEAR(mesh.m_vPoints[0].x, 0.0f, 1e-6f);
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(mesh.m_vPoints[static_cast<size_t>(k)].z, 0.0f) << "the ring stays";
        EXPECT_EQ(mesh.m_vPoints[static_cast<size_t>(loneIndex)].x, 5.0f);
        EXPECT_EQ(mesh.m_vPoints[static_cast<size_t>(loneIndex)].z, 5.0f);
        EXPECT_GT(mesh.m_vPoints[1].nz, 0.0f) << "normals of the touched triangles recomputed";
    }
}

// The flood keeps the part of the selection connected to the start: a thin
// plate's far sheet inside the brush loses its marks, feature bits stay.
TEST(CORVAMeshModelling, SelectionKeepsTheConnectedPartOnly)
{
    CObjTriMesh mesh = orvena::test::MakeThinPlate(8, 4, 0.2f);
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = CORVAMeshModelling::SelectedBit | 5000 | CORVAMeshModelling::FeatureBit;
    CORVAMeshModelling r;
    r.BuildNeighbourTable(mesh);
    r.SelectConnectedTriangles(mesh, 0);   // a triangle of the upper sheet
    const int upper = 9 * 9;
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        const int32_t tag = mesh.m_vPoints[static_cast<size_t>(v)].tag;
        if (v < upper)
            EXPECT_EQ(tag, CORVAMeshModelling::SelectedBit | 5000 | CORVAMeshModelling::FeatureBit) << v;
        else
            EXPECT_EQ(tag, CORVAMeshModelling::FeatureBit) << v;
    }
    int flooded = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        flooded += t.tag == 1;
    EXPECT_EQ(flooded, 2 * 8 * 8);
}

}   // namespace
