/*
 * Estimates curvature at mesh vertices in two ways and uses the first to find points on ridges and
 * grooves. The section estimate cuts the mesh with planes along the vertex normal, traces the cuts
 * from triangle to triangle, resamples them in a local frame and fits a cubic. The other estimate
 * relates the normal differences of the neighbours to their distances. The feature search runs the
 * section estimate coarsely on sampled vertices, thins the hits and refines the rest. These loops
 * run in parallel with one scratch object per thread, so cached mesh data must be filled
 * beforehand.
 */
#include "analysis/curves/CORVACurvatures.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "analysis/curves/CCurvaturePlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "analysis/curves/CSpiderCurvatureDlg.h"
#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "core/SymmetricEigen3.h"
#include "core/Vec3.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

namespace {

using orvena::core::Dot3;

constexpr float kPi = std::numbers::pi_v<float>;

// Vertices per thread from which another thread pays: a section estimate
// costs tens of microseconds, a normal-variation value about one.
constexpr size_t kSectionGrain = 256;
constexpr size_t kVariationGrain = 4096;

// Positions in a thread's block of failure counts. kCounters is the size of the block, so a new
// entry belongs before it and needs its own line in AddCounters.
enum Counter { kInit, kSlice, kLen1, kLen2, kCalc, kCounters };

// The normal c need not have unit length: callers use the sign of the result and, in Crossing, the
// ratio of two results, from which the length of c cancels out.
inline float SignedDistance(const CORVAPt& p, const float* S, const float* c)
{
    return c[0] * (p.x - S[0]) + c[1] * (p.y - S[1]) + c[2] * (p.z - S[2]);
}

inline float SquaredDistanceTo(const float* p, const float* S)
{
    const float dx = p[0] - S[0], dy = p[1] - S[1], dz = p[2] - S[2];
    return dx * dx + dy * dy + dz * dz;
}

// The point on the edge from a to b where the signed distance, da at a and db
// at b, changes sign.
inline void Crossing(const CORVAPt& a, const CORVAPt& b, float da, float db, float* out)
{
    // With da = 1 and db = -3 the weight is 1 / 4, a quarter of the way from a to b. Two zero
    // distances would give 0 / 0; the tracing code turns back corners that lie exactly on the
    // plane before it gets here.
    const float w = std::fabs(da) / (std::fabs(da) + std::fabs(db));
    out[0] = a.x + (b.x - a.x) * w;
    out[1] = a.y + (b.y - a.y) * w;
    out[2] = a.z + (b.z - a.z) * w;
}

// Slot (0, 1, 2) of the triangle's edge joining vertices a and b, -1 when it
// has no such edge.
inline int EdgeSlot(const CORVAMeshTri& tri, int32_t a, int32_t b)
{
    // Slot s joins corners s and s + 1, so slot 2 joins corner 2 with corner 0. TraceSection
    // relies on the same numbering for its first two edges.
    for (int s = 0; s < 3; ++s) {
        const int32_t u = tri.Corner(s), v = tri.Corner((s + 1) % 3);
        if ((u == a && v == b) || (u == b && v == a))
            return s;
    }
    return -1;
}

// Contiguous share [begin, end) of `count` elements for thread `thread` of
// `threads`: the split depends only on the count and the thread number.
inline void Share(int count, int threads, int thread, int& begin, int& end)
{
    // Widened to 64 bits because count times thread can exceed an int. Ten elements on four
    // threads give the bounds 0, 2, 5, 7 and 10: the shares join without gap or overlap and differ
    // by at most one element.
    const int64_t n = count;
    begin = static_cast<int>(n * thread / threads);
    end = static_cast<int>(n * (thread + 1) / threads);
}

// The one-ring of v in order of first appearance over its triangles (the
// order of CORVAMeshEdges::GetNeighbourVertices), read without touching the
// point tags so that threads can share the mesh.
void OneRing(CObjTriMesh& mesh, const CORVAMeshEdges& edges, int v, std::vector<CORVAPt*>& out)
{
    out.clear();
    CORVAMeshTri* const* tris = nullptr;
    const int count = edges.GetVertexTriangleList(v, tris);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int32_t corner = tris[i]->Corner(k);
            if (corner == v)
                continue;
            CORVAPt* p = &mesh.m_vPoints[static_cast<size_t>(corner)];
            // An inner edge at v belongs to two triangles, so its far corner turns up twice;
            // without the search it would weigh double in the sums of the caller. Rings are short,
            // so a linear search is enough. The pointers lead into m_vPoints and last only as long
            // as that vector is not resized.
            if (std::find(out.begin(), out.end(), p) == out.end())
                out.push_back(p);
        }
    }
}

// The side of p against the plane that CCalcFitPlane::FitPlaneToPointList
// fits to the points, its normal turned towards p's normal: +1 above, -1
// below, 0 when only the fit itself can tell. The centre and the moments are
// those of the fit, summed the same way in single precision; the normal comes
// from a closed-form eigen decomposition in double instead of the singular
// value decomposition, taken only where the two cannot differ in the sign:
// the smallest eigenvalue well apart from the others, the normal well off
// the plane of p's normal, and p well off the plane.
int PlaneSide(const std::vector<CORVAPt*>& points, const CORVAPt& p)
{
    // A result of 0 means undecided, not on the plane: ComputeVertexCurvatures then runs the full
    // plane fit. Each doubtful case below may therefore return 0 at the cost of time alone.
    const size_t n = points.size();
    if (n < 3)
        return 0;
    float lo[3] = {points[0]->x, points[0]->y, points[0]->z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (size_t i = 1; i < n; ++i) {
        const float q[3] = {points[i]->x, points[i]->y, points[i]->z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    // Summing offsets from the middle of the bounding box keeps the numbers small, so a patch far
    // from the origin does not lose its last digits in single precision.
    const float m[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < n; ++i) {
        sum[0] += points[i]->x - m[0];
        sum[1] += points[i]->y - m[1];
        sum[2] += points[i]->z - m[2];
    }
    const float count = static_cast<float>(n);
    const float c[3] = {m[0] + sum[0] / count, m[1] + sum[1] / count, m[2] + sum[2] / count};
    float sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    for (size_t i = 0; i < n; ++i) {
        const float dx = points[i]->x - c[0], dy = points[i]->y - c[1], dz = points[i]->z - c[2];
        sxx += dx * dx;
        sxy += dx * dy;
        sxz += dx * dz;
        syy += dy * dy;
        syz += dy * dz;
        szz += dz * dz;
    }
    const double a[3][3] = {{sxx, sxy, sxz}, {sxy, syy, syz}, {sxz, syz, szz}};
    // An infinite or NaN coordinate spreads into the moments, and no eigenvalue test further down
    // would be meaningful then.
    for (const auto& row : a)
        for (double v : row)
            if (!std::isfinite(v))
                return 0;
    double smallest, middle, largest;
    if (!orvena::core::SymmetricEigenvalues3(a, smallest, middle, largest))
        return 0;
    // The normal belongs to the smallest eigenvalue and is well defined only if the next one is
    // clearly larger. For 0.1, 0.5 and 60 the gap of 0.4 is below 1 percent of 60, as for points
    // along a line, and the case is left open; for 0.1, 40 and 60 it is decided.
    if (!(largest > 0.0) || middle - smallest < 1e-2 * largest)
        return 0;
    // Taking the smallest eigenvalue off the diagonal makes the matrix singular, and the direction
    // it maps to zero is the normal of the fitted plane.
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][j] - (i == j ? smallest : 0.0);
    double u[3];
    // The limit grows with the fourth power of the largest eigenvalue, as the squared cross
    // product of two rows of r does, so it keeps pace with the size of the patch.
    if (!orvena::core::NullVector3(r, u, 1e-24 * largest * largest * largest * largest))
        return 0;
    // The sign of an eigenvector is arbitrary, so it is settled by p's normal. For unit vectors
    // the limit of 1e-2 sets aside normals within about 0.6 degrees of the fitted plane, where
    // rounding could turn the sign.
    const double towardsNormal = u[0] * p.nx + u[1] * p.ny + u[2] * p.nz;
    if (std::fabs(towardsNormal) < 1e-2)
        return 0;
    const double d[3] = {static_cast<double>(p.x) - c[0], static_cast<double>(p.y) - c[1],
                         static_cast<double>(p.z) - c[2]};
    double height = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
    if (towardsNormal < 0.0)
        height = -height;
    const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A height below a thousandth of the distance is too close to call in single precision. The
    // test for exactly 0 covers a p that coincides with the centre, where both sides of the first
    // comparison are 0 and it does not hold.
    if (std::fabs(height) < 1e-3 * distance || height == 0.0)
        return 0;
    return height > 0.0 ? 1 : -1;
}

// Moves the progress bar from thread 0 of a loop only, and only when the per
// mille value changes.
class LoopProgress {
public:
    explicit LoopProgress(CORVAApp* app) : m_pApp(app) {}
    void At(int done, int total)
    {
        if (!m_pApp || total <= 0)
            return;
        // In 64 bits, since 1000 times the index exceeds an int from about 2.1 million vertices
        // on. Thread 0 reports its own share only, with the end of that share as total, so the bar
        // still runs over its full length.
        const int value = static_cast<int>(int64_t{1000} * done / total);
        if (value != m_nLast) {
            m_nLast = value;
            m_pApp->SetProgress(value);
        }
    }

private:
    CORVAApp* m_pApp;
    int m_nLast = -1;
};

}   // namespace

// Scratch of one thread's section estimates, reused from vertex to vertex.
struct CORVACurvatures::SectionScratch {
    CORVAPtCloudFunc cloudFunc;
    // Holds the traced section in mesh coordinates first and, after the transformation in place,
    // in the local frame.
    CObjPtCloud polyline;
    CObjPtCloud resampled;
    // Copies of the resampled sections with the highest positive curvature and with the lowest of
    // the others. They are filled only when the caller asks for the best section, which spares the
    // copying in the loop over all vertices.
    CObjPtCloud bestPositive;
    CObjPtCloud bestNegative;
    // Row by row, with the section's axes c, t and n as columns; needed to bring results from the
    // local frame back to the mesh.
    float framePositive[9] = {};
    float frameNegative[9] = {};
    // The refinement of feature points: the best section and its segment
    // directions.
    CObjPtCloud bestSection;
    std::vector<float> segmentDirections;
    // The section's crossings in each direction from the start triangle.
    std::vector<float> dirA, dirB;
};

// One direction of a trace: the triangle to enter next (-1 beyond a border),
// the current edge (p, q) with the signed distances of its ends, and the
// steps taken.
struct CORVACurvatures::SectionWalk {
    int32_t triangle = -1;
    int32_t p = -1;
    int32_t q = -1;
    // dp and dq keep opposite signs throughout a walk: the plane crosses the edge (p, q), and
    // StepSection replaces one end in such a way that this still holds for the next edge.
    float dp = 0.0f;
    float dq = 0.0f;
    int steps = 0;
};

namespace {

// The fit z = a3·y³ + a2·y² by its 2 × 2 normal equations, solved by LU with
// partial pivoting in single precision. False below 2 points, when the
// factorisation or the solve reports a non-zero info, or when the solution
// is not finite (the normal equations of nearly coincident y are so badly
// conditioned that a pivot can underflow without being exactly zero).
bool FitCubicWithoutLinearTerm(const std::vector<CORVAPt>& points, float& curvature)
{
    if (points.size() < 2)
        return false;
    float s6 = 0.0f, s5 = 0.0f, s4 = 0.0f, s3z = 0.0f, s2z = 0.0f;
    // Setting the derivatives of the squared error to zero gives s6·a3 + s5·a2 = s3z and s5·a3 +
    // s4·a2 = s2z. Constant and linear terms are left out because the local frame has its origin
    // at the start point and its y axis along the tangent.
    for (const CORVAPt& p : points) {
        const float y2 = p.y * p.y;
        const float y3 = y2 * p.y;
        s6 += y3 * y3;
        s5 += y3 * y2;
        s4 += y2 * y2;
        s3z += y3 * p.z;
        s2z += y2 * p.z;
    }
    const int two = 2, one = 1;
    float A[4] = {s6, s5, s5, s4};   // column order
    float b[2] = {s3z, s2z};
    int ipiv[2] = {0, 0};
    int info = 0;
    sgetrf_(&two, &two, A, &two, ipiv, &info);
    if (info != 0)
        return false;
    // The trailing 1 is the length of the string "N", which Fortran compilers expect as an extra
    // argument by value at the end.
    sgetrs_("N", &two, &one, A, &two, ipiv, b, &two, &info, 1);
    if (info != 0)
        return false;
    // The second derivative of the fit at y = 0 is 2·a2; the minus sign makes a surface that falls
    // away from its normal positive. On a sphere of radius 5 with outward normals the section is
    // close to z = -y² / 10, so a2 = -0.1 and the curvature is 0.2 = 1 / 5.
    const float kappa = -2.0f * b[1];
    if (!std::isfinite(kappa))
        return false;
    // One nearly degenerate fit could otherwise outweigh all other sections in the mean of the
    // vertex.
    curvature = std::clamp(kappa, -CORVACurvatures::MaxSectionCurvature, CORVACurvatures::MaxSectionCurvature);
    return true;
}

}   // namespace

CORVACurvatures::CORVACurvatures() {}

CORVACurvatures::~CORVACurvatures() {}

// ---- section start and trace ---------------------------------------------------------------

int CORVACurvatures::FindSectionStart(CObjTriMesh& mesh, int vertex, float* startPoint, int& startTriangle)
{
    // Returns -1 for an index out of range and for a vertex without triangles. The start triangle
    // is the first one in the vertex's list, and the start point lies on the line from the vertex
    // to that triangle's centre.
    if (vertex < 0 || vertex >= mesh.GetNumPoints())
        return -1;
    mesh.EnsureMeshEdges();
    CORVAMeshTri* const* tris = nullptr;
    if (mesh.GetMeshEdges()->GetVertexTriangleList(vertex, tris) == 0)
        return -1;
    startTriangle = mesh.GetTriangleIndex(tris[0]);
    const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(vertex)];
    const float a = mesh.GetAverageEdgeLength();
    float g[3];
    mesh.GetTriangleCenter(startTriangle, g);
    // The start point is moved off the vertex because a plane through the vertex itself would give
    // that corner a signed distance of 0, which TraceSection rejects. The fraction is a hundredth
    // of the average edge length: with edges of 0.5 the point lies 0.5 percent of the way to the
    // centre.
    const float f = 0.01f * a;
    startPoint[0] = v.x + f * (g[0] - v.x);
    startPoint[1] = v.y + f * (g[1] - v.y);
    startPoint[2] = v.z + f * (g[2] - v.z);
    return 0;
}

// Walks through one triangle, entering by the edge (p, q) and leaving by one of the other two.
// Returns 1 when a crossing was added and the walk goes on, 0 when the next crossing lies beyond
// the length, and -1 when the section cannot be continued.
int CORVACurvatures::StepSection(CObjTriMesh& mesh, SectionWalk& walk, const float* S, const float* c,
                                 float squaredLength, std::vector<float>& points)
{
    // The previous step left the mesh over a border. A section has to reach its length on both
    // sides, so this counts as a failure and not as a short section.
    if (walk.triangle < 0)
        return -1;
    // A section around a closed part that is smaller than the length comes back to its start
    // without leaving the radius; the limit on the steps ends that loop.
    if (walk.steps > MaxSectionSteps)
        return -1;
    ++walk.steps;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(walk.triangle)];
    // The neighbour must contain the edge it was entered by; if it does not, the third corner
    // below would be meaningless.
    if (tri.CornerSlot(walk.p) < 0 || tri.CornerSlot(walk.q) < 0)
        return -1;
    int32_t D = -1;
    for (int k = 0; k < 3 && D < 0; ++k)
        if (tri.Corner(k) != walk.p && tri.Corner(k) != walk.q)
            D = tri.Corner(k);
    if (D < 0)
        return -1;
    const std::vector<CORVAPt>& pts = mesh.m_vPoints;
    const CORVAPt& pD = pts[static_cast<size_t>(D)];
    const float dD = SignedDistance(pD, S, c);
    // With the corner on the plane the section runs through a vertex, and the signs no longer tell
    // which edge it leaves by.
    if (dD == 0.0f)
        return -1;
    // As dp and dq differ in sign, dD opposes exactly one of them. For dp = 1, dq = -2 and dD =
    // 0.5 the exit lies between D and q, at 0.5 / 2.5 = 0.2 of the way from D, and D takes the
    // place of p. The crossing is computed before the replacement, which overwrites the old end.
    const bool leavesP = walk.dp * dD < 0.0f;
    const bool leavesQ = walk.dq * dD < 0.0f;
    float point[3];
    if (leavesP && !leavesQ) {
        Crossing(pD, pts[static_cast<size_t>(walk.p)], dD, walk.dp, point);
        walk.q = D;
        walk.dq = dD;
    } else if (leavesQ && !leavesP) {
        Crossing(pD, pts[static_cast<size_t>(walk.q)], dD, walk.dq, point);
        walk.p = D;
        walk.dp = dD;
    } else {
        return -1;
    }
    // Measured straight from S and not along the section. The crossing beyond the length is
    // dropped, so the polyline ends at the last one inside.
    if (SquaredDistanceTo(point, S) > squaredLength)
        return 0;
    points.insert(points.end(), point, point + 3);
    // The walk now holds the exit edge, so its slot in this triangle leads to the triangle on the
    // other side, or to -1 at a border.
    const int slot = EdgeSlot(tri, walk.p, walk.q);
    walk.triangle = mesh.GetMeshEdges()->GetNeighbourIndex(walk.triangle, slot);
    return 1;
}

// For single calls; the loops use the other overload and keep the two buffers from one section to
// the next.
int CORVACurvatures::TraceSection(CObjTriMesh& mesh, int startTriangle, const float* S, const float* c,
                                  float squaredLength, CObjPtCloud& polyline)
{
    std::vector<float> dirA, dirB;
    return TraceSection(mesh, startTriangle, S, c, squaredLength, polyline, dirA, dirB);
}

int CORVACurvatures::TraceSection(CObjTriMesh& mesh, int startTriangle, const float* S, const float* c,
                                  float squaredLength, CObjPtCloud& polyline, std::vector<float>& dirA,
                                  std::vector<float>& dirB)
{
    // Emptied before the first check, so that a failed trace leaves no points of an earlier
    // section behind. The polyline is filled only after both directions have succeeded.
    polyline.Clear();
    if (startTriangle < 0 || startTriangle >= mesh.GetNumTriangles())
        return -1;
    mesh.EnsureMeshEdges();
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(startTriangle)];
    const int32_t v[3] = {tri.i0, tri.i1, tri.i2};
    const std::vector<CORVAPt>& pts = mesh.m_vPoints;
    float d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = SignedDistance(pts[static_cast<size_t>(v[k])], S, c);
        // Also ends the trace when c is the zero vector, since then all distances are 0.
        if (d[k] == 0.0f)
            return -1;
    }
    const bool e01 = d[0] * d[1] < 0.0f, e12 = d[1] * d[2] < 0.0f, e02 = d[0] * d[2] < 0.0f;
    // Corner pairs (i, j) and edge slots of the two crossed edges, A first.
    int a0, a1, aSlot, b0, b1, bSlot;
    // A plane that separates the corners leaves one of them alone on its side and crosses the two
    // edges meeting there: corner 0 in the first case, corner 1 in the second, corner 2 in the
    // third. Any other pattern, such as three equal signs, means that the plane does not cut the
    // triangle.
    if (e01 && e02 && !e12) {
        a0 = 0, a1 = 1, aSlot = 0, b0 = 0, b1 = 2, bSlot = 2;
    } else if (e01 && e12 && !e02) {
        a0 = 0, a1 = 1, aSlot = 0, b0 = 1, b1 = 2, bSlot = 1;
    } else if (e02 && e12 && !e01) {
        a0 = 0, a1 = 2, aSlot = 2, b0 = 1, b1 = 2, bSlot = 1;
    } else {
        return -1;
    }
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    // Starts with the crossing on the start triangle's own edge, which is stored without a length
    // test, and then steps on from the neighbour behind that edge until a step returns 0 or fails.
    auto walkDirection = [&](int i, int j, int slot, std::vector<float>& points) {
        points.clear();
        float first[3];
        Crossing(pts[static_cast<size_t>(v[i])], pts[static_cast<size_t>(v[j])], d[i], d[j], first);
        points.insert(points.end(), first, first + 3);
        SectionWalk walk;
        walk.triangle = edges.GetNeighbourIndex(startTriangle, slot);
        walk.p = v[i];
        walk.q = v[j];
        walk.dp = d[i];
        walk.dq = d[j];
        for (;;) {
            const int r = StepSection(mesh, walk, S, c, squaredLength, points);
            if (r <= 0)
                return r;
        }
    };
    if (walkDirection(a0, a1, aSlot, dirA) < 0 || walkDirection(b0, b1, bSlot, dirB) < 0)
        return -1;
    polyline.ReservePoints(static_cast<int>((dirA.size() + dirB.size()) / 3));
    CORVAPt p;
    // Direction B is read backwards and A forwards, so that the points run in one line from one
    // end to the other: b0, b1, b2 and a0, a1 become b2, b1, b0, a0, a1. The start point S lies
    // between b0 and a0 and is not stored.
    for (size_t k = dirB.size(); k >= 3; k -= 3) {
        p.x = dirB[k - 3], p.y = dirB[k - 2], p.z = dirB[k - 1];
        polyline.m_vPoints.push_back(p);
    }
    for (size_t k = 0; k < dirA.size(); k += 3) {
        p.x = dirA[k], p.y = dirA[k + 1], p.z = dirA[k + 2];
        polyline.m_vPoints.push_back(p);
    }
    polyline.ComputeBoundingBox();
    return 0;
}

void CORVACurvatures::ResamplePolyline(CObjPtCloud& polyline, CObjPtCloud& output, float spacing)
{
    const std::vector<CORVAPt>& in = polyline.m_vPoints;
    // The output is appended to, not cleared, and must be a different cloud from the input, whose
    // points are still being read while samples are added. An empty input adds nothing.
    if (in.empty())
        return;
    // The open polyline's length, summed as CORVAPtCloudFunc sums it.
    double sum = 0.0;
    for (size_t i = 0; i + 1 < in.size(); ++i)
        sum += orvena::pointcloud::SegmentLength(in[i], in[i + 1]);
    const float length = static_cast<float>(sum);
    // A spacing of zero or less, or one so small that the count would not be
    // a sane number, gives no interior samples: only the last point.
    const float ratio = length / spacing;
    // For a usable count m the output has m points, m - 1 samples and the last input point. A
    // length of 1.1 at spacing 0.2 gives m = 6: samples at 0, 0.2, 0.4, 0.6 and 0.8, then the end
    // at 1.1. The last gap thus lies between one and two spacings.
    int m = 0;
    if (spacing > 0.0f && ratio < 1.0e6f)
        m = static_cast<int>(ratio + 1.0f);
    else if (spacing < 0.0f && ratio > -1.0e6f)
        m = static_cast<int>(ratio + 1.0f);
    const int segments = static_cast<int>(in.size()) - 1;
    int segment = 0;
    float segmentEnd = 0.0f;   // arc length up to the end of `segment`
    float segmentLength = 0.0f;
    auto lengthOf = [&](int s) {
        const CORVAPt& a = in[static_cast<size_t>(s)];
        const CORVAPt& b = in[static_cast<size_t>(s) + 1];
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    if (segments > 0) {
        segmentLength = lengthOf(0);
        segmentEnd = segmentLength;
    }
    CORVAPt q;
    q.nx = q.ny = q.nz = 0.0f;
    q.colour = CORVAPt::DefaultColour;
    q.tag = 0;
    for (int k = 0; k + 2 <= m && segments > 0; ++k) {
        const float at = static_cast<float>(k) * spacing;
        // The sample position only grows, so the search goes on from the current segment and the
        // whole pass stays linear. It stops at the last segment even if rounding puts the sample
        // slightly beyond the end, which keeps the access to the segment's second point in range.
        while (segmentEnd < at && segment < segments - 1) {
            ++segment;
            segmentLength = lengthOf(segment);
            segmentEnd += segmentLength;
        }
        const CORVAPt& a = in[static_cast<size_t>(segment)];
        const CORVAPt& b = in[static_cast<size_t>(segment) + 1];
        const float back = segmentEnd - at;
        // The weight is measured back from the segment's end: with 0.1 left of a segment of 0.4 it
        // is 0.25, a quarter of the way from b to a. A segment of zero length would divide by zero
        // and yields b instead.
        if (segmentLength > 0.0f) {
            const float w = back / segmentLength;
            q.x = b.x + (a.x - b.x) * w;
            q.y = b.y + (a.y - b.y) * w;
            q.z = b.z + (a.z - b.z) * w;
        } else {
            q.x = b.x, q.y = b.y, q.z = b.z;
        }
        output.m_vPoints.push_back(q);
    }
    output.m_vPoints.push_back(in.back());
    output.ComputeBoundingBox();
}

// ---- section estimate -----------------------------------------------------------------------

float CORVACurvatures::FitSectionCurvature(const CObjPtCloud& cloud)
{
    // The points must already be in the local frame, y along the tangent and z along the normal,
    // because the fit ignores x. A failed fit is reported as -1.
    float kappa = 0.0f;
    return FitCubicWithoutLinearTerm(cloud.m_vPoints, kappa) ? kappa : -1.0f;
}

float CORVACurvatures::SectionOpening(const CObjPtCloud& cloud, const float* centre)
{
    if (cloud.GetNumPoints() < 2)
        return -1.0f;
    const CORVAPt& a = cloud.m_vPoints.front();
    const CORVAPt& b = cloud.m_vPoints.back();
    const float P[3] = {a.x, a.y, a.z}, Q[3] = {b.x, b.y, b.z};
    // The angle at the centre between the two ends, turned into a measure of bending: a straight
    // section with its angle of π gives 0, a right angle 0.5, and ends folded onto each other 1.
    return 1.0f - m_pMathCore->AngleAtVertex(P, centre, Q) / kPi;
}

void CORVACurvatures::AddCounters(const int32_t* counters, int sets)
{
    // Adds to the members without any locking, so it has to run after the parallel region, on the
    // thread that owns the object.
    for (int k = 0; k < sets; ++k) {
        const int32_t* c = counters + static_cast<size_t>(k) * kCounters;
        InitError += c[kInit];
        SliceError += c[kSlice];
        Len1Error += c[kLen1];
        Len2Error += c[kLen2];
        CalcError += c[kCalc];
    }
}

// Single-vertex form with its own scratch. Its failures are added to the totals already in the
// counters, which ComputeAllSectionCurvatures sets back to 0 at its start.
int CORVACurvatures::ComputeSectionCurvature(CObjTriMesh& mesh, int vertex, int nSections, float length,
                                             CSectionCurvature& record, int& validSections, CObjPtCloud* bestSection,
                                             float* bestFrame, float* startPoint)
{
    mesh.EnsureMeshEdges();
    SectionScratch scratch;
    int32_t counters[kCounters] = {};
    const int result = ComputeSectionCurvature(mesh, vertex, nSections, length, record, validSections, bestSection,
                                               bestFrame, startPoint, scratch, counters);
    AddCounters(counters, 1);
    return result;
}

// Turns a plane about the vertex normal in nSections steps and fits a curvature to each cut.
// Returns 0 as soon as one section succeeded, so callers that need all of them compare
// validSections with nSections. On -1 the record and the best section are left as they were.
int CORVACurvatures::ComputeSectionCurvature(CObjTriMesh& mesh, int vertex, int nSections, float length,
                                             CSectionCurvature& record, int& validSections, CObjPtCloud* bestSection,
                                             float* bestFrame, float* startPoint, SectionScratch& scratch,
                                             int32_t* counters)
{
    validSections = 0;
    float S[3];
    int startTriangle = -1;
    if (FindSectionStart(mesh, vertex, S, startTriangle) != 0) {
        ++counters[kInit];
        return -1;
    }
    if (startPoint)
        std::memcpy(startPoint, S, sizeof S);
    const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(vertex)];
    const float n[3] = {v.nx, v.ny, v.nz};
    float t[3] = {1.0f, 0.0f, 0.0f};
    // A vertex without a normal keeps t: its planes have no normal, so every
    // trace fails.
    m_pMathCore->ComputePerpendicularVector(n, t);
    if (nSections < 1)
        return -1;
    float R[9], shift[3];
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // Half a turn covers all directions, because a plane turned by 180 degrees is the same plane
    // again: 4 sections stand 45 degrees apart and 72 stand 2.5 degrees apart.
    m_pMathCore->ComputeRotationAboutAxis(zero, n, static_cast<float>(std::numbers::pi / nSections), R, shift);

    const bool wantBest = bestSection != nullptr;
    if (wantBest) {
        scratch.bestPositive.Clear();
        scratch.bestNegative.Clear();
        std::fill(std::begin(scratch.framePositive), std::end(scratch.framePositive), 0.0f);
        std::fill(std::begin(scratch.frameNegative), std::end(scratch.frameNegative), 0.0f);
    }
    const float squaredLength = length * length;
    const float half = 0.5f * length;
    const float squaredHalf = half * half;
    float sum = 0.0f;
    // The starting values carry the wrong sign on purpose and mean that no section of that kind
    // was found: -1 for the positive extremes, 1 for the others. They reach the record unchanged
    // if nothing replaces them.
    float maxPositive = -1.0f, minPositive = -1.0f, minNegative = 1.0f, maxNegative = 1.0f;
    for (int i = 0; i < nSections; ++i) {
        float c[3];
        // c is perpendicular to the tangent and the vertex normal, so the section plane contains
        // both.
        m_pMathCore->CrossProduct(t, n, c);
        // Wrapped in a function that is called at once, so that a failed section can leave early
        // by return and the tangent is still turned for the next one.
        [&] {
            CObjPtCloud& polyline = scratch.polyline;
            if (TraceSection(mesh, startTriangle, S, c, squaredLength, polyline, scratch.dirA, scratch.dirB) != 0) {
                ++counters[kSlice];
                return;
            }
            const CORVAPt& first = polyline.m_vPoints.front();
            const CORVAPt& last = polyline.m_vPoints.back();
            const float f[3] = {first.x, first.y, first.z}, l[3] = {last.x, last.y, last.z};
            // The trace stops at the last crossing inside the length, which on large triangles may
            // lie close to S. Both ends must be at least half the length away, 0.4 for a length of
            // 0.8; otherwise the fit would rest mostly on one side. The two ends have separate
            // counters.
            if (SquaredDistanceTo(f, S) < squaredHalf) {
                ++counters[kLen1];
                return;
            }
            if (SquaredDistanceTo(l, S) < squaredHalf) {
                ++counters[kLen2];
                return;
            }
            // Columns c, t, n: p -> Rᵀ·(p - S) gives (c·(p - S), t·(p - S), n·(p - S)).
            const float frame[9] = {c[0], t[0], n[0], c[1], t[1], n[1], c[2], t[2], n[2]};
            scratch.cloudFunc.TransformCloudInverse(polyline, polyline, frame, S);
            CObjPtCloud& resampled = scratch.resampled;
            resampled.Clear();
            // Even spacing keeps small triangles from outweighing large ones in the fit. For a
            // length of 0.8 the spacing is 0.2, and a section 1.5 long gives 8 points.
            ResamplePolyline(polyline, resampled, length / 4.0f);
            float kappa = 0.0f;
            if (resampled.GetNumPoints() < 2 || !FitCubicWithoutLinearTerm(resampled.m_vPoints, kappa)) {
                ++counters[kCalc];
                return;
            }
            sum += kappa;
            ++validSections;
            // A curvature of exactly 0 goes with the negative ones. In both branches the first
            // test is true as long as the starting value is in place, so the first section sets
            // both extremes.
            if (kappa > 0.0f) {
                if (minPositive < 0.0f || minPositive > kappa)
                    minPositive = kappa;
                if (maxPositive < 0.0f || maxPositive < kappa) {
                    maxPositive = kappa;
                    if (wantBest) {
                        scratch.bestPositive = resampled;
                        std::memcpy(scratch.framePositive, frame, sizeof frame);
                    }
                }
            } else {
                if (maxNegative > 0.0f || maxNegative < kappa)
                    maxNegative = kappa;
                if (minNegative > 0.0f || minNegative > kappa) {
                    minNegative = kappa;
                    if (wantBest) {
                        scratch.bestNegative = resampled;
                        std::memcpy(scratch.frameNegative, frame, sizeof frame);
                    }
                }
            }
        }();
        // The tangent is turned on from its last position and stays in the plane perpendicular to
        // the normal. The turn after the last section is left out because nothing would use it.
        if (i + 1 < nSections)
            m_pMathCore->TransformPoint(t, t, R, zero);
    }
    if (validSections == 0)
        return -1;
    record.mean = sum / static_cast<float>(validSections);
    record.maxPositive = maxPositive;
    record.minNegative = minNegative;
    record.minPositive = minPositive;
    record.maxNegative = maxNegative;
    if (wantBest) {
        // The sign of the mean decides whether the section with the strongest positive or the
        // strongest negative curvature is handed out, and the frame has to come from the same one.
        // If all curvatures are 0, the positive copy is empty; PreciseFeaturePoint turns that away
        // by its point count.
        const bool positive = record.mean >= 0.0f;
        *bestSection = positive ? scratch.bestPositive : scratch.bestNegative;
        if (bestFrame)
            std::memcpy(bestFrame, positive ? scratch.framePositive : scratch.frameNegative, 9 * sizeof(float));
    }
    return 0;
}

int CORVACurvatures::ComputeAllSectionCurvatures(CObjTriMesh& mesh, int nSections, float length,
                                                 std::vector<CSectionCurvature>& records)
{
    // Must happen before the threads start: building the edges on demand inside the loop would
    // have several threads changing the mesh at once.
    mesh.EnsureMeshEdges();
    // Filled here once, so that the threads only read the cached value.
    mesh.GetAverageEdgeLength();
    const int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const int count = mesh.GetNumPoints();
    records.assign(static_cast<size_t>(count), CSectionCurvature{});
    InitError = SliceError = Len1Error = Len2Error = CalcError = 0;

    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), kSectionGrain);
    // One block of counters per thread, so that counting needs no locks; the blocks are added up
    // after the loop.
    std::vector<int32_t> counters(static_cast<size_t>(threads) * kCounters, 0);
    std::vector<int> invalid(static_cast<size_t>(threads), 0);
    LoopProgress progress(m_pApp);
#pragma omp parallel num_threads(threads)
    {
        const int thread = omp_get_thread_num();
        // The runtime may supply fewer threads than requested. Dividing by the number really
        // running keeps vertices from being left out.
        const int used = omp_get_num_threads();
        int begin = 0, end = 0;
        Share(count, used, thread, begin, end);
        SectionScratch scratch;
        int32_t* mine = counters.data() + static_cast<size_t>(thread) * kCounters;
        for (int i = begin; i < end; ++i) {
            if (thread == 0)
                progress.At(i, end);
            CSectionCurvature& record = records[static_cast<size_t>(i)];
            int validSections = 0;
            const int result = ComputeSectionCurvature(mesh, i, nSections, length, record, validSections, nullptr,
                                                       nullptr, nullptr, scratch, mine);
            // Stricter than the return value: one failed section of 72 makes the record invalid,
            // although its mean and extremes have been filled from the others.
            record.valid = result == 0 && validSections == nSections ? 1 : 0;
            if (!record.valid)
                ++invalid[static_cast<size_t>(thread)];
        }
    }
    AddCounters(counters.data(), threads);
    int invalidCount = 0;
    for (int k = 0; k < threads; ++k)
        invalidCount += invalid[static_cast<size_t>(k)];
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Invalid curvatures: %d of %d\n", invalidCount, count);
        m_pMonitor->LogFormat("InitError: %d\nSliceError: %d\nLen1Error: %d\nLen2Error: %d\nCalcError: %d\n", InitError,
                              SliceError, Len1Error, Len2Error, CalcError);
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Calculating Curvatures");
    return 0;
}

// ---- normal-variation estimate --------------------------------------------------------------

int CORVACurvatures::ComputeVertexCurvatures(CObjTriMesh& mesh, std::vector<float>& values, float maxValue,
                                             float radius)
{
    // A negative radius selects the vertices joined by an edge; any other value selects a search
    // by distance, for which the points are copied to a cloud that carries the grid.
    const bool oneRing = radius < 0.0f;
    CObjPtCloud cloud;
    CORVACloudGrid* grid = nullptr;
    if (oneRing) {
        mesh.EnsureMeshEdges();
    } else {
        CORVAEditFunc().CopyMeshPointsToCloud(mesh, cloud);
        // Built before the parallel loop and only searched inside it. The neighbours found point
        // into the local cloud, which therefore has to live until the end of the method.
        grid = cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance());
    }
    const int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const int count = mesh.GetNumPoints();
    values.assign(static_cast<size_t>(count), 0.0f);
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();

    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), kVariationGrain);
    LoopProgress progress(m_pApp);
#pragma omp parallel num_threads(threads)
    {
        const int thread = omp_get_thread_num();
        int begin = 0, end = 0;
        Share(count, omp_get_num_threads(), thread, begin, end);
        std::vector<CORVAPt*> neighbours;
        CCalcFitPlane planeFit;
        for (int i = begin; i < end; ++i) {
            if (thread == 0)
                progress.At(i, end);
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
            if (oneRing) {
                OneRing(mesh, *edges, i, neighbours);
            } else {
                neighbours.clear();
                if (grid)
                    grid->GetPointsInRadius(p.x, p.y, p.z, neighbours, radius);
            }
            float D = 0.0f, N = 0.0f;
            int k = 0;
            for (const CORVAPt* q : neighbours) {
                const float dx = p.x - q->x, dy = p.y - q->y, dz = p.z - q->z;
                const float d2 = dx * dx + dy * dy + dz * dz;
                // Leaves out the vertex itself, which the radius search finds as its own copy, and
                // other points at the same place, which would raise the count k without adding a
                // distance.
                if (d2 == 0.0f)
                    continue;
                const float ex = p.nx - q->nx, ey = p.ny - q->ny, ez = p.nz - q->nz;
                D += d2;
                // std::max returns its first argument when the comparison fails, so a NaN normal
                // adds 0 here and does not spoil the sum.
                N += std::max(0.0f, ex * ex + ey * ey + ez * ez);
                ++k;
            }
            // With fewer than three distinct neighbours the value stays at the 0 set before the
            // loop.
            if (k < 3 || D == 0.0f)
                continue;
            // On a sphere of radius R unit normals differ by distance / R, so the root of N / D is
            // 1 / R. With R = 5 and 6 neighbours the value is 0.2 / 6, about 0.033. It depends on
            // the number of neighbours and is not comparable with the section curvatures.
            float value = std::sqrt(N / D) / static_cast<float>(k);
            // Written as a negated comparison so that a NaN is also replaced by the maximum. A
            // maxValue of 0 or less switches the limit off.
            if (maxValue > 0.0f && !(value < maxValue))
                value = maxValue;
            // Supplies the sign: a vertex that stands out from its neighbours along its normal
            // counts as convex and keeps a positive value, one that lies below their plane gets a
            // negative one.
            int side = PlaneSide(neighbours, p);
            if (side == 0) {
                // Without a plane (the decomposition failed) the value keeps
                // its positive sign: u = n_p and o = p put p on the plane.
                float o[3] = {p.x, p.y, p.z};
                float u[3] = {p.nx, p.ny, p.nz};
                planeFit.FitPlaneToPointList(neighbours, o, u);
                const float np[3] = {p.nx, p.ny, p.nz};
                if (Dot3(u, np) < 0.0f)
                    u[0] = -u[0], u[1] = -u[1], u[2] = -u[2];
                const float P[3] = {p.x, p.y, p.z};
                side = m_pMathCore->SignedDistancePointPlane(P, o, u) < 0.0f ? -1 : 1;
            }
            values[static_cast<size_t>(i)] = side < 0 ? -value : value;
        }
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Calculating Curvatures");
    return 0;
}

// ---- helpers offered to other tools ---------------------------------------------------------

int CORVACurvatures::GetDominantCurvatures(CObjTriMesh& mesh, std::vector<float>& values, int nSections, float length)
{
    std::vector<CSectionCurvature> records;
    ComputeAllSectionCurvatures(mesh, nSections, length, records);
    values.assign(static_cast<size_t>(mesh.GetNumPoints()), 0.0f);
    // Takes the strongest curvature of the kind that prevails: 0.3, 0.1, -0.1 and 0.1 have the
    // mean 0.1, and the vertex gets 0.3. Vertices without a full set of sections keep 0.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].valid)
            values[i] = records[i].mean >= 0.0f ? records[i].maxPositive : records[i].minNegative;
    return 0;
}

// Takes the largest angle between the normals of two triangles at a vertex as the fold there. All
// pairs are compared, not just neighbouring triangles, so the cost grows with the square of the
// number of triangles at the vertex.
int CORVACurvatures::ComputeFoldAngles(CObjTriMesh& mesh, std::vector<float>& values, float factor)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    const int count = mesh.GetNumPoints();
    values.assign(static_cast<size_t>(count), 0.0f);
    for (int v = 0; v < count; ++v) {
        CORVAMeshTri* const* tris = nullptr;
        const int n = edges.GetVertexTriangleList(v, tris);
        float largest = 0.0f;
        for (int a = 0; a < n; ++a) {
            const float na[3] = {tris[a]->nx, tris[a]->ny, tris[a]->nz};
            for (int b = a + 1; b < n; ++b) {
                const float nb[3] = {tris[b]->nx, tris[b]->ny, tris[b]->nz};
                largest = std::max(largest, m_pMathCore->AngleBetweenVectors(na, nb));
            }
        }
        // Folds below 45 degrees count as flat, so that slight roughness does not show.
        if (largest < kPi / 4.0f)
            largest = 0.0f;
        // Maps the angle to -1 to 0: a flat vertex gives -1, a fold of 90 degrees gives -0.5 and
        // one of 180 degrees gives 0. A vertex without triangles also ends at -1. A factor of 0 or
        // less leaves the value unscaled.
        float value = (largest - kPi) / kPi;
        if (factor > 0.0f)
            value *= factor;
        values[static_cast<size_t>(v)] = value;
    }
    return 0;
}

// Replaces values by their rank so that the levels are about equally filled, with positive and
// negative values ranked apart. For 4 levels and the values 1 to 8 the thresholds are 1, 3, 5 and
// 7: 1 becomes 0.25, 3 becomes 0.5 and 8 becomes 1. Zeros stay 0.
void CORVACurvatures::EqualizeValues(std::vector<float>& values, int levels)
{
    std::vector<float> positives, magnitudes;
    for (float v : values) {
        if (v > 0.0f)
            positives.push_back(v);
        else if (v < 0.0f)
            magnitudes.push_back(-v);
    }
    auto thresholds = [levels](std::vector<float>& sorted) {
        std::sort(sorted.begin(), sorted.end());
        std::vector<float> t;
        // Without thresholds the lookup below returns 1, so for fewer than one level the positive
        // values become 1 and the negative ones -1.
        if (sorted.empty() || levels < 1)
            return t;
        const int64_t count = static_cast<int64_t>(sorted.size());
        for (int k = 0; k < levels; ++k)
            t.push_back(sorted[static_cast<size_t>(int64_t{k} * count / levels)]);
        return t;
    };
    const std::vector<float> up = thresholds(positives);
    const std::vector<float> down = thresholds(magnitudes);
    auto level = [levels](const std::vector<float>& t, float magnitude) {
        // The lowest threshold is the smallest magnitude itself, so no value of the list falls
        // below it and the results start at 1 / levels.
        for (size_t k = 0; k < t.size(); ++k)
            if (magnitude < t[k])
                return static_cast<float>(k) / static_cast<float>(levels);
        return 1.0f;
    };
    for (float& v : values) {
        if (v > 0.0f)
            v = level(up, v);
        else if (v < 0.0f)
            v = -level(down, -v);
    }
}

// Scales the z coordinates to 0 to 1: between 2 and 6 a height of 3 becomes 0.25. A mesh of a
// single height has no range to divide by and gets 0 everywhere; one without points gives -1 and
// an empty list.
int CORVACurvatures::NormalizeHeights(const CObjTriMesh& mesh, std::vector<float>& values)
{
    values.clear();
    if (mesh.m_vPoints.empty())
        return -1;
    float zMin = mesh.m_vPoints.front().z, zMax = zMin;
    for (const CORVAPt& p : mesh.m_vPoints) {
        zMin = std::min(zMin, p.z);
        zMax = std::max(zMax, p.z);
    }
    values.reserve(mesh.m_vPoints.size());
    const double range = static_cast<double>(zMax) - static_cast<double>(zMin);
    for (const CORVAPt& p : mesh.m_vPoints)
        values.push_back(range > 0.0 ? static_cast<float>((static_cast<double>(p.z) - zMin) * 1.0 / range) : 0.0f);
    return 0;
}

// ---- commands ------------------------------------------------------------------------------

namespace {

CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    // The kind is checked before the cast, and an empty selection, a null entry or another kind of
    // object gives null, on which the commands do nothing. Only the first selected object is
    // looked at.
    if (selection.empty() || !selection.front() || selection.front()->GetKind() != kindTriMesh)
        return nullptr;
    return dynamic_cast<CObjTriMesh*>(selection.front());
}

}   // namespace

void CORVACurvatures::PlotCurvature(const std::vector<CORVAObject*>& selection)
{
    CSpiderCurvatureDlg dialog;
    dialog.Preset();
    CObjTriMesh* mesh = FirstMesh(selection);
    if (!mesh || !dialog.DoModal())
        return;
    // The braces below end the status text as soon as the calculation is done, before the result
    // window is created.
    std::vector<CSectionCurvature> records;
    {
        ScopedStatusText status(m_pApp, "Calculating curvature...");
        ComputeAllSectionCurvatures(*mesh, dialog.m_nSections, dialog.m_fLength, records);
    }
    auto* plot = new CCurvaturePlotDlg;
    plot->SetObjectList({mesh});
    plot->SetCurvatures(records);
    plot->Create(CCurvaturePlotDlg::IDD);
    plot->ShowWindow();
}

// Shows the height of the vertices scaled to 0 to 1; no curvature is calculated on this path.
void CORVACurvatures::ShowVertexHeights(const std::vector<CORVAObject*>& selection)
{
    CObjTriMesh* mesh = FirstMesh(selection);
    if (!mesh)
        return;
    std::vector<float> values;
    int result = -1;
    {
        ScopedStatusText status(m_pApp, "Calculating curvature...");
        result = NormalizeHeights(*mesh, values);
    }
    if (result != 0)
        return;
    auto* display = new CDisplayConfValDlg;
    display->SetObjectList({mesh});
    display->Title = "Curvature Plot";
    display->HideOthers = true;
    display->SetValues(values);
    display->Create(CDisplayConfValDlg::IDD);
}

// ---- feature points ---------------------------------------------------------------------------

void CORVACurvatures::SampleVertices(CObjTriMesh& mesh, CObjPtCloud& samples, float fraction)
{
    // Overwrites the tags of all triangles with their own indices. The samples carry the tag of
    // the triangle they were drawn from, which is how the loop below finds its corners.
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    for (size_t t = 0; t < triangles.size(); ++t)
        triangles[t].tag = static_cast<int32_t>(t);
    // Samples already in the cloud stay untouched: the requested total includes them, and the
    // conversion of the tags starts behind them.
    const int first = samples.GetNumPoints();
    const int count = static_cast<int>(static_cast<float>(mesh.GetNumPoints()) * fraction);
    CORVAMeshFunc().SampleSurfaceRandom(mesh, samples, first + count);
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    for (size_t i = static_cast<size_t>(first); i < samples.m_vPoints.size(); ++i) {
        CORVAPt& s = samples.m_vPoints[i];
        const CORVAMeshTri& t = triangles[static_cast<size_t>(s.tag)];
        const int32_t corners[3] = {t.i0, t.i1, t.i2};
        int32_t nearest = corners[0];
        float best = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const CORVAPt& v = points[static_cast<size_t>(corners[c])];
            const float d = (v.x - s.x) * (v.x - s.x) + (v.y - s.y) * (v.y - s.y) + (v.z - s.z) * (v.z - s.z);
            // Moves the sample's reference from its triangle to the nearest corner; on equal
            // distances the earlier corner stays. Several samples may end up naming the same
            // vertex.
            if (c == 0 || d < best) {
                best = d;
                nearest = corners[c];
            }
        }
        s.tag = nearest;
    }
}

// Single-point form: fills the cached edges, average edge length and box, obtains the grid for the
// ray test and passes everything to the overload that the parallel loop calls directly.
int CORVACurvatures::PreciseFeaturePoint(CObjTriMesh& mesh, CORVAPt& point, int vertex, int nSections, float length,
                                         float* direction, float* planeNormal, float& meanCurvature)
{
    mesh.EnsureMeshEdges();
    mesh.GetAverageEdgeLength();
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    if (grid == nullptr)
        return -1;
    SectionScratch scratch;
    int32_t counters[kCounters] = {};
    const int result = PreciseFeaturePoint(mesh, *grid, point, vertex, nSections, length, direction, planeNormal,
                                           meanCurvature, scratch, counters);
    AddCounters(counters, 1);
    return result;
}

// The best section Q0 … Qm lies in its local frame (x across the section
// plane, y along the tangent, z along the vertex normal). Of its segment
// directions e_j the pair j < k with the smallest angle between -e_j and e_k
// bends most sharply against each other; the lines through Q_j along e_j
// and through Q_k along -e_k meet at the fold's apex, and (e_j - e_k) / 2 is
// its bisector (out of the material at a ridge, into it at a groove).
int CORVACurvatures::PreciseFeaturePoint(CObjTriMesh& mesh, const CORVAMeshGrid& grid, CORVAPt& point, int vertex,
                                         int nSections, float length, float* direction, float* planeNormal,
                                         float& meanCurvature, SectionScratch& scratch, int32_t* counters)
{
    CSectionCurvature record;
    int validSections = 0;
    CObjPtCloud& best = scratch.bestSection;
    float frame[9] = {};
    float S[3] = {};
    // Some of the sections may have failed; one valid section is enough here, since only the best
    // one is examined further.
    if (ComputeSectionCurvature(mesh, vertex, nSections, length, record, validSections, &best, frame, S, scratch,
                                counters) != 0)
        return -1;
    const std::vector<CORVAPt>& Q = best.m_vPoints;
    // A fold needs two segments, hence three points.
    if (Q.size() < 3)
        return -1;
    const size_t segments = Q.size() - 1;
    std::vector<float>& e = scratch.segmentDirections;
    e.resize(3 * segments);
    for (size_t j = 0; j < segments; ++j) {
        float* d = &e[3 * j];
        d[0] = Q[j + 1].x - Q[j].x;
        d[1] = Q[j + 1].y - Q[j].y;
        d[2] = Q[j + 1].z - Q[j].z;
        m_pMathCore->Normalize(d[0], d[1], d[2]);
    }
    float smallest = 2.0f * kPi;
    size_t J = 0, K = 0;
    for (size_t j = 0; j < segments; ++j) {
        // Reversing the first direction makes both flanks point away from the fold. On a straight
        // section the angle is 180 degrees; for a roof with the directions (0.7, 0.7) and (0.7,
        // -0.7) in y and z it is 90. All pairs are tried, because a segment may cut across the
        // fold between the two flanks.
        const float back[3] = {-e[3 * j], -e[3 * j + 1], -e[3 * j + 2]};
        for (size_t k = j + 1; k < segments; ++k) {
            const float angle = m_pMathCore->AngleBetweenVectors(back, &e[3 * k]);
            if (angle < smallest) {
                smallest = angle;
                J = j;
                K = k;
            }
        }
    }
    // K is at least 1 once a pair has been accepted, so 0 means that no angle passed the
    // comparison.
    if (K == 0)
        return -1;
    const float* ej = &e[3 * J];
    const float* ek = &e[3 * K];
    const float P1[2] = {Q[J].y, Q[J].z};
    const float D1[2] = {ej[1], ej[2]};
    const float P2[2] = {Q[K].y, Q[K].z};
    const float D2[2] = {-ek[1], -ek[2]};
    float apex[2];
    m_pMathCore->IntersectLines2D(P1, D1, P2, D2, apex);
    // Parallel flanks have no apex.
    if (!std::isfinite(apex[0]) || !std::isfinite(apex[1]))
        return -1;
    // For the roof above the difference is (0, 1.4), straight up and out of the ridge. In a groove
    // the first flank falls and the second rises, and the bisector points down.
    float by = (ej[1] - ek[1]) / 2.0f;
    float bz = (ej[2] - ek[2]) / 2.0f;
    const float bl = std::sqrt(by * by + bz * bz);
    // Without a bisector there is no direction to look for the mesh in.
    if (!(bl > 0.0f))
        return -1;
    by /= bl;
    bz /= bl;

    CORVAPt local = point;
    local.x = 0.0f;
    local.y = apex[0];
    local.z = apex[1];
    local.nx = 0.0f;
    local.ny = by;
    local.nz = bz;
    CORVAPt refined;
    scratch.cloudFunc.TransformPoint(local, refined, frame, S);
    // Turns a direction from the local frame to the mesh by multiplying with the frame's rows. The
    // start point is not added, unlike for the apex, because directions have no position.
    const auto rotate = [&frame](float x, float y, float z, float* out) {
        out[0] = frame[0] * x + frame[1] * y + frame[2] * z;
        out[1] = frame[3] * x + frame[4] * y + frame[5] * z;
        out[2] = frame[6] * x + frame[7] * y + frame[8] * z;
    };
    float across[3], normal[3];
    // The bisector turned by 90 degrees within the section plane, so it runs across the fold. The
    // next line turns the local x axis, which is the normal of the section plane.
    rotate(0.0f, -bz, by, across);
    rotate(1.0f, 0.0f, 0.0f, normal);

    const float start[3] = {refined.x, refined.y, refined.z};
    // The extended flanks meet off the surface, because the fold itself is rounded or cut short by
    // the samples. The ray goes from the apex against the bisector, back towards the mesh on a
    // ridge as well as in a groove.
    const float down[3] = {-refined.nx, -refined.ny, -refined.nz};
    int triangle = -1;
    float hit[3];
    const float distance = grid.IntersectRay(start, down, triangle, hit, nullptr);
    // A hit farther away than half the section length, 0.4 for a length of 0.8, belongs to another
    // part of the mesh. The negated comparison also rejects a NaN distance.
    if (triangle < 0 || !(distance <= length / 2.0f))
        return -1;
    refined.x = hit[0];
    refined.y = hit[1];
    refined.z = hit[2];
    // Point, direction and plane normal are written only after the last check, so a rejected point
    // leaves the caller's values alone.
    point = refined;
    std::memcpy(direction, across, sizeof across);
    std::memcpy(planeNormal, normal, sizeof normal);
    meanCurvature = record.mean;
    return 0;
}

namespace {

// Samples per thread from which another thread pays for the 4-section
// estimates; the 72-section refinement pays from a few points.
constexpr size_t kSelectionGrain = 64;
constexpr size_t kRefinementGrain = 4;

}   // namespace

// Appends to the four output containers without clearing them. Each accepted point adds one
// feature, three floats to each of the two direction lists and one curvature, so entries match by
// index if the containers were in step before the call.
int CORVACurvatures::FindFeaturePoints(CObjTriMesh& mesh, float samplingRadius, float convexThreshold,
                                       float concaveThreshold, CObjPtCloud& features, std::vector<float>& directions,
                                       std::vector<float>& planeNormals, std::vector<float>& curvatures)
{
    constexpr int kCoarseSections = 4;
    constexpr int kFineSections = 72;
    constexpr float kSectionLength = 0.8f;
    orvena::platform::WaitCursor wait;
    ScopedStatusText status(m_pApp, "Calculating feature points...");
    mesh.EnsureMeshEdges();
    // Filled here once, so that the threads only read the cached value.
    mesh.GetAverageEdgeLength();

    const auto sampleStart = std::chrono::steady_clock::now();
    CObjPtCloud samples;
    SampleVertices(mesh, samples, 0.05f);
    const double sampleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sampleStart).count();
    const int sampleCount = samples.GetNumPoints();
    const int vertexCount = mesh.GetNumPoints();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Sampling: %d/%d = %3.1f%%, %.2f sec\n", sampleCount, vertexCount,
                              vertexCount > 0 ? 100.0 * sampleCount / vertexCount : 0.0, sampleSeconds);

    // The 4-section estimate of every sample's vertex; the candidates are
    // appended afterwards in sample order.
    int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    enum : uint8_t { kConvex = 1, kConcave = 2 };
    // One byte per sample, written only by the thread that owns the index. The two bits are
    // independent: with thresholds of 0.5 and -0.5 a saddle with extremes 0.8 and -0.6 is marked
    // as both convex and concave.
    std::vector<uint8_t> kinds(static_cast<size_t>(sampleCount), 0);
    {
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(sampleCount), kSelectionGrain);
        std::vector<int32_t> counters(static_cast<size_t>(threads) * kCounters, 0);
        LoopProgress progress(m_pApp);
#pragma omp parallel num_threads(threads)
        {
            const int thread = omp_get_thread_num();
            int begin = 0, end = 0;
            Share(sampleCount, omp_get_num_threads(), thread, begin, end);
            SectionScratch scratch;
            int32_t* mine = counters.data() + static_cast<size_t>(thread) * kCounters;
            for (int i = begin; i < end; ++i) {
                if (thread == 0)
                    progress.At(i, end);
                const int v = samples.m_vPoints[static_cast<size_t>(i)].tag;
                CSectionCurvature record;
                int validSections = 0;
                // All four sections must succeed here, since one missing direction could be the
                // one that shows the fold.
                if (ComputeSectionCurvature(mesh, v, kCoarseSections, kSectionLength, record, validSections, nullptr,
                                            nullptr, nullptr, scratch, mine) != 0 ||
                    validSections != kCoarseSections)
                    continue;
                uint8_t kind = 0;
                if (record.maxPositive > convexThreshold)
                    kind |= kConvex;
                if (record.minNegative < concaveThreshold)
                    kind |= kConcave;
                kinds[static_cast<size_t>(i)] = kind;
            }
        }
        AddCounters(counters.data(), threads);
    }
    // Collected by one thread in sample order, so the lists do not depend on how many threads ran.
    CObjPtCloud convex, concave;
    for (int i = 0; i < sampleCount; ++i) {
        const uint8_t kind = kinds[static_cast<size_t>(i)];
        if (kind == 0)
            continue;
        const int v = samples.m_vPoints[static_cast<size_t>(i)].tag;
        CORVAPt copy = mesh.m_vPoints[static_cast<size_t>(v)];
        // The vertex index travels in the tag through the thinning, because the refinement needs
        // the vertex and not just its position.
        copy.tag = v;
        if (kind & kConvex)
            convex.AddPoint(copy);
        if (kind & kConcave)
            concave.AddPoint(copy);
    }
    if (m_pApp)
        m_pApp->SetProgress(0);

    // Space sampling keeps the seeds themselves, their normals and their
    // tags (the vertex indices), which go to the index list.
    CORVAPtCloudFunc cloudFunc;
    // Runs parallel to combined: entry i is the mesh vertex of point i. The tag is then free to
    // tell the kind, 1 for convex and 0 for concave. A vertex of both kinds may occur twice.
    std::vector<int32_t> vertexOf;
    CObjPtCloud combined, concaveSampled;
    convex.ComputeBoundingBox();
    cloudFunc.SpaceSample(convex, combined, samplingRadius, 0, 0);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Convex Points 1: %d of %d\n", combined.GetNumPoints(), convex.GetNumPoints());
    for (CORVAPt& p : combined.m_vPoints) {
        vertexOf.push_back(p.tag);
        p.tag = 1;
    }
    concave.ComputeBoundingBox();
    cloudFunc.SpaceSample(concave, concaveSampled, samplingRadius, 0, 0);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Concave Points 2: %d of %d\n", concaveSampled.GetNumPoints(), concave.GetNumPoints());
    for (CORVAPt& p : concaveSampled.m_vPoints) {
        vertexOf.push_back(p.tag);
        p.tag = 0;
        combined.AddPoint(p);
    }

    if (m_pMonitor) {
        m_pMonitor->StopTimer(slot, "Calculating curvatures");
        slot = m_pMonitor->StartTimer();
    }
    mesh.ComputeBoundingBox();
    // Obtained once before the threads start; they share it for their ray tests.
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    status.Set("Precising feature points...");
    const int combinedCount = combined.GetNumPoints();
    directions.reserve(directions.size() + 3 * static_cast<size_t>(combinedCount));
    planeNormals.reserve(planeNormals.size() + 3 * static_cast<size_t>(combinedCount));
    curvatures.reserve(curvatures.size() + static_cast<size_t>(combinedCount));

    // Every point refined on its own; the accepted ones appended in order.
    struct Refined {
        // Stands for rejected until a thread reports success, so without a grid the loop is
        // skipped and no point is accepted.
        int result = -1;
        float direction[3] = {};
        float planeNormal[3] = {};
        float mean = 0.0f;
    };
    std::vector<Refined> refined(static_cast<size_t>(combinedCount));
    if (grid != nullptr && combinedCount > 0) {
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(combinedCount), kRefinementGrain);
        std::vector<int32_t> counters(static_cast<size_t>(threads) * kCounters, 0);
#pragma omp parallel num_threads(threads)
        {
            const int thread = omp_get_thread_num();
            int begin = 0, end = 0;
            Share(combinedCount, omp_get_num_threads(), thread, begin, end);
            SectionScratch scratch;
            int32_t* mine = counters.data() + static_cast<size_t>(thread) * kCounters;
            for (int i = begin; i < end; ++i) {
                Refined& r = refined[static_cast<size_t>(i)];
                // Changes the point in combined as well as the result record. Both belong to index
                // i, which lies in the share of a single thread.
                r.result = PreciseFeaturePoint(mesh, *grid, combined.m_vPoints[static_cast<size_t>(i)],
                                               vertexOf[static_cast<size_t>(i)], kFineSections, kSectionLength,
                                               r.direction, r.planeNormal, r.mean, scratch, mine);
            }
        }
        AddCounters(counters.data(), threads);
    }
    int accepted = 0;
    // Appending one after another keeps the outputs in the order of combined, convex points before
    // concave ones.
    for (int i = 0; i < combinedCount; ++i) {
        const Refined& r = refined[static_cast<size_t>(i)];
        if (r.result != 0)
            continue;
        ++accepted;
        features.AddPoint(combined.m_vPoints[static_cast<size_t>(i)]);
        directions.insert(directions.end(), r.direction, r.direction + 3);
        planeNormals.insert(planeNormals.end(), r.planeNormal, r.planeNormal + 3);
        curvatures.push_back(r.mean);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Precised curvature points: %d of %d\n", accepted, combinedCount);
    features.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->StopTimer(slot, "Precising");
    return 0;
}
