/*
 * Cuts a closed polygon into triangles by repeatedly removing one corner from a linked ring of
 * points. MeshPolygon picks the plane and TriangulatePolygon runs the cutting:
 * TransformToPlaneFrame fills the working polygon, InitEars sets up links, costs and queue from
 * it, and the loop then pops corners and updates both neighbours. That order is required, since
 * links, costs, queue entries and working points all refer to the same point indices. Triangles
 * stay in a local list until the cutting succeeds, and only then is the target mesh changed.
 */
#include "mesh/topology/CORVAMeshConvexPolygon.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/MeshPolygonsCommand.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"

namespace {

constexpr float Pi = 3.1415927f;
// Cost limit of an acceptable ear, equal to a smallest angle of about 1 degree: (180 - 1) / 180 =
// 0.99444.
constexpr float SharpEarThreshold = 0.99444443f;

// Smallest interior angle of a triangle in the xy plane; 0 when degenerate.
float MinAngle2D(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c)
{
    const float ab2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    const float bc2 = (c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y);
    const float ca2 = (a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y);
    // Coinciding corners leave no angle to measure, so they count as the worst shape.
    if (ab2 <= 0.0f || bc2 <= 0.0f || ca2 <= 0.0f)
        return 0.0f;
    // Twice the triangle's area, the same from each corner, so the three branches below differ
    // only in their dot product.
    const float cross = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    // The smallest angle faces the shortest side; atan2 stays accurate for slivers.
    float angle;
    if (bc2 <= ab2 && bc2 <= ca2)
        angle = std::atan2(cross, (b.x - a.x) * (c.x - a.x) + (b.y - a.y) * (c.y - a.y));
    else if (ca2 <= ab2)
        angle = std::atan2(cross, (a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y));
    else
        angle = std::atan2(cross, (a.x - c.x) * (b.x - c.x) + (a.y - c.y) * (b.y - c.y));
    return angle;
}

// Twice the signed area of a, b, c: positive when they run counter-clockwise, 0 when they are
// collinear.
float Cross2D(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}   // namespace

CORVAMeshConvexPolygon::CORVAMeshConvexPolygon() : m_bVerbose(0), m_fCostSum(0.0f), m_fThreshold(0.0f), m_fPenalty(0.0f)
{
}

CORVAMeshConvexPolygon::~CORVAMeshConvexPolygon() = default;

void CORVAMeshConvexPolygon::TransformToPlaneFrame(const CObjPtCloud& polygon, const float* normal)
{
    const std::vector<CORVAPt>& src = polygon.m_vPoints;
    const size_t n = src.size();
    double centre[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : src) {
        centre[0] += p.x;
        centre[1] += p.y;
        centre[2] += p.z;
    }
    if (n > 0)
        for (double& c : centre)
            c /= static_cast<double>(n);

    // Orthonormal frame (u, v, w) with w along the normal; a zero normal keeps z.
    float w[3] = {normal[0], normal[1], normal[2]};
    float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // Written as a negation so that a NaN length also falls back to the z axis.
    if (!(len > 0.0f)) {
        w[0] = 0.0f;
        w[1] = 0.0f;
        w[2] = 1.0f;
        len = 1.0f;
    }
    for (float& c : w)
        c /= len;
    float u[3];
    // Takes the axis that is clearly not parallel to w, so that ulen stays well above 0: below 0.9
    // the squared length of u exceeds 0.19, otherwise it is at least 0.81.
    if (std::fabs(w[0]) < 0.9f) {
        u[0] = 0.0f;   // x axis x w
        u[1] = w[2];
        u[2] = -w[1];
    } else {
        u[0] = -w[2];   // y axis x w
        u[1] = 0.0f;
        u[2] = w[0];
    }
    const float ulen = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (float& c : u)
        c /= ulen;
    const float v[3] = {w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2], w[0] * u[1] - w[1] * u[0]};

    std::vector<CORVAPt>& dst = m_WorkPolygon.m_vPoints;
    dst.resize(n);
    double area2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const float d[3] = {static_cast<float>(src[i].x - centre[0]), static_cast<float>(src[i].y - centre[1]),
                            static_cast<float>(src[i].z - centre[2])};
        // The whole point is copied first so that its other fields carry over; only the
        // coordinates are replaced.
        dst[i] = src[i];
        dst[i].x = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
        dst[i].y = d[0] * v[0] + d[1] * v[1] + d[2] * v[2];
        dst[i].z = d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
    }
    // Shoelace sum, twice the signed area. It needs a loop of its own because each term reads the
    // next point already transformed. A clockwise unit square gives -2 and is mirrored below;
    // IsReflex and the containment test rely on the counter-clockwise order.
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = dst[i];
        const CORVAPt& b = dst[(i + 1) % n];
        area2 += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (area2 < 0.0) {
        // A mirror keeps angles and indices; the cut triangles then run as the input does.
        for (CORVAPt& p : dst)
            p.x = -p.x;
        if (m_bVerbose && m_pMonitor)
            m_pMonitor->Log("2D cloud flipped\n");
    }
}

// A straight corner (cross product 0) is not reflex.
bool CORVAMeshConvexPolygon::IsReflex(int prev, int cur, int next) const
{
    const std::vector<CORVAPt>& pts = m_WorkPolygon.m_vPoints;
    return Cross2D(pts[prev], pts[cur], pts[next]) < 0.0f;
}

// Cost of cutting cur: 0.667 for an equilateral ear, rising to 1 for a flat one, plus the penalty
// when the ear is not acceptable. It reads the current links, so a caller can price a ring from
// which a corner has been unlinked.
float CORVAMeshConvexPolygon::EarCost(int prev, int cur, int next) const
{
    const std::vector<CORVAPt>& pts = m_WorkPolygon.m_vPoints;
    const float angle = MinAngle2D(pts[prev], pts[cur], pts[next]);
    float cost = (Pi - angle) / Pi;
    bool invalid = !(cost < m_fThreshold);
    if (!invalid && m_nReflex > 0) {
        if (IsReflex(prev, cur, next)) {
            invalid = true;
        } else {
            // Only a reflex corner can lie in a convex ear of a simple polygon.
            const CORVAPt& a = pts[prev];
            const CORVAPt& b = pts[cur];
            const CORVAPt& c = pts[next];
            // Visits the rest of the ring, from the point after next up to the one before prev, so
            // the ear's own corners are not tested.
            for (int j = m_vLinks[2 * next + 1]; j != prev; j = m_vLinks[2 * j + 1]) {
                const int jp = m_vLinks[2 * j];
                const int jn = m_vLinks[2 * j + 1];
                if (!IsReflex(jp, j, jn))
                    continue;
                const CORVAPt& p = pts[j];
                // Points on the ear's outline count as inside, because a cut there would touch the
                // remaining polygon.
                if (Cross2D(a, b, p) >= 0.0f && Cross2D(b, c, p) >= 0.0f && Cross2D(c, a, p) >= 0.0f) {
                    invalid = true;
                    break;
                }
            }
        }
    }
    if (invalid)
        cost += m_fPenalty;
    return cost;
}

void CORVAMeshConvexPolygon::InitEars()
{
    std::vector<CORVAPt>& pts = m_WorkPolygon.m_vPoints;
    const int n = static_cast<int>(pts.size());
    m_vLinks.resize(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        m_vLinks[2 * i] = i == 0 ? n - 1 : i - 1;
        m_vLinks[2 * i + 1] = i == n - 1 ? 0 : i + 1;
    }
    m_vCosts.assign(static_cast<size_t>(n), -1.0f);
    m_Queue.Clear();
    m_Queue.Reserve(static_cast<size_t>(n));
    m_fCostSum = 0.0f;
    m_fThreshold = SharpEarThreshold;
    // Larger than the plain costs of all n ears together (at most 1 each), so a cost sum shows how
    // many ears are penalised.
    m_fPenalty = static_cast<float>(n + 1);
    m_nReflex = 0;
    for (int i = 0; i < n; ++i)
        if (IsReflex(m_vLinks[2 * i], i, m_vLinks[2 * i + 1]))
            ++m_nReflex;
    for (CORVAPt& p : pts)
        p.tag = -1;
    for (int i = 0; i < n; ++i) {
        const float cost = EarCost(m_vLinks[2 * i], i, m_vLinks[2 * i + 1]);
        m_vCosts[i] = cost;
        m_fCostSum += cost;
        // The queue holds addresses of the working points, so that vector must not be resized
        // until the cutting ends.
        m_Queue.Insert(&pts[i], cost);
        if (m_bVerbose && m_pMonitor)
            m_pMonitor->LogFormat("cost(%d) = %.2f\n", i, static_cast<double>(cost));
    }
}

int CORVAMeshConvexPolygon::TriangulatePolygon(const CObjPtCloud& polygon, const float* normal,
                                               std::vector<CORVAMeshTri>& outTriangles)
{
    const int n = polygon.GetNumPoints();
    std::unique_ptr<ScopedStopwatch> stopwatch;
    if (m_bVerbose)
        stopwatch = std::make_unique<ScopedStopwatch>(m_pMonitor,
                                                      "Meshing convex polygon with " + std::to_string(n) + " points");
    if (n < 3)
        return -1;
    outTriangles.reserve(outTriangles.size() + static_cast<size_t>(n - 2));

    TransformToPlaneFrame(polygon, normal);
    InitEars();

    CORVAPt* const base = m_WorkPolygon.m_vPoints.data();
    int left = n;
    for (;;) {
        if (m_Queue.IsEmpty())
            return -1;
        // The distance from the first working point turns the queue's pointer back into a point
        // index.
        int c = static_cast<int>(m_Queue.Pop() - base);
        int p = 0, q = 0;
        float d = 0.0f, e = 0.0f, newSum = 0.0f;
        for (int attempt = 0;; ++attempt) {
            p = m_vLinks[2 * c];
            q = m_vLinks[2 * c + 1];
            if (m_bVerbose && m_pMonitor)
                m_pMonitor->LogFormat("Try %d: prev = %d, cur = %d, next = %d, sumcost(old) = %.2f\n", attempt, p, c, q,
                                      static_cast<double>(m_fCostSum));
            // Costs of p and q as if c were gone: unlink c while they are computed.
            m_vLinks[2 * p + 1] = q;
            m_vLinks[2 * q] = p;
            d = EarCost(m_vLinks[2 * p], p, q);
            e = EarCost(p, q, m_vLinks[2 * q + 1]);
            m_vLinks[2 * p + 1] = c;
            m_vLinks[2 * q] = c;
            // The sum for the ring without c: c's cost drops out and the new costs replace those
            // of p and q.
            newSum = m_fCostSum - m_vCosts[c] - m_vCosts[p] + d - m_vCosts[q] + e;
            // The sum exceeds this only when every remaining ear would be penalised. With n = 5
            // and five points left, the penalty is 6 and the limit 24: four penalised ears cost at
            // least 26.67, three and a valid one at most 22.
            const float limit = static_cast<float>(left - 1) * m_fPenalty;
            if (m_bVerbose && m_pMonitor)
                m_pMonitor->LogFormat("remaining points: %d, sum cost = %.2f, limit = %f, penalty = %f\n", left - 1,
                                      static_cast<double>(newSum), static_cast<double>(limit),
                                      static_cast<double>(m_fPenalty));
            // The second candidate is accepted whatever its sum, and with three points left there
            // is no choice to make.
            if (attempt > 0 || newSum <= limit || left < 4)
                break;
            if (m_Queue.IsEmpty())
                break;   // no second candidate: cut the first
            const int second = static_cast<int>(m_Queue.Pop() - base);
            // The first candidate goes back only after the second is popped, or the pop could
            // return it again. It must be queued, as it may be a neighbour whose key changes
            // below.
            m_Queue.Insert(&base[c], m_vCosts[c]);
            c = second;
        }
        m_vLinks[2 * p + 1] = q;
        m_vLinks[2 * q] = p;
        // Only the cut corner is taken off the count. A neighbour that the cut turns convex stays
        // counted, which merely keeps the containment test running.
        if (m_nReflex > 0 && IsReflex(p, c, q))
            --m_nReflex;
        m_Queue.ChangeKey(&base[p], d);
        m_Queue.ChangeKey(&base[q], e);
        m_vCosts[p] = d;
        m_vCosts[q] = e;
        m_fCostSum = newSum;
        CORVAMeshTri triangle(p, c, q);
        outTriangles.push_back(triangle);
        // The last three points form one triangle, so n points give n - 2: five points are cut at
        // left = 5, 4 and 3.
        if (left == 3)
            break;
        --left;
    }
    return 0;
}

int CORVAMeshConvexPolygon::MeshPolygon(const CObjPtCloud& polygon, CObjTriMesh& outMesh, const float* normal)
{
    float planeNormal[3] = {0.0f, 0.0f, 1.0f};
    if (normal) {
        std::copy(normal, normal + 3, planeNormal);
    } else {
        std::vector<CORVAPt*> pointers;
        pointers.reserve(polygon.m_vPoints.size());
        for (const CORVAPt& p : polygon.m_vPoints)
            pointers.push_back(const_cast<CORVAPt*>(&p));
        CCalcFitPlane fit;
        float centre[3];
        if (fit.FitPlaneToPointList(pointers, centre, planeNormal) < 0)
            return -1;
    }
    // A local list, because a failed triangulation can leave some triangles behind.
    std::vector<CORVAMeshTri> triangles;
    if (TriangulatePolygon(polygon, planeNormal, triangles) != 0)
        return -1;
    outMesh.m_vPoints.reserve(outMesh.m_vPoints.size() + polygon.m_vPoints.size());
    outMesh.m_vTriangles.reserve(outMesh.m_vTriangles.size() + triangles.size());
    // Taken before the points are inserted: in a mesh that already has 10 points, polygon index 2
    // becomes 12.
    const int32_t offset = static_cast<int32_t>(outMesh.m_vPoints.size());
    // The original points go in, not the working ones, which are moved, possibly mirrored and have
    // their tags reset.
    outMesh.m_vPoints.insert(outMesh.m_vPoints.end(), polygon.m_vPoints.begin(), polygon.m_vPoints.end());
    for (CORVAMeshTri t : triangles) {
        t.i0 += offset;
        t.i1 += offset;
        t.i2 += offset;
        outMesh.m_vTriangles.push_back(t);
    }
    outMesh.ComputeBoundingBox();
    outMesh.RebuildMeshEdges();
    outMesh.UpdateNormals(false);
    return 0;
}

// Passes no normal, so each cloud is meshed in its own fitted plane.
void CORVAMeshConvexPolygon::MeshPolygonsCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::mesh::RunMeshPolygonsCommand(m_pDoc, m_pApp, objects, [this](CObjPtCloud& cloud, CObjTriMesh& mesh) {
        return MeshPolygon(cloud, mesh, nullptr);
    });
}
