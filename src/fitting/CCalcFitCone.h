#pragma once
// Least-squares cone: an infinite circular cone fitted to the orthogonal
// distances of the points by Gauss-Newton, reported as a finite cone cut to
// the extent of the points.
//
// The axis is parametrised as the cylinder's (CCalcFitCylinder.h): through
// A = (p0, p1, -(p2·p0 + p3·p1)) with direction (p2, p3, 1) in the local
// frame, whose origin the start values and every step put on the axis with
// +Z towards the apex. p4 = θ is the half opening angle in radians (between
// surface lines and axis), p5 = δ the distance of a surface line from the
// frame's origin in a half-plane through the axis: the cone is the set
// ρ·cos θ + z·sin θ = δ, its radius at height z (δ - z·sin θ)/cos θ, its
// radius at the origin r0 = δ/cos θ and its apex at z = δ/sin θ.
//
// Start values come from the cylinder's 9289-direction scan on a random
// sample of 100 points: for each direction a "Gaussian cone" (the circle
// across the direction gives the axis, a line through the points' distances
// from it over their heights gives the surface line); the one with the
// smallest mean distance to the sample wins (the earliest on ties).
//
// Entry points return 0 with every output written, in world coordinates, or
// -1 with the outputs untouched.

#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "fitting/CORVAFitBase.h"

class CCalcFitCone : public CORVAFitBase {
public:
    // Clamp of the start half angle: 0.01 and π/2 - 0.01 (as floats).
    static constexpr double MinStartAngle = 0.009999999776482582;
    static constexpr double MaxStartAngle = 1.560796370729804;
    // Sample points at or above the apex a scanned cone needs.
    static constexpr int MinConePoints = 4;

    CCalcFitCone();
    ~CCalcFitCone() override;

    // The Gaussian cone of the sample (m_vSample) for the unit axis direction:
    // apex and axis point (the axis's foot in the plane of the sample's
    // centroid) in world coordinates, the radius r0 at the axis point, the
    // half angle θ and the mean distance of the sample from the cone. -1 when
    // the circle across the direction fails, the surface line is parallel to
    // the axis or across it, the apex lies in the centroid's plane, or fewer
    // than MinConePoints points lie at or above the apex.
    int FitGaussianCone(const double* direction, double* apex, double* axisPoint, double* radius, double* halfAngle,
                        double* meanDistance);
    // Fits a cloud's points (at least 6). With useStart the cone from the end
    // points a, b with their radii is the start (-1 when the ends coincide or
    // their radii are equal: no apex). On success a, b and their radii
    // become the base and top of the cone cut to the points, `centre` the foot
    // of the points' centroid on the axis with the radius there, `direction`
    // the unit axis pointing away from the apex and `angle` the full opening
    // angle in degrees.
    int FitConeToCloud(const std::vector<CORVAPt>& points, int useStart, float* a, float* radiusA, float* b,
                       float* radiusB, float* centre, float* direction, float* angle, float* radius);
    // Fits x, y, z triples from scanned start values: centre, direction, full
    // angle in degrees and radius as FitConeToCloud, and the result object
    // (owned by the caller), or null on failure.
    std::unique_ptr<CORVAObject> FitConeToPoints(const std::vector<double>& points, double* centre, double* direction,
                                                 double* angle, double* radius);
    // Start cone for FitPoints: frame with `point` at the origin and the unit
    // `direction` (towards the apex) on +Z, p0 to p3 = 0, p4 = θ,
    // p5 = radius·cos θ, which is returned.
    double SetStartCone(const double* point, const double* direction, double halfAngle, double radius,
                        std::vector<double>& params);
    // World axis point (the frame's origin), unit direction towards the apex,
    // half angle and radius r0 at the axis point.
    void ParametersToAxis(const std::vector<double>& params, double* point, double* direction, double* halfAngle,
                          double* radius);
    // The cone cut to the working points' extent along the axis: base (the
    // wider end) and top centre with their radii; where the top radius would
    // be negative, the top is the apex with radius 0.
    void ClipConeToPoints(const double* point, const double* direction, double halfAngle, double radius, double* base,
                          double* baseRadius, double* top, double* topRadius);
    // The axis point becomes the foot of the working points' centroid with the
    // radius there, θ the full opening angle in degrees, and the direction is
    // reversed (away from the apex).
    void DescribeAtCentroid(double* point, double* direction, double* angle, double* radius);

    std::unique_ptr<CORVAObject> CreateResultObject(const std::vector<double>& params) override;
    int ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed) override;
    int GetParameterCount() const override { return 6; }
    int ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed) override;
    int ComputeResiduals(const std::vector<double>& params) override;
    int GetResidualComponents() const override { return 3; }
    void PrintParameters(const char* label, const std::vector<double>& params) override;
    // Adds the step, then moves the frame onto the new axis (p0 to p3 back to 0).
    void ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                   const std::vector<double>& step) override;

    // The random sample of the last start-value scan, x y z per point.
    std::vector<double> m_vSample;

private:
    void SetAxisFrame(const double* origin, const double* direction);
    void Centroid(double* centroid) const;
};
