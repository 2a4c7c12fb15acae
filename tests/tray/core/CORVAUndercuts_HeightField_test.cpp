#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/OneProcessor.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

const float kDown[3] = {0.0f, 0.0f, -1.0f};

// Axis-aligned square [x0, x1] x [y0, y1] at height z, two triangles facing
// +z (up) or -z.
void AddSquare(CObjTriMesh& mesh, float x0, float x1, float y0, float y1, float z, bool up)
{
    const int base = mesh.GetNumPoints();
    const float corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    for (const auto& c : corners)
        mesh.AddVertex(CORVAPt::At(c));
    if (up) {
        mesh.m_vTriangles.emplace_back(base, base + 1, base + 2);
        mesh.m_vTriangles.emplace_back(base, base + 2, base + 3);
    } else {
        mesh.m_vTriangles.emplace_back(base, base + 2, base + 1);
        mesh.m_vTriangles.emplace_back(base, base + 3, base + 2);
    }
}

void Finish(CObjTriMesh& mesh)
{
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
}

// A plate at z = 1 over [0.3, 4.3]² above a larger square at z = -3 that
// faces down: with pitch 1 the grid is 8 x 8 (x = -1.5 .. 5.5), the 4 x 4
// cells over the plate are hit, and every other cell sees a back face.
CObjTriMesh MakePlateOverBackFace()
{
    CObjTriMesh mesh;
    AddSquare(mesh, 0.3f, 4.3f, 0.3f, 4.3f, 1.0f, true);
    AddSquare(mesh, -0.5f, 5.0f, -0.5f, 5.0f, -3.0f, false);
    Finish(mesh);
    return mesh;
}

CObjPtCloud MakeBorder(int points, float z)
{
    CObjPtCloud border;
    for (int i = 0; i < points; ++i) {
        const float p[3] = {10.0f + static_cast<float>(i), 10.0f, z};
        border.AddPoint(CORVAPt::At(p));
    }
    return border;
}

struct Analyser : CORVAUndercuts {
    explicit Analyser(LogCapture& log) { m_pMonitor = log.Monitor(); }
};

bool SameVertices(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (std::memcmp(&p.x, &q.x, 3 * sizeof(float)) != 0 || p.tag != q.tag)
            return false;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const auto &s = a.m_vTriangles[t], &u = b.m_vTriangles[t];
        if (s.i0 != u.i0 || s.i1 != u.i1 || s.i2 != u.i2)
            return false;
    }
    return true;
}

TEST(CORVAUndercutsHeightField, GridSizeBackFacesAndRim)
{
    // A mesh narrower than the pitch gives the 3 x 3 grid.
    {
        LogCapture log;
        Analyser analyser(log);
        CObjTriMesh mesh;
        AddSquare(mesh, 0.1f, 0.6f, 0.1f, 0.6f, 0.0f, true);
        Finish(mesh);
        CObjPtCloud border;
        CObjTriMesh out;
        ASSERT_EQ(analyser.BuildHeightField(mesh, out, 1.0f, kDown, &border, true), 0);
        EXPECT_TRUE(log.Contains("Pixelarray 3 x 3 contains")) << log.Text();
    }
    // Back faces leave their cells empty; the rim is one cell wide beside the
    // 16 hits (16 rim cells, the corners of the ring stay empty), at zmin
    // with 10 border points and at the border's height with 11.
    struct Case {
        int borderPoints;
        bool rim;
        int pixels;
        float rimZ;
    };
    const Case cases[] = {{10, true, 32, -3.0f}, {11, true, 32, 7.0f}, {11, false, 16, 0.0f}, {0, true, 32, -3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.borderPoints) + (c.rim ? " rim" : " no rim"));
        LogCapture log;
        Analyser analyser(log);
        CObjTriMesh mesh = MakePlateOverBackFace();
        CObjPtCloud border = MakeBorder(c.borderPoints, 7.0f);
        CObjTriMesh out;
        ASSERT_EQ(analyser.BuildHeightField(mesh, out, 1.0f, kDown, &border, c.rim), 0);
        EXPECT_TRUE(log.Contains("Pixelarray 8 x 8 contains " + std::to_string(c.pixels) + " valid entries\n"))
            << log.Text();
        EXPECT_TRUE(log.Contains("Pixelarray pass 1: ")) << log.Text();
        EXPECT_EQ(log.Contains("Pixelarray pass 2: "), c.rim);
        int top = 0, rim = 0;
        for (const CORVAPt& p : out.m_vPoints) {
            // Tags are row x 65536 + column of the cell the point stands on.
            const int column = p.tag & 0xFFFF, row = p.tag >> 16;
            EXPECT_FLOAT_EQ(p.x, -0.5f + static_cast<float>(column - 1));
            EXPECT_FLOAT_EQ(p.y, -0.5f + static_cast<float>(row - 1));
            if (p.z == 1.0f) {
                ++top;
                EXPECT_TRUE(column >= 2 && column <= 5 && row >= 2 && row <= 5);
            } else {
                ++rim;
                EXPECT_EQ(p.z, c.rimZ);
                // Next to a hit, never next to only a rim point.
                const bool besideColumns = (column == 1 || column == 6) && row >= 2 && row <= 5;
                const bool besideRows = (row == 1 || row == 6) && column >= 2 && column <= 5;
                EXPECT_TRUE(besideColumns || besideRows) << column << " " << row;
            }
        }
        EXPECT_EQ(top, 16);
        EXPECT_EQ(rim, c.pixels - 16);
        // The hull faces against the rays.
        for (const auto& t : out.m_vTriangles) {
            if (std::fabs(t.nz) > 0.5f) {
                EXPECT_GT(t.nz, 0.0f);
            }
        }
    }
}

TEST(CORVAUndercutsHeightField, CompleteRegionTakesBackFacesAndTheFloor)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LogCapture log;
        Analyser analyser(log);
        CObjTriMesh mesh = MakePlateOverBackFace();
        CObjTriMesh out;
        ASSERT_EQ(analyser.BuildCompleteHeightField(mesh, out, 1.0f, kDown, mode), 0);
        // The back face counts (x = -0.5 and 4.5 lie on it), and with mode 1
        // the rays that miss everything end on the floor z = -3.
        std::set<float> heights;
        for (const CORVAPt& p : out.m_vPoints)
            heights.insert(p.z);
        EXPECT_TRUE(heights.count(1.0f));
        EXPECT_TRUE(heights.count(-3.0f));
        // Tag 0 is the corner cell one pitch before xmin and ymin, which
        // only the floor fills.
        int corner = 0;
        for (const CORVAPt& p : out.m_vPoints) {
            if (p.tag == 0) {
                ++corner;
                EXPECT_FLOAT_EQ(p.x, -1.5f);
                EXPECT_FLOAT_EQ(p.y, -1.5f);
                EXPECT_FLOAT_EQ(p.z, -3.0f);
            }
        }
        EXPECT_EQ(corner, mode == 1 ? 1 : 0);
        EXPECT_TRUE(log.Contains(mode == 1 ? "Pixelarray 8 x 8 contains 64 valid entries\n"
                                           : "Pixelarray 8 x 8 contains 36 valid entries\n"))
            << log.Text();
    }
}

TEST(CORVAUndercutsHeightField, RefusesBadPitchesAndRasters)
{
    LogCapture log;
    Analyser analyser(log);
    CObjTriMesh mesh = MakePlateOverBackFace();
    CObjPtCloud border;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 5.5 mm at 5e-5 mm is 110002 columns, more than 16 bits hold.
    for (float pitch : {0.0f, -1.0f, nan, 5e-5f}) {
        SCOPED_TRACE(pitch);
        CObjTriMesh out;
        EXPECT_EQ(analyser.BuildHeightField(mesh, out, pitch, kDown, &border, true), -1);
        EXPECT_EQ(analyser.BuildBorderBandHeightField(mesh, out, pitch, kDown, &border), -1);
        EXPECT_EQ(analyser.BuildCompleteHeightField(mesh, out, pitch, kDown, 1), -1);
        EXPECT_EQ(out.GetNumPoints(), 0);
    }
    // 20002 coarse columns fit, five times as many fine ones do not.
    CObjTriMesh out;
    EXPECT_EQ(analyser.BuildBorderBandHeightField(mesh, out, 5.5f / 20000.0f, kDown, &border), -1);
    EXPECT_EQ(analyser.BuildHeightField(mesh, out, 1.0f, kDown, nullptr, true), -1);
    EXPECT_EQ(analyser.BuildBorderBandHeightField(mesh, out, 1.0f, kDown, nullptr), -1);
    EXPECT_EQ(out.GetNumPoints(), 0);
}

TEST(CORVAUndercutsHeightField, TagsCarryColumnAndRowBeyondOneByte)
{
    // A strip 1300 mm long at pitch 1: the cell of column 1250, row 2 has tag
    // 2 x 65536 + 1250 and stands at x = 1249, y = 1.
    LogCapture log;
    Analyser analyser(log);
    CObjTriMesh mesh;
    AddSquare(mesh, 0.0f, 1300.0f, 0.0f, 2.5f, 0.0f, true);
    Finish(mesh);
    CObjPtCloud border;
    CObjTriMesh out;
    ASSERT_EQ(analyser.BuildHeightField(mesh, out, 1.0f, kDown, &border, false), 0);
    bool found = false;
    for (const CORVAPt& p : out.m_vPoints) {
        if (p.tag == 2 * 65536 + 1250) {
            found = true;
            EXPECT_FLOAT_EQ(p.x, 1249.0f);
            EXPECT_FLOAT_EQ(p.y, 1.0f);
        }
    }
    EXPECT_TRUE(found);
}

TEST(CORVAUndercutsHeightField, CellWalksAndBorderCells)
{
    LogCapture log;
    Analyser analyser(log);
    struct Case {
        const char* name;
        float a[2], b[2];
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {"along x", {0.5f, 0.5f}, {2.5f, 0.5f}, {0, 0, 1, 0, 2, 0}},
        {"backwards", {2.5f, 1.5f}, {0.5f, 1.5f}, {2, 1, 1, 1, 0, 1}},
        {"through a corner: the tie steps in y", {0.5f, 0.5f}, {1.5f, 1.5f}, {0, 0, 0, 1, 1, 1}},
        {"zero length", {1.5f, 1.5f}, {1.5f, 1.5f}, {}},
        {"clamped into the grid", {-3.0f, 0.5f}, {0.5f, 0.5f}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> cells;
        analyser.TraverseGridCells(4, 4, 0.0f, 0.0f, 1.0f, c.a, c.b, cells);
        EXPECT_EQ(cells, c.cells);
    }
    // Cells crossed by several segments are listed once, row by row.
    const std::vector<float> segments = {0.5f, 1.5f, 2.5f, 1.5f, 2.5f, 1.5f, 0.5f, 1.5f, 1.5f, 0.5f, 1.5f, 2.5f};
    std::vector<int32_t> cells;
    analyser.SelectBorderCells(4, 4, 0.0f, 0.0f, 1.0f, segments, cells);
    EXPECT_EQ(cells, (std::vector<int32_t>{1, 0, 0, 1, 1, 1, 2, 1, 1, 2}));
}

TEST(CORVAUndercutsHeightField, BorderBandFollowsTheMeshBorder)
{
    LogCapture log;
    Analyser analyser(log);
    MushroomSize size;
    CObjTriMesh mesh = MakeMushroom(size);
    // The plate's rim as the border (its points at z = 0).
    CObjPtCloud border;
    for (int i = 0; i < 64; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 64.0f;
        const float p[3] = {size.plateRadius * std::cos(a), size.plateRadius * std::sin(a), 0.0f};
        border.AddPoint(CORVAPt::At(p));
    }
    const float pitch = 0.5f;
    CObjTriMesh out;
    ASSERT_EQ(analyser.BuildBorderBandHeightField(mesh, out, pitch, kDown, &border), 0);
    EXPECT_TRUE(log.Contains("Pixelarray: ")) << log.Text();
    ASSERT_GT(out.GetNumTriangles(), 0);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    // Only coarse cells that the rim crosses are cast.
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NEAR(std::hypot(p.x, p.y), size.plateRadius, 1.5f * pitch);
}

TEST(CORVAUndercutsHeightField, SameHullsOnOneProcessorAndOnAll)
{
    CObjTriMesh jaw = MakeTiltedDentateJaw();
    const float pitch = 0.5f * jaw.GetAverageEdgeLength();
    CObjPtCloud border;
    for (int i = 0; i < 40; ++i) {
        const float p[3] = {static_cast<float>(i), 0.0f, -5.0f};
        border.AddPoint(CORVAPt::At(p));
    }
    const auto build = [&](CObjTriMesh& full, CObjTriMesh& band, CObjTriMesh& smoothed) {
        LogCapture log;
        Analyser analyser(log);
        CObjTriMesh copy = jaw;
        ASSERT_EQ(analyser.BuildHeightField(copy, full, pitch, kDown, &border, true), 0);
        ASSERT_EQ(analyser.BuildBorderBandHeightField(copy, band, pitch, kDown, &border), 0);
        CObjTriMesh hull = full;
        ASSERT_EQ(analyser.Smooth25D(hull, pitch, smoothed), 0);
    };
    CObjTriMesh full1, band1, smooth1, fullN, bandN, smoothN;
    {
        OneProcessor pin;
        ASSERT_EQ(omp_get_num_procs(), 1);
        build(full1, band1, smooth1);
    }
    build(fullN, bandN, smoothN);
    EXPECT_TRUE(SameVertices(full1, fullN));
    EXPECT_TRUE(SameVertices(band1, bandN));
    EXPECT_TRUE(SameVertices(smooth1, smoothN));
    for (const CObjTriMesh* m : {&fullN, &bandN, &smoothN}) {
        ASSERT_GT(m->GetNumTriangles(), 0);
        const MeshCheck check = CheckMesh(*m);
        EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    }
}

TEST(CORVAUndercutsHeightField, EscapeEndsTheFullFieldQuietlyAndTheBorderBandByException)
{
    // On one processor thread 0 casts every ray, so the first progress report
    // (and with it the Escape) comes from inside the ray loop.
    OneProcessor pin;
    const float start[2] = {37.0f, 38.0f};
    {
        LogCapture log;
        log.services.status.EscapeAtCall(1);
        Analyser analyser(log);
        analyser.m_nProgressStart = static_cast<int32_t>(start[0]);
        CObjTriMesh mesh = MakePlateOverBackFace();
        CObjPtCloud border;
        CObjTriMesh out;
        EXPECT_EQ(analyser.BuildHeightField(mesh, out, 1.0f, kDown, &border, true), -1);
        EXPECT_EQ(out.GetNumPoints(), 0);
        EXPECT_FALSE(log.Contains("exception")) << log.Text();
    }
    {
        LogCapture log;
        log.services.status.EscapeAtCall(1);
        Analyser analyser(log);
        analyser.m_nProgressStart = static_cast<int32_t>(start[1]);
        CObjTriMesh mesh = MakePlateOverBackFace();
        CObjPtCloud border;
        CObjTriMesh out;
        EXPECT_THROW(analyser.BuildBorderBandHeightField(mesh, out, 1.0f, kDown, &border), CCancelException);
        EXPECT_TRUE(log.Contains("Cancel exception exception!!\n")) << log.Text();
        EXPECT_EQ(out.GetNumPoints(), 0) << log.Text();
    }
}

}   // namespace
