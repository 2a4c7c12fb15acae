/*
 * Tests the mesh simplifier by comparing it exactly with a plain second implementation, by
 * checking properties of its output meshes, and by driving its edge container directly. The
 * reference run loads directed edges, tags border vertices, builds quadrics, queues the edge
 * costs, then repeatedly pops the cheapest edge and collapses it until the heap is empty, and
 * finally rebuilds points and triangles from the edge map. The map holds the current connectivity
 * and costs, while the heap may hold outdated entries. Costs are squared, a negative cost means
 * that the edge may not collapse, and ties are settled by vertex index, so both implementations
 * can agree to the last bit.
 */
#include "mesh/resolution/CORVASimplifyMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// ---- a reference run on an ordered std::map of directed edges ------------------------------------------
//
// The simplification written out plainly on std::map, keyed (first, second),
// so that the result of the real container can be compared with the one the
// map order gives: initial costs in map order, equal costs popped in map
// order, vertices and triangles written in map order.

class ReferenceSimplifier {
public:
    // Returns -1 when two triangles use the same directed edge, before anything is written to out,
    // and 0 otherwise. The map and the heap are not cleared at the start, so each object serves a
    // single run.
    int Run(const CObjTriMesh& source, float tolerance, CObjTriMesh& out)
    {
        w = source;
        // Costs are squared distances weighted by area, so they are compared with the squared
        // tolerance: 0.2 admits costs up to 0.04.
        sq = tolerance * tolerance;
        for (int t = 0; t < w.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = w.m_vTriangles[static_cast<size_t>(t)];
            for (int k = 0; k < 3; ++k) {
                const int a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
                auto it = map.find({a, b});
                if (it != map.end()) {
                    // A non-negative tri means that a triangle already owns this direction. A
                    // negative one is only the placeholder left by the neighbour across the edge,
                    // and this triangle now fills it.
                    if (it->second.tri >= 0)
                        return -1;
                    it->second.tri = t;
                    continue;
                }
                // The opposite direction is entered at once as -(t + 1), so triangle 0 gives -1
                // and remains distinguishable from an owner. Both directions of an edge therefore
                // exist even where only one side has a triangle.
                map[{a, b}] = {t, -1.0f};
                if (!map.count({b, a}))
                    map[{b, a}] = {-(t + 1), -1.0f};
            }
        }
        // Tags from the source are wiped first, because from here on tag 4 means a border vertex.
        // Only after all triangles are loaded does a remaining negative tri prove that an edge has
        // one side.
        for (CORVAPt& p : w.m_vPoints)
            p.tag = 0;
        for (const auto& [key, e] : map)
            if (e.tri < 0)
                w.m_vPoints[static_cast<size_t>(key.first)].tag = w.m_vPoints[static_cast<size_t>(key.second)].tag = 4;
        // Costs read both the border tags and the quadrics, so both must be complete before the
        // next loop.
        BuildQuadrics();
        for (auto& [key, e] : map) {
            if (e.tri < 0)
                continue;
            const float c = EdgeCost(key.first, key.second);
            if (c < 0.0f || c > sq)
                continue;
            // Both directions are visited and get the same cost, since the cost does not depend on
            // the order of the two ends. Only the direction with the smaller index first is
            // queued, so each edge enters the heap once.
            e.cost = c;
            if (key.first < key.second)
                heap.push({key.first, key.second, e.tri, c});
        }
        while (!heap.empty()) {
            const Entry top = heap.top();
            heap.pop();
            auto it = map.find({top.a, top.b});
            // A changed cost leaves its old entry in the heap. An entry counts only while its edge
            // still exists and the map holds exactly the same cost; comparing floats for equality
            // works because the entry is a copy of that value.
            if (it == map.end() || it->second.cost != top.cost)
                continue;
            const int a = top.a, b = top.b;
            float pos[3];
            // The queued cost was taken at a midpoint or border vertex, whereas this one belongs
            // to the position really chosen, so it can exceed the limit even though the queued one
            // did not.
            float f = CollapsePosition(a, b, pos);
            if (f > sq)
                f = -1.0f;
            // A refused collapse leaves the map as it was. A negative f shuts the edge out until a
            // neighbouring collapse gives it a new cost. If the cost was fine but Collapse
            // refused, the edge is queued again only if f differs from the stored cost, so
            // repeated refusals come to an end.
            if (f < 0.0f || Collapse(a, b) != 0) {
                UpdateCost(a, b, f);
                continue;
            }
            // Vertex a survives and b no longer occurs in the map. The new position, tag and
            // quadric must all be in place before the costs around a are computed below.
            CORVAPt& pa = w.m_vPoints[static_cast<size_t>(a)];
            pa.x = pos[0];
            pa.y = pos[1];
            pa.z = pos[2];
            // If b lay on the border, pos is b's own position, so a takes over its role and has to
            // stay fixed from now on.
            if (w.m_vPoints[static_cast<size_t>(b)].tag == 4)
                pa.tag = 4;
            // The sum keeps the planes of all triangles merged into a so far, so error is measured
            // against the source surface and not against the last intermediate one.
            for (int k = 0; k < 10; ++k)
                Q[10 * static_cast<size_t>(a) + k] += Q[10 * static_cast<size_t>(b) + k];
            for (int c : Out(a)) {
                if (c == a)
                    continue;
                float cost = EdgeCost(a, c);
                if (cost > sq)
                    cost = -1.0f;
                UpdateCost(a, c, cost);
            }
        }
        WriteBack(out);
        return 0;
    }

private:
    struct E {
        // The owning triangle if not negative, otherwise -(t + 1), where t is the triangle on the
        // other side of a border edge.
        int tri;
        float cost;
    };
    struct Entry {
        int a, b, tri;
        float cost;
    };
    struct Later {
        bool operator()(const Entry& x, const Entry& y) const
        {
            // The priority queue puts its largest element on top, so the comparison is reversed to
            // pop the smallest cost first. Among equal costs the smaller a wins, then the smaller
            // b: (0, 4) comes before (1, 2).
            return std::tie(x.cost, x.a, x.b) > std::tie(y.cost, y.a, y.b);
        }
    };

    std::vector<int> Out(int v) const
    {
        std::vector<int> out;
        // All keys starting with v are adjacent in the map, so the neighbours come out in
        // ascending order. Border neighbours are found from either end because of the placeholder
        // entries.
        for (auto it = map.lower_bound({v, INT_MIN}); it != map.end() && it->first.first == v; ++it)
            out.push_back(it->first.second);
        return out;
    }
    int Third(int x, int t) const
    {
        // In a triangle (m, x, y) the edge leaving x runs to y, so the owner of x's outgoing edge
        // reveals the corner after x. The result is -1 if t has no edge leaving x.
        for (int y : Out(x))
            if (map.at({x, y}).tri == t)
                return y;
        return -1;
    }
    void P(int v, float* p) const
    {
        const CORVAPt& q = w.m_vPoints[static_cast<size_t>(v)];
        p[0] = q.x;
        p[1] = q.y;
        p[2] = q.z;
    }
    void BuildQuadrics()
    {
        Q.assign(10 * w.m_vPoints.size(), 0.0f);
        for (size_t v = 0; v < w.m_vPoints.size(); ++v) {
            std::vector<int> tris;
            // Triangles are gathered in neighbour order, not in index order. The order of the
            // float additions decides the last bits of the quadric, and the comparison with the
            // real result is exact.
            for (int x : Out(static_cast<int>(v))) {
                const int t = map.at({static_cast<int>(v), x}).tri;
                if (t >= 0 && std::find(tris.begin(), tris.end(), t) == tris.end())
                    tris.push_back(t);
            }
            const CORVAPt& p = w.m_vPoints[v];
            float* q = &Q[10 * v];
            for (int t : tris) {
                const CORVAMeshTri& tri = w.m_vTriangles[static_cast<size_t>(t)];
                float A[3], B[3], C[3];
                P(tri.i0, A);
                P(tri.i1, B);
                P(tri.i2, C);
                // Each triangle shares its area equally among its corners: an area of 6 gives each
                // corner's quadric a weight of 2.
                const float wt = mc.ComputeTriangleArea(A, B, C) / 3.0f;
                const float nx = tri.nx, ny = tri.ny, nz = tri.nz;
                // The plane is laid through this vertex with the normal stored in the triangle, so
                // the normals of the source must be current before a run.
                const float d = -(nx * p.x + ny * p.y + nz * p.z);
                // The upper half of the symmetric 4 x 4 matrix of the plane (nx, ny, nz, d), with
                // the six normal products first. Eval and the solver input rely on this order.
                const float terms[10] = {nx * nx, nx * ny, nx * nz, ny * ny, ny * nz,
                                         nz * nz, d * nx,  d * ny,  d * nz,  d * d};
                for (int k = 0; k < 10; ++k)
                    q[k] += wt * terms[k];
            }
        }
    }
    float Eval(const float* q, const float* p) const
    {
        const float x = p[0], y = p[1], z = p[2];
        // Sums the weighted squared distances to the planes; off-diagonal terms count twice. A
        // plane z = 0 of weight 2 has only q[5] = 2, so a point at z = 0.1 costs 0.02.
        const float e = q[0] * x * x + 2.0f * q[1] * x * y + 2.0f * q[2] * x * z + q[3] * y * y + 2.0f * q[4] * y * z +
                        q[5] * z * z + 2.0f * q[6] * x + 2.0f * q[7] * y + 2.0f * q[8] * z + q[9];
        // Rounding could push a tiny sum below zero, which would read as a forbidden collapse. The
        // floor prevents that and gives all edges in flat regions the same cost.
        return std::max(e, 1e-6f);
    }
    void Sum(int a, int b, float* q) const
    {
        for (int k = 0; k < 10; ++k)
            q[k] = Q[10 * static_cast<size_t>(a) + k] + Q[10 * static_cast<size_t>(b) + k];
    }
    bool Border(int v) const { return w.m_vPoints[static_cast<size_t>(v)].tag == 4; }
    float EdgeCost(int a, int b) const
    {
        if (Border(a) && Border(b))
            return -1.0f;
        float q[10], v[3], pa[3], pb[3];
        Sum(a, b, q);
        P(a, pa);
        P(b, pb);
        // A border vertex keeps its place, so the cost is taken there; two free ends are judged at
        // their midpoint. This is cheaper than the search in CollapsePosition, which waits until
        // the edge is popped.
        for (int k = 0; k < 3; ++k)
            v[k] = Border(a) ? pa[k] : Border(b) ? pb[k] : (pa[k] + pb[k]) * 0.5f;
        return Eval(q, v);
    }
    float CollapsePosition(int a, int b, float* pos)
    {
        if (Border(a) && Border(b))
            return -1.0f;
        float q[10];
        Sum(a, b, q);
        std::vector<std::array<float, 3>> cands;
        float pa[3], pb[3];
        P(a, pa);
        P(b, pb);
        if (Border(a)) {
            cands.push_back({pa[0], pa[1], pa[2]});
        } else if (Border(b)) {
            cands.push_back({pb[0], pb[1], pb[2]});
        } else {
            float packed[6] = {q[0], q[1], q[2], q[3], q[4], q[5]};
            // The error is least where its gradient vanishes, which gives a 3 x 3 system with the
            // negated linear terms on the right. On success the solver leaves the position in rhs;
            // otherwise the midpoint is the first candidate.
            float rhs[3] = {-q[6], -q[7], -q[8]};
            if (CORVAMeshReducer::SolvePosition(packed, rhs, 1e-6f) == 0)
                cands.push_back({rhs[0], rhs[1], rhs[2]});
            cands.push_back({(pa[0] + pb[0]) * 0.5f, (pa[1] + pb[1]) * 0.5f, (pa[2] + pb[2]) * 0.5f});
            cands.push_back({pa[0], pa[1], pa[2]});
            cands.push_back({pb[0], pb[1], pb[2]});
        }
        const int ta = map.at({a, b}).tri, tb = map.at({b, a}).tri;
        std::vector<int> seen;
        std::vector<std::array<float, 6>> planes;
        for (int m : {a, b})
            for (int x : Out(m)) {
                const int t = map.at({m, x}).tri;
                // The two triangles at the edge vanish with the collapse, so they put no limit on
                // the new position.
                if (t < 0 || t == ta || t == tb || std::find(seen.begin(), seen.end(), t) != seen.end())
                    continue;
                seen.push_back(t);
                float pm[3], pu[3], pw[3], n[3], inward[3];
                P(m, pm);
                P(x, pu);
                P(Third(x, t), pw);
                mc.ComputeTriangleNormal(pm, pu, pw, n);
                const float edge[3] = {pw[0] - pu[0], pw[1] - pu[1], pw[2] - pu[2]};
                // The normal crossed with the edge opposite m points into the triangle. For m =
                // (0, 0), u = (1, 0), w = (0, 1) and a normal along +z, the edge is (-1, 1) and
                // the result (-1, -1) points back towards m.
                mc.CrossProduct(n, edge, inward);
                mc.Normalize(inward[0], inward[1], inward[2]);
                planes.push_back({pu[0], pu[1], pu[2], inward[0], inward[1], inward[2]});
            }
        for (const auto& c : cands) {
            bool ok = true;
            // The new point must lie strictly on m's side of each opposite edge. On the line the
            // triangle would lose its area, and beyond it the triangle would turn over.
            for (const auto& pl : planes)
                ok = ok && mc.SignedDistancePointPlane(c.data(), pl.data(), pl.data() + 3) > 0.0f;
            // The first candidate that passes wins, even if a later one would cost less, so the
            // order of the candidates is part of the result.
            if (ok) {
                std::copy(c.begin(), c.end(), pos);
                return Eval(q, c.data());
            }
        }
        return -1.0f;
    }
    void UpdateCost(int a, int b, float cost)
    {
        auto it = map.find({a, b});
        // An equal cost already has its entry if it was queued, so pushing again would only add a
        // duplicate.
        if (it == map.end() || it->second.cost == cost)
            return;
        // Both directions must carry the same cost, because the heap check looks at only one of
        // them. Older entries stay in the heap and are dropped when popped.
        it->second.cost = cost;
        auto back = map.find({b, a});
        if (back != map.end())
            back->second.cost = cost;
        if (cost >= 0.0f) {
            const int lo = std::min(a, b), hi = std::max(a, b);
            heap.push({lo, hi, map.at({lo, hi}).tri, cost});
        }
    }
    // Merges b into a in the map alone; the caller handles positions, tags and quadrics. All
    // refusals come before the first erase, so a return of -1 means nothing has changed.
    int Collapse(int a, int b)
    {
        const int ta = map.at({a, b}).tri, tb = map.at({b, a}).tri;
        if (ta < 0 || tb < 0 || ta == tb)
            return -1;
        // Ev is the third corner of the triangle on a -> b and Fv that of the triangle on b -> a.
        // They are the only neighbours that a and b may share.
        const int Ev = Third(b, ta);
        int Fv = -1;
        for (int x : Out(b))
            if (map.count({x, b}) && map.at({x, b}).tri == tb)
                Fv = x;
        if (Ev < 0 || Fv < 0 || Ev == Fv || Ev == a || Fv == a)
            return -1;
        // The triangles beyond the two outer edges at b are noted now, because these map entries
        // are gone by the time they are needed. Either value may be a negative border mark.
        const int D = map.at({Ev, b}).tri, C = map.at({b, Fv}).tri;
        const std::vector<int> ring = Out(b);
        for (int k : ring)
            if (k != a && k != Ev && k != Fv && map.count({a, k}))
                return -1;
        // With three neighbours at each end this is a closed tetrahedron, and the collapse would
        // leave two triangles lying back to back.
        if (ring.size() == 3 && Out(a).size() == 3)
            return -1;
        for (int x : ring) {
            const E e = map.at({b, x});
            map.erase({b, x});
            if (x == a) {
                map.erase({a, b});
                continue;
            }
            // Edges of b are renamed to a together with owner and cost. Towards Ev and Fv the edge
            // from a exists already, so a's entry stays and b's is dropped.
            if (!map.count({a, x}))
                map[{a, x}] = e;
            auto rev = map.find({x, b});
            if (rev == map.end())
                continue;
            const E r = rev->second;
            map.erase(rev);
            if (!map.count({x, a}))
                map[{x, a}] = r;
        }
        // The edge from a to Ev or Fv has lost the triangle on one side. The direction that named
        // the vanished triangle now names the one beyond, or becomes a border mark for the
        // triangle opposite: with triangle 7 there it becomes -8.
        auto carry = [&](int p, int q, int gone, int beyond) {
            auto pq = map.find({p, q}), qp = map.find({q, p});
            auto side = pq != map.end() && pq->second.tri == gone ? pq : qp;
            if (side == map.end())
                return;
            auto other = side == pq ? qp : pq;
            side->second.tri =
                beyond >= 0 ? beyond : -((other != map.end() && other->second.tri >= 0 ? other->second.tri : -1) + 1);
        };
        carry(a, Ev, ta, D);
        carry(a, Fv, tb, C);
        return 0;
    }
    void WriteBack(CObjTriMesh& out)
    {
        // Triangles are rebuilt from the map, since collapses never touch the corner indices in w.
        // Points get their number when the map first mentions them, so points without a triangle
        // drop out.
        std::vector<int> newIndex(w.m_vPoints.size(), -1), triIndex(w.m_vTriangles.size(), -1);
        out.m_vPoints.clear();
        out.m_vTriangles.clear();
        for (const auto& [key, e] : map) {
            if (e.tri < 0)
                continue;
            for (int v : {key.first, key.second})
                if (newIndex[static_cast<size_t>(v)] < 0) {
                    newIndex[static_cast<size_t>(v)] = out.GetNumPoints();
                    out.m_vPoints.push_back(w.m_vPoints[static_cast<size_t>(v)]);
                }
            int& ti = triIndex[static_cast<size_t>(e.tri)];
            if (ti < 0) {
                ti = out.GetNumTriangles();
                // The first edge met starts at the smallest corner and fixes the orientation; the
                // next edge of the triangle supplies the missing corner. Triangle (5, 2, 7) is met
                // as 2 -> 7, then 5 -> 2, and becomes (2, 7, 5).
                out.m_vTriangles.emplace_back(key.first, key.second, -1);
                continue;
            }
            CORVAMeshTri& t = out.m_vTriangles[static_cast<size_t>(ti)];
            if (t.i2 >= 0)
                continue;
            for (int v : {key.first, key.second})
                if (t.i2 < 0 && v != t.i0 && v != t.i1)
                    t.i2 = v;
        }
        // Corners hold old indices until here, because the search for the third corner compares
        // them with map keys.
        for (CORVAMeshTri& t : out.m_vTriangles)
            for (int k = 0; k < 3; ++k)
                t.SetCorner(k, newIndex[static_cast<size_t>(t.Corner(k))]);
    }

    CObjTriMesh w;
    std::map<std::pair<int, int>, E> map;
    // Ten floats for each vertex, with vertex v starting at 10 * v.
    std::vector<float> Q;
    float sq = 0.0f;
    std::priority_queue<Entry, std::vector<Entry>, Later> heap;
    CORVAMathCore mc;
};

// ---- fixtures --------------------------------------------------------------------------------------------

// A small deterministic jitter in [-1, 1].
float Jitter(int i, int salt)
{
    // Unsigned arithmetic wraps by definition, so the same index and salt give the same value in
    // every run.
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // The remainder runs from 0 to 20000, so 0 gives -1, 15000 gives 0.5 and 20000 gives 1.
    return static_cast<float>(h % 20001u) / 10000.0f - 1.0f;
}

// A gently bumped, slightly noisy 16 x 16 grid (an open sheet with a border).
CObjTriMesh BumpyGrid()
{
    CObjTriMesh mesh = MakeGrid(16, 16);
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        CORVAPt& p = mesh.m_vPoints[i];
        p.z = 0.3f * std::sin(0.4f * p.x) * std::cos(0.3f * p.y) + 0.002f * Jitter(static_cast<int>(i), 1);
    }
    // The points have moved, and the quadrics read the stored triangle normals, so these must be
    // renewed before the mesh is used.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The upper half of a noisy sphere: an open hemisphere of radius 10.
CObjTriMesh NoisyHemisphere()
{
    CObjTriMesh sphere = MakeSphere(16, 24, 10.0f);
    CObjTriMesh mesh;
    std::vector<int> map(sphere.m_vPoints.size(), -1);
    for (const CORVAMeshTri& t : sphere.m_vTriangles) {
        bool upper = true;
        for (int k = 0; k < 3; ++k)
            upper = upper && sphere.m_vPoints[static_cast<size_t>(t.Corner(k))].z >= -1e-4f;
        if (!upper)
            continue;
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int v = t.Corner(k);
            // A point is copied and scaled only at its first use, so neighbouring triangles share
            // one index and the sheet stays connected. The scale shifts it by at most 0.2 percent,
            // or 0.02 at radius 10.
            if (map[static_cast<size_t>(v)] < 0) {
                map[static_cast<size_t>(v)] = mesh.GetNumPoints();
                CORVAPt p = sphere.m_vPoints[static_cast<size_t>(v)];
                const float s = 1.0f + 0.002f * Jitter(v, 2);
                p.x *= s;
                p.y *= s;
                p.z *= s;
                mesh.m_vPoints.push_back(p);
            }
            c[k] = map[static_cast<size_t>(v)];
        }
        mesh.m_vTriangles.emplace_back(c[0], c[1], c[2]);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

int SimplifyInto(const CObjTriMesh& mesh, float tolerance, CObjTriMesh& out, LogCapture* log = nullptr)
{
    CORVASimplifyMesh simplifier;
    if (log)
        simplifier.m_pMonitor = log->Monitor();
    return simplifier.Simplify(mesh, tolerance, out);
}

void ExpectSound(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    EXPECT_EQ(CountFoldedEdges(mesh), 0);
}

// A directed edge without its reverse lies on the border. Positions are returned instead of
// indices because simplification renumbers the points.
std::set<std::array<float, 3>> BorderPositions(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> uses;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            ++uses[{t.Corner(k), t.Corner((k + 1) % 3)}];
    std::set<std::array<float, 3>> out;
    for (const auto& [e, n] : uses)
        if (!uses.count({e.second, e.first}))
            for (int v : {e.first, e.second}) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
                out.insert({p.x, p.y, p.z});
            }
    return out;
}

// ---- tests -----------------------------------------------------------------------------------------------

struct ReferenceCase {
    const char* name;
    CObjTriMesh (*make)();
    float tolerance;
};

CObjTriMesh FlatGrid() { return MakeGrid(12, 9); }
CObjTriMesh ClosedSphere()
{
    CObjTriMesh s = MakeSphere(12, 18, 5.0f);
    for (size_t i = 0; i < s.m_vPoints.size(); ++i)
        s.m_vPoints[i].z *= 1.0f + 0.003f * Jitter(static_cast<int>(i), 3);
    s.UpdateNormals(false);
    s.ComputeBoundingBox();
    return s;
}

TEST(SimplifyMesh, GivesTheMeshOfAnOrderedMapOfDirectedEdges)
{
    // The flat grid's costs all sit at the floor: every pop there is a tie.
    const ReferenceCase cases[] = {{"flat grid (ties)", FlatGrid, 0.01f},
                                   {"bumpy grid", BumpyGrid, 0.02f},
                                   {"bumpy grid, coarse", BumpyGrid, 0.2f},
                                   {"noisy hemisphere", NoisyHemisphere, 0.05f},
                                   {"closed sphere", ClosedSphere, 0.1f}};
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh mesh = c.make();
        CObjTriMesh ours, reference;
        ASSERT_EQ(SimplifyInto(mesh, c.tolerance, ours), 0);
        ASSERT_EQ(ReferenceSimplifier().Run(mesh, c.tolerance, reference), 0);
        // Makes sure that collapses took place, as two untouched meshes would also agree.
        EXPECT_LT(ours.GetNumTriangles(), mesh.GetNumTriangles());
        ASSERT_EQ(ours.GetNumPoints(), reference.GetNumPoints());
        ASSERT_EQ(ours.GetNumTriangles(), reference.GetNumTriangles());
        for (int i = 0; i < ours.GetNumPoints(); ++i) {
            const CORVAPt &p = ours.m_vPoints[static_cast<size_t>(i)], &q = reference.m_vPoints[static_cast<size_t>(i)];
            // Exact equality is intended: a different order of collapses or additions would
            // already show up here.
            ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "point " << i;
        }
        for (int t = 0; t < ours.GetNumTriangles(); ++t) {
            const CORVAMeshTri &a = ours.m_vTriangles[static_cast<size_t>(t)],
                               &b = reference.m_vTriangles[static_cast<size_t>(t)];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t;
        }
        ExpectSound(ours);
    }
}

TEST(SimplifyMesh, ToleranceBelowTheCostFloorRewritesTheMeshUnchanged)
{
    // 0.0009² lies below the floor of 1e-6; 0.001² is not below it in single precision.
    for (float tolerance : {0.0f, 0.0009f, 0.00099f}) {
        SCOPED_TRACE(tolerance);
        const CObjTriMesh mesh = FlatGrid();
        CObjTriMesh out;
        ASSERT_EQ(SimplifyInto(mesh, tolerance, out), 0);
        ASSERT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles());
        ASSERT_EQ(out.GetNumPoints(), mesh.GetNumPoints());
        // Triangles are compared as sets of positions, since writing back from the edge map
        // changes the numbering of points and triangles.
        std::set<std::array<float, 9>> in, written;
        for (const CObjTriMesh* m : {&mesh, static_cast<const CObjTriMesh*>(&out)})
            for (const CORVAMeshTri& t : m->m_vTriangles) {
                // Each triangle from its smallest corner on, so that its
                // orientation counts but not where it starts.
                std::array<std::array<float, 3>, 3> c;
                for (int k = 0; k < 3; ++k) {
                    const CORVAPt& p = m->m_vPoints[static_cast<size_t>(t.Corner(k))];
                    c[static_cast<size_t>(k)] = {p.x, p.y, p.z};
                }
                // Rotation keeps the cyclic order: corners 5, 2, 7 become 2, 7, 5, while the
                // reversed 5, 7, 2 becomes 2, 5, 7 and does not match.
                std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
                (m == &mesh ? in : written)
                    .insert({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
            }
        EXPECT_EQ(in, written);
    }
    // The flat grid at the default tolerance collapses: its costs sit at the floor.
    CObjTriMesh out;
    ASSERT_EQ(SimplifyInto(FlatGrid(), CORVASimplifyMesh::DefaultTolerance, out), 0);
    EXPECT_LT(out.GetNumTriangles(), FlatGrid().GetNumTriangles());
}

TEST(SimplifyMesh, DirectedEdgeUsedTwiceAbortsAndLeavesTheResult)
{
    // A strip whose middle edge carries a third triangle, and a strip with
    // one triangle turned against its neighbour.
    CObjTriMesh triple = MakeStrip(3);
    triple.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{1.5f, 0.5f, 1.0f}.data()));
    triple.m_vTriangles.emplace_back(2, 3, triple.GetNumPoints() - 1);
    triple.m_vTriangles.emplace_back(3, 2, triple.GetNumPoints() - 1);
    triple.UpdateNormals(false);
    CObjTriMesh flipped = MakeStrip(3);
    // Exchanging two corners reverses the triangle, so it runs along a shared edge in the same
    // direction as its neighbour.
    std::swap(flipped.m_vTriangles[1].i1, flipped.m_vTriangles[1].i2);
    flipped.UpdateNormals(false);
    CObjTriMesh outside = MakeStrip(2);
    // An index far outside the point list must also be refused, but the triple edge message is not
    // demanded for it.
    outside.m_vTriangles[0].i2 = 99;
    for (const CObjTriMesh* mesh : {&triple, &flipped, &outside}) {
        LogCapture log;
        // The output starts as a tetrahedron, so finding four triangles afterwards shows that the
        // failed run left it alone.
        CObjTriMesh out = MakeTetrahedron();
        EXPECT_EQ(SimplifyInto(*mesh, 1.0f, out, &log), -1);
        EXPECT_EQ(out.GetNumTriangles(), 4);
        if (mesh != &outside) {
            EXPECT_TRUE(log.Contains("Mesh error: triple edge, aborted!\n")) << log.Text();
        }
        EXPECT_TRUE(log.Contains("#tris = ")) << log.Text();
    }
}

TEST(SimplifyMesh, BorderVerticesStayAndAbsorbTheirInnerNeighbours)
{
    const CObjTriMesh mesh = BumpyGrid();
    CObjTriMesh out;
    ASSERT_EQ(SimplifyInto(mesh, 0.5f, out), 0);
    EXPECT_LT(out.GetNumTriangles(), mesh.GetNumTriangles() / 4);
    ExpectSound(out);
    // No border edge collapses, so the border keeps every vertex in place.
    EXPECT_EQ(BorderPositions(out), BorderPositions(mesh));
    EXPECT_EQ(CheckMesh(out).boundaryEdges, CheckMesh(mesh).boundaryEdges);
}

TEST(SimplifyMesh, ResultIsSoundAndUnusedVerticesGo)
{
    CObjTriMesh mesh = NoisyHemisphere();
    // No triangle uses this point. Had it been kept, the bounding box check against 11 below would
    // fail, as its x is 50.
    mesh.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{50.0f, 0.0f, 0.0f}.data()));
    for (float tolerance : {0.01f, 0.1f, 1.0f}) {
        SCOPED_TRACE(tolerance);
        CObjTriMesh out;
        ASSERT_EQ(SimplifyInto(mesh, tolerance, out), 0);
        ExpectSound(out);
        EXPECT_LT(out.m_fBBox[1], 11.0f);
        // Every vertex stays near the sphere it came from.
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 10.0f, 0.6f);
    }
}

TEST(SimplifyMesh, ClosedTetrahedronIsNotFoldedIntoTwoTriangles)
{
    CObjTriMesh out;
    // The tolerance is so large that cost sets no practical limit on a tetrahedron, so the rules
    // for valid collapses must keep it whole.
    ASSERT_EQ(SimplifyInto(MakeTetrahedron(), 100.0f, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 4);
    ExpectSound(out);
}

TEST(SimplifyMesh, IgnoresEscapeAndMayWriteOverItsSource)
{
    const CObjTriMesh mesh = BumpyGrid();
    CObjTriMesh expected;
    ASSERT_EQ(SimplifyInto(mesh, 0.1f, expected), 0);

    LogCapture log;
    // An escape request is raised at the first status call, yet the run must finish with the same
    // triangle count as the undisturbed one.
    log.services.status.EscapeAtCall(1);
    CObjTriMesh inPlace = mesh;
    CORVASimplifyMesh simplifier;
    // Source and result are the same object, so the input must not be overwritten while it is
    // still being read.
    ASSERT_EQ(simplifier.Simplify(inPlace, 0.1f, inPlace), 0);
    ASSERT_EQ(inPlace.GetNumTriangles(), expected.GetNumTriangles());
    EXPECT_EQ(log.services.status.Progress().back(), 0);
    // The same object serves a second mesh from fresh state.
    CObjTriMesh again;
    ASSERT_EQ(simplifier.Simplify(mesh, 0.1f, again), 0);
    EXPECT_EQ(again.GetNumTriangles(), expected.GetNumTriangles());
    // No edges may remain after a run, or they would mix with those of the next mesh.
    EXPECT_EQ(simplifier.GetEdges().GetNumEntries(), 0u);
}

TEST(SimplifyMeshEdges, StaleHeapEntriesAreSkippedAndUnchangedCostsNotPushed)
{
    CObjTriMesh grid = MakeGrid(2, 2);
    CORVASimplifyMesh::CEdges edges;
    ASSERT_EQ(edges.InsertMeshEdges(grid), 0);
    // A 2 x 2 grid: 16 edges, 8 on the border, each in both directions.
    EXPECT_EQ(edges.GetNumEntries(), 32u);
    const int a = 0, b = 4;   // the diagonal of the first square
    ASSERT_NE(edges.Find(a, b), nullptr);
    edges.SetCost(a, b, 0.5f);
    edges.UpdateCost(a, b, 0.25f);
    edges.UpdateCost(a, b, 0.25f);   // unchanged: nothing pushed
    // One entry for 0.5 and one for the first 0.25; the outdated entry is not removed when the
    // cost changes.
    EXPECT_EQ(edges.GetHeapSize(), 2u);
    EXPECT_EQ(edges.Find(b, a)->cost, 0.25f);
    CORVASimplifyMesh::CEdges::HeapEntry entry;
    ASSERT_EQ(edges.PopCheapestEdge(entry), 0);
    EXPECT_EQ(entry.cost, 0.25f);
    // The entry of 0.5 no longer matches the map.
    EXPECT_EQ(edges.PopCheapestEdge(entry), -1);
    // A negative cost is stored but never queued.
    edges.UpdateCost(a, b, -1.0f);
    // The previous pop already discarded the outdated entry, so any entry found here would come
    // from the negative cost.
    EXPECT_EQ(edges.GetHeapSize(), 0u);
    EXPECT_EQ(edges.Find(a, b)->cost, -1.0f);
}

TEST(SimplifyMeshEdges, EqualCostsPopInMapOrder)
{
    CObjTriMesh grid = MakeGrid(3, 3);
    CORVASimplifyMesh::CEdges edges;
    ASSERT_EQ(edges.InsertMeshEdges(grid), 0);
    std::vector<std::pair<int, int>> pushed;
    CORVASimplifyMesh::EdgeKey key;
    // Passing true starts the walk at the first edge. Keeping only ascending pairs lists each edge
    // once, in the order in which it should pop.
    for (bool more = edges.NextEdge(key, true); more; more = edges.NextEdge(key))
        if (key.first < key.second)
            pushed.push_back({key.first, key.second});
    // Pushed in reverse map order, all at one cost.
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it)
        edges.SetCost(it->first, it->second, 1.0f);
    std::vector<std::pair<int, int>> popped;
    CORVASimplifyMesh::CEdges::HeapEntry entry;
    while (edges.PopCheapestEdge(entry) == 0)
        popped.push_back({entry.first, entry.second});
    EXPECT_EQ(popped, pushed);
}

}   // namespace
