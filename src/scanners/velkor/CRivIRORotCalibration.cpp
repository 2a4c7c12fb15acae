/*
 * Finds the axis of the rotary table from scans of one cylinder taken at evenly spaced angles.
 * Each scan, read from a file or taken from the document, is reduced to a fitted cylinder in a
 * slot; ComputeRotationAxis derives the axis from all slots, and Calibrate stores it in the shared
 * calibration, turns the cylinders back onto the first and empties the slots. The slot number
 * stands for the angle: slot i of n is 360·i/n degrees, so the scans have to be filled in that
 * order and slot i + n/2 is the half turn of slot i.
 */
#include "scanners/velkor/CRivIRORotCalibration.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "analysis/compare/CComparePointSTLDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/CRivIROImport.h"
#include "scanners/velkor/CRivIRORotScanning.h"

namespace {

constexpr float RadToDeg = 57.295776f;
constexpr float TwoPi = 6.2831855f;
constexpr const char* DegreeSign = "\xC2\xB0";

// The math routines take float arrays, and data() hands them the address of x. This needs x, y and
// z to stay adjacent and in this order.
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const float* data() const { return &x; }
    float* data() { return &x; }
};

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(float s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }

float Length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

Vec3 BaseOf(const CObjCylinder& c)
{
    Vec3 b;
    c.GetBaseCenter(b.x, b.y, b.z);
    return b;
}

Vec3 DirectionOf(const CObjCylinder& c)
{
    Vec3 d;
    c.GetUnitDirection(d.x, d.y, d.z);
    return d;
}

bool IsFinite(const Vec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The application set on the object wins, then the current one; the result can still be null, so
// callers test it.
const CORVAApp* AppOf(const CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

float RotationCylinderRadius(const CORVAApp* app)
{
    const CORVAApp* a = AppOf(app);
    return a ? a->m_Settings.m_RivIRO.m_fRotCylRad : 0.0f;
}

void ShowMessage(const std::string& text) { orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok); }

void ShowStatus(const std::string& text) { orvena::platform::Status().SetText(0, text); }

}   // namespace

// Slot 3 gives "RangeRaw135.dat", a slot out of range an empty name. Calibrate spaces n scans by
// 360/n degrees, which agrees with these steps of 45 for a count of 8.
std::string CRivIRORotCalibration::StandardFileName(int slot)
{
    if (slot < 0 || slot >= StandardScanCount)
        return {};
    return "RangeRaw" + std::to_string(45 * slot) + ".dat";
}

// The shown number starts at 1: slot 2 is "Datensatz 3" at 90 degrees.
std::string CRivIRORotCalibration::SlotDescription(int slot)
{
    if (slot < 0 || slot >= StandardScanCount)
        return {};
    return "Datensatz " + std::to_string(slot + 1) + ": Zylinder um " + std::to_string(45 * slot) + " Grad gedreht";
}

CRivIRORotCalibration::CRivIRORotCalibration()
    : m_pImport(std::make_unique<CRivIROImport>()),
      m_pFitCylinder(std::make_unique<CRivIROFitCylinder>()),
      calibration(&GetVelkorCalibration())
{
}

// The compare tool holds plain pointers to cylinders and clouds owned here, so it is closed before
// the members are destroyed.
CRivIRORotCalibration::~CRivIRORotCalibration() { CloseCompareTool(); }

// Slots that remain keep their cylinders, those beyond n are destroyed, and a negative count is
// taken as 0.
void CRivIRORotCalibration::SetScanCount(int n) { cylinders.resize(n > 0 ? static_cast<size_t>(n) : 0); }

CObjCylinder* CRivIRORotCalibration::GetCylinder(int slot) const
{
    if (slot < 0 || slot >= GetScanCount())
        return nullptr;
    return cylinders[static_cast<size_t>(slot)].get();
}

void CRivIRORotCalibration::SetCylinder(int slot, std::unique_ptr<CObjCylinder> cylinder)
{
    if (slot < 0 || slot >= GetScanCount())
        return;
    cylinders[static_cast<size_t>(slot)] = std::move(cylinder);
}

void CRivIRORotCalibration::DeleteAllCylinders() { cylinders.clear(); }

// The caller owns the result; null means that the fit reported an error.
std::unique_ptr<CObjCylinder> CRivIRORotCalibration::FitNewCylinder(CObjPtCloud& cloud, float radius)
{
    auto cylinder = std::make_unique<CObjCylinder>(0);
    if (m_pFitCylinder->FitCylinderToCloud(cloud, radius, *cylinder) != 0)
        return nullptr;
    return cylinder;
}

void CRivIRORotCalibration::CloseCompareTool()
{
    if (compareTool == nullptr || m_pView == nullptr)
        return;
    // The tool is touched only while the view still names it as its current one. Otherwise the
    // pointer is kept, and ImportCalibrationScan takes a non-null value as the sign that old
    // objects may still be in use.
    if (m_pView->GetInteractionElement() != compareTool)
        return;
    compareTool->Close();
    compareTool = nullptr;
}

// The interactive way to fill a slot: the scan is read, fitted with the radius from the settings
// and shown against its cylinder in a compare tool. Both cloud and cylinder are kept, because the
// tool goes on pointing at them after the return.
int CRivIRORotCalibration::ImportCalibrationScan(const std::string& path, int slot)
{
    orvena::platform::WaitCursor wait;
    CloseCompareTool();
    if (slot < 0 || slot >= GetScanCount())
        return -1;
    const auto index = static_cast<size_t>(slot);
    // The shown clouds outlive slots dropped by SetScanCount or Calibrate: a
    // compare tool may still show one.
    if (m_vShownClouds.size() < cylinders.size())
        m_vShownClouds.resize(cylinders.size());
    // A compare tool that is not the view's current tool was not closed and
    // may still show the slot's cloud and cylinder: they stay until the end.
    if (compareTool) {
        if (cylinders[index])
            m_vRetired.push_back(std::move(cylinders[index]));
        if (m_vShownClouds[index])
            m_vRetired.push_back(std::move(m_vShownClouds[index]));
    }
    // Emptied before reading, so a failed import leaves the slot empty and ComputeRotationAxis
    // refuses to work with a stale cylinder.
    cylinders[index].reset();
    m_vShownClouds[index].reset();

    auto cloud = std::make_unique<CObjPtCloud>();
    if (m_pImport->ReadRawData(path, *cloud) != 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Fitting %s\n", path.c_str());
    std::unique_ptr<CObjCylinder> cylinder = FitNewCylinder(*cloud, RotationCylinderRadius(m_pApp));
    if (!cylinder) {
        ShowMessage(FittingFailedText);
        return -1;
    }

    if (m_pView) {
        m_pView->MakeCurrent();
        m_pView->GetOpenGL().ZoomToObject(*cloud);
        m_pView->RedrawNow();
    }
    auto* tool = new CComparePointSTLDlg;
    compareTool = tool;
    tool->SetParameters(0, CompareSearchRadius, 1, 1);
    // The tool gets plain pointers. They remain valid when ownership moves into the slots below,
    // as moving a unique_ptr does not move the object.
    tool->SetNominalList({cylinder.get()});
    tool->SetObjectList({cloud.get()});
    tool->Create(CComparePointSTLDlg::IDD);
    tool->ShowWindow();

    cylinders[index] = std::move(cylinder);
    m_vShownClouds[index] = std::move(cloud);
    return 0;
}

// The batch way to fill a slot: nothing is shown and the cloud is dropped on return, so only the
// cylinder remains. Both kinds of failure are reported to the user here, so the caller need not do
// it.
int CRivIRORotCalibration::ReadAndFitScan(const std::string& path, int slot)
{
    orvena::platform::WaitCursor wait;
    if (slot < 0 || slot >= GetScanCount())
        return -1;
    cylinders[static_cast<size_t>(slot)].reset();

    CObjPtCloud cloud;
    if (m_pImport->ReadRawData(path, cloud) != 0) {
        ShowMessage(ReadFailedText + path);
        return -1;
    }
    if (m_pMonitor)
        m_pMonitor->Log("Fitting " + path + "\n");
    std::unique_ptr<CObjCylinder> cylinder = FitNewCylinder(cloud, RotationCylinderRadius(m_pApp));
    if (!cylinder) {
        ShowMessage(FittingFailedText);
        return -1;
    }
    cylinders[static_cast<size_t>(slot)] = std::move(cylinder);
    return 0;
}

int CRivIRORotCalibration::FitCloud(CObjPtCloud& cloud, int slot)
{
    if (slot < 0 || slot >= GetScanCount())
        return -1;
    // The radius from the settings is not used here; -1 is also what CalibrateFromDocument passes
    // for the fits whose radii it averages. The slot is written only after success, so a failed
    // fit leaves its earlier cylinder in place.
    std::unique_ptr<CObjCylinder> cylinder = FitNewCylinder(cloud, -1.0f);
    if (!cylinder) {
        ShowMessage(FittingFailedText);
        return -1;
    }
    cylinders[static_cast<size_t>(slot)] = std::move(cylinder);
    return 0;
}

// Gives a frame whose third column is the axis direction and an origin where the axis meets the
// plane z = 0. The outputs are written only on success. Besides logging the quality figures, it
// adds the crossing points to the document as a cloud.
int CRivIRORotCalibration::ComputeRotationAxis(float rotMatrix[9], float rotOrigin[3])
{
    const int n = GetScanCount();
    // Every scan needs its partner half a turn away: with n = 8 the pairs are (0, 4), (1, 5), (2,
    // 6) and (3, 7).
    if (n < 2 || n % 2 != 0)
        return -1;
    for (const auto& cylinder : cylinders)
        if (!cylinder)
            return -1;
    const int half = n / 2;
    const CORVAMathCore& math = *m_pMathCore;

    // The pair (i, i + n/2) sees the cylinder axis mirrored about the
    // rotation axis: the sum of the two directions points along it.
    std::vector<Vec3> first(static_cast<size_t>(half)), second(static_cast<size_t>(half));
    Vec3 sum;
    for (int i = 0; i < half; ++i) {
        const Vec3 a = DirectionOf(*cylinders[static_cast<size_t>(i)]);
        const Vec3 b = DirectionOf(*cylinders[static_cast<size_t>(i + half)]);
        // A half turn about the axis keeps the part of a direction along it and reverses the rest,
        // so the rest cancels: (0.6, 0, 0.8) and (-0.6, 0, 0.8) add up to (0, 0, 1.6), normalized
        // (0, 0, 1). Normalizing gives each pair the same weight in the mean.
        Vec3 s = a + b;
        // Normalize returns 0 on success. A pair whose directions cancel says nothing about the
        // axis and is left out; its entries in first and second stay zero.
        if (math.Normalize(s.x, s.y, s.z) != 0)
            continue;
        // A cylinder's direction may point either way along its axis. Turning every bisector
        // towards positive z keeps the pairs from cancelling each other in the sum.
        if (s.z < 0.0f)
            s = -1.0f * s;
        sum = sum + s;
        first[static_cast<size_t>(i)] = a;
        second[static_cast<size_t>(i)] = b;
    }
    Vec3 R = sum;
    // Fails when no pair contributed a direction.
    if (math.Normalize(R.x, R.y, R.z) != 0)
        return -1;

    CORVAMonitor* monitor = m_pMonitor;
    auto log = [monitor](const char* format, auto... values) {
        if (monitor)
            monitor->LogFormat(format, values...);
    };
    for (int i = 0; i < half; ++i) {
        Vec3 s = first[static_cast<size_t>(i)] + second[static_cast<size_t>(i)];
        math.Normalize(s.x, s.y, s.z);
        log("Winkelhalbierende von Zyl %d und Zyl %d = %f  %f  %f\n", i, i + half, static_cast<double>(s.x),
            static_cast<double>(s.y), static_cast<double>(s.z));
    }
    // The angle within a pair is twice the tilt of the cylinder against the rotation axis: about
    // 73.74 degrees for the directions (±0.6, 0, 0.8), which are tilted by 36.87. Similar values
    // for all pairs speak for a consistent set of scans.
    for (int i = 0; i < half; ++i) {
        const float angle = math.AngleBetweenVectors(first[static_cast<size_t>(i)].data(),
                                                     second[static_cast<size_t>(i)].data());
        log("Winkel ZylAchsDir %d -> ZylAchsDir %d = %f%s\n", i, i + half, static_cast<double>(angle * RadToDeg),
            DegreeSign);
    }
    // The origin below is found by dividing by R.z, so an axis lying almost in the plane z = 0 is
    // refused.
    if (std::fabs(R.z) < MinAxisRise)
        return -1;

    // Where each cylinder axis crosses the plane through the camera origin
    // perpendicular to the rotation axis; an axis parallel to that plane
    // gives no crossing and no calibration.
    const Vec3 planePoint;
    std::vector<Vec3> crossings(static_cast<size_t>(n));
    Vec3 crossingSum;
    for (int k = 0; k < n; ++k) {
        const CObjCylinder& cylinder = *cylinders[static_cast<size_t>(k)];
        const Vec3 base = BaseOf(cylinder);
        const Vec3 direction = DirectionOf(cylinder);
        Vec3& S = crossings[static_cast<size_t>(k)];
        // Unlike Normalize, this call returns true on success. The test for finite values also
        // catches a crossing that has run off to infinity.
        if (!math.IntersectLinePlane(base.data(), direction.data(), planePoint.data(), R.data(), S.data()) ||
            !IsFinite(S))
            return -1;
        crossingSum = crossingSum + S;
    }
    auto points = std::make_unique<CObjPtCloud>();
    for (const Vec3& S : crossings)
        points->AddPoint(CORVAPt::At(S.data()));

    // With evenly spaced turns the crossings form a regular polygon about the axis, so these
    // distances should come out equal.
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        log("Abstand Schnittpunkt %d mit %d: %f\n", k, next,
            static_cast<double>(Length(crossings[static_cast<size_t>(k)] - crossings[static_cast<size_t>(next)])));
    }
    for (int j = 0; j < n; ++j) {
        // Adding n before the remainder keeps the index from going negative: for j = 0 and n = 8
        // the neighbours are 7 and 1. In a regular polygon of 8 points each logged angle is 135
        // degrees.
        const int p = (j + n - 1) % n;
        const int q = (j + 1) % n;
        Vec3 e1 = crossings[static_cast<size_t>(p)] - crossings[static_cast<size_t>(j)];
        Vec3 e2 = crossings[static_cast<size_t>(q)] - crossings[static_cast<size_t>(j)];
        math.Normalize(e1.x, e1.y, e1.z);
        math.Normalize(e2.x, e2.y, e2.z);
        log("Winkel S%d -> S%d -> S%d = %f%s\n", p, j, q,
            static_cast<double>(math.AngleBetweenVectors(e1.data(), e2.data()) * RadToDeg), DegreeSign);
    }

    points->ComputeBoundingBox();
    points->SetName(CrossingPointsName);
    points->SetStatus(ComputedStatus);
    // The document takes the cloud over; without a document the unique_ptr frees it.
    if (m_pDoc)
        m_pDoc->AddObject(nullptr, points.release(), 0);

    // The crossings lie evenly around the axis, so their mean is a point on it.
    const Vec3 centre = (1.0f / static_cast<float>(n)) * crossingSum;
    // Slides that point along the axis to z = 0. For R = (0.6, 0, 0.8) and centre = (4, 2, -3) the
    // factor is -3.75 and the origin becomes (6.25, 2, 0). The next assignment only removes the
    // rounding left in z.
    Vec3 origin = centre - (centre.z / R.z) * R;
    origin.z = 0.0f;
    // Perpendicular to R by construction and without an x part, which fixes the free turn of the
    // frame about its axis. R = (0, 0, 1) gives v = (0, 1, 0) and u = (1, 0, 0), the identity.
    Vec3 v{0.0f, R.z, -R.y};
    math.Normalize(v.x, v.y, v.z);
    Vec3 u;
    math.CrossProduct(v.data(), R.data(), u.data());
    math.Normalize(u.x, u.y, u.z);

    // Written row by row with u, v and R as columns, so it takes axis coordinates to camera
    // coordinates. Calibrate reads the axis back from elements 2, 5 and 8.
    const float frame[9] = {u.x, v.x, R.x, u.y, v.y, R.y, u.z, v.z, R.z};
    for (int e = 0; e < 9; ++e)
        rotMatrix[e] = frame[e];
    rotOrigin[0] = origin.x;
    rotOrigin[1] = origin.y;
    rotOrigin[2] = origin.z;

    log("Transformationsmatrix =\n  %f  %f  %f\n  %f  %f  %f\n  %f  %f  %f\n", static_cast<double>(frame[0]),
        static_cast<double>(frame[1]), static_cast<double>(frame[2]), static_cast<double>(frame[3]),
        static_cast<double>(frame[4]), static_cast<double>(frame[5]), static_cast<double>(frame[6]),
        static_cast<double>(frame[7]), static_cast<double>(frame[8]));
    log("Translation =\n  %f  %f  %f\n\n", static_cast<double>(origin.x), static_cast<double>(origin.y),
        static_cast<double>(origin.z));
    log("RotDir = %f\t%f\t%f\n", static_cast<double>(R.x), static_cast<double>(R.y), static_cast<double>(R.z));
    return 0;
}

// Gives all cylinders one common radius: the radii of the present fits are averaged and each cloud
// is fitted again with the mean. Needs a filled slot and a cloud for every scan, in the same
// order. Radii of 10.0 and 10.2 lead to refits with 10.1.
int CRivIRORotCalibration::RefitWithMeanRadius(const std::vector<CObjPtCloud*>& clouds)
{
    const int n = static_cast<int>(clouds.size());
    if (n == 0 || n != GetScanCount())
        return -1;
    for (int i = 0; i < n; ++i)
        if (!cylinders[static_cast<size_t>(i)] || clouds[static_cast<size_t>(i)] == nullptr)
            return -1;
    if (m_pMonitor)
        m_pMonitor->Log("Freie Radien:\n");
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float radius = cylinders[static_cast<size_t>(i)]->GetRadius();
        if (m_pMonitor)
            m_pMonitor->LogFormat("R%d = %f\n", i + 1, static_cast<double>(radius));
        sum += radius;
    }
    const float mean = sum / static_cast<float>(n);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Mittelwert = %f\n\n", static_cast<double>(mean));

    for (int i = 0; i < n; ++i) {
        std::unique_ptr<CObjCylinder> refit = FitNewCylinder(*clouds[static_cast<size_t>(i)], mean);
        // Slots before this one already hold their new geometry by now, so after an error the set
        // is mixed; CalibrateFromDocument then deletes all of it.
        if (!refit)
            return -1;
        // Only the geometry is copied over; the cylinder object in the slot stays the same.
        CObjCylinder& slot = *cylinders[static_cast<size_t>(i)];
        Vec3 base, top;
        refit->GetBaseCenter(base.x, base.y, base.z);
        refit->GetTopCenter(top.x, top.y, top.z);
        slot.SetBaseCenter(base.x, base.y, base.z);
        slot.SetTopCenter(top.x, top.y, top.z);
        slot.SetRadius(mean);
        slot.ComputeBoundingBox();
    }
    return 0;
}

// Needs all slots filled and consumes them: after success the scan count is 0, and another run
// needs new scans. On failure the slots stay as they are.
int CRivIRORotCalibration::Calibrate()
{
    float frame[9];
    float origin[3];
    // Computed into local arrays first, so a failed run leaves the previous calibration in force.
    if (ComputeRotationAxis(frame, origin) != 0) {
        ShowMessage(CalibrationFailedText);
        return -1;
    }
    for (int e = 0; e < 9; ++e)
        calibration->RotMatrix[e] = frame[e];
    for (int e = 0; e < 3; ++e)
        calibration->RotOrigin[e] = origin[e];
    // The axis has to be stored before the loop below, because the rotation object there is given
    // no axis of its own.
    calibration->rotValid = 1;

    // Scan i was taken with the table turned by 360·i/n: turning its
    // cylinder back by that angle brings every cylinder onto the first.
    const int n = GetScanCount();
    CRivIRORotScanning rotation;
    float lengthSum = 0.0f;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<CObjCylinder> cylinder = std::move(cylinders[static_cast<size_t>(i)]);
        // Slot 3 of 8 is turned by 3·2π/8, which is 135 degrees.
        rotation.RotateCylinder(*cylinder, static_cast<float>(i) * TwoPi / static_cast<float>(n));
        char name[32];
        // Integer division, so the angle in the name is cut to whole degrees: scan 1 of 14 is
        // named with 25.
        std::snprintf(name, sizeof name, CylinderNameFormat, 360 * i / n);
        lengthSum += cylinder->GetLength();
        if (m_pDoc) {
            // The document takes ownership, while the plain pointer serves to set name and status
            // afterwards. Without a document the cylinder is destroyed at the end of the pass, but
            // its length has been counted.
            CObjCylinder* added = cylinder.release();
            m_pDoc->AddObject(nullptr, added, 0);
            added->SetName(name);
            added->SetStatus(CalibratedStatus);
        }
    }
    // The clouds stay: the compare tool of the last import may still show one.
    cylinders.clear();

    // Uses the count read before the slots were cleared. The mean cylinder length only sets how
    // long the axis line is drawn.
    const float length = lengthSum / static_cast<float>(n);
    const Vec3 start{origin[0], origin[1], origin[2]};
    // Third column of the row-by-row frame, the direction of the rotation axis.
    const Vec3 axis{frame[2], frame[5], frame[8]};
    const Vec3 end = start + length * axis;
    auto line = std::make_unique<CObjLine>(0);
    line->SetStartPoint(start.x, start.y, start.z);
    line->SetEndPoint(end.x, end.y, end.z);
    line->ComputeBoundingBox();
    line->SetName(AxisLineName);
    line->SetStatus(ComputedStatus);
    if (m_pDoc) {
        m_pDoc->AddObject(nullptr, line.release(), 0);
        m_pDoc->UpdateAllViews(0);
    }
    return 0;
}

void CRivIRORotCalibration::CalibrateFromFiles()
{
    orvena::platform::WaitCursor wait;
    SetScanCount(StandardScanCount);
    const CORVAApp* app = AppOf(m_pApp);
    // Without an application the folder is empty and the names are relative to the current
    // directory.
    const std::filesystem::path folder = app ? app->m_Settings.m_strDataPath : std::string();
    bool read = true;
    // Stops at the first file that fails; ReadAndFitScan has then already told the user why, and
    // no calibration is attempted.
    for (int i = 0; i < StandardScanCount && read; ++i) {
        const std::string name = StandardFileName(i);
        ShowStatus("Verarbeite " + name);
        read = ReadAndFitScan((folder / name).string(), i) == 0;
    }
    if (read) {
        ShowStatus(CalibratingStatus);
        Calibrate();
    }
    ShowStatus("Ready");
}

// Calibrates from the clouds already in the document, which must stand there in the order of their
// angles. The cylinders are fitted twice, first with a radius of their own and then with the mean,
// and on success the clouds themselves are turned onto the first one.
void CRivIRORotCalibration::CalibrateFromDocument()
{
    orvena::platform::WaitCursor wait;
    ShowStatus(CalibratingStatus);
    // Collected before Calibrate adds its cloud of crossing points, so that cloud is not among
    // those turned at the end. The kind is tested before the static cast.
    std::vector<CObjPtCloud*> clouds;
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == 1)
                clouds.push_back(static_cast<CObjPtCloud*>(o));
    const int n = static_cast<int>(clouds.size());
    // Pairs 180° apart need an even count of scans, at least one pair.
    if (n < 2 || n % 2 != 0) {
        ShowMessage(CalibrationFailedText);
        return;
    }
    SetScanCount(n);
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<CObjCylinder> cylinder = FitNewCylinder(*clouds[static_cast<size_t>(i)], -1.0f);
        if (!cylinder) {
            ShowMessage(FittingFailedText);
            // Leaves no half-filled set of slots behind.
            DeleteAllCylinders();
            return;
        }
        cylinders[static_cast<size_t>(i)] = std::move(cylinder);
    }
    if (RefitWithMeanRadius(clouds) != 0) {
        ShowMessage(CalibrationFailedText);
        DeleteAllCylinders();
        return;
    }
    // The common radius goes into the settings, where later fits from files pick it up. It has to
    // be read now, since Calibrate empties the slots.
    if (CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent())
        app->m_Settings.m_RivIRO.m_fRotCylRad = cylinders[0]->GetRadius();

    // The clouds are changed in place, so this waits for success. Cloud i gets the same angle as
    // cylinder i in Calibrate, which has already reported any failure itself.
    if (Calibrate() == 0) {
        CRivIRORotScanning rotation;
        for (int i = 0; i < n; ++i) {
            CObjPtCloud& cloud = *clouds[static_cast<size_t>(i)];
            rotation.RotateCloud(cloud, static_cast<float>(i) * TwoPi / static_cast<float>(n));
            cloud.SetStatus(CalibratedStatus);
        }
    }
    ShowStatus("Ready");
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}
