// Deleting marked triangles, dropping and welding vertices, extracting
// sub-meshes, growing regions and copying vertices into a cloud. These work on
// the public vectors and use the tags as marks; each says what it leaves in
// them.

#include <atomic>
#include <cstring>
#include <unordered_map>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

namespace {

// Marks a triangle for removal through its tag. ExtractSubMeshImpl also writes -1 into tags, but
// into vertex tags, where it means "not copied yet".
constexpr int32_t DeletedTag = -1;

// Exact position of a vertex as a welding key: equal floats are one vertex
// (so -0 and +0 meet), NaN never equals anything.
struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PositionKeyHash {
    size_t operator()(const PositionKey& k) const
    {
        auto bits = [](float f) {
            // -0 and +0 compare equal but differ in their sign bit. Assigning +0 gives both the
            // same bits, as an unordered_map needs equal keys to have equal hashes.
            if (f == 0.0f)
                f = 0.0f;
            uint32_t b;
            std::memcpy(&b, &f, sizeof b);
            return static_cast<size_t>(b);
        };
        size_t h = bits(k.x);
        h = h * 0x9E3779B97F4A7C15ull + bits(k.y);
        h = h * 0x9E3779B97F4A7C15ull + bits(k.z);
        // Folds high bits into the low ones, so that a table which picks its bucket from the low
        // bits still sees all three coordinates.
        return h ^ (h >> 29);
    }
};

// The first item of block b of `blocks` equal blocks of [0, n).
size_t BlockBegin(size_t n, int64_t blocks, int64_t b) { return static_cast<size_t>(n * b / blocks); }

// Where each block of [0, n) starts among the items `kept` keeps (the count
// of kept ones in the blocks before it), and last the total; the blocks are
// counted on `threads` threads.
template <class Kept>
std::vector<size_t> KeptBlockStarts(size_t n, int64_t blocks, int threads, Kept&& kept)
{
    // The count of block b is stored at b + 1, so the running sum turns counts 3, 0, 2 into starts
    // 0, 3, 3, 5.
    std::vector<size_t> start(static_cast<size_t>(blocks) + 1, 0);
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    // Each iteration writes one element of its own. kept runs on several threads at once, so it
    // may only read shared data.
    for (int64_t b = 0; b < blocks; ++b) {
        size_t count = 0;
        // One block's end is the next one's begin: 10 items in 4 blocks are cut at 0, 2, 5, 7, 10.
        // A caller must loop over the same n and block count, or the starts do not fit its blocks.
        for (size_t i = BlockBegin(n, blocks, b); i < BlockBegin(n, blocks, b + 1); ++i)
            count += kept(i) ? 1 : 0;
        start[static_cast<size_t>(b) + 1] = count;
    }
    for (size_t b = 0; b < static_cast<size_t>(blocks); ++b)
        start[b + 1] += start[b];
    return start;
}

}   // namespace

// Leaves this mesh unchanged and keeps the order of points and triangles in the copy, tags
// included. Points used by no live triangle are left out. Corner indices are not checked, so those
// of live triangles must lie within the point vector.
void CObjTriMesh::CopyWithoutDeletedTriangles(CObjTriMesh& target)
{
    // Copying onto itself would clear the source before it is read. The in-place purge used
    // instead does not keep the order.
    if (&target == this) {
        PurgeDeletedTriangles();
        return;
    }
    const size_t nP = m_vPoints.size();
    const size_t nT = m_vTriangles.size();
    const int threads = orvena::objects::MeshLoopThreads(nT, orvena::objects::LoopGrain::Scan);
    // The points the live triangles use, numbered in point order: every
    // thread marks with the same value, and each block of points numbers
    // from the count of used ones in the blocks before it.
    std::vector<int32_t> newIndex(nP, 0);
    const int64_t triangles = static_cast<int64_t>(nT);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < triangles; ++t) {
        const CORVAMeshTri& tri = m_vTriangles[static_cast<size_t>(t)];
        if (tri.tag == DeletedTag)
            continue;
        // Neighbouring triangles share vertices, so two threads may store to the same element; the
        // atomic store avoids a data race. Relaxed order is enough because the flags are read only
        // after the loop's closing barrier.
        for (const int32_t v : {tri.i0, tri.i1, tri.i2})
            std::atomic_ref<int32_t>(newIndex[static_cast<size_t>(v)]).store(1, std::memory_order_relaxed);
    }
    const int pointThreads = orvena::objects::MeshLoopThreads(nP, orvena::objects::LoopGrain::Scan);
    const int64_t pointBlocks = pointThreads;
    const std::vector<size_t> pointStart = KeptBlockStarts(nP, pointBlocks, pointThreads,
                                                           [&newIndex](size_t i) { return newIndex[i] != 0; });
    const size_t used = pointStart.back();
#pragma omp parallel for schedule(static, 1) num_threads(pointThreads)
    for (int64_t b = 0; b < pointBlocks; ++b) {
        // From here newIndex holds indices instead of flags. With flags 1, 0, 1, 1 in two blocks
        // the starts are 0, 1, 3, and the result is 0, -1, 1, 2. The counting above must therefore
        // be finished first.
        auto next = static_cast<int32_t>(pointStart[static_cast<size_t>(b)]);
        for (size_t i = BlockBegin(nP, pointBlocks, b); i < BlockBegin(nP, pointBlocks, b + 1); ++i)
            newIndex[i] = newIndex[i] != 0 ? next++ : -1;
    }

    // The live triangles keep their order: each block of triangles writes
    // from the count of live ones in the blocks before it.
    const int64_t blocks = threads;
    const std::vector<size_t> blockStart =
        KeptBlockStarts(nT, blocks, threads, [this](size_t t) { return m_vTriangles[t].tag != DeletedTag; });

    target.Clear();
    target.m_vPoints.resize(used);
    target.m_vTriangles.resize(blockStart.back());
    const int64_t points = static_cast<int64_t>(nP);
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        for (int64_t i = 0; i < points; ++i) {
            // Used points have distinct new indices, so no two threads write the same target
            // point.
            const int32_t j = newIndex[static_cast<size_t>(i)];
            if (j >= 0)
                target.m_vPoints[static_cast<size_t>(j)] = m_vPoints[static_cast<size_t>(i)];
        }
#pragma omp for schedule(static, 1)
        for (int64_t b = 0; b < blocks; ++b) {
            // The block writes exactly as many triangles as were counted for it, so the output
            // ranges of the blocks do not overlap and need no locking.
            CORVAMeshTri* out = target.m_vTriangles.data() + blockStart[static_cast<size_t>(b)];
            for (size_t t = BlockBegin(nT, blocks, b); t < BlockBegin(nT, blocks, b + 1); ++t) {
                const CORVAMeshTri& tri = m_vTriangles[t];
                if (tri.tag == DeletedTag)
                    continue;
                *out = tri;
                // Not -1 here: the corners of every live triangle were marked in the first loop.
                out->i0 = newIndex[tri.i0];
                out->i1 = newIndex[tri.i1];
                out->i2 = newIndex[tri.i2];
                ++out;
            }
        }
    }
    target.ComputeBoundingBox();
}

// Works in place by filling gaps from the end, so triangles and vertices may change their order
// and earlier indices become stale. When no triangle is marked it returns early and also leaves
// unused vertices where they are.
void CObjTriMesh::PurgeDeletedTriangles()
{
    const size_t nP = m_vPoints.size();
    std::vector<int32_t> indexMap(nP);
    for (size_t i = 0; i < nP; ++i)
        indexMap[i] = static_cast<int32_t>(i);
    std::vector<uint8_t> used(nP, 0);

    // A removed triangle is replaced by the last one, which is examined next.
    bool removed = false;
    size_t t = 0;
    while (t < m_vTriangles.size()) {
        if (m_vTriangles[t].tag == DeletedTag) {
            if (t + 1 != m_vTriangles.size())
                m_vTriangles[t] = m_vTriangles.back();
            m_vTriangles.pop_back();
            removed = true;
            // t stays put because the triangle moved into the slot may be marked too. With X and Y
            // marked, A X B Y becomes A Y B and then A B.
            continue;
        }
        const CORVAMeshTri& tri = m_vTriangles[t];
        used[tri.i0] = used[tri.i1] = used[tri.i2] = 1;
        ++t;
    }
    if (!removed)
        return;

    // The same scheme for the vertices no remaining triangle uses.
    size_t v = 0;
    // With four points of which 0 and 3 are used, point 3 moves into slot 1, then point 2 is
    // popped as the last one. The map then sends 0 to 0 and 3 to 1.
    while (v < m_vPoints.size()) {
        if (used[v]) {
            ++v;
            continue;
        }
        const size_t last = m_vPoints.size() - 1;
        if (v != last) {
            m_vPoints[v] = m_vPoints[last];
            used[v] = used[last];
            // A used vertex moves at most once, since v steps past it afterwards, so one lookup
            // per corner gives its final index. Entries of dropped vertices are not read.
            indexMap[last] = static_cast<int32_t>(v);
        }
        m_vPoints.pop_back();
    }
    for (CORVAMeshTri& tri : m_vTriangles) {
        tri.i0 = indexMap[tri.i0];
        tri.i1 = indexMap[tri.i1];
        tri.i2 = indexMap[tri.i2];
    }

    // Whatever was derived from the old numbering or the removed geometry is discarded, only after
    // the corners have been renumbered.
    DropDerivedTopology();
    m_fAverageEdgeLength = -1.0f;
    m_fMinEdgeLength = -1.0f;
    ComputeBoundingBox();
    m_bCenterValid = 0;
}

// Unlike PurgeDeletedTriangles this keeps the vertex order and ignores triangle tags: a triangle
// marked as deleted still holds its vertices. Without triangles all vertices go.
void CObjTriMesh::RemoveUnusedVertices()
{
    const size_t nP = m_vPoints.size();
    std::vector<int32_t> newIndex(nP, -1);
    for (const CORVAMeshTri& tri : m_vTriangles)
        newIndex[tri.i0] = newIndex[tri.i1] = newIndex[tri.i2] = 0;
    int32_t next = 0;
    for (int32_t& index : newIndex)
        if (index == 0)
            index = next++;
    const int unused = static_cast<int>(nP) - next;
    if (m_pMonitor)
        m_pMonitor->LogFormat("#pts: %d, #non-tri pts: %d\n", static_cast<int>(nP), unused);
    if (unused == 0)
        return;

    for (CORVAMeshTri& tri : m_vTriangles) {
        tri.i0 = newIndex[tri.i0];
        tri.i1 = newIndex[tri.i1];
        tri.i2 = newIndex[tri.i2];
    }
    // The used points are gathered in the order in which they were numbered, so point i lands at
    // newIndex[i].
    std::vector<CORVAPt> kept;
    kept.reserve(static_cast<size_t>(next));
    for (size_t i = 0; i < nP; ++i)
        if (newIndex[i] >= 0)
            kept.push_back(m_vPoints[i]);
    m_vPoints.swap(kept);

    DropDerivedTopology();
    m_fAverageEdgeLength = -1.0f;
    m_fMinEdgeLength = -1.0f;
    ComputeBoundingBox();
}

// Rebuilds the mesh from its triangles: vertices are numbered by first use, those without a
// triangle disappear, and the first vertex at a position supplies the normal, colour and tag for
// the others. Old triangle tags and normals are not carried over.
void CObjTriMesh::MergeDuplicateVertices()
{
    ScopedStopwatch stopwatch(m_pMonitor, "DoDeleteDoubleVertices");
    CObjTriMesh old;
    SwapGeometry(old);
    // The swap handed this mesh the empty mesh's box; the welded vertices lie
    // within the old one, which stays the best box there is.
    std::copy(old.m_fBBox, old.m_fBBox + 6, m_fBBox);

    std::unordered_map<PositionKey, int32_t, PositionKeyHash> index;
    index.reserve(old.m_vPoints.size());
    m_vTriangles.reserve(old.m_vTriangles.size());
    for (const CORVAMeshTri& tri : old.m_vTriangles) {
        int32_t corners[3];
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = old.m_vPoints[tri.Corner(k)];
            const PositionKey key{p.x, p.y, p.z};
            auto it = index.find(key);
            // A position containing NaN is not found again, so each corner that uses it gets a
            // vertex of its own.
            if (it != index.end()) {
                corners[k] = it->second;
            } else {
                corners[k] = static_cast<int32_t>(m_vPoints.size());
                m_vPoints.push_back(p);
                index.emplace(key, corners[k]);
            }
        }
        // A triangle whose corners were welded together is kept, with repeated indices.
        m_vTriangles.emplace_back(corners[0], corners[1], corners[2]);
    }
}

// Leaves tag 0 on the vertices of the new mesh and on the source vertices it used.
void CObjTriMesh::ExtractSubMesh(const std::vector<CORVAMeshTri*>& triangles, CObjTriMesh& target)
{
    ExtractSubMeshImpl(triangles, target, nullptr);
}

// Gives each new vertex the tagTable entry of its source vertex, so the table must reach every
// source index used. The source vertices keep their index in target as tag.
void CObjTriMesh::ExtractSubMeshWithVertexMap(const std::vector<CORVAMeshTri*>& triangles, CObjTriMesh& target,
                                              const std::vector<int32_t>& tagTable)
{
    ExtractSubMeshImpl(triangles, target, &tagTable);
}

// The pointers must refer to triangles of this mesh, and target must be another mesh because it is
// cleared first. A triangle listed twice is copied twice but shares its vertices.
void CObjTriMesh::ExtractSubMeshImpl(const std::vector<CORVAMeshTri*>& triangles, CObjTriMesh& target,
                                     const std::vector<int32_t>* tagTable)
{
    const size_t n = triangles.size();
    target.Clear();
    target.ReserveTrianglesAndPoints(static_cast<int>(n), static_cast<int>(static_cast<double>(n) * 0.6));

    // Source vertex tags: -1 until copied, then the new index.
    for (const CORVAMeshTri* tri : triangles)
        m_vPoints[tri->i0].tag = m_vPoints[tri->i1].tag = m_vPoints[tri->i2].tag = -1;
    std::vector<int32_t> sourceOfNew;
    if (tagTable)
        sourceOfNew.reserve(static_cast<size_t>(n * 0.6));
    for (const CORVAMeshTri* tri : triangles) {
        int32_t corners[3];
        for (int k = 0; k < 3; ++k) {
            CORVAPt& source = m_vPoints[tri->Corner(k)];
            // Triangles (7, 3, 9) and (9, 3, 4) become (0, 1, 2) and (2, 1, 3), and sourceOfNew
            // holds 7, 3, 9, 4.
            if (source.tag < 0) {
                target.m_vPoints.push_back(source);
                if (tagTable)
                    sourceOfNew.push_back(tri->Corner(k));
                source.tag = static_cast<int32_t>(target.m_vPoints.size() - 1);
            }
            corners[k] = source.tag;
        }
        CORVAMeshTri copy(corners[0], corners[1], corners[2]);
        copy.nx = tri->nx;
        copy.ny = tri->ny;
        copy.nz = tri->nz;
        // The copy's tag is the triangle's index in the source mesh, which lets a caller find its
        // way back; the source triangle's own tag is not copied.
        copy.tag = GetTriangleIndex(tri);
        target.m_vTriangles.push_back(copy);
    }

    target.CopyTexture(*this);
    if (!target.m_vTexCoords.empty()) {
        std::vector<float> coords;
        coords.reserve(6 * n);
        for (const CORVAMeshTri* tri : triangles) {
            // Six floats per triangle, two for each corner: triangle 5 owns elements 30 to 35.
            // Missing ones are filled with zeros so that later triangles stay aligned.
            const size_t first = 6 * static_cast<size_t>(GetTriangleIndex(tri));
            if (first + 6 <= m_vTexCoords.size())
                coords.insert(coords.end(), m_vTexCoords.begin() + first, m_vTexCoords.begin() + first + 6);
            else
                coords.insert(coords.end(), 6, 0.0f);
        }
        target.m_vTexCoords.swap(coords);
    }

    if (tagTable) {
        for (size_t i = 0; i < target.m_vPoints.size(); ++i)
            target.m_vPoints[i].tag = (*tagTable)[sourceOfNew[i]];
    } else {
        for (CORVAPt& p : target.m_vPoints)
            p.tag = 0;
        for (const CORVAMeshTri* tri : triangles)
            m_vPoints[tri->i0].tag = m_vPoints[tri->i1].tag = m_vPoints[tri->i2].tag = 0;
    }

    if (!target.m_vTriangles.empty()) {
        target.m_vPoints.shrink_to_fit();
        target.ComputeBoundingBox();
    }
}

// Only vertices and triangles tagged 1 can be collected, apart from the seed, which is always
// taken. Tag 0 means visited during the search, and 1 is restored at the end. Results are appended
// and the return value is the whole size of vertices, so pass empty vectors to count this region
// alone.
int CObjTriMesh::CollectRegionAroundTriangle(CORVAMeshTri* seed, std::vector<CORVAPt*>& vertices,
                                             std::vector<CORVAMeshTri*>& triangles, float radiusMm)
{
    // The neighbours come from the adjacency; build it rather than fail.
    EnsureMeshEdges();
    float centre[3];
    GetTriangleCenter(GetTriangleIndex(seed), centre);
    const float r2 = radiusMm * radiusMm;

    std::vector<CORVAMeshTri*> stack;
    std::vector<CORVAMeshTri*> neighbours;
    triangles.push_back(seed);
    stack.push_back(seed);
    // Tagged when pushed, not when popped, so a triangle reached from several neighbours enters
    // the stack once.
    seed->tag = 0;
    while (!stack.empty()) {
        CORVAMeshTri* tri = stack.back();
        stack.pop_back();
        bool near = false;
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = m_vPoints[tri->Corner(k)];
            const float d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r2) {
                near = true;
                if (p.tag == 1) {
                    p.tag = 0;
                    vertices.push_back(&p);
                }
            }
        }
        // A triangle with no corner strictly inside the radius stays in the result but does not
        // spread, which gives the region a rim. At radius 5, corner distances 4.9, 6, 7 spread and
        // 5, 6, 7 do not.
        if (!near)
            continue;
        neighbours.clear();
        m_pMeshEdges->GetAdjacentTriangles(GetTriangleIndex(tri), neighbours);
        for (CORVAMeshTri* other : neighbours) {
            // Any tag other than 1 acts as a barrier to the growth.
            if (other && other->tag == 1) {
                other->tag = 0;
                stack.push_back(other);
                triangles.push_back(other);
            }
        }
    }
    for (CORVAPt* p : vertices)
        p->tag = 1;
    for (CORVAMeshTri* tri : triangles)
        tri->tag = 1;
    return static_cast<int>(vertices.size());
}

void CObjTriMesh::CopyVerticesToCloud(CObjPtCloud& cloud) const
{
    cloud.ReservePoints(static_cast<int>(m_vPoints.size()));
    // Appends whole points, tags and colours included, behind those the cloud already has.
    cloud.m_vPoints.insert(cloud.m_vPoints.end(), m_vPoints.begin(), m_vPoints.end());
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
}
