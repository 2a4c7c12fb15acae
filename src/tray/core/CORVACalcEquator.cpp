/*
 * Finds the line around a point cloud or mesh along which its side bulges outwards, and adds it to
 * the document with the axis used. The object is moved into a frame whose z is that axis and cut
 * by radial planes into half sections. Points that stand out from a steep chord become candidates;
 * a tracker links them around the object, and the smoothed track is projected onto the surface and
 * moved back. If tracking fails, a horizontal section near the top serves instead. HeightRange
 * must run before the slices are analysed, since it sets the limits the analysis reads.
 */
#include "tray/core/CORVACalcEquator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "analysis/curves/CORVACalcAxis.h"
#include "analysis/curves/CORVATrackEquator.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVASortPoints.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/RadialPlanes.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

constexpr uint32_t AxisColour = 8454016;       // 0x80FF80
constexpr uint32_t EquatorColour = 0x0000FF;   // red: object colours hold red in the low byte
constexpr int PolylineDisplayMode = 5;
constexpr float ObjectPointSize = 2.0f;
constexpr float AxisBelow = 20.0f;
constexpr float AxisAbove = 10.0f;
// Sorting of a section: maximum step and sample radius in average distances.
constexpr float SortStepFactor = 7.5f;
constexpr float SortRadiusFactor = 5.0f;
// Pulling the line onto the work cloud: nearest point within 1, plane of the
// points within 3.5 average distances around it.
constexpr float CloudPullDistance = 1.0f;
constexpr float CloudPlaneFactor = 3.5f;
// Onto the work mesh: a ray hit within 0.5, then the nearest triangle within 1.
constexpr float MeshRayLimit = 0.5f;
constexpr float MeshPullDistance = 1.0f;
// The optimal direction's sampling (not read by the direct search).
constexpr float DirectionSpacing = 0.4f;
constexpr int DirectSearch = 1;
// Track smoothing: median of 7, then 10 means of 5.
constexpr unsigned MedianHalf = 3;
constexpr unsigned MeanHalf = 2;
constexpr int MeanIterations = 10;

// ShowViewer creates the dialog from its own IDD; this stops the build if the template number
// published by this class drifts away from it.
static_assert(CPLInlayDebugDlg::IDD == CORVACalcEquator::ViewerTemplate);

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

float SegmentLength(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The indices of a half section in ring order: a closed section curve that
// starts inside this half splits it at its start, so the part after the
// gap comes first.
void AppendInRingOrder(const CObjPtCloud& section, const std::vector<int>& indices, CObjPtCloud& out)
{
    const size_t k = indices.size();
    // Finds the first gap in the indices. In a section of 10 points, the half 0, 1, 2, 7, 8, 9 has
    // its gap at position 3 and comes out as 7, 8, 9, 0, 1, 2.
    size_t start = 0;
    for (size_t i = 1; i < k; ++i)
        if (indices[i] != indices[i - 1] + 1) {
            start = i;
            break;
        }
    // A gap counts as a split ring when the half holds both the first and the last point of the
    // section; otherwise index order is kept. Testing start first also keeps front() and back()
    // from being called on an empty list.
    const bool wraps = start > 0 && indices.front() == 0 && indices.back() == section.GetNumPoints() - 1;
    if (!wraps)
        start = 0;
    out.m_vPoints.reserve(k);
    for (size_t i = 0; i < k; ++i)
        out.m_vPoints.push_back(section.m_vPoints[static_cast<size_t>(indices[(start + i) % k])]);
}

// The height of the fallback section: FallbackDepth below the top of the
// object's box (computed anew).
float FallbackHeight(CORVAObject& work)
{
    work.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    work.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    return z1 - CORVACalcEquator::FallbackDepth;
}

}   // namespace

CORVACalcEquator::CORVACalcEquator() = default;
CORVACalcEquator::~CORVACalcEquator() = default;

// ---- frames --------------------------------------------------------------------------

int CORVACalcEquator::AxisFrame(const float point[3], const float direction[3], float rotation[9], float translation[3])
{
    // Builds the transform that takes the point to the origin and the direction to +z. The rest of
    // the run relies on this: heights are z, and the axis is the line x = y = 0.
    float a[3] = {direction[0], direction[1], direction[2]};
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // The negated comparison also catches NaN, which would pass a plain test for length <= 0. On
    // failure the rotation and translation are not written.
    if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(point[0] + point[1] + point[2]))
        return -1;
    for (float& v : a)
        v /= length;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_MathCore.ComputeAlignmentTransform(point, origin, a, up, rotation, translation, false);
    return 0;
}

void CORVACalcEquator::SliceFrame(const float planeNormal[3], float rotation[9], float translation[3])
{
    // Slice coordinates are those of CORVAPLDetection, so both place a half section the same way.
    CORVAPLDetection::SetRadialSliceFrame(planeNormal, rotation, translation);
}

void CORVACalcEquator::ClipByHeight(const CObjPtCloud& cloud, CObjPtCloud& out)
{
    // Reads the stored bounding box, so the caller must have computed it. The cut is made along
    // the z of the cloud as given; CalcEquatorOfCloud calls this before moving the points into the
    // axis frame.
    float x0, x1, y0, y1, z0, z1;
    cloud.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    // For a cloud lower than ClippedBottom this lies above the top, and no point is kept.
    const float low = z0 + ClippedBottom;
    std::vector<CORVAPt> kept;
    kept.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        if (p.z >= low && p.z <= z1)
            kept.push_back(p);
    out.Clear();
    out.m_vPoints = std::move(kept);
    out.m_bHasNormals = cloud.m_bHasNormals;
    out.ComputeBoundingBox();
}

// ---- slicing ---------------------------------------------------------------------------

int CORVACalcEquator::SliceCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth,
                                 std::vector<CORVAPLInlaySlice>& slices)
{
    return orvena::prepline::SliceCloudIntoHalves(*this, cloud, sliceCount, bandWidth, slices, true);
}

int CORVACalcEquator::SliceMesh(CObjTriMesh& mesh, int sliceCount, std::vector<CORVAPLInlaySlice>& slices)
{
    // Each plane yields two opposite halves, so an odd count is rounded up: 7 gives 8 slices from
    // 4 planes. A count of zero or less gives an empty list and success.
    const int n = sliceCount + (sliceCount % 2);
    slices.clear();
    slices.resize(static_cast<size_t>(std::max(n, 0)));
    if (n <= 0)
        return 0;
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    // The section and both index lists are reused from plane to plane to save allocations. They
    // are shared by the callback below, so its calls must not overlap.
    CObjPtCloud section;
    section.ReservePoints(1000);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::vector<int> minusIndices, plusIndices;
    const int result = orvena::prepline::RunRadialPlanes(
        *this, n / 2,
        [&](const float* normal, CObjPtCloud& minus, CObjPtCloud& plus) {
            // The vector (c, s) is horizontal and lies in the cutting plane, at right angles to
            // its normal. The sign of its product with a point tells the side of the axis: for the
            // normal (1, 0, 0) it is (0, -1), so y = 5 falls into the minus half. Points on the
            // axis go to the plus half.
            const float c = normal[1], s = -normal[0];
            section.m_vPoints.clear();
            meshFunc.GetPlaneSectionCurveNearPoint(mesh, origin, normal, section, -1.0f, false);
            minusIndices.clear();
            plusIndices.clear();
            for (int k = 0; k < section.GetNumPoints(); ++k) {
                const CORVAPt& p = section.m_vPoints[static_cast<size_t>(k)];
                (c * p.x + s * p.y < 0.0f ? minusIndices : plusIndices).push_back(k);
            }
            // The section may start in the middle of one half, so both halves are put into running
            // order before they are stored.
            AppendInRingOrder(section, minusIndices, minus);
            AppendInRingOrder(section, plusIndices, plus);
        },
        [&](int i, int m, const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus) {
            orvena::prepline::StoreRadialHalves(*this, slices, i, m, normal, std::move(minus), std::move(plus), true);
        });
    // The vertex tags are cleared before the cuts and again here, so no marks stay behind for
    // later users of the mesh.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    return result;
}

void CORVACalcEquator::HeightRange(const std::vector<CORVAPLInlaySlice>& slices)
{
    // Sets TopHeight and BottomHeight from the sections of all slices. AnalyseSlice compares every
    // point with them.
    orvena::prepline::SectionHeightRange(slices, TopHeight, BottomHeight);
}

// ---- slice analysis --------------------------------------------------------------------

void CORVACalcEquator::OrientTopDown(CObjPtCloud& polyline)
{
    // In a slice, y is the height. BulgeTest accepts chords that run downwards, so a polyline
    // stored from bottom to top would yield hardly any candidates. Equal end heights leave the
    // order alone.
    if (polyline.GetNumPoints() > 1 && polyline.m_vPoints.back().y > polyline.m_vPoints.front().y)
        polyline.ReverseOrder();
}

// First step for a cloud slice: replaces the dense section points by averaged samples, still
// unordered. A missing or empty section gives an empty polyline, not a null one, so the next steps
// need no special case.
void CORVACalcEquator::SampleSlicePolyline(CORVAPLInlaySlice& slice, float averageDistance)
{
    const float radius = averageDistance * SampleFactor;
    auto polyline = std::make_unique<CObjPtCloud>();
    if (slice.Section && slice.Section->GetNumPoints() > 0) {
        // A section is a curve: its spacing guessed from its box would give
        // the sampling's grid needlessly small cells.
        if (slice.Section->m_fAvgPointDistance < 0.0f && radius > 0.0f)
            slice.Section->m_fAvgPointDistance = radius;
        CORVAPtCloudFunc cloudFunc;
        static_cast<CORVABase&>(cloudFunc) = *this;
        cloudFunc.SpaceSample(*slice.Section, *polyline, radius, CORVAPtCloudFunc::PositionMean, 0);
    }
    polyline->m_fAvgPointDistance = radius;
    slice.Polyline = std::move(polyline);
}

// Second step for a cloud slice: links the samples into a path from top to bottom. It reads the
// polyline made by SampleSlicePolyline and replaces it. With an average distance of 0.1 the
// longest step is 0.75 and the sample radius 0.5.
void CORVACalcEquator::SortSlicePolyline(CORVAPLInlaySlice& slice, float averageDistance)
{
    auto sorted = std::make_unique<CObjPtCloud>();
    if (slice.Polyline && slice.Polyline->GetNumPoints() > 0) {
        CORVASortPoints sorter;
        static_cast<CORVABase&>(sorter) = *this;
        sorter.SortCloud(*slice.Polyline, *sorted, SortStepFactor * averageDistance,
                         SortRadiusFactor * averageDistance);
    }
    OrientTopDown(*sorted);
    slice.Polyline = std::move(sorted);
}

// The counterpart for meshes. A plane section of a mesh is already an ordered curve, so it is
// merely thinned, without sorting. The spacing is a tenth of the mean edge: an edge of 0.5 gives
// 0.05.
void CORVACalcEquator::ThinSlicePolyline(CORVAPLInlaySlice& slice, float edgeLength)
{
    const float b = edgeLength / 10.0f;
    auto polyline = std::make_unique<CObjPtCloud>();
    if (slice.Section && slice.Section->GetNumPoints() > 0) {
        CORVAPtCloudFunc cloudFunc;
        static_cast<CORVABase&>(cloudFunc) = *this;
        cloudFunc.SamplePolylineByDistance(*slice.Section, *polyline, b, CORVAPtCloudFunc::PositionMean);
    }
    polyline->m_fAvgPointDistance = b;
    OrientTopDown(*polyline);
    slice.Polyline = std::move(polyline);
}

// The loop shared by clouds and meshes. setUp runs once, before any slice, and prepare then builds
// the polyline of each slice. The first slice that fails ends the run with -1.
int CORVACalcEquator::AnalyseSlices(std::vector<CORVAPLInlaySlice>& slices, const std::function<void()>& setUp,
                                    const std::function<void(CORVAPLInlaySlice&)>& prepare)
{
    SetStatus(m_pApp, "Analyzing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analyzing slices");
    // The callers' prepare functions read a spacing that setUp writes through a captured
    // reference, and which is zero until then.
    setUp();
    const int n = static_cast<int>(slices.size());
    for (int i = 0; i < n; ++i) {
        if (m_pApp)
            m_pApp->SetProgress(1000 * i / n);
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        prepare(slice);
        if (AnalyseSlice(slice) != 0)
            return -1;
        if (slice.Section)
            slice.Section->DeleteSearchGrids();
        // AnalyseSlice creates a missing polyline, so the pointer is valid here. Dropping the
        // grids slice by slice keeps them from piling up in memory.
        slice.Polyline->DeleteSearchGrids();
    }
    stopwatch.Stop();
    if (m_pApp)
        m_pApp->SetProgress(0);
    SetStatus(m_pApp, "Ready");
    return 0;
}

int CORVACalcEquator::AnalyseCloudSlices(CObjPtCloud& work, std::vector<CORVAPLInlaySlice>& slices)
{
    float a = 0.0f;
    // The spacing is computed inside setUp so that its time counts towards the logged analysis.
    return AnalyseSlices(
        slices,
        [&] {
            if (work.m_fAvgPointDistance < 0.0f)
                work.ComputeAveragePointDistance();
            a = work.m_fAvgPointDistance;
        },
        [&](CORVAPLInlaySlice& slice) {
            SampleSlicePolyline(slice, a);
            SortSlicePolyline(slice, a);
        });
}

int CORVACalcEquator::AnalyseMeshSlices(CObjTriMesh& work, std::vector<CORVAPLInlaySlice>& slices)
{
    float edge = 0.0f;
    return AnalyseSlices(
        slices, [&] { edge = work.GetAverageEdgeLength(); },
        [&](CORVAPLInlaySlice& slice) { ThinSlicePolyline(slice, edge); });
}

// Labels the points of one slice that stand out from the profile and turns them into candidates.
// The output of an earlier analysis is discarded first. A slice with fewer than three points ends
// with no candidates and still counts as success.
int CORVACalcEquator::AnalyseSlice(CORVAPLInlaySlice& slice)
{
    if (!slice.Polyline)
        slice.Polyline = std::make_unique<CObjPtCloud>();
    const CObjPtCloud& polyline = *slice.Polyline;
    const int n = polyline.GetNumPoints();
    slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.Candidates->ReservePoints(n);
    slice.CandidateKinds.clear();
    slice.CandidateKinds.reserve(static_cast<size_t>(n));
    slice.PointLabels.assign(static_cast<size_t>(n), 0);
    std::vector<int32_t> labels(static_cast<size_t>(n), 0);
    if (n < 3)
        return 0;
    // The end points are left out because the test needs a neighbour on each side.
    for (int j = 1; j + 1 < n; ++j) {
        const float y = polyline.m_vPoints[static_cast<size_t>(j)].y;
        // Points within HeightMargin of the overall top or bottom keep label 0, so the rims of the
        // object cannot become candidates.
        if (y >= BottomHeight + HeightMargin && y <= TopHeight - HeightMargin)
            labels[static_cast<size_t>(j)] = BulgeTest(polyline, j);
    }
    BuildCandidates(slice, labels);
    return 0;
}

// Returns the last index whose path length from a is at most arc. With points 0.3 apart and an arc
// of 1.0 it goes three steps, since a fourth would reach 1.2. If even the first step is too long,
// or a is the last point, it returns a.
int CORVACalcEquator::ArcIndexForward(const CObjPtCloud& polyline, int a, float arc)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const int n = static_cast<int>(p.size());
    int end = a;
    float walked = 0.0f;
    for (int k = a + 1; k < n; ++k) {
        walked += SegmentLength(p[static_cast<size_t>(k - 1)], p[static_cast<size_t>(k)]);
        if (walked > arc)
            break;
        end = k;
    }
    return end;
}

// Mirror of ArcIndexForward towards the start of the polyline. Here too a result equal to a means
// that no step fitted.
int CORVACalcEquator::ArcIndexBackward(const CObjPtCloud& polyline, int a, float arc)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    int start = a;
    float walked = 0.0f;
    for (int k = a - 1; k >= 0; --k) {
        walked += SegmentLength(p[static_cast<size_t>(k + 1)], p[static_cast<size_t>(k)]);
        if (walked > arc)
            break;
        start = k;
    }
    return start;
}

// Compares a point with the chord between the points up to ChordArc before and after it. The point
// is a bulge if the chord runs steeply down and the point lies far enough to its +x side.
int CORVACalcEquator::BulgeTest(const CObjPtCloud& polyline, int a)
{
    const int n = polyline.GetNumPoints();
    if (a < 0 || a >= n)
        return 0;
    const int end = ArcIndexForward(polyline, a, ChordArc);
    // Without a neighbour within the arc on both sides there is no chord to measure against.
    if (end == a)
        return 0;
    const int start = ArcIndexBackward(polyline, a, ChordArc);
    if (start == a)
        return 0;
    const CORVAPt& ps = polyline.m_vPoints[static_cast<size_t>(start)];
    const CORVAPt& pe = polyline.m_vPoints[static_cast<size_t>(end)];
    const CORVAPt& pa = polyline.m_vPoints[static_cast<size_t>(a)];
    float u[3] = {pe.x - ps.x, pe.y - ps.y, pe.z - ps.z};
    const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A chord of no length, as when the path returns to its start, has no direction and would lead
    // to a division by zero.
    if (!(length > 0.0f))
        return 0;
    for (float& v : u)
        v /= length;
    const float down[3] = {0.0f, -1.0f, 0.0f};
    // The flat parts of a profile, such as the top surface, are sorted out here, as are stretches
    // that run upwards.
    if (m_MathCore.AngleBetweenVectors(u, down) > ChordAngle)
        return 0;
    // This is the signed distance from the chord, negative on the +x side of a falling one. For a
    // chord from (0, 1) to (0, -1) and the point (0.1, 0), s is -0.1.
    const float s = (pa.x - ps.x) * u[1] - (pa.y - ps.y) * u[0];
    // The limit shrinks as the chord grows, so distance times chord length is what must reach
    // BulgeMeasure. In the example above that product is 0.1 * 2 = 0.2.
    return -s >= BulgeMeasure / length ? BulgeClass : 0;
}

void CORVACalcEquator::RunMiddlePoint(const CObjPtCloud& polyline, int first, int last, CObjPtCloud& out)
{
    // Integer division rounds down: a run from 4 to 7 gives point 5.
    out.AddPoint(polyline.m_vPoints[static_cast<size_t>((first + last) / 2)]);
}

// Turns each unbroken run of bulge points into candidates. Candidates and CandidateKinds grow
// together and must keep the same length, as the kind is found by the candidate's index;
// PointLabels goes by the polyline's index instead.
void CORVACalcEquator::BuildCandidates(CORVAPLInlaySlice& slice, const std::vector<int32_t>& labels)
{
    if (!slice.Polyline)
        return;
    if (!slice.Candidates)
        slice.Candidates = std::make_unique<CObjPtCloud>();
    const CObjPtCloud& polyline = *slice.Polyline;
    const int n = std::min(polyline.GetNumPoints(), static_cast<int>(labels.size()));
    if (static_cast<int>(slice.PointLabels.size()) < n)
        slice.PointLabels.resize(static_cast<size_t>(n), 0);
    int a = 0;
    while (a < n) {
        if (labels[static_cast<size_t>(a)] != BulgeClass) {
            ++a;
            continue;
        }
        int j = a;
        while (j + 1 < n && labels[static_cast<size_t>(j + 1)] == BulgeClass)
            ++j;
        // A run of several points also contributes its middle, placed before the points
        // themselves. Labels set at 4 to 6 give the points 5, 4, 5, 6, the first of kind
        // RunMiddleClass. A single point gets no extra middle.
        if (j > a) {
            RunMiddlePoint(polyline, a, j, *slice.Candidates);
            slice.CandidateKinds.push_back(RunMiddleClass);
        }
        for (int k = a; k <= j; ++k) {
            slice.Candidates->AddPoint(polyline.m_vPoints[static_cast<size_t>(k)]);
            slice.CandidateKinds.push_back(BulgeClass);
            slice.PointLabels[static_cast<size_t>(k)] = BulgeClass;
        }
        // Point j + 1 is no bulge or lies past the end, so the search goes on from there without
        // testing the run again.
        a = j + 1;
    }
}

// ---- tracking and the line -------------------------------------------------------------

void CORVACalcEquator::SmoothTrack(std::vector<CORVAPLInlaySlice>& slices, bool keepRadius)
{
    orvena::prepline::SmoothSliceTrack(*this, slices, MedianHalf, MeanHalf, MeanIterations, MaxStep, keepRadius);
}

int CORVACalcEquator::CollectTrack(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out)
{
    // Smoothing comes first because the line is put together from the smoothed track.
    SmoothTrack(slices, KeepRadius != 0);
    orvena::prepline::AppendSmoothTrack(*this, slices, out);
    return 0;
}

int CORVACalcEquator::TrackLine(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& line)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Tracking slices");
    CORVATrackEquator tracker;
    static_cast<CORVABase&>(tracker) = *this;
    // On failure the line stays untouched and the caller turns to the fallback section. The
    // stopwatch is cancelled rather than stopped.
    if (tracker.TrackEquator(slices) != 0) {
        stopwatch.Cancel();
        return -1;
    }
    CollectTrack(slices, line);
    stopwatch.Stop();
    return 0;
}

// Moves each line point onto a plane fitted to the cloud around its nearest cloud point.
// Projecting onto the plane, not snapping to the point, keeps the noise of single points out of
// the line. Where no point is near or no plane can be fitted, the line point stays where it is.
void CORVACalcEquator::ProjectLineOntoCloud(CObjPtCloud& work, CObjPtCloud& line)
{
    if (work.m_fAvgPointDistance < 0.0f)
        work.ComputeAveragePointDistance();
    const float radius = CloudPlaneFactor * work.m_fAvgPointDistance;
    if (!(radius > 0.0f) || work.m_vPoints.empty())
        return;
    work.ComputeBoundingBox();
    // The cell size covers both distances in use. An average distance of 0.1 gives a radius of
    // 0.35 and cells of 1; 0.2 gives 0.7 and cells of about 1.41.
    CORVACloudGrid* grid = work.GetCloudGrid(std::max(2.01f * radius, CloudPullDistance));
    if (grid == nullptr)
        return;
    for (CORVAPt& p : line.m_vPoints) {
        const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, CloudPullDistance);
        if (nearest == nullptr)
            continue;
        float normal[3];
        // The subtraction gives a valid index because the grid returns pointers into the cloud's
        // own point list; a grid over a copy would break this.
        const int index = static_cast<int>(nearest - work.m_vPoints.data());
        if (work.EstimateNormalAtPoint(index, radius, normal) != 0)
            continue;
        const float q[3] = {nearest->x, nearest->y, nearest->z};
        float position[3] = {p.x, p.y, p.z};
        m_MathCore.ProjectPointOnPlane(position, q, normal, position);
        p.x = position[0];
        p.y = position[1];
        p.z = position[2];
    }
    line.ComputeBoundingBox();
}

void CORVACalcEquator::ProjectLineOntoMesh(CObjTriMesh& work, CObjPtCloud& line)
{
    if (work.m_vTriangles.empty()) {
        line.ComputeBoundingBox();
        return;
    }
    work.ComputeBoundingBox();
    CORVAMeshGrid* grid = work.GetMeshGrid(std::max(3.0f * work.GetAverageEdgeLength(), MeshPullDistance));
    for (CORVAPt& p : line.m_vPoints) {
        const float S[3] = {p.x, p.y, p.z};
        // The ray runs horizontally towards the axis, which is x = y = 0 in this frame. A point on
        // the axis has no such direction and is left alone.
        float D[3] = {-p.x, -p.y, 0.0f};
        const float length = std::sqrt(D[0] * D[0] + D[1] * D[1]);
        if (!(length > 0.0f))
            continue;
        D[0] /= length;
        D[1] /= length;
        int triangle = -1;
        float hit[3];
        const float distance = work.IntersectLineBothDirections(S, D, triangle, hit);
        // The ray merely decides whether the point is moved at all. Its hit position is not used;
        // the new position is the foot on the nearest triangle found below.
        if (distance > MeshRayLimit)
            continue;
        if (grid == nullptr)
            continue;
        float s = 0.0f, t = 0.0f, d = 0.0f;
        int location = 0;
        const CORVAMeshTri* nearest = grid->FindNearestTriangle(S, MeshPullDistance, s, t, d, location, false);
        if (nearest == nullptr)
            continue;
        const CORVAPt& a = work.m_vPoints[static_cast<size_t>(nearest->i0)];
        const CORVAPt& b = work.m_vPoints[static_cast<size_t>(nearest->i1)];
        const CORVAPt& c = work.m_vPoints[static_cast<size_t>(nearest->i2)];
        const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, C[3] = {c.x, c.y, c.z};
        float foot[3];
        // s and t are the barycentric coordinates the grid search returned for its nearest
        // triangle.
        m_MathCore.PointFromBarycentric(A, B, C, s, t, foot);
        p.x = foot[0];
        p.y = foot[1];
        p.z = foot[2];
    }
    line.ComputeBoundingBox();
}

// Turns a horizontal section into a closed line with SliceCount points, running counter-clockwise.
// Two points or fewer enclose nothing, so the count is checked after each step that could reduce
// it. The line is written at the end, so a failure leaves it unchanged.
int CORVACalcEquator::FinishFallback(CObjPtCloud& section, float height, CObjPtCloud& line, bool sort)
{
    if (section.GetNumPoints() <= 2)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud ordered;
    // Points cut from a cloud come in no useful order and must be linked first; a mesh section is
    // already a curve.
    if (sort) {
        section.ComputeBoundingBox();
        section.ComputeAveragePointDistance();
        const float d = section.m_fAvgPointDistance;
        CORVASortPoints sorter;
        static_cast<CORVABase&>(sorter) = *this;
        if (!(d > 0.0f) || sorter.SortCloudInPlane(section, ordered, SortStepFactor * d, SortRadiusFactor * d) != 0 ||
            ordered.GetNumPoints() <= 2)
            return -1;
    } else {
        ordered = section;
    }
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineByCount(ordered, resampled, SliceCount);
    if (resampled.GetNumPoints() <= 2)
        return -1;
    cloudFunc.MakeCounterClockwise(resampled);
    line.Clear();
    line.m_vPoints = std::move(resampled.m_vPoints);
    line.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("Fallback: Section at %f with %d points\n", height, line.GetNumPoints()));
    return 0;
}

int CORVACalcEquator::FallbackSectionOfCloud(CObjPtCloud& work, float bandWidth, CObjPtCloud& line)
{
    if (work.m_vPoints.empty())
        return -1;
    // The plane passes through the axis at this height, as the work cloud is in the axis frame.
    const float h = FallbackHeight(work);
    const float planePoint[3] = {0.0f, 0.0f, h};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (CORVAPt& p : work.m_vPoints)
        p.tag = 0;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud section;
    // A cloud has no surface to cut, so the section gathers the points in a band around the plane.
    // The width is the one the radial slices used.
    cloudFunc.ComputePlaneSection(work, section, planePoint, normal, bandWidth, -1.0f);
    return FinishFallback(section, h, line, true);
}

int CORVACalcEquator::FallbackSectionOfMesh(CObjTriMesh& work, CObjPtCloud& line)
{
    if (work.m_vTriangles.empty())
        return -1;
    const float h = FallbackHeight(work);
    const float planePoint[3] = {0.0f, 0.0f, h};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjPtCloud section;
    meshFunc.GetPlaneSectionCurveNearPoint(work, planePoint, normal, section, -1.0f, true);
    // No sorting: the points of a mesh section already follow each other along the curve.
    return FinishFallback(section, h, line, false);
}

// ---- the runs --------------------------------------------------------------------------

void CORVACalcEquator::ShowViewer(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices,
                                  const CObjPtCloud& line)
{
    // The dialog is created without a modal loop, so this call returns while the window is still
    // open.
    auto* viewer = new CPLInlayDebugDlg;
    viewer->SetDebugData(work, slices, line, ViewerVariant, nullptr);
    viewer->Create(CPLInlayDebugDlg::IDD);
    viewer->ShowWindow();
}

// Returns 0 with the line in the cloud's own coordinates, -1 on failure, or -2 when the result
// went to the viewer and the line was left alone. The point and direction of the axis are outputs
// too, also in the cloud's coordinates.
int CORVACalcEquator::CalcEquatorOfCloud(CObjPtCloud& cloud, CObjPtCloud& line, float point[3], float direction[3],
                                         int debug)
{
    if (cloud.m_vPoints.empty())
        return -1;
    cloud.ComputeBoundingBox();
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    // The band width comes from the spacing of the full cloud, before clipping. A spacing of zero
    // would make every slice empty, so the run stops here.
    const float w = cloud.m_fAvgPointDistance * BandFactor;
    if (!(w > 0.0f))
        return -1;
    CORVACalcAxis axis;
    static_cast<CORVABase&>(axis) = *this;
    // A failed axis search leaves no frame to slice in: the run fails.
    if (axis.FindAxisOfCloud(cloud, point, direction) != 0)
        return -1;
    float R[9], t[3];
    if (AxisFrame(point, direction, R, t) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud work;
    // The axis was found on the whole cloud; the bottom is cut off for the slices alone. Cutting
    // must come before the transform, as it goes by the cloud's original z.
    ClipByHeight(cloud, work);
    cloudFunc.TransformCloud(work, work, R, t);
    // Moving the points makes grids and bounding box out of date. The spacing is measured anew
    // because the clipped cloud is a different set of points.
    work.DeleteSearchGrids();
    work.ComputeBoundingBox();
    work.ComputeAveragePointDistance();
    std::vector<CORVAPLInlaySlice> slices;
    if (SliceCloud(work, SliceCount, w, slices) != 0)
        return -1;
    HeightRange(slices);
    if (AnalyseCloudSlices(work, slices) != 0)
        return -1;
    SetStatus(m_pApp, "Tracking equator...");
    CObjPtCloud result;
    // The line is projected just when tracking worked; a fallback section already comes from the
    // object itself.
    if (TrackLine(slices, result) == 0) {
        ProjectLineOntoCloud(work, result);
    } else if (FallbackSectionOfCloud(work, w, result) != 0) {
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    SetStatus(m_pApp, "Ready");
    if (debug == 1) {
        ShowViewer(work, slices, result);
        return -2;
    }
    // The whole calculation ran in the axis frame, so the inverse of the same transform brings the
    // line back to the object.
    cloudFunc.TransformCloudInverse(result, result, R, t);
    line.Clear();
    line.m_vPoints = std::move(result.m_vPoints);
    line.ComputeBoundingBox();
    return 0;
}

// Same course and results as CalcEquatorOfCloud, but the axis comes from the undercut analysis and
// passes through the centre of the bounding box. Nothing is clipped, and the sections are cut from
// triangles.
int CORVACalcEquator::CalcEquatorOfMesh(CObjTriMesh& mesh, CObjPtCloud& line, float point[3], float direction[3],
                                        int debug)
{
    if (mesh.m_vTriangles.empty() || mesh.m_vPoints.empty())
        return -1;
    SetStatus(m_pApp, "Calculating axis...");
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Calculating axis");
        CORVAUndercuts undercuts;
        static_cast<CORVABase&>(undercuts) = *this;
        // Without a direction there is no frame to slice in: the run fails.
        if (undercuts.FindOptimalDirection(mesh, DirectionSpacing, DirectSearch, direction) != 0) {
            stopwatch.Cancel();
            SetStatus(m_pApp, "Ready");
            return -1;
        }
    }
    // The centre is read from the bounding box, so the box is brought up to date first.
    mesh.ComputeBoundingBox();
    mesh.GetCenter(point);
    float R[9], t[3];
    if (AxisFrame(point, direction, R, t) != 0) {
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjTriMesh work;
    // Slicing and analysis write tags and grids, so they work on a moved copy and leave the
    // selected mesh in place.
    meshFunc.TransformCopyParallel(mesh, work, R, t);
    work.ComputeBoundingBox();
    std::vector<CORVAPLInlaySlice> slices;
    if (SliceMesh(work, SliceCount, slices) != 0)
        return -1;
    HeightRange(slices);
    if (AnalyseMeshSlices(work, slices) != 0)
        return -1;
    SetStatus(m_pApp, "Tracking equator...");
    CObjPtCloud result;
    if (TrackLine(slices, result) == 0) {
        ProjectLineOntoMesh(work, result);
    } else if (FallbackSectionOfMesh(work, result) != 0) {
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    SetStatus(m_pApp, "Ready");
    if (debug == 1) {
        // The viewer takes a point cloud, so the mesh is sampled for display, at its mean edge
        // length.
        CObjPtCloud sampled;
        meshFunc.SampleMeshToCloud(work, mesh.GetAverageEdgeLength(), sampled);
        ShowViewer(sampled, slices, result);
        return -2;
    }
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.TransformCloudInverse(result, result, R, t);
    line.Clear();
    line.m_vPoints = std::move(result.m_vPoints);
    line.ComputeBoundingBox();
    return 0;
}

// Runs the calculation for each selected object under one undo step. A failure is reported by name
// and the loop goes on. Without a document the lines are still calculated, but nothing is added.
void CORVACalcEquator::CalcEquator(const std::vector<CORVAObject*>& selection, int debug)
{
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Calc Equator");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (object == nullptr)
            continue;
        auto line = std::make_unique<CObjPtCloud>();
        float point[3] = {0.0f, 0.0f, 0.0f};
        float direction[3] = {0.0f, 0.0f, 1.0f};
        int result = -1;
        // The kind is checked along with the cast, so an object of a derived class that reports
        // another kind is not treated as a cloud or mesh. It keeps the result -1 and gets the
        // message.
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object); cloud && object->GetKind() == kindPtCloud)
            result = CalcEquatorOfCloud(*cloud, *line, point, direction, debug);
        else if (auto* mesh = dynamic_cast<CObjTriMesh*>(object); mesh && object->GetKind() == kindTriMesh)
            result = CalcEquatorOfMesh(*mesh, *line, point, direction, debug);
        // The viewer has shown this result, so there is neither an error to report nor an object
        // to add.
        if (result == -2)
            continue;
        if (result != 0) {
            // The object's name is an argument of the text, never its format.
            orvena::platform::Ui().Message(StrPrintf("Could not find equator in object %s", object->GetName().c_str()));
            continue;
        }
        if (doc == nullptr)
            continue;
        auto* axis = new CObjLine(0);
        // The axis is drawn 20 units against the direction and 10 along it. For the point (0, 0,
        // 5) and the direction (0, 0, 1) it runs from z = -15 to z = 15.
        axis->SetStartPoint(point[0] - AxisBelow * direction[0], point[1] - AxisBelow * direction[1],
                            point[2] - AxisBelow * direction[2]);
        axis->SetEndPoint(point[0] + AxisAbove * direction[0], point[1] + AxisAbove * direction[1],
                          point[2] + AxisAbove * direction[2]);
        doc->AddObject(object, axis, 1);
        axis->ComputeBoundingBox();
        axis->SetStatus("Axis");
        axis->SetColor(AxisColour);
        axis->SetPointSize(ObjectPointSize);

        // Released just before the document takes it; on every earlier exit from this pass the
        // unique_ptr frees the line.
        CObjPtCloud* equator = line.release();
        doc->AddObject(object, equator, 1);
        equator->SetStatus("Equator");
        equator->SetColor(EquatorColour);
        equator->SetDisplayMode(PolylineDisplayMode);
        equator->SetPointSize(ObjectPointSize);
        // The flags are added to those already set. The line is a ring, so it is drawn closed.
        equator->m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
    }
}
