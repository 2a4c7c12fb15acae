#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SelfIntersection.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayResultChecks.h"
#include "tray/core/CCastRetentionArea.h"

namespace {

using namespace orvena::test;

// Vertex indices of a body: the near disc's centre and rim, the far disc's.
constexpr int NearCentre = 400;
constexpr int FarFirst = 401;
constexpr int FarCentre = 801;

void ExpectClosedSolid(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(mesh), 0.0);
}

// A closed slab [0, 10]² x [z0, z0 + thickness] with faces split into grids
// of 40 x 40 (vertex normals inside a face are the face's; edges of 0.25 on
// top, about what the tray's surfaces have).
CObjTriMesh Slab(float z0, float thickness)
{
    CObjTriMesh slab = MakeNoisyCube(40, 10.0f, 0.0f);
    for (CORVAPt& p : slab.m_vPoints)
        p.z = z0 + p.z * thickness / 10.0f;
    slab.UpdateNormals();
    slab.ComputeBoundingBox();
    return slab;
}

float Length(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

float DistanceToLine(const CORVAPt& p, const float* origin, const float* unit)
{
    const float d[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
    const float t = d[0] * unit[0] + d[1] * unit[1] + d[2] * unit[2];
    const float e[3] = {d[0] - t * unit[0], d[1] - t * unit[1], d[2] - t * unit[2]};
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

// A preview of flat circular elements on the slab's top at the points (x, y),
// as the retention area tool builds it.
CObjTriMesh Preview(CCastRetentionArea& builder, CObjTriMesh& tray, const std::vector<std::array<float, 2>>& at,
                    float radius, float depth)
{
    CObjTriMesh preview;
    for (const auto& xy : at) {
        const float p[3] = {xy[0], xy[1], 30.0f}, down[3] = {0.0f, 0.0f, -1.0f};
        builder.PlaceCircularElement(tray, CORVAPt::At(p, 0, down), depth, radius, radius, 0, preview, nullptr);
    }
    preview.ComputeBoundingBox();
    preview.UpdateNormals();
    return preview;
}

class CCastRetentionAreaBodies : public ::testing::Test {
protected:
    MonitorCapture log;
    CCastRetentionArea builder;
};

struct ChannelCase {
    const char* what;
    bool openWall;   // a single surface: every ray leaves through it once
    float nearRadius, farRadius;
    float length;   // between the disc centres
};

TEST_F(CCastRetentionAreaBodies, AChannelReachesPointOneBeyondBothCrossingsOfTheWall)
{
    const std::vector<ChannelCase> cases = {
        {"straight through a wall of 2", false, 0.5f, 0.5f, 2.2f},
        {"truncated cone", false, 0.5f, 0.8f, 2.2f},
        {"one exit only", true, 0.5f, 0.5f, 0.2f},
    };
    for (const ChannelCase& c : cases) {
        CObjTriMesh wall;
        if (c.openWall) {
            wall = MakeGrid(10, 10);
            for (CORVAPt& p : wall.m_vPoints)
                p.z = 1.0f;
            wall.UpdateNormals();
            wall.ComputeBoundingBox();
        } else {
            wall = Slab(-1.0f, 2.0f);
        }
        for (CORVAMeshTri& t : wall.m_vTriangles)
            t.tag = 7;
        const float point[3] = {5.0f, 5.0f, 4.0f}, down[3] = {0.0f, 0.0f, -1.0f};
        CObjTriMesh body;
        ASSERT_EQ(builder.BuildBodyOnMesh(wall, point, down, c.nearRadius, c.farRadius, 5.0f, body), 0) << c.what;
        ASSERT_EQ(body.GetNumPoints(), 802 + 18 * 100) << c.what;
        ExpectClosedSolid(body);
        EXPECT_NEAR(body.m_vPoints[NearCentre].z, 1.1f, 1e-4f) << c.what;
        EXPECT_NEAR(Length(body.m_vPoints[NearCentre], body.m_vPoints[FarCentre]), c.length, 1e-4f) << c.what;
        // The rims move 0.1 along the body's side line, outward where it widens.
        const float spread = c.farRadius - c.nearRadius;
        const float slant = c.openWall ? 0.0f : 0.1f * spread / std::hypot(spread, 2.0f);
        EXPECT_NEAR(std::hypot(body.m_vPoints[0].x - 5.0f, body.m_vPoints[0].y - 5.0f), c.nearRadius - slant, 1e-4f)
            << c.what;
        if (!c.openWall) {
            EXPECT_NEAR(std::hypot(body.m_vPoints[FarFirst].x - 5.0f, body.m_vPoints[FarFirst].y - 5.0f),
                        c.farRadius + slant, 1e-4f)
                << c.what;
        }
        EXPECT_EQ(MeshSelfIntersects(body), 0) << c.what;
        for (const CORVAMeshTri& t : wall.m_vTriangles)
            ASSERT_EQ(t.tag, 0);
    }
}

TEST_F(CCastRetentionAreaBodies, AChannelThroughADomeWithADipRunsAlongItsDirectionWithHalfTheDiameter)
{
    const DomeShellSize size;
    CObjTriMesh dome = MakeDomeShellWithDip(size);
    ASSERT_TRUE(CheckMesh(dome).closed);
    // Into the dip, tilted against the vertical.
    float direction[3] = {-0.25f, 0.1f, -1.0f};
    const float norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + 1.0f);
    for (float& v : direction)
        v /= norm;
    const float point[3] = {size.dipX + 2.0f, size.dipY - 0.8f, 15.0f};
    const float diameter = 1.2f;
    CObjTriMesh body;
    ASSERT_EQ(builder.BuildBodyOnMesh(dome, point, direction, diameter / 2, diameter / 2, 10.0f, body), 0);
    ExpectClosedSolid(body);
    EXPECT_EQ(MeshSelfIntersects(body), 0);
    // Rim, rings and far rim all lie on the cylinder of the axis through the
    // point along the direction.
    for (int i = 0; i < body.GetNumPoints(); ++i) {
        const bool rim = i < 100 || (i >= FarFirst && i < FarFirst + 100) || i >= 802;
        const float r = DistanceToLine(body.m_vPoints[static_cast<size_t>(i)], point, direction);
        if (rim) {
            ASSERT_NEAR(r, diameter / 2, 2e-4f) << i;
        } else {
            ASSERT_LT(r, diameter / 2 + 2e-4f) << i;
        }
    }
    // The ends lie outside the wall, beyond where the axis enters and leaves.
    CObjPtCloud hits;
    dome.IntersectRay(point, direction, hits);
    ASSERT_GE(hits.GetNumPoints(), 2);
    const float enter = Length(CORVAPt::At(point), hits.m_vPoints[0]);
    const float leave = Length(CORVAPt::At(point), hits.m_vPoints[1]);
    const float nearAt = Length(CORVAPt::At(point), body.m_vPoints[NearCentre]);
    const float farAt = Length(CORVAPt::At(point), body.m_vPoints[FarCentre]);
    EXPECT_LE(nearAt, enter - 0.1f + 1e-4f);
    EXPECT_GE(farAt, leave + 0.1f - 1e-4f);
    EXPECT_LT(farAt - nearAt, leave - enter + 1.0f);
}

TEST_F(CCastRetentionAreaBodies, ConesSpanFromTheirHeightOutsideToPointTwoInsideAndJoinTheTray)
{
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    CObjTriMesh preview = Preview(builder, tray, {{3.0f, 3.0f}, {7.0f, 7.0f}}, 0.6f, 0.3f);
    const double trayVolume = SignedVolume(tray);
    CObjTriMesh result;
    ASSERT_EQ(builder.BuildConeArea(tray, preview, 1.5f, result), 0);
    ExpectClosedSolid(result);
    EXPECT_EQ(MeshSelfIntersects(result), 0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    result.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmax, 2.0f + 1.5f, 0.02f);
    // Two cones of base radius 0.6, 1.5 above the tray.
    const double r1 = 0.6, r0 = 0.6 * (1.0 - 0.49 * 1.5 / 1.7);
    const double cone = M_PI * 1.5 / 3.0 * (r1 * r1 + r1 * r0 + r0 * r0);
    EXPECT_NEAR(SignedVolume(result) - trayVolume, 2.0 * cone, 0.1 * cone);
    EXPECT_NE(log.Text().find("*** Parts: 2\n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Parts1: Rad: 0.6"), std::string::npos);
    EXPECT_NE(log.Text().find("Parts0: Len: 0.3"), std::string::npos);
}

TEST_F(CCastRetentionAreaBodies, AConeAreaThatFailsLeavesTheLoggingSwitchAsItWas)
{
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    CObjTriMesh preview = Preview(builder, tray, {{3.0f, 3.0f}}, 0.6f, 0.3f);
    // Moved off the tray: the centre ray misses and no cone is left to add.
    for (CORVAPt& p : preview.m_vPoints)
        p.x += 40.0f;
    preview.ComputeBoundingBox();
    for (bool logging : {true, false}) {
        GetMonitor()->m_bLogging = logging;
        log.Clear();
        CObjTriMesh result;
        EXPECT_EQ(builder.BuildConeArea(tray, preview, 1.0f, result), -1);
        EXPECT_EQ(GetMonitor()->m_bLogging, logging);
        EXPECT_EQ(log.Text().find("Len:"), std::string::npos);
        EXPECT_NE(log.Text().find("Parts0: Rad:"), std::string::npos);
    }
    GetMonitor()->m_bLogging = true;
}

TEST_F(CCastRetentionAreaBodies, AHoleAreaCutsItsChannelsOutOfTheTray)
{
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    CObjTriMesh preview = Preview(builder, tray, {{3.0f, 3.0f}, {6.5f, 6.0f}}, 0.5f, 0.0f);
    GetMonitor()->m_bLogging = false;
    CObjTriMesh result;
    // Built twice: each stage's stopwatch runs within the second build,
    // though logging was off.
    ASSERT_EQ(builder.BuildHoleArea(tray, preview, 1.5f, result), 0);
    log.Clear();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(builder.BuildHoleArea(tray, preview, 1.5f, result), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(GetMonitor()->m_bLogging);
    for (const char* stage : {"Calculating cyls: ", "Difference: ", "DoSmoothIntersections: "}) {
        const size_t at = log.Text().find(stage);
        ASSERT_NE(at, std::string::npos) << stage;
        EXPECT_LE(std::atof(log.Text().c_str() + at + std::strlen(stage)), seconds + 0.01) << stage;
    }
    GetMonitor()->m_bLogging = true;
    ExpectClosedSolid(result);
    EXPECT_EQ(MeshSelfIntersects(result), 0);
    // Two holes widening from radius 0.5 to 0.75 through the wall of 2; the
    // voxels and the smoothed seams widen them a little.
    const double hole = M_PI * 2.0 / 3.0 * (0.25 + 0.375 + 0.5625);
    EXPECT_GT(SignedVolume(tray) - SignedVolume(result), 2.0 * hole);
    EXPECT_LT(SignedVolume(tray) - SignedVolume(result), 3.0 * hole);
    // The axes are free of material.
    result.ComputeBoundingBox();
    result.BuildMeshGrid(result.GetAverageEdgeLength());
    for (const auto& xy : {std::array<float, 2>{3.0f, 3.0f}, std::array<float, 2>{6.5f, 6.0f}}) {
        const float from[3] = {xy[0], xy[1], 5.0f}, down[3] = {0.0f, 0.0f, -1.0f};
        CObjPtCloud hits;
        result.IntersectRay(from, down, hits);
        EXPECT_EQ(hits.GetNumPoints(), 0);
    }
    EXPECT_NE(log.Text().find("Calculating cyls"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("DoSmoothIntersections"), std::string::npos);
}

TEST_F(CCastRetentionAreaBodies, StraightBodiesUnitedByMeshBooleansAreCutOutToo)
{
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    CObjTriMesh preview = Preview(builder, tray, {{3.0f, 3.0f}, {3.6f, 3.2f}, {7.0f, 7.0f}}, 0.5f, 0.0f);
    CObjTriMesh result;
    ASSERT_EQ(builder.BuildCylinderAreaByBooleans(tray, preview, result), 0);
    ExpectClosedSolid(result);
    EXPECT_EQ(MeshSelfIntersects(result), 0);
    EXPECT_LT(SignedVolume(result), SignedVolume(tray) - 2.0 * M_PI * 0.25 * 2.0);
}

TEST_F(CCastRetentionAreaBodies, ASingleHoleGoesThroughTheTray)
{
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    const double before = SignedVolume(tray);
    const float point[3] = {5.0f, 5.0f, 3.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    ASSERT_EQ(builder.CutHoles(tray, point, down, 0.6f, 0.6f), 0);
    ExpectClosedSolid(tray);
    EXPECT_EQ(MeshSelfIntersects(tray), 0);
    // At least the channel's cross-section through the wall of 2; the
    // smoothed seam rounds the rims off a little.
    EXPECT_GT(before - SignedVolume(tray), M_PI * 0.36 * 2.0 - 0.05);
    EXPECT_LT(before - SignedVolume(tray), M_PI * 0.36 * 2.0 * 1.4);
}

// A mesh kept as a fixture file beside the tests.
CObjTriMesh ReadFixtureMesh(const std::string& name)
{
    return ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/" + name);
}

// Pieces of merged trays of orders: the triangles within 3 mm of the axis of
// a hole clicked on them, each open where it was cut from its tray, with the
// hole that once left a flaw there.
struct HoleFixtureRow {
    const char* name;
    const char* file;
    int triangles;
    float point[3], direction[3];
};
constexpr HoleFixtureRow kHoleFixtureRows[] = {
    // The hole along the view grazes the steep side of the wall. There the
    // seam smoothing sewed in tiny triangles folded through each other, and
    // the repair's patch over them closed an edge a third time: the cut tray
    // had a non-manifold, misoriented edge.
    {"GrazingASteepWall",
     "hole-grazing-tray-wall.obj",
     3266,
     {-14.3375769f, 15.7803288f, 32.0638885f},
     // Along the wall the hole grazes, the seam also left a knife edge
     // (71 vertices under 0.45 mm, the thinnest 0.07 mm).
     {0.00433433428f, 0.174134791f, -0.984712303f}},
    // An upper jaw with an implant post; the hole runs obliquely through the
    // wall beside the post. The Boolean's seam round the hole left 71
    // needles and caps.
    {"ObliqueBesideAnImplantPost",
     "hole-oblique-beside-post.obj",
     4196,
     {-18.051487f, 19.1580963f, 39.3748665f},
     {0.118348502f, 0.214010417f, -0.969635606f}},
    // An upper dentate jaw, 3 mm beside another hole. The smoothed seam
    // round the hole left pockets down to 0.026 mm of material at 57
    // vertices.
    {"BesideAnotherHole",
     "hole-beside-hole-pocket.obj",
     2575,
     {-20.0611534f, 19.380703f, 38.3343201f},
     {0.0916152075f, 0.204808131f, -0.974505126f}},
};

void PrintTo(const HoleFixtureRow& row, std::ostream* os) { *os << row.name; }

class CCastRetentionAreaHoleFixture : public ::testing::TestWithParam<HoleFixtureRow> {
protected:
    MonitorCapture log;
    CCastRetentionArea builder;
};

// The cut adds no border and leaves every edge with two triangles running
// opposite ways, no needle, fold, crossing or thin pocket, and the hole's
// axis free of material.
TEST_P(CCastRetentionAreaHoleFixture, TheCutLeavesASoundOpenSurfaceAndAFreeAxis)
{
    const HoleFixtureRow& row = GetParam();
    CObjTriMesh wall = ReadFixtureMesh(row.file);
    ASSERT_EQ(wall.GetNumTriangles(), row.triangles);
    const MeshCheck before = CheckMesh(wall);
    ASSERT_TRUE(before.edgeManifold && before.oriented) << before.Describe();
    const double volumeBefore = SignedVolume(wall);
    ASSERT_EQ(builder.CutHoles(wall, row.point, row.direction, 0.75f, 0.75f), 0);
    const MeshCheck after = CheckMesh(wall);
    EXPECT_TRUE(after.indicesInRange && after.edgeManifold && after.vertexManifold && after.oriented)
        << after.Describe();
    EXPECT_EQ(after.boundaryEdges, before.boundaryEdges);
    EXPECT_EQ(MeshSelfIntersects(wall), 0);
    EXPECT_NE(SignedVolume(wall), volumeBefore) << "the hole is cut";
    const DegenerateFigures degenerate = DegenerateTriangles(wall);
    EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
    const ThicknessFigures thickness = ThinnestPiece(wall);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    EXPECT_EQ(FoldedEdges(wall).count, 0);
    wall.ComputeBoundingBox();
    wall.BuildMeshGrid(wall.GetAverageEdgeLength());
    CObjPtCloud hits;
    wall.IntersectRay(row.point, row.direction, hits);
    EXPECT_EQ(hits.GetNumPoints(), 0);
}

INSTANTIATE_TEST_SUITE_P(Holes, CCastRetentionAreaHoleFixture, ::testing::ValuesIn(kHoleFixtureRows),
                         [](const ::testing::TestParamInfo<HoleFixtureRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CCastRetentionAreaBodies, AStopRunsFromTheSecondMeshToTheFirstAndIsTrimmedByIt)
{
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    CObjTriMesh model = Slab(-3.0f, 2.0f);
    const float point[3] = {5.0f, 5.0f, -1.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh peg;
    ASSERT_EQ(builder.BuildStopBody(tray, model, point, up, 0.5f, 10.0f, peg), 0);
    ExpectClosedSolid(peg);
    EXPECT_NEAR(peg.m_vPoints[NearCentre].z, -1.1f, 1e-4f);
    EXPECT_NEAR(peg.m_vPoints[FarCentre].z, 0.1f, 1e-4f);

    // The stop stands on the first mesh (lifted off it a little) and reaches
    // 0.1 into the second.
    CObjTriMesh stop;
    ASSERT_EQ(builder.CutHolePattern(tray, model, point, up, 0.5f, stop), 0);
    ExpectClosedSolid(stop);
    EXPECT_EQ(MeshSelfIntersects(stop), 0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    stop.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmin, -1.1f, 1e-3f);
    EXPECT_NEAR(zmax, -CCastRetentionArea::StopLift, 1e-3f);
    EXPECT_NEAR(xmax - xmin, 1.0f, 0.1f);
    EXPECT_NEAR(ymax - ymin, 1.0f, 0.1f);

    // Without the first mesh in its way the peg ends 10 beyond the disc.
    CObjTriMesh aside = Slab(0.0f, 2.0f);
    for (CORVAPt& p : aside.m_vPoints)
        p.x += 40.0f;
    aside.ComputeBoundingBox();
    ASSERT_EQ(builder.BuildStopBody(aside, model, point, up, 0.5f, 10.0f, peg), 0);
    EXPECT_NEAR(peg.m_vPoints[FarCentre].z, 9.0f, 1e-4f);
    EXPECT_NEAR(peg.m_vPoints[NearCentre].z, -1.1f, 1e-4f);
}

// A stop between a model (top at z = 0) and a tray whose inner side lies
// `gap` over it. Over a real spacer it stands StopLift off the model and
// reaches 0.1 into the tray; over a gap thinner than a Boolean joins cleanly
// (a zero spacer, the tray's inner side on the model or a few hundredths off
// it) a bottom off the model would stand out of the tray as a sliver, so the
// stop stands StopLift inside the tray, within its wall.
struct StopGapRow {
    const char* name;
    float gap;
    // The stop's bottom and top (z).
    float bottom;
    float top;
};
constexpr StopGapRow kStopGapRows[] = {
    {"OnTheModel", 0.0f, CCastRetentionArea::StopLift, 0.1f},
    {"ThreeHundredthsOff", 0.03f, 0.03f + CCastRetentionArea::StopLift, 0.13f},
    {"OverASpacer", 0.5f, CCastRetentionArea::StopLift, 0.6f},
};

class CCastRetentionAreaStopGap : public ::testing::TestWithParam<StopGapRow> {};

TEST_P(CCastRetentionAreaStopGap, TheStopStandsOnTheModelOrWithinTheTrayWall)
{
    const StopGapRow& row = GetParam();
    CCastRetentionArea builder;
    CObjTriMesh model = Slab(-2.0f, 2.0f);
    CObjTriMesh tray = Slab(row.gap, 2.0f);
    const float point[3] = {5.1f, 4.9f, 3.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    CObjTriMesh stop;
    ASSERT_EQ(builder.CutHolePattern(model, tray, point, down, 1.0f, stop), 0);
    ExpectClosedSolid(stop);
    EXPECT_EQ(MeshSelfIntersects(stop), 0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    stop.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmin, row.bottom, 1e-3f);
    EXPECT_NEAR(zmax, row.top, 1e-3f);
    // The whole triangles (edges of 0.25) within the radius of 1.
    EXPECT_GT(xmax - xmin, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Gaps, CCastRetentionAreaStopGap, ::testing::ValuesIn(kStopGapRows),
                         [](const ::testing::TestParamInfo<StopGapRow>& info) { return std::string(info.param.name); });

// A stop wider than the rounded tip it stands on (an incisal edge seen from
// above): a peg along the view, cut by the tip, ends in a knife edge where
// the tip's side runs steep to the view. The stop is a solid of the gap's
// height everywhere over the tip within its radius.
TEST_F(CCastRetentionAreaBodies, AStopOverASteepTipKeepsTheGapsThicknessToItsRim)
{
    CObjTriMesh tip = MakeIcosphere(3, 1.0f);
    CObjTriMesh tray = MakeIcosphere(4, 1.5f);
    const float point[3] = {0.0f, 0.0f, 3.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    constexpr float radius = 1.2f;
    CObjTriMesh stop;
    ASSERT_EQ(builder.CutHolePattern(tip, tray, point, down, radius, stop), 0);
    ExpectClosedSolid(stop);
    EXPECT_EQ(MeshSelfIntersects(stop), 0);
    const FoldFigures folds = FoldedEdges(stop);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
    // Gap 0.5, 0.1 into the tray, StopLift off the tip.
    const ThicknessFigures thickness = ThinnestPiece(stop);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    const float top[3] = {0.0f, 0.0f, 1.0f};
    for (const CORVAPt& p : stop.m_vPoints) {
        const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        ASSERT_GT(r, 1.0f + 0.5f * CCastRetentionArea::StopLift) << p.x << " " << p.y << " " << p.z;
        ASSERT_LT(r, 1.5f + 0.1f + 0.02f) << p.x << " " << p.y << " " << p.z;
        // Within the radius of the tip's top, as the tip's surface runs.
        const float q[3] = {p.x / r - top[0], p.y / r - top[1], p.z / r - top[2]};
        ASSERT_LT(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), radius + 0.05f);
    }
}

// A stop on a cusp whose curvature grows towards its flanks (a flattened
// ball): the smoothed normals the walls follow stand steeper than the
// surface at the stop's rim, and a bottom along the surface met such a wall
// in an edge sharper than a right angle, which the merged tray kept as thin
// material at the stop. No edge of the stop is sharper than a right angle.
TEST_F(CCastRetentionAreaBodies, AStopOnACuspMeetsItsWallsAtARightAngleOrBlunter)
{
    CObjTriMesh cusp = MakeIcosphere(5, 1.0f);
    CObjTriMesh tray = MakeIcosphere(5, 1.0f);
    for (CObjTriMesh* mesh : {&cusp, &tray}) {
        const float grow = mesh == &tray ? 0.5f : 0.0f;
        for (CORVAPt& p : mesh->m_vPoints) {
            p.x *= 2.5f + grow;
            p.y *= 2.5f + grow;
            p.z *= 1.0f + grow;
        }
        mesh->ComputeBoundingBox();
        mesh->UpdateNormals();
    }
    const float point[3] = {0.0f, 0.0f, 3.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    CObjTriMesh stop;
    ASSERT_EQ(builder.CutHolePattern(cusp, tray, point, down, 1.8f, stop), 0);
    ExpectClosedSolid(stop);
    EXPECT_EQ(MeshSelfIntersects(stop), 0);
    // Each edge's two triangles: their normals at most a right angle apart.
    std::map<std::pair<int, int>, std::vector<size_t>> edges;
    for (size_t t = 0; t < stop.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = stop.m_vTriangles[t];
        const int c[3] = {tri.i0, tri.i1, tri.i2};
        for (int k = 0; k < 3; ++k)
            edges[{std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3])}].push_back(t);
    }
    const auto normalOf = [&stop](size_t t) {
        const CORVAMeshTri& tri = stop.m_vTriangles[t];
        const CORVAPt &a = stop.m_vPoints[static_cast<size_t>(tri.i0)],
                      &b = stop.m_vPoints[static_cast<size_t>(tri.i1)],
                      &c = stop.m_vPoints[static_cast<size_t>(tri.i2)];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        std::array<double, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& x : n)
            x /= length > 0.0 ? length : 1.0;
        return n;
    };
    double sharpest = 1.0;
    for (const auto& [edge, triangles] : edges) {
        ASSERT_EQ(triangles.size(), 2u);
        const auto n1 = normalOf(triangles[0]), n2 = normalOf(triangles[1]);
        sharpest = std::min(sharpest, n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2]);
    }
    // cos 91°.
    EXPECT_GT(sharpest, -0.0175) << "the sharpest edge's normals are " << std::acos(sharpest) * 180.0 / 3.14159265
                                 << "° apart";
}

TEST_F(CCastRetentionAreaBodies, AHoleThroughTheDomeWithADipLeavesItsAxisFreeWithinHalfTheDiameter)
{
    const DomeShellSize size;
    CObjTriMesh dome = MakeDomeShellWithDip(size);
    const double before = SignedVolume(dome);
    float direction[3] = {-0.2f, 0.0f, -1.0f};
    const float norm = std::hypot(direction[0], direction[2]);
    direction[0] /= norm;
    direction[2] /= norm;
    const float point[3] = {size.dipX + 2.0f, size.dipY, 15.0f};
    const float diameter = 1.6f;
    ASSERT_EQ(builder.CutHoles(dome, point, direction, diameter / 2, diameter / 2), 0);
    ExpectClosedSolid(dome);
    EXPECT_EQ(MeshSelfIntersects(dome), 0);
    EXPECT_LT(SignedVolume(dome), before - M_PI * 0.64 * size.thickness * 0.9);
    // Lines parallel to the axis within D/2 - 0.2 of it meet no material: the
    // difference itself leaves the channel's full width, the seam smoothing
    // reduces its wall to a coarser polygon whose chords reach up to about
    // 0.1 into it.
    float side[3] = {direction[2], 0.0f, -direction[0]};
    const float other[3] = {0.0f, 1.0f, 0.0f};
    dome.ComputeBoundingBox();
    dome.BuildMeshGrid(dome.GetAverageEdgeLength());
    for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) / 16.0f * 2.0f * static_cast<float>(M_PI);
        const float r = diameter / 2 - 0.2f;
        float from[3];
        for (int i = 0; i < 3; ++i)
            from[i] = point[i] + r * (std::cos(a) * side[i] + std::sin(a) * other[i]);
        CObjPtCloud hits;
        dome.IntersectRay(from, direction, hits);
        EXPECT_EQ(hits.GetNumPoints(), 0) << "line " << k;
    }
}

TEST(CCastRetentionAreaNoGo, AHoleKeepsTheBeadingNoGoZoneOfTheDocument)
{
    ToolDocument td;
    // The zone covers the upper half of the wall around the hole.
    auto noGo = std::make_unique<CObjTriMesh>(MakeBox(4.0f, 4.0f, 1.0f, 6.0f, 6.0f, 3.0f));
    CORVAObject* zone = noGo.get();
    td.doc.AddObject(nullptr, noGo.release(), 0);
    zone->SetName("BeadingNoGo");
    CCastRetentionArea builder;
    CObjTriMesh tray = Slab(0.0f, 2.0f);
    const double before = SignedVolume(tray);
    const float point[3] = {5.0f, 5.0f, 3.0f}, down[3] = {0.0f, 0.0f, -1.0f};
    ASSERT_EQ(builder.CutHoles(tray, point, down, 0.6f, 0.6f), 0);
    ExpectClosedSolid(tray);
    // A blind hole from below, up to the zone's floor at 1.
    EXPECT_NEAR(before - SignedVolume(tray), M_PI * 0.36, 0.25 * M_PI * 0.36);
    tray.ComputeBoundingBox();
    tray.BuildMeshGrid(tray.GetAverageEdgeLength());
    CObjPtCloud hits;
    tray.IntersectRay(point, down, hits);
    ASSERT_GE(hits.GetNumPoints(), 2);
    EXPECT_NEAR(hits.m_vPoints[0].z, 2.0f, 1e-4f);
    EXPECT_NEAR(hits.m_vPoints[1].z, 1.0f, 0.05f);
}

}   // namespace
