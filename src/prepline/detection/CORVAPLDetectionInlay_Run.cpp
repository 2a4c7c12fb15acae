// The runs of the guide-curve detection: the base plane and the estimated
// line as the guide curve, then the slicing, the analysis and the tracking.

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"

// Finds the axis of the cloud and leaves it in BasePoint and BaseDirection, which both runs below
// pass on to the line estimation. The search radius grows with the average point distance of the
// cloud. A distance that is zero, negative or NaN fails the test d > 0, so no axis is searched and
// the runs end with -1.
int CORVAPLDetectionInlay::FindBasePlane(CObjPtCloud& cloud)
{
    const float d = cloud.GetAveragePointDistance();
    static_cast<CORVABase&>(Tools) = *this;
    if (!(d > 0.0f) || Tools.FindAxisOfCloud(cloud, BaseRadiusFactor * d, BasePoint, BaseDirection) != 0)
        return -1;
    return 0;
}

int CORVAPLDetectionInlay::PrepareSlices(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& guide)
{
    Slices.clear();
    if (FindBasePlane(cloud) != 0)
        return -1;
    CORVAPLEstimationInlay estimation;
    static_cast<CORVABase&>(estimation) = *this;
    // The mode is fixed at 0 here, while EstimatePrepLine passes on the mode of its caller.
    if (estimation.EstimateInlayLine(cloud, BasePoint, BaseDirection, bandWidth, guide, 0) != 0)
        return -1;
    return SliceAndAnalyze(cloud, guide, sliceCount, bandWidth);
}

int CORVAPLDetectionInlay::DetectPrepLineCurveInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth,
                                                      CObjPtCloud& out)
{
    CObjPtCloud guide;
    if (PrepareSlices(cloud, sliceCount, bandWidth, guide) != 0)
        return -1;
    return TrackPrepLine(cloud, Slices, out) == 0 ? 0 : -1;
}

int CORVAPLDetectionInlay::EstimatePrepLine(CObjPtCloud& cloud, float bandWidth, CObjPtCloud& out, int mode)
{
    // A run that only estimates the line leaves no slices of an earlier detection behind.
    Slices.clear();
    if (FindBasePlane(cloud) != 0)
        return -1;
    CORVAPLEstimationInlay estimation;
    static_cast<CORVABase&>(estimation) = *this;
    return estimation.EstimateInlayLine(cloud, BasePoint, BaseDirection, bandWidth, out, mode);
}
