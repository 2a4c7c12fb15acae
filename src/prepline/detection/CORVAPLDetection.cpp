#include "prepline/detection/CORVAPLDetection.h"

#include <algorithm>

CORVAPLDetection::CORVAPLDetection() = default;

CORVAPLDetection::~CORVAPLDetection() = default;

void CORVAPLDetection::SetParameters(int sliceCount, float widthFactor, float sampleFactor, float smoothingStep,
                                     bool keepRadius)
{
    m_nSliceCount = sliceCount;
    m_fWidthFactor = widthFactor;
    m_fSampleFactor = sampleFactor;
    m_fSmoothingStep = smoothingStep;
    m_bKeepRadius = keepRadius;
}

void CORVAPLDetection::SetFrameAndHeightWindow(float top, float bottom, const float* rotation, const float* translation)
{
    m_fTopLimit = top;
    m_fBottomLimit = bottom;
    std::copy(rotation, rotation + 9, m_fFrameRotation);
    std::copy(translation, translation + 3, m_fFrameTranslation);
}

// The line needs the tracking over the slices' candidates; until it is
// connected no line is found.
int CORVAPLDetection::DetectPrepLineCurve(CObjTriMesh*, int, CObjPtCloud&) { return -1; }

// The split follows the detected line; until the tracking is connected it
// fails and nothing is cut.
int CORVAPLDetection::ClipMeshAtPrepLine(CObjTriMesh*, CObjPtCloud&, CObjTriMesh&, CObjTriMesh&, CObjPtCloud&)
{
    return -1;
}
