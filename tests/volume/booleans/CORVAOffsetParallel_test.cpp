// The slab-parallel offset: spheres at r ± d, closed and manifold; the same
// triangles for one slab and several, and the same as the serial offset; the
// same mesh for any thread count; per-vertex and sampled offsets; the offsets
// length check; the slab split; Escape (-2) and the quiet flag; the log of
// the slabs.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/OffsetTestShapes.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"
#include "volume/grids/CMCGrid.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::ExpectClosedManifold;
using orvena::test::LogCapture;
using orvena::test::MakeIcosphere;

constexpr float Radius = 5.0f;
constexpr float Cell = 0.2f;

// Triangles as sets of corner positions, bucketed by their centres and found
// again within `tolerance` in any of their three cyclic corner orders: the
// vertex a cube shares with its neighbour is computed by whichever cube comes
// first, which can differ in the last bit between slab layouts.
class TriangleSet {
public:
    TriangleSet(const CObjTriMesh& mesh, double tolerance) : m_tolerance(tolerance)
    {
        for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
            const Key key = Corners(mesh, tri);
            m_triangles[Bucket(key)].push_back(key);
        }
        m_count = mesh.GetNumTriangles();
    }
    int Count() const { return m_count; }
    // Triangles of `mesh` not found in this set.
    int Missing(const CObjTriMesh& mesh) const
    {
        int missing = 0;
        for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
            const Key key = Corners(mesh, tri);
            const auto b = Bucket(key);
            bool found = false;
            for (int dx = -1; dx <= 1 && !found; ++dx)
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dz = -1; dz <= 1 && !found; ++dz) {
                        const auto it = m_triangles.find({b[0] + dx, b[1] + dy, b[2] + dz});
                        if (it == m_triangles.end())
                            continue;
                        for (const Key& other : it->second)
                            if (Same(key, other)) {
                                found = true;
                                break;
                            }
                    }
            missing += found ? 0 : 1;
        }
        return missing;
    }

private:
    using Key = std::array<double, 9>;
    static Key Corners(const CObjTriMesh& mesh, const CORVAMeshTri& tri)
    {
        Key key;
        for (int n = 0; n < 3; ++n) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(tri.Corner(n))];
            key[3 * n] = p.x;
            key[3 * n + 1] = p.y;
            key[3 * n + 2] = p.z;
        }
        return key;
    }
    static std::array<int, 3> Bucket(const Key& key)
    {
        std::array<int, 3> b;
        for (int a = 0; a < 3; ++a)
            b[static_cast<size_t>(a)] = static_cast<int>(std::floor((key[a] + key[3 + a] + key[6 + a]) / 3.0 / 0.01));
        return b;
    }
    bool Same(const Key& a, const Key& b) const
    {
        for (int rotation = 0; rotation < 3; ++rotation) {
            bool same = true;
            for (int n = 0; n < 9 && same; ++n)
                same = std::fabs(a[static_cast<size_t>(n)] - b[static_cast<size_t>((n + 3 * rotation) % 9)]) <=
                       m_tolerance;
            if (same)
                return true;
        }
        return false;
    }

    double m_tolerance;
    int m_count = 0;
    std::map<std::array<int, 3>, std::vector<Key>> m_triangles;
};

int RunParallel(CObjTriMesh& source, CObjTriMesh& output, const std::vector<float>& offsets, int slabs, LogCapture& log,
                float progressEnd = 1.0f, float cell = Cell)
{
    CORVAOffsetParallel offset;
    offset.m_pMonitor = log.Monitor();
    offset.SetSlabCount(slabs);
    return offset.OffsetMesh(source, output, cell, offsets, -1.0f, progressEnd, 1, 0);
}

// The same vertices (positions and tags) and triangles, in the same order.
void ExpectSameMesh(const CObjTriMesh& first, const CObjTriMesh& other, size_t n)
{
    ASSERT_EQ(other.GetNumPoints(), first.GetNumPoints()) << n;
    ASSERT_EQ(other.GetNumTriangles(), first.GetNumTriangles()) << n;
    for (size_t v = 0; v < first.m_vPoints.size(); ++v) {
        const CORVAPt& a = first.m_vPoints[v];
        const CORVAPt& b = other.m_vPoints[v];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag) << "point " << v << ", case " << n;
    }
    for (size_t t = 0; t < first.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& a = first.m_vTriangles[t];
        const CORVAMeshTri& b = other.m_vTriangles[t];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t << ", case " << n;
    }
}

}   // namespace

// ---- the surface ----------------------------------------------------------------------------------

TEST(CORVAOffsetParallel, SphereOffsetIsAClosedSphereAtTheOffset)
{
    for (const float d : {0.6f, -0.6f}) {
        SCOPED_TRACE("offset " + std::to_string(d));
        LogCapture log;
        CObjTriMesh sphere = MakeIcosphere(4, Radius);
        const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), d);
        CObjTriMesh output;
        ASSERT_EQ(RunParallel(sphere, output, offsets, 4, log), 0);
        ASSERT_GT(output.GetNumTriangles(), 1000);
        for (const CORVAPt& p : output.m_vPoints)
            ASSERT_NEAR(std::hypot(p.x, p.y, p.z), Radius + d, 0.1 * Cell);
        ExpectClosedManifold(output);
        EXPECT_NE(output.GetMeshEdges(), nullptr);
        EXPECT_TRUE(log.Contains("exType = 0\n"));
    }
}

// However the grid is cut into slabs, the merged field, the growth across
// the seams and the triangulation give the triangles of the serial offset.
TEST(CORVAOffsetParallel, SlabCountDoesNotChangeTheSurface)
{
    CObjTriMesh source = orvena::test::MakeNoisySphere(30, 40, Radius, 0.15f);
    std::vector<float> offsets;
    for (const CORVAPt& p : source.m_vPoints)
        offsets.push_back(0.5f + 0.2f * p.x / Radius);

    CObjTriMesh serial;
    {
        LogCapture log;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        ASSERT_EQ(offset.OffsetMesh(source, serial, Cell, offsets, -1.0f, 1.0f, 0), 0);
    }
    const TriangleSet reference(serial, 1e-5);
    ASSERT_GT(reference.Count(), 1000);
    for (const int slabs : {1, 2, 3, 7, 16}) {
        SCOPED_TRACE(std::to_string(slabs) + " slabs");
        LogCapture log;
        CObjTriMesh output;
        ASSERT_EQ(RunParallel(source, output, offsets, slabs, log), 0);
        EXPECT_EQ(output.GetNumTriangles(), reference.Count());
        EXPECT_EQ(reference.Missing(output), 0);
        EXPECT_EQ(TriangleSet(output, 1e-5).Missing(serial), 0);
        ExpectClosedManifold(output);
        for (int s = 0; s < slabs; ++s)
            EXPECT_TRUE(log.Contains("Part " + std::to_string(s) + ": processed ")) << log.Text();
    }
}

// The triangulation runs over the done cubes in grid order, so the mesh and
// the cut and collapse after it are the same, point for point and triangle
// for triangle, whatever the slab count.
TEST(CORVAOffsetParallel, SlabCountDoesNotChangeTheClippedMesh)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(24, 48, Radius);
    const std::vector<float> offsets(static_cast<size_t>(dome.GetNumPoints()), 0.5f);
    std::vector<CObjTriMesh> outputs;
    for (const int slabs : {1, 3, 7}) {
        LogCapture log;
        CORVAOffsetParallel offset;
        offset.m_pMonitor = log.Monitor();
        offset.SetSlabCount(slabs);
        outputs.emplace_back();
        ASSERT_EQ(offset.OffsetMesh(dome, outputs.back(), Cell, offsets, -1.0f, 1.0f, 1, 1), 0) << slabs;
    }
    const CObjTriMesh& first = outputs.front();
    ASSERT_GT(first.GetNumTriangles(), 500);
    for (size_t n = 1; n < outputs.size(); ++n) {
        const CObjTriMesh& other = outputs[n];
        ASSERT_EQ(other.GetNumPoints(), first.GetNumPoints()) << n;
        ASSERT_EQ(other.GetNumTriangles(), first.GetNumTriangles()) << n;
        for (size_t v = 0; v < first.m_vPoints.size(); ++v) {
            const CORVAPt& a = first.m_vPoints[v];
            const CORVAPt& b = other.m_vPoints[v];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "point " << v << ", case " << n;
        }
        for (size_t t = 0; t < first.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& a = first.m_vTriangles[t];
            const CORVAMeshTri& b = other.m_vTriangles[t];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t << ", case " << n;
        }
    }
}

// Enough done cubes for the triangulation to split them among several
// threads: the vertices (with their tags) and the triangles, in their order,
// are those of one slab on one thread, for any slab count.
TEST(CORVAOffsetParallel, SlabCountDoesNotChangeTheMeshOfManyCubes)
{
    CObjTriMesh source = orvena::test::MakeNoisySphere(30, 40, Radius, 0.15f);
    std::vector<float> offsets;
    for (const CORVAPt& p : source.m_vPoints)
        offsets.push_back(0.3f + 0.2f * p.y / Radius);
    constexpr float FineCell = 0.06f;
    std::vector<CObjTriMesh> outputs;
    for (const int slabs : {1, 2, 5, 16}) {
        LogCapture log;
        outputs.emplace_back();
        ASSERT_EQ(RunParallel(source, outputs.back(), offsets, slabs, log, 1.0f, FineCell), 0) << slabs;
    }
    const CObjTriMesh& first = outputs.front();
    // Well above 16 threads' worth of cubes.
    ASSERT_GT(first.GetNumTriangles(), 150000);
    ExpectClosedManifold(first);
    for (size_t n = 1; n < outputs.size(); ++n)
        ExpectSameMesh(first, outputs[n], n);
}

// Two spheres side by side, the source of the slab tests.
CObjTriMesh TwoSpheresSideBySide()
{
    CObjTriMesh source = MakeIcosphere(4, 4.0f);
    source.AppendMesh(MakeIcosphere(4, 3.0f, 3.0f, 7.0f, 2.0f));
    source.UpdateNormals(false);
    source.ComputeBoundingBox();
    return source;
}

// Two spheres side by side: most slabs find a seed on one of them only, and
// the merge grows the other across the seams from the slab that found it.
// The mesh is the same, bit for bit, for any slab count.
TEST(CORVAOffsetParallel, SeamGrowthGivesTheSameMeshForEverySlabCount)
{
    CObjTriMesh source = TwoSpheresSideBySide();
    const std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 0.5f);
    std::vector<CObjTriMesh> outputs;
    int grownFromSeams = 0;
    for (const int slabs : {1, 3, 7, 16}) {
        LogCapture log;
        outputs.emplace_back();
        ASSERT_EQ(RunParallel(source, outputs.back(), offsets, slabs, log), 0) << slabs;
        grownFromSeams += log.Contains("new seed cubes: 0") ? 0 : 1;
    }
    EXPECT_GE(grownFromSeams, 3) << "the seams must have grown parts of the surface";
    const CObjTriMesh& first = outputs.front();
    ASSERT_GT(first.GetNumTriangles(), 20000);
    for (size_t n = 1; n < outputs.size(); ++n)
        ExpectSameMesh(first, outputs[n], n);
}

// More slabs than threads (a one-thread setting grows all seven on one):
// every slab is grown and the mesh is the same, bit for bit, as with a
// thread per slab.
TEST(CORVAOffsetParallel, ThreadCountDoesNotChangeTheMesh)
{
    CObjTriMesh source = TwoSpheresSideBySide();
    const std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 0.5f);
    constexpr int Slabs = 7;
    const int setting = omp_get_max_threads();
    std::vector<CObjTriMesh> outputs;
    for (const int threads : {Slabs, 1, 3, 16}) {
        omp_set_num_threads(threads);
        LogCapture log;
        outputs.emplace_back();
        const int result = RunParallel(source, outputs.back(), offsets, Slabs, log);
        omp_set_num_threads(setting);
        ASSERT_EQ(result, 0) << threads;
        for (int s = 0; s < Slabs; ++s)
            EXPECT_TRUE(log.Contains("Part " + std::to_string(s) + ": processed ")) << threads << log.Text();
    }
    ASSERT_GT(outputs.front().GetNumTriangles(), 20000);
    for (size_t n = 1; n < outputs.size(); ++n)
        ExpectSameMesh(outputs.front(), outputs[n], n);
}

// Without a slab count the offset cuts a few slabs per thread (no slab
// thinner than its fewest columns) and hands them out as the threads become
// free: the mesh is the one slab's, bit for bit, for any thread setting.
TEST(CORVAOffsetParallel, TheDefaultSplitGivesTheMeshOfOneSlab)
{
    CObjTriMesh source = TwoSpheresSideBySide();
    const std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 0.5f);
    CObjTriMesh single;
    {
        LogCapture log;
        ASSERT_EQ(RunParallel(source, single, offsets, 1, log), 0);
    }
    ASSERT_GT(single.GetNumTriangles(), 20000);
    const int setting = omp_get_max_threads();
    // The grid is about 61 node columns wide: 2 threads cut 6 slabs, 5
    // threads as many as the columns allow (7).
    for (const int threads : {2, 5}) {
        omp_set_num_threads(threads);
        LogCapture log;
        CObjTriMesh output;
        const int result = RunParallel(source, output, offsets, 0, log);
        omp_set_num_threads(setting);
        ASSERT_EQ(result, 0) << threads;
        if (omp_get_num_procs() >= threads) {
            EXPECT_TRUE(log.Contains("Part 5: processed ")) << threads << log.Text();
            EXPECT_FALSE(log.Contains("Part 7: processed ")) << threads << log.Text();
        }
        ExpectSameMesh(single, output, static_cast<size_t>(threads));
    }
}

// The cut back at the border: a rim of 320 points has its normals averaged
// and its rays cast on all threads; the clipped mesh is the same, bit for
// bit, on one thread and on several.
TEST(CORVAOffsetParallel, ThreadCountDoesNotChangeTheClippedMesh)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(40, 320, Radius);
    const std::vector<float> offsets(static_cast<size_t>(dome.GetNumPoints()), 0.5f);
    const int setting = omp_get_max_threads();
    std::vector<CObjTriMesh> outputs;
    for (const int threads : {1, 3, 16}) {
        omp_set_num_threads(threads);
        LogCapture log;
        CORVAOffsetParallel offset;
        offset.m_pMonitor = log.Monitor();
        offset.SetSlabCount(4);
        outputs.emplace_back();
        const int result = offset.OffsetMesh(dome, outputs.back(), Cell, offsets, -1.0f, 1.0f, 1, 1);
        omp_set_num_threads(setting);
        ASSERT_EQ(result, 0) << threads;
    }
    ASSERT_GT(outputs.front().GetNumTriangles(), 500);
    for (size_t n = 1; n < outputs.size(); ++n)
        ExpectSameMesh(outputs.front(), outputs[n], n);
}

// Sampled offsets through the slabs: the vector's length selects the mode.
TEST(CORVAOffsetParallel, SampleModeAndPerVertexOffsets)
{
    CObjTriMesh sphere = MakeIcosphere(4, Radius);
    std::vector<float> samples;
    for (const CORVAMeshTri& tri : sphere.m_vTriangles) {
        const CORVAPt& a = sphere.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = sphere.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = sphere.m_vPoints[static_cast<size_t>(tri.i2)];
        for (int row = 0; row < 5; ++row)
            for (int n = 0; n < 5 - row; ++n) {
                const float u = 0.25f * static_cast<float>(n), v = 0.25f * static_cast<float>(row);
                samples.insert(samples.end(),
                               {a.x + (b.x - a.x) * u + (c.x - a.x) * v, a.y + (b.y - a.y) * u + (c.y - a.y) * v,
                                a.z + (b.z - a.z) * u + (c.z - a.z) * v, tri.nx, tri.ny, tri.nz, 0.7f});
            }
    }
    const std::vector<float> perVertex(static_cast<size_t>(sphere.GetNumPoints()), 0.7f);
    for (const std::vector<float>* offsets : {&std::as_const(samples), &perVertex}) {
        const bool sampled = offsets == &samples;
        SCOPED_TRACE(sampled ? "samples" : "per vertex");
        LogCapture log;
        CORVAOffsetParallel offset;
        offset.m_pMonitor = log.Monitor();
        offset.SetSlabCount(5);
        CObjTriMesh output;
        ASSERT_EQ(offset.OffsetMesh(sphere, output, Cell, *offsets, -1.0f, 1.0f, 1, 0), 0);
        EXPECT_EQ(offset.IsSampleMode(), sampled);
        for (const CORVAPt& p : output.m_vPoints)
            ASSERT_NEAR(std::hypot(p.x, p.y, p.z), Radius + 0.7, 0.1 * Cell);
        ExpectClosedManifold(output);
    }
}

TEST(CORVAOffsetParallel, WrongOffsetsLengthFails)
{
    CObjTriMesh sphere = MakeIcosphere(2, Radius);
    const size_t vertices = static_cast<size_t>(sphere.GetNumPoints());
    for (const size_t length : {size_t(0), vertices + 1, 105u * static_cast<size_t>(sphere.GetNumTriangles()) - 1}) {
        SCOPED_TRACE("length " + std::to_string(length));
        LogCapture log;
        CObjTriMesh output;
        EXPECT_EQ(RunParallel(sphere, output, std::vector<float>(length, 0.5f), 4, log), -1);
        EXPECT_EQ(output.GetNumTriangles(), 0);
        EXPECT_EQ(output.GetNumPoints(), 0);
    }
    LogCapture log;
    CObjTriMesh empty, output;
    EXPECT_EQ(RunParallel(empty, output, {}, 4, log), -1);
}

// ---- slabs ------------------------------------------------------------------------------------------

// The split covers the node columns once, consecutive slabs sharing one node
// plane, with no more slabs than wanted and about equal estimated work.
TEST(CORVAOffsetParallel, SplitIntoSlabsSharesOnePlaneBetweenSlabs)
{
    CObjTriMesh sphere = MakeIcosphere(4, Radius);
    const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
    const float x0 = -6.0f;
    const int32_t nx = 61;
    for (const int wanted : {1, 2, 5, 16, 100}) {
        SCOPED_TRACE(std::to_string(wanted) + " wanted");
        LogCapture log;
        CORVAOffsetParallel offset;
        offset.m_pMonitor = log.Monitor();
        std::vector<float> starts;
        std::vector<int32_t> counts;
        int32_t total = 0;
        offset.SplitIntoSlabs(sphere, offsets, x0, nx, Cell, wanted, starts, counts, total);
        ASSERT_FALSE(counts.empty());
        ASSERT_LE(static_cast<int>(counts.size()), wanted);
        ASSERT_EQ(starts.size(), counts.size());
        int32_t column = 0;
        for (size_t s = 0; s < counts.size(); ++s) {
            EXPECT_FLOAT_EQ(starts[s], x0 + static_cast<float>(column) * Cell);
            EXPECT_GE(counts[s], 2);
            column += counts[s] - 1;
        }
        EXPECT_EQ(column, nx - 1);
        // Area of the offset sphere over half a cell squared, twice: about
        // 4 pi 5.5² / 0.02 · 2 cubes, less up to one per triangle, the total
        // being truncated after every one.
        const double area = 4.0 * 3.14159265 * 5.5 * 5.5 / 0.02 * 2.0;
        EXPECT_LE(total, area * 1.01);
        EXPECT_GE(total, area * 0.99 - sphere.GetNumTriangles());
        EXPECT_TRUE(log.Contains("Split: x0 = -6.0000, res = 0.2000, iDimX = 61\n")) << log.Text();
        EXPECT_TRUE(log.Contains("  Part 0: X = -6.0000, num cubes = " + std::to_string(counts[0]) + ", cubes = 0..." +
                                 std::to_string(counts[0] - 1) + "\n"));
        if (wanted == 2) {
            // The sphere is symmetric in x: the seam lies near its middle.
            ASSERT_EQ(counts.size(), 2u);
            EXPECT_NEAR(starts[1], 0.0f, 2.0f * Cell);
        }
    }
}

// ---- progress, Escape, quiet -------------------------------------------------------------------------

// Escape during the first slab's progress ends the offset with -2 and an
// untouched output; the other slabs see no Escape. Quiet: no progress at all.
TEST(CORVAOffsetParallel, EscapeReturnsMinusTwoAndQuietNeverLooks)
{
    CObjTriMesh sphere = MakeIcosphere(4, Radius);
    const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
    {
        LogCapture log;
        log.services.status.EscapeAtCall(1);
        CObjTriMesh output;
        EXPECT_EQ(RunParallel(sphere, output, offsets, 4, log, 0.7f), -2);
        EXPECT_TRUE(log.Contains("exType = 2\n"));
        EXPECT_EQ(output.GetNumTriangles(), 0);
        EXPECT_EQ(output.GetNumPoints(), 0);
    }
    {
        LogCapture log;
        log.services.status.EscapeAtCall(1);
        CORVAOffsetParallel offset;
        offset.m_pMonitor = log.Monitor();
        offset.SetSlabCount(4);
        offset.SetQuiet(true);
        CObjTriMesh output;
        EXPECT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 0.6f, 1, 0), 0);
        EXPECT_EQ(log.services.status.ProgressCalls(), 0);
        EXPECT_GT(output.GetNumTriangles(), 1000);
    }
    // Not quiet, progress end 1.0: the bar runs up to 1000 and is reset.
    LogCapture log;
    CObjTriMesh output;
    ASSERT_EQ(RunParallel(sphere, output, offsets, 4, log, 1.0f), 0);
    const auto progress = log.services.status.Progress();
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[progress.size() - 2], 1000);
    EXPECT_EQ(progress.back(), 0);
}

// A stop flag: found set, the offset ends with Stopped and leaves the output
// as it was, with or without the cut; left clear, the surface is the one an
// offset without a flag makes, triangle for triangle.
TEST(CORVAOffsetParallel, AStopFlagEndsTheOffsetAndAClearOneChangesNothing)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(40, 320, Radius);
    const std::vector<float> offsets(static_cast<size_t>(dome.GetNumPoints()), 0.5f);
    for (const uint8_t clip : {uint8_t{0}, uint8_t{1}}) {
        LogCapture log;
        CORVAOffsetParallel plain;
        plain.m_pMonitor = log.Monitor();
        plain.SetSlabCount(4);
        CObjTriMesh expected;
        ASSERT_EQ(plain.OffsetMesh(dome, expected, Cell, offsets, -1.0f, 1.0f, 1, clip), 0) << int(clip);
        ASSERT_GT(expected.GetNumTriangles(), 500) << int(clip);

        std::atomic<bool> stop{false};
        CORVAOffsetParallel watched;
        watched.m_pMonitor = log.Monitor();
        watched.SetSlabCount(4);
        watched.SetStop(&stop);
        CObjTriMesh output;
        ASSERT_EQ(watched.OffsetMesh(dome, output, Cell, offsets, -1.0f, 1.0f, 1, clip), 0) << int(clip);
        ExpectSameMesh(expected, output, clip);

        stop.store(true);
        CObjTriMesh stopped;
        EXPECT_EQ(watched.OffsetMesh(dome, stopped, Cell, offsets, -1.0f, 1.0f, 1, clip), CORVAOffsetParallel::Stopped)
            << int(clip);
        EXPECT_EQ(stopped.GetNumTriangles(), 0) << int(clip);
        EXPECT_EQ(stopped.GetNumPoints(), 0) << int(clip);
    }
}

// The log of a run: the split, the status, the cube counts and run times of
// every slab, the merge and the triangulation. (The slabs' own lines reach
// only the log file: the output window's echo is off during the slab loop.)
TEST(CORVAOffsetParallel, LogsTheSlabs)
{
    LogCapture log;
    CObjTriMesh sphere = MakeIcosphere(3, Radius);
    const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
    CObjTriMesh output;
    ASSERT_EQ(RunParallel(sphere, output, offsets, 3, log), 0);
    for (const char* line :
         {"part 0: estimated ", "part 2: estimated ", "Split: x0 = ", "exType = 0\n",
          "cubes = ", ", estimated = ", "Part 0: processed ", "Part 2: processed ",
          "Total runtime: ", "Merging partial grids: ", "new seed cubes: ", "Calculating triangles: ", "cubes: "})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    EXPECT_TRUE(log.Contains(", triangles: " + std::to_string(output.GetNumTriangles()) + ", triangles/cube = "));
    EXPECT_FALSE(log.Contains("Part 3: processed "));
}

// ---- the cut ----------------------------------------------------------------------------------------

// A closed source passes the cut unchanged in kind (0, closed); a cut that
// fails (the source's longest border loop lies where no offset was grown)
// gives -1.
TEST(CORVAOffsetParallel, CutOfAClosedSourceSucceedsAndAFailedCutFails)
{
    {
        LogCapture log;
        CObjTriMesh sphere = MakeIcosphere(3, Radius);
        const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
        CObjTriMesh output;
        CORVAOffsetParallel offset;
        offset.m_pMonitor = log.Monitor();
        offset.SetSlabCount(3);
        EXPECT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 1.0f, 1, 1), 0);
        const orvena::test::MeshCheck check = CheckMesh(output);
        EXPECT_TRUE(check.closed) << check.Describe();
        EXPECT_TRUE(log.Contains("Clipping: ")) << log.Text();
    }
    CObjTriMesh domes = orvena::test::TwoDomesLongerLoopUnreached();
    const std::vector<float> offsets(static_cast<size_t>(domes.GetNumPoints()), 0.8f);
    // One slab grows only the near dome: its seed search meets it first.
    LogCapture log;
    CORVAOffsetParallel offset;
    offset.m_pMonitor = log.Monitor();
    offset.SetSlabCount(1);
    CObjTriMesh output;
    EXPECT_EQ(offset.OffsetMesh(domes, output, Cell, offsets, -1.0f, 1.0f, 1, 1), -1);
    EXPECT_TRUE(log.Contains("Clipping failed: ")) << log.Text();
}

// The cut leaves the output's box and normals as a fresh ComputeBoundingBox
// and UpdateNormals(false) make them, to the bit, whether it cuts an open
// source at its border or finds a closed one with nothing to cut: the
// callers take them as they are.
TEST(CORVAOffsetParallel, TheCutLeavesTheBoxAndTheNormalsCurrent)
{
    struct Case {
        const char* name;
        CObjTriMesh source;
    };
    Case cases[] = {{"open dome", orvena::test::MakeHemisphere(24, 48, Radius)}, {"sphere", MakeIcosphere(3, Radius)}};
    for (Case& c : cases) {
        const std::vector<float> offsets(static_cast<size_t>(c.source.GetNumPoints()), 0.5f);
        CORVAOffsetParallel offset;
        offset.SetQuiet(true);
        offset.SetSlabCount(3);
        CObjTriMesh output;
        ASSERT_EQ(offset.OffsetMesh(c.source, output, Cell, offsets, -1.0f, 1.0f, 1, 1), 0) << c.name;
        ASSERT_GT(output.GetNumTriangles(), 500) << c.name;
        CObjTriMesh fresh;
        fresh.m_vPoints = output.m_vPoints;
        fresh.m_vTriangles = output.m_vTriangles;
        fresh.ComputeBoundingBox();
        fresh.UpdateNormals(false);
        float given[6], made[6];
        output.GetBoundingBox(given[0], given[1], given[2], given[3], given[4], given[5]);
        fresh.GetBoundingBox(made[0], made[1], made[2], made[3], made[4], made[5]);
        for (int a = 0; a < 6; ++a)
            EXPECT_EQ(given[a], made[a]) << c.name << ", box " << a;
        for (size_t v = 0; v < output.m_vPoints.size(); ++v) {
            const CORVAPt& p = output.m_vPoints[v];
            const CORVAPt& q = fresh.m_vPoints[v];
            ASSERT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << c.name << ", vertex " << v;
        }
        for (size_t t = 0; t < output.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& p = output.m_vTriangles[t];
            const CORVAMeshTri& q = fresh.m_vTriangles[t];
            ASSERT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << c.name << ", triangle " << t;
        }
    }
}

// The search made ahead is the one the offset reads (it is not made again)
// and gives the offset made without it.
TEST(CORVAOffsetParallel, TheSearchMadeAheadIsTheOffsetsOwn)
{
    CObjTriMesh fresh = orvena::test::MakeHemisphere(24, 48, Radius);
    CObjTriMesh ahead = fresh;
    const std::vector<float> offsets(static_cast<size_t>(fresh.GetNumPoints()), 0.5f);
    CORVAOffsetParallel::PrepareSourceSearch(ahead);
    const CORVAMeshGrid* grid = ahead.m_pMeshGrid.get();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(ahead.GetMeshEdges(), nullptr);
    CObjTriMesh outputs[2];
    CObjTriMesh* sources[2] = {&fresh, &ahead};
    for (int n = 0; n < 2; ++n) {
        CORVAOffsetParallel offset;
        offset.SetQuiet(true);
        ASSERT_EQ(offset.OffsetMesh(*sources[n], outputs[n], Cell, offsets, -1.0f, 1.0f, 1, 1), 0) << n;
    }
    EXPECT_EQ(ahead.m_pMeshGrid.get(), grid);
    ExpectSameMesh(outputs[0], outputs[1], 1);
}

// A saw-toothed rim (border triangles folded back, as on a scan's ragged
// lower edge) sends many border rays out through the offset's open rim: the
// curve of the feet that remain cannot split the surface, the offset fails
// and the log says which step refused and how many feet were found. The same
// dome with a smooth rim is cut. Serial and slab-parallel alike.
TEST(CORVAOffsetParallel, SawToothedBorderFailsTheCutAndLogsWhy)
{
    struct Row {
        float amplitudeMm;
        int expected;
    };
    for (const Row row : {Row{0.0f, 0}, Row{0.35f, -1}})
        for (const bool parallel : {false, true}) {
            SCOPED_TRACE(testing::Message() << "amplitude " << row.amplitudeMm << (parallel ? ", slabs" : ", serial"));
            CObjTriMesh dome = orvena::test::SawToothedDome(row.amplitudeMm);
            const std::vector<float> offsets(static_cast<size_t>(dome.GetNumPoints()), 1.0f);
            LogCapture log;
            CObjTriMesh output;
            int result;
            if (parallel) {
                CORVAOffsetParallel offset;
                offset.m_pMonitor = log.Monitor();
                offset.SetSlabCount(3);
                result = offset.OffsetMesh(dome, output, 0.1f, offsets, -1.0f, 1.0f, 1, 1);
            } else {
                CORVAOffset offset;
                offset.m_pMonitor = log.Monitor();
                result = offset.OffsetMesh(dome, output, 0.1f, offsets, -1.0f, 1.0f, 1);
                EXPECT_EQ(offset.GetCutFailure().empty(), row.expected == 0) << offset.GetCutFailure();
            }
            EXPECT_EQ(result, row.expected) << log.Text();
            if (row.expected == 0) {
                EXPECT_FALSE(log.Contains("Clipping failed")) << log.Text();
                // Uncut, the rim curls down to z = -1 mm around the border.
                float box[6];
                output.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
                EXPECT_GT(box[4], -0.5f) << "not cut back at the rim";
                continue;
            }
            const std::string why = parallel
                                        ? "Clipping failed: the curve of the border's foot points did not split "
                                        : "Clipping failed!!\n  the curve of the border's foot points did not split ";
            EXPECT_TRUE(log.Contains(why)) << log.Text();
            EXPECT_TRUE(log.Contains("of the border's 128 points found a foot on it)")) << log.Text();
        }
}

// ---- seam helpers -----------------------------------------------------------------------------------

// The four cells of a cube's x face; a face with a node outside the grown
// band has no cells.
TEST(CORVAOffsetParallel, XFaceCellsOfADoneCube)
{
    CObjTriMesh sphere = MakeIcosphere(3, Radius);
    const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
    CORVAOffset slab;
    ASSERT_EQ(slab.ComputeSlab(sphere, CORVAPoint(-6.0f, -6.0f, -6.0f), 61, 61, 61, Cell, offsets, 0.5f, 0, nullptr,
                               true),
              0);
    CMCGrid* grid = slab.GetGrid();
    const CMCGridCell* done = nullptr;
    for (int32_t n = 0; n < grid->GetCellCount() && !done; ++n)
        if (grid->GetCell(n)->state == 2)
            done = grid->GetCell(n);
    ASSERT_NE(done, nullptr);
    const int32_t i = done->i, j = done->j, k = done->k;
    CMCGridCell* cells[4];
    ASSERT_TRUE(CORVAOffsetParallel::GetXFaceCells(slab, i + 1, j, k, cells));
    EXPECT_EQ(cells[0], grid->FindCell(i + 1, j, k));
    EXPECT_EQ(cells[1], grid->FindCell(i + 1, j + 1, k));
    EXPECT_EQ(cells[2], grid->FindCell(i + 1, j, k + 1));
    EXPECT_EQ(cells[3], grid->FindCell(i + 1, j + 1, k + 1));
    // The grid's centre lies 5 mm inside the sphere, beyond every offset node.
    EXPECT_FALSE(CORVAOffsetParallel::GetXFaceCells(slab, 30, 30, 30, cells));
    // A seed list must hold at least one cell.
    const std::vector<int32_t> none;
    EXPECT_EQ(slab.GrowFromSeeds(Cell, &none), -1);
}

// Triangles around vertices at x >= x0, z <= -1 made on a +x face edge (tags
// 1, 5, 9, 10) are removed, for at most n such vertices.
TEST(CORVAOffsetParallel, RemoveSeamTrianglesDropsTheTrianglesAroundSeamVertices)
{
    auto grid = []() {
        CObjTriMesh mesh = orvena::test::MakeGrid(4, 1);   // vertices (i, j), index j · 5 + i
        for (CORVAPt& p : mesh.m_vPoints) {
            p.z = -2.0f;
            p.tag = 0;
        }
        return mesh;
    };
    {
        CObjTriMesh mesh = grid();
        mesh.m_vPoints[3].tag = 5;    // (3, 0)
        mesh.m_vPoints[9].tag = 10;   // (4, 1)
        mesh.m_vPoints[1].tag = 1;    // (1, 0): below x0
        mesh.m_vPoints[8].tag = 2;    // (3, 1): not on a +x face edge
        CORVAOffsetParallel::RemoveSeamTriangles(mesh, 2.0f, 10);
        for (const CORVAMeshTri& tri : mesh.m_vTriangles)
            for (int c = 0; c < 3; ++c) {
                const int tag = mesh.m_vPoints[static_cast<size_t>(tri.Corner(c))].tag;
                EXPECT_NE(tag, 5);
                EXPECT_NE(tag, 10);
            }
        EXPECT_LT(mesh.GetNumTriangles(), 8);
        EXPECT_GT(mesh.GetNumTriangles(), 0);
    }
    {
        // At most one vertex: only the first one's triangles go ((2, 0) and
        // (4, 1) share none).
        CObjTriMesh mesh = grid(), both = grid();
        mesh.m_vPoints[2].tag = 5;
        mesh.m_vPoints[9].tag = 10;
        both.m_vPoints[2].tag = 5;
        both.m_vPoints[9].tag = 10;
        CORVAOffsetParallel::RemoveSeamTriangles(mesh, 2.0f, 1);
        CORVAOffsetParallel::RemoveSeamTriangles(both, 2.0f, 2);
        EXPECT_GT(mesh.GetNumTriangles(), both.GetNumTriangles());
    }
    {
        // Above z = -1 nothing is removed.
        CObjTriMesh mesh = grid();
        for (CORVAPt& p : mesh.m_vPoints) {
            p.z = 0.0f;
            p.tag = 9;
        }
        CORVAOffsetParallel::RemoveSeamTriangles(mesh, 0.0f, 100);
        EXPECT_EQ(mesh.GetNumTriangles(), 8);
    }
}
