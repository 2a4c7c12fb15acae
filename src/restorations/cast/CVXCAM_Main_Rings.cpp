// Rings from double curves and from large open borders, the inner surfaces
// they enclose, and their insertion directions.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/cast/CVXCAM_Main.h"

namespace {

constexpr uint32_t RingPointColour = 0xD0D0C0;
constexpr float RingSampleRadius = 0.1f;
constexpr float SeedRayBack = 10.0f;

// Vertex tags of the surface walks.
constexpr int32_t OffRing = 0;
// Two apart from OffRing so that CountPartVertices can add 1 to either value as its visited mark:
// 0 becomes 1, 2 becomes 3, and a test for 2 or more still finds the ring vertices.
constexpr int32_t OnRing = 2;

// Only the position is copied; the tag takes the mesh index that ForEachRingVertex later reads
// back. A caller that wants the normal or the source's colour sets them itself.
CORVAPt RingPoint(const CORVAPt& source, int32_t index)
{
    CORVAPt p;
    p.x = source.x;
    p.y = source.y;
    p.z = source.z;
    p.colour = RingPointColour;
    p.tag = index;
    return p;
}

// Calls f with the mesh index held in each ring point's tag and passes over tags outside the
// mesh's points. A ring may list a vertex more than once, so f must bear repeated calls with the
// same index.
template <class F>
void ForEachRingVertex(const CObjPtCloud& ring, const CObjTriMesh& mesh, F&& f)
{
    for (const CORVAPt& p : ring.m_vPoints)
        if (p.tag >= 0 && p.tag < mesh.GetNumPoints())
            f(p.tag);
}

// Point tags = point indices: the half-edge records carry them.
void NumberPoints(CObjTriMesh& mesh)
{
    const int64_t nP = mesh.GetNumPoints();
#pragma omp parallel for schedule(static) if (nP > 200000)
    for (int64_t i = 0; i < nP; ++i)
        mesh.m_vPoints[static_cast<size_t>(i)].tag = static_cast<int32_t>(i);
}

}   // namespace

// Appends to rings and returns 0 in every case. The tests of open rings overwrite the mesh's point
// and triangle tags, so a caller can't count on the numbering set here once the call is over.
int CVXCAM_Main::FindRings(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    mesh.EnsureMeshEdges();
    NumberPoints(mesh);
    const size_t before = rings.size();
    // An empty m_vWhole is how DetectFromSharpEdges tells a run on the whole mesh from one on a
    // region, so state left by an earlier call has to go before the detection starts.
    m_vWhole.clear();
    m_vMissed.clear();
    m_nMeshHalfEdges = 0;
    FindRingsInRegion(mesh, rings);
    // The structure stays for inspection; the other members work on it as
    // on any structure.
    m_vWhole.clear();
    m_nMeshHalfEdges = 0;
    // This points at the caller's mesh, which need not outlive the call.
    m_pRegionSource = nullptr;
    m_vWalkStart.clear();
    // Clearing alone keeps the capacity, and these buffers grow with the mesh or the region.
    m_vWalkStart.shrink_to_fit();
    m_vWalks.clear();
    m_vWalks.shrink_to_fit();
    m_vInRegion.clear();
    m_vInRegion.shrink_to_fit();
    m_vRegionOf.clear();
    m_vRegionOf.shrink_to_fit();
    if (m_pMonitor) {
        char label[64];
        std::snprintf(label, sizeof label, "Found %d rings", static_cast<int>(rings.size() - before));
        m_pMonitor->StopTimer(timer, label);
    }
    return 0;
}

// Groups the curves that touch, then makes one cloud of each group. A closed group is kept as it
// is; an open one must pass IsPenetrating, if need be after AddSharpPoints has extended it. The
// clouds are handed to the caller as owning raw pointers.
void CVXCAM_Main::BuildRings(std::vector<CDoubleCurve>& curves, CObjTriMesh& mesh, const std::vector<CHalfEdge*>& sharp,
                             std::vector<CObjPtCloud*>& rings)
{
    // The corner marks serve only the rings of curve groups.
    if (curves.empty())
        return;
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    // One mark for each triangle corner, indexed 3 * triangle + corner, standing for the edge from
    // that corner to the next: 0 not sharp, 1 sharp, 2 taken by a walk of AddSharpPoints.
    std::vector<int32_t> cornerMarks(3 * static_cast<size_t>(mesh.GetNumTriangles()), 0);
    for (const CHalfEdge* h : sharp) {
        int32_t corners[2] = {-1, -1};
        const CHalfEdgeVertex* start = m_HalfEdges.StartVertex(h);
        if (!start || !h->vertex)
            continue;
        edges->GetEdgeTriangles(start->tag, h->vertex->tag, corners);
        // An edge has a corner in each triangle beside it, and a place left at -1 has no triangle.
        // Both are marked, so later look-ups can test the first corner alone.
        for (int32_t c : corners)
            if (c >= 0)
                cornerMarks[static_cast<size_t>(c)] = 1;
    }

    // Curves whose vertices touch share a group; a group is one ring.
    const size_t nCurves = curves.size();
    std::vector<int> group(nCurves, -1);
    std::vector<char> flag(static_cast<size_t>(m_HalfEdges.GetNumVertices()), 0);
    std::vector<std::vector<CHalfEdgeVertex*>> curveVertices(nCurves);
    for (size_t i = 0; i < nCurves; ++i)
        curves[i].GetVertices(curveVertices[i]);
    int groups = 0;
    std::vector<CHalfEdgeVertex*> flagged, neighbours;
    for (size_t i = 0; i < nCurves; ++i) {
        if (group[i] < 0)
            group[i] = groups++;
        flagged.clear();
        for (CHalfEdgeVertex* v : curveVertices[i]) {
            neighbours.clear();
            // The vertex itself is flagged with its neighbours, so two curves touch when they
            // share a vertex or when one mesh edge joins them.
            neighbours.push_back(v);
            Reached(v);
            m_HalfEdges.GetVertexNeighbours(v, neighbours);
            for (CHalfEdgeVertex* u : neighbours) {
                char& f = flag[static_cast<size_t>(m_HalfEdges.GetVertexIndex(u))];
                if (!f) {
                    f = 1;
                    flagged.push_back(u);
                }
            }
        }
        // Each pair is looked at once, from its lower curve; a pair already in one group needs no
        // test.
        for (size_t k = i + 1; k < nCurves; ++k) {
            if (group[k] == group[i])
                continue;
            const bool touches = std::any_of(curveVertices[k].begin(), curveVertices[k].end(), [&](auto* v) {
                return flag[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))] != 0;
            });
            if (!touches)
                continue;
            if (group[k] < 0) {
                group[k] = group[i];
            } else {
                // Two groups meet here and the old one is relabelled throughout. If curve 2
                // touches curves 0 and 1, which don't touch each other, curve 0 first gives it
                // group 0; then curve 1, in group 1, finds it and turns both 0s into 1s. The old
                // number is copied because the loop overwrites group[k] too.
                const int old = group[k];
                for (int& g : group)
                    if (g == old)
                        g = group[i];
            }
        }
        // Only the flags set for this curve are cleared, which leaves the table all zero for the
        // next one without a pass over every vertex.
        for (CHalfEdgeVertex* u : flagged)
            flag[static_cast<size_t>(m_HalfEdges.GetVertexIndex(u))] = 0;
    }
    // A region's run that noted a vertex it does not hold whole is repeated:
    // it keeps no ring and logs nothing.
    if (!m_vMissed.empty())
        return;

    int r = 0;
    for (size_t h = 0; h < nCurves; ++h) {
        if (group[h] < 0)
            continue;
        // Merged groups leave gaps in the group numbers, so rings are counted afresh for the log.
        // Groups dropped further down use up a number too, so it is not an index into rings.
        const int ringNumber = r++;
        std::vector<CHalfEdgeVertex*> vertices;
        auto take = [&](CHalfEdgeVertex* v) {
            char& f = flag[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))];
            if (!f) {
                f = 1;
                vertices.push_back(v);
            }
        };
        // The curve's own vertices in order, repeats included, then the group's others.
        for (CHalfEdgeVertex* v : curveVertices[h]) {
            vertices.push_back(v);
            flag[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))] = 1;
        }
        // Side B runs against side A, so its ends are compared the other way round. The test is on
        // the vertex records themselves, not on their positions, and an empty curve counts as
        // open.
        auto closedCurve = [](const CDoubleCurve& c) {
            if (c.indices.empty())
                return false;
            const CDoubleEdge& first = c.Edge(0);
            const CDoubleEdge& last = c.Edge(c.indices.size() - 1);
            return first.sideAStart == last.sideAEnd && first.sideBEnd == last.sideBStart;
        };
        bool closed = closedCurve(curves[h]);
        const int g = group[h];
        group[h] = -1;
        for (size_t k = h + 1; k < nCurves; ++k) {
            if (group[k] != g)
                continue;
            // One closed curve is enough to make the whole group closed.
            closed = closed || closedCurve(curves[k]);
            for (CHalfEdgeVertex* v : curveVertices[k])
                take(v);
            group[k] = -1;
        }
        // This must come before the size test, whose continue would otherwise leave flags set and
        // make take drop those vertices from a later ring.
        for (CHalfEdgeVertex* v : vertices)
            flag[static_cast<size_t>(m_HalfEdges.GetVertexIndex(v))] = 0;
        if (static_cast<int>(vertices.size()) < MinRingVertices)
            continue;
        if (m_pMonitor)
            m_pMonitor->LogFormat(closed ? "Cloud %d: closed\n" : "Cloud %d: not closed\n", ringNumber);
        auto ring = std::make_unique<CObjPtCloud>();
        for (CHalfEdgeVertex* v : vertices) {
            CORVAPt p;
            p.x = v->x;
            p.y = v->y;
            p.z = v->z;
            p.colour = RingPointColour;
            p.tag = v->tag;
            ring->AddPoint(p);
        }
        ring->ComputeBoundingBox();
        // The result -1 means that the ring does not divide the surface beside it. The sharp
        // points get one chance to close the gap; if the second test fails as well, the unique_ptr
        // frees the cloud.
        if (!closed && IsPenetrating(mesh, *ring) == -1) {
            AddSharpPoints(mesh, *ring, cornerMarks);
            if (IsPenetrating(mesh, *ring) == -1)
                continue;
        }
        rings.push_back(ring.release());
    }
}

// Returns -1 when exactly one part beside the ring has at least LargePartVertices vertices, and 0
// otherwise, so also when no part is that large. The parts are pieces of the strip of triangles
// that touch the ring, not of the whole surface. All point and triangle tags of the mesh are
// overwritten.
int CVXCAM_Main::IsPenetrating(CObjTriMesh& mesh, const CObjPtCloud& ring)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = OffRing;
    ForEachRingVertex(ring, mesh, [&](int32_t v) { mesh.m_vPoints[static_cast<size_t>(v)].tag = OnRing; });
    // Triangle tags from here on: 0 outside the strip, 1 in the strip and waiting, 2 reached by a
    // walk.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 0;
    std::vector<int32_t> surrounding;
    std::vector<CORVAMeshTri*> around;
    ForEachRingVertex(ring, mesh, [&](int32_t v) {
        around.clear();
        edges->GetVertexTriangles(v, around);
        for (CORVAMeshTri* t : around) {
            if (t->tag != 0)
                continue;
            // A triangle with all three corners on the ring belongs to neither side. It keeps tag
            // 0, so no walk starts in it or passes through it.
            if (mesh.m_vPoints[static_cast<size_t>(t->i0)].tag == OffRing ||
                mesh.m_vPoints[static_cast<size_t>(t->i1)].tag == OffRing ||
                mesh.m_vPoints[static_cast<size_t>(t->i2)].tag == OffRing) {
                t->tag = 1;
                surrounding.push_back(mesh.GetTriangleIndex(t));
            }
        }
    });
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud: %d points, surrounding: %d tris\n", ring.GetNumPoints(),
                              static_cast<int>(surrounding.size()));
    if (surrounding.empty()) {
        if (m_pMonitor)
            m_pMonitor->Log("No penetration\n");
        return 0;
    }
    int part = 0, large = 0;
    std::vector<int32_t> stack, visited;
    for (int32_t t : surrounding) {
        if (mesh.m_vTriangles[static_cast<size_t>(t)].tag != 1)
            continue;
        // Tagged before the walk, so that the walk can't come back and push its own start again.
        mesh.m_vTriangles[static_cast<size_t>(t)].tag = 2;
        stack.assign(1, t);
        const int count = CountPartVertices(mesh, stack, visited);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Part %d, %d points, min = %d\n", part, count, LargePartVertices);
        ++part;
        if (count >= LargePartVertices)
            ++large;
    }
    if (large == 1) {
        if (m_pMonitor)
            m_pMonitor->Log("Penetration!\n");
        return -1;
    }
    if (m_pMonitor)
        m_pMonitor->Log("No penetration\n");
    return 0;
}

// Walks from the triangles on the stack over waiting strip triangles, without crossing an edge
// whose two ends are on the ring, and returns the number of distinct vertices met, ring vertices
// included. The caller must have tagged the starting triangle 2. The stack ends empty.
int CVXCAM_Main::CountPartVertices(CObjTriMesh& mesh, std::vector<int32_t>& stack, std::vector<int32_t>& visited)
{
    visited.clear();
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        CORVAMeshTri* tri = &mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            int32_t& tag = mesh.m_vPoints[static_cast<size_t>(tri->Corner(k))].tag;
            // Even tags are unvisited and odd ones visited, so a vertex shared by several
            // triangles is counted once.
            if (tag == 0 || tag == 2) {
                ++tag;
                visited.push_back(tri->Corner(k));
            }
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t a = mesh.m_vPoints[static_cast<size_t>(tri->Corner(k))].tag;
            const int32_t b = mesh.m_vPoints[static_cast<size_t>(tri->Corner((k + 1) % 3))].tag;
            // By now the corners carry their visited marks, so a ring vertex has tag 3; 2 or more
            // covers it either way.
            if (a >= 2 && b >= 2)
                continue;
            int slot = -1;
            CORVAMeshTri* across = mesh.GetEdgeNeighbour(tri, k, slot);
            if (across && across->tag == 1) {
                across->tag = 2;
                stack.push_back(mesh.GetTriangleIndex(across));
            }
        }
    }
    // Takes the visited marks back, 1 to 0 and 3 to 2. Without this, a ring vertex between two
    // parts would count for the first part only. The triangles keep tag 2, so no part is walked
    // twice.
    for (int32_t v : visited)
        --mesh.m_vPoints[static_cast<size_t>(v)].tag;
    return static_cast<int>(visited.size());
}

// Extends the ring by the vertices of all sharp edges that can be reached from it. It rewrites the
// mesh's point tags, but sets the corner marks it used back to 1, since BuildRings passes the same
// marks for the next ring.
void CVXCAM_Main::AddSharpPoints(CObjTriMesh& mesh, CObjPtCloud& ring, std::vector<int32_t>& cornerMarks)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = OffRing;
    ForEachRingVertex(ring, mesh, [&](int32_t v) { mesh.m_vPoints[static_cast<size_t>(v)].tag = OnRing; });
    std::vector<int32_t> stack;
    std::vector<CORVAPt*> neighbours;
    // Takes an edge if it is sharp and not yet taken. Both its corners are marked 2 but only the
    // first is stacked, so the edge is collected once.
    auto takeEdge = [&](int32_t a, int32_t b) {
        int32_t corners[2] = {-1, -1};
        edges->GetEdgeTriangles(a, b, corners);
        if (corners[0] < 0 || cornerMarks[static_cast<size_t>(corners[0])] != 1)
            return;
        for (int32_t c : corners)
            if (c >= 0)
                cornerMarks[static_cast<size_t>(c)] = 2;
        stack.push_back(corners[0]);
    };
    auto index = [&](const CORVAPt* p) { return static_cast<int32_t>(p - mesh.m_vPoints.data()); };
    // Seeds the walk with edges that leave the ring; an edge between two ring vertices would add
    // nothing. The ring's points are being iterated here, so new ones are added only after the
    // walk.
    ForEachRingVertex(ring, mesh, [&](int32_t v) {
        neighbours.clear();
        edges->GetNeighbourVertices(v, neighbours);
        for (CORVAPt* u : neighbours)
            if (u->tag != OnRing)
                takeEdge(v, index(u));
    });
    std::vector<int32_t> collected;
    CollectSharpEdges(mesh, cornerMarks, stack, collected);
    int added = 0;
    for (int32_t corner : collected) {
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(corner / 3)];
        // A corner number gives its edge: 14 is corner 2 of triangle 4, whose edge runs from
        // Corner(2) to Corner(0).
        for (int32_t v : {t.Corner(corner % 3), t.Corner((corner % 3 + 1) % 3)}) {
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            if (p.tag != OffRing)
                continue;
            // No longer OffRing, so a vertex where several collected edges meet is added once.
            p.tag = 1;
            CORVAPt q = RingPoint(p, v);
            q.nx = p.nx;
            q.ny = p.ny;
            q.nz = p.nz;
            q.colour = p.colour;
            ring.AddPoint(q);
            ++added;
        }
    }
    ring.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Added %d sharp points\n", added);
    // Turns the marks of the collected edges from 2 back to 1, on both sides of each edge.
    for (int32_t corner : collected) {
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(corner / 3)];
        int32_t corners[2] = {-1, -1};
        edges->GetEdgeTriangles(t.Corner(corner % 3), t.Corner((corner % 3 + 1) % 3), corners);
        for (int32_t c : corners)
            if (c >= 0)
                cornerMarks[static_cast<size_t>(c)] = 1;
    }
}

// Spreads from the stacked edges over sharp edges that share an end with them, and puts one corner
// for each edge in out. The point tags must already tell the ring vertices from the rest.
void CVXCAM_Main::CollectSharpEdges(CObjTriMesh& mesh, std::vector<int32_t>& cornerMarks, std::vector<int32_t>& stack,
                                    std::vector<int32_t>& out)
{
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    std::vector<CORVAPt*> neighbours;
    while (!stack.empty()) {
        const int32_t corner = stack.back();
        stack.pop_back();
        out.push_back(corner);
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(corner / 3)];
        for (int32_t v : {t.Corner(corner % 3), t.Corner((corner % 3 + 1) % 3)}) {
            neighbours.clear();
            edges->GetNeighbourVertices(v, neighbours);
            for (CORVAPt* u : neighbours) {
                const int32_t w = static_cast<int32_t>(u - mesh.m_vPoints.data());
                if (mesh.m_vPoints[static_cast<size_t>(v)].tag == OnRing && u->tag == OnRing)
                    continue;
                int32_t corners[2] = {-1, -1};
                edges->GetEdgeTriangles(v, w, corners);
                // A mark of 0 is an edge that isn't sharp, 2 one already taken. As edges are
                // marked when they are pushed, none is pushed twice and the walk ends.
                if (corners[0] < 0 || cornerMarks[static_cast<size_t>(corners[0])] != 1)
                    continue;
                for (int32_t c : corners)
                    if (c >= 0)
                        cornerMarks[static_cast<size_t>(c)] = 2;
                stack.push_back(corners[0]);
            }
        }
    }
}

// Adds the border loop of each connected part that has exactly one loop of at least
// MinRingVertices points. A part with two or more such loops gives no ring.
void CVXCAM_Main::FindBorderRings(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& rings)
{
    CORVAMeshFunc func;
    std::vector<CObjTriMesh*> parts;
    if (func.GetConnectedParts(mesh, parts) != 0)
        return;
    for (CObjTriMesh* part : parts) {
        // Frees the part at the end of each pass, so the loop's tags have to be translated before
        // then.
        std::unique_ptr<CObjTriMesh> owned(part);
        part->EnsureMeshEdges();
        std::vector<CObjPtCloud*> loops;
        func.GetMeshBoundaries(*part, loops, 0);
        int large = 0;
        CObjPtCloud* chosen = nullptr;
        for (CObjPtCloud* loop : loops)
            if (loop->GetNumPoints() >= MinRingVertices) {
                ++large;
                chosen = loop;
            }
        for (CObjPtCloud* loop : loops) {
            if (large == 1 && loop == chosen) {
                for (CORVAPt& p : loop->m_vPoints) {
                    // The tag codes a corner of the part, and the part triangle's tag names its
                    // source triangle in the mesh. Code 7 is corner 1 of part triangle 2; if that
                    // triangle has tag 50, the point becomes Corner(1) of mesh triangle 50. This
                    // relies on the part keeping the corner order.
                    const int32_t code = p.tag;
                    const CORVAMeshTri& partTri = part->m_vTriangles[static_cast<size_t>(code / 3)];
                    const CORVAMeshTri& source = mesh.m_vTriangles[static_cast<size_t>(partTri.tag)];
                    p.tag = source.Corner(code % 3);
                }
                rings.push_back(loop);
            } else {
                // Each loop is either handed to the caller or deleted here.
                delete loop;
            }
        }
    }
}

// Fits a plane to the ring, shoots a ray through its centre to find a seed triangle, and grows the
// surface from there. The caller prepares the tags: negative for triangles that may be taken, 1
// for points on the limiting line. When the area test rejects the result, the surface is already
// filled and the mesh's triangle tags are changed.
int CVXCAM_Main::GrowInnerSurface(CObjTriMesh& mesh, const CObjPtCloud& ring, CObjTriMesh& surface)
{
    CObjPtCloud source(ring);
    CObjPtCloud samples;
    CORVAPtCloudFunc().SpaceSample(source, samples, RingSampleRadius, 0, 0);
    samples.ComputeBoundingBox();
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
    if (CCalcFitPlane().FitPlane(samples, centre, normal) != 0)
        return -1;
    // A fitted normal may point either way; turning it upwards keeps the angle between 0 and 90
    // degrees and fixes the direction of the ray.
    if (normal[2] < 0.0f)
        for (float& c : normal)
            c = -c;
    // For a unit normal, a z of 0.5 gives 30 degrees, and 90 means that the ring lies flat in XY.
    // The clamp keeps a z that rounding took just past 1 from giving NaN.
    const double angle = std::asin(std::clamp(double(normal[2]), -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Angle of plane nrv to XY = %.1f\xC2\xB0, min = %.1f\xC2\xB0\n", angle,
                              double(MinPlaneAngleDegrees));
    // A plane fitted to a ring built at the limit lands a few 1e-6 degrees to
    // either side of it; that counts as at the limit.
    if (angle < double(MinPlaneAngleDegrees) - 1e-4)
        return -1;
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    if (!grid)
        return -1;
    // The ray starts 10 units behind the plane and runs along the normal through the ring's
    // centre.
    const float start[3] = {centre[0] - SeedRayBack * normal[0], centre[1] - SeedRayBack * normal[1],
                            centre[2] - SeedRayBack * normal[2]};
    int hit = -1;
    float point[3];
    grid->IntersectRay(start, normal, hit, point, nullptr);
    // Besides a miss, this refuses a triangle whose tag is not negative, as it is not free to be
    // taken.
    if (hit < 0 || hit >= mesh.GetNumTriangles() || mesh.m_vTriangles[static_cast<size_t>(hit)].tag >= 0)
        return -1;
    mesh.m_vTriangles[static_cast<size_t>(hit)].tag = 1;
    std::vector<int32_t> stack(1, hit);
    GrowSurfaceRegion(mesh, surface, stack);
    CORVAMeshFunc func;
    const double area = func.ComputeSurfaceArea(surface);
    const double total = func.ComputeSurfaceArea(mesh);
    const double percent = total > 0.0 ? 100.0 * area / total : 0.0;
    if (m_pMonitor) {
        const double count = mesh.GetNumTriangles() ? 100.0 * surface.GetNumTriangles() / mesh.GetNumTriangles() : 0.0;
        m_pMonitor->LogFormat("Number of tris after region growing: %d/%d = %.1f%%, max = %.1f%%\n",
                              surface.GetNumTriangles(), mesh.GetNumTriangles(), count, 100.0 * MaxAreaShare);
        m_pMonitor->LogFormat("Area of tris after region growing: %.2f/%.2f = %.1f%%, max = %.1f%%\n", area, total,
                              percent, 100.0 * double(MaxAreaShare));
    }
    if (area > 0.6 * total)
        return -1;
    return 0;
}

// Copies triangles into region, starting from the stack and crossing edges to neighbours with a
// negative tag. Those on the stack must already be tagged 1, or the walk could take them again.
void CVXCAM_Main::GrowSurfaceRegion(CObjTriMesh& mesh, CObjTriMesh& region, std::vector<int32_t>& stack)
{
    std::unordered_map<int32_t, int32_t> copied;
    auto copyVertex = [&](int32_t v) {
        // The point count before the push is the index the new point will have. A vertex met again
        // returns its first index, so the copied triangles share points as in the mesh.
        auto [it, added] = copied.try_emplace(v, region.GetNumPoints());
        if (added) {
            const CORVAPt& s = mesh.m_vPoints[static_cast<size_t>(v)];
            CORVAPt p;
            p.x = s.x;
            p.y = s.y;
            p.z = s.z;
            p.colour = RingPointColour;
            p.tag = s.tag;
            region.m_vPoints.push_back(p);
        }
        return it->second;
    };
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        CORVAMeshTri* tri = &mesh.m_vTriangles[static_cast<size_t>(t)];
        CORVAMeshTri copy(copyVertex(tri->i0), copyVertex(tri->i1), copyVertex(tri->i2));
        copy.nx = tri->nx;
        copy.ny = tri->ny;
        copy.nz = tri->nz;
        // The copy keeps the index of its source triangle, the same kind of link that
        // FindBorderRings follows from a part to its mesh.
        copy.tag = t;
        region.m_vTriangles.push_back(copy);
        for (int k = 0; k < 3; ++k) {
            // An edge with both ends tagged 1 is the limit of the surface and isn't crossed; one
            // tagged end alone does not stop the walk.
            if (mesh.m_vPoints[static_cast<size_t>(tri->Corner(k))].tag == 1 &&
                mesh.m_vPoints[static_cast<size_t>(tri->Corner((k + 1) % 3))].tag == 1)
                continue;
            int slot = -1;
            CORVAMeshTri* across = mesh.GetEdgeNeighbour(tri, k, slot);
            if (across && across->tag < 0) {
                across->tag = 1;
                stack.push_back(mesh.GetTriangleIndex(across));
            }
        }
    }
    region.ComputeBoundingBox();
    region.EnsureMeshEdges();
    region.ComputeVertexNormals();
}
