#include "core/ScaledCholesky.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/SmallSparseLU.h"
#include "support/CompressedRows.h"

namespace {

using orvena::core::SolveScaledCholesky;
using orvena::core::SolveSmallSparse;
using orvena::test::CompressRows;

struct System {
    int n = 0;
    int sides = 1;
    std::vector<std::map<int, double>> rows;
    std::vector<double> scale;
    std::vector<float> b;   // `sides` right sides one after another
};

// A fairing system: the square of the Laplacian of a side × side grid (with
// diagonals, as a triangulated patch) whose edge weights are symmetric but
// uneven and whose rows are normalised by their weight sums; the ring of
// grid points around it is fixed. Row i's weight sum is its scale.
System FairingGrid(int side, int sides)
{
    const int full = side + 2;   // with the fixed ring
    auto inside = [&](int x, int y) { return x >= 1 && x <= side && y >= 1 && y <= side; };
    auto unknown = [&](int x, int y) { return (x - 1) + (y - 1) * side; };
    auto weight = [](int a, int b) {
        const int lo = std::min(a, b), hi = std::max(a, b);
        return 1.0 + 0.45 * std::sin(0.37 * lo + 0.91 * hi);
    };
    const int dx[6] = {1, -1, 0, 0, 1, -1}, dy[6] = {0, 0, 1, -1, 1, -1};
    // Rows of the normalised Laplacian L = I - D⁻¹ W of every grid point
    // (fixed ones too), over grid points.
    std::vector<std::map<int, double>> laplace(static_cast<size_t>(full * full));
    std::vector<double> total(laplace.size(), 0.0);
    for (int y = 0; y < full; ++y)
        for (int x = 0; x < full; ++x) {
            const int p = x + y * full;
            for (int k = 0; k < 6; ++k) {
                const int u = x + dx[k], v = y + dy[k];
                if (u < 0 || u >= full || v < 0 || v >= full)
                    continue;
                total[static_cast<size_t>(p)] += weight(p, u + v * full);
            }
            laplace[static_cast<size_t>(p)][p] = 1.0;
            for (int k = 0; k < 6; ++k) {
                const int u = x + dx[k], v = y + dy[k];
                if (u < 0 || u >= full || v < 0 || v >= full)
                    continue;
                laplace[static_cast<size_t>(p)][u + v * full] -= weight(p, u + v * full) /
                                                                 total[static_cast<size_t>(p)];
            }
        }
    System s;
    s.n = side * side;
    s.sides = sides;
    s.rows.assign(static_cast<size_t>(s.n), {});
    s.scale.assign(static_cast<size_t>(s.n), 0.0);
    s.b.assign(static_cast<size_t>(s.n * sides), 0.0f);
    for (int y = 1; y <= side; ++y)
        for (int x = 1; x <= side; ++x) {
            const int p = x + y * full;
            const int r = unknown(x, y);
            s.scale[static_cast<size_t>(r)] = total[static_cast<size_t>(p)];
            std::vector<double> rhs(static_cast<size_t>(sides), 0.0);
            for (const auto& [t, a] : laplace[static_cast<size_t>(p)])
                for (const auto& [q, c] : laplace[static_cast<size_t>(t)]) {
                    const int qx = q % full, qy = q / full;
                    if (inside(qx, qy)) {
                        s.rows[static_cast<size_t>(r)][unknown(qx, qy)] += a * c;
                        continue;
                    }
                    // A fixed point: its position goes to the right sides.
                    for (int k = 0; k < sides; ++k)
                        rhs[static_cast<size_t>(k)] -= a * c * (k == 0 ? qx : k == 1 ? qy : 0.1 * qx * qy);
                }
            for (int k = 0; k < sides; ++k)
                s.b[static_cast<size_t>(k * s.n + r)] = static_cast<float>(rhs[static_cast<size_t>(k)]);
        }
    return s;
}

std::vector<float> Solve(const System& s, bool& solved, float fill = 42.0f)
{
    std::vector<int> rowStart, columnIndex;
    std::vector<double> value;
    CompressRows(s.rows, rowStart, columnIndex, value);
    std::vector<float> x(s.b.size(), fill);
    solved = SolveScaledCholesky(s.n, rowStart.data(), columnIndex.data(), value.data(), s.scale.data(), s.b.data(),
                                 s.sides, x.data());
    return x;
}

}   // namespace

// Fairing systems: the solver takes them, and every value is the float
// nearest the exact solution, as the small systems' refined LU gives it
// (within one unit of the last place where the exact value lies near the
// middle between two floats).
TEST(ScaledCholesky, SolvesFairingSystemsToSinglePrecision)
{
    struct Case {
        std::string name;
        System system;
    };
    const Case cases[] = {
        {"one unknown", FairingGrid(1, 1)},
        {"grid 9 x 9, one side", FairingGrid(9, 1)},
        {"grid 40 x 40, three sides", FairingGrid(40, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const System& s = c.system;
        bool solved = false;
        const std::vector<float> x = Solve(s, solved);
        ASSERT_TRUE(solved);
        std::vector<int> rowStart, columnIndex;
        std::vector<double> value;
        CompressRows(s.rows, rowStart, columnIndex, value);
        std::vector<float> reference(s.b.size());
        ASSERT_TRUE(SolveSmallSparse(s.n, rowStart.data(), columnIndex.data(), value.data(), s.b.data(), s.sides,
                                     reference.data()));
        int different = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const float r = reference[i];
            EXPECT_LE(std::fabs(x[i] - r), std::fabs(std::nextafter(r, 2.0f * r + 1.0f) - r))
                << "value " << i << ": " << x[i] << " against " << r;
            different += x[i] != r ? 1 : 0;
        }
        EXPECT_LE(different, static_cast<int>(x.size()) / 100 + 1);
    }
}

// The same bits on one thread and on many, called alone or as a task of a
// parallel region (where the factorisation, the substitutions and, from
// 16,384 unknowns, the residuals run as tasks of the team).
TEST(ScaledCholesky, SameResultOnAnyNumberOfThreads)
{
    for (int side : {70, 130}) {
        SCOPED_TRACE("grid " + std::to_string(side));
        const System s = FairingGrid(side, 3);
        const int saved = omp_get_max_threads();
        omp_set_num_threads(1);
        bool solved = false;
        const std::vector<float> one = Solve(s, solved);
        ASSERT_TRUE(solved);
        omp_set_num_threads(8);
        const std::vector<float> many = Solve(s, solved);
        ASSERT_TRUE(solved);
        std::vector<float> inRegion;
        bool solvedInRegion = false;
#pragma omp parallel num_threads(4)
#pragma omp single
        inRegion = Solve(s, solvedInRegion);
        omp_set_num_threads(saved);
        ASSERT_TRUE(solvedInRegion);
        EXPECT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(one.data(), inRegion.data(), one.size() * sizeof(float)));
    }
}

// What it must hand back to the general solver: false, the result untouched.
TEST(ScaledCholesky, RefusesWhatItCannotFactor)
{
    struct Case {
        std::string name;
        std::function<void(System&)> spoil;
    };
    const Case cases[] = {
        {"negated (not positive definite)",
         [](System& s) {
             for (auto& row : s.rows)
                 for (auto& entry : row)
                     entry.second = -entry.second;
         }},
        {"row repeated (singular)", [](System& s) { s.rows[5] = s.rows[4]; }},
        {"zero scale", [](System& s) { s.scale[3] = 0.0; }},
        {"negative scale", [](System& s) { s.scale[3] = -1.0; }},
        {"NaN scale", [](System& s) { s.scale[3] = std::numeric_limits<double>::quiet_NaN(); }},
        {"column beyond the system", [](System& s) { s.rows[2][s.n] = 1.0; }},
        {"negative column", [](System& s) { s.rows[2][-1] = 1.0; }},
        {"NaN entry", [](System& s) { s.rows[3][3] = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite right side", [](System& s) { s.b[0] = std::numeric_limits<float>::infinity(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System s = FairingGrid(8, 2);
        c.spoil(s);
        bool solved = true;
        const std::vector<float> x = Solve(s, solved, 7.0f);
        EXPECT_FALSE(solved);
        for (float v : x)
            ASSERT_EQ(7.0f, v);
    }
    // Arguments out of range.
    const System s = FairingGrid(4, 1);
    std::vector<int> rowStart, columnIndex;
    std::vector<double> value;
    CompressRows(s.rows, rowStart, columnIndex, value);
    std::vector<float> x(s.b.size(), 7.0f);
    EXPECT_FALSE(SolveScaledCholesky(0, rowStart.data(), columnIndex.data(), value.data(), s.scale.data(), s.b.data(),
                                     1, x.data()));
    EXPECT_FALSE(
        SolveScaledCholesky(s.n, rowStart.data(), columnIndex.data(), value.data(), nullptr, s.b.data(), 1, x.data()));
    EXPECT_FALSE(SolveScaledCholesky(s.n, rowStart.data(), columnIndex.data(), value.data(), s.scale.data(), s.b.data(),
                                     0, x.data()));
    std::swap(columnIndex[0], columnIndex[1]);   // columns out of order
    EXPECT_FALSE(SolveScaledCholesky(s.n, rowStart.data(), columnIndex.data(), value.data(), s.scale.data(), s.b.data(),
                                     1, x.data()));
    for (float v : x)
        EXPECT_EQ(7.0f, v);
}
