// The tray inspection on small solids that carry one flaw each: what it
// finds, how many and in how many places, where, and nothing on a sound
// solid; the same figures on one thread and on sixteen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "tray/TrayResultChecks.h"
#include "tray/core/TrayFlaws.h"

namespace {

using namespace orvena::test;
using K = TrayFlawKind;

CObjTriMesh Joined(const CObjTriMesh& a, const CObjTriMesh& b)
{
    CObjTriMesh out = a;
    const auto offset = static_cast<int32_t>(a.m_vPoints.size());
    out.m_vPoints.insert(out.m_vPoints.end(), b.m_vPoints.begin(), b.m_vPoints.end());
    for (CORVAMeshTri t : b.m_vTriangles) {
        t.i0 += offset;
        t.i1 += offset;
        t.i2 += offset;
        out.m_vTriangles.push_back(t);
    }
    out.UpdateNormals();
    out.ComputeBoundingBox();
    return out;
}

// A closed prism along z (0 to 5) over a quadrilateral: an apex at the
// origin with an angle of `degrees` between its two sides of `length`
// (each cut into `strips` bands along its length), closed behind by a right
// angle, so the other corners are blunter than the apex.
CObjTriMesh Wedge(float degrees, float length, int strips)
{
    const float half = 0.5f * degrees * 3.14159265f / 180.0f;
    const float c = std::cos(half) * length, s = std::sin(half) * length;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> triangles;
    // Index of the point i along side `side` (0 apex) at end `z` (0, 1).
    const auto at = [&](int i, int side, int z) { return i == 0 ? z : 2 + 4 * (i - 1) + 2 * side + z; };
    for (const float z : {0.0f, 5.0f})
        points.push_back({0.0f, 0.0f, z});
    for (int i = 1; i <= strips; ++i)
        for (const float sign : {-1.0f, 1.0f})
            for (const float z : {0.0f, 5.0f}) {
                const float f = static_cast<float>(i) / static_cast<float>(strips);
                points.push_back({f * c, sign * f * s, z});
            }
    const int back = static_cast<int>(points.size());
    points.push_back({c + s, 0.0f, 0.0f});
    points.push_back({c + s, 0.0f, 5.0f});
    const auto quad = [&](int a, int b, int d, int e) {
        triangles.push_back({a, b, d});
        triangles.push_back({a, d, e});
    };
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < strips; ++i)
            quad(at(i, side, 0), at(i + 1, side, 0), at(i + 1, side, 1), at(i, side, 1));
        quad(at(strips, side, 0), back, back + 1, at(strips, side, 1));
    }
    for (int z = 0; z < 2; ++z) {
        triangles.push_back({at(0, 0, z), at(1, 0, z), at(1, 1, z)});
        for (int i = 1; i < strips; ++i)
            quad(at(i, 0, z), at(i + 1, 0, z), at(i + 1, 1, z), at(i, 1, z));
        triangles.push_back({at(strips, 0, z), back + z, at(strips, 1, z)});
    }
    // The prism is convex: each triangle faces away from its centre.
    const std::array<float, 3> middle{0.5f * (c + s), 0.0f, 2.5f};
    for (auto& t : triangles) {
        const auto& a = points[static_cast<size_t>(t[0])];
        const auto& b = points[static_cast<size_t>(t[1])];
        const auto& d = points[static_cast<size_t>(t[2])];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float out = n[0] * (a[0] - middle[0]) + n[1] * (a[1] - middle[1]) + n[2] * (a[2] - middle[2]);
        if (out < 0.0f)
            std::swap(t[1], t[2]);
    }
    return MakeMeshOf(points, triangles);
}

// The box [0, 1]³ and the box [1, 2]³ sharing the one corner (1, 1, 1).
CObjTriMesh BoxesOnOneCorner()
{
    CObjTriMesh a = MakeBox(0, 0, 0, 1, 1, 1);
    const CObjTriMesh b = MakeBox(1, 1, 1, 2, 2, 2);
    const auto at = [](const CObjTriMesh& m, float x, float y, float z) {
        for (size_t i = 0; i < m.m_vPoints.size(); ++i)
            if (m.m_vPoints[i].x == x && m.m_vPoints[i].y == y && m.m_vPoints[i].z == z)
                return static_cast<int32_t>(i);
        return int32_t{-1};
    };
    const int32_t shared = at(a, 1, 1, 1), theirs = at(b, 1, 1, 1);
    CObjTriMesh out = Joined(a, b);
    const auto offset = static_cast<int32_t>(a.m_vPoints.size());
    for (size_t t = a.m_vTriangles.size(); t < out.m_vTriangles.size(); ++t)
        for (int32_t* c : {&out.m_vTriangles[t].i0, &out.m_vTriangles[t].i1, &out.m_vTriangles[t].i2})
            if (*c == theirs + offset)
                *c = shared;
    out.UpdateNormals();
    return out;
}

// A box with its first triangle wound the other way.
CObjTriMesh BoxWithATriangleTurned()
{
    CObjTriMesh mesh = MakeBox(0, 0, 0, 10, 8, 2);
    std::swap(mesh.m_vTriangles[0].i1, mesh.m_vTriangles[0].i2);
    mesh.UpdateNormals();
    return mesh;
}

// A ring about the z axis: the convex profile (x, z) at `radius` + x swept
// round in `columns` steps, each triangle facing away from its section's
// centre. A tray's rim without ends: the profile's corner at (0, 0) is the
// inner rim, the material beyond it.
CObjTriMesh Ring(const std::vector<std::array<float, 2>>& profile, float radius, int columns)
{
    const size_t m = profile.size();
    std::array<float, 2> middle{0.0f, 0.0f};
    for (const auto& p : profile)
        middle = {middle[0] + p[0] / static_cast<float>(m), middle[1] + p[1] / static_cast<float>(m)};
    const auto angle = [columns](double j) { return 2.0 * 3.14159265358979323846 * j / columns; };
    std::vector<std::array<float, 3>> points;
    for (int j = 0; j < columns; ++j)
        for (const auto& p : profile)
            points.push_back({static_cast<float>((radius + p[0]) * std::cos(angle(j))),
                              static_cast<float>((radius + p[0]) * std::sin(angle(j))), p[1]});
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j < columns; ++j) {
        const std::array<float, 3> centre{static_cast<float>((radius + middle[0]) * std::cos(angle(j + 0.5))),
                                          static_cast<float>((radius + middle[0]) * std::sin(angle(j + 0.5))),
                                          middle[1]};
        for (size_t k = 0; k < m; ++k) {
            const int a = j * static_cast<int>(m) + static_cast<int>(k);
            const int b = j * static_cast<int>(m) + static_cast<int>((k + 1) % m);
            const int c = ((j + 1) % columns) * static_cast<int>(m) + static_cast<int>((k + 1) % m);
            const int d = ((j + 1) % columns) * static_cast<int>(m) + static_cast<int>(k);
            for (std::array<int, 3> t : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
                const auto& p = points[static_cast<size_t>(t[0])];
                const auto& q = points[static_cast<size_t>(t[1])];
                const auto& r = points[static_cast<size_t>(t[2])];
                const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                const float w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
                const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
                if (n[0] * (p[0] - centre[0]) + n[1] * (p[1] - centre[1]) + n[2] * (p[2] - centre[2]) < 0.0f)
                    std::swap(t[1], t[2]);
                triangles.push_back(t);
            }
        }
    }
    return MakeMeshOf(points, triangles);
}

// The section of a slab tray 1 thick and 3 wide whose rim band rises from
// the inner surface (z = 0) at a right angle and curves inwards (x = z²/2),
// cut into a first row only 0.005 high: at the inner rim the band's
// triangles are slivers beside the inner surface's, and the mean of their
// normals points along the band.
std::vector<std::array<float, 2>> SlabSection()
{
    std::vector<std::array<float, 2>> section;
    for (float x = 0.0f; x < 3.01f; x += 0.5f)
        section.push_back({x, 0.0f});
    for (float x = 3.0f; x > 0.51f; x -= 0.5f)
        section.push_back({x, 1.0f});
    for (const float z : {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.1f, 0.005f})
        section.push_back({0.5f * z * z, z});
    return section;
}

// The section of a tray whose band leaves the inner surface at 57 degrees:
// a knife edge, 0.15 thick 0.1 from the rim and 0.45 only 0.29 from it.
std::vector<std::array<float, 2>> KnifeEdgeSection()
{
    const float run = 1.0f / std::tan(57.0f * 3.14159265f / 180.0f);
    std::vector<std::array<float, 2>> section;
    for (float x = 0.0f; x < 3.01f; x += 0.5f)
        section.push_back({x, 0.0f});
    section.push_back({3.0f, 1.0f});
    for (const float z : {1.0f, 0.6f, 0.3f})
        section.push_back({run * z, z});
    return section;
}

struct Row {
    const char* what;
    std::function<CObjTriMesh()> make;
    int openings;
    // Expected count and places per kind, in kind order.
    std::array<std::array<int, 2>, TrayFlawKindCount> expected;
    int handles;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

class TrayFlawsTable : public ::testing::TestWithParam<Row> {};

TEST_P(TrayFlawsTable, FindsEachFlawWithItsCountAndPlaces)
{
    const Row& row = GetParam();
    const CObjTriMesh mesh = row.make();
    const TrayFlaws flaws = InspectTray(mesh, row.openings);
    ASSERT_FALSE(flaws.failed);
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& flaw = flaws.flaws[static_cast<size_t>(k)];
        EXPECT_EQ(flaw.count, row.expected[static_cast<size_t>(k)][0]) << "kind " << k;
        EXPECT_EQ(flaw.places, row.expected[static_cast<size_t>(k)][1]) << "kind " << k;
        // One point to show per place, each one of the flawed elements; the
        // first at `where` (for thin material the thinnest place first).
        if (flaw.points.empty())
            continue;
        EXPECT_EQ(static_cast<int>(flaw.placePoints.size()), flaw.places) << "kind " << k;
        for (const auto& at : flaw.placePoints)
            EXPECT_NE(std::find(flaw.points.begin(), flaw.points.end(), at), flaw.points.end()) << "kind " << k;
        if (!flaw.placePoints.empty()) {
            EXPECT_EQ(flaw.placePoints.front(), flaw.where) << "kind " << k;
        }
    }
    EXPECT_EQ(flaws.handles, row.handles);
    bool none = true;
    for (const auto& e : row.expected)
        none = none && e[0] == 0;
    EXPECT_EQ(flaws.Clean(), none);
}

const Row kRows[] = {
    {"a closed box", [] { return MakeBox(0, 0, 0, 10, 8, 2); }, 0, {}, 0},
    {"a sphere", [] { return MakeIcosphere(3, 5.0f); }, 0, {}, 0},
    // Three edges round the missing triangle.
    {"a box without one triangle",
     [] { return WithoutTriangles(MakeBox(0, 0, 0, 10, 8, 2), std::vector<int>{0}); },
     0,
     {{{3, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
     -1},
    // The shared edge has three triangles; every other edge of the fan is
    // open; its ends are that edge's flaw, not one of their own.
    {"three triangles on one edge",
     [] { return MakeThreeTrianglesOnOneEdge(); },
     0,
     {{{6, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}},
     -1},
    // The turned triangle's three edges run as their neighbours' do.
    {"a box with one triangle turned",
     [] { return BoxWithATriangleTurned(); },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {3, 1}}},
     -1},
    // One part through the corner; its fans share no edge there.
    {"two boxes on one corner",
     [] { return BoxesOnOneCorner(); },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}},
     0},
    // A strip 0.001 wide along the box's edge: two needles on each of the
    // four faces it crosses, in one place.
    {"a box with needles along an edge",
     [] {
         return MakeGridBox({0.0f, 0.001f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f});
     },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {8, 1}}},
     0},
    // A speck of a tetrahedron 1e-5 across beside the box: every triangle
    // of it is too small.
    {"a box and a speck",
     [] {
         return Joined(MakeBox(0, 0, 0, 1, 1, 1),
                       MakeTetrahedronOf({{{5, 5, 5}, {5.00001f, 5, 5}, {5, 5.00001f, 5}, {5, 5, 5.00001f}}}));
     },
     0,
     {{{0, 0}, {2, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {4, 1}}},
     0},
    {"two boxes apart",
     [] { return Joined(MakeBox(0, 0, 0, 4, 4, 4), MakeBox(10, 0, 0, 13, 3, 3)); },
     0,
     {{{0, 0}, {2, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
     0},
    // Their surfaces cross along one closed curve: one place.
    {"two boxes through each other",
     [] { return MakeOverlappingCubes(4.0f); },
     0,
     {{{0, 0}, {2, 2}, {14, 1}, {0, 0}, {0, 0}, {0, 0}}},
     0},
    {"a torus where nothing was cut",
     [] { return MakeTorus(32, 16, 5.0f, 1.5f); },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}}},
     1},
    {"a torus with one channel cut", [] { return MakeTorus(32, 16, 5.0f, 1.5f); }, 1, {}, 1},
    // A sheet of two triangles over the same corners: every edge folds.
    {"a sheet folded flat onto itself",
     [] {
         return MakeMeshOf({{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {{0, 1, 2}, {0, 2, 1}});
     },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {3, 1}, {0, 0}, {0, 0}}},
     0},
    // Top and bottom face each other 0.2 apart: all eight corners are thin.
    {"a plate 0.2 thick",
     [] { return MakeBox(0, 0, 0, 10, 10, 0.2f); },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {8, 1}}},
     0},
    {"a plate 0.5 thick", [] { return MakeBox(0, 0, 0, 10, 10, 0.5f); }, 0, {}, 0},
    // A fin: its sides meet at 20° and lie at most 0.35 apart, so all of it
    // but its ends and the band along its edge is thin (the triangles of
    // that band meet across the edge, where it folds). Near a 70° edge the sides
    // lie as close, but face each other too little to make a strand: a blunt
    // edge of a Boolean cut, not thin material.
    {"a fin of 20 degrees",
     [] { return Wedge(20.0f, 1.0f, 4); },
     0,
     {{{0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {16, 1}}},
     0},
    {"an edge of 70 degrees", [] { return Wedge(70.0f, 2.0f, 8); }, 0, {}, 0},
    // A sound slab tray: its rim corner is a right angle with slivers
    // beside it; across the rim and along the normals it is 1 thick and
    // more (one handle: the ring).
    {"a slab tray with slivers at its rim", [] { return Ring(SlabSection(), 20.0f, 314); }, 1, {}, 1},
};

INSTANTIATE_TEST_SUITE_P(Solids, TrayFlawsTable, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(TrayFlaws, PlacesLieAtTheFlaw)
{
    // The plate's thinnest wall is its thickness, at a triangle of its top
    // or bottom; the missing triangle's edges lie on the box's bottom.
    const TrayFlaws plate = InspectTray(MakeBox(0, 0, 0, 10, 10, 0.2f), 0);
    const TrayFlaw& thin = plate.Get(K::ThinMaterial);
    EXPECT_NEAR(thin.measure, 0.2f, 1e-4f);
    EXPECT_TRUE(std::fabs(thin.where[2]) < 1e-4f || std::fabs(thin.where[2] - 0.2f) < 1e-4f) << thin.where[2];
    const TrayFlaws crossing = InspectTray(MakeOverlappingCubes(4.0f), 0);
    const TrayFlaw& cross = crossing.Get(K::Crossings);
    // On the surface of both cubes: on a face plane of each.
    const auto onFace = [](float v, float low, float high) {
        return std::fabs(v - low) < 1e-3f || std::fabs(v - high) < 1e-3f;
    };
    const auto& p = cross.where;
    const bool first = onFace(p[0], 0, 4) || onFace(p[1], 0, 4) || onFace(p[2], 0, 4);
    const bool second = onFace(p[0], 2, 6) || onFace(p[1], 1, 5) || onFace(p[2], 0.5f, 4.5f);
    EXPECT_TRUE(first && second) << p[0] << ", " << p[1] << ", " << p[2];
    // The loose part named is the smaller one.
    const TrayFlaws apart = InspectTray(Joined(MakeBox(0, 0, 0, 4, 4, 4), MakeBox(10, 0, 0, 13, 3, 3)), 0);
    EXPECT_GE(apart.Get(K::SeveralParts).where[0], 10.0f);
    // Each loose part has a place to show, the smallest first; the largest none.
    const TrayFlaws three =
        InspectTray(Joined(Joined(MakeBox(0, 0, 0, 4, 4, 4), MakeBox(10, 0, 0, 13, 3, 3)), MakeBox(20, 0, 0, 21, 1, 1)),
                    0);
    const auto& loose = three.Get(K::SeveralParts).placePoints;
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_GE(loose[0][0], 20.0f);
    EXPECT_EQ(loose[0], three.Get(K::SeveralParts).where);
    EXPECT_GE(loose[1][0], 10.0f);
    EXPECT_LE(loose[1][0], 13.0f);
}

// A slab 2 thick whose middle top vertex is pulled down to 0.2 above the
// bottom: the dent's triangles lie far from the bottom along their own
// normals, only the vertex and the one under it are thin.
CObjTriMesh SlabWithADent()
{
    CObjTriMesh mesh = MakeGridBox({0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 2});
    for (CORVAPt& p : mesh.m_vPoints)
        if (p.x == 2.0f && p.y == 2.0f && p.z == 2.0f)
            p.z = 0.2f;
    mesh.ComputeBoundingBox();
    return mesh;
}

// A square pyramid 0.4 high whose faces lean 40° from its base: at the apex
// opposite faces turn 80° apart, neighbouring ones 60° at most, so the apex
// is sharp without a sharp edge. From 0.1 in towards a face's centre the
// material down to the base is 0.44 thick, from 0.1 in along its sides 0.46.
CObjTriMesh FlatPyramid()
{
    const float h = 0.4f, a = h / std::tan(40.0f * 3.14159265f / 180.0f);
    std::vector<std::array<int, 3>> triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {1, 3, 2}, {1, 4, 3}};
    const std::vector<std::array<float, 3>> points = {{0, 0, h}, {a, -a, 0}, {a, a, 0}, {-a, a, 0}, {-a, -a, 0}};
    for (auto& t : triangles) {
        const auto& p = points[static_cast<size_t>(t[0])];
        const auto& q = points[static_cast<size_t>(t[1])];
        const auto& r = points[static_cast<size_t>(t[2])];
        const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (n[0] * p[0] + n[1] * p[1] + n[2] * (p[2] - 0.5f * h) < 0.0f)
            std::swap(t[1], t[2]);
    }
    return MakeMeshOf(points, triangles);
}

TEST(TrayFlaws, ThinMaterialIsMeasuredAsTheTrayChecksMeasureIt)
{
    // Per vertex, against its normal, to the first side facing away: the
    // same thin vertices and thinnest wall as the tray result checks.
    const std::vector<std::pair<const char*, CObjTriMesh>> meshes = {
        {"dent", SlabWithADent()},
        {"plate", MakeBox(0, 0, 0, 10, 10, 0.2f)},
        {"fin", Wedge(20.0f, 1.0f, 4)},
        {"edge", Wedge(70.0f, 2.0f, 8)},
        {"pyramid", FlatPyramid()},
        {"spheres", Joined(MakeNoisySphere(30, 40, 3.0f, 0.05f, 3u),
                           Transformed(MakeNoisySphere(20, 30, 1.0f, 0.02f, 5u), 1.0f, 3.7f, 0.0f, 0.0f))},
    };
    for (const auto& [what, mesh] : meshes) {
        const TrayFlaws flaws = InspectTray(mesh, 0);
        const TrayFlaw& thin = flaws.Get(K::ThinMaterial);
        const orvena::test::ThicknessFigures figures = orvena::test::ThinnestPiece(mesh, TrayThinLimit, 1.0f);
        EXPECT_EQ(thin.count, static_cast<int>(figures.thin)) << what;
        if (figures.thin > 0) {
            EXPECT_NEAR(thin.measure, figures.thinnest, 1e-4f) << what;
        }
    }
    const TrayFlaws dented = InspectTray(SlabWithADent(), 0);
    const TrayFlaw& dent = dented.Get(K::ThinMaterial);
    // The dent's tip and the bottom vertex under it, one place.
    EXPECT_EQ(dent.count, 2);
    EXPECT_EQ(dent.places, 1);
    EXPECT_NEAR(dent.measure, 0.2f, 1e-4f);
    EXPECT_EQ(dent.where[0], 2.0f);
    EXPECT_EQ(dent.where[1], 2.0f);
    // The pyramid's apex is measured from 0.1 in towards each face's centre,
    // inside the face, not from a point on an edge it shares.
    const TrayFlaws pyramid = InspectTray(FlatPyramid(), 0);
    const TrayFlaw& apex = pyramid.Get(K::ThinMaterial);
    ASSERT_FALSE(apex.points.empty());
    EXPECT_EQ(apex.points.front()[0], 0.0f);
    EXPECT_EQ(apex.points.front()[1], 0.0f);
    EXPECT_EQ(apex.points.front()[2], 0.4f);
}

TEST(TrayFlaws, TheRimIsMeasuredAcrossItsBand)
{
    // The slab's rim corner: the inner surface's normal runs 1 through the
    // material, the band's across the tray; no thin place, on this check
    // or on the tray result checks.
    const CObjTriMesh slab = Ring(SlabSection(), 20.0f, 314);
    EXPECT_FALSE(InspectTray(slab, 1).Has(K::ThinMaterial));
    EXPECT_EQ(ThinnestPiece(slab).thin, 0) << ThinnestPiece(slab).Describe();
    EXPECT_EQ(DegenerateTriangles(slab).count, 0) << "the slivers are small, not degenerate";
    // A knife edge: every vertex of the inner rim is thin (0.1 from the rim
    // the material is 0.154 across, nearer thinner); no other vertex (the
    // nearest lie 0.5 from the rim on the inner surface and 0.36 on the
    // band, where the material is 0.77 and 0.55), and it is one place round
    // the ring.
    const CObjTriMesh knife = Ring(KnifeEdgeSection(), 20.0f, 314);
    const TrayFlaws flaws = InspectTray(knife, 1);
    const TrayFlaw& thin = flaws.Get(K::ThinMaterial);
    EXPECT_EQ(thin.count, 314);
    EXPECT_EQ(thin.places, 1);
    EXPECT_GT(thin.measure, 0.0f);
    EXPECT_LT(thin.measure, 0.155f);
    for (const auto& p : thin.points) {
        EXPECT_NEAR(std::hypot(p[0], p[1]), 20.0f, 1e-3f);
        EXPECT_NEAR(p[2], 0.0f, 1e-6f);
    }
    EXPECT_NEAR(std::hypot(thin.where[0], thin.where[1]), 20.0f, 1e-3f);
    const ThicknessFigures figures = ThinnestPiece(knife);
    EXPECT_EQ(figures.thin, thin.count);
    EXPECT_NEAR(figures.thinnest, thin.measure, 1e-4f);
    EXPECT_TRUE(flaws.Kinds() == std::vector<K>{K::ThinMaterial});
}

TEST(TrayFlaws, TheTrayChecksFindTheSameEdgesVerticesAndTriangles)
{
    // The result checks' own counts of non-manifold edges and vertices and
    // of degenerate triangles agree with the inspection's.
    const std::vector<std::pair<const char*, CObjTriMesh>> meshes = {
        {"three", MakeThreeTrianglesOnOneEdge()},
        {"corner", BoxesOnOneCorner()},
        {"needles", MakeGridBox({0.0f, 0.001f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f})},
        {"speck", Joined(MakeBox(0, 0, 0, 1, 1, 1),
                         MakeTetrahedronOf({{{5, 5, 5}, {5.00001f, 5, 5}, {5, 5.00001f, 5}, {5, 5, 5.00001f}}}))},
        {"sphere", MakeIcosphere(3, 5.0f)},
    };
    for (const auto& [what, mesh] : meshes) {
        const TrayFlaws flaws = InspectTray(mesh, 0);
        const NonManifoldFigures manifold = NonManifold(mesh);
        EXPECT_EQ(manifold.edges, flaws.Get(K::NonManifoldEdges).count) << what;
        EXPECT_EQ(manifold.vertices, flaws.Get(K::NonManifoldVertices).count) << what;
        EXPECT_EQ(DegenerateTriangles(mesh).count, flaws.Get(K::Degenerate).count) << what;
    }
}

TEST(TrayFlaws, ChecksNotAskedForAreNotReported)
{
    const TrayFlaws flaws = InspectTray(MakeOverlappingCubes(4.0f), 0, TrayCheck(K::Folds) | TrayCheck(K::Crossings));
    EXPECT_TRUE(flaws.Has(K::Crossings));
    EXPECT_FALSE(flaws.Has(K::SeveralParts));
    EXPECT_EQ(flaws.Kinds(), std::vector<K>{K::Crossings});
}

TEST(TrayFlaws, ACopyIsWorseWhereItGainedPlacesOrChangedItsHandles)
{
    const TrayFlaws box = InspectTray(MakeBox(0, 0, 0, 10, 8, 2), 0);
    const TrayFlaws torus = InspectTray(MakeTorus(32, 16, 5.0f, 1.5f), 1);
    const TrayFlaws crossing = InspectTray(MakeOverlappingCubes(4.0f), 0);
    EXPECT_TRUE(box.WorseIn(box).empty());
    // The same crossings a little moved are the same flaw; a second pair of
    // boxes crossing 20 mm away is a new one.
    CObjTriMesh moved = MakeOverlappingCubes(4.0f);
    for (CORVAPt& p : moved.m_vPoints)
        p.x += 0.3f;
    moved.ComputeBoundingBox();
    EXPECT_TRUE(crossing.WorseIn(InspectTray(moved, 0)).empty());
    for (CORVAPt& p : moved.m_vPoints)
        p.x += 20.0f;
    const TrayFlaws twice = InspectTray(Joined(MakeOverlappingCubes(4.0f), moved), 0);
    EXPECT_EQ(crossing.WorseIn(twice), (std::vector<K>{K::SeveralParts, K::Crossings}));
    EXPECT_TRUE(crossing.WorseIn(box).empty()) << "fewer flaws are no loss";
    EXPECT_EQ(box.WorseIn(crossing), (std::vector<K>{K::SeveralParts, K::Crossings}));
    EXPECT_EQ(box.WorseIn(torus), std::vector<K>{K::Handles});
    EXPECT_EQ(torus.WorseIn(box), std::vector<K>{K::Handles}) << "a channel closed by the copy";
    TrayFlaws failed;
    failed.failed = true;
    EXPECT_EQ(box.WorseIn(failed).size(), static_cast<size_t>(TrayFlawKindCount));
}

TEST(TrayFlaws, ACornerOutsideThePointsFailsTheInspection)
{
    CObjTriMesh mesh = MakeBox(0, 0, 0, 1, 1, 1);
    mesh.m_vTriangles[3].i1 = 99;
    const TrayFlaws flaws = InspectTray(mesh, 0);
    EXPECT_TRUE(flaws.failed);
    EXPECT_FALSE(flaws.Clean());
}

// Two noisy spheres through each other, one with a thin dent: every search
// has work on many triangles.
CObjTriMesh SpheresThroughEachOther()
{
    CObjTriMesh a = MakeNoisySphere(60, 80, 5.0f, 0.05f, 3u);
    CObjTriMesh b = MakeNoisySphere(50, 70, 0.2f, 0.01f, 5u);
    for (CORVAPt& p : b.m_vPoints)
        p.x += 4.95f;
    CObjTriMesh c = MakeBox(-2, -2, -8, 2, 2, -7.7f);
    return Joined(Joined(a, b), c);
}

void ExpectSameFigures(const TrayFlaws& one, const TrayFlaws& other)
{
    EXPECT_EQ(one.failed, other.failed);
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& a = one.flaws[static_cast<size_t>(k)];
        const TrayFlaw& b = other.flaws[static_cast<size_t>(k)];
        EXPECT_EQ(a.count, b.count) << k;
        EXPECT_EQ(a.places, b.places) << k;
        EXPECT_EQ(a.where, b.where) << k;
        EXPECT_EQ(a.measure, b.measure) << k;
        EXPECT_EQ(a.points, b.points) << k;
        EXPECT_EQ(a.placePoints, b.placePoints) << k;
    }
    EXPECT_EQ(one.euler, other.euler);
    EXPECT_EQ(one.parts, other.parts);
    EXPECT_EQ(one.handles, other.handles);
}

TEST(TrayFlaws, OneThreadAndSixteenGiveTheSameFigures)
{
    const CObjTriMesh mesh = SpheresThroughEachOther();
    std::vector<TrayFlaws> runs;
    std::vector<uint64_t> fingerprints;
    for (const int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        runs.push_back(InspectTray(mesh, 0));
        fingerprints.push_back(TrayFingerprint(mesh));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_TRUE(runs[0].Has(K::Crossings));
    ASSERT_TRUE(runs[0].Has(K::ThinMaterial));
    ExpectSameFigures(runs[0], runs[1]);
    EXPECT_EQ(fingerprints[0], fingerprints[1]);
}

// Many loose pieces, numbered out of their order in space (the last box's
// corners first, a sphere between): the parts, their count and the order of
// their places come out the same on any thread count.
TEST(TrayFlaws, ManyLoosePiecesGiveTheSameFiguresOnAnyThreadCount)
{
    CObjTriMesh mesh;
    for (int i = 39; i >= 0; --i) {
        const auto x = static_cast<float>(3 * (i % 8)), y = static_cast<float>(3 * (i / 8));
        const float side = 0.5f + 0.01f * static_cast<float>((i * 7) % 40);
        mesh = Joined(mesh, MakeBox(x, y, 0, x + side, y + side, side));
        if (i == 20)
            mesh = Joined(mesh, MakeNoisySphere(40, 60, 4.0f, 0.02f, 7u));
    }
    std::vector<TrayFlaws> runs;
    for (const int threads : {1, 3, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        runs.push_back(InspectTray(mesh, 0));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_EQ(runs[0].parts, 41);
    EXPECT_EQ(runs[0].Get(K::SeveralParts).placePoints.size(), 40u);
    ExpectSameFigures(runs[0], runs[1]);
    ExpectSameFigures(runs[0], runs[2]);
}

// The fingerprint reads every coordinate and corner, in blocks: one bit of
// any of them, in the first block or the last, changes it.
TEST(TrayFlaws, TheFingerprintChangesWithEveryCoordinateAndCorner)
{
    const CObjTriMesh mesh = MakeIcosphere(6, 5.0f);
    ASSERT_GT(mesh.m_vPoints.size(), 2u * 16384u);
    const uint64_t fingerprint = TrayFingerprint(mesh);
    const size_t last = mesh.m_vPoints.size() - 1;
    for (const size_t v : {size_t{0}, size_t{16384}, last}) {
        CObjTriMesh moved = mesh;
        uint32_t bits;
        std::memcpy(&bits, &moved.m_vPoints[v].z, sizeof bits);
        bits ^= 1u;
        std::memcpy(&moved.m_vPoints[v].z, &bits, sizeof bits);
        EXPECT_NE(TrayFingerprint(moved), fingerprint) << "vertex " << v;
    }
    CObjTriMesh turned = mesh;
    std::swap(turned.m_vTriangles.back().i1, turned.m_vTriangles.back().i2);
    EXPECT_NE(TrayFingerprint(turned), fingerprint);
    CObjTriMesh shorter = mesh;
    shorter.m_vTriangles.pop_back();
    EXPECT_NE(TrayFingerprint(shorter), fingerprint);
}

// On a current grid of the mesh (as its self-intersection search leaves
// it) the inspection gives the figures it gives on a grid of its own.
TEST(TrayFlaws, ACurrentGridOfTheTrayGivesTheSameFigures)
{
    CObjTriMesh mesh = SpheresThroughEachOther();
    const TrayFlaws own = InspectTray(mesh, 0);
    ASSERT_TRUE(own.Has(K::Crossings));
    ASSERT_TRUE(own.Has(K::ThinMaterial));
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.BuildMeshGrid(mesh.GetAverageEdgeLength());
    ASSERT_NE(grid, nullptr);
    ExpectSameFigures(InspectTray(mesh, 0, AllTrayChecks, *grid), own);
}

}   // namespace
