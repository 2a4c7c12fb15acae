#pragma once
// Min-max cone: the Chebyshev cone (narrowest zone between two cones of one
// axis and half-angle, measured perpendicular to the surface) and, about a
// fixed apex, the circumscribing cone (smallest half-angle holding every
// point) and the inscribing cone (largest half-angle leaving every point
// outside) of a point cloud.
//
// In the fit frame the axis is the z axis and the surface is
// rho = r0 + z tan(gamma) above the apex height z_a = -r0 / tan(gamma); with a
// fixed apex the frame origin is the apex and r0 is 0. Parameters (alpha,
// beta, cX, cY, fifth, gamma): the frame step of the frame-based primitives,
// then cZ (apex fixed) or r0, then the half-angle in radians. Constraints D
// (axis direction), B (apex) and A (half-angle), seven values: D x, y, z,
// B x, y, z, A. Dialog object kind 7.
//
// Start values from "Gaussian cones": a least-squares circle across a
// candidate direction gives the axis, a least-squares line through the
// points' profile (distance from the axis over height) the surface line;
// without a given direction the candidates cover the hemisphere 1.5 degrees
// apart, on at most 30 sampled points. Types 1 and 2 run their own iteration
// over the axis direction and the half-angle with the apex fixed.

#include "fitting/CORVAMinMaxFitBase.h"
#include "objects/CObjPtCloud.h"

class CCalcMinMaxCone : public CORVAMinMaxFitBase {
public:
    CCalcMinMaxCone();
    ~CCalcMinMaxCone() override;

    int GetMaxPointsPerLP() const override;
    // 1e-6 with the apex fixed, else (0.001 r0)^2 (squared distance from the
    // axis).
    float GetTolerance() const override;
    int ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2) override;
    int ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType) override;
    int SetConstraints(const float* position, const float* direction1, const float* direction2, float radius,
                       float angle, const int* kinds, int fitType) override;
    void ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint, float* direction1,
                      float* direction2, float& radius, float& angle, float& length) override;
    int ComputeInitialValues(CObjPtCloud& cloud) override;
    int CheckInput(CObjPtCloud& cloud) override;
    void ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out) override;
    int GetConstraintRow(const float* point, std::vector<float>& row) override;
    float GetDistance(const float* point, float* deviation) override;
    // Types 1 and 2 about the fixed apex at the frame origin: LPs over the
    // axis rotation and the half-angle, the half-angle of each step measured
    // from the points. 0, -2 or -4.
    int MinMaxIterate(CObjPtCloud& cloud, int fitType) override;
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    // The Gaussian cone of the cloud for `direction` (in/out, any length but
    // not 0). Mode 0 with a fixed apex first turns the direction onto the
    // line from `apex` to the circle centre; a cone opening towards -z is
    // turned over (direction reversed). Writes the base point (the axis at
    // the cloud centre's height, world), r0 there, the half-angle (clamped to
    // [MinAngle, MaxAngle]), the mean |distance| of the points above the apex
    // and, when the apex is free, the apex. 0, or -1 (outputs untouched).
    int EstimateConeForDirection(CObjPtCloud& cloud, int mode, float* direction, bool apexFixed, float* apex,
                                 float* basePoint, float& r0, float& halfAngle, float& meanDistance);
    // Gaussian cones (mode 0) for the hemisphere of directions `step`
    // radians apart; the smallest mean distance wins (the first of equal
    // ones). 0, or -1 when no cone could be estimated.
    int SearchInitialDirection(CObjPtCloud& cloud, double step, bool apexFixed, float* apex, float* basePoint,
                               float* direction, float& r0, float& halfAngle);
    // The largest (type 1) or smallest (type 2) angle atan(rho / z) under
    // which a point above the frame origin (z > 0, rho^2 not below the
    // tolerance) is seen from it; -1 when no point qualifies.
    double GetExtremeHalfAngle(CObjPtCloud& cloud, int fitType);
    // Rotates the frame about its origin by the LP's (d alpha, d beta) and
    // measures the half-angle into gamma and `objective`; -1 when it leaves
    // [MinAngle, MaxAngle].
    int ApplyDirectionStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType);

    // From the least-squares 3-D line: the points nearest to and farthest
    // from it give the half-angle atan((dmax - dmin) / l) (l between their
    // feet), the axis from the nearer foot to the farther, the apex behind
    // the nearer foot and r0 at the line's centroid (the axis point). -1 when
    // the line fit fails or the two points give no cone.
    int EstimateFromLine(CObjPtCloud& cloud, float* apex, float* axisPoint, float* direction, float& r0,
                         float& halfAngle);
    // The profile cone about the axis through the cloud centre along
    // `direction` (in/out: reversed when the cone opens towards -z), refined
    // in axis position, r0 and half-angle by three Gauss-Newton steps (LAPACK
    // sgelsx). Needs more than 3 points, and 4 above the apex. 0 or -1.
    int EstimateGaussNewton(CObjPtCloud& cloud, float* direction, float* apex, float* basePoint, float& r0,
                            float& halfAngle, float& meanDistance);
    // The foot on the axis (B, D) of the point with the largest axis
    // parameter; nothing is written for an empty cloud.
    void GetTopAxisPoint(CObjPtCloud& cloud, float* point);

    // Half-angle range: 0.01 to pi / 2 - 0.01 radians, as floats (a float
    // angle of 0.01f is in range).
    static constexpr double MinAngle = 0.009999999776482582;
    static constexpr double MaxAngle = 1.5607963800430298;
    // Step of the direction search: 1.5 degrees.
    static constexpr double SearchStep = 0.02617994;
    // Most points the start estimate takes; larger clouds are sampled.
    static constexpr int EstimatePoints = 30;
    // Constraint slots.
    static constexpr int slotD = 0, slotB = 3, slotA = 6;

    // Scratch of the estimates: the cloud in a candidate direction's frame.
    CObjPtCloud m_LocalCloud;
    // Top point of the axis (world).
    float m_fTop[3] = {0, 0, 0};

private:
    // cos, sin and tan of the half-angle parameter, recomputed when it
    // changes: the distance of every point of a pass needs them.
    struct Trig {
        double gamma = -1.0;
        float c = 1.0f, s = 0.0f, t = 0.0f;
    };
    const Trig& HalfAngleTrig();
    Trig m_trig;

    bool ApexFixed() const;
    void Local(const float* p, float* q) const;
    void ToWorldVector(const float* v, float* out) const;
    void ToWorldPoint(const float* q, float* out) const;
    // The frame that moves b to the origin and turns d onto +z.
    void SetFrame(const float* b, const float* d);
};
