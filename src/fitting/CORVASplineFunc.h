#pragma once
// Cubic spline curves through the ordered points of a cloud, single precision
// throughout, in two ways:
//
// - the interpolating spline passes through every point: a C1 piecewise
//   cubic Bézier curve with triple inner knots at the normalised chord
//   lengths and handles along the point tangents, each one third of the
//   chord on its side;
// - the smoothing spline has one control point more than the points at each
//   end and simple knots at the chord-length parameters. It minimises
//   (1 − w)·Σ|C(t_i) − P_i|² + w·∫|C″|², and chooses the weight w by a
//   bracketing secant search so that the largest distance of a point from
//   the curve comes near a tolerance. Near w = 1 the single-precision system
//   is badly conditioned (the second-derivative term grows with the cube of
//   the point count), so nearly straight point rows give curves that wander
//   up to the tolerance instead of lying on the line; the search still stops
//   only with the largest distance below 1.1 × the tolerance, unless it runs
//   out of its 50 solves.
//
// Both make the curve run from its first to its last control point over
// [0, 1] (four equal knots at each end). Points are taken in the order the
// cloud holds them. When all points coincide (total chord length 0) the
// parameters are spread evenly instead, so the curve is the one point.
//
// The steps of the smoothing fit expect the curve that FitSmoothingSpline
// lays out for the same cloud (m + 6 knots, m + 2 control points); given
// another, the builders give empty matrices, the solves -1 and GetResiduals
// no residuals.
//
// Results: 0, or -1 as each operation says. Created on the stack for one
// call; user-interface thread.

#include <vector>

#include "core/CORVABase.h"

class CMathFloatBandMatrix;
class CMathFloatMatrix;
class CObjPtCloud;
class CObjSplineCurve;
class CORVAObject;

class CORVASplineFunc : public CORVABase {
public:
    // Newton steps of GetResiduals stop below this parameter change.
    static constexpr float ResidualStepTolerance = 1e-6f;
    static constexpr int MaxResidualEvaluations = 20;
    static constexpr int MaxWeightSolves = 50;

    CORVASplineFunc();
    ~CORVASplineFunc() override;

    // ---- interpolating spline ---------------------------------------------------

    // Fills the curve (emptied first) with the interpolating spline of the
    // cloud: 3n + 2 knots and 3n − 2 control points for n points. A given
    // start or end tangent (three floats; null: none) replaces the point
    // tangent at that end; used as given, not normalised. Without an end
    // tangent the last handle is the midpoint of the last point and the
    // control point before it. -1 (curve untouched) below 2 points.
    int CreateInterpolatingSpline(CObjPtCloud& cloud, CObjSplineCurve& curve, const float* startTangent = nullptr,
                                  const float* endTangent = nullptr);
    // Appends the knots: four zeros, each inner point's cumulative chord
    // length three times, four ones, inner values divided by the total
    // length L. Returns L.
    float SetChordLengthTripleKnots(CObjPtCloud& cloud, CObjSplineCurve& curve);
    // Unit tangent at point `index`: along P[i+1] − P[i−1] inside, along the
    // first and the last chord at the ends. -1 with the zero vector when that
    // difference has length 0 or the index lies outside the cloud.
    int GetPointTangent(CObjPtCloud& cloud, int index, float* tangent);

    // ---- smoothing spline ---------------------------------------------------------

    // Fills the curve (emptied first) with the smoothing spline of the m
    // points: m + 6 knots, m + 2 control points. With fixed ends the first
    // and last control points are the first and last point. The weight
    // search stops when the largest point distance lies within 10 % of
    // `tolerance`, when the next weight would exceed 0.999 (or not be above
    // 0, which only a tolerance of 0 or below gives), or after 50 solves;
    // the curve keeps the last solution. -1 (curve untouched) below 2
    // points; -1 with the curve emptied when a band solve fails or gives a
    // value that is not finite (a first or last chord of length 0).
    int FitSmoothingSpline(CObjPtCloud& cloud, CObjSplineCurve& curve, float tolerance, bool fixedEnds);
    // Appends the m + 6 knots: four zeros, the cumulative chord lengths of
    // points 1 … m − 2 divided by the total, four ones. Point i has the
    // parameter knot i + 3.
    void SetChordLengthKnots(CObjPtCloud& cloud, CObjSplineCurve& curve);
    // The banded normal equations on the curve's knots: A (m × (m + 2), the
    // basis values at the point parameters), AᵀA, DᵀGD (the integral of the
    // squared second derivative as a quadratic form in the control points:
    // D the second derivative at the point parameters, G the Gram matrix of
    // the linear hat functions on them) and AᵀP ((m + 2) × 3).
    void BuildSmoothingEquations(CObjPtCloud& cloud, CObjSplineCurve& curve, CMathFloatBandMatrix& A,
                                 CMathFloatBandMatrix& AtA, CMathFloatBandMatrix& DtGD, CMathFloatMatrix& AtP);
    // Solves ((1 − w)·AᵀA + w·DᵀGD)·Q = (1 − w)·AᵀP by band LU and writes Q
    // into the control points in order. -1 (control points unchanged) when
    // the factorisation fails or the solution is not finite.
    int SolveSmoothing(CObjSplineCurve& curve, const CMathFloatBandMatrix& AtA, const CMathFloatBandMatrix& DtGD,
                       const CMathFloatMatrix& AtP, float w);
    // The same equations for the m inner control points with the end control
    // points E fixed at the first and last point (index I: columns 1 … m,
    // index E: columns 0 and m + 1): A_IᵀA_I, D_IᵀGD_I, A_Iᵀ(P − A_E·E) and
    // D_IᵀG·D_E·E (both m × 3).
    void BuildFixedEndsEquations(CObjPtCloud& cloud, CObjSplineCurve& curve, CMathFloatBandMatrix& AtA,
                                 CMathFloatBandMatrix& DtGD, CMathFloatMatrix& AtP, CMathFloatMatrix& DtGDE);
    // Solves ((1 − w)·A_IᵀA_I + w·D_IᵀGD_I)·Q_I = (1 − w)·A_Iᵀ(P − A_E·E) −
    // w·D_IᵀG·D_E·E into control points 1 … m; control point 0 becomes the
    // first point and m + 1 the last. -1 as SolveSmoothing.
    int SolveFixedEndsSmoothing(CObjPtCloud& cloud, CObjSplineCurve& curve, const CMathFloatBandMatrix& AtA,
                                const CMathFloatBandMatrix& DtGD, const CMathFloatMatrix& AtP,
                                const CMathFloatMatrix& DtGDE, float w);
    // Squared distance of every point from the curve (one per point, never
    // below 0): Newton's iteration for the nearest curve parameter, starting
    // at the point's parameter, while the parameter stays in [0, 1], the step
    // exceeds `stepTolerance` and fewer than 20 evaluations were made.
    void GetResiduals(CObjPtCloud& cloud, CObjSplineCurve& curve, float stepTolerance, std::vector<float>& residuals);

    // ---- command ---------------------------------------------------------------------

    // "Fit spline curve": asks for the tolerance and "Fixed Ends", starts the
    // undo step "Fit spline curve" and adds the smoothing spline of every
    // selected point cloud to the document next to its cloud, status text
    // "Fitted spline curve". A cloud that cannot be fitted (fewer than 2
    // points) and every other object are passed over without a message.
    // Cancel changes nothing.
    void FitSplineCurve(const std::vector<CORVAObject*>& selection);

    // ---- further tangents ------------------------------------------------------------

    // Unit tangent of the parabola through the neighbours of point `index`
    // with the parameter steps of the knot vector of SetChordLengthTripleKnots
    // (at the ends: the end chord's slope doubled minus the neighbour's
    // unnormalised tangent; with 2 points the chord). The length before
    // normalising goes to `length` when given. -1 with the zero vector when
    // the index or the knot vector does not fit the cloud, a parameter step
    // is 0, or the tangent has length 0.
    int GetBesselTangent(CObjPtCloud& cloud, int index, const std::vector<float>& knots, float* tangent,
                         float* length = nullptr);
    // End tangent mirrored from the start tangent: P[n−1] minus the mirror
    // image of P[0] + T across the plane halfway between the first and the
    // last point, normal to the chord between them. -1 when the cloud has
    // fewer than 2 points (end tangent 0) or the two points coincide (end
    // tangent = start tangent).
    int GetMirroredEndTangent(CObjPtCloud& cloud, const float* startTangent, float* endTangent);
};
