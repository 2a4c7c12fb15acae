#include "pointcloud/CORVAPtCloudFunc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::InterpolatePoint;
using orvena::pointcloud::MakePoint;
using orvena::pointcloud::SegmentLength;

namespace {

// Single-precision pi, as the turning test sums it.
constexpr float kPi = 3.1415927f;

// More points than this from one resampling call means a spacing far below
// anything a curve of this program is sampled with (a caller mistake that
// would exhaust memory); such calls take the "nothing happens" path.
constexpr double kMaxResampledPoints = 67108864.0;   // 2^26

void Position(const CORVAPt& p, float* out)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Segment s of a closed curve of n points runs from point s to point
// (s + 1) mod n. The pairs (a, k), a + 2 <= k, of non-adjacent segments
// (0 and n - 1 are adjacent through point 0) that IntersectSegments2D finds
// crossing in the XY plane, in increasing order. Crossing segments share a
// point, so only pairs whose bounding boxes meet can cross: a uniform grid of
// cells about two mean segment lengths wide proposes those pairs, and each
// is tested exactly as the test of every pair would (same function, same
// argument order), which keeps the result the same at O(n) cost for the
// curves the tools draw. A curve with a coordinate that is not finite gets
// the test of every pair.
std::vector<std::pair<int, int>> FindSegmentCrossings(const std::vector<CORVAPt>& q, const CORVAMathCore& core)
{
    const int n = static_cast<int>(q.size());
    std::vector<std::pair<int, int>> crossings;
    if (n < 4)
        return crossings;
    auto crosses = [&](int a, int k) {
        const CORVAPt& a0 = q[static_cast<size_t>(a)];
        const CORVAPt& a1 = q[static_cast<size_t>(a) + 1];
        const CORVAPt& b0 = q[static_cast<size_t>(k)];
        const CORVAPt& b1 = q[static_cast<size_t>((k + 1) % n)];
        const float A0[2] = {a0.x, a0.y}, A1[2] = {a1.x, a1.y};
        const float B0[2] = {b0.x, b0.y}, B1[2] = {b1.x, b1.y};
        float crossing[2];
        return core.IntersectSegments2D(A0, A1, B0, B1, crossing) == 0;
    };
    auto testedPair = [n](int a, int k) { return k >= a + 2 && !(a == 0 && k == n - 1); };

    float xMin = q[0].x, xMax = q[0].x, yMin = q[0].y, yMax = q[0].y;
    bool finite = true;
    for (const CORVAPt& p : q) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    double total = 0.0;
    for (int s = 0; s < n && finite; ++s) {
        const CORVAPt& a = q[static_cast<size_t>(s)];
        const CORVAPt& b = q[static_cast<size_t>((s + 1) % n)];
        total += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    const double extent = std::max(static_cast<double>(xMax) - xMin, static_cast<double>(yMax) - yMin);
    auto everyPair = [&]() {
        for (int a = 0; a + 2 < n; ++a)
            for (int k = a + 2; k < n; ++k)
                if (testedPair(a, k) && crosses(a, k))
                    crossings.emplace_back(a, k);
        return crossings;
    };
    if (!finite || !(extent > 0.0) || !std::isfinite(total))
        return everyPair();

    // Boxes grow by a margin far above the rounding of the side tests, so
    // that no crossing the test reports is lost by the filter.
    const double margin = 1e-4 + 1e-6 * extent;
    // At most about 4 n cells, however long or short the segments are.
    double cell = std::max(2.0 * total / n, extent / (2.0 * std::sqrt(static_cast<double>(n))));
    cell = std::max(cell, 4.0 * margin);
    const int nx = static_cast<int>(((static_cast<double>(xMax) - xMin) + 2.0 * margin) / cell) + 1;
    const int ny = static_cast<int>(((static_cast<double>(yMax) - yMin) + 2.0 * margin) / cell) + 1;
    struct Box {
        double x0, x1, y0, y1;
    };
    std::vector<Box> boxes(static_cast<size_t>(n));
    auto cellOf = [cell](double v, double origin, int count) {
        return std::clamp(static_cast<int>((v - origin) / cell), 0, count - 1);
    };
    const double ox = static_cast<double>(xMin) - margin, oy = static_cast<double>(yMin) - margin;
    // Long segments across the curve (a star of chords) would fill too many
    // cells: such curves get the test of every pair.
    int64_t entries = 0;
    for (int s = 0; s < n; ++s) {
        const CORVAPt& a = q[static_cast<size_t>(s)];
        const CORVAPt& b = q[static_cast<size_t>((s + 1) % n)];
        Box& box = boxes[static_cast<size_t>(s)];
        box = {std::min<double>(a.x, b.x) - margin, std::max<double>(a.x, b.x) + margin,
               std::min<double>(a.y, b.y) - margin, std::max<double>(a.y, b.y) + margin};
        entries += static_cast<int64_t>(cellOf(box.x1, ox, nx) - cellOf(box.x0, ox, nx) + 1) *
                   (cellOf(box.y1, oy, ny) - cellOf(box.y0, oy, ny) + 1);
    }
    if (entries > 32 * static_cast<int64_t>(n) + 4096)
        return everyPair();
    std::vector<int> count(static_cast<size_t>(nx) * static_cast<size_t>(ny) + 1, 0);
    for (int s = 0; s < n; ++s) {
        const Box& box = boxes[static_cast<size_t>(s)];
        for (int cy = cellOf(box.y0, oy, ny); cy <= cellOf(box.y1, oy, ny); ++cy)
            for (int cx = cellOf(box.x0, ox, nx); cx <= cellOf(box.x1, ox, nx); ++cx)
                ++count[static_cast<size_t>(cy) * static_cast<size_t>(nx) + static_cast<size_t>(cx) + 1];
    }
    for (size_t c = 1; c < count.size(); ++c)
        count[c] += count[c - 1];
    std::vector<int> members(static_cast<size_t>(count.back()));
    std::vector<int> fill(count.begin(), count.end() - 1);
    for (int s = 0; s < n; ++s) {
        const Box& box = boxes[static_cast<size_t>(s)];
        for (int cy = cellOf(box.y0, oy, ny); cy <= cellOf(box.y1, oy, ny); ++cy)
            for (int cx = cellOf(box.x0, ox, nx); cx <= cellOf(box.x1, ox, nx); ++cx)
                members[static_cast<size_t>(
                    fill[static_cast<size_t>(cy) * static_cast<size_t>(nx) + static_cast<size_t>(cx)]++)] = s;
    }

    std::vector<std::pair<int, int>> candidates;
    for (size_t c = 0; c + 1 < count.size(); ++c) {
        for (int i = count[c]; i < count[c + 1]; ++i) {
            for (int j = i + 1; j < count[c + 1]; ++j) {
                const int a = std::min(members[static_cast<size_t>(i)], members[static_cast<size_t>(j)]);
                const int k = std::max(members[static_cast<size_t>(i)], members[static_cast<size_t>(j)]);
                const Box& ba = boxes[static_cast<size_t>(a)];
                const Box& bk = boxes[static_cast<size_t>(k)];
                if (testedPair(a, k) && ba.x0 <= bk.x1 && bk.x0 <= ba.x1 && ba.y0 <= bk.y1 && bk.y0 <= ba.y1)
                    candidates.emplace_back(a, k);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const auto& [a, k] : candidates)
        if (crosses(a, k))
            crossings.emplace_back(a, k);
    return crossings;
}

// A copy of the input taken when the caller passes the same cloud as input
// and output, so that the output can be rewritten while the input is read.
const CObjPtCloud& Unaliased(const CObjPtCloud& input, const CObjPtCloud& output, CObjPtCloud& copy)
{
    if (&input != &output)
        return input;
    copy.m_vPoints = input.m_vPoints;
    return copy;
}

}   // namespace

CORVAPtCloudFunc::CORVAPtCloudFunc()
{
    m_vPointRefs.reserve(100);
    m_vSavedTags.reserve(100);
}

CORVAPtCloudFunc::~CORVAPtCloudFunc() {}

// ---- lengths ----------------------------------------------------------------------

float CORVAPtCloudFunc::GetPolylineLength(const CObjPtCloud& polyline, bool closed)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const size_t n = p.size();
    if (n < 2)
        return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i + 1 < n; ++i)
        sum += SegmentLength(p[i], p[i + 1]);
    if (closed && n >= 3)
        sum += SegmentLength(p[n - 1], p[0]);
    return static_cast<float>(sum);
}

float CORVAPtCloudFunc::GetPolylineLengthBetween(const CObjPtCloud& polyline, int from, int to)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const int n = polyline.GetNumPoints();
    if (n <= 1 || from >= n - 1)
        return 0.0f;
    // A negative start would read before the points; it counts from point 0.
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    if (from >= to)
        return 0.0f;
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += SegmentLength(p[static_cast<size_t>(i)], p[static_cast<size_t>(i) + 1]);
    return static_cast<float>(sum);
}

// ---- foot point and distance -------------------------------------------------------

void CORVAPtCloudFunc::ProjectPointOntoPolyline(const float* point, const CObjPtCloud& polyline, float* foot,
                                                float* arcLength, int* segment, bool closed)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const int n = polyline.GetNumPoints();
    if (n == 0) {
        *segment = -1;
        *arcLength = -1.0f;
        return;
    }
    if (n == 1) {
        *segment = 0;
        *arcLength = 0.0f;
        Position(p[0], foot);
        return;
    }
    const int segments = closed ? n : n - 1;
    double best = 0.0;
    float bestU = 0.0f, bestFoot[3] = {0, 0, 0};
    int bestSegment = -1;
    for (int i = 0; i < segments; ++i) {
        float A[3], B[3], u, f[3];
        Position(p[static_cast<size_t>(i)], A);
        Position(p[static_cast<size_t>((i + 1) % n)], B);
        const double d2 = m_MathCore.SquaredDistancePointSegment(point, A, B, &u, f);
        if (bestSegment < 0 || d2 < best) {
            best = d2;
            bestSegment = i;
            bestU = u;
            std::copy(f, f + 3, bestFoot);
        }
    }
    double arc = 0.0;
    for (int i = 0; i < bestSegment; ++i)
        arc += SegmentLength(p[static_cast<size_t>(i)], p[static_cast<size_t>(i) + 1]);
    arc += bestU * SegmentLength(p[static_cast<size_t>(bestSegment)], p[static_cast<size_t>((bestSegment + 1) % n)]);
    std::copy(bestFoot, bestFoot + 3, foot);
    *segment = bestSegment;
    *arcLength = static_cast<float>(arc);
}

float CORVAPtCloudFunc::GetDistanceToPolyline(const float* point, const CObjPtCloud& polyline, bool closed, float* foot)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const int n = polyline.GetNumPoints();
    if (n < 2)
        return -1.0f;
    const int segments = (closed && n >= 3) ? n : n - 1;
    double best = 0.0;
    bool found = false;
    for (int i = 0; i < segments; ++i) {
        float A[3], B[3], u, f[3];
        Position(p[static_cast<size_t>(i)], A);
        Position(p[static_cast<size_t>((i + 1) % n)], B);
        const double d2 = m_MathCore.SquaredDistancePointSegment(point, A, B, &u, f);
        if (!found || d2 < best) {
            best = d2;
            found = true;
            if (foot)
                std::copy(f, f + 3, foot);
        }
    }
    return static_cast<float>(best > 0.0 ? std::sqrt(best) : 0.0);
}

// ---- orientation in the XY plane ------------------------------------------------------

bool CORVAPtCloudFunc::IsCounterClockwiseByTurning(const CObjPtCloud& polyline)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const int n = polyline.GetNumPoints();
    if (n < 3)
        return false;
    auto direction = [&p](int from, int to, float& dx, float& dy) {
        dx = p[static_cast<size_t>(to)].x - p[static_cast<size_t>(from)].x;
        dy = p[static_cast<size_t>(to)].y - p[static_cast<size_t>(from)].y;
        const float len = std::sqrt(std::max(0.0f, dx * dx + dy * dy));
        if (len > 0.0f) {
            dx /= len;
            dy /= len;
        }
    };
    float inX, inY;
    direction(n - 1, 0, inX, inY);
    float sum = 0.0f;
    for (int i = 1; i <= n; ++i) {
        float outX, outY;
        direction(i - 1, i % n, outX, outY);
        // Rounding may put the unit-vector products a hair outside [-1, 1].
        const float c = std::clamp(inX * outX + inY * outY, -1.0f, 1.0f);
        const float s = std::clamp(inX * outY - inY * outX, -1.0f, 1.0f);
        float angle;
        if (c > 0.7f)
            angle = std::fabs(std::asin(s));
        else if (c < -0.7f)
            angle = kPi - std::fabs(std::asin(s));
        else
            angle = std::acos(c);
        sum += s > 0.0f ? angle : -angle;
        inX = outX;
        inY = outY;
    }
    return sum >= 0.0f;
}

void CORVAPtCloudFunc::MakeCounterClockwise(CObjPtCloud& polyline)
{
    if (polyline.GetNumPoints() > 2 && !IsCounterClockwiseByTurning(polyline))
        polyline.ReverseOrder();
}

bool CORVAPtCloudFunc::IsCounterClockwiseByArea(const CObjPtCloud& polyline)
{
    CObjPtCloud planar;
    planar.ReservePoints(polyline.GetNumPoints());
    for (const CORVAPt& p : polyline.m_vPoints)
        planar.AddPoint(MakePoint(p.x, p.y, 0.0f));
    std::vector<CORVAPt>& q = planar.m_vPoints;
    const int n = planar.GetNumPoints();
    const float length = GetPolylineLength(planar, true);

    // Each crossing cuts away the side of the curve holding less than half
    // of its length. Tags set here change neither which pairs cross nor the
    // lengths, so the crossings may be handled in any order.
    for (const auto& [a, k] : FindSegmentCrossings(q, m_MathCore)) {
        if (0.5f * length > GetPolylineLengthBetween(planar, a, k)) {
            for (int i = a; i <= k; ++i)
                q[static_cast<size_t>(i)].tag = -1;
        } else {
            for (int i = k; i < n; ++i)
                q[static_cast<size_t>(i)].tag = -1;
            for (int i = 0; i <= a; ++i)
                q[static_cast<size_t>(i)].tag = -1;
        }
    }
    std::vector<const CORVAPt*> kept;
    kept.reserve(q.size());
    for (const CORVAPt& p : q)
        if (p.tag != -1)
            kept.push_back(&p);
    const int m = static_cast<int>(kept.size());
    if (m_pMonitor)
        m_pMonitor->LogFormat("PL points: %d, cleaned: %d\n", n, m);
    float area = 0.0f;
    for (int i = 0; i < m; ++i) {
        const CORVAPt& p0 = *kept[static_cast<size_t>(i)];
        const CORVAPt& p1 = *kept[static_cast<size_t>((i + 1) % m)];
        area += p0.x * p1.y - p1.x * p0.y;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("signed areas: ar = %f\n", area);
    return area > 0.0f;
}

// ---- resampling ---------------------------------------------------------------------------

void CORVAPtCloudFunc::ResampleOpenPolylineByCount(const CObjPtCloud& input, CObjPtCloud& output, int n, bool endFlag)
{
    if (input.GetNumPoints() < 2 || n < 1 || n > kMaxResampledPoints)
        return;
    CObjPtCloud copy;
    const std::vector<CORVAPt>& p = Unaliased(input, output, copy).m_vPoints;
    if (n == 1) {
        if (endFlag) {
            output.AddPoint(p.front());
            FinishOutput(output);
        }
        return;
    }
    const size_t segments = p.size() - 1;
    // c[j]: arc length at the end of segment j.
    std::vector<double> c(segments);
    double sum = 0.0;
    for (size_t j = 0; j < segments; ++j) {
        sum += SegmentLength(p[j], p[j + 1]);
        c[j] = sum;
    }
    const double h = sum / (n - 1);
    output.ReservePoints(output.GetNumPoints() + n);
    size_t j = 0;
    for (int k = 0; k + 1 < n; ++k) {
        const double t = k * h;
        while (c[j] < t && j + 1 < segments)
            ++j;
        const double len = SegmentLength(p[j], p[j + 1]);
        const float u = len > 0.0 ? static_cast<float>((c[j] - t) / len) : 0.0f;
        output.AddPoint(InterpolatePoint(m_MathCore, p[j + 1], p[j], u));
    }
    if (endFlag)
        output.AddPoint(p.back());
    FinishOutput(output);
}

void CORVAPtCloudFunc::ResampleOpenPolylineBySpacing(const CObjPtCloud& input, CObjPtCloud& output, float spacing)
{
    // A spacing below 0 would emit a point at every segment, extrapolated
    // past its ends; it is treated as no spacing.
    if (!(spacing > 0.0f) || !std::isfinite(spacing) || input.GetNumPoints() < 2) {
        output = input;
        return;
    }
    CObjPtCloud copy;
    const std::vector<CORVAPt>& p = Unaliased(input, output, copy).m_vPoints;
    output.Clear();
    output.AddPoint(p.front());
    double accumulated = 0.0;
    double lastLength = 0.0;
    for (size_t j = 0; j + 1 < p.size(); ++j) {
        const double len = SegmentLength(p[j], p[j + 1]);
        lastLength = len;
        accumulated += len;
        if (accumulated >= spacing) {
            // The emitted point lies `spacing` past the previous one; the rest
            // of the segment is not carried over.
            const float w = static_cast<float>((accumulated - spacing) / len);
            output.AddPoint(InterpolatePoint(m_MathCore, p[j + 1], p[j], w));
            accumulated = 0.0;
        }
    }
    if (lastLength > 0.0)
        output.AddPoint(p.back());
    FinishOutput(output);
}

void CORVAPtCloudFunc::ResampleClosedPolyline(const CObjPtCloud& input, CObjPtCloud& output, int count, float step)
{
    if (count <= 0 || input.GetNumPoints() == 0 || count > kMaxResampledPoints)
        return;
    CObjPtCloud copy;
    const std::vector<CORVAPt>& p = Unaliased(input, output, copy).m_vPoints;
    const size_t m = p.size();
    output.ReservePoints(output.GetNumPoints() + count);
    std::vector<double> c(m);
    double sum = 0.0;
    for (size_t j = 0; j < m; ++j) {
        sum += SegmentLength(p[j], p[(j + 1) % m]);
        c[j] = sum;
    }
    if (sum == 0.0)
        return;
    size_t j = 0;
    for (int k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) * step;
        while (t > c[j] && j + 1 < m)
            ++j;
        const CORVAPt& end = p[(j + 1) % m];
        const double len = SegmentLength(p[j], end);
        const float u = len > 0.0 ? static_cast<float>((c[j] - t) / len) : 0.0f;
        output.AddPoint(InterpolatePoint(m_MathCore, end, p[j], u));
    }
}

void CORVAPtCloudFunc::ResampleClosedPolylineByCount(const CObjPtCloud& input, CObjPtCloud& output, int n)
{
    if (n == 0 || input.GetNumPoints() == 0)
        return;
    const float step = GetPolylineLength(input, true) / static_cast<float>(n);
    ResampleClosedPolyline(input, output, n, step);
    FinishOutput(output);
}

void CORVAPtCloudFunc::ResampleClosedPolylineBySpacing(const CObjPtCloud& input, CObjPtCloud& output, float spacing,
                                                       int minimumCount)
{
    if (spacing == 0.0f || std::isnan(spacing) || input.GetNumPoints() == 0)
        return;
    const float length = GetPolylineLength(input, true);
    const double countValue = std::ceil(static_cast<double>(length / spacing));
    if (std::isnan(countValue) || countValue > kMaxResampledPoints)
        return;
    // A negative spacing gives no points of its own; a minimum count still
    // spreads its points evenly.
    int count = countValue > 0.0 ? static_cast<int>(countValue) : 0;
    float step = spacing;
    if (count < minimumCount) {
        count = minimumCount;
        step = length / static_cast<float>(minimumCount);
    }
    ResampleClosedPolyline(input, output, count, step);
    FinishOutput(output);
}

void CORVAPtCloudFunc::ResampleClosedPolylineAtFractions(const CObjPtCloud& input, CObjPtCloud& output,
                                                         const std::vector<float>& fractions,
                                                         std::vector<int>& segments)
{
    if (input.GetNumPoints() == 0 || fractions.empty())
        return;
    CObjPtCloud copy;
    const std::vector<CORVAPt>& p = Unaliased(input, output, copy).m_vPoints;
    const size_t m = p.size();
    output.ReservePoints(output.GetNumPoints() + static_cast<int>(fractions.size()));
    std::vector<double> b(m + 1);
    b[0] = 0.0;
    for (size_t k = 0; k < m; ++k)
        b[k + 1] = b[k] + SegmentLength(p[k], p[(k + 1) % m]);
    const double length = b[m];
    if (length == 0.0)
        return;
    if (segments.size() < fractions.size())
        segments.resize(fractions.size());
    size_t s = 0;
    for (size_t f = 0; f < fractions.size(); ++f) {
        const double t = length * fractions[f];
        auto contains = [&b, t](size_t k) { return b[k] <= t && t <= b[k + 1]; };
        bool found = false;
        for (size_t k = s; k < m && !found; ++k)
            if (contains(k)) {
                s = k;
                found = true;
            }
        for (size_t k = 0; k < m && !found; ++k)
            if (contains(k)) {
                s = k;
                found = true;
            }
        // Fractions outside 0 .. 1 are extrapolated along the current segment.
        const double len = b[s + 1] - b[s];
        const float u = len != 0.0 ? static_cast<float>((t - b[s]) / len) : 0.0f;
        output.AddPoint(InterpolatePoint(m_MathCore, p[s], p[(s + 1) % m], u));
        segments[f] = static_cast<int>(s);
    }
    FinishOutput(output);
}

// ---- densifying and thinning -----------------------------------------------------------

void CORVAPtCloudFunc::DensifyPolyline(const CObjPtCloud& input, CObjPtCloud& output, float spacing)
{
    if (spacing == 0.0f || input.GetNumPoints() < 2) {
        output = input;
        return;
    }
    // Only a positive spacing inserts points; any other rebuilds the chain
    // from its positions alone.
    const bool inserting = spacing > 0.0f && std::isfinite(spacing);
    if (inserting) {
        // A spacing that would insert more points than any curve needs is
        // treated like no spacing.
        double total = 0.0;
        for (size_t j = 0; j + 1 < input.m_vPoints.size(); ++j)
            total += std::ceil(SegmentLength(input.m_vPoints[j], input.m_vPoints[j + 1]) / spacing);
        if (!(total <= kMaxResampledPoints)) {
            output = input;
            return;
        }
    }
    CObjPtCloud copy;
    const std::vector<CORVAPt>& p = Unaliased(input, output, copy).m_vPoints;
    output.Clear();
    const float spacing2 = spacing * spacing;
    for (size_t j = 0; j + 1 < p.size(); ++j) {
        const CORVAPt& a = p[j];
        const CORVAPt& b = p[j + 1];
        output.AddPoint(MakePoint(a.x, a.y, a.z));
        float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!inserting || !(len2 >= spacing2))
            continue;
        const float len = std::sqrt(len2);
        for (float& v : d)
            v /= len;
        const int r = static_cast<int>(std::ceil(len / spacing));
        for (int i = 1; i < r; ++i) {
            const float s = static_cast<float>(i) * spacing;
            output.AddPoint(MakePoint(a.x + s * d[0], a.y + s * d[1], a.z + s * d[2]));
        }
    }
    const CORVAPt& last = p.back();
    output.AddPoint(MakePoint(last.x, last.y, last.z));
    FinishOutput(output);
}

void CORVAPtCloudFunc::SamplePolylineByDistance(const CObjPtCloud& input, CObjPtCloud& output, float squaredDistance,
                                                int mode)
{
    CObjPtCloud copy;
    const std::vector<CORVAPt>& p = Unaliased(input, output, copy).m_vPoints;
    const size_t n = p.size();
    std::vector<const CORVAPt*> run;
    run.reserve(100);
    auto emit = [&output, &run, mode]() {
        CORVAPt out;
        if (mode == 1) {
            double sum[3] = {0.0, 0.0, 0.0};
            for (const CORVAPt* q : run) {
                sum[0] += q->x;
                sum[1] += q->y;
                sum[2] += q->z;
            }
            const double count = static_cast<double>(run.size());
            out = MakePoint(static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                            static_cast<float>(sum[2] / count));
        } else {
            out = MakePoint(run.front()->x, run.front()->y, run.front()->z);
        }
        out.tag = -1;
        for (const CORVAPt* q : run)
            if (q->tag == 1)
                out.tag = 1;
        output.AddPoint(out);
    };
    size_t i = 0;
    while (i < n) {
        run.clear();
        run.push_back(&p[i]);
        size_t g = i + 1;
        while (g < n && squaredDistance > orvena::pointcloud::SquaredDistance(p[g], p[i])) {
            run.push_back(&p[g]);
            ++g;
        }
        if (g < n) {
            emit();
            i = g;
        } else {
            // The tail reached the end without a far point: scan it again
            // from its next point.
            ++i;
        }
    }
    if (n > 0) {
        run.clear();
        run.push_back(&p[n - 1]);
        emit();
    }
    FinishOutput(output);
}
