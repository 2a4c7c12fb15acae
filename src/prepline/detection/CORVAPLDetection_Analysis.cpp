// The slice analysis: ordered profiles, bend angles and labelled candidate
// points for the preparation line.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/PLSectionGeometry.h"

namespace {

// Arc length looked at on either side of a profile point when its bend angle is measured.
constexpr float ArcNeighbourhood = 0.4f;
// Compared with a squared distance, so a gap of 0.5 would have to be written as 0.25 here.
constexpr float GapSquaredDistance = 1.0f;
constexpr float LowestPointRadius = 0.25f;
constexpr float CornerReach = 1.0f;

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void SetProgress(CORVAApp* app, int value)
{
    if (app)
        app->SetProgress(value);
}

// A candidate at the point before a gap or at a section-piece end.
CORVAPt EdgeCandidate(const CORVAPt* lowest, const CORVAPt& point)
{
    CORVAPt candidate;
    const CORVAPt& at = lowest ? *lowest : point;
    candidate.x = at.x;
    candidate.y = at.y;
    candidate.z = at.z;
    // The normal is fixed and not taken from the profile. It is a unit vector within the section
    // plane, pointing towards negative x and y.
    candidate.nx = -std::sqrt(0.5f);
    candidate.ny = -std::sqrt(0.5f);
    candidate.nz = 0.0f;
    candidate.tag = 0;
    return candidate;
}

}   // namespace

// Slices are analysed apart from each other: on many threads in blocks,
// with the progress of each block's slices set before it. The analysis stops
// at the first slice without a section; a step that fails ends it after the
// block of that slice.
int CORVAPLDetection::AnalyzeCloudSlices(CObjPtCloud& work, std::vector<CORVAPLSlice>& slices, float top, float bottom)
{
    SetStatus(m_pApp, "Analyzing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analyzing slices");
    const int count = static_cast<int>(slices.size());
    // A negative value stands for a distance not yet computed. It is settled here, before the
    // threads start, so that they only read d.
    if (count > 0 && work.m_fAvgPointDistance < 0.0f)
        work.ComputeAveragePointDistance();
    const float d = work.m_fAvgPointDistance;
    int usable = 0;
    // Counts the slices before the first one without a section. Those are still analysed before
    // the run ends with -1.
    while (usable < count && slices[static_cast<size_t>(usable)].SliceCloud)
        ++usable;
    const auto analyse = [&](CORVAPLSlice& slice) {
        // A band section holds pairs of almost coincident points, so its own
        // average point distance is a small fraction of the scan's and the
        // search grids made from it have cells far smaller than the sampling
        // radius: the section's grids take the scan's spacing instead.
        if (slice.SliceCloud->m_fAvgPointDistance < 0.0f && d > 0.0f)
            slice.SliceCloud->m_fAvgPointDistance = d;
        // Each step reads what the one before it left in the slice, and the chain stops at the
        // first that fails. The gaps must come after FindSliceCandidates, because that starts a
        // new candidate cloud and would drop points added earlier.
        if (SampleSliceProfile(slice, d * m_fSampleFactor) != 0 || SortSliceProfile(slice, d) != 0 ||
            ComputeProfileAngles(slice, top, bottom) != 0 || FindSliceCandidates(slice) != 0 ||
            AddGapCandidates(slice) != 0)
            return 1;
        // The grids serve only the analysis of this slice; dropping them here keeps them from
        // piling up over all slices.
        slice.SliceCloud->DeleteSearchGrids();
        slice.ProfileCloud->DeleteSearchGrids();
        return 0;
    };
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(usable), 8);
    // With 8 threads a block has 32 slices. On one thread it has a single slice, so a failure ends
    // the run at once.
    const int block = threads > 1 ? 4 * threads : 1;
    // Each slice has an int of its own, so threads can write side by side. A vector of bool would
    // pack several results into one shared word.
    std::vector<int> failed(static_cast<size_t>(count), 0);
    for (int first = 0; first < usable; first += block) {
        const int last = std::min(usable, first + block);
        // The progress is reported outside the parallel loop, so the application is called only
        // from the thread running this method.
        for (int i = first; i < last; ++i)
            SetProgress(m_pApp, i * 1000 / count);
        if (threads > 1) {
            ScopedEchoOff echo(m_pMonitor);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
            for (int i = first; i < last; ++i)
                failed[static_cast<size_t>(i)] = analyse(slices[static_cast<size_t>(i)]);
        } else {
            for (int i = first; i < last; ++i)
                failed[static_cast<size_t>(i)] = analyse(slices[static_cast<size_t>(i)]);
        }
        // The parallel loop cannot be left early, so the results are looked at once the whole
        // block is done.
        for (int i = first; i < last; ++i)
            if (failed[static_cast<size_t>(i)] != 0) {
                stopwatch.Cancel();
                return -1;
            }
    }
    if (usable < count) {
        SetProgress(m_pApp, usable * 1000 / count);
        stopwatch.Cancel();
        return -1;
    }
    stopwatch.Stop();
    SetProgress(m_pApp, 0);
    SetStatus(m_pApp, "Ready");
    return 0;
}

// Runs slice by slice and differs from the cloud analysis in how it gets its profile: the section
// is thinned along its existing point order and needs no sorting. It also adds candidates at the
// ends of the section pieces. The first missing section or failing step ends the run with -1.
int CORVAPLDetection::AnalyzeMeshSlices(CObjTriMesh& work, std::vector<CORVAPLSlice>& slices, float top, float bottom)
{
    SetStatus(m_pApp, "Analyzing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analyzing slices");
    const int count = static_cast<int>(slices.size());
    for (int i = 0; i < count; ++i) {
        SetProgress(m_pApp, i * 1000 / count);
        CORVAPLSlice& slice = slices[static_cast<size_t>(i)];
        // Computed on the first pass only, as a negative value stands for not yet known.
        if (work.m_fAverageEdgeLength < 0.0f)
            work.ComputeAverageEdgeLength();
        const float e = work.m_fAverageEdgeLength;
        if (!slice.SliceCloud) {
            stopwatch.Cancel();
            return -1;
        }
        SectionGrid(*slice.SliceCloud);
        // The profile spacing is a thirtieth of the average edge length: edges of 0.3 give 0.01.
        if (ThinSliceProfile(slice, e / 30.0f) != 0 || OrientSliceProfile(slice) != 0 ||
            ComputeProfileAngles(slice, top, bottom) != 0 || FindSliceCandidates(slice) != 0 ||
            AddGapCandidates(slice) != 0 || AddBorderCandidates(slice) != 0) {
            stopwatch.Cancel();
            return -1;
        }
        slice.SliceCloud->DeleteSearchGrids();
        slice.ProfileCloud->DeleteSearchGrids();
    }
    stopwatch.Stop();
    SetProgress(m_pApp, 0);
    SetStatus(m_pApp, "Ready");
    return 0;
}

int CORVAPLDetection::SampleSliceProfile(CORVAPLSlice& slice, float distance)
{
    slice.ProfileCloud = SampleSectionProfile(*this, *slice.SliceCloud, distance);
    return 0;
}

int CORVAPLDetection::SortSliceProfile(CORVAPLSlice& slice, float distance)
{
    // The old profile is the input of the sorting and is released only when the sorted one takes
    // its place.
    slice.ProfileCloud = SortSectionProfile(*this, *slice.ProfileCloud, distance);
    return OrientSliceProfile(slice);
}

int CORVAPLDetection::ThinSliceProfile(CORVAPLSlice& slice, float distance)
{
    auto profile = std::make_unique<CObjPtCloud>();
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.SamplePolylineByDistance(*slice.SliceCloud, *profile, distance, 1);
    // The sampling distance is recorded as the point distance, so it need not be measured from the
    // points.
    profile->m_fAvgPointDistance = distance;
    slice.ProfileCloud = std::move(profile);
    return 0;
}

// Fixes the direction of the profile, on which the order of the points and thus the choice of gap
// and border points depend. Normally it starts at the end with the higher y. For a partial case it
// starts at the end nearer to the origin of the frame the slice was transformed from. Profiles
// with fewer than two points stay as they are.
int CORVAPLDetection::OrientSliceProfile(CORVAPLSlice& slice)
{
    CObjPtCloud& profile = *slice.ProfileCloud;
    if (profile.GetNumPoints() < 2)
        return 0;
    const CORVAPt& first = profile.m_vPoints.front();
    const CORVAPt& last = profile.m_vPoints.back();
    if (!m_bPartialFound) {
        if (last.y > first.y)
            profile.ReverseOrder();
        return 0;
    }
    float a[3], b[3];
    // Passing the address of x relies on x, y and z lying one after another in the point.
    m_MathCore.InverseTransformPoint(&first.x, a, slice.SliceRotation, slice.SliceTranslation);
    m_MathCore.InverseTransformPoint(&last.x, b, slice.SliceRotation, slice.SliceTranslation);
    if (a[0] * a[0] + a[1] * a[1] + a[2] * a[2] > b[0] * b[0] + b[1] * b[1] + b[2] * b[2])
        profile.ReverseOrder();
    return 0;
}

// Returns the last index whose arc length from the given point stays within the limit. The direct
// neighbour is returned even if it is farther away, so an inner point always has one on this side.
// With segments of 0.15 and a limit of 0.4 the sums are 0.15, 0.30 and 0.45, which gives index +
// 2. At the end of the profile the last index is returned.
int CORVAPLDetection::LastIndexWithinArcForward(const CObjPtCloud& profile, int index, float arc)
{
    const int n = profile.GetNumPoints();
    if (index + 1 >= n)
        return n - 1;
    int found = index + 1;
    float length = SegmentLength(profile.m_vPoints[static_cast<size_t>(index)],
                                 profile.m_vPoints[static_cast<size_t>(index) + 1]);
    for (int i = index + 2; i < n; ++i) {
        length += SegmentLength(profile.m_vPoints[static_cast<size_t>(i) - 1],
                                profile.m_vPoints[static_cast<size_t>(i)]);
        if (length > arc)
            break;
        found = i;
    }
    return found;
}

// The same walk towards the start. The direct neighbour again counts at any distance, and index 0
// returns itself.
int CORVAPLDetection::LastIndexWithinArcBackward(const CObjPtCloud& profile, int index, float arc)
{
    if (index <= 0)
        return 0;
    int found = index - 1;
    float length = SegmentLength(profile.m_vPoints[static_cast<size_t>(index)],
                                 profile.m_vPoints[static_cast<size_t>(index) - 1]);
    for (int i = index - 2; i >= 0; --i) {
        length += SegmentLength(profile.m_vPoints[static_cast<size_t>(i) + 1],
                                profile.m_vPoints[static_cast<size_t>(i)]);
        if (length > arc)
            break;
        found = i;
    }
    return found;
}

// Measures the bend between the two ends of the neighbourhood. The point counts as outermost when
// no other point of that stretch has a greater x; an equal x does not take this away.
float CORVAPLDetection::ProfileAngleAt(CObjPtCloud& profile, int a, int& outermost)
{
    const int f = LastIndexWithinArcForward(profile, a, ArcNeighbourhood);
    const int b = LastIndexWithinArcBackward(profile, a, ArcNeighbourhood);
    const float angle = BendAngleAt(profile, a, f, b);
    const CORVAPt& p = profile.m_vPoints[static_cast<size_t>(a)];
    outermost = 1;
    for (int i = b; i <= f; ++i)
        if (i != a && profile.m_vPoints[static_cast<size_t>(i)].x > p.x) {
            outermost = 0;
            break;
        }
    return angle;
}

// An angle of -1 stands for not measured. It is what new entries get for the two end points, which
// have a neighbour on one side only, and for points whose y lies outside bottom to top.
int CORVAPLDetection::ComputeProfileAngles(CORVAPLSlice& slice, float top, float bottom)
{
    CObjPtCloud& profile = *slice.ProfileCloud;
    const int n = profile.GetNumPoints();
    slice.ProfileAngles.resize(static_cast<size_t>(n), -1.0f);
    slice.ProfileMaxima.resize(static_cast<size_t>(n), 0);
    if (n <= 2)
        return 0;
    for (int j = 1; j + 1 < n; ++j) {
        const float y = profile.m_vPoints[static_cast<size_t>(j)].y;
        if (y < bottom || y > top)
            continue;
        int outermost = 0;
        slice.ProfileAngles[static_cast<size_t>(j)] = ProfileAngleAt(profile, j, outermost);
        slice.ProfileMaxima[static_cast<size_t>(j)] = outermost;
    }
    return 0;
}

// Builds two parallel lists, the candidate points and their labels. Corners computed for runs of
// bent points come first, followed by the labelled profile points themselves. Both lists have to
// grow together, since a label belongs to the point of the same index.
int CORVAPLDetection::FindSliceCandidates(CORVAPLSlice& slice)
{
    const CObjPtCloud& profile = *slice.ProfileCloud;
    const int m = profile.GetNumPoints();
    slice.CandidateCloud = std::make_unique<CObjPtCloud>();
    slice.CandidateCloud->ReservePoints(m);
    slice.CandidateLabels.reserve(static_cast<size_t>(m));
    slice.ProfileLabels.resize(static_cast<size_t>(m), 0);
    slice.ProfileAngles.resize(static_cast<size_t>(m), -1.0f);
    slice.ProfileMaxima.resize(static_cast<size_t>(m), 0);
    std::vector<int> marks(static_cast<size_t>(m), 0);
    for (int i = 0; i < m; ++i) {
        const float angle = slice.ProfileAngles[static_cast<size_t>(i)];
        // This also passes over the points whose angle is still -1.
        if (angle < 1.0f)
            continue;
        if (slice.ProfileMaxima[static_cast<size_t>(i)] == 1)
            slice.ProfileLabels[static_cast<size_t>(i)] = 1;
        // The limits are nested and the later test overwrites the earlier, so the mark tells how
        // sharp the bend is: 172 degrees ends at 5, 165 at 7 and 150 at 9. Angles of 10 or less,
        // or of 175 or more, get no mark.
        int& mark = marks[static_cast<size_t>(i)];
        if (angle > 10.0f && angle < 175.0f)
            mark = 5;
        if (angle > 10.0f && angle < 170.0f)
            mark = 7;
        if (angle > 10.0f && angle < 160.0f)
            mark = 9;
    }
    // The levels go upwards because each pass overwrites the labels of the points in its runs, so
    // a point ends with the label of the sharpest level it reaches. Run the other way, the lowest
    // level would erase the others.
    AddCornerCandidates(slice, marks, 5);
    AddCornerCandidates(slice, marks, 7);
    AddCornerCandidates(slice, marks, 9);
    for (int i = 0; i < m; ++i) {
        const int label = slice.ProfileLabels[static_cast<size_t>(i)];
        if (label > 0) {
            slice.CandidateCloud->AddPoint(profile.m_vPoints[static_cast<size_t>(i)]);
            slice.CandidateLabels.push_back(label);
        }
    }
    return 0;
}

// Finds each unbroken run of marks at or above the level and adds one corner for it. Marks 0 5 7 9
// 7 0 give the run 1 to 4 at level 5, 2 to 4 at level 7 and 3 alone at level 9, so one sharp bend
// adds a corner in each of the three passes.
void CORVAPLDetection::AddCornerCandidates(CORVAPLSlice& slice, const std::vector<int>& marks, int level)
{
    const int corner = level;
    const int cornerOutermost = level == 5 ? 6 : (level == 7 ? 8 : LabelForced);
    const int member = level == 5 ? 2 : (level == 7 ? 3 : 4);
    const int m = static_cast<int>(marks.size());
    for (int j = 0; j < m;) {
        if (marks[static_cast<size_t>(j)] < level) {
            ++j;
            continue;
        }
        int k = j;
        while (k + 1 < m && marks[static_cast<size_t>(k) + 1] >= level)
            ++k;
        CORVAPt point;
        ComputeRunCorner(slice, j, k, point);
        slice.CandidateCloud->AddPoint(point);
        // ComputeRunCorner uses the tag to report whether the run holds an outermost point, and
        // that decides between the two labels of the level.
        slice.CandidateLabels.push_back(point.tag == 1 ? cornerOutermost : corner);
        for (int i = j; i <= k; ++i)
            slice.ProfileLabels[static_cast<size_t>(i)] = member;
        j = k + 1;
    }
}

// Takes the corner from the tangents at the run when they yield one, and moves it to the nearest
// section point within CornerReach. If none is near, the computed corner itself is used, with z =
// 0. When the tangents yield no corner, the middle point of the run takes its place: a run from 4
// to 7 uses point 5.
void CORVAPLDetection::ComputeRunCorner(CORVAPLSlice& slice, int s, int e, CORVAPt& point)
{
    const CObjPtCloud& profile = *slice.ProfileCloud;
    const std::vector<CORVAPt>& P = profile.m_vPoints;
    const int m = profile.GetNumPoints();
    int outermost = 0;
    for (int i = s; i <= e; ++i)
        if (slice.ProfileMaxima[static_cast<size_t>(i)] == 1)
            outermost = 1;
    float X[2], normal[2];
    if (RunTangentCorner(m_MathCore, P, s, e, m, CornerReach, X, normal)) {
        const CORVACloudGrid* grid = SectionGrid(*slice.SliceCloud);
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(X[0], X[1], 0.0f, CornerReach) : nullptr;
        point = CORVAPt();
        if (nearest) {
            point = *nearest;
        } else {
            point.x = X[0];
            point.y = X[1];
            point.z = 0.0f;
        }
        // A section point brings its own normal and tag along; both are replaced, so that the
        // candidate carries the normal of the corner and the outermost mark.
        point.nx = normal[0];
        point.ny = normal[1];
        point.nz = 0.0f;
        point.tag = outermost;
        return;
    }
    point = PositionNormalColour(P[static_cast<size_t>((s + e) / 2)]);
    point.tag = outermost;
}

// Returns null when the section is empty, has no grid, or has no point nearby that is at least as
// low as the given one; EdgeCandidate then uses the given point. The caller does not own the
// result, and its coordinates are copied at once.
const CORVAPt* CORVAPLDetection::LowestSectionPointNear(CORVAPLSlice& slice, const CORVAPt& point)
{
    if (!slice.SliceCloud || slice.SliceCloud->GetNumPoints() == 0)
        return nullptr;
    const CORVACloudGrid* grid = SectionGrid(*slice.SliceCloud);
    if (grid == nullptr)
        return nullptr;
    std::vector<CORVAPt*> near;
    grid->GetPointsInRadius(point.x, point.y, point.z, near, LowestPointRadius);
    const CORVAPt* lowest = nullptr;
    for (const CORVAPt* q : near)
        if (lowest == nullptr || q->y < lowest->y)
            lowest = q;
    if (lowest == nullptr || lowest->y > point.y)
        return nullptr;
    return lowest;
}

// Compares neighbouring profile points and sets a candidate at the one before the gap, so the
// direction given by OrientSliceProfile decides which side of the gap is used. Steps of 0.8 in x
// and 0.7 in y give 1.13 and count as a gap; a squared distance of exactly 1 does not.
int CORVAPLDetection::AddGapCandidates(CORVAPLSlice& slice)
{
    const std::vector<CORVAPt>& P = slice.ProfileCloud->m_vPoints;
    if (!slice.CandidateCloud)
        slice.CandidateCloud = std::make_unique<CObjPtCloud>();
    for (size_t i = 1; i < P.size(); ++i) {
        const float dx = P[i].x - P[i - 1].x, dy = P[i].y - P[i - 1].y, dz = P[i].z - P[i - 1].z;
        if (dx * dx + dy * dy + dz * dz <= GapSquaredDistance)
            continue;
        slice.CandidateCloud->AddPoint(EdgeCandidate(LowestSectionPointNear(slice, P[i - 1]), P[i - 1]));
        slice.CandidateLabels.push_back(LabelGap);
    }
    return 0;
}

// Points with tag 1 are taken as the ends of section pieces, two to a piece, and only the first of
// each pair gives a candidate. With tags at points 0, 40, 41 and 90 the candidates come from 0 and
// 41.
int CORVAPLDetection::AddBorderCandidates(CORVAPLSlice& slice)
{
    const std::vector<CORVAPt>& P = slice.ProfileCloud->m_vPoints;
    if (!slice.CandidateCloud)
        slice.CandidateCloud = std::make_unique<CObjPtCloud>();
    int ends = 0;
    for (const CORVAPt& p : P) {
        if (p.tag != 1)
            continue;
        // The count rises for each tagged point, including those passed over, which keeps the
        // pairs in step.
        if (ends++ % 2 != 0)
            continue;
        slice.CandidateCloud->AddPoint(EdgeCandidate(LowestSectionPointNear(slice, p), p));
        // Stored before the label is added, so the size is the index the new candidate's label is
        // about to get.
        slice.BorderCandidates.push_back(static_cast<int>(slice.CandidateLabels.size()));
        slice.CandidateLabels.push_back(5);
    }
    return 0;
}
