// The patch stitcher's run and its steps; the command is in
// CORVAStitchPatches2_Command.cpp.

#include "mesh/repair/CORVAStitchPatches2.h"

#include <omp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Largest angle between neighbouring triangles that the mesher accepts (120°).
constexpr float MeshingMaxAngle = 2.0943952f;
// Weights are integers in the point tags, scaled so that 1000 is full weight.
constexpr int32_t FullWeight = 1000;
// S's points carry normals: the local-plane projection takes them as they are.
constexpr int32_t NormalPresentTag = 8;

// Marks of the trimming.
constexpr int8_t Unmarked = 0;
// Points with this mark keep the weight they came with.
constexpr int8_t ReachesBorder = 1;   // kept
constexpr int8_t Detached = 2;        // trimmed away
constexpr int8_t NearInner = 3;       // kept with its weight scaled

// Below this many outer-curve points the trimming's seed loop runs on one thread.
constexpr int ParallelSeedThreshold = 64;

// Below this many points the ray marking runs on one thread.
constexpr int ParallelRayThreshold = 256;

// Every cloud of the run is searched through a grid of cells of 3 x its
// average point distance, built once and cached on the cloud.
CORVACloudGrid* CloudGrid(CObjPtCloud& cloud) { return cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance()); }

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Step times: each End logs the time since the last one under its label
// and starts the next step's stopwatch.
class StageClock {
public:
    // The list is held by reference and must outlive the clock. It is emptied here so that a
    // repeated run does not append to old times.
    StageClock(CORVAMonitor* monitor, std::vector<CORVAStitchPatches2::StageTime>& times)
        : m_pMonitor(monitor), m_times(times)
    {
        m_times.clear();
        if (m_pMonitor) {
            m_nWhole = m_pMonitor->StartTimer();
            m_nStep = m_pMonitor->StartTimer();
        }
    }
    void End(const char* label)
    {
        // Measured apart from the monitor's timers, so the stage times are recorded even when
        // there is no monitor.
        const auto now = std::chrono::steady_clock::now();
        m_times.push_back({label, std::chrono::duration<double>(now - m_step).count()});
        m_step = now;
        if (m_pMonitor) {
            m_pMonitor->StopTimer(m_nStep, label);
            m_nStep = m_pMonitor->StartTimer();
        }
    }
    void Whole(const char* label)
    {
        if (m_pMonitor)
            m_pMonitor->StopTimer(m_nWhole, label);
    }

private:
    CORVAMonitor* m_pMonitor;
    std::vector<CORVAStitchPatches2::StageTime>& m_times;
    int m_nWhole = 0, m_nStep = 0;
    std::chrono::steady_clock::time_point m_step = std::chrono::steady_clock::now();
};

// The out-of-core module's split limit at 0 for one call, restored on every
// path out.
class ScopedSplitLimit {
public:
    // The old value is saved in the initialiser list, before the body overwrites it.
    ScopedSplitLimit(CORVASettings::WUSettings& settings, int value)
        : m_settings(settings), m_nPrevious(settings.m_nSplitLimit)
    {
        m_settings.m_nSplitLimit = value;
    }
    ~ScopedSplitLimit() { m_settings.m_nSplitLimit = m_nPrevious; }
    ScopedSplitLimit(const ScopedSplitLimit&) = delete;
    ScopedSplitLimit& operator=(const ScopedSplitLimit&) = delete;

private:
    CORVASettings::WUSettings& m_settings;
    int m_nPrevious;
};

}   // namespace

CORVAStitchPatches2::CORVAStitchPatches2() {}

CORVAStitchPatches2::~CORVAStitchPatches2() {}

// A cancelled run leaves through an exception here, not through the -1 of a failed step.
void CORVAStitchPatches2::Progress(int permille) { ThrowIfCancelled(m_pApp, permille); }

// Cuts the mesh back around its opening, trims the matched patches to the part that connects with
// the new border, merges both into one weighted cloud and meshes that. Two border curves steer it:
// the inner one comes from the uncut mesh, the outer one from the cut mesh. The caller's patches
// are not moved, as the matching works on copies.
int CORVAStitchPatches2::StitchPatches(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& patches, float overlapRadius,
                                       float meshingFactor, CObjTriMesh& out)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const auto fail = [app] {
        if (app)
            app->SetProgress(0);
        return -1;
    };
    StageClock clock(m_pMonitor, m_vStageTimes);

    // 1. The sample distance: the patches' mean spacing.
    if (patches.empty() || !orvena::mesh::CheckOutOfCoreMerging())
        return fail();
    // The steps take both values from the members, so they must be set before the first step is
    // called.
    m_fOverlapRadius = overlapRadius;
    m_fMeshingFactor = meshingFactor;
    Progress(50);
    double spacing = 0.0;
    for (CObjPtCloud* patch : patches) {
        // A patch without a spacing (fewer than two points) has nothing to stitch.
        if (!patch || patch->GetNumPoints() < 2)
            return fail();
        // A negative spacing means that it has not been computed yet. It is then stored on the
        // caller's patch.
        if (patch->m_fAvgPointDistance < 0.0f) {
            patch->ComputeBoundingBox();
            patch->ComputeAveragePointDistance();
        }
        spacing += patch->m_fAvgPointDistance;
    }
    // Every patch counts equally, however many points it has: spacings of 0.1 and 0.3 give 0.2.
    m_fSampleDistance = static_cast<float>(spacing / static_cast<double>(patches.size()));

    // 2. Samples of the mesh.
    mesh.EnsureMeshEdges();
    CObjPtCloud samples;
    if (CORVAMeshFunc().SampleMeshToCloud(mesh, m_fSampleDistance, samples) != 0)
        return fail();
    samples.ComputeBoundingBox();
    Progress(100);
    clock.End("Edges + mesh sampling");

    // 3. The patches matched onto the samples.
    std::vector<CObjPtCloud> copies;
    if (MatchPatchesToMesh(samples, patches, copies) != 0)
        return fail();
    Progress(150);
    clock.End("Matching");

    // 4. The grids of the samples and of the copies, one cloud per task.
    {
        // Each task builds the grid of a different cloud, so no lock is needed. With the grids in
        // place, the later searches need not build them.
        std::vector<CObjPtCloud*> clouds{&samples};
        for (CObjPtCloud& copy : copies)
            clouds.push_back(&copy);
        std::atomic<int> status{0};
        const int n = static_cast<int>(clouds.size());
#pragma omp parallel for schedule(dynamic, 1) if (n > 1)
        for (int c = 0; c < n; ++c) {
            // An OpenMP loop cannot be left early; after a failure the remaining iterations just
            // run through empty.
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                if (!CloudGrid(*clouds[c]))
                    status.store(-1, std::memory_order_relaxed);
            } catch (...) {
                // An exception must not leave a parallel region, as that would end the program. It
                // is turned into a status that is read after the loop.
                status.store(-1, std::memory_order_relaxed);
            }
        }
        if (status.load() != 0)
            return fail();
    }
    Progress(200);
    clock.End("Cloud grids");

    // 5. - 8. The inner curve, the cut, the outer curve.
    CObjPtCloud inner;
    // Runs on the uncut mesh, whose border is the original opening. The uncovered border is not
    // needed at this point.
    CollectBorderNearPatches(mesh, copies, inner, nullptr);
    Progress(250);
    clock.End("Inner transition curve");

    CObjPtCloud stripSamples;
    CObjTriMesh kept, strip;
    if (CutMeshAtCurve(mesh, inner, stripSamples, kept, strip) != 0)
        return fail();
    Progress(300);
    clock.End("Segmenting mesh");

    // The second border search walks edge neighbours, and the cut has created new border edges.
    kept.RebuildMeshEdges();
    Progress(350);
    clock.End("Edges for segmented mesh");

    CObjPtCloud outer, unmatched;
    // The same search on the cut mesh yields the new border. Vertices that no patch reaches go to
    // unmatched, which the mesher later receives as the border to leave open.
    CollectBorderNearPatches(kept, copies, outer, &unmatched);
    Progress(450);
    clock.End("Outer transition curve");

    // 9. Each copy trimmed to what reaches the outer curve.
    for (int i = 0; i < static_cast<int>(copies.size()); ++i)
        if (TrimPatch(i, copies[i], inner, outer, samples) != 0)
            return fail();
    Progress(450);
    clock.End("Segmenting patches");
    clock.Whole("Current total runtime");

    // 10. - 11. One weighted cloud, its transition on the mesh's surface.
    CObjPtCloud merged;
    if (MergePatchesWithCutPart(stripSamples, copies, merged) != 0)
        return fail();
    Progress(500);
    clock.End("Post matching");

    // Must come after the merge, which creates the points it moves, and before the meshing, whose
    // radius depends on their final spacing.
    PullTransitionOntoMesh(merged, samples, outer);
    clock.End("Smoothing transition");

    // 12. The cut mesh grown over the merged cloud into its opening.
    CORVAMeshing mesher;
    mesher.m_pApp = m_pApp;
    mesher.m_bUseNormals = 1;
    mesher.m_nProgressLow = 500;
    mesher.m_nProgressHigh = 1000;
    // A spacing of 0.1 and a factor of 3 give a radius of 0.3.
    const float radius = merged.GetAveragePointDistance() * m_fMeshingFactor;
    if (mesher.PatchMeshWithCloud(kept, merged, 0, unmatched, radius, MeshingMaxAngle, out) != 0)
        return fail();
    clock.End("Meshing");
    clock.Whole("Total stitching");
    return 0;
}

// Works on copies, so the caller's patches keep their positions. They may come back moved, which
// is why everything cached about position is rebuilt at the end.
int CORVAStitchPatches2::MatchPatchesToMesh(CObjPtCloud& samples, const std::vector<CObjPtCloud*>& patches,
                                            std::vector<CObjPtCloud>& copies)
{
    copies.clear();
    copies.reserve(patches.size());
    for (CObjPtCloud* patch : patches)
        copies.push_back(*patch);
    // Pointers are taken only once all the copies are in the vector. Adding another copy later
    // could move them and leave the list dangling.
    std::vector<CObjPtCloud*> list{&samples};
    for (CObjPtCloud& copy : copies)
        list.push_back(&copy);
    int result = 0;
    {
        // The block ends before the result is tested, so logging is back on along the failure path
        // too.
        ScopedLoggingOff quiet(m_pMonitor);
        result = orvena::mesh::ExecuteOutOfCoreMatching(list);
    }
    if (result != 0)
        return -1;
    // The matching moved the copies: their boxes and grids follow the points.
    for (CObjPtCloud& copy : copies) {
        copy.DeleteSearchGrids();
        copy.ComputeBoundingBox();
    }
    samples.DeleteSearchGrids();
    samples.ComputeBoundingBox();
    return 0;
}

// Sorts each border vertex by whether a point of any copy lies within the overlap radius: covered
// ones go to near, the others to far, if the caller passed one.
void CORVAStitchPatches2::CollectBorderNearPatches(CObjTriMesh& mesh, std::vector<CObjPtCloud>& copies,
                                                   CObjPtCloud& near, CObjPtCloud* far)
{
    mesh.EnsureMeshEdges();
    std::vector<CORVACloudGrid*> grids;
    for (CObjPtCloud& copy : copies)
        grids.push_back(CloudGrid(copy));
    // A border vertex normally belongs to two border edges. The flag keeps it from being searched
    // for and added twice.
    std::vector<uint8_t> taken(mesh.m_vPoints.size(), 0);
    const int nTriangles = mesh.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            // An edge with a triangle on its other side is not border, so only the two ends of
            // open edges are looked at.
            if (mesh.GetEdgeNeighbour(&tri, k, slot))
                continue;
            for (const int32_t v : {tri.Corner(k), tri.Corner((k + 1) % 3)}) {
                if (taken[v])
                    continue;
                taken[v] = 1;
                const CORVAPt& vertex = mesh.m_vPoints[v];
                bool covered = false;
                for (const CORVACloudGrid* grid : grids)
                    if (grid && grid->FindNearestPoint(vertex.x, vertex.y, vertex.z, m_fOverlapRadius)) {
                        covered = true;
                        break;
                    }
                if (covered)
                    near.AddPoint(vertex);
                else if (far)
                    far->AddPoint(vertex);
            }
        }
    }
    near.ComputeBoundingBox();
    if (far)
        far->ComputeBoundingBox();
}

// Divides the mesh in two: kept is the mesh without the triangles near the inner curve, strip is
// those triangles. The strip survives only as weighted samples, to be merged with the patch. The
// input mesh's triangle tags serve as scratch space meanwhile.
int CORVAStitchPatches2::CutMeshAtCurve(CObjTriMesh& mesh, CObjPtCloud& inner, CObjPtCloud& stripSamples,
                                        CObjTriMesh& kept, CObjTriMesh& strip)
{
    // 1. - 2. The vertices within the overlap radius of the inner curve.
    CObjPtCloud vertices;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, vertices);
    // The points are mesh vertices, so the cell size follows the mean edge length rather than a
    // cloud spacing.
    CORVACloudGrid* vertexGrid = vertices.GetCloudGrid(3.0f * mesh.GetAverageEdgeLength());
    if (!vertexGrid)
        return -1;
    std::vector<uint8_t> marked(vertices.m_vPoints.size(), 0);
    std::vector<CORVAPt*> found;
    for (const CORVAPt& p : inner.m_vPoints) {
        found.clear();
        vertexGrid->GetPointsInRadius(p.x, p.y, p.z, found, m_fOverlapRadius);
        // The pointer offset gives the index in the vertex cloud, which is then used with the
        // triangles' corner indices. This relies on the cloud holding the mesh's vertices in the
        // same order.
        for (const CORVAPt* q : found)
            marked[q - vertices.m_vPoints.data()] = 1;
    }

    // 3. - 4. Their triangles cut away; the mesh keeps its own tags.
    std::vector<int32_t> savedTags;
    // Saved by position, so the mesh's triangles must not be reordered or removed before the tags
    // are put back.
    savedTags.reserve(mesh.m_vTriangles.size());
    std::vector<CORVAMeshTri*> cut;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        savedTags.push_back(tri.tag);
        tri.tag = 0;
        // One corner in reach is enough, so the cut follows whole triangles and its edge can lie
        // beyond the overlap radius.
        if (marked[tri.i0] || marked[tri.i1] || marked[tri.i2]) {
            tri.tag = -1;
            cut.push_back(&tri);
        }
    }
    // Leaves out the triangles tagged -1. It has to run before the saved tags return, as they
    // would hide the selection.
    mesh.CopyWithoutDeletedTriangles(kept);
    mesh.ExtractSubMesh(cut, strip);
    for (size_t t = 0; t < savedTags.size(); ++t)
        mesh.m_vTriangles[t].tag = savedTags[t];
    kept.ComputeBoundingBox();
    strip.ComputeBoundingBox();

    // 5. Samples of the strip, weighted by their distance from the inner curve.
    if (CORVAMeshFunc().SampleMeshToCloud(strip, m_fSampleDistance, stripSamples) != 0)
        return -1;
    stripSamples.ComputeBoundingBox();
    const CORVACloudGrid* innerGrid = CloudGrid(inner);
    for (CORVAPt& p : stripSamples.m_vPoints) {
        const CORVAPt* nearest = innerGrid ? innerGrid->FindNearestPoint(p.x, p.y, p.z, m_fOverlapRadius) : nullptr;
        // With a radius of 0.5, a sample 0.125 from the curve gets 250. The weight grows from 0 on
        // the curve to 1000 at the radius and stays there beyond it.
        p.tag = nearest ? static_cast<int32_t>(Distance(p, *nearest) * FullWeight / m_fOverlapRadius) : FullWeight;
    }
    return 0;
}

// Keeps the points of the copy that connect with the outer curve. Points near that curve are the
// seeds, and growth over short gaps adds what hangs together with them. Islands of stray points
// are never reached and drop out. The copy is replaced only at the end, so a failure before that
// leaves its points as they were.
int CORVAStitchPatches2::TrimPatch(int /*index*/, CObjPtCloud& copy, CObjPtCloud& inner, CObjPtCloud& outer,
                                   CObjPtCloud& /*samples*/)
{
    const float r = m_fOverlapRadius;
    const CORVACloudGrid* innerGrid = CloudGrid(inner);
    const CORVACloudGrid* copyGrid = CloudGrid(copy);
    if (!innerGrid || !copyGrid)
        return -1;
    std::vector<CORVAPt>& points = copy.m_vPoints;
    // The searches return pointers into this array, and subtracting base turns them into indices.
    // The array must not change size until the trimming is done.
    const CORVAPt* base = points.data();
    // Threads read and write the marks unlocked: relaxed atomics, and each
    // mark leaves 0 once (the first thread to claim a point marks it; any
    // other finds the same outcome and leaves it).
    std::vector<std::atomic<int8_t>> marks(points.size());
    for (auto& mark : marks)
        mark.store(Unmarked, std::memory_order_relaxed);
    std::vector<int32_t> seeds;

    // 2. Copy points near the outer curve: near the inner one too (3), else 1.
    // Both seed the growth: the band of 3s lies between the outer curve and
    // the opening, so growing from the 1s alone would cut off the part of
    // the patch that covers the opening.
    const int nOuter = outer.GetNumPoints();
    std::atomic<int> status{0};
#pragma omp parallel if (nOuter >= ParallelSeedThreshold)
    {
        // Each thread has its own result buffer and seed list, so only the joining of the lists
        // needs the critical section.
        std::vector<CORVAPt*> found;
        std::vector<int32_t> mySeeds;
#pragma omp for schedule(dynamic, 64)
        for (int o = 0; o < nOuter; ++o) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const CORVAPt& q = outer.m_vPoints[o];
                found.clear();
                copyGrid->GetPointsInRadius(q.x, q.y, q.z, found, r);
                for (const CORVAPt* p : found) {
                    const size_t i = static_cast<size_t>(p - base);
                    if (marks[i].load(std::memory_order_relaxed) != Unmarked)
                        continue;
                    // Depends on nothing but the point's position, so threads that meet at one
                    // point agree on its mark.
                    const int8_t outcome = innerGrid->FindNearestPoint(p->x, p->y, p->z, r) ? NearInner : ReachesBorder;
                    int8_t expected = Unmarked;
                    // Only the thread that changes the mark adds the seed, so a point found from
                    // several curve points is seeded once.
                    if (marks[i].compare_exchange_strong(expected, outcome, std::memory_order_relaxed))
                        mySeeds.push_back(static_cast<int32_t>(i));
                }
            } catch (...) {
                status.store(-1, std::memory_order_relaxed);
            }
        }
#pragma omp critical(StitchPatchSeeds)
        seeds.insert(seeds.end(), mySeeds.begin(), mySeeds.end());
    }
    if (status.load() != 0)
        return -1;

    // 3. Region growing from the seeds within twice the copy's spacing; the
    // points it reaches get 1.
    const float step = 2.0f * copy.GetAveragePointDistance();
    std::vector<CORVAPt*> found;
    // The loop ends because a point is pushed only when it leaves the unmarked state, which
    // happens at most once.
    while (!seeds.empty()) {
        // The reference goes to the point array, not to the seed list, so it stays valid after the
        // pop and the pushes below.
        const CORVAPt& p = points[seeds.back()];
        seeds.pop_back();
        found.clear();
        copyGrid->GetPointsInRadius(p.x, p.y, p.z, found, step);
        for (const CORVAPt* q : found) {
            const size_t i = static_cast<size_t>(q - base);
            if (marks[i].load(std::memory_order_relaxed) == Unmarked) {
                marks[i].store(ReachesBorder, std::memory_order_relaxed);
                seeds.push_back(static_cast<int32_t>(i));
            }
        }
    }

    // 4. The rest is cut off; O's grid serves the transition.
    CloudGrid(outer);

    // 5. The copy rebuilt without the detached points.
    std::vector<CORVAPt> keptPoints;
    keptPoints.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const int8_t mark = marks[i].load(std::memory_order_relaxed);
        // Unmarked here means that the growth never arrived.
        if (mark == Unmarked || mark == Detached)
            continue;
        CORVAPt p = points[i];
        if (mark == NearInner) {
            // Scales the weight the point already has by its distance to the inner curve: tag 800,
            // distance 0.125 and radius 0.5 give 200.
            if (const CORVAPt* nearest = innerGrid->FindNearestPoint(p.x, p.y, p.z, r))
                p.tag = static_cast<int32_t>(static_cast<float>(p.tag) * Distance(p, *nearest) / r);
        }
        keptPoints.push_back(p);
    }
    // The grid refers to the old points and has to go before they are swapped out. copyGrid and
    // base must not be used from here on.
    copy.DeleteSearchGrids();
    copy.m_vPoints.swap(keptPoints);
    // The negative spacing forces a new computation. The old value would describe the cloud before
    // the trimming.
    copy.m_fAvgPointDistance = -1.0f;
    copy.m_bCenterValid = 0;
    copy.ComputeBoundingBox();
    return 0;
}

// Joins the strip samples and the trimmed copies, whose tags carry the weights set by the earlier
// steps, into one cloud.
int CORVAStitchPatches2::MergePatchesWithCutPart(CObjPtCloud& stripSamples, std::vector<CObjPtCloud>& copies,
                                                 CObjPtCloud& merged)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CORVASettings::WUSettings& settings = app->m_Settings.m_WU;
    std::vector<CObjPtCloud*> list{&stripSamples};
    for (CObjPtCloud& copy : copies)
        list.push_back(&copy);
    int result = 0;
    {
        // The settings belong to the application and not to this run, so the changed limit must
        // not outlast the call. The block restores it and the logging before the result is tested.
        ScopedSplitLimit splitLimit(settings, 0);
        ScopedLoggingOff quiet(m_pMonitor);
        result = orvena::mesh::MergeFilterSampleOutOfCore(list, merged, settings.m_fMergeRad / 1.1f,
                                                          settings.m_nSmoothVal);
    }
    if (result != 0)
        return -1;
    merged.DeleteSearchGrids();
    merged.ComputeBoundingBox();
    return 0;
}

// Draws the merged points near the outer curve onto the surface of the mesh samples, so that the
// cloud meets the cut mesh without a step. The pull fades with the distance from the curve.
void CORVAStitchPatches2::PullTransitionOntoMesh(CObjPtCloud& merged, CObjPtCloud& samples, CObjPtCloud& outer)
{
    // Sets the scale of the projection's radii below: they follow the spacing of the samples, not
    // that of the merged cloud.
    const float a = samples.GetAveragePointDistance();
    for (CORVAPt& p : samples.m_vPoints)
        p.tag = NormalPresentTag;
    CloudGrid(samples);
    const CORVACloudGrid* outerGrid = CloudGrid(outer);
    for (CORVAPt& p : merged.m_vPoints) {
        const CORVAPt* nearest = outerGrid ? outerGrid->FindNearestPoint(p.x, p.y, p.z, m_fOverlapRadius) : nullptr;
        // Points out of the curve's reach keep the position the merge gave them.
        if (!nearest)
            continue;
        // 0 on the curve and 1 at the overlap radius. At 0.125 with a radius of 0.5, l is 0.25 and
        // the point ends up at three quarters projection and one quarter old position. At the
        // radius nothing moves, so there is no jump to the untouched points.
        const float l = Distance(p, *nearest) / m_fOverlapRadius;
        float projected[3], distance = 0.0f;
        // Where no local plane can be fitted, the point stays where it is.
        if (samples.ProjectOntoLocalPlane(&p.x, 2.0f * a, 3.5f * a, 2.0f * a, projected, &distance) != 0)
            continue;
        p.x = (1.0f - l) * projected[0] + l * p.x;
        p.y = (1.0f - l) * projected[1] + l * p.y;
        p.z = (1.0f - l) * projected[2] + l * p.z;
    }
    // The points have moved, so the grid, spacing and centre are outdated. The meshing radius is
    // taken from the new spacing.
    merged.DeleteSearchGrids();
    merged.m_fAvgPointDistance = -1.0f;
    merged.m_bCenterValid = 0;
    merged.ComputeBoundingBox();
}

// Shoots one ray along the normal and one against it, because the point may lie on either side of
// the surface.
bool CORVAStitchPatches2::HitsMeshNearby(const CORVAMeshGrid& grid, const CORVAPt& p)
{
    const float start[3] = {p.x, p.y, p.z};
    for (const float sign : {1.0f, -1.0f}) {
        const float dir[3] = {sign * p.nx, sign * p.ny, sign * p.nz};
        // Reset for each ray, so a hit of the first direction cannot be mistaken for one of the
        // second.
        int triangle = -1;
        float hit[3];
        const float d = grid.IntersectRay(start, dir, triangle, hit, nullptr);
        // The index tells a hit from a miss; the distance must also be below the threshold, so a
        // far wall of the mesh does not count.
        if (triangle >= 0 && d >= 0.0f && d < RayHitThreshold)
            return true;
    }
    return false;
}

// The threads share the grid for reading, and each writes only its own element of marks, so no
// lock is needed. After -1 the marks are incomplete and must not be used.
int CORVAStitchPatches2::MarkPointsOverMesh(const CORVAMeshGrid& grid, const CObjPtCloud& cloud,
                                            std::vector<int8_t>& marks)
{
    const int n = cloud.GetNumPoints();
    // Every point starts as not over the mesh, so only hits have to be written.
    marks.assign(static_cast<size_t>(n), 1);
    std::atomic<int> status{0};
#pragma omp parallel for schedule(dynamic, 256) if (n >= ParallelRayThreshold)
    for (int i = 0; i < n; ++i) {
        if (status.load(std::memory_order_relaxed) != 0)
            continue;
        try {
            if (HitsMeshNearby(grid, cloud.m_vPoints[i]))
                marks[i] = 2;
        } catch (...) {
            status.store(-1, std::memory_order_relaxed);
        }
    }
    return status.load() != 0 ? -1 : 0;
}

// Finds the border vertices that the cloud does not reach. The mesh's point tags are overwritten:
// afterwards 1 stands for border and 0 for the rest.
void CORVAStitchPatches2::CollectBorderFarFromCloud(CObjTriMesh& mesh, CObjPtCloud& cloud, float meshingFactor,
                                                    CObjPtCloud& out)
{
    mesh.EnsureMeshEdges();
    // Old tags must go first, because a leftover 1 would make the loop below skip that vertex as
    // already handled.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    const float radius = cloud.GetNumPoints() > 0 ? cloud.GetAveragePointDistance() * meshingFactor : 0.0f;
    // Without points there is no grid, and then every border vertex counts as far.
    const CORVACloudGrid* grid = cloud.GetNumPoints() > 0 ? CloudGrid(cloud) : nullptr;
    const int nTriangles = mesh.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            if (mesh.GetEdgeNeighbour(&tri, k, slot))
                continue;
            for (const int32_t v : {tri.Corner(k), tri.Corner((k + 1) % 3)}) {
                CORVAPt& vertex = mesh.m_vPoints[v];
                if (vertex.tag == 1)
                    continue;
                // Set before the search, so the next border edge that shares this vertex passes
                // over it, whether it was far or not.
                vertex.tag = 1;
                if (!grid || !grid->FindNearestPoint(vertex.x, vertex.y, vertex.z, radius))
                    out.AddPoint(vertex);
            }
        }
    }
    out.ComputeBoundingBox();
}

// An overlap radius of 0.5 asks for a point within 0.25. The cloud is not const because the search
// fetches its grid through a non-const call.
bool CORVAStitchPatches2::HasPointWithinHalfOverlap(CObjPtCloud& cloud, const float* position) const
{
    // An empty cloud has no spacing from which a grid could be sized.
    if (cloud.GetNumPoints() == 0)
        return false;
    const CORVACloudGrid* grid = CloudGrid(cloud);
    return grid && grid->FindNearestPoint(position[0], position[1], position[2], 0.5f * m_fOverlapRadius);
}
