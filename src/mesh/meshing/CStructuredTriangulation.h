#pragma once
// Slice-contour triangulation of a tooth stump above its preparation line.
// The preparation-line finder (SlicePrepLineFinder.h) cuts the stump's points
// into circular slices around an axis; every two neighbouring contours are
// joined by a strip of triangles from their prep-line points up to the top,
// and the top is closed by triangles to a pole on the axis. The result is a
// triangle cloud whose points are shared: each contour point gets one
// triangle-cloud point, made on first use and reused by every triangle there.
//
// After a correction of single prep-line entries (by the point-moving tool,
// which owns the triangulator from then on) TriangulateContours rebuilds only
// the strips beside the changed slices.
//
// A strip walks both contours from their prep-line points towards point 0,
// one triangle per step. It steps on the contour whose step gives the
// triangle with the shorter longest edge, on B at equal lengths, and never
// more than four times in a row on one contour while the other has points
// left.
//
// The contour clouds are the triangulator's own and never part of the
// document; the triangle cloud belongs to the document. User-interface thread
// only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPointCloud;
class CObjTriangCloud;
class CSTLDuplexPoint;
class CSTLDuplexTriangle;

class CStructuredTriangulation : public CORVABase {
public:
    // Slice counts the command accepts: fewer than three slices cannot go
    // round an axis (two would give every strip twice).
    static constexpr int MinSlices = 3;
    static constexpr int MaxSlices = 10000;
    // At most this many steps in a row on one contour.
    static constexpr int MaxRunLength = 4;
    static constexpr int DefaultSlices = 200;

    // The point-moving tool, opened with the triangulator (which it then owns
    // and deletes when it closes), the source cloud (null unless "Keep old
    // data" kept it, hidden, in the document) and the triangle cloud. It
    // reads prepLine and sliceClouds from the triangulator and calls
    // TriangulateContours after each correction. The triangle cloud belongs
    // to the document: the tool stops using it when it leaves the document.
    using PointToolOpener = std::function<void(std::unique_ptr<CStructuredTriangulation> triangulator,
                                               CObjPointCloud* sourceCloud, CObjTriangCloud& triangles)>;
    // Installs the opener (an empty one removes it) and returns the one
    // installed before.
    static PointToolOpener SetPointToolOpener(PointToolOpener opener);

    CStructuredTriangulation();
    ~CStructuredTriangulation() override;
    CStructuredTriangulation(const CStructuredTriangulation&) = delete;
    CStructuredTriangulation& operator=(const CStructuredTriangulation&) = delete;

    // "Mesh Slices" on the selection (exactly one indexed point cloud, else
    // nothing happens). Returns true when the triangulator went to the
    // point-moving tool, which owns it from then on; the caller, which made
    // it on the heap, then lets go of it without deleting it.
    bool OnMeshSlices(const std::vector<CORVAObject*>& selection);

    // Takes over the finder's result: one contour per slice (links cleared),
    // the prep-line entries (also the current ones), the axis (its direction
    // normalised). Fails with -1, changing nothing, unless there are at least
    // MinSlices contours, none empty, each with a prep-line entry inside it,
    // and a finite axis of non-zero direction, nor once the strips are built.
    int SetSlices(const std::vector<std::vector<std::array<float, 3>>>& slices, const std::vector<int32_t>& entries,
                  const float* axisPointIn, const float* axisDirectionIn);

    // The first triangulation of all strips into T (empty on entry), strip i
    // joining slice i to slice (i + 1) mod n; appends the pole last. 0, or
    // -1 (T untouched) when the entries do not fit the contours.
    int TriangulateSlices(CObjTriangCloud& T, const std::vector<int32_t>& L);
    // Rebuilds the strip beside every slice whose entry in L differs from
    // previousPrepLine; the rest of T stays as it is. 0, or -1 (T untouched)
    // when the entries do not fit the contours or no first triangulation
    // was made.
    int TriangulateContours(CObjTriangCloud& T, const std::vector<int32_t>& L);
    // One strip from (a, b) down to the stops (sa, sb) in A and B, one
    // triangle per step; with both stops 0 the top triangle to the pole.
    // Returns the number of triangles added.
    int TriangulateBand(CObjTriangCloud& T, int32_t sliceA, int32_t sliceB, int32_t a, int32_t b, int32_t sa,
                        int32_t sb, CSTLDuplexPoint* P);
    // Marks with index -1 and unlinks from their corners every triangle
    // joining slices i and j; the triangle-cloud points stay. Returns the
    // number of triangles marked.
    int RemoveBandTriangles(int32_t i, int32_t j);
    // The triangle (p1, p3, p2) appended to T with its unit normal and listed
    // at its three corners.
    CSTLDuplexTriangle* AddTriangle(CObjTriangCloud& T, CSTLDuplexPoint* p1, CSTLDuplexPoint* p2, CSTLDuplexPoint* p3);
    // The triangle-cloud point of point `index` of contour `slice`, made at
    // the contour point's position and appended to T when it has none yet.
    CSTLDuplexPoint* GetDuplexPoint(CObjTriangCloud& T, int32_t slice, int32_t index);

    // The foot on the axis of the average of every contour's point 0.
    void ComputePolePoint();
    // Whether the triangle has a corner made for slice i and one made for
    // slice j.
    bool TriangleJoinsSlices(const CSTLDuplexTriangle& triangle, int32_t i, int32_t j) const;
    // Removes the triangle from the triangle lists of its corners.
    static void UnlinkTriangle(CSTLDuplexTriangle& triangle);
    // 2π × the point's distance from the axis / the slice count: the spacing
    // of neighbouring slices there (mm).
    float GetSliceSpacingAt(int32_t slice, int32_t index) const;
    // Axis direction × (foot on the axis − the contour's middle point); not
    // normalised.
    std::array<float, 3> GetSlicePlaneNormal(int32_t slice) const;
    // (a − b) · (c − b).
    static float CornerDot(const float* a, const float* b, const float* c);
    // Walks contour `slice` down from point `start` (towards higher indices,
    // away from the top) and gives, for the first point that has one, the
    // index of the nearest point of contour `other` whose squared distance
    // is at most `maxSquaredDistance` (the first on ties); -1 when no point
    // has one or an index is outside the contours.
    int32_t FindNearestContourPoint(int32_t slice, int32_t start, int32_t other, float maxSquaredDistance) const;

    int32_t GetNumSlices() const { return static_cast<int32_t>(sliceClouds.size()); }
    // The slice a triangle-cloud point was made for; -1 for the pole and for
    // points of other origin.
    int32_t SliceOf(const CSTLDuplexPoint* point) const;

    // ---- data --------------------------------------------------------------

    // One contour per slice in order around the axis, owned; point 0 at the
    // top end next to the axis.
    std::vector<CObjPointCloud*> sliceClouds;
    // Per slice, the index of the contour point on the preparation line (the
    // point-moving tool edits these).
    std::vector<int32_t> prepLine;
    // The entries the triangles stand for now.
    std::vector<int32_t> previousPrepLine;
    // The top point on the axis; it belongs to the triangle cloud once the
    // first triangulation appended it there.
    CSTLDuplexPoint* pole = nullptr;
    float axisPoint[3] = {0.0f, 0.0f, 0.0f};
    float axisDirection[3] = {0.0f, 0.0f, 1.0f};
    float polePosition[3] = {0.0f, 0.0f, 0.0f};
    // Of the source cloud (mm).
    float averagePointDistance = 0.0f;

private:
    bool EntriesFit(const std::vector<int32_t>& L) const;
    void ClearSlices();

    // Per slice and contour point, the triangle-cloud point made for it (the
    // links between contour and triangle cloud); null until made.
    std::vector<std::vector<CSTLDuplexPoint*>> m_vLinks;
    // The other way round: the slice each triangle-cloud point was made for.
    std::unordered_map<const CSTLDuplexPoint*, int32_t> m_mSliceOf;
    // The pole until the first triangulation hands it to the triangle cloud.
    std::unique_ptr<CSTLDuplexPoint> m_pOwnedPole;
    // The cloud of the first triangulation, whose points the links name.
    const CObjTriangCloud* m_pTriangles = nullptr;
};
