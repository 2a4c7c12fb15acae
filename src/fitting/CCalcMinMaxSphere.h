#pragma once
// Min-max sphere: the Chebyshev sphere (thinnest shell), the circumscribing
// sphere (smallest enclosing) or the inscribing sphere (largest empty) of a
// point cloud. Parameters (cx, cy, cz, r): centre and radius in normalised
// coordinates; no moving frame.
//
// Before a circumscribing or inscribing fit the coverage of the sphere is
// measured with a nested Chebyshev plane of the points projected onto the
// current sphere: the half opening angle, seen from the centre, of the cap
// that holds them; below 100 degrees the fit is refused.
//
// Constraints C (centre) and R (radius), four values. Dialog object kind 6.

#include "fitting/CCalcFitSphere.h"
#include "fitting/CORVAMinMaxFitBase.h"

class CCalcMinMaxSphere : public CORVAMinMaxFitBase {
public:
    // 100 degrees.
    static constexpr double MinSphereCoverage = 1.7453293;

    CCalcMinMaxSphere();
    ~CCalcMinMaxSphere() override;

    // (0.001 r)^2.
    float GetTolerance() const override;
    // angle: the polar extent about the nested plane's normal; angle2: the
    // in-plane sector angle about that normal. Nonzero when the nested plane
    // fit fails.
    int ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2) override;
    bool MeasuresCoverageAt() const override;
    int MeasureCoverageAt(CObjPtCloud& cloud, const std::vector<double>& at, double& angle, double* angle2,
                          std::vector<std::string>& log) const override;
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
    void BlockDeviations(const CORVAPt* points, size_t count, float* distances, float* deviations) override;
    bool MeasuresInParallel() const override;
    // -2 below 100 degrees, else 0.
    int CheckCoverage(double angle) override;
    // Circumscribing with the centre free and no probe radii: the smallest
    // enclosing sphere, solved exactly (no linear programs), then sized over
    // every point at the stored centre. Otherwise the base's iteration.
    int MinMaxIterate(CObjPtCloud& cloud, int fitType) override;
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    CCalcFitSphere sphereFit;

    static constexpr int slotC = 0, slotR = 3;
};
