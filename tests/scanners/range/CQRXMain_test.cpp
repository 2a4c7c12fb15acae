// The range-scan pipeline's operations on synthetic scans: the settings
// block, the transform layout, the preparation of one scan with and without
// border weights and with nothing inside the scan cylinder, the import order
// of a set of files, the stages of the matching with their numbers, a failure
// after the matching, and the marching-cube resolutions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/CQRXMainFixture.h"
#include "scanners/range/CQRXTools.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::RangeScan;
using orvena::test::RangeScanner;
using orvena::test::RangeScannerSetup;

CORVAApp& App() { return orvena::test::QRXApp(); }

using CQRXMainTest = orvena::test::RangeScanCommandTest;

// Eight stump scans at the scanner's standard positions with small pose
// errors, prepared once for the suite.
class PreparedScans {
public:
    // Hands out the shared clouds as const. The matching moves its scans in place, so a test takes
    // a CopyOf them first and the later tests still see the prepared positions.
    static const std::vector<std::unique_ptr<CObjPtCloud>>& Get()
    {
        // Built on the first call, so the cost of scanning and preparing falls on the first test
        // that asks, and later calls return the same clouds.
        static PreparedScans scans;
        return scans.m_clouds;
    }
    static const RangeScanner& Scanner()
    {
        // A static of its own, because the constructor of PreparedScans calls Scanner() while the
        // static in Get() is still being initialised.
        static RangeScanner scanner(Setup());
        return scanner;
    }
    static RangeScannerSetup Setup() { return orvena::test::StumpWithPoseErrors(7); }

private:
    // Sets the scan cylinder and border filter itself instead of relying on the fixture: the first
    // caller may be a test that has already changed them, and the clouds must not depend on which
    // test runs first.
    PreparedScans()
    {
        // The files serve only to carry each scan through the real reader. The clouds hold the
        // points afterwards, so the folder can be local to the constructor.
        orvena::test::ScanFileFolder files;
        CORVASettings::QRXSettings& qrx = App().m_Settings.m_QRX;
        // Copy of the whole block, put back at the end, so that the test which triggers the
        // preparation goes on with the settings it had.
        const CORVASettings::QRXSettings kept = qrx;
        qrx.m_nBorderFilter = 2;
        qrx.m_fCylBottom = 11.0f;
        qrx.m_fCylRad = 35.0f;
        int index = 0;
        for (const RangeScan& scan : Scanner().ScanAll()) {
            const std::string name = "scan" + std::to_string(index++);
            const auto path = RangeScanner::Write3D(scan, files.Path(), name);
            auto cloud = std::make_unique<CObjPtCloud>();
            CQRXMain main;
            main.m_pMonitor = nullptr;
            // A scan that fails to prepare is left out, which makes the vector shorter.
            // MatchingRunsItsStagesWithTheirNumbers therefore asserts eight clouds before it uses
            // them.
            if (main.ReadAndPrepareScan(path.string(), name, *cloud, CQRXMain::BinaryScan) == 0)
                m_clouds.push_back(std::move(cloud));
        }
        qrx = kept;
    }
    std::vector<std::unique_ptr<CObjPtCloud>> m_clouds;
};

// Deep copies in the same order, each cloud duplicated and not just its pointer, so that moving
// points or clearing weights in a copy leaves the source as it was.
std::vector<std::unique_ptr<CObjPtCloud>> CopyOf(const std::vector<std::unique_ptr<CObjPtCloud>>& clouds)
{
    std::vector<std::unique_ptr<CObjPtCloud>> copies;
    for (const auto& cloud : clouds)
        copies.push_back(std::make_unique<CObjPtCloud>(*cloud));
    return copies;
}

// Borrowed pointers in the order of the vector, as the matching and the merge take them. The
// vector keeps ownership and must outlive their use.
std::vector<CObjPtCloud*> Pointers(const std::vector<std::unique_ptr<CObjPtCloud>>& clouds)
{
    std::vector<CObjPtCloud*> out;
    for (const auto& cloud : clouds)
        out.push_back(cloud.get());
    return out;
}

// Largest distance between the points of two clouds of equal order.
float LargestShift(const CObjPtCloud& a, const CObjPtCloud& b)
{
    float largest = 0.0f;
    // Runs over the points of a and indexes b with the same i, so the caller must have checked
    // that the counts agree. The result is the largest difference along one axis, not a distance
    // in space: a shift of (3, 4, 0) gives 4, not 5.
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        largest =
            std::max({largest, std::fabs(a.m_vPoints[i].x - b.m_vPoints[i].x),
                      std::fabs(a.m_vPoints[i].y - b.m_vPoints[i].y), std::fabs(a.m_vPoints[i].z - b.m_vPoints[i].z)});
    return largest;
}

::testing::AssertionResult SamePoints(const CObjPtCloud& actual, const CObjPtCloud& expected)
{
    // Comes before the loop because the loop indexes both clouds by the count of the first.
    if (actual.GetNumPoints() != expected.GetNumPoints())
        return ::testing::AssertionFailure()
               << actual.GetNumPoints() << " points, expected " << expected.GetNumPoints();
    for (size_t i = 0; i < actual.m_vPoints.size(); ++i) {
        const CORVAPt& p = actual.m_vPoints[i];
        const CORVAPt& q = expected.m_vPoints[i];
        // Exact comparison without a tolerance: the clouds compared are either untouched copies or
        // the result of the same steps on the same input, so the floats must agree bit for bit.
        // The weight in tag counts as well.
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz || p.tag != q.tag)
            return ::testing::AssertionFailure() << "point " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(CQRXMainTest, LogsTheSettingsBlock)
{
    CORVASettings::QRXSettings& qrx = App().m_Settings.m_QRX;
    qrx.m_nBorderFilter = 5;
    qrx.m_fCylBottom = 11.0f;
    qrx.m_fCylRad = 35.0f;
    qrx.m_fEnlargeHoles = 0.3f;
    qrx.m_fCldExpRes = 0.24f;
    Main().LogGlobalValues();
    // Compares the whole log, so an additional or reordered line fails too. The values appear with
    // six decimals, which hides the rounding of 0.3f and 0.24f.
    EXPECT_EQ(log.Text(),
              "*** Global values ***\nBorderfilter: 5\nCylBottom: 11.000000\nCylRad: 35.000000\n"
              "EnlHoles: 0.300000\nExpRes: 0.240000\n\n");
}

// Both clouds get the same point and normal, so the different results can come only from the
// record each one is given.
TEST_F(CQRXMainTest, TransformsEachCloudByItsRecordColumnByColumn)
{
    CObjPtCloud first, second;
    CORVAPt point;
    point.x = 1.0f;
    point.y = 2.0f;
    point.z = 3.0f;
    point.nx = 1.0f;
    point.ny = 0.0f;
    point.nz = 0.0f;
    first.AddPoint(point);
    second.AddPoint(point);
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    // Record 0: identity plus (10, 0, 0). Record 1: a quarter turn about z
    // (x -> y), its columns (0, 1, 0), (-1, 0, 0), (0, 0, 1), plus (0, 0, 5).
    const float records[24] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 5};
    // Each cloud takes twelve floats, nine for the rotation and three for the shift, so the second
    // starts at index 12. For (1, 2, 3) it gives x = -1 * 2 = -2, y = 1 * 1 = 1 and z = 3 + 5 = 8.
    // Reading the nine values row by row would turn the other way and give (2, -1, 8).
    Main().TransformScans({&first, &second}, records);
    const CORVAPt& a = first.m_vPoints[0];
    const CORVAPt& b = second.m_vPoints[0];
    EXPECT_FLOAT_EQ(a.x, 11.0f);
    EXPECT_FLOAT_EQ(a.y, 2.0f);
    EXPECT_FLOAT_EQ(a.z, 3.0f);
    EXPECT_FLOAT_EQ(b.x, -2.0f);
    EXPECT_FLOAT_EQ(b.y, 1.0f);
    EXPECT_FLOAT_EQ(b.z, 8.0f);
    // A normal is turned but not shifted: (1, 0, 0) becomes (0, 1, 0), without the 5 that was
    // added to z of the point.
    EXPECT_NEAR(b.nx, 0.0f, 1e-6);
    EXPECT_NEAR(b.ny, 1.0f, 1e-6);
}

// Preparation of one binary scan: the weights by the border filter setting,
// the scan position in the scan code, the stages' status texts, and the
// points on the model.
struct PreparationCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Zero and negative values both mean that the filter stage is skipped; the cases use 0 and -3
    // for this.
    int borderFilter;
    int tilt;
    int rotation;
    bool expectsBorderWeights;
};

class CQRXMainPreparationTest : public CQRXMainTest, public ::testing::WithParamInterface<PreparationCase> {};

TEST_P(CQRXMainPreparationTest, PreparesAScanInTheCommonFrame)
{
    const PreparationCase& c = GetParam();
    // Has to be set before ReadAndPrepareScan, which takes the filter from the application's
    // settings and not from a parameter.
    App().m_Settings.m_QRX.m_nBorderFilter = c.borderFilter;
    RangeScanner scanner;
    const RangeScan scan = scanner.Scan(c.tilt, c.rotation);
    const auto path = RangeScanner::Write3D(scan, folder.Path(), "stump");
    CObjPtCloud cloud;
    CQRXMain main = Main();
    ASSERT_EQ(main.ReadAndPrepareScan(path.string(), "stump", cloud, CQRXMain::BinaryScan), 0);
    EXPECT_EQ(main.m_nCurrentFile, 1);
    ASSERT_GT(cloud.GetNumPoints(), 100);

    // Collects the distinct weights. With the filter on, both 1 and 100 must occur, so a filter
    // that marked no point or all points alike would fail; without it the points all carry 1.
    std::set<int> weights;
    for (const CORVAPt& p : cloud.m_vPoints)
        weights.insert(p.tag);
    if (c.expectsBorderWeights)
        EXPECT_EQ(weights, (std::set<int>{1, 100}));
    else
        EXPECT_EQ(weights, std::set<int>{1});
    // The scan code holds the tilt in the low 16 bits and the rotation above them. Tilt 60 with
    // rotation 90 is 90 * 65536 + 60 = 5898300; masking gives back 60 and shifting gives 90.
    EXPECT_EQ(cloud.m_nScanGridSize & 0xFFFF, c.tilt & 0xFFFF);
    EXPECT_EQ(cloud.m_nScanGridSize >> 16, c.rotation);

    // The pose is exact here: every point lies on the model.
    CObjTriMesh& model = const_cast<CObjTriMesh&>(scanner.Model());
    CORVAMeshGrid* grid = model.GetMeshGrid(1.0f);
    float worst = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        float s = 0, t = 0, d = 0;
        int location = 0;
        const float at[3] = {p.x, p.y, p.z};
        // A point without a triangle in reach ends the test here. Otherwise d would keep its
        // initial 0 and the point would count as lying exactly on the model.
        ASSERT_NE(grid->FindNearestTriangle(at, 1.0f, s, t, d, location, false), nullptr);
        worst = std::max(worst, d);
    }
    EXPECT_LT(worst, 0.01f);

    // The stages in the order they run. The position of "Filter scan..." at index 1 matters, since
    // the erase below removes it by index when the filter is off.
    std::vector<std::string> expected = {"Reading file 1 of 1...", "Filter scan...", "Calculating normals...",
                                         "Pre-registrate scan...", "Segment scan..."};
    if (c.borderFilter <= 0)
        expected.erase(expected.begin() + 1);
    // Keeps the shown texts that are in the expected list, so other status texts do not disturb
    // the comparison, while a stage that is missing, repeated or out of order does.
    std::vector<std::string> shown;
    for (const std::string& text : StatusTexts())
        if (std::find(expected.begin(), expected.end(), text) != expected.end())
            shown.push_back(text);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(log.Contains("Reading scan \"stump\"\n"));
    EXPECT_TRUE(log.Contains("Tilt: " + std::to_string(c.tilt) + ", Rotation: " + std::to_string(c.rotation) + "\n"));
    // This line tells whether the filter ran. The comparison of status texts cannot tell it for
    // the cases without a filter, because their expected list no longer holds the filter's text.
    EXPECT_EQ(log.Contains("after borderfilter\n"), c.borderFilter > 0);
}

// The cases vary the scanner's position along with the filter, so the scan code and the common
// frame are checked at four different poses.
INSTANTIATE_TEST_SUITE_P(Cases, CQRXMainPreparationTest,
                         ::testing::Values(PreparationCase{"BorderWeights", 2, 60, 90, true},
                                           PreparationCase{"NoBorderFilter", 0, 40, 315, false},
                                           PreparationCase{"NegativeBorderFilter", -3, 60, 0, false},
                                           // Straight down: the z image has no horizontal part.
                                           PreparationCase{"Vertical", 2, 90, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the same empty result on two levels: ReadAndPrepareScan reports Failed to its caller,
// while ImportScan adds no object to the document and still returns the status line to "Ready".
TEST_F(CQRXMainTest, AScanOutsideTheCylinderIsNotImported)
{
    // The cylinder's bottom above the whole model: nothing is left after segmenting.
    App().m_Settings.m_QRX.m_fCylBottom = 40.0f;
    RangeScanner scanner;
    const auto path = RangeScanner::Write3D(scanner.Scan(60, 0), folder.Path(), "high");
    CQRXMain main = Main();
    CObjPtCloud cloud;
    EXPECT_EQ(main.ReadAndPrepareScan(path.string(), "high", cloud, CQRXMain::BinaryScan), CQRXMain::Failed);
    EXPECT_TRUE(log.Contains("Cloud contains 0 points after segmenting\n\n"));
    main.ImportScan(path.string(), "high", CQRXMain::BinaryScan);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(StatusTexts().back(), "Ready");
}

// Two failures at different points, a scan whose companion file is gone and a scan file that does
// not exist. Neither may leave an object in the document.
TEST_F(CQRXMainTest, UnreadableScansFailWithoutAnImport)
{
    RangeScanner scanner;
    const RangeScan scan = scanner.Scan(60, 0);
    // The raster size is set to match the scan, so that the missing transform file is what remains
    // to make the text scan fail.
    App().m_Settings.m_QRX.m_nWidth = scan.width;
    App().m_Settings.m_QRX.m_nHeight = scan.height;
    // A text scan whose Trafoparams file is missing, and a missing binary file.
    const auto text = RangeScanner::Write3DV(scan, folder.Path(), "lonely");
    std::filesystem::remove(folder.Path() / "lonely.5d.RxT");
    // Must be scripted before the import that shows it. One message is expected for the two
    // imports, and it belongs to the text scan.
    log.services.ui.ExpectMessage("Error loading trafoparams");
    CQRXMain main = Main();
    main.ImportScan(text.string(), "lonely", CQRXMain::TextScan);
    main.ImportScan((folder.Path() / "missing.3d").string(), "missing", CQRXMain::BinaryScan);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(log.services.ui.Done());
}

// One text scan and one binary scan, picked together with a file that is neither, so a single run
// covers the sorting, both readers and the handling of an unknown extension.
TEST_F(CQRXMainTest, ImportsScanFilesInByteOrderOfTheirNames)
{
    RangeScanner scanner;
    const RangeScan first = scanner.Scan(60, 0);
    const RangeScan second = scanner.Scan(40, 135);
    App().m_Settings.m_QRX.m_nWidth = first.width;
    App().m_Settings.m_QRX.m_nHeight = first.height;
    const auto b = RangeScanner::Write3D(second, folder.Path(), "b");
    const auto a = RangeScanner::Write3DV(first, folder.Path(), "a");
    const auto c = folder.Write("c.txt", "not a scan\n");
    // The fixture has already set the path to this same folder. Clearing it makes the later check
    // show that the import itself set it.
    host.dataPath.clear();
    // The dialog returns b, a, c on purpose: had the names come sorted, the order of the import
    // would prove nothing.
    log.services.ui.ExpectOpenFiles({b, a, c});
    CQRXMain main = Main();
    main.ImportScans();
    ASSERT_TRUE(log.services.ui.FileDialogsDone());

    const auto& request = log.services.ui.FileDialogs().front();
    EXPECT_EQ(request.title, "Import Scandata");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, "Q.R.X. Scanfiles (*.3d;*.3dv)");
    EXPECT_EQ(request.filters[0].second, "*.3d;*.3dv");
    EXPECT_EQ(request.filters[1].first, "All Files (*.*)");
    EXPECT_TRUE(request.allowMultiple);
    EXPECT_EQ(std::filesystem::path(host.dataPath), folder.Path());
    // The total counts the picked files, c.txt included, although it is not imported. That is why
    // the status texts say "of 3" while only files 1 and 2 are read.
    EXPECT_EQ(main.m_nNumberOfFiles, 3);

    std::vector<std::string> names;
    // Walks the document's list from its first object, so the names come out in list order and
    // show that "a" went in before "b".
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        names.push_back(o->GetName());
        EXPECT_EQ(o->GetStatus(), "Imported");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    std::vector<std::string> reading;
    for (const std::string& text : StatusTexts())
        if (text.rfind("Reading file", 0) == 0)
            reading.push_back(text);
    EXPECT_EQ(reading, (std::vector<std::string>{"Reading file 1 of 3...", "Reading file 2 of 3..."}));
    EXPECT_LT(log.Text().find("Reading scan \"a\""), log.Text().find("Reading scan \"b\""));
}

// The matching's stages on the eight scans: the sampled cloud without
// smoothing, and the smoothing of level 10 with its radius and limit.
TEST_F(CQRXMainTest, MatchingRunsItsStagesWithTheirNumbers)
{
    const auto& prepared = PreparedScans::Get();
    ASSERT_EQ(prepared.size(), 8u);
    const float mergeRadius = 0.2f;
    for (int smoothing : {0, 10}) {
        SCOPED_TRACE(smoothing);
        // The checks below search the log for text, so lines left from the previous smoothing
        // level could satisfy them.
        log.Clear();
        // Fresh copies for each level, since the previous run has already moved its scans to their
        // matched positions.
        auto scans = CopyOf(prepared);
        CObjPtCloud output;
        // Starts outside the accepted range of 0 to 10, so the check below also shows that the
        // matching wrote a value.
        unsigned int quality = 99;
        CQRXMain main = Main();
        ASSERT_EQ(main.ExecuteMatching(Pointers(scans), output, 0, mergeRadius, smoothing, quality), 0);
        EXPECT_LE(quality, 10u);
        EXPECT_TRUE(log.Contains("*** Global values ***\n"));
        EXPECT_TRUE(log.Contains(
            "*** ExecuteMatching ***\nReal MergeRadius: 0.20000\niSmoothing: " + std::to_string(smoothing) + "\n"));
        EXPECT_TRUE(log.Contains("Fast matching: off\n"));
        EXPECT_TRUE(log.Contains("Merge radius: 0.200000\n"));

        // The same stages on the matched scans, one by one.
        CQRXTools tools;
        CQRXFilterArtefacts filter;
        CObjPtCloud merged, filtered, sampled, smoothed;
        // ExecuteMatching has left these scans at their matched positions, so merging them here
        // starts from the same input as its own merge did.
        ASSERT_EQ(tools.MergeClouds(Pointers(scans), merged, mergeRadius), 0);
        ASSERT_EQ(filter.FilterCloudArtefacts(merged, filtered), 0);
        // The sampling radius follows the spacing of the filtered cloud: a spacing of 0.1 mm gives
        // 0.8 * 0.1 = 0.08 mm.
        const float spacing = filtered.GetAveragePointDistance();
        ASSERT_EQ(tools.SampleByRadius(filtered, sampled, 0.8f * spacing), 0);
        if (smoothing == 0) {
            EXPECT_TRUE(log.Contains("*** Smoothing:\nNo smoothing\n\n"));
            EXPECT_TRUE(SamePoints(output, sampled));
            continue;
        }
        // Measured on the sampled cloud, not the filtered one, because the sampling has changed
        // the spacing. At 0.15 mm the smoothing radius would be 5 * 0.15 = 0.75 mm.
        const float b = sampled.GetAveragePointDistance();
        ASSERT_EQ(tools.SmoothCloudLimited(sampled, smoothed, 5.0f * b, 10, 0.6f), 0);
        EXPECT_TRUE(SamePoints(output, smoothed));
        char line[160];
        // The expected line is built from the spacing measured here, so the log must show the very
        // radius with which the smoothing was repeated above.
        std::snprintf(line, sizeof line, "Smoothing radius: %f * %f = %f\n", 5.0f, b, 5.0f * b);
        EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_TRUE(log.Contains("Smoothing limited to 0.600000 in maximum 10 iterations\n\n"));
    }
}

// The sample size and precision by the fast flag and the number of scans,
// on flat patches far apart: they form no part, so the matching fails
// after its preparation and no scan moves.
TEST_F(CQRXMainTest, SampleSizeAndPrecisionFollowTheFastFlagAndTheScanCount)
{
    struct Case {
        int fast;
        int scans;
        const char* sample;
        const char* precision;
    };
    for (const Case& c : {Case{1, 40, "- Random sample: 50 points\n", "Level1: 10 (20 - 250)"},
                          Case{0, 20, "- Random sample: 200 points\n", "Level1: 25 (40 - 125)"}}) {
        SCOPED_TRACE(c.scans);
        log.Clear();
        std::vector<std::unique_ptr<CObjPtCloud>> patches;
        for (int k = 0; k < c.scans; ++k) {
            auto patch = std::make_unique<CObjPtCloud>();
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 15; ++j) {
                    CORVAPt p;
                    // A patch is 19 * 0.2 = 3.8 mm wide and the next one starts 100 mm further on,
                    // which leaves a gap of 96.2 mm. Its 20 * 15 = 300 points are more than the
                    // larger sample of 200, so the sample size is not cut short by the cloud.
                    p.x = 100.0f * static_cast<float>(k) + 0.2f * static_cast<float>(i);
                    p.y = 0.2f * static_cast<float>(j);
                    p.z = 12.0f;
                    p.nz = 1.0f;
                    p.tag = 100;
                    patch->AddPoint(p);
                }
            // The normals were written straight into the points, so the flag that says they exist
            // has to be set by hand.
            patch->m_bHasNormals = 1;
            patch->ComputeBoundingBox();
            patches.push_back(std::move(patch));
        }
        const auto before = CopyOf(patches);
        CObjPtCloud output;
        unsigned int quality = 0;
        EXPECT_EQ(Main().ExecuteMatching(Pointers(patches), output, c.fast, 0.2f, 0, quality), CQRXMain::Failed);
        EXPECT_TRUE(log.Contains(c.fast ? "Fast matching: on\n" : "Fast matching: off\n"));
        EXPECT_TRUE(log.Contains(c.sample));
        EXPECT_TRUE(log.Contains(c.precision));
        EXPECT_TRUE(log.Contains("JUST SINGLE OBJECTS, NO MATCHING!!!!\n"));
        EXPECT_FALSE(log.Contains("*** Merging:"));
        EXPECT_TRUE(SamePoints(*patches.back(), *before.back()));
    }
}

// A failure after the matching moved the scans: every scan goes back where it was.
TEST_F(CQRXMainTest, AFailureAfterTheMatchingMovesTheScansBack)
{
    auto scans = CopyOf(PreparedScans::Get());
    // Weight 0 everywhere: the merge makes no point.
    for (auto& scan : scans)
        for (CORVAPt& p : scan->m_vPoints)
            p.tag = 0;
    // Taken after the weights are cleared, so the copies differ from the scans only by what the
    // matching does to them.
    const auto before = CopyOf(scans);
    CObjPtCloud output;
    unsigned int quality = 0;
    ASSERT_EQ(Main().ExecuteMatching(Pointers(scans), output, 0, 0.2f, 2, quality), CQRXMain::Failed);
    // Shows where the run failed: the merge was reached, so the matching had finished and there
    // were moves to take back.
    EXPECT_TRUE(log.Contains("Merged cloud contains 0 points\n\n"));
    EXPECT_EQ(output.GetNumPoints(), 0);
    for (size_t j = 0; j < scans.size(); ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(scans[j]->GetNumPoints(), before[j]->GetNumPoints());
        // A tolerance instead of SamePoints, because moving a point and moving it back rounds
        // twice and need not restore the same bits.
        EXPECT_LT(LargestShift(*scans[j], *before[j]), 1e-4f);
    }
}

// Marching cubes on a sphere cloud: "High" for every resolution but 1 and 2.
TEST_F(CQRXMainTest, MeshResolutionsChooseTheirCubeSize)
{
    const CObjTriMesh sphere = orvena::test::MakeSphere(40, 80, 5.0f);
    CObjPtCloud cloud;
    for (const CORVAPt& v : sphere.m_vPoints) {
        CORVAPt p = v;
        // The sphere is centred on the origin, so a vertex divided by its length is the outward
        // unit normal there.
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        p.nx = v.x / length;
        p.ny = v.y / length;
        p.nz = v.z / length;
        p.tag = 100;
        cloud.AddPoint(p);
    }
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    CObjTriMesh high, five, medium, low;
    CQRXMain main = Main();
    ASSERT_EQ(main.ExecuteMeshing(cloud, high, 0), 0);
    ASSERT_EQ(main.ExecuteMeshing(cloud, five, 5), 0);
    ASSERT_EQ(main.ExecuteMeshing(cloud, medium, 1), 0);
    ASSERT_EQ(main.ExecuteMeshing(cloud, low, 2), 0);
    EXPECT_TRUE(log.Contains("*** ExecuteMeshing ***\niMeshResolution: 5\n\n"));
    EXPECT_GT(high.GetNumTriangles(), 0);
    // Resolution 5 has to give the same mesh size as 0, whereas 1 and 2 must each give fewer
    // triangles than the step before, as larger cubes do.
    EXPECT_EQ(five.GetNumTriangles(), high.GetNumTriangles());
    EXPECT_EQ(five.GetNumPoints(), high.GetNumPoints());
    EXPECT_GT(high.GetNumTriangles(), medium.GetNumTriangles());
    EXPECT_GT(medium.GetNumTriangles(), low.GetNumTriangles());
}

// The advancing front meshes a copy: the cloud keeps its weights.
TEST_F(CQRXMainTest, InterpolatedMeshingKeepsTheCloudsWeights)
{
    auto scans = CopyOf(PreparedScans::Get());
    CObjPtCloud& cloud = *scans.front();
    // The snapshot is taken before the meshing, as the weights to compare with.
    const CObjPtCloud before(cloud);
    App().m_Settings.m_QRX.m_fEnlargeHoles = 0.3f;
    CObjTriMesh mesh;
    ASSERT_EQ(Main().ExecuteInterpolatedMeshing(cloud, mesh), 0);
    EXPECT_GT(mesh.GetNumTriangles(), 100);
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        ASSERT_EQ(cloud.m_vPoints[i].tag, before.m_vPoints[i].tag) << i;
}

// A single point has no neighbour, so there is no average distance from which to derive a cube
// size or a search radius. Both ways of meshing must report Failed and leave the mesh empty.
TEST_F(CQRXMainTest, CloudsWithoutSpacingAreNotMeshed)
{
    CObjPtCloud single;
    CORVAPt p;
    p.nz = 1.0f;
    single.AddPoint(p);
    // The cloud gets a normal, the flag and a bounding box, so that the missing spacing is the one
    // thing left for the meshing to refuse.
    single.m_bHasNormals = 1;
    single.ComputeBoundingBox();
    CObjTriMesh mesh;
    CQRXMain main = Main();
    EXPECT_EQ(main.ExecuteMeshing(single, mesh, 0), CQRXMain::Failed);
    EXPECT_EQ(main.ExecuteInterpolatedMeshing(single, mesh), CQRXMain::Failed);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
}

}   // namespace
