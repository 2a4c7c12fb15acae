#pragma once
// The estimated inlay line: a first estimate of the preparation line of an
// inlay cavity in a point cloud around an axis the caller knows. The cloud
// is moved into the axis frame (the axis is z through the origin) and cut
// into radial CORVAPLInlaySlice records; every slice offers two tangent
// points from the axis as candidates (classes 7 and 9), the estimation
// tracker chooses one per slice, and the chosen points, smoothed along the
// slices, come back as one line in the cloud's coordinates.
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

    // The line around the axis (point and direction in the cloud's
    // coordinates; the direction is turned onto +z whichever way it points)
    // from slices cut with half-width bandWidth, into out (replaced): 0.
    // -1 when the slicing or the tracking fails or the direction is zero
    // (out unchanged). With debug 1 the estimation viewer opens with the
    // work cloud, the slices and the line in the axis frame instead: -2,
    // out unchanged.
    int EstimateInlayLine(CObjPtCloud& cloud, const float* axisPoint, const float* axisDirection, float bandWidth,
                          CObjPtCloud& out, int debug);
    // Every slice analysed (AnalyseSlice with the top height) and its
    // section's search grids freed. 0.
    int AnalyseSlices(CObjPtCloud& work, std::vector<CORVAPLInlaySlice>& slices, float top, float bottom);
    // The slice's tangent points from the axis at heights 0 and 2 top as its
    // candidates: the one from 0 is the secondary (class 9) when it lies
    // higher than 1, else the primary (class 7); the other takes the other
    // class. PointLabels holds the classes per Section point (0: none).
    // No candidates when a tangent point is missing. 0.
    int AnalyseSlice(CORVAPLInlaySlice& slice, float top);
    // The index of the point of the cloud farther than 1 from the axis with
    // the largest slope (y - height) / x (the first of equals), its normal
    // set to the tangent's perpendicular in the slice plane; -1 when none.
    int TangentPoint(CObjPtCloud& cloud, float height);
    // TangentPoint at twice the height.
    int TangentPoint2x(CObjPtCloud& cloud, float height);
    // The tracked, smoothed line in the axis frame, appended to result; 0,
    // or -1 when the tracking fails.
    int TrackLine(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& result);
    // Points whose normal has a squared length below 0.5 get (0, 0, -1); the
    // others are counted into the log line.
    void LogNormalCount(CObjPtCloud& cloud);
    // The rigid transform moving the axis point to the origin and the
    // direction onto +z; -1 for a zero direction.
    int AxisFrame(const float* axisPoint, const float* axisDirection, float* rotation, float* translation);
    // The slice frame of the radial plane with normal (nx, ny, 0): rows
    // (ny, -nx, 0), (0, 0, 1), (-nx, -ny, 0); translation 0.
    static void SliceFrame(const float* planeNormal, float* rotation, float* translation);
    // The largest and smallest heights of the slices' section boxes.
    static void HeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& top, float& bottom);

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

    int SliceCount = 200;
    float MaxStep = 0.1f;
    bool KeepRadius = false;

private:
    // Hands the viewer copies of the work cloud, the slices and the line and
    // shows it (the viewer lives on, modeless).
    void ShowDebugViewer(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices,
                         const CObjPtCloud& line);
};
