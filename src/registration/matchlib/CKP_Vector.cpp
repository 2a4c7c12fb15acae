/*
 * Holds the vector's arithmetic: plain element loops for copies, segments and sums, and BLAS or
 * LAPACK calls for work that involves a matrix. Matrices go to those routines as column-major
 * arrays whose leading dimension is the row count. The solvers work in place on their arguments
 * and then copy the answer into this vector.
 */
#include "registration/matchlib/CKP_Vector.h"

#include <algorithm>

#include "core/Lapack.h"
#include "registration/matchlib/CKP_Matrix.h"

// A negative n gives empty storage while m_nSize keeps the negative value, so loops bounded by
// m_nSize then do nothing.
CKP_Vector::CKP_Vector(int n) : m_vData(static_cast<std::size_t>(std::max(n, 0)), 0.0f), m_nSize(n) {}

void CKP_Vector::CopyFrom(const CKP_Vector& u)
{
    for (int i = 0; i < u.m_nSize; ++i)
        (*this)[i] = u[i];
}

void CKP_Vector::GetSegment(CKP_Vector& u, int offset) const
{
    for (int i = 0; i < u.m_nSize; ++i)
        u[i] = (*this)[offset + i];
}

void CKP_Vector::SetSegment(const CKP_Vector& u, int offset)
{
    for (int i = 0; i < u.m_nSize; ++i)
        (*this)[offset + i] = u[i];
}

void CKP_Vector::AddSegment(const CKP_Vector& u, int offset)
{
    for (int i = 0; i < u.m_nSize; ++i)
        (*this)[offset + i] += u[i];
}

void CKP_Vector::SetZero() { std::fill(m_vData.begin(), m_vData.end(), 0.0f); }

void CKP_Vector::Negate()
{
    for (float& v : m_vData)
        v = -v;
}

float CKP_Vector::GetSquaredNorm() const
{
    float sum = 0.0f;
    for (float v : m_vData)
        sum += v * v;
    return sum;
}

void CKP_Vector::SetScaledTransposedProduct(const CKP_Matrix& A, const CKP_Vector& u, float s)
{
    const int m = A.GetNumRows(), n = A.GetNumCols(), one = 1;
    // With beta 0 sgemv overwrites the target without reading it, so old contents don't matter.
    // The trailing 1 in the call is the length of the "T" string, which Fortran expects as a
    // hidden argument.
    const float beta = 0.0f;
    sgemv_("T", &m, &n, &s, A.GetData(), &m, u.GetData(), &one, &beta, GetData(), &one, 1);
}

void CKP_Vector::SetProductPlus(const CKP_Matrix& A, const CKP_Vector& x, CKP_Vector& y)
{
    const int m = A.GetNumRows(), n = A.GetNumCols(), one = 1;
    const float alpha = 1.0f, beta = 1.0f;
    sgemv_("N", &m, &n, &alpha, A.GetData(), &m, x.GetData(), &one, &beta, y.GetData(), &one, 1);
    for (int i = 0; i < y.m_nSize; ++i)
        (*this)[i] = y[i];
}

void CKP_Vector::SolveLinear(CKP_Matrix& A, CKP_Vector& b)
{
    const int n = b.m_nSize, one = 1;
    std::vector<int> pivots(static_cast<std::size_t>(std::max(n, 1)));
    int info = 0;
    sgetrf_(&n, &n, A.GetData(), &n, pivots.data(), &info);
    // sgetrs needs the LU factors and pivots that sgetrf leaves in A and pivots, so it runs only
    // after a clean factorisation. Either failure ends in the same zeroing branch.
    if (info == 0)
        sgetrs_("N", &n, &one, A.GetData(), &n, pivots.data(), b.GetData(), &n, &info, 1);
    if (info != 0) {
        SetZero();
        return;
    }
    for (int i = 0; i < n; ++i)
        (*this)[i] = b[i];
}

void CKP_Vector::SolveLeastSquares(CKP_Matrix& A, CKP_Vector& b)
{
    const int m = A.GetNumRows(), n = A.GetNumCols(), one = 1;
    const float rcond = 1e-8f;
    // Zero entries leave sgelsx free to permute every column while it determines the rank.
    std::vector<int> pivots(static_cast<std::size_t>(std::max(n, 1)), 0);
    // One right-hand side needs min(m, n) + 3n floats at most, which 4n covers: a 6 by 3 system
    // gets 12.
    std::vector<float> work(static_cast<std::size_t>(std::max(4 * n, 1)));
    int rank = 0, info = 0;
    sgelsx_(&m, &n, &one, A.GetData(), &m, b.GetData(), &m, pivots.data(), &rcond, &rank, work.data(), &info);
    if (info != 0) {
        SetZero();
        return;
    }
    for (int i = 0; i < n; ++i)
        (*this)[i] = b[i];
}
