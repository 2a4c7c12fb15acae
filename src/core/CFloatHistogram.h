#pragma once
// Counts float values into equal bins between two bounds and reads the
// distribution back: percentiles, peaks with an interval around each, a
// smoothed copy, the Otsu split of two populations and the spread of the bins
// above a level. Bin i covers [minimum + i·w, minimum + (i + 1)·w); values
// outside the bounds count in the first or the last bin.
//
// Lives on the stack or as a member of its user; not copyable. Not thread-safe:
// one thread fills and reads a histogram.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"

// The application's histogram plot window, as the core hands data to it. The
// application registers a factory at start-up (CFloatHistogram::SetWindowFactory);
// without one, histograms have nowhere to show themselves and ShowWindow does
// nothing visible.
class IHistogramWindow {
public:
    virtual ~IHistogramWindow() = default;
    // Bounds, bin width and the counts of every bin, for the plot.
    virtual void SetHistogram(float minimum, float maximum, float binWidth, std::vector<int32_t> counts) = 0;
    // Three equally long columns for the window's table; switches the table on.
    virtual void SetTableColumns(std::vector<float> first, std::vector<float> second, std::vector<float> third) = 0;
    // A curve of values to plot over the index range [first, last] of the
    // list; a window without curves ignores it.
    virtual void SetCurve(std::vector<float> /*values*/, int /*first*/, int /*last*/) {}
    // A curve of y over x (equal lengths) and extra points drawn over it
    // (extraX, extraY of equal lengths, may be empty); a window without
    // curves ignores it.
    virtual void SetXYCurve(std::vector<float> /*x*/, std::vector<float> /*y*/, std::vector<float> /*extraX*/,
                            std::vector<float> /*extraY*/)
    {
    }
    // Creates the modeless window without a parent and shows it. The caller
    // gives the object up with this call: from then on the window deletes
    // itself when the user closes it.
    virtual void Create() = 0;
};

// Makes a window with the given title, or null when none can be made.
using HistogramWindowFactory = std::function<std::unique_ptr<IHistogramWindow>(const std::string& title)>;

class CFloatHistogram : public CORVABase {
public:
    CFloatHistogram();
    ~CFloatHistogram() override;
    CFloatHistogram(const CFloatHistogram&) = delete;
    CFloatHistogram& operator=(const CFloatHistogram&) = delete;

    // Starts over with n empty bins of width (maximum − minimum) / n. Earlier
    // counts are dropped. Throws std::invalid_argument for n < 1 (the
    // histogram is then empty).
    void Init(float minimum, float maximum, int n);
    // As Init with n = int((maximum − minimum) / width), at least 1, and the
    // given width. Throws std::length_error when that many bins cannot exist.
    void InitByWidth(float minimum, float maximum, float width);
    // Back to the empty state (no bins, nothing counted).
    void Clear();

    // The bin a value counts in, clamped to the first and the last bin; -1
    // while there are no bins.
    int GetBinIndex(float value) const;
    // Without bins: the message "Histogram not initialized" and nothing else.
    void AddValue(float value);
    void AddValues(const std::vector<float>& values);

    void GetRange(float& minimum, float& maximum) const;
    // Lower edge of the first bin before which at least p percent of the
    // counted values lie; p = 0 and p = 100 give the bounds.
    float GetPercentile(int p) const;
    // Lower edge of the highest bin whose count exceeds k; the minimum when
    // none does.
    float GetUpperBoundAbove(int k) const;
    // Replaces every bin by the rounded mean of the bins within h of it (the
    // window is cut at the ends). The total stays.
    void Smooth(int h);

    // Appends every bin index whose counts rise strictly over the k bins
    // before it and fall strictly over the k bins after it.
    void FindLocalMaxima(std::vector<int>& maxima, int k) const;
    // Centres of the peak bins, in order; replaces the contents of `peaks`.
    // A peak has a count above 1, is the first bin of a plateau, has no
    // higher bin within h bins to either side, and stands at least 0.5 % of
    // the largest count above the lowest bin of that window (so h <= 0 finds
    // nothing).
    void FindPeaks(std::vector<float>& peaks, int h) const;
    void FindPeaksByWidth(std::vector<float>& peaks, float halfWidth) const;
    // FindPeaks, and for each peak the interval of five bin widths to either
    // side, clamped to the bounds. Returns the number of peaks.
    int FindPeakIntervals(std::vector<float>& peaks, std::vector<float>& lows, std::vector<float>& highs, int h) const;
    int FindPeakIntervalsByWidth(std::vector<float>& peaks, std::vector<float>& lows, std::vector<float>& highs,
                                 float halfWidth) const;

    // Middle of the bins whose counts exceed p percent of the total, measured
    // from the minimum; 0.5 when those bins lie within a quarter of the bin
    // count of each other or none exceeds the level. Meant for histograms over
    // [0, 1].
    float GetCentreAbovePercent(int p) const;
    // Otsu's threshold over the bin indices, as a distance from the minimum
    // (bin index times bin width).
    float ComputeOtsuThreshold() const;

    // Opens the plot window with the counts. Without bins: the message
    // "Histogram not initialized".
    void ShowWindow(std::string title) const;
    // Logs the peaks with their intervals and opens the plot window with them
    // as its table.
    void ShowAreas(std::string title, int h) const;
    void ShowAreasByWidth(std::string title, float halfWidth) const;

    int GetBinCount() const { return m_nBins; }
    float GetBinWidth() const { return m_fBinWidth; }
    int GetTotal() const { return m_nTotal; }
    // Count of bin i (0 <= i < GetBinCount()).
    int GetCount(int i) const { return m_pBins[i]; }
    bool IsInitialized() const { return m_pBins != nullptr; }

    // Where plot windows come from; returns the factory it replaces. Set once
    // at start-up by the application (tests install doubles).
    static HistogramWindowFactory SetWindowFactory(HistogramWindowFactory factory);
    // A window from the factory for callers that plot curves; null (the
    // missing factory reported) when there is none.
    static std::unique_ptr<IHistogramWindow> MakeWindow(const std::string& title);

    // Whether ComputeOtsuThreshold moves the split to the middle of the two
    // classes' mean bins. On by default; process-wide.
    static void SetOtsuRefinement(bool on);
    static bool GetOtsuRefinement();

private:
    int HalfWindowFromWidth(float halfWidth) const;
    bool ReportIfEmpty() const;
    void OpenWindow(const std::string& title, const std::vector<float>* peaks, const std::vector<float>* lows,
                    const std::vector<float>* highs) const;

    std::unique_ptr<int32_t[]> m_pBins;
    int32_t m_nBins = 0;
    float m_fBinWidth = 0.0f;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 0.0f;
    int32_t m_nTotal = 0;
};
