// The total-least-squares line through a run of points, sliding-window
// smoothing of point runs, value runs and stored polylines, and the small
// projection helpers the boundary and section runs share.
//
// Window scheme for n items and a window w (h = w div 2): nothing changes
// when n < w; the first and the last item keep their values; item j of
// 1 ... h - 1 takes the window 0 ... 2j, item j of h ... n - 1 - h the window
// j - h ... j + h, and item j of n - h ... n - 2 the window 2j - n + 1 ... n - 1,
// so the windows grow from the start and shrink towards the end. Every new
// value is computed from the unchanged input.

#include <cmath>
#include <new>
#include <vector>

#include "fitting/CFeatureCore.h"

namespace {

constexpr double TinyLength = 2.220446049250313e-16;   // 2^-52

// The window of item j: first index and count, as the scheme above says.
void WindowOf(int j, int n, int h, int& first, int& count)
{
    if (j < h) {
        first = 0;
        count = 2 * j + 1;
    } else if (j <= n - 1 - h) {
        first = j - h;
        count = 2 * h + 1;
    } else {
        first = 2 * j - n + 1;
        count = n - first;
    }
}

bool ApplyPointFilter(double* const* run, int first, int count, int kind, double out[3])
{
    switch (kind) {
    case 1:
        CFeatureCore::WindowMean(run, first, count, out);
        return true;
    case 2:
        CFeatureCore::WindowMedian(run, first, count, out);
        return true;
    case 3:
        CFeatureCore::WindowWeightedMean(run, first, count, out);
        return true;
    default:
        return false;
    }
}

// Filters the n triples behind run into out (n triples) by the window scheme;
// false for an unknown kind.
bool FilterTriples(double* const* run, int n, int window, int kind, std::vector<double>& out)
{
    const int h = window / 2;
    for (int j = 0; j < n; ++j) {
        double* o = &out[static_cast<std::size_t>(j) * 3];
        if (j == 0 || j == n - 1) {
            o[0] = run[j][0];
            o[1] = run[j][1];
            o[2] = run[j][2];
            continue;
        }
        int first = 0, count = 0;
        WindowOf(j, n, h, first, count);
        if (!ApplyPointFilter(run, first, count, kind, o))
            return false;
    }
    return true;
}

// Smooths the triple at rec[offset ... offset + 2] of every node of one
// polyline; the other doubles of each node stay.
void SmoothNodeTriples(FeaturePolyline* line, int kind, int window, int offset)
{
    if (!line || window < 1)
        return;
    const int n = static_cast<int>(line->count);
    if (n < window)
        return;
    std::vector<double> input, output;
    std::vector<double*> run;
    try {
        input.resize(static_cast<std::size_t>(n) * 3);
        output.resize(static_cast<std::size_t>(n) * 3);
        run.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    int i = 0;
    for (FeaturePolylineNode* p = line->first; p && i < n; p = p->next, ++i) {
        for (int k = 0; k < 3; ++k)
            input[static_cast<std::size_t>(i) * 3 + k] = p->rec[offset + k];
        run[static_cast<std::size_t>(i)] = &input[static_cast<std::size_t>(i) * 3];
    }
    if (i < n)
        return;
    if (!FilterTriples(run.data(), n, window, kind, output))
        return;
    i = 0;
    for (FeaturePolylineNode* p = line->first; p && i < n; p = p->next, ++i)
        for (int k = 0; k < 3; ++k)
            p->rec[offset + k] = output[static_cast<std::size_t>(i) * 3 + k];
}

// Polyline n of a list (1-based), or null when there is none; walks only up
// to it.
FeaturePolyline* NumberedPolyline(FeaturePolyline* list, int n)
{
    if (n < 1)
        return nullptr;
    for (int i = 1; list && i < n; ++i)
        list = list->next;
    return list;
}

}   // namespace

int CFeatureCore::FitLine3D(int n, double* const* run, double centroid[3], double direction[3])
{
    if (n < 1 || !run)
        return NotReady;
    double c[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            c[k] += run[i][k];
    for (double& v : c)
        v /= n;
    double s[3][3] = {};
    for (int i = 0; i < n; ++i) {
        const double q[3] = {run[i][0] - c[0], run[i][1] - c[1], run[i][2] - c[2]};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                s[a][b] += q[a] * q[b];
    }
    // The inertia matrix: its smallest eigenvalue belongs to the direction of
    // largest spread.
    const double trace = s[0][0] + s[1][1] + s[2][2];
    double t[3][3], z[3][3] = {};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            t[a][b] = (a == b ? trace : 0.0) - s[a][b];
    double* trows[3] = {t[0], t[1], t[2]};
    double* zrows[3] = {z[0], z[1], z[2]};
    double wr[3] = {}, wi[3] = {};
    int cnt[3] = {};
    if (ComputeEigenSystem(1, 3, trows, zrows, wr, wi, cnt) != Done)
        return EigenFailed;
    int col = 0;
    if (wr[1] < wr[0] && wr[1] < wr[2])
        col = 1;
    else if (wr[2] < wr[0] && wr[2] < wr[1])
        col = 2;
    double u[3] = {z[0][col], z[1][col], z[2][col]};
    const double ul = std::sqrt(Dot(u, u));
    if (ul >= TinyLength)
        for (double& v : u)
            v /= ul;
    double d[3] = {run[n - 1][0] - run[0][0], run[n - 1][1] - run[0][1], run[n - 1][2] - run[0][2]};
    const double dl = std::sqrt(Dot(d, d));
    if (dl >= TinyLength)
        for (double& v : d)
            v /= dl;
    if (Dot(u, d) > 0.0)
        for (double& v : u)
            v = -v;
    for (int k = 0; k < 3; ++k) {
        centroid[k] = c[k];
        direction[k] = u[k];
    }
    return Done;
}

int CFeatureCore::SmoothPointRun(double** run, int n, int window, int kind)
{
    if (window < 1 || n < window)
        return 1;
    std::vector<double> output;
    try {
        output.resize(static_cast<std::size_t>(n) * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!FilterTriples(run, n, window, kind, output))
        return 1;
    // The records keep their addresses; their contents become the filtered
    // positions.
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < 3; ++k)
            run[j][k] = output[static_cast<std::size_t>(j) * 3 + k];
    return 1;
}

int CFeatureCore::SmoothValueRun(double* values, int n, int window, int kind)
{
    if (window < 1 || n < window || (kind != 1 && kind != 2))
        return 1;
    std::vector<double> output;
    try {
        output.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int h = window / 2;
    for (int j = 0; j < n; ++j) {
        if (j == 0 || j == n - 1) {
            output[static_cast<std::size_t>(j)] = values[j];
            continue;
        }
        int first = 0, count = 0;
        WindowOf(j, n, h, first, count);
        double v = 0.0;
        if (kind == 1) {
            GetMeanOfRange(values, first, count, v);
        } else {
            std::vector<double> copy;
            try {
                copy.assign(values + first, values + first + count);
            } catch (const std::bad_alloc&) {
                return 0;
            }
            SortValues(copy.data(), count);
            v = copy[static_cast<std::size_t>(count / 2)];
        }
        output[static_cast<std::size_t>(j)] = v;
    }
    for (int j = 0; j < n; ++j)
        values[j] = output[static_cast<std::size_t>(j)];
    return 1;
}

void CFeatureCore::GetMedianOfRange(const double* values, int first, int count, double& median)
{
    median = 0.0;
    if (count < 1)
        return;
    std::vector<double> copy;
    try {
        copy.assign(values + first, values + first + count);
    } catch (const std::bad_alloc&) {
        return;
    }
    SortValues(copy.data(), count);
    median = copy[static_cast<std::size_t>(count / 2)];
}

void CFeatureCore::GetMeanOfRange(const double* values, int first, int count, double& mean)
{
    mean = 0.0;
    if (count < 1)
        return;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += values[first + i];
    mean = sum / count;
}

void CFeatureCore::SmoothPolyline(FeaturePolyline* list, int n, int kind, int window)
{
    SmoothNodeTriples(NumberedPolyline(list, n), kind, window, 0);
}

void CFeatureCore::SmoothCorrectedPolyline(FeaturePolyline* list, int n, int kind, int window)
{
    SmoothNodeTriples(NumberedPolyline(list, n), kind, window, 9);
}

void CFeatureCore::SmoothBoundaryPolyline(int n, int kind, int window)
{
    SmoothPolyline(m_pBoundaryLines, n, kind, window);
}

void CFeatureCore::SmoothSectionPolyline(int n, int kind, int window) { SmoothPolyline(m_pSections, n, kind, window); }

void CFeatureCore::GetProjectionParameter(const double p[3], const double a[3], const double b[3], double& t)
{
    const double pa[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double ba[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    t = Dot(pa, ba) / Dot(ba, ba);
}

float CFeatureCore::GetProjectionParameterF(const float p[3], const float a[3], const float b[3])
{
    const float pa[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float ba[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double num = 0.0, den = 0.0;
    for (int k = 0; k < 3; ++k) {
        num += static_cast<double>(pa[k]) * ba[k];
        den += static_cast<double>(ba[k]) * ba[k];
    }
    return static_cast<float>(num / den);
}

void CFeatureCore::IntersectLineWithPlaneF(const double a[3], const float b[3], const double c[3], const double n[3],
                                           double out[3])
{
    float num = 0.0f, den = 0.0f;
    float ba[3];
    for (int k = 0; k < 3; ++k) {
        ba[k] = static_cast<float>(static_cast<float>(b[k]) - static_cast<float>(a[k]));
        const float ca = static_cast<float>(c[k]) - static_cast<float>(a[k]);
        num = num + ca * static_cast<float>(n[k]);
        den = den + ba[k] * static_cast<float>(n[k]);
    }
    const float t = num / den;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(static_cast<float>(a[k]) + t * ba[k]);
}

int CFeatureCore::GetTangentLinesMidpoint(const double a[3], const double u[3], const double b[3], const double v[3],
                                          double mid[3], double& s, double& r)
{
    double w1[3], w2[3], w3[3];
    Cross(u, v, w1);
    Cross(u, w1, w2);
    Cross(v, w1, w3);
    const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    r = -Dot(e, w2) / Dot(v, w2);
    s = Dot(e, w3) / Dot(u, w3);
    for (int k = 0; k < 3; ++k)
        mid[k] = ((a[k] + s * u[k]) + (b[k] + r * v[k])) / 2.0;
    return 0;
}

int CFeatureCore::IsAcuteAt(const double a[3], const double apex[3], const double b[3])
{
    const double d1[3] = {a[0] - apex[0], a[1] - apex[1], a[2] - apex[2]};
    const double d2[3] = {b[0] - apex[0], b[1] - apex[1], b[2] - apex[2]};
    return Dot(d1, d2) > 0.0 ? -1 : 0;
}
