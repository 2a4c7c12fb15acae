/*
 * Ties the range-scan tools' cloud schemes to the normal test and to the application's "WU"
 * settings. The algorithm methods forward their arguments to a base-class scheme and return its
 * result. The command methods hand the selection to a base-class driver together with their
 * defaults; MergeScans also passes a callback, so its driver ends up in DoMergeScansEx.
 */
#include "scanners/outofcore/CWU_Tools.h"

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVASettings.h"
#include "objects/CObjPtCloud.h"

namespace {

// The owner's own application comes first, then the current one. Without either, the caller gets
// value-initialised settings; they are static because the function returns a reference, which must
// outlive the call.
const CORVASettings::WUSettings& ModuleSettings(const CORVABase& owner)
{
    static const CORVASettings::WUSettings none{};
    const CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent();
    return app ? app->m_Settings.m_WU : none;
}

}   // namespace

CWU_Tools::CWU_Tools() = default;
CWU_Tools::~CWU_Tools() = default;

int CWU_Tools::DoMergeScansEx(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float radius,
                              float halfLength)
{
    if (m_pMonitor)
        m_pMonitor->LogFormat("DoMergeScansEx: len = %f\n", static_cast<double>(halfLength));
    return MergeCloudsInNormalCylinders(scans, output, radius, halfLength);
}

int CWU_Tools::MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius)
{
    return MergeCloudsBy(clouds, output, radius, NeighbourTest::Normal);
}

int CWU_Tools::SampleByRadius(CObjPtCloud& input, CObjPtCloud& output, float radius)
{
    return SampleByRadiusBy(input, output, radius, NeighbourTest::Normal);
}

int CWU_Tools::SmoothCloudLimited(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float limit)
{
    return SmoothCloudLimitedBy(input, output, radius, iterations, limit, NeighbourTest::Normal);
}

void CWU_Tools::MergeScans(const std::vector<CORVAObject*>& selection)
{
    MergeScansWith(selection, ModuleSettings(*this).m_fMergeRad,
                   [this](const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float radius) {
                       // The half-length follows the radius the driver passes in, not the stored
                       // setting: 0.2 gives cylinders reaching 0.6 to either side of the point.
                       return DoMergeScansEx(scans, output, radius, 3.0f * radius);
                   });
}

void CWU_Tools::SampleCloud(const std::vector<CORVAObject*>& selection)
{
    SampleCloudWith(selection, 1.0f, NeighbourTest::Normal);
}

void CWU_Tools::SmoothCloud(const std::vector<CORVAObject*>& selection)
{
    SmoothCloudWith(selection, ModuleSettings(*this).m_nSmoothVal,
                    SmoothingPresets{.radiusBase = 2.4f, .limitBase = 0.01f, .limitStep = 0.02f},
                    NeighbourTest::Normal);
}
