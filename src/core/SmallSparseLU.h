#pragma once
// Direct solve of a small sparse system with a symmetric (or nearly
// symmetric) pattern and a strong diagonal, such as the fairing systems of a
// hole patch: approximate minimum degree order of A + Aᵀ, LU factors with
// diagonal pivots in that order (row by row along the elimination tree, L by
// columns and U by rows on one shared pattern), and refinement steps with
// residuals summed in extended precision until the corrections reach the
// last bits of the double solution.
//
// For systems of a few thousand unknowns this is several times cheaper than a
// general sparse LU with its frontal matrices, and the refined solution lies
// far closer to the exact one than a float's spacing.

namespace orvena::core {

struct SmallSparseFigures {
    // Entries of L and U together, diagonal included, and the
    // factorisation's floating-point operations.
    double factorEntries = 0.0;
    double flops = 0.0;
};

// Solves A x = b for `columns` right sides of n values each (stored one
// after another in b; x the same) with one factorisation of the n × n matrix
// A in compressed rows (0-based, rowStart[n] entries, columns in range).
// The solution is rounded to float at the end. Returns false, x unchanged,
// when the order fails, a diagonal pivot is not finite or below 1e-10 of the
// largest entry of its row and column in A, the refined solution's backward
// error stays above 1e-14 or a value is not finite: the caller then takes a
// pivoting solver.
bool SolveSmallSparse(int n, const int* rowStart, const int* columnIndex, const double* value, const float* b,
                      int columns, float* x, SmallSparseFigures* figures = nullptr);

}   // namespace orvena::core
