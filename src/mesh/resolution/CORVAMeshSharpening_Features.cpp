// Feature detection and feature normal sharpening of CORVAMeshSharpening:
// the feature triangles and their radius neighbourhoods, the smoothing of
// the absolute feature points, the two queue steps that give the feature
// triangles the normals of the settled surface beside them, the averaging
// of fillet normals and the whole sharpening sequence.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SharpeningSupport.h"
#include "mesh/topology/CORVAPriorityQueue.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"

using orvena::mesh::sharpening::FinishFilteredMesh;
using orvena::mesh::sharpening::ReadStatus;
using orvena::mesh::sharpening::SetFailed;
using orvena::mesh::sharpening::TriangleCentroids;

namespace {

// Triangles from which one more thread pays in the feature test: each one
// floods a radius neighbourhood of some dozens of triangles and may compare
// all their pairs.
constexpr size_t FeatureGrain = 256;
// Triangles a thread takes at a time in the feature test: feature regions
// cost far more than flat ones, so the work is handed out in small pieces.
constexpr int64_t FeatureChunk = 256;
// Passes of the on-surface smoothing of the absolute feature points and of
// the fillet averaging.
constexpr int FeatureSmoothingPasses = 10;
// AverageFilletNormals swaps two buffers on each pass and picks the final one by index, so this
// count may be odd or even.
constexpr int FilletPasses = 10;
// Colour of the sharp-edge points (0x00BBGGRR).
constexpr uint32_t SharpEdgeColour = 0x00D0D0C0u;
// Tag of a triangle that a queue step has not queued (CORVAPriorityQueue).
constexpr int32_t NeverQueued = -2;

// Equals the cosine of the angle between the triangles only while both normals have unit length;
// the comparisons with cosines of the angle setting depend on that. A larger value means a smaller
// turn.
inline float DotNormals(const CORVAMeshTri& a, const CORVAMeshTri& b)
{
    return a.nx * b.nx + a.ny * b.ny + a.nz * b.nz;
}

// Left without the square root, so a result must be compared with a squared radius or with another
// squared distance.
inline float SquaredDistance(const float* a, const CORVAPt& p)
{
    const float dx = p.x - a[0], dy = p.y - a[1], dz = p.z - a[2];
    return dx * dx + dy * dy + dz * dz;
}

// True when some pair of listed normals has a dot product of `limit` or
// less (the feature test's second measure, stopped at the first such pair).
bool HasPairAtOrBelow(const std::vector<CORVAMeshTri>& triangles, const std::vector<int32_t>& list, float limit)
{
    const size_t k = list.size();
    // Written as a + 1 < k because k is unsigned: k - 1 would wrap to a huge number for an empty
    // list. Lists of no or one triangle have no pair and give false.
    for (size_t a = 0; a + 1 < k; ++a) {
        const CORVAMeshTri& na = triangles[static_cast<size_t>(list[a])];
        for (size_t b = a + 1; b < k; ++b) {
            if (DotNormals(na, triangles[static_cast<size_t>(list[b])]) <= limit)
                return true;
        }
    }
    return false;
}

}   // namespace

// Yields the part of m_neighbours that belongs to triangle t, and true only if it is not empty.
// Triangles that failed the feature test have the range 0 to 0 and give false. Those of parts
// dropped for their size lose the flag but keep their range, so this is not the same question as
// Flagged. The index t itself is not checked.
bool CORVAMeshSharpening::NeighbourRange(size_t t, size_t triangles, int32_t& begin, int32_t& end) const
{
    // Cleared first, so a caller that gets false also holds an empty range.
    begin = end = 0;
    // Arrays sized for another triangle count belong to another mesh state, and their offsets
    // would mean nothing here.
    if (m_neighbourStart.size() != triangles || m_neighbourEnd.size() != triangles)
        return false;
    begin = m_neighbourStart[t];
    end = m_neighbourEnd[t];
    if (begin < 0 || end < begin || static_cast<size_t>(end) > m_neighbours.size()) {
        begin = end = 0;
        return false;
    }
    return end > begin;
}

// ---- feature detection ----------------------------------------------------------------

void CORVAMeshSharpening::GatherNeighbourhood(const CObjTriMesh& mesh, int triangle, float radius2,
                                              const std::vector<float>& centroids, std::vector<int32_t>& stack,
                                              std::vector<uint8_t>& marks, std::vector<int32_t>& out)
{
    const std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    // The buffer may already hold entries from the caller; remembering where this gathering starts
    // lets the final loop reset the marks of its own triangles alone.
    const size_t first = out.size();
    const CORVAMeshTri& base = triangles[static_cast<size_t>(triangle)];
    const float* c = &centroids[3 * static_cast<size_t>(triangle)];
    stack.clear();
    stack.push_back(triangle);
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        marks[static_cast<size_t>(t)] = 1;
        out.push_back(t);
        if (!edges)
            continue;
        for (int s = 0; s < 3; ++s) {
            const int32_t g = edges->GetNeighbourIndex(t, s);
            if (g < 0 || marks[static_cast<size_t>(g)] != 0)
                continue;
            const CORVAMeshTri& tri = triangles[static_cast<size_t>(g)];
            // Compared with the start triangle, not with the one just left: a triangle turned by
            // more than 90 degrees from the start stops the flood, which keeps it from running
            // round a thin wall to the opposite side.
            if (DotNormals(base, tri) < 0.0f)
                continue;
            const float* cg = &centroids[3 * static_cast<size_t>(g)];
            const float dx = cg[0] - c[0], dy = cg[1] - c[1], dz = cg[2] - c[2];
            // The centroid is tried first, and the corners only if it lies too far off, so a large
            // triangle that reaches into the radius still counts. With radius 1, a centroid at 1.3
            // fails (1.69), but a corner at 0.9 passes (0.81 < 1). The flood goes on only from
            // accepted triangles, so the neighbourhood is connected, and a nearby but separate
            // sheet stays out.
            bool near = dx * dx + dy * dy + dz * dz < radius2;
            for (int k = 0; k < 3 && !near; ++k)
                near = SquaredDistance(c, points[static_cast<size_t>(tri.Corner(k))]) < radius2;
            if (near)
                stack.push_back(g);
        }
    }
    // Undoing just the listed marks costs as much as the neighbourhood, not the mesh. The marks
    // must be all zero again, since the same thread uses them for its next triangle.
    for (size_t i = first; i < out.size(); ++i)
        marks[static_cast<size_t>(out[i])] = 0;
}

// Gives the cosine of the largest turn between a listed normal and their mean. Each triangle
// counts alike, whatever its area. It takes two walks through the list, which makes it the cheap
// first test before the pairs are compared.
float CORVAMeshSharpening::MinDotToMeanNormal(const CObjTriMesh& mesh, const std::vector<int32_t>& list)
{
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int32_t t : list) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        sx += tri.nx;
        sy += tri.ny;
        sz += tri.nz;
    }
    // Without a usable mean direction the answer is 1, the value of a flat neighbourhood, and the
    // detection then passes the triangle over.
    if (m_MathCore.Normalize(sx, sy, sz) != 0)
        return 1.0f;
    float least = 1.0f;
    for (int32_t t : list) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        least = std::min(least, tri.nx * sx + tri.ny * sy + tri.nz * sz);
    }
    return least;
}

// Looks at each pair without an early stop, so the cost grows with the square of the list: 40
// triangles make 780 products. Fewer than two triangles give 1.
float CORVAMeshSharpening::MinPairwiseDot(const CObjTriMesh& mesh, const std::vector<int32_t>& list)
{
    float least = 1.0f;
    for (size_t a = 0; a + 1 < list.size(); ++a) {
        const CORVAMeshTri& na = mesh.m_vTriangles[static_cast<size_t>(list[a])];
        for (size_t b = a + 1; b < list.size(); ++b)
            least = std::min(least, DotNormals(na, mesh.m_vTriangles[static_cast<size_t>(list[b])]));
    }
    return least;
}

// Appends the flagged triangles connected to this one across edges. Tag 1 means already gathered,
// so the caller must have reset the tags beforehand; an unflagged or gathered start adds nothing,
// and the caller sees an empty part.
void CORVAMeshSharpening::GatherFeaturePart(CObjTriMesh& mesh, int triangle, std::vector<int32_t>& stack,
                                            std::vector<int32_t>& out)
{
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    if (!Flagged(static_cast<size_t>(triangle)) || triangles[static_cast<size_t>(triangle)].tag == 1)
        return;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    stack.clear();
    stack.push_back(triangle);
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        triangles[static_cast<size_t>(t)].tag = 1;
        out.push_back(t);
        if (!edges)
            continue;
        for (int s = 0; s < 3; ++s) {
            const int32_t g = edges->GetNeighbourIndex(t, s);
            if (g >= 0 && Flagged(static_cast<size_t>(g)) && triangles[static_cast<size_t>(g)].tag != 1)
                stack.push_back(g);
        }
    }
}

// Flags the triangles whose neighbourhood contains two normals turned by the angle or more, and
// stores those neighbourhoods for the later normal steps. Point tags come out as 0 away from
// features, 1 on the rim of a feature region and 2 inside it, which SmoothFeaturePoints reads. It
// overwrites the triangle tags and returns -1 on failure.
int CORVAMeshSharpening::DetectFeatureFaces(CObjTriMesh& mesh, float radius, float angle, int minSize)
{
    const float cosAngle = std::cos(angle);
    // If each normal lies within half the angle of the mean, no two can be the full angle apart.
    // For 60 degrees, a least dot above cos 30 = 0.866 therefore settles the triangle as flat
    // without comparing pairs.
    const float cosHalf = std::cos(0.5f * angle);
    const float radius2 = radius * radius;
    ScopedStopwatch watch(m_pMonitor, "Feature faces");
    ShowStatus("Calculating feature faces...");

    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    std::vector<CORVAPt>& points = mesh.m_vPoints;
    const size_t n = triangles.size();
    const size_t nV = points.size();
    // The arrays get one entry per triangle even where nothing is found, because NeighbourRange
    // refuses arrays of any other size.
    m_faceFlags.assign(n, 0);
    m_neighbourStart.assign(n, 0);
    m_neighbourEnd.assign(n, 0);
    m_neighbours.clear();
    for (CORVAPt& p : points)
        p.tag = 0;

    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges) {
        // A corner outside the points: no centroid or neighbour can be read.
        watch.Cancel();
        return -1;
    }
    std::vector<float> centroids;
    TriangleCentroids(mesh, centroids);
    for (CORVAMeshTri& tri : triangles)
        tri.tag = 0;

    // The triangles go out in chunks of FeatureChunk; each chunk keeps the
    // neighbourhoods of its feature triangles in its own buffer, and the
    // buffers are then laid end to end in chunk order, so the lists come out
    // in triangle order whatever the team. Every gathering has marks of its
    // own (one byte per triangle and thread, reset by the gathering itself).
    int status = 0;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        const int threads = orvena::objects::MeshLoopThreads(n, FeatureGrain);
        const int64_t count = static_cast<int64_t>(n);
        // Rounds up, so the last chunk may be short: 1000 triangles give 1255 / 256 = 4 chunks,
        // the last with 232 triangles.
        const int64_t chunks = (count + FeatureChunk - 1) / FeatureChunk;
        std::vector<std::vector<int32_t>> found(static_cast<size_t>(chunks));
        std::atomic<int64_t> done{0};
#pragma omp parallel num_threads(threads)
        {
            const bool reporter = omp_get_thread_num() == 0;
            std::vector<int32_t> stack, list;
            std::vector<uint8_t> marks;
            // An exception must not leave an OpenMP region, so failures are turned into the shared
            // status. The thread cannot return here either, as the whole team has to reach the
            // loop below.
            try {
                marks.assign(n, 0);
            } catch (...) {
                SetFailed(status);
            }
#pragma omp for schedule(dynamic, 1)
            for (int64_t chunk = 0; chunk < chunks; ++chunk) {
                // A worksharing loop cannot be left with break; after a failure the remaining
                // chunks are just passed over.
                if (ReadStatus(status) != 0)
                    continue;
                try {
                    std::vector<int32_t>& mine = found[static_cast<size_t>(chunk)];
                    const int64_t end = std::min(count, (chunk + 1) * FeatureChunk);
                    for (int64_t i = chunk * FeatureChunk; i < end; ++i) {
                        // Counts the triangles of the whole team, while only thread 0 reports, so
                        // the display is driven from one thread. Relaxed order is enough because
                        // no other data depends on the counter. Progress is in thousandths.
                        const int64_t step = done.fetch_add(1, std::memory_order_relaxed) + 1;
                        if (reporter)
                            ShowProgress(static_cast<int>(1000 * step / count));
                        list.clear();
                        GatherNeighbourhood(mesh, static_cast<int>(i), radius2, centroids, stack, marks, list);
                        // The linear test comes first, and most of the saving lies in its order:
                        // the pair test runs only for neighbourhoods that it could not clear.
                        if (MinDotToMeanNormal(mesh, list) > cosHalf)
                            continue;
                        if (!HasPairAtOrBelow(triangles, list, cosAngle))
                            continue;
                        // Threads write to these shared arrays without a lock. That holds because
                        // each triangle belongs to one chunk and the flags are whole bytes; packed
                        // bits would share memory between neighbouring triangles.
                        m_faceFlags[static_cast<size_t>(i)] = 1;
                        // Offsets into the chunk's buffer until the buffers
                        // are joined.
                        m_neighbourStart[static_cast<size_t>(i)] = static_cast<int32_t>(mine.size());
                        mine.insert(mine.end(), list.begin(), list.end());
                        m_neighbourEnd[static_cast<size_t>(i)] = static_cast<int32_t>(mine.size());
                    }
                } catch (...) {
                    SetFailed(status);
                }
            }
        }
        if (status == 0) {
            try {
                // The total is summed first so that the joined array is allocated once.
                size_t total = 0;
                for (const std::vector<int32_t>& part : found)
                    total += part.size();
                m_neighbours.reserve(total);
                for (int64_t chunk = 0; chunk < chunks; ++chunk) {
                    // The entries already joined are the shift for this chunk: if 500 precede it,
                    // a local range of 20 to 45 becomes 520 to 545. It must be read before the
                    // chunk's own entries are appended.
                    const int32_t offset = static_cast<int32_t>(m_neighbours.size());
                    const int64_t end = std::min(count, (chunk + 1) * FeatureChunk);
                    for (int64_t i = chunk * FeatureChunk; i < end; ++i) {
                        if (!m_faceFlags[static_cast<size_t>(i)])
                            continue;
                        m_neighbourStart[static_cast<size_t>(i)] += offset;
                        m_neighbourEnd[static_cast<size_t>(i)] += offset;
                    }
                    std::vector<int32_t>& part = found[static_cast<size_t>(chunk)];
                    m_neighbours.insert(m_neighbours.end(), part.begin(), part.end());
                    // Swapping with an empty vector releases the memory at once, where clear would
                    // keep the capacity; this holds down the time both copies exist.
                    std::vector<int32_t>().swap(part);
                }
            } catch (...) {
                status = -1;
            }
        }
    }
    // Takes back all partial results, so that after a failure no triangle is flagged and
    // NeighbourRange finds nothing.
    if (status != 0) {
        m_neighbours.clear();
        std::fill(m_neighbourStart.begin(), m_neighbourStart.end(), 0);
        std::fill(m_neighbourEnd.begin(), m_neighbourEnd.end(), 0);
        std::fill(m_faceFlags.begin(), m_faceFlags.end(), 0);
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        app->SetProgress(0);
        watch.Cancel();
        return -1;
    }

    // Feature parts of fewer triangles than minSize lose their flags; each is
    // gathered once, from its first triangle, and the tags mark the gathered
    // ones.
    const size_t least = static_cast<size_t>(static_cast<unsigned int>(minSize));
    int droppedParts = 0;
    int droppedEntries = 0;
    std::vector<int32_t> stack, part;
    for (size_t j = 0; j < n; ++j) {
        part.clear();
        GatherFeaturePart(mesh, static_cast<int>(j), stack, part);
        // A part of exactly minSize triangles stays, and 0 or 1 keeps them all. A negative minSize
        // becomes a huge unsigned count and drops each part.
        if (part.empty() || part.size() >= least)
            continue;
        // Only the flags go; the stored ranges remain. The two queue steps ask for flags and so
        // ignore these triangles, while AverageFilletNormals asks for ranges and still visits
        // them.
        for (int32_t t : part)
            m_faceFlags[static_cast<size_t>(t)] = 0;
        ++droppedParts;
        droppedEntries += static_cast<int>(part.size());
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d parts having less than %d tris, totally deleted: %d tris\n", droppedParts,
                              minSize, droppedEntries);

    // Corners of feature triangles: 2, or 1 where a triangle around the
    // vertex is none.
    int flagged = 0;
    // Runs after the small parts are dropped, so their corners stay at 0 unless a kept feature
    // triangle shares them.
    for (size_t t = 0; t < n; ++t) {
        if (!m_faceFlags[t])
            continue;
        ++flagged;
        const CORVAMeshTri& tri = triangles[t];
        for (int k = 0; k < 3; ++k)
            points[static_cast<size_t>(tri.Corner(k))].tag = 2;
    }
    int absolute = 0;
    for (size_t v = 0; v < nV; ++v) {
        if (points[v].tag == 0)
            continue;
        CORVAMeshTri* const* around = nullptr;
        const int size = edges->GetVertexTriangleList(static_cast<int>(v), around);
        for (int k = 0; k < size; ++k) {
            // The list holds pointers into the triangle array, so the difference to its start is
            // the triangle index. One unflagged triangle is enough to put the vertex on the rim.
            if (!m_faceFlags[static_cast<size_t>(around[k] - triangles.data())]) {
                points[v].tag = 1;
                break;
            }
        }
        if (points[v].tag == 2)
            ++absolute;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d/%d absolute feature points, %d/%d feature triangles\n", absolute,
                              static_cast<int>(nV), flagged, static_cast<int>(n));
    ShowProgress(0);
    watch.Stop();
    return 0;
}

// Moves only the points with tag 2, so the rim towards the settled surface stays in place. It
// needs the tags just as DetectFeatureFaces left them. The list holds pointers into the point
// array, which must not be resized meanwhile.
int CORVAMeshSharpening::SmoothFeaturePoints(CObjTriMesh& mesh)
{
    ScopedStopwatch watch(m_pMonitor, "Smoothing abs feature points");
    std::vector<CORVAPt*> movable;
    for (CORVAPt& p : mesh.m_vPoints)
        if (p.tag == 2)
            movable.push_back(&p);
    CORVASmoother smoother;
    smoother.m_pMonitor = m_pMonitor;
    smoother.SmoothMeshOnSurface(mesh, mesh, FeatureSmoothingPasses, &movable);
    return 0;
}

// ---- feature normal sharpening --------------------------------------------------------

float CORVAMeshSharpening::BestNeighbour(CObjTriMesh& mesh, int triangle, int& neighbour)
{
    // Picks the edge neighbour with the lowest cost. The pair of neighbour -1 and cost -1 means
    // that there is none, or no current adjacency; real costs are not negative apart from
    // rounding, so callers test for a value below 0.
    neighbour = -1;
    const CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges)
        return -1.0f;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    float best = -1.0f;
    for (int s = 0; s < 3; ++s) {
        const int32_t t = edges->GetNeighbourIndex(triangle, s);
        if (t < 0)
            continue;
        // A settled neighbour costs 0 with an equal normal, 0.5 at a right angle and 1 when
        // opposite. A neighbour that is still a feature costs a flat 1, so a settled one wins
        // unless it faces the other way. On a tie the earlier side is kept.
        const float cost = Flagged(static_cast<size_t>(t)) ? 1.0f
                                                           : 0.5f * (1.0f - DotNormals(tri, mesh.m_vTriangles[t]));
        if (neighbour < 0 || cost < best) {
            best = cost;
            neighbour = t;
        }
    }
    return best;
}

// Replaces the normal by a weighted mean of the settled normals in the stored neighbourhood,
// counting just those turned less than the angle from the source. Normals beyond a sharp edge thus
// add nothing, and the triangle joins one side instead of blending both. With no usable neighbour
// it returns false and leaves the normal as it was.
bool CORVAMeshSharpening::FilterFeatureNormal(CObjTriMesh& mesh, int triangle, int source, float cosAngle)
{
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const size_t n = triangles.size();
    int32_t begin = 0, end = 0;
    if (source < 0 || static_cast<size_t>(source) >= n || !NeighbourRange(static_cast<size_t>(triangle), n, begin, end))
        return false;
    const CORVAMeshTri& ref = triangles[static_cast<size_t>(source)];
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    bool counted = false;
    for (int32_t k = begin; k < end; ++k) {
        const size_t j = static_cast<size_t>(m_neighbours[static_cast<size_t>(k)]);
        if (j >= n || Flagged(j))
            continue;
        const CORVAMeshTri& nj = triangles[j];
        // The weight falls to zero at the limit and is squared below: with cosAngle 0.5, a dot of
        // 1.0 counts 0.25, but a dot of 0.6 only 0.01.
        const float w = DotNormals(nj, ref) - cosAngle;
        if (w <= 0.0f)
            continue;
        sx += w * w * nj.nx;
        sy += w * w * nj.ny;
        sz += w * w * nj.nz;
        counted = true;
    }
    if (!counted)
        return false;
    m_MathCore.Normalize(sx, sy, sz);
    CORVAMeshTri& tri = triangles[static_cast<size_t>(triangle)];
    tri.nx = sx;
    tri.ny = sy;
    tri.nz = sz;
    return true;
}

// Settles the feature triangles one at a time from the queue, so that normals spread inward from
// the surrounding surface. Each settled triangle loses its flag and then serves as a source for
// the others. Triangle normals and tags change; points do not.
int CORVAMeshSharpening::FilterFeatureNormals(CObjTriMesh& mesh, float angle)
{
    const float c = std::cos(angle);
    ScopedStopwatch watch(m_pMonitor, "Filtering normals");
    if (!orvena::mesh::EnsureAdjacency(mesh)) {
        watch.Cancel();
        return -1;
    }
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const size_t n = triangles.size();
    // The flags serve as the "not yet settled" state during the loop and are put back at the end,
    // because RectifyNormals has to start from the full feature set.
    const std::vector<uint8_t> savedFlags = m_faceFlags;
    std::vector<int32_t> sources(n, -1);
    for (CORVAMeshTri& tri : triangles)
        tri.tag = NeverQueued;

    // The queue holds pointers into the triangle array, and the index is recovered from them after
    // each Pop, so the array must not be resized or reordered while it runs.
    CORVAPriorityQueue<CORVAMeshTri> queue;
    int queued = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!Flagged(i))
            continue;
        int source = -1;
        const float cost = BestNeighbour(mesh, static_cast<int>(i), source);
        // A triangle without any edge neighbour has no source to follow; it is left out and keeps
        // its normal.
        if (cost < 0.0f)
            continue;
        sources[i] = source;
        queue.Insert(&triangles[i], cost);
        ++queued;
    }
    ShowStatus("Filtering normals...");
    int taken = 0;
    while (!queue.IsEmpty()) {
        CORVAMeshTri* top = queue.Pop();
        const size_t i = static_cast<size_t>(top - triangles.data());
        ++taken;
        // The product is taken in 64 bits, as 1000 * taken would overflow an int beyond some 2.1
        // million triangles. The divisor cannot be 0, since the loop runs only after an insertion.
        ShowProgress(static_cast<int>(1000LL * taken / queued));
        // The normal is computed before the flag is cleared: the triangle is in its own
        // neighbourhood, and once unflagged its old normal would enter the mean. The flag goes
        // even if no mean was found, so the triangle then passes on the normal it has.
        FilterFeatureNormal(mesh, static_cast<int>(i), sources[i], c);
        m_faceFlags[i] = 0;
        int32_t begin = 0, end = 0;
        if (!NeighbourRange(i, n, begin, end))
            continue;
        for (int32_t k = begin; k < end; ++k) {
            const size_t j = static_cast<size_t>(m_neighbours[static_cast<size_t>(k)]);
            // Triangles never queued hold the tag -2, and the test for a tag of at least 1 keeps
            // them away from ChangeKey.
            if (j == i || j >= n || !Flagged(j) || triangles[j].tag < 1)
                continue;
            int source = -1;
            const float cost = BestNeighbour(mesh, static_cast<int>(j), source);
            if (cost < 0.0f)
                continue;
            // The source is renewed together with the key, since the triangle just settled may now
            // be the better neighbour; a cost of 1 can drop to nearly 0.
            sources[j] = source;
            queue.ChangeKey(&triangles[j], cost);
        }
    }
    m_faceFlags = savedFlags;
    ShowProgress(0);
    watch.Stop();
    return 0;
}

// True when at least two of the three edge neighbours are turned by more than the angle. One such
// neighbour is normal beside a sharp edge; two mean that the triangle stands out from its
// surroundings. Open sides count as not turned.
bool CORVAMeshSharpening::IsIrregular(CObjTriMesh& mesh, int triangle, float cosAngle)
{
    const CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges)
        return false;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    int turned = 0;
    for (int s = 0; s < 3; ++s) {
        const int32_t g = edges->GetNeighbourIndex(triangle, s);
        if (g >= 0 && DotNormals(tri, mesh.m_vTriangles[static_cast<size_t>(g)]) < cosAngle)
            ++turned;
    }
    return turned >= 2;
}

// Takes the neighbour chosen by BestNeighbour but measures the real turn to it, even where that
// neighbour is a feature and cost a flat 1. The key runs from 0 for equal normals to 2 for
// opposite ones. Source and key are written only on success.
bool CORVAMeshSharpening::RectifyKey(CObjTriMesh& mesh, int triangle, int& source, double& key)
{
    int neighbour = -1;
    if (BestNeighbour(mesh, triangle, neighbour) < 0.0f)
        return false;
    const float value = 1.0f - DotNormals(mesh.m_vTriangles[static_cast<size_t>(neighbour)],
                                          mesh.m_vTriangles[static_cast<size_t>(triangle)]);
    // Rounding can lift the dot of two nearly equal normals just above 1; such a triangle is
    // refused, not given a negative key.
    if (value < 0.0f)
        return false;
    source = neighbour;
    key = value;
    return true;
}

// Repairs feature triangles that still stand out after FilterFeatureNormals by giving them the
// normal of their best neighbour. It works on the normals, flags and tags alone, and uses the
// flags as a settled state in the same way.
int CORVAMeshSharpening::RectifyNormals(CObjTriMesh& mesh, float angle)
{
    const float c = std::cos(angle);
    ScopedStopwatch watch(m_pMonitor, "Rectifying normals");
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges) {
        watch.Cancel();
        return -1;
    }
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const size_t n = triangles.size();
    const std::vector<uint8_t> savedFlags = m_faceFlags;
    std::vector<int32_t> sources(n, -1);
    for (CORVAMeshTri& tri : triangles)
        tri.tag = NeverQueued;

    CORVAPriorityQueue<CORVAMeshTri> queue;
    int features = 0;
    int queued = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!Flagged(i))
            continue;
        ++features;
        int source = -1;
        double key = 0.0;
        if (!IsIrregular(mesh, static_cast<int>(i), c) || !RectifyKey(mesh, static_cast<int>(i), source, key))
            continue;
        sources[i] = source;
        queue.Insert(&triangles[i], key);
        ++queued;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d tris, %d feature tris, %d tris to be rectified\n", static_cast<int>(n), features,
                              queued);
    ShowStatus("Rectifying normals...");
    int taken = 0;
    while (!queue.IsEmpty()) {
        CORVAMeshTri* top = queue.Pop();
        const size_t t = static_cast<size_t>(top - triangles.data());
        ++taken;
        ShowProgress(static_cast<int>(1000LL * taken / queued));
        // Tested again, because neighbours taken earlier may have changed their normals and made
        // this triangle regular. It then keeps both its normal and its flag.
        if (!IsIrregular(mesh, static_cast<int>(t), c))
            continue;
        const CORVAMeshTri& from = triangles[static_cast<size_t>(sources[t])];
        CORVAMeshTri& tri = triangles[t];
        // The source normal is copied, not averaged, so the triangle falls fully on one side of
        // the edge.
        tri.nx = from.nx;
        tri.ny = from.ny;
        tri.nz = from.nz;
        m_faceFlags[t] = 0;
        // Only edge neighbours need a new key, because BestNeighbour looks no further than the
        // three sides.
        for (int s = 0; s < 3; ++s) {
            const int32_t p = edges->GetNeighbourIndex(static_cast<int>(t), s);
            if (p < 0 || !Flagged(static_cast<size_t>(p)) || triangles[static_cast<size_t>(p)].tag < 1)
                continue;
            int source = -1;
            double key = 0.0;
            if (!RectifyKey(mesh, p, source, key))
                continue;
            sources[static_cast<size_t>(p)] = source;
            queue.ChangeKey(&triangles[static_cast<size_t>(p)], key);
        }
    }
    m_faceFlags = savedFlags;
    ShowProgress(0);
    watch.Stop();
    return 0;
}

// Rounds off the normals near sharp edges: it collects points on the edges, picks the triangles
// close to them and averages their normals over their vertex rings. It needs the ranges from
// DetectFeatureFaces and reads the normals as they are now, which in SharpenMesh means after both
// queue steps. Without any sharp-edge point nothing changes and 0 is returned.
int CORVAMeshSharpening::AverageFilletNormals(CObjTriMesh& mesh, float angle, float filletDistance)
{
    // Written as a negated comparison so that a NaN distance also ends here.
    if (!(filletDistance > 0.0f))
        return 0;
    const float c = std::cos(angle);
    const CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges)
        return -1;
    ShowStatus("Calculating sharp edge points...");
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    const size_t n = triangles.size();
    std::vector<float> centroids;
    TriangleCentroids(mesh, centroids);

    // Sharp-edge points: for each tested triangle the corner nearest to its
    // centroid among the neighbours turned by θ or more, each vertex once.
    CObjPtCloud sharpEdge;
    std::vector<uint8_t> taken(points.size(), 0);
    for (size_t i = 0; i < n; ++i) {
        int32_t begin = 0, end = 0;
        if (!NeighbourRange(i, n, begin, end))
            continue;
        const CORVAMeshTri& ti = triangles[i];
        const float* ci = &centroids[3 * i];
        int32_t nearest = -1;
        float nearest2 = 0.0f;
        for (int32_t k = begin; k < end; ++k) {
            const size_t j = static_cast<size_t>(m_neighbours[static_cast<size_t>(k)]);
            // Passes over neighbours turned by less than the angle. That includes the triangle
            // itself if it is listed, since its dot with itself is about 1.
            if (j >= n || DotNormals(ti, triangles[j]) > c)
                continue;
            int32_t corner = -1;
            float corner2 = 0.0f;
            for (int q = 0; q < 3; ++q) {
                const int32_t v = triangles[j].Corner(q);
                const float d2 = SquaredDistance(ci, points[static_cast<size_t>(v)]);
                if (corner < 0 || d2 < corner2) {
                    corner = v;
                    corner2 = d2;
                }
            }
            if (nearest < 0 || corner2 < nearest2) {
                nearest = corner;
                nearest2 = corner2;
            }
        }
        if (nearest < 0 || taken[static_cast<size_t>(nearest)])
            continue;
        taken[static_cast<size_t>(nearest)] = 1;
        CORVAPt p;
        p.x = points[static_cast<size_t>(nearest)].x;
        p.y = points[static_cast<size_t>(nearest)].y;
        p.z = points[static_cast<size_t>(nearest)].z;
        p.nx = p.ny = p.nz = 0.0f;
        p.colour = SharpEdgeColour;
        p.tag = 0;
        sharpEdge.AddPoint(p);
    }

    ShowStatus("Averaging fillet normals...");
    if (sharpEdge.GetNumPoints() == 0)
        return 0;
    sharpEdge.ComputeBoundingBox();
    const CORVACloudGrid* grid = sharpEdge.GetCloudGrid(3.0f * sharpEdge.GetAveragePointDistance());
    if (!grid)
        return -1;
    std::vector<int32_t> fillet;
    for (size_t i = 0; i < n; ++i) {
        int32_t begin = 0, end = 0;
        if (!NeighbourRange(i, n, begin, end))
            continue;
        const float* ci = &centroids[3 * i];
        // A triangle belongs to the fillet if the grid finds a sharp-edge point within the fillet
        // distance of its centroid. Only triangles with a stored neighbourhood are asked.
        if (grid->FindNearestPoint(ci[0], ci[1], ci[2], filletDistance))
            fillet.push_back(static_cast<int32_t>(i));
    }
    // The rings of the fillet triangles, gathered once for all passes.
    std::vector<int32_t> ringStart(1, 0), rings, ring;
    // The rings lie end to end, with one more start than there are fillet triangles: rings of 13
    // and 12 triangles give the starts 0, 13 and 25, and ring f ends where ring f + 1 begins.
    for (int32_t h : fillet) {
        ring.clear();
        GatherVertexRing(mesh, h, ring);
        rings.insert(rings.end(), ring.begin(), ring.end());
        ringStart.push_back(static_cast<int32_t>(rings.size()));
    }
    std::vector<float> buffers[2];
    buffers[0].resize(3 * n);
    for (size_t i = 0; i < n; ++i) {
        buffers[0][3 * i] = triangles[i].nx;
        buffers[0][3 * i + 1] = triangles[i].ny;
        buffers[0][3 * i + 2] = triangles[i].nz;
    }
    // Both buffers need the full set, because the passes write only fillet triangles while rings
    // may read others. Those outside keep their normals and hold the edge of the averaged zone
    // fixed.
    buffers[1] = buffers[0];
    int read = 0;
    for (int pass = 0; pass < FilletPasses; ++pass) {
        // Reads only the values of the previous pass, so the result does not depend on the order
        // of the fillet triangles.
        const std::vector<float>& from = buffers[read];
        std::vector<float>& to = buffers[1 - read];
        for (size_t f = 0; f < fillet.size(); ++f) {
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            for (int32_t k = ringStart[f]; k < ringStart[f + 1]; ++k) {
                const float* nk = &from[3 * static_cast<size_t>(rings[static_cast<size_t>(k)])];
                sx += nk[0];
                sy += nk[1];
                sz += nk[2];
            }
            m_MathCore.Normalize(sx, sy, sz);
            float* out = &to[3 * static_cast<size_t>(fillet[f])];
            out[0] = sx;
            out[1] = sy;
            out[2] = sz;
        }
        read = 1 - read;
    }
    // After the last swap, read points at the buffer written last. Triangles outside the fillet
    // get back the normals they had.
    const std::vector<float>& last = buffers[read];
    for (size_t i = 0; i < n; ++i) {
        triangles[i].nx = last[3 * i];
        triangles[i].ny = last[3 * i + 1];
        triangles[i].nz = last[3 * i + 2];
    }
    return 0;
}

// Runs the whole sequence on a copy, so the source stays untouched. On -1 the result may hold a
// partly processed mesh and should not be used.
int CORVAMeshSharpening::SharpenMesh(const CObjTriMesh& source, float radius, float angle, int minSize,
                                     float filletDistance, int vertexPasses, CObjTriMesh& result)
{
    result = source;
    if (DetectFeatureFaces(result, radius, angle, minSize) != 0)
        return -1;
    // Has to follow the detection, whose point tags select what moves.
    SmoothFeaturePoints(result);
    if (FilterFeatureNormals(result, angle) != 0 || RectifyNormals(result, angle) != 0)
        return -1;
    if (filletDistance > 0.0f && AverageFilletNormals(result, angle, filletDistance) != 0)
        return -1;
    // Runs after all normal steps, so the vertices are updated from the final triangle normals,
    // with the fillet averaging included if it was asked for.
    if (UpdateVertices(result, vertexPasses, -1.0f, true) != 0)
        return -1;
    FinishFilteredMesh(result);
    return 0;
}
