/*
 * Stores a B-spline as knots and control points, evaluates it by de Boor's algorithm and turns it
 * into point clouds for display. The degree is not stored but follows from the two counts, so
 * knots and control points must be changed together. Evaluate gets its knot interval from
 * FindSpan, which starts at the cached m_nSpan and updates it; evaluation therefore changes the
 * object. EnsureSamples fills m_SamplePoints only when it is empty, and drawing, picking and the
 * box work on those samples, so an edit of the curve shows only after they have been cleared.
 */
#include "objects/CObjSplineCurve.h"

#include <algorithm>
#include <cmath>

#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

namespace {

// Rounds to the nearest integer; a fraction of exactly 0.5 rounds down.
// Values outside [0, limit] (and NaN) are clamped into it.
int RoundHalfDown(float x, int limit)
{
    // Written as a negated comparison so that NaN ends up here as well.
    if (!(x > 0.0f))
        return 0;
    // 2.5 gives ceil(2.0) = 2 and 2.6 gives ceil(2.1) = 3.
    const float r = std::ceil(x - 0.5f);
    // The limit is tested while the value is still a float, because converting an infinite or too
    // large float to int is undefined.
    return r >= static_cast<float>(limit) ? limit : static_cast<int>(r);
}

// The samplers never place more points than this between two knots, so a
// silly spacing cannot exhaust the memory.
constexpr int kMaxPointsPerSpan = 1000000;

}   // namespace

CObjSplineCurve::CObjSplineCurve()
{
    m_nKind = kindSplineCurve;
    m_vKnots.reserve(100);
    m_ControlPoints.ReservePoints(300);
    m_SamplePoints.SetDisplayMode(dispPolyline);
}

CObjSplineCurve::~CObjSplineCurve() = default;

int CObjSplineCurve::GetDegree() const
{
    // A B-spline has control points + degree + 1 knots, so 8 knots with 4 control points mean
    // degree 3. Too few knots give a negative result, which IsValid rejects.
    return static_cast<int>(m_vKnots.size()) - m_ControlPoints.GetNumPoints() - 1;
}

bool CObjSplineCurve::IsValid() const { return m_ControlPoints.GetNumPoints() > 0 && GetDegree() >= 0; }

void CObjSplineCurve::Clear()
{
    m_vKnots.clear();
    m_ControlPoints.Clear();
    m_SamplePoints.Clear();
    m_nSpan = 0;
}

void CObjSplineCurve::Reserve(int knotCount, int controlPointCount)
{
    // A negative count cast to size_t would become an enormous request.
    if (knotCount > 0)
        m_vKnots.reserve(static_cast<size_t>(knotCount));
    m_ControlPoints.ReservePoints(controlPointCount);
}

void CObjSplineCurve::AddControlPoint(float x, float y, float z)
{
    m_ControlPoints.AddPoint(prim::MakeSamplePoint(x, y, z));
}

// Returns the index i with knots[i] <= t < knots[i + 1]. A t outside the domain gets the first or
// last span of nonzero length, and -1 means that there is no such span.
int CObjSplineCurve::FindSpan(float t)
{
    const int p = GetDegree();
    const int N = m_ControlPoints.GetNumPoints();
    const float* knots = m_vKnots.data();
    // Only spans p .. N−1 lie in the domain; a cached span outside them (from
    // another curve's data or from a file) starts the search at p.
    int i = m_nSpan;
    if (i < p || i >= N) {
        i = p;
        m_nSpan = i;
    }
    // Starts at the cached span and wraps from N − 1 back to p, so rising parameters usually
    // succeed within a step or two. With p = 3, N = 6 and a start at 5 the order is 5, 3, 4.
    for (int visited = 0; visited <= N - p; ++visited) {
        if (knots[i] <= t && t < knots[i + 1])
            return i;
        i = i + 1 >= N ? p : i + 1;
        m_nSpan = i;
    }
    // Reached when no half-open span contains t, for example at the end of the domain. Spans of
    // zero length are passed over because blending on them would divide by zero.
    int first = -1, last = -1;
    for (int s = p; s < N; ++s)
        if (knots[s] < knots[s + 1]) {
            if (first < 0)
                first = s;
            last = s;
        }
    if (first < 0)
        return -1;
    m_nSpan = t < knots[first] ? first : last;
    return m_nSpan;
}

void CObjSplineCurve::Evaluate(float t, float& x, float& y, float& z)
{
    const int N = m_ControlPoints.GetNumPoints();
    if (N == 0) {
        x = y = z = 0.0f;
        return;
    }
    const CORVAPt* P = m_ControlPoints.m_vPoints.data();
    const int p = GetDegree();
    const int K = static_cast<int>(m_vKnots.size());
    if (p < 0) {
        P[0].GetCoords(x, y, z);
        return;
    }
    // Spans are open on the right, so the last knot belongs to none of them. From 1e-4 before it
    // onwards the last control point is returned, which is where a curve with a fully repeated end
    // knot finishes.
    if (t > m_vKnots[static_cast<size_t>(K - 1)] - 1e-4f) {
        P[N - 1].GetCoords(x, y, z);
        return;
    }
    const int i = FindSpan(t);
    if (i < 0) {
        P[0].GetCoords(x, y, z);
        return;
    }
    if (p == 0) {
        P[i].GetCoords(x, y, z);
        return;
    }
    // de Boor's algorithm on span i: d_j = P_{i−p+j}, blended p times.
    float local[10][3];
    std::vector<float> heap;
    float* d = &local[0][0];
    // The fixed array holds the p + 1 points of degrees up to 9; only higher degrees need heap
    // memory.
    if (p > 9) {
        heap.resize(static_cast<size_t>(3 * (p + 1)));
        d = heap.data();
    }
    for (int j = 0; j <= p; ++j) {
        const CORVAPt& q = P[i - p + j];
        d[3 * j] = q.x;
        d[3 * j + 1] = q.y;
        d[3 * j + 2] = q.z;
    }
    const float* knots = m_vKnots.data();
    // j runs downwards because the blend is done in place: slot j − 1 must still hold the value of
    // the previous round.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            // For ascending knots the denominator spans at least the nonempty interval i, so it is
            // not zero. With degree 1, knots 0, 0, 1, 1 and t = 0.25, alpha is 0.25 and the result
            // is 0.75·P0 + 0.25·P1.
            const float alpha = (t - knots[i - p + j]) / (knots[i + 1 + j - r] - knots[i - p + j]);
            for (int c = 0; c < 3; ++c)
                d[3 * j + c] = (1.0f - alpha) * d[3 * (j - 1) + c] + alpha * d[3 * j + c];
        }
    x = d[3 * p];
    y = d[3 * p + 1];
    z = d[3 * p + 2];
}

CORVAPt CObjSplineCurve::CurvePoint(float t)
{
    float x, y, z;
    Evaluate(t, x, y, z);
    return prim::MakeSamplePoint(x, y, z);
}

CORVAPt CObjSplineCurve::KnotPoint(int i)
{
    // The start of the domain takes the first control point itself, without evaluation, so the
    // sampled curve begins exactly there. Callers must have a valid curve.
    CORVAPt q = i == GetDegree() ? m_ControlPoints.m_vPoints.front() : CurvePoint(m_vKnots[static_cast<size_t>(i)]);
    q.tag = 1;
    return q;
}

void CObjSplineCurve::SampleToCloud(CObjPtCloud& cloud, int n)
{
    cloud.Clear();
    if (!IsValid())
        return;
    const int p = GetDegree();
    const int N = m_ControlPoints.GetNumPoints();
    // Counts intervals, not points; the end point added after the loop makes up the difference.
    int remaining = n < 2 ? 1 : n - 1;
    for (int i = p; i < N; ++i) {
        const float ti = m_vKnots[static_cast<size_t>(i)];
        const float L = m_vKnots[static_cast<size_t>(i) + 1] - ti;
        // Skips repeated knots, whose span has no length, and also NaN.
        if (!(L >= 1e-4f))
            continue;
        // Points are shared among the spans in proportion to their parameter
        // length; knots beyond 1 (outside the expected range) take the rest.
        const float denominator = 1.0f - ti;
        const float share = denominator > 0.0f ? static_cast<float>(remaining) * L / denominator
                                               : static_cast<float>(remaining);
        // With n = 5 and spans [0, 0.25] and [0.25, 1], the shares are 4 · 0.25 / 1 = 1 and then 3
        // · 0.75 / 0.75 = 3. That gives 1 + 3 points plus the end point, 5 in all.
        const int k = RoundHalfDown(share, std::min(std::max(remaining, 0), kMaxPointsPerSpan));
        // The knot point is added even when k is 0, so many short spans can yield more than n
        // points.
        cloud.AddPoint(KnotPoint(i));
        for (int j = 1; j < k; ++j)
            cloud.AddPoint(CurvePoint(ti + static_cast<float>(j) * L / static_cast<float>(k)));
        remaining -= k;
    }
    CORVAPt last = m_ControlPoints.m_vPoints.back();
    last.tag = 1;
    cloud.AddPoint(last);
}

void CObjSplineCurve::SampleBySpacing(CObjPtCloud& cloud, float spacing)
{
    cloud.Clear();
    cloud.ReservePoints(1000);
    if (!IsValid())
        return;
    const int p = GetDegree();
    const int N = m_ControlPoints.GetNumPoints();
    for (int i = p; i < N; ++i) {
        const float ti = m_vKnots[static_cast<size_t>(i)];
        const float L = m_vKnots[static_cast<size_t>(i) + 1] - ti;
        if (!(L >= 1e-4f))
            continue;
        const CORVAPt knotPoint = KnotPoint(i);
        cloud.AddPoint(knotPoint);
        // Arc length of the span from ten chords; the estimate must not move
        // the span hint that the samples below start from.
        const int savedSpan = m_nSpan;
        float length = 0.0f;
        float prev[3] = {knotPoint.x, knotPoint.y, knotPoint.z};
        float t = ti;
        for (int m = 1; m <= 10; ++m) {
            t += 0.1f * L;
            float q[3];
            // Evaluate moves m_nSpan through FindSpan, which is why the value is saved before this
            // loop and put back after it.
            Evaluate(t, q[0], q[1], q[2]);
            const float e[3] = {q[0] - prev[0], q[1] - prev[1], q[2] - prev[2]};
            length += std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            std::copy(q, q + 3, prev);
        }
        m_nSpan = savedSpan;
        // A span of length 10 with spacing 3 gives k = 3, hence two points between its knots. They
        // are evenly spaced in the parameter, so the distances along the curve only approximate
        // the spacing. A spacing of zero or less leaves just the knots and the end point.
        const int k = spacing > 0.0f ? RoundHalfDown(length / spacing, kMaxPointsPerSpan) : 0;
        if (k > 1)
            for (int j = 1; j < k; ++j)
                cloud.AddPoint(CurvePoint(ti + static_cast<float>(j) * L / static_cast<float>(k)));
    }
    CORVAPt last = m_ControlPoints.m_vPoints.back();
    last.tag = 1;
    cloud.AddPoint(last);
}

// The result has one control point and two knots fewer, which makes its degree p − 1. Returns -1
// and leaves `other` alone when this curve is invalid or has degree 0.
int CObjSplineCurve::BuildDerivativeCurve(CObjSplineCurve& other)
{
    const int p = GetDegree();
    if (!IsValid() || p < 1)
        return -1;
    const int K = static_cast<int>(m_vKnots.size());
    const int N = m_ControlPoints.GetNumPoints();
    // Built aside first so that `other` may be this curve.
    std::vector<float> knots(m_vKnots.begin() + 1, m_vKnots.end() - 1);
    std::vector<CORVAPt> points;
    points.reserve(static_cast<size_t>(N - 1));
    const CORVAPt* P = m_ControlPoints.m_vPoints.data();
    const float* t = m_vKnots.data();
    for (int i = 0; i < N - 1; ++i) {
        const float span = t[i + p + 1] - t[i + 1];
        CORVAPt q = prim::MakeSamplePoint(0.0f, 0.0f, 0.0f);
        // Repeated knots can make the difference zero; the derivative point then stays at zero
        // instead of becoming infinite.
        if (span != 0.0f) {
            const float fp = static_cast<float>(p);
            // For degree 2 with knots 0, 0, 0, 1, 1, 1 and control points 3 apart in x, the first
            // value is 2 · 3 / 1 = 6.
            q.x = fp * (P[i + 1].x - P[i].x) / span;
            q.y = fp * (P[i + 1].y - P[i].y) / span;
            q.z = fp * (P[i + 1].z - P[i].z) / span;
        }
        points.push_back(q);
    }
    // P and t must not be used from here on: when `other` is this curve, they point into the
    // storage being cleared.
    other.Clear();
    other.Reserve(K - 2, N - 1);
    other.m_vKnots = std::move(knots);
    for (const CORVAPt& q : points)
        other.m_ControlPoints.AddPoint(q);
    return 0;
}

float CObjSplineCurve::EvaluateBasis(int i, int k, float t)
{
    // k is the degree of the basis function plus 2, so k = 2 asks for the piecewise constant one.
    // Each recursion step lowers k by one.
    const int d = k - 2;
    const int p = GetDegree();
    const int N = m_ControlPoints.GetNumPoints();
    const int K = static_cast<int>(m_vKnots.size());
    if (k < 2 || d > p || i < 0 || !IsValid())
        return 0.0f;
    const float* knots = m_vKnots.data();
    // The half-open intervals below would make every basis function zero at the last knot, so the
    // last function is set to 1 there.
    if (d == p && t == knots[K - 1] && i == N - 1)
        return 1.0f;
    if (d == 0) {
        if (i + 1 > K - 1)
            return 0.0f;
        return knots[i] <= t && t < knots[i + 1] ? 1.0f : 0.0f;
    }
    float alpha = 0.0f, beta = 0.0f;
    // Below this bound the lower-degree function ends at or before the start of the domain,
    // knots[p], and adds nothing. Together with i < N the test also keeps the index i + d within
    // the knots.
    if (i + d > p && i < N) {
        const float den = knots[i + d] - knots[i];
        // With repeated knots the quotient would be 0/0; leaving the weight at 0 drops the term,
        // as the recursion requires.
        if (den != 0.0f)
            alpha = (t - knots[i]) / den;
    }
    if (i + d + 1 > p && i + 1 < N) {
        const float den = knots[i + d + 1] - knots[i + 1];
        if (den != 0.0f)
            beta = (knots[i + d + 1] - t) / den;
    }
    float value = 0.0f;
    if (alpha != 0.0f)
        value += alpha * EvaluateBasis(i, k - 1, t);
    if (beta != 0.0f)
        value += beta * EvaluateBasis(i + 1, k - 1, t);
    return value;
}

void CObjSplineCurve::EnsureSamples()
{
    if (m_SamplePoints.GetNumPoints() == 0)
        SampleToCloud(m_SamplePoints, 1000);
}

// ---- virtual operations ---------------------------------------------------------

float CObjSplineCurve::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                            float* pHitPoint)
{
    return prim::PickSampleCloud(m_SamplePoints, S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

void CObjSplineCurve::ComputeCenter()
{
    m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
    const size_t n = m_ControlPoints.m_vPoints.size();
    if (n == 0)
        return;
    // Summed in double so that many points far from the origin do not lose digits. The result is
    // the mean of the control points, not of the curve.
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& q : m_ControlPoints.m_vPoints) {
        sum[0] += q.x;
        sum[1] += q.y;
        sum[2] += q.z;
    }
    for (int c = 0; c < 3; ++c)
        m_fCenter[c] = static_cast<float>(sum[c] / static_cast<double>(n));
}

void CObjSplineCurve::Transform(const CORVAQTrafo& trafo)
{
    m_ControlPoints.Transform(trafo);
    // Moving the control points moves the curve in the same way, so the existing samples can be
    // moved along instead of being evaluated again.
    m_SamplePoints.Transform(trafo);
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjSplineCurve::Duplicate()
{
    if (!m_pDoc)
        return -1;
    auto* copy = new CObjSplineCurve();
    copy->m_vKnots = m_vKnots;
    copy->m_ControlPoints = m_ControlPoints;
    // With the samples copied, the duplicate can be drawn without sampling the curve again.
    copy->m_SamplePoints = m_SamplePoints;
    copy->m_nSpan = m_nSpan;
    std::copy(m_fBBox, m_fBBox + 6, copy->m_fBBox);
    // The new object is handed over as a raw pointer and is not deleted here.
    return prim::AddDuplicateOfObject(*this, copy, GetStatus() + ", copied");
}

void CObjSplineCurve::Draw(int pass, int)
{
    EnsureSamples();
    prim::DrawSampleCurve(*this, m_SamplePoints, pass);
}

void CObjSplineCurve::GetInfo(std::string& text)
{
    text = prim::StrPrintfC("Number of knots: %d\n", static_cast<int>(m_vKnots.size()));
    text += prim::StrPrintfC("Polynomial degree: %d\n", GetDegree());
}

bool CObjSplineCurve::ReadCurveRecord(CORVAFile& file, std::vector<float>& knots, CObjPtCloud& control, int32_t& span)
{
    int32_t K = 0;
    if (!file.ReadCount(K, 4))
        return false;
    knots.resize(static_cast<size_t>(K));
    if (!prim::ReadFloats(file, knots.data(), K))
        return false;
    // The point-cloud reader stops before the record's closing normals byte.
    uint8_t normalsFlag = 0;
    // The order follows WriteCurveRecord: knots, control cloud with its closing flag byte, then
    // the span.
    if (!control.Load(file) || !file.ReadByte(normalsFlag) || !file.ReadInt32(span))
        return false;
    control.m_bHasNormals = normalsFlag;
    return true;
}

void CObjSplineCurve::WriteCurveRecord(CORVAFile& file, const std::vector<float>& knots, CObjPtCloud& control,
                                       int32_t span)
{
    file.WriteInt32(static_cast<int32_t>(knots.size()));
    prim::WriteFloats(file, knots.data(), static_cast<int>(knots.size()));
    control.Save(file);
    file.WriteInt32(span);
}

bool CObjSplineCurve::Load(CORVAFile& file)
{
    // Everything is read into locals first, so a truncated record leaves this curve unchanged.
    std::vector<float> knots;
    CObjPtCloud control;
    int32_t span = 0;
    if (!ReadCurveRecord(file, knots, control, span))
        return false;
    // Knots and control points are appended, so a caller that wants only the stored curve has to
    // start from an empty one.
    m_vKnots.insert(m_vKnots.end(), knots.begin(), knots.end());
    m_ControlPoints.m_vPoints.insert(m_ControlPoints.m_vPoints.end(), control.m_vPoints.begin(),
                                     control.m_vPoints.end());
    // The points were inserted directly into the vector, so search grids built for the earlier
    // points no longer match.
    m_ControlPoints.DeleteSearchGrids();
    m_ControlPoints.m_fAvgPointDistance = control.m_fAvgPointDistance;
    m_ControlPoints.m_bHasNormals = control.m_bHasNormals;
    m_nSpan = span;
    return true;
}

bool CObjSplineCurve::Save(CORVAFile& file)
{
    WriteCurveRecord(file, m_vKnots, m_ControlPoints, m_nSpan);
    return true;
}

void CObjSplineCurve::ComputeBoundingBox()
{
    // The box encloses the sampled curve rather than the control points, so samples have to exist
    // first.
    EnsureSamples();
    prim::AdoptBoundingBox(*this, m_SamplePoints);
}
