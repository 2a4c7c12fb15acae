#pragma once
// The smallest enclosing sphere of a point set; for points in one plane the
// smallest enclosing circle in that plane.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "fitting/MinMaxPasses.h"

namespace orvena::fitting {

// The smallest sphere enclosing a point set, exact up to rounding, in double
// arithmetic: move-to-front over the points with pivoting (the point farthest
// outside the current sphere is taken next). The support grows one point at
// a time; a point that is affinely dependent on the support (on its circle,
// in its plane) adds no condition and is not taken.
class EnclosingSphere {
public:
    using Point = std::array<double, 3>;

    explicit EnclosingSphere(std::vector<Point> points)
        : list(std::move(points)),
          next(list.size() + 1),
          previous(list.size() + 1),
          moved(list.size() + 1, 0),
          last(list.size())
    {
        if (list.empty())
            return;
        // A ring through the points in their order, closed by the end mark.
        for (size_t i = 0; i <= last; ++i) {
            next[i] = i == last ? 0 : i + 1;
            previous[i] = i == 0 ? last : i - 1;
        }
        double extent = 0.0;
        for (const Point& p : list)
            extent = std::max(extent, Dist2(p, list.front()));
        tiny = 1e-28 * extent;
        Pivot();
    }

    const Point& Centre() const { return current; }
    double RadiusSquared() const { return currentR2; }

private:
    // A place in the move-to-front order: a point's index, or `last` for the
    // end. The points stay where they are; the order is the ring of `next`
    // and `previous`.
    using Iterator = size_t;
    Iterator Begin() const { return next[last]; }

    static double Dist2(const Point& a, const Point& b)
    {
        const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
        return x * x + y * y + z * z;
    }

    double Excess(const Point& p) const { return Dist2(p, current) - currentR2; }

    bool Push(const Point& p)
    {
        const size_t m = size;
        if (m == 0) {
            origin = p;
            centre[0] = p;
            radius2[0] = 0.0;
        } else {
            Point& v = direction[m];
            for (size_t j = 0; j < 3; ++j)
                v[j] = p[j] - origin[j];
            double a[4] = {0, 0, 0, 0};
            for (size_t i = 1; i < m; ++i) {
                const Point& w = direction[i];
                a[i] = 2.0 / z[i] * (w[0] * v[0] + w[1] * v[1] + w[2] * v[2]);
            }
            for (size_t i = 1; i < m; ++i)
                for (size_t j = 0; j < 3; ++j)
                    v[j] -= a[i] * direction[i][j];
            z[m] = 2.0 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (z[m] < 1e-14 * currentR2 || z[m] <= tiny)
                return false;
            const double e = Dist2(p, centre[m - 1]) - radius2[m - 1];
            const double f = e / z[m];
            for (size_t j = 0; j < 3; ++j)
                centre[m][j] = centre[m - 1][j] + f * v[j];
            radius2[m] = radius2[m - 1] + e * f / 2.0;
        }
        current = centre[m];
        currentR2 = radius2[m];
        ++size;
        return true;
    }

    // The first of the points not yet moved to the front, from `from` on,
    // lying farther outside than `worst`: the points never moved follow the
    // moved ones in their own order, so from the first of them on the order
    // is theirs, and blocks of them are searched apart and taken in order.
    void FarthestUnmoved(Iterator from, double& worst, Iterator& pivot) const
    {
        struct Best {
            double excess = 0.0;
            Iterator at = 0;
            bool any = false;
        };
        const size_t count = last - from;
        std::vector<Best> best(MinMaxPassBlocks(count));
        ForEachMinMaxPassBlock(count, count >= kParallelPoints, [&](size_t first, size_t end, size_t block) {
            Best b;
            b.excess = worst;
            for (size_t i = from + first; i < from + end; ++i) {
                if (moved[i] != 0)
                    continue;
                const double e = Excess(list[i]);
                if (e > b.excess) {
                    b.excess = e;
                    b.at = i;
                    b.any = true;
                }
            }
            best[block] = b;
        });
        for (const Best& b : best)
            if (b.any && b.excess > worst) {
                worst = b.excess;
                pivot = b.at;
            }
    }
    void MoveToFront(Iterator j)
    {
        moved[j] = 1;
        if (supportEnd == j)
            supportEnd = next[j];
        next[previous[j]] = next[j];
        previous[next[j]] = previous[j];
        next[j] = next[last];
        previous[j] = last;
        previous[next[last]] = j;
        next[last] = j;
    }

    // The smallest sphere of the points before `end` with the support on it.
    void Solve(Iterator end)
    {
        supportEnd = Begin();
        if (size == 4)
            return;
        for (Iterator k = Begin(); k != end;) {
            const Iterator j = k;
            k = next[k];
            if (Excess(list[j]) > 0.0 && Push(list[j])) {
                Solve(j);
                --size;
                MoveToFront(j);
            }
        }
    }

    void Pivot()
    {
        Iterator t = next[Begin()];
        Solve(t);
        double oldR2 = -1.0, worst = 0.0;
        do {
            worst = 0.0;
            Iterator pivot = last;
            Iterator k = t;
            for (; k != last && moved[k] != 0; k = next[k]) {
                const double e = Excess(list[k]);
                if (e > worst) {
                    worst = e;
                    pivot = k;
                }
            }
            if (k != last)
                FarthestUnmoved(k, worst, pivot);
            if (worst > 0.0) {
                t = supportEnd;
                if (t == pivot)
                    t = next[t];
                oldR2 = currentR2;
                if (Push(list[pivot])) {
                    Solve(supportEnd);
                    --size;
                }
                MoveToFront(pivot);
            }
        } while (worst > 0.0 && currentR2 > oldR2);
    }

    std::vector<Point> list;
    std::vector<size_t> next, previous;
    // 1 for a point once moved to the front.
    std::vector<uint8_t> moved;
    // Points from which a search runs on several threads.
    static constexpr size_t kParallelPoints = 1 << 15;
    size_t last = 0;
    Iterator supportEnd = 0;
    size_t size = 0;
    double tiny = 0.0;
    Point origin{}, current{};
    // Below zero: before the first point every point lies outside.
    double currentR2 = -1.0;
    std::array<Point, 4> centre{}, direction{};
    std::array<double, 4> radius2{}, z{};
};

}   // namespace orvena::fitting
