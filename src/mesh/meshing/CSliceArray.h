#pragma once
// The items of one object sorted by the parallel planes they lie near: plane
// number g passes through the reference point P moved by g x s along the unit
// normal N (s the slice distance, mm). A point belongs to plane g when its
// signed distance d = (p - P) . N lies within the slab |d - g s| < h; a
// triangle when one of its corners lies within 0.001 x the mesh's average edge
// length of the plane or two corners lie on opposite sides of it. An item can
// belong to several planes and is then listed under each.
//
// The index keeps a pointer to the object it was built for (not owned); the
// object must outlive the index and keep its items while the index is used.
// User-interface thread only.

#include <cstdint>
#include <limits>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

// The planes a slice index may hold: items recorded for planes outside are
// left out (by default every plane an int32 holds).
struct SlicePlaneRange {
    int32_t lowest = std::numeric_limits<int32_t>::min();
    int32_t highest = std::numeric_limits<int32_t>::max();
};

class CSliceArray : public CORVABase {
public:
    // One slice record: the plane number, the position of the slice's first
    // entry in `members` and its entry count.
    struct Slice {
        int32_t plane = 0;
        int32_t first = 0;
        int32_t count = 0;
    };

    using PlaneRange = SlicePlaneRange;

    CSliceArray();
    ~CSliceArray() override;

    // Rebuild the index of a cloud (slab half-width h, mm) or of a mesh. 0;
    // -1 with an empty index when s is not a positive finite number or the
    // reference point, the normal or h is not finite.
    int BuildForCloud(const CObjPtCloud& cloud, const float P[3], const float N[3], float s, float h,
                      PlaneRange range = {});
    // Computes the mesh's average edge length when it is not cached.
    int BuildForMesh(CObjTriMesh& mesh, const float P[3], const float N[3], float s, PlaneRange range = {});

    // Empties the output; when the indexed object is a mesh and the position
    // names a slice record, fills it with the slice's triangles, their corners
    // copied once each in order of first use (position and normal, default
    // colour, tag 0), triangles with normal 0 and tag 0, then builds the
    // edges and the bounding box. 0, or -1 when nothing was filled.
    int GetSliceMesh(int position, CObjTriMesh& output) const;
    // Empties the output; when the indexed object is a cloud, appends copies
    // of the slice's points in member order and computes the bounding box:
    // 0. Otherwise the indexed object's kind, or -1 without an object or for
    // a position that names no slice record.
    int GetSliceCloud(int position, CObjPtCloud& output) const;

    // The position of plane g's record in `slices`, -1 when the index has none.
    int PositionOfPlane(int32_t g) const;
    bool IsEmpty() const { return slices.empty(); }

    // Rounds e to the nearest integer, halves down (2.5 gives 2, -2.5 gives
    // -3); held well inside int32 so that runs from it cannot overflow.
    static int32_t NearestPlane(float e);

    std::vector<Slice> slices;
    std::vector<int32_t> members;
    CORVAObject* object = nullptr;

private:
    void Clear();
    // Turns the (item, plane) pairs, grouped by item in item order, into the
    // slice records and members.
    void Place(const std::vector<int32_t>& itemStart, const std::vector<int32_t>& planes);

    // Scratch of GetSliceMesh: source vertex -> new vertex, -1 where unused
    // (reset after every call).
    mutable std::vector<int32_t> m_vertexMap;
};
