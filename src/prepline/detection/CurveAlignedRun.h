#pragma once
// The records of one run of the curve-aligned inlay detection up to its
// tracking, shared by the curve entry points and the commands: the base
// alignment (aligned = R p + t), the object's aligned copy, the base curve in
// the base frame, the curve slices with their type runs and the level
// slices. The preparation fills them stage by stage and stops at the first
// failing stage (-1).

#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"

namespace orvena::prepline {

struct CurveAlignedRun {
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    CObjPtCloud cloud;   // the aligned cloud of a cloud run
    CObjTriMesh mesh;    // the aligned mesh of a mesh run
    CObjPtCloud curve;   // the base curve, aligned
    std::vector<CORVAPLInlaySlice> slices;
    std::vector<CORVAPLInlaySlice> levels;
    std::vector<LinkedTypeRun> runs;
};

// Base, alignment, curve slices, their analysis and the level slices of a
// cloud cut with the band width w.
int PrepareCloudRun(CORVAPLDetectionInlay3& detection, CObjPtCloud& cloud, int sliceCount, float bandWidth,
                    CurveAlignedRun& run);
// The same for a mesh, whose vertices go into the detection's WorkCloud
// (aligned, with its search grid) for the base and the normal estimates.
int PrepareMeshRun(CORVAPLDetectionInlay3& detection, CObjTriMesh& mesh, int sliceCount, CurveAlignedRun& run);

}   // namespace orvena::prepline
