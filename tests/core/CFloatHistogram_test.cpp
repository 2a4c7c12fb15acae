/*
 * Exercises CFloatHistogram from binning through statistics, smoothing, peak search and
 * thresholding to the plot windows and the log. Fill gives bins known counts, so results can be
 * worked out by hand in bins and scaled by the bin width. Windows are replaced by a fake that the
 * fixture's factory creates and that copies what it received into shown. The factory and the Otsu
 * refinement switch are static and therefore shared by all histograms, so the fixture sets them
 * back after each test.
 */
#include "core/CFloatHistogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/CORVAMonitor.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

// What a plot window was handed before it was created.
struct ShownWindow {
    std::string title;
    float minimum = 0, maximum = 0, binWidth = 0;
    std::vector<int32_t> counts;
    bool hasTable = false;
    std::vector<float> first, second, third;
};

// Stands in for the application's plot window: records its data and, like the
// real one, owns itself once created.
class FakeHistogramWindow final : public IHistogramWindow {
public:
    // sink is borrowed and has to outlive the window, which writes to it in Create.
    FakeHistogramWindow(std::string title, std::vector<ShownWindow>* sink) : m_sink(sink) { m_shown.title = title; }
    void SetHistogram(float minimum, float maximum, float binWidth, std::vector<int32_t> counts) override
    {
        m_shown.minimum = minimum;
        m_shown.maximum = maximum;
        m_shown.binWidth = binWidth;
        m_shown.counts = std::move(counts);
    }
    void SetTableColumns(std::vector<float> a, std::vector<float> b, std::vector<float> c) override
    {
        m_shown.hasTable = true;
        m_shown.first = std::move(a);
        m_shown.second = std::move(b);
        m_shown.third = std::move(c);
    }
    void Create() override
    {
        // The record is copied out before the object deletes itself, so all data has to be set
        // before Create, and the caller may not touch the window afterwards.
        m_sink->push_back(m_shown);
        delete this;   // the user closed it at once
    }

private:
    ShownWindow m_shown;
    std::vector<ShownWindow>* m_sink;
};

class CFloatHistogramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds this fixture's address, so the factory may not stay installed once the
        // fixture is gone.
        m_previous = CFloatHistogram::SetWindowFactory(
            [this](const std::string& title) { return std::make_unique<FakeHistogramWindow>(title, &shown); });
    }
    void TearDown() override
    {
        CFloatHistogram::SetWindowFactory(m_previous);
        // Sets a fixed true instead of a saved value, so a test may leave the switch either way,
        // even when an assertion ends it early.
        CFloatHistogram::SetOtsuRefinement(true);
        EXPECT_TRUE(services.ui.Done());
    }

    // Counts c[i] values at the centre of bin i.
    static void Fill(CFloatHistogram& h, float minimum, float maximum, const std::vector<int>& c)
    {
        // Init drops earlier counts, so one histogram can be filled again and again. Bin centres
        // keep rounding from pushing a value into a neighbour: over 0 to 1 with 20 bins, bin 7
        // gets 0.375.
        h.Init(minimum, maximum, static_cast<int>(c.size()));
        for (size_t i = 0; i < c.size(); ++i)
            for (int k = 0; k < c[i]; ++k)
                h.AddValue(minimum + (static_cast<float>(i) + 0.5f) * h.GetBinWidth());
    }
    static std::vector<int> Counts(const CFloatHistogram& h)
    {
        std::vector<int> c;
        for (int i = 0; i < h.GetBinCount(); ++i)
            c.push_back(h.GetCount(i));
        return c;
    }

    TestServices services;
    std::vector<ShownWindow> shown;

private:
    HistogramWindowFactory m_previous;
};

TEST_F(CFloatHistogramTest, ValuesCountInTheirBinAndOutsideValuesInTheEndBins)
{
    // The width is 0.05, so 0.52 falls at 10.4 and counts in bin 10. Converting NaN, an infinity
    // or 1e30 straight to int is undefined in C++, so those values need their bin settled before
    // any cast.
    const struct {
        float value;
        int bin;
    } cases[] = {
        {1.0f, 19},
        {-0.2f, 0},
        {7.5f, 19},
        {0.0f, 0},
        {0.999f, 19},
        {0.52f, 10},
        {0.049f, 0},
        {-1e30f, 0},
        {1e30f, 19},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 19},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    CFloatHistogram h;
    h.Init(0.0f, 1.0f, 20);
    int n = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(h.GetBinIndex(c.value), c.bin) << "value " << c.value;
        h.AddValue(c.value);
        ++n;
        EXPECT_EQ(h.GetTotal(), n);
    }
    // Bin 19 holds 1, 7.5, 0.999, 1e30 and infinity; bin 0 holds all the rest but 0.52, NaN
    // included.
    EXPECT_EQ(h.GetCount(19), 5);
    EXPECT_EQ(h.GetCount(0), 6);
    EXPECT_EQ(h.GetCount(10), 1);
}

TEST_F(CFloatHistogramTest, InitStartsOverAndRejectsBinCountsBelowOne)
{
    CFloatHistogram h;
    h.Init(0.0f, 1.0f, 4);
    h.AddValues({0.1f, 0.3f, 0.6f});
    EXPECT_EQ(h.GetTotal(), 3);

    h.Init(-2.0f, 2.0f, 8);
    EXPECT_EQ(h.GetTotal(), 0);
    EXPECT_EQ(Counts(h), std::vector<int>(8, 0));
    float lo, hi;
    h.GetRange(lo, hi);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 2.0f);
    EXPECT_FLOAT_EQ(h.GetBinWidth(), 0.5f);

    for (int bad : {0, -3}) {
        // A rejected Init does not keep the old bins: the 8 from above are gone, and a lookup
        // gives -1.
        EXPECT_THROW(h.Init(0.0f, 1.0f, bad), std::invalid_argument);
        EXPECT_FALSE(h.IsInitialized());
        EXPECT_EQ(h.GetBinIndex(0.5f), -1);
    }
    services.ui.ExpectMessage("Histogram not initialized");
    h.AddValue(0.5f);
    EXPECT_EQ(h.GetTotal(), 0);
}

TEST_F(CFloatHistogramTest, InitByWidthTakesWholeBinsAndKeepsTheWidth)
{
    CFloatHistogram h;
    h.InitByWidth(0.0f, 1.0f, 0.3f);
    // 1 / 0.3 is 3.33, cut to 3 bins. The width is not stretched to fill the range, so the bins
    // end at 0.9.
    EXPECT_EQ(h.GetBinCount(), 3);
    EXPECT_EQ(h.GetBinWidth(), 0.3f);
    EXPECT_EQ(h.GetBinIndex(0.95f), 2);   // beyond 3 widths: still the last bin

    h.InitByWidth(0.0f, 1.0f, 5.0f);   // wider than the range: one bin
    EXPECT_EQ(h.GetBinCount(), 1);
    h.InitByWidth(0.0f, 1.0f, -0.1f);   // nonsense width: one bin, no crash on adding
    EXPECT_EQ(h.GetBinCount(), 1);
    h.AddValue(0.5f);
    EXPECT_EQ(h.GetCount(0), 1);

    // Zero width throws another type than a bad bin count in Init does, and likewise leaves no
    // bins.
    EXPECT_THROW(h.InitByWidth(0.0f, 1.0f, 0.0f), std::length_error);
    EXPECT_FALSE(h.IsInitialized());
}

TEST_F(CFloatHistogramTest, AddingOrShowingWithoutBinsReportsOnce)
{
    CFloatHistogram h;
    services.ui.ExpectMessage("Histogram not initialized");
    h.AddValue(1.0f);
    services.ui.ExpectMessage("Histogram not initialized");
    h.AddValues({1.0f, 2.0f, 3.0f});   // one message for the whole vector
    services.ui.ExpectMessage("Histogram not initialized");
    h.ShowWindow("Curvature");
    services.ui.ExpectMessage("Histogram not initialized");
    h.ShowAreas("Curvature", 3);
    services.ui.ExpectMessage("Histogram not initialized");
    h.ShowAreasByWidth("Curvature", 0.1f);
    EXPECT_EQ(h.GetTotal(), 0);
    EXPECT_TRUE(shown.empty());

    h.Init(0.0f, 1.0f, 2);
    // Clear takes the bins away as well as the counts, so adding needs a new Init.
    h.Clear();
    services.ui.ExpectMessage("Histogram not initialized");
    h.AddValue(0.1f);
}

TEST_F(CFloatHistogramTest, ReadingAnEmptyHistogramGivesHarmlessValues)
{
    CFloatHistogram h;
    // Prefilled so that the check below sees the vectors being emptied and not merely left alone.
    std::vector<float> peaks{1.0f}, lows{1.0f}, highs{1.0f};
    std::vector<int> maxima;
    EXPECT_EQ(h.GetPercentile(50), 0.0f);
    EXPECT_EQ(h.GetUpperBoundAbove(0), 0.0f);
    EXPECT_EQ(h.FindPeakIntervals(peaks, lows, highs, 2), 0);
    EXPECT_TRUE(peaks.empty() && lows.empty() && highs.empty());
    h.FindLocalMaxima(maxima, 1);
    EXPECT_TRUE(maxima.empty());
    h.Smooth(2);
    EXPECT_EQ(h.GetCentreAbovePercent(10), 0.5f);
    EXPECT_EQ(h.ComputeOtsuThreshold(), 0.0f);
}

TEST_F(CFloatHistogramTest, PercentileIsTheLowerEdgeOfTheFirstBinBeforeWhichPPercentLie)
{
    CFloatHistogram h;
    h.Init(2.0f, 4.0f, 10);
    EXPECT_EQ(h.GetPercentile(0), 2.0f);   // bounds even with nothing counted
    EXPECT_EQ(h.GetPercentile(100), 4.0f);

    Fill(h, 0.0f, 1.0f, std::vector<int>(20, 0));
    for (int k = 0; k < 10; ++k)
        h.AddValue(0.37f);   // all in bin 7
    const float w = h.GetBinWidth();
    // The lower edge of bin 8 is the first with at least 5 of the 10 values before it, so the
    // answer lies past the bin that holds them.
    EXPECT_FLOAT_EQ(h.GetPercentile(50), 8 * w);

    // One value in each of ten bins.
    Fill(h, 10.0f, 20.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // The count needed is p * 10 / 100 in whole numbers: 35 needs 3 values, which lie before bin
    // 3, so the edge is 13, the same as for 30.
    const struct {
        int p;
        float expected;
    } cases[] = {{0, 10.0f},  {5, 10.0f},  {10, 11.0f}, {30, 13.0f}, {35, 13.0f},
                 {90, 19.0f}, {95, 19.0f}, {99, 19.0f}, {100, 20.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(h.GetPercentile(c.p), c.expected) << "p = " << c.p;
}

TEST_F(CFloatHistogramTest, UpperBoundAboveScansFromTheTop)
{
    CFloatHistogram h;
    Fill(h, 0.0f, 4.0f, {5, 0, 3, 1});
    // The answer is the lower edge of the highest bin whose count exceeds the argument: above 2
    // that is bin 2 with its 3, as bin 3 holds just 1.
    EXPECT_FLOAT_EQ(h.GetUpperBoundAbove(0), 3.0f);
    EXPECT_FLOAT_EQ(h.GetUpperBoundAbove(2), 2.0f);
    EXPECT_FLOAT_EQ(h.GetUpperBoundAbove(4), 0.0f);
    EXPECT_FLOAT_EQ(h.GetUpperBoundAbove(5), 0.0f);   // none exceeds: the minimum
}

TEST_F(CFloatHistogramTest, SmoothRoundsTheWindowMeanAndKeepsTheTotal)
{
    // The window is cut off at the borders and divided by the bins really in it, and halves round
    // down. Sums use the counts from before smoothing: in place, bin 2 of {0, 3, 0} would see (1 +
    // 0) / 2 and end as 0.
    const struct {
        std::vector<int> in;
        int h;
        std::vector<int> out;
    } cases[] = {
        {{0, 3, 0}, 1, {1, 1, 1}},   // 1.5 -> 1, 1.0 -> 1, 1.5 -> 1
        {{0, 2, 0}, 1, {1, 1, 1}},   // 0.67 -> 1
        {{0, 5, 0}, 1, {2, 2, 2}},   // 2.5 -> 2, 1.67 -> 2
        {{4, 0, 0, 0, 8}, 0, {4, 0, 0, 0, 8}},
        {{4, 0, 0, 0, 8}, -2, {4, 0, 0, 0, 8}},
        {{6, 0, 0, 0, 6}, 2, {2, 1, 2, 1, 2}},   // 6/3, 6/4, 12/5, 6/4, 6/3
        {{9, 0, 0}, 10, {3, 3, 3}},
    };
    for (const auto& c : cases) {
        CFloatHistogram h;
        Fill(h, 0.0f, 1.0f, c.in);
        int total = h.GetTotal();
        h.Smooth(c.h);
        EXPECT_EQ(Counts(h), c.out) << "h = " << c.h;
        // The total is the number of values added, not the sum of the bins: {6, 0, 0, 0, 6}
        // smooths to a sum of 8 while the total stays 12.
        EXPECT_EQ(h.GetTotal(), total);
    }
}

TEST_F(CFloatHistogramTest, LocalMaximaRiseAndFallStrictly)
{
    // Counts have to rise strictly over k pairs to the left and fall strictly over k to the right,
    // so the 4, 4 plateau gives no maximum.
    const struct {
        std::vector<int> counts;
        int k;
        std::vector<int> maxima;
    } cases[] = {
        {{0, 1, 3, 2, 0, 4, 4, 1}, 1, {2}},
        {{0, 1, 3, 2, 0, 4, 4, 1}, 2, {2}},
        {{3, 1, 2, 0}, 1, {0, 2}},   // edge bins compare only inside pairs
        {{0, 2, 1, 3}, 3, {}},       // bin 3 needs 1 < 3 and 2 < 1: fails
        {{2, 1, 2}, 0, {0, 1, 2}},   // k <= 0: every bin
    };
    for (const auto& c : cases) {
        CFloatHistogram h;
        Fill(h, 0.0f, 1.0f, c.counts);
        std::vector<int> found{-7};   // appended to, not replaced
        h.FindLocalMaxima(found, c.k);
        std::vector<int> expected{-7};
        expected.insert(expected.end(), c.maxima.begin(), c.maxima.end());
        EXPECT_EQ(found, expected) << "k = " << c.k;
    }
}

TEST_F(CFloatHistogramTest, PeaksNeedAFirstPlateauBinAboveOneThatStandsOut)
{
    const struct {
        std::vector<int> counts;
        int h;
        std::vector<int> peakBins;
    } cases[] = {
        {{0, 5, 5, 1, 0}, 2, {1}},   // bin 2 equals its left neighbour
        {{0, 1, 0, 0}, 1, {}},       // a count of 1 is never a peak
        {{0, 5, 0, 7, 0}, 1, {1, 3}},
        {{0, 5, 0, 7, 0}, 2, {3}},   // bin 1 sees the 7
        {{0, 5, 0, 7, 0}, 0, {}},    // no window: nothing stands out
        {{0, 5, 0, 7, 0}, -1, {}},
        {{0, 1000, 0, 0, 4, 0}, 1, {1}},      // 4 rises less than 0.5 % of 1000
        {{0, 1000, 0, 0, 5, 0}, 1, {1, 4}},   // exactly 0.5 %: a peak
        {{3, 3, 3}, 1, {}},                   // flat: rises by nothing
        {{7, 2, 0}, 1, {0}},                  // bin 0 has no left neighbour to equal
    };
    for (const auto& c : cases) {
        CFloatHistogram h;
        Fill(h, 1.0f, 2.0f, c.counts);
        // Unlike FindLocalMaxima, FindPeaks replaces what the vector held, so the 99 has to
        // vanish.
        std::vector<float> peaks{99.0f};
        h.FindPeaks(peaks, c.h);
        ASSERT_EQ(peaks.size(), c.peakBins.size()) << "h = " << c.h;
        for (size_t j = 0; j < peaks.size(); ++j)
            EXPECT_FLOAT_EQ(peaks[j], 1.0f + (c.peakBins[j] + 0.5f) * h.GetBinWidth());
    }
}

TEST_F(CFloatHistogramTest, PeakIntervalsReachFiveBinsAndStayInsideTheBounds)
{
    CFloatHistogram h;
    std::vector<int> c(20, 0);
    c[1] = 10;
    c[9] = 10;
    c[18] = 10;
    Fill(h, 0.0f, 1.0f, c);
    std::vector<float> peaks, lows{5.0f}, highs{5.0f};
    ASSERT_EQ(h.FindPeakIntervals(peaks, lows, highs, 2), 3);
    ASSERT_EQ(lows.size(), 3u);
    ASSERT_EQ(highs.size(), 3u);
    EXPECT_FLOAT_EQ(peaks[0], 0.075f);
    // 0.075 - 0.25 would be below the range and is held at the minimum, as 0.925 + 0.25 is at the
    // maximum; the middle peak keeps the full 0.25, five widths of 0.05, on both sides.
    EXPECT_EQ(lows[0], 0.0f);
    EXPECT_FLOAT_EQ(highs[0], 0.325f);
    EXPECT_FLOAT_EQ(lows[1], 0.225f);
    EXPECT_FLOAT_EQ(highs[1], 0.725f);
    EXPECT_FLOAT_EQ(lows[2], 0.675f);
    EXPECT_EQ(highs[2], 1.0f);

    // The width forms take int(half width / w) bins.
    std::vector<float> byWidth;
    // 0.1 / 0.05 can come out just under 2 in float and be cut to 1; the small extra keeps it at
    // 2.
    h.FindPeaksByWidth(byWidth, 0.1f + 1e-4f);   // h = 2
    EXPECT_EQ(byWidth, peaks);
    EXPECT_EQ(h.FindPeakIntervalsByWidth(byWidth, lows, highs, 0.01f), 0);   // h = 0
    EXPECT_TRUE(byWidth.empty() && lows.empty() && highs.empty());
    EXPECT_EQ(h.FindPeakIntervalsByWidth(byWidth, lows, highs, std::numeric_limits<float>::quiet_NaN()), 0);
    // All three peaks count 10, and equal heights inside one window do not rule each other out.
    EXPECT_EQ(h.FindPeakIntervalsByWidth(byWidth, lows, highs, 1e30f), 3);   // whole histogram
}

TEST_F(CFloatHistogramTest, OtsuSplitsTwoSeparatedGroups)
{
    CFloatHistogram h;
    std::vector<int> c(20, 0);
    c[2] = c[3] = 10;
    c[12] = c[13] = 10;
    Fill(h, 0.0f, 1.0f, c);
    const float w = h.GetBinWidth();

    CFloatHistogram::SetOtsuRefinement(false);
    // Splits after bins 3 to 11 part the groups equally well, and the first of them is kept.
    EXPECT_FLOAT_EQ(h.ComputeOtsuThreshold(), 4 * w);   // upper edge of bin 3
    CFloatHistogram::SetOtsuRefinement(true);
    // Mean bins 2.5 and 12.5: the middle is 7.5, truncated to 7.
    EXPECT_FLOAT_EQ(h.ComputeOtsuThreshold(), 7 * w);

    // One population only: no score reaches 1, so the split stays after bin 0.
    CFloatHistogram one;
    std::vector<int> single(10, 0);
    single[6] = 50;
    Fill(one, 0.0f, 1.0f, single);
    CFloatHistogram::SetOtsuRefinement(false);
    EXPECT_FLOAT_EQ(one.ComputeOtsuThreshold(), 1 * one.GetBinWidth());
    CFloatHistogram::SetOtsuRefinement(true);
    // Bins 0..1 are empty (mean 0), bins 2..9 have mean 6: middle 3.
    EXPECT_FLOAT_EQ(one.ComputeOtsuThreshold(), 3 * one.GetBinWidth());

    // Nothing counted: no NaN, the middle of an empty lower class and bin n - 1.
    CFloatHistogram none;
    none.Init(0.0f, 1.0f, 10);
    EXPECT_FLOAT_EQ(none.ComputeOtsuThreshold(), 4 * none.GetBinWidth());
}

TEST_F(CFloatHistogramTest, CentreAbovePercentNeedsAWideSpread)
{
    // The lowest and highest bins holding more than p percent of the total are the ends of the
    // spread. They need to lie more than 20 / 4 = 5 bins apart, and the answer is then the lower
    // edge of the middle bin; otherwise it is 0.5. In the first row 10 % of 65 is 6.5, so bin 9
    // with 5 is passed over.
    const struct {
        std::vector<std::pair<int, int>> binCounts;   // (bin, count)
        int p;
        float expected;
    } cases[] = {
        {{{2, 30}, {17, 30}, {9, 5}}, 10, 9 * 0.05f},   // (2 + 17) / 2 = 9
        {{{8, 30}, {10, 30}}, 10, 0.5f},                // within a quarter of 20 bins
        {{{4, 30}, {9, 30}}, 10, 0.5f},                 // 4 < 9 - 5 fails
        {{{3, 30}, {9, 30}}, 10, 0.3f},                 // 3 < 4: (3 + 9) / 2 = 6
        {{{5, 10}, {15, 10}}, 60, 0.5f},                // none exceeds 12
    };
    for (const auto& c : cases) {
        std::vector<int> counts(20, 0);
        for (auto [bin, n] : c.binCounts)
            counts[bin] = n;
        CFloatHistogram h;
        Fill(h, 0.0f, 1.0f, counts);
        EXPECT_FLOAT_EQ(h.GetCentreAbovePercent(c.p), c.expected);
    }
}

TEST_F(CFloatHistogramTest, ShowWindowHandsTheCountsToANewWindow)
{
    CFloatHistogram h;
    Fill(h, -1.0f, 1.0f, {1, 0, 4, 2});
    h.ShowWindow("Grey values");
    h.ShowWindow("Grey values again");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Grey values");
    EXPECT_EQ(shown[0].minimum, -1.0f);
    EXPECT_EQ(shown[0].maximum, 1.0f);
    EXPECT_EQ(shown[0].binWidth, 0.5f);
    EXPECT_EQ(shown[0].counts, (std::vector<int32_t>{1, 0, 4, 2}));
    EXPECT_FALSE(shown[0].hasTable);
    EXPECT_EQ(shown[1].title, "Grey values again");

    // Without a window factory (no application) nothing is shown.
    HistogramWindowFactory mine = CFloatHistogram::SetWindowFactory(nullptr);
    h.ShowWindow("nowhere");
    CFloatHistogram::SetWindowFactory(mine);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(CFloatHistogramTest, ShowAreasLogsThePeaksAndShowsThemAsTable)
{
    CORVAMonitor monitor({services.env.programFolder});
    CFloatHistogram h;
    // monitor is declared before h and so destroyed after it, which keeps this raw pointer valid
    // for the histogram's whole life.
    h.m_pMonitor = &monitor;
    std::vector<int> c(20, 0);
    c[1] = 10;
    c[9] = 10;
    Fill(h, 0.0f, 1.0f, c);
    h.ShowAreas("Areas", 2);
    monitor.FlushLog();

    // Binary mode keeps the CR LF line ends as written, where text mode on Windows would turn them
    // into a bare LF.
    std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "********** Areas **************\r\n"
              "0: Max: 0.075000 (0.000000 - 0.325000)\r\n"
              "1: Max: 0.475000 (0.225000 - 0.725000)\r\n");

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Areas");
    EXPECT_TRUE(shown[0].hasTable);
    ASSERT_EQ(shown[0].first.size(), 2u);
    EXPECT_FLOAT_EQ(shown[0].first[1], 0.475f);
    EXPECT_FLOAT_EQ(shown[0].second[1], 0.225f);
    EXPECT_FLOAT_EQ(shown[0].third[1], 0.725f);
    EXPECT_EQ(shown[0].counts.size(), 20u);

    h.ShowAreasByWidth("By width", 0.1f + 1e-4f);
    ASSERT_EQ(shown.size(), 2u);
    // 0.1001 / 0.05 gives a half width of 2 bins again, so the peaks match those of ShowAreas.
    EXPECT_EQ(shown[1].first, shown[0].first);
}

}   // namespace
