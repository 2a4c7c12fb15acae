#pragma once
// The offset surface of CORVAOffset computed in parallel: the grid is cut
// along x into slabs of about equal expected work, one per processor; each
// slab grows its own part of the field (one CORVAOffset per slab, grown by
// one OpenMP thread, as many threads as the setting allows, up to one per
// slab), the slab grids are merged, the growth goes on across the seams
// and all done cubes are triangulated in one pass, so the surface does not
// depend on the slab count. The result can be cut back at the source's border
// and collapsed (CORVAOffset::CutAndCollapse).
//
// Created on the stack for one operation; call from the user-interface thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

struct CMCGridCell;
class CObjTriMesh;
class CORVAOffset;

class CORVAOffsetParallel : public CORVABase {
public:
    CORVAOffsetParallel();
    ~CORVAOffsetParallel() override;

    // Appends the offset surface of `source` to `output`. `offsets`: one value
    // per source vertex or 105 per source triangle (sample mode; any other
    // length is refused). `tiltAngle` radians (0 or less: none); singleLoop 1
    // cuts at the source's one boundary loop, 0 between its two largest; clip
    // 1 cuts and collapses. 0; -1 on failure; -2 when the user pressed Escape;
    // Stopped when the stop flag (SetStop) was found set.
    // On 0 the output's box, adjacency and normals are current (the bits
    // ComputeBoundingBox and UpdateNormals(false) would give): callers need
    // not make them again.
    int OffsetMesh(CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& offsets,
                   float tiltAngle, float progressEnd, uint8_t singleLoop, uint8_t clip);

    // Makes the search over `source` that OffsetMesh reads (its grid with the
    // nearest-triangle tables, and its adjacency) ahead of the call, which
    // then finds it made: for a caller with other work on the source to run
    // beside it. The source must not change in between.
    static void PrepareSourceSearch(CObjTriMesh& source);

    // Cuts the node columns 0 .. nx-1 into at most `wantedCount` slabs of
    // about equal estimated crossed cubes; consecutive slabs share one node
    // plane.
    void SplitIntoSlabs(CObjTriMesh& source, const std::vector<float>& offsets, float x0, int32_t nx, float cellSize,
                        int32_t wantedCount, std::vector<float>& slabStarts, std::vector<int32_t>& slabCounts,
                        int32_t& estimatedTotal);
    // Merges the slab grids, grows across the seams and triangulates every
    // done cube into `output`. 0, or -1 on a failed growth.
    int MergePartialGrids(std::vector<CORVAOffset>& slabs, CObjTriMesh& output);

    // The cells (i, j + a, k + b), a, b in {0, 1}; false when one is missing.
    static bool GetXFaceCells(CORVAOffset& offset, int32_t i, int32_t j, int32_t k, CMCGridCell* cells[4]);
    // Deletes the triangles around at most n vertices at x >= x0, z <= -1 made
    // on an edge of a cube's +x face (tags 1, 5, 9, 10).
    static void RemoveSeamTriangles(CObjTriMesh& mesh, float x0, int32_t n);

    // The interactive offset (see CORVAOffset::OffsetObject) on the parallel
    // offset: status "Calculating offset..." and the view's wait cursor while
    // it runs; only a plain failure (-1) of the offset or the stitching is
    // shown; the result of a source drawn in mode 12 is drawn shaded unless
    // the type is 0.
    void OffsetObject(CObjTriMesh* source, float offset, float cellSize, float reinforcement, int type, int keepSource,
                      const std::vector<CObjTriMesh*>& boundaries);
    // As CORVAOffset::LimitOffsetsByBoundaries.
    static void LimitOffsetsByBoundaries(CObjTriMesh& source, const std::vector<CObjTriMesh*>& boundaries,
                                         std::vector<float>& offsets);

    void SetQuiet(bool quiet) { m_bQuiet = quiet; }
    bool IsQuiet() const { return m_bQuiet; }
    bool IsSampleMode() const { return m_bSampleMode; }
    // As CORVAOffset::SetFeetAlongVertexNormals, for the cut at the border.
    void SetFeetAlongVertexNormals(bool on) { m_bFeetAlongVertexNormals = on; }
    // As CORVAOffset::LimitBorderCollapseTurn, for the collapse after the cut.
    void LimitBorderCollapseTurn(float radians) { m_fBorderCollapseTurn = radians; }
    // Slabs wanted: 0 (the default) one per processor.
    void SetSlabCount(int count) { m_nSlabCount = count; }
    // A flag another thread may set when it no longer needs the surface
    // (null: none). OffsetMesh looks at it before each slab, before the
    // merge, before the cut and between the cut's steps, and once it finds
    // it set ends there with Stopped: the output then holds no surface (it
    // is cleared when the merge had written to it).
    void SetStop(const std::atomic<bool>* stop) { m_pStop = stop; }
    static constexpr int Stopped = -3;

private:
    bool m_bQuiet = false;
    bool m_bSampleMode = false;
    bool m_bFeetAlongVertexNormals = false;
    float m_fBorderCollapseTurn = 0.0f;
    int m_nSlabCount = 0;
    const std::atomic<bool>* m_pStop = nullptr;
};
