// Small vector arithmetic on triples of doubles and the three window filters
// (mean, coordinate-wise median, weighted mean) over a run of points.

#include <cmath>
#include <new>
#include <vector>

#include "fitting/CFeatureCore.h"

// Works on plain arrays of three doubles and hands vector results back through out parameters;
// only the two index-based point queries read object state. Lengths, distances and line
// projections all build on this dot product. The window filters read count entries of run starting
// at first, a range the caller must guarantee, and they leave out untouched when count is below 1.
double CFeatureCore::Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void CFeatureCore::Cross(const double a[3], const double b[3], double out[3])
{
    // All three components are held in locals before out is written, so out may be the same array
    // as a or b.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double CFeatureCore::Distance(const double a[3], const double b[3])
{
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(Dot(d, d));
}

void CFeatureCore::Normalize(double v[3])
{
    const double l = std::sqrt(Dot(v, v));
    // A zero vector stays as it is; dividing by its length would fill it with NaN.
    if (l == 0.0)
        return;
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
}

double CFeatureCore::TripleProduct(const double a[3], const double b[3], const double c[3])
{
    double bc[3];
    Cross(b, c, bc);
    return Dot(a, bc);
}

double CFeatureCore::DistanceToSegment(const double p[3], const double a[3], const double b[3])
{
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double ab2 = Dot(ab, ab);
    const double apab = Dot(ap, ab);
    // t is the foot's position along ab, 0 at a and 1 at b. With a equal to b this is 0/0, hence
    // NaN, which fails both comparisons below and is therefore rejected by the negated test.
    const double t = apab / ab2;
    // Both ends excluded; a degenerate segment gives no t inside.
    if (!(t > 0.0 && t < 1.0))
        return -1.0;
    // Expands |ap - t*ab|^2 from the products already at hand. For a=(0,0,0), b=(4,0,0),
    // p=(1,3,0): ab2=16, apab=4, t=0.25, d2=10+1-2=9, result 3. Rounding can push d2 slightly
    // below zero for a point on the segment, so it is clamped before the root.
    const double d2 = Dot(ap, ap) + t * t * ab2 - 2.0 * t * apab;
    return std::sqrt(d2 > 0.0 ? d2 : 0.0);
}

void CFeatureCore::FootOnLine(const double p[3], const double a[3], const double b[3], double out[3])
{
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    // t is not limited to 0..1, so the foot may lie beyond either end. a and b must differ, since
    // the divisor is the squared length of ab.
    const double t = Dot(ap, ab) / Dot(ab, ab);
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] + t * ab[k];
}

void CFeatureCore::ProjectOntoLine(const double a[3], const double p[3], const double d[3], double out[3],
                                   double& distance)
{
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    // d need not have unit length because the division by its squared length compensates; it must
    // not be zero.
    const double t = Dot(ap, d) / Dot(d, d);
    const double foot[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
    out[0] = foot[0];
    out[1] = foot[1];
    out[2] = foot[2];
    // This is the distance from a to the foot, measured along the line, not the distance from p to
    // the line. The factor |d| turns the parameter t into a length.
    distance = std::fabs(t) * std::sqrt(Dot(d, d));
}

void CFeatureCore::GetPointDifference(int i, int j, double out[3]) const
{
    // With an index out of range out keeps its previous contents, so callers should initialise it.
    if (i < 0 || j < 0 || i >= m_nPoints || j >= m_nPoints)
        return;
    const double* a = m_Points[static_cast<std::size_t>(i)].pos;
    const double* b = m_Points[static_cast<std::size_t>(j)].pos;
    for (int k = 0; k < 3; ++k)
        out[k] = b[k] - a[k];
}

double CFeatureCore::GetPointDistance(int i, int j) const
{
    // An invalid index yields 0.0, the same result as two coincident points.
    if (i < 0 || j < 0 || i >= m_nPoints || j >= m_nPoints)
        return 0.0;
    return Distance(m_Points[static_cast<std::size_t>(i)].pos, m_Points[static_cast<std::size_t>(j)].pos);
}

void CFeatureCore::SortValues(double* v, int n)
{
    if (n < 3)
        return;
    for (int q = n - 1; q >= 1; --q)
        for (int r = q - 1; r >= 0; --r)
            if (v[q] < v[r]) {
                const double t = v[q];
                v[q] = v[r];
                v[r] = t;
            }
}

int CFeatureCore::CompareValues(const double* a, const double* b)
{
    if (*a < *b)
        return -1;
    if (*b < *a)
        return 1;
    return 0;
}

void CFeatureCore::WindowMean(double* const* run, int first, int count, double out[3])
{
    if (count < 1)
        return;
    double s[3] = {0.0, 0.0, 0.0};
    for (int i = first; i < first + count; ++i)
        for (int k = 0; k < 3; ++k)
            s[k] += run[i][k];
    for (int k = 0; k < 3; ++k)
        out[k] = s[k] / count;
}

void CFeatureCore::WindowMedian(double* const* run, int first, int count, double out[3])
{
    if (count < 1)
        return;
    // The middle point is copied out first, so it stands as the result if the buffers below cannot
    // be allocated.
    const double* centre = run[first + (count - 1) / 2];
    const double c[3] = {centre[0], centre[1], centre[2]};
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    std::vector<double> values[3];
    try {
        for (auto& v : values)
            v.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Each coordinate is sorted on its own, so the result can combine values of different points
    // and need not be a point of the run.
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < count; ++i)
            values[k][static_cast<std::size_t>(i)] = run[first + i][k];
        SortValues(values[k].data(), count);
    }
    // Element count div 2 of the sorted copy: an even count takes the upper
    // of the two middle values.
    for (int k = 0; k < 3; ++k)
        out[k] = values[k][static_cast<std::size_t>(count / 2)];
}

void CFeatureCore::WindowWeightedMean(double* const* run, int first, int count, double out[3])
{
    if (count < 1)
        return;
    double s[3] = {0.0, 0.0, 0.0};
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        // Weights fall off with the distance in index from position count / 2: five points get
        // 1/5, 1/3, 1, 1/3, 1/5. Dividing by total keeps the result a true average for windows of
        // other sizes too.
        const double w = 1.0 / (2.0 * std::abs(i - count / 2) + 1.0);
        total += w;
        for (int k = 0; k < 3; ++k)
            s[k] += w * run[first + i][k];
    }
    for (int k = 0; k < 3; ++k)
        out[k] = s[k] / total;
}
