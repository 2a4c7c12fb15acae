// The vertex A* path finder: paths, tie-breaking and heap layout against a
// reference search with a linear scan of the open list, lengths against a
// plain Dijkstra, the vertex costs and the log lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "analysis/curves/CORVACalcAStar.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

// The search as first written: the open list found by a linear scan and kept
// with the standard heap algorithms, the neighbours from the adjacency. Costs
// come from the object under test, so only the search itself is compared.
struct ReferenceSearch {
    struct Node {
        // The defaults double as the start state: a fresh Node has f = g = h = 0 and vertex -1,
        // which is what the search needs for the point it starts from.
        float f = 0, g = 0, h = 0;
        // Vertex -1 stands for the to point, which is no mesh vertex. Parent -1 marks a vertex
        // reached directly from that point, so it ends the walk back along the parents.
        int vertex = -1, parent = -1;
    };
    // Indexed by mesh vertex and sized before the search starts. It must not be resized while open
    // holds pointers into it.
    std::vector<Node> nodes;
    // Bits per vertex: 1 means expanded and closed, 2 means opened at least once, so g, h and
    // parent are valid, and 4 marks a corner of the from triangle, where the search may stop.
    std::vector<int> flags;
    // A binary min-heap on f in array form. It keeps what was still waiting when the search
    // stopped, so that its layout can be compared element by element afterwards.
    std::vector<Node*> open;
    std::vector<int> path;   // vertex tags of the curve, end points as -1

    // Searches backwards, from the to point towards the corners of the from triangle, so that
    // following the parents from the corner that was reached yields the path in from-to order
    // without a reversal. Returns 0 with path filled, or -1 with path empty when the open list
    // runs dry.
    int Run(CObjTriMesh& mesh, const std::vector<float>& costs, uint8_t sign, int fromTri, const float* from, int toTri,
            const float* to, bool useCost)
    {
        const size_t n = mesh.m_vPoints.size();
        nodes.assign(n, Node());
        for (size_t i = 0; i < n; ++i)
            nodes[i].vertex = static_cast<int>(i);
        flags.assign(n, 0);
        open.clear();
        path.clear();
        const auto distance = [](const float* a, const CORVAPt& b) {
            const float dx = b.x - a[0], dy = b.y - a[1], dz = b.z - a[2];
            return std::sqrt(std::max(0.0f, dx * dx + dy * dy + dz * dz));
        };
        // The standard heap algorithms keep the largest element in front. Comparing the other way
        // round puts the smallest f there. Equal f counts as neither earlier nor later, so ties
        // are settled by position in the heap and thus by the order of the pushes.
        const auto later = [](const Node* a, const Node* b) { return b->f < a->f; };
        const CORVAMeshTri& ft = mesh.m_vTriangles[fromTri];
        const CORVAMeshTri& tt = mesh.m_vTriangles[toTri];
        // The goal marks go in before the first vertex is opened, and later updates or in further
        // bits, so a goal corner can also carry the opened bit.
        for (int v : {ft.i0, ft.i1, ft.i2})
            flags[v] |= 4;
        // A local node can sit in the open list because it is the sole entry when the loop begins
        // and is popped in the first pass. No pointer to it is left in open when the function
        // returns.
        Node start;
        open.push_back(&start);
        std::vector<CORVAPt*> ring;
        CORVAPt* points = mesh.m_vPoints.data();
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), later);
            Node* node = open.back();
            open.pop_back();
            // The goal is tested when a vertex is popped, not when it is opened: a corner opened
            // early may still get a smaller g, or another corner may have a smaller f. Without
            // costs, h at a corner is exactly the closing leg to the from point, so f is the whole
            // length there.
            if (node->vertex >= 0 && (flags[node->vertex] & 4)) {
                path.push_back(-1);
                // Walks from the goal corner towards the to point. A single corner shared by both
                // triangles has parent -1 at once and gives the path -1, v, -1.
                for (const Node* k = node;; k = &nodes[k->parent]) {
                    path.push_back(k->vertex);
                    if (k->parent < 0)
                        break;
                }
                path.push_back(-1);
                return 0;
            }
            ring.clear();
            float here[3];
            // The to point has no adjacency, so its neighbours are the three corners of the
            // triangle it lies in. Their order matters, as it sets the order of the pushes and so
            // the heap layout.
            if (node->vertex < 0) {
                ring = {points + tt.i0, points + tt.i1, points + tt.i2};
                std::copy(to, to + 3, here);
            } else {
                mesh.GetMeshEdges()->GetNeighbourVertices(node->vertex, ring);
                points[node->vertex].GetCoords(here[0], here[1], here[2]);
            }
            for (CORVAPt* p : ring) {
                // The neighbours arrive as pointers into the mesh's vertex array, so the distance
                // from its start is the vertex index. This holds as long as the vertices are not
                // reallocated during the search.
                const int v = static_cast<int>(p - points);
                if (flags[v] & 1)
                    continue;
                float w = distance(here, *p);
                if (useCost) {
                    // The factor depends on the vertex being entered, not on the one being left.
                    // With sign 1 a cost of 0.25 gives 0.75, and costs of 1 or more give 0. With
                    // another sign positive costs give 1, and costs down to -1 lower the factor to
                    // 0.
                    double o = sign == 1 ? std::max(0.0, std::min(1.0 - costs[v], 1.0)) : std::min(1.0 + costs[v], 1.0);
                    // Nine tenths of the length scale with the factor and one tenth is always
                    // paid: factor 0.75 gives 0.675 + 0.1 = 0.775 of the length. The sum is formed
                    // in double and rounded once. Another order of operations could change the
                    // last bit of g and with it how ties fall.
                    w = static_cast<float>(o * 0.9 * w + w * (1.0 - 0.9));
                }
                const float g = w + node->g;
                Node& next = nodes[v];
                if (!(flags[v] & 2)) {
                    next.g = g;
                    // The estimate is the straight line to the from point. It depends on the
                    // vertex alone, so it is computed at the first opening and reused by later
                    // updates of g.
                    next.h = distance(from, *p);
                    // With costs on, an edge can be as cheap as a tenth of its length, so the
                    // straight distance is scaled by the same tenth. At full length it could
                    // exceed the true remaining cost, and a closed vertex, which is not reopened,
                    // might keep a path that is too dear.
                    if (useCost)
                        next.h = static_cast<float>(next.h * (1.0 - 0.9));
                    next.f = g + next.h;
                    next.parent = node->vertex;
                    flags[v] |= 2;
                    open.push_back(&next);
                    std::push_heap(open.begin(), open.end(), later);
                } else if (!(g > next.g)) {
                    next.g = g;
                    next.f = g + next.h;
                    next.parent = node->vertex;
                    const auto at = std::find(open.begin(), open.end(), &next);
                    // A new g is never larger than the old one, so the node can only move towards
                    // the front. Calling push_heap on the range that ends just after it treats it
                    // as the newest element and sifts it up, leaving the entries behind it in
                    // place.
                    std::push_heap(open.begin(), at + 1, later);
                }
            }
            // Closing comes after the neighbours are handled. The to point has index -1 and no
            // slot in flags, hence the guard.
            if (node->vertex >= 0)
                flags[node->vertex] |= 1;
        }
        return -1;
    }
};

// Reads the path as mesh vertex indices. The two end points carry -1, which makes the result
// directly comparable with ReferenceSearch::path.
std::vector<int> Tags(const CObjPtCloud& curve)
{
    std::vector<int> tags;
    for (const CORVAPt& p : curve.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

// Keeps the heap's array order and does not sort, because the comparison is about the layout and
// not just about which vertices are waiting.
std::vector<int> OpenVertices(const std::vector<CAStarNode*>& open)
{
    std::vector<int> vertices;
    for (const CAStarNode* node : open)
        vertices.push_back(node->vertex);
    return vertices;
}

// Sums in double so that rounding does not build up over a long path. The end points belong to the
// curve, so both closing legs are counted. A curve with fewer than two points has length 0.
double PolylineLength(const CObjPtCloud& curve)
{
    double length = 0.0;
    for (size_t i = 1; i < curve.m_vPoints.size(); ++i) {
        const CORVAPt &a = curve.m_vPoints[i - 1], &b = curve.m_vPoints[i];
        length += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                            double(b.z - a.z) * (b.z - a.z));
    }
    return length;
}

// Plain Dijkstra in double precision from the to point through the corners of
// its triangle; the best path ends at the from triangle's corner v with the
// smallest distance(v) + |v - from point| (the A* heuristic closes the path
// the same way). -1 when no corner is reached.
double DijkstraLength(CObjTriMesh& mesh, int fromTri, const float* from, int toTri, const float* to)
{
    const size_t n = mesh.m_vPoints.size();
    const auto length = [](const float* a, const CORVAPt& b) {
        return std::sqrt(double(b.x - a[0]) * (b.x - a[0]) + double(b.y - a[1]) * (b.y - a[1]) +
                         double(b.z - a[2]) * (b.z - a[2]));
    };
    // Infinity means not reached. It survives to the end for vertices in another component, and
    // the isfinite test below drops them.
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int>;
    // std::greater turns the queue into a min-queue on distance. Equal distances are ordered by
    // vertex index, which does not affect the length.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    const CORVAMeshTri& tt = mesh.m_vTriangles[toTri];
    for (int v : {tt.i0, tt.i1, tt.i2}) {
        const double d = length(to, mesh.m_vPoints[v]);
        if (d < dist[v]) {
            dist[v] = d;
            queue.push({d, v});
        }
    }
    std::vector<CORVAPt*> ring;
    while (!queue.empty()) {
        const auto [d, v] = queue.top();
        queue.pop();
        // The queue cannot lower an entry in place, so an improved vertex is pushed again. The
        // older entry has a larger d than dist[v] by then and is skipped here.
        if (d > dist[v])
            continue;
        ring.clear();
        mesh.GetMeshEdges()->GetNeighbourVertices(v, ring);
        float here[3];
        mesh.m_vPoints[v].GetCoords(here[0], here[1], here[2]);
        for (CORVAPt* p : ring) {
            const int u = static_cast<int>(p - mesh.m_vPoints.data());
            const double du = d + length(here, *p);
            if (du < dist[u]) {
                dist[u] = du;
                queue.push({du, u});
            }
        }
    }
    double best = -1.0;
    const CORVAMeshTri& ft = mesh.m_vTriangles[fromTri];
    for (int v : {ft.i0, ft.i1, ft.i2})
        if (std::isfinite(dist[v])) {
            const double total = dist[v] + length(from, mesh.m_vPoints[v]);
            if (best < 0.0 || total < best)
                best = total;
        }
    return best;
}

// A random small mesh: a grid with jittered positions and heights (lattice
// positions when `lattice`, so that many paths tie), random grey levels,
// some vertices dark.
CObjTriMesh RandomMesh(std::mt19937& rng, bool lattice)
{
    // Squares per side, so a mesh has between 3 x 3 squares with 16 vertices and 9 x 9 squares
    // with 100.
    std::uniform_int_distribution<int> size(3, 9);
    CObjTriMesh mesh = orvena::test::MakeGrid(size(rng), size(rng));
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    std::uniform_int_distribution<int> level(0, 255), height(0, 2);
    for (CORVAPt& p : mesh.m_vPoints) {
        if (lattice) {
            // x and y stay on the unit grid and z is 0, 1 or 2, so edge lengths come from a
            // handful of values and equal sums are common.
            p.z = static_cast<float>(height(rng));
        } else {
            p.x += jitter(rng);
            p.y += jitter(rng);
            p.z = jitter(rng);
        }
        // The first draw picks the band and a second one the level. About 23 percent of the
        // vertices (60 of 256) get a level from 0 to 31, and the others draw from the full range 0
        // to 255.
        const uint32_t grey = static_cast<uint32_t>(level(rng) < 60 ? level(rng) / 8 : level(rng));
        p.colour = (grey << 16) | (grey << 8) | grey;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

void TriangleCentre(const CObjTriMesh& mesh, int t, float* out) { mesh.GetTriangleCenter(t, out); }

TEST(CORVACalcAStar, SameHeapLayoutAndPathsAsTheLinearScanSearch)
{
    orvena::test::LogCapture log;
    std::mt19937 rng(20261218u);
    int compared = 0, withTies = 0;
    for (int round = 0; round < 120; ++round) {
        // Even rounds use lattice meshes, where the tie rules decide the path. Odd rounds use
        // jittered ones, where ties are rare.
        const bool lattice = round % 2 == 0;
        CObjTriMesh mesh = RandomMesh(rng, lattice);
        CORVACalcAStar astar;
        astar.m_pMonitor = log.Monitor();
        astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
        std::uniform_int_distribution<int> pick(0, mesh.GetNumTriangles() - 1);
        for (int pair = 0; pair < 4; ++pair) {
            const int fromTri = pick(rng), toTri = pick(rng);
            float from[3], to[3];
            TriangleCentre(mesh, fromTri, from);
            TriangleCentre(mesh, toTri, to);
            // The four pairs cover both settings: 0 and 1 run with sign 1, 2 and 3 with sign 0,
            // and the odd ones use the costs. The sign has to be set after Initialize, which puts
            // it back to 1.
            const bool useCost = (pair % 2) == 1;
            astar.m_cCurvatureSign = static_cast<uint8_t>(pair / 2 % 2 == 0 ? 1 : 0);
            ReferenceSearch reference;
            const int expected = reference.Run(mesh, astar.m_vCosts, astar.m_cCurvatureSign, fromTri, from, toTri, to,
                                               useCost);
            CObjPtCloud curve;
            const int result = astar.FindPath(fromTri, from, toTri, to, curve, useCost ? 1 : 0);
            SCOPED_TRACE("round " + std::to_string(round) + " pair " + std::to_string(pair));
            ASSERT_EQ(result, expected);
            EXPECT_EQ(Tags(curve), reference.path);
            std::vector<int> referenceOpen;
            for (const auto* node : reference.open)
                referenceOpen.push_back(node->vertex);
            // Compared before ResetSearch, which empties the open list. Equal layouts show that
            // both searches pushed, moved and popped in the same way, which is a stricter check
            // than equal paths.
            EXPECT_EQ(OpenVertices(astar.OpenList()), referenceOpen);
            // Counts the pairs run on lattice meshes: 60 rounds of 4, so 240 of the 480.
            withTies += lattice ? 1 : 0;
            ++compared;
            astar.ResetSearch();
        }
    }
    EXPECT_EQ(compared, 480);
    EXPECT_GT(withTies, 0);
}

TEST(CORVACalcAStar, UnweightedPathIsAsShortAsDijkstras)
{
    std::mt19937 rng(7u);
    for (int round = 0; round < 60; ++round) {
        CObjTriMesh mesh = RandomMesh(rng, round % 3 == 0);
        CORVACalcAStar astar;
        // A colour cost that use cost 0 must ignore.
        astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
        std::uniform_int_distribution<int> pick(0, mesh.GetNumTriangles() - 1);
        for (int pair = 0; pair < 5; ++pair) {
            const int fromTri = pick(rng), toTri = pick(rng);
            float from[3], to[3];
            TriangleCentre(mesh, fromTri, from);
            TriangleCentre(mesh, toTri, to);
            CObjPtCloud curve;
            ASSERT_EQ(astar.FindPath(fromTri, from, toTri, to, curve, 0), 0);
            astar.ResetSearch();
            const double shortest = DijkstraLength(mesh, fromTri, from, toTri, to);
            // The search adds up floats while the reference uses doubles, so the tolerance grows
            // with the length: for a path of length 9 it is 1e-4. Only lengths are compared, since
            // equally short paths may use different vertices.
            EXPECT_NEAR(PolylineLength(curve), shortest, 1e-5 * (1.0 + shortest))
                << "round " << round << " pair " << pair;
        }
    }
}

// On a unit grid the two ways round a square tie exactly; the predecessor
// found later must become the parent (ties update).
TEST(CORVACalcAStar, EqualCostThroughTwoPredecessorsTakesTheLaterOne)
{
    // A(0) at the origin, B(1) and C(2) on either side, D(3) beyond them, E(4)
    // high above the middle so that no path crosses it, X(5) and Y(6) far
    // beyond D.
    CObjTriMesh mesh;
    const float positions[7][3] = {{0, 0, 0}, {1, 1, 0}, {1, -1, 0}, {2, 0, 0}, {1, 0, 5}, {6, 1, 0}, {6, -1, 0}};
    for (const auto& q : positions) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        mesh.AddVertex(p);
    }
    // The to triangle (3, 1, 0, 4 in the fan) has A and B as corners, so B is first opened
    // directly from the to point with g = √2. Expanding A reaches it again with the same g, and
    // that tie makes A its parent.
    mesh.m_vTriangles = {{0, 2, 4}, {2, 3, 4}, {3, 1, 4}, {1, 0, 4}, {3, 6, 5}};
    mesh.UpdateNormals();
    CORVACalcAStar astar;
    astar.Initialize(&mesh, CORVACalcAStar::costNone, 0);
    // The from point lies on D and the to point on A. A therefore opens with f = 0 + 2 and is
    // expanded first, B and C both get f = √2 + √2, and D has h = 0. All of these sums are exact
    // ties in float.
    const float from[3] = {2, 0, 0}, to[3] = {0, 0, 0};
    CObjPtCloud curve;
    ASSERT_EQ(astar.FindPath(4, from, 3, to, curve, 0), 0);
    // B is popped before C (equal f, heap order); both reach D with g = 2√2.
    EXPECT_EQ(Tags(curve), (std::vector<int>{-1, 3, 2, 0, -1}));
}

struct EdgeCase {
    const char* name;
    int fromTri, toTri;
    int result;
    std::vector<int> tags;   // expected tags; empty = not checked
};

// Two unit grids of 2 x 1 squares side by side with a gap: triangles 0..3 and
// 4..7, vertices 0..5 and 6..11.
CObjTriMesh TwoPatches()
{
    // The gap leaves two components in one mesh, so a search from one patch to the other must
    // exhaust its open list and fail.
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 1);
    CObjTriMesh other = orvena::test::MakeGrid(2, 1);
    for (CORVAPt& p : other.m_vPoints)
        p.x += 5.0f;
    mesh.AppendMesh(other);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CORVACalcAStar, EdgeCases)
{
    // Grid 2 x 1: vertices 0 1 2 / 3 4 5; triangles (0,1,4) (0,4,3) (1,2,5) (1,5,4).
    const EdgeCase cases[] = {
        {"same triangle: from point, one corner, to point", 0, 0, 0, {}},
        {"triangles sharing a vertex: that vertex alone", 1, 3, 0, {-1, 4, -1}},
        {"different components: -1, curve unchanged", 0, 5, -1, {7, 7}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = TwoPatches();
        CORVACalcAStar astar;
        astar.Initialize(&mesh, CORVACalcAStar::costNone, 0);
        float from[3], to[3];
        TriangleCentre(mesh, c.fromTri, from);
        TriangleCentre(mesh, c.toTri, to);
        CObjPtCloud curve;
        // Two points with tag 7 stand in the curve beforehand. They show that a found path is
        // appended and that a failed search adds nothing.
        CORVAPt old;
        old.tag = 7;
        curve.AddPoint(old);
        curve.AddPoint(old);
        EXPECT_EQ(astar.FindPath(c.fromTri, from, c.toTri, to, curve, 0), c.result);
        astar.ResetSearch();
        if (c.result < 0) {
            EXPECT_EQ(Tags(curve), c.tags);
            continue;
        }
        // The path is appended after the curve's points.
        ASSERT_GE(curve.GetNumPoints(), 5);
        EXPECT_EQ(curve.m_vPoints[1].tag, 7);
        const std::vector<int> all = Tags(curve);
        // Skips the two earlier points, so that the expected tags describe the new path alone.
        const std::vector<int> tags(all.begin() + 2, all.end());
        if (!c.tags.empty()) {
            EXPECT_EQ(tags, c.tags);
        }
        const CORVAPt &first = curve.m_vPoints[2], &last = curve.m_vPoints.back();
        EXPECT_EQ(first.x, from[0]);
        EXPECT_EQ(last.y, to[1]);
        // The end points are not copies of mesh vertices. They come with a fixed colour and a
        // normal whose x is 0.
        for (const CORVAPt* end : {&first, &last}) {
            EXPECT_EQ(end->colour, 0xD0D0C0u);
            EXPECT_EQ(end->nx, 0.0f);
        }
        // Which corner is chosen depends on the distances to the centre, so the test asks just for
        // end point, one corner of that triangle, end point.
        if (c.fromTri == c.toTri) {
            ASSERT_EQ(tags.size(), 3u);
            EXPECT_GE(mesh.m_vTriangles[c.fromTri].CornerSlot(tags[1]), 0);
        }
    }
}

TEST(CORVACalcAStar, CopiedVerticesKeepPositionNormalAndColour)
{
    CObjTriMesh mesh = orvena::test::MakeSquareGrid(6, 6.0f);
    orvena::test::PaintDarkVertices(mesh, [](const CORVAPt& p) { return p.y == 0.0f; });
    CORVACalcAStar astar;
    astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
    // Squares (5, 3) and (0, 3), just above the dark row y = 0.
    const int fromTri = 2 * (3 * 6 + 5), toTri = 2 * (3 * 6 + 0);
    float from[3], to[3];
    TriangleCentre(mesh, fromTri, from);
    TriangleCentre(mesh, toTri, to);
    CObjPtCloud curve;
    ASSERT_EQ(astar.FindPath(fromTri, from, toTri, to, curve, 1), 0);
    ASSERT_GT(curve.GetNumPoints(), 4);
    // Leaves out the first and last point: their tag is -1 and must not be used as an index into
    // the mesh vertices.
    for (size_t i = 1; i + 1 < curve.m_vPoints.size(); ++i) {
        const CORVAPt& p = curve.m_vPoints[i];
        const CORVAPt& v = mesh.m_vPoints[p.tag];
        EXPECT_EQ(p.x, v.x);
        EXPECT_EQ(p.y, v.y);
        EXPECT_EQ(p.nz, v.nz);
        EXPECT_EQ(p.colour, v.colour);
    }
    // The mesh's own tags are left alone.
    for (const CORVAPt& v : mesh.m_vPoints)
        EXPECT_EQ(v.tag, 0);
}

// A dark ring around a dome at 45 degrees: the picks lie on it half a turn
// apart; the shortest path runs over the top, the weighted one along the ring.
TEST(CORVACalcAStar, WeightedPathOnAColourMarkedDomeRunsAlongTheDarkLine)
{
    orvena::test::LogCapture log;
    CObjTriMesh dome = orvena::test::MakeDomeWithDarkRing(24, 48, 10.0f, 6);
    CORVACalcAStar astar;
    astar.m_pMonitor = log.Monitor();
    astar.Initialize(&dome, CORVACalcAStar::costColour, 0);
    // The picks: triangles with two dark corners at longitudes 0 and 180.
    const auto darkTriangleAt = [&](float angle) {
        int best = -1;
        float bestDistance = 1e9f;
        for (int t = 0; t < dome.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = dome.m_vTriangles[t];
            int dark = 0;
            for (int k = 0; k < 3; ++k)
                dark += dome.m_vPoints[tri.Corner(k)].colour == 0x202020u ? 1 : 0;
            // Two dark corners mean that the triangle has an edge on the ring, so the weighted
            // path can start and end on dark vertices.
            if (dark < 2)
                continue;
            float c[3];
            dome.GetTriangleCenter(t, c);
            // The remainder wraps the difference into the range from -π to π. Near longitude 180
            // atan2 jumps in sign: a centre at -3.1 differs from 3.1416 by -6.2416, which wraps to
            // about 0.04.
            const float d = std::fabs(std::remainder(std::atan2(c[1], c[0]) - angle, 6.2831853f));
            if (d < bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
        return best;
    };
    const int fromTri = darkTriangleAt(0.0f), toTri = darkTriangleAt(3.1415927f);
    ASSERT_GE(fromTri, 0);
    ASSERT_GE(toTri, 0);
    float from[3], to[3];
    TriangleCentre(dome, fromTri, from);
    TriangleCentre(dome, toTri, to);
    const auto darkShare = [&](const CObjPtCloud& curve) {
        int dark = 0, inner = 0;
        for (size_t i = 1; i + 1 < curve.m_vPoints.size(); ++i, ++inner)
            dark += curve.m_vPoints[i].colour == 0x202020u ? 1 : 0;
        // A path without inner vertices counts as share 0 and avoids the division by zero.
        return inner ? double(dark) / inner : 0.0;
    };

    astar.SelectCurvatureSign(fromTri);
    EXPECT_EQ(astar.m_cCurvatureSign, 1);
    CObjPtCloud along;
    ASSERT_EQ(astar.FindPath(fromTri, from, toTri, to, along, 1), 0);
    astar.ResetSearch();
    // The ring vertices have a cost of about 6, so their factor is 0 and an edge towards them
    // costs a tenth of its length. The longer way round is therefore much cheaper than leaving the
    // ring.
    EXPECT_EQ(darkShare(along), 1.0);
    CObjPtCloud across;
    ASSERT_EQ(astar.FindPath(fromTri, from, toTri, to, across, 0), 0);
    astar.ResetSearch();
    EXPECT_LT(darkShare(across), 0.5);
    // On a spherical dome of radius r, half the ring at 45 degrees is about 2.22 r long, and the
    // arc over the top about 1.57 r.
    EXPECT_LT(PolylineLength(across), PolylineLength(along));
}

struct ColourCase {
    uint32_t colour;
    float cost;
};

// The cost is (255 - luma)² / 8192. For the grey 0xD0D0C0 that is 49² = 2401 over 8192, for pure
// red 201² = 40401 over 8192.
TEST(CORVACalcAStar, ColourCostIsDarknessSquaredOver8192)
{
    // Luma from the bytes, truncated: white 255, grey 0xD0D0C0 206.84 -> 206,
    // red 54.21 -> 54, green 182.376 -> 182, blue 18.411 -> 18.
    const ColourCase cases[] = {
        {0xFFFFFFu, 0.0f},
        {0x000000u, 65025.0f / 8192.0f},
        {0xD0D0C0u, 2401.0f / 8192.0f},
        {0xFF0000u, 40401.0f / 8192.0f},
        {0x00FF00u, 5329.0f / 8192.0f},
        {0x0000FFu, 56169.0f / 8192.0f},
    };
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        mesh.m_vPoints[i].colour = cases[i].colour;
    CORVACalcAStar astar;
    astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Exact equality is justified: the squares are integers below 2^24, and dividing by a
        // power of two loses no bits in float.
        EXPECT_EQ(astar.m_vCosts[i], cases[i].cost) << std::hex << cases[i].colour;
        EXPECT_EQ(astar.m_vVertexStates[i].cost, cases[i].cost);
    }
    // Other cost types: all zero.
    for (int type : {int{CORVACalcAStar::costNone}, 3, -1}) {
        // The same object is initialized again after the colour run, so this also shows that the
        // old costs do not survive.
        astar.Initialize(&mesh, type, 0);
        EXPECT_EQ(*std::max_element(astar.m_vCosts.begin(), astar.m_vCosts.end()), 0.0f) << type;
    }
}

// The weighting with its double-precision factors: a fully favoured vertex
// costs a tenth of the length, an unfavoured one its full length, the
// heuristic a tenth of the straight distance.
TEST(CORVACalcAStar, EdgeCostAndHeuristicFollowTheSignAndTheUseCost)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(1, 1);   // vertices (0,0) (1,0) (0,1) (1,1)
    orvena::test::PaintDarkVertices(mesh, [](const CORVAPt&) { return false; });
    mesh.m_vPoints[1].colour = 0x000000u;
    CORVACalcAStar astar;
    astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
    const float from[3] = {1, 1, 0}, to[3] = {0, 0, 0};
    CObjPtCloud curve;
    // EdgeCost and Heuristic depend on the end points and the use-cost setting of a search, so
    // FindPath has to run before they are queried.
    ASSERT_EQ(astar.FindPath(0, from, 0, to, curve, 1), 0);
    // Vertex 1 is black with a cost of about 7.9. The factor 1 - 7.9 is clamped to 0, and just the
    // fixed tenth of the unit edge remains.
    EXPECT_EQ(astar.EdgeCost(0, 1), static_cast<float>(1.0 * (1.0 - 0.9)));
    EXPECT_EQ(astar.EdgeCost(0, 2), static_cast<float>(1.0 * 0.9 * 1.0 + 1.0 * (1.0 - 0.9)));
    // Index -1 stands for the to point at the origin, so this is the first leg to vertex 3 at (1,
    // 1), of length √2.
    EXPECT_EQ(astar.EdgeCost(-1, 3), static_cast<float>(0.9 * std::sqrt(2.0f) + std::sqrt(2.0f) * (1.0 - 0.9)));
    EXPECT_EQ(astar.Heuristic(0), static_cast<float>(std::sqrt(2.0f) * (1.0 - 0.9)));
    astar.m_cCurvatureSign = 0;   // sign 0: a positive cost gives factor 1
    EXPECT_EQ(astar.EdgeCost(0, 1), static_cast<float>(1.0 * 0.9 * 1.0 + 1.0 * (1.0 - 0.9)));
    astar.ResetSearch();
    ASSERT_EQ(astar.FindPath(0, from, 0, to, curve, 0), 0);
    EXPECT_EQ(astar.EdgeCost(0, 1), 1.0f);
    EXPECT_EQ(astar.Heuristic(0), std::sqrt(2.0f));
}

TEST(CORVACalcAStar, SelectCurvatureSignLogsWhateverVerboseIs)
{
    orvena::test::LogCapture log;
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 1);   // triangle 0 = (0, 1, 4)
    // Vertex 0 is the one dark vertex, so triangle 0 has a single corner with a cost, and the
    // average is a third of it.
    orvena::test::PaintDarkVertices(mesh, [](const CORVAPt& p) { return p.x == 0.0f && p.y == 0.0f; });
    CORVACalcAStar astar;
    astar.m_pMonitor = log.Monitor();
    astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
    astar.SelectCurvatureSign(0);
    EXPECT_EQ(astar.m_cCurvatureSign, 1);
    char expected[120];
    // The costs are logged in corner order. The expected text is built from the actual cost, so
    // the test fixes the format, the average and the wording rather than the number.
    std::snprintf(expected, sizeof expected, "Avg (%f, 0.000000, 0.000000) == %f -> Add positive curvature\n",
                  astar.m_vCosts[0], astar.m_vCosts[0] / 3.0f);
    EXPECT_EQ(log.Text(), expected);
    EXPECT_GT(astar.m_vCosts[0], 6.0f);
    log.Clear();
    // A white start triangle: average exactly 0, sign 0.
    astar.SelectCurvatureSign(2);
    EXPECT_EQ(astar.m_cCurvatureSign, 0);
    EXPECT_EQ(log.Text(), "Avg (0.000000, 0.000000, 0.000000) == 0.000000 -> Add negative curvature\n");
    // Initialize sets the sign back to 1.
    astar.Initialize(&mesh, CORVACalcAStar::costColour, 0);
    EXPECT_EQ(astar.m_cCurvatureSign, 1);
}

TEST(CORVACalcAStar, VerboseOneLogsCountsAndTimesOthersStaySilent)
{
    orvena::test::LogCapture log;
    CObjTriMesh mesh = orvena::test::MakeGrid(3, 3);
    for (uint8_t verbose : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(verbose));
        log.Clear();
        CORVACalcAStar astar;
        astar.m_pMonitor = log.Monitor();
        astar.Initialize(&mesh, CORVACalcAStar::costNone, verbose);
        float from[3], to[3];
        TriangleCentre(mesh, 17, from);
        TriangleCentre(mesh, 0, to);
        CObjPtCloud curve;
        // The curve starts with one point. The logged vertex count is checked against the size of
        // the whole curve, so it includes this point and both end points.
        curve.AddPoint(CORVAPt());
        ASSERT_EQ(astar.FindPath(17, from, 0, to, curve, 0), 0);
        astar.ResetSearch();
        // Verbose is tested for exactly 1: level 2 is as silent as 0.
        if (verbose == 1) {
            EXPECT_TRUE(log.Contains("Init: 16 vertices\n"));
            EXPECT_TRUE(log.Contains("A* Init: "));
            EXPECT_TRUE(log.Contains("Path contains " + std::to_string(curve.GetNumPoints()) + " vertices\n"));
            EXPECT_TRUE(log.Contains("A* Main: "));
        } else {
            EXPECT_EQ(log.Text(), "");
        }
    }
}

TEST(CORVACalcAStar, ResetSearchClearsTheSearchAndAForgottenResetDoesNotLeak)
{
    CObjTriMesh mesh = orvena::test::MakeSquareGrid(8, 8.0f);
    CORVACalcAStar astar;
    astar.Initialize(&mesh, CORVACalcAStar::costNone, 0);
    const int a = 3, b = 120, c = 60;
    float pa[3], pb[3], pc[3];
    TriangleCentre(mesh, a, pa);
    TriangleCentre(mesh, b, pb);
    TriangleCentre(mesh, c, pc);
    CObjPtCloud first, expected, second;
    ASSERT_EQ(astar.FindPath(a, pa, b, pb, first, 0), 0);
    // The search stops as soon as a goal corner is popped, so opened vertices remain waiting. This
    // makes the later check for an empty list meaningful.
    EXPECT_FALSE(astar.OpenList().empty());
    astar.ResetSearch();
    for (size_t v = 0; v < astar.m_vVertexStates.size(); ++v) {
        EXPECT_EQ(astar.m_vVertexStates[v].flags, 0);
        EXPECT_EQ(astar.m_vVertexStates[v].g, 0.0f);
        EXPECT_EQ(astar.m_vNodes[v].parent, -1);
        EXPECT_EQ(astar.m_vNodes[v].f, 0.0f);
        // The vertex index is the node's identity and has to survive the reset, unlike f and
        // parent.
        EXPECT_EQ(astar.m_vNodes[v].vertex, static_cast<int>(v));
    }
    EXPECT_TRUE(astar.OpenList().empty());

    // Gives the reference result from a clean state, for the same end points as the search that
    // later follows a missing reset.
    ASSERT_EQ(astar.FindPath(c, pc, b, pb, expected, 0), 0);
    astar.ResetSearch();
    // Without the reset after the first search, the second still sees no
    // stale closed or goal marks.
    ASSERT_EQ(astar.FindPath(a, pa, b, pb, first, 0), 0);
    ASSERT_EQ(astar.FindPath(c, pc, b, pb, second, 0), 0);
    EXPECT_EQ(Tags(second), Tags(expected));
}

TEST(CORVACalcAStar, CurvatureCostsComeFromTheInstalledEstimator)
{
    orvena::test::LogCapture log;
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    float clamp = 0.0f, radius = 0.0f;
    // The estimator is a process-wide setting. The function installed before is kept so that it
    // can be put back at the end. The lambda refers to local variables of this test, so it must
    // not stay installed after the test returns.
    auto previous =
        orvena::mesh::SetVertexCurvatureFunction([&](CObjTriMesh& m, std::vector<float>& values, float c, float r) {
            clamp = c;
            radius = r;
            values.assign(m.m_vPoints.size(), 0.0f);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = (i % 2 == 0) ? 0.5f : -1.0f;
            return 0;
        });
    CORVACalcAStar astar;
    astar.m_pMonitor = log.Monitor();
    astar.Initialize(&mesh, CORVACalcAStar::costCurvature, 0);
    EXPECT_EQ(clamp, 1.0f);
    EXPECT_EQ(radius, -1.0f);
    EXPECT_EQ(astar.m_vCosts[0], 0.5f);
    EXPECT_EQ(astar.m_vVertexStates[1].cost, -1.0f);
    // Without an estimator the costs are 0 and the search still runs.
    orvena::mesh::SetVertexCurvatureFunction(nullptr);
    astar.Initialize(&mesh, CORVACalcAStar::costCurvature, 0);
    EXPECT_EQ(astar.m_vCosts, std::vector<float>(9, 0.0f));
    EXPECT_TRUE(log.Contains("no curvature estimate"));
    // Reached even if a check above fails, because those are EXPECTs, which do not leave the
    // function. An ASSERT there would skip the restoration.
    orvena::mesh::SetVertexCurvatureFunction(std::move(previous));
}

TEST(CORVACalcAStar, InvalidTrianglesOrNoInitializeGiveMinusOne)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(2, 2);
    const float p[3] = {0.5f, 0.5f, 0};
    CObjPtCloud curve;
    CORVACalcAStar unprepared;
    EXPECT_EQ(unprepared.FindPath(0, p, 1, p, curve, 0), -1);
    CORVACalcAStar astar;
    astar.Initialize(&mesh, CORVACalcAStar::costNone, 0);
    EXPECT_EQ(astar.FindPath(-1, p, 1, p, curve, 0), -1);
    // A 2 x 2 grid has 8 triangles, so 8 is the first index past the end.
    EXPECT_EQ(astar.FindPath(0, p, 8, p, curve, 0), -1);
    EXPECT_EQ(curve.GetNumPoints(), 0);
}

}   // namespace
