// Velkor scans at raster positions: the raster map and its inverse, tiles of
// the simulated scanner read back and placed on their model, and the single
// and bulk imports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "platform/DialogModel.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/CRivIROImport.h"
#include "scanners/velkor/CRivIROScanning.h"
#include "scanners/velkor/VelkorScanFixture.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::VelkorCylinder;
using orvena::test::VelkorGrid;
using orvena::test::VelkorSimulator;

// Adds the scanner under test and an independent reference map to the fixture, which supplies the
// true calibration, the simulator, a file folder and the captured log.
class RasterScanTest : public orvena::test::VelkorScanFixture {
protected:
    // The raster map written out in double precision.
    void Expected(const float* p, int a, int b, double* w) const
    {
        // The map is w = M·(p − Origin) + a·XTrans − b·YTrans, with M stored row by row. Working
        // in double keeps the rounding of the reference far below the 2e-5 tolerance of the float
        // code.
        const float* M = truth.Matrix;
        const double q[3] = {double(p[0]) - truth.Origin[0], double(p[1]) - truth.Origin[1],
                             double(p[2]) - truth.Origin[2]};
        for (int r = 0; r < 3; ++r)
            w[r] = M[3 * r] * q[0] + M[3 * r + 1] * q[1] + M[3 * r + 2] * q[2] + a * double(truth.XTrans[r]) -
                   b * double(truth.YTrans[r]);
    }

    // Works from the shared record behind GetVelkorCalibration, so a test that replaces the record
    // changes what this object computes.
    CRivIROScanning scanning;
};

struct RasterCase {
    int a, b;
};
// Negative steps are included because the two axes have opposite signs: (−2, 5) gives −2·XTrans −
// 5·YTrans, and (7, −3) gives 7·XTrans + 3·YTrans.
const RasterCase RasterCases[] = {{0, 0}, {1, 0}, {0, 1}, {3, 2}, {-2, 5}, {7, -3}};

TEST_F(RasterScanTest, RasterMapAndItsInverse)
{
    const float points[][3] = {{-8.0f, -7.0f, 12.0f}, {0.0f, 0.0f, 0.0f}, {-1.5f, -13.0f, 9.25f}};
    for (const RasterCase& c : RasterCases) {
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << "raster " << c.a << "," << c.b);
            // The transforms overwrite their argument, so each call gets its own copy of the
            // point.
            float w[3] = {p[0], p[1], p[2]};
            scanning.TransformPointAtRaster(w, c.a, c.b);
            double expected[3];
            Expected(p, c.a, c.b, expected);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(w[k], expected[k], 2e-5);
            // Each X step adds XTrans, each Y step takes YTrans away.
            float next[3] = {p[0], p[1], p[2]}, up[3] = {p[0], p[1], p[2]};
            // Both results start from the same point as w, so the rotated part cancels in the
            // differences and only one translation step remains.
            scanning.TransformPointAtRaster(next, c.a + 1, c.b);
            scanning.TransformPointAtRaster(up, c.a, c.b + 1);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(next[k] - w[k], truth.XTrans[k], 2e-5);
                EXPECT_NEAR(up[k] - w[k], -truth.YTrans[k], 2e-5);
            }
            // This overwrites w with camera coordinates, so it has to follow the step checks that
            // still need the mapped point. The simulator check below therefore starts from
            // expected.
            scanning.InverseTransformPointAtRaster(w, c.a, c.b);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(w[k], p[k], 1e-5);
            // The simulator places a model point by the same inverse.
            const float model[3] = {float(expected[0]), float(expected[1]), float(expected[2])};
            float camera[3];
            sim.CameraPointAtRaster(model, c.a, c.b, camera);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(camera[k], p[k], 2e-5);
        }
    }
}

TEST_F(RasterScanTest, UncalibratedRecordMapsEveryPointToTheOrigin)
{
    // The scanner already exists at this point, so the zeros below also show that it reads the
    // record at the call and does not work from values kept since construction. Even raster (2, 1)
    // adds no offset, as the default record has no translations to multiply.
    GetVelkorCalibration() = VelkorCalibrationData{};
    float w[3] = {-3.0f, -4.0f, 11.0f};
    scanning.TransformPointAtRaster(w, 2, 1);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
}

TEST_F(RasterScanTest, CloudAndCylinderMapKeepWhatIsNotAPosition)
{
    CObjPtCloud cloud;
    const float p[3] = {-2.0f, -3.0f, 10.0f}, n[3] = {0.0f, 0.6f, 0.8f};
    // Tag and normal are set to recognisable values because the cloud map may change positions
    // only; the normal is expected back unrotated.
    cloud.AddPoint(CORVAPt::At(p, 9, n));
    scanning.TransformCloudAtRaster(cloud, 2, 1);
    double w[3];
    Expected(p, 2, 1, w);
    const CORVAPt& q = cloud.m_vPoints[0];
    EXPECT_NEAR(q.x, w[0], 2e-5);
    EXPECT_NEAR(q.y, w[1], 2e-5);
    EXPECT_NEAR(q.z, w[2], 2e-5);
    EXPECT_EQ(q.tag, 9);
    EXPECT_EQ(q.ny, 0.6f);
    float box[6];
    // The bounding box has to follow the moved point. With a single point its smallest x is that
    // point's x, and the 0.02 leaves room for a small margin around it.
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[0], q.x, 0.02f);

    CObjCylinder cylinder(-1);
    // The base is the same point p, so the expected w from the cloud check serves again. The top
    // lies one unit away, which makes the length check show that the map does not stretch.
    cylinder.SetBaseCenter(p[0], p[1], p[2]);
    cylinder.SetTopCenter(p[0] + 1.0f, p[1], p[2]);
    cylinder.SetRadius(5.333f);
    scanning.TransformCylinderAtRaster(cylinder, 2, 1);
    float b[3];
    cylinder.GetBaseCenter(b[0], b[1], b[2]);
    EXPECT_NEAR(b[0], w[0], 2e-5);
    EXPECT_NEAR(b[2], w[2], 2e-5);
    EXPECT_NEAR(cylinder.GetLength(), 1.0f, 1e-5);
    // The radius is compared exactly because it must not be recalculated.
    EXPECT_EQ(cylinder.GetRadius(), 5.333f);
}

// A simulated tile read back from its ".dat" file is the cloud the simulator
// hands, and the raster map puts it onto the model.
TEST_F(RasterScanTest, SimulatedTilesReadBackAndLandOnTheirModel)
{
    const std::vector<VelkorCylinder> cylinders = sim.XYCalibrationCylinders();
    const RasterCase tiles[] = {{1, 0}, {0, 0}, {0, 1}};
    for (const RasterCase& c : tiles) {
        SCOPED_TRACE(testing::Message() << "raster " << c.a << "," << c.b);
        // Cylinder 0 is scanned at raster (1, 0) and cylinder 1 at (0, 0) and (0, 1); the model
        // below is chosen by the same rule.
        const VelkorGrid grid = sim.TileOfCylinder(cylinders[c.b == 0 && c.a == 1 ? 0 : 1], c.a, c.b);
        // At least a quarter of the cells must hold a hit, otherwise the point comparisons could
        // pass on an almost empty tile.
        ASSERT_GT(grid.Hits(), grid.height * grid.width / 4);
        const std::filesystem::path path = VelkorSimulator::WriteDat(grid, files.Path() / "tile.dat");
        CObjPtCloud read, handed, exact;
        CRivIROImport reader;
        ASSERT_EQ(reader.ReadRawData(path.string(), read), 0);
        sim.ToCloud(grid, handed);
        // The third argument keeps the unrounded heights, so errors of the raster map can be told
        // apart from those of the file's height unit.
        sim.ToCloud(grid, exact, true);
        ASSERT_EQ(read.GetNumPoints(), handed.GetNumPoints());
        for (int k = 0; k < read.GetNumPoints(); ++k) {
            const CORVAPt &a = read.m_vPoints[k], &b = handed.m_vPoints[k];
            // Exact equality is intended: reader and simulator must turn a cell into the same
            // floats, in the same point order.
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag) << k;
        }
        EXPECT_EQ(read.m_fAvgPointDistance, handed.m_fAvgPointDistance);

        const VelkorCylinder& model = cylinders[c.b == 0 && c.a == 1 ? 0 : 1];
        scanning.TransformCloudAtRaster(exact, c.a, c.b);
        EXPECT_LT(LargestRadialError(exact, model), 2e-4f);
        scanning.TransformCloudAtRaster(read, c.a, c.b);
        // Rounding to the height unit moves a point by at most half a unit, so the limit is that
        // plus a little for float error. With a unit of 0.1 it would be 0.0501.
        EXPECT_LT(LargestRadialError(read, model), 0.5f * setup.resolution + 1e-4f);
    }
}

TEST_F(RasterScanTest, SimulatorDrawsTheSameNoiseAndDropoutsForTheSameSetup)
{
    setup.noise = 0.02f;
    setup.dropout = 0.3f;
    // A second simulator gets the changed setup, while sim keeps the earlier one and supplies the
    // undisturbed tile for comparison.
    const VelkorSimulator noisy(truth, setup);
    const VelkorCylinder cylinder = sim.XYCalibrationCylinders()[0];
    const VelkorGrid clean = sim.TileOfCylinder(cylinder, 0, 0);
    const VelkorGrid first = noisy.TileOfCylinder(cylinder, 0, 0);
    const VelkorGrid second = noisy.TileOfCylinder(cylinder, 0, 0);
    // Drawing the same tile twice from one simulator must not advance its noise, so repeated calls
    // give identical cells.
    EXPECT_EQ(first.cells, second.cells);
    EXPECT_NE(first.cells, noisy.TileOfCylinder(cylinder, 0, 1).cells);
    // A dropout of 0.3 should leave about 0.7 of the hits; the 0.03 allows for the random draw.
    const double kept = double(first.Hits()) / clean.Hits();
    EXPECT_NEAR(kept, 0.7, 0.03);
    double largest = 0.0;
    // A cell value of 0 means no hit, so dropped cells are left out and do not count as height
    // errors.
    for (size_t k = 0; k < clean.cells.size(); ++k)
        if (first.cells[k] != 0)
            largest = std::max(largest, std::abs(double(first.exactZ[k]) - clean.exactZ[k]));
    EXPECT_LE(largest, 0.02 + 1e-6);
    // The upper limit alone would also pass without noise; this one shows that the noise was
    // applied and comes close to its full 0.02.
    EXPECT_GT(largest, 0.015);
}

TEST_F(RasterScanTest, ImportAtRasterAddsThePlacedScan)
{
    // Any tile will do: the import places it where it is told.
    const VelkorGrid grid = sim.TileOfCylinder(sim.XYCalibrationCylinders()[0], 0, 0);
    const std::string path = VelkorSimulator::WriteDat(grid, files.Path() / "X32.dat").string();
    ASSERT_EQ(scanning.ImportScanAtRaster(path, "Tile", 3, 2), 0);
    ASSERT_EQ(Count(), 1);
    auto* cloud = dynamic_cast<CObjPtCloud*>(Objects()[0]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "Tile");
    EXPECT_EQ(cloud->GetStatus(), "Gescannt");
    // The raster is packed as x + 256·y, here 3 + 2·256 = 515.
    EXPECT_EQ(cloud->m_nScanGridSize, 515);
    CObjPtCloud expected;
    sim.ToCloud(grid, expected);
    // The reference passes through the same float steps as the import, which is why the coordinate
    // below can be compared exactly.
    scanning.TransformCloudAtRaster(expected, 3, 2);
    ASSERT_EQ(cloud->GetNumPoints(), expected.GetNumPoints());
    // Guards the access to point 10 below.
    ASSERT_GT(cloud->GetNumPoints(), 10);
    EXPECT_EQ(cloud->m_vPoints[10].x, expected.m_vPoints[10].x);

    // Missing and short files add nothing.
    EXPECT_EQ(scanning.ImportScanAtRaster((files.Path() / "none.dat").string(), "None", 0, 0), -1);
    const std::string shortFile = files.Path() / "short.dat";
    {
        // The inner block closes the stream, so the text is on disk before the import opens the
        // file.
        std::ofstream out(shortFile);
        out << "1 2 3\n";
    }
    // Has to be registered before the call, since the short file may bring up this message.
    log.services.ui.AllowMessageStartingWith("Fehler beim Einlesen von");
    EXPECT_EQ(scanning.ImportScanAtRaster(shortFile, "Short", 0, 0), -1);
    EXPECT_EQ(Count(), 1);
}

TEST_F(RasterScanTest, RasterPositionFromTheFileName)
{
    // The raster is read from the last two characters before the extension, and both must be
    // digits: "scan12.dat" gives x = 1 and y = 2. Digits in a folder name do not count, nor does a
    // name without an extension, and in "a1.2.dat" the character before the 2 is a dot.
    struct Case {
        const char* path;
        bool ok;
        int x, y;
    };
    const Case cases[] = {
        {"scan12.dat", true, 1, 2},   {"C:\\data\\X03.dat", true, 0, 3},
        {"/d/t/a90.DAT", true, 9, 0}, {"1.dat", false, 0, 0},
        {"a1b.dat", false, 0, 0},     {"noextension", false, 0, 0},
        {"/d/12/a.dat", false, 0, 0}, {"ab12", false, 0, 0},
        {"a1.2.dat", false, 0, 0},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(CRivIROScanning::RasterFromFileName(c.path, x, y), c.ok) << c.path;
        // The outputs are checked only on success; nothing is required of them when the name is
        // refused.
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.path;
            EXPECT_EQ(y, c.y) << c.path;
        }
    }
    EXPECT_EQ(CRivIROScanning::FileTitle("C:\\data\\X03.dat"), "X03");
    // Without an extension the title is empty, in line with the names above that give no raster.
    EXPECT_EQ(CRivIROScanning::FileTitle("/a/b/c"), "");
}

TEST_F(RasterScanTest, BulkImportTakesEachRasterFromItsNameAndSkipsWhatItCannotPlace)
{
    const VelkorCylinder cylinder = sim.XYCalibrationCylinders()[0];
    // Of the four chosen files, two can be placed. "tab.dat" exists but carries no digits, while
    // "t11.dat" has a valid name but was not written. They sit between the good files, so a
    // skipped one must not end the run.
    const std::string first = VelkorSimulator::WriteDat(sim.TileOfCylinder(cylinder, 1, 0), files.Path() / "t10.dat");
    const std::string unnamed = VelkorSimulator::WriteDat(sim.TileOfCylinder(cylinder, 0, 0), files.Path() / "tab.dat");
    const std::string missing = (files.Path() / "t11.dat").string();
    const std::string last = VelkorSimulator::WriteDat(sim.TileOfCylinder(cylinder, 0, 2), files.Path() / "t02.dat");
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{first, unnamed, missing, last});
    // Emptied first, so the last check proves that the import stored the folder of the chosen
    // files.
    files.SetDataPath("");
    scanning.ImportScansBulk();
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    const auto& shown = log.services.ui.FileDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Import Scans (bulk)");
    EXPECT_TRUE(shown[0].allowMultiple);
    ASSERT_EQ(shown[0].filters.size(), 2u);
    EXPECT_EQ(shown[0].filters[0].first, "Velkor-Rohdaten (*.dat)");

    const std::vector<CORVAObject*> added = Objects();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->GetName(), "t10");
    // "t10" is x = 1, y = 0 and packs to 1; "t02" is x = 0, y = 2 and packs to 2·256 = 512.
    EXPECT_EQ(added[0]->m_nScanGridSize, 1);
    EXPECT_EQ(added[1]->GetName(), "t02");
    EXPECT_EQ(added[1]->m_nScanGridSize, 512);
    EXPECT_TRUE(log.Contains("tab.dat"));
    const std::vector<std::string> texts = log.services.status.Texts(0);
    // Guards the call of back() below, which needs at least one text.
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Verarbeite t10"), texts.end());
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_EQ(files.GetDataPath(), files.Path().string());
}

TEST_F(RasterScanTest, SingleImportAsksForTheRasterThenTheFile)
{
    const VelkorGrid grid = sim.TileOfCylinder(sim.XYCalibrationCylinders()[0], 2, 1);
    const std::string path = VelkorSimulator::WriteDat(grid, files.Path() / "Einzel.dat").string();
    // The handler plays the user and must be queued before ImportScan runs. It checks that both
    // fields start at 0, enters raster (2, 1) and confirms by returning true; returning false
    // stands for Cancel.
    log.services.ui.ExpectDialog(CRivIROScanningDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Messung...");
        EXPECT_EQ(m.GetInt(CRivIROScanningDlg::IDC_X_RASTER), 0);
        EXPECT_EQ(m.GetInt(CRivIROScanningDlg::IDC_Y_RASTER), 0);
        m.SetInt(CRivIROScanningDlg::IDC_X_RASTER, 2);
        m.SetInt(CRivIROScanningDlg::IDC_Y_RASTER, 1);
        return true;
    });
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    scanning.ImportScan();
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(Count(), 1);
    // The name is the file title without folder and extension.
    EXPECT_EQ(Objects()[0]->GetName(), "Einzel");
    EXPECT_EQ(Objects()[0]->m_nScanGridSize, 2 + 256);
    EXPECT_EQ(log.services.ui.FileDialogs()[0].title, "Import Scan");

    // Cancel in the raster dialog asks for no file.
    log.services.ui.ExpectDialog(CRivIROScanningDlg::IDD, [](DialogModel&) { return false; });
    scanning.ImportScan();
    // The list still holds the dialog of the first import, so a count of one means that no second
    // one was opened.
    EXPECT_EQ(log.services.ui.FileDialogs().size(), 1u);
    EXPECT_EQ(Count(), 1);
}

// Tiles of the bumpy surface land on it, and neighbouring tiles overlap in
// their border zones, with a camera move shifting a tile along v only.
TEST_F(RasterScanTest, SimulatedSurfaceTilesLandOnTheSurfaceAndOverlap)
{
    const orvena::test::VelkorSurface surface;
    float v[3];
    sim.CameraMoveDirection(v);
    // The tiles lie on both sides of the origin, and each is scanned with and without a camera
    // move.
    for (const RasterCase& c : {RasterCase{0, 0}, RasterCase{1, 0}, RasterCase{-1, 1}}) {
        for (const float move : {0.0f, 0.35f}) {
            SCOPED_TRACE(testing::Message() << c.a << "," << c.b << " move " << move);
            CObjPtCloud cloud;
            sim.ToCloud(sim.TileOfSurface(surface, c.a, c.b, move), cloud, true);
            // Keeps the worst-case search below from passing on a nearly empty tile.
            ASSERT_GT(cloud.GetNumPoints(), 15000);
            float worst = 0.0f;
            for (CORVAPt& point : cloud.m_vPoints) {
                // Undo the move in camera coordinates, then map.
                float p[3] = {point.x - move * v[0], point.y - move * v[1], point.z - move * v[2]};
                scanning.TransformPointAtRaster(p, c.a, c.b);
                // The surface is evaluated at the x and y where the point landed, so a sideways
                // error of the map shows up as well wherever the surface slopes.
                worst = std::max(worst, std::abs(p[2] - surface.HeightAt(p[0], p[1])));
            }
            EXPECT_LT(worst, 2e-4f);
        }
    }
    // Tiles (0, 0) and (1, 0) share about 1.9 mm of rows.
    CObjPtCloud left, right;
    sim.ToCloud(sim.TileOfSurface(surface, 0, 0), left, true);
    sim.ToCloud(sim.TileOfSurface(surface, 1, 0), right, true);
    // Each tile is in its own camera frame until mapped with its own raster; only afterwards can
    // their extents be compared.
    scanning.TransformCloudAtRaster(left, 0, 0);
    scanning.TransformCloudAtRaster(right, 1, 0);
    float leftMax[6], rightMin[6];
    left.GetBoundingBox(leftMax[0], leftMax[1], leftMax[2], leftMax[3], leftMax[4], leftMax[5]);
    right.GetBoundingBox(rightMin[0], rightMin[1], rightMin[2], rightMin[3], rightMin[4], rightMin[5]);
    // Largest x of the left tile minus smallest x of the right one: a gap would make this
    // negative, and the overlap of about 1.9 clears the limit with some reserve.
    EXPECT_GT(leftMax[1] - rightMin[0], 1.0f);
}

// The six XY calibration scans: cylinders that the cylinder fit finds where
// the truth puts them.
TEST_F(RasterScanTest, SimulatedCalibrationScansFitTheirCylinders)
{
    const std::vector<VelkorCylinder> cylinders = sim.XYCalibrationCylinders();
    const std::vector<VelkorGrid> grids = sim.XYCalibrationGrids(4.0f);
    ASSERT_EQ(grids.size(), 6u);
    // This table and the next run parallel to the order of the scans. Scan 4 repeats scan 0 and
    // scan 5 repeats scan 2, each with the camera moved by 4.
    const RasterCase rasters[6] = {{1, 0}, {0, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 0}};
    const int models[6] = {0, 0, 1, 1, 0, 1};
    const std::vector<std::filesystem::path> paths = sim.WriteXYCalibrationScans(files.Path(), 4.0f);
    ASSERT_EQ(paths.size(), 6u);
    // Pins the file order, because the tables are matched to the paths by index.
    EXPECT_EQ(paths[4].filename(), "X3.dat");
    float v[3];
    sim.CameraMoveDirection(v);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        CObjCylinder fitted(-1);
        ASSERT_GT(ReadAndFit(paths[k].string(), 5.333f, fitted), 10000);
        // The fitted axis in scanner coordinates against the model's.
        const float move = k >= 4 ? 4.0f : 0.0f;
        float base[3], top[3];
        fitted.GetBaseCenter(base[0], base[1], base[2]);
        fitted.GetTopCenter(top[0], top[1], top[2]);
        // Both axis ends are changed in place. The move was made in camera coordinates, so it has
        // to be taken off before the raster map; for scans 0 to 3 it is 0.
        for (float* p : {base, top}) {
            for (int c = 0; c < 3; ++c)
                p[c] -= move * v[c];
            scanning.TransformPointAtRaster(p, rasters[k].a, rasters[k].b);
        }
        // The fitted ends are measured against the model's axis. The limit is wider than for
        // mapped exact points because the fit works on heights read back from a file.
        EXPECT_LT(LargestAxisOffset(base, top, cylinders[models[k]]), 0.01f);
    }
}

}   // namespace
