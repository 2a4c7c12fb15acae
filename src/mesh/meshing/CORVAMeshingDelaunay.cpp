/*
 * Builds a triangle mesh from a point cloud with normals by triangulating around every point
 * separately and keeping what neighbours agree on. TriangulateLocally projects the points near
 * each centre onto its tangent plane and stores the surviving neighbours, in angular order, as a
 * star in the shared table Stars. FilterStars then marks entries the neighbouring stars contradict
 * with -1, BuildTriangles turns adjacent entries into triangles, and MergeTriangles joins the
 * per-thread lists. MeshCloudDelaunay runs these steps in that order, as each one reads what the
 * one before left in Stars or ThreadTriangles. Triangle corners are cloud indices until its last
 * steps renumber them to mesh vertices.
 */
#include "mesh/meshing/CORVAMeshingDelaunay.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

// Zero means success. The command shows a message for StatusFailed but ends silently on
// StatusCancelled.
constexpr int32_t StatusCancelled = -2;
constexpr int32_t StatusFailed = -1;
// Entries a thread collects before it takes them into the shared star store.
constexpr size_t PendingStarEntries = 1 << 14;

// Only thread 0 reports progress and sees Escape; the others count silently.
class LoopProgress {
public:
    // With a static schedule thread 0 handles about count / threads items, so this step gives
    // about ten reports over its share. For 80000 points on 8 threads the step is 1000, and after
    // 1000 items the value is 1000 * 1000 / 10000 = 100 out of 1000. The lower bound of 1 keeps
    // the modulo in Step() from dividing by zero on small clouds.
    LoopProgress(CORVAApp* app, int64_t count, int threads)
        : m_pApp(app), m_step(std::max<int64_t>(1, count / (static_cast<int64_t>(threads) * 10)))
    {
    }
    void Step()
    {
        if (omp_get_thread_num() != 0)
            return;
        // Only thread 0 gets this far, so the shared counter needs no lock.
        ++m_count;
        if (m_count % m_step == 0)
            ThrowIfCancelled(m_pApp, static_cast<int>(std::min<int64_t>(m_count * 1000 / (10 * m_step), 1000)));
    }

private:
    CORVAApp* m_pApp;
    int64_t m_step;
    int64_t m_count = 0;
};

// The first thread to report wins. The exchange succeeds only while the status is still 0, so a
// later failure cannot overwrite a cancel, or the reverse. The loops catch everything inside the
// iteration because an exception must not leave an OpenMP loop body.
void SetStatusOnException(std::atomic<int32_t>& status, int32_t value)
{
    int32_t expected = 0;
    status.compare_exchange_strong(expected, value);
}

}   // namespace

// Both loops use one thread per processor; tests and benchmarks that compare
// thread counts set the override.
int CORVAMeshingDelaunay::LoopThreads()
{
    const int threads = orvena::objects::GetMeshLoopThreadOverride();
    return threads > 0 ? threads : std::max(1, omp_get_num_procs());
}

// ---- star table ------------------------------------------------------------------

void CORVAMeshingDelaunay::CStars::Reset(int n)
{
    // Count 0 means "no star". Points that the run skips keep this value, and the later passes
    // rely on it.
    Neighbours.clear();
    Start.assign(static_cast<size_t>(std::max(n, 0)), 0);
    Count.assign(static_cast<size_t>(std::max(n, 0)), 0);
}

void CORVAMeshingDelaunay::CStars::Release()
{
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<int32_t>().swap(Neighbours);
    std::vector<int32_t>().swap(Start);
    std::vector<int32_t>().swap(Count);
}

// Returns the position within the star, or -1. Entries that FilterStars has overwritten with -1
// are no longer found, so a rejected edge counts as absent in later lookups.
int CORVAMeshingDelaunay::CStars::Find(int point, int32_t neighbour) const
{
    const int32_t* star = Neighbours.data() + Start[point];
    const int m = Count[point];
    for (int k = 0; k < m; ++k)
        if (star[k] == neighbour)
            return k;
    return -1;
}

// Marks rejected entries in place instead of removing them, so positions and counts stay valid and
// the gap in the ring remains visible to BuildTriangles. The first pass must be finished before
// the second, which compares the order of entries that have already passed the mutual test.
void CORVAMeshingDelaunay::CStars::FilterStars(const CObjPtCloud& cloud, const CORVABase& base)
{
    const int n = std::min(cloud.GetNumPoints(), static_cast<int>(Count.size()));
    int nonMutual = 0;
    int nonManifold = 0;
    {
        ScopedStopwatch stopwatch(base.m_pMonitor, "Finding non-mutual edges");
        ScopedLoggingOff quiet(base.m_pMonitor);
        for (int a = 0; a < n; ++a) {
            int32_t* star = Neighbours.data() + Start[a];
            for (int k = 0; k < Count[a]; ++k) {
                const int32_t b = star[k];
                // A neighbour without a star of its own, such as a rim point, has no opinion, so
                // the edge to it is kept.
                if (b < 0 || Count[b] == 0)
                    continue;
                // An entry is erased only when its reverse is absent, so erasing it cannot make
                // another edge one-sided, and the order of points does not matter in this pass.
                if (Find(b, a) < 0) {
                    star[k] = -1;
                    ++nonMutual;
                }
            }
        }
    }
    {
        ScopedStopwatch stopwatch(base.m_pMonitor, "Finding non-manifold edges");
        ScopedLoggingOff quiet(base.m_pMonitor);
        for (int a = 0; a < n; ++a) {
            const int m = Count[a];
            int32_t* star = Neighbours.data() + Start[a];
            for (int k = 0; k < m; ++k) {
                const int kc = k + 1 < m ? k + 1 : 0;
                const int32_t b = star[k];
                const int32_t c = star[kc];
                if (b < 0 || c < 0)
                    continue;
                // The stars run counterclockwise, so a triangle 1, 2, 3 must show as "2, 3" in the
                // star of 1, "3, 1" in the star of 2 and "1, 2" in the star of 3. The three tests
                // below check the stars of b and c for this order. An entry of -1 next to the one
                // found contradicts nothing. Marks made here are seen by later points, so the
                // result depends on the ascending order of a, and the loop cannot simply be run in
                // parallel.
                const int mb = Count[b];
                const int32_t* starB = Neighbours.data() + Start[b];
                const int ia = Find(b, a);
                if (ia >= 0) {
                    const int32_t before = starB[ia > 0 ? ia - 1 : mb - 1];
                    if (before >= 0 && before != c) {
                        // Here b puts another point where c should be, so a gives up its edge to
                        // c. The other two tests give up the edge to b instead.
                        star[kc] = -1;
                        ++nonManifold;
                        continue;
                    }
                }
                const int ic = Find(b, c);
                if (ic >= 0) {
                    const int32_t after = starB[ic + 1 < mb ? ic + 1 : 0];
                    if (after >= 0 && after != a) {
                        star[k] = -1;
                        ++nonManifold;
                        continue;
                    }
                }
                const int ib = Find(c, b);
                if (ib >= 0) {
                    const int mc = Count[c];
                    const int32_t before = Neighbours[Start[c] + (ib > 0 ? ib - 1 : mc - 1)];
                    if (before >= 0 && before != a) {
                        star[k] = -1;
                        ++nonManifold;
                    }
                }
            }
        }
    }
    if (base.m_pMonitor) {
        const int total = static_cast<int>(Neighbours.size());
        const int rejected = nonMutual + nonManifold;
        base.m_pMonitor->LogFormat(
            "total outgoing: %d, consensus: %d, non-mutual: %d, non-manifold: %d, non-consensus: %d = %.2f%%\n", total,
            total - rejected, nonMutual, nonManifold, rejected,
            total > 0 ? static_cast<double>(static_cast<float>(rejected) / static_cast<float>(total) * 100.0f) : 0.0);
    }
}

// ---- local triangulation ---------------------------------------------------------

CORVAMeshingDelaunay::CORVAMeshingDelaunay() = default;
CORVAMeshingDelaunay::~CORVAMeshingDelaunay() = default;

// Fills records with the neighbours in tangent plane coordinates, the centre at the origin and the
// nearest neighbour first on the positive x axis. Returns false only when no tangent frame exists.
// A point with no usable neighbours returns true with empty records, from which BuildLocalStar
// makes an empty star.
bool CORVAMeshingDelaunay::ProjectNeighbourhood(const CObjPtCloud& cloud, int point,
                                                const std::vector<CORVAPt*>& neighbours,
                                                std::vector<CORVAPt>& records) const
{
    records.clear();
    const CORVAPt& centre = cloud.m_vPoints[static_cast<size_t>(point)];
    const CORVAPt* base = cloud.m_vPoints.data();
    int nearest = -1;
    float nearestDistance2 = 0.0f;
    for (const CORVAPt* q : neighbours) {
        // The index comes from pointer arithmetic, so the neighbours must point into
        // cloud.m_vPoints itself and not at copies.
        const int index = static_cast<int>(q - base);
        if (index == point)
            continue;
        const float dx = q->x - centre.x, dy = q->y - centre.y, dz = q->z - centre.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Points practically on top of the centre have no usable direction and would spoil the
        // angles and the choice of the nearest neighbour.
        if (d2 < CoincidentDistance2)
            continue;
        if (nearest < 0 || d2 < nearestDistance2) {
            nearest = static_cast<int>(records.size());
            nearestDistance2 = d2;
        }
        records.push_back(*q);
        records.back().tag = index;
    }
    if (nearest < 0)
        return true;
    std::swap(records[0], records[static_cast<size_t>(nearest)]);

    const float P[3] = {centre.x, centre.y, centre.z};
    const float N[3] = {centre.nx, centre.ny, centre.nz};
    float v[3] = {records[0].x - P[0], records[0].y - P[1], records[0].z - P[2]};
    float r[3];
    m_MathCore.CrossProduct(N, v, r);
    if (m_MathCore.Normalize(r[0], r[1], r[2]) != 0)
        return false;   // zero normal, or the nearest neighbour straight along it: no tangent frame
    // r is a unit vector perpendicular to N, so r x N is the direction to the nearest neighbour
    // with its part along the normal removed. For N = (0,0,1) and v = (2,0,1), r becomes (0,1,0)
    // and v becomes (1,0,0).
    m_MathCore.CrossProduct(r, N, v);
    static constexpr float origin[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float ex[3] = {1.0f, 0.0f, 0.0f};
    static constexpr float ey[3] = {0.0f, 1.0f, 0.0f};
    static constexpr float ez[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeTransformBetweenFrames(P, origin, v, ex, r, ey, N, ez, R, t);
    for (CORVAPt& record : records) {
        const float x = R[0] * record.x + R[1] * record.y + R[2] * record.z + t[0];
        const float y = R[3] * record.x + R[4] * record.y + R[5] * record.z + t[1];
        record.x = x;
        record.y = y;
        record.z = 0.0f;
        record.nx = record.ny = record.nz = 0.0f;
    }
    // A neighbour straight along the normal lands on the centre and has no
    // direction to sort by; the nearest one (on the x axis) never does.
    records.erase(std::remove_if(records.begin() + 1, records.end(),
                                 [](const CORVAPt& record) { return record.x == 0.0f && record.y == 0.0f; }),
                  records.end());
    return true;
}

bool CORVAMeshingDelaunay::IsDelaunayNeighbour(const CORVAPt& previous, const CORVAPt& middle,
                                               const CORVAPt& next) const
{
    const float ax = previous.x * 0.5f, ay = previous.y * 0.5f;
    const float bx = middle.x * 0.5f, by = middle.y * 0.5f;
    const float cx = next.x * 0.5f, cy = next.y * 0.5f;
    const float la = std::sqrt(ax * ax + ay * ay);
    const float lc = std::sqrt(cx * cx + cy * cy);
    const float uax = -ay / la, uay = ax / la;
    const float ucx = -cy / lc, ucy = cx / lc;
    const float D = ucy * uax - ucx * uay;
    if (D == 0.0f)
        return true;   // parallel bisectors: no circumcentre
    const float t = ((cx - ax) * ucy - (cy - ay) * ucx) / D;
    const float Xx = ax + t * uax, Xy = ay + t * uay;
    const float s = Xx * bx + Xy * by;
    // A NaN fails both comparisons below, so without this test the negation would keep the point.
    if (std::isnan(s))
        return false;
    // A point exactly on the circle is dropped. A negative s means that X lies on the far side of
    // the centre from middle, and then middle is kept.
    return !(s >= 0.0f && s <= bx * bx + by * by);
}

// Sorts the projected neighbours by angle, then drops those that fail IsDelaunayNeighbour until
// the ring is stable. The star receives cloud indices in counterclockwise order, or stays empty if
// the point is on the rim or fewer than three neighbours survive. The previous and next vectors
// are scratch space that the caller reuses between points.
void CORVAMeshingDelaunay::BuildLocalStar(std::vector<CORVAPt>& records, std::vector<int32_t>& star,
                                          std::vector<int32_t>& previous, std::vector<int32_t>& next) const
{
    star.clear();
    const int m = static_cast<int>(records.size());
    if (m < 2)
        return;
    constexpr float pi = std::numbers::pi_v<float>;
    records[0].nx = 0.0f;
    for (int i = 1; i < m; ++i) {
        CORVAPt& record = records[static_cast<size_t>(i)];
        const float length = std::sqrt(record.x * record.x + record.y * record.y);
        // The ratio may round past 1, where asin has no value.
        float a = std::asin(std::clamp(record.y / length, -1.0f, 1.0f));
        // asin covers only the right half plane, so the left half is mirrored and negative angles
        // are shifted into 0 to 2 pi. For (-1,-1), asin gives -pi/4, and pi + pi/4 = 5 pi/4. The
        // angle is kept in nx, which the projection has zeroed.
        if (record.x < 0.0f)
            a = pi - a;
        if (a < 0.0f)
            a += 2.0f * pi;
        record.nx = a;
    }
    // Record 0 (the nearest neighbour, angle 0) stays first. Equal angles
    // are ordered by cloud index so that every run gives the same stars.
    std::sort(records.begin() + 1, records.end(),
              [](const CORVAPt& p, const CORVAPt& q) { return p.nx < q.nx || (p.nx == q.nx && p.tag < q.tag); });
    if (m < 3)
        return;

    // The sorted records form a ring linked by index, so dropping one needs two assignments and
    // moves no data.
    previous.resize(static_cast<size_t>(m));
    next.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        previous[static_cast<size_t>(i)] = (i - 1 + m) % m;
        next[static_cast<size_t>(i)] = (i + 1) % m;
    }
    int current = 1;
    for (;;) {
        const int before = previous[static_cast<size_t>(current)];
        const int after = next[static_cast<size_t>(current)];
        // Record 0 is never tested, because the nearest neighbour always belongs to the Delaunay
        // triangulation. It therefore serves as a fixed start and end for the walk.
        if (current != 0 &&
            !IsDelaunayNeighbour(records[static_cast<size_t>(before)], records[static_cast<size_t>(current)],
                                 records[static_cast<size_t>(after)])) {
            next[static_cast<size_t>(before)] = after;
            previous[static_cast<size_t>(after)] = before;
            // The record before now has a different successor, so its earlier verdict no longer
            // holds and it is tested again. If 2 is dropped between 1 and 3, the walk returns to 1
            // and tests it against 0 and 3. Each step back removes a record, so the loop ends.
            current = before;
            continue;
        }
        current = after;
        if (current == 0)
            break;
    }

    int o = 0;
    do {
        const int s = next[static_cast<size_t>(o)];
        const CORVAPt& po = records[static_cast<size_t>(o)];
        const CORVAPt& ps = records[static_cast<size_t>(s)];
        if (s != o && po.x * ps.y - po.y * ps.x < 0.0f) {
            star.clear();   // a gap of more than half a turn: the point lies on the rim
            return;
        }
        star.push_back(po.tag);
        o = s;
    } while (o != 0);
    if (star.size() < 3)
        star.clear();
}

// ---- the run -------------------------------------------------------------------------

int32_t CORVAMeshingDelaunay::TriangulateLocally(CObjPtCloud& cloud, float radius)
{
    CORVAMonitor* monitor = m_pMonitor;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const int n = cloud.GetNumPoints();
    Stars.Reset(n);
    {
        ScopedStopwatch gridWatch(monitor, "Grid");
        // A negative average distance means it has not been computed yet. The grid size depends on
        // it.
        if (cloud.m_fAvgPointDistance < 0.0f) {
            cloud.ComputeBoundingBox();
            cloud.ComputeAveragePointDistance();
        }
        if (!cloud.GetCloudGrid(3.0f * cloud.m_fAvgPointDistance)) {
            gridWatch.Cancel();
            return StatusFailed;
        }
    }
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    const int threads = LoopThreads();
    std::atomic<int32_t> status{0};
    ScopedStopwatch watch(monitor, "Local triangulation");
    ScopedLoggingOff quiet(monitor);
    LoopProgress progress(app, n, threads);
#pragma omp parallel num_threads(threads)
    {
        std::vector<CORVAPt*> found;
        std::vector<CORVAPt> records;
        std::vector<int32_t> star, previous, next;
        // Finished stars wait here (point, count, then the entries with the
        // repeat) and go into the shared store a block at a time, so that
        // the threads seldom meet at the critical section.
        std::vector<int32_t> pending;
        // Each pending block is count + 3 values long. A star of 5 neighbours takes 8, of which
        // the last 6 (the neighbours and the repeated first one) go into the store, while Count
        // stays 5. The order of blocks in Neighbours varies with thread timing, so a star must be
        // reached through Start.
        const auto flush = [&]() {
            if (pending.empty())
                return;
#pragma omp critical(orvena_delaunay_star_store)
            {
                for (size_t k = 0; k < pending.size();) {
                    const auto point = static_cast<size_t>(pending[k]);
                    const int32_t count = pending[k + 1];
                    Stars.Start[point] = static_cast<int32_t>(Stars.Neighbours.size());
                    Stars.Count[point] = count;
                    Stars.Neighbours.insert(Stars.Neighbours.end(), pending.begin() + static_cast<ptrdiff_t>(k + 2),
                                            pending.begin() + static_cast<ptrdiff_t>(k + 3 + count));
                    k += 3 + static_cast<size_t>(count);
                }
            }
            pending.clear();
        };
#pragma omp for schedule(static)
        for (int p = 0; p < n; ++p) {
            // An OpenMP loop cannot be left with break, so after a failure or cancel the remaining
            // iterations just fall through.
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                progress.Step();
                const CORVAPt& centre = cloud.m_vPoints[static_cast<size_t>(p)];
                found.clear();
                grid->GetPointsInRadius(centre.x, centre.y, centre.z, found, radius);
                // Without a tangent frame the point simply gets no star. It can still be a corner
                // of triangles that its neighbours build.
                if (!ProjectNeighbourhood(cloud, p, found, records))
                    continue;
                BuildLocalStar(records, star, previous, next);
                if (star.empty())
                    continue;
                pending.push_back(p);
                pending.push_back(static_cast<int32_t>(star.size()));
                pending.insert(pending.end(), star.begin(), star.end());
                pending.push_back(star.front());
                if (pending.size() >= PendingStarEntries)
                    flush();
            } catch (const CCancelException&) {
                SetStatusOnException(status, StatusCancelled);
            } catch (...) {
                SetStatusOnException(status, StatusFailed);
            }
        }
        // Stores the stars left over from the last block that did not reach PendingStarEntries.
        flush();
    }
    return status.load();
}

// Each pair of adjacent entries a, b in the star of i is a candidate triangle. Stars is only read
// here, and every thread writes to its own list, so no locking is needed. The list must have as
// many slots as there are threads requested.
int32_t CORVAMeshingDelaunay::BuildTriangles(const CObjPtCloud& cloud)
{
    const int n = std::min(cloud.GetNumPoints(), static_cast<int>(Stars.Count.size()));
    const int threads = LoopThreads();
    ThreadTriangles.assign(static_cast<size_t>(threads), {});
    std::atomic<int32_t> status{0};
    ScopedStopwatch watch(m_pMonitor, "Building triangles");
    ScopedLoggingOff quiet(m_pMonitor);
    // A triangulated surface has roughly two triangles per point.
    const size_t reserve = 2 * static_cast<size_t>(n) / static_cast<size_t>(threads);
#pragma omp parallel num_threads(threads)
    {
        std::vector<CORVAMeshTri>& out = ThreadTriangles[static_cast<size_t>(omp_get_thread_num())];
        out.reserve(reserve);
        std::vector<int32_t> star;
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const int m = Stars.Count[static_cast<size_t>(i)];
                if (m == 0)
                    continue;
                const int32_t* first = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(i)];
                star.assign(first, first + m);
                const CORVAPt& pi = cloud.m_vPoints[static_cast<size_t>(i)];
                for (int j = 0; j < m; ++j) {
                    const int32_t a = star[static_cast<size_t>(j)];
                    const int32_t b = star[static_cast<size_t>((j + 1) % m)];
                    if (a < 0 || b < 0)
                        continue;
                    // The same triangle turns up in the star of each corner that has one, so only
                    // the lowest such corner may emit it. For 4, 7, 9 with full stars, point 4
                    // emits it, 7 skips it because b = 4 is lower, and 9 skips it because a = 4 is
                    // lower. If 4 has no star, 7 emits it.
                    const bool aHasStar = Stars.Count[static_cast<size_t>(a)] > 0;
                    const bool bHasStar = Stars.Count[static_cast<size_t>(b)] > 0;
                    if (aHasStar && Stars.Find(a, b) < 0)
                        continue;   // a does not agree
                    if (a < i && aHasStar)
                        continue;   // a emits it
                    if (b < i && bHasStar && Stars.Find(b, i) >= 0)
                        continue;   // b emits it
                    const CORVAPt& pa = cloud.m_vPoints[static_cast<size_t>(a)];
                    const CORVAPt& pb = cloud.m_vPoints[static_cast<size_t>(b)];
                    const float A[3] = {pi.x, pi.y, pi.z};
                    const float B[3] = {pa.x, pa.y, pa.z};
                    const float C[3] = {pb.x, pb.y, pb.z};
                    if (m_MathCore.ComputeMaxTriangleAngle(A, B, C) > MaxTriangleAngle)
                        continue;
                    CORVAMeshTri tri(i, a, b);
                    tri.tag = i;
                    out.push_back(tri);
                }
            } catch (...) {
                SetStatusOnException(status, StatusFailed);
            }
        }
    }
    return status.load();
}

void CORVAMeshingDelaunay::MergeTriangles(CObjTriMesh& mesh)
{
    ScopedStopwatch watch(m_pMonitor, "Merging triangles");
    size_t count = 0;
    for (const auto& list : ThreadTriangles)
        count += list.size();
    mesh.ReserveTrianglesAndPoints(static_cast<int>(mesh.m_vTriangles.size() + count), 0);
    // The static schedule hands out ascending ranges by thread number, so joining the lists in
    // this order gives triangles sorted by emitting point whatever the thread count. Each list is
    // freed once copied to limit peak memory.
    for (auto& list : ThreadTriangles) {
        mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), list.begin(), list.end());
        std::vector<CORVAMeshTri>().swap(list);
    }
    ThreadTriangles.clear();
}

// The mesh must come in without triangles, since all of its triangles are read as holding cloud
// indices. It is changed only after the star and triangle stages have succeeded, so on failure or
// cancel it is left as it was.
int32_t CORVAMeshingDelaunay::MeshCloudDelaunay(CObjPtCloud& cloud, float radius, CObjTriMesh& mesh)
{
    CORVAMonitor* monitor = m_pMonitor;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const int n = cloud.GetNumPoints();
    ScopedStopwatch total(monitor, "Meshing total");
    if (!cloud.m_bHasNormals) {
        if (monitor)
            monitor->Log("No normals!\n");
        total.Cancel();
        return StatusFailed;
    }
    int32_t status = TriangulateLocally(cloud, radius);
    if (status == 0) {
        Stars.FilterStars(cloud, *this);
        status = BuildTriangles(cloud);
    }
    if (status != 0) {
        app->SetProgress(0);
        Stars.Release();
        ThreadTriangles.clear();
        total.Cancel();
        return status;
    }
    Stars.Release();
    MergeTriangles(mesh);
    mesh.ReserveTrianglesAndPoints(0, mesh.GetNumPoints() + n);
    {
        ScopedStopwatch watch(monitor, "Multi-edges");
        // This has to run before the corners are renumbered, because its tables are sized and
        // indexed by cloud point.
        RemoveDuplicateDirectedEdges(cloud, mesh);
    }
    {
        ScopedStopwatch watch(monitor, "Adding points");
        // Vertices are created on first use, so points without a triangle do not reach the mesh.
        // In a mesh without points, triangles (12,5,30) and (5,12,40) become (0,1,2) and (1,0,3).
        std::vector<int32_t> vertexOf(static_cast<size_t>(n), -1);
        for (CORVAMeshTri& tri : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const int32_t c = tri.Corner(k);
                int32_t& v = vertexOf[static_cast<size_t>(c)];
                if (v < 0) {
                    v = mesh.GetNumPoints();
                    mesh.AddVertex(cloud.m_vPoints[static_cast<size_t>(c)]);
                }
                tri.SetCorner(k, v);
            }
    }
    {
        ScopedStopwatch watch(monitor, "Triangle normals");
        mesh.ComputeBoundingBox();
        mesh.ComputeTriangleNormals();
    }
    total.Stop();
    app->SetProgress(0);
    return 0;
}

// In a consistently oriented surface a directed edge belongs to one triangle, and the neighbour
// across it runs the other way. When two triangles share v -> w, the one with the lower index
// keeps it and the other is deleted. Returns the number deleted.
int32_t CORVAMeshingDelaunay::RemoveDuplicateDirectedEdges(const CObjPtCloud& cloud, CObjTriMesh& mesh)
{
    std::vector<CORVAMeshTri>& tris = mesh.m_vTriangles;
    const int n = cloud.GetNumPoints();
    const int nt = static_cast<int>(tris.size());
    for (CORVAMeshTri& tri : tris)
        tri.tag = 0;

    // Triangles around each vertex in ascending order: counting, prefix sums, filling.
    std::vector<int32_t> first(static_cast<size_t>(n) + 1, 0);
    for (const CORVAMeshTri& tri : tris)
        for (int k = 0; k < 3; ++k)
            ++first[static_cast<size_t>(tri.Corner(k)) + 1];
    // Counts were stored one place up, so after summing, first[v] to first[v + 1] is the range of
    // v. Counts 2, 1, 3 give 0, 2, 3, 6.
    for (int v = 0; v < n; ++v)
        first[static_cast<size_t>(v) + 1] += first[static_cast<size_t>(v)];
    std::vector<int32_t> around(static_cast<size_t>(first[static_cast<size_t>(n)]));
    {
        std::vector<int32_t> fill(first.begin(), first.end() - 1);
        for (int t = 0; t < nt; ++t)
            for (int k = 0; k < 3; ++k)
                around[static_cast<size_t>(fill[static_cast<size_t>(tris[static_cast<size_t>(t)].Corner(k))]++)] = t;
    }

    // claim[w] = the triangle that holds the edge v -> w of the current vertex.
    std::vector<int32_t> claim(static_cast<size_t>(n), -1);
    int32_t deleted = 0;
    for (int v = 0; v < n; ++v) {
        const int32_t begin = first[static_cast<size_t>(v)];
        const int32_t end = first[static_cast<size_t>(v) + 1];
        for (int32_t k = begin; k < end; ++k) {
            const int32_t t = around[static_cast<size_t>(k)];
            CORVAMeshTri& tri = tris[static_cast<size_t>(t)];
            if (tri.tag == -1)
                continue;
            const int slot = tri.CornerSlot(v);
            const int32_t w = tri.Corner((slot + 1) % 3);
            int32_t& owner = claim[static_cast<size_t>(w)];
            if (owner < 0) {
                owner = t;
                continue;
            }
            // Triangles are only marked here, since around refers to them by index and erasing now
            // would shift those indices.
            tri.tag = -1;
            ++deleted;
            if (m_pMonitor)
                m_pMonitor->LogFormat("collision: tri %d with tri %d at edge (%d,%d)\n", t, owner, v, w);
        }
        // Clears just the entries this vertex could have set, which is far cheaper than refilling
        // the whole array for every v.
        for (int32_t k = begin; k < end; ++k) {
            const CORVAMeshTri& tri = tris[static_cast<size_t>(around[static_cast<size_t>(k)])];
            claim[static_cast<size_t>(tri.Corner((tri.CornerSlot(v) + 1) % 3))] = -1;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Multi-Edges: deleted %d/%d triangles\n", deleted, nt);
    if (deleted > 0)
        std::erase_if(tris, [](const CORVAMeshTri& tri) { return tri.tag == -1; });
    return deleted;
}

// ---- the command -----------------------------------------------------------------------

void CORVAMeshingDelaunay::OnMeshCloudDelaunay(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Meshing", "Search radius:", "* avg. point distance", 4.0f, 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float factor = request.value;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    const orvena::document::ObjectCommand command{.undoLabel = "Meshing",
                                                  .statusText = "Meshing...",
                                                  .resultStatus = "Meshed",
                                                  .keepOldData = request.keepOldData != 0};
    if (view)
        view->SetCursorMode(2);
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, selection,
                                                    [&](CObjPtCloud& cloud) -> std::unique_ptr<CObjTriMesh> {
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        // The radius is a multiple of the average distance,
                                                        // so that must be known before the call; the check
                                                        // in TriangulateLocally would come too late. A
                                                        // factor of 4 and an average of 0.5 give a radius of
                                                        // 2.
                                                        if (cloud.m_fAvgPointDistance < 0.0f) {
                                                            cloud.ComputeBoundingBox();
                                                            cloud.ComputeAveragePointDistance();
                                                        }
                                                        const int32_t result =
                                                            MeshCloudDelaunay(cloud, cloud.m_fAvgPointDistance * factor,
                                                                              *mesh);
                                                        if (result == 0)
                                                            return mesh;
                                                        if (result == StatusFailed)
                                                            orvena::platform::Ui().Message("Meshing failed!");
                                                        return nullptr;
                                                    });
    if (view)
        view->SetCursorMode(0);
}
