// LeastSquares3 against dgelss itself: the same solution, singular values,
// rank and info, bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/Lapack.h"

namespace {

struct System {
    int m = 0;
    std::vector<double> A;   // m x 3, column-major
    std::vector<double> b;   // ldb values
};

struct Solution {
    std::vector<double> b;
    double s[3] = {-7.0, -7.0, -7.0};
    int rank = -7;
    int info = -77;
};

// The workspace the tangent-plane fits give dgelss.
int FitWorkspace(int m)
{
    const int mn = std::min(m, 3);
    return 3 * mn + std::max(2 * mn, std::max(m, 3));
}

Solution Solve(const System& sys, int ldb, double rcond, int lwork, bool reference)
{
    std::vector<double> A = sys.A;
    Solution out;
    out.b = sys.b;
    out.b.resize(static_cast<size_t>(std::max(ldb, 1)), 0.0);
    std::vector<double> work(static_cast<size_t>(std::max(lwork, 1)) + 8, 0.0);
    if (reference) {
        const int three = 3, one = 1;
        int m = sys.m;
        dgelss_(&m, &three, &one, A.data(), &m, out.b.data(), &ldb, out.s, &rcond, &out.rank, work.data(), &lwork,
                &out.info);
    } else {
        out.info = orvena::lapack::LeastSquares3(sys.m, A.data(), out.b.data(), ldb, out.s, rcond, out.rank,
                                                 work.data(), lwork);
    }
    return out;
}

void ExpectSameAsDgelss(const System& sys, int ldb, double rcond, int lwork, const char* what, int draw)
{
    const Solution ref = Solve(sys, ldb, rcond, lwork, true);
    const Solution ours = Solve(sys, ldb, rcond, lwork, false);
    ASSERT_EQ(ref.info, ours.info) << what << " " << draw << " m " << sys.m;
    EXPECT_EQ(ref.rank, ours.rank) << what << " " << draw << " m " << sys.m;
    EXPECT_EQ(std::memcmp(ref.s, ours.s, sizeof ref.s), 0) << what << " " << draw << " m " << sys.m;
    ASSERT_EQ(ref.b.size(), ours.b.size());
    EXPECT_EQ(std::memcmp(ref.b.data(), ours.b.data(), ref.b.size() * sizeof(double)), 0)
        << what << " " << draw << " m " << sys.m << " x " << ours.b[0] << " " << ref.b[0];
}

// Tangent planes as the dual contouring builds them: float unit normals
// (spread, near one plane, near one direction, all equal, with a zero
// normal), right-hand sides from points near the cube, at scales that
// reach both of dgelss's scaling branches, the direct path's bounds and
// those of dnrm2's unscaled sum, for 1 to 12 planes and several
// thresholds.
TEST(LapackLeastSquaresTest, GivesTheBitsOfDgelssForTangentPlanes)
{
    std::mt19937 random(5);
    std::normal_distribution<float> gauss;
    const double scales[] = {1.0, 1e-3, 1e3, 1e-150, 1e150, 1e146, 3e146, 1e-152, 1e-155, 1e-295, 1e295, 1e-310};
    const double thresholds[] = {0.1, 1e-3, 0.0, -1.0};
    int compared = 0;
    for (int m = 1; m <= 12; ++m)
        for (int shape = 0; shape < 5; ++shape)
            for (const double scale : scales)
                for (int draw = 0; draw < 12; ++draw) {
                    System sys;
                    sys.m = m;
                    sys.A.assign(static_cast<size_t>(3 * m), 0.0);
                    sys.b.assign(static_cast<size_t>(std::max(m, 3)), 0.0);
                    float base[3] = {gauss(random), gauss(random), gauss(random)};
                    for (int r = 0; r < m; ++r) {
                        float n[3] = {gauss(random), gauss(random), gauss(random)};
                        if (shape == 1)
                            n[2] *= 1e-4f;
                        if (shape == 2 || shape == 3)
                            for (int a = 0; a < 3; ++a)
                                n[a] = base[a] + (shape == 2 ? 1e-3f * n[a] : 0.0f);
                        if (shape == 4 && r == 0)
                            n[0] = n[1] = n[2] = 0.0f;
                        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                        for (int a = 0; a < 3; ++a) {
                            const float unit = length > 0.0f ? n[a] / length : 0.0f;
                            sys.A[static_cast<size_t>(a * m + r)] = scale * unit;
                        }
                        sys.b[static_cast<size_t>(r)] = 0.05 * gauss(random);
                    }
                    const double rcond = thresholds[draw % 4];
                    ExpectSameAsDgelss(sys, std::max(m, 3), rcond, FitWorkspace(m), "planes", compared);
                    ExpectSameAsDgelss(sys, std::max(m, 3), rcond, 64, "large workspace", compared);
                    ++compared;
                }
    EXPECT_EQ(compared, 12 * 5 * 12 * 12);
}

// The right-hand side at and beyond the scaling bounds, the zero matrix,
// a zero right-hand side, and too little room (dgelss's argument errors).
TEST(LapackLeastSquaresTest, GivesTheBitsOfDgelssAtTheEdges)
{
    const double small = std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
    const double sides[] = {0.0,
                            small,
                            std::nextafter(small, 0.0),
                            1.0 / small,
                            std::nextafter(1.0 / small, 1e308),
                            -1.0,
                            std::numeric_limits<double>::denorm_min()};
    int draw = 0;
    for (const int m : {3, 4, 7}) {
        for (const double side : sides) {
            System sys;
            sys.m = m;
            sys.A.assign(static_cast<size_t>(3 * m), 0.0);
            sys.b.assign(static_cast<size_t>(m), 0.0);
            for (int r = 0; r < m; ++r) {
                sys.A[static_cast<size_t>(r % 3 * m + r)] = 1.0;
                sys.A[static_cast<size_t>((r + 1) % 3 * m + r)] = 0.25 * r;
                sys.b[static_cast<size_t>(r)] = side * (r + 1);
            }
            ExpectSameAsDgelss(sys, m, 0.1, FitWorkspace(m), "side", draw++);
        }
        System zero;
        zero.m = m;
        zero.A.assign(static_cast<size_t>(3 * m), 0.0);
        zero.b.assign(static_cast<size_t>(m), 1.0);
        ExpectSameAsDgelss(zero, m, 0.1, FitWorkspace(m), "zero matrix", draw++);
        System plain = zero;
        for (int r = 0; r < m; ++r)
            plain.A[static_cast<size_t>(r % 3 * m + r)] = 2.0;
        ExpectSameAsDgelss(plain, m, 0.1, 14, "workspace short", draw++);
        ExpectSameAsDgelss(plain, m - 1, 0.1, FitWorkspace(m), "ldb short", draw++);
    }
}

// The bidiagonal QR iteration with the right vectors on a 3 x 3 block's
// rows and the left ones on a column, against dbdsqr itself: random
// bidiagonals at several scales (a shifted and a zero-shift sweep each
// way), zeros on the diagonal and above it (splits, 2 x 2 blocks, a
// singular value 0), negative entries (the sign flips), equal values
// (the sort's ties) and graded ones.
TEST(LapackLeastSquaresTest, BidiagonalSvdGivesTheBitsOfDbdsqr)
{
    struct Bidiagonal {
        double d[3], e[2];
    };
    std::vector<Bidiagonal> cases = {
        {{1.0, 2.0, 3.0}, {0.5, 0.25}},      {{3.0, 2.0, 1.0}, {0.5, 0.25}},
        {{0.0, 2.0, 3.0}, {0.5, 0.25}},      {{1.0, 0.0, 3.0}, {0.5, 0.25}},
        {{1.0, 2.0, 0.0}, {0.5, 0.25}},      {{1.0, 2.0, 3.0}, {0.0, 0.25}},
        {{1.0, 2.0, 3.0}, {0.5, 0.0}},       {{1.0, 2.0, 3.0}, {0.0, 0.0}},
        {{-1.0, 2.0, -3.0}, {0.5, -0.25}},   {{2.0, 2.0, 2.0}, {0.0, 0.0}},
        {{1.0, 1.0, 1.0}, {1.0, 1.0}},       {{1.0, 1e-8, 1e-16}, {1e-4, 1e-12}},
        {{1e-16, 1e-8, 1.0}, {1e-12, 1e-4}}, {{1.0, 1.0, 1.0}, {1e-200, 1e200}},
        {{0.0, 0.0, 0.0}, {0.0, 0.0}},       {{1e300, 1e-300, 1.0}, {1e150, 1e-150}},
    };
    std::mt19937 random(11);
    std::normal_distribution<double> gauss;
    for (const double scale : {1.0, 1e-3, 1e3, 1e-150, 1e150})
        for (int draw = 0; draw < 40; ++draw) {
            Bidiagonal b{};
            for (double& v : b.d)
                v = scale * gauss(random);
            for (double& v : b.e)
                v = scale * gauss(random) * (draw % 4 == 0 ? 1e-6 : 1.0);
            cases.push_back(b);
        }
    for (size_t k = 0; k < cases.size(); ++k) {
        for (const int ldvt : {3, 5}) {
            double d[2][3], e[2][2], c[2][3], vt[2][15];
            for (int w = 0; w < 2; ++w) {
                std::copy(cases[k].d, cases[k].d + 3, d[w]);
                std::copy(cases[k].e, cases[k].e + 2, e[w]);
                for (int i = 0; i < 3; ++i)
                    c[w][i] = 0.1 * (i + 1) - 0.25 * static_cast<double>(k % 3);
                for (int i = 0; i < 15; ++i)
                    vt[w][i] = std::sin(1.0 + i + static_cast<double>(k));
            }
            const int three = 3, zero = 0, one = 1;
            double work[12], unused[1];
            int info = 0;
            dbdsqr_("U", &three, &three, &zero, &one, d[0], e[0], vt[0], &ldvt, unused, &one, c[0], &three, work, &info,
                    1);
            const int ours = orvena::lapack::BidiagonalSvd3(d[1], e[1], vt[1], ldvt, c[1]);
            EXPECT_EQ(info, ours) << "case " << k;
            EXPECT_EQ(std::memcmp(d[0], d[1], sizeof d[0]), 0) << "case " << k << " d " << d[0][0] << " " << d[1][0];
            EXPECT_EQ(std::memcmp(e[0], e[1], sizeof e[0]), 0) << "case " << k;
            EXPECT_EQ(std::memcmp(c[0], c[1], sizeof c[0]), 0) << "case " << k;
            EXPECT_EQ(std::memcmp(vt[0], vt[1], sizeof vt[0]), 0) << "case " << k << " ldvt " << ldvt;
        }
    }
}

// dbdsqr does not come back from an entry that is not finite: such a
// bidiagonal is refused with info 1 and its values all NaN.
TEST(LapackLeastSquaresTest, BidiagonalSvdRefusesValuesThatAreNotFinite)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (int at = 0; at < 5; ++at)
        for (const double bad : {inf, -inf, nan}) {
            double d[3] = {1.0, 2.0, 3.0}, e[2] = {0.5, 0.25}, c[3] = {1.0, 1.0, 1.0}, vt[9] = {};
            (at < 3 ? d[at] : e[at - 3]) = bad;
            EXPECT_EQ(orvena::lapack::BidiagonalSvd3(d, e, vt, 3, c), 1) << at;
            for (const double v : d)
                EXPECT_TRUE(std::isnan(v)) << at;
        }
}

}   // namespace
