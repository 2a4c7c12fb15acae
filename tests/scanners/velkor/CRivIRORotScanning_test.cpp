// Rotary Velkor scans: the turn about the calibrated axis and its camera-left
// 4x4 form, scans of the simulated rotary table turned back onto each other,
// file numbers and the bulk import's angles, generated and moved scans, and
// the rotary-scan data dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "platform/DialogModel.h"
#include "scanners/velkor/CRivIROBuildRotDataDlg.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/CRivIROImport.h"
#include "scanners/velkor/CRivIRORotScanning.h"
#include "scanners/velkor/VelkorScanFixture.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::VelkorCylinder;
using orvena::test::VelkorGrid;
using orvena::test::VelkorSimulator;

constexpr float Pi = 3.1415927f;

// The helpers build their expected geometry from the simulator (`sim.Rotation`) and the record
// `truth`, not from `rotary`. A test that compares the two therefore sets one computation against
// another; an expectation made with `ComputeRotation` would repeat that method's own errors.
class RotaryScanTest : public orvena::test::VelkorScanFixture {
protected:
    // out = R·p + t; out may be p.
    static void Apply(const float* R, const float* t, const float* p, float* out)
    {
        // The result is gathered in `q` first because `out` may be `p`: writing row 0 straight to
        // `out` would change p[0] before rows 1 and 2 read it. `TurnedCylinder` calls it in place
        // this way.
        float q[3];
        for (int r = 0; r < 3; ++r)
            q[r] = R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + t[r];
        std::copy(q, q + 3, out);
    }
    static const float* RotDir(const VelkorCalibrationData& record)
    {
        // The buffer is static, so the returned pointer outlives the call, but all calls share it:
        // a second call with another record would overwrite the direction an earlier caller still
        // holds. The axis is the third column of the row-major matrix, elements 2, 5 and 8.
        static float d[3];
        for (int r = 0; r < 3; ++r)
            d[r] = record.RotMatrix[3 * r + 2];
        return d;
    }
    // The rotary scan at `angle` degrees of the calibration cylinder, as the
    // reader makes it (exact heights when asked).
    CObjPtCloud RotaryCloud(int angle, bool exact = false) const
    {
        CObjPtCloud cloud;
        sim.ToCloud(sim.RotaryOfCylinder(sim.RotaryCalibrationCylinder(), angle), cloud, exact);
        return cloud;
    }
    // The cylinder of the scan at `angle` in camera coordinates.
    VelkorCylinder TurnedCylinder(int angle) const
    {
        VelkorCylinder c = sim.RotaryCalibrationCylinder();
        float R[9], t[3];
        // The angle is negated because a scan taken at `angle` shows the cylinder turned the
        // opposite way in camera coordinates. `RotateCloud` with the positive angle then brings it
        // back to the pose at 0; for 90 the cylinder is turned by −π/2 here and by +π/2 in the
        // test.
        sim.Rotation(-static_cast<float>(angle) * Pi / 180.0f, R, t);
        Apply(R, t, c.base, c.base);
        Apply(R, t, c.top, c.top);
        return c;
    }

    // The largest height of the points above or below the surface, along
    // the surface's own z (its frame p = R·s + t undone).
    static float LargestSurfaceError(const CObjPtCloud& cloud, const orvena::test::VelkorSurface& surface)
    {
        // An empty cloud would return 0 and look like a perfect match, so callers assert a minimum
        // number of points first.
        float worst = 0.0f;
        for (const CORVAPt& point : cloud.m_vPoints) {
            const float d[3] = {point.x - surface.t[0], point.y - surface.t[1], point.z - surface.t[2]};
            float q[3];
            // R is stored row by row, so elements c, 3 + c and 6 + c form column c. The sum is the
            // transposed matrix times d, which for a rotation is the inverse turn.
            for (int c = 0; c < 3; ++c)
                q[c] = surface.R[c] * d[0] + surface.R[3 + c] * d[1] + surface.R[6 + c] * d[2];
            worst = std::max(worst, std::abs(q[2] - surface.HeightAt(q[0], q[1])));
        }
        return worst;
    }

    // GoogleTest builds a new fixture object for each test, so this member starts fresh every
    // time. The calibration it works with is the shared record from `GetVelkorCalibration()`,
    // which tests edit directly.
    CRivIRORotScanning rotary;
};

TEST_F(RotaryScanTest, TurnAboutTheCalibratedAxis)
{
    // 0 and 2π must both come out as the identity. At π the sine vanishes, so the matrix is
    // symmetric and rests on its cosine terms alone.
    const float angles[] = {0.0f, 0.3f, Pi / 4, -1.2f, Pi, 2.0f * Pi};
    const float* axis = RotDir(truth);
    for (const float a : angles) {
        SCOPED_TRACE(a);
        float R[9], t[3], Rs[9], ts[3];
        rotary.ComputeRotation(a, R, t);
        sim.Rotation(a, Rs, ts);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(R[k], Rs[k], 2e-6);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t[k], ts[k], 2e-5);
        // The axis and its points stay; the turn is by a.
        float o[3], d[3];
        Apply(R, t, truth.RotOrigin, o);
        // A second point on the axis is needed: keeping only `RotOrigin` in place would allow a
        // turn about any line through it. At a distance of 20, an error in the direction shows up
        // 20 times larger, and the tolerance below is wider to match.
        const float far[3] = {truth.RotOrigin[0] + 20 * axis[0], truth.RotOrigin[1] + 20 * axis[1],
                              truth.RotOrigin[2] + 20 * axis[2]};
        Apply(R, t, far, d);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(o[k], truth.RotOrigin[k], 2e-5);
            EXPECT_NEAR(d[k], far[k], 5e-5);
        }
        // The trace of a rotation is 1 + 2·cos a, so this recovers the cosine; for π/4 the trace
        // is 2.41421 and the result 0.70711. It can't tell a from −a; the sense of the turn is
        // covered by the comparison with the simulator above.
        EXPECT_NEAR((R[0] + R[4] + R[8] - 1.0f) / 2.0f, std::cos(a), 2e-6);
    }
    float R[9], t[3];
    rotary.ComputeRotation(0.0f, R, t);
    // The indices divisible by 4, namely 0, 4 and 8, are the diagonal of the 3x3 matrix.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(R[k], k % 4 == 0 ? 1.0f : 0.0f, 1e-6);
    // The record's flag plays no part.
    GetVelkorCalibration().rotValid = 0;
    float R2[9], t2[3];
    rotary.ComputeRotation(0.7f, R2, t2);
    rotary.ComputeRotation(0.0f, R, t);
    // Had the cleared flag reduced the turn to the identity, this element would be exactly 1.
    EXPECT_NE(R2[0], 1.0f);
}

TEST_F(RotaryScanTest, CameraLeftMatrixMovesMirroredPointsTheSameWay)
{
    float m[16];
    // The marker value makes any write visible: without a valid calibration the call must return
    // -1 and leave all sixteen elements as they were.
    std::fill(m, m + 16, 7.0f);
    GetVelkorCalibration().rotValid = 0;
    EXPECT_EQ(rotary.GetRotationMatrix4x4(0.5f, m), -1);
    EXPECT_TRUE(std::all_of(m, m + 16, [](float v) { return v == 7.0f; }));

    GetVelkorCalibration().rotValid = 1;
    ASSERT_EQ(rotary.GetRotationMatrix4x4(0.5f, m), 0);
    float R[9], t[3];
    rotary.ComputeRotation(0.5f, R, t);
    // m, column by column, takes L·p to L·(R·p + t) with L: (x, y, z) -> (−y, −x, z).
    const float p[3] = {-4.0f, -7.5f, 12.0f};
    float q[3];
    Apply(R, t, p, q);
    // With the numbers above, lp is (7.5, 4, 12, 1). The same mapping is applied to the turned
    // point, so both sides of the comparison are in camera-left coordinates.
    const float lp[4] = {-p[1], -p[0], p[2], 1.0f}, lq[3] = {-q[1], -q[0], q[2]};
    for (int r = 0; r < 3; ++r) {
        // Element (r, c) sits at m[4 * c + r], so the translation is in elements 12 to 14. Reading
        // the array row by row would apply the transposed turn and lose the translation.
        const float v = m[r] * lp[0] + m[4 + r] * lp[1] + m[8 + r] * lp[2] + m[12 + r] * lp[3];
        EXPECT_NEAR(v, lq[r], 2e-5) << r;
    }
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[7], 0.0f);
    EXPECT_EQ(m[11], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    // L swaps x and y and negates both, and is its own inverse. The matrix is therefore L·R·L,
    // whose first element is R[4] with the two signs cancelling, and the translation is L·t, which
    // starts with −t[1]. Values are only moved or negated, so exact equality holds.
    EXPECT_EQ(m[0], R[4]);
    EXPECT_EQ(m[12], -t[1]);
}

// Every rotary scan turned back by its own angle lies on the cylinder of the
// scan at 0: the simulator and the transform agree.
TEST_F(RotaryScanTest, ScansTurnedBackByTheirAnglesMeetTheScanAtZero)
{
    const VelkorCylinder atZero = sim.RotaryCalibrationCylinder();
    for (int angle = 0; angle < 360; angle += 45) {
        SCOPED_TRACE(angle);
        CObjPtCloud cloud = RotaryCloud(angle, true);
        // The code below indexes point 0, and a radial check over few or no points would prove
        // little, so the test stops here if the scan is too small.
        ASSERT_GT(cloud.GetNumPoints(), 1000);
        // The scan is checked in its turned pose before it is moved. If this fails the simulator
        // is at odds with itself; if only the later check against `atZero` fails, the fault lies
        // in `RotateCloud`.
        EXPECT_LT(LargestRadialError(cloud, TurnedCylinder(angle)), 2e-4f);
        const float normal[3] = {0.0f, 0.0f, 1.0f};
        cloud.m_vPoints[0].nx = normal[0];
        // The tag is a marker: turning a cloud may rewrite coordinates but must carry the other
        // data of a point along.
        cloud.m_vPoints[0].tag = 5;
        rotary.RotateCloud(cloud, static_cast<float>(angle) * Pi / 180.0f);
        EXPECT_LT(LargestRadialError(cloud, atZero), 3e-4f);
        EXPECT_EQ(cloud.m_vPoints[0].tag, 5);
    }
    CObjCylinder cylinder(-1);
    const VelkorCylinder turned = TurnedCylinder(90);
    cylinder.SetBaseCenter(turned.base[0], turned.base[1], turned.base[2]);
    cylinder.SetTopCenter(turned.top[0], turned.top[1], turned.top[2]);
    rotary.RotateCylinder(cylinder, Pi / 2);
    float b[3];
    cylinder.GetBaseCenter(b[0], b[1], b[2]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(b[k], atZero.base[k], 1e-4);
}

TEST_F(RotaryScanTest, RotateAllCloudsTurnsEachByItsCodeOnlyWhenCalibrated)
{
    // The scan angle in whole degrees travels in `m_nScanGridSize`, and `RotateAllClouds` reads it
    // from there. A cloud with the wrong code would be turned to the wrong place.
    for (const int angle : {0, 135, 270}) {
        auto* cloud = new CObjPtCloud(RotaryCloud(angle, true));
        cloud->m_nScanGridSize = angle;
        doc.AddObject(nullptr, cloud, 0);
    }
    auto* cylinder = new CObjCylinder(-1);
    cylinder->SetBaseCenter(1, 2, 3);
    doc.AddObject(nullptr, cylinder, 0);

    GetVelkorCalibration().rotValid = 0;
    // The cloud at 135 is the witness, because the one at 0 would stay put even if the turn were
    // carried out.
    const float before = dynamic_cast<CObjPtCloud*>(Objects()[1])->m_vPoints[0].x;
    rotary.RotateAllClouds();
    EXPECT_EQ(dynamic_cast<CObjPtCloud*>(Objects()[1])->m_vPoints[0].x, before);

    GetVelkorCalibration().rotValid = 1;
    rotary.RotateAllClouds();
    const VelkorCylinder atZero = sim.RotaryCalibrationCylinder();
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(LargestRadialError(*dynamic_cast<CObjPtCloud*>(Objects()[k]), atZero), 3e-4f) << k;
    float b[3];
    // Objects that are not clouds stay where they are, so the base still has the x it was given.
    cylinder->GetBaseCenter(b[0], b[1], b[2]);
    EXPECT_EQ(b[0], 1.0f);
}

TEST_F(RotaryScanTest, FileNumbers)
{
    struct Case {
        const char* path;
        int number;
    };
    // The number is decimal despite leading zeros (045 is 45), and both kinds of path separator
    // are accepted. -1 means that no number was found and so differs from a real 0, as in r0.dat.
    // It is not simply the last group of digits: 1_5.dat gives 1, while scan_5.dat gives 5.
    const Case cases[] = {
        {"RangeRaw045.dat", 45},
        {"C:\\scans\\RangeRaw315.dat", 315},
        {"/s/scan_12.dat", 12},
        {"scan_5.dat", 5},
        {"scanA.dat", -1},
        {"7.dat", 7},
        {"ab.dat", -1},
        {".dat", -1},
        {"x", -1},
        {"", -1},
        {"1_5.dat", 1},
        {"r0.dat", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRivIRORotScanning::GetFileNumber(c.path), c.number) << c.path;
}

TEST_F(RotaryScanTest, AnglesRoundHalfUpToWholeDegrees)
{
    EXPECT_EQ(CRivIRORotScanning::AngleToScanCode(44.5f * Pi / 180.0f), 45);
    EXPECT_EQ(CRivIRORotScanning::AngleToScanCode(44.4f * Pi / 180.0f), 44);
    EXPECT_EQ(CRivIRORotScanning::AngleToScanCode(0.0f), 0);
    for (int n : {3, 6, 8}) {
        for (int i = 0; i < n; ++i) {
            const float angle = static_cast<float>(i) * 2.0f * Pi / static_cast<float>(n);
            // 3, 6 and 8 all divide 360, so the integer division is exact: for n = 8 and i = 3 the
            // angle is 2.3562 and the code 135. Plain truncation could yield 134 whenever the
            // float product lands just under the whole degree.
            EXPECT_EQ(CRivIRORotScanning::AngleToScanCode(angle), 360 * i / n) << n << " " << i;
        }
    }
    EXPECT_FLOAT_EQ(CRivIRORotScanning::ScanCodeToAngle(180), Pi);
}

TEST_F(RotaryScanTest, BulkImportOrdersByFileNumberAndSpreadsTheAngles)
{
    // One simulated scan is written once and copied under every name, since only names, order and
    // codes matter here, not the points.
    const std::string grid = VelkorSimulator::WriteDat(sim.RotaryOfCylinder(sim.RotaryCalibrationCylinder(), 0),
                                                       files.Path() / "grid.dat")
                                 .string();
    auto copyAs = [&](const std::string& name) {
        const std::filesystem::path path = files.Path() / name;
        std::filesystem::copy_file(grid, path, std::filesystem::copy_options::overwrite_existing);
        return path.string();
    };
    // 1, 10 and 2 go 1, 2, 10; the unnumbered ones first, in their order.
    const std::vector<std::string> paths = {copyAs("s1.dat"), copyAs("zz.dat"), copyAs("s10.dat"), copyAs("s2.dat"),
                                            copyAs("aa.dat")};
    log.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>(paths.begin(), paths.end()));
    // The data path is reset before the import, so the folder found in it afterwards must have
    // been stored by the import.
    files.SetDataPath("");
    rotary.ImportScansBulk();
    EXPECT_TRUE(log.services.ui.FileDialogsDone());
    const std::vector<CORVAObject*> added = Objects();
    ASSERT_EQ(added.size(), 5u);
    const char* names[] = {"zz", "aa", "s1", "s2", "s10"};
    // Codes come from the position in the sorted list, not from the file number: five files give
    // steps of 360 / 5 = 72, so s1 in third place gets 2 · 72 = 144.
    const int codes[] = {0, 72, 144, 216, 288};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(added[k]->GetName(), names[k]);
        EXPECT_EQ(added[k]->m_nScanGridSize, codes[k]);
        EXPECT_EQ(added[k]->GetStatus(), "Gescannt");
    }
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(files.GetDataPath(), files.Path().string());

    doc.OnClearAll();
    // The return value is the number of scans added. The three files are handed over as 1, 10, 2
    // and are sorted here too, so s10 ends up last with 2 · 120 = 240.
    EXPECT_EQ(rotary.ImportScanFiles({paths[0], paths[2], paths[3]}), 3);
    EXPECT_EQ(Objects()[0]->m_nScanGridSize, 0);
    EXPECT_EQ(Objects()[1]->m_nScanGridSize, 120);
    EXPECT_EQ(Objects()[2]->GetName(), "s10");
    EXPECT_EQ(Objects()[2]->m_nScanGridSize, 240);

    doc.OnClearAll();
    EXPECT_EQ(rotary.ImportScanFiles({paths[1]}), 1);
    EXPECT_EQ(Objects()[0]->m_nScanGridSize, 0);
    // An unreadable file is left out; the others keep their places.
    doc.OnClearAll();
    // No s3.dat was ever written, so reading it fails. The result counts the scans that were
    // imported, not the paths passed in.
    EXPECT_EQ(rotary.ImportScanFiles({paths[0], (files.Path() / "s3.dat").string()}), 1);
    EXPECT_EQ(Objects()[0]->m_nScanGridSize, 0);
}

TEST_F(RotaryScanTest, DialogDrawsItsDriftsFromTheRange)
{
    CRivIROBuildRotDataDlg dialog;
    EXPECT_EQ(dialog.cameraMovement, 0.0f);
    // With the range left at its default, drawing must leave all drifts at 0 in spite of the seed.
    dialog.DrawZDrifts(12345);
    EXPECT_TRUE(std::all_of(std::begin(dialog.zDrift), std::end(dialog.zDrift), [](int v) { return v == 0; }));
    dialog.randomRange = 10;
    // The set is sorted, so its first and last elements are the extremes, and ten distinct whole
    // numbers from -4 to 5 mean that none is missing. The window for a range of 10 is lopsided: it
    // has one more positive value than negative. The seeds are fixed, so the outcome is
    // repeatable.
    std::set<int> seen;
    for (int seed = 0; seed < 200; ++seed) {
        dialog.DrawZDrifts(seed);
        seen.insert(std::begin(dialog.zDrift), std::end(dialog.zDrift));
    }
    EXPECT_EQ(*seen.begin(), -4);
    EXPECT_EQ(*seen.rbegin(), 5);
    EXPECT_EQ(seen.size(), 10u);
}

TEST_F(RotaryScanTest, DialogShowsTheDrawnDriftsAndTakesAnswersOnlyOnOk)
{
    CRivIROBuildRotDataDlg dialog;
    dialog.cameraMovement = 5.0f;
    dialog.randomRange = 10;
    // The callback plays the user: it sees the filled-in fields, and its return value stands for
    // OK (true) or Cancel (false). It has to be queued before `DoModal` runs.
    log.services.ui.ExpectDialog(CRivIROBuildRotDataDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Build Rotationscan Data");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CRivIROBuildRotDataDlg::IDC_CAMERA_MOVEMENT)), 5.0f);
        EXPECT_EQ(m.Field(1354).label, "Z-Drift for Scan 8:");
        for (const int id : CRivIROBuildRotDataDlg::IDC_Z_DRIFT) {
            EXPECT_GE(m.GetInt(id), -4);
            EXPECT_LE(m.GetInt(id), 5);
        }
        return false;
    });
    EXPECT_FALSE(dialog.DoModal());
    // The drawn numbers were only shown in the fields; after Cancel the member still has its old
    // value.
    EXPECT_EQ(dialog.zDrift[0], 0);

    log.services.ui.ExpectDialog(CRivIROBuildRotDataDlg::IDD, [](DialogModel& m) {
        m.SetFloat(CRivIROBuildRotDataDlg::IDC_CAMERA_MOVEMENT, 2.5);
        // Field 1349 belongs to zDrift[2], as the check below shows. The value -30 lies outside
        // the drawn window of -4 to 5, so typed drifts are not limited by the random range.
        m.SetInt(1349, -30);
        return true;
    });
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_FLOAT_EQ(dialog.cameraMovement, 2.5f);
    EXPECT_EQ(dialog.zDrift[2], -30);
    EXPECT_TRUE(log.services.ui.Done());
}

TEST_F(RotaryScanTest, MoveScansShiftsTheFirstEightCloudsByTheirDrifts)
{
    // A code of 315 is accepted and kept, while 316 and -1 are replaced by 45 times the cloud's
    // position: 45 for the second cloud and 90 for the third.
    const int codes[] = {315, 316, -1};
    for (const int code : codes) {
        auto* cloud = new CObjPtCloud(RotaryCloud(0));
        cloud->m_nScanGridSize = code;
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName("Scan " + std::to_string(code));
    }
    auto* cylinder = new CObjCylinder(-1);
    doc.AddObject(nullptr, cylinder, 0);
    const CObjPtCloud original = RotaryCloud(0);
    // Drifts are whole thousandths of the unit used for the camera move. With a move of 1.0 the
    // first three clouds shift along v by 0.1 − 1 = −0.9, −0.2 − 1 = −1.2 and 0.3 − 1 = −0.7.
    const int32_t drifts[8] = {100, -200, 300, 0, 0, 0, 0, 0};
    rotary.MoveScansWith(1.0f, drifts);

    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Move Scans");
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 4u);
    // The cylinder was added last but now comes first: the clouds are replaced by moved ones
    // placed after it, which keep the old names. Pointers to the clouds from before the move must
    // not be used any more.
    EXPECT_EQ(objects[0], cylinder);
    float v[3];
    rotary.CameraMoveDirection(v);
    const int expectedCodes[] = {315, 45, 90};
    for (int k = 0; k < 3; ++k) {
        auto* moved = dynamic_cast<CObjPtCloud*>(objects[k + 1]);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->GetStatus(), "Moved");
        EXPECT_EQ(moved->GetName(), "Scan " + std::to_string(codes[k]));
        EXPECT_EQ(moved->m_nScanGridSize, expectedCodes[k]);
        ASSERT_EQ(moved->GetNumPoints(), original.GetNumPoints());
        const float shift = drifts[k] / 1000.0f - 1.0f;
        const CORVAPt &a = moved->m_vPoints[7], &b = original.m_vPoints[7];
        EXPECT_NEAR(a.x, b.x + shift * v[0], 1e-5);
        EXPECT_NEAR(a.z, b.z + shift * v[2], 1e-5);
        EXPECT_EQ(a.tag, 0);
    }
}

// Generated scans stand where the rotary table would have put the cylinder;
// their drifts move them along the camera direction, and nothing is built
// from a cylinder that could not be fitted.
TEST_F(RotaryScanTest, GeneratedScansStandWhereTheTableWouldPutThem)
{
    auto* source = new CObjPtCloud(RotaryCloud(0, true));
    doc.AddObject(nullptr, source, 0);
    source->SetName("Source");
    source->SetStatus("Gescannt");
    source->m_nScanGridSize = 17;
    const int32_t none[8] = {};
    // The source becomes the scan at 0, so its earlier code 17 is overwritten, and seven turned
    // copies at steps of 45 degrees follow it in the document.
    ASSERT_EQ(rotary.GenerateRotaryScansWith(*source, 0.0f, none), 0);
    std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_EQ(source->m_nScanGridSize, 0);
    std::vector<CObjPtCloud> still;
    for (int k = 1; k < 8; ++k) {
        SCOPED_TRACE(k);
        auto* copy = dynamic_cast<CObjPtCloud*>(objects[k]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_nScanGridSize, 45 * k);
        EXPECT_EQ(copy->GetStatus(), "Generated " + std::to_string(45 * k));
        EXPECT_EQ(copy->GetName(), "Source");
        // Each copy forms a mosaic of its own instead of sharing the index of the source.
        EXPECT_EQ(copy->GetMosaicIndex(), copy->GetId());
        // The fit's radius (5.45 against the cylinder's 5.473) leaves its
        // axis a little off; the copies inherit that, nothing more.
        EXPECT_LT(LargestRadialError(*copy, TurnedCylinder(45 * k)), 0.06f);
        // The clouds are stored by value because the document is cleared before the second run,
        // which is measured against them.
        still.push_back(*copy);
    }
    EXPECT_TRUE(log.Contains("Camera move = 0.000000\nCloud 1, angle 45\xC2\xB0, z-drift = 0.000000\n"));
    EXPECT_TRUE(log.Contains("Cloud 7, angle 315\xC2\xB0, z-drift = 0.000000\n"));

    doc.OnClearAll();
    source = new CObjPtCloud(RotaryCloud(0, true));
    doc.AddObject(nullptr, source, 0);
    const int32_t drifts[8] = {40, -15, 0, 250, 0, 0, 0, 1000};
    ASSERT_EQ(rotary.GenerateRotaryScansWith(*source, 2.0f, drifts), 0);
    objects = Objects();
    float v[3];
    rotary.CameraMoveDirection(v);
    const CObjPtCloud original = RotaryCloud(0, true);
    // Drift 0 belongs to the source, which is itself moved in place by 0.04 − 2 = −1.96 along v.
    EXPECT_NEAR(source->m_vPoints[3].z, original.m_vPoints[3].z + (0.04f - 2.0f) * v[2], 1e-5);
    for (int k = 1; k < 8; ++k) {
        const auto* copy = dynamic_cast<CObjPtCloud*>(objects[k]);
        const float shift = drifts[k] / 1000.0f - 2.0f;
        for (const int i : {0, 500, 999}) {
            // The shift is the same camera direction for every angle, so it is applied after the
            // turn; applied before, it would be turned along with the points. `still` starts with
            // copy 1, hence k - 1. For k = 3 the shift is 0.25 − 2 = −1.75.
            EXPECT_NEAR(copy->m_vPoints[i].x, still[k - 1].m_vPoints[i].x + shift * v[0], 1e-4) << k;
            EXPECT_NEAR(copy->m_vPoints[i].z, still[k - 1].m_vPoints[i].z + shift * v[2], 1e-4) << k;
        }
    }
    EXPECT_TRUE(log.Contains("Camera move = 2.000000\n"));
    EXPECT_TRUE(log.Contains("Cloud 7, angle 315\xC2\xB0, z-drift = 1.000000\n"));

    doc.OnClearAll();
    auto* few = new CObjPtCloud();
    // Three points in a line are too few to fit a cylinder. The failure has to come before any
    // change: the code stays 17 and the points stay unshifted, although the drifts passed in are
    // not zero.
    for (int k = 0; k < 3; ++k) {
        const float p[3] = {float(k), 0.0f, 1.0f};
        few->AddPoint(CORVAPt::At(p));
    }
    few->m_nScanGridSize = 17;
    doc.AddObject(nullptr, few, 0);
    log.services.ui.ExpectMessage("Fitting fehlgeschlagen");
    EXPECT_EQ(rotary.GenerateRotaryScansWith(*few, 2.0f, drifts), -1);
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(few->m_nScanGridSize, 17);
    EXPECT_EQ(few->m_vPoints[1].x, 1.0f);
    EXPECT_EQ(few->m_vPoints[1].z, 1.0f);
}

TEST_F(RotaryScanTest, GenerationAndMoveAskFirstAndCancelChangesNothing)
{
    auto* source = new CObjPtCloud(RotaryCloud(0));
    doc.AddObject(nullptr, source, 0);
    // The first run cancels the generation and the second the move; both open the same dialog with
    // the same presets.
    for (int run = 0; run < 2; ++run) {
        log.services.ui.ExpectDialog(CRivIROBuildRotDataDlg::IDD, [](DialogModel& m) {
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CRivIROBuildRotDataDlg::IDC_CAMERA_MOVEMENT)), 5.0f);
            for (const int id : CRivIROBuildRotDataDlg::IDC_Z_DRIFT)
                EXPECT_EQ(m.GetInt(id), 0);
            return false;
        });
        if (run == 0)
            rotary.GenerateRotaryScans(*source);
        else
            rotary.MoveScans();
    }
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 1);
    // The simulator gives the same cloud on every call, so a fresh one can stand for the untouched
    // source and be compared exactly.
    EXPECT_EQ(source->m_vPoints[0].z, RotaryCloud(0).m_vPoints[0].z);

    // OK with the presets: seven scans, every one 5 mm against the camera move.
    log.services.ui.ExpectDialog(CRivIROBuildRotDataDlg::IDD, [](DialogModel&) { return true; });
    rotary.GenerateRotaryScans(*source);
    EXPECT_EQ(Count(), 8);
    EXPECT_TRUE(log.Contains("Camera move = 5.000000\n"));
}

// Rotary scans of the bumpy surface (placed on the axis in its frame) turned
// back by their angles lie on the surface at angle 0; a common height error
// shifts each along v only.
TEST_F(RotaryScanTest, SimulatedSurfaceScansTurnBackOntoTheSurface)
{
    // The surface takes over the calibrated frame, with its origin 8 units along the axis. Its own
    // z is then the axis of rotation, so a turn of the table changes where its bumps are but not
    // the plane they rise from.
    orvena::test::VelkorSurface surface;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            surface.R[3 * r + c] = truth.RotMatrix[3 * r + c];
    for (int k = 0; k < 3; ++k)
        surface.t[k] = truth.RotOrigin[k] + 8.0f * RotDir(truth)[k];
    float v[3];
    rotary.CameraMoveDirection(v);
    for (const int angle : {0, 45, 180, 315}) {
        SCOPED_TRACE(angle);
        const float height = 0.02f;
        CObjPtCloud cloud;
        sim.ToCloud(sim.RotaryOfSurface(surface, angle, height), cloud, true);
        ASSERT_GT(cloud.GetNumPoints(), 15000);
        for (CORVAPt& point : cloud.m_vPoints) {
            // The height error must come off before the turn: v is given in camera coordinates,
            // and turning first would swing the shift away from it. Left in, an error of 0.02
            // would far exceed the tolerance of 3e-4.
            point.x -= height * v[0];
            point.y -= height * v[1];
            point.z -= height * v[2];
        }
        rotary.RotateCloud(cloud, static_cast<float>(angle) * Pi / 180.0f);
        EXPECT_LT(LargestSurfaceError(cloud, surface), 3e-4f);
    }

    // A table error: the scan at 90 with the table 0.5° further and the model
    // shifted lands on the surface once both are undone.
    orvena::test::VelkorTableError error;
    error.angleDeg = 0.5f;
    error.shift[0] = 0.05f;
    error.shift[2] = -0.03f;
    CObjPtCloud cloud;
    sim.ToCloud(sim.RotaryOfSurface(surface, 90, 0.0f, error), cloud, true);
    ASSERT_GT(cloud.GetNumPoints(), 15000);
    for (CORVAPt& point : cloud.m_vPoints) {
        // Only components 0 and 2 were set, so only these are taken back. As above, the shift is
        // undone first, then the full turn of 90 + 0.5 degrees.
        point.x -= error.shift[0];
        point.z -= error.shift[2];
    }
    rotary.RotateCloud(cloud, 90.5f * Pi / 180.0f);
    EXPECT_LT(LargestSurfaceError(cloud, surface), 3e-4f);
}

// The rotary calibration scans: at every table angle the cylinder fit finds
// the turned cylinder, pointing up (its z the dominant component).
TEST_F(RotaryScanTest, SimulatedRotaryCalibrationScansFitTheTurnedCylinder)
{
    const std::vector<std::filesystem::path> paths = sim.WriteRotaryCalibrationScans(files.Path());
    ASSERT_EQ(paths.size(), 8u);
    // The names pin down the order of the list, because the loop below takes file k to be the scan
    // at 45 · k degrees.
    EXPECT_EQ(paths[3].filename(), "RangeRaw135.dat");
    EXPECT_EQ(paths[7].filename(), "RangeRaw315.dat");
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        CObjCylinder fitted(-1);
        ASSERT_GT(ReadAndFit(paths[k].string(), 5.473f, fitted), 5000);
        float d[3], base[3], top[3];
        fitted.GetUnitDirection(d[0], d[1], d[2]);
        // A cylinder's axis can be described from either end. Comparing the signed z with the
        // absolute values of x and y demands both that z dominates and that it is positive.
        EXPECT_GT(d[2], std::max(std::abs(d[0]), std::abs(d[1])));
        fitted.GetBaseCenter(base[0], base[1], base[2]);
        fitted.GetTopCenter(top[0], top[1], top[2]);
        // The fit is given the cylinder's true radius of 5.473, so the limit is tighter than the
        // 0.06 allowed for generated scans, whose fit uses 5.45.
        EXPECT_LT(LargestAxisOffset(base, top, TurnedCylinder(45 * k)), 0.01f);
    }
}

}   // namespace
