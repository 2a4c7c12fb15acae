// The revised simplex solver against GLPK's primal simplex (projected steepest
// edge, Harris ratio test, no presolve) on the same linear programs: the
// zone-width LPs of a Chebyshev circle fit (1000 points, 2000 rows × 4
// columns), the radius LPs of a circumscribing circle fit (1000 points, the
// fit's sample size: 1000 ≤ rows × 3 columns, every row violated at the start,
// so that phase 1 takes about one basis change per row) and random sparse
// 500 × 500 LPs with every bound type. Prints basis changes and µs per LP for
// each, the ratios last (goals: ≤ 0.5 on the fit LPs, ≤ 1 on the sparse ones).
// An argument (circle, outer, sparse) runs that family alone, for profiling.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fitting/LpSamples.h"
#include "fitting/lp/CORVASimplexSolver.h"

#ifdef ORVENA_HAVE_GLPK
#include <glpk.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using lp_samples::Problem;

// Minimise t subject to |d_i − (r + a·u_i + b·v_i)| ≤ t, the linearised radial
// deviations of points near a circle about a trial centre (u, v: the unit
// direction from the centre; a, b: the centre's shift; r: the radius).
Problem CircleFitLp(std::mt19937& rng, int points)
{
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), noise(-0.02, 0.02);
    Problem p;
    p.m = 2 * points;
    p.n = 4;
    p.a.assign(static_cast<size_t>(p.m) * p.n, 0.0);
    p.rowType.resize(p.m);
    p.rowLower.assign(p.m, 0.0);
    p.rowUpper.assign(p.m, 0.0);
    const double cx = 0.05, cy = -0.03, radius = 5.0;   // trial centre off the true one at the origin
    for (int i = 0; i < points; ++i) {
        const double phi = angle(rng);
        const double x = (radius + noise(rng)) * std::cos(phi), y = (radius + noise(rng)) * std::sin(phi);
        const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
        const double u = dx / d, v = dy / d;
        for (int s = 0; s < 2; ++s) {
            const int row = 2 * i + s;
            double* a = p.a.data() + static_cast<size_t>(row) * 4;
            a[0] = 1.0;
            a[1] = -u;
            a[2] = -v;
            a[3] = s == 0 ? 1.0 : -1.0;
            p.rowType[row] = s == 0 ? 2 : 3;
            (s == 0 ? p.rowLower[row] : p.rowUpper[row]) = d;
        }
    }
    p.columnType = {1, 1, 1, 2};
    p.columnLower = {0.0, 0.0, 0.0, 0.0};
    p.columnUpper = {0.0, 0.0, 0.0, 0.0};
    p.cost = {0.0, 0.0, 0.0, 1.0};
    return p;
}

// Minimise t subject to −t − a·u_i − b·v_i ≤ z − d_i, the linearised step of
// a circumscribing circle about a trial centre (z: the largest distance d_i;
// t ≥ −z the change of the radius; a, b: the centre's shift, free).
Problem CircumscribingLp(std::mt19937& rng, int points)
{
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), noise(-0.02, 0.02);
    Problem p;
    p.m = points;
    p.n = 3;
    p.a.assign(static_cast<size_t>(p.m) * p.n, 0.0);
    p.rowType.assign(p.m, 3);
    p.rowLower.assign(p.m, 0.0);
    p.rowUpper.assign(p.m, 0.0);
    const double cx = 0.05, cy = -0.03, radius = 5.0;
    std::vector<double> d(points);
    double z = 0.0;
    for (int i = 0; i < points; ++i) {
        const double phi = angle(rng);
        const double x = (radius + noise(rng)) * std::cos(phi), y = (radius + noise(rng)) * std::sin(phi);
        const double dx = x - cx, dy = y - cy;
        d[i] = std::hypot(dx, dy);
        z = std::max(z, d[i]);
        double* a = p.a.data() + static_cast<size_t>(i) * 3;
        a[0] = -1.0;
        a[1] = -dx / d[i];
        a[2] = -dy / d[i];
    }
    for (int i = 0; i < points; ++i)
        p.rowUpper[i] = z - d[i];
    p.columnType = {2, 1, 1};
    p.columnLower = {-z, 0.0, 0.0};
    p.columnUpper = {0.0, 0.0, 0.0};
    p.cost = {1.0, 0.0, 0.0};
    return p;
}

struct Run {
    double micros = 0.0;
    long long iterations = 0;
    double objective = 0.0;
    int failures = 0;
    std::uint64_t fingerprint = 1469598103934665603ULL;   // FNV-1a over the points, objectives and basis changes
};

void Fold(std::uint64_t& hash, const void* data, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ULL;
}

Run SolveOurs(const Problem& p)
{
    const auto start = Clock::now();
    CORVASimplexSolver solver;
    lp_samples::Load(solver, p);
    std::vector<double> x;
    Run run;
    if (solver.Solve(x, run.objective) != CORVASimplexSolver::kSolveOk)
        run.failures = 1;
    run.micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    run.iterations = solver.basisChanges;
    Fold(run.fingerprint, x.data(), x.size() * sizeof(double));
    Fold(run.fingerprint, &run.objective, sizeof run.objective);
    Fold(run.fingerprint, &run.iterations, sizeof run.iterations);
    return run;
}

#ifdef ORVENA_HAVE_GLPK
int GlpkType(int type)
{
    switch (type) {
    case 2:
        return GLP_LO;
    case 3:
        return GLP_UP;
    case 4:
        return GLP_DB;
    case 5:
        return GLP_FX;
    default:
        return GLP_FR;
    }
}

Run SolveGlpk(const Problem& p)
{
    const auto start = Clock::now();
    glp_prob* lp = glp_create_prob();
    glp_set_obj_dir(lp, p.maximise ? GLP_MAX : GLP_MIN);
    glp_add_rows(lp, p.m);
    glp_add_cols(lp, p.n);
    for (int i = 0; i < p.m; ++i) {
        const int t = p.rowType[i];
        glp_set_row_bnds(lp, i + 1, GlpkType(t), p.rowLower[i], t == 5 ? p.rowLower[i] : p.rowUpper[i]);
    }
    for (int j = 0; j < p.n; ++j) {
        const int t = p.columnType[j];
        glp_set_col_bnds(lp, j + 1, GlpkType(t), p.columnLower[j], t == 5 ? p.columnLower[j] : p.columnUpper[j]);
        glp_set_obj_coef(lp, j + 1, p.cost[j]);
    }
    std::vector<int> ia(1), ja(1);
    std::vector<double> ar(1);
    for (int i = 0; i < p.m; ++i) {
        for (int j = 0; j < p.n; ++j) {
            const double v = p.a[static_cast<size_t>(i) * p.n + j];
            if (v == 0.0)
                continue;
            ia.push_back(i + 1);
            ja.push_back(j + 1);
            ar.push_back(v);
        }
    }
    glp_load_matrix(lp, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    parm.meth = GLP_PRIMAL;
    parm.pricing = GLP_PT_PSE;
    parm.r_test = GLP_RT_HAR;
    parm.presolve = GLP_OFF;
    Run run;
    if (glp_simplex(lp, &parm) != 0 || glp_get_status(lp) != GLP_OPT)
        run.failures = 1;
    run.objective = glp_get_obj_val(lp);
    run.iterations = glp_get_it_cnt(lp);
    glp_delete_prob(lp);
    run.micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return run;
}
#endif

struct Totals {
    Run ours, peer;
    double worstObjectiveGap = 0.0;
};

Totals RunFamily(const std::vector<Problem>& problems, int repeats)
{
    Totals totals;
    for (int r = 0; r < repeats; ++r) {
        for (const Problem& p : problems) {
            const Run ours = SolveOurs(p);
            totals.ours.micros += ours.micros;
            totals.ours.iterations += ours.iterations;
            totals.ours.failures += ours.failures;
            if (r == 0)
                Fold(totals.ours.fingerprint, &ours.fingerprint, sizeof ours.fingerprint);
#ifdef ORVENA_HAVE_GLPK
            const Run peer = SolveGlpk(p);
            totals.peer.micros += peer.micros;
            totals.peer.iterations += peer.iterations;
            totals.peer.failures += peer.failures;
            totals.worstObjectiveGap = std::max(totals.worstObjectiveGap, std::fabs(ours.objective - peer.objective) /
                                                                              (1.0 + std::fabs(peer.objective)));
#endif
        }
    }
    const double count = static_cast<double>(problems.size()) * repeats;
    for (Run* run : {&totals.ours, &totals.peer}) {
        run->micros /= count;
        run->iterations = static_cast<long long>(std::llround(static_cast<double>(run->iterations) / count));
    }
    return totals;
}

void Print(const char* name, const Totals& t)
{
    std::printf("%-22s ours  %6lld basis changes %10.1f us/LP  failures %d  (results %016llx)\n", name,
                t.ours.iterations, t.ours.micros, t.ours.failures, static_cast<unsigned long long>(t.ours.fingerprint));
#ifdef ORVENA_HAVE_GLPK
    std::printf("%-22s GLPK  %6lld iterations    %10.1f us/LP  failures %d  (objective gap %.1e)\n", name,
                t.peer.iterations, t.peer.micros, t.peer.failures, t.worstObjectiveGap);
#endif
}

}   // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const bool runCircle = only.empty() || only == "circle", runOuter = only.empty() || only == "outer",
               runSparse = only.empty() || only == "sparse";
    std::mt19937 rng(2024u);
    std::vector<Problem> fits, sparse, outer;
    for (int i = 0; i < 20; ++i)
        fits.push_back(CircleFitLp(rng, 1000));
    for (int i = 0; i < 6; ++i)
        sparse.push_back(lp_samples::RandomProblem(rng, 500, 500, 0.01, i % 2 == 1));
    std::mt19937 outerRng(2025u);
    for (int i = 0; i < 20; ++i)
        outer.push_back(CircumscribingLp(outerRng, 1000));
    Totals fitTotals, sparseTotals, outerTotals;
    if (runCircle)
        fitTotals = RunFamily(fits, 5);
    if (runOuter)
        outerTotals = RunFamily(outer, 5);
    if (runSparse)
        sparseTotals = RunFamily(sparse, 2);
    if (runCircle)
        Print("circle fit 2000 x 4", fitTotals);
    if (runOuter)
        Print("circumscribing 1000 x 3", outerTotals);
    if (runSparse)
        Print("sparse 500 x 500", sparseTotals);
#ifdef ORVENA_HAVE_GLPK
    auto ratio = [](const Totals& t) { return t.peer.micros > 0.0 ? t.ours.micros / t.peer.micros : 0.0; };
    std::printf(
        "ratio ours/GLPK (time per LP): circle fit %.2f (goal <= 0.5), circumscribing %.2f (goal <= 0.5), "
        "sparse %.2f (goal <= 1)\n",
        ratio(fitTotals), ratio(outerTotals), ratio(sparseTotals));
#else
    std::printf("GLPK not built in: no ratios\n");
#endif
    return 0;
}
