// The best-quality retriangulation of a vertex ring on the decimator's
// indexed working mesh, quality measured by the smallest interior angle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/RingTriangulation.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::core::ring::Cross;
using orvena::core::ring::Dot;
using orvena::core::ring::SquaredDistanceToSegment;
using orvena::core::ring::Sub;
using V3 = orvena::core::ring::V3;

// Fills the ring around a mesh vertex with triangles chosen by their smallest angle, and hands the
// result back as corner indices without changing the mesh. Each call builds its own search state,
// weighs the ring edges, then lets the shared ring triangulator call back for angles, errors and
// diagonal tests. Errors are cached by ring position during that search. The winning triangulation
// must still pass the distance, edge-sharing and edge-length checks before it is output. The mesh
// pointer and the vertex rings have to describe the same mesh throughout.
V3 Pos(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// Corners of a ring at most this large keep their triangle errors in a
// c x c x c table, larger ones in a hash map.
constexpr int DenseCacheCorners = 64;

}   // namespace

// The state of one retriangulation: the ring, its plane, the tracked points,
// the edge weights and the triangle errors found so far.
struct CORVAMeshDecimation::RingSearch : orvena::core::ring::Plane {
    int32_t vertex = -1;
    const std::vector<int32_t>* ring = nullptr;
    const std::vector<CORVAPt*>* tracked = nullptr;
    int c = 0;
    // Entry j belongs to the ring edge from corner j to corner (j + 1) % c, so the last entry is
    // the closing edge.
    std::vector<double> weights;
    // Stays empty for large rings, which is how RingTriangleError knows to use the hash map
    // instead.
    std::vector<float> dense;
    std::unordered_map<uint64_t, float> sparse;
    std::unordered_map<int32_t, int> positions;
    std::vector<int32_t> clipping;

    // Place of a mesh vertex in the ring, or -1 when it is not a corner. A vertex listed twice
    // keeps its first place, because emplace does not overwrite.
    int Position(int32_t v) const
    {
        const auto it = positions.find(v);
        return it == positions.end() ? -1 : it->second;
    }
};

// Result is in radians. A triangle with sides 3, 4 and 5 has angles of about 0.64, 0.93 and 1.57,
// so it yields 0.64.
float CORVAMeshDecimation::SmallestAngle(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c)
{
    const V3 A = Pos(a), B = Pos(b), C = Pos(c);
    const auto angle = [](const V3& at, const V3& p, const V3& q) {
        const V3 u = Sub(p, at), w = Sub(q, at);
        const double lu = std::sqrt(Dot(u, u)), lw = std::sqrt(Dot(w, w));
        // Coinciding corners would divide by zero below; an angle of 0 ranks such a triangle
        // lowest.
        if (lu <= 0.0 || lw <= 0.0)
            return 0.0;
        // Rounding can push the cosine of nearly parallel sides just past 1, where acos returns
        // NaN.
        return std::acos(std::clamp(Dot(u, w) / (lu * lw), -1.0, 1.0));
    };
    return static_cast<float>(std::min({angle(A, B, C), angle(B, C, A), angle(C, A, B)}));
}

void CORVAMeshDecimation::SetWorkingMeshForTests(CObjTriMesh& mesh, float toleranceMm, float maxEdgeLengthMm)
{
    ReleaseLists();
    m_pMesh = &mesh;
    m_fTolerance = toleranceMm;
    // Kept squared so that edge checks need no square root: 2 mm is stored as 4. Zero or a
    // negative length turns the limit off.
    m_fMaxEdgeLength2 = maxEdgeLengthMm > 0.0f ? maxEdgeLengthMm * maxEdgeLengthMm : 0.0f;
    BuildVertexRings();
}

// Returns true after appending 3 * (c - 2) indices to output; on every false return output is left
// as it was. The pointers planePoint and planeNormal must each give three floats.
bool CORVAMeshDecimation::RetriangulateRingOptimal(int32_t vertex, const std::vector<int32_t>& ring,
                                                   std::vector<int32_t>& output, const float* planePoint,
                                                   const float* planeNormal, float currentAngle,
                                                   const std::vector<CORVAPt*>& tracked)
{
    const int c = static_cast<int>(ring.size());
    // A negative vertex becomes a huge size_t in the cast, so this one comparison rejects it too.
    if (c < 3 || !m_pMesh || static_cast<size_t>(vertex) >= m_vVertexRings.size())
        return false;
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    for (int32_t v : ring)
        if (v < 0 || static_cast<size_t>(v) >= points.size())
            return false;
    RingSearch s;
    s.vertex = vertex;
    s.ring = &ring;
    s.tracked = &tracked;
    s.c = c;
    s.m = {planeNormal[0], planeNormal[1], planeNormal[2]};
    s.origin = {planePoint[0], planePoint[1], planePoint[2]};
    for (int i = 0; i < c; ++i)
        s.positions.emplace(ring[static_cast<size_t>(i)], i);
    std::vector<int32_t> work(ring.begin(), ring.end());
    // A ring of c corners is filled by c - 2 triangles: five corners give three triangles and nine
    // indices.
    std::vector<int32_t> triangles(static_cast<size_t>(3 * (c - 2)), -1);

    // Must run before the search, whose error callback reads the edge weights and the prepared
    // table.
    WeighRingEdges(s);
    const float q = TriangulateRing(s, work.data(), c, triangles.data());
    // A negative value means no triangulation was found. Otherwise the new smallest angle must
    // beat the current one or reach the floor, so a result worse than the current one still passes
    // if it is good enough.
    if (q < 0.0f || !(q > currentAngle || q >= m_fMinAngleFloor))
        return false;
    const double tt = double(m_fTolerance) * m_fTolerance;
    // The search measures projected feet; this measures the tracked points themselves against the
    // finished triangles. Each point needs just one triangle within tolerance, hence the minimum
    // over all of them.
    for (const CORVAPt* p : tracked) {
        double nearest = -1.0;
        const float P[3] = {p->x, p->y, p->z};
        for (size_t k = 0; k < triangles.size(); k += 3) {
            const CORVAPt &a = points[triangles[k]], &b = points[triangles[k + 1]], &d = points[triangles[k + 2]];
            const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, D[3] = {d.x, d.y, d.z};
            float u = 0.0f, w = 0.0f;
            int location = 0;
            const double dist = m_pMathCore->SquaredDistancePointTriangle(P, A, B, D, &u, &w, &location);
            if (nearest < 0.0 || dist < nearest)
                nearest = dist;
        }
        if (nearest > tt)
            return false;
    }
    if (!CheckRingEdges(s, triangles))
        return false;
    if (m_fMaxEdgeLength2 > 0.0f)
        for (size_t k = 0; k < triangles.size(); k += 3)
            for (int e = 0; e < 3; ++e) {
                // (e + 1) % 3 pairs the corners as 0-1, 1-2 and 2-0, so original ring edges are
                // held to the limit as well as new diagonals.
                const V3 d = Sub(Pos(points[triangles[k + e]]), Pos(points[triangles[k + (e + 1) % 3]]));
                if (Dot(d, d) > m_fMaxEdgeLength2)
                    return false;
            }
    output.insert(output.end(), triangles.begin(), triangles.end());
    return true;
}

void CORVAMeshDecimation::WeighRingEdges(RingSearch& s) const
{
    const int c = s.c;
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    // The value -2 marks an entry not computed yet, which no real error can equal since errors are
    // never negative. At 64 corners the table has 262144 floats, one MiB.
    if (c <= DenseCacheCorners)
        s.dense.assign(static_cast<size_t>(c) * c * c, -2.0f);
    s.weights.assign(static_cast<size_t>(c), 0.0);
    const std::vector<int32_t>& ring = *s.ring;
    for (const CORVAPt* p : *s.tracked) {
        const V3 foot = s.Project(Pos(*p));
        bool covered = false;
        // A point whose foot lies in one of the vertex's present triangles adds no edge weight;
        // InteriorError accounts for it when a candidate triangle covers the foot.
        for (const CORVAMeshTri* t : m_vVertexRings[static_cast<size_t>(s.vertex)])
            if (s.InProjected(foot, s.Project(Pos(points[t->i0])), s.Project(Pos(points[t->i1])),
                              s.Project(Pos(points[t->i2])))) {
                covered = true;
                break;
            }
        if (covered)
            continue;
        // A point outside all of them is charged to its closest ring edge. On a tie the lower edge
        // index wins, because the comparison is strict.
        int nearest = 0;
        double best = -1.0;
        for (int j = 0; j < c; ++j) {
            const double d = SquaredDistanceToSegment(Pos(*p), Pos(points[ring[j]]), Pos(points[ring[(j + 1) % c]]));
            if (best < 0.0 || d < best) {
                best = d;
                nearest = j;
            }
        }
        // Several points may share an edge, and the worst one sets its weight.
        s.weights[nearest] = std::max(s.weights[nearest], best);
    }
}

float CORVAMeshDecimation::TriangulateRing(RingSearch& s, const int32_t* P, int n, int32_t* out) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    // The callbacks receive mesh vertex indices, not ring positions; RingTriangleError translates
    // them itself.
    return orvena::core::TriangulateRingPolygon<int32_t>(
        P, n, out, m_fTolerance, s.clipping,
        [&points](int32_t a, int32_t b, int32_t c) { return SmallestAngle(points[a], points[b], points[c]); },
        [&](int32_t a, int32_t b, int32_t c) { return RingTriangleError(s, a, b, c); },
        [&](const int32_t* Q, int m, int i, int j) { return IsRingDiagonal(s, Q, m, i, j); });
}

float CORVAMeshDecimation::RingTriangleError(RingSearch& s, int32_t a, int32_t b, int32_t c) const
{
    int pos[3] = {s.Position(a), s.Position(b), s.Position(c)};
    // Sorting makes the key independent of the order in which the corners are named.
    std::sort(pos, pos + 3);
    const auto n = static_cast<uint64_t>(s.c);
    // The positions act as digits in base c. With c = 5 and positions 1, 3, 4 the key is 4 + 5 *
    // (3 + 5 * 1) = 44, below the table size of 125.
    const uint64_t key = uint64_t(pos[2]) + n * (uint64_t(pos[1]) + n * uint64_t(pos[0]));
    const bool dense = !s.dense.empty();
    if (dense) {
        if (s.dense[key] > -1.5f)
            return s.dense[key];
    } else if (const auto it = s.sparse.find(key); it != s.sparse.end()) {
        return it->second;
    }
    double w = 0.0;
    // Adds the weight of a side that is a ring edge: neighbouring positions, or the closing pair 0
    // and c - 1. Diagonals carry no weight. With c = 5 and positions 0, 1, 4, sides 0-1 and 0-4
    // count through weights 0 and 4, while 1-4 is a diagonal. It relies on lo < hi, which the sort
    // provides.
    const auto edgeWeight = [&](int lo, int hi) {
        if (hi == lo + 1)
            w = std::max(w, s.weights[static_cast<size_t>(lo)]);
        else if (lo == 0 && hi == s.c - 1)
            w = std::max(w, s.weights[static_cast<size_t>(s.c - 1)]);
    };
    edgeWeight(pos[0], pos[1]);
    edgeWeight(pos[1], pos[2]);
    edgeWeight(pos[0], pos[2]);
    const float error = static_cast<float>(std::max(w, InteriorError(s, a, b, c)));
    if (dense)
        s.dense[key] = error;
    else
        s.sparse.emplace(key, error);
    return error;
}

double CORVAMeshDecimation::InteriorError(const RingSearch& s, int32_t a, int32_t b, int32_t c) const
{
    // The largest distance of a tracked point's foot that meets the
    // projected triangle from the triangle's own plane.
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const V3 A = s.Project(Pos(points[a])), B = s.Project(Pos(points[b])), C = s.Project(Pos(points[c]));
    // The cross product's sign depends on the corner order, but the absolute value taken below
    // makes that irrelevant.
    V3 normal = Cross(Sub(Pos(points[c]), Pos(points[a])), Sub(Pos(points[b]), Pos(points[a])));
    const double len = std::sqrt(Dot(normal, normal));
    // A triangle without area has a zero cross product, which is left undivided to avoid NaN.
    if (len > 0.0)
        normal = {normal.x / len, normal.y / len, normal.z / len};
    double interior = 0.0;
    for (const CORVAPt* p : *s.tracked) {
        const V3 foot = s.Project(Pos(*p));
        if (s.InProjected(foot, A, B, C))
            interior = std::max(interior, std::fabs(Dot(Sub(foot, Pos(points[a])), normal)));
    }
    return interior;
}

// Error of a single triangle outside any ring search. It returns -1 for a missing mesh or a bad
// index, which callers can tell apart from a real error because those are at least 0.
float CORVAMeshDecimation::ComputeTriangleError(int32_t a, int32_t b, int32_t c, const float* planePoint,
                                                const float* planeNormal, const std::vector<CORVAPt*>& tracked) const
{
    if (!m_pMesh)
        return -1.0f;
    const size_t count = m_pMesh->m_vPoints.size();
    for (int32_t v : {a, b, c})
        if (v < 0 || static_cast<size_t>(v) >= count)
            return -1.0f;
    // InteriorError reads just the plane and the tracked points, so the ring, weights and caches
    // stay at their defaults and no edge weight enters the result.
    RingSearch s;
    s.tracked = &tracked;
    s.m = {planeNormal[0], planeNormal[1], planeNormal[2]};
    s.origin = {planePoint[0], planePoint[1], planePoint[2]};
    return static_cast<float>(InteriorError(s, a, b, c));
}

bool CORVAMeshDecimation::IsRingDiagonal(const RingSearch& s, const int32_t* P, int n, int i, int j) const
{
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const double m[3] = {s.m.x, s.m.y, s.m.z};
    return orvena::core::SplitsRing(m, P, n, i, j, [&points](int32_t v) {
        const CORVAPt& p = points[static_cast<size_t>(v)];
        return std::array<double, 3>{p.x, p.y, p.z};
    });
}

// Counts the triangles on edge u-w that do not use the avoided vertex, by scanning u's list alone;
// a triangle on the edge touches u as well.
int CORVAMeshDecimation::CountTrianglesAvoiding(int32_t u, int32_t w, int32_t avoided) const
{
    int count = 0;
    for (const CORVAMeshTri* t : m_vVertexRings[static_cast<size_t>(u)])
        if (t->CornerSlot(avoided) < 0 && t->CornerSlot(w) >= 0)
            ++count;
    return count;
}

// Triangles around the ring's vertex are left out of the count because the new ones take their
// place. If two others already share an edge, a new triangle there would be the third, so the
// result is refused.
bool CORVAMeshDecimation::CheckRingEdges(const RingSearch& s, const std::vector<int32_t>& triangles) const
{
    for (size_t k = 0; k < triangles.size(); k += 3)
        for (int e = 0; e < 3; ++e)
            if (CountTrianglesAvoiding(triangles[k + e], triangles[k + (e + 1) % 3], s.vertex) > 1)
                return false;
    return true;
}
