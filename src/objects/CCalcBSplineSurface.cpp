/*
 * Computes, from a surface's control net, the control points of its iso-parameter curves and the
 * surfaces of its partial derivatives. Two helpers do the work for both directions, chosen by a
 * flag, and read the net as x, y and z matrices stored column by column: entry (i, j) lies at i +
 * j * rows. Their results are new objects; only BuildDerivativeSurfaces changes the surface, by
 * filling its derivative links.
 */
#include "objects/CCalcBSplineSurface.h"

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBSplineSurface.h"

CCalcBSplineSurface::CCalcBSplineSurface() = default;

CCalcBSplineSurface::~CCalcBSplineSurface() = default;

namespace {

// Points of the curves through the lines of the control net at parameter t:
// alongRows = true runs through each row (varying the column, degree v,
// knots v), false through each column (degree u, knots u).
std::vector<float> IsoCurvePolygon(const CObjBSplineSurface& s, double t, bool alongRows)
{
    // Has to come before the matrices and knots are dereferenced below.
    if (!s.IsConsistent())
        return {};
    const CMathMatrix* X = s.GetControlX();
    const CMathMatrix* Y = s.GetControlY();
    const CMathMatrix* Z = s.GetControlZ();
    const int rows = X->rows;
    const int columns = X->columns;
    const int lines = alongRows ? rows : columns;
    const int count = alongRows ? columns : rows;
    const int degree = alongRows ? s.GetDegreeV() : s.GetDegreeU();
    const CMathVector* knots = alongRows ? s.GetKnotsV() : s.GetKnotsU();

    // One scratch curve serves every line of the net: degree and knots are the same for each, so
    // the knots are copied once and the loop only overwrites the control points.
    CObjBSplineCurve curve(3, degree, count, knots->length);
    CMathVector* curveKnots = curve.GetKnotVector();
    for (int k = 0; k < knots->length; ++k)
        curveKnots->data[k] = knots->data[k];
    CMathMatrix* control = curve.GetControlPoints();
    CMathVector point(3);
    std::vector<float> polygon(static_cast<size_t>(3) * static_cast<size_t>(lines));
    for (int line = 0; line < lines; ++line) {
        for (int k = 0; k < count; ++k) {
            // With 4 rows, entry k = 2 of row 1 is at 1 + 2 * 4 = 9, and entry k = 2 of column 1
            // at 2 + 1 * 4 = 6. The curve's own net is count by 3, so its y values start at count
            // and its z values at 2 * count.
            const int element = alongRows ? line + k * rows : k + line * rows;
            control->data[k] = X->data[element];
            control->data[k + count] = Y->data[element];
            control->data[k + 2 * count] = Z->data[element];
        }
        curve.GetCalculator().Evaluate(t, point);
        for (int c = 0; c < 3; ++c)
            polygon[static_cast<size_t>(3 * line + c)] = static_cast<float>(point.data[c]);
    }
    return polygon;
}

// One direction's derivative net: rows (alongU) or columns shrink by one.
std::unique_ptr<CObjBSplineSurface> Derivative(const CObjBSplineSurface& s, bool alongU)
{
    const int p = alongU ? s.GetDegreeU() : s.GetDegreeV();
    if (!s.IsConsistent() || p < 1)
        return nullptr;
    const int rows = s.GetControlX()->rows;
    const int columns = s.GetControlX()->columns;
    const int newRows = alongU ? rows - 1 : rows;
    const int newColumns = alongU ? columns : columns - 1;
    const CMathVector* t = alongU ? s.GetKnotsU() : s.GetKnotsV();

    auto d = std::make_unique<CObjBSplineSurface>(0);
    d->SetDimension(s.GetDimension());
    d->SetDegreeU(alongU ? p - 1 : s.GetDegreeU());
    d->SetDegreeV(alongU ? s.GetDegreeV() : p - 1);
    // Dropping the first and last knot matches the lower degree: degree 2 with knots 0 0 0 1 1 1
    // becomes degree 1 with 0 0 1 1, and three control points become two.
    auto shortened = new CMathVector(t->length - 2);
    for (int k = 0; k < t->length - 2; ++k)
        shortened->data[k] = t->data[k + 1];
    const CMathVector* other = alongU ? s.GetKnotsV() : s.GetKnotsU();
    if (alongU) {
        d->SetKnotsU(shortened);
        d->SetKnotsV(new CMathVector(*other));
    } else {
        d->SetKnotsU(new CMathVector(*other));
        d->SetKnotsV(shortened);
    }
    const CMathMatrix* source[3] = {s.GetControlX(), s.GetControlY(), s.GetControlZ()};
    CMathMatrix* target[3];
    for (int c = 0; c < 3; ++c) {
        target[c] = new CMathMatrix(newRows, newColumns);
        for (int i = 0; i < newRows; ++i)
            for (int j = 0; j < newColumns; ++j) {
                const int k = alongU ? i : j;   // index along the derivative direction
                // For degree 2 and knots 0 0 0 1 1 1, k = 0 gives t[3] - t[1] = 1, so the first
                // new point is 2 * (P1 - P0). Repeated inner knots can make the span 0, as for
                // degree 1, knots 0 0 0.5 0.5 1 1 and k = 1; the guard below then stores 0 instead
                // of dividing.
                const double span = t->data[k + p + 1] - t->data[k + 1];
                const double next = alongU ? source[c]->data[(i + 1) + j * rows] : source[c]->data[i + (j + 1) * rows];
                const double here = source[c]->data[i + j * rows];
                // The target is indexed with newRows, not rows, because along u its columns are
                // one entry shorter than the source's.
                target[c]->data[i + j * newRows] = span != 0.0 ? p * (next - here) / span : 0.0;
            }
    }
    d->SetControlX(target[0]);
    d->SetControlY(target[1]);
    d->SetControlZ(target[2]);
    return d;
}

}   // namespace

std::vector<float> CCalcBSplineSurface::GetIsoCurveRows(double t)
{
    return m_pSurface ? IsoCurvePolygon(*m_pSurface, t, true) : std::vector<float>();
}

std::vector<float> CCalcBSplineSurface::GetIsoCurveColumns(double t)
{
    return m_pSurface ? IsoCurvePolygon(*m_pSurface, t, false) : std::vector<float>();
}

std::unique_ptr<CObjBSplineSurface> CCalcBSplineSurface::GetDerivativeSurfaceU() const
{
    return m_pSurface ? Derivative(*m_pSurface, true) : nullptr;
}

std::unique_ptr<CObjBSplineSurface> CCalcBSplineSurface::GetDerivativeSurfaceV() const
{
    return m_pSurface ? Derivative(*m_pSurface, false) : nullptr;
}

void CCalcBSplineSurface::BuildDerivativeSurfaces(int levels)
{
    if (!m_pSurface || levels <= 0)
        return;
    // A link that is already set is kept, not recomputed.
    if (!m_pSurface->GetDerivativeU())
        m_pSurface->SetDerivativeU(GetDerivativeSurfaceU());
    if (!m_pSurface->GetDerivativeV())
        m_pSurface->SetDerivativeV(GetDerivativeSurfaceV());
    // With levels = 2 this also fills the second derivatives, the mixed one twice, as v of u and u
    // of v. A null link from a degree 0 direction is skipped.
    for (CObjBSplineSurface* d : {m_pSurface->GetDerivativeU(), m_pSurface->GetDerivativeV()})
        if (d)
            d->GetCalculator().BuildDerivativeSurfaces(levels - 1);
}
