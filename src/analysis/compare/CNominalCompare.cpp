/*
 * Computes, for each point of the measured objects, its distance to the nominal objects within the
 * search radius, and gathers statistics on the way. ComputeDistances sorts the nominal objects by
 * kind, reduces meshes and clouds to one of each with a search grid, and then runs the measured
 * objects through them one by one. Each pass fills the shared buffer m_vPairValues on several
 * threads, with NaN for no value, and MergeEntries folds it into the object's distance list on one
 * thread. Because of that shared buffer the passes must follow one another. Grids, border marks
 * and point tags have to be ready before the first pass.
 */
#include "analysis/compare/CNominalCompare.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// These numbers decide which static_cast is applied to an object, without a run-time check, so
// each must match what GetKind returns for that class.
constexpr int KindCloud = 1;
constexpr int KindMesh = 2;
constexpr int KindCylinder = 3;
constexpr int KindPlane = 4;
constexpr int KindSphere = 7;
constexpr int KindQuadric = 13;
constexpr int KindIndexedCloud = 17;

// Cloud point tags: 7 normal not yet estimated, 8 estimated. While the
// projection runs a thread that estimates a point's normal holds it at
// TagClaimed; a point whose estimate failed is held at TagFailed and goes
// back to 7 afterwards, as a failed estimate leaves it.
constexpr int32_t TagNotEstimated = 7;
constexpr int32_t TagEstimated = 8;
constexpr int32_t TagClaimed = -8;
constexpr int32_t TagFailed = -7;
// With fewer neighbours than this no plane is fitted and the nominal point has no normal.
constexpr size_t MinNormalNeighbours = 5;

// Nearest-element queries cost microseconds: a second thread pays from a
// few hundred points on.
constexpr size_t ProjectionGrain = 256;
// The distance to a primitive is a short formula without a search, so it takes many more points
// before a second thread pays.
constexpr size_t PrimitiveGrain = 16384;
// Points a thread takes at a time; progress counts them.
constexpr int64_t Batch = 1024;

// Marks "no value" inside the per-pass buffer only. The distance lists use UndefinedValue instead,
// and MergeEntries keeps NaN out of them.
constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();

// Both ends are included, and NaN fails both comparisons.
bool InRange(float d, float radius) { return d >= -radius && d <= radius; }

std::string Format(const char* format, double a)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

std::string Format(const char* format, int a, int b)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Decides the length of a measured object's distance list; a kind without points gets 0 and
// therefore an empty list.
int PointCountOf(const CORVAObject& object)
{
    switch (object.GetKind()) {
    case KindIndexedCloud:
        return static_cast<const CObjPointCloud&>(object).GetNumPoints();
    case KindCloud:
        return static_cast<const CObjPtCloud&>(object).GetNumPoints();
    case KindMesh:
        return static_cast<const CObjTriMesh&>(object).GetNumPoints();
    default:
        return 0;
    }
}

// Runs body(i, thread) for i = 0 .. n - 1 on `threads` threads, in batches
// taken in turn; each i writes only its own results. Thread 0 reports the
// points done in per mille when `app` is given. An exception in a body is
// raised again after the loop.
template <class Body>
void ParallelPoints(int64_t n, int threads, CORVAApp* app, Body body)
{
    // Two counters, because a batch is handed out before its work is done: one gives out work, the
    // other feeds the progress bar.
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    std::atomic<bool> failed{false};
#pragma omp parallel num_threads(threads)
    {
        const int thread = omp_get_thread_num();
        for (;;) {
            // Each call reserves the next 1024 points for one thread. With n = 2500 the batches
            // start at 0, 1024 and 2048, the last ending at 2500; later calls get 3072 or more and
            // leave the loop.
            const int64_t first = next.fetch_add(Batch, std::memory_order_relaxed);
            // After a failure the other threads finish the batch they hold and take no new one.
            if (first >= n || failed.load(std::memory_order_relaxed))
                break;
            const int64_t last = std::min(n, first + Batch);
            // An exception must not leave an OpenMP region, so it is caught on its own thread and
            // kept for the caller.
            try {
                for (int64_t i = first; i < last; ++i)
                    body(i, thread);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                // Only the first exception is kept; the lock covers two threads failing at once.
                if (!failure)
                    failure = std::current_exception();
                failed.store(true);
            }
            // fetch_add returns the old total, so the own share is added to get the new one.
            const int64_t count = done.fetch_add(last - first, std::memory_order_relaxed) + (last - first);
            // Thread 0 of the team is the thread that called this function, so the application
            // object is not touched from the others.
            if (app && thread == 0)
                app->SetProgress(static_cast<int>(count * 1000 / n));
        }
    }
    // The region has ended and its threads have joined, so the pointer is read without the lock.
    if (failure)
        std::rethrow_exception(failure);
}

int ThreadsFor(int n, size_t grain) { return orvena::objects::MeshLoopThreads(static_cast<size_t>(n), grain); }

// The coordinates of measured point i by kind.
struct IndexedCloudPoints {
    const CObjPointCloud* cloud;
    void operator()(int64_t i, float* p) const { cloud->GetPoint(static_cast<int>(i))->GetCoords(p[0], p[1], p[2]); }
};

// Reads straight from the point array of a cloud or a mesh, so that array must not grow or move
// while a loop runs.
struct RecordPoints {
    const CORVAPt* points;
    void operator()(int64_t i, float* p) const
    {
        const CORVAPt& r = points[i];
        p[0] = r.x;
        p[1] = r.y;
        p[2] = r.z;
    }
};

// The normal of cloud point q, estimated once: 0 with the normal in n, -1
// when it cannot be estimated. The first thread that finds q untagged claims
// it and estimates; threads that meet a claimed point wait for the result.
int ClaimedNormal(CORVAPt& q, const CORVACloudGrid& grid, float radius, CCalcFitPlane& fit,
                  std::vector<CORVAPt*>& neighbours, std::atomic<bool>& anyFailed, float* n)
{
    // Other threads may look at the same tag at the same time, so during the loop it is read and
    // written only through atomic references.
    std::atomic_ref<int32_t> tag(q.tag);
    for (;;) {
        int32_t state = tag.load(std::memory_order_acquire);
        if (state == TagNotEstimated) {
            // Only one thread can change 7 to the claimed mark; one that comes too late starts
            // over and then sees the new state.
            if (!tag.compare_exchange_strong(state, TagClaimed, std::memory_order_acq_rel))
                continue;
            float centre[3];
            float normal[3];
            bool fitted = false;
            try {
                neighbours.clear();
                grid.GetPointsInRadius(q.x, q.y, q.z, neighbours, radius);
                // The count is tested first, so a sparse neighbourhood does not reach the plane
                // fit.
                fitted = neighbours.size() >= MinNormalNeighbours &&
                         fit.FitPlaneToPointList(neighbours, centre, normal) == 0;
            } catch (...) {
                // Unclaimed again, so that no other thread waits for it.
                tag.store(TagNotEstimated, std::memory_order_release);
                throw;
            }
            if (!fitted) {
                // Tells the caller that there are marks to clear, so the sweep over the whole
                // cloud is skipped when no estimate failed.
                anyFailed.store(true, std::memory_order_relaxed);
                tag.store(TagFailed, std::memory_order_release);
                return -1;
            }
            // The normal has to be complete before the release store of the tag below: a thread
            // that reads the new tag with its acquire load then also sees these three values.
            q.nx = normal[0];
            q.ny = normal[1];
            q.nz = normal[2];
            tag.store(TagEstimated, std::memory_order_release);
            state = TagEstimated;
        }
        if (state == TagClaimed) {
            // The wait ends, as the claiming thread waits for no other point and replaces the mark
            // on success, failure and exception alike.
            std::this_thread::yield();
            continue;
        }
        if (state == TagFailed)
            return -1;
        // Every other tag (8, or one the cloud had when it was not reset)
        // uses the stored normal, as the serial projection does.
        n[0] = q.nx;
        n[1] = q.ny;
        n[2] = q.nz;
        return 0;
    }
}

}   // namespace

// ---- statistics -------------------------------------------------------------

double CCompareStatistics::MeanAbsolute() const { return count > 0 ? sumAbs / count : 0.0; }

// Returns 0 without values, so that nothing is divided by a count of zero.
double CCompareStatistics::Rms() const { return count > 0 ? std::sqrt(std::fabs(sumSquares) / count) : 0.0; }

void CCompareStatistics::Add(float d)
{
    maxPositive = std::max(maxPositive, d);
    maxNegative = std::min(maxNegative, d);
    sumAbs += std::fabs(static_cast<double>(d));
    count += 1;
    sumSquares += static_cast<double>(d) * d;
}

// ---- the engine -------------------------------------------------------------

CNominalCompare::CNominalCompare(BorderRule rule) : m_eBorderRule(rule) {}

CNominalCompare::~CNominalCompare() = default;

// Null for an index outside the lists. The pointer refers to the engine's own storage and is no
// longer valid after the next Clear or ComputeDistances.
const std::vector<float>* CNominalCompare::GetDistanceList(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_vDistanceLists.size())
        return nullptr;
    return &m_vDistanceLists[static_cast<size_t>(index)];
}

void CNominalCompare::Clear()
{
    m_vDistanceLists.clear();
    m_vBorderBits.clear();
    m_vPairValues.clear();
    // clear alone keeps the capacity, which can be one float per point of the largest measured
    // object; this asks for it to be given back.
    m_vPairValues.shrink_to_fit();
    m_Statistics = CCompareStatistics();
    m_nMeasuredMeshes = 0;
}

void CNominalCompare::ComputeDistances()
{
    orvena::platform::WaitCursor wait;
    // Status "Ready" and the bar at 0 also when a loop gives up (memory).
    struct EndOfRun {
        // The destructor runs on each way out of the function, an exception included.
        CORVAApp* app;
        ~EndOfRun()
        {
            if (app) {
                app->SetProgress(0);
                app->SetStatusText("Ready", 0);
            }
        }
    } endOfRun{m_pApp};
    if (m_pApp)
        m_pApp->SetStatusText("Preparing data...", 0);
    // Old results go first, so that a run that gives up during preparation does not leave lists of
    // an earlier comparison behind.
    Clear();
    const float R = m_fSearchRadius;

    // Nominal groups by kind, list order kept within each.
    std::vector<CObjTriMesh*> meshes;
    std::vector<CObjCylinder*> cylinders;
    std::vector<CObjSphere*> spheres;
    std::vector<CObjPtCloud*> clouds;
    std::vector<CObjQuadric*> quadrics;
    std::vector<CObjPlane*> planes;
    // The lists hold plain pointers that are not deleted here, so the objects must outlive the
    // run. Null entries are skipped.
    for (CORVAObject* object : m_vNominal) {
        if (!object)
            continue;
        switch (object->GetKind()) {
        case KindMesh:
            meshes.push_back(static_cast<CObjTriMesh*>(object));
            break;
        case KindCylinder:
            cylinders.push_back(static_cast<CObjCylinder*>(object));
            break;
        case KindSphere:
            spheres.push_back(static_cast<CObjSphere*>(object));
            break;
        case KindCloud:
            clouds.push_back(static_cast<CObjPtCloud*>(object));
            break;
        case KindQuadric:
            quadrics.push_back(static_cast<CObjQuadric*>(object));
            break;
        case KindPlane:
            planes.push_back(static_cast<CObjPlane*>(object));
            break;
        // Nominal objects of other kinds take no part in the comparison.
        default:
            break;
        }
    }

    // The nominal mesh: the one given, or all of them merged.
    // A mesh with a corner outside its points (a damaged file) cannot be
    // searched: it gives no values, as MergeMeshes refuses such a list.
    std::unique_ptr<CObjTriMesh> mergedMesh;
    CObjTriMesh* mesh = nullptr;
    // A single mesh is used in place without a copy, so the box, edges and grid made below belong
    // to the caller's object.
    if (meshes.size() == 1) {
        if (orvena::mesh::HasValidCorners(*meshes.front()))
            mesh = meshes.front();
    } else if (meshes.size() > 1) {
        mergedMesh = std::make_unique<CObjTriMesh>();
        if (CORVAMeshFunc().MergeMeshes(meshes, *mergedMesh) == 0)
            mesh = mergedMesh.get();
    }
    if (mesh) {
        // The order matters: edges are ensured before their average length is read, and that
        // length sets the grid argument, 1.5 for an average edge of 0.5. PrepareNearestSearch runs
        // here on one thread, ahead of the loops that query the grid from several.
        mesh->ComputeBoundingBox();
        mesh->EnsureMeshEdges();
        const float edge = mesh->GetAverageEdgeLength();
        CORVAMeshGrid* grid = mesh->GetMeshGrid(3.0f * edge);
        if (grid)
            grid->PrepareNearestSearch();
        else
            mesh = nullptr;
        // With the other rule the marks stay empty and no foot is tested against them.
        if (mesh && m_eBorderRule == BorderRule::RejectBorderFeet)
            MarkNominalBorderVertices(*mesh);
    }

    // The nominal cloud: the one given, or all of them merged; every point
    // tag reset, so that normals are estimated afresh where needed.
    std::unique_ptr<CObjPtCloud> mergedCloud;
    CObjPtCloud* cloud = nullptr;
    // Here too a single cloud is used in place: the tag reset below and the normals estimated
    // later are written into the caller's points.
    if (clouds.size() == 1) {
        cloud = clouds.front();
    } else if (clouds.size() > 1) {
        mergedCloud = std::make_unique<CObjPtCloud>();
        CORVAEditFunc().MergeClouds(clouds, *mergedCloud);
        cloud = mergedCloud.get();
    }
    if (cloud) {
        // A negative spacing means that it has not been computed yet. The grid argument here, and
        // later the normal radius and the foot limit, are all multiples of it.
        if (cloud->m_fAvgPointDistance < 0.0f) {
            cloud->ComputeBoundingBox();
            cloud->ComputeAveragePointDistance();
        }
        const float s = cloud->m_fAvgPointDistance;
        if (!cloud->GetCloudGrid(3.0f * s))
            cloud = nullptr;
        // Only reached with a grid. From here on a tag of 7 makes the first thread that needs the
        // point estimate its normal.
        if (cloud)
            for (CORVAPt& p : cloud->m_vPoints)
                p.tag = TagNotEstimated;
    }

    if (m_pApp)
        m_pApp->SetStatusText("Calculating distances...", 0);
    m_Statistics = CCompareStatistics();

    const size_t count = m_vMeasured.size();
    m_vDistanceLists.assign(count, {});
    // Each list gets its full length before any comparison starts. A null object keeps an empty
    // list at its index, so the positions of lists and measured objects stay the same.
    for (size_t i = 0; i < count; ++i) {
        CORVAObject* object = m_vMeasured[i];
        if (!object)
            continue;
        // The object remembers its position, the same index that GetDistanceList takes.
        object->SetToolIndex(static_cast<int32_t>(i));
        // Every point starts as undefined; a point that no nominal object reaches within the
        // radius keeps this value.
        m_vDistanceLists[i].assign(static_cast<size_t>(PointCountOf(*object)), UndefinedValue(R));
    }

    for (size_t i = 0; i < count; ++i) {
        CORVAObject* object = m_vMeasured[i];
        if (!object)
            continue;
        std::vector<float>& list = m_vDistanceLists[i];
        const int kind = object->GetKind();
        if (kind != KindIndexedCloud && kind != KindCloud && kind != KindMesh)
            continue;
        // All passes for one object write into the same list, so a point in reach of several
        // nominal objects ends up with one merged value.
        if (mesh) {
            if (kind == KindIndexedCloud)
                ProjectOntoNominalMesh(*mesh, *static_cast<CObjPointCloud*>(object), R, list);
            else if (kind == KindCloud)
                ProjectOntoNominalMesh(*mesh, *static_cast<CObjPtCloud*>(object), R, list);
            else
                ProjectOntoNominalMesh(*mesh, *static_cast<CObjTriMesh*>(object), R, list);
        }
        for (CObjCylinder* c : cylinders)
            ComparePrimitive(*c, *object, R, list);
        for (CObjSphere* s : spheres)
            ComparePrimitive(*s, *object, R, list);
        // Indexed clouds are not compared with a nominal cloud; only record clouds and meshes are.
        if (cloud && kind == KindCloud)
            ProjectOntoNominalCloud(*cloud, *static_cast<CObjPtCloud*>(object), R, list);
        else if (cloud && kind == KindMesh)
            ProjectOntoNominalCloud(*cloud, *static_cast<CObjTriMesh*>(object), R, list);
        // Quadrics are compared with record clouds only.
        if (kind == KindCloud)
            for (CObjQuadric* q : quadrics)
                ComparePrimitive(*q, *object, R, list);
        // Planes are compared with record clouds and meshes, but not with indexed clouds.
        if (kind != KindIndexedCloud)
            for (CObjPlane* p : planes)
                ComparePrimitive(*p, *object, R, list);
        if (kind == KindMesh)
            ++m_nMeasuredMeshes;
    }

    m_vPairValues.clear();
    m_vPairValues.shrink_to_fit();
}

void CNominalCompare::MergeEntries(const std::vector<float>& values, std::vector<float>& distances)
{
    // In point order on this thread: the sums come out as the one-thread loop
    // makes them.
    const size_t n = std::min(values.size(), distances.size());
    // The minimum is a signed one: 0.3 followed by -0.5 leaves -0.5, and -0.2 followed by 0.1
    // stays -0.2. The statistics take each value of each pass, so a point in range of two nominal
    // objects adds 2 to the count.
    for (size_t i = 0; i < n; ++i) {
        const float d = values[i];
        if (std::isnan(d))
            continue;
        distances[i] = std::min(distances[i], d);
        m_Statistics.Add(d);
    }
}

void CNominalCompare::ComparePrimitive(const CORVAObject& nominal, const CORVAObject& measured, float radius,
                                       std::vector<float>& distances)
{
    // The list was sized from the object's own point count, so its length is also the bound for
    // reading the points.
    const int n = static_cast<int>(distances.size());
    if (n == 0)
        return;
    std::vector<float>& values = m_vPairValues;
    // Wipes what the previous pass left, so that a point without a result now is not merged with
    // an old one.
    values.assign(static_cast<size_t>(n), NoValue);
    const CORVAMathCore& math = m_MathCore;

    // The distance function of the primitive; false: it contributes nothing.
    float A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
    float r = 0.0f;
    const int kind = nominal.GetKind();
    if (kind == KindCylinder) {
        const auto& c = static_cast<const CObjCylinder&>(nominal);
        c.GetBaseCenter(A[0], A[1], A[2]);
        c.GetTopCenter(B[0], B[1], B[2]);
        r = c.GetRadius();
        const float axis[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        // Both centres coincide, so the axis has no direction and the cylinder contributes
        // nothing.
        if (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] == 0.0f)
            return;
    } else if (kind == KindSphere) {
        const auto& s = static_cast<const CObjSphere&>(nominal);
        s.GetCenter(A[0], A[1], A[2]);
        r = s.GetRadius();
    } else if (kind == KindPlane) {
        const auto& p = static_cast<const CObjPlane&>(nominal);
        p.GetCenter(A[0], A[1], A[2]);
        p.GetNormal(B[0], B[1], B[2]);
    } else if (kind != KindQuadric) {
        return;
    }
    const auto* quadric = kind == KindQuadric ? static_cast<const CObjQuadric*>(&nominal) : nullptr;
    // A and B mean different things per kind: the two end centres of a cylinder, the centre of a
    // sphere in A alone, and a point and the normal of a plane.
    auto distanceOf = [&](const float* p) -> float {
        switch (kind) {
        case KindCylinder:
            return math.SignedDistancePointCylinder(p, A, B, r);
        case KindSphere: {
            // Negative inside the sphere: with radius 10, a point 9.5 from the centre gives -0.5
            // and one at 10.2 gives 0.2.
            const double dx = p[0] - A[0], dy = p[1] - A[1], dz = p[2] - A[2];
            return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)) - r;
        }
        case KindPlane:
            return math.SignedDistancePointPlane(p, A, B);
        default:
            // This distance has no sign. fabs keeps the root defined should the squared distance
            // come out negative.
            return std::sqrt(std::fabs(quadric->GetSquaredDistance(p)));
        }
    };
    // The point reader is a type parameter, so the measured kind is resolved once and not again
    // for each point. No application object is passed, so these passes show no progress.
    auto run = [&](auto pointAt) {
        ParallelPoints(n, ThreadsFor(n, PrimitiveGrain), nullptr, [&](int64_t i, int) {
            float p[3];
            pointAt(i, p);
            const float d = distanceOf(p);
            // With a radius of 5, both -5 and 5 are stored, while 5.1 leaves the NaN in place.
            if (InRange(d, radius))
                values[static_cast<size_t>(i)] = d;
        });
    };
    switch (measured.GetKind()) {
    case KindIndexedCloud:
        run(IndexedCloudPoints{static_cast<const CObjPointCloud*>(&measured)});
        break;
    case KindCloud:
        run(RecordPoints{static_cast<const CObjPtCloud&>(measured).m_vPoints.data()});
        break;
    case KindMesh:
        run(RecordPoints{static_cast<const CObjTriMesh&>(measured).m_vPoints.data()});
        break;
    default:
        return;
    }
    // Runs after the threads have finished, since the list and the statistics are not protected
    // against concurrent writes.
    MergeEntries(values, distances);
}

// ---- nominal mesh -----------------------------------------------------------

void CNominalCompare::MarkNominalBorderVertices(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    m_vBorderBits.assign(static_cast<size_t>(mesh.GetNumPoints()), false);
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    // Without edge data no vertex is marked, and IsFootOnBorder then accepts every foot.
    if (!edges)
        return;
    const int n = mesh.GetNumTriangles();
    const size_t vertices = m_vBorderBits.size();
    for (int t = 0; t < n; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int s = 0; s < 3; ++s) {
            // A negative index means that no triangle adjoins side s, which runs from corner s to
            // the next one; side 2 goes from corner 2 back to corner 0.
            if (edges->GetNeighbourIndex(t, s) >= 0)
                continue;
            const int32_t a = tri.Corner(s), b = tri.Corner((s + 1) % 3);
            if (a >= 0 && static_cast<size_t>(a) < vertices)
                m_vBorderBits[static_cast<size_t>(a)] = true;
            if (b >= 0 && static_cast<size_t>(b) < vertices)
                m_vBorderBits[static_cast<size_t>(b)] = true;
        }
    }
}

// Decides by vertices: a foot on an edge counts as border when both ends are marked, a foot on a
// corner when that corner is. A foot in the inside of a triangle does not count.
bool CNominalCompare::IsFootOnBorder(const CORVAMeshTri& triangle, int region) const
{
    auto onBorder = [this](int32_t v) {
        return v >= 0 && static_cast<size_t>(v) < m_vBorderBits.size() && m_vBorderBits[static_cast<size_t>(v)];
    };
    switch (region) {
    case FootEdgeAB:
        return onBorder(triangle.i0) && onBorder(triangle.i1);
    case FootEdgeBC:
        return onBorder(triangle.i1) && onBorder(triangle.i2);
    case FootEdgeCA:
        return onBorder(triangle.i2) && onBorder(triangle.i0);
    case FootCornerA:
        return onBorder(triangle.i0);
    case FootCornerB:
        return onBorder(triangle.i1);
    case FootCornerC:
        return onBorder(triangle.i2);
    default:
        return false;
    }
}

// Closes one projection pass. For 1000 points of which 900 found a foot it reports 1000/1000
// projected and 900/1000 calculated. The timer is -1 when no monitor was there to start it.
void CNominalCompare::LogProjection(int timer, int n, const CProjectionCounts& counts, float radius)
{
    if (m_pMonitor) {
        const double seconds = timer >= 0 ? m_pMonitor->StopTimer(timer, "Projection") : 0.0;
        // An object without points took no time per point.
        m_pMonitor->Log(Format("Runtime projection per point: %f\n", n > 0 ? seconds / n : 0.0));
        m_pMonitor->Log(Format("Search radius %f\n", radius));
        m_pMonitor->Log(Format("Projected %d/%d points\n", counts.visited, n));
        m_pMonitor->Log(Format("Calculated %d/%d foot points\n", counts.found, counts.visited));
    }
    // Back to 0, so that the bar starts afresh for the next object.
    if (m_pApp)
        m_pApp->SetProgress(0);
}

// Searches the nearest nominal triangle for each of the first n points in parallel, then counts
// and merges on one thread. Needs the grid that ComputeDistances has prepared and, with the reject
// rule, the border marks.
template <class PointAt>
void CNominalCompare::ProjectPointsOntoMesh(CObjTriMesh& nominal, int n, PointAt pointAt, float radius,
                                            std::vector<float>& distances)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CProjectionCounts counts;
    // The same argument as in ComputeDistances, where this grid was prepared for the nearest
    // search.
    const CORVAMeshGrid* grid = nominal.GetMeshGrid(3.0f * nominal.GetAverageEdgeLength());
    if (n > 0 && grid) {
        std::vector<float>& values = m_vPairValues;
        values.assign(static_cast<size_t>(n), NoValue);
        const bool rejectBorder = m_eBorderRule == BorderRule::RejectBorderFeet;
        // The start of the triangle array turns a found pointer back into an index, which requires
        // the grid to return pointers into this very array.
        const CORVAMeshTri* triangles = nominal.m_vTriangles.data();
        const int threads = ThreadsFor(n, ProjectionGrain);
        // The last triangle found on each thread starts the next search:
        // measured points come in scan order, so it is nearly always close.
        std::vector<int32_t> hints(static_cast<size_t>(threads), -1);
        ParallelPoints(n, threads, m_pApp, [&](int64_t i, int thread) {
            float p[3];
            pointAt(i, p);
            float s, t, d;
            int location;
            int32_t& hint = hints[static_cast<size_t>(thread)];
            const CORVAMeshTri* tri = grid->FindNearestTriangleNear(p, radius, hint, s, t, d, location, true);
            // No triangle within the radius: the NaN stays and the hint keeps the last hit.
            if (!tri)
                return;
            // Set before the border test, as a rejected triangle is still a good start for the
            // next point.
            hint = static_cast<int32_t>(tri - triangles);
            // A measured point beyond the rim of the nominal mesh has its foot on the rim; under
            // this rule it gets no value instead of a slanted distance to the rim.
            if (rejectBorder && IsFootOnBorder(*tri, location))
                return;
            if (!std::isnan(d))
                values[static_cast<size_t>(i)] = d;
        });
        counts.visited = n;
        for (float v : values)
            counts.found += std::isnan(v) ? 0 : 1;
        MergeEntries(values, distances);
    }
    // Also called when nothing could be searched; the counts are then 0.
    LogProjection(timer, n, counts, radius);
}

void CNominalCompare::ProjectOntoNominalMesh(CObjTriMesh& nominal, CObjPointCloud& measured, float radius,
                                             std::vector<float>& distances)
{
    // The smaller of the two counts keeps both the point reads and the list writes within bounds.
    const int n = std::min(measured.GetNumPoints(), static_cast<int>(distances.size()));
    ProjectPointsOntoMesh(nominal, n, IndexedCloudPoints{&measured}, radius, distances);
}

void CNominalCompare::ProjectOntoNominalMesh(CObjTriMesh& nominal, CObjPtCloud& measured, float radius,
                                             std::vector<float>& distances)
{
    const int n = std::min(measured.GetNumPoints(), static_cast<int>(distances.size()));
    ProjectPointsOntoMesh(nominal, n, RecordPoints{measured.m_vPoints.data()}, radius, distances);
}

void CNominalCompare::ProjectOntoNominalMesh(CObjTriMesh& nominal, CObjTriMesh& measured, float radius,
                                             std::vector<float>& distances)
{
    const int n = std::min(measured.GetNumPoints(), static_cast<int>(distances.size()));
    // Meshes and record clouds store their vertices in the same record type, so one reader serves
    // both.
    ProjectPointsOntoMesh(nominal, n, RecordPoints{measured.m_vPoints.data()}, radius, distances);
}

// ---- nominal cloud ----------------------------------------------------------

template <class PointAt>
void CNominalCompare::ProjectPointsOntoCloud(CObjPtCloud& nominal, int n, PointAt pointAt, float radius,
                                             std::vector<float>& distances)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CProjectionCounts counts;
    const float s = nominal.m_fAvgPointDistance;
    const CORVACloudGrid* grid = nominal.GetCloudGrid(3.0f * s);
    if (n > 0 && grid) {
        std::vector<float>& values = m_vPairValues;
        values.assign(static_cast<size_t>(n), NoValue);
        // With a point spacing of 0.1, normals come from neighbours within 0.35, and a foot may
        // lie up to 0.2 from its nominal point. The limit is squared to compare without a root.
        const float normalRadius = 3.5f * s;
        const float maxOffset2 = (2.0f * s) * (2.0f * s);
        const int threads = ThreadsFor(n, ProjectionGrain);
        // Working memory of one thread. The neighbour list keeps its capacity from point to point,
        // and no two threads share a plane fit.
        struct Scratch {
            CCalcFitPlane fit;
            std::vector<CORVAPt*> neighbours;
        };
        std::vector<std::unique_ptr<Scratch>> scratch(static_cast<size_t>(threads));
        for (auto& entry : scratch)
            entry = std::make_unique<Scratch>();
        std::atomic<bool> anyFailed{false};
        // Failed estimates go back to "not estimated", also when the loop
        // gives up.
        struct RestoreFailed {
            // Declared before the loop starts and after anyFailed, so it still runs when the loop
            // throws and its reference is still valid then. The threads have ended by that time,
            // so the tags are read directly.
            CObjPtCloud& cloud;
            std::atomic<bool>& any;
            ~RestoreFailed()
            {
                if (any.load())
                    for (CORVAPt& point : cloud.m_vPoints)
                        if (point.tag == TagFailed)
                            point.tag = TagNotEstimated;
            }
        } restore{nominal, anyFailed};
        const CORVAMathCore& math = m_MathCore;
        ParallelPoints(n, threads, m_pApp, [&](int64_t i, int thread) {
            float p[3];
            pointAt(i, p);
            // The nearest nominal point only selects the tangent plane; the distance is measured
            // to the foot on that plane.
            CORVAPt* q = grid->FindNearestPoint(p[0], p[1], p[2], radius);
            if (!q)
                return;
            Scratch& own = *scratch[static_cast<size_t>(thread)];
            float N[3];
            // Without a normal there is no tangent plane, and the point gets no value from the
            // cloud.
            if (ClaimedNormal(*q, *grid, normalRadius, own.fit, own.neighbours, anyFailed, N) != 0)
                return;
            // The foot on q's tangent plane, pulled back to within 2 s of q.
            const float Q[3] = {q->x, q->y, q->z};
            float foot[3];
            math.ProjectPointOnPlane(p, Q, N, foot);
            const float off[3] = {foot[0] - Q[0], foot[1] - Q[1], foot[2] - Q[2]};
            const float off2 = off[0] * off[0] + off[1] * off[1] + off[2] * off[2];
            // Keeps a tangent plane from being used far outside the samples it was fitted to. With
            // a spacing of 0.1 and an offset of 0.5, f is sqrt(0.04 / 0.25) = 0.4 and the foot
            // moves to 0.2 from Q.
            if (off2 > maxOffset2) {
                const float f = std::sqrt(maxOffset2 / off2);
                foot[0] = Q[0] + off[0] * f;
                foot[1] = Q[1] + off[1] * f;
                foot[2] = Q[2] + off[2] * f;
            }
            const float e[3] = {p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]};
            // A plain length, so distances to a nominal cloud have no sign, unlike those to a
            // sphere.
            const float d = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            if (!std::isnan(d))
                values[static_cast<size_t>(i)] = d;
        });
        counts.visited = n;
        for (float v : values)
            counts.found += std::isnan(v) ? 0 : 1;
        // Merged before the guard above resets the failed tags, which does not matter here, as
        // merging reads only the buffer.
        MergeEntries(values, distances);
    }
    LogProjection(timer, n, counts, radius);
}

void CNominalCompare::ProjectOntoNominalCloud(CObjPtCloud& nominal, CObjPtCloud& measured, float radius,
                                              std::vector<float>& distances)
{
    const int n = std::min(measured.GetNumPoints(), static_cast<int>(distances.size()));
    ProjectPointsOntoCloud(nominal, n, RecordPoints{measured.m_vPoints.data()}, radius, distances);
}

void CNominalCompare::ProjectOntoNominalCloud(CObjPtCloud& nominal, CObjTriMesh& measured, float radius,
                                              std::vector<float>& distances)
{
    // A measured mesh takes part with its vertices only; its triangles are not looked at.
    const int n = std::min(measured.GetNumPoints(), static_cast<int>(distances.size()));
    ProjectPointsOntoCloud(nominal, n, RecordPoints{measured.m_vPoints.data()}, radius, distances);
}
