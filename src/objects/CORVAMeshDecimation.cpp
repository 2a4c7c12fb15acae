#include "objects/CORVAMeshDecimation.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/BlockSlots.h"
#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/PointTriangleDistance.h"
#include "core/SymmetricEigen3.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshIncidence.h"
#include "objects/MeshObjectUtils.h"
#include "objects/ParallelGrow.h"

namespace {

// Vertex states in the working mesh's point tags.
constexpr int32_t StateOpen = 0;
constexpr int32_t StateKept = 3;
constexpr int32_t StateRemoved = -1;
// Triangle tags: live records and deleted ones.
constexpr int32_t TriangleLive = 5;
constexpr int32_t TriangleDeleted = -1;
// Two triangles meet at a feature edge when their normals differ by more
// than 60 degrees.
constexpr float FeatureEdgeCos = 0.5f;
// Progress is reported every this many vertices of a slab.
constexpr int ProgressStride = 19997;
// Threads the split's passes, which do little per vertex, pay on; any more
// than one takes the reduction's team (Team). The split does not depend on
// it.
constexpr int SplitThreads = 4;
// Slab numbers, and the seam part's number Slabs, are held in bytes.
static_assert(CORVAMeshDecimation::Slabs >= 1 && CORVAMeshDecimation::Slabs <= 255);

// The list arena of the calling thread while it builds or reduces.
thread_local void* t_listArena = nullptr;

// Makes an arena the calling thread's for the scope's life.
class ArenaScope {
public:
    explicit ArenaScope(void* arena) : m_previous(t_listArena) { t_listArena = arena; }
    ~ArenaScope() { t_listArena = m_previous; }
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    void* m_previous;
};

std::mutex g_faultMutex;
CORVAMeshDecimation::SlabFault g_slabFault;
double g_ringLimit = -1.0;
CORVAMeshDecimation::RangeAudit g_rangeAudit;

const float* Pos(const CORVAPt& p) { return &p.x; }

void Cross(const float* a, const float* b, const float* c, float* out)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
}

float Dist2(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Cosine of the smallest interior angle, the angle opposite the shortest
// edge; 1 (angle 0) for a triangle with a zero-length edge. The fan rules
// compare angles through their cosines, which order them the other way.
// Takes the squared edge lengths la = |BC|², lb = |CA|², lc = |AB|², which
// callers may carry from triangle to triangle (Dist2 gives the same bits
// whichever end comes first).
__attribute__((always_inline)) inline float MinAngleCosOfLengths(const float* A, const float* B, const float* C,
                                                                 float la, float lb, float lc)
{
    const float* apex;
    const float *p, *q;
    float l1, l2;
    if (la <= lb && la <= lc) {
        apex = A, p = B, q = C, l1 = lc, l2 = lb;
    } else if (lb <= lc) {
        apex = B, p = A, q = C, l1 = lc, l2 = la;
    } else {
        apex = C, p = A, q = B, l1 = lb, l2 = la;
    }
    if (l1 <= 0.0f || l2 <= 0.0f)
        return 1.0f;
    const float u[3] = {p[0] - apex[0], p[1] - apex[1], p[2] - apex[2]};
    const float v[3] = {q[0] - apex[0], q[1] - apex[1], q[2] - apex[2]};
    const float c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / std::sqrt(l1 * l2);
    return std::clamp(c, -1.0f, 1.0f);
}

// The same with the lengths computed here.
float MinAngleCos(const float* A, const float* B, const float* C)
{
    return MinAngleCosOfLengths(A, B, C, Dist2(B, C), Dist2(C, A), Dist2(A, B));
}

// Least-squares plane of the points (centroid and the eigenvector of the
// smallest eigenvalue of the scatter matrix). False below 3 points.
bool FitPlane(const std::vector<CORVAPt>& points, const int32_t* index, size_t n, double* centre, double* normal)
{
    if (n < 3)
        return false;
    double c[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = points[static_cast<size_t>(index[i])];
        c[0] += p.x;
        c[1] += p.y;
        c[2] += p.z;
    }
    for (double& x : c)
        x /= static_cast<double>(n);
    double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = points[static_cast<size_t>(index[i])];
        const double x = p.x - c[0], y = p.y - c[1], z = p.z - c[2];
        a00 += x * x;
        a01 += x * y;
        a02 += x * z;
        a11 += y * y;
        a12 += y * z;
        a22 += z * z;
    }
    centre[0] = c[0];
    centre[1] = c[1];
    centre[2] = c[2];

    const double A[3][3] = {{a00, a01, a02}, {a01, a11, a12}, {a02, a12, a22}};
    orvena::core::SmallestEigenvector3(A, normal);
    return true;
}

bool WithinPlane(const CORVAPt& p, const double* centre, const double* normal, float tolerance)
{
    const double d = (p.x - centre[0]) * normal[0] + (p.y - centre[1]) * normal[1] + (p.z - centre[2]) * normal[2];
    return std::fabs(d) <= tolerance;
}

// Distance from P to the infinite line through A and B (to A when A = B).
float DistanceToLine(const float* P, const float* A, const float* B)
{
    const double ab[3] = {double(B[0]) - A[0], double(B[1]) - A[1], double(B[2]) - A[2]};
    const double ap[3] = {double(P[0]) - A[0], double(P[1]) - A[1], double(P[2]) - A[2]};
    const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const double t = l2 > 0.0 ? (ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2]) / l2 : 0.0;
    const double d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
    return static_cast<float>(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

// A float key that sorts like the float itself (negative values reversed).
uint32_t OrderedBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

// ---- exact-sign predicates on float coordinates ------------------------------------
// The double evaluations with the error bounds of the plain floating-point
// filter (Shewchuk's first stage): a sign they give is the exact sign; 0
// when the evaluation cannot tell (or the value is 0). Every caller takes 0
// for "may touch", so that a crossing is never missed.

// Sign of the volume of (a, b, c, d): positive when d lies below the plane
// of a, b, c seen from the side its normal (b - a) x (c - a) points to.
int Orient3(const float* a, const float* b, const float* c, const float* d)
{
    const double adx = double(a[0]) - d[0], ady = double(a[1]) - d[1], adz = double(a[2]) - d[2];
    const double bdx = double(b[0]) - d[0], bdy = double(b[1]) - d[1], bdz = double(b[2]) - d[2];
    const double cdx = double(c[0]) - d[0], cdy = double(c[1]) - d[1], cdz = double(c[2]) - d[2];
    const double bc = bdy * cdz - bdz * cdy, ca = cdy * adz - cdz * ady, ab = ady * bdz - adz * bdy;
    const double det = adx * bc + bdx * ca + cdx * ab;
    const double permanent = std::fabs(adx) * (std::fabs(bdy * cdz) + std::fabs(bdz * cdy)) +
                             std::fabs(bdx) * (std::fabs(cdy * adz) + std::fabs(cdz * ady)) +
                             std::fabs(cdx) * (std::fabs(ady * bdz) + std::fabs(adz * bdy));
    const double bound = 8.0e-16 * permanent;
    return det > bound ? 1 : (det < -bound ? -1 : 0);
}

// Sign of the turn a -> b -> c in the plane of coordinates i and j.
int Orient2(const float* a, const float* b, const float* c, int i, int j)
{
    const double acx = double(a[i]) - c[i], acy = double(a[j]) - c[j];
    const double bcx = double(b[i]) - c[i], bcy = double(b[j]) - c[j];
    const double left = acx * bcy, right = acy * bcx;
    const double det = left - right;
    const double bound = 4.0e-16 * (std::fabs(left) + std::fabs(right));
    return det > bound ? 1 : (det < -bound ? -1 : 0);
}

// Segment PQ against triangle ABC, all in one plane as far as the signs
// tell: false only when a line (an edge line of the triangle, or PQ's own)
// certainly separates them in the coordinate plane that drops the largest
// component of the triangle's normal (what the projection separates, space
// separates too).
bool CoplanarSegmentMayMeetTriangle(const float* P, const float* Q, const float* A, const float* B, const float* C)
{
    float n[3];
    Cross(A, B, C, n);
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    const int i = (drop + 1) % 3, j = (drop + 2) % 3;
    const int turn = Orient2(A, B, C, i, j);
    if (turn == 0)
        return true;
    const float* corners[3] = {A, B, C};
    for (int k = 0; k < 3; ++k) {
        const float* u = corners[k];
        const float* w = corners[(k + 1) % 3];
        if (Orient2(u, w, P, i, j) == -turn && Orient2(u, w, Q, i, j) == -turn)
            return false;
    }
    const int oa = Orient2(P, Q, A, i, j), ob = Orient2(P, Q, B, i, j), oc = Orient2(P, Q, C, i, j);
    return !(oa != 0 && oa == ob && ob == oc);
}

// Segment PQ (neither end a corner of ABC) may pass through or touch the
// closed triangle ABC; sp and sq are the sides of ABC's plane P and Q lie on
// (Orient3(A, B, C, P) and Orient3(A, B, C, Q)).
bool SegmentMayMeetTriangle(const float* P, const float* Q, const float* A, const float* B, const float* C, int sp,
                            int sq)
{
    if (sp != 0 && sp == sq)
        return false;
    if (sp == 0 && sq == 0)
        return CoplanarSegmentMayMeetTriangle(P, Q, A, B, C);
    const int o1 = Orient3(P, Q, A, B), o2 = Orient3(P, Q, B, C), o3 = Orient3(P, Q, C, A);
    return !((o1 > 0 || o2 > 0 || o3 > 0) && (o1 < 0 || o2 < 0 || o3 < 0));
}

// Two triangles (corner indices and positions) may cross: an edge of one
// that uses no corner of the other passes through or touches the other.
// Triangles that share an edge never do by this test; their fold is judged
// by their normals. Each corner's side of the other triangle's plane, which
// both of its edges ask for, is found once, when first asked for.
bool TrianglesMayCross(const int32_t* ti, const float* const* tp, const int32_t* xi, const float* const* xp)
{
    auto uses = [](const int32_t* corners, int32_t c) { return corners[0] == c || corners[1] == c || corners[2] == c; };
    constexpr int Unknown = 2;
    int tSide[3] = {Unknown, Unknown, Unknown}, xSide[3] = {Unknown, Unknown, Unknown};
    auto side = [](int* sides, int k, const float* const* plane, const float* p) {
        if (sides[k] == Unknown)
            sides[k] = Orient3(plane[0], plane[1], plane[2], p);
        return sides[k];
    };
    for (int k = 0; k < 3; ++k) {
        const int l = (k + 1) % 3;
        if (!uses(xi, ti[k]) && !uses(xi, ti[l]) &&
            SegmentMayMeetTriangle(tp[k], tp[l], xp[0], xp[1], xp[2], side(tSide, k, xp, tp[k]),
                                   side(tSide, l, xp, tp[l])))
            return true;
        if (!uses(ti, xi[k]) && !uses(ti, xi[l]) &&
            SegmentMayMeetTriangle(xp[k], xp[l], tp[0], tp[1], tp[2], side(xSide, k, tp, xp[k]),
                                   side(xSide, l, tp, xp[l])))
            return true;
    }
    return false;
}

// The largest side of the triangle's bounding box.
float BoxExtent(const float* A, const float* B, const float* C)
{
    float extent = 0.0f;
    for (int k = 0; k < 3; ++k)
        extent = std::max(extent, std::max({A[k], B[k], C[k]}) - std::min({A[k], B[k], C[k]}));
    return extent;
}

// Raises the float at `slot` (not negative) to `value`, beside other
// threads that may raise it too.
void RaiseTo(float& slot, float value)
{
    std::atomic_ref<float> ref(slot);
    float current = ref.load(std::memory_order_relaxed);
    while (value > current && !ref.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}

// Unit normal of ABC in double precision; false for a zero area.
bool UnitNormal(const float* A, const float* B, const float* C, double* n)
{
    const double u[3] = {double(B[0]) - A[0], double(B[1]) - A[1], double(B[2]) - A[2]};
    const double w[3] = {double(C[0]) - A[0], double(C[1]) - A[1], double(C[2]) - A[2]};
    n[0] = u[1] * w[2] - u[2] * w[1];
    n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(l > 0.0))
        return false;
    n[0] /= l;
    n[1] /= l;
    n[2] /= l;
    return true;
}

}   // namespace

// Working lists of one slab's thread, reused from vertex to vertex.
struct CORVAMeshDecimation::Scratch {
    // The neighbours of the vertex in the cyclic order of its triangles.
    std::vector<int32_t> ring;
    // Per ring triangle: its other two corners in its own cyclic order.
    std::vector<int32_t> a, b;
    std::vector<uint8_t> used;
    // Ring triangles in the order of the walk (closed fans), and per ring
    // triangle the vertex's corner slot in it.
    std::vector<int32_t> walk;
    std::vector<int8_t> slot;
    bool closed = false;
    // The two feature-edge ends (vertex indices) of class 1.
    int32_t end1 = -1, end2 = -1;
    // The vertex itself, then the tracked points of its triangles.
    std::vector<CORVAPt*> tracked;
    // Apex candidates (ring positions) for ChooseFan.
    std::vector<int32_t> candidates;
    // The chosen fan, three corners per triangle, and per tracked point the
    // fan triangle nearest to it.
    std::vector<int32_t> fan;
    std::vector<int32_t> nearest;
    std::vector<CORVAMeshTri*> records;
    std::vector<int32_t> half;
    // The group whose guard grid the removals consult, and the unit normals
    // of the fan's triangles.
    int group = 0;
    std::vector<double> normals;
    // The group's own triangles whose box meets the fan's (slab phase),
    // with their boxes.
    std::vector<OwnTriangle> own;
    // ChooseFan's ring corners, squared ring edge lengths and old normals.
    std::vector<const float*> corner;
    std::vector<float> edge2;
    std::vector<float> oldNormal;
    // Squared distances from the vertex to the ring corners (closed rings).
    std::vector<float> spoke2;
};

CORVAMeshDecimation::CORVAMeshDecimation()
    : m_nThreads(orvena::objects::GetMeshLoopThreadOverride() > 0 ? orvena::objects::GetMeshLoopThreadOverride()
                                                                  : omp_get_num_procs())
{
}

CORVAMeshDecimation::~CORVAMeshDecimation() { ReleaseLists(); }

CORVAMeshDecimation::ListArena::~ListArena()
{
    for (void* chunk : m_chunks)
        std::free(chunk);
}

void* CORVAMeshDecimation::ListArena::Take(size_t bytes)
{
    bytes = (bytes + 15) & ~size_t{15};
    if (bytes > m_left) {
        // Chunks grow with the arena's use, so that a small mesh takes
        // little and a large one few chunks.
        const size_t size = std::max(bytes, m_chunkBytes);
        m_chunkBytes = std::min<size_t>(2 * m_chunkBytes, size_t{1} << 22);
        m_chunks.reserve(m_chunks.size() + 1);
        void* chunk = std::malloc(size);
        if (!chunk)
            throw std::bad_alloc();
        m_chunks.push_back(chunk);
        m_next = static_cast<char*>(chunk);
        m_left = size;
    }
    void* block = m_next;
    m_next += bytes;
    m_left -= bytes;
    return block;
}

void* CORVAMeshDecimation::ListBlock(size_t bytes)
{
    if (!t_listArena)
        throw std::logic_error("a decimation list grew outside its arena");
    return static_cast<ListArena*>(t_listArena)->Take(bytes);
}

void CORVAMeshDecimation::EnsureArenas(size_t count)
{
    while (m_vArenas.size() < count)
        m_vArenas.push_back(std::make_unique<ListArena>());
}

void CORVAMeshDecimation::ReleaseLists()
{
    // The lists hold no memory of their own: their blocks go with the
    // arenas.
    m_vVertexRings.Reset();
    m_vTrackedPoints.Reset();
    m_vArenas.clear();
    m_vParts = {};
    m_vAxisOrder = {};
    m_vSlabOf = {};
    m_vSlabLo = {};
    m_vSlabHi = {};
    m_vTriangleGroup = {};
    m_vNearSheet = {};
    m_vRecordVersion = {};
    m_vGuard = {};
    m_VertexLattice = {};
    m_vGuardRecords = {};
    m_vRecordSpan = {};
}

void CORVAMeshDecimation::SetSlabFaultForTests(SlabFault fault)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_slabFault = std::move(fault);
}

void CORVAMeshDecimation::SetRingLimitForTests(double edges)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_ringLimit = edges;
}

void CORVAMeshDecimation::SetRangeAuditForTests(RangeAudit audit)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_rangeAudit = std::move(audit);
}

int CORVAMeshDecimation::PointLuminance(const CORVAPt& point)
{
    const float y = 0.2126f * CORVAPt::Red(point.colour) + 0.7152f * CORVAPt::Green(point.colour) +
                    0.0722f * CORVAPt::Blue(point.colour);
    return static_cast<int>(std::min(255.0f, y));
}

int CORVAMeshDecimation::Decimate(const CObjTriMesh& source, float toleranceMm, int flag, int passLimit,
                                  float maxEdgeLengthMm, uint8_t options, CObjTriMesh& output,
                                  const std::vector<uint8_t>& keep)
{
    CORVAMonitor* monitor = m_pMonitor;
    const int timerAll = monitor ? monitor->StartTimer() : 0;
    const int inPoints = source.GetNumPoints();
    const int inTriangles = source.GetNumTriangles();

    // Bad input fails before anything is touched.
    if (!(toleranceMm >= 0.0f) || !std::isfinite(toleranceMm)) {
        if (monitor)
            monitor->LogFormat("Decimation: invalid tolerance %f\n", static_cast<double>(toleranceMm));
        return Failed;
    }
    for (const CORVAMeshTri& tri : source.m_vTriangles)
        if (tri.i0 < 0 || tri.i0 >= inPoints || tri.i1 < 0 || tri.i1 >= inPoints || tri.i2 < 0 || tri.i2 >= inPoints) {
            if (monitor)
                monitor->Log("Decimation: a triangle corner lies outside the points\n");
            return Failed;
        }
    if (!keep.empty() && keep.size() != source.m_vPoints.size()) {
        if (monitor)
            monitor->LogFormat("Decimation: a keep mask of %zu entries for %d points\n", keep.size(), inPoints);
        return Failed;
    }
    {
        std::lock_guard<std::mutex> lock(g_faultMutex);
        m_SlabFault = g_slabFault;
        m_RangeAudit = g_rangeAudit;
        m_dOwnRingLimit = g_ringLimit < 0.0 ? OwnRingLimit : g_ringLimit;
    }

    // The reduction works on a scratch copy, which replaces the output only
    // when it succeeds: a failed or cancelled call leaves the output (which
    // may be the source itself) as it was.
    CObjTriMesh work;
    int result = Failed;
    try {
        // The copy's pages are first touched on the threads the reduction
        // takes (on one, their faults would take about as long as the copy).
        const int threads = std::max(1, m_nThreads);
        orvena::objects::PrepareGrowth(work.m_vPoints, source.m_vPoints.size(), threads);
        orvena::objects::PrepareGrowth(work.m_vTriangles, source.m_vTriangles.size(), threads);
        work.m_vPoints.assign(source.m_vPoints.begin(), source.m_vPoints.end());
        work.m_vTriangles.assign(source.m_vTriangles.begin(), source.m_vTriangles.end());
        work.m_fAverageEdgeLength = source.m_fAverageEdgeLength;
        work.m_fMinEdgeLength = source.m_fMinEdgeLength;
        m_pMesh = &work;
        m_fTolerance = toleranceMm;
        m_bFixedBoundary = flag != 0;
        m_nLuminanceTolerance = options == 0 ? 255 : options;
        m_fMaxEdgeLength2 = maxEdgeLengthMm > 0.0f ? maxEdgeLengthMm * maxEdgeLengthMm : 0.0f;
        m_fMinAngleFloor = 0.175f;
        m_fMinAngleFloorCos = std::cos(m_fMinAngleFloor);
        m_pKeep = keep.empty() ? nullptr : &keep;
        result = Reduce(passLimit <= 0 ? 3 : passLimit);
    } catch (const CCancelException&) {
        result = Cancelled;
    } catch (...) {
        result = Failed;
    }
    m_pMesh = nullptr;
    m_pKeep = nullptr;
    ReleaseLists();
    m_SlabFault = nullptr;
    m_RangeAudit = nullptr;
    if (result != Success)
        return result;

    // As assignment would: the source's attributes, then the reduced
    // geometry; adjacency, grid and crease normals are dropped.
    if (&output != &source) {
        output.Clear();
        output.CopyCommonData(source);
    }
    output.SwapGeometry(work);
    output.m_bCenterValid = 0;
    if (monitor) {
        char label[160];
        std::snprintf(label, sizeof label, "Tol=%f, reduced %d->%d pts, %d->%d tris", static_cast<double>(toleranceMm),
                      inPoints, output.GetNumPoints(), inTriangles, output.GetNumTriangles());
        monitor->StopTimer(timerAll, label);
    }
    return Success;
}

int CORVAMeshDecimation::Reduce(int passLimit)
{
    CObjTriMesh& mesh = *m_pMesh;
    CORVAMonitor* monitor = m_pMonitor;
    const int timer = monitor ? monitor->StartTimer() : 0;
    ReleaseLists();
    // The feature-edge test reads the triangle normals: they must be current
    // whatever the caller left in them.
    mesh.ComputeTriangleNormals();
    BuildVertexRings();
    if (monitor)
        monitor->StopTimer(timer, "Ring tris");
    const size_t nT = mesh.m_vTriangles.size();
    const size_t nP = mesh.m_vPoints.size();
    m_vTrackedPoints.Assign(nT, Team(static_cast<int>(nT / 50000) + 1));
    const int parts = Slabs;
    {
        const int64_t nTi = static_cast<int64_t>(nT), nPi = static_cast<int64_t>(nP);
        const int threads = Team(static_cast<int>(nTi / 50000) + 1);
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static) nowait
            for (int64_t t = 0; t < nTi; ++t)
                mesh.m_vTriangles[static_cast<size_t>(t)].tag = TriangleLive;
#pragma omp for schedule(static)
            for (int64_t v = 0; v < nPi; ++v)
                mesh.m_vPoints[static_cast<size_t>(v)].tag = StateOpen;
        }
    }

    const double L = mesh.GetAverageEdgeLength();
    const int stopThreshold = std::max(1, static_cast<int>(0.00001 * static_cast<double>(nT)));
    const double n = static_cast<double>(nP);
    const double estimate = m_fTolerance > 0.0f ? n - L * n / (110.0 * m_fTolerance) : -1.0;
    m_nEstimated = static_cast<int>(std::clamp(estimate, -1e9, 1e9));
    m_nRemoved = 0;

    int axis = 2;
    if (nP > 0) {
        mesh.ComputeBoundingBox();
        float box[6];
        mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const float dx = box[1] - box[0], dy = box[3] - box[2], dz = box[5] - box[4];
        if (dx > dy && dx > dz)
            axis = 0;
        else if (dy > dx && dy > dz)
            axis = 1;
    }
    m_nAxis = axis;
    m_nStartTriangles = nT;
    m_dStartEdge = L > 0.0 ? L : 1.0;
    if (nP > 0) {
        float box[6];
        mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        for (int k = 0; k < 3; ++k) {
            m_fGuardOrigin[k] = box[2 * k];
            m_fGuardExtent[k] = box[2 * k + 1] - box[2 * k];
        }
    }
    m_vTriangleGroup.assign(nT, GuardShared);
    m_vRecordVersion.assign(nT, 0u);
    // Another sheet matters where a fan could reach it: within a few
    // tolerances of the surface and an edge or two of its vertices.
    MarkNearSheets(static_cast<float>(3.0 * m_fTolerance + 2.0 * m_dStartEdge));
    if (m_bNearSheets) {
        BuildVertexLattice();
        m_vGuardRecords.resize(nT);
        for (size_t t = 0; t < nT; ++t)
            m_vGuardRecords[t] = static_cast<int32_t>(t);
    }
    if (monitor)
        monitor->StopTimer(timer, "Preprocessing");
    SortAlongAxis(axis);

    int i = 0;
    while (i < passLimit) {
        SplitIntoParts(axis, parts);
        const int r1 = ReduceParts(0, parts);
        const int r2 = ReduceSeam(parts);
        if (r1 + r2 < stopThreshold)
            break;
        ++i;
    }

    if (m_bShowProgress && omp_get_thread_num() == 0 && m_pApp)
        m_pApp->SetProgress(static_cast<int>(std::min(1000.0f, m_fProgressEnd * 1000.0f)));
    if (monitor)
        monitor->LogFormat("pts: %d, estimated: %d, reduced: %d\n", static_cast<int>(nP), m_nEstimated, m_nRemoved);
    CompactWorkingMesh();
    if (monitor)
        monitor->LogFormat("Remaining triangles: %d, iterations: %d\n", mesh.GetNumTriangles(), i);
    // The reduced mesh is small: its normals take the threads its size pays
    // for, within the reduction's own count.
    mesh.ComputeVertexNormals(
        std::min(m_nThreads, static_cast<int>(mesh.m_vTriangles.size() / orvena::objects::LoopGrain::VertexNormals)));
    return Success;
}

// Each vertex's ring is reserved to its exact count, then gets its triangles
// in triangle order (a triangle that names it twice twice), read from the
// vertex incidence, which is the same for any thread count.
void CORVAMeshDecimation::BuildVertexRings()
{
    CObjTriMesh& mesh = *m_pMesh;
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());
    const int64_t nT = static_cast<int64_t>(mesh.m_vTriangles.size());
    const int threads = Team(static_cast<int>(nT / 50000) + 1);
    m_vVertexRings.Assign(static_cast<size_t>(nP), threads);
    // Left uninitialised: the build writes every entry.
    std::unique_ptr<int32_t[]> offsets(new int32_t[static_cast<size_t>(nP) + 1]);
    std::unique_ptr<int32_t[]> rows(new int32_t[3 * static_cast<size_t>(nT)]);
    CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    orvena::objects::detail::BuildVertexIncidence(triangles, nT, nP, threads, offsets.get(), rows.get(),
                                                  [](int64_t t) { return static_cast<int32_t>(t); });
    const int32_t* start = offsets.get();
    const int32_t* list = rows.get();
    EnsureArenas(static_cast<size_t>(std::max(threads, Slabs)));
#pragma omp parallel num_threads(threads)
    {
        const ArenaScope arena(m_vArenas[static_cast<size_t>(omp_get_thread_num())].get());
#pragma omp for schedule(dynamic, orvena::objects::detail::VertexChunk(nP, threads))
        for (int64_t v = 0; v < nP; ++v) {
            VertexRing& ring = m_vVertexRings[static_cast<size_t>(v)];
            ring.reserve(static_cast<size_t>(start[v + 1] - start[v]));
            for (int32_t k = start[v]; k < start[v + 1]; ++k)
                ring.push_back(&triangles[list[k]]);
        }
    }
}

// One total order for the whole call: coordinate on the axis, then index,
// so that the slabs are the same in every run. A stable radix sort on the
// coordinate's ordered bits (two passes of 16 bits) over the vertices in
// index order gives exactly that order.
void CORVAMeshDecimation::SortAlongAxis(int axis)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const size_t nP = points.size();
    std::vector<uint32_t> keys(nP);
    for (size_t v = 0; v < nP; ++v)
        keys[v] = OrderedBits(axis == 0 ? points[v].x : (axis == 1 ? points[v].y : points[v].z));
    std::vector<int32_t> from(nP), to(nP);
    for (size_t v = 0; v < nP; ++v)
        from[v] = static_cast<int32_t>(v);
    std::vector<uint32_t> start(65537);
    for (int shift : {0, 16}) {
        std::fill(start.begin(), start.end(), 0u);
        for (uint32_t key : keys)
            ++start[((key >> shift) & 0xFFFFu) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (int32_t v : from)
            to[start[(keys[static_cast<size_t>(v)] >> shift) & 0xFFFFu]++] = v;
        from.swap(to);
    }
    m_vAxisOrder.swap(from);
}

void CORVAMeshDecimation::SplitIntoParts(int axis, int parts)
{
    std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const size_t nP = points.size();
    m_vParts.assign(static_cast<size_t>(parts) + 1, {});
    m_vSlabOf.resize(nP);
    // Which vertices still have triangles. A vertex without any never gets
    // one again (new triangles take the corners of the removed vertex's
    // ring), so the axis order keeps only the vertices live at the last
    // split: the rings are read for those, in order, on the threads, and
    // the live ones taken in one walk.
    std::vector<uint8_t> live(nP, 0);
    std::vector<int32_t> candidates;
    {
        const int32_t* order = m_vAxisOrder.data();
        const int64_t n = static_cast<int64_t>(m_vAxisOrder.size());
        std::vector<uint8_t> keep(m_vAxisOrder.size());
#pragma omp parallel for schedule(static) num_threads(Team(std::min(SplitThreads, static_cast <int>(n / 10000) + 1)))
        for (int64_t i = 0; i < n; ++i)
            keep[static_cast<size_t>(i)] = !m_vVertexRings[static_cast<size_t>(order[i])].empty();
        candidates.reserve(m_vAxisOrder.size());
        for (int64_t i = 0; i < n; ++i)
            if (keep[static_cast<size_t>(i)]) {
                live[static_cast<size_t>(order[i])] = 1;
                candidates.push_back(order[i]);
            }
    }
    const int64_t N = static_cast<int64_t>(candidates.size());
    const int64_t B = std::max<int64_t>(1, (N + parts - 1) / parts);
    const int threads = Team(std::min(SplitThreads, static_cast<int>(N / 10000) + 1));
    // Every corner of a live triangle has it in its ring, so it is a
    // candidate and has its slab set here before the seam test reads it.
    for (int64_t i = 0; i < N; ++i)
        m_vSlabOf[static_cast<size_t>(candidates[static_cast<size_t>(i)])] = static_cast<uint8_t>(i / B);
    if (!m_VertexLattice.vertices.empty()) {
        VertexLattice& lattice = m_VertexLattice;
        const int64_t n = static_cast<int64_t>(lattice.vertices.size());
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t e = 0; e < n; ++e) {
            const size_t w = static_cast<size_t>(lattice.vertices[static_cast<size_t>(e)]);
            lattice.slab[static_cast<size_t>(e)] = live[w] ? m_vSlabOf[w] : VertexLattice::Gone;
        }
    }
    // The slabs' ranges on the axis: their first and last vertex in order.
    m_vSlabLo.assign(static_cast<size_t>(parts), 1.0f);
    m_vSlabHi.assign(static_cast<size_t>(parts), 0.0f);
    for (int k = 0; k < parts; ++k) {
        const int64_t from = k * B, to = std::min<int64_t>(N, (k + 1) * B) - 1;
        if (from > to)
            continue;
        const float* lo = Pos(points[static_cast<size_t>(candidates[static_cast<size_t>(from)])]);
        const float* hi = Pos(points[static_cast<size_t>(candidates[static_cast<size_t>(to)])]);
        m_vSlabLo[static_cast<size_t>(k)] = lo[axis];
        m_vSlabHi[static_cast<size_t>(k)] = hi[axis];
    }
    // A vertex is interior to its slab when every corner of every one of its
    // triangles lies in the slab; the others go to the seam part. A live
    // triangle is in the ring of each of its corners and a deleted one in
    // none, and each corner of a triangle whose corners do not all share a
    // slab has a corner of another slab beside it: the seam vertices are the
    // corners of the live triangles across slabs, found in one walk over the
    // records in memory order rather than through every vertex's ring.
    std::vector<uint8_t> seam(nP, 0);
    const uint8_t* slabOf = m_vSlabOf.data();
    {
        const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
        const int64_t nT = static_cast<int64_t>(m_pMesh->m_vTriangles.size());
        uint8_t* mark = seam.data();
#pragma omp parallel for schedule(static) num_threads(Team(static_cast <int>(nT / 50000) + 1))
        for (int64_t t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = triangles[t];
            if (tri.tag == TriangleDeleted)
                continue;
            const uint8_t own = slabOf[tri.i0];
            if (slabOf[tri.i1] == own && slabOf[tri.i2] == own)
                continue;
            for (int k = 0; k < 3; ++k)
                std::atomic_ref<uint8_t>(mark[tri.Corner(k)]).store(1, std::memory_order_relaxed);
        }
    }
    std::vector<uint8_t> partOfVertex(nP);
    for (const int32_t v : candidates)
        partOfVertex[static_cast<size_t>(v)] = seam[static_cast<size_t>(v)] ? static_cast<uint8_t>(parts)
                                                                            : slabOf[static_cast<size_t>(v)];
    // The lists in one walk over the candidates, each in sorted order.
    std::vector<size_t> sizes(static_cast<size_t>(parts) + 1, 0);
    for (const int32_t v : candidates)
        ++sizes[partOfVertex[static_cast<size_t>(v)]];
    for (int k = 0; k <= parts; ++k)
        m_vParts[static_cast<size_t>(k)].reserve(sizes[static_cast<size_t>(k)]);
    for (int64_t i = 0; i < N; ++i)
        m_vParts[partOfVertex[static_cast<size_t>(candidates[static_cast<size_t>(i)])]].push_back(
            candidates[static_cast<size_t>(i)]);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%c Splitting %zd points in %d parts", "XYZ"[axis], candidates.size(), parts);
    m_vAxisOrder.swap(candidates);
}

void CORVAMeshDecimation::ReportProgress(float fraction) const
{
    if (!m_bShowProgress || !m_pApp || omp_get_thread_num() != 0)
        return;
    m_pApp->SetProgress(static_cast<int>(std::min(1000.0f, fraction * 1000.0f)));
}

// Reduces the vertices of part `part` at the given positions of its list (all
// of them when positions is null), in order. With a slab pair (first slab
// `pair`, 0 or more) a vertex whose triangles reach beyond slabs pair and
// pair + 1 is not reduced but its position appended to `deferred`. Faults go
// to `status` (2 cancel, 3 anything else), which also stops the run.
void CORVAMeshDecimation::ReduceVertices(int part, int group, const int32_t* positions, size_t count, int pair,
                                         std::vector<int32_t>* deferred, int& status)
{
    const std::vector<int32_t>& list = m_vParts[static_cast<size_t>(part)];
    std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    // The removals are counted here and added to the shared count now and
    // then: a shared counter raised by every removal of every slab would
    // move its cache line, and the members read beside it, from core to
    // core all the time.
    int removedHere = 0;
    auto addRemoved = [this, &removedHere] {
#pragma omp atomic
        m_nRemoved += removedHere;
        removedHere = 0;
    };
    try {
        // Only this thread grows the lists of the group's vertices and
        // triangles while it runs.
        const ArenaScope arena(m_vArenas[static_cast<size_t>(group)].get());
        Scratch s;
        s.group = group;
        for (size_t i = 0; i < count; ++i) {
            const int j = positions ? positions[i] : static_cast<int>(i);
            if (j % ProgressStride == 0) {
                addRemoved();
                int removed;
#pragma omp atomic read
                removed = m_nRemoved;
                const float share = static_cast<float>(removed) / static_cast<float>(std::max(1, m_nEstimated));
                ReportProgress(std::clamp(m_fProgressStart + (m_fProgressEnd - m_fProgressStart) * share,
                                          m_fProgressStart, m_fProgressEnd));
            }
            int current;
#pragma omp atomic read
            current = status;
            if (current != 0)
                break;
            if (m_SlabFault)
                m_SlabFault(part, j);
            const int32_t v = list[static_cast<size_t>(j)];
            CORVAPt& p = points[static_cast<size_t>(v)];
            if (p.tag == StateRemoved || p.tag == StateKept)
                continue;
            if (pair >= 0 && !WithinSlabPair(v, pair)) {
                deferred->push_back(j);
                continue;
            }
            ReduceVertex(v, s);
            if (p.tag == StateRemoved) {
                ++removedHere;
            } else {
                p.tag = StateKept;
            }
        }
    } catch (const CCancelException&) {
#pragma omp atomic write
        status = 2;
    } catch (...) {
#pragma omp atomic write
        status = 3;
    }
    addRemoved();
}

bool CORVAMeshDecimation::WithinSlabPair(int32_t v, int pair) const
{
    for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(v)])
        for (int k = 0; k < 3; ++k) {
            const int slab = m_vSlabOf[static_cast<size_t>(tri->Corner(k))];
            if (slab != pair && slab != pair + 1)
                return false;
        }
    return true;
}

// ---- the surface guard -------------------------------------------------------------

void CORVAMeshDecimation::CellRange(const GuardGrid& grid, const float* lo, const float* hi, int* from, int* to) const
{
    const float scale = 1.0f / grid.cell;
    for (int k = 0; k < 3; ++k) {
        const float last = static_cast<float>(grid.dims[k] - 1);
        from[k] = static_cast<int>(std::clamp(std::floor((lo[k] - m_fGuardOrigin[k]) * scale), 0.0f, last));
        to[k] = static_cast<int>(std::clamp(std::floor((hi[k] - m_fGuardOrigin[k]) * scale), 0.0f, last));
    }
}

CORVAMeshDecimation::GuardEntry CORVAMeshDecimation::EntryOf(const GuardGrid& grid, int32_t record, int* last) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(record)];
    const float* A = Pos(points[static_cast<size_t>(tri.i0)]);
    const float* B = Pos(points[static_cast<size_t>(tri.i1)]);
    const float* C = Pos(points[static_cast<size_t>(tri.i2)]);
    GuardEntry e;
    e.record = record;
    e.version = m_vRecordVersion[static_cast<size_t>(record)];
    for (int k = 0; k < 3; ++k) {
        e.lo[k] = std::min({A[k], B[k], C[k]});
        e.hi[k] = std::max({A[k], B[k], C[k]});
    }
    int from[3], to[3];
    CellRange(grid, e.lo, e.hi, from, to);
    for (int k = 0; k < 3; ++k)
        e.cell[k] = static_cast<int16_t>(from[k]);
    if (last)
        std::copy(to, to + 3, last);
    return e;
}

void CORVAMeshDecimation::AddToGuard(GuardGrid& grid, int32_t record)
{
    int to[3];
    const GuardEntry e = EntryOf(grid, record, to);
    int from[3] = {e.cell[0], e.cell[1], e.cell[2]};
    const int a = m_nAxis, i = (a + 1) % 3, j = (a + 2) % 3;
    from[a] = std::max(from[a], grid.first);
    to[a] = std::min(to[a], grid.last);
    for (int ca = from[a]; ca <= to[a]; ++ca)
        for (int ci = from[i]; ci <= to[i]; ++ci)
            for (int cj = from[j]; cj <= to[j]; ++cj) {
                const size_t cell = (static_cast<size_t>(ca - grid.first) * static_cast<size_t>(grid.dims[i]) +
                                     static_cast<size_t>(ci)) *
                                        static_cast<size_t>(grid.dims[j]) +
                                    static_cast<size_t>(cj);
                grid.next.push_back(grid.head[cell]);
                grid.added.push_back(e);
                grid.head[cell] = static_cast<int32_t>(grid.added.size() - 1);
            }
    if (grid.added.size() > std::max<size_t>(grid.entries.size(), 4096))
        RebuildGuard(grid);
}

// The group's live candidates packed cell by cell on a lattice whose cell is
// twice their mean largest extent (no more cells than four per candidate,
// none smaller than the window's range allows in 16-bit cell numbers).
void CORVAMeshDecimation::RebuildGuard(GuardGrid& grid)
{
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    if (grid.ownByRings) {
        // A large own record may have been noted again by each reuse.
        std::sort(grid.candidates.begin(), grid.candidates.end());
        grid.candidates.erase(std::unique(grid.candidates.begin(), grid.candidates.end()), grid.candidates.end());
    }
    size_t kept = 0;
    double extent = 0.0;
    for (const int32_t r : grid.candidates) {
        const CORVAMeshTri& tri = triangles[static_cast<size_t>(r)];
        if (tri.tag == TriangleDeleted)
            continue;
        grid.candidates[kept++] = r;
        const float* A = Pos(points[static_cast<size_t>(tri.i0)]);
        const float* B = Pos(points[static_cast<size_t>(tri.i1)]);
        const float* C = Pos(points[static_cast<size_t>(tri.i2)]);
        float e = 0.0f;
        for (int k = 0; k < 3; ++k)
            e = std::max(e, std::max({A[k], B[k], C[k]}) - std::min({A[k], B[k], C[k]}));
        extent += e;
    }
    grid.candidates.resize(kept);
    const int a = m_nAxis, i = (a + 1) % 3, j = (a + 2) % 3;
    double cell = kept > 0 ? 2.0 * extent / static_cast<double>(kept) : 1.0;
    const double smallest = static_cast<double>(std::max({m_fGuardExtent[0], m_fGuardExtent[1], m_fGuardExtent[2]})) /
                            30000.0;
    cell = std::max({cell, smallest, 1e-6});
    for (;;) {
        double cells = 1.0;
        for (int k = 0; k < 3; ++k) {
            grid.dims[k] = static_cast<int>(std::floor(double(m_fGuardExtent[k]) / cell)) + 1;
            cells *= k == a ? std::floor((double(grid.hi) - grid.lo) / cell) + 2.0 : grid.dims[k];
        }
        if (cells <= 4.0 * static_cast<double>(kept) + 64.0)
            break;
        cell *= 1.25;
    }
    grid.cell = static_cast<float>(cell);
    const float l[3] = {grid.lo, grid.lo, grid.lo}, h[3] = {grid.hi, grid.hi, grid.hi};
    int from[3], to[3];
    CellRange(grid, l, h, from, to);
    grid.first = from[a];
    grid.last = to[a];
    const size_t cells = static_cast<size_t>(grid.last - grid.first + 1) * static_cast<size_t>(grid.dims[i]) *
                         static_cast<size_t>(grid.dims[j]);
    grid.head.assign(cells, -1);
    grid.next.clear();
    grid.added.clear();
    grid.start.assign(cells + 1, 0);
    grid.entries.clear();
    // Each candidate's entry and last cells once; then counted, then packed
    // cell by cell.
    std::vector<GuardEntry>& fresh = grid.added;
    std::vector<std::array<int16_t, 3>> lastCells(grid.candidates.size());
    fresh.resize(grid.candidates.size());
    for (size_t n = 0; n < grid.candidates.size(); ++n) {
        int u[3];
        fresh[n] = EntryOf(grid, grid.candidates[n], u);
        for (int k = 0; k < 3; ++k)
            lastCells[n][static_cast<size_t>(k)] = static_cast<int16_t>(u[k]);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t n = 0; n < fresh.size(); ++n) {
            const GuardEntry& e = fresh[n];
            int f[3] = {e.cell[0], e.cell[1], e.cell[2]};
            int u[3] = {lastCells[n][0], lastCells[n][1], lastCells[n][2]};
            f[a] = std::max(f[a], grid.first);
            u[a] = std::min(u[a], grid.last);
            for (int ca = f[a]; ca <= u[a]; ++ca)
                for (int ci = f[i]; ci <= u[i]; ++ci)
                    for (int cj = f[j]; cj <= u[j]; ++cj) {
                        const size_t c = (static_cast<size_t>(ca - grid.first) * static_cast<size_t>(grid.dims[i]) +
                                          static_cast<size_t>(ci)) *
                                             static_cast<size_t>(grid.dims[j]) +
                                         static_cast<size_t>(cj);
                        if (pass == 0)
                            ++grid.start[c + 1];
                        else
                            grid.entries[grid.start[c]++] = e;
                    }
        }
        if (pass == 0) {
            for (size_t c = 0; c < cells; ++c)
                grid.start[c + 1] += grid.start[c];
            grid.entries.resize(grid.start[cells]);
        }
    }
    fresh.clear();
    // The fill moved every start to the next cell's.
    for (size_t c = cells; c > 0; --c)
        grid.start[c] = grid.start[c - 1];
    grid.start[0] = 0;
}

// The groups of the phase, each triangle's group (a triangle whose corners
// all lie in one group's slabs belongs to it; any other live triangle is
// shared, as no removal of the phase touches it), and every group's grid of
// its own and the shared triangles over its window.
void CORVAMeshDecimation::BuildGuard(Phase phase, int parity, const std::vector<float>* windows)
{
    constexpr uint8_t Dead = 254;
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int parts = Slabs;
    int* slabGroup = m_nSlabGroup;
    int groups = 1;
    for (int k = 0; k < parts; ++k) {
        if (phase == Phase::Slabs) {
            slabGroup[k] = k;
        } else if (phase == Phase::SeamPairs) {
            const int g = k >= parity ? (k - parity) / 2 : -1;
            slabGroup[k] = g < (parts - parity) / 2 ? g : -1;
        } else {
            slabGroup[k] = 0;
        }
    }
    if (phase == Phase::Slabs)
        groups = parts;
    else if (phase == Phase::SeamPairs)
        groups = (parts - parity) / 2;
    if (m_vGuard.size() < static_cast<size_t>(groups))
        m_vGuard.resize(static_cast<size_t>(groups));
    for (int g = 0; g < groups; ++g)
        m_vGuard[static_cast<size_t>(g)].Reset();
    m_nGuardPhase = phase;
    // Without a vertex near another sheet no grid is ever asked for.
    if (!m_bNearSheets)
        return;
    if (m_RangeAudit)
        AuditRecordRanges();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> lo(static_cast<size_t>(groups), inf), hi(static_cast<size_t>(groups), -inf);
    for (int k = 0; k < parts; ++k) {
        const int g = slabGroup[k];
        const size_t sk = static_cast<size_t>(k);
        if (g < 0 || m_vSlabLo[sk] > m_vSlabHi[sk])
            continue;
        lo[static_cast<size_t>(g)] = std::min(lo[static_cast<size_t>(g)], m_vSlabLo[sk]);
        hi[static_cast<size_t>(g)] = std::max(hi[static_cast<size_t>(g)], m_vSlabHi[sk]);
    }

    for (int g = 0; g < groups; ++g) {
        GuardGrid& grid = m_vGuard[static_cast<size_t>(g)];
        grid.below = -inf;
        grid.above = inf;
        for (int h = 0; h < groups; ++h) {
            if (h == g || lo[static_cast<size_t>(h)] > hi[static_cast<size_t>(h)])
                continue;
            if (h < g)
                grid.below = std::max(grid.below, hi[static_cast<size_t>(h)]);
            else
                grid.above = std::min(grid.above, lo[static_cast<size_t>(h)]);
        }
        grid.lo = lo[static_cast<size_t>(g)];
        grid.hi = hi[static_cast<size_t>(g)];
        if (windows) {
            grid.lo = std::max(grid.lo, (*windows)[2 * static_cast<size_t>(g)]);
            grid.hi = std::min(grid.hi, (*windows)[2 * static_cast<size_t>(g) + 1]);
        }
        // A record the group's removals reuse is one of its own from the
        // start (all corners in its slabs) and was in the ring of a vertex
        // it tries, so within its window: the triangles the grid would hold
        // are then the shared ones it holds and the group's own live ones,
        // whatever the removals made of them.
        grid.ownByRings = grid.lo <= grid.hi;
        grid.ownLimit = static_cast<float>(m_dOwnRingLimit * m_dStartEdge);
    }

    // The records not found deleted by an earlier phase, in record order.
    std::vector<int32_t>& records = m_vGuardRecords;
    const int64_t nT = static_cast<int64_t>(records.size());
    const int threads = std::max(1, std::min(m_nThreads, static_cast<int>(nT / 50000) + 1));
    // The records are cut into `threads` runs, which the team's threads take
    // in turn; each lists, per group, the records of its run the group's
    // grid may hold; the runs joined in order give every group its records
    // in record order, whatever the thread count.
    // Each run also keeps its live records at its front, in order, for the
    // next phase: a deleted record never comes back (no ring holds it).
    // A group's own records no larger than its ownLimit are left to the
    // rings: each run keeps only their largest extent per group, and the
    // largest of the runs' is the group's ownExtent at the phase's start.
    std::vector<std::vector<std::vector<int32_t>>> runs(static_cast<size_t>(threads));
    std::vector<std::vector<float>> runExtents(static_cast<size_t>(threads));
    std::vector<int64_t> runFrom(static_cast<size_t>(threads) + 1, 0), runLive(static_cast<size_t>(threads), 0);
#pragma omp parallel num_threads(Team(threads))
    for (int64_t me = omp_get_thread_num(), team = threads; me < team; me += omp_get_num_threads()) {
        std::vector<std::vector<int32_t>>& mine = runs[static_cast<size_t>(me)];
        mine.resize(static_cast<size_t>(groups));
        std::vector<float>& extents = runExtents[static_cast<size_t>(me)];
        extents.assign(static_cast<size_t>(groups), 0.0f);
        const int64_t runStart = nT * me / team;
        int64_t live = runStart;
        runFrom[static_cast<size_t>(me)] = runStart;
        for (int64_t i = runStart; i < nT * (me + 1) / team; ++i) {
            const int32_t t = records[static_cast<size_t>(i)];
            const CORVAMeshTri& tri = triangles[static_cast<size_t>(t)];
            uint8_t& group = m_vTriangleGroup[static_cast<size_t>(t)];
            if (tri.tag == TriangleDeleted) {
                group = Dead;
                continue;
            }
            records[static_cast<size_t>(live++)] = t;
            const int g0 = slabGroup[m_vSlabOf[static_cast<size_t>(tri.i0)]];
            const int g1 = slabGroup[m_vSlabOf[static_cast<size_t>(tri.i1)]];
            const int g2 = slabGroup[m_vSlabOf[static_cast<size_t>(tri.i2)]];
            group = g0 >= 0 && g0 == g1 && g1 == g2 ? static_cast<uint8_t>(g0) : GuardShared;
            const RecordSpan& span = m_vRecordSpan[static_cast<size_t>(t)];
            const float tlo = span.lo, thi = span.hi;
            if (group != GuardShared) {
                // The group's own record whose range meets its window: in
                // the grid when large, else left to the rings.
                const GuardGrid& grid = m_vGuard[group];
                if (!(thi >= grid.lo && tlo <= grid.hi))
                    continue;
                const float extent = span.extent;
                if (grid.ownByRings && extent <= grid.ownLimit)
                    extents[group] = std::max(extents[group], extent);
                else
                    mine[group].push_back(static_cast<int32_t>(t));
                continue;
            }
            // A shared record whose range meets the group's window.
            for (int g = 0; g < groups; ++g) {
                const GuardGrid& grid = m_vGuard[static_cast<size_t>(g)];
                if (thi >= grid.lo && tlo <= grid.hi)
                    mine[static_cast<size_t>(g)].push_back(static_cast<int32_t>(t));
            }
        }
        runLive[static_cast<size_t>(me)] = live - runStart;
    }
    // The runs' live records joined, in order.
    int64_t kept = 0;
    for (int r = 0; r < threads; ++r) {
        const auto from = records.begin() + runFrom[static_cast<size_t>(r)];
        std::copy(from, from + runLive[static_cast<size_t>(r)], records.begin() + kept);
        kept += runLive[static_cast<size_t>(r)];
    }
    records.resize(static_cast<size_t>(kept));
#pragma omp parallel for schedule(static) num_threads(Team(std::min(threads, groups)))
    for (int g = 0; g < groups; ++g) {
        GuardGrid& grid = m_vGuard[static_cast<size_t>(g)];
        for (const std::vector<float>& extents : runExtents)
            if (!extents.empty())
                grid.ownExtent = std::max(grid.ownExtent, extents[static_cast<size_t>(g)]);
        std::vector<int32_t>& pool = grid.pool;
        size_t size = 0;
        for (const auto& run : runs)
            size += run.empty() ? 0 : run[static_cast<size_t>(g)].size();
        pool.reserve(size);
        for (const auto& run : runs)
            if (!run.empty())
                pool.insert(pool.end(), run[static_cast<size_t>(g)].begin(), run[static_cast<size_t>(g)].end());
    }
}

void CORVAMeshDecimation::EnsureGuard(GuardGrid& grid)
{
    if (grid.built)
        return;
    grid.built = true;
    if (grid.lo > grid.hi)
        return;
    // The shared and large own records at the phase's start and the large
    // ones its removals made since (the rebuild drops the deleted ones and
    // those listed twice); the small ones the removals made since raised
    // ownExtent.
    grid.candidates.insert(grid.candidates.end(), grid.pool.begin(), grid.pool.end());
    grid.pool.clear();
    RebuildGuard(grid);
}

float CORVAMeshDecimation::TriangleExtent(const CORVAMeshTri& tri) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    return BoxExtent(Pos(points[static_cast<size_t>(tri.i0)]), Pos(points[static_cast<size_t>(tri.i1)]),
                     Pos(points[static_cast<size_t>(tri.i2)]));
}

bool CORVAMeshDecimation::NoteOwnTriangle(GuardGrid& grid, float extent)
{
    if (!(extent <= grid.ownLimit))
        return false;
    grid.ownExtent = std::max(grid.ownExtent, extent);
    return true;
}

int CORVAMeshDecimation::LatticeCoordinate(float x, int k) const
{
    const float last = static_cast<float>(m_VertexLattice.dims[k] - 1);
    return static_cast<int>(std::clamp(std::floor((x - m_fGuardOrigin[k]) / m_VertexLattice.cell), 0.0f, last));
}

size_t CORVAMeshDecimation::LatticeIndex(int cx, int cy, int cz) const
{
    return (static_cast<size_t>(cx) * static_cast<size_t>(m_VertexLattice.dims[1]) + static_cast<size_t>(cy)) *
               static_cast<size_t>(m_VertexLattice.dims[2]) +
           static_cast<size_t>(cz);
}

void CORVAMeshDecimation::BuildVertexLattice()
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    VertexLattice& lattice = m_VertexLattice;
    const size_t nP = points.size();
    // About two starting edges a cell, no more cells than four per vertex.
    double cell = std::max(2.0 * m_dStartEdge, 1e-6);
    for (;;) {
        double cells = 1.0;
        for (int k = 0; k < 3; ++k) {
            lattice.dims[k] = static_cast<int>(std::floor(double(m_fGuardExtent[k]) / cell)) + 1;
            cells *= lattice.dims[k];
        }
        if (cells <= 4.0 * static_cast<double>(nP) + 64.0)
            break;
        cell *= 1.25;
    }
    lattice.cell = static_cast<float>(cell);
    const size_t cells = static_cast<size_t>(lattice.dims[0]) * static_cast<size_t>(lattice.dims[1]) *
                         static_cast<size_t>(lattice.dims[2]);
    // The cells, the counts' zeros and the coordinates in cell order on the
    // threads the vertex count pays for, which also first touch the arrays'
    // pages; the count and the packing, which fix the order (by index within
    // a cell), in one pass each.
    const int64_t n = static_cast<int64_t>(nP);
    const int threads = Team(static_cast<int>(n / 20000) + 1);
    orvena::objects::ResizeParallel(lattice.cellOf, nP, threads);
    std::vector<uint32_t>& cellOf = lattice.cellOf;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < n; ++v) {
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = LatticeCoordinate(Pos(points[static_cast<size_t>(v)])[k], k);
        cellOf[static_cast<size_t>(v)] = static_cast<uint32_t>(LatticeIndex(c[0], c[1], c[2]));
    }
    orvena::objects::AssignParallel(lattice.start, cells + 1, 0u, threads);
    for (size_t v = 0; v < nP; ++v)
        ++lattice.start[cellOf[v] + 1];
    for (size_t c = 0; c < cells; ++c)
        lattice.start[c + 1] += lattice.start[c];
    orvena::objects::ResizeParallel(lattice.vertices, nP, threads);
    orvena::objects::ResizeParallel(lattice.xyz, 3 * nP, threads);
    lattice.slab.assign(nP, 0);
    orvena::objects::ResizeParallel(lattice.entryOf, nP, threads);
    std::vector<uint32_t> fill(lattice.start.begin(), lattice.start.end() - 1);
    for (size_t v = 0; v < nP; ++v)
        lattice.vertices[fill[cellOf[v]]++] = static_cast<int32_t>(v);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t e = 0; e < n; ++e) {
        const int32_t v = lattice.vertices[static_cast<size_t>(e)];
        const CORVAPt& p = points[static_cast<size_t>(v)];
        std::copy(Pos(p), Pos(p) + 3, &lattice.xyz[3 * static_cast<size_t>(e)]);
        lattice.entryOf[static_cast<size_t>(v)] = static_cast<int32_t>(e);
    }
    // The cells' reach from the triangles as they start (a maximum, the
    // same in any order).
    lattice.reachLimit = static_cast<float>(m_dOwnRingLimit * m_dStartEdge);
    orvena::objects::AssignParallel(lattice.reach, cells, 0.0f, threads);
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int64_t nT = static_cast<int64_t>(triangles.size());
    orvena::objects::ResizeParallel(m_vRecordSpan, triangles.size(), threads);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = triangles[static_cast<size_t>(t)];
        const float extent = TriangleExtent(tri);
        RaiseReach(tri, extent);
        SetRecordSpan(static_cast<size_t>(t), extent);
    }
}

void CORVAMeshDecimation::SetRecordSpan(size_t record, float extent)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const CORVAMeshTri& tri = m_pMesh->m_vTriangles[record];
    const int a = m_nAxis;
    const float x0 = Pos(points[static_cast<size_t>(tri.i0)])[a];
    const float x1 = Pos(points[static_cast<size_t>(tri.i1)])[a];
    const float x2 = Pos(points[static_cast<size_t>(tri.i2)])[a];
    m_vRecordSpan[record] = {std::min({x0, x1, x2}), std::max({x0, x1, x2}), extent};
}

void CORVAMeshDecimation::AuditRecordRanges() const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int a = m_nAxis;
    int64_t stale = 0, live = 0;
    for (size_t t = 0; t < triangles.size(); ++t) {
        const CORVAMeshTri& tri = triangles[t];
        if (tri.tag == TriangleDeleted)
            continue;
        ++live;
        const float* A = Pos(points[static_cast<size_t>(tri.i0)]);
        const float* B = Pos(points[static_cast<size_t>(tri.i1)]);
        const float* C = Pos(points[static_cast<size_t>(tri.i2)]);
        const RecordSpan& span = m_vRecordSpan[t];
        if (span.lo != std::min({A[a], B[a], C[a]}) || span.hi != std::max({A[a], B[a], C[a]}) ||
            span.extent != BoxExtent(A, B, C))
            ++stale;
    }
    m_RangeAudit(stale, live);
}

void CORVAMeshDecimation::RaiseReach(const CORVAMeshTri& tri, float extent)
{
    VertexLattice& lattice = m_VertexLattice;
    RaiseTo(lattice.reach[lattice.cellOf[static_cast<size_t>(tri.i0)]],
            extent <= lattice.reachLimit ? extent : lattice.reachLimit);
}

void CORVAMeshDecimation::CollectOwnTriangles(const GuardGrid& grid, int32_t v, const float* lo, const float* hi,
                                              std::vector<OwnTriangle>& out) const
{
    out.clear();
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    const int group = static_cast<int>(&grid - m_vGuard.data());
    const VertexLattice& lattice = m_VertexLattice;
    // Every corner of an own triangle whose box meets lo..hi lies within
    // the box widened by the triangle's extent, which is at most ownExtent
    // and at most the reach of the cell of its first corner (the margin
    // covers the rounding of the extents).
    const float margin = 1e-6f * static_cast<float>(m_dStartEdge);
    const float widest = grid.ownExtent;
    int from[3], to[3];
    for (int k = 0; k < 3; ++k) {
        from[k] = LatticeCoordinate(lo[k] - (widest * 1.001f + margin), k);
        to[k] = LatticeCoordinate(hi[k] + (widest * 1.001f + margin), k);
    }
    // Per cell coordinate in the range, the box's distance from the cell on
    // that axis, the cell taken a little larger on each side than the
    // rounding of its vertices' cells could make it (the outer cells
    // reaching on without end): a cell farther than its widening on some
    // axis holds no vertex of the query.
    constexpr int MaxSpan = 64;
    float gap[3][MaxSpan];
    bool gaps = true;
    for (int k = 0; k < 3; ++k) {
        if (to[k] - from[k] + 1 > MaxSpan) {
            gaps = false;
            break;
        }
        const float slack = 0.01f * lattice.cell + 1e-5f * (std::fabs(m_fGuardOrigin[k]) + m_fGuardExtent[k]);
        for (int c = from[k]; c <= to[k]; ++c) {
            const float cellLo = c == 0 ? -std::numeric_limits<float>::infinity()
                                        : m_fGuardOrigin[k] + static_cast<float>(c) * lattice.cell - slack;
            const float cellHi = c == lattice.dims[k] - 1
                                     ? std::numeric_limits<float>::infinity()
                                     : m_fGuardOrigin[k] + static_cast<float>(c + 1) * lattice.cell + slack;
            gap[k][c - from[k]] = std::max({0.0f, lo[k] - cellHi, cellLo - hi[k]});
        }
    }
    for (int cx = from[0]; cx <= to[0]; ++cx)
        for (int cy = from[1]; cy <= to[1]; ++cy)
            for (int cz = from[2]; cz <= to[2]; ++cz) {
                const size_t cell = LatticeIndex(cx, cy, cz);
                const uint32_t first = lattice.start[cell];
                const uint32_t last = lattice.start[cell + 1];
                if (first == last)
                    continue;
                const float reach =
                    std::atomic_ref<float>(const_cast<float&>(lattice.reach[cell])).load(std::memory_order_relaxed);
                const float widen = std::min(reach, widest) * 1.001f + margin;
                if (gaps && std::max({gap[0][cx - from[0]], gap[1][cy - from[1]], gap[2][cz - from[2]]}) > widen)
                    continue;
                float qlo[3], qhi[3];
                for (int k = 0; k < 3; ++k) {
                    qlo[k] = lo[k] - widen;
                    qhi[k] = hi[k] + widen;
                }
                for (uint32_t n = first; n < last; ++n) {
                    // A removed vertex (marked Gone by the thread of its
                    // slab, which may run beside this one) has no triangles
                    // left.
                    const uint8_t slab =
                        std::atomic_ref<uint8_t>(const_cast<uint8_t&>(lattice.slab[n])).load(std::memory_order_relaxed);
                    if (slab == VertexLattice::Gone)
                        continue;
                    // Only the group's thread changes the rings of its
                    // slabs' vertices; its own triangles have all corners
                    // there.
                    const float* p = &lattice.xyz[3 * static_cast<size_t>(n)];
                    if (m_nSlabGroup[slab] != group || !(p[0] >= qlo[0] && p[0] <= qhi[0] && p[1] >= qlo[1] &&
                                                         p[1] <= qhi[1] && p[2] >= qlo[2] && p[2] <= qhi[2]))
                        continue;
                    const int32_t w = lattice.vertices[n];
                    for (const CORVAMeshTri* x : m_vVertexRings[static_cast<size_t>(w)]) {
                        // Each triangle once, from its first corner, whose
                        // cell this is.
                        if (x->i0 != w || m_vTriangleGroup[static_cast<size_t>(x - base)] != group ||
                            x->CornerSlot(v) >= 0)
                            continue;
                        const float* xp[3] = {Pos(points[static_cast<size_t>(x->i0)]),
                                              Pos(points[static_cast<size_t>(x->i1)]),
                                              Pos(points[static_cast<size_t>(x->i2)])};
                        OwnTriangle own;
                        bool apart = false;
                        for (int k = 0; k < 3 && !apart; ++k) {
                            own.hi[k] = std::max({xp[0][k], xp[1][k], xp[2][k]});
                            own.lo[k] = std::min({xp[0][k], xp[1][k], xp[2][k]});
                            apart = own.hi[k] < lo[k] || own.lo[k] > hi[k];
                        }
                        if (!apart) {
                            own.tri = x;
                            out.push_back(own);
                        }
                    }
                }
            }
}

void CORVAMeshDecimation::MarkNearSheets(float radius)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const int64_t nP = static_cast<int64_t>(points.size());
    m_vNearSheet.assign(points.size(), 0);
    m_bNearSheets = false;
    if (nP == 0 || !(radius > 0.0f))
        return;
    // Vertex normals from the rings' unit triangle normals. The arrays that
    // the loops below fill entirely are left uninitialised, so that their
    // pages are first touched by the threads that fill them.
    const std::unique_ptr<float[]> normals(new float[3 * points.size()]);
    const int threads = Team(static_cast<int>(nP / 20000) + 1);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < nP; ++v) {
        double n[3] = {0.0, 0.0, 0.0};
        for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(v)]) {
            n[0] += tri->nx;
            n[1] += tri->ny;
            n[2] += tri->nz;
        }
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k)
            normals[3 * static_cast<size_t>(v) + static_cast<size_t>(k)] = l > 0.0 ? static_cast<float>(n[k] / l)
                                                                                   : 0.0f;
    }
    // The vertices packed by cells of about the radius.
    double cell = radius;
    int dims[3];
    for (;;) {
        double cells = 1.0;
        for (int k = 0; k < 3; ++k) {
            dims[k] = static_cast<int>(std::floor(double(m_fGuardExtent[k]) / cell)) + 1;
            cells *= dims[k];
        }
        if (cells <= 4.0 * static_cast<double>(nP) + 64.0)
            break;
        cell *= 1.25;
    }
    auto coord = [&](float x, int k) {
        return static_cast<int>(std::clamp(std::floor((double(x) - m_fGuardOrigin[k]) / cell), 0.0, dims[k] - 1.0));
    };
    auto index = [&](int cx, int cy, int cz) {
        return (static_cast<size_t>(cx) * static_cast<size_t>(dims[1]) + static_cast<size_t>(cy)) *
                   static_cast<size_t>(dims[2]) +
               static_cast<size_t>(cz);
    };
    const size_t cells = static_cast<size_t>(dims[0]) * static_cast<size_t>(dims[1]) * static_cast<size_t>(dims[2]);
    std::vector<uint32_t> start;
    orvena::objects::AssignParallel(start, cells + 1, 0u, threads);
    const std::unique_ptr<size_t[]> cellOf(new size_t[points.size()]);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < nP; ++v) {
        const CORVAPt& p = points[static_cast<size_t>(v)];
        cellOf[static_cast<size_t>(v)] = index(coord(p.x, 0), coord(p.y, 1), coord(p.z, 2));
    }
    for (size_t v = 0; v < points.size(); ++v)
        ++start[cellOf[v] + 1];
    for (size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    std::vector<int32_t> packed(points.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t v = 0; v < points.size(); ++v)
            packed[fill[cellOf[v]]++] = static_cast<int32_t>(v);
    }
    // Positions and normals in cell order, so that the searches below read
    // a cell's vertices in one run.
    const std::unique_ptr<float[]> xyz(new float[3 * points.size()]), nxyz(new float[3 * points.size()]);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < nP; ++k) {
        const size_t w = static_cast<size_t>(packed[static_cast<size_t>(k)]);
        std::copy(Pos(points[w]), Pos(points[w]) + 3, &xyz[3 * static_cast<size_t>(k)]);
        std::copy(&normals[3 * w], &normals[3 * w] + 3, &nxyz[3 * static_cast<size_t>(k)]);
    }
    // Per occupied cell the range of each normal component: a cell whose
    // range cannot give a negative dot with a normal holds no vertex facing
    // away. It is kept at the cell's first vertex (each occupied cell has its
    // own), so that the ranges fill one block of the vertices' size however
    // many cells stay empty; each cell's range is its own, so the cells are
    // shared out among the threads.
    const std::unique_ptr<std::array<float, 6>[]> cone(new std::array<float, 6>[points.size()]);
    const int64_t cellCount = static_cast<int64_t>(cells);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t ci = 0; ci < cellCount; ++ci) {
        const size_t c = static_cast<size_t>(ci);
        if (start[c] == start[c + 1])
            continue;
        std::array<float, 6> range = {1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f};
        for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
            const float* m = &nxyz[3 * static_cast<size_t>(k)];
            for (int d = 0; d < 3; ++d) {
                range[static_cast<size_t>(d)] = std::min(range[static_cast<size_t>(d)], m[d]);
                range[static_cast<size_t>(d) + 3] = std::max(range[static_cast<size_t>(d) + 3], m[d]);
            }
        }
        cone[start[c]] = range;
    }
    // Per occupied cell (kept at its first vertex) the neighbour cells, one
    // bit per step of -1, 0 or 1 on each axis, that may hold a vertex facing
    // away from one of its own: the lowest dot of the two normal ranges is
    // negative. The products and sums of the range ends are never above the
    // dots of the normals they bound (rounding keeps the order), so a
    // neighbour left out holds no such vertex, and a cell with none needs
    // no search.
    const std::unique_ptr<uint32_t[]> facing(new uint32_t[points.size()]);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t ci = 0; ci < cellCount; ++ci) {
        const size_t c = static_cast<size_t>(ci);
        if (start[c] == start[c + 1])
            continue;
        const int cz = static_cast<int>(c % static_cast<size_t>(dims[2]));
        const int cy = static_cast<int>((c / static_cast<size_t>(dims[2])) % static_cast<size_t>(dims[1]));
        const int cx = static_cast<int>(c / (static_cast<size_t>(dims[2]) * static_cast<size_t>(dims[1])));
        const std::array<float, 6>& own = cone[start[c]];
        uint32_t mask = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const int x = cx + dx, y = cy + dy, z = cz + dz;
                    if (x < 0 || y < 0 || z < 0 || x >= dims[0] || y >= dims[1] || z >= dims[2])
                        continue;
                    const size_t d = index(x, y, z);
                    if (start[d] == start[d + 1])
                        continue;
                    const std::array<float, 6>& other = cone[start[d]];
                    float lowest = 0.0f;
                    for (size_t k = 0; k < 3; ++k)
                        lowest += std::min({own[k] * other[k], own[k] * other[k + 3], own[k + 3] * other[k],
                                            own[k + 3] * other[k + 3]});
                    if (lowest < 0.0f)
                        mask |= 1u << ((dx + 1) * 9 + (dy + 1) * 3 + (dz + 1));
                }
        facing[start[c]] = mask;
    }
    const float r2 = radius * radius;
    // The vertices in cell order: neighbours search the same cells. The
    // search is most of the work and each vertex's is its own: it takes the
    // threads of half the vertices per thread the passes above take.
    const int searchThreads = Team(static_cast<int>(nP / 10000) + 1);
#pragma omp parallel for schedule(dynamic, 4096) num_threads(searchThreads)
    for (int64_t e = 0; e < nP; ++e) {
        const float* p = &xyz[3 * static_cast<size_t>(e)];
        const float* n = &nxyz[3 * static_cast<size_t>(e)];
        const int lo[3] = {coord(p[0] - radius, 0), coord(p[1] - radius, 1), coord(p[2] - radius, 2)};
        const int hi[3] = {coord(p[0] + radius, 0), coord(p[1] + radius, 1), coord(p[2] + radius, 2)};
        const int own[3] = {coord(p[0], 0), coord(p[1], 1), coord(p[2], 2)};
        const uint32_t mask = facing[start[index(own[0], own[1], own[2])]];
        // A cell beyond the neighbours (where the rounding of p +- radius
        // reaches one further) is searched as before.
        bool beyond = false;
        for (int k = 0; k < 3; ++k)
            beyond = beyond || lo[k] < own[k] - 1 || hi[k] > own[k] + 1;
        bool near = false;
        if (mask == 0 && !beyond) {
            m_vNearSheet[static_cast<size_t>(packed[static_cast<size_t>(e)])] = 0;
            continue;
        }
        for (int cx = lo[0]; cx <= hi[0] && !near; ++cx)
            for (int cy = lo[1]; cy <= hi[1] && !near; ++cy)
                for (int cz = lo[2]; cz <= hi[2] && !near; ++cz) {
                    const int dx = cx - own[0], dy = cy - own[1], dz = cz - own[2];
                    if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && std::abs(dz) <= 1 &&
                        !(mask & (1u << ((dx + 1) * 9 + (dy + 1) * 3 + (dz + 1)))))
                        continue;
                    const size_t c = index(cx, cy, cz);
                    // An empty cell holds nothing to find.
                    if (start[c] == start[c + 1])
                        continue;
                    const std::array<float, 6>& range = cone[start[c]];
                    float lowest = 0.0f;
                    for (int d = 0; d < 3; ++d)
                        lowest += std::min(n[d] * range[static_cast<size_t>(d)],
                                           n[d] * range[static_cast<size_t>(d) + 3]);
                    if (!(lowest < 0.0f))
                        continue;
                    for (uint32_t k = start[c]; k < start[c + 1] && !near; ++k) {
                        const float* m = &nxyz[3 * static_cast<size_t>(k)];
                        near = n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0.0f &&
                               Dist2(p, &xyz[3 * static_cast<size_t>(k)]) <= r2;
                    }
                }
        m_vNearSheet[static_cast<size_t>(packed[static_cast<size_t>(e)])] = near ? 1 : 0;
    }
    m_bNearSheets = std::find(m_vNearSheet.begin(), m_vNearSheet.end(), uint8_t{1}) != m_vNearSheet.end();
}

// The fan of s (tested before any change) may replace v's triangles: every
// corner strictly inside the group's range, no fold between two fan
// triangles or between a fan triangle and the triangle beyond its rim edge,
// and no crossing with another fan triangle or any live triangle near it
// but v's own.
bool CORVAMeshDecimation::FanKeepsSurface(int32_t v, Scratch& s)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    GuardGrid& grid = m_vGuard[static_cast<size_t>(s.group)];
    const int a = m_nAxis;
    const size_t t = s.fan.size() / 3;
    auto corner = [&](int32_t c) { return Pos(points[static_cast<size_t>(c)]); };
    auto replaced = [&](const CORVAMeshTri* tri) { return tri->CornerSlot(v) >= 0; };
    auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };

    s.normals.resize(3 * t);
    for (size_t f = 0; f < t; ++f)
        if (!UnitNormal(corner(s.fan[3 * f]), corner(s.fan[3 * f + 1]), corner(s.fan[3 * f + 2]), &s.normals[3 * f]))
            return false;
    // Fan triangles f - 1 and f share the diagonal from the apex.
    for (size_t f = 1; f < t; ++f)
        if (dot(&s.normals[3 * (f - 1)], &s.normals[3 * f]) < FoldCos)
            return false;
    // Every fan edge on the old ring against the triangles beyond it that
    // stay (the diagonals are new edges: nothing lies beyond them). Fan
    // triangle f is (apex, ring[apex + f + 1], ring[apex + f + 2]): its edge
    // opposite the apex lies on the ring, and so do the first triangle's
    // edge from the apex and the last one's edge back to it (for an open
    // ring that is the closing edge, which ChooseFan found new). The
    // triangles on an edge are found in the shorter of its ends' rings.
    auto foldsBeyond = [&](const double* m, int32_t p, int32_t q) {
        const VertexRing& rp = m_vVertexRings[static_cast<size_t>(p)];
        const VertexRing& rq = m_vVertexRings[static_cast<size_t>(q)];
        const bool shorter = rq.size() < rp.size();
        const int32_t other = shorter ? p : q;
        for (const CORVAMeshTri* tri : shorter ? rq : rp)
            if (tri->CornerSlot(other) >= 0 && tri->CornerSlot(v) < 0 &&
                m[0] * tri->nx + m[1] * tri->ny + m[2] * tri->nz < FoldCos)
                return true;
        return false;
    };
    for (size_t f = 0; f < t; ++f) {
        const int32_t* c = &s.fan[3 * f];
        const double* m = &s.normals[3 * f];
        if ((f == 0 && foldsBeyond(m, c[0], c[1])) || foldsBeyond(m, c[1], c[2]) ||
            (f + 1 == t && foldsBeyond(m, c[2], c[0])))
            return false;
    }

    // Crossings, where another sheet comes near a vertex under the fan: among
    // the fan's own triangles, then with the triangles near.
    bool near = false;
    for (const CORVAPt* p : s.tracked)
        near = near || m_vNearSheet[static_cast<size_t>(p - points.data())];
    for (const int32_t w : s.ring)
        near = near || m_vNearSheet[static_cast<size_t>(w)];
    if (!near)
        return true;
    for (const int32_t c : s.fan) {
        const float x = Pos(points[static_cast<size_t>(c)])[a];
        if (!(x > grid.below && x < grid.above && x >= grid.lo && x <= grid.hi))
            return false;
    }
    EnsureGuard(grid);
    for (size_t f = 0; f < t; ++f) {
        const int32_t* fi = &s.fan[3 * f];
        const float* fp[3] = {corner(fi[0]), corner(fi[1]), corner(fi[2])};
        for (size_t g = f + 2; g < t; ++g) {
            const int32_t* gi = &s.fan[3 * g];
            const float* gp[3] = {corner(gi[0]), corner(gi[1]), corner(gi[2])};
            if (TrianglesMayCross(fi, fp, gi, gp))
                return false;
        }
    }
    const int i = (a + 1) % 3, j = (a + 2) % 3;
    if (grid.ownByRings) {
        // The own triangles near the whole fan once; each fan triangle then
        // meets those whose box meets its own.
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::numeric_limits<float>::infinity();
            hi[k] = -lo[k];
        }
        for (const int32_t c : s.fan)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], corner(c)[k]);
                hi[k] = std::max(hi[k], corner(c)[k]);
            }
        CollectOwnTriangles(grid, v, lo, hi, s.own);
    } else {
        s.own.clear();
    }
    for (size_t f = 0; f < t; ++f) {
        const int32_t* fi = &s.fan[3 * f];
        const float* fp[3] = {corner(fi[0]), corner(fi[1]), corner(fi[2])};
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min({fp[0][k], fp[1][k], fp[2][k]});
            hi[k] = std::max({fp[0][k], fp[1][k], fp[2][k]});
        }
        int from[3], to[3];
        CellRange(grid, lo, hi, from, to);
        from[a] = std::max(from[a], grid.first);
        to[a] = std::min(to[a], grid.last);
        // An entry is judged in the first cell its box shares with the fan
        // triangle's, so each is judged once per grid part.
        auto judge = [&](const GuardEntry& e, const int* cellAt) {
            for (int k = 0; k < 3; ++k)
                if (e.hi[k] < lo[k] || e.lo[k] > hi[k])
                    return true;
            for (int k = 0; k < 3; ++k)
                if (std::max(static_cast<int>(e.cell[k]), from[k]) != cellAt[k])
                    return true;
            if (e.version != m_vRecordVersion[static_cast<size_t>(e.record)])
                return true;
            const CORVAMeshTri& x = triangles[static_cast<size_t>(e.record)];
            if (x.tag == TriangleDeleted || replaced(&x))
                return true;
            const float* xp[3] = {corner(x.i0), corner(x.i1), corner(x.i2)};
            const int32_t xi[3] = {x.i0, x.i1, x.i2};
            return !TrianglesMayCross(fi, fp, xi, xp);
        };
        int cellAt[3];
        for (cellAt[a] = from[a]; cellAt[a] <= to[a]; ++cellAt[a])
            for (cellAt[i] = from[i]; cellAt[i] <= to[i]; ++cellAt[i])
                for (cellAt[j] = from[j]; cellAt[j] <= to[j]; ++cellAt[j]) {
                    const size_t cell =
                        (static_cast<size_t>(cellAt[a] - grid.first) * static_cast<size_t>(grid.dims[i]) +
                         static_cast<size_t>(cellAt[i])) *
                            static_cast<size_t>(grid.dims[j]) +
                        static_cast<size_t>(cellAt[j]);
                    for (uint32_t n = grid.start[cell]; n < grid.start[cell + 1]; ++n)
                        if (!judge(grid.entries[n], cellAt))
                            return false;
                    for (int32_t n = grid.head[cell]; n >= 0; n = grid.next[static_cast<size_t>(n)])
                        if (!judge(grid.added[static_cast<size_t>(n)], cellAt))
                            return false;
                }
        for (const OwnTriangle& o : s.own) {
            if (o.hi[0] < lo[0] || o.lo[0] > hi[0] || o.hi[1] < lo[1] || o.lo[1] > hi[1] || o.hi[2] < lo[2] ||
                o.lo[2] > hi[2])
                continue;
            const CORVAMeshTri* x = o.tri;
            const float* xp[3] = {corner(x->i0), corner(x->i1), corner(x->i2)};
            const int32_t xi[3] = {x->i0, x->i1, x->i2};
            if (TrianglesMayCross(fi, fp, xi, xp))
                return false;
        }
    }
    return true;
}

// The range on the split axis of the ring corners of the listed vertices
// (positions in `list`), widened by half its length and a few edges on each
// side, for the rings the removals there widen.
void CORVAMeshDecimation::RingWindow(const std::vector<int32_t>& list, const std::vector<int32_t>& positions,
                                     float* window) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const int32_t j : positions)
        for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(list[static_cast<size_t>(j)])])
            for (int k = 0; k < 3; ++k) {
                const float x = Pos(points[static_cast<size_t>(tri->Corner(k))])[m_nAxis];
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    const float widen = lo <= hi ? 0.5f * (hi - lo) + 4.0f * static_cast<float>(m_dStartEdge) : 0.0f;
    window[0] = lo - widen;
    window[1] = hi + widen;
}

void CORVAMeshDecimation::ThrowOnStatus(int status) const
{
    if (status == 0)
        return;
    if (m_pMonitor)
        m_pMonitor->LogFormat("exType = %d\n", status);
    if (status == 2)
        throw CCancelException();
    throw std::runtime_error("slab reduction failed");
}

int CORVAMeshDecimation::ReduceParts(int first, int last)
{
    CORVAMonitor* monitor = m_pMonitor;
    const int timer = monitor ? monitor->StartTimer() : 0;
    const int before = m_nRemoved;
    const int count = std::max(0, last - first);
    int status = 0;
    int visited = 0;
    // Every slab is its own group; anything else (the seam part alone) runs
    // as one.
    const bool slabs = first == 0 && last == Slabs;
    size_t work = 0;
    for (int part = first; part < last; ++part)
        work += m_vParts[static_cast<size_t>(part)].size();
    if (work > 0)
        BuildGuard(slabs ? Phase::Slabs : Phase::Rest, 0, nullptr);
    {
        ScopedLoggingOff quiet(monitor);
        const int threads = Team(count);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int part = first; part < last; ++part) {
            int current;
#pragma omp atomic read
            current = status;
            if (current != 0)
                continue;
            const size_t size = m_vParts[static_cast<size_t>(part)].size();
#pragma omp critical
            visited += static_cast<int>(size);
            ReduceVertices(part, slabs ? part : 0, nullptr, size, -1, nullptr, status);
        }
    }
    ThrowOnStatus(status);
    if (monitor) {
        char label[96];
        std::snprintf(label, sizeof label, "Reduced %d part(s) with %d points", count, visited);
        monitor->StopTimer(timer, label);
    }
    return m_nRemoved - before;
}

// The seam vertices between slabs k and k + 1 touch only those two slabs, so
// the seams of every other slab boundary are disjoint: the even boundaries
// are reduced side by side, then the odd ones, each in seam order. A vertex
// whose triangles reach a third slab (from the start, or because the
// removals around it widened its ring) is reduced afterwards on one thread,
// with the other such vertices in seam order. Which boundary does what
// depends only on the slabs, so the result does not depend on the threads'
// timing.
int CORVAMeshDecimation::ReduceSeam(int parts)
{
    const std::vector<int32_t>& seam = m_vParts[static_cast<size_t>(parts)];
    if (seam.empty())
        return ReduceParts(parts, parts + 1);
    CORVAMonitor* monitor = m_pMonitor;
    const int timer = monitor ? monitor->StartTimer() : 0;
    const int before = m_nRemoved;
    int status = 0;

    std::vector<std::vector<int32_t>> boundaries(static_cast<size_t>(parts));
    std::vector<std::vector<int32_t>> deferred(static_cast<size_t>(parts));
    std::vector<int32_t> rest;
    // Each seam vertex's boundary (the lower of its two slabs; parts for one
    // whose triangles reach more), read from its ring on all threads, then
    // the lists in seam order.
    const int64_t seamSize = static_cast<int64_t>(seam.size());
    std::vector<uint8_t> boundaryOf(seam.size());
#pragma omp parallel for schedule(static) num_threads(Team(static_cast <int>(seamSize / 1000) + 1))
    for (int64_t j = 0; j < seamSize; ++j) {
        int lo = parts, hi = -1;
        for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(seam[static_cast<size_t>(j)])])
            for (int k = 0; k < 3; ++k) {
                const int slab = m_vSlabOf[static_cast<size_t>(tri->Corner(k))];
                lo = std::min(lo, slab);
                hi = std::max(hi, slab);
            }
        boundaryOf[static_cast<size_t>(j)] = static_cast<uint8_t>(hi == lo + 1 ? lo : parts);
    }
    for (size_t j = 0; j < seam.size(); ++j) {
        const int b = boundaryOf[j];
        if (b < parts)
            boundaries[static_cast<size_t>(b)].push_back(static_cast<int32_t>(j));
        else
            rest.push_back(static_cast<int32_t>(j));
    }
    {
        ScopedLoggingOff quiet(monitor);
        for (int parity = 0; parity < 2 && status == 0; ++parity) {
            const int groups = (parts - 1 - parity + 1) / 2;
            const int threads = Team(groups);
            bool any = false;
            for (int g = 0; g < groups; ++g)
                any = any || !boundaries[static_cast<size_t>(2 * g + parity)].empty();
            if (!any)
                continue;
            std::vector<float> windows(2 * static_cast<size_t>(groups));
            for (int g = 0; g < groups; ++g)
                RingWindow(seam, boundaries[static_cast<size_t>(2 * g + parity)], &windows[2 * static_cast<size_t>(g)]);
            BuildGuard(Phase::SeamPairs, parity, &windows);
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int g = 0; g < groups; ++g) {
                const size_t pair = static_cast<size_t>(2 * g + parity);
                ReduceVertices(parts, g, boundaries[pair].data(), boundaries[pair].size(), static_cast<int>(pair),
                               &deferred[pair], status);
            }
        }
        if (status == 0) {
            for (const std::vector<int32_t>& d : deferred)
                rest.insert(rest.end(), d.begin(), d.end());
            std::sort(rest.begin(), rest.end());
            if (!rest.empty()) {
                std::vector<float> window(2);
                RingWindow(seam, rest, window.data());
                BuildGuard(Phase::Rest, 0, &window);
                ReduceVertices(parts, 0, rest.data(), rest.size(), -1, nullptr, status);
            }
        }
    }
    ThrowOnStatus(status);
    if (monitor) {
        char label[96];
        std::snprintf(label, sizeof label, "Reduced %d part(s) with %d points", 1, static_cast<int>(seam.size()));
        monitor->StopTimer(timer, label);
    }
    return m_nRemoved - before;
}

void CORVAMeshDecimation::ReduceVertex(int32_t v, Scratch& s)
{
    if (m_pKeep && (*m_pKeep)[static_cast<size_t>(v)] != 0)
        return;
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const int type = ClassifyVertex(v, s);
    if (s.ring.empty())
        return;
    // A tolerance of 255 admits every difference.
    if (m_nLuminanceTolerance < 255) {
        const int lv = PointLuminance(points[static_cast<size_t>(v)]);
        for (int32_t w : s.ring)
            if (std::abs(PointLuminance(points[static_cast<size_t>(w)]) - lv) > m_nLuminanceTolerance)
                return;
    }
    bool removed = false;
    if (type == ClassSimple)
        removed = TestSimpleVertex(v, s);
    else if (type == ClassEdge)
        removed = TestEdgeVertex(v, s);
    else if (type == ClassBoundary && !m_bFixedBoundary)
        removed = TestBoundaryVertex(v, s);
    if (!removed)
        return;
    // Neighbours already tried see a new neighbourhood: try them again.
    std::vector<CORVAPt>& writable = m_pMesh->m_vPoints;
    for (int32_t w : s.ring)
        if (writable[static_cast<size_t>(w)].tag == StateKept)
            writable[static_cast<size_t>(w)].tag = StateOpen;
}

int CORVAMeshDecimation::ClassifyVertex(int32_t v, Scratch& s)
{
    VertexRing& ring = m_vVertexRings[static_cast<size_t>(v)];
    s.ring.clear();
    s.walk.clear();
    s.end1 = s.end2 = -1;
    s.closed = false;

    // Triangles that name a corner twice cover nothing: they leave every ring.
    for (size_t i = 0; i < ring.size();) {
        CORVAMeshTri* tri = ring[i];
        if (tri->i0 != tri->i1 && tri->i1 != tri->i2 && tri->i2 != tri->i0) {
            ++i;
            continue;
        }
        const int32_t corners[3] = {tri->i0, tri->i1, tri->i2};
        for (int k = 0; k < 3; ++k)
            if (k == 0 || (corners[k] != corners[0] && corners[k] != corners[k - 1]))
                DetachTriangle(tri, corners[k]);
        tri->tag = TriangleDeleted;
        i = 0;
    }
    const size_t nt = ring.size();
    if (nt == 0)
        return ClassNone;

    s.a.resize(nt);
    s.b.resize(nt);
    s.slot.resize(nt);
    s.used.assign(nt, 0);
    for (size_t i = 0; i < nt; ++i) {
        const CORVAMeshTri* tri = ring[i];
        const int slot = tri->CornerSlot(v);
        s.slot[i] = static_cast<int8_t>(slot);
        s.a[i] = tri->Corner((slot + 1) % 3);
        s.b[i] = tri->Corner((slot + 2) % 3);
    }
    auto seen = [&s](int32_t c) { return std::find(s.ring.begin(), s.ring.end(), c) != s.ring.end(); };

    // Forward around the vertex from the first triangle.
    const int32_t a0 = s.a[0];
    s.ring.push_back(a0);
    s.used[0] = 1;
    s.walk.push_back(0);
    int32_t c = s.b[0];
    for (;;) {
        if (c == a0) {
            s.closed = true;
            break;
        }
        size_t next = nt;
        for (size_t j = 0; j < nt; ++j)
            if (!s.used[j] && s.a[j] == c) {
                next = j;
                break;
            }
        if (next == nt)
            break;
        if (seen(c)) {
            s.ring.clear();
            return ClassComplex;
        }
        s.ring.push_back(c);
        s.used[next] = 1;
        s.walk.push_back(static_cast<int32_t>(next));
        c = s.b[next];
    }

    if (!s.closed) {
        // Open fan: from the other side of the first triangle backwards.
        if (seen(c)) {
            s.ring.clear();
            return ClassComplex;
        }
        s.ring.push_back(c);
        std::reverse(s.ring.begin(), s.ring.end());
        for (;;) {
            const int32_t last = s.ring.back();
            size_t prev = nt;
            for (size_t j = 0; j < nt; ++j)
                if (!s.used[j] && s.b[j] == last) {
                    prev = j;
                    break;
                }
            if (prev == nt)
                break;
            if (seen(s.a[prev])) {
                s.ring.clear();
                return ClassComplex;
            }
            s.ring.push_back(s.a[prev]);
            s.used[prev] = 1;
        }
        std::reverse(s.ring.begin(), s.ring.end());
        return s.ring.size() == nt + 1 ? ClassBoundary : ClassComplex;
    }

    if (s.ring.size() != nt)
        return ClassComplex;
    // Feature edges between consecutive triangles of the walk, the closing
    // step included; the corner shared at the first two is remembered.
    int features = 0;
    for (size_t i = 0; i < nt && features < 3; ++i) {
        const CORVAMeshTri* t1 = ring[static_cast<size_t>(s.walk[i])];
        const CORVAMeshTri* t2 = ring[static_cast<size_t>(s.walk[(i + 1) % nt])];
        if (t1->nx * t2->nx + t1->ny * t2->ny + t1->nz * t2->nz < FeatureEdgeCos) {
            const int32_t shared = s.ring[(i + 1) % nt];
            if (features == 0)
                s.end1 = shared;
            else if (features == 1)
                s.end2 = shared;
            ++features;
        }
    }
    if (features >= 3)
        return ClassCorner;
    return features == 2 ? ClassEdge : ClassSimple;
}

void CORVAMeshDecimation::CollectTrackedPoints(int32_t v, Scratch& s) const
{
    s.tracked.clear();
    s.tracked.push_back(&m_pMesh->m_vPoints[static_cast<size_t>(v)]);
    const CORVAMeshTri* base = m_pMesh->m_vTriangles.data();
    for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(v)]) {
        const TrackedList& list = m_vTrackedPoints[static_cast<size_t>(tri - base)];
        s.tracked.insert(s.tracked.end(), list.begin(), list.end());
    }
}

bool CORVAMeshDecimation::TestSimpleVertex(int32_t v, Scratch& s)
{
    double centre[3], normal[3];
    if (!FitPlane(m_pMesh->m_vPoints, s.ring.data(), s.ring.size(), centre, normal))
        return false;
    CollectTrackedPoints(v, s);
    for (const CORVAPt* p : s.tracked)
        if (!WithinPlane(*p, centre, normal, m_fTolerance))
            return false;
    return FillSimpleRing(v, s);
}

bool CORVAMeshDecimation::TestEdgeVertex(int32_t v, Scratch& s)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    if (DistanceToLine(Pos(points[static_cast<size_t>(v)]), Pos(points[static_cast<size_t>(s.end1)]),
                       Pos(points[static_cast<size_t>(s.end2)])) > m_fTolerance)
        return false;
    const size_t p1 = static_cast<size_t>(std::find(s.ring.begin(), s.ring.end(), s.end1) - s.ring.begin());
    const size_t p2 = static_cast<size_t>(std::find(s.ring.begin(), s.ring.end(), s.end2) - s.ring.begin());
    const size_t i1 = std::min(p1, p2), i2 = std::max(p1, p2);
    // Half A runs from i1 to i2, half B from i2 around to i1.
    double centreA[3], normalA[3], centreB[3], normalB[3];
    if (!FitPlane(points, s.ring.data() + i1, i2 - i1 + 1, centreA, normalA))
        return false;
    s.half.assign(s.ring.begin() + static_cast<std::ptrdiff_t>(i2), s.ring.end());
    s.half.insert(s.half.end(), s.ring.begin(), s.ring.begin() + static_cast<std::ptrdiff_t>(i1) + 1);
    if (!FitPlane(points, s.half.data(), s.half.size(), centreB, normalB))
        return false;
    CollectTrackedPoints(v, s);
    for (const CORVAPt* p : s.tracked)
        if (!WithinPlane(*p, centreA, normalA, m_fTolerance) && !WithinPlane(*p, centreB, normalB, m_fTolerance))
            return false;
    s.candidates.assign({static_cast<int32_t>(i1), static_cast<int32_t>(i2)});
    return FillEdgeRing(v, s);
}

bool CORVAMeshDecimation::TestBoundaryVertex(int32_t v, Scratch& s)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    if (DistanceToLine(Pos(points[static_cast<size_t>(v)]), Pos(points[static_cast<size_t>(s.ring.front())]),
                       Pos(points[static_cast<size_t>(s.ring.back())])) > m_fTolerance)
        return false;
    double centre[3], normal[3];
    if (!FitPlane(points, s.ring.data(), s.ring.size(), centre, normal))
        return false;
    CollectTrackedPoints(v, s);
    for (const CORVAPt* p : s.tracked)
        if (!WithinPlane(*p, centre, normal, m_fTolerance))
            return false;
    return FillBoundaryRing(v, s);
}

float CORVAMeshDecimation::SmallestRingAngle(int32_t v) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    float largestCos = -1.0f;
    for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(v)])
        largestCos = std::max(largestCos,
                              MinAngleCos(Pos(points[tri->i0]), Pos(points[tri->i1]), Pos(points[tri->i2])));
    return largestCos;
}

bool CORVAMeshDecimation::FillSimpleRing(int32_t v, Scratch& s)
{
    s.candidates.resize(s.ring.size());
    for (size_t i = 0; i < s.ring.size(); ++i)
        s.candidates[i] = static_cast<int32_t>(i);
    return ChooseFan(v, s, nullptr) && CommitRemoval(v, s);
}

bool CORVAMeshDecimation::FillEdgeRing(int32_t v, Scratch& s)
{
    // The candidates (the two feature-edge ends) are set by TestEdgeVertex.
    return ChooseFan(v, s, nullptr) && CommitRemoval(v, s);
}

bool CORVAMeshDecimation::FillBoundaryRing(int32_t v, Scratch& s)
{
    s.candidates.assign({0, static_cast<int32_t>(s.ring.size()) - 1});
    const float smallestCos = SmallestRingAngle(v);
    return ChooseFan(v, s, &smallestCos) && CommitRemoval(v, s);
}

bool CORVAMeshDecimation::ChooseFan(int32_t v, Scratch& s, const float* smallestAngleCos)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const int n = static_cast<int>(s.ring.size());
    if (n < 3)
        return false;
    const float* pv = Pos(points[static_cast<size_t>(v)]);
    // Per ring edge k (from p(k) to p(k+1)): its squared length and the
    // normal of the old triangle (v, p(k), p(k+1)), which every candidate's
    // fan triangle over that edge is compared with.
    s.corner.resize(static_cast<size_t>(n));
    s.edge2.resize(static_cast<size_t>(n));
    s.oldNormal.resize(3 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        s.corner[static_cast<size_t>(k)] = Pos(points[static_cast<size_t>(s.ring[static_cast<size_t>(k)])]);
    for (int k = 0; k < n; ++k) {
        const float* B = s.corner[static_cast<size_t>(k)];
        const float* C = s.corner[static_cast<size_t>((k + 1) % n)];
        s.edge2[static_cast<size_t>(k)] = Dist2(B, C);
        Cross(pv, B, C, &s.oldNormal[3 * static_cast<size_t>(k)]);
    }
    // The ring's smallest angle (its cosine) as SmallestRingAngle finds it:
    // the walk's triangle k is (v, p(k), p(k+1)) in its own corner order
    // from the vertex's slot, and the squared sides are the same bits from
    // either end.
    float ringCos = -1.0f;
    if (smallestAngleCos) {
        ringCos = *smallestAngleCos;
    } else {
        s.spoke2.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            s.spoke2[static_cast<size_t>(k)] = Dist2(pv, s.corner[static_cast<size_t>(k)]);
        for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
            const size_t k1 = k + 1 == static_cast<size_t>(n) ? 0 : k + 1;
            const float* B = s.corner[k];
            const float* C = s.corner[k1];
            const float side = s.edge2[k], toB = s.spoke2[k], toC = s.spoke2[k1];
            float angleCos;
            switch (s.slot[static_cast<size_t>(s.walk[k])]) {
            case 0:
                angleCos = MinAngleCosOfLengths(pv, B, C, side, toC, toB);
                break;
            case 1:
                angleCos = MinAngleCosOfLengths(C, pv, B, toB, side, toC);
                break;
            default:
                angleCos = MinAngleCosOfLengths(B, C, pv, toC, toB, side);
                break;
            }
            ringCos = std::max(ringCos, angleCos);
        }
    }
    // The bar is the smaller of the ring's smallest angle and the floor: the
    // larger cosine.
    const float barCos = std::max(ringCos, m_fMinAngleFloorCos);

    // The fan of each candidate apex must keep every triangle's orientation
    // and stay above the angle bar; the best keeps the largest smallest angle
    // (a later candidate wins a tie).
    int choice = -1;
    float bestCos = 1.0f;
    for (int32_t m : s.candidates) {
        float scoreCos = -1.0f;
        bool fails = false;
        const float* A = s.corner[static_cast<size_t>(m % n)];
        // |p(m) p(k)|² for the current k, carried over as |p(m) p(k+1)|².
        // kb and kc: ring positions k and k + 1, taken round the ring.
        size_t kb = static_cast<size_t>((m + 1) % n);
        float toB = Dist2(A, s.corner[kb]);
        for (int k = m + 1; k <= m + n - 2; ++k) {
            const size_t kc = kb + 1 == static_cast<size_t>(n) ? 0 : kb + 1;
            const float* B = s.corner[kb];
            const float* C = s.corner[kc];
            float nf[3];
            Cross(A, B, C, nf);
            const float* no = &s.oldNormal[3 * kb];
            const float dot = nf[0] * no[0] + nf[1] * no[1] + nf[2] * no[2];
            // A zero-area fan triangle would be degenerate: refused as well.
            const float area2 = nf[0] * nf[0] + nf[1] * nf[1] + nf[2] * nf[2];
            const float toC = Dist2(C, A);
            const float angleCos = MinAngleCosOfLengths(A, B, C, s.edge2[kb], toC, toB);
            toB = toC;
            kb = kc;
            if (dot < 0.0f || area2 <= 0.0f || angleCos > barCos) {
                fails = true;
                break;
            }
            scoreCos = std::max(scoreCos, angleCos);
            // Scores only get worse from here: this apex can no longer win.
            if (scoreCos > bestCos) {
                fails = true;
                break;
            }
        }
        if (!fails && scoreCos <= bestCos) {
            bestCos = scoreCos;
            choice = m;
        }
    }
    if (choice < 0)
        return false;

    // The diagonals from the apex must be new edges; so must the closing edge
    // of an open fan, and for a ring of three the new triangle must not
    // exist already, or the mesh would lose its manifold shape.
    const int32_t apex = s.ring[static_cast<size_t>(choice)];
    const bool open = !s.closed;
    if (HasRingDiagonal(s.ring, choice))
        return false;
    for (const CORVAMeshTri* tri : m_vVertexRings[static_cast<size_t>(apex)]) {
        if (open)
            for (int k = 0; k < 3; ++k)
                if (tri->Corner(k) == s.ring[static_cast<size_t>(choice == 0 ? n - 1 : 0)])
                    return false;
        if (n == 3 && !open && tri->CornerSlot(v) < 0 && tri->CornerSlot(s.ring[0]) >= 0 &&
            tri->CornerSlot(s.ring[1]) >= 0 && tri->CornerSlot(s.ring[2]) >= 0)
            return false;
    }
    s.fan.clear();
    for (int k = choice + 2; k <= choice + n - 1; ++k) {
        s.fan.push_back(apex);
        s.fan.push_back(s.ring[static_cast<size_t>((k - 1) % n)]);
        s.fan.push_back(s.ring[static_cast<size_t>(k % n)]);
    }
    return true;
}

bool CORVAMeshDecimation::HasRingDiagonal(const std::vector<int32_t>& ring, int apex) const
{
    const int n = static_cast<int>(ring.size());
    if (apex < 0 || apex >= n)
        return false;
    const int32_t vertex = ring[static_cast<size_t>(apex)];
    if (vertex < 0 || static_cast<size_t>(vertex) >= m_vVertexRings.size())
        return false;
    // The ring positions apex + 2 ... apex + n - 2, taken round the ring
    // from the first.
    const int first = (apex + 2) % n;
    const VertexRing& triangles = m_vVertexRings[static_cast<size_t>(vertex)];
    // A usual ring's far vertices are copied out once and each triangle's
    // corners compared with all of them without a branch per comparison.
    constexpr int Far = 16;
    if (n - 3 <= Far) {
        int32_t far[Far];
        const int m = std::max(0, n - 3);
        for (int d = 0, i = first; d < m; ++d, i = i + 1 == n ? 0 : i + 1)
            far[d] = ring[static_cast<size_t>(i)];
        for (const CORVAMeshTri* tri : triangles) {
            const int32_t c0 = tri->i0, c1 = tri->i1, c2 = tri->i2;
            bool hit = false;
            for (int d = 0; d < m; ++d)
                hit |= (far[d] == c0) | (far[d] == c1) | (far[d] == c2);
            if (hit)
                return true;
        }
        return false;
    }
    for (const CORVAMeshTri* tri : triangles)
        for (int k = 0; k < 3; ++k) {
            const int32_t c = tri->Corner(k);
            for (int d = 2, i = first; d <= n - 2; ++d, i = i + 1 == n ? 0 : i + 1)
                if (c == ring[static_cast<size_t>(i)])
                    return true;
        }
    return false;
}

bool CORVAMeshDecimation::CheckEdgeLengths(const Scratch& s) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    for (size_t t = 0; t < s.fan.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = points[static_cast<size_t>(s.fan[t + static_cast<size_t>(k)])];
            const CORVAPt& b = points[static_cast<size_t>(s.fan[t + static_cast<size_t>((k + 1) % 3)])];
            if (Dist2(Pos(a), Pos(b)) > m_fMaxEdgeLength2)
                return false;
        }
    return true;
}

int32_t CORVAMeshDecimation::FindNearestTriangle(const float* P, const std::vector<int32_t>& fan,
                                                 float& distance2) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const size_t t = fan.size() / 3;
    float best = std::numeric_limits<float>::max();
    int32_t nearest = 0;
    for (size_t f = 0; f < t; ++f) {
        float u, w;
        int location;
        const float d2 = m_pMathCore->SquaredDistancePointTriangle(P, Pos(points[static_cast<size_t>(fan[3 * f])]),
                                                                   Pos(points[static_cast<size_t>(fan[3 * f + 1])]),
                                                                   Pos(points[static_cast<size_t>(fan[3 * f + 2])]), &u,
                                                                   &w, &location);
        if (d2 < best) {
            best = d2;
            nearest = static_cast<int32_t>(f);
        }
    }
    distance2 = best;
    return nearest;
}

bool CORVAMeshDecimation::TrackedPointsWithinTolerance(const std::vector<CORVAPt*>& tracked,
                                                       const std::vector<int32_t>& fan,
                                                       std::vector<int32_t>& nearest) const
{
    if (fan.size() < 3 && !tracked.empty())
        return false;
    const float tol2 = m_fTolerance * m_fTolerance;
    nearest.resize(tracked.size());
    // A fan of a usual size has its triangles' own terms found once for
    // all the points (the same distances as FindNearestTriangle's).
    constexpr size_t Prepared = 16;
    const size_t t = fan.size() / 3;
    if (t <= Prepared) {
        const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
        orvena::core::PreparedTriangle prepared[Prepared];
        for (size_t f = 0; f < t; ++f)
            orvena::core::PrepareTriangle(Pos(points[static_cast<size_t>(fan[3 * f])]),
                                          Pos(points[static_cast<size_t>(fan[3 * f + 1])]),
                                          Pos(points[static_cast<size_t>(fan[3 * f + 2])]), prepared[f]);
        for (size_t i = 0; i < tracked.size(); ++i) {
            const float* P = Pos(*tracked[i]);
            float best = std::numeric_limits<float>::max();
            int32_t index = 0;
            for (size_t f = 0; f < t; ++f) {
                float u, w;
                int location;
                const float d2 = orvena::core::SquaredDistanceToTriangle(P, prepared[f], &u, &w, &location);
                if (d2 < best) {
                    best = d2;
                    index = static_cast<int32_t>(f);
                }
            }
            if (best > tol2)
                return false;
            nearest[i] = index;
        }
        return true;
    }
    for (size_t i = 0; i < tracked.size(); ++i) {
        float best = 0.0f;
        const int32_t index = FindNearestTriangle(Pos(*tracked[i]), fan, best);
        if (best > tol2)
            return false;
        nearest[i] = index;
    }
    return true;
}

bool CORVAMeshDecimation::CommitRemoval(int32_t v, Scratch& s)
{
    CObjTriMesh& mesh = *m_pMesh;
    if (m_fMaxEdgeLength2 > 0.0f && !CheckEdgeLengths(s))
        return false;

    // Every tracked point must stay within the tolerance of the fan.
    const size_t t = s.fan.size() / 3;
    if (!TrackedPointsWithinTolerance(s.tracked, s.fan, s.nearest))
        return false;
    if (!FanKeepsSurface(v, s))
        return false;

    // Commit: the first t records of the ring carry the fan, the rest go.
    VertexRing& ring = m_vVertexRings[static_cast<size_t>(v)];
    s.records.assign(ring.begin(), ring.end());
    const CORVAMeshTri* base = mesh.m_vTriangles.data();
    // The ring's triangles have three different corners (ClassifyVertex
    // dropped the others), so each is once in each corner's ring.
    for (CORVAMeshTri* tri : s.records) {
        for (int k = 0; k < 3; ++k)
            if (tri->Corner(k) != v)
                DetachDistinctTriangle(tri, tri->Corner(k));
        m_vTrackedPoints[static_cast<size_t>(tri - base)].clear();
    }
    for (size_t f = 0; f < t; ++f) {
        ReuseTriangle(s.records[f], s.fan[3 * f], s.fan[3 * f + 1], s.fan[3 * f + 2]);
        const int32_t record = static_cast<int32_t>(s.records[f] - base);
        ++m_vRecordVersion[static_cast<size_t>(record)];
        GuardGrid& guard = m_vGuard[static_cast<size_t>(s.group)];
        const bool reach = !m_VertexLattice.reach.empty();
        const float extent = reach || guard.ownByRings ? TriangleExtent(*s.records[f]) : 0.0f;
        if (reach) {
            RaiseReach(*s.records[f], extent);
            SetRecordSpan(static_cast<size_t>(record), extent);
        }
        if (guard.ownByRings && !NoteOwnTriangle(guard, extent)) {
            // A large own triangle stays a candidate through the rebuilds,
            // and enters a grid already built at once.
            guard.candidates.push_back(record);
            if (guard.built)
                AddToGuard(guard, record);
        }
    }
    for (size_t i = 0; i < s.tracked.size(); ++i) {
        const CORVAMeshTri* tri = s.records[static_cast<size_t>(s.nearest[i])];
        m_vTrackedPoints[static_cast<size_t>(tri - base)].push_back(s.tracked[i]);
    }
    for (size_t r = t; r < s.records.size(); ++r) {
        s.records[r]->tag = TriangleDeleted;
        ++m_vRecordVersion[static_cast<size_t>(s.records[r] - base)];
    }
    mesh.m_vPoints[static_cast<size_t>(v)].tag = StateRemoved;
    ring.clear();
    if (!m_VertexLattice.entryOf.empty())
        std::atomic_ref<uint8_t>(
            m_VertexLattice.slab[static_cast<size_t>(m_VertexLattice.entryOf[static_cast<size_t>(v)])])
            .store(VertexLattice::Gone, std::memory_order_relaxed);
    return true;
}

void CORVAMeshDecimation::ReuseTriangle(CORVAMeshTri* tri, int32_t a, int32_t b, int32_t c)
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    tri->i0 = a;
    tri->i1 = b;
    tri->i2 = c;
    float n[3];
    m_pMesh->ComputeNormalOfPoints(points[static_cast<size_t>(a)], points[static_cast<size_t>(b)],
                                   points[static_cast<size_t>(c)], n);
    tri->nx = n[0];
    tri->ny = n[1];
    tri->nz = n[2];
    m_vVertexRings[static_cast<size_t>(a)].push_back(tri);
    m_vVertexRings[static_cast<size_t>(b)].push_back(tri);
    m_vVertexRings[static_cast<size_t>(c)].push_back(tri);
}

// Removes the one entry of tri, whose corners differ, from the ring of its
// corner `vertex` (swap with the last): what DetachTriangle does for it.
void CORVAMeshDecimation::DetachDistinctTriangle(CORVAMeshTri* tri, int32_t vertex)
{
    VertexRing& ring = m_vVertexRings[static_cast<size_t>(vertex)];
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        if (ring[i] == tri) {
            ring[i] = ring[n - 1];
            ring.pop_back();
            return;
        }
}

// Removes every entry of tri from the vertex's ring (swap with the last).
void CORVAMeshDecimation::DetachTriangle(CORVAMeshTri* tri, int32_t vertex)
{
    VertexRing& ring = m_vVertexRings[static_cast<size_t>(vertex)];
    for (size_t i = 0; i < ring.size();) {
        if (ring[i] == tri) {
            ring[i] = ring.back();
            ring.pop_back();
        } else {
            ++i;
        }
    }
}

// Drops the deleted triangles and the vertices no triangle uses, keeping the
// order of the rest. The records and the vertices are taken in blocks: each
// block's kept entries are counted, then moved to their place in fresh
// arrays, so the result is that of a single pass for any thread count. A
// vertex is used when its ring is not empty: every corner of a live triangle
// has it in its ring, and the rings hold live triangles only.
void CORVAMeshDecimation::CompactWorkingMesh()
{
    CObjTriMesh& mesh = *m_pMesh;
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    std::vector<CORVAPt>& points = mesh.m_vPoints;
    const int64_t nP = static_cast<int64_t>(points.size());
    const int64_t nT = static_cast<int64_t>(triangles.size());
    const int threads = std::max(1, std::min(m_nThreads, static_cast<int>(nT / 50000) + 1));
    const int64_t blocks = threads == 1 ? 1 : 8 * static_cast<int64_t>(threads);
    std::vector<int32_t> newIndex(static_cast<size_t>(nP));
    std::vector<CORVAMeshTri> keptTriangles;
    std::vector<CORVAPt> keptPoints;
    using orvena::core::BlockCounts;
    using orvena::core::BlockFirst;
    // Per block its kept triangles (kind 0) and kept vertices (kind 1); the
    // vertices take their places before the triangles read their new indices.
    orvena::core::CountAndPlace(
        Team(threads), blocks, BlockCounts<2>{0, 0}, orvena::core::SlotOrder::KindsApart,
        [&](int64_t b) {
            BlockCounts<2> count = {0, 0};
            for (int64_t t = BlockFirst(nT, blocks, b); t < BlockFirst(nT, blocks, b + 1); ++t)
                count[0] += triangles[static_cast<size_t>(t)].tag != TriangleDeleted;
            for (int64_t v = BlockFirst(nP, blocks, b); v < BlockFirst(nP, blocks, b + 1); ++v)
                count[1] += !m_vVertexRings[static_cast<size_t>(v)].empty();
            return count;
        },
        [&](const std::vector<BlockCounts<2>>& slots) {
            keptTriangles.resize(static_cast<size_t>(slots.back()[0]));
            keptPoints.resize(static_cast<size_t>(slots.back()[1]));
        },
        [&](int64_t b, const BlockCounts<2>& at) {
            int64_t to = at[1];
            for (int64_t v = BlockFirst(nP, blocks, b); v < BlockFirst(nP, blocks, b + 1); ++v) {
                if (m_vVertexRings[static_cast<size_t>(v)].empty()) {
                    newIndex[static_cast<size_t>(v)] = -1;
                    continue;
                }
                newIndex[static_cast<size_t>(v)] = static_cast<int32_t>(to);
                keptPoints[static_cast<size_t>(to++)] = points[static_cast<size_t>(v)];
            }
        },
        [&](int64_t b, const BlockCounts<2>& at) {
            int64_t to = at[0];
            for (int64_t t = BlockFirst(nT, blocks, b); t < BlockFirst(nT, blocks, b + 1); ++t) {
                const CORVAMeshTri& tri = triangles[static_cast<size_t>(t)];
                if (tri.tag == TriangleDeleted)
                    continue;
                CORVAMeshTri& kept = keptTriangles[static_cast<size_t>(to++)];
                kept = tri;
                kept.i0 = newIndex[static_cast<size_t>(tri.i0)];
                kept.i1 = newIndex[static_cast<size_t>(tri.i1)];
                kept.i2 = newIndex[static_cast<size_t>(tri.i2)];
            }
        });
    const bool changed = keptTriangles.size() != triangles.size() || keptPoints.size() != points.size();
    triangles.swap(keptTriangles);
    points.swap(keptPoints);
    if (changed) {
        mesh.m_fAverageEdgeLength = -1.0f;
        mesh.m_fMinEdgeLength = -1.0f;
    }
    mesh.ComputeBoundingBox();
}
