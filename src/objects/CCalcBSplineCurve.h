#pragma once
// The calculator that every CObjBSplineCurve embeds. It holds only the
// address of its curve and reads and writes degree, dimension, knots and
// control points through the curve's accessors.
//
// Two libraries define its members: objects (CCalcBSplineCurve.cpp) has
// evaluation by de Boor's recursion, sampling into a polyline and the
// derivative curves; fitting (src/fitting/CCalcBSplineCurve_Fitting.cpp) has
// the basis functions, the fits (least squares, smoothing, smoothing to a
// tolerance, interpolation), projection and curvature analysis. Code that
// calls the second group links the fitting library.
//
// Knot vectors made by the fits are clamped to [0, 1] (degree + 1 zeros and
// ones), so a fitted curve starts at its first and ends at its last control
// point. The fits take the points in the order the cloud holds them (an
// ordered polyline). Results 0 and 1 mean success and refusal; a refusal
// leaves the curve as it was.
//
// Not thread-safe: evaluation moves the curve's span index.

#include <vector>

class CMathMatrix;
class CMathSpMatrix;
class CMathVector;
class CObjBSplineCurve;
class CObjPointCloud;
class CObjPtCloud;

class CCalcBSplineCurve {
public:
    CCalcBSplineCurve();
    virtual ~CCalcBSplineCurve();
    CCalcBSplineCurve(const CCalcBSplineCurve&) = delete;
    CCalcBSplineCurve& operator=(const CCalcBSplineCurve&) = delete;

    void SetCurve(CObjBSplineCurve* curve) { m_pCurve = curve; }
    CObjBSplineCurve* GetCurve() const { return m_pCurve; }

    // Appends to the cloud (normal 0, default colour, tag 0): the first
    // control point, then for every knot span i = p .. knot count − p − 2 the
    // curve point at knot i (not for the first span) and n points at
    // knot[i] + k·(knot[i+1] − knot[i])/(n + 1), k = 1 .. n, then the last
    // control point. Coordinates 0, 1, 2 are used. A curve without a
    // consistent control net (see CObjBSplineCurve::IsConsistent) or with
    // fewer than three dimensions appends nothing.
    void SampleToCloud(int n, CObjPtCloud& cloud);

    // The curve point at t (all dimension coordinates; `point` is enlarged
    // when shorter). At or beyond the last knot: the last control point
    // (coordinates 0 to 2). Otherwise the span search starts at the curve's
    // span index, advances with CObjBSplineCurve::SetSpan (which wraps back to
    // the degree) and leaves the found span there. A parameter outside every
    // non-empty span (before the domain, or in the tail of an unclamped knot
    // vector) is evaluated on the nearest span's polynomial. An inconsistent
    // curve writes zeros.
    void Evaluate(double t, CMathVector& point);

    // Makes derivative curves 1 .. order where the links are still empty:
    // degree one less, one control point and two knots fewer, Q_j =
    // p·(P_{j+1} − P_j)/(t_{j+p+1} − t_{j+1}) (0 where that knot difference is
    // 0: the basis function it scales is zero there). Each is owned by the
    // curve before it. 1 when order < 0, order > degree or the curve has no
    // consistent control net (nothing made), else 0.
    int BuildDerivativeCurves(int order);

    // ---- fitting library: src/fitting/CCalcBSplineCurve_Fitting.cpp --------

    // Cox–de Boor value of basis function N_(i, b−2)(t) on `knots` for a
    // curve of degree p (b = degree of the basis function + 2, b >= 2). At the
    // top call (b = p + 2) the last basis function is 1 at the last knot.
    // Knot differences of clamped vectors that are 0 are skipped by index
    // tests (no division by zero there).
    static double EvaluateBasis(const CMathVector& knots, int p, int i, int b, double t);

    // C(t) and C′(t) (not normalised); needs degree >= 1 (else C′ = 0).
    void EvaluatePointAndTangent(double t, CMathVector& point, CMathVector& tangent);

    // Chord-length knots for the m rows of P (m >= 2) and the curve's degree
    // p: p + 1 zeros, u_(p+i) = u_(p+i−1) + c_i/S (i = 1 .. m − 2) with chords
    // c_i = max(0.1/(m − 1), |P_i − P_(i−1)|) and S their sum, p + 1 ones.
    // Point i has the parameter u_(p+i); n = m + p − 1 control points fit.
    void SetChordLengthKnots(const CMathMatrix& P);

    // Least squares with n control points of degree p through the ends:
    // refuses unless p >= 1, p + 1 <= n < m, m > p + 2 and the polyline has a
    // length; refuses a singular normal system.
    int FitLeastSquares(const CObjPointCloud& points, int unused, int p, int n);
    // The same with a weight per point (`weights`, one per point, >= 0).
    int FitLeastSquaresWeighted(const CObjPointCloud& points, const CMathVector& weights, int p, int n);

    // Normal equations of the smoothing fit over the curve's current knots
    // (SetChordLengthKnots, n = m + p − 1): basis matrix A (m × n, p − 1
    // superdiagonals), AᵀA (p − 1 bands), DᵀGD (p bands: Qᵀ·DᵀGD·Q =
    // ∫|C″|²) and AᵀP (n × 3). The cubic version writes the matrices out
    // directly; the general one works for degrees 3 to 6. Without knots of
    // that kind for P (or another degree) the outputs come back empty.
    void BuildCubicNormalEquations(const CMathMatrix& P, CMathSpMatrix& A, CMathSpMatrix& AtA, CMathSpMatrix& DtGD,
                                   CMathMatrix& AtP);
    void BuildNormalEquations(const CMathMatrix& P, CMathSpMatrix& A, CMathSpMatrix& AtA, CMathSpMatrix& DtGD,
                              CMathMatrix& AtP);
    // G_(j,l) = ∫ N_j·N_l over [0, 1] for the degree p − 2 basis functions
    // 2 .. n − 1 of the curve's knots, by Gauss–Legendre quadrature with
    // p − 1 nodes per span (exact). Degrees 3 to 6.
    void BuildSecondDerivativeGram(CMathSpMatrix& G);
    // Solves ((1 − w)·AᵀA + w·DᵀGD)·Q = (1 − w)·AᵀP by band LU and stores Q
    // as the control points (3 coordinates). 1 when the system is singular
    // or the sizes do not match: the control points stay as they were.
    int SolveCubicSmoothing(const CMathSpMatrix& AtA, const CMathSpMatrix& DtGD, const CMathMatrix& AtP, double w);
    int SolveSmoothing(const CMathSpMatrix& AtA, const CMathSpMatrix& DtGD, const CMathMatrix& AtP, double w);

    // Minimises (1 − w)·Σ|C(t_i) − P_i|² + w·∫|C″|² over a curve of degree p
    // with a knot at every point. Refuses (1) unless 3 <= p <= 6, 0 < w < 1
    // and p + 2 < m, or when the solve fails.
    int FitSmoothing(const CObjPointCloud& points, int p, int unused, double w);
    // Cubic smoothing fit whose weight is searched (secant steps inside a
    // bracket) until the largest point distance lies within 0.8 to 1.2 times
    // `tolerance`, the next weight would exceed 0.999, or 50 solves were made.
    // Logs each solve's point distances on one line. Refuses (1) when m <= 5,
    // tolerance <= 0 or a solve fails.
    int FitSmoothingToTolerance(const CObjPointCloud& points, int unused, double tolerance);
    // One cubic smoothing solve with weight w, writing AᵀA, DᵀGD and AᵀP to
    // "AtA.dat", "DtGD.dat" and "AtP.dat" in the user's data folder first.
    // Refuses (1) when m <= 5, w is outside (0, 1) or the solve fails.
    int FitSmoothingDump(const CObjPointCloud& points, int unused, double w);
    // The cubic smoothing system with the end control points fixed to the
    // first and last point and eliminated, in dense matrices over the inner
    // control points 1 .. n − 2 (for up to a few hundred points): AᵀA and
    // DᵀGD of the inner ones, AtR = inner rows of Aᵀ·(P − ends' share) and
    // DtGDEnds = the ends' share of DᵀGD·Q (both (n − 2) × 3). Needs the
    // chord-length knots of P.
    void BuildFixedEndsEquations(const CMathMatrix& P, CMathMatrix& AtA, CMathMatrix& DtGD, CMathMatrix& AtR,
                                 CMathMatrix& DtGDEnds);
    // Solves ((1 − w)·AᵀA + w·DᵀGD)·X = (1 − w)·AtR − w·DtGDEnds by LU and
    // stores P_0, X, P_(m−1) as the control points; 1 when singular.
    int SolveFixedEndsSmoothing(const CMathMatrix& AtA, const CMathMatrix& DtGD, const CMathMatrix& AtR,
                                const CMathMatrix& DtGDEnds, const CMathMatrix& P, double w);
    // The tolerance fit on that system: secant steps on the largest squared
    // distance until it lies within 0.81 to 1.21 times tolerance², or 50
    // solves. Refuses (1) when m <= 5, tolerance <= 0 or a solve fails.
    int FitFixedEndsToTolerance(const CObjPointCloud& points, int unused, double tolerance);
    // Largest squared distance between A·Q (the curve at the points'
    // parameters) and the points; -1 on mismatched sizes.
    double GetMaxResidual(const CMathSpMatrix& A, const CMathMatrix& P);

    // Squared distance of each row of P to the curve, by Newton steps from
    // its parameter (at most 20 evaluations, a step leaving [0, 1] not
    // taken, stopping at |step| <= tolerance). `params` stays unchanged.
    void GetResiduals(const CMathMatrix& P, const CMathVector& params, double tolerance, CMathVector& residuals);
    // The same iteration for one point (3 coordinates) from `t`, which keeps
    // the last parameter inside [0, 1] reached; squared distance out.
    void ProjectPoint(const double* point, double& t, double tolerance, double& distance2);

    // Cubic interpolation with C″ = 0 at both ends, knots by chord length;
    // records `dimension` (coordinates beyond 3 are 0). Refuses (1) below 2
    // points, a dimension below 1, or a singular system.
    int Interpolate(const CObjPointCloud& points, int dimension);
    // The same through a cloud's points; a non-null start (end) tangent
    // replaces the free end condition there.
    int InterpolateWithTangents(const CObjPtCloud& points, const double* startTangent, const double* endTangent);

    // Curvature at each parameter: signed for 2-D curves, |C′ × C″|/|C′|³ for
    // 3-D ones. 0 where it is undefined: C′ = 0, degree < 2, another
    // dimension.
    void GetCurvature(const CMathVector& params, CMathVector& curvature);
    // Arc-length derivative of the curvature (2-D curves as 3-D ones in the
    // plane z = 0; C‴ = 0 for degree 2); 0 where the curve stands still or is
    // straight, or where the curve has no curvature.
    void GetCurvatureDerivative(const CMathVector& params, CMathVector& derivative);
    // Largest |κ| over n samples at (i + 0.5)/n and the samples of steepest
    // curvature change before and after it. 1 when n < 1, the curve has no
    // curvature (degree < 2, a dimension other than 2 and 3) or the peak is
    // the first or last sample (outputs unchanged).
    int FindCurvaturePeak(int n, double& peak, double& before, double& after);
    // Osculating circle at t of a 3-D curve: 1 for other dimensions, a
    // standing or straight curve, else 0.
    int GetOsculatingCircle(double t, CMathVector& centre, CMathVector& axis, double& radius);

    // Appends Q_0, C(i/(n − 1)) for i = 1 .. n − 2 and Q_(n−1) (n >= 2) and
    // sets the object's box from them.
    void SampleToObject(int n, CObjPointCloud& points);
    // The same into a cloud (default colour, tag 0).
    void SampleToPtCloud(int n, CObjPtCloud& cloud);

    // Nodes and weights of the count-point Gauss–Legendre rule on [−1, 1]:
    // 0 for 2 to 5 points, else 1 (nothing written).
    static int GetGaussLegendreRule(int count, double* nodes, double* weights);

private:
    CObjBSplineCurve* m_pCurve = nullptr;
    // de Boor work array, (degree + 1) × dimension values.
    std::vector<double> m_Work;
};
