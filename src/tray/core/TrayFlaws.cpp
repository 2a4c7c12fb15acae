// The tray's inspection: edge incidences from a per-vertex table of the
// sides that leave each vertex, parts by union of the triangles' corners,
// crossings by walking every edge through the triangle grid, thin material
// by a short segment from each vertex against its normal (from points of
// its triangles along theirs, where the vertex sits on a sharp convex
// edge). Every parallel
// loop writes per triangle, per side or per vertex, or per thread into
// lists that are sorted afterwards, so the figures do not depend on the
// thread count.
#include "tray/core/TrayFlaws.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>

#include "core/RunBeside.h"
#include "core/UnitTriangleNormal.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

using Vec = std::array<double, 3>;

Vec Point(const CObjTriMesh& mesh, int32_t v)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
    return {p.x, p.y, p.z};
}

// Union-find with path halving; the smaller index becomes the root, so
// the roots do not depend on the order of the unions.
struct Components {
    std::vector<int32_t> up;
    explicit Components(size_t n) : up(n) { std::iota(up.begin(), up.end(), 0); }
    int32_t Find(int32_t a)
    {
        while (up[static_cast<size_t>(a)] != a) {
            up[static_cast<size_t>(a)] = up[static_cast<size_t>(up[static_cast<size_t>(a)])];
            a = up[static_cast<size_t>(a)];
        }
        return a;
    }
    void Unite(int32_t a, int32_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a == b)
            return;
        if (a < b)
            up[static_cast<size_t>(b)] = a;
        else
            up[static_cast<size_t>(a)] = b;
    }
    // The same on several threads at once, by atomic steps: every link still
    // points to a smaller index, so the sets and their roots (each set's
    // smallest element) come out the same whatever order the unions take.
    int32_t FindShared(int32_t a)
    {
        while (true) {
            std::atomic_ref<int32_t> link(up[static_cast<size_t>(a)]);
            int32_t parent = link.load(std::memory_order_relaxed);
            if (parent == a)
                return a;
            const int32_t grand =
                std::atomic_ref<int32_t>(up[static_cast<size_t>(parent)]).load(std::memory_order_relaxed);
            if (grand != parent)
                link.compare_exchange_weak(parent, grand, std::memory_order_relaxed);
            a = grand;
        }
    }
    void UniteShared(int32_t a, int32_t b)
    {
        while (true) {
            a = FindShared(a);
            b = FindShared(b);
            if (a == b)
                return;
            if (a < b)
                std::swap(a, b);
            // The larger root goes under the smaller one, if it is a root still.
            int32_t expected = a;
            if (std::atomic_ref<int32_t>(up[static_cast<size_t>(a)])
                    .compare_exchange_strong(expected, b, std::memory_order_relaxed))
                return;
        }
    }
};

// One point per place of a kind: the first element met of each place, or
// with a measure the place's element of the least measure.
struct PlacePoints {
    std::vector<int32_t> placeOf;
    std::vector<std::array<float, 3>> points;
    std::vector<float> least;
    explicit PlacePoints(size_t roots) : placeOf(roots, -1) {}
    void Add(int32_t root, const std::array<float, 3>& at, float measure = 0.0f)
    {
        int32_t& place = placeOf[static_cast<size_t>(root)];
        if (place < 0) {
            place = static_cast<int32_t>(points.size());
            points.push_back(at);
            least.push_back(measure);
        } else if (measure < least[static_cast<size_t>(place)]) {
            least[static_cast<size_t>(place)] = measure;
            points[static_cast<size_t>(place)] = at;
        }
    }
    // The points, the least measure first (places of equal measure in the
    // order they were met).
    std::vector<std::array<float, 3>> LeastFirst() const
    {
        std::vector<size_t> order(points.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return least[a] < least[b]; });
        std::vector<std::array<float, 3>> sorted;
        sorted.reserve(order.size());
        for (const size_t i : order)
            sorted.push_back(points[i]);
        return sorted;
    }
};

// A parallel loop over [0, n) on `threads` threads, static schedule; false
// when an iteration threw.
template <class Body>
bool ParallelFor(int64_t n, int threads, Body body)
{
    std::atomic<bool> failed{false};
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        if (failed.load(std::memory_order_relaxed))
            continue;
        try {
            body(i, omp_get_thread_num());
        } catch (...) {
            failed.store(true);
        }
    }
    return !failed.load();
}

// Every point of `these` within `near` of one of `those` (a hash of cells
// of that size over `those`).
bool AllNear(const std::vector<std::array<float, 3>>& these, const std::vector<std::array<float, 3>>& those, float near)
{
    if (these.empty())
        return true;
    if (those.empty())
        return false;
    const auto cellOf = [near](const std::array<float, 3>& p) {
        return std::array<int64_t, 3>{static_cast<int64_t>(std::floor(p[0] / near)),
                                      static_cast<int64_t>(std::floor(p[1] / near)),
                                      static_cast<int64_t>(std::floor(p[2] / near))};
    };
    std::vector<std::pair<std::array<int64_t, 3>, size_t>> cells;
    cells.reserve(those.size());
    for (size_t i = 0; i < those.size(); ++i)
        cells.emplace_back(cellOf(those[i]), i);
    std::sort(cells.begin(), cells.end());
    const double near2 = static_cast<double>(near) * near;
    for (const auto& p : these) {
        const std::array<int64_t, 3> c = cellOf(p);
        bool found = false;
        for (int64_t dx = -1; dx <= 1 && !found; ++dx)
            for (int64_t dy = -1; dy <= 1 && !found; ++dy)
                for (int64_t dz = -1; dz <= 1 && !found; ++dz) {
                    const std::array<int64_t, 3> key{c[0] + dx, c[1] + dy, c[2] + dz};
                    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, size_t{0}));
                    for (; it != cells.end() && it->first == key && !found; ++it) {
                        const auto& q = those[it->second];
                        const double ex = p[0] - q[0], ey = p[1] - q[1], ez = p[2] - q[2];
                        found = ex * ex + ey * ey + ez * ez <= near2;
                    }
                }
        if (!found)
            return false;
    }
    return true;
}

// What the edge of a side is.
constexpr char kProperEdge = 0;
constexpr char kOpenEdge = 1;
constexpr char kNonManifoldEdge = 2;
constexpr char kMisorientedEdge = 3;
// A side from a corner to itself (a triangle with a corner repeated).
constexpr char kNoEdge = 4;

// From this many triangles the inspection's own triangle grid is built
// beside its first checks, and its loops run on every processor; a smaller
// mesh (the region round a hole or an engraving) is done on one thread
// before more threads would have woken.
constexpr int64_t BesideGridTriangles = 20000;

struct CrossingHit {
    int64_t side;
    int32_t crossed;
    float point[3];
};

}   // namespace

uint64_t TrayFingerprint(const CObjTriMesh& mesh)
{
    // Blocks of a fixed size, each hashed on its own from a seed of its
    // index, their hashes then mixed in block order: the same value on any
    // number of threads.
    constexpr size_t kBlock = 16384;
    const auto mix = [](uint64_t& hash, uint32_t word) {
        hash = (hash ^ word) * 0x100000001B3ull;
        hash ^= hash >> 29;
    };
    const size_t nP = mesh.m_vPoints.size(), nT = mesh.m_vTriangles.size();
    const size_t pointBlocks = (nP + kBlock - 1) / kBlock, blocks = pointBlocks + (nT + kBlock - 1) / kBlock;
    std::vector<uint64_t> hashes(blocks);
    const int threads = blocks > 1 ? orvena::mesh::ProcessorThreads() : 1;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < static_cast<int64_t>(blocks); ++b) {
        uint64_t hash = 0x9E3779B97F4A7C15ull;
        mix(hash, static_cast<uint32_t>(b));
        const auto block = static_cast<size_t>(b);
        if (block < pointBlocks) {
            for (size_t i = block * kBlock; i < std::min(nP, (block + 1) * kBlock); ++i) {
                const CORVAPt& p = mesh.m_vPoints[i];
                for (const float c : {p.x, p.y, p.z}) {
                    uint32_t bits;
                    std::memcpy(&bits, &c, sizeof bits);
                    mix(hash, bits);
                }
            }
        } else {
            const size_t first = (block - pointBlocks) * kBlock;
            for (size_t i = first; i < std::min(nT, first + kBlock); ++i) {
                const CORVAMeshTri& t = mesh.m_vTriangles[i];
                for (const int32_t c : {t.i0, t.i1, t.i2})
                    mix(hash, static_cast<uint32_t>(c));
            }
        }
        hashes[block] = hash;
    }
    uint64_t fingerprint = 0x9E3779B97F4A7C15ull;
    mix(fingerprint, static_cast<uint32_t>(nP));
    mix(fingerprint, static_cast<uint32_t>(nT));
    for (const uint64_t hash : hashes) {
        mix(fingerprint, static_cast<uint32_t>(hash));
        mix(fingerprint, static_cast<uint32_t>(hash >> 32));
    }
    return fingerprint;
}

void TrayInspection::Keep(uint64_t meshFingerprint, const CObjTriMesh& mesh, int inspectedOpenings,
                          TrayFlawChecks inspectedChecks, TrayFlaws inspected)
{
    valid = true;
    fingerprint = meshFingerprint;
    points = mesh.m_vPoints.size();
    triangles = mesh.m_vTriangles.size();
    openings = inspectedOpenings;
    checks = inspectedChecks;
    flaws = std::move(inspected);
}

bool TrayInspection::Answers(uint64_t meshFingerprint, const CObjTriMesh& mesh, int askedOpenings,
                             TrayFlawChecks askedChecks) const
{
    return valid && fingerprint == meshFingerprint && points == mesh.m_vPoints.size() &&
           triangles == mesh.m_vTriangles.size() && (askedChecks & ~checks) == 0 &&
           (openings == askedOpenings || (askedChecks & TrayCheck(TrayFlawKind::Handles)) == 0);
}

TrayFlaws TrayInspection::For(TrayFlawChecks askedChecks) const
{
    TrayFlaws asked = flaws;
    for (int k = 0; k < TrayFlawKindCount; ++k)
        if ((askedChecks & TrayCheck(static_cast<TrayFlawKind>(k))) == 0)
            asked.flaws[static_cast<size_t>(k)] = TrayFlaw{};
    return asked;
}

bool TrayFlaws::Clean() const
{
    if (failed)
        return false;
    for (const TrayFlaw& flaw : flaws)
        if (flaw.count > 0)
            return false;
    return true;
}

std::vector<TrayFlawKind> TrayFlaws::Kinds() const
{
    std::vector<TrayFlawKind> kinds;
    for (int k = 0; k < TrayFlawKindCount; ++k)
        if (flaws[static_cast<size_t>(k)].count > 0)
            kinds.push_back(static_cast<TrayFlawKind>(k));
    return kinds;
}

std::vector<TrayFlawKind> TrayFlaws::WorseIn(const TrayFlaws& other) const
{
    std::vector<TrayFlawKind> worse;
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const auto kind = static_cast<TrayFlawKind>(k);
        bool gained = other.failed;
        if (kind == TrayFlawKind::Handles)
            gained = gained || other.handles != handles;
        else if (kind == TrayFlawKind::SeveralParts)
            gained = gained || other.Get(kind).count > Get(kind).count;
        else
            gained = gained || !AllNear(other.Get(kind).points, Get(kind).points, TrayFlawNear);
        if (gained)
            worse.push_back(kind);
    }
    return worse;
}

namespace {

// InspectTray on `currentGrid`, a current grid of the tray (null: one of its
// own on a copy).
TrayFlaws InspectTrayOn(const CObjTriMesh& tray, int openings, TrayFlawChecks checks, CORVAMeshGrid* currentGrid)
{
    TrayFlaws result;
    if (!orvena::mesh::HasValidCorners(tray)) {
        result.failed = true;
        return result;
    }
    const int64_t nT = tray.GetNumTriangles();
    const size_t nV = tray.m_vPoints.size();
    const int64_t nS = 3 * nT;
    // A test's thread count (the mesh loops' override) holds at any size.
    const int threads = nT >= BesideGridTriangles || orvena::objects::GetMeshLoopThreadOverride() > 0
                            ? orvena::mesh::ProcessorThreads()
                            : 1;
    const CORVAMeshTri* tris = tray.m_vTriangles.data();
    const auto corner = [tris](int64_t side) { return tris[side / 3].Corner(static_cast<int>(side % 3)); };
    const auto next = [tris](int64_t side) { return tris[side / 3].Corner(static_cast<int>((side + 1) % 3)); };

    // Without a current grid of the tray, a private copy for the triangle
    // grid: the tray's own caches may be stale, and the grid must not
    // outlive what it was built on. It reads only the tray, and nothing
    // before the crossings reads it: with threads to spare it is built
    // beside the checks of the tray's edges and parts.
    const bool crossings = (checks & TrayCheck(TrayFlawKind::Crossings)) != 0;
    const bool thin = (checks & TrayCheck(TrayFlawKind::ThinMaterial)) != 0;
    const bool needGrid = (crossings || thin) && nT > 0 && !currentGrid;
    CObjTriMesh copy;
    CORVAMeshGrid* ownGrid = nullptr;
    const auto buildGrid = [&] {
        copy.m_vPoints = tray.m_vPoints;
        copy.m_vTriangles = tray.m_vTriangles;
        copy.ComputeBoundingBox();
        ownGrid = copy.GetMeshGrid(std::max(copy.GetAverageEdgeLength(), 0.01f));
    };
    std::optional<orvena::core::BesideThread> gridBeside;
    if (needGrid && nT >= BesideGridTriangles && threads > 1 && orvena::core::CanRunBeside())
        gridBeside.emplace(nullptr, buildGrid);

    // Unit normals and centres from the corners (stored normals may be stale).
    // Every triangle's entries are written by the loop below (on the threads
    // that read them later), so they start unset.
    const std::unique_ptr<Vec[]> normal(new Vec[static_cast<size_t>(nT)]), centre(new Vec[static_cast<size_t>(nT)]);
    const std::unique_ptr<double[]> area(new double[static_cast<size_t>(nT)]);
    std::vector<char> degenerate(static_cast<size_t>(nT), 0), sliver(static_cast<size_t>(nT), 0);
    const double sinLimit = std::sin(TrayDegenerateDegrees * 3.14159265358979323846 / 180.0);
    // Only the degenerate-triangle and the thickness checks read the slivers.
    const bool slivers = (checks & (TrayCheck(TrayFlawKind::Degenerate) | TrayCheck(TrayFlawKind::ThinMaterial))) != 0;
    bool ok = ParallelFor(nT, threads, [&](int64_t t, int) {
        const Vec a = Point(tray, tris[t].i0), b = Point(tray, tris[t].i1), c = Point(tray, tris[t].i2);
        // Below 1e-12 the cross product stays as it is (a degenerate triangle).
        const double length = orvena::core::UnitTriangleNormal(tray.m_vPoints[static_cast<size_t>(tris[t].i0)],
                                                               tray.m_vPoints[static_cast<size_t>(tris[t].i1)],
                                                               tray.m_vPoints[static_cast<size_t>(tris[t].i2)],
                                                               normal[static_cast<size_t>(t)], 1e-12);
        area[static_cast<size_t>(t)] = 0.5 * length;
        degenerate[static_cast<size_t>(t)] = length > 1e-12 ? 0 : 1;
        centre[static_cast<size_t>(t)] = {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0,
                                          (a[2] + b[2] + c[2]) / 3.0};
        if (!slivers)
            return;
        // Degenerate: too small, a corner repeated, or an angle below the
        // limit (its sine below the sine of the limit, the angle acute).
        bool flat = 0.5 * length < TrayDegenerateArea || tris[t].i0 == tris[t].i1 || tris[t].i1 == tris[t].i2 ||
                    tris[t].i0 == tris[t].i2;
        const Vec corners[3] = {a, b, c};
        for (int k = 0; k < 3 && !flat; ++k) {
            const Vec& o = corners[k];
            const Vec& p = corners[(k + 1) % 3];
            const Vec& q = corners[(k + 2) % 3];
            const Vec e{p[0] - o[0], p[1] - o[1], p[2] - o[2]}, f{q[0] - o[0], q[1] - o[1], q[2] - o[2]};
            const double le = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            const double lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            // |e x f| = 2 area for every corner.
            flat = le * lf <= 0.0 || (length < sinLimit * le * lf && e[0] * f[0] + e[1] * f[1] + e[2] * f[2] > 0.0);
        }
        sliver[static_cast<size_t>(t)] = flat ? 1 : 0;
    });

    // The sides leaving each vertex, in side order, and where each runs to.
    // On several threads the sides are counted and placed by atomic steps,
    // in any order, and each vertex's few sides sorted after.
    std::vector<int64_t> first(nV + 1, 0);
    std::vector<int64_t> leaving(static_cast<size_t>(nS));
    std::vector<int32_t> towards(static_cast<size_t>(nS));
    if (threads > 1) {
        ok = ok && ParallelFor(nT, threads, [&](int64_t t, int) {
                 for (int k = 0; k < 3; ++k)
                     std::atomic_ref<int64_t>(first[static_cast<size_t>(tris[t].Corner(k)) + 1])
                         .fetch_add(1, std::memory_order_relaxed);
             });
        for (size_t v = 0; v < nV; ++v)
            first[v + 1] += first[v];
        std::vector<int64_t> fill(first.begin(), first.end() - 1);
        ok = ok && ParallelFor(nT, threads, [&](int64_t t, int) {
                 for (int k = 0; k < 3; ++k) {
                     const int64_t slot = std::atomic_ref<int64_t>(fill[static_cast<size_t>(tris[t].Corner(k))])
                                              .fetch_add(1, std::memory_order_relaxed);
                     leaving[static_cast<size_t>(slot)] = 3 * t + k;
                 }
             });
        ok = ok && ParallelFor(static_cast<int64_t>(nV), threads, [&](int64_t v, int) {
                 const int64_t begin = first[static_cast<size_t>(v)], end = first[static_cast<size_t>(v) + 1];
                 std::sort(leaving.begin() + begin, leaving.begin() + end);
                 for (int64_t i = begin; i < end; ++i)
                     towards[static_cast<size_t>(i)] = next(leaving[static_cast<size_t>(i)]);
             });
    } else {
        for (int64_t s = 0; s < nS; ++s)
            ++first[static_cast<size_t>(corner(s)) + 1];
        for (size_t v = 0; v < nV; ++v)
            first[v + 1] += first[v];
        std::vector<int64_t> fill(first.begin(), first.end() - 1);
        for (int64_t s = 0; s < nS; ++s) {
            const auto slot = static_cast<size_t>(fill[static_cast<size_t>(corner(s))]++);
            leaving[slot] = s;
            towards[slot] = next(s);
        }
    }

    // Per side: whether it is the lowest side on its edge (each edge counted
    // once), what its edge is (a proper one: exactly this side and one
    // running back), the side running back on a proper edge, and the other
    // side on an edge of two sides whichever way it runs.
    std::vector<char> lowest(static_cast<size_t>(nS), 0), edgeKind(static_cast<size_t>(nS), 0);
    std::vector<int64_t> twin(static_cast<size_t>(nS), -1), partner(static_cast<size_t>(nS), -1);
    ok = ok && ParallelFor(nT, threads, [&](int64_t t, int) {
             for (int k = 0; k < 3; ++k) {
                 const int64_t s = 3 * t + k;
                 const int32_t a = corner(s), b = next(s);
                 int same = 0, back = 0;
                 int64_t least = s, backSide = -1, other = -1;
                 for (int64_t i = first[static_cast<size_t>(a)]; i < first[static_cast<size_t>(a) + 1]; ++i) {
                     if (towards[static_cast<size_t>(i)] != b)
                         continue;
                     const int64_t o = leaving[static_cast<size_t>(i)];
                     ++same, least = std::min(least, o);
                     if (o != s)
                         other = o;
                 }
                 for (int64_t i = first[static_cast<size_t>(b)]; i < first[static_cast<size_t>(b) + 1]; ++i) {
                     if (towards[static_cast<size_t>(i)] != a)
                         continue;
                     const int64_t o = leaving[static_cast<size_t>(i)];
                     ++back, least = std::min(least, o), backSide = o;
                 }
                 lowest[static_cast<size_t>(s)] = least == s ? 1 : 0;
                 char kind = kProperEdge;
                 if (a == b)
                     kind = kNoEdge;
                 else if (same == 1 && back == 1)
                     kind = kProperEdge;
                 else if (same + back == 1)
                     kind = kOpenEdge;
                 else if (same + back == 2)
                     kind = kMisorientedEdge;
                 else
                     kind = kNonManifoldEdge;
                 edgeKind[static_cast<size_t>(s)] = kind;
                 twin[static_cast<size_t>(s)] = kind == kProperEdge ? backSide : -1;
                 if (same + back == 2 && a != b)
                     partner[static_cast<size_t>(s)] = back == 1 ? backSide : other;
             }
         });
    if (!ok) {
        result.failed = true;
        return result;
    }

    const auto midpoint = [&](int64_t s) {
        const Vec a = Point(tray, corner(s)), b = Point(tray, next(s));
        return std::array<float, 3>{static_cast<float>(0.5 * (a[0] + b[0])), static_cast<float>(0.5 * (a[1] + b[1])),
                                    static_cast<float>(0.5 * (a[2] + b[2]))};
    };
    const auto toFloat = [](const Vec& v) {
        return std::array<float, 3>{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    };

    // Euler characteristic and parts (triangles joined through their corners).
    // A vertex is used when a side leaves it; each edge counts at its lowest
    // side, and so does its class (the sides not lowest under kNoEdge + 1).
    int64_t vertices = 0;
    for (size_t v = 0; v < nV; ++v)
        vertices += first[v + 1] > first[v] ? 1 : 0;
    constexpr int kClasses = kNoEdge + 2;
    int64_t lowestOfClass[kClasses] = {};
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : lowestOfClass[:kClasses])
    for (int64_t s = 0; s < nS; ++s)
        ++lowestOfClass[lowest[static_cast<size_t>(s)] ? static_cast<size_t>(edgeKind[static_cast<size_t>(s)])
                                                       : size_t{kNoEdge + 1}];
    const int64_t edges = nS - lowestOfClass[kNoEdge + 1];
    result.euler = static_cast<int>(vertices - edges + nT);
    Components parts(nV);
    // Each vertex's part (its root); on one thread found as needed.
    std::vector<int32_t> partOf;
    if (threads > 1) {
        ok = ParallelFor(nT, threads, [&](int64_t t, int) {
            parts.UniteShared(tris[t].i0, tris[t].i1);
            parts.UniteShared(tris[t].i0, tris[t].i2);
        });
        partOf.resize(nV);
        ok = ok && ParallelFor(static_cast<int64_t>(nV), threads, [&](int64_t v, int) {
                 partOf[static_cast<size_t>(v)] = parts.FindShared(static_cast<int32_t>(v));
             });
        if (!ok) {
            result.failed = true;
            return result;
        }
    } else {
        for (int64_t t = 0; t < nT; ++t) {
            parts.Unite(tris[t].i0, tris[t].i1);
            parts.Unite(tris[t].i0, tris[t].i2);
        }
    }
    {
        // Per part (root vertex): its area and first triangle. The part
        // named is the smallest by area (the loose piece of a larger tray).
        std::vector<double> size(nV, 0.0);
        std::vector<int64_t> firstTri(nV, -1);
        for (int64_t t = 0; t < nT; ++t) {
            const auto root = static_cast<size_t>(partOf.empty() ? parts.Find(tris[t].i0)
                                                                 : partOf[static_cast<size_t>(tris[t].i0)]);
            if (firstTri[root] < 0)
                firstTri[root] = t;
            size[root] += area[static_cast<size_t>(t)];
        }
        int64_t smallest = -1;
        for (size_t v = 0; v < nV; ++v) {
            if (firstTri[v] < 0)
                continue;
            ++result.parts;
            if (smallest < 0 || size[v] < size[static_cast<size_t>(smallest)])
                smallest = static_cast<int64_t>(v);
        }
        if ((checks & TrayCheck(TrayFlawKind::SeveralParts)) && result.parts > 1) {
            TrayFlaw& flaw = result.Get(TrayFlawKind::SeveralParts);
            flaw.count = flaw.places = result.parts;
            flaw.where = toFloat(centre[static_cast<size_t>(firstTri[static_cast<size_t>(smallest)])]);
            // Every part but the largest, the smallest first.
            std::vector<size_t> roots;
            for (size_t v = 0; v < nV; ++v)
                if (firstTri[v] >= 0)
                    roots.push_back(v);
            std::stable_sort(roots.begin(), roots.end(), [&size](size_t a, size_t b) { return size[a] < size[b]; });
            roots.pop_back();
            for (const size_t root : roots)
                flaw.placePoints.push_back(toFloat(centre[static_cast<size_t>(firstTri[root])]));
        }
    }

    // Open, non-manifold and misoriented edges, counted once per edge, each
    // kind of its own; their places are the runs of such edges joined
    // through their ends.
    const int64_t badEdges = edges - lowestOfClass[static_cast<size_t>(kProperEdge)];
    for (const auto& [kind, edgeClass] :
         {std::pair{TrayFlawKind::NotClosed, kOpenEdge}, std::pair{TrayFlawKind::NonManifoldEdges, kNonManifoldEdge},
          std::pair{TrayFlawKind::Misoriented, kMisorientedEdge}}) {
        if (!(checks & TrayCheck(kind)) || lowestOfClass[static_cast<size_t>(edgeClass)] == 0)
            continue;
        Components runs(nV);
        int64_t firstBad = -1;
        int count = 0;
        for (int64_t s = 0; s < nS; ++s) {
            if (edgeKind[static_cast<size_t>(s)] != edgeClass || !lowest[static_cast<size_t>(s)])
                continue;
            ++count;
            runs.Unite(corner(s), next(s));
            if (firstBad < 0)
                firstBad = s;
        }
        if (count == 0)
            continue;
        PlacePoints placePoints(nV);
        TrayFlaw& flaw = result.Get(kind);
        flaw.count = count;
        for (int64_t s = 0; s < nS; ++s)
            if (edgeKind[static_cast<size_t>(s)] == edgeClass && lowest[static_cast<size_t>(s)]) {
                flaw.points.push_back(midpoint(s));
                placePoints.Add(runs.Find(corner(s)), flaw.points.back());
            }
        flaw.where = midpoint(firstBad);
        flaw.places = static_cast<int>(placePoints.points.size());
        flaw.placePoints = std::move(placePoints.points);
    }

    // Vertices where fans of triangles meet without an edge between them:
    // the triangles around the vertex joined across its edges of two
    // triangles fall into more than one group. Vertices on an edge of more
    // than two triangles are that edge's flaw.
    if (checks & TrayCheck(TrayFlawKind::NonManifoldVertices)) {
        std::vector<char> pinched(nV, 0);
        // Each thread's fan and groups, kept from vertex to vertex.
        struct alignas(64) FanScratch {
            std::vector<int64_t> fan;
            std::vector<size_t> up;
        };
        std::vector<FanScratch> scratch(static_cast<size_t>(threads));
        ok = ParallelFor(static_cast<int64_t>(nV), threads, [&](int64_t i, int thread) {
            const auto v = static_cast<size_t>(i);
            std::vector<int64_t>& fan = scratch[static_cast<size_t>(thread)].fan;
            fan.clear();
            for (int64_t k = first[v]; k < first[v + 1]; ++k)
                fan.push_back(leaving[static_cast<size_t>(k)] / 3);
            std::sort(fan.begin(), fan.end());
            fan.erase(std::unique(fan.begin(), fan.end()), fan.end());
            if (fan.size() < 2)
                return;
            std::vector<size_t>& up = scratch[static_cast<size_t>(thread)].up;
            up.resize(fan.size());
            std::iota(up.begin(), up.end(), size_t{0});
            const auto find = [&up](size_t a) {
                while (up[a] != a)
                    a = up[a] = up[up[a]];
                return a;
            };
            const auto indexOf = [&fan](int64_t t) {
                return static_cast<size_t>(std::lower_bound(fan.begin(), fan.end(), t) - fan.begin());
            };
            for (size_t j = 0; j < fan.size(); ++j)
                for (int k = 0; k < 3; ++k) {
                    const int64_t s = 3 * fan[j] + k;
                    // The sides of this triangle at v: leaving or reaching it.
                    if (corner(s) != static_cast<int32_t>(v) && next(s) != static_cast<int32_t>(v))
                        continue;
                    const char kind = edgeKind[static_cast<size_t>(s)];
                    if (kind == kNonManifoldEdge)
                        return;
                    const int64_t o = partner[static_cast<size_t>(s)];
                    if (o < 0)
                        continue;
                    const size_t a = find(j), b = find(indexOf(o / 3));
                    if (a != b)
                        up[std::max(a, b)] = std::min(a, b);
                }
            size_t groups = 0;
            for (size_t j = 0; j < fan.size(); ++j)
                groups += find(j) == j ? 1 : 0;
            pinched[v] = groups > 1 ? 1 : 0;
        });
        if (!ok) {
            result.failed = true;
            return result;
        }
        // Joined along the sides from one such vertex to another.
        Components spots(nV);
        for (size_t v = 0; v < nV; ++v)
            if (pinched[v])
                for (int64_t i = first[v]; i < first[v + 1]; ++i)
                    if (pinched[static_cast<size_t>(towards[static_cast<size_t>(i)])])
                        spots.Unite(static_cast<int32_t>(v), towards[static_cast<size_t>(i)]);
        TrayFlaw& flaw = result.Get(TrayFlawKind::NonManifoldVertices);
        PlacePoints placePoints(nV);
        for (size_t v = 0; v < nV; ++v) {
            if (!pinched[v])
                continue;
            if (flaw.count++ == 0)
                flaw.where = toFloat(Point(tray, static_cast<int32_t>(v)));
            flaw.places += spots.Find(static_cast<int32_t>(v)) == static_cast<int32_t>(v) ? 1 : 0;
            flaw.points.push_back(toFloat(Point(tray, static_cast<int32_t>(v))));
            placePoints.Add(spots.Find(static_cast<int32_t>(v)), flaw.points.back());
        }
        flaw.placePoints = std::move(placePoints.points);
    }

    // Degenerate triangles; their places are the runs joined through their
    // corners.
    if ((checks & TrayCheck(TrayFlawKind::Degenerate)) &&
        std::any_of(sliver.begin(), sliver.end(), [](char s) { return s != 0; })) {
        Components spots(nV);
        for (int64_t t = 0; t < nT; ++t)
            if (sliver[static_cast<size_t>(t)]) {
                spots.Unite(tris[t].i0, tris[t].i1);
                spots.Unite(tris[t].i0, tris[t].i2);
            }
        TrayFlaw& flaw = result.Get(TrayFlawKind::Degenerate);
        PlacePoints placePoints(nV);
        for (int64_t t = 0; t < nT; ++t) {
            if (!sliver[static_cast<size_t>(t)])
                continue;
            if (flaw.count++ == 0)
                flaw.where = toFloat(centre[static_cast<size_t>(t)]);
            flaw.points.push_back(toFloat(centre[static_cast<size_t>(t)]));
            placePoints.Add(spots.Find(tris[t].i0), flaw.points.back());
        }
        flaw.places = static_cast<int>(placePoints.points.size());
        flaw.placePoints = std::move(placePoints.points);
    }
    if (badEdges == 0)
        result.handles = (2 * result.parts - result.euler) / 2;
    if ((checks & TrayCheck(TrayFlawKind::Handles)) && result.handles > openings) {
        TrayFlaw& flaw = result.Get(TrayFlawKind::Handles);
        flaw.count = flaw.places = result.handles - openings;
    }

    // Folded edges: proper edges (two sides running opposite ways) between
    // triangles of some area whose normals turn against each other, each
    // named by its lowest side (the lower triangle's), in side order.
    if (checks & TrayCheck(TrayFlawKind::Folds)) {
        // Which sides are folded, per side on every thread; then their runs
        // in side order.
        std::vector<char> fold(static_cast<size_t>(nS), 0);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t s = 0; s < nS; ++s) {
            if (!lowest[static_cast<size_t>(s)] || edgeKind[static_cast<size_t>(s)] != kProperEdge)
                continue;
            const auto t = static_cast<size_t>(s / 3);
            const auto u = static_cast<size_t>(twin[static_cast<size_t>(s)] / 3);
            if (degenerate[t] || degenerate[u])
                continue;
            const Vec& m = normal[t];
            const Vec& n = normal[u];
            fold[static_cast<size_t>(s)] = m[0] * n[0] + m[1] * n[1] + m[2] * n[2] < TrayFoldDot ? 1 : 0;
        }
        Components runs(nV);
        std::vector<int64_t> folded;
        for (int64_t s = 0; s < nS; ++s) {
            if (!fold[static_cast<size_t>(s)])
                continue;
            folded.push_back(s);
            runs.Unite(corner(s), next(s));
        }
        if (!folded.empty()) {
            TrayFlaw& flaw = result.Get(TrayFlawKind::Folds);
            flaw.count = static_cast<int>(folded.size());
            PlacePoints placePoints(nV);
            for (const int64_t s : folded) {
                flaw.points.push_back(midpoint(s));
                placePoints.Add(runs.Find(corner(s)), flaw.points.back());
            }
            flaw.where = midpoint(folded.front());
            flaw.places = static_cast<int>(placePoints.points.size());
            flaw.placePoints = std::move(placePoints.points);
        }
    }

    if ((!crossings && !thin) || nT == 0)
        return result;

    if (gridBeside)
        gridBeside->Join();
    else if (needGrid)
        buildGrid();
    CORVAMeshGrid* grid = currentGrid ? currentGrid : ownGrid;
    if (!grid) {
        result.failed = true;
        return result;
    }
    const CORVAMeshTri* base = grid->GetMesh()->m_vTriangles.data();

    if (crossings) {
        struct alignas(64) ThreadHits {
            std::vector<CrossingHit> hits;
            std::vector<CORVAMeshTri*> triangles;
            std::vector<int32_t> locations;
            std::vector<float> points;
        };
        std::vector<ThreadHits> work(static_cast<size_t>(threads));
        ok = ParallelFor(nT, threads, [&](int64_t t, int thread) {
            ThreadHits& w = work[static_cast<size_t>(thread)];
            for (int k = 0; k < 3; ++k) {
                const int64_t s = 3 * t + k;
                if (!lowest[static_cast<size_t>(s)] || corner(s) == next(s))
                    continue;
                w.triangles.clear();
                w.locations.clear();
                w.points.clear();
                grid->IntersectEdgeParallel(corner(s), next(s), w.triangles, w.locations, w.points);
                for (size_t j = 0; j < w.triangles.size(); ++j)
                    w.hits.push_back({s,
                                      static_cast<int32_t>(w.triangles[j] - base),
                                      {w.points[3 * j], w.points[3 * j + 1], w.points[3 * j + 2]}});
            }
        });
        if (!ok) {
            result.failed = true;
            return result;
        }
        std::vector<CrossingHit> hits;
        for (ThreadHits& w : work)
            hits.insert(hits.end(), w.hits.begin(), w.hits.end());
        std::sort(hits.begin(), hits.end(), [](const CrossingHit& a, const CrossingHit& b) {
            return a.side != b.side ? a.side < b.side : a.crossed < b.crossed;
        });
        if (!hits.empty()) {
            std::vector<std::pair<int32_t, int32_t>> pairs;
            Components spots(static_cast<size_t>(nT));
            std::vector<int32_t> involved;
            for (const CrossingHit& h : hits) {
                const auto own = static_cast<int32_t>(h.side / 3);
                const int64_t o = twin[static_cast<size_t>(h.side)];
                for (const int32_t t : {own, o >= 0 ? static_cast<int32_t>(o / 3) : -1}) {
                    if (t < 0)
                        continue;
                    pairs.emplace_back(std::min(t, h.crossed), std::max(t, h.crossed));
                    spots.Unite(t, h.crossed);
                    involved.push_back(t);
                }
                involved.push_back(h.crossed);
            }
            std::sort(pairs.begin(), pairs.end());
            pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
            TrayFlaw& flaw = result.Get(TrayFlawKind::Crossings);
            flaw.count = static_cast<int>(pairs.size());
            std::sort(involved.begin(), involved.end());
            involved.erase(std::unique(involved.begin(), involved.end()), involved.end());
            for (const int32_t t : involved)
                flaw.places += spots.Find(t) == t ? 1 : 0;
            flaw.where = {hits.front().point[0], hits.front().point[1], hits.front().point[2]};
            PlacePoints placePoints(static_cast<size_t>(nT));
            for (const CrossingHit& h : hits) {
                flaw.points.push_back({h.point[0], h.point[1], h.point[2]});
                placePoints.Add(spots.Find(static_cast<int32_t>(h.side / 3)), flaw.points.back());
            }
            flaw.placePoints = std::move(placePoints.points);
        }
    }

    if (thin) {
        // From each vertex against its normal (the area-weighted mean of its
        // triangles'): the nearest triangle off its own fan that faces along
        // the segment (not grazed: TrayGrazingDot), i.e. the far side of the
        // material. A vertex on a sharp
        // convex edge (two triangles of its fan turned apart by more than
        // TraySharpEdgeDot, each behind the other's plane) is measured from a
        // point of each of its triangles a little in from it, along that
        // triangle's normal, to a side facing that triangle across the
        // material: the material across the edge, not along one of its sides.
        // Degenerate triangles neither measure nor are met.
        struct alignas(64) ThreadCrossings {
            std::vector<CORVAMeshTri*> triangles;
            std::vector<int32_t> locations;
            std::vector<float> points;
        };
        std::vector<ThreadCrossings> work(static_cast<size_t>(threads));
        std::vector<float> wall(nV, 0.0f);
        std::vector<int32_t> across(nV, -1);
        const auto dot = [](const Vec& x, const Vec& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        // The nearest far side along d from p within the limit; `skip`: the
        // triangles the segment leaves from. Below `facing` (the dot of the
        // far side's normal with d) a side does not count.
        const auto nearest = [&](ThreadCrossings& w, const Vec& p, const Vec& d, double facing, auto skip, double& best,
                                 int32_t& hit) {
            const float start[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
            const float end[3] = {static_cast<float>(p[0] + TrayThinLimit * d[0]),
                                  static_cast<float>(p[1] + TrayThinLimit * d[1]),
                                  static_cast<float>(p[2] + TrayThinLimit * d[2])};
            w.triangles.clear();
            w.locations.clear();
            w.points.clear();
            grid->IntersectSegmentParallel(start, end, w.triangles, w.locations, w.points);
            for (size_t j = 0; j < w.triangles.size(); ++j) {
                const auto t = static_cast<int32_t>(w.triangles[j] - base);
                if (degenerate[static_cast<size_t>(t)] || sliver[static_cast<size_t>(t)] || skip(t))
                    continue;
                if (dot(normal[static_cast<size_t>(t)], d) <= facing)
                    continue;
                const double dx = w.points[3 * j] - p[0], dy = w.points[3 * j + 1] - p[1],
                             dz = w.points[3 * j + 2] - p[2];
                const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (distance > 1e-6 && (distance < best || (distance == best && hit >= 0 && t < hit))) {
                    best = distance;
                    hit = t;
                }
            }
        };
        ok = ParallelFor(static_cast<int64_t>(nV), threads, [&](int64_t i, int thread) {
            const auto v = static_cast<size_t>(i);
            const auto vertex = static_cast<int32_t>(v);
            if (first[v] == first[v + 1])
                return;
            const Vec p = Point(tray, vertex);
            // Whether v sits on a sharp convex edge.
            bool sharp = false;
            for (int64_t k = first[v]; k < first[v + 1] && !sharp; ++k) {
                const auto t = static_cast<size_t>(leaving[static_cast<size_t>(k)] / 3);
                if (degenerate[t] || sliver[t])
                    continue;
                for (int64_t l = k + 1; l < first[v + 1] && !sharp; ++l) {
                    const auto u = static_cast<size_t>(leaving[static_cast<size_t>(l)] / 3);
                    if (degenerate[u] || sliver[u] || dot(normal[t], normal[u]) >= TraySharpEdgeDot)
                        continue;
                    const Vec tc{centre[t][0] - p[0], centre[t][1] - p[1], centre[t][2] - p[2]};
                    const Vec uc{centre[u][0] - p[0], centre[u][1] - p[1], centre[u][2] - p[2]};
                    sharp = dot(normal[t], uc) + dot(normal[u], tc) < 0.0;
                }
            }
            ThreadCrossings& w = work[static_cast<size_t>(thread)];
            double best = TrayThinLimit;
            int32_t hit = -1;
            if (!sharp) {
                Vec sum{0.0, 0.0, 0.0};
                for (int64_t k = first[v]; k < first[v + 1]; ++k) {
                    const auto t = static_cast<size_t>(leaving[static_cast<size_t>(k)] / 3);
                    const double weight = degenerate[t] ? 1.0 : 2.0 * area[t];
                    for (int j = 0; j < 3; ++j)
                        sum[static_cast<size_t>(j)] += weight * normal[t][static_cast<size_t>(j)];
                }
                const double length = std::sqrt(dot(sum, sum));
                if (length <= 0.0)
                    return;
                const Vec d{-sum[0] / length, -sum[1] / length, -sum[2] / length};
                nearest(
                    w, p, d, TrayGrazingDot,
                    [&](int32_t t) { return tris[t].i0 == vertex || tris[t].i1 == vertex || tris[t].i2 == vertex; },
                    best, hit);
            } else {
                // The sharp edges at v: their far ends.
                std::vector<int32_t> creases;
                for (int64_t k = first[v]; k < first[v + 1]; ++k) {
                    const int64_t side = leaving[static_cast<size_t>(k)];
                    for (const int64_t s : {side, 3 * (side / 3) + (side + 2) % 3}) {
                        const int64_t o = partner[static_cast<size_t>(s)];
                        const auto t = static_cast<size_t>(s / 3);
                        if (o < 0 || degenerate[t] || sliver[t] || degenerate[static_cast<size_t>(o / 3)] ||
                            sliver[static_cast<size_t>(o / 3)] ||
                            dot(normal[t], normal[static_cast<size_t>(o / 3)]) >= TraySharpEdgeDot)
                            continue;
                        creases.push_back(corner(s) == vertex ? next(s) : corner(s));
                    }
                }
                for (int64_t k = first[v]; k < first[v + 1]; ++k) {
                    const auto f = static_cast<int32_t>(leaving[static_cast<size_t>(k)] / 3);
                    const auto t = static_cast<size_t>(f);
                    if (degenerate[t] || sliver[t])
                        continue;
                    // Of the points TrayEdgeInset in from v towards the
                    // triangle's centre and along its two sides at v (at
                    // most to their ends), the one farthest from the sharp
                    // edges' lines; one nearer than half the inset lies on
                    // an edge's crest, not in from it. Where no line tells
                    // them apart (the fan turns sharply only between
                    // triangles that share no edge), the point towards the
                    // centre, inside the triangle: the others lie on the
                    // edges it shares with its neighbours.
                    const CORVAMeshTri& tri = tris[f];
                    const Vec ends[3] = {centre[t], Point(tray, tri.i0 == vertex ? tri.i1 : tri.i0),
                                         Point(tray, tri.i2 == vertex ? tri.i1 : tri.i2)};
                    Vec q = p;
                    double clearest = -1.0;
                    for (const Vec& end : ends) {
                        const Vec to{end[0] - p[0], end[1] - p[1], end[2] - p[2]};
                        const double reach = std::sqrt(dot(to, to));
                        const double step = reach > 0.0 ? std::min(1.0, TrayEdgeInset / reach) : 0.0;
                        const Vec at{p[0] + step * to[0], p[1] + step * to[1], p[2] + step * to[2]};
                        double clear = 1e30;
                        for (const int32_t c : creases) {
                            const Vec e = Point(tray, c);
                            const Vec along{e[0] - p[0], e[1] - p[1], e[2] - p[2]};
                            const Vec off0{at[0] - p[0], at[1] - p[1], at[2] - p[2]};
                            const double length2 = dot(along, along);
                            const double x = length2 > 0.0 ? dot(off0, along) / length2 : 0.0;
                            const Vec off{off0[0] - x * along[0], off0[1] - x * along[1], off0[2] - x * along[2]};
                            clear = std::min(clear, dot(off, off));
                        }
                        if (clear > clearest) {
                            clearest = clear;
                            q = at;
                        }
                    }
                    if (clearest < 0.25 * TrayEdgeInset * TrayEdgeInset)
                        continue;
                    const Vec d{-normal[t][0], -normal[t][1], -normal[t][2]};
                    nearest(
                        w, q, d, -TrayOppositeDot, [f](int32_t o) { return o == f; }, best, hit);
                }
            }
            if (hit >= 0) {
                wall[v] = static_cast<float>(best);
                across[v] = hit;
            }
        });
        if (!ok) {
            result.failed = true;
            return result;
        }
        // Places: thin vertices joined along edges and across the material.
        Components spots(nV);
        for (size_t v = 0; v < nV; ++v)
            if (across[v] >= 0)
                for (int64_t i = first[v]; i < first[v + 1]; ++i)
                    if (across[static_cast<size_t>(towards[static_cast<size_t>(i)])] >= 0)
                        spots.Unite(static_cast<int32_t>(v), towards[static_cast<size_t>(i)]);
        int64_t thinnest = -1;
        int count = 0;
        for (size_t v = 0; v < nV; ++v) {
            const int32_t h = across[v];
            if (h < 0)
                continue;
            ++count;
            if (thinnest < 0 || wall[v] < wall[static_cast<size_t>(thinnest)])
                thinnest = static_cast<int64_t>(v);
            for (const int32_t c : {tris[h].i0, tris[h].i1, tris[h].i2})
                if (across[static_cast<size_t>(c)] >= 0)
                    spots.Unite(static_cast<int32_t>(v), c);
        }
        if (count > 0) {
            TrayFlaw& flaw = result.Get(TrayFlawKind::ThinMaterial);
            flaw.count = count;
            PlacePoints placePoints(nV);
            for (size_t v = 0; v < nV; ++v) {
                if (across[v] < 0)
                    continue;
                flaw.places += spots.Find(static_cast<int32_t>(v)) == static_cast<int32_t>(v) ? 1 : 0;
                flaw.points.push_back(toFloat(Point(tray, static_cast<int32_t>(v))));
                placePoints.Add(spots.Find(static_cast<int32_t>(v)), flaw.points.back(), wall[v]);
            }
            flaw.placePoints = placePoints.LeastFirst();
            flaw.where = toFloat(Point(tray, static_cast<int32_t>(thinnest)));
            flaw.measure = wall[static_cast<size_t>(thinnest)];
        }
    }
    return result;
}

}   // namespace

TrayFlaws InspectTray(const CObjTriMesh& tray, int openings, TrayFlawChecks checks)
{
    return InspectTrayOn(tray, openings, checks, nullptr);
}

TrayFlaws InspectTray(const CObjTriMesh& tray, int openings, TrayFlawChecks checks, CORVAMeshGrid& grid)
{
    return InspectTrayOn(tray, openings, checks, &grid);
}
