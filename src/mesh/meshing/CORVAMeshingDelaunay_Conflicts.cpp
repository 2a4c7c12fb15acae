// Repair of the star table by conflicting triangles: a triangle of one fan
// that the star of one of its other corners does not hold is worked off a
// queue, and the stars are edited until they agree. The meshing run does not
// use it; it serves the inspection of star tables.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/CORVAString.h"
#include "mesh/meshing/CORVAMeshingDelaunay.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace {

constexpr int FanDisplayMode = 14;

}   // namespace

// ---- star edits ------------------------------------------------------------------------

void CORVAMeshingDelaunay::CStars::RemoveNeighbourAt(int point, int position)
{
    // Shifts the tail one slot left inside the star's own storage, so Start and the other stars
    // stay put. A position outside the star, such as the -1 of a failed Find, is ignored. Removing
    // position 0 from {5, 7, 9 | 5} leaves {7, 9 | 7}: the first entry has changed, so the repeat
    // is written after the shift.
    const int m = Count[point];
    if (position < 0 || position >= m)
        return;
    int32_t* star = Neighbours.data() + Start[point];
    std::copy(star + position + 1, star + m, star + position);
    Count[point] = m - 1;
    if (m - 1 > 0)
        star[m - 1] = star[0];   // the repeat follows the first entry
}

void CORVAMeshingDelaunay::CStars::InsertNeighbourAt(int point, int32_t neighbour, int position)
{
    // A star has room for its entries and the repeat, so growing it in place would overwrite the
    // next one; it is rebuilt at the end and its old slots stay behind unused. Inserting 6 at
    // position 1 of {4, 8} appends {4, 6, 8 | 4}.
    const int m = Count[point];
    position = std::clamp(position, 0, m);
    // Copied out first, because growing Neighbours may reallocate the very storage the entries are
    // read from. Raw pointers into Neighbours that a caller holds are invalid afterwards for the
    // same reason.
    std::vector<int32_t> star(Neighbours.begin() + Start[point], Neighbours.begin() + Start[point] + m);
    star.insert(star.begin() + position, neighbour);
    // Taken before the append, while the size is still the offset at which the star will land.
    Start[point] = static_cast<int32_t>(Neighbours.size());
    Count[point] = m + 1;
    Neighbours.insert(Neighbours.end(), star.begin(), star.end());
    Neighbours.push_back(star.front());
}

// ---- conflicting triangles ---------------------------------------------------------------

bool CORVAMeshingDelaunay::IsTriangleInStar(int32_t a, int32_t owner, int32_t c, int32_t* found) const
{
    // The star is read as a ring and c may lie on either side of a, so orientation is not tested.
    // With the star {3, 8, 5, 9} and a = 3, c = 9 is confirmed across the wrap, as (0 + 4 - 1) % 4
    // = 3; c = 5 is not, though found becomes 1. Entries of -1 match no real index.
    const int m = Stars.Count[static_cast<size_t>(owner)];
    if (m <= 2) {
        if (found)
            *found = 1;
        return true;
    }
    const int k = Stars.Find(owner, a);
    if (found)
        *found = k >= 0 ? 1 : 0;
    if (k < 0)
        return false;
    const int32_t* star = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(owner)];
    return star[(k + m - 1) % m] == c || star[(k + 1) % m] == c;
}

// Does not look whether the triangle is queued already, so the same one can wait twice;
// ResolveConflictingTriangles checks each popped triangle against the current stars and drops
// those that are settled.
bool CORVAMeshingDelaunay::QueueConflictingTriangle(CTriangleQueue& queue, int32_t a, int32_t owner, int32_t c) const
{
    if (IsTriangleInStar(a, owner, c, nullptr)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("  New triangle not conflicting (%d, %d, %d)\n", a, owner, c);
        return false;
    }
    queue.push_back({a, owner, c});
    if (m_pMonitor)
        m_pMonitor->LogFormat("  Added conflicting triangle (%d, %d, %d) to queue\n", a, owner, c);
    return true;
}

// The loop reads the stars and writes to its thread's own queue and counters, so these need no
// lock. The static schedule hands out ascending blocks of points in thread order; joining the
// queues by thread number therefore gives ascending point order for any thread count.
int32_t CORVAMeshingDelaunay::FindConflictingTriangles(CTriangleQueue& queue, int32_t& asymmetricEdges,
                                                       int32_t& conflictingStars)
{
    const int n = static_cast<int>(Stars.Count.size());
    const int threads = LoopThreads();
    std::vector<CTriangleQueue> queues(static_cast<size_t>(threads));
    std::vector<int32_t> asymmetric(static_cast<size_t>(threads), 0);
    std::vector<int32_t> conflicting(static_cast<size_t>(threads), 0);
    std::atomic<int32_t> status{0};
    {
        ScopedStopwatch watch(m_pMonitor, "Calculating conflicting triangles");
#pragma omp parallel num_threads(threads)
        {
            const size_t thread = static_cast<size_t>(omp_get_thread_num());
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                // An OpenMP loop cannot be left early, so after a failure the remaining iterations
                // run empty.
                if (status.load(std::memory_order_relaxed) != 0)
                    continue;
                try {
                    const int m = Stars.Count[static_cast<size_t>(i)];
                    const int32_t* star = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(i)];
                    for (int j = 0; j < m; ++j) {
                        const int32_t c = star[j];
                        const int32_t d = star[(j + 1) % m];
                        // Filtered entries name no point.
                        if (c < 0 || d < 0)
                            continue;
                        // Each fan triangle (i, c, d) has two other corners, and each of them has
                        // to hold it: once c is the owner with d beside i, once d with c beside i.
                        for (const auto& [owner, other] : {std::pair{c, d}, std::pair{d, c}}) {
                            if (!QueueConflictingTriangle(queues[thread], i, owner, other))
                                continue;
                            // Asked again to sort the conflict. A queued triangle has an owner
                            // with more than 2 entries, so found = 1 means that the owner holds i
                            // beside other neighbours, and 0 that it does not hold i. Triangles
                            // are counted, not edges: a one-sided edge with a triangle on both
                            // sides counts twice.
                            int32_t found = 0;
                            IsTriangleInStar(i, owner, other, &found);
                            ++(found ? conflicting : asymmetric)[thread];
                        }
                    }
                } catch (...) {
                    // An exception must not leave the parallel region, so it is turned into a
                    // status for the code after it.
                    status.store(-1);
                }
            }
        }
    }
    if (status.load() != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Calculating conflicting triangles failed!\n");
        return status.load();
    }
    {
        // Appends to what the queue already holds, whereas both totals start from zero. A caller
        // that searches again has to clear the queue first.
        ScopedStopwatch watch(m_pMonitor, "Merging conflicting triangles");
        asymmetricEdges = 0;
        conflictingStars = 0;
        for (size_t t = 0; t < queues.size(); ++t) {
            queue.insert(queue.end(), queues[t].begin(), queues[t].end());
            asymmetricEdges += asymmetric[t];
            conflictingStars += conflicting[t];
        }
    }
    if (m_pMonitor) {
        int64_t edges = 0;
        for (int32_t count : Stars.Count)
            edges += count;
        m_pMonitor
            ->LogFormat("Asymmetric edges: %d, conflicting edge stars: %d, total conflicting: %d, total edges: %d\n",
                        asymmetricEdges, conflictingStars, asymmetricEdges + conflictingStars, static_cast<int>(edges));
    }
    return 0;
}

// The position must be one of the star's entries, since the lookup after the removal does not
// check it. The star is shortened first; the entry that followed the removed one then sits at
// `position`, with the wrap for the last one. Removing position 2 of {4, 6, 8} leaves {4, 6}:
// before = star[1] = 6, after = star[0] = 4.
void CORVAMeshingDelaunay::RemoveAndRequeue(CTriangleQueue& queue, int point, int position)
{
    Stars.RemoveNeighbourAt(point, position);
    const int m = Stars.Count[static_cast<size_t>(point)];
    // A star of one entry or none has no pair of neighbours that could close the gap.
    if (m < 2)
        return;
    const int32_t* star = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(point)];
    const int32_t before = star[(position + m - 1) % m];
    const int32_t after = star[position % m];
    if (before < 0 || after < 0 || before == after)
        return;
    QueueConflictingTriangle(queue, point, before, after);
    QueueConflictingTriangle(queue, point, after, before);
}

// Takes triangles (A, B, C) from the back of the queue, compares B's star with A's and removes or
// inserts one neighbour to bring them closer. Removals and insertions queue the new fan triangles
// they create, so the work spreads to the stars around an edit until nothing is left or the step
// limit is reached.
int32_t CORVAMeshingDelaunay::ResolveConflictingTriangles(const CObjPtCloud& cloud)
{
    CORVAMonitor* monitor = m_pMonitor;
    const auto log = [monitor](const char* format, auto... args) {
        if (monitor)
            monitor->LogFormat(format, args...);
    };
    CTriangleQueue queue;
    int32_t asymmetric = 0, conflicting = 0;
    if (FindConflictingTriangles(queue, asymmetric, conflicting) != 0)
        return -1;
    for (const auto& t : queue)
        log("Conflicting tri: %d, %d, %d\n", t[0], t[1], t[2]);

    // Reads a point as three floats from x on, which relies on x, y and z lying one after the
    // other in CORVAPt.
    const auto position = [&](int32_t v) -> const float* { return &cloud.m_vPoints[static_cast<size_t>(v)].x; };
    const auto unitNormal = [&](int32_t a, int32_t b, int32_t c, float* N) {
        const float *A = position(a), *B = position(b), *C = position(c);
        const float u[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const float v[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
        m_MathCore.CrossProduct(u, v, N);
        m_MathCore.Normalize(N[0], N[1], N[2]);
    };
    const auto offsetAlong = [&](int32_t from, int32_t to, const float* N) {
        const float *F = position(from), *T = position(to);
        return (T[0] - F[0]) * N[0] + (T[1] - F[1]) * N[1] + (T[2] - F[2]) * N[2];
    };

    // Each edit can queue new triangles; stars that keep undoing each other
    // would never empty the queue, so the work is bounded.
    const int64_t maxSteps = 16 * (static_cast<int64_t>(Stars.Neighbours.size()) + static_cast<int64_t>(queue.size())) +
                             1000;
    // The limit is fixed before the first edit, so stars appended later do not raise it: 100
    // stored entries and 10 queued triangles give 16 x 110 + 1000 = 2760 steps.
    int64_t steps = 0;
    {
        ScopedStopwatch watch(monitor, "Processing queue");
        while (!queue.empty()) {
            if (++steps > maxSteps) {
                log("Conflicting triangles: stopped after %d steps with %d queued\n", static_cast<int>(maxSteps),
                    static_cast<int>(queue.size()));
                break;
            }
            log("Conflicting tris: %d\n", static_cast<int>(queue.size()));
            const auto [A, B, C] = queue.back();
            queue.pop_back();
            // The stars may have changed since the triangle was queued, so everything about it is
            // looked up afresh here.
            const int mA = Stars.Count[static_cast<size_t>(A)];
            const int mB = Stars.Count[static_cast<size_t>(B)];
            if (mA == 0 || mB == 0) {
                log("  Triangle (%d,%d,%d): star(v1=%d) = 0\n", A, B, C, mA == 0 ? A : B);
                continue;
            }
            const int32_t* starA = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(A)];
            const int kB = Stars.Find(A, B);
            // Tells on which side of B the star of A has C. As stars run counter-clockwise, C
            // after B means that A, B, C turns counter-clockwise, and A then belongs directly
            // after C in B's star; otherwise it belongs directly before C.
            const bool follows = kB >= 0 && starA[(kB + 1) % mA] == C;
            const bool precedes = kB >= 0 && starA[(kB + mA - 1) % mA] == C;
            if (!follows && !precedes) {
                log("  Triangle (%d,%d,%d) in star(v1=%d) already deleted\n", A, B, C, A);
                continue;
            }
            const int positionC = follows ? (kB + 1) % mA : (kB + mA - 1) % mA;
            const int32_t* starB = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(B)];
            const int kA = Stars.Find(B, A);
            const int kC = Stars.Find(B, C);
            // The neighbour of C in B's star on the side where A belongs.
            const int sideOfC = kC < 0 ? -1 : (follows ? (kC + 1) % mB : (kC + mB - 1) % mB);
            if (kA >= 0) {
                if (starB[(kA + 1) % mB] == C || starB[(kA + mB - 1) % mB] == C) {
                    log("  Consistent triangles (%d,%d,%d)\n", A, B, C);
                    continue;
                }
                // B holds both A and C, but f lies beside C where A should be. With A, B, C
                // counter-clockwise at z = 0, an f lying 0.2 below B gives the offset -0.2 and
                // leaves B's star; an f 0.2 above stays, and A gives up C instead. For the other
                // turn the normal points the opposite way, hence the changed sign.
                if (kC >= 0) {
                    log("  Triangle (%d,%d,%d) not existing\n", A, B, C);
                    const int32_t f = starB[sideOfC];
                    float N[3];
                    unitNormal(A, B, C, N);
                    // A filtered neighbour gives no side to compare with.
                    float offset = f >= 0 ? offsetAlong(B, f, N) : 0.0f;
                    if (!follows)
                        offset = -offset;
                    if (f >= 0 && offset < 0.0f) {
                        log("  Deleting %d in star(v2=%d)\n", f, B);
                        RemoveAndRequeue(queue, B, sideOfC);
                    } else {
                        log("  Deleting v3=%d in star(v1=%d)\n", C, A);
                        RemoveAndRequeue(queue, A, positionC);
                    }
                    continue;
                }
                log("Tri %d, %d, %d: v3 not found in star(v2)!\n", A, B, C);
                log("  Deleting v2=%d in star(v1=%d) and v1=%d in star (v2=%d)\n", B, A, A, B);
                // Edge A-B is taken out of both stars, so that it does not become one-sided. The
                // first removal edits A's star alone; A is then looked up in B's star again.
                RemoveAndRequeue(queue, A, kB);
                RemoveAndRequeue(queue, B, Stars.Find(B, A));
                continue;
            }
            log("Triangle (%d,%d,%d): edge (%d,%d) not existing!\n", A, B, C, B, A);
            if (kC >= 0) {
                // B does not hold A. A is measured against the plane of B, C and g, the two
                // entries it would come between: above it A is inserted, on or below it A gives up
                // B. A filtered g offers no plane, and then A gives up B as well.
                const int32_t g = starB[sideOfC];
                float offset = 0.0f;
                if (g >= 0) {
                    float N[3];
                    unitNormal(B, C, g, N);
                    offset = offsetAlong(B, A, N);
                    if (!follows)
                        offset = -offset;
                }
                if (g >= 0 && offset > 0.0f) {
                    log("  Asymmetric edges: inserting v1=%d in star(v2=%d) between %d and %d\n", A, B, C, g);
                    // With C at position 1, A goes to 2 in {7, C, g}, giving {7, C, A, g}, or to 1
                    // in {g, C, 7}, giving {g, A, C, 7}. The old pointers into the stars are not
                    // used after this call.
                    Stars.InsertNeighbourAt(B, A, follows ? kC + 1 : kC);
                    // The insertion splits the fan triangle (B, C, g) into two, and each is put to
                    // both of its outer corners.
                    QueueConflictingTriangle(queue, B, C, A);
                    QueueConflictingTriangle(queue, B, A, C);
                    QueueConflictingTriangle(queue, B, A, g);
                    QueueConflictingTriangle(queue, B, g, A);
                } else {
                    log("  Asymmetric edges: deleting v2=%d in star(v1=%d)\n", B, A);
                    RemoveAndRequeue(queue, A, kB);
                }
                continue;
            }
            log("  Asymmetric edges: v3=%d not in star(v2=%d), deleting v2=%d in star(v1=%d)\n", C, B, B, A);
            RemoveAndRequeue(queue, A, kB);
        }
    }

    // The second search serves the log alone: its triangles are not worked off, and its failure
    // does not change the result 0.
    queue.clear();
    if (FindConflictingTriangles(queue, asymmetric, conflicting) == 0) {
        int32_t conflictingCount = 0, asymmetricCount = 0;
        for (const auto& t : queue) {
            int32_t found = 0;
            IsTriangleInStar(t[0], t[1], t[2], &found);
            if (found)
                log("Conflicting tri: %d, %d, %d: conflicting edge stars %d\n", t[0], t[1], t[2], ++conflictingCount);
            else
                log("Conflicting tri: %d, %d, %d: asymmetric edge %d\n", t[0], t[1], t[2], ++asymmetricCount);
        }
    }
    return 0;
}

// ---- one fan as a mesh -----------------------------------------------------------------------

void CORVAMeshingDelaunay::AddFanMesh(const CObjPtCloud& cloud, int point)
{
    if (!m_pDoc || point < 0 || point >= static_cast<int>(Stars.Count.size()))
        return;
    auto mesh = std::make_unique<CObjTriMesh>();
    const int m = Stars.Count[static_cast<size_t>(point)];
    const int32_t* star = Stars.Neighbours.data() + Stars.Start[static_cast<size_t>(point)];
    // Maps cloud indices to mesh vertices, so that a neighbour shared by two fan triangles is
    // added once. The star {5, 9, 7} gives the centre vertex 0 and the neighbours 1, 2, 3, with
    // the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 1).
    std::vector<int32_t> vertexOf(cloud.m_vPoints.size(), -1);
    const auto vertex = [&](int32_t c) {
        int32_t& v = vertexOf[static_cast<size_t>(c)];
        if (v < 0) {
            v = mesh->GetNumPoints();
            mesh->AddVertex(cloud.m_vPoints[static_cast<size_t>(c)]);
        }
        return v;
    };
    for (int j = 0; j < m; ++j) {
        const int32_t a = star[j];
        const int32_t b = star[(j + 1) % m];
        // A filtered neighbour leaves a gap in the fan, as both triangles that touch it are
        // skipped.
        if (a < 0 || b < 0)
            continue;
        // Three separate statements fix the vertex numbering; as arguments of one call they could
        // be evaluated in any order.
        const int32_t v0 = vertex(point);
        const int32_t v1 = vertex(a);
        const int32_t v2 = vertex(b);
        mesh->m_vTriangles.emplace_back(v0, v1, v2);
    }
    mesh->ComputeBoundingBox();
    mesh->EnsureMeshEdges();
    mesh->UpdateNormals(false);
    mesh->SetName(StrPrintf("Fan %3d", point));
    mesh->SetDisplayMode(FanDisplayMode);
    // The unique_ptr gives the mesh up here; the raw pointer is kept because the object is still
    // hidden after it has been added.
    CObjTriMesh* added = mesh.release();
    m_pDoc->AddObject(nullptr, added, 0);
    added->SetVisible(0);   // adding shows an object
}
