/*
 * Runs the estimate as a chain in EstimateInlayLine, where each stage reads what the one before it
 * left in a single vector of slices. Slicing fills the sections, their common top height then
 * fixes the upper viewpoint, the analysis writes labels and candidates, tracking picks from those
 * candidates, and smoothing turns the picks into points. The stages therefore cannot be reordered,
 * and the top height has to be taken over all slices before the first one is analysed. Work
 * happens on a transformed copy of the input, and the caller's output is written only after the
 * last stage that can fail.
 */
#include "prepline/detection/CORVAPLEstimationInlay.h"

#include <cmath>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLTrackingEstimation.h"
#include "prepline/detection/RadialPlanes.h"

namespace {

// Written both to PointLabels, where 0 already means no candidate, and to CandidateKinds, so
// neither class may become 0.
constexpr int32_t PrimaryClass = 7;
constexpr int32_t SecondaryClass = 9;
// Points this close to the axis give no tangent.
constexpr float AxisClearance = 1.0f;
// A height-0 tangent point above this is the rim seen from below: the
// tangent from twice the top height is the primary candidate then.
constexpr float LowTangentHeight = 1.0f;

}   // namespace

CORVAPLEstimationInlay::CORVAPLEstimationInlay() = default;
CORVAPLEstimationInlay::~CORVAPLEstimationInlay() = default;

int CORVAPLEstimationInlay::AxisFrame(const float* axisPoint, const float* axisDirection, float* rotation,
                                      float* translation)
{
    // Normalised here, so the caller may pass any length: (3, 0, 4) has length 5 and becomes (0.6,
    // 0, 0.8). Components so large that their squares overflow give an infinite length and are
    // refused like a zero direction.
    float a[3] = {axisDirection[0], axisDirection[1], axisDirection[2]};
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // A zero (or not finite) direction names no axis.
    if (!(length > 0.0f) || !std::isfinite(length))
        return -1;
    for (float& v : a)
        v /= length;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_MathCore.ComputeAlignmentTransform(axisPoint, origin, a, up, rotation, translation, false);
    return 0;
}

void CORVAPLEstimationInlay::SliceFrame(const float* planeNormal, float* rotation, float* translation)
{
    CORVAPLDetection::SetRadialSliceFrame(planeNormal, rotation, translation);
}

void CORVAPLEstimationInlay::HeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& top, float& bottom)
{
    orvena::prepline::SectionHeightRange(slices, top, bottom);
}

int CORVAPLEstimationInlay::TangentPoint(CObjPtCloud& cloud, float height)
{
    // One pass finds the point that a line of sight from the axis at the given height touches last
    // when it swings upwards. For height 0, (4, 5) has slope 1.25 and beats (6, 4) with 0.67. For
    // height 10 the slopes are -1.25 and -1, so (6, 4) wins.
    int best = -1;
    float bestSlope = 0.0f;
    std::vector<CORVAPt>& points = cloud.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const CORVAPt& p = points[i];
        // Written as a negated comparison so that a NaN x is skipped too. It also keeps the
        // division below away from zero and from negative x, which would turn the order of the
        // slopes round.
        if (!(p.x > AxisClearance))
            continue;
        const float slope = (p.y - height) / p.x;
        if (best < 0 || slope > bestSlope) {
            best = static_cast<int>(i);
            bestSlope = slope;
        }
    }
    if (best < 0)
        return -1;
    CORVAPt& p = points[static_cast<size_t>(best)];
    const float dy = p.y - height;
    const float length = std::sqrt(p.x * p.x + dy * dy + p.z * p.z);
    if (length > 0.0f) {
        // The line of sight (x, dy) turned by a right angle. From height 0 the point (4, 3) with z
        // 0 has length 5 and gets the normal (0.6, -0.8, 0). This overwrites the normal in the
        // section itself, so a second call that picks the same point replaces the first one's
        // normal.
        p.nx = dy / length;
        p.ny = -p.x / length;
        p.nz = p.z / length;
    } else {
        p.nx = p.ny = p.nz = 0.0f;
    }
    return best;
}

int CORVAPLEstimationInlay::TangentPoint2x(CObjPtCloud& cloud, float height)
{
    return TangentPoint(cloud, 2.0f * height);
}

int CORVAPLEstimationInlay::AnalyseSlice(CORVAPLInlaySlice& slice, float top)
{
    // All earlier results are reset before the first exit, so a slice without a section or without
    // tangent points ends with an empty candidate cloud, no kinds and labels that are all 0, never
    // with those of a previous run.
    slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.Candidates->ReservePoints(3);
    slice.CandidateKinds.clear();
    slice.CandidateKinds.reserve(3);
    slice.PointLabels.assign(slice.Section ? slice.Section->m_vPoints.size() : 0, 0);
    if (!slice.Section)
        return 0;
    CObjPtCloud& section = *slice.Section;
    const int e = TangentPoint(section, 0.0f);
    const int f = TangentPoint2x(section, top);
    if (e < 0 || f < 0)
        return 0;
    // With top 5 and the points (4, 5) and (6, 4), e is the first point and f the second. The
    // height 5 of e exceeds 1, so f becomes primary and e secondary. If e lay at height 0.5, the
    // roles would be the other way round.
    const bool high = section.m_vPoints[static_cast<size_t>(e)].y > LowTangentHeight;
    const int primary = high ? f : e;
    const int secondary = high ? e : f;
    // If both viewpoints pick the same point, it is added twice as a candidate and its label ends
    // as the secondary class, because that is written last.
    slice.PointLabels[static_cast<size_t>(primary)] = PrimaryClass;
    slice.PointLabels[static_cast<size_t>(secondary)] = SecondaryClass;
    // AddPoint has to follow both tangent searches, since the candidates should carry the normals
    // those searches set. Each point is pushed together with its kind to keep the two lists
    // parallel, primary first.
    slice.Candidates->AddPoint(section.m_vPoints[static_cast<size_t>(primary)]);
    slice.CandidateKinds.push_back(PrimaryClass);
    slice.Candidates->AddPoint(section.m_vPoints[static_cast<size_t>(secondary)]);
    slice.CandidateKinds.push_back(SecondaryClass);
    return 0;
}

int CORVAPLEstimationInlay::AnalyseSlices(CObjPtCloud& /*work*/, std::vector<CORVAPLInlaySlice>& slices, float top,
                                          float /*bottom*/)
{
    if (m_pApp)
        m_pApp->SetStatusText("Analyzing slices...", 0);
    ScopedStopwatch stopwatch(m_pMonitor, "Analyzing slices");
    const int n = static_cast<int>(slices.size());
    for (int i = 0; i < n; ++i) {
        // Progress runs in thousandths: slice 50 of 200 reports 250. An empty list never enters
        // the loop, so there is no division by zero.
        if (m_pApp)
            m_pApp->SetProgress(1000 * i / n);
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        if (AnalyseSlice(slice, top) != 0)
            return -1;
        if (slice.Section)
            slice.Section->DeleteSearchGrids();
    }
    stopwatch.Stop();
    if (m_pApp) {
        m_pApp->SetProgress(0);
        m_pApp->SetStatusText("Ready", 0);
    }
    return 0;
}

int CORVAPLEstimationInlay::TrackLine(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& result)
{
    if (m_pApp)
        m_pApp->SetStatusText("Tracking prepline...", 0);
    ScopedStopwatch stopwatch(m_pMonitor, "Tracking slices");
    CORVAPLTrackingEstimation tracker;
    // Assigns only the CORVABase part, which gives the helper this object's context, such as the
    // application and the monitor. The same pattern is used for the other helpers.
    static_cast<CORVABase&>(tracker) = *this;
    // CollectTrack reads what the tracker stored in the slices, so it runs only after a successful
    // tracking; the short circuit also keeps result untouched when the tracking fails.
    if (tracker.TrackPrepLine(slices) != 0 || CollectTrack(slices, result) != 0) {
        stopwatch.Cancel();
        return -1;
    }
    stopwatch.Stop();
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    return 0;
}

void CORVAPLEstimationInlay::LogNormalCount(CObjPtCloud& cloud)
{
    int available = 0;
    for (CORVAPt& p : cloud.m_vPoints) {
        // The limit separates usable normals from missing ones without asking for exact unit
        // length: (0.8, 0, 0) gives 0.64 and is counted, while a zero normal is replaced.
        if (p.nx * p.nx + p.ny * p.ny + p.nz * p.nz < 0.5f) {
            p.nx = 0.0f;
            p.ny = 0.0f;
            p.nz = -1.0f;
        } else {
            ++available;
        }
    }
    if (m_pMonitor)
        m_pMonitor->Log(
            StrPrintf("%d of %d nrv of estimated PL available\n", available, static_cast<int>(cloud.m_vPoints.size())));
}

int CORVAPLEstimationInlay::EstimateInlayLine(CObjPtCloud& cloud, const float* axisPoint, const float* axisDirection,
                                              float bandWidth, CObjPtCloud& out, int debug)
{
    float R[9], t[3];
    if (AxisFrame(axisPoint, axisDirection, R, t) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud work;
    // Slicing and analysis change tags and normals, so they get this copy in the axis frame and
    // the caller's cloud keeps its own.
    cloudFunc.TransformCloud(cloud, work, R, t);
    std::vector<CORVAPLInlaySlice> slices;
    if (SliceCloud(work, SliceCount, bandWidth, slices) != 0)
        return -1;
    float top = 0.0f, bottom = 0.0f;
    HeightRange(slices, top, bottom);
    if (AnalyseSlices(work, slices, top, bottom) != 0)
        return -1;
    CObjPtCloud result;
    if (debug == 1) {
        // The viewer shows whatever the tracking left, a failed one included.
        TrackLine(slices, result);
        LogNormalCount(result);
        ShowDebugViewer(work, slices, result);
        return -2;
    }
    if (TrackLine(slices, result) != 0)
        return -1;
    // R and t have to be the ones that made the work cloud, or the line would not land back on the
    // input. The fallback normals are filled in after this step, so their (0, 0, -1) refers to the
    // cloud's coordinates, not to the axis.
    cloudFunc.TransformCloudInverse(result, out, R, t);
    LogNormalCount(out);
    return 0;
}

int CORVAPLEstimationInlay::SliceCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth,
                                       std::vector<CORVAPLInlaySlice>& slices)
{
    return orvena::prepline::SliceCloudIntoHalves(*this, cloud, sliceCount, bandWidth, slices, false);
}

void CORVAPLEstimationInlay::SmoothTrack(std::vector<CORVAPLInlaySlice>& slices, bool keepRadius)
{
    orvena::prepline::SmoothSliceTrack(*this, slices, 1, 1, 1, MaxStep, keepRadius);
}

int CORVAPLEstimationInlay::CollectTrack(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out)
{
    // Smoothing comes first because AppendSmoothTrack takes the smoothed points, not the tracked
    // ones.
    SmoothTrack(slices, KeepRadius);
    orvena::prepline::AppendSmoothTrack(*this, slices, out);
    return 0;
}
