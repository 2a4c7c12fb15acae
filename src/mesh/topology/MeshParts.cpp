#include "mesh/topology/MeshParts.h"

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::mesh {

namespace {

// Triangles per thread from which another thread pays for the part loops
// (set to the scale of the measured mesh loops; not measured on its own).
constexpr size_t PartLoopGrain = 16384;

// Blocks [begin, end) of a range split into `blocks` equal runs; the same
// split for every pass, whatever threads run them.
inline int64_t BlockStart(int64_t n, int blocks, int b) { return n * b / blocks; }

inline uint64_t SharedKey(int32_t label, int32_t vertex)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(label)) << 32) | static_cast<uint32_t>(vertex);
}

// A vertex that triangles of more than one part use: its first corner and
// its index in each part other than the one of its lowest triangle.
struct SharedUse {
    int32_t corner = 0;
    int32_t local = 0;
};

struct SharedFind {
    int32_t vertex, label, corner;
};

// Sizes a part's vector, its storage advised for huge pages first.
template <typename T>
void ResizeFresh(std::vector<T>& v, size_t n)
{
    v.reserve(n);
    AdviseHugePages(v.data(), n * sizeof(T));
    v.resize(n);
}

}   // namespace

// Lock-free union-find over triangle indices: a root is linked only below a
// smaller root, so every part ends with its lowest triangle as root.
int32_t FindPartRoot(int32_t* parent, int32_t x)
{
    while (true) {
        std::atomic_ref<int32_t> px(parent[x]);
        int32_t p = px.load(std::memory_order_relaxed);
        if (p == x)
            return x;
        const int32_t g = std::atomic_ref<int32_t>(parent[p]).load(std::memory_order_relaxed);
        if (g != p)
            px.compare_exchange_weak(p, g, std::memory_order_relaxed);   // path halving
        x = g;
    }
}

void UniteParts(int32_t* parent, int32_t a, int32_t b)
{
    while (true) {
        a = FindPartRoot(parent, a);
        b = FindPartRoot(parent, b);
        if (a == b)
            return;
        if (a < b)
            std::swap(a, b);
        int32_t expected = a;
        if (std::atomic_ref<int32_t>(parent[a]).compare_exchange_strong(expected, b, std::memory_order_relaxed))
            return;
    }
}

namespace {
constexpr uintptr_t HugePage = uintptr_t{2} << 20;
constexpr uintptr_t Page = 4096;
// The smallest storage AdviseHugePages advises.
constexpr size_t AdvisedBytes = 4 * HugePage;
}   // namespace

void AdviseHugePages(const void* data, size_t bytes)
{
    if (!data || bytes < AdvisedBytes)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(HugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void TouchPages(void* data, size_t bytes, int threads)
{
    if (threads < 2 || bytes == 0)
        return;
#pragma omp parallel num_threads(threads)
    TouchPageShare(data, bytes, omp_get_thread_num(), omp_get_num_threads());
}

void TouchPageShare(void* data, size_t bytes, int t, int team)
{
    if (!data || bytes == 0 || team < 1 || t < 0 || t >= team)
        return;
    // The shares are runs of whole units of the address space: 2 MB spans
    // where the storage is large enough to be advised, so that two threads
    // never fault in the same huge page (the first fault zeroes all of it and
    // the others wait on it), 4 kB pages elsewhere.
    const uintptr_t unit = bytes >= AdvisedBytes ? HugePage : Page;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t end = begin + bytes, base = begin & ~(unit - 1);
    const auto units = static_cast<size_t>((((end + unit - 1) & ~(unit - 1)) - base) / unit);
    const size_t first = units * static_cast<size_t>(t) / static_cast<size_t>(team);
    const size_t last = units * static_cast<size_t>(t + 1) / static_cast<size_t>(team);
    if (first == last)
        return;
    // Each page's first byte in the range.
    const uintptr_t from = std::max(begin, base + first * unit), to = std::min(end, base + last * unit);
    for (uintptr_t a = from; a < to; a = (a & ~(Page - 1)) + Page)
        *reinterpret_cast<volatile unsigned char*>(a) = 0;
}

int PartLoopThreads(size_t triangles) { return orvena::objects::MeshLoopThreads(triangles, PartLoopGrain); }

int32_t LabelPartsParallel(CObjTriMesh& mesh, const CORVAMeshEdges& edges, int threads)
{
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    if (edges.m_vNeighbours.size() != 3 * static_cast<size_t>(nT))
        return -1;
    const int32_t* nb = edges.m_vNeighbours.data();
    std::vector<int32_t> parent(static_cast<size_t>(nT));
    int32_t* up = parent.data();
    std::atomic<bool> symmetric{true};
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        for (int64_t t = 0; t < nT; ++t)
            up[t] = static_cast<int32_t>(t);
#pragma omp for schedule(static)
        for (int64_t t = 0; t < nT; ++t) {
            for (int k = 0; k < 3; ++k) {
                const int32_t n = nb[3 * t + k];
                if (n < 0)
                    continue;
                const int32_t* back = nb + 3 * static_cast<int64_t>(n);
                if (back[0] != t && back[1] != t && back[2] != t) {
                    symmetric.store(false, std::memory_order_relaxed);
                    continue;
                }
                if (n > t)
                    UniteParts(up, static_cast<int32_t>(t), n);
            }
        }
    }
    if (!symmetric.load())
        return -1;

    // Labels in the order of the roots, which are the parts' lowest triangles.
    const int blocks = threads;
    std::vector<int32_t> roots(static_cast<size_t>(blocks) + 1, 0);
    CORVAMeshTri* tri = mesh.m_vTriangles.data();
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int b = 0; b < blocks; ++b) {
        int32_t count = 0;
        for (int64_t t = BlockStart(nT, blocks, b); t < BlockStart(nT, blocks, b + 1); ++t)
            count += up[t] == t;
        roots[static_cast<size_t>(b) + 1] = count;
    }
    for (int b = 0; b < blocks; ++b)
        roots[static_cast<size_t>(b) + 1] += roots[static_cast<size_t>(b)];
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static, 1)
        for (int b = 0; b < blocks; ++b) {
            int32_t label = roots[static_cast<size_t>(b)];
            for (int64_t t = BlockStart(nT, blocks, b); t < BlockStart(nT, blocks, b + 1); ++t)
                if (up[t] == t)
                    tri[t].tag = label++;
        }
        // No links change any more: the roots are read without writes.
#pragma omp for schedule(static)
        for (int64_t t = 0; t < nT; ++t) {
            int32_t r = up[t];
            if (r == t)
                continue;
            while (up[r] != r)
                r = up[r];
            tri[t].tag = tri[r].tag;
        }
    }
    return roots[static_cast<size_t>(blocks)];
}

bool CopyPartsParallel(CObjTriMesh& source, const CORVAMeshEdges& edges, int32_t labels,
                       std::vector<std::unique_ptr<CObjTriMesh>>& parts, int threads)
{
    const int64_t nT = static_cast<int64_t>(source.m_vTriangles.size());
    const int64_t nP = static_cast<int64_t>(source.m_vPoints.size());
    const int blocks = std::max(threads, 1);
    const int64_t tableSize = static_cast<int64_t>(labels) * blocks;
    if (tableSize > std::max<int64_t>(nT, 4096) || parts.size() != static_cast<size_t>(labels) ||
        edges.m_vVertexOffsets.size() != static_cast<size_t>(nP) + 1)
        return false;
    CORVAMeshTri* tri = source.m_vTriangles.data();
    CORVAPt* points = source.m_vPoints.data();
    const int32_t* offsets = edges.m_vVertexOffsets.data();
    CORVAMeshTri* const* around = edges.m_vVertexTriangles.data();

    // Each vertex's first part (that of its lowest triangle) and first corner
    // there; the parts after the first of a vertex that several use.
    std::vector<int32_t> primary(static_cast<size_t>(nP)), firstCorner(static_cast<size_t>(nP));
    std::vector<std::vector<SharedFind>> found(static_cast<size_t>(blocks));
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int b = 0; b < blocks; ++b) {
        std::vector<SharedFind>& mine = found[static_cast<size_t>(b)];
        for (int64_t v = BlockStart(nP, blocks, b); v < BlockStart(nP, blocks, b + 1); ++v) {
            const int32_t from = offsets[v], to = offsets[v + 1];
            if (from == to) {
                primary[v] = -1;
                continue;
            }
            const CORVAMeshTri* first = around[from];
            const int32_t label = first->tag;
            primary[v] = label;
            firstCorner[v] = static_cast<int32_t>(3 * (first - tri) + first->CornerSlot(static_cast<int32_t>(v)));
            const size_t mark = mine.size();
            for (int32_t i = from + 1; i < to; ++i) {
                const CORVAMeshTri* other = around[i];
                if (other->tag == label)
                    continue;
                // The list is in triangle order: a part's first triangle comes first.
                const bool seen = std::any_of(mine.begin() + static_cast<int64_t>(mark), mine.end(),
                                              [other](const SharedFind& f) { return f.label == other->tag; });
                if (!seen)
                    mine.push_back(
                        {static_cast<int32_t>(v), other->tag,
                         static_cast<int32_t>(3 * (other - tri) + other->CornerSlot(static_cast<int32_t>(v)))});
            }
        }
    }
    std::unordered_map<uint64_t, SharedUse> shared;
    for (const auto& mine : found)
        for (const SharedFind& f : mine)
            shared.emplace(SharedKey(f.label, f.vertex), SharedUse{f.corner, 0});

    auto isFirst = [&](int32_t v, int32_t label, int32_t corner) {
        if (label == primary[v])
            return firstCorner[v] == corner;
        return shared.find(SharedKey(label, v))->second.corner == corner;
    };

    // Per block and part: triangles and first corners, then their starts.
    std::vector<int32_t> triStart(static_cast<size_t>(tableSize), 0), pointStart(static_cast<size_t>(tableSize), 0);
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int b = 0; b < blocks; ++b) {
        int32_t* triCount = triStart.data() + static_cast<int64_t>(b) * labels;
        int32_t* pointCount = pointStart.data() + static_cast<int64_t>(b) * labels;
        for (int64_t t = BlockStart(nT, blocks, b); t < BlockStart(nT, blocks, b + 1); ++t) {
            const CORVAMeshTri& tr = tri[t];
            ++triCount[tr.tag];
            for (int k = 0; k < 3; ++k)
                pointCount[tr.tag] += isFirst(tr.Corner(k), tr.tag, static_cast<int32_t>(3 * t + k));
        }
    }
    for (int32_t label = 0; label < labels; ++label) {
        int32_t triangles = 0, vertices = 0;
        for (int b = 0; b < blocks; ++b) {
            const int64_t at = static_cast<int64_t>(b) * labels + label;
            std::swap(triangles, triStart[at]);
            triangles += triStart[at];
            std::swap(vertices, pointStart[at]);
            vertices += pointStart[at];
        }
        CObjTriMesh& part = *parts[static_cast<size_t>(label)];
        ResizeFresh(part.m_vTriangles, static_cast<size_t>(triangles));
        ResizeFresh(part.m_vPoints, static_cast<size_t>(vertices));
    }

    // Part indices of the first corners, then triangles and points.
    std::vector<int32_t> local(static_cast<size_t>(nP));
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static, 1)
        for (int b = 0; b < blocks; ++b) {
            int32_t* next = pointStart.data() + static_cast<int64_t>(b) * labels;
            for (int64_t t = BlockStart(nT, blocks, b); t < BlockStart(nT, blocks, b + 1); ++t) {
                const CORVAMeshTri& tr = tri[t];
                for (int k = 0; k < 3; ++k) {
                    const int32_t v = tr.Corner(k);
                    const int32_t corner = static_cast<int32_t>(3 * t + k);
                    if (tr.tag == primary[v]) {
                        if (firstCorner[v] == corner)
                            local[v] = next[tr.tag]++;
                    } else {
                        SharedUse& use = shared.find(SharedKey(tr.tag, v))->second;
                        if (use.corner == corner)
                            use.local = next[tr.tag]++;
                    }
                }
            }
        }
#pragma omp for schedule(static, 1)
        for (int b = 0; b < blocks; ++b) {
            int32_t* next = triStart.data() + static_cast<int64_t>(b) * labels;
            for (int64_t t = BlockStart(nT, blocks, b); t < BlockStart(nT, blocks, b + 1); ++t) {
                CORVAMeshTri& tr = tri[t];
                const int32_t label = tr.tag;
                CORVAMeshTri& copy =
                    parts[static_cast<size_t>(label)]->m_vTriangles[static_cast<size_t>(next[label]++)];
                copy = tr;
                copy.tag = static_cast<int32_t>(t);
                for (int32_t* c : {&copy.i0, &copy.i1, &copy.i2})
                    *c = label == primary[*c] ? local[*c] : shared.find(SharedKey(label, *c))->second.local;
                tr.tag = 0;
            }
        }
#pragma omp for schedule(static)
        for (int64_t v = 0; v < nP; ++v) {
            if (primary[v] >= 0) {
                CORVAPt& copy = parts[static_cast<size_t>(primary[v])]->m_vPoints[static_cast<size_t>(local[v])];
                copy = points[v];
                copy.tag = local[v];
            }
            points[v].tag = -1;
        }
    }
    for (const auto& [key, use] : shared) {
        const int32_t v = static_cast<int32_t>(key & 0xFFFFFFFFu);
        CORVAPt& copy = parts[static_cast<size_t>(key >> 32)]->m_vPoints[static_cast<size_t>(use.local)];
        copy = points[v];
        copy.tag = use.local;
    }
    return true;
}

}   // namespace orvena::mesh
