// Each section thinned and ordered into a profile across the guide curve,
// trimmed to start shortly before the sample, its in-plane curvature, and the
// labelled candidates where it bends away from the surface normal.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/PLSectionGeometry.h"

namespace {

// Below this many slices the analysis runs serially.
constexpr int ParallelSliceCount = 16;
// A neighbour takes a label when it bends at more than this part of the
// seed's curvature.
constexpr float SpreadRatio = 0.8f;

// Summed segment lengths from point `from` to point `to` (0 unless from < to).
float ArcLength(const CObjPtCloud& polyline, int from, int to)
{
    // Both indices must be valid points. For neighbours 0.1 apart, from = 2 and to = 4 add two
    // segments and give 0.2.
    float sum = 0.0f;
    for (int i = from; i < to; ++i)
        sum += SegmentLength(polyline.m_vPoints[static_cast<size_t>(i)],
                             polyline.m_vPoints[static_cast<size_t>(i + 1)]);
    return sum;
}

}   // namespace

int CORVAPLDetectionInlay::AnalyzeSlices(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus("Analyzing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analyzing slices");
    const float d = cloud.GetAveragePointDistance();
    const int n = static_cast<int>(slices.size());
    // The serial path can use the member WorkCloud as scratch because only one slice is in work at
    // a time.
    if (n < ParallelSliceCount) {
        for (int i = 0; i < n; ++i) {
            SetProgress(1000 * i / n);
            AnalyzeSlice(slices[static_cast<size_t>(i)], d, WorkCloud);
        }
    } else {
        // Every slice is analysed on its own records and scratch; the workers
        // log to the file only. Thread 0 (the user-interface thread) moves
        // the bar by the slices done. Blocks of four slices are dealt out in
        // turn, so thread 0 always has slices of its own to report after.
        // Like the serial loop, a run goes to its end: Escape is not acted on.
        ScopedEchoOff echo(m_pMonitor);
        // Relaxed ordering is enough for this counter: it only feeds the progress bar and guards
        // no other data.
        std::atomic<int> done{0};
#pragma omp parallel
        {
            // Declared inside the parallel region, so each thread owns one scratch cloud and
            // reuses it for all its slices.
            CObjPtCloud scratch;
#pragma omp for schedule(static, 4)
            for (int i = 0; i < n; ++i) {
                AnalyzeSlice(slices[static_cast<size_t>(i)], d, scratch);
                // fetch_add returns the value before the addition, hence the + 1. The count covers
                // all threads: 25 of 100 slices done shows as 250.
                const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
                if (omp_get_thread_num() == 0)
                    SetProgress(1000 * finished / n);
            }
        }
    }
    // Neither loop is sure to end at full scale: the serial one stops at 1000 * (n - 1) / n, and
    // thread 0 may finish before the others.
    SetProgress(1000);
    stopwatch.Stop();
    SetProgress(0);
    SetStatus("Ready");
    return 0;
}

// The order of the steps matters. Orienting needs sorted points, trimming cuts the front and so
// needs the final direction, and curvatures and candidates are indexed by the trimmed points. All
// of them work in the slice's own frame, with the sample at the origin and the profile in x and y,
// so the transform back comes last.
void CORVAPLDetectionInlay::AnalyzeSlice(CORVAPLInlaySlice& slice, float distance, CObjPtCloud& scratch)
{
    if (!slice.Section)
        slice.Section = std::make_unique<CObjPtCloud>();
    SampleSliceProfile(slice, distance);
    SortSliceProfile(slice, distance);
    OrientSliceProfile(slice);
    TrimSliceProfile(slice, scratch);
    ComputeProfileCurvatures(slice);
    FindSliceCandidates(slice);
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    for (CObjPtCloud* part : {slice.Candidates.get(), slice.Section.get(), slice.Polyline.get()}) {
        if (part == nullptr)
            continue;
        CObjPtCloud back;
        cloudFunc.TransformCloudInverse(*part, back, slice.Rotation, slice.Translation);
        // Only the points are taken over, so the part keeps its other data, such as its average
        // spacing. Search grids built on the old positions would no longer match and are dropped.
        part->m_vPoints = std::move(back.m_vPoints);
        part->DeleteSearchGrids();
        part->ComputeBoundingBox();
    }
}

// An empty or absent section yields an empty profile, not a null one.
int CORVAPLDetectionInlay::SampleSliceProfile(CORVAPLInlaySlice& slice, float radius)
{
    auto profile = std::make_unique<CObjPtCloud>();
    if (slice.Section && slice.Section->GetNumPoints() > 0) {
        // A section is a curve: its spacing guessed from its box (a surface)
        // would give the sampling's search grid needlessly tiny cells.
        if (slice.Section->m_fAvgPointDistance < 0.0f && radius > 0.0f)
            slice.Section->m_fAvgPointDistance = radius;
        profile = SampleSectionProfile(*this, *slice.Section, radius);
    }
    profile->m_fAvgPointDistance = radius;
    slice.Polyline = std::move(profile);
    return 0;
}

// The sorted points go into a new cloud that replaces the old one only at the end, since the
// unsorted profile is read until then.
int CORVAPLDetectionInlay::SortSliceProfile(CORVAPLInlaySlice& slice, float distance)
{
    if (!slice.Polyline)
        slice.Polyline = std::make_unique<CObjPtCloud>();
    auto sorted = std::make_unique<CObjPtCloud>();
    if (slice.Polyline->GetNumPoints() > 0) {
        sorted = SortSectionProfile(*this, *slice.Polyline, distance);
    }
    slice.Polyline = std::move(sorted);
    return 0;
}

// Makes the profile run towards increasing x where it passes the origin. Trimming depends on this
// to know which end lies before the sample, and the curvature on it for its sign.
void CORVAPLDetectionInlay::OrientSliceProfile(CORVAPLInlaySlice& slice)
{
    if (!slice.Polyline || slice.Polyline->GetNumPoints() < 2)
        return;
    CObjPtCloud& profile = *slice.Polyline;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float foot[3] = {0.0f, 0.0f, 0.0f}, arc = 0.0f;
    int e = 0;
    cloudFunc.ProjectPointOntoPolyline(origin, profile, foot, &arc, &e, false);
    const int last = profile.GetNumPoints() - 1;
    e = std::max(e, 0);
    // The direction is taken over up to three points on either side, so jitter between two
    // neighbours does not decide it. The indices are clamped: e = 1 compares points 4 and 0 on a
    // long profile.
    const float dx = profile.m_vPoints[static_cast<size_t>(std::min(e + 3, last))].x -
                     profile.m_vPoints[static_cast<size_t>(std::max(e - 3, 0))].x;
    if (dx < 0.0f)
        profile.ReverseOrder();
}

// Uses the shared member WorkCloud, so parallel workers must call the overload with their own
// scratch.
void CORVAPLDetectionInlay::TrimSliceProfile(CORVAPLInlaySlice& slice) { TrimSliceProfile(slice, WorkCloud); }

void CORVAPLDetectionInlay::TrimSliceProfile(CORVAPLInlaySlice& slice, CObjPtCloud& scratch)
{
    if (!slice.Polyline || slice.Polyline->GetNumPoints() == 0)
        return;
    CObjPtCloud& profile = *slice.Polyline;
    const std::vector<CORVAPt>& p = profile.m_vPoints;
    // Finds the point nearest to the origin; on equal distances the first one wins.
    int c = 0;
    float best = 0.0f;
    for (size_t k = 0; k < p.size(); ++k) {
        const float d2 = p[k].x * p[k].x + p[k].y * p[k].y + p[k].z * p[k].z;
        if (k == 0 || d2 < best) {
            best = d2;
            c = static_cast<int>(k);
        }
    }
    if (c == 0)
        return;
    // Walks back from the sample until the arc exceeds the limit and keeps the near end of that
    // segment, so the arc left in front never exceeds the limit. If the limit were 1.0, with
    // points 0.3 apart and c = 10, the sum reaches 1.2 at i = 7: points 7 to 10 stay, an arc of
    // 0.9.
    float sum = 0.0f;
    int keepFrom = 0;
    for (int i = c; i >= 1; --i) {
        sum += SegmentLength(p[static_cast<size_t>(i - 1)], p[static_cast<size_t>(i)]);
        if (sum > KeptArcBeforeSample) {
            keepFrom = i;
            break;
        }
    }
    // The loop stops at i = 1, so 0 can only mean that the limit was not exceeded and there is
    // nothing to cut.
    if (keepFrom == 0)
        return;
    // Read before the points change and put back afterwards, so the trimmed profile keeps the
    // spacing of the whole one.
    const float average = profile.GetAveragePointDistance();
    scratch.Clear();
    // The copy is needed because a vector must not be assigned from a range of its own elements.
    // Whatever `scratch` held before is lost.
    scratch.m_vPoints = profile.m_vPoints;
    profile.Clear();
    profile.m_vPoints.assign(scratch.m_vPoints.begin() + keepFrom, scratch.m_vPoints.end());
    profile.ComputeBoundingBox();
    profile.m_fAvgPointDistance = average;
}

void CORVAPLDetectionInlay::ComputeProfileCurvatures(CORVAPLInlaySlice& slice)
{
    const int count = slice.Polyline ? slice.Polyline->GetNumPoints() : 0;
    // One value per profile point, with -1 meaning no usable curvature. The two end points keep it
    // because they have a neighbour on one side only.
    slice.PointValues.assign(static_cast<size_t>(count), -1.0f);
    if (count <= 2)
        return;
    for (int k = 1; k <= count - 2; ++k)
        slice.PointValues[static_cast<size_t>(k)] = ProfileCurvatureAt(*slice.Polyline, k);
}

// Returns the first point whose arc from `a` is greater than `arc`, or the last point if the
// profile ends sooner. With points 0.3 apart and an arc of 1.0 that is a + 4, at 1.2.
int CORVAPLDetectionInlay::IndexBeyondArcForward(const CObjPtCloud& cloud, int a, float arc)
{
    const std::vector<CORVAPt>& p = cloud.m_vPoints;
    const int last = static_cast<int>(p.size()) - 1;
    float sum = 0.0f;
    for (int i = a + 1; i <= last; ++i) {
        sum += SegmentLength(p[static_cast<size_t>(i - 1)], p[static_cast<size_t>(i)]);
        if (sum > arc)
            return i;
    }
    return last;
}

int CORVAPLDetectionInlay::IndexBeyondArcBackward(const CObjPtCloud& cloud, int a, float arc)
{
    const std::vector<CORVAPt>& p = cloud.m_vPoints;
    float sum = 0.0f;
    for (int i = a - 1; i >= 0; --i) {
        sum += SegmentLength(p[static_cast<size_t>(i)], p[static_cast<size_t>(i + 1)]);
        if (sum > arc)
            return i;
    }
    return 0;
}

// Besides returning the curvature, this stores the direction of the bend as the normal of point
// `a`, even when the result is -1.
float CORVAPLDetectionInlay::ProfileCurvatureAt(CObjPtCloud& profile, int a)
{
    const int count = profile.GetNumPoints();
    if (a < 0 || a >= count)
        return -1.0f;
    const int b = IndexBeyondArcBackward(profile, a, CurvatureArm);
    const int f = IndexBeyondArcForward(profile, a, CurvatureArm);
    const float lb = ArcLength(profile, b, a);
    const float lf = ArcLength(profile, a, f);
    CORVAPt& pa = profile.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& pb = profile.m_vPoints[static_cast<size_t>(b)];
    const CORVAPt& pf = profile.m_vPoints[static_cast<size_t>(f)];
    const auto unit2 = [](float x, float y, float* out) {
        const float length = std::sqrt(x * x + y * y);
        out[0] = length > 0.0f ? x / length : 0.0f;
        out[1] = length > 0.0f ? y / length : 0.0f;
    };
    float u[2], v[2], w[2];
    unit2(pb.x - pa.x, pb.y - pa.y, u);
    unit2(pf.x - pa.x, pf.y - pa.y, v);
    // The bisector of the two arms points to the inner side of the bend. On a straight stretch the
    // arms cancel and it becomes zero.
    unit2(0.5f * (u[0] + v[0]), 0.5f * (u[1] + v[1]), w);
    pa.nx = w[0];
    pa.ny = w[1];
    pa.nz = 0.0f;
    // Accepts only one sense of bending. For a profile running towards +x, arms to (-1, -1) and
    // (1, -1) give a positive product, a crest towards +y; arms to (-1, 1) and (1, 1) give a
    // negative one, a hollow. The negated test also turns away NaN.
    if (!(u[0] * v[1] - u[1] * v[0] > 0.0f))
        return -1.0f;
    // An arm of no length has no direction to compare.
    if (!(lb > 0.0f) || !(lf > 0.0f))
        return -1.0f;
    // Change of direction per unit of arc: the forward chord over its arc minus the backward chord
    // over its arc, divided by the mean arm length. With both arcs 1, pb at (-0.8, -0.6) and pf at
    // (0.8, -0.6) from pa, the difference is (0, -1.2) and the curvature 1.2.
    const float cx = (pf.x - pa.x) / lf - (pa.x - pb.x) / lb;
    const float cy = (pf.y - pa.y) / lf - (pa.y - pb.y) / lb;
    return std::sqrt(cx * cx + cy * cy) / (0.5f * (lf + lb));
}

// Labels the curvature maxima, picks the preferred ones, then copies the points with a high enough
// label. Earlier results are reset first, so without a maximum the candidates are an empty cloud;
// the return value is 0 either way.
int CORVAPLDetectionInlay::FindSliceCandidates(CORVAPLInlaySlice& slice)
{
    slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.CandidateKinds.clear();
    const int c = slice.Polyline ? slice.Polyline->GetNumPoints() : 0;
    slice.PointLabels.assign(static_cast<size_t>(c), LabelNone);
    std::vector<float>& K = slice.PointValues;
    if (static_cast<int>(K.size()) < c)
        K.resize(static_cast<size_t>(c), -1.0f);
    std::vector<int32_t>& labels = slice.PointLabels;
    int best = -1;
    for (int k = 1; k <= c - 2; ++k) {
        const float here = K[static_cast<size_t>(k)];
        const float before = K[static_cast<size_t>(k - 1)];
        const float after = K[static_cast<size_t>(k + 1)];
        // A maximum needs at least one neighbour with a valid curvature, so a lone value between
        // two -1 entries is ignored. Equal neighbours both pass, and the later of equally strong
        // maxima becomes `best`.
        if (here >= MinCandidateCurvature && (before >= 0.0f || after >= 0.0f) && here >= before && here >= after) {
            labels[static_cast<size_t>(k)] = LabelMaximum;
            if (best < 0 || here >= K[static_cast<size_t>(best)])
                best = k;
        }
    }
    for (int k = 0; k < c; ++k)
        if (labels[static_cast<size_t>(k)] == LabelMaximum)
            SpreadCandidateLabel(slice, k, LabelNeighbour);
    if (best < 0)
        return 0;
    bool preferred = false;
    // In the dip states, maxima further along the profile than the strongest are preferred if they
    // exceed half its curvature. With 2.0 at point 40 and 1.2 at point 60, point 60 is preferred
    // because 1.2 > 1.0; with 0.9 there, the choice falls back to point 40.
    if (slice.State == SliceDipBottom || slice.State == SliceDipSide) {
        const float half = 0.5f * K[static_cast<size_t>(best)];
        for (int k = best + 1; k < c; ++k)
            if (labels[static_cast<size_t>(k)] == LabelMaximum && K[static_cast<size_t>(k)] > half) {
                labels[static_cast<size_t>(k)] = LabelPreferred;
                preferred = true;
            }
    }
    if (!preferred)
        labels[static_cast<size_t>(best)] = LabelPreferred;
    for (int k = 0; k < c; ++k)
        if (labels[static_cast<size_t>(k)] == LabelPreferred)
            SpreadCandidateLabel(slice, k, LabelMaximum);
    slice.Candidates->ReservePoints(c);
    slice.CandidateKinds.reserve(static_cast<size_t>(c));
    for (int k = 0; k < c; ++k)
        if (labels[static_cast<size_t>(k)] > 4) {
            // Points and kinds are appended together, so entry i of CandidateKinds belongs to
            // point i of Candidates.
            slice.Candidates->AddPoint(slice.Polyline->m_vPoints[static_cast<size_t>(k)]);
            slice.CandidateKinds.push_back(labels[static_cast<size_t>(k)]);
        }
    slice.Candidates->ComputeBoundingBox();
    return 0;
}

// Walks from point k to both sides and gives `label` to points that bend nearly as much as k. It
// relies on the numeric order of the labels: a point with a higher label is not overwritten and
// ends the walk on that side.
void CORVAPLDetectionInlay::SpreadCandidateLabel(CORVAPLInlaySlice& slice, int k, int label)
{
    if (!slice.Polyline)
        return;
    const std::vector<CORVAPt>& p = slice.Polyline->m_vPoints;
    // The three arrays are filled by separate steps, so the shortest one bounds the indices.
    const int c = static_cast<int>(std::min({p.size(), slice.PointLabels.size(), slice.PointValues.size()}));
    if (k < 0 || k >= c)
        return;
    std::vector<int32_t>& labels = slice.PointLabels;
    const std::vector<float>& K = slice.PointValues;
    // Used as a divisor below; the calls in FindSliceCandidates start from labelled maxima, whose
    // curvature is at least MinCandidateCurvature.
    const float seed = K[static_cast<size_t>(k)];
    const auto visit = [&](int j, float arc) {
        if (labels[static_cast<size_t>(j)] > label || arc > SpreadDistance)
            return false;
        // For a seed of 2.0 a value of 1.7 gives 0.85 and takes the label, while 1.5 gives 0.75
        // and does not. Such a weaker point is stepped over and the walk goes on.
        if (K[static_cast<size_t>(j)] / seed > SpreadRatio)
            labels[static_cast<size_t>(j)] = label;
        return true;
    };
    float arc = 0.0f;
    for (int j = k - 1; j >= 0; --j) {
        arc += SegmentLength(p[static_cast<size_t>(j)], p[static_cast<size_t>(j + 1)]);
        if (!visit(j, arc))
            break;
    }
    // The arc starts again at zero, so each side has the full SpreadDistance to itself.
    arc = 0.0f;
    for (int j = k + 1; j < c; ++j) {
        arc += SegmentLength(p[static_cast<size_t>(j - 1)], p[static_cast<size_t>(j)]);
        if (!visit(j, arc))
            break;
    }
}
