/*
 * Turns signed deviation values into colours and lays out the matching legend, once in discrete
 * bands and once as a continuous ramp. In both scales the setters only store numbers; a second
 * step, BuildColorTable or UpdateEnds, derives what the lookups read and has to run again after
 * its inputs change. A single lookup picks one colour, and the batch forms run that same lookup
 * over a value list through one shared parallel loop. The legends are first built as plain lists
 * of boxes and labels, which one common routine then draws over the view.
 */
#include "analysis/compare/CDeviationColorScale.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "objects/MeshObjectUtils.h"
#include "objects/document/COpenGLFunc.h"

namespace {

// Colour lookups cost a few nanoseconds each: a second thread pays only
// from about a hundred thousand values on.
constexpr size_t ColorGrain = 131072;

// A ramp component kept in [0, 1] for values beyond ends that are out of
// date (NaN becomes 0).
float Unit(float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); }

void SetGLColor(const CDeviationColor& c) { glColor3f(c.r, c.g, c.b); }

// The slots 3 * i to 3 * i + 2 depend on i alone, so the threads need no lock. The two vectors
// must be distinct: the colour of value 1 goes to floats 3 to 5, which would overwrite input still
// to be read.
template <class ColorOf>
void FillColors(const std::vector<float>& values, std::vector<float>& rgb, ColorOf colorOf)
{
    const int64_t n = static_cast<int64_t>(values.size());
    rgb.resize(3 * values.size());
    // Taken after the resize, which may move the storage.
    float* out = rgb.data();
    const float* in = values.data();
    const int threads = orvena::objects::MeshLoopThreads(values.size(), ColorGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        const CDeviationColor c = colorOf(in[i]);
        out[3 * i] = c.r;
        out[3 * i + 1] = c.g;
        out[3 * i + 2] = c.b;
    }
}

}   // namespace

// ---- legend helpers ---------------------------------------------------------

namespace DeviationLegend {

std::string FormatValue(float value)
{
    // The largest float prints as 39 digits, a point and 4 decimals, 45 characters with a minus
    // sign, so 64 is enough for finite values.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
    return buffer;
}

PixelRect Area(const std::vector<CLegendBox>& boxes, const std::vector<CLegendLabel>& labels, int widthPixels,
               int heightPixels)
{
    if (boxes.empty() && labels.empty())
        return {};
    constexpr int GlyphHeight = 13;
    constexpr int Clearance = 4;
    // Pixels per overlay unit: a view 1000 pixels wide gives 100, which puts the bar at pixels 950
    // to 975.
    const float sx = static_cast<float>(widthPixels) / 10.0f;
    const float sy = static_cast<float>(heightPixels) / 10.0f;
    float left = BarLeft * sx, right = BarRight * sx;
    // Reversed start values that the first box or label replaces; the early return above
    // guarantees that there is at least one.
    float bottom = 1e30f, top = -1e30f;
    for (const CLegendBox& box : boxes) {
        bottom = std::min(bottom, std::min(box.bottom, box.top) * sy);
        top = std::max(top, std::max(box.bottom, box.top) * sy);
    }
    for (const CLegendLabel& label : labels) {
        left = std::min(left, label.x * sx);
        right = std::max(right, label.x * sx + static_cast<float>(CharPixels * label.text.size()));
        bottom = std::min(bottom, label.y * sy);
        top = std::max(top, label.y * sy + static_cast<float>(GlyphHeight));
    }
    // Rounded outward, so that a partly covered pixel still counts. The order is left, bottom,
    // right, top, with y growing upward as in OpenGL.
    return {static_cast<int>(std::floor(left)) - Clearance, static_cast<int>(std::floor(bottom)) - Clearance,
            static_cast<int>(std::ceil(right)) + Clearance, static_cast<int>(std::ceil(top)) + Clearance};
}

float LabelX(int chars, int widthPixels)
{
    if (widthPixels <= 0)
        return BarLeft;
    // For 6 characters in a view of 1000 pixels this is 9.5 - (48 + 8) * 10 / 1000 = 8.94.
    return BarLeft - static_cast<float>(chars * CharPixels + GapPixels) * 10.0f / static_cast<float>(widthPixels);
}

CLegendLabel MakeLabel(float value, float y, int widthPixels)
{
    CLegendLabel label;
    label.text = FormatValue(value);
    // The length includes a minus sign, so "-0.5000" starts 8 pixels further left than "0.5000"
    // and both end at the same place.
    label.x = LabelX(static_cast<int>(label.text.size()), widthPixels);
    label.y = y;
    return label;
}

void Draw(const std::vector<CLegendBox>& boxes, const std::vector<CLegendLabel>& labels, bool inverse,
          COpenGLTextDraw* text)
{
    // The lighting group holds the shade model and the current group the colour. The matrix mode
    // belongs to neither; the pops at the end leave it at model-view.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    // Without the depth test the legend lies over the scene whatever its depth; with lighting on,
    // glColor would not set the colours directly.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 10.0, 0.0, 10.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    for (const CLegendBox& box : boxes) {
        SetGLColor(box.colorBottom);
        glVertex2f(BarLeft, box.bottom);
        glVertex2f(BarRight, box.bottom);
        SetGLColor(box.colorTop);
        glVertex2f(BarRight, box.top);
        glVertex2f(BarLeft, box.top);
    }
    glEnd();

    if (inverse)
        glColor3f(0.0f, 0.0f, 0.0f);
    else
        glColor3f(1.0f, 1.0f, 1.0f);
    if (text)
        for (const CLegendLabel& label : labels) {
            // OpenGL takes the colour of bitmap text from the current colour at the moment of this
            // call, so the text colour has to be set before it.
            glRasterPos2f(label.x, label.y);
            text->DrawString(label.text, 0);
        }

    // A pop acts on the stack of the current matrix mode, so each mode is selected again before
    // its own pop.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

}   // namespace DeviationLegend

// ---- banded scale -----------------------------------------------------------

void CBandColorScale::BuildColorTable()
{
    // The controls keep N odd within 5 .. 29; a count from elsewhere is
    // brought there, so that the two halves always mirror.
    int N = std::clamp(m_nSegments, MinSegments, MaxSegments);
    // Going down cannot leave the range, as the smallest even count after the clamp is 6.
    if (N % 2 == 0)
        N -= 1;
    m_nSegments = N;
    // Bands per side between tolerance and range; at least 1, because N is at least 5, so the
    // division for st is defined. N = 11, U = 1 and T = 0.1 give m = 4, st = 0.225 and the
    // positive limits 1, 0.775, 0.55, 0.325 and 0.1.
    const int m = (N - 3) / 2;
    const float U = m_fRange, T = m_fTolerance;
    const float st = (U - T) / static_cast<float>(m);

    m_vLimits.assign(static_cast<size_t>(N - 1), 0.0f);
    // U here and T at index m are stored directly rather than reached by repeated steps, so both
    // limits are exact.
    m_vLimits[0] = U;
    for (int k = 1; k < m; ++k)
        m_vLimits[static_cast<size_t>(k)] = U - static_cast<float>(k) * st;
    m_vLimits[static_cast<size_t>(m)] = T;
    // Reads the positive half backwards, which keeps the whole list descending as FindBand needs
    // it. With m = 4, index 5 gets -L[4] = -T and index 9 gets -L[0] = -U.
    for (int k = 0; k <= m; ++k)
        m_vLimits[static_cast<size_t>(m + 1 + k)] = -m_vLimits[static_cast<size_t>(m - k)];

    m_vColors.assign(static_cast<size_t>(3 * N), 0.0f);
    auto set = [this](int band, float r, float g, float b) {
        m_vColors[static_cast<size_t>(3 * band)] = r;
        m_vColors[static_cast<size_t>(3 * band + 1)] = g;
        m_vColors[static_cast<size_t>(3 * band + 2)] = b;
    };
    // The same grey as for undefined values, so with the out-of-range display off the two cannot
    // be told apart in the view.
    const CDeviationColor grey = DeviationLegend::Undefined;
    const CDeviationColor high = m_bShowOutOfRange ? OutOfRangeHigh : grey;
    const CDeviationColor low = m_bShowOutOfRange ? OutOfRangeLow : grey;
    set(0, high.r, high.g, high.b);
    // With one band per side (N = 5) it takes the end colour of its side:
    // red above the tolerance, blue below.
    for (int k = 1; k <= m; ++k) {
        // Green rises from red to yellow: 0, 1/3, 2/3, 1 for m = 4. The test on m avoids 0 / 0
        // when there is a single band.
        const float g = m > 1 ? static_cast<float>(k - 1) / static_cast<float>(m - 1) : 0.0f;
        set(k, 1.0f, g, 0.0f);
    }
    set(m + 1, 0.0f, 1.0f, 0.0f);
    // Runs the other way, from cyan next to the tolerance band to blue at the lower end, so that
    // colours grow stronger away from zero on both sides.
    for (int j = 0; j < m; ++j) {
        const float g = m > 1 ? 1.0f - static_cast<float>(j) / static_cast<float>(m - 1) : 0.0f;
        set(m + 2 + j, 0.0f, g, 1.0f);
    }
    set(N - 1, low.r, low.g, low.b);
}

// Scans the descending limits from the top, so the first one exceeded names the band. With the
// limits 1, 0.775, 0.55, 0.325, 0.1 and their mirror, 0.6 is band 2. The strict comparison puts T
// = 0.1 into the green band 5, but -0.1 into band 6 below it.
int CBandColorScale::FindBand(float value) const
{
    if (value > m_fSearchRadius + 1.0f)
        return -1;
    const int limits = static_cast<int>(m_vLimits.size());
    for (int k = 0; k < limits; ++k)
        if (value > m_vLimits[static_cast<size_t>(k)])
            return k;
    return limits;
}

CDeviationColor CBandColorScale::GetBandColor(int band) const
{
    // Also catches a lookup before the first BuildColorTable, when the colour table is still
    // empty.
    if (band < 0 || static_cast<size_t>(3 * band + 2) >= m_vColors.size())
        return DeviationLegend::Undefined;
    const float* c = m_vColors.data() + 3 * band;
    return {c[0], c[1], c[2]};
}

int CBandColorScale::SelectBandColor(float value) const
{
    const int band = FindBand(value);
    SetGLColor(GetBandColor(band));
    return band;
}

void CBandColorScale::ComputeBands(const std::vector<float>& values, std::vector<int8_t>& bands) const
{
    const int64_t n = static_cast<int64_t>(values.size());
    // Sized before the loop, so that each thread only writes existing slots. A band index is at
    // most 28 and fits into int8_t.
    bands.resize(values.size());
    const int threads = orvena::objects::MeshLoopThreads(values.size(), ColorGrain);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i)
        bands[static_cast<size_t>(i)] = static_cast<int8_t>(FindBand(values[static_cast<size_t>(i)]));
}

void CBandColorScale::ComputeColors(const std::vector<float>& values, std::vector<float>& rgb) const
{
    FillColors(values, rgb, [this](float v) { return GetBandColor(FindBand(v)); });
}

std::vector<CLegendBox> CBandColorScale::GetLegendBoxes() const
{
    std::vector<CLegendBox> boxes;
    const int N = static_cast<int>(m_vColors.size() / 3);
    if (N == 0)
        return boxes;
    // The bar spans y 9.5 down to 0.5. With N = 9 a band is 1 high and box 0 runs from 9.475 to
    // 8.525, which leaves a gap of 0.05 to the next box.
    const float h = 9.0f / static_cast<float>(N);
    for (int i = 0; i < N; ++i) {
        // Skipped without moving the other boxes up, so that the limit labels still sit at their
        // boundaries.
        if (!m_bShowOutOfRange && (i == 0 || i == N - 1))
            continue;
        CLegendBox box;
        box.top = 9.5f - static_cast<float>(i) * h - 0.025f;
        box.bottom = 9.5f - static_cast<float>(i + 1) * h + 0.025f;
        box.colorBottom = box.colorTop = GetBandColor(i);
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<CLegendLabel> CBandColorScale::GetLegendLabels(int widthPixels) const
{
    std::vector<CLegendLabel> labels;
    const int N = static_cast<int>(m_vColors.size() / 3);
    if (N == 0)
        return labels;
    const float h = 9.0f / static_cast<float>(N);
    // Limit k separates box k from box k + 1, hence k + 1 in the height; the extra 0.05 lowers the
    // text baseline a little below the boundary.
    for (size_t k = 0; k < m_vLimits.size(); ++k)
        labels.push_back(
            DeviationLegend::MakeLabel(m_vLimits[k], 9.5f - static_cast<float>(k + 1) * h - 0.05f, widthPixels));
    return labels;
}

void CBandColorScale::DrawLegend(int widthPixels, bool inverse, COpenGLTextDraw* text) const
{
    DeviationLegend::Draw(GetLegendBoxes(), GetLegendLabels(widthPixels), inverse, text);
}

// ---- continuous ramp --------------------------------------------------------

void CRampColorScale::SetExtremes(float maxPositive, float maxNegative)
{
    // Only stored here; the ramp keeps its former ends until UpdateEnds runs.
    m_fMaxPositive = maxPositive;
    m_fMaxNegative = maxNegative;
}

void CRampColorScale::UpdateEnds()
{
    // The ramp spans the data, but no more than the plot range. With a plot range of 0.5 and
    // extremes 0.3 and -0.8, E becomes 0.3 and D becomes -0.5.
    m_fE = std::min(m_fPlotRange, m_fMaxPositive);
    m_fD = std::max(-m_fPlotRange, m_fMaxNegative);
}

CDeviationColor CRampColorScale::GetRampColor(float x) const
{
    // Tested first, as an undefined value is large and would otherwise be coloured as a high
    // deviation.
    if (x > m_fSearchRadius + 1.0f)
        return DeviationLegend::Undefined;
    // Three flat colours that do not depend on the ramp ends. Values exactly at T or -T are green.
    if (m_fTolerance != 0.0f) {
        if (x > m_fTolerance)
            return {1.0f, 0.0f, 0.0f};
        if (x < -m_fTolerance)
            return {0.0f, 0.0f, 1.0f};
        return {0.0f, 1.0f, 0.0f};
    }
    if (x > m_fPlotRange)
        return DarkRed;
    if (x < -m_fPlotRange)
        return DarkBlue;
    const float E = m_fE, D = m_fD;
    const float halfD = D / 2.0f, halfE = E / 2.0f;
    // With D = -0.4, x = -0.3 gives green 2 - 1.5 = 0.5, halfway from cyan to blue.
    if (x < halfD)
        return {0.0f, Unit(2.0f - 2.0f * x / D), 1.0f};
    if (x < 0.0f)
        return {0.0f, 1.0f, Unit(x / halfD)};
    // With E = 0.4, x = 0.1 gives red 0.5 here, and x = 0.3 gives green 0.5 in the last branch,
    // halfway from yellow to red.
    if (x < halfE)
        return {Unit(x / halfE), 1.0f, 0.0f};
    // Both halves are then 0, and the formula below would divide 0 by 0 for x = 0.
    if (E == 0.0f)
        return {1.0f, 1.0f, 0.0f};
    return {1.0f, Unit(1.0f - (x - halfE) / halfE), 0.0f};
}

void CRampColorScale::SetRampColor(float value) const { SetGLColor(GetRampColor(value)); }

void CRampColorScale::ComputeColors(const std::vector<float>& values, std::vector<float>& rgb) const
{
    FillColors(values, rgb, [this](float v) { return GetRampColor(v); });
}

std::vector<CLegendBox> CRampColorScale::GetRampLegendBoxes() const
{
    const CDeviationColor red{1, 0, 0}, yellow{1, 1, 0}, green{0, 1, 0}, cyan{0, 1, 1}, blue{0, 0, 1};
    // Each quad covers half of one end, so 5 to 7 stands for 0 to E / 2; smooth shading between
    // its two colours reproduces the linear steps of GetRampColor.
    std::vector<CLegendBox> boxes = {
        {1.0f, 3.0f, blue, cyan},
        {3.0f, 5.0f, cyan, green},
        {5.0f, 7.0f, green, yellow},
        {7.0f, 9.0f, yellow, red},
    };
    // Shown only when data lies beyond the plot range, which is when GetRampColor uses the dark
    // colour.
    if (m_fPlotRange < m_fMaxPositive)
        boxes.push_back({9.25f, 9.5f, DarkRed, DarkRed});
    if (m_fPlotRange < -m_fMaxNegative)
        boxes.push_back({0.5f, 0.75f, DarkBlue, DarkBlue});
    return boxes;
}

std::vector<CLegendLabel> CRampColorScale::GetRampLegendLabels(int widthPixels) const
{
    using DeviationLegend::MakeLabel;
    const float E = m_fE, D = m_fD;
    // A value v on the positive side belongs at 5 + 4 * v / E, so E / 4 is at 6; each label sits
    // 0.05 lower.
    std::vector<CLegendLabel> labels = {
        MakeLabel(0.0f, 4.95f, widthPixels),     MakeLabel(E / 4.0f, 5.95f, widthPixels),
        MakeLabel(E / 2.0f, 6.95f, widthPixels), MakeLabel(3.0f * E / 4.0f, 7.95f, widthPixels),
        MakeLabel(E, 8.95f, widthPixels),        MakeLabel(D / 4.0f, 3.95f, widthPixels),
        MakeLabel(D / 2.0f, 2.95f, widthPixels), MakeLabel(3.0f * D / 4.0f, 1.95f, widthPixels),
        MakeLabel(D, 0.95f, widthPixels),
    };
    if (m_fPlotRange < m_fMaxPositive)
        labels.push_back(MakeLabel(m_fMaxPositive, 9.45f, widthPixels));
    if (m_fPlotRange < -m_fMaxNegative)
        labels.push_back(MakeLabel(m_fMaxNegative, 0.45f, widthPixels));
    return labels;
}

void CRampColorScale::DrawRampLegend(int widthPixels, bool inverse, COpenGLTextDraw* text) const
{
    DeviationLegend::Draw(GetRampLegendBoxes(), GetRampLegendLabels(widthPixels), inverse, text);
}

// The heights are fixed and do not scale with the tolerance; only the labels carry numbers.
std::vector<CLegendBox> CRampColorScale::GetToleranceLegendBoxes() const
{
    const CDeviationColor red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
    return {
        {7.0f, 9.0f, red, red},
        {3.0f, 7.0f, green, green},
        {1.0f, 3.0f, blue, blue},
    };
}

std::vector<CLegendLabel> CRampColorScale::GetToleranceLegendLabels(int widthPixels) const
{
    using DeviationLegend::MakeLabel;
    const float T = m_fTolerance;
    // The outer labels are widened to at least the tolerance. With T = 0.5 and a largest deviation
    // of 0.2 the top label reads 0.5, so the labels cannot run out of order.
    return {
        MakeLabel(0.0f, 4.95f, widthPixels),
        MakeLabel(T, 6.95f, widthPixels),
        MakeLabel(-T, 2.95f, widthPixels),
        MakeLabel(std::max(m_fMaxPositive, T), 8.95f, widthPixels),
        MakeLabel(std::min(m_fMaxNegative, -T), 0.95f, widthPixels),
    };
}

void CRampColorScale::DrawToleranceLegend(int widthPixels, bool inverse, COpenGLTextDraw* text) const
{
    DeviationLegend::Draw(GetToleranceLegendBoxes(), GetToleranceLegendLabels(widthPixels), inverse, text);
}
