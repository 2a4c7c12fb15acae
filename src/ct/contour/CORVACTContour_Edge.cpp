// Edge location on a grey-value profile: the local threshold between the
// grey values at the ends of the edge, and the maximum gradient from least-
// squares parabolas fitted to the slopes; the diagnostic plot windows.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/CFloatHistogram.h"
#include "core/Lapack.h"
#include "ct/contour/CORVACTContour.h"
#include "ct/contour/ContourLog.h"

namespace {

// The same quotient as in GetProfileSlopes, worked out on the fly for one segment. Sample j + 1
// must exist and must not coincide with sample j.
float SegmentSlope(const std::vector<float>& points, const std::vector<float>& values, int j)
{
    const float* a = &points[3 * size_t(j)];
    const float* b = &points[3 * size_t(j + 1)];
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return (values[size_t(j + 1)] - values[size_t(j)]) / std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The index in lo ... hi with a slope at or below the level nearest to d (the
// lower one on equal distance), or -1.
int NearestAtOrBelow(const std::vector<float>& slopes, float level, int d, int lo, int hi)
{
    // Searches outwards from d, looking down before up at each distance; hi - lo steps reach the
    // whole range from any d inside it. For slopes -3, -0.5, -0.2, -4 and level -1, d = 1 finds
    // index 0 and d = 2 finds index 3.
    for (int distance = 0; distance <= hi - lo; ++distance) {
        if (d - distance >= lo && d - distance <= hi && slopes[size_t(d - distance)] <= level)
            return d - distance;
        if (d + distance >= lo && d + distance <= hi && slopes[size_t(d + distance)] <= level)
            return d + distance;
    }
    return -1;
}

// The run around d of slopes at or below the level, within lo ... hi.
void RunAround(const std::vector<float>& slopes, float level, int d, int lo, int hi, int& e, int& f)
{
    // Each bound is the first slope above the level, so the run takes in one sample beyond the
    // steep part on either side unless the range ends first. Slopes 0, -1, -3, -1, 0 with level -2
    // and d = 2 give 1...3. The extra samples give the parabola its flanks.
    e = lo;
    for (int q = d - 1; q >= lo; --q)
        if (slopes[size_t(q)] > level) {
            e = q;
            break;
        }
    f = hi;
    for (int q = d + 1; q <= hi; ++q)
        if (slopes[size_t(q)] > level) {
            f = q;
            break;
        }
}

// Weights each position by how far its slope lies from the level, so the sample further away pulls
// harder. With level -1, slopes -3 and 0 at 0.1 and 0.4 weigh 2 and 1 and give 0.2.
float WeightedPosition(const std::vector<float>& positions, const std::vector<float>& slopes, float level, int d, int e)
{
    const float wd = std::fabs(level - slopes[size_t(d)]);
    const float we = std::fabs(level - slopes[size_t(e)]);
    // Both slopes equal the level, so the weights would give 0 / 0; the middle is taken instead.
    if (wd + we == 0.0f)
        return (positions[size_t(d)] + positions[size_t(e)]) / 2.0f;
    return (wd * positions[size_t(d)] + we * positions[size_t(e)]) / (wd + we);
}

}   // namespace

// Walks from sample a both ways until a segment no longer falls faster than S1 times the mean
// absolute slope. For values 1, 1, 0.6, 0.2, 0, 0 one millimetre apart, S1 = 0.01 and a = 2, the
// threshold is 0.002, lower becomes 0 and upper 4. Both outputs stay unset on -1.
int CORVACTContour::FindEdgeBounds(const std::vector<float>& points, const std::vector<float>& values, int a,
                                   int& upper, int& lower)
{
    const int n = static_cast<int>(values.size());
    if (n < 2 || a <= 0 || a >= n - 1)
        return -1;
    double sum = 0.0;
    for (int j = 0; j + 1 < n; ++j)
        sum += std::fabs(SegmentSlope(points, values, j));
    const float G = m_fS1 * float(sum / double(n - 1));
    if (m_bVerbose)
        ContourLog(m_pMonitor, "gradient threshold = %f\n", G);
    // Without a flat segment below a, the edge is taken to begin at the first sample.
    lower = 0;
    for (int j = a - 1; j >= 0; --j)
        if (SegmentSlope(points, values, j) >= -G) {
            lower = j;
            break;
        }
    // The last segment is the fallback, so sample upper + 1 still exists, which the loop in
    // FindLocalThreshold depends on.
    upper = n - 2;
    for (int j = a; j <= n - 2; ++j)
        if (SegmentSlope(points, values, j) >= -G) {
            upper = j;
            break;
        }
    return 0;
}

int CORVACTContour::FindLocalThreshold(const std::vector<float>& points, const std::vector<float>& values, int a,
                                       float* point)
{
    int i2 = 0;
    int i1 = 0;
    if (FindEdgeBounds(points, values, a, i2, i1) != 0)
        return -1;
    const float vmax = values[size_t(i1)];
    const float vmin = values[size_t(i2)];
    // A calibration of 1 puts the level halfway between the two grey values, 0 at the material
    // value and 2 at the background value; a larger factor moves the edge outwards.
    const float level = (1.0f - m_fCalibration / 2.0f) * vmax + (m_fCalibration / 2.0f) * vmin;
    if (m_bVerbose)
        ContourLog(m_pMonitor, "valMax = %f, valMin = %f, threshold = %f\n", vmax, vmin, level);
    for (int k = i1; k <= i2; ++k) {
        const float vk = values[size_t(k)];
        const float vk1 = values[size_t(k + 1)];
        // The strict comparisons accept a real fall only, which also keeps the divisor above zero.
        // With values 0.6 and 0.2 and a level of 0.5, s is 0.25, a quarter of the way to the next
        // sample. The first such pair wins.
        if (vk > level && level > vk1) {
            const float s = (vk - level) / (vk - vk1);
            const float* P = &points[3 * size_t(k)];
            const float* Q = &points[3 * size_t(k + 1)];
            for (int c = 0; c < 3; ++c)
                point[c] = P[c] + s * (Q[c] - P[c]);
            if (m_bVerbose) {
                ContourLog(m_pMonitor, "idx1 = %d, idx2 = %d, t = %f\n", k, k + 1, s);
                ContourLog(m_pMonitor, "q1 = %f,  %f  %f\n", P[0], P[1], P[2]);
                ContourLog(m_pMonitor, "q2 = %f,  %f  %f\n", Q[0], Q[1], Q[2]);
                ContourLog(m_pMonitor, "qOpti = %f,  %f  %f\n", point[0], point[1], point[2]);
            }
            return 0;
        }
    }
    // Bounds without a falling crossing (the values rise across the edge):
    // no position to give, so the vertex keeps its place.
    return -1;
}

// A fall has negative slopes, so its steepest place is the minimum of the parabola. Slopes -1, -3,
// -1 at 0, 1, 2 give -1 - 4u + 2u², hence t = 1 and peak = -3. The outputs count only on
// GradientOk, as some are already written when a later check fails.
int CORVACTContour::FitGradientParabola(const std::vector<float>& positions, const std::vector<float>& slopes,
                                        int first, int last, float& t, float& peak, float& c0, float& c1, float& c2)
{
    const int m = last - first + 1;
    if (m < 3)
        return GradientQRFailed;
    // The pass fits two parabolas per vertex: the system of a segment of up
    // to StackRows samples stays on the stack, a longer one on the heap.
    constexpr int StackRows = 128;
    float stack[7 * StackRows];
    std::vector<float> heap;
    float* A = stack;
    if (m > StackRows) {
        heap.resize(7 * static_cast<size_t>(m));
        A = heap.data();
    }
    // One block of 7·m floats serves all three arrays: 3·m for the matrix, m for the right-hand
    // side and 3·m of work space.
    float* b = A + 3 * static_cast<size_t>(m);
    float* work = b + m;
    for (int r = 0; r < m; ++r) {
        const float u = positions[size_t(first + r)];
        // LAPACK expects the matrix column by column, so the ones, u and u² each fill m
        // consecutive entries.
        A[size_t(r)] = 1.0f;
        A[size_t(m + r)] = u;
        A[size_t(2 * m + r)] = u * u;
        b[size_t(r)] = slopes[size_t(first + r)];
    }
    const char trans = 'N';
    const int cols = 3;
    const int nrhs = 1;
    const int lwork = 3 * m;
    int info = 0;
    // sgels_ overwrites its input: the matrix becomes its factorisation and the first three
    // entries of b become the coefficients. The closing 1 is the length of the character argument
    // that Fortran passes out of sight.
    sgels_(&trans, &m, &cols, &nrhs, A, &m, b, &m, work, &lwork, &info, 1);
    if (info != 0)
        return GradientQRFailed;
    c0 = b[0];
    c1 = b[1];
    c2 = b[2];
    // A straight line or a parabola open downwards has no minimum, and a zero c2 would break the
    // division below.
    if (c2 <= 0.0f)
        return GradientQRInvalid;
    t = -c1 / (2.0f * c2);
    const float uFirst = positions[size_t(first)];
    const float uLast = positions[size_t(last)];
    if (m_bVerbose) {
        ContourLog(m_pMonitor, "c0 = %f, c1 = %f, c2 = %f\n", c0, c1, c2);
        std::vector<float> curveX;
        std::vector<float> curveY;
        // Dividing by 19 puts the first and last of the 20 curve points exactly on the ends of the
        // segment.
        for (int k = 0; k < 20; ++k) {
            const float u = uFirst + float(k) * (uLast - uFirst) / 19.0f;
            curveX.push_back(u);
            curveY.push_back(c2 * u * u + c1 * u + c0);
        }
        const std::vector<float> segmentX(positions.begin() + first, positions.begin() + last + 1);
        const std::vector<float> segmentY(slopes.begin() + first, slopes.begin() + last + 1);
        ShowGradientProfile(segmentX, segmentY, curveX, curveY);
    }
    // A vertex outside the samples would be extrapolated from slopes that were not measured there.
    if (t < uFirst || t > uLast) {
        if (m_bVerbose)
            ContourLog(m_pMonitor, "xMin = %f, tS = %f, xMax = %f\n", uFirst, t, uLast);
        return GradientQRInvalid;
    }
    peak = c2 * t * t + c1 * t + c0;
    return GradientOk;
}

// Narrows the edge in two rounds. The first grows a run below S1 times the mean slope and fits a
// parabola; the second grows a tighter run inside it, below S2 times that parabola's peak, and
// fits again. A run of one or two samples is too short for a fit and ends the search early,
// without the calibration shift.
int CORVACTContour::FindMaxGradient(const std::vector<float>& positions, const std::vector<float>& slopes, int a,
                                    float& t, int& segmentSize)
{
    const int N = static_cast<int>(slopes.size());
    segmentSize = 0;
    if (N < 1)
        return GradientSegmentationError;
    const int last = N - 1;
    double sum = 0.0;
    for (float g : slopes)
        sum += g;
    // The mean keeps its sign, so a falling profile gives a level just below zero: a mean of -0.5
    // and S1 = 0.01 make -0.005.
    const float G1 = m_fS1 * float(sum / double(N));
    if (m_bVerbose)
        ContourLog(m_pMonitor, "S1 = %f\n", G1);
    // There is one slope fewer than samples, so an index taken from the samples may lie one past
    // the end.
    int d = std::clamp(a, 0, last);
    if (slopes[size_t(d)] > G1) {
        d = NearestAtOrBelow(slopes, G1, d, 0, last);
        if (d < 0)
            return GradientSegmentationError;
    }
    int e = 0;
    int f = 0;
    RunAround(slopes, G1, d, 0, last, e, f);
    segmentSize = f - e + 1;
    if (segmentSize == 1) {
        t = positions[size_t(e)];
        return GradientOk;
    }
    if (segmentSize == 2) {
        t = WeightedPosition(positions, slopes, G1, d, e);
        return GradientOk;
    }
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, peak = 0.0f;
    if (const int code = FitGradientParabola(positions, slopes, e, f, t, peak, c0, c1, c2); code != 0)
        return code;
    const float G2 = m_fS2 * peak;
    if (m_bVerbose)
        ContourLog(m_pMonitor, "S2 = %f\n", G2);
    // The starting slope met the first level but may miss the second. The search for a substitute
    // stays within the first run.
    if (slopes[size_t(d)] > G2) {
        d = NearestAtOrBelow(slopes, G2, d, e, f);
        if (d < 0) {
            segmentSize = 0;
            return GradientSegmentationError;
        }
    }
    int e2 = 0;
    int f2 = 0;
    RunAround(slopes, G2, d, e, f, e2, f2);
    segmentSize = f2 - e2 + 1;
    if (segmentSize == 1) {
        t = positions[size_t(e2)];
        return GradientOk;
    }
    if (segmentSize == 2) {
        t = WeightedPosition(positions, slopes, G2, d, e2);
        return GradientOk;
    }
    float peak2 = 0.0f;
    if (const int code = FitGradientParabola(positions, slopes, e2, f2, t, peak2, c0, c1, c2); code != 0)
        return code;
    // Discriminant for the two places where the second parabola reaches S3 times its peak. It is
    // negative when that level lies below the minimum, as with a negative peak and S3 above 1.
    const float D = c1 * c1 - 4.0f * c2 * (c0 - m_fS3 * peak2);
    if (D < 0.0f)
        return GradientCalibrationError;
    const float root = std::sqrt(D);
    const float r1 = (-c1 - root) / (2.0f * c2);
    const float r2 = (root - c1) / (2.0f * c2);
    const float c = m_fCalibration;
    // Slides t from the vertex towards the left root for c below 1 and the right root for c above
    // 1, reaching them at 0 and 2. For -1 - 4u + 2u² and S3 = 1/3 the roots are 0 and 2 around the
    // vertex at 1, so c = 0.5 gives 0.5 and c = 1.5 gives 1.5.
    if (c < 1.0f)
        t = (1.0f - c) * r1 + c * t;
    else if (c > 1.0f)
        t = (2.0f - c) * t + (c - 1.0f) * r2;
    return GradientOk;
}

// One round of the search in FindMaxGradient on its own. The three indices change only on success,
// and the size counts the bounding samples that RunAround includes.
int CORVACTContour::GrowEdgeSegment(const std::vector<float>& slopes, float level, int& first, int& centre, int& last)
{
    if (first < 0 || last >= static_cast<int>(slopes.size()) || first > last)
        return 0;
    int d = std::clamp(centre, first, last);
    if (slopes[size_t(d)] > level) {
        d = NearestAtOrBelow(slopes, level, d, first, last);
        if (d < 0)
            return 0;
    }
    int e = 0;
    int f = 0;
    RunAround(slopes, level, d, first, last, e, f);
    first = e;
    centre = d;
    last = f;
    return f - e + 1;
}

void CORVACTContour::ShowGradientProfile(const std::vector<float>& positions, const std::vector<float>& slopes,
                                         const std::vector<float>& curveX, const std::vector<float>& curveY)
{
    std::unique_ptr<IHistogramWindow> window = CFloatHistogram::MakeWindow("Gradient Profile");
    // Logged before the window is checked, so the numbers are there even when no window can be
    // made.
    for (size_t q = 0; q < positions.size() && q < slopes.size(); ++q)
        ContourLog(m_pMonitor, "t = %f, gradient = %f\n", positions[q], slopes[q]);
    if (!window)
        return;
    window->SetXYCurve(positions, slopes, curveX, curveY);
    // Ownership is given up before Create, so the window outlives this call and is not deleted
    // here.
    window.release()->Create();
}

// Plots each value over its straight distance from the first sample, the same abscissa that
// ResampleProfile uses. The extra curve is drawn only when both of its lists are given.
void CORVACTContour::ShowGreyValueProfile(const std::vector<float>& points, const std::vector<float>& values,
                                          const std::vector<float>* extraX, const std::vector<float>* extraY)
{
    std::vector<float> distances;
    const size_t n = values.size();
    for (size_t q = 0; q < n; ++q) {
        const float dx = points[3 * q] - points[0];
        const float dy = points[3 * q + 1] - points[1];
        const float dz = points[3 * q + 2] - points[2];
        distances.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
        ContourLog(m_pMonitor, "t = %f, greyval = %f\n", distances.back(), values[q]);
    }
    std::unique_ptr<IHistogramWindow> window = CFloatHistogram::MakeWindow("Greyvalue Profile");
    if (!window)
        return;
    window->SetXYCurve(distances, values, extraX && extraY ? *extraX : std::vector<float>{},
                       extraX && extraY ? *extraY : std::vector<float>{});
    window.release()->Create();
}
