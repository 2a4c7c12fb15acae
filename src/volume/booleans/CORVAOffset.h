#pragma once
// Offset surface of a triangle mesh (lengths in millimetres): the zero level
// of signed distance to the source minus the local offset, sampled lazily at
// the nodes of a sparse grid (CMCGrid) and triangulated cube by cube by the
// classic marching-cubes table (CMarchingCubes33). The computation starts from
// one seed cube and grows over the cube faces that the surface crosses, so
// time and memory follow the area of the offset surface, and only the part of
// the surface connected to the seed cube is produced.
//
// The offset is one value per source vertex (a constant is a vector filled
// with it) or, in sample mode, 105 float32 per source triangle: 15 records of
// position, unit direction and offset in 5 rows of 5, 4, 3, 2 and 1 samples
// at barycentric steps of 1/4 (record 0 at the first corner, 4 at the second,
// 14 at the third). Positive offsets move the surface where the triangle
// normals point. Node values are never 0: they are pushed to at least
// ±0.005 × cell size, an exact 0 counting as positive.
//
// Output vertices carry the cube edge (0-11) they were made on as their tag;
// the source's border vertices get the tag 4.
//
// After the offset, CutAndCollapse trims the surface of an open source back at
// its border loop(s) and collapses the short marching-cubes edges. It reads
// the source, output, offsets, largest offset, cell size and progress end that
// the preceding offset left in the object.
//
// Created on the stack for one operation (or as one slab of
// CORVAOffsetParallel). One thread at a time; several objects may run in
// parallel on one read-only source whose mesh grid and adjacency exist.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/grids/CORVAMeshGrid.h"

class CMCGrid;
struct CMCGridCell;
class CMarchingCubes33;
class CObjPtCloud;
class CObjTriMesh;
class COffsetDlg;

// c0 + (c1 - c0) · u + (c2 - c0) · v.
float InterpolateBarycentric(float u, float v, float c0, float c1, float c2);

class CORVAOffset : public CORVABase {
public:
    // Floats per source triangle in sample mode: 15 records of 7.
    static constexpr int SampleRecordSize = 7;
    static constexpr int SamplesPerTriangle = 15;
    static constexpr int SampleFloatsPerTriangle = SampleRecordSize * SamplesPerTriangle;
    // Tag of a source vertex on the border.
    static constexpr int BorderVertexTag = 4;

    CORVAOffset();
    // Takes over the offsets reference, largest offset, cell size, both
    // estimates, progress end, the shared counter and the sample-mode flag; the
    // copy has no grid, no meshes, an empty map and is not quiet.
    CORVAOffset(const CORVAOffset& other);
    CORVAOffset& operator=(const CORVAOffset&) = delete;
    ~CORVAOffset() override;

    // ---- the offset ------------------------------------------------------------------

    // Appends the offset surface of `source` to `output`. `offsets` holds one
    // value per source vertex or 105 per source triangle (sample mode); any
    // other length is refused. `tiltAngle` (radians, 0 or less: none) and
    // clip = 1 (cut back at the border and collapse, CutAndCollapse) apply
    // after marching. 0; -1 for a source without triangles, a wrong offsets
    // length, no seed cube, or a failed cut. Throws CCancelException when
    // Escape is pressed (not when quiet). The source's mesh grid and adjacency
    // are built and its border vertices tagged 4.
    int OffsetMesh(CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& offsets,
                   float tiltAngle, float progressEnd, uint8_t clip);

    // The slab worker of CORVAOffsetParallel: grows the field of the grid
    // with origin and node counts given, without triangulating. The source's
    // mesh grid (3 × average edge length) and adjacency must exist. 0 or -1;
    // may throw CCancelException.
    int ComputeSlab(CObjTriMesh& source, const CORVAPoint& origin, int32_t nx, int32_t ny, int32_t nz, float cellSize,
                    const std::vector<float>& offsets, float largestOffset, int32_t estimatedTotal,
                    int32_t* sharedCellCounter, bool quiet, const std::vector<int32_t>* seeds = nullptr);
    // Grows the field from the queued cells `seeds` (already in state 1; an
    // empty list fails) or, without a list, from a seed cube of its own; done
    // cubes get state 2 but are not triangulated. 0 or -1; may throw.
    int GrowFromSeeds(float cellSize, const std::vector<int32_t>* seeds = nullptr);

    // ---- steps of the offset ----------------------------------------------------------

    // Finds a seed cube and grows and triangulates from it. 0, or -1 when no
    // seed cube exists.
    int MarchFromSeeds(float cellSize);
    // The three middle rows, then up to 30 random rows along x; the first
    // crossed cube is queued. 0, or -1 after 33 rows without one.
    int FindSeedCube(std::vector<int32_t>& queue);
    // The cube's cell position, its state set to 1, when a face of the cube is
    // crossed and the cube is new; else -1.
    int32_t TestSeedCube(int32_t i, int32_t j, int32_t k);
    bool CubeHasCrossingFace(int32_t i, int32_t j, int32_t k);
    // Values of the cube's 8 corners (0 where invalid), creating their cells;
    // returns the number of valid corners.
    int GetCornerValues(int32_t i, int32_t j, int32_t k, bool valid[8], float values[8]);
    // The 8 stored corner values; -1 when a corner has no cell.
    int GetStoredCornerValues(int32_t i, int32_t j, int32_t k, float values[8]);
    // All four valid, signs differ, and the jump between the smallest value
    // >= 0 and the largest < 0 at most sqrt(3) × cell size + largest offset.
    bool FaceHasCrossing(const float values[4], const bool valid[4]) const;
    // The node's cell, computing its value when new; null for an invalid node
    // (outside the grid or too far from the source), which gets no cell.
    CMCGridCell* FindOrAddNode(int32_t i, int32_t j, int32_t k);
    // Field value at a point, per-vertex form: 0, or -1 when no source
    // triangle is near.
    int EvaluateAtPoint(const CORVAPoint& p, float& value);
    // The same in sample mode.
    int EvaluateSamples(const CORVAPoint& p, float& value);
    // Either of the two (samples: sample mode).
    int EvaluateNode(const CORVAPoint& p, bool samples, float& value);
    // The field value at point from its foot (s, t) on the source triangle
    // tri at the signed distance given.
    float ValueAtFoot(const float* point, const CORVAMeshTri& tri, float s, float t, float distance,
                      bool samples) const;
    // Appends the cube's triangles to the output, sharing edge vertices with
    // the neighbours through the grid; the number of triangles appended.
    int AddCubeToMesh(int32_t i, int32_t j, int32_t k, const std::vector<CORVAPt>& points,
                      const std::vector<CORVAMeshTri>& triangles);
    int32_t AddCubeVertex(int32_t i, int32_t j, int32_t k, const CORVAPt& point);
    void MarkBorderVertices();
    void ReserveOutput();
    void SetProgressFraction(float fraction);
    void ReportTriangleProgress();
    void ReportSharedProgress();
    void DeleteGrid();
    // Kinds 1-3: the triangle's edge 0-2 has no neighbour; 4-6: its vertex
    // 0-2 carries tag 4.
    bool IsBorderElement(const CORVAMeshTri& triangle, int kind) const;

    // ---- cut back and collapse (CORVAOffset_Clip.cpp) --------------------------------

    // Collapses edges shorter than half a cell, smooths, cuts the offset
    // surface back at the source's boundary loop (singleLoop = 1) or between
    // its two largest loops, and collapses the border again. `output` null:
    // the member output. A closed source is no error. 0 (the output with its
    // bounding box, adjacency and normals current, no crease normals) or -1;
    // may throw CCancelException. With a stop flag (SetStop) found set
    // between its steps it ends there: -1, the output not to be used.
    int CutAndCollapse(float tiltAngle, CObjTriMesh* output, uint8_t singleLoop);
    // Why the last CutAndCollapse failed, for the log (the step that refused
    // and, for the clip, how many border points found a foot on the offset
    // surface); empty after a success.
    const std::string& GetCutFailure() const { return m_sCutFailure; }
    // surfaceFinished: the offset surface comes with its box, tables and
    // normals current and no grid, as FinishMesh would leave it.
    int ClipAtBoundary(CObjTriMesh& source, CObjTriMesh& offsetSurface, float cellSize, CObjTriMesh& result,
                       CObjPtCloud& loop, float tiltAngle, bool surfaceFinished = false);
    int ClipBetweenBoundaries(CObjTriMesh& source, CObjTriMesh& offsetSurface, float cellSize, CObjTriMesh& result,
                              std::vector<CObjPtCloud*>& loops, float tiltAngle);
    // Loop points tagged with source vertex indices; 0, or -1 with at most one
    // foot point. surfaceFinished: since the offset surface's points last
    // moved, the caller has brought its bounding box, tables and normals up to
    // date and dropped or rebuilt its grid.
    int FindFootPoints(CObjPtCloud& loop, CObjTriMesh& offsetSurface, CObjPtCloud& footPoints,
                       bool surfaceFinished = false);
    static void LimitNormalTilt(CObjPtCloud& polyline, float angle);
    // Forward to CORVAOffsetLoops.
    static int ResampleClosedPolylineLoop(CObjPtCloud& polyline, float spacing);
    static int GetMeshBoundaryLoop(CObjTriMesh& mesh, CObjPtCloud& loop);
    static int GetBoundaryLoopsLargestFirst(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& loops);
    static float GetXYBoxArea(const CObjPtCloud& cloud);
    static void SortBoundaryPoints(CObjPtCloud& points, CObjPtCloud& polyline);

    // ---- the offset command (CORVAOffset_Command.cpp) -------------------------------------

    // The interactive offset on the serial offset: the offset surface of
    // `source` (every vertex `offset` mm, limited by the boundary meshes),
    // stitched to the source by connection type `type` (0 "None" leaves it
    // unstitched, 1 "Straight", 2 "Crown Reinforced", 3 "Inlay Reinforced")
    // with the reinforcement value, added to the document in the undo step
    // "Offset"; keepSource 1 keeps the source beside it. Failures are shown
    // as "Offsetting failed" or "Stitching failed" and leave the document as
    // it was; Escape ends it without a message.
    void OffsetObject(CObjTriMesh* source, float offset, float cellSize, float reinforcement, int type, int keepSource,
                      const std::vector<CObjTriMesh*>& boundaries);
    // Shortens each offset (keeping its sign) to the free distance along the
    // vertex normal (reversed for a negative offset) to the boundary meshes.
    static void LimitOffsetsByBoundaries(CObjTriMesh& source, const std::vector<CObjTriMesh*>& boundaries,
                                         std::vector<float>& offsets);
    // Opens the offset tool (COffsetDlg) on the source: offset 0.35 mm, the
    // source's average edge length as resolution, the document's other
    // meshes as candidate boundaries. Returns the tool, or null without a
    // source.
    COffsetDlg* OpenOffsetDialog(CObjTriMesh* source);

    // ---- state --------------------------------------------------------------------------

    void SetQuiet(bool quiet) { m_bQuiet = quiet; }
    bool IsQuiet() const { return m_bQuiet; }
    // A flag another thread may set when it no longer needs the cut surface
    // (null: none), looked at between the cut's steps.
    void SetStop(const std::atomic<bool>* stop) { m_pStop = stop; }
    // On: a border point whose ray along its loop normal finds no foot on
    // the offset surface tries the ray along its source vertex's own normal
    // (FindFootPoints). Off (the default): such a point gives no foot.
    void SetFeetAlongVertexNormals(bool on) { m_bFeetAlongVertexNormals = on; }
    bool IsFeetAlongVertexNormals() const { return m_bFeetAlongVertexNormals; }
    // The collapse after the cut moves no border vertex so that a triangle
    // of its fan turns by more than `radians` (as
    // CORVACollapseEdge::LimitBorderMoveTurn); 0 or less: no limit (the
    // default).
    void LimitBorderCollapseTurn(float radians) { m_fBorderCollapseTurn = radians; }
    bool IsSampleMode() const { return m_bSampleMode; }
    float GetLargestOffset() const { return m_fLargestOffset; }
    float GetCellSize() const { return m_fCellSize; }
    CMCGrid* GetGrid() const { return m_pGrid.get(); }
    CObjTriMesh* GetSourceMesh() const { return m_pSourceMesh; }
    CObjTriMesh* GetOutputMesh() const { return m_pOutputMesh; }

private:
    friend class CORVAOffsetParallel;

    // The sample-mode flag for this offsets length: 0, or -1 when the length
    // is neither the vertex count nor 105 × the triangle count.
    int SetSampleMode(const CObjTriMesh& source, const std::vector<float>& offsets);
    static float ComputeLargestOffset(const std::vector<float>& offsets, bool sampleMode);
    // Progress in per mille unless quiet; throws CCancelException on Escape.
    void SetProgress(int permille);
    // The source's mesh grid (3 × average edge length) and adjacency, built
    // when missing.
    void PrepareSource(CObjTriMesh& source);
    // World position of node (i, j, k) of the current grid. Slabs of one
    // parallel offset place their nodes from the common grid's first node
    // plane and their column there, so that a node has the same position and
    // value whichever slab or merged grid computes it.
    void GetNodePosition(int32_t i, int32_t j, int32_t k, float* p) const;
    void SetNodeFrame(const CORVAPoint& origin, int32_t columnOffset);
    // Value pushed away from 0 (at least 0.005 × cell size), an exact 0
    // counting as positive.
    float PushFromZero(float value) const;
    // FaceHasCrossing for face 0-5 of a cube from its corner values.
    bool CubeFaceCrossed(int face, const bool valid[8], const float values[8]) const;
    // Reads the corner values of the cube of cell `index` (its node into i,
    // j, k) and queues the new cubes across its crossed faces; the number of
    // valid corners.
    int QueueCrossedNeighbours(int32_t index, std::vector<int32_t>& queue, int32_t& i, int32_t& j, int32_t& k,
                               bool valid[8], float values[8]);
    // The failure text of CutAndCollapse after FindFootPoints refused, and
    // after a cut along the foot points failed (`when`: which try or border).
    void DescribeFootFailure();
    void DescribeCutFailure(const char* when);
    // A node (or the cube whose smallest corner it is) of the current grid.
    struct GridNode {
        int32_t i, j, k;
    };
    // Triangulates the cubes in the order given, each from its stored corner
    // values (a cube with a corner missing is passed over), into the output,
    // sharing edge vertices through the grid: the same vertices and
    // triangles in the same order as one AddCubeToMesh after another, made
    // by up to `threads` threads. Adds no cell. Returns the number of cubes
    // triangulated; throws std::bad_alloc when memory runs out.
    int TriangulateStoredCubes(const std::vector<GridNode>& cubes, int threads);
    // Triangulates the cube of node (i, j, k) from its values into the output.
    void TriangulateNode(CMarchingCubes33& cubes, int32_t i, int32_t j, int32_t k, const float values[8],
                         std::vector<CORVAPt>& points, std::vector<CORVAMeshTri>& triangles);

    std::unique_ptr<CMCGrid> m_pGrid;
    std::vector<int32_t> m_vVertexMap;
    CObjTriMesh* m_pSourceMesh = nullptr;
    CObjTriMesh* m_pOutputMesh = nullptr;
    const std::vector<float>* m_pOffsets = nullptr;
    float m_fLargestOffset = 0.0f;
    float m_fCellSize = 0.0f;
    int32_t m_nEstimatedTriangles = 0;
    float m_fProgressEnd = 0.0f;
    int32_t m_nEstimatedTotal = 0;
    int32_t* m_pSharedCellCounter = nullptr;
    bool m_bQuiet = false;
    bool m_bSampleMode = false;
    bool m_bFeetAlongVertexNormals = false;
    float m_fBorderCollapseTurn = 0.0f;
    const std::atomic<bool>* m_pStop = nullptr;

    CORVAMeshGrid* m_pMeshGrid = nullptr;
    // The source triangle nearest to the node evaluated last (-1: none yet):
    // the next node's search starts from it (nodes are evaluated next to
    // each other; the value does not depend on it).
    int32_t m_nNearestHint = -1;
    // The equally near triangles of the last node's search; kept with the
    // hint, since one thread evaluates an offset's nodes.
    std::vector<CORVAMeshGrid::NearestFoot> m_vTiedFeet;
    double m_dNodeOrigin[3] = {};
    int32_t m_nColumnOffset = 0;
    // Set by the parallel offset before ComputeSlab; otherwise the slab's own
    // origin places its nodes.
    bool m_bNodeFrameSet = false;
    // Set by the failing step of CutAndCollapse; the loop and foot-point
    // counts of the last FindFootPoints.
    std::string m_sCutFailure;
    int m_nLastLoopPoints = 0;
    int m_nLastFootPoints = 0;
};
