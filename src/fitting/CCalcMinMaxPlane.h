#pragma once
// Min-max plane: the Chebyshev plane (middle of the thinnest slab that holds
// the points: flatness) or, as fit type 3, the two parallel planes bounding
// that slab. The plane is z = 0 of the fit frame; the parameters are the
// increments (phiX, phiY, cZ) of a frame step and stay 0 between steps.
//
// Constraints D (normal) and B (point of the plane), six values. Dialog
// object kind 3.

#include "fitting/CORVAMinMaxFitBase.h"

class CCalcMinMaxPlane : public CORVAMinMaxFitBase {
public:
    CCalcMinMaxPlane();
    ~CCalcMinMaxPlane() override;

    // -1: no point is left out.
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
    void BlockDistances(const CORVAPt* points, size_t count, float* out) override;
    void BlockConstraintRows(const CORVAPt* points, size_t count, size_t width, float* rows, uint8_t* valid) override;
    bool MeasuresInParallel() const override;
    bool DistanceWithoutDeviation() const override;
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    // Centre of the second tangential plane.
    float m_fC2[3] = {0, 0, 0};

    static constexpr int slotD = 0, slotB = 3;
};
