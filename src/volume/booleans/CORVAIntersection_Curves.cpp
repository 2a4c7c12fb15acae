/*
 * Turns the edge-triangle crossings held in m_vPoints and m_PointMap into closed intersection
 * curves. Meetings of two edges are first reduced to pairs of twin points; BuildCurves then walks
 * from crossing to crossing over both work meshes and lists the point indices in m_vCurvesA. A
 * curve that meets edges of one mesh only lies inside a single triangle of the other mesh: such
 * triangles get extra vertices, the crossings concerned are computed again and the walk is
 * repeated. StoreCurves has to come after that step, since it needs a change of mesh on every
 * curve, and it writes one closed copy per mesh.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using PointKey = CORVAIntersection::PointKey;

// Keys name an edge by its lower vertex first, whatever order a point keeps.
PointKey MakeKey(int mesh, int32_t u, int32_t w, int32_t triangle)
{
    // The mesh is the one that owns the edge, while the triangle is an index in the other mesh.
    // Edge 7-3 of mesh 0 in triangle 5 of mesh 1 gives {0, 3, 7, 5}.
    return PointKey{mesh, std::min(u, w), std::max(u, w), triangle};
}

// Both orders have to match, because two neighbouring triangles normally run along their shared
// edge in opposite directions.
bool SameEdge(int32_t u, int32_t w, int32_t a, int32_t b) { return (u == a && w == b) || (u == b && w == a); }

}   // namespace

// Where edge e of one mesh meets edge f of triangle h, the map may hold up to four crossings: e in
// the two triangles at f, and f in the two triangles at e. Two are kept, e in h and f in one
// triangle l at e, and the first gets the second as its twin. The curve then passes the pair (l,
// h) between two points at one place. Returns -1 when edge e is not in the adjacency.
int CORVAIntersection::LinkEdgeEdgeIntersections()
{
    for (IntersectionPoint& p : m_vPoints)
        p.twin = -1;
    m_WorkMeshA.EnsureMeshEdges();
    m_WorkMeshB.EnsureMeshEdges();

    // True when an edge of tri other than (skip0, skip1), in slot order, has
    // a crossing with triangle crossed of the other mesh.
    auto otherEdgeCrosses = [this](int mesh, int32_t tri, int32_t skip0, int32_t skip1, int32_t crossed) {
        const CORVAMeshTri& t = WorkMesh(mesh).m_vTriangles[static_cast<size_t>(tri)];
        for (int slot = 0; slot < 3; ++slot) {
            const int32_t u = t.Corner(slot), w = t.Corner((slot + 1) % 3);
            if (SameEdge(u, w, skip0, skip1))
                continue;
            if (m_PointMap.count(MakeKey(mesh, u, w, crossed)))
                return true;
        }
        return false;
    };

    int count = 0;
    // Erasures touch other keys than the current one and insertions never
    // invalidate iterators, so the walk may go on past them.
    for (auto it = m_PointMap.begin(); it != m_PointMap.end(); ++it) {
        const int32_t pi = it->second;
        const int cls = m_vPoints[static_cast<size_t>(pi)].footPointClass;
        // Points that were set to FOOT_PT_INNER earlier in the walk, new twins included, are
        // passed over here, so that one meeting is not paired twice.
        if (cls < FOOT_PT_EDGE12 || cls > FOOT_PT_EDGE31)
            continue;
        ++count;
        // The fields are copied by index instead of through a reference, because push_back further
        // down may move m_vPoints.
        const int o = m_vPoints[static_cast<size_t>(pi)].edgeMesh;
        const int o2 = 1 - o;
        const int32_t e0 = m_vPoints[static_cast<size_t>(pi)].firstVertex;
        const int32_t e1 = m_vPoints[static_cast<size_t>(pi)].secondVertex;
        const int32_t h = m_vPoints[static_cast<size_t>(pi)].triangle;
        // The three edge classes have to be consecutive for this: one above FOOT_PT_EDGE12 gives
        // slot 1, the edge from corner 1 to corner 2.
        const int fSlot = cls - FOOT_PT_EDGE12;
        const CORVAMeshTri& triH = WorkMesh(o2).m_vTriangles[static_cast<size_t>(h)];
        const int32_t f0 = triH.Corner(fSlot), f1 = triH.Corner((fSlot + 1) % 3);
        const int32_t hNext = WorkMesh(o2).GetMeshEdges()->GetNeighbourIndex(h, fSlot);

        int32_t ids[2] = {-1, -1};
        if (WorkMesh(o).GetMeshEdges()->GetEdgeTriangles(e0, e1, ids) == 0 || ids[0] < 0)
            return -1;
        // An edge identifier is 3 * triangle + slot, so 14 means slot 2 of triangle 4. On a border
        // the second identifier is missing and t stays -1.
        int32_t l = ids[0] / 3;
        int32_t t = ids[1] >= 0 ? ids[1] / 3 : -1;
        // The pair (l, h) may hold nothing but the two twins. If another edge of l or h already
        // crosses within it, the curve has a real stretch there, so the twin must go to the other
        // triangle at e. After the swap l can be -1.
        if (otherEdgeCrosses(o, l, e0, e1, h) || otherEdgeCrosses(o2, h, f0, f1, l))
            std::swap(l, t);

        m_vPoints[static_cast<size_t>(pi)].footPointClass = FOOT_PT_INNER;
        // The same meeting seen from the triangle across f has to go, otherwise the curve would
        // have a second point to continue from at this place.
        if (hNext >= 0 && hNext != h)
            m_PointMap.erase(MakeKey(o, e0, e1, hNext));
        if (t >= 0)
            m_PointMap.erase(MakeKey(o2, f0, f1, t));
        // Edge e lies on a border and the side needed for the twin has no triangle, so the point
        // stays without one.
        if (l < 0)
            continue;
        const PointKey twinKey = MakeKey(o2, f0, f1, l);
        auto found = m_PointMap.find(twinKey);
        int32_t twin = 0;
        // The crossing of f with l may not have been recorded. It is then made as a copy of this
        // point, so both twins have identical coordinates.
        if (found == m_PointMap.end()) {
            const IntersectionPoint& p = m_vPoints[static_cast<size_t>(pi)];
            IntersectionPoint q;
            q.x = p.x;
            q.y = p.y;
            q.z = p.z;
            q.edgeMesh = static_cast<int8_t>(o2);
            q.firstVertex = f0;
            q.secondVertex = f1;
            q.triangle = l;
            q.footPointClass = FOOT_PT_INNER;
            q.visited = 0;
            q.vertexInA = p.vertexInA;
            q.vertexInB = p.vertexInB;
            q.twin = -1;
            // The index is the size before push_back. Reference p must not be used after that
            // call.
            twin = static_cast<int32_t>(m_vPoints.size());
            m_vPoints.push_back(q);
            m_PointMap.emplace(twinKey, twin);
        } else {
            twin = found->second;
            m_vPoints[static_cast<size_t>(twin)].footPointClass = FOOT_PT_INNER;
        }
        // The link runs one way only. InsertCurveVertices gives this point the vertex of its twin
        // and counts on the twin having a vertex of its own.
        m_vPoints[static_cast<size_t>(pi)].twin = twin;
    }
    m_pMonitor->LogFormat("%d edge-edge intersections", count);
    return 0;
}

// The walk keeps one state: point F lies on edge t of triangle H in mesh b and inside triangle G
// of the other mesh. Each step crosses that edge into its neighbour K and looks for the next point
// of the pair (K, G). Curves are appended to m_vCurvesA, which is not emptied here, and the first
// point is not repeated at the end. A border or a missing crossing returns -1 and leaves the
// unfinished curve in the list.
int CORVAIntersection::BuildCurves()
{
    for (IntersectionPoint& p : m_vPoints)
        p.visited = 0;
    m_WorkMeshA.EnsureMeshEdges();
    m_WorkMeshB.EnsureMeshEdges();

    for (auto it = m_PointMap.begin(); it != m_PointMap.end(); ++it) {
        const int32_t seed = it->second;
        if (m_vPoints[static_cast<size_t>(seed)].visited)
            continue;
        m_vCurvesA.emplace_back();
        Curve& curve = m_vCurvesA.back();
        const IntersectionPoint& s = m_vPoints[static_cast<size_t>(seed)];
        int b = s.edgeMesh;
        int32_t ids[2] = {-1, -1};
        if (WorkMesh(b).GetMeshEdges()->GetEdgeTriangles(s.firstVertex, s.secondVertex, ids) == 0 || ids[0] < 0) {
            m_pMonitor->LogString("Getting seed edge failed!");
            return -1;
        }
        // Either triangle at the seed edge would do as a start; the choice only decides in which
        // direction the curve is walked.
        int32_t H = ids[0] / 3;
        int t = ids[0] % 3;
        if (!m_PointMap.count(MakeKey(b, s.firstVertex, s.secondVertex, s.triangle))) {
            m_pMonitor->LogString("Getting seed point failed!");
            return -1;
        }
        int32_t G = s.triangle;
        int32_t F = seed;
        // The walk stops at the first point that was seen before, which on a simple closed curve
        // is the seed.
        while (!m_vPoints[static_cast<size_t>(F)].visited) {
            m_vPoints[static_cast<size_t>(F)].visited = 1;
            curve.push_back(F);
            const CObjTriMesh& meshB = WorkMesh(b);
            const int32_t K = meshB.GetMeshEdges()->GetNeighbourIndex(H, t);
            if (K < 0) {
                m_pMonitor->LogString("Bordered Mesh!");
                return -1;
            }
            const CORVAMeshTri& triH = meshB.m_vTriangles[static_cast<size_t>(H)];
            const int32_t h0 = triH.Corner(t), h1 = triH.Corner((t + 1) % 3);
            bool found = false;
            // The curve leaves K through another of its edges while inside G ...
            const CORVAMeshTri& triK = meshB.m_vTriangles[static_cast<size_t>(K)];
            for (int slot = 0; slot < 3 && !found; ++slot) {
                const int32_t u = triK.Corner(slot), w = triK.Corner((slot + 1) % 3);
                // The edge just crossed carries F itself. Without this test the lookup could
                // return F, which is already visited, and the curve would end after one point.
                if (SameEdge(u, w, h0, h1))
                    continue;
                auto next = m_PointMap.find(MakeKey(b, u, w, G));
                if (next != m_PointMap.end()) {
                    F = next->second;
                    H = K;
                    t = slot;
                    found = true;
                }
            }
            // ... or leaves G through one of G's edges while inside K.
            if (!found) {
                const CORVAMeshTri& triG = WorkMesh(1 - b).m_vTriangles[static_cast<size_t>(G)];
                for (int slot = 0; slot < 3 && !found; ++slot) {
                    const int32_t u = triG.Corner(slot), w = triG.Corner((slot + 1) % 3);
                    auto next = m_PointMap.find(MakeKey(1 - b, u, w, K));
                    if (next != m_PointMap.end()) {
                        // The meshes change roles. With b = 0, H = 8, G = 5 and K = 9, a crossing
                        // on slot 2 of triangle 5 gives b = 1, H = 5, G = 9 and t = 2.
                        F = next->second;
                        b = 1 - b;
                        H = G;
                        G = K;
                        t = slot;
                        found = true;
                    }
                }
            }
            if (!found) {
                m_pMonitor->LogString("Finding edge of M2 intersecting M1 in nbTri1 failed!");
                m_pMonitor->LogFormat("cloud = %d, point = %d", static_cast<int>(m_vCurvesA.size()),
                                      static_cast<int>(curve.size()));
                return -1;
            }
        }
    }
    m_pMonitor->LogFormat("Build curves: %d curves", static_cast<int>(m_vCurvesA.size()));
    return 0;
}

// A curve that stays inside one triangle meets none of its edges, so StoreCurves would find no
// change of mesh on it. Points are sought inside each such triangle so that the edges to them
// cross the curves. Without such curves m_vCurvesA stays as traced and 0 is returned.
int CORVAIntersection::ResolveSingleTriangleCurves()
{
    // (mesh, triangle) of every curve that lies inside one triangle.
    std::vector<std::pair<int, int>> listed;
    std::vector<int> listedCurves;
    for (size_t k = 0; k < m_vCurvesA.size(); ++k) {
        int mesh = 0, triangle = 0;
        if (IsSingleTriangleCurve(m_vCurvesA[k], mesh, triangle)) {
            listed.emplace_back(mesh, triangle);
            listedCurves.push_back(static_cast<int>(k));
        }
    }
    m_pMonitor->LogFormat("%d/%d single triangle intersection curves", static_cast<int>(listed.size()),
                          static_cast<int>(m_vCurvesA.size()));
    if (listed.empty())
        return 0;

    for (int m = 0; m < 2; ++m)
        for (CORVAMeshTri& tri : WorkMesh(m).m_vTriangles)
            tri.tag = -1;

    std::vector<CObjPtCloud> clouds(2);
    std::set<std::pair<int, int>> done;
    for (const auto& pair : listed) {
        // Several curves may lie in the same triangle. The first entry handles them all together,
        // and later entries for that triangle are passed over.
        if (!done.insert(pair).second)
            continue;
        std::vector<int> curves;
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i] == pair)
                curves.push_back(listedCurves[i]);
        CObjPtCloud& cloud = clouds[static_cast<size_t>(pair.first)];
        // The cloud gathers points for several triangles of one mesh, so only those added from
        // this position on get the current triangle as their tag.
        const int before = cloud.GetNumPoints();
        FindLoopInteriorPoints(curves, pair.first, pair.second, cloud);
        for (int i = before; i < cloud.GetNumPoints(); ++i)
            cloud.m_vPoints[static_cast<size_t>(i)].tag = pair.second;
        m_pMonitor->LogFormat("Curves in mesh %d, triangle %d:", pair.first, pair.second);
        for (size_t i = 0; i < curves.size(); ++i)
            m_pMonitor->LogFormat(i + 1 < curves.size() ? "  %d," : "  %d", curves[i]);
    }
    return RecomputeSubdividedCrossings(clouds);
}

// Inserts the points into their meshes, drops the crossings that the new triangles have made
// stale, tests the edges concerned again and traces all curves anew. The adjacency and grid of a
// changed mesh have to be renewed before its segments are tested.
int CORVAIntersection::RecomputeSubdividedCrossings(std::vector<CObjPtCloud>& clouds)
{
    // After the insertion, a tag other than -1 is what marks a triangle as changed in the loop
    // over m_vPoints, so the tags must be set before it.
    for (int m = 0; m < 2; ++m)
        for (CORVAMeshTri& tri : WorkMesh(m).m_vTriangles)
            tri.tag = -1;

    // Edges to intersect again: (mesh, first vertex, second vertex), in a
    // fixed order so that new points are numbered alike on every run.
    std::set<std::tuple<int, int32_t, int32_t>> recompute;
    CORVAMeshFunc meshFunc;
    for (int m = 0; m < 2 && m < static_cast<int>(clouds.size()); ++m) {
        if (clouds[static_cast<size_t>(m)].GetNumPoints() == 0)
            continue;
        CObjTriMesh& mesh = WorkMesh(m);
        // Vertices from n on are the inserted ones, and a triangle is new when it uses at least
        // one of them.
        const int32_t n = mesh.GetNumPoints();
        meshFunc.InsertPointsIntoMesh(mesh, clouds[static_cast<size_t>(m)]);
        mesh.DeleteMeshGrid();
        mesh.RebuildMeshEdges();
        mesh.ComputeBoundingBox();
        mesh.GetMeshGrid(5.0f * mesh.GetAverageEdgeLength());
        for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
            if (tri.i0 < n && tri.i1 < n && tri.i2 < n)
                continue;
            for (int slot = 0; slot < 3; ++slot) {
                const int32_t u = tri.Corner(slot), w = tri.Corner((slot + 1) % 3);
                // An edge to an inserted vertex has a new triangle on each side, and in a
                // consistently oriented mesh these see it as (u, w) and (w, u). One of the two is
                // enough.
                if (u < w)
                    recompute.emplace(m, u, w);
            }
        }
    }
    // BuildCurves appends to this list, so the earlier curves have to be gone before it runs
    // again.
    m_vCurvesA.clear();

    // A crossing in a changed triangle no longer tells in which part it lies, so its key is erased
    // and its edge tested again. The point itself stays in m_vPoints, which keeps all other
    // indices valid. The stored triangle index dates from before the insertion and must still name
    // the same place in the list.
    for (const IntersectionPoint& p : m_vPoints) {
        const CObjTriMesh& other = WorkMesh(1 - p.edgeMesh);
        if (other.m_vTriangles[static_cast<size_t>(p.triangle)].tag == -1)
            continue;
        recompute.emplace(p.edgeMesh, p.firstVertex, p.secondVertex);
        m_PointMap.erase(MakeKey(p.edgeMesh, p.firstVertex, p.secondVertex, p.triangle));
    }
    for (int m = 0; m < 2; ++m)
        for (CORVAMeshTri& tri : WorkMesh(m).m_vTriangles)
            tri.tag = 0;

    std::vector<CORVAMeshTri*> crossed;
    std::vector<int32_t> locations;
    std::vector<float> points;
    for (const auto& [m, u, w] : recompute) {
        CObjTriMesh& mesh = WorkMesh(m);
        CObjTriMesh& other = WorkMesh(1 - m);
        if (other.GetNumTriangles() == 0)
            continue;
        // A grid that is already there is used whatever its cell size; one is built here only for
        // a mesh that has none.
        CORVAMeshGrid* grid = other.m_pMeshGrid ? other.m_pMeshGrid.get()
                                                : other.GetMeshGrid(2.0f * other.GetAverageEdgeLength());
        crossed.clear();
        locations.clear();
        points.clear();
        // Each end is passed as a pointer to x, so x, y and z have to follow one another in
        // memory.
        grid->IntersectSegment(&mesh.m_vPoints[static_cast<size_t>(u)].x, &mesh.m_vPoints[static_cast<size_t>(w)].x,
                               crossed, locations, points);
        for (size_t k = 0; k < crossed.size(); ++k) {
            const int32_t triangle = other.GetTriangleIndex(crossed[k]);
            const PointKey key = MakeKey(m, u, w, triangle);
            // A segment may also cross triangles that were not changed. Their points are still in
            // the map and keep their numbers.
            if (m_PointMap.count(key))
                continue;
            IntersectionPoint p;
            // The grid returns three floats per hit, so hit k = 2 reads points[6] to points[8].
            p.x = points[3 * k];
            p.y = points[3 * k + 1];
            p.z = points[3 * k + 2];
            p.edgeMesh = static_cast<int8_t>(m);
            p.firstVertex = u;
            p.secondVertex = w;
            p.triangle = triangle;
            p.footPointClass = static_cast<int8_t>(locations[k]);
            p.twin = -1;
            m_PointMap.emplace(key, static_cast<int32_t>(m_vPoints.size()));
            m_vPoints.push_back(p);
        }
    }
    return BuildCurves();
}

// Turns each traced curve so that its copy for mesh m begins at the first point of a run on edges
// of m, then repeats that point at the end. CollectCutSegments needs both ends on edges of m. A
// curve without a change of mesh returns -1, which is why single triangle curves have to be
// resolved before.
int CORVAIntersection::StoreCurves()
{
    // The traced curves are copied first, because m_vCurvesA is both the source and one of the two
    // results.
    const std::vector<Curve> traced = m_vCurvesA;
    const int curves = static_cast<int>(traced.size());
    m_vCurvesA.assign(traced.size(), Curve());
    m_vCurvesB.assign(traced.size(), Curve());
    for (int k = 0; k < curves; ++k) {
        const Curve& curve = traced[static_cast<size_t>(k)];
        const int c = static_cast<int>(curve.size());
        auto meshOf = [&](int i) { return m_vPoints[static_cast<size_t>(curve[static_cast<size_t>(i)])].edgeMesh; };
        int start[2] = {0, 0};
        int i = 1;
        while (i < c && meshOf(i) == meshOf(0))
            ++i;
        if (i >= c) {
            m_pMonitor->LogFormat("Building curve %d/%d: search for first change failed", k, curves);
            return -1;
        }
        start[meshOf(i)] = i;
        int j = i + 1;
        while (j < c && meshOf(j) == meshOf(i))
            ++j;
        // A curve of one run on each mesh has its second change where it
        // closes: point 0 follows the last point, which lies on the other mesh.
        if (j >= c)
            j = 0;
        // With edge meshes 0, 0, 1, 1, 0 the changes are at i = 2 and j = 4. Mesh 1 gets the order
        // 2, 3, 4, 0, 1, 2 and mesh 0 gets 4, 0, 1, 2, 3, 4.
        start[meshOf(j)] = j;
        for (int m = 0; m < 2; ++m) {
            Curve& out = m == 0 ? m_vCurvesA[static_cast<size_t>(k)] : m_vCurvesB[static_cast<size_t>(k)];
            out.reserve(static_cast<size_t>(c) + 1);
            for (int n = 0; n < c; ++n)
                out.push_back(curve[static_cast<size_t>((start[m] + n) % c)]);
            out.push_back(out.front());
        }
    }
    m_pMonitor->LogString("Store curves: success!");
    return 0;
}

// Comparing the edge meshes is enough: BuildCurves moves to another pierced triangle only when it
// also changes the mesh, so the triangle of the first point holds for all. The outputs are written
// only when the answer is true.
bool CORVAIntersection::IsSingleTriangleCurve(const Curve& curve, int& mesh, int& triangle) const
{
    if (curve.empty())
        return false;
    const IntersectionPoint& first = m_vPoints[static_cast<size_t>(curve.front())];
    for (int32_t index : curve)
        if (m_vPoints[static_cast<size_t>(index)].edgeMesh != first.edgeMesh)
            return false;
    mesh = 1 - first.edgeMesh;
    triangle = first.triangle;
    return true;
}

// Returns 3 * triangle + slot of the first triangle at the edge and swaps p and q if needed, so
// that they follow that triangle's corner order. An unknown edge gives -1 and leaves both
// unchanged.
int CORVAIntersection::GetOrientedEdgeId(int mesh, int32_t& p, int32_t& q)
{
    CObjTriMesh& m = WorkMesh(mesh);
    m.EnsureMeshEdges();
    int32_t ids[2] = {-1, -1};
    if (m.GetMeshEdges()->GetEdgeTriangles(p, q, ids) == 0 || ids[0] < 0)
        return -1;
    const CORVAMeshTri& tri = m.m_vTriangles[static_cast<size_t>(ids[0] / 3)];
    if (tri.Corner(ids[0] % 3) != p)
        std::swap(p, q);
    return ids[0];
}

namespace {

// Sector of q around x: which of the three wedges cut by the lines from x to
// the corners, by the turn of (q, corner, x) about the normal.
int SectorAround(const CORVAMeshFunc& func, const float* q, const float* const corners[3], const float* x,
                 const float* n)
{
    const bool c0 = func.IsOrientedAlong(corners[0], q, x, n);
    const bool c1 = func.IsOrientedAlong(corners[1], q, x, n);
    const bool c2 = func.IsOrientedAlong(corners[2], q, x, n);
    if (c0 && !c1)
        return 0;
    if (c1 && !c2)
        return 1;
    // Every other pattern ends here, three equal answers included, so the result is always 0, 1 or
    // 2.
    return 2;
}

}   // namespace

// Looks for points that split the triangle so that each curve reaches into more than one part. A
// point found for an earlier curve is tried first, which keeps the number of new vertices low. A
// curve for which no point is found adds none and raises no error.
void CORVAIntersection::ComputeSubdivisionPoints(const std::vector<int>& curves, int mesh, int triangle,
                                                 CObjPtCloud& cloud)
{
    const CObjTriMesh& m = WorkMesh(mesh);
    const CORVAMeshTri& tri = m.m_vTriangles[static_cast<size_t>(triangle)];
    const float* c0 = &m.m_vPoints[static_cast<size_t>(tri.i0)].x;
    const float* c1 = &m.m_vPoints[static_cast<size_t>(tri.i1)].x;
    const float* c2 = &m.m_vPoints[static_cast<size_t>(tri.i2)].x;
    std::vector<std::array<float, 3>> found;
    for (int index : curves) {
        const Curve& curve = m_vCurvesA[static_cast<size_t>(index)];
        bool served = false;
        for (const auto& candidate : found)
            if (CheckSubdivisionPoint(curve, c0, c1, c2, candidate.data()) == 0) {
                served = true;
                break;
            }
        if (served)
            continue;
        std::array<float, 3> point{};
        if (ComputeSubdivisionPoint(c0, c1, c2, curve, point.data()) == 0)
            found.push_back(point);
    }
    m_pMonitor->LogFormat("Tri %d: %d curves, calculated %d subdivision points", triangle,
                          static_cast<int>(curves.size()), static_cast<int>(found.size()));
    for (const auto& point : found) {
        CORVAPt p;
        p.x = point[0];
        p.y = point[1];
        p.z = point[2];
        p.tag = triangle;
        cloud.AddPoint(p);
    }
}

// Looks from the corner nearest to the curve's centroid along the middle direction of the curve,
// and tries points on the way to the opposite edge. Returns 0 with the first one that passes
// CheckSubdivisionPoint, or -1 with point left unwritten.
int CORVAIntersection::ComputeSubdivisionPoint(const float* c0, const float* c1, const float* c2, const Curve& curve,
                                               float* point)
{
    if (curve.empty())
        return -1;
    float centroid[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t index : curve) {
        const IntersectionPoint& p = m_vPoints[static_cast<size_t>(index)];
        centroid[0] += p.x;
        centroid[1] += p.y;
        centroid[2] += p.z;
    }
    for (float& v : centroid)
        v /= static_cast<float>(curve.size());

    const float* input[3] = {c0, c1, c2};
    int first = 0;
    float nearest = m_MathCore.SquaredPointDistance(c0, centroid);
    for (int k = 1; k < 3; ++k) {
        const float d = m_MathCore.SquaredPointDistance(input[k], centroid);
        if (d < nearest) {
            nearest = d;
            first = k;
        }
    }
    // The corners are rotated, not sorted, so the triangle keeps its orientation and its normal.
    const float* corner[3] = {input[first], input[(first + 1) % 3], input[(first + 2) % 3]};

    // Frame at the first corner: x along its edge, z along the normal.
    float ex[3] = {corner[1][0] - corner[0][0], corner[1][1] - corner[0][1], corner[1][2] - corner[0][2]};
    float ez[3];
    if (m_MathCore.Normalize(ex[0], ex[1], ex[2]) != 0 ||
        m_MathCore.ComputeTriangleNormal(corner[0], corner[1], corner[2], ez) != 0)
        return -1;
    float ey[3];
    m_MathCore.CrossProduct(ez, ex, ey);

    float minAngle = 0.0f, maxAngle = 0.0f;
    const float* minPoint = nullptr;
    const float* maxPoint = nullptr;
    for (int32_t index : curve) {
        const IntersectionPoint& p = m_vPoints[static_cast<size_t>(index)];
        const float d[3] = {p.x - corner[0][0], p.y - corner[0][1], p.z - corner[0][2]};
        const float x = d[0] * ex[0] + d[1] * ex[1] + d[2] * ex[2];
        const float y = d[0] * ey[0] + d[1] * ey[1] + d[2] * ey[2];
        // Within 0.01 of the corner the direction to a point is too uncertain to set an extreme
        // angle.
        if (x * x + y * y < 1e-4f)
            continue;
        // The x axis runs along a triangle edge, so points inside the triangle have angles from 0
        // to the corner angle, below pi, and the jump of atan2 is not met.
        const float angle = std::atan2(y, x);
        if (!minPoint || angle < minAngle) {
            minAngle = angle;
            minPoint = &p.x;
        }
        if (!maxPoint || angle > maxAngle) {
            maxAngle = angle;
            maxPoint = &p.x;
        }
    }
    if (!minPoint)
        return -1;

    float dir[3] = {0.0f, 0.0f, 0.0f};
    // Half the sum of the two unit directions lies midway between the extremes, whatever the
    // distances of the two points from the corner.
    for (const float* extreme : {minPoint, maxPoint}) {
        float u[3] = {extreme[0] - corner[0][0], extreme[1] - corner[0][1], extreme[2] - corner[0][2]};
        m_MathCore.Normalize(u[0], u[1], u[2]);
        for (int k = 0; k < 3; ++k)
            dir[k] += 0.5f * u[k];
    }
    if (m_MathCore.Normalize(dir[0], dir[1], dir[2]) != 0)
        return -1;
    float t = 0.0f, start[3];
    m_MathCore.ProjectPointOnLine(centroid, corner[0], dir, &t, start);
    // No point of the opposite edge is farther from start than the farther of its two ends, so
    // twice that distance carries the segment across it.
    const float reach = 2.0f * std::max(std::sqrt(m_MathCore.SquaredPointDistance(start, corner[1])),
                                        std::sqrt(m_MathCore.SquaredPointDistance(start, corner[2])));
    const float far[3] = {start[0] + reach * dir[0], start[1] + reach * dir[1], start[2] + reach * dir[2]};
    float p = 0.0f, q = 0.0f, middle[3];
    if (m_MathCore.ClosestPointsBetweenSegments(start, far, corner[1], corner[2], &p, &q, middle) < 0.0f)
        return -1;

    float candidate[3] = {start[0], start[1], start[2]};
    for (int n = 0; n < 10; ++n) {
        if (CheckSubdivisionPoint(curve, c0, c1, c2, candidate) == 0) {
            point[0] = candidate[0];
            point[1] = candidate[1];
            point[2] = candidate[2];
            return 0;
        }
        p = 1.0f - p;
        const float w = static_cast<float>(n + 1) / 10.0f;
        for (int k = 0; k < 3; ++k)
            candidate[k] = w * middle[k] + p * candidate[k];
    }
    return -1;
}

// Returns 0 when the lines from point to the corners separate the curve points, so that a split at
// point makes the curve cross a new edge. Returns -1 for a triangle without a normal, an empty
// curve, or a curve within one sector.
int CORVAIntersection::CheckSubdivisionPoint(const Curve& curve, const float* c0, const float* c1, const float* c2,
                                             const float* point)
{
    float n[3];
    if (m_MathCore.ComputeTriangleNormal(c0, c1, c2, n) != 0)
        return -1;
    CORVAMeshFunc func;
    const float* corners[3] = {c0, c1, c2};
    int previous = -1;
    for (int32_t index : curve) {
        const IntersectionPoint& ip = m_vPoints[static_cast<size_t>(index)];
        const float q[3] = {ip.x, ip.y, ip.z};
        const int sector = SectorAround(func, q, corners, point, n);
        // One change between neighbouring points is enough: sectors 2, 2, 0 end the test with 0 at
        // the third point.
        if (previous >= 0 && sector != previous)
            return 0;
        previous = sector;
    }
    return -1;
}

// The index modulo n joins the last point to the first, so the list must not repeat its first
// point. Without a view nothing is drawn.
void CORVAIntersection::DrawClosedPolyline(CORVAView* view, const std::vector<CORVAPt>& points, int colour)
{
    if (!view)
        return;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        view->AddMarkerPoint(&points[i].x, 5.0f, colour);
        view->AddMarkerLine(&points[i].x, &points[(i + 1) % n].x, 2.0f, colour);
    }
}
