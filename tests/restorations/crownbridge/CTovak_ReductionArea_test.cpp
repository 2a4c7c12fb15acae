#include "restorations/crownbridge/CTovak_ReductionArea.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

namespace {

constexpr int M = 36;
constexpr int P = 20;

CObjTriMesh StumpMesh()
{
    CObjPtCloud cloud, border;
    orvena::test::MakeStumpShape(cloud, M, P);
    CObjTriMesh mesh;
    CTovak_Tools tools;
    EXPECT_EQ(tools.MeshStump(cloud, mesh, border), 0);
    return mesh;
}

// A closed curve through (meridian, ring) places, none on a grid vertex
// unless said.
CObjPtCloud Curve(const std::vector<std::pair<float, float>>& places, float slot = -1.0f)
{
    CObjPtCloud curve;
    for (const auto& [u, v] : places) {
        CORVAPt p;
        p.nx = u;
        p.ny = v;
        p.nz = slot;
        curve.AddPoint(p);
    }
    return curve;
}

// Bare vertices: the smoothing reads only positions.
CObjTriMesh Points(const std::vector<float>& xs)
{
    CObjTriMesh mesh;
    for (const float x : xs) {
        CORVAPt p;
        p.x = x;
        mesh.AddVertex(p);
    }
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CTovak_ReductionArea, MeridianCrossingsTable)
{
    CObjTriMesh mesh = StumpMesh();
    CTovak_ReductionArea area;
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> curve;
        int meridian;
        std::vector<int> expected;
    } rows[] = {
        {"crossed at 3 and 7", {{2, 3}, {6, 3}, {6, 7}, {2, 7}}, 4, {3, 7}},
        {"a side on the meridian", {{2, 3}, {6, 3}, {6, 7}, {2, 7}}, 2, {}},
        {"seam, case 3 and 4", {{35.6f, 4}, {0.4f, 6}}, 0, {5, 5}},
        {"seam, no other meridian", {{35.6f, 4}, {0.4f, 6}}, 35, {}},
        {"seam, no other meridian", {{35.6f, 4}, {0.4f, 6}}, 1, {}},
        {"6.5 rounds up", {{2, 5}, {4, 8}, {3.5f, 1}}, 3, {2, 7}},
    };
    for (const auto& row : rows) {
        CObjPtCloud curve = Curve(row.curve);
        std::vector<int> rings = {99};
        EXPECT_EQ(area.GetMeridianCrossings(mesh, row.meridian, curve, rings), 0);
        EXPECT_EQ(rings, row.expected) << row.what;
    }
}

TEST(CTovak_ReductionArea, FillCoversTheRangesBetweenCrossings)
{
    CObjTriMesh mesh = StumpMesh();
    CTovak_Tools tools;
    CTovak_ReductionArea area;
    const auto entry = [&](const std::vector<float>& table, int ring, int meridian) {
        return table[tools.GetMeshVertexIndex(mesh, ring, meridian, 0)];
    };

    // A box crossing meridian 4 at rings 3 and 7.
    std::vector<float> table(mesh.GetNumPoints(), 0.0f);
    CObjPtCloud box = Curve({{2, 3}, {6, 3}, {6, 7}, {2, 7}});
    ASSERT_EQ(area.FillReductionArea(mesh, box, table, 0.3f), 0);
    for (int ring = 0; ring < P; ++ring)
        EXPECT_EQ(entry(table, ring, 4), ring >= 3 && ring <= 7 ? 0.3f : 0.0f) << ring;
    EXPECT_EQ(entry(table, 5, 2), 0.0f);

    // A ring of the curve around the apex crosses every meridian once, at 5:
    // the apex side is inside.
    std::vector<std::pair<float, float>> around;
    for (int m = 0; m < M; ++m)
        around.emplace_back(static_cast<float>(m) + 0.5f, 5.0f);
    CObjPtCloud apexCurve = Curve(around);
    std::vector<float> capped(mesh.GetNumPoints(), 0.0f);
    ASSERT_EQ(area.FillReductionArea(mesh, apexCurve, capped, 0.2f), 0);
    for (int m : {0, 17, 35})
        for (int ring = 0; ring < P; ++ring)
            EXPECT_EQ(entry(capped, ring, m), ring <= 5 ? 0.2f : 0.0f) << m << " " << ring;

    // Grid vertices of the curve set their own vertex (ring and meridian
    // truncated after adding 0.1), whatever the crossings.
    std::vector<float> single(mesh.GetNumPoints(), 0.0f);
    CObjPtCloud vertex = Curve({{9.95f, 11.95f}}, 1.0f);
    ASSERT_EQ(area.FillReductionArea(mesh, vertex, single, 0.4f), 0);
    EXPECT_EQ(entry(single, 12, 10), 0.4f);

    // A crossing beyond the last ring fails; the entries written stay.
    std::vector<float> failed(mesh.GetNumPoints(), 0.0f);
    CObjPtCloud outside = Curve({{2, 3}, {6, 3}, {6, P + 3.0f}, {2, P + 3.0f}});
    EXPECT_EQ(area.FillReductionArea(mesh, outside, failed, 0.3f), -1);
    EXPECT_EQ(entry(failed, 3, 3), 0.3f);
}

TEST(CTovak_ReductionArea, BlendingProfileAtDepthThreeTenths)
{
    CTovak_ReductionArea area;
    const struct {
        float mean, expected;
    } rows[] = {{0.15f, 0.15f}, {0.12f, 0.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}, {0.6f, 0.3f}};
    for (const auto& row : rows) {
        CORVAPt a, b;
        a.nx = row.mean - 0.01f;
        b.nx = row.mean + 0.01f;
        std::vector<CORVAPt*> list = {&a, &b};
        EXPECT_NEAR(area.BlendValue(list, 0, 2, 0.3f), row.expected, 1e-5f) << row.mean;
        // Radius 0: each vertex only with itself.
        CObjTriMesh mesh = Points({0.0f});
        std::vector<float> table = {row.mean};
        ASSERT_EQ(area.SmoothDistances(table, mesh, 1, 0.0f, 0.3f), 0);
        EXPECT_NEAR(table[0], row.expected, 1e-5f) << row.mean;
    }
    std::vector<CORVAPt*> empty;
    EXPECT_EQ(area.BlendValue(empty, 0, 0, 0.3f), -1.0f);
    EXPECT_EQ(area.AverageValues(empty, 0, 0), -1.0f);

    // A vertex outside the area (entry 0) stays outside, whatever its mean.
    CObjTriMesh row = Points({0.0f, 0.1f, 0.2f});
    std::vector<float> table = {0.3f, 0.0f, 0.3f};
    ASSERT_EQ(area.SmoothDistances(table, row, 1, 0.15f, 0.3f), 0);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_GT(table[0], 0.0f);
}

TEST(CTovak_ReductionArea, AveragingWithAndWithoutMaxAveraging)
{
    CORVAApp app;
    CTovak_ReductionArea area;
    area.m_pApp = &app;
    for (const int maxAveraging : {1, 0}) {
        app.m_Settings.m_Tovak.m_nTypeSmoothFR = maxAveraging;
        CObjTriMesh pair = Points({0.0f, 0.1f});
        std::vector<float> table = {0.5f, 0.1f};
        ASSERT_EQ(area.SmoothDistances(table, pair, 1, 0.2f, -1.0f), 0);
        EXPECT_NEAR(table[0], maxAveraging ? 0.46f : 0.3f, 1e-6f);
        EXPECT_NEAR(table[1], 0.3f, 1e-6f);
    }
    // Zero passes leave the table exactly as it was; a table of another
    // size is refused.
    CObjTriMesh mesh = StumpMesh();
    std::vector<float> table(mesh.GetNumPoints());
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = 0.001f * static_cast<float>(i % 97);
    const std::vector<float> before = table;
    ASSERT_EQ(area.SmoothDistances(table, mesh, 0, 0.5f, -1.0f), 0);
    EXPECT_EQ(table, before);
    table.pop_back();
    EXPECT_EQ(area.SmoothDistances(table, mesh, 1, 0.5f, -1.0f), -1);
}

TEST(CTovak_ReductionArea, AveragingTakesEveryVertexWithinTheRadiusOnce)
{
    // One pass against the plain mean over all vertices within the radius,
    // for radii below and beyond the grid's cell.
    CObjTriMesh mesh = StumpMesh();
    const int n = mesh.GetNumPoints();
    std::vector<float> start(n);
    for (int i = 0; i < n; ++i)
        start[i] = 0.01f * static_cast<float>((i * 7919) % 101);
    CTovak_ReductionArea area;
    for (const float radius : {0.0f, 0.7f, 3.0f}) {
        std::vector<float> table = start;
        ASSERT_EQ(area.SmoothDistances(table, mesh, 1, radius, -1.0f), 0);
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = mesh.m_vPoints[i];
            double sum = 0.0;
            int k = 0;
            for (int j = 0; j < n; ++j) {
                const CORVAPt& q = mesh.m_vPoints[j];
                const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                if (dx * dx + dy * dy + dz * dz <= radius * radius) {
                    sum += start[j];
                    ++k;
                }
            }
            ASSERT_NEAR(table[i], sum / k, 1e-5) << "vertex " << i << " radius " << radius;
        }
    }
}

TEST(CTovak_ReductionArea, InterpolationFillsWhatItReachesAndEnds)
{
    CTovak_ReductionArea area;
    // Defined at 0 and 0.2; undefined at 0.4 (reached in two steps through
    // 0.2's neighbour) and at 0.5; 9.0 is out of reach.
    CObjTriMesh line = Points({0.0f, 0.2f, 0.4f, 0.5f, 9.0f});
    std::vector<float> table = {0.1f, 0.3f, -1.0f, -1.0f, -1.0f};
    EXPECT_EQ(area.InterpolateDistances(line, table), 3);
    EXPECT_EQ(table[0], 0.1f);
    EXPECT_EQ(table[1], 0.3f);
    EXPECT_GE(table[2], 0.0f);
    EXPECT_GE(table[3], 0.0f);
    EXPECT_LT(table[4], 0.0f);
}

}   // namespace
