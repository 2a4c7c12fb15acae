// Sharp-edge lines: seeds above a curvature quantile, tracking in both
// directions along the local edge direction with the points around each
// chain consumed, smoothing and snapping back onto the cloud, the correction
// onto the intersection line of the two tangent planes, and the filter that
// hides a share of the shortest lines.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "fitting/CFeatureCore.h"

namespace {

// Pi as the tracking score takes it, in single precision.
constexpr double SinglePi = 3.1415927410125732;

}   // namespace

// Runs one whole detection: it takes the curvature threshold from a quantile, drops the results of
// the previous run, then tracks. TrackSharpEdgeLines also refills m_LineOrder, which
// SetFilteredEdgeLinePercent reads later, so list and order belong together. FlagEdgeLines is set
// again only when tracking returned a list.
void CFeatureCore::DetectSharpEdgeLines(double directionWeight)
{
    const double r = m_dRadius;
    m_dCurvatureThreshold = GetCurvatureQuantile(m_dThresholdFraction, 500);
    // A detection starts from an empty list and free points, whether or not
    // the lines of an earlier run are still marked as present.
    std::vector<int>().swap(m_LineOrder);
    ClearPolylineList(&m_pEdgeLines);
    // Tracking skips a point whose tag is not 0, so tags left from an earlier run would hide seeds
    // and candidates. During tracking 1 marks a consumed point, 2 a line node and 3 the node a
    // line was started with.
    for (FeaturePoint& p : m_Points)
        p.tag = 0;
    m_nFlags &= ~FlagEdgeLines;
    m_pEdgeLines = TrackSharpEdgeLines(r, m_dCurvatureThreshold, directionWeight);
    if (m_pEdgeLines)
        m_nFlags |= FlagEdgeLines;
}

// Grows a line from each usable seed, forward from its first two nodes and then backward from the
// first. It returns null when there are no points, the grid cannot be built or the seed list does
// not fit in memory. An accepted node gets a nonzero tag and is not a candidate again, so both
// tracking loops must end.
FeaturePolyline* CFeatureCore::TrackSharpEdgeLines(double radius, double threshold, double directionWeight)
{
    const double r = radius;
    const double w = directionWeight;
    SetEdgeAnalysisRadius(r, 0.0);
    if (m_nPoints <= 0 || BuildPointGrid(1) != Done)
        return nullptr;
    const double s = GetEdgeAnalysisSpacing();
    const int slot = m_nValueSlot;
    std::vector<int> seeds;
    try {
        // Seeds stand in index order, not by curvature, so the index decides which line gets to
        // claim shared points first.
        for (int i = 0; i < m_nPoints; ++i)
            if (m_Points[static_cast<std::size_t>(i)].value[slot] >= threshold)
                seeds.push_back(i);
    } catch (const std::bad_alloc&) {
        ReleasePointGrid();
        return nullptr;
    }
    FeaturePolyline* list = nullptr;
    FeaturePolyline* tail = nullptr;
    auto point = [&](int i) -> FeaturePoint& { return m_Points[static_cast<std::size_t>(i)]; };
    // Slots 0 to 2 of a record hold the node position and slots 9 to 11 a second position, equal
    // at first, that smoothing and correction then move.
    auto record = [&](int i, double rec[RecordSize]) {
        CopyPointRecord(i, rec);
        rec[9] = rec[0];
        rec[10] = rec[1];
        rec[11] = rec[2];
    };
    double rec[RecordSize];
    for (const int f : seeds) {
        // A line tracked earlier in this loop may have consumed the seed since the seed list was
        // made.
        if (point(f).tag != 0 || point(f).value[slot] < threshold)
            continue;
        // No direction is known yet: previous and current are both the seed, and weight 0 lets the
        // curvature value alone decide. The line starts at the strongest free point found, so the
        // seed itself need not become a node.
        double best = -1.0;
        int a = TrackEdgeStep(r, 0.0, f, f, 0.0, best, threshold);
        if (a < 0)
            continue;
        // The list is touched only once a second node is known, so a seed without a continuation
        // leaves no one-point line behind.
        int b = TrackEdgeStep(r, 0.1 * s, a, a, w, best, threshold);
        if (b < 0 || best < threshold)
            continue;
        // The new line is appended behind the last one; its nodes go to it
        // directly (the line as the head of its own rest of the list).
        FeaturePolyline* line = nullptr;
        // The forward pass overwrites a and b, so the first two nodes are kept for the backward
        // pass.
        int first = a, second = b;
        for (int j = 1;; ++j) {
            if (j == 1) {
                FeaturePolyline** end = tail ? &tail->next : &list;
                if (AddPolyline(end) == 1) {
                    line = *end;
                    tail = line;
                }
                point(a).tag = 3;
                record(a, rec);
                AppendPolylinePoint(line, 1, rec);
                first = a;
                second = b;
            }
            point(b).tag = 2;
            record(b, rec);
            AppendPolylinePoint(line, 1, rec);
            ConsumeSegmentCorridor(r, point(b).pos, point(a).pos);
            // The surroundings of the first node are left out at j = 1. Consuming them here would
            // take away the free points that the backward pass needs for its first step; that pass
            // consumes them itself once it has found a continuation.
            if (j > 1)
                ConsumePointsNear(r, point(a).pos);
            const int c = TrackEdgeStep(r, 0.1 * s, a, b, w, best, threshold);
            if (c < 0 || best < threshold)
                break;
            a = b;
            b = c;
        }
        // The same step with the roles mirrored: the second node is the previous one and the first
        // node the current one, which extends the line at its other end. Prepending keeps the
        // nodes in order along the edge.
        int g = first, m = second;
        for (;;) {
            const int c = TrackEdgeStep(r, 0.1 * s, m, g, w, best, threshold);
            if (c < 0 || best < threshold)
                break;
            point(c).tag = 2;
            record(c, rec);
            PrependPolylinePoint(line, 1, rec);
            ConsumeSegmentCorridor(r, point(c).pos, point(g).pos);
            ConsumePointsNear(r, point(g).pos);
            m = g;
            g = c;
        }
    }

    // Smoothing, then each node snaps to the loaded point nearest to its
    // smoothed position when that point is nearer than its own.
    const int lines = GetPolylineCount(list);
    // The tracking steps leave their inner radius set, while the snap queries below want the full
    // ball.
    SetEdgeAnalysisRadius(r, 0.0);
    for (FeaturePolyline* pl = list; pl; pl = pl->next) {
        SmoothCorrectedPolyline(pl, 1, 2, 3);
        SmoothCorrectedPolyline(pl, 1, 1, 3);
        for (FeaturePolylineNode* node = pl->first; node; node = node->next) {
            double* q = node->rec;
            // Squared distance from the node to its smoothed position, comparable with dist2. With
            // d0 = 0.09 a cloud point at dist2 = 0.04 replaces the node position, while one at
            // exactly 0.09 does not.
            const double d0 = (q[0] - q[9]) * (q[0] - q[9]) + (q[1] - q[10]) * (q[1] - q[10]) +
                              (q[2] - q[11]) * (q[2] - q[11]);
            const int count = QueryNeighbours(q[9], q[10], q[11]);
            const FeaturePoint* nearest = nullptr;
            double nearest2 = d0;
            for (int k = 0; k < count; ++k) {
                const FeatureNeighbour& e = m_Neighbours[static_cast<std::size_t>(k)];
                if (e.dist2 < nearest2) {
                    nearest2 = e.dist2;
                    nearest = e.point;
                }
            }
            // Only the position moves onto the cloud point; the smoothed position in slots 9 to 11
            // and the rest of the record stay as they are.
            if (nearest)
                for (int k = 0; k < 3; ++k)
                    q[k] = nearest->pos[k];
        }
    }
    ReleasePointGrid();

    // The line numbers in ascending order of point count, equal counts in
    // line order.
    std::vector<int>().swap(m_LineOrder);
    try {
        // Line numbers count from 1, so counts[0] stays unused. Lines with 5, 3 and 5 points give
        // the order 2, 1, 3.
        std::vector<int> counts(static_cast<std::size_t>(lines) + 1, 0);
        int number = 1;
        for (FeaturePolyline* pl = list; pl; pl = pl->next, ++number)
            counts[static_cast<std::size_t>(number)] = static_cast<int>(pl->count);
        m_LineOrder.resize(static_cast<std::size_t>(lines));
        for (int j = 1; j <= lines; ++j)
            m_LineOrder[static_cast<std::size_t>(j) - 1] = j;
        std::stable_sort(m_LineOrder.begin(), m_LineOrder.end(), [&](int u, int v) {
            return counts[static_cast<std::size_t>(u)] < counts[static_cast<std::size_t>(v)];
        });
    } catch (const std::bad_alloc&) {
        // The lines are still returned. With an empty order SetFilteredEdgeLinePercent sees the
        // size mismatch and sorts for itself.
        std::vector<int>().swap(m_LineOrder);
    }
    return list;
}

// Picks the next node among the free neighbours of current at or above the threshold, by a
// weighted sum of curvature value and alignment with the edge direction. Returns its index in
// m_Points, or -1 with best = -1 when nothing qualifies. It leaves the analysis radius and
// m_Neighbours changed.
int CFeatureCore::TrackEdgeStep(double radius, double innerRadius, int previous, int current, double weight,
                                double& best, double threshold)
{
    int result = -1;
    best = -1.0;
    double t[3];
    GetPointDifference(previous, current, t);
    FeaturePoint& cur = m_Points[static_cast<std::size_t>(current)];
    // The difference of the two nodes is the fallback direction. It is replaced by the cross
    // product of the two most divergent normals nearby, turned to agree with the difference. When
    // previous equals current the difference is zero and the cross product keeps its sign.
    double e[3] = {t[0], t[1], t[2]};
    double positions[6], normals[6] = {cur.normal[0], cur.normal[1], cur.normal[2], 0.0, 0.0, 0.0};
    int pair[2];
    if (FindEdgeNormalPair(radius, innerRadius, cur.pos, positions, normals, pair) == Done) {
        Cross(normals, normals + 3, e);
        if (Dot(t, e) < 0.0)
            for (double& v : e)
                v = -v;
    }
    // FindEdgeNormalPair has used the shared neighbour list, so the query is set up again here and
    // does not rely on what that call left behind.
    SetEdgeAnalysisRadius(radius, innerRadius);
    QueryNeighbours(cur.pos[0], cur.pos[1], cur.pos[2]);
    const int count = DropInnerNeighbours();
    const double s = GetEdgeAnalysisSpacing();
    const int slot = m_nValueSlot;
    // The spread of the candidate values scales the alignment term to the size of the curvature
    // term. With a single candidate the spread is 0 and alignment has no say.
    double lo = 0.0, hi = 1.0;
    bool any = false;
    for (int k = 0; k < count; ++k) {
        const FeaturePoint* q = m_Neighbours[static_cast<std::size_t>(k)].point;
        if (q->tag != 0 || q->value[slot] < threshold)
            continue;
        if (!any) {
            lo = hi = q->value[slot];
            any = true;
        } else {
            lo = std::min(lo, q->value[slot]);
            hi = std::max(hi, q->value[slot]);
        }
    }
    const double el = std::sqrt(Dot(e, e));
    for (int k = 0; k < count; ++k) {
        const FeaturePoint* q = m_Neighbours[static_cast<std::size_t>(k)].point;
        if (q->tag != 0 || q->value[slot] < threshold)
            continue;
        double u[3] = {q->pos[0] - cur.pos[0], q->pos[1] - cur.pos[1], q->pos[2] - cur.pos[2]};
        Normalize(u);
        const double ul = std::sqrt(Dot(u, u));
        double align = 0.0;
        // A direction of almost no length has no angle, so such a candidate competes on curvature
        // alone.
        if (el / s >= 0.001 && ul / s >= 0.001) {
            const double cosine = std::clamp(Dot(e, u) / (el * ul), -1.0, 1.0);
            align = (1.0 - std::acos(cosine) / SinglePi) * (hi - lo);
        }
        // Example with values from 0.2 to 0.6 and weight 0.5: a candidate of value 0.6 at 60
        // degrees to the edge gets align = (1 - 1/3) * 0.4 = 0.267 and a score of 0.3 + 0.133 =
        // 0.433. Equal scores keep the earlier candidate.
        const double score = (1.0 - weight) * q->value[slot] + weight * align;
        if (score > best) {
            best = score;
            result = static_cast<int>(q - m_Points.data());
        }
    }
    if (result >= 0) {
        // The caller compares best with the curvature threshold, so the mixed score is replaced by
        // the plain value of the chosen point.
        best = m_Points[static_cast<std::size_t>(result)].value[slot];
        return result;
    }
    best = -1.0;
    return -1;
}

// Finds the two neighbours of pos whose normals differ most, taken as samples of the two faces
// that meet at the edge. On entry normals[0..2] is the reference for orientation; on Done it is
// overwritten, and the first halves of both arrays belong to points[0], the second halves to
// points[1]. On NotReady the arrays are unchanged.
int CFeatureCore::FindEdgeNormalPair(double radius, double innerRadius, const double pos[3], double positions[6],
                                     double normals[6], int points[2])
{
    SetEdgeAnalysisRadius(radius, innerRadius);
    QueryNeighbours(pos[0], pos[1], pos[2]);
    const int count = DropInnerNeighbours();
    if (count < 2)
        return NotReady;
    const double ref[3] = {normals[0], normals[1], normals[2]};
    // Must come before the comparison: two points of one flat face with normals n and -n would
    // give -1 and beat a true right-angled edge, which gives 0.
    OrientNeighbourNormals(ref);
    // Larger than any product of two unit normals, so the first pair is accepted and the search
    // over all pairs goes on from there.
    double lowest = 10.0;
    int bj = -1, bk = -1;
    for (int j = 0; j < count; ++j) {
        const double* nj = m_Neighbours[static_cast<std::size_t>(j)].point->normal;
        for (int k = j + 1; k < count; ++k) {
            const double d = Dot(nj, m_Neighbours[static_cast<std::size_t>(k)].point->normal);
            if (d < lowest) {
                lowest = d;
                bj = j;
                bk = k;
            }
        }
    }
    if (bj < 0)
        return NotReady;
    const FeaturePoint* pj = m_Neighbours[static_cast<std::size_t>(bj)].point;
    const FeaturePoint* pk = m_Neighbours[static_cast<std::size_t>(bk)].point;
    points[0] = static_cast<int>(pj - m_Points.data());
    points[1] = static_cast<int>(pk - m_Points.data());
    for (int i = 0; i < 3; ++i) {
        positions[i] = pj->pos[i];
        positions[3 + i] = pk->pos[i];
        normals[i] = pj->normal[i];
        normals[3 + i] = pk->normal[i];
    }
    return Done;
}

// Flips the normals in m_Points themselves, not in a copy, so the new orientation outlasts the
// query. A normal perpendicular to the direction is left alone.
void CFeatureCore::OrientNeighbourNormals(const double direction[3])
{
    for (int k = 0; k < m_nNeighbours; ++k) {
        FeaturePoint* p = m_Neighbours[static_cast<std::size_t>(k)].point;
        if (Dot(p->normal, direction) < 0.0)
            for (double& v : p->normal)
                v = -v;
    }
}

void CFeatureCore::ConsumeSegmentCorridor(double radius, const double a[3], const double b[3])
{
    const double half[3] = {(b[0] - a[0]) / 2.0, (b[1] - a[1]) / 2.0, (b[2] - a[2]) / 2.0};
    // The ball around the midpoint just encloses the cylinder of the given radius around the
    // segment: a segment of length 6 and a radius of 4 give R = sqrt(9 + 16) = 5. The distance
    // test below then narrows the ball to the corridor.
    const double R = std::sqrt(Dot(half, half) + radius * radius);
    SetEdgeAnalysisRadius(R, 0.0);
    const int count = QueryNeighbours((a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0);
    for (int k = 0; k < count; ++k) {
        FeaturePoint* p = m_Neighbours[static_cast<std::size_t>(k)].point;
        if (p->tag != 0)
            continue;
        const double d = DistanceToSegment(p->pos, a, b);
        if (d >= 0.0 && d <= radius)
            p->tag = 1;
    }
    // The query needed the larger R; the radius is put back for whatever follows.
    SetEdgeAnalysisRadius(radius, 0.0);
}

// Marks the free points around pos as consumed. Points with another tag keep it, so line nodes are
// not downgraded.
void CFeatureCore::ConsumePointsNear(double radius, const double pos[3])
{
    SetEdgeAnalysisRadius(radius, 0.0);
    const int count = QueryNeighbours(pos[0], pos[1], pos[2]);
    for (int k = 0; k < count; ++k) {
        FeaturePoint* p = m_Neighbours[static_cast<std::size_t>(k)].point;
        if (p->tag == 0)
            p->tag = 1;
    }
}

void CFeatureCore::SmoothSharpEdgeLines(double correctionRadius)
{
    CorrectEdgeLines(m_pEdgeLines, correctionRadius, 0.0);
}

// Moves the second position of each node (slots 9 to 11) onto the crease and leaves slots 0 to 2
// alone. A node without a usable normal pair keeps its smoothed position, and the final smoothing
// evens out the steps between corrected and uncorrected nodes.
void CFeatureCore::CorrectEdgeLines(FeaturePolyline* list, double radius, double innerRadius)
{
    SetEdgeAnalysisRadius(radius, 0.0);
    if (!list || m_nPoints <= 0 || BuildPointGrid(1) != Done)
        return;
    const double s = GetEdgeAnalysisSpacing();
    for (FeaturePolyline* pl = list; pl; pl = pl->next) {
        // Starting again from the node positions keeps repeated calls from piling one correction
        // on another.
        for (FeaturePolylineNode* node = pl->first; node; node = node->next)
            for (int k = 0; k < 3; ++k)
                node->rec[9 + k] = node->rec[k];
        SmoothCorrectedPolyline(pl, 1, 2, 3);
        SmoothCorrectedPolyline(pl, 1, 1, 3);
        for (FeaturePolylineNode* node = pl->first; node; node = node->next) {
            double* rec = node->rec;
            const double q[3] = {rec[9], rec[10], rec[11]};
            double positions[6], normals[6] = {rec[3], rec[4], rec[5], 0.0, 0.0, 0.0};
            int pair[2];
            if (FindEdgeNormalPair(radius, innerRadius, q, positions, normals, pair) != Done)
                continue;
            double* na = normals;
            double* nb = normals + 3;
            Normalize(na);
            Normalize(nb);
            double e[3];
            Cross(na, nb, e);
            // With e = na x nb this is the squared sine of the angle between the planes. Nearly
            // parallel planes have no stable intersection line and are skipped; at s = 1 the limit
            // lies near 1.8 degrees.
            const double D = TripleProduct(na, nb, e);
            if (std::fabs(D) <= 0.001 * s * s * s)
                continue;
            // The point of the intersection line of the two tangent planes
            // nearest to q, by Cramer's rule.
            const double rhs[3] = {Dot(na, positions), Dot(nb, positions + 3), Dot(e, q)};
            double x[3];
            for (int col = 0; col < 3; ++col) {
                double rows[3][3] = {{na[0], na[1], na[2]}, {nb[0], nb[1], nb[2]}, {e[0], e[1], e[2]}};
                for (int row = 0; row < 3; ++row)
                    rows[row][col] = rhs[row];
                x[col] = TripleProduct(rows[0], rows[1], rows[2]) / D;
            }
            // Measured from the node position, not the smoothed one. A farther intersection comes
            // from a poor plane pair and is dropped.
            if (Distance(x, rec) < 5.0 * s)
                for (int k = 0; k < 3; ++k)
                    rec[9 + k] = x[k];
        }
        SmoothCorrectedPolyline(pl, 1, 2, 3);
        SmoothCorrectedPolyline(pl, 1, 1, 3);
    }
    ReleasePointGrid();
}

// Hides the k lines with the fewest points and returns k. The flag of each line is rewritten, so a
// lower percentage brings lines back. A null or empty list, or failed memory, returns 0 and leaves
// the flags alone.
int CFeatureCore::SetFilteredEdgeLinePercent(FeaturePolyline** head, int percent)
{
    if (!head || !*head)
        return 0;
    const int n = GetPolylineCount(*head);
    // Below 100 percent at least one line stays visible. With n = 5, 30 percent gives ceil(1.2) =
    // 2, 99 percent gives 4 and 100 percent gives 5; a negative percentage is clamped to 0.
    int k = static_cast<int>(std::ceil(percent / 100.0 * (n - 1)));
    k = std::clamp(k, 0, n - 1);
    if (percent >= 100)
        k = n;
    // The order of the lines by point count; a list without a matching order
    // (not the one the last detection made) is ordered here the same way.
    std::vector<int> order;
    std::vector<char> hidden;
    try {
        hidden.assign(static_cast<std::size_t>(n) + 1, 0);
        if (*head == m_pEdgeLines && static_cast<int>(m_LineOrder.size()) == n) {
            order = m_LineOrder;
        } else {
            std::vector<int> counts(static_cast<std::size_t>(n) + 1, 0);
            order.resize(static_cast<std::size_t>(n));
            int number = 1;
            for (FeaturePolyline* pl = *head; pl; pl = pl->next, ++number) {
                counts[static_cast<std::size_t>(number)] = static_cast<int>(pl->count);
                order[static_cast<std::size_t>(number) - 1] = number;
            }
            std::stable_sort(order.begin(), order.end(), [&](int u, int v) {
                return counts[static_cast<std::size_t>(u)] < counts[static_cast<std::size_t>(v)];
            });
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int i = 0; i < k; ++i)
        hidden[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = 1;
    // The numbering must match the one used for the order: from 1, along the list.
    int number = 1;
    for (FeaturePolyline* pl = *head; pl; pl = pl->next, ++number)
        pl->filtered = hidden[static_cast<std::size_t>(number)] ? 1 : 0;
    return k;
}
