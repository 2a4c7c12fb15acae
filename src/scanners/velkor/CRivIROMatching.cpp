/*
 * Aligns scans of a turned object and places moved copies of them in the document.
 * MatchRotaryScans collects the clouds and the mode, ComputeMatchingMatrices turns them into one
 * 16-float record per cloud, and each record is then decoded again and applied to its scan.
 * Inside, a common shift and a rotation by scan code come first, and the matcher works on copies
 * that already carry both. Records follow the sorted order of the scans, not the order of
 * selection, so both methods sort with SortByScanCode.
 */
#include "scanners/velkor/CRivIROMatching.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/velkor/CRivIRORotMatchingDlg.h"
#include "scanners/velkor/CRivIRORotScanning.h"
#include "scanners/velkor/CRivIRORotZAlign.h"
#include "scanners/velkor/CRivIROZAlign.h"

using orvena::objects::StrPrintfC;

namespace {

// The matcher's arguments: search radius factor, normal radius factor
// (positive: normals estimated), sample points, convergence preset, least
// pairs, no extra step, logging on.
constexpr float kSearchFactor = 10.0f;
constexpr float kNormalFactor = 3.5f;
constexpr int32_t kMatchSamples = 500;
constexpr int32_t kPrecision = 1;
constexpr int32_t kMinPairs = 10;

}   // namespace

// The calibration is shared and not owned: CRivIRORotCalibration::Calibrate writes the axis into
// the same structure that is read here.
CRivIROMatching::CRivIROMatching() : calibration(&GetVelkorCalibration()) {}
CRivIROMatching::~CRivIROMatching() = default;

std::vector<CObjPtCloud*> CRivIROMatching::SortByScanCode(const std::vector<CObjPtCloud*>& clouds)
{
    std::vector<CObjPtCloud*> sorted = clouds;
    // Stability matters for equal scan codes: two separate sorts of the same list have to give the
    // same order, or a record would be applied to the wrong scan. Pointers must not be null.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CObjPtCloud* a, const CObjPtCloud* b) {
        return a->m_nScanGridSize < b->m_nScanGridSize;
    });
    return sorted;
}

void CRivIROMatching::TransformToCameraLeft(const float* transform, float* record) const
{
    // R_rc of the column-by-column rotation.
    auto R = [transform](int r, int c) { return transform[3 * c + r]; };
    const float* t = transform + 9;
    const float res = CRivIROZAlign::ResolutionOf(*this);
    // Stored row by row. The new axes are x' = -y, y' = -x, z' = z, which reverses the handedness;
    // the rotation terms swap indices and signs to match. With t = (2, 4, 6) and a resolution of
    // 0.5, m[3] = -8, m[7] = -4 and m[11] = 12.
    const float m[16] = {R(1, 1),  R(1, 0),  -R(1, 2), -t[1] / res, R(0, 1), R(0, 0), -R(0, 2), -t[0] / res,
                         -R(2, 1), -R(2, 0), R(2, 2),  t[2] / res,  0.0f,    0.0f,    0.0f,     1.0f};
    std::copy(m, m + 16, record);
}

void CRivIROMatching::TransformFromCameraLeft(const float* record, float* transform) const
{
    const float* m = record;
    auto R = [transform](int r, int c) -> float& { return transform[3 * c + r]; };
    // Has to be the resolution used for writing the record, or the translation comes back scaled.
    // With 0.5, the values -8, -4 and 12 in m[3], m[7] and m[11] give t = (2, 4, 6) again.
    const float res = CRivIROZAlign::ResolutionOf(*this);
    R(1, 1) = m[0];
    R(1, 0) = m[1];
    R(1, 2) = -m[2];
    R(0, 1) = m[4];
    R(0, 0) = m[5];
    R(0, 2) = -m[6];
    R(2, 1) = -m[8];
    R(2, 0) = -m[9];
    R(2, 2) = m[10];
    transform[9] = -m[7] * res;
    transform[10] = -m[3] * res;
    transform[11] = m[11] * res;
}

// Works on copies expressed in the calibrated frame, whose third axis is the rotation axis, so
// that the translation along it can be locked. Entry i of transforms belongs to clouds[i]. On a
// matcher error the code is returned before the translations are turned back, so transforms is
// then not usable.
int32_t CRivIROMatching::MatchInAxisFrame(const std::vector<CObjPtCloud*>& clouds, float searchFactor,
                                          float normalFactor, int32_t sampleCount, int32_t precision, int32_t minPairs,
                                          float* transforms)
{
    const float* A = calibration->RotMatrix;
    const float* o = calibration->RotOrigin;
    CORVAPtCloudFunc func;
    std::vector<std::unique_ptr<CObjPtCloud>> work;
    std::vector<CORVAObject*> objects;
    for (CObjPtCloud* cloud : clouds) {
        work.push_back(std::make_unique<CObjPtCloud>());
        func.TransformCloudInverse(*cloud, *work.back(), A, o);
        // On these copies the field carries the matcher's lock code instead of the scan code; the
        // caller's clouds keep theirs.
        work.back()->m_nScanGridSize = LockRotationsAndAxis;
        objects.push_back(work.back().get());
    }
    float average = 0.0f;
    int32_t pairs = 0;
    const int32_t rc = multiMatching.UniversalMatching(objects, searchFactor, normalFactor, sampleCount, precision,
                                                       minPairs, false, true, transforms, average, pairs);
    if (rc != 0)
        return rc;
    // The translations found in the axis frame, turned back into camera
    // coordinates (the rotations are locked).
    const CORVAScanTransform frame(A, o);
    for (size_t i = 0; i < clouds.size(); ++i) {
        float* t = transforms + 12 * i + 9;
        // Copied first because t is both source and target. A translation is a difference of two
        // points, so only the frame's rotation applies to it and the origin stays out.
        const float axis[3] = {t[0], t[1], t[2]};
        frame.ApplyToNormal(axis, t);
    }
    return 0;
}

int32_t CRivIROMatching::ComputeMatchingMatrices(const std::vector<CObjPtCloud*>& clouds, int32_t mode,
                                                 int32_t neighbourOnly, float* records)
{
    // Everything below is indexed by this order, records included: record i describes sorted[i].
    // The records are written only at the very end, so an error return leaves them untouched.
    const std::vector<CObjPtCloud*> sorted = SortByScanCode(clouds);
    const size_t n = sorted.size();
    CRivIRORotScanning rotary;
    rotary.calibration = calibration;
    float v[3];
    rotary.CameraMoveDirection(v);

    CRivIRORotZAlign zAlign;
    zAlign.m_pMonitor = m_pMonitor;
    zAlign.m_pApp = m_pApp;
    zAlign.m_pCalibration = calibration;
    float deltaH = 0.0f;
    if (const int32_t rc = zAlign.Align(sorted, CRivIRORotZAlign::DefaultSampleCount,
                                        CRivIRORotZAlign::DefaultRadiusFactor, v, deltaH))
        return rc;
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintfC("\nResult Z-Alignment, deltaH = %f\n", static_cast<double>(deltaH)));
    // One shift for all scans, along the camera movement: deltaH = 2 with v = (0, 0, 1) gives s =
    // (0, 0, 2).
    const float s[3] = {deltaH * v[0], deltaH * v[1], deltaH * v[2]};

    // Pre-alignment: p -> R_i·(p + s) + t_i, on temporary copies.
    CORVAPtCloudFunc func;
    std::vector<std::unique_ptr<CObjPtCloud>> work;
    std::vector<CORVAScanTransform> results(n);
    for (size_t i = 0; i < n; ++i) {
        const CObjPtCloud& scan = *sorted[i];
        auto cloud = std::make_unique<CObjPtCloud>();
        cloud->m_nScanGridSize = scan.m_nScanGridSize;
        cloud->ReservePoints(scan.GetNumPoints());
        for (const CORVAPt& p : scan.m_vPoints) {
            // Only position and tag are carried over; the matcher estimates the normals it needs.
            const float position[3] = {p.x + s[0], p.y + s[1], p.z + s[2]};
            cloud->m_vPoints.push_back(CORVAPt::At(position, p.tag));
        }
        cloud->ComputeBoundingBox();
        // Shift and rotation keep distances, so the scan's value holds for the copy as well.
        cloud->m_fAvgPointDistance = scan.m_fAvgPointDistance;
        CORVAScanTransform turn;
        rotary.ComputeRotation(CRivIRORotScanning::ScanCodeToAngle(scan.m_nScanGridSize), turn.R, turn.t);
        func.TransformCloud(*cloud, *cloud, turn.R, turn.t);
        CORVAScanTransform shift;
        std::copy(s, s + 3, shift.t);
        // The same order as for the points, shift first and then turn, so that results[i] takes an
        // original point to its place in the copy: R·p + (R·s + t).
        results[i] = turn.After(shift);
        work.push_back(std::move(cloud));
    }

    // Any other mode, PreAlignOnly included, skips the matcher and returns the pre-alignment
    // alone.
    if (mode >= MatchFree && mode <= MatchTranslationXY) {
        multiMatching.m_bSingleProjections = neighbourOnly != 0;
        std::vector<float> matched(12 * n);
        int32_t rc = 0;
        std::vector<CObjPtCloud*> temporaries;
        for (auto& cloud : work)
            temporaries.push_back(cloud.get());
        if (mode == MatchTranslationXY) {
            rc = MatchInAxisFrame(temporaries, kSearchFactor, kNormalFactor, kMatchSamples, kPrecision, kMinPairs,
                                  matched.data());
        } else {
            std::vector<CORVAObject*> objects;
            for (CObjPtCloud* cloud : temporaries) {
                // The scan code of the copy has served its purpose with the rotation above, so the
                // field can take the lock code. The originals must keep their codes, since
                // MatchRotaryScans sorts by them again.
                cloud->m_nScanGridSize = mode == MatchFree ? LockFree : LockRotations;
                objects.push_back(cloud);
            }
            float average = 0.0f;
            int32_t pairs = 0;
            rc = multiMatching.UniversalMatching(objects, kSearchFactor, kNormalFactor, kMatchSamples, kPrecision,
                                                 kMinPairs, false, true, matched.data(), average, pairs);
        }
        if (rc != 0)
            return rc;
        // The matcher saw clouds that were already pre-aligned, so its transform comes after the
        // pre-alignment; the other order would turn about the wrong place.
        for (size_t i = 0; i < n; ++i)
            results[i] = CORVAScanTransform::FromMatcher(matched.data() + 12 * i).After(results[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        float twelve[12];
        results[i].ToMatcher(twelve);
        TransformToCameraLeft(twelve, records + 16 * i);
    }
    return 0;
}

void CRivIROMatching::LogRecords(const float* records, size_t count) const
{
    if (!m_pMonitor)
        return;
    std::string text = "\nMatrizen im Kamera-Links-Koordinatensystem:\n";
    for (size_t i = 0; i < count; ++i) {
        const float* m = records + 16 * i;
        // Prints the transpose of the stored record: each output line is a column of m, so the
        // translation m[3], m[7], m[11] stands in the fourth line.
        for (int r = 0; r < 4; ++r)
            text += StrPrintfC("  %f  %f  %f  %f\n", static_cast<double>(m[r]), static_cast<double>(m[4 + r]),
                               static_cast<double>(m[8 + r]), static_cast<double>(m[12 + r]));
        text += "\n";
    }
    m_pMonitor->Log(text);
}

void CRivIROMatching::MatchRotaryScans(const std::vector<CORVAObject*>& selection)
{
    std::vector<CObjPtCloud*> clouds;
    for (CORVAObject* object : selection)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            clouds.push_back(cloud);
    CRivIRORotMatchingDlg dlg;
    dlg.mode = MatchTranslation;
    // Cancel returns before the undo step is opened, so it leaves no trace in the document.
    if (!dlg.DoModal())
        return;
    if (m_pDoc)
        m_pDoc->BeginUndoStep(UndoLabel);
    orvena::platform::WaitCursor wait;
    // The range test guards the index into ModeLogLines, which has four entries.
    if (m_pMonitor && dlg.mode >= 0 && dlg.mode < 4)
        m_pMonitor->Log(std::string(ModeLogLines[dlg.mode]) + "\n");
    std::vector<float> records(16 * clouds.size());
    // A failure leaves only the empty undo step; the log holds the reason.
    if (ComputeMatchingMatrices(clouds, dlg.mode, 1, records.data()) != 0)
        return;
    LogRecords(records.data(), clouds.size());
    if (!m_pDoc)
        return;
    // Repeats the sort of ComputeMatchingMatrices to find the scan that each record belongs to.
    const std::vector<CObjPtCloud*> sorted = SortByScanCode(clouds);
    CORVAPtCloudFunc func;
    for (size_t i = 0; i < sorted.size(); ++i) {
        CObjPtCloud& scan = *sorted[i];
        float twelve[12];
        // The transform is taken back from the record, so the moved copy agrees with the logged
        // matrix up to rounding.
        TransformFromCameraLeft(records.data() + 16 * i, twelve);
        const CORVAScanTransform rigid = CORVAScanTransform::FromMatcher(twelve);
        auto* copy = new CObjPtCloud;
        m_pDoc->AddObject(&scan, copy, 0);
        copy->SetStatus(ResultStatus);
        // Takes the index-number bit from the scan and leaves the copy's other flags as they are.
        copy->m_cDrawFlags = static_cast<uint8_t>((copy->m_cDrawFlags & ~CObjPtCloud::drawIndexNumbers) |
                                                  (scan.m_cDrawFlags & CObjPtCloud::drawIndexNumbers));
        func.TransformCloud(scan, *copy, rigid.R, rigid.t);
    }
    m_pDoc->UpdateAllViews(0);
}
