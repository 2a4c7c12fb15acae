#include "fitting/CSimplex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "platform/Services.h"

namespace {

// Column-major view of an R × C float array.
struct Grid {
    float* data;
    int rows;
    int columns;
    float& operator()(int i, int k) const { return data[i + static_cast<size_t>(k) * rows]; }
};

void NegateRow(const Grid& g, int i)
{
    for (int k = 0; k < g.columns; ++k)
        g(i, k) = -g(i, k);
}

// Turns the inequality rows with a negative right-hand side over into the
// other group: the rows that end as E ≥ 0 rows come first in their old
// order, those that end as E ≤ 0 rows fill the group from its last row
// upwards. Equality rows with a negative right-hand side are negated in
// place. Rows 1..last are the active constraint rows.
void Regroup(const Grid& g, int last, int& less, int& greater, int equal)
{
    const int inequalities = last - equal;
    std::vector<float> rows(static_cast<size_t>(inequalities) * g.columns);
    int low = 0, high = inequalities - 1, newLess = 0;
    for (int i = 1; i <= inequalities; ++i) {
        bool isLess = i <= less;
        float sign = 1.0f;
        if (g(i, 0) < 0.0f) {
            sign = -1.0f;
            isLess = !isLess;
        }
        const int slot = isLess ? low++ : high--;
        newLess += isLess ? 1 : 0;
        for (int k = 0; k < g.columns; ++k)
            rows[static_cast<size_t>(slot) * g.columns + k] = sign * g(i, k);
    }
    for (int r = 0; r < inequalities; ++r)
        for (int k = 0; k < g.columns; ++k)
            g(r + 1, k) = rows[static_cast<size_t>(r) * g.columns + k];
    for (int i = inequalities + 1; i <= last; ++i)
        if (g(i, 0) < 0.0f)
            NegateRow(g, i);
    less = newLess;
    greater = inequalities - newLess;
}

bool AnyRightHandSide(const Grid& g, int last, bool includeZero)
{
    for (int i = 1; i <= last; ++i)
        if (g(i, 0) < 0.0f || (includeZero && g(i, 0) == 0.0f))
            return true;
    return false;
}

using Real = double;

// Working tableau of the tableau method, 1-based as W[i][k], i = 1..m+2,
// k = 1..n+1, stored by rows.
struct Work {
    Real* w;
    int stride;
    Real& operator()(int i, int k) const { return w[static_cast<size_t>(i) * stride + k]; }
};

// The candidate column with the largest value in row `row` (or magnitude in
// absolute mode); the first one wins among equals. Returns the column (0
// when there is none) and the signed value.
int FindLargestCoefficient(const Work& W, int row, const std::vector<int>& columns, bool absolute, Real& value)
{
    int best = 0;
    Real bestKey = 0.0;
    value = 0.0f;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int k = columns[c];
        const Real v = W(row, k + 1);
        const Real key = absolute ? std::fabs(v) : v;
        if (c == 0 || key > bestKey) {
            best = k;
            bestKey = key;
            value = v;
        }
    }
    return best;
}

// The row with the smallest ratio among rows 1..m with an entry below -tol
// in column kp; exact ties go to the row smaller in the ratios of the
// following columns. 0 when no row qualifies.
int FindPivotRow(const Work& W, int m, int n, int kp, Real tol)
{
    int ip = 0;
    Real qBest = 0.0;
    for (int i = 1; i <= m; ++i) {
        const Real a = W(i + 1, kp + 1);
        if (!(a < -tol))
            continue;
        const Real q = -W(i + 1, 1) / a;
        if (ip == 0 || q < qBest) {
            ip = i;
            qBest = q;
        } else if (q == qBest) {
            const Real ap = W(ip + 1, kp + 1);
            for (int k = 1; k <= n; ++k) {
                const Real qp = -W(ip + 1, k + 1) / ap;
                const Real qi = -W(i + 1, k + 1) / a;
                if (qi != qp) {
                    if (qi < qp) {
                        ip = i;
                        qBest = q;
                    }
                    break;
                }
            }
        }
    }
    return ip;
}

// The leaving row for column kp: FindPivotRow with the absolute tolerance.
// When that leaves no row although the column has entries, all of them below
// the tolerance in magnitude (a variable of a much larger unit than the others,
// such as a volume among lengths), the tolerance is taken relative to the
// column's largest magnitude. A column whose largest magnitude is below the
// resolution of the float input holds nothing but rounding. 0 when no row
// qualifies either way: the objective is unbounded along the column.
int FindLimitingRow(const Work& W, int m, int n, int kp, float tol)
{
    const int ip = FindPivotRow(W, m, n, kp, tol);
    if (ip != 0)
        return ip;
    Real largest = 0.0;
    for (int i = 1; i <= m; ++i)
        largest = std::max(largest, std::fabs(W(i + 1, kp + 1)));
    if (largest <= FLT_EPSILON || largest >= tol)
        return 0;
    return FindPivotRow(W, m, n, kp, static_cast<Real>(tol) * largest);
}

// Exchange step on rows 1..lastRow about the element (ip + 1, kp + 1).
void Pivot(const Work& W, int lastRow, int n, int ip, int kp)
{
    const int pr = ip + 1, pc = kp + 1;
    const Real p = 1.0 / W(pr, pc);
    const Real* pivotRow = &W(pr, 0);
    for (int ii = 1; ii <= lastRow; ++ii) {
        if (ii == pr)
            continue;
        Real* row = &W(ii, 0);
        const Real f = row[pc] * p;
        row[pc] = f;
        if (f == 0.0)
            continue;
        for (int kk = 1; kk <= n + 1; ++kk)
            if (kk != pc)
                row[kk] -= pivotRow[kk] * f;
    }
    Real* row = &W(pr, 0);
    for (int kk = 1; kk <= n + 1; ++kk)
        if (kk != pc)
            row[kk] *= -p;
    row[pc] = p;
}

void NegateColumn(const Work& W, int lastRow, int k)
{
    for (int i = 1; i <= lastRow; ++i)
        W(i, k) = -W(i, k);
}

}   // namespace

CSimplex::CSimplex() { m_pMonitor = nullptr; }

CSimplex::~CSimplex() {}

float CSimplex::SetTolerance(float value)
{
    m_fTolerance = std::min(value, 0.01f);
    return m_fTolerance;
}

int CSimplex::Solve(CMathFloatMatrix& tableau, int freeCount, int lessCount, int greaterCount, int equalCount,
                    CMathFloatVector& x, float& objective)
{
    const int R = tableau.rows, C = tableau.columns;
    const int n = C - 1;
    // Checked before anything changes: the method relies on each of these.
    bool bad = R < 1 || C < 2 || freeCount < 0 || lessCount < 0 || greaterCount < 0 || equalCount < 0 ||
               freeCount > n || lessCount + greaterCount + equalCount != R - 1 || x.length != n;
    for (int i = 0; !bad && i < R * C; ++i)
        bad = !std::isfinite(tableau.data[i]);
    if (bad) {
        if (m_pMonitor) {
            m_pMonitor->LogString("Simplex: Bad input values\n");
            m_pMonitor->FlushLog();
        }
        if (x.length == n && n >= 0) {
            x.SetZero();
            objective = 0.0f;
        }
        return BadInput;
    }

    m_pTableau = &tableau;
    m_nFree = freeCount;
    m_nLess = lessCount;
    m_nGreater = greaterCount;
    m_nEqual = equalCount;

    const bool regroup = m_bRegroupWhileEliminating;
    if (EliminateFreeVariables(regroup) != 0) {
        if (m_pMonitor)
            m_pMonitor->LogString("Simplex: Matrix reduction failed\n");
        return EliminationFailed;
    }
    NormalizeRightHandSides(regroup);

    const int m = R - freeCount - 1;
    const int stride = n + 2;
    std::vector<Real> w(static_cast<size_t>(m + 3) * stride, 0.0);
    const Work W{w.data(), stride};
    const Grid T{tableau.data, R, C};
    for (int i = 1; i <= m + 1; ++i)
        for (int k = 1; k <= n + 1; ++k)
            W(i, k) = T(i - 1, k - 1);
    std::vector<int> nonBasic(static_cast<size_t>(n) + 1), basic(static_cast<size_t>(m) + 1);
    const int status = RunTableau(w.data(), m, n, nonBasic.data(), basic.data());

    if (m_pMonitor) {
        static const char* const texts[] = {"Simplex: Solution found\n",
                                            "Simplex: Bad input values\n",
                                            "Simplex: Objective function unbounded\n",
                                            "Simplex: No solution satisfies constraints\n",
                                            "",
                                            "Simplex: Pivot limit reached\n"};
        m_pMonitor->LogString(texts[-status]);
        m_pMonitor->FlushLog();
    }
    x.SetZero();
    for (int i = 1; i <= m; ++i)
        if (basic[i] <= n)
            x.data[basic[i] - 1] = static_cast<float>(W(i + 1, 1));
    RecoverFreeVariables(x);
    objective = static_cast<float>(W(1, 1));
    return status;
}

int CSimplex::EliminateFreeVariables(bool regroup)
{
    if (m_nFree <= 0)
        return 0;
    CMathFloatMatrix& tableau = *m_pTableau;
    const int R = tableau.rows, C = tableau.columns;
    const size_t size = static_cast<size_t>(R) * C;
    std::vector<float> source(tableau.data, tableau.data + size), target(size);
    // The caller's constant is not part of the objective; what the
    // substitutions add to it is.
    source[0] = 0.0f;
    int less = m_nLess, greater = m_nGreater;
    if (regroup && m_nFree > 0 && AnyRightHandSide(Grid{source.data(), R, C}, R - 1, false))
        Regroup(Grid{source.data(), R, C}, R - 1, less, greater, m_nEqual);
    for (int s = 0; s < m_nFree; ++s) {
        const Grid S{source.data(), R, C}, D{target.data(), R, C};
        const int lastActive = R - s - 1;
        const int lastCandidate = R - m_nEqual - s - 1;
        int j = 0;
        for (int i = 1; i <= lastCandidate && j == 0; ++i)
            if (std::fabs(S(i, 1)) > m_fTolerance)
                j = i;
        if (j == 0)
            return 1;
        const float e = S(j, 1);
        float g;
        if (j <= less) {
            g = -1.0f;
            --less;
        } else {
            g = 1.0f;
            --greater;
        }
        // Row j expresses the free variable through the others and the slack
        // of row j, which becomes the new last column.
        D(lastActive, 0) = S(j, 0) / e;
        for (int l = 1; l <= C - 2; ++l)
            D(lastActive, l) = S(j, l + 1) / e;
        D(lastActive, C - 1) = g / e;
        int to = 0;
        for (int k = 0; k <= lastActive; ++k) {
            if (k == j)
                continue;
            const float f = S(k, 1) / e;
            D(to, 0) = S(k, 0) - S(j, 0) * f;
            for (int l = 1; l <= C - 2; ++l)
                D(to, l) = S(k, l + 1) - S(j, l + 1) * f;
            D(to, C - 1) = -g * f;
            ++to;
        }
        for (int k = lastActive + 1; k < R; ++k)
            for (int l = 0; l < C; ++l)
                D(k, l) = S(k, l);
        if (regroup && AnyRightHandSide(D, lastActive - 1, false))
            Regroup(D, lastActive - 1, less, greater, m_nEqual);
        std::swap(source, target);
    }
    std::copy(source.begin(), source.end(), tableau.data);
    m_nLess = less;
    m_nGreater = greater;
    return 0;
}

void CSimplex::NormalizeRightHandSides(bool onlyNegative)
{
    const CMathFloatMatrix& tableau = *m_pTableau;
    const Grid T{tableau.data, tableau.rows, tableau.columns};
    if (m_nFree == 0)
        T(0, 0) = 0.0f;
    const int last = tableau.rows - m_nFree - 1;
    if (last >= 1 && AnyRightHandSide(T, last, !onlyNegative))
        Regroup(T, last, m_nLess, m_nGreater, m_nEqual);
}

int CSimplex::RunTableau(double* w, int m, int n, int* nonBasic, int* basic) const
{
    const Work W{w, n + 2};
    const float tol = m_fTolerance;
    const int L = m_nLess, G = m_nGreater, E = m_nEqual;
    for (int k = 1; k <= n; ++k)
        nonBasic[k] = k;
    for (int i = 1; i <= m; ++i)
        basic[i] = n + i;
    if (m != L + G + E)
        return BadInput;
    for (int i = 1; i <= m; ++i)
        if (W(i + 1, 1) < 0.0f)
            return BadInput;
    const long long limit = m_nPivotLimit > 0 ? m_nPivotLimit : 50LL * (m + n) + 100;
    long long pivots = 0;
    std::vector<int> columns(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k)
        columns[static_cast<size_t>(k) - 1] = k;

    if (G + E > 0) {
        const int aux = m + 2;
        for (int k = 1; k <= n + 1; ++k) {
            Real sum = 0.0;
            for (int i = L + 1; i <= m; ++i)
                sum += W(i + 1, k);
            W(aux, k) = -sum;
        }
        // Per ≥ row: its artificial has not left the basis yet.
        std::vector<char> flagged(static_cast<size_t>(G) + 1, 1);
        for (;;) {
            Real bmax;
            int kp = FindLargestCoefficient(W, aux, columns, false, bmax);
            int ip = 0;
            if (bmax <= tol && W(aux, 1) < -tol)
                return Infeasible;
            if (bmax <= tol && W(aux, 1) <= tol) {
                // Equality artificials still basic at level zero leave where
                // their row has a positive entry.
                for (int i = L + G + 1; i <= m && ip == 0; ++i) {
                    if (basic[i] != n + i)
                        continue;
                    Real v;
                    const int k = FindLargestCoefficient(W, i + 1, columns, true, v);
                    if (k != 0 && v > 0.0f) {
                        ip = i;
                        kp = k;
                    }
                }
                if (ip == 0) {
                    for (int i = L + 1; i <= L + G; ++i)
                        if (flagged[static_cast<size_t>(i - L)])
                            for (int k = 1; k <= n + 1; ++k)
                                W(i + 1, k) = -W(i + 1, k);
                    break;
                }
            } else {
                if (kp == 0)
                    return Unbounded;
                ip = FindLimitingRow(W, m, n, kp, tol);
                if (ip == 0)
                    return Unbounded;
            }
            if (++pivots > limit)
                return PivotLimit;
            Pivot(W, m + 2, n, ip, kp);
            const int leaving = basic[ip];
            if (leaving >= n + L + G + 1) {
                columns.erase(std::find(columns.begin(), columns.end(), kp));
                W(aux, kp + 1) += 1.0;
                NegateColumn(W, m + 2, kp + 1);
            } else if (leaving >= n + L + 1 && flagged[static_cast<size_t>(leaving - n - L)]) {
                flagged[static_cast<size_t>(leaving - n - L)] = 0;
                W(aux, kp + 1) += 1.0;
                NegateColumn(W, m + 2, kp + 1);
            }
            std::swap(nonBasic[kp], basic[ip]);
        }
    }

    for (;;) {
        Real cmax;
        const int kp = FindLargestCoefficient(W, 1, columns, false, cmax);
        if (kp == 0 || cmax <= 0.0f)
            return 0;
        const int ip = FindLimitingRow(W, m, n, kp, tol);
        if (ip == 0)
            return Unbounded;
        if (++pivots > limit)
            return PivotLimit;
        Pivot(W, m + 1, n, ip, kp);
        std::swap(nonBasic[kp], basic[ip]);
    }
}

void CSimplex::RecoverFreeVariables(CMathFloatVector& x) const
{
    const CMathFloatMatrix& tableau = *m_pTableau;
    const Grid T{tableau.data, tableau.rows, tableau.columns};
    const int n = x.length;
    for (int row = tableau.rows - m_nFree; row < tableau.rows; ++row) {
        float value = -T(row, 0);
        for (int k = 0; k < n; ++k)
            value -= T(row, k + 1) * x.data[k];
        for (int k = n - 1; k > 0; --k)
            x.data[k] = x.data[k - 1];
        x.data[0] = value;
    }
}

// ---- self-tests -------------------------------------------------------------

namespace {

// Fills a tableau from rows given as {b, t_1, ..., t_N}.
CMathFloatMatrix MakeTableau(std::initializer_list<std::initializer_list<float>> rows)
{
    const int r = static_cast<int>(rows.size());
    const int c = static_cast<int>(rows.begin()->size());
    CMathFloatMatrix t(r, c);
    int i = 0;
    for (const auto& row : rows) {
        int k = 0;
        for (float v : row)
            t.data[i + k++ * r] = v;
        ++i;
    }
    return t;
}

}   // namespace

int CSimplex::RunSelfTest(CMathFloatMatrix& tableau, int freeCount, int lessCount, int greaterCount, int equalCount)
{
    CMathFloatVector x(tableau.columns - 1);
    float objective = 0.0f;
    const int result = Solve(tableau, freeCount, lessCount, greaterCount, equalCount, x, objective);
    std::string text = "TEST SIMPLEX\n\n";
    for (int k = 0; k < x.length; ++k)
        text += StrPrintf("x[%d] = %6.2f\n", k + 1, static_cast<double>(x.data[k]));
    text += StrPrintf("maxval = %6.2f\n", static_cast<double>(objective));
    orvena::platform::Ui().Message(text);
    return result;
}

// max 3 x1 + 2 x2; x1 + x2 <= 4, x1 + 3 x2 <= 6, x1 <= 3: x = (3, 1), 11.
int CSimplex::Test1()
{
    CMathFloatMatrix t = MakeTableau({{0, 3, 2}, {4, -1, -1}, {6, -1, -3}, {3, -1, 0}});
    return RunSelfTest(t, 0, 3, 0, 0);
}

// max -x1 - x2; x1 + 2 x2 >= 4, 3 x1 + x2 >= 6: x = (1.6, 1.2), -2.8.
int CSimplex::Test2()
{
    CMathFloatMatrix t = MakeTableau({{0, -1, -1}, {4, -1, -2}, {6, -3, -1}});
    return RunSelfTest(t, 0, 0, 2, 0);
}

// max x1 + 2 x2 + 3 x3; x2 <= 5, x3 <= 4, x1 + x2 + x3 = 10: x = (1, 5, 4), 23.
int CSimplex::Test3()
{
    CMathFloatMatrix t = MakeTableau({{0, 1, 2, 3}, {5, 0, -1, 0}, {4, 0, 0, -1}, {10, -1, -1, -1}});
    return RunSelfTest(t, 0, 2, 0, 1);
}

// x1 free: max -x2; x2 >= x1 - 1, x2 >= 3 - x1: x = (2, 1), -1.
int CSimplex::Test4()
{
    CMathFloatMatrix t = MakeTableau({{0, 0, -1}, {1, -1, 1}, {-3, 1, 1}});
    return RunSelfTest(t, 1, 2, 0, 0);
}

// max 4 x1 + 3 x2 + 2 x3 + x4; x1 <= 1, x2 <= 2, x3 <= 3, x1 + x2 + x3 + x4 <= 10:
// x = (1, 2, 3, 4), 20.
int CSimplex::Test5()
{
    CMathFloatMatrix t =
        MakeTableau({{0, 4, 3, 2, 1}, {1, -1, 0, 0, 0}, {2, 0, -1, 0, 0}, {3, 0, 0, -1, 0}, {10, -1, -1, -1, -1}});
    return RunSelfTest(t, 0, 4, 0, 0);
}

// x1, x2 free: max x1 + x2 - x3 - 2 x4 - x5; x1 - x3 <= 1, x2 - x4 <= 2,
// x3 + x4 + x5 <= 6, x5 - x3 = 1: x = (1, 2, 0, 0, 1), 2.
int CSimplex::Test6()
{
    CMathFloatMatrix t = MakeTableau(
        {{0, 1, 1, -1, -2, -1}, {1, -1, 0, 1, 0, 0}, {2, 0, -1, 0, 1, 0}, {6, 0, 0, -1, -1, -1}, {1, 0, 0, 1, 0, -1}});
    t.Dump("Input");
    t.WriteMPS((orvena::platform::Env().UserDataFolder() / "test6.mps").string(), 2, 3, 0, 1);
    return RunSelfTest(t, 2, 3, 0, 1);
}
