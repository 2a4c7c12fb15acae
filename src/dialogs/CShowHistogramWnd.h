#pragma once
// The histogram and plot window (template 284, "Histogram"): a modeless,
// resizable window that plots a histogram of counts over a value range
// (optionally with marked bins and value ranges), a curve of values over an
// index range ("Table"), or a curve of y over x, with the painter's 2D calls
// on a dark blue ground. It owns copies of its data and deletes itself when
// it is closed.
//
//   auto* wnd = new CShowHistogramWnd("Distances");
//   wnd->SetHistogram(0.0f, 1.0f, 0.1f, counts);
//   wnd->Create();   // shown; from here on it owns itself
//
// It is also the core's histogram window: MakeForHistogram is the factory
// that the application registers with CFloatHistogram at start-up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CFloatHistogram.h"
#include "platform_qt/DialogBase.h"

class QPainter;

namespace orvena::dialogs {

class CShowHistogramWnd : public orvena::ui::DialogBase, public IHistogramWindow {
    Q_OBJECT
public:
    static constexpr int IDD = 284;

    explicit CShowHistogramWnd(const std::string& title, QWidget* parent = nullptr);

    // A histogram: bounds, bin width and the count of every bin.
    void SetHistogram(float minimum, float maximum, float binWidth, std::vector<int32_t> counts) override;
    // Marked values and value ranges over the histogram (equal lengths).
    void SetHistogramMarks(std::vector<float> marks, std::vector<float> starts, std::vector<float> ends);
    // The core's table of peaks and their intervals: drawn as marks.
    void SetTableColumns(std::vector<float> first, std::vector<float> second, std::vector<float> third) override;
    // Values over the index range [first, last].
    void SetCurve(std::vector<float> values, int first, int last) override;
    // y over x (equal lengths).
    void SetXYCurve(std::vector<float> x, std::vector<float> y);
    // y over x with extra points over it (markerX, markerY).
    void SetXYCurve(std::vector<float> x, std::vector<float> y, std::vector<float> extraX,
                    std::vector<float> extraY) override;
    // Creates the window modeless and shows it; it owns itself from here on.
    void Create() override;

    bool OnInitDialog() override;
    void PostNcDestroy() override;

    // The window of the core's histograms (CFloatHistogram::SetWindowFactory).
    static std::unique_ptr<IHistogramWindow> MakeForHistogram(const std::string& title);

    float histogramMin = 0.0f, histogramMax = 0.0f, stepWidth = 0.0f;
    std::vector<int32_t> counts;
    std::vector<float> markValues, rangeStarts, rangeEnds;
    // Marker points over the curve plots; callers fill them directly.
    std::vector<int32_t> markerIndices;
    std::vector<float> markerX, markerY;
    std::string title;
    int showMarks = 0;
    // 0 histogram, 1 curve over an index range, 2 curve of y over x.
    int plotKind = 0;
    std::vector<float> curveValues;
    int firstIndex = 0, lastIndex = 0;
    std::vector<float> xValues, yValues;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawHistogram(QPainter& p);
    void DrawCurve(QPainter& p);
    void DrawXYCurve(QPainter& p);
};

}   // namespace orvena::dialogs
