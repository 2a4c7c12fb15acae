/*
 * Holds a B-spline curve as a control point matrix and a knot vector, and serves drawing and the
 * bounding box from a cloud of sample points. The calculator is bound to the curve at construction
 * and fills that cloud when it is found empty. Changes to the degree, the knots or the control
 * points drop the derivative, which belongs to the old curve. Saving passes on knots, control
 * points and span but no degree, which loading works out from the counts.
 */
#include "objects/CObjBSplineCurve.h"

#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"
#include "objects/PrimitiveObjectUtils.h"

using orvena::objects::MakeSamplePoint;

// The calculator is given this object's address, so the other constructors delegate here, and
// Duplicate builds a new curve and fills it member by member.
CObjBSplineCurve::CObjBSplineCurve() : m_pSamples(std::make_unique<CObjPtCloud>()) { m_Calculator.SetCurve(this); }

CObjBSplineCurve::CObjBSplineCurve(int id) : CObjBSplineCurve()
{
    m_nId = id;
    m_nKind = kindSplineCurve;
    m_nDisplayMode = dispPolyline;
}

CObjBSplineCurve::CObjBSplineCurve(int dimension, int degree, int controlPointCount, int knotCount) : CObjBSplineCurve()
{
    m_nDimension = dimension;
    m_nDegree = degree;
    m_pControlPoints = std::make_unique<CMathMatrix>(controlPointCount, dimension);
    m_pKnots = std::make_unique<CMathVector>(knotCount);
    m_nSpan = degree;
}

// Takes over both pointers: they must come from new and have no other owner, as the smart pointer
// members delete them.
CObjBSplineCurve::CObjBSplineCurve(int dimension, int degree, CMathMatrix* controlPoints, CMathVector* knots)
    : CObjBSplineCurve()
{
    m_nDimension = dimension;
    m_nDegree = degree;
    m_pControlPoints.reset(controlPoints);
    m_pKnots.reset(knots);
    m_nSpan = degree;
}

CObjBSplineCurve::~CObjBSplineCurve() = default;

void CObjBSplineCurve::SetDegree(int degree)
{
    m_nDegree = degree;
    DeleteDerivative();
}

int CObjBSplineCurve::GetControlPointCount() const { return m_pControlPoints ? m_pControlPoints->rows : 0; }

double CObjBSplineCurve::GetControlValue(int point, int coordinate) const
{
    const CMathMatrix* m = m_pControlPoints.get();
    if (!m || point < 0 || point >= m->rows || coordinate < 0 || coordinate >= m->columns)
        return 0.0;
    // Storage runs column by column, one column per coordinate: with 4 points, coordinate 1 of
    // point 2 is at 2 + 1 * 4 = 6.
    return m->data[point + coordinate * m->rows];
}

void CObjBSplineCurve::SetControlValue(int point, int coordinate, double value)
{
    CMathMatrix* m = m_pControlPoints.get();
    if (m && point >= 0 && point < m->rows && coordinate >= 0 && coordinate < m->columns)
        m->data[point + coordinate * m->rows] = value;
    DeleteDerivative();
}

void CObjBSplineCurve::SetControlPoints(CMathMatrix* controlPoints)
{
    m_pControlPoints.reset(controlPoints);
    DeleteDerivative();
}

int CObjBSplineCurve::GetKnotCount() const { return m_pKnots ? m_pKnots->length : 0; }

double CObjBSplineCurve::GetKnot(int index) const
{
    if (!m_pKnots || index < 0 || index >= m_pKnots->length)
        return 0.0;
    return m_pKnots->data[index];
}

void CObjBSplineCurve::SetKnot(int index, double value)
{
    if (m_pKnots && index >= 0 && index < m_pKnots->length)
        m_pKnots->data[index] = value;
    DeleteDerivative();
}

void CObjBSplineCurve::SetKnotVector(CMathVector* knots)
{
    m_pKnots.reset(knots);
    DeleteDerivative();
}

void CObjBSplineCurve::SetSpan(int index)
{
    // With degree 3 and 10 knots the test accepts 3 to 5, and 6 falls back to 3. Degree and knots
    // have to be set first, since both bounds come from them.
    m_nSpan = (index >= m_nDegree && index < GetKnotCount() - m_nDegree - 1) ? index : m_nDegree;
}

bool CObjBSplineCurve::IsConsistent() const
{
    const CMathMatrix* m = m_pControlPoints.get();
    if (!m || !m_pKnots || m_nDimension < 1 || m_nDegree < 0)
        return false;
    if (m->columns < m_nDimension || m->rows < m_nDegree + 1 || !m->data || !m_pKnots->data)
        return false;
    // Degree 3 with 6 control points needs 6 + 3 + 1 = 10 knots. The 64-bit sum cannot overflow
    // for large row counts.
    return static_cast<int64_t>(m_pKnots->length) == static_cast<int64_t>(m->rows) + m_nDegree + 1;
}

void CObjBSplineCurve::Clear()
{
    DeleteDerivative();
    m_pKnots.reset();
    m_pControlPoints.reset();
    // The sample cloud is emptied but kept, because drawing, picking and transforming use
    // m_pSamples without a null test.
    m_pSamples->Clear();
    m_nDimension = 0;
    m_nDegree = 0;
    m_nSpan = 0;
}

void CObjBSplineCurve::DrawSamples(int pass, int label) { m_pSamples->Draw(pass, label); }

void CObjBSplineCurve::EnsureSamples()
{
    // An empty cloud is the sole sign that sampling is due; points already there are reused as
    // they are.
    if (m_pSamples->GetNumPoints() > 0)
        return;
    m_Calculator.SampleToCloud(10, *m_pSamples);
    m_pSamples->SetDisplayMode(dispPolyline);
}

// ---- virtual operations ---------------------------------------------------------

float CObjBSplineCurve::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                             float* pHitPoint)
{
    return orvena::objects::PickSampleCloud(*m_pSamples, S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

void CObjBSplineCurve::ComputeCenter()
{
    m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
    const int n = GetControlPointCount();
    if (n == 0)
        return;
    const int dims = std::min(3, m_pControlPoints->columns);
    for (int c = 0; c < dims; ++c) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += m_pControlPoints->data[i + c * n];
        m_fCenter[c] = static_cast<float>(sum / n);
    }
}

void CObjBSplineCurve::Transform(const CORVAQTrafo& trafo)
{
    CMathMatrix* m = m_pControlPoints.get();
    if (m && m->columns >= 3) {
        const double* R = trafo.m_dR;
        for (int i = 0; i < m->rows; ++i) {
            double* x = m->data + i;
            double* y = x + m->rows;
            double* z = y + m->rows;
            // The old coordinates are saved first, since the new y and z still need the x that is
            // overwritten before them.
            const double px = *x, py = *y, pz = *z;
            *x = R[0] * px + R[3] * py + R[6] * pz + trafo.m_dTx;
            *y = R[1] * px + R[4] * py + R[7] * pz + trafo.m_dTy;
            *z = R[2] * px + R[5] * py + R[8] * pz + trafo.m_dTz;
        }
    }
    // Moving the control points moves the curve the same way, so the samples can be transformed
    // directly instead of being computed anew. The bounding box comes last because it is taken
    // from them.
    m_pSamples->Transform(trafo);
    DeleteDerivative();
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjBSplineCurve::Duplicate()
{
    if (!m_pDoc)
        return -1;
    auto* copy = new CObjBSplineCurve(0);
    copy->m_nDimension = m_nDimension;
    copy->m_nDegree = m_nDegree;
    if (m_pControlPoints)
        copy->m_pControlPoints = std::make_unique<CMathMatrix>(*m_pControlPoints);
    if (m_pKnots)
        copy->m_pKnots = std::make_unique<CMathVector>(*m_pKnots);
    copy->m_nSpan = m_nSpan;
    *copy->m_pSamples = *m_pSamples;
    std::copy(m_fBBox, m_fBBox + 6, copy->m_fBBox);
    return orvena::objects::AddDuplicateOfObject(*this, copy, GetStatus() + ", copied");
}

void CObjBSplineCurve::Draw(int pass, int)
{
    EnsureSamples();
    orvena::objects::DrawSampleCurve(*this, *m_pSamples, pass);
}

void CObjBSplineCurve::GetInfo(std::string& text)
{
    text = orvena::objects::StrPrintfC("Dimension: %d\n", m_nDimension);
    text += orvena::objects::StrPrintfC("Degree: %d\n", m_nDegree);
}

bool CObjBSplineCurve::Load(CORVAFile& file)
{
    std::vector<float> knots;
    CObjPtCloud control;
    int32_t span = 0;
    // No member of this curve is changed before the record has been read, so a failed read leaves
    // the curve as it was.
    if (!CObjSplineCurve::ReadCurveRecord(file, knots, control, span))
        return false;

    const int K = static_cast<int>(knots.size());
    const int N = control.GetNumPoints();
    m_nDimension = 3;
    // Solves knots = points + degree + 1 for the degree: 10 knots and 6 points give 10 - 6 - 1 =
    // 3. Counts that would give a negative degree yield 0.
    m_nDegree = K - N - 1 >= 0 ? K - N - 1 : 0;
    m_pKnots = K > 0 ? std::make_unique<CMathVector>(K) : nullptr;
    for (int i = 0; i < K; ++i)
        m_pKnots->data[i] = knots[static_cast<size_t>(i)];
    m_pControlPoints = N > 0 ? std::make_unique<CMathMatrix>(N, 3) : nullptr;
    for (int i = 0; i < N; ++i) {
        const CORVAPt& q = control.m_vPoints[static_cast<size_t>(i)];
        m_pControlPoints->data[i] = q.x;
        m_pControlPoints->data[i + N] = q.y;
        m_pControlPoints->data[i + 2 * N] = q.z;
    }
    m_nSpan = span;
    DeleteDerivative();
    // Emptied so that the next draw samples the loaded curve, not the one held before.
    m_pSamples->Clear();
    return true;
}

bool CObjBSplineCurve::Save(CORVAFile& file)
{
    const int K = GetKnotCount();
    std::vector<float> knots(static_cast<size_t>(K));
    // Knots are narrowed to float, so a saved and reloaded curve can differ slightly from the one
    // in memory.
    for (int i = 0; i < K; ++i)
        knots[static_cast<size_t>(i)] = static_cast<float>(m_pKnots->data[i]);
    // Coordinates beyond the third are not stored; missing ones are 0.
    CObjPtCloud control;
    const int N = GetControlPointCount();
    control.ReservePoints(N);
    for (int i = 0; i < N; ++i)
        control.AddPoint(MakeSamplePoint(static_cast<float>(GetControlValue(i, 0)),
                                         static_cast<float>(GetControlValue(i, 1)),
                                         static_cast<float>(GetControlValue(i, 2))));
    CObjSplineCurve::WriteCurveRecord(file, knots, control, m_nSpan);
    return true;
}

void CObjBSplineCurve::ComputeBoundingBox()
{
    EnsureSamples();
    // The box comes from the sampled polyline rather than from the control points, which may lie
    // well off the curve.
    orvena::objects::AdoptBoundingBox(*this, *m_pSamples);
}
