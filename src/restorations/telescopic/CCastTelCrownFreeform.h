#pragma once
// Region freeforming of an anatomic crown, shared by the crown wizard's
// freeforming page and the stand-alone freeforming tool.
//
// The crown's vertex tags carry the regions of the library tooth: tag 0 the
// inner part, tag 1 its seam with the library part; the library part's
// vertices carry one bit per cusp (0x20 .. 0x400), the bits by which the
// hover recognises a part (0x800 .. 0x4000) and the bits by which the
// weights and the border take it (0x2 .. 0x10). A region value is -1 for
// nothing, 0 for the complete crown, a cusp bit, or a part value 2 .. 16 (the
// hover bit shifted right by 10).
//
// A drag fills a weighted list once (`CObjPtCloud`: each point a copy of a
// region vertex at the drag's start, its weight in the normal's x, the crown
// vertex index in its tag); every mouse move then places each listed vertex
// at its start position plus weight x drag vector, so the mouse back at the
// start puts the shape back. Every weight is at most 0.5.
//
// The snapshot helpers keep the freeforming history: a list of crown copies
// and the number of them up to the current one.
//
// Qt-free; user-interface thread only. The crown's grids are built here
// where the operations need them.

#include <cstdint>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CCastTelCrownFreeform {
public:
    // The three radio buttons of the region mode.
    enum class Mode { Cusps, Parts, Complete };

    static constexpr int32_t CuspBits[6] = {0x20, 0x40, 0x80, 0x100, 0x200, 0x400};
    static constexpr int32_t CuspMask = 0x7E0;
    static constexpr int32_t PartHoverBits[4] = {0x800, 0x1000, 0x2000, 0x4000};
    static constexpr int PartHoverShift = 10;
    static constexpr int32_t PartMask = 0x1E;
    static constexpr float MaxWeight = 0.5f;
    // Fall-off lengths (mm): to a cusp's border, to the reference cloud of
    // the complete crown, to a part's border.
    static constexpr float CuspBorderReach = 2.5f;
    static constexpr float CompleteReach = 5.0f;
    static constexpr float PartBorderReach = 4.0f;

    // S(t) = 3t^2 - 2t^3, t clamped to [0, 1] (NaN gives 0).
    static float SmoothStep(float t);

    // The region value of three corner tags in the mode: the single cusp bit
    // (or part value) all three hold, -1 for none or several; 0 in Complete.
    static int RegionOfTags(Mode mode, int32_t tag0, int32_t tag1, int32_t tag2);
    // The same for a triangle of the crown; -1 for an index outside it.
    static int RegionOfTriangle(const CObjTriMesh& crown, int triangle, Mode mode);
    // The hover: the ray through the crown's triangle grid (built at the
    // average edge length when missing). A hit gives the region of the hit
    // triangle and its point in `hitPoint`; no hit -1, hitPoint untouched.
    static int RegionAlongRay(CObjTriMesh& crown, Mode mode, const float origin[3], const float direction[3],
                              float hitPoint[3]);

    // The border vertices of the triangles whose three corners hold every bit
    // of region & mask, with their cloud grid (cell 3 x their average
    // distance, at least a quarter of the part border's fall-off length).
    // The first border point's normal holds the smallest and the largest
    // distance to hitPoint and half the square root of the region's area.
    // Empty when no triangle qualifies.
    static void CollectRegionBorder(const CObjTriMesh& crown, int region, int32_t mask, const float hitPoint[3],
                                    CObjPtCloud& border);
    // S(d / reach) with d the distance to the nearest cloud point within
    // reach; 1 when none is that near (or the cloud is empty). The cloud's
    // grid must be built (CollectRegionBorder, PrepareReferenceCloud).
    static float BorderWeight(const CORVAPt& point, const CObjPtCloud& cloud, float reach);
    // S(max(0, 1 - |point - hitPoint| / radius)); 0 for a radius of 0 or
    // less (a part without border), so that nothing moves.
    static float PartWeight(const CORVAPt& point, const float hitPoint[3], float radius);

    // Bounding box, average point distance and cloud grid (cell 3 x that
    // distance, at least a quarter of its fall-off length) of the complete
    // mode's reference cloud; nothing for an empty one. A grid the cloud
    // holds already at another cell size is replaced.
    static void PrepareReferenceCloud(CObjPtCloud& reference);

    // The weighted list of the region in the mode, in vertex order (emptied
    // first); `region` -1 leaves it empty. The reference cloud gets its grid
    // (PrepareReferenceCloud) when it has none.
    static void CollectRegionWeights(const CObjTriMesh& crown, Mode mode, int region, const float hitPoint[3],
                                     CObjPtCloud& reference, CObjPtCloud& weights);
    static void CollectCuspWeights(const CObjTriMesh& crown, int region, const float hitPoint[3], CObjPtCloud& weights);
    static void CollectCompleteWeights(const CObjTriMesh& crown, CObjPtCloud& reference, CObjPtCloud& weights);
    static void CollectPartWeights(const CObjTriMesh& crown, int region, const float hitPoint[3], CObjPtCloud& weights);

    // Every listed vertex at its start position + weight x shift; then the
    // normals (no creases), the triangle grid dropped and the centre stale.
    // Entries whose index is outside the crown are skipped.
    static void MoveRegion(CObjTriMesh& crown, const CObjPtCloud& weights, const float shift[3]);

    // ---- snapshots ----
    // The bounding box and the triangle grid at the average edge length, new.
    static void RebuildGrid(CObjTriMesh& crown);
    // Drops the snapshots after historyPos, appends a copy of the crown and
    // sets historyPos to the count.
    static void AppendSnapshot(std::vector<CObjTriMesh>& history, int& historyPos, const CObjTriMesh& crown);
    // One snapshot back (historyPos 2 or more) or forward (historyPos below
    // the count): the crown's points and triangles become the snapshot's, its
    // grid rebuilt; its name, status and looks stay. False, nothing changed,
    // when there is no step that way.
    static bool StepBack(const std::vector<CObjTriMesh>& history, int& historyPos, CObjTriMesh& crown);
    static bool StepForward(const std::vector<CObjTriMesh>& history, int& historyPos, CObjTriMesh& crown);
    static bool CanStepBack(const std::vector<CObjTriMesh>& history, int historyPos);
    static bool CanStepForward(const std::vector<CObjTriMesh>& history, int historyPos);
};
