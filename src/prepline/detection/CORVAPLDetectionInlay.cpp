/*
 * Passes status, progress and log text on to the application or monitor when one is set, and
 * chains slicing and profile analysis along a given guide curve.
 */
#include "prepline/detection/CORVAPLDetectionInlay.h"

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"

CORVAPLDetectionInlay::CORVAPLDetectionInlay() = default;
CORVAPLDetectionInlay::~CORVAPLDetectionInlay() = default;

void CORVAPLDetectionInlay::SetStatus(const std::string& text) const
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 0);
}

void CORVAPLDetectionInlay::SetProgress(int permille) const
{
    if (m_pApp)
        m_pApp->SetProgress(permille);
}

void CORVAPLDetectionInlay::Log(const std::string& text) const
{
    if (m_pMonitor)
        m_pMonitor->Log(text);
}

int CORVAPLDetectionInlay::SliceAndAnalyze(CObjPtCloud& cloud, CObjPtCloud& guide, int sliceCount, float bandWidth)
{
    // The analysis works on the sections this call stores in Slices, so it is skipped once slicing
    // fails.
    if (SliceAlongGuideCurve(cloud, guide, sliceCount, bandWidth, Slices) != 0)
        return -1;
    return AnalyzeSlices(cloud, Slices) == 0 ? 0 : -1;
}
