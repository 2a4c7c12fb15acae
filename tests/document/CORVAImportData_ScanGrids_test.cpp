/*
 * Checks the readers for scanner rasters, segmented scan lines and range images, with files
 * written by hand or by CORVAExportData and read back. Most rasters pack a position into a point's
 * tag as row * 65536 + column, and the grid size the same way; the segmented format uses both
 * fields differently. Heights and poses also depend on the scanner settings, which belong to the
 * application and not to the importer. Refused files must return -1 and leave the target object
 * without points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WorkspaceTestSupport.h"
#include "core/CORVAApp.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using namespace orvena::test;

constexpr float Pi = 3.14159265358979f;

// The settings are shared by the whole application, so they are copied before a test and put back
// in the destructor, which also runs after a failed ASSERT. The base fixture is built first and
// must already provide the current application, because the initialiser dereferences it.
class ScanGridTest : public WorkspaceFixture {
protected:
    ScanGridTest() : m_saved(CORVAApp::GetCurrent()->m_Settings.m_RivIRO) {}
    ~ScanGridTest() override { CORVAApp::GetCurrent()->m_Settings.m_RivIRO = m_saved; }
    CORVASettings::RivIROSettings& Scanner() { return CORVAApp::GetCurrent()->m_Settings.m_RivIRO; }
    // The loops over bad files reuse one name, so each call has to replace the earlier contents.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    CORVAImportData importer;

private:
    CORVASettings::RivIROSettings m_saved;
};

// Every triangle indexes the mesh's vertices and has its unit normal.
void ExpectMeshedWhole(const CObjTriMesh& mesh)
{
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(t.Corner(k), 0);
            EXPECT_LT(t.Corner(k), mesh.GetNumPoints());
        }
        // Compares the squared length with 1, which avoids a square root. A triangle left with a
        // zero normal fails here.
        EXPECT_NEAR(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz, 1.0f, 1e-4f);
    }
}

TEST_F(ScanGridTest, HeightGridUsesTheScannerSettings)
{
    CObjPtCloud empty;
    // With default settings the read succeeds but yields no points, although the file has numbers
    // in it.
    Scanner() = {};
    EXPECT_EQ(importer.ReadHeightMapText(Write("zero.txt", "1 2 3"), empty), 0);
    EXPECT_EQ(empty.GetNumPoints(), 0);

    Scanner().m_nHeight = 4;
    Scanner().m_nWidth = 5;
    Scanner().m_nBFilter = 1;
    Scanner().m_fResolution = 0.5f;
    // Only rows 1-2 and columns 1-3 lie inside the border; 0 is no point.
    const std::string grid = "9 9 9 9 9\n9 1 0 2 9\n9 3 4 5 9\n9 9 9 9 9\n";
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadHeightMapText(Write("grid.txt", grid), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 5);
    // The zero in column 2 is skipped, so the second point is column 3. Row and column are negated
    // and all three values scaled by the resolution: x = -1 * 0.5, y = -3 * 0.5, z = 2 * 0.5.
    const CORVAPt& p = cloud.m_vPoints[1];   // row 1, column 3, height 2
    EXPECT_EQ(p.x, -0.5f);
    EXPECT_EQ(p.y, -1.5f);
    EXPECT_EQ(p.z, 1.0f);
    EXPECT_EQ(p.tag, (1 << 16) + 3);
    EXPECT_EQ(cloud.m_nScanGridSize, (4 << 16) + 5);
    EXPECT_EQ(cloud.m_fAvgPointDistance, 0.5f);

    // The first text has 10 of the 20 values. The second has all 20, so only the fraction 1.5 can
    // make it fail.
    for (const char* bad : {"9 9 9 9 9\n9 1 0 2 9\n", "9 9 9 9 9 9 1.5 0 2 9 9 3 4 5 9 9 9 9 9 9", ""}) {
        CObjPtCloud other;
        EXPECT_EQ(importer.ReadHeightMapText(Write("bad.txt", bad), other), -1) << bad;
        EXPECT_EQ(other.GetNumPoints(), 0);
    }
}

TEST_F(ScanGridTest, PoseFromAngles)
{
    float pose[12];
    // The arguments are three angles and then three offsets. The result holds nine rotation values
    // followed by the translation at indexes 9 to 11.
    importer.ComputeScanPose(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, pose);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(pose[k], identity[k]) << k;

    importer.ComputeScanPose(Pi / 2, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, pose);
    // The offsets 1, 2, 3 come out as -2, -1, 3: the first two change places and sign. This
    // matches the raster readers, where x runs against the rows and y against the columns.
    const float expected[12] = {0, 0, -1, 0, 1, 0, 1, 0, 0, -2, -1, 3};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(pose[k], expected[k], 1e-6f) << k;

    // Multiplying by b on the right moves the last column of a to the front, so row 1 2 3 becomes
    // 3 1 2. Factors in the wrong order would move rows instead and start with 4 5 6.
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    float c[9];
    CORVAImportData::MultiplyMatrix3(a, b, c);
    const float product[9] = {3, 1, 2, 6, 4, 5, 9, 7, 8};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(c[k], product[k]);
}

TEST_F(ScanGridTest, ScanWithPoseLineOrTrailingPose)
{
    Scanner().m_fResolution = 2.0f;
    float pose[12];
    CObjPtCloud cloud;
    // In the file the offsets come before the angles, the reverse of the ComputeScanPose
    // arguments. The next line gives 2 rows and 3 columns, then the heights follow.
    const std::string withPose = "1 2 3 1.5707963 0 0\n2  3\n0 1 0\n2 0 0\n";
    ASSERT_EQ(importer.ReadScanWithPose(Write("pose.txt", withPose), cloud, pose), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    // The second point is row 1, column 0, height 2, and the resolution is 2: x = -1 * 2 and z = 2
    // * 2.
    EXPECT_EQ(cloud.m_vPoints[1].x, -2.0f);
    EXPECT_EQ(cloud.m_vPoints[1].z, 4.0f);
    EXPECT_EQ(cloud.m_vPoints[1].tag, 1 << 16);
    EXPECT_EQ(cloud.m_nScanGridSize, (2 << 16) + 3);
    EXPECT_NEAR(pose[9], -4.0f, 1e-6f);   // translation scaled by the pixel size
    EXPECT_NEAR(pose[2], -1.0f, 1e-6f);

    // The first line has two numbers, so it is the grid size and no pose line. The twelve numbers
    // after the heights are taken as the pose unchanged; the last stays 9 although the resolution
    // is 2.
    const std::string trailing = "1 2\n5 0\n1 0 0 0 2 0 0 0 3 7 8 9\n";
    CObjPtCloud second;
    ASSERT_EQ(importer.ReadScanWithPose(Write("t.txt", trailing), second, pose), 0);
    EXPECT_EQ(pose[4], 2.0f);
    EXPECT_EQ(pose[11], 9.0f);

    CObjPtCloud third;
    // Eleven trailing numbers are no pose, yet the scan itself is accepted. The array still holds
    // the pose of the read before, so the reader has to overwrite it with the identity.
    ASSERT_EQ(importer.ReadScanWithPose(Write("e.txt", "1 2\n5 0\n1 0 0 0 2 0 0 0 3 7 8\n"), third, pose), 0);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(pose[k], identity[k]) << k;

    // The third text lacks one of four heights. In the fourth, 70000 rows would not fit the 16
    // bits a tag has for the row, and only one height follows.
    for (const char* bad : {"", "x y\n1 2", "2 2\n1 2 3", "70000 1\n1", "1 1\nnan"}) {
        CObjPtCloud other;
        // The pose pointer is null here, so refusing a file must not write through it.
        EXPECT_EQ(importer.ReadScanWithPose(Write("bad.txt", bad), other, nullptr), -1) << bad;
        EXPECT_EQ(other.GetNumPoints(), 0);
    }
}

TEST_F(ScanGridTest, GridScanWithFrameRoundTrip)
{
    CObjPtCloud scan;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.y = 2.0f * i;
        p.z = -1.0f;
        p.nx = 0.25f * i;
        // Gives the tags (0, 0), (1, 2) and (2, 4), which all lie inside the 3 by 5 grid set
        // below.
        p.tag = (i << 16) + 2 * i;
        scan.AddPoint(p);
    }
    scan.m_nScanGridSize = (3 << 16) + 5;
    const float rotation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, translation[3] = {4, 5, 6};
    scan.SetFrameRotation(rotation);
    scan.SetFrameTranslation(translation);
    const std::string path = dir.File("scan.pxa");
    ASSERT_EQ(CORVAExportData().WritePXA(path, scan), 0);

    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadGridScanWithFrame(path, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cloud.m_vPoints[i].tag, scan.m_vPoints[i].tag);
        EXPECT_EQ(cloud.m_vPoints[i].nx, scan.m_vPoints[i].nx);
        EXPECT_EQ(cloud.m_vPoints[i].y, scan.m_vPoints[i].y);
    }
    EXPECT_EQ(cloud.m_nScanGridSize, scan.m_nScanGridSize);
    EXPECT_EQ(cloud.m_bHasNormals, 1);
    float r[9], t[3];
    cloud.GetFrameRotation(r);
    cloud.GetFrameTranslation(t);
    // Index 3 is -1 while index 1 is 1, so a transposed rotation would be noticed.
    EXPECT_EQ(r[3], -1.0f);
    EXPECT_EQ(t[2], 6.0f);

    const std::string good = ReadBytes(path);
    std::string hugeCount = good, badColumn = good;
    // The file begins with the point count, low byte first. These bytes make it 268435455, far
    // more points than the file holds.
    hugeCount.replace(0, 4, std::string("\xff\xff\xff\x0f", 4));
    // Four FF bytes are -1 as a signed 32-bit integer; a negative column must not be packed into a
    // tag.
    badColumn.replace(60 + 24 + 12, 4, std::string("\xff\xff\xff\xff", 4));
    for (const std::string& bad : {good.substr(0, 40), good.substr(0, good.size() - 1), hugeCount, badColumn}) {
        CObjPtCloud other;
        EXPECT_EQ(importer.ReadGridScanWithFrame(Write("bad.pxa", bad), other), -1);
        EXPECT_EQ(other.GetNumPoints(), 0);
    }
}

TEST_F(ScanGridTest, SegmentedScanMarksSegmentStarts)
{
    // Tags 1024, 5, 1030, 7, 8 are two runs (2 and 3 points) with quality values.
    CObjPtCloud scan;
    for (int32_t tag : {1024, 5, 1030, 7, 8}) {
        CORVAPt p;
        p.x = static_cast<float>(tag);
        p.nz = 1.0f;
        p.tag = tag;
        scan.AddPoint(p);
    }
    // For segmented scans this field is the plain number of runs, not packed rows and columns.
    scan.m_nScanGridSize = 2;
    const std::string path = dir.File("lines.scn");
    ASSERT_EQ(CORVAExportData().WriteScanLines(path, scan), 0);
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadSegmentedScan(path, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cloud.m_vPoints[i].tag, scan.m_vPoints[i].tag) << i;
    EXPECT_EQ(cloud.m_nScanGridSize, 2);
    EXPECT_EQ(cloud.m_vPoints[3].nz, 1.0f);
    EXPECT_EQ(cloud.m_bHasNormals, 1);

    // Lengths 3 and 2 mark points 0 and 3.
    Bytes b;
    // The order is version, three floats, the number of lengths, the lengths 3 and 2, then the
    // point count. The coordinates and a counted list of quality values follow.
    b.I32(1).Floats({0, 0, 1}).I32(2).I32(3).I32(2).I32(5);
    for (int i = 0; i < 5; ++i)
        b.Floats({0, 0, static_cast<float>(i)});
    b.I32(5).Floats({0, 0.005f, 0.006f, 0.007f, 0.008f});
    CObjPtCloud marked;
    ASSERT_EQ(importer.ReadSegmentedScan(Write("m.scn", b.str()), marked), 0);
    // A quality value is stored in thousandths, and the first point of a run has 1024 added. Point
    // 3 has 0.007 and starts the second run: 7 + 1024 = 1031.
    const int32_t tags[] = {1024, 5, 6, 1031, 8};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(marked.m_vPoints[i].tag, tags[i]) << i;

    // The count 0x10000000 times 12 bytes per point is above the signed 32-bit range, so the
    // length check must not be done in that type. The value 1e30 cannot be turned into an integer
    // tag in thousandths.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 2", Bytes().I32(2).Floats({0, 0, 1}).I32(0).I32(0).I32(0).str()},
        {"values do not match points", Bytes().I32(1).Floats({0, 0, 1}).I32(0).I32(1).Floats({1, 2, 3}).I32(0).str()},
        {"lengths do not add up",
         Bytes().I32(1).Floats({0, 0, 1}).I32(1).I32(2).I32(1).Floats({1, 2, 3}).I32(1).F32(0).str()},
        {"point count beyond the file", Bytes().I32(1).Floats({0, 0, 1}).I32(0).I32(0x10000000).str()},
        {"value out of range",
         Bytes().I32(1).Floats({0, 0, 1}).I32(0).I32(1).Floats({1, 2, 3}).I32(1).F32(1e30f).str()},
        {"short", Bytes().I32(1).Floats({0, 0}).str()},
    };
    for (const auto& c : cases) {
        CObjPtCloud other;
        EXPECT_EQ(importer.ReadSegmentedScan(Write("bad.scn", c.bytes), other), -1) << c.name;
        EXPECT_EQ(other.GetNumPoints(), 0) << c.name;
    }
}

TEST_F(ScanGridTest, MicrometreGridAsCloudAndMesh)
{
    Bytes b;
    b.I16(2).I16(2);
    b.Floats({-1, -1, -1}).Floats({-1, -1, 0}).Floats({1000, 2000, 3000}).Floats({4000, 0, 0});
    const std::string path = Write("grid.bin", b.str());
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadGridScanCloud(path, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 3);   // (-1, -1, -1) is an empty cell
    // The second cell differs from the empty marker only in z, so all three values have to be -1
    // for a cell to be skipped.
    EXPECT_EQ(cloud.m_vPoints[0].z, 0.0f);
    EXPECT_EQ(cloud.m_vPoints[1].y, 2.0f);
    // This point comes from row 1, column 0, but the cloud reader leaves its tag 0. Only the mesh
    // reader below records raster positions.
    EXPECT_EQ(cloud.m_vPoints[1].tag, 0);

    // The three present corners of the one cell make its triangle, lower row
    // first; each vertex keeps its raster position.
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadGridScanMesh(path, mesh), 0);
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    ASSERT_EQ(mesh.GetNumTriangles(), 1);
    ExpectMeshedWhole(mesh);
    std::vector<int32_t> tags;
    for (const CORVAPt& p : mesh.m_vPoints)
        tags.push_back(p.tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{1 << 16, (1 << 16) + 1, 1}));

    // The second file announces 100 by 100 cells, 120000 bytes, and supplies 24. The third ends
    // two bytes inside its last float.
    for (const std::string& bad : {Bytes().I16(-1).I16(2).str(), Bytes().I16(100).I16(100).Zeros(24).str(),
                                   b.str().substr(0, b.size() - 2), std::string("\x01", 1)}) {
        CObjPtCloud other;
        EXPECT_EQ(importer.ReadGridScanCloud(Write("bad.bin", bad), other), -1);
        EXPECT_EQ(other.GetNumPoints(), 0);
    }
}

TEST_F(ScanGridTest, FixedGridsAreMeshedWhole)
{
    // A flat raster of unit spacing with one point thrown 100 mm aside: the
    // spike and the neighbours it jumps against leave, the rest is meshed.
    constexpr int Rows = 144, Columns = 176;
    std::string text;
    // The text has no size line: the reader expects exactly this raster, and a point's place in
    // the file gives its row and column.
    for (int i = 0; i < Rows * Columns; ++i) {
        const int column = i % Columns;
        const int x = i == 10 * Columns + 10 ? column + 100 : column;
        text += std::to_string(x) + " " + std::to_string(i / Columns) + " 1 0\n";
    }
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadTextGridScanMesh(Write("grid.txt", text), mesh), 0);
    EXPECT_LT(mesh.GetNumPoints(), Rows * Columns);
    EXPECT_GT(mesh.GetNumPoints(), Rows * Columns - 10);
    EXPECT_GT(mesh.GetNumTriangles(), 2 * (Rows - 1) * (Columns - 1) - 40);
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_LT(p.x, static_cast<float>(Columns));
    ExpectMeshedWhole(mesh);
    CObjTriMesh shortMesh;
    EXPECT_EQ(importer.ReadTextGridScanMesh(Write("short.txt", text.substr(0, text.size() / 2)), shortMesh), -1);
    EXPECT_EQ(shortMesh.GetNumPoints(), 0);

    std::string whole;
    for (int i = 0; i < Rows * Columns; ++i)
        whole += std::to_string(i % Columns) + " " + std::to_string(i / Columns) + " 1 0\n";
    CObjTriMesh full;
    ASSERT_EQ(importer.ReadTextGridScanMesh(Write("whole.txt", whole), full), 0);
    EXPECT_EQ(full.GetNumPoints(), Rows * Columns);
    // Each of the 143 * 175 cells gives two triangles, 50050 in all.
    EXPECT_EQ(full.GetNumTriangles(), 2 * (Rows - 1) * (Columns - 1));

    // Each cell is a three-byte height with the highest byte first, so a 1 in the third byte means
    // height 1. Zero means no measurement.
    std::string image(600 * 800 * 3, '\0');
    // Heights 1 at rows 0 and 1 of columns 0 and 1, but not at row 1, column 1.
    for (size_t c : {size_t{0}, size_t{3}, size_t{3 * 800}})
        image[c + 2] = 1;
    // In the file this cell is followed directly by row 1, column 0, but the two are not
    // neighbours in the raster. It joins no triangle and is left out of the mesh.
    image[3 * 799 + 2] = 1;   // alone at the end of row 0
    CObjTriMesh range;
    ASSERT_EQ(importer.ReadRangeImageMesh(Write("range.raw", image), range), 0);
    EXPECT_EQ(range.GetNumPoints(), 3);
    EXPECT_EQ(range.GetNumTriangles(), 1);
    ExpectMeshedWhole(range);
    CObjTriMesh rangeShort;
    EXPECT_EQ(importer.ReadRangeImageMesh(Write("range2.raw", image.substr(1)), rangeShort), -1);
}

TEST_F(ScanGridTest, RangeImageCellsAsTheSensorSeesThem)
{
    std::string image(600 * 800 * 3, '\0');
    // Height 256 at row 302, columns 406 and 407, and at row 303, column 406.
    for (size_t cell : {size_t{302 * 800 + 406}, size_t{302 * 800 + 407}, size_t{303 * 800 + 406}})
        image[3 * cell + 1] = 0x01;
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadRangeImageMesh(Write("range.raw", image), mesh), 0);
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    ASSERT_EQ(mesh.GetNumTriangles(), 1);
    const CORVAPt& p = mesh.m_vPoints[0];   // the cell's first corner
    EXPECT_EQ(p.z, -256.0f);
    EXPECT_EQ(p.tag, (302 << 16) + 406);
    // The offset from the image centre is scaled by the height: x is about -0.111 and y, negated,
    // about 0.0064. The comparison is exact, so changing the order of the float operations in the
    // reader can break it.
    EXPECT_EQ(p.x, (256.0f / 12.72f) * ((406.0f - 406.658f) * 0.0084f));
    EXPECT_EQ(p.y, -((256.0f / 12.72f) * ((302.0f - 302.038f) * 0.0084f)));
}

}   // namespace
