#pragma once
// Circular-cylinder fit of the Velkor module (command 33081 "Fit Cylinder",
// and the calibrations and rotary scanning, which fit scans of a calibration
// cylinder). Separable: the axis direction (two angles alpha, beta) takes
// Gauss–Newton steps while, for every direction, the axis position and the
// free radius come from a planar circle fit of the points seen along it.
// Start direction: the direction most nearly perpendicular to the normals at
// 1000 random points; the extent comes from all points projected on the
// final axis.
//
// The angle iteration runs at most 10 steps, stops when the RMS error falls
// below 1e-6 or improves by less than 0.1 % twice in a row, and keeps the
// best iterate other than iteration 1 (as the circle fit does).
//
// Parameters (tx, ty, alpha, beta, r): M = Rx(alpha)·Ry(beta) with, row by
// row, Rx(a) = [1 0 0; 0 cos a sin a; 0 -sin a cos a] and Ry(b) = [cos b 0
// -sin b; 0 1 0; sin b 0 cos b]; the axis is the points M·(-tx, -ty, t); a
// point p has model coordinates q = Mᵀ·p and distance sqrt((q.x+tx)² +
// (q.y+ty)²) from the axis. Lengths in millimetres. User-interface thread
// only.

#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "scanners/velkor/CRivIROFitCircle.h"

class CMathFloatMatrix;
class CMathFloatVector;
class CObjCylinder;
class CORVAObject;

class CRivIROFitCylinder : public CORVABase {
public:
    static constexpr int fitOk = 0;
    static constexpr int fitFailed = -1;
    static constexpr int minPoints = 6;
    static constexpr int normalDraws = 1000;
    static constexpr int sampleSize = 50000;
    static constexpr int minUsable = 7;
    static constexpr int maxIterations = 10;
    // Radius the tolerance is taken from while the "CylRad" setting is 0.
    static constexpr float defaultCylRad = 5.333f;

    // tolerance = "CylRad" · 1e-6, read once here ("CylRad" 0: the default).
    CRivIROFitCylinder();
    ~CRivIROFitCylinder() override;

    // Command 33081 on the dispatcher's selection (point clouds): radius
    // dialog, undo step "Fit Cylinder", one cylinder per cloud ("Fitted
    // cylinder", the cloud kept), "Fitting failed" for every failing cloud.
    void FitCylinder(const std::vector<CORVAObject*>& selection);
    // radius >= 0: fixed; < 0: fitted. 0 with base, top and radius set on
    // `cylinder` (pointing along the positive direction of its dominant
    // coordinate); -1 with the cylinder untouched.
    int FitCylinderToCloud(CObjPtCloud& cloud, float radius, CObjCylinder& cylinder);

    // ---- steps (P1, P2: 3 floats each, in and out) --------------------------------

    // Points as coordinate arrays, the form the iteration's sums read four at
    // a time.
    struct PointArrays {
        std::vector<float> x, y, z;
        int Size() const { return static_cast<int>(x.size()); }
    };

    int ComputeStartValues(CObjPtCloud& cloud, float* P1, float* P2, float* radius);
    int IterateCylinder(CObjPtCloud& points, float* P1, float* P2, float* radius, float* error);
    int FitAxisPointByCircle(const CObjPtCloud& cloud, const float* direction, float* P1, float* P2, float* radius);
    int FitAxisPointByCircle(const PointArrays& points, const float* direction, float* P1, float* P2, float* radius);
    // Moves `points` into the start frame of the axis (P1, P2): A·(p - P1)
    // into `model`; A (3 × 3 row by row) out.
    void TransformToStartFrame(const CObjPtCloud& points, const float* P1, const float* P2, PointArrays& model,
                               float* A);
    // Residuals (3 per point: the point minus its nearest cylinder point) and
    // the negated derivatives of the residual by alpha and beta (3n × 2) at
    // the five parameters; error = RMS over the usable points. -1 with fewer
    // than 7 usable points.
    int ComputeResidualsAndJacobian(const PointArrays& model, const float* params, CMathFloatMatrix& jacobian,
                                    CMathFloatVector& residual, float* error);
    void ParametersToAxis(const float* params, float* P1, float* P2) const;
    // tx, ty, alpha, beta of the axis through P1, P2 into params[0..3] (the
    // radius params[4] stays).
    void AxisToParameters(const float* P1, const float* P2, float* params) const;
    // The axis of `params` (model frame) in world coordinates: P1old +
    // Aᵀ·M·(-tx, -ty, 0|1).
    void ParametersToWorldAxis(const float* params, const float* A, const float* P1old, float* P1, float* P2) const;
    int ComputeExtent(const CObjPtCloud& cloud, float* P1, float* P2) const;

    // Smallest length (or squared length) treated as non-zero.
    float tolerance = 0.0f;
    unsigned char radiusFixed = 1;
    // The points of the current circle fit, turned so that the current axis
    // direction is z: their x (the first half) and y (the second half); the
    // circle fit reads nothing else.
    std::vector<float> workCloud;
    CRivIROFitCircle circleFit;
};
