// Block-out: the pockets that carry the blocked model's border out over the
// work model where the collar gives way, each spanned from above between a
// stretch of the border and an outline round the work vertices to cover.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutSupport.h"

using blockout::BorderLoops;
using blockout::Cross;
using blockout::CrossingSegments;
using blockout::Segment;

namespace {

// A corner of a pocket's hull seen from above.
struct HullCorner {
    double x = 0.0, y = 0.0;
    int32_t chain = -1;   // position in the chain, -1 for a disc point
};

// The distance seen from above of p from the segment ab.
double OffEdge(const CORVAPt& p, const CORVAPt& a, const CORVAPt& b)
{
    const double dx = b.x - static_cast<double>(a.x), dy = b.y - static_cast<double>(a.y);
    const double length2 = dx * dx + dy * dy;
    const double t =
        std::clamp(length2 > 0.0
                       ? ((p.x - static_cast<double>(a.x)) * dx + (p.y - static_cast<double>(a.y)) * dy) / length2
                       : 0.0,
                   0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// What the pockets of one surface look up again and again, kept so that
// each try stays local: the border as it now is, the work vertices binned
// seen from above and the triangles about each vertex of the surface as it
// came (the pockets' own triangles follow those, from `original` on).
struct PocketSearch {
    std::vector<std::vector<int32_t>> borders;
    // One border that passes no vertex twice: a pocket then updates it in
    // place.
    bool simple = false;
    double x0 = 0.0, y0 = 0.0, cell = 1.0;
    int columns = 1, rows = 1;
    // Per cell (row by row) its work vertices in ascending order.
    std::vector<uint32_t> binStart, binned;
    size_t original = 0;
    std::vector<uint32_t> aroundStart, around;

    // Clamped before the conversion, so that a position far off or not a
    // number falls in an edge cell.
    int Column(double x) const { return Index((x - x0) / cell, columns); }
    int Row(double y) const { return Index((y - y0) / cell, rows); }
    static int Index(double c, int count) { return c >= 0.0 ? (c < count - 1 ? static_cast<int>(c) : count - 1) : 0; }
};

void SetBorders(PocketSearch& search, std::vector<std::vector<int32_t>> borders)
{
    search.borders = std::move(borders);
    search.simple = search.borders.size() == 1u;
    if (!search.simple)
        return;
    std::vector<int32_t> sorted = search.borders[0];
    std::sort(sorted.begin(), sorted.end());
    search.simple = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

PocketSearch MakePocketSearch(const CObjTriMesh& workModel, const CObjTriMesh& mesh)
{
    PocketSearch search;
    SetBorders(search, BorderLoops(mesh.m_vTriangles));
    const std::vector<CORVAPt>& points = workModel.m_vPoints;
    // Work vertices without a position lie under no pocket and take no cell.
    auto placed = [](const CORVAPt& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    double x1 = -1e30, y1 = -1e30;
    search.x0 = search.y0 = 1e30;
    for (const CORVAPt& p : points)
        if (placed(p)) {
            search.x0 = std::min(search.x0, static_cast<double>(p.x));
            search.y0 = std::min(search.y0, static_cast<double>(p.y));
            x1 = std::max(x1, static_cast<double>(p.x));
            y1 = std::max(y1, static_cast<double>(p.y));
        }
    if (x1 >= search.x0) {
        // Pockets span a millimetre or so; at most 512 cells a side.
        search.cell = std::max({0.5, (x1 - search.x0) / 512.0, (y1 - search.y0) / 512.0});
        search.columns = static_cast<int>((x1 - search.x0) / search.cell) + 1;
        search.rows = static_cast<int>((y1 - search.y0) / search.cell) + 1;
    }
    const size_t cells = static_cast<size_t>(search.columns) * static_cast<size_t>(search.rows);
    std::vector<uint32_t> cellOf(points.size());
    search.binStart.assign(cells + 1, 0);
    for (size_t v = 0; v < points.size(); ++v) {
        cellOf[v] = placed(points[v])
                        ? static_cast<uint32_t>(search.Row(points[v].y) * search.columns + search.Column(points[v].x))
                        : static_cast<uint32_t>(cells);
        if (cellOf[v] < cells)
            ++search.binStart[cellOf[v] + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        search.binStart[c + 1] += search.binStart[c];
    search.binned.resize(search.binStart.back());
    std::vector<uint32_t> fill(search.binStart.begin(), search.binStart.end() - 1);
    for (size_t v = 0; v < points.size(); ++v)
        if (cellOf[v] < cells)
            search.binned[fill[cellOf[v]]++] = static_cast<uint32_t>(v);
    search.original = mesh.m_vTriangles.size();
    search.aroundStart.assign(mesh.m_vPoints.size() + 1, 0);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            ++search.aroundStart[static_cast<size_t>(tri.Corner(k)) + 1];
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
        search.aroundStart[v + 1] += search.aroundStart[v];
    search.around.resize(search.aroundStart.back());
    fill.assign(search.aroundStart.begin(), search.aroundStart.end() - 1);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            search.around[fill[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))]++] = static_cast<uint32_t>(t);
    return search;
}

// The work vertices in the box seen from above, ascending.
std::vector<uint32_t> WorkVerticesIn(const PocketSearch& search, const std::vector<CORVAPt>& points, float xmin,
                                     float xmax, float ymin, float ymax)
{
    std::vector<uint32_t> found;
    for (int r = search.Row(ymin); r <= search.Row(ymax); ++r)
        for (int c = search.Column(xmin); c <= search.Column(xmax); ++c) {
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(search.columns) + static_cast<size_t>(c);
            for (uint32_t i = search.binStart[cell]; i < search.binStart[cell + 1]; ++i) {
                const CORVAPt& p = points[search.binned[i]];
                if (p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax)
                    found.push_back(search.binned[i]);
            }
        }
    std::sort(found.begin(), found.end());
    return found;
}

// Adds the pocket spanned from above between `chain` (border vertices along
// the border as it now is) and the way back from its end to its
// start, high enough to clear the `covered` work vertices, and finds the
// border again. False, mesh as it was, where it does not fit.
bool PlacePocket(CCastBlockOut& blockOut, const CObjTriMesh& workModel, CObjTriMesh& mesh,
                 const std::vector<int32_t>& chain, const std::vector<int32_t>& covered,
                 const std::vector<HullCorner>& way, PocketSearch& search)
{
    const std::vector<std::vector<int32_t>>& borders = search.borders;
    // The pocket's outline: the chain, then the way back, at a height
    // still to be found.
    const size_t firstNew = mesh.m_vPoints.size();
    std::vector<int32_t> outline;
    outline = chain;
    float top = -1e30f;
    for (const int32_t v : covered)
        top = std::max(top, workModel.m_vPoints[static_cast<size_t>(v)].z);
    for (const HullCorner& c : way) {
        CORVAPt p = mesh.m_vPoints[static_cast<size_t>(chain.front())];
        p.x = static_cast<float>(c.x);
        p.y = static_cast<float>(c.y);
        p.z = top;
        p.tag = -1;
        outline.push_back(static_cast<int32_t>(mesh.m_vPoints.size()));
        mesh.AddVertex(p);
    }
    auto drop = [&] { mesh.m_vPoints.resize(firstNew); };
    // The way back must not cross the border as it now is, nor hold any
    // of its other vertices.
    std::vector<Segment> segments;
    for (size_t i = 0; i + 1 < outline.size(); ++i)
        if (outline[i + 1] >= static_cast<int32_t>(firstNew))
            segments.push_back({&mesh.m_vPoints[static_cast<size_t>(outline[i])],
                                &mesh.m_vPoints[static_cast<size_t>(outline[i + 1])]});
    segments.push_back(
        {&mesh.m_vPoints[static_cast<size_t>(outline.back())], &mesh.m_vPoints[static_cast<size_t>(outline.front())]});
    const size_t own = segments.size();
    std::vector<int32_t> chainSorted = chain;
    std::sort(chainSorted.begin(), chainSorted.end());
    auto inChain = [&](int32_t v) { return std::binary_search(chainSorted.begin(), chainSorted.end(), v); };
    bool sound = borders.size() == 1u;
    // The chain must still run along the border, edge by edge (on a border
    // that passes a vertex twice, from the vertex's last pass).
    size_t at = 0;
    if (sound) {
        const std::vector<int32_t>& border = borders[0];
        const size_t length = border.size();
        size_t last = length;
        for (size_t i = 0; i < length; ++i)
            last = border[i] == chain.front() ? i : last;
        at = last;
        if (search.simple) {
            for (size_t m = 0; m < chain.size() && sound; ++m)
                sound = last < length && border[(last + m) % length] == chain[m];
        } else {
            std::vector<int32_t> next(mesh.m_vPoints.size(), -1);
            for (size_t i = 0; i < length; ++i)
                next[static_cast<size_t>(border[i])] = border[(i + 1) % length];
            for (size_t m = 0; m + 1 < chain.size(); ++m)
                sound = sound && next[static_cast<size_t>(outline[m])] == outline[m + 1];
        }
    }
    // Only the border edges that reach the outline's box can cross it.
    float left = 1e30f, right = -1e30f, low = 1e30f, high = -1e30f;
    for (const int32_t v : outline) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    for (const std::vector<int32_t>& border : borders)
        for (size_t i = 0; i < border.size(); ++i) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(border[i])];
            const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(border[(i + 1) % border.size()])];
            if (std::max(p.x, q.x) >= left && std::min(p.x, q.x) <= right && std::max(p.y, q.y) >= low &&
                std::min(p.y, q.y) <= high)
                segments.push_back({&p, &q});
        }
    for (const auto& [a, b] : CrossingSegments(segments))
        sound = sound && !(a < own || b < own);
    auto inside = [&](const CORVAPt& p) {
        bool in = false;
        for (size_t i = 0; i < outline.size(); ++i) {
            const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(outline[i])];
            const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(outline[(i + 1) % outline.size()])];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - static_cast<double>(a.y)) *
                                                              (b.x - static_cast<double>(a.x)) /
                                                              (b.y - static_cast<double>(a.y)))
                in = !in;
        }
        return in;
    };
    for (const std::vector<int32_t>& border : borders)
        for (const int32_t v : border)
            sound = sound && (inChain(v) || !inside(mesh.m_vPoints[static_cast<size_t>(v)]));
    // Spanned from above, counter-clockwise.
    double area = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(outline[i])];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(outline[(i + 1) % outline.size()])];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    std::vector<int32_t> spanned;
    if (area < 0.0)
        std::reverse(outline.begin(), outline.end());
    if (!sound || !blockOut.SpanFromAbove(mesh, {outline}, spanned)) {
        drop();
        return false;
    }
    // The pocket must be turned as the surface is, running the chain's first
    // edge backwards; on a border that passes no vertex twice one turned the
    // other way leaves no border that closes, so it goes at once.
    bool turned = false;
    for (size_t t = 0; t < spanned.size(); t += 3)
        for (size_t k = 0; k < 3; ++k)
            turned = turned || (spanned[t + k] == chain[1] && spanned[t + (k + 1) % 3] == chain[0]);
    if (search.simple && !turned) {
        drop();
        return false;
    }
    // The way back's height: every work vertex under the pocket seen
    // from above lies under its surface by the clearance; the surface is
    // linear in that height.
    double height = top + CCastBlockOut::PocketClearance;
    float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
    for (const int32_t v : outline) {
        xmin = std::min(xmin, mesh.m_vPoints[static_cast<size_t>(v)].x);
        xmax = std::max(xmax, mesh.m_vPoints[static_cast<size_t>(v)].x);
        ymin = std::min(ymin, mesh.m_vPoints[static_cast<size_t>(v)].y);
        ymax = std::max(ymax, mesh.m_vPoints[static_cast<size_t>(v)].y);
    }
    bool reached = true;
    for (const uint32_t v : WorkVerticesIn(search, workModel.m_vPoints, xmin, xmax, ymin, ymax)) {
        if (!reached)
            break;
        const CORVAPt& p = workModel.m_vPoints[v];
        for (size_t t = 0; t < spanned.size(); t += 3) {
            const CORVAPt* c[3];
            for (size_t k = 0; k < 3; ++k)
                c[k] = &mesh.m_vPoints[static_cast<size_t>(spanned[t + k])];
            const double whole = Cross(*c[0], *c[1], *c[2]);
            if (!(whole > 0.0))
                continue;
            const double w0 = Cross(p, *c[1], *c[2]) / whole, w1 = Cross(*c[0], p, *c[2]) / whole, w2 = 1.0 - w0 - w1;
            if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0)
                continue;
            double fixed = 0.0, raised = 0.0;
            const double w[3] = {w0, w1, w2};
            for (size_t k = 0; k < 3; ++k) {
                if (spanned[t + k] >= static_cast<int32_t>(firstNew))
                    raised += w[k];
                else
                    fixed += w[k] * c[k]->z;
            }
            // A vertex over the chain seen from above stands on the wall
            // the surface has there: no pocket reaches it, and it does not
            // hold the pocket back.
            if (raised < CCastBlockOut::PocketOnChain)
                continue;
            // On the border itself the surface need only reach the vertex.
            const double want = p.z + CCastBlockOut::PocketClearance * std::min(1.0, 2.0 * raised);
            if (fixed + raised * height >= want - CCastBlockOut::PocketTolerance)
                continue;
            // However little of the triangle hangs on the raised edge (near
            // the chain), it does where the height it asks stays low.
            const double needed = raised > 0.0 ? (want - fixed) / raised : 1e30;
            if (!(needed <= top + CCastBlockOut::PocketRise))
                reached = false;
            else
                height = needed;
        }
    }
    if (!reached || height > top + CCastBlockOut::PocketRise) {
        drop();
        return false;
    }
    // A pocket edge between two chain vertices other than a chain
    // edge must not be an edge of the surface already.
    std::vector<std::pair<int32_t, int32_t>> joins;
    for (size_t t = 0; t < spanned.size(); t += 3)
        for (size_t k = 0; k < 3; ++k) {
            const int32_t a = spanned[t + k], b = spanned[t + (k + 1) % 3];
            if (a < static_cast<int32_t>(firstNew) && b < static_cast<int32_t>(firstNew))
                joins.emplace_back(std::min(a, b), std::max(a, b));
        }
    std::sort(joins.begin(), joins.end());
    // Only the triangles about the chain's vertices can hold such an edge:
    // those of the surface as it came, and the pockets' own.
    std::vector<uint32_t> near;
    for (const int32_t v : chain)
        if (static_cast<size_t>(v) + 1 < search.aroundStart.size())
            near.insert(near.end(), search.around.begin() + search.aroundStart[static_cast<size_t>(v)],
                        search.around.begin() + search.aroundStart[static_cast<size_t>(v) + 1]);
    for (size_t t = search.original; t < mesh.m_vTriangles.size(); ++t)
        near.push_back(static_cast<uint32_t>(t));
    bool joined = false;
    for (const uint32_t t : near)
        for (int k = 0; k < 3 && !joined; ++k) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
            if (!inChain(a) || !inChain(b))
                continue;
            const std::pair<int32_t, int32_t> edge{std::min(a, b), std::max(a, b)};
            bool chainEdge = false;
            for (size_t m = 0; m + 1 < chain.size(); ++m)
                chainEdge = chainEdge || edge == std::pair<int32_t, int32_t>{std::min(chain[m], chain[m + 1]),
                                                                             std::max(chain[m], chain[m + 1])};
            joined = !chainEdge && std::binary_search(joins.begin(), joins.end(), edge);
        }
    if (joined) {
        drop();
        return false;
    }
    for (size_t i = firstNew; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].z = static_cast<float>(height);
    const size_t before = mesh.m_vTriangles.size();
    for (size_t t = 0; t < spanned.size(); t += 3)
        mesh.m_vTriangles.emplace_back(spanned[t], spanned[t + 1], spanned[t + 2]);
    // Joined to the surface along the chain alone: on a border that passes
    // no vertex twice, the way back takes the place of the chain's inner
    // vertices. Else the border is found anew and must be one still.
    if (search.simple) {
        const std::vector<int32_t>& border = borders[0];
        const size_t length = border.size();
        std::vector<int32_t> now{chain.front()};
        for (size_t i = mesh.m_vPoints.size(); i-- > firstNew;)
            now.push_back(static_cast<int32_t>(i));
        for (size_t m = chain.size() - 1; m <= length; ++m)
            now.push_back(border[(at + m) % length]);
        now.pop_back();
        // Started at its lowest vertex, as the border found anew is.
        std::rotate(now.begin(), std::min_element(now.begin(), now.end()), now.end());
        std::vector<std::vector<int32_t>> loops;
        loops.push_back(std::move(now));
        SetBorders(search, std::move(loops));
        return true;
    }
    std::vector<std::vector<int32_t>> now = BorderLoops(mesh.m_vTriangles);
    if (now.size() != 1u) {
        mesh.m_vTriangles.resize(before);
        drop();
        return false;
    }
    SetBorders(search, std::move(now));
    return true;
}

}   // namespace

void CCastBlockOut::AddPockets(const CObjTriMesh& workModel, CObjTriMesh& mesh, const std::vector<int32_t>& loop,
                               const std::vector<double>& reach, const std::vector<std::vector<int32_t>>& uncovered)
{
    const size_t n = loop.size();
    size_t first = n;
    for (size_t i = 0; i < n && first == n; ++i)
        first = reach[i] > 0.0 ? i : n;
    // Without any collar the border has no ends to join a pocket to.
    if (first == n)
        return;
    // Groups of uncovered border vertices along the stretches without collar,
    // each taken with CollarWiden border vertices either side where the
    // stretch has them.
    struct Group {
        size_t start = 0, count = 0;
        // Border vertices without collar beyond either end.
        size_t before = 0, after = 0;
        // 0 as found, 1 split off a group that found no pocket, 2 for the
        // work vertex `only` alone.
        int split = 0;
        int32_t only = -1;
    };
    std::vector<Group> groups;
    for (size_t k = 1; k <= n; ++k) {
        const size_t start = (first + k) % n;
        if (reach[start] > 0.0 || reach[(start + n - 1) % n] <= 0.0)
            continue;
        size_t length = 0;
        while (reach[(start + length) % n] <= 0.0)
            ++length;
        size_t lo = length, hi = 0;
        auto close = [&] {
            if (lo == length)
                return;
            const size_t a = lo > CollarWiden ? lo - CollarWiden : 0, b = std::min(hi + CollarWiden, length - 1);
            groups.push_back({(start + a) % n, b - a + 1, a, length - 1 - b});
            lo = length;
        };
        for (size_t m = 0; m < length; ++m) {
            if (uncovered[(start + m) % n].empty())
                continue;
            if (lo < length && m > hi + PocketGap)
                close();
            lo = std::min(lo, m);
            hi = m;
        }
        close();
    }
    // First the hull round the whole chain; where its ends do not lie on it
    // or it does not fit, the hull round the chain's ends alone (the chain
    // between must then stay inside it), then with the chain taking in more
    // of the border without collar, then the collar's edge beside it.
    // The border as it now is, found again only once a pocket is added.
    PocketSearch search = MakePocketSearch(workModel, mesh);
    const std::vector<std::vector<int32_t>>& borders = search.borders;
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group group = groups[g];
        int placed = 0;
        for (int variant = 0; variant < 4 && placed == 0 && group.count >= 2; ++variant) {
            const size_t extra = variant == 2 ? std::min(group.before, PocketExtend) : 0;
            const size_t chainStart = (group.start + n - extra) % n;
            size_t chainCount = group.count + extra + (variant == 2 ? std::min(group.after, PocketExtend) : 0);
            if (variant == 2 && chainCount == group.count)
                continue;
            std::vector<int32_t> chain;
            for (size_t m = 0; m < chainCount; ++m)
                chain.push_back(loop[(chainStart + m) % n]);
            // Last, the chain takes in the border as it now is on either
            // side: the collar's outer edge where it stands beside the group.
            if (variant == 3) {
                const std::vector<std::vector<int32_t>>& now = borders;
                if (now.size() != 1u)
                    break;
                const auto at = std::find(now[0].begin(), now[0].end(), chain.front());
                if (at == now[0].end())
                    break;
                const auto k = static_cast<size_t>(at - now[0].begin());
                chain.insert(chain.begin(), now[0][(k + now[0].size() - 1) % now[0].size()]);
                chain.push_back(now[0][(k + chainCount) % now[0].size()]);
                chainCount = chain.size();
            }
            // The chain of border vertices, then discs round the vertices to cover.
            std::vector<HullCorner> corners;
            std::vector<int32_t> covered;
            for (size_t m = 0; m < chainCount; ++m) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(chain[m])];
                if (variant == 0 || m == 0 || m + 1 == chainCount)
                    corners.push_back({p.x, p.y, static_cast<int32_t>(m)});
            }
            for (size_t m = 0; m < (variant == 3 ? group.count : chainCount); ++m)
                for (const int32_t v : uncovered[((variant == 3 ? group.start : chainStart) + m) % n])
                    if (group.only < 0 || v == group.only)
                        covered.push_back(v);
            if (covered.empty())
                continue;
            const double radius = PocketClearance / std::cos(M_PI / 8.0);
            for (const int32_t v : covered) {
                const CORVAPt& p = workModel.m_vPoints[static_cast<size_t>(v)];
                for (int k = 0; k < 8; ++k)
                    corners.push_back(
                        {p.x + radius * std::cos(k * M_PI / 4.0), p.y + radius * std::sin(k * M_PI / 4.0), -1});
            }
            // Their hull, counter-clockwise seen from above.
            std::sort(corners.begin(), corners.end(),
                      [](const HullCorner& a, const HullCorner& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
            auto turn = [](const HullCorner& o, const HullCorner& a, const HullCorner& b) {
                return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
            };
            std::vector<HullCorner> hull(2 * corners.size());
            size_t h = 0;
            for (size_t i = 0; i < corners.size(); ++i) {
                while (h >= 2 && turn(hull[h - 2], hull[h - 1], corners[i]) <= 0.0)
                    --h;
                hull[h++] = corners[i];
            }
            for (size_t i = corners.size() - 1, lower = h + 1; i-- > 0;) {
                while (h >= lower && turn(hull[h - 2], hull[h - 1], corners[i]) <= 0.0)
                    --h;
                hull[h++] = corners[i];
            }
            hull.resize(h - 1);
            // The hull's way from the chain's end back to its start must hold
            // no other chain vertex. A chain end inside the hull (the discs
            // reach beyond it) joins the hull at the hull corner nearest to it;
            // either way round is then tried, the longer first.
            const auto last = static_cast<int32_t>(chainCount - 1);
            size_t end = hull.size(), start = hull.size();
            for (size_t i = 0; i < hull.size(); ++i) {
                end = hull[i].chain == last ? i : end;
                start = hull[i].chain == 0 ? i : start;
            }
            auto nearest = [&](int32_t vertex) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(vertex)];
                size_t best = hull.size();
                double closest = 1e30;
                for (size_t i = 0; i < hull.size(); ++i) {
                    const double d = std::hypot(hull[i].x - p.x, hull[i].y - p.y);
                    if (hull[i].chain < 0 && d < closest) {
                        closest = d;
                        best = i;
                    }
                }
                return best;
            };
            const bool endJoins = end == hull.size(), startJoins = start == hull.size();
            if (endJoins)
                end = nearest(chain.back());
            if (startJoins)
                start = nearest(chain.front());
            if (end == hull.size() || start == hull.size() || (end == start && !(endJoins && startJoins)))
                continue;
            std::vector<std::vector<HullCorner>> ways;
            for (const int direction : {1, -1}) {
                std::vector<HullCorner> candidate;
                if (endJoins)
                    candidate.push_back(hull[end]);
                bool clean = true;
                for (size_t i = (end + hull.size() + static_cast<size_t>(direction)) % hull.size();
                     i != start && end != start; i = (i + hull.size() + static_cast<size_t>(direction)) % hull.size()) {
                    clean = clean && hull[i].chain < 0;
                    candidate.push_back(hull[i]);
                }
                if (startJoins && end != start)
                    candidate.push_back(hull[start]);
                if (clean && !candidate.empty())
                    ways.push_back(std::move(candidate));
            }
            std::stable_sort(ways.begin(), ways.end(),
                             [](const auto& a, const auto& b) { return a.size() > b.size(); });
            // Without a joined end, only the longer way holds the discs.
            if (!endJoins && !startJoins && ways.size() > 1u)
                ways.resize(1);
            if (ways.empty())
                continue;
            for (const std::vector<HullCorner>& way : ways)
                if (PlacePocket(*this, workModel, mesh, chain, covered, way, search)) {
                    placed = 1;
                    break;
                }
        }
        // A group that found no pocket: a pocket round each of its uncovered
        // border vertices with one border vertex either side, each fitting
        // where their common hull does not; then one round each of their work
        // vertices alone, on either border edge from its border vertex.
        if (placed != 0 || group.split == 2)
            continue;
        std::vector<std::pair<double, Group>> alone;
        for (size_t m = 0; m < group.count; ++m) {
            if (group.split == 0 && group.count > 3) {
                if (uncovered[(group.start + m) % n].empty())
                    continue;
                const size_t a = m > 0 ? m - 1 : 0, b = std::min(m + 1, group.count - 1);
                groups.push_back(
                    {(group.start + a) % n, b - a + 1, group.before + a, group.after + group.count - 1 - b, 1, -1});
                continue;
            }
            for (const int32_t v : uncovered[(group.start + m) % n])
                for (size_t a = m > 0 ? m - 1 : 0; a <= m && a + 1 < group.count; ++a)
                    alone.emplace_back(OffEdge(workModel.m_vPoints[static_cast<size_t>(v)],
                                               mesh.m_vPoints[static_cast<size_t>(loop[(group.start + a) % n])],
                                               mesh.m_vPoints[static_cast<size_t>(loop[(group.start + a + 1) % n])]),
                                       Group{(group.start + a) % n, 2, group.before + a,
                                             group.after + group.count - 2 - a, 2, v});
        }
        // The work vertices farthest off their border edges first: one near
        // its edge, which the wall there nearly holds, must not take the
        // border a pocket farther out needs.
        std::stable_sort(alone.begin(), alone.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [distance, sub] : alone)
            groups.push_back(sub);
    }
}
