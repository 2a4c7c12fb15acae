// Cutting offset surfaces back at the source's border: the spacer of a tray
// (an open dome and a small jaw offset outwards, with and without an insertion
// direction), the ring between the two loops of a tube, the foot points of the
// border loop and their rules, the insertion-direction and tilt corrections of
// the loop normals, closed sources, failures, progress and Escape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <omp.h>

#include "core/CCancelException.h"
#include "core/CORVAAfxObject.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"
#include "volume/booleans/CORVAOffset.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::LogCapture;
using orvena::test::MakeHemisphere;
using orvena::test::MakeIcosphere;
using orvena::test::MakeSquareGrid;
using orvena::test::MakeSyntheticJaw;
using orvena::test::MakeTube;
using orvena::test::MeshCheck;
using orvena::test::MeshSelfIntersects;
using orvena::test::WithoutTriangles;

constexpr float kPi = 3.14159265f;

class OffsetClipTest : public ::testing::Test {
protected:
    LogCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};

    std::unique_ptr<CORVAOffset> MakeOffset()
    {
        auto offset = std::make_unique<CORVAOffset>();
        offset->m_pMonitor = log.Monitor();
        return offset;
    }

    // The tray's insertion direction: a two-point cloud named "OptDir" whose
    // points carry the direction as their normal.
    void AddOptDir(float x, float y, float z)
    {
        auto* cloud = new CObjPtCloud();
        cloud->SetName("OptDir");
        const float n[3] = {x, y, z};
        const float a[3] = {0.0f, 0.0f, 3.0f}, b[3] = {x * 25.0f, y * 25.0f, z * 25.0f + 3.0f};
        cloud->AddPoint(CORVAPt::At(a, 0, n));
        cloud->AddPoint(CORVAPt::At(b, 0, n));
        cloud->ComputeBoundingBox();
        doc.AddObject(nullptr, cloud, 0);
    }
};

// The mesh's boundary curves; the caller owns nothing (the clouds are copied).
std::vector<CObjPtCloud> Borders(CObjTriMesh& mesh)
{
    CORVAMeshBoundaries boundaries;
    std::vector<CObjPtCloud*> found;
    boundaries.GetPartBoundaries(mesh, found);
    std::vector<CObjPtCloud> out;
    for (CObjPtCloud* cloud : found) {
        out.push_back(*cloud);
        delete cloud;
    }
    return out;
}

// The source's border loop carried outwards by the offset along the mean
// source normal within 1.5 × the offset: where the cut offset surface should
// end.
CObjPtCloud OffsetBorderCurve(CObjTriMesh& source, const CObjPtCloud& loop, float offset)
{
    CObjPtCloud curve;
    const float r2 = 2.25f * offset * offset;
    for (const CORVAPt& p : loop.m_vPoints) {
        float n[3] = {0.0f, 0.0f, 0.0f};
        for (const CORVAPt& q : source.m_vPoints) {
            const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            if (dx * dx + dy * dy + dz * dz <= r2) {
                n[0] += q.nx;
                n[1] += q.ny;
                n[2] += q.nz;
            }
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float position[3] = {p.x + offset * n[0] / length, p.y + offset * n[1] / length,
                                   p.z + offset * n[2] / length};
        curve.AddPoint(CORVAPt::At(position));
    }
    curve.ComputeBoundingBox();
    return curve;
}

// Largest distance of a point of `points` from the closed polyline.
float FarthestFrom(const CObjPtCloud& points, const CObjPtCloud& polyline)
{
    CORVAPtCloudFunc func;
    float farthest = 0.0f;
    for (const CORVAPt& p : points.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        farthest = std::max(farthest, func.GetDistanceToPolyline(position, polyline, true));
    }
    return farthest;
}

// ---- the spacer of a tray -----------------------------------------------------------------

struct SpacerCase {
    const char* name;
    bool jaw;          // the small synthetic jaw, else a dome of radius 10 mm
    float offset;      // mm
    float cell;        // mm
    bool withOptDir;   // the insertion direction of the model
};

class SpacerTest : public OffsetClipTest, public ::testing::WithParamInterface<SpacerCase> {};

TEST_P(SpacerTest, EndsAtTheOffsetBorderOpenWithOneBorderAndWithoutSelfIntersections)
{
    const SpacerCase& c = GetParam();
    CObjTriMesh source = c.jaw ? MakeSyntheticJaw(12000) : MakeHemisphere(40, 120, 10.0f);
    if (c.withOptDir) {
        // The jaw stands 12 degrees off +z about the x axis.
        if (c.jaw)
            AddOptDir(0.0f, -std::sin(12.0f * kPi / 180.0f), std::cos(12.0f * kPi / 180.0f));
        else
            AddOptDir(0.0f, 0.0f, 1.0f);
    }
    CObjPtCloud loop;
    ASSERT_EQ(CORVAOffset::GetMeshBoundaryLoop(source, loop), 0);
    const CObjPtCloud expectedEnd = OffsetBorderCurve(source, loop, c.offset);

    std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), c.offset);
    CObjTriMesh result;
    auto offset = MakeOffset();
    offset->SetQuiet(true);
    ASSERT_EQ(offset->OffsetMesh(source, result, c.cell, offsets, 0.0f, 0.8f, 1), 0) << log.Text();
    EXPECT_TRUE(log.Contains("Result after cut and collapse:\n")) << log.Text();

    std::vector<CObjPtCloud> borders = Borders(result);
    ASSERT_EQ(borders.size(), 1u);
    const MeshCheck check = CheckMesh(result);
    EXPECT_TRUE(check.edgeManifold && check.indicesInRange) << check.Describe();
    EXPECT_FALSE(check.closed);
    EXPECT_EQ(MeshSelfIntersects(result), 0);

    // The border follows the offset border loop both ways: no border vertex
    // far from it and no part of it far from the border. The insertion
    // direction flattens the loop normals a little, and the jaw's ragged
    // lower edge is rougher than its cells.
    const float tolerance = 0.1f * c.offset + (c.jaw ? 1.5f : 0.5f) * c.cell;
    EXPECT_LT(FarthestFrom(borders.front(), expectedEnd), tolerance);
    EXPECT_LT(FarthestFrom(expectedEnd, borders.front()), tolerance);

    // The rim that wrapped round the border is gone: on the dome nothing is
    // left below the plane of its rim.
    if (!c.jaw) {
        float lowest = 0.0f;
        for (const CORVAPt& p : result.m_vPoints)
            lowest = std::min(lowest, p.z);
        EXPECT_GT(lowest, -c.cell);
    }
}

INSTANTIATE_TEST_SUITE_P(Tray, SpacerTest,
                         ::testing::Values(SpacerCase{"dome_0_5", false, 0.5f, 0.2f, false},
                                           SpacerCase{"dome_0_5_optdir", false, 0.5f, 0.2f, true},
                                           SpacerCase{"dome_2", false, 2.0f, 0.2f, false},
                                           SpacerCase{"dome_2_optdir", false, 2.0f, 0.2f, true},
                                           SpacerCase{"jaw_0_5_optdir", true, 0.5f, 0.25f, true},
                                           SpacerCase{"jaw_2", true, 2.0f, 0.3f, false},
                                           SpacerCase{"jaw_2_optdir", true, 2.0f, 0.3f, true}),
                         [](const ::testing::TestParamInfo<SpacerCase>& info) { return info.param.name; });

// On several threads the offset surface is made ready for the feet beside the
// loop normals, on one thread after them: the cut surface is the same.
TEST_F(OffsetClipTest, CutSurfaceIsTheSameOnOneAndOnAllThreads)
{
    CObjTriMesh source = MakeSyntheticJaw(12000);
    AddOptDir(0.0f, -std::sin(12.0f * kPi / 180.0f), std::cos(12.0f * kPi / 180.0f));
    std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 2.0f);
    CObjTriMesh results[2];
    const int all = omp_get_max_threads();
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : std::max(all, 4));
        auto offset = MakeOffset();
        offset->SetQuiet(true);
        const int made = offset->OffsetMesh(source, results[run], 0.3f, offsets, 0.0f, 0.8f, 1);
        omp_set_num_threads(all);
        ASSERT_EQ(made, 0) << log.Text();
    }
    const CObjTriMesh &one = results[0], &many = results[1];
    ASSERT_GT(one.GetNumTriangles(), 1000);
    ASSERT_EQ(one.GetNumPoints(), many.GetNumPoints());
    ASSERT_EQ(one.GetNumTriangles(), many.GetNumTriangles());
    for (size_t v = 0; v < one.m_vPoints.size(); ++v) {
        const CORVAPt &p = one.m_vPoints[v], &q = many.m_vPoints[v];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << v;
    }
    for (size_t t = 0; t < one.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = one.m_vTriangles[t], &b = many.m_vTriangles[t];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
    }
}

// ---- corrections of the loop normals ----------------------------------------------------

// A flat 20 mm square facing +z, offset by 1 mm: the cut border lies straight
// above the source border where the loop normals stay +z. An insertion
// direction d changes a normal only where its component along d is below 0.4:
// it is divided by max(1, 5 - 10 z) and the normal renormalised. With
// n · d = -0.5 that turns the normal 26.7 degrees towards d, so the rays from
// the border lean towards +x: the far side of the cut lands on the flat part
// (tan 26.7° = 0.503 mm in), the near side on the rounded rim (sin 26.7° =
// 0.449 mm out).
TEST_F(OffsetClipTest, InsertionDirectionFlattensOnlyNormalsBelowPointFourAlongIt)
{
    struct Row {
        const char* name;
        bool optDir;
        float along;   // n · d of the source normal (0, 0, 1)
        float minX, maxX;
    };
    // From 120 degrees off d to atan2(sqrt(0.75), -0.05) off d.
    const float turn = 2.0f * kPi / 3.0f - std::atan2(std::sqrt(0.75f), -0.05f);
    ASSERT_NEAR(turn * 180.0f / kPi, 26.70f, 0.01f);
    const std::vector<Row> rows = {
        {"no OptDir", false, 0.0f, -10.0f, 10.0f},
        {"z' = 0.6, unchanged", true, 0.6f, -10.0f, 10.0f},
        {"z' = 0, divided by 5 and still 0", true, 0.0f, -10.0f, 10.0f},
        {"z' = -0.5, flattened", true, -0.5f, -10.0f + std::tan(turn), 10.0f + std::sin(turn)},
    };
    for (const Row& row : rows) {
        CORVADoc rowDoc;
        CORVAAfxObject::ScopedOverride rowAfx{&rowDoc, nullptr, nullptr};
        if (row.optDir) {
            auto* cloud = new CObjPtCloud();
            cloud->SetName("OptDir");
            const float d[3] = {std::sqrt(1.0f - row.along * row.along), 0.0f, row.along};
            cloud->AddPoint(CORVAPt::At(d, 0, d));
            cloud->AddPoint(CORVAPt::At(d, 0, d));
            rowDoc.AddObject(nullptr, cloud, 0);
        }
        CObjTriMesh source = MakeSquareGrid(40, 20.0f);
        std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
        CObjTriMesh result;
        auto offset = MakeOffset();
        offset->SetQuiet(true);
        ASSERT_EQ(offset->OffsetMesh(source, result, 0.2f, offsets, 0.0f, 0.8f, 1), 0) << row.name;
        result.ComputeBoundingBox();
        float box[6];
        result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_NEAR(box[0], row.minX, 0.06f) << row.name;
        EXPECT_NEAR(box[1], row.maxX, 0.06f) << row.name;
        EXPECT_NEAR(box[2], -10.0f, 0.06f) << row.name;
        EXPECT_NEAR(box[3], 10.0f, 0.06f) << row.name;
        EXPECT_EQ(Borders(result).size(), 1u) << row.name;
    }
}

// With the angle 10 degrees every loop normal leaves at least 10 degrees
// above the horizontal; a normal that was lifted is shorter than 1 unless it
// was horizontal; normals at or above the angle stay as they are.
TEST(OffsetNormalTilt, LimitNormalTiltLiftsNormalsBelowTheAngle)
{
    const float angle = 0.1745329f, s = std::sin(angle);
    struct Row {
        float n[3];
        float expected[3];
    };
    const float c = std::cos(angle);
    const float h = std::sqrt(0.5f);
    const std::vector<Row> rows = {
        {{1.0f, 0.0f, 0.0f}, {c, 0.0f, s}},                    // horizontal: lifted, unit
        {{0.0f, -0.8f, -0.6f}, {0.0f, -0.8f * 0.8f * c, s}},   // down: lifted, shorter
        {{h, h, 0.0f}, {h * c, h * c, s}},                     // horizontal, diagonal
        {{0.6f, 0.0f, 0.1f}, {0.6f * 0.6f * c, 0.0f, s}},      // not unit, below
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, s}},                // straight down
        {{0.0f, 0.98f, std::sqrt(1.0f - 0.98f * 0.98f)}, {0.0f, 0.98f, std::sqrt(1.0f - 0.98f * 0.98f)}},   // 11.5°
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},                                                           // up
    };
    CObjPtCloud polyline;
    for (const Row& row : rows) {
        const float p[3] = {0.0f, 0.0f, 0.0f};
        polyline.AddPoint(CORVAPt::At(p, 0, row.n));
    }
    CORVAOffset::LimitNormalTilt(polyline, angle);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CORVAPt& q = polyline.m_vPoints[i];
        EXPECT_NEAR(q.nx, rows[i].expected[0], 1e-5f) << i;
        EXPECT_NEAR(q.ny, rows[i].expected[1], 1e-5f) << i;
        EXPECT_NEAR(q.nz, rows[i].expected[2], 1e-5f) << i;
        EXPECT_GE(q.nz, s - 1e-6f) << i;
    }
    EXPECT_NEAR(std::hypot(polyline.m_vPoints[0].nx, polyline.m_vPoints[0].nz), 1.0f, 1e-5f);
    EXPECT_LT(std::hypot(polyline.m_vPoints[1].ny, polyline.m_vPoints[1].nz), 0.99f);
}

// The cut of the dome's offset with a tilt limit of 10 degrees: the rays
// leave the rim 10 degrees upwards and meet the offset sphere of radius
// r + d above the rim's plane.
TEST_F(OffsetClipTest, TiltLimitLiftsTheCutOnTheDome)
{
    const float r = 10.0f, d = 2.0f, angle = 0.1745329f;
    CObjTriMesh source = MakeHemisphere(40, 120, r);
    std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), d);
    CObjTriMesh result;
    auto offset = MakeOffset();
    offset->SetQuiet(true);
    ASSERT_EQ(offset->OffsetMesh(source, result, 0.2f, offsets, angle, 0.8f, 1), 0);
    std::vector<CObjPtCloud> borders = Borders(result);
    ASSERT_EQ(borders.size(), 1u);
    // |p + t u| = r + d for a ray from the rim (|p| = r) leaving 10 degrees
    // above the horizontal.
    const float b = r * std::cos(angle);
    const float t = -b + std::sqrt(b * b + (r + d) * (r + d) - r * r);
    const float height = t * std::sin(angle);
    for (const CORVAPt& p : borders.front().m_vPoints) {
        EXPECT_NEAR(p.z, height, 0.08f);
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), r + d, 0.08f);
    }
}

// ---- foot points ------------------------------------------------------------------------

// The flat square offset by +1 mm (a sheet at z = 1 facing +z): a loop point
// gives a foot point only when its ray along the normal hits a triangle that
// faces the same way within twice the offset.
TEST_F(OffsetClipTest, FootPointsNeedAHitFacingTheSameWayWithinTwiceTheOffset)
{
    CObjTriMesh source = MakeSquareGrid(40, 20.0f);
    std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
    CObjTriMesh surface;
    auto offset = MakeOffset();
    offset->SetQuiet(true);
    ASSERT_EQ(offset->OffsetMesh(source, surface, 0.2f, offsets, 0.0f, 0.8f, 0), 0);
    struct Row {
        const char* name;
        float p[3], n[3];
        bool foot;
    };
    const std::vector<Row> rows = {
        {"hit at 1", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, true},
        {"ray away from the surface", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, false},
        {"hit at 3.5, beyond 2 x 1", {1.0f, 1.0f, -2.5f}, {0.0f, 0.0f, 1.0f}, false},
        {"hit facing away", {2.0f, 2.0f, 2.5f}, {0.0f, 0.0f, -1.0f}, false},
        {"hit at 0.5", {3.0f, 3.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, true},
        {"oblique hit at 1.41", {-3.0f, 0.0f, 0.0f}, {std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)}, true},
    };
    CObjPtCloud loop;
    for (const Row& row : rows)
        loop.AddPoint(CORVAPt::At(row.p, 0, row.n));   // vertex 0 carries the offset 1
    CObjPtCloud feet;
    ASSERT_EQ(offset->FindFootPoints(loop, surface, feet), 0);
    EXPECT_TRUE(log.Contains("#points = 6, #foot points = 3\n")) << log.Text();
    ASSERT_EQ(feet.GetNumPoints(), 3);
    const float expected[3][3] = {{0.0f, 0.0f, 1.0f}, {3.0f, 3.0f, 1.0f}, {-2.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        const CORVAPt& q = feet.m_vPoints[static_cast<size_t>(i)];
        EXPECT_NEAR(q.x, expected[i][0], 0.02f) << i;
        EXPECT_NEAR(q.y, expected[i][1], 0.02f) << i;
        EXPECT_NEAR(q.z, expected[i][2], 0.02f) << i;
        EXPECT_EQ(q.tag, 0);
        EXPECT_EQ(q.colour, 0x00D0D0C0u);
        EXPECT_EQ(q.nx * q.nx + q.ny * q.ny + q.nz * q.nz, 0.0f);
    }

    // With the feet along the vertex normals, a point whose own ray misses
    // tries vertex 0's normal (+z): the point under the sheet finds its
    // foot, the far one and the one above the sheet still do not.
    offset->SetFeetAlongVertexNormals(true);
    CObjPtCloud vertexFeet;
    ASSERT_EQ(offset->FindFootPoints(loop, surface, vertexFeet), 0);
    const float expectedAlongVertex[4][3] = {{0.0f, 0.0f, 1.0f},
                                             {0.0f, 0.0f, 1.0f},
                                             {3.0f, 3.0f, 1.0f},
                                             {-2.0f, 0.0f, 1.0f}};
    ASSERT_EQ(vertexFeet.GetNumPoints(), 4);
    for (int i = 0; i < 4; ++i) {
        const CORVAPt& q = vertexFeet.m_vPoints[static_cast<size_t>(i)];
        EXPECT_NEAR(q.x, expectedAlongVertex[i][0], 0.02f) << i;
        EXPECT_NEAR(q.y, expectedAlongVertex[i][1], 0.02f) << i;
        EXPECT_NEAR(q.z, expectedAlongVertex[i][2], 0.02f) << i;
    }
    offset->SetFeetAlongVertexNormals(false);

    // One foot point is not a curve.
    CObjPtCloud single, singleFeet;
    single.AddPoint(loop.m_vPoints[0]);
    single.AddPoint(loop.m_vPoints[1]);
    EXPECT_EQ(offset->FindFootPoints(single, surface, singleFeet), -1);
    EXPECT_EQ(singleFeet.GetNumPoints(), 1);
    // A loop point naming no source vertex fails the search.
    CObjPtCloud stray, strayFeet;
    stray.AddPoint(loop.m_vPoints[0]);
    stray.m_vPoints[0].tag = source.GetNumPoints();
    EXPECT_EQ(offset->FindFootPoints(stray, surface, strayFeet), -1);
}

// Inward offsets cast the ray against the normal, and the hit must still face
// along the (unreversed) normal; offsets below half a cell take the loop
// point itself, whatever its normal.
TEST_F(OffsetClipTest, FootPointsOfInwardAndOfSmallOffsets)
{
    struct Row {
        const char* name;
        float offset;
        float p[3], n[3];
        float foot[3];
    };
    const std::vector<Row> rows = {
        {"inward, hit at -1", -1.0f, {0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, -1.0f}},
        {"below half a cell", 0.09f, {0.5f, 0.5f, 0.3f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.3f}},
        {"below half a cell, inward", -0.09f, {-1.0f, 2.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 2.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        CObjTriMesh source = MakeSquareGrid(20, 10.0f);
        std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), row.offset);
        CObjTriMesh surface;
        auto offset = MakeOffset();
        offset->SetQuiet(true);
        ASSERT_EQ(offset->OffsetMesh(source, surface, 0.2f, offsets, 0.0f, 0.8f, 0), 0) << row.name;
        CObjPtCloud loop, feet;
        loop.AddPoint(CORVAPt::At(row.p, 0, row.n));
        loop.AddPoint(CORVAPt::At(row.p, 0, row.n));
        ASSERT_EQ(offset->FindFootPoints(loop, surface, feet), 0) << row.name;
        ASSERT_EQ(feet.GetNumPoints(), 2) << row.name;
        EXPECT_NEAR(feet.m_vPoints[0].x, row.foot[0], 0.02f) << row.name;
        EXPECT_NEAR(feet.m_vPoints[0].y, row.foot[1], 0.02f) << row.name;
        EXPECT_NEAR(feet.m_vPoints[0].z, row.foot[2], 0.02f) << row.name;
    }
}

// Sample mode reads a loop vertex's offset from the corner record of its
// first triangle; a loop vertex of no triangle has none, and the search fails.
TEST_F(OffsetClipTest, FootPointsInSampleModeNeedATriangleAtTheLoopVertex)
{
    CObjTriMesh source = MakeSquareGrid(20, 10.0f);
    const float lonely[3] = {30.0f, 0.0f, 0.0f};
    source.AddVertex(CORVAPt::At(lonely));
    source.ComputeBoundingBox();
    // 15 records per triangle in rows of 5, 4, 3, 2 and 1 at steps of 1/4:
    // position, direction (the normal +z) and the offset 1.
    std::vector<float> samples;
    for (const CORVAMeshTri& t : source.m_vTriangles) {
        const CORVAPt& a = source.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = source.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = source.m_vPoints[static_cast<size_t>(t.i2)];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5 - row; ++col) {
                const float u = 0.25f * static_cast<float>(col), v = 0.25f * static_cast<float>(row);
                samples.insert(samples.end(),
                               {a.x + (b.x - a.x) * u + (c.x - a.x) * v, a.y + (b.y - a.y) * u + (c.y - a.y) * v,
                                a.z + (b.z - a.z) * u + (c.z - a.z) * v, 0.0f, 0.0f, 1.0f, 1.0f});
            }
    }
    ASSERT_EQ(samples.size(), static_cast<size_t>(CORVAOffset::SampleFloatsPerTriangle * source.GetNumTriangles()));
    CObjTriMesh surface;
    auto offset = MakeOffset();
    offset->SetQuiet(true);
    ASSERT_EQ(offset->OffsetMesh(source, surface, 0.2f, samples, 0.0f, 0.8f, 0), 0);
    ASSERT_TRUE(offset->IsSampleMode());

    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud loop, feet;
    for (int v : {0, 230, 440}) {   // corners and the middle of the square
        const CORVAPt& p = source.m_vPoints[static_cast<size_t>(v)];
        const float position[3] = {p.x, p.y, p.z};
        loop.AddPoint(CORVAPt::At(position, v, up));
    }
    ASSERT_EQ(offset->FindFootPoints(loop, surface, feet), 0);
    ASSERT_EQ(feet.GetNumPoints(), 3);
    for (const CORVAPt& q : feet.m_vPoints)
        EXPECT_NEAR(q.z, 1.0f, 0.03f);

    loop.AddPoint(CORVAPt::At(lonely, source.GetNumPoints() - 1, up));
    CObjPtCloud failed;
    EXPECT_EQ(offset->FindFootPoints(loop, surface, failed), -1);
}

// ---- two loops, closed sources, failures ------------------------------------------------

// An open tube offset by 1 mm and cut between its two loops: the ring of
// radius 6 between the rims' planes, open at both ends. A small hole in the
// wall is a third, smaller loop; the offset closes over it and the cut uses
// the two rims.
TEST_F(OffsetClipTest, TwoLoopModeKeepsTheRingBetweenTheLoopsOfATube)
{
    for (bool holed : {false, true}) {
        CObjTriMesh tube = MakeTube(5.0f, 10.0f, 20, 60);
        // Two triangles of one quad half way up the wall.
        const int quad = 2 * (10 * 60 + 7);
        CObjTriMesh source = holed ? WithoutTriangles(tube, std::vector<int>{quad, quad + 1}) : tube;
        ASSERT_EQ(Borders(source).size(), holed ? 3u : 2u);
        std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
        CObjTriMesh result;
        auto offset = MakeOffset();
        offset->SetQuiet(true);
        ASSERT_EQ(offset->OffsetMesh(source, result, 0.2f, offsets, 0.0f, 0.8f, 0), 0);
        ASSERT_EQ(offset->CutAndCollapse(0.0f, nullptr, 0), 0) << log.Text();
        std::vector<CObjPtCloud> borders = Borders(result);
        ASSERT_EQ(borders.size(), 2u) << holed;
        for (const CObjPtCloud& border : borders) {
            const float z = border.m_vPoints.front().z;
            EXPECT_TRUE(std::fabs(z) < 0.1f || std::fabs(z - 10.0f) < 0.1f) << z;
            for (const CORVAPt& p : border.m_vPoints) {
                EXPECT_NEAR(p.z, z, 0.1f);
                EXPECT_NEAR(std::hypot(p.x, p.y), 6.0f, 0.05f);
            }
        }
        for (const CORVAPt& p : result.m_vPoints) {
            EXPECT_GT(p.z, -0.1f);
            EXPECT_LT(p.z, 10.1f);
        }
        const MeshCheck check = CheckMesh(result);
        EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_EQ(MeshSelfIntersects(result), 0);
    }
}

// Nothing to cut back: a closed sphere (one loop or two asked for), and the
// dome in the two-loop mode (it has one loop). The collapsed and smoothed
// surface is the result, with its bounding box, adjacency and normals.
TEST_F(OffsetClipTest, ClosedSourcesAreNoError)
{
    struct Row {
        const char* name;
        bool sphere;
        uint8_t singleLoop;
    };
    for (const Row& row :
         {Row{"sphere, one loop", true, 1}, Row{"sphere, two loops", true, 0}, Row{"dome, two loops", false, 0}}) {
        CObjTriMesh source = row.sphere ? MakeIcosphere(3, 5.0f) : MakeHemisphere(20, 60, 5.0f);
        std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
        CObjTriMesh result;
        auto offset = MakeOffset();
        offset->SetQuiet(true);
        ASSERT_EQ(offset->OffsetMesh(source, result, 0.2f, offsets, 0.0f, 0.8f, 0), 0) << row.name;
        const int marched = result.GetNumTriangles();
        log.Clear();
        EXPECT_EQ(offset->CutAndCollapse(0.0f, nullptr, row.singleLoop), 0) << row.name;
        EXPECT_FALSE(log.Contains("Result after cut and collapse")) << row.name;
        EXPECT_LT(result.GetNumTriangles(), marched) << row.name;   // short edges collapsed
        ASSERT_NE(result.GetMeshEdges(), nullptr) << row.name;
        const MeshCheck check = CheckMesh(result);
        EXPECT_EQ(check.closed, row.sphere) << row.name << ": " << check.Describe();
        if (!row.sphere) {
            // The rim around the dome's border is still there.
            float lowest = 0.0f;
            for (const CORVAPt& p : result.m_vPoints)
                lowest = std::min(lowest, p.z);
            EXPECT_LT(lowest, -0.5f) << row.name;
        }
    }
}

// A surface that the border's rays never reach cannot be cut: the clip fails
// and the surface keeps the state of the last completed step, collapsed and
// smoothed.
TEST_F(OffsetClipTest, AClipWithoutFootPointsFailsAndKeepsTheSmoothedSurface)
{
    CObjTriMesh source = MakeHemisphere(20, 60, 5.0f);
    std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
    CObjTriMesh surface;
    auto offset = MakeOffset();
    offset->SetQuiet(true);
    ASSERT_EQ(offset->OffsetMesh(source, surface, 0.2f, offsets, 0.0f, 0.8f, 0), 0);
    CObjTriMesh elsewhere;
    std::vector<float> farOffsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
    CObjTriMesh farSource = MakeIcosphere(3, 5.0f, 100.0f, 0.0f, 0.0f);
    CObjTriMesh farSurface;
    {
        auto other = MakeOffset();
        other->SetQuiet(true);
        std::vector<float> sphereOffsets(static_cast<size_t>(farSource.GetNumPoints()), 1.0f);
        ASSERT_EQ(other->OffsetMesh(farSource, farSurface, 0.2f, sphereOffsets, 0.0f, 0.8f, 0), 0);
    }
    const int marched = farSurface.GetNumTriangles();
    log.Clear();
    EXPECT_EQ(offset->CutAndCollapse(0.0f, &farSurface, 1), -1);
    EXPECT_TRUE(log.Contains("#foot points = 0\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Clipping failed!!\n")) << log.Text();
    EXPECT_FALSE(log.Contains("Clip and connect")) << log.Text();
    EXPECT_LT(farSurface.GetNumTriangles(), marched);
    EXPECT_TRUE(CheckMesh(farSurface).closed);
    EXPECT_EQ(offset->GetOutputMesh(), &farSurface);
}

// ---- progress and Escape ----------------------------------------------------------------

// Progress runs from the offset's progress end to the end of the bar in the
// steps 0.33, 0.67 and 0.83 of the rest; Escape at one of them leaves by
// CCancelException.
TEST_F(OffsetClipTest, ProgressStepsAndEscape)
{
    CObjTriMesh source = MakeHemisphere(20, 60, 5.0f);
    std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 1.0f);
    CObjTriMesh surface;
    auto offset = MakeOffset();
    ASSERT_EQ(offset->OffsetMesh(source, surface, 0.2f, offsets, 0.0f, 0.5f, 0), 0);
    const CObjTriMesh marched = surface;
    const size_t before = log.services.status.Progress().size();
    ASSERT_EQ(offset->CutAndCollapse(0.0f, nullptr, 1), 0);
    const std::vector<int> all = log.services.status.Progress();
    const std::vector<int> steps(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // 0.5 + 0.5 × 0.83f is just below 0.915 in double precision; per mille
    // values are truncated.
    EXPECT_EQ(steps, (std::vector<int>{500, 665, 835, 914, 1000}));
    EXPECT_TRUE(log.Contains("Clip and connect")) << log.Text();
    EXPECT_TRUE(log.Contains("Cutting at boundaries")) << log.Text();

    CObjTriMesh again = marched;
    log.services.status.EscapeAtCall(log.services.status.ProgressCalls() + 2);
    EXPECT_THROW(offset->CutAndCollapse(0.0f, &again, 1), CCancelException);

    // Quiet: no progress at all, and so no Escape.
    CObjTriMesh quiet = marched;
    offset->SetQuiet(true);
    const int calls = log.services.status.ProgressCalls();
    log.services.status.EscapeAtCall(calls + 1);
    EXPECT_EQ(offset->CutAndCollapse(0.0f, &quiet, 1), 0);
    EXPECT_EQ(log.services.status.ProgressCalls(), calls);
}

// ---- sorting boundary points ------------------------------------------------------------

// Points along a closed curve in space, in their own order: the sorted
// polyline runs the same way as the input (most steps +1 in the input
// indices it learns as tags).
TEST_F(OffsetClipTest, SortBoundaryPointsKeepsTheInputsDirection)
{
    for (bool reversed : {false, true}) {
        CObjPtCloud points;
        const int n = 240;
        for (int k = 0; k < n; ++k) {
            const int i = reversed ? n - 1 - k : k;
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
            const float p[3] = {12.0f * std::cos(a), 9.0f * std::sin(a), 1.0f + 0.2f * std::cos(a)};
            points.AddPoint(CORVAPt::At(p, 1000 + k));
        }
        points.ComputeBoundingBox();
        CObjPtCloud polyline;
        polyline.AddPoint(points.m_vPoints[0]);
        log.Clear();
        CORVAOffset::SortBoundaryPoints(points, polyline);
        ASSERT_EQ(polyline.GetNumPoints(), n);
        int forwards = 0;
        for (int k = 1; k < n; ++k)
            forwards += polyline.m_vPoints[static_cast<size_t>(k)].tag -
                            polyline.m_vPoints[static_cast<size_t>(k - 1)].tag ==
                        1;
        EXPECT_GE(forwards, n - 3) << reversed;
    }
}

}   // namespace
