#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MeshCheck;

constexpr float Up[3] = {0.0f, 0.0f, 1.0f};

// A closed circle of n points about (cx, cy) at height z, counter-clockwise
// seen from above.
CObjPtCloud MakeCircle(float cx, float cy, float radius, float z, int n = 240)
{
    CObjPtCloud line;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        CORVAPt p;
        p.x = cx + radius * static_cast<float>(std::cos(a));
        p.y = cy + radius * static_cast<float>(std::sin(a));
        p.z = z;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

CObjPtCloud MakePolyline(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud line;
    for (const auto& q : points) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

// A slab whose side x = 4.4 runs under the right-hand arc of a circle of
// radius 5 about the origin: the arc over the slab is covered. (A side at
// 4.5 would lie in the plane of the band's far face where the band reaches
// 0.5 behind the line at x = 5.)
// Faces of 0.5 mm quads.
CObjTriMesh MakeSlab()
{
    const auto steps = [](float from, float to) {
        std::vector<float> v;
        for (float x = from; x <= to + 1e-4f; x += 0.5f)
            v.push_back(x);
        return v;
    };
    return orvena::test::MakeGridBox(steps(4.4f, 11.9f), steps(-6.0f, 6.0f), steps(-8.0f, 0.0f));
}

// Inside a closed mesh by the parity of a ray's crossings (a direction that
// meets no edge of the test meshes).
bool Inside(const CObjTriMesh& mesh, double x, double y, double z)
{
    const double d[3] = {0.3127, 0.5413, 0.7805};
    int crossings = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& A = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& B = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& C = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const double e1[3] = {B.x - static_cast<double>(A.x), B.y - static_cast<double>(A.y),
                              B.z - static_cast<double>(A.z)};
        const double e2[3] = {C.x - static_cast<double>(A.x), C.y - static_cast<double>(A.y),
                              C.z - static_cast<double>(A.z)};
        const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (std::fabs(det) < 1e-14)
            continue;
        const double s[3] = {x - A.x, y - A.y, z - A.z};
        const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        if (v < 0.0 || u + v > 1.0)
            continue;
        if ((e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det > 0.0)
            ++crossings;
    }
    return crossings % 2 == 1;
}

void ExpectSound(const CObjTriMesh& mesh, const std::string& what)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented)
        << what << ": " << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0) << what;
    EXPECT_EQ(orvena::test::MeshSelfIntersects(mesh), 0) << what;
}

class GlueUncoverTest : public ::testing::Test {
protected:
    void SetUp() override { tools.CaptureLog(); }

    orvena::test::ToolDocument tools;
    CTovak_GlueTool tool;
};

// The band under the covered arc: it reaches 0.5 behind the line and the
// offset beyond it, from above the slab down to 5 below the raised line,
// and the slab keeps its material elsewhere.
TEST_F(GlueUncoverTest, CutsTheBandUnderTheCoveredArc)
{
    struct Row {
        float offset;
        float removedX[2];   // on the line's x = 5 chord, under the line
        float keptX;
    };
    const Row rows[] = {{0.3f, {4.7f, 5.2f}, 5.45f}, {0.0f, {4.6f, 4.9f}, 5.15f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        CObjTriMesh slab = MakeSlab();
        const CObjPtCloud line = MakeCircle(0.0f, 0.0f, 5.0f, 0.5f);
        CObjTriMesh result;
        ASSERT_EQ(tool.UncoverPrepLine(slab, line, Up, nullptr, row.offset, result), 0);
        ExpectSound(result, "result");
        for (const float x : row.removedX) {
            EXPECT_FALSE(Inside(result, x, 0.0, -2.0)) << x;
            EXPECT_TRUE(Inside(result, x, 0.0, -5.0)) << x << " below the band";
        }
        EXPECT_TRUE(Inside(result, row.keptX, 0.0, -2.0));
        EXPECT_TRUE(Inside(result, 10.0, 0.0, -2.0));
        // The arc over the slab ends near y = +-2.4; beyond it the slab is whole.
        EXPECT_TRUE(Inside(result, 4.7, 3.0, -0.5));
        EXPECT_LT(orvena::test::SignedVolume(result), orvena::test::SignedVolume(slab));
        // The input stays as it was.
        EXPECT_EQ(slab.GetNumTriangles(), MakeSlab().GetNumTriangles());
    }
    EXPECT_NE(tools.LogText().find("largest visible part: "), std::string::npos);
}

// A line that lies wholly over the mesh fails; one that lies nowhere over
// it gives the mesh unchanged.
TEST_F(GlueUncoverTest, WhollyCoveredFailsAndWhollyUncoveredCopies)
{
    CObjTriMesh slab = MakeSlab();
    CObjTriMesh result;
    EXPECT_EQ(tool.UncoverPrepLine(slab, MakeCircle(8.0f, 0.0f, 2.0f, 0.5f), Up, nullptr, 0.5f, result), -1);

    CObjTriMesh copy;
    ASSERT_EQ(tool.UncoverPrepLine(slab, MakeCircle(-10.0f, 0.0f, 2.0f, 0.5f), Up, nullptr, 0.5f, copy), 0);
    ASSERT_EQ(copy.GetNumTriangles(), slab.GetNumTriangles());
    ASSERT_EQ(copy.GetNumPoints(), slab.GetNumPoints());
    for (size_t i = 0; i < slab.m_vPoints.size(); ++i)
        EXPECT_TRUE(copy.m_vPoints[i].x == slab.m_vPoints[i].x && copy.m_vPoints[i].z == slab.m_vPoints[i].z);

    // A line without length and an empty mesh cannot be uncovered.
    CObjTriMesh empty, none;
    EXPECT_EQ(tool.UncoverPrepLine(slab, MakePolyline({{0, 0, 0}}), Up, nullptr, 0.5f, none), -1);
    EXPECT_EQ(tool.UncoverPrepLine(empty, MakeCircle(0.0f, 0.0f, 5.0f, 0.5f), Up, nullptr, 0.5f, none), -1);
}

// Two covered stretches: the hidden part runs from the end of the longest
// uncovered run round to its start, the shorter uncovered run included.
TEST_F(GlueUncoverTest, HiddenPartSpansBothCoveredStretches)
{
    CObjPtCloud line;
    for (int i = 0; i < 20; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.y = 0.05f;
        p.z = 1.0f;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    // A small block under each covered point.
    CObjTriMesh pads;
    for (const int i : {3, 4, 5, 12, 13}) {
        const float x = static_cast<float>(i);
        const CObjTriMesh block = orvena::test::MakeBox(x - 0.3f, -0.3f, -0.5f, x + 0.3f, 0.3f, 0.0f);
        const int base = pads.GetNumPoints();
        for (const CORVAPt& p : block.m_vPoints)
            pads.AddVertex(p);
        for (const CORVAMeshTri& t : block.m_vTriangles)
            pads.m_vTriangles.emplace_back(base + t.i0, base + t.i1, base + t.i2);
    }
    pads.UpdateNormals();
    pads.ComputeBoundingBox();
    CObjPtCloud hidden;
    ASSERT_EQ(tool.FindHiddenPart(line, Up, pads, hidden), 0);
    ASSERT_EQ(hidden.GetNumPoints(), 13);
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(hidden.m_vPoints[static_cast<size_t>(k)].x, static_cast<float>(2 + k));
    const std::string log = tools.LogText();
    EXPECT_NE(log.find("Hidden: 3  4  5  12  13  \n"), std::string::npos) << log;
    EXPECT_NE(log.find("largest visible part: 14,...,2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("invisible part: 2,...,14\n"), std::string::npos) << log;
}

// The offset stops 0.1 before the neighbouring line: 0.4 away gives 0.3,
// 0.05 away gives 0, and an offset that ends short of it stays; the
// neighbour curve lies 0.01 inside the line. A ray that misses it fails.
TEST_F(GlueUncoverTest, OffsetStopsBeforeTheNeighbour)
{
    // The chord runs along +y, so the band lies toward +x.
    CObjPtCloud hidden;
    for (int i = 0; i <= 10; ++i) {
        CORVAPt p;
        p.y = -1.0f + 0.2f * static_cast<float>(i);
        hidden.AddPoint(p);
    }
    struct Row {
        float neighbourX;
        float offset;
        float expected;
    };
    const Row rows[] = {{0.4f, 0.5f, 0.3f}, {0.05f, 0.5f, 0.0f}, {0.4f, 0.2f, 0.2f}, {2.0f, 0.5f, 0.5f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.neighbourX);
        const float x = row.neighbourX;
        const CObjPtCloud neighbour = MakePolyline({{x, -2, 0}, {x + 3, -2, 0}, {x + 3, 2, 0}, {x, 2, 0}});
        float side[3];
        CObjPtCloud offsetCurve, neighbourCurve;
        ASSERT_EQ(tool.OffsetHiddenPart(hidden, row.offset, Up, &neighbour, side, offsetCurve, neighbourCurve), 0);
        EXPECT_NEAR(side[0], 1.0f, 1e-6f);
        EXPECT_NEAR(side[1], 0.0f, 1e-6f);
        ASSERT_EQ(offsetCurve.GetNumPoints(), 11);
        ASSERT_EQ(neighbourCurve.GetNumPoints(), 11);
        for (int i = 0; i <= 10; ++i) {
            EXPECT_NEAR(offsetCurve.m_vPoints[static_cast<size_t>(i)].x, row.expected, 1e-5f);
            EXPECT_NEAR(offsetCurve.m_vPoints[static_cast<size_t>(i)].y, hidden.m_vPoints[static_cast<size_t>(i)].y,
                        1e-5f);
            EXPECT_NEAR(neighbourCurve.m_vPoints[static_cast<size_t>(i)].x, x - 0.01f, 1e-5f);
        }
    }
    const CObjPtCloud behind = MakePolyline({{-4, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {-4, 2, 0}});
    float side[3];
    CObjPtCloud offsetCurve, neighbourCurve;
    EXPECT_EQ(tool.OffsetHiddenPart(hidden, 0.5f, Up, &behind, side, offsetCurve, neighbourCurve), -1);
    // Without a neighbour every point takes the offset.
    ASSERT_EQ(tool.OffsetHiddenPart(hidden, 0.5f, Up, nullptr, side, offsetCurve, neighbourCurve), 0);
    for (const CORVAPt& p : offsetCurve.m_vPoints)
        EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_EQ(neighbourCurve.GetNumPoints(), 0);
}

// Ring counts from the mean distance in point spacings of the first curve;
// four curves outlining a square make a closed band facing outward.
TEST_F(GlueUncoverTest, LoftRingCountsAndClosedBand)
{
    // Curves along +x, spacing 0.5; s = -y is their right-hand side.
    const auto curve = [](float y, float z) {
        CObjPtCloud c;
        for (int m = 0; m < 9; ++m) {
            CORVAPt p;
            p.x = 0.5f * static_cast<float>(m);
            p.y = y;
            p.z = z;
            c.AddPoint(p);
        }
        return c;
    };
    const CObjPtCloud top = curve(0.0f, 0.0f), out = curve(-2.0f, 0.0f), low = curve(-2.0f, -0.7f),
                      under = curve(0.0f, -0.7f);
    CObjTriMesh band;
    std::vector<int> rings;
    tool.LoftCurves({&top, &out, &low, &under}, rings, band);
    EXPECT_EQ(rings, (std::vector<int>{5, 2, 5, 2}));   // 2 mm: r = 4; 0.7 mm: 1.4 spacings
    EXPECT_EQ(band.GetNumPoints(), 10 * 9);
    ExpectSound(band, "band");
    EXPECT_NEAR(orvena::test::SignedVolume(band), 4.0 * 2.0 * 0.7, 1e-3);
}

}   // namespace
