// Double edges and double curves: pairing the sharp half-edges of thin
// strips, chaining the pairs and closing the gaps between chains.

#include "restorations/cast/CVXCAM_Main.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

namespace {

constexpr uint32_t CurvePointColour = 0xD0D0C0;
// A curve grows by at most this many double edges per half-edge of the mesh:
// fans add unused double edges that a later step may take again, and the
// limit keeps a fan that keeps finding itself from looping for ever.
constexpr size_t CurveGrowthPerHalfEdge = 2;
// A region's run stops once it has noted this many vertices it does not
// hold whole (it is repeated on a larger region).
constexpr size_t MaxMissesPerRun = 256;

void Position(const CHalfEdgeVertex* v, float* out)
{
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
}

// The angle between two unit-length-or-not float vectors, in double, clamped:
// normals that agree to the last bit must give 0, not NaN.
double AngleOf(const float* a, const float* b)
{
    const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    // A zero-length vector has no direction. It counts as 90 degrees to anything, so callers get a
    // number to compare instead of the result of a division by zero.
    if (la <= 0.0 || lb <= 0.0)
        return 0.5 * 3.14159265358979323846;
    const double c = (double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / (la * lb);
    return std::acos(std::clamp(c, -1.0, 1.0));
}

}   // namespace

// ---- CDoubleEdge ----------------------------------------------------------------

void CVXCAM_Main::CDoubleEdge::Flip()
{
    // Each side keeps its own start and end; only the roles of the sides change. Side B runs
    // against side A, so this turns the travel direction round: A(a0,a1) B(b1,b0) becomes A(b1,b0)
    // B(a0,a1), the same piece of strip walked from the other end.
    std::swap(sideAStart, sideBStart);
    std::swap(sideAEnd, sideBEnd);
}

// Along a curve side A runs forward and side B backward, so the joint is A start on A end but B
// end on B start. With p = A(a0,a1) B(b1,b0), the edge A(a1,a2) B(b2,b1) continues it: a1 meets a1
// and b1 meets b1.
bool CVXCAM_Main::CDoubleEdge::ContinuesDirectly(const CDoubleEdge& p) const
{
    return sideAStart == p.sideAEnd && sideBEnd == p.sideBStart;
}

// The same joint with the roles of this edge's sides exchanged: true exactly when
// ContinuesDirectly would hold after Flip(). A caller that takes such an edge has to flip it
// before adding it to a curve.
bool CVXCAM_Main::CDoubleEdge::ContinuesReversed(const CDoubleEdge& p) const
{
    return sideBStart == p.sideAEnd && sideAEnd == p.sideBStart;
}

// ---- CDoubleCurve ---------------------------------------------------------------

void CVXCAM_Main::CDoubleCurve::GetSidePolylines(CObjPtCloud& sideA, CObjPtCloud& sideB) const
{
    auto add = [](CObjPtCloud& cloud, const CHalfEdgeVertex* v, const CHalfEdgeVertex*& last) {
        // Neighbouring double edges share a vertex, and a fan edge has both ends of one side on
        // its pivot. Skipping a vertex equal to the last one added keeps such repeats out. Only
        // neighbours in the sequence are compared, so a closed curve still ends on the vertex it
        // began with.
        if (v == last)
            return;
        CORVAPt p;
        p.x = v->x;
        p.y = v->y;
        p.z = v->z;
        p.tag = v->tag;
        p.colour = CurvePointColour;
        cloud.AddPoint(p);
        last = v;
    };
    const CHalfEdgeVertex* lastA = nullptr;
    const CHalfEdgeVertex* lastB = nullptr;
    for (size_t k = 0; k < indices.size(); ++k) {
        const CDoubleEdge& e = Edge(k);
        add(sideA, e.sideAStart, lastA);
        add(sideA, e.sideAEnd, lastA);
        // Side B is stored against the direction of travel, so its end comes first. For A(a0,a1)
        // B(b1,b0) followed by A(a1,a2) B(b2,b1), the clouds receive a0, a1, a2 and b0, b1, b2,
        // both running the same way.
        add(sideB, e.sideBEnd, lastB);
        add(sideB, e.sideBStart, lastB);
    }
    sideA.ComputeBoundingBox();
    sideB.ComputeBoundingBox();
}

// Appends to out without clearing it and returns only the number added. The two sides come
// interleaved edge by edge, for example a0, a1, b0, b1, a2, b2, and a vertex met again later in
// the curve is listed again.
int CVXCAM_Main::CDoubleCurve::GetVertices(std::vector<CHalfEdgeVertex*>& out) const
{
    const size_t before = out.size();
    CHalfEdgeVertex* lastA = nullptr;
    CHalfEdgeVertex* lastB = nullptr;
    auto add = [&out](CHalfEdgeVertex* v, CHalfEdgeVertex*& last) {
        if (v != last)
            out.push_back(v);
        last = v;
    };
    for (size_t k = 0; k < indices.size(); ++k) {
        const CDoubleEdge& e = Edge(k);
        add(e.sideAStart, lastA);
        add(e.sideAEnd, lastA);
        add(e.sideBEnd, lastB);
        add(e.sideBStart, lastB);
    }
    return static_cast<int>(out.size() - before);
}

bool CVXCAM_Main::CDoubleCurve::IsClosed() const
{
    // Both sides must join. A last edge that meets the first on one side only leaves the curve
    // open until a fan has filled the other side.
    return !indices.empty() && Edge(0).ContinuesDirectly(Edge(indices.size() - 1));
}

// Flipping the edges and reversing their order belong together: either one alone would break the
// rule that each edge continues the one before it. The flips change the shared edge array, not a
// copy, so they show wherever else those indices are used.
void CVXCAM_Main::CDoubleCurve::Reverse()
{
    for (int32_t i : indices)
        (*m_pEdges)[static_cast<size_t>(i)].Flip();
    std::reverse(indices.begin(), indices.end());
}

// ---- CVXCAM_Main ----------------------------------------------------------------

CVXCAM_Main::CVXCAM_Main() = default;

CVXCAM_Main::~CVXCAM_Main() = default;

CHalfEdge* CVXCAM_Main::HalfEdgeBetween(const CHalfEdgeVertex* from, const CHalfEdgeVertex* to)
{
    // The pivot side of a fan edge has equal ends and therefore no half-edge; callers get null for
    // it and skip that side.
    if (!from || !to || from == to)
        return nullptr;
    if (!Whole(from))
        return RegionHalfEdge(from, to);
    if (!m_vWalkStart.empty() && IsKept(from)) {
        // FindHalfEdge's answer from the kept walk: the first half-edge to
        // `to`, none when the walk failed.
        for (CHalfEdge* e : Around(from))
            if (e->vertex == to)
                return e;
        return nullptr;
    }
    return m_HalfEdges.FindHalfEdge(m_HalfEdges.GetVertexIndex(from), m_HalfEdges.GetVertexIndex(to));
}

double CVXCAM_Main::SharpCosine()
{
    // Stored float normals put an edge built at exactly the limit a few
    // 1e-8 rad to either side of it; such an edge counts as at the limit.
    // Compared as cosines: sharp when cos(angle) <= cos(limit - rounding).
    constexpr double Rounding = 1e-6;
    return std::cos(double(SharpAngle) - Rounding);
}

// Gives each half-edge with an end vertex a border, sharp or smooth mark and appends the sharp
// ones to the list as neighbouring pairs, a half-edge followed by its opposite. Half-edges without
// an end vertex stay unclassified.
int CVXCAM_Main::ClassifyEdges(std::vector<CHalfEdge*>& sharp)
{
    const int n = m_HalfEdges.GetNumHalfEdges();
    const double limit = SharpCosine();
    // Where the opposite links are mutual (every edge of a manifold mesh)
    // a pair's mark depends on its two triangles only: those marks are set
    // in parallel, each half-edge its own, with a note of what the ordered
    // pass still has to do (1: list the pair, 2: classify it there). The
    // list, and the marks of half-edges whose opposite points elsewhere, then
    // follow in half-edge order, each pair from the half-edge met first.
    std::vector<uint8_t> orderedStep(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) if (n > 100000)
    for (int i = 0; i < n; ++i) {
        CHalfEdge* h = m_HalfEdges.GetHalfEdge(i);
        int32_t mark = MarkUnclassified;
        if (h->vertex && !h->opposite) {
            mark = MarkBorder;
        } else if (h->vertex && h->opposite->opposite == h) {
            // Half-edges lie three to a triangle, so the index divided by 3 is the triangle:
            // half-edge 7 belongs to triangle 2.
            const int o = m_HalfEdges.GetHalfEdgeIndex(h->opposite);
            const float* a = m_HalfEdges.GetTriangleNormal(i / 3);
            const float* b = m_HalfEdges.GetTriangleNormal(o / 3);
            mark = IsSharpPair(a, b, limit) ? MarkSharp : MarkSmooth;
            // Both half-edges of a pair reach this test, but only the lower index lists it. With i
            // = 4 and o = 10 the pair is noted at 4 and passed over at 10, so it does not enter
            // the list twice.
            if (mark == MarkSharp && o > i)
                orderedStep[static_cast<size_t>(i)] = 1;
        } else if (h->vertex) {
            orderedStep[static_cast<size_t>(i)] = 2;
        }
        Mark(h) = mark;
    }
    for (int i = 0; i < n; ++i) {
        const uint8_t step = orderedStep[static_cast<size_t>(i)];
        if (step == 0)
            continue;
        CHalfEdge* h = m_HalfEdges.GetHalfEdge(i);
        if (step == 1) {
            sharp.push_back(h);
            sharp.push_back(h->opposite);
            continue;
        }
        // An earlier turn of this loop may already have marked this half-edge as the opposite of
        // another one. That mark stands, which is why this pass runs serially and in index order.
        if (Mark(h) != MarkUnclassified)
            continue;
        const float* a = m_HalfEdges.GetTriangleNormal(i / 3);
        const float* b = m_HalfEdges.GetTriangleNormal(m_HalfEdges.GetHalfEdgeIndex(h->opposite) / 3);
        const int32_t mark = IsSharpPair(a, b, limit) ? MarkSharp : MarkSmooth;
        Mark(h) = mark;
        Mark(h->opposite) = mark;
        if (mark == MarkSharp) {
            sharp.push_back(h);
            sharp.push_back(h->opposite);
        }
    }
    // The list is not cleared on entry, so this count includes whatever the caller had already put
    // there.
    return static_cast<int>(sharp.size());
}

// Measures the angle between the directions p1 to p2 and q1 to q2 after dropping all four points
// onto the plane, so height differences across it do not count. The result lies between 0 and pi,
// and the order of the points matters: swapping q1 and q2 turns 10 degrees into 170.
float CVXCAM_Main::AngleInPlane(const float* planePoint, const float* planeNormal, const float* p1, const float* p2,
                                const float* q1, const float* q2)
{
    CORVAMathCore math;
    float f[4][3];
    math.ProjectPointOnPlane(p1, planePoint, planeNormal, f[0]);
    math.ProjectPointOnPlane(p2, planePoint, planeNormal, f[1]);
    math.ProjectPointOnPlane(q1, planePoint, planeNormal, f[2]);
    math.ProjectPointOnPlane(q2, planePoint, planeNormal, f[3]);
    const float a[3] = {f[1][0] - f[0][0], f[1][1] - f[0][1], f[1][2] - f[0][2]};
    const float b[3] = {f[3][0] - f[2][0], f[3][1] - f[2][1], f[3][2] - f[2][2]};
    return static_cast<float>(AngleOf(a, b));
}

float CVXCAM_Main::EdgeGap(const CHalfEdge* h, const CHalfEdge* x) const
{
    const CHalfEdgeVertex* hs = m_HalfEdges.StartVertex(h);
    const CHalfEdgeVertex* he = h->vertex;
    const CHalfEdgeVertex* xs = m_HalfEdges.StartVertex(x);
    const CHalfEdgeVertex* xe = x->vertex;
    auto d2 = [](const CHalfEdgeVertex* a, const CHalfEdgeVertex* b) {
        const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
        return dx * dx + dy * dy + dz * dz;
    };
    // Paired half-edges run in opposite directions, so the start of one is compared with the end
    // of the other. The larger squared distance counts: end distances of 0.2 and 0.3 give 0.09.
    // The value is good for comparing candidates, not as a length.
    return std::max(d2(hs, xe), d2(he, xs));
}

void CVXCAM_Main::FitPlaneToFourPoints(const CHalfEdgeVertex* v0, const CHalfEdgeVertex* v1, const CHalfEdgeVertex* v2,
                                       const CHalfEdgeVertex* v3, float* planePoint, float* planeNormal)
{
    float points[12];
    Position(v0, points);
    Position(v1, points + 3);
    Position(v2, points + 6);
    Position(v3, points + 9);
    CCalcFitPlane fit;
    // Both outputs are filled before the fit is called: the z axis as normal and the mean of the
    // four points as plane point. For (0,0,0), (2,0,0), (2,2,0) and (0,2,0) that mean is (1,1,0).
    planeNormal[0] = 0.0f;
    planeNormal[1] = 0.0f;
    planeNormal[2] = 1.0f;
    planePoint[0] = (points[0] + points[3] + points[6] + points[9]) * 0.25f;
    planePoint[1] = (points[1] + points[4] + points[7] + points[10]) * 0.25f;
    planePoint[2] = (points[2] + points[5] + points[8] + points[11]) * 0.25f;
    fit.FitPlaneToArray(points, 4, planePoint, planeNormal);
}

void CVXCAM_Main::FourPointPlane::Fit(const CHalfEdgeVertex* v0, const CHalfEdgeVertex* v1, const CHalfEdgeVertex* v2,
                                      const CHalfEdgeVertex* v3)
{
    // The vertices are stored with the plane so that a later user can ask whether it belongs to a
    // given double edge before relying on it. They go in the order side A start and end, then side
    // B start and end.
    vertices[0] = v0;
    vertices[1] = v1;
    vertices[2] = v2;
    vertices[3] = v3;
    FitPlaneToFourPoints(v0, v1, v2, v3, point, normal);
}

// Reads geometry and links but no marks, and writes only its own result, which lets PairSharpEdges
// call it from several threads. Whether a candidate is still free is decided later, in MakePair.
CVXCAM_Main::PairingGeometry CVXCAM_Main::MeasurePairing(CHalfEdge* h, float toleranceRad) const
{
    PairingGeometry g;
    // For h = A to B in triangle ABC, the neighbour across BC has a third corner D, and its
    // half-edge D to C is the first candidate. Across CA, with third corner E, the second is C to
    // E. Both face h over a strip two triangles wide and run against it. A missing neighbour
    // leaves its candidate empty.
    CHalfEdge* acrossBC = m_HalfEdges.NextHalfEdge(h)->opposite;
    CHalfEdge* acrossCA = m_HalfEdges.PrevHalfEdge(h)->opposite;
    if (acrossBC)
        g.candidates[0] = m_HalfEdges.PrevHalfEdge(acrossBC);
    if (acrossCA)
        g.candidates[1] = m_HalfEdges.NextHalfEdge(acrossCA);
    const CHalfEdgeVertex* hs = m_HalfEdges.StartVertex(h);
    const CHalfEdgeVertex* he = h->vertex;
    for (int k = 0; k < 2; ++k) {
        const CHalfEdge* c = g.candidates[k];
        if (!c || !c->vertex)
            continue;
        g.withinAngle[k] = true;
        // A tolerance of zero or less skips the angle test, so any existing candidate passes. No
        // plane is fitted then, and the plane entry stays without this edge's vertices.
        if (toleranceRad > 0.0f) {
            const CHalfEdgeVertex* cs = m_HalfEdges.StartVertex(c);
            const CHalfEdgeVertex* ce = c->vertex;
            FourPointPlane& plane = g.planes[k];
            plane.Fit(hs, he, cs, ce);
            float p1[3], p2[3], q1[3], q2[3];
            Position(hs, p1);
            Position(he, p2);
            // The candidate's end is passed before its start because it runs against h. Two
            // parallel sides then measure about 0 rather than about 180 degrees.
            Position(ce, q1);
            Position(cs, q2);
            g.withinAngle[k] = AngleInPlane(plane.point, plane.normal, p1, p2, q1, q2) <= toleranceRad;
        }
    }
    // The comparison is strict, so at equal distances the second candidate is preferred.
    if (g.candidates[0] && g.candidates[1] && g.candidates[0]->vertex && g.candidates[1]->vertex)
        g.firstNearer = EdgeGap(h, g.candidates[0]) < EdgeGap(h, g.candidates[1]);
    return g;
}

CVXCAM_Main::CDoubleEdge* CVXCAM_Main::MakePair(CHalfEdge* h, const PairingGeometry& g)
{
    bool valid[2];
    for (int k = 0; k < 2; ++k) {
        const CHalfEdge* c = g.candidates[k];
        // Only smooth or sharp half-edges can be taken as partners. Border and unclassified ones
        // are refused, and so are those already paired, which keeps a half-edge from entering two
        // pairs here.
        valid[k] = c && c->vertex && (Mark(c) == MarkSmooth || Mark(c) == MarkSharp) && g.withinAngle[k];
    }
    int k = -1;
    if (valid[0] && valid[1])
        k = g.firstNearer ? 0 : 1;
    else if (valid[0])
        k = 0;
    else if (valid[1])
        k = 1;
    if (k < 0)
        return nullptr;
    CHalfEdge* chosen = g.candidates[k];
    Mark(h) = MarkPaired;
    Mark(chosen) = MarkPaired;
    // The array may move when it grows, so the pointer returned below is good only until the next
    // double edge is added. Code that keeps a reference to an edge for longer uses its index.
    m_vDoubleEdges.emplace_back(m_HalfEdges.StartVertex(h), h->vertex, m_HalfEdges.StartVertex(chosen), chosen->vertex);
    const int32_t index = static_cast<int32_t>(m_vDoubleEdges.size() - 1);
    // The measured plane is the made edge's: h, then the candidate.
    if (m_vEdgePlanes.size() < 2 * m_vDoubleEdges.size())
        m_vEdgePlanes.resize(2 * m_vDoubleEdges.size());
    // Each double edge owns two plane entries: 2 * index for the edge as made and the one after it
    // for the flipped edge. Edge 3 uses entries 6 and 7.
    m_vEdgePlanes[2 * static_cast<size_t>(index)] = g.planes[k];
    m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(h))] = index;
    m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(chosen))] = index;
    return &m_vDoubleEdges.back();
}

size_t CVXCAM_Main::CurveLimit() const
{
    // A non-zero m_nMeshHalfEdges takes precedence over the structure's own count. With 600
    // half-edges the limit comes to 2 * 600 + 1 = 1201 double edges.
    const size_t halfEdges = m_nMeshHalfEdges ? m_nMeshHalfEdges : static_cast<size_t>(m_HalfEdges.GetNumHalfEdges());
    return CurveGrowthPerHalfEdge * halfEdges + 1;
}

CVXCAM_Main::CDoubleEdge* CVXCAM_Main::PairDoubleEdge(CHalfEdge* h, float toleranceRad)
{
    if (!h || !h->vertex)
        return nullptr;
    // The candidates lie across the edges that leave h's end and enter its
    // start: their links are the whole mesh's where either end is held whole.
    if (!m_vWhole.empty()) {
        CHalfEdgeVertex* a = m_HalfEdges.StartVertex(h);
        CHalfEdgeVertex* c = m_HalfEdges.NextHalfEdge(h)->vertex;
        // With h = a to b and c the third corner, the links across bc and ca are needed. A whole c
        // covers both; without it, b must cover the first and a the second. Otherwise c is noted
        // and nothing is paired.
        if (!Whole(c) && !(Whole(a) && Whole(h->vertex))) {
            Reached(c);
            return nullptr;
        }
    }
    return MakePair(h, MeasurePairing(h, toleranceRad));
}

void CVXCAM_Main::PairSharpEdges(const std::vector<CHalfEdge*>& list)
{
    // Starting afresh drops all earlier double edges, so curves built before this call hold
    // indices that no longer mean anything.
    m_vDoubleEdges.clear();
    m_vEdgePlanes.clear();
    m_vDoubleEdgeIndex.assign(static_cast<size_t>(m_HalfEdges.GetNumHalfEdges()), -1);
    // The plane fits and angles depend on the geometry only: measured in
    // parallel, each into its own entry; the pairs are then made in list
    // order, as one by one.
    const int64_t n = static_cast<int64_t>(list.size());
    if (!m_vWhole.empty())
        for (CHalfEdge* h : list) {
            if (!h->vertex)
                continue;
            Reached(m_HalfEdges.StartVertex(h));
            Reached(h->vertex);
        }
    std::vector<PairingGeometry> geometry(list.size());
    const int threads = LoopThreads(static_cast<size_t>(n), PlaneFitGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < n; ++k)
        if (list[static_cast<size_t>(k)]->vertex)
            geometry[static_cast<size_t>(k)] = MeasurePairing(list[static_cast<size_t>(k)], SharpAngle);
    for (size_t k = 0; k < list.size(); ++k)
        if (Mark(list[k]) == MarkSharp && list[k]->vertex)
            MakePair(list[k], geometry[k]);
}

// Gives back the half-edges of a curve that was too short. The double edges themselves stay in the
// array, still flagged as used, because removing them would shift the indices other curves hold.
void CVXCAM_Main::ReleaseCurve(const CDoubleCurve& curve)
{
    for (int32_t index : curve.indices) {
        const CDoubleEdge e = m_vDoubleEdges[static_cast<size_t>(index)];
        for (CHalfEdge* h : {HalfEdgeBetween(e.sideAStart, e.sideAEnd), HalfEdgeBetween(e.sideBStart, e.sideBEnd)}) {
            if (!h)
                continue;
            // Smooth rather than sharp: the half-edge can still be chosen as a partner, and with
            // its index at -1 CompleteCurves may pair it again.
            Mark(h) = MarkSmooth;
            m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(h))] = -1;
        }
    }
}

int CVXCAM_Main::BuildDoubleCurves(std::vector<CDoubleCurve>& curves)
{
    int kept = 0;
    // Taken before any curve grows. Fans append further double edges during the loop below, and
    // these must not become starting edges of curves.
    const size_t existing = m_vDoubleEdges.size();
    // Each curve's extension looks for a gap continuation from its first
    // edge as made and, reversed, flipped: the planes of both, fitted here in
    // parallel (each entry its own; the same fit as where it is used).
    m_vEdgePlanes.resize(2 * existing);
    const int64_t count = static_cast<int64_t>(existing);
    const int threads = LoopThreads(existing, PlaneFitGrain);
#pragma omp parallel for schedule(dynamic, 256) num_threads(threads)
    for (int64_t i = 0; i < count; ++i) {
        const CDoubleEdge& e = m_vDoubleEdges[static_cast<size_t>(i)];
        if (e.used || !e.sideAStart || !e.sideBStart)
            continue;
        FourPointPlane& made = m_vEdgePlanes[2 * static_cast<size_t>(i)];
        // PairSharpEdges has usually stored this plane already. It is fitted again only if the
        // entry does not carry this edge's vertices.
        if (!made.Of(e))
            made.Fit(e.sideAStart, e.sideAEnd, e.sideBStart, e.sideBEnd);
        m_vEdgePlanes[2 * static_cast<size_t>(i) + 1].Fit(e.sideBStart, e.sideBEnd, e.sideAStart, e.sideAEnd);
    }
    for (size_t i = 0; i < existing && m_vMissed.size() < MaxMissesPerRun; ++i) {
        if (m_vDoubleEdges[i].used)
            continue;
        CDoubleCurve curve(m_vDoubleEdges);
        curve.indices.push_back(static_cast<int32_t>(i));
        m_vDoubleEdges[i].used = 1;
        // True means the curve closed on itself, and there is no other end to extend. Otherwise
        // the curve is reversed so that its former start becomes the growing end, since
        // ExtendCurve adds only at the back.
        if (!ExtendCurve(curve)) {
            curve.Reverse();
            ExtendCurve(curve);
        }
        int solid = 0;
        for (int32_t index : curve.indices) {
            const CDoubleEdge& e = m_vDoubleEdges[static_cast<size_t>(index)];
            // Fan edges, with one side shrunk to a point, do not count towards the minimum length.
            // A curve of two real edges and five fan edges has a solid count of 2.
            if (!e.IsDegenerateA() && !e.IsDegenerateB())
                ++solid;
        }
        if (solid < MinCurveEdges) {
            ReleaseCurve(curve);
            continue;
        }
        curves.push_back(std::move(curve));
        ++kept;
    }
    return kept;
}

// Adds double edges at the back of the curve until nothing fits, then tries to close it. A direct
// continuation is preferred; failing that, an edge that touches on one side is taken and the other
// side bridged by a fan. Returns true when the end meets the start.
bool CVXCAM_Main::ExtendCurve(CDoubleCurve& curve)
{
    if (curve.indices.empty())
        return false;
    std::vector<int32_t>& candidates = m_vCandidates;
    std::vector<CHalfEdge*>& scratch = m_vFanScratch;
    const size_t limit = CurveLimit();
    // A region's run that noted vertices it does not hold whole is repeated
    // on a larger region: it goes on only to note more of them, so that the
    // region grows by more than one step a round.
    while (curve.indices.size() < limit && m_vMissed.size() < MaxMissesPerRun) {
        // A copy, because FillFanGap appends to m_vDoubleEdges and a reference into it could
        // dangle.
        const CDoubleEdge p = m_vDoubleEdges[static_cast<size_t>(curve.indices.back())];
        candidates.clear();
        FindAdjacentDoubleEdges(p, candidates);
        bool reversed = false;
        bool sideA = true, sideB = true;
        int n = FindDirectContinuation(p, candidates, reversed);
        // FindDirectContinuation does not look at the used flag. A direct neighbour already in a
        // curve, as at the seam of a closed one, is therefore caught here and the gap search tried
        // instead.
        if (n < 0 || m_vDoubleEdges[static_cast<size_t>(n)].used) {
            m_nGapFrom = curve.indices.back();
            n = FindGapContinuation(p, candidates, reversed, sideA, sideB);
            m_nGapFrom = -1;
        }
        if (n < 0)
            break;
        // The flip has to come before next is read, because the fan below needs the edge's ends as
        // they will stand in the curve.
        if (reversed)
            m_vDoubleEdges[static_cast<size_t>(n)].Flip();
        const CDoubleEdge next = m_vDoubleEdges[static_cast<size_t>(n)];
        int filled = 0;
        // After a direct continuation both flags are still true and no fan is needed. If only side
        // A joins, the fan turns about that joint on side A. If only side B joins, it turns about
        // the joint on side B and is walked from next back to p, hence the reverse argument of 1.
        if (sideA && !sideB)
            filled = FillFanGap(p.sideAEnd, p.sideBStart, next.sideBEnd, 0, curve, scratch);
        else if (sideB && !sideA)
            filled = FillFanGap(next.sideBEnd, next.sideAStart, p.sideAEnd, 1, curve, scratch);
        if (filled != 0) {
            // Left as it was found, for the other end or a later curve.
            if (reversed)
                m_vDoubleEdges[static_cast<size_t>(n)].Flip();
            break;
        }
        // Marked and appended only after the fan has gone in, so the fan's edges stand between p
        // and this one in the curve.
        m_vDoubleEdges[static_cast<size_t>(n)].used = 1;
        curve.indices.push_back(n);
    }
    const CDoubleEdge first = m_vDoubleEdges[static_cast<size_t>(curve.indices.front())];
    const CDoubleEdge last = m_vDoubleEdges[static_cast<size_t>(curve.indices.back())];
    if (last.sideBStart == first.sideBEnd)
        return true;
    // The ends share only their side A vertex, so a fan about it has to bridge side B. The curve
    // counts as closed only if that walk succeeds.
    if (last.sideAEnd == first.sideAStart)
        return FillFanGap(last.sideAEnd, last.sideBStart, first.sideBEnd, 0, curve, scratch) == 0;
    return false;
}

// Works in two passes. The first pairs the half-edges on the other face of each curve side,
// without an angle limit; the second lets open curves grow over these new pairs. All pairing is
// done first, so a curve can also use pairs found next to another curve.
void CVXCAM_Main::CompleteCurves(std::vector<CDoubleCurve>& curves)
{
    const size_t before = m_vDoubleEdges.size();
    for (CDoubleCurve& curve : curves) {
        for (size_t k = 0; k < curve.indices.size(); ++k) {
            // A copy is needed, since PairDoubleEdge may enlarge the array while both sides are
            // still being visited.
            const CDoubleEdge e = curve.Edge(k);
            for (CHalfEdge* h : {HalfEdgeBetween(e.sideAEnd, e.sideAStart), HalfEdgeBetween(e.sideBEnd, e.sideBStart)})
                if (h && m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(h))] < 0)
                    PairDoubleEdge(h, -1.0f);
        }
    }
    // A region's run that noted a vertex it does not hold whole is repeated:
    // it logs nothing.
    if (!m_vMissed.empty())
        return;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Added %d double edges\n", static_cast<int>(m_vDoubleEdges.size() - before));
    for (size_t i = 0; i < curves.size(); ++i) {
        CDoubleCurve& curve = curves[i];
        if (curve.IsClosed())
            continue;
        const int count = static_cast<int>(curve.indices.size());
        if (!ExtendCurve(curve)) {
            curve.Reverse();
            ExtendCurve(curve);
        }
        if (!m_vMissed.empty())
            return;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Completed curve %d: %d->%d double edges\n", static_cast<int>(i), count,
                                  static_cast<int>(curve.indices.size()));
    }
}

std::span<CHalfEdge* const> CVXCAM_Main::Around(const CHalfEdgeVertex* v)
{
    if (!m_vWalkStart.empty() && IsKept(v)) {
        // The walk of vertex r occupies the entries from m_vWalkStart[r] up to, but not including,
        // m_vWalkStart[r + 1]. Starts of 0, 6 and 11 give vertex 0 six half-edges and vertex 1
        // five.
        const size_t r = static_cast<size_t>(m_HalfEdges.GetVertexIndex(v));
        return {m_vWalks.data() + m_vWalkStart[r], m_vWalks.data() + m_vWalkStart[r + 1]};
    }
    // This buffer is shared by the calls that have no kept walk. The span returned for one vertex
    // is overwritten by the next such call, so finish with it before asking for another vertex.
    m_vAround.clear();
    m_HalfEdges.GetVertexHalfEdges(v, m_vAround);
    return m_vAround;
}

// Collects the double edges that could follow p. A successor has one side leaving p's side A end
// and the other entering p's side B start, whichever way round it is stored, so the first loop
// looks at outgoing half-edges and the second at incoming ones. Results are appended to out.
int CVXCAM_Main::FindAdjacentDoubleEdges(const CDoubleEdge& p, std::vector<int32_t>& out)
{
    const size_t before = out.size();
    if (p.sideAEnd) {
        Reached(p.sideAEnd);
        for (CHalfEdge* h : Around(p.sideAEnd)) {
            const int32_t d = m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(h))];
            if (d >= 0)
                out.push_back(d);
        }
    }
    if (p.sideBStart) {
        Reached(p.sideBStart);
        for (CHalfEdge* h : Around(p.sideBStart)) {
            if (!h->opposite)
                continue;
            const int32_t d = m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(h->opposite))];
            if (d < 0)
                continue;
            const CDoubleEdge& e = m_vDoubleEdges[static_cast<size_t>(d)];
            // A double edge with a side leaving p's side A end belongs to the first loop; passing
            // over it here avoids listing it twice.
            if (e.sideAStart == p.sideAEnd || e.sideBStart == p.sideAEnd)
                continue;
            out.push_back(d);
        }
    }
    return static_cast<int>(out.size() - before);
}

int CVXCAM_Main::FindDirectContinuation(const CDoubleEdge& p, const std::vector<int32_t>& candidates, bool& reversed)
{
    for (int32_t c : candidates) {
        const CDoubleEdge& n = m_vDoubleEdges[static_cast<size_t>(c)];
        if (n.ContinuesDirectly(p)) {
            reversed = false;
            return c;
        }
        if (n.ContinuesReversed(p)) {
            reversed = true;
            return c;
        }
    }
    return -1;
}

// Looks for an unused edge that shares one vertex with the end of p and heads on in nearly the
// same direction. There is no early exit: a later candidate that passes replaces an earlier one,
// so candidate order matters. The output flags change only when something is found.
int CVXCAM_Main::FindGapContinuation(const CDoubleEdge& p, const std::vector<int32_t>& candidates, bool& reversed,
                                     bool& sideAConnects, bool& sideBConnects)
{
    float point[3], normal[3];
    bool planeFitted = false;
    int found = -1;
    for (int32_t c : candidates) {
        const CDoubleEdge n = m_vDoubleEdges[static_cast<size_t>(c)];
        if (n.used)
            continue;
        bool rev = false, a = false, b = false;
        bool pass = false;
        const bool touches = n.sideAStart == p.sideAEnd || n.sideBEnd == p.sideBStart || n.sideBStart == p.sideAEnd ||
                             n.sideAEnd == p.sideBStart;
        // The plane is the same for all candidates, so it is obtained once and only when one
        // actually touches p. A stored plane is used if its vertices match p, either as made or
        // flipped; otherwise it is fitted.
        if (touches && !planeFitted) {
            const FourPointPlane* known = nullptr;
            for (size_t k = 0; m_nGapFrom >= 0 && k < 2 && !known; ++k) {
                const size_t at = 2 * static_cast<size_t>(m_nGapFrom) + k;
                if (at < m_vEdgePlanes.size() && m_vEdgePlanes[at].Of(p))
                    known = &m_vEdgePlanes[at];
            }
            if (known) {
                std::copy(known->point, known->point + 3, point);
                std::copy(known->normal, known->normal + 3, normal);
            } else {
                FitPlaneToFourPoints(p.sideAStart, p.sideAEnd, p.sideBStart, p.sideBEnd, point, normal);
            }
            planeFitted = true;
        }
        if (n.sideAStart == p.sideAEnd) {
            pass = CheckGapAngles(point, normal, p.sideAStart, p.sideAEnd, p.sideBStart, p.sideBEnd, n.sideAStart,
                                  n.sideAEnd, n.sideBStart, n.sideBEnd) &&
                   IsChainStart(n, true);
            a = true;
        } else if (n.sideBEnd == p.sideBStart) {
            // The joint is on side B here, so that side is passed first, from end to start, which
            // is its direction of travel. CheckGapAngles can then treat the joined side the same
            // way in all four cases.
            pass = CheckGapAngles(point, normal, p.sideBEnd, p.sideBStart, p.sideAEnd, p.sideAStart, n.sideBEnd,
                                  n.sideBStart, n.sideAEnd, n.sideAStart) &&
                   IsChainStart(n, true);
            b = true;
        } else if (n.sideBStart == p.sideAEnd) {
            pass = CheckGapAngles(point, normal, p.sideAStart, p.sideAEnd, p.sideBStart, p.sideBEnd, n.sideBStart,
                                  n.sideBEnd, n.sideAStart, n.sideAEnd) &&
                   IsChainStart(n, false);
            rev = true;
            a = true;
        } else if (n.sideAEnd == p.sideBStart) {
            pass = CheckGapAngles(point, normal, p.sideBEnd, p.sideBStart, p.sideAEnd, p.sideAStart, n.sideAEnd,
                                  n.sideAStart, n.sideBEnd, n.sideBStart) &&
                   IsChainStart(n, false);
            rev = true;
            b = true;
        }
        if (!pass)
            continue;
        found = c;
        reversed = rev;
        sideAConnects = a;
        sideBConnects = b;
    }
    return found;
}

bool CVXCAM_Main::CheckGapAngles(const float* planePoint, const float* planeNormal, const CHalfEdgeVertex* p0,
                                 const CHalfEdgeVertex* p1, const CHalfEdgeVertex* p2, const CHalfEdgeVertex* p3,
                                 const CHalfEdgeVertex* q0, const CHalfEdgeVertex* q1, const CHalfEdgeVertex* q2,
                                 const CHalfEdgeVertex* q3)
{
    const CHalfEdgeVertex* const pv[4] = {p0, p1, p2, p3};
    const CHalfEdgeVertex* const qv[4] = {q0, q1, q2, q3};
    float P[4][3], Q[4][3];
    for (int k = 0; k < 4; ++k) {
        Position(pv[k], P[k]);
        Position(qv[k], Q[k]);
    }
    auto angle = [&](const float* a1, const float* a2, const float* b1, const float* b2) {
        return AngleInPlane(planePoint, planeNormal, a1, a2, b1, b2);
    };
    // Points 0 to 1 are the joined side and 3 to 2 the other, both in the direction of travel.
    // Each side must turn by less than the limit; a turn of exactly the limit is refused.
    if (angle(P[0], P[1], Q[0], Q[1]) >= GapAngleLimit || angle(P[3], P[2], Q[3], Q[2]) >= GapAngleLimit)
        return false;
    // The far point q1 must lie at least as straight ahead of its own side as of the other. With
    // p0 (0,0), p1 (1,0), p3 (0,1), p2 (1,1), a q1 at (2,0) gives 0 against about 26.6 degrees and
    // passes; at (2,1) the values swap and it fails. The next test does the same for q2.
    if (angle(P[0], P[1], P[0], Q[1]) > angle(P[3], P[2], P[3], Q[1]))
        return false;
    if (angle(P[3], P[2], P[3], Q[2]) > angle(P[0], P[1], P[0], Q[2]))
        return false;
    return true;
}

// Tells whether the joint end of n is free. The search looks beyond an edge's end, so flip is true
// when the joint is at n's start. If another double edge already continues there, n sits inside a
// chain, and a gap must not be bridged into its middle.
bool CVXCAM_Main::IsChainStart(const CDoubleEdge& n, bool flip)
{
    CDoubleEdge copy = n;
    if (flip)
        copy.Flip();
    // A list of its own, because the caller is still looping over the candidates of ExtendCurve
    // while this one is refilled.
    std::vector<int32_t>& adjacent = m_vChainAdjacent;
    adjacent.clear();
    FindAdjacentDoubleEdges(copy, adjacent);
    for (int32_t c : adjacent) {
        const CDoubleEdge& e = m_vDoubleEdges[static_cast<size_t>(c)];
        if (e.ContinuesDirectly(copy) || e.ContinuesReversed(copy))
            return false;
    }
    return true;
}

// Bridges a gap by walking the triangles round pivot from one vertex to the other, adding one
// double edge per triangle with one side fixed on pivot. Returns 0 on success and -1 if the walk
// cannot get there; on failure the curve, the edge array and the half-edge indices are as before.
int CVXCAM_Main::FillFanGap(CHalfEdgeVertex* pivot, CHalfEdgeVertex* from, CHalfEdgeVertex* to, int reverse,
                            CDoubleCurve& curve, std::vector<CHalfEdge*>& scratch)
{
    CHalfEdge* current = HalfEdgeBetween(pivot, from);
    if (!current)
        return -1;
    scratch.clear();
    const size_t before = m_vDoubleEdges.size();
    CHalfEdgeVertex* previous = from;
    bool reached = false;
    for (int step = 0; step < CORVAHalfEdgeStructure::WalkLimit; ++step) {
        // A border ends the walk, as there is no triangle beyond it. Coming back to from, tested
        // below, means a full turn without meeting to.
        if (!current->opposite)
            break;
        CHalfEdge* out = m_HalfEdges.NextHalfEdge(current->opposite);
        CHalfEdgeVertex* x = out->vertex;
        if (!x || x == from)
            break;
        // Side B runs from the new vertex back to the previous one, against the curve. With from
        // b0 and to b2, the walk adds B(b1,b0) and then B(b2,b1), both with side A at pivot.
        m_vDoubleEdges.emplace_back(pivot, pivot, x, previous);
        scratch.push_back(m_HalfEdges.NextHalfEdge(out));
        if (x == to) {
            reached = true;
            break;
        }
        current = out;
        previous = x;
    }
    if (!reached) {
        // Only the edges added by this walk are dropped. The curve and m_vDoubleEdgeIndex are
        // written after this point, so nothing refers to them yet.
        m_vDoubleEdges.resize(before);
        return -1;
    }
    const size_t added = m_vDoubleEdges.size() - before;
    for (size_t k = 0; k < added; ++k) {
        // A reverse fan was walked against the curve, so its edges go in last to first, each
        // flipped. B(b1,b0), B(b2,b1) become A(b2,b1), A(b1,b0) with side B at pivot, leading from
        // b2 to b0.
        const size_t j = reverse ? added - 1 - k : k;
        const int32_t index = static_cast<int32_t>(before + j);
        if (reverse)
            m_vDoubleEdges[before + j].Flip();
        curve.indices.push_back(index);
        // scratch holds the outer half-edge of each triangle in walking order, so entry j belongs
        // to edge before + j in either direction. Registering it lets later searches and
        // ReleaseCurve find the fan edge.
        m_vDoubleEdgeIndex[static_cast<size_t>(m_HalfEdges.GetHalfEdgeIndex(scratch[j]))] = index;
    }
    return 0;
}
