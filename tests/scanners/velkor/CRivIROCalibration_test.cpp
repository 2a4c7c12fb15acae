// The XY calibration of the Velkor scanner: the shift direction from a pair
// of cylinders, the record from ideal cylinders of a known ground truth, the
// round trip from simulated scans "X1.dat" .. "Y3.dat" back to that truth,
// the document run and its refusal of documents that do not start with six
// clouds, the failures of the file run, the dialog import of one slot, and
// the validations by simulation.

#include "scanners/velkor/CRivIROCalibration.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/compare/CComparePointSTLDlg.h"
#include "core/CORVAMathCore.h"
#include "document/FileHost.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibrationDlg.h"
#include "scanners/velkor/CRivIROScanning.h"
#include "support/ToolTestSupport.h"
#include "support/VelkorSimulator.h"

namespace {

namespace fs = std::filesystem;
using orvena::test::VelkorCylinder;
using orvena::test::VelkorSimulator;
using orvena::test::VelkorSimulatorSetup;

// Serves the test's temporary folder as the data path, which is where the file run looks for
// "X1.dat" to "Y3.dat".
class DataFolderHost : public orvena::document::FileHost {
public:
    std::string GetDataPath() const override { return folder; }
    void SetDataPath(const std::string& f) override { folder = f; }
    std::string folder;
};

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float DistanceOf(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Length(d);
}

// Angle in degrees between two directions of any length.
float AngleDeg(const float* a, const float* b)
{
    // atan2 of the cross and dot products stays exact for nearly parallel directions.
    const double x[3] = {a[0], a[1], a[2]}, y[3] = {b[0], b[1], b[2]};
    // The result lies between 0 and 180 degrees and keeps the sense of direction: opposite vectors
    // give 180, not 0. Lengths cancel out, since both arguments of atan2 scale by the same factor.
    // A zero vector gives atan2(0, 0), which is 0.
    const double dot = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    const double c[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    return static_cast<float>(std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), dot) * 57.29577951308232);
}

// Distance of a point from the axis line of a cylinder.
float DistanceFromAxis(const CObjCylinder& c, const float* p)
{
    // The axis counts as an endless line, so a point beyond the base or the top still gets its
    // perpendicular distance. The line is given by the base centre and the unit direction.
    CORVAMathCore math;
    float d[3];
    c.GetUnitDirection(d[0], d[1], d[2]);
    return std::sqrt(math.SquaredDistancePointLine(p, c.m_fBaseCenter, d));
}

// Returns a cylinder made with new, so the caller has to hand it on or hold it in a unique_ptr, as
// the tests do. The bounding box comes last because it depends on both centres and the radius.
CObjCylinder* MakeCylinder(const float* base, const float* top, float radius)
{
    auto* c = new CObjCylinder(0);
    c->SetBaseCenter(base[0], base[1], base[2]);
    c->SetTopCenter(top[0], top[1], top[2]);
    c->SetRadius(radius);
    c->ComputeBoundingBox();
    return c;
}

// Collects the objects of one type in document order. The pointers still belong to the document;
// since the order is kept, a test can compare the list directly with the objects it added.
template <class T>
std::vector<T*> OfKind(CORVADoc& doc)
{
    std::vector<T*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (auto* t = dynamic_cast<T*>(o))
            found.push_back(t);
    return found;
}

// Gives the first object of that name in document order, or null when there is none, so the tests
// assert on the pointer before they use it.
CORVAObject* Named(CORVADoc& doc, const std::string& name)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

int CountObjects(CORVADoc& doc)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ++n;
    return n;
}

// A record no calibration of these tests could produce.
VelkorCalibrationData Sentinel()
{
    // Each array element gets its own value, for example XTrans 100 to 102 and Matrix 500 to 508,
    // so a run that writes even one of them, or swaps two, shows up in SameXY. The xyValid flag
    // keeps its default.
    VelkorCalibrationData r;
    for (int k = 0; k < 3; ++k) {
        r.XTrans[k] = 100.0f + static_cast<float>(k);
        r.YTrans[k] = 200.0f + static_cast<float>(k);
        r.CamTrans[k] = 300.0f + static_cast<float>(k);
        r.Origin[k] = 400.0f + static_cast<float>(k);
    }
    for (int k = 0; k < 9; ++k)
        r.Matrix[k] = 500.0f + static_cast<float>(k);
    return r;
}

// Compares floats exactly on purpose: the question is whether a failed run left the record
// untouched, not whether it came close. The valid flag counts as well.
bool SameXY(const VelkorCalibrationData& a, const VelkorCalibrationData& b)
{
    for (int k = 0; k < 3; ++k)
        if (a.XTrans[k] != b.XTrans[k] || a.YTrans[k] != b.YTrans[k] || a.CamTrans[k] != b.CamTrans[k] ||
            a.Origin[k] != b.Origin[k])
            return false;
    for (int k = 0; k < 9; ++k)
        if (a.Matrix[k] != b.Matrix[k])
            return false;
    return a.xyValid == b.xyValid;
}

// Gives each test an application, a simulator of a known truth, an empty scan folder installed as
// the data path, and a cleared calibration record. The record and the file host are program-wide,
// so both are saved first and restored in TearDown; otherwise one test's calibration would reach
// the next.
class VelkorXYCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = GetVelkorCalibration();
        GetVelkorCalibration() = VelkorCalibrationData{};
        sim.ApplySettings(t.app.m_Settings.m_RivIRO);
        previousHost = orvena::document::InstallFileHost(&host);
        // The process id and the test name keep runs that go on at the same time out of each
        // other's folders. Whatever an earlier run left under this name is removed before the
        // folder is made.
        folder = fs::temp_directory_path() / ("velkor_xy_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        host.folder = folder.string();
        t.CaptureLog();
    }
    void TearDown() override
    {
        orvena::document::InstallFileHost(previousHost);
        // With an error code the removal cannot throw, so the calibration record is restored even
        // when the folder cannot be deleted.
        std::error_code ec;
        fs::remove_all(folder, ec);
        GetVelkorCalibration() = saved;
    }

    // The six ideal cylinders of the truth in camera coordinates, slot order:
    // the scanner cylinders at the rasters the simulator scans them at.
    std::vector<CObjCylinder*> IdealCylinders(float cameraMove = 4.0f) const
    {
        // The result follows the slots X1, X2, Y1, Y2, X3, Y3. The cylinders are made with new and
        // belong to whoever takes the list.
        const std::vector<VelkorCylinder> scanner = sim.XYCalibrationCylinders();
        float v[3];
        sim.CameraMoveDirection(v);
        struct Placement {
            int cylinder, a, b;
            float move;
        };
        // Each row gives the cylinder, its raster (a, b) and the camera move. X1 and X2 are
        // cylinder 0 at rasters (1, 0) and (0, 0), Y1 and Y2 are cylinder 1 at (0, 0) and (0, 1),
        // so each pair differs by one step. X3 and Y3 repeat the rasters of X1 and Y1 with the
        // camera moved.
        const Placement placements[6] = {{0, 1, 0, 0.0f}, {0, 0, 0, 0.0f},       {1, 0, 0, 0.0f},
                                         {1, 0, 1, 0.0f}, {0, 1, 0, cameraMove}, {1, 0, 0, cameraMove}};
        std::vector<CObjCylinder*> result;
        for (const Placement& p : placements) {
            const VelkorCylinder& c = scanner[static_cast<size_t>(p.cylinder)];
            float base[3], top[3];
            sim.CameraPointAtRaster(c.base, p.a, p.b, base);
            sim.CameraPointAtRaster(c.top, p.a, p.b, top);
            // Base and top move by the same vector, so the camera move shifts the axis without
            // turning it.
            for (int k = 0; k < 3; ++k) {
                base[k] += p.move * v[k];
                top[k] += p.move * v[k];
            }
            result.push_back(MakeCylinder(base, top, c.radius));
        }
        return result;
    }

    void ExpectRecordNearTruth(const VelkorCalibrationData& r, float lengthTol, float angleTolDeg) const
    {
        // CamTrans is compared with the truth scaled to unit length, because the record holds the
        // direction of the camera move and not its distance. Matrix rows are compared by angle, so
        // their lengths are not tested. Origin is left out here; the round trip checks it
        // separately.
        const VelkorCalibrationData& truth = sim.Truth();
        float camTruth[3] = {truth.CamTrans[0], truth.CamTrans[1], truth.CamTrans[2]};
        const float n = Length(camTruth);
        for (float& c : camTruth)
            c /= n;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r.XTrans[k], truth.XTrans[k], lengthTol) << "XTrans " << k;
            EXPECT_NEAR(r.YTrans[k], truth.YTrans[k], lengthTol) << "YTrans " << k;
            EXPECT_NEAR(r.CamTrans[k], camTruth[k], lengthTol) << "CamTrans " << k;
        }
        for (int row = 0; row < 3; ++row)
            EXPECT_LT(AngleDeg(&r.Matrix[3 * row], &truth.Matrix[3 * row]), angleTolDeg) << "Matrix row " << row;
    }

    orvena::test::ToolDocument t;
    // The setup has to stand before sim, whose initialiser reads it.
    VelkorSimulatorSetup setup;
    VelkorSimulator sim{VelkorSimulator::MakeTruth(setup), setup};
    DataFolderHost host;
    orvena::document::FileHost* previousHost = nullptr;
    fs::path folder;
    VelkorCalibrationData saved;
};

// ---- shift direction ------------------------------------------------------

TEST_F(VelkorXYCalibration, ShiftDirectionCompletesTheMoveAlongTheAxisFromTheStep)
{
    // A along the camera's x axis; B moved across it by `offset` along n.
    struct Case {
        // Perpendicular distance between the two axes.
        float offset;
        // Length of the move between the two scans, in the same unit as the offset.
        float step;
    };
    const float n[3] = {0.0f, 0.6f, 0.8f};
    // The three cases are a small offset, none at all, and one larger than the step. Without an
    // offset the whole move runs along the axis, so the direction must be (1, 0, 0).
    for (const Case& c : {Case{0.3f, 15.0f}, Case{0.0f, 15.0f}, Case{20.0f, 15.0f}}) {
        const float a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0};
        // B also starts 5 further along the axis. That part must not count, because how far along
        // the axis a cylinder was caught says nothing about the move.
        const float b0[3] = {5.0f, c.offset * n[1], c.offset * n[2]};
        const float b1[3] = {15.0f, c.offset * n[1], c.offset * n[2]};
        std::unique_ptr<CObjCylinder> a(MakeCylinder(a0, a1, 5.0f)), b(MakeCylinder(b0, b1, 5.0f));
        CRivIROCalibration calibration;
        float dir[3];
        calibration.ComputeShiftDirection(*a, *b, c.step, dir);
        // The step is the hypotenuse, the offset one side and g the part along the axis. For step
        // 15 and offset 0.3, g = sqrt(225 - 0.09) = 14.997. For offset 20 the difference is -175,
        // and the absolute value gives g = 13.23 where the root would otherwise be NaN.
        const float g = std::sqrt(std::fabs(c.step * c.step - c.offset * c.offset));
        float expected[3] = {g, c.offset * n[1], c.offset * n[2]};
        const float len = Length(expected);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(dir[k], expected[k] / len, 1e-6f) << "offset " << c.offset << " component " << k;
    }
}

// ---- the record from ideal cylinders ---------------------------------------

TEST_F(VelkorXYCalibration, IdealCylindersGiveTheTruthsRecord)
{
    CRivIROCalibration calibration;
    calibration.cylinders = IdealCylinders();
    VelkorCalibrationData r;
    // Comes before ComputeCalibration, which reads the cylinders as the alignment leaves them.
    calibration.AlignCylinderPairs();
    calibration.ComputeCalibration(r.XTrans, r.YTrans, r.CamTrans, r.Matrix, r.Origin);
    ExpectRecordNearTruth(r, 1e-4f, 0.001f);
    // The first row is the X step, so XTrans has no y or z; YTrans no z.
    EXPECT_NEAR(r.XTrans[0], 15.0f, 1e-4f);
    EXPECT_NEAR(r.YTrans[2], 0.0f, 1e-5f);
    // ComputeCalibration receives just the five arrays, so filling them does not mark the record
    // as valid; the complete runs below do.
    EXPECT_EQ(r.xyValid, 0);
    EXPECT_TRUE(t.LogText().find("X Verschieberichtung (KKS) xDir = ") != std::string::npos);
    EXPECT_TRUE(t.LogText().find("Kamera Verschiebevektor (KKS) diff = ") != std::string::npos);
}

// ---- the round trip through simulated scans ------------------------------

TEST_F(VelkorXYCalibration, ScansOfTheTruthCalibrateBackToIt)
{
    // The scans have to be in the folder before the run, which finds them through the installed
    // file host. The 4.0 is the camera move, the same distance IdealCylinders uses by default.
    sim.WriteXYCalibrationScans(folder, 4.0f);
    CRivIROCalibration calibration;
    ASSERT_EQ(calibration.CalibrateFromFiles(), 0);
    EXPECT_TRUE(t.services.ui.Messages().empty());

    const VelkorCalibrationData& r = GetVelkorCalibration();
    EXPECT_EQ(r.xyValid, 1);
    ExpectRecordNearTruth(r, 0.01f, 0.05f);

    // Seven new objects: the four mapped cylinders and the three lines.
    ASSERT_EQ(CountObjects(t.doc), 7);
    const char* names[4] = {"Zylinder X1", "Zylinder X2", "Zylinder Y1", "Zylinder Y2"};
    CObjCylinder* mapped[4] = {};
    for (int i = 0; i < 4; ++i) {
        mapped[i] = dynamic_cast<CObjCylinder*>(Named(t.doc, names[i]));
        ASSERT_NE(mapped[i], nullptr) << names[i];
        EXPECT_EQ(mapped[i]->GetStatus(), "Kalibriert");
        // The radius has to match to float precision, whereas the document run, which starts from
        // a radius setting of zero, is allowed 0.01.
        EXPECT_FLOAT_EQ(mapped[i]->GetRadius(), 5.333f);
    }
    // Each pair coincides in scanner coordinates.
    for (int pair = 0; pair < 2; ++pair) {
        const CObjCylinder& a = *mapped[2 * pair];
        const CObjCylinder& b = *mapped[2 * pair + 1];
        float da[3], db[3];
        a.GetUnitDirection(da[0], da[1], da[2]);
        b.GetUnitDirection(db[0], db[1], db[2]);
        EXPECT_LT(AngleDeg(da, db), 0.05f) << names[2 * pair];
        EXPECT_LT(DistanceFromAxis(a, b.m_fBaseCenter), 0.01f) << names[2 * pair];
        EXPECT_LT(DistanceFromAxis(a, b.m_fTopCenter), 0.01f) << names[2 * pair];
    }
    const std::vector<CObjLine*> lines = OfKind<CObjLine>(t.doc);
    ASSERT_EQ(lines.size(), 3u);
    for (CObjLine* line : lines)
        EXPECT_EQ(line->GetStatus(), "Berechnet");
    auto* camera = dynamic_cast<CObjLine*>(Named(t.doc, "Kameraverschiebung"));
    ASSERT_NE(camera, nullptr);
    float d[3];
    // GetDirection returns the length of the line. This one is 10 long although the camera moved
    // by 4, so its length does not tell the distance, while the line for X below has the true step
    // of 15.
    EXPECT_NEAR(camera->GetDirection(d[0], d[1], d[2]), 10.0f, 1e-4f);
    auto* transX = dynamic_cast<CObjLine*>(Named(t.doc, "Trans X"));
    ASSERT_NE(transX, nullptr);
    EXPECT_NEAR(transX->GetDirection(d[0], d[1], d[2]), 15.0f, 1e-3f);
    ASSERT_NE(Named(t.doc, "Trans Y"), nullptr);

    // Origin as the ideal cylinders give it: their axes through the feet of
    // the fitted X1 and Y1 base centres.
    CRivIROScanning scanning;
    // The mapped base centres are in scanner coordinates. They are taken back to the camera with
    // the rasters of their scans, (1, 0) for X1 and (0, 0) for Y1; another raster would shift the
    // expected origin by a step.
    float bx[3] = {mapped[0]->m_fBaseCenter[0], mapped[0]->m_fBaseCenter[1], mapped[0]->m_fBaseCenter[2]};
    float by[3] = {mapped[2]->m_fBaseCenter[0], mapped[2]->m_fBaseCenter[1], mapped[2]->m_fBaseCenter[2]};
    scanning.InverseTransformPointAtRaster(bx, 1, 0);
    scanning.InverseTransformPointAtRaster(by, 0, 0);
    std::vector<CObjCylinder*> ideal = IdealCylinders();
    CORVAMathCore math;
    float dx[3], dy[3], fx[3], fy[3], param = 0.0f;
    ideal[0]->GetUnitDirection(dx[0], dx[1], dx[2]);
    ideal[2]->GetUnitDirection(dy[0], dy[1], dy[2]);
    // Where a fitted base lies along its axis depends on the fit, and the origin depends on that
    // place. Moving the ideal bases to the feet of the fitted ones lets both calculations start
    // from the same points, so the difference left is the error of the axes.
    math.ProjectPointOnLine(bx, ideal[0]->m_fBaseCenter, dx, &param, fx);
    math.ProjectPointOnLine(by, ideal[2]->m_fBaseCenter, dy, &param, fy);
    ideal[0]->SetBaseCenter(fx[0], fx[1], fx[2]);
    ideal[2]->SetBaseCenter(fy[0], fy[1], fy[2]);
    CRivIROCalibration reference;
    reference.cylinders = ideal;
    VelkorCalibrationData expected;
    // The reference goes straight from the six axes to the record, without AlignCylinderPairs, so
    // the base centres set above enter as they are.
    reference.ComputeCalibration(expected.XTrans, expected.YTrans, expected.CamTrans, expected.Matrix, expected.Origin);
    EXPECT_LT(DistanceOf(r.Origin, expected.Origin), 0.01f);

    const std::vector<std::string> texts = t.services.status.Texts(0);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Verarbeite X1.dat");
    EXPECT_EQ(texts.back(), "Ready");
    // Every cylinder went to the document or was deleted; the clouds stay in the slots.
    for (int i = 0; i < CRivIROCalibration::SlotCount; ++i) {
        EXPECT_EQ(calibration.GetCylinder(i), nullptr);
        EXPECT_NE(calibration.GetCloud(i), nullptr);
    }
}

TEST_F(VelkorXYCalibration, TheCalibrationSurvivesItsCalFileAndStillPlacesTheScans)
{
    sim.WriteXYCalibrationScans(folder, 4.0f);
    CRivIROCalibration calibration;
    ASSERT_EQ(calibration.CalibrateFromFiles(), 0);
    // Has to be a copy, not a reference, because the program-wide record is cleared and loaded
    // again below.
    const VelkorCalibrationData calibrated = GetVelkorCalibration();
    const fs::path file = folder / "xy.cal";
    t.services.ui.ExpectSaveFile(file);
    ASSERT_EQ(calibration.SaveCalibration(), 0);
    // Clearing the record between saving and loading makes sure that the values compared below
    // came from the file.
    GetVelkorCalibration() = VelkorCalibrationData{};
    t.services.ui.ExpectOpenFiles(std::vector<fs::path>{file});
    ASSERT_EQ(calibration.LoadCalibration(), 0);
    const VelkorCalibrationData& loaded = GetVelkorCalibration();
    EXPECT_EQ(loaded.xyValid, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(loaded.XTrans[k], calibrated.XTrans[k], 1e-5f);
        EXPECT_NEAR(loaded.YTrans[k], calibrated.YTrans[k], 1e-5f);
        EXPECT_NEAR(loaded.CamTrans[k], calibrated.CamTrans[k], 1e-5f);
        EXPECT_NEAR(loaded.Origin[k], calibrated.Origin[k], 1e-5f);
    }
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(loaded.Matrix[k], calibrated.Matrix[k], 1e-5f);

    // The loaded record places the X1 and X2 scans, taken one step apart, on
    // each other: their points agree with the ideal cylinder within 0.01 mm.
    CRivIROScanning scanning;
    const VelkorCylinder truthX = sim.XYCalibrationCylinders()[0];
    std::unique_ptr<CObjCylinder> ideal(MakeCylinder(truthX.base, truthX.top, truthX.radius));
    // The rasters at which X1 and X2 were scanned, in slot order.
    const int rasters[2][2] = {{1, 0}, {0, 0}};
    for (int slot = 0; slot < 2; ++slot) {
        // Works on a copy, so the cloud in the slot stays in camera coordinates.
        CObjPtCloud cloud = *calibration.GetCloud(slot);
        scanning.TransformCloudAtRaster(cloud, rasters[slot][0], rasters[slot][1]);
        double worst = 0.0;
        for (const CORVAPt& p : cloud.m_vPoints) {
            const float at[3] = {p.x, p.y, p.z};
            // Height quantisation of the simulated scan is half a resolution step.
            worst = std::max(worst, double(std::fabs(DistanceFromAxis(*ideal, at) - truthX.radius)));
        }
        // Allows half a height step for the rounding of the simulated scan, plus 0.01 for the
        // calibration itself.
        EXPECT_LT(worst, 0.5 * setup.resolution + 0.01) << "slot " << slot;
    }
}

TEST_F(VelkorXYCalibration, AFileRunThatCannotReadOrFitAFileStopsWithTheRecordUnchanged)
{
    struct Case {
        const char* file;
        const char* content;   // null: the file is missing
        // The messages in the order they appear. An empty string stands for the reader's own
        // message, of which just the beginning is checked. A missing file gives one message, a
        // file that opens but holds too few values gives two.
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"X3.dat", nullptr, {"Fehler beim Lesen von X3.dat"}},
        {"Y2.dat", "1 2 3\n", {"", "Fehler beim Lesen von Y2.dat"}},
        {"X1.dat", "", {"", "Fehler beim Lesen von X1.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Writes the six scans again for each case, which also mends the file that the previous
        // case removed or spoiled.
        sim.WriteXYCalibrationScans(folder, 4.0f);
        const fs::path path = folder / c.file;
        fs::remove(path);
        if (c.content)
            std::ofstream(path) << c.content;
        GetVelkorCalibration() = Sentinel();
        // The list of messages grows over the cases, so the count from before the run marks where
        // this case begins.
        const size_t before = t.services.ui.Messages().size();
        if (c.messages.size() == 2)
            t.services.ui.ExpectMessageStartingWith("Fehler beim Einlesen von ");
        t.services.ui.ExpectMessage(c.messages.back());
        {
            // The inner block ends the calibration's life before the checks, so they also cover
            // what its destructor does to the record and the document.
            CRivIROCalibration calibration;
            EXPECT_EQ(calibration.CalibrateFromFiles(), -1);
        }
        EXPECT_TRUE(t.services.ui.Done());
        EXPECT_TRUE(SameXY(GetVelkorCalibration(), Sentinel()));
        EXPECT_EQ(CountObjects(t.doc), 0);
        const std::vector<std::string>& messages = t.services.ui.Messages();
        ASSERT_EQ(messages.size() - before, c.messages.size());
        EXPECT_EQ(messages.back(), c.messages.back());
        if (c.messages.size() == 2) {
            // rfind with position 0 looks at the start of the string and nowhere else, which makes
            // it a test for the prefix.
            EXPECT_EQ(messages[before].rfind("Fehler beim Einlesen von ", 0), 0u) << messages[before];
        }
        EXPECT_EQ(t.services.status.Texts(0).back(), "Ready");
    }
}

TEST_F(VelkorXYCalibration, AFileRunWhoseScanCannotBeFittedNamesTheFile)
{
    sim.WriteXYCalibrationScans(folder, 4.0f);
    // A grid of empty cells reads as an empty cloud, which no fit accepts.
    {
        std::ofstream out(folder / "X2.dat");
        for (int i = 0; i < setup.height * setup.width; ++i)
            out << "0 ";
    }
    GetVelkorCalibration() = Sentinel();
    t.services.ui.ExpectMessage("Fehler beim Fitting von X2.dat");
    CRivIROCalibration calibration;
    EXPECT_EQ(calibration.CalibrateFromFiles(), -1);
    EXPECT_TRUE(t.services.ui.Done());
    ASSERT_FALSE(t.services.ui.Messages().empty());
    EXPECT_EQ(t.services.ui.Messages().back(), "Fehler beim Fitting von X2.dat");
    EXPECT_TRUE(SameXY(GetVelkorCalibration(), Sentinel()));
    // The run stops at X2 in slot 1: the cloud read before it stays in slot 0, while the one that
    // could not be fitted does not remain in its slot.
    EXPECT_NE(calibration.GetCloud(0), nullptr);
    EXPECT_EQ(calibration.GetCloud(1), nullptr);
}

// ---- the document run -----------------------------------------------------

TEST_F(VelkorXYCalibration, TheDocumentsSixCloudsCalibrateWithTheirMeanRadiusAndStayInTheDocument)
{
    std::vector<CObjPtCloud*> added;
    for (const orvena::test::VelkorGrid& grid : sim.XYCalibrationGrids(4.0f)) {
        auto* cloud = new CObjPtCloud;
        sim.ToCloud(grid, *cloud);
        t.doc.AddObject(nullptr, cloud, 0);
        added.push_back(cloud);
    }
    // Objects after the first six play no part.
    t.doc.AddObject(nullptr, new CObjTriMesh, 0);
    // Starting from zero, the 5.333 found in the setting afterwards can only come from the run,
    // which writes the mean of its free radii back.
    t.app.m_Settings.m_RivIRO.m_fCylRad = 0.0f;
    {
        CRivIROCalibration calibration;
        ASSERT_EQ(calibration.CalibrateFromDocument(), 0);
        // The slots must be empty again after the run, because the clouds belong to the document.
        // The block then ends, so the later look at the clouds would also notice a destructor that
        // had deleted them.
        for (int i = 0; i < CRivIROCalibration::SlotCount; ++i)
            EXPECT_EQ(calibration.GetCloud(i), nullptr);
    }
    EXPECT_TRUE(t.services.ui.Messages().empty());
    EXPECT_NEAR(t.app.m_Settings.m_RivIRO.m_fCylRad, 5.333f, 0.01f);
    EXPECT_TRUE(t.LogText().find("Freie Radien:\n") != std::string::npos);
    EXPECT_TRUE(t.LogText().find("Mittelwert = ") != std::string::npos);
    ExpectRecordNearTruth(GetVelkorCalibration(), 0.01f, 0.05f);
    // The clouds are still the document's (and alive), with the seven results after them.
    EXPECT_EQ(CountObjects(t.doc), 6 + 1 + 7);
    EXPECT_EQ(OfKind<CObjPtCloud>(t.doc), added);
    for (CObjPtCloud* c : added)
        EXPECT_GT(c->GetNumPoints(), 0);
    EXPECT_EQ(t.services.status.Texts(0).back(), "Ready");
}

TEST_F(VelkorXYCalibration, ADocumentThatDoesNotStartWithSixCloudsFailsBeforeAnyFit)
{
    // What the first objects are: c a cloud of the next scan, m a mesh.
    for (const std::string layout : {"", "ccccc", "ccmccc", "mcccccc"}) {
        SCOPED_TRACE(layout);
        t.doc.GetObjects().DeleteAll();
        const std::vector<orvena::test::VelkorGrid> grids = sim.XYCalibrationGrids(4.0f);
        size_t next = 0;
        for (char kind : layout) {
            if (kind == 'c') {
                auto* cloud = new CObjPtCloud;
                sim.ToCloud(grids[next++ % grids.size()], *cloud);
                t.doc.AddObject(nullptr, cloud, 0);
            } else {
                t.doc.AddObject(nullptr, new CObjTriMesh, 0);
            }
        }
        const int count = CountObjects(t.doc);
        GetVelkorCalibration() = Sentinel();
        const size_t before = t.services.ui.Messages().size();
        // The log is kept over the layouts, so the search below starts at this length and sees
        // what the present run wrote. Without a line on free radii there, the run gave up before
        // it fitted anything.
        const size_t logBefore = t.LogText().size();
        t.services.ui.ExpectMessage("Kalibration fehlgeschlagen");
        {
            CRivIROCalibration calibration;
            EXPECT_EQ(calibration.CalibrateFromDocument(), -1);
        }
        ASSERT_EQ(t.services.ui.Messages().size(), before + 1);
        EXPECT_EQ(t.services.ui.Messages().back(), "Kalibration fehlgeschlagen");
        EXPECT_EQ(t.LogText().find("Freie Radien", logBefore), std::string::npos);
        EXPECT_TRUE(SameXY(GetVelkorCalibration(), Sentinel()));
        EXPECT_EQ(CountObjects(t.doc), count);
    }
}

TEST_F(VelkorXYCalibration, TheMeanRadiusOfTheRefitLeavesOutTheCameraMovedScans)
{
    const std::vector<orvena::test::VelkorGrid> grids = sim.XYCalibrationGrids(4.0f);
    // The first four radii average (5.0 + 5.2 + 5.4 + 5.6) / 4 = 5.3. With the two camera-moved
    // scans included the mean would be 31.2 / 6 = 5.2, so the odd values 9 and 1 expose a mean
    // over all six.
    const float freeRadii[6] = {5.0f, 5.2f, 5.4f, 5.6f, 9.0f, 1.0f};
    CRivIROCalibration calibration;
    const std::vector<CObjCylinder*> ideal = IdealCylinders();
    for (int i = 0; i < CRivIROCalibration::SlotCount; ++i) {
        auto* cloud = new CObjPtCloud;
        sim.ToCloud(grids[static_cast<size_t>(i)], *cloud);
        // The slots are filled by hand, cloud and cylinder of the same index together, because the
        // refit needs both. The cylinder's radius is then overwritten to play the part of a freely
        // fitted one.
        calibration.clouds[static_cast<size_t>(i)] = cloud;
        calibration.cylinders[static_cast<size_t>(i)] = ideal[static_cast<size_t>(i)];
        ideal[static_cast<size_t>(i)]->SetRadius(freeRadii[i]);
    }
    ASSERT_EQ(calibration.RefitWithMeanRadius(), 0);
    for (int i = 0; i < CRivIROCalibration::SlotCount; ++i)
        EXPECT_FLOAT_EQ(calibration.GetCylinder(i)->GetRadius(), 5.3f) << i;
    EXPECT_TRUE(t.LogText().find("R1 = 5.000000\nR2 = 5.200000\nR3 = 5.400000\nR4 = 5.600000\n") != std::string::npos);
    EXPECT_TRUE(t.LogText().find("Mittelwert = 5.300000\n\n") != std::string::npos);
}

// ---- the dialog's import of one slot ----------------------------------------

TEST_F(VelkorXYCalibration, ImportingAScanFitsItOpensTheCompareToolAndReplacesTheSlot)
{
    const std::vector<fs::path> paths = sim.WriteXYCalibrationScans(folder, 4.0f);
    CRivIROCalibration calibration;
    ASSERT_EQ(calibration.ImportCalibrationScan(paths[0].string(), 0), 0);
    CObjPtCloud* first = calibration.GetCloud(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "X1");
    ASSERT_NE(calibration.GetCylinder(0), nullptr);
    EXPECT_FLOAT_EQ(calibration.GetCylinder(0)->GetRadius(), 5.333f);
    CComparePointSTLDlg* tool = calibration.GetCompareTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(t.views.Current(), tool);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{first});
    EXPECT_EQ(tool->GetNominalList(), std::vector<CORVAObject*>{calibration.GetCylinder(0)});
    // These are the settings the import gives the compare tool: scan against fitted cylinder, a
    // search radius of 0.2, and the nominal cylinder visible.
    EXPECT_FLOAT_EQ(tool->GetSearchRadius(), 0.2f);
    EXPECT_EQ(tool->GetPointSize(), 1);
    EXPECT_EQ(tool->GetHideNominal(), 0);
    // Neither the cloud nor the cylinder joins the document.
    EXPECT_EQ(CountObjects(t.doc), 0);

    // The same slot again: the previous tool closes, the slot takes the new scan.
    ASSERT_EQ(calibration.ImportCalibrationScan(paths[1].string(), 0), 0);
    EXPECT_EQ(calibration.GetCloud(0)->GetName(), "X2");
    EXPECT_NE(calibration.GetCompareTool(), nullptr);
    EXPECT_EQ(t.views.Current(), calibration.GetCompareTool());

    // A file that is not there: no message, the slot empty, the tool closed.
    EXPECT_EQ(calibration.ImportCalibrationScan((folder / "missing.dat").string(), 0), -1);
    EXPECT_EQ(calibration.GetCloud(0), nullptr);
    EXPECT_EQ(calibration.GetCylinder(0), nullptr);
    EXPECT_EQ(t.views.Current(), nullptr);
    EXPECT_TRUE(t.services.ui.Messages().empty());
    // No slot outside 0 .. 5.
    EXPECT_EQ(calibration.ImportCalibrationScan(paths[0].string(), 6), -1);
    EXPECT_EQ(calibration.ImportCalibrationScan(paths[0].string(), -1), -1);
}

TEST_F(VelkorXYCalibration, CalibrateWithoutSixFittedCylindersChangesNothing)
{
    const std::vector<fs::path> paths = sim.WriteXYCalibrationScans(folder, 4.0f);
    CRivIROCalibration calibration;
    // Fills slots 0 to 4 and leaves slot 5, Y3, without a cylinder.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(calibration.ImportCalibrationScan(paths[static_cast<size_t>(i)].string(), i), 0);
    GetVelkorCalibration() = Sentinel();
    t.services.ui.ExpectMessage("Kalibration fehlgeschlagen");
    EXPECT_EQ(calibration.Calibrate(), -1);
    EXPECT_TRUE(t.services.ui.Done());
    ASSERT_EQ(t.services.ui.Messages().size(), 1u);
    EXPECT_EQ(t.services.ui.Messages().back(), "Kalibration fehlgeschlagen");
    EXPECT_TRUE(SameXY(GetVelkorCalibration(), Sentinel()));
    EXPECT_EQ(CountObjects(t.doc), 0);

    // The same object goes on from its failed attempt. Adding the one missing scan is enough,
    // which shows that the failure left the other five slots as they were.
    ASSERT_EQ(calibration.ImportCalibrationScan(paths[5].string(), 5), 0);
    EXPECT_EQ(calibration.Calibrate(), 0);
    // The compare tool showed Y3's cylinder, which Calibrate deletes: it is closed first.
    EXPECT_EQ(calibration.GetCompareTool(), nullptr);
    EXPECT_EQ(t.views.Current(), nullptr);
    EXPECT_EQ(CountObjects(t.doc), 7);
    ExpectRecordNearTruth(GetVelkorCalibration(), 0.01f, 0.05f);
}

// ---- the dialog's walk, headless -------------------------------------------

TEST_F(VelkorXYCalibration, TheDialogKeepsWeiterOffUntilALoadSucceedsAndCancelEndsIt)
{
    const std::vector<fs::path> paths = sim.WriteXYCalibrationScans(folder, 4.0f);
    const fs::path empty = folder / "empty.dat";
    {
        std::ofstream out(empty);
        for (int i = 0; i < setup.height * setup.width; ++i)
            out << "0 ";
    }
    GetVelkorCalibration() = Sentinel();
    // Creating the dialog marks the document as busy, and the cancel at the end has to take that
    // back. The test uses neither dlg nor window after the cancel.
    auto* dlg = new CRivIROCalibrationDlg(nullptr);
    ASSERT_TRUE(dlg->Create(CRivIROCalibrationDlg::IDD));
    CToolWindow* window = dlg->GetWindow();
    EXPECT_EQ(t.doc.m_nBusy, 1);
    EXPECT_EQ(window->GetItemText(CRivIROCalibrationDlg::IDC_DESCRIPTION), CRivIROCalibration::DataSetDescriptions[0]);
    EXPECT_EQ(dlg->LoadTitle(), "Import Kalibrations-Scan 0");

    // A scan that cannot be fitted: the message, and the buttons stay.
    t.services.ui.ExpectMessage("Fitting fehlgeschlagen");
    EXPECT_EQ(dlg->LoadFile(empty.string()), -1);
    EXPECT_TRUE(t.services.ui.Done());
    EXPECT_FALSE(window->IsControlEnabled(CRivIROCalibrationDlg::IDC_NEXT));
    EXPECT_FALSE(window->IsControlEnabled(CRivIROCalibrationDlg::IDC_CALIBRATE));

    for (int i = 0; i < CRivIROCalibration::SlotCount; ++i) {
        ASSERT_EQ(dlg->LoadFile(paths[static_cast<size_t>(i)].string()), 0);
        // Going on is possible after each of the first five loads, calibrating after the sixth.
        // The click on IDC_NEXT in the last round must have no effect, as the index checked after
        // the loop shows.
        EXPECT_EQ(window->IsControlEnabled(CRivIROCalibrationDlg::IDC_NEXT), i < 5);
        EXPECT_EQ(window->IsControlEnabled(CRivIROCalibrationDlg::IDC_CALIBRATE), i == 5);
        dlg->OnCommand(CRivIROCalibrationDlg::IDC_NEXT, NotifyClicked);
    }
    // Nothing after the last data set.
    EXPECT_EQ(dlg->GetCurrentIndex(), 5);
    EXPECT_EQ(dlg->LoadTitle(), "Import Kalibrations-Scan 5");

    dlg->OnCommand(CRivIROCalibrationDlg::IDC_CANCEL, NotifyClicked);
    EXPECT_EQ(t.doc.m_nBusy, 0);
    EXPECT_EQ(t.views.Current(), nullptr);
    EXPECT_EQ(CountObjects(t.doc), 0);
    EXPECT_TRUE(SameXY(GetVelkorCalibration(), Sentinel()));
}

// ---- validation by simulation ------------------------------------------------

std::vector<std::string> Rows(const std::string& table)
{
    std::vector<std::string> rows;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

// Splits a row at the tabs into number, angle, shift, radius, maximum and average, as the heading
// in the log names them; index 4 is the maximum and index 5 the average.
std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string f; std::getline(in, f, '\t');)
        fields.push_back(f);
    return fields;
}

TEST_F(VelkorXYCalibration, TheCylinderErrorValidationStartsAtZeroAndRepeatsItself)
{
    // Switched off beforehand, so that finding it on after the validation shows that the
    // validation itself ends by switching logging on.
    GetMonitor()->m_bLogging = false;
    std::vector<std::string> first;
    {
        CRivIROCalibration calibration;
        calibration.ValidateByCylinderErrors();
        first = calibration.GetValidationTables();
    }
    EXPECT_TRUE(GetMonitor()->m_bLogging);
    ASSERT_EQ(first.size(), 3u);
    for (const std::string& table : first) {
        const std::vector<std::string> rows = Rows(table);
        ASSERT_EQ(rows.size(), 11u);
        // The first row has no errors applied, so any deviation in it would come from the
        // calculation itself. The last row has the largest errors, 0.5 in angle and 0.1 in shift
        // and radius.
        EXPECT_EQ(rows[0], "1\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000");
        EXPECT_EQ(rows[10].rfind("11\t0.5000\t0.1000\t0.1000\t", 0), 0u) << rows[10];
        // Larger errors give larger deviations.
        EXPECT_GT(std::stof(Fields(rows[10])[4]), std::stof(Fields(rows[1])[4]));
        EXPECT_GE(std::stof(Fields(rows[10])[4]), std::stof(Fields(rows[10])[5]));
    }
    const std::string log = t.LogText();
    EXPECT_NE(log.find("*** XY Validierung ***\nAnzahl Simulationen: 1000\nAbstand 0-0 --> 1-0:\n"
                       "Nr\tWinkel\tShift\tRadius\tmax\tavg\n1\t0.0000"),
              std::string::npos);
    EXPECT_NE(log.find("\nAbstand 0-0 --> 0-0 oben:\n"), std::string::npos);
    // Nothing of the simulations reached the log.
    EXPECT_EQ(log.find("Soll = "), std::string::npos);
    EXPECT_EQ(GetVelkorCalibration().xyValid, 1);

    CRivIROCalibration again;
    again.ValidateByCylinderErrors();
    // The tables are compared as text, so the simulated errors must come out the same for a new
    // object, whatever ran before it.
    EXPECT_EQ(again.GetValidationTables(), first);
}

TEST_F(VelkorXYCalibration, TheHeightErrorValidationMovesOnlyHeights)
{
    CRivIROCalibration calibration;
    calibration.ValidateByHeightErrors();
    const std::vector<std::string>& tables = calibration.GetValidationTables();
    ASSERT_EQ(tables.size(), 4u);
    for (const std::string& table : tables) {
        const std::vector<std::string> rows = Rows(table);
        ASSERT_EQ(rows.size(), 11u);
        EXPECT_EQ(rows[0], "1\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000");
        for (size_t f = 0; f < rows.size(); ++f) {
            const std::vector<std::string> fields = Fields(rows[f]);
            ASSERT_EQ(fields.size(), 6u);
            EXPECT_EQ(fields[0], std::to_string(f + 1));
            // The angle and radius columns stay at zero in every row, since this validation
            // disturbs heights alone; the error applied is in the shift column, which reaches 0.1
            // in the last row.
            EXPECT_EQ(fields[1], "0.0000");
            EXPECT_EQ(fields[3], "0.0000");
        }
        EXPECT_EQ(Fields(rows[10])[2], "0.1000");
        EXPECT_GT(std::stof(Fields(rows[10])[4]), 0.0f);
    }
    EXPECT_NE(t.LogText().find("\nWinkel Kamera Verschieberichtung [°]:\nNr\t"), std::string::npos);
}

}   // namespace
