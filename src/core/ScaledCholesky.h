#pragma once
// Direct solve of a sparse system whose rows, each multiplied by its own
// positive scale, form a symmetric positive definite matrix, such as the
// fairing systems of a hole patch: the square of a Laplacian with weights
// normalised per row is symmetric once each row is multiplied by its weight
// sum. The scaled matrix (its lower triangle) is factored by a supernodal
// Cholesky in approximate minimum degree order, which takes half the
// operations of a general LU, and the solution is refined against the
// unscaled matrix itself, residuals summed in extended precision, until the
// corrections reach the last bits of the double solution. Inside a parallel
// region the factorisation, the substitutions and the residuals run as
// tasks of the caller's team: independent subtrees of the elimination tree
// side by side, the dense blocks above them in pieces.

namespace orvena::core {

// Solves A x = b for `columns` right sides of n values each (stored one
// after another in b; x the same) with one factorisation, A given as
// compressed rows (0-based, ascending columns, rowStart[n] entries) and
// rowScale[i] > 0 the scale of row i. The solution is rounded to float at
// the end and depends only on the arguments (not on the number of threads).
// Returns false, x unchanged, when an argument is out of range, the scaled
// matrix is not positive definite, the refined solution's backward error
// stays above 1e-14 or a value is not finite: the caller then takes a
// pivoting solver.
bool SolveScaledCholesky(int n, const int* rowStart, const int* columnIndex, const double* value,
                         const double* rowScale, const float* b, int columns, float* x);

}   // namespace orvena::core
