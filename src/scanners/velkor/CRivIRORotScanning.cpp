/*
 * Turns scans about the calibrated rotation axis, imports rotary series, and generates or shifts
 * such series from clouds in the document. The turns of clouds and cylinders and the 4x4 matrix
 * are all built by ComputeRotation from the axis in the shared calibration record. A cloud carries
 * its table angle as whole degrees in m_nScanGridSize: the import passes it on, generation writes
 * it, and RotateAllClouds turns the cloud by it.
 */
#include "scanners/velkor/CRivIRORotScanning.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROBuildRotDataDlg.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/CRivIROScanning.h"

namespace {

constexpr float Pi = 3.1415927f;
constexpr float PresetCameraMovement = 5.0f;   // mm

CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

void ShowStatus(const CORVABase& owner, const std::string& text)
{
    if (CORVAApp* app = AppOf(owner))
        app->SetStatusText(text, 0);
}

// Moves the points in place. The search grids go first because they belong to the old positions;
// the bounding box comes last because it needs the new ones.
void MoveCloud(CObjPtCloud& cloud, const float* R, const float* t, const CORVAMathCore& math)
{
    cloud.DeleteSearchGrids();
    for (CORVAPt& point : cloud.m_vPoints) {
        float p[3] = {point.x, point.y, point.z};
        math.TransformPoint(p, p, R, t);
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
    }
    cloud.ComputeBoundingBox();
}

// The drifts of the dialog in mm.
void DriftsInMm(const int32_t* zDriftUm, float* d)
{
    for (int k = 0; k < CRivIRORotScanning::RotaryScanCount; ++k)
        d[k] = static_cast<float>(zDriftUm[k]) / 1000.0f;
}

}   // namespace

// Only a pointer to the record is kept, so an axis written there later takes effect with the next
// ComputeRotation.
CRivIRORotScanning::CRivIRORotScanning() : calibration(&GetVelkorCalibration()) {}

CRivIRORotScanning::~CRivIRORotScanning() {}

// Gives p' = A·Rz·Aᵀ·(p − o) + o with the angle in radians, so points on the axis stay where they
// are. It does not test rotValid; RotateAllClouds and GetRotationMatrix4x4 do that before they
// call it.
void CRivIRORotScanning::ComputeRotation(float angle, float* R, float* t) const
{
    // Stored row by row, with the axis direction in elements 2, 5 and 8. The columns must be
    // orthonormal, since the transpose serves as the inverse.
    const float* A = calibration->RotMatrix;
    const float* o = calibration->RotOrigin;
    // Into the axis frame: (Aᵀ, −Aᵀ·o).
    float At[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At[3 * r + c] = A[3 * c + r];
    float tIn[3];
    for (int r = 0; r < 3; ++r)
        tIn[r] = -(At[3 * r] * o[0] + At[3 * r + 1] * o[1] + At[3 * r + 2] * o[2]);
    // The turn about the frame's z axis, then back out with (A, o).
    const float c = std::cos(angle), s = std::sin(angle);
    const float Rz[9] = {c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float R1[9], t1[3];
    m_MathCore.ConcatenateTransformTo(At, tIn, Rz, zero, R1, t1);
    m_MathCore.ConcatenateTransformTo(R1, t1, A, o, R, t);
}

void CRivIRORotScanning::RotateCloud(CObjPtCloud& cloud, float angle) const
{
    float R[9], t[3];
    ComputeRotation(angle, R, t);
    MoveCloud(cloud, R, t, m_MathCore);
}

// A rigid motion keeps the radius, so moving the two end centres is enough.
void CRivIRORotScanning::RotateCylinder(CObjCylinder& cylinder, float angle) const
{
    float R[9], t[3], base[3], top[3];
    ComputeRotation(angle, R, t);
    cylinder.GetBaseCenter(base[0], base[1], base[2]);
    cylinder.GetTopCenter(top[0], top[1], top[2]);
    m_MathCore.TransformPoint(base, base, R, t);
    m_MathCore.TransformPoint(top, top, R, t);
    cylinder.SetBaseCenter(base[0], base[1], base[2]);
    cylinder.SetTopCenter(top[0], top[1], top[2]);
    cylinder.ComputeBoundingBox();
}

int CRivIRORotScanning::GetRotationMatrix4x4(float angle, float* m) const
{
    if (!calibration->rotValid)
        return -1;
    float R[9], t[3];
    ComputeRotation(angle, R, t);
    // The same motion in the camera's left-handed axes (x' = −y, y' = −x),
    // column by column.
    const float table[16] = {R[4],  R[1],  -R[7], 0.0f, R[3],  R[0],  -R[6], 0.0f,
                             -R[5], -R[2], R[8],  0.0f, -t[1], -t[0], t[2],  1.0f};
    // For example, a translation t = (1, 2, 3) ends up as (−2, −1, 3) in elements 12 to 14.
    std::copy(table, table + 16, m);
    return 0;
}

void CRivIRORotScanning::RotateAllClouds()
{
    if (!m_pDoc)
        return;
    // Without a valid axis no cloud moves, but the views are still refreshed.
    if (calibration->rotValid) {
        for (CORVAObject* object = m_pDoc->GetObjects().GetFirst(); object; object = object->GetNext()) {
            auto* cloud = dynamic_cast<CObjPtCloud*>(object);
            if (!cloud || object->GetKind() != 1)
                continue;
            // The stored code is left as it is, so a second call turns the cloud by the same angle
            // once more.
            RotateCloud(*cloud, ScanCodeToAngle(cloud->m_nScanGridSize));
        }
    }
    m_pDoc->UpdateAllViews(1);
}

int CRivIRORotScanning::ImportScan(const std::string& path, const std::string& name, float angle)
{
    return orvena::scanners::velkor::ImportRawScan(*this, path, name, AngleToScanCode(angle), nullptr);
}

// The angle comes from the place in the sorted list, not from the number in the name: of 8 files
// the fourth gets 3·360°/8 = 135°, of 7 files the second gets 51.4°, passed on as 51. The files
// must therefore form a complete, evenly spaced series.
int CRivIRORotScanning::ImportScanFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> sorted = paths;
    // Stable: files with one key keep the dialog's order, so a run gives the
    // same angles every time.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return GetFileNumber(a) < GetFileNumber(b); });
    const int n = static_cast<int>(sorted.size());
    int imported = 0;
    for (int i = 0; i < n; ++i) {
        const std::string name = orvena::scanners::velkor::BaseNameOf(sorted[i]);
        const float angle = static_cast<float>(i) * 2.0f * Pi / static_cast<float>(n);
        ShowStatus(*this, "Verarbeite " + name);
        // A file that fails is not counted but keeps its place, so the angles of later files do
        // not shift.
        if (ImportScan(sorted[i], name, angle) == 0)
            ++imported;
    }
    return imported;
}

void CRivIRORotScanning::ImportScansBulk()
{
    orvena::scanners::velkor::RunBulkImport(*this,
                                            [this](const std::vector<std::string>& paths) { ImportScanFiles(paths); });
}

// Looks at no more than the last three characters of the base name: "RangeRaw315" gives 315,
// "RangeRaw45" gives 45 because its third-last character is a letter, and "Scan1045" also gives
// 45. Names without a digit there give -1 and sort first.
int CRivIRORotScanning::GetFileNumber(const std::string& path)
{
    const std::string base = orvena::scanners::velkor::BaseNameOf(path);
    const size_t n = base.size();
    // The length test covers names shorter than three characters; the cast is needed because
    // isdigit is undefined for negative char values.
    auto digitAt = [&](size_t back) {
        return n >= back && std::isdigit(static_cast<unsigned char>(base[n - back])) != 0;
    };
    size_t digits = 0;
    if (digitAt(3))
        digits = 3;
    else if (digitAt(2))
        digits = 2;
    else if (digitAt(1))
        digits = 1;
    else
        return -1;
    // The leading number of the last characters, as "%d" reads it ("1_5"
    // gives 1).
    int value = -1;
    const char* first = base.data() + (n - digits);
    std::from_chars(first, base.data() + n, value);
    return value;
}

// Computes Matrixᵀ·CamTrans without normalising it. A shift multiplied by v is therefore true to
// length only if CamTrans is a unit vector and Matrix a rotation.
void CRivIRORotScanning::CameraMoveDirection(float* v) const
{
    const float* M = calibration->Matrix;
    const float* c = calibration->CamTrans;
    for (int k = 0; k < 3; ++k)
        v[k] = c[0] * M[k] + c[1] * M[3 + k] + c[2] * M[6 + k];
}

int32_t CRivIRORotScanning::AngleToScanCode(float angle)
{
    const float degrees = angle * 180.0f / Pi;
    // Adding 0.5 and taking floor also rounds negative angles to the nearest degree: −45° gives
    // floor(−44.5) = −45, where truncation would give −44.
    return static_cast<int32_t>(std::floor(degrees + 0.5f));
}

float CRivIRORotScanning::ScanCodeToAngle(int32_t code) { return static_cast<float>(code) * Pi / 180.0f; }

void CRivIRORotScanning::GenerateRotaryScans(CObjPtCloud& source)
{
    CRivIROBuildRotDataDlg dialog;
    dialog.cameraMovement = PresetCameraMovement;
    dialog.randomRange = 0;
    if (!dialog.DoModal())
        return;
    GenerateRotaryScansWith(source, dialog.cameraMovement, dialog.zDrift);
}

int CRivIRORotScanning::GenerateRotaryScansWith(CObjPtCloud& source, float cameraMm, const int32_t* zDriftUm)
{
    if (!m_pDoc)
        return -1;
    orvena::platform::WaitCursor wait;
    float d[RotaryScanCount], v[3];
    DriftsInMm(zDriftUm, d);
    CameraMoveDirection(v);

    // A failed fit leaves the cylinder unset; copies built from it would be
    // placed by garbage, so the command ends here.
    CRivIROFitCylinder fit;
    CObjCylinder cylinder(-1);
    if (fit.FitCylinderToCloud(source, GeneratedCylinderRadius, cylinder) != CRivIROFitCylinder::fitOk) {
        orvena::platform::Ui().Message("Fitting fehlgeschlagen");
        return -1;
    }
    float B[3], T[3], dir[3];
    cylinder.GetBaseCenter(B[0], B[1], B[2]);
    cylinder.GetTopCenter(T[0], T[1], T[2]);
    cylinder.GetUnitDirection(dir[0], dir[1], dir[2]);
    // The turn back by −a below runs about T − B and can cancel the turn by a only if that
    // direction agrees with the calibrated axis, so the ends are ordered to make it rise in z.
    if (dir[2] < 0.0f)
        for (int k = 0; k < 3; ++k)
            std::swap(B[k], T[k]);

    std::string lines;
    char line[128];
    for (int k = 1; k < RotaryScanCount; ++k) {
        // Negative, so that the positive code stored below undoes this turn in RotateAllClouds:
        // the copy k = 2 is turned by −90° and carries 90.
        const float a = -static_cast<float>(k) * 0.25f * Pi;
        auto* copy = new CObjPtCloud();
        *copy = source;
        float R[9], t[3], B1[3], T1[3], w[3];
        ComputeRotation(a, R, t);
        m_MathCore.TransformPoint(B, B1, R, t);
        m_MathCore.TransformPoint(T, T1, R, t);
        for (int c = 0; c < 3; ++c)
            w[c] = T1[c] - B1[c];
        m_MathCore.Normalize(w[0], w[1], w[2]);
        // Turned back about the turned cylinder's own axis: what stays is the
        // motion by which the fitted axis misses the calibrated one.
        float R2[9], t2[3];
        m_MathCore.ComputeRotationAboutAxis(B1, w, -a, R2, t2);
        // If the fitted axis coincides with the calibrated one, the two turns cancel and only the
        // shift below moves the copy.
        m_MathCore.ConcatenateTransform(R, t, R2, t2);
        // A drift of 200 µm and a camera move of 5 mm give 0.2 − 5 = −4.8 as the factor of v. It
        // is added after the turns, so the shift itself is not rotated.
        const float shift = d[k] - cameraMm;
        for (int c = 0; c < 3; ++c)
            t[c] += shift * v[c];
        MoveCloud(*copy, R, t, m_MathCore);
        copy->m_nScanGridSize = 45 * k;
        m_pDoc->AddObject(&source, copy, 1);
        std::snprintf(line, sizeof line, "Generated %d", copy->m_nScanGridSize);
        copy->SetStatus(line);
        copy->SetMosaicIndex(copy->GetId());
        std::snprintf(line, sizeof line, "Cloud %d, angle %d\xC2\xB0, z-drift = %f\n", k, copy->m_nScanGridSize,
                      static_cast<double>(d[k]));
        lines += line;
    }

    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float shift[3] = {(d[0] - cameraMm) * v[0], (d[0] - cameraMm) * v[1], (d[0] - cameraMm) * v[2]};
    // The source moves last because the copies are taken from its original points; moved earlier,
    // it would pass its own shift on to them.
    MoveCloud(source, identity, shift, m_MathCore);
    source.m_nScanGridSize = 0;

    std::snprintf(line, sizeof line, "Camera move = %f\n", static_cast<double>(cameraMm));
    if (m_pMonitor)
        m_pMonitor->Log(line + lines);
    m_pDoc->UpdateAllViews(0);
    return 0;
}

void CRivIRORotScanning::MoveScans()
{
    CRivIROBuildRotDataDlg dialog;
    dialog.cameraMovement = PresetCameraMovement;
    dialog.randomRange = 0;
    if (!dialog.DoModal())
        return;
    MoveScansWith(dialog.cameraMovement, dialog.zDrift);
}

// Replaces the clouds by shifted ones. Drift k goes with the cloud's place among the clouds, not
// with its stored angle, and with fewer clouds the remaining drifts go unused.
void CRivIRORotScanning::MoveScansWith(float cameraMm, const int32_t* zDriftUm)
{
    if (!m_pDoc)
        return;
    m_pDoc->m_Undo.BeginStep("Move Scans");
    orvena::platform::WaitCursor wait;
    float d[RotaryScanCount], v[3];
    DriftsInMm(zDriftUm, d);
    CameraMoveDirection(v);

    // The first eight clouds, taken before any of them leaves the list (each
    // result goes to its end). Objects of other kinds are passed over: they
    // hold no points to move.
    std::vector<CObjPtCloud*> sources;
    for (CORVAObject* object = m_pDoc->GetObjects().GetFirst();
         object && static_cast<int>(sources.size()) < RotaryScanCount; object = object->GetNext())
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object); cloud && object->GetKind() == 1)
            sources.push_back(cloud);

    for (size_t k = 0; k < sources.size(); ++k) {
        CObjPtCloud* source = sources[k];
        const float shift = d[k] - cameraMm;
        auto* moved = new CObjPtCloud();
        moved->ReservePoints(source->GetNumPoints());
        for (const CORVAPt& point : source->m_vPoints) {
            const float p[3] = {point.x + shift * v[0], point.y + shift * v[1], point.z + shift * v[2]};
            moved->AddPoint(CORVAPt::At(p));
        }
        moved->ComputeBoundingBox();
        const int32_t code = source->m_nScanGridSize;
        // A code from 0 to 315 is kept; anything else is replaced by the place in the list, so a
        // third cloud with code −1 gets 90.
        moved->m_nScanGridSize = code >= 0 && code <= 315 ? code : 45 * static_cast<int32_t>(k);
        m_pDoc->AddObject(source, moved, 0);
        moved->SetStatus("Moved");
    }
    m_pDoc->UpdateAllViews(0);
}
