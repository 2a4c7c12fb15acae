/*
 * Sorts floats into equal bins and derives percentiles, peaks, a smoothed copy and thresholds from
 * the counts. Init or InitByWidth must run first to allocate the bins; until then adding and
 * showing report the empty state, and the calculations fall back to defaults. Values pass through
 * GetBinIndex and raise a running total, which the percent-based methods relate to the bin counts.
 * The peak searches share FindPeaks, whose result also fills the plot window's table. The window
 * factory and the Otsu switch are process-wide, guarded by a mutex and an atomic.
 */
#include "core/CFloatHistogram.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "platform/Services.h"

namespace {

std::mutex g_factoryMutex;
HistogramWindowFactory g_windowFactory;
std::atomic<bool> g_otsuRefinement{true};

// int(x) for a float that may lie outside the int range or be NaN (which the
// plain conversion leaves undefined); NaN gives 0.
int TruncateToInt(float x)
{
    if (!(x == x))
        return 0;
    // As a float this constant rounds up to 2147483648, so >= catches every value too large for
    // int; the next float below is 2147483520, which fits.
    if (x >= 2147483647.0f)
        return INT_MAX;
    if (x <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(x);
}

}   // namespace

CFloatHistogram::CFloatHistogram() {}

CFloatHistogram::~CFloatHistogram() {}

void CFloatHistogram::Init(float minimum, float maximum, int n)
{
    // Clearing before the check means that a throw, here or from the allocation below, leaves an
    // empty histogram rather than old counts under new bounds.
    Clear();
    if (n < 1)
        throw std::invalid_argument("CFloatHistogram::Init: at least one bin is needed");
    m_fMinimum = minimum;
    m_fMaximum = maximum;
    m_fBinWidth = (maximum - minimum) / static_cast<float>(n);
    m_pBins.reset(new int32_t[n]());
    m_nBins = n;
}

void CFloatHistogram::InitByWidth(float minimum, float maximum, float width)
{
    Clear();
    // The quotient is cut, not rounded: [0, 1] with width 0.3 gives q = 3.33 and 3 bins, which end
    // at 0.9; values above that are clamped into bin 2. A NaN or negative q fails the comparison
    // below and gives one bin.
    float q = (maximum - minimum) / width;
    if (q >= 2147483647.0f)
        throw std::length_error("CFloatHistogram::InitByWidth: too many bins");
    int n = q >= 1.0f ? static_cast<int>(q) : 1;
    m_fMinimum = minimum;
    m_fMaximum = maximum;
    m_fBinWidth = width;
    m_pBins.reset(new int32_t[n]());
    m_nBins = n;
}

void CFloatHistogram::Clear()
{
    m_pBins.reset();
    m_nBins = 0;
    m_nTotal = 0;
}

int CFloatHistogram::GetBinIndex(float value) const
{
    if (m_nBins < 1)
        return -1;
    // Decided in float, as the bounds are: a value on an inner boundary may
    // land in the lower bin. NaN (also from a zero width) counts in bin 0.
    float f = (value - m_fMinimum) / m_fBinWidth;
    // Written as a negated >= so that NaN takes this branch together with values below the
    // minimum; converting NaN to int further down would be undefined.
    if (!(f >= 0.0f))
        return 0;
    // The maximum itself lands here: with 4 bins over [0, 1], 1.0 gives f = 4 and goes to bin 3.
    if (f >= static_cast<float>(m_nBins))
        return m_nBins - 1;
    return std::min(static_cast<int>(f), m_nBins - 1);
}

bool CFloatHistogram::ReportIfEmpty() const
{
    if (m_pBins)
        return false;
    orvena::platform::Ui().Message("Histogram not initialized", orvena::platform::MsgButtons::Ok);
    return true;
}

void CFloatHistogram::AddValue(float value)
{
    if (ReportIfEmpty())
        return;
    ++m_pBins[GetBinIndex(value)];
    ++m_nTotal;
}

void CFloatHistogram::AddValues(const std::vector<float>& values)
{
    // Checked once ahead of the loop, so a list shows one message, not one per value.
    if (ReportIfEmpty())
        return;
    for (float v : values) {
        ++m_pBins[GetBinIndex(v)];
        ++m_nTotal;
    }
}

void CFloatHistogram::GetRange(float& minimum, float& maximum) const
{
    minimum = m_fMinimum;
    maximum = m_fMaximum;
}

float CFloatHistogram::GetPercentile(int p) const
{
    if (p == 0)
        return m_fMinimum;
    if (p == 100)
        return m_fMaximum;
    if (m_nBins < 1)
        return m_fMinimum;
    // 64 bits: p·total overflows 32 bits beyond about 21 million values.
    int64_t target = static_cast<int64_t>(p) * m_nTotal / 100;
    int64_t sum = 0;
    int b = m_nBins;
    for (int i = 0; i < m_nBins; ++i) {
        // The test comes before bin i is added, so sum covers the bins below i. Counts {2, 3, 5}
        // with p = 50 give target 5; sum is 0, 2, then 5 at i = 2, and the result is minimum + 2w.
        if (sum >= target) {
            b = i;
            break;
        }
        sum += m_pBins[i];
    }
    // Reached when the target is met only with the last bin included, or when Smooth has lowered
    // the bin sum below the unchanged total.
    if (b == m_nBins)
        b = m_nBins - 1;
    return m_fMinimum + static_cast<float>(b) * m_fBinWidth;
}

float CFloatHistogram::GetUpperBoundAbove(int k) const
{
    for (int i = m_nBins - 1; i >= 0; --i)
        if (m_pBins[i] > k)
            return m_fMinimum + static_cast<float>(i) * m_fBinWidth;
    return m_fMinimum;
}

void CFloatHistogram::Smooth(int h)
{
    if (m_nBins < 1)
        return;
    // A window of m_nBins already reaches both ends from any bin, and the cap keeps a huge h from
    // overflowing i + h.
    h = std::clamp(h, 0, m_nBins);
    // Prefix sums make every window sum O(1).
    std::vector<int64_t> prefix(static_cast<size_t>(m_nBins) + 1, 0);
    for (int i = 0; i < m_nBins; ++i)
        prefix[i + 1] = prefix[i] + m_pBins[i];
    std::unique_ptr<int32_t[]> smoothed(new int32_t[m_nBins]());
    for (int i = 0; i < m_nBins; ++i) {
        // The divisor below is the number of bins really inside the window. Counts {0, 3, 0} with
        // h = 1 average 1.5, 1 and 1.5, which become {1, 1, 1}.
        int lo = std::max(0, i - h);
        int hi = std::min(m_nBins - 1, i + h);
        float mean = static_cast<float>(prefix[hi + 1] - prefix[lo]) / static_cast<float>(hi - lo + 1);
        int r = static_cast<int>(mean);
        // An exact .5 rounds down.
        if (mean - static_cast<float>(r) > 0.5f)
            ++r;
        smoothed[i] = r;
    }
    m_pBins = std::move(smoothed);
}

// Pairs that reach past an end are ignored, so the first and the last bin can qualify; with k < 1
// every bin does. Counts {1, 4, 2} with k = 1 give bin 1.
void CFloatHistogram::FindLocalMaxima(std::vector<int>& maxima, int k) const
{
    for (int i = 0; i < m_nBins; ++i) {
        bool isMax = true;
        for (int j = 1; j <= k && isMax; ++j) {
            // Rising into i: each pair (i - j, i - j + 1) that lies inside.
            if (i - j >= 0 && !(m_pBins[i - j] < m_pBins[i - j + 1]))
                isMax = false;
            // Falling after i: each pair (i + j - 1, i + j) that lies inside.
            if (i + j < m_nBins && !(m_pBins[i + j - 1] > m_pBins[i + j]))
                isMax = false;
        }
        if (isMax)
            maxima.push_back(i);
    }
}

void CFloatHistogram::FindPeaks(std::vector<float>& peaks, int h) const
{
    peaks.clear();
    if (m_nBins <= 0)
        return;
    h = std::min(h, m_nBins);
    int32_t largest = 0;
    for (int i = 0; i < m_nBins; ++i)
        largest = std::max(largest, m_pBins[i]);
    // With a largest count of 2000 a peak must stand 10 above the lowest bin of its window. Counts
    // up to 1 are skipped below, so whenever a bin is tested the required rise is above 0, which
    // rejects flat stretches.
    const double minimumRise = 0.005 * static_cast<double>(largest);

    for (int i = 0; i < m_nBins; ++i) {
        const int32_t v = m_pBins[i];
        if (v <= 1)
            continue;
        // Of a plateau only its first bin can be a peak.
        if (i > 0 && v == m_pBins[i - 1])
            continue;
        const int lo = std::max(0, i - h);
        const int hi = std::min(m_nBins - 1, i + h);
        int32_t lowest = v;
        bool dominated = false;
        for (int j = lo; j <= hi; ++j) {
            // An equal bin does not dominate, so two separate peaks of the same height within h of
            // each other are both kept.
            if (m_pBins[j] > v) {
                dominated = true;
                break;
            }
            lowest = std::min(lowest, m_pBins[j]);
        }
        // With h <= 0 the window is the bin alone and nothing stands out.
        if (dominated || !(static_cast<double>(v - lowest) >= minimumRise))
            continue;
        peaks.push_back(m_fMinimum + (static_cast<float>(i) + 0.5f) * m_fBinWidth);
    }
}

// A half width of 0.25 over bins of 0.1 gives 2.5 and thus 2 bins. A zero bin width gives infinity
// or NaN, which TruncateToInt turns into a defined int before the clamp.
int CFloatHistogram::HalfWindowFromWidth(float halfWidth) const
{
    // int(halfWidth / w), kept inside [0, bins]: a negative window finds the
    // same (nothing) as an empty one, and a wider one than the histogram the
    // same as the whole histogram.
    int h = TruncateToInt(halfWidth / m_fBinWidth);
    return std::clamp(h, 0, std::max(m_nBins, 0));
}

void CFloatHistogram::FindPeaksByWidth(std::vector<float>& peaks, float halfWidth) const
{
    FindPeaks(peaks, HalfWindowFromWidth(halfWidth));
}

int CFloatHistogram::FindPeakIntervals(std::vector<float>& peaks, std::vector<float>& lows, std::vector<float>& highs,
                                       int h) const
{
    lows.clear();
    highs.clear();
    FindPeaks(peaks, h);
    const float reach = 5.0f * m_fBinWidth;
    for (float p : peaks) {
        lows.push_back(std::max(m_fMinimum, p - reach));
        highs.push_back(std::min(m_fMaximum, p + reach));
    }
    return static_cast<int>(peaks.size());
}

int CFloatHistogram::FindPeakIntervalsByWidth(std::vector<float>& peaks, std::vector<float>& lows,
                                              std::vector<float>& highs, float halfWidth) const
{
    return FindPeakIntervals(peaks, lows, highs, HalfWindowFromWidth(halfWidth));
}

float CFloatHistogram::GetCentreAbovePercent(int p) const
{
    const float level = static_cast<float>(m_nTotal) * static_cast<float>(p) / 100.0f;
    // Counts are whole numbers, so the cut level selects the same bins as the exact one: above 7.5
    // and above 7 mean the same.
    const int k = TruncateToInt(level);
    int first = -1;
    int last = -1;
    for (int i = 0; i < m_nBins; ++i) {
        if (m_pBins[i] > k) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Equal ends make the distance test below fail, which leads to the 0.5 default, also without
    // bins.
    if (first < 0)
        first = last = 1;
    // With 20 bins of width 0.05, first = 4 and last = 14, the test 4 < 14 - 5 holds and the
    // result is 9 · 0.05 = 0.45.
    if (first < last - m_nBins / 4)
        return static_cast<float>((first + last) / 2) * m_fBinWidth;
    return 0.5f;
}

float CFloatHistogram::ComputeOtsuThreshold() const
{
    if (m_nBins < 1)
        return 0.0f;
    const int n = m_nBins;
    double total = 0.0;
    double weighted = 0.0;
    for (int i = 0; i < n; ++i) {
        total += m_pBins[i];
        weighted += static_cast<double>(i) * m_pBins[i];
    }
    // Without counts this is 0 / 0, a NaN that goes unused because the scoring loop does not run
    // while total is 0.
    const double mean = weighted / total;

    // Between-class score of splitting after bin i, truncated to a whole
    // number, so that near-equal splits resolve to the first.
    double count0 = 0.0;
    double sum0 = 0.0;
    double best = 0.0;
    int bestBin = 0;
    for (int i = 0; count0 < total && i < n; ++i) {
        if (m_pBins[i] == 0)
            continue;
        count0 += m_pBins[i];
        sum0 += static_cast<double>(i) * m_pBins[i];
        double score = 0.0;
        // With class counts n0 and n1, d² · n0 / n1 equals the between-class variance n0 · n1 ·
        // (mean0 - mean1)² / total², so the upper class needs no sums here. Counts {4, 0, 0, 4}
        // have mean 1.5; after bin 0, d = -1.5 and the score is floor(2.25) = 2. The second
        // condition avoids dividing by zero once every value is below the split.
        if (count0 > 0.0 && count0 < total) {
            double d = sum0 / count0 - mean;
            score = std::floor(d * d * count0 / (total - count0));
        }
        if (score > best) {
            best = score;
            bestBin = i;
        }
    }
    int t = bestBin + 1;

    if (GetOtsuRefinement()) {
        // Middle between the mean bins of the two classes; bin t goes with the
        // lower class.
        double w0 = 0.0, s0 = 0.0, w1 = 0.0, s1 = 0.0;
        for (int i = 0; i < n; ++i) {
            if (i <= t) {
                w0 += m_pBins[i];
                s0 += static_cast<double>(i) * m_pBins[i];
            } else {
                w1 += m_pBins[i];
                s1 += static_cast<double>(i) * m_pBins[i];
            }
        }
        // An empty class takes its end of the bin range as mean. For {4, 0, 0, 4}, t is 1, the
        // classes average bins 0 and 3, and the middle 1.5 is cut to 1.
        double mean0 = w0 > 0.0 ? s0 / w0 : 0.0;
        double mean1 = w1 > 0.0 ? s1 / w1 : static_cast<double>(n - 1);
        t = static_cast<int>((mean0 + mean1) / 2.0);
    }
    return static_cast<float>(t) * m_fBinWidth;
}

void CFloatHistogram::OpenWindow(const std::string& title, const std::vector<float>* peaks,
                                 const std::vector<float>* lows, const std::vector<float>* highs) const
{
    std::unique_ptr<IHistogramWindow> window = MakeWindow(title);
    if (!window)
        return;
    window->SetHistogram(m_fMinimum, m_fMaximum, m_fBinWidth,
                         std::vector<int32_t>(m_pBins.get(), m_pBins.get() + m_nBins));
    if (peaks && lows && highs)
        window->SetTableColumns(*peaks, *lows, *highs);
    // The window owns itself once created.
    window.release()->Create();
}

void CFloatHistogram::ShowWindow(std::string title) const
{
    if (ReportIfEmpty())
        return;
    OpenWindow(title, nullptr, nullptr, nullptr);
}

void CFloatHistogram::ShowAreas(std::string title, int h) const
{
    if (ReportIfEmpty())
        return;
    std::vector<float> peaks, lows, highs;
    int count = FindPeakIntervals(peaks, lows, highs, h);
    if (m_pMonitor) {
        m_pMonitor->Log("********** Areas **************\n");
        for (int j = 0; j < count; ++j)
            m_pMonitor->LogFormat("%d: Max: %f (%f - %f)\n", j, static_cast<double>(peaks[j]),
                                  static_cast<double>(lows[j]), static_cast<double>(highs[j]));
    }
    OpenWindow(title, &peaks, &lows, &highs);
}

void CFloatHistogram::ShowAreasByWidth(std::string title, float halfWidth) const
{
    if (ReportIfEmpty())
        return;
    ShowAreas(std::move(title), HalfWindowFromWidth(halfWidth));
}

std::unique_ptr<IHistogramWindow> CFloatHistogram::MakeWindow(const std::string& title)
{
    HistogramWindowFactory factory;
    {
        // Copying under the lock lets the factory run outside it, so one that calls
        // SetWindowFactory itself does not deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_windowFactory;
    }
    if (!factory) {
        orvena::hooks::ReportNotInstalled("Histogram window factory");
        return nullptr;
    }
    return factory(title);
}

HistogramWindowFactory CFloatHistogram::SetWindowFactory(HistogramWindowFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    // After the swap the parameter holds the previous factory, which a caller can pass back later
    // to restore it.
    std::swap(factory, g_windowFactory);
    return factory;
}

void CFloatHistogram::SetOtsuRefinement(bool on) { g_otsuRefinement.store(on); }

bool CFloatHistogram::GetOtsuRefinement() { return g_otsuRefinement.load(); }
