#pragma once
// The indexed triangle mesh: scanned models, blocked-out models, work models,
// trays and every cut or smoothed result.
//
// The point and triangle vectors are public data: algorithms append, resize,
// move vertices and set tags directly, and then call the operations below that
// restore what they need (normals, bounding box, adjacency, grid). The mesh
// enforces no invariant of its own; every operation says which derived data it
// rebuilds or drops. Operations index without range checks: an index outside
// the point vector is the caller's error. Positions are in millimetres.
//
// Derived data and what drops it:
// - average / minimum edge length (-1 = not computed): Clear, AppendMesh,
//   PurgeDeletedTriangles, RemoveUnusedVertices;
// - adjacency (m_pMeshEdges) and grid (m_pMeshGrid): deleted by Clear,
//   AppendMesh, SwapGeometry, the cleaning operations (the grid also by
//   Transform and TransformInverse, which move the reduced copy along and
//   invalidate the centre); stale after direct
//   edits, which must call DeleteMeshEdges / DeleteMeshGrid themselves;
// - crease normals: invalid after Clear, AppendMesh, SwapGeometry,
//   DeleteMeshEdges and the cleaning operations;
// - centre (object base): invalid after Clear, assignment, AppendMesh,
//   PurgeDeletedTriangles, Transform, TransformInverse;
// - bounding box: recomputed by ComputeBoundingBox, Transform and the cleaning
//   operations, stale after AppendMesh, TransformInverse and direct edits.
//
// Not safe for concurrent use; normals and the adjacency build run OpenMP
// loops inside, each on as many threads as its size pays for (see
// MeshLoopThreads and objects/LoopGrain.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CORVAObject.h"

class CORVAMeshEdges;
class CORVAMeshGrid;
class CObjPtCloud;
class MeshDisplayListCache;

class CObjTriMesh : public CORVAObject {
public:
    // Below this many elements the loops without a grain of their own run
    // on one thread (MeshLoopThreads(count)).
    static constexpr int ParallelThreshold = 1000;
    // Object colour (red in bits 0-7): the light grey of CORVAPt::DefaultColour.
    static constexpr uint32_t DefaultObjectColour = 0x00C0D0D0u;

    CObjTriMesh();
    // Assignment, then the common attributes: id, kind, name, visibility,
    // display mode, tag and label texts, point size, status, colour, mosaic
    // index, draw flags, centre with validity, transparency, mosaic flag.
    CObjTriMesh(const CObjTriMesh& other);
    // Copies points, triangles, both cached edge lengths and CopyCommonData;
    // drops the target's adjacency, grid, reduced copy, crease normals and
    // centre. Name, status, colour, display mode, texture and vertex values are
    // not copied. Self-assignment does nothing.
    CObjTriMesh& operator=(const CObjTriMesh& other);
    ~CObjTriMesh() override;

    // ---- virtual operations of the object base --------------------------------

    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Mean of the vertices, accumulated as offsets from the box midpoint.
    void ComputeCenter() override;
    void SetDisplayMode(int mode) override;
    // p <- R·p + t, normals (vertex, triangle, crease) <- R·n, in double
    // precision; then ComputeBoundingBox. Centre, grid and edge lengths stay.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy to the document (source kept), status "Copied"; returns 0.
    int Duplicate() override;
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    // Generation 2 record (28-byte vertices without colour); appends. False,
    // with the mesh as before the call, for a short or corrupt record.
    bool Load(CORVAFile& file) override;
    // Generation 3 record; a failing write throws CORVAFileException.
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    // ---- life cycle --------------------------------------------------------------

    // Empties the vectors (capacity kept) and drops every derived structure;
    // bounding box, vertex values, texture and attributes stay.
    void Clear();
    // Clear, then release the storage of both vectors.
    void ClearAndFree();
    // Exchanges triangles, points, bounding boxes and edge lengths; drops both
    // meshes' adjacency, grid and crease normals.
    void SwapGeometry(CObjTriMesh& other);
    // As SwapGeometry, but the adjacency goes with the vectors it was built
    // for (its vertex lists point into them) instead of being dropped.
    void SwapGeometryWithAdjacency(CObjTriMesh& other);
    // Appends the other mesh's points and re-indexed triangles. Not for
    // appending a mesh to itself. The bounding box is not recomputed.
    CObjTriMesh& AppendMesh(const CObjTriMesh& other);
    void AddVertex(const CORVAPt& point);
    void ReserveTrianglesAndPoints(int nTriangles, int nPoints);
    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    int GetNumTriangles() const { return static_cast<int>(m_vTriangles.size()); }

    // ---- cached measures ------------------------------------------------------------

    // Sum of the three edge lengths of every triangle / (3 · count), summed in
    // single precision in triangle order; 1.0 for a mesh without triangles.
    void ComputeAverageEdgeLength();
    // ComputeAverageEdgeLength on this thread and, in the same pass, the box
    // of every point as ComputeBoundingBox finds it (before its widening of
    // flat sides) into `box` (min, max per axis; zeros without points); the
    // object's own box stays.
    void ComputeAverageEdgeLengthAndPointBox(float* box);
    float GetAverageEdgeLength();
    // Shortest edge of all triangles; without triangles the cache stays.
    void ComputeMinEdgeLength();
    float GetMinEdgeLength() const { return m_fMinEdgeLength; }

    // ---- normals ---------------------------------------------------------------------

    void ComputeTriangleNormals();
    // Unweighted normalised sum of the face normals at each vertex; reads the
    // stored triangle normals. A vertex of no triangle gets (0, 0, 0).
    void ComputeVertexNormals();
    // The same on the given number of threads (1 or less: one pass); the
    // result does not depend on it. For callers with their own thread rule.
    void ComputeVertexNormals(int threads);
    // The usual call after changing geometry: triangle then vertex normals,
    // and the crease normals when asked.
    void UpdateNormals(bool withCreases = false);
    // Triangle and vertex normals, the vertex sums read from the adjacency's
    // vertex lists, which must be current (built after the last change of
    // the triangles): the same bits as UpdateNormals(false) without building
    // vertex lists again. For readers that have just built the adjacency.
    void UpdateNormalsFromAdjacency();
    // Its second half: the vertex normals from the adjacency's vertex lists
    // and the triangle normals as they are.
    void ComputeVertexNormalsFromAdjacency();
    // All triangle normals, then the listed vertices' normals from the
    // adjacency (which must exist); empties the crease tables (still valid).
    void UpdateVertexNormals(const std::vector<int32_t>& vertices);
    // Normals of the listed triangles and of their corners from those
    // triangles only; empties the crease tables (still valid).
    void UpdateNormalsOfTriangles(const std::vector<int32_t>& triangles);
    void ComputeNormalOfPoints(const CORVAPt& p0, const CORVAPt& p1, const CORVAPt& p2, float* normal) const;
    // The triangle's normal from its corners; the stored normal is unchanged.
    void ComputeTriangleNormalAt(int triangle, float* normal) const;
    // Centroid into out (three floats); returns its x.
    float GetTriangleCenter(int triangle, float* out) const;
    // Per-corner normals where the faces around a vertex differ by more than
    // 30°, so that smooth shading keeps sharp edges (builds the adjacency when
    // missing). Does nothing while bit 4 of the draw flags is set. Smooth
    // drawing builds them at the first draw, or for a mesh of more than
    // 65536 triangles in the views' idle work after its first frame.
    void ComputeCreaseNormals();

    // ---- drawing (CObjTriMesh_Draw.cpp) ---------------------------------------------------
    // Draw flags are read as the colour mode: 1/5 violet and 2/6 pink marks
    // for negative tags, 7 highlight, 8 heat, 16 tag ramp, 32 value ramp;
    // the bit of value 4 (set in 4 to 7) stops the crease-normal build.

    // Smooth-shaded triangles; a corner whose tag has every bit of mask set
    // gets markedRgb, the others unmarkedRgb (0..1). Lighting on during the draw.
    void DrawWithMarkColours(int mask, const float* unmarkedRgb, const float* markedRgb);
    // Smooth-shaded triangles in the object colour (or, with useValues, the
    // ramp colour of the vertex values); corners whose tag has every bit of
    // mask set get 0.1 more red and green. The caller enables colour material.
    void DrawHighlightingMarks(int mask, bool useValues);
    // Colours (r, g, b in 0..1) of the colour modes for one vertex.
    void SetTagColour(const CORVAPt& point, float* rgb) const;
    void ComputeRampColour(const CORVAPt& point, float value, float* rgb) const;
    void SetHeatColour(const CORVAPt& point, float* rgb) const;
    // Normal-pass geometry is kept in display lists per GL context; every
    // draw that has lists to replay compares a fingerprint of the points,
    // triangles, crease tables, vertex values and texture coordinates, so
    // direct edits of the vectors show at the next draw. A stream of up to
    // 65536 elements is compiled at its first draw and, after a change, once
    // it has been drawn unchanged twice. A longer one is never compiled while
    // drawing: it is drawn from vertex arrays (immediate mode where it has no
    // array form) and compiled in chunks by DoPendingDrawWork.
    void SetDisplayListCaching(bool enabled) { m_bDisplayListCaching = enabled; }
    bool GetDisplayListCaching() const { return m_bDisplayListCaching; }
    // Deletes the display lists this mesh holds in the current context.
    void ReleaseDisplayLists();
    // Work that a mesh of more than 65536 triangles leaves for after its
    // first frame, in the current GL context: the crease normals of smooth
    // shading (the first frames take the vertex normals) and the lists of
    // the streams the last draw drew. Called on the user-interface thread
    // with the view's context current, between paints.
    bool HasPendingDrawWork() const;
    // Does some of it, for about budgetSeconds (at least one step). Returns
    // true when what the mesh draws has changed (crease normals built), so
    // that the views draw again; compiled chunks draw the same pixels.
    bool DoPendingDrawWork(double budgetSeconds);

    // ---- derived structures ----------------------------------------------------------

    // The cached grid when its cell size is within 0.001 of the request, else
    // a new one. The bounding box must be current.
    CORVAMeshGrid* GetMeshGrid(float cellSize);
    CORVAMeshGrid* BuildMeshGrid(float cellSize);
    void DeleteMeshGrid();
    void EnsureMeshEdges();
    CORVAMeshEdges* RebuildMeshEdges();
    // RebuildMeshEdges and then ComputeVertexNormalsFromAdjacency (the
    // triangle normals must be current), the sums made in the adjacency's
    // own pass over the vertex lists: the same tables and bits.
    CORVAMeshEdges* RebuildMeshEdgesAndVertexNormals();
    // Also marks the crease normals invalid.
    void DeleteMeshEdges();
    CORVAMeshEdges* GetMeshEdges() const { return m_pMeshEdges.get(); }
    // The triangle across edge slot k of tri (adjacency must exist), null at a
    // border; outSlot gets the neighbour's slot of the shared edge, assuming
    // both triangles are oriented alike.
    CORVAMeshTri* GetEdgeNeighbour(const CORVAMeshTri* tri, int k, int& outSlot) const;
    int GetTriangleIndex(const CORVAMeshTri* tri) const { return static_cast<int>(tri - m_vTriangles.data()); }

    CObjTriMesh* GetReducedMesh() const { return m_pReducedMesh.get(); }
    // Rebuilds the reduced copy with CORVAMeshDecimation (toleranceMm, at
    // most 3 passes); without it when the reduction fails or is cancelled.
    void BuildReducedMesh(float toleranceMm);
    // Takes over a reduced drawing copy (the workspace reader's), or drops it.
    void SetReducedMesh(std::unique_ptr<CObjTriMesh> reduced) { m_pReducedMesh = std::move(reduced); }

    // ---- rigid transform ---------------------------------------------------------------

    // p <- Rᵀ·(p - t), normals <- Rᵀ·n; the bounding box is not recomputed.
    void TransformInverse(const CORVAQTrafo& trafo);
    void DropPoseCaches(const CORVAQTrafo& trafo, bool inverse);
    // R in CORVAMathCore's row-major form; inverse applies Rᵀ.
    void RotateCreaseNormals(const float* R, bool inverse);

    // ---- file records (CObjTriMesh_Records.cpp) -------------------------------------
    // Readers append; each returns false, leaving the mesh as it was, when the
    // record is short or corrupt (count beyond the file, negative count,
    // corner index outside the record's points).

    // Generation 3 record (32-byte vertices with colour), with edge lengths.
    bool ReadRecordWithAttributes(CORVAFile& file);
    // Generation 1 record (24-byte vertices, 24-byte triangles, no trailer).
    bool ReadRecord(CORVAFile& file);
    // N, M, x y z per vertex, i0 i1 i2 per triangle. Nothing is written when
    // the file cannot be created; false then (and on a failed write).
    bool SaveOIS(const std::string& path) const;
    // Replaces the mesh by an OIS file (vertices with the CORVAPt defaults,
    // triangles with tag 0), then builds the adjacency, the normals and the
    // bounding box. An empty path asks for the file ("Import OIS"). False,
    // with the mesh unchanged, when no file is chosen or it cannot be read
    // completely (short file, negative count, corner outside the vertices).
    bool LoadOIS(const std::string& path);
    // A generation 3 record alone in a file created (or emptied) for it;
    // false when the file cannot be opened or written.
    bool SaveToFile(const std::string& path);
    // Clear, then a generation 2 record (Load) from the file; false when the
    // file cannot be opened or the record is short or corrupt.
    bool LoadFromFile(const std::string& path);

    // ---- cleaning, extraction and queries (CObjTriMesh_Cleaning.cpp, _Queries.cpp) ----

    // Target: this mesh's triangles not tagged -1 and their vertices, in
    // order. With this mesh as target: PurgeDeletedTriangles.
    void CopyWithoutDeletedTriangles(CObjTriMesh& target);
    // Removes triangles tagged -1 (last moved into the gap) and, when any
    // was removed, the vertices no triangle uses (same scheme).
    void PurgeDeletedTriangles();
    // Drops unused vertices keeping the order of the rest; logs the counts.
    void RemoveUnusedVertices();
    // Welds vertices with exactly equal positions; vertex order becomes the
    // order of first use; triangle normals and tags become 0.
    void MergeDuplicateVertices();
    // The target becomes the mesh of the listed triangles (pointers into this
    // mesh's vector); new triangles' tags hold the source triangle indices.
    void ExtractSubMesh(const std::vector<CORVAMeshTri*>& triangles, CObjTriMesh& target);
    // As ExtractSubMesh; new vertex tags come from tagTable (one per source
    // vertex) and the source vertex tags are left holding the new indices.
    void ExtractSubMeshWithVertexMap(const std::vector<CORVAMeshTri*>& triangles, CObjTriMesh& target,
                                     const std::vector<int32_t>& tagTable);
    // Region of triangles around seed (tags 1 = may join, anything else a
    // barrier) whose corners come within radiusMm of the seed's centroid;
    // needs the adjacency. Returns the number of collected vertices.
    int CollectRegionAroundTriangle(CORVAMeshTri* seed, std::vector<CORVAPt*>& vertices,
                                    std::vector<CORVAMeshTri*>& triangles, float radiusMm);
    void CopyVerticesToCloud(CObjPtCloud& cloud) const;

    // Normalised sum of the normals of the triangles around the vertex (from
    // the adjacency, built when missing) into normal; (0, 0, 0) for a vertex
    // of no triangle.
    void ComputeVertexNormalAt(int vertex, float* normal);
    // Normalised sum of the normals of the listed vertices.
    void ComputeMeanNormalOfVertices(const std::vector<int32_t>& vertices, float* normal) const;
    // The vertex index of the triangle's corner nearest to the point; the
    // first corner wins ties.
    int FindNearestCorner(int triangle, const float* point) const;
    // Least-squares plane of the vertices within radiusMm of the point (through
    // the mesh grid); its unit normal goes to normal. -1 with fewer than 5
    // vertices within (normal untouched), else the fit's result (0 success).
    int FitPlaneInRadius(const float* point, float radiusMm, float* normal);
    // Normalised sum of the normals of the vertices within radiusMm of the
    // point (through the mesh grid); -1 when none lies within, else 0.
    int ComputeMeanNormalInRadius(const float* point, float radiusMm, float* normal);
    // Two edges as codes triangle * 3 + edge slot: finds a triangle holding
    // both (the first edge's triangle, the second's, or the triangle across
    // both), rewrites both codes to that triangle's slots and returns its
    // index; -1 (codes unchanged) when there is none. Needs the adjacency
    // for the last case (built when missing).
    int FindCommonTriangleOfEdges(int32_t& edge1, int32_t& edge2);

    // Exhaustive nearest triangle; regionCode may be null. With maxDist > 0 a
    // farther triangle gives null (u, v and distance still written).
    CORVAMeshTri* FindClosestTriangle(const float* point, float maxDist, float& u, float& v, float& distance,
                                      int* regionCode = nullptr);
    // Nearest triangle through the mesh grid (which must exist), foot point out.
    CORVAMeshTri* FindClosestPoint(const float* point, float maxDist, float* foot);
    // One cloud point per crossing of the line, ordered along D (tag =
    // triangle index, normal = its normal); needs the grid.
    void IntersectLine(const float* S, const float* D, CObjPtCloud& cloud);
    // IntersectLine for many lines along one axis: line k from
    // starts[3k .. 3k + 2] along the unit vector of `axis`; its points, as
    // IntersectLine gives them, at [first[k], first[k + 1]) of points. On
    // `threads` threads, the same on any number; needs the grid.
    void IntersectAxisLines(int axis, const float* starts, int64_t lines, int threads, std::vector<CORVAPt>& points,
                            std::vector<int64_t>& first);
    // As IntersectLine, crossings with line parameter >= 0 only.
    void IntersectRay(const float* S, const float* D, CObjPtCloud& cloud);
    // Nearer hit of the rays along D and -D through the grid; -1 and index
    // -1 when neither hits.
    float IntersectLineBothDirections(const float* S, const float* D, int& triangleIndex, float* hitPoint);
    // Drops grid crossings that repeat an earlier one across a shared edge or
    // at a shared corner; the three lists stay parallel.
    void RemoveDuplicateHits(std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& codes,
                             std::vector<float>& points) const;

    // ---- data ---------------------------------------------------------------------------

    // One crease normal of one corner: corner code and normal.
    class CVertexNrv {
    public:
        CVertexNrv() = default;
        CVertexNrv(int32_t corner, float x, float y, float z) : m_nCorner(corner), nx(x), ny(y), nz(z) {}
        virtual ~CVertexNrv() = default;
        CVertexNrv(const CVertexNrv&) = default;
        CVertexNrv& operator=(const CVertexNrv&) = default;

        int32_t m_nCorner = 0;   // triangle index × 3 + corner slot
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    };

    // Triangles with at least one crease corner, ascending.
    std::vector<int32_t> m_vCreaseTriangles;
    bool m_bCreaseNormalsValid = false;
    // Crease normals as x, y, z triples.
    std::vector<float> m_vCreaseNormals;
    // Three entries per listed triangle: triple number, or -1 for the vertex normal.
    std::vector<int32_t> m_vCreaseCorners;
    // One scalar per vertex while the tool that fills it keeps it so; drawn
    // in colour mode 32. The mesh never resizes it.
    std::vector<float> m_vVertexValues;
    // Decimated copy for the transparent pass; not in the document's list.
    std::unique_ptr<CObjTriMesh> m_pReducedMesh;
    std::vector<CORVAMeshTri> m_vTriangles;
    std::vector<CORVAPt> m_vPoints;
    float m_fAverageEdgeLength = -1.0f;   // mm; -1 = not computed
    float m_fMinEdgeLength = -1.0f;       // mm; -1 = not computed
    std::unique_ptr<CORVAMeshEdges> m_pMeshEdges;
    std::unique_ptr<CORVAMeshGrid> m_pMeshGrid;

    // Display lists of the normal pass, per GL context; see SetDisplayListCaching.
    struct DisplayListCacheDeleter {
        void operator()(MeshDisplayListCache* cache) const;
    };
    std::unique_ptr<MeshDisplayListCache, DisplayListCacheDeleter> m_pDisplayLists;
    bool m_bDisplayListCaching = true;

private:
    void DrawFlat();
    void DrawSmooth();
    // Every stride-th vertex as a point.
    void DrawPoints(int stride, bool cached);
    void DrawWireOverlay();
    void DrawTransparentTriangles();
    // Replays the display lists of stream `kind` for the current context and
    // draws what they do not hold (see SetDisplayListCaching).
    void DrawCached(int kind);
    // Smooth shading of a long mesh waits for its crease normals (see
    // HasPendingDrawWork).
    bool CreaseNormalsPending() const;

    // What every geometry-replacing operation drops.
    void DropDerivedTopology();
    // Shared body of the two extraction operations; keepSourceTags selects
    // ExtractSubMeshWithVertexMap's handling of the tags.
    void ExtractSubMeshImpl(const std::vector<CORVAMeshTri*>& triangles, CObjTriMesh& target,
                            const std::vector<int32_t>* tagTable);
    void CollectLineCrossings(const float* S, const float* D, CObjPtCloud& cloud, bool rayOnly);
    // The grid crossings of the line (S, D) as points ordered along D, the
    // duplicates across shared edges and corners dropped, appended to out;
    // crossings is scratch.
    void OrderLineCrossings(const float* S, const float* D, std::vector<CORVAMeshTri*>& triangles,
                            std::vector<int32_t>& codes, std::vector<float>& points, bool rayOnly,
                            std::vector<std::pair<float, CORVAPt>>& crossings, std::vector<CORVAPt>& out) const;
    // Reads a record of the given generation; appends only when complete.
    bool ReadMeshRecord(CORVAFile& file, int generation);
};
