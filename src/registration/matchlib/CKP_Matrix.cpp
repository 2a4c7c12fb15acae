/*
 * Stores a matrix as one column-major array, hands products to BLAS and adds or writes smaller
 * matrices into blocks of a larger one. The products and block writers fill a destination that the
 * caller has already sized; nothing here resizes. AddBlock accumulates, so a matrix reused for a
 * new sum needs SetZero first, whereas the products and negated writers overwrite.
 */
#include "registration/matchlib/CKP_Matrix.h"

#include <algorithm>

#include "core/Lapack.h"

CKP_Matrix::CKP_Matrix(int rows, int columns)
    : m_vData(static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(columns, 0)), 0.0f),
      m_nRows(rows),
      m_nCols(columns)
{
}

void CKP_Matrix::SetZero() { std::fill(m_vData.begin(), m_vData.end(), 0.0f); }

void CKP_Matrix::CopyFrom(const CKP_Matrix& M)
{
    std::copy_n(M.m_vData.begin(), static_cast<std::size_t>(M.GetSize()), m_vData.begin());
}

void CKP_Matrix::SetProduct(const CKP_Matrix& A, const CKP_Matrix& B)
{
    const int m = A.m_nRows, n = B.m_nCols, k = A.m_nCols;
    const float alpha = 1.0f, beta = 0.0f;
    // With beta = 0 sgemm ignores the old contents of this matrix, which must not be A or B. The
    // trailing 1, 1 are the hidden Fortran lengths of the two "N" strings.
    sgemm_("N", "N", &m, &n, &k, &alpha, A.GetData(), &A.m_nRows, B.GetData(), &A.m_nCols, &beta, GetData(), &A.m_nRows,
           1, 1);
}

void CKP_Matrix::SetTransposedProduct(const CKP_Matrix& A, const CKP_Matrix& B)
{
    const int m = m_nRows, n = m_nCols, k = B.m_nRows;
    const float alpha = 1.0f, beta = 0.0f;
    sgemm_("T", "N", &m, &n, &k, &alpha, A.GetData(), &B.m_nRows, B.GetData(), &B.m_nRows, &beta, GetData(), &m_nRows,
           1, 1);
}

void CKP_Matrix::AddBlock(const CKP_Matrix& M, int r0, int c0)
{
    for (int c = 0; c < M.m_nCols; ++c)
        for (int r = 0; r < M.m_nRows; ++r)
            (*this)(r0 + r, c0 + c) += M(r, c);
}

void CKP_Matrix::SetNegatedBlock(const CKP_Matrix& M, int r0, int c0)
{
    for (int c = 0; c < M.m_nCols; ++c)
        for (int r = 0; r < M.m_nRows; ++r)
            (*this)(r0 + r, c0 + c) = -M(r, c);
}

void CKP_Matrix::SetNegatedTransposedBlock(const CKP_Matrix& M, int r0, int c0)
{
    // The loop bounds are M's own while the indices are swapped, which is why M must be square.
    for (int c = 0; c < M.m_nCols; ++c)
        for (int r = 0; r < M.m_nRows; ++r)
            (*this)(r0 + r, c0 + c) = -M(c, r);
}
