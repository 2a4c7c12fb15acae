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

// Adds the pocket spanned from above between `chain` (border vertices along
// `borders`, the border as it now is) and the way back from its end to its
// start, high enough to clear the `covered` work vertices, and finds the
// border again. False, mesh as it was, where it does not fit.
bool PlacePocket(CCastBlockOut& blockOut, const CObjTriMesh& workModel, CObjTriMesh& mesh,
                 const std::vector<int32_t>& chain, const std::vector<int32_t>& covered,
                 const std::vector<HullCorner>& way, std::vector<std::vector<int32_t>>& borders)
{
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
    std::vector<char> inChain(mesh.m_vPoints.size(), 0);
    for (size_t m = 0; m < chain.size(); ++m)
        inChain[static_cast<size_t>(outline[m])] = 1;
    bool sound = borders.size() == 1u;
    // The chain must still run along the border, edge by edge.
    if (sound) {
        std::vector<int32_t> next(mesh.m_vPoints.size(), -1);
        for (size_t i = 0; i < borders[0].size(); ++i)
            next[static_cast<size_t>(borders[0][i])] = borders[0][(i + 1) % borders[0].size()];
        for (size_t m = 0; m + 1 < chain.size(); ++m)
            sound = sound && next[static_cast<size_t>(outline[m])] == outline[m + 1];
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
            sound = sound && (inChain[static_cast<size_t>(v)] || !inside(mesh.m_vPoints[static_cast<size_t>(v)]));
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
    for (size_t v = 0; v < workModel.m_vPoints.size() && reached; ++v) {
        const CORVAPt& p = workModel.m_vPoints[v];
        if (p.x < xmin || p.x > xmax || p.y < ymin || p.y > ymax)
            continue;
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
            // On the border itself the surface need only reach the vertex.
            const double want = p.z + CCastBlockOut::PocketClearance * std::min(1.0, 2.0 * raised);
            if (fixed + raised * height >= want - CCastBlockOut::PocketTolerance)
                continue;
            if (raised < CCastBlockOut::PocketLeverage)
                reached = false;
            else
                height = (want - fixed) / raised;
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
    bool joined = false;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3 && !joined; ++k) {
            const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
            if (!inChain[static_cast<size_t>(a)] || !inChain[static_cast<size_t>(b)])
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
    // Joined to the surface along the chain alone: one border still.
    std::vector<std::vector<int32_t>> now = BorderLoops(mesh.m_vTriangles);
    if (now.size() != 1u) {
        mesh.m_vTriangles.resize(before);
        drop();
        return false;
    }
    borders.swap(now);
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
        // Split off a group that found no pocket.
        bool split = false;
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
    std::vector<std::vector<int32_t>> borders = BorderLoops(mesh.m_vTriangles);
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
                if (PlacePocket(*this, workModel, mesh, chain, covered, way, borders)) {
                    placed = 1;
                    break;
                }
        }
        // A group that found no pocket: a pocket round each of its uncovered
        // border vertices with one border vertex either side, each fitting
        // where their common hull does not.
        if (placed != 0 || group.split || group.count <= 3)
            continue;
        for (size_t m = 0; m < group.count; ++m) {
            if (uncovered[(group.start + m) % n].empty())
                continue;
            const size_t a = m > 0 ? m - 1 : 0, b = std::min(m + 1, group.count - 1);
            groups.push_back(
                {(group.start + a) % n, b - a + 1, group.before + a, group.after + group.count - 1 - b, true});
        }
    }
}
