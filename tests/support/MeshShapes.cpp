/*
 * Builds small meshes from formulas and index arithmetic, and measures meshes for tests. The basic
 * builders push points and triangles and then call Finish, which derives the normals and the
 * bounding box. Other shapes start from a grid, sphere, cube or tube, rely on its numbering of
 * vertices and triangles, move or drop some of them and finish again. Holes are cut by
 * WithoutTriangles, which also renumbers the vertices. CheckMesh, CountFoldedEdges and
 * SignedVolume only read a mesh; they depend on the corner order, which is counter-clockwise seen
 * from outside.
 */
#include "support/MeshShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/UnitTriangleNormal.h"

namespace orvena::test {

namespace {

constexpr float Pi = 3.14159265358979f;

void AddPoint(CObjTriMesh& mesh, float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    mesh.m_vPoints.push_back(p);
}

// The corner order fixes the side the triangle faces. The indices go in as they are, so a builder
// may add triangles before or after their points, as long as both are there when Finish runs.
void AddTriangle(CObjTriMesh& mesh, int a, int b, int c) { mesh.m_vTriangles.emplace_back(a, b, c); }

// Has to follow the last change of points or corners: AddPoint and AddTriangle touch neither
// normals nor box, and AddNormalNoise and MakeOffsetCopy later move points along the normals
// computed here.
void Finish(CObjTriMesh& mesh)
{
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

}   // namespace

// Three faces lie in the coordinate planes through the origin and add nothing to SignedVolume; the
// slanted face 1-2-3 alone gives its 1/6.
CObjTriMesh MakeTetrahedron()
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, 0);
    AddPoint(mesh, 1, 0, 0);
    AddPoint(mesh, 0, 1, 0);
    AddPoint(mesh, 0, 0, 1);
    AddTriangle(mesh, 0, 2, 1);
    AddTriangle(mesh, 0, 1, 3);
    AddTriangle(mesh, 0, 3, 2);
    AddTriangle(mesh, 1, 2, 3);
    Finish(mesh);
    return mesh;
}

// A flat row of unit squares in z = 0 facing +z. Each column i has its lower vertex at 2i and its
// upper one at 2i + 1, so all vertices lie on the border.
CObjTriMesh MakeStrip(int quads)
{
    CObjTriMesh mesh;
    for (int i = 0; i <= quads; ++i) {
        AddPoint(mesh, static_cast<float>(i), 0, 0);
        AddPoint(mesh, static_cast<float>(i), 1, 0);
    }
    for (int i = 0; i < quads; ++i) {
        // The corners run lower left, lower right, upper right, upper left. Square 1 has a = 2, b
        // = 4, c = 5, d = 3 and becomes the triangles 2-4-5 and 2-5-3.
        const int a = 2 * i, b = 2 * i + 2, c = 2 * i + 3, d = 2 * i + 1;
        AddTriangle(mesh, a, b, c);
        AddTriangle(mesh, a, c, d);
    }
    Finish(mesh);
    return mesh;
}

// A flat ring facing +z with two separate borders, the inner and the outer circle. Inner vertices
// have even indices and outer ones odd, 2 * segments in all.
CObjTriMesh MakeAnnulus(int segments, float inner, float outer)
{
    CObjTriMesh mesh;
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(segments);
        AddPoint(mesh, inner * std::cos(a), inner * std::sin(a), 0);
        AddPoint(mesh, outer * std::cos(a), outer * std::sin(a), 0);
    }
    for (int i = 0; i < segments; ++i) {
        // The last segment joins back to the first vertices instead of to a doubled pair. With 8
        // segments, i = 7 gives j = 0 and the corners 14, 15, 0 and 1.
        const int j = (i + 1) % segments;
        const int in0 = 2 * i, out0 = 2 * i + 1, in1 = 2 * j, out1 = 2 * j + 1;
        AddTriangle(mesh, in0, out0, out1);
        AddTriangle(mesh, in0, out1, in1);
    }
    Finish(mesh);
    return mesh;
}

namespace {

// The bits of the index pick the coordinates, and CubeFaces is written for exactly this numbering:
// vertex 5 is binary 101 and lies at (s, 0, s).
void AddCubePoints(CObjTriMesh& mesh, float s)
{
    // Vertex index = x + 2y + 4z with x, y, z in {0, 1}.
    for (int k = 0; k < 8; ++k)
        AddPoint(mesh, (k & 1) ? s : 0.0f, (k & 2) ? s : 0.0f, (k & 4) ? s : 0.0f);
}

// Quads (a, b, c, d) counter-clockwise seen from outside.
const int CubeFaces[6][4] = {
    {0, 2, 3, 1},   // z = 0
    {0, 1, 5, 4},   // y = 0
    {1, 3, 7, 5},   // x = s
    {3, 2, 6, 7},   // y = s
    {2, 0, 4, 6},   // x = 0
    {4, 5, 7, 6},   // z = s (top)
};

}   // namespace

// Each face is split along the diagonal from its first to its third corner, which gives 12
// triangles over 8 shared vertices. A negative size would mirror the cube and turn it inside out.
CObjTriMesh MakeCube(float size)
{
    CObjTriMesh mesh;
    AddCubePoints(mesh, size);
    for (const auto& f : CubeFaces) {
        AddTriangle(mesh, f[0], f[1], f[2]);
        AddTriangle(mesh, f[0], f[2], f[3]);
    }
    Finish(mesh);
    return mesh;
}

// Leaves out the last row of CubeFaces, the top, so the order of that table matters here. The 10
// triangles still use all 8 vertices, and the border is the loop of the four top edges.
CObjTriMesh MakeCubeWithHole(float size)
{
    CObjTriMesh mesh;
    AddCubePoints(mesh, size);
    for (int i = 0; i < 5; ++i) {
        const auto& f = CubeFaces[i];
        AddTriangle(mesh, f[0], f[1], f[2]);
        AddTriangle(mesh, f[0], f[2], f[3]);
    }
    Finish(mesh);
    return mesh;
}

// Two fans that share vertex 0 and no edge: the edges are manifold, the vertex is not. CheckMesh
// finds this through its fan test alone, as no edge has more than two triangles.
CObjTriMesh MakeBowTieFan(int perFan)
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, 0);
    for (int side = 0; side < 2; ++side) {
        const int first = static_cast<int>(mesh.m_vPoints.size());
        // Rim points on a half circle opening towards +x (side 0) or -x.
        for (int i = 0; i <= perFan; ++i) {
            // The angles run from -72 to 72 degrees. Side 1 negates both coordinates, which is a
            // half turn and not a mirror image, so both fans face +z; between them stay two gaps
            // of 36 degrees.
            const float a = -0.4f * Pi + 0.8f * Pi * static_cast<float>(i) / static_cast<float>(perFan);
            const float x = std::cos(a), y = std::sin(a);
            if (side == 0)
                AddPoint(mesh, x, y, 0);
            else
                AddPoint(mesh, -x, -y, 0);
        }
        for (int i = 0; i < perFan; ++i)
            AddTriangle(mesh, 0, first + i, first + i + 1);
    }
    Finish(mesh);
    return mesh;
}

// Vertex (i, j) has the index j * (nx + 1) + i, and square (i, j) holds the triangles 2 * (j * nx
// + i) and the next one. The spike, ridge and hole builders compute with this order, so a change
// here moves their features.
CObjTriMesh MakeGrid(int nx, int ny)
{
    CObjTriMesh mesh;
    mesh.ReserveTrianglesAndPoints(2 * nx * ny, (nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            AddPoint(mesh, static_cast<float>(i), static_cast<float>(j), 0);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // For nx = 4, square (1, 2) has a = 2 * 5 + 1 = 11, b = 12, c = 17 and d = 16, and its
            // triangles are numbers 18 and 19.
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            AddTriangle(mesh, a, b, c);
            AddTriangle(mesh, a, c, d);
        }
    Finish(mesh);
    return mesh;
}

// `rings` counts the bands from pole to pole, so there are rings - 1 circles of vertices between
// the two poles, and at least 2 rings are needed. The triangles come from south to north: the
// south fan, the bands, the north fan, 2 * segments * (rings - 1) in all.
// MakeSphereFlipped300Against100 and MakeSphereWithHoles pick triangles by that order.
CObjTriMesh MakeSphere(int rings, int segments, float radius)
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, -radius);
    for (int r = 1; r < rings; ++r) {
        const float phi = -0.5f * Pi + Pi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            const float theta = 2.0f * Pi * static_cast<float>(s) / static_cast<float>(segments);
            AddPoint(mesh, radius * std::cos(phi) * std::cos(theta), radius * std::cos(phi) * std::sin(theta),
                     radius * std::sin(phi));
        }
    }
    AddPoint(mesh, 0, 0, radius);
    const int top = static_cast<int>(mesh.m_vPoints.size()) - 1;
    // Circle r counts from 1, after the south pole at index 0. The modulo closes the seam: with 20
    // segments, (2, 20) gives 1 + 20 + 0 = 21, the same vertex as (2, 0).
    auto ringVertex = [segments](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    // The south fan is seen from below, so it takes the circle's vertices in falling order; the
    // north fan takes them in rising order. Both then face away from the centre.
    for (int s = 0; s < segments; ++s)
        AddTriangle(mesh, 0, ringVertex(1, s + 1), ringVertex(1, s));
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            AddTriangle(mesh, ringVertex(r, s), ringVertex(r, s + 1), ringVertex(r + 1, s + 1));
            AddTriangle(mesh, ringVertex(r, s), ringVertex(r + 1, s + 1), ringVertex(r + 1, s));
        }
    for (int s = 0; s < segments; ++s)
        AddTriangle(mesh, top, ringVertex(rings - 1, s), ringVertex(rings - 1, s + 1));
    Finish(mesh);
    return mesh;
}

std::string MeshCheck::Describe() const
{
    // The flags print as 1 or 0, since the stream is not set to boolalpha.
    std::ostringstream text;
    text << "indicesInRange=" << indicesInRange << " noDegenerate=" << noDegenerate << " closed=" << closed
         << " edgeManifold=" << edgeManifold << " vertexManifold=" << vertexManifold << " oriented=" << oriented
         << " boundaryEdges=" << boundaryEdges << " nonManifoldEdges=" << nonManifoldEdges
         << " unusedVertices=" << unusedVertices;
    return text.str();
}

// Counts edges where the surface turns back on itself: the two triangles' unit normals have a dot
// product below -0.9, an angle of more than about 154 degrees. A flat pair gives 1 and a cube's
// edge 0. Two neighbours in one plane with opposite windings count too.
int CountFoldedEdges(const CObjTriMesh& mesh)
{
    std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> edges;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            // The smaller index goes first in the key, so both triangles of an edge find the same
            // entry whichever way they run along it.
            const int32_t a = mesh.m_vTriangles[t].Corner(k), b = mesh.m_vTriangles[t].Corner((k + 1) % 3);
            edges[{std::min(a, b), std::max(a, b)}].push_back(t);
        }
    auto normal = [&](size_t t, std::array<double, 3>& n) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        orvena::core::UnitTriangleNormal(mesh.m_vPoints[tri.i0], mesh.m_vPoints[tri.i1], mesh.m_vPoints[tri.i2], n);
    };
    int folded = 0;
    for (const auto& [edge, users] : edges) {
        // A border edge has no second normal to compare with, and with three or more triangles
        // there is no single pair, so both are passed over.
        if (users.size() != 2)
            continue;
        std::array<double, 3> a, b;
        normal(users[0], a);
        normal(users[1], b);
        folded += a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < -0.9;
    }
    return folded;
}

// Works in three passes over one mesh: corner indices, then triangles and edges, then the fan of
// triangles at each vertex. The edge pass sets the closed, edge and orientation flags; the vertex
// pass does not rely on their outcome and runs on open or non-manifold meshes as well.
MeshCheck CheckMesh(const CObjTriMesh& mesh)
{
    MeshCheck check;
    const int nP = static_cast<int>(mesh.m_vPoints.size());
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if (tri.Corner(k) < 0 || tri.Corner(k) >= nP)
                check.indicesInRange = false;
    // The passes below use the corners as indices into the vertices, so a mesh with a bad index
    // ends here. Its other flags are set to false and its counts are not computed.
    if (!check.indicesInRange) {
        check.noDegenerate = check.closed = check.edgeManifold = check.vertexManifold = check.oriented = false;
        return check;
    }

    // Undirected edge (key min * n + max) and its direction (+1 for a -> b
    // with a < b, -1 reversed), sorted by edge; and the triangles at each
    // vertex, one run per vertex.
    const size_t nT = mesh.m_vTriangles.size();
    std::vector<std::pair<int64_t, int>> edges;
    edges.reserve(3 * nT);
    // Has one entry more than there are vertices: the count for vertex a goes to entry a + 1, so
    // that the running sum turns entry a into the start of its run and entry a + 1 into its end.
    std::vector<size_t> fanStart(static_cast<size_t>(nP) + 1, 0);
    for (size_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const CORVAPt& p0 = mesh.m_vPoints[tri.i0];
        const CORVAPt& p1 = mesh.m_vPoints[tri.i1];
        const CORVAPt& p2 = mesh.m_vPoints[tri.i2];
        const double u[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const double v[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // Only an area of exactly zero or a repeated corner counts as degenerate; a very thin
        // sliver passes.
        if (tri.i0 == tri.i1 || tri.i1 == tri.i2 || tri.i2 == tri.i0 || c[0] * c[0] + c[1] * c[1] + c[2] * c[2] == 0.0)
            check.noDegenerate = false;
        for (int k = 0; k < 3; ++k) {
            const int64_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
            // With 100 vertices, a triangle running 7 -> 3 stores (307, -1) and its neighbour
            // running 3 -> 7 stores (307, 1). The key needs 64 bits: 100,000 vertices already give
            // values near 10^10.
            edges.emplace_back(std::min(a, b) * nP + std::max(a, b), a < b ? 1 : -1);
            ++fanStart[static_cast<size_t>(a) + 1];
        }
    }
    // Brings the uses of one edge next to each other, so the length of a run of equal keys is the
    // number of triangles at that edge.
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i + 1;
        while (j < edges.size() && edges[j].first == edges[i].first)
            ++j;
        // One use is a border edge, two are a regular edge, more are non-manifold. Two
        // consistently wound neighbours run along their edge in opposite directions, so equal
        // signs in a run of two mean that one of them is flipped.
        if (j - i == 1) {
            ++check.boundaryEdges;
            check.closed = false;
        } else if (j - i > 2) {
            ++check.nonManifoldEdges;
            check.edgeManifold = false;
            check.oriented = false;
        } else if (edges[i].second == edges[i + 1].second) {
            check.oriented = false;
        }
        i = j;
    }

    // For three vertices with 2, 1 and 3 triangles the entries 0, 2, 1, 3 become 0, 2, 3, 6, so
    // the triangles of vertex 1 stand at position 2 alone.
    std::partial_sum(fanStart.begin(), fanStart.end(), fanStart.begin());
    std::vector<int> fans(fanStart.back());
    {
        // A second copy serves as the write position of each vertex and moves on with every entry,
        // while fanStart has to keep the starts for the loop below.
        std::vector<size_t> fill(fanStart.begin(), fanStart.end() - 1);
        for (size_t t = 0; t < nT; ++t)
            for (int k = 0; k < 3; ++k)
                fans[fill[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))]++] = static_cast<int>(t);
    }

    // A vertex is manifold when its triangles form one fan: connected
    // through edges that contain the vertex.
    std::vector<int> parent;
    std::vector<std::pair<int, int>> others;   // other end of an edge at v, triangle index in the fan
    for (int v = 0; v < nP; ++v) {
        const auto first = fans.begin() + static_cast<std::ptrdiff_t>(fanStart[static_cast<size_t>(v)]);
        auto last = fans.begin() + static_cast<std::ptrdiff_t>(fanStart[static_cast<size_t>(v) + 1]);
        std::sort(first, last);
        // A triangle that names v twice stands in its run twice. Reducing it to one entry keeps it
        // from counting as two members of the fan.
        last = std::unique(first, last);
        const size_t count = static_cast<size_t>(last - first);
        // A vertex without triangles is counted but does not make the mesh non-manifold, and
        // find(0) below needs at least one member.
        if (count == 0) {
            ++check.unusedVertices;
            continue;
        }
        parent.resize(count);
        // Each triangle starts as a group of its own. The groups are joined below, and the vertex
        // is manifold when one group is left.
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&parent](int i) {
            // Follows the parents to the group's root and on the way links each visited entry to
            // its grandparent, which keeps the chains short at vertices with many triangles.
            while (parent[static_cast<size_t>(i)] != i)
                i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
            return i;
        };
        // Two triangles at v share an edge through v exactly when they have another corner in
        // common. Triangles 0 with corners 5, 6 and 1 with corners 6, 7 give (5, 0), (6, 0), (6,
        // 1), (7, 1) after sorting, and the equal 6 joins them.
        others.clear();
        for (size_t i = 0; i < count; ++i) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(first[static_cast<std::ptrdiff_t>(i)])];
            for (int k = 0; k < 3; ++k)
                if (tri.Corner(k) != v)
                    others.emplace_back(tri.Corner(k), static_cast<int>(i));
        }
        std::sort(others.begin(), others.end());
        for (size_t i = 1; i < others.size(); ++i)
            if (others[i].first == others[i - 1].first)
                parent[static_cast<size_t>(find(others[i].second))] = find(others[i - 1].second);
        const int root = find(0);
        // A triangle with another root cannot be reached from triangle 0 across edges at v, so a
        // second fan hangs on this vertex, as at the centre of MakeBowTieFan.
        for (size_t i = 1; i < count; ++i)
            if (find(static_cast<int>(i)) != root)
                check.vertexManifold = false;
    }
    return check;
}

// MakeSphere(11, 20) has 2 * 20 * 10 = 400 triangles. The first 100 are the south fan of 20 and
// two whole bands of 40, so the flipped part is one connected cap, and its rim of 20 edges is
// where the windings disagree.
CObjTriMesh MakeSphereFlipped300Against100()
{
    CObjTriMesh mesh = MakeSphere(11, 20);
    // Swapping two corners reverses the winding and leaves edges and positions alone, so the mesh
    // stays closed and manifold. Finish then has to derive the normals again.
    for (int t = 0; t < 100; ++t)
        std::swap(mesh.m_vTriangles[static_cast<size_t>(t)].i1, mesh.m_vTriangles[static_cast<size_t>(t)].i2);
    Finish(mesh);
    return mesh;
}

// Edge 0-1 carries all three triangles, so CheckMesh reports one non-manifold edge and six border
// edges. The vertices themselves pass, since the triangles at 0 and at 1 are joined through that
// edge.
CObjTriMesh MakeThreeTrianglesOnOneEdge()
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, 0);
    AddPoint(mesh, 1, 0, 0);
    AddPoint(mesh, 0.5f, 1, 0);
    AddPoint(mesh, 0.5f, -1, 0);
    AddPoint(mesh, 0.5f, 0, 1);
    AddTriangle(mesh, 0, 1, 2);
    AddTriangle(mesh, 1, 0, 3);
    AddTriangle(mesh, 0, 1, 4);
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeOverlappingCubes(float size)
{
    CObjTriMesh mesh = MakeCube(size);
    CObjTriMesh moved = MakeCube(size);
    // The three shifts are unequal, so no face of one cube lies in the plane of a face of the
    // other and the surfaces cross cleanly. For size 8 the second cube starts at (4, 2, 1).
    for (CORVAPt& p : moved.m_vPoints) {
        p.x += size / 2;
        p.y += size / 4;
        p.z += size / 8;
    }
    mesh.AppendMesh(moved);
    Finish(mesh);
    return mesh;
}

// Moves each vertex along its own normal by a pseudo-random amount from -amplitude up to
// amplitude. The vertex normals must be up to date beforehand. The sequence is tied to the vertex
// order, so renumbering a mesh changes its noise.
void AddNormalNoise(CObjTriMesh& mesh, float amplitude, uint32_t seed)
{
    uint32_t state = seed;
    for (CORVAPt& p : mesh.m_vPoints) {
        // The unsigned product wraps modulo 2^32, which is well defined and the same on each
        // platform. The shift then keeps the upper 24 bits, a number that float holds exactly, so
        // u cannot round up to 1.
        state = state * 1664525u + 1013904223u;
        const float u = static_cast<float>(state >> 8) / 16777216.0f;   // [0, 1)
        const float d = amplitude * (2.0f * u - 1.0f);
        p.x += d * p.nx;
        p.y += d * p.ny;
        p.z += d * p.nz;
    }
    Finish(mesh);
}

CObjTriMesh MakeNoisySphere(int rings, int segments, float radius, float amplitude, uint32_t seed)
{
    CObjTriMesh mesh = MakeSphere(rings, segments, radius);
    AddNormalNoise(mesh, amplitude, seed);
    return mesh;
}

// The surface has 6n² + 2 vertices and 12n² triangles: n = 2 gives 26 vertices, the 27 lattice
// points without the inner one, and 48 triangles.
CObjTriMesh MakeNoisyCube(int n, float size, float amplitude, uint32_t seed)
{
    // Points on the cube's surface on an (n + 1)³ lattice, welded through a
    // lattice index table; each face a grid of n × n squares, outward.
    CObjTriMesh mesh;
    const int m = n + 1;
    // One slot per lattice point, -1 as long as no face has asked for it. Points inside the cube
    // are never asked for and get no vertex.
    std::vector<int> index(static_cast<size_t>(m) * m * m, -1);
    auto vertex = [&](int i, int j, int k) {
        // Neighbouring faces ask for the same lattice point along their common edge and get the
        // same vertex, which closes the cube. For n = 4 the point (1, 2, 3) has the slot (3 * 5 +
        // 2) * 5 + 1 = 86.
        int& slot = index[(static_cast<size_t>(k) * m + j) * m + i];
        if (slot < 0) {
            slot = static_cast<int>(mesh.m_vPoints.size());
            const float h = size / static_cast<float>(n);
            AddPoint(mesh, h * static_cast<float>(i), h * static_cast<float>(j), h * static_cast<float>(k));
        }
        return slot;
    };
    // Face frames: origin lattice point and two in-face steps whose cross
    // product points outward.
    struct Face {
        int o[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},   // z = 0
        {{0, 0, n}, {1, 0, 0}, {0, 1, 0}},   // z = size
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},   // y = 0
        {{0, n, 0}, {0, 0, 1}, {1, 0, 0}},   // y = size
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},   // x = 0
        {{n, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // x = size
    };
    for (const Face& f : faces)
        for (int b = 0; b < n; ++b)
            for (int a = 0; a < n; ++a) {
                int ids[4];
                // The four steps go round the square in the order (0, 0), (1, 0), (1, 1), (0, 1),
                // counter-clockwise in (u, v), so the winding follows the cross product of the
                // face frame.
                const int da[4] = {0, 1, 1, 0}, db[4] = {0, 0, 1, 1};
                for (int c = 0; c < 4; ++c)
                    ids[c] = vertex(f.o[0] + (a + da[c]) * f.u[0] + (b + db[c]) * f.v[0],
                                    f.o[1] + (a + da[c]) * f.u[1] + (b + db[c]) * f.v[1],
                                    f.o[2] + (a + da[c]) * f.u[2] + (b + db[c]) * f.v[2]);
                AddTriangle(mesh, ids[0], ids[1], ids[2]);
                AddTriangle(mesh, ids[0], ids[2], ids[3]);
            }
    Finish(mesh);
    // The noise needs the normals that Finish has just computed. With amplitude 0 the points stay
    // exactly on the lattice, and a negative amplitude counts as none.
    if (amplitude > 0.0f)
        AddNormalNoise(mesh, amplitude, seed);
    return mesh;
}

CObjTriMesh MakeSpikeGrid(int n, float height)
{
    CObjTriMesh mesh = MakeGrid(n, n);
    // The vertex (n / 2, n / 2) in MakeGrid's numbering: n = 10 gives 5 * 11 + 5 = 60, the middle.
    // An odd n has no middle vertex, and the one below and left of it is raised.
    mesh.m_vPoints[static_cast<size_t>(n / 2) * (n + 1) + n / 2].z = height;
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeRidgeGrid(float height)
{
    CObjTriMesh mesh = MakeGrid(24, 8);
    // Row 4 is the middle one of the 9 rows, with 25 vertices each, so the indices 102 to 121 are
    // raised. The ridge ends two vertices from the left border and three from the right one, and
    // the border stays flat.
    for (int i = 2; i <= 21; ++i)
        mesh.m_vPoints[4 * 25 + i].z = height;
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeHemisphere(int rings, int segments, float radius)
{
    CObjTriMesh mesh = MakeSphere(rings, segments, radius);
    // Marks the triangles whose centre lies below z = 0 with tag -1 for the purge. With an even
    // number of rings a circle of vertices lies at the equator and becomes the rim. With an odd
    // number one band straddles it; its triangles with two lower corners go, the others stay, and
    // the rim is a zigzag.
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        float centre[3];
        mesh.GetTriangleCenter(mesh.GetTriangleIndex(&tri), centre);
        tri.tag = centre[2] < 0.0f ? -1 : 0;
    }
    mesh.PurgeDeletedTriangles();
    Finish(mesh);
    return mesh;
}

// Starts from the 20 triangles of an icosahedron and splits each into four per level, with every
// new point pushed out to the sphere. That gives 20 * 4^level triangles and 10 * 4^level + 2
// vertices: 320 and 162 at level 2. Unlike MakeSphere it has no poles with crowded triangles.
CObjTriMesh MakeIcosphere(int level, float radius, float cx, float cy, float cz)
{
    const double g = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> v = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                                            {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const auto unit = [](std::array<double, 3> p) {
        const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        return std::array<double, 3>{p[0] / len, p[1] / len, p[2] / len};
    };
    for (auto& p : v)
        p = unit(p);
    for (int l = 0; l < level; ++l) {
        // Remembers the middle of each edge for this level. The two triangles at an edge must get
        // the same new vertex, or the sphere would fall apart along all its edges.
        std::map<std::pair<int, int>, int> middle;
        const auto mid = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            const auto it = middle.find(key);
            if (it != middle.end())
                return it->second;
            // The sum of the two ends is not halved, because scaling to unit length gives the same
            // point either way.
            v.push_back(unit({v[a][0] + v[b][0], v[a][1] + v[b][1], v[a][2] + v[b][2]}));
            const int index = static_cast<int>(v.size()) - 1;
            middle.emplace(key, index);
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        finer.reserve(4 * f.size());
        for (const auto& t : f) {
            // The three corner triangles and the middle one keep the winding of their parent, so
            // the finer mesh stays outward.
            const int ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
            finer.push_back({t[0], ab, ca});
            finer.push_back({t[1], bc, ab});
            finer.push_back({t[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        f = std::move(finer);
    }
    CObjTriMesh mesh;
    // The subdivision runs in double on the unit sphere; radius and centre come in last, so
    // rounding to float happens once per coordinate.
    for (const auto& p : v)
        AddPoint(mesh, static_cast<float>(cx + radius * p[0]), static_cast<float>(cy + radius * p[1]),
                 static_cast<float>(cz + radius * p[2]));
    for (const auto& t : f)
        AddTriangle(mesh, t[0], t[1], t[2]);
    Finish(mesh);
    return mesh;
}

// An open fan whose centre, vertex 0, is an inner vertex with `corners` triangles. Rim vertices go
// down and up in turn by `wave`; an odd number of corners puts two low ones side by side where the
// circle closes.
CObjTriMesh MakeVertexFan(int corners, float radius, float centreHeight, float wave)
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0.0f, 0.0f, centreHeight);
    for (int i = 0; i < corners; ++i) {
        const float angle = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(corners);
        AddPoint(mesh, radius * std::cos(angle), radius * std::sin(angle), (i % 2 == 0) ? -wave : wave);
    }
    // The modulo closes the fan: with 6 corners the last triangle is 0-6-1.
    for (int i = 0; i < corners; ++i)
        AddTriangle(mesh, 0, 1 + i, 1 + (i + 1) % corners);
    Finish(mesh);
    return mesh;
}

// The wall of a cylinder round the z axis, open at both ends and facing outward. `rings` counts
// the bands, so there are rings + 1 circles of vertices, and each end is a border of `segments`
// edges.
CObjTriMesh MakeTube(float radius, float length, int rings, int segments)
{
    CObjTriMesh mesh;
    for (int k = 0; k <= rings; ++k) {
        const float z = length * static_cast<float>(k) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            const float angle = 2.0f * Pi * static_cast<float>(s) / static_cast<float>(segments);
            AddPoint(mesh, radius * std::cos(angle), radius * std::sin(angle), z);
        }
    }
    auto at = [segments](int k, int s) { return k * segments + (s % segments); };
    for (int k = 0; k < rings; ++k)
        for (int s = 0; s < segments; ++s) {
            AddTriangle(mesh, at(k, s), at(k, s + 1), at(k + 1, s + 1));
            AddTriangle(mesh, at(k, s), at(k + 1, s + 1), at(k + 1, s));
        }
    Finish(mesh);
    return mesh;
}

// Closed in both directions, with around * tube vertices and twice as many triangles. `major` has
// to exceed `minor`, or the tube runs into itself at the axis.
CObjTriMesh MakeTorus(int around, int tube, float major, float minor)
{
    CObjTriMesh mesh;
    for (int i = 0; i < around; ++i) {
        const float u = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(around);
        for (int j = 0; j < tube; ++j) {
            const float v = 2.0f * Pi * static_cast<float>(j) / static_cast<float>(tube);
            const float r = major + minor * std::cos(v);
            AddPoint(mesh, r * std::cos(u), r * std::sin(u), minor * std::sin(v));
        }
    }
    // Both indices wrap. With around = 10 and tube = 6, the last square starts at vertex 59 and
    // its opposite corner (10, 6) is vertex 0.
    auto vertex = [around, tube](int i, int j) { return (i % around) * tube + (j % tube); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const int a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
            AddTriangle(mesh, a, b, c);
            AddTriangle(mesh, a, c, d);
        }
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeWavyGrid(int nx, int ny, float spacing, float amplitude)
{
    CObjTriMesh mesh = MakeGrid(nx, ny);
    for (CORVAPt& p : mesh.m_vPoints) {
        // The height comes from the grid coordinates before scaling, so the wave always spans the
        // same number of squares, about 19 in x and 25 in y, whatever the spacing.
        const float gx = p.x, gy = p.y;
        p.x = gx * spacing;
        p.y = gy * spacing;
        p.z = amplitude * std::sin(gx / 3.0f) * std::cos(gy / 4.0f);
    }
    Finish(mesh);
    return mesh;
}

// Two separate sheets: a large one at z = gap facing up and a smaller one below its middle at z =
// 0 facing down, like the top and bottom of a plate without side walls.
CObjTriMesh MakeThinPlate(int n, int inner, float gap)
{
    CObjTriMesh mesh = MakeGrid(n, n);
    for (CORVAPt& p : mesh.m_vPoints)
        p.z = gap;
    const int base = mesh.GetNumPoints();
    // Centres the small sheet: n = 10 and inner = 4 start it at 3, so it covers 3 to 7. An odd
    // difference puts its vertices half a square off those above.
    const float origin = 0.5f * static_cast<float>(n - inner);
    for (int j = 0; j <= inner; ++j)
        for (int i = 0; i <= inner; ++i)
            AddPoint(mesh, origin + static_cast<float>(i), origin + static_cast<float>(j), 0);
    for (int j = 0; j < inner; ++j)
        for (int i = 0; i < inner; ++i) {
            const int a = base + j * (inner + 1) + i, b = a + 1, c = a + inner + 2, d = a + inner + 1;
            // The second and third corners are exchanged against MakeGrid, which turns this sheet
            // to -z.
            AddTriangle(mesh, a, c, b);
            AddTriangle(mesh, a, d, c);
        }
    Finish(mesh);
    return mesh;
}

// Overwrites the colour of every vertex, so a second call replaces the first pattern instead of
// adding to it. Both colours are greys, so the order of the colour channels does not matter.
void PaintDarkVertices(CObjTriMesh& mesh, const std::function<bool(const CORVAPt&)>& dark)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.colour = dark(p) ? 0x202020u : 0xFFFFFFu;
    mesh.m_bVertexColors = 1;
}

CObjTriMesh MakeSquareGrid(int n, float size)
{
    CObjTriMesh mesh = MakeGrid(n, n);
    // MakeGrid's points are whole numbers from 0 to n and are mapped to a square centred on the
    // origin: n = 4 and size 10 give a step of 2.5 and run from -5 to 5.
    const float step = size / static_cast<float>(n);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = -0.5f * size + p.x * step;
        p.y = -0.5f * size + p.y * step;
    }
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeDomeWithDarkRing(int rings, int segments, float radius, int ring)
{
    CObjTriMesh mesh = MakeHemisphere(rings, segments, radius);
    // `ring` counts from the equator upwards: 3 of 20 rings is 27 degrees, a height of 0.454
    // radii. This meets a circle of vertices only for an even number of rings; for an odd one the
    // circles lie half a step off and nothing is dark.
    const float height = radius * std::sin(Pi * static_cast<float>(ring) / static_cast<float>(rings));
    PaintDarkVertices(mesh, [&](const CORVAPt& p) { return std::fabs(p.z - height) < 1e-4f * radius; });
    return mesh;
}

// Copies the triangles that `drop` does not pick, and the vertices they use, into a new mesh.
// `drop` is asked once per triangle in rising order. Vertices and triangles keep their relative
// order; vertices are copied whole, triangles with their corners alone.
CObjTriMesh WithoutTriangles(const CObjTriMesh& mesh, const std::function<bool(int triangle)>& drop)
{
    CObjTriMesh out;
    // Holds -1 for an unused vertex, then 0 as the mark of a used one, then its new number. If
    // vertices 2, 5 and 7 are used, they become 0, 1 and 2. The mark cannot be mixed up with the
    // new number 0, as each entry is tested before it is written.
    std::vector<int> index(mesh.m_vPoints.size(), -1);
    std::vector<std::array<int, 3>> kept;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        if (drop(static_cast<int>(t)))
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        kept.push_back({tri.i0, tri.i1, tri.i2});
        for (int v : kept.back())
            index[static_cast<size_t>(v)] = 0;
    }
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
        if (index[v] == 0) {
            index[v] = out.GetNumPoints();
            out.m_vPoints.push_back(mesh.m_vPoints[v]);
        }
    for (const auto& k : kept)
        AddTriangle(out, index[static_cast<size_t>(k[0])], index[static_cast<size_t>(k[1])],
                    index[static_cast<size_t>(k[2])]);
    Finish(out);
    return out;
}

// The indices must lie within the mesh; their order does not matter, and one listed twice has no
// further effect.
CObjTriMesh WithoutTriangles(const CObjTriMesh& mesh, const std::vector<int>& triangles)
{
    std::vector<bool> drop(mesh.m_vTriangles.size(), false);
    for (int t : triangles)
        drop[static_cast<size_t>(t)] = true;
    return WithoutTriangles(mesh, [&drop](int t) { return drop[static_cast<size_t>(t)]; });
}

CObjTriMesh MakeGridWithHole(int nx, int ny, int x0, int y0, int w, int h)
{
    return WithoutTriangles(MakeGrid(nx, ny), [&](int t) {
        // Turns MakeGrid's triangle order round: with nx = 10, triangle 47 belongs to square 23,
        // which is i = 3, j = 2. Both triangles of a square get the same answer, so whole squares
        // go.
        const int i = (t / 2) % nx, j = (t / 2) / nx;
        return i >= x0 && i < x0 + w && j >= y0 && j < y0 + h;
    });
}

CObjTriMesh MakeGridWithTouchingHoles(int nx, int ny, int x0, int y0, int size)
{
    return WithoutTriangles(MakeGrid(nx, ny), [&](int t) {
        const int i = (t / 2) % nx, j = (t / 2) / nx;
        const bool first = i >= x0 && i < x0 + size && j >= y0 && j < y0 + size;
        // The second hole starts at the corner where the first one ends. For x0 = y0 = 2 and size
        // 3 they meet at vertex (5, 5), where the squares (5, 4) and (4, 5) remain and share
        // nothing else, so this vertex has two fans and lies on both borders.
        const int x1 = x0 + size, y1 = y0 + size;
        const bool second = i >= x1 && i < x1 + size && j >= y1 && j < y1 + size;
        return first || second;
    });
}

// Cuts holes of very different size into one sphere: the south cap with a border of 500 edges, a
// single triangle, one cell, and a block of 8 bands by 7 segments with a border of 30. They stay
// apart only while capRing is below the equator.
CObjTriMesh MakeSphereWithHoles(float radius, int rings, int capRing)
{
    constexpr int Segments = 500;
    // Band r (1 .. rings - 2) holds the cells (r, s) as the triangles
    // Segments + 2 ((r - 1) Segments + s) and the one after; the south fan
    // comes first, the north fan last.
    const int equator = rings / 2, blockBand = rings * 170 / 250;
    return WithoutTriangles(MakeSphere(rings, Segments, radius), [&](int t) {
        if (t < Segments)
            return true;   // the south pole's fan belongs to the cap
        // Cell r = 125, s = 100 starts at triangle 500 + 2 * (124 * 500 + 100) = 124700; going
        // back, k = 62100 gives r = 125 and s = 100.
        const int k = (t - Segments) / 2, r = 1 + k / Segments, s = k % Segments;
        // The triangles of the north fan do not come in pairs, so the formula does not give them a
        // true cell. They are kept before the tests on r and s can see them.
        if (r > rings - 2)
            return false;
        if (r < capRing)
            return true;
        // Only the first of the cell's two triangles goes, which leaves a hole of three edges; the
        // cell at s = 100 loses both and leaves four.
        if (r == equator && s == 0)
            return (t - Segments) % 2 == 0;
        if (r == equator && s == 100)
            return true;
        return r >= blockBand && r < blockBand + 8 && s >= 200 && s < 207;
    });
}

CObjTriMesh MakeOffsetCopy(const CObjTriMesh& mesh, float distance)
{
    CObjTriMesh copy(mesh);
    // Needs vertex normals that fit the mesh. A negative distance moves the copy inward.
    for (CORVAPt& p : copy.m_vPoints) {
        p.x += distance * p.nx;
        p.y += distance * p.ny;
        p.z += distance * p.nz;
    }
    // The average edge length, the edges and the grid would describe the positions before the
    // move, so they are reset before the normals and the box are computed anew.
    copy.m_fAverageEdgeLength = -1.0f;
    copy.DeleteMeshEdges();
    copy.DeleteMeshGrid();
    copy.UpdateNormals();
    copy.ComputeBoundingBox();
    return copy;
}

CObjTriMesh MakeFlaredTube(float radius, float length, int rings, int segments)
{
    CObjTriMesh mesh = MakeTube(radius, length, rings, segments);
    for (CORVAPt& p : mesh.m_vPoints) {
        // Grows evenly from 1 at z = 0 to 2 at z = length: a radius of 5 becomes 7.5 halfway up
        // and 10 at the far end.
        const float scale = 1.0f + p.z / length;
        p.x *= scale;
        p.y *= scale;
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Keeps the part of a grid below a sine line and cuts the triangles it crosses, which gives an
// open mesh with a wavy border of uneven triangles. Which side a point is on depends on x and y
// alone; the surface's own bend in z is added to the points of the result.
CObjTriMesh MakeGridCutAlongWave(int nx, int ny, float amplitude)
{
    const CObjTriMesh grid = MakeGrid(nx, ny);
    // Below the line: side < 0. The offset 0.17 keeps the line off the
    // vertices, so no cut point coincides with one.
    auto side = [&](const CORVAPt& p) {
        return p.y - (0.5f * static_cast<float>(ny) + 0.17f + amplitude * std::sin(0.9f * p.x + 0.3f));
    };
    CObjTriMesh mesh;
    // All grid vertices go in first, in the grid's order, so a grid index is also valid in the new
    // mesh and the cut points follow after them.
    for (const CORVAPt& p : grid.m_vPoints)
        AddPoint(mesh, p.x, p.y, 0.2f * std::sin(0.5f * p.x));
    // One cut point per crossed edge. Both triangles at the edge get the same vertex, so the cut
    // leaves no slits between them.
    std::map<std::pair<int, int>, int> cuts;
    auto cutPoint = [&](int a, int b) {
        const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
        const auto found = cuts.find(key);
        if (found != cuts.end())
            return found->second;
        const CORVAPt &p = grid.m_vPoints[static_cast<size_t>(key.first)],
                      &q = grid.m_vPoints[static_cast<size_t>(key.second)];
        // Bisection on the segment: the line is not straight across a cell.
        float lo = 0.0f, hi = 1.0f;
        // Called for edges whose ends lie on different sides. `lo` stays on the side of p and `hi`
        // on the side of q throughout, so the line is always between them; 40 halvings go down to
        // the precision of float.
        const bool loBelow = side(p) < 0.0f;
        for (int i = 0; i < 40; ++i) {
            const float mid = 0.5f * (lo + hi);
            CORVAPt m;
            m.x = p.x + mid * (q.x - p.x);
            m.y = p.y + mid * (q.y - p.y);
            ((side(m) < 0.0f) == loBelow ? lo : hi) = mid;
        }
        const float t = 0.5f * (lo + hi);
        const float x = p.x + t * (q.x - p.x);
        // Takes its height from x by the same formula as the grid vertices, so the cut border lies
        // on the same bent surface and not on the chord between two vertices.
        AddPoint(mesh, x, p.y + t * (q.y - p.y), 0.2f * std::sin(0.5f * x));
        const int index = static_cast<int>(mesh.m_vPoints.size()) - 1;
        cuts.emplace(key, index);
        return index;
    };
    for (const CORVAMeshTri& tri : grid.m_vTriangles) {
        const int v[3] = {tri.i0, tri.i1, tri.i2};
        bool below[3];
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            below[k] = side(grid.m_vPoints[static_cast<size_t>(v[k])]) < 0.0f;
            count += below[k];
        }
        if (count == 3) {
            AddTriangle(mesh, v[0], v[1], v[2]);
        } else if (count == 1) {
            // One corner below: the tip at that corner stays. Starting at it and going round in
            // the triangle's order keeps the winding.
            const int k = below[0] ? 0 : (below[1] ? 1 : 2);
            const int a = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
            AddTriangle(mesh, a, cutPoint(a, b), cutPoint(c, a));
        } else if (count == 2) {
            // Two corners below: the tip at the one above is cut off, and the remaining quad pb,
            // b, c, pc is split along pb-c. Triangles with no corner below match none of the cases
            // and are left out.
            const int k = !below[0] ? 0 : (!below[1] ? 1 : 2);
            const int out = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
            const int pb = cutPoint(out, b), pc = cutPoint(c, out);
            AddTriangle(mesh, pb, b, c);
            AddTriangle(mesh, pb, c, pc);
        }
    }
    // Grid vertices above the line are left unused: drop them.
    return WithoutTriangles(mesh, [](int) { return false; });
}

// A closed box whose faces carry grid lines at the given coordinates. Each list needs at least two
// values in rising order; falling ones on a single axis would mirror the box and turn it inward.
// With 3, 2 and 2 values it has 12 vertices and 20 triangles.
CObjTriMesh MakeGridBox(const std::vector<float>& xs, const std::vector<float>& ys, const std::vector<float>& zs)
{
    CObjTriMesh mesh;
    const std::vector<float>* axes[3] = {&xs, &ys, &zs};
    // Keyed by the grid position, not by the coordinates, so faces that meet at an edge or a
    // corner of the box share its vertices and the surface is closed.
    std::map<std::array<int, 3>, int> index;
    auto point = [&](std::array<int, 3> node) {
        const auto found = index.find(node);
        if (found != index.end())
            return found->second;
        const int n = static_cast<int>(mesh.m_vPoints.size());
        AddPoint(mesh, xs[node[0]], ys[node[1]], zs[node[2]]);
        index.emplace(node, n);
        return n;
    };
    for (int a = 0; a < 3; ++a) {
        // The two in-face axes follow `a` in cyclic order: for a = 1 they are z and x. The
        // windings below depend on this order.
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        const int nu = static_cast<int>(axes[u]->size()) - 1, nv = static_cast<int>(axes[v]->size()) - 1;
        for (int side = 0; side < 2; ++side) {
            const int layer = side == 0 ? 0 : static_cast<int>(axes[a]->size()) - 1;
            for (int i = 0; i < nu; ++i)
                for (int j = 0; j < nv; ++j) {
                    auto node = [&](int di, int dj) {
                        std::array<int, 3> n{};
                        n[a] = layer;
                        n[u] = i + di;
                        n[v] = j + dj;
                        return point(n);
                    };
                    // (u, v, a) is right-handed: counter-clockwise in (u, v) faces +a.
                    const int p00 = node(0, 0), p10 = node(1, 0), p11 = node(1, 1), p01 = node(0, 1);
                    if (side == 1) {
                        AddTriangle(mesh, p00, p10, p11);
                        AddTriangle(mesh, p00, p11, p01);
                    } else {
                        AddTriangle(mesh, p00, p11, p10);
                        AddTriangle(mesh, p00, p01, p11);
                    }
                }
        }
    }
    Finish(mesh);
    return mesh;
}

// Adds up the signed tetrahedra between the origin and each triangle. For a closed outward mesh
// the parts outside cancel and the volume is left, 8 for a cube of size 2; an inward one gives the
// negative. On an open mesh the value depends on where the origin lies.
double SignedVolume(const CObjTriMesh& mesh)
{
    double v = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
              double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
              double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
             6.0;
    }
    return v;
}

CObjTriMesh MakeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    CObjTriMesh mesh = MakeCube(1.0f);
    for (CORVAPt& p : mesh.m_vPoints) {
        // The unit cube's coordinates are 0 or 1, so 0.5 tells the two sides apart. x0 must be
        // below x1, and likewise in y and z; exchanging one pair mirrors the box and turns its
        // faces inward.
        p.x = p.x > 0.5f ? x1 : x0;
        p.y = p.y > 0.5f ? y1 : y0;
        p.z = p.z > 0.5f ? z1 : z0;
    }
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeOctahedron(float cx, float cy, float cz, float r)
{
    CObjTriMesh mesh;
    AddPoint(mesh, cx + r, cy, cz);   // 0
    AddPoint(mesh, cx - r, cy, cz);   // 1
    AddPoint(mesh, cx, cy + r, cz);   // 2
    AddPoint(mesh, cx, cy - r, cz);   // 3
    AddPoint(mesh, cx, cy, cz + r);   // 4
    AddPoint(mesh, cx, cy, cz - r);   // 5
    // The four points round the equator in the order +x, +y, -x, -y, counter-clockwise from above.
    // With the top point this order faces outward; with the bottom point the pair has to be
    // reversed.
    const int ring[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k) {
        const int p = ring[k], q = ring[(k + 1) % 4];
        AddTriangle(mesh, p, q, 4);
        AddTriangle(mesh, q, p, 5);
    }
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeTetrahedronOf(const std::array<std::array<float, 3>, 4>& corners)
{
    CObjTriMesh mesh;
    for (const auto& c : corners)
        AddPoint(mesh, c[0], c[1], c[2]);
    double e[3][3];
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 3; ++d)
            e[k][d] = static_cast<double>(corners[static_cast<size_t>(k + 1)][static_cast<size_t>(d)]) -
                      corners[0][static_cast<size_t>(d)];
    // Six times the signed volume. Corners (0,0,0), (1,0,0), (0,1,0), (0,0,1) give 1, and
    // exchanging the last two gives -1; the sign picks the winding below, so the result faces
    // outward for either order.
    const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                       e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                       e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    // Corners in one plane make a closed surface of no volume whose four
    // triangles overlap pairwise: no solid for a test to stand on.
    double lengths = 1.0;
    for (const auto& edge : e)
        lengths *= std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]);
    // The determinant is measured against the product of the edge lengths, so the limit is the
    // same for small and large shapes. Written as a negated comparison it also rejects coincident
    // corners, where both sides are 0, and NaN.
    if (!(std::abs(det) > 1e-6 * lengths))
        throw std::invalid_argument("MakeTetrahedronOf: the four corners lie in one plane");
    // With a positive determinant, 0-2-1 faces away from corner 3.
    if (det > 0.0) {
        AddTriangle(mesh, 0, 2, 1);
        AddTriangle(mesh, 0, 1, 3);
        AddTriangle(mesh, 1, 2, 3);
        AddTriangle(mesh, 0, 3, 2);
    } else {
        AddTriangle(mesh, 0, 1, 2);
        AddTriangle(mesh, 0, 3, 1);
        AddTriangle(mesh, 1, 3, 2);
        AddTriangle(mesh, 0, 2, 3);
    }
    Finish(mesh);
    return mesh;
}

CObjTriMesh MakeMeshOf(const std::vector<std::array<float, 3>>& points,
                       const std::vector<std::array<int, 3>>& triangles)
{
    CObjTriMesh mesh;
    for (const auto& p : points) {
        CORVAPt v;
        v.x = p[0];
        v.y = p[1];
        v.z = p[2];
        mesh.AddVertex(v);
    }
    // The corners are indices into `points` and are passed on as they are, with their winding;
    // UpdateNormals works on them right after, so they must be within the list.
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Takes the mesh by value, so the caller's own stays as it was. Scaling comes before the shift: x
// = 2 with scale 3 and dx 1 gives 7. A negative scale mirrors the mesh and turns it inside out.
CObjTriMesh Transformed(CObjTriMesh mesh, float scale, float dx, float dy, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = p.x * scale + dx;
        p.y = p.y * scale + dy;
        p.z = p.z * scale + dz;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// ---- concave-area removal fixtures ----

CObjTriMesh MakeDomeWithDip(int rings, int segments, float radius, float dipRadius, float depth)
{
    CObjTriMesh mesh = MakeHemisphere(rings, segments, radius);
    constexpr float Pi = 3.14159265f;
    for (CORVAPt& p : mesh.m_vPoints) {
        const float rho = std::sqrt(p.x * p.x + p.y * p.y);
        if (rho >= dipRadius)
            continue;
        // A cosine bell: the full depth on the axis, half of it at half of dipRadius and 0 at
        // dipRadius, level at both ends, so the dip joins the dome without a crease.
        const float pull = depth * 0.5f * (1.0f + std::cos(Pi * rho / dipRadius));
        const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Moves the point straight towards the origin: with radius 10 and depth 2 the pole goes to
        // 8 and a point at half of dipRadius to 9. The depth has to stay below the radius.
        const float scale = (r - pull) / r;
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
    }
    // Drops the average edge length that was valid for the dome before the dip.
    mesh.m_fAverageEdgeLength = -1.0f;
    Finish(mesh);
    return mesh;
}

// A flat round disc facing +z with vertex 0 in the middle, a fan as its innermost ring and squares
// split in two outside it. 3 rings of 8 segments give 25 vertices and 8 + 2 * 16 = 40 triangles.
CObjTriMesh MakeDisc(int rings, int segments, float radius)
{
    CObjTriMesh mesh;
    AddPoint(mesh, 0, 0, 0);
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float a = 2.0f * Pi * static_cast<float>(s) / static_cast<float>(segments);
            const float ringRadius = radius * static_cast<float>(r) / static_cast<float>(rings);
            AddPoint(mesh, ringRadius * std::cos(a), ringRadius * std::sin(a), 0);
        }
    // The centre is one vertex for all s, and the modulo closes each circle: with 6 segments (2,
    // 6) gives 7, the same as (2, 0).
    const auto at = [segments](int r, int s) { return r == 0 ? 0 : 1 + (r - 1) * segments + s % segments; };
    for (int s = 0; s < segments; ++s)
        AddTriangle(mesh, 0, at(1, s), at(1, s + 1));
    for (int r = 2; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            AddTriangle(mesh, at(r - 1, s), at(r, s), at(r, s + 1));
            AddTriangle(mesh, at(r - 1, s), at(r, s + 1), at(r - 1, s + 1));
        }
    Finish(mesh);
    return mesh;
}

}   // namespace orvena::test
