#pragma once
// Least-squares circle in space: the points' least-squares plane gives a local
// frame (centroid at the origin, plane normal on +Z), in which the circle is
// fitted by Gauss-Newton on the in-plane distances; the distance of a point
// from the plane does not enter. Start values come from the algebraic circle
// of the projected points.
//
// Parameters: p0, p1 centre in the local XY plane, p2 radius (fixed bit 2
// fixes the radius). The direction field holds the plane normal in world
// coordinates; its sign is whatever the plane fit gives.
//
// Entry points return 0 with every output written, or -1 with the outputs
// untouched. Outputs are world coordinates.

#include <memory>
#include <vector>

#include "fitting/CORVAFitBase.h"

class CCalcFitCircle : public CORVAFitBase {
public:
    CCalcFitCircle();
    ~CCalcFitCircle() override;

    // All parameters free.
    int FitCircle(CObjPtCloud& cloud, float* centre, float* radius, float* normal);
    // The radius held at the given value.
    int FitCircleFixedRadius(CObjPtCloud& cloud, float* centre, float radius, float* normal);
    // `normal` (may be null) goes into the direction field before the fit
    // and receives the fitted plane's normal.
    int FitCircleWithNormal(CObjPtCloud& cloud, float* centre, float* radius, float* normal);
    // Fits x, y, z triples; the result object (owned by the caller) or null.
    std::unique_ptr<CORVAObject> FitCircleToPoints(const std::vector<double>& points, double* centre, double* normal,
                                                   double* radius);

    // Algebraic circle of the points' x and y about the cloud's centre (single
    // precision, LAPACK sgesvd of the 2x2 scatter matrix); the centre's z is
    // the cloud centre's. -1 below 3 points or when the scatter matrix is
    // singular (all points on one line, all points equal).
    int FitCircleXY(CObjPtCloud& cloud, float* centre, float* radius);
    // The same in double precision on x, y, z triples about their mean; the
    // centre's z is the mean z.
    int FitCircleXYToArray(const std::vector<double>& points, double* centre, double* radius);

    // World centre, radius and plane normal of a parameter vector (after a fit,
    // in this fit's frame).
    void ParametersToWorld(const std::vector<double>& params, float* centre, float* radius, float* normal);

    int AskParameters(std::vector<double>& params, std::vector<bool>& fixed) override;
    std::unique_ptr<CORVAObject> CreateResultObject(const std::vector<double>& params) override;
    int ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed) override;
    int GetParameterCount() const override { return 3; }
    int ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed) override;
    int ComputeResiduals(const std::vector<double>& params) override;
    int GetResidualComponents() const override { return 2; }
    // Plane of all working points, frame, and the points moved into it; -1
    // below 3 points or when no plane can be fitted.
    int PrepareData() override;
    void PrintParameters(const char* label, const std::vector<double>& params) override;

private:
    void LocalToWorld(const std::vector<double>& params, double* centre);
};
