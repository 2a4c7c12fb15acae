// The profile analysis of the curve slices: ordered profiles, their tops and
// types, the grazing-cut check, the bend angles and the candidates of raised
// and flat profiles.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVASortPoints.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"

namespace {

constexpr float Degrees = 57.295776f;
// cos 50 degrees: a surface normal this close to the station tangent grazes.
const float GrazingCosine = std::cos(0.87266463f);
// Multiplies the average point distance, or the average edge length for a mesh, to give the
// neighbourhood from which a surface normal is fitted.
constexpr float NormalRadiusFactor = 5.0f;
constexpr float RaisedArm = 0.2f;
constexpr float FlatArm = 0.3f;
// Upper limits of the bend angle for the two profile types. Both lie below 180, the value given to
// points whose arms break a slope limit, so such points are never in the band.
constexpr float RaisedBandHigh = 177.0f;
constexpr float FlatBandHigh = 175.0f;
constexpr float BandLow = 10.0f;
// Farthest a constructed corner may lie from the middle point of its run before that middle point
// is used instead.
constexpr float CornerLimit = 1.0f;
constexpr float SnapRadius = 1.0f;
// Slices from which a second thread pays for itself.
constexpr size_t SliceGrain = 8;

bool InBand(float value, float high) { return BandLow < value && value < high; }

// The angle at point j of the profile between its back arm (towards b) and
// its front arm (towards f) in the local x-y plane, 180 when an arm's slope
// leaves its limits or an arm has no length; sets the point's normal to the
// arms' mean direction.
float ArmAngle(const CORVAMathCore& math, CObjPtCloud& profile, int j, float arc, float backLimit, float frontLimit)
{
    // Both searches move at least one point away from j, which requires a neighbour on each side;
    // the caller therefore leaves out the two end points.
    const int f = CORVAPLDetectionInlay3::LastIndexWithinArcForward(profile, j, arc);
    const int b = CORVAPLDetectionInlay3::LastIndexWithinArcBackward(profile, j, arc);
    CORVAPt& p = profile.m_vPoints[static_cast<size_t>(j)];
    const CORVAPt& pb = profile.m_vPoints[static_cast<size_t>(b)];
    const CORVAPt& pf = profile.m_vPoints[static_cast<size_t>(f)];
    // Negated so that both slopes are measured in the direction of travel, from the back point to
    // j and from j to the front point.
    float back[2] = {-(pb.x - p.x), -(pb.y - p.y)};
    if (CORVAPLDetectionInlay3::IsSlopeBelow(back, backLimit) != 0)
        return 180.0f;
    float front[2] = {pf.x - p.x, pf.y - p.y};
    if (CORVAPLDetectionInlay3::IsSlopeAbove(front, frontLimit) != 0)
        return 180.0f;
    // Built afresh from the points, because the slope tests may have overwritten the x part of
    // back and front.
    float u[2] = {pb.x - p.x, pb.y - p.y};
    float v[2] = {pf.x - p.x, pf.y - p.y};
    const float lu = std::hypot(u[0], u[1]), lv = std::hypot(v[0], v[1]);
    if (!(lu > 0.0f) || !(lv > 0.0f))
        return 180.0f;
    u[0] /= lu;
    u[1] /= lu;
    v[0] /= lv;
    v[1] /= lv;
    float m[3] = {0.5f * (u[0] + v[0]), 0.5f * (u[1] + v[1]), 0.0f};
    // Arms in one straight line cancel out and have no mean direction, so the normal becomes zero.
    if (math.Normalize(m[0], m[1], m[2]) != 0)
        m[0] = m[1] = m[2] = 0.0f;
    p.nx = m[0];
    p.ny = m[1];
    p.nz = 0.0f;
    const float a = std::acos(std::clamp(u[0] * v[0] + u[1] * v[1], -1.0f, 1.0f)) * Degrees;
    // A bend that is convex upwards keeps its angle, any other is moved to 180 or more and out of
    // the band. For a level back arm u = (-1, 0) and a falling front arm v = (0.5, -0.866), the
    // cross product is 0.866 and the angle 120.
    return u[0] * v[1] - u[1] * v[0] > 0.0f ? a : a + 180.0f;
}

// Gives every slice to `step` with the normal estimate of its thread, on
// many threads when they pay, with the progress of each block's slices set
// before it.
void ForEachSlice(CORVAMonitor* monitor, std::vector<CORVAPLInlaySlice>& slices,
                  const std::function<void(CORVAPLInlaySlice&, CORVAPLDetectionInlay3::NormalEstimate&)>& step,
                  const std::function<void(int)>& progress)
{
    const int n = static_cast<int>(slices.size());
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), SliceGrain);
    // With several threads the slices are handed out in blocks, so that progress can be reported
    // between them. Four threads and 40 slices give the blocks 0 to 15, 16 to 31 and 32 to 39; a
    // single thread reports before each slice.
    const int block = threads > 1 ? 4 * threads : 1;
    // One estimate per thread, picked by thread number, because each holds working lists that two
    // threads must not fill at once.
    std::vector<CORVAPLDetectionInlay3::NormalEstimate> estimates(static_cast<size_t>(std::max(threads, 1)));
    for (int first = 0; first < n; first += block) {
        const int last = std::min(n, first + block);
        // Progress is reported from the calling thread, before the parallel part starts, and not
        // from the workers.
        for (int i = first; i < last; ++i)
            progress(i);
        if (threads > 1) {
            // Dynamic scheduling hands out one slice at a time, as slices can differ in cost. The
            // step runs at the same time for different slices, so it may change only its own slice
            // and its thread's estimate.
            ScopedEchoOff echo(monitor);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
            for (int i = first; i < last; ++i)
                step(slices[static_cast<size_t>(i)], estimates[static_cast<size_t>(omp_get_thread_num())]);
        } else {
            for (int i = first; i < last; ++i)
                step(slices[static_cast<size_t>(i)], estimates[0]);
        }
    }
}

}   // namespace

// Replaces the slice's Polyline with a thinned copy of its section. The points are not yet in
// profile order; the sorting step has to follow. A slice without a section is left as it is and
// still reports 0.
int CORVAPLDetectionInlay3::SampleSliceProfile(CORVAPLInlaySlice& slice, float distance)
{
    if (!slice.Section)
        return 0;
    const float r = distance * SamplingFactor;
    // A band section holds pairs of almost coincident points; its grids take
    // the scan's spacing rather than its own tiny one.
    if (slice.Section->m_fAvgPointDistance < 0.0f && distance > 0.0f)
        slice.Section->m_fAvgPointDistance = distance;
    auto profile = std::make_unique<CObjPtCloud>();
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.SpaceSample(*slice.Section, *profile, r, CORVAPtCloudFunc::PositionMean, 0);
    // Records the sampling distance as the spacing of the new profile, so that it need not be
    // measured from the points.
    profile->m_fAvgPointDistance = r;
    slice.Polyline = std::move(profile);
    return 0;
}

// Mesh counterpart of the sampling: the section is a curve that is already in order, so it is
// thinned along its length to a thirtieth of the edge length and needs no sorting afterwards.
int CORVAPLDetectionInlay3::ThinSliceProfile(CORVAPLInlaySlice& slice, float edgeLength)
{
    if (!slice.Section)
        return 0;
    slice.Section->GetCloudGrid(GridFactor * slice.Section->GetAveragePointDistance());
    auto profile = std::make_unique<CObjPtCloud>();
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.SamplePolylineByDistance(*slice.Section, *profile, edgeLength / 30.0f, CORVAPtCloudFunc::PositionMean);
    profile->m_fAvgPointDistance = edgeLength / 30.0f;
    profile->ComputeBoundingBox();
    slice.Polyline = std::move(profile);
    return 0;
}

// Brings the profile points into order along the curve. Sorting writes to a second cloud, which
// then replaces the first, since the source must stay intact while it is read. distance is the
// spacing of the scan, not of the thinned profile.
int CORVAPLDetectionInlay3::SortSliceProfile(CORVAPLInlaySlice& slice, float distance)
{
    if (!slice.Polyline)
        return 0;
    auto sorted = std::make_unique<CObjPtCloud>();
    CORVASortPoints sorter;
    static_cast<CORVABase&>(sorter) = *this;
    sorter.SortCloud(*slice.Polyline, *sorted, 7.5f * distance, 5.0f * distance);
    slice.Polyline = std::move(sorted);
    return 0;
}

// Makes the profile start at the end nearer to the local origin. Tops, arms and runs are all found
// by index, so their meaning of back and front rests on this. Ends at (6, 0, 0) and (0.5, 0, 0)
// compare as 36 > 0.25 and are swapped.
void CORVAPLDetectionInlay3::OrientSliceProfile(CObjPtCloud& profile)
{
    const int k = profile.GetNumPoints();
    if (k < 2)
        return;
    const auto d2 = [](const CORVAPt& p) { return p.x * p.x + p.y * p.y + p.z * p.z; };
    if (d2(profile.m_vPoints.front()) > d2(profile.m_vPoints.back()))
        profile.ReverseOrder();
}

// Finds the highest point with x at or above 0 and sets the slice's type from its height. It
// overwrites State, so it has to run before the grazing check, whose verdict it would otherwise
// erase. With no such point the height counts as 0 and the index as 0.
int CORVAPLDetectionInlay3::FindProfileTop(CORVAPLInlaySlice& slice)
{
    slice.StateValue = 0.0f;
    slice.StateIndex = 0;
    bool found = false;
    if (slice.Polyline) {
        const std::vector<CORVAPt>& p = slice.Polyline->m_vPoints;
        for (size_t j = 0; j < p.size(); ++j) {
            if (!(p[j].x >= 0.0f))
                continue;
            // The flag lets the first point count even when its height is negative. Of equally
            // high points the one nearest the start stays the top.
            if (!found || p[j].y > slice.StateValue) {
                slice.StateValue = p[j].y;
                slice.StateIndex = static_cast<int32_t>(j);
                found = true;
            }
        }
    }
    slice.State = slice.StateValue >= TopLimit ? SliceRaised : SliceFlat;
    return 0;
}

// Form of the grazing check for a single slice, which makes the cloud's grid itself. Without a
// grid the check is left out and the slice keeps its type.
int CORVAPLDetectionInlay3::CheckSectionAngle(CORVAPLInlaySlice& slice, CObjPtCloud& cloud)
{
    const float d = cloud.GetAveragePointDistance();
    if (d > 0.0f)
        cloud.GetCloudGrid(GridFactor * d);
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    if (grid == nullptr)
        return 0;
    NormalEstimate estimate;
    CheckGrazing(slice, *grid, NormalRadiusFactor * d, estimate);
    return 0;
}

int CORVAPLDetectionInlay3::CheckSectionAngleOnMesh(CORVAPLInlaySlice& slice, CObjTriMesh& mesh)
{
    const CORVACloudGrid* grid = PrepareWorkCloud(mesh);
    if (grid == nullptr)
        return 0;
    NormalEstimate estimate;
    CheckGrazing(slice, *grid, NormalRadiusFactor * mesh.GetAverageEdgeLength(), estimate);
    return 0;
}

// Fills WorkCloud and builds its grid on first use, and returns null if no grid can be made. It
// changes a member that all slices read, so it must be called before the slices are spread over
// threads.
const CORVACloudGrid* CORVAPLDetectionInlay3::PrepareWorkCloud(CObjTriMesh& mesh)
{
    // The normals come from the mesh's vertices; a work cloud not yet filled
    // takes them now.
    if (WorkCloud.GetNumPoints() == 0 && !mesh.m_vPoints.empty()) {
        WorkCloud.m_vPoints = mesh.m_vPoints;
        WorkCloud.ComputeBoundingBox();
    }
    const float d = WorkCloud.GetAveragePointDistance();
    // The cell size is derived from the point distance, so a cloud without a positive one gets no
    // grid.
    if (WorkCloud.GetCachedCloudGrid() == nullptr && d > 0.0f)
        WorkCloud.GetCloudGrid(GridFactor * d);
    return WorkCloud.GetCachedCloudGrid();
}

int CORVAPLDetectionInlay3::NormalEstimate::At(const CORVACloudGrid& grid, const float* position, float radius,
                                               float* normal)
{
    // CObjPtCloud::EstimateNormalAtPosition with lists of its own.
    near.clear();
    grid.GetPointsInRadius(position[0], position[1], position[2], near, radius);
    // Too few neighbours do not define a plane. The caller then sees -1 and must not read the
    // normal, which has not been written.
    if (near.size() < MinNeighbours)
        return -1;
    float centre[3];
    return fit.FitPlaneToPointList(near, centre, normal);
}

// Marks the slice invalid when the surface runs nearly along the cutting plane, where the section
// says little about the true profile. It needs the type and top index set beforehand, and writes
// nothing but the slice's state, so threads can run it on different slices.
void CORVAPLDetectionInlay3::CheckGrazing(CORVAPLInlaySlice& slice, const CORVACloudGrid& grid, float radius,
                                          NormalEstimate& estimate) const
{
    if (!slice.Polyline)
        return;
    // Horizontal direction at right angles to the slice's first two rotation values. For (1, 0) it
    // is (0, 1, 0); a surface normal of (0.1, 0.995, 0) then gives 0.995, above the limit of about
    // 0.643, and the slice is rejected.
    const float h[3] = {-slice.Rotation[1], slice.Rotation[0], 0.0f};
    const std::vector<CORVAPt>& local = slice.Polyline->m_vPoints;
    CORVAPtCloudFunc cloudFunc;
    for (size_t j = 0; j < local.size(); ++j) {
        if (!(local[j].x >= 0.0f))
            continue;
        CORVAPt q;
        // The profile is in the slice's local frame but the grid holds points of the base frame,
        // so each point is moved back before the search.
        cloudFunc.TransformPointInverse(local[j], q, slice.Rotation, slice.Translation);
        const float position[3] = {q.x, q.y, q.z};
        float n[3];
        // A point without a normal neither confirms nor rejects the slice.
        if (estimate.At(grid, position, radius, n) != 0)
            continue;
        // One grazing point is enough. The absolute value is needed because a fitted normal may
        // point to either side.
        if (std::fabs(h[0] * n[0] + h[1] * n[1] + h[2] * n[2]) > GrazingCosine) {
            slice.State = SliceInvalid;
            return;
        }
        // On a raised profile the check ends once the curve has passed its top and dropped below
        // height 0; what lies farther out has no influence on the verdict.
        if (slice.State == SliceRaised && static_cast<int>(j) >= slice.StateIndex && local[j].y < 0.0f)
            return;
    }
}

int CORVAPLDetectionInlay3::ClassifySliceProfile(CORVAPLInlaySlice& slice, CObjPtCloud& cloud)
{
    if (FindProfileTop(slice) != 0 || CheckSectionAngle(slice, cloud) != 0)
        return -1;
    return 0;
}

int CORVAPLDetectionInlay3::ClassifyMeshSliceProfile(CORVAPLInlaySlice& slice, CObjTriMesh& mesh)
{
    if (FindProfileTop(slice) != 0 || CheckSectionAngleOnMesh(slice, mesh) != 0)
        return -1;
    return 0;
}

// Fills one value per profile point. The two end points keep -1 because they lack an arm on one
// side, and so do all points of an invalid slice or of a profile with fewer than three points.
int CORVAPLDetectionInlay3::ComputeProfileAngles(CORVAPLInlaySlice& slice)
{
    const int k = slice.Polyline ? slice.Polyline->GetNumPoints() : 0;
    slice.PointValues.assign(static_cast<size_t>(k), -1.0f);
    if (k <= 2)
        return 0;
    for (int j = 1; j <= k - 2; ++j) {
        if (slice.State == SliceRaised)
            slice.PointValues[static_cast<size_t>(j)] = RaisedProfileAngleAt(*slice.Polyline, j);
        else if (slice.State == SliceFlat)
            slice.PointValues[static_cast<size_t>(j)] = FlatProfileAngleAt(*slice.Polyline, j);
    }
    return 0;
}

float CORVAPLDetectionInlay3::RaisedProfileAngleAt(CObjPtCloud& profile, int index)
{
    // Back slope below 0.5, front slope above 2: no bend of a raised profile.
    return ArmAngle(m_MathCore, profile, index, RaisedArm, 0.5f, 2.0f);
}

// The front arm has to fall at 45 degrees or more, which singles out edges where the profile drops
// away. A level back arm with a front slope of -1.73 passes both limits; one with a front slope of
// -0.5 yields 180.
float CORVAPLDetectionInlay3::FlatProfileAngleAt(CObjPtCloud& profile, int index)
{
    // Back slope below -2, front slope above -1.
    return ArmAngle(m_MathCore, profile, index, FlatArm, -2.0f, -1.0f);
}

// Last index whose distance along the open profile stays within arc, but at least the next point
// even if that is farther away. Points 0.15 apart with an arc of 0.2 give index + 1. If the
// profile ends first, its last point is returned.
int CORVAPLDetectionInlay3::LastIndexWithinArcForward(const CObjPtCloud& profile, int index, float arc)
{
    const std::vector<CORVAPt>& p = profile.m_vPoints;
    const int k = static_cast<int>(p.size());
    float sum = 0.0f;
    for (int i = index + 1; i < k; ++i) {
        const CORVAPt& a = p[static_cast<size_t>(i - 1)];
        const CORVAPt& b = p[static_cast<size_t>(i)];
        sum += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        if (sum > arc)
            return std::max(i - 1, index + 1);
    }
    return k - 1;
}

// Mirror of the forward search towards the start: at least one step back, and index 0 when the
// profile ends within the arc.
int CORVAPLDetectionInlay3::LastIndexWithinArcBackward(const CObjPtCloud& profile, int index, float arc)
{
    const std::vector<CORVAPt>& p = profile.m_vPoints;
    float sum = 0.0f;
    for (int i = index - 1; i >= 0; --i) {
        const CORVAPt& a = p[static_cast<size_t>(i + 1)];
        const CORVAPt& b = p[static_cast<size_t>(i)];
        sum += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        if (sum > arc)
            return std::min(i + 1, index - 1);
    }
    return 0;
}

// The search follows the type. An invalid slice returns -1 and gets no new candidates, which tells
// the caller to skip the move into the base frame.
int CORVAPLDetectionInlay3::FindSliceCandidates(CORVAPLInlaySlice& slice)
{
    if (slice.State == SliceRaised)
        return FindRaisedProfileCandidates(slice);
    if (slice.State == SliceFlat)
        return FindFlatProfileCandidates(slice);
    return -1;
}

namespace {

// Room for the candidates and the labels of a profile of k values.
void StartCandidates(CORVAPLInlaySlice& slice, int k)
{
    // Created even for k = 0, so a slice that has been searched owns a candidate cloud, though
    // perhaps an empty one.
    slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.Candidates->ReservePoints(k);
    slice.CandidateKinds.clear();
    slice.CandidateKinds.reserve(static_cast<size_t>(k));
    slice.PointLabels.assign(static_cast<size_t>(k), 0);
}

// Appends the labelled profile points in index order.
void AppendLabelledPoints(CORVAPLInlaySlice& slice)
{
    const int k = static_cast<int>(slice.PointLabels.size());
    for (int i = 0; i < k; ++i) {
        const int32_t label = slice.PointLabels[static_cast<size_t>(i)];
        // Runs after the minima or corners have been added, so these come first in the cloud and
        // the labelled run points follow. Each point gets its kind in the same step, which keeps
        // the two lists equally long.
        if (label > 0) {
            slice.Candidates->m_vPoints.push_back(slice.Polyline->m_vPoints[static_cast<size_t>(i)]);
            slice.CandidateKinds.push_back(label);
        }
    }
    slice.Candidates->ComputeBoundingBox();
}

}   // namespace

// Walks from the start of the profile up to its top and adds the sharpest point of each run of
// angles in the band. k is the smaller of the two lengths, so neither list is read past its end.
int CORVAPLDetectionInlay3::FindRaisedProfileCandidates(CORVAPLInlaySlice& slice)
{
    const int k = slice.Polyline ? std::min(slice.Polyline->GetNumPoints(), static_cast<int>(slice.PointValues.size()))
                                 : 0;
    StartCandidates(slice, k);
    int counter = 0;
    int start = -1;
    bool stopped = false;
    for (int i = 0; i < k; ++i) {
        if (InBand(slice.PointValues[static_cast<size_t>(i)], RaisedBandHigh)) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0) {
            AddRunMinimum(slice, start, i - 1, counter);
            start = -1;
        }
        // The stop is tested only at points outside the band, so a run across the top is finished
        // first. With the top at 10 and a run from 8 to 12, the run is added at 13 and the walk
        // then ends.
        if (i >= slice.StateIndex) {
            stopped = true;
            break;
        }
    }
    // Closes a run that reaches the last point without one outside the band behind it.
    if (!stopped && start >= 0)
        AddRunMinimum(slice, start, k - 1, counter);
    if (k > 0)
        AppendLabelledPoints(slice);
    return 0;
}

// Walks from the outer end inwards, the opposite way to the raised search, because the order
// decides the labels: the first run met is treated as the main one and those closer to the start
// as further runs.
int CORVAPLDetectionInlay3::FindFlatProfileCandidates(CORVAPLInlaySlice& slice)
{
    const int k = slice.Polyline ? std::min(slice.Polyline->GetNumPoints(), static_cast<int>(slice.PointValues.size()))
                                 : 0;
    StartCandidates(slice, k);
    int counter = 0;
    int end = -1;
    for (int i = k - 1; i >= 0; --i) {
        if (InBand(slice.PointValues[static_cast<size_t>(i)], FlatBandHigh)) {
            if (end < 0)
                end = i;
        } else if (end >= 0) {
            ComputeRunCorner(slice, i + 1, end, counter);
            end = -1;
        }
    }
    if (end >= 0)
        ComputeRunCorner(slice, 0, end, counter);
    if (k > 0)
        AppendLabelledPoints(slice);
    return 0;
}

// Labels the run from start to end, both included, and adds its point of smallest angle. On a tie
// the point nearer the start is taken.
void CORVAPLDetectionInlay3::AddRunMinimum(CORVAPLInlaySlice& slice, int start, int end, int& counter)
{
    int best = start;
    for (int i = start; i <= end; ++i) {
        slice.PointLabels[static_cast<size_t>(i)] = LabelRun;
        if (slice.PointValues[static_cast<size_t>(i)] < slice.PointValues[static_cast<size_t>(best)])
            best = i;
    }
    slice.Candidates->m_vPoints.push_back(slice.Polyline->m_vPoints[static_cast<size_t>(best)]);
    slice.CandidateKinds.push_back(LabelCandidate);
    ++counter;
}

// Rebuilds the edge a rounded bend would have: the segments at both ends of the run are extended
// as lines and their intersection becomes the corner. Where this is not possible the run's middle
// point stands in, so each run yields exactly one candidate here.
void CORVAPLDetectionInlay3::ComputeRunCorner(CORVAPLInlaySlice& slice, int start, int end, int& counter)
{
    const bool nearest = counter == 0;
    const int32_t pointLabel = nearest ? LabelRun : LabelFurtherRun;
    const int32_t candidateLabel = nearest ? LabelCandidate : LabelFurtherCorner;
    ++counter;
    for (int i = start; i <= end; ++i)
        slice.PointLabels[static_cast<size_t>(i)] = pointLabel;
    const std::vector<CORVAPt>& p = slice.Polyline->m_vPoints;
    const int k = static_cast<int>(slice.PointValues.size());
    // These limits keep a - 1 and b + 1 inside the profile, as both segments need a point beyond
    // the run.
    const int a = std::max(start, 1);
    const int b = std::min(end, k - 4);
    const CORVAPt& middle = p[static_cast<size_t>((start + end) / 2)];
    if (a < b) {
        float d1[2] = {p[static_cast<size_t>(a)].x - p[static_cast<size_t>(a - 1)].x,
                       p[static_cast<size_t>(a)].y - p[static_cast<size_t>(a - 1)].y};
        float d2[2] = {p[static_cast<size_t>(b + 1)].x - p[static_cast<size_t>(b)].x,
                       p[static_cast<size_t>(b + 1)].y - p[static_cast<size_t>(b)].y};
        const float l1 = std::hypot(d1[0], d1[1]), l2 = std::hypot(d2[0], d2[1]);
        if (l1 > 0.0f && l2 > 0.0f) {
            d1[0] /= l1;
            d1[1] /= l1;
            d2[0] /= l2;
            d2[1] /= l2;
            // Lines within about 2.6 degrees of parallel meet far away or not at all, so they are
            // not intersected.
            if (std::fabs(d1[0] * d2[0] + d1[1] * d2[1]) < 0.999f) {
                // Mean of the reversed first direction and the second, the same bisector that the
                // angle measurement stores as a point normal.
                float m[3] = {0.5f * (d2[0] - d1[0]), 0.5f * (d2[1] - d1[1]), 0.0f};
                if (m_MathCore.Normalize(m[0], m[1], m[2]) != 0)
                    m[0] = m[1] = m[2] = 0.0f;
                const float p1[2] = {p[static_cast<size_t>(a - 1)].x, p[static_cast<size_t>(a - 1)].y};
                const float p2[2] = {p[static_cast<size_t>(b)].x, p[static_cast<size_t>(b)].y};
                float x[2];
                m_MathCore.IntersectLines2D(p1, d1, p2, d2, x);
                // Lines from (0, 0) along (1, 0) and from (2, -1) along (0, -1) meet at (2, 0).
                // With the middle point at (1.8, -0.2) the distance is 0.28 and the corner is
                // kept; beyond the limit it is discarded.
                if (std::hypot(x[0] - middle.x, x[1] - middle.y) <= CornerLimit) {
                    CORVAPt corner;
                    corner.x = x[0];
                    corner.y = x[1];
                    corner.z = 0.0f;
                    // Snapping uses only a grid that already exists. Without one, or with no
                    // section point in reach, the constructed corner stays with z = 0. The
                    // bisector is set as normal in either case.
                    const CORVACloudGrid* grid = slice.Section ? slice.Section->GetCachedCloudGrid() : nullptr;
                    if (const CORVAPt* snap = grid ? grid->FindNearestPoint(x[0], x[1], 0.0f, SnapRadius) : nullptr) {
                        corner.x = snap->x;
                        corner.y = snap->y;
                        corner.z = snap->z;
                    }
                    corner.nx = m[0];
                    corner.ny = m[1];
                    corner.nz = 0.0f;
                    corner.tag = 0;
                    slice.Candidates->m_vPoints.push_back(corner);
                    slice.CandidateKinds.push_back(candidateLabel);
                    return;
                }
            }
        }
    }
    slice.Candidates->m_vPoints.push_back(middle);
    slice.CandidateKinds.push_back(candidateLabel);
}

float CORVAPLDetectionInlay3::AngleAtProfilePoint(CORVAPLInlaySlice& slice, int i, int j, int k)
{
    const std::vector<CORVAPt>& p = slice.Polyline->m_vPoints;
    const float a[3] = {p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y, p[static_cast<size_t>(i)].z};
    const float v[3] = {p[static_cast<size_t>(j)].x, p[static_cast<size_t>(j)].y, p[static_cast<size_t>(j)].z};
    const float b[3] = {p[static_cast<size_t>(k)].x, p[static_cast<size_t>(k)].y, p[static_cast<size_t>(k)].z};
    return m_MathCore.AngleAtVertex(a, v, b);
}

// Returns -1 for yes and 0 for no. An x part of zero or less is replaced in the caller's array, so
// an upright (0, 0.2) counts as slope 2000 and (0, -0.2) as -2000; callers must not reuse the
// vector as a direction.
int CORVAPLDetectionInlay3::IsSlopeBelow(float* vector, float limit)
{
    if (vector[0] <= 0.0f)
        vector[0] = 0.0001f;
    return vector[1] / vector[0] < limit ? -1 : 0;
}

// Treats the x part in the same way, so a vertical rise lies above any ordinary limit and a
// vertical fall does not.
int CORVAPLDetectionInlay3::IsSlopeAbove(float* vector, float limit)
{
    if (vector[0] <= 0.0f)
        vector[0] = 0.0001f;
    return vector[1] / vector[0] > limit ? -1 : 0;
}

// ---- the stage ------------------------------------------------------------------

namespace {

// Angles, the candidates of the slice's type and the candidates moved into
// the base frame; a flat profile's corners snap onto the section, whose grid
// is made for them.
void AnalyzeTypedSlice(CORVAPLDetectionInlay3& detector, CORVAPLInlaySlice& slice)
{
    if (!slice.Polyline)
        return;
    detector.ComputeProfileAngles(slice);
    // Has to come before the candidate search, which looks only for an existing grid. Raised
    // profiles take their candidates straight from the polyline and need none.
    if (slice.State == CORVAPLDetectionInlay3::SliceFlat && slice.Section)
        slice.Section->GetCloudGrid(CORVAPLDetectionInlay3::GridFactor * slice.Section->GetAveragePointDistance());
    if (detector.FindSliceCandidates(slice) != 0)
        return;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = detector;
    // Source and target are the same cloud: the candidates are moved in place, while section and
    // polyline stay in the slice's local frame. The bounding box is computed again because the
    // points have moved.
    cloudFunc.TransformCloudInverse(*slice.Candidates, *slice.Candidates, slice.Rotation, slice.Translation);
    slice.Candidates->ComputeBoundingBox();
}

}   // namespace

// Takes each slice through profile, direction, top, grazing check and candidates, in that order.
// The profile is turned before the top is sought because the top is stored as an index.
// makeProfile is called from several threads, so it may touch only the slice it is given.
void CORVAPLDetectionInlay3::AnalyzeSliceProfiles(std::vector<CORVAPLInlaySlice>& slices,
                                                  std::vector<LinkedTypeRun>& runs, const CORVACloudGrid* grid,
                                                  float radius,
                                                  const std::function<void(CORVAPLInlaySlice&)>& makeProfile)
{
    const int n = static_cast<int>(slices.size());
    ForEachSlice(
        m_pMonitor, slices,
        [&](CORVAPLInlaySlice& slice, NormalEstimate& estimate) {
            makeProfile(slice);
            if (slice.Polyline)
                OrientSliceProfile(*slice.Polyline);
            FindProfileTop(slice);
            // A missing grid switches the grazing check off, and no slice is then marked invalid
            // by it.
            if (grid)
                CheckGrazing(slice, *grid, radius, estimate);
            if (slice.State != SliceInvalid)
                AnalyzeTypedSlice(*this, slice);
            // The grids served only the steps above; dropping them here keeps their memory from
            // piling up over all slices.
            if (slice.Polyline)
                slice.Polyline->DeleteSearchGrids();
            if (slice.Section)
                slice.Section->DeleteSearchGrids();
        },
        [this, n](int i) { SetProgress(1000 * i / n); });
    // Waits until the loop has settled the state of every slice, and runs on the calling thread
    // alone.
    BridgeInvalidRuns(slices, runs);
}

int CORVAPLDetectionInlay3::AnalyzeCloudSlices(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices,
                                               std::vector<LinkedTypeRun>& runs)
{
    SetStatus("Analysing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analysing slices");
    const int n = static_cast<int>(slices.size());
    const float d = cloud.GetAveragePointDistance();
    // The grid the grazing check's normal estimates search, read by all.
    if (d > 0.0f && n > 0)
        cloud.GetCloudGrid(GridFactor * d);
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    const float radius = NormalRadiusFactor * d;
    // The points are thinned first and then ordered, so the sorting handles fewer points and its
    // result is the final profile.
    AnalyzeSliceProfiles(slices, runs, grid, radius, [&](CORVAPLInlaySlice& slice) {
        SampleSliceProfile(slice, d);
        SortSliceProfile(slice, d);
    });
    stopwatch.Stop();
    SetProgress(0);
    return 0;
}

int CORVAPLDetectionInlay3::AnalyzeMeshSlices(CObjTriMesh& mesh, std::vector<CORVAPLInlaySlice>& slices,
                                              std::vector<LinkedTypeRun>& runs)
{
    SetStatus("Analysing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analysing slices");
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    const int n = static_cast<int>(slices.size());
    const float e = mesh.GetAverageEdgeLength();
    // Filled and gridded here once, ahead of the threads, which then only read the grid; with no
    // slices the work is saved.
    const CORVACloudGrid* grid = n > 0 ? PrepareWorkCloud(mesh) : nullptr;
    const float radius = NormalRadiusFactor * e;
    AnalyzeSliceProfiles(slices, runs, grid, radius, [&](CORVAPLInlaySlice& slice) { ThinSliceProfile(slice, e); });
    stopwatch.Stop();
    SetProgress(0);
    return 0;
}
