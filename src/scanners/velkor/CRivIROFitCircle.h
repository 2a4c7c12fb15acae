#pragma once
// Orthogonal-distance circle fit of the Velkor module. The planar fit works on
// the x and y of a cloud (z is ignored): algebraic start values from the
// centred second moments, then at most 10 Gauss–Newton steps on the geometric
// distances with a best-iterate rule (iteration 1 is never kept, so an
// iteration that stops at once on exact data returns iteration 0) and a stop
// test on relative improvements. The radius is fixed when the caller passes 0
// or more and fitted when it passes a negative value.
//
// "Fit Circle" (command 33126) projects each selected cloud onto its
// best-fit plane first and adds a CObjCircle in space. The cylinder fit embeds
// one instance (logging off) for the axis position.
//
// Lengths in millimetres. User-interface thread only; returns 0 or -1.

#include <vector>

#include "core/CORVABase.h"

class CMathFloatMatrix;
class CMathFloatVector;
class CObjCircle;
class CObjPtCloud;
class CORVAObject;

class CRivIROFitCircle : public CORVABase {
public:
    static constexpr int fitOk = 0;
    static constexpr int fitFailed = -1;
    // Gauss–Newton iterations at most, and the stop test's window and limit.
    static constexpr int maxIterations = 10;
    static constexpr int stopWindow = 2;
    static constexpr float stopLimit = 0.001f;
    // A point nearer the centre than this factor times the radius carries no
    // direction: it enters the error only.
    static constexpr float usableFactor = 0.001f;

    CRivIROFitCircle();
    ~CRivIROFitCircle() override;

    // Command 33126 on the dispatcher's selection (point clouds): radius
    // dialog, undo step "Fit Circle", one circle per cloud ("Fitted circle",
    // the cloud kept), "Fitting failed" for every cloud that does not fit.
    void FitCircle(const std::vector<CORVAObject*>& selection);
    // The same fit for one cloud into `circle` (centre, radius, plane normal);
    // radius >= 0 fixed, < 0 fitted. 0, or -1 with the circle untouched.
    int FitCircleToCloud(CObjPtCloud& cloud, float radius, CObjCircle& circle);
    // Start values and iteration on the x, y of `planar`. centre: 2 floats
    // out. radius: in when >= 0 (fixed, unchanged), else out.
    int FitCircle2D(const CObjPtCloud& planar, float* centre, float* radius);
    // The same on n planar points given as coordinate arrays.
    int FitCircle2D(const float* x, const float* y, int n, float* centre, float* radius);
    // Best-fit plane of `cloud`: planar receives every point moved by
    // (rotation, translation) with z = 0; rotation is 3 × 3 row by row; normal
    // the plane's unit normal. -1 when no plane fits (fewer than 3 points or
    // no finite plane), planar then untouched.
    int ProjectToBestFitPlane(CObjPtCloud& cloud, CObjPtCloud& planar, float* rotation, float* translation,
                              float* normal);

    // ---- stages (the radiusFixed member decides the parameter count) -------------

    // Algebraic circle of the points; -1 with fewer than 3 points or when
    // they lie on a straight line (no finite circle).
    int ComputeStartValues(const CObjPtCloud& planar, float* centre, float* radius);
    int ComputeStartValues(const float* x, const float* y, int n, float* centre, float* radius);
    // Gauss–Newton from (centre, radius); writes the best iterate back.
    int IterateCircle(const CObjPtCloud& planar, float* centre, float* radius);
    int IterateCircle(const float* x, const float* y, int n, float* centre, float* radius);
    // Residuals (2 rows per point: the vector from the circle to the point)
    // and the negated Jacobian (2n × 2 or 2n × 3) at `params` (cx, cy[, r]),
    // with `radius` the fixed radius when the radius is not a parameter.
    // error = sqrt(|residual|² / n) over all points. -1 with fewer usable
    // points than parameters.
    int ComputeResidualsAndJacobian(const CObjPtCloud& planar, const float* params, float radius,
                                    CMathFloatMatrix& jacobian, CMathFloatVector& residual, float* error);
    int ComputeResidualsAndJacobian(const float* x, const float* y, int n, const float* params, float radius,
                                    CMathFloatMatrix& jacobian, CMathFloatVector& residual, float* error);

    // x (n = 2 or 3 values) solving the symmetric positive definite system
    // AtA·x = Atb (AtA row by row with a stride of 3 doubles) by Cholesky in
    // double precision; false, x untouched, when a pivot is not clearly
    // positive (the system is rank-deficient or not finite).
    static bool SolveNormalEquations(int n, const double* AtA, const double* Atb, float* x);

    // False when a coordinate of a point is not finite: such a cloud fits
    // nothing (and would poison the plane, the spacing and the point grid).
    static bool AllPointsFinite(const CObjPtCloud& cloud);

    // 1 when the radius is given and only the centre is fitted.
    unsigned char radiusFixed = 1;
    // 1 writes the iteration to the monitor's log.
    unsigned char logging = 1;

private:
    // Copies the x and y of a cloud into m_vX, m_vY.
    void LoadPlanar(const CObjPtCloud& planar);

    std::vector<float> m_vX, m_vY;
};
