/*
 * Storage, products and text output of a dense column-major matrix that owns one heap array.
 * Construction, copying, resizing and moves keep the array in step with the size fields, while
 * ShrinkTo changes the fields alone. Dense products go to BLAS with the row counts as leading
 * dimensions; band products visit just the stored diagonals in plain loops. A product whose target
 * is also an operand works through a copy, because results are written while operands are still
 * being read.
 */
#include "core/CMathMatrix.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <utility>

#include "core/CMathSpMatrix.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"

namespace {

// Both factors are widened before multiplying: 50,000 × 50,000 = 2,500,000,000 would overflow a
// 32-bit int.
size_t ElementCount(int rows, int columns) { return static_cast<size_t>(rows) * static_cast<size_t>(columns); }

// The trailing parentheses zero the elements. An empty matrix holds null, which delete[] and the
// zero-count copies and fills accept.
double* AllocateZeros(size_t count) { return count > 0 ? new double[count]() : nullptr; }

// Element (i, j) of a band matrix; the caller stays inside the band.
inline double Band(const CMathSpMatrix& S, int i, int j)
{
    // Each diagonal fills one column of S.data, lowest first, and row i keeps its index. With 4
    // rows and 1 subdiagonal, (2, 1) is at 2 + 0 · 4 = 2, (2, 2) at 6 and (2, 3) at 10.
    return S.data[static_cast<size_t>(i) + static_cast<size_t>(S.subdiagonals + j - i) * static_cast<size_t>(S.rows)];
}

}   // namespace

CMathMatrix::CMathMatrix(int r, int c) : data(nullptr), rows(std::max(r, 0)), columns(std::max(c, 0))
{
    data = AllocateZeros(ElementCount(rows, columns));
}

CMathMatrix::CMathMatrix(const CMathMatrix& A)
    : data(AllocateZeros(ElementCount(A.rows, A.columns))), rows(A.rows), columns(A.columns)
{
    if (data)
        std::copy(A.data, A.data + ElementCount(rows, columns), data);
}

CMathMatrix::CMathMatrix(CMathMatrix&& A) noexcept
    : data(std::exchange(A.data, nullptr)), rows(std::exchange(A.rows, 0)), columns(std::exchange(A.columns, 0))
{
}

CMathMatrix::CMathMatrix(const CMathSpMatrix& S) : CMathMatrix(S.rows, S.columns) { S.Expand(this); }

CMathMatrix::CMathMatrix(std::span<const CORVAPt> points) : CMathMatrix(static_cast<int>(points.size()), 3)
{
    for (int i = 0; i < rows; ++i) {
        const CORVAPt& p = points[i];
        data[i] = p.x;
        data[i + rows] = p.y;
        data[i + 2 * static_cast<size_t>(rows)] = p.z;
    }
}

CMathMatrix::CMathMatrix(std::span<CORVAPoint* const> points) : CMathMatrix(static_cast<int>(points.size()), 3)
{
    for (int i = 0; i < rows; ++i) {
        // The row keeps the zeros from the delegated constructor, so later points still match
        // their row numbers.
        if (!points[i])
            continue;
        float x, y, z;
        points[i]->GetCoords(x, y, z);
        data[i] = x;
        data[i + rows] = y;
        data[i + 2 * static_cast<size_t>(rows)] = z;
    }
}

CMathMatrix& CMathMatrix::operator=(const CMathMatrix& A)
{
    Copy(&A);
    return *this;
}

CMathMatrix& CMathMatrix::operator=(CMathMatrix&& A) noexcept
{
    if (this != &A) {
        delete[] data;
        data = std::exchange(A.data, nullptr);
        rows = std::exchange(A.rows, 0);
        columns = std::exchange(A.columns, 0);
    }
    return *this;
}

CMathMatrix::~CMathMatrix() { delete[] data; }

void CMathMatrix::GetSize(int& r, int& c) const
{
    r = rows;
    c = columns;
}

CMathMatrix& CMathMatrix::Fill(double value)
{
    std::fill_n(data, ElementCount(rows, columns), value);
    return *this;
}

void CMathMatrix::Copy(const CMathMatrix* A)
{
    if (A == this)
        return;
    // Shape is compared, not element count: copying 2 × 6 into 3 × 4 reallocates although both
    // hold 12. Reallocation invalidates pointers taken from data earlier.
    if (A->rows != rows || A->columns != columns) {
        delete[] data;
        rows = A->rows;
        columns = A->columns;
        data = AllocateZeros(ElementCount(rows, columns));
    }
    std::copy_n(A->data, ElementCount(rows, columns), data);
}

void CMathMatrix::Resize(int r, int c)
{
    delete[] data;
    rows = std::max(r, 0);
    columns = std::max(c, 0);
    data = AllocateZeros(ElementCount(rows, columns));
}

void CMathMatrix::ShrinkTo(int r, int c)
{
    if (r < 0 || c < 0 || r > rows || c > columns)
        return;
    // The row count is also the column stride, so a smaller r regroups the old elements: after 3 ×
    // 2 becomes 2 × 2, element (0, 1) is data[2], formerly element (2, 0). Reducing c alone leaves
    // the remaining elements in place.
    rows = r;
    columns = c;
}

void CMathMatrix::Multiply(const CMathMatrix* A, const CMathMatrix* B)
{
    assert(rows >= A->rows && columns >= B->columns);
    if (A == this || B == this) {
        // dgemm must not write over its operands. The scratch starts as a copy to get this
        // matrix's size and to keep the elements outside the product block, as the direct path
        // does. The move then replaces data, so older pointers into it become invalid.
        CMathMatrix product(*this);
        product.Multiply(A == this ? static_cast<const CMathMatrix*>(this) : A,
                         B == this ? static_cast<const CMathMatrix*>(this) : B);
        *this = std::move(product);
        return;
    }
    const int m = A->rows, n = B->columns, k = B->rows;
    if (m == 0 || n == 0)
        return;
    const double one = 1.0, zero = 0.0;
    // BLAS demands leading dimensions of at least 1 even for empty operands. ldc is this matrix's
    // own row count, so in a larger target just the top left block is written.
    const int lda = std::max(1, A->rows), ldb = std::max(1, B->rows), ldc = std::max(1, rows);
    dgemm_("N", "N", &m, &n, &k, &one, A->data, &lda, B->data, &ldb, &zero, data, &ldc, 1, 1);
}

void CMathMatrix::MultiplyTransposed(const CMathMatrix* A, const CMathMatrix* B)
{
    assert(rows >= A->columns && columns >= B->columns);
    if (A == this || B == this) {
        CMathMatrix product(*this);
        product.MultiplyTransposed(A == this ? static_cast<const CMathMatrix*>(this) : A,
                                   B == this ? static_cast<const CMathMatrix*>(this) : B);
        *this = std::move(product);
        return;
    }
    const int m = A->columns, n = B->columns, k = B->rows;
    if (m == 0 || n == 0)
        return;
    const double one = 1.0, zero = 0.0;
    const int lda = std::max(1, A->rows), ldb = std::max(1, B->rows), ldc = std::max(1, rows);
    dgemm_("T", "N", &m, &n, &k, &one, A->data, &lda, B->data, &ldb, &zero, data, &ldc, 1, 1);
}

void CMathMatrix::MultiplyBandTransposed(const CMathSpMatrix* S, const CMathMatrix* M)
{
    if (M == this) {
        // Later rows of the result read M again after earlier rows have been written, so an
        // aliased operand needs a copy.
        CMathMatrix copy(*this);
        MultiplyBandTransposed(S, &copy);
        return;
    }
    // S(k, i) is stored for i - superdiagonals <= k <= i + subdiagonals, and
    // only rows both operands hold are read.
    const int lastRow = std::min(M->rows, S->rows) - 1;
    for (int j = 0; j < columns; ++j) {
        const double* mColumn = M->data + static_cast<size_t>(j) * M->rows;
        double* column = data + static_cast<size_t>(j) * rows;
        for (int i = 0; i < rows; ++i) {
            const int kEnd = std::min(i + S->subdiagonals, lastRow);
            double sum = 0.0;
            for (int k = std::max(0, i - S->superdiagonals); k <= kEnd; ++k)
                sum += Band(*S, k, i) * mColumn[k];
            column[i] = sum;
        }
    }
}

void CMathMatrix::MultiplyBand(const CMathSpMatrix* S, const CMathMatrix* M)
{
    if (M == this) {
        CMathMatrix copy(*this);
        MultiplyBand(S, &copy);
        return;
    }
    const int lastRow = std::min(rows, S->rows);
    for (int j = 0; j < columns; ++j) {
        const double* mColumn = M->data + static_cast<size_t>(j) * M->rows;
        double* column = data + static_cast<size_t>(j) * rows;
        for (int i = 0; i < rows; ++i) {
            // S has no such row, and Band would index outside it.
            if (i >= lastRow) {
                column[i] = 0.0;
                continue;
            }
            // Row i of S spans i - subdiagonals to i + superdiagonals, the mirror of the
            // transposed case: with 1 and 2, i = 5 gives k from 4 to 7 here and from 3 to 6 there.
            const int kEnd = std::min(i + S->superdiagonals, M->rows - 1);
            double sum = 0.0;
            for (int k = std::max(0, i - S->subdiagonals); k <= kEnd; ++k)
                sum += Band(*S, i, k) * mColumn[k];
            column[i] = sum;
        }
    }
}

void CMathMatrix::CopyLowerBand(int row0, int offset, CMathMatrix* T) const
{
    const long long size = static_cast<long long>(ElementCount(T->rows, T->columns));
    const long long stride = static_cast<long long>(T->rows) - 1;
    for (int r = 0; r < rows; ++r) {
        const int i = row0 + r;
        const int jEnd = std::min(columns - 1, i);
        for (int j = std::max(0, r - offset); j <= jEnd; ++j) {
            // Equals (i - j + offset) + j · T.rows, so diagonals of the lower triangle become rows
            // of T. With T.rows = 3 and offset 0, element (2, 1) goes to 2 + 1 · 2 = 4, which is
            // row 1 of column 1.
            const long long index = i + j * stride + offset;
            if (index >= 0 && index < size)
                T->data[index] = data[r + static_cast<size_t>(j) * rows];
        }
    }
}

int CMathMatrix::WriteToFile(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return -1;
    std::fprintf(file, "#rows = %d  #columns = %d\n", rows, columns);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            std::fprintf(file, "%3.8f  ", data[i + static_cast<size_t>(j) * rows]);
        std::fprintf(file, "\n");
    }
    bool failed = std::ferror(file) != 0;
    // fclose flushes the buffer and can be the first call to see a full disk. It stands left of ||
    // so that the file is closed even after an earlier error.
    failed = (std::fclose(file) != 0) || failed;
    return failed ? -1 : 0;
}
