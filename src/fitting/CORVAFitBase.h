#pragma once
// Base of the geometric least-squares fits of circles, spheres, cylinders and
// cones: minimises the sum of squared distances between the points and the
// primitive (orthogonal distances; for the circle, distances within the
// fitted plane) over a small parameter vector by Gauss-Newton iteration.
//
// The base owns what does not depend on the primitive: the working copy of the
// points (doubles, x y z per point), the local frame the primitive is
// parametrised in, the Jacobian and residual storage, the drivers FitCloud and
// FitPoints, random subsampling of large clouds, the iteration with its stop
// test and choice of the best iterate, and the Fit Object command. A subclass
// supplies the model through the virtual operations.
//
// Parameter vectors and fixed-parameter bits belong to the caller: one bit per
// parameter; a set bit holds that parameter at the caller's value (no start
// value is written for it, it gets no Jacobian column and no step). Jacobian
// columns and step entries belong to the free parameters in ascending order.
//
// Status of every fit operation: fitOk (0) or fitFailed (-1);
// AskParameters gives -1 when the user cancels.
//
// Created on the stack for one operation or command; may fit several clouds
// in turn. The members are the fit's scratch, so one fit at a time per object
// (user-interface thread).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CORVAObject;

class CORVAFitBase : public CORVABase {
public:
    enum : int { fitOk = 0, fitFailed = -1 };
    // Larger point sets are reduced to this many random points before the
    // iteration (start values use all points).
    static constexpr int MaxIterationPoints = 1000;
    static constexpr int MaxIterations = 20;

    CORVAFitBase();
    ~CORVAFitBase() override;

    // ---- model operations, supplied by the subclass ---------------------------

    // Asks the user for fixed values: 0 go on, -1 cancelled. May preset
    // parameters and set their fixed bits. The base asks nothing.
    virtual int AskParameters(std::vector<double>& params, std::vector<bool>& fixed);
    // A new scene object for the parameters, status text set; not yet in the
    // document.
    virtual std::unique_ptr<CORVAObject> CreateResultObject(const std::vector<double>& params) = 0;
    // Writes the free parameters (and may set the local frame); 0 or -1.
    virtual int ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed) = 0;
    virtual int GetParameterCount() const = 0;
    // Sets rows (one per working point), columns (free parameters) and the
    // Jacobian; -1 when fewer usable rows than free parameters.
    virtual int ComputeJacobian(const std::vector<double>& params, const std::vector<bool>& fixed) = 0;
    // One negated residual per working point into the right-hand side; 0.
    virtual int ComputeResiduals(const std::vector<double>& params) = 0;
    // Residual components per point (the circle's lie in a plane: 2).
    virtual int GetResidualComponents() const = 0;
    // Nonzero when the working points are degenerate for the model; may move
    // them into the local frame. The base accepts every point set.
    virtual int PrepareData();
    // One log line "<label>: ..." through the monitor.
    virtual void PrintParameters(const char* label, const std::vector<double>& params) = 0;
    // Adds the step entries to the free parameters in order.
    virtual void ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                           const std::vector<double>& step);

    // ---- drivers ------------------------------------------------------------------

    // Fits the cloud's positions from computed start values; on success the
    // parameter vector holds the fit.
    int FitCloud(CObjPtCloud& cloud, std::vector<double>& params, const std::vector<bool>& fixed);
    // The same on working points the caller has filled; with
    // startValuesGiven the parameter vector is the start as it stands.
    int FitPoints(std::vector<double>& params, bool startValuesGiven, const std::vector<bool>& fixed);
    // The Fit Object command on the document's selection: asks for fixed
    // values once, starts the document's undo step "Fit Object", then fits
    // every point cloud of the selection into a new document object next to
    // it; every other object, and every cloud that cannot be fitted, is
    // reported with "Error in Fit Object <name>".
    void FitObjects(const std::vector<CORVAObject*>& selection);

    // Frame to identity, translation 0, direction (0, 0, 1), keep-direction
    // off. Every subclass entry point calls it first.
    void ResetFrame();
    // Keeps `maxCount` random working points, in the order drawn. The draws
    // are seeded with the point count, so a point set always gives the same
    // sample.
    void SubsamplePoints(int maxCount);
    // At most MaxIterations Gauss-Newton steps; the parameters come back as
    // the best evaluated iterate, and the local frame is the one that iterate
    // was evaluated in. On -1 parameters and frame hold the last iterate.
    int IterateGaussNewton(std::vector<double>& params, const std::vector<bool>& fixed);
    double SumOfSquaredResiduals() const;

    // Damped variant (Levenberg-Marquardt on the normal equations), kept for
    // experiments; no command uses it.
    int IterateLevenbergMarquardt(std::vector<double>& params, const std::vector<bool>& fixed);
    // Residual error of params + step (free parameters only); the right-hand
    // side is left as it was.
    int EvaluateTrial(const std::vector<double>& params, const std::vector<bool>& fixed,
                      const std::vector<double>& step, std::vector<double>& trial, double& error);
    // JᵀJ (columns × columns, column-major) and Jᵀ·rhs of the current Jacobian.
    void ComputeNormalMatrix(std::vector<double>& normal, std::vector<double>& gradient) const;
    // (normal + lambda·I)·step = gradient by LU; -1 when the factorisation fails.
    int SolveNormalEquations(const std::vector<double>& normal, double lambda, const std::vector<double>& gradient,
                             std::vector<double>& step) const;
    // The Gauss-Newton step: least squares Jacobian·step = right-hand side by
    // a rank-revealing complete orthogonal factorisation (reciprocal
    // condition limit 1e-8, minimum-norm step when columns are dependent).
    // Overwrites Jacobian and right-hand side; the first `columns` entries of
    // `step` receive the step. -1 when the solver reports an error.
    int SolveStep(std::vector<double>& step);

    // ---- data -----------------------------------------------------------------------

    // Local frame: a world point p has the local coordinates R·p + t (R row-major).
    double m_dFrameRotation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    double m_dFrameTranslation[3] = {0.0, 0.0, 0.0};
    // Plane normal of a circle fit, world coordinates.
    double m_dDirection[3] = {0.0, 0.0, 1.0};
    // 1: the circle fit keeps the preset direction instead of the fitted
    // plane's normal.
    uint8_t m_bKeepDirection = 0;
    // x, y, z per point: world coordinates, or local ones after a subclass's
    // PrepareData moved them.
    std::vector<double> m_vPoints;
    // Negated residuals; the solver overwrites them with the step.
    std::vector<double> m_vRhs;
    // rows × columns, column-major (row r, column c at c·rows + r).
    std::vector<double> m_vJacobian = std::vector<double>(1, 0.0);
    int m_nRows = 1;
    int m_nColumns = 1;

protected:
    int GetPointCount() const { return static_cast<int>(m_vPoints.size() / 3); }
    // A missing bit counts as free.
    static bool IsFixed(const std::vector<bool>& fixed, size_t k) { return k < fixed.size() && fixed[k]; }
    int CountFreeParameters(const std::vector<bool>& fixed) const;
    // Sizes the Jacobian to rows × columns zeros and stores both counts.
    void ClearJacobian(int rows, int columns);
    // Sizes the right-hand side to one residual per working point.
    void PrepareResiduals();
    // Root mean square residual over the working points.
    double RmsError() const;
};
