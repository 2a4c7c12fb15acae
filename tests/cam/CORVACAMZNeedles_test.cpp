// The z-needle height raster: its set-up and refusal of oversized rasters,
// stamping, the closed mesh of its material and the needle drawing.
#include "cam/CORVACAMZNeedles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::SignedVolume;

// Counts the marker lines drawn into it and keeps their ends.
class LineView : public CORVAView {
public:
    void AddMarkerLine(const float start[3], const float end[3], float, int paletteIndex) override
    {
        starts.push_back(start[2]);
        ends.push_back(end[2]);
        colours.push_back(paletteIndex);
    }
    std::vector<float> starts, ends;
    std::vector<int> colours;
};

struct InitCase {
    const char* name;
    float spacing, xmin, xmax, ymin, ymax;
    int result;
    int32_t nx, ny;
    float x0, y0;
};

TEST(CAMZNeedlesInit, CountsAreOddAndCentredOrRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const InitCase cases[] = {
        {"unit box", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0, 3, 3, 0.0f, 0.0f},
        {"uneven extent rounds up", 0.3f, -1.0f, 1.0f, 2.0f, 2.5f, 0, 9, 3, -1.2f, 1.95f},
        {"an extent of whole spacings adds none", 0.1f, 0.0f, 0.4f, 0.0f, 0.2f, 0, 5, 3, 0.0f, 0.0f},
        {"a point box is one needle", 1.0f, 5.0f, 5.0f, -2.0f, -2.0f, 0, 1, 1, 5.0f, -2.0f},
        // 16385 x 16385 needles is just above 2^28: refused, not allocated.
        {"just above 2^28 needles", 1.0f, -8192.0f, 8192.0f, -8192.0f, 8192.0f, -1, 0, 0, 0.0f, 0.0f},
        {"one axis alone past any count", 0.001f, -1.0e9f, 1.0e9f, 0.0f, 0.0f, -1, 0, 0, 0.0f, 0.0f},
        {"zero spacing", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, -1, 0, 0, 0.0f, 0.0f},
        {"negative spacing", -0.1f, 0.0f, 1.0f, 0.0f, 1.0f, -1, 0, 0, 0.0f, 0.0f},
        {"NaN box", 0.1f, nan, 1.0f, 0.0f, 1.0f, -1, 0, 0, 0.0f, 0.0f},
        {"infinite box", 0.1f, 0.0f, inf, 0.0f, 1.0f, -1, 0, 0, 0.0f, 0.0f},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        CORVACAMZNeedles raster;
        ASSERT_EQ(raster.Init(c.spacing, c.xmin, c.xmax, c.ymin, c.ymax, 4.0f), c.result);
        EXPECT_EQ(raster.m_nX, c.nx);
        EXPECT_EQ(raster.m_nY, c.ny);
        EXPECT_EQ(raster.m_vHeights.size(), static_cast<size_t>(c.nx) * static_cast<size_t>(c.ny));
        if (c.result != 0)
            continue;
        EXPECT_NEAR(raster.m_fX0, c.x0, 1e-5f);
        EXPECT_NEAR(raster.m_fY0, c.y0, 1e-5f);
        for (float h : raster.m_vHeights)
            ASSERT_EQ(h, 5.0f);
    }
}

TEST(CAMZNeedlesInit, RefusalAfterASuccessLeavesNoStaleRaster)
{
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(0.5f, 0.0f, 2.0f, 0.0f, 2.0f, 1.0f), 0);
    ASSERT_EQ(raster.Init(1.0f, -8192.0f, 8192.0f, -8192.0f, 8192.0f, 1.0f), -1);
    EXPECT_EQ(raster.m_nX, 0);
    EXPECT_EQ(raster.m_nY, 0);
    EXPECT_TRUE(raster.m_vHeights.empty());
}

// A 5 x 5 raster at height 10 (top 10: all material) and a 3 x 3 tool
// whose centre reaches 1 below its top and whose corner needle is above it.
struct StampFixture {
    CORVACAMZNeedles work, tool;
    StampFixture()
    {
        work.Init(1.0f, 0.0f, 4.0f, 0.0f, 4.0f, 10.0f);
        for (float& h : work.m_vHeights)
            h = 10.0f;
        tool.Init(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 2.0f);
        for (float& h : tool.m_vHeights)
            h = 2.0f;
        tool.m_vHeights[4] = 1.0f;   // centre
        tool.m_vHeights[0] = 2.5f;   // corner (0, 0): no tool there
    }
};

TEST(CAMZNeedlesStamp, OnlyLowersAndSkipsEmptyToolNeedlesAndOutsideTargets)
{
    struct Case {
        const char* name;
        int32_t i, j;
        float z;
        // Expected heights of chosen work needles (i, j, height).
        std::vector<std::array<float, 3>> expect;
    };
    const Case cases[] = {
        {"centre stamp lowers under the tool",
         2,
         2,
         5.0f,
         {{2, 2, 6.0f}, {1, 2, 7.0f}, {3, 3, 7.0f}, {1, 1, 10.0f}, {0, 0, 10.0f}}},
        {"stamp above the stock changes nothing", 2, 2, 9.0f, {{2, 2, 10.0f}, {3, 3, 10.0f}}},
        {"corner stamp clips at the border", 0, 0, 0.0f, {{0, 0, 1.0f}, {1, 0, 2.0f}, {1, 1, 2.0f}, {2, 2, 10.0f}}},
        {"far outside touches nothing", -100, 300, -50.0f, {{0, 0, 10.0f}, {4, 4, 10.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StampFixture f;
        f.work.StampRaster(f.tool, c.i, c.j, c.z);
        for (const auto& e : c.expect)
            EXPECT_EQ(f.work.Height(static_cast<int32_t>(e[0]), static_cast<int32_t>(e[1])), e[2])
                << "needle " << e[0] << ", " << e[1];
    }
    // Twice the same stamp is the same as once; a higher stamp later keeps the lower.
    StampFixture once, twice;
    once.work.StampRaster(once.tool, 2, 2, 3.0f);
    twice.work.StampRaster(twice.tool, 2, 2, 3.0f);
    twice.work.StampRaster(twice.tool, 2, 2, 3.0f);
    twice.work.StampRaster(twice.tool, 2, 2, 6.0f);
    EXPECT_EQ(once.work.m_vHeights, twice.work.m_vHeights);
}

TEST(CAMZNeedlesMesh, FreshRasterHasNoMaterialToMeshOrDraw)
{
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(0.5f, 0.0f, 3.0f, 0.0f, 3.0f, 2.0f), 0);
    LineView view;
    raster.m_pView = &view;
    raster.DrawNeedles();
    EXPECT_TRUE(view.starts.empty());
    CObjTriMesh mesh;
    EXPECT_EQ(raster.CreateMesh(mesh, 0.0f, false), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
}

TEST(CAMZNeedlesMesh, DrawsOneLineFromTheTopPerMaterialNeedle)
{
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(1.0f, 0.0f, 2.0f, 0.0f, 2.0f, 2.0f), 0);
    raster.m_vHeights[4] = 0.5f;
    raster.m_vHeights[0] = 2.0f;   // at the top still counts as material
    LineView view;
    raster.m_pView = &view;
    raster.DrawNeedles();
    ASSERT_EQ(view.starts.size(), 2u);
    EXPECT_EQ(view.ends, (std::vector<float>{2.0f, 0.5f}));
    EXPECT_EQ(view.starts, (std::vector<float>{2.0f, 2.0f}));
    EXPECT_EQ(view.colours, (std::vector<int>{0, 0}));
}

// The whole raster at one height: no border ring, a box from the height up
// to the lid at top + 1.
TEST(CAMZNeedlesMesh, FullRasterGivesAClosedBoxOfTheExpectedVolume)
{
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(0.5f, 0.0f, 3.0f, 0.0f, 2.0f, 4.0f), 0);
    for (float& h : raster.m_vHeights)
        h = 1.5f;
    const double expected = 3.0 * 2.0 * (5.0 - 1.5);
    double unsmoothed = 0.0;
    // The limit splits the walls' long edges only.
    for (const float limit : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        CObjTriMesh mesh;
        ASSERT_EQ(raster.CreateMesh(mesh, limit, false), 0);
        const auto check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        if (limit > 0.0f) {
            EXPECT_GT(mesh.GetNumPoints(), 2 * raster.m_nX * raster.m_nY);
        }
        unsmoothed = SignedVolume(mesh);
        EXPECT_NEAR(unsmoothed, expected, 1e-3);
    }
    // Laplacian passes round the box in: it stays closed and shrinks.
    CObjTriMesh smooth;
    ASSERT_EQ(raster.CreateMesh(smooth, 0.0f, true), 0);
    const auto check = CheckMesh(smooth);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(smooth), 0.0);
    EXPECT_LT(SignedVolume(smooth), unsmoothed);
}

// A scanned sphere cap inside a larger raster: the material needles, their
// border ring up to the top, and the walls make one closed oriented mesh.
TEST(CAMZNeedlesMesh, ScannedSphereGivesAClosedMeshAndCountsItsHits)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(24, 48, 2.0f);
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(0.25f, -3.0f, 3.0f, -3.0f, 3.0f, 2.5f), 0);
    const int hits = raster.ScanConvertMesh(sphere);
    int material = 0;
    for (int32_t j = 0; j < raster.m_nY; ++j)
        for (int32_t i = 0; i < raster.m_nX; ++i) {
            const float x = raster.NeedleX(i), y = raster.NeedleY(j);
            if (raster.HasMaterial(i, j)) {
                ++material;
                EXPECT_NEAR(raster.Height(i, j), std::sqrt(std::max(0.0f, 4.0f - x * x - y * y)), 0.08f);
            }
        }
    EXPECT_EQ(hits, material);
    // Needles within the sphere's outline by a margin all hit.
    EXPECT_GT(material, static_cast<int>(3.14159 * 1.9 * 1.9 / (0.25 * 0.25)));

    CObjTriMesh mesh;
    ASSERT_EQ(raster.CreateMesh(mesh, 0.0f, false), 0);
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(mesh), 0.0);
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_NEAR(b[5], 3.5f, 1e-5f);
}

TEST(CAMZNeedlesMesh, MaterialOnTheRasterBorderStaysInsideTheRaster)
{
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(1.0f, 0.0f, 4.0f, 0.0f, 4.0f, 3.0f), 0);
    raster.m_vHeights[0] = 1.0f;   // corner needle (0, 0)
    raster.m_vHeights[2] = 2.0f;   // border needle (2, 0)
    CObjTriMesh mesh;
    ASSERT_EQ(raster.CreateMesh(mesh, 0.0f, false), 0);
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    for (const CORVAPt& p : mesh.m_vPoints) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.x, 4.0f);
    }
}

TEST(CAMZNeedlesScan, MeshWithoutTrianglesIsRefused)
{
    CORVACAMZNeedles raster;
    ASSERT_EQ(raster.Init(1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f), 0);
    CObjTriMesh empty;
    EXPECT_EQ(raster.ScanConvertMesh(empty), -1);
    for (float h : raster.m_vHeights)
        EXPECT_EQ(h, 2.0f);
}

}   // namespace
