#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/OneProcessor.h"
#include "volume/VolumeTestSupport.h"
#include "volume/grids/CORVADualContour.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::SignedVolume;
using orvena::test::ThreadOverride;
using DCGrid = CORVADualContour::CORVADCGrid;

constexpr double Pi = 3.14159265358979323846;

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int p = 0; p < a.GetNumPoints(); ++p)
        if (a.m_vPoints[p].x != b.m_vPoints[p].x || a.m_vPoints[p].y != b.m_vPoints[p].y ||
            a.m_vPoints[p].z != b.m_vPoints[p].z || a.m_vPoints[p].tag != b.m_vPoints[p].tag)
            return false;
    for (int t = 0; t < a.GetNumTriangles(); ++t)
        if (a.m_vTriangles[t].i0 != b.m_vTriangles[t].i0 || a.m_vTriangles[t].i1 != b.m_vTriangles[t].i1 ||
            a.m_vTriangles[t].i2 != b.m_vTriangles[t].i2)
            return false;
    return true;
}

// The log's line that starts with label, empty without one.
std::string LogLine(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) - at);
}

TEST(CORVADualContourRays, ClosedMeshesComeBackClosedOutwardWithTheirVolumeOnAnyThreadCount)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float cell;
        double volume;
    };
    Case cases[] = {
        {"sphere", orvena::test::MakeIcosphere(4, 2.0f, 0.13f, 0.07f, -0.11f), 0.15f, 4.0 / 3.0 * Pi * 8.0},
        {"box", orvena::test::MakeBox(-1.03f, -0.71f, -0.52f, 1.11f, 0.93f, 0.77f), 0.1f, 2.14 * 1.64 * 1.29},
        // About 30,000 crossing records: the cube cells are added and the
        // corner states completed on all threads (about 27,000 corners
        // filled, 8,000 of them from corners filled before them).
        {"fine sphere", orvena::test::MakeIcosphere(4, 2.0f, 0.13f, 0.07f, -0.11f), 0.05f, 4.0 / 3.0 * Pi * 8.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::MonitorCapture log;
        CORVADualContour dc;
        CObjTriMesh result;
        {
            ThreadOverride many(16);
            ASSERT_EQ(dc.RemeshDualContouring(c.mesh, c.cell, result), 0);
        }
        ASSERT_GT(result.GetNumTriangles(), 100);
        const auto check = CheckMesh(result);
        EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0);
        EXPECT_NEAR(SignedVolume(result), c.volume, 0.01 * c.volume);
        EXPECT_TRUE(log.Contains("Quads: 0/")) << log.Text();
        for (const char* label : {"Scan conversion: ", "XY voxels: ", "YZ voxels: ", "ZX voxels: ", "Completed "})
            EXPECT_TRUE(log.Contains(label)) << label;
        // The normals are those a fresh UpdateNormals gives, bit for bit.
        CObjTriMesh renewed = result;
        renewed.UpdateNormals(false);
        for (int v = 0; v < result.GetNumPoints(); ++v) {
            const CORVAPt &p = result.m_vPoints[v], &q = renewed.m_vPoints[v];
            ASSERT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << "vertex " << v;
        }
        for (int t = 0; t < result.GetNumTriangles(); ++t) {
            const CORVAMeshTri &a = result.m_vTriangles[t], &b = renewed.m_vTriangles[t];
            ASSERT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << "triangle " << t;
        }
        // Every vertex serves the crossed edges named in its tag.
        for (const CORVAPt& p : result.m_vPoints)
            EXPECT_TRUE(p.tag > 0 && p.tag < 4096);
        const std::string completed = LogLine(log.Text(), "Completed ");
        log.Clear();
        CObjTriMesh one;
        {
            orvena::test::OneProcessor pinned;
            ASSERT_EQ(dc.RemeshDualContouring(c.mesh, c.cell, one), 0);
        }
        EXPECT_TRUE(SameMesh(result, one));
        // As many cubes filled corners on either thread count.
        EXPECT_EQ(completed, LogLine(log.Text(), "Completed "));
    }
}

TEST(CORVADualContourRays, BoxesAboveSixteenBitIndicesAreRefused)
{
    orvena::test::MonitorCapture log;
    CObjTriMesh mesh = orvena::test::MakeBox(0.0f, 0.0f, 0.0f, 70.0f, 1.0f, 1.0f);
    CORVADualContour dc;
    CObjTriMesh result = orvena::test::MakeTetrahedron();
    EXPECT_EQ(dc.RemeshDualContouring(mesh, 0.001f, result), -1);
    EXPECT_EQ(result.GetNumPoints(), 0);
    EXPECT_EQ(result.GetNumTriangles(), 0);
    EXPECT_TRUE(log.Contains("Dual contouring refused")) << log.Text();
    EXPECT_EQ(dc.RemeshDualContouring(mesh, 0.0f, result), -1);
    EXPECT_EQ(dc.RemeshDualContouring(mesh, -1.0f, result), -1);
}

TEST(CORVADualContourRays, ARayRecordsOnlyItsFirstCrossingInACell)
{
    // A slab 0.04 thick inside one z cell: each of the 5 x 4 z rays through
    // it crosses twice in that cell and leaves one record.
    orvena::test::MonitorCapture log;
    CObjTriMesh slab = orvena::test::MakeBox(0.0f, 0.0f, 0.52f, 1.0f, 0.9f, 0.56f);
    CORVADualContour dc;
    CObjTriMesh result;
    ASSERT_EQ(dc.RemeshDualContouring(slab, 0.2f, result), 0);
    EXPECT_TRUE(log.Contains("XY voxels: 20, edges: [0,80)\n")) << log.Text();
}

TEST(CORVADualContourRays, QuadsSplitAlongTheDiagonalWithTheLargerSmallestAngle)
{
    // A kite long along 0-2: the split along the short diagonal 1-3 keeps
    // the wider triangles (smallest angles 33 against 17 degrees).
    std::vector<CORVAPt> points(4);
    const float kite[4][3] = {{0, 0, 0}, {1, -0.3f, 0}, {2, 0, 0}, {1, 0.3f, 0}};
    for (int p = 0; p < 4; ++p) {
        points[p].x = kite[p][0];
        points[p].y = kite[p][1];
        points[p].z = kite[p][2];
    }
    struct Case {
        std::array<int32_t, 4> quad;
        std::array<int32_t, 6> triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 3, 2, 3, 1}},   // (f, c, e), (d, e, c)
        {{1, 2, 3, 0}, {1, 2, 3, 3, 0, 1}},   // (f, c, d), (d, e, f)
    };
    for (const Case& c : cases) {
        CORVAMeshTri t[2];
        CORVADualContour::SplitDualQuad(points.data(), c.quad.data(), t);
        EXPECT_EQ((std::array<int32_t, 6>{t[0].i0, t[0].i1, t[0].i2, t[1].i0, t[1].i1, t[1].i2}), c.triangles);
    }
}

uint16_t Mask(std::initializer_list<int> edges)
{
    uint16_t m = 0;
    for (const int e : edges)
        m = static_cast<uint16_t>(m | (1u << e));
    return m;
}

TEST(CORVADualContourRays, TableDrivenVerticesFollowTheEdgeGroupTable)
{
    const auto verticesOf = [](unsigned config) {
        int16_t states[8];
        for (int c = 0; c < 8; ++c)
            states[c] = (config >> c) & 1u ? DCGrid::StateInside : DCGrid::StateOutside;
        CORVAPt v[4];
        const int32_t n = CORVADualContour::CubeVerticesByTable(states, 0.4f, v);
        std::multiset<uint16_t> masks;
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_FLOAT_EQ(v[k].x, 0.2f);
            EXPECT_FLOAT_EQ(v[k].z, 0.2f);
            masks.insert(static_cast<uint16_t>(v[k].tag));
        }
        return masks;
    };
    const std::map<unsigned, std::multiset<uint16_t>> rows = {
        {1, {Mask({0, 8, 3})}},       {2, {Mask({0, 1, 9})}},
        {3, {Mask({1, 3, 8, 9})}},    {5, {Mask({0, 8, 3}), Mask({1, 2, 10})}},
        {15, {Mask({8, 9, 10, 11})}}, {105, {Mask({0, 2, 11, 8}), Mask({9, 4, 6, 10})}},
        {128, {Mask({11, 7, 6})}},    {254, {Mask({0, 3, 8})}},
    };
    for (const auto& [config, masks] : rows)
        EXPECT_EQ(verticesOf(config), masks) << config;
    std::map<size_t, int> histogram;
    for (unsigned config = 0; config < 256; ++config)
        ++histogram[verticesOf(config).size()];
    EXPECT_EQ(histogram, (std::map<size_t, int>{{0, 2}, {1, 166}, {2, 78}, {3, 8}, {4, 2}}));
    // A corner still undecided gives no vertex.
    const int16_t open[8] = {1, 2, 2, 2, 0, 2, 2, 2};
    CORVAPt v[4];
    EXPECT_EQ(CORVADualContour::CubeVerticesByTable(open, 1.0f, v), 0);
}

TEST(CORVADualContourRays, TheSparseGridAddsInsideItsBoxOnly)
{
    DCGrid grid;
    EXPECT_EQ(grid.cellSize, 1.0f);
    EXPECT_FLOAT_EQ(grid.tolerance, 0.01f);
    EXPECT_EQ(grid.hashHeads.size(), 262144u);
    EXPECT_GE(grid.voxels.capacity(), 2000000u);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const int32_t n[3] = {100, 70, 5};
    grid.Reset(0.5f, origin, n);
    bool added = true;
    EXPECT_EQ(grid.FindOrAddVoxel(100, 0, 0, added), nullptr);
    EXPECT_FALSE(added);
    DCGrid::Voxel* a = grid.FindOrAddVoxel(1, 2, 3, added);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(added);
    EXPECT_EQ(a->next, -1);
    EXPECT_EQ(a->flags, 0);
    grid.FindOrAddVoxel(65, 2, 3, added);   // same bucket, chained behind
    EXPECT_EQ(grid.voxels[0].next, 1);
    EXPECT_EQ(grid.FindVoxel(65, 2, 3), &grid.voxels[1]);
    EXPECT_EQ(grid.FindVoxel(1, 2, 3), &grid.voxels[0]);
    EXPECT_EQ(grid.FindVoxel(2, 2, 3), nullptr);
}

TEST(CORVADualContourRays, AdoptedRecordsAreChainedAsAddingThemOneByOne)
{
    // Record counts on both sides of the bucket growths (64 -> 128 at
    // 524,288 records), cells in a scattered order with repeats.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const int32_t n[3] = {300, 200, 100};
    for (const int32_t count : {0, 1000, 524288, 524289, 600000}) {
        SCOPED_TRACE(count);
        DCGrid added;
        added.Reset(0.1f, origin, n);
        // Cells 7,919 apart in index order (all distinct), every other one
        // added twice.
        for (int64_t p = 0; static_cast<int32_t>(added.voxels.size()) < count; ++p) {
            const int64_t cell = (p / 3 * 2 + p % 3 / 2) * 7919 % (300 * 200 * 100);
            bool isNew = false;
            added.FindOrAddVoxel(static_cast<int32_t>(cell / 20000), static_cast<int32_t>(cell / 100 % 200),
                                 static_cast<int32_t>(cell % 100), isNew);
        }
        DCGrid adopted;
        adopted.Reset(0.1f, origin, n);
        adopted.voxels = added.voxels;
        for (DCGrid::Voxel& v : adopted.voxels)
            v.next = 12;   // stale links are ignored
        adopted.AdoptRecords();
        EXPECT_EQ(adopted.hashDim, added.hashDim);
        EXPECT_TRUE(adopted.hashHeads == added.hashHeads);
        bool sameLinks = true;
        for (size_t p = 0; p < added.voxels.size(); ++p)
            sameLinks = sameLinks && adopted.voxels[p].next == added.voxels[p].next;
        EXPECT_TRUE(sameLinks);
    }
}

}   // namespace

namespace {

class LineView : public CORVAView {
public:
    void AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex) override
    {
        float length = 0.0f;
        for (int c = 0; c < 3; ++c)
            length += std::fabs(end[c] - start[c]);
        lengths.push_back(length);
        colours.push_back(paletteIndex);
        widths.push_back(lineWidth);
    }
    std::vector<float> lengths, widths;
    std::vector<int> colours;
};

TEST(CORVADualContourRays, CubesAndStatesAreDrawnAsMarkers)
{
    DCGrid grid;
    LineView view;
    grid.m_pView = &view;
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const int32_t n[3] = {10, 10, 10};
    grid.Reset(0.25f, origin, n);
    grid.DrawVoxelCube(2, 3, 4);
    ASSERT_EQ(view.lengths.size(), 12u);
    for (size_t l = 0; l < 12; ++l) {
        EXPECT_FLOAT_EQ(view.lengths[l], 0.25f);
        EXPECT_EQ(view.colours[l], 7);
        EXPECT_EQ(view.widths[l], 1.0f);
    }
    DCGrid::Voxel v;
    v.x = 2;
    v.y = 0;
    v.z = 4;
    for (const int16_t state : {0, 1, 2, 3}) {
        v.flags = static_cast<int16_t>(0x0110 | state);
        grid.DrawVoxelState(v);
    }
    const auto& points = view.GetMarkerPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].pointSize, 3.0f);
    EXPECT_FLOAT_EQ(points[0].position[0], 1.5f);
    EXPECT_FLOAT_EQ(points[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(points[0].position[2], 4.0f);
    EXPECT_EQ(points[0].colour, 255u * 256u);   // green: inside
    EXPECT_EQ(points[1].colour, 255u);          // red: outside
}

// The mesh remeshed on 16 threads and on one, with the log line that starts
// with label in each run.
struct BothThreadCounts {
    CObjTriMesh many, one;
    std::string manyLine, oneLine;
};

BothThreadCounts RemeshOnBothThreadCounts(CObjTriMesh& mesh, float cell, const char* label)
{
    BothThreadCounts runs;
    orvena::test::MonitorCapture log;
    CORVADualContour dc;
    {
        ThreadOverride threads(16);
        EXPECT_EQ(dc.RemeshDualContouring(mesh, cell, runs.many), 0);
    }
    runs.manyLine = LogLine(log.Text(), label);
    log.Clear();
    {
        orvena::test::OneProcessor pinned;
        EXPECT_EQ(dc.RemeshDualContouring(mesh, cell, runs.one), 0);
    }
    runs.oneLine = LogLine(log.Text(), label);
    return runs;
}

// On a surface bumpier than the cells many corners are filled with the state
// of a neighbour that was itself filled, and which neighbour decides: the
// states completed on all threads must be those of the cubes taken one by one
// in entry order.
TEST(CORVADualContourRays, CornerStatesCompletedOnAllThreadsAreThoseOfTheEntryOrder)
{
    CObjTriMesh bumpy = orvena::test::MakeNoisySphere(120, 120, 2.0f, 0.06f);
    const BothThreadCounts runs = RemeshOnBothThreadCounts(bumpy, 0.05f, "Completed ");
    ASSERT_GT(runs.many.GetNumTriangles(), 50000);
    EXPECT_TRUE(SameMesh(runs.many, runs.one));
    EXPECT_FALSE(runs.manyLine.empty());
    EXPECT_EQ(runs.manyLine, runs.oneLine);
}

}   // namespace

// Many boxes smaller than a cell, five cells apart: each meets a ray or
// two, whose cells lie in bricks of their own, so the bricks outnumber the
// crossing records and the parallel cube cells outgrow the first brick
// table. The cells and the mesh must be those of the cells added one by one.
TEST(CORVADualContourRays, SparseCellsOnAllThreadsAreThoseAddedOneByOne)
{
    const CObjTriMesh box = orvena::test::MakeBox(0.0f, 0.0f, 0.0f, 0.07f, 0.07f, 0.07f);
    CObjTriMesh scattered;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            for (int k = 0; k < 24; ++k) {
                // Offsets off the lattice, different for each box.
                const float x = 0.5f * static_cast<float>(i) + 0.013f * static_cast<float>((7 * j + 3 * k) % 11);
                const float y = 0.5f * static_cast<float>(j) + 0.017f * static_cast<float>((5 * i + k) % 7);
                const float z = 0.5f * static_cast<float>(k) + 0.011f * static_cast<float>((3 * i + 2 * j) % 13);
                const int first = scattered.GetNumPoints();
                for (CORVAPt p : box.m_vPoints) {
                    p.x += x;
                    p.y += y;
                    p.z += z;
                    scattered.m_vPoints.push_back(p);
                }
                for (const CORVAMeshTri& t : box.m_vTriangles)
                    scattered.m_vTriangles.emplace_back(first + t.i0, first + t.i1, first + t.i2);
            }
    scattered.ComputeBoundingBox();
    scattered.UpdateNormals();
    const BothThreadCounts runs = RemeshOnBothThreadCounts(scattered, 0.1f, "Completed ");
    ASSERT_GT(runs.many.GetNumTriangles(), 20000);
    EXPECT_TRUE(SameMesh(runs.many, runs.one));
    EXPECT_FALSE(runs.manyLine.empty());
    EXPECT_EQ(runs.manyLine, runs.oneLine);
}

// A tilted plate thinner than a cell: where its two sides cross a ray in
// neighbouring cells, the corner states of a crossing's edge agree and its
// quad fails. The quads that are made must all be there, once each, packed
// in crossing order after the failed ones are left out (the crossings are
// met in blocks), on any thread count.
TEST(CORVADualContourRays, FailedQuadsAreLeftOutAndTheOthersKept)
{
    CObjTriMesh plate = orvena::test::MakeBox(-1.0f, -0.8f, 0.0f, 1.0f, 0.8f, 0.006f);
    for (CORVAPt& p : plate.m_vPoints)
        p.z += 0.05f * p.x + 0.03f * p.y;
    plate.ComputeBoundingBox();
    plate.UpdateNormals();
    const BothThreadCounts runs = RemeshOnBothThreadCounts(plate, 0.015f, "Quads: ");
    const CObjTriMesh& many = runs.many;
    int failed = -1, crossings = -1;
    ASSERT_EQ(std::sscanf(runs.manyLine.c_str(), "Quads: %d/%d failed", &failed, &crossings), 2) << runs.manyLine;
    EXPECT_GT(failed, 100);
    // Over 20,000 crossings: met in several blocks on one thread as well.
    EXPECT_GT(crossings, 20000);
    EXPECT_EQ(many.GetNumTriangles(), 2 * (crossings - failed));
    std::set<std::array<int32_t, 3>> seen;
    for (const CORVAMeshTri& t : many.m_vTriangles) {
        ASSERT_TRUE(t.i0 >= 0 && t.i1 >= 0 && t.i2 >= 0 && t.i0 < many.GetNumPoints() && t.i1 < many.GetNumPoints() &&
                    t.i2 < many.GetNumPoints());
        std::array<int32_t, 3> corners = {t.i0, t.i1, t.i2};
        std::sort(corners.begin(), corners.end());
        EXPECT_TRUE(seen.insert(corners).second) << corners[0] << " " << corners[1] << " " << corners[2];
    }
    EXPECT_TRUE(SameMesh(many, runs.one));
    EXPECT_EQ(runs.manyLine, runs.oneLine);
}
