#pragma once
// The estimate of the average point distance that CObjPtCloud caches, on any
// access to the points and any nearest-neighbour search: a caller that holds
// a subset of a cloud (as a list of indices) estimates the subset's spacing
// through the whole cloud's grid and gets what the subset cloud would cache.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"

namespace orvena::objects {

// Point count up to which every point's nearest neighbour is searched
// exhaustively, and the number of samples above it.
constexpr int kSpacingExactLimit = 500;
constexpr int kSpacingSamples = 500;

inline float SpacingSquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::max(0.0f, dx * dx + dy * dy + dz * dz);
}

// The average point distance of the n points `point(i)` whose box is `box`
// (xmin, xmax, ymin, ymax, zmin, zmax); -1 below two points. The spacing
// guess a is half the box surface shared out among the points; neighbours
// count within 2a, and distances at or below the duplicate threshold
// a²·1e-9 (squared) do not. Up to kSpacingExactLimit points every point is
// searched exhaustively. Above it, kSpacingSamples evenly spread samples are:
// `prepare(samples, a)` readies the search (false: none, and the estimate is
// a), and `nearest(i, maxDistance)` gives the nearest point other than point
// i's own record within maxDistance (inclusive; a duplicate at the same
// position counts) or null, as CORVACloudGrid::FindNearestNeighbour does.
// Without any distance the estimate is a.
template <class Point, class Prepare, class Nearest>
float EstimatePointSpacing(int n, const float* box, const Point& point, const Prepare& prepare, const Nearest& nearest)
{
    if (n < 2)
        return -1.0f;
    const float dx = box[1] - box[0];
    const float dy = box[3] - box[2];
    const float dz = box[5] - box[4];
    const float a = std::sqrt((dx * dy + dx * dz + dy * dz) / static_cast<float>(n));
    const float a2 = a * a;
    const float duplicate = a2 * 1e-9f;
    double sum = 0.0;
    int count = 0;
    if (n <= kSpacingExactLimit) {
        const float limit = 4.0f * a2;
        for (int j = 0; j < n; ++j) {
            float best = limit;
            for (int k = 0; k < n; ++k) {
                if (k == j)
                    continue;
                float d2 = SpacingSquaredDistance(point(j), point(k));
                if (duplicate < d2 && d2 < best)
                    best = d2;
            }
            if (best < limit) {
                sum += std::sqrt(best);
                ++count;
            }
        }
    } else {
        const int step = n / kSpacingSamples;
        const int first = n / 1000;
        std::vector<int32_t> samples(static_cast<size_t>(kSpacingSamples));
        for (int k = 0; k < kSpacingSamples; ++k)
            samples[static_cast<size_t>(k)] = first + k * step;
        if (prepare(samples, a)) {
            for (const int i : samples) {
                const CORVAPt* q = nearest(i, 2.0f * a);
                if (!q)
                    continue;
                float d2 = SpacingSquaredDistance(point(i), *q);
                if (d2 >= duplicate) {
                    sum += std::sqrt(d2);
                    ++count;
                }
            }
        }
    }
    return count > 0 ? static_cast<float>(sum / count) : a;
}

}   // namespace orvena::objects
