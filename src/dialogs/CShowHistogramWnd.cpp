/*
 * Plots a histogram, a curve over an index range or a curve of y over x in a window of its own.
 * The setters only store data and choose plotKind; OnInitDialog then derives the caption from it
 * and paintEvent picks the matching drawing method. The data should therefore be set before
 * Create, because the setters neither refresh the caption nor request a repaint. Each drawing
 * method recomputes its geometry from the current window size and label widths, and all of them
 * share the small label and cross helpers.
 */
#include "dialogs/CShowHistogramWnd.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "core/CORVAString.h"
#include "resources/Icons.h"

namespace orvena::dialogs {

namespace {

const QColor kGround(0, 0, 64);
const QColor kAxis(192, 192, 192);
const QColor kRed(255, 0, 0);

// A cross: the point and its four neighbours.
void Cross(QPainter& p, int x, int y, const QColor& colour)
{
    // The pen stays changed after the call, so a caller that goes on drawing in another colour has
    // to set its own pen again.
    p.setPen(colour);
    p.drawPoint(x, y);
    p.drawPoint(x - 1, y);
    p.drawPoint(x + 1, y);
    p.drawPoint(x, y - 1);
    p.drawPoint(x, y + 1);
}

// fromStdString reads the bytes as UTF-8.
QString Text(const std::string& s) { return QString::fromStdString(s); }

// A label whose left edge (align -1), centre (0) or right edge (1) lies at x,
// its top at y.
void LabelAt(QPainter& p, const QString& text, int x, int y, int align)
{
    // With a text 40 pixels wide and x at 100, the left edge comes to 100, 80 or 60 for align -1,
    // 0 or 1. The rectangle is one pixel wider than the measured text to leave room at the right
    // edge.
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text);
    const int left = align < 0 ? x : align == 0 ? x - w / 2 : x - w;
    p.drawText(QRect(left, y, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
}

// A label at x 15, vertically centred on y.
void RowLabel(QPainter& p, const QString& text, int y)
{
    const QFontMetrics fm(p.font());
    p.drawText(QRect(15, y - fm.height() / 2, fm.horizontalAdvance(text) + 1, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
}

// A divisor that is never zero: plots without a value range (all values
// equal, a single bin) draw everything at the low end instead of failing.
double Span(double span) { return span != 0.0 ? span : 1.0; }

}   // namespace

CShowHistogramWnd::CShowHistogramWnd(const std::string& caption, QWidget* parent)
    : DialogBase(IDD, parent), title(caption)
{
    // A provisional caption; OnInitDialog replaces it with one that names the plot and its data.
    setWindowTitle(QStringLiteral("Histogram"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowIcon(resources::AppIcon());
    setSizeGripEnabled(true);
    // 630 x 374 dialog units.
    resize(945, 608);
}

// The bounds serve the axis labels and the mapping of marks to bins; the bars are spread by their
// index alone. Marks set earlier stay in place, so this and SetHistogramMarks can be called in
// either order.
void CShowHistogramWnd::SetHistogram(float minimum, float maximum, float binWidth, std::vector<int32_t> bins)
{
    histogramMin = minimum;
    histogramMax = maximum;
    stepWidth = binWidth;
    counts = std::move(bins);
    plotKind = 0;
}

// Starts and ends are paired by position to form ranges, whereas the marks are single values
// independent of them. Marking needs a non-zero bin width from SetHistogram, otherwise only the
// plain bars are drawn.
void CShowHistogramWnd::SetHistogramMarks(std::vector<float> marks, std::vector<float> starts, std::vector<float> ends)
{
    markValues = std::move(marks);
    rangeStarts = std::move(starts);
    rangeEnds = std::move(ends);
    showMarks = 1;
    plotKind = 0;
}

void CShowHistogramWnd::SetTableColumns(std::vector<float> first, std::vector<float> second, std::vector<float> third)
{
    SetHistogramMarks(std::move(first), std::move(second), std::move(third));
}

// Both indices are inclusive and address the vector directly, so value i is plotted at index i and
// not at first + i. DrawCurve limits them to the stored values.
void CShowHistogramWnd::SetCurve(std::vector<float> values, int first, int last)
{
    curveValues = std::move(values);
    firstIndex = first;
    lastIndex = last;
    plotKind = 1;
}

void CShowHistogramWnd::SetXYCurve(std::vector<float> x, std::vector<float> y)
{
    xValues = std::move(x);
    yValues = std::move(y);
    plotKind = 2;
}

// The extra points are drawn as dots over the curve. The overload with two arguments leaves
// existing dots as they are.
void CShowHistogramWnd::SetXYCurve(std::vector<float> x, std::vector<float> y, std::vector<float> extraX,
                                   std::vector<float> extraY)
{
    SetXYCurve(std::move(x), std::move(y));
    markerX = std::move(extraX);
    markerY = std::move(extraY);
}

void CShowHistogramWnd::Create() { DialogBase::Create(true); }

// Needs the data to be present already. Ten bins of width 0.1 under the title "Distances" give
// "Histogram Distances: 10 steps, size of step: 0.10000".
bool CShowHistogramWnd::OnInitDialog()
{
    DialogBase::OnInitDialog();
    switch (plotKind) {
    case 0:
        setWindowTitle(Text(StrPrintf("Histogram %s: %d steps, size of step: %.5f", title.c_str(),
                                      static_cast<int>(counts.size()), static_cast<double>(stepWidth))));
        break;
    case 1:
        setWindowTitle(Text(StrPrintf("Table %s: from %d to %d", title.c_str(), firstIndex, lastIndex)));
        break;
    default:
        setWindowTitle(Text(StrPrintf("Plot %s", title.c_str())));
        break;
    }
    return true;
}

// Deletion is deferred to the event loop, because this runs while the window is still handling its
// own closing. It also means the window must have been allocated with new.
void CShowHistogramWnd::PostNcDestroy() { deleteLater(); }

// The unique_ptr owns the window only until Create; after that the window deletes itself, so the
// holder has to give up the pointer.
std::unique_ptr<IHistogramWindow> CShowHistogramWnd::MakeForHistogram(const std::string& title)
{
    return std::make_unique<CShowHistogramWnd>(title, nullptr);
}

// The whole plot is scaled to the window size, so all of it has to be redrawn and not just the
// newly exposed strip.
void CShowHistogramWnd::resizeEvent(QResizeEvent* event)
{
    DialogBase::resizeEvent(event);
    update();
}

void CShowHistogramWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kGround);
    p.setPen(QPen(kAxis, 1));
    switch (plotKind) {
    case 0:
        DrawHistogram(p);
        break;
    case 1:
        DrawCurve(p);
        break;
    default:
        DrawXYCurve(p);
        break;
    }
}

void CShowHistogramWnd::DrawHistogram(QPainter& p)
{
    const int n = static_cast<int>(counts.size());
    // max_element below must not be dereferenced for an empty range.
    if (n == 0)
        return;
    const int maxCount = *std::max_element(counts.begin(), counts.end());
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(QString::number(maxCount));
    const int xLabelHeight = fm.height();
    // Nine rows, less the space for the top margin and the value labels. At a height of 608 and a
    // label height of 16 the step is 552 / 9 = 61, which puts the base line y0 at 15 + 9 * 61 =
    // 564.
    const int rowStep = (height() - xLabelHeight - 40) / 9;
    p.setPen(kAxis);
    for (int k = 9; k >= 0; --k)
        RowLabel(p, QString::number(static_cast<int>(k / 9.0 * maxCount)), 15 + (9 - k) * rowStep);
    const int y0 = 15 + 9 * rowStep;

    const int x0 = w + 25;
    const int colStep = (width() - w - 40) / 4;
    // Bars and grid lines end at this tick and not at the window width, because colStep was
    // rounded down. With w = 30 and a width of 945, x0 is 55, colStep 218 and the last tick 927.
    const int lastTick = x0 + 4 * colStep;
    const double q = (static_cast<double>(histogramMax) - histogramMin) / 4.0;
    for (int k = 0; k <= 4; ++k) {
        const int x = x0 + k * colStep;
        p.drawLine(x, y0 + 5, x, y0);
        // The last label takes the maximum itself, free of rounding from the steps. The outer
        // labels are aligned inwards so that they stay within the axis.
        const double value = k == 4 ? histogramMax : histogramMin + k * q;
        LabelAt(p, Text(StrPrintf("%.5f", value)), x, y0 + 10, k == 0 ? -1 : k == 4 ? 1 : 0);
    }
    for (int k = 0; k <= 9; ++k)
        p.drawLine(w + 20, 15 + k * rowStep, lastTick + 1, 15 + k * rowStep);

    // The first bar stands on the first tick and the last bar on the last one. With five bins
    // between 55 and 927, bin 1 lies at 55 + 872 / 4 = 273. A single bin would divide by zero and
    // is put at the left end.
    auto barX = [&](int i) {
        return n > 1 ? static_cast<int>(x0 + static_cast<double>(i) * (lastTick - x0) / (n - 1)) : x0;
    };
    // The largest count reaches y 15 and a count of zero stays on the base line. With y0 = 564, a
    // count of 5 out of 10 gives 564 - 0.5 * 549, cut to 289.
    auto barY = [&](int i) {
        return static_cast<int>(y0 - counts[static_cast<size_t>(i)] / Span(maxCount) * (y0 - 15));
    };
    for (int i = 0; i < n; ++i) {
        // Set again for every bar, since Cross leaves the pen red.
        p.setPen(kAxis);
        p.drawLine(barX(i), y0, barX(i), barY(i));
        Cross(p, barX(i), barY(i), kRed);
    }
    // A zero bin width would be a divisor in the lambda below.
    if (showMarks != 1 || stepWidth == 0.0f)
        return;
    // With a minimum of 0 and a width of 0.5, the value 1.2 falls into bin 2. Values outside the
    // histogram are moved to the first or last bin, so the index always fits counts.
    auto bin = [&](float value) {
        return std::min(n - 1, std::max(0, static_cast<int>((value - histogramMin) / stepWidth)));
    };
    const size_t ranges = std::min(rangeStarts.size(), rangeEnds.size());
    // Ranges are painted before the marks, so a marked bin inside a range keeps the colour of its
    // mark. A range that starts in a later bin than it ends draws nothing.
    p.setPen(QColor(64, 63, 192));
    for (size_t e = 0; e < ranges; ++e)
        for (int i = bin(rangeStarts[e]); i <= bin(rangeEnds[e]); ++i)
            p.drawLine(barX(i), y0, barX(i), barY(i));
    for (float mark : markValues) {
        const int i = bin(mark);
        p.setPen(QColor(64, 255, 64));
        p.drawLine(barX(i), y0, barX(i), barY(i));
        Cross(p, barX(i), barY(i), QColor(255, 255, 0));
    }
}

// Only the stored part of the index range is drawn, but the axis covers the requested range in
// full. A curve that is shorter than requested thus leaves the rest of the plot empty instead of
// being stretched.
void CShowHistogramWnd::DrawCurve(QPainter& p)
{
    const int size = static_cast<int>(curveValues.size());
    const int first = std::max(0, firstIndex);
    const int last = std::min(size - 1, lastIndex);
    if (size == 0 || first > last)
        return;
    // The scale comes from the visible values only; the end iterator lies one past last because
    // last is inclusive.
    const auto begin = curveValues.begin() + first, end = curveValues.begin() + last + 1;
    const double vmax = *std::max_element(begin, end);
    const double vmin = *std::min_element(begin, end);
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(Text(StrPrintf("%.6f", vmax)));
    const int xLabelHeight = fm.height();
    const int rowStep = (height() - xLabelHeight - 40) / 10;
    p.setPen(kAxis);
    for (int k = 10; k >= 0; --k)
        RowLabel(p, Text(StrPrintf("%.6f", k / 10.0 * (vmax - vmin) + vmin)), 15 + (10 - k) * rowStep);
    const int y0 = 15 + 10 * rowStep;
    const int xLeft = w + 25;
    const int xRight = w + ((width() - w - 40) / 10) * 10 + 25;
    for (int k = 0; k <= 10; ++k)
        p.drawLine(w + 20, 15 + k * rowStep, xRight + 1, 15 + k * rowStep);
    const double spanIndex = Span(lastIndex - firstIndex);
    // Uses the unclamped indices, as the tick labels do, so points and ticks agree. For a range of
    // 10 to 20, index 15 lies halfway between xLeft and xRight.
    auto px = [&](double i) { return static_cast<int>((i - firstIndex) * (xRight - xLeft) / spanIndex + xLeft); };
    auto py = [&](double v) { return static_cast<int>(y0 - (v - vmin) / Span(vmax - vmin) * (y0 - 15)); };
    p.setPen(kAxis);
    for (int i = first; i < last; ++i)
        p.drawLine(px(i), py(curveValues[static_cast<size_t>(i)]), px(i + 1),
                   py(curveValues[static_cast<size_t>(i + 1)]));
    for (int i = first; i <= last; ++i)
        Cross(p, px(i), py(curveValues[static_cast<size_t>(i)]), kRed);
    p.setPen(kAxis);
    // Aims at about ten intervals and at least a step of 1, which also keeps the modulo below
    // valid. A range of 0 to 25 gives step 2, with labels at 0, 2, up to 24, and at 25, as the
    // last index is always labelled.
    const int step = std::max(1, (lastIndex - firstIndex) / 10);
    for (int i = firstIndex; i <= lastIndex; ++i) {
        if ((i - firstIndex) % step != 0 && i != lastIndex)
            continue;
        p.drawLine(px(i), y0 + 5, px(i), y0);
        LabelAt(p, Text(StrPrintf("%03d", i)), px(i), y0 + 10, 0);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 255, 128));
    // Here the dots pair markerIndices with markerY, while the plot of y over x pairs markerX with
    // the same markerY.
    const size_t markers = std::min(markerIndices.size(), markerY.size());
    for (size_t k = 0; k < markers; ++k)
        p.drawEllipse(QPoint(px(markerIndices[k]), py(markerY[k])), 3, 3);
    p.setBrush(Qt::NoBrush);
}

// Points are joined in the order given, without sorting, so x may run backwards.
void CShowHistogramWnd::DrawXYCurve(QPainter& p)
{
    // Surplus entries of the longer vector are ignored, both for the scale and for the drawing.
    const size_t count = std::min(xValues.size(), yValues.size());
    if (count == 0)
        return;
    const double ymax = *std::max_element(yValues.begin(), yValues.begin() + static_cast<std::ptrdiff_t>(count));
    const double ymin = *std::min_element(yValues.begin(), yValues.begin() + static_cast<std::ptrdiff_t>(count));
    const double xmax = *std::max_element(xValues.begin(), xValues.begin() + static_cast<std::ptrdiff_t>(count));
    const double xmin = *std::min_element(xValues.begin(), xValues.begin() + static_cast<std::ptrdiff_t>(count));
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(Text(StrPrintf("%.4f", ymax)));
    const int rowStep = (height() - fm.height() - 40) / 10;
    p.setPen(kAxis);
    for (int k = 10; k >= 0; --k)
        RowLabel(p, Text(StrPrintf("%.4f", k / 10.0 * (ymax - ymin) + ymin)), 15 + (10 - k) * rowStep);
    const int y0 = 15 + 10 * rowStep;
    const int xLeft = w + 25, xRight = width() - 40, xMid = (xLeft + xRight) / 2;
    // Positions and values are matched by index in the order left, right, middle; both arrays have
    // to be changed together.
    const int ticks[3] = {xLeft, xRight, xMid};
    const double values[3] = {xmin, xmax, (xmin + xmax) / 2.0};
    for (int k = 0; k < 3; ++k) {
        p.drawLine(ticks[k], y0 + 5, ticks[k], y0);
        LabelAt(p, Text(StrPrintf("%.4f", values[k])), ticks[k], y0 + 10, 0);
    }
    for (int k = 0; k <= 10; ++k)
        p.drawLine(w + 20, 15 + k * rowStep, xRight + 1, 15 + k * rowStep);
    auto px = [&](double x) { return static_cast<int>(xLeft + (xRight - xLeft) * (x - xmin) / Span(xmax - xmin)); };
    auto py = [&](double y) { return static_cast<int>(y0 - (y - ymin) / Span(ymax - ymin) * (y0 - 15)); };
    p.setPen(kAxis);
    for (size_t k = 0; k + 1 < count; ++k)
        p.drawLine(px(xValues[k]), py(yValues[k]), px(xValues[k + 1]), py(yValues[k + 1]));
    for (size_t k = 0; k < count; ++k)
        Cross(p, px(xValues[k]), py(yValues[k]), kRed);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 255, 128));
    // The dots had no part in the scale above, so one outside the curve's own range lands outside
    // the plot area.
    const size_t markers = std::min(markerX.size(), markerY.size());
    for (size_t k = 0; k < markers; ++k)
        p.drawEllipse(QPoint(px(markerX[k]), py(markerY[k])), 3, 3);
    p.setBrush(Qt::NoBrush);
}

}   // namespace orvena::dialogs
