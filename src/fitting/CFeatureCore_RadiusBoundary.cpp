// Radius boundaries: along a start line drawn roughly on a rounded edge, the
// cloud is cut by planes across the line; each cut profile is put into a
// frame of its two fitted flanks, and the two bends of its slope curve are
// the places where the flanks meet the rounding.

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "fitting/CFeatureCore.h"

namespace {

using Triple = std::array<double, 3>;

double Dist(const Triple& a, const Triple& b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Left and right runs around a bend: lo .. i and i .. hi.
void BendWindow(int i, int floor, int ceiling, int& lo, int& hi)
{
    // Each run covers a third of the way to its limit, but at least five steps, and never passes
    // the limit. With i = 20, floor 0 and ceiling 26, lo is 20 - 6 = 14 and hi is 20 + 5 = 25.
    lo = std::max(i - std::max((i - floor) / 3, 5), floor);
    hi = std::min(i + std::max((ceiling - i) / 3, 5), ceiling);
}

}   // namespace

double CFeatureCore::GetSegmentDistance2D(double px, double py, double ax, double ay, double bx, double by)
{
    const double ex = bx - ax, ey = by - ay;
    const double ee = ex * ex + ey * ey;
    // t is the foot of the perpendicular as a fraction of the segment. A segment of no length gets
    // t = 0, so the distance to its first end is returned and the division by ee is never reached.
    const double t = ee > 0.0 ? ((px - ax) * ex + (py - ay) * ey) / ee : 0.0;
    if (t <= 0.0)
        return std::hypot(px - ax, py - ay);
    if (t >= 1.0)
        return std::hypot(px - bx, py - by);
    return std::fabs((px - ax) * ey - (py - ay) * ex) / std::sqrt(ee);
}

// Measures how well a path with one corner, from first over corner to last, follows the points
// between: each point adds its distance to the nearer of the two legs. All three indices must be
// valid, since nothing is checked here.
double CFeatureCore::GetBreakCost(const double* x, const double* y, int first, int last, int corner)
{
    double sum = 0.0;
    for (int j = first; j <= last; ++j)
        sum += std::min(GetSegmentDistance2D(x[j], y[j], x[first], y[first], x[corner], y[corner]),
                        GetSegmentDistance2D(x[j], y[j], x[corner], y[corner], x[last], y[last]));
    return sum;
}

// Splits the curve at the sample c nearest to x0 and looks for one bend on each side. Each bend is
// found by trying every corner over the whole side, then again over a shorter window around the
// first result, and is finally refined to the crossing of two fitted lines. With m below 1 or a
// null array the outputs are not written.
int CFeatureCore::FindRadiusBreaks(int m, const double* x, const double* y, double x0, double& x1, double& y1,
                                   double& x2, double& y2)
{
    if (m < 1 || !x || !y)
        return 0;
    int c = 0;
    for (int j = 1; j < m; ++j)
        if ((x[j] - x0) * (x[j] - x0) < (x[c] - x0) * (x[c] - x0))
            c = j;
    // The cost a corner has to beat, m times the distance between the curve's ends. If no corner
    // is cheaper, search returns its start index.
    const double b0 = m * std::hypot(x[0] - x[m - 1], y[0] - y[m - 1]);
    auto clampIndex = [&](int i) { return std::clamp(i, 0, m - 1); };

    auto search = [&](int first, int last, int from, int to, int start) {
        double best = b0;
        int index = start;
        // The range may be empty, for instance when c is 0 and the left side has no inner sample.
        // The start index is then returned, clamped so that it can be used on x and y.
        for (int j = from; j <= to; ++j) {
            const double cost = GetBreakCost(x, y, first, last, j);
            if (cost < best) {
                best = cost;
                index = j;
            }
        }
        return clampIndex(index);
    };
    int i1 = search(0, c, 1, c - 1, c >= 2 ? c - 1 : 1);
    int i2 = search(c, m - 1, c + 1, m - 2, std::min(c + 1, m - 2));
    int lo = 0, hi = 0;
    // The limit is max(c, i1) because i1 can lie beyond c: with c = 0 it starts at 1. The window
    // is then cut back to c, so the second search does not reach into the other side.
    BendWindow(i1, 0, std::max(c, i1), lo, hi);
    hi = std::min(hi, c);
    i1 = search(lo, hi, lo + 1, hi - 1, std::max(lo + 1, hi - 1));
    BendWindow(i2, std::min(c, i2), m - 1, lo, hi);
    lo = std::max(lo, c);
    i2 = search(lo, hi, lo + 1, hi - 1, std::max(lo + 1, hi - 1));

    std::vector<double> storage;
    std::vector<double*> run;
    try {
        // Sized once for the longest possible run, m points of three doubles. FitLine3D takes
        // pointers to spatial points, so the plane curve is copied in with a third coordinate of
        // 0, and the same buffer is refilled for each run.
        storage.resize(static_cast<std::size_t>(m) * 3);
        run.resize(static_cast<std::size_t>(m));
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    // The bend at i: the crossing of the lines fitted to its left and right
    // runs; the data point when they are parallel or cannot be fitted.
    auto intersect = [&](int i, int floor, int ceiling, double& bx, double& by) {
        // The data point is stored first, so each early return below leaves a usable bend.
        bx = x[i];
        by = y[i];
        int left = 0, right = 0;
        BendWindow(i, floor, ceiling, left, right);
        double centroid[2][3], dir[2][3];
        // Sample i belongs to both runs.
        const int ranges[2][2] = {{left, i}, {i, right}};
        for (int r = 0; r < 2; ++r) {
            const int count = ranges[r][1] - ranges[r][0] + 1;
            for (int j = 0; j < count; ++j) {
                double* p = &storage[static_cast<std::size_t>(j) * 3];
                p[0] = x[ranges[r][0] + j];
                p[1] = y[ranges[r][0] + j];
                p[2] = 0.0;
                run[static_cast<std::size_t>(j)] = p;
            }
            if (FitLine3D(count, run.data(), centroid[r], dir[r]) != 0)
                return;
        }
        const double cross = dir[0][0] * dir[1][1] - dir[0][1] * dir[1][0];
        if (cross == 0.0 || !std::isfinite(cross))
            return;
        const double dx = centroid[1][0] - centroid[0][0], dy = centroid[1][1] - centroid[0][1];
        // d is the distance parameter of the crossing along the first line. For centroids (0,0)
        // and (3,1) with directions (1,0) and (0,1), cross is 1 and d is 3, which puts the
        // crossing at (3,0).
        const double d = (dx * dir[1][1] - dy * dir[1][0]) / cross;
        const double ix = centroid[0][0] + d * dir[0][0], iy = centroid[0][1] + d * dir[0][1];
        if (std::isfinite(ix) && std::isfinite(iy)) {
            bx = ix;
            by = iy;
        }
    };
    intersect(i1, 0, std::max(c, i1), x1, y1);
    intersect(i2, std::min(c, i2), m - 1, x2, y2);
    return Done;
}

// Fills m_pBoundaryLines with two polylines, one per side of the rounding, and adds one point to
// each for every station that yields a usable profile. Other stations are skipped without an
// error. A failed grid or a too short start line returns before the old lines are removed; an
// OutOfMemory further down leaves the points appended so far.
int CFeatureCore::DetectRadiusBoundary(double* const* startLine, int n)
{
    const int built = BuildPointGrid(1);
    if (built != Done)
        return built;
    if (n < 2 || !startLine)
        return RadiusTooSmall;
    while (GetPolylineCount(m_pBoundaryLines) > 0)
        RemovePolyline(&m_pBoundaryLines, GetPolylineCount(m_pBoundaryLines));
    m_pBoundaryLines = nullptr;
    if (AddPolyline(&m_pBoundaryLines) == 0 || AddPolyline(&m_pBoundaryLines) == 0)
        return OutOfMemory;

    const double s = GetEdgeAnalysisSpacing();
    bool haveReference = false;
    bool haveLines = false;
    double rho[3] = {};
    std::vector<Triple> slice, frame, thin;
    std::vector<double> param, slopes, abscissas;
    std::vector<std::size_t> order;
    std::vector<double*> run;

    for (int seg = 0; seg + 1 < n; ++seg) {
        const double* P0 = startLine[seg];
        const double* P1 = startLine[seg + 1];
        double D[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
        const double len = std::sqrt(Dot(D, D));
        // Written as a negation so that a length that is not a number is skipped too.
        if (!(len >= 0.1 * s))
            continue;
        for (double& v : D)
            v /= len;
        // Stations stand 3 s apart and are centred on the segment. For len = 10 and s = 1 there
        // are 4 of them, the offset is (10 - 9) / 2 = 0.5, and they lie at 0.5, 3.5, 6.5 and 9.5.
        const int stations = static_cast<int>(std::ceil(len / (3.0 * s)));
        const double offset = (len - 3.0 * s * (stations - 1)) / 2.0;
        for (int l = 0; l < stations; ++l) {
            const double along = 3.0 * s * l + offset;
            const double S[3] = {P0[0] + along * D[0], P0[1] + along * D[1], P0[2] + along * D[2]};
            try {
                // Slice: the neighbours near the station plane, projected onto it.
                slice.clear();
                const int found = QueryNeighbours(S[0], S[1], S[2]);
                for (int j = 0; j < found; ++j) {
                    double foot[3], distance = 0.0;
                    ProjectOntoLine(m_Neighbours[static_cast<std::size_t>(j)].point->pos, S, D, foot, distance);
                    if (distance < s)
                        slice.push_back({foot[0], foot[1], foot[2]});
                }
                if (slice.empty())
                    continue;
                const Triple st = {S[0], S[1], S[2]};
                const bool firstStation = !haveReference;
                if (!haveReference) {
                    // The reference is taken once, from the first slice that is not empty, and
                    // kept for all later segments, even if this station is dropped further on. It
                    // decides which side of the start line counts as the beginning of a profile.
                    for (int k = 0; k < 3; ++k)
                        rho[k] = S[k] - slice.back()[k];
                    haveReference = true;
                }
                // Far point on the reference side, and the other end.
                int f = -1;
                double best = 0.0;
                for (std::size_t j = 0; j < slice.size(); ++j) {
                    const Triple& p = slice[j];
                    // Later stations only consider points on the reference side, those with a
                    // positive product. Without this the far point could change sides from one
                    // station to the next and reverse the profile.
                    if (!firstStation &&
                        rho[0] * (S[0] - p[0]) + rho[1] * (S[1] - p[1]) + rho[2] * (S[2] - p[2]) <= 0.0)
                        continue;
                    const double d = Dist(p, st);
                    if (d > best) {
                        best = d;
                        f = static_cast<int>(j);
                    }
                }
                // Stays negative when no point lies on the reference side, or when those that do
                // coincide with the station; d must exceed 0 to count.
                if (f < 0)
                    continue;
                int mEnd = -1;
                best = 0.0;
                for (std::size_t j = 0; j < slice.size(); ++j) {
                    const double d = Dist(slice[j], slice[static_cast<std::size_t>(f)]);
                    if (d > best) {
                        best = d;
                        mEnd = static_cast<int>(j);
                    }
                }
                if (mEnd < 0)
                    continue;
                // Order along f -> m, equal parameters in slice order.
                const Triple fp = slice[static_cast<std::size_t>(f)], mp = slice[static_cast<std::size_t>(mEnd)];
                param.resize(slice.size());
                for (std::size_t j = 0; j < slice.size(); ++j)
                    GetProjectionParameter(slice[j].data(), fp.data(), mp.data(), param[j]);
                order.resize(slice.size());
                std::iota(order.begin(), order.end(), std::size_t{0});
                std::stable_sort(order.begin(), order.end(),
                                 [&](std::size_t a, std::size_t b) { return param[a] < param[b]; });
                std::vector<Triple> sorted(slice.size());
                for (std::size_t j = 0; j < order.size(); ++j)
                    sorted[j] = slice[order[j]];
                const int k = static_cast<int>(sorted.size());

                // Flanks: a quarter of the profile's length from each end,
                // not past the point nearest to the station.
                int c = 0;
                for (int j = 1; j < k; ++j)
                    if (Dist(sorted[static_cast<std::size_t>(j)], st) < Dist(sorted[static_cast<std::size_t>(c)], st))
                        c = j;
                double total = 0.0;
                for (int j = 0; j + 1 < k; ++j)
                    total += Dist(sorted[static_cast<std::size_t>(j)], sorted[static_cast<std::size_t>(j + 1)]);
                const double quarter = 0.25 * total;
                int F = 0;
                double walked = 0.0;
                // F stops before c and G, below, stops after it, so the two flanks never share a
                // point even when the profile is lopsided and c lies near one end.
                while (F < c - 1 && walked < quarter) {
                    walked += Dist(sorted[static_cast<std::size_t>(F)], sorted[static_cast<std::size_t>(F + 1)]);
                    ++F;
                }
                int G = k - 1;
                walked = 0.0;
                while (G > c + 1 && walked < quarter) {
                    walked += Dist(sorted[static_cast<std::size_t>(G)], sorted[static_cast<std::size_t>(G - 1)]);
                    --G;
                }
                if (F < 4 || k - G < 4)
                    continue;
                run.resize(static_cast<std::size_t>(k));
                for (int j = 0; j < k; ++j)
                    run[static_cast<std::size_t>(j)] = sorted[static_cast<std::size_t>(j)].data();
                double c1[3], u1[3], c2[3], u2[3];
                // The first flank is sorted[0 .. F], F + 1 points, and the second is sorted[G .. k
                // - 1], k - G points. run points into sorted, which must not be resized while it
                // is in use.
                if (FitLine3D(F + 1, run.data(), c1, u1) != 0 || FitLine3D(k - G, run.data() + G, c2, u2) != 0)
                    continue;
                Normalize(u1);
                Normalize(u2);
                const Triple& p0 = sorted.front();
                const Triple& pF = sorted[static_cast<std::size_t>(F)];
                const Triple& pG = sorted[static_cast<std::size_t>(G)];
                const Triple& pk = sorted.back();
                const double a1[3] = {pF[0] - p0[0], pF[1] - p0[1], pF[2] - p0[2]};
                const double a2[3] = {pk[0] - pG[0], pk[1] - pG[1], pk[2] - pG[2]};
                // A fitted line has no preferred sense, so both directions are turned to run from
                // the start of the profile to its end. Otherwise their sum below could point
                // across the profile or nearly cancel out.
                if (Dot(u1, a1) < 0.0)
                    for (double& v : u1)
                        v = -v;
                if (Dot(u2, a2) < 0.0)
                    for (double& v : u2)
                        v = -v;

                // Station frame X, Z, D.
                double T[3];
                // X is built from u1 + u2 and so runs midway between the flank directions; the
                // part h along D is taken out. In this frame the flanks rise and fall at about
                // equal slopes, and the rounding shows as the change between them.
                for (int a = 0; a < 3; ++a)
                    T[a] = p0[a] + u1[a] + u2[a];
                const double TS[3] = {T[0] - S[0], T[1] - S[1], T[2] - S[2]};
                const double h = Dot(TS, D);
                double X[3], Z[3];
                for (int a = 0; a < 3; ++a)
                    X[a] = T[a] - h * D[a] - p0[a];
                Normalize(X);
                Cross(D, X, Z);
                Normalize(Z);
                if (!std::isfinite(Dot(X, X)) || !std::isfinite(Dot(Z, Z)))
                    continue;
                frame.resize(static_cast<std::size_t>(k));
                for (int j = 0; j < k; ++j) {
                    const double* p = sorted[static_cast<std::size_t>(j)].data();
                    // The coordinates are plain products with the global position, with no origin
                    // subtracted. That is why the way back is simply q[0] X + q[1] Z + q[2] D, and
                    // why Dot(X, S) is the station's abscissa.
                    frame[static_cast<std::size_t>(j)] = {Dot(X, p), Dot(Z, p), Dot(D, p)};
                }

                // Thinning to points farther apart than most gaps.
                double dmin = 0.0, dmax = 0.0;
                for (int j = 0; j + 1 < k; ++j) {
                    const double d = Dist(frame[static_cast<std::size_t>(j)], frame[static_cast<std::size_t>(j + 1)]);
                    if (j == 0 || d < dmin)
                        dmin = d;
                    if (j == 0 || d > dmax)
                        dmax = d;
                }
                // With gaps between 1 and 5 the limit is 3.75 + 0.25 = 4. The distance is measured
                // to the last point kept, not to the previous one, so closely spaced points are
                // passed over until enough length has built up.
                const double theta = 0.75 * dmax + 0.25 * dmin;
                thin.clear();
                thin.push_back(frame.front());
                for (int j = 1; j < k; ++j)
                    if (Dist(frame[static_cast<std::size_t>(j)], thin.back()) > theta)
                        thin.push_back(frame[static_cast<std::size_t>(j)]);
                const int L = static_cast<int>(thin.size());
                if (L < 10)
                    continue;
                // run now points into thin, so the smoothing acts on the points that the slopes
                // and the final interpolation are taken from.
                run.resize(static_cast<std::size_t>(L));
                for (int j = 0; j < L; ++j)
                    run[static_cast<std::size_t>(j)] = thin[static_cast<std::size_t>(j)].data();
                if (SmoothPointRun(run.data(), L, 3, 2) == 0 || SmoothPointRun(run.data(), L, 3, 1) == 0)
                    return OutOfMemory;

                // Slope curve, scaled to the abscissa range.
                slopes.resize(static_cast<std::size_t>(L - 1));
                abscissas.resize(static_cast<std::size_t>(L - 1));
                bool finite = true;
                for (int j = 0; j + 1 < L; ++j) {
                    const Triple& a = thin[static_cast<std::size_t>(j)];
                    const Triple& b = thin[static_cast<std::size_t>(j + 1)];
                    // Two neighbours with the same abscissa divide by zero; the result is caught
                    // by the finite flag after the loop.
                    slopes[static_cast<std::size_t>(j)] = (b[1] - a[1]) / (b[0] - a[0]);
                    abscissas[static_cast<std::size_t>(j)] = (a[0] + b[0]) / 2.0;
                    finite = finite && std::isfinite(slopes[static_cast<std::size_t>(j)]);
                }
                // A profile that turns back across its frame has no slope curve.
                if (!finite)
                    continue;
                const auto [lowest, highest] = std::minmax_element(slopes.begin(), slopes.end());
                // Copied out because the iterators point into slopes, which is rescaled below.
                const double smin = *lowest, smax = *highest;
                if (!(smin < smax))
                    continue;
                // Stretches the slopes until their spread equals the abscissa range, so that both
                // axes weigh alike in the distances FindRadiusBreaks adds up. Abscissas from 0 to
                // 20 with slopes from -1 to 1 give a scale of 20 / 2 = 10.
                const double scale = std::fabs(abscissas.back() - abscissas.front()) / (smax - smin);
                for (double& v : slopes)
                    v *= scale;
                if (SmoothValueRun(slopes.data(), L - 1, 3, 2) == 0 || SmoothValueRun(slopes.data(), L - 1, 3, 1) == 0)
                    return OutOfMemory;

                double bx[2], by[2];
                // There are at least nine slopes here, since L is 10 or more, so both outputs are
                // set. Only the abscissas of the bends are used afterwards.
                if (FindRadiusBreaks(L - 1, abscissas.data(), slopes.data(), Dot(X, S), bx[0], by[0], bx[1], by[1]) ==
                    OutOfMemory)
                    return OutOfMemory;

                // Back onto the profile; a break beyond it goes to its nearer end.
                Triple B[2];
                for (int b = 0; b < 2; ++b) {
                    const double xb = bx[b];
                    int seg2 = -1;
                    // Takes the first segment whose ends enclose xb, whichever way it runs:
                    // between 2 and 5, xb = 3 gives (5 - 3) * (3 - 2) = 2, and the swapped ends
                    // give the same. lambda is then 1/3.
                    for (int j = 0; j + 1 < L && seg2 < 0; ++j)
                        if ((thin[static_cast<std::size_t>(j + 1)][0] - xb) *
                                (xb - thin[static_cast<std::size_t>(j)][0]) >=
                            0.0)
                            seg2 = j;
                    Triple q;
                    if (seg2 < 0) {
                        q = std::fabs(xb - thin.front()[0]) <= std::fabs(xb - thin.back()[0]) ? thin.front()
                                                                                              : thin.back();
                    } else {
                        const Triple& a = thin[static_cast<std::size_t>(seg2)];
                        const Triple& e = thin[static_cast<std::size_t>(seg2 + 1)];
                        const double du = e[0] - a[0];
                        const double lambda = du != 0.0 ? (xb - a[0]) / du : 0.0;
                        for (int a2i = 0; a2i < 3; ++a2i)
                            q[a2i] = (1.0 - lambda) * a[a2i] + lambda * e[a2i];
                    }
                    for (int a = 0; a < 3; ++a)
                        B[b][a] = q[0] * X[a] + q[1] * Z[a] + q[2] * D[a];
                }

                int toA = 0;
                if (haveLines) {
                    FeaturePolylineNode* last = nullptr;
                    if (GetLastPolylineNode(m_pBoundaryLines, 1, last) > 0 && last) {
                        const Triple pi = {last->rec[0], last->rec[1], last->rec[2]};
                        toA = Dist(pi, B[1]) > Dist(pi, B[0]) ? 0 : 1;
                    }
                }
                // Only the position is filled in; the rest stays 0 apart from the corrected
                // position, which NewNode copies from it.
                double rec[RecordSize] = {};
                std::copy(B[toA].begin(), B[toA].end(), rec);
                if (AppendPolylinePoint(m_pBoundaryLines, 1, rec) == 0)
                    return OutOfMemory;
                std::copy(B[1 - toA].begin(), B[1 - toA].end(), rec);
                if (AppendPolylinePoint(m_pBoundaryLines, 2, rec) == 0)
                    return OutOfMemory;
                haveLines = true;
            } catch (const std::bad_alloc&) {
                return OutOfMemory;
            }
        }
    }
    for (int line = 1; line <= 2; ++line) {
        SmoothBoundaryPolyline(line, 2, 5);
        SmoothBoundaryPolyline(line, 1, 5);
    }
    return Done;
}
