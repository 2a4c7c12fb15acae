// The in-ear scan reader on its edge cases and hostile headers, the import
// with and without the file dialog, and "Preprocess InEar" from a generated
// scan of three rings to the band mesh in world coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/intraoral/CORVAInEarFunc.h"
#include "scanners/intraoral/InEarCommands.h"
#include "support/InEarScans.h"
#include "support/IntraoralScanFiles.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using orvena::test::InEarHeader;
using orvena::test::InEarScanBytes;
using orvena::test::InEarScanOptions;

class InEarFuncTest : public orvena::test::ScannerCommandTest {
protected:
    InEarFuncTest() : savedKod(CORVAApp::GetCurrent()->m_Settings.m_nKOD)
    {
        orvena::scanners::RegisterInEarCommands();
        func.m_pDoc = &doc;
    }
    ~InEarFuncTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod; }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) const
    {
        return folder.Write(name, bytes);
    }

    int Read(const std::string& bytes, CObjPtCloud& cloud)
    {
        return func.ReadInEarScanFile(Write("scan.3d", bytes).string(), cloud);
    }

    orvena::test::ScanFileFolder folder;
    CORVAInEarFunc func;
    int savedKod;
};

// A W x H raster whose sample (i, j) lies at (i, j, z(i, j)).
std::vector<float> Samples(int W, int H, float z)
{
    std::vector<float> samples;
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            samples.insert(samples.end(), {static_cast<float>(i), static_cast<float>(j), z});
    return samples;
}

InEarHeader Header(int W, int H, int C = 3)
{
    InEarHeader header;
    header.width = W;
    header.height = H;
    header.values = C;
    return header;
}

TEST_F(InEarFuncTest, ReadsTheRasterColumnByColumnMirroredInYAndZ)
{
    CObjPtCloud cloud;
    ASSERT_EQ(Read(InEarScanBytes(Header(2, 3), Samples(2, 3, 2.5f)), cloud), 0);
    const std::vector<int32_t> tags{0, 65536, 131072, 1, 65537, 131073};
    ASSERT_EQ(cloud.GetNumPoints(), 6);
    for (int k = 0; k < 6; ++k) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(k)];
        EXPECT_EQ(p.tag, tags[static_cast<size_t>(k)]);
        EXPECT_EQ(p.x, static_cast<float>(k / 3));
        EXPECT_EQ(p.y, -static_cast<float>(k % 3));
        EXPECT_EQ(p.z, -2.5f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    EXPECT_EQ(cloud.m_nScanGridSize, 196610);
    // The identity pose leaves the frame the identity: the points are the
    // file's samples mirrored in y and z.
    float R[9], t[3], view[3];
    cloud.GetFrameRotation(R);
    cloud.GetFrameTranslation(t);
    cloud.GetViewDirection(view);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(R[k], k % 4 == 0 ? 1.0f : 0.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(t[k], 0.0f);
    EXPECT_EQ(view[2], -1.0f);
    EXPECT_TRUE(log.Contains("2 x 3\n"));
}

TEST_F(InEarFuncTest, ExtraValuesAreSkippedAndEmptySamplesGiveNoPoint)
{
    // C = 5: values 4 and 5 are read past; z = 0 and z < 0 are empty.
    std::vector<float> samples;
    const float z[4] = {1.0f, 0.0f, -1.0f, 3.0f};
    for (int k = 0; k < 4; ++k)
        samples.insert(samples.end(), {static_cast<float>(k), 0.5f, z[k], 99.0f, 98.0f});
    CObjPtCloud cloud;
    ASSERT_EQ(Read(InEarScanBytes(Header(1, 4, 5), samples), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 0);
    EXPECT_EQ(cloud.m_vPoints[1].tag, 3 * 65536);
    EXPECT_EQ(cloud.m_vPoints[1].z, -3.0f);

    CObjPtCloud empty;
    EXPECT_EQ(Read(InEarScanBytes(Header(2, 3), Samples(2, 3, 0.0f)), empty), -1);
    EXPECT_EQ(empty.GetNumPoints(), 0);
}

TEST_F(InEarFuncTest, ThePoseBecomesTheFrameAndTheDirectionIsNormalised)
{
    // A turn of 90 degrees about z and a shift, as the reader's frame.
    InEarScanOptions o;
    o.frameRotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    o.frameTranslation = {1.5f, -2.0f, 4.0f};
    o.viewDirection = {0.0f, 3.0f, 4.0f};
    CObjPtCloud cloud;
    ASSERT_EQ(Read(InEarScanBytes(o), cloud), 0);
    float R[9], t[3], view[3];
    cloud.GetFrameRotation(R);
    cloud.GetFrameTranslation(t);
    cloud.GetViewDirection(view);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(R[k], o.frameRotation[static_cast<size_t>(k)], 1e-6f) << k;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(t[k], o.frameTranslation[static_cast<size_t>(k)], 1e-5f) << k;
    EXPECT_NEAR(view[0], 0.0f, 1e-6f);
    EXPECT_NEAR(view[1], 0.6f, 1e-6f);
    EXPECT_NEAR(view[2], 0.8f, 1e-6f);

    // The file's own numbers: m = (m0..m8) column by column, T.
    InEarHeader h = Header(1, 1);
    h.pose = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    h.translation = {1, 1, 2};
    h.direction = {0, 0, 0};
    CObjPtCloud raw;
    ASSERT_EQ(Read(InEarScanBytes(h, {1, 1, 1}), raw), 0);
    raw.GetFrameRotation(R);
    raw.GetFrameTranslation(t);
    raw.GetViewDirection(view);
    const float expectR[9] = {1, -4, -7, -2, 5, 8, -3, 6, 9};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(R[k], expectR[k]) << k;
    EXPECT_EQ(t[0], -(1 + 4 + 14));
    EXPECT_EQ(t[1], 2 + 5 + 16);
    EXPECT_EQ(t[2], 3 + 6 + 18);
    // A zero direction stays zero.
    EXPECT_EQ(view[0], 0.0f);
    EXPECT_EQ(view[1], 0.0f);
    EXPECT_EQ(view[2], 0.0f);
}

struct HostileCase {
    const char* what;   // also the case's name: letters and digits only
    int32_t width, height, values;
    int64_t cut;   // bytes taken off the end of a well-formed file
    double poseElement = 1.0;
};

class InEarHostileTest : public InEarFuncTest, public ::testing::WithParamInterface<HostileCase> {};

// The header is outside input: sizes it cannot have, and files shorter than
// the header says, are refused before anything is reserved or read.
TEST_P(InEarHostileTest, IsRefusedAndAddsNothing)
{
    const HostileCase& c = GetParam();
    // A readable scan of 20 x 20 samples whose header says otherwise.
    InEarScanOptions o;
    o.width = o.height = 20;
    o.frameRotation[0] = static_cast<float>(c.poseElement);
    o.headerWidth = c.width;
    o.headerHeight = c.height;
    o.headerValues = c.values;
    o.keepBytes = CORVAInEarFunc::HeaderBytes + 4 * 3 * 20 * 20 - c.cut;
    const std::filesystem::path path = Write("hostile.3d", InEarScanBytes(o));

    CObjPtCloud cloud;
    EXPECT_EQ(func.ReadInEarScanFile(path.string(), cloud), -1) << c.what;
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    const int before = Count();
    EXPECT_EQ(func.ImportInEarScanObject(path.string(), "hostile", false), nullptr);
    EXPECT_EQ(Count(), before);
    EXPECT_TRUE(log.Contains("Importing hostile: Error!\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, InEarHostileTest,
    ::testing::Values(HostileCase{"TwoValues", 20, 20, 2, 0}, HostileCase{"NoValues", 20, 20, 0, 0},
                      HostileCase{"NegativeValues", 20, 20, -3, 0}, HostileCase{"Width70000", 70000, 20, 3, 0},
                      HostileCase{"Width65536", 65536, 1, 3, 0}, HostileCase{"WidthZero", 0, 20, 3, 0},
                      HostileCase{"NegativeHeight", 20, -20, 3, 0}, HostileCase{"ShortByOneByte", 20, 20, 3, 1},
                      HostileCase{"HeaderOnly", 20, 20, 3, 4800}, HostileCase{"CutInTheHeader", 20, 20, 3, 4808},
                      HostileCase{"HugeValueCount", 20, 20, std::numeric_limits<int32_t>::max(), 0},
                      HostileCase{"HugeRaster", 65535, 65535, 1 << 30, 0},
                      HostileCase{"NaNInThePose", 20, 20, 3, 0, std::numeric_limits<double>::quiet_NaN()},
                      HostileCase{"InfinitePose", 20, 20, 3, 0, std::numeric_limits<double>::infinity()}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.what); });

TEST_F(InEarFuncTest, TheLargestRasterSizesAreRead)
{
    // 65535 columns of one row: the raster word packs both into 16 bits.
    std::vector<float> samples(65535 * 3, 0.0f);
    samples[3 * 65534 + 2] = 1.0f;
    CObjPtCloud cloud;
    ASSERT_EQ(Read(InEarScanBytes(Header(65535, 1), samples), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 65534);
    EXPECT_EQ(cloud.m_nScanGridSize, 65536 + 65535);
}

TEST_F(InEarFuncTest, ImportNamesTheCloudAndLogsItsPoints)
{
    const std::filesystem::path path = Write("ring.3d", InEarScanBytes(InEarScanOptions{}));
    CObjPtCloud* cloud = func.ImportInEarScanObject(path.string(), "ring", false);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "ring");
    EXPECT_EQ(cloud->GetStatus(), "Imported");
    EXPECT_EQ(Count(), 1);
    // The reader's size line comes between the two halves of the import's.
    EXPECT_TRUE(log.Contains("Importing ring: 200 x 200\n" + std::to_string(cloud->GetNumPoints()) + " points\n"));
    EXPECT_GT(cloud->GetNumPoints(), 600);

    std::unique_ptr<CObjPtCloud> kept(func.ImportInEarScanObject(path.string(), "kept", true));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(func.ImportInEarScanObject((folder.Path() / "missing.3d").string(), "missing", false), nullptr);
}

TEST_F(InEarFuncTest, TheDialogImportReadsTheChosenScansInNameOrder)
{
    const std::string bytes = InEarScanBytes(InEarScanOptions{});
    const auto b = Write("b.3D", bytes), a = Write("a.3d", bytes), text = Write("c.txt", "no scan");
    const auto bad = Write("d.3d", bytes.substr(0, 140));
    log.services.ui.ExpectOpenFiles([&](const orvena::platform::FileDialogRequest& r, auto& paths) {
        EXPECT_EQ(r.title, "Import InEar Scan");
        EXPECT_TRUE(r.allowMultiple);
        EXPECT_EQ(r.filters.front().first, "InEar-Scans (*.3d)");
        EXPECT_EQ(r.filters.front().second, "*.3d");
        paths = {bad, text, b, a};
        return true;
    });
    // a and b are read; the broken d, the last, gives no cloud and no result.
    EXPECT_EQ(func.ImportInEarScans(false), nullptr);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetName(), "a");
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{text, b, a});
    CObjPtCloud* last = func.ImportInEarScans(false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetName(), "b");
    EXPECT_EQ(Count(), 4);

    // Kept out of the document: only the last cloud survives, owned by us.
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{b, a});
    std::unique_ptr<CObjPtCloud> owned(func.ImportInEarScans(true));
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetName(), "b");
    EXPECT_EQ(Count(), 4);

    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    EXPECT_EQ(func.ImportInEarScans(false), nullptr);
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
}

// The band of a scan whose frame moves it: world coordinates, rows at the
// ring depths, the view direction turned with the frame.
TEST_F(InEarFuncTest, PreprocessBuildsTheBandInWorldCoordinates)
{
    InEarScanOptions o;
    o.frameRotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    o.frameTranslation = {10.0f, 20.0f, 30.0f};
    o.viewDirection = {1.0f, 0.0f, 0.0f};
    // The rings' axis off the image centre: the centre comes from the raster.
    o.axisX = 0.5f;
    o.axisY = -0.25f;
    CObjPtCloud* scan = func.ImportInEarScanObject(Write("s.3d", InEarScanBytes(o)).string(), "s", false);
    ASSERT_NE(scan, nullptr);
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Preprocess InEar");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    Run(cmd::PreprocessInEar, {scan});
    const auto bands = WithStatus("Preprocessed");
    ASSERT_EQ(bands.size(), 1u);
    const auto* band = dynamic_cast<const CObjTriMesh*>(bands.front());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetName(), "s");
    EXPECT_EQ(band->GetDisplayMode(), 12);
    EXPECT_EQ(Count(), 2);   // the scan kept
    ASSERT_GT(band->GetNumTriangles(), 1000);
    for (const CORVAPt& p : band->m_vPoints) {
        // Scanner (x, y, z) is world (10 - y, 20 + x, 30 + z): the rings of
        // radius 3 about the scanner's (0.5, 0.25) (y mirrored) at depths 1,
        // 5 and 9.
        EXPECT_NEAR(std::hypot(p.x - 9.75f, p.y - 20.5f), 3.0f, 0.05f);
        const float depth = 30.0f - p.z;
        EXPECT_NEAR(depth, std::round((depth - 1.0f) / 4.0f) * 4.0f + 1.0f, 1e-3f);
    }
    float view[3];
    band->GetViewDirection(view);
    EXPECT_NEAR(view[0], 0.0f, 1e-6f);
    EXPECT_NEAR(view[1], 1.0f, 1e-6f);
    EXPECT_TRUE(log.services.ui.Done());
}

TEST_F(InEarFuncTest, APreprocessFailureIsLoggedAndTheOthersGoOn)
{
    // Two rings only (the third far outside the raster) cannot make a band.
    InEarScanOptions two;
    two.imageRadii[2] = 5.0f;
    CObjPtCloud* bad = func.ImportInEarScanObject(Write("two.3d", InEarScanBytes(two)).string(), "two", false);
    CObjPtCloud* good = func.ImportInEarScanObject(Write("three.3d", InEarScanBytes(InEarScanOptions{})).string(),
                                                   "three", false);
    ASSERT_TRUE(bad && good);
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.SetBool(dlg::KeepOldDataCheck, false);
        return true;
    });
    Run(cmd::PreprocessInEar, {bad, good});
    EXPECT_TRUE(log.Contains("Error preprocessing two"));
    const auto bands = WithStatus("Preprocessed");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands.front()->GetName(), "three");
    // "Keep old data" cleared: the preprocessed scan left, the failed one stayed.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(WithStatus("Imported").front(), bad);

    // Cancel changes nothing.
    log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return false; });
    Run(cmd::PreprocessInEar, {bad});
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(log.services.ui.Done());
}

}   // namespace
