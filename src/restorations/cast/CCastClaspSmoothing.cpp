/*
 * Smooths a contour in place by looking up the window and iteration count of its level and passing
 * both to the polyline smoother.
 */
#include "restorations/cast/CCastClaspSmoothing.h"

#include <algorithm>

#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

constexpr int kMeanMode = 1;
constexpr int kOpenCurve = 0;
constexpr float kMaxStep = 1.0f;

}   // namespace

void SmoothContourByLevel(CObjPtCloud& curve, CObjTriMesh& model, int level)
{
    // Clamped before it indexes the table: 9 becomes 7, a 25-point window run 20 times; -2 becomes
    // 0.
    level = std::clamp(level, 0, CastContourSmoothingMaxLevel);
    if (level == 0 || curve.GetNumPoints() < 3)
        return;
    const CastContourSmoothingLevel& step = CastContourSmoothingLevels[static_cast<size_t>(level)];
    CORVASmoother smoother;
    smoother.SmoothPolylineNearMesh(curve, model, kMeanMode, step.halfWindow, kOpenCurve, curve, step.iterations,
                                    kMaxStep);
}
