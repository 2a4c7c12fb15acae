/*
 * Thins a point cloud by running operations inherited from the range filter with settings taken
 * from the application. FilterCloudArtefacts reads those settings on entry and picks the route: a
 * quad filter of 0 leads to FilterConfidentParts, another value to the base's full chain. The
 * short route passes the points through two local clouds, first with smoothed normals, then
 * reduced by tag, and only its last step, the part split, writes to the destination. A failing
 * step therefore ends that route before the split has begun.
 */
#include "scanners/outofcore/CWU_FilterArtefacts.h"

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

namespace {

// The module's filter settings as the application holds them now; without
// an application both are 0, as the settings are until the options dialog
// is confirmed.
struct FilterSettings {
    int quadFilter = 0;
    int splitLimit = 0;
};

FilterSettings ReadSettings(const CORVAApp* app)
{
    if (!app)
        app = CORVAApp::GetCurrent();
    FilterSettings settings;
    if (app) {
        settings.quadFilter = app->m_Settings.m_WU.m_nQuadFilter;
        settings.splitLimit = app->m_Settings.m_WU.m_nSplitLimit;
    }
    return settings;
}

// Normal smoothing and part split of the out-of-core filter, in average
// point distances.
constexpr float kNormalsRadius = 3.0f;
constexpr int kNormalsMinimum = 1;
constexpr float kPartRadius = 3.0f;

}   // namespace

CWU_FilterArtefacts::CWU_FilterArtefacts() : CQRXFilterArtefacts(NeighbourMinDot) {}

CWU_FilterArtefacts::~CWU_FilterArtefacts() = default;

int CWU_FilterArtefacts::SplitKeepParts(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum)
{
    return SplitParts(source, destination, radius, minimum);
}

int CWU_FilterArtefacts::KeepConfidentPoints(CObjPtCloud& source, CObjPtCloud& destination)
{
    // The loop below appends while it walks the source, so with one cloud for both the growing
    // vector would invalidate its own iterators.
    if (&source == &destination)
        return Failed;
    for (const CORVAPt& point : source.m_vPoints)
        if (point.tag >= CertainTag)
            destination.m_vPoints.push_back(point);
    // The flag is only raised here; a destination that already had it set keeps it.
    if (source.m_bHasNormals)
        destination.m_bHasNormals = 1;
    // Search grids and average distance describe the points held before the append, so both are
    // dropped, the distance by a value no real distance can have.
    destination.DeleteSearchGrids();
    destination.m_fAvgPointDistance = -1.0f;
    destination.ComputeBoundingBox();
    return Ok;
}

int CWU_FilterArtefacts::FilterCloudArtefacts(CObjPtCloud& source, CObjPtCloud& destination)
{
    const FilterSettings settings = ReadSettings(m_pApp);
    if (settings.quadFilter == 0)
        return FilterConfidentParts(source, destination);
    return RunArtefactChain(source, destination,
                            ChainSteps{kNormalsRadius, kNormalsMinimum, kPartRadius, settings.splitLimit});
}

int CWU_FilterArtefacts::FilterConfidentParts(CObjPtCloud& source, CObjPtCloud& destination)
{
    if (&source == &destination)
        return Failed;
    // Read here again because this method is public and can be called without
    // FilterCloudArtefacts.
    const FilterSettings settings = ReadSettings(m_pApp);
    CObjPtCloud normals;
    if (SmoothCloudNormals(source, normals, kNormalsRadius * source.GetAveragePointDistanceKeepingGrids(),
                           kNormalsMinimum) < 0)
        return Failed;
    CObjPtCloud confident;
    if (KeepConfidentPoints(normals, confident) < 0)
        return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Factor outlier removal: %3.1f\n", 3.0);
    // The radius comes from the thinned cloud, not from the source: an average distance of 0.2
    // there gives 0.6.
    return SplitKeepParts(confident, destination, kPartRadius * confident.GetAveragePointDistanceKeepingGrids(),
                          settings.splitLimit);
}
