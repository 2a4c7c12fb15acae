/*
 * Turns the knots and control points of a B-spline into curve points, polylines and derivative
 * curves. Evaluate does the numerical work and SampleToCloud calls it with rising parameters,
 * while BuildDerivativeCurves works on the control points alone and hangs its results on the curve
 * as a chain. The calculator keeps only the curve's address and a scratch array, so SetCurve must
 * come first. Evaluation changes both that array and the curve's span index, so calls on one curve
 * must not overlap.
 */
#include "objects/CCalcBSplineCurve.h"

#include <algorithm>
#include <memory>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

CCalcBSplineCurve::CCalcBSplineCurve() = default;

CCalcBSplineCurve::~CCalcBSplineCurve() = default;

namespace {

// Coordinates 0..2 of control point `row` (column-major matrix).
CORVAPt ControlPointAsPt(const CMathMatrix& m, int row)
{
    return orvena::objects::MakeSamplePoint(static_cast<float>(m.data[row]), static_cast<float>(m.data[row + m.rows]),
                                            static_cast<float>(m.data[row + 2 * m.rows]));
}

}   // namespace

// The number of points added depends on n and the span count, not on the knot values. With degree
// 3, 10 knots and n = 4 the spans are 3 to 5, giving 2 end points, 2 inner knots and 3 x 4 points
// between, 16 in all. An empty span has step 0 and repeats its knot's point.
void CCalcBSplineCurve::SampleToCloud(int n, CObjPtCloud& cloud)
{
    CObjBSplineCurve* curve = m_pCurve;
    if (!curve || !curve->IsConsistent() || curve->GetDimension() < 3)
        return;
    const CMathMatrix& control = *curve->GetControlPoints();
    const double* knots = curve->GetKnotVector()->data;
    const int K = curve->GetKnotCount();
    const int p = curve->GetDegree();
    CMathVector point(curve->GetDimension());
    auto appendCurvePoint = [&](double t) {
        Evaluate(t, point);
        cloud.AddPoint(orvena::objects::MakeSamplePoint(static_cast<float>(point.data[0]),
                                                        static_cast<float>(point.data[1]),
                                                        static_cast<float>(point.data[2])));
    };
    cloud.AddPoint(ControlPointAsPt(control, 0));
    for (int i = p; i <= K - p - 2; ++i) {
        // The first span's knot is left out because the first control point already stands for the
        // start.
        if (i > p)
            appendCurvePoint(knots[i]);
        const double step = (knots[i + 1] - knots[i]) / static_cast<double>(n + 1);
        for (int k = 1; k <= n; ++k)
            appendCurvePoint(knots[i] + static_cast<double>(k) * step);
    }
    cloud.AddPoint(ControlPointAsPt(control, control.rows - 1));
}

void CCalcBSplineCurve::Evaluate(double t, CMathVector& point)
{
    CObjBSplineCurve* curve = m_pCurve;
    const int dim = curve ? std::max(curve->GetDimension(), 0) : 0;
    if (point.length < std::max(dim, 3))
        point.Resize(std::max(dim, 3));
    if (!curve || !curve->IsConsistent()) {
        std::fill(point.data, point.data + point.length, 0.0);
        return;
    }
    const CMathMatrix& control = *curve->GetControlPoints();
    const int rows = control.rows;
    const double* P = control.data;
    const double* knots = curve->GetKnotVector()->data;
    const int K = curve->GetKnotCount();
    const int p = curve->GetDegree();
    const int lastSpan = K - p - 2;   // spans run from p to K − p − 2 (= rows − 1)

    auto writeControlPoint = [&](int row) {
        for (int c = 0; c < std::min(dim, 3); ++c)
            point.data[c] = P[row + c * rows];
    };
    // The span test below is half-open, so the last knot would lie in no span; it has to be
    // answered before the search.
    if (t >= knots[K - 1]) {
        writeControlPoint(rows - 1);
        return;
    }

    int span = curve->GetSpan();
    // The stored index may not fit the present degree and knots; it is brought into range before
    // it is used to index them.
    if (span < p || span > lastSpan) {
        curve->SetSpan(p);
        span = curve->GetSpan();
    }
    // Each span is visited at most once; a parameter that lies in none of them
    // (before the domain, in an unclamped tail, or NaN) takes the nearest
    // non-empty span instead of searching forever.
    bool found = false;
    for (int visited = 0; visited <= lastSpan - p + 1; ++visited) {
        if (knots[span] <= t && t < knots[span + 1]) {
            found = true;
            break;
        }
        curve->SetSpan(span + 1);
        // The index is read back because SetSpan may wrap: with p = 3 and last span 5, the step
        // after 5 is 3. This is how a parameter below the starting span is still found.
        span = curve->GetSpan();
    }
    if (!found) {
        int first = -1, last = -1;
        for (int s = p; s <= lastSpan; ++s)
            if (knots[s] < knots[s + 1]) {
                if (first < 0)
                    first = s;
                last = s;
            }
        // With no non-empty span the recursion would divide by zero, so the first control point is
        // the answer.
        if (first < 0) {
            writeControlPoint(0);
            return;
        }
        // NaN fails this comparison and takes the last non-empty span, so the search ends and the
        // NaN passes into the result.
        span = t < knots[first] ? first : last;
        curve->SetSpan(span);
    }

    // de Boor's recursion on the span: d_j = P_{span−p+j}, blended p times.
    m_Work.resize(static_cast<size_t>(p + 1) * static_cast<size_t>(dim));
    double* d = m_Work.data();
    for (int j = 0; j <= p; ++j)
        for (int c = 0; c < dim; ++c)
            d[j * dim + c] = P[(span - p + j) + c * rows];
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            // j runs downwards so that d[j - 1] still holds the value of the previous round. The
            // divisor covers at least the found span, which is non-empty, so it is above 0 for
            // ascending knots. Example: p = 2, knots 0 0 0 1 1 1, t = 0.5 gives span 2 and alpha
            // 0.5 throughout, hence 0.25 P0 + 0.5 P1 + 0.25 P2.
            const int i0 = span - p + j;
            const double alpha = (t - knots[i0]) / (knots[span + 1 + j - r] - knots[i0]);
            for (int c = 0; c < dim; ++c)
                d[j * dim + c] = (1.0 - alpha) * d[(j - 1) * dim + c] + alpha * d[j * dim + c];
        }
    for (int c = 0; c < dim; ++c)
        point.data[c] = d[p * dim + c];
}

int CCalcBSplineCurve::BuildDerivativeCurves(int order)
{
    CObjBSplineCurve* curve = m_pCurve;
    // The limit on order keeps the degree at 1 or more wherever a derivative is taken, so p - 1
    // never falls below 0. Order 0 makes nothing and succeeds.
    if (!curve || order < 0 || order > curve->GetDegree() || !curve->IsConsistent())
        return 1;
    for (int k = 1; k <= order; ++k) {
        // An existing link is followed as it stands, without comparing it with the current control
        // points.
        if (!curve->GetDerivative()) {
            const int dim = curve->GetDimension();
            const int p = curve->GetDegree();
            const int n = curve->GetControlPointCount();
            const int K = curve->GetKnotCount();
            auto derivative = std::make_unique<CObjBSplineCurve>(dim, p - 1, n - 1, K - 2);
            const double* t = curve->GetKnotVector()->data;
            const CMathMatrix& P = *curve->GetControlPoints();
            CMathVector* dk = derivative->GetKnotVector();
            // Dropping the first and last knot lowers the end multiplicity of a clamped vector
            // from p + 1 to p, as degree p - 1 needs. A cubic with 6 control points and 10 knots
            // gives degree 2 with 5 and 8.
            for (int j = 0; j < K - 2; ++j)
                dk->data[j] = t[j + 1];
            CMathMatrix* Q = derivative->GetControlPoints();
            for (int j = 0; j < n - 1; ++j) {
                const double span = t[j + p + 1] - t[j + 1];
                for (int c = 0; c < dim; ++c)
                    Q->data[j + c * Q->rows] =
                        span != 0.0 ? p * (P.data[j + 1 + c * P.rows] - P.data[j + c * P.rows]) / span : 0.0;
            }
            curve->SetDerivative(std::move(derivative));
        }
        // The next round differentiates the curve just reached, so each order builds on the one
        // before.
        curve = curve->GetDerivative();
    }
    return 0;
}
