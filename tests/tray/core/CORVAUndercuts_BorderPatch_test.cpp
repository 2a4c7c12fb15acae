#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

struct Analyser : CORVAUndercuts {
    explicit Analyser(LogCapture& log) { m_pMonitor = log.Monitor(); }
};

// A flat hull of 0.25 mm squares over [0, 5]², and a mesh border that
// follows the hull's own border except for `count` consecutive points lifted
// to the heights of `lift` (0.2 mm and more: farther than 0.05 mm, so they
// are marked).
struct Scene {
    CObjTriMesh hull;
    CObjTriMesh mesh;
    CObjPtCloud border;
};

Scene MakeScene(int count, float firstLift, float liftStep, float spacingScale)
{
    Scene s;
    s.hull = MakeGrid(20, 20);
    for (CORVAPt& p : s.hull.m_vPoints) {
        p.x *= 0.25f * spacingScale;
        p.y *= 0.25f * spacingScale;
    }
    s.hull.UpdateNormals();
    s.hull.ComputeBoundingBox();
    // The input mesh: the same plate, its vertex normals turned sideways so
    // that the runs get a horizontal normal.
    s.mesh = s.hull;
    for (CORVAPt& p : s.mesh.m_vPoints) {
        p.nx = 0.0f;
        p.ny = -1.0f;
        p.nz = 0.0f;
    }
    CORVAUndercuts helper;
    EXPECT_EQ(helper.GetLongestBorder(s.hull, s.border), 0);
    // Lift points along the side y = 0 from its middle on, where the
    // tangent of the sideways normal runs.
    const float middle = 2.5f * spacingScale;
    int start = 0;
    while (start < s.border.GetNumPoints() &&
           !(s.border.m_vPoints[static_cast<size_t>(start)].y == 0.0f &&
             std::fabs(s.border.m_vPoints[static_cast<size_t>(start)].x - middle) < 1e-4f))
        ++start;
    EXPECT_LT(start + count, s.border.GetNumPoints());
    for (int k = 0; k < count; ++k)
        s.border.m_vPoints[static_cast<size_t>(start + k)].z = firstLift + liftStep * static_cast<float>(k);
    return s;
}

TEST(CORVAUndercutsBorderPatch, RunsOfFourMarkedPointsWithinTheLimitsArePatched)
{
    struct Case {
        const char* name;
        int count;
        float lift, step, scale;
        int result;
        bool patched;
    };
    const Case cases[] = {
        {"nothing strays", 0, 0.0f, 0.0f, 1.0f, -1, false},
        {"a run of three is no run", 3, 0.2f, 0.3f, 1.0f, -1, false},
        {"four points 0.75 wide dropping 0.9", 4, 0.2f, 0.3f, 1.0f, 0, true},
        {"too wide: 4 x 0.5 spacing", 4, 0.2f, 0.3f, 2.0f, 0, false},
        {"too flat: 0.45 drop", 4, 0.2f, 0.15f, 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Analyser analyser(log);
        Scene s = MakeScene(c.count, c.lift, c.step, c.scale);
        const int before = s.hull.GetNumTriangles();
        EXPECT_EQ(analyser.PatchHullBorder(s.mesh, 0.25f, s.border, s.hull), c.result);
        EXPECT_EQ(log.Contains("rect width = "), c.count >= 4) << log.Text();
        if (c.patched) {
            EXPECT_GE(analyser.m_nKeptVertices, 0);
            EXPECT_LE(analyser.m_nKeptVertices, s.hull.GetNumPoints());
            EXPECT_TRUE(log.Contains("Complete mesh: ")) << log.Text();
        } else {
            EXPECT_EQ(analyser.m_nKeptVertices, -1);
            EXPECT_EQ(s.hull.GetNumTriangles(), before);
        }
    }
}

TEST(CORVAUndercutsBorderPatch, DeletedBorderTrianglesSnapWithinFourHundredths)
{
    // The mesh: one triangle tagged deleted whose corners lie 0.03 (snaps)
    // or 0.05 (does not) above a flat hull.
    for (float gap : {0.03f, 0.05f}) {
        SCOPED_TRACE(gap);
        LogCapture log;
        Analyser analyser(log);
        CObjTriMesh hull = MakeGrid(4, 4);
        hull.ComputeBoundingBox();
        CObjTriMesh mesh;
        const float corners[3][3] = {{1.2f, 1.2f, gap}, {2.2f, 1.2f, gap}, {1.2f, 2.2f, gap}};
        for (const auto& c : corners)
            mesh.AddVertex(CORVAPt::At(c));
        mesh.m_vTriangles.emplace_back(0, 1, 2);
        mesh.m_vTriangles[0].tag = -1;
        CObjPtCloud border;
        border.AddPoint(CORVAPt::At(corners[0], 0));   // edge 0 of triangle 0
        const float largest = analyser.SnapDeletedBorderTriangles(mesh, hull, border);
        EXPECT_NEAR(largest, gap, 1e-5f);
        const bool snaps = gap < 0.04f;
        EXPECT_EQ(mesh.m_vTriangles[0].tag, snaps ? 0 : -1);
        for (const CORVAPt& p : mesh.m_vPoints)
            EXPECT_NEAR(p.z, snaps ? 0.0f : gap, 1e-6f);
    }
}

int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(CORVAUndercutsBorderPatch, RunsWhoseFacingEndsAreCloserThanATenthJoin)
{
    // Two runs of four lifted points on the side y = 0, with one point on the
    // hull's border between them: the end of the first and the start of the
    // second lie `gap` apart. Placed from index 0 on, the two are the last and
    // the first run of the walk, which starts at the gap point.
    struct Case {
        float gap;
        bool atStart;
        int runs;
    };
    const Case cases[] = {{0.09f, false, 1}, {0.11f, false, 2}, {0.09f, true, 1}, {0.11f, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gap) + (c.atStart ? " across the start" : ""));
        LogCapture log;
        Analyser analyser(log);
        Scene s = MakeScene(0, 0.0f, 0.0f, 1.0f);
        const int n = s.border.GetNumPoints();
        int middle = 0;
        while (middle < n && !(s.border.m_vPoints[static_cast<size_t>(middle)].y == 0.0f &&
                               std::fabs(s.border.m_vPoints[static_cast<size_t>(middle)].x - 1.25f) < 1e-4f))
            ++middle;
        ASSERT_LT(middle, n);
        // The loop turned so that the first lifted point has index `first`.
        const int first = c.atStart ? 0 : 10;
        CObjPtCloud turned;
        for (int i = 0; i < n; ++i)
            turned.AddPoint(s.border.m_vPoints[static_cast<size_t>((middle - first + i + n) % n)]);
        std::vector<CORVAPt>& P = turned.m_vPoints;
        const float step = P[static_cast<size_t>(first) + 1].x - P[static_cast<size_t>(first)].x;
        ASSERT_NEAR(std::fabs(step), 0.25f, 1e-5f);
        const float dir = step > 0.0f ? 1.0f : -1.0f;
        for (int k = 0; k < 9; ++k)
            P[static_cast<size_t>(first + k)].z = k == 4 ? 0.0f : 0.2f;
        const float x3 = P[static_cast<size_t>(first) + 3].x;
        P[static_cast<size_t>(first) + 4].x = x3 + 0.5f * c.gap * dir;
        P[static_cast<size_t>(first) + 5].x = x3 + c.gap * dir;
        analyser.PatchHullBorder(s.mesh, 0.25f, turned, s.hull);
        EXPECT_EQ(CountOf(log.Text(), "rect width = "), c.runs) << log.Text();
    }
}

}   // namespace
