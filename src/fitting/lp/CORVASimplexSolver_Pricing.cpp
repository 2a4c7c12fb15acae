// Selection rules of the revised simplex solver: primal pricing by projected
// steepest edge, the two-pass Harris ratio test with bound flips, their dual
// counterparts and the update of the edge weights (Goldfarb–Reid / Forrest–
// Goldfarb recurrences in a reference space reset every 1000 updates).

#include <algorithm>
#include <cmath>
#include <limits>

#include "fitting/lp/CORVASimplexSolver.h"

namespace {
constexpr double kMachineEpsilon = 2.220446049250313e-16;
// Ratio tests accept a pivot of at least this fraction of (1 + the largest |element|).
constexpr double kRelativePivot = 1e-9;
// Harris pass 2 widens the smallest relaxed ratio by this factor.
constexpr double kHarrisExpansion = 1.0000000000000007;
// num / a exceeds t for certain where |num| > t·|a|·(1 + 1e-12), whatever the rounding of the product.
constexpr double kRatioSkipMargin = 1.0 + 1e-12;
constexpr double kRatioSkipFloor = 1e-280;
constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr int kWeightResetInterval = 1000;

// One weight of the edge-weight recurrence: the old weight less the reference
// terms of the old basis (in the order given, 0 where there is none), plus
// (2·u + ā·σ)·ā with ā = a / pivot and u = cross() (only where a ≠ 0), plus
// `unit` and, with newSquare, ā²; floored at the machine epsilon.
template <class Cross>
double RecurredWeight(double w, double drop1, double drop2, double a, double pivot, double sigma, Cross cross,
                      double unit, bool newSquare)
{
    w -= drop1;
    w -= drop2;
    if (a != 0.0) {
        const double u = cross();
        a /= pivot;
        w += (2.0 * u + a * sigma) * a;
    } else {
        a = 0.0;
    }
    w += unit;
    if (newSquare)
        w += a * a;
    return w < kMachineEpsilon ? 1.0 : w;
}

// The weight of the pivot's own place: (1 if unit) + σ / π² (+ 1 / π² if square), floored.
double PivotWeight(bool unit, double sigma, double pivot, bool square)
{
    double w = unit ? 1.0 : 0.0;
    w += sigma / (pivot * pivot);
    if (square)
        w += 1.0 / (pivot * pivot);
    return w < kMachineEpsilon ? 1.0 : w;
}

// max |v_i| (0 for none), in four independent chains: the maximum does not depend on the order.
double LargestMagnitude(const double* v, int count)
{
    double l0 = 0.0, l1 = 0.0, l2 = 0.0, l3 = 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        l0 = std::max(l0, std::fabs(v[i]));
        l1 = std::max(l1, std::fabs(v[i + 1]));
        l2 = std::max(l2, std::fabs(v[i + 2]));
        l3 = std::max(l3, std::fabs(v[i + 3]));
    }
    for (; i < count; ++i)
        l0 = std::max(l0, std::fabs(v[i]));
    return std::max(std::max(l0, l1), std::max(l2, l3));
}
}   // namespace

int CORVASimplexSolver::ChooseColumn(double tol)
{
    const int m = rowCount, n = columnCount;
    const double s = sense ? -1.0 : 1.0;
    auto scan = [&]() {
        int best = 0;
        double bestScore = 0.0;
        for (int j = 1; j <= n; ++j) {
            const double d = s * reducedCost[j];
            if (d == 0.0)
                continue;
            bool eligible = false;
            switch (status[heading[m + j]]) {
            case kAtFree:
                eligible = d <= -tol || d >= tol;
                break;
            case kAtLower:
                eligible = d <= -tol;
                break;
            case kAtUpper:
                eligible = d >= tol;
                break;
            default:
                break;
            }
            if (!eligible)
                continue;
            const double score = d * d / primalWeight[j];
            if (!best || score > bestScore) {
                best = j;
                bestScore = score;
            }
        }
        return best;
    };
    const int q = scan();
    if (q) {
        const int k = heading[m + q];
        const double exact = cost[k] - ColumnDot(k, multiplier.data());
        if (std::fabs(reducedCost[q] - exact) / (1.0 + std::fabs(exact)) <= 0.1 * tol) {
            reducedCost[q] = exact;
            enteringColumn = q;
            return 0;
        }
    }
    EvalBasicValues();
    EvalMultipliers();
    EvalReducedCosts();
    enteringColumn = scan();
    return 1;
}

void CORVASimplexSolver::ChooseRow(double tol)
{
    const int m = rowCount, q = enteringColumn;
    const int kin = heading[m + q];
    const double* alpha = tableauColumn.data();
    const double s = sense ? -1.0 : 1.0;
    // An entering variable that decreases moves the basic variables by −α·θ: the test runs on σ·α.
    const double sigma = s * reducedCost[q] > 0.0 ? -1.0 : 1.0;
    const double largest = LargestMagnitude(alpha + 1, m);
    const double eps = (1.0 + largest) * kRelativePivot;
    int p;
    double thetaMin, best;
    if (type[kin] == kDouble) {
        p = -1;
        thetaMin = upper[kin] - lower[kin] + tol;
        best = 1.0;
    } else {
        p = 0;
        thetaMin = kMaxDouble;
        best = 0.0;
    }
    int statusOut = 0;
    // Raw views: the candidate list's writes cannot then force reloads of the vectors.
    const int* head = heading.data();
    const int* types = type.data();
    const double* lo = lower.data();
    const double* up = upper.data();
    const double* values = basicValue.data();
    // Blocking bound of basic position i along +a: 0 none, else the status it would take.
    auto blocking = [&](int i, double a) {
        const int t = types[head[i]];
        if (t == kLower || (t == kDouble && a < 0.0))
            return a <= -eps ? kAtLower : 0;
        if (t == kUpper || (t == kDouble && a > 0.0))
            return a >= eps ? kAtUpper : 0;
        if (t == kFixed)
            return std::fabs(a) >= eps ? kAtFixed : 0;
        return 0;
    };
    // The bound a blocking variable k reaches, widened outwards by `widen` (pass 1's tolerance, 0 in pass 2).
    auto bound = [&](int k, int st, double widen) { return st == kAtLower ? lo[k] - widen : up[k] + widen; };
    // Pass 1 remembers the blocking positions, the only ones pass 2 looks at.
    if (static_cast<int>(ratioCandidates_.size()) < m)
        ratioCandidates_.resize(m);
    int* candidates = ratioCandidates_.data();
    int candidateCount = 0;
    for (int i = 1; i <= m; ++i) {
        if (alpha[i] == 0.0)
            continue;
        const double a = sigma * alpha[i];
        const int st = blocking(i, a);
        if (!st)
            continue;
        candidates[candidateCount++] = i * 8 + st;
        const int k = head[i];
        const double v = values[i];
        double theta;
        if (st == kAtLower || st == kAtUpper) {
            const double num = bound(k, st, tol) - v;
            // A ratio clearly above the smallest so far can neither win nor tie: skip its division
            // (not near zero, where the quotient could underflow to a tie).
            if (thetaMin > kRatioSkipFloor && (a > 0.0 ? num : -num) > thetaMin * std::fabs(a) * kRatioSkipMargin)
                continue;
            theta = num / a;
        } else {
            theta = tol / std::fabs(a);
        }
        theta = std::max(theta, 0.0);
        if (theta < thetaMin || (theta == thetaMin && std::fabs(a) > best)) {
            p = i;
            statusOut = st;
            best = std::fabs(a);
            thetaMin = theta;
        }
    }
    if (tol != 0.0 && p != 0) {
        const double thetaMax = thetaMin * kHarrisExpansion;
        p = 0;
        statusOut = 0;
        if (type[kin] == kDouble && thetaMax >= upper[kin] - lower[kin]) {
            p = -1;
        } else {
            best = 0.0;
            for (int c = 0; c < candidateCount; ++c) {
                const int i = candidates[c] / 8, st = candidates[c] % 8;
                const double a = sigma * alpha[i];
                if (!(std::fabs(a) > best))
                    continue;
                const int k = head[i];
                const double v = values[i];
                const double theta = st == kAtFixed ? 0.0 : std::max((bound(k, st, 0.0) - v) / a, 0.0);
                if (theta <= thetaMax) {
                    p = i;
                    statusOut = st;
                    best = std::fabs(a);
                }
            }
        }
    }
    leavingRow = p;
    leavingStatus = p > 0 ? statusOut : 0;
}

void CORVASimplexSolver::DualChooseRow(double tol)
{
    int best = 0, bestStatus = 0;
    double bestScore = 0.0;
    for (int i = 1; i <= rowCount; ++i) {
        const int k = heading[i];
        const double v = basicValue[i];
        if (BelowLower(k, v, tol)) {
            const double score = (v - lower[k]) * (v - lower[k]) / dualWeight[i];
            if (!best || score > bestScore) {
                best = i;
                bestStatus = kAtLower;
                bestScore = score;
            }
        }
        if (AboveUpper(k, v, tol)) {
            const double score = (v - upper[k]) * (v - upper[k]) / dualWeight[i];
            if (!best || score > bestScore) {
                best = i;
                bestStatus = kAtUpper;
                bestScore = score;
            }
        }
    }
    leavingRow = best;
    leavingStatus = bestStatus;
}

void CORVASimplexSolver::DualChooseColumn(double tol)
{
    const int m = rowCount, n = columnCount;
    double* t = tableauRow.data();
    const double s = sense ? -1.0 : 1.0;
    const bool negate = leavingStatus == kAtUpper;
    if (negate)
        for (int j = 1; j <= n; ++j)
            t[j] = -t[j];
    double largest = 0.0;
    for (int j = 1; j <= n; ++j)
        largest = std::max(largest, std::fabs(t[j]));
    const double eps = (1.0 + largest) * kRelativePivot;
    int q = 0;
    double thetaMin = kMaxDouble, best = 0.0;
    auto eligible = [&](int j) {
        const double a = t[j];
        switch (status[heading[m + j]]) {
        case kAtFree:
            return std::fabs(a) >= eps;
        case kAtLower:
            return a >= eps;
        case kAtUpper:
            return a <= -eps;
        default:
            return false;
        }
    };
    for (int j = 1; j <= n; ++j) {
        if (t[j] == 0.0 || !eligible(j))
            continue;
        const double d = s * reducedCost[j];
        double theta;
        switch (status[heading[m + j]]) {
        case kAtFree:
            theta = tol / std::fabs(t[j]);
            break;
        case kAtLower:
            theta = (d + tol) / t[j];
            break;
        default:
            theta = (d - tol) / t[j];
            break;
        }
        theta = std::max(theta, 0.0);
        if (theta < thetaMin || (theta == thetaMin && std::fabs(t[j]) > best)) {
            q = j;
            thetaMin = theta;
            best = std::fabs(t[j]);
        }
    }
    if (tol != 0.0 && q != 0) {
        const double thetaMax = thetaMin * kHarrisExpansion;
        q = 0;
        best = 0.0;
        for (int j = 1; j <= n; ++j) {
            if (t[j] == 0.0 || !eligible(j))
                continue;
            const double d = s * reducedCost[j];
            double theta = status[heading[m + j]] == kAtFree ? 0.0 : d / t[j];
            theta = std::max(theta, 0.0);
            if (theta <= thetaMax && std::fabs(t[j]) > best) {
                q = j;
                best = std::fabs(t[j]);
            }
        }
    }
    if (negate)
        for (int j = 1; j <= n; ++j)
            t[j] = -t[j];
    enteringColumn = q;
}

void CORVASimplexSolver::ResetReferenceSpace()
{
    const int m = rowCount, n = columnCount;
    if (method == 2) {
        for (int k = 1; k <= m + n; ++k)
            referenceSpace[k] = status[k] == kBasic ? 1 : 0;
        std::fill(dualWeight.begin(), dualWeight.end(), 1.0);
    } else {
        for (int k = 1; k <= m + n; ++k)
            referenceSpace[k] = status[k] != kBasic ? 1 : 0;
        std::fill(primalWeight.begin(), primalWeight.end(), 1.0);
    }
    weightResetCount = kWeightResetInterval;
}

void CORVASimplexSolver::UpdatePrimalWeights()
{
    const int m = rowCount, n = columnCount, p = leavingRow, q = enteringColumn;
    const double* alpha = tableauColumn.data();
    const double* t = tableauRow.data();
    const double pivot = t[q];
    const int kout = heading[p], kin = heading[m + q];
    const bool outInR = referenceSpace[kout] != 0, inInR = referenceSpace[kin] != 0;
    double* w = work.data();
    double sigma = 0.0;
    for (int i = 1; i <= m; ++i) {
        if (i != p && referenceSpace[heading[i]] && alpha[i] != 0.0) {
            w[i] = alpha[i];
            sigma += alpha[i] * alpha[i];
        } else {
            w[i] = 0.0;
        }
    }
    basisMatrix.Btran(w);
    for (int j = 1; j <= n; ++j) {
        if (j == q)
            continue;
        const int k = heading[m + j];
        if (status[k] == kAtFixed) {
            primalWeight[j] = 1.0;
            continue;
        }
        const double a = t[j];
        const double unit = referenceSpace[k] != 0 ? 1.0 : 0.0;
        primalWeight[j] = RecurredWeight(
            primalWeight[j], outInR ? a * a : 0.0, unit, a, pivot, sigma, [&] { return ColumnDot(k, w); }, unit, inInR);
    }
    primalWeight[q] = PivotWeight(outInR, sigma, pivot, inInR);
    std::fill(w, w + m + 1, 0.0);
}

void CORVASimplexSolver::UpdateDualWeights()
{
    const int m = rowCount, n = columnCount, p = leavingRow, q = enteringColumn;
    const double* alpha = tableauColumn.data();
    const double* t = tableauRow.data();
    const double pivot = alpha[p];
    const int kout = heading[p], kin = heading[m + q];
    const bool outInR = referenceSpace[kout] != 0, inInR = referenceSpace[kin] != 0;
    double* w = work.data();
    std::fill(w, w + m + 1, 0.0);
    double sigma = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (j == q)
            continue;
        const int k = heading[m + j];
        if (!referenceSpace[k])
            continue;
        sigma += t[j] * t[j];
        if (t[j] == 0.0)
            continue;
        if (k <= m) {
            w[k] += t[j];
        } else {
            const int c = k - m;
            for (int e = columnStart[c]; e < columnStart[c + 1]; ++e)
                w[columnRow[e]] -= t[j] * columnValue[e];
        }
    }
    basisMatrix.Ftran(w, false);
    for (int i = 1; i <= m; ++i) {
        if (i == p)
            continue;
        const int k = heading[i];
        if (type[k] == kFree) {
            dualWeight[i] = 1.0;
            continue;
        }
        const double a = alpha[i];
        const double unit = referenceSpace[k] != 0 ? 1.0 : 0.0;
        dualWeight[i] = RecurredWeight(
            dualWeight[i], unit, inInR ? a * a : 0.0, a, pivot, sigma, [&] { return w[i]; }, unit, outInR);
    }
    dualWeight[p] = PivotWeight(inInR, sigma, pivot, outInR);
    std::fill(w, w + m + 1, 0.0);
}
