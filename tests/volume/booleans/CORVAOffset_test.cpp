// The distance-grid offset: offset spheres at r ± d (constant, per-vertex and
// sampled offsets), closed and manifold; the offsets length check; node
// values pushed off zero; the sign-jump limit of followed faces; the part
// connected to the seed cube; the seed search's failure; Escape and the quiet
// flag; an open shell that wraps around its border without the cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/OffsetTestShapes.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/grids/CMCGrid.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::ExpectClosedManifold;
using orvena::test::LogCapture;
using orvena::test::MakeIcosphere;

struct RadiusRange {
    double min = std::numeric_limits<double>::max();
    double max = 0.0;
};

RadiusRange RadiiAbout(const CObjTriMesh& mesh, double cx = 0.0, double cy = 0.0, double cz = 0.0)
{
    RadiusRange range;
    for (const CORVAPt& p : mesh.m_vPoints) {
        const double r = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) + (p.z - cz) * (p.z - cz));
        range.min = std::min(range.min, r);
        range.max = std::max(range.max, r);
    }
    return range;
}

// 15 records of (position, direction, offset) per triangle at barycentric
// steps of 1/4, rows of 5, 4, 3, 2 and 1 from the first corner (record 0),
// over the second (record 4) to the third (record 14).
std::vector<float> SampleRecords(const CObjTriMesh& mesh, float (*offsetAt)(const float* p))
{
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(mesh.GetNumTriangles()) * CORVAOffset::SampleFloatsPerTriangle);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
        for (int row = 0; row < 5; ++row) {
            for (int n = 0; n < 5 - row; ++n) {
                const float v = 0.25f * static_cast<float>(row), u = 0.25f * static_cast<float>(n);
                const float p[3] = {a.x + (b.x - a.x) * u + (c.x - a.x) * v, a.y + (b.y - a.y) * u + (c.y - a.y) * v,
                                    a.z + (b.z - a.z) * u + (c.z - a.z) * v};
                samples.insert(samples.end(), {p[0], p[1], p[2], tri.nx, tri.ny, tri.nz, offsetAt(p)});
            }
        }
    }
    return samples;
}

// Level 4 icosphere of radius 5 (5120 triangles, edges of about 0.35 mm).
constexpr float Radius = 5.0f;
constexpr float Cell = 0.2f;

}   // namespace

// ---- offset spheres ------------------------------------------------------------------------------

TEST(CORVAOffset, SphereOffsetOutwardsAndInwardsIsAClosedSphereAtTheOffset)
{
    for (const float d : {0.6f, -0.6f, 1.5f}) {
        SCOPED_TRACE("offset " + std::to_string(d));
        LogCapture log;
        CObjTriMesh sphere = MakeIcosphere(4, Radius);
        CObjTriMesh output;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), d);
        ASSERT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 1.0f, 0), 0);
        ASSERT_GT(output.GetNumTriangles(), 1000);
        const RadiusRange r = RadiiAbout(output);
        EXPECT_GE(r.min, Radius + d - 0.1 * Cell);
        EXPECT_LE(r.max, Radius + d + 0.1 * Cell);
        ExpectClosedManifold(output);
        // Every vertex was made on a cube edge and carries its number.
        for (const CORVAPt& p : output.m_vPoints)
            ASSERT_TRUE(p.tag >= 0 && p.tag <= 11) << p.tag;
        // The result comes with its adjacency and unit normals.
        EXPECT_NE(output.GetMeshEdges(), nullptr);
        EXPECT_NEAR(std::hypot(output.m_vPoints[0].nx, output.m_vPoints[0].ny, output.m_vPoints[0].nz), 1.0, 1e-4);
        EXPECT_TRUE(log.Contains("Resolution: 0.200000 mm\n"));
        EXPECT_TRUE(log.Contains("Seeds with "));
        EXPECT_TRUE(log.Contains(std::to_string(output.GetNumTriangles()) + " tris, estimated: "));
        EXPECT_TRUE(log.Contains("Total offset calculation: "));
        const auto texts = log.services.status.Texts(0);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "Initialization...");
        EXPECT_EQ(texts.back(), "Ready");
    }
}

// The surface is appended: what the output held stays in front of it.
TEST(CORVAOffset, OffsetIsAppendedToTheOutput)
{
    LogCapture log;
    CObjTriMesh sphere = MakeIcosphere(3, Radius);
    CObjTriMesh output = MakeIcosphere(1, 1.0f);
    const int before = output.GetNumTriangles(), beforePoints = output.GetNumPoints();
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
    ASSERT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 1.0f, 0), 0);
    ASSERT_GT(output.GetNumTriangles(), before);
    for (int v = 0; v < beforePoints; ++v)
        EXPECT_NEAR(std::hypot(output.m_vPoints[v].x, output.m_vPoints[v].y, output.m_vPoints[v].z), 1.0, 1e-5);
    for (size_t t = static_cast<size_t>(before); t < output.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = output.m_vTriangles[t];
        ASSERT_TRUE(tri.i0 >= beforePoints && tri.i1 >= beforePoints && tri.i2 >= beforePoints);
    }
}

// One offset per vertex, growing from 0.3 at the south pole to 0.9 at the
// north pole: each vertex lies at r + o(direction).
TEST(CORVAOffset, PerVertexOffsetsFollowTheSource)
{
    LogCapture log;
    CObjTriMesh sphere = MakeIcosphere(4, Radius);
    std::vector<float> offsets;
    for (const CORVAPt& p : sphere.m_vPoints)
        offsets.push_back(0.6f + 0.3f * p.z / Radius);
    CObjTriMesh output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    ASSERT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 1.0f, 0), 0);
    EXPECT_FALSE(offset.IsSampleMode());
    EXPECT_FLOAT_EQ(offset.GetLargestOffset(), 0.9f);
    double worst = 0.0;
    for (const CORVAPt& p : output.m_vPoints) {
        const double r = std::hypot(p.x, p.y, p.z);
        worst = std::max(worst, std::fabs(r - Radius - (0.6 + 0.3 * p.z / r)));
    }
    EXPECT_LE(worst, 0.1 * Cell);
    ExpectClosedManifold(output);
}

// Fifteen samples per triangle, recognised by the length of the vector:
// constant and varying sampled offsets give the spheres the per-vertex form
// gives.
TEST(CORVAOffset, SampleModeIsRecognisedByTheLength)
{
    CObjTriMesh sphere = MakeIcosphere(4, Radius);
    struct Case {
        const char* name;
        float (*offsetAt)(const float* p);
    };
    const Case cases[] = {
        {"constant 0.8", [](const float*) { return 0.8f; }},
        {"varying", [](const float* p) { return 0.6f + 0.3f * p[2] / Radius; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const std::vector<float> samples = SampleRecords(sphere, c.offsetAt);
        ASSERT_EQ(samples.size(), 105u * static_cast<size_t>(sphere.GetNumTriangles()));
        CObjTriMesh output;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        ASSERT_EQ(offset.OffsetMesh(sphere, output, Cell, samples, -1.0f, 1.0f, 0), 0);
        EXPECT_TRUE(offset.IsSampleMode());
        double worst = 0.0;
        for (const CORVAPt& p : output.m_vPoints) {
            const double r = std::hypot(p.x, p.y, p.z);
            const float foot[3] = {static_cast<float>(p.x * Radius / r), static_cast<float>(p.y * Radius / r),
                                   static_cast<float>(p.z * Radius / r)};
            worst = std::max(worst, std::fabs(r - Radius - c.offsetAt(foot)));
        }
        EXPECT_LE(worst, 0.1 * Cell);
        ExpectClosedManifold(output);
    }
}

// A vector that is neither one value per vertex nor 105 per triangle is
// refused before anything is read from it.
TEST(CORVAOffset, WrongOffsetsLengthFailsAndLeavesTheOutputAlone)
{
    CObjTriMesh sphere = MakeIcosphere(2, Radius);
    const size_t vertices = static_cast<size_t>(sphere.GetNumPoints());
    const size_t samples = 105u * static_cast<size_t>(sphere.GetNumTriangles());
    for (const size_t length : {size_t(0), vertices - 1, vertices + 1, samples - 7, samples + 1}) {
        SCOPED_TRACE("length " + std::to_string(length));
        LogCapture log;
        CObjTriMesh output;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        const std::vector<float> offsets(length, 0.5f);
        EXPECT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 1.0f, 0), -1);
        EXPECT_EQ(output.GetNumTriangles(), 0);
        EXPECT_EQ(output.GetNumPoints(), 0);
        EXPECT_TRUE(log.Contains("Offsets: " + std::to_string(length) + " values for "));
    }
    // A source without triangles fails at once.
    LogCapture log;
    CObjTriMesh empty, output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    EXPECT_EQ(offset.OffsetMesh(empty, output, Cell, {}, -1.0f, 1.0f, 0), -1);
    EXPECT_EQ(log.Text(), "");
}

// ---- node values and faces -----------------------------------------------------------------------

// Nodes placed on a flat source (whose distance query is exact to about
// 4e-4 mm there): a value within 0.005 cells of 0 is stored as ±0.005
// cells, an exact 0 as positive; values farther off stay as they are.
TEST(CORVAOffset, NodeValuesAreNeverZero)
{
    CObjTriMesh plane = orvena::test::MakeGrid(4, 4);   // z = 0, normals +z
    plane.EnsureMeshEdges();
    plane.GetMeshGrid(3.0f * plane.GetAverageEdgeLength());
    const float cell = 0.25f;
    struct Case {
        float offset;
        float onPlane;     // value expected at the nodes in z = 0
        float tolerance;   // 0: exactly
    };
    for (const Case c : {Case{0.0f, 0.00125f, 0.0f}, Case{0.0005f, -0.00125f, 0.0f}, Case{-0.0005f, 0.00125f, 0.0f},
                         Case{0.00095f, -0.00125f, 0.0f}, Case{-0.002f, 0.002f, 5e-4f}, Case{0.003f, -0.003f, 5e-4f}}) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        const std::vector<float> offsets(static_cast<size_t>(plane.GetNumPoints()), c.offset);
        CORVAOffset offset;
        // Node k = 4 lies in z = 0.
        ASSERT_EQ(offset.ComputeSlab(plane, CORVAPoint(0.3f, 0.3f, -1.0f), 12, 12, 9, cell, offsets,
                                     std::fabs(c.offset), 0, nullptr, true),
                  0);
        CMCGrid* grid = offset.GetGrid();
        ASSERT_NE(grid, nullptr);
        int onPlane = 0;
        for (int32_t n = 0; n < grid->GetCellCount(); ++n) {
            const CMCGridCell* node = grid->GetCell(n);
            ASSERT_GE(std::fabs(node->value), 0.005f * cell);
            if (node->k == 4) {
                if (c.tolerance == 0.0f)
                    EXPECT_EQ(node->value, c.onPlane);
                else
                    EXPECT_NEAR(node->value, c.onPlane, c.tolerance);
                ++onPlane;
            }
        }
        EXPECT_GT(onPlane, 0);
    }
}

// A face is crossed when all four corners are valid, the signs differ and
// the smallest value >= 0 lies at most sqrt(3) cells + the largest offset
// above the largest negative one.
TEST(CORVAOffset, FaceCrossingNeedsValidCornersAndABoundedJump)
{
    CObjTriMesh plane = orvena::test::MakeGrid(2, 2);
    const std::vector<float> offsets(static_cast<size_t>(plane.GetNumPoints()), 0.5f);
    CORVAOffset offset;
    offset.SetQuiet(true);
    ASSERT_EQ(offset.ComputeSlab(plane, CORVAPoint(-1.0f, -1.0f, -1.5f), 5, 5, 9, 0.4f, offsets, 0.5f, 0, nullptr,
                                 true),
              0);
    const float limit = 1.7320508f * 0.4f + 0.5f;   // 1.19282
    struct Case {
        float v[4];
        bool valid[4];
        bool crossed;
    };
    const Case cases[] = {
        {{0.1f, -0.1f, 0.2f, 0.3f}, {true, true, true, true}, true},
        {{0.1f, -0.1f, 0.2f, 0.3f}, {true, true, false, true}, false},
        {{0.1f, 0.1f, 0.2f, 0.3f}, {true, true, true, true}, false},
        {{-0.1f, -0.1f, -0.2f, -0.3f}, {true, true, true, true}, false},
        // The jump between the smallest value >= 0 and the largest < 0.
        {{limit - 0.5f - 0.01f, -0.5f, 3.0f, -2.0f}, {true, true, true, true}, true},
        {{limit - 0.5f + 0.01f, -0.5f, 3.0f, -2.0f}, {true, true, true, true}, false},
        {{0.0f, -limit + 0.01f, 9.0f, -9.0f}, {true, true, true, true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offset.FaceHasCrossing(c.v, c.valid), c.crossed)
            << c.v[0] << " " << c.v[1] << " " << c.v[2] << " " << c.v[3];
}

// ---- growth and seeds -------------------------------------------------------------------------------

// Two spheres far apart: only the one that holds the seed cube is offset.
TEST(CORVAOffset, OnlyThePartConnectedToTheSeedIsProduced)
{
    LogCapture log;
    CObjTriMesh spheres = MakeIcosphere(3, 3.0f);
    spheres.AppendMesh(MakeIcosphere(3, 3.0f, 20.0f, 0.0f, 0.0f));
    spheres.ComputeBoundingBox();
    spheres.UpdateNormals();
    const std::vector<float> offsets(static_cast<size_t>(spheres.GetNumPoints()), 0.5f);
    CObjTriMesh output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    ASSERT_EQ(offset.OffsetMesh(spheres, output, 0.25f, offsets, -1.0f, 1.0f, 0), 0);
    ASSERT_GT(output.GetNumPoints(), 0);
    const bool first = output.m_vPoints[0].x < 10.0f;
    const RadiusRange r = RadiiAbout(output, first ? 0.0 : 20.0);
    EXPECT_GE(r.min, 3.5 - 0.1 * 0.25);
    EXPECT_LE(r.max, 3.5 + 0.1 * 0.25);
    ExpectClosedManifold(output);
}

// Two small tetrahedra in opposite corners of a large box: the three middle
// rows and 30 random rows miss both, so no seed is found.
TEST(CORVAOffset, NoSeedAfterThirtyThreeRowsFails)
{
    CObjTriMesh source = orvena::test::MakeTetrahedronOf({{{0, 80, 0}, {0.5f, 80, 0}, {0, 80.5f, 0}, {0, 80, 0.5f}}});
    source.AppendMesh(orvena::test::MakeTetrahedronOf({{{80, 0, 80}, {80.5f, 0, 80}, {80, 0.5f, 80}, {80, 0, 80.5f}}}));
    source.ComputeBoundingBox();
    source.UpdateNormals();
    const std::vector<float> offsets(static_cast<size_t>(source.GetNumPoints()), 0.1f);
    LogCapture log;
    CORVAApp::GetCurrent()->SetProgress(500);
    CObjTriMesh output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    EXPECT_EQ(offset.OffsetMesh(source, output, 0.5f, offsets, -1.0f, 1.0f, 0), -1);
    // 167 nodes (166 cubes) along each axis: 33 rows of 166 failed tests.
    EXPECT_TRUE(log.Contains("No seeds after 33 rows, 5478 cubes: ")) << log.Text();
    EXPECT_FALSE(log.Contains("Total offset calculation"));
    EXPECT_EQ(output.GetNumTriangles(), 0);
    EXPECT_EQ(output.GetNumPoints(), 0);
    const auto progress = log.services.status.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
}

// ---- progress, Escape and the quiet flag --------------------------------------------------------------

TEST(CORVAOffset, EscapeThrowsCancelAndQuietNeverLooks)
{
    CObjTriMesh sphere = MakeIcosphere(4, Radius);
    const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
    int calls = 0;
    {
        LogCapture log;
        CObjTriMesh output;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        ASSERT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 0.8f, 0), 0);
        calls = log.services.status.ProgressCalls();
        const auto progress = log.services.status.Progress();
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress.back(), 0);
        EXPECT_EQ(progress[progress.size() - 2], 800);
        for (int value : progress)
            EXPECT_LE(value, 800);
        const auto texts = log.services.status.Texts(0);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.rfind("Building Triangles: ", 0) == 0; }));
    }
    for (int k : {1, calls / 2, calls}) {
        SCOPED_TRACE("Escape at progress call " + std::to_string(k));
        LogCapture log;
        log.services.status.EscapeAtCall(k);
        CObjTriMesh output;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        EXPECT_THROW(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 0.8f, 0), CCancelException);
    }
    LogCapture log;
    log.services.status.EscapeAtCall(1);
    CObjTriMesh output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    offset.SetQuiet(true);
    EXPECT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 0.8f, 0), 0);
    EXPECT_EQ(log.services.status.ProgressCalls(), 0);
    const auto texts = log.services.status.Texts(0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Initialization...");
    EXPECT_EQ(texts[1], "Ready");
}

// ---- open sources ---------------------------------------------------------------------------------

// An open dome offset outwards without the cut: the surface runs on around
// the rim below z = 0 (a half tube at the offset from the rim circle, down to
// where the sign flips across the dome's continuation, the cylinder of its
// radius) instead of ending at the border; the border vertices of the source
// carry the tag 4.
TEST(CORVAOffset, OpenShellWrapsAroundTheBorderWithoutTheCut)
{
    LogCapture log;
    CObjTriMesh dome = orvena::test::MakeHemisphere(40, 64, Radius);
    const float d = 0.8f;
    const std::vector<float> offsets(static_cast<size_t>(dome.GetNumPoints()), d);
    CObjTriMesh output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    ASSERT_EQ(offset.OffsetMesh(dome, output, Cell, offsets, -1.0f, 1.0f, 0), 0);
    int border = 0;
    for (const CORVAPt& p : dome.m_vPoints) {
        const bool onRim = std::fabs(p.z) < 1e-4f;
        EXPECT_EQ(p.tag == CORVAOffset::BorderVertexTag, onRim);
        border += onRim ? 1 : 0;
    }
    EXPECT_EQ(border, 64);
    // The source stays in the object: its border edges and border corners.
    int borderEdges = 0, borderCorners = 0;
    for (const CORVAMeshTri& tri : dome.m_vTriangles) {
        for (int kind = 1; kind <= 3; ++kind)
            borderEdges += offset.IsBorderElement(tri, kind) ? 1 : 0;
        for (int kind = 4; kind <= 6; ++kind) {
            const bool onRim = std::fabs(dome.m_vPoints[static_cast<size_t>(tri.Corner(kind - 4))].z) < 1e-4f;
            EXPECT_EQ(offset.IsBorderElement(tri, kind), onRim);
            borderCorners += onRim ? 1 : 0;
        }
    }
    EXPECT_EQ(borderEdges, 64);
    EXPECT_GE(borderCorners, 128);

    float zmin = 0.0f;
    int aroundRim = 0;
    for (const CORVAPt& p : output.m_vPoints) {
        zmin = std::min(zmin, p.z);
        const double rxy = std::hypot(p.x, p.y);
        // The dome and its rim are polygons: 0.02 mm of slack for their chords.
        const double tolerance = 0.1 * Cell + 0.02;
        if (p.z > 0.1f) {
            EXPECT_NEAR(std::hypot(rxy, p.z), Radius + d, tolerance);
        } else if (p.z < -0.1f) {
            const double fromRim = std::hypot(rxy - Radius, p.z);
            const bool onTube = std::fabs(fromRim - d) <= tolerance;
            // Where the sign flips across the cylinder, the vertices lie within
            // the cubes cut by it (a cube spans sqrt(2) cells across in x-y).
            const bool onCylinder = std::fabs(rxy - Radius) <= 1.4143 * Cell;
            EXPECT_TRUE(onTube || onCylinder) << rxy - Radius << " " << p.z;
            aroundRim += onTube ? 1 : 0;
        }
    }
    EXPECT_GT(aroundRim, 64 * 4);
    EXPECT_LT(zmin, -0.9f * d);
    EXPECT_GT(zmin, -d - Cell);
}

// ---- the cut ----------------------------------------------------------------------------------------

// A stop flag found set ends the cut after its first collapse, the offset
// failing and the cut saying why; left clear, the cut surface is the one an
// offset without a flag makes.
TEST(CORVAOffset, AStopFlagEndsTheCutAndAClearOneChangesNothing)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(40, 64, Radius);
    const std::vector<float> offsets(static_cast<size_t>(dome.GetNumPoints()), 0.5f);
    LogCapture log;
    CORVAOffset plain;
    plain.m_pMonitor = log.Monitor();
    CObjTriMesh expected;
    ASSERT_EQ(plain.OffsetMesh(dome, expected, Cell, offsets, -1.0f, 1.0f, 1), 0);
    ASSERT_GT(expected.GetNumTriangles(), 100);
    struct Case {
        bool stop;
        int result;
        const char* failure;
    };
    for (const Case& c : {Case{false, 0, ""}, Case{true, -1, "the cut was stopped"}}) {
        const std::atomic<bool> stop{c.stop};
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        offset.SetStop(&stop);
        CObjTriMesh output;
        EXPECT_EQ(offset.OffsetMesh(dome, output, Cell, offsets, -1.0f, 1.0f, 1), c.result) << c.stop;
        EXPECT_EQ(offset.GetCutFailure(), c.failure) << c.stop;
        if (c.stop)
            continue;
        ASSERT_EQ(output.GetNumPoints(), expected.GetNumPoints());
        ASSERT_EQ(output.GetNumTriangles(), expected.GetNumTriangles());
        for (size_t v = 0; v < expected.m_vPoints.size(); ++v) {
            const CORVAPt& a = expected.m_vPoints[v];
            const CORVAPt& b = output.m_vPoints[v];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "point " << v;
        }
        for (size_t t = 0; t < expected.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& a = expected.m_vTriangles[t];
            const CORVAMeshTri& b = output.m_vTriangles[t];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t;
        }
    }
}

// With the cut: a closed source has nothing to cut back (0); a cut that
// fails, because the border loop lies where no offset surface was grown, is
// reported as a failure of the offset.
TEST(CORVAOffset, CutOfAClosedSourceSucceedsAndAFailedCutIsReported)
{
    {
        LogCapture log;
        CObjTriMesh sphere = MakeIcosphere(3, Radius);
        const std::vector<float> offsets(static_cast<size_t>(sphere.GetNumPoints()), 0.5f);
        CObjTriMesh output;
        CORVAOffset offset;
        offset.m_pMonitor = log.Monitor();
        EXPECT_EQ(offset.OffsetMesh(sphere, output, Cell, offsets, -1.0f, 1.0f, 1), 0);
        EXPECT_GT(output.GetNumTriangles(), 100);
        const orvena::test::MeshCheck check = CheckMesh(output);
        EXPECT_TRUE(check.closed) << check.Describe();
    }
    LogCapture log;
    CObjTriMesh domes = orvena::test::TwoDomesLongerLoopUnreached();
    const std::vector<float> offsets(static_cast<size_t>(domes.GetNumPoints()), 0.8f);
    CObjTriMesh output;
    CORVAOffset offset;
    offset.m_pMonitor = log.Monitor();
    EXPECT_EQ(offset.OffsetMesh(domes, output, Cell, offsets, -1.0f, 1.0f, 1), -1);
    EXPECT_TRUE(log.Contains("Clipping failed!!\n")) << log.Text();
    // The offset was grown around the near dome only.
    for (const CORVAPt& p : output.m_vPoints)
        ASSERT_LT(p.x, 10.0f);
    const auto texts = log.services.status.Texts(0);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Ready");
}
