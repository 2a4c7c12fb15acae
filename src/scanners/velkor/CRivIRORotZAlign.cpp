/*
 * Finds one height correction for a set of rotary scans and replaces each scan by a corrected
 * copy. RotZAlignment takes the camera movement v from the calibration and hands it to Align,
 * which has a CRivIRORotZAlignData prepare the clouds, build projections and then parts, in that
 * order, and reduces the heights to deltaH. ApplyHeightCorrection then shifts each cloud by
 * deltaH·v and turns it by its scan code.
 */
#include "scanners/velkor/CRivIRORotZAlign.h"

#include <algorithm>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIRORotScanning.h"
#include "scanners/velkor/CRivIRORotZAlignData.h"

using orvena::objects::StrPrintfC;

namespace {

void ShowStatus(const CORVABase& owner, const char* text)
{
    if (CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

}   // namespace

CRivIRORotZAlign::CRivIRORotZAlign() : m_pCalibration(&GetVelkorCalibration()) {}
CRivIRORotZAlign::~CRivIRORotZAlign() = default;

int32_t CRivIRORotZAlign::Align(const std::vector<CObjPtCloud*>& clouds, int32_t sampleCount, float radiusFactor,
                                const float* direction, float& deltaH)
{
    // The data object starts with the global calibration record, so the record set on this object
    // has to be handed on; otherwise the projections could use another axis than
    // ApplyHeightCorrection.
    CRivIRORotZAlignData data;
    data.m_pMonitor = m_pMonitor;
    data.m_pApp = m_pApp;
    data.m_cLog = m_cLog;
    data.m_pCalibration = m_pCalibration;
    if (m_cLog && m_pMonitor) {
        m_pMonitor->Log("\n*******  Rot-Z-Alignment\n\n");
        m_pMonitor->Log("*** Preparing clouds\n");
    }
    ShowStatus(*this, "Preparing clouds...");
    data.Prepare(clouds, sampleCount, radiusFactor, direction);
    ShowStatus(*this, "Aligning...");
    std::vector<float> heights;
    // A negative sample count is raised to 0 first, since the cast to size_t would turn it into a
    // huge reservation.
    heights.reserve(static_cast<size_t>(std::max(sampleCount, 0)) * clouds.size());
    data.BuildProjections(heights);
    if (m_cLog)
        data.LogProjections();
    const int32_t parts = data.BuildParts();
    if (m_cLog)
        data.LogParts();
    if (parts == 0) {
        if (m_cLog && m_pMonitor)
            m_pMonitor->Log("JUST SINGLE OBJECTS, NO MATCHING!!!!\n");
        ShowStatus(*this, "Ready");
        return -1;
    }
    if (SetTrimmedMeanHeight(data, heights) != 0) {
        ShowStatus(*this, "Ready");
        return -1;
    }
    deltaH = data.GetFirstValue();
    ShowStatus(*this, "Ready");
    return 0;
}

// For n = 10 the range runs from int(3.3) = 3 to int(6.6) = 6, so positions 3, 4 and 5 are
// averaged. From three heights up the range holds at least one value, so the division by i1 − i0
// is never by zero.
int32_t CRivIRORotZAlign::SetTrimmedMeanHeight(CRivIRORotZAlignData& data, std::vector<float>& heights)
{
    if (heights.size() < 3)
        return -1;
    std::sort(heights.begin(), heights.end());
    const auto n = static_cast<float>(heights.size());
    const auto i0 = static_cast<size_t>(n * 0.33f);
    const auto i1 = static_cast<size_t>(n * 0.66f);
    double sum = 0.0;
    for (size_t i = i0; i < i1; ++i)
        sum += static_cast<double>(heights[i]);
    data.SetAllValues(static_cast<float>(sum / static_cast<double>(i1 - i0)));
    return 0;
}

void CRivIRORotZAlign::RotZAlignment(const std::vector<CObjPtCloud*>& clouds)
{
    if (clouds.size() < 2)
        return;
    if (m_pDoc)
        m_pDoc->BeginUndoStep(UndoLabel);
    orvena::platform::WaitCursor wait;
    CRivIRORotScanning rotary;
    rotary.calibration = m_pCalibration;
    float v[3];
    rotary.CameraMoveDirection(v);
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    float deltaH = 0.0f;
    if (Align(clouds, DefaultSampleCount, DefaultRadiusFactor, v, deltaH) == -1)
        return;
    if (m_pMonitor) {
        m_pMonitor->StopTimer(timer, "\n*** Total Time");
        m_pMonitor->Log(StrPrintfC("\nResult Z-Alignment, deltaH = %f\n", static_cast<double>(deltaH)));
    }
    const float shift[3] = {deltaH * v[0], deltaH * v[1], deltaH * v[2]};
    for (CObjPtCloud* cloud : clouds)
        ApplyHeightCorrection(*cloud, shift);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// The shift comes before the turn because v is fixed in camera coordinates; after the turn it
// would point in a different direction for each scan. The old cloud is still read after AddObject,
// so it must outlive that call.
CObjPtCloud* CRivIRORotZAlign::ApplyHeightCorrection(CObjPtCloud& cloud, const float* shift)
{
    if (!m_pDoc)
        return nullptr;
    auto* copy = new CObjPtCloud;
    m_pDoc->AddObject(&cloud, copy, 0);
    copy->SetStatus(StrPrintfC("Aligned %d", cloud.m_nScanGridSize));
    copy->m_nScanGridSize = cloud.m_nScanGridSize;
    copy->ReservePoints(cloud.GetNumPoints());
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x + shift[0], p.y + shift[1], p.z + shift[2]};
        copy->m_vPoints.push_back(CORVAPt::At(position, p.tag));
    }
    CRivIRORotScanning rotary;
    rotary.calibration = m_pCalibration;
    // The angle is read from the copy, so its scan code must be set by then; code 90 turns it by
    // about 1.5708.
    rotary.RotateCloud(*copy, CRivIRORotScanning::ScanCodeToAngle(copy->m_nScanGridSize));
    copy->ComputeBoundingBox();
    copy->m_fAvgPointDistance = cloud.GetAveragePointDistance();
    return copy;
}
