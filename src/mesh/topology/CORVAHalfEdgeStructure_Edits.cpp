// Edge collapses, flips and the mesh-quality passes built on them.
// Notation as in the header: h runs A->B in slot (A, B, C); its opposite o
// runs B->A in slot (B, A, D). "Kill" sets a half-edge's vertex to null.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/MeshObjectUtils.h"

namespace {

inline float SquaredLength(const CHalfEdgeVertex* a, const CHalfEdgeVertex* b)
{
    const float dx = b->x - a->x;
    const float dy = b->y - a->y;
    const float dz = b->z - a->z;
    return dx * dx + dy * dy + dz * dz;
}

using Vec3d = std::array<double, 3>;

Vec3d PositionOf(const CHalfEdgeVertex* v) { return {v->x, v->y, v->z}; }

// The unit normal of the triangle (a, b, c); false for one without area.
bool UnitNormal(const Vec3d& a, const Vec3d& b, const Vec3d& c, Vec3d& n)
{
    const Vec3d u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0))
        return false;
    for (double& x : n)
        x /= length;
    return true;
}

double Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void Position(const CHalfEdgeVertex* v, float* out)
{
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
}

}   // namespace

void CORVAHalfEdgeStructure::EnsureSingularMarks()
{
    if (m_bSingularKnown && m_vSingular.size() == m_vVertices.size())
        return;
    const size_t nH = m_vHalfEdges.size();
    std::vector<int32_t> leaving(m_vVertices.size(), 0);
    // Counts by atomic increments: the totals do not depend on the order.
    const int64_t halfEdges = static_cast<int64_t>(nH);
    int32_t* counts = leaving.data();
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(nH))
    for (int64_t i = 0; i < halfEdges; ++i) {
        const CHalfEdge* h = &m_vHalfEdges[static_cast<size_t>(i)];
        if (!h->vertex)
            continue;
        if (const CHalfEdgeVertex* s = StartVertex(h)) {
#pragma omp atomic update
            ++counts[GetVertexIndex(s)];
        }
    }
    m_vSingular.assign(m_vVertices.size(), 0);
    // The walks only read the links and each writes its own mark; a swap on
    // a big mesh pays for this once, so it runs on the team.
    const int64_t count = static_cast<int64_t>(m_vVertices.size());
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count));
#pragma omp parallel num_threads(threads)
    {
        std::vector<CHalfEdge*> walk;
#pragma omp for schedule(static)
        for (int64_t v = 0; v < count; ++v) {
            const CHalfEdgeVertex* rec = &m_vVertices[static_cast<size_t>(v)];
            if (!rec->outgoing || !rec->outgoing->vertex)
                continue;
            walk.clear();
            const size_t expected = static_cast<size_t>(leaving[static_cast<size_t>(v)]);
            const int result = WalkVertex(rec, walk, expected + 1, true, false);
            if (result != 0 || walk.size() != expected)
                m_vSingular[static_cast<size_t>(v)] = 1;
        }
    }
    m_bSingularKnown = true;
}

bool CORVAHalfEdgeStructure::IsSingular(const CHalfEdgeVertex* v)
{
    EnsureSingularMarks();
    return m_vSingular[GetVertexIndex(v)] != 0;
}

int CORVAHalfEdgeStructure::AppendLinkNeighbours(const CHalfEdgeVertex* v, std::vector<CHalfEdgeVertex*>& out,
                                                 bool& onBorder, const CHalfEdge* h, std::vector<CHalfEdge*>* halfEdges)
{
    onBorder = false;
    m_vWalk.clear();
    if (GetVertexHalfEdges(v, m_vWalk) != 0)
        return -1;
    if (halfEdges) {
        for (CHalfEdge* e : m_vWalk)
            if (e->vertex && e != h && e != h->opposite)
                halfEdges->push_back(e);
    }
    for (const CHalfEdge* e : m_vWalk) {
        if (!e->opposite)
            onBorder = true;
        if (e->vertex)
            out.push_back(e->vertex);
        if (!PrevHalfEdge(e)->opposite) {
            onBorder = true;
            if (CHalfEdgeVertex* far = NextHalfEdge(e)->vertex)
                out.push_back(far);
        }
    }
    return 0;
}

int CORVAHalfEdgeStructure::CanCollapseEdge(CHalfEdge* h, int borderEdge)
{
    return CanCollapseEdge(h, borderEdge, nullptr);
}

int CORVAHalfEdgeStructure::CanCollapseEdge(CHalfEdge* h, int borderEdge, std::vector<CHalfEdge*>* neighbours)
{
    CHalfEdgeVertex* A = StartVertex(h);
    CHalfEdgeVertex* B = h->vertex;
    if (!A || !B || A == B)
        return -1;
    // A singular end hides some of its neighbours from the walk, so the test
    // cannot be made; a singular third corner could lose the only triangle
    // of one of its fans, and with it every half-edge its record reaches.
    const CHalfEdgeVertex* C = NextHalfEdge(h)->vertex;
    const CHalfEdgeVertex* D = h->opposite ? NextHalfEdge(h->opposite)->vertex : nullptr;
    if (IsSingular(A) || IsSingular(B) || (C && IsSingular(C)) || (D && IsSingular(D)))
        return -1;

    m_vLink.clear();
    bool aBorder = false, bBorder = false;
    if (AppendLinkNeighbours(A, m_vLink, aBorder, h, neighbours) != 0)
        return -1;
    const size_t aCount = m_vLink.size();
    if (AppendLinkNeighbours(B, m_vLink, bBorder, h, neighbours) != 0)
        return -1;

    // Vertex states serve as marks: B's ring 0, then A's ring 1; B's entries
    // still at 1 are the common neighbours.
    const size_t n = m_vLink.size();
    m_vSavedStates.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_vSavedStates[i] = m_vLink[i]->state;
    for (size_t i = aCount; i < n; ++i)
        m_vLink[i]->state = 0;
    for (size_t i = 0; i < aCount; ++i)
        m_vLink[i]->state = 1;
    int common = 0;
    for (size_t i = aCount; i < n; ++i)
        common += m_vLink[i]->state == 1 ? 1 : 0;
    // Backwards, so that a vertex listed twice ends with its first saved state.
    for (size_t i = n; i-- > 0;)
        m_vLink[i]->state = m_vSavedStates[i];

    if (common > 2 || (borderEdge != 0 && common > 1))
        return -1;
    // Both ends on a border: the border itself counts as one more common
    // neighbour, so an interior edge or a border edge with a second common
    // neighbour would pinch the surface into a singular vertex.
    if (aBorder && bBorder && (h->opposite || common > 1))
        return -1;
    return 0;
}

bool CORVAHalfEdgeStructure::CollapseKeepsShape(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B, const float* newPos,
                                                const std::vector<CHalfEdge*>& list, float minAngle) const
{
    // The way the fan faces: the sum of its triangles' doubled areas along
    // their normals, for the triangles too thin to have a way of their own.
    double fan[3] = {0.0, 0.0, 0.0};
    for (const CHalfEdge* e : list) {
        const CHalfEdge* next = NextHalfEdge(e);
        if (!e->vertex || !next->vertex)
            continue;
        const CHalfEdgeVertex* s = StartVertex(e);
        const double u[3] = {e->vertex->x - s->x, e->vertex->y - s->y, e->vertex->z - s->z};
        const double w[3] = {next->vertex->x - s->x, next->vertex->y - s->y, next->vertex->z - s->z};
        fan[0] += u[1] * w[2] - u[2] * w[1];
        fan[1] += u[2] * w[0] - u[0] * w[2];
        fan[2] += u[0] * w[1] - u[1] * w[0];
    }
    const Vec3d np{newPos[0], newPos[1], newPos[2]};
    for (const CHalfEdge* e : list) {
        const CHalfEdge* next = NextHalfEdge(e);
        // A triangle with A or B as third corner disappears with the edge.
        if (!e->vertex || !next->vertex || next->vertex == A || next->vertex == B)
            continue;
        float start[3], b[3], c[3];
        Position(StartVertex(e), start);
        Position(e->vertex, b);
        Position(next->vertex, c);
        const float before = m_MathCore.ComputeMinTriangleAngle(start, b, c);
        const float after = m_MathCore.ComputeMinTriangleAngle(newPos, b, c);
        if (!(after > 0.0f) || (after < minAngle && after < before))
            return false;
        Vec3d now{}, was{};
        if (!UnitNormal(np, PositionOf(e->vertex), PositionOf(next->vertex), now))
            return false;
        const bool shaped = before >= minAngle && UnitNormal(PositionOf(StartVertex(e)), PositionOf(e->vertex),
                                                             PositionOf(next->vertex), was);
        if (Dot(now, shaped ? was : Vec3d{fan[0], fan[1], fan[2]}) < 0.0)
            return false;
    }
    return true;
}

int CORVAHalfEdgeStructure::CheckCollapseNormals(const CHalfEdgeVertex* A, const CHalfEdgeVertex* B,
                                                 const float* newPos, std::vector<CHalfEdge*>& list,
                                                 std::vector<float>& normals)
{
    for (const CHalfEdge* e : list) {
        const CHalfEdge* next = NextHalfEdge(e);
        float normal[3] = {0.0f, 0.0f, 0.0f};
        if (e->vertex && next->vertex) {
            float b[3], c[3];
            Position(e->vertex, b);
            Position(next->vertex, c);
            m_MathCore.ComputeTriangleNormal(newPos, b, c, normal);
        }
        normals.push_back(normal[0]);
        normals.push_back(normal[1]);
        normals.push_back(normal[2]);
        // A triangle with A or B as third corner disappears with the edge.
        if (!next->vertex || next->vertex == A || next->vertex == B)
            continue;
        const float* stored = &m_vNormals[Index(e) - Index(e) % 3];
        if (normal[0] * stored[0] + normal[1] * stored[1] + normal[2] * stored[2] < 0.0f) {
            normals.clear();
            list.clear();
            return -1;
        }
    }
    list.clear();
    return 0;
}

void CORVAHalfEdgeStructure::StoreListedNormals(const std::vector<CHalfEdge*>& list, const std::vector<float>& normals)
{
    const size_t n = std::min(list.size(), normals.size() / 3);
    for (size_t i = 0; i < n; ++i) {
        float* slot = &m_vNormals[Index(list[i]) - Index(list[i]) % 3];
        slot[0] = normals[3 * i];
        slot[1] = normals[3 * i + 1];
        slot[2] = normals[3 * i + 2];
    }
}

void CORVAHalfEdgeStructure::RedirectIncoming(CHalfEdgeVertex* removed, CHalfEdgeVertex* kept, const CHalfEdge* skip)
{
    // The whole fan is needed here, whatever its valence; the walk is bounded
    // only against broken links.
    m_vWalk.clear();
    WalkVertex(removed, m_vWalk, m_vHalfEdges.size(), false, false);
    for (CHalfEdge* e : m_vWalk) {
        CHalfEdge* o = e->opposite;
        if (o && o != skip && o->vertex)
            o->vertex = kept;
        CHalfEdge* prev = PrevHalfEdge(e);
        if (!prev->opposite && prev->vertex)
            prev->vertex = kept;
    }
}

void CORVAHalfEdgeStructure::KeepLiveOutgoing(CHalfEdgeVertex* v, std::initializer_list<CHalfEdge*> candidates)
{
    if (!v || !v->outgoing || v->outgoing->vertex)
        return;
    for (CHalfEdge* c : candidates) {
        if (c && c->vertex) {
            v->outgoing = c;
            return;
        }
    }
}

void CORVAHalfEdgeStructure::LinkOpposites(CHalfEdge* a, CHalfEdge* b)
{
    if (a)
        a->opposite = b;
    if (b)
        b->opposite = a;
}

bool CORVAHalfEdgeStructure::IsTetrahedronEdge(const CHalfEdge* h) const
{
    const CHalfEdge* o = h->opposite;
    if (!o)
        return false;
    const CHalfEdge* acrossNext = NextHalfEdge(h)->opposite;
    const CHalfEdge* acrossPrev = PrevHalfEdge(h)->opposite;
    if (!acrossNext || !acrossPrev)
        return false;
    const CHalfEdgeVertex* D = NextHalfEdge(o)->vertex;
    return D && NextHalfEdge(acrossNext)->vertex == D && NextHalfEdge(acrossPrev)->vertex == D;
}

void CORVAHalfEdgeStructure::CollapseTetrahedron(CHalfEdge* h, CHalfEdgeVertex* kept, CHalfEdgeVertex* removed,
                                                 std::vector<CHalfEdge*>& list)
{
    CHalfEdge* o = h->opposite;
    CHalfEdge* acrossNext = NextHalfEdge(h)->opposite;
    CHalfEdge* acrossPrev = PrevHalfEdge(h)->opposite;
    CHalfEdgeVertex* C = NextHalfEdge(h)->vertex;
    kept->outgoing = nullptr;
    removed->outgoing = nullptr;
    C->outgoing = nullptr;
    // D keeps its record; it has no live half-edge any more.
    CHalfEdge* killed[11] = {PrevHalfEdge(h),          NextHalfEdge(h),          o,
                             NextHalfEdge(o),          PrevHalfEdge(o),          acrossNext,
                             NextHalfEdge(acrossNext), PrevHalfEdge(acrossNext), acrossPrev,
                             NextHalfEdge(acrossPrev), PrevHalfEdge(acrossPrev)};
    h->vertex = nullptr;
    for (CHalfEdge* e : killed) {
        e->vertex = nullptr;
        list.push_back(e);
    }
    m_nLiveTriangles -= 4;
}

void CORVAHalfEdgeStructure::CollapseEdge(CHalfEdge* h, std::vector<CHalfEdge*>& list,
                                          const std::vector<float>& normals)
{
    CHalfEdgeVertex* A = StartVertex(h);
    CHalfEdgeVertex* B = h->vertex;
    if (!A || !B) {
        // A dead half-edge: nothing to collapse, nothing changed.
        list.clear();
        return;
    }
    CHalfEdgeVertex* K = A;
    CHalfEdgeVertex* R = B;
    if (B->state == StateBorder) {
        K = B;
        R = A;
    }
    if (IsTetrahedronEdge(h)) {
        CollapseTetrahedron(h, K, R, list);
        return;
    }

    StoreListedNormals(list, normals);
    RedirectIncoming(R, K, h);

    CHalfEdge* o = h->opposite;
    CHalfEdge* nextH = NextHalfEdge(h);
    CHalfEdge* prevH = PrevHalfEdge(h);
    CHalfEdge* nextO = o ? NextHalfEdge(o) : nullptr;
    CHalfEdge* prevO = o ? PrevHalfEdge(o) : nullptr;
    CHalfEdgeVertex* C = nextH->vertex;
    CHalfEdgeVertex* D = o ? nextO->vertex : nullptr;
    // The outside neighbours across the removed triangles' outer edges.
    CHalfEdge* outPrevH = prevH->opposite;
    CHalfEdge* outNextH = nextH->opposite;
    CHalfEdge* outPrevO = o ? prevO->opposite : nullptr;
    CHalfEdge* outNextO = o ? nextO->opposite : nullptr;

    h->vertex = nullptr;
    list.clear();
    if (o) {
        o->vertex = nullptr;
        list.push_back(o);
    }
    prevH->vertex = nullptr;
    list.push_back(prevH);
    if (o) {
        prevO->vertex = nullptr;
        list.push_back(prevO);
    }
    nextH->vertex = nullptr;
    list.push_back(nextH);
    if (o) {
        nextO->vertex = nullptr;
        list.push_back(nextO);
    }

    if (!K->outgoing || !K->outgoing->vertex)
        K->outgoing = R->outgoing;
    R->outgoing = nullptr;

    LinkOpposites(outPrevH, outNextH);
    if (o)
        LinkOpposites(outPrevO, outNextO);

    m_vTouched.assign({K, C});
    if (D)
        m_vTouched.push_back(D);
    RepairOutgoingHalfEdges(m_vTouched);
    // The search above starts from the dead half-edge and can miss the live
    // ones next to a border; the outer half-edges of the removed slots that
    // start at each vertex are known here.
    KeepLiveOutgoing(K, {outPrevH, outNextH ? NextHalfEdge(outNextH) : nullptr, outPrevO,
                         outNextO ? NextHalfEdge(outNextO) : nullptr});
    KeepLiveOutgoing(C, {outNextH, outPrevH ? NextHalfEdge(outPrevH) : nullptr});
    KeepLiveOutgoing(D, {outNextO, outPrevO ? NextHalfEdge(outPrevO) : nullptr});

    GetVertexEdgeRing(K, list);
    m_nLiveTriangles -= o ? 2 : 1;
}

void CORVAHalfEdgeStructure::CollapseBorderEdge(CHalfEdge* h, std::vector<CHalfEdge*>& list,
                                                const std::vector<float>& normals)
{
    CHalfEdgeVertex* A = StartVertex(h);
    CHalfEdgeVertex* B = h->vertex;
    if (!A || !B || h->opposite) {
        // Not a live border half-edge: nothing changed.
        list.clear();
        return;
    }
    StoreListedNormals(list, normals);
    RedirectIncoming(B, A, h);

    CHalfEdge* nextH = NextHalfEdge(h);
    CHalfEdge* prevH = PrevHalfEdge(h);
    CHalfEdgeVertex* C = nextH->vertex;
    CHalfEdge* outPrevH = prevH->opposite;
    CHalfEdge* outNextH = nextH->opposite;

    h->vertex = nullptr;
    list.clear();
    prevH->vertex = nullptr;
    list.push_back(prevH);
    nextH->vertex = nullptr;
    list.push_back(nextH);

    if (!A->outgoing || !A->outgoing->vertex)
        A->outgoing = B->outgoing;
    B->outgoing = nullptr;

    LinkOpposites(outPrevH, outNextH);
    m_vTouched.assign({A, C});
    RepairOutgoingHalfEdges(m_vTouched);
    KeepLiveOutgoing(A, {outPrevH, outNextH ? NextHalfEdge(outNextH) : nullptr});
    KeepLiveOutgoing(C, {outNextH, outPrevH ? NextHalfEdge(outPrevH) : nullptr});
    GetVertexEdgeRing(A, list);
    m_nLiveTriangles -= 1;
}

void CORVAHalfEdgeStructure::RepairOutgoingHalfEdges(const std::vector<CHalfEdgeVertex*>& vertices)
{
    for (CHalfEdgeVertex* v : vertices) {
        CHalfEdge* s = v ? v->outgoing : nullptr;
        if (!s || s->vertex)
            continue;

        // Turning one way through the half-edges that leave v.
        CHalfEdge* p = s;
        while (p->opposite) {
            m_vVisited[Index(p)] = true;
            p = NextHalfEdge(p->opposite);
            if (m_vVisited[Index(p)] || p->vertex)
                break;
        }
        for (CHalfEdge* q = s; m_vVisited[Index(q)]; q = NextHalfEdge(q->opposite))
            m_vVisited[Index(q)] = false;

        if (!p->vertex) {
            // Turning the other way from the start.
            p = s;
            while (PrevHalfEdge(p)->opposite && !p->vertex) {
                m_vVisited[Index(p)] = true;
                p = PrevHalfEdge(p)->opposite;
                if (m_vVisited[Index(p)])
                    break;
            }
            for (CHalfEdge* q = s; m_vVisited[Index(q)]; q = PrevHalfEdge(q)->opposite)
                m_vVisited[Index(q)] = false;
        }
        v->outgoing = p;
    }
}

int CORVAHalfEdgeStructure::HasHalfEdgeTo(const CHalfEdgeVertex* from, const CHalfEdgeVertex* to)
{
    m_vScratch.clear();
    if (GetVertexHalfEdges(from, m_vScratch) != 0)
        return -1;
    for (const CHalfEdge* e : m_vScratch) {
        if (e->vertex == to)
            return 1;
    }
    return 0;
}

int CORVAHalfEdgeStructure::FlipEdge(CHalfEdge* h)
{
    CHalfEdge* o = h->opposite;
    if (!h->vertex || !o || !o->vertex)
        return -1;
    CHalfEdge* nextH = NextHalfEdge(h);
    CHalfEdge* prevH = PrevHalfEdge(h);
    CHalfEdge* nextO = NextHalfEdge(o);
    CHalfEdge* prevO = PrevHalfEdge(o);
    CHalfEdgeVertex* A = prevH->vertex;
    CHalfEdgeVertex* B = h->vertex;
    CHalfEdgeVertex* C = nextH->vertex;
    CHalfEdgeVertex* D = nextO->vertex;
    if (!A || !C || !D || C == D)
        return -1;
    if (IsSingular(C) || IsSingular(D))
        return -1;
    if (HasHalfEdgeTo(C, D) != 0 || HasHalfEdgeTo(D, C) != 0)
        return -1;

    CHalfEdge* outBC = nextH->opposite;
    CHalfEdge* outCA = prevH->opposite;
    CHalfEdge* outAD = nextO->opposite;
    CHalfEdge* outDB = prevO->opposite;

    // h's slot becomes (C, D, B), o's slot (D, C, A).
    h->vertex = D;
    nextH->vertex = B;
    prevH->vertex = C;
    o->vertex = C;
    nextO->vertex = A;
    prevO->vertex = D;
    LinkOpposites(nextH, outDB);
    LinkOpposites(prevH, outBC);
    LinkOpposites(nextO, outCA);
    LinkOpposites(prevO, outAD);

    A->outgoing = prevO;
    B->outgoing = prevH;
    C->outgoing = nextO;
    D->outgoing = nextH;
    return 0;
}

namespace {

// Answers of a slot test made before a serial loop: Unknown once an edit has
// reached the slot.
constexpr uint8_t Unknown = 0;
constexpr uint8_t KnownNo = 1;
constexpr uint8_t KnownYes = 2;

// Every slot's answer to `test`, found on all processors ahead of a serial
// loop; empty when one thread would run or the table cannot be had (the loop
// then tests every slot itself).
template <class Test>
std::vector<uint8_t> PretestSlots(size_t slots, const Test& test)
{
    std::vector<uint8_t> known;
    const int threads = orvena::objects::MeshLoopThreads(slots);
    if (threads <= 1)
        return known;
    try {
        known.resize(slots);
    } catch (...) {
        return {};
    }
    const int64_t n = static_cast<int64_t>(known.size());
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < n; ++t)
        known[static_cast<size_t>(t)] = test(static_cast<size_t>(t)) ? KnownYes : KnownNo;
    return known;
}

// Whether the flip of the edge A-B of (A, B, C) and (B, A, D) into (C, D, B)
// and (D, C, A) gives two triangles with area that meet at an angle at
// least as wide as the two had (when those had area).
bool FlipKeepsShape(const CHalfEdgeVertex* a, const CHalfEdgeVertex* b, const CHalfEdgeVertex* c,
                    const CHalfEdgeVertex* d)
{
    const Vec3d A = PositionOf(a), B = PositionOf(b), C = PositionOf(c), D = PositionOf(d);
    Vec3d before0{}, before1{}, after0{}, after1{};
    const bool beforeValid = UnitNormal(A, B, C, before0) && UnitNormal(B, A, D, before1);
    if (!UnitNormal(C, D, B, after0) || !UnitNormal(D, C, A, after1))
        return false;
    return !beforeValid || Dot(after0, after1) >= Dot(before0, before1);
}

}   // namespace

int CORVAHalfEdgeStructure::CollapseNeedles(float ratio, const PassRefusals& refusals)
{
    const float r2 = ratio * ratio;
    const size_t slots = m_vHalfEdges.size() / 3;
    const auto scan = [this, r2](size_t from, size_t to, std::vector<CHalfEdge*>& out) {
        for (size_t t = from; t < to; ++t) {
            CHalfEdge* e = &m_vHalfEdges[3 * t];
            const CHalfEdgeVertex* c1 = e[0].vertex;
            const CHalfEdgeVertex* c2 = e[1].vertex;
            const CHalfEdgeVertex* c0 = e[2].vertex;
            if (!c0 || !c1 || !c2)
                continue;
            // Squared lengths of c0->c1, c1->c2, c2->c0.
            const float len2[3] = {SquaredLength(c0, c1), SquaredLength(c1, c2), SquaredLength(c2, c0)};
            for (int k = 0; k < 3; ++k) {
                if (len2[k] < r2 * len2[(k + 1) % 3] || len2[k] < r2 * len2[(k + 2) % 3])
                    out.push_back(e + k);
            }
        }
    };
    // The candidates in slot order: blocks of slots scanned on the team and
    // joined in block order, the list a single scan gives.
    std::vector<CHalfEdge*> candidates;
    const int threads = orvena::objects::MeshLoopThreads(slots);
    if (threads <= 1) {
        scan(0, slots, candidates);
    } else {
        constexpr size_t Block = 16384;
        const int64_t blocks = static_cast<int64_t>((slots + Block - 1) / Block);
        std::vector<std::vector<CHalfEdge*>> found(static_cast<size_t>(blocks));
        std::exception_ptr failure;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t b = 0; b < blocks; ++b) {
            try {
                scan(static_cast<size_t>(b) * Block, std::min(slots, static_cast<size_t>(b + 1) * Block),
                     found[static_cast<size_t>(b)]);
            } catch (...) {
#pragma omp critical(needle_scan_failure)
                if (!failure)
                    failure = std::current_exception();
            }
        }
        // Thrown where a single scan would have thrown, once the threads are done.
        if (failure)
            std::rethrow_exception(failure);
        size_t total = 0;
        for (const auto& block : found)
            total += block.size();
        candidates.reserve(total);
        for (const auto& block : found)
            candidates.insert(candidates.end(), block.begin(), block.end());
    }

    const std::vector<char>* held = refusals.held && !refusals.held->empty() ? refusals.held : nullptr;
    const auto isHeld = [this, held](const CHalfEdgeVertex* v) {
        return (*held)[static_cast<size_t>(GetVertexIndex(v))] != 0;
    };
    int count = 0;
    std::vector<CHalfEdge*> list, checked;
    std::vector<float> normals;
    const std::vector<float> noNormals;
    for (CHalfEdge* h : candidates) {
        if (!h->vertex)
            continue;
        CHalfEdgeVertex* a = StartVertex(h);
        if (held && (!a || isHeld(a) || isHeld(h->vertex)))
            continue;
        list.clear();
        if (!refusals.keepOrientation && !(refusals.minAngle > 0.0f)) {
            if (CanCollapseEdge(h, 0) != 0)
                continue;
            CollapseEdge(h, list, noNormals);
            ++count;
            continue;
        }
        if (CanCollapseEdge(h, 0, &list) != 0)
            continue;
        // The vertex the collapse keeps stays where it is (the end when it is
        // a border vertex, as CollapseEdge has it); the triangles that stay
        // take their new normals.
        CHalfEdgeVertex* b = h->vertex;
        const CHalfEdgeVertex* k = b->state == StateBorder ? b : a;
        float kept[3] = {k->x, k->y, k->z};
        CHalfEdge* collapsed = h;
        if (refusals.minAngle > 0.0f && !CollapseKeepsShape(a, b, kept, list, refusals.minAngle)) {
            // The other end kept instead (the opposite half-edge collapsed),
            // when neither end lies on a border; the list holds the same
            // half-edges for both.
            if (!h->opposite || a->state == StateBorder || b->state == StateBorder)
                continue;
            const float other[3] = {b->x, b->y, b->z};
            if (!CollapseKeepsShape(a, b, other, list, refusals.minAngle))
                continue;
            std::copy(other, other + 3, kept);
            collapsed = h->opposite;
        }
        normals.clear();
        if (refusals.keepOrientation) {
            checked.assign(list.begin(), list.end());
            if (CheckCollapseNormals(a, b, kept, checked, normals) != 0)
                continue;
        }
        CollapseEdge(collapsed, list, normals);
        ++count;
    }
    return count;
}

int CORVAHalfEdgeStructure::SwapCaps(float limitRad, const PassRefusals& refusals)
{
    const size_t slots = m_vHalfEdges.size() / 3;
    auto isCap = [this, limitRad](size_t t) {
        const CHalfEdge* e = &m_vHalfEdges[3 * t];
        if (!e[0].vertex || !e[1].vertex || !e[2].vertex)
            return false;
        float c0[3], c1[3], c2[3];
        Position(e[2].vertex, c0);
        Position(e[0].vertex, c1);
        Position(e[1].vertex, c2);
        return m_MathCore.AngleAtVertex(c0, c2, c1) >= limitRad;
    };
    // A flip moves no vertex and changes the corners of its own slot and of
    // the slot across the edge only. So the test of a slot that no flip has
    // reached yet gives what it gave before the loop, where all processors
    // answer it for every slot; a slot across a flipped edge is tested again
    // when its turn comes.
    std::vector<uint8_t> known = PretestSlots(slots, isCap);
    const std::vector<char>* held = refusals.held && !refusals.held->empty() ? refusals.held : nullptr;
    const auto isHeld = [this, held](const CHalfEdgeVertex* v) {
        return (*held)[static_cast<size_t>(GetVertexIndex(v))] != 0;
    };
    int count = 0;
    for (size_t t = 0; t < slots; ++t) {
        CHalfEdge* e = &m_vHalfEdges[3 * t];
        const bool cap = known.empty() || known[t] == Unknown ? isCap(t) : known[t] == KnownYes;
        if (!cap)
            continue;
        CHalfEdge* across = e->opposite;
        if (held || refusals.keepShape) {
            // (A, B, C) = (c0, c1, c2) and (B, A, D) across the edge.
            const CHalfEdgeVertex* d = across && across->vertex ? NextHalfEdge(across)->vertex : nullptr;
            if (!d)
                continue;
            if (held && (isHeld(e[0].vertex) || isHeld(e[1].vertex) || isHeld(e[2].vertex) || isHeld(d)))
                continue;
            if (refusals.keepShape && !FlipKeepsShape(e[2].vertex, e[0].vertex, e[1].vertex, d))
                continue;
        }
        if (FlipEdge(e) == 0) {
            ++count;
            if (!known.empty())
                known[Index(across) / 3] = Unknown;
        }
    }
    return count;
}

float CORVAHalfEdgeStructure::OrderEdgesByOppositeAngle(CHalfEdge* const in[3], CHalfEdge* out[3]) const
{
    // The corner opposite e is the end of next(e); its angle lies between the
    // directions to e's two ends.
    auto oppositeAngle = [this](const CHalfEdge* e) {
        float p[3], v[3], q[3];
        Position(StartVertex(e), p);
        Position(NextHalfEdge(e)->vertex, v);
        Position(e->vertex, q);
        return m_MathCore.AngleAtVertex(p, v, q);
    };
    float angle[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i];
        angle[i] = oppositeAngle(in[i]);
    }
    // Insertion sort, largest first; equal angles keep their order.
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && angle[j] > angle[j - 1]; --j) {
            std::swap(angle[j], angle[j - 1]);
            std::swap(out[j], out[j - 1]);
        }
    }
    // in[1]'s end vertex is the corner opposite prev(in[1]).
    return oppositeAngle(PrevHalfEdge(in[1]));
}

int CORVAHalfEdgeStructure::RepairFoldOvers(float angleRad)
{
    const float c = std::cos(angleRad);
    int folds = 0;
    int swaps = 0;
    const size_t slots = m_vHalfEdges.size() / 3;
    auto isFolded = [this, c](size_t t) {
        const CHalfEdge* e = &m_vHalfEdges[3 * t];
        for (int k = 0; k < 3; ++k)
            if (!(e[k].vertex && e[k].opposite && e[k].opposite->vertex))
                return false;
        const float* n = &m_vNormals[3 * t];
        for (int k = 0; k < 3; ++k) {
            const size_t u = Index(e[k].opposite) / 3;
            const float* m = &m_vNormals[3 * u];
            if (!(n[0] * m[0] + n[1] * m[1] + n[2] * m[2] <= c))
                return false;
        }
        return true;
    };
    // The test reads a slot's corners, its links across and the normals of
    // it and its three neighbours. A flip changes those of its two slots and
    // the links of their four outer neighbours only, so a slot outside these
    // six keeps the answer all processors gave before the loop.
    std::vector<uint8_t> known = PretestSlots(slots, isFolded);
    auto forget = [this, &known](const CHalfEdge* h) {
        const size_t slot = Index(h) / 3;
        known[slot] = Unknown;
        for (int k = 0; k < 3; ++k)
            if (const CHalfEdge* across = m_vHalfEdges[3 * slot + k].opposite)
                known[Index(across) / 3] = Unknown;
    };
    for (size_t t = 0; t < slots; ++t) {
        CHalfEdge* e = &m_vHalfEdges[3 * t];
        const bool folded = known.empty() || known[t] == Unknown ? isFolded(t) : known[t] == KnownYes;
        if (!folded)
            continue;
        ++folds;

        // Opposite c0, c1, c2 in that order, so that equal angles keep it.
        CHalfEdge* const in[3] = {e + 1, e + 2, e};
        CHalfEdge* order[3];
        OrderEdgesByOppositeAngle(in, order);
        for (CHalfEdge* f : order) {
            if (FlipEdge(f) == 0) {
                UpdateTriangleNormal(f);
                UpdateTriangleNormal(f->opposite);
                if (!known.empty()) {
                    forget(f);
                    forget(f->opposite);
                }
                ++swaps;
                break;
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d fold-over(s), %d edge swap(s)\n", folds, swaps);
    return swaps;
}

int CORVAHalfEdgeStructure::RepairFoldOversRepeated(float angleRad)
{
    int total = 0;
    for (int pass = 0; pass < FoldOverPasses; ++pass) {
        const int swaps = RepairFoldOvers(angleRad);
        total += swaps;
        if (swaps == 0)
            break;
    }
    return total;
}
