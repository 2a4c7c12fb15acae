#pragma once

// Helpers the axis fits (cylinder, cone) share; internal to the fitting
// library.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/CORVAPt.h"

namespace orvena::fitting {

// The points as x y z triples in `xyz` (resized to three values a point).
inline void CopyPointTriples(const std::vector<CORVAPt>& points, std::vector<double>& xyz)
{
    xyz.resize(3 * points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        xyz[3 * i] = points[i].x;
        xyz[3 * i + 1] = points[i].y;
        xyz[3 * i + 2] = points[i].z;
    }
}

// One row of a column-major Jacobian of `stride` rows: the entries of the free
// parameters only, in parameter order, from `row` on.
template <size_t N>
void PutFreeEntries(double* row, size_t stride, const bool (&free)[N], const double (&entries)[N])
{
    size_t column = 0;
    for (size_t k = 0; k < N; ++k)
        if (free[k])
            row[stride * column++] = entries[k];
}

// The feet of the points (x y z triples) with the smallest and the largest
// parameter t along an axis, project(point, &t, foot) giving each point's;
// tMin, tMax, low and high keep what they held for no points.
template <class Project>
void ExtremeFeet(const std::vector<double>& xyz, Project project, double& tMin, double& tMax, double* low, double* high)
{
    const size_t n = xyz.size() / 3;
    for (size_t i = 0; i < n; ++i) {
        double t, foot[3];
        project(&xyz[3 * i], &t, foot);
        if (t < tMin) {
            tMin = t;
            std::copy(foot, foot + 3, low);
        }
        if (t > tMax) {
            tMax = t;
            std::copy(foot, foot + 3, high);
        }
    }
}

// The mean of the points (x y z triples); 0 for no points.
inline void PointCentroid(const std::vector<double>& xyz, double* centroid)
{
    const size_t n = xyz.size() / 3;
    centroid[0] = centroid[1] = centroid[2] = 0.0;
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < 3; ++k)
            centroid[k] += xyz[3 * i + k];
    if (n > 0)
        for (size_t k = 0; k < 3; ++k)
            centroid[k] /= static_cast<double>(n);
}

// Of the slots of a start-value scan that found something, the one of the
// lowest score(i), the first of equal ones (-1 when none did), walked in
// slot order so that the thread count of the scan does not change it;
// `successes` counts the slots that found something.
template <class Score>
int LowestFound(const std::vector<char>& found, Score score, int& successes)
{
    successes = 0;
    int best = -1;
    const int count = static_cast<int>(found.size());
    for (int i = 0; i < count; ++i) {
        if (!found[static_cast<size_t>(i)])
            continue;
        ++successes;
        if (best < 0 || score(i) < score(best))
            best = i;
    }
    return best;
}

}   // namespace orvena::fitting
