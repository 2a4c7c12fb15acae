#pragma once
// Stateless double-precision regression toolbox: small vector helpers, line,
// plane, polyline, circle, sphere, ellipse and cylinder fits, a general real
// eigen-solver (EISPACK balanc / elmhes / eltran / hqr2 / balbak, Wilkinson and
// Reinsch) and an unrestarted GMRES. No data, no state: one instance serves any
// number of threads at once; every routine touches only its arguments and its
// own work blocks.
//
// Result codes: 0 success, a small positive code for failure (each routine's
// comment lists them). Outputs are left untouched on failure unless the
// comment says otherwise.
//
// Square work matrices are arrays of n row pointers to n doubles, element
// (i, j) = row i, column j. Eigenvectors are the columns of Z: column j belongs
// to wr[j] + i·wi[j]; for a complex pair (wi[j] > 0, wi[j + 1] = -wi[j]) column
// j holds the real and column j + 1 the imaginary part of the eigenvector of
// wr[j] + i·wi[j]. Measurement matrices are n × 3 (one point a row).

#include <vector>

class CMathMatrix;
class CMathVector;
class CObjPointCloud;
class CORVAPoint;
class CSTLDuplexPoint;
class CSTLDuplexTriangle;

class CRegMathCore {
public:
    // Codes of SolveEigenproblem: kEigenOk, the two set-up failures, and the
    // step bases to which each step's own code is added.
    static constexpr int kEigenOk = 0;
    static constexpr int kEigenTooSmall = 1;
    static constexpr int kEigenNoMemory = 2;
    static constexpr int kEigenBalanceBase = 100;
    static constexpr int kEigenReduceBase = 200;
    static constexpr int kEigenAccumulateBase = 300;
    static constexpr int kEigenQRBase = 400;
    static constexpr int kEigenBackTransformBase = 500;
    static constexpr int kEigenNormalizeBase = 600;
    // HessenbergQR: the back-substitution found an all-zero matrix.
    static constexpr int kQRBackSubstitutionFailed = 99;
    // At most this many QR iterations per eigenvalue (or pair).
    static constexpr int kMaxQRIterations = 30;

    // Fits: 0 success; the failures.
    static constexpr int kFitOk = 0;
    static constexpr int kFitBadInput = 1;       // too few points, bad count or type, degenerate direction
    static constexpr int kFitNoSolution = 2;     // a linear solve or decomposition failed, or non-finite values
    static constexpr int kFitNotConverged = 3;   // step limit reached where the fit promises convergence

    CRegMathCore() = default;
    virtual ~CRegMathCore() = default;

    // ---- single-precision vector helpers ------------------------------------

    int CrossProduct(const float a[3], const float b[3], float out[3]) const;
    float DotProduct(const float a[3], const float b[3]) const;
    // Length of v; v divided by it unless the length is below 2^-52.
    float Normalize(float v[3]) const;
    double Normalize(double v[3]) const;
    // t = ((p - a)·(b - a)) / |b - a|² (not clamped), foot = a + t (b - a),
    // d2 = |p - foot|². For a = b: t = 0, foot = a. Returns 0.
    int GetFootOnLine(const float p[3], const float a[3], const float b[3], float& t, float foot[3], float& d2) const;
    int GetFootOnLine(const double p[3], const double a[3], const double b[3], double& t, double foot[3],
                      double& d2) const;

    // ---- fits of a cloud ----------------------------------------------------

    // Least-squares plane by singular value decomposition of the scatter
    // matrix (float products summed in double). 1 for an empty cloud or a
    // failed decomposition (non-finite coordinates); outputs untouched then.
    int FitPlaneToPoints(const CObjPointCloud& cloud, float centroid[3], float normal[3]) const;
    // Least-squares plane and line from the eigenvectors of the 3 × 3 scatter
    // (inertia) matrix. The component of largest magnitude of the normal or
    // direction (the first of equal ones) is positive. Outputs untouched when
    // the eigen-solver fails (an empty cloud, coinciding points).
    void FitPlaneByEigenvectors(const CObjPointCloud& cloud, double centroid[3], double normal[3]) const;
    void FitLineToPoints(const CObjPointCloud& cloud, double centroid[3], double direction[3]) const;
    // m vertices fitted by Gauss-Newton (at most 30 steps) and appended to
    // `result` in order. 1 (nothing appended) for m < 2 or an empty cloud, 2
    // when a step's least-squares solve fails.
    int FitPolylineToPoints(const CObjPointCloud& cloud, int m, CObjPointCloud& result) const;

    // ---- polyline steps -----------------------------------------------------

    // Start polyline: m = vertices.length / 3 samples spread over the fitted
    // line between the extreme projections, each replaced by the nearest
    // cloud point (the first of equal ones). 1 for an empty cloud or m < 2.
    int InitPolyline(const CObjPointCloud& cloud, CMathVector& vertices) const;
    // The same without the replacement by cloud points.
    int InitPolylineOnLine(const CObjPointCloud& cloud, CMathVector& vertices) const;
    // Residuals p - F (F the foot on the nearest segment, unclamped parameter)
    // and the 3n × 3m Jacobian. Returns 0.
    int PolylineResiduals(const CMathMatrix& X, const CMathVector& vertices, CMathVector& r, CMathMatrix& J) const;
    // As PolylineResiduals, but a point whose foot lies outside its segment
    // gets p - (nearer end vertex) and the identity for that vertex.
    int PolylineResidualsToVertex(const CMathMatrix& X, const CMathVector& vertices, CMathVector& r,
                                  CMathMatrix& J) const;
    // Derivative (3 × 6) of the foot of p on the line through a and b with
    // respect to a (columns 0-2) and b (columns 3-5). For a = b the foot is a:
    // [I, 0]. Returns 0.
    int FootPointJacobian(const double p[3], const double a[3], const double b[3], CMathMatrix& J) const;
    // Residuals p - F of every row of X for the line through a and b (3n), and
    // the 3n × 6 foot-point derivatives.
    int LineResiduals(const CMathMatrix& X, const double a[3], const double b[3], CMathVector& r) const;
    int LineFootJacobian(const CMathMatrix& X, const double a[3], const double b[3], CMathMatrix& J) const;

    // ---- eigen-solver -------------------------------------------------------

    // S_jk = Σ r_ij r_ik over the n centred points (not divided by n); returns
    // and writes the trace.
    double ComputeScatterMatrix(int n, double& trace, double* const* points, double** S) const;
    // S := trace(S)·I - S (the inertia matrix), in place.
    void ScatterToInertia(double** S) const;
    // Isolation of eigenvalues and radix scaling. Returns 0.
    int BalanceMatrix(int n, double** A, double* scale, int& low, int& high, int radix) const;
    // Stabilised elementary reduction of the active block to Hessenberg form;
    // the multipliers stay below the subdiagonal. Returns 0.
    int ReduceToHessenberg(int n, int low, int high, double** A, int* pivots) const;
    // Z := the accumulated transformation of the reduction. Returns 0.
    int AccumulateHessenbergTransforms(int n, int low, int high, double* const* A, const int* pivots, double** Z) const;
    // Double-shift QR. 0 on success; the index of an eigenvalue that took more
    // than 30 iterations; 99 when the back-substitution fails.
    int HessenbergQR(int wantVectors, int n, int low, int high, double** H, double* wr, double* wi, double** Z,
                     int* counts) const;
    // 0, or 1 (nothing changed) when the Hessenberg part of H is all zero.
    int BackSubstituteEigenvectors(int n, int low, int high, double** H, const double* wr, const double* wi,
                                   double** Z) const;
    int BackTransformEigenvectors(int n, int low, int high, const double* scale, double** Z) const;
    // Each real vector scaled so that its component of largest magnitude is
    // exactly 1; each complex pair divided by its component of largest modulus.
    int NormalizeEigenvectors(int n, double** Z, const double* wi) const;
    // The whole chain on A (destroyed). Codes: kEigen* above.
    int SolveEigenproblem(int wantVectors, int n, double** A, double** Z, double* wr, double* wi, int* work) const;
    // Smith's division; 1 with outputs untouched for a zero divisor.
    int ComplexDivide(double ar, double ai, double br, double bi, double& re, double& im) const;
    // sqrt(a² + b²) without overflow; 0 when both are below 2^-52.
    double Hypot(double a, double b) const;

    // ---- linear solve -------------------------------------------------------

    // x of A x = b (A n × n as row pointers) by unrestarted GMRES from x = 0
    // (classical Gram-Schmidt, Givens rotations), at most n steps, stopping at
    // a residual estimate of 1e-6; x = 0 when |b| <= 1e-6. 1 for n < 1 or a
    // non-finite result (x then all zeros).
    int SolveGMRES(int n, double* const* A, const double* b, double* x) const;

    // ---- double-precision helpers -------------------------------------------

    // Mean of n points; (0, 0, 0) for n <= 0.
    void ComputeCentroid(int n, double* const* points, double centre[3]) const;
    // out[i] = points[i] - centre.
    void CenterPoints(int n, double* const* points, const double centre[3], double** out) const;
    double DotProduct(const double a[3], const double b[3]) const;
    int CrossProduct(const double a[3], const double b[3], double out[3]) const;
    double SquaredDistance(const double a[3], const double b[3]) const;
    float SquaredDistance(const float a[3], const float b[3]) const;
    float Distance(const CORVAPoint& p, float x, float y, float z) const;
    float Distance(const CORVAPoint& p, const CORVAPoint& q) const;
    float Distance(const float a[3], const float b[3]) const;
    double SumOfSquares(int n, const double* v) const;
    double DotProductN(int n, const double* a, const double* b) const;
    void SwapPointers(double*& a, double*& b) const;
    // ((p - a)·(b - a)) / |b - a|²; 0 for a = b.
    double GetLineParameter(const double p[3], const double a[3], const double b[3]) const;
    // Unclamped t; nearest = the nearest point of segment ab, d2 the squared
    // distance to it.
    double ProjectPointOnSegment(const double p[3], const double a[3], const double b[3], double nearest[3],
                                 double& d2) const;
    // Distance from p to the segment a … a + d when the foot parameter lies
    // strictly inside (0, 1), else -1.
    double DistanceToSegmentInterior(const double p[3], const double a[3], const double d[3]) const;
    // Midpoint of the common perpendicular of p1 + s·d1 and p2 + t·d2. For
    // parallel lines (or a zero direction) the midpoint of p1 and its foot on
    // the second line (p2 for d2 = 0), and the result 1; else 0.
    int GetClosestLinesMidpoint(const double p1[3], const double d1[3], const double p2[3], const double d2[3],
                                double mid[3]) const;
    // Plane through q with unit normal n: returns the sign of (p - q)·n (+1,
    // -1, 0), writes its absolute value and the foot p - d·n on the plane.
    int SignedDistanceToPlane(double x, double y, double z, const double q[3], const double n[3], double& distance,
                              double foot[3]) const;
    // The point of the line through p1, p2 that lies in the plane through q
    // with normal n: 1 and the point, or 0 (point untouched) when p2 - p1 or n
    // is shorter than 1e-6 or the line is parallel to the plane (|cos| < 1e-6).
    int IntersectLinePlane(const float p1[3], const float p2[3], const float q[3], const float n[3],
                           float point[3]) const;
    // normal: read as the reference direction, written with the unit normal
    // (p0 - p1) × (p0 - p2), reversed when it points against the reference.
    // 1 (normal untouched) for a degenerate triangle, else 0.
    int GetTriangleNormal(const float p0[3], const float p1[3], const float p2[3], float normal[3]) const;
    // Smallest interior angle in radians.
    float GetMinimumAngle(const float a[3], const float b[3], const float c[3]) const;
    // Sum over the triangles, leaving out those with index -1 and those that
    // have `corner` as a corner.
    float SumOfMinimumAngles(const std::vector<CSTLDuplexTriangle*>& triangles, const CSTLDuplexPoint* corner) const;
    // Ray from p along d against the triangle (unit normal n of its corners)
    // within tolerance tau: false for |d·n| <= tau or a degenerate triangle;
    // p is advanced by d in place when it lies within tau of the triangle's
    // plane; t = (c0·n - p·n) / (d·n) must be below tau, and the hit p + t·d
    // must lie in every edge's strip. The hit is written on success.
    bool IntersectRayTriangle(float p[3], const float d[3], const CSTLDuplexTriangle& triangle, float tau,
                              float hit[3]) const;
    // Whether x lies between the line through a, b and its parallel through
    // c (points within tau of either line count), all in the plane of a, b, c.
    bool IsInsideEdgeStrip(const float x[3], const float a[3], const float b[3], const float c[3], float tau) const;
    // Rotation R with R·n/|n| = +Z. 1 (R untouched) for |n| < 1e-4 or a
    // rotation axis not longer than 1e-7; else 0. The float version returns
    // true on success and writes R row by row.
    int GetRotationToZ(const double n[3], CMathMatrix& R) const;
    bool GetRotationToZ(const float n[3], float R[9]) const;

    // ---- further fits -------------------------------------------------------

    // type 1: circle of columns 0, 1 of X, params radius, cx, cy; type 2:
    // sphere of columns 0-2, params radius, cx, cy, cz. Gauss-Newton on the
    // normal equations, at most 100 steps. 1 for another type or fewer points
    // than parameters, 2 when a solve fails.
    int FitCircleOrSphere(int type, const CMathMatrix& X, double* params) const;
    int FitSphereToPoints(const CObjPointCloud& cloud, double centre[3], double& radius) const;
    // From the start radius 1.5 and centre (0.3, -0.2, 0.4), steps solved by
    // GMRES, at most 100 steps. 3 when it has not converged by then.
    int FitSphereFromFixedStart(const CObjPointCloud& cloud, double centre[3], float& radius) const;
    int FitCircle3D(const CObjPointCloud& cloud, double centre[3], double normal[3], double& radius) const;
    // type 1 only: params cx, cy, a, b, angle (a >= b), exactly 40 steps.
    int FitEllipse2D(int type, const CMathMatrix& X, double params[5]) const;
    // When a < b: a and b exchanged and the angle turned by π/2 towards 0
    // (to +π/2 from 0), the same ellipse. Returns whether it exchanged.
    bool ExchangeEllipseAxes(double params[5]) const;
    // Nearest point of the axis-aligned ellipse (semi-axes a, b) to p.
    int ClosestPointOnEllipse(double a, double b, const double p[2], double out[2]) const;
    int FitEllipse3D(const CObjPointCloud& cloud, double centre[3], double normal[3], double& a, double& b,
                     double& angle) const;
    // Cylinder of a cloud: start point of the axis (at the smallest
    // projection of the points), unit direction, radius and length (the
    // largest projection). 1 for fewer than 5 points or a failed start line,
    // 2 when the iteration fails; outputs untouched then.
    int FitCylinderToPoints(const CObjPointCloud& cloud, double start[3], double direction[3], float& radius,
                            float& length) const;
    // Gauss-Newton on radius, axis point and axis direction (7 parameters,
    // at most 20 steps); the direction is kept at unit length. 2 when the
    // normal equations cannot be solved.
    int IterateCylinder(const CMathMatrix& X, double& radius, double axisPoint[3], double axisDir[3]) const;
    // Plane of the points (consumed) as FitPlaneByEigenvectors. 1 when the
    // eigen-solver fails.
    int FitPlaneToPointSet(std::vector<CORVAPoint*> points, double centroid[3], double normal[3]) const;
    // Line by the singular value decomposition of the float inertia matrix.
    // 1 (outputs untouched) for an empty cloud or a failed decomposition.
    int FitLineToPointsSVD(const CObjPointCloud& cloud, float centroid[3], float direction[3]) const;
    // Indices of the points within `tolerance` of the plane through c with
    // normal n. 1 when |n| < 1e-12.
    int SelectPointsNearPlane(const CObjPointCloud& cloud, const double c[3], const double n[3], double tolerance,
                              std::vector<int>& selected) const;

    // ---- residuals and Jacobians of the fits above ---------------------------

    // Circle (type 1) or sphere (type 2): residual (δ - ρ)(q - c)/δ, its
    // Jacobian of the model point with respect to (ρ, c).
    int CircleSphereResiduals(int type, const CMathMatrix& X, const double* params, CMathVector& r) const;
    int CircleSphereJacobian(int type, const CMathMatrix& X, const double* params, CMathMatrix& J) const;
    // Sphere residuals and Jacobian as plain arrays (3 rows a point; J row
    // major 3n × 4) for params radius, cx, cy, cz.
    void SphereResiduals(int n, const double* points, const double params[4], double* r) const;
    void SphereJacobian(int n, const double* points, const double params[4], double* J) const;
    // Ellipse: residual point - nearest ellipse point (2 rows a point), and the
    // derivative of that ellipse point at fixed eccentric angle projected onto
    // the ellipse's normal there (the derivative of the point's distance).
    int EllipseResiduals(const CMathMatrix& X, const double params[5], CMathVector& r) const;
    int EllipseJacobian(const CMathMatrix& X, const double params[5], CMathMatrix& J) const;
    // Cylinder: params radius, p0 (3), a (3); plain arrays, 3 rows a point, J
    // row major 3n × 7.
    void CylinderResiduals(int n, const double* points, const double params[7], double* r) const;
    void CylinderJacobian(int n, const double* points, const double params[7], double* J) const;
};
