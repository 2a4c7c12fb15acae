#pragma once
// Least-squares sphere: Gauss-Newton on the orthogonal distances, started from
// the algebraic sphere. Parameters: p0, p1, p2 centre in world coordinates
// (no local frame), p3 radius (fixed bit 3 fixes the radius).
//
// Entry points return 0 with every output written, or -1 with the outputs
// untouched.

#include <memory>
#include <vector>

#include "fitting/CORVAFitBase.h"

class CCalcFitSphere : public CORVAFitBase {
public:
    CCalcFitSphere();
    ~CCalcFitSphere() override;

    // All parameters free.
    int FitSphere(CObjPtCloud& cloud, float* centre, float* radius);
    // The radius held at the given value.
    int FitSphereFixedRadius(CObjPtCloud& cloud, float* centre, float radius);
    // Fits x, y, z triples; the result object (owned by the caller) or null.
    std::unique_ptr<CORVAObject> FitSphereToPoints(const std::vector<double>& points, double* centre, double* radius);

    // Algebraic sphere (least squares of |p - c|² - r²) about the cloud's
    // centre, single precision with LAPACK sgesvd of the 3x3 scatter matrix.
    // -1 below 4 points, when the decomposition fails, or when the scatter
    // matrix is singular (all points in one plane, on one line or equal),
    // where no sphere is determined.
    int FitSphereAlgebraic(CObjPtCloud& cloud, float* centre, float* radius);
    // The same in double precision on x, y, z triples about their mean.
    int FitSphereAlgebraicToArray(const std::vector<double>& points, double* centre, double* radius);

    int AskParameters(std::vector<double>& params, std::vector<bool>& fixed) override;
    std::unique_ptr<CORVAObject> CreateResultObject(const std::vector<double>& params) override;
    int ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed) override;
    int GetParameterCount() const override { return 4; }
    int ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed) override;
    int ComputeResiduals(const std::vector<double>& params) override;
    int GetResidualComponents() const override { return 3; }
    void PrintParameters(const char* label, const std::vector<double>& params) override;
};
