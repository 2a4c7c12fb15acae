/*
 * Turns six cylinder fits into the scanner's XY calibration and puts the result into the document.
 * Scans come in one by one, from a folder or from the document, and each way in fills the slot
 * vectors `clouds` and `cylinders`, which the later steps read by slot number. Calibrate is the
 * common end: it closes the compare tool, makes the pairs parallel, writes the shared record and
 * only then hands four cylinders over and frees the other two. The helpers between need filled
 * slots and do not test for null. Whether a cloud is deleted with its slot depends on
 * `m_bCloudsBorrowed`.
 */
#include "scanners/velkor/CRivIROCalibration.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/compare/CComparePointSTLDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/FileHost.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/CRivIROImport.h"
#include "scanners/velkor/CRivIROScanning.h"

namespace {

constexpr float kRadToDeg = 57.295776f;

// Compare tool presets of an imported scan: nominal shown, search radius
// (mm), point size (pixels), the tool draws the cylinder that is not in the
// document.
constexpr int kCompareHideNominal = 0;
constexpr float kCompareSearchRadius = 0.2f;
constexpr int kComparePointSize = 1;
constexpr uint8_t kCompareDrawNominal = 1;

// Raster positions at which Calibrate shows X1, X2, Y1, Y2: one step undoes
// the step between the scans of a pair, so each pair lands on itself.
constexpr int kDisplayRaster[4][2] = {{1, 0}, {0, 0}, {0, 0}, {0, 1}};

void Sub(const float* a, const float* b, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] - b[k];
}

// R·v for a row-by-row 3x3 matrix.
void MultiplyMatrix(const float* R, const float* v, float* out)
{
    // `out` must not be the same array as `v`, because each row reads all of `v` after earlier
    // rows have been written.
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * v[0] + R[3 * r + 1] * v[1] + R[3 * r + 2] * v[2];
}

// The file name after the last path separator, without its last four
// characters (the extension with its dot).
std::string ObjectNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "X1.dat" becomes "X1"; a name of fewer than four characters gives an empty string, since
    // substr could not be given a negative length.
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

void ShowMessage(const std::string& text) { orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok); }

}   // namespace

// Indexed by slot number, so the order must stay that of the Slot enumeration: a swapped entry
// would feed a scan into the wrong pair.
const char* const CRivIROCalibration::ScanFileNames[SlotCount] = {"X1.dat", "X2.dat", "Y1.dat",
                                                                  "Y2.dat", "X3.dat", "Y3.dat"};
const char* const CRivIROCalibration::DataSetDescriptions[SlotCount] = {
    "Datensatz 0: Zylinder in X-Richtung in Mittelposition (X/Y)",
    "Datensatz 1: Zylinder in X-Richtung nach rechts verschoben (X+1/Y)",
    "Datensatz 2: Zylinder in Y-Richtung in Mittelposition (X/Y)",
    "Datensatz 3: Zylinder in Y-Richtung nach oben verschoben (X/Y+1)",
    "Datensatz 4: Zylinder in X-Richtung in Mittelposition (mehr Abstand)",
    "Datensatz 5: Zylinder in Y-Richtung in Mittelposition (mehr Abstand)",
};
// Four entries suffice because Calibrate puts only the slots up to SlotY2 into the document.
const char* const CRivIROCalibration::ResultNames[4] = {"Zylinder X1", "Zylinder X2", "Zylinder Y1", "Zylinder Y2"};

// Both vectors get their full size here and keep it, with null marking an empty slot.
// `calibration` points at the program-wide record, which this object does not own.
CRivIROCalibration::CRivIROCalibration()
    : clouds(SlotCount, nullptr),
      cylinders(SlotCount, nullptr),
      m_pImport(std::make_unique<CRivIROImport>()),
      m_pFitCylinder(std::make_unique<CRivIROFitCylinder>()),
      calibration(&GetVelkorCalibration())
{
}

// The tool goes first because it shows a cloud and a cylinder that ClearSlot is about to delete.
CRivIROCalibration::~CRivIROCalibration()
{
    CloseCompareTool();
    for (int i = 0; i < SlotCount; ++i)
        ClearSlot(i);
}

CObjPtCloud* CRivIROCalibration::GetCloud(int slot) const
{
    return slot >= 0 && slot < SlotCount ? clouds[static_cast<size_t>(slot)] : nullptr;
}

CObjCylinder* CRivIROCalibration::GetCylinder(int slot) const
{
    return slot >= 0 && slot < SlotCount ? cylinders[static_cast<size_t>(slot)] : nullptr;
}

// Expects a slot in range; callers check or loop over SlotCount. Empty slots are fine, since
// deleting null does nothing. A borrowed cloud is only forgotten, while the cylinder is deleted in
// either case, because cylinders are made here even for borrowed clouds.
void CRivIROCalibration::ClearSlot(int slot)
{
    const auto i = static_cast<size_t>(slot);
    if (!m_bCloudsBorrowed)
        delete clouds[i];
    clouds[i] = nullptr;
    delete cylinders[i];
    cylinders[i] = nullptr;
}

void CRivIROCalibration::DeleteCylinders()
{
    for (CObjCylinder*& c : cylinders) {
        delete c;
        c = nullptr;
    }
}

// Gives 0 when there is no application object to read the setting from.
float CRivIROCalibration::CylinderRadius() const { return m_pApp ? m_pApp->m_Settings.m_RivIRO.m_fCylRad : 0.0f; }

bool CRivIROCalibration::AllCylindersFitted() const
{
    for (const CObjCylinder* c : cylinders)
        if (!c)
            return false;
    return true;
}

// The stored pointer alone does not prove that the tool still exists, as the tool deletes itself
// when closed. It is therefore only compared with the view's current element and used once that
// matches.
void CRivIROCalibration::CloseCompareTool()
{
    if (!compareTool)
        return;
    if (m_pView && m_pView->GetInteractionElement() == compareTool) {
        CComparePointSTLDlg* tool = compareTool;
        // Cleared before Close, so a nested call during closing returns at the first test.
        compareTool = nullptr;
        tool->Close();
    }
}

// ---- geometry ---------------------------------------------------------------

void CRivIROCalibration::ParallelizePair(const std::vector<CObjCylinder*>& pair)
{
    // An incomplete pair is left untouched.
    if (pair.size() < 2 || !pair[0] || !pair[1])
        return;
    float d1[3], d2[3];
    pair[0]->GetUnitDirection(d1[0], d1[1], d1[2]);
    pair[1]->GetUnitDirection(d2[0], d2[1], d2[2]);
    // The normalised sum of two unit vectors is their mean direction. This needs both to point the
    // same way round; opposite directions would cancel to nearly zero.
    float m[3] = {d1[0] + d2[0], d1[1] + d2[1], d1[2] + d2[2]};
    m_MathCore.Normalize(m[0], m[1], m[2]);
    for (int k = 0; k < 2; ++k) {
        CObjCylinder& c = *pair[static_cast<size_t>(k)];
        float centre[3];
        // The midpoint is copied before either end moves, so both ends are projected onto the same
        // line through it. They land at equal distances from it, which keeps the midpoint where it
        // was. The length shrinks by the cosine of the turn: 100 mm turned by 1 degree becomes
        // about 99.985 mm.
        for (int j = 0; j < 3; ++j)
            centre[j] = 0.5f * (c.m_fBaseCenter[j] + c.m_fTopCenter[j]);
        float t = 0.0f;
        float base[3], top[3];
        m_MathCore.ProjectPointOnLine(c.m_fBaseCenter, centre, m, &t, base);
        m_MathCore.ProjectPointOnLine(c.m_fTopCenter, centre, m, &t, top);
        c.SetBaseCenter(base[0], base[1], base[2]);
        c.SetTopCenter(top[0], top[1], top[2]);
    }
}

// Needs the first four slots filled. X3 and Y3 keep their fitted directions, as they serve only to
// find the camera move.
void CRivIROCalibration::AlignCylinderPairs()
{
    float a[3], b[3];
    cylinders[SlotX1]->GetUnitDirection(a[0], a[1], a[2]);
    cylinders[SlotX2]->GetUnitDirection(b[0], b[1], b[2]);
    // The angles are logged before the pairs are turned, as a measure of how well the fits agree;
    // afterwards both would be about zero.
    m_pMonitor->LogFormat("Winkel zwischen X1 und X2: %f Grad\n", m_MathCore.AngleBetweenVectors(a, b) * kRadToDeg);
    cylinders[SlotY1]->GetUnitDirection(a[0], a[1], a[2]);
    cylinders[SlotY2]->GetUnitDirection(b[0], b[1], b[2]);
    m_pMonitor->LogFormat("Winkel zwischen Y1 und Y2: %f Grad\n", m_MathCore.AngleBetweenVectors(a, b) * kRadToDeg);
    ParallelizePair({cylinders[SlotX1], cylinders[SlotX2]});
    ParallelizePair({cylinders[SlotY1], cylinders[SlotY2]});
}

// Only the move across the axis shows on a cylinder; the part along the axis
// is completed from the known step length. |Δ² - f²| keeps a measured
// offset beyond the step from failing.
void CRivIROCalibration::ComputeShiftDirection(const CObjCylinder& a, const CObjCylinder& b, float step,
                                               float direction[3])
{
    float t = 0.0f;
    float foot[3];
    // The foot of B's base centre on A's axis leaves `across` perpendicular to that axis. With the
    // pair already parallel, any other point on B's axis would give the same offset, so it does
    // not matter how far along the cylinder the fit put its base.
    m_MathCore.ProjectPointOnLineThroughPoints(b.m_fBaseCenter, a.m_fBaseCenter, a.m_fTopCenter, &t, foot);
    float across[3];
    Sub(b.m_fBaseCenter, foot, across);
    const float f = std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    // Pythagoras with the step as hypotenuse: a step of 10 and an offset of 6 leave 8 along the
    // axis, so the direction is (6 across + 8 along) / 10. The root is never negative, so the part
    // along the axis follows A's own unit direction.
    const float g = std::sqrt(std::fabs(step * step - f * f));
    float d[3];
    a.GetUnitDirection(d[0], d[1], d[2]);
    for (int k = 0; k < 3; ++k)
        direction[k] = across[k] + g * d[k];
    m_MathCore.Normalize(direction[0], direction[1], direction[2]);
}

void CRivIROCalibration::ComputeCalibration(float xTrans[3], float yTrans[3], float camTrans[3], float matrix[9],
                                            float origin[3])
{
    // Without an application object both steps are 0, and XTrans and YTrans then come out as zero
    // vectors.
    const CORVASettings::RivIROSettings* settings = m_pApp ? &m_pApp->m_Settings.m_RivIRO : nullptr;
    const float deltaX = settings ? settings->m_fDeltaX : 0.0f;
    const float deltaY = settings ? settings->m_fDeltaY : 0.0f;
    const CObjCylinder& x1 = *cylinders[SlotX1];
    const CObjCylinder& y1 = *cylinders[SlotY1];

    float xDir[3], yDir[3];
    // Relies on AlignCylinderPairs having run, because the offset between two axes is well defined
    // only when they are parallel.
    ComputeShiftDirection(x1, *cylinders[SlotX2], deltaX, xDir);
    m_pMonitor->LogFormat("X Verschieberichtung (KKS) xDir = %f  %f  %f\n", xDir[0], xDir[1], xDir[2]);
    ComputeShiftDirection(y1, *cylinders[SlotY2], deltaY, yDir);
    m_pMonitor->LogFormat("Y Verschieberichtung (KKS) yDir = %f  %f  %f\n", yDir[0], yDir[1], yDir[2]);

    // Rows: the scanner's X, Y and Z axes in camera coordinates.
    float z[3], y[3];
    // The measured X and Y directions are rarely exactly perpendicular. X is kept as measured, Z
    // is set perpendicular to both, and Y is rebuilt from Z and X, so the rows are orthonormal and
    // the matrix is a pure rotation. The two directions must not be parallel, or Z would have no
    // length.
    m_MathCore.CrossProduct(xDir, yDir, z);
    m_MathCore.Normalize(z[0], z[1], z[2]);
    m_MathCore.CrossProduct(z, xDir, y);
    m_MathCore.Normalize(y[0], y[1], y[2]);
    for (int k = 0; k < 3; ++k) {
        matrix[k] = xDir[k];
        matrix[3 + k] = y[k];
        matrix[6 + k] = z[k];
    }

    // The origin is where the two step directions, drawn through the base centres of X1 and Y1,
    // come closest. Measured lines in space seldom truly meet, hence closest points and not an
    // intersection.
    m_MathCore.ClosestPointsBetweenLines(x1.m_fBaseCenter, xDir, y1.m_fBaseCenter, yDir, origin);

    // The camera move: the crossing of the X and Y axes before and after it.
    float p1[3], p2[3], d1[3], d2[3];
    x1.GetUnitDirection(d1[0], d1[1], d1[2]);
    y1.GetUnitDirection(d2[0], d2[1], d2[2]);
    // These lines use the cylinder axes, not the step directions as for the origin, because X3 and
    // Y3 have no shifted partner to give a step direction. Before and after the move must be
    // measured the same way for the difference to mean anything.
    m_MathCore.ClosestPointsBetweenLines(x1.m_fBaseCenter, d1, y1.m_fBaseCenter, d2, p1);
    const CObjCylinder& x3 = *cylinders[SlotX3];
    const CObjCylinder& y3 = *cylinders[SlotY3];
    x3.GetUnitDirection(d1[0], d1[1], d1[2]);
    y3.GetUnitDirection(d2[0], d2[1], d2[2]);
    m_MathCore.ClosestPointsBetweenLines(x3.m_fBaseCenter, d1, y3.m_fBaseCenter, d2, p2);
    float diff[3];
    Sub(p2, p1, diff);
    m_pMonitor->LogFormat("Kamera Verschiebevektor (KKS) diff = %f  %f  %f\n", diff[0], diff[1], diff[2]);

    float v[3];
    // `xDir` is the matrix's first row, so this gives (1, 0, 0) and XTrans is the step along X
    // alone.
    MultiplyMatrix(matrix, xDir, v);
    for (int k = 0; k < 3; ++k)
        xTrans[k] = deltaX * v[k];
    // Uses the measured `yDir`, not the rebuilt row, so a skew between the table axes survives in
    // YTrans. At 89 degrees to X and a step of 10 the result is about (0.175, 9.998, 0).
    MultiplyMatrix(matrix, yDir, v);
    for (int k = 0; k < 3; ++k)
        yTrans[k] = deltaY * v[k];
    MultiplyMatrix(matrix, diff, camTrans);
    // Only the direction of the camera move is kept; its length appears in the log alone.
    m_MathCore.Normalize(camTrans[0], camTrans[1], camTrans[2]);
}

// Needs all six clouds and cylinders present. A failed fit returns at once, leaving the slots
// before it already refitted.
int CRivIROCalibration::RefitWithMeanRadius()
{
    m_pMonitor->Log("Freie Radien:\n");
    float sum = 0.0f;
    for (int i = SlotX1; i <= SlotY2; ++i) {
        const float r = cylinders[static_cast<size_t>(i)]->GetRadius();
        m_pMonitor->LogFormat("R%d = %f\n", i + 1, r);
        sum += r;
    }
    // Only X1, X2, Y1 and Y2 count: radii 10.02, 9.98, 10.04 and 9.96 give 10.00. X3 and Y3 are
    // then fitted with that value too.
    const float mean = sum * 0.25f;
    m_pMonitor->LogFormat("Mittelwert = %f\n\n", mean);
    for (int i = 0; i < SlotCount; ++i) {
        CObjCylinder fitted(0);
        if (m_pFitCylinder->FitCylinderToCloud(*clouds[static_cast<size_t>(i)], mean, fitted) != 0)
            return -1;
        // The geometry is copied into the existing cylinder, so pointers held in the slots stay
        // valid.
        CObjCylinder& c = *cylinders[static_cast<size_t>(i)];
        c.SetBaseCenter(fitted.m_fBaseCenter[0], fitted.m_fBaseCenter[1], fitted.m_fBaseCenter[2]);
        c.SetTopCenter(fitted.m_fTopCenter[0], fitted.m_fTopCenter[1], fitted.m_fTopCenter[2]);
        float b[6];
        fitted.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        c.SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        c.SetRadius(mean);
    }
    return 0;
}

// ---- the finishing step -----------------------------------------------------

int CRivIROCalibration::Calibrate()
{
    // Tested before anything is changed, so a refused run leaves the record, the slots and the
    // document as they were.
    if (!AllCylindersFitted()) {
        ShowMessage(CalibrationFailedText);
        return -1;
    }
    // The compare tool shows a slot's cylinder, which is moved or deleted below.
    CloseCompareTool();
    AlignCylinderPairs();
    VelkorCalibrationData& record = *calibration;
    ComputeCalibration(record.XTrans, record.YTrans, record.CamTrans, record.Matrix, record.Origin);
    // Set after all five fields have been written.
    record.xyValid = 1;

    CRivIROScanning scanning;
    for (int i = SlotX1; i <= SlotY2; ++i) {
        CObjCylinder* c = cylinders[static_cast<size_t>(i)];
        // The slot lets go before the document takes the cylinder, so DeleteCylinders below cannot
        // free an object the document now owns.
        cylinders[static_cast<size_t>(i)] = nullptr;
        scanning.TransformCylinderAtRaster(*c, kDisplayRaster[i][0], kDisplayRaster[i][1]);
        m_pDoc->AddObject(nullptr, c, 0);
        c->SetName(ResultNames[i]);
        c->SetStatus(ResultStatus);
    }

    // XTrans and YTrans are drawn at true length; CamTrans has length 1 and is stretched to be
    // visible.
    const struct {
        const char* name;
        float end[3];
    } lines[3] = {
        {"Trans X", {record.XTrans[0], record.XTrans[1], record.XTrans[2]}},
        {"Trans Y", {record.YTrans[0], record.YTrans[1], record.YTrans[2]}},
        {"Kameraverschiebung",
         {CameraLineLength * record.CamTrans[0], CameraLineLength * record.CamTrans[1],
          CameraLineLength * record.CamTrans[2]}},
    };
    for (const auto& l : lines) {
        auto* line = new CObjLine(0);
        line->SetStartPoint(0.0f, 0.0f, 0.0f);
        line->SetEndPoint(l.end[0], l.end[1], l.end[2]);
        line->ComputeBoundingBox();
        line->SetName(l.name);
        line->SetStatus(LineStatus);
        m_pDoc->AddObject(nullptr, line, 0);
    }
    m_pDoc->UpdateAllViews(0);
    // Only X3 and Y3 are still in their slots here. The clouds stay until the slots are cleared.
    DeleteCylinders();
    return 0;
}

// ---- the three ways in ------------------------------------------------------

int CRivIROCalibration::ImportCalibrationScan(const std::string& path, int slot)
{
    if (slot < 0 || slot >= SlotCount)
        return -1;
    orvena::platform::WaitCursor wait;
    CloseCompareTool();
    // Emptied before reading, so a failed import leaves an empty slot and Calibrate refuses to run
    // on an outdated scan.
    ClearSlot(slot);

    auto cloud = std::make_unique<CObjPtCloud>();
    if (m_pImport->ReadRawData(path, *cloud) != 0)
        return -1;
    cloud->SetName(ObjectNameOf(path));
    auto cylinder = std::make_unique<CObjCylinder>(0);
    if (m_pFitCylinder->FitCylinderToCloud(*cloud, CylinderRadius(), *cylinder) != 0) {
        ShowMessage(FitFailedText);
        return -1;
    }

    // Zooming needs the view's OpenGL context to be current. Without a view this is skipped and
    // the import still succeeds.
    if (m_pView && m_pView->MakeCurrent()) {
        m_pView->GetOpenGL().ZoomToObject(*cloud);
        m_pView->RedrawNow();
    }

    auto* tool = new CComparePointSTLDlg;
    compareTool = tool;
    tool->SetParameters(kCompareHideNominal, kCompareSearchRadius, kComparePointSize, kCompareDrawNominal);
    tool->SetNominalList({cylinder.get()});
    tool->SetObjectList({cloud.get()});
    tool->Create(CComparePointSTLDlg::IDD);
    tool->ShowWindow();

    // Releasing hands over ownership without moving the objects, so the pointers given to the tool
    // stay valid. From here on the tool must be closed before the slot is cleared.
    clouds[static_cast<size_t>(slot)] = cloud.release();
    cylinders[static_cast<size_t>(slot)] = cylinder.release();
    return 0;
}

int CRivIROCalibration::CalibrateFromFiles()
{
    orvena::platform::WaitCursor wait;
    const std::filesystem::path folder = orvena::document::GetFileHost().GetDataPath();
    CloseCompareTool();
    // The clouds read below belong to the slots, so ClearSlot has to delete them.
    m_bCloudsBorrowed = false;
    int result = 0;
    for (int i = 0; i < SlotCount && result == 0; ++i) {
        const std::string name = ScanFileNames[i];
        m_pApp->SetStatusText(StrPrintf("Verarbeite %s", name.c_str()), 0);
        ClearSlot(i);
        auto cloud = std::make_unique<CObjPtCloud>();
        if (m_pImport->ReadRawData((folder / name).string(), *cloud) != 0) {
            ShowMessage(StrPrintf(ReadFailedFormat, name.c_str()));
            result = -1;
            break;
        }
        m_pMonitor->LogFormat("Fitting %s\n", name.c_str());
        auto cylinder = std::make_unique<CObjCylinder>(0);
        if (m_pFitCylinder->FitCylinderToCloud(*cloud, CylinderRadius(), *cylinder) != 0) {
            ShowMessage(StrPrintf(FitFileFailedFormat, name.c_str()));
            result = -1;
            break;
        }
        // A slot is filled only once both reading and fitting have succeeded; on failure the local
        // pointers free the cloud and cylinder.
        clouds[static_cast<size_t>(i)] = cloud.release();
        cylinders[static_cast<size_t>(i)] = cylinder.release();
    }
    if (result == 0) {
        m_pApp->SetStatusText("Kalibrierung", 0);
        result = Calibrate();
    }
    m_pApp->SetStatusText("Ready", 0);
    return result;
}

int CRivIROCalibration::CalibrateFromDocument()
{
    orvena::platform::WaitCursor wait;
    CloseCompareTool();
    for (int i = 0; i < SlotCount; ++i)
        ClearSlot(i);

    // The slots take the document's first six objects in order; anything but
    // six point clouds there would leave slots empty for the steps below.
    std::vector<CObjPtCloud*> found;
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o && found.size() < SlotCount; o = o->GetNext())
        found.push_back(o->GetKind() == kindPtCloud ? static_cast<CObjPtCloud*>(o) : nullptr);
    for (const CObjPtCloud* c : found)
        if (!c)
            found.clear();
    // A document with fewer than six objects also ends here.
    if (found.size() != SlotCount) {
        ShowMessage(CalibrationFailedText);
        m_pApp->SetStatusText("Ready", 0);
        return -1;
    }

    // Set before the first document cloud enters a slot, so at no time could ClearSlot delete one.
    m_bCloudsBorrowed = true;
    int result = 0;
    for (int i = 0; i < SlotCount; ++i) {
        auto cylinder = std::make_unique<CObjCylinder>(0);
        // The negative radius asks for a free fit in place of the configured radius;
        // RefitWithMeanRadius then averages what was found.
        if (m_pFitCylinder->FitCylinderToCloud(*found[static_cast<size_t>(i)], -1.0f, *cylinder) != 0) {
            ShowMessage(FitFailedText);
            m_pApp->SetStatusText("Ready", 0);
            result = -1;
            break;
        }
        clouds[static_cast<size_t>(i)] = found[static_cast<size_t>(i)];
        cylinders[static_cast<size_t>(i)] = cylinder.release();
    }
    if (result == 0 && RefitWithMeanRadius() != 0) {
        ShowMessage(CalibrationFailedText);
        result = -1;
    }
    if (result == 0) {
        // Read before Calibrate, which empties the slot. After the refit all six cylinders share
        // the mean radius, so X1 stands for them all.
        m_pApp->m_Settings.m_RivIRO.m_fCylRad = cylinders[SlotX1]->GetRadius();
        m_pApp->SetStatusText("Kalibrierung", 0);
        result = Calibrate();
        m_pApp->SetStatusText("Ready", 0);
    }
    // The clouds stay the document's, whatever happened above.
    for (CObjPtCloud*& c : clouds)
        c = nullptr;
    // Reset only after the pointers are gone; in the other order a clearing of the slots would
    // delete the document's clouds.
    m_bCloudsBorrowed = false;
    return result;
}
