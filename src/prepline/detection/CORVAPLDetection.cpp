/*
 * Stores the command's tuning values and a curve run's height window and axis frame in the
 * detector exactly as given, computing nothing.
 */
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
    // The caller's arrays must hold at least 9 and 3 floats; they are copied, so they need not
    // outlive the call.
    std::copy(rotation, rotation + 9, m_fFrameRotation);
    std::copy(translation, translation + 3, m_fFrameTranslation);
}
