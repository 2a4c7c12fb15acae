// The histogram window: the core's histograms open it through the factory
// registered at start-up; it plots on its dark blue ground and deletes
// itself when closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>

#include <vector>

#include "DialogsTestSupport.h"
#include "core/CFloatHistogram.h"
#include "dialogs/CShowHistogramWnd.h"

namespace {

using orvena::dialogs::CShowHistogramWnd;

// Searches Qt's top-level widgets, so a test can get hold of a window it did not construct itself.
// Hidden windows are passed over, so one that is closed but still waiting for its deletion is not
// returned; null means none is visible. With two visible windows the first in Qt's list would win,
// so a test has to be rid of its own window before it ends.
CShowHistogramWnd* OpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<CShowHistogramWnd*>(w); h && h->isVisible())
            return h;
    return nullptr;
}

// Counts exact matches only: the mask drops the alpha byte, and a pixel blended with its
// neighbour's colour does not count.
int CountPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

TEST(HistogramWindow, AHistogramOpensItsWindowThroughTheRegisteredFactory)
{
    orvena::platform::testing::TestServices services;
    CFloatHistogram histogram;
    histogram.Init(0.0f, 1.0f, 10);
    // The values run from 0 to 36/37, about 0.973, so they stay below the upper limit 1. A step of
    // 0.1 spans 3.7 of these values, so each of the ten bars gets some.
    for (int i = 0; i < 100; ++i)
        histogram.AddValue(static_cast<float>(i % 37) / 37.0f);
    histogram.ShowWindow("Distances");
    // QPointer turns null when the window is deleted, which is what the wait at the end of the
    // test looks for.
    QPointer<CShowHistogramWnd> wnd = OpenWindow();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->objectName(), "dlg_284");
    EXPECT_EQ(wnd->windowTitle(), "Histogram Distances: 10 steps, size of step: 0.10000");
    EXPECT_EQ(wnd->counts.size(), 10u);
    ASSERT_TRUE(orvena::test::WaitExposed(wnd));

    // Ten crosses of five pixels give up to 50 red pixels; the bound of 40 lets each lose one.
    const QImage image = wnd->grab().toImage();
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, qRgb(0, 0, 64) & 0xFFFFFF) << "dark blue ground";
    // One red cross of five pixels on top of every bar.
    EXPECT_GE(CountPixels(image, qRgb(255, 0, 0)), 10 * 4);
    EXPECT_GT(CountPixels(image, qRgb(192, 192, 192)), 100) << "axes, grid and bars";

    wnd->close();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return wnd.isNull(); })) << "the window deletes itself";
}

TEST(HistogramWindow, PeaksAndTheirIntervalsAreMarkedOverTheBars)
{
    orvena::platform::testing::TestServices services;
    CFloatHistogram histogram;
    histogram.Init(0.0f, 10.0f, 20);
    // Every fifth value is 2.0, which makes 40 of them; the other 160 are 7.0, 7.1 or 7.2. With
    // steps of 10 / 20 = 0.5 that gives two narrow peaks far apart.
    for (int i = 0; i < 200; ++i)
        histogram.AddValue(i % 5 == 0 ? 2.0f : 7.0f + static_cast<float>(i % 3) * 0.1f);
    histogram.ShowAreas("Peaks", 2);
    QPointer<CShowHistogramWnd> wnd = OpenWindow();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->showMarks, 1);
    EXPECT_FALSE(wnd->markValues.empty());
    ASSERT_TRUE(orvena::test::WaitExposed(wnd));
    const QImage image = wnd->grab().toImage();
    EXPECT_GT(CountPixels(image, qRgb(255, 255, 0)), 0) << "yellow crosses on the marked bins";
    EXPECT_GT(CountPixels(image, qRgb(64, 255, 64)), 0) << "green bars of the marks";
    wnd->close();
    // Waits without a check, so that the window is gone before another test calls OpenWindow().
    orvena::test::WaitFor([&] { return wnd.isNull(); });
}

TEST(HistogramWindow, CurvesAndPlotsNameThemselvesAndSurviveAnEmptyRange)
{
    struct Case {
        int kind;
        const char* caption;
    };
    for (const Case& c : {Case{1, "Table Grey: from 2 to 9"}, Case{2, "Plot Grey"}}) {
        auto* wnd = new CShowHistogramWnd("Grey");
        if (c.kind == 1) {
            // All values equal: no scale, but a window all the same.
            wnd->SetCurve(std::vector<float>(12, 3.0f), 2, 9);
            // Index 4 lies within the twelve values and between 2 and 9, and the marker has the
            // curve's own height of 3.
            wnd->markerIndices = {4};
            wnd->markerY = {3.0f};
        } else {
            wnd->SetXYCurve({0.0f, 1.0f, 2.0f}, {1.0f, 4.0f, 2.0f});
        }
        wnd->Create();
        // The raw pointer dangles once the window has deleted itself, so only the guard may be
        // used after close().
        QPointer<CShowHistogramWnd> guard = wnd;
        EXPECT_EQ(wnd->windowTitle(), c.caption);
        ASSERT_TRUE(orvena::test::WaitExposed(wnd));
        const QImage image = wnd->grab().toImage();
        EXPECT_GT(CountPixels(image, qRgb(255, 0, 0)), 0) << c.caption;
        // Resizing redraws at the new size.
        wnd->resize(500, 300);
        orvena::test::Settle(30);
        EXPECT_EQ(wnd->grab().toImage().width(), 500);
        wnd->close();
        EXPECT_TRUE(orvena::test::WaitFor([&] { return guard.isNull(); }));
    }
}

// Through the core's window interface an x-y curve brings its extra points,
// drawn as light green markers over the curve.
TEST(HistogramWindow, AnXYCurveWithExtraPointsMarksThem)
{
    // The run without extra points is the control: it shows that the curve, axes and grid contain
    // no pixel of the markers' green.
    for (bool extra : {false, true}) {
        auto* wnd = new CShowHistogramWnd("Gradient Profile");
        IHistogramWindow* plot = wnd;
        // The extra points lie between the curve's own x values, and their two lists must pair up:
        // (1.5, 3) and (2.5, 1).
        plot->SetXYCurve({0.0f, 1.0f, 2.0f, 3.0f}, {1.0f, 4.0f, 2.0f, 0.5f},
                         extra ? std::vector<float>{1.5f, 2.5f} : std::vector<float>{},
                         extra ? std::vector<float>{3.0f, 1.0f} : std::vector<float>{});
        EXPECT_EQ(wnd->plotKind, 2);
        EXPECT_EQ(wnd->markerX.size(), extra ? 2u : 0u);
        plot->Create();
        QPointer<CShowHistogramWnd> guard = wnd;
        ASSERT_TRUE(orvena::test::WaitExposed(wnd));
        const int green = CountPixels(wnd->grab().toImage(), qRgb(128, 255, 128));
        if (extra)
            EXPECT_GT(green, 10);
        else
            EXPECT_EQ(green, 0);
        wnd->close();
        EXPECT_TRUE(orvena::test::WaitFor([&] { return guard.isNull(); }));
    }
}

}   // namespace
