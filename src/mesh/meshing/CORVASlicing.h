#pragma once
// Cross sections of point clouds (kind 1) and triangle meshes (kind 2) by a
// family of parallel planes, kept sorted by plane for the slicing tool that
// steps through them. Plane number g passes through the reference point P
// moved by g x s along the unit normal N (s the slice distance, mm). Over the
// extent [min, max] of the objects along N (the signed distances of the
// corners of the box around all their bounding boxes) the planes get the
// slice positions offset + g, with offset = trunc(-min / s) and count =
// trunc(max / s) + offset + 1 positions (trunc towards zero): set 0 belongs to
// plane -offset, the reference plane to set offset.
//
// Every object is indexed once by plane number (CSliceArray), so that a plane
// cuts only the items near it: a cloud by the point-cloud section of the edit
// functions on the slice's points, a mesh by the mesh-plane intersection of a
// small mesh rebuilt from the slice's triangles. Each section carries in its
// source index the position of its object in the list handed to the slicer,
// and its object's mosaic colour index.
//
// The slicer owns the slice sets and the sections in them; a user that takes
// a section out of a set takes over its ownership. Single-threaded, on the
// user-interface thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"
#include "mesh/meshing/CSliceArray.h"

class CORVAObject;
class CObjPlane;
class CObjPtCloud;
class CObjTriMesh;

// What the parameter step hands the slicing tool: a copy of the object list,
// the plane, the only-meshes flag and the parameters as entered.
struct SlicingToolRequest {
    std::vector<CORVAObject*> objects;
    float point[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};
    bool onlyMeshes = false;
    float sliceDistance = 0.0f;   // mm
    float factor = 0.0f;          // times a cloud's average point distance
};

class CORVASlicing : public CORVABase {
public:
    // Return codes of SliceObjects.
    static constexpr int SliceOk = 0;
    // The slice distance is not a positive finite number, the plane or the
    // factor is not finite, or the extent needs more than MaxSliceCount sets.
    static constexpr int SliceWrongParameters = -1;
    // The slicer already holds sets (it is filled once).
    static constexpr int SliceNotEmpty = -2;
    // At most this many slice positions (an extent of a hundred metres at
    // 0.1 mm); a finer distance is refused rather than allocated.
    static constexpr int32_t MaxSliceCount = 1 << 20;

    // The slot through which the parameter step opens the slicing tool (the
    // tool belongs to the inspection library). Empty: OpenSliceAtPlane logs
    // that the tool is missing and opens nothing.
    using SlicingToolOpener = std::function<void(const SlicingToolRequest&)>;
    // Returns the opener it replaces.
    static SlicingToolOpener SetSlicingToolOpener(SlicingToolOpener opener);

    CORVASlicing();
    // Deletes every section still in the sets.
    ~CORVASlicing() override;
    CORVASlicing(const CORVASlicing&) = delete;
    CORVASlicing& operator=(const CORVASlicing&) = delete;

    // Fills the slice sets (wait cursor, status texts "Preprocessing %d/%d
    // ..." and "Ready", progress per object, a log line per object) and
    // returns the count of sets left after trimming the empty ones at both
    // ends, and the offset, the set of the reference plane held to 0 ..
    // count - 1 (-1 without sets). Objects of other kinds, null entries and
    // objects none of whose items lie near a plane add nothing; an item near a
    // plane outside the slice positions is left out. On failure (return codes
    // above) count is 0, offset -1 and the slicer stays as it was.
    int SliceObjects(const std::vector<CORVAObject*>& objects, const float P[3], const float N[3], float s, float f,
                     int32_t& count, int32_t& offset);

    // The parameter step of the slicing tool: the defaults (slice distance
    // GetDefaultSliceDistance, factor 1.0), "Slice Objects"
    // (CAnaSliceObjParamDlg) with the factor disabled when no object is a
    // point cloud, and on OK the slicing tool with the plane's centre and
    // normal and the values entered. Cancel opens nothing.
    void OpenSliceAtPlane(const std::vector<CORVAObject*>& objects, const CObjPlane& plane);

    // The sections of a mesh with the plane (P, N): each piece, numbered from
    // 1, with the status "Cross section %d", display mode 5, the mesh's mosaic
    // index and the source index, appended to the list (which owns them).
    void SectionMeshAtPlane(CObjTriMesh& mesh, int32_t sourceIndex, const float P[3], const float N[3],
                            std::vector<CORVAObject*>& output);
    // The section of a cloud with the slab of half-width h about the plane:
    // when there is one, a new cloud with the status "Cross section", the
    // cloud's mosaic index and the source index, appended to the list.
    void SectionCloudAtPlane(const CObjPtCloud& cloud, int32_t sourceIndex, const float P[3], const float N[3], float h,
                             std::vector<CORVAObject*>& output);

    // The extent of the objects along N (null entries are passed over); false,
    // with min = max = 0, when no object is given.
    bool ComputeExtentAlongNormal(const std::vector<CORVAObject*>& objects, const float P[3], const float N[3],
                                  float& min, float& max) const;
    // The count and offset of the slice positions; false (count 0, offset -1)
    // for the parameters SliceObjects refuses or an empty list.
    bool GetSliceRange(const std::vector<CORVAObject*>& objects, const float P[3], const float N[3], float s,
                       int32_t& count, int32_t& offset) const;
    // (max - min) / 120 of the extent along the plane's normal when that
    // exceeds 1e-6 mm, else 0.1.
    float GetDefaultSliceDistance(const std::vector<CORVAObject*>& objects, const CObjPlane& plane) const;
    // Removes the empty sets at the beginning and the end, lowers the offset
    // by the number removed at the beginning and sets the count to the sets
    // left (0 when all were empty).
    void TrimEmptySlices(int32_t& offset, int32_t& count);

    // One vector of sections per slice position, lowest plane first.
    std::vector<std::vector<CORVAObject*>> sliceSets;
    // The index of the last object processed.
    CSliceArray sliceArray;

private:
    void DeleteSets();
};
