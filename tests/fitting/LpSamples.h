#pragma once
// Random linear programs with a known feasible point and a known dual
// feasible point (so an optimum exists), and the optimality certificate that
// checks a solver's answer on its own.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace lp_samples {

struct Problem {
    int m = 0, n = 0, maximise = 0;
    std::vector<double> a;   // row by row
    std::vector<int> rowType, columnType;
    std::vector<double> rowLower, rowUpper, columnLower, columnUpper;
    std::vector<double> cost;
};

// Bounds of the given type around a variable's feasible value v (a fixed one at v).
inline void RandomBounds(std::mt19937& rng, double v, int type, double& lower, double& upper)
{
    std::uniform_real_distribution<double> gap(0.0, 2.0);
    lower = v - gap(rng);
    upper = v + gap(rng);
    if (type == 5)
        lower = upper = v;
    if (type == 4 && upper <= lower)
        upper = lower + 1.0;
}

// A reduced cost whose sign the bound type allows at an optimum (minimising).
inline double RandomDualSlack(std::mt19937& rng, int type)
{
    std::uniform_real_distribution<double> mag(0.0, 1.0);
    std::bernoulli_distribution zero(0.3);
    if (type == 1 || zero(rng))
        return 0.0;
    switch (type) {
    case 2:
        return mag(rng);
    case 3:
        return -mag(rng);
    default:
        return mag(rng) - 0.5;
    }
}

// density: share of nonzero matrix entries; every row and column gets at least one.
inline Problem RandomProblem(std::mt19937& rng, int m, int n, double density, bool maximise)
{
    Problem p;
    p.m = m;
    p.n = n;
    p.maximise = maximise ? 1 : 0;
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> anyType(1, 5);
    p.a.assign(static_cast<size_t>(m) * n, 0.0);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j)
            if (unit(rng) < density)
                p.a[static_cast<size_t>(i) * n + j] = value(rng);
        p.a[static_cast<size_t>(i) * n + (i % n)] = value(rng) + (value(rng) > 0 ? 1.5 : -1.5);
    }
    for (int j = 0; j < n; ++j)
        p.a[static_cast<size_t>(j % m) * n + j] += 0.5;
    std::vector<double> x0(n), r0(m, 0.0);
    for (auto& x : x0)
        x = 3.0 * value(rng);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            r0[i] += p.a[static_cast<size_t>(i) * n + j] * x0[j];
    p.rowType.resize(m);
    p.rowLower.resize(m);
    p.rowUpper.resize(m);
    std::vector<double> pi(m, 0.0);
    for (int i = 0; i < m; ++i) {
        p.rowType[i] = anyType(rng);
        RandomBounds(rng, r0[i], p.rowType[i], p.rowLower[i], p.rowUpper[i]);
        // Row reduced cost is −π_i.
        pi[i] = -RandomDualSlack(rng, p.rowType[i]);
    }
    p.columnType.resize(n);
    p.columnLower.resize(n);
    p.columnUpper.resize(n);
    p.cost.resize(n);
    for (int j = 0; j < n; ++j) {
        p.columnType[j] = anyType(rng);
        RandomBounds(rng, x0[j], p.columnType[j], p.columnLower[j], p.columnUpper[j]);
        double c = RandomDualSlack(rng, p.columnType[j]);
        for (int i = 0; i < m; ++i)
            c -= pi[i] * p.a[static_cast<size_t>(i) * n + j];
        p.cost[j] = maximise ? -c : c;
    }
    return p;
}

template <class Solver>
void Load(Solver& solver, const Problem& p)
{
    solver.SetSize(p.m, p.n, p.maximise);
    solver.SetColumnBounds(p.columnType, p.columnLower, p.columnUpper);
    solver.SetRowBounds(p.rowType, p.rowLower, p.rowUpper);
    solver.SetObjective(p.cost);
    solver.SetMatrix(p.a);
}

struct Certificate {
    double primalViolation = 0.0;   // largest bound violation, relative to 1 + |bound|
    double dualViolation = 0.0;     // largest wrong-signed reduced cost
    double gap = 0.0;               // |primal − dual objective| / (1 + |primal|)
};

// multipliers: the solver's simplex multipliers π (1-based, m + 1 entries).
inline Certificate Check(const Problem& p, const std::vector<double>& x, const std::vector<double>& multipliers)
{
    Certificate cert;
    const int m = p.m, n = p.n;
    const double s = p.maximise ? -1.0 : 1.0;
    auto boundViolation = [](int type, double lower, double upper, double v) {
        double viol = 0.0;
        if (type == 2 || type == 4 || type == 5)
            viol = std::max(viol, (lower - v) / (1.0 + std::fabs(lower)));
        if (type == 3 || type == 4 || type == 5)
            viol = std::max(viol, (v - upper) / (1.0 + std::fabs(upper)));
        return viol;
    };
    // Each variable's reduced cost d (minimisation form) and the bound it prices.
    double primal = 0.0, dual = 0.0;
    auto account = [&](int type, double lower, double upper, double v, double d) {
        cert.primalViolation = std::max(cert.primalViolation, boundViolation(type, lower, upper, v));
        const bool hasLower = type == 2 || type == 4 || type == 5;
        const bool hasUpper = type == 3 || type == 4 || type == 5;
        if (d > 0.0) {
            if (!hasLower)
                cert.dualViolation = std::max(cert.dualViolation, d);
            else
                dual += d * lower;
        } else if (d < 0.0) {
            if (!hasUpper)
                cert.dualViolation = std::max(cert.dualViolation, -d);
            else
                dual += d * upper;
        }
    };
    for (int i = 0; i < m; ++i) {
        double r = 0.0;
        for (int j = 0; j < n; ++j)
            r += p.a[static_cast<size_t>(i) * n + j] * x[j];
        account(p.rowType[i], p.rowLower[i], p.rowUpper[i], r, -s * multipliers[i + 1]);
    }
    for (int j = 0; j < n; ++j) {
        double d = p.cost[j];
        for (int i = 0; i < m; ++i)
            d += multipliers[i + 1] * p.a[static_cast<size_t>(i) * n + j];
        account(p.columnType[j], p.columnLower[j], p.columnUpper[j], x[j], s * d);
        primal += s * p.cost[j] * x[j];
    }
    cert.gap = std::fabs(primal - dual) / (1.0 + std::fabs(primal));
    return cert;
}

}   // namespace lp_samples
