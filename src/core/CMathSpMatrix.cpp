/*
 * Stores a matrix as its diagonals only and builds products, conversions and a conjugate gradient
 * solve on that storage. The four sizes fix both the array length and the position of each
 * element, so code that changes one of them must replace `data` in the same step, as Reshape and
 * the assignments do. Products first copy an operand that is the target, then reshape the target
 * and hand the arithmetic to the band helpers. Both solve calls end in RunCG, which iterates on
 * working vectors and touches x only when the outcome is known.
 */
#include "core/CMathSpMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/BandMatrixOps.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"

namespace {

size_t BandSize(int rows, int subdiagonals, int superdiagonals)
{
    return orvena::band::StorageSize(rows, subdiagonals, superdiagonals);
}

// Zeroing matters because storage places outside the matrix columns are expected to read as 0. A
// count of 0 gives null, which delete[] accepts.
double* AllocateZeros(size_t count) { return count > 0 ? new double[count]() : nullptr; }

inline size_t At(const CMathSpMatrix& S, int i, int j) { return orvena::band::At(S, i, j); }

// Gives `target` the four sizes (zeroed storage) unless it has them already.
void Reshape(CMathSpMatrix& target, int rows, int columns, int subdiagonals, int superdiagonals)
{
    // Equal sizes keep the array together with its old values, so zeros can be counted on only
    // after a real change of shape.
    if (target.rows == rows && target.columns == columns && target.subdiagonals == subdiagonals &&
        target.superdiagonals == superdiagonals)
        return;
    delete[] target.data;
    target.rows = rows;
    target.columns = columns;
    target.subdiagonals = subdiagonals;
    target.superdiagonals = superdiagonals;
    target.data = AllocateZeros(BandSize(rows, subdiagonals, superdiagonals));
}

bool AllFinite(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

}   // namespace

CMathSpMatrix::CMathSpMatrix(int r, int c, int sub, int super)
    : data(nullptr),
      rows(std::max(r, 0)),
      columns(std::max(c, 0)),
      superdiagonals(std::max(super, 0)),
      subdiagonals(std::max(sub, 0))
{
    data = AllocateZeros(BandSize(rows, subdiagonals, superdiagonals));
}

// The initialisers read the sizes from S because `data` is declared first and so is set before
// this object's own sizes.
CMathSpMatrix::CMathSpMatrix(const CMathSpMatrix& S)
    : data(AllocateZeros(BandSize(S.rows, S.subdiagonals, S.superdiagonals))),
      rows(S.rows),
      columns(S.columns),
      superdiagonals(S.superdiagonals),
      subdiagonals(S.subdiagonals)
{
    if (data)
        std::copy(S.data, S.data + BandSize(rows, subdiagonals, superdiagonals), data);
}

CMathSpMatrix::CMathSpMatrix(CMathSpMatrix&& S) noexcept
    : data(std::exchange(S.data, nullptr)),
      rows(std::exchange(S.rows, 0)),
      columns(std::exchange(S.columns, 0)),
      superdiagonals(std::exchange(S.superdiagonals, 0)),
      subdiagonals(std::exchange(S.subdiagonals, 0))
{
}

CMathSpMatrix& CMathSpMatrix::operator=(const CMathSpMatrix& S)
{
    if (this != &S) {
        // The copy is complete before this matrix gives up its array, so a failed allocation
        // leaves it unchanged.
        CMathSpMatrix copy(S);
        *this = std::move(copy);
    }
    return *this;
}

CMathSpMatrix& CMathSpMatrix::operator=(CMathSpMatrix&& S) noexcept
{
    if (this != &S) {
        delete[] data;
        data = std::exchange(S.data, nullptr);
        rows = std::exchange(S.rows, 0);
        columns = std::exchange(S.columns, 0);
        superdiagonals = std::exchange(S.superdiagonals, 0);
        subdiagonals = std::exchange(S.subdiagonals, 0);
    }
    return *this;
}

CMathSpMatrix::~CMathSpMatrix() { delete[] data; }

void CMathSpMatrix::GetSize(int& r, int& c, int& sub, int& super) const
{
    r = rows;
    c = columns;
    sub = subdiagonals;
    super = superdiagonals;
}

double CMathSpMatrix::GetElement(int i, int j) const
{
    // With 1 subdiagonal and 2 superdiagonals, row 3 holds columns 2 to 5. Testing before At keeps
    // an index outside the band from landing on another element's place.
    if (i < 0 || i >= rows || j < 0 || j >= columns || j < i - subdiagonals || j > i + superdiagonals)
        return 0.0;
    return data[At(*this, i, j)];
}

void CMathSpMatrix::Multiply(const CMathSpMatrix* S, const CMathSpMatrix* S2)
{
    // An operand that is this matrix is read from a copy, because the result
    // may be reallocated or overwritten while it is still needed.
    std::vector<CMathSpMatrix> saved;
    saved.reserve(2);
    if (S == this || S2 == this) {
        saved.emplace_back(*this);
        if (S == this)
            S = &saved.back();
        if (S2 == this)
            S2 = &saved.back();
    }

    // Element (i, j) gets terms through some k that lies in both bands, so the widths add up: 1
    // and 2 subdiagonals give 3.
    Reshape(*this, S->rows, S2->columns, S->subdiagonals + S2->subdiagonals, S->superdiagonals + S2->superdiagonals);
    orvena::band::Product(*S, *S2, *this);
}

void CMathSpMatrix::MultiplyTransposed(const CMathSpMatrix* S, const CMathSpMatrix* S2)
{
    std::vector<CMathSpMatrix> saved;
    saved.reserve(2);
    if (S == this || S2 == this) {
        saved.emplace_back(*this);
        if (S == this)
            S = &saved.back();
        if (S2 == this)
            S2 = &saved.back();
    }

    // Transposing S swaps its two widths. With 1 subdiagonal and no superdiagonals in both
    // operands the result has 0 + 1 subdiagonals and 1 + 0 superdiagonals.
    Reshape(*this, S->columns, S2->columns, S->superdiagonals + S2->subdiagonals, S->subdiagonals + S2->superdiagonals);
    orvena::band::TransposedProduct(*S, *S2, *this);
}

int CMathSpMatrix::ToBandStorage(CMathMatrix* M) const { return orvena::band::CopyToLapackStorage(*this, *M) ? 0 : 1; }

int CMathSpMatrix::ToBandStorageFloat(CMathFloatMatrix* M) const
{
    return orvena::band::CopyToLapackStorage(*this, *M) ? 0 : 1;
}

void CMathSpMatrix::Expand(CMathMatrix* M) const
{
    // A target smaller or larger than this matrix is filled only over the common part; its other
    // elements keep their values.
    const int r = std::min(rows, M->rows);
    const int c = std::min(columns, M->columns);
    const size_t ld = static_cast<size_t>(M->rows);
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < r; ++i)
            M->data[i + j * ld] = GetElement(i, j);
}

int CMathSpMatrix::SolveCG(const CMathVector* b, CMathVector* x) const { return RunCG(b, x, 0.0, false); }

int CMathSpMatrix::SolveCGTolerance(const CMathVector* b, CMathVector* x, double tolerance) const
{
    return RunCG(b, x, tolerance, true);
}

int CMathSpMatrix::RunCG(const CMathVector* b, CMathVector* x, double tolerance, bool useTolerance) const
{
    // Elements of x past n are left alone on success, but each return of -1 clears the whole of x.
    const int n = rows;
    if (b->length < n || x->length < n) {
        std::fill(x->data, x->data + x->length, 0.0);
        return -1;
    }
    // The system is taken as symmetric with `subdiagonals` on both sides;
    // superdiagonals beyond those stored are never read.
    const int a = subdiagonals;
    // With 3 subdiagonals and 1 superdiagonal only 1 diagonal above the main one is read, because
    // At has no place for the others.
    const int above = std::min(a, superdiagonals);
    auto multiply = [&](const std::vector<double>& p, std::vector<double>& q) {
        for (int k = 0; k < n; ++k) {
            const int jEnd = std::min(n - 1, k + above);
            double sum = 0.0;
            for (int j = std::max(0, k - a); j <= jEnd; ++j)
                sum += data[At(*this, k, j)] * p[j];
            q[k] = sum;
        }
    };
    auto dot = [n](const std::vector<double>& u, const std::vector<double>& v) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += u[k] * v[k];
        return sum;
    };

    // r holds A·x - b, which is -b at the start, so the direction update below subtracts r. For A
    // = 2 and b = 4: rho = 16, q = 8, pq = 32, alpha = 0.5, then x = 2 and r = 0.
    std::vector<double> xs(n, 0.0), r(n), p(n), q(n);
    for (int k = 0; k < n; ++k) {
        r[k] = -b->data[k];
        p[k] = b->data[k];
    }
    double rho = dot(r, r);
    const double limit = tolerance * tolerance;
    const int maxIterations = 2 * n;
    int iterations = 0;
    int result = 0;
    while (iterations < maxIterations) {
        if (rho == 0.0)
            break;   // exact solution; another step would divide 0 by 0
        if (useTolerance && !(rho > limit))
            break;
        multiply(p, q);
        const double pq = dot(p, q);
        if (pq == 0.0 || !std::isfinite(pq)) {
            result = -1;
            break;
        }
        const double alpha = rho / pq;
        for (int k = 0; k < n; ++k) {
            xs[k] += alpha * p[k];
            r[k] += alpha * q[k];
        }
        const double rhoNext = dot(r, r);
        const double beta = rhoNext / rho;
        for (int k = 0; k < n; ++k)
            p[k] = beta * p[k] - r[k];
        rho = rhoNext;
        ++iterations;
    }
    // The last permitted iteration may itself reach the tolerance, so rho is tested again here and
    // such a run still gives 0.
    if (result == 0 && useTolerance && iterations >= maxIterations && rho > limit)
        result = 1;
    if (result < 0 || !AllFinite(xs.data(), n)) {
        std::fill(x->data, x->data + x->length, 0.0);
        return -1;
    }
    std::copy(xs.begin(), xs.end(), x->data);
    return result;
}

int CMathSpMatrix::WriteToFile(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return -1;
    std::fprintf(file, "#rows = %d  #columns = %d, #subdiag = %d, #superdiag = %d\n", rows, columns, subdiagonals,
                 superdiagonals);
    std::fprintf(file, "Packed storage:\n");
    const int width = subdiagonals + superdiagonals + 1;
    for (int i = 0; i < rows; ++i) {
        for (int d = 0; d < width; ++d)
            std::fprintf(file, "%3.4f  ", data[static_cast<size_t>(i) + static_cast<size_t>(d) * rows]);
        std::fprintf(file, "\n");
    }
    std::fprintf(file, "Expanded:\n");
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            std::fprintf(file, "%3.4f  ", GetElement(i, j));
        std::fprintf(file, "\n");
    }
    // fclose writes out buffered text and can fail by itself, so it is called first in the
    // expression and its result joins the earlier error state.
    bool failed = std::ferror(file) != 0;
    failed = (std::fclose(file) != 0) || failed;
    return failed ? -1 : 0;
}
