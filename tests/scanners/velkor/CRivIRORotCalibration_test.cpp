// The rotation-axis calibration: the axis from ideal cylinders turned about a
// known axis (bisectors, crossing points on a circle, 135° between
// neighbours, RotOrigin at z = 0), the result objects of Calibrate, the cases
// that must fail and leave the record alone, the runs over simulated rotary
// scans (eight, eight with noise, six), the dialog import with its compare
// tool, the dialog's walk through the data sets, and the validation tables.

#include "scanners/velkor/CRivIRORotCalibration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/compare/CComparePointSTLDlg.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROImport.h"
#include "scanners/velkor/CRivIRORotCalibrationDlg.h"
#include "support/ToolTestSupport.h"
#include "support/VelkorSimulator.h"

namespace {

namespace fs = std::filesystem;
using orvena::test::ToolDocument;
using orvena::test::VelkorSimulator;
using orvena::test::VelkorSimulatorSetup;

// Turn walks over the members with a pointer taken from x, so x, y and z have to stay adjacent and
// in this order.
struct Vec {
    float x = 0, y = 0, z = 0;
};

Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(float s, const Vec& a) { return {s * a.x, s * a.y, s * a.z}; }
float Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Unit(const Vec& a) { return (1.0f / Norm(a)) * a; }

// The turn of p by `angle` (radians) about the line through o along the unit d
// (Rodrigues' formula, in double so the fixtures carry no float error).
Vec Turn(const Vec& p, const Vec& o, const Vec& d, double angle)
{
    // Everything up to the last cast stays in double, and d has to be a unit vector. A quarter
    // turn of (1, 0, 0) about z through the origin gives c = 0, s = 1, k × v = (0, 1, 0) and so
    // the result (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    const double v[3] = {p.x - o.x, p.y - o.y, p.z - o.z};
    const double k[3] = {d.x, d.y, d.z};
    const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    Vec out;
    float* o3 = &out.x;
    const float* origin = &o.x;
    for (int i = 0; i < 3; ++i)
        o3[i] = static_cast<float>(origin[i] + v[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c));
    return out;
}

Vec Base(const CObjCylinder& c)
{
    Vec v;
    c.GetBaseCenter(v.x, v.y, v.z);
    return v;
}

Vec Top(const CObjCylinder& c)
{
    Vec v;
    c.GetTopCenter(v.x, v.y, v.z);
    return v;
}

// The default radius equals the one that the fixture writes into the settings. The bounding box is
// computed last, once both ends and the radius are set.
std::unique_ptr<CObjCylinder> MakeCylinder(const Vec& base, const Vec& top, float radius = 5.473f)
{
    auto c = std::make_unique<CObjCylinder>(0);
    c->SetBaseCenter(base.x, base.y, base.z);
    c->SetTopCenter(top.x, top.y, top.z);
    c->SetRadius(radius);
    c->ComputeBoundingBox();
    return c;
}

// The axis of the fixtures and the cylinder seen at table angle 0: 2 mm off
// the axis at its foot, tilted about 23° from it.
const Vec AxisDirection = Unit({0.05f, -0.03f, 1.0f});
// The calibration reports the axis at its crossing with z = 0. Keeping z at 0 here lets the tests
// compare x and y of the two origins directly.
const Vec AxisOrigin = {-6.0f, -5.0f, 0.0f};
// From base to top the cylinder runs (6, 1, 14), so it is √233 ≈ 15.26 mm long. Turning does not
// change that, so the mean length in the Calibrate test comes to the same figure.
const Vec FirstBase = {-4.0f, -5.0f, 0.5f};
const Vec FirstTop = {2.0f, -4.0f, 14.5f};

// n cylinders as the scans at table angles 360·k/n show them: the table
// turns the model by -360·k/n about the axis.
void FillIdealSeries(CRivIRORotCalibration& calibration, int n)
{
    // The count comes first, then the slots. For n = 8 the angles go 0, -45°, -90° and on to
    // -315°, so cylinders k and k + 4 are half a turn apart.
    calibration.SetScanCount(n);
    for (int k = 0; k < n; ++k) {
        const double angle = -2.0 * M_PI * k / n;
        calibration.SetCylinder(k, MakeCylinder(Turn(FirstBase, AxisOrigin, AxisDirection, angle),
                                                Turn(FirstTop, AxisOrigin, AxisDirection, angle)));
    }
}

// Every figure of the log lines that start with `prefix` ("%f" after the
// last "= ", or else after the last ": ").
std::vector<float> LoggedValues(const std::string& log, const std::string& prefix)
{
    std::vector<float> values;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        // The last separator counts, because the labels carry numbers too: "Winkel ZylAchsDir 3 ->
        // ZylAchsDir 7 = 1.5" yields 1.5. stof reads one number and stops, so a line with three
        // figures gives just the first; a line with neither separator gives none.
        size_t at = line.rfind("= ");
        if (at == std::string::npos)
            at = line.rfind(": ");
        if (at != std::string::npos)
            values.push_back(std::stof(line.substr(at + 2)));
    }
    return values;
}

std::vector<CORVAObject*> Named(CORVADoc& doc, const std::string& name)
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() == name)
            found.push_back(o);
    return found;
}

int CountObjects(CORVADoc& doc)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ++n;
    return n;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, and the counter does so
        // for folders within one program: process 4711 gets orvena_rotcal_4711_1, then
        // orvena_rotcal_4711_2.
        m_path = fs::temp_directory_path() /
                 ("orvena_rotcal_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // Given an error_code, remove_all reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Calibration writes to one record shared by the whole program. SetUp saves it and starts each
// test from a default record, and TearDown puts the saved one back, so tests can judge success by
// rotValid and do not depend on their order.
class RotCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = GetVelkorCalibration();
        GetVelkorCalibration() = VelkorCalibrationData{};
        td.CaptureLog();
        td.app.m_Settings.m_RivIRO.m_fRotCylRad = 5.473f;
    }
    void TearDown() override
    {
        // The validation test switches logging off; without this line a failure there could
        // silence the log for later tests.
        GetMonitor()->m_bLogging = true;
        GetVelkorCalibration() = saved;
    }

    // The record's axis direction (third column of RotMatrix) and origin.
    static Vec RecordDirection()
    {
        const VelkorCalibrationData& r = GetVelkorCalibration();
        // RotMatrix is stored row by row, so its third column sits at 2, 5 and 8.
        return {r.RotMatrix[2], r.RotMatrix[5], r.RotMatrix[8]};
    }
    static Vec RecordOrigin()
    {
        const VelkorCalibrationData& r = GetVelkorCalibration();
        return {r.RotOrigin[0], r.RotOrigin[1], r.RotOrigin[2]};
    }

    VelkorCalibrationData saved;
    ToolDocument td;
};

TEST_F(RotCalibration, IdealCylindersGiveTheAxisAndACircleOfCrossingPoints)
{
    CRivIRORotCalibration calibration;
    FillIdealSeries(calibration, 8);
    float frame[9] = {};
    float origin[3] = {};
    ASSERT_EQ(calibration.ComputeRotationAxis(frame, origin), 0);

    const Vec R{frame[2], frame[5], frame[8]};
    // Comparing the vectors, not only the angle between them, also pins the sign: an axis pointing
    // the other way would give a norm of 2.
    EXPECT_NEAR(Norm(R - AxisDirection), 0.0f, 1e-5f);
    EXPECT_NEAR(origin[0], AxisOrigin.x, 1e-4f);
    EXPECT_NEAR(origin[1], AxisOrigin.y, 1e-4f);
    EXPECT_EQ(origin[2], 0.0f);
    // The frame is a rotation whose columns u, v, R are orthonormal.
    const Vec u{frame[0], frame[3], frame[6]};
    const Vec v{frame[1], frame[4], frame[7]};
    EXPECT_NEAR(Dot(u, v), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(u, R), 0.0f, 1e-6f);
    // u × v has to be R and not -R, which makes the frame right-handed; three perpendicular unit
    // columns alone could also be a reflection.
    EXPECT_NEAR(Norm(Cross(u, v) - R), 0.0f, 1e-5f);
    // R × (1, 0, 0) = (0, Rz, -Ry), so v has no x part whatever the axis is.
    EXPECT_NEAR(v.x, 0.0f, 1e-7f);   // v = R × (1, 0, 0)

    const std::string log = td.LogText();
    // 135° is the inner angle of a regular octagon, 180° - 360°/8. The loop also passes on an
    // empty list, so the count after it is needed.
    for (const float angle : LoggedValues(log, "Winkel S"))
        EXPECT_NEAR(angle, 135.0f, 0.01f);
    EXPECT_EQ(LoggedValues(log, "Winkel S").size(), 8u);
    const std::vector<float> bisectorAngles = LoggedValues(log, "Winkel ZylAchsDir");
    // Eight scans form four pairs, each of scan k and scan k + 4; the last is 3 with 7.
    ASSERT_EQ(bisectorAngles.size(), 4u);
    EXPECT_NE(log.find("Winkel ZylAchsDir 3 -> ZylAchsDir 7 = "), std::string::npos);
    EXPECT_NE(log.find("RotDir = "), std::string::npos);

    // Neighbouring crossing points are equally far apart, all on one circle
    // about the axis, in a plane through the camera origin.
    const std::vector<CORVAObject*> crossings = Named(td.doc, "Schnittpunkte");
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_EQ(crossings[0]->GetStatus(), "Berechnet");
    const auto& points = static_cast<CObjPtCloud*>(crossings[0])->m_vPoints;
    ASSERT_EQ(points.size(), 8u);
    const std::vector<float> gaps = LoggedValues(log, "Abstand Schnittpunkt");
    // Eight gaps for eight points mean that the ring is closed, with a gap from the last point
    // back to the first.
    ASSERT_EQ(gaps.size(), 8u);
    for (const float gap : gaps)
        EXPECT_NEAR(gap, gaps[0], 1e-4f);
    for (const CORVAPt& p : points) {
        const Vec s{p.x, p.y, p.z};
        // A zero dot product places the point in the plane through the camera origin that is
        // perpendicular to the axis.
        EXPECT_NEAR(Dot(s, R), 0.0f, 1e-4f);
        const Vec fromAxis = s - Vec{origin[0], origin[1], origin[2]};
        // With R of unit length, |(s - origin) × R| is the distance of s from the axis line. It is
        // held against that of point 0, so the radius of the circle itself is left open.
        EXPECT_NEAR(Norm(Cross(fromAxis, R)),
                    Norm(Cross(Vec{points[0].x, points[0].y, points[0].z} - Vec{origin[0], origin[1], origin[2]}, R)),
                    1e-4f);
    }
    // Computing the axis does not touch the record.
    EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
}

TEST_F(RotCalibration, CalibrateTurnsTheCylindersBackOntoTheFirstAndAddsTheAxisLine)
{
    for (const int n : {8, 6}) {
        SCOPED_TRACE(n);
        // Objects left from the round with eight would be found again in the round with six,
        // "Cylinder 0" for one, and spoil the counts.
        td.doc.GetObjects().DeleteAll();
        CRivIRORotCalibration calibration;
        FillIdealSeries(calibration, n);
        // The mean length has to be taken before Calibrate, because a successful run empties the
        // slots.
        float length = 0.0f;
        for (int k = 0; k < n; ++k)
            length += calibration.GetCylinder(k)->GetLength() / static_cast<float>(n);
        ASSERT_EQ(calibration.Calibrate(), 0);
        EXPECT_EQ(calibration.GetScanCount(), 0);

        const VelkorCalibrationData& record = GetVelkorCalibration();
        EXPECT_EQ(record.rotValid, 1);
        EXPECT_NEAR(Norm(RecordDirection() - AxisDirection), 0.0f, 1e-5f);
        EXPECT_EQ(record.RotOrigin[2], 0.0f);

        for (int k = 0; k < n; ++k) {
            // The name carries the table angle: for n = 6, k = 1 gives 360 / 6 = 60 and so
            // "Cylinder 60".
            const std::string name = "Cylinder " + std::to_string(360 * k / n);
            const std::vector<CORVAObject*> found = Named(td.doc, name);
            ASSERT_EQ(found.size(), 1u) << name;
            auto* cylinder = static_cast<CObjCylinder*>(found[0]);
            EXPECT_EQ(cylinder->GetStatus(), "Kalibriert");
            // Turned back by its table angle, every cylinder has to land on the one seen at angle
            // 0, whatever k is.
            EXPECT_NEAR(Norm(Base(*cylinder) - FirstBase), 0.0f, 2e-4f) << name;
            EXPECT_NEAR(Norm(Top(*cylinder) - FirstTop), 0.0f, 2e-4f) << name;
        }
        const std::vector<CORVAObject*> axis = Named(td.doc, "Rotationsachse");
        ASSERT_EQ(axis.size(), 1u);
        EXPECT_EQ(axis[0]->GetStatus(), "Berechnet");
        const auto* line = static_cast<CObjLine*>(axis[0]);
        float start[3], end[3];
        line->GetStartPoint(start[0], start[1], start[2]);
        line->GetEndPoint(end[0], end[1], end[2]);
        for (int e = 0; e < 3; ++e)
            EXPECT_FLOAT_EQ(start[e], record.RotOrigin[e]);
        // The drawn axis is as long as the mean cylinder, about 15.26 mm here.
        EXPECT_NEAR(Norm(Vec{end[0], end[1], end[2]} - Vec{start[0], start[1], start[2]}), length, 1e-3f);
        // n cylinders, the crossing points and the axis line.
        EXPECT_EQ(CountObjects(td.doc), n + 2);
    }
}

TEST_F(RotCalibration, APairWhoseBisectorPointsDownIsFlippedBeforeSumming)
{
    CRivIRORotCalibration calibration;
    FillIdealSeries(calibration, 8);
    // Pair (1, 5) fitted the other way round: both directions reversed.
    for (const int k : {1, 5}) {
        CObjCylinder* c = calibration.GetCylinder(k);
        // Both ends are copied out before SetCylinder, since the cylinder that c points to is
        // being replaced.
        const Vec b = Base(*c), t = Top(*c);
        calibration.SetCylinder(k, MakeCylinder(t, b));
    }
    float frame[9], origin[3];
    ASSERT_EQ(calibration.ComputeRotationAxis(frame, origin), 0);
    // Swapping the ends of both cylinders reverses the bisector of the pair. Summed as it is, it
    // would work against the other three; flipped first, it adds to them.
    EXPECT_NEAR(Norm(Vec{frame[2], frame[5], frame[8]} - AxisDirection), 0.0f, 1e-5f);
    EXPECT_NEAR(origin[0], AxisOrigin.x, 1e-4f);
    EXPECT_NEAR(origin[1], AxisOrigin.y, 1e-4f);
    // The logged bisector of that pair is the unflipped one.
    const std::string log = td.LogText();
    const size_t at = log.find("Winkelhalbierende von Zyl 1 und Zyl 5 = ");
    ASSERT_NE(at, std::string::npos);
    float s[3];
    ASSERT_EQ(std::sscanf(log.c_str() + at, "Winkelhalbierende von Zyl 1 und Zyl 5 = %f %f %f", &s[0], &s[1], &s[2]),
              3);
    // The normalised axis has z ≈ 0.998, so the reversed bisector should be logged with about
    // -0.998.
    EXPECT_LT(s[2], -0.99f);
}

// Each case leaves the record and the outputs as they were, shows
// "Kalibration fehlgeschlagen" from Calibrate, keeps the cylinders and adds
// nothing to the document.
TEST_F(RotCalibration, AxesThatCannotBeDeterminedFailAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(CRivIRORotCalibration&)> build;
    };
    const std::vector<Case> cases = {
        {"no scans", [](CRivIRORotCalibration& c) { c.SetScanCount(0); }},
        {"one scan",
         [](CRivIRORotCalibration& c) {
             // Eight good cylinders are filled in first, so that the count is the only thing
             // wrong.
             FillIdealSeries(c, 8);
             c.SetScanCount(1);
         }},
        {"an odd count",
         [](CRivIRORotCalibration& c) {
             FillIdealSeries(c, 8);
             c.SetScanCount(7);
         }},
        {"an empty slot",
         [](CRivIRORotCalibration& c) {
             // The hole at 3 also leaves cylinder 7 without its partner.
             FillIdealSeries(c, 8);
             c.SetCylinder(3, nullptr);
         }},
        {"bisectors summing to zero",
         [](CRivIRORotCalibration& c) {
             c.SetScanCount(2);
             // The directions (1, 0, 1) and (-1, 0, -1) add up to zero and leave nothing to
             // normalise.
             c.SetCylinder(0, MakeCylinder({0, 0, 0}, {1, 0, 1}));
             c.SetCylinder(1, MakeCylinder({0, 0, 0}, {-1, 0, -1}));
         }},
        {"an axis too flat to meet z = 0",
         [](CRivIRORotCalibration& c) {
             // Directions mirrored about (1, 0, 0.005).
             c.SetScanCount(2);
             // The directions (1, 0.5, 0.005) and (1, -0.5, 0.005) have equal lengths, so their y
             // parts cancel and the axis rises by only 0.005 per unit of x.
             c.SetCylinder(0, MakeCylinder({0, 0, 0}, {1.0f, 0.5f, 0.005f}));
             c.SetCylinder(1, MakeCylinder({0, 0, 1}, {1.0f, -0.5f, 1.005f}));
         }},
        {"an axis line parallel to the crossing plane",
         [](CRivIRORotCalibration& c) {
             // Pair (0, 2) gives +z; pair (1, 3) cancels and is skipped, but
             // cylinder 1 lies in a plane z = const and never crosses z = 0.
             c.SetScanCount(4);
             // Cylinders 0 and 2 run along (1, 0, 4) and (-1, 0, 4), which sum to pure z; the
             // crossing plane is then z = 0.
             c.SetCylinder(0, MakeCylinder({1, 0, 0}, {2, 0, 4}));
             // This one runs along (0, 2, 0) at z = 1 and cylinder 3 along (0, -2, 0), so the pair
             // sums to zero.
             c.SetCylinder(1, MakeCylinder({0, 1, 1}, {0, 3, 1}));
             c.SetCylinder(2, MakeCylinder({-1, 0, 0}, {-2, 0, 4}));
             c.SetCylinder(3, MakeCylinder({0, 3, 1}, {0, 1, 1}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRivIRORotCalibration calibration;
        c.build(calibration);
        const int slots = calibration.GetScanCount();
        float frame[9], origin[3];
        // The outputs are filled with 7 so that a partial write before the failure would show.
        for (float& f : frame)
            f = 7.0f;
        for (float& f : origin)
            f = 7.0f;
        EXPECT_EQ(calibration.ComputeRotationAxis(frame, origin), -1);
        for (const float f : frame)
            EXPECT_EQ(f, 7.0f);
        for (const float f : origin)
            EXPECT_EQ(f, 7.0f);

        // The expected message is queued before the call that shows it, and Done then confirms
        // that it came.
        td.services.ui.ExpectMessage("Kalibration fehlgeschlagen");
        EXPECT_EQ(calibration.Calibrate(), -1);
        EXPECT_TRUE(td.services.ui.Done());
        // A success empties the slots, but a failure has to leave their count as it was.
        EXPECT_EQ(calibration.GetScanCount(), slots);
        EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
        EXPECT_EQ(RecordOrigin().x, 0.0f);
        EXPECT_EQ(CountObjects(td.doc), 0);
    }
}

// ---- runs over simulated rotary scans -------------------------------------------------

struct SimulatedSeries {
    // The text becomes part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* what;
    int scans;
    float noise;   // mm
};

// RotCalibration is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RotCalibrationSimulated : public RotCalibration, public ::testing::WithParamInterface<SimulatedSeries> {};

TEST_P(RotCalibrationSimulated, RotaryScansOfATiltedCylinderCalibrateBackToTheTruth)
{
    const SimulatedSeries& series = GetParam();
    VelkorSimulatorSetup setup;
    // The noise goes into the setup before the truth and the simulator are made from it, and the
    // settings are applied before any scan is read.
    setup.noise = series.noise;
    const VelkorCalibrationData truth = VelkorSimulator::MakeTruth(setup);
    const VelkorSimulator simulator(truth, setup);
    simulator.ApplySettings(td.app.m_Settings.m_RivIRO);
    TempFolder folder;
    const std::vector<fs::path> files = simulator.WriteRotaryCalibrationScans(folder.Path(), series.scans);
    ASSERT_EQ(static_cast<int>(files.size()), series.scans);

    if (series.scans == 8) {
        // The file run looks for its eight scans in the data path, so only a series of eight can
        // take this route.
        td.app.m_Settings.m_strDataPath = folder.Path().string();
        CRivIRORotCalibration calibration;
        calibration.CalibrateFromFiles();
        EXPECT_EQ(td.services.status.GetText(0), "Ready");
    } else {
        // The document run takes any even number of clouds, in list order.
        for (const fs::path& file : files) {
            // The cloud is handed to the document with AddObject. Its name comes from the file, so
            // RangeRaw0.dat becomes the RangeRaw0 that is looked up below.
            auto* cloud = new CObjPtCloud;
            CRivIROImport reader;
            ASSERT_EQ(reader.ReadRawData(file.string(), *cloud), 0) << file;
            td.doc.AddObject(nullptr, cloud, 0);
            cloud->SetName(file.stem().string());
        }
        CRivIRORotCalibration calibration;
        calibration.CalibrateFromDocument();
        // The allowance grows with the noise: 0.02 without noise, and 0.04 at a noise of 0.01.
        EXPECT_NEAR(td.app.m_Settings.m_RivIRO.m_fRotCylRad, 5.473f, 0.02f + 2.0f * series.noise);
        EXPECT_EQ(static_cast<int>(Named(td.doc, "RangeRaw0").size()), 1);
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
            // The cloud of crossing points carries the status "Berechnet", so it is left out of
            // this check.
            if (o->GetKind() == 1 && o->GetName() != "Schnittpunkte") {
                EXPECT_EQ(o->GetStatus(), "Kalibriert") << o->GetName();
            }
        }
    }

    const VelkorCalibrationData& record = GetVelkorCalibration();
    ASSERT_EQ(record.rotValid, 1);
    const Vec trueDirection{truth.RotMatrix[2], truth.RotMatrix[5], truth.RotMatrix[8]};
    // For unit vectors the length of the cross product is the sine of the angle, which for small
    // angles is the angle in radians; the limit of 0.05° is a length of about 0.00087.
    const float angleDeg = Norm(Cross(RecordDirection(), trueDirection)) * 57.295776f;
    EXPECT_LT(angleDeg, 0.05f);
    EXPECT_NEAR(record.RotOrigin[0], truth.RotOrigin[0], 0.01f);
    EXPECT_NEAR(record.RotOrigin[1], truth.RotOrigin[1], 0.01f);
    EXPECT_EQ(record.RotOrigin[2], 0.0f);

    const std::vector<float> angles = LoggedValues(td.LogText(), "Winkel S");
    ASSERT_EQ(static_cast<int>(angles.size()), series.scans);
    // This is the inner angle of a regular polygon with one corner per scan: 135° for eight, 120°
    // for six.
    const float regular = 180.0f - 360.0f / static_cast<float>(series.scans);
    for (const float angle : angles)
        EXPECT_NEAR(angle, regular, 0.5f);
    EXPECT_EQ(static_cast<int>(Named(td.doc, "Rotationsachse").size()), 1);
    EXPECT_EQ(static_cast<int>(Named(td.doc, "Cylinder " + std::to_string(360 / series.scans)).size()), 1);
}

INSTANTIATE_TEST_SUITE_P(Series, RotCalibrationSimulated,
                         ::testing::Values(SimulatedSeries{"eight", 8, 0.0f}, SimulatedSeries{"noisy", 8, 0.01f},
                                           SimulatedSeries{"six", 6, 0.0f}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(RotCalibration, TheFileRunStopsAtTheFirstFileItCannotRead)
{
    TempFolder folder;
    td.app.m_Settings.m_strDataPath = folder.Path().string();
    CRivIRORotCalibration calibration;
    const std::string missing = (folder.Path() / "RangeRaw0.dat").string();
    // The folder is empty, so the run stops at its first file, and the message has to quote that
    // full path.
    td.services.ui.ExpectMessage("Fehler beim Lesen von " + missing);
    calibration.CalibrateFromFiles();
    EXPECT_TRUE(td.services.ui.Done());
    // The count is set before any file is read, so eight empty slots remain.
    EXPECT_EQ(calibration.GetScanCount(), 8);
    EXPECT_EQ(calibration.GetCylinder(0), nullptr);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
    EXPECT_EQ(CountObjects(td.doc), 0);
}

TEST_F(RotCalibration, TheDocumentRunNeedsAnEvenCountOfCloudsBeforeAnyFit)
{
    // Zero is even but still refused. With 1 and 3 clouds the extra cylinder makes the object
    // total even, so counting objects instead of clouds would let those rounds go on.
    for (const int clouds : {0, 1, 3}) {
        SCOPED_TRACE(clouds);
        td.doc.GetObjects().DeleteAll();
        for (int k = 0; k < clouds; ++k) {
            auto* cloud = new CObjPtCloud;
            for (int i = 0; i < 50; ++i)
                cloud->AddPoint(CORVAPt::At(std::vector<float>{float(i), float(k), 0.0f}.data()));
            td.doc.AddObject(nullptr, cloud, 0);
        }
        // A cylinder among them counts for nothing.
        td.doc.AddObject(nullptr, MakeCylinder({0, 0, 0}, {0, 0, 1}).release(), 0);
        td.services.ui.ExpectMessage("Kalibration fehlgeschlagen");
        CRivIRORotCalibration calibration;
        calibration.CalibrateFromDocument();
        EXPECT_TRUE(td.services.ui.Done());
        // No trace of a fit in the log shows that the count was checked first.
        EXPECT_EQ(td.LogText().find("Fitting"), std::string::npos);
        EXPECT_EQ(calibration.GetScanCount(), 0);
        EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
        EXPECT_EQ(CountObjects(td.doc), clouds + 1);
    }
}

TEST_F(RotCalibration, TheMeanRadiusRefitNeedsOneCloudPerFilledSlot)
{
    CRivIRORotCalibration calibration;
    FillIdealSeries(calibration, 2);
    CObjPtCloud cloud;
    // For two slots the lists hold none, one too few, a null among two, and one too many.
    for (const std::vector<CObjPtCloud*>& clouds :
         {std::vector<CObjPtCloud*>{}, std::vector<CObjPtCloud*>{&cloud}, std::vector<CObjPtCloud*>{&cloud, nullptr},
          std::vector<CObjPtCloud*>{&cloud, &cloud, &cloud}}) {
        EXPECT_EQ(calibration.RefitWithMeanRadius(clouds), -1);
        // The refusal must come before the slots are refitted, so cylinder 0 still has its base.
        EXPECT_NEAR(Norm(Base(*calibration.GetCylinder(0)) - FirstBase), 0.0f, 1e-6f);
    }
    EXPECT_EQ(td.LogText().find("Freie Radien"), std::string::npos);
}

// ---- the dialog import and the dialog ---------------------------------------------------

class RotCalibrationScans : public RotCalibration {
protected:
    void SetUp() override
    {
        // The base class goes first: it resets the record and the radius setting, and
        // ApplySettings then lays the simulator's values over the settings.
        RotCalibration::SetUp();
        simulator.ApplySettings(td.app.m_Settings.m_RivIRO);
        files = simulator.WriteRotaryCalibrationScans(folder.Path(), 8);
        ASSERT_EQ(files.size(), 8u);
    }

    VelkorSimulator simulator{VelkorSimulator::MakeTruth(VelkorSimulatorSetup{}), VelkorSimulatorSetup{}};
    TempFolder folder;
    std::vector<fs::path> files;
};

TEST_F(RotCalibrationScans, TheDialogImportOpensTheCompareToolAndALoadAgainReplacesTheSlot)
{
    {
        CRivIRORotCalibration calibration;
        calibration.SetScanCount(8);
        // Eight slots are numbered 0 to 7, so 8 is just past the end; it is refused although the
        // file itself can be read.
        EXPECT_EQ(calibration.ImportCalibrationScan(files[0].string(), 8), -1);
        EXPECT_EQ(calibration.ImportCalibrationScan((folder.Path() / "none.dat").string(), 0), -1);
        EXPECT_EQ(calibration.GetCylinder(0), nullptr);
        EXPECT_EQ(calibration.GetCompareTool(), nullptr);

        ASSERT_EQ(calibration.ImportCalibrationScan(files[2].string(), 2), 0);
        CComparePointSTLDlg* first = calibration.GetCompareTool();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(td.views.Current(), first);
        ASSERT_EQ(first->GetNominalList().size(), 1u);
        // The tool shows the calibration's own cylinder and not a copy, so that cylinder has to
        // live as long as the tool shows it.
        EXPECT_EQ(first->GetNominalList()[0], calibration.GetCylinder(2));
        EXPECT_NEAR(calibration.GetCylinder(2)->GetRadius(), 5.473f, 1e-6f);
        EXPECT_EQ(td.views.Main().immediateRedraws, 1);
        // Neither the cloud nor the cylinder enters the document.
        EXPECT_EQ(CountObjects(td.doc), 0);

        // A failed load of the same slot closes the tool and empties the slot:
        // two points are too few for a fit.
        orvena::test::VelkorGrid grid;
        grid.height = simulator.Setup().height;
        grid.width = simulator.Setup().width;
        grid.resolution = simulator.Setup().resolution;
        grid.cells.assign(static_cast<size_t>(grid.height) * static_cast<size_t>(grid.width), 0);
        // Rows 10 and 11 get a value in column 50, at cells 10 · width + 50 and 11 · width + 50;
        // the other cells stay zero and give no points.
        for (int i = 10; i < 12; ++i)
            grid.cells[static_cast<size_t>(i * grid.width + 50)] = 5;
        const fs::path sparse = VelkorSimulator::WriteDat(grid, folder.Path() / "sparse.dat");
        td.services.ui.ExpectMessage("Fitting fehlgeschlagen");
        EXPECT_EQ(calibration.ImportCalibrationScan(sparse.string(), 2), -1);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(calibration.GetCylinder(2), nullptr);
        EXPECT_EQ(td.views.Current(), nullptr);

        // The failure must not block the slot: the same good file loads again and opens a tool
        // again.
        ASSERT_EQ(calibration.ImportCalibrationScan(files[2].string(), 2), 0);
        EXPECT_NE(calibration.GetCylinder(2), nullptr);
        EXPECT_EQ(td.views.Current(), calibration.GetCompareTool());
    }
    // The calibration's end closed its compare tool.
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(td.doc.m_nBusy, 0);
}

// A compare tool that another tool pushed aside is not closed by a reload;
// what it shows stays alive until the calibration goes.
TEST_F(RotCalibrationScans, AReloadKeepsWhatACompareToolPushedAsideStillShows)
{
    CRivIRORotCalibration calibration;
    calibration.SetScanCount(8);
    ASSERT_EQ(calibration.ImportCalibrationScan(files[1].string(), 1), 0);
    CComparePointSTLDlg* first = calibration.GetCompareTool();
    ASSERT_NE(first, nullptr);
    {
        // Another tool comes and goes: the compare tool lives on, not current.
        auto* other = new CInteractionDlg(CInteractionDlg::EmptyTemplate);
        ASSERT_TRUE(other->Create(CInteractionDlg::EmptyTemplate));
        other->OnCancel();
    }
    // No tool is current now although first still exists, the state in which a reload does not
    // close it.
    ASSERT_EQ(td.views.Current(), nullptr);

    ASSERT_EQ(calibration.ImportCalibrationScan(files[2].string(), 1), 0);
    // first is still alive, so a different address proves that a new tool was created.
    EXPECT_NE(calibration.GetCompareTool(), first);
    // The first tool still draws its scan and cylinder.
    first->Draw();
    ASSERT_EQ(first->GetNominalList().size(), 1u);
    // Reads the cylinder of the earlier load, which the reload must have kept although its slot
    // now holds another.
    EXPECT_GT(static_cast<CObjCylinder*>(first->GetNominalList()[0])->GetRadius(), 5.0f);
    // The current tool first: the first one, still attached, lets go of the
    // views when it ends.
    calibration.CloseCompareTool();
    EXPECT_EQ(calibration.GetCompareTool(), nullptr);
    first->Close();
}

TEST_F(RotCalibrationScans, TheDialogWalksThroughTheEightDataSetsAndOkCalibrates)
{
    auto* dlg = new CRivIRORotCalibrationDlg(nullptr);
    // The constructor already marks the document busy, before the window is created.
    EXPECT_EQ(td.doc.m_nBusy, 1);
    ASSERT_TRUE(dlg->Create(CRivIRORotCalibrationDlg::IDD));
    CToolWindow* window = dlg->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetItemText(CRivIRORotCalibrationDlg::IDC_DESCRIPTION),
              "Datensatz 1: Zylinder um 0 Grad gedreht");
    EXPECT_TRUE(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_LOAD));
    EXPECT_FALSE(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_NEXT));
    EXPECT_FALSE(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_CALIBRATE));

    // "&Laden" asks through the file dialog with the data set's number.
    td.services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    // The empty list queued above plays a user who cancels the file dialog: the request is
    // recorded, but nothing is loaded and IDC_NEXT stays disabled.
    dlg->OnCommand(CRivIRORotCalibrationDlg::IDC_LOAD, NotifyClicked);
    ASSERT_EQ(td.services.ui.FileDialogs().size(), 1u);
    const auto& request = td.services.ui.FileDialogs()[0];
    EXPECT_EQ(request.title, "Import Kalibrations-Scan 1");
    EXPECT_EQ(request.defaultExtension, "dat");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, "Velkor-Rohdaten (*.dat)");
    EXPECT_EQ(request.filters[1].second, "*.*");
    EXPECT_FALSE(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_NEXT));

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dlg->LoadTitle(), "Import Kalibrations-Scan " + std::to_string(i + 1));
        td.services.ui.ExpectOpenFiles(std::vector<fs::path>{files[static_cast<size_t>(i)]});
        dlg->OnCommand(CRivIRORotCalibrationDlg::IDC_LOAD, NotifyClicked);
        EXPECT_TRUE(td.services.ui.FileDialogsDone());
        // IDC_NEXT is enabled after each load but the last, IDC_CALIBRATE only after the eighth.
        EXPECT_EQ(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_NEXT), i < 7);
        EXPECT_EQ(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_CALIBRATE), i == 7);
        if (i < 7) {
            dlg->OnCommand(CRivIRORotCalibrationDlg::IDC_NEXT, NotifyClicked);
            // Moving on disables IDC_NEXT again until the new data set has been loaded.
            EXPECT_FALSE(window->IsControlEnabled(CRivIRORotCalibrationDlg::IDC_NEXT));
            EXPECT_EQ(window->GetItemText(CRivIRORotCalibrationDlg::IDC_DESCRIPTION),
                      dlg->GetDescriptions()[static_cast<size_t>(i + 1)]);
        }
    }
    EXPECT_EQ(dlg->GetDescriptions()[7], "Datensatz 8: Zylinder um 315 Grad gedreht");
    dlg->OnOK();   // the dialog is gone from here on
    EXPECT_EQ(td.doc.m_nBusy, 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 1);
    EXPECT_EQ(Named(td.doc, "Cylinder 315").size(), 1u);
    EXPECT_EQ(Named(td.doc, "Rotationsachse").size(), 1u);
}

TEST_F(RotCalibrationScans, CancelAndAFailedCalibrationBothCloseTheDialogWithTheRecordUnchanged)
{
    {
        auto* dlg = new CRivIRORotCalibrationDlg(nullptr);
        ASSERT_TRUE(dlg->Create(CRivIRORotCalibrationDlg::IDD));
        ASSERT_EQ(dlg->LoadFile(files[0].string()), 0);
        dlg->OnCancel();
    }
    EXPECT_EQ(td.doc.m_nBusy, 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
    EXPECT_EQ(CountObjects(td.doc), 0);

    // OK with only one scan loaded: the calibration fails, and OK still closes.
    auto* dlg = new CRivIRORotCalibrationDlg(nullptr);
    ASSERT_TRUE(dlg->Create(CRivIRORotCalibrationDlg::IDD));
    ASSERT_EQ(dlg->LoadFile(files[0].string()), 0);
    td.services.ui.ExpectMessage("Kalibration fehlgeschlagen");
    // The command is sent straight to the dialog, though in the walk above this button is still
    // disabled after one scan. Seven empty slots make the calibration fail, and the dialog closes
    // all the same.
    dlg->OnCommand(CRivIRORotCalibrationDlg::IDC_CALIBRATE, NotifyClicked);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.m_nBusy, 0);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
    EXPECT_EQ(CountObjects(td.doc), 0);
}

// ---- validation ---------------------------------------------------------------------------

TEST_F(RotCalibration, TheValidationTablesStartAtZeroAndRepeatExactly)
{
    // Logging starts off here and has to be on afterwards, so the validation leaves it switched on
    // rather than restoring the state it found.
    GetMonitor()->m_bLogging = false;
    CRivIRORotCalibration first;
    const CRivIRORotCalibration::ValidationTables a = first.ValidateByCylinderErrors();
    EXPECT_TRUE(GetMonitor()->m_bLogging);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 1);
    // Each computed axis leaves one cloud of crossing points: 11 rows of 1000 simulations make
    // 11000, plus one further computation.
    EXPECT_EQ(static_cast<int>(Named(td.doc, "Schnittpunkte").size()), 11001);

    for (const std::string* table : {&a.d1, &a.d2}) {
        std::istringstream rows(*table);
        std::string line;
        std::getline(rows, line);
        EXPECT_EQ(line, "Nr\tWinkel\tShift\tRadius\tmax\tavg");
        std::getline(rows, line);
        // The first row has no error added, so its deviations have to be zero to four decimals.
        EXPECT_EQ(line, "1\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000");
        int count = 1;
        std::string last;
        while (std::getline(rows, line)) {
            ++count;
            last = line;
        }
        EXPECT_EQ(count, 11);
        // The errors of the last row are fixed, 0.5 for the angle and 0.1 for shift and radius;
        // the max and avg after them are left open.
        EXPECT_EQ(last.rfind("11\t0.5000\t0.1000\t0.1000\t", 0), 0u) << last;
    }
    EXPECT_GT(a.axisDistance, 0.0f);
    const std::string log = td.LogText();
    EXPECT_NE(log.find("*** Rot Validierung ***\nAnzahl Simulationen: 1000\nAbstand 00 --> 45:\nNr\t"),
              std::string::npos);
    EXPECT_NE(log.find("\nAbstand 45 --> 90:\nNr\t"), std::string::npos);
    EXPECT_NE(log.find("Abstand 00 -> Rotationsachse = "), std::string::npos);
    // Nothing from inside the loops reaches the log.
    EXPECT_EQ(log.find("Soll = "), std::string::npos);
    EXPECT_EQ(log.find("Winkel S"), std::string::npos);

    // The second run uses a new object but meets the record and the clouds left by the first.
    // Equal text means that neither they nor the earlier call change the errors applied.
    CRivIRORotCalibration second;
    const CRivIRORotCalibration::ValidationTables b = second.ValidateByCylinderErrors();
    EXPECT_EQ(a.d1, b.d1);
    EXPECT_EQ(a.d2, b.d2);
    EXPECT_EQ(a.axisDistance, b.axisDistance);
}

}   // namespace
