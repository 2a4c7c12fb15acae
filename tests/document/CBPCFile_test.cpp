/*
 * Builds small binary scan-grid and banner files byte by byte or through the exporter, then checks
 * what the reader, importer and exporter make of them. ScanGrid and ScanRow return the bytes of a
 * grid file, and the fixture's Write puts such bytes into the scratch folder and returns the path
 * to load. Grid files are checked twice: through CBPCFile, which answers for raw cells, and
 * through CORVAImportData, which turns scans into point clouds without the no-data cells. Banner
 * files go the other way round, written by CORVAExportData first and then read back. Damaged input
 * has to leave the reader without scans and the document without new objects.
 */
#include "document/CBPCFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "WorkspaceTestSupport.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

using namespace orvena::test;

class BannerFileTest : public WorkspaceFixture {
protected:
    // Returns the path so that a call can stand directly inside Load or an import call. Loops
    // reuse one name such as "bad.bpc", so each call has to replace what the previous case left
    // there.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
};

// A scan-grid file: scans of the given sizes, cell values x = cell, y = 10
// cell, z = the no-data value for odd cells of the first scan (by default the
// program's own -1.0e8, whose cells are dropped).
std::string ScanGrid(int version, const std::vector<std::pair<int, int>>& sizes, float noData = -1.0e8f)
{
    Bytes b;
    // Fixed offsets follow from this order: magic at 0, version at 6, scan count at 10, no-data
    // value at 14, first scan record at 18. The damage tests patch bytes at these places, so a
    // change here must be carried over to them.
    b.Raw("KP-BPC").I32(version).I32(static_cast<int32_t>(sizes.size())).F32(noData);
    for (size_t s = 0; s < sizes.size(); ++s) {
        // The name ends with a zero byte, then come width, height and three single bytes. Version
        // 2 adds 16 floats, filled with their own index so that a test can recognise an element by
        // its value.
        b.Raw("scan" + std::to_string(s)).U8(0).I32(sizes[s].first).I32(sizes[s].second).U8(1).U8(2).U8(3);
        if (version == 2)
            for (int k = 0; k < 16; ++k)
                b.F32(static_cast<float>(k));
    }
    // Cell data starts only after the records of all scans. Within a scan the values lie in
    // planes, all x, then all y, then all z, not as x, y, z per cell.
    for (size_t s = 0; s < sizes.size(); ++s) {
        const int cells = sizes[s].first * sizes[s].second;
        for (int c = 0; c < cells; ++c)
            b.F32(static_cast<float>(c));
        for (int c = 0; c < cells; ++c)
            b.F32(10.0f * c);
        for (int c = 0; c < cells; ++c)
            b.F32(s == 0 && c % 2 ? noData : 1.0f);
    }
    return b.str();
}

TEST_F(BannerFileTest, ScanGridFileAnswersForItsCells)
{
    CBPCFile file;
    // Before any load the object already answers with version 2 and the default no-data value.
    EXPECT_EQ(file.GetVersion(), 2);
    EXPECT_EQ(file.GetNoDataValue(), -1.0e8f);
    ASSERT_TRUE(file.Load(Write("v2.bpc", ScanGrid(2, {{3, 2}, {1, 1}}))));
    EXPECT_EQ(file.GetScanCount(), 2);
    int w = 0, h = 0;
    ASSERT_TRUE(file.GetScanSize(0, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    float x, y, z;
    // Cell 5 is odd, so its z is the no-data value, yet GetPoint still succeeds: dropping such
    // cells is left to the import. The 3 x 2 grid ends at cell 5, so cell 6 is refused.
    ASSERT_TRUE(file.GetPoint(0, 5, x, y, z));
    EXPECT_EQ(y, 50.0f);
    EXPECT_FALSE(file.GetPoint(0, 6, x, y, z));
    EXPECT_FALSE(file.GetPoint(2, 0, x, y, z));
    EXPECT_FALSE(file.GetPoint(-1, 0, x, y, z));
    std::string name;
    ASSERT_TRUE(file.GetScanName(1, name));
    EXPECT_EQ(name, "scan1");
    EXPECT_EQ(file.GetScanMatrix(0)[15], 15.0f);
    EXPECT_EQ(file.GetScanBytes(0)[2], 3);
    EXPECT_EQ(services.status.Texts(0).front(),
              "Loading v2 (" + std::to_string(ReadBytes(dir.File("v2.bpc")).size()) + " Bytes)");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");

    // Loading into the same object replaces the earlier scans: the count is 1, not 3. Version 1
    // stores no matrix, so the identity is expected rather than the 5 and 1 that the previous file
    // had at these elements.
    ASSERT_TRUE(file.Load(Write("v1.bpc", ScanGrid(1, {{2, 2}}))));
    EXPECT_EQ(file.GetScanCount(), 1);
    EXPECT_EQ(file.GetScanMatrix(0)[5], 1.0f);
    EXPECT_EQ(file.GetScanMatrix(0)[1], 0.0f);

    // A name without its zero within 1024 bytes keeps 1023 characters.
    Bytes longName;
    // The width follows directly after the 1024 name bytes, so the reader must consume all 1024
    // although it keeps 1023; otherwise the grid size would be read from the wrong place.
    longName.Raw("KP-BPC").I32(1).I32(1).F32(-1.0f).Raw(std::string(1024, 'n')).I32(1).I32(1).U8(0).U8(0).U8(0);
    longName.Floats({1, 2, 3});
    ASSERT_TRUE(file.Load(Write("long.bpc", longName.str())));
    ASSERT_TRUE(file.GetScanName(0, name));
    EXPECT_EQ(name.size(), 1023u);
}

TEST_F(BannerFileTest, DamagedScanGridFilesAreRefused)
{
    const std::string good = ScanGrid(2, {{3, 2}});
    std::string version3 = good, zeroScans = good, hugeGrid = ScanGrid(1, {{3, 2}}), negative = ScanGrid(1, {{3, 2}});
    // Byte 6 is the low byte of the little-endian version.
    version3[6] = 3;
    zeroScans.replace(10, 4, std::string(4, '\0'));
    // The first record starts at 18 and "scan0" with its zero takes 6 bytes, so the width is at
    // 24. The patch makes it 65535, which with height 2 claims 131070 cells of 12 bytes each; the
    // next line makes it -1.
    hugeGrid.replace(18 + 6, 4, std::string("\xff\xff\x00\x00", 4));
    negative.replace(18 + 6, 4, std::string("\xff\xff\xff\xff", 4));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong magic", "KP-BPX" + good.substr(6)},
        {"version 3", version3},
        {"no scans", zeroScans},
        {"grid larger than the file", hugeGrid},
        {"negative width", negative},
        {"scan count beyond the file", good.substr(0, 10) + std::string("\xff\xff\xff\x7f", 4) + good.substr(14)},
        {"cut short", good.substr(0, good.size() - 1)},
    };
    for (const auto& c : cases) {
        // A fresh object per case, so a scan count of 0 comes from the failed load and not from an
        // earlier one.
        CBPCFile file;
        EXPECT_FALSE(file.Load(Write("bad.bpc", c.bytes))) << c.name;
        EXPECT_EQ(file.GetScanCount(), 0) << c.name;
    }
}

TEST_F(BannerFileTest, ScanGridScansBecomeIndexedClouds)
{
    const std::string path = Write("scans.bpc", ScanGrid(2, {{3, 2}, {2, 1}}));
    CORVAImportData importer;
    std::vector<CObjPointCloud*> clouds;
    ASSERT_EQ(importer.ReadBPCClouds(path, clouds, false), 0);
    ASSERT_EQ(clouds.size(), 2u);
    // Cells 0, 2 and 4 of the first scan remain, so point 1 is cell 2 with x = 2, and the largest
    // x and y are 4 and 40. The second scan has no no-data cells and keeps both points.
    EXPECT_EQ(clouds[0]->GetNumPoints(), 3);   // the no-data cells are left out
    EXPECT_EQ(clouds[0]->GetPoint(1)->x, 2.0f);
    EXPECT_EQ(clouds[0]->GetName(), "scan0");
    EXPECT_EQ(clouds[1]->GetNumPoints(), 2);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    float box[6];
    clouds[0]->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[1], 4.0f);
    EXPECT_EQ(box[3], 40.0f);
    // ReadBPCClouds leaves the document alone and hands the clouds to the caller, who must delete
    // them.
    for (CObjPointCloud* c : clouds)
        delete c;

    // This call puts the clouds into the document itself, so nothing is deleted here.
    importer.ImportBPCClouds(path);
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetStatus(), "Imported");
    std::vector<CObjPointCloud*> none;
    // The file ends right after the magic. The failure must add nothing to the vector or to the
    // document.
    EXPECT_EQ(importer.ReadBPCClouds(Write("bad.bpc", "KP-BPC"), none, true), -1);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

// One scan of a row of cells with the given heights.
std::string ScanRow(float noData, const std::vector<float>& z)
{
    Bytes b;
    b.Raw("KP-BPC").I32(1).I32(1).F32(noData);
    b.Raw("row").U8(0).I32(static_cast<int32_t>(z.size())).I32(1).U8(0).U8(0).U8(0);
    for (size_t c = 0; c < z.size(); ++c)
        b.F32(static_cast<float>(c));
    for (size_t c = 0; c < z.size(); ++c)
        b.F32(0.0f);
    for (const float h : z)
        b.F32(h);
    return b.str();
}

// A cell stays when its z is above the no-data value less 1 (in float).
TEST_F(BannerFileTest, ScanGridCellsAreKeptAboveTheNoDataValueLessOne)
{
    // The comparison is strict: with no-data 0 the limit is -1, so -0.5 stays and -1 goes. Near
    // 1.0e8 neighbouring floats are 8 apart, so subtracting 1 changes nothing and the no-data
    // value itself is dropped. A NaN fails every such comparison and goes too.
    const struct {
        const char* name;
        float noData;
        std::vector<float> z;
        int kept;
    } cases[] = {
        {"no-data 0: a cell at 0 stays", 0.0f, {0.0f, 1.0f, -0.5f}, 3},
        {"no-data 0: a cell at -1 and below goes", 0.0f, {-1.0f, -2.0f, 0.0f}, 1},
        {"no-data -1000: the no-data value itself stays", -1000.0f, {-1000.0f, -1000.5f, -1001.0f}, 2},
        {"no-data -1.0e8: the 1 rounds away", -1.0e8f, {-1.0e8f, 0.0f, -5.0e7f}, 2},
        {"not a number goes", 0.0f, {std::numeric_limits<float>::quiet_NaN(), 3.0f}, 1},
    };
    for (const auto& c : cases) {
        CORVAImportData importer;
        std::vector<CObjPointCloud*> clouds;
        ASSERT_EQ(importer.ReadBPCClouds(Write("row.bpc", ScanRow(c.noData, c.z)), clouds, false), 0) << c.name;
        ASSERT_EQ(clouds.size(), 1u) << c.name;
        EXPECT_EQ(clouds[0]->GetNumPoints(), c.kept) << c.name;
        for (CObjPointCloud* cloud : clouds)
            delete cloud;
    }
}

TEST_F(BannerFileTest, PointCloudFilesHaveTheirBannerAndCount)
{
    CObjPointCloud empty(0, 1);
    CORVAExportData exporter;
    const std::string path = dir.File("one.bpt");
    ASSERT_EQ(exporter.WriteSinglePointCloudFile(path, empty), 0);
    const std::string bytes = ReadBytes(path);
    // 256 bytes of banner, a 4-byte cloud count and a 4-byte point count; the empty cloud is still
    // counted as one.
    ASSERT_EQ(bytes.size(), 264u);
    EXPECT_EQ(bytes.rfind("Norwick Software Solutions (", 0), 0u);
    EXPECT_EQ(bytes[255], ' ');
    EXPECT_EQ(ValueAt<int32_t>(bytes, 256), 1);
    EXPECT_EQ(ValueAt<int32_t>(bytes, 260), 0);

    // The time part: English names whatever the locale, blanks to 256 bytes.
    const std::string banner = CORVAExportData::BuildBanner(true, 1000000000);
    ASSERT_EQ(banner.size(), 256u);
    EXPECT_EQ(banner.rfind("Norwick - Software Solutions (", 0), 0u);
    EXPECT_NE(banner.find(") binary triang cloud with duplex structure "), std::string::npos);
    EXPECT_NE(banner.find("September"), std::string::npos);
    EXPECT_NE(banner.find(", 2001"), std::string::npos);

    auto* cloud = new CObjPointCloud(0, 1);
    cloud->AddNewPoint(1, 2, 3);
    doc.AddObject(nullptr, cloud, 0);
    auto* plane = new CObjPlane(0);
    doc.AddObject(nullptr, plane, 0);
    // The expected message is registered before the export that raises it; Done() below confirms
    // that it came.
    services.ui.ExpectMessage("Inconsistent object type selection!");
    const std::string mixed = dir.File("mixed.bpt");
    EXPECT_EQ(exporter.WritePointCloudFile(mixed, {cloud, plane}), -1);
    // A refused selection must not leave a file behind, even though its first object is a valid
    // cloud.
    EXPECT_FALSE(std::filesystem::exists(mixed));
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(BannerFileTest, BannerFilesReadBackIntoTheDocument)
{
    CORVAExportData exporter;
    CObjPointCloud a(0, 1), b(0, 1);
    a.AddNewPoint(1, 2, 3);
    b.AddNewPoint(4, 5, 6);
    b.AddNewPoint(7, 8, 9);
    const std::string two = dir.File("scan.bpt");
    ASSERT_EQ(exporter.WritePointCloudFile(two, {&a, &b}), 0);
    const std::string one = dir.File("single.bpt");
    ASSERT_EQ(exporter.WriteSinglePointCloudFile(one, b), 0);

    CORVAImportData importer;
    ASSERT_EQ(importer.ImportBannerPointClouds(two), 0);
    ASSERT_EQ(importer.ImportBannerPointClouds(one), 0);
    std::vector<std::string> names;
    for (CORVAObject* o : Objects())
        names.push_back(o->GetName());
    // Names come from the file name: two clouds in "scan.bpt" are numbered from 1, while a file
    // with a single cloud gives its plain name.
    EXPECT_EQ(names, (std::vector<std::string>{"scan_1", "scan_2", "single"}));
    EXPECT_EQ(dynamic_cast<CObjPointCloud&>(*Objects()[1]).GetNumPoints(), 2);
    EXPECT_EQ(Objects()[2]->GetStatus(), "Imported");

    CObjTriangCloud triangles(0, true);
    auto* p = new CSTLDuplexPoint(0, 0, 0);
    auto* q = new CSTLDuplexPoint(1, 0, 0);
    auto* r = new CSTLDuplexPoint(0, 1, 0);
    auto* t = new CSTLDuplexTriangle(p, q, r);
    t->SetNormal(0, 0, 1);
    // Points and triangles refer to each other: the triangle was built from its corners, and here
    // it is entered in the list of each corner.
    for (CSTLDuplexPoint* v : {p, q, r}) {
        v->triangles.push_back(t);
        triangles.AddPoint(v);
    }
    triangles.AddTriangle(t);
    const std::string tri = dir.File("tri.btc");
    ASSERT_EQ(exporter.WriteTriangCloudFile(tri, {&triangles}), 0);
    EXPECT_TRUE(importer.ImportBannerTriangleClouds(tri));
    auto& read = dynamic_cast<CObjTriangCloud&>(*doc.GetObjects().GetLast());
    EXPECT_EQ(read.GetName(), "tri");
    EXPECT_EQ(read.GetNumTriangles(), 1);

    // A damaged file adds nothing at all.
    const int before = doc.GetObjects().GetCount();
    const std::string bytes = ReadBytes(two);
    // Three kinds of damage: the last point one byte short, a cut inside the 256-byte banner, and
    // a count of 2147483647 with nothing after it. In the first case cloud "a" is still complete
    // in the file, yet it must not be added either.
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), bytes.substr(0, 200),
                                   bytes.substr(0, 256) + std::string("\xff\xff\xff\x7f", 4)}) {
        EXPECT_EQ(importer.ImportBannerPointClouds(Write("bad.bpt", bad)), -1);
        // The triangle import reports failure as false, where the point cloud import returns -1.
        EXPECT_FALSE(importer.ImportBannerTriangleClouds(Write("bad.btc", bad)));
    }
    EXPECT_EQ(doc.GetObjects().GetCount(), before);
}

}   // namespace
