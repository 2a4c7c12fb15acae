/*
 * Refines a triangle mesh towards an edge length limit by alternating centroid splits with edge
 * flips, or improves it by flips alone. An edge is coded as 3 * triangle + corner and runs from
 * that corner to the next; m_vTwins gives the code of the same edge in the neighbouring triangle,
 * or -1 at a border. The table must be built before the first split or flip, and both then keep it
 * in step with the mesh. Stamps from one tick counter record changes and settled states, so that
 * later passes can skip triangles and edges whose surroundings stayed the same.
 */
#include "mesh/resolution/CORVARefineMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "mesh/resolution/EdgeCodes.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

// Codes are 32-bit: the triangle count must stay below INT32_MAX / 3.
constexpr int64_t MaxTriangles = (INT32_MAX / 3) - 3;
// The estimate only sizes reservations; beyond this the vectors grow.
constexpr double MaxEstimate = 1 << 24;
// Triangles per thread of the edge tests made when a relaxation pass starts.
constexpr size_t RelaxTestGrain = 8192;

// Callers read y and z behind x, so the three coordinates must stay adjacent in CORVAPt. The
// pointer becomes invalid when m_vPoints is reallocated.
const float* Pos(const CObjTriMesh& mesh, int32_t v) { return &mesh.m_vPoints[v].x; }

float SquaredDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The circumcircle of A, B, C by CORVAMathCore::ComputeCircumcircle's
// operations in its order, in two steps: whether the circle exists (the
// doubled squared length of the plane normal is not at most 0), then its
// centre and radius. The unit normal, which the flip test does not read, is
// left out.
struct Circle {
    // u and v are the sides from A to B and from A to C, n is their cross product and D twice its
    // squared length. InCircle must be given the same A as CircleExists.
    float u[3], v[3], n[3], D;
};

inline bool CircleExists(const float* A, const float* B, const float* C, Circle& c)
{
    orvena::core::Sub3(B, A, c.u);
    orvena::core::Sub3(C, A, c.v);
    orvena::core::Cross3(c.u, c.v, c.n);
    c.D = 2.0f * orvena::core::Dot3(c.n, c.n);
    // Written as a negation, so a NaN passes here; the comparison in InCircle then fails.
    return !(c.D <= 0.0f);
}

// Whether P lies in the circle (on it counts).
inline bool InCircle(const float* A, const Circle& c, const float* P)
{
    const float u2 = orvena::core::Dot3(c.u, c.u), v2 = orvena::core::Dot3(c.v, c.v);
    float vn[3], nu[3];
    orvena::core::Cross3(c.v, c.n, vn);
    orvena::core::Cross3(c.n, c.u, nu);
    float o[3], centre[3];
    // The offset of the centre from A. For A = (0, 0, 0), B = (2, 0, 0) and C = (0, 2, 0), n is
    // (0, 0, 4) and D is 32, and the offset becomes (1, 1, 0).
    for (int i = 0; i < 3; ++i)
        o[i] = (u2 * vn[i] + v2 * nu[i]) / c.D;
    for (int i = 0; i < 3; ++i)
        centre[i] = A[i] + o[i];
    // Squaring a rounded root can differ in the last digits from the dot product itself, so
    // leaving out the root could change the answer for points on the circle.
    const float r = std::sqrt(orvena::core::Dot3(o, o));
    return SquaredDistance(P, centre) <= r * r;
}

// CORVAMathCore::ProjectPointOnPlane's operations.
inline void ProjectOnPlane(const float* P, const float* Q, const float* N, float* foot)
{
    float d3[3];
    orvena::core::Sub3(P, Q, d3);
    // N must have unit length; only then is d the signed distance from the plane.
    const float d = orvena::core::Dot3(d3, N);
    foot[0] = P[0] - d * N[0];
    foot[1] = P[1] - d * N[1];
    foot[2] = P[2] - d * N[2];
}

}   // namespace

int CORVARefineMesh::EstimateTriangleCount(double area, double L, int triangles)
{
    // An equilateral triangle of side L has the area sqrt(3) / 4 * L * L, so this is 1.5 times the
    // number that would cover the area. Area 100 with L = 1 gives 346, where 231 would cover it.
    const double e = 6.0 * area / (std::sqrt(3.0) * L * L);
    // Zero area and NaN both end here.
    if (!(e > 0.0))
        return 0;
    // Each round at most triples the triangles.
    const double reachable = static_cast<double>(triangles) * 59049.0;
    // The minimum is taken as a double, so the value fits an int before the cast. 59049 is 3 to
    // the power 10, ten rounds of tripling: 12 triangles are estimated at 708588 or fewer.
    return static_cast<int>(std::min({e, reachable, MaxEstimate}));
}

int32_t CORVARefineMesh::ComputeTwinCode(const CObjTriMesh& mesh, int32_t code)
{
    return orvena::mesh::ComputeTwinCode(mesh, code);
}

// Appends to m_vTwins, so callers clear it first. Setting the stamps and the tick to 0 drops the
// state of an earlier run; in the settled tables 0 means never settled.
void CORVARefineMesh::BuildTwinTable(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    const int32_t codes = 3 * mesh.GetNumTriangles();
    for (int32_t c = 0; c < codes; ++c)
        m_vTwins.push_back(ComputeTwinCode(mesh, c));
    m_vChangedAt.assign(static_cast<size_t>(mesh.GetNumTriangles()), 0);
    m_vSettledAt.assign(static_cast<size_t>(mesh.GetNumTriangles()), 0);
    m_vEdgeSettledAt.assign(static_cast<size_t>(codes), 0);
    m_nTick = 0;
}

// A neighbour's change after the stamp also unsettles the triangle, because the flip tests of its
// edges read the neighbours' far corners and normals.
bool CORVARefineMesh::IsSettled(int32_t t) const
{
    const uint64_t settled = m_vSettledAt[static_cast<size_t>(t)];
    if (settled == 0 || m_vChangedAt[static_cast<size_t>(t)] > settled)
        return false;
    for (int k = 0; k < 3; ++k) {
        const int32_t d = m_vTwins[3 * static_cast<size_t>(t) + k];
        if (d != -1 && m_vChangedAt[static_cast<size_t>(d / 3)] > settled)
            return false;
    }
    return true;
}

void CORVARefineMesh::GatherVertexFan(int32_t code, std::vector<int32_t>& fan) const
{
    orvena::mesh::GatherVertexFan(m_vTwins, code, fan);
}

// The direction counts: in triangle 7 with corners (4, 9, 2) the edge from 2 to 4 is code 23,
// while 4 to 2 gives -1.
int32_t CORVARefineMesh::FindEdgeCode(int32_t t, int32_t a, int32_t b) const
{
    const CORVAMeshTri& tri = m_pWorkMesh->m_vTriangles[t];
    for (int k = 0; k < 3; ++k)
        if (tri.Corner(k) == a && tri.Corner((k + 1) % 3) == b)
            return 3 * t + k;
    return -1;
}

// Turns j = (i0, i1, i2) into (i0, i1, k) in place and appends T = (i1, i2, k) and T + 1 = (i2,
// i0, k). Each part has one old outer edge as its edge 0. The parts inherit normal and tag; the
// normal still fits, since the centroid lies in the triangle's plane.
void CORVARefineMesh::SplitTriangleAtCentroid(int32_t j)
{
    CObjTriMesh& mesh = *m_pWorkMesh;
    const CORVAMeshTri tri = mesh.m_vTriangles[j];
    // These references must not be used after the push_back below, which may reallocate the
    // points.
    const CORVAPt& A = mesh.m_vPoints[tri.i0];
    const CORVAPt& B = mesh.m_vPoints[tri.i1];
    const CORVAPt& C = mesh.m_vPoints[tri.i2];
    CORVAPt K;
    K.x = (A.x + B.x + C.x) / 3.0f;
    K.y = (A.y + B.y + C.y) / 3.0f;
    K.z = (A.z + B.z + C.z) / 3.0f;
    K.nx = A.nx + B.nx + C.nx;
    K.ny = A.ny + B.ny + C.ny;
    K.nz = A.nz + B.nz + C.nz;
    m_MathCore.Normalize(K.nx, K.ny, K.nz);
    K.colour = SplitPointColour;
    K.tag = -1;
    const int32_t k = mesh.GetNumPoints();
    mesh.m_vPoints.push_back(K);

    const int32_t T = mesh.GetNumTriangles();
    CORVAMeshTri t1 = tri, t2 = tri;
    t1.i0 = tri.i1;
    t1.i1 = tri.i2;
    t1.i2 = k;
    t2.i0 = tri.i2;
    t2.i1 = tri.i0;
    t2.i2 = k;
    mesh.m_vTriangles[j].i2 = k;
    mesh.m_vTriangles.push_back(t1);
    mesh.m_vTriangles.push_back(t2);

    // The old outer twins are read before their entries are overwritten. With j = 4 and T = 10,
    // code 13 (i1 to k) pairs with 32 and code 14 (k to i0) with 34. The six appended entries
    // belong to T, then T + 1.
    const int32_t e0 = m_vTwins[3 * j], e1 = m_vTwins[3 * j + 1], e2 = m_vTwins[3 * j + 2];
    m_vTwins[3 * j + 1] = 3 * T + 2;
    m_vTwins[3 * j + 2] = 3 * T + 4;
    m_vTwins.insert(m_vTwins.end(), {e1, 3 * T + 5, 3 * j + 1, e2, 3 * j + 2, 3 * T + 1});
    if (e0 != -1)
        m_vTwins[e0] = 3 * j;
    if (e1 != -1)
        m_vTwins[e1] = 3 * T;
    if (e2 != -1)
        m_vTwins[e2] = 3 * T + 3;
    m_vChangedAt.resize(m_vChangedAt.size() + 2);
    m_vSettledAt.resize(m_vSettledAt.size() + 2, 0);
    m_vEdgeSettledAt.resize(m_vEdgeSettledAt.size() + 6, 0);
    MarkChanged(j);
    MarkChanged(T);
    MarkChanged(T + 1);

    // The split leaves the three old edges at their full length; only flipping them can remove a
    // long one.
    TryFlipEdge(3 * j);
    TryFlipEdge(3 * T);
    TryFlipEdge(3 * T + 3);
}

// P0 and P1 are the ends of the shared edge, P2 and P3 the corners facing it. All four are
// flattened onto a plane through their mean, square to the summed normals. Ends (0, 0) and (2, 0)
// with facing corners (1, 0.5) and (1, -0.5) give a first circle with centre (1, -0.75) and radius
// 1.25; the fourth point lies 0.25 from that centre, so the edge flips.
bool CORVARefineMesh::CircumcircleFlipTest(const float* P0, const float* P1, const float* P2, const float* P3,
                                           const float* Nt, const float* Nb) const
{
    float n[3] = {Nt[0] + Nb[0], Nt[1] + Nb[1], Nt[2] + Nb[2]};
    m_MathCore.Normalize(n[0], n[1], n[2]);
    float M[3];
    for (int i = 0; i < 3; ++i)
        M[i] = (P0[i] + P1[i] + P2[i] + P3[i]) / 4.0f;
    float Q0[3], Q1[3], Q2[3], Q3[3];
    ProjectOnPlane(P0, M, n, Q0);
    ProjectOnPlane(P1, M, n, Q1);
    ProjectOnPlane(P2, M, n, Q2);
    ProjectOnPlane(P3, M, n, Q3);
    // Both circles must exist; the second one's centre is needed only when
    // Q3 lies outside the first.
    Circle c1, c2;
    // If either triangle flattens to a line it has no circle, and the edge is kept.
    if (!CircleExists(Q0, Q1, Q2, c1) || !CircleExists(Q3, Q1, Q0, c2))
        return false;
    return InCircle(Q0, c1, Q3) || InCircle(Q3, c2, Q2);
}

// Replaces the edge v0-v1 shared by t and b with v2-v3 if the criterion asks for it and neither
// the fan nor the reference mesh forbids it. Both triangles keep their indices but their edges get
// new codes, so codes held by the caller for them are stale once this returns true.
bool CORVARefineMesh::TryFlipEdge(int32_t c)
{
    const int32_t d = m_vTwins[c];
    // A border edge stays one.
    if (d == -1)
        return false;
    CObjTriMesh& mesh = *m_pWorkMesh;
    const int32_t t = c / 3, k = c % 3, b = d / 3, m = d % 3;
    // Kept for the criterion before, and neither triangle has changed since.
    const uint64_t settled = m_vEdgeSettledAt[static_cast<size_t>(c)];
    if (settled != 0 && m_vChangedAt[static_cast<size_t>(t)] < settled &&
        m_vChangedAt[static_cast<size_t>(b)] < settled)
        return false;
    CORVAMeshTri& Tt = mesh.m_vTriangles[t];
    CORVAMeshTri& Tb = mesh.m_vTriangles[b];
    const int32_t v0 = Tt.Corner(k), v1 = Tt.Corner((k + 1) % 3), v2 = Tt.Corner((k + 2) % 3);
    const int32_t v3 = Tb.Corner((m + 2) % 3);
    const float *P0 = Pos(mesh, v0), *P1 = Pos(mesh, v1), *P2 = Pos(mesh, v2), *P3 = Pos(mesh, v3);

    if (m_nFlipCriterion == Circumcircle) {
        bool flip;
        // An answer stored by TestEdgesAtPassStart counts only for the same twin and while neither
        // triangle has changed since; otherwise the test runs on the present corners.
        if (m_bCriterionCached && m_vCriterion[static_cast<size_t>(c)] >= 0 &&
            m_vCriterionTwin[static_cast<size_t>(c)] == d && m_vChangedAt[static_cast<size_t>(t)] <= m_nCriterionTick &&
            m_vChangedAt[static_cast<size_t>(b)] <= m_nCriterionTick) {
            flip = m_vCriterion[static_cast<size_t>(c)] == 1;
        } else {
            const float Nt[3] = {Tt.nx, Tt.ny, Tt.nz}, Nb[3] = {Tb.nx, Tb.ny, Tb.nz};
            flip = CircumcircleFlipTest(P0, P1, P2, P3, Nt, Nb);
        }
        if (!flip) {
            // The tick advances before it is stored, so the stamp lies above those of earlier
            // changes, as the strict comparison at the top needs.
            m_vEdgeSettledAt[static_cast<size_t>(c)] = ++m_nTick;
            return false;
        }
    } else if (m_nFlipCriterion == MinimumAngle) {
        const float before = std::min(m_MathCore.ComputeMinTriangleAngle(P0, P1, P2),
                                      m_MathCore.ComputeMinTriangleAngle(P0, P3, P1));
        const float after = std::min(m_MathCore.ComputeMinTriangleAngle(P0, P3, P2),
                                     m_MathCore.ComputeMinTriangleAngle(P1, P2, P3));
        // The smaller of the two triangles' minimum angles must grow; a tie keeps the edge. Ends
        // (0, 0) and (2, 0) with facing corners (1, 0.5) and (1, -0.5) go from about 26.6 to 53.1
        // degrees, so that edge flips.
        if (!(after > before)) {
            m_vEdgeSettledAt[static_cast<size_t>(c)] = ++m_nTick;
            return false;
        }
    } else {
        return false;
    }

    // A flip onto an edge that exists already would make it non-manifold.
    // This and the reference test read more than the two triangles: an edge
    // kept by them is no reason to settle.
    m_vFan.clear();
    // This code starts at corner v2, so meeting v3 on an edge of the fan means that the two are
    // already joined.
    GatherVertexFan(3 * t + (k + 2) % 3, m_vFan);
    for (const int32_t f : m_vFan) {
        const CORVAMeshTri& F = mesh.m_vTriangles[f / 3];
        if (F.Corner(f % 3) == v3 || F.Corner((f % 3 + 1) % 3) == v3) {
            m_bKeptByCriterion = false;
            return false;
        }
    }

    if (m_pReferenceMesh != nullptr) {
        // Here a point's tag is a corner code in the reference mesh: tag 14 is corner 2 of
        // triangle 4. Points made by a split carry -1 and so skip the test. If the two reference
        // vertices share an edge there, the flip is refused.
        const int32_t g2 = mesh.m_vPoints[v2].tag, g3 = mesh.m_vPoints[v3].tag;
        const int64_t refCodes = 3 * static_cast<int64_t>(m_pReferenceMesh->GetNumTriangles());
        if (g2 >= 0 && g3 >= 0 && g2 < refCodes && g3 < refCodes) {
            const int32_t r2 = m_pReferenceMesh->m_vTriangles[g2 / 3].Corner(g2 % 3);
            const int32_t r3 = m_pReferenceMesh->m_vTriangles[g3 / 3].Corner(g3 % 3);
            int32_t found[2];
            if (m_pReferenceMesh->GetMeshEdges()->GetEdgeTriangles(r2, r3, found) > 0) {
                m_bKeptByCriterion = false;
                return false;
            }
        }
    }

    // The outer twins must be read before the table is rewritten: x lies across v2-v0, w across
    // v1-v2, y across v0-v3 and z across v3-v1. Afterwards t is (v2, v0, v3) and b is (v3, v1,
    // v2), with the new edge as edge 2 of both.
    const int32_t x = m_vTwins[3 * t + (k + 2) % 3], w = m_vTwins[3 * t + (k + 1) % 3];
    const int32_t y = m_vTwins[3 * b + (m + 1) % 3], z = m_vTwins[3 * b + (m + 2) % 3];
    const int32_t tagT = Tt.tag, tagB = Tb.tag;
    float nt[3], nb[3];
    m_MathCore.ComputeTriangleNormal(P2, P0, P3, nt);
    m_MathCore.ComputeTriangleNormal(P3, P1, P2, nb);
    Tt.i0 = v2;
    Tt.i1 = v0;
    Tt.i2 = v3;
    Tt.nx = nt[0];
    Tt.ny = nt[1];
    Tt.nz = nt[2];
    Tt.tag = tagT;
    Tb.i0 = v3;
    Tb.i1 = v1;
    Tb.i2 = v2;
    Tb.nx = nb[0];
    Tb.ny = nb[1];
    Tb.nz = nb[2];
    Tb.tag = tagB;
    m_vTwins[3 * t] = x;
    m_vTwins[3 * t + 1] = y;
    m_vTwins[3 * t + 2] = 3 * b + 2;
    m_vTwins[3 * b] = z;
    m_vTwins[3 * b + 1] = w;
    m_vTwins[3 * b + 2] = 3 * t + 2;
    if (x != -1)
        m_vTwins[x] = 3 * t;
    if (y != -1)
        m_vTwins[y] = 3 * t + 1;
    if (z != -1)
        m_vTwins[z] = 3 * b;
    if (w != -1)
        m_vTwins[w] = 3 * b + 1;
    MarkChanged(t);
    MarkChanged(b);
    // m_vTouchedInPass is sized when a pass starts. Flips made during splitting happen outside a
    // pass, when newer triangles may have no entry in it.
    if (m_bPassRunning) {
        // Both triangles and their neighbours may no longer be settled.
        for (const int32_t f : {t, b})
            m_vTouchedInPass[static_cast<size_t>(f)] = 1;
        for (const int32_t e : {x, y, z, w})
            if (e != -1)
                m_vTouchedInPass[static_cast<size_t>(e / 3)] = 1;
    }
    return true;
}

// Tries the three edges the triangle had on entry and returns the number of flips. The corners are
// copied first because tri refers to the triangle that a flip rewrites.
int CORVARefineMesh::RelaxTriangle(int32_t j)
{
    const CORVAMeshTri& tri = m_pWorkMesh->m_vTriangles[j];
    const int32_t a = tri.i0, b = tri.i1, c = tri.i2;
    int flips = 0;
    // Read before the flip, which overwrites this entry. Flipping a-b leaves c-a in j but moves
    // b-c into the former neighbour, so both edges are looked up again by their ends.
    const int32_t twin1 = m_vTwins[3 * j];
    int32_t bc = 3 * j + 1, ca = 3 * j + 2;
    if (TryFlipEdge(3 * j)) {
        ++flips;
        bc = FindEdgeCode(j, b, c);
        if (bc == -1)
            bc = FindEdgeCode(twin1 / 3, b, c);
        ca = FindEdgeCode(j, c, a);
        if (ca == -1)
            ca = FindEdgeCode(twin1 / 3, c, a);
    }
    if (bc != -1) {
        const int32_t twin2 = m_vTwins[bc];
        if (TryFlipEdge(bc)) {
            ++flips;
            ca = FindEdgeCode(j, c, a);
            if (ca == -1)
                ca = FindEdgeCode(twin2 / 3, c, a);
        }
    }
    if (ca != -1 && TryFlipEdge(ca))
        ++flips;
    return flips;
}

// Makes the circumcircle tests of a pass in parallel. The loop only reads the mesh, and each
// iteration writes just the entries of its own triangle and that triangle's edge codes. The flips
// follow one by one in RunRelaxPasses, where TryFlipEdge takes over the answers that still apply.
void CORVARefineMesh::TestEdgesAtPassStart()
{
    const CObjTriMesh& mesh = *m_pWorkMesh;
    const int32_t n = mesh.GetNumTriangles();
    const size_t codes = 3 * static_cast<size_t>(n);
    m_vCriterion.assign(codes, -1);
    // Old values may remain here: an entry is read only where m_vCriterion is no longer -1.
    m_vCriterionTwin.resize(codes);
    m_nCriterionTick = m_nTick;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), RelaxTestGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t t = 0; t < n; ++t) {
        const bool settled = IsSettled(t);
        m_vSettledAtPassStart[static_cast<size_t>(t)] = settled;
        if (settled)
            continue;
        const CORVAMeshTri& Tt = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t c = 3 * t + k, d = m_vTwins[static_cast<size_t>(c)];
            if (d == -1)
                continue;
            const int32_t b = d / 3, m = d % 3;
            // An edge kept before, whose triangles have not changed since,
            // is kept without its test.
            const uint64_t settled = m_vEdgeSettledAt[static_cast<size_t>(c)];
            if (settled != 0 && m_vChangedAt[static_cast<size_t>(t)] < settled &&
                m_vChangedAt[static_cast<size_t>(b)] < settled)
                continue;
            const CORVAMeshTri& Tb = mesh.m_vTriangles[static_cast<size_t>(b)];
            const float Nt[3] = {Tt.nx, Tt.ny, Tt.nz}, Nb[3] = {Tb.nx, Tb.ny, Tb.nz};
            const bool flip = CircumcircleFlipTest(Pos(mesh, Tt.Corner(k)), Pos(mesh, Tt.Corner((k + 1) % 3)),
                                                   Pos(mesh, Tt.Corner((k + 2) % 3)), Pos(mesh, Tb.Corner((m + 2) % 3)),
                                                   Nt, Nb);
            m_vCriterionTwin[static_cast<size_t>(c)] = d;
            m_vCriterion[static_cast<size_t>(c)] = flip ? 1 : 0;
        }
    }
    m_bCriterionCached = true;
}

void CORVARefineMesh::FindSettledAtPassStart()
{
    const int32_t n = m_pWorkMesh->GetNumTriangles();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), RelaxTestGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t t = 0; t < n; ++t)
        m_vSettledAtPassStart[static_cast<size_t>(t)] = IsSettled(t);
}

// Runs passes over the triangles until one makes no flip, repeats the count of the pass before, or
// the limit is reached. The returned number includes the last pass, even if it flipped nothing.
int CORVARefineMesh::RunRelaxPasses()
{
    int passes = 0, previous = -1;
    while (passes < MaxRelaxPasses) {
        int swaps = 0;
        // Below the grain the pass tests its edges itself.
        m_bCriterionCached = false;
        // Flips rewrite triangles in place, so this count holds for the whole pass.
        const int32_t n = m_pWorkMesh->GetNumTriangles();
        m_vSettledAtPassStart.resize(static_cast<size_t>(n));
        m_vTouchedInPass.assign(static_cast<size_t>(n), 0);
        if (m_nFlipCriterion == Circumcircle &&
            orvena::objects::MeshLoopThreads(static_cast<size_t>(n), RelaxTestGrain) > 1)
            TestEdgesAtPassStart();
        else
            FindSettledAtPassStart();
        m_bPassRunning = true;
        for (int32_t j = 0; j < n; ++j) {
            // A triangle unsettled when the pass started stays so until it is
            // visited; a settled one stays so unless a flip touched it or a
            // neighbour since.
            const size_t jj = static_cast<size_t>(j);
            if (m_vSettledAtPassStart[jj] && (!m_vTouchedInPass[jj] || IsSettled(j)))
                continue;
            m_bKeptByCriterion = true;
            const int flips = RelaxTriangle(j);
            swaps += flips;
            // A refusal because of an existing edge or the reference mesh clears
            // m_bKeptByCriterion. It can depend on triangles that IsSettled does not look at, so
            // such a triangle must be visited again.
            if (flips == 0 && m_bKeptByCriterion)
                m_vSettledAt[static_cast<size_t>(j)] = ++m_nTick;
        }
        m_bCriterionCached = false;
        m_bPassRunning = false;
        if (m_pMonitor)
            m_pMonitor->LogFormat("%d: swaps: %d\n", passes, swaps);
        ++passes;
        // A repeated count ends the loop too: four points on one circle can pass the circle test
        // for either diagonal, so such pairs may flip in pass after pass and the count need not
        // reach 0.
        if (swaps == 0 || swaps == previous)
            break;
        previous = swaps;
    }
    return passes;
}

// Splits triangles with at least two edges above the limit and relaxes the mesh after each round
// that split something. It stops when a round adds nothing or after MaxIterations rounds, so
// single long edges can remain. A limit that is not positive returns -1, with out already a copy
// of in.
int CORVARefineMesh::RefineToEdgeLength(const CObjTriMesh& in, CObjTriMesh& out, float limit, CObjTriMesh* reference)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    out = in;
    m_pWorkMesh = &out;
    m_pReferenceMesh = reference;
    const int trisIn = in.GetNumTriangles(), ptsIn = in.GetNumPoints();

    float area = 0.0f;
    for (const CORVAMeshTri& tri : out.m_vTriangles)
        area += m_MathCore.ComputeTriangleArea(Pos(out, tri.i0), Pos(out, tri.i1), Pos(out, tri.i2));

    // Apart from the check below, L only feeds the estimate; the split test compares with limit
    // itself.
    const float L = 0.789f * limit;
    // NaN counts as not positive: it would compare false everywhere below.
    if (!(L > 0.0f))
        return -1;
    const int E = EstimateTriangleCount(area, L, trisIn);

    m_vTwins.clear();
    m_vTwins.reserve(3 * static_cast<size_t>(E));
    m_vChangedAt.reserve(static_cast<size_t>(E));
    m_vSettledAt.reserve(static_cast<size_t>(E));
    m_vEdgeSettledAt.reserve(3 * static_cast<size_t>(E));
    // Needs the mesh edges, so it comes before they are deleted. From here on splits and flips
    // maintain the twins themselves.
    BuildTwinTable(out);
    out.ReserveTrianglesAndPoints(E, E);
    // The tables and the grid would go stale with the first split.
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    // TryFlipEdge queries the reference's edges without building them, so they must exist before
    // the first split.
    if (reference != nullptr)
        reference->EnsureMeshEdges();

    const float limit2 = limit * limit;
    // Per triangle 1 + the tick at which a round found it not to split (0:
    // not yet). Its test reads only its corners, their fixed positions and
    // whether its edges lie on the border: while the triangle has not
    // changed since, it would not split again.
    std::vector<uint64_t> keptAt;
    keptAt.reserve(static_cast<size_t>(E));
    const auto unchanged = [&](int32_t t) {
        const uint64_t kept = keptAt[static_cast<size_t>(t)];
        return kept != 0 && m_vChangedAt[static_cast<size_t>(t)] < kept;
    };
    int iterations = 0, relaxTotal = 0;
    for (int round = 0; round < MaxIterations; ++round) {
        const int32_t n = out.GetNumTriangles();
        keptAt.resize(static_cast<size_t>(n), 0);
        // A split adds two triangles. Starting from at most 715827879 it ends at 715827881 or
        // fewer, whose highest edge code, 2147483642, still fits in 32 bits. Triangles appended in
        // this round wait for the next one, as n is fixed.
        for (int32_t j = 0; j < n && out.GetNumTriangles() <= MaxTriangles; ++j) {
            if (unchanged(j))
                continue;
            const CORVAMeshTri& tri = out.m_vTriangles[j];
            const float* P[3] = {Pos(out, tri.i0), Pos(out, tri.i1), Pos(out, tri.i2)};
            int longEdges = 0;
            for (int k = 0; k < 3; ++k)
                if (SquaredDistance(P[k], P[(k + 1) % 3]) > limit2)
                    ++longEdges;
            if (longEdges < 2) {
                // At tick 41 this stores 42: stamps up to 41 count as unchanged, while a change
                // stamped 42 or later brings the triangle back to the test. The 1 also keeps the
                // value apart from 0 at tick 0.
                keptAt[static_cast<size_t>(j)] = m_nTick + 1;
                continue;
            }
            bool split = true;
            for (int k = 0; k < 3 && split; ++k) {
                if (m_vTwins[3 * j + k] != -1)
                    continue;
                float t = 0.0f, foot[3];
                const float D = m_MathCore.ProjectPointOnLineThroughPoints(P[(k + 2) % 3], P[k], P[(k + 1) % 3], &t,
                                                                           foot);
                // A border edge cannot flip, and the centroid lies at a third of the height above
                // it, so splitting a flat triangle would leave an even flatter one there. A border
                // edge of length 2 with the opposite corner at 0.8 gives 1 > 0.8 and prevents the
                // split.
                if (0.5f * std::sqrt(SquaredDistance(P[k], P[(k + 1) % 3])) > D)
                    split = false;
            }
            // The split may reallocate triangles and points, so tri and P must not be used after
            // it.
            if (split)
                SplitTriangleAtCentroid(j);
            else
                keptAt[static_cast<size_t>(j)] = m_nTick + 1;
        }
        const int added = out.GetNumTriangles() - n;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Subdivision: Added %d tris\n", added);
        // Leaves before relaxing, so a mesh in which the first round splits nothing keeps its
        // edges as they were.
        if (added == 0)
            break;
        relaxTotal += RunRelaxPasses();
        ++iterations;
    }

    out.ComputeBoundingBox();
    // The average copied from the input no longer fits the refined edges; -1 cannot be taken for a
    // length.
    out.m_fAverageEdgeLength = -1.0f;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Subdivision: %d iterations, relax: %d\n", iterations, relaxTotal);
        m_pMonitor->LogFormat("#tris: %d -> %d, estimated = %d, #pts: %d -> %d\n", trisIn, out.GetNumTriangles(), E,
                              ptsIn, out.GetNumPoints());
        m_pMonitor->StopTimer(timer, "Refine");
    }
    return 0;
}

// Only flips edges, so the points and the number of triangles stay those of the input. With a
// criterion that TryFlipEdge does not handle no edge flips, and the relaxation ends after its
// first pass.
int CORVARefineMesh::RelaxEdges(const CObjTriMesh& in, CObjTriMesh& out, int criterion)
{
    out = in;
    m_pWorkMesh = &out;
    m_nFlipCriterion = criterion;
    m_vTwins.clear();
    m_vTwins.reserve(3 * static_cast<size_t>(in.GetNumTriangles()));
    BuildTwinTable(out);
    RunRelaxPasses();
    // These edges were ensured before the flips and no longer match the triangles.
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    out.m_fAverageEdgeLength = -1.0f;
    out.ComputeBoundingBox();
    return 0;
}
