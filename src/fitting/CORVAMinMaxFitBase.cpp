#include "fitting/CORVAMinMaxFitBase.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "core/CORVAMonitor.h"
#include "fitting/CFitObjectDlg.h"
#include "fitting/MinMaxPasses.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVARandom.h"

// ---- result names ------------------------------------------------------------------

CORVAMinMaxResultNames::CORVAMinMaxResultNames()
    : m_names{{evOk, "evOk"},
              {evInsufficientPts, "evInsufficientPts"},
              {evDegeneratePtPos, "evDegeneratePtPos"},
              {evWrongParameters, "evWrongParameters"},
              {evCalculationFailed, "evCalculationFailed"},
              {evExceptionalError, "evExceptionalError"},
              {evWarning, "evWarning"}}
{
}

const std::string& CORVAMinMaxResultNames::Name(int code) { return m_names[code]; }

// ---- construction ------------------------------------------------------------------

CORVAMinMaxFitBase::CORVAMinMaxFitBase() {}

CORVAMinMaxFitBase::~CORVAMinMaxFitBase() {}

void CORVAMinMaxFitBase::Log(const char* format, ...)
{
    if (!m_pMonitor)
        return;
    va_list args;
    va_start(args, format);
    if (logLines) {
        logLines->push_back(FormatLine(format, args));
    } else {
        char buffer[CORVAMonitor::MaxFormattedLength + 1];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        m_pMonitor->LogString(buffer);
    }
    va_end(args);
}

bool CORVAMinMaxFitBase::LogsLines() const { return m_pMonitor && m_pMonitor->m_bLogging; }

std::string CORVAMinMaxFitBase::FormatLine(const char* format, va_list args)
{
    char buffer[CORVAMonitor::MaxFormattedLength + 1];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

void CORVAMinMaxFitBase::WriteLines(const std::vector<std::string>& lines)
{
    if (!m_pMonitor)
        return;
    for (const std::string& line : lines) {
        if (logLines)
            logLines->push_back(line);
        else
            m_pMonitor->LogString(line.c_str());
    }
}

// ---- default virtual operations ------------------------------------------------------

CObjPtCloud* CORVAMinMaxFitBase::TransformToLocalFrame(CObjPtCloud& cloud, CObjPtCloud&) { return &cloud; }

int CORVAMinMaxFitBase::GetMaxPointsPerLP() const { return 1000; }

float CORVAMinMaxFitBase::GetTolerance() const { return 0.0f; }

int CORVAMinMaxFitBase::ComputeSectorAngle(CObjPtCloud&, double&, double&) { return 0; }

bool CORVAMinMaxFitBase::MeasuresCoverageAt() const { return false; }

int CORVAMinMaxFitBase::MeasureCoverageAt(CObjPtCloud&, const std::vector<double>&, double&, double*,
                                          std::vector<std::string>&) const
{
    return -1;
}

int CORVAMinMaxFitBase::ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType)
{
    if (params.empty())
        return -1;
    const std::vector<double> old = params;
    for (size_t i = 1; i < x.size() && i - 1 < params.size(); ++i)
        params[i - 1] = old[i - 1] + x[i];
    if (fitType != fitChebyshev && !x.empty())
        params.back() = old.back() + x[0];
    const float c = ComputeObjective(cloud, fitType);
    if (fitType != fitChebyshev)
        params.back() = c;
    objective = c;
    return 0;
}

void CORVAMinMaxFitBase::AfterFit(CObjPtCloud&) {}

void CORVAMinMaxFitBase::ShowLocalCloud(CObjPtCloud&) {}

void CORVAMinMaxFitBase::ShowResult() {}

bool CORVAMinMaxFitBase::MeasuresInParallel() const { return false; }

void CORVAMinMaxFitBase::BlockDistances(const CORVAPt* points, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i) {
        const float position[3] = {points[i].x, points[i].y, points[i].z};
        out[i] = GetDistance(position, nullptr);
    }
}

void CORVAMinMaxFitBase::BlockDeviations(const CORVAPt* points, size_t count, float* distances, float* deviations)
{
    for (size_t i = 0; i < count; ++i) {
        const float position[3] = {points[i].x, points[i].y, points[i].z};
        distances[i] = GetDistance(position, deviations + 3 * i);
    }
}

void CORVAMinMaxFitBase::BlockConstraintRows(const CORVAPt* points, size_t count, size_t width, float* rows,
                                             uint8_t* valid)
{
    // One row buffer for the block, as a pass filling it point by point.
    std::vector<float> row(width, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const float position[3] = {points[i].x, points[i].y, points[i].z};
        valid[i] = GetConstraintRow(position, row) == 0 ? 1 : 0;
        std::copy(row.begin(), row.end(), rows + i * width);
    }
}

bool CORVAMinMaxFitBase::DistanceWithoutDeviation() const { return false; }

int CORVAMinMaxFitBase::CheckCoverage(double angle) { return angle < MinCoverage ? evDegeneratePtPos : 0; }

// ---- objective and coverage ------------------------------------------------------------

float CORVAMinMaxFitBase::ComputeObjective(CObjPtCloud& cloud, int fitType, std::vector<float>* distances)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const bool chebyshev = fitType == fitChebyshev;
    if (!chebyshev && fitType != fitCircumscribing && fitType != fitInscribing)
        return 0.0f;
    const bool largest = chebyshev || fitType == fitCircumscribing;
    const size_t count = points.size();
    // Each block keeps its own extreme (NaN distances pass by, as in one
    // sweep); the first point starts the sweep of types 1 and 2 and decides
    // alone when it is NaN.
    const float none = largest ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    std::vector<float> extremes(orvena::fitting::MinMaxPassBlocks(count), none);
    if (distances)
        distances->resize(count);
    orvena::fitting::ForEachMinMaxPassBlock(count, MeasuresInParallel(), [&](size_t first, size_t last, size_t block) {
        float own[orvena::fitting::kMinMaxPassBlock];
        float* measured = distances ? distances->data() + first : own;
        BlockDistances(points.data() + first, last - first, measured);
        float e = none;
        for (size_t i = first; i < last; ++i) {
            const float d = measured[i - first];
            if (chebyshev)
                e = std::max(e, std::fabs(d));
            else if (largest)
                e = std::max(e, d);
            else
                e = std::min(e, d);
        }
        extremes[block] = e;
    });
    if (chebyshev) {
        float worst = 0.0f;
        for (float e : extremes)
            worst = std::max(worst, e);
        return worst;
    }
    float extreme = 0.0f;
    if (count > 0) {
        const float position[3] = {points[0].x, points[0].y, points[0].z};
        extreme = GetDistance(position, nullptr);
    }
    for (float e : extremes)
        extreme = largest ? std::max(extreme, e) : std::min(extreme, e);
    const double last = params.empty() ? 0.0 : params.back();
    return static_cast<float>(static_cast<double>(extreme) + last);
}

void CORVAMinMaxFitBase::ComputeSectorAngle2D(CObjPtCloud& cloud, float cx, float cy, double& angle)
{
    std::vector<std::string> lines;
    SectorAngle2DIn(cloud, frame, cx, cy, angle, lines);
    WriteLines(lines);
}

float CORVAMinMaxFitBase::LargestCircularGap(std::vector<float>& angles)
{
    const size_t n = angles.size();
    if (n == 0)
        return -1.0f;
    // The smallest and largest angle and whether all are numbers, by
    // blocks (neither depends on the order in which the angles are met).
    struct Span {
        float lo, hi;
        bool ordered;
    };
    std::vector<Span> spans(orvena::fitting::MinMaxPassBlocks(n), {angles[0], angles[0], true});
    orvena::fitting::ForEachMinMaxPassBlock(n, true, [&](size_t first, size_t last, size_t block) {
        Span span = {angles[first], angles[first], true};
        for (size_t i = first; i < last; ++i) {
            const float a = angles[i];
            span.ordered = span.ordered && a == a;
            span.lo = std::min(span.lo, a);
            span.hi = std::max(span.hi, a);
        }
        spans[block] = span;
    });
    float lo = angles[0], hi = angles[0];
    bool ordered = true;
    for (const Span& span : spans) {
        ordered = ordered && span.ordered;
        lo = std::min(lo, span.lo);
        hi = std::max(hi, span.hi);
    }
    // Below a few points, with a NaN or with no spread: the sorted pass.
    if (n < 8 || !ordered || !(hi > lo)) {
        std::sort(angles.begin(), angles.end());
        float gap = -1.0f;
        for (size_t i = 0; i < n; ++i) {
            const float next = i + 1 < n ? angles[i + 1] : angles.front() + TwoPi;
            gap = std::max(gap, next - angles[i]);
        }
        return gap;
    }
    // 2n - 1 buckets over [lo, hi]: a gap inside one is at most about half
    // the mean gap of the n - 1 neighbours, so the largest gap runs from the
    // top of a bucket to the bottom of the next one that holds an angle,
    // and each such difference is formed as in the sorted pass. The bucket
    // of an angle grows with it, so the buckets keep the angles' order.
    // Every difference is exact and the largest does not depend on the
    // order they are compared in: the buckets are found and the gaps
    // compared by blocks, the buckets filled in the angles' order.
    const size_t buckets = 2 * n - 1;
    const double width = (static_cast<double>(hi) - lo) / static_cast<double>(buckets);
    std::vector<uint32_t> bucketOf(n);
    orvena::fitting::ForEachMinMaxPassBlock(n, true, [&](size_t first, size_t last, size_t) {
        for (size_t i = first; i < last; ++i)
            bucketOf[i] = static_cast<uint32_t>(
                std::min(buckets - 1, static_cast<size_t>((static_cast<double>(angles[i]) - lo) / width)));
    });
    std::vector<float> low(buckets), high(buckets);
    orvena::fitting::ForEachMinMaxPassBlock(buckets, true, [&](size_t first, size_t last, size_t) {
        std::fill(low.begin() + static_cast<std::ptrdiff_t>(first), low.begin() + static_cast<std::ptrdiff_t>(last),
                  std::numeric_limits<float>::infinity());
        std::fill(high.begin() + static_cast<std::ptrdiff_t>(first), high.begin() + static_cast<std::ptrdiff_t>(last),
                  -std::numeric_limits<float>::infinity());
    });
    for (size_t i = 0; i < n; ++i) {
        const size_t k = bucketOf[i];
        low[k] = std::min(low[k], angles[i]);
        high[k] = std::max(high[k], angles[i]);
    }
    // Per block of buckets: its first bottom, its last top and its largest
    // gap inside; bucket 0 holds lo, so the first block is never empty.
    struct Gaps {
        float first = 0.0f, last = 0.0f, inside = -1.0f;
        bool any = false;
    };
    std::vector<Gaps> gaps(orvena::fitting::MinMaxPassBlocks(buckets));
    orvena::fitting::ForEachMinMaxPassBlock(buckets, true, [&](size_t first, size_t last, size_t block) {
        Gaps g;
        for (size_t k = first; k < last; ++k) {
            if (!(low[k] <= high[k]))
                continue;
            if (g.any)
                g.inside = std::max(g.inside, low[k] - g.last);
            else
                g.first = low[k];
            g.any = true;
            g.last = high[k];
        }
        gaps[block] = g;
    });
    float gap = -1.0f;
    float previous = high[0];
    for (size_t block = 0; block < gaps.size(); ++block) {
        const Gaps& g = gaps[block];
        if (!g.any)
            continue;
        if (block > 0)
            gap = std::max(gap, g.first - previous);
        gap = std::max(gap, g.inside);
        previous = g.last;
    }
    return std::max(gap, (lo + TwoPi) - hi);
}

namespace {

// The arc cosine from a polynomial in float (Abramowitz and Stegun 4.4.46):
// over every float in [-1, 1] it lies within 4.8e-7 rad of the float
// std::acos, and 2 pi less it within 4.8e-7 of 2 pi less that.
inline float NearArcCos(float c, float pi)
{
    const float x = std::fabs(c);
    const float p =
        ((((((-0.0012624911f * x + 0.0066700901f) * x - 0.0170881256f) * x + 0.0308918810f) * x - 0.0501743046f) * x +
          0.0889789874f) *
             x -
         0.2145988016f) *
            x +
        1.5707963050f;
    const float a = std::sqrt(1.0f - x) * p;
    return c < 0.0f ? pi - a : a;
}

// NearArcCos of four cosines at once, each lane the same float operations
// in the same order (the polynomial, the square root, the choice of side),
// then `up` lanes (nonzero: the upper half) kept and the others taken from
// two pi: the near polar angles of four points.
inline __m128 NearPolarAngles(__m128 c, const uint8_t* up, float pi, float twoPi)
{
    const __m128 x = _mm_andnot_ps(_mm_set1_ps(-0.0f), c);
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.0012624911f), x), _mm_set1_ps(0.0066700901f));
    p = _mm_sub_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.0170881256f));
    p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.0308918810f));
    p = _mm_sub_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.0501743046f));
    p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.0889789874f));
    p = _mm_sub_ps(_mm_mul_ps(p, x), _mm_set1_ps(0.2145988016f));
    p = _mm_add_ps(_mm_mul_ps(p, x), _mm_set1_ps(1.5707963050f));
    const __m128 a = _mm_mul_ps(_mm_sqrt_ps(_mm_sub_ps(_mm_set1_ps(1.0f), x)), p);
    const __m128 negative = _mm_cmplt_ps(c, _mm_setzero_ps());
    const __m128 side = _mm_or_ps(_mm_and_ps(negative, _mm_sub_ps(_mm_set1_ps(pi), a)), _mm_andnot_ps(negative, a));
    int32_t bytes = 0;
    std::memcpy(&bytes, up, sizeof bytes);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    const __m128 lower = _mm_castsi128_ps(_mm_cmpeq_epi32(wide, zero));
    return _mm_or_ps(_mm_and_ps(lower, _mm_sub_ps(_mm_set1_ps(twoPi), side)), _mm_andnot_ps(lower, side));
}

// A bound on how far a near angle lies from the float one (eight times the
// largest difference over every float).
constexpr float kNearAngle = 4e-6f;
// The near gaps that may hold the widest float gap: within four bounds and
// two roundings of the float differences of the widest near gap.
constexpr float kNearGapMargin = 2e-5f;
// At most this many such gaps are looked at; more go through every angle.
constexpr size_t kNearGapCandidates = 8;

}   // namespace

float CORVAMinMaxFitBase::LargestPolarGap(const std::vector<float>& cosines, const std::vector<uint8_t>& upper)
{
    using orvena::fitting::ForEachMinMaxPassBlock;
    using orvena::fitting::MinMaxPassBlocks;
    const size_t n = cosines.size();
    auto angleOf = [&](size_t i) {
        const float a = std::acos(cosines[i]);
        return upper[i] != 0 ? a : TwoPi - a;
    };
    auto everyAngle = [&]() {
        std::vector<float> angles(n);
        ForEachMinMaxPassBlock(n, true, [&](size_t first, size_t last, size_t) {
            for (size_t i = first; i < last; ++i)
                angles[i] = angleOf(i);
        });
        return LargestCircularGap(angles);
    };
    if (n < 8)
        return everyAngle();
    // Each point's near angle: the float one lies within kNearAngle of it.
    // Where the near angles of two neighbours in the float order are apart
    // by more than twice the bound, the near angles between them are none,
    // so the widest float gap lies across one of the widest near gaps, its
    // ends the largest float angle just below that gap and the smallest just
    // above it (each within twice the bound of the gap's end).
    std::vector<float> near(n);
    struct Span {
        float lo, hi;
        bool numbers;
    };
    const size_t blocks = MinMaxPassBlocks(n);
    std::vector<Span> spans(blocks);
    ForEachMinMaxPassBlock(n, true, [&](size_t first, size_t last, size_t block) {
        const float* c = cosines.data();
        const uint8_t* up = upper.data();
        float* g = near.data();
        size_t i = first;
        for (; i + 4 <= last; i += 4)
            _mm_storeu_ps(g + i, NearPolarAngles(_mm_loadu_ps(c + i), up + i, Pi, TwoPi));
        for (; i < last; ++i) {
            const float a = NearArcCos(c[i], Pi);
            g[i] = up[i] != 0 ? a : TwoPi - a;
        }
        Span span = {g[first], g[first], true};
        for (size_t i = first; i < last; ++i) {
            span.numbers = span.numbers && c[i] == c[i];
            span.lo = std::min(span.lo, g[i]);
            span.hi = std::max(span.hi, g[i]);
        }
        spans[block] = span;
    });
    float lo = spans[0].lo, hi = spans[0].hi;
    bool numbers = true;
    for (const Span& span : spans) {
        numbers = numbers && span.numbers;
        lo = std::min(lo, span.lo);
        hi = std::max(hi, span.hi);
    }
    if (!numbers || !(hi > lo))
        return everyAngle();
    // The near gaps across buckets of equal width: a gap wider than a bucket
    // runs from the top of one bucket to the bottom of the next that holds a
    // point. Few buckets first; where the widest gap is not clearly wider
    // than these, 2n - 1 buckets (as LargestCircularGap), and where it is not
    // clearly wider than those either, every angle.
    std::vector<std::pair<float, float>> across;
    auto widestAcross = [&](size_t buckets) {
        const double width = (static_cast<double>(hi) - lo) / static_cast<double>(buckets);
        const double inverse = 1.0 / width;
        std::vector<float> low(buckets, std::numeric_limits<float>::infinity());
        std::vector<float> high(buckets, -std::numeric_limits<float>::infinity());
        for (size_t i = 0; i < n; ++i) {
            const float g = near[i];
            const size_t k = std::min(buckets - 1, static_cast<size_t>(
                                                       (static_cast<double>(g) - static_cast<double>(lo)) * inverse));
            low[k] = std::min(low[k], g);
            high[k] = std::max(high[k], g);
        }
        float widest = (lo + TwoPi) - hi;
        float top = high[0];
        for (size_t k = 1; k < buckets; ++k)
            if (low[k] <= high[k]) {
                widest = std::max(widest, low[k] - top);
                top = high[k];
            }
        const float reach = widest - kNearGapMargin;
        if (!(static_cast<double>(reach) > 1.001 * width))
            return false;
        across.clear();
        top = high[0];
        for (size_t k = 1; k < buckets; ++k)
            if (low[k] <= high[k]) {
                if (low[k] - top >= reach)
                    across.emplace_back(top, low[k]);
                top = high[k];
            }
        return true;
    };
    if (!widestAcross(std::max<size_t>(8, n / 4)) && !widestAcross(2 * n - 1))
        return everyAngle();
    if (across.size() > kNearGapCandidates)
        return everyAngle();
    // The float angles near the ends of each such gap and of the whole
    // spread: window 2c the largest below gap c, 2c + 1 the smallest above,
    // then the smallest of all and the largest.
    const size_t windows = 2 * across.size() + 2;
    std::vector<float> from(windows), to(windows);
    std::vector<uint8_t> largest(windows, 0);
    for (size_t c = 0; c < across.size(); ++c) {
        from[2 * c] = across[c].first - 2.0f * kNearAngle;
        to[2 * c] = across[c].first;
        largest[2 * c] = 1;
        from[2 * c + 1] = across[c].second;
        to[2 * c + 1] = across[c].second + 2.0f * kNearAngle;
    }
    from[windows - 2] = lo;
    to[windows - 2] = lo + 2.0f * kNearAngle;
    from[windows - 1] = hi - 2.0f * kNearAngle;
    to[windows - 1] = hi;
    largest[windows - 1] = 1;
    std::vector<float> ends(blocks * windows);
    ForEachMinMaxPassBlock(n, true, [&](size_t first, size_t last, size_t block) {
        float* e = &ends[block * windows];
        for (size_t w = 0; w < windows; ++w)
            e[w] = largest[w] ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        for (size_t i = first; i < last; ++i) {
            const float g = near[i];
            bool inside = false;
            for (size_t w = 0; w < windows; ++w)
                inside = inside || (g >= from[w] && g <= to[w]);
            if (!inside)
                continue;
            const float a = angleOf(i);
            for (size_t w = 0; w < windows; ++w)
                if (g >= from[w] && g <= to[w])
                    e[w] = largest[w] ? std::max(e[w], a) : std::min(e[w], a);
        }
    });
    std::vector<float> end(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(windows));
    for (size_t block = 1; block < blocks; ++block)
        for (size_t w = 0; w < windows; ++w) {
            const float a = ends[block * windows + w];
            end[w] = largest[w] ? std::max(end[w], a) : std::min(end[w], a);
        }
    const float first = end[windows - 2], lastAngle = end[windows - 1];
    if (!(lastAngle > first))
        return everyAngle();
    float gap = -1.0f;
    for (size_t c = 0; c < across.size(); ++c)
        gap = std::max(gap, end[2 * c + 1] - end[2 * c]);
    return std::max(gap, (first + TwoPi) - lastAngle);
}
void CORVAMinMaxFitBase::SectorAngle2DIn(const CObjPtCloud& cloud, const CORVAQTrafo& at, float cx, float cy,
                                         double& angle, std::vector<std::string>& log)
{
    // Each block writes its angles from its first place on; the blocks are
    // then closed up in their order.
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const size_t count = points.size();
    std::vector<float> cosines(count);
    std::vector<uint8_t> upper(count);
    std::vector<size_t> kept(orvena::fitting::MinMaxPassBlocks(count), 0);
    orvena::fitting::ForEachMinMaxPassBlock(count, true, [&](size_t first, size_t last, size_t block) {
        size_t out = first;
        for (size_t i = first; i < last; ++i) {
            const float position[3] = {points[i].x, points[i].y, points[i].z};
            float q[3];
            ToFrameOf(at, position, q);
            const float dx = q[0] - cx;
            const float dy = q[1] - cy;
            const float rho = std::sqrt(dx * dx + dy * dy);
            if (rho == 0.0f)
                continue;
            cosines[out] = std::clamp(dx / rho, -1.0f, 1.0f);
            upper[out++] = dy > 0.0f ? 1 : 0;
        }
        kept[block] = out - first;
    });
    orvena::fitting::CloseUpMinMaxPassBlocks(cosines, kept);
    orvena::fitting::CloseUpMinMaxPassBlocks(upper, kept);
    const float result = TwoPi - LargestPolarGap(cosines, upper);
    angle = result;
    char line[CORVAMonitor::MaxFormattedLength + 1];
    std::snprintf(line, sizeof line, "sector angle = %f\xC2\xB0 (rad: = %f)\n",
                  static_cast<double>(result * 180.0f / Pi), static_cast<double>(result));
    log.emplace_back(line);
}

int CORVAMinMaxFitBase::CheckCloudCoverage(CObjPtCloud& cloud)
{
    CObjPtCloud compensated;
    CObjPtCloud* g = &cloud;
    if (!probeRadii.empty()) {
        ApplyProbeRadius(cloud, compensated);
        g = &compensated;
    }
    double angle = -1.0;
    double angle2 = -1.0;
    if (ComputeSectorAngle(*g, angle, angle2) != 0)
        return evCalculationFailed;
    return CheckCoverage(angle);
}

// ---- degeneracy tests ------------------------------------------------------------------

bool CORVAMinMaxFitBase::AllPointsIdentical(CObjPtCloud& cloud)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    if (points.empty())
        return false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const CORVAPt& a = points[i];
        const CORVAPt& b = points[i + 1];
        if (a.x != b.x || a.y != b.y || a.z != b.z)
            return false;
    }
    Log("All points identical!\n");
    return true;
}

namespace {

// Squared length of the fitted segment, negative rounding clamped to 0.
float SquaredLength(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::max(0.0f, dx * dx + dy * dy + dz * dz);
}

}   // namespace

namespace {

// The collinearity and coplanarity limit, 1 % of the fitted segment's length.
float CheckLimit(const float* a, const float* b) { return 0.01f * std::sqrt(SquaredLength(a, b)); }

}   // namespace

bool CORVAMinMaxFitBase::FitCheckSegment(CObjPtCloud& cloud, float* a, float* b)
{
    if (lineFit.FitLineSegment(cloud, a, b) != 0) {
        Log("Check collinear: Fit line failed!\n");
        return false;
    }
    if (!(SquaredLength(a, b) > 0.0f)) {
        Log("Check collinear: Fit line length = 0!\n");
        return false;
    }
    return true;
}

bool CORVAMinMaxFitBase::WithinLine(CObjPtCloud& cloud, const float* a, const float* b)
{
    const float limit = CheckLimit(a, b);
    // The first point as far from the line as the limit decides.
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float t, foot[3];
        if (m_MathCore.ProjectPointOnLineThroughPoints(position, a, b, &t, foot) >= limit)
            return false;
    }
    Log("All points collinear\n");
    return true;
}

bool CORVAMinMaxFitBase::WithinPlane(CObjPtCloud& cloud, const float* a, const float* b)
{
    float centre[3], normal[3];
    if (planeFit.FitPlane(cloud, centre, normal) != 0) {
        Log("Check coplanar: Fit plane failed!\n");
        return true;
    }
    const float limit = CheckLimit(a, b);
    // The largest distance only grows: once it reaches the limit the answer
    // is known (a distance that is not a number never counts).
    float worst = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        worst = std::max(worst, m_MathCore.DistancePointPlane(position, centre, normal));
        if (!(worst < limit))
            return false;
    }
    Log("All points coplanar\n");
    return true;
}

bool CORVAMinMaxFitBase::AllPointsCollinear(CObjPtCloud& cloud)
{
    float a[3], b[3];
    return !FitCheckSegment(cloud, a, b) || WithinLine(cloud, a, b);
}

bool CORVAMinMaxFitBase::AllPointsCoplanar(CObjPtCloud& cloud)
{
    float a[3], b[3];
    return !FitCheckSegment(cloud, a, b) || WithinPlane(cloud, a, b);
}

bool CORVAMinMaxFitBase::AllPointsCollinearOrCoplanar(CObjPtCloud& cloud)
{
    // The segment is a function of the cloud alone: the coplanar test would
    // fit the same one again.
    float a[3], b[3];
    return !FitCheckSegment(cloud, a, b) || WithinLine(cloud, a, b) || WithinPlane(cloud, a, b);
}

int CORVAMinMaxFitBase::GetPerpendicular(const float* d, float* out)
{
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float v[3];
    if (ax >= ay && ax >= az) {
        v[0] = d[1];
        v[1] = -d[0];
        v[2] = 0.0f;
    } else if (ay >= ax && ay >= az) {
        v[0] = 0.0f;
        v[1] = d[2];
        v[2] = -d[1];
    } else {
        v[0] = -d[2];
        v[1] = 0.0f;
        v[2] = d[0];
    }
    if (m_MathCore.Normalize(v[0], v[1], v[2]) != 0)
        return -1;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return 0;
}

// ---- deviations and the report record ------------------------------------------------------

void CORVAMinMaxFitBase::GetMaxDistances(CObjPtCloud& cloud, float& inner, float& outer)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const size_t count = points.size();
    std::vector<std::pair<float, float>> extremes(orvena::fitting::MinMaxPassBlocks(count), {0.0f, 0.0f});
    orvena::fitting::ForEachMinMaxPassBlock(count, MeasuresInParallel(), [&](size_t first, size_t last, size_t block) {
        float in = 0.0f, out = 0.0f;
        for (size_t i = first; i < last; ++i) {
            const float position[3] = {points[i].x, points[i].y, points[i].z};
            const float d = GetDistance(position, nullptr);
            if (d < 0.0f)
                in = std::min(in, d);
            else
                out = std::max(out, d);
        }
        extremes[block] = {in, out};
    });
    inner = 0.0f;
    outer = 0.0f;
    for (const auto& [in, out] : extremes) {
        inner = std::min(inner, in);
        outer = std::max(outer, out);
    }
    inner = std::fabs(inner);
}

void CORVAMinMaxFitBase::LogMaxDistances(CObjPtCloud& cloud)
{
    if (!LogsLines())
        return;
    float inner = 0.0f, outer = 0.0f;
    GetMaxDistances(cloud, inner, outer);
    Log("max inner distance = %.8f, max outer distance = %.8f\n", static_cast<double>(inner),
        static_cast<double>(outer));
}

namespace {

bool SameFrame(const CORVAQTrafo& a, const CORVAQTrafo& b)
{
    return std::memcmp(a.m_dR, b.m_dR, sizeof a.m_dR) == 0 && std::memcmp(&a.m_dTx, &b.m_dTx, sizeof(double)) == 0 &&
           std::memcmp(&a.m_dTy, &b.m_dTy, sizeof(double)) == 0 && std::memcmp(&a.m_dTz, &b.m_dTz, sizeof(double)) == 0;
}

bool SameParams(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}   // namespace

void CORVAMinMaxFitBase::ComputeOutput(CObjPtCloud& cloud, CORVAMinMaxOutput& output, Coverage* measured)
{
    CObjPtCloud compensated;
    CObjPtCloud* g = &cloud;
    if (!probeRadii.empty()) {
        ApplyProbeRadius(cloud, compensated);
        g = &compensated;
    }
    // The base writes no angle, so the record shows "not measured".
    double sector = -1.0, sector2 = -1.0;
    if (measured) {
        sector = measured->angle;
        sector2 = measured->angle2;
        WriteLines(measured->log);
        if (measured->code == 0)
            frame = CORVAQTrafo();
    } else {
        ComputeSectorAngle(*g, sector, sector2);
    }
    // A record filled beside the coverage serves where it was filled at this
    // state.
    if (measured && measured->recorded && SameParams(measured->recordParams, params) &&
        SameFrame(measured->recordFrame, frame))
        output = std::move(measured->record);
    else
        FillRecord(*g, output);
    output.sectorAngle = sector;
    output.sectorAngle2 = sector2;
    Log("variance = %f, standard deviation = %f\n", output.sumOfSquares, output.stdDeviation);
    Log("extremal inner point = %d, deviation = %.8f\n", output.innerIndex, output.innerDeviation);
    Log("extremal outer point = %d, deviation = %.8f\n", output.outerIndex, output.outerDeviation);
    Log("range = %f\n", output.range);
}

void CORVAMinMaxFitBase::FillRecord(CObjPtCloud& cloud, CORVAMinMaxOutput& output)
{
    const CObjPtCloud* g = &cloud;
    const std::vector<CORVAPt>& points = g->m_vPoints;
    const size_t count = points.size();
    output.distances.resize(reportPoints ? count : 0);
    output.directions.resize(reportPoints ? 3 * count : 0);
    output.sumOfSquares = 0.0;
    // The points' signed distances are summed in their order after the
    // blocks; each block finds its first smallest and largest.
    struct Extremes {
        float minimum = std::numeric_limits<float>::infinity(), maximum = -std::numeric_limits<float>::infinity();
        int32_t inner = -1, outer = -1;
    };
    // Without the deviations, the distances the iteration measured last serve
    // where they were measured on these points at this state.
    const KeptDistances& held = keptDistances;
    const bool sameFrame = SameFrame(held.frame, frame);
    const bool sameParams = SameParams(held.params, params);
    const float* kept = !reportPoints && DistanceWithoutDeviation() && held.cloud == g && held.values.size() == count &&
                                sameFrame && sameParams
                            ? held.values.data()
                            : nullptr;
    std::vector<float> signedDistances(count);
    float firstDistance = 0.0f;
    std::vector<Extremes> extremes(orvena::fitting::MinMaxPassBlocks(count));
    orvena::fitting::ForEachMinMaxPassBlock(count, MeasuresInParallel(), [&](size_t first, size_t last, size_t block) {
        Extremes e;
        std::vector<float>& distances = orvena::fitting::BlockScratch<float>(0);
        std::vector<float>& deviations = orvena::fitting::BlockScratch<float>(1);
        if (!kept) {
            distances.resize(last - first);
            deviations.assign(3 * (last - first), 0.0f);
            BlockDeviations(points.data() + first, last - first, distances.data(), deviations.data());
        }
        for (size_t i = first; i < last; ++i) {
            float d = 0.0f;
            if (kept) {
                d = kept[i] / scale;
            } else {
                float* deviation = deviations.data() + 3 * (i - first);
                d = distances[i - first] / scale;
                if (reportPoints) {
                    for (int j = 0; j < 3; ++j)
                        deviation[j] /= scale;
                    const float h = std::sqrt(deviation[0] * deviation[0] + deviation[1] * deviation[1] +
                                              deviation[2] * deviation[2]);
                    for (int j = 0; j < 3; ++j)
                        output.directions[3 * i + j] = h != 0.0f ? deviation[j] / h : 0.0;
                    output.distances[i] = h;
                }
            }
            signedDistances[i] = d;
            if (i == 0)
                firstDistance = d;
            if (d < e.minimum) {
                e.minimum = d;
                e.inner = static_cast<int32_t>(i);
            }
            if (d > e.maximum) {
                e.maximum = d;
                e.outer = static_cast<int32_t>(i);
            }
        }
        extremes[block] = e;
    });
    // As one sweep from the first point: a block's extreme counts where it
    // lies strictly beyond the extreme so far.
    float minimum = 0.0f, maximum = 0.0f;
    if (count > 0) {
        output.innerIndex = 0;
        output.outerIndex = 0;
        minimum = maximum = firstDistance;
    }
    for (const Extremes& e : extremes) {
        if (e.minimum < minimum) {
            minimum = e.minimum;
            output.innerIndex = e.inner;
        }
        if (e.maximum > maximum) {
            maximum = e.maximum;
            output.outerIndex = e.outer;
        }
    }
    for (float d : signedDistances)
        output.sumOfSquares += static_cast<double>(d) * d;
    output.range = std::fabs(static_cast<double>(maximum) - minimum);
    if (minimum > 0.0f) {
        output.innerIndex = -1;
        output.innerDeviation = -1.0;
    } else {
        output.innerDeviation = -static_cast<double>(minimum);
    }
    output.outerDeviation = maximum;
    if (maximum < 0.0f) {
        output.outerDeviation = -1.0;
        output.outerIndex = -1;
    }
    int fixed = 0;
    for (int32_t kind : paramKinds)
        fixed += kind == kindFixed ? 1 : 0;
    const long long freedom = static_cast<long long>(count) - static_cast<long long>(params.size()) + fixed;
    output.stdDeviation = freedom > 0 ? std::sqrt(std::fabs(output.sumOfSquares / static_cast<double>(freedom))) : 0.0;
}

// ---- sampling --------------------------------------------------------------------------------

void CORVAMinMaxFitBase::SampleCloud(CObjPtCloud& cloud, int m, CObjPtCloud& sample,
                                     const std::vector<float>* distances)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const int count = static_cast<int>(points.size());
    if (m < 0 || count == 0)
        return;
    const int h = m / 2;
    if (static_cast<int>(sample.m_vPoints.size()) != m) {
        sample.Clear();
        sample.m_vPoints.reserve(static_cast<size_t>(m));
        CORVARandom random(count - 1, count);
        for (int i = 0; i < m; ++i)
            sample.m_vPoints.push_back(points[static_cast<size_t>(random.Draw())]);
    } else {
        for (int i = h; i < m; ++i) {
            CORVAPt& p = sample.m_vPoints[static_cast<size_t>(i)];
            if (p.tag >= 0 && p.tag < count)
                p = points[static_cast<size_t>(p.tag)];
        }
    }
    if (h <= 0) {
        sampleRanking.clear();
        return;
    }
    // The points farthest out by the sample's measure, ties to the earlier
    // point: a strict order, so any set that holds the best h gives the same
    // best h in the same order. Where every measure is a number, a bound that
    // at least h measures reach is taken from every 32nd point, checked by
    // counting, and only the points at or above it are ranked; else (or when
    // too few reach it) each block gathers its own best at its front and the
    // best of all are gathered from these.
    auto before = [](const std::pair<const CORVAPt*, float>& a, const std::pair<const CORVAPt*, float>& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    const size_t total = points.size();
    const size_t best = static_cast<size_t>(h);
    const size_t blocks = orvena::fitting::MinMaxPassBlocks(total);
    std::vector<float> value(total);
    std::vector<char> numbers(blocks, 1);
    orvena::fitting::ForEachMinMaxPassBlock(total, MeasuresInParallel(), [&](size_t first, size_t last, size_t block) {
        bool all = true;
        if (!distances)
            BlockDistances(points.data() + first, last - first, value.data() + first);
        for (size_t i = first; i < last; ++i) {
            const float d = distances ? (*distances)[i] : value[i];
            const float v = sampleFitType == fitCircumscribing ? d : sampleFitType == fitInscribing ? -d : std::fabs(d);
            value[i] = v;
            all = all && v == v;
        }
        numbers[block] = all ? 1 : 0;
    });
    constexpr size_t kStride = 32;
    std::vector<std::pair<const CORVAPt*, float>> ranking;
    bool ranked = false;
    if (std::all_of(numbers.begin(), numbers.end(), [](char c) { return c != 0; }) && total >= 8 * best) {
        // About twice h points expected at or above the bound.
        std::vector<float> strided;
        strided.reserve(total / kStride + 1);
        for (size_t i = 0; i < total; i += kStride)
            strided.push_back(value[i]);
        const size_t rank = std::min(strided.size() - 1, (2 * best + kStride - 1) / kStride);
        std::nth_element(strided.begin(), strided.begin() + static_cast<std::ptrdiff_t>(rank), strided.end(),
                         std::greater<float>());
        const float bound = strided[rank];
        std::vector<std::vector<std::pair<const CORVAPt*, float>>> found(blocks);
        orvena::fitting::ForEachMinMaxPassBlock(total, MeasuresInParallel(),
                                                [&](size_t first, size_t last, size_t block) {
                                                    for (size_t i = first; i < last; ++i)
                                                        if (value[i] >= bound)
                                                            found[block].emplace_back(&points[i], value[i]);
                                                });
        std::vector<std::pair<const CORVAPt*, float>> reached;
        for (const auto& f : found)
            reached.insert(reached.end(), f.begin(), f.end());
        if (reached.size() >= best) {
            ranking.swap(reached);
            ranked = true;
        }
    }
    if (!ranked) {
        ranking.resize(total);
        std::vector<size_t> kept(blocks, 0);
        orvena::fitting::ForEachMinMaxPassBlock(total, MeasuresInParallel(),
                                                [&](size_t first, size_t last, size_t block) {
                                                    for (size_t i = first; i < last; ++i)
                                                        ranking[i] = {&points[i], value[i]};
                                                    const size_t take = std::min(best, last - first);
                                                    if (take < last - first)
                                                        std::nth_element(ranking.begin() +
                                                                             static_cast<std::ptrdiff_t>(first),
                                                                         ranking.begin() +
                                                                             static_cast<std::ptrdiff_t>(first + take),
                                                                         ranking.begin() +
                                                                             static_cast<std::ptrdiff_t>(last),
                                                                         before);
                                                    kept[block] = take;
                                                });
        orvena::fitting::CloseUpMinMaxPassBlocks(ranking, kept);
    }
    sampleRanking.swap(ranking);
    const size_t take = std::min(best, sampleRanking.size());
    const auto front = sampleRanking.begin() + static_cast<std::ptrdiff_t>(take);
    if (take < sampleRanking.size())
        std::nth_element(sampleRanking.begin(), front, sampleRanking.end(), before);
    std::sort(sampleRanking.begin(), front, before);
    for (size_t i = 0; i < take; ++i)
        sample.m_vPoints[i] = *sampleRanking[i].first;
}

// ---- dialog ----------------------------------------------------------------------------------

int CORVAMinMaxFitBase::AskFitParameters(float* position, float* direction1, float* direction2, float& radius,
                                         float& angle, int* kinds, float& probeRadius, int& fitType)
{
    CFitObjectDlg dialog;
    dialog.m_nObjectKind = objectKind;
    if (!dialog.DoModal())
        return -1;
    for (int k = 0; k < CFitObjectDlg::rowCount; ++k)
        kinds[k] = dialog.m_nKinds[k];
    auto copy = [](float* out, const double* in) {
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<float>(in[k]);
    };
    if (kinds[groupPosition] != kindNone)
        copy(position, dialog.m_dPosition);
    if (kinds[groupDirection1] != kindNone)
        copy(direction1, dialog.m_dDirection1);
    if (kinds[groupDirection2] != kindNone)
        copy(direction2, dialog.m_dDirection2);
    if (kinds[groupRadius] != kindNone)
        radius = static_cast<float>(dialog.m_dRadius);
    if (kinds[groupAngle] != kindNone)
        angle = static_cast<float>(dialog.m_dHalfAngle * 0.017453292f);
    probeRadius = static_cast<float>(dialog.m_dProbeRadius);
    fitType = dialog.m_nFitType;
    return 0;
}

// ---- diagnostic logs ---------------------------------------------------------------------------

void CORVAMinMaxFitBase::LogDistances(CObjPtCloud& cloud, int count)
{
    std::vector<std::pair<float, const CORVAPt*>> ranked;
    ranked.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        ranked.emplace_back(std::fabs(GetDistance(position, nullptr)), &p);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Log("Distances:\n");
    const size_t shown = std::min(ranked.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < shown; ++i) {
        Log("  %03d: %.15f\n", ranked[i].second->tag, static_cast<double>(ranked[i].first));
        if (m_pView)
            m_pView->AddMarkerPointAt(*ranked[i].second, 5.0f, 0);
    }
}

void CORVAMinMaxFitBase::LogMatrix(const std::vector<double>& matrix, int rows, int columns)
{
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t k = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
            Log("%f  ", k < matrix.size() ? matrix[k] : 0.0);
        }
        Log("\n");
    }
    Log("\n");
}

void CORVAMinMaxFitBase::LogPoints(CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints)
        Log("%4.3f  %4.3f  %4.3f\n", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
}

const float* CORVAMinMaxFitBase::ProbeRadiusOf(const CORVAPt& p, size_t i) const
{
    const size_t index = p.tag >= 0 && static_cast<size_t>(p.tag) < probeRadii.size() ? static_cast<size_t>(p.tag) : i;
    return index < probeRadii.size() ? &probeRadii[index] : nullptr;
}
