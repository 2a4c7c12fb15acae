#include "core/SparseRefinement.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using orvena::core::SparseResidual;

// A banded system of n rows (entries at -7, -1, 0, 1 and 7 off the
// diagonal where they fall inside) with uneven values, and `columns` sides
// of b and x.
struct Banded {
    int n = 0;
    int columns = 1;
    std::vector<int> rowStart, columnIndex;
    std::vector<double> value, b, x;
};

Banded MakeBanded(int n, int columns)
{
    Banded s;
    s.n = n;
    s.columns = columns;
    s.rowStart.push_back(0);
    for (int i = 0; i < n; ++i) {
        for (int offset : {-7, -1, 0, 1, 7}) {
            const int j = i + offset;
            if (j < 0 || j >= n)
                continue;
            s.columnIndex.push_back(j);
            s.value.push_back(offset == 0 ? 4.0 + std::sin(0.3 * i) : -0.5 - 0.25 * std::cos(0.7 * i + j));
        }
        s.rowStart.push_back(static_cast<int>(s.columnIndex.size()));
    }
    for (int k = 0; k < n * columns; ++k) {
        s.b.push_back(std::sin(0.11 * k) * 3.0);
        s.x.push_back(std::cos(0.05 * k) + 1e-9 * k);
    }
    return s;
}

// The residual of every row in extended precision and the largest
// componentwise backward error, as the refinement reads them.
TEST(SparseRefinement, ResidualAndBackwardErrorOfEveryRow)
{
    const Banded s = MakeBanded(40, 2);
    std::vector<double> r(s.b.size(), 99.0);
    const double worst = SparseResidual(s.n, s.rowStart.data(), s.columnIndex.data(), s.value.data(), s.b.data(),
                                        s.x.data(), s.columns, r.data());
    double expectedWorst = 0.0;
    for (int c = 0; c < s.columns; ++c)
        for (int i = 0; i < s.n; ++i) {
            const size_t row = static_cast<size_t>(c * s.n + i);
            long double sum = s.b[row];
            double size = std::fabs(s.b[row]);
            for (int p = s.rowStart[static_cast<size_t>(i)]; p < s.rowStart[static_cast<size_t>(i) + 1]; ++p) {
                const long double term = static_cast<long double>(s.value[static_cast<size_t>(p)]) *
                                         s.x[static_cast<size_t>(c * s.n + s.columnIndex[static_cast<size_t>(p)])];
                sum -= term;
                size += std::fabs(static_cast<double>(term));
            }
            EXPECT_EQ(static_cast<double>(sum), r[row]) << "side " << c << " row " << i;
            expectedWorst = std::max(expectedWorst, std::fabs(static_cast<double>(sum)) / size);
        }
    EXPECT_EQ(expectedWorst, worst);
    EXPECT_GT(worst, 0.0);
}

// Large systems take their residual in blocks as tasks inside a parallel
// region: the same residuals and the same largest error as on one thread.
TEST(SparseRefinement, ResidualInTasksMatchesOneThread)
{
    struct Case {
        std::string name;
        int n;
        int columns;
    };
    const Case cases[] = {
        {"a last block of one row", 20481, 1},
        {"three sides", 17000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Banded s = MakeBanded(c.n, c.columns);
        std::vector<double> alone(s.b.size()), inTasks(s.b.size());
        const double worstAlone = SparseResidual(s.n, s.rowStart.data(), s.columnIndex.data(), s.value.data(),
                                                 s.b.data(), s.x.data(), s.columns, alone.data());
        double worstInTasks = -1.0;
#pragma omp parallel num_threads(4)
#pragma omp single
        worstInTasks = SparseResidual(s.n, s.rowStart.data(), s.columnIndex.data(), s.value.data(), s.b.data(),
                                      s.x.data(), s.columns, inTasks.data());
        EXPECT_GT(worstAlone, 0.0);
        EXPECT_EQ(worstAlone, worstInTasks);
        EXPECT_EQ(0, std::memcmp(alone.data(), inTasks.data(), alone.size() * sizeof(double)));
    }
}

// A row that is not a number counts as an infinite backward error, on one
// thread and in tasks.
TEST(SparseRefinement, NotANumberIsAnInfiniteError)
{
    Banded s = MakeBanded(20000, 1);
    s.x[12345] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> r(s.b.size());
    EXPECT_EQ(std::numeric_limits<double>::infinity(),
              SparseResidual(s.n, s.rowStart.data(), s.columnIndex.data(), s.value.data(), s.b.data(), s.x.data(), 1,
                             r.data()));
    double inTasks = 0.0;
#pragma omp parallel num_threads(4)
#pragma omp single
    inTasks = SparseResidual(s.n, s.rowStart.data(), s.columnIndex.data(), s.value.data(), s.b.data(), s.x.data(), 1,
                             r.data());
    EXPECT_EQ(std::numeric_limits<double>::infinity(), inTasks);
}

}   // namespace
