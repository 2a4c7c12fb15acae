#pragma once
// Plane geometry seen from above (+z) that the block-out's wall, collar and
// pocket steps share. Millimetres; within one operation, any thread.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

class CORVAMeshGrid;

namespace blockout {

// The border loops as vertex sequences in the direction of their triangles'
// edges (the surface on the left seen from the side its normals face).
std::vector<std::vector<int32_t>> BorderLoops(const std::vector<CORVAMeshTri>& triangles);

// Twice the signed area of triangle opq seen from above (positive where it
// turns counter-clockwise).
double Cross(const CORVAPt& o, const CORVAPt& p, const CORVAPt& q);

// Whether segments ab and cd cross seen from above.
bool SegmentsCross(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c, const CORVAPt& d);

// A segment seen from above, between two points that stay in place while
// it is looked at; segments with a common end point never cross.
struct Segment {
    const CORVAPt* a = nullptr;
    const CORVAPt* b = nullptr;
};

// The pairs (i, j), i < j, of the segments that cross seen from above,
// sorted, each once; the segments binned in cells of about twice their mean
// length.
std::vector<std::pair<size_t, size_t>> CrossingSegments(const std::vector<Segment>& segments);

// The scratch lists of one thread's segment queries.
struct SegmentScratch {
    std::vector<CORVAMeshTri*> triangles;
    std::vector<int32_t> locations;
    std::vector<float> points;
};

// Whether start lies inside the closed mesh of grid: the parity of the
// crossings of the segment from start to ends[0]. A segment through an edge
// or a corner meets each triangle there, so that its count says nothing: the
// next end is then tried, and the first segment that meets every triangle
// inside it decides; where none does, the first count stands.
bool InsideByCrossings(CORVAMeshGrid& grid, const float start[3], const float (*ends)[3], size_t count,
                       SegmentScratch& scratch);

}   // namespace blockout
