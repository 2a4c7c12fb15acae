#include "core/SparseOrdering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/CMathFloatSpMatrix.h"
#include "core/CMathFloatVector.h"

namespace {

// Symmetric positive definite system of a side × side grid of points in the
// plane z = x·y/side: the 9-point coupling of each point with its square
// neighbourhood, diagonally dominant. Compressed rows and the map form.
struct GridSystem {
    int n = 0;
    std::vector<int> rowStart{0}, columnIndex;
    std::vector<double> value;
    std::vector<float> xyz;
    CMathFloatSpMatrix map{0};
    CMathFloatVector b{0};

    explicit GridSystem(int side) : n(side * side), map(side * side), b(3 * side * side)
    {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int r = x + y * side;
                xyz.insert(xyz.end(), {float(x), float(y), float(x * y) / float(side)});
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (x + dx < 0 || x + dx >= side || y + dy < 0 || y + dy >= side)
                            continue;
                        const int c = x + dx + (y + dy) * side;
                        const float v = c == r ? 8.5f : -1.0f + 0.01f * float((r + c) % 7);
                        columnIndex.push_back(c);
                        value.push_back(v);
                        map.rows[r][c] = v;
                    }
                rowStart.push_back(static_cast<int>(columnIndex.size()));
                for (int k = 0; k < 3; ++k)
                    b.data[k * n + r] = std::sin(0.1f * float(r) + float(k));
            }
    }
};

}   // namespace

TEST(SparseOrdering, NestedDissectionGivesAPermutationThatDependsOnlyOnTheInput)
{
    for (int side : {1, 3, 4, 40}) {
        GridSystem g(side);
        const std::vector<int> order = NestedDissectionOrder(g.n, g.rowStart.data(), g.columnIndex.data(),
                                                             g.xyz.data());
        ASSERT_EQ(order.size(), static_cast<size_t>(g.n));
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < g.n; ++i)
            EXPECT_EQ(sorted[i], i);
        EXPECT_EQ(order, NestedDissectionOrder(g.n, g.rowStart.data(), g.columnIndex.data(), g.xyz.data()));
    }
    // The top separator comes last and splits the grid: with it removed, no
    // unknown eliminated before the middle couples to one after it (among
    // those before the separator).
    GridSystem g(40);
    const std::vector<int> order = NestedDissectionOrder(g.n, g.rowStart.data(), g.columnIndex.data(), g.xyz.data());
    std::vector<int> position(static_cast<size_t>(g.n));
    for (int i = 0; i < g.n; ++i)
        position[order[i]] = i;
    const int firstHalf = g.n / 2 - 40;   // safely inside the first half's unknowns
    const int separator = g.n - 40;       // the last row's worth: inside the top separator
    for (int i = 0; i < firstHalf; ++i) {
        const int v = order[i];
        for (int k = g.rowStart[v]; k < g.rowStart[v + 1]; ++k) {
            const int p = position[g.columnIndex[k]];
            EXPECT_TRUE(p < g.n / 2 || p >= separator) << v << " couples to " << g.columnIndex[k];
        }
    }
    EXPECT_TRUE(NestedDissectionOrder(0, g.rowStart.data(), g.columnIndex.data(), g.xyz.data()).empty());
    // A position that is not finite gives no order.
    g.xyz[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(NestedDissectionOrder(g.n, g.rowStart.data(), g.columnIndex.data(), g.xyz.data()).empty());
}

TEST(SparseOrdering, SolveWithTheOrderMatchesTheMapMatrixSolve)
{
    // Below and above the size where the three sides are solved side by side.
    for (int side : {12, 60}) {
        GridSystem g(side);
        const std::vector<int> order = NestedDissectionOrder(g.n, g.rowStart.data(), g.columnIndex.data(),
                                                             g.xyz.data());
        CMathFloatVector expected(3 * g.n), ordered(3 * g.n), unordered(3 * g.n);
        ASSERT_EQ(expected.SolveSparseColumns(&g.map, &g.b, g.n, 3, true), 0);
        ASSERT_EQ(ordered.SolveSparseRows(g.n, g.rowStart.data(), g.columnIndex.data(), g.value.data(), order.data(),
                                          &g.b, 3, true),
                  0);
        ASSERT_EQ(unordered.SolveSparseRows(g.n, g.rowStart.data(), g.columnIndex.data(), g.value.data(), nullptr, &g.b,
                                            3, true),
                  0);
        for (int i = 0; i < 3 * g.n; ++i) {
            EXPECT_NEAR(ordered.data[i], expected.data[i], 1e-6f * (1.0f + std::fabs(expected.data[i])));
            // Without an order it is the map matrix's solve, bit for bit.
            EXPECT_EQ(unordered.data[i], expected.data[i]);
        }
    }
}

// Called by several threads of one parallel region at once, each solve
// hands its three sides to the region's team and gives the bits of a solve
// on its own.
TEST(SparseOrdering, SolvesInsideAParallelRegionMatchTheSolveOutside)
{
    GridSystem g(60);
    CMathFloatVector alone(3 * g.n);
    ASSERT_EQ(alone.SolveSparseRows(g.n, g.rowStart.data(), g.columnIndex.data(), g.value.data(), nullptr, &g.b, 3,
                                    true),
              0);
    constexpr int kSolves = 6;
    std::vector<CMathFloatVector> inside;
    inside.reserve(kSolves);
    for (int k = 0; k < kSolves; ++k)
        inside.emplace_back(3 * g.n);
    int results[kSolves];
#pragma omp parallel for schedule(dynamic, 1) num_threads(4)
    for (int k = 0; k < kSolves; ++k)
        results[k] = inside[static_cast<size_t>(k)].SolveSparseRows(g.n, g.rowStart.data(), g.columnIndex.data(),
                                                                    g.value.data(), nullptr, &g.b, 3, true);
    for (int k = 0; k < kSolves; ++k) {
        ASSERT_EQ(results[k], 0) << k;
        for (int i = 0; i < 3 * g.n; ++i)
            ASSERT_EQ(inside[static_cast<size_t>(k)].data[i], alone.data[i]) << "solve " << k << ", element " << i;
    }
}

TEST(SparseOrdering, SolveRejectsMissingOrShortArguments)
{
    GridSystem g(5);
    CMathFloatVector x(3 * g.n), shortB(g.n);
    x.data[0] = 7.0f;
    EXPECT_EQ(x.SolveSparseRows(g.n, nullptr, g.columnIndex.data(), g.value.data(), nullptr, &g.b, 3, true), -1);
    EXPECT_EQ(x.SolveSparseRows(g.n, g.rowStart.data(), g.columnIndex.data(), g.value.data(), nullptr, &shortB, 3,
                                true),
              -1);
    EXPECT_EQ(x.SolveSparseRows(0, g.rowStart.data(), g.columnIndex.data(), g.value.data(), nullptr, &g.b, 3, true),
              -1);
    EXPECT_EQ(x.data[0], 7.0f);
}
