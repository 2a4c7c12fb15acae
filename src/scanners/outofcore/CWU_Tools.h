#pragma once
// The cloud tools of the out-of-core module: merging of several scans by
// tag-weighted means of normal cylinders, thinning by radius neighbourhoods,
// smoothing with moves along each point's initial normal within a limit, and
// the three commands on the selection. The raster operations and the
// parameter dump come from CWU_RasterTools; the neighbourhood schemes are the
// range-scan tools' own (CQRXTools), run here with the normal test: a
// neighbour counts only when its normal has a dot product of at least 0.5
// with the query point's normal, so a point with a normal of zero length
// finds nothing, not even itself.
//
// Scan clouds: a point's tag is its weight; a tag of 0 adds nothing to a
// weighted mean. The algorithms append to an empty output the caller created
// and return 0. Created on the stack for one operation. User-interface
// thread only (the algorithms run parallel loops of their own, with the same
// results for every thread count).

#include <vector>

#include "scanners/outofcore/CWU_RasterTools.h"

class CObjPtCloud;
class CORVAObject;

class CWU_Tools : public CWU_RasterTools {
public:
    CWU_Tools();
    ~CWU_Tools() override;

    // All points of all scans (in list order, each in point order) as one
    // set; every point not yet used, in that order, takes the points within
    // `radius` of the segment p ± halfLength·n into one tag-weighted point
    // (tag = weight sum / count) and marks them used. Used points still count
    // in later neighbourhoods; a weight sum of 0 or less makes no point. A
    // radius or half-length below 0 searches as 0.
    int DoMergeScansEx(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float radius, float halfLength);
    // The older merge: as DoMergeScansEx with radius neighbourhoods.
    int MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float radius);
    // One cloud thinned by unweighted means of radius neighbourhoods.
    int SampleByRadius(CObjPtCloud& input, CObjPtCloud& output, float radius);
    // The output is the input smoothed in `iterations` passes, every point
    // kept on its input normal line and within `limit` of its input
    // position; then normals and tags averaged over the neighbours in point
    // order. A point without neighbours keeps its input record.
    int SmoothCloudLimited(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float limit);

    // 33235 "Merge Scans": one result from all selected clouds, with the
    // typed radius / 1.1 and a half-length of three times that.
    void MergeScans(const std::vector<CORVAObject*>& selection);
    // 33237 "Sample Cloud".
    void SampleCloud(const std::vector<CORVAObject*>& selection);
    // 33238 "Smooth Cloud".
    void SmoothCloud(const std::vector<CORVAObject*>& selection);
};
