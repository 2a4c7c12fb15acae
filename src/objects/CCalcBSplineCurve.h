#pragma once
// The calculator that every CObjBSplineCurve embeds: evaluation by de Boor's
// recursion, sampling into a polyline and the derivative curves. It holds only
// the address of its curve and reads degree, dimension, knots and control
// points through the curve's accessors. It has no fits and no curvature.
//
// Not thread-safe: evaluation moves the curve's span index.

#include <vector>

class CMathVector;
class CObjBSplineCurve;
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

private:
    CObjBSplineCurve* m_pCurve = nullptr;
    // de Boor work array, (degree + 1) × dimension values.
    std::vector<double> m_Work;
};
