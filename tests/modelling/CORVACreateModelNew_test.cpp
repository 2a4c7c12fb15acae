// Z-level unification end to end: every closed result is checked by the mesh
// validator (closed, 2-manifold, consistently oriented) and by CGAL's exact
// self-intersection test, every open one for a border that lies exactly in
// the plane of the level; the table covers the openings the flattening must
// handle and the calls the tray construction makes on a jaw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/MeshShapes.h"
#include "support/ModelFixtures.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MeshSelfIntersects;
using orvena::test::SignedVolume;

constexpr float Pi = 3.14159265f;

CObjTriMesh LevelPoint(float z)
{
    CObjTriMesh level;
    CORVAPt p;
    p.z = z;
    level.AddVertex(p);
    return level;
}

// A square plane mesh of side `size` about the z axis at height z, facing up.
CObjTriMesh LevelPlane(float z, float size)
{
    CObjTriMesh plane = orvena::test::MakeGrid(8, 8);
    for (CORVAPt& p : plane.m_vPoints) {
        p.x = size * (p.x / 8.0f - 0.5f);
        p.y = size * (p.y / 8.0f - 0.5f);
        p.z = z;
    }
    plane.ComputeBoundingBox();
    plane.UpdateNormals(false);
    return plane;
}

float ZMin(CObjTriMesh& mesh)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    mesh.ComputeBoundingBox();
    mesh.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    return zmin;
}

// Polar angle from +z and azimuth (0 to 2 pi) of a triangle's centroid.
void CentroidAngles(CObjTriMesh& mesh, int t, float& polarDeg, float& azimuth)
{
    float c[3];
    mesh.GetTriangleCenter(t, c);
    polarDeg = std::acos(c[2] / std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])) * 180.0f / Pi;
    azimuth = std::atan2(c[1], c[0]);
    if (azimuth < 0.0f)
        azimuth += 2.0f * Pi;
}

// A sphere of radius 5 without its lower part below a wavy line between
// z = -1.6 and z = -0.4: a dome with a ragged lower opening.
CObjTriMesh MakeRaggedDome()
{
    CObjTriMesh sphere = orvena::test::MakeSphere(40, 72, 5.0f);
    return orvena::test::WithoutTriangles(sphere, [&sphere](int t) {
        float c[3];
        sphere.GetTriangleCenter(t, c);
        return c[2] < -1.0f + 0.6f * std::sin(3.0f * std::atan2(c[1], c[0]));
    });
}

// The ragged dome with a second opening of about 20 mm² on its side.
CObjTriMesh MakeDomeWithSideOpening()
{
    CObjTriMesh dome = MakeRaggedDome();
    return orvena::test::WithoutTriangles(dome, [&dome](int t) {
        float c[3];
        dome.GetTriangleCenter(t, c);
        return c[0] > 3.5f && std::fabs(c[1]) < 2.2f && std::fabs(c[2] - 1.0f) < 2.2f;
    });
}

// A sphere of radius 10 open below 100° from +z, with a tongue of surface
// that hangs from azimuth 1 to 2 between its lower edge and a slot above the
// equator: the border passes the same directions twice, once below and once
// above the equator, and its vertical projection crosses itself there.
CObjTriMesh MakeDomeWithOverhang()
{
    CObjTriMesh sphere = orvena::test::MakeSphere(90, 180, 10.0f);
    return orvena::test::WithoutTriangles(sphere, [&sphere](int t) {
        float polar, azimuth;
        CentroidAngles(sphere, t, polar, azimuth);
        const bool slot = azimuth >= 1.0f && azimuth <= 3.0f;
        const float tongueTop = 82.0f - 6.0f * (azimuth - 1.0f);
        const bool tongue = azimuth >= 1.0f && azimuth <= 2.0f && polar > tongueTop && polar < 100.0f;
        return !(polar < 60.0f || (polar < 100.0f && !slot) || tongue);
    });
}

// The shape of the tray's no-go area: a dome (radius 5, rim in z = 0) with a
// flat flange 10 mm wide round its rim, facing up.
CObjTriMesh MakeDomeWithFlange()
{
    constexpr int segments = 72;
    CObjTriMesh mesh = orvena::test::MakeHemisphere(20, segments, 5.0f);
    std::vector<int32_t> rim(segments, -1);
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        if (std::fabs(p.z) < 1e-5f) {
            float a = std::atan2(p.y, p.x);
            if (a < 0.0f)
                a += 2.0f * Pi;
            rim[static_cast<size_t>(std::lround(a / (2.0f * Pi / segments))) % segments] = static_cast<int32_t>(v);
        }
    }
    const int32_t outer = mesh.GetNumPoints();
    for (int s = 0; s < segments; ++s) {
        const float a = 2.0f * Pi * static_cast<float>(s) / segments;
        const float position[3] = {15.0f * std::cos(a), 15.0f * std::sin(a), 0.0f};
        mesh.AddVertex(CORVAPt::At(position));
    }
    for (int s = 0; s < segments; ++s) {
        const int n = (s + 1) % segments;
        mesh.m_vTriangles.emplace_back(rim[static_cast<size_t>(s)], outer + s, outer + n);
        mesh.m_vTriangles.emplace_back(rim[static_cast<size_t>(s)], outer + n, rim[static_cast<size_t>(n)]);
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    return mesh;
}

// The border loops of a mesh (point counts, and the largest distance of a
// border point from z).
struct Borders {
    int loops = 0;
    int points = 0;
    float worstOffLevel = 0.0f;
};

Borders MeasureBorders(CObjTriMesh& mesh, float level)
{
    Borders borders;
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc meshFunc;
    meshFunc.GetMeshBoundaries(mesh, loops, -1);
    borders.loops = static_cast<int>(loops.size());
    for (CObjPtCloud* loop : loops) {
        borders.points += loop->GetNumPoints();
        for (const CORVAPt& p : loop->m_vPoints)
            borders.worstOffLevel = std::max(borders.worstOffLevel, std::fabs(p.z - level));
        delete loop;
    }
    return borders;
}

void ExpectValidSolid(CObjTriMesh& mesh, const std::string& what)
{
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.vertexManifold && check.oriented)
        << what << ": " << check.Describe();
    EXPECT_GT(SignedVolume(mesh), 0.0) << what;
    EXPECT_EQ(MeshSelfIntersects(mesh), 0) << what;
}

// Mode 0: no vertex below the level, and the bottom is a cap in the plane of
// the level: the vertices on the plane span the model's footprint.
void ExpectFlatBottom(CObjTriMesh& mesh, float level, const std::string& what)
{
    int onPlane = 0;
    for (const CORVAPt& p : mesh.m_vPoints) {
        EXPECT_GE(p.z, level) << what;
        onPlane += p.z == level ? 1 : 0;
    }
    EXPECT_GT(onPlane, 10) << what;
    EXPECT_EQ(ZMin(mesh), level) << what;
}

struct UnifyCase {
    const char* name;
    std::function<CObjTriMesh()> model;
    float level;
    int mode;
};

TEST(CORVACreateModelNew, UnifiesTheOpeningsOfTheTable)
{
    const std::vector<UnifyCase> cases = {
        {"level below the model, open", MakeRaggedDome, -2.5f, -1},
        {"level below the model, closed", MakeRaggedDome, -2.5f, 0},
        {"level through the opening, open", MakeRaggedDome, -0.5f, -1},
        {"level through the opening, closed", MakeRaggedDome, -0.5f, 0},
        {"a mode other than -1 and 1 closes", MakeRaggedDome, -0.5f, 7},
        {"second large opening, open", MakeDomeWithSideOpening, -0.5f, -1},
        {"second large opening, closed", MakeDomeWithSideOpening, -0.5f, 0},
        {"projection crosses itself, open", MakeDomeWithOverhang, -3.0f, -1},
        {"projection crosses itself, closed", MakeDomeWithOverhang, -3.0f, 0},
    };
    for (const UnifyCase& c : cases) {
        CObjTriMesh model = c.model();
        CObjTriMesh level = LevelPoint(c.level);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(model, c.mode, 0.5f, 0, level), 0) << c.name;
        if (c.mode == CORVACreateModelNew::ModeNoBase) {
            const auto check = CheckMesh(model);
            EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << c.name;
            const Borders borders = MeasureBorders(model, c.level);
            EXPECT_EQ(borders.loops, 1) << c.name;
            EXPECT_GT(borders.points, CORVACreateModelNew::SmallOpeningPoints) << c.name;
            EXPECT_EQ(borders.worstOffLevel, 0.0f) << c.name;
            EXPECT_EQ(ZMin(model), c.level) << c.name;
            EXPECT_EQ(MeshSelfIntersects(model), 0) << c.name;
        } else {
            ExpectValidSolid(model, c.name);
            ExpectFlatBottom(model, c.level, c.name);
        }
    }
}

// The cut keeps a triangle whose lowest vertex lies exactly on the level and
// splits none; the short edges of the new border are collapsed in border
// mode, where border vertices move (the ring of a tube gets fewer points).
TEST(CORVACreateModelNew, CutDropsTrianglesStrictlyBelowTheLevel)
{
    struct Row {
        float level;
        float borderZ;
    };
    for (const Row& row : {Row{3.0f, 3.0f}, Row{2.999f, 3.0f}, Row{3.001f, 4.0f}}) {
        // Rings of 40 points at z = 0, 1, ..., 10 (edges of 0.79 along them).
        CObjTriMesh tube = orvena::test::MakeTube(5.0f, 10.0f, 10, 40);
        CObjTriMesh cut;
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.CutBelowLevel(tube, row.level, cut), 0) << row.level;
        float lowest = 1e9f;
        for (const CORVAPt& p : cut.m_vPoints)
            lowest = std::min(lowest, p.z);
        EXPECT_EQ(lowest, row.borderZ) << row.level;
        std::vector<CObjPtCloud*> loops;
        CORVAMeshFunc meshFunc;
        ASSERT_EQ(meshFunc.GetMeshBoundaries(cut, loops, -1), 2) << row.level;
        for (CObjPtCloud* loop : loops) {
            if (loop->m_vPoints[0].z == row.borderZ) {
                EXPECT_LT(loop->GetNumPoints(), 40) << row.level;
                for (const CORVAPt& p : loop->m_vPoints)
                    EXPECT_EQ(p.z, row.borderZ) << row.level;
            }
            delete loop;
        }
    }
}

// The clipping-plane tool may cut an object that an earlier call already
// unified at the same height: its opening lies on the level, and a band of
// zero height would leave degenerate triangles on top of each other.
TEST(CORVACreateModelNew, SecondCallAtTheSameLevel)
{
    constexpr float level = -0.5f;
    for (int secondMode : {-1, 0}) {
        CObjTriMesh model = MakeRaggedDome();
        CObjTriMesh levelObject = LevelPoint(level);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(model, -1, 0.5f, 0, levelObject), 0);
        ASSERT_EQ(creator.UnifyZLevel(model, secondMode, 0.5f, 0, levelObject), 0) << secondMode;
        const auto check = CheckMesh(model);
        EXPECT_TRUE(check.noDegenerate) << secondMode << ": " << check.Describe();
        if (secondMode == -1) {
            const Borders borders = MeasureBorders(model, level);
            EXPECT_EQ(borders.loops, 1);
            EXPECT_EQ(borders.worstOffLevel, 0.0f);
            EXPECT_EQ(MeshSelfIntersects(model), 0);
        } else {
            ExpectValidSolid(model, "closed at the same level");
            ExpectFlatBottom(model, level, "closed at the same level");
        }
    }
}

TEST(CORVACreateModelNew, OverhangFixtureCrossesItselfInProjection)
{
    CObjTriMesh model = MakeDomeWithOverhang();
    CObjPtCloud border;
    CORVACreateModelNew creator;
    ASSERT_EQ(creator.GetLongestBorder(model, border), 0);
    CObjPtCloud clean;
    CORVAPtCloudFunc cloudFunc;
    EXPECT_GT(cloudFunc.RemoveSelfIntersectionLoops2D(border, clean), 0);
    EXPECT_LT(clean.GetNumPoints(), border.GetNumPoints());
}

TEST(CORVACreateModelNew, HollowBaseIsAShellThatMeetsAtTheLevel)
{
    constexpr float level = -0.5f;
    CObjTriMesh closed = MakeRaggedDome();
    CObjTriMesh hollow = closed;
    CObjTriMesh levelObject = LevelPoint(level);
    CORVACreateModelNew creator;
    ASSERT_EQ(creator.UnifyZLevel(closed, 0, 0.5f, 0, levelObject), 0);
    ASSERT_EQ(creator.UnifyZLevel(hollow, 1, 0.5f, 0, levelObject), 0);
    ExpectValidSolid(hollow, "hollow base");

    // The wall's volume is about its area times the thickness: the outer
    // surface of the closed model less its cap (pi · 5² at most), times 0.5.
    double area = 0.0;
    for (size_t t = 0; t < closed.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = closed.m_vTriangles[t];
        const CORVAPt &a = closed.m_vPoints[static_cast<size_t>(tri.i0)],
                      &b = closed.m_vPoints[static_cast<size_t>(tri.i1)],
                      &c = closed.m_vPoints[static_cast<size_t>(tri.i2)];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    const double wall = (area - Pi * 25.0) * 0.5;
    EXPECT_NEAR(SignedVolume(hollow), wall, 0.25 * wall);
    // The walls meet in a ring in the plane of the level.
    ExpectFlatBottom(hollow, level, "hollow base");
}

TEST(CORVACreateModelNew, BasePlateOnlyForSwitchOne)
{
    constexpr float level = -0.5f;
    for (int basePlate : {0, 1, 2, -1}) {
        CObjTriMesh model = MakeRaggedDome();
        CObjTriMesh plane = LevelPlane(level, 16.0f);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(model, 0, 0.5f, basePlate, plane), 0) << basePlate;
        const std::string what = "base plate switch " + std::to_string(basePlate);
        ExpectValidSolid(model, what);
        if (basePlate == 1) {
            EXPECT_NEAR(ZMin(model), level - CORVACreateModelNew::PlateDepth, 1e-4f) << what;
        } else {
            EXPECT_EQ(ZMin(model), level) << what;
        }
    }
}

TEST(CORVACreateModelNew, SmallOpeningIsNeitherFlattenedNorCapped)
{
    // A dome whose rim has 10 points, whatever the mode.
    for (int mode : {-1, 0, 1}) {
        CObjTriMesh dome = orvena::test::MakeHemisphere(80, 10, 5.0f);
        CObjTriMesh level = LevelPoint(-1.0f);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(dome, mode, 0.5f, 0, level), 0) << mode;
        const Borders borders = MeasureBorders(dome, 0.0f);
        EXPECT_EQ(borders.loops, 1) << mode;
        EXPECT_LE(borders.points, CORVACreateModelNew::SmallOpeningPoints) << mode;
        EXPECT_NEAR(ZMin(dome), 0.0f, 1e-5f) << mode;
    }
}

TEST(CORVACreateModelNew, FailsWithTheModelUnchanged)
{
    struct Case {
        const char* name;
        CObjTriMesh model;
        CObjTriMesh level;
    };
    std::vector<Case> cases;
    cases.push_back({"level above the model", MakeRaggedDome(), LevelPoint(6.0f)});
    cases.push_back({"model without triangles", CObjTriMesh(), LevelPoint(0.0f)});
    cases.push_back({"level object without point", MakeRaggedDome(), CObjTriMesh()});
    for (Case& c : cases) {
        for (CORVAMeshTri& tri : c.model.m_vTriangles)
            tri.tag = 7;
        const CObjTriMesh before = c.model;
        CORVACreateModelNew creator;
        EXPECT_EQ(creator.UnifyZLevel(c.model, 0, 0.5f, 0, c.level), -1) << c.name;
        ASSERT_EQ(c.model.GetNumPoints(), before.GetNumPoints()) << c.name;
        ASSERT_EQ(c.model.GetNumTriangles(), before.GetNumTriangles()) << c.name;
        for (size_t v = 0; v < before.m_vPoints.size(); ++v)
            EXPECT_EQ(c.model.m_vPoints[v].z, before.m_vPoints[v].z) << c.name;
        for (size_t t = 0; t < before.m_vTriangles.size(); ++t) {
            EXPECT_EQ(c.model.m_vTriangles[t].i0, before.m_vTriangles[t].i0) << c.name;
            EXPECT_EQ(c.model.m_vTriangles[t].tag, 7) << c.name;
        }
    }
}

// The calls of the tray construction: the block-out of the wax model (mode -1
// two below the level, then mode 0 at it), the material model (mode 0 at
// 0.06 below the level), and the no-go area closed 10 below its lowest point.
// The level is 0.3 below the jaw's lowest point, as the block-out takes it.
TEST(CORVACreateModelNew, TrayCallsOnTheSyntheticJaw)
{
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
    CObjTriMesh copy = jaw;
    const float levelL = ZMin(copy) - 0.3f;
    {
        CObjTriMesh wax = jaw;
        CObjTriMesh below = LevelPoint(levelL - 2.0f);
        CObjTriMesh at = LevelPoint(levelL);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(wax, -1, 0.0f, 0, below), 0);
        const Borders borders = MeasureBorders(wax, levelL - 2.0f);
        EXPECT_EQ(borders.loops, 1);
        EXPECT_EQ(borders.worstOffLevel, 0.0f);
        ASSERT_EQ(creator.UnifyZLevel(wax, 0, 0.0f, 0, at), 0);
        ExpectValidSolid(wax, "wax model");
        ExpectFlatBottom(wax, levelL, "wax model");
    }
    {
        CObjTriMesh material = jaw;
        CObjTriMesh level = LevelPoint(levelL - 0.06f);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(material, 0, 0.0f, 0, level), 0);
        ExpectValidSolid(material, "material model");
        ExpectFlatBottom(material, levelL - 0.06f, "material model");
    }
    {
        // The clipping-plane tool's hollow base on the same jaw, 3 mm up.
        CObjTriMesh hollow = jaw;
        const float z = ZMin(copy) + 3.0f;
        CObjTriMesh level = LevelPoint(z);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(hollow, 1, 0.5f, 0, level), 0);
        ExpectValidSolid(hollow, "hollow jaw");
        ExpectFlatBottom(hollow, z, "hollow jaw");
    }
    {
        CObjTriMesh noGo = MakeDomeWithFlange();
        const float z = ZMin(noGo) - 10.0f;
        CObjTriMesh level = LevelPoint(z);
        CORVACreateModelNew creator;
        ASSERT_EQ(creator.UnifyZLevel(noGo, 0, 0.0f, 0, level), 0);
        ExpectValidSolid(noGo, "no-go area");
        ExpectFlatBottom(noGo, z, "no-go area");
    }
}

}   // namespace

namespace {

// A cone of `columns` columns counter-clockwise seen from above, `rows` rows
// downward, and the tip below, laid out as the root builders hand it over.
CObjPtCloud ConeRings(int columns, int rows)
{
    CObjPtCloud cloud;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const float a = 2.0f * 3.1415927f * static_cast<float>(c) / static_cast<float>(columns);
            const float radius = 4.0f - 0.5f * static_cast<float>(r);
            const float p[3] = {radius * std::cos(a), radius * std::sin(a), -static_cast<float>(r)};
            cloud.m_vPoints.push_back(CORVAPt::At(p));
        }
    const float tip[3] = {0.0f, 0.0f, -static_cast<float>(rows)};
    cloud.m_vPoints.push_back(CORVAPt::At(tip));
    cloud.SetObjectTag(CORVACreateModelNew::RingLayout(columns, rows));
    return cloud;
}

TEST(CORVACreateModelNew, MeshRingsJoinsColumnsIntoAnOutwardTubeClosedAtTheTip)
{
    struct Row {
        int columns, rows;
        int dropPoints;   // taken off the end after the layout was set
        bool meshed;
    };
    for (const Row r : {Row{100, 5, 0, true}, Row{100, 6, 0, true}, Row{3, 1, 0, true}, Row{2, 5, 0, false},
                        Row{100, 5, 1, false}, Row{100, 0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << r.columns << " x " << r.rows << " -" << r.dropPoints);
        CObjPtCloud rings = ConeRings(r.columns, std::max(r.rows, 1));
        if (r.rows == 0)
            rings.SetObjectTag(CORVACreateModelNew::RingLayout(r.columns, 0));
        rings.m_vPoints.resize(rings.m_vPoints.size() - r.dropPoints);
        CObjTriMesh mesh;
        mesh.AddVertex(rings.m_vPoints.front());   // replaced, not appended to
        CORVACreateModelNew creator;
        creator.MeshRings(rings, mesh);
        if (!r.meshed) {
            EXPECT_EQ(mesh.GetNumTriangles(), 0);
            EXPECT_EQ(mesh.GetNumPoints(), 0);
            continue;
        }
        EXPECT_EQ(mesh.GetNumPoints(), r.columns * r.rows + 1);
        EXPECT_EQ(mesh.GetNumTriangles(), r.columns * (2 * (r.rows - 1) + 1));
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.oriented && check.edgeManifold && check.noDegenerate) << check.Describe();
        // Open only along the first rows.
        EXPECT_EQ(check.boundaryEdges, r.columns);
        // Every triangle faces away from the axis or downward.
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            const CORVAPt& p = mesh.m_vPoints[t.i0];
            const CORVAPt& q = mesh.m_vPoints[t.i1];
            const CORVAPt& s = mesh.m_vPoints[t.i2];
            const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
            const float vx = s.x - p.x, vy = s.y - p.y, vz = s.z - p.z;
            const float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
            const float cx = (p.x + q.x + s.x) / 3, cy = (p.y + q.y + s.y) / 3;
            ASSERT_GT(n[0] * cx + n[1] * cy - n[2], 0.0f);
        }
    }
}

}   // namespace

namespace {

CObjPtCloud CircleBorder(int n, float radius, float z)
{
    CObjPtCloud border;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * 3.1415927f * static_cast<float>(i) / static_cast<float>(n);
        const float p[3] = {radius * std::cos(a), radius * std::sin(a), z};
        border.m_vPoints.push_back(CORVAPt::At(p));
    }
    return border;
}

TEST(CORVACreateModelNew, RootRingsLeanByTheAngleAndEndAtTheBasePlane)
{
    struct Row {
        float angle, enlargement;
        int rows;
    };
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    constexpr float kLength = 10.0f, kDistance = 2.0f, kRadius = 3.0f;
    for (const Row r : {Row{0.0f, 0.0f, 5}, Row{0.0f, 0.5f, 6}, Row{5.0f, 0.0f, 5}, Row{5.0f, 0.5f, 6}}) {
        SCOPED_TRACE(testing::Message() << r.angle << " / " << r.enlargement);
        const CObjPtCloud border = CircleBorder(100, kRadius, 0.0f);
        CORVACreateModelNew creator;
        CObjPtCloud directions, ringCloud;
        ASSERT_EQ(creator.ComputeRootDirections(border, axis, r.angle, directions), 0);
        ASSERT_EQ(directions.GetNumPoints(), 100);
        for (int i = 0; i < 100; ++i) {
            const CORVAPt& d = directions.m_vPoints[i];
            const CORVAPt& p = border.m_vPoints[i];
            // Turned by the angle away from straight down, toward the axis;
            // the side normal points outward.
            ASSERT_NEAR(-d.z, std::cos(r.angle * 3.1415927f / 180.0f), 1e-5f);
            ASSERT_LE(d.x * p.x + d.y * p.y, 1e-5f);
            ASSERT_GT(d.nx * p.x + d.ny * p.y, 0.99f * kRadius);
        }
        CObjTriMesh root;
        ASSERT_EQ(creator.BuildRootRings(border, directions, ringCloud, axis, kLength, kDistance, r.enlargement, root),
                  0);
        EXPECT_EQ(root.GetNumPoints(), 100 * r.rows + 1);
        EXPECT_EQ(root.GetNumTriangles(), 100 * (2 * (r.rows - 1) + 1));
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(root);
        EXPECT_TRUE(check.oriented && check.edgeManifold) << check.Describe();
        EXPECT_EQ(check.boundaryEdges, 100);
        ASSERT_EQ(ringCloud.GetNumPoints(), 200);
        const float base = -(kLength - 0.3f);
        const CORVAPt& upper = ringCloud.m_vPoints[0];
        const CORVAPt& lower = ringCloud.m_vPoints[1];
        const float a = r.angle * 3.1415927f / 180.0f;
        EXPECT_NEAR(std::hypot(upper.x, upper.y), kRadius + r.enlargement * std::cos(a) - 1.7f * std::sin(a), 1e-3f);
        if (r.angle == 0.0f) {
            // The flank ends 1 above the base plane, the last flank step on it.
            EXPECT_NEAR(root.m_vPoints[r.rows - 3].z, base + 1.0f, 1e-4f);
            EXPECT_NEAR(lower.z, base, 1e-4f);
            EXPECT_NEAR(upper.z, -1.7f, 1e-5f);
        } else {
            EXPECT_LT(std::hypot(lower.x, lower.y), std::hypot(upper.x, upper.y) - 0.5f);
        }
        // The last row steps back inward by 1, and the tip lies on the axis.
        const CORVAPt& last = root.m_vPoints[r.rows - 1];
        EXPECT_NEAR(std::hypot(lower.x, lower.y) - std::hypot(last.x, last.y), std::cos(a), 1e-3f);
        const CORVAPt& tip = root.m_vPoints.back();
        EXPECT_NEAR(std::hypot(tip.x, tip.y), 0.0f, 1e-4f);
    }
}

}   // namespace

namespace {

TEST(CORVACreateModelNew, ConeAxisFromTheStumpsAxisLineOrZ)
{
    struct Row {
        const char* lineName;
        const char* lineStatus;
        int choice;
        bool tilted;
    };
    for (const Row r :
         {Row{nullptr, nullptr, 0, false}, Row{"Stump 1", "Axis", 0, true}, Row{"Stump 1", "AXIS", 0, true},
          Row{"Stump 1", "Axis", 1, false}, Row{"Stump 1", "Line", 0, false}, Row{"Stump 2", "axis", 0, false}}) {
        SCOPED_TRACE(testing::Message() << (r.lineName ? r.lineName : "-") << " " << r.choice);
        orvena::test::ToolDocument td;
        auto* stump = new CObjTriMesh(orvena::test::MakeSphere(4, 8));
        td.doc.AddObject(nullptr, stump, 1);
        stump->SetName("Stump 1");
        if (r.lineName) {
            auto* line = new CObjLine(0);
            line->SetStartPoint(1.0f, 1.0f, 0.0f);
            line->SetEndPoint(1.0f, 4.0f, 4.0f);
            td.doc.AddObject(nullptr, line, 1);
            line->SetName(r.lineName);
            line->SetStatus(r.lineStatus);
        }
        CORVACreateModelNew creator;
        float axis[3];
        creator.GetConeAxis(*stump, r.choice, axis);
        if (r.tilted) {
            EXPECT_NEAR(axis[1], 0.6f, 1e-6f);
            EXPECT_NEAR(axis[2], 0.8f, 1e-6f);
        } else {
            EXPECT_EQ(axis[2], 1.0f);
            EXPECT_EQ(axis[1], 0.0f);
        }
        EXPECT_EQ(axis[0], 0.0f);
    }
}

TEST(CORVACreateModelNew, RootBorderIsTheSmoothedBorderOf100Points0Point3Below)
{
    const orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    CObjTriMesh stump = scene.stumps[0];
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    CORVACreateModelNew creator;
    CObjPtCloud border, rootBorder;
    ASSERT_EQ(creator.GetRootBorder(stump, axis, border, rootBorder), 0);
    ASSERT_EQ(rootBorder.GetNumPoints(), 100);
    float low = 1e30f, high = -1e30f;
    for (const CORVAPt& p : border.m_vPoints) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
    }
    float rootLow = 1e30f, rootHigh = -1e30f;
    for (const CORVAPt& p : rootBorder.m_vPoints) {
        rootLow = std::min(rootLow, p.z);
        rootHigh = std::max(rootHigh, p.z);
    }
    // Smoothing keeps the ragged border's heights inside its range; the
    // whole line is 0.3 lower.
    EXPECT_GE(rootLow, low - 0.3f - 1e-4f);
    EXPECT_LE(rootHigh, high - 0.3f + 1e-4f);
    EXPECT_LT(rootHigh - rootLow, high - low);
    EXPECT_GT(rootHigh - rootLow, 0.2f);

    CObjTriMesh closed = orvena::test::MakeSphere(6, 12);
    EXPECT_EQ(creator.GetRootBorder(closed, axis, border, rootBorder), -1);
}

}   // namespace

namespace {

// Spike removal: a flat grid loses nothing; a flap on a border edge folded
// back onto the grid goes with the grid triangle it lies on, and nothing else.
TEST(CORVACreateModelNew, RemoveSpikesDeletesFoldedPairsOnly)
{
    CORVACreateModelNew creator;
    CObjTriMesh flat = orvena::test::MakeGrid(6, 6);
    flat.RebuildMeshEdges();
    flat.UpdateNormalsFromAdjacency();
    const size_t flatCount = flat.m_vTriangles.size();
    EXPECT_EQ(creator.RemoveSpikes(flat), 0);
    EXPECT_EQ(flat.m_vTriangles.size(), flatCount);

    CObjTriMesh folded = orvena::test::MakeGrid(6, 6);
    const float flap[3] = {0.5f, 0.5f, 0.01f};
    folded.AddVertex(CORVAPt::At(flap));
    folded.m_vTriangles.emplace_back(1, 0, static_cast<int32_t>(folded.m_vPoints.size() - 1));
    folded.RebuildMeshEdges();
    folded.UpdateNormalsFromAdjacency();
    ASSERT_TRUE(CheckMesh(folded).oriented);
    ASSERT_GT(orvena::test::CountFoldedEdges(folded), 0);
    EXPECT_EQ(creator.RemoveSpikes(folded), 2);
    EXPECT_EQ(folded.m_vTriangles.size(), flatCount - 1);
    EXPECT_EQ(orvena::test::CountFoldedEdges(folded), 0);
    for (const CORVAMeshTri& tri : folded.m_vTriangles) {
        EXPECT_EQ(tri.tag, 0);
        EXPECT_GT(tri.nz, 0.99f);
    }
}

// The drain hole: a closed, outward cylinder of the given radius lying along
// a direction perpendicular to the axis, starting radius + 1.1 above the tip,
// as long as the cap's larger horizontal extent.
TEST(CORVACreateModelNew, HoleCylinderIsClosedAndPlacedSideways)
{
    struct Case {
        float axis[3];
        float tip[3];
        float radius;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2.0f},
        {{0.0f, 0.6f, 0.8f}, {1.0f, -2.0f, 3.0f}, 0.75f},
    };
    CObjTriMesh cap = orvena::test::MakeCube(1.0f);
    for (CORVAPt& p : cap.m_vPoints) {
        p.x *= 12.0f;
        p.y *= 7.0f;
    }
    cap.ComputeBoundingBox();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    cap.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float length = std::max(xmax - xmin, ymax - ymin);
    for (const Case& c : cases) {
        CORVACreateModelNew creator;
        CObjTriMesh cylinder;
        creator.BuildHoleCylinder(cap, c.axis, c.tip, c.radius, cylinder);
        ASSERT_EQ(cylinder.GetNumTriangles(), 400);
        const auto check = CheckMesh(cylinder);
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
        const double volume = SignedVolume(cylinder);
        const double expected = 100.0 * 0.5 * c.radius * c.radius * std::sin(2.0 * Pi / 100.0) * length;
        EXPECT_NEAR(volume, expected, 1e-3 * expected);
        float start[3], side[3];
        CORVACreateModelNew::HoleStart(c.axis, c.tip, c.radius, start);
        CORVACreateModelNew::HoleSide(c.axis, side);
        EXPECT_NEAR(side[0] * c.axis[0] + side[1] * c.axis[1] + side[2] * c.axis[2], 0.0f, 1e-5f);
        EXPECT_NEAR(start[2], c.tip[2] + (c.radius + 1.1f) * c.axis[2], 1e-5f);
        for (const CORVAPt& p : cylinder.m_vPoints) {
            const float v[3] = {p.x - start[0], p.y - start[1], p.z - start[2]};
            const float along = v[0] * side[0] + v[1] * side[1] + v[2] * side[2];
            const float off2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - along * along;
            EXPECT_GE(along, -1e-3f);
            EXPECT_LE(along, length + 1e-3f);
            const float off = std::sqrt(std::max(off2, 0.0f));
            EXPECT_TRUE(std::fabs(off - c.radius) < 1e-3f || off < 1e-3f) << off;
        }
    }
}

// Radius fit against a border point at a given distance from the hole's
// axis: within radius + 0.5 the radius shrinks by half the overlap.
TEST(CORVACreateModelNew, FitHoleRadiusNarrowsByHalfTheOverlap)
{
    struct Case {
        float offset;   // of the border point from the hole's axis, along the main axis
        float radius;
        float expected;
    };
    const Case cases[] = {
        {5.0f, 2.0f, 2.0f},    // far away: unchanged
        {2.0f, 2.0f, 1.75f},   // 0.5 inside radius + 0.5
        {1.0f, 2.0f, 1.25f},   // 1.5 inside
        {2.6f, 2.0f, 2.0f},    // just outside radius + 0.5
        {0.5f, 1.0f, 0.5f},
    };
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const float tip[3] = {0.0f, 0.0f, 0.0f};
    CObjTriMesh cap = orvena::test::MakeCube(10.0f);
    cap.ComputeBoundingBox();
    for (const Case& c : cases) {
        CORVACreateModelNew creator;
        float start[3], side[3];
        CORVACreateModelNew::HoleStart(axis, tip, c.radius, start);
        CORVACreateModelNew::HoleSide(axis, side);
        // A border point halfway along the hole, above its axis.
        const float q[3] = {start[0] + 5.0f * side[0], start[1] + 5.0f * side[1], start[2] + c.offset};
        CObjPtCloud border;
        border.m_vPoints.push_back(CORVAPt::At(q));
        const float farPoint[3] = {-50.0f, -50.0f, 0.0f};
        border.m_vPoints.push_back(CORVAPt::At(farPoint));
        float radius = c.radius;
        creator.FitHoleRadius(cap, border, axis, tip, radius);
        EXPECT_NEAR(radius, c.expected, 1e-4f) << c.offset;
    }
}

// The border loop nearest to a reference loop: two separate grids, the
// reference beside one or the other; a closed mesh has none.
TEST(CORVACreateModelNew, FindNearestBorderPicksTheCloserLoop)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    CObjTriMesh second = orvena::test::MakeGrid(4, 4);
    for (CORVAPt& p : second.m_vPoints)
        p.x += 20.0f;
    mesh.AppendMesh(second);
    mesh.ComputeBoundingBox();
    struct Case {
        float shiftX;
        float expectedCentreX;
    };
    const Case cases[] = {{0.0f, 2.0f}, {20.0f, 22.0f}, {14.0f, 22.0f}, {6.0f, 2.0f}};
    for (const Case& c : cases) {
        CObjPtCloud loop;
        for (int i = 0; i < 40; ++i) {
            const float a = 2.0f * Pi * static_cast<float>(i) / 40.0f;
            const float q[3] = {c.shiftX + 2.0f + 2.5f * std::cos(a), 2.0f + 2.5f * std::sin(a), 0.5f};
            loop.m_vPoints.push_back(CORVAPt::At(q));
        }
        CORVACreateModelNew creator;
        CObjPtCloud out;
        ASSERT_EQ(creator.FindNearestBorder(mesh, loop, out), 0);
        ASSERT_EQ(out.GetNumPoints(), 16);
        float centre = 0.0f;
        for (const CORVAPt& p : out.m_vPoints)
            centre += p.x / 16.0f;
        EXPECT_NEAR(centre, c.expectedCentreX, 1e-4f) << c.shiftX;
    }
    CObjTriMesh closed = orvena::test::MakeSphere(6, 12);
    CObjPtCloud loop, out;
    const float q[3] = {0.0f, 0.0f, 0.0f};
    loop.m_vPoints.push_back(CORVAPt::At(q));
    EXPECT_EQ(CORVACreateModelNew().FindNearestBorder(closed, loop, out), -1);
}

}   // namespace

namespace {

// One cap per manufacturing type on a stump of the synthetic scene: closed and
// oriented, two socket points per root column, the stump untouched; RP adds
// the inner wall (less volume), a drain hole only with a radius.
TEST(CORVACreateModelNew, CreateStumpCapByManufacturingType)
{
    const orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    struct Case {
        const char* name;
        int type;
        float enlargement;
        float holeRadius;
    };
    const Case cases[] = {
        {"milling", CORVACreateModelNew::Milling, 0.5f, 2.0f},
        {"milling, no enlargement", CORVACreateModelNew::Milling, 0.0f, 0.0f},
        {"RP without hole", CORVACreateModelNew::RapidPrototyping, 0.5f, 0.0f},
        {"RP with hole", CORVACreateModelNew::RapidPrototyping, 0.5f, 1.0f},
    };
    double solidVolume = 0.0, hollowVolume = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh stump = scene.stumps[0];
        const size_t stumpTriangles = stump.m_vTriangles.size();
        CORVACreateModelNew creator;
        CObjTriMesh cap;
        CObjPtCloud ring;
        ASSERT_EQ(creator.CreateStumpCap(stump, cap, ring, 10.0f, 5.0f, 2.0f, c.enlargement, 1, c.type, 0.5f,
                                         c.holeRadius),
                  0);
        EXPECT_EQ(stump.m_vTriangles.size(), stumpTriangles);
        EXPECT_EQ(ring.GetNumPoints(), 200);
        const auto check = CheckMesh(cap);
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
        const double volume = SignedVolume(cap);
        EXPECT_GT(volume, 0.0);
        if (c.type == CORVACreateModelNew::Milling)
            solidVolume = std::max(solidVolume, volume);
        else
            EXPECT_LT(volume, 0.8 * solidVolume);
        if (c.type == CORVACreateModelNew::RapidPrototyping && c.holeRadius == 0.0f)
            hollowVolume = volume;
        if (c.holeRadius > 0.0f && c.type == CORVACreateModelNew::RapidPrototyping) {
            EXPECT_LT(volume, hollowVolume - 0.5 * Pi * c.holeRadius * c.holeRadius * 0.5);
        }
    }
    CObjTriMesh closed = orvena::test::MakeSphere(6, 12);
    CObjTriMesh cap;
    CObjPtCloud ring;
    EXPECT_EQ(CORVACreateModelNew().CreateStumpCap(closed, cap, ring, 10.0f, 5.0f, 2.0f, 0.5f, 1, 0, 0.5f, 2.0f), -1);
}

}   // namespace

namespace {

int CountParts(const CObjTriMesh& mesh)
{
    std::vector<int> parent(mesh.m_vPoints.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    std::function<int(int)> find = [&](int v) { return parent[v] == v ? v : parent[v] = find(parent[v]); };
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        parent[find(t.i1)] = find(t.i0);
        parent[find(t.i2)] = find(t.i0);
    }
    std::vector<bool> used(parent.size(), false), root(parent.size(), false);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        used[t.i0] = used[t.i1] = used[t.i2] = true;
    int parts = 0;
    for (size_t i = 0; i < parent.size(); ++i)
        if (used[i] && !root[find(static_cast<int>(i))]) {
            root[find(static_cast<int>(i))] = true;
            ++parts;
        }
    return parts;
}

bool HasVertexNear(const CObjTriMesh& mesh, const float* q, float tolerance)
{
    for (const CORVAPt& p : mesh.m_vPoints)
        if (std::fabs(p.x - q[0]) < tolerance && std::fabs(p.y - q[1]) < tolerance && std::fabs(p.z - q[2]) < tolerance)
            return true;
    return false;
}

struct JawScene {
    orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    std::vector<CObjPtCloud> rings;
    JawScene()
    {
        for (CObjTriMesh& stump : scene.stumps) {
            CObjTriMesh cap;
            rings.emplace_back();
            CORVACreateModelNew().CreateStumpCap(stump, cap, rings.back(), 10.0f, 5.0f, 2.0f, 0.5f, 1,
                                                 CORVACreateModelNew::Milling, 0.5f, 0.0f);
        }
    }
};

// The jaw model of the scene: one part with a socket per stump whose floor
// lies at the roots' lower socket points; the jaw itself stays unchanged.
TEST(CORVACreateModelNew, JawModelHasOneSocketPerStumpAndStaysOnePart)
{
    JawScene s;
    ASSERT_EQ(s.rings.size(), 2u);
    CObjTriMesh jaw = s.scene.jaw;
    const size_t jawTriangles = jaw.m_vTriangles.size();
    CObjTriMesh jawModel;
    ASSERT_EQ(CORVACreateModelNew().CreateJawModel(jaw, jawModel, s.rings), 0);
    EXPECT_EQ(jaw.m_vTriangles.size(), jawTriangles);
    EXPECT_EQ(CountParts(jawModel), 1);
    const auto check = CheckMesh(jawModel);
    EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
    for (const CObjPtCloud& ring : s.rings) {
        float tip[3] = {0.0f, 0.0f, 0.0f};
        const int columns = ring.GetNumPoints() / 2;
        for (int k = 0; k < columns; ++k) {
            const CORVAPt& w = ring.m_vPoints[static_cast<size_t>(2 * k + 1)];
            tip[0] += w.x / columns;
            tip[1] += w.y / columns;
            tip[2] += w.z / columns;
            const float lower[3] = {w.x, w.y, w.z};
            if (k % 25 == 0) {
                EXPECT_TRUE(HasVertexNear(jawModel, lower, 1e-4f)) << k;
            }
        }
        EXPECT_TRUE(HasVertexNear(jawModel, tip, 1e-4f));
    }
}

// Openings with missed rays: a column without a hit keeps its upper socket
// point, the others start 0.3 below their hit; the pairing never shifts.
TEST(CORVACreateModelNew, SocketKeepsTheRingPointOfAMissedColumn)
{
    JawScene s;
    CObjTriMesh cut = s.scene.jaw;
    CObjPtCloud opening;
    CObjPtCloud& ring = s.rings[0];
    ASSERT_EQ(CORVACreateModelNew().CutStumpOpening(cut, ring, opening, cut.GetAverageEdgeLength()), 0);
    // Rays along the steep flank may pass the jaw: the scene already misses some.
    ASSERT_GT(opening.GetNumPoints(), 90);
    auto hitOf = [&](int k) -> const CORVAPt* {
        for (const CORVAPt& p : opening.m_vPoints)
            if (p.tag == k)
                return &p;
        return nullptr;
    };
    const std::vector<std::vector<int>> missedRows = {{}, {5}, {0, 99}, {40, 41, 42}};
    for (const std::vector<int>& missed : missedRows) {
        CObjPtCloud partial;
        for (const CORVAPt& p : opening.m_vPoints)
            if (std::find(missed.begin(), missed.end(), p.tag) == missed.end())
                partial.m_vPoints.push_back(p);
        CObjTriMesh jawModel = cut;
        ASSERT_EQ(CORVACreateModelNew().BuildSocket(jawModel, ring, partial), 0) << missed.size();
        for (int k = 0; k < 100; ++k) {
            const CORVAPt& u = ring.m_vPoints[static_cast<size_t>(2 * k)];
            const CORVAPt& w = ring.m_vPoints[static_cast<size_t>(2 * k + 1)];
            float expected[3] = {u.x, u.y, u.z};
            const CORVAPt* hit = hitOf(k);
            if (hit && std::find(missed.begin(), missed.end(), k) == missed.end()) {
                float d[3] = {u.x - w.x, u.y - w.y, u.z - w.z};
                const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const CORVAPt& o = *hit;
                for (int e = 0; e < 3; ++e)
                    expected[e] = (&o.x)[e] - 0.3f * d[e] / l;
            }
            EXPECT_TRUE(HasVertexNear(jawModel, expected, 1e-4f)) << "column " << k;
        }
        EXPECT_EQ(CountParts(jawModel), 1);
    }
}

}   // namespace
