// The last stage of the curve-aligned inlay detection: the sectional tracker
// joins the candidates of the curve and level slices into one closed line in
// the base frame, which is smoothed (median over 5 points once, mean over 5
// points ten times moving no point more than 0.06), resampled every 3 x the
// object's point spacing and laid back onto the surface: onto the local
// tangent plane of the aligned cloud or the nearest triangle of the aligned
// mesh.

#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLTrackingInlay2.h"

namespace {

// Counts points on each side of the current one: 2 before, the point itself and 2 after make the
// window of 5 that both passes share.
constexpr unsigned SmoothingWindowHalf = 2;
constexpr int MedianMode = 0;
constexpr int MeanMode = 1;
constexpr int MeanIterations = 10;
// An absolute length, unlike the factors below, which are multiplied by the average point spacing
// or edge length.
constexpr float SmoothingLargestMove = 0.06f;
constexpr float ResampleFactor = 3.0f;
// With a spacing of 0.1 the resampling step is 0.3, the search reaches 1.0, the normal radius is
// 0.35 and the offset limit 0.2.
constexpr float ProjectionSearchFactor = 10.0f;
constexpr float ProjectionNormalFactor = 3.5f;
constexpr float ProjectionOffsetFactor = 2.0f;
// The point tag that makes the local-plane projection estimate a normal on
// first use.
constexpr int32_t EstimateNormalTag = 7;

}   // namespace

namespace {

// Median, then limited mean smoothing and the even resampling shared by both
// surfaces. An empty result when the line is too short to smooth.
void SmoothAndResample(CORVABase& base, CObjPtCloud& tracked, float spacing, CObjPtCloud& resampled)
{
    // Only the CORVABase part is assigned, so the helper works with the caller's base state while
    // its own members stay as constructed.
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = base;
    CObjPtCloud median = tracked;
    // The median goes first because it drops single outliers; a mean run first would spread them
    // over their neighbours. Each pass reads one cloud and writes to a separate copy, so points
    // already smoothed do not feed into the same pass.
    smoother.SmoothPolyline(tracked, MedianMode, SmoothingWindowHalf, 1, median, 1, -1.0f);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, MeanMode, SmoothingWindowHalf, 1, mean, MeanIterations, SmoothingLargestMove);
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = base;
    // The line is treated as closed, so the stretch from the last point back to the first is
    // resampled too.
    cloudFunc.ResampleClosedPolylineBySpacing(mean, resampled, spacing, -1);
}

}   // namespace

// Common frame of the cloud and mesh variants; the part that depends on the surface comes in as
// the callback `smooth`. Returns -1 and leaves `line` as it was when the tracker fails or yields
// no points, otherwise 0.
int CORVAPLDetectionInlay3::TrackAndSmoothPrepLine(
    std::vector<CORVAPLInlaySlice>& slices, std::vector<CORVAPLInlaySlice>& levels, std::vector<LinkedTypeRun>& runs,
    CObjPtCloud& line, int mode, const std::function<void(CObjPtCloud& tracked, CObjPtCloud& line)>& smooth)
{
    CORVAPLTrackingInlay2 tracker;
    static_cast<CORVABase&>(tracker) = *this;
    CObjPtCloud tracked;
    SetStatus("Tracking prepline...");
    ScopedStopwatch stopwatch(m_pMonitor, "Tracking slices");
    if (tracker.TrackPrepLine(*this, slices, levels, runs, tracked, mode) != 0 || tracked.GetNumPoints() == 0) {
        stopwatch.Cancel();
        return -1;
    }
    // The callbacks move points one by one without refreshing the bounding box, so it has to be
    // computed after them.
    smooth(tracked, line);
    line.ComputeBoundingBox();
    stopwatch.Stop();
    SetStatus("Ready");
    return 0;
}

int CORVAPLDetectionInlay3::TrackPrepLineInCloud(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices,
                                                 std::vector<CORVAPLInlaySlice>& levels,
                                                 std::vector<LinkedTypeRun>& runs, CObjPtCloud& line, int mode)
{
    // The lambda captures by reference, which holds because it is called before this method
    // returns.
    return TrackAndSmoothPrepLine(slices, levels, runs, line, mode, [&](CObjPtCloud& tracked, CObjPtCloud& result) {
        SmoothPrepLineOnCloud(cloud, tracked, result);
    });
}

int CORVAPLDetectionInlay3::TrackPrepLineOnMesh(CObjTriMesh& mesh, std::vector<CORVAPLInlaySlice>& slices,
                                                std::vector<CORVAPLInlaySlice>& levels,
                                                std::vector<LinkedTypeRun>& runs, CObjPtCloud& line, int mode)
{
    return TrackAndSmoothPrepLine(slices, levels, runs, line, mode, [&](CObjPtCloud& tracked, CObjPtCloud& result) {
        SmoothPrepLineOnMesh(mesh, tracked, result);
    });
}

// Every length used here is scaled by the average spacing d. If d is not positive or the cloud
// supplies no grid, the line is still smoothed and resampled but not laid onto the surface.
void CORVAPLDetectionInlay3::SmoothPrepLineOnCloud(CObjPtCloud& cloud, CObjPtCloud& tracked, CObjPtCloud& line)
{
    const float d = cloud.GetAveragePointDistance();
    CObjPtCloud resampled;
    SmoothAndResample(*this, tracked, ResampleFactor * d, resampled);
    if (d > 0.0f && cloud.GetCloudGrid(CORVAPLDetectionInlay3::GridFactor * d) != nullptr) {
        // Overwrites the tag of every point in the caller's cloud, so tags set earlier do not
        // survive this call.
        for (CORVAPt& p : cloud.m_vPoints)
            p.tag = EstimateNormalTag;
        const float limit = ProjectionOffsetFactor * d;
        std::string failures;
        std::vector<CORVAPt>& r = resampled.m_vPoints;
        for (size_t i = 0; i < r.size(); ++i) {
            const float position[3] = {r[i].x, r[i].y, r[i].z};
            float projected[3], distance = 0.0f;
            // The offset limit goes in squared: for d = 0.1 the limit is 0.2 and the value passed
            // is 0.04.
            if (cloud.ProjectOntoLocalPlane(position, ProjectionSearchFactor * d, ProjectionNormalFactor * d,
                                            limit * limit, projected, &distance) == 0) {
                r[i].x = projected[0];
                r[i].y = projected[1];
                r[i].z = projected[2];
            } else {
                // A point that cannot be projected keeps its smoothed position, so the line loses
                // no points. The messages are gathered and logged once after the loop.
                failures += StrPrintf("Smoothing: projection of point %d failed!\n", static_cast<int>(i));
            }
        }
        if (!failures.empty())
            Log(failures);
    }
    line = resampled;
}

void CORVAPLDetectionInlay3::SmoothPrepLineOnMesh(CObjTriMesh& mesh, CObjPtCloud& tracked, CObjPtCloud& line)
{
    const float e = mesh.GetAverageEdgeLength();
    CObjPtCloud resampled;
    SmoothAndResample(*this, tracked, ResampleFactor * e, resampled);
    // The grid is requested only for a positive edge length, as the cell size is a multiple of it.
    const CORVAMeshGrid* grid = e > 0.0f ? mesh.GetMeshGrid(CORVAPLDetectionInlay3::GridFactor * e) : nullptr;
    if (grid != nullptr) {
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = EstimateNormalTag;
        std::string failures;
        std::vector<CORVAPt>& r = resampled.m_vPoints;
        for (size_t i = 0; i < r.size(); ++i) {
            const float position[3] = {r[i].x, r[i].y, r[i].z};
            float u = 0.0f, v = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* tri = grid->FindNearestTriangle(position, ProjectionSearchFactor * e, u, v, distance,
                                                                location, false);
            // No triangle within the search distance: the point stays where smoothing put it, as
            // in the cloud variant.
            if (tri == nullptr) {
                failures += StrPrintf("Smoothing: projection of point %d failed!\n", static_cast<int>(i));
                continue;
            }
            const CORVAPt& A = mesh.m_vPoints[static_cast<size_t>(tri->i0)];
            const CORVAPt& B = mesh.m_vPoints[static_cast<size_t>(tri->i1)];
            const CORVAPt& C = mesh.m_vPoints[static_cast<size_t>(tri->i2)];
            const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
            float foot[3];
            // u and v refer to the corners in the order i0, i1, i2, so a, b and c must be passed
            // in that same order.
            m_MathCore.PointFromBarycentric(a, b, c, u, v, foot);
            r[i].x = foot[0];
            r[i].y = foot[1];
            r[i].z = foot[2];
        }
        if (!failures.empty())
            Log(failures);
    }
    line = resampled;
}

// Runs the smoothing alone on a line that is already tracked. The result is always 0; failed
// projections show up only in the log, and the bounding box is not recomputed here.
int CORVAPLDetectionInlay3::SmoothCloudResult(CObjPtCloud& cloud, CObjPtCloud& tracked, CObjPtCloud& line)
{
    SmoothPrepLineOnCloud(cloud, tracked, line);
    return 0;
}

int CORVAPLDetectionInlay3::SmoothMeshResult(CObjTriMesh& mesh, CObjPtCloud& tracked, CObjPtCloud& line)
{
    SmoothPrepLineOnMesh(mesh, tracked, line);
    return 0;
}
