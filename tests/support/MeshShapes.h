#pragma once
// Small triangle meshes built in code, shared by the test programs of every
// subsystem, and an independent checker of their topology.
//
// Every shape has unit-length face and vertex normals computed
// (UpdateNormals) and a current bounding box; orientation is outward
// (counter-clockwise seen from outside) where the shape is closed.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

// Closed tetrahedron: 4 vertices, 4 triangles, corners (0,0,0), (1,0,0),
// (0,1,0), (0,0,1).
CObjTriMesh MakeTetrahedron();

// Open strip of `quads` unit squares along x in the plane z = 0, each split
// into two triangles: 2 · (quads + 1) vertices, 2 · quads triangles, normals
// +z. Vertex 2i is (i, 0, 0), vertex 2i + 1 is (i, 1, 0).
CObjTriMesh MakeStrip(int quads);

// Flat ring in z = 0 between radii `inner` and `outer` with `segments`
// quads: two boundary loops of `segments` edges each, 2 · segments vertices
// (even: inner circle, odd: outer circle), 2 · segments triangles.
CObjTriMesh MakeAnnulus(int segments, float inner = 1.0f, float outer = 2.0f);

// Closed axis-aligned cube [0, size]³: 8 vertices, 12 triangles.
CObjTriMesh MakeCube(float size = 1.0f);

// The cube without the two triangles of its top face (z = size): one
// boundary loop of 4 edges, 8 vertices, 10 triangles.
CObjTriMesh MakeCubeWithHole(float size = 1.0f);

// Two fans of `perFan` triangles each around the common centre vertex 0,
// touching only there (a bow-tie vertex): the first fan lies at x > 0, the
// second at x < 0, both in z = 0. 1 + 2 · (perFan + 1) vertices.
CObjTriMesh MakeBowTieFan(int perFan = 3);

// Regular grid of nx · ny unit squares in z = 0, two triangles each
// (2 · nx · ny triangles); vertex (i, j) has index j · (nx + 1) + i.
CObjTriMesh MakeGrid(int nx, int ny);

// Closed UV sphere of the given radius about the origin: `rings` latitude
// bands (>= 2) and `segments` longitudes (>= 3), poles as single vertices.
CObjTriMesh MakeSphere(int rings, int segments, float radius = 1.0f);

// Topology of a mesh, computed from the index lists alone (no adjacency).
struct MeshCheck {
    bool indicesInRange = true;
    bool noDegenerate = true;     // no triangle names a vertex twice, no zero area
    bool closed = true;           // every edge has two or more triangles
    bool edgeManifold = true;     // no edge has more than two triangles
    bool vertexManifold = true;   // every used vertex has one connected fan
    bool oriented = true;         // every shared edge runs opposite ways in its two triangles
    int boundaryEdges = 0;
    int nonManifoldEdges = 0;
    int unusedVertices = 0;

    std::string Describe() const;
};

MeshCheck CheckMesh(const CObjTriMesh& mesh);

// Folded edges: edges of exactly two triangles whose unit normals (double
// precision, from the corners) have a dot below -0.9.
int CountFoldedEdges(const CObjTriMesh& mesh);

// Signed volume (mm³): positive for a closed mesh whose triangles face outward.
double SignedVolume(const CObjTriMesh& mesh);

// The closed UV sphere of 11 rings and 20 segments (radius 1, 400 triangles)
// with its first 100 triangles inverted: the south cap and the two bands
// above it (one connected region) run against the other 300.
CObjTriMesh MakeSphereFlipped300Against100();

// Three triangles sharing the edge from vertex 0 (0, 0, 0) to vertex 1
// (1, 0, 0), the third corners (0.5, 1, 0), (0.5, -1, 0) and (0.5, 0, 1): one
// edge of three triangles (a multi-edge), 5 vertices.
CObjTriMesh MakeThreeTrianglesOnOneEdge();

// Two closed cubes [0, size]³, the second moved by (size / 2, size / 4,
// size / 8): they overlap by half along x and no face of one lies in a face
// plane of the other, so every crossing is a proper one. 16 vertices (the
// second cube's from 8 on), 24 triangles; each cube alone is as MakeCube.
CObjTriMesh MakeOverlappingCubes(float size = 1.0f);

// Moves every vertex by a deterministic pseudo-random offset of at most
// `amplitude` along its vertex normal (a fixed linear congruential sequence
// from `seed`, the same on every machine), then recomputes normals and box.
void AddNormalNoise(CObjTriMesh& mesh, float amplitude, uint32_t seed = 1u);

// MakeSphere(rings, segments, radius) with normal noise of `amplitude`.
CObjTriMesh MakeNoisySphere(int rings, int segments, float radius, float amplitude, uint32_t seed = 1u);

// Closed cube [0, size]³ whose six faces are each a grid of n × n squares
// (6n² + 2 vertices, 12n² triangles), outward; with normal noise of
// `amplitude` when it is above 0 (the 8 corners and the 12 edges move too).
CObjTriMesh MakeNoisyCube(int n, float size, float amplitude, uint32_t seed = 1u);

// MakeGrid(n, n) with its centre vertex (n even; index (n/2)·(n + 1) + n/2)
// raised to z = height: one spike whose neighbours are flat.
CObjTriMesh MakeSpikeGrid(int n, float height);

// MakeGrid(24, 8) with the twenty connected vertices (i, 4), i = 2 .. 21,
// raised to z = height: a ridge of twenty vertices. Their indices are
// 4 · 25 + i.
CObjTriMesh MakeRidgeGrid(float height);

// Upper half (z >= 0) of MakeSphere(rings, segments, radius), rings even:
// an open dome whose rim of `segments` edges lies in z = 0. Normals and
// bounding box computed.
CObjTriMesh MakeHemisphere(int rings, int segments, float radius = 1.0f);

// The icosahedron with every triangle split into four `level` times, its
// vertices pushed onto the sphere of the radius about the centre: closed,
// outward, 20 x 4^level triangles of nearly equal size.
CObjTriMesh MakeIcosphere(int level, float radius = 1.0f, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f);

// A vertex and its ring: vertex 0 at (0, 0, centreHeight), vertex 1 + i at
// (radius cos(2 pi i / corners), radius sin(2 pi i / corners), +-wave) with
// the sign alternating from -wave at i = 0, and the triangles
// (0, 1 + i, 1 + (i + 1) mod corners). corners = 4 is a square ring and
// 6 a hexagonal one; wave 0 keeps the ring planar.
CObjTriMesh MakeVertexFan(int corners, float radius, float centreHeight = 0.0f, float wave = 0.0f);

// Open tube (a cylinder without caps) about the z axis from z = 0 to
// z = length: rings + 1 circles of `segments` vertices, circle k at
// z = k · length / rings, vertex k · segments + s at angle 2 pi s / segments;
// outward normals, two boundary loops.
CObjTriMesh MakeTube(float radius, float length, int rings, int segments);
// Closed torus about the z axis: tube centre circle of radius `major`, tube
// radius `minor`; `around` segments along the big circle and `tube` around
// the tube (around · tube vertices, 2 · around · tube triangles), outward,
// genus 1. Vertex i · tube + j lies at angle 2 pi i / around about z and
// 2 pi j / tube about the tube.
CObjTriMesh MakeTorus(int around, int tube, float major = 2.0f, float minor = 0.5f);

// MakeGrid(nx, ny) scaled by `spacing` with z = amplitude · sin(x / 3) ·
// cos(y / 4) (x, y in grid units): a smooth open sheet curved both ways,
// boundary included.
CObjTriMesh MakeWavyGrid(int nx, int ny, float spacing, float amplitude);

// Two parallel open sheets `gap` apart: the top one is MakeGrid(n, n) lifted
// to z = gap, facing +z (vertices 0 .. (n + 1)² - 1 as in MakeGrid); below it
// at z = 0, facing -z, a sheet of inner x inner unit squares centred under
// it, from ((n - inner) / 2, (n - inner) / 2). With n - inner odd the lower
// sheet's vertices lie half a square off the upper one's.
CObjTriMesh MakeThinPlate(int n, int inner, float gap);

// Vertex colours for the path finders' colour cost: every vertex white
// (0xFFFFFF) except those `dark` selects, which get 0x202020; sets the mesh's
// vertex-colour flag.
void PaintDarkVertices(CObjTriMesh& mesh, const std::function<bool(const CORVAPt&)>& dark);

// Regular grid of n x n squares of side size / n in z = 0, centred on the
// origin, two triangles each (the diagonals of MakeGrid); vertex (i, j) has
// index j · (n + 1) + i and lies at (-size / 2 + i · size / n, ...).
CObjTriMesh MakeSquareGrid(int n, float size);

// MakeHemisphere(rings, segments, radius), white, with its latitude ring
// `ring` (1 .. rings / 2 - 1 above the rim; height radius · sin(pi · ring /
// rings)) painted dark: a dark line around the dome.
CObjTriMesh MakeDomeWithDarkRing(int rings, int segments, float radius, int ring);

// The mesh without the triangles `drop` selects (by index) and the vertices
// only they used; the other vertices and triangles keep their order, normals
// and box recomputed.
CObjTriMesh WithoutTriangles(const CObjTriMesh& mesh, const std::function<bool(int triangle)>& drop);
// The same for a list of triangle indices (in any order, repeats allowed).
CObjTriMesh WithoutTriangles(const CObjTriMesh& mesh, const std::vector<int>& triangles);

// MakeGrid(nx, ny) without the cells (i, j) for x0 <= i < x0 + w and
// y0 <= j < y0 + h: a flat square hole of 2 (w + h) border points inside the
// rim of 2 (nx + ny) points.
CObjTriMesh MakeGridWithHole(int nx, int ny, int x0, int y0, int w, int h);

// MakeGrid(nx, ny) without two blocks of size x size cells, the first from
// cell (x0, y0), the second from (x0 + size, y0 + size): they touch only at
// the vertex (x0 + size, y0 + size), through which their border passes twice
// (a bow-tie vertex of the mesh).
CObjTriMesh MakeGridWithTouchingHoles(int nx, int ny, int x0, int y0, int size);

// MakeSphere(rings, 500, radius) (rings even) with four holes that touch
// neither each other nor the poles' neighbours: one triangle (3 border
// points) and one quad cell (4) at the equator, a block of 8 bands x 7
// segments (30) from band rings · 170 / 250 (about 32 degrees north), and the
// south cap below ring `capRing` (500). The defaults give a cap of 36
// degrees with cells about twice as high as wide at its rim; rings 120 and
// capRing 10 a cap of 15 degrees with cells 8 times as high as wide.
CObjTriMesh MakeSphereWithHoles(float radius = 1.0f, int rings = 250, int capRing = 50);

// A copy of the mesh with every vertex moved `distance` along its vertex
// normal (same triangles, same orientation), normals and box recomputed: an
// offset skin for stitching. The mesh's vertex normals must be current.
CObjTriMesh MakeOffsetCopy(const CObjTriMesh& mesh, float distance);

// MakeTube(radius, length, rings, segments) widened towards its top: circle k
// has radius radius · (1 + k / rings), so the top loop (z = length) spans
// four times the x-y box area of the bottom loop. Outward normals, two
// boundary loops of `segments` points.
CObjTriMesh MakeFlaredTube(float radius, float length, int rings, int segments);

// MakeGrid(nx, ny), lifted to z = 0.2 sin(x / 2), cut along the wavy line
// y = ny / 2 + 0.17 + amplitude sin(0.9 x + 0.3) and kept below it: cells the
// line crosses are cut where it meets their edges (points shared between
// neighbours), so the cut border has short edges and thin triangles wherever
// the line passes close to a grid vertex. The line never runs through a
// vertex. Orientation as MakeGrid (normals towards +z).
CObjTriMesh MakeGridCutAlongWave(int nx, int ny, float amplitude);

// Closed surface of the box spanned by the first and last entries of xs, ys
// and zs (ascending), each face a grid of quads along the given coordinates
// of its two axes, two triangles per quad, outward oriented; points shared
// between faces once. A curve that runs along grid lines of two such boxes
// is already an edge chain of both, as a cut along it would leave it.
CObjTriMesh MakeGridBox(const std::vector<float>& xs, const std::vector<float>& ys, const std::vector<float>& zs);

// Closed axis-aligned box [x0, x1] x [y0, y1] x [z0, z1], triangulated as
// MakeCube (8 vertices, 12 triangles; the top face's diagonal runs from
// (x0, y0) to (x1, y1)).
CObjTriMesh MakeBox(float x0, float y0, float z0, float x1, float y1, float z1);

// Closed octahedron about (cx, cy, cz) with its six corners at distance r
// along the axes: the four of the middle lie in the plane z = cz.
CObjTriMesh MakeOctahedron(float cx, float cy, float cz, float r);

// Closed tetrahedron of the four corners, oriented outwards whatever their
// order; throws std::invalid_argument when the corners lie in one plane.
CObjTriMesh MakeTetrahedronOf(const std::array<std::array<float, 3>, 4>& corners);

// A mesh of the given corners and triangles (corner indices in that order),
// normals and box computed.
CObjTriMesh MakeMeshOf(const std::vector<std::array<float, 3>>& points,
                       const std::vector<std::array<int, 3>>& triangles);

// The mesh scaled about the origin, then moved; normals and box recomputed.
CObjTriMesh Transformed(CObjTriMesh mesh, float scale, float dx, float dy, float dz);

// ---- concave-area removal fixtures ----
// MakeHemisphere(rings, segments, radius) with a dip around its pole: within
// the horizontal distance dipRadius of the z axis every vertex is pulled
// towards the centre by depth·(1 + cos(π·ρ / dipRadius)) / 2 (ρ its distance
// from the axis), so the dip is smooth and deepest (depth) at the pole.
CObjTriMesh MakeDomeWithDip(int rings, int segments, float radius, float dipRadius, float depth);

// Flat disc in z = 0 about the origin, facing +z: the centre vertex 0 and
// `rings` rings of `segments` vertices (ring r at radius r / rings of
// `radius`, vertex s at angle 2π s / segments); its one border is the outer
// ring, counter-clockwise seen from above. 1 + rings · segments vertices,
// (2 · rings - 1) · segments triangles.
CObjTriMesh MakeDisc(int rings, int segments, float radius);

}   // namespace orvena::test
