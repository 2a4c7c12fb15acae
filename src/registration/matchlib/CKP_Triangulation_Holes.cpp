// Hole checker and border repair of the cloud triangulation: border walks
// over the per-point triangle lists, closing of four-point and small holes,
// the longest border and the cut of everything not joined to it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "core/CORVAMonitor.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_Triangulation.h"
#include "registration/matchlib/CKP_TriangulationSupport.h"

using namespace orvena::matchlib::triangulation;

namespace {

// A walk that has not closed after this many steps has failed.
constexpr int kMaxWalkSteps = 100000;
// Polygons of up to this many points are closed in the second pass.
constexpr int kMaxSmallHole = 49;
constexpr int kBorderLogAbove = 50;

void LogLine(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

std::string FormatInt(const char* format, int value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool IsTip(CKP_Point* p) { return TrianglesOf(p).size() == 1; }

// True when t holds the directed edge from a to b.
bool HoldsDirectedEdge(const CKP_Triangle* t, const CKP_Point* a, const CKP_Point* b)
{
    for (int k = 0; k < 3; ++k)
        if (CornerOf(t, k) == a && CornerOf(t, (k + 1) % 3) == b)
            return true;
    return false;
}

}   // namespace

namespace {

// Free edges of a triangle: bit 0 for p0-p1, bit 1 for p1-p2, bit 2 for p2-p0.
int FreeEdges(const CKP_Triangulation& tr, CKP_Triangle* t)
{
    int mask = 0;
    if (!tr.GetNeighbour01(t))
        mask |= 1;
    if (!tr.GetNeighbour12(t))
        mask |= 2;
    if (!tr.GetNeighbour20(t))
        mask |= 4;
    return mask;
}

// The neighbour across edge e (0: p0-p1, 1: p1-p2, 2: p2-p0).
CKP_Triangle* Across(const CKP_Triangulation& tr, CKP_Triangle* t, int e)
{
    switch (e) {
    case 0:
        return tr.GetNeighbour01(t);
    case 1:
        return tr.GetNeighbour12(t);
    default:
        return tr.GetNeighbour20(t);
    }
}

// Whether edge e of t has g as an end.
bool EdgeHasCorner(const CKP_Triangle* t, int e, const CKP_Point* g)
{
    return CornerOf(t, e) == g || CornerOf(t, (e + 1) % 3) == g;
}

bool HasFreeEdgeAt(const CKP_Triangulation& tr, CKP_Triangle* t, const CKP_Point* g)
{
    const int mask = FreeEdges(tr, t);
    for (int e = 0; e < 3; ++e)
        if ((mask & (1 << e)) && EdgeHasCorner(t, e, g))
            return true;
    return false;
}

// A pinch triangle: two free edges whose common corner is not a tip, or three
// free edges with a corner that another triangle uses.
bool IsPinch(const CKP_Triangulation& tr, CKP_Triangle* t)
{
    const int mask = FreeEdges(tr, t);
    if (mask == 7) {
        for (int k = 0; k < 3; ++k)
            if (TrianglesOf(CornerOf(t, k)).size() > 1)
                return true;
        return false;
    }
    // Two free edges e and e + 1 meet at corner e + 1; edges 2 and 0 at p0.
    if (mask == 3)
        return !IsTip(CornerOf(t, 1));
    if (mask == 6)
        return !IsTip(CornerOf(t, 2));
    if (mask == 5)
        return !IsTip(CornerOf(t, 0));
    return false;
}

// The two neighbours of t across its edges at g.
void NeighboursAround(const CKP_Triangulation& tr, CKP_Triangle* t, const CKP_Point* g, CKP_Triangle* out[2])
{
    int found = 0;
    out[0] = out[1] = nullptr;
    for (int e = 0; e < 3 && found < 2; ++e)
        if (EdgeHasCorner(t, e, g))
            out[found++] = Across(tr, t, e);
}

// Whether c lies in t's fan around g: t's neighbours around g, then theirs,
// a branch ending at a triangle whose neighbours include the one just left.
bool InSameFan(const CKP_Triangulation& tr, CKP_Triangle* t, CKP_Triangle* left, const CKP_Point* g,
               const CKP_Triangle* c, int depth)
{
    CKP_Triangle* around[2];
    NeighboursAround(tr, t, g, around);
    if (around[0] == c || around[1] == c)
        return true;
    if (left && (around[0] == left || around[1] == left))
        return false;
    // Non-manifold lists could lead round in circles: at most as deep as the
    // fan has triangles.
    if (depth <= 0)
        return false;
    for (CKP_Triangle* next : around)
        if (next && next != left && InSameFan(tr, next, t, g, c, depth - 1))
            return true;
    return false;
}

struct Step {
    CKP_Triangle* triangle = nullptr;
    CKP_Point* extra = nullptr;
    CKP_Point* next = nullptr;
};

// The step through candidate t from g, or false when t is skipped.
bool StepThrough(const CKP_Triangulation& tr, CKP_Triangle* t, CKP_Triangle* from, CKP_Point* g, bool forward,
                 Step* step)
{
    int mask = FreeEdges(tr, t);
    if (mask == 7)
        mask = 3;   // three free edges: the two that meet at p1
    const int count = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
    if (count == 1) {
        const int e = mask == 1 ? 0 : (mask == 2 ? 1 : 2);
        CKP_Point* u = CornerOf(t, e);
        CKP_Point* v = CornerOf(t, (e + 1) % 3);
        if (forward && g == u) {
            step->next = v;
        } else if (!forward && g == v) {
            step->next = u;
        } else {
            return false;
        }
        step->triangle = t;
        step->extra = nullptr;
        return true;
    }
    // Two free edges: the one entering c is c-1 -> c, the one leaving c -> c+1.
    const int ci = mask == 3 ? 1 : (mask == 6 ? 2 : 0);
    CKP_Point* c = CornerOf(t, ci);
    CKP_Point* before = CornerOf(t, (ci + 2) % 3);
    CKP_Point* after = CornerOf(t, (ci + 1) % 3);
    step->triangle = t;
    step->extra = nullptr;
    if (g == c) {
        // The edge opposite c runs from after to before: edge number ci + 1.
        if (!from || Across(tr, t, (ci + 1) % 3) == from)
            return false;
        step->next = forward ? after : before;
        return true;
    }
    if (forward ? g != before : g != after)
        return false;
    if (IsTip(c)) {
        step->extra = c;
        step->next = forward ? after : before;
    } else {
        step->next = c;
    }
    return true;
}

bool FollowingBorderTriangle(const CKP_Triangulation& tr, CKP_Triangle* from, CKP_Point* g, bool forward, Step* step)
{
    const std::vector<CKP_Triangle*>& fan = TrianglesOf(g);
    int k = 0;
    for (CKP_Triangle* t : fan)
        if (HasFreeEdgeAt(tr, t, g))
            ++k;
    for (CKP_Triangle* t : fan) {
        if (t == from || !HasFreeEdgeAt(tr, t, g))
            continue;
        if (k > 2 && InSameFan(tr, t, nullptr, g, from, static_cast<int>(fan.size())))
            continue;
        if (StepThrough(tr, t, from, g, forward, step))
            return true;
    }
    return false;
}

}   // namespace

bool CKP_Triangulation::HasOneFreeEdge(CKP_Triangle* triangle) const { return FreeEdges(*this, triangle) != 0; }

bool CKP_Triangulation::ShareTriangle3(CKP_Point* a, CKP_Point* b, CKP_Point* c)
{
    for (const CKP_Triangle* t : TrianglesOf(a))
        if (Lists(b, t) && Lists(c, t))
            return true;
    return false;
}

bool CKP_Triangulation::FindWalkStart(CKP_Triangle* start, CKP_Point** b, CKP_Point** extra, CKP_Point** next) const
{
    const int mask = FreeEdges(*this, start);
    CKP_Point* p0 = CornerOf(start, 0);
    CKP_Point* p1 = CornerOf(start, 1);
    CKP_Point* p2 = CornerOf(start, 2);
    *extra = nullptr;
    switch (mask) {
    case 0:
        return false;
    case 1:
        *b = p0, *next = p1;
        break;
    case 2:
        *b = p1, *next = p2;
        break;
    case 4:
        *b = p0, *next = p2;
        break;
    case 5:   // p0-p1 and p2-p0
        if (IsTip(p0))
            *b = p1, *extra = p0, *next = p2;
        else
            *b = p0, *next = p1;
        break;
    case 6:   // p1-p2 and p2-p0
        if (IsTip(p2))
            *b = p0, *extra = p2, *next = p1;
        else
            *b = p1, *next = p2;
        break;
    default:   // p0-p1 and p1-p2, p2-p0 free or not
        if (IsTip(p1))
            *b = p0, *extra = p1, *next = p2;
        else
            *b = p0, *next = p1;
        break;
    }
    return true;
}

void CKP_Triangulation::WalkBorder(CKP_Triangle* start, std::vector<int>* triangles, std::vector<CKP_Point*>* points)
{
    triangles->clear();
    points->clear();
    CKP_Point* b = nullptr;
    CKP_Point* extra = nullptr;
    CKP_Point* next = nullptr;
    if (!FindWalkStart(start, &b, &extra, &next))
        return;
    triangles->push_back(IndexOf(start));
    StateOf(start) = kStateWalked;
    // Forward when the first step follows the start triangle's corner order.
    CKP_Point* firstTo = extra ? extra : next;
    const bool forward = HoldsDirectedEdge(start, b, firstTo);
    if (extra)
        points->push_back(extra);
    points->push_back(next);

    CKP_Triangle* current = start;
    CKP_Point* g = next;
    for (int steps = 0;; ++steps) {
        Step step;
        if (steps >= kMaxWalkSteps || !FollowingBorderTriangle(*this, current, g, forward, &step)) {
            triangles->clear();
            points->clear();
            return;
        }
        if (StateOf(step.triangle) == kStateWalked)
            return;
        if (step.extra)
            points->push_back(step.extra);
        points->push_back(step.next);
        StateOf(step.triangle) = kStateWalked;
        triangles->push_back(IndexOf(step.triangle));
        current = step.triangle;
        g = step.next;
    }
}

namespace {

// Steps 2 to 4 of a hole triangle: the first neighbour across a-b, b-c or
// c-a decides the winding, (a, b, c) when it runs the shared edge the other
// way, else (a, c, b); the triangle joins the cloud and its corners' lists
// with its position as index and its normal. False, and nothing made, when
// there is no neighbour and `withoutNeighbour` is false.
bool MakeHoleTriangle(CKP_TriangCloud* cloud, CKP_Point* a, CKP_Point* b, CKP_Point* c, bool withoutNeighbour)
{
    CKP_Point* edges[3][2] = {{a, b}, {b, c}, {c, a}};
    const CKP_Triangle* neighbour = nullptr;
    int e = 0;
    for (; e < 3 && !neighbour; ++e)
        neighbour = SharedTriangle(edges[e][0], edges[e][1], nullptr);
    if (!neighbour && !withoutNeighbour)
        return false;
    const bool opposite = neighbour && HoldsDirectedEdge(neighbour, edges[e - 1][1], edges[e - 1][0]);
    CKP_Triangle* triangle = opposite ? new CKP_Triangle(a, b, c) : new CKP_Triangle(a, c, b);
    cloud->AddTriangle(triangle);
    for (int k = 0; k < 3; ++k)
        TrianglesOf(CornerOf(triangle, k)).push_back(triangle);
    IndexOf(triangle) = cloud->GetNumTriangles() - 1;
    triangle->ComputeNormal();
    return true;
}

}   // namespace

void CKP_Triangulation::AddHoleTriangle(CKP_TriangCloud* cloud, CKP_Point* a, CKP_Point* b, CKP_Point* c,
                                        PendingList* pending)
{
    if (ShareTriangle3(a, b, c)) {
        LogLine(m_pMonitor, "Ignored redundant Triangle\n");
        return;
    }
    // A triangle without a neighbour yet waits until the checker ends.
    if (!MakeHoleTriangle(cloud, a, b, c, false))
        pending->insert(pending->end(), {a, b, c});
}

void CKP_Triangulation::AddPendingTriangles(CKP_TriangCloud* cloud, PendingList* pending)
{
    for (size_t i = 0; i + 2 < pending->size(); i += 3)
        MakeHoleTriangle(cloud, (*pending)[i], (*pending)[i + 1], (*pending)[i + 2], true);
    pending->clear();
}

void CKP_Triangulation::CloseRectangularHole(CKP_TriangCloud* cloud, const std::vector<CKP_Point*>* polygon)
{
    const std::vector<CKP_Point*>& q = *polygon;
    PendingList discarded;
    AddHoleTriangle(cloud, q[0], q[1], q[2], &discarded);
    AddHoleTriangle(cloud, q[2], q[3], q[0], &discarded);
    LogLine(m_pMonitor, "Found and closed rectangular hole.\n");
}

void CKP_Triangulation::CloseSmallHole(CKP_TriangCloud* cloud, const std::vector<CKP_Point*>* polygon,
                                       PendingList* pending)
{
    const std::vector<CKP_Point*>& q = *polygon;
    const int n = static_cast<int>(q.size());
    if (n <= 2)
        return;
    if (n == 3) {
        AddHoleTriangle(cloud, q[0], q[1], q[2], pending);
        LogLine(m_pMonitor, FormatInt("Found and closed small hole with %i edges.\n", n));
        return;
    }
    CKP_PointCloud ring(false);
    for (CKP_Point* p : q)
        ring.AddPointObject(p);
    float centroid[3];
    float normal[3];
    m_KPMath.FitPlane(&ring, centroid, normal);
    ring.Clear();
    // The fit's sign is arbitrary: turn the normal to the side of the
    // surrounding triangles, and a normal along -z over to +z, whose
    // rotation is the identity (a mirrored polygon triangulates alike).
    float around[3] = {0.0f, 0.0f, 0.0f};
    for (CKP_Point* p : q)
        for (CKP_Triangle* t : TrianglesOf(p)) {
            float tn[3];
            t->GetNormal(&tn[0], &tn[1], &tn[2]);
            around[0] += tn[0];
            around[1] += tn[1];
            around[2] += tn[2];
        }
    std::vector<float> uv(2 * static_cast<size_t>(n));
    // The polygon projected along `normal` into uv; false when there is no
    // plane (the points coincide).
    auto project = [&](float normal[3]) {
        if (m_KPMath.Dot(around, normal) < 0.0f)
            for (int k = 0; k < 3; ++k)
                normal[k] = -normal[k];
        float rotation[9];
        if (!m_KPMath.RotationToZAxis(normal, rotation)) {
            for (int k = 0; k < 3; ++k)
                normal[k] = -normal[k];
            if (!m_KPMath.RotationToZAxis(normal, rotation))
                return false;
        }
        for (int i = 0; i < n; ++i) {
            float r[3];
            m_KPMath.ProjectOntoPlane(q[i], centroid, normal, r);
            uv[i] = rotation[0] * r[0] + rotation[1] * r[1] + rotation[2] * r[2];
            uv[n + i] = rotation[3] * r[0] + rotation[4] * r[1] + rotation[5] * r[2];
        }
        return true;
    };
    if (!project(normal))
        return;   // no plane: nothing to close
    if (!IsSimplePolygon(uv)) {
        // A hole bent over a ridge can fold over itself in its best-fit
        // plane: seen along its area vector it may lie flat. Where it does
        // not, the best-fit plane is kept.
        const std::vector<float> fitted = uv;
        float area[3];
        AreaVector(q, area);
        if (!(m_KPMath.Normalize(area) > 0.0f) || !project(area) || !IsSimplePolygon(uv))
            uv = fitted;
    }
    TriangulateHolePolygon(cloud, uv, q, pending);
    LogLine(m_pMonitor, FormatInt("Found and closed small hole with %i edges.\n", n));
}

namespace {

bool SharesTriangle(CKP_Point* a, CKP_Point* b) { return SharedTriangle(a, b, nullptr) != nullptr; }

// True when a walk's four points bound a hole that the diagonal from the first
// to the third point closes: each side a free edge (in exactly one triangle),
// the diagonal in none. A walk through a corner where borders meet can give
// four points whose last side is no edge and whose diagonal is one already;
// two triangles there would give that diagonal a third.
bool IsRectangularHole(const std::vector<CKP_Point*>& q)
{
    if (q.size() != 4)
        return false;
    for (size_t k = 0; k < 4; ++k) {
        CKP_Point* a = q[k];
        CKP_Point* b = q[(k + 1) % 4];
        const CKP_Triangle* first = SharedTriangle(a, b, nullptr);
        if (!first || SharedTriangle(a, b, first))
            return false;
    }
    return !SharesTriangle(q[0], q[2]);
}

// Twice the signed area of the triangle a, b, c (double: exact sign for
// float input).
double Orient(const float* a, const float* b, const float* c)
{
    return (double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
}

// Whether c, on the line a-b, lies within the segment a-b.
bool OnSegment(const float* a, const float* b, const float* c)
{
    return std::min(a[0], b[0]) <= c[0] && c[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= c[1] &&
           c[1] <= std::max(a[1], b[1]);
}

// Whether the closed segments a-b and c-d meet.
bool SegmentsMeet(const float* a, const float* b, const float* c, const float* d)
{
    const double d1 = Orient(c, d, a), d2 = Orient(c, d, b), d3 = Orient(a, b, c), d4 = Orient(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return (d1 == 0 && OnSegment(c, d, a)) || (d2 == 0 && OnSegment(c, d, b)) || (d3 == 0 && OnSegment(a, b, c)) ||
           (d4 == 0 && OnSegment(a, b, d));
}

}   // namespace

namespace orvena::matchlib::triangulation {

bool IsSimplePolygon(const std::vector<float>& uv)
{
    const int n = static_cast<int>(uv.size() / 2);
    if (n < 3)
        return false;
    auto at = [&](int k, float out[2]) {
        out[0] = uv[k];
        out[1] = uv[n + k];
    };
    for (int i = 0; i < n; ++i) {
        float a[2], b[2];
        at(i, a);
        at((i + 1) % n, b);
        if (a[0] == b[0] && a[1] == b[1])
            return false;
        for (int j = i + 1; j < n; ++j) {
            float c[2], d[2];
            at(j, c);
            at((j + 1) % n, d);
            const bool next = j == i + 1;
            const bool last = i == 0 && j == n - 1;
            if (next || last) {
                // Neighbouring edges share a corner; they must not fold back
                // onto each other.
                const float* shared = next ? b : a;
                const float* p = next ? a : b;
                const float* r = next ? d : c;
                if (Orient(p, shared, r) == 0 && (double(p[0]) - shared[0]) * (double(r[0]) - shared[0]) +
                                                         (double(p[1]) - shared[1]) * (double(r[1]) - shared[1]) >
                                                     0)
                    return false;
                continue;
            }
            if (SegmentsMeet(a, b, c, d))
                return false;
        }
    }
    return true;
}

void AreaVector(const std::vector<CKP_Point*>& polygon, float area[3])
{
    double sum[3] = {0.0, 0.0, 0.0};
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const CKP_Point* a = polygon[i];
        const CKP_Point* b = polygon[(i + 1) % n];
        sum[0] += (double(a->y) - b->y) * (double(a->z) + b->z);
        sum[1] += (double(a->z) - b->z) * (double(a->x) + b->x);
        sum[2] += (double(a->x) - b->x) * (double(a->y) + b->y);
    }
    for (int k = 0; k < 3; ++k)
        area[k] = static_cast<float>(0.5 * sum[k]);
}

std::vector<std::vector<CKP_Point*>> SimpleLoops(const std::vector<CKP_Point*>& polygon)
{
    std::vector<std::vector<CKP_Point*>> loops;
    std::vector<CKP_Point*> open;
    for (CKP_Point* p : polygon) {
        const auto again = std::find(open.begin(), open.end(), p);
        if (again == open.end()) {
            open.push_back(p);
            continue;
        }
        // The points since p's first passage close a loop at p.
        if (open.end() - again >= 3)
            loops.emplace_back(again, open.end());
        open.erase(again + 1, open.end());
    }
    if (open.size() >= 3)
        loops.push_back(std::move(open));
    return loops;
}

}   // namespace orvena::matchlib::triangulation

void CKP_Triangulation::TriangulateHolePolygon(CKP_TriangCloud* cloud, const std::vector<float>& uvIn,
                                               const std::vector<CKP_Point*>& pointsIn, PendingList* pending)
{
    std::vector<float> uv = uvIn;
    std::vector<CKP_Point*> points = pointsIn;
    int n = static_cast<int>(points.size());
    while (n > 3) {
        const float tolerance = 0.1f * cloud->GetMinSideLength();
        auto vertex = [&](int k, float out[2]) {
            out[0] = uv[k];
            out[1] = uv[n + k];
        };
        std::vector<float> keys;
        std::vector<int> values;
        std::vector<int> pairs;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int d = std::abs(i - j);
                if (i == j || d == 1 || d == n - 1)
                    continue;
                float cost = 0.0f;
                for (const auto& [from, to] : {std::pair{i, j}, std::pair{j, i}}) {
                    float a[2], b[2], prev[2], next[2];
                    vertex(from, a);
                    vertex(to, b);
                    vertex((from + n - 1) % n, prev);
                    vertex((from + 1) % n, next);
                    const float diagonal[2] = {b[0] - a[0], b[1] - a[1]};
                    const float toPrev[2] = {prev[0] - a[0], prev[1] - a[1]};
                    const float toNext[2] = {next[0] - a[0], next[1] - a[1]};
                    cost = std::max(cost, std::fabs(m_KPMath.CosAngle2D(diagonal, toPrev)));
                    cost = std::max(cost, std::fabs(m_KPMath.CosAngle2D(diagonal, toNext)));
                }
                values.push_back(static_cast<int>(keys.size()));
                keys.push_back(cost);
                pairs.push_back(i);
                pairs.push_back(j);
            }
        const int m = static_cast<int>(keys.size());
        m_KPMath.QuickSort(keys.data(), values.data(), 0, m - 1);
        int chosen = -1;
        for (int c = 0; c < m && chosen < 0; ++c) {
            const int i = pairs[2 * values[c]];
            const int j = pairs[2 * values[c] + 1];
            if (!m_KPMath.IsInvalidDiagonal(uv.data(), n, i, j, tolerance) && !SharesTriangle(points[i], points[j]))
                chosen = values[c];
        }
        for (int c = 0; c < m && chosen < 0; ++c) {
            const int i = pairs[2 * values[c]];
            const int j = pairs[2 * values[c] + 1];
            if (!SharesTriangle(points[i], points[j]))
                chosen = values[c];
        }
        if (chosen < 0)
            chosen = values[m - 1];
        int lo = std::min(pairs[2 * chosen], pairs[2 * chosen + 1]);
        int hi = std::max(pairs[2 * chosen], pairs[2 * chosen + 1]);
        if (hi - lo < 2 || hi - lo == n - 1) {
            lo = 0;
            hi = 2;
        }
        // A: vertices lo ... hi; B: hi ... n-1, 0 ... lo.
        std::vector<float> uvA;
        std::vector<CKP_Point*> pointsA;
        std::vector<float> uvB;
        std::vector<CKP_Point*> pointsB;
        std::vector<int> orderA;
        std::vector<int> orderB;
        for (int k = lo; k <= hi; ++k)
            orderA.push_back(k);
        for (int k = hi; k < n; ++k)
            orderB.push_back(k);
        for (int k = 0; k <= lo; ++k)
            orderB.push_back(k);
        auto gather = [&](const std::vector<int>& order, std::vector<float>& outUV, std::vector<CKP_Point*>& outPts) {
            const size_t size = order.size();
            outUV.assign(2 * size, 0.0f);
            for (size_t k = 0; k < size; ++k) {
                outUV[k] = uv[order[k]];
                outUV[size + k] = uv[n + order[k]];
                outPts.push_back(points[order[k]]);
            }
        };
        gather(orderA, uvA, pointsA);
        gather(orderB, uvB, pointsB);
        TriangulateHolePolygon(cloud, uvA, pointsA, pending);
        uv = std::move(uvB);
        points = std::move(pointsB);
        n = static_cast<int>(points.size());
    }
    if (n == 3)
        AddHoleTriangle(cloud, points[0], points[1], points[2], pending);
}

void CKP_Triangulation::RankPolygonVertices(const std::vector<float>& uv, int from, int* order) const
{
    const int n = static_cast<int>(uv.size() / 2);
    std::vector<float> keys;
    int count = 0;
    for (int k = 0; k < n; ++k) {
        if (k == from)
            continue;
        const float toVertex[2] = {uv[k] - uv[from], uv[n + k] - uv[n + from]};
        const int prev = (k + n - 1) % n;
        const int next = (k + 1) % n;
        const float toPrev[2] = {uv[prev] - uv[k], uv[n + prev] - uv[n + k]};
        const float toNext[2] = {uv[next] - uv[k], uv[n + next] - uv[n + k]};
        keys.push_back(std::min(std::fabs(m_KPMath.CosAngle2D(toVertex, toPrev)),
                                std::fabs(m_KPMath.CosAngle2D(toVertex, toNext))));
        order[count++] = k;
    }
    if (count > 0)
        m_KPMath.QuickSort(keys.data(), order, 0, count - 1);
}

void CKP_Triangulation::RemoveOutsideTriangles(CKP_TriangCloud* cloud, const std::vector<int>* borderTriangles,
                                               CKP_TriQueue* queue)
{
    if (borderTriangles->empty())
        return;
    CKP_TriQueue fill;
    for (int index : *borderTriangles) {
        CKP_Triangle* t = cloud->GetTriangle(index);
        StateOf(t) = kStateFilled;
        fill.Push(t);
    }
    while (CKP_Triangle* t = fill.Pop()) {
        for (CKP_Triangle* next : {GetNeighbour01(t), GetNeighbour12(t), GetNeighbour20(t)})
            if (next && StateOf(next) != kStateFilled) {
                StateOf(next) = kStateFilled;
                fill.Push(next);
            }
    }
    for (int i = 0; i < cloud->GetNumTriangles(); ++i) {
        CKP_Triangle* t = cloud->GetTriangle(i);
        if (StateOf(t) != kStateFilled) {
            queue->Push(t);
            LogLine(m_pMonitor, "Deleted an outside triangle\n");
        }
    }
}

void CKP_Triangulation::ReportOpenHoles(CKP_TriangCloud* cloud, CKP_Triangle* rim)
{
    // The free edges of the kept triangles, joined through their ends.
    std::map<CKP_Point*, CKP_Point*> root;
    auto find = [&](CKP_Point* p) {
        CKP_Point* r = p;
        while (root.emplace(r, r).first->second != r)
            r = root[r];
        while (p != r) {
            CKP_Point* up = root[p];
            root[p] = r;
            p = up;
        }
        return r;
    };
    std::vector<std::pair<CKP_Point*, CKP_Point*>> edges;
    for (int i = 0; i < cloud->GetNumTriangles(); ++i) {
        CKP_Triangle* t = cloud->GetTriangle(i);
        if (StateOf(t) == kStateDeleted)
            continue;
        const int mask = FreeEdges(*this, t);
        for (int e = 0; e < 3; ++e)
            if (mask & (1 << e)) {
                edges.emplace_back(CornerOf(t, e), CornerOf(t, (e + 1) % 3));
                root[find(edges.back().first)] = find(edges.back().second);
            }
    }
    // Every border but the rim (the one through the longest border's first
    // triangle), in the order its first edge was met.
    CKP_Point* rimRoot = nullptr;
    if (rim)
        for (int e = 0; e < 3 && !rimRoot; ++e)
            if (FreeEdges(*this, rim) & (1 << e))
                rimRoot = find(CornerOf(rim, e));
    std::vector<CKP_Point*> order;
    std::map<CKP_Point*, int> count;
    for (const auto& edge : edges) {
        CKP_Point* r = find(edge.first);
        if (r == rimRoot)
            continue;
        if (count[r]++ == 0)
            order.push_back(r);
    }
    for (CKP_Point* r : order)
        if (count[r] <= kMaxSmallHole)
            LogLine(m_pMonitor, FormatInt("Found hole with %i edges, that has not been closed.\n", count[r]));
}

void CKP_Triangulation::CheckHoles(CKP_TriangCloud* cloud, CKP_TriQueue* queue)
{
    LogLine(m_pMonitor, "\n** Hole checker statistics **\n");
    const int numStart = cloud->GetNumTriangles();
    IndexTriangles(cloud);
    auto resetStates = [&]() {
        for (int i = 0; i < cloud->GetNumTriangles(); ++i)
            StateOf(cloud->GetTriangle(i)) = kStateOrdinary;
    };
    // The pinch triangles of a walk, taken before its hole is closed: the
    // closing takes away free edges, and a pinch triangle left walked would
    // cut short the walk of the other border through its corner.
    std::vector<CKP_Triangle*> pinches;
    auto findPinches = [&](const std::vector<int>& walked) {
        pinches.clear();
        for (int index : walked) {
            CKP_Triangle* t = cloud->GetTriangle(index);
            if (IsPinch(*this, t))
                pinches.push_back(t);
        }
    };
    auto resetPinches = [&]() {
        for (CKP_Triangle* t : pinches)
            StateOf(t) = kStateOrdinary;
    };
    std::vector<int> walked;
    std::vector<CKP_Point*> polygon;

    // Pass 1: rectangles and outside triangles.
    for (int i = 0; i < numStart; ++i) {
        CKP_Triangle* t = cloud->GetTriangle(i);
        if (StateOf(t) == kStateWalked || !HasOneFreeEdge(t))
            continue;
        WalkBorder(t, &walked, &polygon);
        if (walked.empty()) {
            queue->Push(t);
            LogLine(m_pMonitor, "Found an outside triangle\n");
            continue;
        }
        findPinches(walked);
        if (IsRectangularHole(polygon))
            CloseRectangularHole(cloud, &polygon);
        resetPinches();
    }
    resetStates();

    // Pass 2: small holes; big ones are only counted. A walk can fail where
    // borders meet at a corner; once the holes beside it are closed, it is
    // tried again, as long as that closes more.
    PendingList pending;
    std::vector<int> bigHoles;
    std::vector<int> failed;
    auto closeFrom = [&](int i, bool first) {
        CKP_Triangle* t = cloud->GetTriangle(i);
        if (StateOf(t) == kStateWalked || !HasOneFreeEdge(t))
            return false;
        WalkBorder(t, &walked, &polygon);
        if (walked.empty()) {
            failed.push_back(i);
            return false;
        }
        findPinches(walked);
        const int size = static_cast<int>(polygon.size());
        const int made = cloud->GetNumTriangles() + static_cast<int>(pending.size());
        if (size <= kMaxSmallHole) {
            // A walk through a corner where two holes meet can pass it twice:
            // each simple loop is closed by itself, and the walk is tried
            // again for the border it left.
            const std::vector<std::vector<CKP_Point*>> loops = SimpleLoops(polygon);
            if (loops.size() == 1 && loops.front().size() == polygon.size()) {
                CloseSmallHole(cloud, &polygon, &pending);
            } else {
                for (const std::vector<CKP_Point*>& loop : loops)
                    CloseSmallHole(cloud, &loop, &pending);
                failed.push_back(i);
            }
        } else if (first) {
            bigHoles.push_back(size);
        }
        resetPinches();
        return cloud->GetNumTriangles() + static_cast<int>(pending.size()) != made;
    };
    bool closed = false;
    for (int i = 0; i < numStart; ++i)
        closed = closeFrom(i, true) || closed;
    while (closed && !failed.empty()) {
        resetStates();
        const std::vector<int> retry = std::move(failed);
        failed.clear();
        closed = false;
        for (int i : retry)
            closed = closeFrom(i, false) || closed;
    }
    resetStates();

    // Pass 3: the longest border.
    std::vector<int> longest;
    int longestPoints = 0;
    for (int i = 0; i < numStart; ++i) {
        CKP_Triangle* t = cloud->GetTriangle(i);
        if (StateOf(t) == kStateWalked || !HasOneFreeEdge(t))
            continue;
        WalkBorder(t, &walked, &polygon);
        const int size = static_cast<int>(walked.size());
        if (size > kBorderLogAbove)
            LogLine(m_pMonitor, FormatInt("Found border with %i triangles\n", size));
        if (size > static_cast<int>(longest.size())) {
            longest = walked;
            longestPoints = static_cast<int>(polygon.size());
        }
    }
    for (int index : longest)
        queue->Push(cloud->GetTriangle(index));
    for (int size : bigHoles)
        if (size != longestPoints)
            LogLine(m_pMonitor, FormatInt("Found big hole with %i edges, that has not been closed.\n", size));

    resetStates();
    // Without any border there is no outside to cut: a closed surface keeps
    // every triangle.
    if (!longest.empty()) {
        RemoveOutsideTriangles(cloud, &longest, queue);
        for (int i = 0; i < cloud->GetNumTriangles(); ++i) {
            CKP_Triangle* t = cloud->GetTriangle(i);
            StateOf(t) = StateOf(t) == kStateFilled ? kStateOrdinary : kStateDeleted;
        }
    }
    AddPendingTriangles(cloud, &pending);
    ReportOpenHoles(cloud, longest.empty() ? nullptr : cloud->GetTriangle(longest.front()));
    LogLine(m_pMonitor, "** Hole checker end **\n");
}
