// The dense tableau simplex CSimplex on one linearised step of the smallest
// enclosing circle, as the bounding circle builds it: 1,000 points in their
// plane (an ellipse of 8 x 5 mm with noise), the centre estimate at their
// mean, a 1,001 x 4 tableau (2 free centre changes, the radius, one >= row
// per point: d^2 + (cx - u) dx + (cy - v) dy - d r <= 0, maximise -r).
// The peer is GLPK's primal simplex (glp_simplex, default settings, no
// output) on the same program in double precision, timed from loading the
// rows to the solution, as our time runs from filling the tableau to the
// solution. Best and median of 9 batches of 50 solves each.
// Arguments: none. Goal: our median / GLPK's median <= 1 (printed last).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "fitting/CSimplex.h"

#ifdef ORVENA_HAVE_GLPK
#include <glpk.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kPoints = 1000;
constexpr int kBatches = 9;
constexpr int kSolvesPerBatch = 50;

struct Step {
    std::vector<float> u, v, d;
    float cx = 0.0f, cy = 0.0f;
};

Step MakeStep()
{
    std::mt19937 random(20261231u);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), noise(-0.05f, 0.05f), spread(0.0f, 1.0f);
    Step s;
    for (int i = 0; i < kPoints; ++i) {
        const float a = angle(random), f = std::sqrt(spread(random));
        s.u.push_back(3.0f + 8.0f * f * std::cos(a) + noise(random));
        s.v.push_back(-2.0f + 5.0f * f * std::sin(a) + noise(random));
    }
    for (int i = 0; i < kPoints; ++i) {
        s.cx += s.u[static_cast<size_t>(i)];
        s.cy += s.v[static_cast<size_t>(i)];
    }
    s.cx /= static_cast<float>(kPoints);
    s.cy /= static_cast<float>(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const float du = s.u[static_cast<size_t>(i)] - s.cx, dv = s.v[static_cast<size_t>(i)] - s.cy;
        s.d.push_back(std::sqrt(du * du + dv * dv));
    }
    return s;
}

void FillTableau(const Step& s, CMathFloatMatrix& t)
{
    const int r = t.rows;
    t.data[0] = 0.0f;
    t.data[r] = 0.0f;
    t.data[2 * r] = 0.0f;
    t.data[3 * r] = -1.0f;
    for (int i = 0; i < kPoints; ++i) {
        const size_t p = static_cast<size_t>(i);
        const float d = s.d[p];
        t.data[i + 1] = d * d;
        t.data[i + 1 + r] = s.cx - s.u[p];
        t.data[i + 1 + 2 * r] = s.cy - s.v[p];
        t.data[i + 1 + 3 * r] = -d;
    }
}

struct Result {
    double best = 0.0, median = 0.0;
    int status = 0;
    double dx = 0.0, dy = 0.0, r = 0.0;
};

template <class Solve>
Result Time(Solve solve)
{
    std::vector<double> times;
    Result result;
    for (int b = 0; b < kBatches; ++b) {
        const auto start = Clock::now();
        for (int k = 0; k < kSolvesPerBatch; ++k)
            solve(result);
        times.push_back(Seconds(start) / kSolvesPerBatch);
    }
    std::sort(times.begin(), times.end());
    result.best = times.front();
    result.median = times[times.size() / 2];
    return result;
}

Result RunOurs(const Step& s)
{
    CSimplex simplex;
    CMathFloatMatrix t(kPoints + 1, 4);
    CMathFloatVector x(3);
    return Time([&](Result& r) {
        FillTableau(s, t);
        float objective = 0.0f;
        r.status = simplex.Solve(t, 2, 0, kPoints, 0, x, objective);
        r.dx = x.data[0];
        r.dy = x.data[1];
        r.r = x.data[2];
    });
}

#ifdef ORVENA_HAVE_GLPK
Result RunGlpk(const Step& s)
{
    std::vector<int> ia(1), ja(1);
    std::vector<double> ar(1);
    return Time([&](Result& r) {
        glp_prob* lp = glp_create_prob();
        glp_set_obj_dir(lp, GLP_MIN);
        glp_add_cols(lp, 3);
        glp_set_col_bnds(lp, 1, GLP_FR, 0.0, 0.0);
        glp_set_col_bnds(lp, 2, GLP_FR, 0.0, 0.0);
        glp_set_col_bnds(lp, 3, GLP_LO, 0.0, 0.0);
        glp_set_obj_coef(lp, 3, 1.0);
        glp_add_rows(lp, kPoints);
        ia.resize(1);
        ja.resize(1);
        ar.resize(1);
        for (int i = 0; i < kPoints; ++i) {
            const size_t p = static_cast<size_t>(i);
            const double d = s.d[p];
            glp_set_row_bnds(lp, i + 1, GLP_UP, 0.0, -d * d);
            const double coef[3] = {static_cast<double>(s.cx - s.u[p]), static_cast<double>(s.cy - s.v[p]), -d};
            for (int k = 0; k < 3; ++k) {
                ia.push_back(i + 1);
                ja.push_back(k + 1);
                ar.push_back(coef[k]);
            }
        }
        glp_load_matrix(lp, 3 * kPoints, ia.data(), ja.data(), ar.data());
        glp_smcp parm;
        glp_init_smcp(&parm);
        parm.msg_lev = GLP_MSG_OFF;
        const int rc = glp_simplex(lp, &parm);
        r.status = rc == 0 && glp_get_status(lp) == GLP_OPT ? 0 : -1;
        r.dx = glp_get_col_prim(lp, 1);
        r.dy = glp_get_col_prim(lp, 2);
        r.r = glp_get_col_prim(lp, 3);
        glp_delete_prob(lp);
    });
}
#endif

}   // namespace

int main()
{
    const Step s = MakeStep();
    std::printf("enclosing-circle step: %d points, tableau %d x 4, start centre (%.4f, %.4f)\n", kPoints, kPoints + 1,
                static_cast<double>(s.cx), static_cast<double>(s.cy));
    const Result ours = RunOurs(s);
    std::printf("CSimplex:    best %.1f us, median %.1f us, status %d, step (%.5f, %.5f), r %.5f\n", ours.best * 1e6,
                ours.median * 1e6, ours.status, ours.dx, ours.dy, ours.r);
#ifdef ORVENA_HAVE_GLPK
    const Result peer = RunGlpk(s);
    std::printf("glp_simplex: best %.1f us, median %.1f us, status %d, step (%.5f, %.5f), r %.5f\n", peer.best * 1e6,
                peer.median * 1e6, peer.status, peer.dx, peer.dy, peer.r);
    std::printf("largest difference of the solutions: %.2e\n",
                std::max({std::fabs(ours.dx - peer.dx), std::fabs(ours.dy - peer.dy), std::fabs(ours.r - peer.r)}));
    std::printf("ratio our median time / GLPK's (goal <= 1): %.2f\n", ours.median / peer.median);
#else
    std::printf("GLPK not found: no peer run\n");
#endif
    return 0;
}
