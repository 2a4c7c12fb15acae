/*
 * Checks a raster of pointers to scan points: how it is filled from clouds and meshes, how rows,
 * windows and radii are read, and how normals and heights are computed over it. A point's tag
 * first carries its packed pixel position, which the build reads; afterwards its sign says whether
 * the point's normal is valid. The array points into the cloud's or mesh's own vector, so results
 * show up in the source points, and that vector must outlive the array's use and not be resized
 * meanwhile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "PtCloudTestSupport.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPixelArray.h"
#include "support/TestSupport.h"

using orvena::test::Near3;
using orvena::test::Pt;

namespace {

// Puts the row in the upper 16 bits and the column in the lower 16, so column 4 of row 3 gives 3 *
// 65536 + 4 = 196612. The same form holds a raster size as width and height. The column must lie
// in 0 to 65535, or it would spill into the row.
int32_t Packed(int column, int row) { return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) | column); }

// A structured scan of width x height pixels spaced `step`, heights from
// `height` (column, row), without the pixels `skip` says.
CObjPtCloud Scan(int width, int height, float step, const std::function<float(int, int)>& z,
                 const std::function<bool(int, int)>& skip = nullptr)
{
    // Points are stored row by row, so without gaps pixel (c, r) has index r * width + c. Each
    // skipped pixel moves the later indexes down by one, which the fixed indexes in the tests rely
    // on.
    CObjPtCloud cloud;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // The default empty function tests as false, so nothing is skipped and it is not
            // called.
            if (skip && skip(c, r))
                continue;
            cloud.AddPoint(Pt(step * static_cast<float>(c), step * static_cast<float>(r), z(c, r), Packed(c, r)));
        }
    cloud.m_nScanGridSize = Packed(width, height);
    cloud.ComputeBoundingBox();
    return cloud;
}

float Flat(int, int) { return 0.0f; }

class PixelArrayTest : public ::testing::Test {
protected:
    // Declared before the array so that it is constructed first and destroyed last.
    orvena::platform::testing::TestServices services;
    CORVAPixelArray array;
};

}   // namespace

TEST_F(PixelArrayTest, BuildPlacesPointsByTheirPackedPositions)
{
    CObjPtCloud scan = Scan(4, 3, 0.5f, Flat, [](int c, int r) { return c == 2 && r == 1; });
    // A later point on pixel (1, 1) replaces the earlier one; a point beyond
    // the raster is not placed; both count.
    scan.AddPoint(Pt(9, 9, 9, Packed(1, 1)));
    // Column 4 lies just outside a width of 4. The scan has 11 points after the gap, so these two
    // get indexes 11 and 12 and bring the count to 13.
    scan.AddPoint(Pt(7, 7, 7, Packed(4, 0)));
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    EXPECT_EQ(array.GetWidth(), 4);
    EXPECT_EQ(array.GetHeight(), 3);
    EXPECT_EQ(array.GetPointCount(), 13);
    EXPECT_EQ(array.GetSpacing(), scan.m_fAvgPointDistance);
    EXPECT_GT(array.GetSpacing(), 0.0f);
    EXPECT_EQ(array.GetCell(2, 1), nullptr);
    EXPECT_EQ(array.GetCell(1, 1), &scan.m_vPoints[11]);
    EXPECT_EQ(array.GetCell(3, 2), &scan.m_vPoints[10]);
    EXPECT_EQ(array.GetCell(4, 0), nullptr);
    EXPECT_EQ(array.GetCell(-1, 0), nullptr);

    // A rebuild empties every cell first.
    CObjPtCloud small = Scan(2, 2, 1.0f, Flat);
    ASSERT_TRUE(array.BuildFromCloud(small, true));
    // Four cells instead of the former twelve: the raster takes the new size and keeps nothing of
    // the old scan.
    EXPECT_EQ(array.GetCells().size(), 4u);
    EXPECT_EQ(array.GetCell(1, 1), &small.m_vPoints[3]);

    array.Clear();
    EXPECT_EQ(array.GetWidth() + array.GetHeight() + array.GetPointCount() + array.GetNormalCount(), 0);
    EXPECT_EQ(array.GetSpacing(), 0.0f);
    EXPECT_TRUE(array.GetCells().empty());
}

TEST_F(PixelArrayTest, BuildFailuresLeaveTheArrayUnchanged)
{
    CObjPtCloud scan = Scan(3, 3, 1.0f, Flat);
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    // No raster ("-1") and unordered points without an installed assigner.
    CObjPtCloud noRaster = Scan(3, 3, 1.0f, Flat);
    noRaster.m_nScanGridSize = -1;
    EXPECT_FALSE(array.BuildFromCloud(noRaster, true));
    // The assigner is shared by all arrays, so the previous one is kept and put back at the end.
    // The checks in between are EXPECTs, which do not leave the test, so a failed one cannot skip
    // the restore.
    CORVAPixelArray::GridIndexAssigner previous = CORVAPixelArray::SetGridIndexAssigner(nullptr);
    EXPECT_FALSE(array.BuildFromCloud(scan, false));
    // A nonzero return reports failure, and the build must then fail too.
    CORVAPixelArray::SetGridIndexAssigner([](CObjPtCloud&, float&) { return -1; });
    EXPECT_FALSE(array.BuildFromCloud(scan, false));
    // After three failed builds the array still shows the first scan.
    EXPECT_EQ(array.GetCell(2, 2), &scan.m_vPoints[8]);
    EXPECT_EQ(array.GetWidth(), 3);

    // An assigner that lays points on a 1 mm raster by their x and y.
    CORVAPixelArray::SetGridIndexAssigner([](CObjPtCloud& cloud, float& spacing) {
        for (CORVAPt& p : cloud.m_vPoints)
            p.tag = Packed(static_cast<int>(p.x), static_cast<int>(p.y));
        cloud.m_nScanGridSize = Packed(5, 2);
        spacing = 1.0f;
        return 0;
    });
    CObjPtCloud loose;
    loose.AddPoint(Pt(4, 1, 0));
    loose.AddPoint(Pt(0, 0, 0));
    EXPECT_TRUE(array.BuildFromCloud(loose, false));
    EXPECT_EQ(array.GetWidth(), 5);
    EXPECT_EQ(array.GetCell(4, 1), &loose.m_vPoints[0]);
    EXPECT_EQ(array.GetSpacing(), 1.0f);
    CORVAPixelArray::SetGridIndexAssigner(previous);
}

TEST_F(PixelArrayTest, RowsColumnsAndWindows)
{
    CObjPtCloud scan = Scan(5, 4, 1.0f, Flat, [](int c, int r) { return c == 1 && r == 0; });
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    std::vector<CORVAPt*> row(5, nullptr);
    array.GetRow(row, 0);
    EXPECT_EQ(row[1], nullptr);
    EXPECT_EQ(row[4], array.GetCell(4, 0));
    std::vector<CORVAPt*> shortRow(3);
    // The destination needs a slot for each of the 5 columns; a shorter one raises an exception.
    EXPECT_THROW(array.GetRow(shortRow, 0), std::out_of_range);
    CORVAPt* column[4];
    array.GetColumn(column, 3);
    EXPECT_EQ(column[2], array.GetCell(3, 2));

    // A corner window of half-size 2 holds at most 3 x 3 cells.
    std::vector<CORVAPt*> window;
    // Clipped at the raster's edge, the window covers columns 0 to 2 and rows 0 to 2. Empty cells
    // are left out rather than stored as null, which is why the second entry is column 2.
    array.GetPointsInWindow(window, 0, 0, 2);
    EXPECT_EQ(window.size(), 8u);   // 9 cells, one empty
    EXPECT_EQ(window[0], array.GetCell(0, 0));
    EXPECT_EQ(window[1], array.GetCell(2, 0));   // row by row, left to right
    window.clear();
    array.GetPointsInRowWindow(window, 4, 3, 1);
    // Columns 3 to 5 are asked for and column 5 does not exist, which leaves two points of the one
    // row.
    EXPECT_EQ(window.size(), 2u);

    // Strictly within the radius: the four neighbours at 1 are not.
    std::vector<CORVAPt*> near;
    EXPECT_EQ(array.GetPointsInRadius(2, 2, near, 1.0f), 1);
    // Points are appended and the return value is the size of the whole list: 1 from the call
    // before, plus the centre and its four neighbours, makes 6.
    EXPECT_EQ(array.GetPointsInRadius(2, 2, near, 1.01f), 6);
    EXPECT_EQ(array.GetPointsInRadius(1, 0, near, 5.0f), 6);   // empty pixel: nothing added
}

TEST_F(PixelArrayTest, NormalsFromGridNeighbours)
{
    // z = 0.5·x: u = (s, 0, s/2), v = (0, s, 0), normal v × u ∝ (1/2, 0, -1).
    const float s = 0.5f;
    CObjPtCloud scan = Scan(4, 3, s, [s](int c, int) { return 0.5f * s * static_cast<float>(c); });
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    EXPECT_EQ(array.ComputeNormals(), 12);
    EXPECT_EQ(array.GetNormalCount(), 12);
    const float expected[3] = {0.5f / std::sqrt(1.25f), 0.0f, -1.0f / std::sqrt(1.25f)};
    // The surface is an exact plane, so border pixels with a neighbour on one side get the same
    // normal as inner ones, about (0.447, 0, -0.894).
    for (const CORVAPt& p : scan.m_vPoints) {
        const float n[3] = {p.nx, p.ny, p.nz};
        EXPECT_TRUE(Near3(n, expected, 1e-6));
        // The packed position has been overwritten by the validity mark. The cells stay filled,
        // but the cloud can no longer be placed by its tags.
        EXPECT_EQ(p.tag, 0);
    }
}

// A normal needs at least one horizontal and one vertical neighbour. By that rule four of the 11
// points qualify: (1, 0), (3, 0), (1, 2) and (3, 2).
TEST_F(PixelArrayTest, NormalEdgeCases)
{
    // Pixel (3, 1) has no horizontal neighbour; pixel (0, 2)'s vertical
    // neighbours are missing; pixel (1, 0) has only a right neighbour.
    CObjPtCloud scan = Scan(5, 3, 1.0f, Flat,
                            [](int c, int r) { return (r == 1 && (c == 2 || c == 4)) || (c == 0 && r != 2); });
    // A marker value that shows whether a point without a valid normal keeps what it had.
    for (CORVAPt& p : scan.m_vPoints)
        p.nx = 7.0f;
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    const int count = array.ComputeNormals();
    EXPECT_EQ(array.GetCell(3, 1)->tag, -1);
    EXPECT_EQ(array.GetCell(3, 1)->nx, 7.0f);
    EXPECT_EQ(array.GetCell(0, 2)->tag, -1);
    EXPECT_EQ(array.GetCell(1, 0)->tag, 0);   // one-sided tangents
    EXPECT_EQ(array.GetCell(1, 0)->nz, -1.0f);
    EXPECT_EQ(array.GetCell(1, 0)->nx, 0.0f);
    int valid = 0;
    for (const CORVAPt& p : scan.m_vPoints)
        valid += p.tag == 0 ? 1 : 0;
    EXPECT_EQ(count, valid);
    // Without this the comparison above would also hold if no normal were computed at all.
    EXPECT_GT(count, 0);

    // Neighbours that coincide with the point: zero normal, still counted.
    CObjPtCloud flat = Scan(2, 2, 0.0f, Flat);
    CORVAPixelArray other;
    ASSERT_TRUE(other.BuildFromCloud(flat, true));
    // A tag of 0 therefore does not promise unit length; code that divides by the length must
    // allow for zero.
    EXPECT_EQ(other.ComputeNormals(), 4);
    EXPECT_EQ(flat.m_vPoints[0].nz, 0.0f);
    EXPECT_EQ(flat.m_vPoints[0].tag, 0);

    // A raster one column wide, and one of height 0.
    CObjPtCloud thin = Scan(1, 4, 1.0f, Flat);
    ASSERT_TRUE(other.BuildFromCloud(thin, true));
    EXPECT_EQ(other.ComputeNormals(), 0);
    CObjPtCloud none = Scan(3, 0, 1.0f, Flat);
    // A raster without rows still builds successfully, unlike a size of -1.
    ASSERT_TRUE(other.BuildFromCloud(none, true));
    EXPECT_EQ(other.ComputeNormals(), 0);

    float n[3] = {5, 5, 5};
    CORVAPt a = Pt(0, 0, 0), b = Pt(1, 0, 0);
    // A neighbour in one direction alone spans no plane: the call returns -1 and leaves the output
    // as it was.
    EXPECT_EQ(other.ComputePointNormal(&a, nullptr, &b, nullptr, nullptr, n), -1);
    EXPECT_EQ(n[0], 5.0f);
}

TEST_F(PixelArrayTest, NormalsOfValidPointsKeepTags)
{
    CObjPtCloud scan = Scan(3, 3, 1.0f, Flat);
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    // Replacing the tags is harmless once the cells are filled. Any tag of 0 or more counts as
    // valid, not just 0.
    for (CORVAPt& p : scan.m_vPoints)
        p.tag = 3;
    scan.m_vPoints[4].tag = -5;
    // The centre point gets no normal but still serves as a neighbour: pixel (0, 1) has no other
    // horizontal one, yet all 8 remaining points are counted.
    EXPECT_EQ(array.ComputeNormalsOfValidPoints(), 8);
    EXPECT_EQ(scan.m_vPoints[0].tag, 3);
    EXPECT_EQ(scan.m_vPoints[0].nz, -1.0f);
    EXPECT_EQ(scan.m_vPoints[4].tag, -5);
    EXPECT_EQ(scan.m_vPoints[4].nz, 0.0f);
}

TEST_F(PixelArrayTest, SmoothNormalsAveragesValidNormalsWithinTheRadius)
{
    CObjPtCloud scan = Scan(8, 6, 0.5f, Flat);
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    orvena::test::SeededRandom u(12);
    for (CORVAPt& p : scan.m_vPoints) {
        p.nx = u.Uniform(-0.3f, 0.3f);
        p.ny = u.Uniform(-0.3f, 0.3f);
        p.nz = 1.0f;
        p.tag = 0;
    }
    scan.m_vPoints[9].tag = -1;
    scan.m_vPoints[9].nx = 100.0f;   // neither used nor changed
    // The expected values come from this copy, so the method must average the input normals and
    // not ones it has already smoothed.
    const std::vector<CORVAPt> before = scan.m_vPoints;
    // At a step of 0.5 this reaches two pixels along an axis (1.0) and one diagonally (0.71), but
    // not two across and one down (1.118): 13 points for an inner pixel.
    const float radius = 1.1f;
    array.SmoothNormals(radius);
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].tag < 0) {
            EXPECT_EQ(scan.m_vPoints[i].nx, 100.0f);
            continue;
        }
        double sum[3] = {0, 0, 0};
        for (const CORVAPt& q : before)
            if (q.tag >= 0 && orvena::test::Dist(q, before[i]) < radius) {
                sum[0] += q.nx;
                sum[1] += q.ny;
                sum[2] += q.nz;
            }
        const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        const float expected[3] = {static_cast<float>(sum[0] / len), static_cast<float>(sum[1] / len),
                                   static_cast<float>(sum[2] / len)};
        const float n[3] = {scan.m_vPoints[i].nx, scan.m_vPoints[i].ny, scan.m_vPoints[i].nz};
        EXPECT_TRUE(Near3(n, expected, 1e-5)) << i;
    }
    // Radius 0 gathers nothing: every valid normal becomes zero.
    array.SmoothNormals(0.0f);
    EXPECT_EQ(scan.m_vPoints[0].nz, 0.0f);
    EXPECT_EQ(scan.m_vPoints[9].nx, 100.0f);
}

TEST_F(PixelArrayTest, MeanNormalMeanHeightAndHeightSmoothing)
{
    CObjPtCloud scan = Scan(4, 4, 1.0f, [](int c, int r) { return static_cast<float>((c + r) % 2); });
    ASSERT_TRUE(array.BuildFromCloud(scan, true));
    const std::vector<CORVAPt> before = scan.m_vPoints;
    // The output is the same vector the cells point into, so old heights must be read before they
    // are replaced. With a half-size of 1 the corner averages 0, 1, 1 and 0 to 0.5, and pixel (1,
    // 1) gets 4 / 9.
    array.SmoothHeights(scan.m_vPoints, 1);
    for (size_t i = 0; i < before.size(); ++i) {
        double sum = 0;
        int count = 0;
        for (const CORVAPt& q : before)
            if (std::fabs(q.x - before[i].x) <= 1.0f && std::fabs(q.y - before[i].y) <= 1.0f) {
                sum += q.z;
                ++count;
            }
        EXPECT_NEAR(scan.m_vPoints[i].z, sum / count, 1e-6) << i;
        EXPECT_EQ(scan.m_vPoints[i].x, before[i].x);
    }
    std::vector<CORVAPt*> list;
    scan.GetPointPointers(list);
    EXPECT_NEAR(array.GetMeanHeight({list[0], list[1]}), 0.5f * (scan.m_vPoints[0].z + scan.m_vPoints[1].z), 1e-6);
    EXPECT_EQ(array.GetMeanHeight({}), 0.0f);

    scan.m_vPoints[0].nz = 1;
    scan.m_vPoints[1].nz = -1;
    scan.m_vPoints[2].nx = 1;
    scan.m_vPoints[2].tag = -1;
    float n[3];
    // The first two normals cancel and the third is left out because of its negative tag. The sum
    // is zero, so the call returns -1, yet it still writes the output, which was not initialised
    // here.
    EXPECT_EQ(array.GetMeanNormal({list[0], list[1], list[2]}, n), -1);
    EXPECT_EQ(n[0], 0.0f);
    scan.m_vPoints[2].tag = 0;
    EXPECT_EQ(array.GetMeanNormal({list[0], list[1], list[2]}, n), 0);
    // With the third point valid again the sum is (1, 0, 0), already of unit length.
    EXPECT_EQ(n[0], 1.0f);
}

TEST_F(PixelArrayTest, BuildFromMeshUsesTheVerticesAndTheAverageEdge)
{
    CObjTriMesh mesh;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            mesh.m_vPoints.push_back(Pt(2.0f * static_cast<float>(c), 2.0f * static_cast<float>(r), 0, Packed(c, r)));
    // The triangles use vertices 0, 1, 3 and 4; vertices 2 and 5 belong to none.
    mesh.m_vTriangles.emplace_back(0, 1, 3);
    mesh.m_vTriangles.emplace_back(1, 4, 3);
    mesh.m_nScanGridSize = Packed(3, 2);
    ASSERT_TRUE(array.BuildFromMesh(mesh));
    EXPECT_EQ(array.GetPointCount(), 6);
    // Edges are averaged per triangle, so the shared diagonal counts twice: (8 + 5.657) / 6 =
    // 2.276.
    EXPECT_NEAR(array.GetSpacing(), (4 * 2.0f + 2 * std::sqrt(8.0f)) / 6.0f, 1e-5);
    EXPECT_EQ(array.GetCell(2, 1), &mesh.m_vPoints[5]);
    // Vertices outside the triangles get normals too, because neighbours are taken from the raster
    // and not from the mesh's connections.
    EXPECT_EQ(array.ComputeNormals(), 6);
    mesh.m_nScanGridSize = -1;
    EXPECT_FALSE(array.BuildFromMesh(mesh));
}
