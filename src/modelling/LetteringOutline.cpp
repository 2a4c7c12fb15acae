// Dilation, erosion and glyph spacing of lettering outlines, through the
// polygon tessellator's union.
#include "modelling/LetteringOutline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

#include "mesh/meshing/CORVAMeshPolygon.h"

namespace orvena::modelling {

namespace {

struct P2 {
    double x = 0.0, y = 0.0;
};

P2 At(const CObjPtCloud& c, size_t i) { return {c.m_vPoints[i].x, c.m_vPoints[i].y}; }

void Push(CObjPtCloud& c, double x, double y)
{
    CORVAPt p;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    c.m_vPoints.push_back(p);
}

// Largest angle one chord of a disc spans.
constexpr double kArcStep = std::numbers::pi / 16.0;

double Cross(const P2& a, const P2& b) { return a.x * b.y - a.y * b.x; }

double SignedArea(const CObjPtCloud& c)
{
    double twice = 0.0;
    const size_t n = c.m_vPoints.size();
    for (size_t i = 0; i < n; ++i)
        twice += Cross(At(c, i), At(c, (i + 1) % n));
    return 0.5 * twice;
}

// Drops points nearer than minEdge to the point kept before them and points
// on the straight line between their neighbours, then loops too small to
// hold an edge of minEdge.
void Clean(std::vector<CObjPtCloud>& loops, double minEdge)
{
    std::vector<CObjPtCloud> kept;
    for (CObjPtCloud& loop : loops) {
        std::vector<P2> points;
        for (size_t i = 0; i < loop.m_vPoints.size(); ++i) {
            const P2 p = At(loop, i);
            if (!points.empty() && std::hypot(p.x - points.back().x, p.y - points.back().y) < minEdge)
                continue;
            points.push_back(p);
        }
        while (points.size() > 1 &&
               std::hypot(points.back().x - points.front().x, points.back().y - points.front().y) < minEdge)
            points.pop_back();
        // Points within a hundredth of minEdge of the line through their
        // neighbours, between them, add nothing.
        for (bool dropped = true; dropped && points.size() > 3;) {
            dropped = false;
            for (size_t i = 0; i < points.size() && points.size() > 3;) {
                const size_t n = points.size();
                const P2& a = points[(i + n - 1) % n];
                const P2& b = points[i];
                const P2& c = points[(i + 1) % n];
                const P2 u{c.x - a.x, c.y - a.y}, w{b.x - a.x, b.y - a.y};
                const double length = std::hypot(u.x, u.y);
                const double along = w.x * u.x + w.y * u.y;
                if (length > 0.0 && along > 0.0 && along < length * length &&
                    std::fabs(Cross(u, w)) / length < 0.01 * minEdge) {
                    points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                    dropped = true;
                } else {
                    ++i;
                }
            }
        }
        if (points.size() < 3)
            continue;
        CObjPtCloud out;
        for (const P2& p : points)
            Push(out, p.x, p.y);
        if (std::fabs(SignedArea(out)) < minEdge * minEdge)
            continue;
        out.ComputeBoundingBox();
        kept.push_back(std::move(out));
    }
    loops = std::move(kept);
}

int Unite(const std::vector<CObjPtCloud>& contours, double minEdge, std::vector<CObjPtCloud>& out)
{
    std::vector<const CObjPtCloud*> pointers;
    pointers.reserve(contours.size());
    for (const CObjPtCloud& c : contours)
        pointers.push_back(&c);
    CORVAMeshPolygonGLU tessellator;
    std::vector<CObjPtCloud> united;
    if (tessellator.UniteContours(pointers, united) != 0)
        return -1;
    Clean(united, minEdge);
    out = std::move(united);
    return 0;
}

CObjPtCloud Reversed(const CObjPtCloud& c)
{
    CObjPtCloud r(c);
    std::reverse(r.m_vPoints.begin(), r.m_vPoints.end());
    return r;
}

// The box round the outlines, `margin` out, counter-clockwise.
CObjPtCloud Box(const std::vector<CObjPtCloud>& in, double margin)
{
    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const CObjPtCloud& c : in)
        for (const CORVAPt& p : c.m_vPoints) {
            lo[0] = std::min(lo[0], double(p.x));
            lo[1] = std::min(lo[1], double(p.y));
            hi[0] = std::max(hi[0], double(p.x));
            hi[1] = std::max(hi[1], double(p.y));
        }
    if (lo[0] > hi[0])
        lo[0] = lo[1] = hi[0] = hi[1] = 0.0;
    CObjPtCloud box;
    Push(box, lo[0] - margin, lo[1] - margin);
    Push(box, hi[0] + margin, lo[1] - margin);
    Push(box, hi[0] + margin, hi[1] + margin);
    Push(box, lo[0] - margin, hi[1] + margin);
    return box;
}

// The outline of the region outside the outlines, within their box.
std::vector<CObjPtCloud> Complement(const std::vector<CObjPtCloud>& in, const CObjPtCloud& box)
{
    std::vector<CObjPtCloud> out{box};
    for (const CObjPtCloud& c : in)
        out.push_back(Reversed(c));
    return out;
}

double MinEdge(double radius) { return 0.02 * radius; }

}   // namespace

int DilateOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out)
{
    if (!(radius > 0.0)) {
        out = in;
        return 0;
    }
    // A point outside the region within the radius of it is nearest to an
    // edge (then in the strip beside it) or to a convex corner (then in the
    // sector between its edges' normals): the region, the strips and the
    // sectors make up the dilation. Each edge's polygon is its strip with
    // half of the sector at either end; neighbours share the edge from the
    // corner out along its bisector point for point, so the union meets no
    // edges that nearly overlap.
    std::vector<CObjPtCloud> contours(in);
    for (const CObjPtCloud& c : in) {
        const size_t n = c.m_vPoints.size();
        if (n < 3)
            continue;
        // The outward normal of each edge: the region lies on the edge's left.
        std::vector<P2> normal(n);
        std::vector<char> valid(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const P2 a = At(c, i), b = At(c, (i + 1) % n);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (length > 0.0) {
                normal[i] = {(b.y - a.y) / length, -(b.x - a.x) / length};
                valid[i] = 1;
            }
        }
        // At each corner, the arc from the normal of the edge before to the
        // bisector (first) and on to the normal of the edge after (second),
        // its chords tangent to the circle; both empty at a corner that is
        // not convex.
        std::vector<std::vector<P2>> first(n), second(n);
        for (size_t i = 0; i < n; ++i) {
            size_t before = (i + n - 1) % n;
            while (!valid[before] && before != i)
                before = (before + n - 1) % n;
            if (!valid[before] || !valid[i])
                continue;
            const P2& n1 = normal[before];
            const P2& n2 = normal[i];
            const double angle = std::atan2(Cross(n1, n2), n1.x * n2.x + n1.y * n2.y);
            if (!(angle > 0.0))
                continue;
            const P2 v = At(c, i);
            const double start = std::atan2(n1.y, n1.x);
            const double half = 0.5 * angle;
            const int steps = std::max(1, static_cast<int>(std::ceil(half / kArcStep)));
            const double step = half / steps;
            const double reach = radius / std::cos(step / 2.0);
            const P2 middle{v.x + radius * std::cos(start + half), v.y + radius * std::sin(start + half)};
            for (int k = 0; k < steps; ++k) {
                const double t = start + step * (k + 0.5);
                first[i].push_back({v.x + reach * std::cos(t), v.y + reach * std::sin(t)});
                const double u = start + half + step * (k + 0.5);
                second[i].push_back({v.x + reach * std::cos(u), v.y + reach * std::sin(u)});
            }
            first[i].push_back(middle);
            second[i].insert(second[i].begin(), middle);
        }
        for (size_t i = 0; i < n; ++i) {
            if (!valid[i])
                continue;
            const size_t j = (i + 1) % n;
            const P2 a = At(c, i), b = At(c, j);
            const P2& m = normal[i];
            CObjPtCloud& strip = contours.emplace_back();
            Push(strip, a.x, a.y);
            for (const P2& p : second[i])
                Push(strip, p.x, p.y);
            Push(strip, a.x + radius * m.x, a.y + radius * m.y);
            Push(strip, b.x + radius * m.x, b.y + radius * m.y);
            for (const P2& p : first[j])
                Push(strip, p.x, p.y);
            Push(strip, b.x, b.y);
        }
    }
    return Unite(contours, MinEdge(radius), out);
}

int ErodeOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out)
{
    if (!(radius > 0.0)) {
        out = in;
        return 0;
    }
    // The outside within a box grown by the radius is the outside the
    // erosion leaves.
    const CObjPtCloud box = Box(in, 3.0 * radius);
    std::vector<CObjPtCloud> grown;
    if (DilateOutlines(Complement(in, box), radius, grown) != 0)
        return -1;
    return Unite(Complement(grown, box), MinEdge(radius), out);
}

int CloseOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out)
{
    std::vector<CObjPtCloud> grown;
    if (DilateOutlines(in, radius, grown) != 0)
        return -1;
    return ErodeOutlines(grown, radius, out);
}

int OpenOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out)
{
    std::vector<CObjPtCloud> shrunk;
    if (ErodeOutlines(in, radius, shrunk) != 0)
        return -1;
    return DilateOutlines(shrunk, radius, out);
}

namespace {

double PointSegment(const P2& p, const P2& a, const P2& b)
{
    const P2 u{b.x - a.x, b.y - a.y}, w{p.x - a.x, p.y - a.y};
    const double ll = u.x * u.x + u.y * u.y;
    const double t = ll > 0.0 ? std::clamp((w.x * u.x + w.y * u.y) / ll, 0.0, 1.0) : 0.0;
    return std::hypot(w.x - t * u.x, w.y - t * u.y);
}

double SegmentSegment(const P2& a, const P2& b, const P2& c, const P2& d)
{
    const P2 ab{b.x - a.x, b.y - a.y}, cd{d.x - c.x, d.y - c.y};
    const double d1 = Cross(ab, {c.x - a.x, c.y - a.y}), d2 = Cross(ab, {d.x - a.x, d.y - a.y});
    const double d3 = Cross(cd, {a.x - c.x, a.y - c.y}), d4 = Cross(cd, {b.x - c.x, b.y - c.y});
    if (((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0)))
        return 0.0;
    return std::min({PointSegment(a, c, d), PointSegment(b, c, d), PointSegment(c, a, b), PointSegment(d, a, b)});
}

struct Bounds {
    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    void Add(const CObjPtCloud& c)
    {
        for (const CORVAPt& p : c.m_vPoints) {
            lo[0] = std::min(lo[0], double(p.x));
            lo[1] = std::min(lo[1], double(p.y));
            hi[0] = std::max(hi[0], double(p.x));
            hi[1] = std::max(hi[1], double(p.y));
        }
    }
    // Whether the boxes come within `reach` of each other.
    bool Near(const Bounds& o, double reach) const
    {
        return lo[0] - reach <= o.hi[0] && o.lo[0] - reach <= hi[0] && lo[1] - reach <= o.hi[1] &&
               o.lo[1] - reach <= hi[1];
    }
};

// The least distance between the edges of two sets of outlines.
double Distance(const std::vector<const CObjPtCloud*>& first, const std::vector<const CObjPtCloud*>& second)
{
    double best = std::numeric_limits<double>::max();
    for (const CObjPtCloud* p : first)
        for (const CObjPtCloud* q : second) {
            const size_t n = p->m_vPoints.size(), m = q->m_vPoints.size();
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < m; ++j)
                    best = std::min(best,
                                    SegmentSegment(At(*p, i), At(*p, (i + 1) % n), At(*q, j), At(*q, (j + 1) % m)));
        }
    return best;
}

}   // namespace

void SpaceGlyphs(std::vector<CObjPtCloud>& outlines, const std::vector<int>& glyphs, double gap)
{
    if (glyphs.size() != outlines.size() || !(gap > 0.0))
        return;
    std::map<int, std::vector<size_t>> byGlyph;
    for (size_t i = 0; i < outlines.size(); ++i)
        byGlyph[glyphs[i]].push_back(i);
    std::vector<std::vector<size_t>> order;
    for (auto& [glyph, members] : byGlyph)
        order.push_back(members);
    const auto bounds = [&](const std::vector<size_t>& members) {
        Bounds b;
        for (const size_t i : members)
            b.Add(outlines[i]);
        return b;
    };
    for (size_t g = 1; g < order.size(); ++g) {
        // A glyph overlapping the one before may need several moves; each
        // takes it by at least the shortfall.
        for (int attempt = 0; attempt < 32; ++attempt) {
            const Bounds here = bounds(order[g]);
            std::vector<const CObjPtCloud*> mine, before;
            for (const size_t i : order[g])
                mine.push_back(&outlines[i]);
            for (size_t k = 0; k < g; ++k)
                if (bounds(order[k]).Near(here, gap))
                    for (const size_t i : order[k])
                        before.push_back(&outlines[i]);
            const double distance = before.empty() ? gap : Distance(mine, before);
            if (distance >= gap)
                break;
            const float shift = static_cast<float>(gap - distance + 1e-3 * gap);
            for (size_t k = g; k < order.size(); ++k)
                for (const size_t i : order[k]) {
                    for (CORVAPt& p : outlines[i].m_vPoints)
                        p.x += shift;
                    outlines[i].ComputeBoundingBox();
                }
        }
    }
}

double TypicalStrokeWidth(const std::vector<CObjPtCloud>& outlines)
{
    std::vector<std::pair<double, double>> widths;   // width, edge length
    for (const CObjPtCloud& c : outlines) {
        const size_t n = c.m_vPoints.size();
        for (size_t i = 0; i < n; ++i) {
            const P2 a = At(c, i), b = At(c, (i + 1) % n);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (!(length > 0.0))
                continue;
            const P2 m{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
            const P2 in{-(b.y - a.y) / length, (b.x - a.x) / length};
            double nearest = std::numeric_limits<double>::max();
            for (const CObjPtCloud& d : outlines) {
                const size_t k = d.m_vPoints.size();
                for (size_t j = 0; j < k; ++j) {
                    if (&d == &c && j == i)
                        continue;
                    const P2 p = At(d, j), q = At(d, (j + 1) % k);
                    const P2 e{q.x - p.x, q.y - p.y};
                    const double det = Cross(in, e);
                    if (std::fabs(det) < 1e-18)
                        continue;
                    const P2 w{p.x - m.x, p.y - m.y};
                    const double t = Cross(w, e) / det;
                    const double s = Cross(w, in) / det;
                    if (t > 1e-9 && s >= 0.0 && s <= 1.0)
                        nearest = std::min(nearest, t);
                }
            }
            if (nearest < std::numeric_limits<double>::max())
                widths.emplace_back(nearest, length);
        }
    }
    if (widths.empty())
        return 0.0;
    std::sort(widths.begin(), widths.end());
    double total = 0.0;
    for (const auto& [w, l] : widths)
        total += l;
    double sum = 0.0;
    for (const auto& [w, l] : widths) {
        sum += l;
        if (sum >= 0.5 * total)
            return w;
    }
    return widths.back().first;
}

int FitLetteringToWidth(std::vector<CObjPtCloud>& outlines, const std::vector<int>& glyphs, double width, bool sunken)
{
    if (!(width > 0.0) || outlines.empty())
        return 0;
    const double radius = 0.5 * width;
    std::vector<CObjPtCloud> spaced(outlines), out;
    if (sunken) {
        SpaceGlyphs(spaced, glyphs, 1.1 * width);
        if (CloseOutlines(spaced, radius, out) != 0)
            return -1;
    } else {
        // The thinnest strokes of a font are about three quarters of its
        // typical one.
        const double grow = std::max(0.0, radius - 0.375 * TypicalStrokeWidth(spaced));
        SpaceGlyphs(spaced, glyphs, 2.0 * grow + 0.5 * width);
        std::vector<CObjPtCloud> grown;
        if (DilateOutlines(spaced, grow, grown) != 0 || OpenOutlines(grown, radius, out) != 0)
            return -1;
    }
    // Walls stand on the outline's edges: none shorter than a twentieth of
    // the width, so that no wall of a cut is a needle.
    Clean(out, 0.05 * width);
    if (out.empty())
        return -1;
    outlines = std::move(out);
    return 0;
}

}   // namespace orvena::modelling
