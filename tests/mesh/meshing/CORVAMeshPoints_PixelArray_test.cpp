/*
 * Tests the way from a scan held as a raster to a triangle mesh. Points carry their packed column
 * and row in the tag, and the cloud carries its packed size; a pixel array built from these is
 * meshed cell by cell, a cell spanning four neighbouring positions. Around this stand the steps
 * that prepare a cloud, namely working out indices from the scan order, thinning, smoothing and
 * removing spikes, and the document commands that run the work with dialogs, messages and undo.
 * Since a tag names a raster position, triangles are mostly compared by tag and not by vertex
 * number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAPixelArray.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::test::CheckMesh;
using orvena::test::MakeTaggedPt;
using orvena::test::MeshCheck;

// The column fills the low 16 bits and the row the bits above: Packed(1, 1) is 65537. The same
// packing holds width and height in m_nScanGridSize.
int32_t Packed(int column, int row) { return column + 65536 * row; }

// A raster cloud: the point of each present cell, tagged with its packed
// position, at (column, row, 0) unless `at` says otherwise.
using CellPoint = std::function<std::optional<std::array<float, 3>>(int column, int row)>;

CObjPtCloud RasterCloud(int width, int height, const CellPoint& at = {})
{
    CObjPtCloud cloud;
    // Points are added row by row, so in a full raster the point of (c, r) has index c + width ·
    // r. Tests rely on this when they reach into m_vPoints.
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            std::optional<std::array<float, 3>> p = std::array<float, 3>{float(c), float(r), 0.0f};
            if (at)
                p = at(c, r);
            // An absent cell adds no point, but the packed size below still counts it, which
            // leaves a hole in the raster.
            if (p)
                cloud.AddPoint(MakeTaggedPt((*p)[0], (*p)[1], (*p)[2], Packed(c, r)));
        }
    }
    cloud.m_nScanGridSize = Packed(width, height);
    cloud.m_fAvgPointDistance = 1.0f;
    cloud.ComputeBoundingBox();
    return cloud;
}

// Triangles as the packed positions of their corners.
std::vector<std::array<int32_t, 3>> TriangleCells(const CObjTriMesh& mesh)
{
    std::vector<std::array<int32_t, 3>> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({mesh.m_vPoints[t.i0].tag, mesh.m_vPoints[t.i1].tag, mesh.m_vPoints[t.i2].tag});
    return out;
}

CObjTriMesh Triangulate(CObjPtCloud& cloud, float maxEdge, int limitBySlope = 1)
{
    CORVAPixelArray array;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(array.BuildFromCloud(cloud, true));
    CORVAMeshPoints mesher;
    mesher.ShowProgress = 0;
    mesher.LimitBySlope = static_cast<uint8_t>(limitBySlope);
    CObjTriMesh mesh;
    // maxEdge is a slope or a length depending on LimitBySlope; a negative value lifts the limit
    // in both modes.
    EXPECT_EQ(mesher.TriangulatePixelArray(array, mesh, maxEdge), 0);
    return mesh;
}

// Corners of the single cell: U0 (0, 0), U1 (1, 0), D0 (0, 1), D1 (1, 1).
constexpr int32_t U0 = 0, U1 = 1, D0 = 65536, D1 = 65537;

TEST(PixelArrayTriangulation, CellCodesSelectTheirTriangles)
{
    const std::vector<std::array<int32_t, 3>> none;
    const struct {
        // The sum of the corners present: U0 is 1, U1 is 2, D0 is 4 and D1 is 8. Code 13 = 1 + 4 +
        // 8 lacks U1, which leaves (U0, D0, D1).
        int code;
        std::vector<std::array<int32_t, 3>> triangles;
    } cases[] = {
        {7, {{U0, D0, U1}}},
        {11, {{U0, D1, U1}}},
        {13, {{U0, D0, D1}}},
        {14, {{D0, D1, U1}}},
        {15, {{U0, D0, D1}, {U0, D1, U1}}},   // equal diagonals: along U0-D1
        {3, none},
        {5, none},
        {6, none},
        {9, none},
        {10, none},
        {12, none},
        {1, none},
        {0, none},
    };
    for (const auto& c : cases) {
        const int bits[4] = {c.code & 1, c.code & 2, c.code & 4, c.code & 8};
        CObjPtCloud cloud = RasterCloud(2, 2, [&](int column, int row) -> std::optional<std::array<float, 3>> {
            // column + 2 · row runs through U0, U1, D0, D1, the order of the bits above.
            if (!bits[column + 2 * row])
                return std::nullopt;
            return std::array<float, 3>{float(column), float(row), 0.0f};
        });
        const CObjTriMesh mesh = Triangulate(cloud, -1.0f);
        EXPECT_EQ(TriangleCells(mesh), c.triangles) << "code " << c.code;
        // Only a cell with three or four corners makes vertices.
        EXPECT_EQ(mesh.GetNumPoints(), c.triangles.empty() ? 0 : cloud.GetNumPoints()) << "code " << c.code;
        // One winding in raster coordinates (x = column, y = row).
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &d = mesh.m_vPoints[t.i2];
            // This is twice the signed area. For (U0, D0, U1) it is 0 · 0 - 1 · 1 = -1. The sign
            // must be the same for each code, or neighbouring cells would wind against each other.
            EXPECT_LT((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0.0f) << "code " << c.code;
            EXPECT_EQ(t.tag, 0);
            // Normals are still zero at this stage; the meshes that MeshGridCloud returns have
            // them.
            EXPECT_EQ(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz, 0.0f);
        }
    }
}

TEST(PixelArrayTriangulation, FullCellsSplitAlongTheShorterDiagonal)
{
    const std::vector<std::array<int32_t, 3>> alongU0D1{{U0, D0, D1}, {U0, D1, U1}};
    const std::vector<std::array<int32_t, 3>> alongU1D0{{U0, D0, U1}, {D0, D1, U1}};
    const struct {
        const char* name;
        // Only column 1 moves; U0 stays at (0, 0, 0) and D0 at (0, 1, 0). Lengths count in 3D:
        // raising D1 by 1 makes the squared diagonals 3 and 2, so the cell splits along U1-D0, and
        // raising U1 as well brings the tie back.
        std::array<float, 3> u1, d1;
        std::vector<std::array<int32_t, 3>> triangles;
    } cases[] = {
        {"square (tie)", {1, 0, 0}, {1, 1, 0}, alongU0D1},
        {"D1 far out", {1, 0, 0}, {1.5f, 1.5f, 0}, alongU1D0},
        {"U1 far out", {1.5f, -0.5f, 0}, {1, 1, 0}, alongU0D1},
        {"D1 raised", {1, 0, 0}, {1, 1, 1}, alongU1D0},
        {"U1 raised as much as D1", {1, 0, 1}, {1, 1, 1}, alongU0D1},
    };
    for (const auto& c : cases) {
        CObjPtCloud cloud = RasterCloud(2, 2, [&](int column, int row) -> std::optional<std::array<float, 3>> {
            if (column == 1)
                return row == 0 ? c.u1 : c.d1;
            return std::array<float, 3>{0.0f, float(row), 0.0f};
        });
        EXPECT_EQ(TriangleCells(Triangulate(cloud, -1.0f)), c.triangles) << c.name;
    }
}

TEST(PixelArrayTriangulation, LimitInSlopeAndLengthMode)
{
    // One triangle (U0, D0, U1) of a cell without D1; U0 at the origin.
    const struct {
        const char* name;
        // 1 reads maxEdge as the greatest rise over horizontal run, 0 as the greatest edge length
        // in 3D. Both limits are inclusive: a slope of 1 passes at 1, and the 3-4-5 triangle
        // passes at 5.
        int limitBySlope;
        float maxEdge;
        // An edge without horizontal run has no quotient to compare: with a rise of 0.5 it fails,
        // with no rise at all it passes.
        std::array<float, 3> d0, u1;
        bool passes;
    } cases[] = {
        {"slope: no limit", 1, -1.0f, {0, 1, 0}, {1, 0, 100}, true},
        {"slope: 2 mm rise over 1 mm", 1, 1.0f, {0, 1, 0}, {1, 0, 2}, false},
        {"slope: exactly the limit", 1, 1.0f, {0, 1, 0}, {1, 0, 1}, true},
        {"slope: a vertical edge", 1, 1.0f, {0, 1, 0}, {0, 0, 0.5f}, false},
        {"slope: coincident corners", 1, 1.0f, {0, 1, 0}, {0, 0, 0}, true},
        {"slope: long but flat", 1, 0.1f, {0, 1, 0}, {50, 0, 0}, true},
        {"length: longest edge exactly 5", 0, 5.0f, {0, 3, 0}, {4, 0, 0}, true},
        {"length: an edge of 5.01", 0, 5.0f, {0, 3, 0}, {5.01f, 0, 0}, false},
        {"length: steep but short", 0, 5.0f, {0, 1, 0}, {1, 0, 3}, true},
        {"length: negative means no limit", 0, -1.0f, {0, 1, 0}, {100, 0, 0}, true},
    };
    for (const auto& c : cases) {
        CObjPtCloud cloud = RasterCloud(2, 2, [&](int column, int row) -> std::optional<std::array<float, 3>> {
            if (column == 0)
                return row == 0 ? std::array<float, 3>{0, 0, 0} : c.d0;
            if (row == 0)
                return c.u1;
            // Leaving D1 out gives code 7, so the outcome is one triangle or none and the choice
            // of diagonal plays no part.
            return std::nullopt;
        });
        const CObjTriMesh mesh = Triangulate(cloud, c.maxEdge, c.limitBySlope);
        EXPECT_EQ(mesh.GetNumTriangles(), c.passes ? 1 : 0) << c.name;
        // The corners are vertices whether or not their triangle passes.
        EXPECT_EQ(mesh.GetNumPoints(), 3) << c.name;
    }
}

TEST(PixelArrayTriangulation, ThreeByTwoRasterGivesSixVerticesInOrderOfFirstUse)
{
    CObjPtCloud cloud = RasterCloud(3, 2);
    // Point 4 is (1, 1), as 1 + 3 · 1. Its colour and normal are set to see that vertices are
    // copies of the whole point and not just of its position.
    cloud.m_vPoints[4].colour = 0x00123456u;
    cloud.m_vPoints[4].nz = 1.0f;
    const CObjTriMesh mesh = Triangulate(cloud, -1.0f);
    ASSERT_EQ(mesh.GetNumPoints(), 6);
    ASSERT_EQ(mesh.GetNumTriangles(), 4);
    // Cell 0 meets U0, D0, D1, U1; cell 1 then U2 and D2.
    std::vector<int32_t> order;
    for (const CORVAPt& p : mesh.m_vPoints)
        order.push_back(p.tag);
    // Cell 1 begins at (1, 0) and (1, 1), which cell 0 has already made vertices, so only the two
    // points of column 2 are new.
    EXPECT_EQ(order, (std::vector<int32_t>{0, Packed(0, 1), Packed(1, 1), 1, Packed(2, 1), 2}));
    const CORVAPt& copy = mesh.m_vPoints[2];   // the cloud's point 4, (1, 1)
    EXPECT_EQ(copy.colour, 0x00123456u);
    EXPECT_EQ(copy.nz, 1.0f);
    const std::vector<std::array<int32_t, 3>> expected{{0, Packed(0, 1), Packed(1, 1)},
                                                       {0, Packed(1, 1), 1},
                                                       {1, Packed(1, 1), Packed(2, 1)},
                                                       {1, Packed(2, 1), 2}};
    EXPECT_EQ(TriangleCells(mesh), expected);
    EXPECT_EQ(mesh.m_nScanGridSize, -1);   // the caller sets the mesh's raster

    // Fewer than two rows or two columns: nothing.
    for (const auto& [w, h] : {std::pair{1, 5}, std::pair{5, 1}}) {
        // A cell needs two rows and two columns, so a raster one position wide or high has no
        // cell, and without cells no vertices are made either.
        CObjPtCloud thin = RasterCloud(w, h);
        const CObjTriMesh none = Triangulate(thin, -1.0f);
        EXPECT_EQ(none.GetNumPoints(), 0);
        EXPECT_EQ(none.GetNumTriangles(), 0);
    }
}

TEST(PixelArrayTriangulation, ProgressRunsOverTheGivenRange)
{
    // Stands in for the status display and records the progress values, so it has to exist before
    // the run.
    orvena::platform::testing::TestServices services;
    CObjPtCloud cloud = RasterCloud(3, 5);
    CORVAPixelArray array;
    ASSERT_TRUE(array.BuildFromCloud(cloud, true));
    CORVAMeshPoints mesher;
    mesher.ProgressStart = 50;
    mesher.ProgressEnd = 100;
    CObjTriMesh mesh;
    mesher.TriangulatePixelArray(array, mesh, -1.0f);
    // Rows 1 to 4 of 5: 50 + 50 · r / 5 percent.
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{600, 700, 800, 900}));
}

TEST(MeshGridCloud, MeshesTheRasterWithNormalsAndFlipsOnRequest)
{
    // A gently curved raster with one hole.
    const CellPoint bowl = [](int c, int r) -> std::optional<std::array<float, 3>> {
        if (c == 4 && r == 3)
            return std::nullopt;
        // The slope reaches only about 0.2 at the corners, which keeps nz near 0.98 in size and
        // well past the 0.9 tested below.
        return std::array<float, 3>{float(c), float(r), 0.02f * float((c - 4) * (c - 4) + (r - 3) * (r - 3))};
    };
    CObjPtCloud cloud = RasterCloud(9, 7, bowl);
    CORVAMeshPoints mesher;
    mesher.ShowProgress = 0;
    CObjTriMesh mesh;
    // The true says that the tags already hold raster indices, -1 sets no limit, and the last
    // argument asks for flipped triangles.
    ASSERT_EQ(mesher.MeshGridCloud(cloud, mesh, true, -1.0f, false), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 62);
    // 8 · 6 cells with two triangles each make 96. The four cells around the hole have three
    // corners left and lose one triangle each.
    EXPECT_EQ(mesh.GetNumTriangles(), 2 * 8 * 6 - 4);
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_LT(t.nz, -0.9f);   // raster order winds toward -z
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[1], 8.0f);

    CObjPtCloud again = RasterCloud(9, 7, bowl);
    CObjTriMesh flipped;
    ASSERT_EQ(mesher.MeshGridCloud(again, flipped, true, -1.0f, true), 0);
    ASSERT_EQ(flipped.GetNumTriangles(), mesh.GetNumTriangles());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri &a = mesh.m_vTriangles[t], &b = flipped.m_vTriangles[t];
        // The flip keeps the first corner and swaps the other two, so the triangles of both meshes
        // can be compared one to one.
        EXPECT_EQ(a.i0, b.i0);
        EXPECT_EQ(a.i2, b.i1);
        EXPECT_EQ(a.i1, b.i2);
        EXPECT_GT(b.nz, 0.9f);
    }
}

TEST(MeshGridCloud, ACloudWithoutRasterLeavesTheMeshAsItWas)
{
    CObjPtCloud cloud = RasterCloud(3, 3);
    // -1 marks a cloud without a raster, even though its points still carry packed tags.
    cloud.m_nScanGridSize = -1;
    CObjTriMesh mesh = orvena::test::MakeGrid(1, 1);
    CORVAMeshPoints mesher;
    EXPECT_EQ(mesher.MeshGridCloud(cloud, mesh, true, -1.0f, false), -1);
    EXPECT_EQ(mesh.GetNumPoints(), 4);
    EXPECT_EQ(mesh.GetNumTriangles(), 2);

    // Appended to a mesh that has vertices, the new triangles index the new ones.
    CObjPtCloud raster = RasterCloud(2, 2);
    raster.m_vPoints[0].x = 10.0f;
    ASSERT_EQ(mesher.MeshGridCloud(raster, mesh, true, -1.0f, false), 0);
    ASSERT_EQ(mesh.GetNumTriangles(), 4);
    // The old mesh owns the vertices 0 to 3. An index below 4 would tie a new triangle to it.
    for (int t = 2; t < 4; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(mesh.m_vTriangles[t].Corner(k), 4);
}

// ---- grid indices from the scan order ----------------------------------------------------------------

// A profile scanner's cloud: `profiles` profiles at x = 0, h, 2h, ..., each
// a zigzag of `length` points along y (z alternating 0 and h), delivered
// profile by profile.
CObjPtCloud ProfileScan(int profiles, int length, float h = 0.5f)
{
    CObjPtCloud cloud;
    // Point j of profile c has index c · length + j. The zigzag in z keeps successive steps within
    // a profile off one line; the flat raster of the failure test has no such bend.
    for (int c = 0; c < profiles; ++c)
        for (int j = 0; j < length; ++j)
            cloud.AddPoint(MakeTaggedPt(h * c, h * j, (j % 2) * h, 7));
    // Read as a packed size this would be 12345 columns and no rows. Together with the tag 7 it
    // serves as a marker that shows whether a call has written to the cloud.
    cloud.m_nScanGridSize = 12345;
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(AssignGridIndices, ProfilesBecomeColumnsAndStepsRows)
{
    constexpr int Profiles = 20, Length = 15;
    CObjPtCloud cloud = ProfileScan(Profiles, Length);
    CORVAMeshPoints mesher;
    // A negative start value shows that the method writes the spacing itself.
    float spacing = -1.0f;
    ASSERT_EQ(mesher.AssignGridIndices(cloud, spacing), 0);
    EXPECT_FLOAT_EQ(spacing, cloud.GetAveragePointDistance());
    // 20 columns and 15 rows. Point 17, for example, is step 2 of profile 1 and gets Packed(1,
    // 12), since 14 - 2 = 12.
    EXPECT_EQ(cloud.m_nScanGridSize, Packed(Profiles, Length));
    // The rows run against the scan direction within a profile.
    for (int c = 0; c < Profiles; ++c)
        for (int j = 0; j < Length; ++j)
            ASSERT_EQ(cloud.m_vPoints[static_cast<size_t>(c * Length + j)].tag, Packed(c, Length - 1 - j))
                << c << " " << j;

    // The same cloud gives the same indices whatever was drawn in between.
    CObjPtCloud again = ProfileScan(Profiles, Length);
    CORVARandom other(1000, 99);
    for (int k = 0; k < 50; ++k)
        other.Draw();
    float spacing2 = 0.0f;
    ASSERT_EQ(mesher.AssignGridIndices(again, spacing2), 0);
    for (int i = 0; i < again.GetNumPoints(); ++i)
        EXPECT_EQ(again.m_vPoints[i].tag, cloud.m_vPoints[i].tag);

    // Meshing without indices goes through the same assignment.
    CObjPtCloud unindexed = ProfileScan(Profiles, Length);
    CObjTriMesh mesh;
    mesher.ShowProgress = 0;
    ASSERT_EQ(mesher.MeshGridCloud(unindexed, mesh, false, -1.0f, false), 0);
    EXPECT_EQ(mesh.GetNumPoints(), Profiles * Length);
    // 19 · 14 cells with two triangles each make 532, so the assigned raster has no holes.
    EXPECT_EQ(mesh.GetNumTriangles(), 2 * (Profiles - 1) * (Length - 1));
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
}

TEST(AssignGridIndices, FailuresKeepTagsRasterAndSpacing)
{
    CObjPtCloud flat;   // a flat raster in scan order: every pair of steps is collinear
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            flat.AddPoint(MakeTaggedPt(float(c), float(r), 0.0f, 7));
    // The same marker values as in ProfileScan, so one set of checks serves all rows.
    flat.m_nScanGridSize = 12345;
    flat.ComputeBoundingBox();
    const struct {
        const char* name;
        CObjPtCloud cloud;
    } cases[] = {
        {"12 points", ProfileScan(1, 12)},
        {"13 points on a line", ProfileScan(13, 1)},
        {"no usable direction", flat},
        {"rows beyond 16 bits", ProfileScan(2, 10010)},
    };
    for (const auto& c : cases) {
        // The table is const and the method writes into the cloud, so each row works on a copy.
        CObjPtCloud cloud = c.cloud;
        CORVAMeshPoints mesher;
        // A write to the spacing on a failing path would replace this marker.
        float spacing = 42.0f;
        EXPECT_EQ(mesher.AssignGridIndices(cloud, spacing), -1) << c.name;
        EXPECT_EQ(spacing, 42.0f) << c.name;
        EXPECT_EQ(cloud.m_nScanGridSize, 12345) << c.name;
        for (const CORVAPt& p : cloud.m_vPoints)
            ASSERT_EQ(p.tag, 7) << c.name;
        // When it has to assign the indices itself, MeshGridCloud passes the failure on and leaves
        // the two triangles the mesh already had.
        CObjTriMesh mesh = orvena::test::MakeGrid(1, 1);
        EXPECT_EQ(mesher.MeshGridCloud(cloud, mesh, false, -1.0f, false), -1) << c.name;
        EXPECT_EQ(mesh.GetNumTriangles(), 2) << c.name;
    }
}

// ---- preprocessing and spikes ----------------------------------------------------------------------

TEST(PreprocessGridCloud, ThinsTheRasterAndScalesTheSpacing)
{
    const struct {
        // Sizes are rounded up: 800 / 3 gives 267 columns, taken from the source columns 0, 3,
        // ..., 798.
        int skip, width, height;
    } cases[] = {{2, 400, 300}, {3, 267, 200}};
    CObjPtCloud cloud = RasterCloud(800, 600);
    cloud.m_fAvgPointDistance = 0.25f;
    for (const auto& c : cases) {
        CObjPtCloud result;
        CORVAMeshPoints mesher;
        // Smoothing 0 leaves the thinning as the only change, so coordinates can be compared
        // exactly.
        ASSERT_EQ(mesher.PreprocessGridCloud(cloud, result, 0, c.skip, true), 0);
        EXPECT_EQ(result.m_nScanGridSize, Packed(c.width, c.height)) << c.skip;
        EXPECT_EQ(result.GetNumPoints(), c.width * c.height) << c.skip;
        EXPECT_FLOAT_EQ(result.m_fAvgPointDistance, 0.25f * c.skip);
        const CORVAPt& last = result.m_vPoints.back();
        // Tags are renumbered for the thinned raster, while the point keeps its place in space: x
        // is 399 · 2 = 798 for skip 2 and 266 · 3 = 798 for skip 3.
        EXPECT_EQ(last.tag, Packed(c.width - 1, c.height - 1));
        EXPECT_EQ(last.x, float((c.width - 1) * c.skip));
    }
}

TEST(PreprocessGridCloud, SmoothsHeightsOverTheClippedWindow)
{
    orvena::platform::testing::TestServices services;
    // z = column: interior windows keep it, border windows shift it inward.
    CObjPtCloud cloud = RasterCloud(6, 4, [](int c, int r) {
        return std::optional(std::array<float, 3>{float(c), float(r), float(c)});
    });
    // Point 7 is (1, 1) in a raster 6 wide. The normal set here must come back as 0, while the tag
    // stays.
    cloud.m_vPoints[7].nz = 1.0f;
    CObjPtCloud result;
    CORVAMeshPoints mesher;
    // Smoothing 1 averages over one position to each side, and skip 1 keeps the full raster, so
    // point indices match between source and result.
    ASSERT_EQ(mesher.PreprocessGridCloud(cloud, result, 1, 1, true), 0);
    ASSERT_EQ(result.GetNumPoints(), 24);
    // The window at the corner is cut to 2 by 2, and the mean of 0, 1, 0 and 1 is 0.5.
    EXPECT_FLOAT_EQ(result.m_vPoints[0].z, 0.5f);   // columns 0 and 1
    EXPECT_FLOAT_EQ(result.m_vPoints[7].z, 1.0f);   // columns 0 to 2
    EXPECT_EQ(result.m_vPoints[7].nz, 0.0f);
    EXPECT_EQ(result.m_vPoints[7].tag, Packed(1, 1));
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Preprocessing...", "Ready"}));

    CObjPtCloud none;
    cloud.m_nScanGridSize = -1;
    EXPECT_EQ(mesher.PreprocessGridCloud(cloud, none, 1, 2, true), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST(RemoveGridCloudSpikes, DropsPointsThatJumpAgainstBothNeighbours)
{
    const CellPoint spike = [](int c, int r) {
        // The spike sits 10 away from its place in the raster, far beyond the limit of 2 used
        // below.
        const float x = c == 2 && r == 2 ? 12.0f : float(c);
        return std::optional(std::array<float, 3>{x, float(r), 0.0f});
    };
    CObjPtCloud cloud = RasterCloud(5, 5, spike);
    CORVAMeshPoints mesher;
    // A negative limit switches the removal off.
    mesher.RemoveGridCloudSpikes(cloud, -1.0f);
    EXPECT_EQ(cloud.GetNumPoints(), 25);
    // A point is tested only where it has both neighbours in its row or column, but a jump against
    // one of the two is enough: (1, 2) lies 1 from (0, 2) and 11 from the spike, and is dropped.
    mesher.RemoveGridCloudSpikes(cloud, 2.0f);
    // The spike, and its row and column neighbours, which jump against it.
    std::vector<int32_t> gone;
    for (int32_t tag : {Packed(2, 2), Packed(1, 2), Packed(3, 2), Packed(2, 1), Packed(2, 3)})
        gone.push_back(tag);
    ASSERT_EQ(cloud.GetNumPoints(), 20);
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(std::count(gone.begin(), gone.end(), p.tag), 0) << p.tag;
    // Removal leaves holes and does not renumber: the size and the remaining tags still describe
    // the 5 by 5 raster.
    EXPECT_EQ(cloud.m_nScanGridSize, Packed(5, 5));

    // A corner has no pair of neighbours to be tested against and stays;
    // its two neighbours, which jump against it, go.
    CObjPtCloud edge = RasterCloud(5, 5, [](int c, int r) {
        return std::optional(std::array<float, 3>{c == 0 && r == 0 ? -20.0f : float(c), float(r), 0.0f});
    });
    mesher.RemoveGridCloudSpikes(edge, 2.0f);
    // Only (1, 0) and (0, 1) go: 25 - 2.
    ASSERT_EQ(edge.GetNumPoints(), 23);
    EXPECT_EQ(edge.m_vPoints[0].x, -20.0f);
    // The remaining points keep their order, so (2, 0) now follows the corner directly.
    EXPECT_EQ(edge.m_vPoints[1].tag, Packed(2, 0));
}

// ---- commands ---------------------------------------------------------------------------------------

class PixelArrayCommandTest : public ::testing::Test {
protected:
    // Moves the object to the heap and hands it to the document. The tests go on using the
    // returned pointer but do not delete it.
    template <class Object>
    Object* Add(Object object, const std::string& name)
    {
        auto* p = new Object(std::move(object));
        p->SetName(name);
        doc.AddObject(nullptr, p, 0);
        return p;
    }

    // Members are destroyed in reverse order: the override goes before the document it points to,
    // and the services go last.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(PixelArrayCommandTest, MeshPixelarrayMeshesEachRasterCloudAndUndoBringsThemBack)
{
    CObjPtCloud* scan = Add(RasterCloud(4, 3), "Scan");
    CObjPtCloud loose = RasterCloud(2, 2);
    loose.m_nScanGridSize = -1;
    CObjPtCloud* unordered = Add(std::move(loose), "Loose");
    CObjTriMesh* other = Add(orvena::test::MakeGrid(1, 1), "Mesh");
    // Dialogs and messages are scripted before the command runs. Returning true from the function
    // confirms the dialog, false cancels it.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Pixelarray");
        EXPECT_FALSE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    services.ui.ExpectMessage("Error meshing Loose");
    // The selection mixes a cloud with a raster, one without, which brings the message, and a
    // mesh, which is passed over without a message.
    CORVAMeshPoints().OnMeshPixelArray({scan, unordered, other});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);   // the scan replaced by its mesh
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Scan");
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    // 3 · 2 cells with two triangles each.
    EXPECT_EQ(mesh->GetNumTriangles(), 12);
    EXPECT_TRUE(CheckMesh(*mesh).oriented);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh");
    // The command leaves the progress display at 0 when it ends.
    EXPECT_EQ(services.status.Progress().back(), 0);

    doc.m_Undo.Undo();
    // The count was 3 before the undo as well, so only the two lookups by id tell that the scan is
    // back and its mesh gone.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_NE(doc.GetObjects().FindById(scan->GetId()), nullptr);
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), nullptr);

    // Cancel changes nothing.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVAMeshPoints().OnMeshPixelArray({scan});
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(PixelArrayCommandTest, PreprocessPixelarrayRecomputesTheIndicesAndKeepsTheSourceWhenTold)
{
    // The tags are all 7 and the size is a marker, so neither cloud has usable indices yet; they
    // have to come from the scan order before the thinning.
    CObjPtCloud* scan = Add(ProfileScan(20, 15), "Scan");
    CObjPtCloud* tiny = Add(ProfileScan(1, 12), "Tiny");
    services.ui.ExpectDialog(dlg::PreProcessPixelArrayTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Preprocess Pixelarray");
        // The dialog opens with smoothing 3 and skip 2. Only the smoothing is changed, so the
        // result is thinned by 2.
        EXPECT_EQ(m.GetInt(dlg::PreProcessPixelArraySmoothingMask), 3);
        EXPECT_EQ(m.GetInt(dlg::PreProcessPixelArraySkipPixels), 2);
        m.SetInt(dlg::PreProcessPixelArraySmoothingMask, 1);
        m.SetBool(dlg::PreProcessPixelArrayKeepOldData, true);
        return true;
    });
    services.ui.ExpectMessage("Error preprocessing Tiny");
    CORVAMeshPoints().OnPreprocessPixelArray({scan, tiny});
    EXPECT_TRUE(services.ui.Done());
    // Scan, Tiny and the result: the source stays because the option to keep old data was set, and
    // Tiny yields no result.
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    auto* result = dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Preprocessed");
    // 20 / 2 gives 10 columns, and 15 / 2 rounds up to 8 rows.
    EXPECT_EQ(result->m_nScanGridSize, Packed(10, 8));
    EXPECT_EQ(result->GetNumPoints(), 10 * 8);
    // The source now carries the indices from its scan order.
    EXPECT_EQ(scan->m_nScanGridSize, Packed(20, 15));
    EXPECT_EQ(scan->m_vPoints[0].tag, Packed(0, 14));
    // The assignment failed for Tiny, so its tags keep their old value.
    EXPECT_EQ(tiny->m_vPoints[0].tag, 7);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Preprocess");

    doc.m_Undo.Undo();
    // The undo takes out the result; the two source clouds remain.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

}   // namespace
