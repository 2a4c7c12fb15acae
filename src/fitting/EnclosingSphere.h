#pragma once
// The smallest enclosing sphere of a point set; for points in one plane the
// smallest enclosing circle in that plane.

#include <algorithm>
#include <array>
#include <iterator>
#include <list>
#include <vector>

namespace orvena::fitting {

// The smallest sphere enclosing a point set, exact up to rounding, in double
// arithmetic: move-to-front over the points with pivoting (the point farthest
// outside the current sphere is taken next). The support grows one point at
// a time; a point that is affinely dependent on the support (on its circle,
// in its plane) adds no condition and is not taken.
class EnclosingSphere {
public:
    using Point = std::array<double, 3>;

    explicit EnclosingSphere(const std::vector<Point>& points) : list(points.begin(), points.end())
    {
        if (list.empty())
            return;
        double extent = 0.0;
        for (const Point& p : list)
            extent = std::max(extent, Dist2(p, list.front()));
        tiny = 1e-28 * extent;
        Pivot();
    }

    const Point& Centre() const { return current; }
    double RadiusSquared() const { return currentR2; }

private:
    using Iterator = std::list<Point>::iterator;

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

    void MoveToFront(Iterator j)
    {
        if (supportEnd == j)
            ++supportEnd;
        list.splice(list.begin(), list, j);
    }

    // The smallest sphere of the points before `end` with the support on it.
    void Solve(Iterator end)
    {
        supportEnd = list.begin();
        if (size == 4)
            return;
        for (Iterator k = list.begin(); k != end;) {
            const Iterator j = k++;
            if (Excess(*j) > 0.0 && Push(*j)) {
                Solve(j);
                --size;
                MoveToFront(j);
            }
        }
    }

    void Pivot()
    {
        Iterator t = std::next(list.begin());
        Solve(t);
        double oldR2 = -1.0, worst = 0.0;
        do {
            worst = 0.0;
            Iterator pivot = list.end();
            for (Iterator k = t; k != list.end(); ++k) {
                const double e = Excess(*k);
                if (e > worst) {
                    worst = e;
                    pivot = k;
                }
            }
            if (worst > 0.0) {
                t = supportEnd;
                if (t == pivot)
                    ++t;
                oldR2 = currentR2;
                if (Push(*pivot)) {
                    Solve(supportEnd);
                    --size;
                }
                MoveToFront(pivot);
            }
        } while (worst > 0.0 && currentR2 > oldR2);
    }

    std::list<Point> list;
    Iterator supportEnd;
    size_t size = 0;
    double tiny = 0.0;
    Point origin{}, current{};
    // Below zero: before the first point every point lies outside.
    double currentR2 = -1.0;
    std::array<Point, 4> centre{}, direction{};
    std::array<double, 4> radius2{}, z{};
};

}   // namespace orvena::fitting
