#pragma once
// Least-squares cylinder: an infinite cylinder fitted to the orthogonal
// distances of the points by Gauss-Newton, reported as a finite cylinder cut
// to the extent of the points.
//
// The axis is parametrised relative to the local frame (CORVAFitBase): it
// passes through A = (p0, p1, -(p2·p0 + p3·p1)) with direction (p2, p3, 1),
// normalised; p4 is the radius (fixed bit 4 fixes it). The start values and
// every step move the frame's origin onto the axis and its +Z along it, so
// p0 to p3 are 0 whenever the Jacobian and residuals are computed.
//
// Start values come from a scan of 9289 axis directions over the upper
// hemisphere (rings 1.5 degrees apart) on a random sample of 100 points: for
// each direction the algebraic circle of the points projected across it, and
// the direction whose circle fits the sample best (smallest sum of
// | distance from the axis - radius |, the earliest on ties) wins.
//
// Entry points return 0 with every output written, in world coordinates, or
// -1 with the outputs untouched.

#include <memory>
#include <vector>

#include "fitting/CCalcFitCircle.h"
#include "fitting/CORVAFitBase.h"

class CCalcFitCylinder : public CORVAFitBase {
public:
    // Number of axis directions of the start-value scan.
    static constexpr int ScanDirectionCount = 9289;
    // Points of the random sample the scan works on.
    static constexpr int ScanSampleSize = 100;

    CCalcFitCylinder();
    ~CCalcFitCylinder() override;

    // The unit directions of the start-value scan, x y z per direction, ring
    // by ring from the pole (polar angle 0) to the equator (90 degrees).
    static const std::vector<double>& ScanDirections();

    // Fits the cloud. With useStart, the axis through a and b and the given
    // radius are the start; otherwise the start is scanned. With fixRadius
    // the radius stays at *radius. On success a and b are the axis end points
    // at the extent of the points and *radius the fitted radius.
    int FitCylinderToCloud(CObjPtCloud& cloud, int useStart, float* a, float* b, float* radius, int fixRadius);
    // The algebraic circle of the cloud across the unit direction: axis point,
    // second axis point (one unit along the direction) and radius (untouched
    // with keepRadius).
    int GetCylinderForDirection(CObjPtCloud& cloud, const float* direction, float* axisPoint, float* secondPoint,
                                float* radius, int keepRadius);
    // Fits x, y, z triples from scanned start values: the foot of their
    // centroid on the axis and the unit direction from bottom to top, and the
    // result object (owned by the caller), or null on failure.
    std::unique_ptr<CORVAObject> FitCylinderToPoints(const std::vector<double>& points, double* axisPoint,
                                                     double* direction);
    // Start axis for FitPoints: frame with a at the origin and b - a on +Z,
    // p0 to p3 = 0, p4 = radius. -1 when a and b coincide.
    int SetStartAxis(const double* a, const double* b, double radius, std::vector<double>& params);
    // Algebraic circle (CCalcFitCircle::FitCircleXYToArray) of the points in
    // a frame that turns the unit direction into +Z: the circle's centre
    // (at the points' mean height) and the centre plus the direction, in world
    // coordinates, and the radius (kept with keepRadius). The points are not
    // changed. -1 when the circle fails or the direction has no length.
    int FitCircleAcrossDirection(const std::vector<double>& points, const double* direction, double* axisPoint,
                                 double* secondPoint, double* radius, int keepRadius);
    // World axis of a parameter vector cut to the working points: the feet of
    // the points with the smallest and the largest parameter along the axis.
    void ParametersToAxis(const std::vector<double>& params, double* bottom, double* top, double* radius);
    // a and b become the feet of the working points with the smallest and
    // largest parameter along a -> b.
    void ClipAxisToPoints(double* a, double* b);

    int AskParameters(std::vector<double>& params, std::vector<bool>& fixed) override;
    std::unique_ptr<CORVAObject> CreateResultObject(const std::vector<double>& params) override;
    int ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed) override;
    int GetParameterCount() const override { return 5; }
    int ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed) override;
    int ComputeResiduals(const std::vector<double>& params) override;
    int GetResidualComponents() const override { return 3; }
    void PrintParameters(const char* label, const std::vector<double>& params) override;
    // Adds the step, then moves the frame onto the new axis (p0 to p3 back to 0).
    void ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                   const std::vector<double>& step) override;

    // The random sample of the last start-value scan, x y z per point.
    std::vector<double> m_vSample;
    CCalcFitCircle m_CircleFit;

protected:
    // World axis point and second axis point (one unit along the axis) of a
    // parameter vector in the current frame.
    void AxisToWorld(const std::vector<double>& params, double* point, double* second) const;
    // Frame with `origin` at the origin and the unit `direction` on +Z.
    void SetAxisFrame(const double* origin, const double* direction);
};
