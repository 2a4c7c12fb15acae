#pragma once
// Least-squares circular cylinder with its own start values, parametrisation
// and Gauss-Newton iteration, apart from the fit framework of CORVAFitBase.
// The automated cylinder detection fits with it: FitCylinderToObject gives a
// start cylinder for a known axis direction, RefineCylinder refines and
// checks it, FitCylinder fits with an automatic start from the three
// principal axes of the cloud. Besides these the class carries other start
// strategies (line fit, direction search, normals, quadric), a damped
// iteration, Taubin's algebraic quadric fit with its generalised eigensolver,
// helpers on fitted cylinders and self-tests; no command reaches them.
//
// A cylinder is a base point and a top point on its axis and a radius (float,
// millimetres). After a refinement base and top are the feet on the axis of
// the outermost points, so the cylinder spans the data.
//
// The local frame of the iteration: points are moved by the cloud's centroid
// and scaled so that the farthest point lies at distance 10. In it the
// cylinder has five parameters p0, p1 (x and y offset that bring the rotated
// axis onto z), p2 = α (turn about x), p3 = β (turn about y) and p4 (the local
// radius). With M = Ry(β)·Rx(α) a local point q lies on the cylinder when
// (X, Y, Z) = M·q + (p0, p1, 0) has sqrt(X² + Y²) = p4; M turns the axis
// direction onto +z. The linear algebra is single precision (the float
// matrix classes), the least-squares step LAPACK sgelsx with rank tolerance
// 1e-8.
//
// Results: 0 success; 1 (FitCylinder below 6 points, RefineCylinder
// rejected, an iteration whose evaluation failed) or -1 (no circle across
// the axis, too few points for a start) for failure. Failures write no
// outputs. The iterations log their start, every iteration and their end to
// the monitor; nothing reaches the user.
//
// A member of the detector or a stack object; one thread (the caller's).

#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CMathFloatMatrix;
class CMathFloatVector;
class CObjCylinder;
class CObjPointCloud;
class CORVAQTrafo;

class CCalcFitCylinderOld : public CORVABase {
public:
    // Parameters of the local frame.
    static constexpr int ParameterCount = 5;
    // Points of the sample on which the automatic start tries its candidates.
    static constexpr int StartSampleSize = 101;
    static constexpr int MaxIterations = 20;

    CCalcFitCylinderOld();
    ~CCalcFitCylinderOld() override;
    CCalcFitCylinderOld(const CCalcFitCylinderOld&) = delete;
    CCalcFitCylinderOld& operator=(const CCalcFitCylinderOld&) = delete;

    // ---- the fits the detectors use -------------------------------------------------

    // Automatic start and refinement: tolerance 0.01 x the cloud's average
    // point distance; the three principal-axis candidates refined on 101
    // evenly spaced points, the one of smallest error refined on the whole
    // cloud and trimmed to it. A candidate whose refinement fails never beats
    // one whose refinement succeeded; when all fail the first one goes on.
    // 0 with base, top and radius written whenever the cloud has 6 points or
    // more, even when the refinements fail (the trimmed start candidate);
    // 1 below 6 points or when the cloud's coordinates are not finite.
    int FitCylinder(CObjPointCloud& cloud, float* base, float* top, float* radius);
    // Refines the given cylinder on the cloud: 1 (inputs unchanged) below 6
    // points, when the iteration fails, or when its error exceeds the mean
    // squared distance of the points from the given axis; else 0 with the
    // refined, trimmed cylinder written back. The tolerance (0.01 x the
    // cloud's average point distance) is measured only where the local frame
    // could depend on it.
    int RefineCylinder(CObjPointCloud& cloud, float* base, float* top, float* radius);
    // FitCylinderFromAxis on the cloud's points (the first one present as
    // the origin), turned straight into m_WorkCloud, which then has no
    // average point distance.
    int FitCylinderToObject(CObjPointCloud& cloud, const float* axis, float* base, float* top, float* radius);
    // The cloud turned so that the axis direction (any length) lies on +z,
    // its first point at the origin, and a circle fitted to the turned x, y:
    // base = the circle's centre (at the mean height) back in the cloud's
    // frame, top = base + axis (the axis as given), radius the circle's.
    // -1 for an empty cloud, an axis of no length, or a failed circle fit.
    int FitCylinderFromAxis(CObjPtCloud& cloud, const float* axis, float* base, float* top, float* radius);

    // ---- the steps ------------------------------------------------------------------

    // Centroid c and principal axes e1, e2, e3 (decreasing singular value of
    // the inertia matrix; e3 along the best-fit line) of the cloud; candidate
    // k: base = c, top = c + L·e_k with L the distance of c from the origin,
    // or 1 when c is the origin, radius = the mean distance of the points
    // from that axis. bases and tops hold 9 floats (candidate k at 3k). 0, or
    // -1 (nothing written) when the axes cannot be computed (fewer than 2
    // points, coordinates that are not finite).
    int ComputeStartCandidates(CObjPointCloud& cloud, float* bases, float* tops, float* radii);
    // Gauss-Newton in the local frame, at most 20 iterations, stopped when the
    // error changes by at most 1e-6 x the local radius. error receives the
    // error evaluated before the last step (mean squared residual, divided by
    // the scale). 1 with nothing written when an evaluation fails (fewer than
    // 7 usable points) or the frame cannot be set up (an axis of no length).
    int IterateGaussNewton(CObjPointCloud& cloud, float* base, float* top, float* radius, float* error);
    // Centroid and scale into the fitter, local points (3n floats) and the
    // five parameters of the given cylinder. 0, or 1 for an axis of no length
    // or a cloud whose coordinates are not finite.
    int SetupLocalFrame(const CObjPointCloud& cloud, std::vector<float>& local, const float* base, const float* top,
                        float radius, float* params);
    // Residual vectors q - s (s the nearest cylinder point; 3 per point) and
    // the Jacobian of s (3 rows per point, 5 columns, column-major). Points
    // nearer the axis than 1e-4 x p4 are skipped: their rows stay 0. 0 with
    // error = the mean squared residual length of the used points; 1 below 7
    // used points.
    int EvaluateResiduals(const std::vector<float>& local, const float* params, CMathFloatVector& residuals,
                          CMathFloatMatrix& jacobian, float* error) const;
    // The same without the Jacobian.
    int EvaluateResidualsOnly(const std::vector<float>& local, const float* params, CMathFloatVector& residuals,
                              float* error) const;
    // base, top (one local unit along the axis above base) and radius back in
    // the cloud's frame; error divided by the scale.
    void ParametersToCylinder(float* base, float* top, float* radius, const float* params, float* error) const;
    // base and top := the feet on their line of the points with the smallest
    // and the largest parameter (0 at base, 1 at top, unclamped; the earlier
    // point on ties). Always 0; an empty cloud changes nothing.
    int TrimAxisToPoints(const CObjPointCloud& cloud, float* base, float* top) const;

    // ---- variants no command reaches ------------------------------------------------

    // Start from the least-squares line, Gauss-Newton, trim. 1 below 5 points
    // or when a step fails.
    int FitCylinderFromLine(CObjPointCloud& cloud, float* base, float* top, float* radius);
    // The least-squares line as axis: base = its point c, top = c + L·d (L as
    // for the candidates), radius = the mean distance of the points from it.
    // -1 when the line cannot be fitted.
    int StartFromLineFit(const CObjPointCloud& cloud, float* base, float* top, float* radius);
    // The radius is held when the given one is 0 or more. 1000 random points,
    // a start by direction search, the iteration with its stop test, base and
    // top trimmed to the whole cloud. -1 below 6 points or without a start, 1
    // when the iteration fails; nothing is written on failure.
    int FitCylinderSampled(CObjPtCloud& cloud, float* base, float* top, float* radius);
    // Axis directions over a hemisphere in steps of 1.5 degrees, for each the
    // circle across it on 100 random points; the direction whose circle fits
    // those points best (sum of |distance from the axis - radius|) wins. -1
    // when no circle fit succeeded.
    int StartFromDirectionSearch(CObjPtCloud& cloud, float* base, float* top, float* radius);
    // Gauss-Newton in a frame with the axis on z and the base at the origin,
    // root mean square error, stop test on the relative decrease (window 2,
    // limit 0.001). 1 with nothing written when an evaluation fails.
    int IterateWithStopTest(CObjPtCloud& cloud, float* base, float* top, float* radius);
    // Levenberg-Marquardt form of IterateGaussNewton: λ from 0.001 on the
    // first four diagonal entries of JᵀJ, times 10 after a step that does not
    // lower the squared residual norm, times 0.1 after one that does; at most
    // 10 inner and 20 outer steps; stops after two successive changes of the
    // root mean square error below 1e-6 x radius. 1 with nothing written when
    // the first evaluation fails.
    int IterateLevenbergMarquardt(CObjPointCloud& cloud, float* base, float* top, float* radius, float* error);
    // Axis = normal of the plane through the normals estimated at 1000 drawn
    // points (taken as points), then FitCylinderFromAxis on the drawn points.
    // -1 with 2 or fewer normals or when the circle fit fails.
    int StartFromNormals(CObjPtCloud& cloud, float* axis, float* base, float* top, float* radius);
    // Least-squares quadric x² + A y² + B z² + C xy + D xz + E yz + F x + G y
    // + H z + I = 0; axis from the quadratic terms, axis point from a 4 x 3
    // least-squares system, radius from the remaining terms; top = base +
    // unit axis. -1 below 9 points or when the quadric is no cylinder.
    int StartFromQuadric(CObjPtCloud& cloud, float* base, float* top, float* radius);

    // The double-precision cylinder regression of the regression core
    // (CRegMathCore::FitCylinderToPoints): base = its axis point, top = base
    // + length x unit direction, radius. 0, or the regression's code (1 below
    // 5 points or without a start line, 2 when its iteration fails) with
    // nothing written.
    int FitCylinderRegression(const CObjPointCloud& cloud, float* base, float* top, float* radius);

    // The object's covered arcs: the angles of the points about its axis
    // (points nearer the axis than 0.01 x radius skipped), split wherever two
    // successive angles are at least `gap` apart, replace its value pairs.
    // Returns the number of arcs.
    int ComputeCoveredArcs(const CObjPtCloud& cloud, CObjCylinder& cylinder, float gap) const;
    // TrimAxisToPoints on the records of a record cloud.
    int TrimAxisToCloud(const CObjPtCloud& cloud, float* base, float* top) const;
    // Points whose distance from the axis lies strictly within radius ±
    // halfWidth.
    int CountPointsInBand(const CObjPtCloud& cloud, const float* base, const float* top, float radius,
                          float halfWidth) const;
    // n pairs of points (base circle, then top circle) at the angles 2πk/n,
    // appended to the cloud.
    void AddCylinderGenerators(int n, const float* base, const float* top, float radius, CObjPtCloud& cloud) const;

    // ---- Taubin's quadric fit ---------------------------------------------------------

    // M = mean of v·vᵀ with v = (1, x, y, z, x², xy, xz, y², yz, z²), N =
    // mean of ∇v·∇vᵀ, the coefficients from M a = λ N a and shown in the
    // active view. Needs more than 4 points; returns -1 (a trial fit: the
    // coefficients are only shown).
    int FitQuadricTaubin(const CObjPtCloud& cloud);
    // The eigenvector of the smallest λ of M a = λ N a for the 10 x 10 pair
    // (column-major, M positive definite, N positive semidefinite of reduced
    // rank), unit length, into coefficients (10 floats). 0, or -1 with a log
    // line naming the step that failed.
    int SolveGeneralizedEigen(const float* M, const float* N, float* coefficients);
    // Cholesky factorisation with diagonal pivoting of the symmetric
    // positive semidefinite n x n matrix A (column-major), stopped at the
    // numerical rank: P·A·Pᵀ ≈ L·Lᵀ with L n x rank (column-major, leading
    // dimension n, into L) and the pivot order into permutation (row k of
    // P·A is row permutation[k] of A). Returns the rank; 0 when A has none.
    int PivotedCholesky(const float* A, int n, float* L, int* permutation);
    // Self-test of the generalised eigensolver on a fixed 5 x 5 pair; logs
    // its matrices and returns -1.
    int TestGeneralizedEigen();
    // The title, then the matrix row by row ("\t%5.4f" per entry); with
    // lowerOnly only the entries on and below the diagonal.
    void LogMatrix(const float* values, int rows, int columns, int leadingDimension, const char* title,
                   bool lowerOnly = false) const;
    // Points of the quadric with the ten coefficients inside the cloud's
    // bounding box: the generator seeded with 1, 10,000 random directions from
    // the box centre, the roots along each ray up to where it leaves the box.
    void SampleQuadricSurface(const float* coefficients, const CObjPtCloud& cloud, CObjPtCloud& surface) const;
    // SampleQuadricSurface shown as a temporary cloud (point size 2) of the
    // active view; without a view nothing is shown.
    void ShowQuadricSurface(const float* coefficients, const CObjPtCloud& cloud) const;

    // ---- self-tests -------------------------------------------------------------------

    // trafo := the rotation Rz(angles[2])·Ry(angles[1])·Rx(angles[0]) and the
    // translation.
    void SetTrafoFromAngles(CORVAQTrafo& trafo, const float* angles, const float* translation) const;
    // Rotation matrices from angles against quaternion transforms; logs both
    // images of a few points and returns -1.
    int TestRotations();
    // Two fixed triangles drawn as marker lines and tested for intersection;
    // logs the answer and returns -1.
    int TestTriangleIntersection();

    // ---- data -----------------------------------------------------------------------

    // Centroid and scale of the last local frame.
    float m_fCentroid[3] = {0.0f, 0.0f, 0.0f};
    float m_fScale = 1.0f;
    // Set to 0.01 x the cloud's average point distance by FitCylinder and
    // FitCylinderFromLine, and by RefineCylinder when its frame needs it
    // (the distance grids the cloud; a far point or a tilted axis decides the
    // frame without it).
    float m_fTolerance = 1e-4f;
    // Read by FitCylinderSampled's iteration only.
    bool m_bRadiusFixed = false;
    // The cloud turned into the frame of an axis by FitCylinderFromAxis.
    CObjPtCloud m_WorkCloud;

private:
    // The cloud whose average point distance gives m_fTolerance when the
    // local frame first needs it (during RefineCylinder); null: m_fTolerance
    // holds.
    CObjPointCloud* m_pToleranceCloud = nullptr;
    // m_fTolerance, measured first when it is pending.
    float MeasuredTolerance();
    // The largest value the tolerance can take: m_fTolerance unless it is
    // pending; then 0.01 x twice the cloud's spacing estimate (each
    // nearest-neighbour distance the average takes lies below that, and
    // without any it is the estimate), or the measured tolerance where that
    // bound is not known to hold.
    float ToleranceCeiling();
    // The unit axis, false for an axis of no length or not finite.
    static bool UnitDirection(const float* axis, float* unit);
    // The frame that takes `first` to the origin and the unit axis onto +z.
    void AxisFrame(const CORVAPt& first, const float* unit, float* R, float* t) const;
    // The circle fitted to m_WorkCloud (turned by R, t) across the axis:
    // FitCylinderFromAxis's outputs.
    int CircleAcrossAxis(const float* axis, const float* R, const float* t, float* base, float* top, float* radius);
    // The frame of IterateWithStopTest: rows u, v, d (d the unit axis, u
    // towards the first point off the axis) and the base as origin.
    int SetupLocalFrame2(const CObjPtCloud& cloud, std::vector<float>& local, const float* base, const float* top,
                         float radius, float* params, float* frame) const;
    // Root mean square error; the radius column left out when it is fixed.
    int EvaluateResiduals2(const std::vector<float>& local, const float* params, CMathFloatVector& residuals,
                           CMathFloatMatrix& jacobian, float* error) const;
    void ParametersToCylinder2(float* base, float* top, float* radius, const float* params, const float* frame,
                               const float* origin) const;
};
