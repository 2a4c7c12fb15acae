// The steps that the primitives fitted in an axis frame (plane, 3-D line)
// share: their axis and position constraints, the frame from a start point
// and axis, the start's bookkeeping and the reported direction.

#include "fitting/CORVAMinMaxFitBase.h"
#include "fitting/MinMaxFrame.h"
#include "objects/CObjPtCloud.h"

// Passes the axis constraints, the start frame and the final direction along through
// constraintValues, constraintKinds, paramKinds and frame. StoreAxisConstraints has to run before
// StartInAxisFrame, because AlignFrameToAxis reads the stored slots to override the fitted point
// and axis. The parameters start at zero since the frame already carries the start, and
// ReportAxisDirection later reads the direction back from the frame's z axis.
int CORVAMinMaxFitBase::StoreAxisConstraints(const float* position, const float* direction, const int* kinds, int slotD,
                                             int slotB)
{
    float d[3] = {direction[0], direction[1], direction[2]};
    // Works on a copy, so the caller's direction keeps its length; a free direction is stored
    // unchecked.
    if (kinds[groupDirection1] != kindNone && m_MathCore.Normalize(d[0], d[1], d[2]) != 0)
        return evWrongParameters;
    for (int k = 0; k < 3; ++k) {
        constraintValues[slotD + k] = d[k];
        constraintValues[slotB + k] = position[k];
        constraintKinds[slotD + k] = kinds[groupDirection1];
        constraintKinds[slotB + k] = kinds[groupPosition];
    }
    return 0;
}

void CORVAMinMaxFitBase::AlignFrameToAxis(float* point, float* axis, int slotD, int slotB)
{
    if (constraintKinds[slotD] != kindNone)
        for (int k = 0; k < 3; ++k)
            axis[k] = static_cast<float>(constraintValues[slotD + k]);
    // The stored position is not normalised yet: with shift 10 and scale 0.5, a value of 14
    // becomes 2.
    if (constraintKinds[slotB] != kindNone)
        for (int k = 0; k < 3; ++k)
            point[k] = (static_cast<float>(constraintValues[slotB + k]) - shift[k]) * scale;
    const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(point, zero, axis, up, R, t, false);
    orvena::fitting::SetFrameRowMajor(frame, R, t);
}

int CORVAMinMaxFitBase::StartInAxisFrame(CObjPtCloud& cloud,
                                         const std::function<int(CObjPtCloud&, float*, float*)>& fitAxis, int slotD,
                                         int slotB)
{
    float point[3], axis[3];
    if (fitAxis(cloud, point, axis) != 0)
        return evDegeneratePtPos;
    AlignFrameToAxis(point, axis, slotD, slotB);
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(cloud, compensated);
        if (fitAxis(compensated, point, axis) != 0)
            return evDegeneratePtPos;
        // The second fit overwrote point and axis, so the constraints have to be applied again.
        AlignFrameToAxis(point, axis, slotD, slotB);
    }
    params.assign(paramKinds.size(), 0.0);
    // ParameterColumn holds a parameter of any kind other than free or non-negative, so a start
    // kind left here would freeze it during the iteration.
    for (int32_t& kind : paramKinds)
        if (kind == kindStart)
            kind = kindNone;
    Log("Initial values: C = %f  %f  %f, D = %f  %f  %f\n", static_cast<double>(point[0]),
        static_cast<double>(point[1]), static_cast<double>(point[2]), static_cast<double>(axis[0]),
        static_cast<double>(axis[1]), static_cast<double>(axis[2]));
    return 0;
}

void CORVAMinMaxFitBase::ReportAxisDirection(int slotD, float* direction, float* D)
{
    for (int k = 0; k < 3; ++k)
        D[k] = static_cast<float>(constraintValues[slotD + k]);
    // With a fixed direction, D keeps the stored constraint and the caller's direction is not
    // written.
    if (paramKinds[0] == kindFixed)
        return;
    orvena::fitting::FrameAxisZ(frame, D);
    for (int k = 0; k < 3; ++k) {
        constraintValues[slotD + k] = D[k];
        direction[k] = D[k];
    }
}
