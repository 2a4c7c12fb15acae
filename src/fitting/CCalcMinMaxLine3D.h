#pragma once
// Min-max 3-D line: the line whose largest distance to the points is
// smallest (the axis of the thinnest enclosing cylinder). The line is the z
// axis of the fit frame; the parameters are the increments (phiX, phiY, cX,
// cY) of a frame step and stay 0 between steps.
//
// Constraints D (direction) and B (point of the line), six values. Dialog
// object kind 2.

#include "fitting/CORVAMinMaxFitBase.h"

class CCalcMinMaxLine3D : public CORVAMinMaxFitBase {
public:
    CCalcMinMaxLine3D();
    ~CCalcMinMaxLine3D() override;

    // 500.
    int GetMaxPointsPerLP() const override;
    // 1e-7: squared distance from the axis below which a point gives no row.
    float GetTolerance() const override;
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
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    static constexpr int slotD = 0, slotB = 3;
};
