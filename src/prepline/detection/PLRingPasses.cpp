/*
 * Tries six starts through one shared lambda that keeps a copy of the heaviest closed line, then
 * writes that copy into the slices. The two calls of the reverse hook bracket the second group of
 * passes, so the slices are back in their own order before any track point is written.
 */
#include "prepline/detection/PLRingPasses.h"

#include <cstdio>

int RunRingPasses(std::vector<CORVAPLInlaySlice>& slices, const RingPassHooks& hooks)
{
    const int n = static_cast<int>(slices.size());
    if (n < 1)
        return -1;
    const int step = n / 3;
    float bestWeight = -1.0f;
    int bestStart = 0;
    bool bestReverse = false;
    std::vector<CORVAPt> best;
    best.reserve(static_cast<size_t>(n));
    std::vector<CORVAPt*> path;
    path.reserve(static_cast<size_t>(n));
    // The points are copied because a pass's pointers hold only until the next pass. Starting from
    // a best weight of -1 lets a line of weight 0 win.
    const auto run = [&](int start, bool reverse, int reported) {
        path.clear();
        float weight = 0.0f;
        if (!hooks.pass(start, path, weight) || path.empty() || weight <= bestWeight)
            return;
        bestWeight = weight;
        bestStart = reported;
        bestReverse = reverse;
        best.clear();
        if (reverse) {
            // The reversed ring runs back through the slices: its level 0 is
            // the start slice, level k the slice k before it.
            best.push_back(*path[0]);
            // With n = 4 and start slice 1 the path visits slices 1, 0, 3, 2; taking entry 0 and
            // then 3, 2, 1 gives slices 1, 2, 3, 0.
            for (int k = static_cast<int>(path.size()) - 1; k >= 1; --k)
                best.push_back(*path[static_cast<size_t>(k)]);
        } else {
            for (const CORVAPt* p : path)
                best.push_back(*p);
        }
    };
    for (int k = 0; k < 3; ++k)
        run(k * step, false, k * step);
    hooks.reverse();
    hooks.log("***Reverse direction***\n");
    // Index n - 1 - j in the reversed order is slice j of the original one: for n = 10 and k = 1
    // the pass starts at 6 and reports 3.
    for (int k = 0; k < 3; ++k)
        run(n - 1 - k * step, true, k * step);
    hooks.reverse();

    if (static_cast<int>(best.size()) != n)
        return -1;
    for (int l = 0; l < n; ++l)
        slices[static_cast<size_t>((bestStart + l) % n)].TrackPoint = best[static_cast<size_t>(l)];
    char line[128];
    if (bestReverse)
        std::snprintf(line, sizeof line, "***Best PL starts at %d (reverse), weight: %.3f\n", bestStart,
                      static_cast<double>(bestWeight));
    else
        std::snprintf(line, sizeof line, "***Best PL starts at %d, weight: %.3f\n", bestStart,
                      static_cast<double>(bestWeight));
    hooks.log(line);
    return 0;
}
