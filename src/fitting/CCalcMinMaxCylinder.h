#pragma once
// Min-max cylinder: the Chebyshev cylinder (narrowest zone between two
// coaxial cylinders), the circumscribing cylinder (thinnest enclosing) or the
// inscribing cylinder (thickest empty) of a point cloud.
//
// The axis is the z axis of the fit frame and moves by the frame step
// (CORVAQTrafo::SetFromAnglesAndShift composed after the frame); parameters
// (alpha, beta, cX, cY, r): the step's two angles and two shifts, which are
// zero between steps, and the radius. Constraints D (axis direction), B
// (axis point) and R (radius), seven values: D x, y, z, B x, y, z, R. Dialog
// object kind 5.
//
// Without a given direction the start axis is searched over the hemisphere
// of directions (1.5 degrees apart): a least-squares circle across each
// candidate, scored by the sum of the points' radial deviations.

#include <vector>

#include "fitting/CORVAMinMaxFitBase.h"
#include "objects/CObjPtCloud.h"

class CCalcMinMaxCylinder : public CORVAMinMaxFitBase {
public:
    CCalcMinMaxCylinder();
    ~CCalcMinMaxCylinder() override;

    int GetMaxPointsPerLP() const override;
    // (0.001 r)^2.
    float GetTolerance() const override;
    int ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2) override;
    int ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType) override;
    void AfterFit(CObjPtCloud& cloud) override;
    void ShowLocalCloud(CObjPtCloud& cloud) override;
    int SetConstraints(const float* position, const float* direction1, const float* direction2, float radius,
                       float angle, const int* kinds, int fitType) override;
    void ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint, float* direction1,
                      float* direction2, float& radius, float& angle, float& length) override;
    int ComputeInitialValues(CObjPtCloud& cloud) override;
    int CheckInput(CObjPtCloud& cloud) override;
    void ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out) override;
    int GetConstraintRow(const float* point, std::vector<float>& row) override;
    float GetDistance(const float* point, float* deviation) override;
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    // Least-squares circle of the cloud seen along `direction` (any length
    // but not 0): the axis point (world) and the radius; 0, or -1 when no
    // circle can be fitted.
    int FitCircleAcrossDirection(CObjPtCloud& cloud, const float* direction, float* axisPoint, float& radius);
    // Candidate directions over the upper hemisphere `step` radians apart;
    // the one whose circle leaves the smallest sum of |distance from the
    // axis - radius| wins (the first of equal sums). 0, or -1 when no circle
    // could be fitted (or none has a finite sum). The candidates run on the
    // processors, each thread with its own scratch cloud and circle fit; the
    // winner does not depend on the thread count.
    int SearchInitialDirection(CObjPtCloud& cloud, double step, float* direction, float* axisPoint, float& radius);
    // Projects the points onto the axis (B, D): the foot of the smallest line
    // parameter replaces B, that of the largest is written to `top`.
    void GetAxisEnds(CObjPtCloud& cloud, float* top);

    // Step of the direction search: 1.5 degrees.
    static constexpr double SearchStep = 0.02617994;
    // Most points the direction search takes; larger clouds are sampled.
    static constexpr int SearchPoints = 100;
    // Constraint slots.
    static constexpr int slotD = 0, slotB = 3, slotR = 6;

    // The cloud turned into a direction's frame by FitCircleAcrossDirection
    // (scratch; the threads of the direction search have their own).
    CObjPtCloud m_LocalCloud;
    // Top point of the axis (world).
    float m_fTop[3] = {0, 0, 0};

private:
    // World orientation of a local vector.
    void ToWorldVector(const float* v, float* out) const;
    // World point of a local point, un-normalised.
    void ToWorldPoint(const float* q, float* out) const;
    // The frame that moves b to the origin and turns d onto +z.
    void SetFrame(const float* b, const float* d);
};
