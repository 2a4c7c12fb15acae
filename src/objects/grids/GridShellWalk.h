#pragma once
// The nearest-element searches of the uniform grids walk cubic shells of cells
// around the query's cell: shell s holds the cells whose largest index
// distance from the centre cell is s, clamped to the grid. Far outside the
// grid consecutive shells clamp to the same cells; those are skipped in one
// step instead of being walked again.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvena::objects {

// `stop(s)` is asked before shell s (true ends the walk); `visitCell(i, j, k)`
// is called once for every cell of each new clamped shell surface.
template <class Stop, class Visit>
void WalkCellShells(const int64_t ci[3], const int32_t n[3], int64_t smax, Stop stop, Visit visitCell)
{
    auto clampIndex = [&](int64_t v, int a) { return static_cast<int>(std::clamp<int64_t>(v, 0, n[a] - 1)); };
    int prev[6] = {-1, -1, -1, -1, -1, -1};
    for (int64_t s = 0; s <= smax; ++s) {
        if (stop(s))
            break;
        int r[6];
        for (int a = 0; a < 3; ++a) {
            r[2 * a] = clampIndex(ci[a] - s, a);
            r[2 * a + 1] = clampIndex(ci[a] + s, a);
        }
        if (s > 0 && std::equal(r, r + 6, prev)) {
            // Same ranges as the last shell: jump to the next shell at which
            // one of them moves.
            int64_t next = std::numeric_limits<int64_t>::max();
            for (int a = 0; a < 3; ++a) {
                if (ci[a] - s >= int64_t(n[a] - 1))
                    next = std::min(next, ci[a] - (n[a] - 1) + 1);
                if (ci[a] + s <= 0)
                    next = std::min(next, -ci[a] + 1);
            }
            if (next == std::numeric_limits<int64_t>::max() || next > smax)
                break;
            s = next - 1;
            continue;
        }
        std::copy(r, r + 6, prev);
        const int ilo = r[0], ihi = r[1], jlo = r[2], jhi = r[3], klo = r[4], khi = r[5];
        for (int j = jlo; j <= jhi; ++j)
            for (int k = klo; k <= khi; ++k) {
                visitCell(ilo, j, k);
                if (ihi > ilo)
                    visitCell(ihi, j, k);
            }
        for (int i = ilo + 1; i <= ihi - 1; ++i)
            for (int k = klo; k <= khi; ++k) {
                visitCell(i, jlo, k);
                if (jhi > jlo)
                    visitCell(i, jhi, k);
            }
        for (int i = ilo + 1; i <= ihi - 1; ++i)
            for (int j = jlo + 1; j <= jhi - 1; ++j) {
                visitCell(i, j, klo);
                if (khi > klo)
                    visitCell(i, j, khi);
            }
    }
}

}   // namespace orvena::objects
