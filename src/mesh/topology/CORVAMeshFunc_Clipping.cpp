// Clipping meshes with a plane, removing what lies below a plane, inserting
// points into triangles, edge crossings between two meshes, walls down from a
// border, and the command "Clip Mesh".

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"

using orvena::mesh::EnsureAdjacency;
using orvena::mesh::HasValidCorners;

namespace {

// Points per thread below which the distance loop stays on one thread.
constexpr size_t DistanceGrain = 20000;
// Added to the circumradius when collecting the triangles near an edge.
constexpr float CircleMargin = 0.01f;
// How far behind each point the projection rays start, in direction lengths.
constexpr float RayBackOff = 100.0f;

CORVAPt NewPoint(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

CORVAMeshTri NewTriangle(int32_t a, int32_t b, int32_t c)
{
    CORVAMeshTri t(a, b, c);
    return t;
}

// Signed distances (p - q)·n of every point, in the order of the plane
// helpers of the math core. Each value is independent of the thread count.
void SignedDistances(const CObjTriMesh& mesh, const float* q, const float* n, std::vector<float>& values)
{
    // The count is signed because it also bounds the signed index of the parallel loop.
    const int64_t count = static_cast<int64_t>(mesh.m_vPoints.size());
    values.resize(static_cast<size_t>(count));
    const CORVAPt* points = mesh.m_vPoints.data();
    float* out = values.data();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), DistanceGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
    // Each pass writes only its own element, so the threads need no locking; the vector must have
    // its full size before the loop starts.
    for (int64_t i = 0; i < count; ++i) {
        const CORVAPt& p = points[i];
        const float d[3] = {p.x - q[0], p.y - q[1], p.z - q[2]};
        out[i] = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    }
}

// out = mesh's kept triangles (keep[t], in order) followed by the added ones,
// with the points they use in the order mesh's points then added points.
// Box, adjacency and normals rebuilt. out may be mesh.
// With indexTags the copied points carry their indices in mesh as tags and
// the triangles tag 0; otherwise both keep their tags.
void AssembleKept(const CObjTriMesh& mesh, const std::vector<uint8_t>& keep, const std::vector<CORVAPt>& addedPoints,
                  const std::vector<CORVAMeshTri>& addedTriangles, bool indexTags, CObjTriMesh& out)
{
    const size_t nP = mesh.m_vPoints.size();
    const size_t nT = mesh.m_vTriangles.size();
    // One table covers both point lists: entries below nP are the mesh's points and those from nP
    // on are the added ones, the numbering addedTriangles must use. An entry is -1 while unused
    // and 0 once a triangle needs it.
    std::vector<int32_t> newIndex(nP + addedPoints.size(), -1);
    size_t keptTriangles = addedTriangles.size();
    for (size_t t = 0; t < nT; ++t) {
        if (!keep[t])
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        newIndex[static_cast<size_t>(tri.i0)] = 0;
        newIndex[static_cast<size_t>(tri.i1)] = 0;
        newIndex[static_cast<size_t>(tri.i2)] = 0;
        ++keptTriangles;
    }
    for (const CORVAMeshTri& tri : addedTriangles) {
        newIndex[static_cast<size_t>(tri.i0)] = 0;
        newIndex[static_cast<size_t>(tri.i1)] = 0;
        newIndex[static_cast<size_t>(tri.i2)] = 0;
    }
    int32_t used = 0;
    // Turns the marks into consecutive new indices. If a triangle uses points 0, 2 and 3, the
    // marks 0, -1, 0, 0 become 0, -1, 1, 2. Points that no kept or added triangle uses stay at -1
    // and are dropped.
    for (int32_t& index : newIndex)
        if (index == 0)
            index = used++;

    std::vector<CORVAPt> points;
    points.reserve(static_cast<size_t>(used));
    // Points must be copied in the order in which they were numbered, mesh first and added second,
    // or the new corner indices would name the wrong points.
    for (size_t i = 0; i < nP; ++i)
        if (newIndex[i] >= 0) {
            points.push_back(mesh.m_vPoints[i]);
            if (indexTags)
                points.back().tag = static_cast<int32_t>(i);
        }
    for (size_t i = 0; i < addedPoints.size(); ++i)
        if (newIndex[nP + i] >= 0)
            points.push_back(addedPoints[i]);
    std::vector<CORVAMeshTri> triangles;
    triangles.reserve(keptTriangles);
    for (size_t t = 0; t < nT; ++t) {
        if (!keep[t])
            continue;
        CORVAMeshTri copy = mesh.m_vTriangles[t];
        copy.i0 = newIndex[static_cast<size_t>(copy.i0)];
        copy.i1 = newIndex[static_cast<size_t>(copy.i1)];
        copy.i2 = newIndex[static_cast<size_t>(copy.i2)];
        if (indexTags)
            copy.tag = 0;
        triangles.push_back(copy);
    }
    for (CORVAMeshTri copy : addedTriangles) {
        copy.i0 = newIndex[static_cast<size_t>(copy.i0)];
        copy.i1 = newIndex[static_cast<size_t>(copy.i1)];
        copy.i2 = newIndex[static_cast<size_t>(copy.i2)];
        triangles.push_back(copy);
    }

    // Everything needed from mesh has been copied by now, which is what lets out be the same
    // object. The normals come last because they are computed from the rebuilt adjacency.
    out.Clear();
    out.m_vPoints.swap(points);
    out.m_vTriangles.swap(triangles);
    out.ComputeBoundingBox();
    out.RebuildMeshEdges();
    out.UpdateNormalsFromAdjacency();
}

}   // namespace

// Keeps the side the normal points to. Triangles wholly on that side are copied, those wholly on
// the other side dropped, and crossed ones replaced by the pieces on the kept side. Returns -1
// when a corner index is invalid, without touching out. The cut is left open: no triangles are
// added to close it.
int CORVAMeshFunc::ClipWithPlane(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal, CObjTriMesh& out)
{
    if (!HasValidCorners(mesh))
        return -1;
    const size_t nP = mesh.m_vPoints.size();
    const size_t nT = mesh.m_vTriangles.size();
    // An empty mesh has no adjacency; edges may stay null then because there are no crossed
    // triangles to look it up for.
    const CORVAMeshEdges* edges = nT > 0 ? EnsureAdjacency(mesh) : nullptr;
    std::vector<float> values;
    SignedDistances(mesh, planePoint, planeNormal, values);

    // Triangles tagged -1 stay deletion marks: they are not copied.
    std::vector<uint8_t> keep(nT, 0);
    std::vector<int32_t> crossed;
    for (size_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const float d0 = values[static_cast<size_t>(tri.i0)];
        const float d1 = values[static_cast<size_t>(tri.i1)];
        const float d2 = values[static_cast<size_t>(tri.i2)];
        // This test comes first so that a triangle lying in the plane, with all distances 0, is
        // kept. A triangle that only touches the plane from below fails it and is dropped by the
        // next test instead of being cut.
        if (d0 >= 0.0f && d1 >= 0.0f && d2 >= 0.0f)
            keep[t] = tri.tag != -1;
        else if (!(d0 <= 0.0f && d1 <= 0.0f && d2 <= 0.0f))
            crossed.push_back(static_cast<int32_t>(t));
    }

    // One cut point per edge: the triangle that reaches an edge first makes
    // it, the neighbour across takes it from there. Only crossed triangles
    // have cut edges, so the table is indexed by their place in `crossed`.
    std::vector<int32_t> place(crossed.empty() ? 0 : nT, -1);
    // Maps a triangle index to its row in cutPoints; -1 means the triangle is not crossed and has
    // no row.
    for (size_t i = 0; i < crossed.size(); ++i)
        place[static_cast<size_t>(crossed[i])] = static_cast<int32_t>(i);
    // Three entries per crossed triangle, one for each edge slot, holding the index of the cut
    // point on that edge or -1 when it is not cut.
    std::vector<int32_t> cutPoints(3 * crossed.size(), -1);
    std::vector<CORVAPt> addedPoints;
    std::vector<CORVAMeshTri> addedTriangles;
    addedPoints.reserve(crossed.size());
    addedTriangles.reserve(2 * crossed.size());

    // The slot of the neighbour's edge between a and b, -1 when it has none.
    auto neighbourSlot = [&mesh](int32_t nb, int32_t a, int32_t b) {
        const CORVAMeshTri& n = mesh.m_vTriangles[static_cast<size_t>(nb)];
        for (int j = 0; j < 3; ++j) {
            const int32_t s = n.Corner(j), e = n.Corner((j + 1) % 3);
            // Both directions are accepted, so neighbours are matched whichever way round they run
            // the edge.
            if ((s == a && e == b) || (s == b && e == a))
                return j;
        }
        return -1;
    };
    // The cut-point entry of the visited neighbour across edge k of t, or -1.
    auto visitedEntry = [&](int32_t t, const CORVAMeshTri& tri, int k, bool& visited) {
        visited = false;
        const int32_t nb = edges->GetNeighbourIndex(t, k);
        // Crossed triangles are handled in ascending order, so a neighbour with a higher index has
        // not been visited and has nothing to offer yet.
        if (nb < 0 || nb > t)
            return -1;
        visited = true;
        const int32_t at = place[static_cast<size_t>(nb)];
        const int j = neighbourSlot(nb, tri.Corner(k), tri.Corner((k + 1) % 3));
        // The result is -1 also for a visited neighbour that is not crossed or did not cut this
        // edge; the visited flag lets the caller tell this from a neighbour still to come.
        return at < 0 || j < 0 ? -1 : cutPoints[3 * static_cast<size_t>(at) + static_cast<size_t>(j)];
    };
    auto cutPointOn = [&](int32_t t, size_t at, const CORVAMeshTri& tri, int k) {
        bool visited = false;
        int32_t index = visitedEntry(t, tri, k, visited);
        if (index < 0) {
            const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))];
            float crossing[3];
            // If the segment test finds no crossing although the distances called for a cut, the
            // edge's first corner stands in, so a cut edge always gets a point.
            if (!m_MathCore.IntersectSegmentPlane(&a.x, &b.x, planePoint, planeNormal, crossing)) {
                crossing[0] = a.x;
                crossing[1] = a.y;
                crossing[2] = a.z;
            }
            // Added points are numbered after the mesh's own, as AssembleKept expects. In a mesh
            // of 100 points the first cut point is 100.
            index = static_cast<int32_t>(nP + addedPoints.size());
            addedPoints.push_back(NewPoint(crossing[0], crossing[1], crossing[2]));
        }
        // Stored for reused points as well as new ones, so that a neighbour visited later finds
        // the entry.
        cutPoints[3 * at + static_cast<size_t>(k)] = index;
        return index;
    };

    for (size_t at = 0; at < crossed.size(); ++at) {
        const int32_t t = crossed[at];
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const float d[3] = {values[static_cast<size_t>(tri.i0)], values[static_cast<size_t>(tri.i1)],
                            values[static_cast<size_t>(tri.i2)]};
        int counter[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            bool visited = false;
            const int32_t entry = visitedEntry(t, tri, k, visited);
            // For a visited neighbour its decision is taken over instead of being made again, so
            // both sides of an edge agree and share one point. Otherwise the edge is cut when its
            // ends have distances of strictly opposite sign; an end on the plane gives a product
            // of 0 and no cut.
            const bool cut = visited ? entry >= 0 : d[k] * d[(k + 1) % 3] < 0.0f;
            if (cut) {
                // Counts the cut edges at each corner. Distances 1, -1, -1 cut edges 0 and 2 and
                // give the counts 2, 1, 1: corner 0 stands alone. Distances 0, 1, -1 cut only edge
                // 1 and give 0, 1, 1.
                ++counter[k];
                ++counter[(k + 1) % 3];
            }
        }
        // Picks the corner with the highest count; on a tie the later corner wins, and the one-cut
        // case below allows for that.
        int m = 0;
        for (int k = 1; k < 3; ++k)
            if (counter[k] >= counter[m])
                m = k;
        const int m1 = (m + 1) % 3, m2 = (m + 2) % 3;
        const int32_t cm = tri.Corner(m), cm1 = tri.Corner(m1), cm2 = tri.Corner(m2);
        if (counter[m] == 2) {
            // Corner m alone on its side: edges m + 2 and m are cut.
            const int32_t pa = cutPointOn(t, at, tri, m2);
            const int32_t pb = cutPointOn(t, at, tri, m);
            // A lone corner on the kept side leaves one triangle. On the other side it leaves a
            // quadrilateral, split here along the line from pa to cm1. All pieces keep the winding
            // of the original.
            if (d[m] >= 0.0f) {
                addedTriangles.push_back(NewTriangle(pa, cm, pb));
            } else {
                addedTriangles.push_back(NewTriangle(pa, pb, cm1));
                addedTriangles.push_back(NewTriangle(pa, cm1, cm2));
            }
        } else if (counter[m] == 1) {
            // Through a corner and across the opposite edge.
            int e = -1;
            // With one cut edge, its two ends have count 1 and m is one of them. If the corner
            // after m has the other 1, the edge starts at m, otherwise at m2. Counts 0, 1, 1 give
            // m = 2 and e = 1, the edge from corner 1 to corner 2.
            if (counter[m1] == 1)
                e = m;
            else if (counter[m2] == 1)
                e = m2;
            if (e < 0) {
                keep[static_cast<size_t>(t)] = tri.tag != -1;
                continue;
            }
            const int e1 = (e + 1) % 3, e2 = (e + 2) % 3;
            const int32_t p = cutPointOn(t, at, tri, e);
            // The line from p to the corner opposite the cut edge splits the triangle in two. The
            // half with the edge's start is kept if that end is above the plane, else the half
            // with its end.
            if (d[e] > 0.0f)
                addedTriangles.push_back(NewTriangle(p, tri.Corner(e2), tri.Corner(e)));
            else
                addedTriangles.push_back(NewTriangle(p, tri.Corner(e1), tri.Corner(e2)));
        } else {
            // No edge counts as cut, so the triangle stays whole.
            keep[static_cast<size_t>(t)] = tri.tag != -1;
        }
    }

    AssembleKept(mesh, keep, addedPoints, addedTriangles, false, out);
    return 0;
}

// Drops triangles instead of cutting them: one survives only if all three corners lie strictly
// above the plane, so touching it is enough to be removed, unlike in ClipWithPlane. Each point of
// out carries its index in mesh as its tag, which lets results be mapped back.
int CORVAMeshFunc::RemoveTrianglesBelowPlane(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                             CObjTriMesh& out)
{
    if (!HasValidCorners(mesh))
        return -1;
    std::vector<float> values;
    SignedDistances(mesh, planePoint, planeNormal, values);
    const size_t nT = mesh.m_vTriangles.size();
    std::vector<uint8_t> keep(nT, 0);
    for (size_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        keep[t] = values[static_cast<size_t>(tri.i0)] > 0.0f && values[static_cast<size_t>(tri.i1)] > 0.0f &&
                  values[static_cast<size_t>(tri.i2)] > 0.0f;
    }
    AssembleKept(mesh, keep, {}, {}, true, out);
    return 0;
}

// Splits triangles in place, one point after another. Each point's tag must be the index of the
// triangle it lies in, counted before any insertion; points with other tags are skipped. A point
// replaces one triangle by three, so a mesh of 10 triangles has 12 after one point and 14 after
// two.
void CORVAMeshFunc::InsertPointsIntoMesh(CObjTriMesh& mesh, const CObjPtCloud& cloud)
{
    const int32_t initialTriangles = static_cast<int32_t>(mesh.m_vTriangles.size());
    const int32_t initialPoints = static_cast<int32_t>(mesh.m_vPoints.size());
    if (!HasValidCorners(mesh))
        return;
    // Three child indices per triangle, -1 for a triangle not split. This forms a tree that leads
    // from an initial triangle down to its present pieces.
    std::vector<int32_t> split(3 * static_cast<size_t>(initialTriangles), -1);
    std::vector<CORVAMeshTri>& tris = mesh.m_vTriangles;

    for (const CORVAPt& point : cloud.m_vPoints) {
        const int32_t code = point.tag;
        if (code < 0 || code >= initialTriangles)
            continue;
        const float p[3] = {point.x, point.y, point.z};
        int32_t t = code;
        // An earlier point may have split this triangle already, so the search descends to the
        // piece that holds the new point.
        while (split[3 * static_cast<size_t>(t)] >= 0) {
            const CORVAMeshTri& parent = tris[static_cast<size_t>(t)];
            const float n[3] = {parent.nx, parent.ny, parent.nz};
            const int32_t* children = &split[3 * static_cast<size_t>(t)];
            // The first child ends in the inserted point, so its third corner gives back the
            // centre of the split.
            const CORVAPt& k = mesh.m_vPoints[static_cast<size_t>(tris[static_cast<size_t>(children[0])].i2)];
            auto rightOf = [&](int32_t corner) {
                const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(corner)];
                const float a[3] = {p[0] - c.x, p[1] - c.y, p[2] - c.z};
                const float b[3] = {k.x - c.x, k.y - c.y, k.z - c.z};
                float cross[3];
                m_MathCore.CrossProduct(a, b, cross);
                // True when the point lies to the right of the line from the corner to the centre,
                // seen with the normal towards the viewer.
                return cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] > 0.0f;
            };
            const bool s1 = rightOf(parent.i0);
            const bool s2 = rightOf(parent.i1);
            const bool s3 = rightOf(parent.i2);
            // Child c lies between the lines from corners c and c + 1 to the centre: right of the
            // first and not right of the second. The third child also takes the points that fit
            // neither of the other tests.
            if (s1 && !s2)
                t = children[0];
            else if (!s2 || s3)
                t = children[2];
            else
                t = children[1];
        }

        CORVAMeshTri& leaf = tris[static_cast<size_t>(t)];
        // The mark tells the compaction below that this triangle has been replaced by its
        // children.
        leaf.tag = -1;
        const int32_t first = static_cast<int32_t>(tris.size());
        for (int c = 0; c < 3; ++c)
            split[3 * static_cast<size_t>(t) + static_cast<size_t>(c)] = first + c;
        CORVAPt added = NewPoint(p[0], p[1], p[2]);
        added.nx = leaf.nx;
        added.ny = leaf.ny;
        added.nz = leaf.nz;
        const int32_t centre = static_cast<int32_t>(mesh.m_vPoints.size());
        mesh.m_vPoints.push_back(added);
        // Growing tris can move its storage and leave the reference leaf dangling, so the children
        // are built from a copy.
        const CORVAMeshTri parent = leaf;   // the vector grows below
        const int32_t corners[3] = {parent.i0, parent.i1, parent.i2};
        for (int c = 0; c < 3; ++c) {
            CORVAMeshTri child(corners[c], corners[(c + 1) % 3], centre);
            child.nx = parent.nx;
            child.ny = parent.ny;
            child.nz = parent.nz;
            // Children carry the index of the initial triangle, not of their direct parent, so the
            // compaction can find the slot to refill at any depth.
            child.tag = code;
            tris.push_back(child);
        }
        // Keeps split in step with tris: three new triangles with three entries each.
        split.resize(split.size() + 9, -1);
    }

    // The first surviving piece of a split initial triangle takes its place;
    // the rest close up behind the initial triangles.
    std::vector<uint8_t> filled(static_cast<size_t>(initialTriangles), 0);
    size_t write = static_cast<size_t>(initialTriangles);
    for (size_t read = static_cast<size_t>(initialTriangles); read < tris.size(); ++read) {
        if (tris[read].tag == -1)
            continue;
        const size_t initial = static_cast<size_t>(tris[read].tag);
        // A split triangle always leaves at least three pieces, so its slot is sure to be
        // refilled, and initial triangles that were not split keep their index. The write position
        // never passes the read position, so no unread piece is overwritten.
        if (!filled[initial]) {
            filled[initial] = 1;
            tris[initial] = tris[read];
        } else {
            tris[write++] = tris[read];
        }
    }
    tris.resize(write);

    if (m_pMonitor)
        m_pMonitor->LogFormat("Subdivision with %d points: %d->%d pts, %d->%d tris\n", cloud.GetNumPoints(),
                              initialPoints, mesh.GetNumPoints(), initialTriangles, mesh.GetNumTriangles());
    // The adjacency, the grid, both edge lengths and the centre describe the mesh before the
    // split, so they are discarded or marked invalid.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
}

// Shoots a ray through each cloud point along direction and inserts the hits into a copy of mesh.
// Points whose ray misses are dropped. Returns -1 and leaves out alone if nothing is hit, the
// direction cannot be normalised or the mesh is empty or invalid.
int CORVAMeshFunc::InsertProjectedPointsIntoMesh(CObjTriMesh& mesh, const float* direction, const CObjPtCloud& cloud,
                                                 CObjTriMesh& out)
{
    if (mesh.m_vTriangles.empty() || !HasValidCorners(mesh))
        return -1;
    float unit[3] = {direction[0], direction[1], direction[2]};
    if (m_MathCore.Normalize(unit[0], unit[1], unit[2]) != 0)
        return -1;
    CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    if (!grid)
        return -1;
    CObjPtCloud hits;
    for (const CORVAPt& p : cloud.m_vPoints) {
        // The back-off uses direction as given, not unit, so its length sets the reach: with
        // direction (0, 0, -1) a point at z = 5 starts its ray at z = 105, and with (0, 0, -2) at
        // z = 205.
        const float start[3] = {p.x - RayBackOff * direction[0], p.y - RayBackOff * direction[1],
                                p.z - RayBackOff * direction[2]};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, unit, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        CORVAPt kept = NewPoint(hit[0], hit[1], hit[2]);
        // InsertPointsIntoMesh reads the tag as the triangle to split; the indices also hold for
        // out because it is a plain copy of mesh.
        kept.tag = triangle;
        hits.AddPoint(kept);
    }
    if (hits.m_vPoints.empty())
        return -1;
    out = mesh;
    InsertPointsIntoMesh(out, hits);
    return 0;
}

// Tells whether the turn from first to second around origin is counter-clockwise, seen with
// direction towards the viewer. Around the origin, (1, 0, 0) then (0, 1, 0) gives true along +z,
// and the reverse order gives false. Collinear points give 0 and so false.
bool CORVAMeshFunc::IsOrientedAlong(const float* first, const float* origin, const float* second,
                                    const float* direction) const
{
    const float a[3] = {first[0] - origin[0], first[1] - origin[1], first[2] - origin[2]};
    const float b[3] = {second[0] - origin[0], second[1] - origin[1], second[2] - origin[2]};
    float c[3];
    m_MathCore.CrossProduct(a, b, c);
    return c[0] * direction[0] + c[1] * direction[1] + c[2] * direction[2] > 0.0f;
}

// Tests the edges of meshA against the triangles of meshB. Without a cloud it stops at the first
// crossing and returns 1, or 0 if there is none. With a cloud it appends a point per crossing and
// returns the cloud's total, which includes points it held before. Invalid corners give -1. Past
// the early exits the triangle tags of meshB are reset to 0.
int CORVAMeshFunc::IntersectMeshes(CObjTriMesh& meshA, CObjTriMesh& meshB, CObjPtCloud* cloud)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Intersection");
    float a[6], b[6];
    meshA.GetBoundingBox(a[0], a[1], a[2], a[3], a[4], a[5]);
    meshB.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // Boxes that are apart on one axis cannot meet, which avoids building the adjacency and the
    // grid. Boxes that merely touch go on to the full test.
    for (int axis = 0; axis < 3; ++axis)
        if (a[2 * axis] > b[2 * axis + 1] || b[2 * axis] > a[2 * axis + 1]) {
            stopwatch.Cancel();
            return 0;
        }
    if (!HasValidCorners(meshA) || !HasValidCorners(meshB)) {
        stopwatch.Cancel();
        return -1;
    }
    if (meshA.m_vTriangles.empty() || meshB.m_vTriangles.empty()) {
        stopwatch.Cancel();
        return 0;
    }
    const CORVAMeshEdges* edges = EnsureAdjacency(meshA);
    CORVAMeshGrid* grid = meshB.GetMeshGrid(meshB.GetAverageEdgeLength());
    if (!edges || !grid) {
        stopwatch.Cancel();
        return 0;
    }
    for (CORVAMeshTri& t : meshB.m_vTriangles)
        t.tag = 0;

    std::vector<CORVAMeshTri*> near;
    for (size_t t = 0; t < meshA.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = meshA.m_vTriangles[t];
        const float* c[3] = {&meshA.m_vPoints[static_cast<size_t>(tri.i0)].x,
                             &meshA.m_vPoints[static_cast<size_t>(tri.i1)].x,
                             &meshA.m_vPoints[static_cast<size_t>(tri.i2)].x};
        float centre[3], normal[3], radius = 0.0f;
        // The sphere around the circumcircle contains the whole triangle, so one grid query
        // gathers the candidates for all three of its edges.
        if (m_MathCore.ComputeCircumcircle(c[0], c[1], c[2], centre, normal, &radius) != 0) {
            // Collinear corners have no circumcircle: the sphere over the
            // longest edge holds all three.
            int longest = 0;
            float longest2 = -1.0f;
            for (int k = 0; k < 3; ++k) {
                const float* s = c[k];
                const float* e = c[(k + 1) % 3];
                const float l2 = (e[0] - s[0]) * (e[0] - s[0]) + (e[1] - s[1]) * (e[1] - s[1]) +
                                 (e[2] - s[2]) * (e[2] - s[2]);
                if (l2 > longest2) {
                    longest2 = l2;
                    longest = k;
                }
            }
            // For collinear corners at x = 0, 1 and 4 the longest edge is the one from 4 back to
            // 0, which gives centre 2 and radius 2.
            for (int i = 0; i < 3; ++i)
                centre[i] = 0.5f * (c[longest][i] + c[(longest + 1) % 3][i]);
            radius = 0.5f * std::sqrt(longest2);
        }
        near.clear();
        grid->GetTrianglesInRadius(centre[0], centre[1], centre[2], near, radius + CircleMargin);
        for (int j = 0; j < 3; ++j) {
            const int32_t o = tri.Corner(j), e = tri.Corner((j + 1) % 3);
            // An inner edge belongs to two triangles that run it in opposite directions; it is
            // tested only from the one where the corner index rises, so that a crossing is not
            // recorded twice. Open edges have one triangle and are always tested.
            if (edges->GetNeighbourIndex(static_cast<int>(t), j) >= 0 && e < o)
                continue;
            const float* P = &meshA.m_vPoints[static_cast<size_t>(o)].x;
            const float* Q = &meshA.m_vPoints[static_cast<size_t>(e)].x;
            for (const CORVAMeshTri* other : near) {
                if (other->i0 == o || other->i1 == o || other->i2 == o || other->i0 == e || other->i1 == e ||
                    other->i2 == e)
                    continue;
                const float* A = &meshB.m_vPoints[static_cast<size_t>(other->i0)].x;
                const float* B = &meshB.m_vPoints[static_cast<size_t>(other->i1)].x;
                const float* C = &meshB.m_vPoints[static_cast<size_t>(other->i2)].x;
                float n[3];
                m_MathCore.ComputeTriangleNormal(A, B, C, n);
                float crossing[3], weights[3];
                if (!m_MathCore.IntersectSegmentTriangleBarycentric(P, Q, A, B, C, n, crossing, weights))
                    continue;
                if (!cloud) {
                    stopwatch.SetLabel("Found intersection");
                    return 1;
                }
                cloud->AddPoint(NewPoint(crossing[0], crossing[1], crossing[2]));
            }
        }
    }
    stopwatch.Stop();
    if (!cloud)
        return 0;
    if (!cloud->m_vPoints.empty())
        cloud->ComputeBoundingBox();
    return cloud->GetNumPoints();
}

int CORVAMeshFunc::TraceCurveOnMeshBySections(CObjTriMesh& mesh, CObjTriMesh& out, const CObjPtCloud& curve)
{
    // The trace goes into a local mesh, so out keeps its contents when the trace fails.
    CObjTriMesh untouched;
    if (TraceCurveBySections(mesh, untouched, curve) != 0)
        return -1;
    out = untouched;
    return 0;
}

// Adds a vertical wall from the longest boundary to the height z, two triangles per border edge.
// Returns -1, with no wall added, if no boundary is found.
int CORVAMeshFunc::ExtrudeBorderToZ(CObjTriMesh& mesh, float z)
{
    CObjPtCloud loop;
    CORVAMeshBoundaries boundaries;
    if (boundaries.GetLongestBoundary(mesh, loop) != 0 || loop.m_vPoints.empty())
        return -1;
    // Every edge gets two new points of its own, so neighbouring wall pieces do not share their
    // corners at z: a loop of 5 edges adds 10 points and 10 triangles.
    mesh.m_vPoints.reserve(mesh.m_vPoints.size() + 2 * loop.m_vPoints.size());
    mesh.m_vTriangles.reserve(mesh.m_vTriangles.size() + 2 * loop.m_vPoints.size());
    for (const CORVAPt& p : loop.m_vPoints) {
        // The tag encodes the border edge as 3 * triangle + slot: 14 means triangle 4, slot 2, the
        // edge from corner 2 to corner 0.
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const int32_t a = tri.Corner(p.tag % 3);
        const int32_t b = tri.Corner((p.tag % 3 + 1) % 3);
        const CORVAPt pa = mesh.m_vPoints[static_cast<size_t>(a)];
        const CORVAPt pb = mesh.m_vPoints[static_cast<size_t>(b)];
        const int32_t a2 = static_cast<int32_t>(mesh.m_vPoints.size());
        mesh.m_vPoints.push_back(NewPoint(pa.x, pa.y, z));
        mesh.m_vPoints.push_back(NewPoint(pb.x, pb.y, z));
        const int32_t b2 = a2 + 1;
        // The border triangle runs its edge from a to b, so the wall runs it from b to a and keeps
        // the orientation consistent. The two wall triangles likewise run their common edge
        // between a2 and b in opposite directions.
        mesh.m_vTriangles.push_back(NewTriangle(a, a2, b));
        mesh.m_vTriangles.push_back(NewTriangle(a2, b2, b));
    }
    mesh.ComputeBoundingBox();
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    return 0;
}

void CORVAMeshFunc::ClipMeshCommand(const std::vector<CORVAObject*>& objects)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText("Clipping Mesh...", 0);
    orvena::platform::ClipMeshRequest request;
    if (!orvena::platform::AskClipMesh(request)) {
        app->SetStatusText("Ready", 0);
        return;
    }
    // The normal is scaled to unit length once for all objects. If that fails, the command ends as
    // if the dialog had been cancelled.
    float n[3] = {request.normal[0], request.normal[1], request.normal[2]};
    if (m_MathCore.Normalize(n[0], n[1], n[2]) != 0) {
        app->SetStatusText("Ready", 0);
        return;
    }
    const orvena::document::ObjectCommand command{.undoLabel = "Clip Mesh",
                                                  .statusText = "Clipping Mesh...",
                                                  .resultStatus = "Clipped",
                                                  .failureMessage = "Error clipping Object %s"};
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, objects,
                                                    [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
                                                        auto result = std::make_unique<CObjTriMesh>();
                                                        // Clipping into a new mesh leaves the source
                                                        // geometry as it is; a null result tells the command
                                                        // runner that this object failed.
                                                        if (ClipWithPlane(mesh, request.center, n, *result) < 0)
                                                            return nullptr;
                                                        // The result starts as a fresh mesh, so the display
                                                        // mode has to be carried over by hand.
                                                        result->SetDisplayMode(mesh.GetDisplayMode());
                                                        return result;
                                                    });
}
