#pragma once
// Point-in-polygon tests of many points against one closed 2D polygon, with
// exactly the answers of CORVAMathCore::IsPointInPolygon2D (crossing parity
// of a ray towards +x, the same comparisons per edge) in time of the edges
// near the point's height: the edges are sorted into horizontal bands once,
// and a point tests only the edges of its band.
//
// An edge takes part for a height y only when its lower end lies below y and
// its upper end at or above it; it is listed in every band from the band of
// its lower end to the band of its upper end, and the band of a height grows
// with the height, so the band of any such y lists it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvena::pointcloud {

class PolygonBands {
public:
    // The polygon xs[i], ys[i], i < count, closed from the last point to the
    // first unless they coincide; the box is the one the caller passes to
    // IsPointInPolygon2D (points outside it are outside).
    PolygonBands(const float* xs, const float* ys, int count, float xMin, float xMax, float yMin, float yMax)
        : m_xs(xs), m_ys(ys), m_count(count), m_xMin(xMin), m_xMax(xMax), m_yMin(yMin), m_yMax(yMax)
    {
        if (count <= 0 || xs == nullptr || ys == nullptr)
            return;
        // About four edges per band.
        m_bands = std::clamp(count / 4, 1, 4096);
        const float height = yMax - yMin;
        m_scale = height > 0.0f && std::isfinite(height) ? static_cast<float>(m_bands) / height : 0.0f;
        std::vector<int32_t> first, last;
        m_starts.assign(static_cast<size_t>(m_bands) + 1, 0);
        auto forEachEdge = [&](auto&& visit) {
            for (int i = 0; i + 1 < count; ++i)
                visit(i, i + 1);
            if (xs[count - 1] != xs[0] || ys[count - 1] != ys[0])
                visit(count - 1, 0);
        };
        auto range = [&](int a, int b, int& lo, int& hi) {
            lo = Band(std::min(ys[a], ys[b]));
            hi = Band(std::max(ys[a], ys[b]));
        };
        forEachEdge([&](int a, int b) {
            if (ys[a] == ys[b])
                return;
            int lo, hi;
            range(a, b, lo, hi);
            for (int k = lo; k <= hi; ++k)
                ++m_starts[static_cast<size_t>(k) + 1];
        });
        for (size_t k = 1; k < m_starts.size(); ++k)
            m_starts[k] += m_starts[k - 1];
        m_edges.resize(static_cast<size_t>(m_starts.back()));
        std::vector<int32_t> cursor(m_starts.begin(), m_starts.end() - 1);
        forEachEdge([&](int a, int b) {
            if (ys[a] == ys[b])
                return;
            int lo, hi;
            range(a, b, lo, hi);
            for (int k = lo; k <= hi; ++k)
                m_edges[static_cast<size_t>(cursor[static_cast<size_t>(k)]++)] = {a, b};
        });
    }

    // 1 inside, 0 outside, as IsPointInPolygon2D answers.
    int Inside(float x, float y) const
    {
        if (x < m_xMin || x > m_xMax || y < m_yMin || y > m_yMax)
            return 0;
        if (m_count <= 0 || m_xs == nullptr || m_ys == nullptr)
            return 0;
        const int band = Band(y);
        int crossings = 0;
        for (int32_t e = m_starts[static_cast<size_t>(band)]; e < m_starts[static_cast<size_t>(band) + 1]; ++e) {
            const Edge& edge = m_edges[static_cast<size_t>(e)];
            const float xa = m_xs[edge.a], ya = m_ys[edge.a], xb = m_xs[edge.b], yb = m_ys[edge.b];
            const float yLo = ya < yb ? ya : yb;
            const float yHi = ya < yb ? yb : ya;
            const float xHi = xa < xb ? xb : xa;
            if (!(yLo < y && y <= yHi && x <= xHi))
                continue;
            if (xa == xb) {
                ++crossings;
                continue;
            }
            const float xCross = xa + (y - ya) * (xb - xa) / (yb - ya);
            if (x <= xCross)
                ++crossings;
        }
        return crossings % 2;
    }

private:
    struct Edge {
        int32_t a, b;
    };
    // Non-decreasing in y; heights outside the box (or not finite) go to the
    // first or the last band.
    int Band(float y) const
    {
        const float at = (y - m_yMin) * m_scale;
        if (!(at > 0.0f))
            return 0;
        if (!(at < static_cast<float>(m_bands)))
            return m_bands - 1;
        return std::min(static_cast<int>(at), m_bands - 1);
    }

    const float* m_xs;
    const float* m_ys;
    int m_count;
    float m_xMin, m_xMax, m_yMin, m_yMax;
    int m_bands = 1;
    float m_scale = 0.0f;
    std::vector<int32_t> m_starts{0, 0};
    std::vector<Edge> m_edges;
};

}   // namespace orvena::pointcloud
