// The radial-section run of the inlay detection: alignment on the base
// plane, radial slicing, profiles, slice types and their smoothing.

#include "prepline/detection/CORVAPLDetectionInlay2.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"
#include "prepline/detection/PLSectionGeometry.h"

namespace {

// Height of a profile's top in the slice frame from which the slice is type 1; a lower top makes
// it type 2. The limit itself counts as high.
constexpr float HighProfile = 1.25f;
// cos 30 degrees: a surface normal this close to the plane normal grazes.
constexpr float GrazingCosine = 0.8660254f;
// Slices from which a second thread pays for itself.
constexpr size_t SliceGrain = 8;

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

}   // namespace

CORVAPLDetectionInlay2::CORVAPLDetectionInlay2() = default;
CORVAPLDetectionInlay2::~CORVAPLDetectionInlay2() = default;

// Moves the base point to the origin and turns the base direction onto +z. The radial cutting
// planes can then all pass through the z axis, and y in a slice frame measures height above the
// base point.
void CORVAPLDetectionInlay2::ComputeBaseAlignment(const float* basePoint, const float* baseDirection, float* rotation,
                                                  float* translation) const
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_MathCore.ComputeAlignmentTransform(basePoint, origin, baseDirection, up, rotation, translation, false);
}

// Runs axis search, alignment, radial slicing and slice analysis in that order and returns -1 at
// the first stage that fails. Sections and profiles refer to the aligned cloud, so a caller
// needing positions in the input cloud's frame must undo the alignment.
int CORVAPLDetectionInlay2::AnalyzeCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& aligned,
                                         std::vector<CORVAPLInlaySlice>& slices)
{
    const float d = cloud.GetAveragePointDistance();
    // Written as a negation so that a NaN distance is rejected along with zero and negative ones;
    // the search radius below is a multiple of it.
    if (!(d > 0.0f))
        return -1;
    float point[3], direction[3];
    // Assigns just the CORVABase part, so the helper works with this object's application and
    // monitor while its own members stay as they are.
    static_cast<CORVABase&>(Tools) = *this;
    if (Tools.FindAxisOfCloud(cloud, 10.0f * d, point, direction) != 0)
        return -1;
    float rotation[9], translation[3];
    ComputeBaseAlignment(point, direction, rotation, translation);
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.TransformCloud(cloud, aligned, rotation, translation);
    aligned.ComputeBoundingBox();
    if (SliceRadially(aligned, sliceCount, bandWidth, slices) != 0)
        return -1;
    return PreprocessAndAnalyzeSlices(aligned, slices) == 0 ? 0 : -1;
}

void CORVAPLDetectionInlay2::SetRadialSliceFrame(const float* planeNormal, float* rotation, float* translation)
{
    CORVAPLDetection::SetRadialSliceFrame(planeNormal, rotation, translation);
}

int CORVAPLDetectionInlay2::SliceRadially(CObjPtCloud& aligned, int sliceCount, float bandWidth,
                                          std::vector<CORVAPLInlaySlice>& slices)
{
    // The estimated line cuts its slices the same way: planes through the
    // axis, halves split by the side of the slice direction, the frames of
    // SetRadialSliceFrame.
    CORVAPLEstimationInlay slicer;
    static_cast<CORVABase&>(slicer) = *this;
    return slicer.SliceCloud(aligned, sliceCount, bandWidth, slices);
}

int CORVAPLDetectionInlay2::SampleSliceProfile(CORVAPLInlaySlice& slice, float distance)
{
    slice.Polyline = SampleSectionProfile(*this, *slice.Section, distance);
    return 0;
}

// Needs the Polyline that SampleSliceProfile has set. The sorted copy is oriented before it
// replaces the unsorted one, because StateIndex and the early stop in CheckSectionAngle count from
// the profile's start.
int CORVAPLDetectionInlay2::SortSliceProfile(CORVAPLInlaySlice& slice, float distance)
{
    auto sorted = SortSectionProfile(*this, *slice.Polyline, distance);
    OrientSliceProfile(*sorted);
    slice.Polyline = std::move(sorted);
    return 0;
}

// Makes the profile start at its higher end. Ends of equal height leave the order alone, and the
// size test keeps front() and back() away from an empty profile.
void CORVAPLDetectionInlay2::OrientSliceProfile(CObjPtCloud& profile)
{
    if (profile.GetNumPoints() > 1 && profile.m_vPoints.back().y > profile.m_vPoints.front().y)
        profile.ReverseOrder();
}

// Stores the index and height of the highest point and derives the type from that height. The
// strict comparison keeps the first of equal tops: heights 0.4, 1.3, 1.3 give index 1 and type 1,
// while a top of 1.2 gives type 2.
int CORVAPLDetectionInlay2::FindProfileTop(CORVAPLInlaySlice& slice)
{
    const CObjPtCloud* profile = slice.Polyline.get();
    if (profile == nullptr || profile->GetNumPoints() == 0) {
        // Nothing to measure: the slice takes no part in the analysis.
        slice.StateIndex = 0;
        slice.StateValue = 0.0f;
        slice.State = -1;
        return 0;
    }
    int top = 0;
    for (int i = 1; i < profile->GetNumPoints(); ++i)
        if (profile->m_vPoints[static_cast<size_t>(i)].y > profile->m_vPoints[static_cast<size_t>(top)].y)
            top = i;
    slice.StateIndex = top;
    slice.StateValue = profile->m_vPoints[static_cast<size_t>(top)].y;
    slice.State = slice.StateValue >= HighProfile ? 1 : 2;
    return 0;
}

// Excludes a slice, by State -1, as soon as one profile point lies where the surface runs nearly
// along the cutting plane. Needs State and StateIndex from FindProfileTop. Points whose normal
// cannot be estimated are passed over and do not exclude the slice.
int CORVAPLDetectionInlay2::CheckSectionAngle(CORVAPLInlaySlice& slice, CObjPtCloud& aligned)
{
    if (!slice.Polyline || slice.State == -1)
        return 0;
    if (aligned.m_fAvgPointDistance < 0.0f)
        aligned.ComputeAveragePointDistance();
    const float radius = 5.0f * aligned.m_fAvgPointDistance;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud scratch;
    // The profile is in the slice frame but the normals come from the aligned cloud, so the points
    // go back there first.
    cloudFunc.TransformCloudInverse(*slice.Polyline, scratch, slice.Rotation, slice.Translation);
    // The slice's horizontal x axis turned by 90 degrees about z, which is the normal of the
    // cutting plane. For an x axis of (1, 0, 0) it is (0, 1, 0); a surface normal with y = -0.9
    // then gives 0.9, above 0.866, and the slice is dropped. The absolute value makes the sign of
    // the estimated normal irrelevant.
    const float p[3] = {-slice.Rotation[1], slice.Rotation[0], 0.0f};
    for (int i = 0; i < scratch.GetNumPoints(); ++i) {
        const CORVAPt& q = scratch.m_vPoints[static_cast<size_t>(i)];
        const float position[3] = {q.x, q.y, q.z};
        float m[3];
        if (aligned.EstimateNormalAtPosition(position, radius, m) == 0 &&
            std::fabs(m[0] * p[0] + m[1] * p[1] + m[2] * p[2]) > GrazingCosine) {
            slice.State = -1;
            return 0;
        }
        // A high profile is tested from its start up to and including its top; what follows the
        // top cannot exclude it. A type 2 profile is tested over its full length.
        if (slice.State == 1 && i >= slice.StateIndex)
            break;
    }
    return 0;
}

// Both steps for a single slice. PreprocessAndAnalyzeSlices calls them separately, so that the
// height step can run in parallel and the search in the shared cloud cannot.
int CORVAPLDetectionInlay2::ClassifySliceProfile(CORVAPLInlaySlice& slice, CObjPtCloud& aligned)
{
    FindProfileTop(slice);
    return CheckSectionAngle(slice, aligned);
}

// The slices are prepared and analysed apart from each other: on many
// threads in blocks, with the progress of each block's slices set before it.
// Only the grazing check, which searches the shared aligned cloud, runs
// slice by slice.
void CORVAPLDetectionInlay2::ForEachSlice(std::vector<CORVAPLInlaySlice>& slices,
                                          const std::function<void(CORVAPLInlaySlice&)>& step)
{
    const int n = static_cast<int>(slices.size());
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), SliceGrain);
    // Four slices per thread keep the threads busy between two progress updates, which stay on the
    // calling thread. With 4 threads and 100 slices the blocks are 0-15, 16-31 and so on, the last
    // one holding 96-99. A single thread reports before every slice.
    const int block = threads > 1 ? 4 * threads : 1;
    for (int first = 0; first < n; first += block) {
        const int last = std::min(n, first + block);
        for (int i = first; i < last; ++i)
            SetProgress(m_pApp, i * 1000 / n);
        if (threads > 1) {
            ScopedEchoOff echo(m_pMonitor);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
            for (int i = first; i < last; ++i)
                step(slices[static_cast<size_t>(i)]);
        } else {
            for (int i = first; i < last; ++i)
                step(slices[static_cast<size_t>(i)]);
        }
    }
}

// The first pass gives each slice a profile and a type, the second searches candidates on the
// slices still in use. Smoothing stands between them because it compares neighbouring slices and
// so needs every type settled, including the exclusions of the angle check. The result is 0 even
// when all slices are excluded.
int CORVAPLDetectionInlay2::PreprocessAndAnalyzeSlices(CObjPtCloud& aligned, std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus(m_pApp, "Preprocessing slices...");
    ScopedStopwatch preprocessing(m_pMonitor, "Preprocessing slices");
    const int n = static_cast<int>(slices.size());
    if (aligned.m_fAvgPointDistance < 0.0f)
        aligned.ComputeAveragePointDistance();
    const float d = aligned.m_fAvgPointDistance;
    ForEachSlice(slices, [&](CORVAPLInlaySlice& slice) {
        if (!slice.Section) {
            // This mark is lasting: SmoothSliceTypes retypes only runs of type 1 or 2, so the
            // second pass can rely on a Section wherever State is not -1.
            slice.State = -1;
            return;
        }
        // A band section holds pairs of almost coincident points; its grids
        // take the scan's spacing rather than its own tiny one.
        if (slice.Section->m_fAvgPointDistance < 0.0f && d > 0.0f)
            slice.Section->m_fAvgPointDistance = d;
        SampleSliceProfile(slice, d * SamplingFactor);
        SortSliceProfile(slice, d);
        FindProfileTop(slice);
        // Search grids are released slice by slice, so that they do not pile up over the whole
        // set.
        slice.Polyline->DeleteSearchGrids();
        slice.Section->DeleteSearchGrids();
    });
    // The grid the normal estimates search.
    if (n > 0 && d > 0.0f)
        aligned.GetCloudGrid(3.0f * d);
    for (CORVAPLInlaySlice& slice : slices)
        CheckSectionAngle(slice, aligned);
    SmoothSliceTypes(slices);
    // Stopped by hand because the stopwatch object lives to the end of the function and would
    // otherwise span the second pass too.
    preprocessing.Stop();
    SetProgress(m_pApp, 0);

    SetStatus(m_pApp, "Analyzing slices...");
    ScopedStopwatch analysing(m_pMonitor, "Analyzing slices");
    ForEachSlice(slices, [&](CORVAPLInlaySlice& slice) {
        if (slice.State == -1 || !slice.Polyline)
            return;
        ComputeProfileAngles(slice);
        FindSliceCandidates(slice);
        slice.Section->DeleteSearchGrids();
    });
    analysing.Stop();
    SetProgress(m_pApp, 0);
    SetStatus(m_pApp, "Ready");
    return 0;
}

// Height range over all sections, each in its own slice frame. Slices without a section are
// skipped, and both values are 0 when none has one.
void CORVAPLDetectionInlay2::GetSliceHeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& top,
                                                 float& bottom)
{
    bool any = false;
    top = bottom = 0.0f;
    for (const CORVAPLInlaySlice& slice : slices) {
        if (!slice.Section)
            continue;
        float box[6];
        slice.Section->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // The first section sets both limits whatever its values; compared with the initial 0, a
        // section from 2 to 5 would wrongly report a bottom of 0.
        if (!any || box[3] > top)
            top = box[3];
        if (!any || box[2] < bottom)
            bottom = box[2];
        any = true;
    }
}

// Groups neighbouring slices of equal State into runs, treating the slices as a closed ring. Runs
// next to each other therefore differ in type, also across the seam. No slices give no runs, and a
// uniform ring gives one.
void CORVAPLDetectionInlay2::BuildTypeRuns(const std::vector<CORVAPLInlaySlice>& slices, std::vector<TypeRun>& runs)
{
    runs.clear();
    const int n = static_cast<int>(slices.size());
    int from = 0;
    for (int i = 1; i <= n; ++i) {
        if (i < n && slices[static_cast<size_t>(i)].State == slices[static_cast<size_t>(from)].State)
            continue;
        const TypeRun run{from, i - 1, i - from, slices[static_cast<size_t>(from)].State};
        // The step i == n closes the last run, which joins the first if their types match. States
        // 1 1 2 2 1 give a first run with From 4, To 1 and Count 3, so a run over the seam has
        // From greater than To and must be walked by Count.
        if (i == n && !runs.empty() && runs.front().Type == run.Type) {
            runs.front().From = run.From;
            runs.front().Count += run.Count;
        } else {
            runs.push_back(run);
        }
        from = i;
    }
}

void CORVAPLDetectionInlay2::LogTypeRuns(const std::vector<TypeRun>& runs) const
{
    if (m_pMonitor == nullptr)
        return;
    for (size_t r = 0; r < runs.size(); ++r)
        m_pMonitor->LogFormat("%d: From %d to %d (num %d) type %d\n", static_cast<int>(r), runs[r].From, runs[r].To,
                              runs[r].Count, runs[r].Type);
}

// Settles type 2 runs by their neighbours on the ring. Between two type 1 runs they become type 1;
// between a type 1 and an excluded run it is the type 1 neighbour that becomes type 2. States 1 1
// 2 -1 thus end as 2 2 2 -1.
int CORVAPLDetectionInlay2::SmoothSliceTypes(std::vector<CORVAPLInlaySlice>& slices)
{
    std::vector<TypeRun> runs;
    BuildTypeRuns(slices, runs);
    LogTypeRuns(runs);
    const int count = static_cast<int>(runs.size());
    if (count < 2)
        return 0;
    const int n = static_cast<int>(slices.size());
    const auto retype = [&](const TypeRun& run, int type) {
        // The modulo carries a run over the seam: From 4 and Count 3 among 5 slices reach 4, 0 and
        // 1.
        for (int j = 0; j < run.Count; ++j)
            slices[static_cast<size_t>((run.From + j) % n)].State = type;
    };
    // Decisions read the types recorded in runs, which retype leaves unchanged. A type 2 run can
    // only turn into 1 and a type 1 run only into 2, so the order of the loop does not affect the
    // result.
    for (int r = 0; r < count; ++r) {
        const TypeRun& run = runs[static_cast<size_t>(r)];
        if (run.Type != 2)
            continue;
        // With just two runs, previous and next are the same run, so a type 2 run facing a single
        // type 1 run becomes type 1.
        const TypeRun& previous = runs[static_cast<size_t>((r + count - 1) % count)];
        const TypeRun& next = runs[static_cast<size_t>((r + 1) % count)];
        if (previous.Type == 1 && next.Type == 1)
            retype(run, 1);
        else if (previous.Type == 1 && next.Type == -1)
            retype(previous, 2);
        else if (previous.Type == -1 && next.Type == 1)
            retype(next, 2);
    }
    return 0;
}
