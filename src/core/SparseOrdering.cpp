/*
 * Orders unknowns by recursive median cuts: each call splits its part by position, sets aside a
 * separator, orders the two halves and then appends the separator to the shared output. A mark
 * array, also shared by the whole recursion, tells the halves apart and must be all zero when a
 * call begins. The entry function turns away non-finite coordinates first, because a NaN would
 * break the ordering that the median selection relies on.
 */
#include "core/SparseOrdering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Parts this small are eliminated in their given order: their fronts are
// small whatever the order.
constexpr size_t kLeafSize = 16;

struct Dissection {
    const int* rowStart;
    const int* columnIndex;
    const float* xyz;
    std::vector<uint8_t> side;   // 0 outside the part being cut, 1 or 2 its halves
    std::vector<int> order;

    void Order(std::vector<int>& part)
    {
        const size_t m = part.size();
        if (m <= kLeafSize) {
            order.insert(order.end(), part.begin(), part.end());
            return;
        }
        float lo[3] = {xyz[3 * part[0]], xyz[3 * part[0] + 1], xyz[3 * part[0] + 2]};
        float hi[3] = {lo[0], lo[1], lo[2]};
        for (int v : part)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], xyz[3 * v + a]);
                hi[a] = std::max(hi[a], xyz[3 * v + a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis])
                axis = a;
        // Ties broken by index, so the split depends on the positions only.
        const auto half = part.begin() + static_cast<std::ptrdiff_t>(m / 2);
        std::nth_element(part.begin(), half, part.end(), [this, axis](int p, int q) {
            const float a = xyz[3 * p + axis], b = xyz[3 * q + axis];
            return a < b || (a == b && p < q);
        });
        // With m = 17 the first 8 entries get mark 1 and the other 9 mark 2; equal positions still
        // split, so the recursion always shrinks.
        for (size_t i = 0; i < m; ++i)
            side[part[i]] = i < m / 2 ? 1 : 2;
        // The coupled unknowns of each half; the smaller set is the separator.
        std::vector<int> inner[2], coupled[2];
        for (int v : part) {
            const int own = side[v] - 1;
            const uint8_t other = static_cast<uint8_t>(2 - own);
            bool cut = false;
            // Neighbours outside this part carry mark 0 and never count as coupled, so separators
            // already taken by outer levels are ignored.
            for (int k = rowStart[v]; k < rowStart[v + 1] && !cut; ++k)
                cut = side[columnIndex[k]] == other;
            (cut ? coupled : inner)[own].push_back(v);
        }
        // The marks must be cleared before recursing: a leftover 1 or 2 from the sibling half
        // would be taken for a coupling in the nested cut.
        for (int v : part)
            side[v] = 0;
        part.clear();
        part.shrink_to_fit();
        // Removing either coupled set parts the halves when the pattern is symmetric, so the other
        // set can rejoin its own half; a tie takes the first.
        const int cutSide = coupled[0].size() <= coupled[1].size() ? 0 : 1;
        std::vector<int>& kept = inner[1 - cutSide];
        kept.insert(kept.end(), coupled[1 - cutSide].begin(), coupled[1 - cutSide].end());
        Order(inner[0]);
        Order(inner[1]);
        order.insert(order.end(), coupled[cutSide].begin(), coupled[cutSide].end());
    }
};

}   // namespace

std::vector<int> NestedDissectionOrder(int n, const int* rowStart, const int* columnIndex, const float* xyz)
{
    if (n <= 0)
        return {};
    for (size_t i = 0; i < 3 * static_cast<size_t>(n); ++i)
        if (!std::isfinite(xyz[i]))
            return {};
    Dissection d{rowStart, columnIndex, xyz, std::vector<uint8_t>(static_cast<size_t>(n), 0), {}};
    d.order.reserve(static_cast<size_t>(n));
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        all[i] = i;
    d.Order(all);
    // A member is not moved implicitly on return; without the move the whole order would be
    // copied.
    return std::move(d.order);
}
