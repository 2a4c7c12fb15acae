#pragma once
// Helpers of the frame-based min-max primitives (plane, 3-D line and the
// primitives built on them): the fit frame from a row-major alignment, the
// frame step composed after the frame, and the frame's z axis and origin in
// world orientation.

#include "core/CORVAQTrafo.h"

namespace orvena::fitting {

// The frame q = R p + t of a row-major rotation R and a translation t.
inline void SetFrameRowMajor(CORVAQTrafo& frame, const float* R, const float* t)
{
    frame.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
}

// The new frame maps p to R_S (R p + t - c).
inline void ApplyFrameStep(CORVAQTrafo& frame, double alpha, double beta, double cx, double cy, double cz)
{
    CORVAQTrafo step;
    step.SetFromAnglesAndShift(alpha, beta, cx, cy, cz);
    frame = step.Compose(frame);
}

// R^T (0, 0, 1).
inline void FrameAxisZ(const CORVAQTrafo& frame, float* out)
{
    out[0] = static_cast<float>(frame.m_dR[2]);
    out[1] = static_cast<float>(frame.m_dR[5]);
    out[2] = static_cast<float>(frame.m_dR[8]);
}

// R^T (0 - t).
inline void FrameOrigin(const CORVAQTrafo& frame, float* out)
{
    frame.InverseTransformPoint(0.0f, 0.0f, 0.0f, out[0], out[1], out[2]);
}

// R^T v.
inline void FrameRotateBack(const CORVAQTrafo& frame, const float* v, float* out)
{
    const double* R = frame.m_dR;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(R[3 * k] * v[0] + R[3 * k + 1] * v[1] + R[3 * k + 2] * v[2]);
}

}   // namespace orvena::fitting
