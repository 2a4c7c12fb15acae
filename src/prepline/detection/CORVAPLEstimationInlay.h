#pragma once
// The estimated inlay line's work on radial slices of a preparation that is
// already in its axis frame (the axis is z through the origin): the radial
// slicing of the cloud into CORVAPLInlaySlice records, the smoothing of the
// tracked points along the slices and their return as one line.
//
// A stack object of one run; user-interface thread only.

#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLInlaySlice.h"

class CObjPtCloud;

class CORVAPLEstimationInlay : public CORVABase {
public:
    CORVAPLEstimationInlay();
    ~CORVAPLEstimationInlay() override;
    CORVAPLEstimationInlay(const CORVAPLEstimationInlay&) = delete;
    CORVAPLEstimationInlay& operator=(const CORVAPLEstimationInlay&) = delete;

    // N slices (N made even; 0 gives none and success) of M = N / 2 planes
    // through the axis: slice k is the half-plane at angle 2 pi k / N from
    // +x towards +y with its band section in its local frame. -1 as soon as
    // a plane leaves fewer than 3 points on a side ("Ready", progress 0);
    // the slices filled before keep their sections. The cloud's point tags
    // end 0.
    int SliceCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, std::vector<CORVAPLInlaySlice>& slices);
    // Every slice's SmoothPoint: its TrackPoint smoothed along the closed
    // ring of slices (median of 3, then the mean of 3 with moves of at most
    // MaxStep), z 0; keepRadius keeps the tracked x.
    void SmoothTrack(std::vector<CORVAPLInlaySlice>& slices, bool keepRadius);
    // SmoothTrack, then the smoothed points back in the axis frame, in slice
    // order, appended to out. 0.
    int CollectTrack(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out);

    float MaxStep = 0.1f;
    bool KeepRadius = false;
};
