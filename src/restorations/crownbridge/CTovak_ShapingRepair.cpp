// Ring repair: cusps, self-intersection loops, flagged runs and the sharpest
// fold of a freshly walked ring.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

// Tests the corner at i + 1 of the triple i, i + 1, i + 2, running over the wrap, so that i = n -
// 1 tests point 0. Flags the middle point when its corner is 90 degrees or sharper and returns the
// number of corners found in this call. Flags set earlier stay set.
int CTovak_Shaping::CRing::MarkCusps()
{
    const int n = GetNumPoints();
    int count = 0;
    int i = 0;
    while (i < n) {
        const CORVAPt& a = Point(i);
        const CORVAPt& m = Point((i + 1) % n);
        const CORVAPt& b = Point((i + 2) % n);
        const float na[3] = {a.nx, a.ny, a.nz}, nb[3] = {b.nx, b.ny, b.nz};
        // End normals more than 90 degrees apart mean that the surface itself turns over between
        // the two ends, so a sharp corner there does not count as a cusp.
        if (Dot3(na, nb) < 0.0f) {
            ++i;
            continue;
        }
        float pa[3], pm[3], pb[3];
        Pos(a, pa);
        Pos(m, pm);
        Pos(b, pb);
        const float angle = m_pMathCore->AngleAtVertex(pa, pm, pb);
        if (angle <= static_cast<float>(M_PI / 2.0)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Found cusp! Angle = %.1f°\n", static_cast<double>(angle) * 180.0 / M_PI);
            m_vFlags[static_cast<size_t>((i + 1) % n)] = FlagRepair;
            ++count;
            // Skips the triple centred on the next point: after a cusp at 1 (i = 0) the next
            // corner tested is at 3, so one spike does not flag its neighbour as well.
            i += 2;
        } else {
            ++i;
        }
    }
    return count;
}

// Flags the points of loops that the ring closes on itself, by testing pairs of segments that come
// close. Returns the number of points now marked FlagRepair, including those that MarkCusps marked
// before, and not the number of crossings.
int CTovak_Shaping::CRing::MarkSelfIntersections()
{
    const int n = GetNumPoints();
    if (n == 0)
        return 0;
    // Twelve points per segment (both ends and ten between), tagged with the
    // segment, so that a radius search around one segment finds its
    // neighbours even where the ring points are sparse.
    CObjPtCloud dense;
    dense.ReservePoints(12 * n);
    float longest2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& a = Point(i);
        const CORVAPt& b = Point((i + 1) % n);
        longest2 = std::max(longest2, Distance2(a, b));
        CORVAPt first = a;
        first.tag = i;
        dense.m_vPoints.push_back(first);
        for (int k = 1; k <= 10; ++k) {
            const float f = static_cast<float>(k) / 11.0f;
            CORVAPt q;
            q.x = a.x + f * (b.x - a.x);
            q.y = a.y + f * (b.y - a.y);
            q.z = a.z + f * (b.z - a.z);
            q.tag = i;
            dense.m_vPoints.push_back(q);
        }
        CORVAPt last = b;
        last.tag = i;
        dense.m_vPoints.push_back(last);
    }
    // In squared units: with a longest segment of 2 the limit is 0.01 * 4 = 0.04, a gap of 0.2 or
    // a tenth of that length.
    const float threshold = 0.01f * longest2;
    dense.ComputeBoundingBox();
    const float spacing = dense.GetAveragePointDistanceKeepingGrids();
    const CORVACloudGrid* grid = dense.GetCloudGrid(3.0f * spacing);
    std::vector<char> visited(static_cast<size_t>(n), 0);
    std::vector<int> marks;
    std::vector<CORVAPt*> found;
    for (int j = 0; j < n; ++j) {
        marks.clear();
        for (int d = -1; d <= 1; ++d) {
            const int s = Wrap(j + d, n);
            // The segment and its two neighbours share an end and would test as touching, so they
            // count as visited from the start. marks lists the entries to clear again, which
            // spares a reset of the whole array per segment.
            visited[static_cast<size_t>(s)] = 1;
            marks.push_back(s);
        }
        float A0[3], A1[3];
        Pos(Point(j), A0);
        Pos(Point((j + 1) % n), A1);
        float seg[3];
        Sub3(A1, A0, seg);
        // A radius of 0.6 of the length around the midpoint reaches a tenth of the length past
        // both ends.
        found.clear();
        grid->GetPointsInRadius(0.5f * (A0[0] + A1[0]), 0.5f * (A0[1] + A1[1]), 0.5f * (A0[2] + A1[2]), found,
                                0.6f * Length(seg));
        for (const CORVAPt* p : found) {
            const int s = p->tag;
            // A pair is tested from its lower segment, and once, though several samples of the
            // same segment may be found.
            if (s < j || visited[static_cast<size_t>(s)])
                continue;
            visited[static_cast<size_t>(s)] = 1;
            marks.push_back(s);
            float B0[3], B1[3], u = 0.0f, v = 0.0f, mid[3];
            Pos(Point(s), B0);
            Pos(Point((s + 1) % n), B1);
            const float d2 = m_pMathCore->ClosestPointsBetweenSegments(A0, A1, B0, B1, &u, &v, mid);
            // Written so that a negative or NaN result is rejected too.
            if (!(d2 >= 0.0f && d2 <= threshold))
                continue;
            int lo = std::min(j, s), hi = std::max(j, s);
            // The crossing splits the ring into two loops, and the shorter one is flagged. With n
            // = 100, segments 5 and 20 flag points 6 to 20; segments 5 and 90 span 86, more than
            // 50, so lo = 90 and hi = 105 flag 91 to 99 and 0 to 5.
            if (hi - lo + 1 > n / 2) {
                const int oldLo = lo;
                lo = hi;
                hi = n + oldLo;
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("self-intersection: point %d -> %d\n", (lo + 1) % n, hi % n);
            for (int k = lo + 1; k <= hi; ++k)
                m_vFlags[static_cast<size_t>(k % n)] = FlagRepair;
        }
        for (int s : marks)
            visited[static_cast<size_t>(s)] = 0;
    }
    return static_cast<int>(std::count(m_vFlags.begin(), m_vFlags.end(), FlagRepair));
}

// Collects runs of the flag value as pairs of first index and excluded end index, and returns the
// number of pairs. The indices are not wrapped: in a ring of 10 with 8, 9, 0 and 1 flagged the
// pair is 8, 12, so callers take them modulo n.
int CTovak_Shaping::CRing::FindFlagRuns(int32_t value, std::vector<int>& runs) const
{
    runs.clear();
    const int n = GetNumPoints();
    if (n == 0)
        return 0;
    int start = -1;
    for (int i = 0; i < n; ++i) {
        // Starting where a run begins keeps a run across the wrap in one piece.
        if (m_vFlags[static_cast<size_t>(i)] != value && m_vFlags[static_cast<size_t>((i + 1) % n)] == value) {
            start = i + 1;
            break;
        }
    }
    // Without such a start the flags either all match or none does, so the first one decides.
    if (start < 0) {
        if (m_vFlags[0] == value) {
            runs.push_back(0);
            runs.push_back(n);
            return 1;
        }
        return 0;
    }
    int k = start;
    while (k < start + n) {
        if (m_vFlags[static_cast<size_t>(k % n)] != value) {
            ++k;
            continue;
        }
        const int first = k;
        while (k < start + n && m_vFlags[static_cast<size_t>(k % n)] == value)
            ++k;
        runs.push_back(first);
        runs.push_back(k);
    }
    return static_cast<int>(runs.size() / 2);
}

// Replaces marked runs by points spread along a line through their unmarked neighbours, then drops
// the moved points onto the mesh and turns FlagRepair back into FlagBorder or FlagInner. Returns
// -1 when a projection fails; marked points from there on keep FlagRepair.
int CTovak_Shaping::CRing::RepairMarkedRuns()
{
    const int n = GetNumPoints();
    std::vector<int> runs;
    // The runs are fixed here, before the loop flags more points, so context points flagged below
    // do not become runs themselves.
    const int count = FindFlagRuns(FlagRepair, runs);
    CORVAPtCloudFunc func;
    for (int r = 0; r < count; ++r) {
        const int f = runs[2 * static_cast<size_t>(r)];
        const int e = runs[2 * static_cast<size_t>(r) + 1];
        const int b = f - 1;
        const int a = e;
        const int c = Wrap(a - b - 1, n);
        // Context points wanted on either side: a run of 10 takes 5, a run of 50 takes 7.
        const int m = static_cast<int>(std::max(5.0, 0.15 * c));
        if (c >= n)
            continue;   // the whole ring: nothing to hold it, only the projection below
        CObjPtCloud chain;
        int d = b;
        for (int k = 0; k < m; ++k) {
            const int idx = Wrap(b - k, n);
            // Context stops at another marked point, which is either still to be repaired or was
            // just rewritten for an earlier run.
            if (m_vFlags[static_cast<size_t>(idx)] == FlagRepair)
                break;
            chain.m_vPoints.push_back(Point(idx));
            d = b - k;
        }
        std::reverse(chain.m_vPoints.begin(), chain.m_vPoints.end());
        const int before = chain.GetNumPoints();
        for (int k = 0; k < m; ++k) {
            const int idx = Wrap(a + k, n);
            if (m_vFlags[static_cast<size_t>(idx)] == FlagRepair)
                break;
            chain.m_vPoints.push_back(Point(idx));
        }
        const int context = chain.GetNumPoints();
        if (before == 0)
            d = a;   // no context behind the run: the chain starts after it
        CObjPtCloud resampled;
        // The run's own points are not in the chain, so the line bridges the gap between both
        // contexts. With 8 to 11 marked in a ring of 40, the chain is 3 to 7 and 12 to 16, d is 3,
        // and 14 new points go to 3 to 16.
        func.ResampleOpenPolylineByCount(chain, resampled, c + context, true);
        for (int k = 0; k < resampled.GetNumPoints(); ++k) {
            const int idx = Wrap(d + k, n);
            CORVAPt& p = Point(idx);
            p.x = resampled.m_vPoints[static_cast<size_t>(k)].x;
            p.y = resampled.m_vPoints[static_cast<size_t>(k)].y;
            p.z = resampled.m_vPoints[static_cast<size_t>(k)].z;
            // The context points have moved as well and need the projection below too.
            m_vFlags[static_cast<size_t>(idx)] = FlagRepair;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (m_vFlags[static_cast<size_t>(i)] != FlagRepair)
            continue;
        const int result = ProjectPointOntoMesh(Point(i));
        if (result < 0)
            return -1;
        m_vFlags[static_cast<size_t>(i)] = result == 1 ? FlagBorder : FlagInner;
    }
    m_Points.DeleteSearchGrids();
    return 0;
}

// Looks for the neighbouring pair with the most opposed normals and moves one of the two onto the
// mesh at the tip of the fold. One pair is treated per call, flags are not changed, and without a
// suitable hit the ring stays as it is.
void CTovak_Shaping::CRing::FixSharpestFold()
{
    const int n = GetNumPoints();
    if (n < 2 || !m_pMesh)
        return;
    int best = -1;
    float bestDot = 0.0f;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (m_vFlags[static_cast<size_t>(i)] == FlagBorder && m_vFlags[static_cast<size_t>(j)] == FlagBorder)
            continue;
        const float ni[3] = {Point(i).nx, Point(i).ny, Point(i).nz};
        const float nj[3] = {Point(j).nx, Point(j).ny, Point(j).nz};
        const float d = Dot3(ni, nj);
        if (d > 0.0f)
            continue;
        // A dot product of -0.9 wins over -0.2; at equal values the pair found first stays.
        if (best < 0 || d < bestDot) {
            best = i;
            bestDot = d;
        }
    }
    if (best < 0)
        return;
    float A[3], B[3], prev[3], next[3];
    Pos(Point(best), A);
    Pos(Point((best + 1) % n), B);
    Pos(Point(Wrap(best - 1, n)), prev);
    Pos(Point((best + 2) % n), next);
    float u[3], w[3], v[3];
    // u and w both run towards the fold, from before A and from beyond B, so their mean points
    // outwards over it. When they cancel out there is no such direction and the ring is left
    // alone.
    Sub3(A, prev, u);
    Sub3(B, next, w);
    if (!Normalise(u) || !Normalise(w))
        return;
    for (int k = 0; k < 3; ++k)
        v[k] = 0.5f * (u[k] + w[k]);
    if (!Normalise(v))
        return;
    const float mid[3] = {0.5f * (A[0] + B[0]), 0.5f * (A[1] + B[1]), 0.5f * (A[2] + B[2])};
    m_pMesh->GetMeshGrid(0.5f * m_pMesh->GetAverageEdgeLength());
    float H[3];
    int tri = -1;
    m_pMesh->IntersectLineBothDirections(mid, v, tri, H);
    if (tri < 0)
        return;
    const CORVAMeshTri& t = m_pMesh->m_vTriangles[static_cast<size_t>(tri)];
    const float nt[3] = {t.nx, t.ny, t.nz};
    if (Dot3(nt, v) < 0.0f)
        return;
    float dA[3], dB[3];
    Sub3(A, H, dA);
    Sub3(B, H, dB);
    // The nearer of the two moves, which keeps the shift small.
    CORVAPt& target = Dot3(dA, dA) <= Dot3(dB, dB) ? Point(best) : Point((best + 1) % n);
    SetPos(target, H);
    SetNormal(target, t.nx, t.ny, t.nz);
    target.colour = CORVAPt::DefaultColour;
    // The tag must name the triangle that now holds the point, as WalkAlongSection starts from it.
    target.tag = tri;
    m_Points.DeleteSearchGrids();
}
