#pragma once
// Min-max circle: the Chebyshev circle (narrowest annulus), the
// circumscribing circle (smallest enclosing) or the inscribing circle
// (largest empty) of a point cloud, fitted in a plane frame in which the
// problem is two-dimensional: the least-squares plane of the cloud, or the
// plane through its first point normal to a fixed direction.
//
// Parameters (cx, cy, r): centre in plane coordinates and radius; kinds
// free, free, kept >= 0. Constraints D (plane normal), C (centre) and R
// (radius), seven values: D x, y, z, C x, y, z, R. Dialog object kind 4.

#include "fitting/CORVAMinMaxFitBase.h"

class CCalcMinMaxCircle : public CORVAMinMaxFitBase {
public:
    CCalcMinMaxCircle();
    ~CCalcMinMaxCircle() override;

    CObjPtCloud* TransformToLocalFrame(CObjPtCloud& cloud, CObjPtCloud& work) override;
    // (0.001 r)^2.
    float GetTolerance() const override;
    int ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2) override;
    void ShowResult() override;
    int SetConstraints(const float* position, const float* direction1, const float* direction2, float radius,
                       float angle, const int* kinds, int fitType) override;
    void ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint, float* direction1,
                      float* direction2, float& radius, float& angle, float& length) override;
    int ComputeInitialValues(CObjPtCloud& cloud) override;
    int CheckInput(CObjPtCloud& cloud) override;
    void ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out) override;
    int GetConstraintRow(const float* point, std::vector<float>& row) override;
    float GetDistance(const float* point, float* deviation) override;
    // Circumscribing with the centre free and no probe radii: the smallest
    // enclosing circle in the plane, solved exactly. Otherwise the base's
    // iteration.
    int MinMaxIterate(CObjPtCloud& cloud, int fitType) override;
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    // Plane frame: q = R p + t (R row-major).
    float m_fPlaneR[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_fPlaneT[3] = {0, 0, 0};

    // Constraint slots.
    static constexpr int slotD = 0, slotC = 3, slotR = 6;

private:
    // World point of a plane point (inverse frame, then un-normalised).
    void PlaneToWorld(const float* q, float* p) const;
};
