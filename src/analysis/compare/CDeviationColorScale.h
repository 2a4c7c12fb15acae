#pragma once
// Colour scales of deviation values (mm, signed, as CNominalCompare gives
// them) and their legends at the right edge of the view.
//
// - CBandColorScale: the banded scale of the compare-with-nominal tool: N
//   (odd, 5 to 29) bands between the tolerance T and the display range U,
//   optional dark out-of-range bands, a legend of one box per band.
// - CRampColorScale: the continuous signed ramp of the scanner-data tool,
//   blue - cyan - green - yellow - red anchored at the data's extremes, dark
//   colours beyond the plot range, and the three-colour tolerance mode.
//
// Colours are RGB floats in [0, 1]. A value greater than R + 1 (R = search
// radius) has no value and is always the grey (0.75, 0.75, 0.75).
//
// Legends are drawn in an orthographic overlay over 0 .. 10 in x and y: the
// bar from x 9.5 to 9.75, labels "%.4f" right-aligned (8 pixels per
// character, an 8-pixel gap before the bar) in bitmap font 0, white, or black
// with the "Inverse" setting. The label lists are exposed so that the layout
// is checked without a context.
//
// The Select/Set colour members and the Draw members issue OpenGL 1.x calls
// and need a current context; everything else is plain computation. The
// batch colour members run on the OpenMP team (each value writes its own
// slot) and give the same colours as the single lookups.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/PixelRect.h"

class COpenGLTextDraw;

struct CDeviationColor {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    bool operator==(const CDeviationColor& o) const { return r == o.r && g == o.g && b == o.b; }
};

// One legend label: its text and raster position in the 0 .. 10 overlay.
struct CLegendLabel {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
};

// One legend box (a quad from x 9.5 to 9.75), its colour(s) bottom and top.
struct CLegendBox {
    float bottom = 0.0f;
    float top = 0.0f;
    CDeviationColor colorBottom;
    CDeviationColor colorTop;
};

namespace DeviationLegend {
constexpr float BarLeft = 9.5f;
constexpr float BarRight = 9.75f;
constexpr int CharPixels = 8;
constexpr int GapPixels = 8;
// The undefined grey.
constexpr CDeviationColor Undefined{0.75f, 0.75f, 0.75f};
// "%.4f" of the value.
std::string FormatValue(float value);
// The raster x of a right-aligned label of `chars` characters for a view
// `widthPixels` wide: 9.5 - (chars x 8 + 8) x 10 / width (9.5 for a width
// not above 0).
float LabelX(int chars, int widthPixels);
// A label of the value at height y.
CLegendLabel MakeLabel(float value, float y, int widthPixels);
// The overlay projection, legend boxes (smooth shading when the two colours
// differ) and labels, attributes and matrices restored afterwards; text in
// white, or black when inverse. A null text drawer draws no labels.
void Draw(const std::vector<CLegendBox>& boxes, const std::vector<CLegendLabel>& labels, bool inverse,
          COpenGLTextDraw* text);
// The window pixels the legend covers in a view of the given size: from the
// leftmost label to the bar's right, from the lowest box or label to the
// highest, with the labels' glyphs (8 x 13 pixels on their baseline) and a
// few pixels around. Empty (all 0) without boxes and labels.
PixelRect Area(const std::vector<CLegendBox>& boxes, const std::vector<CLegendLabel>& labels, int widthPixels,
               int heightPixels);
}   // namespace DeviationLegend

class CBandColorScale {
public:
    static constexpr int MinSegments = 5;
    static constexpr int MaxSegments = 29;
    static constexpr CDeviationColor OutOfRangeHigh{0.45f, 0.0f, 0.0f};
    static constexpr CDeviationColor OutOfRangeLow{0.0f, 0.0f, 0.45f};

    // Display range U (mm, 0 <= U <= R), tolerance T (mm, 0 <= T <= U),
    // segment count N (odd, 5 to 29), "Show out of range", search radius R.
    // The setters store the values as given; BuildColorTable uses them.
    void SetDisplayRange(float range) { m_fRange = range; }
    void SetTolerance(float tolerance) { m_fTolerance = tolerance; }
    void SetSegmentCount(int count) { m_nSegments = count; }
    void SetShowOutOfRange(bool show) { m_bShowOutOfRange = show; }
    void SetSearchRadius(float radius) { m_fSearchRadius = radius; }
    float GetDisplayRange() const { return m_fRange; }
    float GetTolerance() const { return m_fTolerance; }
    int GetSegmentCount() const { return m_nSegments; }
    bool GetShowOutOfRange() const { return m_bShowOutOfRange; }
    float GetSearchRadius() const { return m_fSearchRadius; }

    // Rebuilds the N - 1 descending limits and the N band colours from the
    // settings: with m = (N - 3) / 2 and st = (U - T) / m, L[k] = U - k x st
    // for k < m, L[m] = T, and the negative half mirrored. Bands: 0 above U
    // (dark red with "Show out of range", else grey), 1 .. m red to yellow,
    // m + 1 the tolerance band green, m + 2 .. N - 2 cyan to blue, N - 1 below
    // -U (dark blue or grey). With m = 1 (N = 5) the single side bands are
    // red and blue. A count outside 5 .. 29 or even is brought to the nearest
    // odd count inside.
    void BuildColorTable();

    // Band of a value: -1 for an undefined value (> R + 1), else the first k
    // with x > L[k], N - 1 when x exceeds no limit. A value on a limit
    // belongs to the band below it.
    int FindBand(float value) const;
    // FindBand, with the band's colour (grey for -1) set as the current GL colour.
    int SelectBandColor(float value) const;
    // The colour of a band; the undefined grey for -1.
    CDeviationColor GetBandColor(int band) const;
    CDeviationColor GetValueColor(float value) const { return GetBandColor(FindBand(value)); }

    const std::vector<float>& GetLimits() const { return m_vLimits; }
    // 3 x N floats, RGB per band.
    const std::vector<float>& GetColors() const { return m_vColors; }

    // Batch forms over a value list: band per value (-1 undefined) and
    // 3 floats RGB per value.
    void ComputeBands(const std::vector<float>& values, std::vector<int8_t>& bands) const;
    void ComputeColors(const std::vector<float>& values, std::vector<float>& rgb) const;

    // The legend: box i from y 9.5 - i x h - 0.025 down to
    // 9.5 - (i + 1) x h + 0.025 with h = 9 / N (boxes 0 and N - 1 left out
    // without "Show out of range"), and a label of every limit L[k] at
    // y 9.5 - (k + 1) x h - 0.05.
    std::vector<CLegendBox> GetLegendBoxes() const;
    std::vector<CLegendLabel> GetLegendLabels(int widthPixels) const;
    void DrawLegend(int widthPixels, bool inverse, COpenGLTextDraw* text) const;

private:
    float m_fRange = 1.0f;
    float m_fTolerance = 0.1f;
    int m_nSegments = 11;
    bool m_bShowOutOfRange = true;
    float m_fSearchRadius = 1.0f;
    std::vector<float> m_vLimits;
    std::vector<float> m_vColors;
};

class CRampColorScale {
public:
    static constexpr CDeviationColor DarkRed{0.45f, 0.0f, 0.0f};
    static constexpr CDeviationColor DarkBlue{0.0f, 0.0f, 0.45f};

    // Plot range P (mm), tolerance T (mm, 0 = ramp mode), search radius R and
    // the statistics' maximum positive and negative deviation.
    void SetPlotRange(float range) { m_fPlotRange = range; }
    void SetTolerance(float tolerance) { m_fTolerance = tolerance; }
    void SetSearchRadius(float radius) { m_fSearchRadius = radius; }
    void SetExtremes(float maxPositive, float maxNegative);
    float GetPlotRange() const { return m_fPlotRange; }
    float GetTolerance() const { return m_fTolerance; }
    float GetSearchRadius() const { return m_fSearchRadius; }
    float GetMaxPositive() const { return m_fMaxPositive; }
    float GetMaxNegative() const { return m_fMaxNegative; }

    // The ramp ends, recomputed from P and the extremes: E = min(P, maximum
    // positive), D = max(-P, maximum negative).
    void UpdateEnds();
    float GetUpperEnd() const { return m_fE; }
    float GetLowerEnd() const { return m_fD; }

    // The colour of a value: grey when undefined; with T != 0 red above T,
    // blue below -T, green between; with T = 0 dark red above P, dark blue
    // below -P, else red at E, yellow at E / 2, green at 0, cyan at D / 2,
    // blue at D, linear between (E = 0 gives yellow for 0). Uses the ends of
    // the last UpdateEnds.
    CDeviationColor GetRampColor(float value) const;
    // The same, set as the current GL colour.
    void SetRampColor(float value) const;
    void ComputeColors(const std::vector<float>& values, std::vector<float>& rgb) const;

    // Ramp legend (T = 0): the bar of four smooth quads from y 1 (blue) to 9
    // (red), labels at 0, ±1/4 .. ±1 of the ends, and the dark boxes with
    // the extreme as label when P is below it.
    std::vector<CLegendBox> GetRampLegendBoxes() const;
    std::vector<CLegendLabel> GetRampLegendLabels(int widthPixels) const;
    void DrawRampLegend(int widthPixels, bool inverse, COpenGLTextDraw* text) const;
    // Tolerance legend (T != 0): red 9 .. 7, green 7 .. 3, blue 3 .. 1, labels
    // 0, ±T and the extremes (at least ±T).
    std::vector<CLegendBox> GetToleranceLegendBoxes() const;
    std::vector<CLegendLabel> GetToleranceLegendLabels(int widthPixels) const;
    void DrawToleranceLegend(int widthPixels, bool inverse, COpenGLTextDraw* text) const;

private:
    float m_fPlotRange = 1.0f;
    float m_fTolerance = 0.0f;
    float m_fSearchRadius = 1.0f;
    float m_fMaxPositive = 0.0f;
    float m_fMaxNegative = 0.0f;
    float m_fE = 0.0f;
    float m_fD = 0.0f;
};
