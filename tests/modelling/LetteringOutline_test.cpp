// The lettering's outline fit for a part of a least material width: the
// dilation, erosion, closing and opening of outlines on squares whose
// results are known, the glyph spacing, and the font's own "Mru" at 2.5 mm,
// whose outline nearly touches itself, sunken and raised.

#include "modelling/LetteringOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "modelling/CORVAConstruct.h"
#include "objects/CObjPtCloud.h"

namespace {

using namespace orvena::modelling;

using Outlines = std::vector<CObjPtCloud>;

CObjPtCloud Square(double x, double y, double side, bool hole = false)
{
    CObjPtCloud c;
    const double corners[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    for (const auto& corner : corners) {
        CORVAPt p;
        p.x = static_cast<float>(corner[0]);
        p.y = static_cast<float>(corner[1]);
        c.m_vPoints.push_back(p);
    }
    if (hole)
        std::reverse(c.m_vPoints.begin(), c.m_vPoints.end());
    return c;
}

double Area(const Outlines& outlines)
{
    double twice = 0.0;
    for (const CObjPtCloud& c : outlines)
        for (size_t i = 0; i < c.m_vPoints.size(); ++i) {
            const CORVAPt &a = c.m_vPoints[i], &b = c.m_vPoints[(i + 1) % c.m_vPoints.size()];
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
    return 0.5 * twice;
}

int OuterLoops(const Outlines& outlines)
{
    int count = 0;
    for (const CObjPtCloud& c : outlines)
        count += Area({c}) > 0.0 ? 1 : 0;
    return count;
}

// The narrowest widths of the region (strokes) and of the outside (gaps):
// from the middle of every edge, along its normal in and out, the distance
// to the first edge met, as a wall's thickness is measured across it. A ray
// that meets nothing measures nothing.
struct Widths {
    double stroke = std::numeric_limits<double>::max();
    double gap = std::numeric_limits<double>::max();
};

Widths Narrowest(const Outlines& outlines)
{
    struct Seg {
        double ax, ay, bx, by;
    };
    std::vector<Seg> segments;
    for (const CObjPtCloud& c : outlines)
        for (size_t i = 0; i < c.m_vPoints.size(); ++i) {
            const CORVAPt &a = c.m_vPoints[i], &b = c.m_vPoints[(i + 1) % c.m_vPoints.size()];
            segments.push_back({a.x, a.y, b.x, b.y});
        }
    // The first edge the ray from (x, y) along (dx, dy) meets beyond 1e-6.
    const auto cast = [&](double x, double y, double dx, double dy) {
        double best = std::numeric_limits<double>::max();
        for (const Seg& s : segments) {
            const double ex = s.bx - s.ax, ey = s.by - s.ay;
            const double det = dx * ey - dy * ex;
            if (std::fabs(det) < 1e-15)
                continue;
            const double wx = s.ax - x, wy = s.ay - y;
            const double t = (wx * ey - wy * ex) / det;
            const double u = (wx * dy - wy * dx) / det;
            if (t > 1e-6 && u >= 0.0 && u <= 1.0)
                best = std::min(best, t);
        }
        return best;
    };
    Widths w;
    const auto measure = [&](double x, double y, double nx, double ny) {
        const double length = std::hypot(nx, ny);
        if (!(length > 0.0))
            return;
        // (nx, ny) points out of the region.
        w.gap = std::min(w.gap, cast(x, y, nx / length, ny / length));
        w.stroke = std::min(w.stroke, cast(x, y, -nx / length, -ny / length));
    };
    for (const CObjPtCloud& c : outlines) {
        const size_t n = c.m_vPoints.size();
        for (size_t i = 0; i < n; ++i) {
            const CORVAPt &b = c.m_vPoints[i], &d = c.m_vPoints[(i + 1) % n];
            const double l2 = std::hypot(d.x - b.x, d.y - b.y);
            if (!(l2 > 0.0))
                continue;
            // The region lies on the left of each edge.
            const double n2x = (d.y - b.y) / l2, n2y = -(d.x - b.x) / l2;
            measure(0.5 * (b.x + d.x), 0.5 * (b.y + d.y), n2x, n2y);
        }
    }
    return w;
}

TEST(LetteringOutline, DilationAndErosionOfASquareAreTheirMinkowskiSumAndDifference)
{
    const Outlines square{Square(0.0, 0.0, 2.0)};
    Outlines grown, shrunk;
    ASSERT_EQ(DilateOutlines(square, 0.5, grown), 0);
    ASSERT_EQ(ErodeOutlines(square, 0.5, shrunk), 0);
    ASSERT_EQ(grown.size(), 1u);
    ASSERT_EQ(shrunk.size(), 1u);
    // 4 + the strips 4 x 2 x 0.5 + the corners' disc; its chords stay outside
    // the circle, by at most 0.5 % of the radius.
    const double exact = 4.0 + 4.0 + std::numbers::pi * 0.25;
    EXPECT_GT(Area(grown), exact - 1e-4);
    EXPECT_LT(Area(grown), exact + 0.01);
    EXPECT_NEAR(Area(shrunk), 1.0, 1e-3);
    // A hole grows smaller as the region grows.
    const Outlines frame{Square(0.0, 0.0, 4.0), Square(1.0, 1.0, 2.0, true)};
    ASSERT_EQ(DilateOutlines(frame, 0.5, grown), 0);
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_NEAR(Area(grown), (16.0 + 8.0 + std::numbers::pi * 0.25) - 1.0, 0.02);
}

TEST(LetteringOutline, ClosingFillsGapsNarrowerThanItsDiameterAndKeepsTheRest)
{
    struct Row {
        double gap;
        int loops;
    };
    for (const Row row : {Row{0.3, 1}, Row{0.45, 1}, Row{0.6, 2}, Row{1.0, 2}}) {
        SCOPED_TRACE(row.gap);
        const Outlines two{Square(0.0, 0.0, 1.0), Square(1.0 + row.gap, 0.0, 1.0)};
        Outlines closed;
        ASSERT_EQ(CloseOutlines(two, 0.25, closed), 0);
        EXPECT_EQ(static_cast<int>(closed.size()), row.loops);
        // Filled, the gap keeps a bite of the disc at either end.
        if (row.loops == 2) {
            EXPECT_NEAR(Area(closed), 2.0, 1e-4);
        } else {
            EXPECT_GT(Area(closed), 2.0 + 0.7 * row.gap);
            EXPECT_LT(Area(closed), 2.0 + row.gap);
        }
    }
    // Opening takes a part narrower than its diameter off: a 0.3 mm bar
    // between two squares.
    Outlines bar{Square(0.0, 0.0, 1.0), Square(2.0, 0.0, 1.0)};
    CObjPtCloud link = Square(0.9, 0.35, 0.3);
    link.m_vPoints[1].x = link.m_vPoints[2].x = 2.1f;
    bar.push_back(link);
    Outlines united, opened;
    ASSERT_EQ(DilateOutlines(bar, 1e-3, united), 0);
    ASSERT_EQ(OpenOutlines(united, 0.25, opened), 0);
    EXPECT_EQ(opened.size(), 2u);
}

TEST(LetteringOutline, GlyphsMoveApartUntilEachKeepsTheGapFromThoseBefore)
{
    Outlines outlines{Square(0.0, 0.0, 1.0), Square(1.1, 0.0, 1.0), Square(1.3, 0.3, 0.2, true), Square(3.0, 0.0, 1.0)};
    const std::vector<int> glyphs{0, 1, 1, 2};
    SpaceGlyphs(outlines, glyphs, 0.5);
    // The second glyph (with its hole) moves by 0.4, the third with it and
    // no more: it was 0.9 clear.
    EXPECT_NEAR(outlines[1].m_vPoints[0].x, 1.5f, 2e-3f);
    EXPECT_NEAR(outlines[2].m_vPoints[0].x - outlines[1].m_vPoints[0].x, 0.2f, 1e-5f);
    EXPECT_NEAR(outlines[3].m_vPoints[0].x, 3.4f, 2e-3f);
    EXPECT_EQ(outlines[0].m_vPoints[0].x, 0.0f);
}

// "Mru" at 2.5 mm, in millimetres, with the glyph of each outline.
struct Lettering {
    Outlines outlines;
    std::vector<int> glyphs;
};

Lettering Mru()
{
    Lettering l;
    CORVAConstruct construct;
    EXPECT_EQ(construct.CreateTextPolygons("Mru", 2.5f, l.outlines, &l.glyphs), 0);
    return l;
}

TEST(LetteringOutline, TheFontsMruAt2Point5MmComesCloserToItselfThanATrayMay)
{
    const Lettering l = Mru();
    ASSERT_EQ(l.glyphs, (std::vector<int>{0, 1, 2}));
    const Widths w = Narrowest(l.outlines);
    EXPECT_LT(w.gap, 0.2);
    EXPECT_LT(w.stroke, 0.45);
}

TEST(LetteringOutline, SunkenTheMruKeepsNoGapUnderTheWidthAndItsLettersApart)
{
    Lettering l = Mru();
    const double area = Area(l.outlines);
    const int letters = OuterLoops(l.outlines);
    ASSERT_EQ(FitLetteringToWidth(l.outlines, l.glyphs, 0.55, true), 0);
    // No rib of material between the cuts thinner than the tray's 0.45 mm.
    const Widths w = Narrowest(l.outlines);
    EXPECT_GE(w.gap, 0.5);
    // The letters stay apart; what is filled is the notches' narrow ends
    // (most of it the "M"'s).
    EXPECT_EQ(OuterLoops(l.outlines), letters);
    EXPECT_GT(Area(l.outlines), area);
    EXPECT_LT(Area(l.outlines), 1.2 * area);
}

TEST(LetteringOutline, RaisedTheMruKeepsNoStrokeUnderTheWidthAndItsLettersApart)
{
    Lettering l = Mru();
    const int letters = OuterLoops(l.outlines);
    ASSERT_EQ(FitLetteringToWidth(l.outlines, l.glyphs, 0.55, false), 0);
    // No raised rib thinner than the tray's 0.45 mm.
    const Widths w = Narrowest(l.outlines);
    EXPECT_GE(w.stroke, 0.5);
    EXPECT_EQ(OuterLoops(l.outlines), letters);
    EXPECT_GT(w.gap, 0.2);
}

}   // namespace
