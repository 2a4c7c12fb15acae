#pragma once
// The plane section of a cloud as CORVAPtCloudFunc::ComputePlaneSection cuts
// it, with the marks of the band points kept apart from the cloud, so that
// many sections of one cloud can be cut at once on several threads.

#include <cstdint>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CORVACloudGrid;

namespace orvena::prepline {

// Marks of one thread's plane sections, one per cloud point, in place of the
// points' tags: +-1 a band point on the normal's side or the other, +-2 one
// already taken as a partner, 0 none. Only the marked points are reset.
struct SectionScratch {
    std::vector<int8_t> marks;
    std::vector<CORVAPt*> band;
    std::vector<CORVAPt*> near;
};

// The plane section of CORVAPtCloudFunc::ComputePlaneSection (same points in
// the same order) with the marks kept apart from the cloud, so that the
// sections of all slices can be cut at once: the band points as its plane
// query meets them (the grid's cells in storage order whose centre lies
// within the band plus a cell diagonal, each cell's points in index order),
// those farther than the radius from the band point nearest to the plane
// point dropped, and each remaining one paired with its nearest unpaired
// partner across the plane within twice the band; the crossing of the pair
// is appended. Only reads the cloud and its grid.
void CutPlaneSection(const CORVAMathCore& math, const CObjPtCloud& cloud, const CORVACloudGrid& grid,
                     const float* planePoint, const float* normal, float bandWidth, float radius,
                     SectionScratch& scratch, CObjPtCloud& output);

}   // namespace orvena::prepline
