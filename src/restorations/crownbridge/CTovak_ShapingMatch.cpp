// Reordering the border ring so that its point i is the counterpart of point i
// of the current ring: runs of usable border points placed at the cyclic
// offset and direction of least squared distance, with a penalty for
// neighbouring links that nearly cross.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

namespace {

// Both marks are negative, so a value of 0 or more is a border index. Only a Free position can
// take a run. Positions still Free at the end are handled like NotUsable ones by MatchBorderRing.
constexpr int Free = -2;
constexpr int NotUsable = -1;

}   // namespace

// Needs both rings to have the same number of points: the assignment has one entry per point of
// the current ring but is read by border index.
void CTovak_Shaping::MatchBorderRing(const CRing& ring, CRing& border)
{
    std::vector<int> assignment;
    // On failure the border keeps its old order, and the caller gets no signal of it.
    if (AssignBorderRuns(ring.m_Points, border.m_Points, assignment) != 0)
        return;
    // The reordering is done in place, so it reads from a copy; otherwise a slot already
    // overwritten could be read again as a source.
    const CRing kept(border);
    const int n = border.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        const int from = assignment[static_cast<size_t>(i)];
        if (from < 0) {
            // No border point belongs here. Position, flag and tangent stay those of the old point
            // i, so the negative tag alone marks them as meaningless.
            border.Point(i).tag = -1;
            continue;
        }
        border.Point(i) = kept.Point(from);
        border.m_vFlags[static_cast<size_t>(i)] = kept.m_vFlags[static_cast<size_t>(from)];
        Copy3(kept.Tangent(from), &border.m_vTangents[3 * static_cast<size_t>(i)]);
    }
    border.m_Points.DeleteSearchGrids();
}

// Greedy placement: each run takes its best offset among the positions left by the runs before it
// and is never moved again. On success assignment[i] holds the border index for ring point i, or a
// negative mark. On -1 it may be partly filled and must not be used.
int CTovak_Shaping::AssignBorderRuns(const CObjPtCloud& ring, const CObjPtCloud& border, std::vector<int>& assignment)
{
    const int m = ring.GetNumPoints();
    const int nb = border.GetNumPoints();
    assignment.assign(static_cast<size_t>(m), Free);
    int usableRing = 0;
    for (int i = 0; i < m; ++i) {
        if (ring.m_vPoints[static_cast<size_t>(i)].tag < 0)
            assignment[static_cast<size_t>(i)] = NotUsable;
        else
            ++usableRing;
    }
    int usableBorder = 0;
    for (const CORVAPt& p : border.m_vPoints)
        usableBorder += p.tag >= 0 ? 1 : 0;
    // Every usable border point claims a ring position of its own. The count is necessary but not
    // sufficient, as a run also needs consecutive free positions: with every second of 10 ring
    // points unusable, 5 are free, yet a run of 2 fits nowhere.
    if (!(usableRing >= usableBorder && usableRing > 0 && usableBorder > 0))
        return -1;

    auto usable = [&](int i) { return border.m_vPoints[static_cast<size_t>(Wrap(i, nb))].tag >= 0; };
    std::vector<std::vector<int>> runs;
    // A fully usable border has no point with an unusable predecessor, so the search below would
    // find no run start.
    if (usableBorder == nb) {
        runs.emplace_back(static_cast<size_t>(nb));
        std::iota(runs.back().begin(), runs.back().end(), 0);
    } else {
        for (int i = 0; i < nb; ++i) {
            // Starting only after an unusable point keeps a run across the index seam in one
            // piece. With nb = 6 and points 2 and 3 unusable, the single run is 4, 5, 0, 1; index
            // 0 starts none because point 5 is usable.
            if (!usable(i) || usable(i - 1))
                continue;
            std::vector<int> run;
            for (int k = i; usable(k) && static_cast<int>(run.size()) < nb; ++k)
                run.push_back(Wrap(k, nb));
            runs.push_back(std::move(run));
        }
    }
    // Longest runs claim their positions first; equal lengths keep border
    // order (the runs were found by ascending start).
    std::stable_sort(runs.begin(), runs.end(),
                     [](const std::vector<int>& a, const std::vector<int>& b) { return a.size() > b.size(); });

    for (std::vector<int>& run : runs) {
        double forwardScore = 0.0, reverseScore = 0.0;
        const int forward = FindRunOffset(ring, border, run, assignment, forwardScore);
        // The reverse direction is tested by turning the run itself round. It must be turned back
        // if forward wins, since the assignment below copies the run in its present order. Equal
        // scores go to forward.
        std::reverse(run.begin(), run.end());
        const int reverse = FindRunOffset(ring, border, run, assignment, reverseScore);
        int offset;
        if (forward >= 0 && (reverse < 0 || forwardScore <= reverseScore)) {
            std::reverse(run.begin(), run.end());
            offset = forward;
        } else if (reverse >= 0) {
            offset = reverse;
        } else {
            return -1;
        }
        // The offset was accepted only with all these positions Free, so no earlier run is
        // overwritten.
        for (size_t l = 0; l < run.size(); ++l)
            assignment[static_cast<size_t>((offset + static_cast<int>(l)) % m)] = run[l];
    }
    return 0;
}

// Tries every ring position as the start of the run and returns the one with the lowest score, the
// smallest index on a tie, or -1 if the run fits nowhere. The score is 0 on failure too, so the
// offset has to be tested first.
int CTovak_Shaping::FindRunOffset(const CObjPtCloud& ring, const CObjPtCloud& border, const std::vector<int>& run,
                                  const std::vector<int>& assignment, double& score)
{
    score = 0.0;
    const int k = static_cast<int>(run.size());
    const int m = ring.GetNumPoints();
    if (k == 0 || m == 0)
        return -1;
    const double len = GetRunLength(border, run);
    // Both limits scale with the run's spacing and are squared like the distances. For 11 points
    // over length 10 the penalty is (50 / 11)^2, about 20.7, and links count as nearly crossing
    // within 0.1 (nearLimit 0.01). A single point has no neighbouring link, so its limit goes
    // unused.
    const double penalty = (5.0 * len / k) * (5.0 * len / k);
    const double nearLimit = k > 1 ? (0.1 * len / (k - 1)) * (0.1 * len / (k - 1)) : 0.01;
    int best = -1;
    double bestSum = 0.0;
    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        bool valid = true;
        // Sums only grow: an offset whose partial sum reaches the kept one
        // can no longer replace it, whether it turns out valid or not.
        bool beaten = false;
        for (int j = 0; j < k && valid && !beaten; ++j) {
            const int r = (i + j) % m;
            if (assignment[static_cast<size_t>(r)] != Free) {
                valid = false;
                break;
            }
            const CORVAPt& rp = ring.m_vPoints[static_cast<size_t>(r)];
            const CORVAPt& bp = border.m_vPoints[static_cast<size_t>(run[static_cast<size_t>(j)])];
            sum += Distance2(rp, bp);
            const int r1 = (i + j + 1) % m;
            // If the next position is taken, the offset is rejected in the next pass anyway, so
            // the link test is skipped.
            if (j < k - 1 && assignment[static_cast<size_t>(r1)] == Free) {
                float A0[3], A1[3], B0[3], B1[3], s = 0.0f, t = 0.0f, mid[3];
                Pos(rp, A0);
                Pos(bp, A1);
                Pos(ring.m_vPoints[static_cast<size_t>(r1)], B0);
                Pos(border.m_vPoints[static_cast<size_t>(run[static_cast<size_t>(j + 1)])], B1);
                const float d2 = m_pMathCore->ClosestPointsBetweenSegments(A0, A1, B0, B1, &s, &t, mid);
                if (d2 >= 0.0f && d2 <= nearLimit)
                    sum += penalty;
            }
            beaten = best >= 0 && sum >= bestSum;
        }
        if (valid && !beaten && (best < 0 || sum < bestSum)) {
            best = i;
            bestSum = sum;
        }
    }
    if (best >= 0)
        score = bestSum;
    return best;
}

// Length of the open run: the link from last to first is left out even when the run covers the
// whole border.
float CTovak_Shaping::GetRunLength(const CObjPtCloud& border, const std::vector<int>& run)
{
    double length = 0.0;
    for (size_t j = 1; j < run.size(); ++j)
        length += std::sqrt(Distance2(border.m_vPoints[static_cast<size_t>(run[j - 1])],
                                      border.m_vPoints[static_cast<size_t>(run[j])]));
    return static_cast<float>(length);
}
